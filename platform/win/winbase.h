// Kernel32 subset: last error, modules and the library entry.
#pragma once
#include "winerror.h"
#include "wintypes.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

extern "C" {
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD code);

// NULL answers the executable's module, whose exports GetProcAddress finds in the process's
// global symbol scope (dlopen(nullptr)). Named modules are those already loaded (RTLD_NOLOAD).
HMODULE WINAPI GetModuleHandleW(LPCWSTR name);
// Looks the name up with dlsym. NULL with ERROR_PROC_NOT_FOUND when the module lacks it,
// ERROR_INVALID_HANDLE for a handle that is no module.
// NOTE: differs from Windows: dlsym also finds names of the module's dependencies; names that a
// library of the host system defines (the C library's select, ...) are refused.
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
// The module's file as a Windows path (Z:\...). Truncates to size - 1 characters with a NUL,
// answers size and sets ERROR_INSUFFICIENT_BUFFER when the path does not fit.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// NOTE: differs from Windows: ends the process with exit() so that sanitizers can report.
[[noreturn]] void WINAPI ExitProcess(UINT code);
DWORD WINAPI GetTickCount();
// Suspends the calling thread.
void WINAPI Sleep(DWORD milliseconds);
// Logs the tone in the shown-dialog log (kind "Beep", text the frequency, flags the duration)
// and answers TRUE. NOTE: differs from Windows: no sound, and it does not wait for the duration.
BOOL WINAPI Beep(DWORD frequency, DWORD duration);
}
