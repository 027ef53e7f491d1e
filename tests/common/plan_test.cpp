// The schedule chart: rebuilds from the tree, the calendar of day indexes, coordinates and
// ranges, the column layout, labels, painting, and the mouse, keys and editors.
#include "common/controls/plan.h"

#include "common/controls/buttons.h"
#include "common/controls/column_dialog.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <functional>
#include <new>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grid_fixture.h"

using namespace MX;

namespace {

// The node's key is what the plan uses to find a selected row and work again after a rebuild, and
// it also picks the node's works from the fixture's map.
struct Node : Smp_Node_Ex {
  explicit Node(int k, std::string n) : name(std::move(n)) { key = k; }
  std::string name;
};

class Plan : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    // The plan fills most of the form. The later x and y tests depend on its 680 by 300 bounds.
    form->SetBounds(0, 0, 700, 330);
    plan = new TPlan(form);
    plan->Parent = form;
    plan->SetBounds(0, 0, 680, 300);
    // A fixed font height keeps the measured column widths and label fits the same on every run.
    TFont f;
    f.Height = -12;
    plan->Font = &f;
    // Id 40, Name 120 and Days 60 give the grid width of 220 that the coordinate test asserts.
    // Name draws the tree and has a text editor; Days has a number editor.
    TColumn* c0 = plan->Columns->Add();
    c0->Caption = u"Id";
    c0->Width = 40;
    TColumn* c1 = plan->Columns->Add();
    c1->Caption = u"Name";
    c1->Width = 120;
    c1->DrawTree = true;
    c1->Editor = etText;
    TColumn* c2 = plan->Columns->Add();
    c2->Caption = u"Days";
    c2->Width = 60;
    c2->Editor = etNumber;
    // Days 0 to 200 form the default range that the scroll and drag tests clamp against.
    plan->setDayRange(0, 200);
    // Rows whose node key has no entry in the map keep no works.
    plan->OnGetWorks = [this](TObject*, TRow* row) {
      auto it = works.find(row->node->key);
      if (it != works.end()) row->works = it->second;
    };
    // Column index 1 shows the node's name, and index 2 shows ten times its key, for example "120"
    // for key 12.
    plan->OnCellSetData = [this](TObject*, TCell& cell) {
      auto* n = static_cast<Node*>(cell.row->node);
      if (cell.column->GetIndex() == 1) cell.text = UnicodeString::fromUtf8(n->name);
      if (cell.column->GetIndex() == 2) cell.text = IntToStr(n->key * 10);
    };
  }
  void TearDown() override {
    // The form owns the plan, so only the pointer is cleared here.
    plan = nullptr;
    GridTest::TearDown();
  }
  // Roots 1..n, each with two children (keys 10k + 1, 10k + 2), collapsed unless expanded.
  Node* build(int roots, bool expanded = false) {
    // Replacing the pointer destroys the previous tree, which is how the rebuild tests free the
    // old nodes. recount is called once the tree is complete.
    tree = std::make_unique<Smp_Tree>();
    for (int k = 1; k <= roots; ++k) {
      auto* r = new Node(k, "task " + std::to_string(k));
      tree->addRoot(r);
      r->addLastChild(new Node(10 * k + 1, "sub " + std::to_string(k) + ".1"));
      r->addLastChild(new Node(10 * k + 2, "sub " + std::to_string(k) + ".2"));
      r->setExpanded(expanded);
    }
    tree->recount();
    return static_cast<Node*>(tree->first);
  }
  // The node keys of the plan's rows, in row order.
  std::vector<int> rowKeys() {
    std::vector<int> out;
    for (TRow* r : plan->rows().rows) out.push_back(r->node->key);
    return out;
  }
  // Paints the plan and reads one pixel, so it costs one paint for each pixel read.
  TColor at(int x, int y) { return pixel(plan, x, y); }
  // A picture of the plan read by shot(): one paint for many pixels.
  void paintOnce() { pixel(plan, 0, 0); }
  // Reads the picture from the last paint, shifted by the plan's position on the form.
  TColor shot(int x, int y) { return picture.Canvas->Pixels[plan->Left + x][plan->Top + y]; }
  // Pixels darker than mid grey (text) in a rectangle of the last picture.
  int inked(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const TColor c = picture.Canvas->Pixels[plan->Left + x][plan->Top + y];
        if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100) ++n;
      }
    return n;
  }
  // The two line colours of the scale: dark for the ends of the bigger units and light for the
  // smaller ones.
  TColor darkLine() const { return ColorToRGB(shadeColor(plan->Colors->GradientHi, -15)); }
  TColor lightLine() const { return ColorToRGB(plan->Colors->GradientHi); }

  TPlan* plan = nullptr;
  std::unique_ptr<Smp_Tree> tree;
  std::map<int, std::vector<TWork>> works;
};

// A work from day start to day end. The plan tests set kind, deadline and the other fields on the
// returned copy.
TWork work(int start, int end, TColor color = clBlue, int key = 0) {
  TWork w;
  w.start = start;
  w.end = end;
  w.color = color;
  w.key = key;
  return w;
}

TEST_F(Plan, RowsFollowTheTreeInDisplayOrderAndTheOwnerMayHideNodes) {
  // build(3) gives roots 1, 2 and 3, with children 11, 12, 21, 22, 31 and 32. Only root 2 is
  // opened, and the owner hides 22, so the rows are 1, 2, 21 and 3.
  Node* first = build(3);
  static_cast<Node*>(first->nextSibling)->setExpanded(true);
  plan->OnGetNodeVisible = [](TObject*, Smp_Node_Ex* n, bool& visible) { visible = n->key != 22; };
  plan->setRootNode(first);
  EXPECT_EQ(rowKeys(), (std::vector<int>{1, 2, 21, 3}));
  // setHidden on 11 drops it, and opening root 1 brings in 12. The rebuild gives 1, 12, 2, 21 and
  // 3.
  first->firstChild->setHidden(true);
  first->setExpanded(true);
  plan->setRootNode(first);
  EXPECT_EQ(rowKeys(), (std::vector<int>{1, 12, 2, 21, 3}));
  EXPECT_EQ(plan->selectedRow()->node->key, 1) << "no row was selected: the first one is";
  EXPECT_EQ(plan->selectedColumn(), plan->Columns->column(1)) << "the first navigable column";
}

TEST_F(Plan, ARebuildKeepsTheSelectionByNodeKeyAndWorkKey) {
  works[2] = {work(3, 8, clBlue, 7), work(10, 12, clRed, 9)};
  plan->setRootNode(build(3));
  // Row 1 has key 2. Its second work has key 9, so these keys are what the rebuild must find
  // again.
  plan->selectCell(plan->rows().at(1), plan->Columns->column(2));
  plan->selectWork(&plan->rows().at(1)->works[1]);
  // The new nodes are different objects with the same keys. Only the keys can bring back the row,
  // the work and the column.
  plan->setRootNode(build(3));  // new node objects with the same keys
  ASSERT_TRUE(plan->selectedRow());
  EXPECT_EQ(plan->selectedRow()->node->key, 2);
  ASSERT_TRUE(plan->selectedWork());
  EXPECT_EQ(plan->selectedWork()->key, 9);
  EXPECT_EQ(plan->selectedColumn(), plan->Columns->column(2));
}

TEST_F(Plan, NoFirstNodeLeavesItEmptyFiresNothingAndKeepsTheColumn) {
  plan->setRootNode(build(2));
  plan->selectCell(plan->rows().at(0), plan->Columns->column(2));
  int events = 0;
  // The handlers are replaced after the first build, so any call made while setting a null root
  // would be counted.
  plan->OnGetWorks = [&](TObject*, TRow*) { ++events; };
  plan->OnGetLinks = [&](TObject*, TLinks&) { ++events; };
  plan->setRootNode(nullptr);
  EXPECT_EQ(plan->rows().count(), 0);
  EXPECT_TRUE(plan->links().empty());
  EXPECT_EQ(events, 0);
  EXPECT_EQ(plan->selectedColumn(), plan->Columns->column(2));
  EXPECT_EQ(at(400, 150), clWhite) << "an empty plan paints the blank area below its header";
  // One pixel above the header's bottom, the dark line still closes the chart although there are
  // no rows.
  EXPECT_EQ(at(400, TColumns::headerHeight - 1), darkLine()) << "and closes the chart under the scale";
}

TEST_F(Plan, TheCalendarOfDayIndexes) {
  // With start 0 (numbered), weeks are 7 days, months 28 and quarters 84, so the ends fall on days
  // 6, 27 and 83. In both modes a working day follows the day index mod 7, with 5 and 6 off, not
  // dayOfWeek: dated day 3 has weekday 6 yet is working, and day 89 (89 mod 7 = 5) is not.
  struct Case {
    const char* name;
    double start;
    int day;
    int dow;
    bool week, month, quarter, working;
  } cases[] = {
      {"numbered: day 0 is a Monday", 0, 0, 0, false, false, false, true},
      {"numbered: day 6 ends a week", 0, 6, 6, true, false, false, false},
      {"numbered: day 5 is not a working day", 0, 5, 5, false, false, false, false},
      {"numbered: day 27 ends a month", 0, 27, 6, true, true, false, false},
      {"numbered: day 55 ends a month", 0, 55, 6, true, true, false, false},
      {"numbered: day 83 ends a quarter", 0, 83, 6, true, true, true, false},
      {"numbered: day 167 ends a quarter", 0, 167, 6, true, true, true, false},
      // 2026-01-01 is a Thursday; working days still count from day 0.
      {"dated: day 0 is a Thursday", 46023, 0, 3, false, false, false, true},
      {"dated: day 3 is a Sunday", 46023, 3, 6, true, false, false, true},
      {"dated: day 5 is not a working day", 46023, 5, 1, false, false, false, false},
      {"dated: 31 January ends a month", 46023, 30, 5, false, true, false, true},
      {"dated: 31 March ends a quarter", 46023, 89, 1, false, true, true, false},
      {"dated: 30 April ends a month, not a quarter", 46023, 119, 3, false, true, false, true},
  };
  for (const auto& c : cases) {
    plan->startDate = c.start;
    EXPECT_EQ(plan->dayOfWeek(c.day), c.dow) << c.name;
    EXPECT_EQ(plan->endsWeek(c.day), c.week) << c.name;
    EXPECT_EQ(plan->endsMonth(c.day), c.month) << c.name;
    EXPECT_EQ(plan->endsQuarter(c.day), c.quarter) << c.name;
    EXPECT_EQ(plan->isWorkingDay(c.day), c.working) << c.name;
  }
  // OnWorkingDay overrides the rule in both directions: day 0 becomes free, and day 5 becomes
  // working.
  plan->OnWorkingDay = [](TObject*, int d) { return d != 0; };
  EXPECT_FALSE(plan->isWorkingDay(0));
  EXPECT_TRUE(plan->isWorkingDay(5));
}

