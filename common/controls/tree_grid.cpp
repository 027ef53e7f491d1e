/*
 * Shows a forest of Smp_Node trees as grid rows, with the tree column indented and a click zone
 * for the expand sign. countGridRows flattens the roots into items_ (one node or null per row) and
 * checks_, taking each row's check from its node. Rows map back to nodes through getItem, and
 * nodes map to rows through a hash map that is rebuilt lazily after each recount. Expanding and
 * collapsing go through expandWithEvent so OnExpandCollapse can overrule them, and callers then
 * ForceRedraw and look rows up again. checkRow and ClearChecks write the check state back onto the
 * nodes.
 */
#include "common/controls/tree_grid.h"

#include <algorithm>

#include "common/base/localization.h"

MX_tree_grid::MX_tree_grid(TComponent* AOwner) : MX_common_grid(AOwner) {
  // Appends a separator plus "expand all" and "collapse all" to the grid's menu. Both action items
  // share one handler, which tells them apart by sender.
  TPopupMenu* menu = gridMenu();
  separator_ = new TMenuItem(menu);
  separator_->Caption = u"-";
  expandAll_ = new TMenuItem(menu);
  expandAll_->Caption = localizedText(loc::grid_expand_all);
  expandAll_->ImageIndex = 4;
  collapseAll_ = new TMenuItem(menu);
  collapseAll_->Caption = localizedText(loc::grid_collapse_all);
  collapseAll_->ImageIndex = 5;
  for (TMenuItem* i : {expandAll_, collapseAll_}) i->OnClick = [this](TObject* s) { expandCollapseOnClick(s); };
  for (TMenuItem* i : {separator_, expandAll_, collapseAll_}) menu->Items->Add(i);
}

MX_tree_grid::~MX_tree_grid() = default;

void MX_tree_grid::init_grid(const INIT_GRID* init, const GRID_COLUMN* columns, Smp_Node* root, bool toggle) {
  MX_common_grid::init_grid(init, columns);
  treeColId_ = init->treeColId;
  updateRealTreeColId();
  setRoot(root);
  // The three tree items are shown only when a root was given.
  for (TMenuItem* i : {separator_, expandAll_, collapseAll_}) i->Visible = root != nullptr;
  toggleChecks = toggle;
}

void MX_tree_grid::init_grid(const INIT_GRID* init, Smp_Node* root) {
  // Unlike the other overload, this one leaves toggleChecks as it was.
  MX_common_grid::init_grid(init, false);
  treeColId_ = init->treeColId;
  updateRealTreeColId();
  setRoot(root);
  for (TMenuItem* i : {separator_, expandAll_, collapseAll_}) i->Visible = root != nullptr;
}

// --- roots and rows --------------------------------------------------------------------------
void MX_tree_grid::setRoot(Smp_Node* node) {
  // Replaces all roots with the one given; a null node leaves the grid with no roots.
  roots_.clear();
  if (node) roots_.push_back(node);
  ForceRedraw();
}

void MX_tree_grid::AddRoot(Smp_Node* node) {
  if (node) roots_.push_back(node);
  ForceRedraw();
}

void MX_tree_grid::ClearRoots() {
  roots_.clear();
  ForceRedraw();
}

void MX_tree_grid::RemoveRoot(Smp_Node*) { ForceRedraw(); }

Smp_Node* MX_tree_grid::getNode(int row) const {
  // The row is adjusted first; fixed rows never have a node.
  row = AdjustRowNumber(row);
  if (row < GetFixedRows()) return nullptr;
  return static_cast<Smp_Node*>(getItem(row));
}

void NodeRowMap::reset(size_t expected) {
  // The size is a power of two, at least 16 and at least twice the expected count. For example,
  // 100 nodes need 200 or more slots, giving 256.
  size_t want = 16;
  while (want < expected * 2) want <<= 1;
  // Storage is reallocated only if it is too small or more than eight times too big; otherwise the
  // slots are cleared in place. A null key marks an empty slot.
  if (slots_.size() < want || slots_.size() > want * 8) slots_.assign(want, {nullptr, -1});
  else std::fill(slots_.begin(), slots_.end(), std::pair<const Smp_Node*, int>{nullptr, -1});
  // Because the size is a power of two, masking with size − 1 wraps probe positions.
  mask_ = slots_.size() - 1;
  count_ = 0;
}

