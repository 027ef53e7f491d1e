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
}
