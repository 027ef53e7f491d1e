// The Graphics unit over the GDI stand-in: colours, font sizes, canvas drawing on bitmaps, scan
// lines, transparent drawing and PNG files. Fixed-metric fonts; exact pixels.
#include <Graphics.hpp>
#include <gdisim.h>
#include <gtest/gtest.h>
#include <winsim.h>
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>

namespace {

// Each test gets a fresh 20 x 20 bitmap of 24 bits a pixel, drawn with fixed-metric fonts, which
// are switched off again after the test; px reads one pixel as a TColor whose low byte is red and
// high byte blue, so clRed reads 0x0000FF.
class Graphics : public ::testing::Test {
 protected:
  void SetUp() override {
    gdisim::setFixedMetricFonts(true);
    bmp = std::make_unique<TBitmap>();
    bmp->PixelFormat = pf24bit;
    bmp->SetSize(20, 20);
  }
  void TearDown() override { gdisim::setFixedMetricFonts(false); }
  TColor px(int x, int y) { return bmp->Canvas->Pixels[x][y]; }
  std::unique_ptr<TBitmap> bmp;
};

// System colours carry the high byte 0xFF (clBtnFace is 0xFF00000F) and are looked up in a fixed
// table; plain RGB values and clNone come back unchanged.
TEST(GraphicsColours, SystemColoursComeFromTheFixedTable) {
  struct Case {
    TColor in, out;
  } cases[] = {{clBtnFace, 0xF0F0F0}, {clBtnShadow, 0xA0A0A0}, {clBtnHighlight, 0xFFFFFF}, {clWindow, 0xFFFFFF},
               {clHighlight, 0xFF9933}, {clRed, 0x0000FF}, {0x123456, 0x123456}, {clNone, clNone}};
  for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.in), c.out) << std::hex << c.in;
  EXPECT_EQ(clBtnFace, static_cast<TColor>(0xFF00000F));
}

