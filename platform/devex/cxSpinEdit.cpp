/*
 * Keeps the value as a double separate from the edit's text. Arrows, keys and typed text all end
 * in SetValue, which rewrites the text and raises OnChange only when the value changes.
 */
#include "cxSpinEdit.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include <Graphics.hpp>
#include <SysUtils.hpp>

TcxSpinEdit::TcxSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner), properties_(new TcxSpinEditProperties) {
  // The text area ends short of the arrow column.
  rightMargin_ = kButtonWidth + 1;
  showValue();
}

TcxSpinEdit::~TcxSpinEdit() { delete properties_; }

double TcxSpinEdit::clamp(double v) const {
  // Min 0 and Max 10 count as limits, so 12 becomes 10 and -1 becomes 0.
  if (!properties_->limited()) return v;
  return std::max(properties_->MinValue, std::min(properties_->MaxValue, v));
}

void TcxSpinEdit::showValue() {
  UnicodeString text;
  // Whole values are written without a decimal part, so 3.0 shows as "3", while 2.5 goes through
  // FloatToStr. The 1e15 bound keeps the cast to long long in range.
  if (value_ == std::floor(value_) && std::fabs(value_) < 1e15) {
    const std::string s = std::to_string(static_cast<long long>(value_));
    text = UnicodeString(std::u16string(s.begin(), s.end()));
  } else {
    text = FloatToStr(value_);
  }
  if (GetTextValue() != text) SetText(text);
}

void TcxSpinEdit::SetValue(double v) {
  const bool changed = v != value_;
  // The value is stored and shown even when equal, so typed "3.00" is rewritten as "3".
  value_ = v;
  showValue();
  if (changed && properties_->OnChange) properties_->OnChange(this);
}

// With Max 10 and increment 1, stepping up from 9 gives 10; a further step stays at 10 and raises
// no OnChange.
void TcxSpinEdit::step(int n) { SetValue(clamp(value_ + n * properties_->Increment)); }

void TcxSpinEdit::takeText() {
  double v = 0;
  if (TryStrToFloat(GetTextValue(), v))
    SetValue(clamp(v));
  else
    showValue();
}

TRect TcxSpinEdit::buttonRect() const {
  TRect c = GetClientRect();
  return TRect(c.Right - kButtonWidth, c.Top, c.Right, c.Bottom);
}

void TcxSpinEdit::NativeKeyDown(WORD& Key, TShiftState Shift) {
  if (Key == VK_UP || Key == VK_DOWN) {
    step(Key == VK_UP ? 1 : -1);
    // Setting Key to 0 keeps the base edit from also handling the key.
    Key = 0;
    return;
  }
  if (Key == VK_RETURN) {
    takeText();
    Key = 0;
    return;
  }
  TCustomEdit::NativeKeyDown(Key, Shift);
}

void TcxSpinEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TRect b = buttonRect();
  if (Button == mbLeft && b.Contains(TPoint(X, Y))) {
    // The upper half steps up: in a 21-high button, Y below 10 steps up and the rest steps down.
    // The click does not reach the base edit.
    step(Y < b.Top + b.Height() / 2 ? 1 : -1);
    return;
  }
  TCustomEdit::MouseDown(Button, Shift, X, Y);
}

void TcxSpinEdit::DoExit() {
  // The typed text is taken before the base exit handling runs.
  takeText();
  TCustomEdit::DoExit();
}

void TcxSpinEdit::PaintWindow(HDC DC) {
  TCustomEdit::PaintWindow(DC);
  TCanvas c;
  c.Handle = DC;
  const TRect b = buttonRect();
  c.Brush->Style = bsSolid;
  c.Brush->Color = clBtnFace;
  c.FillRect(b);
  c.Pen->Color = clBtnShadow;
  c.MoveTo(b.Left, b.Top);
  c.LineTo(b.Left, b.Bottom);
  const int middle = b.Top + b.Height() / 2;
  c.MoveTo(b.Left, middle);
  c.LineTo(b.Right, middle);
  // The two arrows, pointing up and down.
  c.Brush->Color = GetEnabled() ? clBtnText : clGrayText;
  c.Pen->Color = c.Brush->Color;
  const int x = b.Left + b.Width() / 2;
  const TPoint up[3] = {TPoint(x - 3, middle - 3), TPoint(x + 3, middle - 3), TPoint(x, middle - 6)};
  const TPoint down[3] = {TPoint(x - 3, middle + 3), TPoint(x + 3, middle + 3), TPoint(x, middle + 6)};
  c.Polygon(up, 2);
  c.Polygon(down, 2);
  // The DC belongs to the caller, so it is detached before the temporary canvas is destroyed.
  c.Handle = nullptr;
}
