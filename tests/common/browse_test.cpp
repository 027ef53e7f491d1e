// The line browser: eager and lazy filling, frame bytes split into strokes, column steps, drawing
// each row once, the key remapping and the focus colours.
#include "common/controls/browse.h"

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "grid_fixture.h"

namespace {

// Counts the rows drawn and lets the drawing be looked at.
class CountingBrowse : public MX_browse {
 public:
  using MX_browse::MX_browse;
  void draw_text(const UnicodeString& text, const TRect& rect, int col, int row) override {
    ++drawn[row];
    MX_browse::draw_text(text, rect, col, row);
  }
  std::map<int, int> drawn;
};

class Browse : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    MX_browse::reset_draw_state();
    b = place<CountingBrowse>(400, 200);
    TFont f;
    f.Height = -16;  // cells of 8 x 16 in the fixed-metric fonts
    f.Color = clBlack;
    b->Font = &f;
    b->ColorNormBkgr = clWhite;
    b->ColorNormFrgr = clBlack;
  }
  // Lines handed out by GetTextLine; asked records the rows asked for.
  void serve(std::vector<std::string> ls) {
    lines = std::move(ls);
    b->GetTextLine = [this](TObject*, int row, AnsiString& line, void*) {
      asked.push_back(row);
      if (row < 0 || row >= static_cast<int>(lines.size())) return false;
      line = AnsiString(lines[static_cast<std::size_t>(row)]);
      return true;
    };
  }
  std::string text(int row) { return AnsiString(b->GetCell(0, row)).str(); }
  std::string graph(int row) { return AnsiString(b->GetCell(1, row)).str(); }

  CountingBrowse* b = nullptr;
  std::vector<std::string> lines;
  std::vector<int> asked;
};

