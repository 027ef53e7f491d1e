// Win32 error numbers and HRESULTs, with the real values.
#pragma once
#include "wintypes.h"

// ERROR_SUCCESS and NO_ERROR are both 0, so either compares equal to a success result.
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NONE_MAPPED 1332L

#define S_OK (static_cast<HRESULT>(0L))
// S_FALSE is a success code: SUCCEEDED(S_FALSE) holds, so callers that must tell it apart from
// S_OK compare the value itself.
#define S_FALSE (static_cast<HRESULT>(1L))
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001L))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002L))
#define E_POINTER (static_cast<HRESULT>(0x80004003L))
#define E_FAIL (static_cast<HRESULT>(0x80004005L))
// Equals HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), since 87 is 0x57.
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057L))
// Only the sign bit decides success or failure.
#define SUCCEEDED(hr) ((static_cast<HRESULT>(hr)) >= 0)
#define FAILED(hr) ((static_cast<HRESULT>(hr)) < 0)
// Zero and negative values pass through unchanged, so ERROR_SUCCESS maps to S_OK; a positive code
// keeps its low 16 bits under facility 7 with the sign bit set, so ERROR_ACCESS_DENIED (5) gives
// 0x80070005.
#define HRESULT_FROM_WIN32(x) \
  ((static_cast<HRESULT>(x)) <= 0 ? (static_cast<HRESULT>(x)) \
                                  : (static_cast<HRESULT>(((x) & 0x0000FFFF) | (7 << 16) | 0x80000000)))