void NodeRowMap::grow() {
  std::vector<std::pair<const Smp_Node*, int>> old;
  old.swap(slots_);
  // Doubles the table (16 at least) and reinserts the old entries; count_ is rebuilt by those
  // inserts.
  slots_.assign(std::max<size_t>(16, old.size() * 2), {nullptr, -1});
  mask_ = slots_.size() - 1;
  count_ = 0;
  for (const auto& e : old)
    if (e.first) insert(e.first, e.second);
}

void NodeRowMap::insert(const Smp_Node* node, int row) {
  // Keeps the table at most half full, so there is always an empty slot and the probe loops here
  // and in find end.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  size_t i = hash(node) & mask_;
  while (slots_[i].first && slots_[i].first != node) i = (i + 1) & mask_;
  if (!slots_[i].first) ++count_;
  slots_[i] = {node, row};
}

int NodeRowMap::find(const Smp_Node* node) const {
  // Null can never be a key, since null marks an empty slot. An unbuilt (empty) table finds
  // nothing.
  if (!node || slots_.empty()) return -1;
  for (size_t i = hash(node) & mask_; slots_[i].first; i = (i + 1) & mask_)
    if (slots_[i].first == node) return slots_[i].second;
  return -1;
}

int MX_tree_grid::getRowFromNodesMap(Smp_Node* node) const {
  // Built on first lookup after countGridRows clears nodeRowsBuilt_, from every non-null row of
  // items_. Rows are inserted in ascending order, so a node listed twice maps to its last row.
  if (!nodeRowsBuilt_) {
    nodeRows_.reset(items_.size());
    for (size_t r = 0; r < items_.size(); ++r)
      if (items_[r]) nodeRows_.insert(static_cast<Smp_Node*>(items_[r]), static_cast<int>(r));
    nodeRowsBuilt_ = true;
  }
  return nodeRows_.find(node);
}

int MX_tree_grid::GetNodeOffset(Smp_Node* node, bool withSign) const {
  Smp_Node* root = getRoot();
  if (!node || !root) return 0;
  // The offset is measured from the level of the first root.
  return treeSignOffset(node, root->level, withSign);
}

Smp_Node* MX_tree_grid::getFirstVisibleNode(Smp_Node* node) {
  while (node && node->isHidden()) node = node->nextSibling;
  return node;
}

int MX_tree_grid::countVisibleNodes(Smp_Node* node) {
  if (!node) return 0;
  int n = 1;
  // Counts the node and every descendant through firstChild and nextSibling, without looking at
  // any hidden flag.
  for (Smp_Node* c = node->firstChild; c; c = c->nextSibling) n += countVisibleNodes(c);
  return n;
}

int MX_tree_grid::countGridRows() {
  size_t before = items_.size();
  items_.clear();
  items_.reserve(before);
  nodeRowsBuilt_ = false;
  // Leading empty rows cover the fixed rows, plus AdditionalsRows when rowsOnTop_ is set. With 1
  // fixed row and 2 extra rows on top, items_ starts with 3 nulls.
  int leading = GetFixedRows() + (rowsOnTop_ ? AdditionalsRows : 0);
  items_.assign(leading, nullptr);
  // The check bits are the shown nodes' checked flags, row by row: a check stays on its node
  // whatever row the node moves to, and rows without a node have none.
  checks_.assign(leading, false);
  checkCount_ = 0;
  int shownTop = 0;
  std::size_t hinted = 0;
  hintMet_ = 0;
  for (Smp_Node* r : roots_) appendRows(r, shownTop, hinted);
  // The hint list is used for one count only; assigning a fresh vector releases its storage.
  rowsHint_ = std::vector<Smp_Node*>();
  // When the extra rows are not on top, they follow the last node row.
  if (!rowsOnTop_ && AdditionalsRows > 0) items_.insert(items_.end(), AdditionalsRows, nullptr);
  // Trailing extra rows get unchecked bits, so checks_ matches items_ row for row.
  checks_.resize(items_.size(), false);
  return static_cast<int>(items_.size());
}

