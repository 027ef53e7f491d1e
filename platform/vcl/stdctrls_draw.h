// Drawing shared by the standard controls' sources (not a unit of the control library).
#pragma once
#include <string>

#include "Controls.hpp"

namespace stdctrls {
// The caret stop nearest to i in the step's direction: a character beyond the basic plane (a
// surrogate pair) is one step for the caret and for Backspace and Delete, as in Windows' edit.
inline int charStop(const std::u16string& t, int i, int step) {
  const bool inPair = i > 0 && i < static_cast<int>(t.size()) && t[static_cast<std::size_t>(i - 1)] >= 0xD800 &&
                      t[static_cast<std::size_t>(i - 1)] <= 0xDBFF && t[static_cast<std::size_t>(i)] >= 0xDC00 &&
                      t[static_cast<std::size_t>(i)] <= 0xDFFF;
  return inPair ? i + step : i;
}

// A canvas over a device context for the time of a paint.
struct DCCanvas {
  explicit DCCanvas(HDC dc) { canvas.Handle = dc; }
  ~DCCanvas() { canvas.Handle = nullptr; }
  TCanvas canvas;
};

// A one-pixel frame, `top` above and left, `bottom` below and right; the rectangle shrinks by one.
void frame3D(TCanvas* c, TRect& r, TColor top, TColor bottom);
// The native frame of a window of the given size: two 3-D lines with Ctl3D, else one dark line.
void paintWindowFrame(HDC dc, int width, int height, bool ctl3D);
// WM_NCPAINT of a framed control: on the DC it carries (kNcPaintOnDC), else the control is
// invalidated so the frame comes with the next paint.
void ncPaint(TWinControl* control, const TMessage& m, bool ctl3D);
// One line of edit text at (x, y): the selected part [selFrom, selTo) on the highlight colour,
// and the caret before character `caret` (-1: none).
void drawEditLine(TCanvas* c, int x, int y, int lineHeight, const UnicodeString& text, int selFrom, int selTo,
                  int caret, bool showSel, bool showCaret, TColor textColor);
}  // namespace stdctrls