// The Size and Height pairs match Height = -round(Size x 96 / 72): 8 gives 10.67 and so -11, 10
// gives -13, and Height -16 gives Size 12.
TEST(GraphicsFont, SizeAndHeightFollowEachOtherAndNotify) {
  TFont f;
  EXPECT_EQ(f.Size, 8);
  EXPECT_EQ(f.Height, -11);
  int changes = 0;
  f.OnChange = [&](TObject*) { ++changes; };
  f.Size = 10;
  EXPECT_EQ(f.Height, -13);
  f.Height = -16;
  EXPECT_EQ(f.Size, 12);
  f.Style = TFontStyles() << fsBold;
  // Three notifications, one each for Size, Height and Style; setting Size to the 12 it already
  // has fires none.
  EXPECT_EQ(changes, 3);
  f.Size = 12;
  EXPECT_EQ(changes, 3) << "no change, no notification";
  LOGFONTW lf{};
  // The font's handle is read back with GetObjectW to check that the GDI font carries the same
  // height, weight and face.
  GetObjectW(f.Handle, sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tahoma");
  TFont g;
  g.Assign(&f);
  EXPECT_EQ(g.Height, -16);
  EXPECT_TRUE(g.Style().Contains(fsBold));
  TPen p;
  EXPECT_THROW(g.Assign(&p), EConvertError);
}

// FillRect fills the left and top edges and stops before the right and bottom ones, so (2, 2, 6,
// 6) paints columns 2 to 5 and leaves column 6 white.
TEST_F(Graphics, NewBitmapIsWhiteAndCanvasFillsWithTheBrush) {
  EXPECT_EQ(px(0, 0), clWhite);
  TCanvas* c = bmp->Canvas;
  c->Brush->Color = clBtnFace;
  c->FillRect(TRect(2, 2, 6, 6));
  EXPECT_EQ(px(2, 2), 0xF0F0F0);
  EXPECT_EQ(px(5, 5), 0xF0F0F0);
  EXPECT_EQ(px(6, 5), clWhite);
  c->Brush->Color = clRed;
  c->FrameRect(TRect(10, 10, 15, 15));
  EXPECT_EQ(px(10, 10), clRed);
  EXPECT_EQ(px(12, 12), clWhite) << "FrameRect leaves the inside";
}

TEST_F(Graphics, PenModesStylesAndBrushHatches) {
  TCanvas* c = bmp->Canvas;
  c->Pen->Color = clWhite;
  // In XOR mode, a white pen over white gives black, and a second pass over the same line restores
  // white.
  c->Pen->Mode = pmXor;
  c->MoveTo(0, 1);
  c->LineTo(10, 1);
  EXPECT_EQ(px(3, 1), clBlack) << "white xor white";
  EXPECT_EQ(c->PenPos().X, 10);
  c->MoveTo(0, 1);
  c->LineTo(10, 1);
  EXPECT_EQ(px(3, 1), clWhite) << "xor twice restores";
  c->Pen->Mode = pmCopy;
  // A dotted pen with a clear brush leaves every other pixel untouched: 0 and 2 are blue, 1 stays
  // white.
  c->Pen->Style = psDot;
  c->Pen->Color = clBlue;
  c->Brush->Style = bsClear;  // transparent gaps
  c->MoveTo(0, 3);
  c->LineTo(6, 3);
  EXPECT_EQ(px(0, 3), clBlue);
  EXPECT_EQ(px(1, 3), clWhite);
  EXPECT_EQ(px(2, 3), clBlue);
  // With no pen, Rectangle paints only the cross hatch; its lines pass through the brush origin at
  // (0, 8), and the gaps keep the white beneath.
  c->Pen->Style = psClear;
  c->Brush->Style = bsCross;
  c->Brush->Color = clRed;
  c->Rectangle(0, 8, 9, 17);
  EXPECT_EQ(px(0, 8), clRed) << "hatch line on the brush origin";
  EXPECT_EQ(px(1, 9), clWhite) << "a hatched canvas brush leaves its gaps";
}

TEST_F(Graphics, BitmapBrushesRepeatAndInsideFramePensStayInside) {
  // Stripes two pixels wide, as a striped panel paints them.
  TBitmap stripes;
  stripes.PixelFormat = pf24bit;
  stripes.SetSize(4, 1);
  for (int x = 0; x < 4; ++x) stripes.Canvas->Pixels[x][0] = x < 2 ? clRed : clBlue;
  TCanvas* c = bmp->Canvas;
  // The 4-pixel brush bitmap repeats across the fill, so pixel x takes the colour of stripe x % 4;
  // the fill ends at x 9.
  c->Brush->Bitmap = &stripes;
  c->FillRect(TRect(0, 0, 10, 3));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(px(x, 2), (x % 4) < 2 ? clRed : clBlue) << "x " << x;
  EXPECT_EQ(px(10, 2), clWhite);
  c->Brush->Bitmap = nullptr;
  c->Brush->Color = clYellow;
  c->FillRect(TRect(0, 4, 2, 5));
  EXPECT_EQ(px(0, 4), clYellow) << "without the bitmap the brush is its colour again";

  // A pen of width 3 drawn inside the frame keeps to (5, 6, 15, 16): green covers columns 5 to 7
  // and 12 to 14 and rows 6 to 8 and 13 to 15, aqua fills the middle, and column 15, row 16 and
  // column 4 stay white.
  c->Pen->Style = psInsideFrame;
  c->Pen->Width = 3;
  c->Pen->Color = clGreen;
  c->Brush->Color = clAqua;
  c->Rectangle(5, 6, 15, 16);
  struct Case {
    int x, y;
    TColor colour;
  } cases[] = {{5, 6, clGreen}, {7, 8, clGreen}, {8, 9, clAqua}, {11, 12, clAqua}, {12, 13, clGreen},
               {14, 15, clGreen}, {15, 10, clWhite}, {10, 16, clWhite}, {4, 10, clWhite}};
  for (const Case& k : cases) EXPECT_EQ(px(k.x, k.y), k.colour) << k.x << "," << k.y;
}

TEST_F(Graphics, TextOutMovesThePenAndTextRectClips) {
  TCanvas* c = bmp->Canvas;
  // With fixed metrics, Height -8 gives each character an advance of 4, so "abc" is 12 wide, and
  // TextOut of "ab" at x 1 leaves the pen at 1 + 8 = 9.
  c->Font->Height = -8;  // advance 4
  c->Font->Color = clRed;
  c->Brush->Style = bsClear;
  EXPECT_EQ(c->TextWidth(u"abc"), 12);
  EXPECT_EQ(c->TextHeight(u"abc"), 8);
  c->TextOut(1, 1, u"ab");
  EXPECT_EQ(c->PenPos().X, 9);
  EXPECT_EQ(px(1, 3), clRed);
  c->Brush->Style = bsSolid;
  c->Brush->Color = clYellow;
  // TextRect clips to its rectangle: the opaque yellow background stops at column 5.
  c->TextRect(TRect(0, 10, 6, 18), 0, 10, u"abc");
  EXPECT_EQ(px(5, 11), clYellow) << "opaque background inside the rectangle";
  EXPECT_EQ(px(6, 11), clWhite) << "clipped";
  EXPECT_EQ(px(1, 13), clRed);
  TRect r(0, 0, 100, 100);
  UnicodeString t = u"ab cd";
  // With tfCalcRect, r is resized to the text's extent: 5 characters x 4 = 20 wide and 8 high.
  c->TextRect(r, t, TTextFormat() << tfCalcRect << tfSingleLine);
  EXPECT_EQ(r.Right, 20);
  EXPECT_EQ(r.Bottom, 8);
}

TEST_F(Graphics, ScanLinesAreBgrRowsFromTheTop) {
  // Rows count from the top and hold blue, green, red in that byte order; row 20 is one past the
  // last and raises.
  auto* row = static_cast<std::uint8_t*>(bmp->ScanLine[3]);
  row[0] = 0x11;  // blue
  row[1] = 0x22;  // green
  row[2] = 0x33;  // red
  EXPECT_EQ(px(0, 3), 0x112233);
  EXPECT_EQ(px(0, 2), clWhite);
  EXPECT_THROW(bmp->ScanLine[20], EInvalidGraphicOperation);
  bmp->SetSize(30, 30);
  EXPECT_EQ(px(0, 3), 0x112233) << "resizing keeps the picture";
  EXPECT_EQ(px(25, 25), clWhite) << "new area is white";
}

TEST_F(Graphics, DrawCopiesAndTransparentSkipsTheBottomLeftColour) {
  TBitmap glyph;
  glyph.PixelFormat = pf24bit;
  glyph.SetSize(3, 3);
  glyph.Canvas->Brush->Color = clFuchsia;
  glyph.Canvas->FillRect(TRect(0, 0, 3, 3));
  glyph.Canvas->Pixels[1][1] = clGreen;
  bmp->Canvas->Draw(0, 0, &glyph);
  EXPECT_EQ(px(0, 0), clFuchsia);
  EXPECT_EQ(px(1, 1), clGreen);
  // A transparent bitmap skips its bottom-left colour (fuchsia here), so only the green centre
  // lands.
  glyph.Transparent = true;
  bmp->Canvas->Draw(10, 10, &glyph);
  EXPECT_EQ(px(10, 10), clWhite) << "transparent colour left out";
  EXPECT_EQ(px(11, 11), clGreen);
  // Stretching 3 x 3 into 6 x 6 doubles each pixel; the source centre covers 6 to 7.
  bmp->Canvas->StretchDraw(TRect(4, 4, 10, 10), &glyph);
  EXPECT_EQ(px(6, 6), clGreen) << "stretched centre";
  // CopyRect copies source (1, 1) to (2, 2) as it is, fuchsia included, so it keeps no
  // transparency.
  bmp->Canvas->CopyRect(TRect(14, 0, 16, 2), glyph.Canvas, TRect(1, 1, 3, 3));
  EXPECT_EQ(px(14, 0), clGreen);
  EXPECT_EQ(px(15, 1), clFuchsia);
}

TEST_F(Graphics, PngFilesRoundTripAndBadFilesRaise) {
  bmp->Canvas->Pixels[4][5] = 0x0A0B0C;
  TempDir folder("vcl_png");
  const std::string dir = folder.path().string();
  // The temporary folder's POSIX path is turned into a Windows path for the VCL file calls.
  UnicodeString name = UnicodeString(winsim::toWindowsPath(dir + "/pic.png")).str();
  bmp->SaveToFile(name);
  TPicture pic;
  pic.LoadFromFile(name);
  ASSERT_NE(pic.Graphic(), nullptr);
  EXPECT_EQ(pic.Width, 20);
  TBitmap* back = pic.Bitmap;
  EXPECT_EQ(back->Canvas->Pixels[4][5], 0x0A0B0C);
  EXPECT_EQ(back->AlphaFormat, afIgnored) << "an opaque picture";
  EXPECT_THROW(pic.LoadFromFile(UnicodeString(winsim::toWindowsPath(dir + "/missing.png"))), EFOpenError);
  {
    std::ofstream(dir + "/bad.png") << "not a picture";
  }
  EXPECT_THROW(pic.LoadFromFile(UnicodeString(winsim::toWindowsPath(dir + "/bad.png"))), EInvalidGraphic);
  // A load that fails leaves the earlier 20-pixel-wide picture in place.
  EXPECT_EQ(pic.Width, 20) << "a failed load keeps the picture";
  EXPECT_THROW(bmp->SaveToFile(UnicodeString(winsim::toWindowsPath(dir + "/no/such/dir/x.png"))), EFCreateError);
}

TEST(GraphicsCanvas, PlainCanvasWithoutHandleRefusesToDraw) {
  // A canvas with no handle refuses to draw. Once a memory DC with a selected bitmap is attached,
  // FillRect writes into that bitmap. The canvas lets go of the DC before the old bitmap is
  // reselected and the DC deleted.
  TCanvas c;
  EXPECT_THROW(c.LineTo(1, 1), EInvalidOperation);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP b = CreateCompatibleBitmap(dc, 4, 4);
  HGDIOBJ old = SelectObject(dc, b);
  c.Handle = dc;
  c.Brush->Color = clRed;
  c.FillRect(TRect(0, 0, 4, 4));
  EXPECT_EQ(gdisim::pixel(b, 3, 3), 0x0000FFu);
  c.Handle = nullptr;
  SelectObject(dc, old);
  DeleteObject(b);
  DeleteDC(dc);
}

}  // namespace

