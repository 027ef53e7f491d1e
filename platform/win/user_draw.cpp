// User32 drawing over the GDI stand-in: system colours, rectangles, brush fills, focus
// rectangles, DrawText, DrawState, edges and frame controls.
#include <algorithm>
#include <string>
#include <vector>

#include "gdi_internal.h"
#include "winbase.h"

using namespace gdi;

namespace {


// Fills a rectangle already in device coordinates with a temporary brush of colour c, so no GDI
// brush object has to be created or freed.
void fillSolid(DC* d, const Target& t, const RECT& devRect, COLORREF c) {
  Brush b;
  b.color = c;
  fillRectDevice(d, t, devRect, &b);
}

// --- DrawText layout ---

struct Line {
  std::u16string text;
  std::vector<int> underline;  // indexes of prefix-underlined characters
};

// Measures DrawText lines in the DC's current font. A tabWidth of 0 measures tabs like any other
// character; otherwise tabWidth is in pixels.
struct Layout {
  const LOGFONTW* lf;
  int tabWidth;
  // The line's width after unit i of s, where it was w before (a surrogate pair is one
  // character, its width at its first half).
  int advance(int w, const std::u16string& s, std::size_t i) const {
    // A tab moves to the next multiple of tabWidth strictly past w: with a width of 64, w = 10
    // becomes 64 and w = 64 becomes 128.
    return s[i] == u'\t' && tabWidth > 0
               ? (w / tabWidth + 1) * tabWidth
               : w + unitAdvance(*lf, s.data(), static_cast<int>(s.size()), static_cast<int>(i));
  }
  // Starts from 0, so tab stops are counted from the start of the string.
  int width(const std::u16string& s) const {
    int w = 0;
    for (std::size_t i = 0; i < s.size(); ++i) w = advance(w, s, i);
    return w;
  }
};

// Removes the '&' prefixes: "&x" underlines x, "&&" is one '&'.
Line stripPrefixes(const std::u16string& s, bool underline) {
  Line l;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A trailing lone '&' is dropped. Underline indexes refer to the stripped text: "&File" gives
    // "File" with underline {0}, and "a&&b" gives "a&b" with no underline.
    if (s[i] == u'&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != u'&' && underline) l.underline.push_back(static_cast<int>(l.text.size()));
      l.text += s[i];
    } else if (s[i] != u'&') {
      l.text += s[i];
    }
  }
  return l;
}

