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
  // Widens the name and unit columns to their texts; the value column takes the rest, no less
  // than its longest number (a longer text ends in an ellipsis, its hint shows it whole).
  void fitColumns();
  void Resize() override;

  PropertiesTree root;
  MoravelDataTab* entry = nullptr;
  std::map<String, bool> expandedStates;
  MX_tree_grid* gridProperties = nullptr;
  MoravelMap* elementData;
};
