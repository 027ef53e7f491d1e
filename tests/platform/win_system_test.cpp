// System error texts, the token membership test, WOW64, the processors, the spooler and the shell's
// item lists.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include <securitybaseapi.h>
#include <shlobj.h>
#include <windows.h>
#include <winspool.h>

#include "winsim.h"

namespace {

// A mask wide enough that the simulation refuses it with ERROR_ACCESS_DENIED, where
// PROCESS_QUERY_LIMITED_INFORMATION is granted.
constexpr DWORD PROCESS_ALL_ACCESS_FOR_TEST = 0x1FFFFF;

TEST(FormatMessageW, SystemTextsAndTheirErrors) {
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  WCHAR b[256];
  const DWORD n = FormatMessageW(flags, nullptr, ERROR_FILE_NOT_FOUND, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), b, 256,
                                 nullptr);
  // The text ends in CR LF, and the count returned is its length without the terminating zero.
  EXPECT_EQ(std::u16string(b), u"The system cannot find the file specified.\r\n");
  EXPECT_EQ(n, std::u16string(b).size());
  struct Case {
    DWORD flags, code, language, size, error;
  };
  // Each case must fail with 0 and the listed error: an unknown message code, a five-character
  // buffer too short for the text, a request for an allocated buffer, and a language other than
  // the neutral default.
  for (const Case& c : {Case{flags, 12345, 0, 256, ERROR_MR_MID_NOT_FOUND},
                        Case{flags, ERROR_ACCESS_DENIED, 0, 5, ERROR_INSUFFICIENT_BUFFER},
                        Case{FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, 2, 0, 256, ERROR_INVALID_PARAMETER},
                        Case{flags, 2, 0x0415, 256, ERROR_INVALID_PARAMETER}}) {
    // Cleared first so an error left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(FormatMessageW(c.flags, nullptr, c.code, c.language, b, c.size, nullptr), 0u) << c.code;
    EXPECT_EQ(GetLastError(), c.error) << c.code;
  }
}

TEST(CheckTokenMembership, BuiltInAdministratorsOnly) {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr, users = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                       &admins));
  // A second alias in the built-in domain; its membership is reported false even when the
  // simulated user is an administrator.
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, 0x221, 0, 0, 0, 0, 0, 0, &users));
  BOOL member = TRUE;
  // Forces the answer; nullopt further down lets it follow whether the effective uid is 0.
  winsim::setAdministrator(true);
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_TRUE(member);
  ASSERT_TRUE(CheckTokenMembership(nullptr, users, &member));
  EXPECT_FALSE(member);
  winsim::setAdministrator(false);
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_FALSE(member);
  winsim::setAdministrator(std::nullopt);
  ASSERT_TRUE(CheckTokenMembership(nullptr, admins, &member));
  EXPECT_EQ(member != FALSE, ::geteuid() == 0);
  // A made-up handle value is refused, where nullptr stands for the calling thread's token.
  EXPECT_FALSE(CheckTokenMembership(reinterpret_cast<HANDLE>(8), admins, &member));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // FreeSid returns nullptr once the SID is released.
  EXPECT_EQ(FreeSid(admins), nullptr);
  EXPECT_EQ(FreeSid(users), nullptr);
  // A SID takes at most eight subauthorities, so a count of nine is refused.
  EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 0, 0, 0, 0, 0, 0, 0, 0, &users));
}

