// Colour set and drawing helpers of the common library.
#include "common/base/cmpt_common.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include <Controls.hpp>
#include <Forms.hpp>
#include <TypInfo.hpp>

namespace {

// The colours a new MX_Colors starts with, copied into its colours in index order.
const TColor kDefaults[MX_Colors::ColorCount] = {
    clBtnHighlight, clBtnShadow, clBtnFace, clBtnFace, 0xEBFDFF, 0x59DAFF, 0xACECFF, 0xAAD9FF,
    0x42AEFE,       0x6EBBFF,    0x0000FF,  clBtnShadow, clBtnShadow, clBtnHighlight, clBtnShadow, clBtnFace};

// Clamping keeps channel arithmetic from running into the neighbouring byte of the packed colour.
int clamp255(int v) { return std::clamp(v, 0, 255); }

TColor channels(int r, int g, int b) { return static_cast<TColor>(RGB(clamp255(r), clamp255(g), clamp255(b))); }

// These read bytes of a plain RGB value. System colour constants such as clBtnFace are not RGB
// values, so callers convert with ColorToRGB first.
int red(TColor c) { return GetRValue(static_cast<COLORREF>(c)); }
int green(TColor c) { return GetGValue(static_cast<COLORREF>(c)); }
int blue(TColor c) { return GetBValue(static_cast<COLORREF>(c)); }

HPEN dottedPen(COLORREF c) {
  LOGBRUSH lb{BS_SOLID, c, 0};
  return ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &lb, 0, nullptr);
}

// Makes an 18 × 9 bitmap holding two 9 × 9 boxes side by side. Each box gets a silver frame and a
// grey horizontal stroke. drawExpandBox copies from x 0 when collapsed and from x 9 when expanded.
HBITMAP makeExpandBoxes() {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 18, 9);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 18, 9};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (int box = 0; box < 2; ++box) {
    RECT r{box * 9, 0, box * 9 + 9, 9};
    frameRect(dc, r, 0xC0C0C0);
    hLine(dc, box * 9 + 2, 4, box * 9 + 7, 0x808080);
  }
  // Only the left box gets this stroke, which turns its dash into a plus.
  vLine(dc, 4, 2, 7, 0x808080);  // the plus's vertical stroke
  // The original bitmap is selected back before DeleteDC, so the expand-box bitmap is free to be
  // selected into other DCs later.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bmp;
}

// Holds the pens, brushes and bitmap shared by all drawing. The destructor deletes only what the
// constructor created; the stock pen and brush are not deleted.
struct SharedObjects {
  CmptCommonObjects o;
  SharedObjects() {
    o.dottedSilver = dottedPen(0xC0C0C0);
    o.solidGrey = CreatePen(PS_SOLID, 1, 0x808080);
    o.black = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    o.white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    o.dottedGrey = dottedPen(0x808080);
    o.dottedOrange = dottedPen(static_cast<COLORREF>(shadeColor(0x42AEFE, -10)));
    o.expandBoxes = makeExpandBoxes();
  }
  ~SharedObjects() {
    DeleteObject(o.dottedSilver);
    DeleteObject(o.solidGrey);
    DeleteObject(o.dottedGrey);
    DeleteObject(o.dottedOrange);
    DeleteObject(o.expandBoxes);
  }
};

void line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

}  // namespace

// A function-local static, so the GDI objects are made on the first call and freed at program
// exit.
const CmptCommonObjects& cmptCommonObjects() {
  static SharedObjects shared;
  return shared.o;
}

// --- MX_Colors ---

const MX_Colors::Published MX_Colors::published[ColorCount] = {
    {u"BorderHi", BorderHiIndex, clBtnHighlight},
    {u"BorderLo", BorderLoIndex, clBtnShadow},
    {u"GradientHi", GradientHiIndex, clBtnFace},
    {u"GradientLo", GradientLoIndex, clBtnFace},
    {u"SelGradientHi", SelGradientHiIndex, 0xEBFDFF},
    {u"SelGradientMid", SelGradientMidIndex, 0x59DAFF},
    {u"SelGradientLo", SelGradientLoIndex, 0xACECFF},
    {u"FocusGradientHi", FocusGradientHiIndex, 0xAAD9FF},
    {u"FocusGradientMid", FocusGradientMidIndex, 0x42AEFE},
    {u"FocusGradientLo", FocusGradientLoIndex, 0x6EBBFF},
    {u"FocusedBorder", FocusedBorderIndex, clBtnShadow},
    {u"ErrorColor", ErrorColorIndex, 0x0000FF},
    {u"LineColor", LineColorIndex, clBtnShadow},
    {u"HeaderBorderLo", HeaderBorderLoIndex, clBtnShadow},
    {u"HeaderBorderHi", HeaderBorderHiIndex, clBtnHighlight},
    {u"Background", BackgroundIndex, clBtnFace},
};