TEST_F(Plan, CoordinatesAndTheirClamps) {
  // Twenty collapsed roots give twenty rows, enough to test the rows beyond the client.
  plan->setRootNode(build(20));
  const int G = plan->gridWidth();
  ASSERT_EQ(G, 220);
  // dayToX(d) is G + 20 + 19 * d: a 20 px margin, then 19 px a day. It is clamped to G - 20 on the
  // left and to ClientWidth + 20 on the right, so day 3 lies at G + 77.
  struct Case {
    const char* name;
    int day, x;
  } cases[] = {
      {"day 0 after the margin", 0, G + 20},
      {"day 3", 3, G + 20 + 3 * 19},
      {"far left is clamped to the grid less the margin", -100, G - 20},
      {"far right is clamped past the client", 1000, plan->ClientWidth + 20},
  };
  for (const auto& c : cases) EXPECT_EQ(plan->dayToX(c.day), c.x) << c.name;
  // xToDay floors (x - G - 20) / 19: 18 px into the chart is still day 0, 19 px is day 1, and 1 px
  // before the margin's end is day -1, not 0.
  EXPECT_EQ(plan->xToDay(G + 20), 0);
  EXPECT_EQ(plan->xToDay(G + 20 + 18), 0);
  EXPECT_EQ(plan->xToDay(G + 20 + 19), 1);
  EXPECT_EQ(plan->xToDay(G + 19), -1) << "floored, not truncated";
  // Row 0 starts at y 50 and rows are 24 px high, so y 74 is row 1 and y 49 is above every row. A
  // far row is clamped to ClientHeight + 10.
  EXPECT_EQ(plan->rowToY(0), 50);
  EXPECT_EQ(plan->rowToY(1000), plan->ClientHeight + 10);
  EXPECT_EQ(plan->yToRowIndex(49), -1);
  EXPECT_EQ(plan->yToRowIndex(50 + 24), 1);
  EXPECT_EQ(plan->rowAt(49), nullptr);
  // A point past the grid's width is in the chart and has no column; x 100 falls in Name, which
  // spans 40 to 160.
  EXPECT_EQ(plan->columnAt(G + 1), nullptr);
  EXPECT_EQ(plan->columnAt(100), plan->Columns->column(1));
  // Hiding Id shrinks the grid to 180, and x 10 now falls in Name.
  plan->Columns->column(0)->Visible = false;
  EXPECT_EQ(plan->gridWidth(), 180);
  EXPECT_EQ(plan->columnAt(10), plan->Columns->column(1));
  // A milestone from day 4 to day 4 still covers its 19 px day, plus 1 px, so the rect is 20 px
  // wide.
  TWork m = work(4, 4);
  m.row = plan->rows().at(0);
  const TRect r = plan->workRect(m);
  EXPECT_EQ(r.Right - r.Left, 19 + 1) << "a milestone is one day wide";
}

TEST_F(Plan, RangesFollowTheClientAndScrollCodesStayInside) {
  plan->setRootNode(build(30));
  // The shown rows run from first to last, with last = (ClientHeight - 50) / 24. If the client
  // were 290 px high, that would be 10 rows.
  TRowRange& rows = plan->rows().range;
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.last, (plan->ClientHeight - 50) / 24);
  const int page = rows.last - rows.first;
  // The cases are cumulative. Page down moves by page + 1, so it goes from 1 to page + 2. Bottom
  // stops where a whole page still shows (30 - page), and the following line down stays there.
  struct Case {
    const char* name;
    int code, pos, first;
  } cases[] = {
      {"line down", SB_LINEDOWN, 0, 1},
      {"page down", SB_PAGEDOWN, 0, 1 + page + 1},
      {"bottom stops a page before the end", SB_BOTTOM, 0, 30 - page},
      {"line down at the end stays", SB_LINEDOWN, 0, 30 - page},
      {"thumb", SB_THUMBPOSITION, 7, 7},
      {"page up", SB_PAGEUP, 0, 0},
      {"top", SB_TOP, 0, 0},
      {"line up at the top stays", SB_LINEUP, 0, 0},
  };
  for (const auto& c : cases) {
    rows.scroll(c.code, c.pos);
    EXPECT_EQ(rows.first, c.first) << c.name;
  }
  TDays& days = plan->days();
  // The days scroll to the range's end. A negative thumb position is clamped to the range's first
  // day, and a range of one day leaves first at 0.
  days.scroll(SB_BOTTOM, 0);
  EXPECT_EQ(days.last, 200);
  days.scroll(SB_THUMBPOSITION, -50);
  EXPECT_EQ(days.first, 0);
  plan->setDayRange(0, 0);
  EXPECT_EQ(days.first, 0) << "a day range narrower than the chart";
}

// A drag of a thumb reaches every row and day: the scroll message carries 16 bits of the position,
// the bar's track position all of it.
TEST_F(Plan, DraggingAThumbShowsTheRowsAndDaysItIsDraggedTo) {
  // 40,000 collapsed roots give 40,000 rows, which, like the 3,000,000 days, is more than 16 bits
  // hold.
  plan->setRootNode(build(40000));
  plan->setDayRange(0, 3000000);
  TRowRange& rows = plan->rows().range;
  TDays& days = plan->days();
  struct Case {
    const char* name;
    TScrollRange& range;
    int pos, first, last;  // -1: any
  } cases[] = {
      {"40,000 rows, the middle", rows, 20000, 20000, -1},
      {"40,000 rows, the end", rows, 40000, -1, 40000},
      {"3,000,000 days, the middle", days, 1500000, 1500000, -1},
      {"3,000,000 days, the end", days, 3000000, -1, 3000000},
      {"3,000,000 days, back to the start", days, 0, 0, -1},
  };
  for (const Case& c : cases) {
    // dragScrollThumb must succeed on the plan's window for the range's bar before the range is
    // read.
    ASSERT_TRUE(winsim::dragScrollThumb(plan->Handle, c.range.bar, c.pos)) << c.name;
    if (c.first >= 0) {
      EXPECT_EQ(c.range.first, c.first) << c.name;
    }
    if (c.last >= 0) {
      EXPECT_EQ(c.range.last, c.last) << c.name;
    }
  }
}

// Wide charts at many days a unit show more days than an int counts: the range is computed in
// 64 bits and bounded, never wrapping to a last day before the first.
TEST_F(Plan, ExtremeZoomOutsKeepTheDayRangeInOrderAndBounded) {
  plan->setRootNode(build(3));
  struct Case {
    const char* name;
    int minDay, maxDay, daysPerUnit, pixelsPerUnit, width;
  } cases[] = {
      {"10,000,000 days a unit", 0, 2000000000, 10000000, 19, 680},
      {"1,000,000 days a unit in a wide window", 0, 2000000000, 1000000, 19, 2500},
      {"the widest range at the most days a unit", INT_MIN, INT_MAX, INT_MAX, 1, 2500},
      {"a small range", 0, 200, INT_MAX, 1, 680},
  };
  TDays& days = plan->days();
  for (const Case& c : cases) {
    plan->Width = c.width;
    plan->setDayRange(c.minDay, c.maxDay);
    plan->setScale(1, c.daysPerUnit, c.pixelsPerUnit);
    // The days that the chart's pixels cover, computed in 64 bits: chart pixels times days a unit,
    // divided by pixels a unit. At INT_MAX days a pixel over some two thousand pixels, that is
    // trillions of days, far past an int.
    const long long span = static_cast<long long>(plan->ClientWidth - plan->gridWidth() - days.chartMargin) *
                           c.daysPerUnit / c.pixelsPerUnit;
    // Every scroll code is given INT_MAX as its position. After each one, the first day must stay
    // within the range and the bound, and the last day must be first plus the span, capped at
    // dayBound.
    for (int code : {SB_TOP, SB_PAGEDOWN, SB_LINEDOWN, SB_BOTTOM, SB_PAGEUP, SB_LINEUP, SB_THUMBPOSITION}) {
      days.scroll(code, INT_MAX);
      EXPECT_LE(days.first, days.last) << c.name << " " << code;
      EXPECT_GE(days.first, std::max(c.minDay, -TDays::dayBound)) << c.name << " " << code;
      EXPECT_EQ(days.last, std::min<long long>(days.first + span, TDays::dayBound)) << c.name << " " << code;
    }
    // xToDay of any x, even INT_MAX or INT_MIN, stays within plus or minus dayBound. Painting each
    // case must also complete.
    EXPECT_GE(plan->xToDay(plan->ClientWidth), days.first) << c.name;
    EXPECT_LE(plan->xToDay(INT_MAX), TDays::dayBound) << c.name;
    EXPECT_GE(plan->xToDay(INT_MIN), -TDays::dayBound) << c.name;
    paintOnce();
  }
  // At INT_MAX pixels a day, 2^40 days times the pixels a unit exceeds 64 bits, and the x is still
  // clamped to the usual edges.
  plan->setScale(1, 1, INT_MAX);
  EXPECT_EQ(plan->dayToX(1LL << 40), plan->ClientWidth + 20) << "a product past 64 bits";
  EXPECT_EQ(plan->dayToX(-(1LL << 40)), plan->gridWidth() - 20);
  // With 1,000,000 days a 19 px unit and day 1000 at the chart's left, three units on is day
  // 3,001,000. One pixel before is -1,000,000 / 19 = -52,631.6 days, floored to 1000 - 52,632.
  plan->setScale(1, 1000000, 19);
  plan->setDayRange(0, 2000000000);
  days.setPosition(1000);
  EXPECT_EQ(plan->xToDay(plan->gridWidth() + 20 + 19 * 3), 1000 + 3000000) << "three units on, floored";
  EXPECT_EQ(plan->xToDay(plan->gridWidth() + 20 - 1), 1000 - 52632) << "a pixel before day first";
  // A bar over the whole range, filled a pixel column at a time: no column is left out.
  works[1] = {work(0, 2000000000, clBlue)};
  plan->setRootNode(build(3));
  paintOnce();
  const TColor blue = ColorToRGB(clBlue), free = ColorToRGB(mixColors(clBlue, clWhite, 0));
  int filled = 0;
  for (int x = plan->gridWidth() + 20; x < plan->ClientWidth - 1; ++x) {
    const TColor p = shot(x, plan->rowToY(0) + 12);
    filled += p == blue || p == free;
  }
  EXPECT_EQ(filled, plan->ClientWidth - 1 - plan->gridWidth() - 20);
}

