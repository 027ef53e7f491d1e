// The identity of processes: their ids, whether one runs and when it started, from /proc.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "processthreadsapi.h"
#include "winbase.h"
#include "winkernel.h"

namespace {

constexpr std::uint32_t kProcessTag = 0x50524f43;  // "PROC"
constexpr ULONGLONG kTicksTo1970 = 116444736000000000ULL;  // 100-ns intervals from 1601 to 1970

struct ProcessObject : winsim::KernelObject {
  ProcessObject() : KernelObject(kProcessTag) {}
  pid_t pid = 0;
  ULONGLONG started = 0;
};

// What /proc tells of a running process; false for one that is not there, or has ended and waits
// to be collected.
struct Stat {
  ULONGLONG started = 0, kernel = 0, user = 0;  // 100-ns intervals; started since 1601
};

bool readStat(pid_t pid, Stat& s) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The name in parentheses may hold blanks and parentheses: the fields follow the last one.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> f;
  for (std::string w; fields >> w;) f.push_back(w);
  // f[0] is the state (field 3 of proc(5)); utime, stime and starttime are fields 14, 15, 22.
  if (f.size() < 20 || f[0] == "Z" || f[0] == "X" || f[0] == "x") return false;
  static const long hz = ::sysconf(_SC_CLK_TCK);
  static const ULONGLONG boot = []() -> ULONGLONG {
    std::ifstream stat("/proc/stat");
    for (std::string key; stat >> key;) {
      if (key == "btime") {
        ULONGLONG seconds = 0;
        stat >> seconds;
        return seconds;
      }
      stat.ignore(1 << 20, '\n');
    }
    return 0ULL;
  }();
  auto ticks = [&](const std::string& t) { return std::stoull(t) * 10000000ULL / static_cast<ULONGLONG>(hz > 0 ? hz : 100); };
  try {
    s.user = ticks(f[11]);
    s.kernel = ticks(f[12]);
    s.started = kTicksTo1970 + boot * 10000000ULL + ticks(f[19]);
  } catch (...) {
    return false;
  }
  return true;
}

FILETIME fileTime(ULONGLONG v) { return FILETIME{static_cast<DWORD>(v & 0xffffffffu), static_cast<DWORD>(v >> 32)}; }

// The process of a handle: GetCurrentProcess() or one that OpenProcess answered.
bool processOf(HANDLE process, pid_t& pid, ULONGLONG* started) {
  if (process == GetCurrentProcess()) {
    pid = ::getpid();
    return true;
  }
  auto* p = static_cast<ProcessObject*>(winsim::lookupHandle(process, kProcessTag));
  if (!p) return false;
  pid = p->pid;
  if (started) *started = p->started;
  return true;
}

}  // namespace

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

HANDLE WINAPI OpenProcess(DWORD access, BOOL, DWORD processId) {
  if (access & ~static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_QUERY_INFORMATION) || !access) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  Stat s;
  if (processId == 0 || !readStat(static_cast<pid_t>(processId), s)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_unique<ProcessObject>();
  p->pid = static_cast<pid_t>(processId);
  p->started = s.started;
  return winsim::registerHandle(std::move(p));
}

BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  pid_t pid = 0;
  ULONGLONG started = 0;
  if (!processOf(process, pid, &started)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Stat s;
  // Another process with the same id started since is not the one of the handle.
  if (process != GetCurrentProcess() && (!readStat(pid, s) || s.started != started)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *exitCode = STILL_ACTIVE;
  return TRUE;
}

BOOL WINAPI GetProcessTimes(HANDLE process, LPFILETIME creation, LPFILETIME exit, LPFILETIME kernel, LPFILETIME user) {
  pid_t pid = 0;
  ULONGLONG started = 0;
  if (!processOf(process, pid, &started)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!creation || !exit || !kernel || !user) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Stat s;
  if (!readStat(pid, s) || (process != GetCurrentProcess() && s.started != started)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *creation = fileTime(s.started);
  *exit = fileTime(0);
  *kernel = fileTime(s.kernel);
  *user = fileTime(s.user);
  return TRUE;
}
