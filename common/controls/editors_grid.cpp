/*
 * The grid edits cells through one editor control per column, held in editors_ and bound to this
 * grid through each control's grid capability. showEditor prepares the cell data, places and shows
 * the editor, takes the grid's popup menu away while it is open and passes on the key that opened
 * it. editorExit and editor_exit hide it again, restore the popup and move to the next cell by the
 * remembered key. The remembered key lives in lastKey_ from WM_CHAR until an editor takes it or
 * the next cell is chosen. CanEditShow always returns false, so the platform's own cell editor is
 * never shown.
 */
#include "common/controls/editors_grid.h"

#include <algorithm>

#include <Forms.hpp>
#include <StdCtrls.hpp>
#include <SysUtils.hpp>

#include "common/controls/combos.h"
#include "common/controls/edits.h"
#include "common/controls/multi_edit.h"

// The message of the exception thrown for a control of a type this grid does not handle.
const char16_t* const MX_editors_grid::WrongEditorType = u"Niedozwolony typ edytora w MX_editors_grid!";

// --- the editor side -------------------------------------------------------------------------
// The editor was left with the key: the grid moves on, and Up and Down move its current row.
void MX_editors_grid::editorExit(TWinControl* editor, WORD key, TShiftState shift) {
  if (editor) editor->Hide();
  // The key is remembered so editor_exit picks the next cell by it; Up and Down keep the cell and
  // are then handed to the grid's key handling to change the row.
  setLastKey(static_cast<char16_t>(key));
  editor_exit();
  UpdateRowHeight(GetRow(), false);
  if (key == VK_UP || key == VK_DOWN) {
    WORD k = key;
    gridKeyDown(k, shift);
  }
}

void MX_grid_editor::setGridValue(const UnicodeString& text, TFont* font) {
  auto* edit = dynamic_cast<TCustomEdit*>(this);
  // A control that is no edit cannot take the value here; the caret goes to the end unless
  // AutoSelect.
  if (!edit) throw Exception(MX_editors_grid::WrongEditorType);
  edit->Text = text;
  if (font) edit->Font->Assign(font);
  if (!edit->AutoSelect) edit->SelStart = text.Length();
}

