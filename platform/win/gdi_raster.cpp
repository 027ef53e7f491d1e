// The raster engine: pixels with ROP2 and ternary raster operations, pens with styles and
// widths, brushes with hatches and patterns, shapes, blits and gradients.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "gdi_internal.h"
#include "winbase.h"

namespace gdi {

// The point is in target coordinates. It is visible when it lies inside any clip rectangle, with
// the right and bottom edges excluded. An empty clip list hides every point.
bool Target::visible(int x, int y) const {
  for (const RECT& r : clip)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// Drawing into an area uses the area bitmap with an origin of (areaRect.left, areaRect.top), and
// bounds is limited to the part of the area that lies on the bitmap. For example, an areaRect of
// {10,20,110,70} on a 100x100 bitmap gives ox=10, oy=20, and bounds {0,0,100,50} ∩ {-10,-20,90,80}
// = {0,0,90,50}.
Target target(DC* d) {
  Target t;
  t.bmp = d->area ? d->areaBitmap : d->s.bitmap;
  RECT bounds;
  if (d->area) {
    t.ox = d->areaRect.left;
    t.oy = d->areaRect.top;
    bounds = RECT{0, 0, d->areaRect.right - d->areaRect.left, d->areaRect.bottom - d->areaRect.top};
    bounds = intersect(bounds, RECT{-t.ox, -t.oy, t.bmp->width - t.ox, t.bmp->height - t.oy});
  } else {
    bounds = RECT{0, 0, t.bmp->width, t.bmp->height};
  }
  // Empty bounds return a Target with no clip rectangles, so visible() fails everywhere and
  // nothing is drawn.
  if (emptyRect(bounds)) return t;
  t.clip = d->s.hasClip ? rgnIntersect(d->s.clip, {bounds}) : std::vector<RECT>{bounds};
  return t;
}

COLORREF sysColor(int index) {
  static const COLORREF table[31] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
      0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
      0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
      0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
  // An index outside 0..30 yields 0.
  return index >= 0 && index < 31 ? table[index] : 0;
}

// Only the low 24 bits take part, and the result is masked again because ~ sets the top byte. A
// code not listed acts as the copy pen. For example, R2_XORPEN with p=0xFF0000 and d=0x00FF00
// gives 0xFFFF00.
COLORREF combineRop2(int rop2, COLORREF p, COLORREF d) {
  p &= 0xFFFFFF;
  d &= 0xFFFFFF;
  COLORREF r;
  switch (rop2) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(d | p); break;
    case R2_MASKNOTPEN: r = d & ~p; break;
    case R2_NOTCOPYPEN: r = ~p; break;
    case R2_MASKPENNOT: r = p & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = d ^ p; break;
    case R2_NOTMASKPEN: r = ~(d & p); break;
    case R2_MASKPEN: r = d & p; break;
    case R2_NOTXORPEN: r = ~(d ^ p); break;
    case R2_NOP: r = d; break;
    case R2_MERGENOTPEN: r = d | ~p; break;
    case R2_MERGEPENNOT: r = p | ~d; break;
    case R2_MERGEPEN: r = d | p; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    default: r = p; break;
  }
  return r & 0xFFFFFF;
}

// The clip test uses target coordinates before the bitmap offset is added. R2_COPYPEN writes
// without reading the old pixel.
void plot(DC*, const Target& t, int x, int y, COLORREF c, int rop2) {
  if (!t.visible(x, y)) return;
  int bx = x + t.ox, by = y + t.oy;
  if (rop2 == R2_COPYPEN)
    t.bmp->set(bx, by, c);
  else
    t.bmp->set(bx, by, combineRop2(rop2, c, t.bmp->get(bx, by)));
}

COLORREF penColor(const DC* d) { return d->s.pen->dcPen ? d->s.dcPenColor : d->s.pen->color; }

// The brush repeats as an 8x8 tile. Masking with & 7 also wraps negative offsets; for example, -1
// becomes 7.
static bool hatchBit(int hatch, int x, int y) {
  x &= 7;
  y &= 7;
  switch (hatch) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 0 || y == 0;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
  }
}

