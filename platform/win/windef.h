// Geometry and GDI handle types shared by user32 and gdi32.
#pragma once
#include "wintypes.h"

typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);

typedef DWORD COLORREF;
typedef COLORREF* LPCOLORREF;

// GDI handles: pointers to tagged objects of the GDI stand-in, checked on every entry.
typedef struct HPEN__* HPEN;
typedef struct HBRUSH__* HBRUSH;
typedef struct HFONT__* HFONT;
typedef struct HBITMAP__* HBITMAP;
typedef struct HRGN__* HRGN;
typedef struct HICON__* HICON;
typedef struct HPALETTE__* HPALETTE;

#define RGB(r, g, b)                                                                   \
  (static_cast<COLORREF>((static_cast<BYTE>(r)) | ((static_cast<WORD>(static_cast<BYTE>(g))) << 8) | \
                         ((static_cast<DWORD>(static_cast<BYTE>(b))) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE((static_cast<WORD>(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
