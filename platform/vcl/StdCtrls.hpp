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
// Left/Right/Home/End move the caret (Shift extends the selection from its anchor, Ctrl moves by
// words), EM_SETSEL selects. Enter and Escape neither insert nor beep. Every change of the text
// fires OnChange. The clipboard: Ctrl+C or Ctrl+Insert copies the selection, Ctrl+X or
// Shift+Delete cuts it, Ctrl+V or Shift+Insert pastes (a single-line edit up to the first line
// break); WM_COPY, WM_CUT, WM_PASTE and WM_CLEAR do the same. With BorderStyle bsSingle the
// window has a frame of its own (non-client area): 2 pixels with Ctl3D, else 1. The text is laid
// out in the formatting rectangle: the client area less the margins (EM_SETMARGINS), or the
// rectangle EM_SETRECT / EM_SETRECTNP gave; EM_GETRECT answers it.
class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);
  // The start of the selection (its lower end) and its length.
  int GetSelStart() const { return std::min(selStart_, selStart_ + selLength_); }
  void SetSelStart(int v);
  int GetSelLength() const { return std::abs(selLength_); }
  void SetSelLength(int v);
  UnicodeString GetSelText() const;
  void SetSelText(UnicodeString v);
  // The caret: the end of the selection that moves.
  int GetCaretPos() const { return selStart_ + selLength_; }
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
  Property<&TCustomEdit::GetCaretPos> CaretPos{this};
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
  void ClearSelection();
  // Nothing is copied from an edit with a password character.
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  int NonClientWidth() const override;
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Change();
  void DoEnter() override;
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL; }
  void NativeKeyDown(WORD& Key, TShiftState Shift) override;
  void NativeChar(char16_t& Key) override;
  bool TakesFocusOnClick() const override { return true; }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void PaintWindow(HDC DC) override;
  void EraseBackground(HDC DC) override;
  // The native frame on a DC at the window's origin.
  virtual void paintFrame(HDC DC);
  void replaceSelection(const UnicodeString& s);
  // The caret moved to pos (Shift: the selection grows from its anchor).
  void moveCaret(int pos, bool extend);
  TRect formatRect() const;
  // Character index under a client x (single line).
  int charAtX(int x);
  virtual bool multiLine() const { return false; }
  int selStart_ = 0, selLength_ = 0;
  bool modified_ = false, autoSelect_ = true, readOnly_ = false, hideSelection_ = true, oemConvert_ = false;
  int maxLength_ = 0;
  char16_t passwordChar_ = 0;
  TEditCharCase charCase_ = ecNormal;
  TBorderStyle borderStyle_ = bsSingle;
  int leftMargin_ = 1, rightMargin_ = 1;
  bool hasRect_ = false;
  TRect rect_;
  int scrollX_ = 0;  // pixels of a single line's text scrolled out at the left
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

// --- memo, list box and combo box --------------------------------------------------------------
#define CN_DRAWITEM (CN_BASE + WM_DRAWITEM)

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomMemo;
// The lines of a memo: a view of its text, which holds them joined by CR LF.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}
  int GetCount() const override;
  UnicodeString Get(int Index) const override;
  void Put(int Index, const UnicodeString& S) override;
  void Insert(int Index, const UnicodeString& S) override;
  void Delete(int Index) override;
  void Clear() override;
  UnicodeString GetText() const override;
  void SetText(const UnicodeString& Value) override;

 private:
  std::vector<UnicodeString> lines() const;
  void setLines(const std::vector<UnicodeString>& l);
  TCustomMemo* memo_;
};