// *paint is cleared when the pixel must be left unchanged: the background of a hatch in
// transparent mode, and any style not handled here, such as BS_NULL.
COLORREF brushColorAt(const DC* d, const Brush* b, int dx, int dy, bool* paint) {
  *paint = true;
  switch (b->style) {
    case BS_SOLID: return b->dcBrush ? d->s.dcBrushColor : b->color;
    case BS_HATCHED:
      if (hatchBit(b->hatch, dx - d->s.brushOrg.x, dy - d->s.brushOrg.y)) return b->color;
      if (d->s.bkMode == OPAQUE) return d->s.bkColor;
      *paint = false;
      return 0;
    case BS_PATTERN: {
      const Bitmap& p = *b->pattern;
      // The double modulo keeps the index in range for negative offsets. For example, an offset of
      // -3 with width 8 gives -3 % 8 = -3, then (-3 + 8) % 8 = 5.
      int px = ((dx - d->s.brushOrg.x) % p.width + p.width) % p.width;
      int py = ((dy - d->s.brushOrg.y) % p.height + p.height) % p.height;
      COLORREF c = p.get(px, py);
      // In a 1 bpp pattern, nonzero bits take the DC background colour and zero bits take the text
      // colour.
      if (p.bpp == 1) return c ? d->s.bkColor : d->s.textColor;
      return c;
    }
    default: *paint = false; return 0;
  }
}

// Each span is cut against every clip rectangle, and the brush is evaluated per pixel in target
// coordinates, so hatches and patterns line up with the brush origin.
void fillSpans(DC* d, const Target& t, const std::vector<RECT>& spans, const Brush* b, int rop2) {
  if (b->style == BS_NULL) return;
  for (const RECT& s : spans)
    for (const RECT& c : t.clip) {
      RECT r = intersect(s, c);
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          bool paint;
          COLORREF col = brushColorAt(d, b, x, y, &paint);
          if (!paint) continue;
          int bx = x + t.ox, by = y + t.oy;
          t.bmp->set(bx, by, rop2 == R2_COPYPEN ? col : combineRop2(rop2, col, t.bmp->get(bx, by)));
        }
    }
}

void fillRectDevice(DC* d, const Target& t, const RECT& r, const Brush* b, int rop2) {
  if (!emptyRect(r)) fillSpans(d, t, {r}, b, rop2);
}

namespace {

// On/off run lengths of the styled pens.
std::vector<int> stylePattern(const Pen& p) {
  // Geometric pens scale the runs by the pen width; cosmetic pens use one pixel. For example, a
  // geometric PS_DASH of width 3 gives 18 on and 6 off.
  int u = p.geometric ? p.width : 1;
  switch (p.style) {
    case PS_DASH: return {6 * u, 2 * u};
    case PS_DOT:
    case PS_ALTERNATE: return {u, u};
    case PS_DASHDOT: return {6 * u, 2 * u, u, 2 * u};
    case PS_DASHDOTDOT: return {6 * u, 2 * u, u, 2 * u, u, 2 * u};
    // Every other style gets no pattern, which styleOn treats as always on.
    default: return {};
  }
}

// Runs at even indexes are on and runs at odd indexes are off, and step wraps at the pattern's
// total length. For example, PS_DASHDOT with u=1 has a total of 11. Step 14 gives s=3 < 6, which
// is on. Step 7 gives 7-6=1 < 2, which is in the first gap and off.
bool styleOn(const std::vector<int>& pat, int step) {
  if (pat.empty()) return true;
  int total = 0;
  for (int v : pat) total += v;
  int s = step % total;
  for (std::size_t i = 0; i < pat.size(); ++i) {
    if (s < pat[i]) return i % 2 == 0;
    s -= pat[i];
  }
  return true;
}

// The points of a line from a to b (b excluded unless includeLast), Bresenham.
void linePoints(POINT a, POINT b, bool includeLast, std::vector<POINT>& out) {
  // dy is kept negative, so err = dx + dy is the usual error term for all eight octants. For
  // a=(0,0) and b=(3,1), the points emitted are (0,0), (1,0) and (2,1); (3,1) is added only with
  // includeLast.
  int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int err = dx + dy;
  int x = a.x, y = a.y;
  while (true) {
    if (x == b.x && y == b.y) {
      if (includeLast) out.push_back(POINT{x, y});
      break;
    }
    out.push_back(POINT{x, y});
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

}  // namespace

// Every emitted point advances d->s.styleStep, so a dash pattern carries on across segments until
// the caller resets it. Points in the gaps are skipped in transparent mode and drawn in bkColor in
// OPAQUE mode.
void penLine(DC* d, const Target& t, POINT a, POINT b, bool includeLast) {
  const Pen& p = *d->s.pen;
  if (p.style == PS_NULL) return;
  std::vector<POINT> pts;
  linePoints(a, b, includeLast, pts);
  std::vector<int> pat = stylePattern(p);
  COLORREF col = penColor(d);
  int w = p.width;
  std::vector<std::pair<POINT, COLORREF>> out;
  for (const POINT& pt : pts) {
    bool on = styleOn(pat, d->s.styleStep++);
    COLORREF c = col;
    if (!on) {
      if (d->s.bkMode != OPAQUE) continue;
      c = d->s.bkColor;
    }
    if (w <= 1) {
      out.push_back({pt, c});
    } else {
      // A wide pen stamps a w x w square around each point. For w=3 the offsets run from -1 to 1;
      // for w=4 they run from -2 to 1.
      for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i) out.push_back({POINT{pt.x - w / 2 + i, pt.y - w / 2 + j}, c});
    }
  }
  if (w > 1) {
    // A pixel of a wide line is drawn once, so that XOR pens invert it once.
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
      return x.first.y != y.first.y ? x.first.y < y.first.y : x.first.x < y.first.x;
    });
    out.erase(std::unique(out.begin(), out.end(), [](const auto& x, const auto& y) {
                return x.first.x == y.first.x && x.first.y == y.first.y;
              }), out.end());
  }
  // Every pixel goes through plot, so the DC's ROP2 and the clip apply.
  for (const auto& [pt, c] : out) plot(d, t, pt.x, pt.y, c, d->s.rop2);
}

}  // namespace gdi

