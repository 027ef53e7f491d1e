// The column grid: ids that follow their columns through moves, hiding and defaults; default
// widths; fixed columns over hidden ones; keys and selection over hidden cells; the header menu
// button; the align column shared; the layout store and its lenient reading;
// the accessible object a screen reader gets.
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <oleacc.h>
#include <unistd.h>

#include "common/base/localization.h"
#include "common/base/utf_text.h"
#include "common/controls/column_grid.h"
#include "common/controls/grid_accessible.h"
#include "common/controls/grids_config.h"
#include "grid_fixture.h"

namespace {

// Each entry gives an id, a caption, an empty mask and a width; their positions 0 to 4 become the
// column ids that every test expects.
const GRID_COLUMN kColumns[] = {
    {"sel", u"", u"", 20, false},
    {"name", u"Name", u"", 80, false},
    {"qty", u"Quantity", u"", 60, false},
    {"unit", u"Unit", u"", 40, false},
    {"note", u"Note", u"", 70, false},
};

// Fixture: a 400x200 grid without scroll bars or automatic row heights, built from kColumns, whose
// cell-data handler records every cell asked for.
class ColumnGrid : public GridTest {
 protected:
  MX_column_grid* g = nullptr;
  // 5 columns and 8 rows under the id "columns", which is also the key of its layout in the store.
  INIT_GRID init{5, 8, -1, 1, 1, "columns", 1, false};
  std::vector<std::pair<int, int>> drawn;  // (col, colId) of cells asked for
  void SetUp() override {
    GridTest::SetUp();
    // GridsConfig is static and shared by all grids, so it is cleared before and after each test
    // to keep layouts from carrying over.
    MX_column_grid::GridsConfig = nullptr;
    g = place<MX_column_grid>(400, 200);
    g->ScrollBars = ssNone;
    g->setAutoRowHeight(false);
    // Data rows get "colId:row", e.g. column id 3 in row 2 gives "3:2"; row 0 is left alone so the
    // header shows the caption.
    g->OnCellData = [this](TObject*, GridCellData& c) {
      drawn.push_back({c.col, c.colId});
      if (c.row > 0) c.text = UnicodeString(std::to_string(c.colId) + ":" + std::to_string(c.row));
    };
    g->init_grid(&init, kColumns);
    g->SetFocus();
    // Handles the focus and any queued messages before a test starts.
    vclsim::processMessages();
  }
  void TearDown() override {
    MX_column_grid::GridsConfig = nullptr;
    GridTest::TearDown();
  }
  // The ids in grid order; the two vectors stay inverse permutations.
  std::vector<int> order() {
    std::vector<int> ids;
    for (int c = 0; c < g->ColCount; ++c) {
      int id = g->get_col_id(c);
      // get_col_nr(get_col_id(c)) must give c back for every position.
      EXPECT_EQ(g->get_col_nr(id), c);
      ids.push_back(id);
    }
    return ids;
  }
};

TEST_F(ColumnGrid, InitGridSetsTheColumnsOptionsAndChecks) {
  EXPECT_EQ(g->ColCount, 5);
  EXPECT_EQ(g->RowCount, 8);
  EXPECT_EQ(g->Id, UnicodeString(u"columns"));
  EXPECT_EQ(g->getColWidths(1), 80);
  EXPECT_EQ(g->Columns()->item(2)->Id, AnsiString("qty"));
  EXPECT_TRUE(g->getUseChecks());
  EXPECT_EQ(g->GetOptions(), (TGridOptions{goVertLine, goHorzLine, goColSizing, goEditing, goThumbTracking}));
  EXPECT_TRUE(g->getMenuColsVisible());
  EXPECT_EQ(g->Col, 1);
}

TEST_F(ColumnGrid, CaptionsGoThroughTheViewersTextsWhenLocalizationIsOn) {
  const GRID_COLUMN cols[] = {{"a", u"", u"", 20, false}, {"b", u"column.Name", u"", 50, false}};
  INIT_GRID in{2, 3, -1, 1, 1, "loc", 0, false};
  // The callback maps one key to a text and returns nullptr for any other key.
  setLocalizationCallback([](const char* key) -> const WCHAR* {
    return std::string(key) == "column.Name" ? u"Nazwa" : nullptr;
  });
  g->init_grid(&in, cols);
  EXPECT_EQ(g->Columns()->item(1)->Caption, UnicodeString(u"column.Name")) << "off by default";
  // The flag is read while init_grid runs, so it is set only around the second call; it and the
  // callback are reset at once so no other test sees them.
  MX_column_grid::EnableColumnLocalization = true;
  g->init_grid(&in, cols);
  MX_column_grid::EnableColumnLocalization = false;
  setLocalizationCallback(nullptr);
  EXPECT_EQ(g->Columns()->item(1)->Caption, UnicodeString(u"Nazwa"));
  // The header cell shows the localized caption too.
  EXPECT_EQ(g->GetCellText(1, 0), UnicodeString(u"Nazwa"));
}

TEST_F(ColumnGrid, AssigningColumnsCopiesTheDescriptions) {
  auto* other = place<MX_column_grid>();
  g->Columns()->item(2)->Align = true;
  g->Columns()->item(3)->setVisible(false);
  // The second grid takes each description: id, width, the Align flag and visibility.
  other->setColumns(g->Columns());
  ASSERT_EQ(other->Columns()->Count, 5);
  EXPECT_EQ(other->Columns()->item(2)->Id, AnsiString("qty"));
  EXPECT_EQ(other->Columns()->item(2)->Width, 60);
  EXPECT_TRUE(other->Columns()->item(2)->Align);
  EXPECT_FALSE(other->Columns()->item(3)->getVisible());
  EXPECT_EQ(other->Columns()->item(1)->GetDisplayName(), UnicodeString(u"Name () = "));
  delete other;
}

TEST_F(ColumnGrid, DefaultWidthsComeFromTheMaskOrCaptionPlusTheExtra) {
  const GRID_COLUMN cols[] = {
      {"", u"Sel", u"", 0, false},
      {"", u"Long caption text", u"x", 0, false},
      {"", u"C", u"a very long mask sample", 0, false},
  };
  // A width of 0 in the table makes init_grid compute the width from the caption or the mask.
  INIT_GRID in{3, 3, -1, 1, 1, "widths", 0, false};
  g->init_grid(&in, cols);
  // Subtracting ButtonWidth + 1 leaves the part of column 0's width that comes from its caption.
  int caption0 = g->Columns()->item(0)->Width - (g->getButtonWidth() + 1);
  int w1 = g->Columns()->item(1)->Width, w2 = g->Columns()->item(2)->Width;
  EXPECT_GT(caption0, 0) << "column 0 gets ButtonWidth + 1 more than its caption";
  EXPECT_GT(w1, caption0);
  EXPECT_GT(w2, w1) << "the mask wins when wider";
  EXPECT_EQ(g->Columns()->item(0)->Id, AnsiString("0")) << "an empty id becomes its number";
  INIT_GRID wide = in;
  wide.widenColumns = true;
  g->init_grid(&wide, cols);
  // widenColumns adds 21 to each widened column; column 0 keeps its width.
  EXPECT_EQ(g->Columns()->item(1)->Width, w1 + 21);
  EXPECT_EQ(g->Columns()->item(0)->Width, caption0 + g->getButtonWidth() + 1) << "column 0 is not widened";
}

TEST_F(ColumnGrid, IdsFollowTheirColumnsThroughExchangesMovesAndDefaults) {
  struct Step {
    const char* name;
    std::function<void(MX_column_grid*)> act;
    std::vector<int> ids;
  } steps[] = {
      {"exchange 1 and 3", [](MX_column_grid* x) { x->ExchangeColumns(1, 3, true); }, {0, 3, 2, 1, 4}},
      {"drag 1 to 4", [](MX_column_grid* x) { x->MoveColumn(1, 4); }, {0, 2, 1, 4, 3}},
      {"drag 4 to 1", [](MX_column_grid* x) { x->MoveColumn(4, 1); }, {0, 3, 2, 1, 4}},
      {"hiding changes no position", [](MX_column_grid* x) { x->setColHidden(2, true); }, {0, 3, 2, 1, 4}},
      {"defaults", [](MX_column_grid* x) { x->set_to_default(); }, {0, 1, 2, 3, 4}},
  };
  // Worked trace from {0,1,2,3,4}: exchanging 1 and 3 gives {0,3,2,1,4}; MoveColumn(1,4) takes id
  // 3 out and puts it last, {0,2,1,4,3}; MoveColumn(4,1) puts it back.
  for (const auto& s : steps) {
    s.act(g);
    EXPECT_EQ(order(), s.ids) << s.name;
  }
  // Defaults restore both the order and visibility, so id 2 is shown again.
  EXPECT_FALSE(g->getColHidden(2)) << "defaults show the column again";
}

TEST_F(ColumnGrid, AMovedColumnKeepsItsIdWidthAndEditorInCellData) {
  g->MoveColumn(3, 1);  // "unit" to the first scrolling position
  EXPECT_EQ(g->get_col_id(1), 3);
  // The width of 40 is unit's width from the table and moves with the column.
  EXPECT_EQ(g->getColWidths(1), 40);
  drawn.clear();
  // Reading the text asks OnCellData, which records the position together with the id it was
  // given.
  g->GetCellText(1, 2);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back(), std::make_pair(1, 3));
  EXPECT_EQ(g->GetCellText(1, 0), UnicodeString(u"Unit")) << "the header shows the column's caption";
}

