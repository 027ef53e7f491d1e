// Path mapping, profile, scripted answers and the shown-dialog log.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>

#include "shlobj.h"
#include "winbase.h"
#include "winsim.h"
#include "uxtheme.h"
#include "winuser.h"

namespace winsim {

namespace {
// One mutex for the profile, the scripted answers, the shown log and the listener. It is not
// recursive, so nothing may call a locking function while holding it.
std::mutex& lock() {
  static std::mutex m;
  return m;
}
std::string& profile() {
  static std::string p;
  return p;
}
// A first-in, first-out queue of answers for each kind, such as "MessageBoxW".
std::map<std::string, std::deque<Answer>>& answers() {
  static std::map<std::string, std::deque<Answer>> a;
  return a;
}
std::vector<Shown>& shown() {
  static std::vector<Shown> s;
  return s;
}
ShownListener& listener() {
  static ShownListener l = nullptr;
  return l;
}
}  // namespace

// A drive path is mapped and anything else only gets forward slashes. "Z:\\home\\a" gives
// "/home/a", and "Z:" alone gives "/". "C:\\Windows" gives the profile directory plus
// "/drive_c/Windows".
std::string toHostPath(const std::u16string& w) {
  std::string p = utf16ToUtf8(w);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
    char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(p[0])));
    std::string rest = p.substr(2);
    if (drive == 'z') return rest.empty() ? "/" : (rest[0] == '/' ? rest : "/" + rest);
    // profileDir takes the lock, so this function must not be called while the lock is held.
    std::string base = profileDir() + "/drive_" + drive;
    return rest.empty() ? base : (rest[0] == '/' ? base + rest : base + "/" + rest);
  }
  return p;
}

std::string toHostPath(const char16_t* w) { return w ? toHostPath(std::u16string(w)) : std::string(); }

// The inverse of the Z: mapping. A relative path is first made absolute against the current
// directory, then "/tmp/x" becomes "Z:\\tmp\\x".
std::u16string toWindowsPath(const std::string& host) {
  std::string p = host;
  if (p.empty() || p[0] != '/') {
    std::error_code ec;
    p = std::filesystem::absolute(host, ec).string();
  }
  for (char& c : p)
    if (c == '/') c = '\\';
  return u"Z:" + utf8ToUtf16(p);
}

// The directory is created before the lock is taken. The stored value is absolute and normalized,
// with trailing slashes removed except for "/" itself.
void setProfileDir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::lock_guard<std::mutex> g(lock());
  profile() = std::filesystem::absolute(dir, ec).lexically_normal().string();
  while (profile().size() > 1 && profile().back() == '/') profile().pop_back();
}

std::string profileDir() {
  std::lock_guard<std::mutex> g(lock());
  if (profile().empty()) {
    const char* home = std::getenv("HOME");
    // Fixed on the first call when no directory was set: under HOME, or under /tmp when HOME is
    // unset or empty.
    profile() = std::string(home && *home ? home : "/tmp") + "/.lumora-profile";
  }
  return profile();
}

void pushAnswer(const std::string& kind, Answer a) {
  std::lock_guard<std::mutex> g(lock());
  answers()[kind].push_back(std::move(a));
}

// Removes the answer it returns. An emptied queue stays in the map and simply yields nothing.
std::optional<Answer> takeAnswer(const std::string& kind) {
  std::lock_guard<std::mutex> g(lock());
  auto it = answers().find(kind);
  if (it == answers().end() || it->second.empty()) return std::nullopt;
  Answer a = std::move(it->second.front());
  it->second.pop_front();
  return a;
}

std::size_t pendingAnswers(const std::string& kind) {
  std::lock_guard<std::mutex> g(lock());
  auto it = answers().find(kind);
  return it == answers().end() ? 0 : it->second.size();
}

// The record is appended under the lock, but the listener runs after the lock is released. This
// lets a listener call pushAnswer or logShown without deadlocking.
void logShown(Shown s) {
  ShownListener l;
  {
    std::lock_guard<std::mutex> g(lock());
    shown().push_back(s);
    l = listener();
  }
  if (l) l(s);
}

// The live vector, which grows with every logShown and is emptied by reset.
const std::vector<Shown>& shownLog() { return shown(); }

void setShownListener(ShownListener l) {
  std::lock_guard<std::mutex> g(lock());
  listener() = l;
}

// The profile directory and the shown listener survive a reset.
void reset() {
  std::lock_guard<std::mutex> g(lock());
  answers().clear();
  shown().clear();
  clearWinEvents();
  setVisualStyles(false);
  clearRegistry();
}

int unscriptedMessageBoxAnswer(unsigned type) {
  // Only the button-set bits count. MB_YESNO combined with an icon flag gives IDNO, and
  // MB_OKCANCEL falls to the default and gives IDCANCEL.
  switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
  }
}

}  // namespace winsim

extern "C" {

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  // The unscripted answer is computed before an answer is taken, so an empty queue still yields a
  // definite button.
  int fallback = winsim::unscriptedMessageBoxAnswer(type);
  auto a = winsim::takeAnswer("MessageBoxW");
  winsim::Shown s;
  s.kind = "MessageBoxW";
  // A null caption is logged as "Error".
  s.caption = caption ? caption : u"Error";
  s.text = text ? text : u"";
  s.flags = type;
  s.owner = owner;
  s.answer = a ? a->code : fallback;
  s.scripted = a.has_value();
  winsim::logShown(s);
  return s.answer;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  const std::u16string t = winsim::ansiToUtf16(text ? text : "");
  // The caption stays null when it was null, so the W function applies its default caption.
  const std::u16string c = caption ? winsim::ansiToUtf16(caption) : std::u16string();
  return MessageBoxW(owner, t.c_str(), caption ? c.c_str() : nullptr, type);
}

HRESULT WINAPI SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
  const char* sub;
  // CSIDL_FLAG_CREATE is masked off. The folder is created in every case, with or without it.
  switch (folder & ~CSIDL_FLAG_CREATE) {
    case CSIDL_APPDATA: sub = "/AppData/Roaming"; break;
    case CSIDL_LOCAL_APPDATA: sub = "/AppData/Local"; break;
    case CSIDL_COMMON_APPDATA: sub = "/ProgramData"; break;
    case CSIDL_PERSONAL: sub = "/Documents"; break;
    default:
      // For an unknown id the buffer is emptied before E_INVALIDARG is returned, when there is a
      // buffer.
      if (path) path[0] = 0;
      return E_INVALIDARG;
  }
  if (!path) return E_INVALIDARG;
  std::string host = winsim::profileDir() + sub;
  std::error_code ec;
  std::filesystem::create_directories(host, ec);
  // The answer is in Z: form. A profile "/p" gives "Z:\\p\\AppData\\Roaming".
  std::u16string w = winsim::toWindowsPath(host);
  // The check uses >= so that the terminating zero must also fit in MAX_PATH characters.
  if (w.size() >= MAX_PATH) {
    path[0] = 0;
    return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  }
  std::copy(w.begin(), w.end(), path);
  path[w.size()] = 0;
  return S_OK;
}

}  // extern "C"