using namespace gdi;

namespace {

// A shape given by a test of pixel centres over a device bounding box: interior in the brush,
// the boundary ring (pixels inside with a 4-neighbour outside) in the pen.
template <class Inside>
void drawShape(DC* d, const RECT& box, Inside inside) {
  // inside is called with integer device coordinates, and each caller decides where the pixel
  // centre is. A null pen gives w=0, so every inside pixel is painted with the brush.
  Target t = target(d);
  const Pen& p = *d->s.pen;
  int w = p.style == PS_NULL ? 0 : p.width;
  int W = box.right - box.left, H = box.bottom - box.top;
  if (W <= 0 || H <= 0) return;
  std::vector<char> in(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) in[static_cast<std::size_t>(y) * W + x] = inside(box.left + x, box.top + y) ? 1 : 0;
  // Distance to the outside in 4-steps, up to the pen width.
  std::vector<int> dist(in.size(), 0);
  // 1 << 20 marks inside pixels that have no label yet. Outside pixels, and coordinates off the
  // box, count as distance 0.
  for (std::size_t i = 0; i < in.size(); ++i) dist[i] = in[i] ? 1 << 20 : 0;
  auto at = [&](int x, int y) -> int {
    if (x < 0 || y < 0 || x >= W || y >= H) return 0;
    return dist[static_cast<std::size_t>(y) * W + x];
  };
  // Pass k labels each unlabelled pixel that has a 4-neighbour labelled k-1. Pixels labelled
  // during a pass hold k, not k-1, so a label cannot spread twice in one pass. After w passes, the
  // pixels within w steps of the outside hold 1..w.
  for (int pass = 1; pass <= std::max(w, 1); ++pass)
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        int& v = dist[static_cast<std::size_t>(y) * W + x];
        if (v == (1 << 20) && (at(x - 1, y) == pass - 1 || at(x + 1, y) == pass - 1 || at(x, y - 1) == pass - 1 ||
                               at(x, y + 1) == pass - 1))
          v = pass;
      }
  COLORREF pc = penColor(d);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      int v = dist[static_cast<std::size_t>(y) * W + x];
      if (!v) continue;
      int dx = box.left + x, dy = box.top + y;
      // Pixels at a distance of at most w form the pen ring. Deeper pixels, including those still
      // holding 1 << 20, take the brush.
      if (v <= w) {
        plot(d, t, dx, dy, pc, d->s.rop2);
      } else {
        bool paint;
        COLORREF c = brushColorAt(d, d->s.brush, dx, dy, &paint);
        if (paint) plot(d, t, dx, dy, c, d->s.rop2);
      }
    }
}

