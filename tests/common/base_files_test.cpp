#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/base/files.h"
#include "support/temp_dir.h"
#include "winsim.h"

namespace {

namespace fs = std::filesystem;

class MxFiles : public ::testing::Test {
 protected:
  std::u16string win(const std::string& name) const { return dir.win(name); }
  void put(const std::string& name, const std::string& bytes) const { dir.put(name, bytes); }
  TempDir dir{"mxfiles"};
  const fs::path& dir_ = dir.path();
};

TEST_F(MxFiles, WriteReadAndSlotReuse) {
  int a = mxfOpen(win("a.xml").c_str(), 0x4301);
  int b = mxfOpen(win("b.xml").c_str(), 0x4301);
  ASSERT_GE(a, 0);
  ASSERT_GT(b, a);
  EXPECT_EQ(mxfWrite(a, "<x/>", 4), 4);
  mxfFlush(a);
  EXPECT_TRUE(mxfClose(a));
  int c = mxfOpenShared(win("a.xml").c_str(), 0x4000, 0x10);
  EXPECT_EQ(c, a);  // the freed slot is taken first
  EXPECT_EQ(mxfSize(c), 4u);
  char buf[8] = {};
  EXPECT_EQ(mxfRead(c, buf, 8), 4);
  EXPECT_STREQ(buf, "<x/>");
  // Exclusive: the file is refused to a second open while it is held.
  EXPECT_EQ(mxfOpenShared(win("a.xml").c_str(), 0, 0x40), -1);
  EXPECT_EQ(errno, 2);
  EXPECT_EQ(mxfWrite(c, "x", 1), -1);  // opened for reading
  EXPECT_TRUE(mxfClose(c));
  EXPECT_TRUE(mxfClose(b));
}

TEST_F(MxFiles, OpenFailuresSetTheErrorNumbers) {
  errno = 0;
  EXPECT_EQ(mxfOpen(win("missing.xml").c_str(), 0), -1);
  EXPECT_EQ(errno, 4);
  errno = 0;
  EXPECT_EQ(mxfOpenShared(win("missing.xml").c_str(), 0, 0x40), -1);
  EXPECT_EQ(errno, 2);
  fs::create_directories(dir_ / "d");
  EXPECT_EQ(mxfOpenShared(win("d").c_str(), 0, 0x40), -1);
  EXPECT_EQ(errno, 5);  // access denied
  put("t.xml", "x");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> held;
  struct rlimit low = saved;
  low.rlim_cur = 64;
  if (setrlimit(RLIMIT_NOFILE, &low) == 0) {
    int h;
    while ((h = mxfOpenShared(win("t.xml").c_str(), 0, 0x40)) >= 0 && held.size() < 200) held.push_back(h);
    int error = errno;
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(error, 4);  // too many open files
    for (int k : held) mxfClose(k);
  }
}

TEST_F(MxFiles, BadHandlesAreRefusedWithoutAccess) {
  int h = mxfOpen(win("a.xml").c_str(), 0x4301);
  ASSERT_GE(h, 0);
  ASSERT_TRUE(mxfClose(h));
  char buf[4];
  for (int bad : {-1, -7, h, h + 1, 1000000}) {  // negative, freed, beyond the table
    EXPECT_FALSE(mxfClose(bad)) << bad;
    EXPECT_EQ(mxfSize(bad), 0u) << bad;
    EXPECT_EQ(mxfRead(bad, buf, 4), 0) << bad;
    EXPECT_EQ(mxfWrite(bad, "x", 1), 0) << bad;
    mxfFlush(bad);
  }
}

TEST_F(MxFiles, FlagsPickTheDisposition) {
  put("keep.txt", "abc");
  int h = mxfOpen(win("keep.txt").c_str(), 0x0101);  // write, open always
  ASSERT_GE(h, 0);
  EXPECT_EQ(mxfSize(h), 3u);
  mxfClose(h);
  h = mxfOpen(win("keep.txt").c_str(), 0x0201);  // truncate existing
  EXPECT_EQ(mxfSize(h), 0u);
  mxfClose(h);
  EXPECT_EQ(mxfOpen(win("keep.txt").c_str(), 0x0501), -1);  // create new over an existing file
  EXPECT_EQ(mxfOpen(win("new.txt").c_str(), 0x0200 | 1), -1);  // truncate a missing file
  h = mxfOpen(win("tmp.txt").c_str(), 0x10000301);  // temporary: gone at close
  ASSERT_GE(h, 0);
  EXPECT_TRUE(fs::exists(dir_ / "tmp.txt"));
  mxfClose(h);
  EXPECT_FALSE(fs::exists(dir_ / "tmp.txt"));
  h = mxfOpen(win("keep.txt").c_str(), 3);  // data-read access only
  ASSERT_GE(h, 0);
  char b;
  EXPECT_EQ(mxfRead(h, &b, 1), 0);
  mxfClose(h);
}

TEST_F(MxFiles, IsFileByMask) {
  put("plain.txt", "x");
  put(".hidden", "x");
  fs::create_directories(dir_ / "d");
  struct Case { const char* name; DWORD mask; bool expected; } cases[] = {
      {"plain.txt", 0, true},
      {"d", 0, false},
      {".hidden", 0, false},
      {"d", FILE_ATTRIBUTE_DIRECTORY, true},
      {"plain.txt", FILE_ATTRIBUTE_DIRECTORY, false},  // found, but shares no bit with the mask
      {".hidden", FILE_ATTRIBUTE_HIDDEN, true},
      {"none", 0, false},
      {"*.txt", 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsFile(win(c.name).c_str(), c.mask), c.expected) << c.name << " " << c.mask;
  UINT mode = SetErrorMode(0);
  EXPECT_EQ(mode, 0u);  // restored after each test
  Find_File f(win("*").c_str(), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(f.found());
  EXPECT_EQ(std::u16string(f.data().cFileName), u".");
  Find_File none(win("*.none").c_str(), 0);
  EXPECT_FALSE(none.found());
  EXPECT_EQ(none.attributes(), 0u);
}

}  // namespace
