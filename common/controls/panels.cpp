/*
 * Panels and a splitter with their own painting. MX_Panel draws bevels, a gradient or solid face
 * and centred text. In transparent mode it copies the parent and the sibling windows below it.
 * MX_CaptionPanel renders its caption bar into an off-screen bitmap, and collapsing shrinks it to
 * that bar and hides its children. MX_splitter paints double lines, dots or a 4x4 striped brush
 * that update rebuilds when colours change. The tables at the end register the published
 * properties and defaults, which match the field initializers.
 */
#include "common/controls/panels.h"

#include <TypInfo.hpp>

#include "common/controls/form_bases.h"

namespace {
// FrameRect draws with the brush, so the brush colour is the line colour.
void frameRect(TCanvas* c, const TRect& r, TColor color) {
  c->Brush->Style = bsSolid;
  c->Brush->Color = color;
  c->FrameRect(r);
}

// With bvNone nothing is drawn and r keeps its size. A lowered cut puts the dark colour top-left.
// Frame3D shrinks r by width, so successive calls nest inward.
void bevel(TCanvas* c, TRect& r, TBevelCut cut, TColor lo, TColor hi, int width) {
  if (cut == bvNone) return;
  Frame3D(c, r, cut == bvLowered ? lo : hi, cut == bvLowered ? hi : lo, width);
}
}  // namespace

// --- MX_Panel --------------------------------------------------------------------------------
MX_Panel::MX_Panel(TComponent* AOwner) : TPanel(AOwner) {}

void MX_Panel::set_colors(int index, TColor color) {
  // Indices other than 0 and 1 are ignored.
  if (index < 0 || index > 1) return;
  borderColors_[index] = color;
  Invalidate();
}

void MX_Panel::set_gradient(int index, TColor color) {
  // Same range rule as set_colors.
  if (index < 0 || index > 1) return;
  gradientColors_[index] = color;
  Invalidate();
}

void MX_Panel::paintParent() {
  if (!parent_) return;
  HDC dc = Canvas->Handle;
  int saved = SaveDC(dc);
  POINT prev{0, 0};
  GetViewportOrgEx(dc, &prev);
  // The origin moves by the panel's position, so the parent paints in its own coordinates onto the
  // panel's canvas.
  SetViewportOrgEx(dc, prev.x - left_, prev.y - top_, nullptr);
  // The parent's face with its graphic controls, which lie below every window.
  parent_->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  parent_->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  // Then the sibling windows below this panel that it covers, bottom first.
  TRect mine = BoundsRect;
  for (int i = 0; i < parent_->ControlCount; ++i) {
    TControl* c = parent_->Controls[i];
    // Controls lists children bottom first. Stopping at this panel keeps only the ones beneath it,
    // and non-windowed ones were already drawn by the parent's WM_PAINT.
    if (c == this) break;
    if (!c->IsWindowed() || !c->Visible) continue;
    TRect r = c->BoundsRect, both;
    if (!IntersectRect(both.rect(), r.rect(), mine.rect())) continue;
    // The viewport is still shifted, so parent coordinates land in the right spot.
    static_cast<TWinControl*>(c)->PaintTo(dc, r.Left, r.Top);
  }
  // The origin is reset before RestoreDC so the DC ends as it was before this call.
  SetViewportOrgEx(dc, prev.x, prev.y, nullptr);
  RestoreDC(dc, saved);
}