// A multi-line edit: the text's lines are separated by CR LF. Enter inserts a line break when
// WantReturns is on (Ctrl+Enter always), Tab a tab with WantTabs; Up and Down move the caret a
// line keeping its column, Home and End go to the line's ends, Ctrl+Home and Ctrl+End to the
// text's. AutoSelect does not select on entering.
// NOTE: differs from the platform: lines are not wrapped on screen and the scroll bars are not
// drawn; WordWrap and ScrollBars are kept only.
class TCustomMemo : public TCustomEdit {
 public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;
  TStrings* GetLines() const { return lines_; }
  void SetLines(TStrings* v) { lines_->Assign(v); }
  bool GetWantReturns() const { return wantReturns_; }
  void SetWantReturns(bool v) { wantReturns_ = v; }
  bool GetWantTabs() const { return wantTabs_; }
  void SetWantTabs(bool v) { wantTabs_ = v; }
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v) { wordWrap_ = v; }
  TScrollStyle GetScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle v) { scrollBars_ = v; }
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; Invalidate(); }
  Property<&TCustomMemo::GetLines, &TCustomMemo::SetLines> Lines{this};
  Property<&TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns> WantReturns{this};
  Property<&TCustomMemo::GetWantTabs, &TCustomMemo::SetWantTabs> WantTabs{this};
  Property<&TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap> WordWrap{this};
  Property<&TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars> ScrollBars{this};
  Property<&TCustomMemo::GetAlignment, &TCustomMemo::SetAlignment> Alignment{this};
  // Line and column of a character index.
  void lineOf(int index, int& line, int& column) const;
  int indexOf(int line, int column) const;
  void Dispatch(TMessage& Message) override;

 protected:
  LRESULT DialogCode() const override;
  void NativeKeyDown(WORD& Key, TShiftState Shift) override;
  void NativeChar(char16_t& Key) override;
  void PaintWindow(HDC DC) override;
  void CreateParams(TCreateParams& Params) override;
  bool multiLine() const override { return true; }
  friend class TMemoStrings;
  TMemoStrings* lines_;
  bool wantReturns_ = true, wantTabs_ = false, wordWrap_ = true;
  TScrollStyle scrollBars_ = ssNone;
  TAlignment alignment_ = taLeftJustify;
};