// A unit wider than an int holds seven times: the scale bounds it, and the day scale paints
// one that is set past the bound all the same (the sanitizer build aborts on a wrapped int).
TEST_F(Plan, UnitsOfHundredsOfMillionsOfPixelsPaintWithoutWrapping) {
  plan->setRootNode(build(3));
  TDays& days = plan->days();
  // Each value is clamped to pixelsBound, and a single day then fills the chart, so first equals
  // last.
  for (int P : {TDays::pixelsBound, 306783379, INT_MAX}) {
    plan->setScale(1, 1, P);
    EXPECT_EQ(days.pixelsPerUnit, TDays::pixelsBound) << P;
    EXPECT_EQ(days.last, days.first) << P << ": one day fills the chart";
  }
  for (int first : {0, 5}) {  // a Monday and a Saturday at the chart's left
    days.setPosition(first);
    // Set directly, past the bound that setScale would apply, so that painting must cope with a
    // unit of INT_MAX pixels.
    days.pixelsPerUnit = INT_MAX;
    paintOnce();
    // The lower band holds the day's ground (lighter on the weekend), the upper one the week's.
    EXPECT_EQ(shot(plan->ClientWidth - 5, 40) == ColorToRGB(clWhite), first == 0) << first;
    EXPECT_EQ(shot(plan->ClientWidth - 5, 5), ColorToRGB(clWhite)) << first;
  }
}

// A day range that ends at the bound of the days scrolls to a whole page at its end.
TEST_F(Plan, ARangeEndingAtTheBoundShowsAWholePageAtItsEnd) {
  plan->setRootNode(build(3));
  TDays& days = plan->days();
  plan->setDayRange(TDays::dayBound - 1000, TDays::dayBound);
  // The whole days that the chart's pixels hold at the current unit, in integer division.
  auto span = [&] { return (plan->ClientWidth - plan->gridWidth() - days.chartMargin) / days.pixelsPerUnit; };
  struct Case {
    const char* name;
    std::function<void()> act;
  } cases[] = {
      {"scrolled to the end", [&] { days.scroll(SB_BOTTOM, 0); }},
      {"a narrower unit at the end", [&] { plan->setScale(1, 1, 10); }},
      {"straight to the last day", [&] { days.setPosition(TDays::dayBound); }},
      {"a wider window at the end", [&] { plan->Width = plan->Width + 200; }},
      {"the thumb at the last day", [&] { days.scroll(SB_THUMBPOSITION, TDays::dayBound); }},
  };
  // After each act, which builds on the previous ones, the view must end exactly at dayBound and
  // still show a whole page of span days.
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(days.last, TDays::dayBound) << c.name;
    EXPECT_EQ(days.last - days.first, span()) << c.name;
  }
}

TEST_F(Plan, ColumnWidthsFollowCaptionAndMaskAndTheLayoutValue) {
  // A new column takes its width from its caption, a set Mask widens it, and a fixedWidth
  // overrides both.
  TColumn* c = plan->Columns->Add();
  c->Caption = u"abc";
  const int w3 = c->Width;
  c->Mask = u"0000000000";
  EXPECT_GT(c->Width, w3) << "the wider of caption and mask";
  c->fixedWidth = 33;
  c->Caption = u"x";
  EXPECT_EQ(c->Width, 33);
  // After hiding id 3, setting Name to 99 and moving Days to index 0, the order is Days, Id, Name,
  // abc.
  plan->Columns->column(3)->Visible = false;
  plan->Columns->column(1)->Width = 99;
  plan->Columns->column(2)->SetIndex(0);
  // One 12-byte record per column id, with three 4-byte fields: index, width and visibility.
  // field() reads a field's low two bytes, least significant first, which is enough for these
  // small values.
  const std::vector<std::uint8_t> bytes = plan->Columns->layoutBytes();
  ASSERT_EQ(bytes.size(), 4u * 12);
  auto field = [&](int id, int f) {
    return static_cast<int>(bytes[id * 12 + f * 4] | bytes[id * 12 + f * 4 + 1] << 8);
  };
  EXPECT_EQ(field(0, 0), 1) << "column id 0 now sits at index 1";
  EXPECT_EQ(field(2, 0), 0);
  EXPECT_EQ(field(1, 1), 99);
  EXPECT_EQ(field(3, 2), 0) << "hidden";
  EXPECT_EQ(field(0, 2), 1);
  // The layout is saved under the name and loaded back after the order and a width were changed;
  // loading must reproduce the same bytes.
  plan->layoutName = u"plan.test";
  plan->Columns->saveLayout(u"plan.test");
  plan->Columns->column(0)->SetIndex(3);
  plan->Columns->column(1)->Width = 50;
  EXPECT_TRUE(plan->Columns->loadLayout(u"plan.test"));
  EXPECT_EQ(plan->Columns->layoutBytes(), bytes);
  // An empty value, a size that is not a multiple of 12, and two records of zero widths are each
  // refused and leave the layout untouched.
  struct Bad {
    const char* name;
    std::vector<std::uint8_t> value;
  } bad[] = {
      {"empty", {}},
      {"not whole records", std::vector<std::uint8_t>(13, 0)},
      {"widths below the minimum", std::vector<std::uint8_t>(24, 0)},
  };
  for (const auto& b : bad) EXPECT_FALSE(plan->Columns->applyLayoutBytes(b.value)) << b.name;
  EXPECT_EQ(plan->Columns->layoutBytes(), bytes) << "a damaged value changes nothing";
  // Loading a name that was never saved returns false.
  EXPECT_FALSE(plan->Columns->loadLayout(u"no.such.layout"));
}

TEST_F(Plan, ScaleLabels) {
  struct Case {
    const char* name;
    bool numbered;
    int P;
    // Each label lambda writes its label into the string and returns 0; having no captures, the
    // lambdas convert to this pointer type.
    int (*fn)(TPlan*, int, UnicodeString&);
    int day;
    const char16_t* text;
  };
  auto week = [](TPlan* p, int d, UnicodeString& s) { s = p->weekLabel(d); return 0; };
  auto dayName = [](TPlan* p, int d, UnicodeString& s) { s = p->dayNameLabel(d); return 0; };
  auto month = [](TPlan* p, int d, UnicodeString& s) { s = p->monthLabel(d); return 0; };
  auto quarter = [](TPlan* p, int d, UnicodeString& s) { s = p->quarterLabel(d); return 0; };
  auto dayNo = [](TPlan* p, int d, UnicodeString& s) { s = p->dayNumberLabel(d); return 0; };
  // The pixels a day decide the label's length: the same week 2 is a bare number at 9 px, a short
  // label at 12 and a long one at 14. The last two cases read calendar labels from a dated start.
  const Case cases[] = {
      {"the week from day 0 is week 1", true, 9, week, 0, u"1"},
      {"week 2 from day 7", true, 9, week, 7, u"2"},
      {"short week label", true, 12, week, 7, u"2. tyd."},
      {"long week label", true, 14, week, 7, u"2. tydzień"},
      {"day names are single letters up to 13", true, 13, dayName, 0, u"P"},
      {"day 0 is the localized Monday", true, 14, dayName, 0, u"Pn"},
      {"month numbers", true, 11, month, 31, u"2"},
      {"short month label", true, 12, month, 0, u"1. m-c"},
      {"quarter numbers", true, 13, quarter, 92, u"2"},
      {"long quarter label", true, 19, quarter, 0, u"1. kwartał"},
      {"day callout", true, 19, dayNo, 4, u"5. dzień"},
      {"calendar month, short", false, 11, month, 40, u"2.26"},
      {"calendar quarter with its year", false, 14, quarter, 100, u"drugi.2026"},
  };
  plan->startDate = 0;
  for (const auto& c : cases) {
    plan->numberedScale = c.numbered;
    // Numbered cases use start 0, and the others the dated start that the calendar test also uses.
    plan->startDate = c.numbered ? 0 : 46023;
    plan->setScale(1, 1, c.P);
    UnicodeString s;
    c.fn(plan, c.day, s);
    EXPECT_EQ(s.toUtf8(), UnicodeString(c.text).toUtf8()) << c.name;
  }
}

TEST_F(Plan, PaintsTheScaleTheBarsAndTheSelection) {
  // Row 0 (key 1) gets a bar from day 2 to 6, and row 1 (key 2) a milestone on day 8. Row 2 (key
  // 3) has no works.
  works[1] = {work(2, 6, clBlue, 1)};
  works[2] = {work(8, 8, clBlue, 2)};  // a milestone
  plan->setRootNode(build(3));
  const int G = plan->gridWidth();
  const int y0 = plan->rowToY(0) + 12;
  // The middle of a 19 px day, 9 px past its left edge.
  auto dayMid = [&](int d) { return plan->dayToX(d) + 9; };
  EXPECT_EQ(at(dayMid(3), y0), clBlue) << "a working day of the bar";
  // Day 5 is a weekend day by the index rule, so the bar is lighter there, and an empty weekend
  // day is not white either.
  EXPECT_NE(at(dayMid(5), y0), clBlue) << "a weekend day of the bar is lighter";
  EXPECT_EQ(at(dayMid(10), plan->rowToY(2) + 12), clWhite) << "an empty working day";
  EXPECT_NE(at(dayMid(12), plan->rowToY(2) + 12), clWhite) << "an empty weekend day";
  EXPECT_EQ(at(plan->dayToX(8), plan->rowToY(1) + 12), clGray) << "the milestone's diamond";
  EXPECT_EQ(at(G + 5, y0), clWhite) << "the margin strip";
  plan->selectWork(&plan->rows().at(0)->works[0]);
  const TRect b = plan->workRect(plan->rows().at(0)->works[0]);
  // Once the work is selected, a black handle shows 1 px left of its rect.
  EXPECT_EQ(at(b.Left - 1, (b.Top + b.Bottom) / 2), clBlack) << "a grab handle";
  savePicture("plan_days.png");
}

