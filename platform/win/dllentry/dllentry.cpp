#include "../dllentry.h"
#include "../winbase.h"
#include "../winmodule.h"

namespace {
HINSTANCE self() {
  static const char anchor = 0;
  return winsim::moduleForAddress(&anchor);
}

__attribute__((constructor)) void carbonetAttach() { DllMain(self(), DLL_PROCESS_ATTACH, nullptr); }
__attribute__((destructor)) void carbonetDetach() { DllMain(self(), DLL_PROCESS_DETACH, nullptr); }
}  // namespace
