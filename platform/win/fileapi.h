// Kernel32 file subset: file handles, file attributes, directory search, error mode.
#pragma once
#include "winerror.h"
#include "wintypes.h"

#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL
#define FILE_READ_DATA 0x0001UL
#define FILE_WRITE_DATA 0x0002UL
#define FILE_APPEND_DATA 0x0004UL
#define DELETE 0x00010000UL

#define FILE_SHARE_READ 0x00000001UL
#define FILE_SHARE_WRITE 0x00000002UL
#define FILE_SHARE_DELETE 0x00000004UL

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001UL
#define FILE_ATTRIBUTE_HIDDEN 0x00000002UL
#define FILE_ATTRIBUTE_SYSTEM 0x00000004UL
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010UL
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020UL
#define FILE_ATTRIBUTE_NORMAL 0x00000080UL
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100UL
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000UL
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFUL
#define INVALID_FILE_SIZE 0xFFFFFFFFUL
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFUL

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define REPLACEFILE_IGNORE_MERGE_ERRORS 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008
#define REPLACEFILE_WRITE_THROUGH 0x00000001
#define FILE_NAME_NORMALIZED 0x0
#define VOLUME_NAME_DOS 0x0

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000

typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

static_assert(sizeof(LARGE_INTEGER) == 8);
static_assert(sizeof(WIN32_FIND_DATAW) == 592);

extern "C" {
// Opens or creates a file. Supported: GENERIC_READ/GENERIC_WRITE/FILE_READ_DATA/FILE_WRITE_DATA
// access, the five dispositions, FILE_ATTRIBUTE_TEMPORARY and FILE_FLAG_DELETE_ON_CLOSE.
// Share modes are enforced between the handles of this process (not across processes):
// ERROR_SHARING_VIOLATION when an open handle's share mode refuses the access asked, or the
// share mode asked refuses an open handle's access. OPEN_ALWAYS and CREATE_ALWAYS on an
// existing file succeed with ERROR_ALREADY_EXISTS. A directory gives ERROR_ACCESS_DENIED, and
// so does a read-only file (see GetFileAttributesW) opened for writing, truncated or to be
// deleted at close, whatever rights the process has (root's too), as on Windows.
// Errors: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_FILE_EXISTS, ERROR_ACCESS_DENIED,
// ERROR_TOO_MANY_OPEN_FILES, ERROR_INVALID_PARAMETER, ERROR_INVALID_NAME.
HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
// Overlapped I/O is not supported: a non-null overlapped fails with ERROR_NOT_SUPPORTED.
// A handle opened without the access fails with ERROR_ACCESS_DENIED; a handle that is no open
// file with ERROR_INVALID_HANDLE. Reading at the end answers TRUE with 0 bytes.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
BOOL WINAPI FlushFileBuffers(HANDLE file);
// With a null high part the distance is a signed 32-bit value. INVALID_SET_FILE_POINTER and
// ERROR_NEGATIVE_SEEK before the start; the error is ERROR_SUCCESS on success.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
// Cuts or extends the file at the current position (extended bytes read as zeros);
// ERROR_ACCESS_DENIED on a handle without write access.
BOOL WINAPI SetEndOfFile(HANDLE file);
// INVALID_FILE_SIZE with ERROR_INVALID_HANDLE for a bad handle.
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
// Closes any handle of the platform's kernel objects; ERROR_INVALID_HANDLE otherwise.
BOOL WINAPI CloseHandle(HANDLE object);
// ERROR_SHARING_VIOLATION while a handle without FILE_SHARE_DELETE is open on the file;
// ERROR_ACCESS_DENIED for a directory.
BOOL WINAPI DeleteFileW(LPCWSTR name);
// MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH (the target's folder flushed after the
// rename).
BOOL WINAPI MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);
// Gives the replacement file the replaced file's name, its permissions and, where the process may
// set it, its owner. The replaced name itself is replaced: callers give the file's final path
// (GetFinalPathNameByHandleW) for a name that may be a symbolic link. Supported: no backup file
// and no flags but REPLACEFILE_IGNORE_MERGE_ERRORS and REPLACEFILE_WRITE_THROUGH (the folder
// flushed after the rename; ERROR_INVALID_PARAMETER otherwise). Errors:
// ERROR_FILE_NOT_FOUND when the replaced file is missing, ERROR_ACCESS_DENIED for a folder or a
// read-only file, ERROR_SHARING_VIOLATION while a handle without FILE_SHARE_DELETE is open on
// either file, ERROR_NOT_SAME_DEVICE for a replacement on another disk.
BOOL WINAPI ReplaceFileW(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD flags, LPVOID exclude,
                         LPVOID reserved);
// The path of the file the handle is open on, symbolic links followed, as "\\?\Z:\...": its length,
// or the size needed (with the zero) when the buffer is too small. Supported flags:
// FILE_NAME_NORMALIZED | VOLUME_NAME_DOS (ERROR_INVALID_PARAMETER otherwise).
DWORD WINAPI GetFinalPathNameByHandleW(HANDLE file, LPWSTR buffer, DWORD size, DWORD flags);
BOOL WINAPI CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES security);
// NOTE: differs from Windows: a name that begins with '.' is hidden (as Wine has it), a file
// without the owner's write permission is read-only, nothing is a system file.
DWORD WINAPI GetFileAttributesW(LPCWSTR name);
// The pattern's last component may hold '*' and '?', matched without case; "." and ".." are
// found in a folder other than the root, as on Windows. ERROR_FILE_NOT_FOUND when nothing
// matches, ERROR_PATH_NOT_FOUND when the folder is missing; FindNextFileW answers FALSE with
// ERROR_NO_MORE_FILES at the end.
HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL WINAPI FindClose(HANDLE find);
// Keeps the mode and answers the previous one; no dialog is ever shown here.
UINT WINAPI SetErrorMode(UINT mode);
// The process's command line: its arguments joined by blanks, each holding a blank quoted.
LPWSTR WINAPI GetCommandLineW();
// The file's creation, last-access and last-write times (UTC); a null pointer skips that time.
// NOTE: differs from Windows: a creation time set by SetFileTime is kept in an extended
// attribute of the file (in the process only, where the file system has none); otherwise the
// creation time is the file's birth time, or its last change where the system records none.
BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
// Sets the times that are not null; ERROR_ACCESS_DENIED on a handle without write access.
BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
// The temporary folder ($TMPDIR, else /tmp, as a Windows path) with a trailing backslash; the
// length written, or the size needed (with the zero) when the buffer is too small.
DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer);
// With unique 0: creates a new empty file "<path>\<up to 3 prefix characters><hex>.tmp" whose
// name no file has (CREATE_NEW, retried over the 16-bit numbers) and answers its number; with
// a unique number: only builds the name. 0 with ERROR_DIRECTORY when the folder is missing,
// ERROR_FILE_EXISTS when every number is taken. The buffer holds MAX_PATH characters.
UINT WINAPI GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFileName);
// Compares two ANSI (Windows-1250) texts without case; negative, 0 or positive.
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
// With case: letters compare as lstrcmpiA does, and at the same letter a small one sorts before
// its capital; null reads as "". NOTE: differs from Windows: no word sort (hyphens and
// apostrophes are not ignored), the order is by code point after case folding.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
}
