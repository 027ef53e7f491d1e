// Critical sections.
#pragma once
#include "wintypes.h"

// NOTE: differs from Windows: an opaque record over a recursive mutex, which
// InitializeCriticalSection allocates and DeleteCriticalSection frees; no spin count, no
// debug info. As on Windows the owning thread may enter again.
typedef struct _RTL_CRITICAL_SECTION {
  void* mutex;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

extern "C" {
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
}