TEST_F(Browse, FillReadsEveryLineAndSplitsFrameBytesFromTheText) {
  serve({"\xDA\xC4\xBF", "\xB3" "ab\xB3", "\xC0\xC4\xD9"});
  b->fill(nullptr, 0);
  EXPECT_EQ(b->RowCount, 3);
  EXPECT_EQ(asked, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(text(1), " ab ");
  EXPECT_EQ(graph(1), "\xB3  \xB3");
  EXPECT_EQ(text(0), "   ");
  EXPECT_EQ(graph(2), "\xC0\xC4\xD9");
}

TEST_F(Browse, FillStopsAtAPositiveRowCount) {
  serve({"a", "b", "c", "d"});
  b->fill(nullptr, 2);
  EXPECT_EQ(b->RowCount, 2);
  EXPECT_EQ(text(1), "b");
}

TEST_F(Browse, WithoutACallbackTheOnlyLineSaysSo) {
  b->fill(nullptr, 5);
  EXPECT_EQ(b->RowCount, 1);
  EXPECT_EQ(text(0), "Brak funkcji danych !");
  b->prepare(nullptr, 10, 7);
  EXPECT_EQ(text(0), "Brak funkcji danych !");
}

TEST_F(Browse, ChangeTextMayRewriteTextAndGraphicsBeforeTheyAreStored) {
  serve({"x\xC4y"});
  b->ChangeText = [](TObject*, int, AnsiString& t, AnsiString& g) {
    t = AnsiString("T") + t;
    g = AnsiString(" ") + g;
  };
  b->fill(nullptr, 0);
  EXPECT_EQ(text(0), "Tx y");
  EXPECT_EQ(graph(0), "  \xC4 ");
}

TEST_F(Browse, FrameSetsDependOnFullGraphicsAndDrawFramesOffKeepsTheBytes) {
  struct Case {
    const char* name;
    bool full, frames;
    std::string line, text, graph;
  } cases[] = {
      {"0xB3 is a frame line in the full set", true, true, "\xB3", " ", "\xB3"},
      {"0xB3 is a letter in the short set", false, true, "\xB3", "\xB3", " "},
      {"0xEE stands for the line in the short set", false, true, "\xEE", " ", "\xEE"},
      {"0xB7 counts as a frame byte", true, true, "\xB7", " ", "\xB7"},
      {"frames off: the bytes stay in the text", true, false, "\xC4\xC4", "\xC4\xC4", ""},
  };
  for (const auto& c : cases) {
    b->FullGrahics = c.full;
    b->DrawFrames = c.frames;
    serve({c.line});
    b->fill(nullptr, 0);
    EXPECT_EQ(text(0), c.text) << c.name;
    EXPECT_EQ(graph(0), c.graph) << c.name;
  }
}

TEST_F(Browse, ColumnsAreScrollStepsAndNeverMoreThanTwenty) {
  EXPECT_EQ(b->DefaultRowHeight, 20);  // text height of "Wy" + 4
  serve({std::string(2000, 'x')});
  b->fill(nullptr, 0);
  EXPECT_EQ(b->ColCount, 20);
  EXPECT_EQ(b->DefaultColWidth, 801) << "2000 * 8 + 4 over 20 steps";
  serve({"ab"});
  b->fill(nullptr, 0);
  EXPECT_EQ(b->ColCount, 2) << "a second fill starts again from two columns";
  serve({"short", std::string(30, 'y'), "mid"});
  b->fill(nullptr, 0);
  EXPECT_EQ(b->ColCount, 13) << "(30 * 8 + 4) / 20 rounded up";
  EXPECT_EQ(b->DefaultColWidth, 20);
  EXPECT_EQ(b->widest_row(), 1);
}

// Lines are measured with the font the control has at the time, also one changed in place.
TEST_F(Browse, LinesAreMeasuredWithTheFontOfTheMoment) {
  struct Case {
    const char* name;
    int height;
    bool bold;
    int rowHeight, cols;
  } cases[] = {
      {"cells of 16 x 32", -32, false, 36, 14},  // (30 * 16 + 4) / 36 rounded up
      {"bold: one pixel wider", -32, true, 36, 15},  // (30 * 17 + 4) / 36
      {"back to 8 x 16", -16, false, 20, 13},
  };
  serve({std::string(30, 'y')});
  for (const Case& c : cases) {
    b->get_font()->Height = c.height;
    b->get_font()->Style = c.bold ? TFontStyles() << fsBold : TFontStyles();
    b->fill(nullptr, 0);
    EXPECT_EQ(b->DefaultRowHeight, c.rowHeight) << c.name;
    EXPECT_EQ(b->ColCount, c.cols) << c.name;
  }
}

// The rows end at the last line, and the scroll bar's range with them, also after a fill of
// more lines and one given a larger count.
TEST_F(Browse, FillLeavesTheRowsAndTheScrollRangeAtTheLines) {
  struct Case {
    const char* name;
    int lines, rowCount;
  } cases[] = {
      {"37 lines", 37, 0},
      {"then 5", 5, 0},
      {"a count past the lines", 37, 100},
      {"one line", 1, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> many;
    for (int i = 0; i < c.lines; ++i) many.push_back("line " + std::to_string(i));
    serve(many);
    b->fill(nullptr, c.rowCount);
    EXPECT_EQ(b->RowCount, c.lines) << c.name;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    ASSERT_TRUE(GetScrollInfo(b->Handle, SB_VERT, &si)) << c.name;
    EXPECT_EQ(si.nMax, c.lines - 1) << c.name;
    EXPECT_EQ(b->VertScrollBarVisible(), c.lines * 20 > 200) << c.name;
    EXPECT_TRUE(b->is_read(c.lines - 1)) << c.name;
    EXPECT_EQ(text(c.lines - 1), "line " + std::to_string(c.lines - 1)) << c.name;
    b->TopRow = c.lines - 1;
    EXPECT_EQ(b->TopRow, std::max(0, c.lines - b->VisibleRowCount))
        << c.name << ": the last page ends at the last line";
  }
}

// The columns cover the widest line as measured: in a proportional font thirty letters i are
// narrower than ten W, in a fixed-pitch one wider.
TEST_F(Browse, TheColumnsCoverTheWidestLineAsMeasured) {
  struct Case {
    const char* name;
    bool fixedMetrics;
    const char16_t* face;
    int widest;
  } cases[] = {
      {"fixed-metric cells", true, u"Courier New", 0},
      {"a proportional font", false, u"Tahoma", 1},
      {"a monospaced font", false, u"Courier New", 0},
  };
  const std::vector<std::string> ls = {std::string(30, 'i'), std::string(10, 'W'), "\xB3mid\xB3"};
  for (const Case& c : cases) {
    gdisim::setFixedMetricFonts(c.fixedMetrics);
    b->get_font()->Name = c.face;
    serve(ls);
    b->fill(nullptr, 0);
    TBitmap surface;
    surface.SetSize(1, 1);
    surface.Canvas->Font->Assign(b->get_font());
    int widest = 0;
    for (int r = 0; r < 3; ++r)
      widest = std::max({widest, surface.Canvas->TextWidth(UnicodeString(AnsiString(ls[r]))),
                         surface.Canvas->TextWidth(b->GetCell(0, r)),
                         surface.Canvas->TextWidth(b->GetCell(1, r))});
    const int step = surface.Canvas->TextHeight(u"Wy") + 4;
    ASSERT_EQ(b->DefaultColWidth, step) << c.name;
    EXPECT_EQ(b->ColCount, std::max(2, (widest + 4 + step - 1) / step)) << c.name;
    EXPECT_EQ(b->widest_row(), c.widest) << c.name;
  }
  gdisim::setFixedMetricFonts(true);
}

// A line length of 2^28 letters and more is measured at once, not built: its width (letters
// times the width of "W") is bounded, so the column steps stay positive and the line scrolls.
TEST_F(Browse, AnyLineLengthIsMeasuredAtOnceAndScrolls) {
  serve({"first line", "second line"});
  for (int length : {1 << 28, 1 << 30, INT_MAX}) {
    SCOPED_TRACE(length);
    b->prepare(nullptr, length, 2);
    EXPECT_EQ(b->ColCount, 20);
    EXPECT_EQ(b->DefaultColWidth, (MX_browse::kMostLineWidth + 19) / 20);
    EXPECT_GT(b->get_some_cols_width(0, b->ColCount), 0);
    b->LeftCol = 0;
    b->SetFocus();
    vclsim::pressKey(VK_RIGHT);
    EXPECT_EQ(b->LeftCol, 1) << "a step right";
    b->LeftCol = 19;
    pixel(b, 0, 0);
    EXPECT_EQ(text(0), "first line");
  }
}

TEST_F(Browse, PrepareReadsRowsWhenTheyArePaintedAndMeasuresTheLineLength) {
  std::vector<std::string> many;
  for (int i = 0; i < 100; ++i) many.push_back("line " + std::to_string(i));
  many[3] = "";
  serve(many);
  b->prepare(nullptr, 40, 100);
  EXPECT_EQ(b->RowCount, 100);
  EXPECT_TRUE(asked.empty());
  pixel(b, 1, 1);
  EXPECT_EQ(b->ColCount, 17) << "row 0 measures 40 letters W: (40 * 8 + 4) / 20 rounded up";
  ASSERT_FALSE(asked.empty());
  EXPECT_LT(asked.size(), 20u) << "only the rows in view";
  EXPECT_TRUE(b->is_read(0));
  EXPECT_FALSE(b->is_read(50));
  EXPECT_EQ(text(2), "line 2");
  lines.resize(60);  // the callback now answers false for row 60 on
  b->TopRow = 60;
  pixel(b, 1, 1);
  EXPECT_TRUE(b->is_read(60));
  EXPECT_EQ(text(60), "") << "a row the callback refuses is stored empty";
}

// A line past the grid's row limit (512 MiB with frames at the real one; here the limit is
// lowered to 10,000 characters) is shown cut where the limit falls, ends in the cut mark, and the
// lines after it are read, by fill and by the first paint after prepare alike.
TEST_F(Browse, ALinePastTheRowLimitIsShownCutAndTheRestIsRead) {
  std::string longLine(12000, 'x');
  longLine[0] = '\xC4';
  longLine[4997] = '\xC4';  // under the mark: no stroke there
  struct Case {
    const char* name;
    bool frames, lazy, changeText;  // changeText: a ChangeText that sees the line whole first
    std::size_t kept;
  } cases[] = {
      {"filled, with frames", true, false, false, 5000},
      {"prepared and painted, with frames", true, true, false, 5000},
      {"filled, without frames", false, false, false, 10000},
      {"filled, with frames, seen by ChangeText", true, false, true, 5000},
      {"filled, without frames, seen by ChangeText", false, false, true, 10000},
  };
  for (const Case& c : cases) {
    b->setMostRowBytes(20000);
    b->DrawFrames = c.frames;
    std::vector<std::size_t> seen;
    b->ChangeText = nullptr;
    if (c.changeText) b->ChangeText = [&](TObject*, int, AnsiString& t, AnsiString&) { seen.push_back(t.str().size()); };
    serve({"first", longLine, "after"});
    if (c.lazy) {
      b->prepare(nullptr, 40, 3);
      ASSERT_NO_THROW(pixel(b, 1, 1)) << c.name;
    } else {
      ASSERT_NO_THROW(b->fill(nullptr, 0)) << c.name;
    }
    EXPECT_EQ(b->RowCount, 3) << c.name;
    EXPECT_EQ(text(2), "after") << c.name << ": the rest is read";
    EXPECT_FALSE(b->is_cut(0)) << c.name;
    ASSERT_TRUE(b->is_cut(1)) << c.name;
    const std::string t = text(1);
    ASSERT_EQ(t.size(), c.kept) << c.name;
    EXPECT_EQ(t.substr(c.kept - 5), "[...]") << c.name;
    EXPECT_EQ(t.substr(1, 100), longLine.substr(1, 100)) << c.name << ": the line's start";
    if (c.frames) {
      const std::string g = graph(1);
      ASSERT_EQ(g.size(), c.kept) << c.name;
      EXPECT_EQ(g[0], '\xC4') << c.name;
      EXPECT_EQ(g.substr(c.kept - 5), "     ") << c.name;
    }
    if (c.changeText) EXPECT_EQ(seen, (std::vector<std::size_t>{5, 12000, 5})) << c.name;
    serve({"short"});
    b->fill(nullptr, 0);
    EXPECT_FALSE(b->is_cut(1)) << c.name << ": a new fill forgets the cut";
  }
}

// After a long line the browser gives its memory back once a small file is shown: the long
// line's row when the new file ends before it; the grid's scratch buffers never held the line
// (its row is built in memory of its own).
TEST_F(Browse, ALongLineLeavesNoMemoryOnceASmallFileIsShown) {
  serve({"a", "b", std::string(3000000, 'x') + "\xC4\xC4"});
  b->fill(nullptr, 0);
  EXPECT_LE(b->scratchBytes() + TStringGrid::sharedScratchBytes(), 128u * 1024) << "the long line is built in its row";
  EXPECT_GE(b->textBytes(), 4 * 3000000u);
  serve({"small"});
  b->fill(nullptr, 0);
  EXPECT_EQ(text(0), "small");
  EXPECT_LE(b->scratchBytes() + TStringGrid::sharedScratchBytes(), 128u * 1024);
  EXPECT_LE(b->textBytes(), 2u << 20) << "one block of short rows at most";
  b->RowCount = 3;
  EXPECT_TRUE(text(2).empty()) << "the old line does not come back";
}

TEST_F(Browse, TheFirstPaintAfterPrepareDrawsTheRowsWhole) {
  serve(std::vector<std::string>(5, std::string(45, '\xC4')));  // horizontal lines, 45 characters
  b->prepare(nullptr, 45, 5);
  EXPECT_TRUE(asked.empty()) << "nothing is read before the paint";
  const int x = 44 * 8 + 4;  // the middle of the last character
  ASSERT_LT(x, b->ClientWidth);
  pixel(b, 0, 0);  // one paint
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(at(b->Left + x, b->Top + row * 20 + 10), clBlack) << "row " << row << " drawn to its end";
  EXPECT_EQ(b->ColCount, 19) << "(45 * 8 + 4) / 20 rounded up, set by prepare";
  savePicture("browse_first_paint.png");
}

TEST_F(Browse, ALongLineScrolledFarRightShowsTheCharactersInTheWindow) {
  std::string line(2000, ' ');
  line[1401] = '\xC4';  // from x -6: its right end shows at the left edge
  line[1414] = '\xC4';  // from x 98
  line[1420] = 'A';     // from x 146, its ink from x 148
  line[1470] = '\xC4';  // from x 546: outside the window
  serve({line});
  b->fill(nullptr, 0);
  ASSERT_EQ(b->DefaultColWidth, 801);
  b->LeftCol = 14;  // 14 * 801 pixels to the left
  ASSERT_EQ(b->LeftCol, 14);
  pixel(b, 0, 0);
  EXPECT_EQ(at(b->Left + 0, b->Top + 10), clBlack) << "the character cut by the left edge";
  EXPECT_EQ(at(b->Left + 98, b->Top + 10), clBlack);
  EXPECT_EQ(at(b->Left + 105, b->Top + 10), clBlack);
  EXPECT_EQ(at(b->Left + 149, b->Top + 5), clBlack) << "the letter";
  EXPECT_EQ(at(b->Left + 120, b->Top + 10), clWhite);
}

TEST_F(Browse, EachVisibleRowIsDrawnOnceAcrossItsCells) {
  serve({"one", "two", "three"});
  b->fill(nullptr, 0);
  b->ColCount = 6;
  pixel(b, 1, 1);
  EXPECT_EQ(b->drawn, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}}));
}

