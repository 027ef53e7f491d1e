// Shell folders.
#pragma once
#include "wintypes.h"
#include "winerror.h"

#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

extern "C" {
// Folders lie in the platform's profile (winsim::setProfileDir): AppData\Roaming,
// AppData\Local and ProgramData, created on first use. path must hold MAX_PATH characters.
// E_INVALIDARG for any other folder id.
HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
}

// Item lists of the shell's namespace: here each stands for one path.
typedef struct _ITEMIDLIST ITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCUITEMID_CHILD;
typedef const PCUITEMID_CHILD* PCUITEMID_CHILD_ARRAY;

// Exported by the library "shell32.dll" that LoadLibraryW gives; callers look them up with
// GetProcAddress.
extern "C" {
// The item list of an existing file or folder (the path mapped as every file access is); null
// when nothing is there. Free it with ILFree.
PIDLIST_ABSOLUTE WINAPI ILCreateFromPathW(LPCWSTR path);
void WINAPI ILFree(PIDLIST_ABSOLUTE list);
// Never opens a window: logs the request (winsim shown log, kind "SHOpenFolderAndSelectItems",
// text the folder's item path, flags the count of selected items) and answers S_OK;
// E_INVALIDARG for a null folder. Selected items are not supported (count must be 0).
HRESULT WINAPI SHOpenFolderAndSelectItems(PCIDLIST_ABSOLUTE folder, UINT count, PCUITEMID_CHILD_ARRAY items,
                                          DWORD flags);
}
typedef PIDLIST_ABSOLUTE(WINAPI* ILCreateFromPathWProc)(LPCWSTR path);
typedef void(WINAPI* ILFreeProc)(PIDLIST_ABSOLUTE list);
typedef HRESULT(WINAPI* SHOpenFolderAndSelectItemsProc)(PCIDLIST_ABSOLUTE folder, UINT count,
                                                        PCUITEMID_CHILD_ARRAY items, DWORD flags);
