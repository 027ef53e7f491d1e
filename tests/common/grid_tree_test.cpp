// The common grid (row items, header sorting, cell hints, shared objects) and the tree grid on
// it: rows from trees across levels, expand boxes and keys, root limits, hidden nodes, node
// selection, branch checks mirrored into nodes, sorting of the nodes, key navigation, and
// pictures of a painted tree grid.
#include <algorithm>
#include <string>

#include "common/controls/tree_grid.h"
#include "grid_fixture.h"

namespace {

// A tree node that only adds a name; OnCellData and rows() read it back through a static_cast, so
// every node put in the fixture's tree must be a Node.
struct Node : Smp_Node {
  explicit Node(std::string n) : name(std::move(n)) {}
  std::string name;
};

// Three column descriptions. The OnCellData handler fills id 1 with the node's name and id 2 with
// the name's length, and leaves id 0 without text. Id 1 is the column that textPoint, the hint
// test and the header sort tests treat as the tree column.
const GRID_COLUMN kTreeColumns[] = {
    {"sel", u"", u"", 20, false},
    {"name", u"Name", u"", 120, false},
    {"value", u"Value", u"", 60, false},
};

// Roots A, B, C; A has a1 (a11, a12) and a2; B has b1.
class TreeGrid : public GridTest {
 protected:
  // Holds the eight nodes built in SetUp; the Node pointers below stay valid while it lives.
  Smp_Tree tree;
  Node *A, *a1, *a11, *a12, *a2, *B, *b1, *C;
  MX_tree_grid* g = nullptr;
  // The grid description handed to init_grid; the header-only test copies it and changes only
  // rowCount.
  INIT_GRID init{3, 2, -1, 1, 1, "tree", 1, false};

