// The common library's colour set and GDI drawing helpers: fills and one-pixel lines drawn with
// the background-colour fill of ExtTextOut, band gradients, the glass fill, 3-D frames, the tree
// view's expand boxes and dotted lines, small glyphs and colour arithmetic.
#pragma once
#include <Classes.hpp>
#include <Controls.hpp>
#include <Graphics.hpp>
#include <windows.h>

#include "common/base/tree.h"

class MX_Colors : public TPersistent {
 public:
  enum Index {
    BorderHiIndex, BorderLoIndex, GradientHiIndex, GradientLoIndex, SelGradientHiIndex, SelGradientMidIndex,
    SelGradientLoIndex, FocusGradientHiIndex, FocusGradientMidIndex, FocusGradientLoIndex, ErrorColorIndex,
    LineColorIndex, HeaderBorderLoIndex, HeaderBorderHiIndex, FocusedBorderIndex, BackgroundIndex, ColorCount
  };
  struct Published {
    const char16_t* name;
    int index;
    TColor defaultValue;
  };
  // The published properties in their declared order.
  static const Published published[ColorCount];

  MX_Colors();
  // Stores the colour and tells the on-change handler.
  void setColor(int index, TColor color);
  TColor getColor(int index) const { return index >= 0 && index < ColorCount ? colors_[index] : clNone; }
  // Copies all colours when the source is exactly an MX_Colors; notifies in every case.
  void Assign(TPersistent* Source) override;
  // The two colours of a grid header's gradient.
  void headerColors(TColor& top, TColor& bottom) const;

  TNotifyEvent onChange;

  template <int I>
  TColor get() const { return colors_[I]; }
  template <int I>
  void set(TColor c) { setColor(I, c); }

  Property<&MX_Colors::get<BorderHiIndex>, &MX_Colors::set<BorderHiIndex>> BorderHi{this};
  Property<&MX_Colors::get<BorderLoIndex>, &MX_Colors::set<BorderLoIndex>> BorderLo{this};
  Property<&MX_Colors::get<GradientHiIndex>, &MX_Colors::set<GradientHiIndex>> GradientHi{this};
  Property<&MX_Colors::get<GradientLoIndex>, &MX_Colors::set<GradientLoIndex>> GradientLo{this};
  Property<&MX_Colors::get<SelGradientHiIndex>, &MX_Colors::set<SelGradientHiIndex>> SelGradientHi{this};
  Property<&MX_Colors::get<SelGradientMidIndex>, &MX_Colors::set<SelGradientMidIndex>> SelGradientMid{this};
  Property<&MX_Colors::get<SelGradientLoIndex>, &MX_Colors::set<SelGradientLoIndex>> SelGradientLo{this};
  Property<&MX_Colors::get<FocusGradientHiIndex>, &MX_Colors::set<FocusGradientHiIndex>> FocusGradientHi{this};
  Property<&MX_Colors::get<FocusGradientMidIndex>, &MX_Colors::set<FocusGradientMidIndex>> FocusGradientMid{this};
  Property<&MX_Colors::get<FocusGradientLoIndex>, &MX_Colors::set<FocusGradientLoIndex>> FocusGradientLo{this};
  Property<&MX_Colors::get<FocusedBorderIndex>, &MX_Colors::set<FocusedBorderIndex>> FocusedBorder{this};
  Property<&MX_Colors::get<ErrorColorIndex>, &MX_Colors::set<ErrorColorIndex>> ErrorColor{this};
  Property<&MX_Colors::get<LineColorIndex>, &MX_Colors::set<LineColorIndex>> LineColor{this};
  Property<&MX_Colors::get<HeaderBorderLoIndex>, &MX_Colors::set<HeaderBorderLoIndex>> HeaderBorderLo{this};
  Property<&MX_Colors::get<HeaderBorderHiIndex>, &MX_Colors::set<HeaderBorderHiIndex>> HeaderBorderHi{this};
  Property<&MX_Colors::get<BackgroundIndex>, &MX_Colors::set<BackgroundIndex>> Background{this};

 private:
  TColor colors_[ColorCount];
};

// --- fills and lines (SetBkColor + ExtTextOut ETO_OPAQUE; the colour stays the DC's background) ---
void fillRect(TCanvas* canvas, const TRect& rect, TColor color);
void fillRectDC(HDC dc, const RECT& rect, TColor color);
void fillBox(HDC dc, int left, int top, int right, int bottom, TColor color);
void frameRect(HDC dc, const RECT& rect, TColor color);
void hLine(HDC dc, int x1, int y, int x2, TColor color);
void vLine(HDC dc, int x, int y1, int y2, TColor color);
void hLineCanvas(TCanvas* canvas, int x1, int y, int x2, TColor color);
void vLineCanvas(TCanvas* canvas, int x, int y1, int y2, TColor color);

// --- gradients and frames ---
void gradientFill(HDC dc, const RECT& rect, TColor top, TColor bottom);
void glassFill(TCanvas* canvas, const TRect& rect, TColor top, TColor lowerStart, TColor end);
void drawFrame3D(HDC dc, const RECT& rect, const MX_Colors* colors, bool raised);
void drawHeaderButton(TCanvas* canvas, const TRect& rect, bool pressed, const MX_Colors* colors);

// --- glyphs ---
void drawExpandBox(HDC dc, const RECT& rect, bool expanded);
void drawDiamond(HDC dc, int x, int y, int radius);
void drawArrowHead(HDC dc, int x1, int y1, int x2, int y2, int size);
void drawColumnsGlyph(TCanvas* canvas, const TRect& rect, int offset);

// --- tree views ---
int treeSignOffset(const Smp_Node* node, int baseLevel, bool withSign);
bool isOnTreeSign(const Smp_Node* node, int baseLevel, int x);
void drawTreeLines(HDC dc, const Smp_Node* node, const Smp_Node* nextRowNode, const RECT& rect, const Smp_Node* root,
                   bool singleRoot, int yOffset, bool grey);

// The shared pens, brush and expand-box bitmap (made on first use, freed at the end).
struct CmptCommonObjects {
  HPEN dottedSilver, solidGrey, black, dottedGrey, dottedOrange;
  HBRUSH white;
  HBITMAP expandBoxes;  // 18 x 9: "plus" at x 0, "minus" at x 9
};
const CmptCommonObjects& cmptCommonObjects();

// --- colour arithmetic (on ColorToRGB values, channels clamped to 0..255) ---
TColor shadeColor(TColor color, int delta);
TColor lightenColor(TColor color, int percent);
TColor mixColors(TColor color1, TColor color2, int delta);
// 0x00RRGGBB.
TColor colorToRgbSwapped(TColor color);
inline TColor colorToRrggbb(TColor color) { return colorToRgbSwapped(color); }

// --- keyboard ---

// Posts a key's down and up messages to the control's window with only the modifier and mouse
// button keys of the shift state pressed, lets the application process them, then puts the
// keyboard state back. Alt sends the system key messages. Nothing for a null control.
void simulateKey(TWinControl* control, WORD key, TShiftState shift);
// The character the key gives in the current keyboard state; two characters as one word (first
// in the low byte, as the call writes them); 0 for none.
WORD keyToChar(WORD key);

// Copies a zero-terminated Windows-1250 text, the eighteen Polish letters as UTF-8; the
// destination needs room for twice the source's length plus one.
void w1250_2_utf8(const char* source, char* destination);
