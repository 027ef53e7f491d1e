#include "gui/properties_panel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include <Controls.hpp>
#include <SysUtils.hpp>

#include "shell/helpers.h"
#include "shell/theme.h"

namespace {

const INIT_GRID kPanelGridInit = {3, 2, 1, 0, 1, "GridColumns", 0, false};
const GRID_COLUMN kPanelGridColumns[3] = {
    {"Name", u"column.Name", nullptr, 120, false},
    {"Value", u"column.Value", u"8888888888888", 0, false},
    {"Unit", u"column.Unit", nullptr, 50, false},
};

constexpr int kMinNameWidth = 60;
// The name of a number's row shows no fewer letters (and an ellipsis when it has more).
constexpr int kMinNameLetters = 3;
// A number is shown with no fewer significant digits, nor fewer than its whole part has.
constexpr int kMinDigits = 4;

int fewestDigitsOf(double v) {
  if (v == 0 || !std::isfinite(v)) return 15;
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  // Outside these the number is shown with an exponent, and its digits are all after the first.
  if (exponent < -5 || exponent >= 15) return kMinDigits;
  return std::clamp(exponent + 1, kMinDigits, 15);
}

// The number rounded to that many significant digits, written as FloatToStr writes it.
String roundedText(double v, int digits) {
  char text[40];
  *std::to_chars(text, text + sizeof text - 1, v, std::chars_format::scientific, digits - 1).ptr = 0;
  return FloatToStr(std::strtod(text, nullptr));
}

}  // namespace

TFormProperties::TFormProperties(cpp::PluginBase* plugin, MoravelMap* map) : vcl_mx::Window(plugin), elementData(map) {
  Name = u"FormProperties";
  Caption = u"FormProperties";
  BorderStyle = bsNone;
  ClientWidth = 651;
  ClientHeight = 338;
  Font->Name = u"Tahoma";
  Font->Height = -11;
  // A root without a name is no row: the grid shows its empty message until the first entry.
  root.setHidden(true);
  gridProperties = new MX_tree_grid(this);
  gridProperties->Name = u"gridProperties";
  gridProperties->Parent = this;
  gridProperties->Align = alClient;
  gridProperties->setShowBorder(false);
  gridProperties->OnCellData = [this](TObject* s, GridCellData& cell) { gridPropertiesCellData(s, cell); };
  gridProperties->OnTreeSignClick = [this](TObject* s, Smp_Node* node, bool expanded) {
    return gridPropertiesTreeSignClick(s, node, expanded);
  };
  if (vcl_mx::currentDesign) vcl_mx::currentDesign->applyToControl(this);
  initGrid();
}

TFormProperties::~TFormProperties() {
  gridProperties->OnCellData = nullptr;
  gridProperties->OnTreeSignClick = nullptr;
  gridProperties->ClearRoots();
  expandedStates.clear();
  root.deleteChildren();
}

void TFormProperties::initGrid() {
  MX_tree_grid* grid = gridProperties;
  grid->init_grid(&kPanelGridInit, kPanelGridColumns, &root, false);
  grid->setShowButtonAndMenu(false);
  grid->setUseChecks(false);
  // A name or value cut to its column shows whole as the cell's hint.
  grid->Columns()->item(0)->Hint = true;
  grid->Columns()->item(1)->Hint = true;
  fitColumns();
}