TEST_F(ColumnGrid, HidingAColumnAndShowingItRestoresItsWidthAndItIsNeverDrawn) {
  // setColHidden takes a column id; nothing has moved yet, so id 2 is also at position 2.
  g->setColHidden(2, true);
  EXPECT_TRUE(g->getColHidden(2));
  // A hidden column's width reads -1, and its own width is kept for when it is shown again.
  EXPECT_EQ(g->ColWidths[2], -1);
  drawn.clear();
  // Both a queued paint and an immediate Repaint are checked for the hidden column.
  g->Invalidate();
  vclsim::processMessages();
  g->Repaint();
  for (auto [col, id] : drawn) EXPECT_NE(id, 2) << "hidden cell drawn";
  EXPECT_EQ(g->GetCellText(2, 1), UnicodeString()) << "nor measured";
  g->setColHidden(2, false);
  EXPECT_EQ(g->ColWidths[2], 60);
}

TEST_F(ColumnGrid, FixedColumnsCountHiddenColumnsInFront) {
  // Hiding id 1, the column right after the fixed one, raises the physical FixedCols to 2, while
  // getFixedCols still gives 1.
  g->setColHidden(1, true);
  EXPECT_EQ(g->FixedCols, 2);
  EXPECT_EQ(g->getFixedCols(), 1) << "the logical value stays";
  g->setColHidden(1, false);
  EXPECT_EQ(g->FixedCols, 1);
}

