// Module records of the stand-in, for the library entry of a plug-in.
#pragma once
#include <string>

#include "wintypes.h"

namespace winsim {
// The module that contains the given code or data address, registered for GetProcAddress and
// GetModuleFileNameW; null when the address lies in no loaded object.
HMODULE moduleForAddress(const void* address);
// The system libraries the platform itself provides by name: "shell32.dll" for LoadLibraryW,
// "kernel32" for GetModuleHandleW (with or without ".dll", without case); null for others.
HMODULE systemLibrary(const std::u16string& name);
// The load address of the loaded object (the executable or a library) that holds the address,
// which tells loaded libraries apart; null when none holds it. It registers no module.
const void* loadedObjectOf(const void* address);
// A library's entry reports its detach once DllMain was told of it (DLL_PROCESS_DETACH), before its
// code is unmapped: each listener drops what it holds of that library (its run-time classes).
using DetachListener = void (*)(const void* library);  // the library's loadedObjectOf
void addDetachListener(DetachListener listener);
void libraryDetached(const void* library);
}