// The strokes of a frame character are drawn in its character cell: 8 wide (x 0 to 7 for the
// first character), 16 + 3 high from the row's top, the centre at (4, 10).
TEST_F(Browse, FrameCharactersAreDrawnAsStrokes) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<std::pair<TPoint, bool>> inked;  // point of the first cell: stroke colour or not
  } cases[] = {
      {"horizontal line", "\xC4", {{{0, 10}, true}, {{7, 10}, true}, {{4, 3}, false}, {{4, 17}, false}}},
      {"vertical line", "\xB3", {{{4, 0}, true}, {{4, 19}, true}, {{0, 10}, false}, {{7, 10}, false}}},
      {"top left corner", "\xDA", {{{7, 10}, true}, {{4, 19}, true}, {{0, 10}, false}, {{4, 2}, false}}},
      {"double horizontal: lines above and below the centre", "\xCD",
       {{{1, 9}, true}, {{1, 11}, true}, {{1, 10}, false}}},
      {"full block", "\xDB", {{{0, 0}, true}, {{6, 18}, true}}},
      {"left half block", "\xDD", {{{0, 5}, true}, {{3, 5}, true}, {{6, 5}, false}}},
      {"0xB7 draws nothing", "\xB7", {{{4, 10}, false}, {{0, 10}, false}}},
  };
  for (const auto& c : cases) {
    serve({c.line});
    b->fill(nullptr, 0);
    MX_browse::reset_draw_state();
    for (const auto& [p, ink] : c.inked)
      EXPECT_EQ(pixel(b, p.X, p.Y), ink ? clBlack : clWhite) << c.name << " at " << p.X << "," << p.Y;
  }
  savePicture("browse_frames.png");
}

