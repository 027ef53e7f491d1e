// Fonts and text: metrics and glyphs through cairo's fontconfig fonts, or the fixed-metric
// mode's character cells; TextOut, ExtTextOut and the text queries.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "gdi_internal.h"
#include "gdisim.h"
#include "winbase.h"
#include "winsim.h"

namespace {

// A single process-wide flag kept in a function-local static. setFixedMetricFonts writes it, and
// metrics, charAdvance and drawGlyphs read it on every call, so a switch applies from the next
// text call.
bool& fixedMode() {
  static bool on = false;
  return on;
}

// Only ASCII A–Z are lowercased, so face-name matching in hostFontFamily ignores case for Latin
// names and leaves other characters as they are.
std::u16string lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

// Copying stops at the first NUL or after LF_FACESIZE units, whichever comes first.
std::u16string faceOf(const LOGFONTW& lf) {
  std::u16string f;
  for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) f += lf.lfFaceName[i];
  return f;
}

// Space, tab, no-break space and every control character below 0x20 keep their advance but draw
// nothing in either mode.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c < 0x20; }

// A cairo font at an em size in pixels.
struct HostFont {
  // Owned by its cache entry; nothing in this file releases it.
  cairo_scaled_font_t* font = nullptr;
  // Unrounded pixel values from cairo; callers round each one up with ceil.
  double ascent = 0, descent = 0;
  // Rounded pixel advances per code point, filled lazily by charAdvance.
  std::map<char32_t, int> advances;
};

// Declared ahead because hostFontOf needs it, while emSize itself calls hostFont to measure the
// family.
int emSize(const LOGFONTW& lf);

using FontKey = std::tuple<std::string, bool, bool, int>;
// One entry per family, bold, italic and em size. std::map does not move its nodes on insert, so a
// HostFont& handed out earlier stays valid when later fonts are added.
std::map<FontKey, HostFont>& fontCache() {
  static std::map<FontKey, HostFont> cache;
  return cache;
}

