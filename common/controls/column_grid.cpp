/*
 * Keeps a column grid's columns in two directions: ids_[g] is the id (description index) of the
 * column at grid position g, cols_[id] its current position, and widths_[id] its last shown width,
 * so a hidden column (width -1) can come back at its old size. init_grid fills the descriptions,
 * sizes and hides the columns, then reads the saved layout, and width changes and destruction
 * write it back. Moves, exchanges and the reset rebuild both maps and put editors, the sort column
 * and the align column back by id. Selection, arrow keys and the header button's four-entry menu
 * skip hidden cells, and an accessibility object is made on first request.
 */
#include "common/controls/column_grid.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include <Forms.hpp>
#include <oleacc.h>

#include "common/base/localization.h"
#include "common/controls/grid_accessible.h"
#include "common/controls/grids_config.h"

// Switches shared by every grid: caption localization in init_grid, the accessibility object in
// WndProc, and whether the export entry is enabled.
bool MX_column_grid::EnableColumnLocalization = false;
bool MX_column_grid::EnableAccessibility = true;
bool MX_column_grid::EnableExport = true;
MX_save_dialog* MX_column_grid::SaveDialog = nullptr;
TCustomImageList* MX_column_grid::Images = nullptr;
config::GridsConfig* MX_column_grid::GridsConfig = nullptr;

// --- column descriptions ---------------------------------------------------------------------
MX_columns::MX_columns(MX_column_grid* owner) : TOwnedCollection(owner, ItemClass<MX_column>()), grid_(owner) {}

// Null when the item sits in no collection or in one that is not an MX_columns.
MX_column_grid* MX_column::grid() const {
  auto* c = dynamic_cast<MX_columns*>(GetCollection());
  return c ? c->grid() : nullptr;
}

// Hiding also hides the grid column, with the item's index as its id. Showing only records the
// flag and leaves the grid column as it is.
void MX_column::setVisible(bool v) {
  visible_ = v;
  if (!v)
    if (MX_column_grid* g = grid()) g->setColHidden(GetIndex(), true);
}

// Copies every description field from another MX_column; any other source goes to the base Assign.
void MX_column::Assign(TPersistent* Source) {
  auto* c = dynamic_cast<MX_column*>(Source);
  if (!c) return TCollectionItem::Assign(Source);
  Id = c->Id;
  Caption = c->Caption;
  Mask = c->Mask;
  Width = c->Width;
  Hidden = c->Hidden;
  Disabled = c->Disabled;
  Align = c->Align;
  Hint = c->Hint;
  Editor = c->Editor;
  visible_ = c->visible_;
  Tag = c->Tag;
}

// For example "Name (###) = Edit1"; with no editor the text ends after "= ".
UnicodeString MX_column::GetDisplayName() const {
  return Caption + u" (" + Mask + u") = " + (Editor ? Editor->Name : UnicodeString());
}

// --- construction ----------------------------------------------------------------------------
MX_column_grid::MX_column_grid(TComponent* AOwner) : MX_editors_grid(AOwner), columns_(new MX_columns(this)) {
  // Builds identity maps and widths for the columns the base grid starts with, before any
  // description is given.
  setColCount(GetColCount());
  menu_ = new TPopupMenu(this);
  menu_->AutoHotkeys = maManual;
  // The order is the menu index that onMenuClick switches on and popupGridMenu adjusts: 0 chooser,
  // 1 export, 2 one-row list, 3 adjust sizes.
  const int texts[] = {loc::grid_choose_columns, loc::grid_export_into_file, loc::grid_one_row_list,
                       loc::grid_adjust_col_size};
  for (int i = 0; i < 4; ++i) {
    auto* item = new TMenuItem(menu_);
    item->Caption = localizedText(texts[i]);
    item->OnClick = [this](TObject* s) { onMenuClick(s); };
    menu_->Items->Add(item);
  }
  // The chooser entry stays hidden until init_grid shows it.
  menuItem(0)->Visible = false;
  if (!EnableExport) {
    menuItem(1)->Enabled = false;
    menuItem(1)->Action = nullptr;
  }
}

MX_column_grid::~MX_column_grid() {
  // Runs first, while the maps and descriptions still exist.
  WriteColumnsToConfig();
  // The accessibility object drops its links to this grid and window before the grid releases its
  // reference.
  if (accessible_) {
    accessible_->forgetGrid();
    accessible_->attach(nullptr);
    accessible_->Release();
  }
  delete columns_;
}

// Null for an index outside the items; the fixed indexes 0 to 3 rely on the four items the
// constructor adds.
TMenuItem* MX_column_grid::menuItem(int i) const {
  return i >= 0 && i < menu_->Items->Count ? menu_->Items->GetItem(i) : nullptr;
}

