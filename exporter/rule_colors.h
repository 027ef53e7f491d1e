// The whole model as a tree, walked breadth first to give every element the colour of the last
// matching coloured selection rule, handed down to children while the colour says so.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "model/info.h"
#include "selection/predicate.h"

namespace cpp {

template <class T>
class ObjectTree {
 public:
  struct Node {
    std::uint64_t id = 0;
    Node* parent = nullptr;
    Node* firstChild = nullptr;
    Node* nextSibling = nullptr;
    T color;
  };

  // Built from get_all_objects_id and get_childs. An id met again (under a second parent or in
  // a cycle) keeps its first place and is not walked again.
  explicit ObjectTree(int pluginId);
  Node* root() { return root_; }
  // Breadth first: the root, its children in the viewer's order, then their children.
  std::vector<Node*> breadthFirst();

 private:
  std::map<std::uint64_t, Node> nodes_;
  Node* root_ = nullptr;
};

}  // namespace cpp

namespace exporter {

// The element's own colour: the last rule in force whose colour is set and which matches.
predicate::Color colorOfObject(const std::vector<std::unique_ptr<predicate::Predicate>>& rules, std::uint64_t id);

// The walk: every node gets its own colour and the node action (first pass), then inherits the
// nearest colour handed down and, when it has one, gets the colour action (second pass).
template <class ColorAction, class NodeAction>
void applyColorTree(objects::Info& info, const std::vector<std::unique_ptr<predicate::Predicate>>& rules,
                    ColorAction colorAction, NodeAction nodeAction) {
  cpp::ObjectTree<predicate::Color> tree(info.pluginId);
  if (!tree.root()) return;
  const auto order = tree.breadthFirst();
  for (auto* node : order) {
    // The root addresses the whole model: a colour there would paint every element, whatever
    // the rules say of each; it keeps none.
    node->color = node == tree.root() ? predicate::Color() : colorOfObject(rules, node->id);
    nodeAction(info.pluginId, node->id);
  }
  for (auto* node : order) {
    if (node->color.rgba == 0) {
      for (auto* up = node->parent; up; up = up->parent) {
        if (up->color.withChildren) {
          node->color.rgba = up->color.rgba;
          node->color.withChildren = up->color.withChildren;
          break;
        }
      }
    }
    if (node->color.rgba != 0) colorAction(node->id, node->color);
  }
}

}  // namespace exporter