TEST_F(ColumnGrid, KeysAndSelectionSkipHiddenColumnsAndRows) {
  g->setColHidden(2, true);
  g->setRowHidden(3, true);
  struct Case {
    const char* name;
    int col, row;
    WORD key;
    int toCol, toRow;
  } cases[] = {
      {"right over a hidden column", 1, 2, VK_RIGHT, 3, 2},
      {"left over a hidden column", 3, 2, VK_LEFT, 1, 2},
      {"right at the last visible column wraps", 4, 2, VK_RIGHT, 1, 4},
      {"left at the first visible column wraps back", 1, 4, VK_LEFT, 4, 2},
      {"left at the first data row stays", 1, 1, VK_LEFT, 1, 1},
      {"right at the last row stays", 4, 7, VK_RIGHT, 4, 7},
      {"down over a hidden row", 1, 2, VK_DOWN, 1, 4},
      {"up over a hidden row", 1, 4, VK_UP, 1, 2},
      {"end goes to the last column", 3, 5, VK_END, 4, 5},
      {"home goes to the first data column", 4, 5, VK_HOME, 1, 5},
      {"home next to a hidden column", 3, 6, VK_HOME, 1, 6},
  };
  // E.g. right from column 4 in row 2 wraps to column 1, and lands in row 4 because row 3 is
  // hidden.
  for (const auto& k : cases) {
    g->Row = k.row;
    g->Col = k.col;
    vclsim::pressKey(k.key);
    EXPECT_EQ(g->Col, k.toCol) << k.name;
    EXPECT_EQ(g->Row, k.toRow) << k.name;
  }
}

// Whatever is hidden, every key and click leaves the grid on a cell it had or a shown one, never
// running on forever; a run of hidden rows is crossed in one step.
TEST_F(ColumnGrid, NoKeyOrClickRunsAwayWhenColumnsOrRowsAreAllHidden) {
  constexpr int kRows = 1000;
  struct Case {
    const char* name;
    bool columns;  // every column hidden, the fixed one too
    bool rows;     // every data row hidden but the last
  } cases[] = {{"every column", true, false}, {"every row but the last", false, true}, {"both", true, true}};
  const WORD keys[] = {VK_DOWN, VK_NEXT, VK_UP, VK_PRIOR, VK_RIGHT, VK_LEFT, VK_HOME, VK_END, VK_TAB, VK_RETURN};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g->RowCount = kRows;
    // With c.rows, rows 1 to 998 are hidden and row 999 alone stays shown.
    for (int r = 1; r < kRows; ++r) g->setRowHidden(r, c.rows && r + 1 < kRows);
    // Ids 0 to 4 are every column, so the fixed selection column is hidden too.
    for (int id = 0; id < 5; ++id) g->setColHidden(id, c.columns);
    g->Row = 1;
    // Each key is pressed plain, with Ctrl and with Shift.
    for (WORD k : keys) {
      vclsim::pressKey(k);
      vclsim::pressKey(k, TShiftState{ssCtrl});
      vclsim::pressKey(k, TShiftState{ssShift});
    }
    // Sixteen clicks are spread over the 400x200 client area, headers included.
    for (int x : {1, 30, 150, 399})
      for (int y : {2, 25, 60, 199}) vclsim::click(g, x, y);
    // Whatever was pressed, the current row must stay in 1 to 999.
    EXPECT_GE(g->Row, 1);
    EXPECT_LT(g->Row, kRows);
    // Only when the columns are shown is one Down checked to reach row 999 in a single press.
    if (c.rows && !c.columns) {
      g->Row = 1;
      vclsim::pressKey(VK_DOWN);
      EXPECT_EQ(g->Row, kRows - 1) << "down crosses the hidden rows";
    }
  }
  // Everything is shown again, to check the grid moves as usual afterwards.
  for (int id = 0; id < 5; ++id) g->setColHidden(id, false);
  for (int r = 1; r < kRows; ++r) g->setRowHidden(r, false);
  g->Row = 3;
  g->Col = 2;
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(g->Row, 4) << "shown again, the grid moves as before";
  EXPECT_EQ(g->Col, 2);
}

TEST_F(ColumnGrid, SelectionEventsCarryColumnIds) {
  // MoveColumn(4, 2) puts id 4 at position 2, so moving Col from 1 to 2 reports old id 1 and new
  // id 4.
  g->MoveColumn(4, 2);
  GridSelectCell seen;
  g->OnSelectCellEx = [&](TObject*, GridSelectCell& s) { seen = s; };
  g->Row = 2;
  g->Col = 1;
  g->Col = 2;
  EXPECT_EQ(seen.oldColId, 1);
  EXPECT_EQ(seen.newColId, 4);
}

TEST_F(ColumnGrid, TheHeaderButtonOpensTheMenuOnlyWhenReleasedOnIt) {
  int heads = 0;
  g->OnClickHead = [&](TObject*, int, int) { ++heads; };
  // (4, 4) lies on the menu button in the top-left header cell.
  TPoint on(4, 4);
  vclsim::mouseDown(g, on.X, on.Y);
  EXPECT_TRUE(g->getIsMenuButtonDown());
  // The release at x 60 is off the button, which clears the pressed state without opening
  // anything.
  vclsim::mouseUp(g, 60, 4);
  EXPECT_FALSE(g->getIsMenuButtonDown());
  // The popup point stays the default TPoint until the menu is opened.
  EXPECT_EQ(g->gridMenu()->GetPopupPoint(), TPoint()) << "released outside: nothing opens";
  vclsim::click(g, on.X, on.Y);
  // The menu opens at the bottom-left of cell (0,0), in screen coordinates.
  TPoint expected = g->ClientToScreen(TPoint(0, g->CellRect(0, 0).Bottom));
  EXPECT_EQ(g->gridMenu()->GetPopupPoint(), expected);
  EXPECT_EQ(heads, 0) << "no header click, so no sort";
  EXPECT_TRUE(g->menuItem(0)->Visible);
  EXPECT_FALSE(g->menuItem(1)->Visible) << "no save dialog installed";
}

TEST_F(ColumnGrid, TheOneLineListItemTogglesTheMode) {
  int changes = 0;
  g->OnOneLineListChanged = [&](TObject*) { ++changes; };
  // Clicking menu item 2 switches the one-line list mode on and fires its event once.
  g->menuItem(2)->Click();
  EXPECT_TRUE(g->getOneLineList());
  EXPECT_EQ(changes, 1);
}