class TMemo : public TCustomMemo {
 public:
  explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

typedef std::function<void(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State)> TDrawItemEvent;
typedef std::function<void(TWinControl* Control, int Index, int& Height)> TMeasureItemEvent;

// The items of a list or combo box; every change tells the owner.
class TListBoxStrings : public TStringList {
 public:
  explicit TListBoxStrings(std::function<void()> changed) : changed_(std::move(changed)) {}
 protected:
  void Changed() override;
 private:
  std::function<void()> changed_;
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual, lbVirtualOwnerDraw };

// A list box. The window's style decides what it is (LBS_NODATA: virtual, the window keeps only
// a count set by LB_SETCOUNT and asks LB_GETTEXT of itself for texts; LBS_OWNERDRAW*: every item
// is drawn through the reflected WM_DRAWITEM, CN_DRAWITEM, which runs DrawItem). Keys: Up,
// Down, Home, End, Page Up and Down move the current item; typed characters search the items
// incrementally: characters that follow each other within a second make one prefix, which the
// next item beginning with it (without case) matches, the current one first while the prefix
// grows. A click selects the item under the mouse. Every change of the current item by the user
// fires OnClick.
// Scrolling, as the platform's list box: the vertical bar shows while the items do not all fit
// (it narrows the client area), its range is the items (0 to the count less one), its page the
// items that show whole and its position the top index, which stops where the last page is
// full. A drag of the thumb (SB_THUMBTRACK, SB_THUMBPOSITION) scrolls to the item at it, a click
// on the track pages towards it; a press on the bar is no click of the list (no OnMouseDown).
// The wheel scrolls three lines a notch (fewer on a shorter page), parts of a notch adding up.
class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  TStrings* GetItems() const { return items_; }
  void SetItems(TStrings* v) { items_->Assign(v); }
  int GetItemIndex() const { return itemIndex_; }
  void SetItemIndex(int v);
  int GetTopIndex() const { return topIndex_; }
  void SetTopIndex(int v);
  // Items in the window: the stored count of a virtual list, else the items'.
  int GetCount() const;
  int GetItemHeight() const { return itemHeight_; }
  void SetItemHeight(int v);
  TListBoxStyle GetStyle() const { return style_; }
  void SetStyle(TListBoxStyle v);
  bool GetSorted() const { return items_->Sorted; }
  void SetSorted(bool v) { items_->Sorted = v; }
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v) { borderStyle_ = v; Invalidate(); }
  TCanvas* GetCanvas() const { return canvas_; }
  Property<&TCustomListBox::GetItems, &TCustomListBox::SetItems> Items{this};
  Property<&TCustomListBox::GetItemIndex, &TCustomListBox::SetItemIndex> ItemIndex{this};
  Property<&TCustomListBox::GetTopIndex, &TCustomListBox::SetTopIndex> TopIndex{this};
  Property<&TCustomListBox::GetItemHeight, &TCustomListBox::SetItemHeight> ItemHeight{this};
  Property<&TCustomListBox::GetStyle, &TCustomListBox::SetStyle> Style{this};
  Property<&TCustomListBox::GetSorted, &TCustomListBox::SetSorted> Sorted{this};
  Property<&TCustomListBox::GetBorderStyle, &TCustomListBox::SetBorderStyle> BorderStyle{this};
  Property<&TCustomListBox::GetCanvas> Canvas{this};
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  // The item at a client point; -1 (or, without Existing, the count) below the last item.
  int ItemAtPos(const TPoint& Pos, bool Existing);
  TRect ItemRect(int Index);
  // The text of an item as the window has it (a virtual list asks LB_GETTEXT).
  UnicodeString itemText(int Index);
  void Clear();
  int NonClientWidth() const override;
  // Inside the border, less the vertical bar while it shows.
  TRect GetClientRect() const override;
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  int itemHeightOf(int Index);
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void NativeKeyDown(WORD& Key, TShiftState Shift) override;
  void NativeChar(char16_t& Key) override;
  bool TakesFocusOnClick() const override { return true; }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  void PaintWindow(HDC DC) override;
  bool isVirtual() const { return (createdStyle_ & LBS_NODATA) != 0; }
  bool isOwnerDrawn() const { return (createdStyle_ & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  int visibleCount();
  void selectByUser(int index);
  void ensureVisible(int index);
  // The last top index: the first from which the items to the end fill the client area.
  int maxTopIndex();
  // Shows or hides the bar and sets its range, page and position from the items.
  void updateScrollBar();
  // The bar's track beside the client area and the thumb on it, in client coordinates.
  TRect barTrack() const;
  TRect barThumb();
  // A press, move or release on the bar, or during a drag of its thumb: true when it took it.
  bool barMouse(const TMessage& Message);
  TListBoxStrings* items_;
  TCanvas* canvas_;
  int itemIndex_ = -1, topIndex_ = 0, count_ = 0, itemHeight_ = 16;
  TListBoxStyle style_ = lbStandard;
  TBorderStyle borderStyle_ = bsSingle;
  DWORD createdStyle_ = LBS_HASSTRINGS;
  std::u16string prefix_;
  std::uint64_t lastCharAt_ = 0;
  bool vertBar_ = false;
  int thumbGrip_ = -1;  // during a drag of the thumb, where it was taken from its top
  int wheelRest_ = 0;   // the part of the wheel's turn not scrolled yet
};

class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox;
// The drop-down list of a combo box: a top-level window under (or above) the combo box, whose
// items the combo box draws; a click picks the item under the mouse and closes it.
class TComboListWindow : public TCustomControl {
 public:
  explicit TComboListWindow(TCustomComboBox* combo);
  int itemAt(int y);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  TCustomComboBox* combo_;
};

// A combo box: an edit field (csDropDown: an edit; csDropDownList: the current item's text) and
// a button that drops its list down. Keys, closed: Up/Down (and, without an edit, Left/Right)
// move the current item, Home/End and Page Up/Down too without an edit; F4 or Alt+Up/Down
// opens. Open: Up/Down, Home/End and Page Up/Down move the current item; Enter, Tab, F4 and
// Alt+Up/Down close it keeping the item, Escape closes it restoring the item it had when it
// opened. Typing into a csDropDownList selects the next item that begins with the character
// (without case). A click on the button (anywhere on a csDropDownList) opens or closes the list.
// A change of the current item by the user fires OnClick, then OnSelect (OnChange without one);
// typing into the edit fires OnChange. CB_SETITEMHEIGHT with -1 sets the height of the edit
// field (the window is 6 pixels higher), with an index the height of the list's items.
// NOTE: differs from the platform: no automatic completion of typed text.
class TCustomComboBox : public TWinControl {
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TStrings* GetItems() const { return items_; }
  void SetItems(TStrings* v) { items_->Assign(v); }
  int GetItemIndex() const { return itemIndex_; }
  void SetItemIndex(int v);
  TComboBoxStyle GetStyle() const { return style_; }
  void SetStyle(TComboBoxStyle v) { style_ = v; RecreateWnd(); Invalidate(); }
  bool GetDroppedDown() const { return droppedDown_; }
  void SetDroppedDown(bool v);
  bool GetAutoDropDown() const { return autoDropDown_; }
  void SetAutoDropDown(bool v) { autoDropDown_ = v; }
  int GetDropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int v) { dropDownCount_ = std::max(1, v); }
  int GetItemHeight() const { return itemHeight_; }
  void SetItemHeight(int v) { if (v > 0) itemHeight_ = v; }
  bool GetSorted() const { return items_->Sorted; }
  void SetSorted(bool v) { items_->Sorted = v; }
  int GetSelStart() const { return std::min(selStart_, selStart_ + selLength_); }
  void SetSelStart(int v);
  int GetSelLength() const { return std::abs(selLength_); }
  void SetSelLength(int v);
  UnicodeString GetSelText() const;
  TCanvas* GetCanvas() const { return canvas_; }
  Property<&TCustomComboBox::GetItems, &TCustomComboBox::SetItems> Items{this};
  Property<&TCustomComboBox::GetItemIndex, &TCustomComboBox::SetItemIndex> ItemIndex{this};
  Property<&TCustomComboBox::GetStyle, &TCustomComboBox::SetStyle> Style{this};
  Property<&TCustomComboBox::GetDroppedDown, &TCustomComboBox::SetDroppedDown> DroppedDown{this};
  Property<&TCustomComboBox::GetAutoDropDown, &TCustomComboBox::SetAutoDropDown> AutoDropDown{this};
  Property<&TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount> DropDownCount{this};
  Property<&TCustomComboBox::GetItemHeight, &TCustomComboBox::SetItemHeight> ItemHeight{this};
  Property<&TCustomComboBox::GetSorted, &TCustomComboBox::SetSorted> Sorted{this};
  Property<&TCustomComboBox::GetSelStart, &TCustomComboBox::SetSelStart> SelStart{this};
  Property<&TCustomComboBox::GetSelLength, &TCustomComboBox::SetSelLength> SelLength{this};
  Property<&TCustomComboBox::GetSelText> SelText{this};
  Property<&TCustomComboBox::GetCanvas> Canvas{this};
  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  void SelectAll();
  void Clear();
  // The drop-down window while it exists.
  TComboListWindow* listWindow() const { return list_; }
  int editHeight() const { return editHeight_; }
  int droppedWidth() const { return std::max(droppedWidth_, width_); }
  // The edit field's rectangle and the button's, in client coordinates.
  TRect editRect() const;
  TRect buttonRect() const;
  void Dispatch(TMessage& Message) override;

 protected:
  friend class TComboListWindow;
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  virtual void MeasureItem(int Index, int& Height);
  virtual void Change();
  virtual void Select();
  virtual void DropDown();
  virtual void CloseUp();
  int itemHeightOf(int Index);
  bool hasEdit() const { return style_ == csDropDown || style_ == csSimple; }
  bool ownerDrawn() const { return (createdStyle_ & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  UnicodeString GetTextValue() const override;
  void SetTextValue(const UnicodeString& v) override;
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void KeyPress(char16_t& Key) override;
  void NativeKeyDown(WORD& Key, TShiftState Shift) override;
  void NativeChar(char16_t& Key) override;
  bool TakesFocusOnClick() const override { return true; }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void PaintWindow(HDC DC) override;
  void selectByUser(int index);
  void closeList(bool keep);
  void editReplace(const UnicodeString& s);
  TListBoxStrings* items_;
  TCanvas* canvas_;
  TComboListWindow* list_ = nullptr;
  int itemIndex_ = -1, indexAtDrop_ = -1;
  TComboBoxStyle style_ = csDropDown;
  bool droppedDown_ = false, autoDropDown_ = false;
  int dropDownCount_ = 8, itemHeight_ = 16, editHeight_ = 15, droppedWidth_ = 0;
  int selStart_ = 0, selLength_ = 0;
  DWORD createdStyle_ = CBS_DROPDOWN;
};

class TComboBox : public TCustomComboBox {
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};
