/*
 * Exercises the mxf handle-based file functions, the attribute and wildcard lookups IsFile,
 * fileExists and Find_File, and the Mx_Replacement write-then-commit helper against real files in
 * a per-fixture temporary directory. The fixture builds Windows-style UTF-16 paths for the
 * functions under test, and results are checked on the host side through std::filesystem. Handles
 * are small integers from a slot table, so the tests cover slot reuse, refusal of bad or freed
 * handles, and the errno value each failed open leaves.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/base/files.h"
#include "support/temp_dir.h"
#include "winsim.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own TempDir; win() turns a name inside it into the Windows path the functions
// take, and put() writes a file's bytes there directly.
class MxFiles : public ::testing::Test {
 protected:
  std::u16string win(const std::string& name) const { return dir.win(name); }
  void put(const std::string& name, const std::string& bytes) const { dir.put(name, bytes); }
  TempDir dir{"mxfiles"};
  // Declared after dir because members initialise in declaration order, so dir exists before
  // path() is called.
  const fs::path& dir_ = dir.path();
};

// Two writable opens get increasing handles; after a is closed, the next open gets a's number
// back.
TEST_F(MxFiles, WriteReadAndSlotReuse) {
  int a = mxfOpen(win("a.xml").c_str(), 0x4301);
  int b = mxfOpen(win("b.xml").c_str(), 0x4301);
  ASSERT_GE(a, 0);
  ASSERT_GT(b, a);
  EXPECT_EQ(mxfWrite(a, "<x/>", 4), 4);
  mxfFlush(a);
  EXPECT_TRUE(mxfClose(a));
  // Reopens for reading with a share argument; the four bytes written and flushed through a are
  // what is read back.
  int c = mxfOpenShared(win("a.xml").c_str(), 0x4000, 0x10);
  EXPECT_EQ(c, a);  // the freed slot is taken first
  EXPECT_EQ(mxfSize(c), 4u);
  char buf[8] = {};
  // Asking for 8 bytes returns only the 4 the file holds; buf was zeroed, so EXPECT_STREQ sees a
  // terminated string.
  EXPECT_EQ(mxfRead(c, buf, 8), 4);
  EXPECT_STREQ(buf, "<x/>");
  // Exclusive: the file is refused to a second open while it is held.
  EXPECT_EQ(mxfOpenShared(win("a.xml").c_str(), 0, 0x40), -1);
  EXPECT_EQ(errno, 2);
  EXPECT_EQ(mxfWrite(c, "x", 1), -1);  // opened for reading
  EXPECT_TRUE(mxfClose(c));
  EXPECT_TRUE(mxfClose(b));
}

// mxfOpen and mxfOpenShared leave different errno codes for the same missing file, so both are
// checked.
TEST_F(MxFiles, OpenFailuresSetTheErrorNumbers) {
  // errno is cleared first so a stale value cannot pass the check.
  errno = 0;
  EXPECT_EQ(mxfOpen(win("missing.xml").c_str(), 0), -1);
  EXPECT_EQ(errno, 4);
  errno = 0;
  EXPECT_EQ(mxfOpenShared(win("missing.xml").c_str(), 0, 0x40), -1);
  EXPECT_EQ(errno, 2);
  fs::create_directories(dir_ / "d");
  // A directory cannot be opened as a file through the shared open.
  EXPECT_EQ(mxfOpenShared(win("d").c_str(), 0, 0x40), -1);
  EXPECT_EQ(errno, 5);  // access denied
  // A read-only file, for root too: refused for writing, kept whole.
  put("ro.xml", "kept");
  fs::permissions(dir_ / "ro.xml", fs::perms::owner_read, fs::perm_options::replace);
  // Every flag set here must be refused by both open functions, each with its own errno code.
  for (int flags : {0x4301, 0x0101, 0x0201, 0x0002}) {
    errno = 0;
    EXPECT_EQ(mxfOpen(win("ro.xml").c_str(), flags), -1) << flags;
    EXPECT_EQ(errno, 4) << flags;
    EXPECT_EQ(mxfOpenShared(win("ro.xml").c_str(), flags, 0x40), -1) << flags;
    EXPECT_EQ(errno, 5) << flags;
  }
  // Reading back through the host shows that no refused open truncated or rewrote the file.
  std::ifstream in(dir_ / "ro.xml");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  put("t.xml", "x");
  // The open-file limit is lowered to 64 so the shared open runs out of descriptors quickly; the
  // saved limit is restored before any assertion.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> held;
  struct rlimit low = saved;
  low.rlim_cur = 64;
  // If the limit cannot be lowered, the exhaustion check is skipped.
  if (setrlimit(RLIMIT_NOFILE, &low) == 0) {
    int h;
    while ((h = mxfOpenShared(win("t.xml").c_str(), 0, 0x40)) >= 0 && held.size() < 200) held.push_back(h);
    // errno is captured before setrlimit runs, because that call could overwrite it.
    int error = errno;
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(error, 4);  // too many open files
    // Each held handle is closed to free its slot and its descriptor.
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
    // mxfFlush returns nothing, so this only shows it returns on a bad handle.
    mxfFlush(bad);
  }
}

// Each flag combination selects how an existing or missing file is treated, as seen by the size
// after opening.
TEST_F(MxFiles, FlagsPickTheDisposition) {
  put("keep.txt", "abc");
  int h = mxfOpen(win("keep.txt").c_str(), 0x0101);  // write, open always
  ASSERT_GE(h, 0);
  // Opening with this combination kept the three bytes put() wrote.
  EXPECT_EQ(mxfSize(h), 3u);
  mxfClose(h);
  h = mxfOpen(win("keep.txt").c_str(), 0x0201);  // truncate existing
  // The same file, now truncated, reports size 0.
  EXPECT_EQ(mxfSize(h), 0u);
  mxfClose(h);
  EXPECT_EQ(mxfOpen(win("keep.txt").c_str(), 0x0501), -1);  // create new over an existing file
  EXPECT_EQ(mxfOpen(win("new.txt").c_str(), 0x0200 | 1), -1);  // truncate a missing file
  h = mxfOpen(win("tmp.txt").c_str(), 0x10000301);  // temporary: gone at close
  ASSERT_GE(h, 0);
  // The temporary file is on disk while its handle is open.
  EXPECT_TRUE(fs::exists(dir_ / "tmp.txt"));
  mxfClose(h);
  EXPECT_FALSE(fs::exists(dir_ / "tmp.txt"));
  h = mxfOpen(win("keep.txt").c_str(), 3);  // data-read access only
  ASSERT_GE(h, 0);
  char b;
  EXPECT_EQ(mxfRead(h, &b, 1), 0);
  mxfClose(h);
}

// With mask 0, IsFile accepts only entries that are neither directories nor hidden; a nonzero mask
// needs a shared attribute bit, and a matching wildcard counts as found.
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
  // SetErrorMode returns the previous mode, so 0 shows the lookups above left no mode set.
  UINT mode = SetErrorMode(0);
  EXPECT_EQ(mode, 0u);  // restored after each test
  // With the directory mask, the wildcard's first match is the "." entry, so directory entries are
  // listed.
  Find_File f(win("*").c_str(), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(f.found());
  EXPECT_EQ(std::u16string(f.data().cFileName), u".");
  // A search with no match reports neutral values: attributes 0, size -1, an empty name, and
  // next() stays false.
  Find_File none(win("*.none").c_str(), 0);
  EXPECT_FALSE(none.found());
  EXPECT_EQ(none.attributes(), 0u);
  EXPECT_EQ(none.size(), -1);
  EXPECT_EQ(std::u16string(none.name()), u"");
  EXPECT_FALSE(none.next());
}

// Unlike IsFile, mask 0 here also accepts directories and hidden entries; a nonzero mask still
// needs a shared bit, and a path through missing folders gives false.
TEST_F(MxFiles, FileExistsAcceptsAnyEntry) {
  put("plain.txt", "x");
  put(".hidden", "x");
  fs::create_directories(dir_ / "d");
  struct Case { const char* name; DWORD mask; bool expected; } cases[] = {
      {"plain.txt", 0, true}, {"d", 0, true}, {".hidden", 0, true}, {"none", 0, false},
      {"d", FILE_ATTRIBUTE_DIRECTORY, true}, {"plain.txt", FILE_ATTRIBUTE_DIRECTORY, false},
      {".hidden", FILE_ATTRIBUTE_HIDDEN, true}, {"no/such/x", 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(fileExists(win(c.name).c_str(), c.mask), c.expected) << c.name << " " << c.mask;
  EXPECT_EQ(SetErrorMode(0), 0u);
}

TEST_F(MxFiles, FindFileWalksTheEntriesWithTheirDetails) {
  put("a.txt", "12345");
  put("b.txt", "");
  put(".c.txt", "hidden");
  fs::create_directories(dir_ / "d.txt");
  // The stamp is set explicitly so the expected UTC fields below come from the same instant.
  const auto stamp = fs::file_time_type::clock::now();
  fs::last_write_time(dir_ / "a.txt", stamp);
  std::vector<std::pair<std::u16string, std::int32_t>> seen;
  Find_File f(win("*.txt").c_str(), 0);  // ordinary files only
  for (bool ok = f.found(); ok; ok = f.next()) seen.emplace_back(f.name(), f.size());
  // Sorted so the comparison does not depend on the order of the walk.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::pair<std::u16string, std::int32_t>>{{u"a.txt", 5}, {u"b.txt", 0}}));
  // After next() returns false, the finder reports no entry, size -1 and year 0.
  EXPECT_FALSE(f.found());
  EXPECT_EQ(f.size(), -1);
  EXPECT_EQ(f.date().year, 0);

  // The date and time of the last write, in UTC.
  Find_File a(win("a.txt").c_str(), 0);
  ASSERT_TRUE(a.found());
  // Converts the file-clock stamp to time_t and splits it into UTC fields; tm_year counts from
  // 1900 and tm_mon from 0, hence the offsets below.
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(stamp));
  std::tm utc{};
  gmtime_r(&t, &utc);
  const FileDate d = a.date();
  const FileClock c = a.time();
  EXPECT_EQ(d.year, utc.tm_year + 1900);
  EXPECT_EQ(d.month, utc.tm_mon + 1);
  EXPECT_EQ(d.day, utc.tm_mday);
  EXPECT_EQ(c.hour, utc.tm_hour);
  EXPECT_EQ(c.minute, utc.tm_min);
  EXPECT_EQ(c.second, utc.tm_sec);
  // Hundredths are only range-checked, since tm has no sub-second field.
  EXPECT_LT(c.hundredths, 100);
}

// Mx_Replacement gives a temporary path next to the target; writes go there, commit() moves them
// over the target, and leaving scope without commit removes the temporary.
TEST_F(MxFiles, ReplacementKeepsTheOldFileUntilCommitted) {
  put("t.txt", "old");
  {
    Mx_Replacement r(win("t.txt").c_str());
    ASSERT_TRUE(r.ready());
    // Two entries: the target and the new temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // in the same folder
    const int h = mxfOpen(r.path(), MXF_WRITE | MXF_CREATEALWAYS);
    ASSERT_GE(h, 0);
    mxfWrite(h, "new", 3);
    mxfClose(h);
    // Writing through r.path() has not touched t.txt.
    EXPECT_EQ(dir.get("t.txt"), "old");
  }  // not committed
  EXPECT_EQ(dir.get("t.txt"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  {
    Mx_Replacement r(win("t.txt").c_str());
    const int h = mxfOpen(r.path(), MXF_WRITE | MXF_CREATEALWAYS);
    mxfWrite(h, "new", 3);
    mxfClose(h);
    EXPECT_TRUE(r.commit());
    // After a successful commit the object is no longer ready, and the single entry counted
    // afterwards shows nothing was left behind.
    EXPECT_FALSE(r.ready());
  }
  EXPECT_EQ(dir.get("t.txt"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  // A target inside missing folders, or an empty name, gives an object that is never ready, and
  // commit() fails.
  Mx_Replacement missing(win("no/such/t.txt").c_str());
  EXPECT_FALSE(missing.ready());
  EXPECT_FALSE(missing.commit());
  Mx_Replacement empty(u"");
  EXPECT_FALSE(empty.ready());
}

// Each target that cannot be created leaves the object not ready and adds no temporary file, so
// the folder keeps only the entry made above.
TEST_F(MxFiles, ReplacementRefusesATargetThatCannotBeCreated) {
  fs::create_directory(dir_ / "folder");
  const struct {
    const char* what;
    std::u16string target;
  } cases[] = {
      {"a name of 5,000 characters", win(std::string(5000, 'n'))},
      {"a name of 256 characters", win(std::string(256, 'n'))},
      {"a path of MAX_PATH characters", win("p" + std::string(MAX_PATH, 'x')).substr(0, MAX_PATH)},
      {"an existing folder", win("folder")},
      {"a folder's name with no file name", win("folder") + u"\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Mx_Replacement r(c.target.c_str());
    EXPECT_FALSE(r.ready());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporary file
  }
  // The longest path the system takes is still written.
  const std::u16string longest = win("p" + std::string(MAX_PATH, 'x')).substr(0, MAX_PATH - 1);
  {
    // One character under MAX_PATH is accepted and committed, so the limit is exclusive.
    Mx_Replacement r(longest.c_str());
    ASSERT_TRUE(r.ready());
    EXPECT_TRUE(r.commit());
  }
  // The committed file is checked on the host under its translated name.
  EXPECT_TRUE(fs::exists(winsim::toHostPath(longest)));
}

}  // namespace
