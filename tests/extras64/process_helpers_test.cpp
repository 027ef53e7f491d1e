/*
 * Tests the process helpers: error and assertion message boxes, the timestamped log on standard
 * output, line splitting, the drive-and-folder check, command-line options, reads and writes at
 * offsets, block copying, unsigned comparison and the alarm. Message boxes go to winsim, which
 * returns the answers queued with pushAnswer in order and records every box in shownLog;
 * ProcessBoxes resets it before and after each test. The helpers read the process's own command
 * line, so options are checked in a child of this program spawned with options of its own.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <wcrt.h>

#include "common/base/files.h"
#include "common/base/localization.h"
#include "extras64/process_helpers.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "winsim.h"

extern char** environ;

namespace {

class ProcessBoxes : public ::testing::Test {
 protected:
  void SetUp() override { winsim::reset(); }
  void TearDown() override { winsim::reset(); }
  // Queues the button that the next MessageBoxW call returns.
  static void answer(int code) { winsim::pushAnswer("MessageBoxW", {code, {}}); }
};

TEST_F(ProcessBoxes, ErrorExitCancelReturns) {
  answer(IDCANCEL);
  // %hs takes a narrow string into the wide text; cancel makes errorExit return instead of ending
  // the process.
  EXPECT_EQ(errorExit(u"disk %hs full (%d)", "C:", 7), IDCANCEL);
  ASSERT_EQ(winsim::shownLog().size(), 1u);
  const auto& box = winsim::shownLog()[0];
  EXPECT_EQ(box.caption, u"Error Exit");
  EXPECT_EQ(box.text, u"disk C: full (7)");
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.flags, MB_OKCANCEL | MB_ICONERROR | MB_TOPMOST);
}

TEST_F(ProcessBoxes, ErrorExitOkEndsTheProcess) {
  // Each EXPECT_EXIT block runs in a child process, so this one keeps running. OK ends the child
  // with code 22, and assertFailed ends the same way.
  EXPECT_EXIT(
      {
        answer(IDOK);
        errorExit(u"fatal");
      },
      ::testing::ExitedWithCode(22), "");
  EXPECT_EXIT(
      {
        answer(IDOK);
        assertFailed("x > 0", "file.cpp", 12);
      },
      ::testing::ExitedWithCode(22), "");
}

// Forwards its arguments as a va_list, which is how errorExitV takes them.
bool exitV(const WCHAR* format, ...) {
  va_list a;
  va_start(a, format);
  const bool cancelled = errorExitV(format, a);
  va_end(a);
  return cancelled;
}

// errorExitV returns whether cancel was pressed and does not exit on OK.
TEST_F(ProcessBoxes, ErrorExitVLeavesTheChoiceToTheCaller) {
  answer(IDOK);
  EXPECT_FALSE(exitV(u"%s", u"a"));
  answer(IDCANCEL);
  EXPECT_TRUE(exitV(u"%s", u"b"));
}

TEST_F(ProcessBoxes, AssertionTexts) {
  // One answer for each of the two boxes.
  answer(IDCANCEL);
  answer(IDCANCEL);
  assertFailed("x > 0", "file.cpp", 12);
  assertFailedText("n", "a.cpp", 3, "too big");
  ASSERT_EQ(winsim::shownLog().size(), 2u);
  // The assertion text starts and ends with a line break, and the extra text of assertFailedText
  // gets its own line before the last.
  EXPECT_EQ(winsim::shownLog()[0].text, u"\nAssertion failed: x > 0\nfile file.cpp, line 12\n");
  EXPECT_EQ(winsim::shownLog()[1].text, u"\nAssertion failed: n\nfile a.cpp, line 3\ntoo big\n");
}

TEST_F(ProcessBoxes, OkOnlyBoxes) {
  // No answer is queued, and both boxes are expected to return IDOK; %% prints a single percent
  // sign.
  EXPECT_EQ(errorMessage(u"%d%%", 50), IDOK);
  EXPECT_EQ(errorBox(u"Broken"), IDOK);
  ASSERT_EQ(winsim::shownLog().size(), 2u);
  EXPECT_EQ(winsim::shownLog()[0].text, u"50%");
  EXPECT_EQ(winsim::shownLog()[0].flags, MB_OK | MB_ICONERROR | MB_TOPMOST);
  EXPECT_EQ(winsim::shownLog()[1].caption, std::u16string(localizedText(loc::warning_error)));
  EXPECT_EQ(winsim::shownLog()[1].text, u"Broken");
}

TEST_F(ProcessBoxes, LongTextsAreCut) {
  answer(IDCANCEL);
  const std::u16string text(3000, u'a');
  errorExit(u"%s", text.c_str());
  // 3000 characters are cut to 1023.
  EXPECT_EQ(winsim::shownLog().at(0).text.size(), 1023u);
}

TEST(ProcessLog, LevelsAndLines) {
  ::testing::internal::CaptureStdout();
  // Level 1 with output on, so messages above level 1 are dropped.
  setLogOptions(1, 0, true);
  logPrintf(2, "dropped %d", 1);
  // The second line is indented by ten spaces, the width of the time and the two spaces after it.
  logPrintf(1, "first\nsecond");
  setLogOptions(1, 0, false);
  logPrintf(1, "not printed");
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The time differs on each run, so only the length and the colons of hh:mm:ss are checked, then
  // the rest exactly.
  ASSERT_EQ(out.size(), std::string("hh:mm:ss  first\n          second\n").size()) << out;
  EXPECT_EQ(out[2], ':');
  EXPECT_EQ(out[5], ':');
  EXPECT_EQ(out.substr(8), "  first\n          second\n");
}

TEST(ProcessLog, LongMessagesAreCut) {
  ::testing::internal::CaptureStdout();
  setLogOptions(1, 0, true);
  logPrintf(1, "%s", std::string(2000, 'x').c_str());
  setLogOptions(1, 0, false);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // 8 characters of time, 2 spaces, 517 kept characters of the message and the line break.
  EXPECT_EQ(out.size(), 8 + 2 + 517 + 1u);
}

TEST(ProcessLines, Split) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    int longest;
  };
  // An empty text is one empty line, and a final line break adds an empty last line; longest is
  // the greatest line length.
  for (const Case& c : {Case{"a\n\nbc", {"a", "", "bc"}, 2}, Case{"", {""}, 0}, Case{"abc\n", {"abc", ""}, 3},
                        Case{"one", {"one"}, 3}}) {
    std::string text = c.text;
    int count = -1, longest = -1;
    // Lines point into text itself, so lines[0] is its start and each line break has become a
    // terminator. Only the pointer array is freed here.
    char** lines = splitLines(&count, &longest, text.data());
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(count, static_cast<int>(c.lines.size())) << c.text;
    for (int i = 0; i < count; ++i) EXPECT_EQ(lines[i], c.lines[static_cast<std::size_t>(i)]) << c.text;
    EXPECT_EQ(longest, c.longest) << c.text;
    EXPECT_EQ(lines[0], text.data());
    std::free(lines);
  }
  std::u16string wide = u"ż\nab";
  int count = 0, longest = 0;
  WCHAR** lines = splitLinesWide(&count, &longest, wide.data());
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::u16string(lines[0]), u"ż");
  EXPECT_EQ(std::u16string(lines[1]), u"ab");
  // ż is one UTF-16 unit, so the longest line is ab, with 2.
  EXPECT_EQ(longest, 2);
  std::free(lines);
}

TEST(ProcessPaths, DriveAndFolder) {
  struct Case {
    const char16_t* path;
    bool expected;
  };
  // Only a drive letter, colon and backslash at the start count; a drive-relative path or a rooted
  // path without a drive does not.
  for (const Case& c : {Case{u"C:\\x.txt", true}, Case{u"C:\\dir\\x.txt", true}, Case{u"C:x.txt", false},
                        Case{u"\\dir\\x.txt", false}, Case{u"x.txt", false}, Case{u"", false}}) {
    EXPECT_EQ(hasDriveAndFolder(c.path), c.expected) << winsim::utf16ToUtf8(c.path);
  }
  EXPECT_FALSE(hasDriveAndFolder(nullptr));
}

// The program's folder and its options come from the process's command line: the checks run in
// a child of this program started with options of its own.
int runChild(const char* test, const std::vector<std::string>& extra) {
  // The filter makes the child run just the named test; the extra arguments follow it as options.
  std::vector<std::string> args = {"/proc/self/exe", std::string("--gtest_filter=") + test};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  // argv[0] becomes the resolved program path, which is the first command-line argument the
  // child's programFolderPath check builds on.
  argv[0] = exe.data();
  // The child gets only the marker that isChild looks for, with sanitizer leak checks turned off.
  std::vector<std::string> env = {"CARBONET_PROCESS_CHILD=1", "ASAN_OPTIONS=detect_leaks=0"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // The child's exit code, or -1 when it could not start or did not exit normally; a gtest run
  // exits with 0 when its tests pass.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool isChild() { return std::getenv("CARBONET_PROCESS_CHILD") != nullptr; }

TEST(ProcessOptions, Child) {
  if (!isChild()) GTEST_SKIP() << "runs as a child of ProcessOptions.FromTheCommandLine";
  // -xfile gives x the value file and /Yother gives Y the value other. Letters are case-sensitive,
  // and the lone - adds no option.
  ASSERT_NE(findOption(u'x'), nullptr);
  EXPECT_EQ(std::u16string(findOption(u'x')), u"file");
  EXPECT_EQ(std::u16string(findOption(u'Y')), u"other");
  EXPECT_EQ(findOption(u'X'), nullptr);
  EXPECT_EQ(findOption(u'q'), nullptr);
  WCHAR out[MAX_PATH];
  const std::u16string program = commandLineArgs()[0];
  const std::u16string folder = program.substr(0, program.find_last_of(u"\\/") + 1);
  // The name part of the given path is placed in the program's folder; the given drive and folder
  // are dropped.
  EXPECT_EQ(std::u16string(programFolderPath(out, u"D:\\elsewhere\\settings.ini")), folder + u"settings.ini");
}

TEST(ProcessOptions, FromTheCommandLine) {
  if (isChild()) GTEST_SKIP();
  // The child must exit with 0.
  EXPECT_EQ(runChild("ProcessOptions.Child", {"-xfile", "/Yother", "-"}), 0);
}

TEST(ProcessOptions, OnlyTheProgram) {
  if (!isChild()) GTEST_SKIP() << "runs as a child of ProcessOptions.NoneGiven";
  // The only further argument is the filter, which is no option of a letter here.
  EXPECT_EQ(findOption(u'x'), nullptr);
}

TEST(ProcessOptions, NoneGiven) {
  if (isChild()) GTEST_SKIP();
  EXPECT_EQ(runChild("ProcessOptions.OnlyTheProgram", {}), 0);
}

class ProcessFiles : public ::testing::Test {
 protected:
  TempDir dir{"procfiles"};
};

TEST_F(ProcessFiles, ReadAndWriteAtOffsets) {
  dir.put("f.bin", "0123456789");
  const int fd = _wopen(dir.win("f.bin").c_str(), _O_RDWR | _O_BINARY);
  ASSERT_GE(fd, 0);
  // abc replaces 345, giving 012abc6789.
  EXPECT_EQ(writeAtDescriptor(fd, 3, "abc", 3), 3);
  char b[5] = {};
  // Four bytes from offset 1 read 12ab, part of what was just written.
  EXPECT_EQ(readAtDescriptor(fd, 1, b, 4), 4);
  EXPECT_STREQ(b, "12ab");
  EXPECT_EQ(commitFile(fd), 0);
  // Without a descriptor, commitFile also gives 0.
  EXPECT_EQ(commitFile(), 0);
  _close(fd);
  // After the close, reads give -1 and commits fail.
  EXPECT_EQ(readAtDescriptor(fd, 0, b, 1), -1);
  EXPECT_NE(commitFile(fd), 0);
  EXPECT_EQ(dir.get("f.bin"), "012abc6789");
}

TEST_F(ProcessFiles, CopyBlocks) {
  std::string data(200000, '\0');
  // i * 7 wraps in a char, so the bytes vary and a misplaced block would show.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  dir.put("src.bin", data);
  // The target is longer than the source; the comparison below expects it cut to the source's
  // size.
  dir.put("dst.bin", std::string(300000, 'x'));
  const int source = mxfOpen(dir.win("src.bin").c_str(), MXF_READ);
  ASSERT_GE(source, 0);
  char skip[10];
  mxfRead(source, skip, 10);  // rewound by the copy
  EXPECT_EQ(copyFileBlocks(dir.win("dst.bin").c_str(), source), 0);
  EXPECT_EQ(dir.get("dst.bin"), data);
  // A target in a missing folder gives 3.
  EXPECT_EQ(copyFileBlocks(dir.win("no/such/dst.bin").c_str(), source), 3);
  // A target opened for reading only takes no block.
  const int readOnly = mxfOpen(dir.win("dst.bin").c_str(), MXF_READ);
  // copyBlocks reports 1 when the target cannot be written.
  EXPECT_EQ(copyBlocks(readOnly, source), 1);
  mxfClose(readOnly);
  mxfClose(source);
}

TEST_F(ProcessFiles, CopyThatCannotBeWrittenWholeKeepsTheTarget) {
  dir.put("src.bin", std::string(200000, 's'));
  dir.put("dst.bin", "old content");
  const int source = mxfOpen(dir.win("src.bin").c_str(), MXF_READ);
  ASSERT_GE(source, 0);
  // A full disk: the file cannot grow past 4,096 bytes.
  EXPECT_EQ(runWithFileSizeLimit(4096, [&] { return copyFileBlocks(dir.win("dst.bin").c_str(), source); }), 1);
  // The refused copy, which returned 1, left the target's old text in place.
  EXPECT_EQ(dir.get("dst.bin"), "old content");
  // A name no file system takes is refused before anything is copied.
  EXPECT_EQ(copyFileBlocks(dir.win(std::string(5000, 'n')).c_str(), source), 3);
  mxfClose(source);
  // Only src.bin and dst.bin remain, so the failed copies left no other file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

TEST(ProcessOther, CompareUnsigned) {
  unsigned a = 5, b = 3, c = 5;
  // The sign of the result orders the two values.
  EXPECT_GT(compareUnsigned(&a, &b), 0);
  EXPECT_LT(compareUnsigned(&b, &a), 0);
  EXPECT_EQ(compareUnsigned(&a, &c), 0);
}

TEST(ProcessOther, AlarmSoundsOnce) {
  winsim::reset();
  alarm();
  const auto& log = winsim::shownLog();
  // The first alarm records 103 entries, beginning with a beep.
  ASSERT_EQ(log.size(), 103u);
  EXPECT_EQ(log[0].kind, "MessageBeep");
  EXPECT_EQ(log[100].text, u"1000");
  EXPECT_EQ(log[101].text, u"500");
  EXPECT_EQ(log[102].text, u"1500");
  EXPECT_EQ(log[102].flags, 500);
  alarm();
  // A second call records nothing more.
  EXPECT_EQ(winsim::shownLog().size(), 103u);
  winsim::reset();
}

}  // namespace