namespace {

// How many nodes ahead of the walk are prefetched.
constexpr std::size_t kHintAhead = 16;
// A node's links and flags, which may straddle two cache lines.
void prefetchNode(const char* node) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(node);
  __builtin_prefetch(node + sizeof(Smp_Node) - 1);
#else
  (void)node;
#endif
}

}  // namespace

void MX_tree_grid::appendRows(Smp_Node* root, int& shownTop, std::size_t& hinted) {
  Smp_Node* n = getFirstVisibleNode(root);
  if (!n) return;
  int base = root->level;
  // Walks from the first visible node while the level stays at or below the root's depth. This
  // covers the root's subtree and also the siblings that follow it, with their subtrees.
  for (; n && n->level >= base; n = n->nextVisible()) {
    // The nodes of a long tree lie scattered over the heap: each step would wait on memory.
    if (hinted < rowsHint_.size()) {
      if (rowsHint_[hinted] == n) {
        hintMet_ = ++hinted;
        if (hinted + kHintAhead < rowsHint_.size())
          prefetchNode(reinterpret_cast<const char*>(rowsHint_[hinted + kHintAhead]));
      } else {
        hinted = rowsHint_.size();
      }
    }
    // rootCount_ limits how many top-level nodes are shown; 0 means no limit. With rootCount_ 3,
    // the fourth top-level node ends the walk.
    if (rootCount_ > 0 && n->level == base && shownTop >= rootCount_) break;
    bool show = true;
    if (OnNodeCount) OnNodeCount(this, n, show);
    // A node that OnNodeCount hides gets no row, but the walk still goes on to its children. A
    // hidden top-level node does not count toward rootCount_.
    if (!show) continue;
    if (n->level == base) ++shownTop;
    items_.push_back(n);
    checks_.push_back(n->isChecked());
    checkCount_ += n->isChecked() ? 1 : 0;
  }
}

// --- expanding -------------------------------------------------------------------------------
void MX_tree_grid::expandWithEvent(Smp_Node* node, bool expanded) {
  if (!node) return;
  // The handler's return value replaces the requested state.
  if (OnExpandCollapse) expanded = OnExpandCollapse(this, node, expanded);
  node->setExpanded(expanded);
}

void MX_tree_grid::ChangeNodeState(Smp_Node* node, bool expanded) {
  Smp_Node_Iterator<Smp_Node, Smp_Node> it(false);
  // Of the nodes the iterator yields from node, only those with children that are not marked
  // children-hidden change state.
  for (Smp_Node* n = it.first(node); n; n = it.next())
    if (n->firstChild && !n->isChildrenHidden()) expandWithEvent(n, expanded);
}

void MX_tree_grid::change_all_state(bool expanded) {
  for (Smp_Node* n = getRoot(); n; n = n->nextSibling) ChangeNodeState(n, expanded);
  ForceRedraw();
}

// The expand item expands everything; the collapse item collapses it.
void MX_tree_grid::expandCollapseOnClick(TObject* sender) { change_all_state(sender == expandAll_); }

bool MX_tree_grid::expandParentNodes(Smp_Node* node, bool includeSelf) {
  bool any = false;
  // Starts at node itself when includeSelf is set, otherwise at its parent, and expands each
  // collapsed ancestor. It returns true if it asked for any change, even if OnExpandCollapse
  // refused it.
  for (Smp_Node* n = includeSelf ? node : (node ? node->parent : nullptr); n; n = n->parent)
    if (!n->isExpanded()) {
      expandWithEvent(n, true);
      any = true;
    }
  return any;
}