MX_Colors::MX_Colors() { std::copy(std::begin(kDefaults), std::end(kDefaults), colors_); }

// An out-of-range index is ignored without notification. Any valid set notifies, even when the
// colour is the same.
void MX_Colors::setColor(int index, TColor color) {
  if (index < 0 || index >= ColorCount) return;
  colors_[index] = color;
  if (onChange) onChange(this);
}

// Copies only from an object whose dynamic type is exactly MX_Colors; a subclass or a null source
// copies nothing. onChange fires in every case.
void MX_Colors::Assign(TPersistent* Source) {
  if (Source && typeid(*Source) == typeid(MX_Colors))
    std::copy(std::begin(static_cast<MX_Colors*>(Source)->colors_), std::end(static_cast<MX_Colors*>(Source)->colors_),
              colors_);
  if (onChange) onChange(this);
}

// The gradient colours are used as they are unless both are still clBtnFace. Otherwise the pair is
// derived from the face colour. A light face (240,240,240) gives top (240,240,240) and bottom
// (200,200,200). A mid face (212,208,200) gives top (230,226,218) and bottom (194,190,182).
void MX_Colors::headerColors(TColor& top, TColor& bottom) const {
  if (colors_[GradientHiIndex] != clBtnFace || colors_[GradientLoIndex] != clBtnFace) {
    top = colors_[GradientHiIndex];
    bottom = colors_[GradientLoIndex];
    return;
  }
  TColor f = ColorToRGB(clBtnFace);
  int c[3] = {red(f), green(f), blue(f)};
  bool allDark = std::all_of(c, c + 3, [](int v) { return v <= 24; });
  bool allLight = std::all_of(c, c + 3, [](int v) { return v >= 226; });
  if (allDark) {
    top = shadeColor(f, 70);
    bottom = f;
  } else if (allLight) {
    top = f;
    bottom = shadeColor(f, -40);
  } else {
    top = shadeColor(f, 18);
    bottom = shadeColor(f, -18);
  }
}

// --- fills and lines ---

void fillRectDC(HDC dc, const RECT& rect, TColor color) {
  SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(color)));
  // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour, with
  // no brush to create. The DC keeps that background colour afterwards.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

void fillRect(TCanvas* canvas, const TRect& rect, TColor color) { fillRectDC(canvas->Handle, *rect.rect(), color); }

void fillBox(HDC dc, int left, int top, int right, int bottom, TColor color) {
  fillRectDC(dc, RECT{left, top, right, bottom}, color);
}

// The top and bottom rows span the full width. The side columns run only between those rows, so no
// corner is painted twice. right and bottom are exclusive.
void frameRect(HDC dc, const RECT& r, TColor color) {
  fillBox(dc, r.left, r.top, r.right, r.top + 1, color);
  fillBox(dc, r.left, r.bottom - 1, r.right, r.bottom, color);
  fillBox(dc, r.left, r.top + 1, r.left + 1, r.bottom - 1, color);
  fillBox(dc, r.right - 1, r.top + 1, r.right, r.bottom - 1, color);
}

void hLine(HDC dc, int x1, int y, int x2, TColor color) { fillBox(dc, x1, y, x2, y + 1, color); }

void vLine(HDC dc, int x, int y1, int y2, TColor color) { fillBox(dc, x, y1, x + 1, y2, color); }

void hLineCanvas(TCanvas* canvas, int x1, int y, int x2, TColor color) { hLine(canvas->Handle, x1, y, x2, color); }

void vLineCanvas(TCanvas* canvas, int x, int y1, int y2, TColor color) { vLine(canvas->Handle, x, y1, y2, color); }

// --- gradients and frames ---

