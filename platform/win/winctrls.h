// Styles, messages and records of the standard window controls: edits, list boxes, combo boxes
// and the owner-drawn items of both lists.
#pragma once
#include "wintypes.h"
#include "windef.h"

// --- clipboard messages of edits ---
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303

// --- edits ---
#define ES_LEFT 0x0000L
// Alignment is a value in the low two bits, not a set of flags: ES_LEFT is zero, so it is found by
// masking the style with 3 and comparing the result, never by testing a bit.
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_WANTRETURN 0x1000L
#define EM_GETSEL 0x00B0
#define EM_SETRECT 0x00B3
#define EM_GETMARGINS 0x00D4
#define EM_LINEFROMCHAR 0x00C9
#define EM_LINEINDEX 0x00BB
#define EM_GETLINECOUNT 0x00BA

// --- list boxes ---
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
// The two owner-draw styles are separate bits; either one marks a list whose items are drawn by
// the owner from the record below.
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_NODATA 0x2000L
#define LB_ERR (-1)
#define LB_ADDSTRING 0x0180
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_SETCOUNT 0x01A7
#define LB_ITEMFROMPOINT 0x01A9

// --- combo boxes ---
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// CBS_DROPDOWNLIST is CBS_SIMPLE and CBS_DROPDOWN together (1 | 2), so the kind of combo box is
// the style masked with 3; a test of the CBS_DROPDOWN bit alone also matches a drop-down list.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_HASSTRINGS 0x0200L
#define CB_ERR (-1)
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_GETDROPPEDWIDTH 0x015F
#define CB_SETDROPPEDWIDTH 0x0160

// --- owner-drawn items (WM_DRAWITEM) ---
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
// Item states are bits that come together: a selected item that has the focus has itemState
// ODS_SELECTED | ODS_FOCUS, which is 0x0011.
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_FOCUS 0x0010
#define ODS_COMBOBOXEDIT 0x1000

// CtlType is ODT_LISTBOX or ODT_COMBOBOX, itemAction holds ODA_ bits, itemState holds ODS_ bits,
// and rcItem is the item's rectangle in the coordinates of hDC.
typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
