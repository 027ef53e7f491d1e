// Marked-up text drawing.
//
// Tags (names compared without case; a tag name matches a table name it begins with, the table
// searched from its last row): b, strong (bold), i, em (italic), u (underline), sub, sup, font
// color="#RRGGBB" (text colour, restored by </font>), hl, sl, mk (white text on a highlight),
// br (line break), p (paragraph break). Unknown opening tags are text; unknown closing tags are
// dropped. "&lt;", "&gt;" and "&amp;" are the characters they name.
#include "common/base/utf_text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// Kind says what a tag does; several table rows share one kind, such as b and strong, or the three
// highlights.
enum Kind { kBold, kBreak, kItalic, kFont, kHighlight, kParagraph, kSub, kSup, kUnderline };

// Only the font row has attributes, so only its opening tag may hold more text before '>'. The
// block rows (br, p) move to a new line and swallow the spaces around them. background is used
// only by the highlight rows.
struct Tag {
  const char16_t* name;
  Kind kind;
  bool attributes;
  bool block;
  COLORREF background;
};

// tagAt searches from the last row, so "<br>" reaches the br row before the b row, whose name it
// also begins with.
const Tag kTags[] = {
    {u"b", kBold, false, false, 0},          {u"br", kBreak, false, true, 0},
    {u"em", kItalic, false, false, 0},       {u"font", kFont, true, false, 0},
    {u"hl", kHighlight, false, false, 0x78D838}, {u"i", kItalic, false, false, 0},
    {u"p", kParagraph, false, true, 0},      {u"sl", kHighlight, false, false, 0xC40FFF},
    {u"strong", kBold, false, false, 0},     {u"sub", kSub, false, false, 0},
    {u"sup", kSup, false, false, 0},         {u"u", kUnderline, false, false, 0},
    {u"mk", kHighlight, false, false, 0xFFC000}};

// Drawer::style ORs these bits; the result, 0 to 31, indexes Drawer::slots.
enum Style { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4, kStyleSup = 8, kStyleSub = 16 };

// The saved text colours: one static area for all calls (user-interface thread only).
constexpr int kStackSize = 12;
// Opening font and highlight tags push a colour here and their closing tags pop it; DrawHTML
// resets the count at each call.
COLORREF colorStack[kStackSize];
int colorCount = 0;

// When all kStackSize places are taken, the colour is not kept.
void pushColor(COLORREF c) {
  if (colorCount < kStackSize) colorStack[colorCount++] = c;
}

COLORREF popColor() { return colorCount > 0 ? colorStack[--colorCount] : colorStack[0]; }

// A no-break space also counts, so it separates words like any other space.
bool isSpace(char16_t c) { return c == u'\t' || c == u'\n' || c == u' ' || c == 0xA0; }

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// prefix must already be lower case; s is lower-cased one character at a time, and a prefix longer
// than len fails.
bool beginsWith(const char16_t* s, int len, const char16_t* prefix) {
  int i = 0;
  for (; prefix[i]; ++i)
    if (i >= len || lower(s[i]) != prefix[i]) return false;
  return true;
}

// The tag starting at t[i] == '<': the table row it names (null for none), whether it closes,
// and where it ends (-1 for a known tag that is not complete; for an unknown closing tag, past its
// name and a '>' right after it).
struct TagAt {
  const Tag* tag = nullptr;
  bool closing = false;
  int end = -1;
};

TagAt tagAt(const char16_t* t, int n, int i) {
  TagAt at;
  // The name starts after '<' or "</" and ends at white space, '<', '>' or the end of the text.
  at.closing = i + 1 < n && t[i + 1] == u'/';
  int ns = i + 1 + (at.closing ? 1 : 0), ne = ns;
  while (ne < n && !isSpace(t[ne]) && t[ne] != u'<' && t[ne] != u'>') ++ne;
  for (int k = static_cast<int>(std::size(kTags)) - 1; k >= 0 && !at.tag; --k)
    if (beginsWith(t + ns, ne - ns, kTags[k].name)) at.tag = &kTags[k];
  if (at.tag) {
    // An opening font tag ends past its '>', or just before a '<' or the end of the text, so an
    // unterminated one still counts as a tag.
    if (at.tag->attributes && !at.closing) {
      int e = ne;
      while (e < n && t[e] != u'>' && t[e] != u'<') ++e;
      at.end = e < n && t[e] == u'>' ? e + 1 : e;
    } else if (ne < n && t[ne] == u'>') {
      at.end = ne + 1;
    }
  } else if (at.closing) {
    at.end = ne < n && t[ne] == u'>' ? ne + 1 : ne;
  }
  return at;
}

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  c = lower(c);
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return 0;
}

