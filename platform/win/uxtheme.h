// The visual-styles library "UXTHEME.DLL", loaded at run time: LoadLibraryW finds it only while
// visual styles are on (winsim::setVisualStyles), and GetProcAddress gives its three entry points.
#pragma once
#include <string>

#include "wintypes.h"
#include "windef.h"

typedef void* HTHEME;

extern "C" {
// Loads one of the platform's own system libraries by name (case-insensitive; "UXTHEME.DLL").
// NULL with ERROR_MOD_NOT_FOUND for any other name, or for the theme library while visual
// styles are off. Each successful call counts a reference.
HMODULE WINAPI LoadLibraryW(LPCWSTR name);
// Drops a reference; FALSE with ERROR_INVALID_HANDLE for a handle that LoadLibraryW did not give.
BOOL WINAPI FreeLibrary(HMODULE module);
}

// The library's entry points, as GetProcAddress answers them.
typedef HTHEME(WINAPI* OpenThemeDataProc)(HWND hwnd, LPCWSTR classList);
typedef HRESULT(WINAPI* CloseThemeDataProc)(HTHEME theme);
typedef HRESULT(WINAPI* DrawThemeBackgroundProc)(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                                 const RECT* clip);

namespace winsim {
void setVisualStyles(bool on);
bool visualStyles();
// The theme handles open now (OpenThemeData minus CloseThemeData), and the last drawing call as
// "class part state left,top,right,bottom".
int openThemes();
std::string lastThemeDrawing();
}  // namespace winsim