TEST_F(Plan, AWorkThatEndsBeforeItStartsDrawsNothing) {
  struct Case {
    const char* name;
    TWork w;
    bool select;
  } cases[] = {
      {"an ordinary work", work(12, 5, clBlue, 1), false},
      {"a summary work", work(12, 5, clBlue, 1), false},
      {"with an earliest start and a deadline", work(12, 5, clBlue, 1), false},
      {"the selected work", work(12, 5, clBlue, 1), true},
      {"one day inverted", work(9, 8, clBlue, 1), true},
  };
  // The same inverted work is given as a summary, as an ordinary work with an earliest start and a
  // deadline, as the selected work, and as one inverted by a single day.
  cases[1].w.kind = 1;
  cases[2].w.earliestStart = 14;
  cases[2].w.deadline = 3;
  // Every pixel of row 0's chart part, from 1 px above the row to the next row's top, taken from
  // one paint.
  auto band = [&] {  // the chart part of row 0
    paintOnce();
    std::vector<TColor> out;
    for (int y = plan->rowToY(0) - 1; y < plan->rowToY(1); ++y)
      for (int x = plan->gridWidth(); x < plan->ClientWidth; ++x) out.push_back(shot(x, y));
    return out;
  };
  for (const Case& c : cases) {
    works.clear();
    plan->setRootNode(build(2));
    // The band without works is the reference that the inverted work's band must equal.
    const std::vector<TColor> empty = band();
    works[1] = {c.w};
    plan->setRootNode(build(2));
    if (c.select) {
      // The inverted work can still be selected through its pointer, and even then nothing is
      // drawn for it.
      ASSERT_TRUE(plan->selectWork(&plan->rows().at(0)->works[0])) << c.name;
    }
    EXPECT_TRUE(band() == empty) << c.name;
  }
}

// A work that ends before it starts is drawn nowhere: no click, Right key or right click finds it.
TEST_F(Plan, AWorkThatEndsBeforeItStartsCannotBeHitOrSelected) {
  // The popup counts how often it opens. A right click that found a work would raise it.
  auto* menu = new TPopupMenu(form);
  int menus = 0;
  menu->OnPopup = [&](TObject*) { ++menus; };
  plan->setPopup(TPlan::PopupWorkIndex, menu);
  struct Case {
    const char* name;
    int kind, daysPerUnit;
  } cases[] = {
      {"the day scale", 1, 1},
      {"the month scale at 28 days a unit", 3, 28},
      {"the month scale zoomed out", 3, 1000},
  };
  for (const Case& c : cases) {
    works.clear();
    // Row 1 has only the inverted work. Row 2 has an inverted work with key 7 and then a normal
    // one with key 9.
    works[1] = {work(12, 5, clBlue, 7)};
    works[2] = {work(12, 5, clBlue, 7), work(20, 30, clGreen, 9)};
    plan->setScale(c.kind, c.daysPerUnit, 19);
    plan->setRootNode(build(3));
    plan->SetFocus();
    const int y = plan->rowToY(0) + 12;
    const int x0 = plan->dayToX(5) - 3, x1 = plan->dayToX(12) + 3;
    // Seven points between day 5 and day 12, with a step of at least 1 even when the zoom makes
    // the span narrow.
    for (int x = x0; x <= x1; x += std::max(1, (x1 - x0) / 6)) {
      vclsim::click(plan, x, y);
      EXPECT_EQ(plan->selectedWork(), nullptr) << c.name << " at " << x;
      vclsim::click(plan, x, y, mbRight);
      EXPECT_EQ(menus, 0) << c.name << " at " << x;
    }
    plan->selectCell(plan->rows().at(0), plan->Columns->column(2));
    // From the last grid column, Right looks for a work in the row: row 0 has none that can be
    // hit, and row 1's Right skips key 7 and takes key 9.
    vclsim::pressKey(VK_RIGHT);
    EXPECT_EQ(plan->selectedWork(), nullptr) << c.name << ": Right finds no work in the row";
    plan->selectCell(plan->rows().at(1), plan->Columns->column(2));
    vclsim::pressKey(VK_RIGHT);
    ASSERT_TRUE(plan->selectedWork()) << c.name;
    EXPECT_EQ(plan->selectedWork()->key, 9) << c.name << ": Right passes over the inverted work";
  }
}

TEST_F(Plan, TheWeekAndMonthScalesShowTheirMarksAndLabels) {
  constexpr int H = TColumns::headerHeight;
  plan->setRootNode(build(3));
  const int G = plan->gridWidth(), right = plan->ClientWidth;
  // Three rows of 24 px below the header, with 5 px probed inside the last row.
  const int bottom = H + 3 * 24 - 1;  // the chart ends under the last row
  // Numbered (start date 0): weeks end on days 6, 13, ..., months on 27, 55, ..., quarters on 83, 167, ...
  struct Case {
    const char* name;
    int kind, daysPerUnit, P;
    int lowerLine, upperLine;  // a day whose end draws a line in the lower band only / through both
    bool lowerLabels;          // the lower band has labels
  };
  // The line at a unit's end is at dayToX(day + 1), the left edge of the next day. Weeks end light
  // on day 13 and dark on day 27, a month's end. Months end light on 27 and dark on 83, a
  // quarter's end. At 14 px a week, the lower band has no room for labels.
  const Case cases[] = {
      {"weeks", 2, 7, 30, 13, 27, true},
      {"weeks too narrow for week numbers", 2, 7, 14, 13, 27, false},
      {"months", 3, 30, 60, 27, 83, false},
  };
  for (const auto& c : cases) {
    plan->setScale(c.kind, c.daysPerUnit, c.P);
    // Both lines must lie inside the client for the probes to mean anything.
    const int xl = plan->dayToX(c.lowerLine + 1), xu = plan->dayToX(c.upperLine + 1);
    ASSERT_LT(xu, right) << c.name;
    paintOnce();
    EXPECT_EQ(shot(xl, H / 2 + 5), lightLine()) << c.name << ": a light line through the lower band";
    EXPECT_EQ(shot(xl, bottom - 5), lightLine()) << c.name << ": down through the rows";
    EXPECT_EQ(shot(xl, 5), clWhite) << c.name << ": not through the upper band";
    EXPECT_EQ(shot(xu, 5), darkLine()) << c.name << ": a dark line through the upper band";
    EXPECT_EQ(shot(xu, bottom - 5), darkLine()) << c.name;
    // The left edge of the last day of the unit is not a unit's end, so no line is drawn there.
    EXPECT_EQ(shot(plan->dayToX(c.lowerLine), H / 2 + 5), clWhite) << c.name << ": no line mid-unit";
    EXPECT_GT(inked(G + 21, 2, xu - 1, H / 2 - 2), 0) << c.name << ": the first upper cell's label";
    EXPECT_EQ(inked(G + 21, H / 2 + 2, xl - 1, H - 2) > 0, c.lowerLabels) << c.name << ": the lower band's labels";
  }
  plan->setScale(2, 7, 30);
  paintOnce();
  savePicture("plan_weeks.png");
  // Switching to dated marks moves the line positions. The months case below checks two of them.
  plan->numberedScale = false;
  plan->startDate = 46023;  // 1 January 2026
  paintOnce();
  savePicture("plan_weeks_dated.png");
  plan->setScale(3, 30, 60);
  paintOnce();
  EXPECT_EQ(shot(plan->dayToX(31), H / 2 + 5), lightLine()) << "dated: January ends after day 30";
  EXPECT_EQ(shot(plan->dayToX(90), 5), darkLine()) << "dated: the first quarter ends after day 89";
  savePicture("plan_months_dated.png");
  plan->numberedScale = true;
  plan->startDate = 0;
  paintOnce();
  savePicture("plan_months.png");
}