void MX_column_grid::setColCount(int n) { SetColCount(n); }

// Any change of the count resets the maps to identity, dropping earlier reordering: with 3 columns
// ids_ and cols_ become {0,1,2}, and widths_ takes the current widths.
void MX_column_grid::SetColCount(int n) {
  MX_editors_grid::SetColCount(n);
  n = GetColCount();
  ids_.assign(n, 0);
  cols_.assign(n, 0);
  widths_.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    ids_[i] = cols_[i] = i;
    widths_[i] = GetColWidth(i);
  }
}

// rows must hold init->colCount entries. Null strings become empty, and captions go through
// localize only when EnableColumnLocalization is set. The final call updates the view.
void MX_column_grid::init_grid(const INIT_GRID* init, const GRID_COLUMN* rows) {
  columns_->Clear();
  for (int i = 0; i < init->colCount; ++i) {
    MX_column* c = columns_->add();
    const GRID_COLUMN& r = rows[i];
    c->Id = r.id ? r.id : "";
    UnicodeString caption = r.caption ? r.caption : u"";
    c->Caption = EnableColumnLocalization ? UnicodeString(localize(AnsiString(caption).c_str(), caption.c_str())) : caption;
    c->Mask = r.mask ? r.mask : u"";
    c->Width = r.width;
    c->Hidden = r.hidden;
  }
  init_grid(init, false);
}