TEST_F(ColumnGrid, SharedAlignColumnsSplitTheFreeWidth) {
  // With ids 2 and 4 both flagged Align, the width left over is split between them.
  g->Columns()->item(2)->Align = true;
  g->Columns()->item(4)->Align = true;
  g->AlignColMinWidth = 10;
  g->setAlignColId(-2);
  g->recalcAlignColSize(400);
  int fixed = g->ColWidths[0] + g->ColWidths[1] + g->ColWidths[3];
  // Worked: 400 minus five grid lines minus the widths of columns 0, 1 and 3; column 2 gets share
  // / 2 and column 4 the rest, so a share of 101 gives 50 and 51.
  int share = 400 - 5 * g->GridLineWidth - fixed;
  EXPECT_EQ(g->ColWidths[2], share / 2);
  EXPECT_EQ(g->ColWidths[4], share - share / 2);
}

TEST_F(ColumnGrid, OutOfRangeIdsAndCellsAreRefusedSafely) {
  EXPECT_EQ(g->get_col_id(-5), -1);
  EXPECT_EQ(g->get_col_id(5), -1);
  EXPECT_EQ(g->get_col_nr(99), -1);
  // Every position outside 0 to 4, the int extremes included, gives -1.
  for (int n : {INT_MIN, -1, 5, INT_MAX}) EXPECT_EQ(g->get_visible_col_nr(n), -1) << n;
  EXPECT_EQ(g->get_visible_col_nr(4), 4);
  EXPECT_TRUE(g->getColHidden(99));
  // Setters given a bad id or position change nothing, as the unchanged order below shows.
  g->setColHidden(99, true);
  g->setColWidths(42, 10);
  g->set_width(-3, 10);
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(g->GetCellText(7, 1), UnicodeString());
  // Runs f and expects EInvalidGridOperation with this message; returning without a throw counts
  // as a failure.
  auto rangeError = [](const std::function<void()>& f, const char* what) {
    try {
      f();
      ADD_FAILURE() << what << ": no error";
    } catch (const EInvalidGridOperation& e) {
      EXPECT_EQ(e.Message(), UnicodeString(u"Grid index out of range")) << what;
    }
  };
  rangeError([&] { g->ColWidths[9] = 5; }, "a column width");
  // The row's height is not read before the range is checked (the sanitizer sees such a read).
  for (int row : {-1, 999, INT_MIN}) {
    rangeError([&] { g->UpdateRowHeight(row, false); }, "a row height");
    // Each bad row is tried again with the data marked invalid, so both paths check the range.
    g->setValidData(false);
    rangeError([&] { g->UpdateRowHeight(row, false); }, "a row height without valid data");
    g->setValidData(true);
  }
}

