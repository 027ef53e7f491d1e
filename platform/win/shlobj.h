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
