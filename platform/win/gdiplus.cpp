// GDI+ over the GDI stand-in's bitmaps.
#include "gdiplusflat.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gdi_internal.h"

struct GpGraphics {
  HDC hdc;
};

// One struct serves both brush kinds, and gradient chooses between them. A solid brush uses color
// alone; a gradient uses rect, gamma, wrap and the parallel colors/positions arrays, where entry i
// of one goes with entry i of the other. The virtual destructor lets GdipDeleteBrush delete either
// kind through a GpBrush pointer.
struct GpBrush {
  virtual ~GpBrush() = default;
  bool gradient = false;
  ARGB color = 0;  // a solid fill
  GpRectF rect{};
  std::vector<ARGB> colors;  // the blend, two or more
  std::vector<REAL> positions;
  bool gamma = false;
  GpWrapMode wrap = WrapModeTile;
};
struct GpSolidFill : GpBrush {};
struct GpLineGradient : GpBrush {};

GpBrush* asBrush(GpSolidFill* b) { return b; }
GpBrush* asBrush(GpLineGradient* b) { return b; }

namespace {

double toLinear(int c) { return std::pow(c / 255.0, 2.2); }
// The value is clamped to [0, 1] before the inverse power, so the result stays within 0..255.
// Halfway between 0 and 255 in linear light, 0.5 maps to lround(0.7297 * 255) = 186, where a
// straight blend gives 128.
int fromLinear(double v) { return static_cast<int>(std::lround(std::pow(std::clamp(v, 0.0, 1.0), 1 / 2.2) * 255)); }

// The gradient's colour at t (0 at the left edge of its rectangle, 1 at the right).
ARGB colorAt(const GpBrush& b, double t) {
  // Every wrap mode other than clamp keeps only the fractional part of t. So t = 1.25 reads 0.25,
  // and t = -0.25 reads 0.75.
  if (b.wrap == WrapModeClamp) t = std::clamp(t, 0.0, 1.0);
  else t -= std::floor(t);
  // The search stops at the first position at or beyond t, or at the last stop. With positions {0,
  // 0.5, 1} and t = 0.7 it ends at i = 2, so p0 = 0.5, p1 = 1 and f = 0.4.
  std::size_t i = 1;
  while (i + 1 < b.positions.size() && t > b.positions[i]) ++i;
  const double p0 = b.positions[i - 1], p1 = b.positions[i];
  // Clamping f holds t before the first stop at the first colour. Two stops at the same position
  // give f = 0, which is the earlier colour.
  const double f = p1 > p0 ? std::clamp((t - p0) / (p1 - p0), 0.0, 1.0) : 0.0;
  const ARGB c0 = b.colors[i - 1], c1 = b.colors[i];
  auto channel = [&](int shift, bool linearLight) {
    const int a = (c0 >> shift) & 0xFF, c = (c1 >> shift) & 0xFF;
    if (!linearLight) return static_cast<int>(std::lround(a + (c - a) * f));
    return fromLinear(toLinear(a) + (toLinear(c) - toLinear(a)) * f);
  };
  // Alpha is always interpolated straight; only the three colour channels follow the gamma
  // setting.
  return (ARGB(channel(24, false)) << 24) | (ARGB(channel(16, b.gamma)) << 16) | (ARGB(channel(8, b.gamma)) << 8) |
         ARGB(channel(0, b.gamma));
}

// Source over: the colour with its alpha onto the pixel.
void blend(gdi::Bitmap& bmp, int x, int y, ARGB src) {
  const unsigned a = src >> 24;
  // A source alpha of 0 leaves the pixel as it was.
  if (a == 0) return;
  const std::uint32_t dst = bmp.argb(x, y);
  auto mix = [&](int shift) {
    const unsigned s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    // Adding 127 before dividing by 255 rounds to the nearest value.
    return (s * a + d * (255 - a) + 127) / 255;
  };
  const unsigned da = dst >> 24;
  // On a 32-bit bitmap, coverage builds up as a + da * (255 - a) / 255. At other depths the pixel
  // is stored opaque.
  const unsigned outA = bmp.bpp == 32 ? a + (da * (255 - a) + 127) / 255 : 255;
  bmp.setArgb(x, y, (outA << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0));
}

// Every covered device pixel of the logical rectangle [x0, x1) x [y0, y1), by pixel centres.
GpStatus fill(GpGraphics* g, GpBrush* brush, double x0, double y0, double x1, double y1) {
  if (!g || !brush) return InvalidParameter;
  gdi::DC* d = gdi::dc(g->hdc);
  if (!d) return InvalidParameter;
  gdi::Target t = gdi::target(d);
  if (!t.bmp) return Ok;
  const POINT org = gdi::toDevice(d, 0, 0);
  // ceil(x0 - 0.5) is the first pixel whose centre x + 0.5 is at or right of x0, and right is one
  // past the last centre left of x1. For x0 = 1.2 and x1 = 3.5, left = 1 and right = 3, so pixels
  // 1 and 2 are filled. A zero or negative width gives right <= left and fills nothing.
  const int left = static_cast<int>(std::ceil(x0 - 0.5)), right = static_cast<int>(std::ceil(x1 - 0.5));
  const int top = static_cast<int>(std::ceil(y0 - 0.5)), bottom = static_cast<int>(std::ceil(y1 - 0.5));
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const int dx = x + org.x, dy = y + org.y;
      if (!t.visible(dx, dy)) continue;
      ARGB c = brush->color;
      if (brush->gradient) {
        if (brush->colors.size() < 2) c = 0;
        else c = colorAt(*brush, brush->rect.Width > 0 ? (x + 0.5 - brush->rect.X) / brush->rect.Width : 0.0);
      }
      blend(*t.bmp, dx + t.ox, dy + t.oy, c);
    }
  return Ok;
}

}  // namespace