void MX_Panel::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  // Transparency applies only with no bevel. A bevelled panel always paints its face.
  bool bevelled = bevelOuter_ != bvNone || bevelInner_ != bvNone;
  bevel(c, r, bevelOuter_, borderColors_[0], borderColors_[1], bevelWidth_);
  // The border band between the two bevels is drawn in the face colour.
  Frame3D(c, r, color_, color_, borderWidth_);
  bevel(c, r, bevelInner_, borderColors_[0], borderColors_[1], bevelWidth_);
  if (bevelled || !transparent_) {
    // Both gradient colours zero (black) means a solid face. Otherwise the gradient runs from
    // ColorGradientHi to ColorGradientLo.
    if (gradientColors_[0] != 0 || gradientColors_[1] != 0) {
      gradientFill(c->Handle, r, gradientColors_[1], gradientColors_[0]);
    } else {
      c->Brush->Style = bsSolid;
      c->Brush->Color = color_;
      c->FillRect(r);
    }
    UnicodeString text = GetTextValue();
    if (!text.IsEmpty()) {
      c->Font->Assign(font_);
      c->Brush->Style = bsClear;
      int th = c->TextHeight(u"W");
      // The band is one "W" tall and centred vertically. With a 30-pixel face and a 16-pixel text
      // height it spans 7 to 23 below r.Top.
      TRect band(r.Left, r.Top + (r.Height() - th) / 2, r.Right, r.Top + (r.Height() - th) / 2 + th);
      int align = alignment_ == taLeftJustify ? DT_LEFT : alignment_ == taRightJustify ? DT_RIGHT : DT_CENTER;
      DrawTextW(c->Handle, text.c_str(), text.Length(), band.rect(),
                static_cast<UINT>(DrawTextBiDiModeFlags(DT_EXPANDTABS | DT_VCENTER | align)));
    }
  } else {
    paintParent();
  }
  if (ComponentState.get().Contains(csDesigning)) {
    TRect d = GetClientRect();
    // At design time a red outline is drawn inset by one less than the border width, so the panel
    // stays visible when transparent.
    d.Inflate(-(borderWidth_ - 1), -(borderWidth_ - 1));
    c->Pen->Color = clRed;
    c->Brush->Style = bsClear;
    c->Rectangle(d);
  }
}

void MX_Panel::WndProc(TMessage& m) {
  if (m.Msg == WM_ERASEBKGND) {
    // Background erasing is skipped because Paint, or paintParent, covers the client.
    m.Result = 1;
    return;
  }
  TPanel::WndProc(m);
}

// --- MX_CaptionPanel -------------------------------------------------------------------------
MX_CaptionPanel::MX_CaptionPanel(TComponent* AOwner)
    : TPanel(AOwner), captionFont_(new TFont), colors_(new MX_Colors), caption_(new TBitmap) {
  // Bevels are turned off because Paint draws its own one-pixel frame.
  bevelKind_ = bkNone;
  bevelInner_ = bvNone;
  bevelOuter_ = bvNone;
  tabStop_ = false;
  // The caption bitmap keeps at least 1 pixel of width even when the panel is 2 pixels wide or
  // less.
  caption_->SetSize(std::max(1, width_ - 2), captionHeight_);
  colors_->onChange = [this](TObject*) { Invalidate(); };
  captionFont_->OnChange = [this](TObject*) { Invalidate(); };
}

MX_CaptionPanel::~MX_CaptionPanel() = default;

void MX_CaptionPanel::SetCaptionHeight(int v) {
  if (captionHeight_ == v) return;
  captionHeight_ = v;
  caption_->SetSize(caption_->Width, v);
  // Realign re-runs AdjustClientRect, so children move below the new caption height.
  Realign();
  Invalidate();
}

void MX_CaptionPanel::SetImages(TImageList* v) {
  images_ = v;
  // FreeNotification makes Notification clear images_ when the image list is destroyed.
  if (v) v->FreeNotification(this);
  Invalidate();
}

void MX_CaptionPanel::Notification(TComponent* c, TOperation op) {
  TPanel::Notification(c, op);
  if (op == opRemove && c == images_) images_ = nullptr;
}

void MX_CaptionPanel::AdjustClientRect(TRect& Rect) {
  TRect c = GetClientRect();
  // Children lie 1 pixel inside the frame and below the caption. A 200x150 client with a 22-pixel
  // caption gives (1, 23, 199, 149).
  Rect = TRect(c.Left + 1, c.Top + captionHeight_ + 1, c.Right - 1, c.Bottom - 1);
}