void gradientFill(HDC dc, const RECT& rect, TColor top, TColor bottom) {
  // Both colours are converted first, so system colours compare and split into channels correctly.
  // Equal colours give one plain fill.
  TColor a = ColorToRGB(top), b = ColorToRGB(bottom);
  if (a == b) {
    fillRectDC(dc, rect, a);
    return;
  }
  // Band i runs from top + i * h to top + (i + 1) * h and has the colour top + i * d, with
  // h = height / 14 and d = (bottom - top) / 14, both truncated. Worked out in integers so that
  // every build gives the same rows (x87 arithmetic would make 14 * (60 / 14.0) fall below 60).
  int height = rect.bottom - rect.top;
  // Integer division rounds toward zero, so this rounds down for negatives instead: -20 gives -2,
  // not -1.
  auto floorDiv14 = [](int v) { return v >= 0 ? v / 14 : -((-v + 13) / 14); };
  // For height 60, the bands start at 0, 4, 8, 12, 17, 21, 25, 30, 34, 38, 42, 47, 51, 55 and 60.
  // The fifteenth band starts at the bottom and is clipped to nothing, so the end colour itself is
  // never painted. A red channel going from 240 to 110 gives 240 + floor(-130 / 14) = 230 in band
  // 1.
  for (int i = 0; i < 15; ++i) {
    int y0 = rect.top + floorDiv14(i * height);
    int y1 = std::min(rect.top + floorDiv14((i + 1) * height), static_cast<int>(rect.bottom));
    TColor c = channels(red(a) + floorDiv14(i * (red(b) - red(a))), green(a) + floorDiv14(i * (green(b) - green(a))),
                        blue(a) + floorDiv14(i * (blue(b) - blue(a))));
    // Skips empty bands, which also occur in rectangles shorter than 14 rows.
    if (y1 > y0) fillBox(dc, rect.left, y0, rect.right, y1, c);
  }
}

void glassFill(TCanvas* canvas, const TRect& rect, TColor top, TColor lowerStart, TColor end) {
  HDC dc = canvas->Handle;
  // For rows 0 to 11, mid is 5: the upper half gets 5 rows and the lower half 6. Both halves end
  // in the same end colour.
  int mid = (rect.Top + rect.Bottom) / 2;
  gradientFill(dc, RECT{rect.Left, rect.Top, rect.Right, mid}, top, end);
  gradientFill(dc, RECT{rect.Left, mid, rect.Right, rect.Bottom}, lowerStart, end);
}

// Raised draws a light top and left edge and a dark bottom and right edge, inside the rectangle.
// Otherwise only the bottom and right edges are drawn in LineColor. colors must not be null.
void drawFrame3D(HDC dc, const RECT& r, const MX_Colors* colors, bool raised) {
  if (raised) {
    hLine(dc, r.left, r.top, r.right, colors->HeaderBorderHi);
    vLine(dc, r.left, r.top, r.bottom, colors->HeaderBorderHi);
    hLine(dc, r.left, r.bottom - 1, r.right, colors->HeaderBorderLo);
    vLine(dc, r.right - 1, r.top, r.bottom, colors->HeaderBorderLo);
  } else {
    hLine(dc, r.left, r.bottom - 1, r.right + 1, colors->LineColor);
    vLine(dc, r.right - 1, r.top, r.bottom, colors->LineColor);
  }
}

// Pressed reverses the gradient and moves the glyph one pixel down and right. The glyph is drawn
// with a black pen, and the canvas is left with a silver pen.
void drawHeaderButton(TCanvas* canvas, const TRect& rect, bool pressed, const MX_Colors* colors) {
  HDC dc = canvas->Handle;
  if (pressed)
    gradientFill(dc, *rect.rect(), colors->GradientLo, colors->GradientHi);
  else
    gradientFill(dc, *rect.rect(), colors->GradientHi, colors->GradientLo);
  canvas->Pen->Color = clBlack;
  drawColumnsGlyph(canvas, rect, pressed ? 1 : 0);
  drawFrame3D(canvas->Handle, *rect.rect(), colors, true);
  canvas->Pen->Color = clSilver;
}

// --- glyphs ---