// Zoomed out, many marks fall on one pixel column: the line that shows there is the one of the
// column's last mark, as if every mark were drawn in day order (a week's line before a month's
// of the same day). The lines are checked against that order, column by column.
TEST_F(Plan, ZoomedOutScalesShowTheLineOfEachColumnsLastMark) {
  plan->setRootNode(build(3));
  // A wide range lets the cases start far to the left of day 0.
  plan->setDayRange(-50000, 200000);
  const int G = plan->gridWidth(), right = plan->ClientWidth;
  const int lowY = plan->rowToY(2) + 12, highY = 2;
  struct Case {
    const char* name;
    int kind, daysPerUnit, P;
    double start;
    int first;
  } cases[] = {
      {"weeks, numbered", 2, 1, 19, 0, 0},
      {"weeks, a few days a pixel", 2, 10, 3, 0, -30},
      {"weeks, dated, many days a pixel", 2, 97, 2, 46023, -1000},
      {"months, numbered", 3, 60, 4, 0, 17},
      {"months, dated, many days a pixel", 3, 211, 1, 46023.5, -5000},
      {"weeks, dated, past the calendar's last day", 2, 20, 1, 2958465 - 5000, 0},
      {"months, dated, before the calendar's first day", 3, 20, 1, -693594 - 3000, -2000},
      {"months, dated, past the calendar's last day", 3, 20, 1, 2958465 - 5000, 0},
  };
  for (const Case& c : cases) {
    plan->startDate = c.start;
    // Only start 0 is treated as numbered, so every other start draws dated marks.
    plan->numberedScale = c.start == 0;
    plan->setScale(c.kind, c.daysPerUnit, c.P);
    plan->days().setPosition(c.first);
    // For each pixel column, the line that the last mark on it draws. A later day, or a month's
    // line after a week's of the same day, overwrites the earlier entry.
    std::map<int, TColor> low, high;  // by column: the last mark's line in each band
    // Marks a unit past the last shown day are walked too, so the lines near the right edge are
    // also predicted.
    const long long limit = plan->days().last + (c.kind == 2 ? 28 : 84);
    for (long long d = plan->days().first; d <= limit; ++d) {
      // The line of day d's end is at dayToX(d + 1), the same place the scale test probes.
      const int x = plan->dayToX(d + 1), day = static_cast<int>(d);
      if (c.kind == 2) {
        if (plan->endsWeek(day)) low[x] = lightLine();
        if (plan->endsMonth(day)) low[x] = high[x] = darkLine();
      } else if (plan->endsQuarter(day)) {
        low[x] = high[x] = darkLine();
      } else if (plan->endsMonth(day)) {
        low[x] = lightLine();
      }
    }
    paintOnce();
    int lines = 0, wrong = 0;
    // Every column from just after the margin is compared in both bands. There must be more than
    // two lines, so the check is not passed by a blank chart.
    for (int x = G + 21; x < right; ++x) {
      const TColor wantLow = low.count(x) ? low[x] : clWhite, wantHigh = high.count(x) ? high[x] : clWhite;
      lines += wantLow != clWhite;
      if (shot(x, lowY) != wantLow || shot(x, highY) != wantHigh) ++wrong;
    }
    EXPECT_GT(lines, 2) << c.name;
    EXPECT_EQ(wrong, 0) << c.name;
    savePicture(std::string("plan_zoomed_out_") + (c.kind == 2 ? "weeks" : "months") + ".png");
  }
  plan->startDate = 0;
  plan->numberedScale = true;
}

TEST_F(Plan, EveryStartDateTheControlTakesStillPaints) {
  works[1] = {work(2, 8)};
  // A date label is added, so it is drawn, and tried, with every start.
  plan->dateLabels.push_back({clRed, 46030});
  plan->setRootNode(build(2));
  // Before the year 1, a start whose days run past 9999, far off and no number at all.
  const double starts[] = {-700000, 2958300, 1e300, std::nan("")};
  struct Scale {
    int kind, daysPerUnit, P;
  } scales[] = {{1, 1, 12}, {1, 1, 19}, {2, 7, 15}, {3, 30, 60}};
  for (double start : starts)
    for (bool numbered : {true, false})
      for (const Scale& sc : scales) {
        plan->startDate = start;
        plan->numberedScale = numbered;
        plan->setScale(sc.kind, sc.daysPerUnit, sc.P);
        EXPECT_NO_THROW(plan->paintBitmap()) << start << (numbered ? " numbered" : " dated") << " scale " << sc.kind;
      }
  // At this start, day 0 still has its date label, while day 1 has an empty label and never ends a
  // month. Its weekday is still counted on from the start date.
  plan->startDate = 2958465;  // 31 December 9999: the days after it have no date
  plan->numberedScale = false;
  EXPECT_EQ(plan->weekLabel(0).toUtf8(), "31 December 9999") << "the last day still has its date";
  EXPECT_EQ(plan->weekLabel(1).toUtf8(), "");
  EXPECT_FALSE(plan->endsMonth(1));
  EXPECT_EQ(plan->dayOfWeek(1), 5) << "the weekdays go on from the start date";
}

TEST_F(Plan, DraggingTheInsideOfTheSelectedWorkMovesIt) {
  works[1] = {work(2, 8, clBlue, 1)};
  plan->setRootNode(build(2));
  std::vector<int> moved;
  plan->OnMoveWork = [&](TObject*, TWork*, int offset) { moved.push_back(offset); };
  // Day 5 is inside the bar from day 2 to 8, away from both ends. A press there with no work
  // selected yet starts a move.
  const int y = plan->rowToY(0) + 12;
  const int x = plan->dayToX(5);
  vclsim::mouseDown(plan, x, y);
  EXPECT_EQ(plan->dragState(), dsMove) << "a fresh selection moves";
  // 57 px is three days at 19 px a day, so the offset is 3, and the release reports it once.
  vclsim::mouseMove(plan, x + 3 * 19, y);
  EXPECT_EQ(plan->moveOffset(), 3);
  vclsim::mouseUp(plan, x + 3 * 19, y);
  vclsim::mouseDown(plan, x, y);
  // This drag goes out and back to the press day, so its offset is 0 and OnMoveWork is not called;
  // the recorded list stays {3}.
  vclsim::mouseMove(plan, x + 40, y);
  vclsim::mouseMove(plan, x, y);
  vclsim::mouseUp(plan, x, y);
  EXPECT_EQ(moved, (std::vector<int>{3})) << "a move back to the start day fires nothing";
  // A read-only plan starts no move on the same press.
  plan->readOnly = true;
  vclsim::mouseDown(plan, x, y);
  EXPECT_NE(plan->dragState(), dsMove);
  vclsim::mouseUp(plan, x, y);
}

// A bar that starts far before the view moves by the days the mouse moves over, at any scale
// (where the press lies on it once left the ints).
TEST_F(Plan, DraggingABarThatStartsFarBeforeTheViewMovesItByTheDaysMovedOver) {
  const int last = 400000000;
  works[1] = {work(0, last, clBlue, 1)};
  plan->setRootNode(build(2));
  plan->setDayRange(0, last);
  const struct {
    int pixels, first, moved, days;
  } cases[] = {{19, 200000000, 3 * 19, 3}, {100, 30000000, 2 * 100 + 40, 2}, {TDays::pixelsBound, 1000, 10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels);
    plan->setScale(1, 1, c.pixels);
    plan->days().setPosition(c.first);
    ASSERT_EQ(plan->days().first, c.first);
    // The press is 5 px into the view's first day, on a bar that began 200,000,000 days earlier in
    // the first case.
    const int y = plan->rowToY(0) + 12, x = plan->dayToX(c.first) + 5;
    vclsim::mouseDown(plan, x, y);
    ASSERT_EQ(plan->dragState(), dsMove);
    vclsim::mouseMove(plan, x + c.moved, y);
    EXPECT_EQ(plan->moveOffset(), c.days);
    vclsim::mouseUp(plan, x, y);
  }
}

// A bar dragged over more days than an int holds moves by the largest offset an int holds, in
// the direction dragged; the new start stays in the day range, or no farther out than it was
// (the sanitizer build aborts on a wrapped int).
TEST_F(Plan, DraggingABarFarMovesItInTheDayRangeAndTheInts) {
  const struct {
    const char* what;
    int minDay, maxDay, daysPerUnit, start, end, first, pressDay, moved;  // moved: units of 19 pixels
    int offset;
  } cases[] = {
      {"3.4 billion days right", -TDays::dayBound, TDays::dayBound, 100000000, -1700000000, 0, -1700000000, -1700000000, 34, INT_MAX},
      {"3.4 billion days left", -TDays::dayBound, TDays::dayBound, 100000000, 1700000000, 2000000000, TDays::dayBound, 1700000000, -34, INT_MIN},
      {"2 billion days right", -TDays::dayBound, TDays::dayBound, 100000000, -1000000000, 0, -1000000000, -1000000000, 20, 2000000000},
      {"past the range's last day", 0, 200, 1, 2, 8, 0, 3, 400, 198},
      {"before the range's first day", 0, 200, 1, 2, 8, 0, 3, -30, -2},
      {"a bar from before the range, left", 0, 200, 1, -10, 8, 0, 3, -1, 0},
      {"a bar from before the range, right", 0, 200, 1, -10, 8, 0, 3, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    works[1] = {work(c.start, c.end, clBlue, 1)};
    plan->setRootNode(build(2));
    plan->setDayRange(c.minDay, c.maxDay);
    plan->setScale(1, c.daysPerUnit, 19);
    plan->days().setPosition(c.first);  // or as far as the last page lets it
    std::vector<int> moved;
    plan->OnMoveWork = [&](TObject*, TWork*, int offset) { moved.push_back(offset); };
    const int y = plan->rowToY(0) + 12, x = plan->dayToX(c.pressDay) + 20;  // inside, off the edges
    vclsim::mouseDown(plan, x, y);
    ASSERT_EQ(plan->dragState(), dsMove);
    vclsim::mouseMove(plan, x + 19 * c.moved, y);
    EXPECT_EQ(plan->moveOffset(), c.offset);
    vclsim::mouseUp(plan, x + 19 * c.moved, y);
    // OnMoveWork is called only for a nonzero offset.
    EXPECT_EQ(moved, c.offset ? std::vector<int>{c.offset} : std::vector<int>{});
  }
}

// Panning scrolls the days by twice the days the mouse moved over, against it, up to the ends
// of the day range, also where twice a day leaves the ints (the sanitizer build aborts on a
// wrapped int).
TEST_F(Plan, PanningScrollsWithinTheDayRange) {
  plan->setRootNode(build(2));
  TDays& days = plan->days();
  // A press below the last row, in the chart, starts panning rather than a move or a link.
  const int y = plan->ClientHeight - 5, x = plan->gridWidth() + 30;  // below the rows, in the chart
  constexpr long long kLastPage = -1;  // days.first where the last page ends at the maximum day
  const struct {
    int minDay, maxDay, daysPerUnit, first, units;  // units of 19 pixels
    long long after;
  } cases[] = {
      {0, 200, 1, 100, 3, 94},
      {0, 200, 1, 100, -2, 104},
      {0, 200, 1, 100, 60, 0},
      {0, 200, 1, 100, -60, kLastPage},
      {-TDays::dayBound, TDays::dayBound, 10000000, 1500000000, 1, 1480000000},
      {-TDays::dayBound, TDays::dayBound, 10000000, 1500000000, -5, 1600000000},
      {-TDays::dayBound, TDays::dayBound, 10000000, 1500000000, -40, kLastPage},
      {-TDays::dayBound, TDays::dayBound, 10000000, -1500000000, -1, -1480000000},
      {-TDays::dayBound, TDays::dayBound, 10000000, -1500000000, 40, -TDays::dayBound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " by " + std::to_string(c.units));
    plan->setDayRange(c.minDay, c.maxDay);
    plan->setScale(1, c.daysPerUnit, 19);
    days.setPosition(c.first);
    ASSERT_EQ(days.first, c.first);
    const long long span = static_cast<long long>(days.last) - days.first;
    vclsim::mouseDown(plan, x, y);
    ASSERT_EQ(plan->dragState(), dsPanning);
    vclsim::mouseMove(plan, x + 19 * c.units, y);
    // The last page is where first plus the shown span ends on the maximum day.
    EXPECT_EQ(days.first, c.after == kLastPage ? c.maxDay - span : c.after);
    vclsim::mouseUp(plan, x, y);
    EXPECT_EQ(plan->dragState(), dsNone);
  }
}

TEST_F(Plan, ALinkIsDrawnFromAnEdgeOfTheSelectedWorkToAnotherWorksEdge) {
  works[1] = {work(2, 8, clBlue, 1)};
  works[2] = {work(12, 20, clBlue, 2)};
  works[3] = {work(2, 30, clBlue, 3)};
  // Work 3 is a summary; a link dropped on it is refused.
  works[3][0].kind = 1;  // a summary
  plan->setRootNode(build(3));
  struct Set {
    TLinkType a, b;
    int from, to;
  };
  std::vector<Set> set;
  plan->OnSetLink = [&](TObject*, TWork* w1, TLinkType a, TWork* w2, TLinkType b) {
    set.push_back({a, b, w1->key, w2->key});
  };
  const int y0 = plan->rowToY(0) + 12, y1 = plan->rowToY(1) + 12, y2 = plan->rowToY(2) + 12;
  // A click inside the work selects it. A press on its end edge, day 8, then starts a link.
  vclsim::click(plan, plan->dayToX(5), y0);  // select the work
  ASSERT_EQ(plan->selectedWork()->key, 1);
  vclsim::mouseDown(plan, plan->dayToX(8), y0);
  EXPECT_EQ(plan->dragState(), dsLink);
  // The link is dropped 2 px into work 2's start edge, so OnSetLink reports stop to start, from 1
  // to 2.
  vclsim::mouseMove(plan, plan->dayToX(12) + 2, y1);
  vclsim::mouseUp(plan, plan->dayToX(12) + 2, y1);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].a, ltStop);
  EXPECT_EQ(set[0].b, ltStart);
  EXPECT_EQ(set[0].to, 2);
  struct Drop {
    const char* name;
    int x, y;
  } drops[] = {
      {"on the work itself", plan->dayToX(2), y0},
      {"on the summary work", plan->dayToX(2), y2},
  };
  // Dropping on the work itself or on the summary sets no link, so the single link stays the only
  // one.
  for (const auto& d : drops) {
    vclsim::mouseDown(plan, plan->dayToX(8), y0);
    vclsim::mouseMove(plan, d.x, d.y);
    vclsim::mouseUp(plan, d.x, d.y);
    EXPECT_EQ(set.size(), 1u) << d.name;
  }
}