  // The tree is complete before the grid is placed and initialised, so init_grid sees every node.
  // No node is expanded here, which is why the first step of the expand test sees only the root
  // chain "A B C".
  void SetUp() override {
    GridTest::SetUp();
    A = static_cast<Node*>(tree.addRoot(new Node("A")));
    a1 = static_cast<Node*>(A->addLastChild(new Node("a1")));
    a11 = static_cast<Node*>(a1->addLastChild(new Node("a11")));
    a12 = static_cast<Node*>(a1->addLastChild(new Node("a12")));
    a2 = static_cast<Node*>(A->addLastChild(new Node("a2")));
    B = static_cast<Node*>(tree.addRoot(new Node("B")));
    b1 = static_cast<Node*>(B->addLastChild(new Node("b1")));
    C = static_cast<Node*>(tree.addRoot(new Node("C")));
    // Scroll bars off, a fixed row height and a DefaultRowHeight of 20 keep CellRect predictable
    // for the clicks and pixel checks. Row r's cell starts 20 px below row r-1's.
    g = place<MX_tree_grid>(400, 300);
    g->ScrollBars = ssNone;
    g->setAutoRowHeight(false);
    // Row 0 is the header and a row without an item is an additional row, so both are left as they
    // are. For a11, for example, column 1 shows "a11" and column 2 shows "3".
    g->OnCellData = [](TObject*, GridCellData& c) {
      if (c.row == 0 || !c.item) return;
      auto* n = static_cast<Node*>(c.item);
      if (c.colId == 1) c.text = UnicodeString(n->name.c_str());
      if (c.colId == 2) c.text = UnicodeString(std::to_string(n->name.size()).c_str());
    };
    // Only A is passed as the first root. Its later siblings B and C still come in as top-level
    // rows, as "A B C" shows.
    g->init_grid(&init, kTreeColumns, A, false);
    g->DefaultRowHeight = 20;
    g->SetFocus();
    // Runs the queued focus and paint messages, so every test starts from a settled grid.
    vclsim::processMessages();
  }
  // The grid is freed and its pointer cleared before the base fixture tears down.
  void TearDown() override {
    delete g;
    g = nullptr;
    GridTest::TearDown();
  }
  // One entry per data row, from FixedRows to RowCount - 1, with "-" for a row that has no node.
  // Two additional rows under the three roots, for example, give "A B C - -".
  std::string rows() {
    std::string s;
    for (int r = g->FixedRows; r < g->RowCount; ++r) {
      Smp_Node* n = g->getNode(r);
      if (!s.empty()) s += " ";
      s += n ? static_cast<Node*>(n)->name : "-";
    }
    return s;
  }
  // A point in the tree column of n's row, dx pixels right of where n's text starts and 5 px below
  // the row's top. A negative dx such as -5 lands on the expand box, and a small positive one on
  // the text.
  TPoint textPoint(Smp_Node* n, int dx) {
    int row = g->getRowFromNodesMap(n);
    TRect r = g->CellRect(g->get_col_nr(1), row);
    return TPoint(r.Left + g->GetNodeOffset(n, true) + dx, r.Top + 5);
  }
};

TEST_F(TreeGrid, RowsFollowExpandAndCollapseAcrossLevels) {
  // The steps run in table order, and each acts on the state the previous one left. Reordering
  // them changes the expected rows.
  struct Step {
    const char* name;
    std::function<void()> act;
    const char* rows;
  } steps[] = {
      {"all collapsed: the root chain", [] {}, "A B C"},
      {"expand A", [&] { g->expandWithEvent(A, true); }, "A a1 a2 B C"},
      {"expand a1", [&] { g->expandWithEvent(a1, true); }, "A a1 a11 a12 a2 B C"},
      {"collapse A hides the open a1 too", [&] { g->expandWithEvent(A, false); }, "A B C"},
      {"expand A again: a1 is still open", [&] { g->expandWithEvent(A, true); }, "A a1 a11 a12 a2 B C"},
      {"collapse all", [&] { g->change_all_state(false); }, "A B C"},
      {"expand all", [&] { g->change_all_state(true); }, "A a1 a11 a12 a2 B b1 C"},
      {"a hidden node and its subtree have no rows", [&] { a1->setHidden(true); }, "A a2 B b1 C"},
      {"children hidden", [&] { a1->setHidden(false); B->setChildrenHidden(true); }, "A a1 a11 a12 a2 B C"},
  };
  for (const auto& s : steps) {
    s.act();
    // The rows are counted again only on a redraw, so each action is followed by ForceRedraw
    // before the rows are read.
    g->ForceRedraw();
    EXPECT_EQ(rows(), s.rows) << s.name;
    // The row map and getNode must be inverses on every data row, whatever the action did.
    for (int r = g->FixedRows; r < g->RowCount; ++r) EXPECT_EQ(g->getRowFromNodesMap(g->getNode(r)), r) << s.name;
  }
}

// A hint of the rows is only compared with the walk: whatever it holds, the rows are the tree's,
// it is met up to its first node the walk does not meet there, and the next count has none.
TEST_F(TreeGrid, AHintOfTheRowsNeverChangesThem) {
  // Expanded fully with a1 hidden, the walk gives five rows, and a1's subtree is gone with it.
  g->change_all_state(true);
  a1->setHidden(true);
  g->ForceRedraw();
  const std::string expected = "A a2 B b1 C";
  ASSERT_EQ(rows(), expected);
  // The stranger belongs to another tree, so it can never be met by this grid's walk.
  Smp_Tree other;
  Node* stranger = static_cast<Node*>(other.addRoot(new Node("X")));
  // The met value counts the hint's leading entries that equal the walk position by position. With
  // A then a1, A is met and a1 is not the walk's second node (a2), so met is 1. The longer hint
  // meets its first five and stops at a11. The reversed hint starts with C where the walk starts
  // with A, so it meets 0.
  const struct {
    const char* name;
    std::vector<Smp_Node*> hint;
    std::size_t met;
  } cases[] = {
      {"the walk's own nodes", {A, a2, B, b1, C}, 5},
      {"a hidden node among them", {A, a1, a2, B, b1, C}, 1},
      {"one of another tree in the middle", {A, a2, stranger, b1, C}, 2},
      {"a node missing", {A, B, b1, C}, 1},
      {"shorter", {A, a2}, 2},
      {"longer", {A, a2, B, b1, C, a11, stranger}, 5},
      {"reversed", {C, b1, B, a2, A}, 0},
      {"none", {}, 0},
  };
  for (const auto& c : cases) {
    g->hintRows(c.hint);
    // The hint is only compared during the count that the redraw makes, so the check comes after
    // ForceRedraw.
    g->ForceRedraw();
    EXPECT_EQ(rows(), expected) << c.name;
    EXPECT_EQ(g->hintedRowsMet(), c.met) << c.name;
    for (int r = g->FixedRows; r < g->RowCount; ++r) EXPECT_EQ(g->getRowFromNodesMap(g->getNode(r)), r) << c.name;
    g->ForceRedraw();
    // A second redraw with no new hint reports 0, because a hint serves a single count.
    EXPECT_EQ(g->hintedRowsMet(), 0u) << c.name << ": used once";
  }
}

TEST_F(TreeGrid, RootCountLimitsTheTopLevelNodes) {
  g->change_all_state(true);
  // Only the first two roots and their shown descendants get rows, and C has none, so its map
  // entry is -1.
  g->setRootCount(2);
  EXPECT_EQ(rows(), "A a1 a11 a12 a2 B b1");
  EXPECT_EQ(g->getRowFromNodesMap(C), -1);
}

TEST_F(TreeGrid, ANodeHiddenByOnNodeCountKeepsItsDescendants) {
  g->change_all_state(true);
  // Unlike setHidden, which drops the whole subtree, an OnNodeCount veto removes only a1's own
  // row. Its children a11 and a12 take its place right after A.
  g->OnNodeCount = [&](TObject*, Smp_Node* n, bool& show) { show = n != a1; };
  g->ForceRedraw();
  EXPECT_EQ(rows(), "A a11 a12 a2 B b1 C");
}

// X comes from a second tree, and its rows are appended after the first tree's roots. x1 shows
// because X was expanded before AddRoot, and its cell text comes through the same OnCellData
// handler.
TEST_F(TreeGrid, TwoRootsShowTheirNodesOnTheRowsTheMapGives) {
  Smp_Tree other;
  Node* X = static_cast<Node*>(other.addRoot(new Node("X")));
  Node* x1 = static_cast<Node*>(X->addLastChild(new Node("x1")));
  X->setExpanded(true);
  g->AddRoot(X);
  EXPECT_EQ(rows(), "A B C X x1");
  int row = g->getRowFromNodesMap(x1);
  EXPECT_EQ(g->getNode(row), x1);
  EXPECT_EQ(g->GetCellText(g->get_col_nr(1), row), UnicodeString(u"x1"));
  // With no roots left the grid still keeps one data row, which has no node.
  g->ClearRoots();
  EXPECT_EQ(rows(), "-") << "one empty row under the header";
  EXPECT_EQ(g->getRowFromNodesMap(A), -1);
}

TEST_F(TreeGrid, ADescriptionWithTheHeaderRowOnlyKeepsItFixed) {
  INIT_GRID headerOnly = init;
  // A description with rowCount 1 still leaves the header fixed, and the data rows come from the
  // tree as before.
  headerOnly.rowCount = 1;
  g->init_grid(&headerOnly, kTreeColumns, A, false);
  EXPECT_EQ(g->FixedRows, 1);
  EXPECT_EQ(rows(), "A B C");
  EXPECT_EQ(g->getNode(0), nullptr);
}

TEST_F(TreeGrid, AdditionalRowsGoBelowOrAbove) {
  // Additional rows have no node, so rows() prints "-" for them. They go below the tree rows
  // unless setAdditionalRowsOnTop is set.
  g->AdditionalsRows = 2;
  g->ForceRedraw();
  EXPECT_EQ(rows(), "A B C - -");
  g->setAdditionalRowsOnTop(true);
  g->ForceRedraw();
  EXPECT_EQ(rows(), "- - A B C");
}

// Out-of-range rows, the header row and null nodes give no node and row -1. The last two calls
// pass only by returning without touching anything.
TEST_F(TreeGrid, NodesOutsideTheRowsAndFixedRowsHaveNoNode) {
  EXPECT_EQ(g->getNode(0), nullptr);
  EXPECT_EQ(g->getNode(-1), nullptr);
  EXPECT_EQ(g->getNode(99), nullptr);
  EXPECT_EQ(g->getRowFromNodesMap(nullptr), -1);
  EXPECT_FALSE(g->select_node(nullptr, true, false));
  g->expandWithEvent(nullptr, true);
  g->check_branch(99, true);
}

TEST_F(TreeGrid, TextOffsetsDependOnLevelAndChildren) {
  // The observed offsets: C, a top-level leaf, gets 0; A, a top-level node with children, gets 16;
  // each level deeper then adds 10, so a1 gets 26 and the leaf a11 gets 36. A null node gets 0.
  g->change_all_state(true);
  EXPECT_EQ(g->GetNodeOffset(C, true), 0) << "a top-level node without children";
  EXPECT_EQ(g->GetNodeOffset(A, true), 16);
  EXPECT_EQ(g->GetNodeOffset(a1, true), 26);
  EXPECT_EQ(g->GetNodeOffset(a11, true), 36);
  EXPECT_EQ(g->GetNodeOffset(nullptr, true), 0);
}

TEST_F(TreeGrid, AClickOnTheExpandBoxTogglesAndSelectsTheRow) {
  g->expandWithEvent(A, true);
  g->ForceRedraw();
  // Five pixels left of a1's text is its expand box. The click there both expands a1 and makes it
  // the current node.
  TPoint p = textPoint(a1, -5);
  vclsim::click(g, p.X, p.Y);
  EXPECT_TRUE(a1->isExpanded());
  EXPECT_EQ(rows(), "A a1 a11 a12 a2 B C");
  EXPECT_EQ(g->get_current_node(), a1);
  // Two pixels into the text selects the row without toggling, so a1 stays expanded.
  p = textPoint(a1, 2);  // on the text: no toggle
  vclsim::click(g, p.X, p.Y);
  EXPECT_TRUE(a1->isExpanded());
}

TEST_F(TreeGrid, AClickOnANodeWithHiddenChildrenOnlyAsksOnTreeSignClick) {
  g->expandWithEvent(A, true);
  // With its children hidden, a1 has nothing to expand into by itself, so the box click is passed
  // to OnTreeSignClick.
  a1->setChildrenHidden(true);
  g->ForceRedraw();
  int asked = 0;
  g->OnTreeSignClick = [&](TObject*, Smp_Node* n, bool expanded) {
    ++asked;
    EXPECT_EQ(n, a1);
    // The handler gets the current state (false) and hands it back, so a1 stays collapsed. It was
    // asked exactly once, and the row is still selected.
    return expanded;
  };
  TPoint p = textPoint(a1, -5);
  vclsim::click(g, p.X, p.Y);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(a1->isExpanded());
  EXPECT_EQ(g->get_current_node(), a1);
}

TEST_F(TreeGrid, OnExpandCollapseDecidesTheState) {
  // The handler's return value is the state that is applied. Refusing B during change_all_state
  // keeps b1 without a row, while every other node opens.
  g->OnExpandCollapse = [&](TObject*, Smp_Node* n, bool e) { return n == B ? false : e; };
  g->change_all_state(true);
  EXPECT_EQ(rows(), "A a1 a11 a12 a2 B C");
}

TEST_F(TreeGrid, ShiftKeysExpandAndCollapseTheCurrentNode) {
  // The key cases act on the current node and build on one another, so A's state alternates: open,
  // closed, open, closed.
  g->setRow(g->getRowFromNodesMap(A));
  struct Case {
    const char* name;
    WORD key;
    bool expanded;
    const char* rows;
  } cases[] = {
      {"Shift+Right expands", VK_RIGHT, true, "A a1 a2 B C"},
      {"Shift+Left collapses", VK_LEFT, false, "A B C"},
      {"Shift+Space toggles", VK_SPACE, true, "A a1 a2 B C"},
      {"Shift+Space toggles back", VK_SPACE, false, "A B C"},
  };
  for (const auto& k : cases) {
    vclsim::pressKey(k.key, TShiftState{ssShift});
    EXPECT_EQ(A->isExpanded(), k.expanded) << k.name;
    EXPECT_EQ(rows(), k.rows) << k.name;
    EXPECT_EQ(g->get_current_node(), A) << k.name;
  }
  // C is a leaf. Shift+Right still sets its expanded flag, but no rows are added.
  g->setRow(g->getRowFromNodesMap(C));
  vclsim::pressKey(VK_RIGHT, TShiftState{ssShift});
  EXPECT_TRUE(C->isExpanded()) << "a leaf gets the flag";
  EXPECT_EQ(rows(), "A B C");
}

TEST_F(TreeGrid, KeysMoveTheCurrentRowAndStopAtTheEdges) {
  // The 300 px grid holds far more than nine rows of 20 px, so one page reaches either edge. That
  // is why page down from row 1 lands on row 8.
  g->change_all_state(true);  // 8 rows below the header
  struct Case {
    const char* name;
    int fromRow;
    WORD key;
    TShiftState shift;
    int toRow;
  } cases[] = {
      {"down", 1, VK_DOWN, {}, 2},
      {"up at the first data row stays", 1, VK_UP, {}, 1},
      {"down at the last row stays", 8, VK_DOWN, {}, 8},
      {"ctrl+end to the last row", 2, VK_END, {ssCtrl}, 8},
      {"ctrl+home to the first data row", 6, VK_HOME, {ssCtrl}, 1},
      {"page down", 1, VK_NEXT, {}, 8},
      {"page up", 8, VK_PRIOR, {}, 1},
  };
  for (const auto& k : cases) {
    // Each case starts from its own row, so the cases do not depend on each other.
    g->setRow(k.fromRow);
    vclsim::pressKey(k.key, k.shift);
    EXPECT_EQ(g->Row, k.toRow) << k.name;
  }
}

TEST_F(TreeGrid, ShiftAndCtrlClicksCheckRowsAndTheChecksReachTheNodes) {
  g->change_all_state(true);
  // Fully expanded, the rows are 1 A, 2 a1, 3 a11, 4 a12, 5 a2, 6 B, 7 b1 and 8 C. A plain click
  // on row 2 followed by a Shift+click on row 4 checks rows 2 to 4, a Ctrl+click adds row 7, and
  // the count becomes 4.
  auto click = [&](int row, TShiftState s) {
    TRect r = g->CellRect(2, row);
    vclsim::click(g, r.Left + 5, r.Top + 5, mbLeft, s);
  };
  click(2, {});
  click(4, TShiftState{ssShift});
  EXPECT_TRUE(a1->isChecked());
  EXPECT_TRUE(a11->isChecked());
  EXPECT_TRUE(a12->isChecked());
  EXPECT_FALSE(A->isChecked());
  click(7, TShiftState{ssCtrl});
  EXPECT_TRUE(b1->isChecked());
  EXPECT_EQ(g->CheckCount(), 4);
  // Row 5 (a2) is unchecked. A plain click on it drops every check instead of adding one.
  click(5, {});
  EXPECT_FALSE(a1->isChecked()) << "a plain click on an unchecked row clears the checks";
  EXPECT_EQ(g->CheckCount(), 0);
}

// A check belongs to its node: whatever row the node moves to (or whether it is shown at all),
// the drawn checks, the count, the iterator and click toggling agree with the nodes' flags.
TEST_F(TreeGrid, ChecksFollowTheirNodesThroughExpandCollapseSortAndRegeneration) {
  Smp_Tree other;
  // A second tree whose root has a name like the fixture's B; setting it as the root rebuilds the
  // rows from nodes that carry no checks.
  Node* freshB = static_cast<Node*>(other.addRoot(new Node("B")));
  other.addRoot(new Node("D"));
  // Each expand or collapse is followed by a redraw, so the checked rows are read after the rows
  // were counted again.
  auto collapse = [&](Smp_Node* n, bool expanded) {
    g->expandWithEvent(n, expanded);
    g->ForceRedraw();
  };
  // Orders nodes by name and returns -1, 0 or 1 as OnSortCol expects.
  auto byName = [](TObject*, int, void* a, void* b) {
    const std::string& x = static_cast<Node*>(a)->name;
    const std::string& y = static_cast<Node*>(b)->name;
    return x < y ? -1 : x > y ? 1 : 0;
  };
  struct Case {
    const char* name;
    std::vector<Node*> ticks;
    std::function<void()> act;
    const char* checked;  // the checked rows' nodes, in row order
  } cases[] = {
      {"a group above collapses", {b1}, [&] { collapse(A, false); }, "b1"},
      {"the checked node is collapsed away", {a12}, [&] { collapse(a1, false); }, ""},
      {"collapsed and shown again", {a12, b1}, [&] { collapse(a1, false); collapse(a1, true); }, "a12 b1"},
      {"cleared while not shown", {a12}, [&] { collapse(a1, false); g->ClearChecks(); collapse(a1, true); }, ""},
      {"a Ctrl+click on the moved row takes its check off", {b1, C},
       [&] {
         collapse(A, false);
         TRect r = g->CellRect(2, g->getRowFromNodesMap(b1));
         vclsim::click(g, r.Left + 5, r.Top + 5, mbLeft, TShiftState{ssCtrl});
       },
       "C"},
      {"sorted descending", {a11, a2},
       [&] {
         // The first sort by column 1 keeps the order, because the names are already ascending.
         // The second reverses each node's children while the roots keep their chain, so a2 now
         // comes before a11 in row order.
         g->OnSortCol = byName;
         g->sort(1);
         g->sort(1);
         g->ForceRedraw();
         EXPECT_EQ(rows(), "A a2 a1 a12 a11 B b1 C");
       },
       "a2 a11"},
      {"the tree made again", {B}, [&] { g->setRoot(freshB); }, ""},
  };
  // With ucDrawSelected a checked row is drawn as selected, which the gcfSelected check below
  // relies on.
  g->UseChecksOptions = TChecksOptions{ucDrawSelected};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts on the fixture's tree, fully expanded and without checks, so no case
    // inherits another's checks or order.
    g->setRoot(A);
    g->change_all_state(true);
    g->ClearChecks();
    // Checks are set by row. The row comes from the node, so each tick lands on the named node's
    // current row.
    for (Node* n : c.ticks) g->setChecks(g->getRowFromNodesMap(n), true);
    c.act();
    // Column 2 must not be the current cell, so that its drawn state shows only whether the row is
    // checked.
    g->Col = 1;  // column 2 drawn as checked or not, never as the current cell
    std::string shown, iterated;
    int count = 0;
    for (int r = g->FixedRows; r < g->RowCount; ++r) {
      Smp_Node* n = g->getNode(r);
      // A row's check must equal its node's flag; a row without a node must be unchecked.
      EXPECT_EQ(g->getChecks(r), n && n->isChecked()) << "row " << r;
      EXPECT_EQ((g->GetCellState(2, r) & gcfSelected) != 0, g->getChecks(r)) << "drawn as checked, row " << r;
      if (!g->getChecks(r)) continue;
      ++count;
      shown += (shown.empty() ? "" : " ") + static_cast<Node*>(n)->name;
    }
    EXPECT_EQ(shown, c.checked);
    EXPECT_EQ(g->CheckCount(), count);
    // The iterator is only walked when some row is checked. It must return the checked rows in row
    // order, matching the drawn ones.
    if (g->IsChecked()) {
      GridIterator it(g);
      for (int r = it.first(); r >= 0; r = it.next())
        iterated += (iterated.empty() ? "" : " ") + static_cast<Node*>(g->getNode(r))->name;
    }
    EXPECT_EQ(iterated, c.checked);
  }
  // Puts the grid back on the fixture's tree after the last case had set freshB as the root.
  g->setRoot(A);
}

