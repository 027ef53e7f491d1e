/*
 * Shows the rows of a reference data sheet in a grid dialog and, once the user confirms one,
 * writes that row into the element data map for a list of viewer objects. assignDataToObjects
 * drives each run: it reapplies the design, rebuilds the grid through initGrid, shows the dialog
 * modally and reads the choice through selectedRow. initGrid sets rowCount, fills the captions
 * through setColumnTitles and hooks gridManualAddCellData. That callback draws every cell on
 * demand from dataSheet, at the grid row minus the fixed header row. DoShow, OnSelectCell and the
 * mouse handler keep one whole reference row selected and in view.
 */
#include "gui/manual_add.h"

#include <algorithm>
#include <iterator>

#include <Controls.hpp>
#include <SysUtils.hpp>

#include "exporter/exporter.h"
#include "shell/helpers.h"
#include "shell/plugin_base.h"
#include "shell/viewer_functions.h"

namespace {

const INIT_GRID kManualGridInit = {TFormManualAdd::kColumns, 2, -2, 1, 1, "GridManualAdd", 1, false};
// The array index is the column id used by item(), headerColor and the cell callback's switch; for
// example, index 6 is Description, which is kDescription.
const GRID_COLUMN kManualGridColumns[TFormManualAdd::kColumns] = {
    {"None", nullptr, nullptr, 15, false},
    {"ElementIFC", u"column.ElementIFC", u"88888888888888888", 0, false},
    {"ClassMoravel", u"column.ClassMoravel", u"88888888888888888", 0, false},
    {"KVTL", u"column.KVTL", u"88888888888", 0, false},
    {"UniclassCode", u"column.UniclassCode", u"888888888888888", 0, false},
    {"UnitOfRef", u"column.UnitOfRef", nullptr, 90, false},
    {"Description", u"column.Description", nullptr, 250, false},
    {"CO2", u"column.CO2", nullptr, 120, false},
    {"H2O", u"column.H2O", nullptr, 120, false},
    {"Energy", u"column.Energy", nullptr, 120, false},
    {"Budget", u"column.Budget", nullptr, 80, false},
    {"UserDefinied1", u"column.UserDefinied1", nullptr, 120, false},
    {"UserDefinied2", u"column.UserDefinied2", nullptr, 120, false},
    {"UserDefinied3", u"column.UserDefinied3", nullptr, 120, false},
};
// Id of the column that takes the grid's remaining width (Align in initGrid). Its least width is
// kDescriptionMinWidth unless its caption needs more.
constexpr int kDescription = 6;
constexpr int kDescriptionMinWidth = 170;
constexpr int kManualFixedRows = 1;
// Above this many ids the viewer's progress bar is shown; at 2000 or fewer the loop runs without
// one.
constexpr int kProgressThreshold = 2000;
// The form's minimum size holds the header plus kLeastRows rows, and the buttons plus
// kLeastGridWidth pixels of grid.
constexpr int kLeastRows = 4;
constexpr int kLeastGridWidth = 200;

// Header background by column id, with neighbouring ids sharing a colour; id 0 and the user
// columns 11 to 13 get kColorNotSet and keep the theme's look.
TColor headerColor(int colId) {
  switch (colId) {
    case 1: case 2: return static_cast<TColor>(0x00A5FF);
    case 3: case 4: return static_cast<TColor>(0x808080);
    case 5: case 6: return static_cast<TColor>(0xFFFF00);
    case 7: case 8: case 9: return static_cast<TColor>(0x008000);
    case 10: return static_cast<TColor>(0x00FFFF);
    default: return kColorNotSet;
  }
}

}  // namespace