// --- the layout store ------------------------------------------------------------------------
class ColumnLayout : public ColumnGrid {
 protected:
  // one folder per test and process: ctest runs the cases side by side
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("carbonet_grid_layouts_" + std::to_string(getpid()) + "_" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Leftovers from an earlier run are removed before the base SetUp builds the grid.
  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ColumnGrid::SetUp();
  }
  void TearDown() override {
    // The base TearDown runs first, so the grid is gone before its folder is removed.
    ColumnGrid::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::u16string file() { return (dir / "grids.xml").u16string(); }
  // The new grid uses the same INIT_GRID and so the same id "columns", and it takes whatever
  // layout the installed store holds for that id.
  MX_column_grid* fresh() {
    auto* x = place<MX_column_grid>(400, 200);
    x->setAutoRowHeight(false);
    x->init_grid(&init, kColumns);
    return x;
  }
};

TEST_F(ColumnLayout, ALayoutWrittenToTheFileIsReadBackIntoANewGrid) {
  auto* store = Construct<config::GridsConfig>(file().c_str());
  MX_column_grid::GridsConfig = store;
  // While the store is installed each change is recorded: id 4 moved to position 1, id 2 hidden,
  // id 3's width set to 55, one-line list on.
  g->MoveColumn(4, 1);
  g->setColHidden(2, true);
  g->setColWidths(g->get_col_nr(3), 55);
  g->switchOneLineList();
  store->Free();  // saved

  // A second store reads the file the first one saved.
  store = Construct<config::GridsConfig>(file().c_str());
  MX_column_grid::GridsConfig = store;
  ASSERT_NE(store->find(u"columns"), nullptr);
  MX_column_grid* x = fresh();
  // Moving id 4 to position 1 shifts ids 1 to 3 one place right: {0,4,1,2,3}.
  EXPECT_EQ(std::vector<int>({x->get_col_id(0), x->get_col_id(1), x->get_col_id(2), x->get_col_id(3), x->get_col_id(4)}),
            (std::vector<int>{0, 4, 1, 2, 3}));
  EXPECT_TRUE(x->getColHidden(2));
  EXPECT_EQ(x->getColWidths(x->get_col_nr(3)), 55);
  EXPECT_TRUE(x->getOneLineList());
  x->setColHidden(2, false);
  // Showing id 2 again restores 60, the width it had before it was hidden.
  EXPECT_EQ(x->getColWidths(x->get_col_nr(2)), 60) << "the hidden column's width was kept";
  MX_column_grid::GridsConfig = nullptr;
  delete x;
  store->Free();
}

TEST_F(ColumnLayout, StaleOrDamagedEntriesAreReadLeniently) {
  struct Case {
    const char* name;
    std::vector<std::tuple<const char*, int, bool>> columns;
    std::vector<int> ids;
  } cases[] = {
      {"unknown ids are dropped", {{"sel", 20, false}, {"gone", 10, false}, {"unit", 40, false}, {"name", 80, false}, {"qty", 60, false}, {"note", 70, false}},
       {0, 3, 1, 2, 4}},
      {"missing columns go in at their id's position", {{"sel", 20, false}, {"note", 70, false}}, {0, 1, 2, 3, 4}},
      {"an id twice is used once", {{"sel", 20, false}, {"qty", 60, false}, {"qty", 60, true}, {"name", 80, false}}, {0, 2, 3, 4, 1}},
      {"an empty entry", {}, {0, 1, 2, 3, 4}},
      {"a negative width takes the description's", {{"sel", 20, false}, {"name", -50, false}, {"qty", 99999, false}, {"unit", 40, false}, {"note", 70, false}},
       {0, 1, 2, 3, 4}},
  };
  // Each case builds its entry in memory, with no file; e.g. "unknown ids": sel, gone, unit, name,
  // qty, note loses "gone" and gives {0,3,1,2,4}.
  for (const auto& k : cases) {
    config::GridsConfig store;
    config::Grid* e = store.add(u"columns");
    for (auto [id, w, hidden] : k.columns) {
      auto* c = static_cast<config::Column*>(e->columns->Add());
      c->Id = id;
      c->Width = w;
      c->Hidden = hidden;
    }
    MX_column_grid::GridsConfig = &store;
    MX_column_grid* x = fresh();
    std::vector<int> ids;
    for (int c = 0; c < x->ColCount; ++c) ids.push_back(x->get_col_id(c));
    EXPECT_EQ(ids, k.ids) << k.name;
    EXPECT_EQ(x->ColCount, 5) << k.name;
    // Every shown column after the first must end up with a positive width.
    for (int c = 1; c < x->ColCount; ++c) {
      if (!x->getColHidden(x->get_col_id(c))) {
        EXPECT_GT(x->ColWidths[c], 0) << k.name;
      }
    }
    // "Name" ends at 80 in every case, the -50 case included, where the description's width is
    // used.
    EXPECT_EQ(x->getColWidths(x->get_col_nr(1)), 80) << k.name;
    MX_column_grid::GridsConfig = nullptr;
    delete x;
  }
}

// Damaged layouts: a width that is no width gives the column its described width, and the
// selection column, which holds the header menu's button, stays first and shown.
TEST_F(ColumnLayout, DamagedLayoutsKeepTheSelectionColumnFirstAndShownAndRefuseBadWidths) {
  using Col = std::tuple<const char*, int, bool>;
  // A marker width: its text is found in the saved file and replaced by "wide"; searching for it
  // also confirms no other case writes this value.
  const int kAsText = 567;  // a width the file then holds as text
  struct Case {
    const char* name;
    std::vector<Col> columns;
    std::vector<int> ids;
    int nameWidth;  // -1: hidden
  } cases[] = {
      {"a zero width", {{"sel", 20, false}, {"name", 0, false}, {"qty", 60, false}, {"unit", 40, false}, {"note", 70, false}}, {0, 1, 2, 3, 4}, 80},
      {"a width stored as text", {{"sel", 20, false}, {"name", kAsText, false}, {"qty", 60, false}, {"unit", 40, false}, {"note", 70, false}}, {0, 1, 2, 3, 4}, 80},
      {"a huge width", {{"sel", 20, false}, {"name", 2000000, false}, {"qty", 60, false}, {"unit", 40, false}, {"note", 70, false}}, {0, 1, 2, 3, 4}, 80},
      {"a zero width for the selection column", {{"sel", 0, false}, {"name", 50, false}, {"qty", 60, false}, {"unit", 40, false}, {"note", 70, false}}, {0, 1, 2, 3, 4}, 50},
      {"every column hidden", {{"sel", 20, true}, {"name", 80, true}, {"qty", 60, true}, {"unit", 40, true}, {"note", 70, true}}, {0, 1, 2, 3, 4}, -1},
      {"the selection column hidden", {{"sel", 20, true}, {"name", 80, false}, {"qty", 60, false}, {"unit", 40, false}, {"note", 70, false}}, {0, 1, 2, 3, 4}, 80},
      {"the selection column moved second", {{"note", 70, false}, {"sel", 20, false}, {"unit", 40, false}, {"name", 90, false}, {"qty", 60, false}}, {0, 4, 3, 1, 2}, 90},
      {"the selection column moved last", {{"name", 80, false}, {"qty", 60, false}, {"unit", 40, false}, {"note", 70, false}, {"sel", 20, true}}, {0, 1, 2, 3, 4}, 80},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The file is removed so each case starts from its own entry alone.
    std::filesystem::remove(dir / "grids.xml");
    {
      auto* store = Construct<config::GridsConfig>(file().c_str());
      config::Grid* e = store->add(u"columns");
      for (auto [id, w, hidden] : k.columns) {
        auto* c = static_cast<config::Column*>(e->columns->Add());
        c->Id = id;
        c->Width = w;
        c->Hidden = hidden;
      }
      store->Free();  // saved
    }
    std::ifstream in(dir / "grids.xml");
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // The marker is looked for as ">567<", and it must be found exactly in the text case.
    size_t at = xml.find(">" + std::to_string(kAsText) + "<");
    bool asText = std::get<1>(k.columns[1]) == kAsText;
    ASSERT_EQ(at != std::string::npos, asText) << xml;
    if (asText) {
      // Searching back from the value finds the nearest Type="2", the one on its own element; the
      // 8 characters replaced are that attribute's length.
      size_t type = xml.rfind("Type=\"2\"", at);
      ASSERT_NE(type, std::string::npos) << xml;
      // The length of "567" plus 2 also replaces the two angle brackets around it.
      xml.replace(at, std::to_string(kAsText).size() + 2, ">wide<");
      xml.replace(type, 8, "Type=\"6\"");
      std::ofstream(dir / "grids.xml") << xml;
    }
    auto* store = Construct<config::GridsConfig>(file().c_str());
    MX_column_grid::GridsConfig = store;
    MX_column_grid* x = fresh();
    std::vector<int> ids;
    for (int c = 0; c < x->ColCount; ++c) ids.push_back(x->get_col_id(c));
    EXPECT_EQ(ids, k.ids);
    // In every case, hidden or moved, the selection column comes back first, shown and wide enough
    // to hold the menu button at (3, 3).
    EXPECT_FALSE(x->getColHidden(0)) << "the selection column is shown";
    EXPECT_GT(x->ColWidths[0], 0);
    EXPECT_TRUE(x->isOnMenuButton(3, 3)) << "the header menu's button is there to click";
    // E.g. "the selection column moved second": note, sel, unit, name, qty comes back as
    // {0,4,3,1,2}, with name at 90.
    if (k.nameWidth < 0) {
      EXPECT_TRUE(x->getColHidden(1));
    } else {
      EXPECT_EQ(x->getColWidths(x->get_col_nr(1)), k.nameWidth);
    }
    MX_column_grid::GridsConfig = nullptr;
    delete x;
    store->Free();
  }
}

TEST_F(ColumnLayout, AFileThatDoesNotParseLeavesTheGridItsColumns) {
  // The file ends in the middle of an element, so it cannot be parsed.
  std::ofstream(dir / "grids.xml") << "<?xml version=\"1.0\"?><Object><Grids><Item><Name>col";
  auto* store = Construct<config::GridsConfig>(file().c_str());
  MX_column_grid::GridsConfig = store;
  MX_column_grid* x = fresh();
  EXPECT_EQ(x->ColCount, 5);
  EXPECT_EQ(x->get_col_id(1), 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "grids.xml.bak")) << "the damaged file is kept";
  MX_column_grid::GridsConfig = nullptr;
  delete x;
  store->Free();
}

