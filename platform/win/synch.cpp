// Critical sections over recursive mutexes.
#include <mutex>

#include "synchapi.h"

extern "C" {

// Must be called before Enter or Leave. Delete must come after the last Leave. Delete resets the
// pointer, so a second Delete only deletes null.
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) { section->mutex = new std::recursive_mutex; }
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) { static_cast<std::recursive_mutex*>(section->mutex)->lock(); }
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) { static_cast<std::recursive_mutex*>(section->mutex)->unlock(); }
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
  delete static_cast<std::recursive_mutex*>(section->mutex);
  section->mutex = nullptr;
}

}  // extern "C"
