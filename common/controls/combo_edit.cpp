/*
 * The combo edit keeps its list in a separate top-most window it owns. The button, entering the
 * edit with AutoDropDown, or a direct call reaches setDroppedDown, which sizes and places that
 * window under the edit (or above it near the screen bottom), preselects the item matching the
 * text and shows it without taking the focus. The focus stays in the edit throughout: every
 * key-down is passed to the list first, the window posts WM_MX_DROPDOWN_FOCUS back when it is
 * activated, and mouse picks copy column-0 text into the edit. The shared completing_ flag is set
 * around each programmatic setText so that Change does not autocomplete that text again.
 */
#include "common/controls/combo_edit.h"

#include <algorithm>

#include <Forms.hpp>
#include <TypInfo.hpp>

#include "common/base/cmpt_common.h"

bool MX_combo_edit::completing_ = false;

// --- MX_drop_down_window ---------------------------------------------------------------------
MX_drop_down_window::MX_drop_down_window(TComponent* AOwner, MX_combo_edit* edit) : THintWindow(AOwner), edit_(edit) {
  ctl3D_ = false;
}

void MX_drop_down_window::CreateParams(TCreateParams& p) {
  THintWindow::CreateParams(p);
  // Without WS_BORDER the list box's own single border is the only frame; WS_EX_TOPMOST keeps the
  // list above other windows.
  p.Style &= ~static_cast<DWORD>(WS_BORDER);
  p.ExStyle |= WS_EX_TOPMOST;
}

void MX_drop_down_window::Show() {
  if (hosted) {
    hosted->Parent = this;
    hosted->Align = alClient;
    hosted->Visible = true;
  }
  HandleNeeded();
  visible_ = true;
  // SW_SHOWNA shows the window without activating it, so the edit keeps the caret and the
  // keyboard.
  ShowWindow(handle_, SW_SHOWNA);
  Invalidate();
}

void MX_drop_down_window::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      // Activation by a click is undone by posting, not sending, the focus message, so the edit
      // takes the focus back after this activation has been processed; the default handling is
      // skipped.
      if (LOWORD(m.WParam) != WA_INACTIVE) {
        if (edit_ && edit_->HandleAllocated()) PostMessageW(edit_->Handle, WM_MX_DROPDOWN_FOCUS, 0, 0);
        return;
      }
      break;
    case WM_NCCALCSIZE:
      // With wParam false, lParam is the proposed window rectangle; growing it by one pixel on
      // each side leaves no non-client margin, so the client-aligned list covers the whole window.
      if (!m.WParam && m.LParam) {
        auto* r = reinterpret_cast<RECT*>(m.LParam);
        r->left -= 1;
        r->top -= 1;
        r->right += 1;
        r->bottom += 1;
        return;
      }
      break;
    default:
      break;
  }
  THintWindow::WndProc(m);
  // A cancel-mode notice that names the hosted list comes from the list's own click and keeps the
  // window open; any other notice hides it.
  if (m.Msg == CM_CANCELMODE && reinterpret_cast<TControl*>(m.LParam) != hosted) SetVisible(false);
}

// --- MX_combo_edit ---------------------------------------------------------------------------
MX_combo_edit::MX_combo_edit(TComponent* AOwner) : MX_multi_edit(AOwner) {
  LOGBRUSH lb{BS_SOLID, static_cast<COLORREF>(ColorToRGB(clBtnFace)), 0};
  // The dotted pen in button-face colour draws the separators in listBoxOnDrawItem; the destructor
  // frees it.
  pen_ = ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &lb, 0, nullptr);
  // The window comes first because createListBox makes it the list's parent.
  createDropDownWindow();
  createListBox();
  button_->OnClick = [this](TObject* s) { buttonOnClick(s); };
}

MX_combo_edit::~MX_combo_edit() {
  delete listBox_;
  delete window_;
  if (pen_) DeleteObject(pen_);
}

void MX_combo_edit::createDropDownWindow() {
  // The window is created without an owner, so the edit's destructor frees it, and frees the list
  // before it.
  window_ = new MX_drop_down_window(nullptr, this);
  window_->Visible = false;
}

