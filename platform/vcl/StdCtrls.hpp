// Standard controls: labels, buttons, check boxes, radio buttons, edits and group boxes. The
// native controls' own behaviour (typing into an edit, a button's click on Space, the check
// box toggling) is reproduced by the classes themselves.
#pragma once
#include <Controls.hpp>

class TCustomLabel : public TGraphicControl {
 public:
  explicit TCustomLabel(TComponent* AOwner);
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; Invalidate(); }
  TTextLayout GetLayout() const { return layout_; }
  void SetLayout(TTextLayout v) { layout_ = v; Invalidate(); }
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v) { wordWrap_ = v; AdjustSize(); Invalidate(); }
  bool GetTransparent() const { return transparent_; }
  void SetTransparent(bool v) { transparent_ = v; Invalidate(); }
  bool GetShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool v) { showAccelChar_ = v; Invalidate(); }
  TWinControl* GetFocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* v) { focusControl_ = v; }
  Property<&TCustomLabel::GetAlignment, &TCustomLabel::SetAlignment> Alignment{this};
  Property<&TCustomLabel::GetLayout, &TCustomLabel::SetLayout> Layout{this};
  Property<&TCustomLabel::GetWordWrap, &TCustomLabel::SetWordWrap> WordWrap{this};
  Property<&TCustomLabel::GetTransparent, &TCustomLabel::SetTransparent> Transparent{this};
  Property<&TCustomLabel::GetShowAccelChar, &TCustomLabel::SetShowAccelChar> ShowAccelChar{this};
  Property<&TCustomLabel::GetFocusControl, &TCustomLabel::SetFocusControl> FocusControl{this};
  // The text as lines: wrapped at the width when WordWrap is on, '&' marks removed.
  std::vector<UnicodeString> Lines(TCanvas* Canvas, int Width) const;
  bool CanAutoSize(int& NewWidth, int& NewHeight) override;

 protected:
  void Paint() override;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool transparent_ = false;
  bool showAccelChar_ = true;
  TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
 public:
  explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);

 protected:
  bool TakesFocusOnClick() const override { return true; }
  // Setting Checked in code fires OnClick unless clicks are disabled (as the platform does).
  bool clicksDisabled_ = false;
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  bool GetDefault() const { return default_; }
  void SetDefault(bool v);
  bool GetCancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  TModalResult GetModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  Property<&TButton::GetDefault, &TButton::SetDefault> Default{this};
  Property<&TButton::GetCancel, &TButton::SetCancel> Cancel{this};
  Property<&TButton::GetModalResult, &TButton::SetModalResult> ModalResult{this};
  // The parent form's ModalResult takes the button's, then OnClick.
  void Click() override;
  void Dispatch(TMessage& Message) override;

 protected:
  void PaintWindow(HDC DC) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;  // takes Enter: the focused button, or the default one
  TModalResult modalResult_ = mrNone;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCustomCheckBox : public TButtonControl {
 public:
  explicit TCustomCheckBox(TComponent* AOwner);
  TCheckBoxState GetState() const { return state_; }
  void SetState(TCheckBoxState v);
  bool GetChecked() const { return state_ == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  bool GetAllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool v) { allowGrayed_ = v; }
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; Invalidate(); }
  Property<&TCustomCheckBox::GetState, &TCustomCheckBox::SetState> State{this};
  Property<&TCustomCheckBox::GetChecked, &TCustomCheckBox::SetChecked> Checked{this};
  Property<&TCustomCheckBox::GetAllowGrayed, &TCustomCheckBox::SetAllowGrayed> AllowGrayed{this};
  Property<&TCustomCheckBox::GetAlignment, &TCustomCheckBox::SetAlignment> Alignment{this};
  // Unchecked → checked (→ grayed when allowed) → unchecked.
  virtual void Toggle();

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  void PaintWindow(HDC DC) override;
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = taRightJustify;
  bool pressed_ = false;
};

