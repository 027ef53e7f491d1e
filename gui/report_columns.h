// The Columns tab of the report window: the report definition's columns in a grid, with adding
// through the property chooser, removing, reordering and the gradient of a column. Every change
// is made in the definition at once and marks it modified.
#pragma once
#include <ActnList.hpp>
#include <ExtCtrls.hpp>
#include <StdCtrls.hpp>

#include "common/controls/std_grid.h"
#include "exporter/exporter.h"
#include "exporter/property.h"
#include "shell/form_bases.h"

class Settings;

namespace cache {
class Values;
}

namespace gui {

class TformColumns : public vcl::Frame {
 public:
  enum {
    colNone = 0, colType = 1, colName = 2, colSet = 3, colGroup = 4, colSummary = 5, colDontDistinct = 6,
    colColor = 7, colUnit = 8, kColumns = 9
  };

  // Over the plug-in's report definition, settings and value cache (none owned; without a cache
  // the gradient editor gets no model values).
  TformColumns(cpp::PluginBase* plugin, Settings* settings, exporter::Exporter* report,
               cache::Values* valueCache = nullptr);
  ~TformColumns() override;

  // The definition's columns shown again.
  void loadFromExporter();
  void rebuildRows();
  // The column of a grid row (-1: the current row), or null for the header and the add row.
  exporter::Column* columnAtRow(int row) const;
  void updateButtons(int row = -1);

  void actionAddOnExecute(TObject* sender);
  void actionRemoveOnExecute(TObject* sender);
  void actionMoveUpOnExecute(TObject* sender);
  void actionMoveDownOnExecute(TObject* sender);
  // The gradient editor for the column of the grid row; true when the gradient changed.
  bool editColumnGradient(int row);
  void gridOnCellData(TObject* sender, GridCellData& cell);
  // The unit editor's result: the column of the row shows the unit, converted from the model's.
  void setColumnUnit(int row, const String& unit);
  // Toggles grouping, aggregation or the duplicate-test exclusion of the cell's column.
  void gridOnCheckboxClick(TObject* sender, GridCellData& cell);

  // The mode of the definition's selector: All, Active or Selected; a new element set empties
  // the collected available properties.
  void radioOnClick(TObject* sender);

  // Columns with grouping set; at most 7 can be made grouping through the check boxes.
  int groupingCount = 0;

  TPanel* panelRadioSelector;
  TRadioButton *radioAll, *radioActive, *radioSelected;
  MX_standard_grid* grid;
  TActionList* actions;
  TAction *actionAdd, *actionRemove, *actionMoveUp, *actionMoveDown;

 private:
  void moveColumn(int step);
  void countGrouping();

  cpp::PluginBase* plugin;
  Settings* settings;
  exporter::Exporter* report;
  cache::Values* valueCache;
};

// The index of a unit text among "mm" to "km", "mm2" to "km2", "mm3" to "km3", "kg", "t"
// (compared exactly), or -1.
int unitIndex(const String& unit);
// The factor from one unit to another of the same kind; 0 between kinds or for an unknown unit.
double unitFactor(const String& from, const String& to);

// A column takes the chosen property: kind, and for property, classification and material
// kinds set and name; edition, unit (factor 1) and index; its width is reset.
void takeProperty(exporter::Column& column, const exporter::Property& property);

}  // namespace gui