TEST_F(ColumnLayout, ResizingAColumnWithTheMouseIsRememberedAndStored) {
  config::GridsConfig store;
  MX_column_grid::GridsConfig = &store;
  g->MoveColumn(2, 1);  // "qty" (60) now first after the selection column
  // The right edge of header cell 1, where the drag starts; moving it 25 pixels turns qty's 60
  // into 85.
  int edge = g->CellRect(1, 0).Right;
  vclsim::mouseDown(g, edge, 5);
  vclsim::mouseMove(g, edge + 25, 5, TShiftState{ssLeft});
  vclsim::mouseUp(g, edge + 25, 5);
  EXPECT_EQ(g->ColWidths[1], 85);
  // The width is remembered under id 2, not under the position.
  EXPECT_EQ(g->rememberedWidth(2), 85) << "remembered for the column's id";
  config::Grid* e = store.find(u"columns");
  ASSERT_NE(e, nullptr);
  // The store records columns in grid order, so entry 1 is "qty".
  EXPECT_EQ(e->column(1)->Id, AnsiString("qty"));
  EXPECT_EQ(e->column(1)->Width, 85);
  // Hiding and showing again gives back the dragged 85, not the description's 60.
  g->setColHidden(2, true);
  g->setColHidden(2, false);
  EXPECT_EQ(g->ColWidths[1], 85);
  // A drag to 2 pixels past the left edge would leave almost no width, so the grid holds it at
  // minColumnWidth.
  vclsim::mouseDown(g, g->CellRect(1, 0).Right, 5);
  vclsim::mouseMove(g, g->CellRect(1, 0).Left + 2, 5, TShiftState{ssLeft});
  vclsim::mouseUp(g, g->CellRect(1, 0).Left + 2, 5);
  EXPECT_EQ(g->ColWidths[1], MX_standard_grid::minColumnWidth) << "not below the library's minimum";
  MX_column_grid::GridsConfig = nullptr;
}

TEST_F(ColumnLayout, WithoutAStoreNothingIsWritten) {
  // SetUp left GridsConfig null, so neither the width change nor the dialog writes into the
  // folder.
  g->setColWidths(1, 33);
  g->executeColumnDialog();
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// --- accessibility ---------------------------------------------------------------------------
class GridAccessibility : public ColumnGrid {
 protected:
  IAccessible* acc = nullptr;
  void SetUp() override {
    ColumnGrid::SetUp();
    // Row 2, Col 3 is the current cell that the selection and state checks expect.
    g->Row = 2;
    g->Col = 3;
    // WM_GETOBJECT with OBJID_CLIENT returns an LRESULT, which ObjectFromLresult turns into an
    // IAccessible reference owned by the fixture.
    LRESULT r = SendMessageW(g->Handle, WM_GETOBJECT, 0, OBJID_CLIENT);
    ASSERT_NE(r, 0);
    ASSERT_EQ(ObjectFromLresult(r, IID_IAccessible, 0, reinterpret_cast<void**>(&acc)), S_OK);
  }
  void TearDown() override {
    // Gives back the reference ObjectFromLresult handed out.
    if (acc) acc->Release();
    ColumnGrid::TearDown();
  }
  // Child ids go in as VT_I4 variants; 0 names the grid itself.
  static VARIANT child(LONG id) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = id;
    return v;
  }
  // A missing BSTR reads as an empty name; the string is freed after it is copied.
  std::u16string name(LONG id, HRESULT* hr = nullptr) {
    BSTR b = nullptr;
    HRESULT h = acc->get_accName(child(id), &b);
    if (hr) *hr = h;
    std::u16string s = b ? std::u16string(b) : u"";
    SysFreeString(b);
    return s;
  }
};

