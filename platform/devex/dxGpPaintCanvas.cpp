/*
 * Paints with the GDI+ flat API on a device context. Colours become ARGB with a per-call alpha,
 * and every shape is built from solid rectangles through fillRect, which creates and deletes a
 * brush for each fill. The shared canvas only remembers the DC between BeginPaint and EndPaint.
 * Rectangle opens its own Graphics object on that DC for each call and deletes it at the end.
 */
#include "dxGpPaintCanvas.hpp"

#include <gdiplusflat.h>

#include <algorithm>
#include <cmath>

#include <SysUtils.hpp>

namespace {

ARGB argbOf(TColor color, Byte alpha) {
  // ColorToRGB resolves system colours; a TColor keeps red in the low byte while ARGB wants it in
  // bits 16 to 23, so red and blue swap places. For example, clRed 0x0000FF with alpha 128 gives
  // 0x80FF0000.
  const auto c = static_cast<DWORD>(ColorToRGB(color));
  return (ARGB(alpha) << 24) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void fillRect(GpGraphics* g, ARGB color, int x, int y, int w, int h) {
  // Empty sizes and fully transparent colours return before any GDI+ object is made.
  if (w <= 0 || h <= 0 || (color >> 24) == 0) return;
  GpSolidFill* b = nullptr;
  if (GdipCreateSolidFill(color, &b) != Ok) return;
  GdipFillRectangleI(g, asBrush(b), x, y, w, h);
  GdipDeleteBrush(asBrush(b));
}

}  // namespace

void TdxGPCanvas::BeginPaint(HDC DC, const TRect& R) {
  if (dc_) throw EInvalidOperation(u"The paint canvas is painting already");
  // Only the DC is kept; the rectangle is checked for inversion but not stored.
  if (R.Right < R.Left || R.Bottom < R.Top) throw EInvalidOperation(u"The paint canvas needs a rectangle");
  dc_ = DC;
}

void TdxGPCanvas::EndPaint() {
  if (!dc_) throw EInvalidOperation(u"The paint canvas is not painting");
  dc_ = nullptr;
}

void TdxGPCanvas::Rectangle(const TRect& R, TColor PenColor, TColor BrushColor, float PenWidth, TPenStyle PenStyle,
                            Byte PenAlpha, Byte BrushAlpha) {
  if (!dc_) throw EInvalidOperation(u"The paint canvas is not painting");
  GpGraphics* g = nullptr;
  if (GdipCreateFromHDC(dc_, &g) != Ok) return;
  const int w = R.Right - R.Left, h = R.Bottom - R.Top;
  // The width is rounded, then clamped to half the smaller side plus one. For a 20x10 rectangle
  // with a width of 2.6, pen is 3: the top band is rows 0 to 2, the bottom band rows 7 to 9, the
  // sides 3 columns each over 4 rows, and the inside 14x4.
  const int pen = PenStyle == psClear ? 0 : std::clamp(static_cast<int>(std::lround(PenWidth)), 0, std::min(w, h) / 2 + 1);
  const ARGB p = argbOf(PenColor, PenAlpha);
  fillRect(g, p, R.Left, R.Top, w, std::min(pen, h));                              // top
  fillRect(g, p, R.Left, R.Bottom - pen, w, h > pen ? pen : 0);                     // bottom
  fillRect(g, p, R.Left, R.Top + pen, std::min(pen, w), h - 2 * pen);               // left
  fillRect(g, p, R.Right - pen, R.Top + pen, w > pen ? pen : 0, h - 2 * pen);       // right
  fillRect(g, argbOf(BrushColor, BrushAlpha), R.Left + pen, R.Top + pen, w - 2 * pen, h - 2 * pen);
  GdipDeleteGraphics(g);
}

TdxGPCanvas* dxGPPaintCanvas() {
  static TdxGPCanvas canvas;
  return &canvas;
}

void dxGpFillHatch(HDC DC, const TRect& R, TColor Color1, TColor Color2, int Step, Byte Alpha1, Byte Alpha2) {
  if (Step <= 0) return;
  GpGraphics* g = nullptr;
  if (GdipCreateFromHDC(DC, &g) != Ok) return;
  const ARGB c1 = argbOf(Color1, Alpha1), c2 = argbOf(Color2, Alpha2);
  for (int y = R.Top, row = 0; y < R.Bottom; y += Step, ++row)
    for (int x = R.Left, col = 0; x < R.Right; x += Step, ++col)
      fillRect(g, (row + col) % 2 ? c2 : c1, x, y, std::min(Step, R.Right - x), std::min(Step, R.Bottom - y));
  GdipDeleteGraphics(g);
}