TEST_F(TreeGrid, SelectNodeOpensItsAncestorsAndSelectsItsRow) {
  // a12 lies under two collapsed nodes, so it has no row yet. select_node returns true because it
  // had to expand A and a1 to show it.
  EXPECT_EQ(g->getRowFromNodesMap(a12), -1);
  EXPECT_TRUE(g->select_node(a12, false, false));
  EXPECT_TRUE(A->isExpanded());
  EXPECT_TRUE(a1->isExpanded());
  EXPECT_EQ(g->get_current_node(), a12);
  // a2 is already shown, so nothing is expanded and the result is false, yet a2 still becomes the
  // current node.
  EXPECT_FALSE(g->select_node(a2, false, false)) << "already shown: nothing expanded";
  EXPECT_EQ(g->get_current_node(), a2);
  // With the third argument true, B's row also ends up checked.
  EXPECT_FALSE(g->select_node(B, false, true));
  EXPECT_TRUE(g->getChecks(g->getRowFromNodesMap(B)));
}

TEST_F(TreeGrid, CheckBranchChecksTheNodeAndItsShownDescendants) {
  g->change_all_state(true);
  // The rows are expanded fully, so A's branch is A plus a1, a11, a12 and a2, which makes 5. The
  // leaf a11 checks only itself. a1 checks itself and a11 and a12, which makes 3.
  g->check_branch(g->getRowFromNodesMap(A), true);
  EXPECT_EQ(g->CheckCount(), 5) << "A and its four shown descendants";
  for (Node* n : {A, a1, a11, a12, a2}) EXPECT_TRUE(n->isChecked()) << n->name;
  EXPECT_FALSE(B->isChecked());
  g->ClearChecks();
  g->check_branch(g->getRowFromNodesMap(a11), true);
  EXPECT_EQ(g->CheckCount(), 1) << "a leaf";
  g->ClearChecks();
  g->check_branch(g->getRowFromNodesMap(a1), true);
  EXPECT_EQ(g->CheckCount(), 3);
}

