// The manual attribution dialog: the user picks one reference row for a list of elements.
#pragma once
#include <ExtCtrls.hpp>
#include <StdCtrls.hpp>
#include <cstdint>
#include <vector>

#include "common/controls/panels.h"
#include "common/controls/tree_grid.h"
#include "model/data_sheet.h"
#include "model/moravel_map.h"
#include "shell/form_bases.h"

class TFormManualAdd : public vcl_mx::Dialog {
 public:
  static constexpr int kColumns = 14;

  // Over the plug-in's reference data and element data map (neither owned).
  TFormManualAdd(cpp::PluginBase* plugin, DataSheet* dataSheet, MoravelMap* elementData);
  ~TFormManualAdd() override;

  // Runs the dialog and gives the chosen row to the elements (all of them with overwrite, else
  // those without an entry). False when cancelled or no reference row was current.
  bool assignDataToObjects(const std::vector<viewer::ObjectId>& ids, bool overwrite);
  // The grid from its description, over the current reference data.
  void initGrid();
  // Workbook titles as column captions; a user column without a title is hidden.
  void setColumnTitles();
  void gridManualAddCellData(TObject* sender, GridCellData& cell);
  // The reference row of the grid's current row, or null.
  const DataRow* selectedRow();
  void gridManualAddDblClick(TObject* sender);

  // Keeps the whole row selected (the grid's OnSelectCell).
  void OnSelectCell(TObject* sender, int col, int row, bool& canSelect);
  // A click on a row's grey indicator cell makes that row current.
  void gridManualAddMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // The grid takes the focus with its current row (a reference row) selected and in view.
  void showCurrentRow();
  void DoShow() override;

  MX_tree_grid* gridManualAdd;
  TPanel* panelLine;
  // The theme colours them by their tags.
  MX_Panel* panelBottom;
  MX_Panel* panelButtons;
  TButton* buttonOk;
  TButton* buttonCancel;

  DataSheet* dataSheet;
  MoravelMap* elementData;
  int rowCount = 0;
  String userColumnTitles[3];
};
