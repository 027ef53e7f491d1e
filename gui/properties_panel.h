// The element data panel: the plug-in's data of one element as a tree table, docked in the
// product's tab sheet.
#pragma once
#include <map>

#include "common/base/tree.h"
#include "common/controls/tree_grid.h"
#include "model/moravel_map.h"
#include "shell/form_bases.h"

// One row of the panel.
class PropertiesTree : public Smp_Node {
 public:
  String name;
  String value;
  String unit;
  bool bold = false;
  // A row of a number: the number, and the text shown when the whole one does not fit its column
  // (fewer digits, rounded; empty: the value whole).
  bool isNumber = false;
  double number = 0;
  String shown;
};

class TFormProperties : public vcl_mx::Window {
 public:
  TFormProperties(cpp::PluginBase* plugin, MoravelMap* elementData);
  ~TFormProperties() override;

  // The element's entry in the map, or an empty root when it has none (id 0 included).
  void showObjectData(viewer::ObjectId id);
  void buildDataTree();
  // The grid from its description, with the root as its only root.
  void initGrid();
  void gridPropertiesCellData(TObject* sender, GridCellData& cell);
  bool gridPropertiesTreeSignClick(TObject* sender, Smp_Node* node, bool expanded);
  // Widens the unit column to its texts and the names as far as the numbers leave room; the value
  // column takes the rest. A number that does not fit is shown with fewer digits, rounded, and a
  // longer text ends in an ellipsis; the hint of either shows it whole.
  void fitColumns();
  void Resize() override;

  PropertiesTree root;
  MoravelDataTab* entry = nullptr;
  std::map<String, bool> expandedStates;
  MX_tree_grid* gridProperties = nullptr;
  MoravelMap* elementData;
};
