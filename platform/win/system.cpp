// System error texts, the token membership test, WOW64, the processors and the print spooler.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "securitybaseapi.h"
#include "winbase.h"
#include "winkernel.h"
#include "winsim.h"
#include "winspool.h"

namespace {

// Builds the table once, on the first call, as a function-local static and returns it by
// reference. FormatMessageW looks ids up here, so an id that is not in the table gets
// ERROR_MR_MID_NOT_FOUND instead of text.
const std::map<DWORD, const char16_t*>& systemTexts() {
  static const std::map<DWORD, const char16_t*> texts = {
      {ERROR_SUCCESS, u"The operation completed successfully."},
      {ERROR_INVALID_FUNCTION, u"Incorrect function."},
      {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified."},
      {ERROR_PATH_NOT_FOUND, u"The system cannot find the path specified."},
      {ERROR_TOO_MANY_OPEN_FILES, u"The system cannot open the file."},
      {ERROR_ACCESS_DENIED, u"Access is denied."},
      {ERROR_INVALID_HANDLE, u"The handle is invalid."},
      {ERROR_NOT_SAME_DEVICE, u"The system cannot move the file to a different disk drive."},
      {ERROR_NOT_ENOUGH_MEMORY, u"Not enough memory resources are available to process this command."},
      {ERROR_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
      {ERROR_NO_MORE_FILES, u"There are no more files."},
      {ERROR_WRITE_FAULT, u"The system cannot write to the specified device."},
      {ERROR_READ_FAULT, u"The system cannot read from the specified device."},
      {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning."},
      {ERROR_SHARING_VIOLATION, u"The process cannot access the file because it is being used by another process."},
      {ERROR_HANDLE_EOF, u"Reached the end of the file."},
      {ERROR_NOT_SUPPORTED, u"The request is not supported."},
      {ERROR_FILE_EXISTS, u"The file exists."},
      {ERROR_INVALID_PARAMETER, u"The parameter is incorrect."},
      {ERROR_DISK_FULL, u"There is not enough space on the disk."},
      {ERROR_CANT_RESOLVE_FILENAME, u"The name of the file cannot be resolved by the system."},
      {ERROR_FILE_TOO_LARGE, u"The file size exceeds the limit allowed and cannot be saved."},
      {ERROR_DISK_QUOTA_EXCEEDED, u"The requested file operation failed because the storage quota was exceeded."},
      {ERROR_INSUFFICIENT_BUFFER, u"The data area passed to a system call is too small."},
      {ERROR_INVALID_NAME, u"The filename, directory name, or volume label syntax is incorrect."},
      {ERROR_MOD_NOT_FOUND, u"The specified module could not be found."},
      {ERROR_PROC_NOT_FOUND, u"The specified procedure could not be found."},
      {ERROR_DIR_NOT_EMPTY, u"The directory is not empty."},
      {ERROR_ALREADY_EXISTS, u"Cannot create a file when that file already exists."},
      {ERROR_DIRECTORY, u"The directory name is invalid."},
      {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid."},
  };
  return texts;
}

// --- the token ---
constexpr std::uint32_t kSidTag = 0x53494420;  // "SID "

// Heap object behind each PSID that AllocateAndInitializeSid returns. FreeSid and
// CheckTokenMembership test tag before they use the pointer, and FreeSid clears it before
// deleting. sub holds the 1 to 8 subauthorities in the order they were passed.
struct Sid {
  std::uint32_t tag = kSidTag;
  SID_IDENTIFIER_AUTHORITY authority{};
  std::vector<DWORD> sub;
};

// One mutex guards all the shared state below: the administrator override, the printer list and
// the default printer name.
std::mutex& stateLock() {
  static std::mutex m;
  return m;
}
// Empty means no override, so CheckTokenMembership falls back to whether the effective user id is
// 0. setAdministrator(true or false) forces the answer, and setAdministrator(std::nullopt) brings
// the fallback back.
std::optional<bool>& administrator() {
  static std::optional<bool> a;
  return a;
}

// --- the spooler ---
constexpr std::uint32_t kPrinterTag = 0x50524e54;  // "PRNT"

// setPrinters installs this list and printers() copies it out. OpenPrinterW searches that copy,
// and each open handle keeps its own PrinterInfo, so replacing the list leaves handles that are
// already open unchanged.
std::vector<winsim::PrinterInfo>& printerList() {
  static std::vector<winsim::PrinterInfo> p;
  return p;
}
// Empty means there is no default printer; GetDefaultPrinterW then fails with
// ERROR_FILE_NOT_FOUND.
std::u16string& defaultName() {
  static std::u16string n;
  return n;
}

// Registered once for each successful OpenPrinterW and carries its own copy of the printer's data.
// kPrinterTag lets GetPrinterW and ClosePrinter reject handles of other kinds through
// lookupHandle.
struct PrinterObject : winsim::KernelObject {
  PrinterObject() : KernelObject(kPrinterTag) {}
  winsim::PrinterInfo info;
};

// Lower-cases only ASCII A to Z, so OpenPrinterW matches "LASER" with "laser", but any other
// letters must match exactly. It works on the by-value copy and returns that copy.
std::u16string folded(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
  return s;
}

}  // namespace

namespace winsim {

// Replaces the list and the default name under one lock, so a reader never sees a new list
// together with an old default. The default name is not checked against the list.
void setPrinters(std::vector<PrinterInfo> list, std::u16string name) {
  std::lock_guard<std::mutex> g(stateLock());
  printerList() = std::move(list);
  defaultName() = std::move(name);
}

// Returns a copy, so callers can iterate over it after the lock is released.
std::vector<PrinterInfo> printers() {
  std::lock_guard<std::mutex> g(stateLock());
  return printerList();
}

std::u16string defaultPrinter() {
  std::lock_guard<std::mutex> g(stateLock());
  return defaultName();
}

void setAdministrator(std::optional<bool> a) {
  std::lock_guard<std::mutex> g(stateLock());
  administrator() = a;
}

}  // namespace winsim

extern "C" {

// Accepts only the exact flags FROM_SYSTEM | IGNORE_INSERTS, no insert arguments, a
// caller-supplied buffer, and language 0 or neutral/default. Any other combination,
// ALLOCATE_BUFFER included, fails with ERROR_INVALID_PARAMETER.
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID, DWORD id, DWORD language, LPWSTR buffer, DWORD size, va_list* args) {
  if (flags != (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS) || args || !buffer ||
      (language != 0 && language != MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto it = systemTexts().find(id);
  if (it == systemTexts().end()) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // The text gets a trailing CR LF: "Access is denied." (17 units) becomes 19 units.
  const std::u16string text = std::u16string(it->second) + u"\r\n";
  // size counts WCHARs and must also leave room for the terminator. In the 19-unit example size
  // must be at least 20, and the return value is 19, without the terminator.
  if (size < text.size() + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(text.size());
}

// Accepts only 1 to 8 subauthorities. The result must be released with FreeSid.
BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                                     DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) {
  if (!authority || !sid || count == 0 || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* s = new Sid;
  s->authority = *authority;
  const DWORD all[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  // Keeps the first count of s0..s7 and ignores the rest; for example, count 2 keeps s0 and s1.
  s->sub.assign(all, all + count);
  *sid = s;
  return TRUE;
}

// Returns nullptr after deleting a tagged Sid. A null pointer, or one without the tag, is handed
// back unchanged.
PVOID WINAPI FreeSid(PSID sid) {
  auto* s = static_cast<Sid*>(sid);
  if (s && s->tag == kSidTag) {
    s->tag = 0;
    delete s;
    return nullptr;
  }
  return sid;
}

// Only a null token is accepted; any non-null token fails with ERROR_INVALID_HANDLE.
BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember) {
  auto* s = static_cast<Sid*>(sid);
  if (token || !s || s->tag != kSidTag || !isMember) {
    SetLastError(token ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  static const BYTE nt[6] = {0, 0, 0, 0, 0, 5};
  // The SID counts only when its authority equals the six bytes of nt and it has exactly the two
  // subauthorities built-in domain and admins alias. For any other SID the call still succeeds,
  // with isMember set to FALSE.
  const bool admins = std::memcmp(s->authority.Value, nt, 6) == 0 && s->sub.size() == 2 &&
                      s->sub[0] == SECURITY_BUILTIN_DOMAIN_RID && s->sub[1] == DOMAIN_ALIAS_RID_ADMINS;
  bool member;
  {
    std::lock_guard<std::mutex> g(stateLock());
    // A set override wins over the euid test. The lock is held only for the read.
    member = administrator() ? *administrator() : ::geteuid() == 0;
  }
  *isMember = admins && member;
  return TRUE;
}

// Pseudo-handle with value -1. GetProcessAffinityMask and IsWow64Process accept only this exact
// value.
HANDLE WINAPI GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-1)); }

BOOL WINAPI GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask) {
  if (process != GetCurrentProcess() || !processMask || !systemMask) {
    SetLastError(process != GetCurrentProcess() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The process's mask is its main thread's, as taskset and the scheduler's cgroups leave it.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // If the query fails, the allowed set stays empty, so processMask falls back to every online
  // processor.
  if (::sched_getaffinity(::getpid(), sizeof allowed, &allowed) != 0) CPU_ZERO(&allowed);
  // If sysconf returns -1, no cpu is below online, so all stays 0 and only the affinity bits
  // remain.
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  constexpr int kBits = static_cast<int>(sizeof(DWORD_PTR) * 8);
  DWORD_PTR mine = 0, all = 0;
  // Only as many processors as DWORD_PTR has bits can be represented. For example, 4 online with
  // affinity {1,3} gives all = 0b1111 and mine = 0b1010. The system mask takes the union, so it
  // always covers the process mask, even when the affinity names a CPU id at or above online.
  for (int cpu = 0; cpu < kBits; ++cpu) {
    if (cpu < online) all |= DWORD_PTR{1} << cpu;
    if (CPU_ISSET(cpu, &allowed)) mine |= DWORD_PTR{1} << cpu;
  }
  *processMask = mine ? mine : all;
  *systemMask = all | mine;
  return TRUE;
}

// For the current process the answer is always FALSE.
BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64) {
  if (process != GetCurrentProcess() || !wow64) {
    SetLastError(process != GetCurrentProcess() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *wow64 = FALSE;
  return TRUE;
}

// Uses the usual two-call sizing: *size is in WCHARs and includes the terminator, so a default
// named "Laser" needs 6. On success *size is set to that same count.
BOOL WINAPI GetDefaultPrinterW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = winsim::defaultPrinter();
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // With a null buffer or a size that is too small, *size receives the needed count so the caller
  // can retry.
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

// A non-null defaults pointer is rejected. *printer is cleared before the name check, so every
// failure after that point leaves it null. The first printer in list order whose name matches,
// ignoring ASCII case, wins, and the handle must be released with ClosePrinter.
BOOL WINAPI OpenPrinterW(LPWSTR name, HANDLE* printer, LPVOID defaults) {
  if (!printer || defaults) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *printer = nullptr;
  if (!name) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  const std::u16string wanted = folded(name);
  for (const winsim::PrinterInfo& p : winsim::printers()) {
    if (folded(p.name) != wanted) continue;
    auto o = std::make_unique<PrinterObject>();
    o->info = p;
    *printer = winsim::registerHandle(std::move(o));
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PRINTER_NAME);
  return FALSE;
}

// Only level 2 is served. *needed is written even when the buffer is too small or null, so the
// caller can size a buffer and call again.
BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  auto* o = static_cast<PrinterObject*>(winsim::lookupHandle(printer, kPrinterTag));
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (level != 2) {
    SetLastError(ERROR_INVALID_LEVEL);
    return FALSE;
  }
  // The name and the port each take their length plus a terminator. For example, "P1" and "LPT1:"
  // need sizeof(PRINTER_INFO_2W) + (3 + 6) * 2 bytes.
  const std::size_t texts = (o->info.name.size() + 1 + o->info.port.size() + 1) * sizeof(WCHAR);
  const DWORD need = static_cast<DWORD>(sizeof(PRINTER_INFO_2W) + texts);
  if (needed) *needed = need;
  if (!buffer || size < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Zeroing the buffer leaves every field that is not set below at zero, including the other
  // string pointers.
  std::memset(buffer, 0, need);
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer);
  // The strings are placed right after the struct inside the caller's buffer, and the struct's
  // pointers point into it. They stay valid only as long as that buffer does.
  auto* name = reinterpret_cast<WCHAR*>(buffer + sizeof(PRINTER_INFO_2W));
  WCHAR* port = name + o->info.name.size() + 1;
  std::memcpy(name, o->info.name.c_str(), (o->info.name.size() + 1) * sizeof(WCHAR));
  std::memcpy(port, o->info.port.c_str(), (o->info.port.size() + 1) * sizeof(WCHAR));
  info->pPrinterName = name;
  info->pPortName = port;
  info->Attributes = o->info.attributes;
  info->Status = o->info.status;
  return TRUE;
}

// Checks the handle's kind first, so a handle of another type is not destroyed and the call fails
// with ERROR_INVALID_HANDLE.
BOOL WINAPI ClosePrinter(HANDLE printer) {
  if (!winsim::lookupHandle(printer, kPrinterTag)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  winsim::destroyHandle(printer);
  return TRUE;
}

}  // extern "C"
