// Graphics unit: colours, fonts, pens, brushes, canvas, bitmap and picture over the GDI stand-in.
#include "Graphics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <gdisim.h>
#include <winsim.h>

// Negative TColor values carry a system colour index in their low byte and are resolved through
// GetSysColor; non-negative values are returned unchanged as RGB.
TColor ColorToRGB(TColor color) {
  if (color < 0) return static_cast<TColor>(GetSysColor(color & 0xFF));
  return color;
}

namespace {
// Computes relative luminance from the red (bits 0–7), green (8–15) and blue (16–23) bytes,
// linearising each channel first. Pure white gives 1.0 and pure black gives 0.0.
double luminance(TColor c) {
  auto channel = [c](int shift) {
    const double v = ((static_cast<unsigned>(c) >> shift) & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(0) + 0.7152 * channel(8) + 0.0722 * channel(16);
}
// Ratio of lighter to darker luminance, each offset by 0.05, so the result runs from 1 to 21.
// White against black gives 1.05 / 0.05 = 21.
double contrast(TColor a, TColor b) {
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
}  // namespace

// Returns the system grey-text colour when it already reaches a contrast of 3 against the
// background. Otherwise the grey is mixed in tenths toward white on dark grounds, or toward black
// on light ones, until the contrast reaches 3.
TColor DisabledTextColor(TColor ground) {
  const TColor grey = ColorToRGB(clGrayText) & 0xFFFFFF, back = ColorToRGB(ground) & 0xFFFFFF;
  if (contrast(grey, back) >= 3.0) return grey;
  // A background that contrasts more with white than with black counts as dark, so the grey is
  // lightened.
  const bool dark = contrast(back, clWhite) > contrast(back, clBlack);
  for (int step = 1; step <= 10; ++step) {
    auto mix = [&](int shift) {
      const int v = (static_cast<int>(grey) >> shift) & 0xFF;
      const int to = dark ? 255 : 0;
      // Integer step of tenths. A channel of 128 moving toward 255 at step 3 gives 128 + 127*3/10
      // = 166; moving toward 0 it gives 128 - 38 = 90.
      return (v + (to - v) * step / 10) << shift;
    };
    const TColor c = static_cast<TColor>(mix(0) | mix(8) | mix(16));
    if (contrast(c, back) >= 3.0) return c;
  }
  // Reached only if even the tenth step (pure white or black) failed the test.
  return dark ? clWhite : clBlack;
}

namespace {
// a * b / c rounded half away from zero, as MulDiv.
int MulDivRound(int a, int b, int c) {
  // The product is formed in 64 bits so that a*b cannot overflow before the division.
  long long p = static_cast<long long>(a) * b;
  // Rounds the magnitude and then reapplies the sign, so halves round away from zero in both
  // directions. For example, -1152*... with c = 96: (1152 + 48) / 96 = 12, giving -12.
  long long q = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
  return static_cast<int>(q);
}
}  // namespace

// Notifies the single OnChange listener, if any. TCanvas uses this hook to learn that a font, pen
// or brush needs reselecting.
void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// --- TFont ---

TFont::TFont() = default;

// The handle is created lazily by GetHandle, so it may be null here.
TFont::~TFont() {
  if (handle_) DeleteObject(handle_);
}

// Drops the cached GDI font so the next GetHandle rebuilds it from the current fields, then
// notifies listeners.
void TFont::Changed() {
  if (handle_) {
    DeleteObject(handle_);
    handle_ = nullptr;
  }
  TGraphicsObject::Changed();
}

// Copies every logical attribute and fires Changed once. Sources that are not TFont fall back to
// the base Assign.
void TFont::Assign(TPersistent* Source) {
  auto* f = dynamic_cast<TFont*>(Source);
  if (!f) {
    TPersistent::Assign(Source);
    return;
  }
  name_ = f->name_;
  height_ = f->height_;
  color_ = f->color_;
  style_ = f->style_;
  charset_ = f->charset_;
  pitch_ = f->pitch_;
  Changed();
}

// Reads the attributes out of the given handle into the fields but does not keep the handle
// itself. Changed then clears the cache, so a fresh font is built on the next GetHandle.
void TFont::SetHandle(HFONT font) {
  LOGFONTW lf{};
  if (!GetObjectW(font, sizeof lf, &lf)) throw EInvalidGraphicOperation(u"Invalid font handle");
  name_ = UnicodeString(lf.lfFaceName);
  height_ = lf.lfHeight;
  TFontStyles st;
  // Any weight at or above FW_BOLD counts as bold; all lighter weights lose the bold style.
  if (lf.lfWeight >= FW_BOLD) st << fsBold;
  if (lf.lfItalic) st << fsItalic;
  if (lf.lfUnderline) st << fsUnderline;
  if (lf.lfStrikeOut) st << fsStrikeOut;
  style_ = st;
  charset_ = lf.lfCharSet;
  // Only the low two bits of lfPitchAndFamily hold the pitch; the family bits are ignored.
  pitch_ = (lf.lfPitchAndFamily & 3) == FIXED_PITCH ? fpFixed : (lf.lfPitchAndFamily & 3) == VARIABLE_PITCH ? fpVariable : fpDefault;
  Changed();
}

void TFont::SetName(UnicodeString v) {
  if (v == name_) return;
  name_ = v;
  Changed();
}

// Point size derived from pixel height at pixelsPerInch_. Height -16 at 96 ppi gives
// -MulDivRound(-16, 72, 96) = 12.
int TFont::GetSize() const { return -MulDivRound(height_, 72, pixelsPerInch_); }

// Stored as a negative height, meaning character height rather than cell height. Size 10 at 96 ppi
// gives (960 + 36) / 72 = 13, so the height is -13.
void TFont::SetSize(int v) { SetHeight(-MulDivRound(v, pixelsPerInch_, 72)); }

void TFont::SetHeight(int v) {
  if (v == height_) return;
  height_ = v;
  Changed();
}

void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}

void TFont::SetStyle(TFontStyles v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}

void TFont::SetCharset(TFontCharset v) {
  if (v == charset_) return;
  charset_ = v;
  Changed();
}

void TFont::SetPitch(TFontPitch v) {
  if (v == pitch_) return;
  pitch_ = v;
  Changed();
}

// Builds the GDI font on first use and caches it in handle_ until Changed clears it. Throws if the
// font cannot be created.
HFONT TFont::GetHandle() const {
  if (!handle_) {
    LOGFONTW lf{};
    lf.lfHeight = height_;
    lf.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = style_.Contains(fsItalic);
    lf.lfUnderline = style_.Contains(fsUnderline);
    lf.lfStrikeOut = style_.Contains(fsStrikeOut);
    lf.lfCharSet = charset_;
    lf.lfPitchAndFamily = pitch_ == fpFixed ? FIXED_PITCH : pitch_ == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    const std::u16string& n = name_.str();
    // Copies at most LF_FACESIZE - 1 characters, so the zero-initialised last slot keeps the name
    // terminated. Longer names are truncated.
    for (std::size_t i = 0; i < n.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = n[i];
    handle_ = CreateFontIndirectW(&lf);
    if (!handle_) throw EInvalidGraphicOperation(u"Cannot create font \"" + name_ + u"\"");
  }
  return handle_;
}

// --- TPen ---

TPen::TPen() = default;

TPen::~TPen() {
  if (handle_) DeleteObject(handle_);
}

// Like TFont::Changed, this discards the cached handle before notifying, so the next GetHandle
// reflects the new settings.
void TPen::Changed() {
  if (handle_) {
    DeleteObject(handle_);
    handle_ = nullptr;
  }
  TGraphicsObject::Changed();
}

void TPen::Assign(TPersistent* Source) {
  auto* p = dynamic_cast<TPen*>(Source);
  if (!p) {
    TPersistent::Assign(Source);
    return;
  }
  color_ = p->color_;
  width_ = p->width_;
  style_ = p->style_;
  mode_ = p->mode_;
  Changed();
}

void TPen::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}

void TPen::SetWidth(int v) {
  // Negative widths are silently ignored and keep the current width.
  if (v < 0 || v == width_) return;
  width_ = v;
  Changed();
}

void TPen::SetStyle(TPenStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}

void TPen::SetMode(TPenMode v) {
  if (v == mode_) return;
  mode_ = v;
  Changed();
}

HPEN TPen::GetHandle() const {
  if (!handle_) {
    COLORREF c = static_cast<COLORREF>(ColorToRGB(color_));
    switch (style_) {
      // The alternate style is made as a cosmetic one-pixel pen through ExtCreatePen, whatever
      // width_ holds.
      case psAlternate: {
        LOGBRUSH lb{BS_SOLID, c, 0};
        handle_ = ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr);
        break;
      }
      case psUserStyle:
        throw EInvalidGraphicOperation(u"Pen style psUserStyle is not supported");
      default: {
        // Indexed by the TPenStyle ordinal, so these entries follow that enum's order from its
        // first value. psAlternate and psUserStyle are handled above.
        static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        handle_ = CreatePen(styles[style_], width_, c);
      }
    }
    if (!handle_) throw EInvalidGraphicOperation(u"Cannot create pen");
  }
  return handle_;
}

// --- TBrush ---

TBrush::TBrush() = default;

TBrush::~TBrush() {
  if (handle_) DeleteObject(handle_);
}

void TBrush::Changed() {
  if (handle_) {
    DeleteObject(handle_);
    handle_ = nullptr;
  }
  TGraphicsObject::Changed();
}

void TBrush::Assign(TPersistent* Source) {
  auto* b = dynamic_cast<TBrush*>(Source);
  if (!b) {
    TPersistent::Assign(Source);
    return;
  }
  color_ = b->color_;
  style_ = b->style_;
  // Only the bitmap pointer is copied, so both brushes then refer to the same TBitmap.
  bitmap_ = b->bitmap_;
  Changed();
}

void TBrush::SetColor(TColor v) {
  // Setting any colour on a clear brush makes it solid, even when the colour is unchanged.
  if (v == color_ && style_ != bsClear) return;
  color_ = v;
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle v) {
  // Choosing a style always drops a pattern bitmap, so re-setting the current style still proceeds
  // when a bitmap is attached.
  if (v == style_ && !bitmap_) return;
  style_ = v;
  bitmap_ = nullptr;
  Changed();
}

void TBrush::SetBitmap(TBitmap* v) {
  bitmap_ = v;
  Changed();
}

// Lookup order: a non-empty pattern bitmap first, then solid, then clear (the stock null brush),
// and otherwise a hatch. The result is cached until Changed.
HBRUSH TBrush::GetHandle() const {
  if (!handle_) {
    COLORREF c = static_cast<COLORREF>(ColorToRGB(color_));
    // The hatch index is the style's offset from bsHorizontal added to HS_HORIZONTAL, so hatch
    // styles map in enum order onto the HS_ constants.
    if (bitmap_ && !bitmap_->GetEmpty())
      handle_ = CreatePatternBrush(bitmap_->GetHandle());
    else if (style_ == bsSolid)
      handle_ = CreateSolidBrush(c);
    else if (style_ == bsClear)
      handle_ = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    else
      handle_ = CreateHatchBrush(static_cast<int>(style_) - bsHorizontal + HS_HORIZONTAL, c);
    if (!handle_) throw EInvalidGraphicOperation(u"Cannot create brush");
  }
  return handle_;
}

// --- TCanvas ---

TCanvas::TCanvas() : font_(new TFont), pen_(new TPen), brush_(new TBrush) {
  // Sub-object changes only mark the matching selection stale; RequiredState reselects it before
  // the next drawing call.
  font_->OnChange = [this](TObject*) { fontValid_ = false; };
  pen_->OnChange = [this](TObject*) { penValid_ = false; };
  brush_->OnChange = [this](TObject*) { brushValid_ = false; };
}

TCanvas::~TCanvas() { deselect(); }

void TCanvas::CreateHandle() { throw EInvalidOperation(u"Canvas does not allow drawing"); }

// Selects stock objects back into the DC so that the canvas's own font, pen and brush are no
// longer held by it. It then marks all three as needing reselection.
void TCanvas::deselect() {
  if (handle_ && (fontValid_ || penValid_ || brushValid_)) {
    SelectObject(handle_, GetStockObject(SYSTEM_FONT));
    SelectObject(handle_, GetStockObject(BLACK_PEN));
    SelectObject(handle_, GetStockObject(WHITE_BRUSH));
  }
  fontValid_ = penValid_ = brushValid_ = false;
}

void TCanvas::SetHandle(HDC dc) {
  // Setting the same DC is a no-op; a different one first releases the selections made in the old
  // DC.
  if (dc == handle_) return;
  deselect();
  handle_ = dc;
}

// Every drawing and measuring call goes through here. It obtains a DC, through the virtual
// CreateHandle when none is set, and selects only those objects whose valid flag was cleared.
HDC TCanvas::RequiredState() {
  if (!handle_) CreateHandle();
  // Guards against a CreateHandle override that returns without setting a DC.
  if (!handle_) throw EInvalidOperation(u"Canvas does not allow drawing");
  if (!fontValid_) {
    SelectObject(handle_, font_->GetHandle());
    SetTextColor(handle_, static_cast<COLORREF>(ColorToRGB(font_->GetColor())));
    fontValid_ = true;
  }
  if (!penValid_) {
    SelectObject(handle_, pen_->GetHandle());
    // Indexed by the TPenMode ordinal, so the entries follow that enum's order.
    static const int rop2[] = {R2_BLACK, R2_WHITE, R2_NOP, R2_NOT, R2_COPYPEN, R2_NOTCOPYPEN,
                               R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN,
                               R2_MERGEPEN, R2_NOTMERGEPEN, R2_MASKPEN, R2_NOTMASKPEN, R2_XORPEN,
                               R2_NOTXORPEN};
    SetROP2(handle_, rop2[pen_->GetMode()]);
    penValid_ = true;
  }
  if (!brushValid_) {
    SelectObject(handle_, brush_->GetHandle());
    SetBkColor(handle_, static_cast<COLORREF>(ColorToRGB(brush_->GetColor())));
    // Text and hatch backgrounds are painted only for a solid brush without a pattern bitmap;
    // every other case draws transparently.
    SetBkMode(handle_, brush_->GetStyle() == bsSolid && !brush_->GetBitmap() ? OPAQUE : TRANSPARENT);
    brushValid_ = true;
  }
  return handle_;
}

HDC TCanvas::GetHandle() const { return const_cast<TCanvas*>(this)->RequiredState(); }

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

// Forces the font, pen and brush to be reselected on the next drawing call.
void TCanvas::Refresh() { deselect(); }

// Moving the pen draws nothing, so Changing and Changed are not fired.
void TCanvas::MoveTo(int x, int y) { MoveToEx(RequiredState(), x, y, nullptr); }

void TCanvas::LineTo(int x, int y) {
  HDC dc = RequiredState();
  Changing();
  ::LineTo(dc, x, y);
  Changed();
}

void TCanvas::Polygon(const TPoint* points, int high) {
  HDC dc = RequiredState();
  // Changing and Changed bracket each drawing call, with RequiredState run before them so a DC
  // failure throws without any notification.
  Changing();
  ::Polygon(dc, reinterpret_cast<const POINT*>(points), high + 1);
  Changed();
}

void TCanvas::Polygon(std::initializer_list<TPoint> points) {
  Polygon(points.begin(), static_cast<int>(points.size()) - 1);
}

void TCanvas::Polyline(const TPoint* points, int high) {
  HDC dc = RequiredState();
  Changing();
  ::Polyline(dc, reinterpret_cast<const POINT*>(points), high + 1);
  Changed();
}

void TCanvas::Polyline(std::initializer_list<TPoint> points) {
  Polyline(points.begin(), static_cast<int>(points.size()) - 1);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  HDC dc = RequiredState();
  Changing();
  ::Rectangle(dc, x1, y1, x2, y2);
  Changed();
}

void TCanvas::Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }

void TCanvas::FillRect(const TRect& r) {
  HDC dc = RequiredState();
  // Fills with the canvas brush and ignores the pen.
  Changing();
  ::FillRect(dc, r.rect(), brush_->GetHandle());
  Changed();
}

void TCanvas::FrameRect(const TRect& r) {
  HDC dc = RequiredState();
  Changing();
  ::FrameRect(dc, r.rect(), brush_->GetHandle());
  Changed();
}

void TCanvas::DrawFocusRect(const TRect& r) {
  HDC dc = RequiredState();
  Changing();
  ::DrawFocusRect(dc, r.rect());
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  HDC dc = RequiredState();
  Changing();
  ::Ellipse(dc, x1, y1, x2, y2);
  Changed();
}

void TCanvas::Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
  HDC dc = RequiredState();
  Changing();
  ::RoundRect(dc, x1, y1, x2, y2, x3, y3);
  Changed();
}

void TCanvas::TextOut(int x, int y, const UnicodeString& text) {
  HDC dc = RequiredState();
  Changing();
  TextOutW(dc, x, y, text.c_str(), text.Length());
  // Leaves the current position at the right end of the drawn text. TextWidth reuses the
  // selections just made, so nothing is reselected.
  MoveToEx(dc, x + TextWidth(text), y, nullptr);
  Changed();
}

