// The grid base: geometry with hidden rows and columns, clamping of the view, SelectCell before
// every move, keyboard and mouse navigation, sizing, the editor and the notifications.
#include <Forms.hpp>
#include <Grids.hpp>
#include <winsim.h>

#include "platform/vcl_fixture.h"

namespace {

using vcltest::g_log;
using vcltest::note;

class Grid : public TDrawGrid {
 public:
  explicit Grid(TComponent* o) : TDrawGrid(o) {}
  using TCustomGrid::CalcSizingState;
  bool refuseAll = false;
  std::vector<TGridCoord> asked;

 protected:
  bool SelectCell(int c, int r) override {
    asked.push_back({c, r});
    return !refuseAll && TDrawGrid::SelectCell(c, r);
  }
  void SizeChanged(int oc, int orow) override { note("size " + std::to_string(oc) + "x" + std::to_string(orow)); }
  void ColWidthsChanged() override {
    note("colwidths");
    TDrawGrid::ColWidthsChanged();
  }
  void RowHeightsChanged() override {
    note("rowheights");
    TDrawGrid::RowHeightsChanged();
  }
  void TopLeftChanged() override {
    note("topleft " + std::to_string(TopRow) + "," + std::to_string(LeftCol));
    TDrawGrid::TopLeftChanged();
  }
};

class VclGrid : public vcltest::Fixture {
 protected:
  TForm* form = nullptr;
  Grid* g = nullptr;
  // A 5 x 20 grid of 50 x 20 cells with lines of 1, in a client area of 300 x 200 without bars.
  void SetUp() override {
    vcltest::Fixture::SetUp();
    form = Construct<TForm>(Application);
    form->BorderStyle = bsNone;
    form->SetBounds(0, 0, 400, 300);
    g = new Grid(form);
    g->Parent = form;
    g->BorderStyle = bsNone;
    g->ScrollBars = ssNone;
    g->DefaultColWidth = 50;
    g->DefaultRowHeight = 20;
    g->ColCount = 5;
    g->RowCount = 20;
    g->SetBounds(0, 0, 300, 200);
    form->Show();
    vclsim::processMessages();
    g->SetFocus();
    g_log.clear();
  }
};

TEST_F(VclGrid, CellRectsFollowSizesLinesAndScrolling) {
  g->ColWidths[2] = 30;
  g->RowHeights[3] = -1;  // hidden
  struct Case {
    int col, row;
    TRect expected;
  } cases[] = {
      {0, 0, TRect(0, 0, 50, 20)},
      {1, 1, TRect(51, 21, 101, 41)},
      {2, 2, TRect(102, 42, 132, 62)},
      {3, 3, TRect(0, 0, 0, 0)},  // hidden row: no rectangle
      {3, 4, TRect(133, 63, 183, 83)},
  };
  for (const auto& c : cases) EXPECT_EQ(g->CellRect(c.col, c.row), c.expected) << c.col << "," << c.row;
  g->TopRow = 5;
  EXPECT_EQ(g->CellRect(1, 5), TRect(51, 21, 101, 41)) << "the top row follows the fixed row";
  EXPECT_EQ(g->CellRect(1, 0), TRect(51, 0, 101, 20)) << "fixed rows stay";
  EXPECT_EQ(g->CellRect(1, 2), TRect(0, 0, 0, 0)) << "scrolled away";
}

TEST_F(VclGrid, MouseToCellSkipsHiddenCellsAndAnswersMinusOneOutside) {
  g->ColWidths[1] = -1;
  struct Case {
    int x, y, col, row;
  } cases[] = {
      {10, 10, 0, 0}, {49, 19, 0, 0}, {50, 20, 0, 0},  // the line belongs to the cell before it
      {51, 21, 2, 1},                                  // column 1 is hidden: column 2 starts at 51
      {299, 199, -1, -1}, {-1, 5, -1, -1},            // beyond the last column; outside
  };
  for (const auto& c : cases) {
    TGridCoord got = g->MouseCoord(c.x, c.y);
    EXPECT_EQ(got.X, c.col) << c.x << "," << c.y;
    EXPECT_EQ(got.Y, c.row) << c.x << "," << c.y;
  }
}

TEST_F(VclGrid, TopRowIsClampedToTheFixedRowsAndTheLastFullPage) {
  // 200 pixels hold one fixed row and eight data rows of 21 (9 x 21 = 189; a tenth would end at 209)
  EXPECT_EQ(g->VisibleRowCount, 8);
  struct Case {
    int set, expected;
  } cases[] = {{0, 1}, {5, 5}, {19, 12}, {12, 12}};
  for (const auto& c : cases) {
    g->TopRow = c.set;
    EXPECT_EQ(g->TopRow, c.expected) << c.set;
  }
  EXPECT_THROW(g->TopRow = 20, EInvalidGridOperation);
  EXPECT_THROW(g->TopRow = -1, EInvalidGridOperation);
}

TEST_F(VclGrid, OutOfRangeIndexesAreRefusedWithAClearError) {
  try {
    g->ColWidths[5] = 10;
    FAIL();
  } catch (const EInvalidGridOperation& e) {
    EXPECT_EQ(e.Message(), u"Grid index out of range");
  }
  EXPECT_THROW(g->GetRowHeight(-1), EInvalidGridOperation);
  EXPECT_THROW(g->Row = 20, EInvalidGridOperation);
  EXPECT_THROW(g->Col = -1, EInvalidGridOperation);
  EXPECT_THROW(g->FixedRows = 20, EInvalidGridOperation);
  EXPECT_EQ(g->Row, 1);
  EXPECT_EQ(g->CellRect(7, 40), TRect(0, 0, 0, 0)) << "a rectangle of no cell is empty";
}

TEST_F(VclGrid, EveryMoveAsksSelectCellAndARefusalKeepsTheCell) {
  g->Row = 4;
  ASSERT_EQ(g->asked.size(), 1u);
  EXPECT_EQ(g->asked[0], (TGridCoord{1, 4}));
  g->refuseAll = true;
  g->Col = 3;
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(g->Col, 1);
  EXPECT_EQ(g->Row, 4);
  EXPECT_EQ(g->asked.size(), 3u);
  EXPECT_EQ(g->asked[2], (TGridCoord{1, 5}));
}

TEST_F(VclGrid, HiddenTargetsAreOfferedToSelectCellAndNotSkipped) {
  g->RowHeights[2] = -1;
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(g->asked.back(), (TGridCoord{1, 2}));
}

TEST_F(VclGrid, KeysMoveTheCurrentCell) {
  struct Case {
    const char* name;
    int startCol, startRow;
    WORD key;
    TShiftState shift;
    int col, row;
  } cases[] = {
      {"down", 1, 1, VK_DOWN, {}, 1, 2},
      {"up at the first data row stays", 1, 1, VK_UP, {}, 1, 1},
      {"down at the last row stays", 2, 19, VK_DOWN, {}, 2, 19},
      {"left at the first scrolling column stays", 1, 5, VK_LEFT, {}, 1, 5},
      {"right at the last column stays", 4, 5, VK_RIGHT, {}, 4, 5},
      {"right", 2, 5, VK_RIGHT, {}, 3, 5},
      {"home: first scrolling column", 3, 5, VK_HOME, {}, 1, 5},
      {"end: last column", 2, 5, VK_END, {}, 4, 5},
      {"ctrl+home: first data cell", 3, 9, VK_HOME, {ssCtrl}, 1, 1},
      {"ctrl+end: last cell", 2, 3, VK_END, {ssCtrl}, 4, 19},
      {"page down: a page of rows", 1, 1, VK_NEXT, {}, 1, 9},
      {"page down near the end stops at the last row", 1, 15, VK_NEXT, {}, 1, 19},
      {"page up", 1, 12, VK_PRIOR, {}, 1, 4},
      {"page up near the start stops at the first data row", 1, 3, VK_PRIOR, {}, 1, 1},
  };
  for (const auto& c : cases) {
    g->Col = c.startCol;
    g->Row = c.startRow;
    vclsim::pressKey(c.key, c.shift);
    EXPECT_EQ(g->Col, c.col) << c.name;
    EXPECT_EQ(g->Row, c.row) << c.name;
  }
}

TEST_F(VclGrid, CtrlWithUpAndDownScrollsTheViewAndCtrlWithPagesStaysOnThePage) {
  g->Row = 5;
  vclsim::pressKey(VK_DOWN, TShiftState{ssCtrl});
  EXPECT_EQ(g->TopRow, 2);
  EXPECT_EQ(g->Row, 5) << "the current cell stays";
  vclsim::pressKey(VK_UP, TShiftState{ssCtrl});
  vclsim::pressKey(VK_UP, TShiftState{ssCtrl});
  EXPECT_EQ(g->TopRow, 1) << "not above the first scrolling row";
  g->TopRow = 4;
  g->Row = 7;
  vclsim::pressKey(VK_PRIOR, TShiftState{ssCtrl});
  EXPECT_EQ(g->Row, 4);
  EXPECT_EQ(g->TopRow, 4);
  TGridDrawInfo d;
  g->CalcDrawInfo(d);
  vclsim::pressKey(VK_NEXT, TShiftState{ssCtrl});
  EXPECT_EQ(g->Row, d.Vert.LastFullVisibleCell);
  EXPECT_EQ(g->TopRow, 4);
}

TEST_F(VclGrid, ShiftExtendsTheSelectionOnlyWithRangeSelect) {
  g->Col = 1;
  g->Row = 2;
  vclsim::pressKey(VK_DOWN, TShiftState{ssShift});
  vclsim::pressKey(VK_RIGHT, TShiftState{ssShift});
  EXPECT_EQ(g->Selection, (TGridRect{1, 2, 2, 3}));
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(g->Selection, (TGridRect{2, 4, 2, 4}));
  g->Options = g->Options() >> goRangeSelect;
  vclsim::pressKey(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(g->Selection, (TGridRect{2, 5, 2, 5}));
}

TEST_F(VclGrid, RowSelectSelectsTheWholeRowAndLeftRightScroll) {
  g->ColCount = 10;  // 10 columns of 51 do not fit into 300
  g->Options = g->Options() << goRowSelect;
  g->Row = 3;
  EXPECT_EQ(g->Selection, (TGridRect{1, 3, 9, 3}));
  vclsim::pressKey(VK_RIGHT);
  EXPECT_EQ(g->LeftCol, 2);
  EXPECT_EQ(g->Col, 1);
}

TEST_F(VclGrid, MovingBelowTheViewScrollsItOneRowAtATime) {
  g->Row = 8;
  EXPECT_EQ(g->TopRow, 1);
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(g->TopRow, 2);
  ASSERT_FALSE(g_log.empty());
  EXPECT_EQ(g_log.back(), "topleft 2,1");
  g->Row = 1;
  EXPECT_EQ(g->TopRow, 1);
}

TEST_F(VclGrid, AClickMovesToTheCellAndFixedCellsAreNotSelected) {
  vclsim::click(g, 160, 70);  // column 3, row 3
  EXPECT_EQ(g->Col, 3);
  EXPECT_EQ(g->Row, 3);
  vclsim::click(g, 10, 100);  // fixed column
  EXPECT_EQ(g->Col, 3);
  vclsim::click(g, 60, 30, mbLeft, TShiftState{ssShift});
  EXPECT_EQ(g->Selection, (TGridRect{1, 1, 3, 3}));
}

// A scenario's choice of a cell: the grid scrolls the fewest rows and columns that show the cell
// whole, and the click lands inside it; a cell that cannot be reached is refused with the reason.
TEST_F(VclGrid, ChoosingACellScrollsItWholeIntoViewAndClicksInsideIt) {
  // Eight columns and a client area of 257 x 191: row 9 and column 5 show 2 pixels each.
  g->ColCount = 8;
  g->SetBounds(0, 0, 257, 191);
  struct Case {
    const char16_t* cell;
    int col, row, leftCol, topRow;
  } cases[] = {
      {u"2,9", 2, 9, 1, 2},     // the partly visible row: eight rows of 21 fit below the header, 2 to 9
      {u"5,9", 5, 9, 2, 2},     // the partly visible column: four of 51 fit beside the fixed one
      {u"7,19", 7, 19, 4, 12},  // far away: the last page
      {u"1,1", 1, 1, 1, 1},     // back above the view
      {u"3,4", 3, 4, 1, 1},     // whole already: nothing scrolls
  };
  for (const auto& c : cases) {
    std::string error;
    ASSERT_TRUE(vclsim::chooseItem(g, c.cell, error)) << error;
    const std::string at = winsim::utf16ToUtf8(c.cell);
    EXPECT_EQ(g->Col, c.col) << at;
    EXPECT_EQ(g->Row, c.row) << at;
    EXPECT_EQ(g->LeftCol, c.leftCol) << at;
    EXPECT_EQ(g->TopRow, c.topRow) << at;
    const TRect r = g->CellRect(c.col, c.row);
    EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= g->ClientWidth && r.Bottom <= g->ClientHeight) << at;
  }
  g->RowHeights[6] = -1;
  std::string error;
  EXPECT_FALSE(vclsim::chooseItem(g, u"2,6", error));
  EXPECT_EQ(error, "the grid's cell 2,6 is hidden (its row takes no room)");
  EXPECT_FALSE(vclsim::chooseItem(g, u"2,20", error));
  EXPECT_EQ(error, "the grid has no cell 2,20 (it has 8 columns and 20 rows)");
  // No room below the header: a data row can never show.
  g->SetBounds(0, 0, 257, 15);
  const int row = g->Row;
  EXPECT_FALSE(vclsim::chooseItem(g, u"2,3", error));
  EXPECT_NE(error.find("the grid's cell 2,3 cannot be shown"), std::string::npos) << error;
  EXPECT_EQ(g->Row, row);
}

// A scripted answer of a modal form ("modal." and its Name) picks a row of its first grid: only a
// row number of a row below the fixed ones is taken; any other is refused (the form cancelled,
// the row kept) and said to the listener with the grid's row count.
TEST_F(VclGrid, AScriptedAnswerTakesOnlyARowTheFormsGridHas) {
  auto* picker = Construct<TForm>(Application);
  picker->Name = u"Picker";
  picker->SetBounds(0, 0, 300, 300);
  auto* rows = new Grid(picker);
  rows->Name = u"gridRows";
  rows->Parent = picker;
  rows->RowCount = 20;
  std::vector<std::string> notices;
  vclsim::setModalNoticeListener([&](TCustomForm* form, vclsim::ModalNotice notice, const std::string& detail) {
    EXPECT_EQ(form, picker);
    notices.push_back(notice == vclsim::ModalNotice::AnswerRefused ? detail : "other");
  });
  struct Case {
    const char16_t* text;
    int result, row;
    const char* refusal;
  } cases[] = {
      {u"3", mrOk, 3, nullptr},
      {u"19", mrOk, 19, nullptr},
      {u"", mrOk, 19, nullptr},  // no row: the code alone
      {u"20", mrCancel, 19, "gridRows has no row 20 to choose (it has 20 rows, 1 of them fixed)"},
      {u"0", mrCancel, 19, "gridRows has no row 0 to choose (it has 20 rows, 1 of them fixed)"},
      {u"1a2", mrCancel, 19, "the answer's row \"1a2\" is not a row number"},
      {u"-1", mrCancel, 19, "the answer's row \"-1\" is not a row number"},
      {u"99999999999", mrCancel, 19, "the answer's row \"99999999999\" is not a row number"},
  };
  for (const Case& c : cases) {
    const std::string what = winsim::utf16ToUtf8(c.text);
    notices.clear();
    winsim::pushAnswer("modal.Picker", {mrOk, c.text});
    EXPECT_EQ(picker->ShowModal(), c.result) << what;
    EXPECT_EQ(rows->Row, c.row) << what;
    EXPECT_EQ(notices, c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{}) << what;
  }
  vclsim::setModalNoticeListener(nullptr);
  picker->Free();
}

TEST_F(VclGrid, DraggingAColumnBorderInTheFixedRowsSizesTheColumn) {
  g->Options = g->Options() << goColSizing;
  TGridDrawInfo d;
  g->CalcDrawInfo(d);
  TGridState st;
  int index, pos, ofs;
  g->CalcSizingState(101, 10, st, index, pos, ofs, d);
  EXPECT_EQ(st, gsColSizing);
  EXPECT_EQ(index, 1);
  g->CalcSizingState(101, 50, st, index, pos, ofs, d);
  EXPECT_EQ(st, gsNormal) << "only in the fixed rows";
  g->CalcSizingState(50, 10, st, index, pos, ofs, d);
  EXPECT_EQ(st, gsNormal) << "fixed columns are not sized";
  vclsim::mouseDown(g, 101, 10);
  vclsim::mouseMove(g, 121, 10, TShiftState{ssLeft});
  vclsim::mouseUp(g, 121, 10);
  EXPECT_EQ(g->ColWidths[1], 70);
  EXPECT_EQ(g->Col, 1) << "sizing moves no cell";
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "colwidths"), g_log.end());
}