void MX_grid_editor::setGridBounds(const TRect& r, MX_editors_grid*) {
  if (auto* c = dynamic_cast<TControl*>(this)) c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

// --- the grid --------------------------------------------------------------------------------
MX_editors_grid::MX_editors_grid(TComponent* AOwner) : MX_standard_grid(AOwner) {}

MX_editors_grid::~MX_editors_grid() { clearEditorList(); }

TWinControl* MX_editors_grid::getColEditors(int col) const {
  // Columns never given an editor, like ones out of range, give null.
  if (col < 0 || col >= static_cast<int>(editors_.size())) return nullptr;
  return editors_[col];
}

// The library's editors carry the editor interface.
MX_grid_capability* MX_editors_grid::getGridCapability(TWinControl* control) {
  if (!control) return nullptr;
  // Null gives null; a control without the editor interface throws.
  if (auto* ed = dynamic_cast<MX_grid_editor*>(control)) return ed->gridCapability();
  throw Exception(WrongEditorType);
}

void MX_editors_grid::setColEditors(int col, TWinControl* control) {
  if (col < 0 || col >= GetColCount()) return;
  // Taking the capability first means a wrong type throws while the list is still unchanged.
  MX_grid_capability* cap = getGridCapability(control);  // refuses a wrong type before anything changes
  if (col >= static_cast<int>(editors_.size())) editors_.resize(col + 1, nullptr);
  if (TWinControl* old = editors_[col]; old && old != control) {
    editors_[col] = nullptr;
    // The old control keeps its binding while another column still uses it.
    if (std::find(editors_.begin(), editors_.end(), old) == editors_.end()) clearGridCapability(old);
  }
  if (cap) {
    cap->set_grid(this);
    // A bound editor stays hidden until showEditor opens it.
    control->Hide();
  }
  editors_[col] = control;
}

void MX_editors_grid::clearGridCapability(TWinControl* control) {
  if (MX_grid_capability* cap = getGridCapability(control)) cap->grid = nullptr;
}

// The capability of a control the grid knows, else null (no exception: used while unbinding).
static MX_grid_capability* knownCapability(TWinControl* control) {
  try {
    return MX_editors_grid::getGridCapability(control);
  } catch (const Exception&) {
    return nullptr;
  }
}

void MX_editors_grid::RemoveEditor(TWinControl* control) {
  if (!control) return;
  // Every column slot holding the control is cleared.
  if (MX_grid_capability* cap = knownCapability(control)) cap->grid = nullptr;
  for (auto& e : editors_)
    if (e == control) e = nullptr;
}

void MX_editors_grid::clearEditorList() {
  for (TWinControl* e : editors_)
    if (MX_grid_capability* cap = knownCapability(e)) cap->grid = nullptr;
  editors_.clear();
}

TWinControl* MX_editors_grid::getEditorForCell(int col, int) { return getColEditors(col); }

TWinControl* MX_editors_grid::getActiveEditor() {
  TWinControl* e = getEditorForCell(GetCol(), GetRow());
  // An editor counts as active only while visible.
  return e && e->Visible ? e : nullptr;
}

bool MX_editors_grid::isVisible() const {
  // Any hidden control up to and including the first form makes the grid invisible.
  for (const TControl* c = this; c; c = c->GetParent()) {
    if (!c->Visible) return false;
    if (dynamic_cast<const TCustomForm*>(c)) break;
  }
  return true;
}

bool MX_editors_grid::CheckFinishEditing(TWinControl* control) {
  if (!control || !control->Enabled || !control->Visible) return true;
  auto* ged = dynamic_cast<MX_grid_editor*>(control);
  // Combo boxes are hidden even when the grid is not in editor mode.
  bool combo = dynamic_cast<TCustomComboBox*>(control) || (ged && ged->gridEditorKind() == MX_grid_editor::gekCombo);
  if (!GetEditorMode() && !combo) return true;
  control->Hide();
  // False, which stops the move or click, only when the control stays visible after Hide.
  if (control->Visible) return false;
  if (GetEnabled() && CanFocus()) {
    // Focus goes back to the grid through the form, or directly without a form.
    if (TCustomForm* f = GetParentForm(this)) f->ActiveControl = this;
    else SetFocus();
  }
  return true;
}

void MX_editors_grid::postEnterEditorMessage() {
  // Enter is queued as if typed, so WndProc opens the editor after the double click has finished.
  if (HandleAllocated()) PostMessageW(Handle, WM_CHAR, 13, 0);
}

// --- opening and placing ---------------------------------------------------------------------
bool MX_editors_grid::showEditor(int col, int row) {
  TWinControl* ed = getEditorForCell(col, row);
  if (ed && ed->Visible) return false;
  TRect rect = CellRect(col, row);
  // True when the cell cannot be prepared, so CanEditShow still shows no platform editor.
  if (!initCellDrawing(col, AdjustRowNumber(row), rect, getGridDrawState(col, row))) return true;
  // Both marks are set before the cell data event, so the form's handler sees an edited cell and
  // can make it read-only or not editable.
  cell_.forEditor = true;
  if (ed) cell_.addFlags(gcfEditable);
  invokeCellDataEvent();
  mouseDown_ = false;
  if (cell_.hasFlag(gcfReadOnly) || !cell_.hasFlag(gcfEditable)) {
    HideEditor();
    return false;
  }
  if (!ed) return false;
  updateFontsAndColors();
  setEditorValue(ed);
  if (OnCellTextRect) OnCellTextRect(this, textRect_, cell_);
  setEditorRect(rect.Left + textRect_.Left, rect.Top + textRect_.Top, rect.Left + textRect_.Right,
                rect.Top + textRect_.Bottom);
  if (ed->HandleAllocated()) {
    // Margins are half the average character width of the cell font, e.g. 7 gives 3 pixels on each
    // side.
    int half = getMxFont(cell_.textElem.fontIndex)->averageCharWidth / 2;
    SendMessageW(ed->Handle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(half, half));
  }
  ed->Show();
  if (ed->CanFocus()) {
    if (TCustomForm* f = GetParentForm(this)) f->ActiveControl = ed;
    else ed->SetFocus();
  }
  // The grid's popup is taken only once per opening and given back in editor_exit.
  if (!popupTaken_) {
    editorPopup_ = GetPopupMenu();
    popupTaken_ = true;
    SetPopupMenu(nullptr);
  }
  // The remembered key is passed after Show and focus, so the editor receives it as typed.
  passRememberedKey(ed);
  UpdateRowHeight(row, true);
  return true;
}

void MX_editors_grid::setEditorValue(TWinControl* editor) {
  TFont* font = bitmap->Canvas->Font;
  const UnicodeString& text = cell_.text;
  // Controls with the editor interface set their own value; the drawing font was prepared by
  // updateFontsAndColors.
  if (auto* ed = dynamic_cast<MX_grid_editor*>(editor)) {
    ed->setGridValue(text, font);
  } else if (auto* e = dynamic_cast<TCustomEdit*>(editor)) {
    e->Text = text;
    e->Font->Assign(font);
    if (!e->AutoSelect) e->SelStart = text.Length();
  } else if (auto* c = dynamic_cast<MX_combo*>(editor)) {
    c->Text = text;
    c->Font->Assign(font);
    if (!c->AutoSelect) c->SelStart = text.Length();
  } else if (auto* d = dynamic_cast<MX_date_picker*>(editor)) {
    TDateTime date;
    d->SetDate(TryStrToDate(text, date) ? static_cast<double>(date) : static_cast<double>(Date()));
    d->Font->Assign(font);
  } else {
    throw Exception(WrongEditorType);
  }
}

void MX_editors_grid::passRememberedKey(TWinControl* editor) {
  char16_t k = lastKey_;
  // The key is used once: it is cleared before any check, and control characters are not passed,
  // e.g. Enter opens the editor but is not typed into it.
  lastKey_ = 0;
  if (!k) return;
  bool letter = (k >= u'a' && k <= u'z') || (k >= u'A' && k <= u'Z');
  if ((k < 32 || k == 127) && !letter) return;
  editor->Perform(WM_CHAR, k, 0);
}

void MX_editors_grid::setEditorRect(int left, int top, int right, int bottom) {
  TWinControl* e = getEditorForCell(GetCol(), GetRow());
  if (!e) return;
  // The editor covers the text rectangle plus one pixel on each side: 10,20,110,40 becomes
  // 9,19,111,41.
  TRect r(left - 1, top - 1, right + 1, bottom + 1);
  if (auto* ed = dynamic_cast<MX_grid_editor*>(e)) {
    // Editors with the interface place themselves, as the combo box does beside the grid.
    ed->setGridBounds(r, this);
  } else if (auto* c = dynamic_cast<MX_combo*>(e)) {
    // the combo box lives on the grid's parent
    c->SetBounds(r.Left + GetLeft() + 1, r.Top + GetTop() + 1, r.Width(), r.Height());
    c->set_combo_height(r.Height() - 6);
  } else if (auto* m = dynamic_cast<MX_multi_edit*>(e)) {
    m->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    m->SetEditRect();
  } else {
    e->SetBounds(r.Left, r.Top, r.Width(), r.Height());
  }
}

TRect MX_editors_grid::getEditorRect() {
  int col = GetCol(), row = GetRow();
  TWinControl* ed = getEditorForCell(col, row);
  TRect rect = CellRect(col, row);
  // When the cell cannot be prepared the whole cell rectangle is returned.
  if (!initCellDrawing(col, AdjustRowNumber(row), rect, getGridDrawState(col, row))) return rect;
  cell_.forEditor = true;
  if (ed) cell_.addFlags(gcfEditable);
  invokeCellDataEvent();
  // gcfEditorRect is set only during OnCellTextRect so the handler can tell placing the editor
  // from drawing.
  cell_.addFlags(gcfEditorRect);
  if (OnCellTextRect) OnCellTextRect(this, textRect_, cell_);
  cell_.removeFlags(gcfEditorRect);
  return TRect(rect.Left + textRect_.Left, rect.Top + textRect_.Top, rect.Left + textRect_.Right, rect.Top + textRect_.Bottom);
}

// Called after column widths or row heights change, so an open editor follows its cell.
void MX_editors_grid::updateEditorRect() {
  if (!getActiveEditor()) return;
  TRect r = getEditorRect();
  setEditorRect(r.Left, r.Top, r.Right, r.Bottom);
}

bool MX_editors_grid::CanEditShow() {
  if (!TStringGrid::CanEditShow()) return false;
  if (showEditor(GetCol(), GetRow())) return false;  // the library's editor is open; the platform's stays hidden
  TWinControl* ed = getEditorForCell(GetCol(), GetRow());
  // Platform edit mode with no visible library editor is ended.
  if (GetEditorMode() && !(ed && ed->Visible)) HideEditor();
  return false;
}

// --- leaving the editor ----------------------------------------------------------------------
void MX_editors_grid::editor_exit() {
  HideEditor();
  if (popupTaken_) {
    SetPopupMenu(editorPopup_);
    popupTaken_ = false;
  }
  Invalidate();
  // The next cell is chosen by the remembered key, which is then cleared.
  select_next_cell(static_cast<char>(lastKey_));
  lastKey_ = 0;
}

void MX_editors_grid::select_next_cell(char key) {
  // Nothing moves when the grid or a parent is hidden or no key is remembered.
  if (!isVisible() || key == 0) return;
  TSelectCellEvent formHandler = OnSelectCell;
  // The form's handler is detached so SelectCell does not call it for every cell tried; it is
  // called once at the end for the cell reached.
  OnSelectCell = nullptr;
  int col = GetCol(), row = GetRow();
  int newCol = col, newRow = row;
  if (key != VK_UP && key != VK_DOWN) {
    int c = col, r = row;
    for (;;) {
      // The search goes right and wraps to the first non-fixed column of the next row: with 5
      // columns and 1 fixed, column 4 of row 2 goes on to column 1 of row 3; past the last row the
      // cell stays.
      if (++c >= GetColCount()) {
        c = fixedCols_;
        if (++r >= GetRowCount()) break;
      }
      if (!SelectCell(c, r)) continue;
      int st = GetCellState(c, r);
      if (st & (gcfFixed | gcfReadOnly)) continue;
      newCol = c;
      newRow = r;
      break;
    }
  }
  // The form can change the target, but only while the data is valid.
  if (OnSelectNextCell && dataValid_) OnSelectNextCell(this, col, row, newCol, newRow, key);
  if (newCol == GetCol() && newRow == GetRow()) SelectCell(newCol, newRow);
  else if (newCol >= 0 && newCol < GetColCount() && newRow >= 0 && newRow < GetRowCount()) FocusCell(newCol, newRow, true);
  OnSelectCell = formHandler;
  if (formHandler) {
    bool can = true;
    formHandler(this, GetCol(), GetRow(), can);
  }
}

// --- the cell data cycle ---------------------------------------------------------------------
bool MX_editors_grid::initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state) {
  if (!MX_standard_grid::initCellDrawing(col, row, rect, state)) return false;
  // A cell is editable exactly when its column has an editor; the cell data handler may change
  // this later.
  if (getColEditors(col)) cell_.setEditable();
  else cell_.setReadOnly();
  return true;
}