void MX_CaptionPanel::SetExpanded(bool a) {
  TComponentState st = ComponentState;
  // During design, loading or reading only the flag is stored. Loaded applies it later.
  if (st.Contains(csDesigning) || st.Contains(csLoading) || st.Contains(csReading)) {
    expanded_ = a;
    return;
  }
  if (a == expanded_) return;
  bool allow = true;
  if (!a) {
    if (OnCollapse) OnCollapse(this, allow);
    if (!allow) return;
    // Height and AutoSize are saved before AutoSize is switched off, so the collapse to caption
    // height is not undone by sizing.
    expandedAutoSize = autoSize_;
    expandedHeight = height_;
    SetAutoSize(false);
    Height = captionHeight_ + 1;
    // MinHeight pins the collapsed height, and it is cleared before the height is restored on
    // expand.
    constraints_->MinHeight = captionHeight_ + 1;
    for (int i = 0; i < ControlCount; ++i) Controls[i]->Visible = false;
  } else {
    if (OnExpand) OnExpand(this, allow);
    if (!allow) return;
    // Expanding makes every child visible, whatever its visibility before the collapse.
    for (int i = 0; i < ControlCount; ++i) Controls[i]->Visible = true;
    constraints_->MinHeight = 0;
    Height = expandedHeight;
    SetAutoSize(expandedAutoSize);
    Resize();
  }
  // A vetoed change returns before this line, so expanded_ stays unchanged.
  expanded_ = a;
}

void MX_CaptionPanel::Loaded() {
  TPanel::Loaded();
  expandedAutoSize = autoSize_;
  expandedHeight = height_;
  // expanded_ is inverted first so the equality check in SetExpanded passes and the streamed state
  // is applied with the height just saved.
  bool loaded = expanded_;
  expanded_ = !loaded;
  SetExpanded(loaded);
}

void MX_CaptionPanel::Click() {
  POINT p;
  GetCursorPos(&p);
  // The cursor position at click time decides: only clicks above captionHeight_ toggle.
  TPoint c = ScreenToClient(TPoint(p.x, p.y));
  if (c.Y < captionHeight_) SetExpanded(!expanded_);
  TPanel::Click();
}

void MX_CaptionPanel::paintCaptionBitmap() {
  int cw = GetClientWidth();
  int w = std::max(1, cw - 2);
  // The bitmap follows the client width minus the two frame pixels.
  if (caption_->Width != w || caption_->Height != captionHeight_) caption_->SetSize(w, captionHeight_);
  TCanvas* c = caption_->Canvas;
  int W = cw - 2, B = captionHeight_ - 1;
  c->Font->Assign(captionFont_.get());
  c->Brush->Color = captionColor_;
  c->Pen->Color = colors_->BorderHi;
  c->MoveTo(0, B);
  c->LineTo(0, 0);
  c->LineTo(W, 0);
  c->Pen->Color = colors_->BorderLo;
  c->MoveTo(W - 1, 0);
  c->LineTo(W - 1, B - 1);
  c->LineTo(0, B - 1);
  c->Pen->Color = colors_->BorderHi;
  c->MoveTo(0, captionHeight_ - 1);
  c->LineTo(cw - 2, captionHeight_ - 1);
  TRect inner(1, 1, W - 1, B - 1);
  int mid = inner.Top + inner.Height() / 2;
  // The inner area is split in half: the top half shades from SelGradientHi to SelGradientLo, the
  // bottom half from SelGradientMid to SelGradientLo.
  gradientFill(c->Handle, TRect(inner.Left, inner.Top, inner.Right, mid), colors_->SelGradientHi, colors_->SelGradientLo);
  gradientFill(c->Handle, TRect(inner.Left, mid, inner.Right, inner.Bottom), colors_->SelGradientMid, colors_->SelGradientLo);
  // The text starts 2 pixels past the image width when an image list is set, otherwise at 2.
  int x = images_ ? images_->Width + 2 : 2;
  UnicodeString text = GetTextValue();
  c->Brush->Style = bsClear;
  TRect tr(x, 0, W, B);
  DrawTextW(c->Handle, text.c_str(), text.Length(), tr.rect(), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  if (images_) {
    // Index 1 is drawn when expanded, index 0 when collapsed. The image is centred vertically and
    // drawn greyed when the panel is disabled.
    int index = expanded_ ? stateImages_[1] : stateImages_[0];
    images_->Draw(c, 2, captionHeight_ / 2 - images_->Height / 2, index, GetEnabled());
  }
}

void MX_CaptionPanel::Paint() {
  paintCaptionBitmap();
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  Frame3D(c, r, colors_->BorderLo, colors_->BorderHi, 1);
  c->Draw(1, 1, caption_.get());
  // The body is filled only when QuickRepaint is off and the panel is expanded. Otherwise what
  // lies below the caption is left to the children.
  if (!quickRepaint_ && expanded_) {
    c->Brush->Style = bsSolid;
    c->Brush->Color = color_;
    c->FillRect(TRect(1, captionHeight_ + 1, GetClientWidth() - 1, GetClientHeight() - 1));
  }
}

void MX_CaptionPanel::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      // Erasing paints the whole panel straight into the supplied DC, except while the form is
      // being resized.
      if (!formSizing && m.WParam) Perform(WM_PAINT, m.WParam, 0);
      m.Result = 1;
      return;
    case WM_SIZE:
      // LOWORD of lParam is the new client width. The bitmap follows it before the inherited
      // handling runs.
      caption_->SetSize(std::max(1, static_cast<int>(LOWORD(m.LParam)) - 2), captionHeight_);
      TPanel::WndProc(m);
      return;
    default:
      TPanel::WndProc(m);
  }
}