// The default width of a column: the wider of its mask (data font) and caption (header font).
int MX_column_grid::measureText(int styleRow, const UnicodeString& text) {
  // Empty text measures 0 without touching the canvas. Otherwise DT_CALCRECT measures one line
  // with the style row's font, '&' kept literal, in an unbounded rectangle.
  if (text.IsEmpty()) return 0;
  TCanvas* canvas = bitmap->Canvas;
  canvas->Font->Assign(getMxFont(textElems()[styleRow].fontIndex)->font);
  RECT r{0, 0, INT_MAX / 2, INT_MAX / 2};
  DrawTextW(canvas->Handle, text.c_str(), text.Length(), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return static_cast<int>(r.right - r.left);
}

int MX_column_grid::defaultWidth(int id) {
  MX_column* c = columns_->item(id);
  // Column 0 gets room for the header button plus one pixel, which invokeCellDataEvent keeps
  // clear. Other columns get 21 only with widenColumns: a 40-pixel mask and a 55-pixel caption
  // give 76.
  int extra = id == 0 ? buttonWidth_ + 1 : init_.widenColumns ? 21 : 0;
  return std::max(measureText(9, c->Mask), measureText(1, c->Caption)) + extra;
}

int MX_column_grid::FindColWidth(const UnicodeString& mask, const UnicodeString& caption, int extra) {
  // With the margin a cell keeps around its text.
  auto shown = [this](int styleRow, const UnicodeString& text) {
    return measureText(styleRow, text) + getMxFont(textElems()[styleRow].fontIndex)->averageCharWidth;
  };
  // The extra goes to the caption side only: mask 50, caption 30, average char 7 and extra 20 give
  // max(57, 57) = 57.
  return std::max(shown(9, mask), shown(1, caption) + extra);
}

void MX_column_grid::init_grid(const INIT_GRID* init, bool noUpdate) {
  // The form's handler is taken off while the layout changes, so SetCol and row changes don't
  // reach it, and it is restored at the end.
  TSelectCellEvent formHandler = OnSelectCell;
  OnSelectCell = nullptr;
  DontUpdateView();
  setAlignColNumber(-1);
  init_ = *init;
  // Terminates the fixed-size name, so a name that fills the array still converts.
  init_.name[sizeof(init_.name) - 1] = 0;
  Id = UnicodeString(AnsiString(init_.name));
  // At least one column; blank descriptions are added so every grid column has one.
  int n = std::max(1, init_.colCount);
  while (columns_->Count < n) columns_->add();
  setColCount(n);
  // the platform keeps a row below the fixed ones: a description with header rows only keeps them
  SetRowCount(std::max({1, init_.rowCount, init_.fixedRows + 1}));
  setFixedCols(init_.fixedCols);
  if (init_.fixedRows >= 0 && init_.fixedRows < GetRowCount()) SetFixedRows(init_.fixedRows);
  for (int i = 0; i < n; ++i) {
    MX_column* c = columns_->item(i);
    // An empty id becomes the column's index as text, for example "3".
    if (c->Id.IsEmpty()) c->Id = AnsiString(std::to_string(i).c_str());
    // A zero width is measured and stored back into the description.
    if (c->Width == 0) c->Width = defaultWidth(i);
    setColWidths(i, c->Width);
    setColHidden(i, c->Hidden);
    if (i == init_.alignColId) AlignColMinWidth = c->Width;
  }
  SetDefaultRowHeight();
  setAlignColId(init_.alignColId);
  setUseChecks(true);
  UseChecksOptions = TChecksOptions{ucDrawCheck, ucDrawSelected};
  SetOptions(TGridOptions{goVertLine, goHorzLine, goColSizing, goEditing, goThumbTracking});
  // From here the maps apply in get_col_id and get_col_nr, and setFixedCols looks past hidden
  // columns; the saved layout is read under these rules.
  initialized_ = true;
  ReadColumnsFromConfig();
  for (int i = 0; i < n; ++i)
    if (TWinControl* e = columns_->item(i)->Editor) setColEditorsById(i, e);
  setMenuColsVisible(true);
  // Selects the first shown column after the fixed ones, if there is one.
  int first = GetFirstVisibleCol(-1);
  if (first >= GetFixedCols() && first < GetColCount()) SetCol(first);
  OnSelectCell = formHandler;
  if (!noUpdate) UpdateView();
}

// --- ids and positions -----------------------------------------------------------------------
int MX_column_grid::get_col_id(int g) const {
  // Before initialization, and for -2, the value passes through unchanged; an out-of-range
  // position gives -1.
  if (!initialized_ || g == -2) return g;
  return g >= 0 && g < static_cast<int>(ids_.size()) ? ids_[g] : -1;
}

int MX_column_grid::get_col_nr(int id) const {
  if (!initialized_ || id == -2) return id;
  return id >= 0 && id < static_cast<int>(cols_.size()) ? cols_[id] : -1;
}

void MX_column_grid::setCurrentColId(int id) {
  int g = get_col_nr(id);
  if (g >= 0 && g < GetColCount()) SetCol(g);
}

int MX_column_grid::GetFirstVisibleCol(int id) const {
  // With -1 the search starts at the stored fixed count, else just right of the id's position.
  // Returns 0 when no shown column is found.
  int from = id == -1 ? fixedColsStored_ : get_col_nr(id) + 1;
  for (int g = std::max(0, from); g < GetColCount(); ++g)
    if (colWidths_[g] != -1) return g;
  return 0;
}

int MX_column_grid::GetLastVisibleCol(int id) const {
  // Searches leftwards, down to the stored fixed count; 0 when none is shown.
  int from = id == -1 ? GetColCount() - 1 : get_col_nr(id) - 1;
  for (int g = std::min(from, GetColCount() - 1); g >= fixedColsStored_ && g >= 0; --g)
    if (colWidths_[g] != -1) return g;
  return 0;
}

// Counts shown columns from 0, fixed ones included: widths {20,-1,30} with n=1 give 2.
int MX_column_grid::get_visible_col_nr(int n) const {
  if (n < 0) return -1;
  for (int g = 0; g < GetColCount(); ++g)
    if (colWidths_[g] != -1 && n-- == 0) return g;
  return -1;
}

// From column 0 or the first non-fixed column up to the last shown column left of the id, in the
// given row.
TRect MX_column_grid::RectBefore(int id, int row, bool fromColumn0) {
  int left = fromColumn0 ? 0 : fixedColsStored_;
  int right = GetLastVisibleCol(id);
  return BoxRect(left, row, right, row);
}

TRect MX_column_grid::RectAfter(int id, int row) { return BoxRect(GetFirstVisibleCol(id), row, GetColCount() - 1, row); }

// --- widths, hiding, editors -----------------------------------------------------------------
int MX_column_grid::getColWidths(int g) const { return g >= 0 && g < GetColCount() ? GetColWidth(g) : -1; }

// Takes a grid position and stores per id. The layout is written whenever the data is valid, even
// when the width was already the same.
void MX_column_grid::setColWidths(int g, int width) {
  int id = get_col_id(g);
  if (id < 0 || id >= static_cast<int>(widths_.size())) return;
  if (width != widths_[id]) set_width(id, width);
  if (isValidData()) WriteColumnsToConfig();
}

// Takes an id. Data validity is off during the change, so ColWidthsChanged neither records nor
// writes anything. The align column only gets its minimum, because its width is computed;
// exceptions from the base are dropped and validity is restored either way.
void MX_column_grid::set_width(int id, int width) {
  int g = get_col_nr(id);
  if (g < 0 || g >= GetColCount()) return;
  widths_[id] = width;
  bool valid = isValidData();
  setValidData(false);
  try {
    if (g == AlignColNumber) AlignColMinWidth = width;
    else TStringGrid::SetColWidth(g, width);
  } catch (...) {
  }
  setValidData(valid);
}

// An unknown id counts as hidden.
bool MX_column_grid::getColHidden(int id) const {
  int g = get_col_nr(id);
  return g < 0 || g >= GetColCount() || colWidths_[g] == -1;
}

// A shown width is saved before hiding, so 80 hidden and shown again gives 80. Without a known
// width the default is used. The fixed count and the editor's rectangle are then recomputed.
void MX_column_grid::setColHidden(int id, bool hidden) {
  int g = get_col_nr(id);
  if (g < 0 || g >= GetColCount() || id < 0 || id >= static_cast<int>(widths_.size())) return;
  int w = colWidths_[g];
  if (w != -1) widths_[id] = w;
  int shown = widths_[id] >= 0 ? widths_[id] : GetDefaultColWidth();
  TStringGrid::SetColWidth(g, hidden ? -1 : shown);
  applyFixedCols();
  updateEditorRect();
}

bool MX_column_grid::getRowHidden(int row) const { return row >= 0 && row < GetRowCount() && rowHeights_[row] == -1; }

// Showing a row gives it the default height, not its previous one.
void MX_column_grid::setRowHidden(int row, bool hidden) {
  if (row < 0 || row >= GetRowCount()) return;
  SetRowHeight(row, hidden ? -1 : GetDefaultRowHeight());
}

// Always marks the column disabled; the description turns invisible only when it is hidden.
void MX_column_grid::ColDisable(int id, bool hidden) {
  MX_column* c = columns_->item(id);
  if (!c) return;
  setColHidden(id, hidden);
  c->Disabled = true;
  if (hidden) c->setVisible(false);
}

// The shown or hidden state changes only for a disabled column; the description is then visible in
// every case.
void MX_column_grid::ColEnable(int id, bool hidden) {
  MX_column* c = columns_->item(id);
  if (!c) return;
  if (c->Disabled) setColHidden(id, hidden);
  c->Disabled = false;
  c->setVisible(true);
}

void MX_column_grid::setColEditorsById(int id, TWinControl* c) {
  int g = get_col_nr(id);
  if (g >= 0) setColEditors(g, c);
}

// Keeps the requested count. After initialization the platform's count goes to the first shown
// column at or after it: n=1 with column 1 hidden and column 2 shown gives 2.
void MX_column_grid::setFixedCols(int n) {
  fixedColsStored_ = n;
  int target = n;
  if (initialized_) {
    target = -1;
    for (int g = std::max(0, n); g < GetColCount(); ++g)
      if (colWidths_[g] != -1) {
        target = g;
        break;
      }
    if (target < 0) return;  // every column from n on is hidden: the platform's value stays
  }
  if (target != GetFixedCols() && target >= 0 && target < GetColCount()) SetFixedCols(target);
}

void MX_column_grid::applyFixedCols() {
  if (initialized_) setFixedCols(fixedColsStored_);
}

// On: fixed columns end just after the align column, unless it is last (position 2 of 5 gives 3).
// Off: back to the described count.
void MX_column_grid::setAlignColFixed(bool on) {
  if (!initialized_) return;
  int g = get_col_nr(init_.alignColId);
  int target = on && g >= 0 && g != GetColCount() - 1 ? g + 1 : init_.fixedCols;
  if (target >= 0 && target < GetColCount() && target != GetFixedCols()) SetFixedCols(target);
}

// True only while that fixing holds and the align column is not the last shown one.
bool MX_column_grid::getAlignColFixed() const {
  int g = get_col_nr(init_.alignColId);
  return initialized_ && g >= 0 && g + 1 == GetFixedCols() && GetLastVisibleCol(-1) != g;
}

void MX_column_grid::AdjustAllColSizes(int maxRows) {
  // Only shown, non-fixed columns other than the align column are fitted to their cells.
  for (int g = fixedColsStored_; g < GetColCount(); ++g)
    if (colWidths_[g] > 0 && g != AlignColNumber) setColWidths(g, getCellsMaxWidth(g, maxRows));
  MX_standard_grid::recalcAlignColSize(-1);
  recalcAlignColSize(-1);
}

// Takes grid positions. Align sizing is off while ids, editors and (optionally) widths swap;
// exchanging 0 and 2 in {0,1,2} gives ids and cols {2,1,0}. Align and sort columns are found again
// by id, and a fixed align column is fixed again.
void MX_column_grid::ExchangeColumns(int a, int b, bool withWidths) {
  if (a < 0 || b < 0 || a >= GetColCount() || b >= GetColCount() || a == b) return;
  int alignId = getAlignColId(), sortId = getSortColId();
  bool valid = isValidData(), alignFixed = getAlignColFixed();
  dataValid_ = false;
  DenyRepaint();
  AlignColNumber = -1;
  std::swap(ids_[a], ids_[b]);
  cols_[ids_[a]] = a;
  cols_[ids_[b]] = b;
  TWinControl* ea = getColEditors(a);
  TWinControl* eb = getColEditors(b);
  // Each editor loses its grid binding before being set at the other position.
  if (ea) clearGridCapability(ea);
  if (eb) clearGridCapability(eb);
  setColEditors(a, nullptr);
  setColEditors(b, nullptr);
  setColEditors(a, eb);
  setColEditors(b, ea);
  if (withWidths) {
    int wa = colWidths_[a], wb = colWidths_[b];
    TStringGrid::SetColWidth(a, wb);
    TStringGrid::SetColWidth(b, wa);
    int ag = get_col_nr(alignId);
    // The align column's width is computed, so after the swap it goes back to its minimum.
    if (alignId >= 0 && ag >= 0 && colWidths_[ag] != -1) TStringGrid::SetColWidth(ag, std::max(AlignColMinWidth, 0));
  }
  sortColNumber_ = get_col_nr(sortId);
  dataValid_ = valid;
  AllowRepaint();
  applyFixedCols();
  setAlignColId(alignId);
  if (alignFixed) setAlignColFixed(true);
}

void MX_column_grid::ColumnMoved(int from, int to) {
  MX_editors_grid::ColumnMoved(from, to);
  // The base has moved the cells and widths; only the maps and editors follow here.
  if (from == to || !initialized_) return;
  std::vector<TWinControl*> eds;
  saveColEditors(eds);
  // the platform moved the widths already: the ids follow, exchanged from to back towards from
  int step = to > from ? -1 : 1;
  // Moving 1 to 3 in {0,1,2,3}: t=3 gives {0,3,2,1}, t=2 gives {0,2,3,1}.
  for (int t = to; t != from; t += step) {
    std::swap(ids_[from], ids_[t]);
    cols_[ids_[from]] = from;
    cols_[ids_[t]] = t;
  }
  restoreColEditors(eds);
}

// Editors are collected by id, so they can be set again after positions change.
void MX_column_grid::saveColEditors(std::vector<TWinControl*>& editors) const {
  editors.assign(ids_.size(), nullptr);
  for (size_t g = 0; g < ids_.size(); ++g)
    if (ids_[g] >= 0 && ids_[g] < static_cast<int>(editors.size())) editors[ids_[g]] = getColEditors(static_cast<int>(g));
}

void MX_column_grid::restoreColEditors(const std::vector<TWinControl*>& editors) {
  // Every slot is cleared first, so no editor stays at a stale position.
  for (auto& e : editors_) e = nullptr;
  for (size_t id = 0; id < editors.size(); ++id)
    if (editors[id]) setColEditorsById(static_cast<int>(id), editors[id]);
}

// Back to creation order, the described widths (hidden ones -1) and the described align column;
// the sort column is kept by id. The view updates only if the data was valid before.
void MX_column_grid::set_to_default() {
  DenyRepaint();
  bool valid = isValidData();
  dataValid_ = false;
  int sortId = getSortColId();
  std::vector<TWinControl*> eds;
  saveColEditors(eds);
  AlignColNumber = -1;
  for (int i = 0; i < GetColCount(); ++i) ids_[i] = cols_[i] = i;
  restoreColEditors(eds);
  for (int i = 0; i < GetColCount() && i < columns_->Count; ++i) {
    MX_column* c = columns_->item(i);
    widths_[i] = c->Width;
    TStringGrid::SetColWidth(i, c->Hidden ? -1 : c->Width);
  }
  sortColNumber_ = get_col_nr(sortId);
  setAlignColId(init_.alignColId);
  if (MX_column* a = columns_->item(init_.alignColId)) AlignColMinWidth = a->Width;
  applyFixedCols();
  dataValid_ = valid;
  AllowRepaint();
  if (valid) UpdateView();
}

void MX_column_grid::recalcAlignColSize(int clientWidth) {
  // -2 stands for several align columns sharing the width; any other value uses the base sizing.
  if (AlignColNumber != -2) {
    MX_standard_grid::recalcAlignColSize(clientWidth);
    return;
  }
  alignAtMinimum_ = false;
  // The client width less grid lines and the shown non-align columns is shared: 495 less 195
  // leaves 300, giving three columns 100 each, and 301 gives 100, 100, 101.
  int rest = (clientWidth >= 0 ? clientWidth : GetClientWidth()) - GetColCount() * gridLineWidth_;
  std::vector<int> shared;
  for (int g = 0; g < GetColCount(); ++g) {
    MX_column* c = columns_->item(get_col_id(g));
    bool align = c && c->Align;
    if (colWidths_[g] == -1) continue;
    if (align) shared.push_back(g);
    else rest -= colWidths_[g];
  }
  if (shared.empty()) return;
  int n = static_cast<int>(shared.size());
  int each = std::max(AlignColMinWidth, rest / n);
  for (int i = 0; i < n; ++i) {
    // The last column takes the remainder. Each column is at least AlignColMinWidth, and
    // alignAtMinimum_ records that the minimum applied.
    int w = i + 1 < n ? each : std::max(AlignColMinWidth, rest - each * (n - 1));
    if (w == AlignColMinWidth && rest / n < AlignColMinWidth) alignAtMinimum_ = true;
    if (colWidths_[shared[i]] != w) TStringGrid::SetColWidth(shared[i], w);
  }
}

// --- header button and menu ------------------------------------------------------------------
void MX_column_grid::setShowButtonAndMenu(bool v) {
  if (v == showButton_) return;
  showButton_ = v;
  InvalidateCell(0, 0);
}

void MX_column_grid::setButtonWidth(int v) {
  if (v == buttonWidth_) return;
  buttonWidth_ = v;
  InvalidateCell(0, 0);
}

bool MX_column_grid::getMenuColsVisible() const { return menuItem(0)->Visible; }
void MX_column_grid::setMenuColsVisible(bool v) { menuItem(0)->Visible = v; }

bool MX_column_grid::isOnMenuButton(int x, int y) const {
  if (!showButton_ || GetColCount() == 0 || GetRowCount() == 0) return false;
  TRect r = CellRect(0, 0);
  // The button reaches buttonWidth_ pixels, but stops 3 pixels short of the cell's right edge.
  int right = r.Left + std::min(buttonWidth_, r.Width() - 3);
  return x >= r.Left && x <= right && y >= r.Top && y <= r.Bottom;
}

void MX_column_grid::popupGridMenu() {
  if (OnBeforePopupGridMenu) OnBeforePopupGridMenu(this);
  // Export shows only with a save dialog, the size entry follows DblClickAdjustColumnSize, and the
  // menu opens at the header cell's lower-left corner.
  menuItem(1)->Visible = SaveDialog != nullptr;
  menuItem(2)->Checked = getOneLineList();
  menuItem(3)->Visible = DblClickAdjustColumnSize;
  menu_->Images = Images;
  TRect r = CellRect(0, 0);
  TPoint p = ClientToScreen(TPoint(r.Left, r.Bottom));
  menu_->Popup(p.X, p.Y);
}

void MX_column_grid::onMenuClick(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (!item) return;
  switch (item->MenuIndex) {
    case 0: executeColumnDialog(); break;
    case 1: ExportGridToFile(); break;
    case 2: switchOneLineList(); break;
    case 3: AdjustAllColSizes(0); break;
  }
}

void MX_column_grid::switchOneLineList() {
  DontUpdateView();
  setOneLineList(!getOneLineList());
  if (OnOneLineListChanged) OnOneLineListChanged(this);
  UpdateView();
  // The one-row state is written with the layout.
  WriteColumnsToConfig();
}

// Builds a throwaway 10x10 cell at 0,0, typed as header when fixed, and returns its resolved
// colors.
void MX_column_grid::get_default_colors(MX_standard_grid* grid, bool fixed, TEXT_ELEM& out) {
  GridCellData c;
  TGridDrawState st;
  if (fixed) st << gdFixed;
  c.init(grid, 0, 0, TRect(0, 0, 10, 10), st);
  if (fixed) c.cellType = 1;
  c.resolveColors();
  out = c.textElem;
}

// --- cell hooks ------------------------------------------------------------------------------
bool MX_column_grid::initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state) {
  if (col < 0 || col >= GetColCount() || row < 0 || row >= GetRowCount()) return false;
  // Hidden cells are not drawn.
  if (colWidths_[col] == -1 || rowHeights_[row] == -1) return false;
  if (!MX_editors_grid::initCellDrawing(col, row, rect, state)) return false;
  if (initialized_) {
    cell_.colId = get_col_id(col);
    // Header cells show their column's caption, centered both ways, found by id.
    if (row == 0) {
      cell_.cellType = 1;
      cell_.addTextFormat(DT_CENTER | DT_VCENTER);
      if (MX_column* c = columns_->item(cell_.colId)) cell_.text = c->Caption;
    }
  }
  return true;
}