void TCanvas::TextRect(const TRect& r, int x, int y, const UnicodeString& text) {
  HDC dc = RequiredState();
  Changing();
  UINT options = ETO_CLIPPED;
  // A clear brush leaves the rectangle unpainted; any other style fills it with the background
  // colour before drawing the text.
  if (brush_->GetStyle() != bsClear) options |= ETO_OPAQUE;
  ExtTextOutW(dc, x, y, options, r.rect(), text.c_str(), static_cast<UINT>(text.Length()), nullptr);
  Changed();
}

void TCanvas::TextRect(TRect& r, UnicodeString& text, TTextFormat format) {
  struct Flag {
    TTextFormats f;
    UINT dt;
  };
  static const Flag flags[] = {
      {tfBottom, DT_BOTTOM}, {tfCalcRect, DT_CALCRECT}, {tfCenter, DT_CENTER}, {tfEditControl, DT_EDITCONTROL},
      {tfEndEllipsis, DT_END_ELLIPSIS}, {tfPathEllipsis, DT_PATH_ELLIPSIS}, {tfExpandTabs, DT_EXPANDTABS},
      {tfExternalLeading, DT_EXTERNALLEADING}, {tfLeft, DT_LEFT}, {tfModifyString, DT_MODIFYSTRING},
      {tfNoClip, DT_NOCLIP}, {tfNoPrefix, DT_NOPREFIX}, {tfRight, DT_RIGHT}, {tfRtlReading, DT_RTLREADING},
      {tfSingleLine, DT_SINGLELINE}, {tfTop, DT_TOP}, {tfVerticalCenter, DT_VCENTER}, {tfWordBreak, DT_WORDBREAK},
      {tfWordEllipsis, DT_WORD_ELLIPSIS}};
  UINT dt = 0;
  // Each TTextFormats member present in format adds its DT_ flag; members with no entry here are
  // ignored.
  for (const Flag& f : flags)
    if (format.Contains(f.f)) dt |= f.dt;
  HDC dc = RequiredState();
  Changing();
  // With a clear brush, the text is drawn without filling its background.
  if (brush_->GetStyle() == bsClear) SetBkMode(dc, TRANSPARENT);
  DrawTextW(dc, text.c_str(), text.Length(), r.rect(), dt);
  Changed();
}

