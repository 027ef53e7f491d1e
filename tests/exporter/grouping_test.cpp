// Grouping, merged duplicates, counts, sums, level looks and numbers over element rows made by
// the test (no viewer).
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "exporter/exporter.h"

namespace {

using exporter::Exporter;
using Cellv = std::variant<std::monostate, const char16_t*, double, bool>;

// Fixture that fills an Exporter with columns and element rows made here, runs the grouping
// pipeline over them with build(), and renders the resulting tree with dump() so that each test
// can compare it as one string.
class Grouping : public ::testing::Test {
 protected:
  // Columns: each a (grouping, aggregation, dontDistinct) triple.
  void columns(std::initializer_list<std::tuple<bool, bool, bool>> flags) {
    // The order of the triples gives the column indexes, which row() values and the dump's cells
    // follow.
    for (auto [g, a, d] : flags) {
      auto& c = e.columns.add();
      c.grouping = g;
      c.aggregation = a;
      c.dontDistinct = d;
    }
  }
  // Each row gets one cell per column added so far, so columns() must come first. Values fill
  // cells from index 0; a std::monostate entry, or a missing trailing value, leaves its cell
  // empty.
  void row(std::uint64_t id, std::initializer_list<Cellv> values) {
    auto* r = new xls::Row(e.columns.size());
    r->objectId = id;
    r->setExpanded(true);
    std::size_t i = 0;
    for (const auto& v : values) {
      xls::Value& x = r->cells[i++].value;
      if (auto* t = std::get_if<const char16_t*>(&v)) x.setText(*t);
      if (auto* n = std::get_if<double>(&v)) x.setNumber(*n);
      if (auto* b = std::get_if<bool>(&v)) x.setBool(*b);
    }
    e.elementRows.push_back(r);
  }
  // What the run does after the element rows.
  void build() {
    // The root holds the table totals (read below as root.cells[i]), so it needs one cell per
    // column before aggregation writes into it.
    e.sheet.root.cells.assign(e.columns.size(), xls::Cell());
    // findRow in the tests reads the index built by the last step, so it works only after build().
    e.collectGroupingColumns();
    e.buildGroups(e.sheet.root, e.elementRows, 0);
    exporter::countElements(e.sheet.root);
    e.aggregate();
    exporter::numberRows(e.sheet.root, String());
    e.buildRowIndex();
  }
  // The tree as text: one line per row, "label:count:values" indented by level; sum and spacer
  // rows marked.
  std::string dump() {
    std::string out;
    // next() walks the whole tree depth first: the expected dumps list each child right after its
    // parent.
    for (Smp_Node* n = e.sheet.root.firstChild; n; n = n->next()) {
      auto* r = static_cast<xls::Row*>(n);
      auto* p = r->parentRow();
      // A row is marked "sum" or "spacer" only through its parent's summaryRow or spacerRow
      // pointer; other rows get no mark.
      std::string kind = p && p->summaryRow == r ? "sum" : p && p->spacerRow == r ? "spacer" : "";
      // Level 1 gets no indent, level 2 gets two spaces. The summary field holds the row's count,
      // which is empty for element rows.
      out += std::string(2 * (r->level - 1), ' ') + r->label.value.toText().toUtf8() + ":" +
             r->summary.value.toText().toUtf8() + ":";
      for (auto& c : r->cells) out += c.value.toText().toUtf8() + (c.highlight ? "!" : "") + "|";
      out += kind + (r->isChildrenHidden() ? " hidden" : "") + "\n";
    }
    return out;
  }
  Exporter e;
};

// Without a grouping column the rows keep their insertion order ("b" before "a"), and ExtraSpacing
// adds one spacer row at the end.
TEST_F(Grouping, WithoutGroupingColumnsRowsStayInOrder) {
  columns({{false, false, false}});
  e.ExtraSpacing = true;
  row(1, {u"b"});
  row(2, {u"a"});
  build();
  EXPECT_EQ(dump(), "1::b|\n2::a|\n::|spacer\n");
  EXPECT_EQ(e.sheet.root.summary.value.number, 2);
}

// Group "A" comes first although "B" was added first. Group rows are numbered 1, 2 and their
// children 1.1, 2.1, 2.2, and each group's count is its number of children.
TEST_F(Grouping, GroupsFollowValueOrderAndCount) {
  columns({{true, false, false}, {false, false, false}});
  row(1, {u"B", u"x"});
  row(2, {u"A", u"y"});
  row(3, {u"B", u"z"});
  build();
  EXPECT_EQ(dump(),
            "1:1:A||\n"
            "  1.1::A|y|\n"
            "2:2:B||\n"
            "  2.1::B|x|\n"
            "  2.2::B|z|\n");
  EXPECT_EQ(e.sheet.root.summary.value.number, 3);
  // The group row's value is bold and the group look is the level-1 look of the green theme.
  auto* a = static_cast<xls::Row*>(e.sheet.root.firstChild);
  EXPECT_TRUE(a->cells[0].bold);
  EXPECT_EQ(a->cells[1].themeBack, 0xDEF1EBu);
  EXPECT_EQ(a->cells[1].themeFont, 0u);
  EXPECT_EQ(a->label.borders[1], (xls::Border{2, 0x9BD7C4}));
  EXPECT_EQ(a->label.borders[3], (xls::Border{1, 0xBCE4D8}));
  // Traced: a is group A, nextRow() is group B, its first child is element 1 (2.1), and the next
  // one is element 3 (2.2).
  EXPECT_EQ(e.findRow(3), a->nextRow()->firstChildRow()->nextRow());
}

// The third column is both summed and dontDistinct, so duplicates are compared on the first two
// columns only. Rows 1 and 2 match because 0.1234561 and 0.1234564 both round to 0.123456, and the
// merged row shows 5 + 7 = 12.
TEST_F(Grouping, DistinctMergesEqualRowsOnly) {
  columns({{false, false, false}, {false, false, false}, {false, true, true}});
  e.Distinct = true;
  row(1, {u"wall", 0.1234561, 5.0});
  row(2, {u"wall", 0.1234564, 7.0});  // equal after rounding; the sum column takes no part
  row(3, {u"door", 1.0, 1.0});
  // Equal hashes, different cells: ("ab","c") and ("a","bc") hash alike but stay apart.
  row(4, {u"ab", u"c", 0.0});
  row(5, {u"a", u"bc", 0.0});
  build();
  EXPECT_EQ(dump(),
            "1:2:wall|0.123456|12| hidden\n"
            "  1.1::wall|0.123456|7|\n"
            "2:1:door|1|1| hidden\n"
            "3:1:ab|c|0| hidden\n"
            "4:1:a|bc|0| hidden\n");
  // An id that was merged away resolves to the row it joined.
  EXPECT_EQ(e.findRow(2), e.findRow(1));
  // The root count includes merged rows: 5 element rows, not 4 shown rows.
  EXPECT_EQ(e.sheet.root.summary.value.number, 5);
  // rowKey alone would merge rows 4 and 5, so the merge must also compare the cells.
  EXPECT_EQ(e.rowKey(*e.elementRows[3]), e.rowKey(*e.elementRows[4]));
}

// Numbers past 1.8e302 (six-decimal rounding once turned them into INF): each keeps its text,
// the distinct ones are no duplicates, and groups order them by value.
TEST_F(Grouping, HugeNumbersKeepTheirValueAndText) {
  // With no grouping column the rows keep their insertion order; only the second 2e303 merges into
  // the first.
  columns({{false, false, false}});
  e.Distinct = true;
  row(1, {2e303});
  row(2, {1e303});
  row(3, {2e303});
  row(4, {-1.7e308});
  build();
  EXPECT_EQ(dump(),
            "1:2:2E303| hidden\n"
            "  1.1::2E303|\n"
            "2:1:1E303| hidden\n"
            "3:1:-1.7E308| hidden\n");
  // Everything is reset so the same numbers can be grouped without Distinct.
  e.columns.clear();
  e.elementRows.clear();
  e.sheet.clear();
  e.Distinct = false;
  // Ordered by value, the groups come out as -1.7e308, 1e303, 2e303.
  columns({{true, false, false}});
  row(1, {2e303});
  row(2, {1e303});
  row(3, {-1.7e308});
  build();
  EXPECT_EQ(dump(),
            "1:1:-1.7E308|\n"
            "  1.1::-1.7E308|\n"
            "2:1:1E303|\n"
            "  2.1::1E303|\n"
            "3:1:2E303|\n"
            "  3.1::2E303|\n");
}

// Group A sums only its number, 2; the text "n/a" cannot be added, so the text is marked and so is
// the group's sum. The total, 2 + 3.5 = 5.5, carries the mark up to the root.
TEST_F(Grouping, SumsOnTopAndHighlightedTexts) {
  columns({{true, false, false}, {false, true, false}});
  row(1, {u"A", 2.0});
  row(2, {u"A", u"n/a"});
  row(3, {u"B", 3.5});
  build();
  EXPECT_EQ(dump(),
            "1:2:A|2!|\n"
            "  1.1::A|2|\n"
            "  1.2::A|n/a!|\n"
            "2:1:B|3.5|\n"
            "  2.1::B|3.5|\n");
  EXPECT_EQ(e.sheet.root.cells[1].value.number, 5.5);
  EXPECT_TRUE(e.sheet.root.cells[1].highlight);
  EXPECT_EQ(e.sheet.root.cells[1].themeBack, 0xF1D9C5u);  // the total row's light blue
}

// Both rows have the value 4 and so form one group; the group row shows their sum, 8, in place of
// the value.
TEST_F(Grouping, AnAggregatedGroupingColumnShowsTheSumOnTop) {
  columns({{true, true, false}});
  row(1, {4.0});
  row(2, {4.0});
  build();
  EXPECT_EQ(dump(), "1:2:8|\n  1.1::4|\n  1.2::4|\n");
}

// With sums below, the group row's sum cell stays empty. The 3 appears in a level-2 sum row after
// the children and again in a level-1 total row, and each sum row is followed by a spacer.
TEST_F(Grouping, SumRowsBelowWithSpacing) {
  columns({{true, false, false}, {false, true, false}});
  e.SummaryOnTop = false;
  e.ExtraSpacing = true;
  row(1, {u"A", 1.0});
  row(2, {u"A", 2.0});
  build();
  EXPECT_EQ(dump(),
            "1:2:A||\n"
            "  1.1::A|1|\n"
            "  1.2::A|2|\n"
            "  ::|3|sum\n"
            "  ::||spacer\n"
            "::|3|sum\n"
            "::||spacer\n");
  auto* group = static_cast<xls::Row*>(e.sheet.root.firstChild);
  const xls::Cell& sum = group->summaryRow->cells[1];
  EXPECT_EQ(sum.borders[1], (xls::Border{1, 0xBCE4D8}));  // the group's left border on top
  EXPECT_EQ(sum.borders[3], (xls::Border{2, 0x9BD7C4}));  // the group's top border below
  EXPECT_EQ(e.sheet.root.summaryRow->cells[1].themeBack, 0xF1D9C5u);
  EXPECT_EQ(e.sheet.root.cells[1].themeBack, 0xFFFFFFu);
}

// With no element rows the total row still appears, showing 0 in the summed column.
TEST_F(Grouping, AnEmptyTableStillGetsItsTotalRow) {
  columns({{false, true, false}});
  e.SummaryOnTop = false;
  build();
  EXPECT_EQ(dump(), "::0|sum\n");
  EXPECT_EQ(e.sheet.root.summaryRow->label.themeBack, 0xF1D9C5u);
}

// levelColor depends on Theme and level, while the static levelFontColor depends on the level
// alone. In these cases only levels 5 to 7 get a nonzero font color.
TEST_F(Grouping, LevelLooks) {
  struct Case {
    int theme, level;
    std::uint32_t color, font;
  };
  const Case cases[] = {
      {0, 1, 0xDEF1EB, 0}, {0, 4, 0x75BBA4, 0}, {0, 5, 0x3C9376, 0xFFFFFF}, {0, 7, 0x0F4433, 0xFFFFFF},
      {0, 9, 0xFFFFFF, 0}, {1, 2, 0xE4CCB8, 0}, {2, 3, 0x9496DA, 0},        {3, 6, 0x064797, 0xFFFFFF},
      {4, 0, 0xFFFFFF, 0}, {7, 1, xls::kNoColor, 0},
  };
  for (const auto& c : cases) {
    e.Theme = c.theme;
    // The theme and level are streamed so that a failing case can be told apart.
    EXPECT_EQ(e.levelColor(c.level), c.color) << c.theme << "/" << c.level;
    EXPECT_EQ(Exporter::levelFontColor(c.level), c.font) << c.level;
  }
}

}  // namespace
