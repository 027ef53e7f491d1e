// MX_combo and MX_date_picker: the platform's combo box and date picker with the behaviour of
// the library's edits (colours by focus, contents kept on entry and restored by Escape, Enter to
// the next control, the hosting grid's keys); the combo box is always owner-drawn.
#pragma once
#include <ComCtrls.hpp>
#include <StdCtrls.hpp>

#include "common/controls/editors_grid.h"
#include "common/controls/select_next.h"
#include "common/controls/insert_mode.h"

class MX_combo : public TComboBox, public MX_InsertModeTarget, public MX_grid_editor {
 public:
  explicit MX_combo(TComponent* AOwner);
  ~MX_combo() override;
  void set_color(int index, TColor color);
  template <int I>
  TColor getColorAt() const { return colors_[I]; }
  template <int I>
  void setColorAt(TColor c) { set_color(I, c); }
  Property<&MX_combo::getColorAt<0>, &MX_combo::setColorAt<0>> ColorNormFrgr{this};
  Property<&MX_combo::getColorAt<1>, &MX_combo::setColorAt<1>> ColorNormBkgr{this};
  Property<&MX_combo::getColorAt<2>, &MX_combo::setColorAt<2>> ColorActvFrgr{this};
  Property<&MX_combo::getColorAt<3>, &MX_combo::setColorAt<3>> ColorActvBkgr{this};
  bool GetInsertMode() const { return insertMode_; }
  void SetInsertMode(bool v) { insertMode_ = v; }
  void setInsertMode(bool insert) override { insertMode_ = insert; }
  bool GetAutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool v) { autoSelect_ = v; }
  int GetComboHeight() const { return comboHeight_; }
  void set_combo_height(int height);
  Property<&MX_combo::GetInsertMode, &MX_combo::SetInsertMode> InsertMode{this};
  Property<&MX_combo::GetAutoSelect, &MX_combo::SetAutoSelect> AutoSelect{this};
  Property<&MX_combo::GetComboHeight, &MX_combo::set_combo_height> ComboHeight{this};
  // Draws an item instead of the default drawing.
  TDrawItemEvent OnDrawItem;
  // The drop-down list becomes at least this wide.
  void SetDropdownMinWidth(int width);
  void select_next() { mx_select_next(this); }
  virtual void save_contents() { kept_ = GetText(); }
  virtual void return_contents() { SetText(kept_); }

  MX_grid_capability gridCap{this};
  MX_grid_capability* gridCapability() override { return &gridCap; }
  MX_grid_editor::Kind gridEditorKind() const override { return gekCombo; }
  // The text and the font; unless AutoSelect, the caret at the end.
  void setGridValue(const UnicodeString& text, TFont* font) override;
  // Beside the grid: moved by the grid's position + 1, with the edit field 6 pixels lower.
  void setGridBounds(const TRect& rect, MX_editors_grid* grid) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
  TColor colors_[4] = {clWindowText, clWindow, clWindowText, clWindow};
  bool insertMode_ = true, autoSelect_ = true;
  int comboHeight_ = 15;
  UnicodeString kept_, scratch_;
};

class MX_date_picker : public TDateTimePicker, public MX_grid_editor {
 public:
  explicit MX_date_picker(TComponent* AOwner);
  ~MX_date_picker() override;
  void set_color(int index, TColor color);
  template <int I>
  TColor getColorAt() const { return colors_[I]; }
  template <int I>
  void setColorAt(TColor c) { set_color(I, c); }
  Property<&MX_date_picker::getColorAt<0>, &MX_date_picker::setColorAt<0>> ColorNormFrgr{this};
  Property<&MX_date_picker::getColorAt<1>, &MX_date_picker::setColorAt<1>> ColorNormBkgr{this};
  Property<&MX_date_picker::getColorAt<2>, &MX_date_picker::setColorAt<2>> ColorActvFrgr{this};
  Property<&MX_date_picker::getColorAt<3>, &MX_date_picker::setColorAt<3>> ColorActvBkgr{this};
  bool GetInsertMode() const { return insertMode_; }
  void SetInsertMode(bool v) { insertMode_ = v; }
  int GetComboHeight() const { return comboHeight_; }
  void set_combo_height(int height);
  bool GetAborted() const { return aborted_; }
  Property<&MX_date_picker::GetInsertMode, &MX_date_picker::SetInsertMode> InsertMode{this};
  Property<&MX_date_picker::GetComboHeight, &MX_date_picker::set_combo_height> ComboHeight{this};
  Property<&MX_date_picker::GetAborted> Aborted{this};
  void select_next() { mx_select_next(this); }
  virtual void save_contents() { kept_ = GetText(); }
  virtual void return_contents() { SetText(kept_); }

  MX_grid_capability gridCap{this};
  MX_grid_capability* gridCapability() override { return &gridCap; }
  MX_grid_editor::Kind gridEditorKind() const override { return gekDatePicker; }
  // The date read from the text (today when it is none) and the font.
  void setGridValue(const UnicodeString& text, TFont* font) override;

 protected:
  void CreateWnd() override;
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  TColor colors_[4] = {clWindowText, clWindow, clWindowText, clWindow};
  bool insertMode_ = true, aborted_ = false;
  int comboHeight_ = 15;
  UnicodeString kept_;
};