TEST_F(VclGrid, ChangeNotificationsComeInThePlatformsOrder) {
  g->RowCount = 25;
  g->ColWidths[1] = 20;
  g->RowHeights[1] = 30;
  g->TopRow = 4;
  std::vector<std::string> expected{"size 5x20", "colwidths", "rowheights", "topleft 4,1"};
  EXPECT_EQ(g_log, expected);
}

TEST_F(VclGrid, ScrollBarsTakeRoomFromTheClientArea) {
  g->ScrollBars = ssBoth;
  // 20 rows of 21 do not fit into 200: a vertical bar; 5 columns of 51 = 255 still fit into 283
  EXPECT_TRUE(g->VertScrollBarVisible());
  EXPECT_FALSE(g->HorzScrollBarVisible());
  EXPECT_EQ(g->ClientWidth, 300 - 17);
  EXPECT_EQ(g->ClientHeight, 200);
  g->ColCount = 6;  // 306 > 283: the horizontal bar too
  EXPECT_TRUE(g->HorzScrollBarVisible());
  EXPECT_EQ(g->ClientHeight, 200 - 17);
  g->RowCount = 3;
  g->ColCount = 2;
  EXPECT_FALSE(g->VertScrollBarVisible());
  EXPECT_FALSE(g->HorzScrollBarVisible());
  EXPECT_EQ(g->ClientWidth, 300);
}