// Holds the state of one DrawHTML call: x and y are the pen offsets from left and top, widest is
// the widest line so far, and slots caches one font per style.
struct Drawer {
  HDC dc;
  const char16_t* t;
  int n;
  RECT* rect;
  UINT format;
  int left = 0, top = 0, avail = 0;
  int lineHeight = 0;
  int x = 0, y = 0, widest = 0;
  int style = 0, lastStyle = -1, spaceWidth = 0;
  HFONT slots[32] = {};
  LOGFONTW base{};

  // Fonts are created only when a style is first used. The space width is measured again because
  // it depends on the selected font.
  void selectStyle() {
    if (style == lastStyle) return;
    if (!slots[style]) {
      LOGFONTW lf = base;
      lf.lfWeight = (style & kStyleBold) ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = (style & kStyleItalic) ? 1 : 0;
      lf.lfUnderline = (style & kStyleUnderline) ? 1 : 0;
      // Sub- and superscript use 92% of the base height; negative heights scale the same way.
      if (style & (kStyleSub | kStyleSup)) lf.lfHeight = static_cast<LONG>(lf.lfHeight * 0.92);
      slots[style] = CreateFontIndirectW(&lf);
    }
    SelectObject(dc, slots[style]);
    SIZE sp{0, 0};
    GetTextExtentPoint32W(dc, u" ", 1, &sp);
    spaceWidth = sp.cx;
    lastStyle = style;
  }

  RECT lineRect(int fromX) const {
    // A negative top lays the lines out toward smaller coordinates, from top - y upward.
    if (top < 0) return RECT{left + fromX, top - y - lineHeight, left + avail, top - y};
    return RECT{left + fromX, top + y, left + avail, top + y + lineHeight};
  }

  void word(int from, int to, bool spaced) {
    selectStyle();
    // "&lt;", "&gt;" and "&amp;" stand for the characters, so that plain text can be marked up.
    std::u16string plain;
    // Each name skips its remaining characters (3 or 4) here and one more through the loop's ++i.
    for (int i = from; i < to; ++i) {
      std::u16string_view rest(t + i, static_cast<std::size_t>(to - i));
      if (rest.substr(0, 4) == u"&lt;") {
        plain += u'<';
        i += 3;
      } else if (rest.substr(0, 4) == u"&gt;") {
        plain += u'>';
        i += 3;
      } else if (rest.substr(0, 5) == u"&amp;") {
        plain += u'&';
        i += 4;
      } else {
        plain += t[i];
      }
    }
    const char16_t* w = plain.c_str();
    const int n = static_cast<int>(plain.size());
    SIZE sz{0, 0};
    GetTextExtentPoint32W(dc, w, n, &sz);
    // A word wider than the line widens it, so the word is still drawn whole on one line.
    if (sz.cx > avail) avail = sz.cx;
    bool sameLine = true;
    // Only a word after white space can wrap: the space is counted first, and a wrap drops it by
    // starting the next line at x 0.
    if (spaced) {
      x += spaceWidth;
      if (x + sz.cx > avail) {
        if (format & DT_WORDBREAK) {
          y += lineHeight;
          x = 0;
          sameLine = false;
        } else {
          // Without DT_WORDBREAK the line just grows, which also moves widest.
          avail = x + sz.cx;
        }
      }
    }
    if (!(format & DT_CALCRECT)) {
      UINT f = format;
      RECT r = lineRect(x);
      if (style & kStyleSup) {
        r.top -= lineHeight / 4;
        r.bottom -= lineHeight / 4;
      } else if (style & kStyleSub) {
        // A subscript takes a rectangle a quarter line taller and is drawn at its bottom as one
        // line. A superscript's rectangle is lifted by a quarter line.
        r.bottom += lineHeight / 4;
        f |= DT_SINGLELINE | DT_BOTTOM;
      }
      // An underlined space is drawn before the word so the underline runs across the gap; this is
      // skipped after a wrap.
      if ((style & kStyleUnderline) && spaced && sameLine && x >= spaceWidth) {
        RECT gap = r;
        gap.left -= spaceWidth;
        DrawTextW(dc, u" ", 1, &gap, f);
      }
      DrawTextW(dc, w, n, &r, f);
    }
    x += sz.cx;
    widest = std::max(widest, x);
  }