TSize TCanvas::TextExtent(const UnicodeString& text) {
  // Stays at zero if the measurement call fails.
  SIZE s{0, 0};
  GetTextExtentPoint32W(RequiredState(), text.c_str(), text.Length(), &s);
  return TSize(s);
}

int TCanvas::TextWidth(const UnicodeString& text) { return TextExtent(text).cx; }

int TCanvas::TextHeight(const UnicodeString& text) { return TextExtent(text).cy; }

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  // A null or empty graphic draws nothing and fires no notifications.
  if (!graphic || graphic->GetEmpty()) return;
  RequiredState();
  Changing();
  // Drawn at its own size, with the bottom-right corner at (x + width, y + height).
  graphic->Draw(this, TRect(x, y, x + graphic->GetWidth(), y + graphic->GetHeight()));
  Changed();
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic || graphic->GetEmpty()) return;
  RequiredState();
  Changing();
  graphic->Draw(this, r);
  Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
  HDC dc = RequiredState();
  // Both canvases are brought to a drawable state before the destination is notified of the
  // change.
  HDC sdc = source->RequiredState();
  Changing();
  // Stretches the source rectangle onto the destination rectangle using the raster operation held
  // in copyMode_.
  StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), sdc, src.Left, src.Top, src.Width(), src.Height(),
             static_cast<DWORD>(copyMode_));
  Changed();
}

