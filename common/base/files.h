// Integer file handles over the Windows file API, opened with C run-time style flags, and two
// tests for a file.
#pragma once
#include <cstdint>

#include <windows.h>

// Open flags.
enum : int {
  MXF_READ = 0x0000,
  MXF_WRITE = 0x0001,
  MXF_READWRITE = 0x0002,
  MXF_READDATA = 0x0003,
  MXF_ACCESSMASK = 0x0003,
  MXF_OPENALWAYS = 0x0100,
  MXF_TRUNCATE = 0x0200,
  MXF_CREATEALWAYS = 0x0300,
  MXF_CREATENEW = 0x0500,
  MXF_DISPOSITIONMASK = 0x0700,
  MXF_TEXT = 0x4000,
  MXF_TEMPORARY = 0x10000000,
};
// Share flags of the shared open.
enum : int {
  MXF_DENYALL = 0x10,
  MXF_DENYWRITE = 0x20,
  MXF_DENYREAD = 0x30,
  MXF_DENYNONE = 0x40,
};

// A slot of the file table; a null path marks a free slot.
struct MXFL_DSC {
  WCHAR* path;
  HANDLE handle;
};

// Handle or -1; a failure sets errno to 4.
int mxfOpen(const WCHAR* path, int flags);
// Handle or -1; errno 4 for too many open files, 5 for access denied, 2 otherwise.
int mxfOpenShared(const WCHAR* path, int flags, int share);
// Handles that the table does not hold open answer false, 0 or -1 and touch nothing.
bool mxfClose(int handle);
unsigned mxfSize(int handle);          // low 32 bits; 0 for a bad handle
int mxfRead(int handle, void* buffer, int n);         // -1 on failure, 0 for a bad handle
int mxfWrite(int handle, const void* buffer, int n);  // -1 on failure, 0 for a bad handle
void mxfFlush(int handle);
// The Windows handle behind a table handle, or INVALID_HANDLE_VALUE.
HANDLE mxfSystemHandle(int handle);
// The number of slots in the table, and the name a slot holds open (null for a free slot).
int mxfSlotCount();
const WCHAR* mxfName(int handle);

// The last-write date and time of a directory entry, in UTC.
struct FileDate {
  std::int32_t year;
  std::uint8_t day;
  std::uint8_t month;
};
struct FileClock {
  std::uint8_t minute;
  std::uint8_t hour;
  std::uint8_t hundredths;
  std::uint8_t second;
};

// A directory search that yields the entries whose directory, hidden and system attributes are
// all named in the mask (findAll: every entry).
class Find_File {
 public:
  static constexpr DWORD findAll = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

  Find_File(const WCHAR* pattern, DWORD mask);
  ~Find_File();
  Find_File(const Find_File&) = delete;
  Find_File& operator=(const Find_File&) = delete;
  // The following entry that the mask accepts; false (and found() false) at the end.
  bool next();
  bool found() const { return found_; }
  DWORD attributes() const { return found_ ? data_.dwFileAttributes : 0; }
  const WIN32_FIND_DATAW& data() const { return data_; }
  // The found entry's name ("" when nothing was found), its size's low 32 bits (-1 when nothing
  // was found) and its last-write date and time (zeros when nothing was found).
  const WCHAR* name() const { return found_ ? data_.cFileName : u""; }
  std::int32_t size() const { return found_ ? static_cast<std::int32_t>(data_.nFileSizeLow) : -1; }
  FileDate date() const;
  FileClock time() const;

 private:
  bool accept();

  HANDLE search_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW* record_;
  WIN32_FIND_DATAW& data_;
  DWORD mask_;
  bool found_ = false;
};

// Whether the path names an entry that the mask accepts (mask 0: an ordinary file).
bool IsFile(const WCHAR* path, DWORD mask);
// Whether the path names any entry and, when the mask is not 0, one with an attribute of the
// mask (FILE_ATTRIBUTE_DIRECTORY: a folder).
bool fileExists(const WCHAR* path, DWORD mask);

// Puts a new file, written and closed, in the target's place once it is on the disk: the new file
// is flushed, then moved over the target with the move written through (the folder on the disk
// too), so that a power loss leaves the old file or the new one whole. False with the system's
// error (GetLastError) when a step fails; the new file is left where it was then.
bool replaceWithFlushed(const WCHAR* newFile, const WCHAR* target);

// The new content of a file written under a fresh name in the file's folder and moved over the
// file only when it is complete, so that a failed write leaves the old file as it was. The
// constructor creates the empty temporary file (not when the target could never be created: a
// path of MAX_PATH characters or more, a name past 255 characters, an existing folder); the
// destructor removes it unless committed.
class Mx_Replacement {
 public:
  explicit Mx_Replacement(const WCHAR* target);
  ~Mx_Replacement();
  Mx_Replacement(const Mx_Replacement&) = delete;
  Mx_Replacement& operator=(const Mx_Replacement&) = delete;
  bool ready() const { return temp_[0] != 0; }
  // The temporary file's name, "" when it could not be created.
  const WCHAR* path() const { return temp_; }
  // Moves the temporary file over the target once it is on the disk (replaceWithFlushed); false
  // (and the temporary file removed) when that fails.
  bool commit();
  // Removes the temporary file.
  void discard();

 private:
  WCHAR* target_;
  WCHAR temp_[MAX_PATH] = {};
};