TEST_F(Browse, TextIsDrawnFromTheLeftOfTheScrolledLine) {
  serve({"A" + std::string(100, ' ')});
  b->fill(nullptr, 0);
  EXPECT_EQ(pixel(b, 3, 5), clBlack) << "the letter from x 2, row 2 of its cell";
  b->LeftCol = 1;
  MX_browse::reset_draw_state();
  EXPECT_EQ(pixel(b, 3, 5), clWhite) << "scrolled one step to the left";
}

TEST_F(Browse, KeysScrollTheViewInsteadOfMovingACursor) {
  std::vector<std::string> many(50, std::string(100, 'z'));
  serve(many);
  b->fill(nullptr, 0);
  b->SetFocus();
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(b->TopRow, 1);
  EXPECT_EQ(b->Row, 0) << "the current row went to the top row, then the view scrolled";
  vclsim::pressKey(VK_RIGHT);
  EXPECT_EQ(b->LeftCol, 1);
  vclsim::pressKey(VK_LEFT);
  vclsim::pressKey(VK_LEFT);
  EXPECT_EQ(b->LeftCol, 0);
  b->LeftCol = b->ColCount - 1;
  const int last = b->LeftCol;
  vclsim::pressKey(VK_RIGHT);
  EXPECT_EQ(b->LeftCol, last) << "no step right once the rest fits";
}

TEST_F(Browse, TheFocusSwitchesToTheActiveColours) {
  b->ColorActvBkgr = clYellow;
  b->ColorActvFrgr = clRed;
  EXPECT_EQ(b->Color, clWhite);
  b->SetFocus();
  vclsim::processMessages();
  EXPECT_EQ(b->Color, clYellow);
  EXPECT_EQ(b->Font->Color, clRed);
}

}  // namespace