TPoint TCanvas::GetPenPos() const {
  POINT p{0, 0};
  GetCurrentPositionEx(const_cast<TCanvas*>(this)->RequiredState(), &p);
  return TPoint(p);
}

TRect TCanvas::GetClipRect() const {
  RECT r{0, 0, 0, 0};
  GetClipBox(const_cast<TCanvas*>(this)->RequiredState(), &r);
  return TRect(r);
}

TColor TCanvas::GetPixel(int x, int y) {
  COLORREF c = ::GetPixel(RequiredState(), x, y);
  // CLR_INVALID, returned for example when the point lies outside the clip region, is reported as
  // -1.
  return c == CLR_INVALID ? static_cast<TColor>(-1) : static_cast<TColor>(c);
}

void TCanvas::SetPixel(int x, int y, TColor c) {
  HDC dc = RequiredState();
  Changing();
  ::SetPixel(dc, x, y, static_cast<COLORREF>(ColorToRGB(c)));
  Changed();
}

// --- TGraphic ---

void TGraphic::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Changed();
}

void TGraphic::Changed() {
  if (OnChange) OnChange(this);
}

// --- TBitmap ---

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

// Order matters: the canvas releases its selections first, then the bitmap's original occupant is
// restored so the bitmap is freed from the DC, and only then is the DC deleted.
void TBitmapCanvas::FreeContext() {
  if (!dc_) return;
  SetHandle(nullptr);
  SelectObject(dc_, oldBitmap_);
  DeleteDC(dc_);
  dc_ = nullptr;
  oldBitmap_ = nullptr;
}