#include <pngimage.hpp>

namespace {

TEST(GraphicsPngImage, SavesTheBitmapsPixelsIntoAStream) {
  // The left three columns are lime and the rest stay white; CAPTUREBLT added to SRCCOPY still
  // gives a plain copy.
  TBitmap source(6, 4);
  source.Canvas->Brush->Color = clLime;
  source.Canvas->FillRect(TRect(0, 0, 3, 4));
  // A copy that asks for layered windows too is a plain copy here.
  TBitmap copy(6, 4);
  ASSERT_TRUE(BitBlt(copy.Canvas->Handle, 0, 0, 6, 4, source.Canvas->Handle, 0, 0, SRCCOPY | CAPTUREBLT));
  TPngImage png;
  // A PNG image with nothing assigned raises on save.
  EXPECT_THROW(
      {
        TMemoryStream none;
        png.SaveToStream(&none);
      },
      EInvalidGraphicOperation);
  png.Assign(&copy);
  EXPECT_EQ(png.Width, 6);
  TMemoryStream stream;
  // Two bytes written ahead show that the PNG is appended at the stream's position: bytes 2 to 9
  // hold the standard 8-byte PNG signature.
  stream.WriteBuffer("ab", 2);
  png.SaveToStream(&stream);
  const auto* bytes = static_cast<const unsigned char*>(stream.GetMemory());
  ASSERT_GT(stream.Size, 10);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 2, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The process id in the file name keeps concurrent runs apart; the file gets the stream minus
  // its two-byte prefix and is read back through TBitmap.
  const auto file = std::filesystem::temp_directory_path() / ("pngimage-" + std::to_string(::getpid()) + ".png");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes) + 2, stream.Size - 2);
  TBitmap back;
  back.LoadFromFile(UnicodeString(winsim::toWindowsPath(file.string())));
  EXPECT_EQ(back.Width, 6);
  EXPECT_EQ(gdisim::pixel(back.Handle, 1, 1), static_cast<COLORREF>(0x00FF00));
  EXPECT_EQ(gdisim::pixel(back.Handle, 4, 1), static_cast<COLORREF>(0xFFFFFF));
  std::filesystem::remove(file);
}

}  // namespace