void MX_combo_edit::createListBox() {
  listBox_ = new MX_list_box(nullptr);
  listBox_->Parent = window_;
  listBox_->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { listBoxOnMouseDown(s, b, sh, x, y); };
  listBox_->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { listBoxOnMouseUp(s, b, sh, x, y); };
  listBox_->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { listBoxOnMouseMove(s, sh, x, y); };
  listBox_->OnMeasureItem = [this](TWinControl* c, int i, int& h) { listBoxOnMeasureItem(c, i, h); };
  listBox_->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) { listBoxOnDrawItem(c, i, r, st); };
  listBox_->BorderStyle = bsSingle;
  listBox_->Ctl3D = false;
  listBox_->Style = lbOwnerDrawVariable;
  // Show parents this control, and the cancel-mode checks compare against it.
  window_->hosted = listBox_;
}

void MX_combo_edit::buttonOnClick(TObject*) { setDroppedDown(!droppedDown_); }

UnicodeString MX_combo_edit::itemText(int index) {
  // GetString takes its colour by reference; passing a local copy keeps color_ itself out of the
  // call.
  TColor colour = color_;
  return UnicodeString(listBox_->GetString(index, 0, colour).c_str());
}

void MX_combo_edit::setDroppedDown(bool value) {
  if (!GetShowButton()) return;
  droppedDown_ = value;
  if (value) {
    // The window is as wide as the edit but at least MinDropWidth: a 120-pixel edit gets 250, a
    // 300-pixel edit gets 300.
    window_->Width = std::max(minDropWidth_, width_);
    listBox_->Color = color_;
    setDropDownPosition();
    SelectItem(getText());
    Screen->Cursor = crArrow;
    if (OnDropDown) OnDropDown(this);
    window_->Show();
  } else {
    // Closing runs even when the list is already closed, so OnDropUp also fires on every DoExit
    // while the button shows.
    window_->SetVisible(false);
    if (OnDropUp) OnDropUp(this);
  }
}

void MX_combo_edit::setDropDownPosition() {
  if (!listBox_) return;
  // The anchor is one pixel left of the edit and on its bottom pixel row, in screen coordinates.
  TPoint anchor = ClientToScreen(TPoint(-1, height_ - 1));
  // The height is 3 pixels plus the measured heights of at most DropDownCount items: 5 items of 21
  // pixels give 108.
  int n = std::min(dropDownCount_, listBox_->Count.get());
  int h = 3;
  for (int i = 0; i < n; ++i) {
    int ih = listBox_->ItemHeight;
    listBoxOnMeasureItem(listBox_, i, ih);
    h += ih;
  }
  // A window that would pass the desktop bottom goes above the edit instead, ending one pixel
  // above the edit's top.
  int top = anchor.Y + h > Screen->DesktopHeight ? anchor.Y - height_ - h : anchor.Y;
  window_->SetBounds(anchor.X, top, window_->Width + 1, h);
}

int MX_combo_edit::findItem(const UnicodeString& text) {
  if (text.IsEmpty()) return -1;
  const std::u16string& t = text.str();
  for (int i = 0; i < listBox_->Count; ++i) {
    std::u16string item = itemText(i).str();
    // This is a prefix match on UTF-16 code units: with "Apple" and "Apricot", "Ap" finds 0 and
    // "ap" finds none.
    if (item.size() >= t.size() && item.compare(0, t.size(), t) == 0) return i;
  }
  return -1;
}

bool MX_combo_edit::SelectItem(const UnicodeString& text) {
  int i = findItem(text);
  if (i >= 0) listBox_->ItemIndex = i;
  return i >= 0;
}

void MX_combo_edit::Change() {
  UnicodeString t = getText();
  // Only a key that adds text completes. Delete, Backspace and Enter leave the text as typed, so
  // the user can remove a completed tail; a lastKey_ of 0 marks that a completion has already used
  // the key.
  if (autoComplete_ && !completing_ && lastKey_ != 0 && lastKey_ != VK_DELETE && lastKey_ != VK_BACK &&
      lastKey_ != VK_RETURN && !t.IsEmpty()) {
    int i = findItem(t);
    if (i >= 0) {
      lastKey_ = 0;
      int typed = t.Length();
      completing_ = true;
      setText(itemText(i));
      completing_ = false;
      // The completed tail stays selected so the next typed character replaces it: "Ap" completed
      // to "Apricot" selects 5 characters from position 2.
      SelStart = typed;
      SelLength = getText().Length() - typed;
      // The text changed length, so a grid holding this editor recomputes the row height.
      if (gridCap.grid && Visible) gridCap.grid->updateRowHeight();
      return;
    }
  }
  MX_multi_edit::Change();
}

void MX_combo_edit::focusAfterPick() {
  if (gridCap.grid && exitAfterCloseUp_) gridCap.grid->gridControl()->SetFocus();
  else if (CanFocus()) SetFocus();
}

