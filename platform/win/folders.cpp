// Drives and their current folders, the temporary folder and unique temporary file names.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "fileapi.h"
#include "wcrt.h"
#include "winbase.h"
#include "winsim.h"

namespace {

// Shared state behind foldersLock. Slot 0 of byDrive is not used because drive numbers start at 1,
// and folderOf indexes the array with the drive number directly.
struct Folders {
  int current = 26;                      // Z:
  std::array<std::u16string, 27> byDrive;  // [1..26]; empty: the root
};

// A function-local static, so the mutex is built on first use whatever the order of the first
// calls.
std::mutex& foldersLock() {
  static std::mutex m;
  return m;
}

// Built once, on the first call. Z: starts at the host's working folder converted to a Windows
// path. If getcwd fails, for example because the path does not fit in 4096 bytes, Z: stays empty
// and so reads as its root. Every other drive starts at its root.
Folders& folders() {
  static Folders f = [] {
    Folders r;
    char here[4096];
    if (::getcwd(here, sizeof here)) r.byDrive[26] = winsim::toWindowsPath(here);
    return r;
  }();
  return f;
}

// Maps drive numbers 1..26 to A..Z, so drive 3 gives "C:\". The number is not range-checked, so
// callers pass a valid drive.
std::u16string rootOf(int drive) { return std::u16string(1, static_cast<char16_t>(u'A' + drive - 1)) + u":\\"; }

// stat64: in the 32-bit build plain stat fails on a folder with a 64-bit inode number.
bool isFolder(const std::u16string& windowsPath) {
  struct stat64 st;
  return ::stat64(winsim::toHostPath(windowsPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The range check runs first, so rootOf only sees drives 1..26. A drive exists only while its root
// maps to a host folder.
bool driveExists(int drive) { return drive >= 1 && drive <= 26 && isFolder(rootOf(drive)); }

// The drive must be 0..26 because it indexes byDrive unchecked. An empty slot answers the drive's
// root.
std::u16string folderOf(Folders& f, int drive) {
  const std::u16string& d = f.byDrive[static_cast<std::size_t>(drive)];
  return d.empty() ? rootOf(drive) : d;
}

// Case-insensitive, so 'c' and 'C' both give 3. Any other character gives 0, which callers treat
// as "no drive letter".
int driveOfLetter(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - u'a' + 1;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 1;
  return 0;
}

// Removes "." and ".." components; the root stays.
std::u16string normalized(const std::u16string& path) {
  // Expects a three-unit root such as "C:\" and splits what follows at either slash. Trace:
  // "C:\a\.\b\..\c" pushes a, skips ".", pushes b, pops it on "..", pushes c, and gives "C:\a\c".
  // A ".." at the root is dropped, and empty parts from doubled separators are skipped. The loop
  // runs while i <= size so the last part is taken; then i becomes size + 1.
  const std::u16string root = path.substr(0, 3);
  std::u16string out = root;
  std::size_t i = 3;
  std::vector<std::u16string> parts;
  while (i <= path.size()) {
    std::size_t e = path.find_first_of(u"\\/", i);
    if (e == std::u16string::npos) e = path.size();
    std::u16string part = path.substr(i, e - i);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    i = e + 1;
  }
  // Joins the parts with backslashes, so forward slashes in the input come out as backslashes.
  // With no parts, only the root remains.
  for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? u"\\" : u"") + parts[k];
  return out;
}

// With a null buffer, mallocs max(size, need) units and the caller frees the result. Otherwise the
// buffer must hold the folder plus its terminator, or the call fails with ERANGE. Example: for
// "C:\x", need is 5, so size 4 fails. The terminator is copied as well.
WCHAR* answer(const std::u16string& folder, WCHAR* buffer, int size) {
  const std::size_t need = folder.size() + 1;
  if (!buffer) {
    const std::size_t n = size > 0 && static_cast<std::size_t>(size) > need ? static_cast<std::size_t>(size) : need;
    buffer = static_cast<WCHAR*>(std::malloc(n * sizeof(WCHAR)));
    if (!buffer) {
      errno = ENOMEM;
      return nullptr;
    }
  } else if (size < 0 || static_cast<std::size_t>(size) < need) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, folder.c_str(), need * sizeof(WCHAR));
  return buffer;
}

}  // namespace

extern "C" {

int _getdrive() {
  std::lock_guard<std::mutex> g(foldersLock());
  return folders().current;
}

// chdir moves the host to the drive's remembered folder. The current drive changes only when chdir
// succeeds, so the state and the host's working folder stay in step.
int _wchdrive(int drive) {
  if (!driveExists(drive)) {
    errno = EACCES;
    return -1;
  }
  std::lock_guard<std::mutex> g(foldersLock());
  Folders& f = folders();
  const std::u16string folder = folderOf(f, drive);
  if (::chdir(winsim::toHostPath(folder).c_str()) != 0) {
    errno = EACCES;
    return -1;
  }
  f.current = drive;
  return 0;
}

WCHAR* _wgetdcwd(int drive, WCHAR* buffer, int size) {
  std::lock_guard<std::mutex> g(foldersLock());
  Folders& f = folders();
  // Drive 0 means the current drive, and it is resolved under the lock.
  if (drive == 0) drive = f.current;
  if (!driveExists(drive)) {
    errno = EACCES;
    return nullptr;
  }
  return answer(folderOf(f, drive), buffer, size);
}

WCHAR* _wgetcwd(WCHAR* buffer, int size) { return _wgetdcwd(0, buffer, size); }

// An optional "d:" prefix picks the drive. A leading slash resolves from that drive's root, and
// anything else from its remembered folder. Example: current Z: at "Z:\home" with "..\tmp" builds
// "Z:\home\..\tmp", which normalizes to "Z:\tmp". A bare "D:" leaves p empty, so it resolves to
// D:'s remembered folder.
int _wchdir(const WCHAR* path) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  std::lock_guard<std::mutex> g(foldersLock());
  Folders& f = folders();
  std::u16string p = path;
  int drive = f.current;
  if (p.size() >= 2 && p[1] == u':' && driveOfLetter(p[0])) {
    drive = driveOfLetter(p[0]);
    p = p.substr(2);
  }
  std::u16string full;
  if (!p.empty() && (p[0] == u'\\' || p[0] == u'/')) full = rootOf(drive) + p.substr(1);
  else full = folderOf(f, drive) + u"\\" + p;
  full = normalized(full);
  if (!isFolder(full) || ::chdir(winsim::toHostPath(full).c_str()) != 0) {
    errno = ENOENT;
    return -1;
  }
  // The folder is stored normalized, so later relative paths and _wgetcwd build on it. A
  // successful change on another drive also makes that drive current.
  f.byDrive[static_cast<std::size_t>(drive)] = full;
  f.current = drive;
  return 0;
}

// Uses TMPDIR, or /tmp when it is unset or empty. Trailing slashes are trimmed, keeping a lone
// "/", and a backslash is added after conversion. If the buffer is null or too small, the return
// is the size needed including the terminator; otherwise it is the length copied without it.
// Example: a 7-unit result with size 7 returns 8; with size 8 it copies and returns 7.
DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
  const char* env = std::getenv("TMPDIR");
  std::string host = env && *env ? env : "/tmp";
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  std::u16string w = winsim::toWindowsPath(host);
  if (w.back() != u'\\') w += u'\\';
  if (!buffer || size < w.size() + 1) return static_cast<DWORD>(w.size() + 1);
  std::memcpy(buffer, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(w.size());
}

// Names are the folder, up to three units of prefix, the low 16 bits in hex without leading zeros
// (at least one digit), then ".tmp". Example: 0x1A2B gives "1A2B", and 0x10005 gives "5".
UINT WINAPI GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (!path || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string folder = path;
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  std::u16string pre = prefix ? std::u16string(prefix).substr(0, 3) : std::u16string();
  auto nameOf = [&](UINT n) {
    static const char16_t hex[] = u"0123456789ABCDEF";
    std::u16string digits;
    for (UINT v = n & 0xFFFF; v || digits.empty(); v >>= 4) digits.insert(digits.begin(), hex[v & 0xF]);
    return folder + pre + digits + u".tmp";
  };
  // The 8 covers up to four hex digits plus ".tmp", and ">=" keeps room for the terminator.
  if (folder.size() + pre.size() + 8 >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  // A caller-chosen number only formats the name: no file is created and the folder is not
  // checked.
  if (unique != 0) {
    const std::u16string name = nameOf(unique);
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    return unique & 0xFFFF;
  }
  if (!isFolder(folder)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  // The counter is seeded once from the clock and the process id, and is shared by all calls.
  // Being atomic, concurrent callers draw different numbers.
  static std::atomic<UINT> next{static_cast<UINT>(std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid())};
  for (UINT tries = 0; tries < 0xFFFF; ++tries) {
    UINT n = (next++ & 0xFFFF);
    // Zero is skipped because a zero return means failure.
    if (n == 0) n = (next++ & 0xFFFF);
    const std::u16string name = nameOf(n);
    // CREATE_NEW fails on an existing file, so a success both picks the name and reserves it as an
    // empty file.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
      SetLastError(ERROR_SUCCESS);
      return n;
    }
    // An existing file moves on to the next number. Any other failure ends the call with
    // CreateFileW's error left set.
    if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // extern "C"
