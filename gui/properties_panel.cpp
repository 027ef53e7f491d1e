#include "gui/properties_panel.h"

#include <Controls.hpp>
#include <SysUtils.hpp>

#include "shell/helpers.h"
#include "shell/theme.h"

TFormProperties::TFormProperties(cpp::PluginBase* plugin, MoravelMap* map) : vcl_mx::Window(plugin), elementData(map) {
  Name = u"FormProperties";
  Caption = u"FormProperties";
  BorderStyle = bsNone;
  ClientWidth = 651;
  ClientHeight = 338;
  gridProperties = new MX_standard_grid(this);
  gridProperties->Name = u"gridProperties";
  gridProperties->Parent = this;
  gridProperties->Align = alClient;
  gridProperties->OnCellData = [this](TObject* s, GridCellData& cell) { gridPropertiesCellData(s, cell); };
  gridProperties->OnDblClick = [this](TObject*) {
    std::vector<PropertiesTree*> rows = visibleRows();
    int r = gridProperties->Row - 1;
    if (r >= 0 && static_cast<std::size_t>(r) < rows.size() && rows[static_cast<std::size_t>(r)]->firstChild) {
      PropertiesTree* node = rows[static_cast<std::size_t>(r)];
      node->setExpanded(gridPropertiesTreeSignClick(gridProperties, node, !node->isExpanded()));
      initGrid();
    }
  };
  if (vcl_mx::currentDesign) vcl_mx::currentDesign->applyToControl(this);
  initGrid();
}

TFormProperties::~TFormProperties() { root.deleteChildren(); }

std::vector<PropertiesTree*> TFormProperties::visibleRows() {
  std::vector<PropertiesTree*> rows;
  if (!root.name.IsEmpty() || root.firstChild) {
    // Pre-order over the expanded nodes.
    std::vector<Smp_Node*> stack{&root};
    while (!stack.empty()) {
      Smp_Node* n = stack.back();
      stack.pop_back();
      rows.push_back(static_cast<PropertiesTree*>(n));
      if (!n->isExpanded()) continue;
      std::vector<Smp_Node*> children;
      for (Smp_Node* c = n->firstChild; c; c = c->nextSibling) children.push_back(c);
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
  }
  return rows;
}

void TFormProperties::initGrid() {
  gridProperties->ColCount = 3;
  gridProperties->FixedCols = 0;
  std::size_t n = visibleRows().size();
  gridProperties->RowCount = static_cast<int>(std::max<std::size_t>(n, 1)) + 1;
  gridProperties->FixedRows = 1;
  gridProperties->ColWidths[0] = 120;
  gridProperties->ColWidths[2] = 50;
  gridProperties->ColWidths[1] = std::max(60, ClientWidth - 170);
  gridProperties->UpdateView();
  gridProperties->Invalidate();
}

void TFormProperties::showObjectData(viewer::ObjectId id) {
  entry = elementData ? elementData->find(id) : nullptr;
  if (entry)
    buildDataTree();
  else
    root.deleteChildren();
  initGrid();
}

void TFormProperties::buildDataTree() {
  root.deleteChildren();
  root.name = u"Carbonet Data";
  root.bold = true;
  root.setExpanded(true);
  const MoravelDataTab& e = *entry;
  const double q = e.quantity;
  const String u = unitOfRefText(e.unitOfRef);
  auto add = [&](Smp_Node* parent, PropertiesTree*& previous, const char16_t* name, const String& value,
                 const String& unit, bool bold, bool remembered) {
    auto* node = new PropertiesTree();
    node->name = name;
    node->value = value;
    node->unit = unit;
    node->bold = bold;
    if (remembered) {
      auto it = expandedStates.emplace(node->name, false).first;
      node->setExpanded(it->second);
    }
    if (previous)
      previous->insertAfter(node);
    else
      parent->addFirstChild(node);
    previous = node;
    return node;
  };
  PropertiesTree* level1 = nullptr;
  add(&root, level1, u"Excel file name", e.sourceWorkbook, String(), false, true);
  add(&root, level1, u"Quantity", FloatToStr(q), q != 0 ? quantityUnitText(e.quantityKind) : String(), false, false);
  PropertiesTree* classification = add(&root, level1, u"Classification", String(), String(), true, true);
  {
    PropertiesTree* level2 = nullptr;
    add(classification, level2, u"Element IFC", e.elementClass, String(), false, false);
    add(classification, level2, u"Class Carbonet", e.moravelClass, String(), false, false);
    PropertiesTree* code = add(classification, level2, u"Code", String(), String(), false, true);
    PropertiesTree* level3 = nullptr;
    add(code, level3, u"KVTL", e.kvtl, String(), false, false);
    add(code, level3, u"Unicode", e.uniclass, String(), false, false);
    add(classification, level2, u"Description", e.description, String(), false, false);
    add(classification, level2, u"Unit of ref.", String(), u, false, false);
  }
  PropertiesTree* impact = add(&root, level1, u"Environmental impact", String(), String(), true, true);
  {
    PropertiesTree* level2 = nullptr;
    struct Pair {
      const char16_t* name;
      double perUnit;
      const char16_t* unit;
    };
    for (const Pair& p : {Pair{u"CO2", e.co2, u"t"}, Pair{u"H2O", e.h2o, u"m3"}, Pair{u"Energy", e.energy, u"MJ"}}) {
      PropertiesTree* group = add(impact, level2, p.name, String(), String(), false, true);
      PropertiesTree* level3 = nullptr;
      add(group, level3, u"Reference", FloatToStr(p.perUnit), String(p.unit) + u"/" + u, false, false);
      add(group, level3, u"Total", FloatToStr(p.perUnit * q), String(p.unit), false, false);
    }
  }
  PropertiesTree* budget = add(&root, level1, u"Budget", String(), String(), true, true);
  PropertiesTree* level2 = nullptr;
  add(budget, level2, u"Reference", FloatToStr(e.budget), String(u"EUR/") + u, false, false);
  add(budget, level2, u"Total", FloatToStr(e.budget * q), u"EUR", false, false);
}

void TFormProperties::gridPropertiesCellData(TObject*, GridCellData& cell) {
  static const char* const kCaptions[3] = {"column.Name", "column.Value", "column.Unit"};
  if (cell.row == 0) {
    if (cell.col >= 0 && cell.col < 3) cell.text = translate(plugin, kCaptions[cell.col]);
    return;
  }
  std::vector<PropertiesTree*> rows = visibleRows();
  std::size_t r = static_cast<std::size_t>(cell.row - 1);
  if (r >= rows.size()) {
    cell.setMessageRow(translate(plugin, "text.NoData"));
    return;
  }
  PropertiesTree* node = rows[r];
  cell.item = node;
  if (cell.col == 0) {
    String indent;
    for (int l = 0; l < node->level; ++l) indent += u"   ";
    cell.text = indent + (node->firstChild ? (node->isExpanded() ? u"- " : u"+ ") : u"  ") + node->name;
    if (node->bold) cell.addFlags(gcfBold);
  } else if (cell.col == 1) {
    cell.text = node->value;
  } else if (cell.col == 2) {
    cell.text = node->unit;
  }
}

bool TFormProperties::gridPropertiesTreeSignClick(TObject*, Smp_Node* node, bool expanded) {
  if (!node) return expanded;
  expandedStates[static_cast<PropertiesTree*>(node)->name] = expanded;
  return expanded;
}
