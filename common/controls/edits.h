// The library's single-line edits: MX_standard_edit (colours by focus, own border, insert or
// overwrite typing, a filter of allowed characters, Enter to the next control, Escape back to
// the contents at entry, F4 for the edit button, an exit the owner may refuse), MX_line_edit,
// MX_number_edit (value, format, range) and MX_edit_button, the button at an edit's right edge.
#pragma once
#include <Buttons.hpp>
#include <ImgList.hpp>
#include <StdCtrls.hpp>

#include "common/controls/editors_grid.h"
#include "common/controls/select_next.h"
#include "common/controls/insert_mode.h"
#include "common/controls/panels.h"

enum EDIT_BUTTON_type { EBT_COMBO, EBT_IMAGE };

class MX_edit_button : public TSpeedButton {
 public:
  // The control is the button's owner and parent.
  explicit MX_edit_button(TWinControl* AOwner);
  ~MX_edit_button() override;
  EDIT_BUTTON_type GetType() const { return type_; }
  void SetType(EDIT_BUTTON_type v);
  TImageList* GetImages() const { return images_; }
  void SetImages(TImageList* v);
  int GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  // Both theme handles are open.
  bool GetIsVisualStylesEnabled() const { return hThemeCombo && hThemeButton; }
  Property<&MX_edit_button::GetType, &MX_edit_button::SetType> Type{this};
  Property<&MX_edit_button::GetImages, &MX_edit_button::SetImages> Images{this};
  Property<&MX_edit_button::GetImageIndex, &MX_edit_button::SetImageIndex> ImageIndex{this};
  Property<&MX_edit_button::GetIsVisualStylesEnabled> IsVisualStylesEnabled{this};

  static OpenThemeDataProc OpenThemeData;
  static CloseThemeDataProc CloseThemeData;
  static DrawThemeBackgroundProc DrawThemeBackground;
  static HTHEME hThemeCombo;
  static HTHEME hThemeButton;
  static int m_ref_count;

 protected:
  void Paint() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  EDIT_BUTTON_type type_ = EBT_COMBO;
  TImageList* images_ = nullptr;
  int imageIndex_ = 0;
  static HMODULE themeLibrary_;
};

class MX_standard_edit : public TCustomEdit, public MX_InsertModeTarget, public MX_grid_editor {
 public:
  explicit MX_standard_edit(TComponent* AOwner);
  ~MX_standard_edit() override;
  // Index 0 NormFrgr, 1 NormBkgr, 2 ActvFrgr, 3 ActvBkgr, 4 NormBorder, 5 ActvBorder.
  void set_color(int index, TColor color);
  TColor get_color(int index) const { return index >= 0 && index < 6 ? colors_[index] : clNone; }
  template <int I>
  TColor getColorAt() const { return colors_[I]; }
  template <int I>
  void setColorAt(TColor c) { set_color(I, c); }
  Property<&MX_standard_edit::getColorAt<0>, &MX_standard_edit::setColorAt<0>> ColorNormFrgr{this};
  Property<&MX_standard_edit::getColorAt<1>, &MX_standard_edit::setColorAt<1>> ColorNormBkgr{this};
  Property<&MX_standard_edit::getColorAt<2>, &MX_standard_edit::setColorAt<2>> ColorActvFrgr{this};
  Property<&MX_standard_edit::getColorAt<3>, &MX_standard_edit::setColorAt<3>> ColorActvBkgr{this};
  Property<&MX_standard_edit::getColorAt<4>, &MX_standard_edit::setColorAt<4>> ColorNormBorder{this};
  Property<&MX_standard_edit::getColorAt<5>, &MX_standard_edit::setColorAt<5>> ColorActvBorder{this};
  bool GetInsertMode() const { return insertMode_; }
  void SetInsertMode(bool v) { insertMode_ = v; }
  void setInsertMode(bool insert) override { insertMode_ = insert; }
  bool GetAborted() const { return aborted_; }
  bool GetDefaultPopup() const { return defaultPopup_; }
  void SetDefaultPopup(bool v) { defaultPopup_ = v; }
  MX_edit_button* GetButton() const { return button_; }
  bool GetShowButton() const { return button_->Visible; }
  void SetShowButton(bool v);
  UnicodeString GetCharRange() const { return charRange_; }
  virtual void SetCharRange(UnicodeString v) { charRange_ = v; }
  Property<&MX_standard_edit::GetInsertMode, &MX_standard_edit::SetInsertMode> InsertMode{this};
  Property<&MX_standard_edit::GetAborted> Aborted{this};
  Property<&MX_standard_edit::GetDefaultPopup, &MX_standard_edit::SetDefaultPopup> DefaultPopup{this};
  Property<&MX_standard_edit::GetButton> Button{this};
  Property<&MX_standard_edit::GetShowButton, &MX_standard_edit::SetShowButton> ShowButton{this};
  // Replaces the platform's exit event; Allow false keeps the focus in the edit.
  TExpandEvent OnExit;

