// Drives and current folders, temporary names, file times, the shell's delete and the
// run-time's multibyte conversion.
#include <fstream>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <shellapi.h>
#include <wcrt.h>
#include <winsim.h>
#include <windows.h>

#include "support/temp_dir.h"
#include "winsim.h"

namespace {

namespace fs = std::filesystem;

// A profile of its own with drive D: present, and the current folder put back afterwards.
class WinFolders : public ::testing::Test {
 protected:
  // Gives the test its own profile with a D: drive and saves the current folder so TearDown can go
  // back to it.
  void SetUp() override {
    savedProfile_ = winsim::profileDir();
    winsim::setProfileDir(dir.host("profile"));
    fs::create_directories(dir.host("profile/drive_d/work/sub"));
    ASSERT_NE(_wgetcwd(saved_, MAX_PATH), nullptr);
  }
  void TearDown() override {
    // Restores the current folder before the profile, undoing SetUp in reverse order.
    _wchdir(saved_);
    winsim::setProfileDir(savedProfile_);
  }
  std::u16string cwd() {
    WCHAR b[MAX_PATH];
    // "<null>" in place of a failed read, so a failing comparison still shows a readable value.
    return _wgetcwd(b, MAX_PATH) ? b : u"<null>";
  }
  TempDir dir{"winfolders"};
  std::string savedProfile_;
  WCHAR saved_[MAX_PATH];
};

TEST_F(WinFolders, EachDriveKeepsItsCurrentFolder) {
  // _getdrive is 1-based, so 26 is Z:, the drive the tests start on.
  EXPECT_EQ(_getdrive(), 26);
  // A path with a drive letter also makes that drive (4, D:) current.
  EXPECT_EQ(_wchdir(u"D:\\work"), 0);
  EXPECT_EQ(_getdrive(), 4);
  EXPECT_EQ(cwd(), u"D:\\work");
  EXPECT_EQ(fs::current_path(), fs::path(dir.host("profile/drive_d/work")));  // relative paths follow
  // ".." is resolved, so the folder is stored without it.
  EXPECT_EQ(_wchdir(u"sub\\..\\sub"), 0);
  EXPECT_EQ(cwd(), u"D:\\work\\sub");
  // A lone backslash goes to the root of the current drive.
  EXPECT_EQ(_wchdir(u"\\"), 0);
  EXPECT_EQ(cwd(), u"D:\\");
  EXPECT_EQ(_wchdir(u"work"), 0);
  // Switching drives goes back to the folder that drive last had.
  EXPECT_EQ(_wchdrive(26), 0);
  EXPECT_EQ(cwd(), std::u16string(saved_));
  WCHAR b[MAX_PATH];
  // Reads D:'s folder without making D: current.
  ASSERT_NE(_wgetdcwd(4, b, MAX_PATH), nullptr);
  EXPECT_EQ(std::u16string(b), u"D:\\work");  // kept while another drive is current
  EXPECT_EQ(_wchdrive(4), 0);
  EXPECT_EQ(cwd(), u"D:\\work");
  // With a null buffer and size 0 the folder comes back in memory the caller must free.
  WCHAR* allocated = _wgetcwd(nullptr, 0);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::u16string(allocated), u"D:\\work");
  std::free(allocated);
}