// A picture of the window shows the bars of a grid that has no frame, as the screen does.
TEST_F(VclGrid, APictureShowsTheScrollBarsOfAGridWithoutAFrame) {
  g->ScrollBars = ssBoth;
  g->ColCount = 6;
  ASSERT_TRUE(g->VertScrollBarVisible() && g->HorzScrollBarVisible());
  TBitmap picture;
  vclsim::paintToBitmap(form, &picture);
  const TColor thumb = ColorToRGB(clBtnShadow), track = ColorToRGB(clBtnFace);
  EXPECT_EQ(picture.Canvas->Pixels[300 - 8][4], thumb) << "the vertical thumb at the top";
  EXPECT_EQ(picture.Canvas->Pixels[300 - 8][180], track) << "the vertical track below it";
  EXPECT_EQ(picture.Canvas->Pixels[4][200 - 8], thumb) << "the horizontal thumb at the left";
}

// The thumb of millions of rows sits where the view is: 3,000,000 rows along a bar of 1,000
// pixels are past the ints when multiplied.
TEST_F(VclGrid, TheThumbOfMillionsOfRowsFollowsTheView) {
  form->SetBounds(0, 0, 400, 1100);
  g->SetBounds(0, 0, 300, 1000);
  g->ScrollBars = ssVertical;
  g->RowCount = 3000000;
  const TColor thumb = ColorToRGB(clBtnShadow), track = ColorToRGB(clBtnFace);
  struct Case {
    const char* name;
    WPARAM code;
    int thumbY, trackY;
  } cases[] = {{"at the top", SB_TOP, 4, 990}, {"at the end", SB_BOTTOM, 996, 4}};
  for (const Case& c : cases) {
    g->Perform(WM_VSCROLL, c.code, 0);
    TBitmap picture;
    vclsim::paintToBitmap(form, &picture);
    EXPECT_EQ(picture.Canvas->Pixels[300 - 8][c.thumbY], thumb) << c.name;
    EXPECT_EQ(picture.Canvas->Pixels[300 - 8][c.trackY], track) << c.name;
  }
}