// The process's mask follows the processors it is held to (as taskset holds it), inside the
// system's.
TEST(GetProcessAffinityMask, TheProcessorsTheProcessMayRunOn) {
  // sched_getaffinity(0) reads the calling thread's mask, which is the process's own only on the
  // main thread.
  ASSERT_EQ(::getpid(), static_cast<pid_t>(::gettid())) << "the mask is the main thread's";
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  DWORD_PTR mine = 0, all = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &mine, &all));
  EXPECT_NE(mine, 0u);
  // The process mask lies inside the system mask: no bit set in mine is missing from all.
  EXPECT_EQ(mine & ~all, 0u);
  // Ends, since the mask read above holds at least one processor.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  // A processor numbered past the bits of DWORD_PTR cannot show in the mask, so the pinning check
  // is skipped; with a 64-bit DWORD_PTR, processor 70 would skip it.
  if (first < static_cast<int>(sizeof(DWORD_PTR) * 8)) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // Pinning to one processor should narrow the mask to its single bit, e.g. processor 3 gives
    // 0x8.
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    DWORD_PTR held = 0, system = 0;
    // The old mask is put back right after this call and before any check, so a failed check
    // cannot leave the process pinned for later tests.
    EXPECT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &held, &system));
    ::sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(held, DWORD_PTR{1} << first);
    // Pinning the process leaves the system mask as it was.
    EXPECT_EQ(system, all);
  }
  EXPECT_FALSE(GetProcessAffinityMask(reinterpret_cast<HANDLE>(8), &mine, &all));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A null out-pointer is a parameter error, not a handle error.
  EXPECT_FALSE(GetProcessAffinityMask(GetCurrentProcess(), nullptr, &all));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Another process is found while it runs, with the creation time it had from the start; once it
// ended (and was collected) it is not, and neither is a handle of it kept from before.
TEST(OpenProcess, ARunningProcessIsFoundAndAnEndedOneIsNot) {
  FILETIME mine{}, exit{}, kernel{}, user{};
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &mine, &exit, &kernel, &user));
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
  // Joins the two 32-bit halves of a FILETIME into one 64-bit count.
  auto value = [](const FILETIME& t) { return static_cast<ULONGLONG>(t.dwHighDateTime) << 32 | t.dwLowDateTime; };
  // 100-ns intervals since 1601.
  const ULONGLONG now = (static_cast<ULONGLONG>(std::time(nullptr)) + 11644473600ULL) * 10000000ULL;
  // One second of slack, since time() drops the fraction the creation time may still hold.
  EXPECT_LE(value(mine), now + 10000000ULL);
  // 864000000000 is 86400 seconds at 10^7 intervals a second.
  EXPECT_GT(value(mine), now - 864000000000ULL) << "started within a day";

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child waits in pause() until killed, so it is still running while the handle is queried.
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child));
  ASSERT_NE(h, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(h, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  FILETIME started{};
  EXPECT_TRUE(GetProcessTimes(h, &started, &exit, &kernel, &user));
  // The child was forked after this process started, so its creation time is not earlier.
  EXPECT_GE(value(started), value(mine));
  // The exit-time pointer is required even while the process still runs.
  EXPECT_FALSE(GetProcessTimes(h, &started, nullptr, &kernel, &user));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS_FOR_TEST, FALSE, static_cast<DWORD>(child)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(GetExitCodeProcess(h, &code));
  EXPECT_TRUE(CloseHandle(h));
  // Opening the collected pid again is refused as an invalid parameter, and so is pid 0 below.
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(child)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0), nullptr);
}