// The corners are ordered in logical space before the mapping to device space; the HDC is not
// used.
RECT normalized(HDC, DC* d, int l, int t, int r, int b) {
  RECT rc = toDevice(d, RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)});
  return rc;
}

// Ternary raster operation on 24-bit colours.
COLORREF ternary(DWORD rop, COLORREF p, COLORREF s, COLORREF dd) {
  unsigned op = (rop >> 16) & 0xFF;
  COLORREF r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((op >> i) & 1)) continue;
    COLORREF term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? dd : ~dd);
    r |= term;
  }
  return r & 0xFFFFFF;
}
bool usesSource(DWORD rop) {
  unsigned op = (rop >> 16) & 0xFF;
  // Mask 0x33 picks the entries with the source bit clear, and op >> 2 lines up their partners
  // with the source bit set. Any difference means the result depends on the source. For 0xCC,
  // (0x33 ^ 0xCC) & 0x33 = 0x33, so the source is used; for 0xF0 the result is 0, so it is not.
  return ((op >> 2) ^ op) & 0x33;
}
bool usesPattern(DWORD rop) {
  unsigned op = (rop >> 16) & 0xFF;
  // This is the same test for the pattern bit: mask 0x0F picks the entries with the pattern bit
  // clear, and the shift is 4.
  return ((op >> 4) ^ op) & 0x0F;
}

struct Source {
  DC* d = nullptr;
  Target t;
  // *ok is false when the point falls outside the source bitmap, and blit then leaves that pixel
  // unchanged. A 1 bpp source drawn to colour maps set bits to dest's bkColor and clear bits to
  // its textColor. A colour source drawn to 1 bpp gives white where the pixel equals the source
  // DC's bkColor, and black elsewhere.
  COLORREF colorAt(int x, int y, const DC* dest, bool* ok) const {  // device coordinates of src
    int bx = x + t.ox, by = y + t.oy;
    if (x < 0 && !t.bmp) { *ok = false; return 0; }
    if (bx < 0 || by < 0 || bx >= t.bmp->width || by >= t.bmp->height) { *ok = false; return 0; }
    *ok = true;
    COLORREF c = t.bmp->get(bx, by);
    Bitmap* destBmp = dest->area ? dest->areaBitmap : dest->s.bitmap;
    if (t.bmp->bpp == 1 && destBmp->bpp != 1) return c ? dest->s.bkColor : dest->s.textColor;
    if (t.bmp->bpp != 1 && destBmp->bpp == 1) return c == (d->s.bkColor & 0xFFFFFF) ? 0xFFFFFF : 0;
    return c;
  }
};

// The blit core: dest device rectangle, a function from dest pixel to source pixel.
template <class Map>
bool blit(DC* dd, const RECT& dest, DWORD rop, const Source* src, Map map, COLORREF transparent = CLR_INVALID) {
  Target t = target(dd);
  bool needS = usesSource(rop), needP = usesPattern(rop);
  if (needS && !src) return fail(ERROR_INVALID_PARAMETER);
  // A SRCCOPY between two 32 bpp bitmaps copies the full ARGB value, so the alpha byte survives.
  // The COLORREF path keeps only 24 bits.
  bool rawCopy = rop == SRCCOPY && src && src->t.bmp->bpp == 32 && t.bmp->bpp == 32;
  for (const RECT& c : t.clip) {
    RECT r = intersect(dest, c);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        int bx = x + t.ox, by = y + t.oy;
        COLORREF s = 0;
        if (needS) {
          POINT sp = map(x, y);
          bool ok;
          s = src->colorAt(sp.x, sp.y, dd, &ok);
          if (!ok) continue;
          if (transparent != CLR_INVALID && s == (transparent & 0xFFFFFF)) continue;
          if (rawCopy) {
            t.bmp->setArgb(bx, by, src->t.bmp->argb(sp.x + src->t.ox, sp.y + src->t.oy));
            continue;
          }
        }
        COLORREF p = 0;
        if (needP) {
          bool paint;
          p = brushColorAt(dd, dd->s.brush, x, y, &paint);
          // A brush pixel that would not paint counts as a pattern value of 0.
          if (!paint) p = 0;
        }
        t.bmp->set(bx, by, ternary(rop, p, s, t.bmp->get(bx, by)));
      }
  }
  return true;
}

bool sourceOf(HDC h, Source& s) {
  // A null handle is accepted and leaves s.d null, which blits that use only the pattern rely on.
  // An unknown handle returns false.
  if (!h) return true;
  s.d = gdi::dc(h);
  if (!s.d) return false;
  s.t = target(s.d);
  return true;
}

}  // namespace