// A grid draws its bars in the colours of its form's own bars, and repaints when they change.
TEST_F(VclGrid, TheBarsTakeTheColoursOfTheFormsBars) {
  g->ScrollBars = ssBoth;
  g->ColCount = 6;
  ASSERT_TRUE(g->VertScrollBarVisible() && g->HorzScrollBarVisible());
  vclsim::processMessages();
  const TColor dark = static_cast<TColor>(0x302020);
  form->VertScrollBar->Color = dark;
  form->HorzScrollBar->Color = dark;
  RECT r{};
  EXPECT_NE(GetUpdateRect(g->Handle, &r, FALSE), 0) << "the grid repaints its bars";
  TBitmap picture;
  vclsim::paintToBitmap(form, &picture);
  TColor track, thumb;
  TControlScrollBar::paintColours(dark, track, thumb);
  EXPECT_EQ(picture.Canvas->Pixels[300 - 8][4], thumb) << "the vertical thumb at the top";
  EXPECT_EQ(picture.Canvas->Pixels[300 - 8][180], dark) << "the vertical track below it";
  EXPECT_EQ(picture.Canvas->Pixels[4][200 - 8], thumb) << "the horizontal thumb at the left";
  EXPECT_EQ(picture.Canvas->Pixels[290][200 - 8], dark) << "the horizontal track at the right";
  EXPECT_EQ(picture.Canvas->Pixels[300 - 8][200 - 8], dark) << "the corner";
  EXPECT_NE(thumb, dark);
}

