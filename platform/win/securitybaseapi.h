// Security subset: built-in group SIDs and the token membership test.
#pragma once
#include "winbase.h"
#include "winerror.h"
#include "wintypes.h"

typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;
typedef void* PSID;

#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020L
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220L

extern "C" {
// A SID of up to 8 sub-authorities (the first count of the eight given); free it with FreeSid.
BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                                     DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid);
PVOID WINAPI FreeSid(PSID sid);
// With a null token, the process's own. The process is a member of S-1-5-32-544 (built-in
// Administrators) while winsim::setAdministrator says so (by default: running as root), and
// of no other group. A token other than null fails with ERROR_INVALID_HANDLE.
BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember);

// Answers FALSE in wow64: no process here is a 32-bit one on a 64-bit Windows. Reached through
// GetProcAddress of GetModuleHandleW(u"kernel32"), as callers look it up.
BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64);
}