// Only builds the controls; the grid stays empty until initGrid, which assignDataToObjects calls
// on every run.
TFormManualAdd::TFormManualAdd(cpp::PluginBase* plugin, DataSheet* data, MoravelMap* map)
    : vcl_mx::Dialog(plugin, nullptr), dataSheet(data), elementData(map) {
  Name = u"FormManualAdd";
  Caption = u"text.ManualAttribution";
  ClientWidth = 700;
  ClientHeight = 361;
  Position = poScreenCenter;
  Font->Name = u"Tahoma";
  Font->Height = -11;

  panelBottom = new MX_Panel(this);
  panelBottom->Parent = this;
  panelBottom->Align = alBottom;
  panelBottom->Height = 37;
  panelBottom->Tag = 2;
  panelButtons = new MX_Panel(this);
  panelButtons->Parent = panelBottom;
  panelButtons->Align = alRight;
  panelButtons->Width = 185;
  panelButtons->Tag = -1;
  buttonOk = new TButton(this);
  buttonOk->Parent = panelButtons;
  buttonOk->ModalResult = mrOk;
  // Enter in the grid confirms its current row.
  buttonOk->Default = true;
  buttonOk->SetBounds(8, 6, 80, 25);
  buttonCancel = new TButton(this);
  buttonCancel->Parent = panelButtons;
  buttonCancel->ModalResult = mrCancel;
  buttonCancel->Cancel = true;
  buttonCancel->SetBounds(96, 6, 80, 25);
  panelLine = new TPanel(this);
  panelLine->Parent = this;
  panelLine->Align = alBottom;
  panelLine->Height = 2;
  panelLine->BevelOuter = bvLowered;

  gridManualAdd = new MX_tree_grid(this);
  gridManualAdd->Name = u"gridManualAdd";
  gridManualAdd->Parent = this;
  gridManualAdd->Align = alClient;
  gridManualAdd->setShowBorder(false);
  gridManualAdd->AlignColMinWidth = kDescriptionMinWidth;
  gridManualAdd->OnDblClick = [this](TObject* s) { gridManualAddDblClick(s); };
  gridManualAdd->OnSelectCell = [this](TObject* s, int col, int row, bool& can) { OnSelectCell(s, col, row, can); };
  gridManualAdd->OnBeforeMouseDown = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
    gridManualAddMouseDown(s, b, shift, x, y);
  };

  buttonOk->Caption = translate(plugin, "text.OK");
  buttonCancel->Caption = translate(plugin, "text.Cancel");
  // OK and Cancel as wide as their captions, beside the grid's least width on the work area.
  const int room = (TRect(Screen->WorkAreaRect).Width() - (Width - ClientWidth) - kLeastGridWidth - 25) / 2;
  for (TButton* b : {buttonOk, buttonCancel}) fitCaptionWidth(b, kButtonPadding, kLeastButton, room);
  // Cancel sits 8 pixels right of OK and the panel holds both plus 9 pixels. initGrid reads this
  // panel width for the minimum form width, so it must be final before then.
  buttonCancel->Left = buttonOk->Left + buttonOk->Width + 8;
  panelButtons->Width = buttonCancel->Left + buttonCancel->Width + 9;
  gridManualAdd->UpdateView();
}

TFormManualAdd::~TFormManualAdd() = default;