extern "C" {

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  Target t = target(d);
  // The end pixel is excluded, and the current position is stored in logical coordinates.
  // styleStep is not reset, so dashes continue from earlier lines.
  penLine(d, t, toDevice(d, d->s.pos.x, d->s.pos.y), toDevice(d, x, y), false);
  d->s.pos = POINT{x, y};
  return TRUE;
}

BOOL WINAPI Polyline(HDC hdc, const POINT* pts, int n) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (!pts || n < 2) return fail(ERROR_INVALID_PARAMETER);
  Target t = target(d);
  // The pattern restarts for each polyline. Each segment excludes its end point, so shared
  // vertices are drawn once, and the final point is never drawn.
  d->s.styleStep = 0;
  for (int i = 1; i < n; ++i)
    penLine(d, t, toDevice(d, pts[i - 1].x, pts[i - 1].y), toDevice(d, pts[i].x, pts[i].y), false);
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* pts, int n) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (!pts || n < 2) return fail(ERROR_INVALID_PARAMETER);
  std::vector<POINT> dev;
  for (int i = 0; i < n; ++i) dev.push_back(toDevice(d, pts[i].x, pts[i].y));
  Target t = target(d);
  // Interior: pixel centres inside by the fill mode; the right and bottom boundary excluded.
  if (d->s.brush->style != BS_NULL) {
    int minY = dev[0].y, maxY = dev[0].y;
    for (const POINT& p : dev) { minY = std::min(minY, p.y); maxY = std::max(maxY, p.y); }
    // Each scanline is sampled at pixel-centre height y + 0.5. The half-open test a.y <= cy < b.y
    // counts a vertex once, and horizontal edges never cross.
    for (int y = minY; y < maxY; ++y) {
      double cy = y + 0.5;
      std::vector<std::pair<double, int>> xs;
      for (int i = 0; i < n; ++i) {
        POINT a = dev[i], b = dev[(i + 1) % n];
        if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) {
          double x = a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y);
          // Downward edges add +1 to the winding and upward edges add -1.
          xs.push_back({x, a.y < b.y ? 1 : -1});
        }
      }
      std::sort(xs.begin(), xs.end());
      int wind = 0;
      for (std::size_t k = 0; k < xs.size(); ++k) {
        wind += xs[k].second;
        // ALTERNATE fills the gaps from crossing 0 to 1, 2 to 3, and so on. Winding mode fills
        // from crossing k to k+1 whenever the winding after crossing k is nonzero.
        bool fillSpan = d->s.polyFillMode == ALTERNATE ? (k % 2 == 0) : wind != 0;
        if (!fillSpan || k + 1 >= xs.size()) continue;
        // ceil(x - 0.5) is the first pixel whose centre is at or right of the crossing, and the
        // end is exclusive. For example, crossings at 2.3 and 6.5 give x0=2 and x1=6, so pixels
        // 2..5 are filled.
        int x0 = static_cast<int>(std::ceil(xs[k].first - 0.5));
        int x1 = static_cast<int>(std::ceil(xs[k + 1].first - 0.5));
        for (int x = x0; x < x1; ++x) {
          bool paint;
          COLORREF c = brushColorAt(d, d->s.brush, x, y, &paint);
          if (paint) plot(d, t, x, y, c, d->s.rop2);
        }
      }
    }
  }
  d->s.styleStep = 0;
  // The outline closes back to dev[0], and each edge skips its end point, so each vertex is drawn
  // once.
  for (int i = 0; i < n; ++i) penLine(d, t, dev[i], dev[(i + 1) % n], false);
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int l, int t0, int r, int b) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  RECT rc = normalized(hdc, d, l, t0, r, b);
  Target t = target(d);
  const Pen& p = *d->s.pen;
  if (p.style == PS_NULL) {
    // With no pen, the brush alone fills the rectangle minus its last column and row.
    fillRectDevice(d, t, RECT{rc.left, rc.top, rc.right - 1, rc.bottom - 1}, d->s.brush, d->s.rop2);
    return TRUE;
  }
  int w = p.width;
  // A pen wider than 1, or a rectangle no larger than twice the pen width on a side, is drawn as a
  // band. For example, a 2x2 rectangle with w=1 has an empty interior, and the band covers it all.
  if (rc.right - rc.left <= 2 * w || rc.bottom - rc.top <= 2 * w || w > 1) {
    // Wide pens are drawn as a frame inside the rectangle (as PS_INSIDEFRAME).
    fillRectDevice(d, t, RECT{rc.left + w, rc.top + w, rc.right - w, rc.bottom - w}, d->s.brush, d->s.rop2);
    Brush pb;
    pb.color = penColor(d);
    // The band is rc minus the interior inset by w, and it is filled in the pen colour with the
    // DC's ROP2.
    std::vector<RECT> band = gdi::rgnSubtract({rc}, {RECT{rc.left + w, rc.top + w, rc.right - w, rc.bottom - w}});
    fillSpans(d, t, band, &pb, d->s.rop2);
    return TRUE;
  }
  // With a one-pixel pen, the interior is inset by 1 on each side, and the outline runs along the
  // last pixel row and column (right-1, bottom-1).
  fillRectDevice(d, t, RECT{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1}, d->s.brush, d->s.rop2);
  d->s.styleStep = 0;
  POINT a{rc.left, rc.top}, bq{rc.right - 1, rc.top}, c{rc.right - 1, rc.bottom - 1}, e{rc.left, rc.bottom - 1};
  penLine(d, t, a, bq, false);
  penLine(d, t, bq, c, false);
  penLine(d, t, c, e, false);
  penLine(d, t, e, a, false);
  return TRUE;
}