// Breaks a paragraph at blanks into lines of at most maxWidth; a word wider than that stands on
// a line of its own, or is broken between characters for an edit control. Each line is measured
// once as it grows, so the cost follows the paragraph's length.
std::vector<Line> wrap(const Line& para, const Layout& lay, int maxWidth, bool editControl) {
  std::vector<Line> out;
  const std::u16string& s = para.text;
  // Lines come out in increasing position, so sub can walk the underline list once and skip
  // underlines that fell in trimmed blanks.
  std::size_t nextUnderline = 0;  // the underlines are in order, as are the lines
  auto sub = [&](std::size_t a, std::size_t b) {
    Line l;
    l.text = s.substr(a, b - a);
    const std::vector<int>& u = para.underline;
    while (nextUnderline < u.size() && u[nextUnderline] < static_cast<int>(a)) ++nextUnderline;
    for (; nextUnderline < u.size() && u[nextUnderline] < static_cast<int>(b); ++nextUnderline)
      l.underline.push_back(u[nextUnderline] - static_cast<int>(a));
    return l;
  };
  // An empty paragraph still gives one empty line, so a blank line takes height.
  if (s.empty()) return {para};
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    // [start, end) is the accepted line, j is how far measuring has reached, and widthToJ is the
    // width of [start, j).
    std::size_t start = i, end = start, j = start;
    int widthToJ = 0;  // width of [start, j)
    while (true) {
      std::size_t k = j;
      while (k < n && s[k] == u' ') ++k;
      // A paragraph that is all blanks from start gives one empty line. Otherwise the trailing
      // blanks are left for the skip after the line.
      if (k == n) {  // only blanks remain
        if (end == start) end = n;
        break;
      }
      // Widen the line by the blanks and the next word; advances never narrow it, so the
      // measuring stops at the first character past maxWidth, without reading the rest of a
      // long word.
      int w = widthToJ;
      std::size_t over = j;
      bool fits = true;
      // Measures the blanks [j, k) and then the word up to the next blank.
      for (; over < n && (over < k || s[over] != u' '); ++over) {
        w = lay.advance(w, s, over);
        if (w > maxWidth) {
          fits = false;
          break;
        }
      }
      // The blanks and the word fit, so they join the line and the next word is tried. With
      // characters 10 pixels wide and maxWidth 50, "hello" (50) fits and " world" overflows at 60,
      // so the line is "hello".
      if (fits) {
        end = j = over;
        widthToJ = w;
        continue;
      }
      // An edit control breaks at the overflowing character and keeps at least one: "abcdefgh" at
      // width 50 gives "abcde". Otherwise the whole word stays on its own line and overflows.
      if (end == start) {  // the first word alone is too wide
        if (editControl) {
          end = std::max(start + 1, over);
          if (end < n && s[end] >= 0xDC00 && s[end] <= 0xDFFF && s[end - 1] >= 0xD800 && s[end - 1] <= 0xDBFF)
            ++end;  // a surrogate pair stays whole
        } else {
          end = std::max(over, k);
          while (end < n && s[end] != u' ') ++end;
        }
      }
      break;
    }
    // Trailing blanks are trimmed from the stored line, and i then skips the blanks after end, so
    // every following line starts with a word.
    std::size_t trimmed = end;
    while (trimmed > start && s[trimmed - 1] == u' ') --trimmed;
    out.push_back(sub(start, trimmed));
    i = end;
    while (i < n && s[i] == u' ') ++i;
  }
  return out;
}

// Keeps the longest prefix whose width plus the width of "..." fits. With 10-pixel characters,
// 5-pixel dots and maxWidth 50, the prefix must be at most 35 wide, so "abcdefgh" becomes
// "abc...". If nothing fits, the result is "..." alone.
std::u16string ellipsize(const std::u16string& s, const Layout& lay, int maxWidth) {
  // prefix[m]: the width of the first m characters.
  std::vector<int> prefix(s.size() + 1, 0);
  for (std::size_t m = 0; m < s.size(); ++m) prefix[m + 1] = lay.advance(prefix[m], s, m);
  if (prefix[s.size()] <= maxWidth) return s;
  std::u16string dots = u"...";
  int dotsWidth = 0;
  for (char16_t c : dots) dotsWidth += charAdvance(*lay.lf, c);
  std::size_t n = s.size();
  while (n > 0 && prefix[n] + dotsWidth > maxWidth) --n;
  return s.substr(0, n) + dots;
}

}  // namespace

extern "C" {

DWORD WINAPI GetSysColor(int index) { return sysColor(index); }

// Only indexes 0 to 30 are accepted. The index is passed to fillBrush as the handle value index +
// 1, and fillBrush's result is returned as the HBRUSH.
HBRUSH WINAPI GetSysColorBrush(int index) {
  if (index < 0 || index > 30) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HBRUSH>(fillBrush(reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(index + 1))));
}

BOOL WINAPI SetRect(LPRECT r, int l, int t, int rr, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rr, b};
  return TRUE;
}
BOOL WINAPI SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }
BOOL WINAPI CopyRect(LPRECT d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// Negative dx or dy shrink the rectangle, and nothing keeps left <= right.
BOOL WINAPI InflateRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx; r->right += dx; r->top -= dy; r->bottom += dy;
  return TRUE;
}
BOOL WINAPI OffsetRect(LPRECT r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx; r->right += dx; r->top += dy; r->bottom += dy;
  return TRUE;
}
// An empty overlap clears d and returns FALSE. For example, {0,0,10,10} and {5,5,20,20} give
// {5,5,10,10}.
BOOL WINAPI IntersectRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  RECT r = intersect(*a, *b);
  if (emptyRect(r)) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