void TBitmapCanvas::CreateHandle() {
  // A bitmap without a handle gets an empty 0 x 0 one, so a DC can still be made.
  if (!bitmap_->handle_) bitmap_->recreate(0, 0, bitmap_->pixelFormat_);
  dc_ = CreateCompatibleDC(nullptr);
  // The displaced default bitmap is kept so FreeContext can put it back.
  oldBitmap_ = SelectObject(dc_, bitmap_->handle_);
  SetHandle(dc_);
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

TBitmap::~TBitmap() {
  // The canvas goes first, so its memory DC releases the bitmap before the bitmap is deleted.
  canvas_.reset();
  if (handle_) DeleteObject(handle_);
}

namespace {
int bitsOf(TPixelFormat f) {
  switch (f) {
    case pf1bit: return 1;
    case pf24bit: return 24;
    // pfDevice is treated as 32 bits per pixel.
    case pfDevice:
    case pf32bit: return 32;
    default: throw EInvalidGraphicOperation(u"Pixel format not supported");
  }
}

HBITMAP newBitmap(int w, int h, int bits) {
  // One-bit bitmaps are monochrome device-dependent bitmaps; all other formats are DIB sections.
  if (bits == 1) return CreateBitmap(w, h, 1, 1, nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so row 0 is the top line. GetScanLine relies on this
  // when it offsets from bmBits.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = static_cast<WORD>(bits);
  bi.bmiHeader.biCompression = BI_RGB;
  void* p = nullptr;
  return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
}
}  // namespace

// Validates the format and size, then builds the new bitmap before anything is released, so a
// failure leaves the old bitmap intact.
void TBitmap::recreate(int width, int height, TPixelFormat format) {
  int bits = bitsOf(format);
  if (width < 0 || height < 0) throw EInvalidGraphicOperation(u"Invalid bitmap size");
  HBITMAP fresh = newBitmap(width, height, bits);
  if (!fresh) throw EOutOfResources(u"Out of system resources");
  // New pixels are white; the old picture is kept where it overlaps.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, fresh);
  PatBlt(dc, 0, 0, width, height, WHITENESS);
  if (handle_) {
    // The old bitmap may still be selected into the canvas DC and must be released before it is
    // read from and deleted.
    if (canvas_) canvas_->FreeContext();
    HDC src = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSrc = SelectObject(src, handle_);
    // Copies the overlapping area. Resizing 10 x 10 to 20 x 5 keeps the top 10 x 5 and leaves the
    // rest white.
    BitBlt(dc, 0, 0, std::min(width, width_), std::min(height, height_), src, 0, 0, SRCCOPY);
    SelectObject(src, oldSrc);
    DeleteDC(src);
    DeleteObject(handle_);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  handle_ = fresh;
  width_ = width;
  height_ = height;
  pixelFormat_ = format;
}

void TBitmap::SetSize(int width, int height) {
  // A bitmap without a handle is always recreated, even at the same size.
  if (handle_ && width == width_ && height == height_) return;
  recreate(width, height, pixelFormat_);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat v) {
  if (v == pixelFormat_ && handle_) return;
  bitsOf(v);
  recreate(width_, height_, v);
  Changed();
}

// Returns the address of row y in the pixel memory, y counted from the top. Rows are bmWidthBytes
// apart, which includes the row padding.
void* TBitmap::GetScanLine(int y) {
  if (!handle_ || y < 0 || y >= height_) throw EInvalidGraphicOperation(u"Scan line index out of range");
  BITMAP bm{};
  GetObjectW(handle_, sizeof bm, &bm);
  return static_cast<std::uint8_t*>(bm.bmBits) + static_cast<std::size_t>(y) * bm.bmWidthBytes;
}

TCanvas* TBitmap::GetCanvas() const {
  auto* self = const_cast<TBitmap*>(this);
  if (!canvas_) self->canvas_ = std::make_unique<TBitmapCanvas>(self);
  return canvas_.get();
}

TColor TBitmap::GetTransparentColor() const {
  // A fixed colour that has been set wins; otherwise the bottom-left pixel is used, at x = 0, y =
  // height - 1.
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (!handle_ || height_ == 0 || width_ == 0) return clDefault;
  return static_cast<TColor>(gdisim::pixel(handle_, 0, height_ - 1));
}

void TBitmap::SetTransparentColor(TColor c) {
  transparentColor_ = c;
  // Setting clDefault switches back to automatic detection.
  transparentMode_ = c == clDefault ? tmAuto : tmFixed;
  Changed();
}

void TBitmap::Assign(TPersistent* Source) {
  auto* b = dynamic_cast<TBitmap*>(Source);
  if (!b) {
    TPersistent::Assign(Source);
    return;
  }
  // Self-assignment returns early; otherwise the handle below would be deleted before its pixels
  // were copied.
  if (b == this) return;
  if (canvas_) canvas_->FreeContext();
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  width_ = height_ = 0;
  // Produces a white bitmap of the source's size and format, ready to receive the pixels.
  recreate(b->width_, b->height_, b->pixelFormat_);
  if (b->handle_) {
    HDC dst = CreateCompatibleDC(nullptr), src = CreateCompatibleDC(nullptr);
    HGDIOBJ od = SelectObject(dst, handle_);
    // When the source's canvas already holds a DC, the source bitmap is selected there and cannot
    // be selected into a second DC, so that canvas DC serves as the blit source instead.
    HGDIOBJ os = b->canvas_ && b->canvas_->HandleAllocated() ? nullptr : SelectObject(src, b->handle_);
    BitBlt(dst, 0, 0, width_, height_, os ? src : b->canvas_->GetHandle(), 0, 0, SRCCOPY);
    if (os) SelectObject(src, os);
    SelectObject(dst, od);
    DeleteDC(src);
    DeleteDC(dst);
  }
  alphaFormat_ = b->alphaFormat_;
  transparent_ = b->transparent_;
  transparentMode_ = b->transparentMode_;
  transparentColor_ = b->transparentColor_;
  Changed();
}

// Stretches the whole bitmap into r. Transparency takes priority, with the transparent colour made
// see-through. Next, a 32-bit bitmap with alpha uses per-pixel alpha at full constant opacity.
// Anything else is a plain copy using the target canvas's copy mode.
void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
  HDC dest = canvas->GetHandle();
  HDC src = GetCanvas()->GetHandle();
  if (transparent_) {
    TransparentBlt(dest, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, width_, height_,
                   static_cast<UINT>(ColorToRGB(GetTransparentColor())));
  } else if (pixelFormat_ == pf32bit && alphaFormat_ != afIgnored) {
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dest, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, width_, height_, bf);
  } else {
    StretchBlt(dest, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, width_, height_,
               static_cast<DWORD>(canvas->GetCopyMode()));
  }
}

void TBitmap::LoadFromFile(const UnicodeString& fileName) {
  std::string host = winsim::toHostPath(fileName.str());
  // Both the file check and the decode happen before the current bitmap is released, so a failure
  // leaves it unchanged.
  if (!std::filesystem::is_regular_file(host)) throw EFOpenError(u"Cannot open file \"" + fileName + u"\"");
  HBITMAP loaded = gdisim::readPng(host);
  if (!loaded) throw EInvalidGraphic(u"Bitmap image is not valid");
  if (canvas_) canvas_->FreeContext();
  if (handle_) DeleteObject(handle_);
  BITMAP bm{};
  GetObjectW(loaded, sizeof bm, &bm);
  handle_ = loaded;
  width_ = bm.bmWidth;
  height_ = bm.bmHeight;
  pixelFormat_ = pf32bit;
  bool translucent = false;
  // The scan stops at the first pixel whose alpha is below 255. Only bitmaps with such a pixel are
  // drawn with alpha blending.
  for (int y = 0; y < height_ && !translucent; ++y)
    for (int x = 0; x < width_; ++x)
      if (gdisim::alpha(handle_, x, y) != 255) {
        translucent = true;
        break;
      }
  alphaFormat_ = translucent ? afPremultiplied : afIgnored;
  Changed();
}

void TBitmap::SaveToFile(const UnicodeString& fileName) {
  if (!handle_ || GetEmpty()) throw EInvalidGraphicOperation(u"Cannot save an empty bitmap");
  std::string host = winsim::toHostPath(fileName.str());
  // Written beside the target and renamed over it, so a failed write leaves the old file.
  std::string temp = host + ".tmp";
  // The alpha channel is written only for 32-bit bitmaps whose alpha is not ignored.
  bool ok = gdisim::writePng(handle_, temp, pixelFormat_ == pf32bit && alphaFormat_ != afIgnored);
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, host, ec);
  if (!ok || ec) {
    // The temporary file is removed on both failure paths before the error is thrown.
    std::filesystem::remove(temp, ec);
    throw EFCreateError(u"Cannot create file \"" + fileName + u"\"");
  }
}