BOOL WINAPI Ellipse(HDC hdc, int l, int t, int r, int b) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  RECT rc = normalized(hdc, d, l, t, r, b);
  // The centre is given in pixel indexes. For rc.left=0 and rc.right=10, cx=4.5 and rx=5, so
  // pixels 0 and 9 both have |u|=0.9 and are inside.
  double cx = (rc.left + rc.right - 1) / 2.0, cy = (rc.top + rc.bottom - 1) / 2.0;
  double rx = (rc.right - rc.left) / 2.0, ry = (rc.bottom - rc.top) / 2.0;
  drawShape(d, rc, [&](int x, int y) {
    double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
  });
  return TRUE;
}

BOOL WINAPI RoundRect(HDC hdc, int l, int t, int r, int b, int ew, int eh) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  RECT rc = normalized(hdc, d, l, t, r, b);
  // The corner ellipse sizes use the absolute values of ew and eh, capped at the box size.
  double rx = std::min(std::abs(ew), int(rc.right - rc.left)) / 2.0;
  double ry = std::min(std::abs(eh), int(rc.bottom - rc.top)) / 2.0;
  drawShape(d, rc, [&](int x, int y) {
    double px = x + 0.5, py = y + 0.5;
    // The pixel centre is clamped into the box shrunk by the radii. If either axis is unchanged,
    // the pixel lies in a straight band and is inside. Otherwise it is tested against the corner
    // ellipse centred at the clamped point.
    double cx = px < rc.left + rx ? rc.left + rx : px > rc.right - rx ? rc.right - rx : px;
    double cy = py < rc.top + ry ? rc.top + ry : py > rc.bottom - ry ? rc.bottom - ry : py;
    if (cx == px || cy == py || rx == 0 || ry == 0) return true;
    double u = (px - cx) / rx, v = (py - cy) / ry;
    return u * u + v * v <= 1.0;
  });
  return TRUE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  // PatBlt never reads a source, so rops that use one are rejected; the map is never called.
  if (usesSource(rop)) return fail(ERROR_INVALID_PARAMETER);
  RECT r = normalized(hdc, d, x, y, x + w, y + h);
  return blit(d, r, rop, nullptr, [](int, int) { return POINT{0, 0}; });
}

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF c) {
  DC* d = gdi::dc(hdc);
  if (!d) return CLR_INVALID;
  Target t = target(d);
  POINT p = toDevice(d, x, y);
  if (!t.visible(p.x, p.y)) return CLR_INVALID;
  t.bmp->set(p.x + t.ox, p.y + t.oy, c);
  // The value read back is returned, after the bitmap has stored c. A point outside the clip
  // returns CLR_INVALID.
  return t.bmp->get(p.x + t.ox, p.y + t.oy);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DC* d = gdi::dc(hdc);
  if (!d) return CLR_INVALID;
  Target t = target(d);
  POINT p = toDevice(d, x, y);
  if (!t.visible(p.x, p.y)) return CLR_INVALID;
  return t.bmp->get(p.x + t.ox, p.y + t.oy);
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  // CAPTUREBLT is stripped so that the SRCCOPY equality test in blit still matches.
  rop &= ~static_cast<DWORD>(CAPTUREBLT);
  DC* d = gdi::dc(dest);
  if (!d) return FALSE;
  Source s;
  if (!sourceOf(src, s)) return FALSE;
  RECT r = toDevice(d, RECT{x, y, x + w, y + h});
  POINT so = s.d ? toDevice(s.d, sx, sy) : POINT{0, 0};
  // The offset is relative to the dest rectangle. For example, with r.left=5 and so.x=20, dest x 7
  // reads source x 22.
  return blit(d, r, rop, s.d ? &s : nullptr, [&](int dx, int dy) { return POINT{so.x + dx - r.left, so.y + dy - r.top}; });
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
  DC* d = gdi::dc(dest);
  if (!d) return FALSE;
  Source s;
  if (!sourceOf(src, s)) return FALSE;
  // A zero dest size succeeds without drawing. A zero source size is an error only when the rop
  // reads the source.
  if (w == 0 || h == 0) return TRUE;
  if (usesSource(rop) && (sw == 0 || sh == 0)) return fail(ERROR_INVALID_PARAMETER);
  POINT a = toDevice(d, x, y), b = toDevice(d, x + w, y + h);
  RECT r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  POINT so = s.d ? toDevice(s.d, sx, sy) : POINT{0, 0};
  // An axis is mirrored when the signs of the dest and source sizes differ.
  bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
  int aw = std::abs(w), ah = std::abs(h), asw = std::abs(sw), ash = std::abs(sh);
  // A negative source width or height starts sampling at so.x + sw or so.y + sh.
  int sx0 = sw < 0 ? so.x + sw : so.x, sy0 = sh < 0 ? so.y + sh : so.y;
  return blit(d, r, rop, s.d ? &s : nullptr, [&](int dx, int dy) {
    int i = dx - r.left, j = dy - r.top;
    if (flipX) i = aw - 1 - i;
    if (flipY) j = ah - 1 - j;
    // Nearest sampling at pixel centres uses (2i+1)*asw/(2aw), computed in 64 bits. For example,
    // aw=4 and asw=2 map i=0..3 to 0, 0, 1, 1.
    return POINT{sx0 + static_cast<LONG>((2LL * i + 1) * asw / (2LL * aw)), sy0 + static_cast<LONG>((2LL * j + 1) * ash / (2LL * ah))};
  });
}

