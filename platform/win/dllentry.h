// The library entry of a plug-in built as an ELF shared object: a constructor and a destructor
// call the plug-in's DllMain with DLL_PROCESS_ATTACH and DLL_PROCESS_DETACH, as Windows's loader
// would. Compiled only into the shared library (CMake object library platform_win_dllentry).
// DllMain is exported: GetModuleHandleW finds a loaded module by it.
#pragma once
#include "wintypes.h"

extern "C" DLLEXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