class TCheckBox : public TCustomCheckBox {
 public:
  explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool GetChecked() const { return checked_; }
  // Checking unchecks the sibling radio buttons and fires OnClick; unchecking fires nothing.
  void SetChecked(bool v);
  Property<&TRadioButton::GetChecked, &TRadioButton::SetChecked> Checked{this};

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void PaintWindow(HDC DC) override;
  bool checked_ = false;
  bool pressed_ = false;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A single-line edit: typing inserts at the caret (replacing the selection), Backspace/Delete,
// Left/Right/Home/End move the caret (Shift extends the selection), EM_SETSEL selects. Enter and
// Escape neither insert nor beep. Every change of the text fires OnChange.
class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);
  int GetSelStart() const { return selStart_; }
  void SetSelStart(int v);
  int GetSelLength() const { return selLength_; }
  void SetSelLength(int v);
  UnicodeString GetSelText() const;
  void SetSelText(UnicodeString v);
  bool GetModified() const { return modified_; }
  void SetModified(bool v) { modified_ = v; }
  bool GetAutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool v) { autoSelect_ = v; }
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  int GetMaxLength() const { return maxLength_; }
  void SetMaxLength(int v) { maxLength_ = v; }
  char16_t GetPasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char16_t v) { passwordChar_ = v; Invalidate(); }
  TEditCharCase GetCharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase v) { charCase_ = v; }
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v) { borderStyle_ = v; Invalidate(); }
  bool GetHideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v) { hideSelection_ = v; }
  bool GetOEMConvert() const { return oemConvert_; }
  void SetOEMConvert(bool v) { oemConvert_ = v; }
  Property<&TCustomEdit::GetSelStart, &TCustomEdit::SetSelStart> SelStart{this};
  Property<&TCustomEdit::GetSelLength, &TCustomEdit::SetSelLength> SelLength{this};
  Property<&TCustomEdit::GetSelText, &TCustomEdit::SetSelText> SelText{this};
  Property<&TCustomEdit::GetModified, &TCustomEdit::SetModified> Modified{this};
  Property<&TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect> AutoSelect{this};
  Property<&TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly> ReadOnly{this};
  Property<&TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength> MaxLength{this};
  Property<&TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar> PasswordChar{this};
  Property<&TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase> CharCase{this};
  Property<&TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle> BorderStyle{this};
  Property<&TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection> HideSelection{this};
  Property<&TCustomEdit::GetOEMConvert, &TCustomEdit::SetOEMConvert> OEMConvert{this};
  TNotifyEvent OnChange;
  void SelectAll();
  void Clear() { SetText(UnicodeString()); }
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Change();
  void DoEnter() override;
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL; }
  void NativeKeyDown(WORD& Key, TShiftState Shift) override;
  void NativeChar(char16_t& Key) override;
  bool TakesFocusOnClick() const override { return true; }
  void PaintWindow(HDC DC) override;
  void EraseBackground(HDC DC) override;
  void replaceSelection(const UnicodeString& s);
  int selStart_ = 0, selLength_ = 0;
  bool modified_ = false, autoSelect_ = true, readOnly_ = false, hideSelection_ = true, oemConvert_ = false;
  int maxLength_ = 0;
  char16_t passwordChar_ = 0;
  TEditCharCase charCase_ = ecNormal;
  TBorderStyle borderStyle_ = bsSingle;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

class TCustomGroupBox : public TCustomControl {
 public:
  explicit TCustomGroupBox(TComponent* AOwner);
  void AdjustClientRect(TRect& Rect) override;

 protected:
  void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
 public:
  explicit TGroupBox(TComponent* AOwner) : TCustomGroupBox(AOwner) {}
};

// A hint: a borderless top-level window with its text on the info colour.
class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* AOwner);
  // Places the window at the screen rectangle with the text and shows it without activating.
  virtual void ActivateHint(const TRect& Rect, const UnicodeString& AHint);
  // The rectangle the text needs within MaxWidth.
  virtual TRect CalcHintRect(int MaxWidth, const UnicodeString& AHint);
  void ReleaseHandle();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};
