// Shell execution and the user's display name.
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "secext.h"
#include "shellapi.h"
#include "securitybaseapi.h"
#include "shlobj.h"
#include "winmodule.h"
#include "winbase.h"
#include "winsim.h"

namespace {

// Guards nameOverride, which setUserDisplayName writes and GetUserNameExW reads.
std::mutex& nameLock() {
  static std::mutex m;
  return m;
}
// Empty optional: the display name comes from the account. Set: it is used as is, even when it is
// empty.
std::optional<std::u16string>& nameOverride() {
  static std::optional<std::u16string> n;
  return n;
}

// The full-name field of the account: the GECOS text up to its first comma.
std::u16string accountFullName() {
  // A lookup that fails or finds no entry yields an empty name, which GetUserNameExW reports as
  // ERROR_NONE_MAPPED. An entry whose GECOS is "Full Name,Room 12" yields "Full Name".
  struct passwd pw{};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &found) != 0 || !found || !found->pw_gecos) return {};
  std::string gecos = found->pw_gecos;
  return winsim::utf8ToUtf16(gecos.substr(0, gecos.find(',')));
}

}  // namespace

// Holds the path exactly as given to ILCreateFromPathW, in Windows form rather than mapped to the
// host.
struct _ITEMIDLIST {
  std::u16string path;
};

namespace winsim {

// The name is matched after folding ASCII case and dropping a trailing ".DLL", so "shell32.dll",
// "Shell32" and "SHELL32" all match. Each module is built once, on first request, and the same
// handle is returned afterwards. Unknown names give null.
HMODULE systemLibrary(const std::u16string& name) {
  std::u16string n = name;
  for (char16_t& c : n)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 0x20);
  if (n.size() > 4 && n.substr(n.size() - 4) == u".DLL") n.resize(n.size() - 4);
  // Converts a function pointer to FARPROC through void*, for the export tables below.
  auto entry = [](auto* f) { return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f)); };
  if (n == u"SHELL32") {
    static HMODULE shell32 = builtinModule(u"C:\\Windows\\System32\\shell32.dll",
                                           {{"ILCreateFromPathW", entry(&ILCreateFromPathW)},
                                            {"ILFree", entry(&ILFree)},
                                            {"SHOpenFolderAndSelectItems", entry(&SHOpenFolderAndSelectItems)}});
    return shell32;
  }
  if (n == u"KERNEL32") {
    static HMODULE kernel32 =
        builtinModule(u"C:\\Windows\\System32\\kernel32.dll", {{"IsWow64Process", entry(&IsWow64Process)}});
    return kernel32;
  }
  return nullptr;
}

// Passing an empty optional returns GetUserNameExW to the account's full name.
void setUserDisplayName(std::optional<std::u16string> name) {
  std::lock_guard<std::mutex> g(nameLock());
  nameOverride() = std::move(name);
}
}  // namespace winsim

extern "C" {

HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR, LPCWSTR, INT showCommand) {
  std::u16string verb = operation ? operation : u"";
  std::u16string path = file ? file : u"";
  // A scripted answer is consumed whatever the verb, and it overrides every check below.
  auto scripted = winsim::takeAnswer("ShellExecuteW");
  INT_PTR answer;
  if (scripted) {
    answer = scripted->code;
  } else if (!verb.empty() && verb != u"open") {
    answer = SE_ERR_NOASSOC;
  } else {
    std::error_code ec;
    // The path is mapped with toHostPath before the existence check, and an error from the check
    // counts as missing.
    answer = !path.empty() && std::filesystem::exists(winsim::toHostPath(path), ec) ? 42 : SE_ERR_FNF;
  }
  winsim::Shown s;
  s.kind = "ShellExecuteW";
  s.caption = verb;
  s.text = path;
  s.flags = showCommand;
  s.owner = owner;
  s.answer = static_cast<int>(answer);
  s.scripted = scripted.has_value();
  // Every call is logged, scripted or not. The answer is logged and returned as the HINSTANCE
  // value, as callers compare it with 32.
  winsim::logShown(s);
  return reinterpret_cast<HINSTANCE>(answer);
}

HINSTANCE WINAPI FindExecutableW(LPCWSTR file, LPCWSTR, LPWSTR result) {
  std::u16string path = file ? file : u"";
  auto scripted = winsim::takeAnswer("FindExecutableW");
  INT_PTR answer;
  std::u16string program;
  if (scripted) {
    answer = scripted->code;
    // Cut to MAX_PATH - 1 characters so the terminating zero still fits the caller's buffer.
    program = scripted->text.substr(0, MAX_PATH - 1);
  } else {
    std::error_code ec;
    // An existing file still gets no program, so the result stays an empty string.
    answer = !path.empty() && std::filesystem::exists(winsim::toHostPath(path), ec) ? SE_ERR_NOASSOC : SE_ERR_FNF;
  }
  if (result) {
    program.copy(result, program.size());
    result[program.size()] = 0;
  }
  winsim::Shown s;
  s.kind = "FindExecutableW";
  s.text = path;
  s.answer = static_cast<int>(answer);
  s.scripted = scripted.has_value();
  winsim::logShown(s);
  return reinterpret_cast<HINSTANCE>(answer);
}

PIDLIST_ABSOLUTE WINAPI ILCreateFromPathW(LPCWSTR path) {
  std::error_code ec;
  if (!path || !*path || !std::filesystem::exists(winsim::toHostPath(path), ec)) return nullptr;
  // Only the existence check uses the host path. The record keeps the caller's string.
  return new ITEMIDLIST{path};
}

void WINAPI ILFree(PIDLIST_ABSOLUTE list) { delete list; }

HRESULT WINAPI SHOpenFolderAndSelectItems(PCIDLIST_ABSOLUTE folder, UINT count, PCUITEMID_CHILD_ARRAY, DWORD) {
  // Any selection is refused, so the logged flags value is always 0.
  if (!folder || count != 0) return E_INVALIDARG;
  winsim::Shown s;
  s.kind = "SHOpenFolderAndSelectItems";
  s.text = folder->path;
  s.flags = count;
  winsim::logShown(s);
  return S_OK;
}

// The checks run in this order: size pointer, format, name, buffer.
BOOLEAN WINAPI GetUserNameExW(EXTENDED_NAME_FORMAT format, LPWSTR buffer, ULONG* size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (format != NameDisplay) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::u16string name;
  {
    std::lock_guard<std::mutex> g(nameLock());
    // The lock is held only while the name is read. The account lookup runs inside it when there
    // is no override.
    name = nameOverride() ? *nameOverride() : accountFullName();
  }
  if (name.empty()) {
    SetLastError(ERROR_NONE_MAPPED);
    return FALSE;
  }
  // Sizes count characters including the terminator. For a 3-character name, *size 3 fails and
  // sets *size to 4. *size 4 succeeds and sets *size to 3.
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<ULONG>(name.size() + 1);
    SetLastError(ERROR_MORE_DATA);
    return FALSE;
  }
  name.copy(buffer, name.size());
  buffer[name.size()] = 0;
  *size = static_cast<ULONG>(name.size());
  return TRUE;
}

}  // extern "C"