// An empty input is ignored and the other rectangle is copied; the result is FALSE only when both
// are empty.
BOOL WINAPI UnionRect(LPRECT d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  if (emptyRect(*a)) { *d = *b; return !emptyRect(*b); }
  if (emptyRect(*b)) { *d = *a; return TRUE; }
  *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  return TRUE;
}
// A null pointer counts as empty.
BOOL WINAPI IsRectEmpty(const RECT* r) { return !r || emptyRect(*r); }
// The right and bottom edges are exclusive: (10, 0) lies outside {0,0,10,10}.
BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Maps the logical rectangle to device coordinates before filling. Returns 1 on success and 0 for
// a bad DC, brush or rectangle.
int WINAPI FillRect(HDC hdc, const RECT* r, HBRUSH hb) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  Brush* b = fillBrush(hb);
  if (!b || !r) return 0;
  fillRectDevice(d, target(d), toDevice(d, *r), b);
  return 1;
}

// Paints only the one-pixel border, the device rectangle minus its interior inset by one pixel.
// When the rectangle is 2 pixels or less in either direction, the interior is empty and the whole
// rectangle is filled.
int WINAPI FrameRect(HDC hdc, const RECT* r, HBRUSH hb) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  Brush* b = fillBrush(hb);
  if (!b || !r) return 0;
  RECT o = toDevice(d, *r);
  if (emptyRect(o)) return 1;
  RECT in{o.left + 1, o.top + 1, o.right - 1, o.bottom - 1};
  fillSpans(d, target(d), emptyRect(in) ? std::vector<RECT>{o} : rgnSubtract({o}, {in}), b, R2_COPYPEN);
  return 1;
}

// XORs white onto the border pixels whose x + y is even, so drawing the same rectangle twice
// restores them. The bottom and right tests stop a one-pixel-tall or one-pixel-wide rectangle from
// toggling the same pixels twice.
BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* r) {
  DC* d = gdi::dc(hdc);
  if (!d || !r) return FALSE;
  Target t = target(d);
  RECT o = toDevice(d, *r);
  if (emptyRect(o)) return TRUE;
  auto inv = [&](int x, int y) {
    if (((x + y) & 1) == 0) plot(d, t, x, y, 0xFFFFFF, R2_XORPEN);
  };
  for (int x = o.left; x < o.right; ++x) {
    inv(x, o.top);
    if (o.bottom - 1 > o.top) inv(x, o.bottom - 1);
  }
  for (int y = o.top + 1; y < o.bottom - 1; ++y) {
    inv(o.left, y);
    if (o.right - 1 > o.left) inv(o.right - 1, y);
  }
  return TRUE;
}

