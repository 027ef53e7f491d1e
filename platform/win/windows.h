// The Win32 umbrella header.
#pragma once
#include "wintypes.h"
#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "fileapi.h"
#include "winnls.h"
#include "winuser.h"
#include "wingdi.h"
#include "winreg.h"
#include "winctrls.h"
#include "uxtheme.h"
#include "synchapi.h"