bool MX_tree_grid::select_node(Smp_Node* node, bool expand, bool addToChecks) {
  if (!node) return false;
  int row = getRowFromNodesMap(node);
  bool result = false;
  // No row means the node is not shown, so its ancestors are opened instead. The node itself is
  // opened only when expand is set.
  if (row < 0) {
    result = expandParentNodes(node, expand);
  } else if (expand && !node->isExpanded()) {
    expandWithEvent(node, true);
    result = true;
  }
  // Holds back painting while the recount and the selection happen.
  suppressPainting = true;
  if (result) {
    ForceRedraw();
    // Rows shift after expanding, so the node's row is looked up again.
    row = getRowFromNodesMap(node);
  }
  if (row >= 0) {
    if (addToChecks) SetCheckAdd(row);
    else SelectRow(row);
  } else {
    // The node still has no row, for example because a handler kept an ancestor collapsed. Nothing
    // is selected, and the call reports false.
    result = false;
  }
  suppressPainting = false;
  return result;
}

void MX_tree_grid::select_and_redraw(Smp_Node* node, bool expand) {
  // select_node redraws only after it has expanded something, so every other outcome is redrawn
  // here.
  if (!node || !select_node(node, expand, false)) ForceRedraw();
}

// --- checks ----------------------------------------------------------------------------------
void MX_tree_grid::check_branch(int row, bool checked) {
  Smp_Node* first = getNode(row);
  setChecks(row, checked);
  if (!first) return;
  // A node's descendants occupy the rows right below it. The loop stops at the first row whose
  // node is at the same or a shallower level, or at a row with no node, such as a trailing extra
  // row.
  for (int r = row + 1; r < GetRowCount(); ++r) {
    Smp_Node* n = getNode(r);
    if (!n || n->level <= first->level) break;
    setChecks(r, checked);
  }
}

bool MX_tree_grid::get_checks(int row) {
  if (!getUseChecks()) return false;
  // The node's flag wins; rows without a node fall back to the grid's own bit.
  if (Smp_Node* n = getNode(row)) return n->isChecked();
  return getChecks(row);
}

void MX_tree_grid::SetChecksFromNodes() {
  for (int r = 0; r < GetRowCount(); ++r)
    if (auto* n = static_cast<Smp_Node*>(getItem(r))) checkRow(r, n->isChecked());
}

// Nodes that are not shown (inside collapsed ones) lose their checks too, so no old check
// comes back when they are shown again.
void MX_tree_grid::ClearChecks() {
  MX_common_grid::ClearChecks();
  for (Smp_Node* root : roots_)
    for (Smp_Node* n = root; n && n->level >= root->level; n = n->next()) n->setChecked(false);
}

bool MX_tree_grid::checkRow(int row, bool v) {
  // The grid's bit and count change first, then the row's node, if it has one, takes the same
  // state.
  bool r = MX_common_grid::checkRow(row, v);
  if (auto* n = static_cast<Smp_Node*>(getItem(row))) n->setChecked(v);
  return r;
}

// --- properties ------------------------------------------------------------------------------
void MX_tree_grid::setRootCount(int v) {
  // Changing the root limit alters the row count, so it triggers a full redraw. The other setters
  // below only repaint.
  if (v == rootCount_) return;
  rootCount_ = v;
  ForceRedraw();
}

void MX_tree_grid::setTreeLines(TreeLinesType v) {
  if (v == treeLines_) return;
  treeLines_ = v;
  Invalidate();
}

void MX_tree_grid::setAdditionalRowsOnTop(bool v) {
  if (v == rowsOnTop_) return;
  rowsOnTop_ = v;
  Invalidate();
}

void MX_tree_grid::setTreeColumnId(int id) {
  if (id == treeColId_) return;
  treeColId_ = id;
  updateRealTreeColId();
  Invalidate();
}

void MX_tree_grid::updateRealTreeColId() {
  // When the tree column is hidden, the indent and tree lines move to the column that
  // GetFirstVisibleColId picks for it.
  realTreeColId_ = getColHidden(treeColId_) ? GetFirstVisibleColId(treeColId_) : treeColId_;
}

// --- the tree column -------------------------------------------------------------------------
bool MX_tree_grid::initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state) {
  if (!MX_common_grid::initCellDrawing(col, row, rect, state)) return false;
  // The flag lets later steps of the same cell, such as text offset, tree lines and the editor,
  // know this is the tree column.
  if (get_col_id(col) == realTreeColId_) cell_.addFlags(gcfTreeColumn);
  return true;
}