// A drag of the thumb reaches every row and column: the scroll message carries 16 bits of the
// position, the bar's track position all of it.
TEST_F(VclGrid, DraggingTheThumbShowsTheRowsItIsDraggedTo) {
  g->ScrollBars = ssBoth;
  g->Options = g->Options() << goThumbTracking;
  struct Case {
    const char* name;
    bool vert;
    int count;
    bool toEnd;
  } cases[] = {{"40,000 rows, the middle", true, 40000, false},
               {"40,000 rows, the end", true, 40000, true},
               {"3,000,000 rows, the middle", true, 3000000, false},
               {"3,000,000 rows, the end", true, 3000000, true},
               {"40,000 columns, the middle", false, 40000, false},
               {"40,000 columns, the end", false, 40000, true}};
  for (const Case& c : cases) {
    g->RowCount = c.vert ? c.count : 20;
    g->ColCount = c.vert ? 5 : c.count;
    g->TopRow = 1;
    g->LeftCol = 1;
    const int fixed = 1, pos = c.toEnd ? c.count - fixed - 1 : (c.count - fixed) / 2;
    ASSERT_TRUE(winsim::dragScrollThumb(g->Handle, c.vert ? SB_VERT : SB_HORZ, pos)) << c.name;
    const int first = c.vert ? g->TopRow : g->LeftCol;
    const int shown = c.vert ? g->VisibleRowCount : g->VisibleColCount;
    if (c.toEnd) {
      EXPECT_EQ(first + shown, c.count) << c.name << ": the last one shown whole";
    } else {
      EXPECT_EQ(first, fixed + pos) << c.name;
    }
    EXPECT_EQ((c.vert ? g->LeftCol : g->TopRow), 1) << c.name << ": the other axis stays";
  }
  g->RowCount = 50000;
  g->TopRow = 1;
  g->Perform(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40000), 0);
  EXPECT_EQ(g->TopRow, 40001) << "a position a program sends, past the signed 16 bits";
}

