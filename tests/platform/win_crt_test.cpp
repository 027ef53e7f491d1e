/*
 * Exercises the Windows C run-time and a few kernel calls as this layer provides them over a host
 * file system: wide-path fopen and descriptor calls, wide printf formatting, critical sections,
 * end-of-file moves, files past 32-bit sizes, access checks, ANSI comparison, UTF-8 conversion and
 * the message-box and beep log. Each fixture owns a TempDir whose win() gives the Windows-side
 * path of a name, while put() and get() write and read the host file directly, so a test acts
 * through Windows calls and checks the disk without them. The shown log is shared state: one test
 * measures it by its growth, another resets it at both ends.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <wcrt.h>
#include <windows.h>

#include "support/temp_dir.h"

namespace {

class WinCrt : public ::testing::Test {
 protected:
  // A fresh TempDir per test, since gtest builds a new fixture object for each TEST_F.
  TempDir dir{"wincrt"};
};

TEST_F(WinCrt, WfopenMapsTheWindowsPath) {
  // Writes through the Windows path and reads back through the host, so the check proves both name
  // the same file.
  FILE* f = _wfopen(dir.win("a.bin").c_str(), u"wb");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  std::fclose(f);
  EXPECT_EQ(dir.get("a.bin"), "abc");
  // Text mode "rt" still returns the three bytes unchanged, as the content holds no line ends.
  f = _wfopen(dir.win("a.bin").c_str(), u"rt");
  ASSERT_NE(f, nullptr);
  char b[4] = {};
  EXPECT_EQ(std::fread(b, 1, 3, f), 3u);
  std::fclose(f);
  EXPECT_STREQ(b, "abc");
}

TEST_F(WinCrt, WfopenFailures) {
  struct Case {
    const char16_t* path;
    const char16_t* mode;
    int error;
  };
  // missing.bin is never created; there.bin exists with one byte so the exclusive create has
  // something to collide with.
  const std::u16string missing = dir.win("missing.bin");
  dir.put("there.bin", "x");
  const std::u16string there = dir.win("there.bin");
  // Null and empty paths give EINVAL, a missing file ENOENT, the exclusive "x" mode on an existing
  // file EEXIST, and a mode holding a character outside the mode letters EINVAL.
  for (const Case& c : {Case{nullptr, u"rb", EINVAL}, Case{u"", u"rb", EINVAL}, Case{missing.c_str(), u"rb", ENOENT},
                        Case{there.c_str(), u"wxb", EEXIST}, Case{there.c_str(), u"r\x0431", EINVAL}}) {
    // errno is cleared each round so a value left by an earlier case cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(_wfopen(c.path, c.mode), nullptr);
    EXPECT_EQ(errno, c.error);
  }
  // None of the refused opens, the "wxb" one included, may have truncated or rewritten the
  // existing file.
  EXPECT_EQ(dir.get("there.bin"), "x");
}

}  // namespace

namespace {

// Formats into a 256-unit buffer; a negative count from _vsnwprintf means the text did not fit and
// becomes the marker "<overflow>", so a mismatch shows in the failure message instead of an
// unterminated buffer being read.
std::u16string wfmt(const char16_t* format, ...) {
  WCHAR b[256];
  va_list a;
  va_start(a, format);
  const int n = _vsnwprintf(b, 256, format, a);
  va_end(a);
  return n < 0 ? u"<overflow>" : std::u16string(b, static_cast<std::size_t>(n));
}

TEST(WinCrtFormat, Conversions) {
  // %I64d reads a 64-bit argument, hence 42LL; %05d pads 6 with zeros to five places and %-4d pads
  // 5 on the right to four.
  EXPECT_EQ(wfmt(u"%d|%5d|%-4d|%05d|%u|%x|%X|%lld|%I64d", -12, 34, 5, 6, 7u, 255, 255, -5000000000LL, 42LL),
            u"-12|   34|5   |00006|7|ff|FF|-5000000000|42");
  EXPECT_EQ(wfmt(u"%.2f|%8.3e|%g|%%", 3.14159, 1234.5, 0.5), u"3.14|1.234e+03|0.5|%");
  // In the wide functions %s and %ls take wide strings while %hs and %S take narrow ones, whose
  // bytes come back converted to wide characters as the expected text shows.
  EXPECT_EQ(wfmt(u"%s|%ls|%hs|%S", u"wide ż", u"ł", "ansi \xBF", "\xB3"), u"wide ż|ł|ansi ż|ł");
  // %.2s cuts "abc" to two characters and %*d takes its width, 4, from the argument before 7.
  EXPECT_EQ(wfmt(u"[%6s][%-6s][%.2s][%*d]", u"ab", u"ab", u"abc", 4, 7), u"[    ab][ab    ][ab][   7]");
  EXPECT_EQ(wfmt(u"%c%hc", u'ą', 'x'), u"ąx");
  // Null string pointers of either width print as "(null)" rather than failing.
  EXPECT_EQ(wfmt(u"%s|%hs", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)), u"(null)|(null)");
}

TEST(WinCrtFormat, TextThatDoesNotFit) {
  // Filled with 'x' so the test can see what the call writes and whether it adds a terminator.
  WCHAR b[4] = {u'x', u'x', u'x', u'x'};
  // Four characters into four units: the call returns -1 yet leaves all four written and no
  // terminator, which is why the next check builds the string with an explicit length of 4.
  EXPECT_EQ(_snwprintf(b, 4, u"%s", u"abcd"), -1);
  EXPECT_EQ(std::u16string(b, 4), u"abcd");
  // Three characters leave room for the terminator, so the count is 3 and the buffer reads as a
  // null-terminated string.
  EXPECT_EQ(_snwprintf(b, 4, u"%s", u"abc"), 3);
  EXPECT_EQ(std::u16string(b), u"abc");
}

class WinCrtDescriptors : public ::testing::Test {
 protected:
  TempDir dir{"wincrtfd"};
};

TEST_F(WinCrtDescriptors, OpenSeekReadWrite) {
  // _SH_DENYNO shares the file with any other opener; _S_IREAD | _S_IWRITE leaves the newly made
  // file writable.
  const int fd = _wsopen(dir.win("d.bin").c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "hello world", 11), 11);
  // Seeking to 6 skips "hello " so the read returns "world"; the zeroed six-byte buffer keeps the
  // result terminated.
  EXPECT_EQ(_lseek(fd, 6, SEEK_SET), 6);
  char b[6] = {};
  EXPECT_EQ(_read(fd, b, 5), 5);
  EXPECT_STREQ(b, "world");
  EXPECT_EQ(_commit(fd), 0);
  EXPECT_EQ(_close(fd), 0);
  // After _close the descriptor is no longer valid, so committing it fails with -1.
  EXPECT_EQ(_commit(fd), -1);
  EXPECT_EQ(dir.get("d.bin"), "hello world");
  // _O_TRUNC alone empties the file even though nothing is written.
  const int again = _wopen(dir.win("d.bin").c_str(), _O_WRONLY | _O_TRUNC);
  ASSERT_GE(again, 0);
  _close(again);
  EXPECT_EQ(dir.get("d.bin"), "");
}

TEST_F(WinCrtDescriptors, Failures) {
  errno = 0;
  EXPECT_EQ(_wopen(dir.win("missing").c_str(), _O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  // 0x10000 is a flags value the run-time refuses with EINVAL rather than ignoring.
  EXPECT_EQ(_wopen(dir.win("x").c_str(), 0x10000), -1);
  EXPECT_EQ(errno, EINVAL);
  // A share mode of 7 is refused; a null path also fails, with errno not checked.
  EXPECT_EQ(_wsopen(dir.win("x").c_str(), _O_RDONLY, 7), -1);
  EXPECT_EQ(_wopen(nullptr, _O_RDONLY), -1);
}

TEST(WinBeep, IsLoggedNotSounded) {
  // The log is shared across tests, so only its growth by one entry is checked, not its absolute
  // size.
  const std::size_t before = winsim::shownLog().size();
  // Beep reports success without sound; its entry holds the frequency as text and the duration in
  // flags.
  EXPECT_TRUE(Beep(1000, 500));
  ASSERT_EQ(winsim::shownLog().size(), before + 1);
  EXPECT_EQ(winsim::shownLog().back().kind, "Beep");
  EXPECT_EQ(winsim::shownLog().back().text, u"1000");
  EXPECT_EQ(winsim::shownLog().back().flags, 500);
}

}  // namespace

#include <atomic>
#include <thread>

namespace {

TEST(WinCriticalSection, ExcludesOtherThreadsAndLetsTheOwnerReenter) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // Entered twice by this thread: the section counts entries, so it takes two leaves before
  // another thread can have it.
  EnterCriticalSection(&cs);  // the owner enters again
  std::atomic<bool> entered{false};
  // The other thread blocks in EnterCriticalSection until the main thread's second leave.
  std::thread other([&] {
    EnterCriticalSection(&cs);
    entered = true;
    LeaveCriticalSection(&cs);
  });
  // The pause gives the other thread time to reach its enter call before the flag is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);
  LeaveCriticalSection(&cs);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);  // still held once
  LeaveCriticalSection(&cs);
  // join waits until the other thread has entered and left, so the flag is set before it is read.
  other.join();
  EXPECT_TRUE(entered);
  // Deleted only after the thread has joined and nobody holds the section.
  DeleteCriticalSection(&cs);
}

}  // namespace

namespace {

TEST(WinSetEndOfFile, CutsAndExtendsAtThePosition) {
  TempDir dir("wineof");
  // Ten bytes, so both the cut to 4 and the growth to 6 show in the content.
  dir.put("f.bin", "0123456789");
  HANDLE h = CreateFileW(dir.win("f.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // SetEndOfFile acts at the current pointer: at 4 it cuts the file to "0123".
  EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 4u);
  // Moving the pointer past the end and setting it again grows the file; the two new bytes read as
  // zeros, giving "0123\0\0".
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  EXPECT_TRUE(SetEndOfFile(h));
  CloseHandle(h);
  EXPECT_EQ(dir.get("f.bin"), std::string("0123\0\0", 6));
  // Opened for reading only, so moving its end is refused with ERROR_ACCESS_DENIED.
  HANDLE r = CreateFileW(dir.win("f.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(r);
  // A null handle fails too; its last error is not checked.
  EXPECT_FALSE(SetEndOfFile(nullptr));
}

}  // namespace

namespace {

// A file past what 32 bits hold (3 GiB, sparse) through every file call: opened, read at its end
// and written, in the 32-bit build too (where the calls without large-file support answer
// EOVERFLOW). _lseek answers a long: past it, the run-time refuses and keeps the position.
TEST(WinLargeFiles, ThreeGibibytesAreOpenedReadAtTheEndAndWritten) {
  TempDir dir("winlarge");
  // kSize is 3 << 30 = 3,221,225,472 and kMiddle is 2^31 + 7 = 2,147,483,655; both lie past the
  // largest signed 32-bit value, 2,147,483,647, so any 32-bit offset on the way would fail or
  // wrap.
  constexpr long long kSize = 3LL << 30, kMiddle = (1LL << 31) + 7;
  const std::string host = dir.host("big.bin");
  {
    // The host makes the file with one four-byte write at the last offset, leaving the rest as a
    // hole so no 3 GiB are written.
    const int fd = ::open64(host.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite64(fd, "tail", 4, kSize - 4), 4);
    ::close(fd);
  }
  const std::u16string big = dir.win("big.bin");
  char b[5] = {};
  // "r+b" opens for update without truncating, so the later fwrite overwrites the tail in place.
  FILE* f = _wfopen(big.c_str(), u"r+b");
  ASSERT_NE(f, nullptr) << std::strerror(errno);
  // -4 from the end lands at kSize - 4 = 3,221,225,468, read back through _ftelli64 because a
  // 32-bit long cannot hold it.
  EXPECT_EQ(_fseeki64(f, -4, SEEK_END), 0);
  EXPECT_EQ(_ftelli64(f), kSize - 4);
  EXPECT_EQ(std::fread(b, 1, 4, f), 4u);
  EXPECT_STREQ(b, "tail");
  // C streams need a positioning call between a read and a write on an update stream, so the seek
  // is repeated before writing.
  EXPECT_EQ(_fseeki64(f, -4, SEEK_END), 0);
  EXPECT_EQ(std::fwrite("TAIL", 1, 4, f), 4u);
  EXPECT_EQ(std::fclose(f), 0);

  const int fd = _wopen(big.c_str(), _O_RDWR | _O_BINARY);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  // The descriptor sees the stream's write after fclose flushed it, so the tail now reads "TAIL".
  EXPECT_EQ(_lseeki64(fd, -4, SEEK_END), kSize - 4);
  EXPECT_EQ(_read(fd, b, 4), 4);
  EXPECT_STREQ(b, "TAIL");
  // Only where long is 32 bits can _lseek not report the position; elsewhere it returns the same
  // offset as _lseeki64.
  if (sizeof(long) == 4) {
    errno = 0;
    // Starting from 0 makes the refusal visible: after the failed seek to kSize - 4 the position
    // must still be 0.
    EXPECT_EQ(_lseek(fd, 0, SEEK_SET), 0L);
    EXPECT_EQ(_lseek(fd, -4, SEEK_END), -1L);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(_lseeki64(fd, 0, SEEK_CUR), 0) << "the position stays";
  } else {
    EXPECT_EQ(_lseek(fd, -4, SEEK_END), static_cast<long>(kSize - 4));
  }
  // Writing at kMiddle puts "mid" just past the 2 GiB mark, checked later through a Win32 handle
  // and from the host.
  EXPECT_EQ(_lseeki64(fd, kMiddle, SEEK_SET), kMiddle);
  EXPECT_EQ(_write(fd, "mid", 3), 3);
  EXPECT_EQ(_close(fd), 0);
  // A shared read-only open of the large file must also succeed once the writer has closed.
  const int shared = _wsopen(big.c_str(), _O_RDONLY | _O_BINARY, _SH_DENYNO);
  ASSERT_GE(shared, 0) << std::strerror(errno);
  _close(shared);

  HANDLE h = CreateFileW(big.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size{};
  // GetFileSizeEx reports the full 64-bit size in one value.
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, kSize);
  LARGE_INTEGER at{};
  at.QuadPart = kMiddle;
  // SetFilePointerEx takes the 64-bit kMiddle directly; the new-position output is not requested.
  EXPECT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(h, b, 3, &got, nullptr));
  EXPECT_EQ(std::string(b, got), "mid");
  CloseHandle(h);
  // Mode 6 asks for read and write permission on the writable file.
  EXPECT_EQ(_waccess(big.c_str(), 6), 0);
  // A plain file reports only the archive attribute.
  EXPECT_EQ(GetFileAttributesW(big.c_str()), FILE_ATTRIBUTE_ARCHIVE);

  // What the host reads.
  const int check = ::open64(host.c_str(), O_RDONLY);
  ASSERT_GE(check, 0);
  char tail[4], middle[3];
  // The host reads with its own 64-bit calls, confirming the bytes written through the run-time
  // and the handle at their real offsets.
  EXPECT_EQ(::pread64(check, tail, 4, kSize - 4), 4);
  EXPECT_EQ(::pread64(check, middle, 3, kMiddle), 3);
  ::close(check);
  EXPECT_EQ(std::string(tail, 4), "TAIL");
  EXPECT_EQ(std::string(middle, 3), "mid");
}

TEST(WinAccess, ModesAndErrors) {
  TempDir dir("winaccess");
  dir.put("rw.txt", "x");
  dir.put("ro.txt", "x");
  // Leaves only the owner read bit, which the Windows side reports as a read-only file.
  std::filesystem::permissions(dir.host("ro.txt"), std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
  // Modes follow the run-time: 0 asks for existence, 4 for reading, 6 for reading and writing.
  EXPECT_EQ(_waccess(dir.win("rw.txt").c_str(), 6), 0);
  EXPECT_EQ(_waccess(dir.win("ro.txt").c_str(), 4), 0);
  EXPECT_EQ(_waccess(dir.win("ro.txt").c_str(), 0), 0);
  errno = 0;
  EXPECT_EQ(_waccess(dir.win("missing").c_str(), 0), -1);
  EXPECT_EQ(errno, ENOENT);
  // Read-only by its attribute, for root too.
  errno = 0;
  EXPECT_EQ(_waccess(dir.win("ro.txt").c_str(), 6), -1);
  EXPECT_EQ(errno, EACCES);
  // Mode 1 is not an accepted mode and fails with EINVAL even on an existing file.
  EXPECT_EQ(_waccess(dir.win("rw.txt").c_str(), 1), -1);
  EXPECT_EQ(errno, EINVAL);
}

}  // namespace

namespace {

TEST(WinLstrcmp, WithAndWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int withCase, noCase;
  };
  // The order is not by byte value: with case "B" sorts after "a" and "a" before "A"; a null
  // string equals the empty one; the two single high bytes differ with case and match without it,
  // so case folding reaches beyond ASCII.
  for (const Case& c : {Case{"abc", "abc", 0, 0}, Case{"a", "B", -1, -1}, Case{"a", "A", -1, 0}, Case{"B", "a", 1, 1},
                        Case{"", nullptr, 0, 0}, Case{"ab", "abc", -1, -1}, Case{"\xB9", "\xA5", -1, 0}}) {
    // Only the sign of the result is defined, so it is reduced to -1, 0 or 1 before comparing with
    // the table.
    const auto sign = [](int r) { return (r > 0) - (r < 0); };
    EXPECT_EQ(sign(lstrcmpA(c.a, c.b)), c.withCase) << c.a;
    EXPECT_EQ(sign(lstrcmpiA(c.a, c.b)), c.noCase) << c.a;
  }
}

}  // namespace

namespace {

TEST(WinMultiByte, InvalidUtf8IsRefusedOnRequest) {
  WCHAR out[8];
  // A length of -1 converts through the terminating null and counts it, so one character gives 2.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC5\xBC", -1, out, 8), 2);
  EXPECT_EQ(out[0], u'ż');
  // With MB_ERR_INVALID_CHARS the invalid input makes the whole call fail with 0 and
  // ERROR_NO_UNICODE_TRANSLATION.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC5", -1, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  EXPECT_GT(MultiByteToWideChar(CP_UTF8, 0, "a\xC5", -1, out, 8), 0);  // replaced without the flag
  // A flags value of 0x1 with CP_UTF8 is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0x1, "a", -1, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace

namespace {

TEST(WinMessageBoxA, ConvertsAndSharesTheQueue) {
  // Reset first so the log and the answer queue start empty; the index 0 below depends on it.
  winsim::reset();
  // The answer is queued under MessageBoxW, yet the MessageBoxA call consumes it, so the narrow
  // call goes through the wide one.
  winsim::pushAnswer("MessageBoxW", {IDCANCEL, {}});
  // The narrow text and caption are converted from bytes to wide characters, as the expected log
  // text shows.
  EXPECT_EQ(MessageBoxA(nullptr, "B\xB3\xB9" "d", "Uwaga", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
  ASSERT_EQ(winsim::shownLog().size(), 1u);
  EXPECT_EQ(winsim::shownLog()[0].text, u"Błąd");
  EXPECT_EQ(winsim::shownLog()[0].caption, u"Uwaga");
  // 0x21 is MB_OKCANCEL (0x1) with MB_ICONQUESTION (0x20), passed through unchanged.
  EXPECT_EQ(winsim::shownLog()[0].flags, 0x21);
  // With no answer queued the call returns IDOK, and an empty caption stays empty.
  EXPECT_EQ(MessageBoxA(nullptr, "x", "", MB_OK), IDOK);
  EXPECT_EQ(winsim::shownLog()[1].caption, u"");
  // Reset again so no entry or queued answer leaks into later tests.
  winsim::reset();
}

}  // namespace
