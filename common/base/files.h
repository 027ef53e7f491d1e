// Integer file handles over the Windows file API, opened with C run-time style flags, and two
// tests for a file.
#pragma once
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

// A directory search that yields the first entry whose directory, hidden and system attributes
// are all named in the mask.
class Find_File {
 public:
  Find_File(const WCHAR* pattern, DWORD mask);
  ~Find_File();
  Find_File(const Find_File&) = delete;
  Find_File& operator=(const Find_File&) = delete;
  bool found() const { return found_; }
  DWORD attributes() const { return found_ ? data_.dwFileAttributes : 0; }
  const WIN32_FIND_DATAW& data() const { return data_; }

 private:
  HANDLE search_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW* record_;
  WIN32_FIND_DATAW& data_;
  bool found_ = false;
};

// Whether the path names an entry that the mask accepts (mask 0: an ordinary file).
bool IsFile(const WCHAR* path, DWORD mask);
