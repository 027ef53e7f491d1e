#include "gui/report_columns.h"

#include <Controls.hpp>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "exporter/property.h"
#include "gui/gradient_editor.h"
#include "gui/property_choose.h"
#include "model/value_cache.h"
#include "shell/helpers.h"
#include "shell/plugin_base.h"

namespace gui {

namespace {

constexpr int kFixedRows = 1;
const INIT_GRID kGridInit = {TformColumns::kColumns, 2, -2, 1, kFixedRows, "GridColumns", 2, false};
const GRID_COLUMN kGridColumns[TformColumns::kColumns] = {
    {"None", u"", u"", 25, false},
    {"Type", u"column.Type", u"", 25, false},
    {"PropertyName", u"column.PropertyName", u"88888888888888888", 50, false},
    {"PropertySet", u"column.PropertySet", u"88888888888888888", 50, false},
    {"Group", u"column.Group", u"", 0, false},
    {"Summary", u"column.Summary", u"", 0, false},
    {"DontDistinct", u"column.DontDistinct", u"", 0, false},
    {"Color", u"column.Color", u"88888", 0, false},
    {"Unit", u"column.Unit", u"88888", 0, false},
};
const char16_t* const kUnits[] = {u"mm",  u"cm",  u"dm",  u"m",  u"km",  u"mm2", u"cm2", u"dm2", u"m2",
                                  u"km2", u"mm3", u"cm3", u"dm3", u"m3", u"km3", u"kg",  u"t"};
constexpr int kUnitCount = 17;
constexpr TColor kGrey = static_cast<TColor>(0x808080);

}  // namespace

int unitIndex(const String& unit) {
  for (int i = 0; i < kUnitCount; ++i)
    if (unit == kUnits[i]) return i;
  return -1;
}

double unitFactor(const String& from, const String& to) {
  static const double kLength[] = {0.001, 0.01, 0.1, 1.0, 1000.0};
  auto size = [](int i, int& kind) {
    if (i < 15) {
      kind = i / 5;
      const double l = kLength[i % 5];
      return kind == 0 ? l : kind == 1 ? l * l : l * l * l;
    }
    kind = 3;
    return i == 15 ? 1.0 : 1000.0;
  };
  const int a = unitIndex(from), b = unitIndex(to);
  if (a < 0 || b < 0) return 0.0;
  int kindA = 0, kindB = 0;
  const double sa = size(a, kindA), sb = size(b, kindB);
  return kindA == kindB ? sa / sb : 0.0;
}

void takeProperty(exporter::Column& column, const exporter::Property& property) {
  column.type = property.kind;
  if (property.kind == exporter::PropertyValue || property.kind == exporter::ClassificationName ||
      property.kind == exporter::MaterialThickness) {
    column.set = property.set;
    column.name = property.name;
  }
  column.edition = property.edition;
  column.unit.name = AnsiString(property.unit);
  column.unit.originalName = AnsiString(property.unit);
  column.unit.multiplier = 1.0;
  column.index = property.index;
  column.width = 0;
}

TformColumns::TformColumns(cpp::PluginBase* owner, Settings* s, exporter::Exporter* definition,
                           cache::Values* values, ColumnSources modelSources)
    : plugin(owner), settings(s), report(definition), valueCache(values), sources(std::move(modelSources)) {
  Name = u"formColumns";

  actions = new TActionList(this);
  auto action = [this](const char16_t* name, const char* caption, TShortCut key, TNotifyEvent handler) {
    auto* a = new TAction(this);
    a->Name = name;
    a->Caption = translate(plugin, caption);
    a->ShortCut = key;
    a->OnExecute = std::move(handler);
    a->ActionList = actions;
    return a;
  };
  const TShiftState ctrl = TShiftState() << ssCtrl;
  actionAdd = action(u"actionAdd", "text.Add", ShortCut(VK_INSERT, TShiftState()),
                     [this](TObject* sender) { actionAddOnExecute(sender); });
  actionAdd->Hint = translate(plugin, "text.AddMultiple");
  actionRemove = action(u"actionRemove", "text.Remove", ShortCut(VK_DELETE, TShiftState()),
                        [this](TObject* sender) { actionRemoveOnExecute(sender); });
  actionMoveUp = action(u"actionMoveUp", "text.MoveUp", ShortCut(VK_UP, ctrl),
                        [this](TObject* sender) { actionMoveUpOnExecute(sender); });
  actionMoveDown = action(u"actionMoveDown", "text.MoveDown", ShortCut(VK_DOWN, ctrl),
                          [this](TObject* sender) { actionMoveDownOnExecute(sender); });

  panelRadioSelector = new TPanel(this);
  panelRadioSelector->Name = u"panelRadioSelector";
  panelRadioSelector->Parent = this;
  panelRadioSelector->Align = alTop;
  panelRadioSelector->Height = 28;
  int left = 8;
  auto radio = [this, &left](const char16_t* name, const char* caption) {
    auto* r = new TRadioButton(this);
    r->Name = name;
    r->Parent = panelRadioSelector;
    r->Caption = translate(plugin, caption);
    r->SetBounds(left, 6, 100, 17);
    left += 108;
    r->OnClick = [this](TObject* sender) { radioOnClick(sender); };
    return r;
  };
  radioAll = radio(u"radioAll", "text.All");
  radioActive = radio(u"radioActive", "text.Active");
  radioSelected = radio(u"radioSelected", "text.Selected");

  grid = new MX_tree_grid(this);
  grid->Parent = this;
  grid->Align = alClient;
  grid->DblClickActivateEditor = true;
  grid->OnCellData = [this](TObject* sender, GridCellData& cell) { gridOnCellData(sender, cell); };
  grid->OnCheckboxClick = [this](TObject* sender, GridCellData& cell) { gridOnCheckboxClick(sender, cell); };
  grid->OnCustomEditor = [this](TObject* sender, GridEditorCell& cell) { gridOnCustomEditor(sender, cell); };
  grid->OnBeforeMouseDown = [this](TObject* sender, TMouseButton b, TShiftState shift, int x, int y) {
    gridOnBeforeMouseDown(sender, b, shift, x, y);
  };
  grid->init_grid(&kGridInit, kGridColumns, nullptr, false);
  grid->Name = u"GridColumns";
  grid->Columns()->item(colName)->Align = true;
  grid->Columns()->item(colSet)->Align = true;
  grid->setShowButtonAndMenu(false);
  grid->DefaultRowHeight = 24;

  comboUnit = new MX_combo(this);
  comboUnit->Name = u"comboUnit";
  comboUnit->Parent = this;
  comboUnit->Visible = false;
  comboUnit->Style = csDropDownList;
  comboUnit->OnEnter = [this](TObject* sender) { comboUnitOnEnter(sender); };
  comboUnit->OnExit = [this](TObject* sender) { comboUnitOnExit(sender); };

  rebuildRows();
  updateButtons();
  grid->setColEditorsById(colUnit, comboUnit);
}

TformColumns::~TformColumns() {
  grid->OnCellData = nullptr;
  grid->OnCheckboxClick = nullptr;
  grid->OnCustomEditor = nullptr;
  grid->OnBeforeMouseDown = nullptr;
  comboUnit->OnEnter = nullptr;
  comboUnit->OnExit = nullptr;
}

void TformColumns::loadFromExporter() {
  // The radios have no Visible mode: it leaves them as they are.
  switch (report->selector.mode) {
    case predicate::All:
      radioAll->Checked = true;
      break;
    case predicate::Active:
      radioActive->Checked = true;
      break;
    case predicate::Selected:
      radioSelected->Checked = true;
      break;
    default:
      break;
  }
  countGrouping();
  rebuildRows();
}

void TformColumns::countGrouping() {
  groupingCount = 0;
  for (std::size_t i = 0; i < report->columns.size(); ++i)
    if (report->columns[i].grouping) ++groupingCount;
}

void TformColumns::rebuildRows() {
  grid->RowCount = static_cast<int>(report->columns.size()) + kFixedRows + 1;
  grid->ClearChecks();
  grid->UpdateView();
  updateButtons();
}

exporter::Column* TformColumns::columnAtRow(int row) const {
  if (row < 0) row = grid->Row;
  const int k = row - kFixedRows;
  if (k < 0 || static_cast<std::size_t>(k) >= report->columns.size()) return nullptr;
  return &report->columns[static_cast<std::size_t>(k)];
}

void TformColumns::updateButtons(int row) {
  if (row < 0) row = grid->Row;
  const int n = static_cast<int>(report->columns.size());
  actionMoveUp->Enabled = row > 1 && row < n + 1;
  actionMoveDown->Enabled = row >= 1 && row < n;
  actionRemove->Enabled = columnAtRow(row) != nullptr;
}

bool TformColumns::isColumnAvailable(const exporter::Column& column) const {
  const int layers = sources.materialLayers ? sources.materialLayers() : 1;
  switch (column.type) {
    case exporter::PropertyValue:
      return !sources.hasProperty || sources.hasProperty(column.set, column.name);
    case exporter::MaterialName:
      return layers > 0;
    case exporter::ClassificationName:
      return !sources.hasClassification || sources.hasClassification(column.name, column.edition);
    case exporter::MaterialThickness:
      return !sources.hasMaterial || sources.hasMaterial(column.name);
    case exporter::LayerMaterial:
    case exporter::LayerThickness:
      return !sources.materialLayers || column.index < layers;
    default:
      return true;
  }
}

// The chooser or the gradient editor opens once the grid asks for the cell to edit it.
void TformColumns::editCellOrOpenEditor(GridCellData& cell) {
  if (cell.forEditor) cell.invokeCustomEditor();
  else cell.setEditable();
}

void TformColumns::gridOnCellData(TObject*, GridCellData& cell) {
  const int id = cell.colId;
  if (cell.row == 0) {
    cell.text = translate(plugin, AnsiString(cell.text).c_str());
    return;
  }
  if (id == colNone) {
    cell.cellType = 3;
    return;
  }
  const int row = cell.row < 0 ? grid->Row : cell.row;
  if (const exporter::Column* column = columnAtRow(row)) {
    columnCellData(cell, *column);
  } else if (id == colName) {
    cell.text = translate(plugin, "text.PlusAdd");
    cell.textColor = kGrey;
    editCellOrOpenEditor(cell);
  } else if (id == colUnit) {
    cell.setReadOnly();
  }
  if (!grid->Enabled) cell.textColor = kGrey;
  if (row == grid->Row) cell.addFlags(gcfHighlighted);
}

void TformColumns::columnCellData(GridCellData& cell, const exporter::Column& column) {
  switch (cell.colId) {
    case colName:
      cell.text = column.displayName();
      editCellOrOpenEditor(cell);
      break;
    case colSet:
      switch (column.type) {
        case exporter::MaterialName:
        case exporter::MaterialThickness:
        case exporter::LayerMaterial:
        case exporter::LayerThickness:
          cell.text = translate(plugin, "text.Materials");
          break;
        case exporter::ClassificationName:
          cell.text = translate(plugin, "text.Classifications");
          break;
        default:
          cell.text = column.set;
      }
      editCellOrOpenEditor(cell);
      break;
    case colGroup:
      cell.flags |= gcfCheckBox;
      cell.checkState = column.grouping ? 1 : 0;
      cell.checkEnabled = column.grouping || groupingCount <= 6;
      break;
    case colSummary:
      cell.flags |= gcfCheckBox;
      cell.checkState = column.aggregation ? 1 : 0;
      break;
    case colDontDistinct:
      cell.flags |= gcfCheckBox;
      cell.checkState = column.dontDistinct ? 1 : 0;
      cell.checkEnabled = column.aggregation;
      break;
    case colColor:
      editCellOrOpenEditor(cell);
      break;
    case colUnit:
      cell.text = column.unit.getName();
      if (unitIndex(cell.text) >= 0) cell.setEditable();
      else cell.setReadOnly();
      break;
    default:
      break;
  }
  if (!isColumnAvailable(column)) cell.textColor = kGrey;
}

void TformColumns::gridOnCustomEditor(TObject*, GridEditorCell& cell) {
  if (cell.colId == colColor) {
    editColumnGradient(cell.row);
    return;
  }
  editColumn(columnAtRow(cell.row), cell.row - kFixedRows, cell.colId);
}

void TformColumns::gridOnBeforeMouseDown(TObject*, TMouseButton, TShiftState, int, int) { grid->setLastKey(0); }

void TformColumns::editColumn(exporter::Column* column, int k, int colId) {
  exporter::Property property;
  if (column) {
    property.kind = column->type;
    property.set = column->set;
    property.name = column->name;
    property.edition = column->edition;
  }
  // The character typed to open the editor starts the chooser's filter.
  const char16_t typed = grid->lastKey();
  grid->setLastKey(0);
  const WCHAR filter = typed >= 32 ? typed : 0;
  if (colId == colSet) {
    if (!TformPropertyChoose::chooseProperty(plugin, report, settings, property, filter) || !column) return;
    takeProperty(*column, property);
    report->modified = true;
    grid->UpdateView();
    grid->Row = std::min<int>(grid->Row + 1, grid->RowCount - 1);
    return;
  }
  std::vector<exporter::Property> chosen;
  if (!TformPropertyChoose::chooseProperties(plugin, report, settings, chosen, property, filter) || chosen.empty())
    return;
  auto& list = report->columns.list;
  if (column) {
    // The chosen properties stand where the column stood, the column itself taking the last.
    takeProperty(*column, chosen.back());
    for (std::size_t i = 0; i + 1 < chosen.size(); ++i) {
      auto fresh = std::make_unique<exporter::Column>();
      takeProperty(*fresh, chosen[i]);
      list.insert(list.begin() + k + static_cast<std::ptrdiff_t>(i), std::move(fresh));
    }
  } else {
    for (const exporter::Property& p : chosen) takeProperty(report->columns.add(), p);
  }
  report->modified = true;
  rebuildRows();
  if (chosen.size() == 1) grid->Row = std::min<int>(grid->Row + 1, grid->RowCount - 1);
}

void TformColumns::fillUnitCombo(int index) {
  comboUnit->Items->Clear();
  if (index < 0) return;
  const int first = index < 15 ? index / 5 * 5 : 15;
  const int last = index < 15 ? first + 5 : kUnitCount;
  for (int i = first; i < last; ++i) comboUnit->Items->Add(kUnits[i]);
}

void TformColumns::selectUnitItem(const String& unit) { comboUnit->ItemIndex = comboUnit->Items->IndexOf(unit); }

void TformColumns::comboUnitOnEnter(TObject*) {
  const exporter::Column* column = columnAtRow(-1);
  const String unit = column ? column->unit.getName() : String();
  fillUnitCombo(unitIndex(unit));
  selectUnitItem(unit);
  comboUnit->DroppedDown = true;
}

void TformColumns::comboUnitOnExit(TObject*) {
  if (columnAtRow(-1)) setColumnUnit(-1, comboUnit->Text);
}

void TformColumns::gridOnCheckboxClick(TObject*, GridCellData& cell) {
  exporter::Column* column = columnAtRow(cell.row);
  if (!column) return;
  if (cell.col == colGroup)
    column->grouping = !column->grouping;
  else if (cell.col == colSummary)
    column->aggregation = !column->aggregation;
  else if (cell.col == colDontDistinct)
    column->dontDistinct = !column->dontDistinct;
  else
    return;
  report->modified = true;
  grid->UpdateView();
  countGrouping();
}

void TformColumns::radioOnClick(TObject*) {
  const predicate::SelectorMode mode = radioActive->Checked     ? predicate::Active
                                       : radioSelected->Checked ? predicate::Selected
                                                                : predicate::All;
  if (mode == report->selector.mode) return;
  report->selector.mode = mode;
  report->modified = true;
  report->availableProperties.clear();
}

void TformColumns::setColumnUnit(int row, const String& unit) {
  exporter::Column* column = columnAtRow(row);
  if (!column) return;
  column->unit.name = AnsiString(unit);
  // Without a known factor the values are shown as they are, not multiplied by 0.
  const double factor = unitFactor(String(column->unit.originalName), unit);
  column->unit.multiplier = factor != 0.0 ? factor : 1.0;
  report->modified = true;
  grid->UpdateView();
}

void TformColumns::actionAddOnExecute(TObject*) {
  std::vector<exporter::Property> chosen;
  if (!TformPropertyChoose::chooseProperties(plugin, report, settings, chosen, exporter::Property(), 0)) return;
  for (const exporter::Property& p : chosen) takeProperty(report->columns.add(), p);
  report->modified = true;
  rebuildRows();
}

void TformColumns::actionRemoveOnExecute(TObject*) {
  const int k = grid->Row - kFixedRows;
  if (columnAtRow(grid->Row)) report->columns.list.erase(report->columns.list.begin() + k);
  // Also on the add row, where nothing is removed.
  report->modified = true;
  rebuildRows();
}

void TformColumns::moveColumn(int step) {
  const int k = grid->Row - kFixedRows;
  const int other = k + step;
  auto& list = report->columns.list;
  if (!columnAtRow(grid->Row) || other < 0 || static_cast<std::size_t>(other) >= list.size()) return;
  std::swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(other)]);
  report->modified = true;
  grid->UpdateView();
  grid->Row = grid->Row + step;
  updateButtons();
}

void TformColumns::actionMoveUpOnExecute(TObject*) { moveColumn(-1); }

void TformColumns::actionMoveDownOnExecute(TObject*) { moveColumn(1); }

bool TformColumns::editColumnGradient(int row) {
  exporter::Column* column = columnAtRow(row);
  if (!column) return false;
  const objects::Values* values = valueCache ? valueCache->get(*column, report->selector) : nullptr;
  if (!editGradient(plugin, *column, values, report->selector)) return false;
  report->modified = true;
  grid->UpdateView();
  return true;
}

}  // namespace gui