TEST_F(Plan, ColumnsAreResizedByTheirHeaderBorders) {
  plan->setRootNode(build(2));
  TColumns* cs = plan->Columns;
  const int border = cs->column(1)->left;  // between column 0 and 1
  // Five pixels right of the border, in the header, still grabs the border of the column before
  // it.
  vclsim::mouseDown(plan, border + 5, 20);
  EXPECT_EQ(plan->dragState(), dsColumnResize);
  vclsim::mouseMove(plan, border - 100, 20);
  vclsim::mouseUp(plan, border - 100, 20);
  // A drag of 100 px to the left stops at the 15 px minimum.
  EXPECT_EQ(cs->column(0)->Width, 15) << "never below the minimum";
  // With column 0 hidden, the border at column 1's left still resizes column 0, the column before
  // by index.
  cs->column(0)->Visible = false;
  vclsim::mouseDown(plan, cs->column(1)->left + 5, 20);
  vclsim::mouseMove(plan, cs->column(1)->left + 45, 20);
  vclsim::mouseUp(plan, cs->column(1)->left + 45, 20);
  EXPECT_GT(cs->column(0)->Width, 15) << "the column before by index, hidden or not";
}

TEST_F(Plan, TheHeaderButtonOpensTheColumnManagerWithThePlansPicturesAndOnlyOkChangesTheColumns) {
  plan->setRootNode(build(2));
  auto* images = new TImageList(form);
  auto* checks = new TImageList(form);
  MX::columnDialog::addCheckPictures(checks);
  plan->Images = images;
  plan->CheckImages = checks;
  bool ok = false;
  int runs = 0;
  // The handler runs in place of the modal dialog. It checks that the plan's image lists reach the
  // dialog, hides Days by clicking its state icon, and then closes the dialog with OK or Cancel.
  vclsim::setModalHandler<TColumnDialog>([&](TColumnDialog* d) {
    ++runs;
    EXPECT_EQ(d->btn_up->ImageList.get(), images);
    EXPECT_EQ(d->list->StateImages.get(), checks);
    TRect icon = d->list->Items->Item[2]->DisplayRect(drIcon);
    vclsim::click(d->list, icon.Left + 2, (icon.Top + icon.Bottom) / 2);  // hide "Days"
    EXPECT_EQ(d->list->Items->Item[2]->StateIndex.get(), 0);
    d->ModalResult = ok ? mrOk : mrCancel;
  });
  const TRect b = plan->columnButtonRect();
  vclsim::click(plan, b.Left + 5, 20);
  EXPECT_EQ(runs, 1);
  // Cancel leaves Days visible. OK hides it, and the grid shrinks to 40 + 120 = 160.
  EXPECT_TRUE(plan->Columns->column(2)->Visible) << "Cancel changes nothing";
  ok = true;
  vclsim::click(plan, b.Left + 5, 20);
  EXPECT_FALSE(plan->Columns->column(2)->Visible);
  EXPECT_EQ(plan->gridWidth(), 160);
}

TEST_F(Plan, KeysWalkRowsAndColumnsAndRightPastTheGridSelectsTheFirstWork) {
  works[2] = {work(3, 9, clBlue, 5)};
  // Four collapsed roots give rows with keys 1 to 4. Row key 2 has a work with key 5.
  plan->setRootNode(build(4));
  plan->SetFocus();
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(plan->selectedRow()->node->key, 2);
  vclsim::pressKey(VK_END);
  EXPECT_EQ(plan->selectedRow()->node->key, 4);
  vclsim::pressKey(VK_HOME);
  vclsim::pressKey(VK_DOWN);
  // From the Name column, Right moves to Days. A second Right, past the grid's last column,
  // selects the row's first work.
  vclsim::pressKey(VK_RIGHT);
  EXPECT_EQ(plan->selectedColumn(), plan->Columns->column(2));
  vclsim::pressKey(VK_RIGHT);
  ASSERT_TRUE(plan->selectedWork());
  EXPECT_EQ(plan->selectedWork()->key, 5);
  // Left from a work clears it and returns to the last navigable column.
  vclsim::pressKey(VK_LEFT);
  EXPECT_EQ(plan->selectedWork(), nullptr);
  EXPECT_EQ(plan->selectedColumn(), plan->Columns->column(2)) << "no column: the last navigable one";
  // Two more Lefts stop at Name, because Id is not navigable.
  vclsim::pressKey(VK_LEFT);
  vclsim::pressKey(VK_LEFT);
  EXPECT_EQ(plan->selectedColumn(), plan->Columns->column(1)) << "not below the first navigable column";
}

TEST_F(Plan, EditorsOpenOnKeysAndReportThroughOnEditorExit) {
  plan->setRootNode(build(2));
  std::vector<std::string> exits;
  bool refuse = false;
  plan->OnEditorExit = [&](TObject*, TRow*, TColumn*, const TEditorValue& v) {
    exits.push_back(v.kind == etBool ? (v.checked ? "checked" : "unchecked") : v.text.toUtf8() + "/" + std::to_string(v.number));
    return !refuse;
  };
  plan->SetFocus();
  plan->selectCell(plan->rows().at(0), plan->Columns->column(1));
  // A letter opens the text editor, and the letter replaces the selected text, so the editor holds
  // "x".
  vclsim::pressKey('X');
  ASSERT_TRUE(plan->activeEditor());
  EXPECT_EQ(plan->activeEditor()->Text().toUtf8(), "x") << "the letter lands in the editor, over the selected text";
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(plan->activeEditor(), nullptr);
  EXPECT_TRUE(exits.empty()) << "Esc closes without the event";
  // Return opens the editor with its text selected, so typing "!" replaces it. The value is then
  // sent twice: once refused, which keeps the editor open, and once accepted, which closes it. A
  // text editor's number is 0.
  vclsim::pressKey(VK_RETURN);
  ASSERT_TRUE(plan->activeEditor());
  vclsim::typeText(u"!");
  refuse = true;
  vclsim::pressKey(VK_RETURN);
  EXPECT_TRUE(plan->activeEditor()) << "a refused value keeps the editor open";
  refuse = false;
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(plan->activeEditor(), nullptr);
  EXPECT_EQ(exits, (std::vector<std::string>{"!/0", "!/0"}));
  // A bool column opens no control. Return toggles the check and reports it through OnEditorExit
  // right away.
  plan->Columns->column(2)->Editor = etBool;
  plan->selectCell(plan->rows().at(0), plan->Columns->column(2));
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(plan->activeEditor(), nullptr) << "a check opens no control";
  EXPECT_EQ(exits.back(), "checked");
}

