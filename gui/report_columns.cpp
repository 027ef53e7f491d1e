/*
 * Edits the report definition's column list in a tree grid: row 0 is the header, rows 1 to n show
 * the n columns, and one last row adds new ones. The grid asks for each cell through
 * gridOnCellData and columnCellData. Edits come back through gridOnCustomEditor, which opens the
 * property chooser for name and set cells or the gradient editor for the colour cell, and through
 * the check-box and unit-combo handlers. Every change writes straight into report->columns and
 * sets report->modified, then repaints, or calls rebuildRows when the column count changes so
 * RowCount, the grouping count and the buttons follow. The toolbar and popup share one set of
 * actions, whose enabled state updateButtons derives from the current row, while the radios set
 * the report's selector mode.
 */
#include "gui/report_columns.h"

#include <Controls.hpp>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "exporter/property.h"
#include "gui/gradient_editor.h"
#include "gui/preview_colors.h"
#include "gui/property_choose.h"
#include "model/info.h"
#include "model/value_cache.h"
#include "selection/color_paint.h"
#include "shell/helpers.h"
#include "shell/plugin_base.h"
#include "shell/viewer_functions.h"
#include "shell/settings.h"

namespace gui {

namespace {

// The single header row; data row r holds column r - kColumnsFixedRows, which columnAtRow,
// rebuildRows and the row arithmetic in the actions rely on.
constexpr int kColumnsFixedRows = 1;
const INIT_GRID kColumnsGridInit = {TformColumns::kColumns, 2, -2, 1, kColumnsFixedRows, "GridColumns", 2, false};
// Per column: name, caption key (translated when shown), mask and width; for every column but name
// and set, the constructor measures caption and mask and replaces the width given here.
const GRID_COLUMN kColumnsGridColumns[TformColumns::kColumns] = {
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
// Five lengths, then their squares, then their cubes in the same order, then the two masses;
// unitFactor and fillUnitCombo derive a unit's kind and scale from its position, so the entries
// must stay in this order.
const char16_t* const kUnits[] = {u"mm",  u"cm",  u"dm",  u"m",  u"km",  u"mm2", u"cm2", u"dm2", u"m2",
                                  u"km2", u"mm3", u"cm3", u"dm3", u"m3", u"km3", u"kg",  u"t"};
// Must equal the number of entries in kUnits; unitIndex and fillUnitCombo bound their loops with
// it.
constexpr int kUnitCount = 17;
// Grey for the add row's placeholder, unavailable columns and every cell of a disabled grid.
constexpr TColor kColumnsGrey = static_cast<TColor>(0x808080);

// The images of the buttons and the kind icons, 16 x 16 on a magenta mask.
void addImages(TImageList* images) {
  // Each bitmap is first filled with this colour, which AddMasked makes transparent, so only the
  // painted shapes show.
  const TColor mask = static_cast<TColor>(0xFF00FF);
  images->Width = 16;
  images->Height = 16;
  // Each call appends one image, so the order of the calls below fixes the indexes that the
  // toolbar buttons and kindImage use.
  auto image = [&](const std::function<void(TCanvas*)>& paint) {
    std::unique_ptr<TBitmap> b(new TBitmap());
    b->SetSize(16, 16);
    TCanvas* c = b->Canvas;
    c->Brush->Color = mask;
    c->FillRect(TRect(0, 0, 16, 16));
    paint(c);
    images->AddMasked(b.get(), mask);
  };
  auto fill = [](TCanvas* c, TColor color, const TRect& r) {
    c->Brush->Color = color;
    c->FillRect(r);
  };
  auto polygon = [](TCanvas* c, TColor color, std::initializer_list<TPoint> points) {
    c->Brush->Color = color;
    c->Pen->Color = color;
    c->Polygon(points);
  };
  const TColor green = static_cast<TColor>(0x2E9B3A), red = static_cast<TColor>(0x2B39C0),
               blue = static_cast<TColor>(0xB5651D), brown = static_cast<TColor>(0x2A5A8C),
               dark = static_cast<TColor>(0x404040);
  // 0 add, 1 remove, 2 move up, 3 move down, 4 update colours
  image([&](TCanvas* c) {
    fill(c, green, TRect(7, 2, 9, 14));
    fill(c, green, TRect(2, 7, 14, 9));
  });
  image([&](TCanvas* c) { fill(c, red, TRect(2, 7, 14, 9)); });
  image([&](TCanvas* c) { polygon(c, blue, {TPoint(8, 2), TPoint(14, 9), TPoint(2, 9)}); fill(c, blue, TRect(6, 9, 10, 14)); });
  image([&](TCanvas* c) { polygon(c, blue, {TPoint(8, 14), TPoint(14, 7), TPoint(2, 7)}); fill(c, blue, TRect(6, 2, 10, 7)); });
  image([&](TCanvas* c) {
    fill(c, red, TRect(1, 1, 8, 8));
    fill(c, green, TRect(8, 1, 15, 8));
    fill(c, blue, TRect(1, 8, 8, 15));
    fill(c, static_cast<TColor>(0x00D7FF), TRect(8, 8, 15, 15));
  });
  // 5 property, 6 material, 7 classification, 8 volume
  image([&](TCanvas* c) {
    fill(c, blue, TRect(3, 2, 6, 14));
    fill(c, blue, TRect(6, 2, 12, 5));
    fill(c, blue, TRect(6, 7, 12, 10));
    fill(c, blue, TRect(11, 4, 13, 8));
  });
  image([&](TCanvas* c) {
    fill(c, brown, TRect(1, 3, 15, 13));
    fill(c, static_cast<TColor>(0xC0D8F0), TRect(1, 7, 15, 8));
    fill(c, static_cast<TColor>(0xC0D8F0), TRect(7, 3, 8, 7));
    fill(c, static_cast<TColor>(0xC0D8F0), TRect(4, 8, 5, 13));
    fill(c, static_cast<TColor>(0xC0D8F0), TRect(11, 8, 12, 13));
  });
  image([&](TCanvas* c) {
    fill(c, green, TRect(2, 2, 7, 7));
    fill(c, green, TRect(9, 2, 14, 7));
    fill(c, green, TRect(2, 9, 7, 14));
    fill(c, green, TRect(9, 9, 14, 14));
  });
  image([&](TCanvas* c) {
    polygon(c, static_cast<TColor>(0xA0A0A0), {TPoint(2, 5), TPoint(6, 2), TPoint(14, 2), TPoint(10, 5)});
    polygon(c, static_cast<TColor>(0x707070), {TPoint(10, 5), TPoint(14, 2), TPoint(14, 10), TPoint(10, 14)});
    fill(c, dark, TRect(2, 5, 10, 14));
  });
}

}  // namespace

// Linear search of kUnits by exact text; -1 for any unit not in the table, which makes the unit
// cell read-only and leaves the combo empty.
int unitIndex(const String& unit) {
  for (int i = 0; i < kUnitCount; ++i)
    if (unit == kUnits[i]) return i;
  return -1;
}

// Multiplier that turns a value in `from` into `to`: both units map to their size in metres,
// square metres, cubic metres or kilograms and are divided. Example: m2 (index 8, kind 1, size
// 1.0) to cm2 (index 6, kind 1, size 0.01 squared = 0.0001) gives 10000. Returns 0 when either
// unit is unknown or the kinds differ, e.g. m to kg.
double unitFactor(const String& from, const String& to) {
  static const double kLength[] = {0.001, 0.01, 0.1, 1.0, 1000.0};
  // Below 15 the kind is the group of five (length, area, volume) and the size the length scale
  // raised to the kind's power, e.g. index 12 (dm3): kind 2, 0.1 cubed = 0.001; from 15 on the
  // kind is mass, t being 1000 kg.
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

// Copies a chosen property into a column without touching its grouping, aggregation, colour or
// other flags. Set and name are copied only for the three kinds listed; a column switched to any
// other kind keeps its previous set and name. The unit starts as the property's own with
// multiplier 1, and the width is reset to 0.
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

// Builds every control in code: the actions come first because the menu items and buttons attach
// to them, then images, menus, the radio and toolbar panels, the grid and the unit combo;
// rebuildRows and updateButtons run last because they read the grid and the actions.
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
  // Ctrl+Up and Ctrl+Down move columns, while Insert and Delete add and remove them.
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
  actionUpdateColors = action(u"actionUpdateColors", "text.UpdateColors", 0,
                              [this](TObject* sender) { actionUpdateColorsOnExecute(sender); });
  actionUpdateColors->Hint = translate(plugin, "text.UpdateColorsHint");
  actionRestoreDefaultColors = action(u"actionRestoreDefaultColors", "text.RestoreDefaultColors", 0,
                                      [this](TObject* sender) { actionRestoreDefaultColorsOnExecute(sender); });
  actionRemoveUnavailable = action(u"actionRemoveUnavailable", "text.RemoveUnavailableColumns", 0,
                                   [this](TObject* sender) { actionRemoveUnavailableOnExecute(sender); });

  images = new TImageList(this);
  images->Name = u"images";
  addImages(images);

  // Adds an item bound to an action, or a separator captioned "-" when no action is given; the
  // measure handler below tells the two apart by that caption.
  auto item = [this](TMenu* menu, const char16_t* name, TAction* a) {
    auto* i = new TMenuItem(menu);
    i->Name = name;
    if (a) i->Action = a;
    else i->Caption = u"-";
    menu->Items->Add(i);
    return i;
  };
  popupRemove = new TPopupMenu(this);
  popupRemove->Name = u"popupRemove";
  itemRemoveUnavailable = item(popupRemove, u"itemRemoveUnavailable", actionRemoveUnavailable);
  popupUpdateColors = new TPopupMenu(this);
  popupUpdateColors->Name = u"popupUpdateColors";
  itemRestoreDefaultColors = item(popupUpdateColors, u"itemRestoreDefaultColors", actionRestoreDefaultColors);
  popup = new TPopupMenu(this);
  popup->Name = u"popup";
  // Owner-drawn so the heights set by the OnMeasureItem handlers below take effect; the button
  // drop-downs copy this setting.
  popup->OwnerDraw = true;
  itemAdd = item(popup, u"itemAdd", actionAdd);
  itemRemove = item(popup, u"itemRemove", actionRemove);
  item(popup, u"itemSeparator", nullptr);
  itemMoveUp = item(popup, u"itemMoveUp", actionMoveUp);
  itemMoveDown = item(popup, u"itemMoveDown", actionMoveDown);
  itemUpdateColors = item(popup, u"itemUpdateColors", actionUpdateColors);
  for (int i = 0; i < popup->Items->Count; ++i)
    popup->Items->Items[i]->OnMeasureItem = [](TObject* sender, TCanvas*, int&, int& height) {
      // Items but separators are 2 pixels taller.
      if (static_cast<TMenuItem*>(sender)->Caption.get() != u"-") height += 2;
    };

  // A 1 x 1 bitmap used only to measure text in the dialog font (negative height: an 11-pixel
  // character height), so panel widths follow the translated captions.
  std::unique_ptr<TBitmap> measure(new TBitmap());
  measure->SetSize(1, 1);
  measure->Canvas->Font->Name = u"Tahoma";
  measure->Canvas->Font->Height = -11;
  panelRadioSelector = new MX_Panel(this);
  panelRadioSelector->Name = u"panelRadioSelector";
  panelRadioSelector->Parent = this;
  panelRadioSelector->Align = alTop;
  panelRadioSelector->Height = 28;
  int left = 8;
  // Each radio as wide as its translated caption needs (its box and the gap before the text
  // included), at least as designed.
  auto radio = [this, &left, &measure](const char16_t* name, const char* caption) {
    auto* r = new TRadioButton(this);
    r->Name = name;
    r->Parent = panelRadioSelector;
    r->ParentColor = true;  // on the selector's themed ground
    r->Caption = translate(plugin, caption);
    // E.g. a caption measuring 80 pixels gives max(130, 104) = 130 and one of 120 gives 144; the
    // next radio starts 8 pixels after.
    const int width = std::max(130, measure->Canvas->TextWidth(r->Caption) + 24);
    r->SetBounds(left, 6, width, 17);
    left += width + 8;
    r->OnClick = [this](TObject* sender) { radioOnClick(sender); };
    return r;
  };
  radioAll = radio(u"radioAll", "text.All");
  radioActive = radio(u"radioActive", "text.Active");
  radioSelected = radio(u"radioSelected", "text.Selected");

  panelTop = new MX_Panel(this);
  panelTop->Name = u"panelTop";
  panelTop->Parent = this;
  panelTop->Align = alTop;
  // Placed below the radio panel so that, both being top-aligned, the toolbar stacks under the
  // radios.
  panelTop->Top = panelRadioSelector->Top + panelRadioSelector->Height;
  panelTop->Height = 30;
  left = 3;
  // Places toolbar buttons left to right from `left`; a call without an action makes a disabled
  // 8-pixel separator, and the image indexes follow addImages' order.
  auto button = [this, &left, &measure](const char16_t* name, TAction* a, int image, TPopupMenu* menu) {
    auto* b = new MX_custom_button(this);
    b->Name = name;
    b->Parent = panelTop;
    b->ShowHint = true;
    if (a) {
      b->Action = a;
      b->ImageList = images;
      b->ImageIndex = image;
    } else {
      b->Separator = true;
      b->Enabled = false;
    }
    // The drop-down part at the button's right opens the menu's items, copied into the button's
    // own drop-down; the button is painted with its drop part.
    if (menu) {
      auto* drop = new TPopupMenu(this);
      drop->OwnerDraw = menu->OwnerDraw;
      b->MenuItem = menu->Items;
      b->PopupMenu = drop;
    }
    // E.g. a 40-pixel caption gives 68, or 82 with a drop-down part; each button is followed by a
    // 2-pixel gap.
    const int width = a ? 28 + measure->Canvas->TextWidth(a->Caption) + (menu ? 14 : 0) : 8;
    b->SetBounds(left, 3, width, 24);
    left += width + 2;
    return b;
  };
  buttonAdd = button(u"buttonAdd", actionAdd, 0, nullptr);
  buttonRemove = button(u"buttonRemove", actionRemove, 1, popupRemove);
  button(u"separator1", nullptr, -1, nullptr);
  buttonMoveUp = button(u"buttonMoveUp", actionMoveUp, 2, nullptr);
  buttonMoveDown = button(u"buttonMoveDown", actionMoveDown, 3, nullptr);
  button(u"separator2", nullptr, -1, nullptr);
  buttonUpdateColors = button(u"buttonUpdateColors", actionUpdateColors, 4, popupUpdateColors);

  grid = new MX_tree_grid(this);
  grid->Parent = this;
  grid->Align = alClient;
  grid->DblClickActivateEditor = true;
  grid->OnCellData = [this](TObject* sender, GridCellData& cell) { gridOnCellData(sender, cell); };
  grid->OnCheckboxClick = [this](TObject* sender, GridCellData& cell) { gridOnCheckboxClick(sender, cell); };
  grid->OnCustomEditor = [this](TObject* sender, GridEditorCell& cell) { gridOnCustomEditor(sender, cell); };
  grid->OnCellFinish = [this](TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& cell) {
    gridOnCellFinish(sender, canvas, rect, cell);
  };
  grid->OnSelectCellEx = [this](TObject* sender, GridSelectCell& cell) { gridOnSelectCell(sender, cell); };
  grid->OnCheckChanged = [this](TObject* sender, MX::TRange range) { gridOnCheckChanged(sender, range); };
  grid->OnBeforeMouseDown = [this](TObject* sender, TMouseButton b, TShiftState shift, int x, int y) {
    gridOnBeforeMouseDown(sender, b, shift, x, y);
  };
  // The column settings below are applied after init_grid has set the columns up from the tables
  // above.
  grid->init_grid(&kColumnsGridInit, kColumnsGridColumns, nullptr, false);
  grid->Name = u"GridColumns";
  grid->Columns()->item(colName)->Align = true;
  grid->Columns()->item(colSet)->Align = true;
  // The names share the width the others leave, but never below their described widths: past
  // that the grid scrolls.
  grid->AlignColMinWidth = std::min(grid->Columns()->item(colName)->Width, grid->Columns()->item(colSet)->Width);
  grid->setShowButtonAndMenu(false);
  // The kind, check box, colour and unit columns as wide as their translated captions (or their
  // masks), so no caption wraps; the kind column keeps at least its icon's 25 pixels and grows to
  // twice that at most, leaving the names their room.
  for (int id = colType; id <= colUnit; ++id) {
    if (id == colName || id == colSet) continue;
    const GRID_COLUMN& c = kColumnsGridColumns[id];
    const int caption = measure->Canvas->TextWidth(translate(plugin, AnsiString(String(c.caption)).c_str()));
    const int width = std::max(caption, measure->Canvas->TextWidth(c.mask)) + 16;
    // E.g. a 30-pixel caption over a 20-pixel mask gives 46; for the kind column that is clamped
    // to between 25 and 50.
    grid->set_width(id, id == colType ? std::clamp(width, c.width, 2 * c.width) : width);
  }
  grid->DefaultRowHeight = 24;
  grid->UseChecksOptions = TChecksOptions();
  grid->PopupMenu = popup;

  // One unit editor shared by all rows: hidden until the grid shows it on a unit cell, and filled
  // on entry with the units of the current column's kind.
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

// Detaches the handlers before the owned grid and combo are destroyed, so no event raised during
// their destruction calls back into this form's members.
TformColumns::~TformColumns() {
  grid->OnCellData = nullptr;
  grid->OnCheckboxClick = nullptr;
  grid->OnCustomEditor = nullptr;
  grid->OnBeforeMouseDown = nullptr;
  grid->OnCellFinish = nullptr;
  grid->OnSelectCellEx = nullptr;
  grid->OnCheckChanged = nullptr;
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
  // rebuildRows counts the grouping columns again too, so groupingCount matches the loaded
  // columns.
  countGrouping();
  rebuildRows();
}

void TformColumns::countGrouping() {
  groupingCount = 0;
  for (std::size_t i = 0; i < report->columns.size(); ++i)
    if (report->columns[i].grouping) ++groupingCount;
}

void TformColumns::rebuildRows() {
  // Columns removed or added change how many group: the limit counts the columns there are.
  countGrouping();
  // The checks belong to the rows as they were: cleared before the rows change.
  grid->ClearChecks();
  // One row per column plus the header and the trailing add row: 3 columns give 5 rows, rows 1 to
  // 3 being the columns and row 4 the add row.
  grid->RowCount = static_cast<int>(report->columns.size()) + kColumnsFixedRows + 1;
  grid->UpdateView();
  updateButtons();
}

// The column shown in `row` (a negative row meaning the current one), or nullptr for the header,
// the add row and any row beyond; callers use the null answer to recognise the add row.
exporter::Column* TformColumns::columnAtRow(int row) const {
  if (row < 0) row = grid->Row;
  const int k = row - kColumnsFixedRows;
  if (k < 0 || static_cast<std::size_t>(k) >= report->columns.size()) return nullptr;
  return &report->columns[static_cast<std::size_t>(k)];
}

// With n columns in rows 1 to n and n = 3, move up is enabled on rows 2 and 3 and move down on
// rows 1 and 2; remove needs a column row or any checked row. A negative row means the current
// one.
void TformColumns::updateButtons(int row) {
  if (row < 0) row = grid->Row;
  const int n = static_cast<int>(report->columns.size());
  actionMoveUp->Enabled = row > 1 && row < n + 1;
  actionMoveDown->Enabled = row >= 1 && row < n;
  actionRemove->Enabled = columnAtRow(row) != nullptr || grid->IsChecked();
}

// A column whose source callback is missing counts as available. Layer columns are available while
// their index is below the layer count, and material names while there is at least one layer;
// without a layer source the count is taken as 1.
bool TformColumns::isColumnAvailable(const exporter::Column& column) const {
  // The layer count is asked only by the columns that need it: it can walk the whole model.
  auto layers = [this] { return sources.materialLayers ? sources.materialLayers() : 1; };
  switch (column.type) {
    case exporter::PropertyValue:
      return !sources.hasProperty || sources.hasProperty(column.set, column.name);
    case exporter::MaterialName:
      return layers() > 0;
    case exporter::ClassificationName:
      return !sources.hasClassification || sources.hasClassification(column.name, column.edition);
    case exporter::MaterialThickness:
      return !sources.hasMaterial || sources.hasMaterial(column.name);
    case exporter::LayerMaterial:
    case exporter::LayerThickness:
      return !sources.materialLayers || column.index < layers();
    default:
      return true;
  }
}

// The chooser or the gradient editor opens once the grid asks for the cell to edit it.
void TformColumns::editCellOrOpenEditor(GridCellData& cell) {
  if (cell.forEditor) cell.invokeCustomEditor();
  else cell.setEditable();
}

// Supplies each cell's text, flags and colours on request, a negative cell.row standing for the
// current row. Column rows are filled by columnCellData; the add row shows a grey placeholder in
// its name cell, which opens the chooser, and a read-only unit cell.
void TformColumns::gridOnCellData(TObject*, GridCellData& cell) {
  const int id = cell.colId;
  if (cell.row == 0) {
    // The caption key of the column itself: the grid's caption is empty when the library's
    // localization answers nothing.
    if (id >= 0 && id < kColumns)
      cell.text = translate(plugin, AnsiString(String(kColumnsGridColumns[id].caption)).c_str());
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
    cell.textColor = kColumnsGrey;
    editCellOrOpenEditor(cell);
  } else if (id == colUnit) {
    cell.setReadOnly();
  }
  // Applied after the per-cell colours, so a disabled grid greys every row; the highlight follows
  // grid->Row, which is why gridOnSelectCell repaints the old and new rows.
  if (!grid->Enabled) cell.textColor = kColumnsGrey;
  if (row == grid->Row) cell.addFlags(gcfHighlighted);
}

// Material and classification kinds show a translated group caption in place of a set. Group stays
// enabled while the column groups or at most 6 columns do, so no more than 7 can group;
// don't-distinct is enabled only when the column aggregates. The unit cell is editable only for
// units in kUnits, since the combo can offer no others. Unavailable columns are greyed last, over
// any colour set before.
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
  if (!isColumnAvailable(column)) cell.textColor = kColumnsGrey;
}

// Colour cells open the gradient editor; every other editor request, including the add row's name
// cell (column nullptr), goes to editColumn with the column's list index.
void TformColumns::gridOnCustomEditor(TObject*, GridEditorCell& cell) {
  if (cell.colId == colColor) {
    editColumnGradient(cell.row);
    return;
  }
  editColumn(columnAtRow(cell.row), cell.row - kColumnsFixedRows, cell.colId);
}

// Forgets the last typed key, so an editor opened by the mouse starts the chooser with an empty
// filter.
void TformColumns::gridOnBeforeMouseDown(TObject*, TMouseButton, TShiftState, int, int) { grid->setLastKey(0); }

// Opens the chooser prefilled with the column's kind, set, name and edition, all empty on the add
// row. The set cell replaces one column in place. Otherwise several properties may come back: on a
// column row they take its place, e.g. with the column at index 2 and A, B, C chosen, A and B are
// inserted at 2 and 3 and the column becomes C at 4; on the add row they are appended.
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
  // Backspace and Ctrl+Backspace (127) open it with an empty filter, as the mouse does.
  const WCHAR filter = typed >= 32 && typed != 127 ? typed : 0;
  if (colId == colSet) {
    if (!TformPropertyChoose::chooseProperty(plugin, report, settings, property, filter) || !column) return;
    takeProperty(*column, property);
    report->modified = true;
    grid->UpdateView();
    // Moves on to the next row, clamped to the last row, which is the add row.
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
  // Only a single choice advances the current row; after several, this code does not move it.
  if (chosen.size() == 1) grid->Row = std::min<int>(grid->Row + 1, grid->RowCount - 1);
}

// Fills the combo with the units of the index's kind: its group of five below 15, e.g. index 7
// (dm2) lists mm2 to km2, or kg and t from 15 on; a negative index leaves it empty.
void TformColumns::fillUnitCombo(int index) {
  comboUnit->Items->Clear();
  if (index < 0) return;
  const int first = index < 15 ? index / 5 * 5 : 15;
  const int last = index < 15 ? first + 5 : kUnitCount;
  for (int i = first; i < last; ++i) comboUnit->Items->Add(kUnits[i]);
}

// IndexOf answers -1 for a unit not in the list, which leaves no item selected.
void TformColumns::selectUnitItem(const String& unit) { comboUnit->ItemIndex = comboUnit->Items->IndexOf(unit); }

// Runs when the combo is entered on the current row: fills it with the units of that column's
// kind, selects its unit and drops the list open.
void TformColumns::comboUnitOnEnter(TObject*) {
  const exporter::Column* column = columnAtRow(-1);
  const String unit = column ? column->unit.getName() : String();
  fillUnitCombo(unitIndex(unit));
  selectUnitItem(unit);
  comboUnit->DroppedDown = true;
}

// Writes the picked unit back to the current column when the combo is left; on the add row nothing
// is written.
void TformColumns::comboUnitOnExit(TObject*) {
  if (columnAtRow(-1)) setColumnUnit(-1, comboUnit->Text);
}

// Toggles the flag behind the clicked check box; clicks in other columns return early and mark
// nothing modified. groupingCount is refreshed for the limit columnCellData applies.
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

// The mode is All when neither of the other radios is checked. A click on the mode already set
// changes nothing; a real change also clears the report's available properties.
void TformColumns::radioOnClick(TObject*) {
  const predicate::SelectorMode mode = radioActive->Checked     ? predicate::Active
                                       : radioSelected->Checked ? predicate::Selected
                                                                : predicate::All;
  if (mode == report->selector.mode) return;
  report->selector.mode = mode;
  report->modified = true;
  report->availableProperties.clear();
}

// The factor is always taken from the column's original unit, so conversions never chain: m to mm
// gives 1000, and then mm to cm gives 100 (from m), not 0.1. A negative row means the current one.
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

// Appends every chosen property as a new column at the end; on Cancel the list is left as it was.
void TformColumns::actionAddOnExecute(TObject*) {
  std::vector<exporter::Property> chosen;
  if (!TformPropertyChoose::chooseProperties(plugin, report, settings, chosen, exporter::Property(), 0)) return;
  for (const exporter::Property& p : chosen) takeProperty(report->columns.add(), p);
  report->modified = true;
  rebuildRows();
}

// Each row the iterator yields that holds a column is erased from the list; rebuildRows then
// resizes the grid and clears the checks.
void TformColumns::actionRemoveOnExecute(TObject*) {
  GridReverseIterator rows(grid);
  for (int row = rows.first(); row >= 0; row = rows.next()) {
    if (columnAtRow(row)) report->columns.list.erase(report->columns.list.begin() + (row - kColumnsFixedRows));
    // Also for the add row, where nothing is removed.
    report->modified = true;
  }
  rebuildRows();
}

// Walks the list from the end so an erase never shifts an entry still to be checked; modified is
// set only when a column is removed.
void TformColumns::actionRemoveUnavailableOnExecute(TObject*) {
  auto& list = report->columns.list;
  for (std::size_t i = list.size(); i-- > 0;) {
    if (isColumnAvailable(*list[i])) continue;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    report->modified = true;
  }
  rebuildRows();
}

// First resets every object of the plug-in to its default colour, then lets each row's column
// colour the objects the report lists; the outer bracket spans the whole pass, the inner one only
// the reset.
void TformColumns::actionUpdateColorsOnExecute(TObject*) {
  objects::Info& info = objects::modelInfo;
  const int pluginId = info.pluginId;
  objects::UpdateBracket pass(info);
  {
    objects::UpdateBracket reset(info);
    viewer::set_object_default_color(pluginId, viewer::get_all_objects_id(pluginId), false);
  }
  std::vector<std::uint64_t> ids;
  report->listObjects(ids);
  GridIterator rows(grid);
  for (int row = rows.first(); row >= 0; row = rows.next())
    if (const exporter::Column* column = columnAtRow(row)) column->colorObjects(ids);
}

void TformColumns::actionRestoreDefaultColorsOnExecute(TObject*) { restoreDefaultColors(); }

// Paints over the finished cell: in colour cells a gradient swatch at most 16 pixels high and
// centred (a 24-pixel row gives 16 pixels starting 4 below its top), and in kind cells the centred
// kind icon, drawn disabled for unavailable columns.
void TformColumns::gridOnCellFinish(TObject*, TCanvas* canvas, const TRect& rect, GridCellData& cell) {
  const exporter::Column* column = cell.row > 0 ? columnAtRow(cell.row) : nullptr;
  if (!column) return;
  if (cell.colId == colColor) {
    const int height = std::min(rect.Height(), 20) - 4;
    const int top = rect.Top + (rect.Height() - height) / 2;
    drawGradientSwatch(canvas, TRect(rect.Left + 3, top, rect.Right - 3, top + height), column->gradient);
  } else if (cell.colId == colType) {
    const int image = kindImage(column->type);
    if (image < 0) return;
    images->Draw(canvas, rect.Left + (rect.Width() - images->Width) / 2, rect.Top + (rect.Height() - images->Height) / 2,
                 image, isColumnAvailable(*column));
  }
}

// Index into addImages' list for a column kind: all material kinds share one icon, and -1 means no
// icon is drawn.
int kindImage(exporter::ColumnType kind) {
  switch (kind) {
    case exporter::PropertyValue:
      return 5;
    case exporter::MaterialName:
    case exporter::MaterialThickness:
    case exporter::LayerMaterial:
    case exporter::LayerThickness:
      return 6;
    case exporter::ClassificationName:
      return 7;
    case exporter::Volume:
      return 8;
    default:
      return -1;
  }
}

// grid->Row still holds the old row here, so the buttons follow the new row and both rows are
// repainted to move the highlight.
void TformColumns::gridOnSelectCell(TObject*, GridSelectCell& cell) {
  updateButtons(cell.newRow);
  grid->InvalidateRow(cell.newRow);
  grid->InvalidateRow(grid->Row);
}

// Checking or unchecking rows can enable Remove without changing the current row.
void TformColumns::gridOnCheckChanged(TObject*, MX::TRange) { updateButtons(); }

// Swaps the current column with its neighbour `step` rows away and keeps it current; nothing
// happens on the header, the add row or at either end of the list.
void TformColumns::moveColumn(int step) {
  const int k = grid->Row - kColumnsFixedRows;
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

// Passes the gradient editor the column's cached values under the report's selection, when a cache
// exists, and the settings' custom colours; the report is marked modified and the grid repainted
// only when the editor returns true.
bool TformColumns::editColumnGradient(int row) {
  exporter::Column* column = columnAtRow(row);
  if (!column) return false;
  const objects::Values* values = valueCache ? valueCache->get(*column, report->selector) : nullptr;
  if (!editGradient(plugin, *column, values, report->selector, settings ? settings->customColors.get() : nullptr))
    return false;
  report->modified = true;
  grid->UpdateView();
  return true;
}

// Smallest width that shows the radio row and the toolbar whole: the right edge of the wider of
// the two plus an 8-pixel margin.
int TformColumns::neededWidth() const {
  return std::max(radioSelected->Left + radioSelected->Width, buttonUpdateColors->Left + buttonUpdateColors->Width) + 8;
}

}  // namespace gui