// On a miss the entry is inserted first and then filled in place. The em-by-em scale matrix with
// an identity device matrix makes one font unit equal em pixels.
HostFont& hostFont(const std::string& family, bool bold, bool italic, int em) {
  FontKey key{family, bold, italic, em};
  auto it = fontCache().find(key);
  if (it != fontCache().end()) return it->second;
  HostFont& h = fontCache()[key];
  cairo_font_face_t* face = cairo_toy_font_face_create(
      family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
      bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t m, ctm;
  cairo_matrix_init_scale(&m, em, em);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* opt = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
  h.font = cairo_scaled_font_create(face, &m, &ctm, opt);
  // The scaled font holds its own reference to the face and a copy of the options, so both can be
  // released here.
  cairo_font_options_destroy(opt);
  cairo_font_face_destroy(face);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(h.font, &fe);
  h.ascent = fe.ascent;
  h.descent = fe.descent;
  return h;
}

// A weight of FW_SEMIBOLD or more counts as bold, and any nonzero lfItalic counts as italic.
HostFont& hostFontOf(const LOGFONTW& lf) {
  return hostFont(gdisim::hostFontFamily(faceOf(lf)), lf.lfWeight >= FW_SEMIBOLD, lf.lfItalic != 0, emSize(lf));
}

// A negative height is the em size itself, and zero falls back to 12 px. For a positive height the
// family is measured at em 100. For example, if the rounded-up ascent plus descent there were 117,
// a height of 20 gives lround(2000 / 117) = 17. The regular style is measured even for bold or
// italic fonts.
int emSize(const LOGFONTW& lf) {
  if (lf.lfHeight < 0) return -lf.lfHeight;
  if (lf.lfHeight == 0) return 12;
  // A positive height is the cell height: scale the em so that ascent + descent fit it.
  HostFont& unit = hostFont(gdisim::hostFontFamily(faceOf(lf)), false, false, 100);
  double cell = std::ceil(unit.ascent) + std::ceil(unit.descent);
  return std::max(1, static_cast<int>(std::lround(lf.lfHeight * 100.0 / cell)));
}

// A code point in UTF-8; a lone half of a surrogate pair as the replacement character.
std::string utf8(char32_t c) {
  std::string s;
  winsim::appendUtf8(s, c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
  return s;
}

// The first and the second unit of a UTF-16 surrogate pair.
bool highHalf(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool lowHalf(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The second half of a surrogate pair, which has no glyph and no width of its own.
constexpr char32_t kSecondHalf = 0xFFFFFFFF;

// The character that starts at unit i: a surrogate pair's code point at its first half,
// kSecondHalf at its second half, else the unit.
char32_t charAt(const char16_t* s, int n, int i) {
  // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  if (highHalf(s[i]) && i + 1 < n && lowHalf(s[i + 1])) return 0x10000 + ((s[i] - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  // A low half that does not follow a high half, or a high half with no low half after it, falls
  // through as the unit itself, and utf8 then turns it into U+FFFD.
  if (lowHalf(s[i]) && i > 0 && highHalf(s[i - 1])) return kSecondHalf;
  return s[i];
}

// The glyph is found by converting the character's UTF-8 through the scaled font and taking the
// first glyph. If the conversion fails or yields nothing, the index stays 0.
unsigned long glyphIndex(HostFont& h, char32_t c) {
  cairo_glyph_t* glyphs = nullptr;
  int n = 0;
  std::string s = utf8(c);
  unsigned long idx = 0;
  if (cairo_scaled_font_text_to_glyphs(h.font, 0, 0, s.c_str(), static_cast<int>(s.size()), &glyphs, &n, nullptr,
                                       nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
      n > 0)
    idx = glyphs[0].index;
  cairo_glyph_free(glyphs);
  return idx;
}

// A height of 0 becomes a 13-pixel cell. Positive and negative heights give the same cell here,
// unlike emSize.
int fixedCell(const LOGFONTW& lf) { return lf.lfHeight == 0 ? 13 : std::abs(static_cast<int>(lf.lfHeight)); }

}  // namespace

namespace gdisim {

void setFixedMetricFonts(bool on) { fixedMode() = on; }
bool fixedMetricFonts() { return fixedMode(); }

// Matching is by substring on the lowercased name, tested in order. Monospace wins first. "serif"
// counts only when "sans" is absent, so a name with both falls to the sans default. "fixedsys" and
// "terminal" must match exactly.
std::string hostFontFamily(const std::u16string& faceName) {
  std::u16string f = lower(faceName);
  if (f.find(u"courier") != std::u16string::npos || f.find(u"consolas") != std::u16string::npos ||
      f.find(u"mono") != std::u16string::npos || f == u"fixedsys" || f == u"terminal")
    return "DejaVu Sans Mono";
  if (f.find(u"times") != std::u16string::npos || f.find(u"georgia") != std::u16string::npos ||
      (f.find(u"serif") != std::u16string::npos && f.find(u"sans") == std::u16string::npos))
    return "DejaVu Serif";
  return "DejaVu Sans";
}

}  // namespace gdisim

namespace gdi {

// In fixed mode a 13-pixel cell gives ascent 9, descent 4 and advance 7 (8 if bold), with no
// internal leading. Otherwise the height is the rounded-up ascent plus descent. The average and
// maximum widths are the advances of 'x' and 'W'. Internal leading is the height minus the em,
// never below 0.
TextMetrics metrics(const LOGFONTW& lf) {
  if (fixedMode()) {
    int cell = fixedCell(lf);
    int adv = (cell + 1) / 2 + (lf.lfWeight >= FW_SEMIBOLD ? 1 : 0);
    return TextMetrics{cell, cell * 3 / 4, cell - cell * 3 / 4, adv, adv, 0};
  }
  HostFont& h = hostFontOf(lf);
  int asc = static_cast<int>(std::ceil(h.ascent)), desc = static_cast<int>(std::ceil(h.descent));
  int em = emSize(lf);
  return TextMetrics{asc + desc, asc, desc, charAdvance(lf, u'x'), charAdvance(lf, u'W'), std::max(0, asc + desc - em)};
}

// In fixed mode every character gets the same advance. Otherwise the glyph's x advance is rounded
// to the nearest pixel and cached per font and code point.
int charAdvance(const LOGFONTW& lf, char32_t c) {
  if (fixedMode()) {
    int cell = fixedCell(lf);
    return (cell + 1) / 2 + (lf.lfWeight >= FW_SEMIBOLD ? 1 : 0);
  }
  HostFont& h = hostFontOf(lf);
  auto it = h.advances.find(c);
  if (it != h.advances.end()) return it->second;
  cairo_glyph_t g{glyphIndex(h, c), 0, 0};
  cairo_text_extents_t te;
  cairo_scaled_font_glyph_extents(h.font, &g, 1, &te);
  int adv = static_cast<int>(std::lround(te.x_advance));
  h.advances[c] = adv;
  return adv;
}

// A surrogate pair's whole advance lands on its first unit and 0 on its second. Sums over units
// therefore equal sums over characters, and dx stays indexed by unit.
int unitAdvance(const LOGFONTW& lf, const char16_t* s, int n, int i) {
  const char32_t c = charAt(s, n, i);
  return c == kSecondHalf ? 0 : charAdvance(lf, c);
}

// Adds the rounded advances with no pair spacing, which matches where drawGlyphs places each glyph
// when no dx is given.
int textWidth(const LOGFONTW& lf, const char16_t* s, int n) {
  int w = 0;
  for (int i = 0; i < n; ++i) w += unitAdvance(lf, s, n, i);
  return w;
}

// x and y are the device top-left of the text cell, so the baseline sits at y + ascent. clip is in
// device coordinates.
void drawGlyphs(DC*, const Target& t, const LOGFONTW& lf, int x, int y, const char16_t* s, int n, const INT* dx,
                COLORREF color, const RECT* clip) {
  if (n <= 0 || !t.bmp) return;
  TextMetrics tm = metrics(lf);
  // pos[i] is the offset of unit i from x, and pos[n] is the run's total width. A dx entry is the
  // step to the next unit, including for second halves.
  std::vector<int> pos(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 0; i < n; ++i) pos[i + 1] = pos[i] + (dx ? dx[i] : unitAdvance(lf, s, n, i));
  // A pixel is dropped if it lies outside clip or is not visible in the target; otherwise it is
  // shifted by the target offset. Partial cover blends each channel: cover 128 over 0 toward 255
  // gives (255 * 128 + 127) / 255 = 128.
  auto put = [&](int px, int py, int cover) {
    if (clip && (px < clip->left || px >= clip->right || py < clip->top || py >= clip->bottom)) return;
    if (!t.visible(px, py)) return;
    int bx = px + t.ox, by = py + t.oy;
    if (cover >= 255) {
      t.bmp->set(bx, by, color);
      return;
    }
    COLORREF old = t.bmp->get(bx, by);
    auto mix = [&](int a, int b) { return (a * (255 - cover) + b * cover + 127) / 255; };
    t.bmp->set(bx, by, RGB(mix(GetRValue(old), GetRValue(color)), mix(GetGValue(old), GetGValue(color)),
                           mix(GetBValue(old), GetBValue(color))));
  };
  // Each non-blank unit becomes a solid box. For a 13-pixel cell and advance 7 it fills rows
  // y+2..y+11 and columns x0..x0+5, leaving a one-column gap. Underline and strike-out span the
  // full advance, blanks included.
  if (fixedMode()) {
    int cell = tm.height;
    for (int i = 0; i < n; ++i) {
      int x0 = x + pos[i], x1 = x + pos[i + 1];
      if (!isBlank(s[i]) && charAt(s, n, i) != kSecondHalf)
        for (int yy = y + 2; yy < y + cell - 1; ++yy)
          for (int xx = x0; xx < x1 - 1; ++xx) put(xx, yy, 255);
      if (lf.lfUnderline)
        for (int xx = x0; xx < x1; ++xx) put(xx, y + cell - 1, 255);
      if (lf.lfStrikeOut)
        for (int xx = x0; xx < x1; ++xx) put(xx, y + cell / 2, 255);
    }
    return;
  }
  // Render the glyphs into an alpha mask and blend the text colour through it. Only the glyphs
  // that reach the bitmap are rendered: a mask as long as a text of thousands of characters
  // would pass the widest surface the renderer makes.
  HostFont& h = hostFontOf(lf);
  int pad = tm.height;  // room for overhangs of italic and bold glyphs
  // The device x range the bitmap covers (device x plus ox), widened by pad on both sides.
  const int left = -t.ox - pad, right = t.bmp->width - t.ox + pad;
  // first skips units whose right edge lies left of that range. last drops units that start right
  // of it.
  int first = 0, last = n;
  while (first < n && x + pos[first + 1] < left) ++first;
  while (last > first && x + pos[last - 1] > right) --last;
  // Nothing reaches the bitmap, so no zero-width mask is made.
  if (first >= last) return;
  // Mask column pad corresponds to device x0.
  const int x0 = x + pos[first], runW = pos[last] - pos[first];
  // Mask rows map one-to-one onto rows y through y + height - 1, so only that band of the cell is
  // drawn.
  int W = runW + 2 * pad, H = tm.height;
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, W, H);
  // If the mask cannot be created, the text is left undrawn.
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return;
  }
  cairo_t* cr = cairo_create(mask);
  cairo_set_scaled_font(cr, h.font);
  std::vector<cairo_glyph_t> glyphs;
  // Each glyph's origin is its offset from the first kept unit plus pad, on the baseline at row
  // ascent.
  for (int i = first; i < last; ++i)
    if (const char32_t c = charAt(s, n, i); c != kSecondHalf && !isBlank(s[i]))
      glyphs.push_back(cairo_glyph_t{glyphIndex(h, c), double(pad + pos[i] - pos[first]), double(tm.ascent)});
  // Only alpha matters because an A8 surface stores coverage alone; the text colour is applied
  // later in put.
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  // Line thickness is em / 14 with a minimum of 1, so em 28 gives 2 pixels.
  int lineW = std::max(1, emSize(lf) / 14);
  if (lf.lfUnderline) {
    cairo_rectangle(cr, pad, tm.ascent + 1, runW, lineW);
    cairo_fill(cr);
  }
  if (lf.lfStrikeOut) {
    // The strike-out sits a third of the ascent above the baseline.
    cairo_rectangle(cr, pad, tm.ascent * 2 / 3, runW, lineW);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  // Cairo must finish drawing before its pixel data is read directly.
  cairo_surface_flush(mask);
  const unsigned char* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  // Each mask pixel with nonzero coverage goes to device column x0 - pad + xx.
  for (int yy = 0; yy < H; ++yy)
    for (int xx = 0; xx < W; ++xx) {
      int a = data[yy * stride + xx];
      if (a) put(x0 - pad + xx, y + yy, a);
    }
  cairo_surface_destroy(mask);
}

}  // namespace gdi

using namespace gdi;

namespace {

// The text's top-left device position for the DC's text alignment.
POINT alignedOrigin(DC* d, int x, int y, int width) {
  // TA_LEFT and TA_TOP are zero bits, so only right, centre, bottom and baseline move the point.
  // For example, width 50 with TA_CENTER shifts the x by 25. Bits outside the two masks, such as
  // TA_UPDATECP, have no effect.
  POINT p = toDevice(d, x, y);
  TextMetrics tm = metrics(currentFont(d));
  UINT ha = d->s.textAlign & (TA_LEFT | TA_RIGHT | TA_CENTER);
  UINT va = d->s.textAlign & (TA_TOP | TA_BOTTOM | TA_BASELINE);
  if (ha == TA_RIGHT) p.x -= width;
  else if (ha == TA_CENTER) p.x -= width / 2;
  if (va == TA_BASELINE) p.y -= tm.ascent;
  else if (va == TA_BOTTOM) p.y -= tm.height;
  return p;
}

}  // namespace

extern "C" {

// The output is zero-filled first so that fields not set below read as 0. A font weight of 0 is
// reported as FW_NORMAL.
BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW out) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (!out) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
  const LOGFONTW& lf = currentFont(d);
  TextMetrics tm = metrics(lf);
  *out = TEXTMETRICW{};
  out->tmHeight = tm.height;
  out->tmAscent = tm.ascent;
  out->tmDescent = tm.descent;
  out->tmInternalLeading = tm.internalLeading;
  out->tmAveCharWidth = tm.aveWidth;
  out->tmMaxCharWidth = tm.maxWidth;
  out->tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  out->tmDigitizedAspectX = out->tmDigitizedAspectY = gdisim::kPixelsPerInch;
  out->tmFirstChar = 0x20;
  out->tmLastChar = 0xFFFC;
  out->tmDefaultChar = u'?';
  out->tmBreakChar = u' ';
  out->tmItalic = lf.lfItalic;
  out->tmUnderlined = lf.lfUnderline;
  out->tmStruckOut = lf.lfStrikeOut;
  out->tmPitchAndFamily = lf.lfPitchAndFamily;
  out->tmCharSet = lf.lfCharSet;
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR s, int n, LPSIZE size) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  // n == 0 with a null string is accepted and gives width 0 with the font's height.
  if (!size || n < 0 || (n > 0 && !s)) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
  const LOGFONTW& lf = currentFont(d);
  size->cx = textWidth(lf, s, n);
  size->cy = metrics(lf).height;
  return TRUE;
}

// With no buffer the result is the length plus one for the terminator. Otherwise at most count - 1
// units are copied and terminated, and the copied count is returned. If count is 0 or less,
// nothing is written.
int WINAPI GetTextFaceW(HDC hdc, int count, LPWSTR name) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  std::u16string f = faceOf(currentFont(d));
  if (!name) return static_cast<int>(f.size()) + 1;
  int n = std::min(count - 1, static_cast<int>(f.size()));
  if (n < 0) return 0;
  std::copy(f.begin(), f.begin() + n, name);
  name[n] = 0;
  return n;
}

