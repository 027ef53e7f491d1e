// System types: TPoint, TSize and TRect, layout-compatible with POINT, SIZE and RECT.
#pragma once
#include <windows.h>

// Each coordinate is one LONG with two spellings in an anonymous union, so X and x share storage
// and writing either changes both.
struct TPoint {
  union {
    LONG X;
    LONG x;
  };
  union {
    LONG Y;
    LONG y;
  };
  TPoint() : X(0), Y(0) {}
  TPoint(int ax, int ay) : X(ax), Y(ay) {}
  // The constructor from POINT and the conversion back are both implicit, so a TPoint can be
  // passed where a POINT is expected and the other way round.
  TPoint(const POINT& p) : X(p.x), Y(p.y) {}
  operator POINT() const { return POINT{X, Y}; }
  friend bool operator==(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }
};

struct TSize {
  union {
    LONG cx;
    LONG Width;
  };
  union {
    LONG cy;
    LONG Height;
  };
  TSize() : cx(0), cy(0) {}
  TSize(int w, int h) : cx(w), cy(h) {}
  TSize(const SIZE& s) : cx(s.cx), cy(s.cy) {}
  operator SIZE() const { return SIZE{cx, cy}; }
  friend bool operator==(const TSize& a, const TSize& b) { return a.cx == b.cx && a.cy == b.cy; }
};

// The four edges are declared in RECT's order (left, top, right, bottom), which rect() relies on
// when it reinterprets this struct as a RECT.
struct TRect {
  union {
    LONG Left;
    LONG left;
  };
  union {
    LONG Top;
    LONG top;
  };
  union {
    LONG Right;
    LONG right;
  };
  union {
    LONG Bottom;
    LONG bottom;
  };
  TRect() : Left(0), Top(0), Right(0), Bottom(0) {}
  TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
  TRect(const TPoint& topLeft, const TPoint& bottomRight)
      : Left(topLeft.X), Top(topLeft.Y), Right(bottomRight.X), Bottom(bottomRight.Y) {}
  TRect(const RECT& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
  operator RECT() const { return RECT{Left, Top, Right, Bottom}; }
  // As a RECT for the Win32 calls (same layout).
  RECT* rect() { return reinterpret_cast<RECT*>(this); }
  const RECT* rect() const { return reinterpret_cast<const RECT*>(this); }

  // Width and Height are not clamped: Rect(30, 0, 10, 0).Width() gives -20.
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  TPoint TopLeft() const { return TPoint(Left, Top); }
  TPoint BottomRight() const { return TPoint(Right, Bottom); }
  // A rectangle with zero or negative width or height is empty; Rect(5, 5, 5, 9) is empty.
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Right and bottom edges excluded, as PtInRect.
  bool Contains(const TPoint& p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  void Offset(int dx, int dy) { Left += dx; Right += dx; Top += dy; Bottom += dy; }
  // Each side moves out by dx or dy, so the width grows by 2*dx: Rect(10, 10, 20, 20).Inflate(2,
  // 3) gives (8, 7, 22, 23), and negative values shrink it.
  void Inflate(int dx, int dy) { Left -= dx; Right += dx; Top -= dy; Bottom += dy; }
  friend bool operator==(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  }
};

// Only the sizes are checked, not the field order.
static_assert(sizeof(TPoint) == sizeof(POINT) && sizeof(TSize) == sizeof(SIZE) && sizeof(TRect) == sizeof(RECT));

inline TRect Rect(int l, int t, int r, int b) { return TRect(l, t, r, b); }
inline TPoint Point(int x, int y) { return TPoint(x, y); }
// Takes a width and height instead of far edges: Bounds(10, 20, 30, 40) gives Right 40 and Bottom
// 60.
inline TRect Bounds(int l, int t, int w, int h) { return TRect(l, t, l + w, t + h); }
