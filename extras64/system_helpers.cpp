// Printer, shell and system helpers.
#include <vector>

#include <Dialogs.hpp>
#include <Printers.hpp>
#include <securitybaseapi.h>
#include <shellapi.h>
#include <shlobj.h>
#include <uxtheme.h>
#include <winspool.h>

#include "common/controls/message_dialog.h"
#include "extras64/path_helpers.h"
#include "extras64/shell_helpers.h"

// Selects the index as the printer's current one, a change that remains after return. It then
// copies device and port names, zeros included, into the caller's buffers. Null buffers are
// skipped, and any VCL exception leaves them untouched.
void printerDeviceAndPort(TPrinter* printer, int index, WCHAR* device, WCHAR* port) {
  if (!printer) return;
  try {
    printer->PrinterIndex = index;
    WCHAR d[MAX_PATH], driver[MAX_PATH], p[MAX_PATH];
    NativeUInt mode = 0;
    printer->GetPrinter(d, driver, p, mode);
    if (device) std::char_traits<WCHAR>::copy(device, d, std::char_traits<WCHAR>::length(d) + 1);
    if (port) std::char_traits<WCHAR>::copy(port, p, std::char_traits<WCHAR>::length(p) + 1);
  } catch (const Exception&) {
  }
}

// size holds the buffer's capacity in characters on entry and is updated by GetDefaultPrinterW.
bool getDefaultPrinterName(WCHAR* buffer, DWORD& size) { return GetDefaultPrinterW(buffer, &size); }

// Returns the shared Printer() object with name filled, or null when GetDefaultPrinterW fails.
TPrinter* defaultPrinterName(UnicodeString& name) {
  WCHAR buffer[MAX_PATH];
  DWORD size = MAX_PATH;
  if (!getDefaultPrinterName(buffer, size)) return nullptr;
  name = UnicodeString(buffer);
  return Printer();
}

TPrinter* defaultPrinter() {
  try {
    UnicodeString name;
    TPrinter* printer = defaultPrinterName(name);
    if (!printer) return nullptr;
    // Only a name found in the list changes the selection; otherwise the current printer stays
    // selected.
    const int at = printer->Printers->IndexOf(name);
    if (at >= 0) printer->PrinterIndex = at;
    return printer;
  } catch (const Exception& e) {
    // Errors are shown in a message dialog and reported as null.
    showMessageDialog(e.Message(), u"B\u0142\u0105d", 16, String(), String(), nullptr);
    return nullptr;
  }
}

int printerCount() {
  TPrinter* printer = Printer();
  return printer ? printer->Printers->Count : 0;
}

// status is 1 without a printer, 3 offline, 2 paused, 4 for error, unavailable or out of memory,
// and 0 when ready. It is not written when reading the index, opening or querying fails.
bool printerReady(TPrinter* printer, int* status) {
  if (!printer) {
    if (status) *status = 1;
    return false;
  }
  int index;
  try {
    index = printer->PrinterIndex;
  } catch (const Exception&) {
    return false;
  }
  WCHAR device[MAX_PATH] = {0};
  printerDeviceAndPort(printer, index, device, nullptr);
  HANDLE handle = nullptr;
  if (!OpenPrinterW(device, &handle, nullptr)) return false;
  DWORD needed = 0;
  GetPrinterW(handle, 2, nullptr, 0, &needed);
  std::vector<BYTE> bytes(needed ? needed : 1);
  const bool read = needed && GetPrinterW(handle, 2, bytes.data(), needed, &needed);
  ClosePrinter(handle);
  if (!read) return false;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(bytes.data());
  int code = 0;
  if ((info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) || (info->Status & PRINTER_STATUS_OFFLINE))
    code = 3;
  else if (info->Status & PRINTER_STATUS_PAUSED)
    code = 2;
  else if (info->Status & (PRINTER_STATUS_ERROR | PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_OUT_OF_MEMORY))
    code = 4;
  if (status) *status = code;
  return code == 0;
}

bool findAssociatedProgram(WCHAR* program, const WCHAR* extension) {
  program[0] = 0;
  // A fresh name in the temporary folder: no file of the user's is replaced, and a read-only
  // current folder does not matter.
  WCHAR reserved[MAX_PATH];
  if (!tempFileName(reserved, u"tmp")) return false;
  const std::u16string probe = std::u16string(reserved) + u"." + (extension ? extension : u"");
  // CREATE_NEW fails on an existing file, and delete-on-close removes the probe when its handle
  // closes. FindExecutableW needs the file to exist, and its results of 32 or less are errors.
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  bool found = false;
  if (file != INVALID_HANDLE_VALUE) {
    const INT_PTR answer = reinterpret_cast<INT_PTR>(FindExecutableW(probe.c_str(), nullptr, program));
    found = answer > 32 && program[0] != 0;
    CloseHandle(file);
  }
  // The probe goes away with its handle; the reserved name is deleted separately.
  DeleteFileW(reserved);
  return found;
}

