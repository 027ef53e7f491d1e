// Kernel32 subset: last error, modules, the process and the library entry.
#pragma once
#include <cstdarg>

#include "winerror.h"
#include "wintypes.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))
#define ERROR_MR_MID_NOT_FOUND 317L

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
// The pseudo handle of the process itself.
HANDLE WINAPI GetCurrentProcess();
// The processors the process may run on and those of the system, bit n for processor n (those
// past the mask's width are left out). Only GetCurrentProcess() is known: another handle fails
// with ERROR_INVALID_HANDLE, a null mask with ERROR_INVALID_PARAMETER.
BOOL WINAPI GetProcessAffinityMask(HANDLE process, PDWORD_PTR processMask, PDWORD_PTR systemMask);
DWORD WINAPI GetTickCount();
// Suspends the calling thread.
void WINAPI Sleep(DWORD milliseconds);
// Logs the tone in the shown-dialog log (kind "Beep", text the frequency, flags the duration)
// and answers TRUE. NOTE: differs from Windows: no sound, and it does not wait for the duration.
BOOL WINAPI Beep(DWORD frequency, DWORD duration);
// Supported: FORMAT_MESSAGE_FROM_SYSTEM with FORMAT_MESSAGE_IGNORE_INSERTS, for the language
// 0 or MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) (the user's default: the texts are English, and
// end with CR LF as the system's do), into a caller's buffer of size characters. Answers the
// length; 0 with ERROR_MR_MID_NOT_FOUND for a code without a text here (the error numbers of
// winerror.h have one), ERROR_INSUFFICIENT_BUFFER when it does not fit, ERROR_INVALID_PARAMETER
// for other flags. Arguments are not supported and must be null.
DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                            DWORD size, va_list* arguments);
}