TEST_F(TreeGrid, GetChecksReadsTheNodesOnlyWithChecksOn) {
  C->setChecked(true);
  int row = g->getRowFromNodesMap(C);
  // get_checks reads the node's flag while checks are in use. getChecks reads the grid's own row
  // checks, which SetChecksFromNodes fills from the flags. With checks off, get_checks is false
  // although C's flag is still set.
  EXPECT_TRUE(g->get_checks(row));
  g->SetChecksFromNodes();
  EXPECT_TRUE(g->getChecks(row));
  g->setUseChecks(false);
  EXPECT_FALSE(g->get_checks(row));
}

TEST_F(TreeGrid, HeaderClicksSortTheNodesAndReverseOnTheSecondClick) {
  g->change_all_state(true);
  // The comparator must receive the column id of the clicked header, not its column number.
  g->OnSortCol = [](TObject*, int colId, void* a, void* b) {
    EXPECT_EQ(colId, 1);
    const std::string& x = static_cast<Node*>(a)->name;
    const std::string& y = static_cast<Node*>(b)->name;
    return x < y ? -1 : x > y ? 1 : 0;
  };
  TRect h = g->CellRect(g->get_col_nr(1), 0);
  // The first click sorts down, and the names are already ascending, so no row moves. The second
  // click turns the order to up and reverses the children under each parent.
  vclsim::click(g, h.Left + 20, h.Top + 5);
  EXPECT_EQ(g->getSortColId(), 1);
  EXPECT_EQ(g->getSortColType(), sctDown);
  EXPECT_EQ(rows(), "A a1 a11 a12 a2 B b1 C") << "the root chain keeps its order";
  vclsim::click(g, h.Left + 20, h.Top + 5);
  EXPECT_EQ(g->getSortColType(), sctUp);
  EXPECT_EQ(rows(), "A a2 a1 a12 a11 B b1 C");
  // A click 2 px from the header's left edge falls in the sizing zone and leaves the sort as it
  // was.
  vclsim::click(g, h.Left + 2, h.Top + 5);
  EXPECT_EQ(g->getSortColType(), sctUp) << "3 px from the edge belongs to sizing";
  // Once OnCanSortCol refuses, a click on the middle of the header leaves the sort as it was.
  g->OnCanSortCol = [](TObject*, int) { return false; };
  vclsim::click(g, h.Left + 20, h.Top + 5);
  EXPECT_EQ(g->getSortColType(), sctUp);
}

