/*
 * Exercises the path helpers: text operations on paths, folder and file creation, queries by file
 * name, reads and writes through open handles, the table of open files, writability and header
 * reads, the current folder and drives, backup and temporary names, shell deletion, text
 * conversion and file times. File tests work in a TempDir whose files are reached two ways:
 * through host paths for the std::filesystem checks, and through Windows-style paths for the
 * helpers. PathFolders points the simulated profile at the temporary folder so that D:\work\sub
 * exists. It puts the current folder and the profile back in TearDown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/base/files.h"
#include "extras64/path_helpers.h"
#include "support/temp_dir.h"

namespace {

// normalizePath needs a writable buffer, so the literal is copied into one of MAX_PATH characters
// together with its terminator.
std::u16string normalized(const char16_t* p) {
  WCHAR b[MAX_PATH];
  std::u16string s = p;
  std::memcpy(b, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return normalizePath(b);
}

TEST(PathText, Normalize) {
  struct Case {
    const char16_t* path;
    const char16_t* expected;
  };
  // Each . is dropped and each .. removes the folder before it. A .. with nothing left to remove
  // above a root or drive stays as it is.
  for (const Case& c : {Case{u"C:\\x\\.\\y\\..\\z", u"C:\\x\\z"}, Case{u"C:\\a\\b\\..\\..\\c", u"C:\\c"},
                        Case{u"\\..\\x", u"\\..\\x"}, Case{u"C:\\..\\x", u"C:\\..\\x"}, Case{u"C:\\a\\.\\.\\b", u"C:\\a\\b"}, Case{u"plain", u"plain"}}) {
    EXPECT_EQ(normalized(c.path), c.expected);
  }
}

TEST(PathText, Parts) {
  WCHAR out[MAX_PATH];
  EXPECT_EQ(std::u16string(pathParts(out, u"C:\\dir\\sub\\name.ext", partDrive | partFolder)), u"C:\\dir\\sub\\");
  // With a null output the result still comes back, and name plus extension keeps every dot after
  // the first.
  EXPECT_EQ(std::u16string(pathParts(nullptr, u"C:\\dir\\name.tar.gz", partName | partExtension)), u"name.tar.gz");
  // A name without a dot has no extension part.
  EXPECT_EQ(std::u16string(pathParts(out, u"name", partExtension)), u"");
  // A null name or extension keeps the one from the path; an empty extension drops it together
  // with its dot.
  EXPECT_EQ(std::u16string(makePath(out, u"C:\\d\\a.txt", u"b", nullptr)), u"C:\\d\\b.txt");
  EXPECT_EQ(std::u16string(makePath(out, u"C:\\d\\a.txt", nullptr, u"")), u"C:\\d\\a");
  EXPECT_EQ(std::u16string(makePath(out, u"C:\\d\\a.txt", nullptr, u"bak")), u"C:\\d\\a.bak");
  // The suffix goes between the name and the extension.
  EXPECT_EQ(std::u16string(appendToFileName(out, u"C:\\d\\a.txt", u"_1")), u"C:\\d\\a_1.txt");
  WCHAR b[MAX_PATH] = u"C:\\d";
  EXPECT_EQ(std::u16string(addBackslash(b)), u"C:\\d\\");
  // The second call sees the trailing backslash and adds nothing.
  EXPECT_EQ(std::u16string(addBackslash(b)), u"C:\\d\\");
  EXPECT_EQ(std::u16string(copyWithBackslash(out, u"x")), u"x\\");
  EXPECT_EQ(std::u16string(fileNamePart(u"C:\\x\\y.txt")), u"y.txt");
  EXPECT_EQ(std::u16string(fileNamePart(u"y.txt")), u"y.txt");
  // An empty path gives null, not an empty name.
  EXPECT_EQ(fileNamePart(u""), nullptr);
  WCHAR safe[] = u"a:b*c?\n|";
  // Colon, question mark, line break and bar become underscores; the asterisk is expected to stay.
  EXPECT_EQ(std::u16string(safeFileName(safe)), u"a_b*c___");
  EXPECT_EQ(safeFileName(nullptr), nullptr);
  char parent[MAX_PATH], last[MAX_PATH];
  // The last folder is taken out of the path, keeping the file name, and that folder's name goes
  // to last.
  EXPECT_STREQ(parentFolderPath(parent, "C:\\a\\b\\f.txt", last), "C:\\a\\f.txt");
  EXPECT_STREQ(last, "b");
}

class PathFiles : public ::testing::Test {
 protected:
  TempDir dir{"pathfiles"};
};

TEST_F(PathFiles, DirectoryChain) {
  std::filesystem::create_directories(dir.host("a"));
  // true treats the last part as a file name, so the folders up to c are made but the file is not.
  // Folder a exists beforehand, so existing parts are accepted.
  EXPECT_TRUE(makeDirectoryChain(dir.win("a\\b\\c\\file.txt").c_str(), true));
  EXPECT_TRUE(std::filesystem::is_directory(dir.host("a/b/c")));
  EXPECT_FALSE(std::filesystem::exists(dir.host("a/b/c/file.txt")));
  // false makes every part a folder.
  EXPECT_TRUE(makeDirectoryChain(dir.win("x\\y").c_str(), false));
  EXPECT_TRUE(std::filesystem::is_directory(dir.host("x/y")));
  // An existing folder named with a trailing backslash also gives 0.
  EXPECT_EQ(makeFolder(dir.win("x\\").c_str()), 0);
  EXPECT_EQ(makeFolder(dir.win("z").c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.host("z")));
  dir.put("blocker", "x");
  // A plain file named blocker stands where a folder is needed, so the chain fails.
  EXPECT_FALSE(makeDirectoryChain(dir.win("blocker\\q\\f.txt").c_str(), true));
}

TEST_F(PathFiles, FilesByName) {
  EXPECT_TRUE(createIfAbsent(dir.win("new.txt").c_str()));
  EXPECT_TRUE(std::filesystem::exists(dir.host("new.txt")));
  dir.put("keep.txt", "data");
  // An existing file counts as success and keeps its content.
  EXPECT_TRUE(createIfAbsent(dir.win("keep.txt").c_str()));
  EXPECT_EQ(dir.get("keep.txt"), "data");
  EXPECT_EQ(fileSize(dir.win("keep.txt").c_str(), 0), 4);
  // -1 marks a missing file.
  EXPECT_EQ(fileSize(dir.win("missing.txt").c_str(), 0), -1);
  dir.put("big.bin", std::string(5000, 'b'));
  // 5000 bytes is about 4.88 KB, truncated to 4.
  EXPECT_EQ(fileSizeKB(dir.win("big.bin").c_str(), 0), 4);
  EXPECT_TRUE(canRenameFile(dir.win("keep.txt").c_str()));
  // The check leaves the file under its own name.
  EXPECT_TRUE(std::filesystem::exists(dir.host("keep.txt")));
  EXPECT_FALSE(canRenameFile(dir.win("missing.txt").c_str()));
  // Held without sharing: the rename is refused and the file keeps its name.
  const int h = mxfOpen(dir.win("keep.txt").c_str(), MXF_READWRITE);
  ASSERT_GE(h, 0);
  EXPECT_FALSE(canRenameFile(dir.win("keep.txt").c_str()));
  EXPECT_TRUE(std::filesystem::exists(dir.host("keep.txt")));
  mxfClose(h);
  dir.put("a.log", "1");
  dir.put("b.log", "2");
  std::filesystem::create_directories(dir.host("c.log"));
  // Removes the .log files but leaves the folder c.log, whose name matches the pattern too.
  EXPECT_TRUE(deleteMatching(dir.win("").c_str(), u"*.log"));
  EXPECT_FALSE(std::filesystem::exists(dir.host("a.log")));
  EXPECT_TRUE(std::filesystem::exists(dir.host("c.log")));  // folders stay
}

TEST_F(PathFiles, OpenFileOperations) {
  dir.put("f.bin", "0123456789");
  const int h = mxfOpen(dir.win("f.bin").c_str(), MXF_READWRITE);
  ASSERT_GE(h, 0);
  // Writes ab over 23, giving 01ab456789.
  EXPECT_EQ(fileWriteAt(h, 2, "ab", 2), 2);
  char b[4] = {};
  EXPECT_EQ(fileReadAt(h, 1, b, 3), 3);
  EXPECT_STREQ(b, "1ab");
  // The read started at 1 and took 3 bytes, leaving the position at 4.
  EXPECT_EQ(fileTell(h), 4);
  // One byte before the end of ten bytes is offset 9.
  EXPECT_EQ(fileSeek(h, -1, FILE_END), 9);
  EXPECT_EQ(truncateFile(h, 5), 0);
  mxfClose(h);
  // Truncating to 5 keeps 01ab4.
  EXPECT_EQ(dir.get("f.bin"), "01ab4");
  // Handle -1 gives -1 from seek and truncate, and 0 bytes from a read.
  EXPECT_EQ(fileSeek(-1, 0, 0), -1);
  EXPECT_EQ(fileReadAt(-1, 0, b, 1), 0);
  EXPECT_EQ(truncateFile(-1, 0), -1);
}

}  // namespace

#include "extras64/file_header.h"
#include "extras64/file_layer.h"

namespace {

TEST_F(PathFiles, OpenFilesByName) {
  dir.put("Open.TXT", "x");
  const int h = mxfOpen(dir.win("Open.TXT").c_str(), MXF_READ);
  ASSERT_GE(h, 0);
  std::u16string lower = dir.win("open.txt");
  // Names are matched without regard to case, and openFileName gives back the spelling used to
  // open the file.
  EXPECT_TRUE(isFileOpen(lower.c_str()));
  EXPECT_EQ(openFileIndex(lower.c_str()), h);
  EXPECT_EQ(std::u16string(openFileName(h)), dir.win("Open.TXT"));
  EXPECT_FALSE(isFileOpen(dir.win("other.txt").c_str()));
  mxfClose(h);
  // Closing takes the name out of the table.
  EXPECT_FALSE(isFileOpen(lower.c_str()));
}

TEST_F(PathFiles, IsWritable) {
  // A file that does not exist is reported writable without being created.
  EXPECT_TRUE(isWritable(dir.win("fresh.txt").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir.host("fresh.txt")));  // nothing left behind
  EXPECT_FALSE(isWritable(dir.win("no\\such\\folder\\f.txt").c_str()));
  FILE_HEADER header;
  initFileHeader(&header);
  // Writes h.mx with a header and closes it so it can be reopened below.
  closeWithHeader(createWithHeader(dir.win("h.mx").c_str(), fhPlain, &header, 1, 1));
  const int readOnly = openWithHeader(dir.win("h.mx").c_str(), fhPlain, 2, nullptr, 0, 0, 0);
  ASSERT_GE(readOnly, 0);
  // While the file is held through the handle opened with mode 2, it is not writable by name.
  EXPECT_FALSE(isWritable(dir.win("h.mx").c_str()));
  // The header of a file this process holds is read through its handle.
  FILE_HEADER read;
  // The name differs in case from h.mx yet still finds the held handle; 0 means the header was
  // read.
  EXPECT_EQ(readFileHeader(dir.win("H.MX").c_str(), &read, 1, 1), 0);
  closeWithHeader(readOnly);
  const int writing = openWithHeader(dir.win("h.mx").c_str(), fhPlain, 1, nullptr, 0, 0, 0);
  // Held with mode 1, the file counts as writable.
  EXPECT_TRUE(isWritable(dir.win("h.mx").c_str()));
  EXPECT_EQ(readFileHeader(dir.win("h.mx").c_str(), &read, 4, 0), -6);  // held exclusively, in use
  closeWithHeader(writing);
}

}  // namespace

#include <fcntl.h>
#include <sys/stat.h>

#include <wcrt.h>

namespace {

// Prints null as <null>, so a failed comparison shows the difference instead of dereferencing it.
std::u16string text(const WCHAR* p) { return p ? std::u16string(p) : u"<null>"; }

// A profile of its own with drive D: and the folder D:\work\sub; the current folder is put back.
class PathFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    savedProfile_ = winsim::profileDir();
    winsim::setProfileDir(dir.host("profile"));
    std::filesystem::create_directories(dir.host("profile/drive_d/work/sub"));
    // The folder saved here is restored in TearDown, and CurrentFolderAndAbsolutePaths expects
    // drive Z: to report it.
    ASSERT_NE(_wgetcwd(saved_, MAX_PATH), nullptr);
  }
  void TearDown() override {
    _wchdir(saved_);
    winsim::setProfileDir(savedProfile_);
  }
  TempDir dir{"pathfolders"};
  std::string savedProfile_;
  WCHAR saved_[MAX_PATH];
};

TEST_F(PathFolders, CurrentFolderAndAbsolutePaths) {
  // An empty path is accepted with 0.
  EXPECT_EQ(changeFolder(u""), 0);
  ASSERT_EQ(changeFolder(u"D:\\work\\"), 0);
  WCHAR out[MAX_PATH];
  EXPECT_EQ(text(currentFolder(out)), u"D:\\work\\");
  struct Case {
    const char16_t* path;
    const char16_t* folder;
  };
  for (const Case& c : {Case{u"C:\\data", u"C:\\data\\"}, Case{u"C:\\a\\.\\b\\", u"C:\\a\\.\\b\\"},  // absolute: as it is
                        Case{u"sub", u"D:\\work\\sub\\"}, Case{u"..\\other", u"D:\\other\\"},
                        Case{u"\\x\\..\\y", u"D:\\y\\"}, Case{u"C:rel", u"C:\\work\\rel\\"}}) {
    WCHAR b[MAX_PATH];
    std::u16string(c.path).copy(b, MAX_PATH);
    // copy writes no terminator, so one is added after the copied characters.
    b[std::u16string(c.path).size()] = 0;
    EXPECT_EQ(text(absoluteFolder(b)), c.folder) << winsim::utf16ToUtf8(c.path);
  }
  WCHAR p[MAX_PATH] = u"sub\\..\\f.txt";
  EXPECT_EQ(text(absolutePath(p)), u"D:\\work\\f.txt");
  // A relative folder is taken from the current one.
  EXPECT_EQ(setCurrentFolder(u"sub\\"), 0);
  EXPECT_EQ(text(currentFolder(out)), u"D:\\work\\sub\\");
  EXPECT_EQ(setCurrentFolder(u"D:\\"), 0);
  EXPECT_EQ(text(currentFolder(out)), u"D:\\");
  // A missing folder gives ENOENT.
  EXPECT_EQ(setCurrentFolder(u"D:\\missing\\"), ENOENT);
  EXPECT_EQ(changeFolder(u"D:\\work\\sub"), 0);  // "sub" is the name part
  EXPECT_EQ(text(currentFolder(out)), u"D:\\work\\");
  EXPECT_EQ(setCurrentFolder(u"\\"), 0);
  EXPECT_EQ(setCurrentFolder(u"Q:\\work\\sub\\"), 0);  // the folder, on the current drive
  EXPECT_EQ(text(currentFolder(out)), u"D:\\work\\sub\\");
  EXPECT_EQ(changeFolder(u"Z:"), 0);  // a drive alone: its own current folder
  EXPECT_EQ(text(currentFolder(out)), std::u16string(saved_) + u"\\");
  EXPECT_EQ(changeFolder(u"D:\\"), 0);
  // E: is not a drive in the profile, so the change is refused with EACCES.
  EXPECT_EQ(changeFolder(u"E:\\x\\"), EACCES);
  EXPECT_EQ(text(currentFolder(out)), u"D:\\");  // nothing changed
}

TEST_F(PathFolders, DrivesAndAvailablePaths) {
  // Drive numbers count from 1 for A, so 4 is D and 26 is Z; 0 is no drive.
  EXPECT_TRUE(driveExists(4));
  EXPECT_TRUE(driveExists(26));
  EXPECT_FALSE(driveExists(5));
  EXPECT_FALSE(driveExists(0));
  EXPECT_TRUE(driveLetterExists(u'd'));
  EXPECT_FALSE(driveLetterExists(u'e'));
  // A character that is no letter is no drive.
  EXPECT_FALSE(driveLetterExists(u'?'));
  struct Case {
    const char16_t* path;
    bool available;
  };
  // A UNC path, or any absolute path on an existing drive, is available even when its folder is
  // missing. A missing drive, a drive-relative path and a relative path are not.
  for (const Case& c : {Case{u"\\\\server\\share\\f", true}, Case{u"D:\\work", true}, Case{u"d:\\nothing\\f", true},
                        Case{u"E:\\x\\f", false}, Case{u"D:f.txt", false}, Case{u"work\\f", false}}) {
    EXPECT_EQ(isPathAvailable(c.path), c.available) << winsim::utf16ToUtf8(c.path);
  }
  EXPECT_FALSE(isPathAvailable(nullptr));
}

TEST_F(PathFolders, BackupAndTemporaryNames) {
  dir.put("a.dat", "x");
  WCHAR out[MAX_PATH];
  // The folder comes from the first path with backup added, the name from the second, and the
  // extension from the first unless one is given. The backup folder is made as needed.
  EXPECT_EQ(text(backupPath(out, dir.win("a.dat").c_str(), u"C:\\other\\name.xyz", nullptr)),
            dir.win("backup\\name.dat"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.host("backup")));
  EXPECT_EQ(text(backupPath(out, dir.win("a.dat").c_str(), u"name2", u"bak")), dir.win("backup\\name2.bak"));

  WCHAR a[MAX_PATH], b[MAX_PATH], folder[MAX_PATH];
  ASSERT_TRUE(tempFileName(a, u"crb"));
  ASSERT_TRUE(tempFileName(b, u"crb"));
  EXPECT_NE(text(a), text(b));
  GetTempPathW(MAX_PATH, folder);
  // Names start with the temporary folder followed by the prefix.
  EXPECT_EQ(text(a).substr(0, std::u16string(folder).size() + 3), text(folder) + u"crb");
  EXPECT_TRUE(std::filesystem::exists(winsim::toHostPath(a)));  // made by the system, empty
  std::filesystem::remove(winsim::toHostPath(a));
  // The empty files are removed so the temporary folder is left as it was found.
  std::filesystem::remove(winsim::toHostPath(b));
}

TEST_F(PathFolders, ShellDeleteAndWideText) {
  std::filesystem::create_directories(dir.host("tree/in"));
  dir.put("tree/in/f.txt", "x");
  // Deletes the folder together with everything in it.
  EXPECT_TRUE(shellDelete(dir.win("tree").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir.host("tree")));
  // A missing path and an empty one both give false.
  EXPECT_FALSE(shellDelete(dir.win("tree").c_str()));
  EXPECT_FALSE(shellDelete(u""));

  WCHAR w[8];
  EXPECT_EQ(toWideText(w, "\xA3\xF3\x64\x9F", 8), 4u);  // "Łódź" in Windows-1250
  EXPECT_EQ(text(w), u"\u0141\u00f3d\u017a");
  EXPECT_EQ(text(_wsetlocale(LC_CTYPE, nullptr)), u"C");  // put back
}

TEST_F(PathFolders, CreationAndWriteTimes) {
  dir.put("t.bin", "12345");
  const int h = mxfOpen(dir.win("t.bin").c_str(), MXF_READWRITE);
  ASSERT_GE(h, 0);
  const TDateTime when = EncodeDate(2001, 2, 3) + TDateTime(0.5);
  setFileCreationTime(h, when);
  // The creation time is read back to within 1e-7 of a day, about 8.6 ms.
  EXPECT_NEAR(static_cast<double>(fileCreationTime(h)), static_cast<double>(when), 1e-7);
  mxfClose(h);
  // Handle -1 gives time 0.
  EXPECT_EQ(static_cast<double>(fileCreationTime(-1)), 0.0);

  // 2024-02-29 13:45:30.25 UTC
  const struct timespec times[2] = {{1709214330, 250000000}, {1709214330, 250000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, dir.host("t.bin").c_str(), times, 0), 0);
  FileDate date{};
  FileClock clock{};
  // Returns the size, 5 bytes, and fills date and clock from the write time set above; 250,000,000
  // ns give 25 hundredths.
  EXPECT_EQ(fileInfo(dir.win("t.bin").c_str(), 0, &date, &clock), 5);
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(clock.hour, 13);
  EXPECT_EQ(clock.minute, 45);
  EXPECT_EQ(clock.second, 30);
  EXPECT_EQ(clock.hundredths, 25);
  // Both outputs may be null.
  EXPECT_EQ(fileInfo(dir.win("t.bin").c_str(), 0, nullptr, nullptr), 5);
  // Asking for a folder where a file stands gives -1, as does a missing file.
  EXPECT_EQ(fileInfo(dir.win("t.bin").c_str(), FILE_ATTRIBUTE_DIRECTORY, &date, &clock), -1);
  EXPECT_EQ(fileInfo(dir.win("none.bin").c_str(), 0, &date, &clock), -1);
}

}  // namespace
