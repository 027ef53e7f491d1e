// The GDI stand-in on tiny bitmaps: pixels inside and outside each shape. Shapes and the
// fixed-metric font mode are drawn without anti-aliasing, so pixels are compared exactly; the
// real-font test allows any anti-aliased shade.
#include <gdisim.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <winsim.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// COLORREF keeps red in the low byte and blue in the third, which is why kRed is 0x0000FF and
// kBlue 0xFF0000.
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00;

// A memory DC over a white 32-bit bitmap; fixed-metric fonts.
class Gdi : public ::testing::Test {
 protected:
  // Each test starts from a white 24 x 24 bitmap with fixed-metric fonts on; TearDown turns them
  // off again because the flag is global.
  void SetUp() override { make(24, 24); }
  void TearDown() override {
    // The original bitmap is selected back first because a bitmap still selected into a DC is not
    // deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    gdisim::setFixedMetricFonts(false);
  }
  // Can be called again after the fixture's objects are released, to rebuild the DC at another
  // size as the surrogate test does.
  void make(int w, int h) {
    gdisim::setFixedMetricFonts(true);
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bmp);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // Reads the bitmap itself in bitmap coordinates rather than through dc.
  COLORREF px(int x, int y) const { return gdisim::pixel(bmp, x, y); }
  // Counts the pixels of colour c in [x0, x1) x [y0, y1).
  int count(COLORREF c, int x0, int y0, int x1, int y1) const {
    // Scans the half-open box row by row; count(c, 0, 0, 24, 24) checks all 576 pixels.
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += px(x, y) == c;
    return n;
  }
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(Gdi, HandlesAreCheckedOnEntry) {
  int notAnObject = 0;
  // A pointer to a stack int is no GDI object; the calls reject it with ERROR_INVALID_HANDLE
  // instead of using it.
  auto* bogus = reinterpret_cast<HDC>(&notAnObject);
  SetLastError(0);
  EXPECT_FALSE(LineTo(bogus, 1, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(&notAnObject)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A font handle is no brush: FillRect refuses it.
  HFONT f = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
  RECT r{0, 0, 4, 4};
  EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(f)), 0);
  EXPECT_TRUE(DeleteObject(f));
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(f)) << "a deleted handle is no longer valid";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A bitmap selected into a DC is not deleted.
  EXPECT_FALSE(DeleteObject(bmp));
  EXPECT_EQ(px(0, 0), kWhite);
}

TEST_F(Gdi, UnsupportedRequestsFailLoudly) {
  LOGBRUSH lb{BS_SOLID, 0, 0};
  DWORD style[2] = {1, 2};
  SetLastError(0);
  // Both requests are refused with ERROR_NOT_SUPPORTED rather than drawn some other way: a
  // geometric pen with a user style, and DrawText's path ellipsis.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 1, &lb, 2, style), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  RECT r{0, 0, 10, 10};
  SetLastError(0);
  EXPECT_EQ(DrawTextW(dc, u"abc", -1, &r, DT_PATH_ELLIPSIS), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(Gdi, LineToExcludesItsEndPoint) {
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(dc, pen);
  // From (2, 3) to (8, 3) draws x 2 to 7, six pixels, and leaves the current position at 8, so a
  // following LineTo continues from the end point.
  MoveToEx(dc, 2, 3, nullptr);
  LineTo(dc, 8, 3);
  EXPECT_EQ(px(2, 3), kRed) << "start point drawn";
  EXPECT_EQ(px(7, 3), kRed) << "last pixel before the end point drawn";
  EXPECT_EQ(px(8, 3), kWhite) << "end point excluded";
  EXPECT_EQ(count(kRed, 0, 0, 24, 24), 6);
  POINT pos;
  GetCurrentPositionEx(dc, &pos);
  EXPECT_EQ(pos.x, 8);
  // Diagonal: one pixel per step.
  MoveToEx(dc, 0, 10, nullptr);
  // From (0, 10) to (5, 15) draws (i, 10 + i) for i from 0 to 4 and again excludes the end.
  LineTo(dc, 5, 15);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(px(i, 10 + i), kRed) << "diagonal pixel " << i;
  EXPECT_EQ(px(5, 15), kWhite);
  // The stock pen is selected before the test's pen is deleted, so no deleted object stays
  // selected in dc; the later tests do the same.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(Gdi, DottedPensAlternateAndFillGapsOnlyWhenOpaque) {
  LOGBRUSH lb{BS_SOLID, 0x808080, 0};
  // The one-pixel dotted pen alternates per pixel starting with ink at x 0; gaps are left alone in
  // TRANSPARENT mode and filled with the background colour in OPAQUE mode.
  HPEN dotted = ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &lb, 0, nullptr);
  ASSERT_NE(dotted, nullptr);
  SelectObject(dc, dotted);
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 1, nullptr);
  LineTo(dc, 10, 1);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(px(x, 1), x % 2 == 0 ? 0x808080u : kWhite) << "transparent gap at x " << x;
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kBlue);
  MoveToEx(dc, 0, 3, nullptr);
  LineTo(dc, 10, 3);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(px(x, 3), x % 2 == 0 ? 0x808080u : kBlue) << "opaque gap at x " << x;
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(dotted);
}

