// Code-page conversions. The ANSI code page (CP_ACP) is Windows-1250.
#pragma once
#include "wintypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define CP_1250 1250
// MultiByteToWideChar: fail with ERROR_NO_UNICODE_TRANSLATION on invalid UTF-8 (the only flag
// supported).
#define MB_ERR_INVALID_CHARS 0x00000008

extern "C" {
UINT WINAPI GetACP();
// Supported code pages: CP_ACP, 1250 and CP_UTF8, and 437 into wide text (MultiByteToWideChar);
// anything else fails with ERROR_INVALID_PARAMETER. A count of -1 includes the terminating NUL. A size of 0 answers the
// length needed. Unmappable characters become '?'.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcCount, LPWSTR dst,
                               int dstSize);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcCount, LPSTR dst,
                               int dstSize, LPCSTR defaultChar, LPBOOL usedDefault);
}

// Locales and string comparison.
typedef DWORD LCID;
#define LOCALE_INVARIANT 0x007f
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define NORM_IGNORECASE 0x00000001
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
#define LCMAP_SORTKEY 0x00000400

extern "C" {
// Linguistic comparison. Supported: the locales LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and
// LOCALE_INVARIANT (all compare by the same language-neutral collation), the flags 0 and
// NORM_IGNORECASE. A count of -1 (any negative count) means up to the NUL. Answers CSTR_* or 0
// with ERROR_INVALID_FLAGS or ERROR_INVALID_PARAMETER.
// NOTE: differs from Windows: the collation is ICU's root collation; lower case sorts before
// upper case at equal letters, digits compare character by character ("10" < "9"), and
// hyphens and apostrophes are not ignored.
int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR s1, int count1, LPCWSTR s2, int count2);
// Sort keys (LCMAP_SORTKEY, with NORM_IGNORECASE or not): the bytes of the text's key in dest,
// whose size is counted in bytes, as the platform does for this flag. Two keys compared byte by
// byte (memcmp over the shorter length, then the shorter first) order their texts as
// CompareStringW with the same flags does. The answer is the key's length in bytes with its
// terminating 0; a size of 0 answers the length needed; a size too small fails with
// ERROR_INSUFFICIENT_BUFFER. Other mappings fail with ERROR_INVALID_FLAGS.
// NOTE: differs from Windows: the key bytes are ICU's, not the platform's.
int WINAPI LCMapStringW(LCID locale, DWORD flags, LPCWSTR src, int srcCount, LPWSTR dest, int destCount);
}

#define MAP_FOLDDIGITS 0x00000080

extern "C" {
// MAP_FOLDDIGITS (the only mapping supported, else ERROR_INVALID_FLAGS): every decimal digit of
// any script (Arabic-Indic, Devanagari, fullwidth, mathematical, ...) becomes its ASCII digit, the
// rest is copied. A digit outside the basic plane (two units) becomes one, so the result may be
// shorter than the source. A count of -1 includes the terminating NUL; a size of 0 answers the
// length needed; a size too small fails with ERROR_INSUFFICIENT_BUFFER.
int WINAPI FoldStringW(DWORD flags, LPCWSTR src, int srcCount, LPWSTR dest, int destCount);
}