// --- TPicture ---

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Assign(TPersistent* Source) {
  // A null source clears the picture.
  if (!Source) {
    SetGraphic(nullptr);
    return;
  }
  if (auto* p = dynamic_cast<TPicture*>(Source)) {
    SetGraphic(p->GetGraphic());
    return;
  }
  if (auto* g = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(g);
    return;
  }
  TPersistent::Assign(Source);
}

void TPicture::SetGraphic(TGraphic* g) {
  // Assigning the graphic already held is a no-op. Any other graphic is deep-copied via
  // NewOfSameClass and Assign, so the picture never shares the caller's object.
  if (g == graphic_.get()) return;
  std::unique_ptr<TGraphic> copy;
  if (g) {
    copy.reset(g->NewOfSameClass());
    if (!copy) throw EInvalidGraphic(u"Unsupported graphic");
    copy->Assign(g);
  }
  graphic_ = std::move(copy);
  if (OnChange) OnChange(this);
}

TBitmap* TPicture::GetBitmap() const {
  auto* self = const_cast<TPicture*>(this);
  // Any non-bitmap graphic, or none, is replaced by an empty TBitmap, and OnChange is not fired
  // for that replacement.
  if (!dynamic_cast<TBitmap*>(graphic_.get())) {
    self->graphic_ = std::make_unique<TBitmap>();
  }
  return static_cast<TBitmap*>(graphic_.get());
}

void TPicture::LoadFromFile(const UnicodeString& fileName) {
  auto b = std::make_unique<TBitmap>();
  b->LoadFromFile(fileName);
  // The old graphic is replaced only after the load succeeds, so a failed load keeps it.
  graphic_ = std::move(b);
  if (OnChange) OnChange(this);
}

void TPicture::SaveToFile(const UnicodeString& fileName) {
  // An empty picture cannot be saved; otherwise saving is delegated to the graphic itself.
  if (!graphic_) throw EInvalidGraphicOperation(u"Cannot save an empty picture");
  graphic_->SaveToFile(fileName);
}
