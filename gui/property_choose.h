// The property chooser: a modal dialog that lists the report definition's available properties
// in a tree, narrows them with a search pattern, and returns the choice of the user.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <boost/regex.hpp>

#include <ActnList.hpp>
#include <Buttons.hpp>
#include <ExtCtrls.hpp>
#include <ImgList.hpp>
#include <Menus.hpp>
#include <StdCtrls.hpp>

#include "common/base/tree.h"
#include "common/controls/buttons.h"
#include "common/controls/panels.h"
#include "common/controls/tree_grid.h"
#include "exporter/exporter.h"
#include "exporter/property.h"
#include "model/property.h"
#include "gui/tool_images.h"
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

class TformPropertyChoose : public vcl_mx::Dialog {
 public:
  enum { colNone = 0, colCheck = 1, colName = 2, colSet = 3, colValue = 4, colUnit = 5, kColumns = 6 };

  // Over the plug-in's report definition and settings (neither owned).
  TformPropertyChoose(cpp::PluginBase* plugin, exporter::Exporter* exporter, Settings* settings, ChooserMode mode,
                      const exporter::Property& property);
  ~TformPropertyChoose() override;
  // The theme, then the filter's images fitted to the filter panel's ground.
  void applyDesign() override;

  // AddColumns: on OK the list is emptied and filled with the choice; false on Cancel, the list
  // untouched. A first character other than 0 starts the filter.
  static bool chooseProperties(cpp::PluginBase* plugin, exporter::Exporter* exporter, Settings* settings,
                               std::vector<exporter::Property>& list, const exporter::Property& property,
                               WCHAR firstChar);
  // ChangePropertySet: on OK the property becomes the current row's; false on Cancel.
  static bool chooseProperty(cpp::PluginBase* plugin, exporter::Exporter* exporter, Settings* settings,
                             exporter::Property& property, WCHAR firstChar);

  void buildTree();
  void refreshGrid();
  void refilter();
  bool matchesFilter(const exporter::Property& p, bool alsoSet) const;
  // The text with every match wrapped in "<sl>", "</sl>" (model texts escaped), marked as
  // tagged text; unchanged without a match or with highlighting off.
  String highlightMatches(const String& text) const;
  String displayName(const exporter::Property& p) const;
  bool isCallersProperty(const exporter::Property& p) const;
  bool isReportColumn(const exporter::Property& p) const;
  void gridCellData(TObject* sender, GridCellData& cell);
  // A click on the check box of a row (0 the header, for the root).
  void clickCheck(int row);
  void setChecked(Node* node, bool on);
  void deriveStates();
  void clickHead(int colId);
  int sortedBy() const;
  void gridKeyPress(char16_t& key);
  void filterKeyDown(WORD& key, TShiftState shift);
  // Places the panels' controls from their measured widths and the window's smallest width.
  void layoutPanels();
  void selectCallersProperty();
  // Makes the first leaf row whose property `is` current; false when there is none.
  bool selectLeaf(const std::function<bool(const exporter::Property&)>& is);
  Node* currentNode() const;
  bool canAccept() const;
  // With the given row current.
  bool canAccept(int row) const;
  void updateOk();
  // OK when allowed.
  void accept();
  exporter::Property currentProperty() const;
  void collectChosen(std::vector<exporter::Property>& list) const;
  void setFilterText(const String& text);
  void pasteIntoFilter();
  void usePropertySetsClick();
  void showAvailableClick();

  ChooserMode mode;
  exporter::Property property;
  std::uint8_t headerCheckState = 0;
  exporter::Exporter* exporter;
  Settings* settings;
  std::unique_ptr<boost::wregex> filter;
  Node root;
  std::set<exporter::Property> checked;
  // The property of the last leaf row that was current when the filter changed: current again
  // once a filter shows it (also after a filter that showed no row).
  std::optional<exporter::Property> filterCurrent;

  MX_Panel* panelFilter = nullptr;
  TLabel* labelFilter;
  // The filter's buttons and the single-line toggle show only their images (of `images`): 0 clear
  // the filter, 1 case-sensitive, 2 whole words, 3 highlight, 4 single line; their hints name them.
  gui::images::FittedImageList* images = nullptr;
  MX_custom_button* buttonClearFilter;
  TEdit* editFilter;
  MX_custom_button* buttonCaseSensitive;
  MX_custom_button* buttonWholeWords;
  MX_custom_button* buttonHighlightFilter;
  TActionList* actions;
  TAction* actionClearFilter;
  TAction* actionCaseSensitive;
  TAction* actionWholeWords;
  TAction* actionHighlightFilter;
  TAction* actionSingleLine;
  TPopupMenu* popupGrid;
  MX_tree_grid* grid;
  MX_Panel* panelBottom;
  MX_custom_button* buttonSingleLine;
  TCheckBox* checkUsePropertySets;
  TCheckBox* checkShowAvailable;
  TButton* buttonOk;
  TButton* buttonCancel;
};

}  // namespace gui