// A negative length becomes 0. With no rect and no options, nothing is filled and nothing is
// clipped.
BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR s, int n) { return ExtTextOutW(hdc, x, y, 0, nullptr, s, static_cast<UINT>(n < 0 ? 0 : n), nullptr); }

BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR s, UINT count, const INT* dx) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (count > 0 && !s) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
  // Any option other than ETO_OPAQUE and ETO_CLIPPED fails.
  if (options & ~static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED)) { SetLastError(ERROR_NOT_SUPPORTED); return FALSE; }
  Target t = target(d);
  const LOGFONTW& lf = currentFont(d);
  int n = static_cast<int>(count);
  int width = 0;
  // Built the same way as drawGlyphs' positions, so the alignment and the background box match the
  // glyphs that are drawn.
  for (int i = 0; i < n; ++i) width += dx ? dx[i] : unitAdvance(lf, s, n, i);
  RECT devRect{0, 0, 0, 0};
  if (rect) devRect = toDevice(d, *rect);
  // The opaque rectangle is filled even for an empty string. ETO_OPAQUE without a rect fills
  // nothing.
  if ((options & ETO_OPAQUE) && rect) {
    Brush bg;
    bg.color = d->s.bkColor;
    fillRectDevice(d, t, devRect, &bg);
  }
  if (n == 0) return TRUE;
  POINT o = alignedOrigin(d, x, y, width);
  const RECT* clip = (options & ETO_CLIPPED) && rect ? &devRect : nullptr;
  // In OPAQUE background mode the text cell is filled, trimmed to the clip. This is skipped when
  // ETO_OPAQUE has already painted the background.
  if (d->s.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
    Brush bg;
    bg.color = d->s.bkColor;
    RECT cell{o.x, o.y, o.x + width, o.y + metrics(lf).height};
    if (clip) cell = RECT{std::max(cell.left, clip->left), std::max(cell.top, clip->top), std::min(cell.right, clip->right), std::min(cell.bottom, clip->bottom)};
    fillRectDevice(d, t, cell, &bg);
  }
  drawGlyphs(d, t, lf, o.x, o.y, s, n, dx, d->s.textColor, clip);
  return TRUE;
}

}  // extern "C"