extern "C" {

GpStatus WINAPI GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
  if (!graphics || !gdi::dc(hdc)) return InvalidParameter;
  *graphics = new GpGraphics{hdc};
  return Ok;
}

GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics) {
  if (!graphics) return InvalidParameter;
  delete graphics;
  return Ok;
}

GpStatus WINAPI GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
  if (!brush) return InvalidParameter;
  auto* b = new GpSolidFill;
  b->color = color;
  *brush = b;
  return Ok;
}

GpStatus WINAPI GdipCreateLineBrushFromRect(const GpRectF* rect, ARGB color1, ARGB color2, LinearGradientMode mode,
                                            GpWrapMode wrap, GpLineGradient** brush) {
  if (!rect || !brush || rect->Width <= 0 || rect->Height <= 0) return InvalidParameter;
  // Modes other than horizontal are refused before anything is allocated, and *brush is left
  // untouched.
  if (mode != LinearGradientModeHorizontal) return NotImplemented;
  auto* b = new GpLineGradient;
  b->gradient = true;
  b->rect = *rect;
  b->colors = {color1, color2};
  b->positions = {0, 1};
  b->wrap = wrap;
  *brush = b;
  return Ok;
}

GpStatus WINAPI GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* colors, const REAL* positions, INT count) {
  if (!brush || !colors || !positions || count < 2) return InvalidParameter;
  // This replaces the two-colour blend made at creation; colorAt walks the positions in order.
  brush->colors.assign(colors, colors + count);
  brush->positions.assign(positions, positions + count);
  return Ok;
}

GpStatus WINAPI GdipSetLineGammaCorrection(GpLineGradient* brush, BOOL useGammaCorrection) {
  if (!brush) return InvalidParameter;
  brush->gamma = useGammaCorrection != 0;
  return Ok;
}

GpStatus WINAPI GdipDeleteBrush(GpBrush* brush) {
  if (!brush) return InvalidParameter;
  delete brush;
  return Ok;
}

GpStatus WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height) {
  return fill(graphics, brush, x, y, x + width, y + height);
}

GpStatus WINAPI GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height) {
  // Each sum is widened to double first, so x + width cannot overflow INT.
  return fill(graphics, brush, x, y, static_cast<double>(x) + width, static_cast<double>(y) + height);
}

}  // extern "C"
