// Graphics unit: colours, fonts, pens, brushes, the canvas, bitmaps and pictures. The canvas
// draws through the GDI stand-in on an HDC (wingdi.h); a bitmap keeps its pixels in a GDI bitmap
// selected into a memory DC of its own.
#pragma once
#include <memory>
#include <vector>

#include <System.hpp>
#include <SysUtils.hpp>
#include <Types.hpp>
#include <windows.h>

#include <Classes.hpp>

// --- colours ---------------------------------------------------------------------------------
// 0x00BBGGRR, or a system colour 0xFF0000nn (nn a GetSysColor index), or clNone / clDefault.
typedef int TColor;

#define VCL_SYSCOLOR(index) static_cast<TColor>(0xFF000000u | static_cast<unsigned>(index))
constexpr TColor clScrollBar = VCL_SYSCOLOR(COLOR_SCROLLBAR);
constexpr TColor clBackground = VCL_SYSCOLOR(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = VCL_SYSCOLOR(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = VCL_SYSCOLOR(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = VCL_SYSCOLOR(COLOR_MENU);
constexpr TColor clWindow = VCL_SYSCOLOR(COLOR_WINDOW);
constexpr TColor clWindowFrame = VCL_SYSCOLOR(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = VCL_SYSCOLOR(COLOR_MENUTEXT);
constexpr TColor clWindowText = VCL_SYSCOLOR(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = VCL_SYSCOLOR(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = VCL_SYSCOLOR(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = VCL_SYSCOLOR(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = VCL_SYSCOLOR(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = VCL_SYSCOLOR(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = VCL_SYSCOLOR(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = VCL_SYSCOLOR(COLOR_BTNFACE);
constexpr TColor clBtnShadow = VCL_SYSCOLOR(COLOR_BTNSHADOW);
constexpr TColor clGrayText = VCL_SYSCOLOR(COLOR_GRAYTEXT);
constexpr TColor clBtnText = VCL_SYSCOLOR(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = VCL_SYSCOLOR(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = VCL_SYSCOLOR(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = VCL_SYSCOLOR(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = VCL_SYSCOLOR(COLOR_3DLIGHT);
constexpr TColor clInfoText = VCL_SYSCOLOR(COLOR_INFOTEXT);
constexpr TColor clInfoBk = VCL_SYSCOLOR(COLOR_INFOBK);
constexpr TColor clHotLight = VCL_SYSCOLOR(COLOR_HOTLIGHT);
constexpr TColor clGradientActiveCaption = VCL_SYSCOLOR(COLOR_GRADIENTACTIVECAPTION);
constexpr TColor clGradientInactiveCaption = VCL_SYSCOLOR(COLOR_GRADIENTINACTIVECAPTION);
constexpr TColor clMenuHighlight = VCL_SYSCOLOR(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = VCL_SYSCOLOR(COLOR_MENUBAR);
#undef VCL_SYSCOLOR

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// A system colour through the fixed system-colour table (GetSysColor); others unchanged.
TColor ColorToRGB(TColor color);
// The text colour of a disabled control on its ground: the system's grey text, or, where that
// stands out less than 3:1 from the ground, that grey lightened (on a dark ground) or darkened
// (on a light one) until it does.
TColor DisabledTextColor(TColor ground);

// --- fonts, pens, brushes ----------------------------------------------------------------------
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
typedef Set<TFontStyle, fsBold, fsStrikeOut> TFontStyles;
enum TFontPitch { fpDefault, fpVariable, fpFixed };
typedef Byte TFontCharset;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate };
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

class TBitmap;
class TCanvas;

// A font, pen or brush: its GDI object is made when Handle is first read after a change, and the
// owner (a canvas) hears of every change through OnChange.
class TGraphicsObject : public TPersistent {
 public:
  TNotifyEvent OnChange;

 protected:
  virtual void Changed();
};

class TFont : public TGraphicsObject {
 public:
  TFont();
  ~TFont() override;
  // From another TFont; other sources raise EConvertError.
  void Assign(TPersistent* Source) override;
  // Takes the description of a GDI font (the handle stays the caller's).
  void SetHandle(HFONT font);

  UnicodeString GetName() const { return name_; }
  void SetName(UnicodeString v);
  int GetSize() const;
  void SetSize(int v);
  int GetHeight() const { return height_; }
  void SetHeight(int v);
  TColor GetColor() const { return color_; }
  void SetColor(TColor v);
  TFontStyles GetStyle() const { return style_; }
  void SetStyle(TFontStyles v);
  TFontCharset GetCharset() const { return charset_; }
  void SetCharset(TFontCharset v);
  TFontPitch GetPitch() const { return pitch_; }
  void SetPitch(TFontPitch v);
  int GetPixelsPerInch() const { return pixelsPerInch_; }
  HFONT GetHandle() const;

  Property<&TFont::GetName, &TFont::SetName> Name{this};
  Property<&TFont::GetSize, &TFont::SetSize> Size{this};
  Property<&TFont::GetHeight, &TFont::SetHeight> Height{this};
  Property<&TFont::GetColor, &TFont::SetColor> Color{this};
  Property<&TFont::GetStyle, &TFont::SetStyle> Style{this};
  Property<&TFont::GetCharset, &TFont::SetCharset> Charset{this};
  Property<&TFont::GetPitch, &TFont::SetPitch> Pitch{this};
  Property<&TFont::GetPixelsPerInch> PixelsPerInch{this};
  Property<&TFont::GetHandle> Handle{this};

 private:
  void Changed() override;
  UnicodeString name_ = u"Tahoma";
  int height_ = -11;  // 8 points at 96 pixels per inch
  TColor color_ = clWindowText;
  TFontStyles style_;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TFontPitch pitch_ = fpDefault;
  int pixelsPerInch_ = 96;
  mutable HFONT handle_ = nullptr;
};

class TPen : public TGraphicsObject {
 public:
  TPen();
  ~TPen() override;
  void Assign(TPersistent* Source) override;

  TColor GetColor() const { return color_; }
  void SetColor(TColor v);
  int GetWidth() const { return width_; }
  void SetWidth(int v);
  TPenStyle GetStyle() const { return style_; }
  void SetStyle(TPenStyle v);
  TPenMode GetMode() const { return mode_; }
  void SetMode(TPenMode v);
  HPEN GetHandle() const;

  Property<&TPen::GetColor, &TPen::SetColor> Color{this};
  Property<&TPen::GetWidth, &TPen::SetWidth> Width{this};
  Property<&TPen::GetStyle, &TPen::SetStyle> Style{this};
  Property<&TPen::GetMode, &TPen::SetMode> Mode{this};
  Property<&TPen::GetHandle> Handle{this};

 private:
  void Changed() override;
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  mutable HPEN handle_ = nullptr;
};

class TBrush : public TGraphicsObject {
 public:
  TBrush();
  ~TBrush() override;
  void Assign(TPersistent* Source) override;

  TColor GetColor() const { return color_; }
  void SetColor(TColor v);
  TBrushStyle GetStyle() const { return style_; }
  void SetStyle(TBrushStyle v);
  // A pattern brush from the bitmap (which stays the caller's); NULL returns to Style.
  TBitmap* GetBitmap() const { return bitmap_; }
  void SetBitmap(TBitmap* v);
  HBRUSH GetHandle() const;

  Property<&TBrush::GetColor, &TBrush::SetColor> Color{this};
  Property<&TBrush::GetStyle, &TBrush::SetStyle> Style{this};
  Property<&TBrush::GetBitmap, &TBrush::SetBitmap> Bitmap{this};
  Property<&TBrush::GetHandle> Handle{this};

 private:
  void Changed() override;
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  TBitmap* bitmap_ = nullptr;
  mutable HBRUSH handle_ = nullptr;
};

// --- canvas ------------------------------------------------------------------------------------
typedef int TCopyMode;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmMergeCopy = MERGECOPY;
constexpr TCopyMode cmMergePaint = MERGEPAINT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmNotSrcErase = NOTSRCERASE;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmPatPaint = PATPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcErase = SRCERASE;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmWhiteness = WHITENESS;

enum TTextFormats {
  tfBottom, tfCalcRect, tfCenter, tfEditControl, tfEndEllipsis, tfPathEllipsis, tfExpandTabs,
  tfExternalLeading, tfLeft, tfModifyString, tfNoClip, tfNoPrefix, tfRight, tfRtlReading,
  tfSingleLine, tfTop, tfVerticalCenter, tfWordBreak, tfWordEllipsis
};
typedef Set<TTextFormats, tfBottom, tfWordEllipsis> TTextFormat;

class TGraphic;

// Draws on an HDC with its Pen, Brush and Font, which are selected into the DC before each
// drawing call. A plain TCanvas draws on the HDC given to Handle; derived canvases make their
// DC on demand in CreateHandle (a bitmap's memory DC, a control's window DC).
class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Points[0..high], as the platform's open arrays.
  void Polygon(const TPoint* points, int high);
  void Polygon(std::initializer_list<TPoint> points);
  void Polyline(const TPoint* points, int high);
  void Polyline(std::initializer_list<TPoint> points);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r);
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void DrawFocusRect(const TRect& r);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r);
  void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
  void TextOut(int x, int y, const UnicodeString& text);
  // Draws the text at (x, y) clipped to the rectangle, whose background is filled first unless
  // the brush is bsClear.
  void TextRect(const TRect& r, int x, int y, const UnicodeString& text);
  // DrawText with the flags of the format.
  void TextRect(TRect& r, UnicodeString& text, TTextFormat format);
  int TextWidth(const UnicodeString& text);
  int TextHeight(const UnicodeString& text);
  TSize TextExtent(const UnicodeString& text);
  void Draw(int x, int y, TGraphic* graphic);
  void StretchDraw(const TRect& r, TGraphic* graphic);
  // Copies with CopyMode, scaling when the rectangles differ in size.
  void CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect);
  void Refresh();
  bool HandleAllocated() const { return handle_ != nullptr; }

  HDC GetHandle() const;
  void SetHandle(HDC dc);
  TFont* GetFont() const { return font_.get(); }
  void SetFont(TFont* f) { font_->Assign(f); }
  TPen* GetPen() const { return pen_.get(); }
  void SetPen(TPen* p) { pen_->Assign(p); }
  TBrush* GetBrush() const { return brush_.get(); }
  void SetBrush(TBrush* b) { brush_->Assign(b); }
  TPoint GetPenPos() const;
  void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }
  TCopyMode GetCopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode m) { copyMode_ = m; }
  TRect GetClipRect() const;
  TColor GetPixel(int x, int y);
  void SetPixel(int x, int y, TColor c);

  Property<&TCanvas::GetHandle, &TCanvas::SetHandle> Handle{this};
  Property<&TCanvas::GetFont, &TCanvas::SetFont> Font{this};
  Property<&TCanvas::GetPen, &TCanvas::SetPen> Pen{this};
  Property<&TCanvas::GetBrush, &TCanvas::SetBrush> Brush{this};
  Property<&TCanvas::GetPenPos, &TCanvas::SetPenPos> PenPos{this};
  Property<&TCanvas::GetCopyMode, &TCanvas::SetCopyMode> CopyMode{this};
  Property<&TCanvas::GetClipRect> ClipRect{this};

  // Canvas->Pixels[x][y], read and written.
  class PixelsProperty {
   public:
    class Column;
    class Pixel {
     public:
      Pixel(TCanvas* c, int x, int y) : c_(c), x_(x), y_(y) {}
      operator TColor() const { return c_->GetPixel(x_, y_); }
      Pixel& operator=(TColor v) {
        c_->SetPixel(x_, y_, v);
        return *this;
      }
     private:
      TCanvas* c_;
      int x_, y_;
    };
    class Column {
     public:
      Column(TCanvas* c, int x) : c_(c), x_(x) {}
      Pixel operator[](int y) const { return Pixel(c_, x_, y); }
     private:
      TCanvas* c_;
      int x_;
    };
    explicit PixelsProperty(TCanvas* c) : c_(c) {}
    Column operator[](int x) const { return Column(c_, x); }
   private:
    TCanvas* c_;
  };
  PixelsProperty Pixels{this};

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Derived canvases make their DC here (through SetHandle); the plain canvas has none to
  // make and raises EInvalidOperation "Canvas does not allow drawing".
  virtual void CreateHandle();
  // Selects pen, brush and font into the DC (as far as they changed) and answers it.
  HDC RequiredState();
  virtual void Changing();
  virtual void Changed();

 private:
  void deselect();
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TPen> pen_;
  std::unique_ptr<TBrush> brush_;
  HDC handle_ = nullptr;
  HGDIOBJ oldFont_ = nullptr, oldPen_ = nullptr, oldBrush_ = nullptr;
  bool fontValid_ = false, penValid_ = false, brushValid_ = false;
  TCopyMode copyMode_ = cmSrcCopy;
};

// --- graphics ----------------------------------------------------------------------------------
enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TAlphaFormat { afIgnored, afDefined, afPremultiplied };
enum TTransparentMode { tmAuto, tmFixed };

class TGraphic : public TPersistent {
 public:
  virtual int GetWidth() const = 0;
  virtual void SetWidth(int v) = 0;
  virtual int GetHeight() const = 0;
  virtual void SetHeight(int v) = 0;
  virtual bool GetEmpty() const = 0;
  bool GetTransparent() const { return transparent_; }
  virtual void SetTransparent(bool v);
  // Windows paths (mapped through winsim::toHostPath). The format is PNG; a file that is no
  // PNG raises EInvalidGraphic, a file that cannot be written EFCreateError.
  virtual void LoadFromFile(const UnicodeString& fileName) = 0;
  virtual void SaveToFile(const UnicodeString& fileName) = 0;

  Property<&TGraphic::GetWidth, &TGraphic::SetWidth> Width{this};
  Property<&TGraphic::GetHeight, &TGraphic::SetHeight> Height{this};
  Property<&TGraphic::GetEmpty> Empty{this};
  Property<&TGraphic::GetTransparent, &TGraphic::SetTransparent> Transparent{this};
  TNotifyEvent OnChange;

 protected:
  friend class TCanvas;
  friend class TPicture;
  virtual void Draw(TCanvas* canvas, const TRect& r) = 0;
  virtual void Changed();
  // A new empty graphic of the same class (for TPicture's copies); NULL when the class has none.
  virtual TGraphic* NewOfSameClass() const { return nullptr; }
  bool transparent_ = false;
};

RTL_EXCEPTION(EInvalidGraphic, Exception);
RTL_EXCEPTION(EInvalidGraphicOperation, Exception);
RTL_EXCEPTION(EOutOfResources, EOutOfMemory);

class TBitmapCanvas;

// Pixels in a GDI bitmap: pf24bit rows of B, G, R bytes, pf32bit rows of B, G, R, A, pf1bit rows
// of bits; ScanLine[y] is row y from the top. The canvas draws into the same pixels.
class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;
  void Assign(TPersistent* Source) override;

  int GetWidth() const override { return width_; }
  void SetWidth(int v) override { SetSize(v, height_); }
  int GetHeight() const override { return height_; }
  void SetHeight(int v) override { SetSize(width_, v); }
  void SetSize(int width, int height);
  bool GetEmpty() const override { return width_ == 0 || height_ == 0; }
  TPixelFormat GetPixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat v);
  TAlphaFormat GetAlphaFormat() const { return alphaFormat_; }
  void SetAlphaFormat(TAlphaFormat v) { alphaFormat_ = v; }
  // Row y (0 = top); EInvalidGraphicOperation "Scan line index out of range" outside.
  void* GetScanLine(int y);
  TCanvas* GetCanvas() const;
  HBITMAP GetHandle() const { return handle_; }
  // The colour that Transparent drawing leaves out: the bottom-left pixel with tmAuto.
  TColor GetTransparentColor() const;
  void SetTransparentColor(TColor c);
  TTransparentMode GetTransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode m) { transparentMode_ = m; }
  void LoadFromFile(const UnicodeString& fileName) override;
  void SaveToFile(const UnicodeString& fileName) override;

  Property<&TBitmap::GetPixelFormat, &TBitmap::SetPixelFormat> PixelFormat{this};
  Property<&TBitmap::GetAlphaFormat, &TBitmap::SetAlphaFormat> AlphaFormat{this};
  Property<&TBitmap::GetCanvas> Canvas{this};
  Property<&TBitmap::GetHandle> Handle{this};
  Property<&TBitmap::GetTransparentColor, &TBitmap::SetTransparentColor> TransparentColor{this};
  Property<&TBitmap::GetTransparentMode, &TBitmap::SetTransparentMode> TransparentMode{this};

  class ScanLineProperty {
   public:
    explicit ScanLineProperty(TBitmap* b) : b_(b) {}
    void* operator[](int y) const { return b_->GetScanLine(y); }
   private:
    TBitmap* b_;
  };
  ScanLineProperty ScanLine{this};

 protected:
  void Draw(TCanvas* canvas, const TRect& r) override;
  TGraphic* NewOfSameClass() const override { return new TBitmap; }

 private:
  friend class TBitmapCanvas;
  void recreate(int width, int height, TPixelFormat format);
  int width_ = 0, height_ = 0;
  TPixelFormat pixelFormat_ = pfDevice;
  TAlphaFormat alphaFormat_ = afIgnored;
  TTransparentMode transparentMode_ = tmAuto;
  TColor transparentColor_ = clDefault;
  HBITMAP handle_ = nullptr;
  std::unique_ptr<TBitmapCanvas> canvas_;
};

// The canvas of a TBitmap: a memory DC that holds the bitmap's pixels.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
  ~TBitmapCanvas() override;
  // Lets go of the DC (before the bitmap's pixels are replaced).
  void FreeContext();

 protected:
  void CreateHandle() override;

 private:
  TBitmap* bitmap_;
  HDC dc_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
};

// Holds one graphic (a TBitmap here).
class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;
  void Assign(TPersistent* Source) override;
  void LoadFromFile(const UnicodeString& fileName);
  void SaveToFile(const UnicodeString& fileName);

  TGraphic* GetGraphic() const { return graphic_.get(); }
  void SetGraphic(TGraphic* g);
  // The graphic as a bitmap; an empty picture gets a new empty bitmap.
  TBitmap* GetBitmap() const;
  void SetBitmap(TBitmap* b) { SetGraphic(b); }
  int GetWidth() const { return graphic_ ? graphic_->GetWidth() : 0; }
  int GetHeight() const { return graphic_ ? graphic_->GetHeight() : 0; }

  Property<&TPicture::GetGraphic, &TPicture::SetGraphic> Graphic{this};
  Property<&TPicture::GetBitmap, &TPicture::SetBitmap> Bitmap{this};
  Property<&TPicture::GetWidth> Width{this};
  Property<&TPicture::GetHeight> Height{this};
  TNotifyEvent OnChange;

 private:
  std::unique_ptr<TGraphic> graphic_;
};