void MX_column_grid::invokeCellDataEvent() {
  MX_editors_grid::invokeCellDataEvent();
  // Header text starts right of the menu button.
  if (cell_.col == 0 && cell_.row == 0 && showButton_ && fixedRows_ > 0) textRect_.Left = buttonWidth_ + 1;
}

void MX_column_grid::finishCellDrawing(TCanvas* canvas, const TRect& rect) {
  if (cell_.col == 0 && cell_.row == 0 && showButton_ && fixedRows_ > 0)
    drawHeaderButton(canvas, TRect(0, 0, buttonWidth_ + 1, rect.Bottom + 1), buttonDown_, colors_);
  MX_editors_grid::finishCellDrawing(canvas, rect);
}

bool MX_column_grid::invokeOnSelectCellEvents(int col, int row) {
  // Handlers get ids, not positions.
  select_.oldColId = getCurrentColId();
  select_.newColId = get_col_id(col);
  return MX_editors_grid::invokeOnSelectCellEvents(col, row);
}

TWinControl* MX_column_grid::getEditorForCell(int col, int row) {
  TWinControl* e = MX_editors_grid::getEditorForCell(col, row);
  if (OnGetEditor) {
    // The handler may replace the editor. An editor bound to another grid is rebound here and
    // hidden.
    OnGetEditor(this, get_col_id(col), row, e);
    if (e) {
      MX_grid_capability* cap = getGridCapability(e);
      if (cap && cap->grid != this) {
        cap->set_grid(this);
        e->Hide();
      }
    }
  }
  return e;
}