  virtual void check_char_range(char16_t& c);
  virtual void save_contents() {}
  virtual void return_contents() {}
  void select_next() { mx_select_next(this); }
  void SetFocus() override;
  void Update() override;
  void SetEditRect();
  void WndProc(TMessage& Message) override;

  MX_grid_capability gridCap{this};
  MX_grid_capability* gridCapability() override { return &gridCap; }

 protected:
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void CreateWnd() override;
  void draw_border(HDC dc, TRect& rect);
  // The typed character replaces the one behind the caret (overwrite mode); true when done.
  bool overwrite(char16_t& Key);
  TColor colors_[6] = {clWindowText, clWindow, clWindowText, clWindow, cl3DDkShadow, cl3DDkShadow};
  bool insertMode_ = true;
  bool aborted_ = false;
  bool defaultPopup_ = false;
  bool saveOnEnter_ = true;
  UnicodeString charRange_;
  UnicodeString scratch_;
  MX_edit_button* button_;
};

class MX_line_edit : public MX_standard_edit {
 public:
  explicit MX_line_edit(TComponent* AOwner) : MX_standard_edit(AOwner) {}
  UnicodeString get_old_text() const { return oldText_; }
  void save_contents() override { oldText_ = GetText(); }
  void return_contents() override { SetText(oldText_); }

 protected:
  void DoExit() override;
  UnicodeString oldText_;
};

typedef std::function<void(TObject* Sender, double value, UnicodeString& text)> TFormatingEvent;
typedef std::function<void(TObject* Sender, bool& CheckIt, bool& CheckResult)> TPerformCheckEvent;

class MX_number_edit : public MX_line_edit {
 public:
  explicit MX_number_edit(TComponent* AOwner);
  UnicodeString GetFormat() const { return format_; }
  void set_format(UnicodeString v);
  double get_value();
  void set_value(double v);
  UnicodeString get_text() const { return GetText(); }
  // Parses the text and shows the value formatted.
  void set_text(UnicodeString v);
  double GetMin() const { return min_; }
  void SetMin(double v) { min_ = v; }
  double GetMax() const { return max_; }
  void SetMax(double v) { max_ = v; }
  void SetCharRange(UnicodeString v) override;
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  bool GetModifiedValue() const { return modifiedValue_; }
  Property<&MX_number_edit::GetFormat, &MX_number_edit::set_format> Format{this};
  Property<&MX_number_edit::get_value, &MX_number_edit::set_value> Value{this};
  Property<&MX_number_edit::GetMin, &MX_number_edit::SetMin> Min{this};
  Property<&MX_number_edit::GetMax, &MX_number_edit::SetMax> Max{this};
  Property<&MX_number_edit::GetAlignment, &MX_number_edit::SetAlignment> Alignment{this};
  Property<&MX_number_edit::GetModifiedValue> ModifiedValue{this};
  TFormatingEvent OnFormat;
  TPerformCheckEvent OnPerformCheck;
  // Whether the value may leave the edit (the range test, with its message).
  bool check_value();
  TRect fit_rect(TRect r, bool flag) const;
  void check_char_range(char16_t& c) override;

 protected:
  void DoEnter() override;
  void DoExit() override;
  void CreateParams(TCreateParams& Params) override;
  // Cleans the text to the allowed characters (shown with Modified unchanged); answers it.
  UnicodeString remove_empty_places(const UnicodeString& text);
  double update_value(const UnicodeString& text);
  UnicodeString format_ = u"0.########";
  double min_ = 0, max_ = 0;
  TAlignment alignment_ = taRightJustify;
  bool modifiedValue_ = false;
  // The last text cleaned and parsed read as a number (no character that is not part of one, not
  // two separators, not past the largest double); past the largest double it was too large.
  bool textIsNumber_ = true;
  bool textTooLarge_ = false;
  double valueOnEnter_ = 0, lastValue_ = 0;
  int decimalsOnEnter_ = 0, lastDecimals_ = 3;
};