TEST_F(VclGrid, TheVerticalScrollBarMovesTheTopRow) {
  g->ScrollBars = ssVertical;
  struct Case {
    WPARAM code;
    int expected;
  } cases[] = {{SB_LINEDOWN, 2}, {SB_LINEDOWN, 3}, {SB_LINEUP, 2}, {SB_PAGEDOWN, 10}, {SB_BOTTOM, 12}, {SB_TOP, 1},
               {MAKEWPARAM(SB_THUMBPOSITION, 6), 7}};
  for (const auto& c : cases) {
    g->Perform(WM_VSCROLL, c.code, 0);
    EXPECT_EQ(g->TopRow, c.expected) << c.code;
  }
}

TEST_F(VclGrid, EnterOpensTheEditorWithGoEditingAndItWritesBack) {
  auto* sg = new TStringGrid(form);
  sg->Parent = form;
  sg->SetBounds(0, 210, 300, 80);
  sg->Options = sg->Options() << goEditing;
  sg->SetCell(1, 1, u"abc");
  sg->SetFocus();
  vclsim::pressKey(VK_RETURN);
  ASSERT_TRUE(sg->EditorMode);
  ASSERT_NE(sg->InplaceEditor(), nullptr);
  EXPECT_TRUE(sg->InplaceEditor()->Visible);
  EXPECT_EQ(sg->InplaceEditor()->Text, u"abc");
  EXPECT_EQ(sg->InplaceEditor()->BoundsRect, sg->CellRect(1, 1));
  vclsim::typeText(u"x");
  vclsim::pressKey(VK_RETURN);
  EXPECT_FALSE(sg->EditorMode);
  EXPECT_EQ(sg->GetCell(1, 1), u"x");
  EXPECT_TRUE(sg->Focused());
}

TEST_F(VclGrid, WithoutGoEditingEnterOpensNothing) {
  vclsim::pressKey(VK_RETURN);
  EXPECT_FALSE(g->EditorMode);
  EXPECT_EQ(g->InplaceEditor(), nullptr);
}

TEST_F(VclGrid, PaintingFillsFixedCellsAndTheSelection) {
  g->Row = 2;
  TBitmap b;
  vclsim::paintToBitmap(form, &b);
  TCanvas* c = b.Canvas;
  EXPECT_EQ(c->GetPixel(10, 10), ColorToRGB(clBtnFace)) << "fixed cell";
  EXPECT_EQ(c->GetPixel(120, 110), ColorToRGB(clWindow)) << "plain cell";
  EXPECT_EQ(c->GetPixel(50, 10), ColorToRGB(clBtnShadow)) << "line of a fixed cell";
}