void TFormManualAdd::initGrid() {
  MX_tree_grid* grid = gridManualAdd;
  // init_grid applies the shared description first; the calls after it override what the dialog
  // needs differently.
  grid->init_grid(&kManualGridInit, kManualGridColumns, nullptr, false);
  // The dialog's own look over what the description sets: lines, whole rows, no checks.
  grid->SetOptions(TGridOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goRowSelect,
                                goColSizing, goThumbTracking});
  grid->setUseChecks(false);
  grid->Columns()->item(kDescription)->Align = true;
  grid->setShowButtonAndMenu(false);
  // Without a sheet rowCount is 0, and the grid has only its fixed rows.
  rowCount = dataSheet ? static_cast<int>(dataSheet->rows.size()) : 0;
  grid->RowCount = rowCount + grid->FixedRows;
  setColumnTitles();
  // Hooked after RowCount and the captions are set, so the first paint already sees both.
  grid->OnCellData = [this](TObject* s, GridCellData& cell) { gridManualAddCellData(s, cell); };
  // A workbook title wider than its column widens the column, so that no caption is cut.
  for (int id = 1; id < kColumns; ++id) {
    // get_col_nr gives the column's position, negative when the column is absent; hidden user
    // columns are skipped so an empty title widens nothing.
    const int col = grid->get_col_nr(id);
    if (col < 0 || grid->getColHidden(id)) continue;
    const int need = grid->GetCellTextWidth(col, 0);
    // The description column stretches, so its caption raises its minimum width instead of setting
    // a fixed width.
    if (id == kDescription) grid->AlignColMinWidth = std::max(kDescriptionMinWidth, need);
    else if (need > grid->getColWidths(col)) grid->set_width(id, need);
  }
  grid->UpdateView();
  // OK and Cancel whole, beside room for the first columns, above the header and a few rows, and
  // the horizontal scroll bar below them when the columns are wider than the grid at that width.
  const int leastWidth = panelButtons->Width + kLeastGridWidth;
  int columnsWidth = 0;
  for (int col = 0; col < grid->ColCount; ++col) columnsWidth += grid->getColWidths(col);
  // A horizontal scroll bar is counted when the columns exceed the least grid width less a
  // vertical bar; for example, 400 > 385 - 17 adds SM_CYHSCROLL.
  const int bar = columnsWidth > leastWidth - GetSystemMetrics(SM_CXVSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  // One grid line above and below each of the header and the four rows: five lines.
  const int lines = (kLeastRows + 1) * grid->GridLineWidth;
  // For example, header 20, default row 18 and line width 1 give 20 + 72 + 5 + 4 = 101 pixels,
  // plus the bar.
  const int rows = grid->RowHeights[0] + kLeastRows * grid->DefaultRowHeight + lines + 4 + bar;
  // setMinimumSize takes outer sizes, so the frame (Width - ClientWidth, Height - ClientHeight) is
  // added to both client needs.
  setMinimumSize(leastWidth + Width - ClientWidth,
                 panelBottom->Height + panelLine->Height + rows + Height - ClientHeight);
}

void TFormManualAdd::setColumnTitles() {
  // A static empty vector gives the reference something to bind to when there is no sheet; the
  // loops then skip every caption.
  static const std::vector<String> none;
  const std::vector<String>& titles = dataSheet ? dataSheet->columnTitles : none;
  MX_columns* columns = gridManualAdd->Columns();
  // Titles 0 to 9 caption ids 1 to 10; a missing title leaves the description's caption.
  for (int c = 1; c <= 10; ++c)
    if (static_cast<std::size_t>(c - 1) < titles.size()) columns->item(c)->Caption = titles[static_cast<std::size_t>(c - 1)];
  // Titles 10 to 12 belong to the user columns 11 to 13; only a non-empty title shows its column,
  // and userColumnTitles keeps it.
  for (int k = 0; k < 3; ++k) {
    std::size_t t = 10 + static_cast<std::size_t>(k);
    MX_column* column = columns->item(11 + k);
    if (t < titles.size() && !titles[t].IsEmpty()) {
      column->Caption = titles[t];
      userColumnTitles[k] = titles[t];
    } else {
      column->setVisible(false);
    }
  }
}

// Puts goRowSelect back if it was removed and spans the selection over all columns, so a click on
// any cell selects its whole row; canSelect is left as the grid set it.
void TFormManualAdd::OnSelectCell(TObject*, int, int row, bool&) {
  TGridOptions o = gridManualAdd->GetOptions();
  if (!o.Contains(goRowSelect)) gridManualAdd->SetOptions(o << goRowSelect);
  gridManualAdd->Selection = TGridRect{0, row, gridManualAdd->ColCount - 1, row};
}

void TFormManualAdd::gridManualAddMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  // The grey cell before a reference row stands for the row: a click on it makes the row current.
  MX_tree_grid* grid = gridManualAdd;
  const TGridCoord cell = grid->MouseCoord(x, y);
  // Only the fixed indicator columns of real data rows count: the header and the "no data" rows
  // past rowCount are ignored.
  if (button == mbLeft && cell.X >= 0 && cell.X < grid->FixedCols && cell.Y >= grid->FixedRows &&
      cell.Y < grid->FixedRows + rowCount)
    grid->Row = cell.Y;
}