void MX_combo_edit::KeyDown(WORD& Key, TShiftState Shift) {
  // This is recorded for Change, which runs after this key has edited the text.
  lastKey_ = Key;
  pickedByEnter_ = false;
  bool walked = false;
  // By now WndProc has already passed this key-down to the list, so ItemIndex is the item the key
  // walked to.
  if (droppedDown_ && listBox_->Count > 0) {
    switch (Key) {
      case VK_RETURN:
        pickedByEnter_ = true;
        if (gridCap.grid && exitAfterCloseUp_) {
          // The grid learns through gridCap.key that Enter ended the edit, before the grid gets
          // the focus.
          gridCap.key = VK_RETURN;
          gridCap.grid->gridControl()->SetFocus();
        } else if (CanFocus()) {
          SetFocus();
        }
        setDroppedDown(false);
        Key = 0;
        return;
      case VK_PRIOR:
      case VK_NEXT:
      case VK_END:
      case VK_HOME:
      case VK_UP:
      case VK_DOWN:
        if (listBox_->ItemIndex >= 0) {
          completing_ = true;
          setText(itemText(listBox_->ItemIndex));
          completing_ = false;
          SelectAll();
        }
        walked = true;
        break;
      default:
        break;
    }
  }
  MX_multi_edit::KeyDown(Key, Shift);
  // The list took the key: the edit's own caret keys would undo the whole selection.
  if (walked) Key = 0;
}

void MX_combo_edit::KeyPress(char16_t& Key) {
  // The character message that follows the Enter which picked an item is swallowed, so the edit
  // never sees it.
  if (pickedByEnter_ && Key == VK_RETURN) {
    pickedByEnter_ = false;
    Key = 0;
    return;
  }
  pickedByEnter_ = false;
  MX_multi_edit::KeyPress(Key);
}

void MX_combo_edit::WndProc(TMessage& m) {
  if (m.Msg == WM_MOUSEWHEEL && listBox_) {
    int delta = GET_WHEEL_DELTA_WPARAM(m.WParam);
    // The list scrolls one line per wheel message whatever the delta, and the edit itself gets no
    // wheel message.
    listBox_->Perform(WM_VSCROLL, delta < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
    return;
  }
  // Every key-down reaches the list too, whether the list is open or not, before the edit handles
  // it.
  if (m.Msg == WM_KEYDOWN && listBox_) listBox_->Perform(WM_KEYDOWN, m.WParam, m.LParam);
  MX_multi_edit::WndProc(m);
  switch (m.Msg) {
    case WM_SIZE:
      if (droppedDown_) setDropDownPosition();
      break;
    case WM_WINDOWPOSCHANGED:
      // Moving or resizing the edit closes an open list instead of leaving it at the old place.
      if (droppedDown_) setDroppedDown(false);
      break;
    case WM_MX_DROPDOWN_FOCUS:
      if (Visible && CanFocus()) SetFocus();
      break;
    case CM_CANCELMODE:
      if (droppedDown_ && reinterpret_cast<TControl*>(m.LParam) != listBox_) {
        setDroppedDown(false);
        if (CanFocus()) SetFocus();
      }
      break;
    default:
      break;
  }
}

void MX_combo_edit::DoEnter() {
  if (autoDropDown_) setDroppedDown(true);
  MX_multi_edit::DoEnter();
}

void MX_combo_edit::DoExit() {
  setDroppedDown(false);
  MX_multi_edit::DoExit();
}

void MX_combo_edit::listBoxOnMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // ItemAtPos with true answers -1 off the items; a click there still closes the list.
  int i = listBox_->ItemAtPos(TPoint(X, Y), true);
  if (i >= 0) {
    // completing_ keeps Change from completing the picked text again.
    completing_ = true;
    setText(itemText(i));
    completing_ = false;
    SelectAll();
  }
  focusAfterPick();
  setDroppedDown(false);
}

void MX_combo_edit::listBoxOnMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (Visible && CanFocus()) SetFocus();
}

void MX_combo_edit::listBoxOnMouseMove(TObject*, TShiftState, int X, int Y) {
  // Without this check, a repeated move at the same point would drag the selection back under a
  // resting pointer after keys have walked the list.
  if (TPoint(X, Y) == lastMouse_) return;
  lastMouse_ = TPoint(X, Y);
  int i = listBox_->ItemAtPos(TPoint(X, Y), true);
  if (i >= 0) listBox_->ItemIndex = i;
}

