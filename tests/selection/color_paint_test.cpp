// Colour swatches and gradient bars painted on small bitmaps, checked at chosen pixels: frames,
// hatches and checker squares, alpha over white, bands and the blend's ends.
#include <gtest/gtest.h>

#include <memory>

#include <Graphics.hpp>

#include "support/filled_bitmap.h"

#include "common/base/cmpt_common.h"
#include "selection/color_paint.h"

namespace {

constexpr std::uint32_t kOpaqueRed = 0xFF0000FFu, kOpaqueGreen = 0xFF00FF00u, kOpaqueBlue = 0xFFFF0000u;

std::unique_ptr<TBitmap> white(int w, int h) { return testing_support::filledBitmap(w, h, clWhite); }

// A Windows colour value with its alpha over another, as the canvas blends it.
TColor over(TColor top, int alpha, TColor under) {
  auto mix = [&](int shift) {
    const int s = (top >> shift) & 0xFF, d = (under >> shift) & 0xFF;
    return ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
  };
  return static_cast<TColor>(mix(0) | mix(8) | mix(16));
}

predicate::Gradient gradient(predicate::GradientType type, std::initializer_list<std::uint32_t> colors) {
  predicate::Gradient g;
  g.type = type;
  double v = 100;  // values play no part
  for (std::uint32_t c : colors) g.points.push_back(predicate::Point(c, v -= 10, u""));
  return g;
}

TEST(ColorSwatch, OpaqueTransparentAndDisabled) {
  EXPECT_EQ(rgbaToColorRef(0x80332211u), static_cast<TColor>(0x332211));
  const TColor red = static_cast<TColor>(0x0000FF), grey = static_cast<TColor>(0xBFBFBF);
  const struct {
    const char* what;
    std::uint32_t rgba;
    bool enabled;
    TColor frame, inHatchGrey, inHatchWhite;  // (0, 0), (1, 1) and (4, 1)
  } cases[] = {
      {"opaque: no hatch", kOpaqueRed, true, shadeColor(red, -60), red, red},
      {"no colour: the hatch in a grey frame", 0, true, static_cast<TColor>(0x838383), grey, clWhite},
      {"disabled alpha 200: hatch at 127, fill at 100, frame at 127", 0xC80000FFu, false,
       over(shadeColor(red, -60), 127, over(grey, 127, clWhite)), over(red, 100, over(grey, 127, clWhite)),
       over(red, 100, clWhite)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto b = white(12, 10);
    drawColorSwatch(b->GetCanvas(), TRect(0, 0, 12, 10), c.rgba, c.enabled);
    TCanvas* cv = b->GetCanvas();
    EXPECT_EQ(cv->GetPixel(0, 0), c.frame);
    EXPECT_EQ(cv->GetPixel(11, 9), c.frame);
    EXPECT_EQ(cv->GetPixel(1, 1), c.inHatchGrey);
    EXPECT_EQ(cv->GetPixel(4, 1), c.inHatchWhite);
  }
}

TEST(GradientBar, OneColourBandsAndBlend) {
  using predicate::GradientType;
  // One point: its colour whatever the type.
  for (GradientType t : {GradientType::Continuous, GradientType::List}) {
    auto b = white(100, 4);
    drawGradientBar(b->GetCanvas(), TRect(0, 0, 100, 4), gradient(t, {kOpaqueGreen}));
    EXPECT_EQ(b->GetCanvas()->GetPixel(0, 0), static_cast<TColor>(0x00FF00));
    EXPECT_EQ(b->GetCanvas()->GetPixel(99, 3), static_cast<TColor>(0x00FF00));
  }
  // Three bands of 33.33 pixels, the last ending at the right edge.
  auto bands = white(100, 4);
  drawGradientBar(bands->GetCanvas(), TRect(0, 0, 100, 4),
                  gradient(GradientType::Discreet, {kOpaqueRed, kOpaqueGreen, kOpaqueBlue}));
  const struct {
    int x;
    TColor color;
  } at[] = {{0, 0x0000FF}, {32, 0x0000FF}, {33, 0x00FF00}, {66, 0x00FF00}, {67, 0xFF0000}, {99, 0xFF0000}};
  for (const auto& p : at) EXPECT_EQ(bands->GetCanvas()->GetPixel(p.x, 2), p.color) << p.x;
  // A blend from the first colour at the left edge to the second at the right.
  auto blend = white(100, 4);
  drawGradientBar(blend->GetCanvas(), TRect(0, 0, 100, 4), gradient(GradientType::Continuous, {kOpaqueRed, kOpaqueBlue}));
  const TColor left = blend->GetCanvas()->GetPixel(0, 1), mid = blend->GetCanvas()->GetPixel(50, 1),
               right = blend->GetCanvas()->GetPixel(99, 1);
  // The brush is one pixel wider on each side, so the end pixels are a little into the blend.
  EXPECT_GE(left & 0xFF, 0xF0);
  EXPECT_LE((left >> 16) & 0xFF, 0x30);
  EXPECT_GE((right >> 16) & 0xFF, 0xF0);
  EXPECT_LE(right & 0xFF, 0x30);
  EXPECT_GT(mid & 0xFF, 0x80);  // gamma-corrected: the middle stays bright in both
  EXPECT_GT((mid >> 16) & 0xFF, 0x80);
  // Nothing for an empty rectangle; no points draw nothing.
  auto none = white(10, 4);
  drawGradientBar(none->GetCanvas(), TRect(2, 0, 2, 4), gradient(GradientType::Continuous, {kOpaqueRed}));
  drawGradientBar(none->GetCanvas(), TRect(0, 0, 10, 4), predicate::Gradient());
  for (int x = 0; x < 10; ++x) EXPECT_EQ(none->GetCanvas()->GetPixel(x, 1), clWhite) << x;
}

TEST(GradientSwatch, CheckerOnlyWhenNotOpaqueAndAGreyFrame) {
  EXPECT_TRUE(hasTransparency(predicate::Gradient()));
  EXPECT_TRUE(hasTransparency(gradient(predicate::GradientType::List, {kOpaqueRed, 0x7F00FF00u})));
  EXPECT_FALSE(hasTransparency(gradient(predicate::GradientType::List, {kOpaqueRed, kOpaqueGreen})));

  // No points: the checker squares (3 x 3 from the brush origin) in the frame, nothing else.
  auto empty = white(12, 12);
  drawGradientSwatch(empty->GetCanvas(), TRect(0, 0, 12, 12), predicate::Gradient());
  TCanvas* c = empty->GetCanvas();
  const TColor grey = static_cast<TColor>(0xBFBFBF), frame = static_cast<TColor>(0x808080);
  EXPECT_EQ(c->GetPixel(0, 0), frame);
  EXPECT_EQ(c->GetPixel(11, 5), frame);
  EXPECT_EQ(c->GetPixel(1, 1), clWhite);
  EXPECT_EQ(c->GetPixel(4, 1), grey);
  EXPECT_EQ(c->GetPixel(1, 4), grey);
  EXPECT_EQ(c->GetPixel(4, 4), clWhite);
  EXPECT_EQ(c->GetPixel(7, 7), clWhite);  // the pattern repeats every 6 pixels

  // Opaque points: no checker under the bar.
  auto opaque = white(12, 12);
  drawGradientSwatch(opaque->GetCanvas(), TRect(0, 0, 12, 12), gradient(predicate::GradientType::List, {kOpaqueRed}));
  EXPECT_EQ(opaque->GetCanvas()->GetPixel(4, 1), static_cast<TColor>(0x0000FF));
  EXPECT_EQ(opaque->GetCanvas()->GetPixel(0, 0), frame);

  // A half-transparent colour lets the checker show through.
  auto half = white(12, 12);
  drawGradientSwatch(half->GetCanvas(), TRect(0, 0, 12, 12), gradient(predicate::GradientType::List, {0x800000FFu}));
  EXPECT_EQ(half->GetCanvas()->GetPixel(1, 1), over(static_cast<TColor>(0x0000FF), 128, clWhite));
  EXPECT_EQ(half->GetCanvas()->GetPixel(4, 1), over(static_cast<TColor>(0x0000FF), 128, grey));
}

}  // namespace
