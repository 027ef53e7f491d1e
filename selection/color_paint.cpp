/*
 * Paints selection colours and gradients on a canvas: R, G, B, A values become GDI+ ARGB or
 * Windows colour values. Translucent swatches go through the shared paint canvas between
 * BeginPaint and EndPaint, and gradient bars through the flat GDI+ functions on a Graphics made
 * from the canvas handle. A hatch or checker background is painted before the colour, so that
 * translucent colours show over it.
 */
#include "selection/color_paint.h"

#include <dxGpPaintCanvas.hpp>
#include <gdiplusflat.h>
#include <windows.h>

#include <vector>

#include "common/base/cmpt_common.h"

namespace {

// R, G, B, A bytes as GDI+'s 0xAARRGGBB.
ARGB gdipColor(std::uint32_t rgba) {
  // R and B trade places while G and A stay: 0x80332211 (R 0x11, G 0x22, B 0x33, A 0x80) becomes
  // 0x80112233.
  return (rgba & 0xFF000000u) | ((rgba & 0xFF) << 16) | (rgba & 0xFF00) | ((rgba >> 16) & 0xFF);
}

Byte alphaOf(std::uint32_t rgba) { return static_cast<Byte>(rgba >> 24); }

}  // namespace

// A Windows colour value keeps R in its low byte as this format does, so dropping the alpha byte
// is enough: 0x80332211 gives 0x332211.
TColor rgbaToColorRef(std::uint32_t rgba) { return static_cast<TColor>(rgba & 0xFFFFFFu); }

void fillRectAlpha(TCanvas* canvas, const TRect& rect, TColor pen, TColor brush, int penWidth, Byte penAlpha,
                   Byte brushAlpha) {
  TdxGPCanvas* paint = dxGPPaintCanvas();
  paint->BeginPaint(canvas->GetHandle(), rect);
  try {
    paint->Rectangle(rect, pen, brush, static_cast<float>(penWidth), psSolid, penAlpha, brushAlpha);
  } catch (...) {
    paint->EndPaint();
    throw;
  }
  paint->EndPaint();
}

void drawColorSwatch(TCanvas* canvas, const TRect& rect, std::uint32_t rgba, bool enabled) {
  const TColor fill = rgbaToColorRef(rgba);
  // A colour with alpha 0 is framed from grey instead, so a fill that cannot be seen still gets a
  // visible frame.
  const TColor frame = alphaOf(rgba) != 0 ? shadeColor(fill, -60) : shadeColor(static_cast<TColor>(0xBFBFBF), -60);
  Byte penAlpha = 255, brushAlpha = alphaOf(rgba);
  if (!enabled) {
    penAlpha = 127;
    // A disabled swatch halves the fill's alpha (200 gives 100) and draws the frame and the hatch
    // at 127.
    brushAlpha = static_cast<Byte>(alphaOf(rgba) / 2);
  }
  // The hatch is drawn first, so the translucent fill lies over it.
  if (alphaOf(rgba) != 255)
    dxGpFillHatch(canvas->GetHandle(), rect, static_cast<TColor>(0xBFBFBF), static_cast<TColor>(0xFFFFFF), 3, penAlpha,
                  penAlpha);
  fillRectAlpha(canvas, rect, frame, fill, 1, penAlpha, brushAlpha);
}

void drawGradientBar(TCanvas* canvas, const TRect& rect, const predicate::Gradient& gradient) {
  if (rect.Right == rect.Left || rect.Bottom == rect.Top) return;
  const auto& points = gradient.points;
  const std::size_t n = points.size();
  const auto left = static_cast<REAL>(rect.Left), top = static_cast<REAL>(rect.Top);
  const auto right = static_cast<REAL>(rect.Right), height = static_cast<REAL>(rect.Bottom - rect.Top);
  GpGraphics* g = nullptr;
  // Every path after this reaches GdipDeleteGraphics; when no Graphics can be made, nothing is
  // painted.
  if (GdipCreateFromHDC(canvas->GetHandle(), &g) != Ok) return;
  if (n == 1) {
    GpSolidFill* b = nullptr;
    if (GdipCreateSolidFill(gdipColor(points[0].color), &b) == Ok) {
      GdipFillRectangle(g, asBrush(b), left, top, right - left, height);
      GdipDeleteBrush(asBrush(b));
    }
  } else if (gradient.type != predicate::GradientType::Continuous) {
    // The bands are equal and the last one runs to the right edge, so float steps leave no gap:
    // 100 pixels and 3 points give bands 33.33 wide.
    const REAL w = (right - left) / static_cast<REAL>(n);
    REAL x = left;
    for (std::size_t i = 0; i < n; ++i) {
      GpSolidFill* b = nullptr;
      if (GdipCreateSolidFill(gdipColor(points[i].color), &b) != Ok) continue;
      GdipFillRectangle(g, asBrush(b), x, top, i + 1 == n ? right - x : w, height);
      GdipDeleteBrush(asBrush(b));
      x += w;
    }
  } else {
    // The brush spans one pixel beyond the rectangle on each side, so the filled area lies within
    // a single span of the blend.
    const GpRectF grown{left - 1, top - 1, right - left + 2, height + 2};
    GpLineGradient* b = nullptr;
    if (GdipCreateLineBrushFromRect(&grown, 0, 0, LinearGradientModeHorizontal, WrapModeTile, &b) == Ok) {
      std::vector<ARGB> colors;
      std::vector<REAL> positions;
      for (std::size_t i = 0; i < n; ++i) {
        colors.push_back(gdipColor(points[i].color));
        // Points sit evenly by index, not by value: 3 points give positions 0, 0.5 and 1.
        positions.push_back(static_cast<REAL>(i) / static_cast<REAL>(n - 1));
      }
      GdipSetLinePresetBlend(b, colors.data(), positions.data(), static_cast<INT>(n));  // refused without points
      GdipSetLineGammaCorrection(b, TRUE);
      GdipFillRectangleI(g, asBrush(b), rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
      GdipDeleteBrush(asBrush(b));
    }
  }
  GdipDeleteGraphics(g);
}

bool hasTransparency(const predicate::Gradient& gradient) {
  if (gradient.points.empty()) return true;
  for (const auto& p : gradient.points)
    if (alphaOf(p.color) != 255) return true;
  return false;
}

void checkerBrush(TCanvas* canvas, const TRect& rect, TColor background, TColor pattern) {
  static HBRUSH brush = [] {
    const BYTE rows[12] = {0xE3, 0, 0xE3, 0, 0xE3, 0, 0x1C, 0, 0x1C, 0, 0x1C, 0};
    HBITMAP bits = CreateBitmap(6, 6, 1, 1, rows);
    HBRUSH b = CreatePatternBrush(bits);
    DeleteObject(bits);
    return b;
  }();
  HDC dc = canvas->GetHandle();
  // The brush is monochrome, so the context's text and background colours give its two colours.
  SetTextColor(dc, static_cast<COLORREF>(pattern));
  SetBkColor(dc, static_cast<COLORREF>(background));
  const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  FillRect(dc, &r, brush);
}

void drawGradientSwatch(TCanvas* canvas, const TRect& rect, const predicate::Gradient& gradient) {
  // The checker goes down first, then the bar blending over it, then the frame on top.
  if (hasTransparency(gradient))
    checkerBrush(canvas, rect, static_cast<TColor>(0xFFFFFF), static_cast<TColor>(0xBFBFBF));
  drawGradientBar(canvas, rect, gradient);
  frameRect(canvas->GetHandle(), RECT{rect.Left, rect.Top, rect.Right, rect.Bottom}, static_cast<TColor>(0x808080));
}