TEST_F(Gdi, XorPenTwiceRestoresAndNotXorInverts) {
  RECT r{0, 0, 24, 12};
  HBRUSH b = CreateSolidBrush(0x123456);
  FillRect(dc, &r, b);
  DeleteObject(b);
  HPEN pen = CreatePen(PS_SOLID, 1, 0x00FFFF);
  SelectObject(dc, pen);
  // With R2_XORPEN each pixel becomes background xor pen, so the same line drawn twice gives the
  // background back.
  SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, 0, 5, nullptr);
  LineTo(dc, 10, 5);
  EXPECT_EQ(px(3, 5), 0x123456u ^ 0x00FFFFu) << "xor with the background";
  EXPECT_EQ(px(3, 20), kWhite) << "off the line";
  MoveToEx(dc, 0, 5, nullptr);
  LineTo(dc, 10, 5);
  EXPECT_EQ(px(3, 5), 0x123456u) << "second xor restores";
  SetROP2(dc, R2_NOTXORPEN);
  MoveToEx(dc, 0, 7, nullptr);
  LineTo(dc, 4, 7);
  // R2_NOTXORPEN gives the complement of the xor; the mask drops the top byte that ~ sets, since
  // COLORREF colours use only 24 bits.
  EXPECT_EQ(px(1, 7), (~(0x123456u ^ 0x00FFFFu)) & 0xFFFFFF);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(Gdi, WideXorPenInvertsEachPixelOnce) {
  // A 3-wide pen covers rows 9 to 11 around y 10; a pixel hit by two overlapping parts of the
  // stroke would be xored back to white, so black means each was inverted exactly once.
  HPEN pen = CreatePen(PS_SOLID, 3, 0xFFFFFF);
  SelectObject(dc, pen);
  SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, 5, 10, nullptr);
  LineTo(dc, 15, 10);
  // Each pixel of the 3-wide band is inverted exactly once (white becomes black).
  for (int y = 9; y <= 11; ++y) EXPECT_EQ(px(10, y), kBlack) << "band row " << y;
  EXPECT_EQ(px(10, 8), kWhite);
  EXPECT_EQ(px(10, 12), kWhite);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST_F(Gdi, RectangleOutlinesWithPenAndFillsWithBrush) {
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBRUSH br = CreateSolidBrush(kBlue);
  SelectObject(dc, pen);
  SelectObject(dc, br);
  // Right and bottom are exclusive: (2, 2, 8, 6) covers x 2 to 7 and y 2 to 5; the pen takes the
  // outermost ring and the brush fills x 3 to 6, y 3 to 4.
  Rectangle(dc, 2, 2, 8, 6);
  struct Case {
    int x, y;
    COLORREF c;
    const char* what;
  } cases[] = {{2, 2, kRed, "top-left corner"},   {7, 5, kRed, "bottom-right corner"},
               {4, 2, kRed, "top edge"},          {3, 3, kBlue, "interior"},
               {6, 4, kBlue, "interior corner"},  {8, 3, kWhite, "right of the rectangle"},
               {3, 6, kWhite, "below the rectangle"}, {1, 1, kWhite, "outside top-left"}};
  for (const Case& c : cases) EXPECT_EQ(px(c.x, c.y), c.c) << c.what;
  // A null pen fills one pixel less to the right and bottom.
  SelectObject(dc, GetStockObject(NULL_PEN));
  // With NULL_PEN, (10, 10, 14, 14) fills x and y 10 to 12 only.
  Rectangle(dc, 10, 10, 14, 14);
  EXPECT_EQ(px(10, 10), kBlue);
  EXPECT_EQ(px(12, 12), kBlue);
  EXPECT_EQ(px(13, 12), kWhite);
  EXPECT_EQ(px(12, 13), kWhite);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(br);
}

TEST_F(Gdi, HatchBrushesDrawLinesAndBackgroundByMode) {
  // Each case fills an 8 x 8 square with a red hatch twice, transparent then opaque, over a green
  // background colour: line pixels are red either way, gap pixels stay white when transparent and
  // turn green when opaque.
  struct Case {
    int hatch;
    int x, y;
    bool line;
  } cases[] = {{HS_HORIZONTAL, 3, 0, true},  {HS_HORIZONTAL, 3, 1, false}, {HS_VERTICAL, 0, 5, true},
               {HS_VERTICAL, 1, 5, false},   {HS_FDIAGONAL, 3, 3, true},   {HS_FDIAGONAL, 3, 4, false},
               {HS_BDIAGONAL, 2, 5, true},   {HS_BDIAGONAL, 2, 4, false},  {HS_CROSS, 0, 3, true},
               {HS_CROSS, 3, 0, true},       {HS_CROSS, 3, 3, false},      {HS_DIAGCROSS, 5, 2, true},
               {HS_DIAGCROSS, 1, 2, false}};
  for (const Case& c : cases) {
    for (int opaque = 0; opaque < 2; ++opaque) {
      RECT all{0, 0, 24, 24};
      // The whole bitmap is cleared on each pass, so the previous hatch leaves nothing behind.
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      HBRUSH h = CreateHatchBrush(c.hatch, kRed);
      SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
      SetBkColor(dc, kGreen);
      RECT r{0, 0, 8, 8};
      FillRect(dc, &r, h);
      COLORREF want = c.line ? kRed : opaque ? kGreen : kWhite;
      EXPECT_EQ(px(c.x, c.y), want) << "hatch " << c.hatch << " at " << c.x << "," << c.y << (opaque ? " opaque" : " transparent");
      // (9, 9) lies outside the 8 x 8 fill in every case.
      EXPECT_EQ(px(9, 9), kWhite) << "outside the fill";
      DeleteObject(h);
    }
  }
}

TEST_F(Gdi, MonochromePatternBrushTakesTextAndBackgroundColours) {
  // 2 x 2: bits 1 0 / 0 1 (rows WORD-aligned).
  const BYTE bits[4] = {0x80, 0, 0x40, 0};
  // One plane at one bit per pixel gives a monochrome bitmap; its colours come from dc's text and
  // background colours, set after the brush is made and before the fill.
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
  HBRUSH pat = CreatePatternBrush(mono);
  SetTextColor(dc, kRed);
  SetBkColor(dc, kBlue);
  RECT r{0, 0, 4, 4};
  FillRect(dc, &r, pat);
  EXPECT_EQ(px(0, 0), kBlue) << "1 bits take the background colour";
  EXPECT_EQ(px(1, 0), kRed) << "0 bits take the text colour";
  EXPECT_EQ(px(1, 1), kBlue);
  EXPECT_EQ(px(2, 0), kBlue) << "the pattern repeats";
  DeleteObject(pat);
  DeleteObject(mono);
}

TEST_F(Gdi, EllipseAndPolygonFillInsideOnly) {
  HBRUSH br = CreateSolidBrush(kBlue);
  SelectObject(dc, br);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // The box (0, 0, 12, 12) covers x 0 to 11: its corners stay white, the black pen draws the rim
  // at (0, 6), and x 12 lies outside.
  Ellipse(dc, 0, 0, 12, 12);
  EXPECT_EQ(px(6, 6), kBlue) << "centre";
  EXPECT_EQ(px(0, 0), kWhite) << "corner of the box stays";
  EXPECT_EQ(px(11, 11), kWhite) << "opposite corner stays";
  EXPECT_EQ(px(0, 6), kBlack) << "left rim";
  EXPECT_EQ(px(12, 6), kWhite) << "right of the box";
  // A diamond around (18, 18) with radius 4.
  POINT d[4] = {{14, 18}, {18, 14}, {22, 18}, {18, 22}};
  Polygon(dc, d, 4);
  EXPECT_EQ(px(18, 18), kBlue) << "diamond centre";
  EXPECT_EQ(px(14, 18), kBlack) << "diamond vertex on the outline";
  EXPECT_EQ(px(15, 15), kWhite) << "outside the diamond";
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(br);
}

