// A colour combo box: a swatch of the chosen colour and its name; the pack keeps its hint as
// any control does.
#pragma once
#include <Controls.hpp>

#include "cxLookAndFeels.hpp"

class TcxColorComboBox : public TCustomControl {
 public:
  explicit TcxColorComboBox(TComponent* AOwner);
  ~TcxColorComboBox() override;
  TColor GetColorValue() const { return value_; }
  void SetColorValue(TColor v);
  TcxLookAndFeel* GetLookAndFeel() const { return lookAndFeel_; }
  Property<&TcxColorComboBox::GetColorValue, &TcxColorComboBox::SetColorValue> ColorValue{this};
  Property<&TcxColorComboBox::GetLookAndFeel> LookAndFeel{this};
  TNotifyEvent OnChange;

 protected:
  void Paint() override;
  TColor value_ = clBlack;
  TcxLookAndFeel* lookAndFeel_;
};
