// GDI+ fills over a bitmap's device context: status codes, pixel-centre coverage, alpha over
// what is there, the preset blend and its refusal; the paint canvas's frame, fill and begin/end.
#include <gtest/gtest.h>

#include <dxGpPaintCanvas.hpp>
#include <gdiplusflat.h>

#include <memory>

#include <Graphics.hpp>

#include "support/filled_bitmap.h"
#include <SysUtils.hpp>

namespace {

std::unique_ptr<TBitmap> white(int w, int h) { return testing_support::filledBitmap(w, h, clWhite); }

TEST(GdiPlus, StatusCodesAndSolidFills) {
  GpGraphics* g = nullptr;
  EXPECT_EQ(GdipCreateFromHDC(nullptr, &g), InvalidParameter);
  auto b = white(10, 4);
  HDC dc = b->GetCanvas()->GetHandle();
  ASSERT_EQ(GdipCreateFromHDC(dc, &g), Ok);
  GpSolidFill* red = nullptr;
  ASSERT_EQ(GdipCreateSolidFill(0x80FF0000u, &red), Ok);  // half-transparent red
  EXPECT_EQ(GdipFillRectangle(g, nullptr, 0, 0, 1, 1), InvalidParameter);
  // Pixels whose centres lie in [1.4, 3.6): 1, 2 and 3.
  EXPECT_EQ(GdipFillRectangle(g, asBrush(red), 1.4f, 0, 2.2f, 4), Ok);
  const TColor half = static_cast<TColor>(0x7F7FFF);
  EXPECT_EQ(b->GetCanvas()->GetPixel(0, 0), clWhite);
  EXPECT_EQ(b->GetCanvas()->GetPixel(1, 0), half);
  EXPECT_EQ(b->GetCanvas()->GetPixel(3, 3), half);
  EXPECT_EQ(b->GetCanvas()->GetPixel(4, 0), clWhite);
  EXPECT_EQ(GdipDeleteBrush(asBrush(red)), Ok);
  EXPECT_EQ(GdipDeleteGraphics(g), Ok);
}

TEST(GdiPlus, LineGradientBlendsAndRefusesAShortBlend) {
  auto b = white(11, 2);
  GpGraphics* g = nullptr;
  ASSERT_EQ(GdipCreateFromHDC(b->GetCanvas()->GetHandle(), &g), Ok);
  const GpRectF r{0, 0, 11, 2};
  GpLineGradient* lg = nullptr;
  ASSERT_EQ(GdipCreateLineBrushFromRect(&r, 0, 0, LinearGradientModeHorizontal, WrapModeTile, &lg), Ok);
  const ARGB one[] = {0xFF000000u};
  const REAL at[] = {0};
  EXPECT_EQ(GdipSetLinePresetBlend(lg, one, at, 1), InvalidParameter);
  // Both end colours transparent: nothing shows.
  GdipFillRectangleI(g, asBrush(lg), 0, 0, 11, 2);
  EXPECT_EQ(b->GetCanvas()->GetPixel(5, 0), clWhite);
  const ARGB colors[] = {0xFF000000u, 0xFFFFFFFFu};
  const REAL positions[] = {0, 1};
  ASSERT_EQ(GdipSetLinePresetBlend(lg, colors, positions, 2), Ok);
  GdipFillRectangleI(g, asBrush(lg), 0, 0, 11, 2);
  const int linear = b->GetCanvas()->GetPixel(5, 0) & 0xFF;  // the middle: 50 %
  EXPECT_NEAR(linear, 128, 2);
  ASSERT_EQ(GdipSetLineGammaCorrection(lg, TRUE), Ok);
  GdipFillRectangleI(g, asBrush(lg), 0, 0, 11, 2);
  EXPECT_NEAR(b->GetCanvas()->GetPixel(5, 0) & 0xFF, 186, 2);  // 0.5 in linear light
  GdipDeleteBrush(asBrush(lg));
  GdipDeleteGraphics(g);
}

TEST(PaintCanvas, FrameAndFillWithTheirAlphasBetweenBeginAndEnd) {
  auto b = white(8, 8);
  TdxGPCanvas* c = dxGPPaintCanvas();
  EXPECT_THROW(c->Rectangle(TRect(0, 0, 8, 8), clBlack, clBlack, 1, psSolid, 255, 255), EInvalidOperation);
  EXPECT_THROW(c->EndPaint(), EInvalidOperation);
  c->BeginPaint(b->GetCanvas()->GetHandle(), TRect(0, 0, 8, 8));
  EXPECT_THROW(c->BeginPaint(b->GetCanvas()->GetHandle(), TRect(0, 0, 8, 8)), EInvalidOperation);
  c->Rectangle(TRect(0, 0, 8, 8), clBlack, static_cast<TColor>(0x0000FF), 1, psSolid, 255, 0);
  c->EndPaint();
  EXPECT_FALSE(c->IsPainting());
  EXPECT_EQ(b->GetCanvas()->GetPixel(0, 0), clBlack);
  EXPECT_EQ(b->GetCanvas()->GetPixel(7, 4), clBlack);
  EXPECT_EQ(b->GetCanvas()->GetPixel(4, 4), clWhite);  // brush alpha 0
  dxGpFillHatch(b->GetCanvas()->GetHandle(), TRect(0, 0, 8, 8), static_cast<TColor>(0x0000FF), clBlack, 3, 255, 255);
  EXPECT_EQ(b->GetCanvas()->GetPixel(2, 2), static_cast<TColor>(0x0000FF));
  EXPECT_EQ(b->GetCanvas()->GetPixel(3, 2), clBlack);
  EXPECT_EQ(b->GetCanvas()->GetPixel(3, 3), static_cast<TColor>(0x0000FF));
}

}  // namespace