void MX_tree_grid::invokeCellDataEvent() {
  MX_common_grid::invokeCellDataEvent();
  // Text starts after the indent and the expand sign of the cell's node.
  if (cell_.hasFlag(gcfTreeColumn)) textRect_.Left += GetNodeOffset(static_cast<Smp_Node*>(cell_.item), true);
}

bool MX_tree_grid::drawCellBackground(TCanvas* canvas, const TRect& rect) {
  if (!MX_common_grid::drawCellBackground(canvas, rect)) return false;
  if (cell_.hasFlag(gcfTreeColumn) && cell_.item) {
    RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    // The next row's node is passed along so the lines can be drawn against the row below. They
    // are drawn only after the base background has been painted.
    drawTreeLines(canvas->Handle, static_cast<Smp_Node*>(cell_.item), static_cast<Smp_Node*>(getItem(cell_.row + 1)), r,
                  getRoot(), rootCount_ == 1, 0, treeLines_ == tlGray);
  }
  return true;
}

void MX_tree_grid::setEditorRect(int left, int top, int right, int bottom) {
  // The editor starts at the same indent as the text, 2 pixels further left.
  if (get_col_id(GetCol()) == realTreeColId_) left += GetNodeOffset(get_current_node(), true) - 2;
  MX_common_grid::setEditorRect(left, top, right, bottom);
}

// --- mouse and keys --------------------------------------------------------------------------
void MX_tree_grid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGridCoord c = MouseCoord(X, Y);
  // Only left clicks in the tree column on a node that has children can hit the expand sign.
  Smp_Node* node = Button == mbLeft && get_col_id(c.X) == realTreeColId_ ? getNode(c.Y) : nullptr;
  if (node && node->firstChild) {
    int textStart = CellRect(c.X, c.Y).Left + GetNodeOffset(node, true);
    // The sign zone is the 16 pixels just left of the text. With the cell at 100 and an offset of
    // 40, X from 124 to 139 toggles.
    if (X > textStart - 17 && X < textStart) {
      // Nodes whose children are hidden are not toggled here, but OnTreeSignClick can still set
      // the state.
      if (!node->isChildrenHidden()) expandWithEvent(node, !node->isExpanded());
      if (OnTreeSignClick) node->setExpanded(OnTreeSignClick(this, node, node->isExpanded()));
      // The base handler runs only when a different cell was clicked, so clicking the sign of the
      // current cell does not restart selection.
      if (c.X != GetCol() || c.Y != GetRow()) MX_common_grid::MouseDown(Button, Shift, X, Y);
      setRow(c.Y);
      ForceRedraw();
      return;
    }
  }
  MX_common_grid::MouseDown(Button, Shift, X, Y);
}

void MX_tree_grid::WndProc(TMessage& m) {
  bool shift = GetKeyState(VK_SHIFT) < 0;
  if (m.Msg == WM_KEYDOWN && shift) {
    Smp_Node* node = get_current_node();
    WPARAM k = m.WParam;
    if (node && (k == VK_SPACE || k == VK_LEFT || k == VK_RIGHT)) {
      // Shift+Space toggles the current node, Shift+Right expands it and Shift+Left collapses it.
      // None of these keys reaches the base grid.
      expandWithEvent(node, k == VK_SPACE ? !node->isExpanded() : k == VK_RIGHT);
      ForceRedraw();
      return;
    }
  }
  // Swallows the character that Shift+Space produces, so it does not reach the base grid either.
  if (m.Msg == WM_CHAR && m.WParam == u' ' && shift) return;
  MX_common_grid::WndProc(m);
}

void MX_tree_grid::ColWidthsChanged() {
  MX_common_grid::ColWidthsChanged();
  updateRealTreeColId();
}

// --- sorting ---------------------------------------------------------------------------------
void MX_tree_grid::sort() {
  MX_common_grid::sort();
  Smp_Node* root = getRoot();
  if (!root) return;
  // A root that belongs to a tree is sorted by that tree; otherwise the root sorts its own
  // children.
  if (root->tree) root->tree->sortChildren(sort_col_proc);
  else root->sortChildren(sort_col_proc, true);
}