// --- keys and selection over hidden cells ----------------------------------------------------
void MX_column_grid::handleArrowsChangeRow(WORD& key) {
  // Before initialization only the base handles the key.
  if (!initialized_) {
    MX_editors_grid::handleArrowsChangeRow(key);
    return;
  }
  // Right on the last shown column wraps to the next row's first; left on the first wraps back,
  // never into fixed rows. The key is consumed.
  if (key == VK_RIGHT && GetCol() == GetLastVisibleCol(-1) && GetRow() + 1 < GetRowCount()) {
    FocusCell(GetFirstVisibleCol(-1), GetRow() + 1, true);
    key = 0;
  } else if (key == VK_LEFT && GetCol() == GetFirstVisibleCol(-1) && GetRow() > fixedRows_) {
    FocusCell(GetLastVisibleCol(-1), GetRow() - 1, true);
    key = 0;
  }
}

// A hidden cell is never selected: the move goes on, in the direction it came from, to the
// nearest shown row or column (past the row's end to the next row's first shown column, and
// back). The target is searched here, so the move that follows lands on a shown cell at once;
// with no shown row or column to go to the selection stays where it is.
bool MX_column_grid::SelectCell(int col, int row) {
  if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return false;
  bool rowSelect = options_.Contains(goRowSelect);
  auto moveTo = [this](int c, int r) {
    if (c >= 0 && r >= 0 && c < GetColCount() && r < GetRowCount() && !(c == GetCol() && r == GetRow()))
      FocusCell(c, r, true);
  };
  // A hidden row is skipped towards the direction of the move, stopping before fixed rows.
  if (rowHeights_[row] == -1) {
    const int step = row < GetRow() ? -1 : 1;
    for (int r = row + step; r >= fixedRows_ && r < GetRowCount(); r += step)
      if (rowHeights_[r] != -1) {
        moveTo(col, r);
        break;
      }
    return false;
  }
  // Row selection skips the column check.
  if (colWidths_[col] == -1 && !rowSelect) {
    bool shown = false;
    // When no non-fixed column is shown, nothing moves.
    for (int g = fixedColsStored_; g < GetColCount() && !shown; ++g) shown = colWidths_[g] != -1;
    if (!shown) return false;
    // The move goes back when the target is left of the current cell, or above it in the same
    // column.
    if (col < GetCol() || (col == GetCol() && row < GetRow())) {
      int c = col - 1;
      while (c >= fixedCols_ && colWidths_[c] == -1) --c;
      if (c >= fixedCols_) moveTo(c, row);
      else if (row > fixedRows_) moveTo(GetLastVisibleCol(-1), row - 1);
      else moveTo(GetFirstVisibleCol(-1), row);
    } else {
      int c = col + 1;
      while (c < GetColCount() && colWidths_[c] == -1) ++c;
      if (c < GetColCount()) moveTo(c, row);
      else if (row + 1 < GetRowCount()) moveTo(GetFirstVisibleCol(-1), row + 1);
      else moveTo(GetLastVisibleCol(-1), row);
    }
    return false;
  }
  // Accessibility events are raised before the base selects.
  notifyWinEvents(col, row);
  return MX_editors_grid::SelectCell(col, row);
}

