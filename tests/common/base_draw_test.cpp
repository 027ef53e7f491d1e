// Colours and drawing helpers, and marked-up text, on tiny bitmaps. Fixed-metric fonts and
// aliased shapes: pixels are exact (no anti-aliasing tolerance needed).
#include <gdisim.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/base/cmpt_common.h"
#include "common/base/utf_text.h"

namespace {

// The colour the fixture clears the bitmap to, so any pixel still equal to it was never drawn on.
constexpr COLORREF kWhite = 0xFFFFFF;

// Gives each drawing test a 64 by 40 white bitmap in a memory DC, with a 10-pixel fixed-metric
// font and transparent text background.
class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    gdisim::setFixedMetricFonts(true);
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateCompatibleBitmap(dc, 64, 40);
    oldBmp = SelectObject(dc, bmp);
    RECT all{0, 0, 64, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    font = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");  // advance 5, bold 6
    oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  // The old bitmap and font are selected back before the new ones are deleted, because GDI objects
  // still selected into a DC must not be deleted.
  void TearDown() override {
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBmp);
    DeleteObject(font);
    DeleteObject(bmp);
    DeleteDC(dc);
    gdisim::setFixedMetricFonts(false);
  }
  // Reads one pixel of the test bitmap through the GDI simulator as a COLORREF.
  COLORREF px(int x, int y) const { return gdisim::pixel(bmp, x, y); }
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HFONT font = nullptr;
  HGDIOBJ oldBmp = nullptr, oldFont = nullptr;
};

TEST(MXColors, DefaultsNotificationAndAssign) {
  MX_Colors c;
  // The checks read some defaults by index and Background by name: both views name the same
  // sixteen colours.
  EXPECT_EQ(c.getColor(MX_Colors::BorderHiIndex), clBtnHighlight);
  EXPECT_EQ(c.getColor(MX_Colors::SelGradientMidIndex), 0x59DAFF);
  EXPECT_EQ(c.getColor(MX_Colors::ErrorColorIndex), 0x0000FF);
  EXPECT_EQ(c.getColor(MX_Colors::FocusedBorderIndex), clBtnShadow);
  EXPECT_EQ(c.Background, clBtnFace);
  EXPECT_EQ(std::u16string(MX_Colors::published[10].name), u"FocusedBorder") << "published 11th, index 14";
  EXPECT_EQ(MX_Colors::published[10].index, 14);
  int calls = 0;
  TObject* sender = nullptr;
  // onChange fires once for each colour set and once for each Assign, with the colour set itself
  // as the sender.
  c.onChange = [&](TObject* s) { ++calls; sender = s; };
  c.LineColor = clRed;
  EXPECT_EQ(c.getColor(MX_Colors::LineColorIndex), clRed);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sender, &c);
  MX_Colors other;
  other.setColor(MX_Colors::GradientHiIndex, 0x111111);
  // Assign from an exact MX_Colors copies all sixteen colours, so LineColor returns to other's
  // default while GradientHi takes 0x111111.
  c.Assign(&other);
  EXPECT_EQ(c.GradientHi, 0x111111);
  EXPECT_EQ(c.LineColor, clBtnShadow) << "all sixteen copied";
  EXPECT_EQ(calls, 2);
  // A colour set of a derived class is not exactly MX_Colors: nothing copied, still notified.
  struct Derived : MX_Colors {};
  Derived d;
  d.setColor(MX_Colors::GradientHiIndex, 0x222222);
  c.Assign(&d);
  EXPECT_EQ(c.GradientHi, 0x111111);
  EXPECT_EQ(calls, 3);
}

// By default the face is light, so top is the face and bottom is 40 darker in each channel: 0xF0 −
// 40 = 0xC8. Once GradientLo is set, that colour becomes the bottom under clBtnFace.
TEST(MXColors, HeaderColors) {
  MX_Colors c;
  TColor top, bottom;
  c.headerColors(top, bottom);
  EXPECT_EQ(top, 0xF0F0F0) << "light face (every channel >= 226): the face on top";
  EXPECT_EQ(bottom, 0xC8C8C8) << "and 40 darker at the bottom";
  c.GradientLo = 0x102030;
  c.headerColors(top, bottom);
  EXPECT_EQ(top, clBtnFace);
  EXPECT_EQ(bottom, 0x102030);
}