bool showInExplorer(const WCHAR* path) {
  // The three shell entries are looked up at run time and used only when all are found. The item
  // list is freed and the library unloaded on every path.
  HMODULE shell = LoadLibraryW(u"shell32.dll");
  if (!shell) return false;
  auto create = reinterpret_cast<ILCreateFromPathWProc>(
      reinterpret_cast<void*>(GetProcAddress(shell, "ILCreateFromPathW")));
  auto release = reinterpret_cast<ILFreeProc>(reinterpret_cast<void*>(GetProcAddress(shell, "ILFree")));
  auto open = reinterpret_cast<SHOpenFolderAndSelectItemsProc>(
      reinterpret_cast<void*>(GetProcAddress(shell, "SHOpenFolderAndSelectItems")));
  bool done = false;
  if (create && release && open) {
    if (PIDLIST_ABSOLUTE item = create(path)) {
      done = open(item, 0, nullptr, 0) == S_OK;
      release(item);
    }
  }
  FreeLibrary(shell);
  return done;
}

void openFileDialogFor(UnicodeString& path, const UnicodeString& extension) {
  TOpenDialog dialog(nullptr);
  // One filter pair: extension "txt" gives the pattern "*.txt" after a label built from its
  // uppercase form. A cancelled dialog leaves path empty.
  dialog.Filter = u"Plik " + extension.UpperCase() + u"|*." + extension;
  path = dialog.Execute() ? dialog.FileName : UnicodeString();
}

void systemErrorText(UnicodeString& text, DWORD code, bool withCode) {
  WCHAR buffer[1024];
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                 MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 1024, nullptr);
  if (n == 0) {
    text = UnicodeString();
    return;
  }
  // With withCode the decimal code leads, so code 5 gives "5: " before the system text. A code the
  // system cannot describe gives an empty text.
  text = withCode ? IntToStr(static_cast<int>(code)) + u": " + UnicodeString(buffer) : UnicodeString(buffer);
}

void lastErrorText(UnicodeString& text, bool withCode) {
  // Read first, before any other call can change the last error.
  const DWORD code = GetLastError();
  systemErrorText(text, code, withCode);
}

void showLastErrorBox() {
  UnicodeString text;
  lastErrorText(text, false);
  MessageBoxW(nullptr, text.c_str(), u"WinError", MB_OK);
}

void newTempFileName(UnicodeString& name) {
  WCHAR buffer[MAX_PATH];
  name = tempFileName(buffer, u"tmp") ? UnicodeString(buffer) : UnicodeString();
}

bool isAdministrator() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins))
    return false;
  BOOL member = FALSE;
  // A failed check counts as not a member; with a null token the calling thread's own token is
  // checked.
  if (!CheckTokenMembership(nullptr, admins, &member)) member = FALSE;
  FreeSid(admins);
  return member;
}

bool isWow64() {
  // Worked out once and cached in a function-local static. IsWow64Process is looked up at run
  // time, and its absence counts as false.
  static const bool wow64 = [] {
    using IsWow64ProcessProc = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE kernel = GetModuleHandleW(u"kernel32");
    auto ask = kernel ? reinterpret_cast<IsWow64ProcessProc>(
                            reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")))
                      : nullptr;
    BOOL answer = FALSE;
    return ask && ask(GetCurrentProcess(), &answer) && answer;
  }();
  return wow64;
}

std::uint32_t allocatedBytes() {
  TMemoryManagerState state;
  GetMemoryManagerState(state);
  std::uint32_t total = 0;
  // Small blocks count block size times allocated blocks. Medium and large totals are added, all
  // in 32 bits, so sums past that range wrap.
  for (const TSmallBlockTypeState& t : state.SmallBlockTypeStates)
    total += t.InternalBlockSize * static_cast<std::uint32_t>(t.AllocatedBlockCount);
  total += static_cast<std::uint32_t>(state.TotalAllocatedMediumBlockSize);
  total += static_cast<std::uint32_t>(state.TotalAllocatedLargeBlockSize);
  return total;
}
