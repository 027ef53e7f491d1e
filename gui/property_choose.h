// The property chooser: a modal dialog that lists the report definition's available properties
// in a tree, narrows them with a search pattern, and returns the choice of the user.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <boost/regex.hpp>

#include <ExtCtrls.hpp>
#include <StdCtrls.hpp>

#include "common/base/tree.h"
#include "common/controls/tree_grid.h"
#include "exporter/exporter.h"
#include "exporter/property.h"
#include "model/property.h"
#include "shell/form_bases.h"

class Settings;

namespace gui {

// A chooser tree node; the check state (0 unchecked, 1 checked, 2 partly) is kept for groups.
class Node : public Smp_Node {
 public:
  explicit Node(const exporter::Property& p) : property(p) {}
  // A group node: kind 7 with the caption as name, expanded.
  static Node* group(const String& caption);
  Node* firstNode() const { return static_cast<Node*>(firstChild); }
  Node* nextNode() const { return static_cast<Node*>(nextSibling); }

  exporter::Property property;
  std::uint8_t checkState = 0;
};

// Holds a group while it is filled; a group left without a child is deleted.
class SmartNode {
 public:
  explicit SmartNode(Node* node) : node_(node) {}
  ~SmartNode() {
    if (node_ && !node_->firstChild) delete node_;
  }
  SmartNode(const SmartNode&) = delete;
  SmartNode& operator=(const SmartNode&) = delete;
  Node* operator->() const { return node_; }
  Node* get() const { return node_; }

 private:
  Node* node_;
};

enum ChooserMode : std::int32_t { ChangePropertySet = 1, AddColumns = 2 };

// Natural order of two texts as the Windows shell sorts file names: digit runs by their value,
// letters without regard to case.
int compareNatural(const String& a, const String& b);

// What the tree is built from, besides the available properties.
struct TreeRequest {
  ChooserMode mode = AddColumns;
  bool usePropertySets = true;
  String callerName;  // ChangePropertySet: only properties of this name
  String miscCaption, linkCaption, propertiesCaption;
  // Whether a property passes the filter on its name, or, with alsoSet, on its set.
  std::function<bool(const exporter::Property&, bool alsoSet)> matches;
};

// Rebuilds the root's groups from scratch (Misc in AddColumns mode, then Properties); groups
// left empty are dropped.
void buildPropertyTree(Node& root, const objects::PropertyMap& available, const TreeRequest& request);
// Stable sort of every group's children (recursively): column 2 by name (natural order),
// otherwise by set (locale order); descending swaps the operands.
void sortPropertyTree(Node& root, int column, bool ascending);
// Derives the group states (and answers the root's) from the checked set.
std::uint8_t deriveCheckStates(Node& node, const std::set<exporter::Property>& checked);

}  // namespace gui