void TFormProperties::fitColumns() {
  MX_tree_grid* grid = gridProperties;
  // Measured over every row the tree can show, so that opening a group later cuts nothing.
  std::vector<Smp_Node*> closed;
  std::function<void(Smp_Node*)> open = [&](Smp_Node* n) {
    if (n->firstChild && !n->isExpanded()) {
      closed.push_back(n);
      n->setExpanded(true);
    }
    for (Smp_Node* c = n->firstChild; c; c = c->nextSibling) open(c);
  };
  open(&root);
  if (!closed.empty()) grid->ForceRedraw(true);
  const int valueCol = grid->get_col_nr(1);
  std::vector<std::pair<int, PropertiesTree*>> numbers;
  int widest[3] = {0, 0, 0};
  int widestNumber = 0;  // of the values shown whole
  int fewestDigits = 0;  // of the numbers at the fewest digits they are shown with
  int numberNames = 0;   // of the names of the numbers' rows, at their fewest letters
  for (int r = grid->FixedRows; r < grid->RowCount; ++r) {
    auto* node = static_cast<PropertiesTree*>(grid->getNode(r));
    if (!node) continue;
    node->shown = String();
    for (int id = 0; id < 3; ++id) {
      int col = grid->get_col_nr(id);
      if (col >= 0) widest[id] = std::max(widest[id], grid->GetCellTextWidth(col, r));
    }
    if (!node->isNumber) continue;
    numbers.emplace_back(r, node);
    widestNumber = std::max(widestNumber, grid->GetCellTextWidth(valueCol, r));
    // A name read from its first letters: those and an ellipsis.
    if (node->name.Length() > kMinNameLetters + 1) {
      const String whole = node->name;
      node->name = whole.SubString(1, kMinNameLetters) + u"\u2026";
      numberNames = std::max(numberNames, grid->GetCellTextWidth(grid->get_col_nr(0), r));
      node->name = whole;
    } else {
      numberNames = std::max(numberNames, grid->GetCellTextWidth(grid->get_col_nr(0), r));
    }
    node->shown = roundedText(node->number, fewestDigitsOf(node->number));
    fewestDigits = std::max(fewestDigits, grid->GetCellTextWidth(valueCol, r));
    node->shown = String();
  }
  const int unit = std::max(kPanelGridColumns[2].width, widest[2]);
  grid->set_width(2, unit);
  // Counted with the vertical scroll bar, which opening a group may bring.
  const int client = grid->ClientWidth - (grid->VertScrollBarVisible() ? 0 : GetSystemMetrics(SM_CXVSCROLL));
  const int room = client - grid->GridLineWidth * grid->ColCount - unit;
  // The names take what the whole numbers leave, no more than the widest needs and no less than
  // the first letters of the numbers' rows' names; a longer name ends in an ellipsis.
  const int names = std::max(kMinNameWidth, std::min(std::max(kPanelGridColumns[0].width, widest[0]),
                                                     std::max(room - widestNumber, numberNames)));
  grid->set_width(0, names);
  // The value column takes the room the others leave, never less than its numbers at their fewest
  // digits; a longer text ends in an ellipsis and shows whole as the cell's hint.
  grid->AlignColMinWidth = fewestDigits;
  grid->UpdateView();
  // A number wider than its column: the most digits that fit, rounded.
  const int values = std::max(fewestDigits, room - names);
  for (const auto& [r, node] : numbers) {
    for (int digits = 14; digits >= fewestDigitsOf(node->number) && grid->GetCellTextWidth(valueCol, r) > values; --digits)
      node->shown = roundedText(node->number, digits);
    if (node->shown == node->value) node->shown = String();
  }
  for (Smp_Node* n : closed) n->setExpanded(false);
  if (!closed.empty()) grid->ForceRedraw(true);
}

void TFormProperties::Resize() {
  vcl_mx::Window::Resize();
  // The tab sheet's width decides how wide the names may be.
  if (gridProperties && gridProperties->isInitialized()) fitColumns();
}

void TFormProperties::showObjectData(viewer::ObjectId id) {
  entry = elementData ? elementData->find(id) : nullptr;
  if (entry)
    buildDataTree();
  else
    root.deleteChildren();
  gridProperties->ForceRedraw(true);
  fitColumns();
}

void TFormProperties::buildDataTree() {
  root.deleteChildren();
  root.name = u"Carbonet Data";
  root.bold = true;
  root.setExpanded(true);
  root.setHidden(false);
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
  auto addNumber = [&](Smp_Node* parent, PropertiesTree*& previous, const char16_t* name, double number,
                       const String& unit) {
    if (number == 0.0) number = 0.0;  // -0 (0 times a negative value) shows as 0
    PropertiesTree* node = add(parent, previous, name, FloatToStr(number), unit, false, false);
    node->isNumber = true;
    node->number = number;
  };
  PropertiesTree* level1 = nullptr;
  add(&root, level1, u"Excel file name", e.sourceWorkbook, String(), false, true);
  addNumber(&root, level1, u"Quantity", q, q != 0 ? quantityUnitText(e.quantityKind) : String());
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
      addNumber(group, level3, u"Reference", p.perUnit, String(p.unit) + u"/" + u);
      addNumber(group, level3, u"Total", p.perUnit * q, String(p.unit));
    }
  }
  PropertiesTree* budget = add(&root, level1, u"Budget", String(), String(), true, true);
  PropertiesTree* level2 = nullptr;
  addNumber(budget, level2, u"Reference", e.budget, String(u"EUR/") + u);
  addNumber(budget, level2, u"Total", e.budget * q, u"EUR");
}

void TFormProperties::gridPropertiesCellData(TObject*, GridCellData& cell) {
  if (cell.row == 0) return;
  auto* node = static_cast<PropertiesTree*>(cell.item);
  if (!node) {
    cell.setMessageRow(translate(plugin, "text.NoData"));
    return;
  }
  // One line a row: a path or a name is never broken.
  cell.removeTextFormat(DT_WORDBREAK);
  cell.addTextFormat(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (cell.colId == 0) {
    cell.text = node->name;
    if (node->bold) cell.addFlags(gcfBold);
  } else if (cell.colId == 1) {
    cell.text = node->shown.IsEmpty() ? node->value : node->shown;
    if (!node->shown.IsEmpty()) cell.hintText = node->value;
  } else if (cell.colId == 2) {
    cell.text = node->unit;
  }
}

bool TFormProperties::gridPropertiesTreeSignClick(TObject*, Smp_Node* node, bool expanded) {
  if (!node) return expanded;
  expandedStates[static_cast<PropertiesTree*>(node)->name] = expanded;
  return expanded;
}