TEST_F(TreeGrid, WithoutAComparatorHeaderClicksNeverSort) {
  TRect h = g->CellRect(2, 0);
  // No OnSortCol is set, so no column becomes the sort column and the number stays -1.
  vclsim::click(g, h.Left + 20, h.Top + 5);
  EXPECT_EQ(g->getSortColNumber(), -1);
}

TEST_F(TreeGrid, TheHeaderMenuOffersExpandAndCollapseAll) {
  // Clicking the two header-menu items has the same effect as change_all_state with true and then
  // false.
  EXPECT_TRUE(g->expandAllItem()->Visible);
  g->expandAllItem()->Click();
  EXPECT_EQ(rows(), "A a1 a11 a12 a2 B b1 C");
  g->collapseAllItem()->Click();
  EXPECT_EQ(rows(), "A B C");
}

TEST_F(TreeGrid, AHiddenTreeColumnPassesToTheNextVisibleColumn) {
  // With the tree column id 1 hidden, the tree is drawn in id 2; showing id 1 again moves it back.
  g->setColHidden(1, true);
  EXPECT_EQ(g->getRealTreeColId(), 2);
  g->setColHidden(1, false);
  EXPECT_EQ(g->getRealTreeColId(), 1);
}

TEST_F(TreeGrid, ACustomEditorRequestTakesTheItemOfTheRowWhenServed) {
  g->change_all_state(true);
  void* seen = nullptr;
  g->OnCustomEditor = [&](TObject*, GridEditorCell& c) { seen = c.item; };
  // Reading a cell's text fills cellData() with that cell's row and item.
  int row = g->getRowFromNodesMap(a11);
  g->GetCellText(2, row);  // the cell data now describes a11's cell
  ASSERT_EQ(g->cellData().item, a11);
  // The request is only queued here and is served later, during processMessages.
  g->cellData().invokeCustomEditor();
  // the rows change before the request is served: a11's row now shows another node
  g->change_all_state(false);
  g->expandWithEvent(A, true);
  g->ForceRedraw();
  vclsim::processMessages();
  EXPECT_EQ(seen, g->getItem(row));
  EXPECT_NE(seen, a11);
}

