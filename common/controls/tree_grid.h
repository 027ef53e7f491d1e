// The tree grid: the visible nodes of one or more trees as rows, in pre-order. The tree column
// indents each node's text by its depth and draws the tree lines with expand boxes; clicks and
// Shift+Space/Left/Right expand and collapse; row checks are mirrored into the nodes' checked
// flags. The grid keeps pointers to the nodes only; after any change of the trees' shape the
// owner recounts with ForceRedraw.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "common/base/tree.h"
#include "common/controls/common_grid.h"

enum TreeLinesType { tlSilver, tlGray };

// Grid row of every shown node: open addressing over one flat array, refilled at every recount
// without an allocation per node.
class NodeRowMap {
 public:
  void reset(size_t expected);
  void insert(const Smp_Node* node, int row);
  int find(const Smp_Node* node) const;

 private:
  static size_t hash(const Smp_Node* p) {
    return static_cast<size_t>((reinterpret_cast<std::uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull);
  }
  void grow();
  std::vector<std::pair<const Smp_Node*, int>> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};
typedef std::function<bool(TObject*, Smp_Node* node, bool expanded)> TNodeExpandCollapseEvent;
typedef std::function<void(TObject*, Smp_Node* node, bool& show)> TTreeNodeCountEvent;

class MX_tree_grid : public MX_common_grid {
 public:
  explicit MX_tree_grid(TComponent* AOwner);
  ~MX_tree_grid() override;

  TNodeExpandCollapseEvent OnTreeSignClick;
  TNodeExpandCollapseEvent OnExpandCollapse;
  TTreeNodeCountEvent OnNodeCount;

  using MX_common_grid::init_grid;
  void init_grid(const INIT_GRID* init, const GRID_COLUMN* columns, Smp_Node* root, bool toggleChecks);
  void init_grid(const INIT_GRID* init, Smp_Node* root);
  void setRoot(Smp_Node* node);
  void AddRoot(Smp_Node* node);
  void ClearRoots();
  void RemoveRoot(Smp_Node* node);
  Smp_Node* getRoot() const { return roots_.empty() ? nullptr : roots_.front(); }
  Smp_Node* getNode(int row) const;
  Smp_Node* get_current_node() const { return getNode(GetRow()); }
  // The node's row, or -1 when it is not shown.
  int getRowFromNodesMap(Smp_Node* node) const;
  int GetNodeOffset(Smp_Node* node, bool withSign) const;
  static Smp_Node* getFirstVisibleNode(Smp_Node* node);
  static int countVisibleNodes(Smp_Node* node);
  void expandWithEvent(Smp_Node* node, bool expanded);
  void ChangeNodeState(Smp_Node* node, bool expanded);
  void change_all_state(bool expanded);
  void expandCollapseOnClick(TObject* sender);
  bool expandParentNodes(Smp_Node* node, bool includeSelf);
  bool select_node(Smp_Node* node, bool expand, bool addToChecks);
  void select_and_redraw(Smp_Node* node, bool expand);
  void check_current_branch(bool checked) { check_branch(GetRow(), checked); }
  void check_branch(int row, bool checked);
  virtual bool get_checks(int row);
  void SetChecksFromNodes();
  void ClearChecks() override;

  int getRootCount() const { return rootCount_; }
  void setRootCount(int v);
  TreeLinesType getTreeLines() const { return treeLines_; }
  void setTreeLines(TreeLinesType v);
  bool getAdditionalRowsOnTop() const { return rowsOnTop_; }
  void setAdditionalRowsOnTop(bool v);
  int getTreeColumnId() const { return treeColId_; }
  void setTreeColumnId(int id);
  int getRealTreeColId() const { return realTreeColId_; }
  void updateRealTreeColId();
  TMenuItem* expandAllItem() const { return expandAll_; }
  TMenuItem* collapseAllItem() const { return collapseAll_; }

  bool initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state) override;
  void invokeCellDataEvent() override;
  bool checkRow(int row, bool v) override;
  void setEditorRect(int left, int top, int right, int bottom) override;
  int countGridRows() override;
  // The nodes the next count of the rows is expected to meet, in its order (a caller that has
  // just reordered the tree knows them): while the walk meets them, the nodes some steps ahead
  // are asked for from memory. They are only compared with the walk's, never read, and the first
  // that differs drops them; the count uses them once.
  void hintRows(std::vector<Smp_Node*> rows) { rowsHint_ = std::move(rows); }
  // How many nodes of the last hint the last count met, from its first on.
  std::size_t hintedRowsMet() const { return hintMet_; }
  void sort(int colId) override { MX_common_grid::sort(colId); }
  void sort() override;
  void WndProc(TMessage& Message) override;

 protected:
  bool drawCellBackground(TCanvas* canvas, const TRect& rect) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void ColWidthsChanged() override;
  void appendRows(Smp_Node* root, int& shownTop, std::size_t& hinted);

  TMenuItem* separator_ = nullptr;
  TMenuItem* expandAll_ = nullptr;
  TMenuItem* collapseAll_ = nullptr;
  std::vector<Smp_Node*> roots_;
  std::vector<Smp_Node*> rowsHint_;
  std::size_t hintMet_ = 0;
  mutable NodeRowMap nodeRows_;  // built from the row items on the first look-up after a recount
  mutable bool nodeRowsBuilt_ = false;
  int rootCount_ = 0;
  int treeColId_ = 1, realTreeColId_ = 1;
  TreeLinesType treeLines_ = tlSilver;
  bool rowsOnTop_ = false;
};