BOOL WINAPI TransparentBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, UINT transparent) {
  DC* d = gdi::dc(dest);
  if (!d) return FALSE;
  Source s;
  if (!src || !sourceOf(src, s)) return FALSE;
  // The source handle must be valid, all sizes must be positive, and no mirroring is done.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return fail(ERROR_INVALID_PARAMETER);
  RECT r = toDevice(d, RECT{x, y, x + w, y + h});
  POINT so = toDevice(s.d, sx, sy);
  return blit(d, r, SRCCOPY, &s, [&](int dx, int dy) {
    int i = dx - r.left, j = dy - r.top;
    return POINT{so.x + static_cast<LONG>((2LL * i + 1) * sw / (2LL * w)), so.y + static_cast<LONG>((2LL * j + 1) * sh / (2LL * h))};
  }, transparent);
}

BOOL WINAPI AlphaBlend(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION bf) {
  DC* d = gdi::dc(dest);
  if (!d) return FALSE;
  Source s;
  if (!src || !sourceOf(src, s)) return FALSE;
  // Only AC_SRC_OVER is accepted. Sampling matches StretchBlt, and px and py already include the
  // source bitmap offset.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || bf.BlendOp != AC_SRC_OVER) return fail(ERROR_INVALID_PARAMETER);
  Target t = target(d);
  RECT dr = toDevice(d, RECT{x, y, x + w, y + h});
  POINT so = toDevice(s.d, sx, sy);
  for (const RECT& c : t.clip) {
    RECT r = intersect(dr, c);
    for (int yy = r.top; yy < r.bottom; ++yy)
      for (int xx = r.left; xx < r.right; ++xx) {
        int i = xx - dr.left, j = yy - dr.top;
        int px = so.x + static_cast<int>((2LL * i + 1) * sw / (2LL * w)) + s.t.ox;
        int py = so.y + static_cast<int>((2LL * j + 1) * sh / (2LL * h)) + s.t.oy;
        if (px < 0 || py < 0 || px >= s.t.bmp->width || py >= s.t.bmp->height) continue;
        std::uint32_t sp = s.t.bmp->argb(px, py);
        int ca = bf.SourceConstantAlpha;
        // With AC_SRC_ALPHA, the effective alpha is the pixel's alpha scaled by the constant;
        // otherwise it is the constant alone. For example, a pixel alpha of 128 with ca=255 gives
        // sa=128.
        int sa = (bf.AlphaFormat & AC_SRC_ALPHA) ? int(sp >> 24) * ca / 255 : ca;
        int bx = xx + t.ox, by = yy + t.oy;
        std::uint32_t dp = t.bmp->argb(bx, by);
        auto ch = [&](int shift) {
          int sc = int((sp >> shift) & 0xFF), dc = int((dp >> shift) & 0xFF);
          // With per-pixel alpha, the source channels are treated as premultiplied. For example,
          // sc=100, ca=255, sa=128 and dc=200 give 100 + 200*127/255 = 100 + 99 = 199. The result
          // is capped at 255.
          int v = (bf.AlphaFormat & AC_SRC_ALPHA) ? sc * ca / 255 + dc * (255 - sa) / 255 : (sc * ca + dc * (255 - ca)) / 255;
          return std::uint32_t(std::min(v, 255));
        };
        std::uint32_t da = (dp >> 24) & 0xFF;
        // The output alpha is sa + da*(255-sa)/255, capped at 255.
        std::uint32_t oa = std::min<std::uint32_t>(255, std::uint32_t(sa) + da * (255 - sa) / 255);
        t.bmp->setArgb(bx, by, (oa << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0));
      }
  }
  return TRUE;
}

