#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include <wcrt.h>
#include <windows.h>

#include "support/temp_dir.h"

namespace {

class WinCrt : public ::testing::Test {
 protected:
  TempDir dir{"wincrt"};
};

TEST_F(WinCrt, WfopenMapsTheWindowsPath) {
  FILE* f = _wfopen(dir.win("a.bin").c_str(), u"wb");
  ASSERT_NE(f, nullptr);
  std::fputs("abc", f);
  std::fclose(f);
  EXPECT_EQ(dir.get("a.bin"), "abc");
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
  const std::u16string missing = dir.win("missing.bin");
  dir.put("there.bin", "x");
  const std::u16string there = dir.win("there.bin");
  for (const Case& c : {Case{nullptr, u"rb", EINVAL}, Case{u"", u"rb", EINVAL}, Case{missing.c_str(), u"rb", ENOENT},
                        Case{there.c_str(), u"wxb", EEXIST}, Case{there.c_str(), u"r\x0431", EINVAL}}) {
    errno = 0;
    EXPECT_EQ(_wfopen(c.path, c.mode), nullptr);
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(dir.get("there.bin"), "x");
}

}  // namespace

namespace {

std::u16string wfmt(const char16_t* format, ...) {
  WCHAR b[256];
  va_list a;
  va_start(a, format);
  const int n = _vsnwprintf(b, 256, format, a);
  va_end(a);
  return n < 0 ? u"<overflow>" : std::u16string(b, static_cast<std::size_t>(n));
}

TEST(WinCrtFormat, Conversions) {
  EXPECT_EQ(wfmt(u"%d|%5d|%-4d|%05d|%u|%x|%X|%lld|%I64d", -12, 34, 5, 6, 7u, 255, 255, -5000000000LL, 42LL),
            u"-12|   34|5   |00006|7|ff|FF|-5000000000|42");
  EXPECT_EQ(wfmt(u"%.2f|%8.3e|%g|%%", 3.14159, 1234.5, 0.5), u"3.14|1.234e+03|0.5|%");
  EXPECT_EQ(wfmt(u"%s|%ls|%hs|%S", u"wide ż", u"ł", "ansi \xBF", "\xB3"), u"wide ż|ł|ansi ż|ł");
  EXPECT_EQ(wfmt(u"[%6s][%-6s][%.2s][%*d]", u"ab", u"ab", u"abc", 4, 7), u"[    ab][ab    ][ab][   7]");
  EXPECT_EQ(wfmt(u"%c%hc", u'ą', 'x'), u"ąx");
  EXPECT_EQ(wfmt(u"%s|%hs", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)), u"(null)|(null)");
}

TEST(WinCrtFormat, TextThatDoesNotFit) {
  WCHAR b[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(_snwprintf(b, 4, u"%s", u"abcd"), -1);
  EXPECT_EQ(std::u16string(b, 4), u"abcd");
  EXPECT_EQ(_snwprintf(b, 4, u"%s", u"abc"), 3);
  EXPECT_EQ(std::u16string(b), u"abc");
}

class WinCrtDescriptors : public ::testing::Test {
 protected:
  TempDir dir{"wincrtfd"};
};

TEST_F(WinCrtDescriptors, OpenSeekReadWrite) {
  const int fd = _wsopen(dir.win("d.bin").c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(_write(fd, "hello world", 11), 11);
  EXPECT_EQ(_lseek(fd, 6, SEEK_SET), 6);
  char b[6] = {};
  EXPECT_EQ(_read(fd, b, 5), 5);
  EXPECT_STREQ(b, "world");
  EXPECT_EQ(_commit(fd), 0);
  EXPECT_EQ(_close(fd), 0);
  EXPECT_EQ(_commit(fd), -1);
  EXPECT_EQ(dir.get("d.bin"), "hello world");
  const int again = _wopen(dir.win("d.bin").c_str(), _O_WRONLY | _O_TRUNC);
  ASSERT_GE(again, 0);
  _close(again);
  EXPECT_EQ(dir.get("d.bin"), "");
}

TEST_F(WinCrtDescriptors, Failures) {
  errno = 0;
  EXPECT_EQ(_wopen(dir.win("missing").c_str(), _O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_wopen(dir.win("x").c_str(), 0x10000), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(_wsopen(dir.win("x").c_str(), _O_RDONLY, 7), -1);
  EXPECT_EQ(_wopen(nullptr, _O_RDONLY), -1);
}

TEST(WinBeep, IsLoggedNotSounded) {
  const std::size_t before = winsim::shownLog().size();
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
  EnterCriticalSection(&cs);  // the owner enters again
  std::atomic<bool> entered{false};
  std::thread other([&] {
    EnterCriticalSection(&cs);
    entered = true;
    LeaveCriticalSection(&cs);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);
  LeaveCriticalSection(&cs);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);  // still held once
  LeaveCriticalSection(&cs);
  other.join();
  EXPECT_TRUE(entered);
  DeleteCriticalSection(&cs);
}

}  // namespace
