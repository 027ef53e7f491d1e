// Code-page conversions. The ANSI code page (CP_ACP) is Windows-1250.
#pragma once
#include "wintypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define CP_1250 1250

extern "C" {
UINT WINAPI GetACP();
// Supported code pages: CP_ACP, 1250 and CP_UTF8; anything else fails with
// ERROR_INVALID_PARAMETER. A count of -1 includes the terminating NUL. A size of 0 answers the
// length needed. Unmappable characters become '?'.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcCount, LPWSTR dst,
                               int dstSize);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcCount, LPSTR dst,
                               int dstSize, LPCSTR defaultChar, LPBOOL usedDefault);
}