// Worked values, with COLORREF read as 0x00BBGGRR. Mixing black and white gives (0 + 255) / 2 =
// 127 plus 25 = 152, or 0x98, per channel. Shading 0x10F005 by +20 gives 0x24, 0xF0 + 20 = 260
// clamped to 0xFF, and 0x19. Lightening red 100 by 50 gives 100 + 50·155/100 = 177 = 0xB1, and the
// zero channels give 127 = 0x7F.
TEST(ColourArithmetic, ChannelsClampedOnRgbValues) {
  struct Case {
    TColor got, want;
    const char* what;
  } cases[] = {
      {mixColors(clBlack, clWhite, 25), 0x989898, "(0 + 255) / 2 + 25"},
      {shadeColor(0x10F005, 20), 0x24FF19, "clamped at 255"},
      {shadeColor(0x10F005, -10), 0x06E600, "clamped at 0"},
      {shadeColor(clBtnFace, -40), 0xC8C8C8, "system colours through ColorToRGB"},
      {lightenColor(0x000064, 50), 0x7F7FB1, "c + 50 * (255 - c) / 100"},
      {colorToRgbSwapped(0x123456), 0x563412, "red and blue exchanged"},
      {colorToRrggbb(clHighlight), 0x3399FF, "the same under its other name"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(Draw, FillsAndLinesLeaveTheBackgroundColour) {
  // fillBox takes right and bottom as exclusive, so column 6 stays white, and it leaves the fill
  // as the DC's background colour.
  fillBox(dc, 2, 2, 6, 5, 0x00AA00);
  EXPECT_EQ(px(2, 2), 0x00AA00u);
  EXPECT_EQ(px(5, 4), 0x00AA00u);
  EXPECT_EQ(px(6, 4), kWhite);
  EXPECT_EQ(GetBkColor(dc), 0x00AA00u);
  hLine(dc, 10, 1, 14, clBtnShadow);
  EXPECT_EQ(px(13, 1), 0xA0A0A0u);
  EXPECT_EQ(px(14, 1), kWhite) << "x2 excluded";
  vLine(dc, 20, 0, 3, clRed);
  EXPECT_EQ(px(20, 2), 0x0000FFu);
  EXPECT_EQ(px(20, 3), kWhite) << "y2 excluded";
  frameRect(dc, RECT{30, 0, 36, 5}, clBlue);
  EXPECT_EQ(px(30, 0), 0xFF0000u);
  EXPECT_EQ(px(35, 4), 0xFF0000u);
  EXPECT_EQ(px(32, 2), kWhite) << "inside of the frame";
}

// gradientFill splits the height into fourteen bands and steps each channel from the start colour
// to the end colour one band at a time.
TEST_F(Draw, GradientBands) {
  // Red channel 0 to 140: d = 10 per band.
  gradientFill(dc, RECT{0, 0, 4, 14}, 0x000000, 0x00008C);
  for (int y : {0, 5, 13}) EXPECT_EQ(px(1, y), static_cast<COLORREF>(10 * y)) << "14 rows: one band per row, row " << y;
  EXPECT_EQ(px(1, 14), kWhite) << "below the rectangle";
  // 7 rows: bands of 0 or 1 pixel; row y shows band 2y + 1, the last ending at the bottom.
  gradientFill(dc, RECT{10, 0, 14, 7}, 0x000000, 0x00008C);
  EXPECT_EQ(px(11, 0), 10u);
  EXPECT_EQ(px(11, 3), 70u);
  EXPECT_EQ(px(11, 6), 130u) << "last row drawn";
  EXPECT_EQ(px(11, 7), kWhite) << "nothing below the bottom";
  // 30 rows: 14 x (30 / 14) is the bottom, so the 15th band is empty in every build and the
  // last row is band 13.
  gradientFill(dc, RECT{30, 0, 34, 30}, 0x000000, 0x00008C);
  EXPECT_EQ(px(31, 29), 130u);
  EXPECT_EQ(px(31, 30), kWhite);
  // With equal start and end colours the whole rectangle is one fill of that colour.
  gradientFill(dc, RECT{20, 0, 24, 5}, clBtnFace, clBtnFace);
  EXPECT_EQ(px(20, 4), 0xF0F0F0u) << "equal colours: one fill";
  // Glass: upper half top to end, lower half lower start to end.
  TBitmap canvasBmp;
  canvasBmp.SetSize(4, 28);  // halves of 14 rows: one band per row
  // glassFill fills the upper half from the top colour toward the end colour and the lower half
  // from the lower start colour toward the end colour.
  glassFill(canvasBmp.Canvas, TRect(0, 0, 4, 28), 0x0000FF, 0x00FF00, 0xFF0000);
  EXPECT_EQ(canvasBmp.Canvas->Pixels[0][0], 0x0000FF) << "upper half starts at the top colour";
  EXPECT_EQ(canvasBmp.Canvas->Pixels[0][14], 0x00FF00) << "lower half starts at the lower start colour";
  EXPECT_NE(canvasBmp.Canvas->Pixels[0][27], 0x00FF00) << "lower half moves toward the end colour";
}

// The raised frame draws top and left in HeaderBorderHi and bottom and right in HeaderBorderLo.
// The flat frame draws only bottom and right, in LineColor.
TEST_F(Draw, Frames3DAndHeaderButton) {
  MX_Colors c;
  c.HeaderBorderHi = 0x0000FF;
  c.HeaderBorderLo = 0x00FF00;
  c.LineColor = 0xFF0000;
  drawFrame3D(dc, RECT{0, 0, 10, 10}, &c, true);
  EXPECT_EQ(px(5, 0), 0x0000FFu) << "top in HeaderBorderHi";
  EXPECT_EQ(px(0, 5), 0x0000FFu) << "left in HeaderBorderHi";
  EXPECT_EQ(px(5, 9), 0x00FF00u) << "bottom in HeaderBorderLo";
  EXPECT_EQ(px(9, 5), 0x00FF00u) << "right in HeaderBorderLo";
  drawFrame3D(dc, RECT{20, 0, 30, 10}, &c, false);
  EXPECT_EQ(px(20, 9), 0xFF0000u) << "flat: bottom line";
  EXPECT_EQ(px(30, 9), 0xFF0000u) << "flat: bottom line runs to right + 1";
  EXPECT_EQ(px(29, 0), 0xFF0000u) << "flat: right line";
  EXPECT_EQ(px(20, 0), kWhite) << "flat: no top line";
  TBitmap b;
  b.SetSize(20, 20);
  c.GradientHi = 0x404040;
  c.GradientLo = 0x404040;
  // With equal gradient colours the header face is one colour, which makes the glyph outline easy
  // to find.
  drawHeaderButton(b.Canvas, TRect(0, 0, 20, 20), false, &c);
  EXPECT_EQ(b.Canvas->Pixels[10][1], 0x404040) << "face";
  EXPECT_EQ(b.Canvas->Pixels[5][13], clBlack) << "glyph outline bottom-left (cx - 5, cy + 3)";
  EXPECT_EQ(b.Canvas->Pen->Color, clSilver) << "pen back to silver";
}

// Both boxes are 9 by 9 with a silver outline and a grey stroke across the middle row, row 4. Only
// the plus box has the vertical stroke in column 4.
TEST_F(Draw, ExpandBoxesPlusAndMinus) {
  drawExpandBox(dc, RECT{0, 0, 9, 9}, false);
  drawExpandBox(dc, RECT{20, 0, 29, 9}, true);
  EXPECT_EQ(px(0, 0), 0xC0C0C0u) << "silver outline";
  EXPECT_EQ(px(8, 8), 0xC0C0C0u);
  EXPECT_EQ(px(2, 4), 0x808080u) << "horizontal stroke";
  EXPECT_EQ(px(6, 4), 0x808080u);
  EXPECT_EQ(px(4, 2), 0x808080u) << "plus: vertical stroke";
  EXPECT_EQ(px(24, 2), kWhite) << "minus: no vertical stroke";
  EXPECT_EQ(px(26, 4), 0x808080u);
  EXPECT_EQ(px(1, 1), kWhite) << "inside";
}

TEST_F(Draw, DiamondAndArrowHead) {
  HBRUSH br = CreateSolidBrush(0x0000FF);
  SelectObject(dc, br);
  // The diamond is filled with the selected red brush around (10,10); (7,7) lies outside its
  // edges.
  drawDiamond(dc, 10, 10, 4);
  EXPECT_EQ(px(10, 10), 0x0000FFu);
  EXPECT_EQ(px(7, 7), kWhite);
  drawArrowHead(dc, 30, 10, 40, 10, 9);  // tip (40,10), corners (37,9) and (37,11)
  EXPECT_EQ(px(40, 10), 0u) << "tip on the black outline";
  EXPECT_EQ(px(37, 9), 0u);
  EXPECT_EQ(px(37, 12), kWhite);
  EXPECT_EQ(px(35, 10), kWhite) << "nothing behind the head";
  // A head whose tail is its tip has no direction, so nothing is drawn.
  drawArrowHead(dc, 50, 20, 50, 20, 9);
  EXPECT_EQ(px(50, 20), kWhite) << "coinciding points draw nothing";
  // The stock brush is selected back before the red brush is deleted, since a selected brush must
  // not be deleted.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(br);
}

TEST(TreeSign, OffsetsAndHitZone) {
  Smp_Node root, leaf, parent, child, grandchild;
  root.addLastChild(&parent);
  parent.addLastChild(&child);
  child.addLastChild(&grandchild);
  root.addLastChild(&leaf);
  Smp_Node topLeaf;
  struct Case {
    const Smp_Node* node;
    int base;
    bool sign;
    int want;
    const char* what;
  } cases[] = {{&topLeaf, 0, true, 0, "top-level leaf"},
               {&root, 0, true, 16, "top level with children"},
               {&grandchild, 1, true, 36, "two levels below the base, with sign"},
               {&grandchild, 1, false, 30, "without sign"},
               {&child, 0, true, 36, "children shown"}};
  for (const Case& c : cases) EXPECT_EQ(treeSignOffset(c.node, c.base, c.sign), c.want) << c.what;
  root.setChildrenHidden(true);
  EXPECT_EQ(treeSignOffset(&root, 0, true), 0) << "children hidden: like a leaf";
  // For child, whose offset is 36, the hit zone is x strictly between 18 and 36, so 20 hits and
  // both ends miss.
  EXPECT_TRUE(isOnTreeSign(&child, 0, 20));
  EXPECT_FALSE(isOnTreeSign(&child, 0, 18)) << "strictly after offset - 18";
  EXPECT_FALSE(isOnTreeSign(&child, 0, 36)) << "strictly before the offset";
  grandchild.unlink();
  child.unlink();
  leaf.unlink();
  parent.unlink();
}

// root (level 0) > A (1) > a1, a2 (2); root > B (1). Rows 20 high, text 10 high: connector row 7.
class TreeLines : public Draw {
 protected:
  // Both root and A are expanded, so A's children count as shown when the lines are drawn.
  void SetUp() override {
    Draw::SetUp();
    root.addLastChild(&A);
    A.addLastChild(&a1);
    A.addLastChild(&a2);
    root.addLastChild(&B);
    root.setExpanded(true);
    A.setExpanded(true);
  }
  // Children are unlinked before their parents, and all before the base fixture tears down the DC.
  void TearDown() override {
    a2.unlink();
    a1.unlink();
    B.unlink();
    A.unlink();
    Draw::TearDown();
  }
  static constexpr COLORREF kSilver = 0xC0C0C0, kGrey = 0x808080;
  Smp_Node root, A, a1, a2, B;
  RECT row{0, 0, 64, 20};
};

// a1 is level 2 and has a2 after it, so its dotted sibling line spans the whole row in column 17.
// A also has a sibling after it, so A's line continues in column 7.
TEST_F(TreeLines, MiddleLeafRow) {
  drawTreeLines(dc, &a1, &a2, row, &root, false, 0, false);  // x = 30
  EXPECT_EQ(px(36, 7), kSilver) << "connector starts at x + 6";
  EXPECT_EQ(px(18, 7), kSilver) << "connector runs toward x - 13";
  EXPECT_EQ(px(37, 7), kWhite);
  EXPECT_EQ(px(17, 0), kSilver) << "sibling line over the whole row";
  EXPECT_EQ(px(17, 18), kSilver);
  EXPECT_EQ(px(17, 1), kWhite) << "dotted";
  EXPECT_EQ(px(7, 0), kSilver) << "the parent's line: A has a sibling after it";
  EXPECT_EQ(px(7, 18), kSilver);
}

TEST_F(TreeLines, LastLeafRowAndGreyPen) {
  // The last argument switches to the grey pen. a2 is the last child, so its vertical line runs
  // only from the top down to the connector row.
  drawTreeLines(dc, &a2, &B, row, &root, false, 0, true);
  EXPECT_EQ(px(17, 7), kGrey) << "from the connector row";
  EXPECT_EQ(px(17, 1), kGrey) << "up to the top";
  EXPECT_EQ(px(17, 9), kWhite) << "nothing below the connector for the last child";
  EXPECT_EQ(px(17, 17), kWhite);
}

TEST_F(TreeLines, ExpandedParentRow) {
  // A is expanded, so its box shows a minus, and a line runs right of the box and down toward a1.
  drawTreeLines(dc, &A, &a1, row, &root, false, 0, false);  // x = 20, box at (13, 3)
  EXPECT_EQ(px(13, 3), kSilver) << "expand box outline";
  EXPECT_EQ(px(17, 5), kWhite) << "minus: no vertical stroke";
  EXPECT_EQ(px(17, 7), kGrey) << "minus stroke";
  EXPECT_EQ(px(27, 7), kSilver) << "line right of the box, from x + 7";
  EXPECT_EQ(px(17, 12), kSilver) << "line down to the first child, from mid + 7";
  EXPECT_EQ(px(17, 18), kSilver);
  EXPECT_EQ(px(7, 0), kSilver) << "sibling line: A is not the last child";
  // The single root draws no line to a parent.
  RECT r2{0, 20, 64, 40};
  // The single root, passed as its own top node with the flag true, draws its box and the line
  // down to A but nothing to its left.
  drawTreeLines(dc, &root, &A, r2, &root, true, 0, false);  // x = 10, box at (3, 23)
  EXPECT_EQ(px(3, 23), kSilver);
  EXPECT_EQ(px(7, 32), kSilver) << "down to the child";
  EXPECT_EQ(px(7, 34), kSilver);
  EXPECT_EQ(px(0, 27), kWhite);
}

TEST(W1250, PolishLettersBecomeUtf8) {
  char out[32];
  // The output goes into the caller's buffer, which must hold the longer multi-byte result; 32
  // bytes is enough for these inputs.
  w1250_2_utf8("a\xA5\xB3z", out);
  EXPECT_STREQ(out, "a\xC4\x84\xC5\x82z");
  w1250_2_utf8("\xC2\xA5", out);
  EXPECT_STREQ(out, "\xC2\xA5") << "0xC2 is copied with the byte after it";
  w1250_2_utf8("\xE9", out);
  EXPECT_STREQ(out, "\xE9") << "other bytes unchanged";
}

// --- marked-up text: 10-pixel cells, advance 5 (bold 6), line height 10 ---

class Html : public Draw {
 protected:
  // DT_CALCRECT makes DrawHTML measure only: r starts at the given width and 100 high, comes back
  // fitted to the text, and the return is the height.
  int measure(const char16_t* text, UINT fmt = 0, int width = 1000, RECT* out = nullptr) {
    RECT r{0, 0, width, 100};
    int h = DrawHTML(dc, text, -1, &r, fmt | DT_CALCRECT);
    if (out) *out = r;
    return h;
  }
};

TEST_F(Html, TagsAndWordsMeasure) {
  struct Case {
    const char16_t* text;
    int width, height;
    const char* what;
  } cases[] = {
      {u"ab cd", 25, 12, "one line: height + 2"},
      {u"a<br>b", 5, 22, "two line heights + 2"},
      {u"<pre>a", 5, 12, "a tag named pre is a paragraph; none at the very start"},
      {u"a<pre>b", 5, 27, "a paragraph adds one and a half lines"},
      {u"<bold>a</bold>", 6, 12, "a tag named bold is bold"},
      {u"<x>a</x>b", 25, 12, "unknown opening tag is text, unknown closing tag dropped"},
      {u"< b>a", 25, 12, "a blank after '<' makes no tag"},
      {u"<b >a", 25, 12, "a known name not followed by '>' is no tag"},
      {u"a <b> b", 17, 12, "whitespace before a tag separates once (a bold space)"},
      {u"a<br> b", 5, 22, "a block tag swallows the whitespace after it"},
  };
  for (const Case& c : cases) {
    RECT r;
    EXPECT_EQ(measure(c.text, 0, 1000, &r), c.height) << c.what;
    EXPECT_EQ(r.right, c.width) << c.what;
  }
  RECT r;
  // With DT_WORDBREAK, "aa bb" (25 wide) cannot fit in 20 and wraps onto a second line. With
  // DT_SINGLELINE the rectangle widens to 25 instead.
  EXPECT_EQ(measure(u"aa bb", DT_WORDBREAK, 20, &r), 22) << "words wrap at the width";
  EXPECT_EQ(measure(u"aa bb", DT_SINGLELINE, 20, &r), 12) << "without word break the width grows";
  EXPECT_EQ(r.right, 25);
  EXPECT_EQ(px(1, 5), kWhite) << "measuring draws nothing";
  RECT d{0, 0, 60, 40};
  // Drawing returns the top of the last line: three lines of 10 give 20.
  EXPECT_EQ(DrawHTML(dc, u"a<br>b<br>c", -1, &d, 0), 20) << "drawing answers the last line's offset";
  EXPECT_EQ(DrawHTML(nullptr, u"a", -1, &d, 0), 0);
  EXPECT_EQ(DrawHTML(dc, nullptr, -1, &d, 0), 0);
}

// Only text that starts with kMarkedUpText is stripped. Known tags are dropped, line and paragraph
// tags become one blank, and each entity is decoded once, so "&amp;lt;" gives "&lt;". Unknown
// opening tags, and a tag cut off at the end, stay as text.
TEST(HtmlPlainText, WhatAReaderOfTheTextGets) {
  const std::u16string mark(1, kMarkedUpText);
  struct Case { std::u16string in, out; } cases[] = {
      {u"plain <b>as is</b> &amp;", u"plain <b>as is</b> &amp;"},  // no mark: not marked-up text
      {mark + u"a <sl>CO2</sl> b", u"a CO2 b"},
      {mark + u"&lt;x&gt; &amp; &amp;lt;", u"<x> & &lt;"},
      {mark + u"<font color=\"#FF0000\">red</font> <B>bold</B>", u"red bold"},
      {mark + u"one<br>two<p>three", u"one two three"},
      {mark + u"<x>unknown</x> < 3", u"<x>unknown < 3"},  // unknown opening tags are text
      {mark + u"cut <b", u"cut <b"},
      {mark, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(plainText(UnicodeString(c.in)).str(), c.out);
}

TEST_F(Html, EscapedCharactersMeasureAsTheCharacters) {
  RECT a{}, b{};
  measure(u"a<b>x</b>&c", 0, 1000, &a);
  measure(u"a&lt;b&gt;x&lt;/b&gt;&amp;c", 0, 1000, &b);
  SIZE plain{};
  // Eleven characters: the plain text the escaped string decodes to, measured without markup.
  GetTextExtentPoint32W(dc, u"a<b>x</b>&c", 11, &plain);
  EXPECT_EQ(b.right, plain.cx) << "drawn as the plain text";
  EXPECT_LT(a.right, b.right) << "unescaped, the tags are markup";
}

TEST_F(Html, BoldWordThenOneSpaceThenBaseFont) {
  RECT r{0, 0, 64, 20};
  SetTextColor(dc, 0);
  // Bold "ab" takes two 6-wide cells, 0 to 11, and the blank after it is one 5-wide base-font
  // cell, 12 to 16. So "c" starts at 17.
  DrawHTML(dc, u"<b>ab</b> cd", -1, &r, 0);
  EXPECT_EQ(px(10, 5), 0u) << "second bold cell reaches column 10 (normal cells stop at 8)";
  EXPECT_EQ(px(12, 5), kWhite) << "after the bold word";
  EXPECT_EQ(px(16, 5), kWhite) << "one base-font space (5 pixels)";
  EXPECT_EQ(px(17, 5), 0u) << "second word at 12 + 5";
  EXPECT_EQ(px(21, 5), kWhite) << "base font: the cell's last column is free";
}

TEST_F(Html, FontColoursAndTheBoundedStack) {
  RECT r{0, 0, 64, 20};
  SetTextColor(dc, 0x00FF00);
  // The colour is written as #RRGGBB, so #FF0000 becomes the COLORREF 0x0000FF. The closing tag
  // brings back the colour the DC had before.
  DrawHTML(dc, u"<font color=#FF0000>r</font>g", -1, &r, 0);
  EXPECT_EQ(px(1, 5), 0x0000FFu) << "#FF0000 is red, COLORREF 0x0000FF";
  EXPECT_EQ(px(6, 5), 0x00FF00u) << "the closing tag restores the colour";
  EXPECT_EQ(GetTextColor(dc), 0x00FF00u) << "the DC's colour is restored at the end";
  // Thirteen nested font tags keep twelve colours; closing all ends with the first saved one.
  std::u16string t;
  // Tag i sets the colour #0000X0 with X the i-th of 0 to C, so the innermost (i = 12) is blue
  // 0xC0.
  for (int i = 0; i < 13; ++i) t += u"<font color='#0000" + std::u16string(1, u"0123456789ABC"[i]) + u"0'>";
  t += u"x";
  for (int i = 0; i < 13; ++i) t += u"</font>";
  t += u"z";
  RECT r2{0, 20, 64, 40};
  DrawHTML(dc, t.c_str(), -1, &r2, 0);
  EXPECT_EQ(px(1, 25), RGB(0, 0, 0xC0)) << "the innermost colour";
  EXPECT_EQ(px(6, 25), 0x00FF00u) << "after all closings: the first saved colour";
}

TEST_F(Html, ColourValueIsReadInsideItsTagOnly) {
  RECT r{0, 0, 64, 20};
  SetTextColor(dc, 0);
  // #F gives red 0xF0: the digits the value lacks read as 0, and the "x" after the tag is not
  // taken as digits.
  DrawHTML(dc, u"<font color=#F>x", -1, &r, 0);
  EXPECT_EQ(px(1, 5), RGB(0xF0, 0, 0)) << "missing digits count as 0, the text after the tag is not read";
  // 15 is the exact length of this text, so reading the unclosed tag must stop at the end of the
  // text.
  DrawHTML(dc, u"<font color=#12", 15, &r, 0);  // cut short: no '>' and no further characters
  SUCCEED() << "a tag cut at the end of the text is read within the text";
}

TEST_F(Html, HighlightsDrawWhiteOnTheirColourAndNestDeeply) {
  RECT r{0, 0, 64, 20};
  SetTextColor(dc, 0);
  // A highlight draws white text on its own background colour, and both the text colour and the
  // background end with the closing tag.
  DrawHTML(dc, u"<hl>a</hl>b", -1, &r, 0);
  EXPECT_EQ(px(1, 5), kWhite) << "white text";
  EXPECT_EQ(px(1, 0), 0x78D838u) << "highlight background behind the cell";
  EXPECT_EQ(px(6, 5), 0u) << "colour restored after the highlight";
  EXPECT_EQ(px(6, 0), kWhite) << "no background after it";
  std::u16string deep;
  for (int i = 0; i < 40; ++i) deep += u"<mk>";
  deep += u"a";
  for (int i = 0; i < 40; ++i) deep += u"</mk>";
  RECT r2{0, 20, 64, 40};
  DrawHTML(dc, deep.c_str(), -1, &r2, 0);  // every push is bounded
  EXPECT_EQ(px(1, 20), 0xFFC000u);
}

TEST_F(Html, UtfTextAndGridText) {
  // A leading marker character flags marked-up text and is removed from text. Text without it, or
  // empty text, is plain.
  UTF_Text marked(u"\u0163<b>x</b>");
  EXPECT_TRUE(marked.isHtml);
  EXPECT_EQ(marked.text, u"<b>x</b>");
  UTF_Text plain(u"a\u0163");
  EXPECT_FALSE(plain.isHtml);
  EXPECT_EQ(plain.text, u"a\u0163");
  EXPECT_FALSE(UTF_Text(u"").isHtml);
  SetTextColor(dc, 0);
  RECT r{0, 0, 40, 10};
  // "ab" is 10 wide in a 40-wide rectangle, so centring puts its first column at (40 − 10) / 2 =
  // 15.
  UTF_Text(u"\u0163ab").draw(dc, r, DT_CENTER);
  EXPECT_EQ(px(14, 5), kWhite);
  EXPECT_EQ(px(15, 5), 0u) << "centred: (40 - 10) / 2";
  EXPECT_EQ(px(1, 5), kWhite) << "the marker is not drawn";
  // Grid text: margins of w / 2 and 2, vertical centring for VCENTER | WORDBREAK, height + 4.
  RECT cell{0, 10, 40, 40};
  // The return is the text height plus 4: one line of 10 gives 14. Drawing leaves the background
  // mode transparent.
  EXPECT_EQ(drawGridText(dc, 6, clRed, cell, u"ab", DT_VCENTER | DT_WORDBREAK), 14);
  EXPECT_EQ(px(3, 22), 0x0000FFu) << "left margin 3, text top at 12 + 8 + 2";
  EXPECT_EQ(px(3, 21), kWhite);
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  RECT calc{0, 0, 40, 100};
  // The marked-up text measures two lines at 10 each plus 2, which is 22, plus 4 for 26.
  EXPECT_EQ(drawGridText(dc, 6, clRed, calc, u"\u0163a<br>b", DT_CALCRECT | DT_WORDBREAK), 26)
      << "marked-up measure: two lines + 2, plus 4";
}

}  // namespace

// --- keyboard helpers ------------------------------------------------------------------------

#include <Forms.hpp>
#include <StdCtrls.hpp>
#include <vclsim.h>
#include <winsim.h>

namespace {

// Records the key messages that reach it and the modifier state they were handled in.
class KeyLog : public TEdit {
 public:
  explicit KeyLog(TComponent* o) : TEdit(o) {}
  // One logged key message, with the modifier keys as GetKeyState reported them while the message
  // was being handled.
  struct Seen {
    UINT msg;
    WPARAM key;
    LPARAM lp;
    bool shift, ctrl, alt;
  };
  std::vector<Seen> seen;
  // Logs before passing the message on, and reads GetKeyState at that moment, so the log shows the
  // modifier state in force while the message was handled.
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_KEYDOWN || m.Msg == WM_KEYUP || m.Msg == WM_SYSKEYDOWN || m.Msg == WM_SYSKEYUP)
      seen.push_back({m.Msg, m.WParam, m.LParam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0,
                      GetKeyState(VK_MENU) < 0});
    TEdit::WndProc(m);
  }
};

class Keys : public ::testing::Test {
 protected:
  // Both simulators are reset so no state carries over from earlier tests. The form is shown and
  // its messages processed before any key is sent.
  void SetUp() override {
    vclsim::reset();
    winsim::reset();
    form = Construct<TForm>(Application);
    log = new KeyLog(form);
    log->Parent = form;
    form->Show();
    vclsim::processMessages();
  }
  void TearDown() override {
    vclsim::reset();
    winsim::reset();
  }
  TForm* form = nullptr;
  KeyLog* log = nullptr;
};

// In each lParam, bits 16 to 23 hold the scan code, and bit 29 is set only when Alt is down. Bits
// 30 and 31 (previous state and transition) are 0 on key down and both 1 on key up, as Windows
// defines them.
TEST_F(Keys, SimulateKeyPostsDownAndUpWithTheShiftStateAndRestoresTheKeyboard) {
  struct Case {
    const char* name;
    TShiftState shift;
    UINT down, up;
    bool shiftSeen, ctrlSeen, altSeen;
  } cases[] = {
      {"plain", {}, WM_KEYDOWN, WM_KEYUP, false, false, false},
      {"shift", {ssShift}, WM_KEYDOWN, WM_KEYUP, true, false, false},
      {"ctrl", {ssCtrl}, WM_KEYDOWN, WM_KEYUP, false, true, false},
      {"alt sends system keys", {ssAlt}, WM_SYSKEYDOWN, WM_SYSKEYUP, false, false, true},
  };
  for (const auto& k : cases) {
    log->seen.clear();
    simulateKey(log, 'A', k.shift);
    ASSERT_EQ(log->seen.size(), 2u) << k.name;
    const auto &d = log->seen[0], &u = log->seen[1];
    EXPECT_EQ(d.msg, k.down) << k.name;
    EXPECT_EQ(u.msg, k.up) << k.name;
    EXPECT_EQ(d.key, WPARAM('A')) << k.name;
    UINT scan = MapVirtualKeyW('A', 0);
    EXPECT_EQ((d.lp >> 16) & 0xFF, LPARAM(scan)) << k.name;
    EXPECT_EQ((d.lp >> 29) & 1, LPARAM(k.altSeen ? 1 : 0)) << k.name;
    EXPECT_EQ((u.lp >> 30) & 3, LPARAM(3)) << "key up: previous state and transition bits";
    EXPECT_EQ((d.lp >> 30) & 3, LPARAM(0)) << k.name;
    EXPECT_EQ(d.shift, k.shiftSeen) << k.name;
    EXPECT_EQ(d.ctrl, k.ctrlSeen) << k.name;
    EXPECT_EQ(d.alt, k.altSeen) << k.name;
    // After each call the modifier keys read as released again, so the next case starts from a
    // clean keyboard state.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "the keyboard state is put back";
    EXPECT_GE(GetKeyState(VK_MENU), 0);
  }
  // A null target is passed here only to show the call returns without sending anything to a
  // window.
  simulateKey(nullptr, 'A', {});
}

TEST_F(Keys, KeyToCharFollowsTheKeyboardState) {
  // keyToChar maps a virtual key through the current keyboard state: 'A' with no Shift gives 'a',
  // and keys with no character, such as VK_LEFT, give 0.
  EXPECT_EQ(keyToChar('A'), WORD('a'));
  EXPECT_EQ(keyToChar('7'), WORD('7'));
  EXPECT_EQ(keyToChar(VK_SPACE), WORD(' '));
  EXPECT_EQ(keyToChar(VK_LEFT), 0);
  BYTE state[256] = {};
  // The high bit marks a key as down, so Shift alone turns 'A' into 'A'. The state is cleared
  // afterwards so later tests see no key held.
  state[VK_SHIFT] = 0x80;
  SetKeyboardState(state);
  EXPECT_EQ(keyToChar('A'), WORD('A'));
  std::memset(state, 0, sizeof state);
  SetKeyboardState(state);
}

}  // namespace