TEST_F(Plan, DateAndNumberEditors) {
  plan->setRootNode(build(2));
  plan->Columns->column(0)->Editor = etDateTime;
  std::vector<double> dates;
  std::vector<int> numbers;
  plan->OnEditorExit = [&](TObject*, TRow*, TColumn*, const TEditorValue& v) {
    if (v.kind == etDateTime) dates.push_back(v.date);
    if (v.kind == etNumber) numbers.push_back(v.number);
    return true;
  };
  // The cell texts are replaced for this test: Id reads as no date, and Days reads "30".
  plan->OnCellSetData = [](TObject*, TCell& cell) {
    if (cell.column->GetIndex() == 0) cell.text = u"not a date";
    if (cell.column->GetIndex() == 2) cell.text = u"30";
  };
  plan->SetFocus();
  plan->selectCell(plan->rows().at(0), plan->Columns->column(0));
  vclsim::pressKey(VK_RETURN);
  auto* picker = dynamic_cast<TDateTimePicker*>(plan->activeEditor());
  ASSERT_TRUE(picker);
  // A text that cannot be read as a date opens the picker on today's date.
  EXPECT_EQ(picker->Date, static_cast<double>(Date())) << "a text that is no date opens on today";
  picker->Date = 46100.0;
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(dates, (std::vector<double>{46100.0}));
  plan->selectCell(plan->rows().at(0), plan->Columns->column(2));
  vclsim::pressKey(VK_RETURN);
  ASSERT_TRUE(plan->activeEditor());
  // The letter is dropped, and the digits replace the selected "30", so the value is 42.
  vclsim::typeText(u"4a2");
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(numbers, (std::vector<int>{42})) << "digits only";
}

TEST_F(Plan, HintsShowClippedTextsAndCloseOnAPress) {
  // Thirty pixels clip "task 1", so hovering over it shows a hint.
  plan->Columns->column(1)->Width = 30;
  plan->setRootNode(build(2));
  const int y = plan->rowToY(0) + 12;
  vclsim::mouseMove(plan, plan->Columns->column(1)->left + 10, y);
  EXPECT_TRUE(plan->hintShown());
  vclsim::mouseDown(plan, plan->Columns->column(1)->left + 10, y);
  EXPECT_FALSE(plan->hintShown());
  vclsim::mouseUp(plan, plan->Columns->column(1)->left + 10, y);
  // The Days cell's text fits its 60 px column, so no hint shows there.
  vclsim::mouseMove(plan, plan->Columns->column(2)->left + 10, y);
  EXPECT_FALSE(plan->hintShown()) << "a text that fits needs no hint";
}

TEST_F(Plan, LinksAreHighlightedWithTheirWorksAndRowsOutOfViewAreSkipped) {
  works[1] = {work(2, 8, clBlue, 1)};
  works[2] = {work(12, 20, clBlue, 2)};
  // The second link copies the first but has row -1 on its second end. It is kept in links() but
  // skipped when drawn.
  plan->OnGetLinks = [](TObject* s, TLinks& links) {
    auto* p = static_cast<TPlan*>(s);
    auto* l = new TLink;
    l->first = {ltStop, 8, 0, &p->rows().at(0)->works[0]};
    l->second = {ltStart, 12, 1, &p->rows().at(1)->works[0]};
    l->lag = 2;
    links.push_back(l);
    auto* hidden = new TLink(*l);
    hidden->second.row = -1;
    links.push_back(hidden);
  };
  plan->setRootNode(build(3));
  ASSERT_EQ(plan->links().size(), 2u);
  EXPECT_FALSE(plan->links()[0]->highlighted);
  // Selecting the work at the link's second end highlights the link; clearing the selection turns
  // it off again.
  plan->selectWork(&plan->rows().at(1)->works[0]);
  EXPECT_TRUE(plan->links()[0]->highlighted);
  // Paints once; the arrow's pixel on row 1, just before day 10, is then drawn in the shaded focus
  // colour.
  at(1, 1);
  const int y = plan->rowToY(1) + 12;
  EXPECT_EQ(at(plan->dayToX(10) - 1, y), shadeColor(plan->Colors->FocusGradientMid, -10)) << "the arrow's row";
  plan->selectWork(nullptr);
  EXPECT_FALSE(plan->links()[0]->highlighted);
  savePicture("plan_links.png");
}

// --- the owner rebuilding, columns replaced or deleted, and ends far out ---
TEST_F(Plan, AnEditorOpenAcrossARebuildIsCancelledAndSendsItsTextToNoOtherRow) {
  std::vector<int> exits;  // the key of the row each value was sent for
  plan->OnEditorExit = [&](TObject*, TRow* row, TColumn*, const TEditorValue&) {
    exits.push_back(row ? row->node->key : -1);
    return true;
  };
  struct Case {
    const char* name;
    bool clear;  // the tree is cleared, else built anew
  };
  // The editor is opened on row 1's Name cell, and the tree is then either rebuilt or cleared. In
  // both cases the editor must close without sending anything, and the following Return and click
  // find no editor left to send from.
  for (const Case& c : {Case{"a new tree", false}, Case{"no tree", true}}) {
    exits.clear();
    plan->setRootNode(build(3));
    plan->SetFocus();
    plan->selectCell(plan->rows().at(1), plan->Columns->column(1));
    vclsim::pressKey(VK_RETURN);
    ASSERT_TRUE(plan->activeEditor()) << c.name;
    TWinControl* editor = plan->activeEditor();
    vclsim::typeText(u"typed");
    if (c.clear) {
      tree.reset();
      plan->setRootNode(nullptr);
    } else {
      plan->setRootNode(build(3));  // the old nodes are freed
    }
    EXPECT_EQ(plan->activeEditor(), nullptr) << c.name;
    EXPECT_FALSE(editor->Visible) << c.name;
    vclsim::pressKey(VK_RETURN);
    vclsim::mouseDown(plan, 10, 200);
    vclsim::mouseUp(plan, 10, 200);
    EXPECT_EQ(exits, std::vector<int>{}) << c.name << ": nothing is sent for the row that went";
  }
  // An owner that applies the value and rebuilds inside the handler.
  plan->setRootNode(build(3));
  // This handler applies the value by rebuilding the rows while it runs.
  plan->OnEditorExit = [&](TObject*, TRow* row, TColumn*, const TEditorValue&) {
    exits.push_back(row->node->key);
    plan->setRootNode(build(3));
    return true;
  };
  plan->selectCell(plan->rows().at(2), plan->Columns->column(1));
  vclsim::pressKey(VK_RETURN);
  vclsim::typeText(u"x");
  // The selection is moved after the editor opened on row 2 (key 3). The value must still be sent
  // for key 3, and the editor must close though the rows were rebuilt inside the handler.
  plan->selectCell(plan->rows().at(0), plan->Columns->column(1));  // the program moves the selection
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(exits, std::vector<int>{3}) << "the value goes to the row the editor was opened for";
  EXPECT_EQ(plan->activeEditor(), nullptr);
}

TEST_F(Plan, SettingColumnsCopiesEverySetting) {
  TPlan other(form);
  TColumn* a = other.Columns->Add();
  a->Caption = u"Start";
  a->Width = 70;
  a->Editor = etDateTime;
  a->LinkedColumn = 4;
  TColumn* b = other.Columns->Add();
  b->Caption = u"Task";
  b->Width = 150;
  b->DrawTree = true;
  b->Visible = false;
  plan->setRootNode(build(2));
  // Assigning another plan's columns copies each setting shown here: caption, width, editor,
  // linked column, tree flag and visibility.
  ASSERT_NO_THROW(plan->Columns = other.Columns.get());
  TColumns* cs = plan->Columns;
  ASSERT_EQ(cs->GetCount(), 2);
  EXPECT_EQ(cs->column(0)->Caption.get(), UnicodeString(u"Start"));
  EXPECT_EQ(cs->column(0)->Width, 70);
  EXPECT_EQ(cs->column(0)->Editor, etDateTime);
  EXPECT_EQ(cs->column(0)->LinkedColumn, 4);
  EXPECT_EQ(cs->column(1)->Caption.get(), UnicodeString(u"Task"));
  EXPECT_EQ(cs->column(1)->Width, 150);
  EXPECT_TRUE(cs->column(1)->DrawTree);
  EXPECT_FALSE(cs->column(1)->Visible);
  // Only Start is visible, so the grid is 70 px wide.
  EXPECT_EQ(plan->gridWidth(), 70) << "the hidden column takes no width";
  // A key and a paint on the copied columns must run on them without failing.
  vclsim::pressKey(VK_LEFT);
  at(1, 1);
}

TEST_F(Plan, ADeletedColumnAndAHandlerThatRebuildsLeaveNoPointerBehind) {
  plan->setRootNode(build(3));
  plan->SetFocus();
  plan->selectCell(plan->rows().at(0), plan->Columns->column(2));
  // Deleting the selected column clears the selected column rather than leaving a pointer to the
  // freed one.
  plan->Columns->Delete(2);
  EXPECT_EQ(plan->selectedColumn(), nullptr) << "the deleted column is no longer selected";
  vclsim::pressKey(VK_LEFT);
  // Only Id and Name remain, so Left from no column lands on the last navigable one, Name.
  EXPECT_EQ(plan->selectedColumn(), plan->Columns->column(1)) << "Left from no column: the last navigable one";
  // An OnSelectCell handler that rebuilds the rows frees the row selectCell was given.
  int calls = 0;
  plan->OnSelectCell = [&](TObject*, TRow*, TColumn*) {
    ++calls;
    // The rebuild frees the row that was clicked. The selection must be found again through its
    // key, and the next Down must move on from it.
    plan->setRootNode(build(3));
    return true;
  };
  vclsim::click(plan, 60, plan->rowToY(1) + 12);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(plan->selectedRow());
  EXPECT_EQ(plan->selectedRow()->node->key, 2) << "the clicked row, found again by its key";
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(plan->selectedRow()->node->key, 3);
  // The same for a work.
  works[3] = {work(2, 6, clBlue, 8)};
  plan->OnSelectCell = nullptr;
  plan->setRootNode(build(3));
  plan->OnSelectWork = [&](TObject*, TWork*) {
    // The rebuild frees the work that was passed in. The selection must end on the new row 2's
    // work, which has the same key.
    plan->setRootNode(build(3));
    return true;
  };
  ASSERT_TRUE(plan->selectWork(&plan->rows().at(2)->works[0]));
  ASSERT_TRUE(plan->selectedWork());
  EXPECT_EQ(plan->selectedWork()->row, plan->rows().at(2)) << "the work given went with the rows: its key finds the new one";
  plan->selectWork(nullptr);
  plan->selectCell(plan->rows().at(2), plan->Columns->column(1));
  // Right from the last column finds the work with key 8 in the new rows.
  vclsim::pressKey(VK_RIGHT);
  ASSERT_TRUE(plan->selectedWork());
  EXPECT_EQ(plan->selectedWork()->key, 8);
}

