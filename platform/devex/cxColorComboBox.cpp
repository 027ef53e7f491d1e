/*
 * Stores one TColor, and repaints and raises OnChange only when it really changes; paints a framed
 * field with a swatch of that colour and a drop-down button face.
 */
#include "cxColorComboBox.hpp"

TcxColorComboBox::TcxColorComboBox(TComponent* AOwner) : TCustomControl(AOwner), lookAndFeel_(new TcxLookAndFeel(this)) {
  SetBounds(0, 0, 145, 21);
  TabStop = true;
}

TcxColorComboBox::~TcxColorComboBox() { delete lookAndFeel_; }

void TcxColorComboBox::SetColorValue(TColor v) {
  if (value_ == v) return;
  value_ = v;
  Invalidate();
  if (OnChange) OnChange(this);
}

void TcxColorComboBox::Paint() {
  TCanvas* cv = Canvas;
  TRect r = ClientRect;
  cv->Brush->Style = bsSolid;
  cv->Brush->Color = clWindow;
  cv->FillRect(r);
  cv->Brush->Color = clBtnShadow;
  cv->FrameRect(r);
  // The swatch is inset 3 pixels and is twice as wide as it is tall. A 21-pixel-high control gives
  // a swatch 15 high and 30 wide, from x 3 to 33.
  TRect swatch(r.Left + 3, r.Top + 3, r.Left + 3 + (r.Height() - 6) * 2, r.Bottom - 3);
  cv->Brush->Color = value_;
  cv->FillRect(swatch);
  cv->Brush->Color = clWindowText;
  cv->FrameRect(swatch);
  // The drop-down button.
  TRect button(r.Right - 17, r.Top + 1, r.Right - 1, r.Bottom - 1);
  cv->Brush->Color = clBtnFace;
  cv->FillRect(button);
}
