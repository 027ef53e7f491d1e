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

// SHFileOperationW
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
#define FOF_SILENT 0x0004
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_NOERRORUI 0x0400

typedef WORD FILEOP_FLAGS;
typedef struct _SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // paths, each ended by a zero, the list by one more
  LPCWSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

extern "C" {
// Never launches a program: logs the request (winsim shown log, kind "ShellExecuteW": caption the
// verb, text the file, flags the show command) and answers the next scripted "ShellExecuteW"
// answer's code when there is one. Otherwise answers 42 (success, above 32) for the verb "open"
// or none on an existing file or folder (the path mapped as every file access is), SE_ERR_FNF
// for a missing or empty path and SE_ERR_NOASSOC for any other verb.
// NOTE: differs from Windows: parameters and working folder are recorded nowhere.
HINSTANCE WINAPI ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT showCommand);

// Supported: FO_DELETE of files and folders (with all their content) with FOF_NOCONFIRMATION
// and without FOF_ALLOWUNDO; anything else answers ERROR_NOT_SUPPORTED and deletes nothing.
// Nothing is deleted when one path is missing (ERROR_FILE_NOT_FOUND) or a file under it is held
// open without delete sharing (ERROR_SHARING_VIOLATION). 0 on success.
// NOTE: differs from Windows: no dialog is ever shown, with or without FOF_SILENT/FOF_NOERRORUI.
int WINAPI SHFileOperationW(LPSHFILEOPSTRUCTW operation);

// Never asks a real association: logs the request (kind "FindExecutableW", text the file) and
// answers the next scripted "FindExecutableW" answer (its code, and its text as the program's
// path). Unscripted: SE_ERR_FNF for a missing file, else SE_ERR_NOASSOC with an empty result.
// The result buffer holds MAX_PATH characters.
HINSTANCE WINAPI FindExecutableW(LPCWSTR file, LPCWSTR directory, LPWSTR result);
}
