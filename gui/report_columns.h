// The Columns tab of the report window: the report definition's columns in a grid, with adding
// through the property chooser, removing, reordering and the gradient of a column. Every change
// is made in the definition at once and marks it modified.
#pragma once
#include <ActnList.hpp>
#include <ExtCtrls.hpp>
#include <StdCtrls.hpp>

#include <ImgList.hpp>
#include <Menus.hpp>

#include <functional>

#include "common/controls/buttons.h"
#include "common/controls/combos.h"
#include "common/controls/panels.h"
#include "common/controls/tree_grid.h"
#include "exporter/exporter.h"
#include "exporter/property.h"
#include "shell/form_bases.h"

class Settings;

namespace cache {
class Values;
}

namespace gui {

// What the model has, for telling the columns whose source is missing; an unset answer counts
// as present.
struct ColumnSources {
  std::function<bool(const String& set, const String& name)> hasProperty;
  std::function<bool(const String& name)> hasMaterial;
  std::function<bool(const String& name, const String& edition)> hasClassification;
  // The largest number of material records of one element.
  std::function<int()> materialLayers;
};

class TformColumns : public vcl::Frame {
 public:
  enum {
    colNone = 0, colType = 1, colName = 2, colSet = 3, colGroup = 4, colSummary = 5, colDontDistinct = 6,
    colColor = 7, colUnit = 8, kColumns = 9
  };

  // Over the plug-in's report definition, settings and value cache (none owned; without a cache
  // the gradient editor gets no model values).
  TformColumns(cpp::PluginBase* plugin, Settings* settings, exporter::Exporter* report,
               cache::Values* valueCache = nullptr, ColumnSources sources = {});
  ~TformColumns() override;

  // The definition's columns shown again.
  void loadFromExporter();
  void rebuildRows();
  // The column of a grid row (-1: the current row), or null for the header and the add row.
  exporter::Column* columnAtRow(int row) const;
  void updateButtons(int row = -1);
  // The width the radio row and the tool bar need.
  int neededWidth() const;
  // Whether the model has the column's source (property, material, classification, layer).
  bool isColumnAvailable(const exporter::Column& column) const;

  void actionAddOnExecute(TObject* sender);
  void actionRemoveOnExecute(TObject* sender);
  void actionMoveUpOnExecute(TObject* sender);
  void actionMoveDownOnExecute(TObject* sender);
  void actionRemoveUnavailableOnExecute(TObject* sender);
  // Colours the model by the gradients of the checked rows' columns (or the current row's).
  void actionUpdateColorsOnExecute(TObject* sender);
  void actionRestoreDefaultColorsOnExecute(TObject* sender);
  // The gradient editor for the column of the grid row; true when the gradient changed.
  bool editColumnGradient(int row);
  // The chooser for a name (several properties) or source cell (one property) of the column,
  // or of the add row when the column is null; k is the column's index.
  void editColumn(exporter::Column* column, int k, int colId);
  void gridOnCellData(TObject* sender, GridCellData& cell);
  void gridOnCustomEditor(TObject* sender, GridEditorCell& cell);
  // The kind icon and the gradient swatch over the drawn cell.
  void gridOnCellFinish(TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& cell);
  void gridOnSelectCell(TObject* sender, GridSelectCell& cell);
  void gridOnCheckChanged(TObject* sender, MX::TRange range);
  void gridOnBeforeMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // The unit editor's result: the column of the row shows the unit, converted from the model's.
  void setColumnUnit(int row, const String& unit);
  // The units of the kind of the current column's unit, its own one current, dropped down.
  void comboUnitOnEnter(TObject* sender);
  void comboUnitOnExit(TObject* sender);
  void fillUnitCombo(int unitIndex);
  void selectUnitItem(const String& unit);
  // Toggles grouping, aggregation or the duplicate-test exclusion of the cell's column.
  void gridOnCheckboxClick(TObject* sender, GridCellData& cell);

  // The mode of the definition's selector: All, Active or Selected; a new element set empties
  // the collected available properties.
  void radioOnClick(TObject* sender);

  // Columns with grouping set; at most 7 can be made grouping through the check boxes.
  int groupingCount = 0;

  MX_Panel *panelRadioSelector, *panelTop;
  MX_custom_button *buttonAdd, *buttonRemove, *buttonMoveUp, *buttonMoveDown, *buttonUpdateColors;
  TPopupMenu *popup, *popupRemove, *popupUpdateColors;
  TMenuItem *itemAdd, *itemRemove, *itemMoveUp, *itemMoveDown, *itemUpdateColors, *itemRemoveUnavailable,
      *itemRestoreDefaultColors;
  // Images 0 to 4 of the buttons, 5 to 8 the kind icons: property, material, classification, volume.
  TImageList* images;
  TRadioButton *radioAll, *radioActive, *radioSelected;
  MX_tree_grid* grid;
  MX_combo* comboUnit;
  TActionList* actions;
  TAction *actionAdd, *actionRemove, *actionMoveUp, *actionMoveDown, *actionUpdateColors,
      *actionRestoreDefaultColors, *actionRemoveUnavailable;

 private:
  void moveColumn(int step);
  void editCellOrOpenEditor(GridCellData& cell);
  void columnCellData(GridCellData& cell, const exporter::Column& column);
  void countGrouping();

  cpp::PluginBase* plugin;
  Settings* settings;
  exporter::Exporter* report;
  cache::Values* valueCache;
  ColumnSources sources;
};

// The index of a unit text among "mm" to "km", "mm2" to "km2", "mm3" to "km3", "kg", "t"
// (compared exactly), or -1.
int unitIndex(const String& unit);
// The factor from one unit to another of the same kind; 0 between kinds or for an unknown unit.
// A column's display unit keeps the factor 1 where there is none.
double unitFactor(const String& from, const String& to);

// The image of a column kind's icon, or -1 for none.
int kindImage(exporter::ColumnType kind);

// A column takes the chosen property: kind, and for property, classification and material
// kinds set and name; edition, unit (factor 1) and index; its width is reset.
void takeProperty(exporter::Column& column, const exporter::Property& property);

}  // namespace gui
