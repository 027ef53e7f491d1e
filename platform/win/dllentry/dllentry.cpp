/*
 * Runs DllMain at load and at unload with the module owning a static's address, then reports the
 * unloaded library detached.
 */
#include "../dllentry.h"
#include "../winbase.h"
#include "../winmodule.h"

namespace {
HINSTANCE self() {
  static const char anchor = 0;
  return winsim::moduleForAddress(&anchor);
}

__attribute__((constructor)) void carbonetAttach() { DllMain(self(), DLL_PROCESS_ATTACH, nullptr); }
__attribute__((destructor)) void carbonetDetach() {
  DllMain(self(), DLL_PROCESS_DETACH, nullptr);
  static const char anchor = 0;
  winsim::libraryDetached(winsim::loadedObjectOf(&anchor));
}
}  // namespace
