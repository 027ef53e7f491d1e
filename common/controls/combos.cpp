/*
 * MX_combo, an owner-drawn combo box, and MX_date_picker both serve as cell editors of the editors
 * grid through gridCap, and both use one colour scheme. Indices 0 and 1 hold the normal text and
 * background colours, and indices 2 and 3 hold the colours used while focused; DoEnter and DoExit
 * swap between them. Each control saves its contents on entry so Escape can restore them, hands
 * keys other than Up and Down to gridCap, and keeps its selection-field height so that each new
 * window handle gets that height again.
 */
#include "common/controls/combos.h"

#include <TypInfo.hpp>

#include "common/controls/edit_typing.h"

// --- MX_combo --------------------------------------------------------------------------------
MX_combo::MX_combo(TComponent* AOwner) : TComboBox(AOwner) {}

MX_combo::~MX_combo() {
  if (gridCap.grid) gridCap.grid->removeEditor(this);
}

void MX_combo::set_color(int index, TColor color) {
  // Indices outside 0..3 are ignored.
  if (index < 0 || index > 3) return;
  colors_[index] = color;
  TComboBox::Update();
}

void MX_combo::set_combo_height(int height) {
  comboHeight_ = height;
  // A wParam of -1 sets the selection field's height; before a handle exists, CreateWnd applies
  // the stored value.
  if (HandleAllocated()) Perform(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
}

void MX_combo::SetDropdownMinWidth(int width) {
  // This only widens the list: a 120-pixel combo asked for 200 gets a 200-pixel list, while one
  // asked for 100 keeps its default.
  if (width_ < width) Perform(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

void MX_combo::CreateParams(TCreateParams& p) {
  TComboBox::CreateParams(p);
  // The owner-draw variable style routes item painting to DrawItem and makes the selection-field
  // height settable.
  p.Style |= CBS_OWNERDRAWVARIABLE;
}

void MX_combo::CreateWnd() {
  TComboBox::CreateWnd();
  Perform(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), comboHeight_);
}

void MX_combo::DoEnter() {
  Color = colors_[3];
  font_->Color = colors_[2];
  // The contents are saved here so that Escape in KeyDown can return_contents.
  save_contents();
  if (autoSelect_) SelectAll();
  TComboBox::DoEnter();
}

void MX_combo::DoExit() {
  Color = colors_[1];
  font_->Color = colors_[0];
  TComboBox::DoExit();
  gridCap.do_exit();
}

void MX_combo::KeyDown(WORD& Key, TShiftState Shift) {
  bool opened = false;
  // Up or Down without Alt on a closed list with AutoDropDown opens the list, and that key is then
  // swallowed below.
  if ((Key == VK_UP || Key == VK_DOWN) && !Shift.Contains(ssAlt) && autoDropDown_ && !droppedDown_) {
    SetDroppedDown(true);
    opened = true;
  }
  TComboBox::KeyDown(Key, Shift);
  if (Key == VK_ESCAPE) {
    return_contents();
    if (autoSelect_) SelectAll();
  }
  // The index as it stands after the combo's own key handling is put back if the grid hand-off or
  // select_next changed it.
  int noted = ItemIndex;
  bool taken = false;
  if (Key != VK_UP && Key != VK_DOWN) taken = gridCap.key_down(Key, Shift);
  // Enter moves on by select_next only outside a grid, and only when gridCap did not take the key.
  if (Key == VK_RETURN && !taken && !gridCap.grid) select_next();
  if (ItemIndex != noted) ItemIndex = noted;
  // The key that opened the list goes no further: it does not move the selection.
  if (opened) Key = 0;
}

void MX_combo::KeyPress(char16_t& Key) {
  int caret = 0;
  // In overwrite mode, overwriteText builds the new text in scratch_ together with its caret; the
  // key then reaches neither the combo nor gridCap.
  if (!insertMode_ && hasEdit() && overwriteText(text_, GetSelStart(), GetSelLength(), Key, scratch_, caret)) {
    SetText(scratch_);
    SelStart = caret;
    Key = 0;
    return;
  }
  TComboBox::KeyPress(Key);
  gridCap.key_press(Key);
}

void MX_combo::setGridValue(const UnicodeString& text, TFont* font) {
  SetText(text);
  if (font) Font->Assign(font);
  // Without AutoSelect the caret starts at the end of the value.
  if (!autoSelect_) SelStart = GetText().Length();
}

void MX_combo::setGridBounds(const TRect& r, MX_editors_grid* grid) {
  // The grid-relative cell rectangle is shifted by the grid's position plus one pixel; a 24-pixel
  // cell gets an 18-pixel selection field.
  int dx = grid ? grid->Left + 1 : 0, dy = grid ? grid->Top + 1 : 0;
  SetBounds(r.Left + dx, r.Top + dy, r.Width(), r.Height());
  set_combo_height(r.Height() - 6);
}

void MX_combo::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  // An OnDrawItem handler replaces the drawing entirely.
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  TCanvas* c = Canvas;
  c->FillRect(Rect);
  // Index -1, the empty selection field, is only filled.
  if (Index < 0 || Index >= Items->Count) return;
  UnicodeString t = Items->Strings[Index];
  TRect r(Rect.Left + 3, Rect.Top, Rect.Right, Rect.Bottom);
  c->Brush->Style = bsClear;
  DrawTextW(c->Handle, t.c_str(), t.Length(), r.rect(), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// --- MX_date_picker --------------------------------------------------------------------------
MX_date_picker::MX_date_picker(TComponent* AOwner) : TDateTimePicker(AOwner) {}

MX_date_picker::~MX_date_picker() {
  if (gridCap.grid) gridCap.grid->removeEditor(this);
}

void MX_date_picker::setGridValue(const UnicodeString& text, TFont* font) {
  TDateTime d;
  // Any text that TryStrToDate cannot read, including empty text, gives today's date.
  SetDate(TryStrToDate(text, d) ? static_cast<double>(d) : static_cast<double>(::Date()));
  if (font) Font->Assign(font);
}

void MX_date_picker::set_color(int index, TColor color) {
  if (index < 0 || index > 3) return;
  colors_[index] = color;
  TDateTimePicker::Update();
}

void MX_date_picker::set_combo_height(int height) {
  comboHeight_ = height;
  if (HandleAllocated()) Perform(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
}

void MX_date_picker::CreateWnd() {
  TDateTimePicker::CreateWnd();
  Perform(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), comboHeight_);
}

void MX_date_picker::DoEnter() {
  TDateTimePicker::Update();
  // aborted_ is reset on each entry and set again when Escape restores the contents.
  aborted_ = false;
  Color = colors_[3];
  font_->Color = colors_[2];
  save_contents();
  TDateTimePicker::DoEnter();
}

void MX_date_picker::DoExit() {
  TDateTimePicker::Update();
  Color = colors_[1];
  font_->Color = colors_[0];
  TDateTimePicker::DoExit();
  gridCap.do_exit();
}

void MX_date_picker::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  // Escape restores the contents only while the calendar is closed.
  if (Key == VK_ESCAPE && !droppedDown_) {
    return_contents();
    aborted_ = true;
  }
  bool taken = false;
  if (Key != VK_UP && Key != VK_DOWN) taken = gridCap.key_down(Key, Shift);
  // Unlike MX_combo, Enter moves on by select_next whether or not the picker sits in a grid.
  if (Key == VK_RETURN && !taken && !droppedDown_) select_next();
}

void MX_date_picker::KeyPress(char16_t& Key) {
  TDateTimePicker::KeyPress(Key);
  gridCap.key_press(Key);
}

// --- published properties --------------------------------------------------------------------
namespace {
// The published defaults start the colours as the window's text and background, with insert mode
// and select-all on and a height of 15; the date picker has no AutoSelect.
const TPublished<MX_combo, TComboBox> kCombo(u"MX_combo", {
    Published(u"ColorNormFrgr", &MX_combo::getColorAt<0>, &MX_combo::setColorAt<0>).Default(clWindowText),
    Published(u"ColorNormBkgr", &MX_combo::getColorAt<1>, &MX_combo::setColorAt<1>).Default(clWindow),
    Published(u"ColorActvFrgr", &MX_combo::getColorAt<2>, &MX_combo::setColorAt<2>).Default(clWindowText),
    Published(u"ColorActvBkgr", &MX_combo::getColorAt<3>, &MX_combo::setColorAt<3>).Default(clWindow),
    Published(u"InsertMode", &MX_combo::GetInsertMode, &MX_combo::SetInsertMode).Default(true),
    Published(u"AutoSelect", &MX_combo::GetAutoSelect, &MX_combo::SetAutoSelect).Default(true),
    Published(u"ComboHeight", &MX_combo::GetComboHeight, &MX_combo::set_combo_height).Default(15),
});

const TPublished<MX_date_picker, TDateTimePicker> kDatePicker(u"MX_date_picker", {
    Published(u"ColorNormFrgr", &MX_date_picker::getColorAt<0>, &MX_date_picker::setColorAt<0>).Default(clWindowText),
    Published(u"ColorNormBkgr", &MX_date_picker::getColorAt<1>, &MX_date_picker::setColorAt<1>).Default(clWindow),
    Published(u"ColorActvFrgr", &MX_date_picker::getColorAt<2>, &MX_date_picker::setColorAt<2>).Default(clWindowText),
    Published(u"ColorActvBkgr", &MX_date_picker::getColorAt<3>, &MX_date_picker::setColorAt<3>).Default(clWindow),
    Published(u"InsertMode", &MX_date_picker::GetInsertMode, &MX_date_picker::SetInsertMode).Default(true),
    Published(u"ComboHeight", &MX_date_picker::GetComboHeight, &MX_date_picker::set_combo_height).Default(15),
});
}  // namespace
