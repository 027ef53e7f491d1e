/*
 * The base skin does all painting with plain GDI brushes in colours from a palette that each
 * subclass supplies. Every Draw* first appends a record of method, rectangle and state to calls_,
 * even when it then paints nothing because of a null DC or an empty rectangle. face maps a state
 * code to a palette colour and frames any state other than 0. g_instances rises and falls with
 * skin construction and destruction.
 */
#include "dxRibbonSkins.hpp"

#include <windraw.h>
#include <wingdi.h>

namespace {
int g_instances = 0;

// A brush is created and deleted for each fill, so no GDI object outlives the call.
void fill(HDC dc, const TRect& r, COLORREF c) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &rc, b);
  DeleteObject(b);
}

void frame(HDC dc, const TRect& r, COLORREF c) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  HBRUSH b = CreateSolidBrush(c);
  FrameRect(dc, &rc, b);
  DeleteObject(b);
}
}  // namespace

TdxCustomRibbonSkin::TdxCustomRibbonSkin() { ++g_instances; }
TdxCustomRibbonSkin::~TdxCustomRibbonSkin() { --g_instances; }
int TdxCustomRibbonSkin::InstanceCount() { return g_instances; }

void TdxCustomRibbonSkin::RemoveReference() {
  // The count never drops below zero; a removal with no matching addition is ignored.
  if (refCount_ > 0) --refCount_;
}

void TdxCustomRibbonSkin::face(const char* method, HDC DC, const TRect& R, int state) {
  // The record comes before the early return, so calls without a DC are recorded too.
  calls_.push_back(TdxSkinPaintCall{method, R, state, false});
  if (!DC || R.Width() <= 0 || R.Height() <= 0) return;
  Palette p = palette();
  // States 2 and 3 map to hot, 4 to pressed, 6 and 7 to checked, and any other code to face; state
  // 0 is the only one left unframed.
  COLORREF c = state == 2 || state == 3 ? p.hot : state == 4 ? p.pressed : state == 6 || state == 7 ? p.checked : p.face;
  fill(DC, R, c);
  if (state != 0) frame(DC, R, p.border);
}

void TdxCustomRibbonSkin::DrawItemSeparator(HDC DC, const TRect& R, bool Vertical) {
  calls_.push_back(TdxSkinPaintCall{"DrawItemSeparator", R, -1, Vertical});
  if (!DC) return;
  Palette p = palette();
  // A dark and a light line across the middle: a vertical bar splits horizontal neighbours.
  if (Vertical) {
    // The line sits at the midpoint: for Left 10 and Right 14, x is 12, so the dark column is 11
    // and the light column is 12.
    int x = (R.Left + R.Right) / 2;
    fill(DC, TRect(x - 1, R.Top, x, R.Bottom), p.separatorDark);
    fill(DC, TRect(x, R.Top, x + 1, R.Bottom), p.separatorLight);
  } else {
    int y = (R.Top + R.Bottom) / 2;
    fill(DC, TRect(R.Left, y - 1, R.Right, y), p.separatorDark);
    fill(DC, TRect(R.Left, y, R.Right, y + 1), p.separatorLight);
  }
}

void TdxCustomRibbonSkin::DrawLargeButton(HDC DC, const TRect& R, int s) { face("DrawLargeButton", DC, R, s); }
void TdxCustomRibbonSkin::DrawSmallButton(HDC DC, const TRect& R, int s) { face("DrawSmallButton", DC, R, s); }
void TdxCustomRibbonSkin::DrawLargeButtonDropButtonMainPart(HDC DC, const TRect& R, int s) {
  face("DrawLargeButtonDropButtonMainPart", DC, R, s);
}
void TdxCustomRibbonSkin::DrawSmallButtonDropButtonMainPart(HDC DC, const TRect& R, int s) {
  face("DrawSmallButtonDropButtonMainPart", DC, R, s);
}
void TdxCustomRibbonSkin::DrawLargeButtonDropButtonArrowPart(HDC DC, const TRect& R, int s) {
  face("DrawLargeButtonDropButtonArrowPart", DC, R, s);
}
void TdxCustomRibbonSkin::DrawSmallButtonDropButtonArrowPart(HDC DC, const TRect& R, int s) {
  face("DrawSmallButtonDropButtonArrowPart", DC, R, s);
}

void TdxCustomRibbonSkin::DrawArrowDown(HDC DC, const TRect& R, int s) {
  calls_.push_back(TdxSkinPaintCall{"DrawArrowDown", R, s, false});
  if (!DC || R.Width() <= 0 || R.Height() <= 0) return;
  // A triangle pointing down, filling the box's width at its top row.
  Palette p = palette();
  for (int row = 0; row < R.Height(); ++row) {
    // Each row is inset by one more pixel on each side, and drawing stops once a row would be
    // empty. For a box 7 wide and 10 high, rows 0 to 3 are 7, 5, 3 and 1 pixels wide, and row 4
    // breaks.
    int inset = row;
    if (R.Left + inset >= R.Right - inset) break;
    fill(DC, TRect(R.Left + inset, R.Top + row, R.Right - inset, R.Top + row + 1), s == 4 ? p.pressed : p.arrow);
  }
}

TdxCustomRibbonSkin::Palette TdxBlueRibbonSkin::palette() const {
  // The values follow the Palette field order: face, hot, pressed, checked, border, arrow,
  // separatorDark, separatorLight.
  return {RGB(0xD5, 0xE4, 0xF2), RGB(0xFF, 0xE7, 0xA2), RGB(0xFB, 0xC1, 0x6A), RGB(0xFD, 0xD3, 0x8E),
          RGB(0x9E, 0xB9, 0xDA), RGB(0x15, 0x42, 0x8B), RGB(0x9A, 0xB6, 0xD9), RGB(0xF4, 0xF8, 0xFD)};
}

TdxCustomRibbonSkin::Palette TdxBlackRibbon2010Skin::palette() const {
  return {RGB(0x53, 0x53, 0x53), RGB(0x7A, 0x7A, 0x7A), RGB(0x3A, 0x3A, 0x3A), RGB(0x90, 0x90, 0x90),
          RGB(0x2B, 0x2B, 0x2B), RGB(0xE8, 0xE8, 0xE8), RGB(0x2B, 0x2B, 0x2B), RGB(0x6E, 0x6E, 0x6E)};
}

TdxCustomRibbonSkin::Palette TdxWhiteRibbon2013Skin::palette() const {
  return {RGB(0xFF, 0xFF, 0xFF), RGB(0xD5, 0xE1, 0xF2), RGB(0xA3, 0xBD, 0xE3), RGB(0xC2, 0xD5, 0xF2),
          RGB(0xAB, 0xAB, 0xAB), RGB(0x44, 0x44, 0x44), RGB(0xE1, 0xE1, 0xE1), RGB(0xFF, 0xFF, 0xFF)};
}