// --- MX_splitter -----------------------------------------------------------------------------
MX_splitter::MX_splitter(TComponent* AOwner) : TSplitter(AOwner), pattern_(new TBitmap(4, 4)) {}

void MX_splitter::Loaded() {
  TSplitter::Loaded();
  // Rebuilds the stripe brush once the streamed colours and bevel type are in place.
  update();
}

void MX_splitter::update() {
  // Only stripes use pattern_. Other types just repaint.
  if (bevelType_ == bvtStripes) {
    TCanvas* c = pattern_->Canvas;
    c->Brush->Color = color_;
    c->Brush->Style = bsSolid;
    c->FillRect(TRect(0, 0, 4, 4));
    c->Pen->Color = lo_;
    c->MoveTo(0, 0);
    // One dark diagonal with a light one beside it. The short corner line keeps the tiled pattern
    // continuous.
    c->LineTo(4, 4);
    c->Pen->Color = hi_;
    c->MoveTo(1, 0);
    c->LineTo(4, 3);
    c->MoveTo(0, 3);
    c->LineTo(1, 4);
  }
  Repaint();
}

void MX_splitter::paintBevel(bool lowered) {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  c->Brush->Style = bsSolid;
  c->Brush->Color = color_;
  c->FillRect(r);
  TRect a, b;
  // The two frames are offset 2 pixels across the splitter and stick out past its ends, so only
  // their long sides show, like two parallel lines. Lowered puts the light line on the far side.
  if (align_ == alLeft || align_ == alRight) {
    a = TRect(r.Left + 2, r.Top - 1, r.Right, r.Bottom + 3);
    b = TRect(r.Left, r.Top - 3, r.Right - 2, r.Bottom + 1);
  } else {
    a = TRect(r.Left - 1, r.Top + 2, r.Right + 3, r.Bottom);
    b = TRect(r.Left - 3, r.Top, r.Right + 1, r.Bottom - 2);
  }
  frameRect(c, a, lowered ? hi_ : lo_);
  frameRect(c, b, lowered ? lo_ : hi_);
}

void MX_splitter::paintDots() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  c->Brush->Style = bsSolid;
  c->Brush->Color = color_;
  c->FillRect(r);
  // Dots are 2x2 and 4 pixels apart, centred. With a height of 100 and 5 dots, the vertical column
  // starts at y 39 and runs 43, 47, 51, 55.
  int cx = (width_ - 2) / 2, cy = (height_ - 2) / 2;
  c->Brush->Color = lo_;
  for (int i = 0; i < dotCount_; ++i) {
    if (align_ == alLeft || align_ == alRight) {
      int y = cy - 2 * dotCount_ + 4 * i;
      c->FillRect(TRect(cx, y, cx + 2, y + 2));
    } else {
      int x = cx - 2 * dotCount_ + 4 * i;
      c->FillRect(TRect(x, cy, x + 2, cy + 2));
    }
  }
}