BOOL WINAPI GradientFill(HDC hdc, PTRIVERTEX v, ULONG nv, LPVOID mesh, ULONG nm, ULONG mode) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (!v || !mesh) return fail(ERROR_INVALID_PARAMETER);
  // Only the rectangle modes are drawn; any other mode fails with ERROR_NOT_SUPPORTED. mesh is
  // read as nm GRADIENT_RECTs, and each vertex index is checked against nv.
  if (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V) return fail(ERROR_NOT_SUPPORTED);
  Target t = target(d);
  auto* rects = static_cast<GRADIENT_RECT*>(mesh);
  for (ULONG m = 0; m < nm; ++m) {
    if (rects[m].UpperLeft >= nv || rects[m].LowerRight >= nv) return fail(ERROR_INVALID_PARAMETER);
    const TRIVERTEX& a = v[rects[m].UpperLeft];
    const TRIVERTEX& b = v[rects[m].LowerRight];
    RECT r = toDevice(d, RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
    bool horiz = mode == GRADIENT_FILL_RECT_H;
    // first is the vertex with the smaller coordinate along the gradient axis, and the colour runs
    // from first to last.
    const TRIVERTEX& first = horiz ? (a.x <= b.x ? a : b) : (a.y <= b.y ? a : b);
    const TRIVERTEX& last = &first == &a ? b : a;
    int span = horiz ? r.right - r.left : r.bottom - r.top;
    for (const RECT& c : t.clip) {
      RECT q = intersect(r, c);
      for (int y = q.top; y < q.bottom; ++y)
        for (int x = q.left; x < q.right; ++x) {
          int pos = horiz ? x - r.left : y - r.top;
          auto mix = [&](COLOR16 p0, COLOR16 p1) {
            // COLOR16 channels are 16 bits wide, and >> 8 takes the high byte. For example, with
            // span 100 and red running from 0x0000 to 0xFF00, pos 50 gives 0x7F80 and then 0x7F.
            // Because pos stops at span-1, the last column stays just short of last's colour.
            long long val = p0 + (static_cast<long long>(p1) - p0) * pos / std::max(span, 1);
            return static_cast<int>(val >> 8);
          };
          // Gradient pixels are written directly, without ROP2.
          t.bmp->set(x + t.ox, y + t.oy, RGB(mix(first.Red, last.Red), mix(first.Green, last.Green), mix(first.Blue, last.Blue)));
        }
    }
  }
  return TRUE;
}

}  // extern "C"