// Passes the logical origin, width and height straight to PatBlt with DSTINVERT.
BOOL WINAPI InvertRect(HDC hdc, const RECT* r) {
  if (!r) return FALSE;
  return PatBlt(hdc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

// Unless DT_SINGLELINE is set, splits the text into paragraphs. Each line then has its prefixes
// stripped, may be wrapped and may be ellipsized, and is measured and drawn at the top, centre or
// bottom. A negative count means the text is zero-terminated.
int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  DC* d = gdi::dc(hdc);
  if (!d) return 0;
  if (!text || !rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With DT_TABSTOP the second byte is the tab width in characters, not flags.
  int tabChars = 8;
  // For example, DT_TABSTOP | DT_EXPANDTABS | (4 << 8) gives 4-character stops. Clearing the byte
  // keeps it from being read as the flags tested below.
  if (format & DT_TABSTOP) {
    tabChars = static_cast<int>((format >> 8) & 0xFF);
    format &= ~0xFF00u;
  }
  if (format & (DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS | DT_MODIFYSTRING | DT_PREFIXONLY)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, static_cast<std::size_t>(count));
  const LOGFONTW& lf = currentFont(d);
  TextMetrics tm = metrics(lf);
  Layout lay{&lf, 0};
  if (format & DT_EXPANDTABS) {
    // The stop in pixels is the count times the font's average width, and a count of 0 falls back
    // to 8. Without DT_EXPANDTABS, tabs are measured as ordinary characters.
    lay.tabWidth = (tabChars ? tabChars : 8) * tm.aveWidth;
  }
  bool prefix = !(format & DT_NOPREFIX);
  std::vector<Line> lines;
  int maxWidth = rect->right - rect->left;
  auto addParagraph = [&](const std::u16string& p) {
    // DT_HIDEPREFIX still strips the '&' but records no underlines; DT_NOPREFIX keeps the text
    // unchanged.
    Line l = prefix ? stripPrefixes(p, !(format & DT_HIDEPREFIX)) : Line{p, {}};
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      for (Line& w : wrap(l, lay, maxWidth, format & DT_EDITCONTROL)) lines.push_back(std::move(w));
    } else {
      lines.push_back(std::move(l));
    }
  };
  if (format & DT_SINGLELINE) {
    addParagraph(s);
  } else {
    std::size_t start = 0;
    // i runs up to s.size() inclusive so the last paragraph is flushed. CR LF is one break, so
    // "a\r\nb" gives two lines and "a\n\nb" gives three.
    for (std::size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == u'\r' || s[i] == u'\n') {
        addParagraph(s.substr(start, i - start));
        if (i < s.size() && s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        start = i + 1;
      }
    }
  }
  // Underlines are dropped from a shortened line, because their indexes no longer match its
  // characters.
  if (format & DT_END_ELLIPSIS)
    for (Line& l : lines)
      if (lay.width(l.text) > maxWidth) {
        l.text = ellipsize(l.text, lay, maxWidth);
        l.underline.clear();
      }
  int lineH = tm.height;
  int widest = 0;
  for (const Line& l : lines) widest = std::max(widest, lay.width(l.text));
  int height = static_cast<int>(lines.size()) * lineH;
  bool single = format & DT_SINGLELINE;
  int top = rect->top;
  // Centring puts the line's midpoint at the rectangle's midpoint: top 0, bottom 30 and line
  // height 16 give a top of 7.
  if (single && (format & DT_VCENTER))
    top = (rect->top + rect->bottom - lineH) / 2;
  else if (single && (format & DT_BOTTOM))
    top = rect->bottom - lineH;
  // For a centred or bottom single line the result runs from rect->top to the bottom of the line:
  // with DT_BOTTOM, top 14 and height 16 give 30. Otherwise it is the total height of all lines.
  int result = single && (format & (DT_VCENTER | DT_BOTTOM)) ? top + lineH - rect->top : height;
  // Measures only and draws nothing: right and bottom grow or shrink to the widest line and the
  // total height, and the total height is returned even for a centred single line.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  Target t = target(d);
  RECT devRect = toDevice(d, *rect);
  // The clip is the rectangle in device coordinates; DT_NOCLIP draws unclipped.
  const RECT* clip = (format & DT_NOCLIP) ? nullptr : &devRect;
  int y = top;
  for (const Line& l : lines) {
    int w = lay.width(l.text);
    int x = rect->left;
    if (format & DT_CENTER)
      x = (rect->left + rect->right - w) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - w;
    POINT o = toDevice(d, x, y);
    // The opaque background covers only the line's own width and height, not the whole rectangle.
    if (d->s.bkMode == OPAQUE) {
      RECT cell{o.x, o.y, o.x + w, o.y + lineH};
      if (clip) cell = intersect(cell, *clip);
      fillSolid(d, t, cell, d->s.bkColor);
    }
    // Draw runs between tabs at their stops.
    std::vector<int> dx;
    // Each unit's dx is its advance, and a tab's advance is the distance to its stop, so
    // drawGlyphs places the text after a tab at that stop.
    int pos = 0;
    for (std::size_t i = 0; i < l.text.size(); ++i) {
      int adv = lay.advance(pos, l.text, i) - pos;
      dx.push_back(adv);
      pos += adv;
    }
    drawGlyphs(d, t, lf, o.x, o.y, l.text.data(), static_cast<int>(l.text.size()), dx.data(), d->s.textColor, clip);
    // Each underline is a row one pixel below the ascent, as wide as its character's advance.
    // Because the indexes rise, ux only moves forward.
    int ux = o.x, uk = 0;  // the left of character uk; the underlines are in order
    for (int u : l.underline) {
      for (; uk < u; ++uk) ux += dx[static_cast<std::size_t>(uk)];
      for (int k = 0; k < dx[static_cast<std::size_t>(u)]; ++k) {
        int px = ux + k, py = o.y + tm.ascent + 1;
        if (!clip || (px >= clip->left && px < clip->right && py >= clip->top && py < clip->bottom))
          plot(d, t, px, py, d->s.textColor, R2_COPYPEN);
      }
    }
    y += lineH;
  }
  return result;
}

// Draws the image black on white into an offscreen bitmap of size cx by cy, then copies its
// non-white pixels onto the DC in the colour the state asks for. Icons, types above DST_BITMAP and
// states other than disabled, mono and union fail with ERROR_NOT_SUPPORTED. DSS_RIGHT and
// DSS_HIDEPREFIX are ignored.
BOOL WINAPI DrawStateW(HDC hdc, HBRUSH hb, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y, int cx,
                       int cy, UINT flags) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  // The low four bits give the image type and the rest give the state.
  UINT type = flags & 0x000F;
  UINT state = flags & 0xFFF0 & ~static_cast<UINT>(DSS_RIGHT | DSS_HIDEPREFIX);
  if (state & ~static_cast<UINT>(DSS_DISABLED | DSS_MONO | DSS_UNION)) return fail(ERROR_NOT_SUPPORTED);
  if (type == DST_ICON || type > DST_BITMAP) return fail(ERROR_NOT_SUPPORTED);
  // Render the image once, black on white, into a 32-bit bitmap of its size.
  std::u16string text;
  Bitmap* srcBmp = nullptr;
  if (type == DST_TEXT || type == DST_PREFIXTEXT) {
    auto* p = reinterpret_cast<const char16_t*>(data);
    if (!p) return fail(ERROR_INVALID_PARAMETER);
    // A nonzero wData is the length in characters; zero means the text is zero-terminated.
    text = wData ? std::u16string(p, wData) : std::u16string(p);
    if (type == DST_PREFIXTEXT) text = stripPrefixes(text, false).text;
    // A zero cx or cy is taken from the text's extent in the DC's current font.
    if (cx == 0 || cy == 0) {
      SIZE sz;
      GetTextExtentPoint32W(hdc, text.c_str(), static_cast<int>(text.size()), &sz);
      if (cx == 0) cx = sz.cx;
      if (cy == 0) cy = sz.cy;
    }
  } else if (type == DST_BITMAP) {
    srcBmp = bitmapOf(reinterpret_cast<HBITMAP>(data));
    if (!srcBmp) return FALSE;
    if (cx == 0) cx = srcBmp->width;
    if (cy == 0) cy = srcBmp->height;
  } else if (!proc) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  // A zero or negative size draws nothing and still returns TRUE.
  if (cx <= 0 || cy <= 0) return TRUE;
  HDC mem = CreateCompatibleDC(hdc);
  HBITMAP img = CreateCompatibleBitmap(hdc, cx, cy);
  HGDIOBJ oldBmp = SelectObject(mem, img);
  RECT all{0, 0, cx, cy};
  // stamp treats white as transparent, so white pixels of the image itself also drop out.
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  if (type == DST_BITMAP) {
    HDC srcDC = CreateCompatibleDC(hdc);
    SelectObject(srcDC, reinterpret_cast<HBITMAP>(data));
    // Black text and a white background make a 1-bit source bitmap land in black and white.
    SetTextColor(mem, 0);
    SetBkColor(mem, 0xFFFFFF);
    BitBlt(mem, 0, 0, cx, cy, srcDC, 0, 0, SRCCOPY);
    DeleteDC(srcDC);
  } else if (type == DST_COMPLEX) {
    SelectObject(mem, GetCurrentObject(hdc, OBJ_FONT));
    SetTextColor(mem, 0);
    SetBkMode(mem, TRANSPARENT);
    proc(mem, data, wData, cx, cy);
  } else {
    SelectObject(mem, GetCurrentObject(hdc, OBJ_FONT));
    SetTextColor(mem, 0);
    SetBkMode(mem, TRANSPARENT);
    TextOutW(mem, 0, 0, text.c_str(), static_cast<int>(text.size()));
  }
  Bitmap* im = bitmapOf(img);
  Target t = target(d);
  POINT o = toDevice(d, x, y);
  // Only a colour bitmap in the normal state is copied pixel by pixel in its own colours; every
  // other case is stamped in one colour.
  bool colourImage = type == DST_BITMAP && srcBmp && srcBmp->bpp != 1;
  auto stamp = [&](int ox, int oy, COLORREF c) {
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i)
        if (im->get(i, j) != 0xFFFFFF) plot(d, t, o.x + ox + i, o.y + oy + j, c, R2_COPYPEN);
  };
  // The disabled look: the image in highlight colour one pixel down and right, with the
  // shadow-coloured image drawn over it at its own place.
  if (state & DSS_DISABLED) {
    stamp(1, 1, sysColor(COLOR_BTNHIGHLIGHT));
    stamp(0, 0, sysColor(COLOR_BTNSHADOW));
  } else if (state & DSS_MONO) {
    // Uses the brush's colour when hb resolves, otherwise the text colour.
    Brush* b = hb ? fillBrush(hb) : nullptr;
    stamp(0, 0, b ? b->color : d->s.textColor);
  } else if (colourImage) {
    for (int j = 0; j < cy; ++j)
      for (int i = 0; i < cx; ++i) plot(d, t, o.x + i, o.y + j, im->get(i, j), R2_COPYPEN);
  } else {
    stamp(0, 0, d->s.textColor);
  }
  // Puts the original bitmap back into the memory DC, so img is no longer selected when it is
  // deleted.
  SelectObject(mem, oldBmp);
  DeleteObject(img);
  DeleteDC(mem);
  return TRUE;
}

