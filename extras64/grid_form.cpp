/*
 * Builds a borderless window whose grid shows a GridFormSource's rows and columns and sends every
 * read and edit back to that source. Grid column 0 holds the row checks, and data column i sits in
 * grid column i + 1. The grid asks for each cell's content through gridCellData. Editing goes
 * through four shared editors chosen in gridGetEditor, and their exit handlers write the value
 * back to the source. checkState mirrors the source's row checks as 0 for none, 1 for all and 2
 * for some; it is recomputed or set after each change and then reported through notifyChanged.
 * Colour picking and refocusing the grid wait for posted window messages handled in WndProc.
 */
#include "extras64/grid_form.h"

#include <algorithm>
#include <cmath>

#include <SysUtils.hpp>

namespace vcl_mx {

namespace {

// Grid column 0 is the check column; grid columns 1 to 10 show the data columns.
const INIT_GRID kInit = {11, 2, -2, 0, 1, "GridColumns1", 0, false};
// There is one entry for each grid column, in grid order: the check column, 24 wide, followed by
// ten data columns, each 80 wide.
const GRID_COLUMN kColumns[] = {
    {"Selected", nullptr, nullptr, 24, false}, {"Col_0", nullptr, nullptr, 80, true},
    {"Col_1", nullptr, nullptr, 80, true},     {"Col_2", nullptr, nullptr, 80, true},
    {"Col_3", nullptr, nullptr, 80, true},     {"Col_4", nullptr, nullptr, 80, true},
    {"Col_5", nullptr, nullptr, 80, true},     {"Col_6", nullptr, nullptr, 80, true},
    {"Col_7", nullptr, nullptr, 80, true},     {"Col_8", nullptr, nullptr, 80, true},
    {"Col_9", nullptr, nullptr, 80, true},
};

// The test compares the value as unsigned, and pickColor sets the top byte so that every picked
// colour passes it; gridCellFinish paints no swatch for a value that fails.
bool isSetColor(std::int32_t value) { return static_cast<std::uint32_t>(value) >= kGridFormColorSet; }

template <class E>
E* editor(TComponent* owner, TWinControl* parent, const char16_t* name) {
  // The form owns each editor and destroys it with itself, while the grid is its parent so that it
  // shows inside the grid.
  E* e = new E(owner);
  e->Name = name;
  e->Parent = parent;
  return e;
}

}  // namespace

Tfrm_grid::Tfrm_grid(cpp::PluginBase* plugin, GridFormSource* s) : Window(plugin), source(s) {
  // Every handler dereferences source without checking it, so a null source is refused here.
  if (!source) throw Exception(u"null");
  Name = u"frm_grid";
  BorderStyle = bsNone;
  Align = alClient;
  ClientWidth = 451;
  ClientHeight = 320;
  Font->Name = u"Tahoma";
  Font->Height = -11;

  grid = new MX_tree_grid(this);
  grid->Name = u"grid";
  grid->Parent = this;
  grid->Align = alClient;
  grid->BorderStyle = bsNone;
  grid->DefaultColWidth = 64;
  grid->DefaultRowHeight = 24;
  grid->DefaultDrawing = false;
  grid->DblClickActivateEditor = true;
  // Each grid event forwards to a member handler, except double clicks, which go straight to the
  // source.
  grid->OnCellData = [this](TObject* o, GridCellData& d) { gridCellData(o, d); };
  grid->OnCellFinish = [this](TObject* o, TCanvas* c, const TRect& r, GridCellData& d) { gridCellFinish(o, c, r, d); };
  grid->OnClickHead = [this](TObject* o, int c, int r) { gridClickHead(o, c, r); };
  grid->OnBeforeMouseDown = [this](TObject* o, TMouseButton b, TShiftState sh, int x, int y) {
    gridBeforeMouseDown(o, b, sh, x, y);
  };
  grid->OnCheckboxClick = [this](TObject* o, GridCellData& d) { gridCheckboxClick(o, d); };
  grid->OnSelectCellEx = [this](TObject* o, GridSelectCell& sc) { gridSelectCellEx(o, sc); };
  grid->OnBeforeDblClick = [this](TObject* o) { source->doubleClick(o); };
  grid->OnGetEditor = [this](TObject* o, int id, int r, TWinControl*& e) { gridGetEditor(o, id, r, e); };

  // These four editors are made once and shared by all cells; per cell, gridGetEditor decides
  // which one the grid uses.
  edt_string = editor<MX_line_edit>(this, grid, u"edt_string");
  edt_string->OnExit = [this](TObject* o, bool&) { edt_stringExit(o); };
  edt_int = editor<MX_number_edit>(this, grid, u"edt_int");
  edt_int->SetCharRange(u"0123456789");
  edt_int->SetText(u"0");
  edt_int->OnExit = [this](TObject* o, bool&) { edt_intExit(o); };
  edt_combo = editor<MX_combo>(this, grid, u"edt_combo");
  edt_combo->OnCloseUp = [this](TObject* o) { closeUp(o); };
  edt_combo->OnEnter = [this](TObject* o) { edt_comboEnter(o); };
  edt_combo->OnExit = [this](TObject* o) { edt_comboExit(o); };
  edt_date = editor<MX_date_picker>(this, grid, u"edt_date");
  edt_date->OnCloseUp = [this](TObject* o) { closeUp(o); };
  edt_date->OnEnter = [this](TObject* o) { edt_dateEnter(o); };
  edt_date->OnExit = [this](TObject* o) { edt_dateExit(o); };
  images = new TcxImageList(this);
  images->Name = u"images";
  // The glyphs must exist before reload hands the image list to the grid.
  makeGlyphs();
  color_dlg = new TColorDialog(this);
  color_dlg->Name = u"color_dlg";

  checkFollowsSelection = false;
  grid->init_grid(&kInit, kColumns, nullptr, false);
  grid->setShowButtonAndMenu(false);
  grid->setUseChecks(false);
  grid->UseChecksOptions = TChecksOptions{ucDrawSelected};
  // These set default editors for grid columns 1 to 4; gridGetEditor still answers for each cell
  // according to its column type.
  grid->setColEditors(1, edt_string);
  grid->setColEditors(2, edt_int);
  grid->setColEditors(3, edt_combo);
  grid->setColEditors(4, edt_date);
  // Only the first maxColumns source columns are shown; a source with 3 columns fills grid columns
  // 1 to 3, each with its caption, its alignment and a width fitted to its mask and caption.
  const int columns = static_cast<int>(std::min<unsigned>(source->columnCount(), maxColumns));
  for (int i = 0; i < columns; ++i) {
    grid->setColHidden(i + 1, false);
    MX_column* c = grid->Columns()->item(i + 1);
    String caption, mask;
    source->columnCaption(caption, i);
    source->columnMask(mask, i);
    c->Caption = caption;
    c->Align = source->columnAlign(i);
    grid->setColWidths(i + 1, grid->FindColWidth(mask, caption, 5));
  }
  checkState = 0;
}

// Every standard grid shares the check images. If they still refer to this form's image list, they
// are reset so that no grid draws from a list being destroyed with the form.
Tfrm_grid::~Tfrm_grid() {
  if (MX_standard_grid::CheckboxImages.list == images) MX_standard_grid::CheckboxImages = CheckboxImagesSet{};
}

// Adds three 13-by-13 glyphs in this order: an empty box at 0, a box with a two-pixel-thick tick
// at 1, and a box with a filled grey square at 2. reload passes these indices to
// CheckboxImagesSet.
void Tfrm_grid::makeGlyphs() {
  images->Width = 13;
  images->Height = 13;
  for (int state = 0; state < 3; ++state) {
    TBitmap b;
    b.SetSize(13, 13);
    TCanvas* c = b.Canvas;
    c->Brush->Color = clWindow;
    c->Pen->Color = clGray;
    c->Rectangle(0, 0, 13, 13);
    if (state == 1) {
      c->Pen->Color = clWindowText;
      for (int w = 0; w < 2; ++w) {
        c->MoveTo(3, 6 + w);
        c->LineTo(5, 8 + w);
        c->LineTo(10, 3 + w);
      }
    } else if (state == 2) {
      c->Brush->Color = clGray;
      c->FillRect(TRect(3, 3, 10, 10));
    }
    images->Add(&b, nullptr);
  }
}

bool Tfrm_grid::isDataRow(int row) const { return row >= 0 && static_cast<unsigned>(row) < source->rowCount(); }

bool Tfrm_grid::isDataCell(int row, int column) const {
  // Source columns at or beyond maxColumns have no grid column, so they never count as data cells.
  return isDataRow(row) && column >= 0 && static_cast<unsigned>(column) < source->columnCount() && column < maxColumns;
}

// The editor exit handlers write back only when this answers true, so leaving an editor on the
// header or past the source's columns changes nothing.
bool Tfrm_grid::currentCell(int& row, int& column) const {
  row = currentDataRow();
  column = dataColumn(grid->GetCol());
  return isDataCell(row, column);
}

// Tells the source whether any row is checked, which data row is current, and whether checks
// moved.
void Tfrm_grid::notifyChanged(bool checkMoved) { source->changed(checkState != 0, currentDataRow(), checkMoved); }

void Tfrm_grid::reload() {
  MX_standard_grid::CheckboxImages = CheckboxImagesSet{images, 1, 0, 2};
  const unsigned rows = source->rowCount();
  // At least one body row is kept even for an empty source, so the grid then has its fixed rows
  // plus 1. With fewer than two rows there is nothing to order, so the sort mark is removed.
  grid->SetRowCount(grid->GetFixedRows() + static_cast<int>(std::max(rows, 1u)));
  if (rows < 2) clearSort();
  updateCheckState();
  grid->UpdateView();
  notifyChanged(false);
}

void Tfrm_grid::updateCheckState() {
  const unsigned rows = source->rowCount();
  if (rows == 0) {
    checkState = 0;
    return;
  }
  unsigned checked = 0;
  for (unsigned r = 0; r < rows; ++r)
    if (source->isChecked(static_cast<int>(r))) ++checked;
  // For example, 3 of 5 rows checked gives 2, 5 of 5 gives 1, and none gives 0.
  checkState = checked == 0 ? 0 : checked == rows ? 1 : 2;
}

void Tfrm_grid::checkAll(bool value) {
  const unsigned rows = source->rowCount();
  for (unsigned r = 0; r < rows; ++r) source->setChecked(static_cast<int>(r), value);
  checkState = rows == 0 ? 0 : (value ? 1 : 0);
}

// Flips every row's check. All becomes none and none becomes all, while the mixed state 2 stays 2
// because its complement is mixed as well. The state from before the flip is returned.
int Tfrm_grid::invertChecks() {
  const int previous = checkState;
  const unsigned rows = source->rowCount();
  for (unsigned r = 0; r < rows; ++r) source->setChecked(static_cast<int>(r), !source->isChecked(static_cast<int>(r)));
  if (checkState == 0) checkState = 1;
  else if (checkState == 1) checkState = 0;
  return previous;
}

void Tfrm_grid::clearSort() { grid->setSortColNumber(-1); }

void Tfrm_grid::sortBy(int column) {
  if (column >= 0 && static_cast<unsigned>(column) < source->columnCount()) {
    grid->setSortColNumber(column + 1);
    grid->setSortColType(sctUp);
  } else {
    grid->setSortColNumber(-1);
  }
}

void Tfrm_grid::selectRow(int row) {
  const int last = grid->GetRowCount() - 1;
  grid->setRow(std::min(row, last) + 1);
}

// Header cells show checkState as a box in column 0 and the source's caption above each data
// column. In body rows, alignment, editor and content follow the column type, and text, colours
// and style come from the source.
void Tfrm_grid::gridCellData(TObject*, GridCellData& d) {
  const int column = dataColumn(d.col);
  const unsigned columns = source->columnCount();
  if (d.row == 0) {
    if (d.col == 0) {
      d.addFlags(gcfCheckBox);
      d.checkState = static_cast<unsigned char>(checkState);
    } else if (column >= 0 && static_cast<unsigned>(column) < columns) {
      source->columnCaption(d.text, column);
    }
    return;
  }
  const int row = dataRow(d.row);
  if (!isDataRow(row)) return;
  if (d.col == 0) {
    d.addFlags(gcfCheckBox);
    d.checkState = source->isChecked(row) ? 1 : 0;
  } else if (isDataCell(row, column)) {
    GridFormCellText cell;
    const int type = source->columnType(column);
    switch (type) {
      case gfcInteger:
        d.addTextFormat(DT_RIGHT);
        source->cellText(row, column, cell);
        break;
      case gfcDate:
        d.addTextFormat(DT_CENTER);
        source->cellText(row, column, cell);
        break;
      case gfcCheck:
        d.addFlags(gcfCheckBox);
        d.checkState = source->getValue(row, column) != 0 ? 1 : 0;
        break;
      case gfcColor:
        cell.text = u"...";
        d.addTextFormat(DT_CENTER);
        // When the cell is wanted for editing, the colour dialog is not opened here but posted to
        // the form. WndProc then receives the grid row and column and calls pickColor once the
        // grid has finished this query.
        if (d.forEditor) PostMessageW(Handle, messageColor, static_cast<WPARAM>(d.row), static_cast<LPARAM>(d.col));
        break;
      default:
        source->cellText(row, column, cell);
        break;
    }
    d.text = cell.text;
    // kGridFormNoColor marks a colour the source leaves to the grid's default.
    if (cell.textColor != kGridFormNoColor) d.textColor = static_cast<TColor>(cell.textColor);
    if (cell.backgroundColor != kGridFormNoColor) d.backgroundColor = static_cast<TColor>(cell.backgroundColor);
    if (cell.italic) d.addFlags(gcfItalic);
    if (cell.bold) d.addFlags(gcfBold);
    const bool editable = source->isEditable(row, column);
    if (editable) d.setEditable();
    else d.setReadOnly();
    d.checkEnabled = editable;
    if (d.forEditor) {
      // The shared combo's style follows the cell. A text column with a list lets the user type
      // over the list (csDropDown), and a list column allows only its items (csDropDownList). The
      // style is changed only when it differs.
      if (type == gfcText && source->hasList(row, column)) {
        if (edt_combo->Style != csDropDown) edt_combo->Style = csDropDown;
      } else if (type == gfcList) {
        if (edt_combo->Style != csDropDownList) edt_combo->Style = csDropDownList;
      }
    }
  }
  // Only body rows that are data rows reach this point. The current grid row is drawn as selected,
  // and checked rows are drawn as highlighted.
  if (d.row == grid->GetRow()) d.addFlags(gcfSelected);
  if (source->isChecked(row)) d.addFlags(gcfHighlighted);
}

// Runs after the default painting. A colour cell holding a set colour gets a grey-outlined swatch
// inset 2 pixels on each side, while an unset colour keeps only the "..." text.
void Tfrm_grid::gridCellFinish(TObject*, TCanvas* canvas, const TRect& rect, GridCellData& d) {
  const int row = dataRow(d.row), column = dataColumn(d.col);
  if (d.row < grid->GetFixedRows() || !isDataCell(row, column) || source->columnType(column) != gfcColor) return;
  const std::int32_t value = source->getValue(row, column);
  if (!isSetColor(value)) return;
  canvas->Brush->Style = bsSolid;
  // The low 24 bits hold the colour, and the top byte only marks it as set.
  canvas->Brush->Color = static_cast<TColor>(value & 0xFFFFFF);
  canvas->Pen->Style = psSolid;
  canvas->Pen->Color = clGray;
  canvas->Rectangle(rect.Left + 2, rect.Top + 2, rect.Right - 2, rect.Bottom - 2);
}

// A null editor leaves the cell uneditable. This covers header rows, cells outside the source, and
// colour and check columns; a text column with a list gets the combo so that a value can be picked
// or typed.
void Tfrm_grid::gridGetEditor(TObject*, int colId, int row, TWinControl*& editor) {
  editor = nullptr;
  const int r = dataRow(row), column = dataColumn(colId);
  if (row < grid->GetFixedRows() || !isDataCell(r, column)) return;
  switch (source->columnType(column)) {
    case gfcText: editor = source->hasList(r, column) ? static_cast<TWinControl*>(edt_combo) : edt_string; break;
    case gfcList: editor = edt_combo; break;
    case gfcInteger: editor = edt_int; break;
    case gfcDate: editor = edt_date; break;
    default: break;
  }
}

void Tfrm_grid::edt_stringExit(TObject*) {
  int row, column;
  if (currentCell(row, column)) source->setText(row, column, edt_string->Text);
}

void Tfrm_grid::edt_intExit(TObject*) {
  int row, column;
  // The number is truncated toward zero before it is stored as a 32-bit value.
  if (currentCell(row, column)) source->setValue(row, column, static_cast<std::int32_t>(std::trunc(edt_int->get_value())));
}

// The shared combo is refilled from the source for this cell on every entry, with updates batched
// so the items are not redrawn one by one. For list columns the stored index is then selected, and
// the drop-down opens at once.
void Tfrm_grid::edt_comboEnter(TObject*) {
  int row, column;
  if (!currentCell(row, column)) return;
  TStrings* items = edt_combo->Items;
  items->BeginUpdate();
  items->Clear();
  source->listItems(row, column, items);
  items->EndUpdate();
  if (source->columnType(column) == gfcList) edt_combo->ItemIndex = source->getIndex(row, column);
  edt_combo->DroppedDown = true;
}

void Tfrm_grid::edt_comboExit(TObject*) {
  int row, column;
  if (!currentCell(row, column)) return;
  // A list column stores the picked index, and any other column stores the combo's text.
  if (source->columnType(column) == gfcList) source->setIndex(row, column, edt_combo->ItemIndex);
  else source->setText(row, column, edt_combo->Text);
}

void Tfrm_grid::edt_dateEnter(TObject*) {
  int row, column;
  if (currentCell(row, column)) edt_date->SetDate(source->getValue(row, column));
  // Sending F4 opens the picker's calendar just as the key would.
  SendMessageW(edt_date->Handle, WM_KEYDOWN, VK_F4, 0);
}

void Tfrm_grid::edt_dateExit(TObject*) {
  int row, column;
  // The fractional part of the picked date is dropped, so only the whole day number is stored.
  if (currentCell(row, column)) source->setValue(row, column, static_cast<std::int32_t>(std::trunc(edt_date->GetDate())));
}

// Focus returns to the grid through a posted message, after the drop-down has finished closing.
void Tfrm_grid::closeUp(TObject*) { PostMessageW(Handle, messageFocusGrid, 0, 0); }

void Tfrm_grid::pickColor(int gridRow, int gridColumn) {
  const int row = dataRow(gridRow), column = dataColumn(gridColumn);
  // The cell is checked again because it arrives through a posted message. A cancelled dialog
  // leaves the stored value unchanged.
  if (gridRow < grid->GetFixedRows() || !isDataCell(row, column) || source->columnType(column) != gfcColor) return;
  color_dlg->Color = static_cast<TColor>(source->getValue(row, column) & 0xFFFFFF);
  if (!color_dlg->Execute(Handle)) return;
  // Black too gets the top byte, so that it reads as a set colour.
  source->setValue(row, column, static_cast<std::int32_t>(0xFF000000u | (static_cast<std::uint32_t>(color_dlg->Color) & 0xFFFFFF)));
  grid->InvalidateCell(gridColumn, gridRow);
}

void Tfrm_grid::WndProc(TMessage& m) {
  if (m.Msg == messageColor) {
    pickColor(static_cast<int>(m.WParam), static_cast<int>(m.LParam));
  } else if (m.Msg == messageFocusGrid) {
    if (grid->Visible) focusControl(grid);
  } else {
    Window::WndProc(m);
  }
}

// A check in a data column toggles that cell's value between 0 and 1 and reports nothing more. In
// the check column, a body row toggles that row. The header box inverts every check on a right or
// middle click; otherwise it clears all rows when any is checked and checks all rows when none is.
void Tfrm_grid::gridCheckboxClick(TObject*, GridCellData& d) {
  const unsigned rows = source->rowCount();
  if (d.col != 0) {
    const int row = dataRow(d.row), column = dataColumn(d.col);
    if (d.row >= grid->GetFixedRows() && isDataCell(row, column))
      source->setValue(row, column, source->getValue(row, column) == 0 ? 1 : 0);
    return;
  }
  if (d.row >= grid->GetFixedRows()) {
    const int row = dataRow(d.row);
    if (!isDataRow(row)) return;
    source->setChecked(row, !source->isChecked(row));
    updateCheckState();
  } else if (d.checkButton == gcbRight || d.checkButton == gcbMiddle) {
    invertChecks();
  } else if (checkState != 0) {
    checkAll(false);
  } else {
    checkAll(true);
    if (rows == 0) checkState = 0;
  }
  notifyChanged(true);
  grid->Invalidate();
}

// Clicks outside the check column set checks the way a list sets its selection. Shift checks every
// row between the current row and the clicked one, so current row 2 and a click on row 5 check
// rows 2 to 5 and keep other checks. Ctrl toggles the clicked row, and a plain click leaves only
// the clicked row checked.
void Tfrm_grid::gridBeforeMouseDown(TObject*, TMouseButton, TShiftState shift, int x, int y) {
  int col = -1, gridRow = -1;
  grid->MouseToCell(x, y, col, gridRow);
  if (col == 0) return;
  const int row = dataRow(gridRow);
  if (gridRow >= grid->GetFixedRows() && isDataRow(row)) {
    if (shift.Contains(ssShift)) {
      const int rows = static_cast<int>(source->rowCount());
      const int from = std::clamp(std::min(currentDataRow(), row), 0, rows - 1);
      const int to = std::clamp(std::max(currentDataRow(), row), 0, rows - 1);
      for (int r = from; r <= to; ++r) source->setChecked(r, true);
    } else if (shift.Contains(ssCtrl)) {
      source->setChecked(row, !source->isChecked(row));
    } else {
      checkAll(false);
      source->setChecked(row, true);
    }
    updateCheckState();
  }
  notifyChanged(true);
  grid->Invalidate();
}

// A sortable column's header sorts by that column ascending, and clicking the same header again
// reverses the direction. With fewer than two rows the sort mark is removed and the source is not
// asked to sort.
void Tfrm_grid::gridClickHead(TObject*, int col, int) {
  if (col <= 0 || !source->canSort(col - 1)) return;
  if (source->rowCount() < 2) {
    grid->setSortColNumber(-1);
    return;
  }
  if (grid->getSortColNumber() == col) {
    grid->setSortColType(grid->getSortColType() == sctDown ? sctUp : sctDown);
  } else {
    grid->setSortColNumber(col);
    grid->setSortColType(sctUp);
  }
  source->sort(col - 1, grid->getSortColType() == sctUp);
  grid->Invalidate();
}

// Both the old and new rows are repainted so that the selected-row flag moves. With
// checkFollowsSelection on, selection changes of cause 2 or 3 move the check along with the row.
// The source is told only when the row actually changed.
void Tfrm_grid::gridSelectCellEx(TObject*, GridSelectCell& s) {
  grid->InvalidateRow(s.oldRow);
  grid->InvalidateRow(s.newRow);
  bool moved = false;
  if (checkFollowsSelection && (s.cause == 2 || s.cause == 3)) {
    if (isDataRow(dataRow(s.oldRow))) source->setChecked(dataRow(s.oldRow), false);
    if (isDataRow(dataRow(s.newRow))) source->setChecked(dataRow(s.newRow), true);
    moved = true;
    updateCheckState();
  }
  if (s.oldRow != s.newRow) source->changed(checkState != 0, dataRow(s.newRow), moved);
}

}  // namespace vcl_mx