void drawExpandBox(HDC dc, const RECT& rect, bool expanded) {
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, cmptCommonObjects().expandBoxes);
  // Only the rectangle's top-left corner is used; the box is always 9 × 9.
  BitBlt(dc, rect.left, rect.top, 9, 9, mem, expanded ? 9 : 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void drawDiamond(HDC dc, int x, int y, int r) {
  POINT p[4] = {{x - r, y}, {x, y - r}, {x + r, y}, {x, y + r}};
  Polygon(dc, p, 4);
}

// A zero-length line is skipped because its direction would divide by zero. u has length size and
// points from the tip back along the line, and v is u turned a quarter turn. For a line from (0,0)
// to (30,0) with size 9, the points are (30,0), (27,-1) and (27,1).
void drawArrowHead(HDC dc, int x1, int y1, int x2, int y2, int size) {
  if (x1 == x2 && y1 == y2) return;
  double dx = x1 - x2, dy = y1 - y2, len = std::sqrt(dx * dx + dy * dy);
  double ux = size * dx / len, uy = size * dy / len;
  double vx = -uy, vy = ux;
  POINT p[3] = {{x2, y2},
                {x2 + static_cast<LONG>(std::trunc((ux + vx / 2) / 3)), y2 + static_cast<LONG>(std::trunc((uy + vy / 2) / 3))},
                {x2 + static_cast<LONG>(std::trunc((ux - vx / 2) / 3)), y2 + static_cast<LONG>(std::trunc((uy - vy / 2) / 3))}};
  Polygon(dc, p, 3);
}

// Draws with the canvas's current pen, centred on the rectangle and shifted diagonally by offset.
void drawColumnsGlyph(TCanvas* canvas, const TRect& rect, int offset) {
  int cx = (rect.Left + rect.Right) / 2 + offset, cy = (rect.Top + rect.Bottom) / 2 + offset;
  canvas->MoveTo(cx - 2, cy + 3);
  canvas->LineTo(cx - 5, cy + 3);
  canvas->LineTo(cx - 5, cy - 4);
  canvas->LineTo(cx + 3, cy - 4);
  canvas->LineTo(cx + 3, cy + 1);
  canvas->MoveTo(cx - 1, cy - 4);
  canvas->LineTo(cx - 1, cy + 1);
  canvas->MoveTo(cx - 5, cy - 2);
  canvas->LineTo(cx + 3, cy - 2);
  canvas->MoveTo(cx, cy + 2);
  canvas->LineTo(cx + 4, cy + 2);
  canvas->LineTo(cx + 2, cy + 4);
  canvas->LineTo(cx + 1, cy + 3);
  canvas->LineTo(cx + 3, cy + 3);
}

// --- tree views ---

namespace {
bool showsChildren(const Smp_Node* n) { return n->firstChild && !n->isChildrenHidden(); }
// A node without a parent counts as last.
bool isLastChild(const Smp_Node* n) { return !n->parent || n->parent->lastChild == n; }
}  // namespace

// The indent is 10 pixels per level below baseLevel plus 16, or plus 10 when the sign is left out.
// Level 2 over base 0 gives 36 with the sign and 30 without. A base-level node with no visible
// children gets 0.
int treeSignOffset(const Smp_Node* node, int baseLevel, bool withSign) {
  if (!node) return 0;
  if (node->level != baseLevel || showsChildren(node)) return (node->level - baseLevel) * 10 + 16 - (withSign ? 0 : 6);
  return 0;
}

// Hits the 17 pixels left of the signed offset; for an offset of 36, that is x 19 to 35.
bool isOnTreeSign(const Smp_Node* node, int baseLevel, int x) {
  int off = treeSignOffset(node, baseLevel, true);
  return x > off - 18 && x < off;
}

void drawTreeLines(HDC dc, const Smp_Node* node, const Smp_Node* next, const RECT& r, const Smp_Node* root,
                   bool singleRoot, int yOffset, bool grey) {
  if (!node) return;
  int rootLevel = root ? root->level : 0;
  SIZE sz{0, 0};
  GetTextExtentPoint32W(dc, u"Wy", 2, &sz);
  // The row's middle comes from the height of the current font's "Wy", and the horizontal
  // connector runs 2 pixels below it.
  int mid = yOffset + r.top + sz.cy / 2;
  int conn = mid + 2;
  int x = r.left + treeSignOffset(node, rootLevel, false);
  bool single = singleRoot && node == root;
  const CmptCommonObjects& shared = cmptCommonObjects();
  HGDIOBJ oldPen = SelectObject(dc, grey ? shared.dottedGrey : shared.dottedSilver);
  if (!showsChildren(node)) {
    if (!single && node->level > rootLevel) {
      line(dc, x + 6, conn, x - 13, conn);
      // The vertical line runs through the whole row when the next row is a sibling; otherwise it
      // ends at the connector, forming an L.
      bool through = !node->parent || (!isLastChild(node) && next && next->parent == node->parent);
      if (through)
        line(dc, x - 13, r.top, x - 13, r.bottom);
      else
        line(dc, x - 13, conn, x - 13, r.top - 1);
    }
  } else {
    // Here x is the unsigned offset, so the box spans x - 7 to x + 2 and the stub to its right
    // meets the text.
    drawExpandBox(dc, RECT{x - 7, mid - 2, x + 2, mid + 7}, node->isExpanded());
    line(dc, x + 7, conn, x + 1, conn);
    if (node->parent && !single && node->level > rootLevel) {
      line(dc, x - 9, conn, x - 13, conn);
      if (!isLastChild(node))
        line(dc, x - 13, r.top, x - 13, r.bottom);
      else
        line(dc, x - 13, conn, x - 13, r.top - 1);
    }
    // Joins the box to the first child's lines in the row below.
    if (node->isExpanded() && next && next->parent == node) line(dc, x - 3, mid + 7, x - 3, r.bottom);
  }
  // Each ancestor that is not a last child keeps its vertical line through this row, 10 pixels
  // further left per level. The walk stops at a node with no parent or above rootLevel.
  int k = 2;
  for (const Smp_Node* a = node->parent; a && a->parent && a->level >= rootLevel; a = a->parent, ++k)
    if (!isLastChild(a)) line(dc, x - k * 10 - 3, r.top, x - k * 10 - 3, r.bottom);
  SelectObject(dc, oldPen);
}

// --- colour arithmetic ---

TColor shadeColor(TColor color, int delta) {
  // Adds the same delta to every channel and clamps: (250,128,0) with +10 gives (255,138,10).
  TColor c = ColorToRGB(color);
  return channels(red(c) + delta, green(c) + delta, blue(c) + delta);
}

TColor lightenColor(TColor color, int percent) {
  TColor c = ColorToRGB(color);
  // Moves each channel percent of the way to 255: 100 at 50 percent gives 177.
  auto up = [&](int v) { return v + percent * (255 - v) / 100; };
  return channels(up(red(c)), up(green(c)), up(blue(c)));
}

TColor mixColors(TColor color1, TColor color2, int delta) {
  TColor a = ColorToRGB(color1), b = ColorToRGB(color2);
  return channels((red(a) + red(b)) / 2 + delta, (green(a) + green(b)) / 2 + delta, (blue(a) + blue(b)) / 2 + delta);
}

// Puts red in the high byte and blue in the low one, the reverse of a COLORREF: pure red 0x0000FF
// gives 0xFF0000.
TColor colorToRgbSwapped(TColor color) {
  TColor c = ColorToRGB(color);
  return static_cast<TColor>((red(c) << 16) | (green(c) << 8) | blue(c));
}

void w1250_2_utf8(const char* src, char* dst) {
  // Windows-1250 byte and its UTF-8 pair for the Polish letters.
  static const struct {
    unsigned char w;
    unsigned char u1, u2;
  } polish[] = {{0xA5, 0xC4, 0x84}, {0xC6, 0xC4, 0x86}, {0xCA, 0xC4, 0x98}, {0xA3, 0xC5, 0x81}, {0xD1, 0xC5, 0x83},
                {0xD3, 0xC3, 0x93}, {0x8C, 0xC5, 0x9A}, {0x8F, 0xC5, 0xB9}, {0xAF, 0xC5, 0xBB}, {0xB9, 0xC4, 0x85},
                {0xE6, 0xC4, 0x87}, {0xEA, 0xC4, 0x99}, {0xB3, 0xC5, 0x82}, {0xF1, 0xC5, 0x84}, {0xF3, 0xC3, 0xB3},
                {0x9C, 0xC5, 0x9B}, {0x9F, 0xC5, 0xBA}, {0xBF, 0xC5, 0xBC}};
  // dst needs room for twice the length of src plus the terminator, because each byte in the table
  // becomes two.
  if (!src || !dst) return;
  while (*src) {
    auto b = static_cast<unsigned char>(*src++);
    bool done = false;
    for (const auto& p : polish)
      if (p.w == b) {
        *dst++ = static_cast<char>(p.u1);
        *dst++ = static_cast<char>(p.u2);
        done = true;
        break;
      }
    if (done) continue;
    *dst++ = static_cast<char>(b);
    // A byte 0xC2 or 0xCE is copied together with the byte after it, so that following byte is
    // never looked up in the table.
    if ((b == 0xC2 || b == 0xCE) && *src) *dst++ = *src++;
  }
  *dst = 0;
}

// The colours as published properties, in the table's order and with its defaults (a form
// writes only the colours that differ).
namespace {
template <int I>
TPropDecl publishedColor() {
  for (const MX_Colors::Published& p : MX_Colors::published)
    if (p.index == I) return Published(p.name, &MX_Colors::get<I>, &MX_Colors::set<I>).Default(p.defaultValue);
  throw EPropertyError(u"MX_Colors: no published colour for an index");
}

const TPublished<MX_Colors, TPersistent> kColors(u"MX_Colors", {
    publishedColor<MX_Colors::BorderHiIndex>(),
    publishedColor<MX_Colors::BorderLoIndex>(),
    publishedColor<MX_Colors::GradientHiIndex>(),
    publishedColor<MX_Colors::GradientLoIndex>(),
    publishedColor<MX_Colors::SelGradientHiIndex>(),
    publishedColor<MX_Colors::SelGradientMidIndex>(),
    publishedColor<MX_Colors::SelGradientLoIndex>(),
    publishedColor<MX_Colors::FocusGradientHiIndex>(),
    publishedColor<MX_Colors::FocusGradientMidIndex>(),
    publishedColor<MX_Colors::FocusGradientLoIndex>(),
    publishedColor<MX_Colors::FocusedBorderIndex>(),
    publishedColor<MX_Colors::ErrorColorIndex>(),
    publishedColor<MX_Colors::LineColorIndex>(),
    publishedColor<MX_Colors::HeaderBorderLoIndex>(),
    publishedColor<MX_Colors::HeaderBorderHiIndex>(),
    publishedColor<MX_Colors::BackgroundIndex>(),
});
}  // namespace

// --- keyboard --------------------------------------------------------------------------------
void simulateKey(TWinControl* control, WORD key, TShiftState shift) {
  if (!control) return;
  // Sets the requested modifiers and mouse buttons as pressed by giving them the high bit. The
  // user's real state is saved and restored afterwards.
  BYTE saved[256], state[256] = {};
  GetKeyboardState(saved);
  const struct {
    TShiftStateEnum bit;
    int vk;
  } keys[] = {{ssShift, VK_SHIFT}, {ssAlt, VK_MENU}, {ssCtrl, VK_CONTROL},
              {ssLeft, VK_LBUTTON}, {ssRight, VK_RBUTTON}, {ssMiddle, VK_MBUTTON}};
  for (const auto& k : keys)
    if (shift.Contains(k.bit)) state[k.vk] = 0x80;
  SetKeyboardState(state);
  bool alt = shift.Contains(ssAlt);
  // The scan code goes in bits 16 to 23 and Alt sets bit 29. The key-up message also sets bits 30
  // and 31, marking the key as previously down and now released.
  LPARAM lp = static_cast<LPARAM>((MapVirtualKeyW(key, 0) & 0xFF) << 16);
  if (alt) lp |= 1 << 29;
  LPARAM up = lp | static_cast<LPARAM>(0xC0000000u);
  HWND h = control->Handle;
  PostMessageW(h, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, lp);
  PostMessageW(h, alt ? WM_SYSKEYUP : WM_KEYUP, key, up);
  // The posted messages are handled here while the faked state is still in place; restoring first
  // would let the control see the real modifiers.
  Application->ProcessMessages();
  SetKeyboardState(saved);
}

WORD keyToChar(WORD key) {
  BYTE state[256];
  GetKeyboardState(state);
  WORD chars[2] = {0, 0};
  // ToAscii answers 1 for one character, 2 when it writes two, and 0 or a negative count for no
  // key or a dead key, which all give 0 here.
  int n = ToAscii(key, MapVirtualKeyW(key, 0), state, chars, 0);
  if (n == 1) return chars[0] & 0xFF;
  if (n == 2) return chars[0];  // the two bytes the call wrote
  return 0;
}