TEST_F(Gdi, ClippingLimitsDrawingAndSaveDCRestoresIt) {
  HBRUSH br = CreateSolidBrush(kRed);
  RECT all{0, 0, 24, 24};
  // SaveDC is taken before any clipping, so RestoreDC drops both the intersect and the exclude
  // below.
  int saved = SaveDC(dc);
  // (5, 5, 10, 10) keeps x and y 5 to 9; excluding (6, 6, 8, 8) then leaves a ring, so the region
  // becomes complex while its clip box stays 5 to 10.
  EXPECT_EQ(IntersectClipRect(dc, 5, 5, 10, 10), SIMPLEREGION);
  FillRect(dc, &all, br);
  EXPECT_EQ(px(5, 5), kRed);
  EXPECT_EQ(px(9, 9), kRed);
  EXPECT_EQ(px(10, 9), kWhite) << "right clip edge excluded";
  EXPECT_EQ(px(4, 5), kWhite);
  ExcludeClipRect(dc, 6, 6, 8, 8);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.right, 10);
  RestoreDC(dc, saved);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(px(0, 0), kWhite);
  // A region selected as clip, then a viewport origin: the region stays in device units.
  HRGN rgn = CreateRectRgn(0, 0, 4, 4);
  SelectClipRgn(dc, rgn);
  SetViewportOrgEx(dc, 2, 2, nullptr);
  FillRect(dc, &all, br);
  EXPECT_EQ(px(1, 1), kWhite) << "before the origin";
  EXPECT_EQ(px(3, 3), kRed) << "inside the region after the origin";
  EXPECT_EQ(px(4, 4), kWhite) << "outside the region";
  // A null region removes the clip; the origin is reset too, so the fill reaches (20, 20).
  SelectClipRgn(dc, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  FillRect(dc, &all, br);
  EXPECT_EQ(px(20, 20), kRed) << "no clip after SelectClipRgn(NULL)";
  DeleteObject(rgn);
  DeleteObject(br);
}

TEST_F(Gdi, AreaDCNeverDrawsOutsideItsArea) {
  // The area DC draws on bmp with its device origin at (10, 10); even with its clip removed, a
  // fill far larger than the bitmap touches only x and y 10 to 14.
  HDC area = gdisim::createAreaDC(bmp, RECT{10, 10, 15, 15});
  ASSERT_NE(area, nullptr);
  SelectClipRgn(area, nullptr);
  RECT all{-100, -100, 100, 100};
  HBRUSH br = CreateSolidBrush(kRed);
  FillRect(area, &all, br);
  EXPECT_EQ(px(10, 10), kRed);
  EXPECT_EQ(px(14, 14), kRed);
  EXPECT_EQ(px(15, 14), kWhite);
  EXPECT_EQ(px(9, 10), kWhite);
  EXPECT_EQ(GetPixel(area, 0, 0), kRed) << "device (0,0) is the area's corner";
  DeleteObject(br);
  DeleteDC(area);
}