// --- mouse -----------------------------------------------------------------------------------
void MX_column_grid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A press on the menu button is kept from the base, so it selects nothing; other presses record
  // where a row drag could start.
  if (Button == mbLeft && fixedRows_ > 0 && isOnMenuButton(X, Y)) {
    buttonDown_ = true;
    InvalidateCell(0, 0);
    return;
  }
  pressY_ = Y;
  TGridCoord c = MouseCoord(X, Y);
  pressCol_ = c.X;
  pressRow_ = c.Y;
  MX_editors_grid::MouseDown(Button, Shift, X, Y);
}

void MX_column_grid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (buttonDown_) {
    buttonDown_ = false;
    InvalidateCell(0, 0);
    // The menu opens only when the release is still on the button.
    if (isOnMenuButton(X, Y)) {
      if (GetEnabled() && CanFocus()) SetFocus();
      popupGridMenu();
    }
  } else if (gridState_ == gsRowMoving) {
    gridState_ = gsNormal;
    int origin = pressRow_, dest = MouseCoord(X, Y).Y;
    // A drop counts only on a different data row that the handler allows.
    if (dest >= fixedRows_ && dest != origin && EndRowDrag(origin, dest, TPoint(X, Y))) MoveRow(origin, dest);
  }
  MX_editors_grid::MouseUp(Button, Shift, X, Y);
}

