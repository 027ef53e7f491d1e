// The standard grid: the cell data cycle, colours and fonts, sizes, row checks, selection by
// mouse, keys and wheel, accessibility events, links, and its painting.
#include <climits>
#include <cstdlib>

#include <Clipbrd.hpp>
#include <oleacc.h>

#include "common/controls/std_grid.h"
#include "grid_fixture.h"

namespace {

// Fixture for the standard grid. The grid sits at the form's origin, so grid client coordinates
// plus g->Left and g->Top address the painted picture.
class StdGrid : public GridTest {
 protected:
  // Created by place with the form as owner, so the fixture never deletes it; the base TearDown
  // resets the simulated library instead.
  MX_standard_grid* g = nullptr;
  // Counts calls of the OnCellData handler installed in SetUp; a test that replaces the handler
  // stops the count.
  int dataCalls = 0;
  // Each range reported by OnCheckChanged, stored as (first, last) in the order reported; tests
  // clear it right before the action they check.
  std::vector<std::pair<int, int>> ranges;
  // 4 columns of 60 x 20, 1 fixed row and column, 12 rows; cells read "c,r".
  void SetUp() override {
    // The base set-up must run first: it resets the simulators and shows the form that becomes the
    // grid's parent.
    GridTest::SetUp();
    g = place<MX_standard_grid>(300, 200);
    // Without scroll bars the whole 300-pixel width is client area, which the align-column
    // arithmetic below relies on.
    g->ScrollBars = ssNone;
    g->DefaultColWidth = 60;
    g->DefaultRowHeight = 20;
    // Keeps every row at 20 pixels, so each row plus its 1-pixel line is 21 pixels; the pixel
    // probes below assume that pitch.
    g->setAutoRowHeight(false);
    g->ColCount = 4;
    g->RowCount = 12;
    // Every cell's text is "col,row", e.g. column 2, row 5 reads "2,5", which the copy test
    // expects.
    g->OnCellData = [this](TObject*, GridCellData& c) {
      ++dataCalls;
      c.text = UnicodeString(std::to_string(c.col) + "," + std::to_string(c.row));
    };
    g->OnCheckChanged = [this](TObject*, MX::TRange r) { ranges.push_back({r.first, r.last}); };
    g->UpdateView();
    g->SetFocus();
    vclsim::processMessages();
    // Set-up moves the focus, which raises accessibility events; clearing them here leaves only
    // the events of each test's own actions.
    winsim::clearWinEvents();
  }
  // Asks getChecks for every row, fixed rows included, so the result is ascending and shows any
  // check on a fixed row too.
  std::vector<int> checkedRows() {
    std::vector<int> out;
    for (int r = 0; r < g->RowCount; ++r)
      if (g->getChecks(r)) out.push_back(r);
    return out;
  }
  // A point 5 pixels inside the cell's top-left corner, in grid client coordinates, used as the
  // target of simulated mouse input.
  TPoint cellPoint(int col, int row) {
    TRect r = g->CellRect(col, row);
    return TPoint(r.Left + 5, r.Top + 5);
  }
};

// Each case sets flags, a cell kind and optional overrides, then expects resolveColors to give the
// colours of one row of defaultTextElems. The expected values are read from the table, not written
// out, so the cases hold whatever the table contains.
TEST(GridCellColors, FlagsResolveToTheStyleRowsInTheirOrder) {
  GridCellData c;
  const TEXT_ELEM* t = defaultTextElems;
  struct Case {
    const char* name;
    int flags;
    GRID_CELL_TYPE kind;
    TColor textOverride, bgOverride;
    TColor text, background;
  } cases[] = {
      {"plain", 0, 0, kColorNotSet, kColorNotSet, t[9].textColor, t[9].backgroundColor},
      {"read-only data cell takes both colours of row 8", gcfReadOnly, 0, kColorNotSet, kColorNotSet, t[8].textColor,
       t[8].backgroundColor},
      {"read-only header: row 1 wins", gcfReadOnly | gcfFixed, 1, kColorNotSet, kColorNotSet, t[1].textColor,
       t[1].backgroundColor},
      {"selected", gcfSelected, 0, kColorNotSet, kColorNotSet, t[4].textColor, t[4].backgroundColor},
      {"focused wins over selected", gcfSelected | gcfFocused, 0, kColorNotSet, kColorNotSet, t[3].textColor,
       t[3].backgroundColor},
      {"a mail link is blue even when selected", gcfSelected | gcfMailLink, 0, kColorNotSet, kColorNotSet,
       static_cast<TColor>(0xFF0000), t[4].backgroundColor},
      {"an override wins over the link colour", gcfLink, 0, clRed, clYellow, clRed, clYellow},
      {"message row kind", 0, 8, kColorNotSet, kColorNotSet, t[2].textColor, t[2].backgroundColor},
  };
  // The record is reused: init sets its flags and kind afresh before each case writes its own
  // values over them.
  for (const auto& k : cases) {
    c.init(nullptr, 1, 1, TRect(0, 0, 10, 10), TGridDrawState());
    c.flags = k.flags;
    c.cellType = k.kind;
    // kColorNotSet means no override, so resolveColors takes the colours of the chosen table row;
    // any other value wins, as the clRed/clYellow case shows.
    c.textColor = k.textOverride;
    c.backgroundColor = k.bgOverride;
    c.resolveColors();
    EXPECT_EQ(c.textElem.textColor, k.text) << k.name;
    EXPECT_EQ(c.textElem.backgroundColor, k.background) << k.name;
  }
}

// init derives the flags from the draw state. gdFixed becomes gcfFixed, and the cell kind is 1
// only on row 0. Every call also resets textFormat to DT_WORDBREAK and drawParts to 0x3F.
TEST(GridCellColors, InitTakesItsFlagsFromTheDrawState) {
  GridCellData c;
  struct Case {
    TGridDrawState state;
    int row;
    int flags;
    int kind;
  } cases[] = {
      {TGridDrawState{gdFixed}, 0, gcfFixed, 1},
      {TGridDrawState{gdFixed}, 2, gcfFixed, 0},
      {TGridDrawState{gdSelected, gdFocused}, 2, gcfSelected | gcfFocused, 0},
      {TGridDrawState{gdSelected}, 2, gcfSelected, 0},
      {TGridDrawState(), 2, 0, 0},
  };
  for (const auto& k : cases) {
    c.init(nullptr, 1, k.row, TRect(), k.state);
    EXPECT_EQ(c.flags, k.flags);
    EXPECT_EQ(c.cellType, k.kind);
    EXPECT_EQ(c.textFormat, DT_WORDBREAK);
    EXPECT_EQ(c.drawParts, 0x3F);
  }
}

// applyFont sets the canvas font's style from the text flags; a mail link adds underline, and kind
// 7 brings bold from its font slot.
TEST_F(StdGrid, FontStylesComeFromTheSlotAndTheFlags) {
  TBitmap b;
  struct Case {
    int flags;
    GRID_CELL_TYPE kind;
    TFontStyles styles;
  } cases[] = {
      {0, 0, TFontStyles()},
      {gcfBold | gcfItalic, 0, TFontStyles{fsBold, fsItalic}},
      {gcfStrikeOut | gcfMailLink, 0, TFontStyles{fsStrikeOut, fsUnderline}},
      {0, 7, TFontStyles{fsBold}},  // kind 7: row 5, font slot 6, Arial bold
  };
  for (const auto& k : cases) {
    // Uses the grid's own cell record and initialises it with the grid, unlike the stand-alone
    // records of the colour tests.
    GridCellData& c = g->cellData();
    c.init(g, 1, 1, TRect(), TGridDrawState());
    c.flags = k.flags;
    c.cellType = k.kind;
    c.resolveColors();
    c.applyFont(b.Canvas);
    EXPECT_EQ(b.Canvas->Font->Style(), k.styles) << k.flags << " " << int(k.kind);
  }
}

// A grid that was never painted reports invalid data, and GetCellText answers empty without
// calling OnCellData. The first paint makes the data valid and calls the handler.
TEST_F(StdGrid, NoCellDataBeforeTheFirstPaintMakesTheDataValid) {
  auto* fresh = place<MX_standard_grid>(200, 100);
  int calls = 0;
  fresh->OnCellData = [&](TObject*, GridCellData&) { ++calls; };
  EXPECT_FALSE(fresh->isValidData());
  EXPECT_EQ(fresh->GetCellText(1, 1), u"");
  EXPECT_EQ(calls, 0);
  // Called only for its side effect of painting the whole form; the returned colour is ignored.
  pixel(fresh, 5, 5);
  EXPECT_TRUE(fresh->isValidData());
  EXPECT_GT(calls, 0);
}

// In one-line-list mode data cells are drawn single-line with an end ellipsis, while fixed row 0
// keeps word wrap. A checkbox cell whose checkEnabled is false comes out read-only.
TEST_F(StdGrid, TheCycleAppliesOneLineListChecksAndBoxes) {
  g->setOneLineList(true);
  g->OnCellData = [](TObject*, GridCellData& c) {
    if (c.col == 2) {
      c.addFlags(gcfCheckBox | gcfEditable);
      c.checkEnabled = c.row != 3;
    }
  };
  // getCellData runs the data cycle for one cell on the given rectangle without a canvas; the
  // ASSERT stops the test before cellData() is read if the cycle failed.
  ASSERT_TRUE(g->getCellData(1, 2, TRect(0, 0, 60, 20), nullptr, false));
  EXPECT_TRUE(g->cellData().hasTextFormat(DT_SINGLELINE | DT_END_ELLIPSIS));
  EXPECT_FALSE(g->cellData().hasTextFormat(DT_WORDBREAK));
  ASSERT_TRUE(g->getCellData(1, 0, TRect(0, 0, 60, 20), nullptr, false));
  EXPECT_TRUE(g->cellData().hasTextFormat(DT_WORDBREAK)) << "fixed rows keep wrapping";
  // The handler adds gcfEditable to both cells, yet the enabled box is expected with neither flag
  // and the disabled one with gcfReadOnly only.
  int enabledBox = g->GetCellState(2, 2), disabledBox = g->GetCellState(2, 3);
  EXPECT_EQ(enabledBox & (gcfReadOnly | gcfEditable), 0);
  EXPECT_EQ(disabledBox & (gcfReadOnly | gcfEditable), gcfReadOnly);
}

// setMessageRow replaces the cell's flags, so the gcfBold added before it is gone. It also widens
// the cell to the whole row and takes the cell out of text-width measuring.
TEST_F(StdGrid, MessageRowSpansEveryColumn) {
  g->OnCellData = [](TObject*, GridCellData& c) {
    c.addFlags(gcfBold);
    c.setMessageRow(u"empty");
  };
  ASSERT_TRUE(g->getCellData(2, 3, TRect(120, 60, 180, 80), nullptr, false));
  const GridCellData& c = g->cellData();
  // The rectangle runs from x 0 to 4 * 61 = 244, four 60-pixel columns each with its line; top and
  // bottom stay those passed in, 60 and 80.
  EXPECT_EQ(c.rect, TRect(0, 60, 4 * 61, 80));
  EXPECT_EQ(c.cellType, 8);
  EXPECT_EQ(c.flags, gcfReadOnly | gcfHideText);
  EXPECT_TRUE(c.hasTextFormat(DT_CENTER));
  EXPECT_EQ(g->GetCellTextWidth(2, 3), 0) << "left out of measuring";
}

// Each column shows its own part of a message that spans the row, so the centred text is whole.
TEST_F(StdGrid, AMessageRowIsPaintedWholeAcrossItsColumns) {
  // Only row 2 is a message row; every other row gets no text, because this handler sets none.
  g->OnCellData = [](TObject*, GridCellData& c) {
    if (c.row == 2) c.setMessageRow(u"No data in this row");
  };
  pixel(g, 0, 0);
  // Counts dark pixels in columns x0 to x1 - 1 of rows 42 to 59, which is row 2 at 21 pixels per
  // row.
  auto inkIn = [&](int x0, int x1) {
    int n = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = 42; y < 60; ++y) {
        TColor c = ColorToRGB(at(g->Left + x, g->Top + y));
        // A channel sum below 3 * 128 means the pixel's average brightness is under half, which
        // counts as ink.
        if ((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 3 * 128) ++n;
      }
    return n;
  };
  // The row is 4 x 61 pixels wide: the text lies around its middle, in the second and third column.
  EXPECT_GT(inkIn(62, 121), 0) << "the text's left half";
  EXPECT_GT(inkIn(123, 182), 0) << "the text's right half";
  EXPECT_EQ(inkIn(2, 40), 0) << "nothing at the row's start";
}

// Painted, the message is one cell across the row: its text centred in the row whichever grid
// cell it falls in, and no column lines inside it.
TEST_F(StdGrid, AMessageRowIsPaintedOnceAcrossTheWholeRow) {
  // A dark line colour different from the background, so a column line inside the message row
  // would show up in the probes.
  g->Colors()->LineColor = static_cast<TColor>(0x404040);
  g->OnCellData = [](TObject*, GridCellData& c) {
    if (c.row == 3) c.setMessageRow(u"No data here");
  };
  // Moves the current row away from row 3, so the message row is painted as a plain row.
  g->setRow(5);
  pixel(g, 0, 0);
  savePicture("std_grid_message_row.png");
  // The whole row: from column 0's left edge to column 3's right edge, with row 3's top and
  // bottom.
  TRect row(g->CellRect(0, 3).Left, g->CellRect(0, 3).Top, g->CellRect(3, 3).Right, g->CellRect(0, 3).Bottom);
  // The ground is sampled 2 pixels inside the row's corner, where the centred text does not reach.
  TColor bg = at(g->Left + row.Left + 2, g->Top + row.Top + 2);
  int left = INT_MAX, right = -1;
  // The top and bottom pixel rows of the message row are skipped; only pure black pixels count as
  // text.
  for (int y = row.Top + 1; y < row.Bottom - 1; ++y)
    for (int x = row.Left; x < row.Right; ++x)
      if (at(g->Left + x, g->Top + y) == static_cast<TColor>(0x000000)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(right, 0) << "the message is drawn";
  int centre = (row.Left + row.Right) / 2;
  // The midpoint of the text's extremes may be at most 3 pixels from the row's centre.
  EXPECT_LE(std::abs((left + right) / 2 - centre), 3) << "centred in the row: " << left << " to " << right;
  EXPECT_LT(left, g->CellRect(1, 3).Right) << "across the grid cells";
  EXPECT_GT(right, g->CellRect(2, 3).Left);
  // Right edges of columns 0 to 2 inside row 3 must show the ground, not the line colour.
  for (int c = 0; c < 3; ++c) {
    TColor line = at(g->Left + g->CellRect(c, 3).Right, g->Top + row.Top + 2);
    EXPECT_EQ(line, bg) << "no column line after column " << c;
  }
  // In row 4 the line after column 1 still has the line colour.
  EXPECT_EQ(at(g->Left + g->CellRect(1, 4).Right, g->Top + g->CellRect(1, 4).Top + 2), static_cast<TColor>(0x404040))
      << "the other rows keep theirs";
}

// Out-of-range columns or rows read as empty text and state 0. checkRow refuses them with false,
// so the count stays 0.
TEST_F(StdGrid, CellsOutOfRangeReadAsEmptyAndAreNeverChecked) {
  EXPECT_EQ(g->GetCellText(1, 1), u"1,1");
  EXPECT_EQ(g->GetCellText(99, 1), u"");
  EXPECT_EQ(g->GetCellText(1, -1), u"");
  EXPECT_EQ(g->GetCellState(-1, 4), 0);
  EXPECT_FALSE(g->checkRow(500, true));
  EXPECT_FALSE(g->checkRow(-1, true));
  EXPECT_EQ(g->CheckCount(), 0);
}

// With 1 fixed row and 12 rows, setRow clamps into 1 to 11: 40 becomes 11, and 0 or -3 become 1.
TEST_F(StdGrid, SetRowClampsToTheDataRows) {
  struct Case {
    int set, expected;
  } cases[] = {{5, 5}, {40, 11}, {0, 1}, {-3, 1}};
  for (const auto& c : cases) {
    g->setRow(c.set);
    EXPECT_EQ(g->getRow(), c.expected) << c.set;
  }
}

TEST_F(StdGrid, TheAlignColumnTakesTheRestDownToItsMinimum) {
  g->setAlignColNumber(2);
  // client 300: 4 lines and columns 0, 1, 3 of 60 leave 116
  EXPECT_EQ(g->ColWidths[2], 116);
  // A width given to the align column also becomes its minimum width.
  g->setColWidths(2, 150);
  EXPECT_EQ(g->AlignColMinWidth, 150) << "a width given to the align column becomes its minimum";
  g->recalcAlignColSize(-1);
  EXPECT_EQ(g->ColWidths[2], 150);
  EXPECT_TRUE(g->alignColAtMinimum());
  g->AlignColMinWidth = 20;
  g->Width = 400;  // the new client width comes with WM_SIZE
  // 400 - 3 * 60 - 4 lines = 216, above the new minimum of 20, so the column is no longer at its
  // minimum.
  EXPECT_EQ(g->ColWidths[2], 216);
  EXPECT_FALSE(g->alignColAtMinimum());
}

// UpdateRowHeight measures the row's cells, stores the height in RowHeights and returns it.
TEST_F(StdGrid, AutoRowHeightMeasuresTheTallestCellAndTouchModeAddsMargins) {
  g->setAutoRowHeight(true);
  g->OnCellData = [](TObject*, GridCellData& c) {
    c.text = c.row == 2 && c.col == 1 ? u"one two three four five six seven eight" : u"x";
  };
  // Font slot 0's height serves as one line's height: a measure above twice that means more than
  // two lines.
  MX_FONT* slot = g->getMxFont(0);
  int tall = g->UpdateRowHeight(2, false);
  EXPECT_GT(tall, slot->height * 2) << "wrapped over several lines";
  EXPECT_EQ(g->RowHeights[2], tall);
  EXPECT_EQ(g->UpdateRowHeight(3, false), 20) << "never below the default height";
  // touchMode is static and shared by every grid, so it is switched off again right after use; in
  // touch mode the 20-pixel row measures 28.
  MX_standard_grid::touchMode = true;
  EXPECT_EQ(g->UpdateRowHeight(3, false), 28);
  MX_standard_grid::touchMode = false;
  // A height of -1 marks the row hidden; UpdateRowHeight leaves it as it is.
  g->RowHeights[4] = -1;
  g->UpdateRowHeight(4, false);
  EXPECT_EQ(g->RowHeights[4], -1) << "hidden rows stay hidden";
}

// SetCheckOnly checks the anchor alone, and SetCheckUpTo checks through to the row. The single
// range reported leaves out the anchor: 5 to 9 reports 6..9, 9 to 5 reports 5..8. The anchor
// itself reports first 4, last 3, first past last. The current row moves to the row.
TEST_F(StdGrid, CheckRangesFollowTheAnchor) {
  struct Case {
    const char* name;
    int anchor, row;
    std::pair<int, int> range;
    std::vector<int> checked;
  } cases[] = {
      {"down from the anchor", 5, 9, {6, 9}, {5, 6, 7, 8, 9}},
      {"up from the anchor", 9, 5, {5, 8}, {5, 6, 7, 8, 9}},
      {"the anchor itself", 4, 4, {4, 3}, {4}},
  };
  for (const auto& c : cases) {
    // Clearing and setting the anchor happen before ranges.clear(), so only SetCheckUpTo's report
    // is checked.
    g->ClearChecks();
    g->SetCheckOnly(c.anchor);
    ranges.clear();
    g->SetCheckUpTo(c.row);
    ASSERT_EQ(ranges.size(), 1u) << c.name;
    EXPECT_EQ(ranges[0], c.range) << c.name;
    EXPECT_EQ(checkedRows(), c.checked) << c.name;
    EXPECT_EQ(g->CheckCount(), static_cast<int>(c.checked.size())) << c.name;
    EXPECT_EQ(g->getRow(), c.row) << c.name;
  }
}

// checkRow returns whether the row's state changed; checking a checked row again returns false and
// fires no OnCheckRowChanged.
TEST_F(StdGrid, CheckingACheckedRowChangesNothing) {
  int events = 0;
  g->OnCheckRowChanged = [&](TObject*, int, bool) { ++events; };
  EXPECT_TRUE(g->checkRow(3, true));
  EXPECT_FALSE(g->checkRow(3, true));
  EXPECT_EQ(g->CheckCount(), 1);
  EXPECT_EQ(events, 1);
}

// Rows that go away take their checks with them; the count is always the number of checked rows.
TEST_F(StdGrid, ChecksOfRowsThatAreGoneStayGoneAndTheCountFollowsTheBits) {
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<int> shrunk;  // checked rows after the shrink to 5 rows
    std::vector<int> regrown; // and after growing back to 12
  } cases[] = {
      {"two checks, one past the new end", [&] { g->setChecks(3, true); g->setChecks(9, true); }, {3}, {3}},
      {"every row checked", [&] { g->CheckAll(); }, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"only rows past the new end", [&] { g->setChecks(7, true); g->setChecks(11, true); }, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from 12 unchecked rows; the previous case also ended at 12 rows.
    g->RowCount = 12;
    g->ClearChecks();
    c.act();
    // Shrinking to 5 rows drops the checks of rows 5 and up. CheckAll checked rows 1 to 4, leaving
    // fixed row 0 unchecked.
    g->RowCount = 5;
    EXPECT_EQ(checkedRows(), c.shrunk);
    EXPECT_EQ(g->CheckCount(), static_cast<int>(c.shrunk.size()));
    EXPECT_EQ(g->IsChecked(), !c.shrunk.empty());
    // Growing back brings the dropped rows in unchecked; the checks kept while shrunk stay.
    g->RowCount = 12;
    EXPECT_EQ(checkedRows(), c.regrown);
    EXPECT_EQ(g->CheckCount(), static_cast<int>(c.regrown.size()));
    // Clearing while shrunk and then growing must leave no check at all.
    g->RowCount = 5;
    g->ClearChecks();
    g->RowCount = 12;
    EXPECT_EQ(checkedRows(), std::vector<int>{}) << "cleared after the shrink: nothing comes back";
    EXPECT_EQ(g->CheckCount(), 0);
  }
}

// With 3 fixed rows out of 10, Ctrl+A checks rows 3 to 9, seven rows, yet reports the range 0..9,
// the whole grid.
TEST_F(StdGrid, CtrlAChecksEveryDataRowAndReportsTheWholeGrid) {
  g->RowCount = 10;
  g->FixedRows = 3;
  vclsim::pressKey('A', TShiftState{ssCtrl});
  EXPECT_EQ(checkedRows(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(g->CheckCount(), 7);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0], std::make_pair(0, 9));
}

// The steps share state: each expectation depends on the checks the earlier steps left. Column 0
// is the fixed row header, columns 1 and up hold data.
TEST_F(StdGrid, ClicksCheckRows) {
  struct Step {
    const char* name;
    int col, row;
    TShiftState shift;
    TMouseButton button;
    std::vector<int> checked;
  } steps[] = {
      {"a plain click on a row header checks it alone", 0, 3, {}, mbLeft, {3}},
      {"ctrl adds a row", 0, 5, {ssCtrl}, mbLeft, {3, 5}},
      {"shift checks up to the row from the anchor", 1, 8, {ssShift}, mbLeft, {3, 4, 5, 6, 7, 8}},
      {"a plain click on a checked row's data cell makes it the only one", 2, 6, {}, mbLeft, {6}},
      {"a plain click on an unchecked row's data cell clears all", 2, 2, {}, mbLeft, {}},
      {"header click again", 0, 4, {}, mbLeft, {4}},
      {"the middle button clears", 0, 7, {}, mbMiddle, {}},
      {"the right button leaves checks alone", 0, 7, {}, mbRight, {}},
  };
  for (const auto& s : steps) {
    TPoint p = cellPoint(s.col, s.row);
    vclsim::click(g, p.X, p.Y, s.button, s.shift);
    EXPECT_EQ(checkedRows(), s.checked) << s.name;
  }
}

// A double click on a data cell fires OnDblClick once and leaves the checks as they were, row 4
// only.
TEST_F(StdGrid, ADoubleClickOnADataRowLeavesTheChecksAndFiresOnDblClick) {
  g->setChecks(4, true);
  int dbl = 0;
  g->OnDblClick = [&](TObject*) { ++dbl; };
  TPoint p = cellPoint(2, 4);
  vclsim::dblClick(g, p.X, p.Y);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(checkedRows(), (std::vector<int>{4}));
}

// Each Shift+Down checks the row being left: from row 3, two presses check 3 and 4 and end on row
// 5.
TEST_F(StdGrid, ShiftArrowsCheckTheRowLeftBehind) {
  g->setRow(3);
  vclsim::pressKey(VK_DOWN, TShiftState{ssShift});
  vclsim::pressKey(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(checkedRows(), (std::vector<int>{3, 4}));
  EXPECT_EQ(g->getRow(), 5);
}

// Column 0 is fixed, so the data columns are 1 to 3. Right at column 3 wraps to column 1 of the
// next row, and left at column 1 wraps to column 3 of the row above. At cell 1,1 and at 3,11 the
// key changes nothing.
TEST_F(StdGrid, ArrowsAtTheRowEndsChangeTheRow) {
  struct Case {
    int col, row;
    WORD key;
    int toCol, toRow;
  } cases[] = {
      {3, 4, VK_RIGHT, 1, 5}, {1, 4, VK_LEFT, 3, 3}, {1, 1, VK_LEFT, 1, 1}, {3, 11, VK_RIGHT, 3, 11}, {2, 4, VK_RIGHT, 3, 4},
  };
  for (const auto& c : cases) {
    g->Col = c.col;
    g->Row = c.row;
    vclsim::pressKey(c.key);
    EXPECT_EQ(g->Col, c.toCol) << c.col << "," << c.row << " key " << c.key;
    EXPECT_EQ(g->Row, c.toRow) << c.col << "," << c.row << " key " << c.key;
  }
}

// The cases run in sequence from row 5. Each 120 of negative delta moves one row down and positive
// moves up, and even 40 moves a full row: -360 goes from 5 to 8. Every move reports cause 3.
TEST_F(StdGrid, TheWheelMovesTheCurrentRowAtLeastOneRow) {
  struct Case {
    int delta, expected;
  } cases[] = {{-120, 6}, {120, 5}, {-40, 6}, {40, 5}, {-360, 8}};
  g->setRow(5);
  int cause = -1;
  g->OnSelectCellEx = [&](TObject*, GridSelectCell& s) { cause = s.cause; };
  for (const auto& c : cases) {
    vclsim::wheel(g, c.delta);
    EXPECT_EQ(g->getRow(), c.expected) << c.delta;
    EXPECT_EQ(cause, 3);
  }
}

// With the platform's wheel scrolling the view moves by the notches turned, at any row: a
// thumb message would hold only 16 bits of it.
TEST_F(StdGrid, TheWindowsWheelScrollsTheViewOfManyRows) {
  // useWinScrolling is static, so its destructor switches it off when the test's scope ends.
  struct Restore {
    ~Restore() { MX_standard_grid::useWinScrolling = false; }
  } restore;
  MX_standard_grid::useWinScrolling = true;
  // Tops go past 65535, the largest 16-bit value. One row per 120 of delta: -360 at 70000 moves 3
  // down, 240 moves 2 up.
  g->RowCount = 100000;
  struct Case {
    int top, delta, expected;
  } cases[] = {{1000, -360, 1003}, {40000, -360, 40003}, {70000, 240, 69998}, {70000, -120, 70001}};
  for (const auto& c : cases) {
    g->TopRow = c.top;
    vclsim::wheel(g, c.delta);
    EXPECT_EQ(g->TopRow, c.expected) << c.top << " " << c.delta;
  }
}

// The handler refuses any move to row 7. setRow reports cause 0, the Down key 2 and the click 1;
// the final setRow(7) is refused, so the row stays 6 from the click.
TEST_F(StdGrid, SelectionEventsCarryTheCauseAndCanRefuse) {
  std::vector<int> causes;
  g->OnSelectCellEx = [&](TObject*, GridSelectCell& s) {
    causes.push_back(s.cause);
    s.canSelect = s.newRow != 7;
  };
  g->setRow(3);
  vclsim::pressKey(VK_DOWN);
  TPoint p = cellPoint(2, 6);
  vclsim::click(g, p.X, p.Y);
  g->setRow(7);
  EXPECT_EQ(causes, (std::vector<int>{0, 2, 1, 0}));
  EXPECT_EQ(g->getRow(), 6) << "refused";
}

// Without checks the iterator yields only the current row. Given true, it walks the checked rows
// upwards; the reverse iterator walks them downwards. -1 ends each walk.
TEST_F(StdGrid, IteratorsWalkTheCheckedRowsOrTheCurrentRow) {
  g->setRow(4);
  {
    GridIterator it(g);
    EXPECT_EQ(it.first(), 4);
    EXPECT_EQ(it.next(), -1);
  }
  g->setChecks(2, true);
  g->setChecks(7, true);
  {
    GridIterator it(g, true);
    EXPECT_EQ(it.first(), 2);
    EXPECT_EQ(it.next(), 7);
    EXPECT_EQ(it.next(), -1);
    GridReverseIterator rev(g);
    EXPECT_EQ(rev.first(), 7);
    EXPECT_EQ(rev.next(), 2);
    EXPECT_EQ(rev.next(), -1);
  }
  // Both iterators were destroyed when the block ended; afterwards the test expects no checked row
  // left.
  EXPECT_EQ(g->CheckCount(), 0) << "clear-on-destroy";
}

// SelectRow raises a selection event, then a focus event, for the grid window's client object.
// With suppressNotifications set, SelectRow(7) raises none.
TEST_F(StdGrid, SelectingARowTellsTheAccessibilityClients) {
  g->SelectRow(6);
  HWND h = g->Handle;
  std::vector<winsim::WinEvent> expected{{EVENT_OBJECT_SELECTION, h, OBJID_CLIENT, 6001 + 1},
                                         {EVENT_OBJECT_FOCUS, h, OBJID_CLIENT, 6001 + 1}};
  EXPECT_EQ(winsim::winEvents(), expected);
  winsim::clearWinEvents();
  g->suppressNotifications = true;
  g->SelectRow(7);
  EXPECT_TRUE(winsim::winEvents().empty());
}

// After SelectRow(11) the row must lie within TopRow to TopRow + VisibleRowCount - 1.
TEST_F(StdGrid, SelectRowScrollsTheRowIntoView) {
  g->SelectRow(11);
  EXPECT_EQ(g->getRow(), 11);
  EXPECT_GE(11, g->TopRow + 0);
  EXPECT_LT(11, g->TopRow + g->VisibleRowCount);
}

// The focus moves from the other grid to g; among the OnEnter calls at least one must carry a null
// sender.
TEST_F(StdGrid, FocusSendsOnEnterWithANullSender) {
  auto* other = place<MX_standard_grid>(50, 50);
  std::vector<TObject*> senders;
  g->OnEnter = [&](TObject* s) { senders.push_back(s); };
  other->SetFocus();
  g->SetFocus();
  ASSERT_FALSE(senders.empty());
  EXPECT_NE(std::find(senders.begin(), senders.end(), nullptr), senders.end());
}

// A click on a mail-link cell is expected to open "mailto:" plus the text through ShellExecuteW,
// and only for the first address. Text with a query, a comma or nothing before the @ opens
// nothing. The handler reads text by reference at click time. A gcfLink cell instead goes to
// OnLinkClick with its text.
TEST_F(StdGrid, MailLinksOpenOnlyPlainAddresses) {
  std::vector<UnicodeString> links;
  g->OnLinkClick = [&](TObject*, GridCellData&, const UnicodeString& l) { links.push_back(l); };
  UnicodeString text;
  g->OnCellData = [&](TObject*, GridCellData& c) {
    c.text = text;
    c.addFlags(c.col == 1 ? gcfMailLink : gcfLink);
  };
  struct Case {
    const char* text;
    bool opens;
  } cases[] = {{"a.b@example.org", true}, {"a@b.org?attach=c:\\x", false}, {"a@b.org,c@d.org", false}, {"@b", false}};
  for (const auto& c : cases) {
    // Resets the window simulator so shownLog holds only what this click opens.
    winsim::reset();
    text = UnicodeString(c.text);
    TPoint p = cellPoint(1, 2);
    vclsim::click(g, p.X, p.Y);
    bool opened = !winsim::shownLog().empty() && winsim::shownLog()[0].kind == "ShellExecuteW";
    EXPECT_EQ(opened, c.opens) << c.text;
    if (opened) {
      EXPECT_EQ(winsim::shownLog()[0].text, u"mailto:" + text);
    }
  }
  text = u"http://x";
  TPoint p = cellPoint(2, 2);
  vclsim::click(g, p.X, p.Y);
  EXPECT_EQ(links, (std::vector<UnicodeString>{u"http://x"}));
}

// A cell that is both a checkbox and a link: a click fires OnCheckboxClick with gcbLeft and Space
// fires it with gcbKeyboard, while OnLinkClick never fires.
TEST_F(StdGrid, CheckboxClicksWinOverLinks) {
  int boxes = 0, links = 0;
  GridCheckboxButton button = gcbNone;
  g->OnCheckboxClick = [&](TObject*, GridCellData& c) {
    ++boxes;
    button = c.checkButton;
  };
  g->OnLinkClick = [&](TObject*, GridCellData&, const UnicodeString&) { ++links; };
  g->OnCellData = [](TObject*, GridCellData& c) { c.addFlags(gcfCheckBox | gcfLink); };
  TPoint p = cellPoint(2, 3);
  vclsim::click(g, p.X, p.Y);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(button, gcbLeft);
  vclsim::pressKey(VK_SPACE);
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(button, gcbKeyboard);
  EXPECT_EQ(links, 0);
}

// Ctrl+C puts the current cell's text on the clipboard: column 2, row 5 gives "2,5".
TEST_F(StdGrid, CtrlCCopiesTheCurrentCell) {
  g->Col = 2;
  g->setRow(5);
  vclsim::pressKey('C', TShiftState{ssCtrl});
  EXPECT_EQ(Clipboard()->AsText(), u"2,5");
}

// The double click can also bring click events, so only the first click is checked, while exactly
// one head double click is expected.
TEST_F(StdGrid, HeaderClicksAndDoubleClicksReachTheirEvents) {
  std::vector<std::pair<int, int>> clicks, dbl;
  g->OnClickHead = [&](TObject*, int c, int r) { clicks.push_back({c, r}); };
  g->OnDblClickHead = [&](TObject*, int c, int r) { dbl.push_back({c, r}); };
  TPoint p = cellPoint(2, 0);
  vclsim::click(g, p.X, p.Y);
  vclsim::dblClick(g, p.X, p.Y);
  EXPECT_EQ(clicks.front(), std::make_pair(2, 0));
  EXPECT_EQ(dbl, (std::vector<std::pair<int, int>>{{2, 0}}));
}

// With goColSizing, a 10-pixel drag resizes column 1 only when pressed 118 to 124 on the header
// row: 3 pixels either side of its line at 121. Below the fixed row, or on the fixed column's line
// at 60, nothing changes.
TEST_F(StdGrid, SizingZonesAreSevenPixelsAroundTheLines) {
  g->Options = g->Options() << goColSizing;
  struct Case {
    int x, y;
    bool sizing;
  } cases[] = {
      {121, 5, true},   // the line after column 1 is at 121
      {118, 5, true}, {124, 5, true}, {117, 5, false}, {125, 5, false},
      {121, 30, false},  // below the fixed rows
      {60, 5, false},    // the line of the fixed column
  };
  std::vector<int> dummy;
  for (const auto& c : cases) {
    int before = g->ColWidths[1];
    vclsim::mouseDown(g, c.x, c.y);
    vclsim::mouseMove(g, c.x + 10, c.y, TShiftState{ssLeft});
    vclsim::mouseUp(g, c.x + 10, c.y);
    EXPECT_EQ(g->ColWidths[1] != before, c.sizing) << c.x << "," << c.y;
    // Restores column 1's width so each case starts from the same layout.
    g->ColWidths[1] = 60;
  }
}

// --- the drawing helpers ---------------------------------------------------------------------
// Ink on a white surface: the box of the pixels that differ from white, and whether all of them
// lie inside a rectangle.
struct Ink {
  // The box starts inverted, so the first ink pixel sets all four sides; with pixels 0 the box
  // means nothing.
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, pixels = 0;
  bool inside = true;
  bool any() const { return pixels > 0; }
  // Centres are the midpoints of the extreme ink pixels, not weighted by ink.
  int centreX() const { return (left + right) / 2; }
  int centreY() const { return (top + bottom) / 2; }
};
// Scans w by h pixels. Any pixel not exactly white is ink and widens the box, and one ink pixel
// outside allowed clears inside. sample ends up holding the last ink pixel in row order.
Ink inkOf(TCanvas* c, int w, int h, const TRect& allowed, TColor* sample = nullptr) {
  Ink ink;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TColor p = c->Pixels[x][y];
      if (p == static_cast<TColor>(0xFFFFFF)) continue;
      ++ink.pixels;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ink.inside &= allowed.Contains(TPoint(x, y));
      if (sample) *sample = p;
    }
  return ink;
}

// DrawCellText draws in the style's text colour and leaves the canvas font set to the style's slot
// font. Ink stays inside the box, placed left, right or centred as the format says, and vertically
// centred within 2 pixels.
TEST_F(StdGrid, DrawCellTextUsesTheStylesFontAndColourWhereTheFormatSays) {
  TBitmap b;
  b.SetSize(120, 30);
  const TRect box(10, 5, 110, 25);
  TEXT_ELEM style = defaultTextElems[14];  // blue, font slot 5
  struct Case {
    const char* name;
    int format;
    int side;  // -1 ink at the left of the box, 1 at the right, 0 centred
  } cases[] = {
      {"left", DT_SINGLELINE | DT_VCENTER, -1},
      {"right", DT_SINGLELINE | DT_VCENTER | DT_RIGHT, 1},
      {"centred", DT_SINGLELINE | DT_VCENTER | DT_CENTER, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The bitmap is cleared to white before each case, so only this case's drawing counts as ink.
    fillRect(b.Canvas, TRect(0, 0, 120, 30), static_cast<TColor>(0xFFFFFF));
    g->DrawCellText(b.Canvas, u"Wy", box, style, c.format);
    TColor sample = clNone;
    Ink ink = inkOf(b.Canvas, 120, 30, box, &sample);
    ASSERT_TRUE(ink.any());
    EXPECT_TRUE(ink.inside) << "nothing outside the rectangle";
    EXPECT_EQ(sample, style.textColor) << "the style's colour (fixed-metric glyphs have no edges)";
    EXPECT_EQ(b.Canvas->Font->Name(), g->getMxFont(style.fontIndex)->font->Name());
    int mid = (box.Left + box.Right) / 2;
    if (c.side < 0) {
      EXPECT_LT(ink.right, mid);
    } else if (c.side > 0) {
      EXPECT_GT(ink.left, mid);
    } else {
      EXPECT_LE(std::abs(ink.centreX() - mid), 2);
    }
    EXPECT_LE(std::abs(ink.centreY() - (box.Top + box.Bottom) / 2), 2);
  }
}

// Both symbols are drawn into the grid's static bitmap, which the test then reads. Their centres
// must lie near 25 and 19, the cell's midpoint: (10 + 40) / 2 and (8 + 30) / 2.
TEST_F(StdGrid, CheckAndSumSymbolsAreCentredInTheirCellInTheStylesColour) {
  TBitmap* b = MX_standard_grid::bitmap;
  b->SetSize(60, 40);
  TEXT_ELEM style = defaultTextElems[5];  // red
  const TRect cell(10, 8, 40, 30);
  std::vector<std::vector<bool>> drawn;
  for (bool real : {false, true}) {
    // real false keeps fixed-metric fonts; the second pass draws with real fonts.
    gdisim::setFixedMetricFonts(!real);
    for (bool sum : {false, true}) {
      fillRect(b->Canvas, TRect(0, 0, 60, 40), static_cast<TColor>(0xFFFFFF));
      if (sum)
        g->DrawSumSymbol(style, cell);
      else
        g->DrawCheckSymbol(style, cell);
      TColor sample = clNone;
      Ink ink = inkOf(b->Canvas, 60, 40, cell, &sample);
      ASSERT_TRUE(ink.any());
      EXPECT_TRUE(ink.inside) << "nothing outside the cell";
      EXPECT_LE(std::abs(ink.centreX() - 25), 3) << "centred across";
      EXPECT_LE(std::abs(ink.centreY() - 19), 4) << "centred down";
      // The colour is checked only with fixed-metric fonts; with real fonts each symbol's ink map
      // is kept so the two glyphs can be compared.
      if (!real) {
        EXPECT_EQ(sample, style.textColor);
        continue;
      }
      std::vector<bool> map;
      for (int y = cell.Top; y < cell.Bottom; ++y)
        for (int x = cell.Left; x < cell.Right; ++x) map.push_back(b->Canvas->Pixels[x][y] != static_cast<TColor>(0xFFFFFF));
      drawn.push_back(map);
    }
  }
  // Puts fixed-metric fonts back, as the fixture's set-up had them, for the rest of the test run.
  gdisim::setFixedMetricFonts(true);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_NE(drawn[0], drawn[1]) << "two different glyphs";
}

// The frame is drawn over a painted grid, on the grid lines around the prepared cell.
class FramedGrid : public MX_standard_grid {
 public:
  using MX_standard_grid::MX_standard_grid;
  // The cell whose frame is drawn, and the drawParts value the frame is drawn with.
  int frameCol = 2, frameRow = 3, parts = 0;

 protected:
  // The order matters: getCellData prepares cell_ for the frame cell, and its init sets drawParts
  // to 0x3F, so parts must be written after it and before the frame is drawn.
  void Paint() override {
    MX_standard_grid::Paint();
    getCellData(frameCol, frameRow, CellRect(frameCol, frameRow), nullptr, false);
    cell_.drawParts = parts;
    drawSelectedCellFrame();
  }
};

// parts 8 draws the lines above and below the cell, 32 those left and right, and 0 draws none. The
// inside of the cell and the next row's line, 21 pixels further down, stay unframed.
TEST_F(StdGrid, TheSelectedCellFrameLiesOnTheGridLinesThePartsName) {
  auto* f = place<FramedGrid>(300, 200);
  f->ScrollBars = ssNone;
  f->DefaultColWidth = 60;
  f->DefaultRowHeight = 20;
  f->setAutoRowHeight(false);
  f->ColCount = 4;
  f->RowCount = 8;
  f->Colors()->FocusedBorder = static_cast<TColor>(0x00FF00);
  f->Colors()->LineColor = static_cast<TColor>(0x404040);
  f->OnCellData = [](TObject*, GridCellData&) {};
  f->UpdateView();
  // g occupies the same place as f, so it is hidden and only f paints there.
  g->Visible = false;
  const TColor frame = static_cast<TColor>(0x00FF00);
  struct Case {
    int parts;
    bool horizontal, vertical;
  } cases[] = {{0, false, false}, {8, true, false}, {32, false, true}, {8 | 32, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parts);
    f->parts = c.parts;
    f->Invalidate();
    TRect r = f->CellRect(2, 3);
    int mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
    // pixel repaints the form once; the other probes read the same picture with at.
    EXPECT_EQ(pixel(f, mx, r.Bottom) == frame, c.horizontal) << "the line below";
    EXPECT_EQ(at(f->Left + mx, f->Top + r.Top - 1) == frame, c.horizontal) << "the line above";
    EXPECT_EQ(at(f->Left + r.Right, f->Top + my) == frame, c.vertical) << "the line right";
    EXPECT_EQ(at(f->Left + r.Left - 1, f->Top + my) == frame, c.vertical) << "the line left";
    EXPECT_NE(at(f->Left + mx, f->Top + my), frame) << "the cell itself is not filled";
    EXPECT_NE(at(f->Left + mx, f->Top + r.Bottom + 21), frame) << "nor the next row's line";
  }
}

// A grid with fixed row and column, a checked row drawn selected, a focused cell and a checkbox
// cell, painted with plain colours so that each region has one colour.
// The sort arrow of a header: a caption that fits beside it is drawn as it is, left of it; one
// that would run under it ends before it: wrapped there at its blanks when its words and lines
// fit the header, else each of its lines ending in an ellipsis. In the fixed-metric fonts every
// character is a box of its own, so the boxes of each line of text count its characters.
TEST_F(StdGrid, ASortedHeadersCaptionEndsBeforeTheArrow) {
  // One colour for both gradient ends makes the header ground plain, so the dark red text and the
  // black arrow are the only other colours.
  MX_Colors* k = g->Colors();
  k->GradientHi = k->GradientLo = static_cast<TColor>(0x80FF80);
  const TColor text = static_cast<TColor>(0x0000C0);
  const TColor arrow = static_cast<TColor>(0x000000);
  struct Case {
    const char16_t* caption;
    int width, height;
    bool centred;
    SORT_COL_TYPE direction;
    std::vector<int> boxes;  // of each line: whole, or some letters and the ellipsis
  } cases[] = {
      {u"Quantity", 100, 20, true, sctUp, {8}},
      {u"Quantity", 100, 20, true, sctDown, {8}},
      {u"Quantity", 60, 20, true, sctUp, {7}},
      {u"Quantity", 60, 20, true, sctDown, {7}},
      {u"Quantity", 40, 20, true, sctDown, {4}},
      {u"Quantity", 100, 20, false, sctUp, {8}},
      {u"Quantity", 60, 20, false, sctDown, {7}},
      {u"Count", 40, 20, true, sctDown, {4}},
      {u"Nr", 30, 20, true, sctUp, {2}},
      {u"Sample value", 60, 40, true, sctUp, {6, 5}},
      {u"Per unit", 50, 40, true, sctUp, {3, 4}},
      {u"Sample value", 50, 40, true, sctDown, {6, 5}},
      {u"Quantity\n(Set)", 60, 40, true, sctDown, {7, 5}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n++);
    // The handler captures the current case by reference, and only header cell 1,0 gets the
    // caption, colour and format.
    g->OnCellData = [&c, text](TObject*, GridCellData& cell) {
      if (cell.row != 0 || cell.col != 1) return;
      cell.text = c.caption;
      cell.textColor = text;
      cell.addTextFormat(c.centred ? DT_CENTER | DT_VCENTER : DT_VCENTER);
    };
    g->ColWidths[1] = c.width;
    g->RowHeights[0] = c.height;
    g->setSortColNumber(1);
    g->setSortColType(c.direction);
    g->Invalidate();
    pixel(g, 0, 0);
    const TRect cell = g->CellRect(1, 0);
    // Compares the low 24 bits only, the RGB part of the picture's colour.
    auto isText = [&](int x, int y) { return (at(g->Left + x, g->Top + y) & 0xFFFFFF) == text; };
    int arrowLeft = INT_MAX, textRight = -1;
    std::vector<int> boxes;
    bool inLine = false;
    // Skips 2 pixel rows at top and bottom and 1 column at each side. In each pixel row a text
    // pixel whose left neighbour is not text starts a box, and the leftmost black pixel marks the
    // arrow.
    for (int y = cell.Top + 2; y < cell.Bottom - 2; ++y) {
      int row = 0;
      for (int x = cell.Left + 1; x < cell.Right - 1; ++x) {
        if ((at(g->Left + x, g->Top + y) & 0xFFFFFF) == arrow) arrowLeft = std::min(arrowLeft, x);
        if (!isText(x, y)) continue;
        textRight = std::max(textRight, x);
        if (!isText(x - 1, y)) ++row;
      }
      // A line of text: the rows holding boxes, counted on its first row.
      if (row > 0 && !inLine) boxes.push_back(row);
      inLine = row > 0;
    }
    ASSERT_NE(arrowLeft, INT_MAX) << "the arrow is drawn";
    // At least one free pixel between the text's last pixel and the arrow.
    EXPECT_LT(textRight + 1, arrowLeft) << "the caption ends before the arrow";
    EXPECT_EQ(boxes, c.boxes);
  }
  // Row 0 goes back to the default height; the saved picture is still that of the last case
  // painted.
  g->RowHeights[0] = 20;
  savePicture("std_grid_sorted_header.png");
}

// The sort arrow reads on a header of any ground, the dark theme's grey too: its body is dark,
// its embossed edge light.
TEST_F(StdGrid, TheSortArrowStandsOutOnLightAndDarkHeaders) {
  g->OnCellData = [](TObject*, GridCellData&) {};  // no texts: the arrow alone
  g->setSortColNumber(1);
  // Grounds average 240, 238, 151 and 80 grey, so the light-edge check below applies to the last
  // two only.
  for (unsigned ground : {0xF0F0F0u, 0xE5EDF8u, 0x979797u, 0x505050u}) {
    SCOPED_TRACE(testing::Message() << std::hex << ground);
    MX_Colors* k = g->Colors();
    k->GradientHi = k->GradientLo = static_cast<TColor>(ground);
    for (SORT_COL_TYPE direction : {sctUp, sctDown}) {
      g->setSortColType(direction);
      g->Invalidate();
      pixel(g, 0, 0);
      const TRect cell = g->CellRect(1, 0);
      auto grey = [](unsigned c) {
        return static_cast<int>(((c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF)) / 3);
      };
      int darker = 0, lighter = 0;
      for (int y = cell.Top + 2; y < cell.Bottom - 2; ++y)
        for (int x = cell.Left + 2; x < cell.Right - 2; ++x) {
          // Pixels at least 60 grey levels darker than the ground count as arrow body, at least 60
          // lighter as its edge; the body must have 12 to 40 pixels.
          const int d = grey(static_cast<unsigned>(at(g->Left + x, g->Top + y)) & 0xFFFFFF) - grey(ground);
          darker += d <= -60;
          lighter += d >= 60;
        }
      EXPECT_GE(darker, 12) << "the arrow's body";
      EXPECT_LE(darker, 40);
      if (grey(ground) < 190) {
        EXPECT_GT(lighter, 0) << "its light edge";
      }
    }
  }
}

// Every gradient gets one colour, so each region is plain and can be probed at a single pixel.
TEST_F(StdGrid, PaintedGridShowsHeadersChecksSelectionAndFocus) {
  MX_Colors* k = g->Colors();
  k->GradientHi = static_cast<TColor>(0x808000);
  k->GradientLo = static_cast<TColor>(0x808000);
  k->SelGradientHi = k->SelGradientMid = k->SelGradientLo = static_cast<TColor>(0x00FF00);
  k->FocusGradientHi = k->FocusGradientMid = k->FocusGradientLo = static_cast<TColor>(0x0000FF);
  k->LineColor = static_cast<TColor>(0x404040);
  k->Background = static_cast<TColor>(0xFF00FF);
  g->UseChecksOptions = TChecksOptions{ucDrawCheck, ucDrawSelected};
  g->OnCellData = [](TObject*, GridCellData&) {};  // no texts: plain fills
  g->setChecks(3, true);
  g->Col = 2;
  g->setRow(5);
  // Cutting to 6 rows after moving to row 5 makes row 5 the last, so the background shows below it
  // at y 150.
  g->RowCount = 6;
  pixel(g, 0, 0);
  savePicture("std_grid.png");
  struct Probe {
    const char* what;
    int x, y;
    TColor rgb;
  } probes[] = {
      {"header gradient", 90, 10, static_cast<TColor>(0x808000)},
      {"plain data cell", 90, 50, static_cast<TColor>(0xFFFFFF)},
      {"checked row is drawn selected", 90, 70, static_cast<TColor>(0x00FF00)},
      {"the focused cell", 150, 110, static_cast<TColor>(0x0000FF)},
      {"the current cell's neighbour is plain", 90, 110, static_cast<TColor>(0xFFFFFF)},
      {"grid line below a data cell", 90, 41, static_cast<TColor>(0x404040)},
      {"background below the last row", 90, 150, static_cast<TColor>(0xFF00FF)},
      {"background right of the last column", 260, 50, static_cast<TColor>(0xFF00FF)},
  };
  for (const auto& p : probes) EXPECT_EQ(at(g->Left + p.x, g->Top + p.y), p.rgb) << p.what;
  // the check glyph of the checked row's fixed cell is drawn in its text colour
  bool dark = false;
  // No g offset is added here: the grid sits at the form's origin. x 20 to 39 and y 63 to 77 lie
  // in row 3's fixed cell.
  for (int x = 20; x < 40 && !dark; ++x)
    for (int y = 63; y < 78; ++y)
      if (at(x, y) == static_cast<TColor>(0x000000)) dark = true;
  EXPECT_TRUE(dark) << "the check mark of row 3";
}

}  // namespace
