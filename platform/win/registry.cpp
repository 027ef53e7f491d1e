// The registry stand-in: a map of key paths (upper-cased, backslash-separated, under the root's
// name) to their values. Open handles point at heap records naming their key.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "windows.h"
#include "winreg.h"
#include "winsim.h"

namespace {

// One registry value: the REG_ type exactly as the caller gave it and the raw bytes. The bytes are
// never checked against the type.
struct Value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};
struct Key {
  std::map<std::u16string, Value> values;  // by upper-cased name
};
// What an open HKEY points to, namely the full upper-cased path of its key. Two handles on one key
// are separate records with equal paths.
struct Handle {
  std::u16string path;
};

// Guards keys(). Every registry function below takes it before reading or changing the map, and
// clearRegistry takes it too.
std::mutex& lock() {
  static std::mutex m;
  return m;
}
std::map<std::u16string, Key>& keys() {
  static std::map<std::u16string, Key> k;
  return k;
}

// Only ASCII a to z are folded, so names that differ in the case of any other letter stay
// distinct.
std::u16string upper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

// The path of a root or an open handle; empty for an unknown handle.
std::u16string basePath(HKEY key) {
  // The three predefined root values map to fixed names. Any other non-null value is taken to be a
  // Handle record made by open.
  switch (reinterpret_cast<ULONG_PTR>(key)) {
    case 0x80000000: return u"HKCR";
    case 0x80000001: return u"HKCU";
    case 0x80000002: return u"HKLM";
    default: break;
  }
  if (!key) return {};
  return reinterpret_cast<Handle*>(key)->path;
}

// Upper-cases subKey, splits it on backslashes and drops empty parts. For example, base HKCU with
// "Software\\\\App\\" gives HKCU\SOFTWARE\APP. A null subKey gives the base unchanged.
std::u16string join(const std::u16string& base, LPCWSTR sub) {
  std::u16string path = base;
  if (!sub) return path;
  std::u16string s = upper(sub);
  std::u16string part;
  auto flush = [&] {
    if (!part.empty()) path += u"\\" + part;
    part.clear();
  };
  for (char16_t c : s) {
    if (c == u'\\') flush();
    else part += c;
  }
  flush();
  return path;
}

// Each successful create or open allocates a new record, and RegCloseKey deletes it.
HKEY open(const std::u16string& path) { return reinterpret_cast<HKEY>(new Handle{path}); }

}  // namespace

namespace winsim {
// Drops every key and value. Handle records already handed out keep their paths, so queries
// through them answer ERROR_FILE_NOT_FOUND until a value is set on them again.
void clearRegistry() {
  std::lock_guard<std::mutex> g(lock());
  keys().clear();
}
}  // namespace winsim

extern "C" {

LSTATUS WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, HKEY* result,
                               DWORD* disposition) {
  const std::u16string base = basePath(key);
  // A null result pointer is also reported as ERROR_INVALID_HANDLE.
  if (base.empty() || !result) return ERROR_INVALID_HANDLE;
  const std::u16string path = join(base, subKey);
  std::lock_guard<std::mutex> g(lock());
  // Read before anything is inserted, so the disposition reflects the registry as it was before
  // this call. For base HKCU and path HKCU\A\B, the loop inserts HKCU (the search starts at the
  // root's end) and HKCU\A, and the next statement inserts the path itself.
  const bool existed = keys().count(path) > 0;
  // Every key on the way exists too.
  for (std::size_t i = path.find(u'\\', base.size()); i != std::u16string::npos; i = path.find(u'\\', i + 1))
    keys()[path.substr(0, i)];
  keys()[path];
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = open(path);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, HKEY* result) {
  const std::u16string base = basePath(key);
  if (base.empty() || !result) return ERROR_INVALID_HANDLE;
  const std::u16string path = join(base, subKey);
  std::lock_guard<std::mutex> g(lock());
  // Opening the handle's own path (null subKey or only separators) needs no map entry, so a root
  // can be opened before anything exists under it. Any other path must have been created.
  if (path != base && !keys().count(path)) return ERROR_FILE_NOT_FOUND;
  *result = open(path);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
  if (basePath(key).empty()) return ERROR_INVALID_HANDLE;
  // Only records made by open are deleted. The three root values pass the check above but own no
  // record.
  if (reinterpret_cast<ULONG_PTR>(key) < 0x80000000 || reinterpret_cast<ULONG_PTR>(key) > 0x80000002)
    delete reinterpret_cast<Handle*>(key);
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  const std::u16string path = basePath(key);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> g(lock());
  // operator[] creates the key entry and the value when absent, so setting a value on a root, or
  // through a handle whose key was cleared, makes the key exist. A null name means the unnamed
  // value.
  Value& v = keys()[path].values[upper(name ? name : u"")];
  v.type = type;
  // A null data pointer stores no bytes, whatever size says.
  v.data.assign(data, data + (data ? size : 0));
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  const std::u16string path = basePath(key);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> g(lock());
  auto k = keys().find(path);
  if (k == keys().end()) return ERROR_FILE_NOT_FOUND;
  auto v = k->second.values.find(upper(name ? name : u""));
  if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->second.type;
  const DWORD need = static_cast<DWORD>(v->second.data.size());
  // With no buffer this only reports the size. A 6-byte value sets *size to 6 and answers
  // ERROR_SUCCESS.
  if (!data) {
    if (size) *size = need;
    return ERROR_SUCCESS;
  }
  // For a 6-byte value with *size 4, nothing is copied, *size becomes 6 and the call answers
  // ERROR_MORE_DATA.
  if (!size || *size < need) {
    if (size) *size = need;
    return ERROR_MORE_DATA;
  }
  std::copy(v->second.data.begin(), v->second.data.end(), data);
  *size = need;
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueW(HKEY key, LPCWSTR name) {
  const std::u16string path = basePath(key);
  if (path.empty()) return ERROR_INVALID_HANDLE;
  std::lock_guard<std::mutex> g(lock());
  auto k = keys().find(path);
  // erase returns the count removed, so 0 means the value was absent.
  if (k == keys().end() || !k->second.values.erase(upper(name ? name : u""))) return ERROR_FILE_NOT_FOUND;
  return ERROR_SUCCESS;
}
}
