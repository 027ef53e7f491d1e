// Spin edit: a number edit with up and down arrows at its right. The arrows and the Up and Down
// keys step the value by the increment within MinValue..MaxValue (no limits while both are 0);
// typed text is taken on Enter and when the edit loses the focus, clamped the same way. Code may
// set any value. Properties.OnChange runs whenever the value changes.
#pragma once
#include <StdCtrls.hpp>

class TcxSpinEditProperties : public TPersistent {
 public:
  double MinValue = 0, MaxValue = 0, Increment = 1;
  TNotifyEvent OnChange;
  bool limited() const { return MinValue != 0 || MaxValue != 0; }
};

class TcxSpinEdit : public TCustomEdit {
 public:
  explicit TcxSpinEdit(TComponent* AOwner);
  ~TcxSpinEdit() override;
  TcxSpinEditProperties* GetProperties() const { return properties_; }
  double GetValue() const { return value_; }
  void SetValue(double v);
  Property<&TcxSpinEdit::GetProperties> Properties{this};
  Property<&TcxSpinEdit::GetValue, &TcxSpinEdit::SetValue> Value{this};
  // The value moved by n increments, within the limits.
  void step(int n);
  // The arrows' part of the client area.
  TRect buttonRect() const;
  static constexpr int kButtonWidth = 16;

 protected:
  void NativeKeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DoExit() override;
  void PaintWindow(HDC DC) override;

 private:
  double clamp(double v) const;
  // The typed text as the value; text that is no number shows the value again.
  void takeText();
  void showValue();
  TcxSpinEditProperties* properties_;
  double value_ = 0;
};
