// Kernel32 subset: the identity of processes, to tell whether another one still runs.
#pragma once
#include "fileapi.h"
#include "winerror.h"
#include "wintypes.h"

#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
#define PROCESS_QUERY_INFORMATION 0x0400
#define STILL_ACTIVE 259

extern "C" {
DWORD WINAPI GetCurrentProcessId();
// A handle on the running process of that id (GetCurrentProcessId's number), for the two
// query rights above; close it with CloseHandle. ERROR_INVALID_PARAMETER when no process has the
// id, ERROR_ACCESS_DENIED for other rights.
// NOTE: differs from Windows: a process that has ended is not found, even while its parent has
// not collected it yet (Windows finds one as long as a handle of it is open).
HANDLE WINAPI OpenProcess(DWORD access, BOOL inheritHandle, DWORD processId);
// STILL_ACTIVE while the process runs. NOTE: differs from Windows: the exit code of a process
// that ended after OpenProcess is not known here: FALSE with ERROR_ACCESS_DENIED.
BOOL WINAPI GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// The process's creation time (UTC, to the clock tick of the system) and the processor time it
// spent in the kernel and in user mode; the exit time is 0 while it runs. Of
// GetCurrentProcess() too. A null pointer is ERROR_INVALID_PARAMETER, as on Windows.
BOOL WINAPI GetProcessTimes(HANDLE process, LPFILETIME creation, LPFILETIME exit, LPFILETIME kernel, LPFILETIME user);
}
