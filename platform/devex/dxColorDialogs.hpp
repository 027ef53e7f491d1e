// The colour dialog with alpha. It never blocks: Execute takes the scripted answer of kind
// "TdxColorDialog" (winsim::pushAnswer): code 1 confirms with the colour of the answer's text,
// "AARRGGBB" in hexadecimal, optionally followed by "|" and the dialog's new custom colours
// separated by "|" (they replace the list); any other code, or no answer, cancels. What was
// shown is logged (caption: the class name, text: the starting colour and the custom colours).
#pragma once
#include <Classes.hpp>
#include <Forms.hpp>
#include <windows.h>

// 0xAARRGGBB.
typedef std::uint32_t TdxAlphaColor;
inline TdxAlphaColor dxMakeAlphaColor(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (static_cast<TdxAlphaColor>(a) << 24) | (static_cast<TdxAlphaColor>(r) << 16) |
         (static_cast<TdxAlphaColor>(g) << 8) | b;
}

class TdxColorDialogColorPickerOptions : public TPersistent {
 public:
  bool GetDefaultVisible() const { return defaultVisible_; }
  void SetDefaultVisible(bool v) { defaultVisible_ = v; }
  Property<&TdxColorDialogColorPickerOptions::GetDefaultVisible,
           &TdxColorDialogColorPickerOptions::SetDefaultVisible> DefaultVisible{this};

 private:
  bool defaultVisible_ = false;
};

class TdxColorDialogOptions : public TPersistent {
 public:
  TdxColorDialogColorPickerOptions* GetColorPicker() { return &picker_; }
  TPosition GetPosition() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  Property<&TdxColorDialogOptions::GetColorPicker> ColorPicker{this};
  Property<&TdxColorDialogOptions::GetPosition, &TdxColorDialogOptions::SetPosition> Position{this};

 private:
  TdxColorDialogColorPickerOptions picker_;
  TPosition position_ = poScreenCenter;
};

class TdxColorDialog : public TComponent {
 public:
  explicit TdxColorDialog(TComponent* AOwner);
  ~TdxColorDialog() override;
  TdxAlphaColor GetColor() const { return color_; }
  void SetColor(TdxAlphaColor v) { color_ = v; }
  TStrings* GetCustomColors() const { return customColors_; }
  void SetCustomColors(TStrings* v) { customColors_->Assign(v); }
  TdxColorDialogOptions* GetOptions() const { return options_; }
  Property<&TdxColorDialog::GetColor, &TdxColorDialog::SetColor> Color{this};
  Property<&TdxColorDialog::GetCustomColors, &TdxColorDialog::SetCustomColors> CustomColors{this};
  Property<&TdxColorDialog::GetOptions> Options{this};
  // True when the user confirmed; Color and CustomColors then hold the choice.
  bool Execute(HWND ParentWnd = nullptr);

 private:
  TdxAlphaColor color_ = 0xFF000000u;
  TStringList* customColors_;
  TdxColorDialogOptions* options_;
};