// Nodes from a small pool that hands the last freed slot out first: a node made after another
// was freed lands at its address, as a general allocator may do.
struct PooledNode : Node {
  using Node::Node;
  // A class-level operator new and delete, so only PooledNode objects come from the pool.
  static void* operator new(std::size_t size);
  static void operator delete(void* p);
};
// Sixteen slots, aligned for any type, each large enough for one PooledNode.
alignas(std::max_align_t) unsigned char gSlots[16][sizeof(PooledNode)];
// A last-in, first-out list of freed slots.
std::vector<void*> gFreeSlots;
int gSlotsUsed = 0;
// A freed slot is handed out first, then the next unused one. A request larger than a PooledNode,
// or a seventeenth slot, throws bad_alloc.
void* PooledNode::operator new(std::size_t size) {
  if (size > sizeof(PooledNode)) throw std::bad_alloc();
  if (!gFreeSlots.empty()) {
    void* p = gFreeSlots.back();
    gFreeSlots.pop_back();
    return p;
  }
  if (gSlotsUsed == 16) throw std::bad_alloc();
  return gSlots[gSlotsUsed++];
}
// Returns the slot to the free list; the memory is never released.
void PooledNode::operator delete(void* p) { gFreeSlots.push_back(p); }

TEST_F(Plan, ARebuildKeepsTheSelectedNodeItselfThoughItHasNoKey) {
  tree = std::make_unique<Smp_Tree>();
  // Six nodes, all with key 0, so no key can find the selected row again.
  for (int i = 0; i < 6; ++i) tree->addRoot(new Node(0, "unkeyed " + std::to_string(i)));
  tree->recount();
  auto* first = static_cast<Node*>(tree->first);
  plan->setRootNode(first);
  ASSERT_TRUE(plan->selectCell(plan->rows().at(4), plan->Columns->column(1)));
  Smp_Node_Ex* fifth = plan->rows().at(4)->node;
  // The same nodes are passed again. The node pointer itself brings back row 4.
  plan->setRootNode(first);  // as an owner does after OnTreeSign
  ASSERT_TRUE(plan->selectedRow());
  EXPECT_EQ(plan->selectedRow()->index, 4);
  EXPECT_EQ(plan->selectedRow()->node, fifth);
}

// An owner that rebuilds inside OnSelectCell or OnSelectWork: with unkeyed nodes the node itself
// finds the new row, as a rebuild finds the selected one.
TEST_F(Plan, AHandlerThatRebuildsMovesTheSelectionAmongUnkeyedNodes) {
  tree = std::make_unique<Smp_Tree>();
  for (int i = 0; i < 6; ++i) tree->addRoot(new Node(0, "unkeyed " + std::to_string(i)));
  tree->recount();
  auto* first = static_cast<Node*>(tree->first);
  // Each row gets one work, keyed by its index + 1, from day 3 to 9.
  plan->OnGetWorks = [](TObject*, TRow* row) { row->works = {work(3, 9, clBlue, row->index + 1)}; };
  plan->setRootNode(first);
  // Every selection runs a rebuild with the same unkeyed nodes. The target row must still be
  // reached through its node.
  plan->OnSelectCell = [&](TObject*, TRow*, TColumn*) {
    plan->setRootNode(first);
    return true;
  };
  plan->SetFocus();
  vclsim::pressKey(VK_DOWN);
  ASSERT_TRUE(plan->selectedRow());
  EXPECT_EQ(plan->selectedRow()->index, 1) << "Down moves";
  vclsim::click(plan, 60, plan->rowToY(4) + 12);
  ASSERT_TRUE(plan->selectedRow());
  EXPECT_EQ(plan->selectedRow()->index, 4) << "a click moves";
  plan->OnSelectCell = nullptr;
  plan->OnSelectWork = [&](TObject*, TWork*) {
    plan->setRootNode(first);
    return true;
  };
  ASSERT_TRUE(plan->selectWork(&plan->rows().at(2)->works[0]));
  ASSERT_TRUE(plan->selectedWork());
  EXPECT_EQ(plan->selectedWork()->row, plan->rows().at(2));
}

TEST_F(Plan, ARebuildNeverTakesANewNodeAtAFreedNodesAddressForTheSelectedOne) {
  struct Case {
    const char* name;
    int selectedKey, newKey;
    bool keyComesBack;  // a node with the selected node's key is added at the end
    int expectedRow;
  } cases[] = {
      {"unkeyed nodes: the first row", 0, 0, false, 0},
      {"a keyed node: the first row when its key is gone", 2, 4, false, 0},
      {"a keyed node: the node that has its key", 2, 4, true, 3},
  };
  for (const Case& c : cases) {
    tree = std::make_unique<Smp_Tree>();
    // The pool is reset for each case, so slot reuse is the same in every case.
    gFreeSlots.clear();
    gSlotsUsed = 0;
    // Keys are 0 in the unkeyed case. Otherwise a is 1, b is the selected key 2 and c is 3.
    auto* a = static_cast<Node*>(tree->addRoot(new PooledNode(c.selectedKey ? 1 : 0, "a")));
    Smp_Node* old = tree->addRoot(new PooledNode(c.selectedKey, "b"));
    tree->addRoot(new PooledNode(c.selectedKey ? 3 : 0, "c"));
    tree->recount();
    plan->setRootNode(a);
    ASSERT_TRUE(plan->selectCell(plan->rows().at(1), plan->Columns->column(1))) << c.name;
    const void* oldAddress = old;
    // The selected node b is freed. The node made next takes its slot, which the ASSERT confirms.
    delete old;  // the owner frees the selected node and makes another in its place
    Smp_Node* made = a->insertAfter(new PooledNode(c.newKey, "new"));
    ASSERT_EQ(static_cast<const void*>(made), oldAddress) << c.name << ": the pool reuses the address";
    // In the last case a node with key 2 is added after the others, at row 3, so the key leads
    // there.
    if (c.keyComesBack) tree->first->appendSibling(new PooledNode(c.selectedKey, "moved"));
    tree->recount();
    // The new node at the freed address is not taken as the selected one. Without a matching key,
    // the selection falls back to row 0.
    plan->setRootNode(a);
    ASSERT_TRUE(plan->selectedRow()) << c.name;
    EXPECT_EQ(plan->selectedRow()->index, c.expectedRow) << c.name;
    // The plan lets go of its rows before the tree and its pooled nodes are destroyed.
    plan->setRootNode(nullptr);
    tree.reset();
  }
}

TEST_F(Plan, ALayoutSavedAfterAColumnWentComesBackToItsColumns) {
  TColumns* cs = plan->Columns;
  TColumn* d = cs->Add();
  d->Caption = u"Late";
  d->Width = 77;  // identifiers 0 Id 40, 1 Name 120, 2 Days 60, 3 Late 77
  cs->Delete(1);
  cs->FindItemID(3)->SetIndex(0);
  // Ids 0, 2 and 3 remain. The record of the deleted id 1 is kept empty, so the value still has
  // four records.
  const std::vector<std::uint8_t> bytes = cs->layoutBytes();
  ASSERT_EQ(bytes.size(), 4u * 12) << "one record per identifier, the deleted one's empty";
  // Every width is changed and the order is disturbed. Applying the bytes must restore both the
  // widths and the order.
  for (int i = 0; i < cs->GetCount(); ++i) cs->column(i)->Width = 30;
  cs->FindItemID(0)->SetIndex(0);
  ASSERT_TRUE(cs->applyLayoutBytes(bytes));
  auto width = [&](int id) { return static_cast<TColumn*>(cs->FindItemID(id))->Width.get(); };
  EXPECT_EQ(width(0), 40);
  EXPECT_EQ(width(2), 60);
  EXPECT_EQ(width(3), 77);
  EXPECT_EQ(cs->column(0), cs->FindItemID(3)) << "the order too";
  // A stored layout that hides every column is refused and changes nothing.
  std::vector<std::uint8_t> hidden = bytes;
  // Byte 8 of each record is its visibility field. Zeroing it in every record would hide all
  // columns, so the value is refused and the width set just before stays 45.
  for (std::size_t r = 0; r * 12 < hidden.size(); ++r) hidden[r * 12 + 8] = 0;
  static_cast<TColumn*>(cs->FindItemID(0))->Width = 45;
  EXPECT_FALSE(cs->applyLayoutBytes(hidden));
  EXPECT_EQ(width(0), 45);
  for (int i = 0; i < cs->GetCount(); ++i) EXPECT_TRUE(cs->column(i)->Visible);
}

TEST_F(Plan, LinksPastTheLastRowAndWorksFarOutDrawAsTheyShould) {
  // Row 0's work spans 4e9 days, more than an int spans.
  works[1] = {work(-2000000000, 2000000000, clBlue, 1)};
  works[2] = {work(2, 8, clBlue, 2)};
  plan->OnGetLinks = [](TObject* s, TLinks& links) {
    auto* p = static_cast<TPlan*>(s);
    auto* l = new TLink;
    l->first = {ltStop, 8, 1, &p->rows().at(1)->works[0]};
    // The link's second end names row 5 while only three rows exist.
    l->second = {ltStart, 10, 5, nullptr};  // row 5 of 3
    l->lag = 2;
    links.push_back(l);
  };
  plan->setRootNode(build(3));
  const int x = plan->dayToX(8) - 1;
  const int blank = TColumns::headerHeight + 3 * 24 + 20;
  paintOnce();
  // The link must not be drawn into the blank area below the rows.
  EXPECT_EQ(shot(x, blank), clWhite) << "no link in the blank area below the rows";
  EXPECT_EQ(shot(plan->dayToX(3) + 9, plan->rowToY(0) + 12), clBlue) << "a work over 4e9 days covers the view";
  savePicture("plan_far.png");
  // Days past the int range are still clamped to the client's edges.
  EXPECT_EQ(plan->dayToX(2000000000LL + 2000000000LL), plan->ClientWidth + 20);
  EXPECT_EQ(plan->dayToX(-4000000000LL), plan->gridWidth() - 20);
}

}  // namespace
