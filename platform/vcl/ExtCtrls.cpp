// Panels, splitters, images, paint boxes and timers.
#include "ExtCtrls.hpp"

#include <algorithm>

#include "winsim.h"

void Frame3D(TCanvas* c, TRect& r, TColor top, TColor bottom, int width) {
  c->Pen->Width = 1;
  c->Pen->Style = psSolid;
  c->Pen->Mode = pmCopy;
  // Each pass draws one ring. The top pen runs from the bottom-left corner up and along the top,
  // and the bottom pen runs from the top-right corner down and back along the bottom. The rect
  // then shrinks by one pixel on every side, so width 2 draws two nested rings and leaves Rect 2
  // pixels smaller all round.
  for (int i = 0; i < width; ++i) {
    c->Pen->Color = top;
    c->MoveTo(r.Left, r.Bottom - 1);
    c->LineTo(r.Left, r.Top);
    c->LineTo(r.Right, r.Top);
    c->Pen->Color = bottom;
    c->MoveTo(r.Right - 1, r.Top);
    c->LineTo(r.Right - 1, r.Bottom - 1);
    c->LineTo(r.Left - 1, r.Bottom - 1);
    r.Inflate(-1, -1);
  }
}

// --- TCustomPanel ----------------------------------------------------------------------------
TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  width_ = 185;
  height_ = 41;
  controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                csDoubleClicks};
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  int bevel = 0;
  // Each bevel that is not bvNone takes bevelWidth_ from every side. With both bevels on and width
  // 2, the rect shrinks by 4 on each side.
  if (bevelOuter_ != bvNone) bevel += bevelWidth_;
  if (bevelInner_ != bvNone) bevel += bevelWidth_;
  Rect.Inflate(-bevel, -bevel);
}

void TCustomPanel::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  // Frame3D shrinks r after each frame, so the border frame and the inner bevel fall inside the
  // outer bevel, and the face fill covers only what is left.
  if (bevelOuter_ != bvNone)
    Frame3D(c, r, bevelOuter_ == bvLowered ? clBtnShadow : clBtnHighlight,
            bevelOuter_ == bvLowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
  Frame3D(c, r, color_, color_, borderWidth_);
  if (bevelInner_ != bvNone)
    Frame3D(c, r, bevelInner_ == bvLowered ? clBtnShadow : clBtnHighlight,
            bevelInner_ == bvLowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
  c->Brush->Color = color_;
  c->Brush->Style = bsSolid;
  c->FillRect(r);
  UnicodeString t = GetTextValue();
  if (t.IsEmpty()) return;
  c->Font->Assign(font_);
  c->Brush->Style = bsClear;
  // The line height is measured on a sample with a capital and a descender, so the vertical
  // centring does not change with the caption's letters.
  int tw = c->TextWidth(t), th = c->TextHeight(u"Wy");
  TAlignment a = alignment_;
  // Under right-to-left reading, left and right justification swap, and centred text stays
  // centred.
  if (UseRightToLeftAlignment() && a != taCenter) a = a == taLeftJustify ? taRightJustify : taLeftJustify;
  // With r spanning 10 to 110 and tw 40, centred x is 10 + 30 = 40 and right-justified x is 110 -
  // 40 = 70.
  int x = a == taLeftJustify ? r.Left : a == taCenter ? r.Left + (r.Width() - tw) / 2 : r.Right - tw;
  c->TextOut(x, r.Top + (r.Height() - th) / 2, t);
}

// --- TSplitter -------------------------------------------------------------------------------
TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
  align_ = alLeft;
  width_ = 3;
  height_ = 100;
  cursor_ = crHSplit;
  color_ = clBtnFace;
  controlStyle_ = TControlStyle{csCaptureMouse};
}

TControl* TSplitter::FindControl() const {
  if (!parent_) return nullptr;
  for (int i = 0; i < parent_->ControlCount; ++i) {
    TControl* c = parent_->Controls[i];
    // Only a visible sibling with the same Align qualifies, and only one whose edge touches the
    // splitter. For alLeft, a control at Left 0 with Width 120 matches a splitter at Left 120.
    if (c == this || !c->Visible || c->Align != align_) continue;
    switch (align_) {
      case alLeft: if (c->Left + c->Width == left_) return c; break;
      case alRight: if (c->Left == left_ + width_) return c; break;
      case alTop: if (c->Top + c->Height == top_) return c; break;
      case alBottom: if (c->Top == top_ + height_) return c; break;
      default: break;
    }
  }
  return nullptr;
}

void TSplitter::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  c->Brush->Color = color_;
  c->Brush->Style = bsSolid;
  c->FillRect(r);
  if (beveled_) {
    // The bevel frame is inset one pixel across the bar and extended two pixels along its length.
    if (align_ == alLeft || align_ == alRight) r.Inflate(-1, 2);
    else r.Inflate(2, -1);
    Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
  }
  if (OnPaint) OnPaint(this);
}

void TSplitter::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TGraphicControl::MouseDown(b, s, x, y);
  if (b != mbLeft) return;
  target_ = FindControl();
  if (!target_) return;
  // The press point is kept in screen coordinates, so the drag distance stays right even after the
  // splitter itself moves with the resized control.
  downAt_ = ClientToScreen(TPoint(x, y));
  startSize_ = (align_ == alLeft || align_ == alRight) ? target_->Width : target_->Height;
}

