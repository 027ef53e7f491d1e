#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include <wcrt.h>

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