TEST_F(GridAccessibility, TheGridAndItsSelectedCellAsAScreenReaderSeesThem) {
  LONG count = 0;
  acc->get_accChildCount(&count);
  EXPECT_EQ(count, 5 * 8) << "every cell, and nothing else";
  EXPECT_EQ(name(0), u"columns");
  VARIANT role, state, sel;
  acc->get_accRole(child(0), &role);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TABLE);
  // A cell's id is row * 1000 + column + 1, so 2004 is row 2, column 3.
  acc->get_accRole(child(2004), &role);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_CELL);
  acc->get_accState(child(2004), &state);
  EXPECT_EQ(state.lVal, 0x300004) << "the current cell of the focused grid";
  acc->get_accState(child(2003), &state);
  EXPECT_EQ(state.lVal, 0x300000);
  acc->get_accSelection(&sel);
  EXPECT_EQ(sel.lVal, 2004);
  // "3:2" is the handler's "colId:row"; the first name read in a new column is prefixed with its
  // header caption.
  EXPECT_EQ(name(2004), u"Kolumna:Unit:3:2") << "first name in a new column carries its header";
  EXPECT_EQ(name(3004), u"3:3") << "then the bare text";
  // Moving to column 1 makes the next name carry that column's header again.
  g->Col = 1;
  EXPECT_EQ(name(2002), u"Kolumna:Name:1:2");
}

TEST_F(GridAccessibility, MarkedUpCellsAreNamedByTheirPlainText) {
  g->OnCellData = [](TObject*, GridCellData& c) {
    // The leading kMarkedUpText character marks the text as markup; the name drops the tags and
    // turns the entities back into characters.
    if (c.row > 0) c.text = UnicodeString(std::u16string(1, kMarkedUpText) + u"a <sl>CO2</sl> &lt;b&gt;");
  };
  g->Col = 2;
  EXPECT_EQ(name(2003), u"Kolumna:Quantity:a CO2 <b>");
  EXPECT_EQ(name(3003), u"a CO2 <b>");
}

TEST_F(GridAccessibility, RowSelectNamesListEveryCell) {
  // With whole rows selected, id 2001 (row 2, column 0) stands for the row, and its name puts each
  // cell's text on its own line.
  g->SetOptions(g->GetOptions() << goRowSelect);
  VARIANT role;
  acc->get_accRole(child(2001), &role);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_ROW);
  EXPECT_EQ(name(2001), u"\n- 0:2\n- 1:2\n- 2:2\n- 3:2\n- 4:2");
}

TEST_F(GridAccessibility, IdsThatNameNoCellAreRefused) {
  // Refused ids: a negative one, 6 (column 5 of only 5), 999 (column 998), 8001 (row 8 of 8) and
  // 100000 (row 100).
  for (LONG id : {-1L, 6L, 999L, 8001L, 100000L}) {
    HRESULT hr;
    name(id, &hr);
    EXPECT_EQ(hr, E_INVALIDARG) << id;
    VARIANT role;
    EXPECT_EQ(acc->get_accRole(child(id), &role), E_INVALIDARG) << id;
    // A refused role leaves the VARIANT VT_EMPTY.
    EXPECT_EQ(role.vt, VT_EMPTY);
  }
  VARIANT notI4;
  BSTR b = nullptr;
  EXPECT_EQ(acc->get_accName(notI4, &b), E_INVALIDARG);
}