  void fontTag(int start, int end) {
    // The colour value is read inside the tag only.
    int limit = end > start && t[end - 1] == u'>' ? end - 1 : end;
    // start + 6 skips "<font" and the one character after it. "color=" must come right there,
    // compared without case, and may be followed by a quote and '#'.
    int p = start + 6;
    if (p + 6 > limit || !beginsWith(t + p, limit - p, u"color=")) return;
    p += 6;
    if (p < limit && (t[p] == u'\'' || t[p] == u'"')) ++p;
    if (p < limit && t[p] == u'#') ++p;
    int d[6];
    // Missing and non-hex digits count as 0: "#FF8000" gives RGB(255, 128, 0), and "#FF" gives
    // RGB(255, 0, 0).
    for (int k = 0; k < 6; ++k) d[k] = p + k < limit ? hexDigit(t[p + k]) : 0;
    // The colour in use is pushed first, so that </font> restores it.
    pushColor(GetTextColor(dc));
    SetTextColor(dc, RGB(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]));
  }

  void tag(const Tag& tg, bool closing, int start, int end) {
    // Style bits are not counted, so in "<b><b>x</b>y" the text y is already not bold.
    auto setBit = [&](int bit) { style = closing ? style & ~bit : style | bit; };
    switch (tg.kind) {
      case kBold: setBit(kStyleBold); break;
      case kItalic: setBit(kStyleItalic); break;
      case kUnderline: setBit(kStyleUnderline); break;
      case kSub: setBit(kStyleSub); break;
      case kSup: setBit(kStyleSup); break;
      case kBreak:
        if (!closing && !(format & DT_SINGLELINE)) {
          y += lineHeight;
          x = 0;
        }
        break;
      case kParagraph:
        if (!closing && !(format & DT_SINGLELINE)) {
          // A paragraph adds a gap of a line and a half, except at the very start of the text.
          if (start > 0) y += lineHeight * 3 / 2;
          x = 0;
        }
        break;
      case kFont:
        if (closing)
          SetTextColor(dc, popColor());
        else
          fontTag(start, end);
        break;
      case kHighlight:
        if (closing) {
          // A closing highlight sets the background mode to transparent, whatever it was before
          // the opening tag.
          SetBkMode(dc, TRANSPARENT);
          SetTextColor(dc, popColor());
        } else {
          SetBkColor(dc, tg.background);
          SetBkMode(dc, OPAQUE);
          pushColor(GetTextColor(dc));
          SetTextColor(dc, 0xFFFFFF);
        }
        break;
    }
  }

  // A run of white space becomes a single spaced flag for the next word. Known tags act in place,
  // and unknown closing tags vanish.
  void run() {
    int i = 0;
    bool spaced = false;
    while (true) {
      while (i < n && isSpace(t[i])) {
        spaced = true;
        ++i;
      }
      if (i >= n) break;
      if (t[i] == u'<') {
        const TagAt at = tagAt(t, n, i);
        if (at.tag && at.end >= 0) {
          bool spacedBefore = spaced;
          // A block tag cancels the pending space. Spaces after it are skipped, and after an
          // inline tag only when a space came before it, so "a <b> c" keeps a single gap.
          if (at.tag->block) spaced = false;
          tag(*at.tag, at.closing, i, at.end);
          i = at.end;
          if (at.tag->block || spacedBefore)
            while (i < n && isSpace(t[i])) ++i;
          continue;
        }
        if (at.closing && !at.tag) {
          i = at.end;
          continue;
        }
      }
      // Starting at i + 1 takes a '<' that is not a tag as the word's first character, so "<x>" is
      // drawn as text and the loop always moves on.
      int e = i + 1;
      while (e < n && !isSpace(t[e]) && t[e] != u'<') ++e;
      word(i, e, spaced);
      spaced = false;
      i = e;
    }
  }
};

}  // namespace

int DrawHTML(HDC dc, const char16_t* text, int length, RECT* rect, UINT format) {
  if (!dc || !text) return 0;
  Drawer d{dc, text, length < 0 ? static_cast<int>(std::char_traits<char16_t>::length(text)) : length, rect, format};
  if (rect) {
    d.left = rect->left;
    d.top = rect->top;
    d.avail = rect->right - rect->left;
  } else {
    POINT p{0, 0};
    GetCurrentPositionEx(dc, &p);
    d.left = p.x;
    d.top = p.y;
    d.avail = std::max(0, GetDeviceCaps(dc, HORZRES) - d.left);
  }
  // Alignment and tab flags are removed because each word is placed by hand. DT_NOPREFIX keeps '&'
  // from being drawn as an underline prefix.
  d.format = (format & ~static_cast<UINT>(DT_CENTER | DT_RIGHT | DT_VCENTER | DT_TABSTOP)) | DT_NOPREFIX;
  int saved = SaveDC(dc);
  HGDIOBJ baseFont = GetCurrentObject(dc, OBJ_FONT);
  GetObjectW(baseFont, sizeof d.base, &d.base);
  // Slot 0 is the DC's own font, which is why the loop below starts at 1 and leaves it alone.
  d.slots[0] = static_cast<HFONT>(baseFont);
  SIZE lh{0, 0};
  GetTextExtentPoint32W(dc, u"\u0139y", 2, &lh);
  // The height of the extent of the two-character sample serves as the line height for every
  // style.
  d.lineHeight = lh.cy;
  colorCount = 0;
  d.run();
  RestoreDC(dc, saved);
  // The fonts created here are deleted only after RestoreDC has put the original font back into
  // the DC.
  for (int k = 1; k < 32; ++k)
    if (d.slots[k]) DeleteObject(d.slots[k]);
  if ((format & DT_CALCRECT) && rect) {
    rect->right = d.left + d.widest;
    // The bottom follows the same direction as lineRect: past the last line, below for a positive
    // top and above for a negative one.
    rect->bottom = d.top < 0 ? d.top - d.y - d.lineHeight : d.top + d.y + d.lineHeight;
    return rect->bottom - rect->top + 2;
  }
  return d.y;
}

