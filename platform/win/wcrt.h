// Entry points of the C run-time that take Windows paths or UTF-16 texts, and its low-level
// descriptor I/O.
#pragma once
#include <cstdarg>
#include <cstddef>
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
// NOTE: differs from Windows: no share modes; the file is not known to CreateFileW's sharing.
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);

// Descriptors. Flags are the _O_ values above (others fail with EINVAL); the permission is
// taken only with _O_CREAT. NOTE: differs from Windows: share flags are checked for range and
// otherwise not enforced; _O_TEXT does no line-end translation.
int _wopen(const WCHAR* path, int flags, ...);
int _wsopen(const WCHAR* path, int flags, int share, ...);
// Access test: mode 0 existence, 2 write, 4 read, 6 read and write; 0 or -1 with errno ENOENT
// or EACCES.
int _waccess(const WCHAR* path, int mode);
long _lseek(int fd, long offset, int origin);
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
}