int TSplitter::proposedSize(int x, int y) const {
  TPoint p = ClientToScreen(TPoint(x, y));
  int dx = p.X - downAt_.X, dy = p.Y - downAt_.Y;
  int size = startSize_;
  // For alRight and alBottom the control lies beyond the splitter, so dragging away from it (a
  // positive delta) shrinks it.
  switch (align_) {
    case alLeft: size += dx; break;
    case alRight: size -= dx; break;
    case alTop: size += dy; break;
    case alBottom: size -= dy; break;
    default: break;
  }
  // The rest of the parent keeps at least MinSize too.
  TRect client = parent_->ClientRect;
  bool horizontal = align_ == alLeft || align_ == alRight;
  // others sums every visible control aligned on the same axis except the target, the splitter
  // itself included.
  int others = 0;
  for (int i = 0; i < parent_->ControlCount; ++i) {
    TControl* c = parent_->Controls[i];
    if (c == target_ || !c->Visible) continue;
    if (horizontal && (c->Align == alLeft || c->Align == alRight)) others += c->Width;
    if (!horizontal && (c->Align == alTop || c->Align == alBottom)) others += c->Height;
  }
  // A 600-wide client with others 203 and MinSize 30 gives room 367. A drag to 400 is cut to 367,
  // and a size under 30 is raised to 30; that lower bound wins even when room is below MinSize.
  int room = (horizontal ? client.Width() : client.Height()) - others - minSize_;
  size = std::min(size, room);
  return std::max(size, minSize_);
}

void TSplitter::applySize(int size) {
  bool accept = true;
  // The handler receives the clamped size by reference and may change it, or refuse the resize by
  // clearing accept; a refusal also skips OnMoved.
  if (OnCanResize) OnCanResize(this, size, accept);
  if (!accept || !target_) return;
  if (align_ == alLeft || align_ == alRight)
    target_->Width = size;
  else
    target_->Height = size;
  if (OnMoved) OnMoved(this);
}

void TSplitter::MouseMove(TShiftState s, int x, int y) {
  TGraphicControl::MouseMove(s, x, y);
  // Only rsUpdate resizes while the mouse moves; any other style waits for the release.
  if (target_ && resizeStyle_ == rsUpdate) applySize(proposedSize(x, y));
}

void TSplitter::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TGraphicControl::MouseUp(b, s, x, y);
  if (b == mbLeft && target_) {
    if (resizeStyle_ != rsNone) applySize(proposedSize(x, y));
    // Clearing target_ ends the drag, so later moves without a new left press resize nothing.
    target_ = nullptr;
  }
}

// --- TImage, TPaintBox -----------------------------------------------------------------------
TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), picture_(new TPicture) {
  width_ = 105;
  height_ = 105;
  // Every change to the picture re-runs auto-sizing and repaints. The lambda captures this, which
  // stays valid because picture_ is deleted with the image.
  picture_->OnChange = [this](TObject* s) { pictureChanged(s); };
}

TImage::~TImage() { delete picture_; }

void TImage::pictureChanged(TObject*) {
  AdjustSize();
  Invalidate();
}

bool TImage::CanAutoSize(int& w, int& h) {
  // An empty or zero-sized picture refuses auto-sizing, so the control keeps its current size.
  if (picture_->Width <= 0 || picture_->Height <= 0) return false;
  w = picture_->Width;
  h = picture_->Height;
  return true;
}

void TImage::Paint() {
  TGraphic* g = picture_->Graphic;
  if (!g || g->Empty) return;
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  int gw = g->Width, gh = g->Height;
  // Scaling happens when Stretch is on, or when Proportional is on and the graphic exceeds the
  // client. A smaller graphic under Proportional alone is drawn at its own size.
  if (stretch_ || (proportional_ && (gw > r.Width() || gh > r.Height()))) {
    TRect d = r;
    if (proportional_ && gw > 0 && gh > 0) {
      // The smaller ratio makes the whole graphic fit: a 200x100 graphic in a 100x100 client gets
      // s 0.5, draws at 100x50, and is centred at y 25 when Center is on.
      double s = std::min(static_cast<double>(r.Width()) / gw, static_cast<double>(r.Height()) / gh);
      int w = static_cast<int>(gw * s), h = static_cast<int>(gh * s);
      d = TRect(0, 0, w, h);
      if (center_) d.Offset((r.Width() - w) / 2, (r.Height() - h) / 2);
    }
    c->StretchDraw(d, g);
    return;
  }
  int x = center_ ? (r.Width() - gw) / 2 : 0, y = center_ ? (r.Height() - gh) / 2 : 0;
  c->Draw(x, y, g);
}

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 105;
  height_ = 105;
  controlStyle_ << csReplicatable;
}

void TPaintBox::Paint() {
  if (OnPaint) OnPaint(this);
}

// --- TTimer ----------------------------------------------------------------------------------
TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
  // The timer owns a hidden window whose user data is this object, so proc can find the timer for
  // each WM_TIMER.
  window_ = winsim::createWindow(&TTimer::proc, nullptr, 0, 0, reinterpret_cast<LONG_PTR>(this));
  update();
}

TTimer::~TTimer() {
  if (window_) {
    KillTimer(window_, 1);
    // The user data is cleared before the window is destroyed, so any message arriving meanwhile
    // finds no timer and goes to DefWindowProcW.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

LRESULT CALLBACK TTimer::proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* t = reinterpret_cast<TTimer*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (t && m == WM_TIMER) {
    if (t->OnTimer) t->OnTimer(t);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

void TTimer::update() {
  if (!window_ || !IsWindow(window_)) return;
  // The old timer is killed first, so each change of Interval or Enabled restarts the count.
  // Interval 0 or Enabled false leaves no timer running.
  KillTimer(window_, 1);
  if (enabled_ && interval_ > 0) SetTimer(window_, 1, interval_, nullptr);
}

void TTimer::SetEnabled(bool v) {
  enabled_ = v;
  update();
}

void TTimer::SetInterval(UINT v) {
  interval_ = v;
  update();
}