// Past 2,147,483 rows a cell's id, row * 1000 + column + 1, would pass a LONG: the rows that have
// ids keep them, a cell past them is named as the grid itself (id 0) by the selection and the
// events alike, and no id wraps to another cell's.
TEST_F(GridAccessibility, MillionsOfRowsKeepEveryIdWithinALong) {
  g->RowCount = 3000000;
  LONG count = 0;
  acc->get_accChildCount(&count);
  // Rows 0 to 2147482 have ids: the last is 2147482 * 1000 + 4 + 1 = 2147482005, below the LONG
  // limit of 2147483647, while row 2147483 would start at 2147483001.
  EXPECT_EQ(count, 2147483 * 5) << "the cells of the rows that have ids";
  struct Case {
    const char* name;
    int col, row;
    LONG id;
  } cases[] = {
      {"the last row that has ids", 4, 2147482, 2147482005},
      {"the first row past them", 0, 2147483, 0},
      {"a row whose id would wrap to a negative", 2, 2147484, 0},
      {"the last row", 3, 2999999, 0},
      {"back to a row with ids", 1, 7, 7002},
  };
  for (const Case& c : cases) {
    g->Col = c.col;
    // Events are cleared after Col is set, so only those raised by the Row change are read.
    winsim::clearWinEvents();
    g->Row = c.row;
    ASSERT_FALSE(winsim::winEvents().empty()) << c.name;
    for (const winsim::WinEvent& e : winsim::winEvents()) EXPECT_EQ(e.childId, c.id) << c.name;
    VARIANT sel;
    acc->get_accSelection(&sel);
    EXPECT_EQ(sel.lVal, c.id) << c.name;
  }
  HRESULT hr = S_OK;
  EXPECT_EQ(name(7002), u"Kolumna:Name:1:7");
  EXPECT_EQ(name(2147482005), u"4:2147482");
  name(2147483001, &hr);
  EXPECT_EQ(hr, E_INVALIDARG) << "a row past the ids has none";
  IEnumVARIANT* e = nullptr;
  ASSERT_EQ(acc->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
  // Skipping count - 1 leaves exactly the last id for Next; one more Next finds nothing.
  EXPECT_EQ(e->Skip(static_cast<ULONG>(count - 1)), S_OK);
  VARIANT last;
  ULONG got = 0;
  EXPECT_EQ(e->Next(1, &last, &got), S_OK);
  EXPECT_EQ(last.lVal, 2147482005) << "the last id handed out";
  EXPECT_EQ(e->Next(1, &last, &got), S_FALSE);
  e->Release();
}

TEST_F(GridAccessibility, TheEnumeratorHandsOutCellIds) {
  IEnumVARIANT* e = nullptr;
  ASSERT_EQ(acc->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
  VARIANT items[7];
  ULONG got = 0;
  EXPECT_EQ(e->Next(7, items, &got), S_OK);
  ASSERT_EQ(got, 7u);
  std::vector<LONG> ids;
  for (auto& v : items) ids.push_back(v.lVal);
  // Row 0 gives 1 to 5; ids 6 to 1000 name no cell, so the next ones are 1001 and 1002.
  EXPECT_EQ(ids, (std::vector<LONG>{1, 2, 3, 4, 5, 1001, 1002})) << "ids past the last column are passed over";
  IEnumVARIANT* copy = nullptr;
  // The clone starts where the original stood, after seven ids, so it hands out 1003 next.
  ASSERT_EQ(e->Clone(&copy), S_OK);
  EXPECT_EQ(copy->Next(1, items, &got), S_OK);
  EXPECT_EQ(items[0].lVal, 1003);
  // Skipping past the end gives S_FALSE, and Next then hands out nothing.
  EXPECT_EQ(e->Skip(100000), S_FALSE);
  EXPECT_EQ(e->Next(1, items, &got), S_FALSE);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(e->Reset(), S_OK);
  // A null array is refused even right after Reset.
  EXPECT_EQ(e->Next(1, nullptr, &got), E_INVALIDARG);
  copy->Release();
  e->Release();
}

// Walks of the enumerator: Skip passes over as many children as Next hands out, every id handed
// out names a cell, and a whole walk hands out exactly the child count.
TEST_F(GridAccessibility, SkipNextAndTheChildCountAgree) {
  IEnumVARIANT* e = nullptr;
  ASSERT_EQ(acc->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
  // skip 0 means no Skip call; next is the count asked of Next, with the results and ids expected.
  struct Step {
    ULONG skip, next;
    HRESULT skipResult, nextResult;
    std::vector<LONG> ids;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"skip within the first row", {{3, 2, S_OK, S_OK, {4, 5}}}},
      {"skip a whole row", {{5, 1, S_OK, S_OK, {1001}}}},
      {"skip after next", {{0, 4, S_OK, S_OK, {1, 2, 3, 4}}, {2, 1, S_OK, S_OK, {1002}}}},
      {"up to the last cell", {{39, 2, S_OK, S_FALSE, {7005}}}},
      {"skip to the end", {{40, 1, S_FALSE, S_FALSE, {}}}},
      {"skip past the end", {{100000, 1, S_FALSE, S_FALSE, {}}, {1, 1, S_FALSE, S_FALSE, {}}}},
  };
  // E.g. "up to the last cell": skipping 39 of 40 leaves only 7005, so Next for 2 gives one id and
  // S_FALSE.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e->Reset();
    for (const Step& s : c.steps) {
      if (s.skip) {
        EXPECT_EQ(e->Skip(s.skip), s.skipResult);
      }
      std::vector<VARIANT> items(s.next);
      // got starts at 99, so a Next that leaves it unset shows up in the ids.
      ULONG got = 99;
      EXPECT_EQ(e->Next(s.next, items.data(), &got), s.nextResult);
      std::vector<LONG> ids;
      for (ULONG i = 0; i < got; ++i) ids.push_back(items[i].lVal);
      EXPECT_EQ(ids, s.ids);
    }
  }
  // whole walks in batches, over grids of other shapes
  for (auto [cols, rows] : {std::pair{5, 8}, std::pair{2, 3}, std::pair{1, 1}}) {
    SCOPED_TRACE(std::to_string(cols) + " x " + std::to_string(rows));
    // The live grid is reshaped and the same enumerator, once Reset, follows the new size.
    g->ColCount = cols;
    g->RowCount = rows;
    LONG count = 0;
    acc->get_accChildCount(&count);
    EXPECT_EQ(count, cols * rows);
    e->Reset();
    std::vector<LONG> walked;
    VARIANT items[3];
    ULONG got = 0;
    // Batches of 3 until one comes back short: 40 cells give thirteen full batches and one of a
    // single id.
    do {
      e->Next(3, items, &got);
      for (ULONG i = 0; i < got; ++i) walked.push_back(items[i].lVal);
    } while (got == 3);
    EXPECT_EQ(static_cast<LONG>(walked.size()), count);
    for (LONG id : walked) {
      VARIANT role;
      EXPECT_EQ(acc->get_accRole(child(id), &role), S_OK) << id;
    }
    // Sorted with no neighbours equal means each id is handed out once.
    EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
    EXPECT_EQ(std::adjacent_find(walked.begin(), walked.end()), walked.end()) << "no id twice";
  }
  e->Release();
}

TEST_F(GridAccessibility, ASelectionChangeSendsSelectionAndFocusEvents) {
  winsim::clearWinEvents();
  g->Row = 4;
  bool selection = false, focus = false;
  for (const auto& ev : winsim::winEvents()) {
    EXPECT_EQ(ev.hwnd, g->Handle);
    EXPECT_EQ(ev.objectId, OBJID_CLIENT);
    // Row 4, column 3 gives 4004, the id both events must carry.
    if (ev.childId == 4 * 1000 + 3 + 1) {
      selection |= ev.event == EVENT_OBJECT_SELECTION;
      focus |= ev.event == EVENT_OBJECT_FOCUS;
    }
  }
  EXPECT_TRUE(selection);
  EXPECT_TRUE(focus);
}

TEST_F(GridAccessibility, TheObjectOutlivesItsGrid) {
  acc->AddRef();
  IAccessible* kept = acc;
  // The grid is deleted while the test still holds a reference; the object keeps answering, now
  // with no children.
  delete g;
  g = nullptr;
  LONG count = -1;
  EXPECT_EQ(kept->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  kept->Release();
}

}  // namespace