void TFormManualAdd::showCurrentRow() {
  MX_tree_grid* grid = gridManualAdd;
  // Focus goes to the grid even without rows, so the keyboard works in the dialog at once.
  ActiveControl = grid;
  if (rowCount <= 0) return;
  const int first = grid->FixedRows, last = first + rowCount - 1;
  // The grid may keep a row from an earlier run over more rows; for example, with 3 rows first is
  // 1 and last is 3, so Row 7 becomes 3.
  const int row = std::clamp(static_cast<int>(grid->Row), first, last);
  if (row != grid->Row) grid->Row = row;
  grid->Selection = TGridRect{0, row, grid->ColCount - 1, row};
  // In view, whatever the list scrolled to at the last run.
  const int visible = std::max(1, static_cast<int>(grid->VisibleRowCount));
  // A row out of view becomes the last visible line: with 10 visible rows, row 25 sets TopRow to
  // 16. The max(1, ...) keeps TopRow at or before the row when no row counts as visible.
  if (row < grid->TopRow || row >= grid->TopRow + visible) grid->TopRow = std::max(first, row - visible + 1);
}

void TFormManualAdd::DoShow() {
  vcl_mx::Dialog::DoShow();
  // Runs after the base DoShow so the grid is showing when it takes the focus.
  showCurrentRow();
}

void TFormManualAdd::gridManualAddCellData(TObject*, GridCellData& cell) {
  const int c = cell.colId, r = cell.row;
  const int fixedRows = gridManualAdd->FixedRows;
  // Row 0 is the header; any further fixed rows stay blank.
  if (r == 0) {
    cell.addFlags(gcfBold);
    cell.fontSize = 9;
    TColor back = headerColor(c);
    // The caption stays readable on its fixed colour, whatever the theme gives header texts.
    if (back != kColorNotSet) {
      cell.backgroundColor = back;
      // isLight picks black or white text against the header colour.
      cell.textColor = static_cast<TColor>(exporter::isLight(static_cast<std::uint32_t>(back)) ? 0x000000 : 0xFFFFFF);
    }
    // The caption comes from the column, where setColumnTitles put the workbook title.
    if (MX_column* column = gridManualAdd->Columns()->item(c)) cell.text = column->Caption;
    return;
  }
  if (r < fixedRows) return;
  const int i = r - fixedRows;
  // Without a sheet rowCount is 0, so the first test ends the check before dataSheet is read. Rows
  // past the data show the grey "no data" message.
  if (i >= rowCount || static_cast<std::size_t>(i) >= dataSheet->rows.size()) {
    cell.backgroundColor = static_cast<TColor>(0xC0C0C0);
    cell.setMessageRow(translate(plugin, "text.NoData"));
    return;
  }
  const DataRow& row = dataSheet->rows[static_cast<std::size_t>(i)];
  // A row may carry fewer than three user texts; a missing one leaves the cell empty, and a
  // non-empty one is right aligned like the numbers.
  auto user = [&](std::size_t k) {
    if (k < row.userTexts.size()) {
      cell.text = row.userTexts[k];
      if (!cell.text.IsEmpty()) cell.addTextFormat(DT_RIGHT);
    }
  };
  switch (c) {
    case 0: cell.cellType = 3; break;
    case 1: cell.text = row.elementClass; cell.addTextFormat(DT_CENTER); break;
    case 2: cell.text = row.moravelClass; cell.addTextFormat(DT_CENTER); break;
    case 3: cell.text = row.kvtl; break;
    case 4: cell.text = row.uniclass; break;
    case 5: cell.text = unitOfRefText(row.unitOfRef); break;
    case 6: cell.text = row.description; break;
    case 7: cell.text = FloatToStr(row.co2); cell.addTextFormat(DT_RIGHT); break;
    case 8: cell.text = FloatToStr(row.h2o); cell.addTextFormat(DT_RIGHT); break;
    case 9: cell.text = FloatToStr(row.energy); cell.addTextFormat(DT_RIGHT); break;
    case 10: cell.text = FloatToStr(row.budget); cell.addTextFormat(DT_RIGHT); break;
    case 11: user(0); break;
    case 12: user(1); break;
    case 13: user(2); break;
    default: break;
  }
}

