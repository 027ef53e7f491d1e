// User names (secur32).
#pragma once
#include "wintypes.h"

typedef enum {
  NameUnknown = 0,
  NameFullyQualifiedDN = 1,
  NameSamCompatible = 2,
  NameDisplay = 3,
} EXTENDED_NAME_FORMAT;

extern "C" {
// NameDisplay only: the user's display name (winsim::setUserDisplayName, by default the full-name
// field of the Linux account). size holds the buffer's length in characters; on success it is
// set to the name's length without the terminating zero. FALSE with ERROR_MORE_DATA (and size set
// to the length needed, zero included) for a buffer too small, ERROR_NONE_MAPPED when the user
// has no display name, ERROR_NOT_SUPPORTED for another format, ERROR_INVALID_PARAMETER for a null
// size.
BOOLEAN WINAPI GetUserNameExW(EXTENDED_NAME_FORMAT format, LPWSTR buffer, ULONG* size);
}
