// MX_combo_edit: the library's multi-line edit with a drop-down list. The edit's button opens,
// under or above the edit, a borderless top-most window (MX_drop_down_window) that hosts an
// owner-drawn MX_list_box with one or more columns per item. Typing completes the text from the
// list, navigation keys walk the list, a click picks an item.
#pragma once
#include "common/controls/list_box.h"
#include "common/controls/multi_edit.h"

// The private message by which the drop-down window hands the focus back to its edit.
constexpr UINT WM_MX_DROPDOWN_FOCUS = WM_USER + 987;

class MX_combo_edit;

class MX_drop_down_window : public THintWindow {
 public:
  // The window belongs to the edit, which gets its focus message.
  MX_drop_down_window(TComponent* AOwner, MX_combo_edit* edit);
  TWinControl* hosted = nullptr;
  // Makes the hosted list its child, filling the client area, and shows itself without activating.
  void Show();
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override {}
  MX_combo_edit* edit_;
};

class MX_combo_edit : public MX_multi_edit {
 public:
  explicit MX_combo_edit(TComponent* AOwner);
  ~MX_combo_edit() override;
  int GetDropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int v) { dropDownCount_ = v; }
  int GetMinDropWidth() const { return minDropWidth_; }
  void SetMinDropWidth(int v) { minDropWidth_ = v; }
  bool GetAutoDropDown() const { return autoDropDown_; }
  void SetAutoDropDown(bool v) { autoDropDown_ = v; }
  bool GetAutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool v) { autoComplete_ = v; }
  bool GetExitAfterCloseUp() const { return exitAfterCloseUp_; }
  void SetExitAfterCloseUp(bool v) { exitAfterCloseUp_ = v; }
  bool GetDroppedDown() const { return droppedDown_; }
  // Nothing without the edit's button.
  void setDroppedDown(bool value);
  Property<&MX_combo_edit::GetDropDownCount, &MX_combo_edit::SetDropDownCount> DropDownCount{this};
  Property<&MX_combo_edit::GetMinDropWidth, &MX_combo_edit::SetMinDropWidth> MinDropWidth{this};
  Property<&MX_combo_edit::GetAutoDropDown, &MX_combo_edit::SetAutoDropDown> AutoDropDown{this};
  Property<&MX_combo_edit::GetAutoComplete, &MX_combo_edit::SetAutoComplete> AutoComplete{this};
  Property<&MX_combo_edit::GetExitAfterCloseUp, &MX_combo_edit::SetExitAfterCloseUp> ExitAfterCloseUp{this};
  Property<&MX_combo_edit::GetDroppedDown, &MX_combo_edit::setDroppedDown> DroppedDown{this};
  TNotifyEvent OnDropDown;
  TNotifyEvent OnDropUp;

  MX_list_box* listBox() const { return listBox_; }
  MX_drop_down_window* dropDownWindow() const { return window_; }
  void setDropDownPosition();
  // The first item whose column-0 text begins with the text (with case); -1 for none or "".
  int findItem(const UnicodeString& text);
  bool SelectItem(const UnicodeString& text);
  void WndProc(TMessage& Message) override;

 protected:
  void DoEnter() override;
  void DoExit() override;
  void Change() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void createDropDownWindow();
  void createListBox();
  void buttonOnClick(TObject* Sender);
  void listBoxOnMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void listBoxOnMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void listBoxOnMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void listBoxOnMeasureItem(TWinControl* Control, int Index, int& Height);
  void listBoxOnDrawItem(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State);
  UnicodeString itemText(int index);
  // The focus after a pick: the grid when the edit is bound and ExitAfterCloseUp, else the edit.
  void focusAfterPick();

  int dropDownCount_ = 14, minDropWidth_ = 250;
  bool autoDropDown_ = false, autoComplete_ = true, exitAfterCloseUp_ = false;
  bool droppedDown_ = false;
  // Enter picked an item of the open list: its character goes no further.
  bool pickedByEnter_ = false;
  WORD lastKey_ = 0;
  TPoint lastMouse_{-1, -1};
  MX_list_box* listBox_ = nullptr;
  MX_drop_down_window* window_ = nullptr;
  HPEN pen_ = nullptr;
  // One guard for all instances against a completion within a completion.
  static bool completing_;
};