void MX_editors_grid::invokeCellDataEvent() {
  MX_standard_grid::invokeCellDataEvent();
  // The current cell shows the open editor's text, not the stored data.
  if (cell_.col == GetCol() && cell_.row == GetRow())
    if (TWinControl* e = getActiveEditor()) cell_.text = e->Text;
}

void MX_editors_grid::setValidData(bool v) {
  if (!v && GetEditorMode())
    if (TWinControl* e = getActiveEditor()) e->Perform(WM_KEYDOWN, VK_RETURN, 0);
  MX_standard_grid::setValidData(v);
}

// --- platform notifications and input --------------------------------------------------------
bool MX_editors_grid::SelectCell(int ACol, int ARow) {
  // The move is refused when the open editor cannot be hidden.
  if (!CheckFinishEditing(getEditorForCell(GetCol(), GetRow()))) return false;
  return MX_standard_grid::SelectCell(ACol, ARow);
}

void MX_editors_grid::TopLeftChanged() {
  MX_standard_grid::TopLeftChanged();
  // Scrolling repaints the grid while an editor is open.
  if (getActiveEditor()) Invalidate();
}

void MX_editors_grid::ColWidthsChanged() {
  MX_standard_grid::ColWidthsChanged();
  updateEditorRect();
}

void MX_editors_grid::RowHeightsChanged() {
  MX_standard_grid::RowHeightsChanged();
  updateEditorRect();
}