TEST_F(Gdi, BlitsCopyInvertConvertAndStretch) {
  HDC src = CreateCompatibleDC(dc);
  HBITMAP sb = CreateCompatibleBitmap(dc, 2, 2);
  HGDIOBJ so = SelectObject(src, sb);
  // A 2 x 2 source with four distinct colours, so each blit's placement can be read pixel by
  // pixel.
  SetPixel(src, 0, 0, kRed);
  SetPixel(src, 1, 0, kGreen);
  SetPixel(src, 0, 1, kBlue);
  SetPixel(src, 1, 1, kBlack);
  EXPECT_TRUE(BitBlt(dc, 3, 3, 2, 2, src, 0, 0, SRCCOPY));
  EXPECT_EQ(px(3, 3), kRed);
  EXPECT_EQ(px(4, 3), kGreen);
  EXPECT_EQ(px(3, 4), kBlue);
  EXPECT_EQ(px(5, 5), kWhite);
  // SRCINVERT xors source (1, 0), green, into the red already at (3, 3).
  EXPECT_TRUE(BitBlt(dc, 3, 3, 1, 1, src, 1, 0, SRCINVERT));
  EXPECT_EQ(px(3, 3), kRed ^ kGreen) << "SRCINVERT xors";
  // StretchBlt from 2 x 2 to 4 x 4 doubles each source pixel: (12, 10) comes from source (1, 0),
  // green, and (13, 13) from (1, 1), black.
  EXPECT_TRUE(StretchBlt(dc, 10, 10, 4, 4, src, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(px(10, 10), kRed);
  EXPECT_EQ(px(11, 11), kRed) << "each source pixel covers 2 x 2";
  EXPECT_EQ(px(12, 10), kGreen);
  EXPECT_EQ(px(13, 13), kBlack);
  // Monochrome source: 0 bits in the text colour, 1 bits in the background colour.
  const BYTE bits[2] = {0x40, 0};
  HBITMAP mono = CreateBitmap(2, 1, 1, 1, bits);
  SelectObject(src, mono);
  // When a monochrome source is blitted, the colours come from the destination DC, so they are set
  // on dc, not on src.
  SetTextColor(dc, kRed);
  SetBkColor(dc, kBlue);
  BitBlt(dc, 0, 20, 2, 1, src, 0, 0, SRCCOPY);
  EXPECT_EQ(px(0, 20), kRed);
  EXPECT_EQ(px(1, 20), kBlue);
  SelectObject(src, so);
  DeleteObject(mono);
  DeleteObject(sb);
  DeleteDC(src);
}

TEST_F(Gdi, OpaqueExtTextOutFillsAndLeavesTheBackgroundColour) {
  SetBkColor(dc, 0x445566);
  RECT r{1, 1, 6, 4};
  // ETO_OPAQUE with no characters only fills r with the background colour, x 1 to 5 and y 1 to 3,
  // and leaves that colour set.
  EXPECT_TRUE(ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr));
  EXPECT_EQ(px(1, 1), 0x445566u);
  EXPECT_EQ(px(5, 3), 0x445566u);
  EXPECT_EQ(px(6, 3), kWhite);
  EXPECT_EQ(px(5, 4), kWhite);
  EXPECT_EQ(GetBkColor(dc), 0x445566u);
}

TEST_F(Gdi, FixedMetricFontsMeasureAndDrawCells) {
  HFONT f = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
  HFONT b = CreateFontW(-10, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
  HGDIOBJ of = SelectObject(dc, f);
  SIZE sz;
  GetTextExtentPoint32W(dc, u"abc", 3, &sz);
  // In fixed-metric mode height 10 gives an advance of (10 + 1) / 2 = 5 by integer division, so
  // "abc" is 15; bold adds one pixel per character, 6 x 3 = 18.
  EXPECT_EQ(sz.cx, 15) << "advance (10 + 1) / 2 per character";
  EXPECT_EQ(sz.cy, 10);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  EXPECT_EQ(tm.tmHeight, 10);
  EXPECT_EQ(tm.tmAscent, 7);
  EXPECT_EQ(tm.tmAveCharWidth, 5);
  SelectObject(dc, b);
  GetTextExtentPoint32W(dc, u"abc", 3, &sz);
  EXPECT_EQ(sz.cx, 18) << "bold is one pixel wider per character";
  SelectObject(dc, f);
  SetTextColor(dc, kRed);
  SetBkMode(dc, TRANSPARENT);
  // "a b" drawn at x 2 puts cells at 2, 7 and 12; within a cell ink spans rows 2 to 8 and columns
  // 0 to 3, so (2, 4) and (5, 10) are inked, (6, 4) and (2, 3) are not.
  TextOutW(dc, 2, 2, u"a b", 3);
  EXPECT_EQ(px(2, 4), kRed) << "first cell: from row 2";
  EXPECT_EQ(px(5, 10), kRed) << "first cell: to the row above the last";
  EXPECT_EQ(px(6, 4), kWhite) << "last column of the cell is free";
  EXPECT_EQ(px(2, 3), kWhite) << "rows 0 and 1 of the cell are free";
  EXPECT_EQ(px(8, 6), kWhite) << "a blank draws nothing";
  EXPECT_EQ(px(12, 6), kRed) << "third cell";
  SelectObject(dc, of);
  DeleteObject(f);
  DeleteObject(b);
}

// A character beyond the basic plane (a surrogate pair) is one character: measured once, drawn
// once at its first half, in a fixed-metric cell as in a real font; a lone half stays the
// replacement character.
TEST_F(Gdi, ASurrogatePairIsOneCharacter) {
  // The fixture's DC is released in the same order as TearDown, then rebuilt at 40 x 40; TearDown
  // frees the new objects.
  SelectObject(dc, old);  // a larger bitmap than the fixture's
  DeleteObject(bmp);
  DeleteDC(dc);
  make(40, 40);
  const std::u16string pair = u"\U0001F600";
  // The character lies beyond the basic plane, so UTF-16 needs two code units; the rest of the
  // test depends on that.
  ASSERT_EQ(pair.size(), 2u);
  auto extent = [&](const std::u16string& t) {
    SIZE sz{};
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &sz);
    return static_cast<int>(sz.cx);
  };
  HFONT f = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
  HGDIOBJ of = SelectObject(dc, f);
  // a, the pair and b are three cells of 5, so 15.
  EXPECT_EQ(extent(u"a" + pair + u"b"), 15) << "three cells";
  SetTextColor(dc, kRed);
  SetBkMode(dc, TRANSPARENT);
  // The length 4 passes both halves of the pair; its cell is x 7 to 11, b's is 12 to 16, and
  // nothing is drawn from 17.
  TextOutW(dc, 2, 2, (u"a" + pair + u"b").c_str(), 4);
  EXPECT_EQ(px(7, 6), kRed) << "the pair's cell";
  EXPECT_EQ(px(12, 6), kRed) << "b's cell right after it";
  EXPECT_EQ(px(17, 6), kWhite) << "no fourth cell";
  RECT r{0, 20, 13, 30};
  std::u16string cut = u"ab" + pair + u"cd";
  // Six code units but five characters: CALCRECT widens r from 13 to 5 x 5 = 25.
  DrawTextW(dc, cut.data(), static_cast<int>(cut.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.right, 25) << "DrawText measures five characters";

  // From here real font measures are used: the pair has its own positive width, adds to other
  // text, and differs from two replacement marks, while either half alone measures as one U+FFFD.
  gdisim::setFixedMetricFonts(false);
  const int whole = extent(pair), replaced = extent(u"\uFFFD");
  EXPECT_GT(whole, 0);
  EXPECT_EQ(extent(u"x" + pair), extent(u"x") + whole);
  EXPECT_NE(whole, 2 * replaced) << "not two replacement marks";
  EXPECT_EQ(extent(pair.substr(0, 1)), replaced) << "a lone first half";
  EXPECT_EQ(extent(pair.substr(1)), replaced) << "a lone second half";
  // Drawn, it is the character's glyph, not two marks side by side.
  auto ink = [&](const std::u16string& t) {
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOutW(dc, 1, 1, t.c_str(), static_cast<int>(t.size()));
    std::vector<COLORREF> p;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) p.push_back(px(x, y));
    return p;
  };
  EXPECT_NE(ink(pair), ink(u"\uFFFD\uFFFD"));
  EXPECT_NE(ink(pair), ink(std::u16string()));
  SelectObject(dc, of);
  DeleteObject(f);
}

// DrawText with a 10-pixel fixed font: advance 5, line height 10.
class DrawTextFixed : public Gdi {
 protected:
  // Replaces Gdi::SetUp rather than extending it, building a 60 x 40 bitmap; Arial gets the same
  // 5-wide, 10-high cells under fixed metrics.
  void SetUp() override {
    make(60, 40);
    font = CreateFontW(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    oldFont = SelectObject(dc, font);
    SetTextColor(dc, kRed);
    SetBkMode(dc, TRANSPARENT);
  }
  void TearDown() override {
    // The old font is selected back before deletion, and only then does Gdi::TearDown free the DC
    // and bitmap.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    Gdi::TearDown();
  }
  // Leftmost and topmost red pixel.
  POINT firstInk() const {
    // x is the leftmost column holding any red and y the topmost row, found by separate scans, so
    // they may come from different pixels; -1 when there is no red.
    POINT p{-1, -1};
    for (int x = 0; x < 60 && p.x < 0; ++x)
      for (int y = 0; y < 40; ++y)
        if (px(x, y) == kRed) { p.x = x; break; }
    for (int y = 0; y < 40 && p.y < 0; ++y)
      for (int x = 0; x < 60; ++x)
        if (px(x, y) == kRed) { p.y = y; break; }
    return p;
  }
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
};

TEST_F(DrawTextFixed, AlignsHorizontallyAndVertically) {
  // "ab" is 10 wide and 10 high in a 40 x 30 rectangle at (10, 5); ink starts 2 rows down.
  struct Case {
    UINT fmt;
    int x, y;
    int result;
    const char* what;
  } cases[] = {{DT_LEFT | DT_SINGLELINE, 10, 7, 10, "left top"},
               {DT_CENTER | DT_SINGLELINE, 25, 7, 10, "centre"},
               {DT_RIGHT | DT_SINGLELINE, 40, 7, 10, "right"},
               {DT_SINGLELINE | DT_VCENTER, 10, 17, 20, "vertical centre (result: offset to the text's bottom)"},
               {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, 40, 27, 30, "bottom right"},
               {DT_VCENTER, 10, 7, 10, "vertical centre needs single line"}};
  // "ab" is 10 wide in r, which spans x 10 to 50 and y 5 to 35: centred it starts at 10 + (40 -
  // 10) / 2 = 25, right-aligned at 40; vertically centred its top is 15 and ink starts at 17, the
  // return 20 being 15 + 10 - 5; at the bottom the top is 25, ink 27, return 30; without
  // DT_SINGLELINE, DT_VCENTER is ignored.
  for (const Case& c : cases) {
    RECT all{0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT r{10, 5, 50, 35};
    EXPECT_EQ(DrawTextW(dc, u"ab", -1, &r, c.fmt), c.result) << c.what;
    POINT ink = firstInk();
    EXPECT_EQ(ink.x, c.x) << c.what;
    EXPECT_EQ(ink.y, c.y) << c.what;
  }
}

TEST_F(DrawTextFixed, CalcRectWrapsWordsAndMeasures) {
  struct Case {
    const char16_t* text;
    UINT fmt;
    int width;
    int right, bottom, result;
    const char* what;
  } cases[] = {
      {u"aa bb cc", DT_WORDBREAK, 20, 10, 30, 30, "three lines of two characters"},
      {u"aa bb cc", DT_WORDBREAK, 30, 25, 20, 20, "two words fit on the first line"},
      {u"aa bb cc", DT_WORDBREAK, 40, 40, 10, 10, "all fits exactly"},
      {u"aa bb", DT_SINGLELINE, 5, 25, 10, 10, "single line grows to the text"},
      {u"aaaaaa", DT_WORDBREAK, 12, 30, 10, 10, "a long word is not broken"},
      {u"aaaaaa", DT_WORDBREAK | DT_EDITCONTROL, 12, 10, 30, 30, "edit control breaks the word"},
      {u"a\r\nbb\nc", 0, 50, 10, 30, 30, "line breaks without word wrap"},
      {u"&File", DT_SINGLELINE, 50, 20, 10, 10, "prefix character removed"},
      {u"&File", DT_SINGLELINE | DT_NOPREFIX, 50, 25, 10, 10, "no prefix processing"},
      {u"", DT_SINGLELINE, 50, 0, 10, 10, "empty text: one line high"},
  };
  // At width 20 each two-letter word takes its own line, since "aa bb" needs 25; width 30 fits
  // that, width 40 fits everything. A six-letter word stays whole at 30 unless DT_EDITCONTROL
  // splits it into pieces of two cells. "&File" loses the ampersand, 4 x 5 = 20; empty text still
  // takes one line. Since r starts at 0 the return equals r.bottom.
  for (const Case& c : cases) {
    RECT r{0, 0, c.width, 100};
    EXPECT_EQ(DrawTextW(dc, c.text, -1, &r, c.fmt | DT_CALCRECT), c.result) << c.what;
    EXPECT_EQ(r.right, c.right) << c.what;
    EXPECT_EQ(r.bottom, c.bottom) << c.what;
    EXPECT_EQ(px(1, 4), kWhite) << "CALCRECT draws nothing: " << c.what;
  }
}

TEST_F(DrawTextFixed, WrapEdgeCases) {
  // Cells are 5 wide and 10 high; a tab stop every 40.
  struct Case {
    const char16_t* text;
    UINT fmt;
    int width;
    int right, bottom;
    const char* what;
  } cases[] = {
      {u"ab abcdefgh cd", DT_WORDBREAK, 20, 40, 30, "an overlong word stands alone on its line"},
      {u"ab abcdefgh cd", DT_WORDBREAK | DT_EDITCONTROL, 20, 20, 40, "edit control breaks it where it overflows"},
      {u"abcdefgh", DT_WORDBREAK | DT_EDITCONTROL, 3, 5, 80, "too narrow for one character: one per line"},
      {u"   abcdefgh cd", DT_WORDBREAK, 20, 55, 20, "leading blanks stay with an overlong first word"},
      {u"     ", DT_WORDBREAK, 20, 0, 10, "blanks only: one empty line"},
      {u"ab      cd", DT_WORDBREAK, 20, 10, 20, "the blanks at a break are dropped"},
      {u"ab      cd", DT_WORDBREAK, 100, 50, 10, "blanks inside a line are kept"},
      {u"ab   ", DT_WORDBREAK, 20, 10, 10, "trailing blanks do not widen the line"},
      {u"ab cd\n\nef", DT_WORDBREAK, 20, 10, 40, "line feeds end paragraphs; an empty one is a line"},
      {u"ab\r\ncd ef", DT_WORDBREAK, 100, 25, 20, "CR LF is one break"},
      {u"a\tb c", DT_WORDBREAK | DT_EXPANDTABS, 45, 45, 20, "a tab widens the line to its stop"},
      {u"a\tb", DT_WORDBREAK | DT_EXPANDTABS, 20, 45, 10, "a tab is no place to break"},
      {u"a\tbcdef", DT_SINGLELINE | DT_END_ELLIPSIS | DT_EXPANDTABS, 60, 60, 10, "shortened after a tab stop"},
  };
  // Traces at width 20: "abcdefgh" (40) stands alone, so three lines; DT_EDITCONTROL splits it
  // into abcd and efgh, four lines. Width 3 holds no cell, so eight lines of one. Three blanks
  // plus eight letters make 55. With stops at 40, "a\tb" is 45 wide yet stays one line, and " c"
  // after it moves down. "a\tbcdef" is 65, so the ellipsis cuts it to 60.
  for (const Case& c : cases) {
    RECT r{0, 0, c.width, 100};
    EXPECT_EQ(DrawTextW(dc, c.text, -1, &r, c.fmt | DT_CALCRECT), c.bottom) << c.what;
    EXPECT_EQ(r.right, c.right) << c.what;
    EXPECT_EQ(r.bottom, c.bottom) << c.what;
  }
}

TEST_F(DrawTextFixed, WrappedLinesKeepTheirUnderlines) {
  RECT r{0, 0, 10, 40};
  // Wrapping gives "ab" and "cd", each with its second character underlined; the underline row is
  // one below the 7-pixel ascent, y 8 and 18, reaching the cell's free last column x 9.
  DrawTextW(dc, u"a&b c&d", -1, &r, DT_WORDBREAK);
  for (int y : {8, 18}) {
    EXPECT_EQ(px(9, y), kRed) << "underline under the second character of the line at " << y;
    EXPECT_EQ(px(4, y), kWhite) << "none under the first, line at " << y;
  }
}

TEST_F(DrawTextFixed, EndEllipsisPrefixUnderlineAndClip) {
  RECT r{0, 0, 20, 10};
  // "a" plus three dots of 5 each is 20, which fits the width exactly.
  DrawTextW(dc, u"abcdef", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
  EXPECT_EQ(r.right, 20) << "a shortened line fits: 'a' and three dots... is 20 wide";
  RECT c{0, 0, 12, 10};
  // Without an ellipsis the text is clipped at 12, cutting the third cell (10 to 14) after x 11.
  DrawTextW(dc, u"abcdef", -1, &c, DT_SINGLELINE);
  EXPECT_EQ(px(11, 5), kRed) << "third cell inside the rectangle";
  EXPECT_EQ(px(12, 5), kWhite) << "clipped at the rectangle";
  EXPECT_EQ(px(13, 5), kWhite) << "clipped at the rectangle";
  RECT u{0, 20, 60, 30};
  DrawTextW(dc, u"a&bc", -1, &u, DT_SINGLELINE);
  EXPECT_EQ(px(9, 20 + 7 + 1), kRed) << "underline under the prefixed character, also in its free column";
  EXPECT_EQ(px(4, 20 + 7 + 1), kWhite) << "no underline under the first character";
  EXPECT_EQ(px(14, 28), kWhite) << "nor under the last";
}

TEST_F(DrawTextFixed, TabsNoClipAndCentredWrappedLines) {
  // Where the ink of each line starts, in the band of rows of that line; cell 5 wide, 10 high.
  auto inkStart = [&](int y0) {
    for (int x = 0; x < 60; ++x)
      for (int y = y0; y < y0 + 10; ++y)
        if (px(x, y) == kRed) return x;
    return -1;
  };
  auto inkEnd = [&](int y0) {
    for (int x = 59; x >= 0; --x)
      for (int y = y0; y < y0 + 10; ++y)
        if (px(x, y) == kRed) return x + 1;
    return -1;
  };
  struct Case {
    const char16_t* text;
    UINT fmt;
    int width;
    int line0Start, line0End, line1Start;
    const char* what;
  } cases[] = {
      {u"a\tb", DT_SINGLELINE | DT_EXPANDTABS, 60, 0, 44, -1, "a tab stop every 8 average characters"},
      {u"a\tb", DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (2 << 8), 60, 0, 14, -1, "every 2 characters"},
      {u"a\tb", DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8), 60, 0, 24, -1,
       "the tab width byte is not read as flags (4 would be DT_CALCRECT)"},
      {u"abcdef", DT_SINGLELINE, 12, 0, 12, -1, "clipped at the rectangle"},
      {u"abcdef", DT_SINGLELINE | DT_NOCLIP, 12, 0, 29, -1, "drawn past the rectangle"},
      {u"aa bb cc", DT_WORDBREAK | DT_CENTER, 30, 2, 26, 10, "each wrapped line centred on its own"},
      {u"aa bb cc", DT_WORDBREAK | DT_RIGHT, 30, 5, 29, 20, "each wrapped line right-aligned"},
  };
  // Default tab stops are 8 average characters, 40, so "b" inks 40 to 43 and ends at 44; with
  // DT_TABSTOP the high byte sets the stop in characters, 2 giving 10 and 4 giving 20. At width 30
  // "aa bb" is 25: centred it starts at (30 - 25) / 2 = 2, right-aligned at 5, and "cc" below
  // starts at 10 or 20.
  for (const Case& c : cases) {
    RECT all{0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT r{0, 0, c.width, 40};
    DrawTextW(dc, c.text, -1, &r, c.fmt);
    EXPECT_EQ(inkStart(0), c.line0Start) << c.what;
    EXPECT_EQ(inkEnd(0), c.line0End) << c.what;
    EXPECT_EQ(inkStart(10), c.line1Start) << c.what;
  }
}

TEST_F(Gdi, FocusRectIsItsOwnInverse) {
  RECT r{2, 2, 10, 8};
  // Every other outline pixel is inverted, so a second call with the same rectangle restores all
  // 576 white pixels.
  DrawFocusRect(dc, &r);
  EXPECT_EQ(px(2, 2), kBlack) << "dots invert";
  EXPECT_EQ(px(3, 2), kWhite) << "every other pixel";
  EXPECT_EQ(px(5, 5), kWhite) << "inside untouched";
  DrawFocusRect(dc, &r);
  EXPECT_EQ(count(kWhite, 0, 0, 24, 24), 24 * 24);
}

TEST_F(Gdi, EdgesAndFrameControlsUseTheSystemColours) {
  RECT r{0, 0, 10, 10};
  // A raised edge has two rings: outer light and dark shadow, inner highlight and shadow, with the
  // face in the middle; BF_ADJUST shrinks r by both rings, 2 on each side, so left 2 and right 8.
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  EXPECT_EQ(px(0, 0), GetSysColor(COLOR_3DLIGHT)) << "outer top-left";
  EXPECT_EQ(px(9, 9), GetSysColor(COLOR_3DDKSHADOW)) << "outer bottom-right";
  EXPECT_EQ(px(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT)) << "inner top-left";
  EXPECT_EQ(px(8, 8), GetSysColor(COLOR_BTNSHADOW)) << "inner bottom-right";
  EXPECT_EQ(px(5, 5), GetSysColor(COLOR_BTNFACE)) << "middle";
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.right, 8);
  RECT s{12, 0, 22, 10};
  // A sunken edge swaps the sides, shadow at top-left and highlight at bottom-right.
  DrawEdge(dc, &s, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(px(12, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(px(21, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
  RECT b{0, 12, 16, 24};
  // The combo arrow is drawn in the button text colour on the face colour, and in the grey text
  // colour once DFCS_INACTIVE is given.
  EXPECT_TRUE(DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX));
  EXPECT_EQ(px(3, 14), GetSysColor(COLOR_BTNFACE));
  EXPECT_GT(count(GetSysColor(COLOR_BTNTEXT), 4, 14, 12, 22), 0) << "the arrow";
  EXPECT_EQ(count(GetSysColor(COLOR_GRAYTEXT), 0, 12, 16, 24), 0);
  EXPECT_TRUE(DrawFrameControl(dc, &b, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_INACTIVE));
  EXPECT_GT(count(GetSysColor(COLOR_GRAYTEXT), 4, 14, 12, 22), 0) << "an inactive arrow is grey";
}

TEST_F(Gdi, DrawStateDisabledEmbossesAndMonoUsesTheBrush) {
  HFONT f = CreateFontW(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
  SelectObject(dc, f);
  // DSS_DISABLED draws the text in system shadow and highlight colours instead of the text colour;
  // DSS_MONO draws it in the given brush's colour, here green.
  EXPECT_TRUE(DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"a"), 0, 2, 2, 0, 0, DST_TEXT | DSS_DISABLED));
  EXPECT_EQ(px(2, 4), GetSysColor(COLOR_BTNSHADOW)) << "shadow at the position";
  EXPECT_EQ(px(2 + 3, 4 + 3), GetSysColor(COLOR_BTNHIGHLIGHT)) << "highlight one pixel down-right, past the shadow";
  HBRUSH br = CreateSolidBrush(kGreen);
  EXPECT_TRUE(DrawStateW(dc, br, nullptr, reinterpret_cast<LPARAM>(u"a"), 0, 12, 2, 0, 0, DST_TEXT | DSS_MONO));
  EXPECT_EQ(px(12, 4), kGreen);
  // A stock font is selected so the test's font is no longer selected when deleted.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(br);
  DeleteObject(f);
}

TEST_F(Gdi, PngRoundTripKeepsPixels) {
  SetPixel(dc, 1, 2, kRed);
  SetPixel(dc, 23, 23, 0x123456);
  std::string path = ::testing::TempDir() + "gdi_roundtrip.png";
  // The pixels set at (1, 2) and the far corner (23, 23) and the untouched white must all survive
  // the write and read.
  ASSERT_TRUE(gdisim::writePng(bmp, path));
  HBITMAP back = gdisim::readPng(path);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(gdisim::pixel(back, 1, 2), kRed);
  EXPECT_EQ(gdisim::pixel(back, 23, 23), 0x123456u);
  EXPECT_EQ(gdisim::pixel(back, 0, 0), kWhite);
  DeleteObject(back);
  std::filesystem::remove(path);
  // After the file is removed, reading gives a null handle rather than failing otherwise.
  EXPECT_EQ(gdisim::readPng(path), nullptr) << "a missing file reads as nothing";
}

TEST(GdiFonts, RealFontsFallBackToDejaVuAndDrawInk) {
  EXPECT_EQ(gdisim::hostFontFamily(u"Tahoma"), "DejaVu Sans");
  EXPECT_EQ(gdisim::hostFontFamily(u"MS Sans Serif"), "DejaVu Sans");
  EXPECT_EQ(gdisim::hostFontFamily(u"Courier New"), "DejaVu Sans Mono");
  // This test has no fixture, so it builds its own DC and turns the global fixed-metric flag off
  // itself.
  gdisim::setFixedMetricFonts(false);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 40, 20);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 40, 20};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT f = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
  SelectObject(dc, f);
  SIZE w, i;
  GetTextExtentPoint32W(dc, u"WWW", 3, &w);
  GetTextExtentPoint32W(dc, u"iii", 3, &i);
  // In real fonts W is wider than i; fixed-metric cells would make the two extents equal.
  EXPECT_GT(w.cx, i.cx) << "proportional advances";
  EXPECT_GE(w.cy, 11);
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 2, 2, u"Wy", 2);
  // Anti-aliasing tolerance: any pixel darker than mid grey counts as ink.
  int ink = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ink += GetRValue(gdisim::pixel(bmp, x, y)) < 128;
  EXPECT_GT(ink, 10) << "the glyphs leave ink";
  EXPECT_EQ(gdisim::pixel(bmp, 39, 19), kWhite) << "far from the text";
  SelectObject(dc, old);
  DeleteObject(f);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// A text far wider than any surface (a grid cell of tens of thousands of characters): drawn
// without fault, the part on the bitmap as the short text draws it, the ends too.
TEST(GdiFonts, ATextWiderThanAnySurfaceDrawsItsVisiblePart) {
  gdisim::setFixedMetricFonts(false);
  HDC dc = CreateCompatibleDC(nullptr);
  // The eighth argument asks for an underline, so the underline is compared along with the glyphs.
  HFONT f = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 1, 0, 0, 0, 0, 0, 0, u"Tahoma");  // underlined
  SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  auto draw = [&](const std::u16string& text, int x) {
    // Each call makes its own 60 x 20 bitmap and selects the old one back before deleting it, so
    // calls do not share pixels.
    HBITMAP bmp = CreateCompatibleBitmap(dc, 60, 20);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECT all{0, 0, 60, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    TextOutW(dc, x, 2, text.c_str(), static_cast<int>(text.size()));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 20; ++y)
      for (int xx = 0; xx < 60; ++xx) pixels.push_back(gdisim::pixel(bmp, xx, y));
    SelectObject(dc, old);
    DeleteObject(bmp);
    return pixels;
  };
  std::u16string longText(40000, u'W');
  EXPECT_EQ(draw(longText, 2), draw(std::u16string(20, u'W'), 2)) << "its start";
  SIZE all;
  GetTextExtentPoint32W(dc, longText.c_str(), static_cast<int>(longText.size()), &all);
  SIZE tail;
  GetTextExtentPoint32W(dc, u"WWWWWWWWWWWWWWWWWWWW", 20, &tail);
  // The full extent exceeds 32767, past 16-bit coordinates, yet drawing from x 2 must match twenty
  // W's.
  EXPECT_GT(all.cx, 32767);
  // Placing the text at 50 minus its extent puts its end at x 50, the same place twenty W's end
  // when placed at 50 minus theirs.
  EXPECT_EQ(draw(longText, 50 - all.cx), draw(std::u16string(20, u'W'), 50 - tail.cx)) << "its end";
  DeleteObject(f);
  DeleteDC(dc);
}

}  // namespace

// Device contexts of windows: they draw on the surface under the top-level window, at the
// window's place and clipped to it, and go back with ReleaseDC only.
class WindowDC : public ::testing::Test {
 protected:
  void SetUp() override {
    winsim::resetWindows();
    // The top-level window is at (50, 40), 100 x 80; client insets of 4, 20, 4 and 4 leave a 92 x
    // 56 client area.
    top = winsim::createWindow(DefWindowProcW, nullptr, WS_VISIBLE, 0, 0);
    MoveWindow(top, 50, 40, 100, 80, FALSE);
    winsim::setClientOffset(top, RECT{4, 20, 4, 4});  // client area 92 x 56
    child = winsim::createWindow(DefWindowProcW, top, WS_VISIBLE | WS_CHILD, 0, 0);
    // The child sits at (10, 5) in the top's client area, 30 x 20; a 2-pixel border puts its
    // client area at (12, 7), 26 x 16, covering x 12 to 37 and y 7 to 22 of the top's client.
    MoveWindow(child, 10, 5, 30, 20, FALSE);
    winsim::setClientOffset(child, RECT{2, 2, 2, 2});  // a border: client area 26 x 16 at (12, 7)
  }
  void TearDown() override { winsim::resetWindows(); }
  HWND top = nullptr, child = nullptr;
};

TEST_F(WindowDC, ClientAndWindowDCsDrawOnTheTopLevelSurfaceAtTheWindowsPlace) {
  const std::size_t before = gdisim::liveDCs();
  HDC client = GetDC(child), window = GetWindowDC(child), whole = GetDC(top);
  ASSERT_TRUE(client && window && whole);
  EXPECT_EQ(gdisim::liveDCs(), before + 3);
  EXPECT_EQ(GetObjectType(client), static_cast<DWORD>(OBJ_DC));

  RECT everything{-100, -100, 200, 200};
  HBRUSH blue = CreateSolidBrush(kBlue);
  // The child's client DC paints only its own client area even for a rectangle larger than
  // everything: (12, 7) and (37, 22) turn blue, the pixels just outside do not.
  FillRect(client, &everything, blue);
  struct Case {
    int x, y;
    bool blue;
  } cases[] = {{12, 7, true}, {37, 22, true}, {11, 7, false}, {12, 6, false}, {38, 22, false}, {37, 23, false}};
  for (const Case& c : cases) EXPECT_EQ(GetPixel(whole, c.x, c.y) == kBlue, c.blue) << c.x << "," << c.y;
  // The window DC's origin is the child window's corner (10, 5), so its (2, 2) is client (12, 7)
  // and its (1, 1) lies in the border.
  EXPECT_EQ(GetPixel(window, 2, 2), kBlue) << "the window DC starts at the window's corner, border included";
  EXPECT_NE(GetPixel(window, 1, 1), kBlue);
  // The top client area is 92 wide, so x 92 lies outside the surface and GetPixel returns
  // CLR_INVALID.
  EXPECT_EQ(GetPixel(whole, 92, 0), CLR_INVALID) << "nothing beyond the top-level client area";

  for (HDC dc : {client, window}) EXPECT_EQ(ReleaseDC(child, dc), 1);
  EXPECT_EQ(ReleaseDC(top, whole), 1);
  // Each window DC counts as live until released, so the count returns to where it started.
  EXPECT_EQ(gdisim::liveDCs(), before);
  DeleteObject(blue);
}

TEST_F(WindowDC, ReleaseDCRefusesForeignAndReleasedDCs) {
  HDC dc = GetDC(child);
  ASSERT_NE(dc, nullptr);
  // A DC from GetDC cannot be deleted; it goes back only through ReleaseDC with its own window,
  // once.
  EXPECT_FALSE(DeleteDC(dc)) << "a window's DC goes back with ReleaseDC";
  EXPECT_EQ(ReleaseDC(top, dc), 0) << "another window's";
  EXPECT_EQ(ReleaseDC(child, dc), 1);
  EXPECT_EQ(ReleaseDC(child, dc), 0) << "released before";
  HDC memory = CreateCompatibleDC(nullptr);
  EXPECT_EQ(ReleaseDC(child, memory), 0) << "a memory DC";
  EXPECT_TRUE(DeleteDC(memory));

  SetLastError(0);
  // A made-up window handle fails with ERROR_INVALID_WINDOW_HANDLE, and a null window, the screen
  // DC, is refused as not supported.
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x4)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetDC(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(WindowDC, TheSurfaceFollowsTheClientSizeAndOutlivesTheWindowsDC) {
  HDC dc = GetDC(top);
  // The top's client area is 92 wide, so x 120 is off the surface until the window is widened to
  // 200.
  EXPECT_EQ(GetPixel(dc, 120, 10), CLR_INVALID);
  MoveWindow(top, 50, 40, 200, 80, FALSE);
  HDC wider = GetDC(top);
  EXPECT_NE(GetPixel(wider, 120, 10), CLR_INVALID);
  DestroyWindow(top);
  // The DC taken before the window was destroyed still draws and still goes back through ReleaseDC
  // with the old handle.
  EXPECT_EQ(SetPixel(dc, 1, 1, kRed), kRed) << "a DC still held keeps its surface alive";
  EXPECT_EQ(ReleaseDC(top, dc), 1) << "and still goes back after the window is gone";
  EXPECT_EQ(ReleaseDC(top, wider), 1);
}