// The texts of a string grid come back as they were set, whatever characters they hold, and
// follow the rows and columns that move; texts past the counts show again when the counts grow.
class VclStringGrid : public VclGrid {
 protected:
  void SetUp() override {
    VclGrid::SetUp();
    sg = new TStringGrid(form);
    sg->Parent = form;
    sg->SetBounds(0, 210, 300, 80);
    sg->ColCount = 4;
    sg->RowCount = 4;
  }
  std::vector<UnicodeString> row(int r) {
    std::vector<UnicodeString> v;
    for (int c = 0; c < sg->ColCount; ++c) v.push_back(sg->GetCell(c, r));
    return v;
  }
  TStringGrid* sg = nullptr;
};

TEST_F(VclStringGrid, TextsComeBackAsSet) {
  struct Case {
    const char* name;
    std::u16string text;
  } cases[] = {
      {"ASCII", u"Wall 1"},
      {"letters of the ANSI code page", u"\u0142\u017C\u0104 \u20AC\u2014\u00A0"},
      {"a letter the code page lacks", u"\u00C0"},
      {"code page letters and one it lacks", u"\u0142x\u4E2D"},
      {"a question mark", u"?"},
      {"a NUL inside", std::u16string(u"a\0b", 3)},
      {"a lone surrogate", u"\xD800"},
      {"a long text of code page letters", std::u16string(5000, u'\u0142') + u"end"},
  };
  for (const Case& c : cases) {
    sg->SetCell(2, 1, UnicodeString(c.text));
    sg->SetCell(0, 1, u"\u4E2D");
    EXPECT_EQ(sg->GetCell(2, 1).str(), c.text) << c.name;
    EXPECT_EQ(sg->GetCell(0, 1), u"\u4E2D") << c.name << ": its neighbour";
    EXPECT_EQ(sg->GetCell(1, 1), u"") << c.name;
  }
  std::u16string every;
  for (char32_t c = 1; c <= 0xFFFF; ++c) every += static_cast<char16_t>(c);
  sg->SetCell(3, 3, UnicodeString(every));
  EXPECT_EQ(sg->GetCell(3, 3).str(), every) << "every UTF-16 code unit";
  for (char16_t c = 0x80; c < 0x180; ++c) {
    sg->SetCell(1, 2, UnicodeString(std::u16string(3, c)));
    ASSERT_EQ(sg->GetCell(1, 2).str(), std::u16string(3, c)) << "U+" << std::hex << static_cast<int>(c);
  }
}

TEST_F(VclStringGrid, EmptyTextsClearAndTextsPastTheCountsComeBack) {
  sg->SetCell(3, 3, u"corner");
  sg->SetCell(1, 3, u"b");
  sg->SetCell(3, 3, u"");
  EXPECT_EQ(row(3), (std::vector<UnicodeString>{u"", u"b", u"", u""}));
  sg->SetCell(1, 3, u"");
  EXPECT_EQ(row(3), (std::vector<UnicodeString>(4)));
  sg->SetCell(3, 3, u"kept");
  sg->RowCount = 2;
  sg->ColCount = 2;
  EXPECT_THROW(sg->GetCell(3, 3), EInvalidGridOperation);
  EXPECT_THROW(sg->SetCell(0, 2, u"x"), EInvalidGridOperation);
  sg->RowCount = 4;
  sg->ColCount = 4;
  EXPECT_EQ(sg->GetCell(3, 3), u"kept");
}

TEST_F(VclStringGrid, MovedRowsAndColumnsTakeTheirTexts) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      sg->SetCell(c, r, UnicodeString(std::u16string{char16_t(u'a' + c), char16_t(u'0' + r)}));
  sg->MoveColumn(0, 3);
  EXPECT_EQ(row(1), (std::vector<UnicodeString>{u"b1", u"c1", u"", u"a1"}));
  sg->MoveColumn(3, 1);
  EXPECT_EQ(row(1), (std::vector<UnicodeString>{u"b1", u"a1", u"c1", u""}));
  sg->MoveRow(3, 0);
  EXPECT_EQ(row(0), (std::vector<UnicodeString>{u"b3", u"a3", u"c3", u""}));
  EXPECT_EQ(row(1), (std::vector<UnicodeString>{u"b0", u"a0", u"c0", u""}));
  sg->MoveRow(0, 3);
  EXPECT_EQ(row(3), (std::vector<UnicodeString>{u"b3", u"a3", u"c3", u""}));
  EXPECT_EQ(row(0), (std::vector<UnicodeString>{u"b0", u"a0", u"c0", u""}));
}

