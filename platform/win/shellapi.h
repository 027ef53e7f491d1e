// Shell execution.
#pragma once
#include "wintypes.h"

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1

// Errors ShellExecuteW answers (values up to 32).
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

extern "C" {
// Never launches a program: logs the request (winsim shown log, kind "ShellExecuteW": caption the
// verb, text the file, flags the show command) and answers the next scripted "ShellExecuteW"
// answer's code when there is one. Otherwise answers 42 (success, above 32) for the verb "open"
// or none on an existing file or folder (the path mapped as every file access is), SE_ERR_FNF
// for a missing or empty path and SE_ERR_NOASSOC for any other verb.
// NOTE: differs from Windows: parameters and working folder are recorded nowhere.
HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT showCommand);
}