TEST(SystemLibraries, Kernel32AndShell32ByName) {
  HMODULE kernel = GetModuleHandleW(u"kernel32");
  ASSERT_NE(kernel, nullptr);
  // Upper case and the .DLL suffix name the same module as "kernel32".
  EXPECT_EQ(GetModuleHandleW(u"KERNEL32.DLL"), kernel);
  using IsWow64ProcessProc = BOOL(WINAPI*)(HANDLE, PBOOL);
  // Looked up by name and called through a matching pointer type; the simulated process is
  // reported as not running under WOW64.
  auto ask =
      reinterpret_cast<IsWow64ProcessProc>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  ASSERT_NE(ask, nullptr);
  BOOL wow64 = TRUE;
  EXPECT_TRUE(ask(GetCurrentProcess(), &wow64));
  EXPECT_FALSE(wow64);
  // An export the module lacks gives nullptr and ERROR_PROC_NOT_FOUND.
  EXPECT_EQ(GetProcAddress(kernel, "CreateRemoteThread"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  HMODULE shell = LoadLibraryW(u"Shell32.dll");
  ASSERT_NE(shell, nullptr);
  // The three shell exports the folder-selection test below relies on.
  for (const char* name : {"ILCreateFromPathW", "ILFree", "SHOpenFolderAndSelectItems"})
    EXPECT_NE(GetProcAddress(shell, name), nullptr) << name;
  EXPECT_TRUE(FreeLibrary(shell));
}

TEST(SHOpenFolderAndSelectItems, LogsAndOpensNothing) {
  winsim::reset();
  const auto file = std::filesystem::temp_directory_path() / ("select-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "x";
  const std::u16string path = winsim::toWindowsPath(file.string());
  // The item list is made for the existing file; a path to no file gives nullptr.
  PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(ILCreateFromPathW(u"Z:\\no\\such\\file"), nullptr);
  // Succeeds and logs the request without opening any window.
  EXPECT_EQ(SHOpenFolderAndSelectItems(item, 0, nullptr, 0), S_OK);
  EXPECT_EQ(SHOpenFolderAndSelectItems(nullptr, 0, nullptr, 0), E_INVALIDARG);
  ILFree(item);
  // One entry: the call with a null item list fails and is not logged.
  ASSERT_EQ(winsim::shownLog().size(), 1u);
  EXPECT_EQ(winsim::shownLog()[0].kind, "SHOpenFolderAndSelectItems");
  EXPECT_EQ(winsim::shownLog()[0].text, path);
  std::filesystem::remove(file);
  winsim::reset();
}

// Two printers with "Plotter" as default; each entry gives name, port, attributes and status, as
// the level-2 test reads them back.
class Spooler : public ::testing::Test {
 protected:
  void SetUp() override {
    winsim::setPrinters({{u"Laser", u"LPT1:", 0, 0}, {u"Plotter", u"USB001", PRINTER_ATTRIBUTE_WORK_OFFLINE,
                                                       PRINTER_STATUS_PAUSED}},
                        u"Plotter");
  }
  // Clears the printers so other tests start with none.
  void TearDown() override { winsim::setPrinters({}, u""); }
};

TEST_F(Spooler, DefaultPrinterName) {
  WCHAR b[16];
  // Three characters cannot hold "Plotter" and its terminating zero, so the call fails and sets
  // size to the 8 needed; the retry with that size succeeds in the 16-character buffer.
  DWORD size = 3;
  EXPECT_FALSE(GetDefaultPrinterW(b, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 8u);
  ASSERT_TRUE(GetDefaultPrinterW(b, &size));
  EXPECT_EQ(std::u16string(b), u"Plotter");
  // With no printers there is no default, reported as ERROR_FILE_NOT_FOUND.
  winsim::setPrinters({}, u"");
  size = 16;
  EXPECT_FALSE(GetDefaultPrinterW(b, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Spooler, PrinterStateAtLevelTwo) {
  HANDLE h = nullptr;
  // Lower case still opens "Plotter": names match without case, and the info gives the stored
  // spelling.
  WCHAR name[] = u"plotter";
  ASSERT_TRUE(OpenPrinterW(name, &h, nullptr));
  DWORD needed = 0;
  // A size query: no buffer, failure, and the bytes needed.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // More than the structure alone, leaving room for the strings its pointers refer to inside the
  // same buffer.
  ASSERT_GT(needed, sizeof(PRINTER_INFO_2W));
  std::vector<BYTE> bytes(needed);
  ASSERT_TRUE(GetPrinterW(h, 2, bytes.data(), needed, &needed));
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(bytes.data());
  EXPECT_EQ(std::u16string(info->pPrinterName), u"Plotter");
  EXPECT_EQ(std::u16string(info->pPortName), u"USB001");
  EXPECT_EQ(info->Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_WORK_OFFLINE));
  EXPECT_EQ(info->Status, static_cast<DWORD>(PRINTER_STATUS_PAUSED));
  // Level 1 is refused here with ERROR_INVALID_LEVEL.
  EXPECT_FALSE(GetPrinterW(h, 1, bytes.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  EXPECT_TRUE(ClosePrinter(h));
  // The first close ends the handle, so a second close finds it invalid.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  WCHAR missing[] = u"Fax";
  EXPECT_FALSE(OpenPrinterW(missing, &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_FALSE(OpenPrinterW(nullptr, &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

}  // namespace