UTF_Text::UTF_Text(const UnicodeString& s) {
  // UnicodeString indexes from 1, so s[1] is the mark and SubString(2, ...) drops it.
  if (!s.IsEmpty() && s[1] == kMarkedUpText) {
    isHtml = true;
    text = s.SubString(2, s.Length() - 1);
  } else {
    text = s;
  }
}

int UTF_Text::draw(HDC dc, RECT& rect, UINT format) const {
  if (!isHtml) return DrawTextW(dc, text.c_str(), text.Length(), &rect, format | DT_NOPREFIX);
  // The text is measured in a large rectangle first and the target is then narrowed from both
  // sides. A width of 200 with a text 120 wide gives half = 40, so the text is drawn from left +
  // 40.
  if (format & DT_CENTER) {
    RECT m{0, 0, 10000, 10000};
    DrawHTML(dc, text.c_str(), text.Length(), &m, (format & ~static_cast<UINT>(DT_CENTER)) | DT_CALCRECT);
    int half = ((rect.right - rect.left) - (m.right - m.left)) / 2;
    rect.left += half;
    rect.right -= half;
  }
  return DrawHTML(dc, text.c_str(), text.Length(), &rect, format & ~static_cast<UINT>(DT_CENTER));
}

int drawGridText(HDC dc, int w, TColor color, const RECT& rect, const UnicodeString& s, UINT format) {
  UTF_Text t(s);
  // Half of w on the left and right and 2 pixels at the top and bottom; this is why 4 is added to
  // the heights returned.
  RECT inner{rect.left + w / 2, rect.top + 2, rect.right - w / 2, rect.bottom - 2};
  UINT f = format | DT_EDITCONTROL;
  if (f & DT_CALCRECT) return t.draw(dc, inner, f) + 4;
  // The measured height is subtracted from the inner height, and the free space is split above and
  // below.
  if ((format & DT_VCENTER) && (format & DT_WORDBREAK)) {
    RECT m = inner;
    t.draw(dc, m, f | DT_CALCRECT | DT_EDITCONTROL);
    int free = (inner.bottom - inner.top) - (m.bottom - m.top);
    inner.top += free / 2;
    inner.bottom -= free / 2;
  }
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  int h = t.draw(dc, inner, f);
  SetBkMode(dc, oldMode);
  return h + 4;
}

UnicodeString plainText(const UnicodeString& s) {
  if (s.IsEmpty() || s[1] != kMarkedUpText) return s;
  const std::u16string& all = s.str();
  // Tags are found with the same tagAt as in drawing, on the text after the mark.
  const char16_t* t = all.c_str() + 1;
  const int n = static_cast<int>(all.size()) - 1;
  std::u16string out;
  for (int i = 0; i < n;) {
    if (t[i] == u'<') {
      const TagAt at = tagAt(t, n, i);
      if (at.tag && at.end >= 0) {
        // A break or paragraph becomes one space, and none is added at the start or after a space.
        if (at.tag->block && !out.empty() && out.back() != u' ') out += u' ';
        i = at.end;
        continue;
      }
      if (at.closing && !at.tag) {
        i = at.end;
        continue;
      }
    }
    std::u16string_view rest(t + i, static_cast<std::size_t>(n - i));
    // The character names are replaced here too, skipping the whole name at once.
    if (rest.substr(0, 4) == u"&lt;") {
      out += u'<';
      i += 4;
    } else if (rest.substr(0, 4) == u"&gt;") {
      out += u'>';
      i += 4;
    } else if (rest.substr(0, 5) == u"&amp;") {
      out += u'&';
      i += 5;
    } else {
      out += t[i++];
    }
  }
  return UnicodeString(out);
}