const DataRow* TFormManualAdd::selectedRow() {
  // Grid row 1 is reference row 0. Null on the header, past rowCount, or when the sheet has fewer
  // rows than rowCount.
  const int i = gridManualAdd->Row - kManualFixedRows;
  if (i < 0 || i >= rowCount || !dataSheet || static_cast<std::size_t>(i) >= dataSheet->rows.size()) return nullptr;
  return &dataSheet->rows[static_cast<std::size_t>(i)];
}

// The first click of a double click has already made its row current, so this confirms that row as
// OK would.
void TFormManualAdd::gridManualAddDblClick(TObject*) { ModalResult = mrOk; }

bool TFormManualAdd::assignDataToObjects(const std::vector<viewer::ObjectId>& ids, bool overwrite) {
  // The viewer's theme may have changed since the last run.
  applyDesign();
  // Rebuilt on every run, so the grid follows the sheet's current rows and titles.
  initGrid();
  // The map takes the reference data's user-column titles only once a row is chosen: a
  // cancelled dialog changes nothing. Nothing is written when the model the dialog was opened
  // over went meanwhile.
  const unsigned model = plugin->modelGeneration;
  if (ShowModal() != mrOk || plugin->modelGeneration != model) return false;
  const DataRow* chosen = selectedRow();
  if (!chosen) return false;
  // The loop works on its own copy of the chosen row, not on a pointer into the sheet.
  const DataRow row = *chosen;
  const int id = pluginId;
  const std::size_t n = ids.size();
  const bool bar = n > static_cast<std::size_t>(kProgressThreshold);
  String caption = plugin->getText("txt_assigning_data_to_objects");
  String titles[3];
  // Three titles from the sheet's column titles, or from an empty list without a sheet.
  elementData->titlesFrom(dataSheet ? dataSheet->columnTitles : std::vector<String>(), titles);
  // New titles rename the user texts of every element: their sets are all written anew below.
  const bool retitled = !std::equal(std::begin(titles), std::end(titles), std::begin(elementData->titles));
  if (bar) viewer::show_progress_bar(id, true, 0, caption.c_str());
  if (n > 0) {
    // Progress in percent per object; the bar is updated only when the whole percent grows, so at
    // most 100 times. For example, with n = 4000 the step is 0.025 and each update comes after 40
    // objects.
    const double step = 100.0 / static_cast<double>(n);
    double progress = 0.0;
    int last = 0;
    for (viewer::ObjectId object : ids) {
      // Without overwrite, an object that already has an entry keeps it.
      if (!elementData->find(object) || overwrite) {
        elementData->assign(object, row);
        // The set as a reopen of the saved project gives it: nothing of an earlier row (a user
        // text under a title the reference data has no more) stays beside the new one.
        if (!retitled) elementData->rewriteProperties(object);
      }
      int p = static_cast<int>(progress);
      if (p > last) {
        last = p;
        // A false return, which the progress helper gives on a user's cancel, stops the loop.
        // Objects assigned before it keep the row, and the run still retitles, marks the save and
        // returns true.
        if (bar && !viewer::update_progress_bar(id, last, nullptr, 100, 0)) break;
      }
      progress += step;
    }
  }
  if (bar) viewer::show_progress_bar(id, false, 0, caption.c_str());
  // Runs even with no ids or after a cancel, so the map always ends with the sheet's titles.
  elementData->retitle(titles, caption);
  // Marks the viewer's project as changed so that it is saved.
  viewer::need_save_lmf(id, true);
  return true;
}