// --- the common grid's own parts -------------------------------------------------------------
TEST_F(TreeGrid, CellHintsShowOnlyTextsThatDoNotFit) {
  // Only columns whose Hint flag is set get cell hints.
  g->Columns()->item(1)->Hint = true;
  g->setRow(1);
  // The hint window is one static shared by the grids, so it must exist while a grid does.
  MX_HintWindow* hint = MX_common_grid::m_hint;
  ASSERT_NE(hint, nullptr);
  TPoint p = textPoint(A, 5);
  // A single "A" fits the 120 px column, so no hint shows.
  g->updateHint(p.X, p.Y);
  EXPECT_FALSE(hint->Visible) << "\"A\" fits";
  // Sixty W's overflow the column. The hint then shows unwrapped, placed 1 px left of and above
  // the text's screen origin, so its text lies over the cell's text.
  std::string longName(60, 'W');
  A->name = longName;
  g->updateHint(p.X, p.Y);
  ASSERT_TRUE(hint->Visible);
  EXPECT_FALSE(hint->wrapped);
  TRect cell = g->CellRect(1, 1);
  TPoint origin = g->ClientToScreen(TPoint(cell.Left + g->GetNodeOffset(A, true), cell.Top));
  EXPECT_EQ(hint->shownRect.Left, origin.X - 1);
  EXPECT_EQ(hint->shownRect.Top, origin.Y - 1);
  // Six hundred W's are wider than the screen. The hint wraps and spans the screen less 1 px on
  // each side.
  A->name = std::string(600, 'W');
  g->updateHint(p.X, p.Y);
  EXPECT_TRUE(hint->wrapped);
  EXPECT_EQ(hint->shownRect.Left, 1);
  EXPECT_EQ(hint->shownRect.Right, Screen->Width - 1);
  // A mouse press hides the hint. The release that follows keeps the simulated mouse state
  // balanced for the next update.
  vclsim::mouseDown(g, p.X, p.Y);
  EXPECT_FALSE(hint->Visible) << "a press hides it";
  vclsim::mouseUp(g, p.X, p.Y);
  g->Columns()->item(1)->Hint = false;
  g->updateHint(p.X, p.Y);
  EXPECT_FALSE(hint->Visible);
}