void MX_combo_edit::listBoxOnMeasureItem(TWinControl*, int Index, int& Height) {
  TBitmap m;
  m.SetSize(1, 1);
  m.Canvas->Font->Assign(font_);
  TRect r(0, 0, width_ - 6, 1000);
  // Virtual lists get a fixed one-line height: the font's text height plus 6.
  if (listBox_->Virtual) {
    Height = m.Canvas->TextHeight(u"My") + 6;
    return;
  }
  // Column 0 wraps in the width left after the other columns: a 200-pixel edit with one 60-pixel
  // column gives 194 - 60 = 134 pixels, and the wrapped height plus 6 is the item height.
  for (int c = listBox_->get_col_count() - 1; c >= 1; --c) r.Right -= listBox_->get_col_widths(c);
  UnicodeString t = itemText(Index);
  DrawTextW(m.Canvas->Handle, t.c_str(), t.Length(), r.rect(), DT_CALCRECT | DT_WORDBREAK);
  Height = r.Height() + 6;
}

void MX_combo_edit::listBoxOnDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState State) {
  TCanvas* c = listBox_->Canvas;
  HDC dc = c->Handle;
  TColor colour = color_;
  // The colour that GetString leaves in colour becomes this item's background for the unselected
  // gradient.
  AnsiString first = listBox_->GetString(Index, 0, colour);
  UnicodeString text0(first.c_str());
  if (State.Contains(odSelected)) {
    gradientFill(dc, *Rect.rect(), lightenColor(clHighlight, -20), lightenColor(clHighlight, 20));
  } else {
    gradientFill(dc, *Rect.rect(), lightenColor(colour, -20), lightenColor(colour, 20));
    HGDIOBJ old = SelectObject(dc, pen_);
    MoveToEx(dc, Rect.Left, Rect.Bottom - 1, nullptr);
    LineTo(dc, Rect.Right, Rect.Bottom - 1);
    SelectObject(dc, old);
  }
  TRect r(Rect.Left + 3, Rect.Top + 3, Rect.Right, Rect.Bottom - 3);
  SetBkMode(dc, TRANSPARENT);
  c->Font->Assign(font_);
  c->Font->Color = State.Contains(odSelected) ? clHighlightText : font_->Color.get();
  // Virtual items stay on one line with an ellipsis; other items wrap, as listBoxOnMeasureItem
  // measured them.
  UINT flags = listBox_->Virtual ? DT_END_ELLIPSIS : DT_WORDBREAK;
  // The extra columns are laid out from the right edge leftward, each with a dotted rule on its
  // left, and column 0 gets the space that remains.
  for (int col = listBox_->get_col_count() - 1; col >= 1; --col) {
    TRect cr(r.Right - listBox_->get_col_widths(col), r.Top, r.Right, r.Bottom);
    HGDIOBJ old = SelectObject(dc, pen_);
    MoveToEx(dc, cr.Left, cr.Top - 2, nullptr);
    LineTo(dc, cr.Left, cr.Bottom + 2);
    SelectObject(dc, old);
    TColor scratch = colour;
    UnicodeString t(listBox_->GetString(Index, col, scratch).c_str());
    TRect tr(cr.Left + 3, cr.Top, cr.Right, cr.Bottom);
    DrawTextW(dc, t.c_str(), t.Length(), tr.rect(), flags);
    r.Right = cr.Left - 3;
  }
  DrawTextW(dc, text0.c_str(), text0.Length(), r.rect(), flags);
}

namespace {
// This publishes the edit's options with defaults equal to the member initialisers; DroppedDown is
// not published.
const TPublished<MX_combo_edit, MX_multi_edit> kComboEdit(u"MX_combo_edit", {
    Published(u"DropDownCount", &MX_combo_edit::GetDropDownCount, &MX_combo_edit::SetDropDownCount).Default(14),
    Published(u"MinDropWidth", &MX_combo_edit::GetMinDropWidth, &MX_combo_edit::SetMinDropWidth).Default(250),
    Published(u"AutoDropDown", &MX_combo_edit::GetAutoDropDown, &MX_combo_edit::SetAutoDropDown).Default(false),
    Published(u"AutoComplete", &MX_combo_edit::GetAutoComplete, &MX_combo_edit::SetAutoComplete).Default(true),
    Published(u"ExitAfterCloseUp", &MX_combo_edit::GetExitAfterCloseUp, &MX_combo_edit::SetExitAfterCloseUp)
        .Default(false),
});
}  // namespace