void MX_editors_grid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The click is dropped when the open editor cannot be hidden.
  if (!CheckFinishEditing(getEditorForCell(GetCol(), GetRow()))) return;
  mouseDown_ = true;
  MX_standard_grid::MouseDown(Button, Shift, X, Y);
}

void MX_editors_grid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  mouseDown_ = false;
  MX_standard_grid::MouseUp(Button, Shift, X, Y);
}

void MX_editors_grid::DblClick() {
  if (OnBeforeDblClick) OnBeforeDblClick(this);
  if (DblClickActivateEditor) {
    int col, row;
    GetCellFromCursor(col, row);
    // A double click on a non-fixed cell that is no checkbox opens the editor and skips the base
    // double click.
    if (col >= fixedCols_ && row >= fixedRows_ && !(GetCellState(col, row) & gcfCheckBox)) {
      postEnterEditorMessage();
      return;
    }
  }
  MX_standard_grid::DblClick();
}

void MX_editors_grid::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_CHAR: {
      char16_t key = static_cast<char16_t>(m.WParam);
      // A '+' is swallowed entirely.
      if (key == u'+') return;
      // Every other character is remembered, so an editor opened for it receives it.
      lastKey_ = key;
      if (!UseKeyPress) break;  // the platform's key press, through the standard grid
      if (options_.Contains(goEditing) && isKeyThatActivateEditor(key) &&
          (!OnCanActivateEditor || OnCanActivateEditor(this, key)))
        ShowEditor();
      // The grid's KeyPress runs only when no editor took the key; passing it to an editor clears
      // lastKey_.
      if (!getActiveEditor() && lastKey_ == key) KeyPress(key);
      return;
    }
    case WM_COMMAND:
      // A child edit's change is posted back to that child as CM_TEXTCHANGED, the child's window
      // being in LParam.
      if (HIWORD(m.WParam) == EN_CHANGE && m.LParam) PostMessageW(reinterpret_cast<HWND>(m.LParam), CM_TEXTCHANGED, 0, 0);
      break;
    case CM_INVALIDATE:
      if (isMetering() && getActiveEditor()) {
        // While metering with an open editor, the message skips the standard grid's handling.
        TStringGrid::WndProc(m);
        return;
      }
      break;
    case CM_MOUSEWHEEL:
      // The wheel does nothing while an editor is open; otherwise it only makes the grid the
      // form's active control, ignoring any exception from that.
      if (getActiveEditor()) return;
      if (TCustomForm* f = GetParentForm(this)) {
        try {
          f->ActiveControl = this;
        } catch (...) {
        }
      }
      return;
    default:
      // The focus request also makes the grid the form's active control and goes no further.
      if (m.Msg == MessageFocusGrid) {
        if (TCustomForm* f = GetParentForm(this)) {
          try {
            f->ActiveControl = this;
          } catch (...) {
          }
        }
        return;
      }
      break;
  }
  MX_standard_grid::WndProc(m);
}
