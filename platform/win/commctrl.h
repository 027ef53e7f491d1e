// Common controls: the list-view messages the control library's list view answers.
#pragma once
#include "winuser.h"

#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETHEADER (LVM_FIRST + 31)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)

// The header control window of a report-style list view.
#define ListView_GetHeader(hwnd) reinterpret_cast<HWND>(SendMessageW((hwnd), LVM_GETHEADER, 0, 0))
#define ListView_GetItemCount(hwnd) static_cast<int>(SendMessageW((hwnd), LVM_GETITEMCOUNT, 0, 0))
