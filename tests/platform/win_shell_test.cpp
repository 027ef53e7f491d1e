// Shell execution and the user's display name: answers and error states.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <secext.h>
#include <shellapi.h>
#include <windows.h>

#include "winsim.h"

namespace {

// Casts the HINSTANCE that ShellExecuteW returns to the integer code the cases compare, passing
// "-x" as parameters and no directory; codes above 32 mean success, and 42 is what the simulation
// answers for a file it opens.
INT_PTR shellExecute(const char16_t* verb, const std::u16string& file) {
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, verb, file.c_str(), u"-x", nullptr, SW_SHOWNORMAL));
}

TEST(ShellExecuteW, OpensNothingAndLogsTheRequest) {
  // Reset first, so the shown log holds just this test's six calls and no answer scripted
  // elsewhere is waiting.
  winsim::reset();
  // The process id in the name keeps test processes running at once from sharing the file.
  auto file = std::filesystem::temp_directory_path() / ("shell-exec-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(file) << "x";
  const std::u16string path = winsim::toWindowsPath(file.string());
  const struct {
    const char16_t* verb;
    std::u16string file;
    INT_PTR answer;
  } cases[] = {
      {u"open", path, 42},
      {nullptr, path, 42},
      {u"open", path + u".missing", SE_ERR_FNF},
      {u"open", u"", SE_ERR_FNF},
      {u"print", path, SE_ERR_NOASSOC},
  };
  for (const auto& c : cases) EXPECT_EQ(shellExecute(c.verb, c.file), c.answer) << winsim::utf16ToUtf8(c.file);
  // Scripts the answer of the next ShellExecuteW call, so it returns access denied although the
  // file exists, and its log entry is marked scripted.
  winsim::pushAnswer("ShellExecuteW", {SE_ERR_ACCESSDENIED, {}});
  EXPECT_EQ(shellExecute(u"open", path), SE_ERR_ACCESSDENIED);
  const auto& log = winsim::shownLog();
  // Five cases plus the scripted call make six, so failing calls are logged as well.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].kind, "ShellExecuteW");
  // The verb lands in caption, the path in text and the show command in flags.
  EXPECT_EQ(log[0].caption, u"open");
  EXPECT_EQ(log[0].text, path);
  EXPECT_EQ(log[0].flags, SW_SHOWNORMAL);
  EXPECT_FALSE(log[0].scripted);
  EXPECT_TRUE(log[5].scripted);
  std::filesystem::remove(file);
  winsim::reset();
}

TEST(GetUserNameExW, DisplayNameAndItsErrors) {
  // Nine UTF-16 units, one of them outside ASCII.
  winsim::setUserDisplayName(u"Jan Nov\u00e1k");
  WCHAR buffer[16];
  ULONG size = 16;
  ASSERT_TRUE(GetUserNameExW(NameDisplay, buffer, &size));
  // On success size counts the characters without the terminating zero: 9.
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(std::u16string(buffer), u"Jan Nov\u00e1k");

  size = 9;  // no room for the terminating zero
  SetLastError(0);
  EXPECT_FALSE(GetUserNameExW(NameDisplay, buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  // On ERROR_MORE_DATA the size needed includes the terminating zero: 9 + 1 = 10.
  EXPECT_EQ(size, 10u);

  size = 16;
  // Another name format is refused even with room to spare.
  EXPECT_FALSE(GetUserNameExW(NameSamCompatible, buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(GetUserNameExW(NameDisplay, buffer, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  winsim::setUserDisplayName(u"");
  EXPECT_FALSE(GetUserNameExW(NameDisplay, buffer, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
  // Drops the name so later tests don't inherit it.
  winsim::setUserDisplayName(std::nullopt);
}

}  // namespace

namespace {

TEST(FindExecutableW, AnswersScriptedProgramsAndStartsNothing) {
  winsim::reset();
  auto file = std::filesystem::temp_directory_path() / ("find-exe-" + std::to_string(::getpid()) + ".csv");
  std::ofstream(file) << "x";
  const std::u16string path = winsim::toWindowsPath(file.string());
  // Filled with junk so the failing call must be seen to empty it.
  WCHAR program[MAX_PATH] = u"junk";
  EXPECT_EQ(reinterpret_cast<INT_PTR>(FindExecutableW(path.c_str(), nullptr, program)), SE_ERR_NOASSOC);
  EXPECT_EQ(std::u16string(program), u"");
  // A scripted answer carries both the return code and the program path written out.
  winsim::pushAnswer("FindExecutableW", {42, u"C:\\Programs\\calc.exe"});
  EXPECT_EQ(reinterpret_cast<INT_PTR>(FindExecutableW(path.c_str(), nullptr, program)), 42);
  EXPECT_EQ(std::u16string(program), u"C:\\Programs\\calc.exe");
  EXPECT_EQ(reinterpret_cast<INT_PTR>(FindExecutableW(u"Z:\\no\\such.csv", nullptr, program)), SE_ERR_FNF);
  const auto& log = winsim::shownLog();
  // The call for the missing file is logged too, making three.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, "FindExecutableW");
  EXPECT_EQ(log[0].text, path);
  EXPECT_TRUE(log[1].scripted);
  std::filesystem::remove(file);
  winsim::reset();
}

}  // namespace