TEST_F(WinFolders, Failures) {
  // Drives 0 and 27 are outside 1..26.
  for (int drive : {0, 5, 27}) {  // E: has no folder
    errno = 0;
    EXPECT_EQ(_wchdrive(drive), -1) << drive;
    EXPECT_EQ(errno, EACCES) << drive;
  }
  // An empty path fails without changing anything.
  EXPECT_EQ(_wchdir(u""), -1);
  errno = 0;
  EXPECT_EQ(_wchdir(u"D:\\nothing"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_getdrive(), 26);  // nothing changed
  EXPECT_EQ(cwd(), std::u16string(saved_));
  WCHAR small[2];
  errno = 0;
  // Two characters cannot hold the path and its terminator.
  EXPECT_EQ(_wgetcwd(small, 2), nullptr);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  // For a drive with no folder the answer is EACCES, even though the buffer is also too small.
  EXPECT_EQ(_wgetdcwd(5, small, 2), nullptr);
  EXPECT_EQ(errno, EACCES);
}

TEST_F(WinFolders, TemporaryNamesAreNewFiles) {
  WCHAR folder[MAX_PATH];
  // The length returned does not count the terminator, so the last character is at n - 1.
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(folder[n - 1], u'\\');
  // A buffer too small gets the size it would need instead of a path.
  EXPECT_GT(GetTempPathW(2, folder), 2u);  // the size needed
  const std::u16string here = dir.win("");
  WCHAR a[MAX_PATH], b[MAX_PATH];
  // A number of 0 makes the call pick one itself and create the file, so two calls give two names.
  const UINT ua = GetTempFileNameW(here.c_str(), u"abcd", 0, a);
  const UINT ub = GetTempFileNameW(here.c_str(), u"abcd", 0, b);
  ASSERT_NE(ua, 0u);
  ASSERT_NE(ub, 0u);
  EXPECT_NE(std::u16string(a), std::u16string(b));
  // Only the first three characters of the prefix are used: "abcd" becomes "abc".
  EXPECT_EQ(std::u16string(a).substr(0, here.size() + 3), here + u"abc");
  EXPECT_EQ(std::u16string(a).substr(std::u16string(a).size() - 4), u".tmp");
  EXPECT_TRUE(fs::is_regular_file(winsim::toHostPath(a)));
  EXPECT_EQ(fs::file_size(winsim::toHostPath(a)), 0u);
  // A given number only builds the name.
  EXPECT_EQ(GetTempFileNameW(here.c_str(), u"x", 0x1F, a), 0x1Fu);
  // The number is written in hexadecimal between the prefix and ".tmp".
  EXPECT_EQ(std::u16string(a), here + u"x1F.tmp");
  EXPECT_FALSE(fs::exists(winsim::toHostPath(a)));
  // A folder that does not exist makes the call answer 0.
  EXPECT_EQ(GetTempFileNameW(dir.win("missing").c_str(), u"x", 0, a), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(WinFolders, CreationTimeIsKeptAndReadBack) {
  dir.put("t.bin", "x");
  // Share mode 0 and read-write access, so the times can be set through this handle.
  HANDLE h = CreateFileW(dir.win("t.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME created{}, written{};
  ASSERT_TRUE(GetFileTime(h, &created, nullptr, &written));
  EXPECT_NE(created.dwHighDateTime, 0u);
  // FILETIME takes the low word first, then the high word.
  const FILETIME set{0x12345678u, 0x01D00000u};
  const FILETIME write{0x00000000u, 0x01C00000u};
  ASSERT_TRUE(SetFileTime(h, &set, nullptr, &write));
  FILETIME back{}, backWrite{};
  ASSERT_TRUE(GetFileTime(h, &back, nullptr, &backWrite));
  EXPECT_EQ(back.dwLowDateTime, set.dwLowDateTime);
  EXPECT_EQ(back.dwHighDateTime, set.dwHighDateTime);
  EXPECT_EQ(backWrite.dwHighDateTime, write.dwHighDateTime);
  EXPECT_EQ(backWrite.dwLowDateTime, write.dwLowDateTime);
  CloseHandle(h);
  // A second handle with read access only, to see the times were stored with the file.
  HANDLE reading = CreateFileW(dir.win("t.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_TRUE(GetFileTime(reading, &back, nullptr, nullptr));  // kept with the file
  EXPECT_EQ(back.dwLowDateTime, set.dwLowDateTime);
  // Without write access the times cannot be changed.
  EXPECT_FALSE(SetFileTime(reading, &set, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(reading);
  // The handle closed above no longer works.
  EXPECT_FALSE(GetFileTime(reading, &back, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(WinFolders, ShellDeleteTakesFilesAndFolders) {
  fs::create_directories(dir.host("tree/a/b"));
  dir.put("tree/a/b/f.txt", "x");
  dir.put("one.txt", "1");
  // The list the shell expects: each name ends with a zero and an empty name ends the list.
  const std::u16string list = dir.win("tree") + u'\0' + dir.win("one.txt") + u'\0' + u'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  // No progress, confirmation or error dialogs.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  // Held without delete sharing: nothing is deleted.
  HANDLE h = CreateFileW(dir.win("tree\\a\\b\\f.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  // One open file stops the whole list, so one.txt, listed after the tree, is also kept.
  EXPECT_EQ(SHFileOperationW(&op), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(fs::exists(dir.host("one.txt")));
  CloseHandle(h);
  // With the file closed, the tree is deleted with everything under it, along with one.txt.
  EXPECT_EQ(SHFileOperationW(&op), 0);
  EXPECT_FALSE(fs::exists(dir.host("tree")));
  EXPECT_FALSE(fs::exists(dir.host("one.txt")));
  // The names are gone, so a repeat finds nothing to delete.
  EXPECT_EQ(SHFileOperationW(&op), ERROR_FILE_NOT_FOUND);
  dir.put("two.txt", "2");
  // c_str adds the second zero that ends the list.
  const std::u16string two = dir.win("two.txt") + u'\0';
  op.pFrom = two.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO;  // no recycle bin here
  EXPECT_EQ(SHFileOperationW(&op), ERROR_NOT_SUPPORTED);
  op.fFlags = FOF_NOCONFIRMATION;
  // Copying is refused too, without even looking for a target.
  op.wFunc = FO_COPY;
  EXPECT_EQ(SHFileOperationW(&op), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(fs::exists(dir.host("two.txt")));
}

TEST_F(WinFolders, ShellDeleteNeverTakesADrivesRoot) {
  // The host folder that stands for drive Q:.
  const std::string root = winsim::toHostPath(u"Q:");
  fs::create_directories(root + "/sub");
  { std::ofstream(root + "/keep.txt") << "k"; }
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.fFlags = FOF_NOCONFIRMATION;
  // Each spelling names the root: with and without a backslash, through "..", and in lower case.
  for (const std::u16string path : {u"Q:\\", u"Q:", u"Q:\\sub\\..", u"q:\\sub\\..\\"}) {
    const std::u16string list = path + u'\0';
    op.pFrom = list.c_str();
    EXPECT_EQ(SHFileOperationW(&op), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(root + "/keep.txt"));
  }
  std::error_code ec;
  // The error_code form keeps a cleanup failure from throwing.
  fs::remove_all(root, ec);
}

TEST(WinMbstowcs, ByTheRunTimeLocale) {
  const char text[] = "\xB3\xF3\x64\xBF";  // "łódż" in Windows-1250
  WCHAR out[8];
  ASSERT_NE(_wsetlocale(LC_CTYPE, u"pl.PL"), nullptr);
  EXPECT_EQ(std::u16string(_wsetlocale(LC_CTYPE, nullptr)), u"pl.PL");
  // The count is of wide characters written, not counting the terminator.
  EXPECT_EQ(mbstowcs(out, text, 8), 4u);
  EXPECT_EQ(std::u16string(out), u"\u0142\u00f3d\u017c");
  // With a null target nothing is written and the full count is still returned.
  EXPECT_EQ(mbstowcs(static_cast<WCHAR*>(nullptr), text, 0), 4u);
  WCHAR two[3] = {u'x', u'x', u'x'};
  // A count of 2 fills exactly two characters and leaves the rest alone.
  EXPECT_EQ(mbstowcs(two, text, 2), 2u);  // no room for the zero: not written
  EXPECT_EQ(two[2], u'x');
  errno = 0;
  EXPECT_EQ(mbstowcs(out, "a\x81", 8), static_cast<std::size_t>(-1));  // undefined in Windows-1250
  EXPECT_EQ(errno, EILSEQ);
  // Setting a locale answers its name.
  EXPECT_EQ(std::u16string(_wsetlocale(LC_CTYPE, u"C")), u"C");
  EXPECT_EQ(mbstowcs(out, text, 8), 4u);
  // The C locale gives each byte as the character with the same value.
  EXPECT_EQ(out[0], u'\u00b3');  // byte for byte
  // A locale that is not known answers null and is not set.
  EXPECT_EQ(_wsetlocale(LC_CTYPE, u"de.DE"), nullptr);
  EXPECT_EQ(_wsetlocale(LC_NUMERIC, u"pl.PL"), nullptr);
  // The failed calls left the C locale set, so LC_ALL still reports "C".
  EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, nullptr)), u"C");
}

}  // namespace
