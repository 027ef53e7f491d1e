// Entry points of the C run-time that take Windows paths or UTF-16 texts, and its low-level
// descriptor I/O.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <clocale>
#include <cstdio>

#include "wintypes.h"

// Open flags of _wopen/_wsopen (the run-time's values).
#define _O_RDONLY 0x0000
#define _O_WRONLY 0x0001
#define _O_RDWR 0x0002
#define _O_APPEND 0x0008
#define _O_CREAT 0x0100
#define _O_TRUNC 0x0200
#define _O_EXCL 0x0400
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
// Share flags of _wsopen.
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
// Permission of a created file.
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080

extern "C" {
// Opens a file by its Windows path with a stdio mode ("rb", "wb", "a" ...). Supported: the
// modes fopen takes, plus the run-time's 't' (dropped; text and binary are the same here).
// Answers null with errno set when the path is null or empty or the file cannot be opened.
// A mode that writes ("w", "a", "+") on an existing read-only file (see GetFileAttributesW)
// fails with EACCES whatever rights the process has (root's too), as on Windows. Files of any
// size open in the 32-bit build too.
// NOTE: differs from Windows: no share modes; the file is not known to CreateFileW's sharing.
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
// The position of a stream in 64 bits; 0 or -1 with errno (EINVAL for a null stream).
int _fseeki64(FILE* stream, long long offset, int origin);
long long _ftelli64(FILE* stream);

// Descriptors. Flags are the _O_ values above (others fail with EINVAL); the permission is
// taken only with _O_CREAT. Writing or truncating an existing read-only file fails with EACCES
// for every user (a file that _O_CREAT makes read-only is written through its new descriptor).
// NOTE: differs from Windows: share flags are checked for range and
// otherwise not enforced; _O_TEXT does no line-end translation.
int _wopen(const WCHAR* path, int flags, ...);
int _wsopen(const WCHAR* path, int flags, int share, ...);
// Access test: mode 0 existence, 2 write, 4 read, 6 read and write; 0 or -1 with errno ENOENT
// or EACCES (a read-only file is not writable, by its attribute, for every user).
int _waccess(const WCHAR* path, int mode);
// The new position; -1 with errno EINVAL (the position unchanged) when it does not fit a long.
long _lseek(int fd, long offset, int origin);
long long _lseeki64(int fd, long long offset, int origin);
int _read(int fd, void* buffer, unsigned count);
int _write(int fd, const void* buffer, unsigned count);
int _close(int fd);
// Flushes the descriptor's file to disk; 0, or -1 with errno EBADF.
int _commit(int fd);

// Formats into at most count UTF-16 units. Answers the length, or -1 when the text does not
// fit (the buffer then holds count units, not terminated), as the run-time does. Supported:
// flags "-+ #0", width and precision (also '*'), the sizes h l ll I64 z, and the conversions
// d i u x X o c s S e E f g G p %. In these wide forms %s and %ls take UTF-16, %hs and %S
// take 8-bit text (Windows-1250); %c takes a UTF-16 unit, %hc a byte.
int _vsnwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, va_list args);
int _snwprintf(WCHAR* buffer, std::size_t count, const WCHAR* format, ...);

// Drives and current folders. Drive 1 is A:, 26 is Z:. Every drive keeps its own current
// folder (its root at first) and one drive is current; at start that is Z: with the process's
// folder. A drive exists when its folder does (Z: is the Linux root, another letter the
// profile's "drive_<letter>", see winsim.h).
// NOTE: differs from Windows: the process's host folder follows the current drive's folder, so
// that relative paths resolve; a chdir of the host behind these functions goes unnoticed.
int _getdrive();
// 0, or -1 with errno EACCES for a drive that does not exist (or a number outside 1..26).
int _wchdrive(int drive);
// The current drive's folder ("X:\" for a root, else without a trailing backslash). A null
// buffer gets one of at least size characters from malloc (the caller frees it). Null with
// errno ERANGE when the folder does not fit.
WCHAR* _wgetcwd(WCHAR* buffer, int size);
// The same for a drive (0 the current one); null with errno EACCES for a missing drive.
WCHAR* _wgetdcwd(int drive, WCHAR* buffer, int size);
// Makes the folder current on its drive (a relative path is taken from the current folder);
// a path with a drive letter also makes that drive current. 0, or -1 with errno ENOENT when no
// such folder exists.
int _wchdir(const WCHAR* path);

// The character-type locale of the conversions below (category LC_CTYPE or LC_ALL): "C" at
// start, where bytes 0x80..0xFF convert to the same code units; "pl.PL" converts Windows-1250.
// Answers the locale's name, or null (nothing changed) for another name or category; a null
// name asks for the current one.
// NOTE: differs from Windows: only these two locales exist, and they are this header's own:
// the C library's setlocale is neither read nor changed.
const WCHAR* _wsetlocale(int category, const WCHAR* locale);
}

// The run-time's mbstowcs into UTF-16, by the locale of _wsetlocale: converts up to count
// characters, ending at the text's zero (written when it fits, not counted); a null out only
// counts. (std::size_t)-1 with errno EILSEQ for a byte the locale does not define.
std::size_t mbstowcs(WCHAR* out, const char* text, std::size_t count);
