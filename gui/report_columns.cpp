#include "gui/report_columns.h"

#include <Controls.hpp>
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

const char* const kCaptions[TformColumns::kColumns] = {
    nullptr,        "column.Type",    "column.PropertyName", "column.PropertySet", "column.Group",
    "column.Summary", "column.DontDistinct", "column.Color", "column.Unit"};
const int kWidths[TformColumns::kColumns] = {25, 25, 150, 150, 60, 60, 80, 60, 60};
constexpr int kFixedRows = 1;

}  // namespace

int unitIndex(const String& unit) {
  static const char16_t* const kUnits[] = {u"mm",  u"cm",  u"dm",  u"m",  u"km",  u"mm2", u"cm2", u"dm2", u"m2",
                                           u"km2", u"mm3", u"cm3", u"dm3", u"m3", u"km3", u"kg",  u"t"};
  for (int i = 0; i < 17; ++i)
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
                           cache::Values* values)
    : plugin(owner), settings(s), report(definition), valueCache(values) {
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

  grid = new MX_standard_grid(this);
  grid->Name = u"GridColumns";
  grid->Parent = this;
  grid->Align = alClient;
  grid->ColCount = kColumns;
  grid->FixedCols = 1;
  for (int c = 0; c < kColumns; ++c) grid->ColWidths[c] = kWidths[c];
  grid->OnCellData = [this](TObject* sender, GridCellData& cell) { gridOnCellData(sender, cell); };
  grid->OnCheckboxClick = [this](TObject* sender, GridCellData& cell) { gridOnCheckboxClick(sender, cell); };
  rebuildRows();
  grid->FixedRows = kFixedRows;
  updateButtons();
}

TformColumns::~TformColumns() {
  grid->OnCellData = nullptr;
  grid->OnCheckboxClick = nullptr;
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

void TformColumns::gridOnCellData(TObject*, GridCellData& cell) {
  const int c = cell.col;
  if (cell.row == 0) {
    cell.cellType = 1;
    if (c > 0 && kCaptions[c]) cell.text = translate(plugin, kCaptions[c]);
    return;
  }
  if (c == colNone) {
    cell.cellType = 3;
    return;
  }
  const exporter::Column* column = columnAtRow(cell.row);
  if (!column) {
    if (c == colName) {
      cell.text = translate(plugin, "text.PlusAdd");
      cell.textColor = static_cast<TColor>(0x808080);
    }
    return;
  }
  switch (c) {
    case colName:
      cell.text = column->displayName();
      break;
    case colSet:
      switch (column->type) {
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
          cell.text = column->set;
      }
      break;
    case colGroup:
      cell.flags |= gcfCheckBox;
      cell.checkState = column->grouping ? 1 : 0;
      cell.checkEnabled = column->grouping || groupingCount <= 6;
      break;
    case colSummary:
      cell.flags |= gcfCheckBox;
      cell.checkState = column->aggregation ? 1 : 0;
      break;
    case colDontDistinct:
      cell.flags |= gcfCheckBox;
      cell.checkState = column->dontDistinct ? 1 : 0;
      cell.checkEnabled = column->aggregation;
      break;
    case colUnit:
      cell.text = column->unit.getName();
      break;
    default:
      break;
  }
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
  column->unit.multiplier = unitFactor(String(column->unit.originalName), unit);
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
