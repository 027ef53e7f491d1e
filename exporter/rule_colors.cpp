/*
 * Builds the model's object tree from the viewer and colours it by the selection rules through
 * applyColorTree. Each coloured id is kept in ruleColors for setRowColor. buildRowIndex maps
 * object ids to the rows that show them, for findRow. Each map must be filled before it is read.
 */
#include "exporter/rule_colors.h"

#include <deque>

#include "exporter/exporter.h"
#include "shell/viewer_functions.h"

namespace cpp {

template <class T>
ObjectTree<T>::ObjectTree(int pluginId) {
  const std::uint64_t rootId = viewer::get_all_objects_id(pluginId);
  // Nodes live in a std::map, so the pointers in parent, firstChild and nextSibling stay valid as
  // more nodes are inserted.
  root_ = &nodes_[rootId];
  root_->id = rootId;
  std::vector<std::uint64_t> stack{rootId};
  std::vector<viewer::ObjectId> children;
  while (!stack.empty()) {
    const std::uint64_t id = stack.back();
    stack.pop_back();
    Node* parent = &nodes_[id];
    viewer::readCountFirst(children, [&](viewer::ObjectId* buffer, int capacity) {
      return viewer::get_childs(pluginId, id, buffer, capacity);
    });
    Node* previous = nullptr;
    for (std::uint64_t childId : children) {
      auto [it, inserted] = nodes_.try_emplace(childId);
      if (!inserted) continue;  // already placed: one node per id, walked once
      Node* child = &it->second;
      child->id = childId;
      child->parent = parent;
      if (!previous) parent->firstChild = child;
      else previous->nextSibling = child;
      previous = child;
      stack.push_back(childId);
    }
  }
}

template <class T>
std::vector<typename ObjectTree<T>::Node*> ObjectTree<T>::breadthFirst() {
  std::vector<Node*> order;
  order.reserve(nodes_.size());
  if (root_) order.push_back(root_);
  for (std::size_t i = 0; i < order.size(); ++i)
    for (Node* c = order[i]->firstChild; c; c = c->nextSibling) order.push_back(c);
  return order;
}

template class ObjectTree<predicate::Color>;

}  // namespace cpp

namespace exporter {

predicate::Color colorOfObject(const std::vector<std::unique_ptr<predicate::Predicate>>& rules, std::uint64_t id) {
  // Walked from the back so that the last matching rule wins; a rule whose colour value is 0 has
  // no colour and is passed over.
  for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
    const predicate::Predicate& rule = **it;
    if (rule.color.rgba != 0 && rule.isEffective(false) && predicate::Predicate::matches(rule, id)) return rule.color;
  }
  return predicate::Color();
}

void Exporter::collectRuleColors() {
  ruleColors.clear();
  applyColorTree(
      objects::modelInfo, selector.include.children,
      [this](std::uint64_t id, const predicate::Color& c) { storeRuleColor(this, id, c); },
      [](int, std::uint64_t) {});
}

void Exporter::storeRuleColor(Exporter* exporter, std::uint64_t id, const predicate::Color& color) {
  exporter->ruleColors[id] = color;
}

bool Exporter::setRowColor(xls::Row& row, std::uint64_t id) {
  auto it = ruleColors.find(id);
  if (it == ruleColors.end()) return false;
  // Only the low 24 bits are kept, the colour form that table.h rows use.
  row.color = it->second.rgba & 0xFFFFFFu;
  return true;
}

void Exporter::buildRowIndex() {
  rowIndex.clear();
  for (Smp_Node* n = sheet.root.firstChild; n; n = n->next()) {
    auto* row = static_cast<xls::Row*>(n);
    // Rows without an object are skipped. A row whose parent hides its children maps to that
    // parent, the row that stands for it. A later row with the same id replaces an earlier one.
    if (row->objectId == 0) continue;
    xls::Row* parent = row->parentRow();
    rowIndex[row->objectId] = parent && parent->isChildrenHidden() ? parent : row;
  }
}

xls::Row* Exporter::findRow(std::uint64_t id) const {
  auto it = rowIndex.find(id);
  return it == rowIndex.end() ? nullptr : it->second;
}

}  // namespace exporter