// Draws up to two one-pixel bands, outer first, each shrinking r on the sides named in flags.
// EDGE_RAISED with BF_RECT on {0,0,10,10} leaves {2,2,8,8}, which BF_MIDDLE fills and BF_ADJUST
// writes back in logical coordinates.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (!rect) return fail(ERROR_INVALID_PARAMETER);
  if (flags & 0x0010) return fail(ERROR_NOT_SUPPORTED);  // BF_DIAGONAL
  Target t = target(d);
  RECT r = toDevice(d, *rect);
  struct Band {
    UINT raised, sunken;
    int tlRaised, brRaised, tlSunken, brSunken;
  };
  // Colours for each band: top-left and bottom-right when raised, then the same pair when sunken.
  const Band bands[2] = {
      {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
      {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
  int shrunk = 0;
  for (const Band& b : bands) {
    // When edge sets both the raised and the sunken bit of a band, the raised colours are used.
    UINT e = edge & (b.raised | b.sunken);
    if (!e) continue;
    COLORREF tl, br;
    if (flags & BF_MONO) {
      tl = br = sysColor(COLOR_WINDOWFRAME);
    } else if (flags & BF_FLAT) {
      // BF_FLAT paints the first band drawn in shadow and any later band in the face colour.
      tl = br = sysColor(shrunk == 0 ? COLOR_BTNSHADOW : COLOR_BTNFACE);
    } else if (e & b.raised) {
      tl = sysColor(b.tlRaised);
      br = sysColor(b.brRaised);
    } else {
      tl = sysColor(b.tlSunken);
      br = sysColor(b.brSunken);
    }
    // The top and left lines stop one pixel short, so the bottom-left and top-right corners take
    // the bottom-right colour.
    if (flags & BF_TOP) fillSolid(d, t, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
    if (flags & BF_LEFT) fillSolid(d, t, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
    if (flags & BF_BOTTOM) fillSolid(d, t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    if (flags & BF_RIGHT) fillSolid(d, t, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_BOTTOM) --r.bottom;
    if (flags & BF_RIGHT) --r.right;
    ++shrunk;
  }
  if (flags & BF_MIDDLE) fillSolid(d, t, r, sysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  // Maps the shrunk device rectangle back through DPtoLP, so the caller gets the inner area in its
  // own coordinates.
  if (flags & BF_ADJUST) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    DPtoLP(hdc, &a, 1);
    DPtoLP(hdc, &b, 1);
    *rect = RECT{a.x, a.y, b.x, b.y};
  }
  return TRUE;
}

// Supports push, check and radio buttons and the scroll arrows; any other type or kind fails with
// ERROR_NOT_SUPPORTED.
BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
  DC* d = gdi::dc(hdc);
  if (!d) return FALSE;
  if (!rect) return fail(ERROR_INVALID_PARAMETER);
  Target t = target(d);
  RECT r = toDevice(d, *rect);
  bool pushed = state & DFCS_PUSHED, flat = state & DFCS_FLAT, inactive = state & DFCS_INACTIVE;
  // Fills the face, then adds either a flat one-pixel shadow border or a 3D edge. DrawEdge gets
  // the caller's logical rectangle because it maps to device coordinates itself.
  auto button = [&](RECT b) {
    fillSolid(d, t, b, sysColor(COLOR_BTNFACE));
    if (flat) {
      Brush fr;
      fr.color = sysColor(COLOR_BTNSHADOW);
      fillSpans(d, t, rgnSubtract({b}, {RECT{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1}}), &fr, R2_COPYPEN);
    } else {
      RECT lr = *rect;
      DrawEdge(hdc, &lr, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
  };
  // Draws a filled triangle whose size is a quarter of the shorter side, at least 1. A 16 by 16
  // control gives rows 7, 5, 3 and 1 pixels wide, with the widest row toward the back of the
  // arrow. Pushed moves it one pixel down and right.
  auto arrow = [&](int dir) {  // 0 up, 1 down, 2 left, 3 right
    int w = r.right - r.left, h = r.bottom - r.top;
    int size = std::max(1, std::min(w, h) / 4);
    int cx = r.left + w / 2 + (pushed ? 1 : 0), cy = r.top + h / 2 + (pushed ? 1 : 0);
    COLORREF c = sysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    for (int i = 0; i < size; ++i) {
      int span = size - 1 - i;  // half width of the row
      for (int k = -span; k <= span; ++k) {
        int along = i - size / 2;
        int px, py;
        switch (dir) {
          case 0: px = cx + k; py = cy - along; break;
          case 1: px = cx + k; py = cy + along; break;
          case 2: px = cx - along; py = cy + k; break;
          default: px = cx + along; py = cy + k; break;
        }
        plot(d, t, px, py, c, R2_COPYPEN);
      }
    }
  };
  if (type == DFC_BUTTON) {
    // The low five bits give the button kind.
    UINT kind = state & 0x001F;
    if (kind == DFCS_BUTTONPUSH) {
      button(r);
      // DFCS_ADJUSTRECT shrinks the caller's rectangle by 2 on each side, to the area inside the
      // raised edge.
      if (state & DFCS_ADJUSTRECT) InflateRect(rect, -2, -2);
      return TRUE;
    }
    if (kind == DFCS_BUTTONCHECK || kind == DFCS_BUTTONRADIO) {
      // The box is face-coloured when inactive or pushed, otherwise window-coloured.
      COLORREF face = sysColor(inactive || pushed ? COLOR_BTNFACE : COLOR_WINDOW);
      COLORREF mark = sysColor(inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
      if (kind == DFCS_BUTTONCHECK) {
        RECT lr = *rect;
        DrawEdge(hdc, &lr, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT | (flat ? BF_FLAT : 0));
        RECT in = flat ? RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1} : RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
        fillSolid(d, t, in, face);
        if (state & DFCS_CHECKED) {
          // A tick: down from the left third to the bottom middle, then up to the right.
          int w = in.right - in.left, h = in.bottom - in.top;
          // For an inner area of 10 by 10 at the origin: x0 = 2, xm = 4, x1 = 8, ym = 8, y0 = 6
          // and y1 = 4. The tick runs down from (2,6) to (4,8), then up to (8,4), and is drawn
          // twice one pixel lower for a two-pixel stroke.
          int x0 = in.left + w / 5, xm = in.left + w * 2 / 5, x1 = in.right - w / 5;
          int ym = in.bottom - h / 4, y0 = ym - (xm - x0), y1 = ym - (x1 - xm);
          for (int k = 0; k < 2; ++k) {
            for (int x = x0; x <= xm; ++x) plot(d, t, x, y0 + (x - x0) + k, mark, R2_COPYPEN);
            for (int x = xm; x <= x1; ++x) plot(d, t, x, ym - (x - xm) * (ym - y1) / std::max(1, x1 - xm) + k, mark, R2_COPYPEN);
          }
        }
      } else {
        HPEN pen = CreatePen(PS_SOLID, 1, sysColor(COLOR_BTNSHADOW));
        HBRUSH br = CreateSolidBrush(face);
        // RestoreDC puts the original pen and brush back before the pen and brushes created here
        // are deleted.
        int sd = SaveDC(hdc);
        SelectObject(hdc, pen);
        SelectObject(hdc, br);
        SetROP2(hdc, R2_COPYPEN);
        Ellipse(hdc, rect->left, rect->top, rect->right, rect->bottom);
        if (state & DFCS_CHECKED) {
          HBRUSH dot = CreateSolidBrush(mark);
          SelectObject(hdc, dot);
          SelectObject(hdc, GetStockObject(NULL_PEN));
          int w = rect->right - rect->left, h = rect->bottom - rect->top;
          // The dot is the middle third of the circle.
          Ellipse(hdc, rect->left + w / 3, rect->top + h / 3, rect->right - w / 3, rect->bottom - h / 3);
          RestoreDC(hdc, sd);
          DeleteObject(dot);
        } else {
          RestoreDC(hdc, sd);
        }
        DeleteObject(pen);
        DeleteObject(br);
      }
      return TRUE;
    }
    return fail(ERROR_NOT_SUPPORTED);
  }
  if (type == DFC_SCROLL) {
    UINT kind = state & 0x00FF;
    int dir;
    switch (kind) {
      case DFCS_SCROLLUP: dir = 0; break;
      case DFCS_SCROLLDOWN:
      // The combo-box button draws the same down arrow.
      case DFCS_SCROLLCOMBOBOX: dir = 1; break;
      case DFCS_SCROLLLEFT: dir = 2; break;
      case DFCS_SCROLLRIGHT: dir = 3; break;
      default: return fail(ERROR_NOT_SUPPORTED);
    }
    button(r);
    arrow(dir);
    return TRUE;
  }
  return fail(ERROR_NOT_SUPPORTED);
}

}  // extern "C"