void MX_column_grid::MouseMove(TShiftState Shift, int X, int Y) {
  // A drag starts after more than 10 pixels of vertical travel from a data row, with no editor
  // open.
  if (IsMouseDown() && gridState_ != gsRowMoving && options_.Contains(goRowMoving) && std::abs(Y - pressY_) > 10 &&
      !getActiveEditor() && pressRow_ >= fixedRows_) {
    int origin = pressRow_, dest = pressRow_;
    if (BeginRowDrag(origin, dest, TPoint(X, Y))) {
      CancelMouseDown();
      gridState_ = gsRowMoving;
    }
  }
  MX_editors_grid::MouseMove(Shift, X, Y);
}

bool MX_column_grid::BeginRowDrag(int& origin, int& destination, const TPoint& pt) {
  bool allowed = !OnCanDragRow || OnCanDragRow(this, origin, destination);
  // When the left button is no longer down, a button-up is sent at the point.
  if (allowed && !(GetKeyState(VK_LBUTTON) & 0x8000) && HandleAllocated())
    SendMessageW(Handle, WM_LBUTTONUP, 0, MAKELPARAM(pt.X, pt.Y));
  return allowed;
}

bool MX_column_grid::EndRowDrag(int& origin, int& destination, const TPoint&) {
  return !OnCanDropRow || OnCanDropRow(this, origin, destination);
}