// Every grid counts itself in m_ref_count. The fonts and the hint window are built for the first
// grid and freed only with the last one. The fonts are the same array while any grid lives, entry
// 4 is bold, and a grid made after the last one was freed builds them again.
TEST(CommonGridShared, TheLastGridFreesTheSharedObjectsAndTheNextBuildsThemAgain) {
  vclsim::reset();
  auto* a = new MX_common_grid(nullptr);
  auto* b = new MX_common_grid(nullptr);
  EXPECT_EQ(MX_common_grid::m_ref_count, 2);
  MX_FONT* fonts = MX_common_grid::DefFonts;
  ASSERT_NE(fonts, nullptr);
  EXPECT_GT(fonts[0].height, 0);
  EXPECT_GT(fonts[4].averageCharWidth, 0);
  EXPECT_TRUE(fonts[4].font->GetStyle().Contains(fsBold));
  delete a;
  EXPECT_EQ(MX_common_grid::DefFonts, fonts);
  delete b;
  EXPECT_EQ(MX_common_grid::DefFonts, nullptr);
  EXPECT_EQ(MX_common_grid::m_hint, nullptr);
  auto* c = new MX_common_grid(nullptr);
  EXPECT_NE(MX_common_grid::DefFonts, nullptr);
  delete c;
  vclsim::reset();
}

// A grid whose row count is only its fixed rows, so it has no data rows at all.
struct EmptyGrid : MX_common_grid {
  using MX_common_grid::MX_common_grid;
  int countGridRows() override { return GetFixedRows(); }
};

TEST(CommonGridShared, NoDataRowsLeaveOneEmptyRowUnderTheHeader) {
  vclsim::reset();
  auto* g = new EmptyGrid(nullptr);
  // Six rows and a current row of 4 are set, and the redraw must bring them down to the header
  // plus one empty row, with the current row clamped to 1.
  g->RowCount = 6;
  g->Row = 4;
  g->ForceRedraw();
  EXPECT_EQ(g->RowCount, 2);
  EXPECT_EQ(g->Row, 1);
  delete g;
  vclsim::reset();
}