void MX_splitter::Paint() {
  TCanvas* c = Canvas;
  if (beveled_) {
    switch (bevelType_) {
      case bvtLowered: paintBevel(true); break;
      case bvtRaised: paintBevel(false); break;
      case bvtStripes:
        c->Brush->Bitmap = pattern_.get();
        c->FillRect(GetClientRect());
        // The brush bitmap is detached after the fill so later drawing uses a plain brush.
        c->Brush->Bitmap = nullptr;
        break;
      case bvtDots: paintDots(); break;
    }
  } else if (ComponentState.get().Contains(csDesigning)) {
    // An unbeveled splitter gets an XOR outline at design time only, and pen mode and style are
    // reset afterwards.
    c->Pen->Color = 0x123456;
    c->Pen->Mode = pmXor;
    c->Pen->Style = psInsideFrame;
    c->Brush->Style = bsClear;
    c->Rectangle(GetClientRect());
    c->Pen->Mode = pmCopy;
    c->Pen->Style = psSolid;
  }
  // OnPaint runs after the built-in drawing, so it can draw over it.
  if (OnPaint) OnPaint(this);
}

// --- published properties --------------------------------------------------------------------
namespace {
// The names are registered in the order of the TBevelType values and must follow that enum.
const TTypeInfo* const kBevelType =
    RegisterEnumType<TBevelType>(u"TBevelType", {u"bvtLowered", u"bvtRaised", u"bvtStripes", u"bvtDots"});

const TPublished<MX_Panel, TPanel> kPanel(u"MX_Panel", {
    Published(u"ColorBorderLo", &MX_Panel::GetColorBorderLo, &MX_Panel::SetColorBorderLo).Default(clBtnShadow),
    Published(u"ColorBorderHi", &MX_Panel::GetColorBorderHi, &MX_Panel::SetColorBorderHi).Default(clBtnHighlight),
    Published(u"Transparent", &MX_Panel::GetTransparent, &MX_Panel::SetTransparent).Default(false),
    Published(u"ColorGradientLo", &MX_Panel::GetColorGradientLo, &MX_Panel::SetColorGradientLo).Default(0),
    Published(u"ColorGradientHi", &MX_Panel::GetColorGradientHi, &MX_Panel::SetColorGradientHi).Default(0),
});

const TPublished<MX_CaptionPanel, TPanel> kCaptionPanel(u"MX_CaptionPanel", {
    Published(u"CaptionHeight", &MX_CaptionPanel::GetCaptionHeight, &MX_CaptionPanel::SetCaptionHeight).Default(22),
    Published(u"CaptionColor", &MX_CaptionPanel::GetCaptionColor, &MX_CaptionPanel::SetCaptionColor)
        .Default(clActiveCaption),
    Published(u"CaptionFont", &MX_CaptionPanel::GetCaptionFont, &MX_CaptionPanel::SetCaptionFont),
    Published(u"Expanded", &MX_CaptionPanel::GetExpanded, &MX_CaptionPanel::SetExpanded).Default(true),
    Published(u"Images", &MX_CaptionPanel::GetImages, &MX_CaptionPanel::SetImages),
    Published(u"CollapsedImage", &MX_CaptionPanel::GetCollapsedImage, &MX_CaptionPanel::SetCollapsedImage).Default(-1),
    Published(u"ExpandedImage", &MX_CaptionPanel::GetExpandedImage, &MX_CaptionPanel::SetExpandedImage).Default(-1),
    Published(u"QuickRepaint", &MX_CaptionPanel::GetQuickRepaint, &MX_CaptionPanel::SetQuickRepaint).Default(true),
    Published(u"Colors", &MX_CaptionPanel::GetColors, &MX_CaptionPanel::SetColors),
});

const TPublished<MX_splitter, TSplitter> kSplitter(u"MX_splitter", {
    Published(u"ColorBorderLo", &MX_splitter::GetColorBorderLo, &MX_splitter::SetColorBorderLo).Default(clBtnShadow),
    Published(u"ColorBorderHi", &MX_splitter::GetColorBorderHi, &MX_splitter::SetColorBorderHi).Default(clBtnHighlight),
    Published(u"BevelType", &MX_splitter::GetBevelType, &MX_splitter::SetBevelType).Default(bvtLowered),
    Published(u"DotCount", &MX_splitter::GetDotCount, &MX_splitter::SetDotCount).Default(5),
});
}  // namespace
