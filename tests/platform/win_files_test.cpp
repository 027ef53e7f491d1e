/*
 * Tests the Win32 file calls and their C run-time counterparts against a host directory:
 * CreateFileW dispositions, share modes, handle checks, attributes, delete, move, replace, folder
 * creation, final path names, read-only protection and FindFirstFileW walks. The WinFiles fixture
 * wraps one TempDir: win() names a file on the Windows side, host() on the host, and put() and
 * get() write and read its bytes directly, so each test acts through Windows calls and checks the
 * disk without them. Tables of cases drive most tests, with the last error or errno reset before
 * each call so a stale value cannot pass a check.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <wcrt.h>
#include <windows.h>

#include "support/temp_dir.h"
#include "winsim.h"

namespace {

namespace fs = std::filesystem;

class WinFiles : public ::testing::Test {
 protected:
  std::u16string win(const std::string& name) const { return dir.win(name); }
  std::string host(const std::string& name) const { return dir.host(name); }
  void put(const std::string& name, const std::string& bytes) const { dir.put(name, bytes); }
  std::string get(const std::string& name) const { return dir.get(name); }
  // Opens a name under the test directory with no security attributes or template; a flags value
  // of 0 becomes FILE_ATTRIBUTE_NORMAL, so callers pass 0 for a plain open.
  HANDLE open(const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) const {
    return CreateFileW(win(name).c_str(), access, share, nullptr, disposition, flags ? flags : FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  // Declared before dir_, which binds a reference to its path: members initialize in declaration
  // order, so swapping the two would bind to an unconstructed TempDir.
  TempDir dir{"winfiles"};
  const fs::path& dir_ = dir.path();
};

TEST_F(WinFiles, WriteSeekReadThroughTheDriveZMapping) {
  // CREATE_NEW succeeds only because the file is absent, and success must set the last error to
  // ERROR_SUCCESS.
  HANDLE h = open("a.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // high starts at 7 so the check proves GetFileSize writes 0 into it for an 11-byte file.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 11u);
  EXPECT_EQ(high, 0u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 11);
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  // -5 from the end of 11 bytes is position 6.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  // -100 from 6 would be negative, so the move is refused with INVALID_SET_FILE_POINTER and
  // ERROR_NEGATIVE_SEEK.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LARGE_INTEGER pos, d;
  d.QuadPart = 0;
  // A zero move from the current position reads the pointer without changing it.
  ASSERT_TRUE(SetFilePointerEx(h, d, &pos, FILE_CURRENT));
  EXPECT_EQ(pos.QuadPart, 6);  // a refused seek does not move
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(get("a.bin"), "hello world");
}

TEST_F(WinFiles, DispositionsAndTheirErrors) {
  put("old.txt", "old");
  fs::create_directories(dir_ / "sub");
  // Each row opens one name and states whether it succeeds, the last error after it and old.txt's
  // content, which must survive every row but the last.
  struct Case {
    const char* name;
    DWORD access, disposition;
    bool ok;
    DWORD error;
    const char* contentAfter;  // of old.txt
  } cases[] = {
      {"old.txt", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"missing.txt", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "old"},
      {"nofolder/x.txt", GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, "old"},
      {"sub", GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, "old"},
      {"old.txt", GENERIC_READ, TRUNCATE_EXISTING, false, ERROR_INVALID_PARAMETER, "old"},
      {"old.txt", GENERIC_READ, 9, false, ERROR_INVALID_PARAMETER, "old"},
      {"old.txt", GENERIC_READ, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"new1.txt", GENERIC_READ, OPEN_ALWAYS, true, ERROR_SUCCESS, "old"},
      {"old.txt", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
  };
  // Row order matters: the CREATE_ALWAYS row empties old.txt, so it comes last while earlier rows
  // expect "old".
  for (const auto& c : cases) {
    // 12345 is a marker every row must overwrite, successes included, even with ERROR_SUCCESS.
    SetLastError(12345);
    // A folder cannot be opened as a file; TRUNCATE_EXISTING without write access and disposition
    // 9, none of the five dispositions, give ERROR_INVALID_PARAMETER; OPEN_ALWAYS and
    // CREATE_ALWAYS on an existing file succeed yet report ERROR_ALREADY_EXISTS.
    HANDLE h = open(c.name, c.access, 0, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.name << " " << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << c.name << " " << c.disposition;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(get("old.txt"), c.contentAfter) << c.name << " " << c.disposition;
  }
  put("t.txt", "abc");
  // With write access TRUNCATE_EXISTING empties the file.
  HANDLE h = open("t.txt", GENERIC_WRITE, 0, TRUNCATE_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(get("t.txt"), "");
  // An empty path is reported as a missing path, not a missing file.
  EXPECT_EQ(CreateFileW(u"", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(WinFiles, ShareModesBetweenHandles) {
  // A second open succeeds only if its access is allowed by the first's share mode and the first's
  // access by its own share mode; the last row shows FILE_READ_DATA counts as reading, like
  // GENERIC_READ.
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  struct Case {
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
      {R, 0, R, SR | SW, false},       // exclusive first open refuses everyone
      {R, SR, R, SR, true},            // two readers that share reading
      {R, SR, W, SR | SW, false},      // the first does not share writing
      {R, SR | SW, W, SR, true},       // writer that shares reading with the open reader
      {R, SR | SW, R, 0, false},       // second refuses the first's read access
      {W, SW, R, SR | SW, false},      // first shares only writing
      {W, SR | SW, W, SR | SW, true},  // two writers that share all
      {0, 0, R, 0, true},              // an attributes-only open is in nobody's way
      {FILE_READ_DATA, SR, R, SR, true},
  };
  put("s.txt", "data");
  for (const auto& c : cases) {
    // Each row opens and closes both handles, so rows do not affect one another.
    HANDLE a = open("s.txt", c.access1, c.share1, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = open("s.txt", c.access2, c.share2, OPEN_EXISTING);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second) << c.access1 << "/" << c.share1 << " then " << c.access2 << "/"
                                                   << c.share2;
    if (b == INVALID_HANDLE_VALUE) {
      // Every refusal must be a sharing violation, not some other failure.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(b);
    }
    CloseHandle(a);
  }
  // A refused CREATE_ALWAYS leaves the content alone; after the close the file is free again.
  HANDLE a = open("s.txt", R, 0, OPEN_EXISTING);
  // Sharing is checked before CREATE_ALWAYS truncates, so the refused open leaves "data".
  EXPECT_EQ(open("s.txt", W, SR | SW, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(get("s.txt"), "data");
  // Deletion also needs the open handle's share mode to allow it; the exclusive reader blocks it.
  EXPECT_FALSE(DeleteFileW(win("s.txt").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  CloseHandle(a);
  // With the only handle closed, an exclusive writer is let in.
  HANDLE b = open("s.txt", W, 0, OPEN_EXISTING);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  CloseHandle(b);
  // A handle that shares delete lets DeleteFileW succeed while it is still open.
  a = open("s.txt", R, FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_TRUE(DeleteFileW(win("s.txt").c_str()));
  CloseHandle(a);
}

TEST_F(WinFiles, BadHandlesAndMissingAccess) {
  put("r.txt", "abc");
  HANDLE closed = open("r.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_TRUE(CloseHandle(closed));
  // The address of a local int is a handle value the layer never returned.
  int notAHandle = 0;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW(win("*.txt").c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // Five handles that are not open files: invalid, null, already closed, never issued, and a find
  // handle, which is a handle but not a file.
  for (HANDLE h : {INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), closed, static_cast<HANDLE>(&notAHandle), find}) {
    char buf[4];
    // n starts at 99 to prove a failed ReadFile sets the count to 0.
    DWORD n = 99;
    EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    // The find handle is left for FindClose, which must close it once and refuse the second time.
    if (h != find) {
      EXPECT_FALSE(CloseHandle(h));
    }
  }
  EXPECT_TRUE(FindClose(find));
  EXPECT_FALSE(FindClose(find));

  // Opened for writing only, so reading is refused with ERROR_ACCESS_DENIED; the reverse holds for
  // the read-only handle below.
  HANDLE w = open("r.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
  char buf[4];
  DWORD n;
  EXPECT_FALSE(ReadFile(w, buf, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(w);
  HANDLE r = open("r.txt", GENERIC_READ, 0, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(r);
  // Neither refused write reached the file.
  EXPECT_EQ(get("r.txt"), "abc");
}

TEST_F(WinFiles, TemporaryFileGoesAtClose) {
  // FILE_FLAG_DELETE_ON_CLOSE keeps the host file while the handle is open and removes it at
  // CloseHandle.
  HANDLE h = open("tmp.bin", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(fs::exists(host("tmp.bin")));
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(host("tmp.bin")));
}

TEST_F(WinFiles, AttributesDeleteMoveAndFolders) {
  put("plain.txt", "1");
  put(".hidden", "2");
  put("ro.txt", "3");
  ::chmod(host("ro.txt").c_str(), 0444);
  fs::create_directories(dir_ / "d");
  // An ordinary file reports only the archive attribute; a leading dot adds hidden and mode 0444
  // adds read-only.
  EXPECT_EQ(GetFileAttributesW(win("plain.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(win(".hidden").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesW(win("ro.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  // A folder reports only the directory attribute, with or without a trailing backslash.
  EXPECT_EQ(GetFileAttributesW(win("d").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW((win("d") + u"\\").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  // A missing name in an existing folder is ERROR_FILE_NOT_FOUND; a missing folder in the path is
  // ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetFileAttributesW(win("none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesW(win("none/x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  // DeleteFileW does not remove folders; it answers ERROR_ACCESS_DENIED.
  EXPECT_FALSE(DeleteFileW(win("d").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileW(win("none").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused and both files stay.
  EXPECT_FALSE(MoveFileExW(win("plain.txt").c_str(), win(".hidden").c_str(), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // A read-only file or a folder is not replaced.
  for (const char* target : {"ro.txt", "d"}) {
    EXPECT_FALSE(MoveFileExW(win("plain.txt").c_str(), win(target).c_str(), MOVEFILE_REPLACE_EXISTING)) << target;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << target;
    EXPECT_TRUE(fs::exists(host("plain.txt"))) << target;
  }
  EXPECT_TRUE(fs::is_directory(host("d")));
  EXPECT_EQ(get("ro.txt"), "3");
  // With the flag an ordinary target is replaced: .hidden takes plain.txt's content and the source
  // name is gone.
  EXPECT_TRUE(MoveFileExW(win("plain.txt").c_str(), win(".hidden").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(get(".hidden"), "1");
  EXPECT_FALSE(fs::exists(host("plain.txt")));

  // Creating an existing folder fails with ERROR_ALREADY_EXISTS; a missing parent is not made,
  // giving ERROR_PATH_NOT_FOUND.
  EXPECT_TRUE(CreateDirectoryW(win("e").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(win("e").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryW(win("x/y").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// A replacement takes the replaced file's name, its permissions and its owner (root may give
// them); the final path of a handle opened through a symbolic link names the file it points at.
TEST_F(WinFiles, ReplaceKeepsModeAndOwnerAndTheFinalPathFollowsLinks) {
  put("old.txt", "old");
  ::chmod(host("old.txt").c_str(), 0600);
  // Giving the file owner 1234 and group 5678 needs root; the assert stops the test if the host
  // refuses.
  ASSERT_EQ(::chown(host("old.txt").c_str(), 1234, 5678), 0);
  put("new.txt", "new");
  // The first path is the file replaced and the second its replacement; no backup name is given.
  ASSERT_TRUE(ReplaceFileW(win("old.txt").c_str(), win("new.txt").c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                           nullptr, nullptr));
  EXPECT_EQ(get("old.txt"), "new");
  EXPECT_FALSE(fs::exists(host("new.txt")));
  struct stat st {};
  ASSERT_EQ(::stat(host("old.txt").c_str(), &st), 0);
  // Masked to permission and special bits, the mode must still be old.txt's 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  // What it refuses, leaving both files as they were.
  put("new.txt", "new");
  put("ro.txt", "ro");
  ::chmod(host("ro.txt").c_str(), 0444);
  const struct {
    const char* replaced;
    const char16_t* backup;
    DWORD error;
  } refused[] = {{"missing.txt", nullptr, ERROR_FILE_NOT_FOUND},
                 {"ro.txt", nullptr, ERROR_ACCESS_DENIED},
                 {"old.txt", u"Z:\\tmp\\backup", ERROR_INVALID_PARAMETER}};
  // A missing target, a read-only target and any backup name are each refused, and new.txt must
  // stay in place every time.
  for (const auto& c : refused) {
    EXPECT_FALSE(ReplaceFileW(win(c.replaced).c_str(), win("new.txt").c_str(), c.backup, 0, nullptr, nullptr)) << c.replaced;
    EXPECT_EQ(GetLastError(), c.error) << c.replaced;
    EXPECT_EQ(get("new.txt"), "new");
  }
  EXPECT_EQ(get("ro.txt"), "ro");

  fs::create_directories(host("real"));
  put("real/file.txt", "x");
  // The link target is relative, so it resolves inside the test directory next to the link.
  fs::create_symlink("real/file.txt", host("link.txt"));
  // Zero access opens without read or write rights; the handle follows the link to real/file.txt.
  HANDLE h = open("link.txt", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const std::u16string expected = u"\\\\?\\" + win("real/file.txt");
  WCHAR small[4];
  // With a 4-unit buffer the call returns the size needed, terminator counted: a path of N
  // characters gives N + 1.
  EXPECT_EQ(GetFinalPathNameByHandleW(h, small, 4, 0), expected.size() + 1) << "the size needed";
  std::u16string path(expected.size() + 1, u'\0');
  // With exactly N + 1 units it succeeds and returns N, the length without the terminator.
  EXPECT_EQ(GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), 0), expected.size());
  EXPECT_EQ(path.c_str(), expected);
  // A flags value of 8 is refused with ERROR_INVALID_PARAMETER and a result of 0.
  EXPECT_EQ(GetFinalPathNameByHandleW(h, path.data(), static_cast<DWORD>(path.size()), 8), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(h);
}

// Every road that writes refuses a read-only file by its attribute, as Windows does for every
// user: the test runs as root (as CI does), whom the host's own checks let write anything.
TEST_F(WinFiles, AReadOnlyFileIsNeverOpenedToBeWrittenNorDeleted) {
  put("ro.txt", "kept");
  ::chmod(host("ro.txt").c_str(), 0444);
  const std::u16string ro = win("ro.txt");
  struct Handle {
    const char* what;
    DWORD access, disposition, flags;
  };
  // Every write-capable open fails with ERROR_ACCESS_DENIED: FILE_WRITE_DATA with OPEN_ALWAYS, the
  // create and truncate dispositions, and delete on close even with only read access.
  for (const Handle& c : {Handle{"write", GENERIC_WRITE, OPEN_EXISTING, 0},
                          Handle{"read and write", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0},
                          Handle{"append", FILE_APPEND_DATA, OPEN_EXISTING, 0},
                          Handle{"write data", FILE_WRITE_DATA, OPEN_ALWAYS, 0},
                          Handle{"all", GENERIC_ALL, OPEN_EXISTING, 0},
                          Handle{"create always", GENERIC_WRITE, CREATE_ALWAYS, 0},
                          Handle{"truncate", GENERIC_WRITE, TRUNCATE_EXISTING, 0},
                          Handle{"delete at close", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE}}) {
    // The last error is cleared so each row must set ERROR_ACCESS_DENIED itself.
    SetLastError(0);
    HANDLE h = open("ro.txt", c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, c.disposition, c.flags);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.what;
    // Closed if an open does succeed, so later rows are not blocked by sharing.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_EQ(get("ro.txt"), "kept") << c.what;
  }
  // Any fopen mode that writes, appends or updates fails with EACCES.
  for (const char16_t* mode : {u"wb", u"w", u"ab", u"a+", u"r+b", u"w+t"}) {
    errno = 0;
    FILE* f = _wfopen(ro.c_str(), mode);
    EXPECT_EQ(f, nullptr) << winsim::utf16ToUtf8(mode);
    EXPECT_EQ(errno, EACCES) << winsim::utf16ToUtf8(mode);
    if (f) std::fclose(f);
  }
  // Even _O_RDONLY with _O_TRUNC is refused, since truncating changes the file; _wopen and _wsopen
  // must both answer EACCES.
  for (int flags : {_O_WRONLY, _O_RDWR, _O_WRONLY | _O_TRUNC, _O_RDONLY | _O_TRUNC, _O_WRONLY | _O_APPEND,
                    _O_WRONLY | _O_CREAT | _O_TRUNC}) {
    errno = 0;
    const int fd = _wopen(ro.c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE);
    EXPECT_EQ(fd, -1) << flags;
    EXPECT_EQ(errno, EACCES) << flags;
    if (fd >= 0) _close(fd);
    errno = 0;
    EXPECT_EQ(_wsopen(ro.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE), -1) << flags;
    EXPECT_EQ(errno, EACCES) << flags;
  }
  SetLastError(0);
  EXPECT_FALSE(DeleteFileW(ro.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(get("ro.txt"), "kept");
  // Mode 2 asks for write permission, refused with EACCES.
  EXPECT_EQ(_waccess(ro.c_str(), 2), -1);
  EXPECT_EQ(errno, EACCES);
  // Reading goes on, and a new file made read-only is written through the descriptor that made it.
  HANDLE h = open("ro.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  FILE* f = _wfopen(ro.c_str(), u"rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // _S_IREAD alone makes the new file read-only, yet the descriptor that created it may still
  // write; only later opens are refused.
  const int made = _wopen(win("made.txt").c_str(), _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD);
  ASSERT_GE(made, 0);
  EXPECT_EQ(_write(made, "new", 3), 3);
  _close(made);
  EXPECT_EQ(get("made.txt"), "new");
  // After the close the file reports read-only along with archive.
  EXPECT_EQ(GetFileAttributesW(win("made.txt").c_str()), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
}

TEST_F(WinFiles, FindFirstWalksMatchesWithoutCase) {
  put("B.TXT", "bb");
  put("a.txt", "a");
  put("c.dat", "c");
  WIN32_FIND_DATAW d;
  // The pattern matches without case, so B.TXT matches *.txt; the expected order puts a.txt before
  // B.TXT, which a byte-value order would reverse.
  HANDLE h = FindFirstFileW(win("*.txt").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(d.cFileName), u"a.txt");
  ASSERT_TRUE(FindNextFileW(h, &d));
  EXPECT_EQ(std::u16string(d.cFileName), u"B.TXT");
  // The size fields describe the current match: B.TXT holds two bytes.
  EXPECT_EQ(d.nFileSizeLow, 2u);
  EXPECT_FALSE(FindNextFileW(h, &d));
  // The walk ends with a failed FindNextFileW and ERROR_NO_MORE_FILES.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  FindClose(h);

  // A bare * lists the folder's own "." entry first, reported as a directory with no other
  // attribute.
  h = FindFirstFileW(win("*").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(d.cFileName), u".");
  EXPECT_EQ(d.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);

  // A pattern without wildcards finds the exact name.
  h = FindFirstFileW(win("c.dat").c_str(), &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(d.cFileName), u"c.dat");
  FindClose(h);
  // No match gives ERROR_FILE_NOT_FOUND; a missing folder gives ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW(win("?.xyz").c_str(), &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(win("none/*").c_str(), &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(WinProcess, ErrorModeCommandLineAndAnsiCompare) {
  // SetErrorMode returns the previous mode, so the second call both checks the value just set and
  // restores the old one.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  EXPECT_EQ(SetErrorMode(old), static_cast<UINT>(SEM_FAILCRITICALERRORS));
  std::u16string line = GetCommandLineW();
  // GetCommandLineW returns the process command line as wide text, which must contain
  // platform_win.
  EXPECT_NE(line.find(u"platform_win"), std::u16string::npos);
  EXPECT_EQ(lstrcmpiA("\xa3\xf3\x64\x9f", "\xb3\xd3\x44\x8f"), 0);  // Łódź, łÓDŹ
  EXPECT_EQ(lstrcmpiA("Object", "OBJECT"), 0);
  EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
  // A longer string with an equal prefix sorts after the shorter one.
  EXPECT_GT(lstrcmpiA("abcd", "ABC"), 0);
  // A null string compares equal to the empty one.
  EXPECT_EQ(lstrcmpiA(nullptr, ""), 0);
}

}  // namespace