// --- pictures --------------------------------------------------------------------------------
class CellEditor : public TEdit, public MX_grid_editor {
 public:
  // cap is built with this editor, after the TEdit base, so it refers to a constructed control.
  explicit CellEditor(TComponent* o) : TEdit(o), cap(this) {}
  // Returns the member, so the capability lives exactly as long as the editor.
  MX_grid_capability* gridCapability() override { return &cap; }
  MX_grid_capability cap;
};

TEST_F(TreeGrid, PaintedTreeGridShowsHeaderChecksSelectionFocusLinesAndEditor) {
  g->change_all_state(true);
  g->UseChecksOptions = TChecksOptions{ucDrawCheck, ucDrawSelected};
  // a11's row is checked, and b1's row becomes the focused one. With column 2 as Col, the two rows
  // are drawn differently.
  g->SetCheckAdd(g->getRowFromNodesMap(a11));
  g->setRow(g->getRowFromNodesMap(b1));
  g->Col = 2;
  auto* ed = new CellEditor(form);
  ed->Color = clYellow;
  // The yellow editor is bound to column id 2, the column of the focused cell, so typing opens it
  // there.
  g->setColEditorsById(2, ed);
  g->UpdateView();
  vclsim::processMessages();
  const MX_Colors* col = g->Colors();

  // The middle of a cell horizontally, 3 px above its bottom, away from its borders and its text.
  auto mid = [&](int c, int r) {
    TRect rc = g->CellRect(c, r);
    return TPoint((rc.Left + rc.Right) / 2, rc.Bottom - 3);
  };
  TPoint header = mid(2, 0), checked = mid(2, g->getRowFromNodesMap(a11)), plain = mid(2, g->getRowFromNodesMap(a2));
  TPoint focused = mid(2, g->Row);
  (void)pixel(g, 0, 0);
  savePicture("tree_grid.png");
  EXPECT_NE(at(header.X, header.Y), clWhite) << "the header's gradient";
  EXPECT_EQ(at(plain.X, plain.Y), clWhite);
  // Under ucDrawSelected the checked row is drawn in the selection colour, and the focused cell in
  // a colour that differs from it.
  EXPECT_NE(at(checked.X, checked.Y), clWhite) << "a checked row is drawn selected";
  EXPECT_NE(at(focused.X, focused.Y), clWhite) << "the focused cell";
  EXPECT_NE(at(focused.X, focused.Y), at(checked.X, checked.Y)) << "focus and selection differ";

  // the check symbol in the checked row's first cell
  TRect box = g->CellRect(0, g->getRowFromNodesMap(a11)), clear = g->CellRect(0, g->getRowFromNodesMap(a2));
  // Counts the pixels, inset 2 px from the rectangle's edges, that differ from the colour 1 px
  // inside its top-left corner. A check mark gives a positive count, and an empty cell gives 0.
  auto inked = [&](const TRect& r) {
    int n = 0;
    TColor bg = at(r.Left + 1, r.Top + 1);
    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (int x = r.Left + 2; x < r.Right - 2; ++x) n += at(x, y) != bg;
    return n;
  };
  EXPECT_GT(inked(box), 0) << "a check mark";
  EXPECT_EQ(inked(clear), 0) << "an unchecked row has none";

  // the tree lines: dotted, in the tree column left of a1's text, between A's and a2's rows
  int treeCol = g->get_col_nr(1);
  TRect a1Cell = g->CellRect(treeCol, g->getRowFromNodesMap(a1));
  // A point near the cell's right edge shows only the background. That background must equal entry
  // 8's background, as for a column that is read-only.
  TColor bg = at(a1Cell.Right - 3, a1Cell.Top + 3);
  EXPECT_EQ(bg, static_cast<TColor>(ColorToRGB(defaultTextElems[8].backgroundColor))) << "a read-only column";
  bool line = false;  // a dotted column of pixels: every other one differs from the background
  // Scans the first 16 pixel columns of a1's cell for a dotted vertical line, one where about half
  // the pixels differ from the background. In a 20 px row, for example, the check accepts 8 to 12
  // such pixels.
  for (int x = a1Cell.Left; x < a1Cell.Left + 16 && !line; ++x) {
    int dots = 0;
    for (int y = a1Cell.Top; y < a1Cell.Bottom - 1; ++y) dots += at(x, y) != bg;
    line = dots >= a1Cell.Height() / 2 - 2 && dots <= a1Cell.Height() / 2 + 2;
  }
  EXPECT_TRUE(line) << "a vertical tree line passes a1's row";

  // the editor over the focused cell
  vclsim::typeText(u"7");
  ASSERT_TRUE(ed->Visible);
  (void)pixel(g, 0, 0);
  savePicture("tree_grid_editor.png");
  // A point inside the editor, 3 px above its bottom, must show the editor's yellow.
  TPoint e(ed->Left + ed->Width / 2, ed->Top + ed->Height - 3);
  EXPECT_EQ(at(e.X, e.Y), clYellow);
  (void)col;
}

}  // namespace
