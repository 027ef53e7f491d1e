// Speed buttons.
#include "Buttons.hpp"

#include "ActnList.hpp"
#include "ExtCtrls.hpp"

// The glyph bitmap is owned and deleted in the destructor.
TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(new TBitmap) {
  width_ = 23;
  height_ = 22;
  parentFont_ = true;
  controlStyle_ = TControlStyle{csCaptureMouse, csDoubleClicks};
}

TSpeedButton::~TSpeedButton() { delete glyph_; }

// Assign copies the bitmap, so the caller keeps ownership of v.
void TSpeedButton::SetGlyph(TBitmap* v) {
  glyph_->Assign(v);
  Invalidate();
}

// A button with group 0 can never stay down. A down button rises only when allowAllUp_ is set.
// Going down broadcasts to the parent so the group's other down buttons rise.
void TSpeedButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  if (down_ && !allowAllUp_) return;
  down_ = v;
  if (v) {
    FState = bsExclusive;
    Invalidate();
    updateExclusive();
  } else {
    FState = bsUp;
    Repaint();
  }
}

// The broadcast spreads the setting, since each group member copies the sender's allowAllUp_ in
// Dispatch.
void TSpeedButton::SetAllowAllUp(bool v) {
  if (allowAllUp_ == v) return;
  allowAllUp_ = v;
  updateExclusive();
}

// The group index goes in WParam and the sender in LParam; without a parent or group nothing is
// sent.
void TSpeedButton::updateExclusive() {
  if (groupIndex_ == 0 || !parent_) return;
  TMessage m;
  m.Msg = CM_BUTTONPRESSED;
  m.WParam = static_cast<WPARAM>(groupIndex_);
  m.LParam = reinterpret_cast<LPARAM>(this);
  parent_->Broadcast(m);
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

// FDragging starts tracking for MouseMove and MouseUp; an already-down button keeps its exclusive
// look.
void TSpeedButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TGraphicControl::MouseDown(b, s, x, y);
  if (b == mbLeft && GetEnabled()) {
    if (!down_) {
      FState = bsDown;
      Invalidate();
    }
    FDragging = true;
  }
}

// While dragging, the pressed look follows the pointer: pressed inside, restored outside.
void TSpeedButton::MouseMove(TShiftState s, int x, int y) {
  TGraphicControl::MouseMove(s, x, y);
  if (!FDragging) return;
  TButtonState st = down_ ? bsExclusive : bsUp;
  if (inside(x, y)) st = down_ ? bsExclusive : bsDown;
  if (st != FState) {
    FState = st;
    Invalidate();
  }
}

// A click counts only when the button is released inside. Group 0 buttons spring back up; grouped
// ones toggle through SetDown, which may refuse to rise when allowAllUp_ is false.
void TSpeedButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TGraphicControl::MouseUp(b, s, x, y);
  if (!FDragging) return;
  FDragging = false;
  bool doClick = inside(x, y);
  if (groupIndex_ == 0) {
    FState = bsUp;
    MouseInControl = false;
    Invalidate();
  } else if (doClick) {
    SetDown(!down_);
    if (down_) Repaint();
  } else {
    if (down_) FState = bsExclusive;
    Repaint();
  }
  if (doClick) Click();
}

// Takes the action's group index when it is above 0, and allows all up while setting Down so that
// an unchecked action can raise a down button even in a group that normally keeps one down.
void TSpeedButton::ActionChange(TObject* Sender, bool CheckDefaults) {
  TGraphicControl::ActionChange(Sender, CheckDefaults);
  if (auto* a = dynamic_cast<TCustomAction*>(Sender)) {
    if (a->GroupIndex > 0) groupIndex_ = a->GroupIndex;
    if (groupIndex_ != 0) {
      bool saved = allowAllUp_;
      allowAllUp_ = true;
      SetDown(a->Checked);
      allowAllUp_ = saved;
    }
  }
}

void TSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Only other buttons of the same group react: a down one rises without broadcasting again, and
    // each adopts the sender's allowAllUp_. The base Dispatch does not see this message.
    case CM_BUTTONPRESSED: {
      auto* sender = reinterpret_cast<TSpeedButton*>(m.LParam);
      if (static_cast<int>(m.WParam) == groupIndex_ && sender != this) {
        if (sender->down_ && down_) {
          down_ = false;
          FState = bsUp;
          Invalidate();
        }
        allowAllUp_ = sender->allowAllUp_;
      }
      return;
    }
    case CM_MOUSEENTER:
      MouseInControl = true;
      if (flat_ && GetEnabled()) Invalidate();
      TGraphicControl::Dispatch(m);
      return;
    case CM_MOUSELEAVE:
      MouseInControl = false;
      if (flat_ && GetEnabled()) Invalidate();
      TGraphicControl::Dispatch(m);
      return;
    // The drawn state follows the enabled state: disabled, or back to up or exclusive.
    case CM_ENABLEDCHANGED:
      if (!GetEnabled()) {
        MouseInControl = false;
        FState = bsDisabled;
      } else {
        FState = down_ ? bsExclusive : bsUp;
      }
      TGraphicControl::Dispatch(m);
      return;
    default:
      TGraphicControl::Dispatch(m);
  }
}

// Glyph and caption are centred as one row, spaced only when both exist, and shifted by one pixel
// when pressed. Example: width 23, a 16-pixel glyph, no caption: x = (23 - 16) / 2 = 3, or 4 when
// pressed.
void TSpeedButton::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  bool pressed = FState == bsDown || FState == bsExclusive;
  // The face is filled unless the button is both flat and transparent.
  if (!transparent_ || !flat_) {
    c->Brush->Color = clBtnFace;
    c->FillRect(r);
  }
  // A flat button shows its frame only when pressed or when enabled with the mouse over it.
  if (!flat_ || pressed || (MouseInControl && GetEnabled())) {
    TRect f = r;
    Frame3D(c, f, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow, 1);
  }
  int off = pressed ? 1 : 0;
  int gw = glyph_->Empty ? 0 : glyph_->Width / std::max(1, numGlyphs_);
  int gh = glyph_->Empty ? 0 : glyph_->Height.get();
  UnicodeString cap = GetTextValue();
  c->Font->Assign(font_);
  if (!GetEnabled()) c->Font->Color = clGrayText;
  int tw = cap.IsEmpty() ? 0 : c->TextWidth(cap);
  int total = gw + (gw && tw ? spacing_ : 0) + tw;
  int x = (r.Width() - total) / 2 + off;
  if (gw) {
    c->Draw(x, (r.Height() - gh) / 2 + off, glyph_);
    x += gw + (tw ? spacing_ : 0);
  }
  if (tw) {
    c->Brush->Style = bsClear;
    c->TextOut(x, (r.Height() - c->TextHeight(u"Wy")) / 2 + off, cap);
  }
}