// Texts rewritten many times over, large ones among them, keep every row's texts (the room of
// the replaced ones is taken back on the way).
TEST_F(VclStringGrid, TextsRewrittenManyTimesStayIntact) {
  const int rows = 2200;  // 2.2 MB of texts, rewritten from the last row up: as many bytes of holes
  sg->RowCount = rows;
  auto text = [](int round, int r) {
    std::u16string t(1000, char16_t(u'a' + (r + round) % 26));
    t += UnicodeString(r).str();
    if (r % 500 == 7) t += std::u16string(150000, u'\u4E2D');  // a row of its own memory
    return t;
  };
  for (int round = 0; round < 3; ++round) {
    for (int r = rows - 1; r >= 0; --r) {
      sg->SetCell(0, r, UnicodeString(text(round, r)));
      if (round == 1) sg->SetCell(2, r, UnicodeString(r));
    }
    sg->SetCell(3, round, u"\u0142ast");
  }
  sg->MoveColumn(2, 1);
  for (int r = 0; r < rows; ++r) {
    ASSERT_EQ(sg->GetCell(0, r).str(), text(2, r)) << "row " << r;
    ASSERT_EQ(sg->GetCell(1, r), UnicodeString(r)) << "row " << r;
    ASSERT_EQ(sg->GetCell(2, r), u"") << "row " << r;
  }
  EXPECT_EQ(sg->GetCell(3, 2), u"\u0142ast");
}

// A long text takes no room in the grid's scratch buffer or in the ones all grids share; what
// shorter ones took goes back once short ones follow, and none stays after the grid is freed.
TEST_F(VclStringGrid, ALongTextLeavesNoScratchRoomBehind) {
  const std::u16string longText(5000000, u'\u4E2D');  // 10 MB at two bytes a character
  const std::size_t small = 64 * 1024;
  // A long text is built in its row's own memory, never copied through the scratch buffers.
  sg->SetCell(1, 1, UnicodeString(longText));
  ASSERT_EQ(sg->GetCell(1, 1).str(), longText);
  EXPECT_LE(sg->scratchBytes(), small);
  EXPECT_LE(TStringGrid::sharedScratchBytes(), small);
  sg->SetCell(2, 1, UnicodeString(longText));
  EXPECT_EQ(sg->GetCell(1, 1).str(), longText);
  EXPECT_EQ(sg->GetCell(2, 1).str(), longText);
  EXPECT_LE(sg->scratchBytes(), small);
  // Short texts still go through them, and leave no more room there than they took.
  const std::u16string shortText(20000, u'\u4E2D');
  sg->SetCell(3, 2, UnicodeString(shortText));
  EXPECT_GE(sg->scratchBytes(), 40000u) << "the row was built there";
  EXPECT_EQ(sg->GetCell(3, 2).str(), shortText);
  sg->SetCell(1, 1, u"x");
  sg->SetCell(2, 1, u"x");
  EXPECT_EQ(sg->GetCell(1, 1), u"x");
  EXPECT_LE(sg->scratchBytes(), small);
  EXPECT_LE(TStringGrid::sharedScratchBytes(), small);
  sg->SetCell(3, 3, UnicodeString(longText));
  delete sg;
  sg = nullptr;
  EXPECT_LE(TStringGrid::sharedScratchBytes(), small) << "nothing stays after the grid";
}

// A text set in a row on screen repaints its cell, one in a row scrolled away nothing.
TEST_F(VclStringGrid, ATextRepaintsItsCellOnlyWhenTheRowIsInView) {
  sg->ScrollBars = ssNone;
  sg->RowCount = 100;
  sg->TopRow = 50;
  const int shown = sg->TopRow + sg->VisibleRowCount - 1;
  struct Case {
    const char* name;
    int row;
    bool repaints;
  } cases[] = {
      {"a fixed row", 0, true},
      {"above the view", 49, false},
      {"the top row", 50, true},
      {"the last row in view", shown, true},
      {"below the view", shown + 2, false},
      {"the last row", 99, false},
  };
  for (const Case& c : cases) {
    vclsim::processMessages();
    ValidateRect(sg->Handle, nullptr);
    sg->SetCell(1, c.row, u"x");
    RECT r{};
    EXPECT_EQ(GetUpdateRect(sg->Handle, &r, FALSE) != 0, c.repaints) << c.name;
    if (c.repaints) {
      EXPECT_EQ(TRect(r.left, r.top, r.right, r.bottom), sg->CellRect(1, c.row)) << c.name;
    }
  }
}

}  // namespace