// --- sizes -----------------------------------------------------------------------------------
void MX_column_grid::ColWidthsChanged() {
  MX_editors_grid::ColWidthsChanged();
  // With invalid data the base's result is left as it is.
  if (!isValidData()) return;
  for (int g = 0; g < GetColCount(); ++g) {
    if (colWidths_[g] == -1) continue;
    // Shown columns below minColumnWidth are widened, and each shown width is recorded by id. The
    // align column is skipped, because its width is computed.
    if (colWidths_[g] < minColumnWidth) TStringGrid::SetColWidth(g, minColumnWidth);
    int id = get_col_id(g);
    if (id >= 0 && id < static_cast<int>(widths_.size()) && g != AlignColNumber) widths_[id] = colWidths_[g];
  }
  if (initialized_) WriteColumnsToConfig();
}

void MX_column_grid::RowHeightsChanged() { MX_editors_grid::RowHeightsChanged(); }

// --- window ----------------------------------------------------------------------------------
void MX_column_grid::WndProc(TMessage& m) {
  if (m.Msg == WM_GETOBJECT && static_cast<LONG>(m.LParam) == OBJID_CLIENT) {
    // With accessibility off the request is dropped and not passed on; the object is made on the
    // first request and reused after.
    if (!EnableAccessibility) return;
    if (!accessible_) accessible_ = new MX::GridAccessible(this);
    m.Result = LresultFromObject(IID_IAccessible, m.WParam, static_cast<IAccessible*>(accessible_));
    return;
  }
  // Other object requests are dropped as well.
  if (m.Msg == WM_GETOBJECT) return;
  // The context-menu key or Shift+F10 opens the header menu, the menu of the header button,
  // when the rows have no context menu of their own.
  if (m.Msg == WM_CONTEXTMENU && m.LParam == MAKELPARAM(-1, -1) && showButton_ && fixedRows_ > 0 &&
      !getPopupMenu(0)) {
    popupGridMenu();
    return;
  }
  MX_editors_grid::WndProc(m);
}

void MX_column_grid::CreateHandle() {
  MX_editors_grid::CreateHandle();
  // The object follows each new window handle and is detached before one is destroyed.
  if (accessible_) accessible_->attach(Handle);
}

void MX_column_grid::DestroyHandle() {
  if (accessible_) accessible_->attach(nullptr);
  MX_editors_grid::DestroyHandle();
}
