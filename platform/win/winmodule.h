// Module records of the stand-in, for the library entry of a plug-in.
#pragma once
#include "wintypes.h"

namespace winsim {
// The module that contains the given code or data address, registered for GetProcAddress and
// GetModuleFileNameW; null when the address lies in no loaded object.
HMODULE moduleForAddress(const void* address);
}
