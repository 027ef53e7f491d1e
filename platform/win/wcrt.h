// Wide-character entry points of the C run-time that take Windows paths.
#pragma once
#include <cstdio>

#include "wintypes.h"

extern "C" {
// Opens a file by its Windows path with a stdio mode ("rb", "wb", "a" ...). Supported: the
// modes fopen takes, plus the run-time's 't' (dropped; text and binary are the same here).
// Answers null with errno set when the path is null or empty or the file cannot be opened.
// NOTE: differs from Windows: no share modes; the file is not known to CreateFileW's sharing.
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
}
