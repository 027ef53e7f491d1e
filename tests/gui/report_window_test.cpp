// The report window behind the Report command: the sample house's report grouped in the
// preview's tree grid, Save writing the workbook, the tabs and their routed shortcuts, and a
// second Report command bringing a minimised window back.
#include "gui/report_window.h"

#include <gtest/gtest.h>
#include <vclsim.h>
#include <winsim.h>

#include <algorithm>
#include <cstdio>
#include <dxRibbonSkins.hpp>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "common/base/localization.h"
#include "exporter/exporter.h"
#include "gui/property_choose.h"
#include "model/model_fixture.h"
#include "shell/plugin/plugin.h"
#include "shell/settings.h"
#include "shell/theme.h"
#include "support/read_workbook.h"
#include "tool_bar_ground.h"

namespace {

namespace fs = std::filesystem;

class ReportWindow : public ModelTest {
 protected:
  ReportWindow() : plugin(winsim::fakeModule(u"Z:\\p\\carbonet.dll")) {}
  void SetUp() override {
    ModelTest::SetUp();
    plugin.pluginId = kPluginId;
    plugin.settings = new Settings(String(dir.host("settings.xml").c_str()));
    plugin.reportButtonId = 41;
    texts(kPluginId,
          "column.Number=No.\ncolumn.Count=Count\ntext.ExcelFiles=Excel files\nextension.Excel=xlsx\n"
          "text.RefreshPreview=Refresh\ntext.SaveToFile=Save\ntext.AdjustColWidths=Adjust widths\n"
          "text.SingleLine=Single line\ntext.ExpandAll=Expand all\ntext.CollapseAll=Collapse all\n"
          "text.RestoreDefaultColors=Restore colours\n");
    openSample();
    exporter::Column& group = plugin.exporter.columns.add();
    group.name = u"IfcEntity";
    group.set = u" Element Specific";
    group.grouping = true;
    exporter::Column& name = plugin.exporter.columns.add();
    name.name = u"Name";
    name.set = u" Element Specific";
  }
  // The objects, ungrouped, sorted by name twice (up, then down) from the header.
  void expectTheNamesSortBothWays(const std::string& objs);
  TformExport* window() { return static_cast<TformExport*>(plugin.reportWindow); }
  TformExport* report() {
    plugin.onButtonClick(plugin.reportButtonId);
    return window();
  }
  void showPreview() {
    window()->pageControl->ActivePage = window()->sheetPreview;
    vclsim::processMessages();
  }
  MX_tree_grid* grid() { return window()->preview->grid; }

  Plugin plugin;
};

TEST_F(ReportWindow, ReportOpensThePreviewWithTheSampleHousesRowsGrouped) {
  TformExport* w = report();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Visible);
  EXPECT_FALSE(w->sheetObjects->TabVisible);
  // The definition starts marked modified: showing the window generated the table once.
  EXPECT_EQ(w->preview->regenerations, 1);
  EXPECT_FALSE(plugin.exporter.modified);

  showPreview();
  EXPECT_EQ(w->preview->regenerations, 1) << "the posted regeneration finds nothing to do";
  MX_tree_grid* g = grid();
  // Fixed, number, the two report columns and the count column.
  EXPECT_EQ(g->ColCount, 5);
  EXPECT_EQ(g->GetCellText(1, 0), u"No.");
  EXPECT_EQ(g->GetCellText(2, 0), plugin.exporter.columns[0].headerText());
  EXPECT_EQ(g->GetCellText(4, 0), u"Count");
  EXPECT_EQ(g->getRoot(), &plugin.exporter.sheet.root);

  // Each group row holds element rows under it; group rows carry the grouping value.
  int groups = 0, elements = 0;
  for (int r = 1; r < g->RowCount; ++r) {
    auto* row = static_cast<xls::Row*>(g->getNode(r));
    ASSERT_NE(row, nullptr);
    if (row == &plugin.exporter.sheet.root) continue;
    if (row->objectId != 0) {
      ++elements;
      EXPECT_NE(row->parentRow(), &plugin.exporter.sheet.root) << "an element row sits in a group";
      EXPECT_FALSE(g->GetCellText(3, r).IsEmpty());
    } else if (row->firstChild) {
      ++groups;
      EXPECT_FALSE(g->GetCellText(1, r).IsEmpty());
    }
  }
  EXPECT_GT(groups, 0);
  EXPECT_EQ(static_cast<std::size_t>(elements), plugin.exporter.objectIds.size());
}

TEST_F(ReportWindow, SaveWritesTheWorkbookFromTheShownTable) {
  TformExport* w = report();
  showPreview();
  const std::string path = dir.host("house.xlsx");
  winsim::pushAnswer("TSaveDialog", {1, winsim::toWindowsPath(path)});
  const int regenerations = w->preview->regenerations;
  w->preview->buttonSave->Click();  // the tool bar's Save
  EXPECT_TRUE(fs::exists(path));
  EXPECT_GT(fs::file_size(path), 0u);
  EXPECT_EQ(w->preview->regenerations, regenerations) << "saving writes the last table";
  // The grid's widths went into the columns.
  EXPECT_EQ(plugin.exporter.columns[1].width, grid()->getColWidths(3));

  // The window's Ctrl+E only saves from the Preview tab.
  w->pageControl->ActivePage = w->sheetColumns;
  w->actionExport->Execute();
  EXPECT_EQ(shown("TSaveDialog").size(), 1u);
}

TEST_F(ReportWindow, ASecondReportRestoresTheMinimisedWindowWithoutANewOne) {
  TformExport* w = report();
  w->WindowState = wsMinimized;
  EXPECT_EQ(report(), w);
  EXPECT_EQ(w->WindowState, wsNormal);
  EXPECT_TRUE(w->Visible);
}

TEST_F(ReportWindow, TabSteppingWrapsOverTheHiddenObjectsTab) {
  TformExport* w = report();
  struct Step {
    int from;
    bool next;
    int to;
  };
  // The counts include the hidden Objects tab (index 0): stepping reaches it.
  for (const Step& s : {Step{1, true, 2}, Step{2, false, 1}, Step{2, true, 0}, Step{0, true, 1},
                        Step{0, false, 2}, Step{1, false, 0}}) {
    w->pageControl->ActivePageIndex = s.from;
    (s.next ? w->actionNextTab : w->actionPrevTab)->Execute();
    EXPECT_EQ(w->pageControl->ActivePageIndex, s.to) << s.from << (s.next ? " next" : " previous");
  }
  // On the Objects tab no routed shortcut reaches a frame.
  w->pageControl->ActivePageIndex = 0;
  EXPECT_TRUE(w->sheetObjects->Visible);
  const int regenerations = w->preview->regenerations;
  plugin.exporter.modified = true;
  w->actionRefresh->Execute();
  EXPECT_EQ(w->preview->regenerations, regenerations);
}

TEST_F(ReportWindow, TheLibraryAndFilterShortcutsAreTakenByTheWindowAndItsTopPanelIsHidden) {
  TformExport* w = report();
  for (TControl* c : {static_cast<TControl*>(w->panelTop), static_cast<TControl*>(w->labelRule),
                      static_cast<TControl*>(w->editName), static_cast<TControl*>(w->buttonLoad),
                      static_cast<TControl*>(w->buttonSave), static_cast<TControl*>(w->buttonDebug)})
    EXPECT_FALSE(c->Visible) << c->Name.get().toUtf8();
  EXPECT_EQ(w->imagesSelector->Count, 6);
  EXPECT_EQ(w->buttonLoad->PopupMenu.get(), w->popupLoad);
  EXPECT_EQ(w->popupSave->Items->Count, 2);
  const TShiftState ctrl = TShiftState() << ssCtrl;
  struct Case {
    WORD key;
    TAction* action;
  } cases[] = {{'L', w->actionLoadFromLibrary}, {'S', w->actionSaveToLibrary}, {'M', w->actionShowMatched},
               {'N', w->actionShowUnmatched}};
  showPreview();
  w->preview->grid->SetFocus();
  for (const Case& c : cases) {
    int taken = 0;
    TNotifyEvent handler = c.action->OnExecute;
    c.action->OnExecute = [&](TObject*) { ++taken; };
    vclsim::pressKey(c.key, ctrl);
    EXPECT_EQ(taken, 1) << "Ctrl+" << static_cast<char>(c.key);
    c.action->OnExecute = handler;
    handler(c.action);  // does nothing
  }
  EXPECT_EQ(w->actionLoad->Caption.get().toUtf8(), "text.Load");
  EXPECT_EQ(w->actionSave->Hint.get().toUtf8(), "text.SaveToLibrary");
}

TEST_F(ReportWindow, ThePreviewGridShowsItsDataAndHeadersInTheReportsFont) {
  TformExport* w = report();
  for (int slot : {0, 2}) EXPECT_EQ(w->preview->grid->getMxFont(slot)->font->Name.get().toUtf8(), "Calibri") << slot;
  EXPECT_NE(w->preview->grid->getMxFont(1)->font->Name.get().toUtf8(), "Calibri") << "the other slots stay shared";
  EXPECT_FALSE(w->preview->ribbon->Visible);
  EXPECT_EQ(w->preview->ribbon->BarManager.get(), w->preview->manager);
  EXPECT_FALSE(w->preview->buttonPlay->Visible);
  EXPECT_FALSE(w->preview->checkReverse->Visible);
  EXPECT_FALSE(w->preview->sheetAnimation->TabVisible);
}

// A property or set name of thousands of characters costs the preview what it shows: the
// column no wider than a header may be, the header one line a name ending in an ellipsis, the
// whole text as the hint, and a drawing surface no larger than the grid.
TEST_F(ReportWindow, AVeryLongHeaderIsBoundedAndHintedAndPaintsWhatIsShown) {
  const struct Case {
    const char* what;
    std::size_t name, set;
  } cases[] = {{"a name of 8,000", 8000, 10}, {"a name of 40,000", 40000, 10}, {"a set of 40,000", 10, 40000}};
  TformExport* w = report();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& columns = plugin.exporter.columns;
    columns.clear();
    exporter::Column& long_ = columns.add();
    long_.name = String(std::u16string(c.name, u'n'));
    long_.set = String(std::u16string(c.set, u's'));
    plugin.exporter.modified = true;
    showPreview();
    w->preview->regeneratePreview();
    MX_tree_grid* g = grid();
    ASSERT_GE(g->ColCount, 3);
    EXPECT_LE(g->getColWidths(2), 410);
    EXPECT_LT(g->RowHeights[0], 100) << "one line for each of the header's texts";
    TBitmap picture;
    vclsim::paintToBitmap(g, &picture);
    EXPECT_LE(MX_standard_grid::bitmap->GetWidth(), g->GetClientWidth() + 1);
    EXPECT_LE(MX_standard_grid::bitmap->GetHeight(), g->GetClientHeight() + 1);
    const TRect header = g->CellRect(2, 0);
    g->updateHint((header.Left + std::min(header.Right, g->GetClientWidth())) / 2, (header.Top + header.Bottom) / 2);
    ASSERT_NE(MX_common_grid::m_hint, nullptr);
    EXPECT_TRUE(MX_common_grid::m_hint->Visible);
    EXPECT_EQ(MX_common_grid::m_hint->shownText, long_.headerText());
    EXPECT_LE(MX_common_grid::m_hint->Height, Screen->GetHeight());
    MX_common_grid::m_hint->hide();
    // A header that fits hints nothing.
    const TRect name = g->CellRect(1, 0);
    g->updateHint((name.Left + name.Right) / 2, (name.Top + name.Bottom) / 2);
    EXPECT_FALSE(MX_common_grid::m_hint->Visible);
  }
}

TEST_F(ReportWindow, RefreshAndSelectionMarkTheDefinitionModified) {
  TformExport* w = report();
  showPreview();
  ASSERT_FALSE(plugin.exporter.modified);
  plugin.exporter.selector.mode = predicate::All;
  w->selectionChanged();
  EXPECT_FALSE(plugin.exporter.modified);
  plugin.exporter.selector.mode = predicate::Selected;
  w->selectionChanged();
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_TRUE(w->preview->actionRegenerate->Enabled);
  // Ctrl+R on the Preview tab regenerates.
  w->actionRefresh->Execute();
  EXPECT_FALSE(plugin.exporter.modified);
  EXPECT_FALSE(w->preview->actionRegenerate->Enabled);
}

}  // namespace

namespace {

TEST_F(ReportWindow, AGroupRowSelectsAllItsElementsInTheViewer) {
  TformExport* w = report();
  showPreview();
  MX_tree_grid* g = grid();
  int groupRow = -1;
  for (int r = 1; r < g->RowCount && groupRow < 0; ++r) {
    auto* row = static_cast<xls::Row*>(g->getNode(r));
    if (row && row != &plugin.exporter.sheet.root && row->firstChild) groupRow = r;
  }
  ASSERT_GT(groupRow, 0);
  std::size_t elements = 0;
  std::function<void(xls::Row*)> walk = [&](xls::Row* r) {
    if (r->objectId != 0) ++elements;
    for (xls::Row* c = r->firstChildRow(); c; c = c->nextRow()) walk(c);
  };
  walk(static_cast<xls::Row*>(g->getNode(groupRow)));
  lumora::viewer().clearCalls();
  w->preview->selectRowObjects(groupRow);
  std::vector<std::string> names;
  for (const auto& c : lumora::viewer().calls()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"get_all_objects_id", "select", "unselect_openings",
                                             "select_many", "apply_select_rules", "invalidate"}));
  auto many = calls("select_many");
  ASSERT_EQ(many.size(), 1u);
  EXPECT_NE(many[0].args.find("count=" + std::to_string(elements) + ", mode=2"), std::string::npos)
      << many[0].args;

  // The header row selects nothing.
  lumora::viewer().clearCalls();
  w->preview->selectRowObjects(0);
  EXPECT_EQ(count("select_many"), 0u);
}

TEST_F(ReportWindow, ClickingAHeaderSortsTwiceReversesTheNumberColumnDoesNot) {
  TformExport* w = report();
  showPreview();
  MX_tree_grid* g = grid();
  auto groupLabels = [&] {
    std::vector<std::string> v;
    for (xls::Row* r = plugin.exporter.sheet.root.firstChildRow(); r; r = r->nextRow())
      if (r->firstChild) v.push_back(r->cells[0].value.toText().toUtf8());
    return v;
  };
  const auto before = groupLabels();
  ASSERT_GT(before.size(), 1u);
  w->preview->gridOnClickHead(g, 1, 0);
  EXPECT_EQ(g->getSortColNumber() < 2, true) << "the number column does not sort";
  w->preview->gridOnClickHead(g, 2, 0);
  // The direction stays the grid's own (descending at the start).
  EXPECT_EQ(g->getSortColType(), sctDown);
  auto first = groupLabels();
  EXPECT_TRUE(std::is_sorted(first.rbegin(), first.rend())) << testing::PrintToString(first);
  EXPECT_EQ(first.back(), "") << "an empty text is less than any other";
  w->preview->gridOnClickHead(g, 2, 0);
  auto second = groupLabels();
  EXPECT_EQ(std::vector<std::string>(first.rbegin(), first.rend()), second);
  const auto descending = first;
  w->preview->gridOnClickHead(g, 2, 0);
  // The sort survives a regeneration.
  w->preview->regeneratePreview();
  EXPECT_EQ(groupLabels(), descending);
}

// The value a row is sorted by: its cell of the report column, or its count past the columns.
const xls::Value& sortValue(const xls::Row* r, int i) {
  return static_cast<std::size_t>(i) < r->cells.size() ? r->cells[static_cast<std::size_t>(i)].value
                                                       : r->summary.value;
}

// The order of two values, written apart from the preview's: negative, 0 or positive. Blanks
// (none and the empty text) first, then numbers by value, then booleans (false first), then texts
// as CompareStringW orders them.
int valueOrder(const xls::Value& a, const xls::Value& b) {
  auto kind = [](const xls::Value& v) {
    if (v.type == xls::Value::Number) return 1;
    if (v.type == xls::Value::Boolean) return 2;
    return v.type == xls::Value::Text && !v.text.IsEmpty() ? 3 : 0;
  };
  if (kind(a) != kind(b)) return kind(a) - kind(b);
  if (kind(a) == 0) return 0;
  if (kind(a) < 3) return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
  const String none;
  const String& x = a.type == xls::Value::Text ? a.text : none;
  const String& y = b.type == xls::Value::Text ? b.text : none;
  if (x.IsEmpty() || y.IsEmpty()) return static_cast<int>(y.IsEmpty()) - static_cast<int>(x.IsEmpty());
  return CompareStringW(LOCALE_USER_DEFAULT, 0, x.c_str(), -1, y.c_str(), -1) - CSTR_EQUAL;
}

// Checks that every group's rows are in the comparisons' order by report column i (valueOrder),
// rows with equal keys in the builder's order (`built`: each row's position before the sort),
// every chain linked both ways; answers the pairs compared.
int expectSortedBy(const xls::Row& root, int i, bool descending, std::map<const xls::Row*, int>& built) {
  int pairs = 0;
  for (const xls::Row* group = &root; group; group = static_cast<const xls::Row*>(group->next())) {
    const Smp_Node* before = nullptr;
    bool linked = true;
    for (const Smp_Node* c = group->firstChild; c; before = c, c = c->nextSibling)
      linked = linked && c->prevSibling == before;
    EXPECT_TRUE(linked && group->lastChild == before) << "the chain is linked both ways to its last child";
    const xls::Row* previous = nullptr;
    for (const xls::Row* r = group->firstChildRow(); r; r = r->nextRow()) {
      if (r == group->summaryRow || r == group->spacerRow) continue;
      if (previous) {
        const xls::Value& a = sortValue(previous, i);
        const xls::Value& b = sortValue(r, i);
        const int order = valueOrder(a, b);
        EXPECT_LE(descending ? -order : order, 0) << a.toText().toUtf8() << " before " << b.toText().toUtf8();
        if (order == 0) {
          EXPECT_LT(built[previous], built[r]) << "equal keys in the builder's order";
        }
        ++pairs;
      }
      previous = r;
    }
  }
  return pairs;
}

// Each row's position in the walk from the root, before a sort.
std::map<const xls::Row*, int> positions(xls::Row& root) {
  std::map<const xls::Row*, int> built;
  int n = 0;
  for (xls::Row* r = &root; r; r = static_cast<xls::Row*>(r->next())) built[r] = n++;
  return built;
}

void ReportWindow::expectTheNamesSortBothWays(const std::string& objs) {
  loadObjects(objs);
  plugin.exporter.columns[0].grouping = false;
  TformExport* w = report();
  showPreview();
  MX_tree_grid* g = grid();
  xls::Row& root = plugin.exporter.sheet.root;
  ASSERT_GE(root.childCount(), 3000);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    auto built = positions(root);
    w->preview->gridOnClickHead(g, 3, 0);
    EXPECT_GT(expectSortedBy(root, 1, g->getSortColType() == sctDown, built), 2990);
  }
}

// The outline numbers of every row, in the walk's order.
std::vector<std::string> labels(xls::Row& root) {
  std::vector<std::string> v;
  for (xls::Row* r = &root; r; r = static_cast<xls::Row*>(r->next()))
    v.push_back(r->label.value.toText().toUtf8());
  return v;
}

// The grid's rows that show a node.
std::size_t shownNodeRows(const MX_tree_grid& g) {
  std::size_t n = 0;
  for (int r = 0; r < g.RowCount; ++r) n += g.getNode(r) != nullptr;
  return n;
}

// Every column sorts each group's rows in the comparisons' order; the rows are numbered again
// as the builder numbers them; a group's summary and spacer rows stay last in its chain.
TEST_F(ReportWindow, EachColumnSortsTheGroupsRowsInTheComparisonsOrder) {
  exporter::Column& volume = plugin.exporter.columns.add();
  volume.type = exporter::Volume;
  volume.aggregation = true;
  TformExport* w = report();
  showPreview();
  MX_tree_grid* g = grid();
  xls::Row& root = plugin.exporter.sheet.root;
  const struct {
    bool summaryOnTop, spacing;
  } layouts[] = {{true, false}, {false, true}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.summaryOnTop ? "summaries on top" : "summary and spacer rows below");
    plugin.exporter.SummaryOnTop = layout.summaryOnTop;
    plugin.exporter.ExtraSpacing = layout.spacing;
    const int columns = static_cast<int>(plugin.exporter.sheet.columns.size());
    int pairs = 0, extras = 0;
    for (int i = 0; i < columns; ++i) {
      SCOPED_TRACE(i);
      w->preview->regeneratePreview();
      auto built = positions(root);
      w->preview->gridOnClickHead(g, i + 2, 0);
      pairs += expectSortedBy(root, i, g->getSortColType() == sctDown, built);
      EXPECT_EQ(g->hintedRowsMet(), shownNodeRows(*g)) << "the sort knew every row the grid shows";
      for (xls::Row* r = &root; r; r = static_cast<xls::Row*>(r->next())) {
        const xls::Row* last = static_cast<const xls::Row*>(r->lastChild);
        if (r->spacerRow && r->spacerRow->parent == r) {
          EXPECT_EQ(last, r->spacerRow);
          last = last->prevSibling ? static_cast<const xls::Row*>(last->prevSibling) : nullptr;
          ++extras;
        }
        if (r->summaryRow && r->summaryRow->parent == r) {
          EXPECT_EQ(last, r->summaryRow);
          ++extras;
        }
      }
      const auto sorted = labels(root);
      exporter::numberRows(root, String());
      EXPECT_EQ(sorted, labels(root));
    }
    EXPECT_GT(pairs, 20) << "rows enough to compare";
    if (!layout.summaryOnTop) {
      EXPECT_GT(extras, 0) << "groups with summary or spacer rows";
    }
  }
}

// The grid's rows only hint at the chains' order: with every other group collapsed, and sorted
// again and again before the grid is recounted (it lists the rows in the order of the sort
// before), each column still sorts each group's rows in the comparisons' order.
TEST_F(ReportWindow, RowsSortTheSameWhateverOrderTheGridListsThem) {
  TformExport* w = report();
  showPreview();
  MX_tree_grid* g = grid();
  xls::Row& root = plugin.exporter.sheet.root;
  int groups = 0;
  for (Smp_Node* r = &root; r; r = r->next())
    if (r != &root && r->firstChild && groups++ % 2) r->setExpanded(false);
  ASSERT_GT(groups, 1);
  g->ForceRedraw(true);
  const int columns = static_cast<int>(plugin.exporter.sheet.columns.size());
  int pairs = 0;
  for (SORT_COL_TYPE type : {sctUp, sctDown})
    for (int i = 0; i < columns; ++i) {
      SCOPED_TRACE(i);
      auto built = positions(root);
      g->setSortColNumber(i + 2);
      g->setSortColType(type);
      w->preview->sortByColumn();
      pairs += expectSortedBy(root, i, g->getSortColType() == sctDown, built);
    }
  EXPECT_GT(pairs, 20) << "rows enough to compare";
  g->ForceRedraw(true);
  EXPECT_EQ(g->hintedRowsMet(), shownNodeRows(*g)) << "the last sort knew every row the grid shows";
}

// One long list of texts sharing long beginnings, some a beginning of another, equal but for
// case or accents, repeated, empty, beyond the basic plane: each sort by the name (both ways) and
// by the entity keeps the comparisons' order, the equal ones in the builder's order.
TEST_F(ReportWindow, ALongListOfAlikeTextsSortsInTheComparisonsOrder) {
  const char* const names[] = {"Wall segment of the north facade, level ",
                               "Wall segment of the north facade",
                               "",
                               "wall segment of the north facade, level ",
                               "Wall ségment",
                               "W",
                               "\xF0\x9F\xA7\xB1 brick",
                               "Wall segment of the north facade, level 1"};
  const char* const entities[] = {"IfcWall", "IfcWallStandardCase", "IfcSlab"};
  std::string objs;
  for (int i = 0; i < 3000; ++i) {
    std::string name = names[i % 8];
    if (i % 8 == 0 || i % 8 == 3) name += std::to_string(i % 700);  // repeats
    objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + ", \"entity\": \"" +
            entities[i % 3] + "\", \"name\": \"" + name + "\"}";
  }
  loadObjects(objs);
  plugin.exporter.columns[0].grouping = false;  // every element in the one list
  TformExport* w = report();
  showPreview();
  MX_tree_grid* g = grid();
  xls::Row& root = plugin.exporter.sheet.root;
  ASSERT_GE(root.childCount(), 3000);
  for (int i : {1, 1, 0}) {
    SCOPED_TRACE(i);
    if (g->getSortColNumber() != i + 2) w->preview->regeneratePreview();
    auto built = positions(root);
    w->preview->gridOnClickHead(g, i + 2, 0);
    EXPECT_GT(expectSortedBy(root, i, g->getSortColType() == sctDown, built), 2990);
    const auto sorted = labels(root);
    exporter::numberRows(root, String());
    EXPECT_EQ(sorted, labels(root));
  }
}

// A long list of ASCII texts alone (keyed without the platform's sort keys): letters of both
// cases, digits, blanks, tabs, punctuation and a character the comparison ignores, short and
// repeated, sort in the comparisons' order both ways, the equal ones in the builder's order.
TEST_F(ReportWindow, ALongListOfAsciiTextsSortsInTheComparisonsOrder) {
  const char* const parts[] = {"a", "A", "b", "B", "z", "Z", "0", "9", "10", " ", "\\t", "-", "'", ".", ",", "_", "~",
                               "#", "(", "\\u0001", "\\\\", "\\\"", "co-op", "coop", "Co op"};
  std::string objs;
  std::uint32_t seed = 7;
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    seed = seed * 1103515245u + 12345u;
    const int n = static_cast<int>(seed >> 16) % 5;
    for (int k = 0; k < n; ++k) {
      seed = seed * 1103515245u + 12345u;
      name += parts[(seed >> 16) % std::size(parts)];
    }
    objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + ", \"entity\": \"IfcWall\", \"name\": \"" +
            name + "\"}";
  }
  expectTheNamesSortBothWays(objs);
}

// 3000 names of Polish, German and French models: a long beginning or none, then up to four
// of the parts, drawn in turn.
std::string localNames(const std::vector<const char*>& parts) {
  const char* const starts[] = {"", "\u015aciana \u017celbetowa, kondygnacja ", "Au\u00dfenwand Geschoss ",
                                "Mur ext\u00e9rieur, niveau "};
  std::string objs;
  std::uint32_t seed = 11;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 3000; ++i) {
    std::string name = starts[next() % std::size(starts)];
    const unsigned n = next() % 5;
    for (unsigned k = 0; k < n; ++k) name += parts[next() % parts.size()];
    objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + ", \"entity\": \"IfcWall\", \"name\": \"" +
            name + "\"}";
  }
  return objs;
}

const std::vector<const char*> kLocalParts = {
    "a", "A", "\u0105", "\u0104", "e", "\u00e9", "\u00c9", "\u00e8", "\u0119", "l", "\u0142", "\u0141",
    "s", "\u015b", "\u015a", "ss", "\u00df", "z", "\u017c", "\u017a", "o", "\u00f6", "\u00d6", "u",
    "\u00fc", "c", "\u00e7", "1", "10", "2", " ", "-", "\u0153", "oe", "e\u0301", "\u00e6", "ae", "\u00f8"};

// Names of Polish, German and French models (letters beyond ASCII, keyed by the Latin table):
// many share a long beginning and differ only behind it, by accents, case, "ß" against "ss" or a
// number, some are equal; they sort in the comparisons' order both ways, the equal ones in the
// builder's order.
TEST_F(ReportWindow, ALongListOfLocalNamesSortsInTheComparisonsOrder) { expectTheNamesSortBothWays(localNames(kLocalParts)); }

// The same names with a few letters the Latin table does not key ("ŀ", "ĳ"; so the platform's
// keys for the whole list) sort in the comparisons' order too.
TEST_F(ReportWindow, LocalNamesWithALetterBeyondTheLatinKeysSortInTheComparisonsOrder) {
  std::vector<const char*> parts = kLocalParts;
  parts.push_back("\u0140");
  parts.push_back("\u0133");
  expectTheNamesSortBothWays(localNames(parts));
}

// Names of Greek, Russian, Ukrainian, Romanian and Czech models with typographic quotes,
// apostrophes and dashes (keyed by the Latin table), and among them a few it does not key (a
// Chinese name, a Greek letter with two accents, a Cyrillic letter and its accent apart, an
// ellipsis; the platform keys these, one by one), sort in the comparisons' order both ways.
TEST_F(ReportWindow, NamesInEveryScriptWithTypographicPunctuationSortInTheComparisonsOrder) {
  std::vector<const char*> parts = {
      "\u0421\u0442\u0435\u043d\u0430", "\u0441\u0442\u0435\u043d\u0430", "\u0439", "\u0418", "\u0438",
      "\u0451", "\u0435", "\u0401", "\u0457", "\u0491", "\u0433", "\u03a4\u03bf\u03af\u03c7\u03bf\u03c2",
      "\u03c4\u03bf\u03b9\u03c7\u03bf\u03c3", "\u03ac", "\u03b1", "\u0386", "\u03c2", "\u03c3", "\u03ca",
      "\u2019", "'", "\u2018", "\u201e", "\u201c", "\\\"", "\u2013", "\u2014", "-", "\u0219", "\u015f", "s",
      "\u021b", "t", "\u0103", "a", "\u0159", "\u00ed", " ", "1", "10", "\u20ac"};
  for (const char* beyond : {"\u4e2d\u6587", "\u0390", "\u0438\u0306", "\u2026"}) parts.push_back(beyond);
  expectTheNamesSortBothWays(localNames(parts));
}

// 3000 objects of one entity, object i named name(i).
std::string objectsNamed(const std::function<std::string(int)>& name) {
  std::string objs;
  for (int i = 0; i < 3000; ++i)
    objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) +
            ", \"entity\": \"IfcWall\", \"name\": \"" + name(i) + "\"}";
  return objs;
}

// Columns of few values, short or of about 40 characters, repeated over a long list (some equal
// for the comparison though not alike: a soft hyphen it ignores, an accent told apart only at
// the second level), and 500 values sharing a long beginning: their rows sort in the
// comparisons' order both ways, the equal ones in the builder's order.
TEST_F(ReportWindow, FiveShortValuesRepeatedSortInTheComparisonsOrder) {
  static const char* const values[] = {"REI 30", "REI 60", "rei 60", "REI 120", "REI 6\u00ad0"};
  expectTheNamesSortBothWays(objectsNamed([](int i) { return values[(i * 7 + i / 5) % 5]; }));
}

TEST_F(ReportWindow, FiveLongValuesRepeatedSortInTheComparisonsOrder) {
  static const char* const values[] = {
      "Cast-in-place reinforced concrete C30/37", "Calcium silicate masonry, thin-bed mortar",
      "Cast-in-place reinforced concrete C30/37, exposed", "Cast-in-place reinforced concr\u00e9te C30/37",
      "Cast-in-place reinforced con\u00adcrete C30/37"};
  expectTheNamesSortBothWays(objectsNamed([](int i) { return values[(i * 7 + i / 5) % 5]; }));
}

TEST_F(ReportWindow, FiveHundredLongValuesRepeatedSortInTheComparisonsOrder) {
  expectTheNamesSortBothWays(objectsNamed([](int i) {
    return "Precast hollow-core slab, span class " + std::to_string((i * 7) % 500) + (i % 3 ? "" : " A");
  }));
}

// A long list of names each of its own, then the same names again (some with a soft hyphen the
// comparison ignores): the repeated ones sort next to the first ones, in the builder's order.
TEST_F(ReportWindow, NamesOfTheirOwnThenRepeatedSortInTheComparisonsOrder) {
  expectTheNamesSortBothWays(objectsNamed([](int i) {
    const int n = i < 2400 ? i : (i * 7) % 2400;
    return std::string(i >= 2400 && i % 2 ? "Ele\u00adment " : "Element ") + std::to_string(n);
  }));
}

// A column that is a number on most elements and a text, a boolean or nothing on the others
// ("n/a", "-", an empty text, numbers as texts, equal values of every kind): two header clicks
// put each list of rows, grouped by entity or all in one, in the order a plain std::stable_sort
// by valueOrder gives the list as it was before the click, one way and then the other.
TEST_F(ReportWindow, AColumnOfNumbersAndTextsSortsAsAStableSortByKind) {
  const char* const texts[] = {"n/a", "-", "", "7.5", "10", "abc", "Abc", "9"};
  const char* const numbers[] = {"9",   "10",   "7.5",     "-3",   "0",  "100",
                                 "1e6", "2.25", "10.0001", "-0.5", "75", "9"};
  const char* const entities[] = {"IfcWall", "IfcSlab", "IfcBeam"};
  constexpr int kElements = 12000;
  std::string objs;
  for (int i = 0; i < kElements; ++i) {
    const int k = (i * 7 + i / 13) % 24;
    std::string rating = R"({"name": "Rating", )";
    if (k < 8)
      rating += R"("type": "text", "value": ")" + std::string(texts[k]) + "\"}";
    else if (k < 10)
      rating += R"("type": "boolean", "value": )" + std::string(k == 8 ? "true" : "false") + "}";
    else if (k == 10)
      rating.clear();  // none
    else
      rating += R"("type": "real", "value": )" + std::string(numbers[(i * 5) % 12]) + "}";
    objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + ", \"entity\": \"" +
            entities[i % 3] + "\", \"name\": \"Element " + std::to_string(i) +
            R"(", "propertySets": [{"name": "Pset_Common", "properties": [)" + rating + "]}]}";
  }
  loadObjects(objs);
  exporter::Column& rating = plugin.exporter.columns.add();
  rating.name = u"Rating";
  rating.set = u"Pset_Common";
  constexpr int kRating = 2;
  TformExport* w = report();
  showPreview();
  MX_tree_grid* g = grid();
  xls::Row& root = plugin.exporter.sheet.root;
  // The rows each list holds, in the chain's order, summary and spacer rows left out.
  auto lists = [&root] {
    std::map<const xls::Row*, std::vector<const xls::Row*>> m;
    for (const xls::Row* r = &root; r; r = static_cast<const xls::Row*>(r->next())) {
      if (r->isChildrenHidden()) continue;
      for (const xls::Row* c = r->firstChildRow(); c; c = c->nextRow())
        if (c != r->summaryRow && c != r->spacerRow) m[r].push_back(c);
    }
    return m;
  };
  for (bool grouped : {true, false}) {
    SCOPED_TRACE(grouped ? "grouped by entity" : "one list");
    plugin.exporter.columns[0].grouping = grouped;
    g->setSortColNumber(-1);
    w->preview->regeneratePreview();
    std::set<xls::Value::Type> kinds;
    int emptyTexts = 0;
    for (const xls::Row* r = &root; r; r = static_cast<const xls::Row*>(r->next()))
      if (r->objectId) {
        const xls::Value& v = sortValue(r, kRating);
        kinds.insert(v.type);
        emptyTexts += v.type == xls::Value::Text && v.text.IsEmpty();
      }
    ASSERT_EQ(kinds.size(), 4u) << "numbers, booleans, texts and none";
    ASSERT_GT(emptyTexts, 0);
    for (int click = 0; click < 2; ++click) {
      const auto before = lists();
      w->preview->gridOnClickHead(g, kRating + 2, 0);
      const bool descending = g->getSortColType() == sctDown;
      SCOPED_TRACE(descending ? "descending" : "ascending");
      const auto after = lists();
      ASSERT_EQ(after.size(), before.size());
      std::size_t rows = 0, misplaced = 0;
      std::string first;
      for (const auto& [parent, list] : before) {
        std::vector<const xls::Row*> expected = list;
        std::stable_sort(expected.begin(), expected.end(), [&](const xls::Row* a, const xls::Row* b) {
          const int order = valueOrder(sortValue(a, kRating), sortValue(b, kRating));
          return descending ? order > 0 : order < 0;
        });
        const std::vector<const xls::Row*>& sorted = after.at(parent);
        ASSERT_EQ(sorted.size(), expected.size());
        for (std::size_t k = 0; k < sorted.size(); ++k, ++rows)
          if (sorted[k] != expected[k] && misplaced++ == 0)
            first = "at " + std::to_string(k) + ": " + sortValue(sorted[k], kRating).toText().toUtf8() +
                    " where the stable sort puts " + sortValue(expected[k], kRating).toText().toUtf8();
      }
      EXPECT_EQ(misplaced, 0u) << first;
      EXPECT_GE(rows, static_cast<std::size_t>(kElements));
      const auto labelsSorted = labels(root);
      exporter::numberRows(root, String());
      EXPECT_EQ(labelsSorted, labels(root)) << "numbered in the new order";
    }
  }
}

// Columns of one kind with empty cells (numbers, whole numbers, booleans or texts, and nothing
// on some elements) and the count column, grouped by entity or by entity and name, or one list:
// two header clicks put the rows in the order, ascending and descending, the equal ones in the
// builder's order.
TEST_F(ReportWindow, ColumnsOfOneKindWithEmptyCellsAndTheCountSortInTheOrder) {
  struct Kind {
    const char* name;
    std::function<std::string(int)> value;
  };
  const Kind kinds[] = {
      {"numbers and none",
       [](int i) {
         return i % 5 == 0 ? std::string()
                           : R"("type": "real", "value": )" + std::to_string((i * 37) % 101 - 50) + ".5";
       }},
      {"integers and none",
       [](int i) {
         return i % 4 == 0 ? std::string()
                           : R"("type": "integer", "value": )" + std::to_string((i * 37) % 11);
       }},
      {"booleans and none",
       [](int i) {
         return i % 3 == 0 ? std::string()
                           : R"("type": "boolean", "value": )" + std::string(i % 2 ? "true" : "false");
       }},
      {"texts and none",
       [](int i) {
         static const char* t[] = {"", "\u00ad", "b", "B", "a", "-", " ", "10", "9", "\u00e9"};
         return i % 7 == 0 ? std::string() : R"("type": "text", "value": ")" + std::string(t[i % 10]) + "\"";
       }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::string objs;
    const char* const entities[] = {"IfcWall", "IfcSlab", "IfcBeam"};
    for (int i = 0; i < 900; ++i) {
      std::string v = kind.value(i);
      std::string props = v.empty() ? "" : R"({"name": "Rating", )" + v + "}";
      objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + ", \"entity\": \"" +
              entities[i % 3] + "\", \"name\": \"Element " + std::to_string(i * i % 37) +
              R"(", "propertySets": [{"name": "Pset_Common", "properties": [)" + props + "]}]}";
    }
    loadObjects(objs);
    plugin.exporter.columns.list.resize(2);
    exporter::Column& rating = plugin.exporter.columns.add();
    rating.name = u"Rating";
    rating.set = u"Pset_Common";
    plugin.exporter.AddColumnCount = true;
    TformExport* w = report();
    showPreview();
    MX_tree_grid* g = grid();
    xls::Row& root = plugin.exporter.sheet.root;
    for (bool grouped : {true, false})
      for (int col : {2, 3}) {
        SCOPED_TRACE(testing::Message() << (grouped ? "grouped " : "one list ") << col);
        plugin.exporter.columns[0].grouping = grouped;
        plugin.exporter.columns[1].grouping = grouped && col == 3;
        g->setSortColNumber(-1);
        w->preview->regeneratePreview();
        if (grouped && col == 3) {
          std::set<double> counts;
          for (const xls::Row* r = &root; r; r = static_cast<const xls::Row*>(r->next()))
            if (r->firstChild) counts.insert(r->summary.value.number);
          EXPECT_GT(counts.size(), 3u) << "groups of many sizes";
        }
        for (int click = 0; click < 2; ++click) {
          auto built = positions(root);
          w->preview->gridOnClickHead(g, col + 2, 0);
          int pairs = expectSortedBy(root, col, g->getSortColType() == sctDown, built);
          EXPECT_GT(pairs, col == 2 ? 800 : 10) << "rows enough to compare";
        }
      }
    report()->Close();
    vclsim::processMessages();
  }
}

// A sort column that no longer exists after a change of the definition is dropped: the rows
// come in the builder's order and no header shows a sort mark.
TEST_F(ReportWindow, ASortColumnThatIsGoneIsDropped) {
  TformExport* w = report();
  showPreview();
  gui::TformPreview* p = w->preview;
  auto order = [&] {
    std::vector<std::string> v;
    for (xls::Row* r = plugin.exporter.sheet.root.firstChildRow(); r; r = r->nextRow())
      v.push_back(r->label.value.toText().toUtf8() + "|" + r->cells[0].value.toText().toUtf8());
    return v;
  };
  // Each case sorts by the grid's last column, then changes the definition.
  const struct Case {
    const char* what;
    bool countColumn;
    std::function<void()> change;
  } cases[] = {
      {"the count column switched off", true, [&] { plugin.exporter.AddColumnCount = false; }},
      {"the last report column removed", false, [&] { plugin.exporter.columns.list.pop_back(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plugin.exporter.AddColumnCount = c.countColumn;
    p->regeneratePreview();
    p->gridOnClickHead(grid(), grid()->ColCount - 1, 0);
    ASSERT_GE(grid()->getSortColNumber(), 2);
    c.change();
    p->regeneratePreview();
    EXPECT_LT(grid()->getSortColNumber(), 2);
    const auto dropped = order();
    p->regeneratePreview();
    EXPECT_EQ(order(), dropped) << "the builder's order";
  }
}

TEST_F(ReportWindow, OptionClicksWriteDefinitionAndSettings) {
  TformExport* w = report();
  showPreview();
  gui::TformPreview* p = w->preview;
  const int regenerations = p->regenerations;
  const bool count = plugin.exporter.AddColumnCount;
  p->checkColumnCount->Checked = !count;
  EXPECT_EQ(plugin.exporter.AddColumnCount, !count);
  EXPECT_EQ(plugin.settings->previewAddColumnCount, !count);
  EXPECT_EQ(p->regenerations, regenerations + 1);
  EXPECT_EQ(grid()->ColCount, count ? 4 : 5);
  // Colour options repaint without regenerating.
  p->checkUseThemeColors->Checked = !plugin.exporter.UseColors;
  EXPECT_EQ(plugin.settings->previewUseThemeColors, plugin.exporter.UseColors);
  EXPECT_EQ(p->regenerations, regenerations + 1);
  // Loading the options runs no handler.
  plugin.exporter.Distinct = !plugin.exporter.Distinct;
  p->loadOptions(false);
  EXPECT_EQ(p->checkDistinct->Checked, plugin.exporter.Distinct);
  EXPECT_EQ(p->regenerations, regenerations + 1);
}

}  // namespace

namespace {

// The tool bar's spin edit shows the setting's level + 1, never above its maximum of 8 (8 for
// the first run's 8, which opens every group), and its steps set the level: the keys in the edit,
// the setting written, the tree opened to it.
TEST_F(ReportWindow, TheExpandSpinShowsTheLevelAndItsStepsSetIt) {
  plugin.settings->expandLevel = 8;
  TformExport* w = report();
  w->Show();
  showPreview();
  gui::TformPreview* p = w->preview;
  EXPECT_EQ(p->spinExpandLevel->Value, 8);
  xls::Row& root = plugin.exporter.sheet.root;
  p->spinExpandLevel->SetFocus();
  const struct {
    WORD key;
    int spin;
  } steps[] = {{VK_DOWN, 7}, {VK_UP, 8}, {VK_UP, 8}, {VK_DOWN, 7}};
  for (const auto& s : steps) {
    vclsim::pressKey(s.key);
    EXPECT_EQ(p->spinExpandLevel->Value, s.spin);
    EXPECT_EQ(plugin.settings->expandLevel, s.spin - 1);
  }
  for (int spin : {2, 1}) {
    p->spinExpandLevel->SelectAll();
    vclsim::typeText(String(std::u16string(1, static_cast<char16_t>(u'0' + spin))));
    vclsim::pressKey(VK_RETURN);
    EXPECT_EQ(plugin.settings->expandLevel, spin - 1);
    EXPECT_EQ(root.isExpanded(), spin == 2);
  }
  // A regeneration keeps the spin where it was, without running its handler.
  const int regenerations = p->regenerations;
  p->regeneratePreview();
  EXPECT_EQ(p->spinExpandLevel->Value, 1);
  EXPECT_EQ(p->regenerations, regenerations + 1);
}

// A level the spin edit cannot show (a settings file from elsewhere) is taken as the default 8:
// the spin shows its maximum, 8, and the groups are open; the setting changes only with the spin.
TEST_F(ReportWindow, AnExpandLevelOutOfRangeOpensAtTheDefault) {
  for (int level : {2147483647, 9, -1, -2147483647 - 1}) {
    plugin.settings->expandLevel = level;
    TformExport* w = report();
    w->Show();
    showPreview();
    EXPECT_EQ(w->preview->spinExpandLevel->Value, 8) << level;
    EXPECT_TRUE(plugin.exporter.sheet.root.isExpanded()) << level;
    w->preview->regeneratePreview();
    EXPECT_EQ(w->preview->spinExpandLevel->Value, 8) << level;
    EXPECT_EQ(plugin.settings->expandLevel, level);
    FreeAndNil(plugin.reportWindow);
  }
}

// Each caption fits its button once translated, the image-only buttons show an image, and the
// tool bar's controls follow one another without overlapping.
TEST_F(ReportWindow, TheToolBarFitsItsTranslatedCaptions) {
  texts(kPluginId, "text.RefreshPreview=Refresh\ntext.UpdateModel=Update the model\ntext.AutoSelect=Auto select\n"
                   "text.ExpandToLevelColon=Expand to level:\ntext.AdditionalOptions=Options\n"
                   "text.RestoreDefaultSettings=Default\n");
  TformExport* w = report();
  w->Show();
  showPreview();
  gui::TformPreview* p = w->preview;
  std::unique_ptr<TBitmap> measure(new TBitmap());
  measure->SetSize(1, 1);
  measure->Canvas->Font->Name = p->Font->Name;
  measure->Canvas->Font->Height = p->Font->Height;
  EXPECT_TRUE(p->buttonSave->hasImage());
  EXPECT_TRUE(p->buttonGridOptions->hasImage());
  std::vector<TControl*> row;
  for (int i = 0; i < p->panelTop->ControlCount; ++i) {
    TControl* c = p->panelTop->GetControl(i);
    if (!c->Visible || c->Align != alNone) continue;
    row.push_back(c);
    if (auto* b = dynamic_cast<MX_custom_button*>(c); b && b->hasCaption()) {
      EXPECT_GE(b->captionRect().Width(), measure->Canvas->TextWidth(b->Caption)) << b->Name.get().toUtf8();
    }
  }
  EXPECT_GE(p->labelExpandToLevel->Width, measure->Canvas->TextWidth(p->labelExpandToLevel->Caption));
  std::sort(row.begin(), row.end(), [](TControl* a, TControl* b) { return a->Left < b->Left; });
  for (std::size_t i = 1; i < row.size(); ++i)
    EXPECT_LE(row[i - 1]->Left + row[i - 1]->Width, row[i]->Left) << row[i]->Name.get().toUtf8();
  for (MX_custom_button* b : {p->buttonOptions, p->buttonDefault})
    EXPECT_GE(b->captionRect().Width(), measure->Canvas->TextWidth(b->Caption)) << b->Name.get().toUtf8();
  EXPECT_LE(row.back()->Left + row.back()->Width, p->buttonOptions->Left);
}

TEST_F(ReportWindow, ExpandLevelAndCollapsedGroupsShowTheirSummaryInGrey) {
  TformExport* w = report();
  showPreview();
  gui::TformPreview* p = w->preview;
  xls::Row& root = plugin.exporter.sheet.root;
  // Level 1 (spin 2): the root open, its groups closed.
  p->spinExpandLevelOnChange(2);
  EXPECT_EQ(plugin.settings->expandLevel, 1);
  EXPECT_TRUE(root.isExpanded());
  for (xls::Row* r = root.firstChildRow(); r; r = r->nextRow())
    if (r->firstChild) {
      EXPECT_FALSE(r->isExpanded());
    }
  // Spin 1 closes even the root; Expand all opens everything, Collapse all keeps the root.
  p->spinExpandLevelOnChange(1);
  EXPECT_FALSE(root.isExpanded());
  p->actionExpandOnExecute(nullptr);
  EXPECT_TRUE(root.isExpanded());
  p->actionCollapseOnExecute(nullptr);
  EXPECT_TRUE(root.isExpanded());
  for (xls::Row* r = root.firstChildRow(); r; r = r->nextRow())
    if (r->firstChild) {
      EXPECT_FALSE(r->isExpanded());
    }

  // With the summaries below their groups, a collapsed group shows its summary's values in grey.
  exporter::Column& volume = plugin.exporter.columns.add();
  volume.type = exporter::Volume;
  volume.aggregation = true;
  plugin.exporter.SummaryOnTop = false;
  plugin.settings->expandLevel = 1;
  p->regeneratePreview();
  MX_tree_grid* g = grid();
  bool seen = false;
  for (int r = 1; r < g->RowCount && !seen; ++r) {
    auto* row = static_cast<xls::Row*>(g->getNode(r));
    if (!row || row == &root || !row->summaryRow || row->isExpanded()) continue;
    for (int c = 2; c < g->ColCount - 1; ++c) {
      const std::size_t i = static_cast<std::size_t>(c - 2);
      if (row->cells[i].value.type != xls::Value::None ||
          row->summaryRow->cells[i].value.type == xls::Value::None)
        continue;
      GridCellData cell;
      cell.col = c;
      cell.row = r;
      cell.item = row;
      p->gridOnCellData(g, cell);
      EXPECT_EQ(cell.text, row->summaryRow->cells[i].value.toText());
      EXPECT_EQ(cell.textColor, static_cast<TColor>(0x808080));
      row->setExpanded(true);
      GridCellData open;
      open.col = c;
      open.row = r;
      open.item = row;
      p->gridOnCellData(g, open);
      EXPECT_TRUE(open.text.IsEmpty());
      seen = true;
      break;
    }
  }
  EXPECT_TRUE(seen) << "a collapsed group with a summary value";
}

}  // namespace

namespace {

TEST_F(ReportWindow, ThemeAndViewCombosFollowTheDefinition) {
  TformExport* w = report();
  showPreview();
  gui::TformPreview* p = w->preview;
  ASSERT_EQ(p->comboTheme->Items->Count, 5);
  ASSERT_EQ(p->comboView->Items->Count, 5);
  // A view number no item carries shows the first item.
  for (auto [view, item] : {std::pair{3, 3}, std::pair{9, 0}}) {
    plugin.exporter.View = view;
    p->loadOptions(false);
    EXPECT_EQ(p->comboView->ItemIndex, item) << view;
  }
  // Choosing a theme regenerates and writes the setting; choosing a view does neither.
  const int regenerations = p->regenerations;
  p->comboTheme->ItemIndex = 2;
  p->comboTheme->OnChange(p->comboTheme);
  EXPECT_EQ(plugin.exporter.Theme, 2);
  EXPECT_EQ(plugin.settings->previewTheme, Theme::Red);
  EXPECT_EQ(p->regenerations, regenerations + 1);
  const View setting = plugin.settings->previewViewType;
  p->comboView->ItemIndex = 4;
  p->comboView->OnChange(p->comboView);
  EXPECT_EQ(plugin.exporter.View, 4);
  EXPECT_EQ(plugin.settings->previewViewType, setting);
  EXPECT_EQ(p->regenerations, regenerations + 1);
  // The theme combo is enabled by the theme colours, the view combo by the views.
  plugin.exporter.UseColors = false;
  plugin.exporter.AddView = true;
  p->updateControls();
  EXPECT_FALSE(p->comboTheme->Enabled);
  EXPECT_TRUE(p->comboView->Enabled);
}

}  // namespace

namespace {

// The model closes with the window open on the preview: its rows leave the preview (which is
// regenerated, without a model), so a save writes none of them and no grid row selects an element
// of the closed model.
TEST_F(ReportWindow, AClosedModelsRowsAreNeitherShownSavedNorSelected) {
  TformExport* w = report();
  showPreview();
  std::u16string shownName;
  for (int r = 1; r < grid()->RowCount && shownName.empty(); ++r)
    if (const xls::Row* row = w->preview->rowAt(r); row && row->objectId != 0) shownName = grid()->GetCellText(3, r).str();
  ASSERT_FALSE(shownName.empty());
  plugin.onModelClear();
  lumora::viewer().closeModel();
  vclsim::processMessages();
  EXPECT_EQ(plugin.exporter.sheet.root.firstChild, nullptr);
  for (int r = 1; r < grid()->RowCount; ++r) {
    const xls::Row* row = w->preview->rowAt(r);
    EXPECT_TRUE(!row || (row->objectId == 0 && !row->firstChild)) << r;
  }
  lumora::viewer().clearCalls();
  for (int r = 0; r < 4; ++r) w->preview->selectRowObjects(r);
  for (const auto& c : calls("select_many")) EXPECT_NE(c.args.find("count=0,"), std::string::npos) << c.args;

  const std::string path = dir.host("closed.xlsx");
  winsim::pushAnswer("TSaveDialog", {1, winsim::toWindowsPath(path)});
  w->preview->buttonSave->Click();
  ASSERT_TRUE(fs::exists(path));
  const std::string book = testing_support::readWorkbook(path).dump();
  EXPECT_EQ(book.find(winsim::utf16ToUtf8(shownName)), std::string::npos) << book;
}

TEST_F(ReportWindow, AModelLoadReloadsEvenAHiddenWindowAndMarksTheDefinitionModified) {
  TformExport* w = report();
  showPreview();
  w->Hide();
  ASSERT_FALSE(plugin.exporter.modified);
  const int regenerations = w->preview->regenerations;
  plugin.onModelLoadV2(0);
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_EQ(w->preview->regenerations, regenerations) << "not modified when reloaded: nothing regenerated";
  EXPECT_TRUE(w->preview->actionRegenerate->Enabled);
}

}  // namespace

namespace {

TEST_F(ReportWindow, RowColoursAndTheirTextColour) {
  TformExport* w = report();
  showPreview();
  gui::TformPreview* p = w->preview;
  MX_tree_grid* g = grid();
  xls::Row* row = p->rowAt(2);
  ASSERT_NE(row, nullptr);
  struct Case {
    std::uint32_t color;
    bool userColors, gradients;
    int col;
    TColor back, text;
  };
  const TColor unset = kColorNotSet;
  for (const Case& c : {
           Case{xls::kNoColor, true, false, 2, static_cast<TColor>(0xFFFFFF), unset},
           Case{0x00FFFF, true, false, 2, static_cast<TColor>(0x00FFFF), static_cast<TColor>(0x000000)},
           Case{0x400000, true, false, 3, static_cast<TColor>(0x400000), static_cast<TColor>(0xFFFFFF)},
           Case{0x00FFFF, false, false, 2, unset, unset},
           Case{0x00FFFF, true, true, 2, unset, unset},
           Case{0x00FFFF, true, true, 1, static_cast<TColor>(0x00FFFF), static_cast<TColor>(0x000000)},
       }) {
    row->color = c.color;
    plugin.exporter.UseUserColors = c.userColors;
    plugin.exporter.UseColors = false;
    p->hasGradients = c.gradients;
    GridCellData cell;
    cell.col = c.col;
    cell.row = 2;
    cell.item = row;
    p->gridOnCellData(g, cell);
    EXPECT_EQ(cell.backgroundColor, c.back) << std::hex << c.color << " col " << c.col;
    EXPECT_EQ(cell.textColor, c.text) << std::hex << c.color << " col " << c.col;
  }
}

}  // namespace

namespace {

TEST_F(ReportWindow, WithAutoSelectTheViewersCurrentElementBecomesTheCurrentRow) {
  TformExport* w = report();
  showPreview();
  ASSERT_GT(plugin.exporter.objectIds.size(), 1u);
  const std::uint64_t id = plugin.exporter.objectIds[1];
  xls::Row* target = plugin.exporter.findRow(id);
  ASSERT_NE(target, nullptr);
  w->preview->actionCollapseOnExecute(nullptr);
  Smp_Node* before = grid()->get_current_node();

  // Off: nothing follows the viewer.
  plugin.settings->autoSelect = false;
  lumora::viewer().select(id, true);
  w->selectionChanged();
  EXPECT_EQ(grid()->get_current_node(), before);

  // On: the row is made visible and current, and the viewer's selection is left alone.
  plugin.settings->autoSelect = true;
  lumora::viewer().clearCalls();
  w->selectionChanged();
  EXPECT_EQ(grid()->get_current_node(), target);
  EXPECT_EQ(count("select_many"), 0u);
  EXPECT_FALSE(plugin.exporter.modified) << "mode All does not regenerate";
}

}  // namespace

namespace {

TEST_F(ReportWindow, ALargeReportShowsProgressAndACancelKeepsRegenerateEnabled) {
  texts(kPluginId, "text.GeneratingPreview=Generating\ncolumn.Number=No.\n");
  exporter::Column& volume = plugin.exporter.columns.add();  // a volume column makes a report large
  volume.type = exporter::Volume;
  TformExport* w = report();
  showPreview();
  EXPECT_FALSE(lumora::viewer().progress().shown) << "hidden after the run";
  auto updates = calls("update_progress_bar");
  ASSERT_FALSE(updates.empty());
  EXPECT_NE(updates[0].args.find("\"Generating\""), std::string::npos) << updates[0].args;
  EXPECT_FALSE(plugin.exporter.modified);

  lumora::viewer().scriptProgressCancel(2);
  w->preview->regeneratePreview();
  EXPECT_TRUE(plugin.exporter.modified) << "a cancelled run stays modified";
  EXPECT_TRUE(w->preview->actionRegenerate->Enabled);
  EXPECT_FALSE(lumora::viewer().progress().shown);
}

}  // namespace

namespace {

// The preview's three menus, opened as the user opens them, list their items and run the
// chosen one.
TEST_F(ReportWindow, PreviewMenusListTheirItemsAndRunTheChosenOne) {
  TformExport* w = report();
  w->Show();
  showPreview();
  gui::TformPreview* p = w->preview;
  const struct Case {
    const char* what;
    std::function<void()> open;
    const char16_t* listing;
    const char16_t* choice;
    std::function<bool()> done;
  } cases[] = {
      {"the grid's context menu", [&] { vclsim::click(grid(), 200, 60, mbRight); },
       u"Refresh (disabled)\nSave\n-\nAdjust widths\nSingle line\nExpand all\nCollapse all", u"Collapse all",
       [&] { return !plugin.exporter.sheet.root.firstChildRow()->isExpanded(); }},
      {"the grid options button", [&] { vclsim::click(p->buttonGridOptions, 5, 5); },
       u"Adjust widths\nSingle line\nExpand all\nCollapse all", u"Expand all",
       [&] { return plugin.exporter.sheet.root.firstChildRow()->isExpanded(); }},
      {"the colour button's drop-down part",
       [&] { vclsim::click(p->buttonUpdateColors, p->buttonUpdateColors->Width - 3, 5); },
       u"Restore colours", u"Restore colours", [&] { return count("set_object_default_color") == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lumora::viewer().clearCalls();
    winsim::pushAnswer("TPopupMenu", winsim::Answer{0, c.choice});
    const std::size_t before = shown("TPopupMenu").size();
    c.open();
    auto menus = shown("TPopupMenu");
    ASSERT_EQ(menus.size(), before + 1);
    EXPECT_EQ(menus.back().text, c.listing);
    EXPECT_TRUE(c.done());
  }
  // Single line from the menu toggles the setting and the grid's mode.
  const bool single = plugin.settings->singleLine;
  winsim::pushAnswer("TPopupMenu", winsim::Answer{0, u"Single line"});
  vclsim::click(p->buttonGridOptions, 5, 5);
  EXPECT_NE(plugin.settings->singleLine, single);
  EXPECT_EQ(p->actionSingleLine->Checked, plugin.settings->singleLine);

  // The save menu's one item is hidden; owner-drawn items other than separators grow 2 pixels.
  EXPECT_FALSE(p->itemSavePropertyList->Visible);
  for (TPopupMenu* m : {p->popupMenu, p->popupGrid, p->popupUpdateColors, p->popupSave}) {
    EXPECT_TRUE(m->OwnerDraw);
    for (int i = 0; i < m->Items->Count; ++i) {
      TMenuItem* item = m->Items->GetItem(i);
      int width = 100, height = 20;
      ASSERT_TRUE(item->OnMeasureItem);
      item->OnMeasureItem(item, nullptr, width, height);
      EXPECT_EQ(height, item->IsLine() ? 20 : 22) << m->Name.get().toUtf8() << " " << i;
      EXPECT_EQ(width, 100);
    }
  }
}

// Update model paints its drop part with the arrow, so its menu can be found; its drop-down lists
// the colour menu's items.
TEST_F(ReportWindow, UpdateModelPaintsItsDropPartWithTheArrow) {
  vcl_mx::UpdateDesign design(kPluginId);
  TformExport* w = report();
  w->Show();
  showPreview();
  MX_custom_button* b = w->preview->buttonUpdateColors;
  EXPECT_EQ(b->MenuItem.get(), w->preview->popupUpdateColors->Items.get());
  design.skin->ClearPaintCalls();
  TBitmap picture;
  vclsim::paintToBitmap(w->preview->panelTop, &picture);
  bool arrow = false;
  for (const TdxSkinPaintCall& c : design.skin->PaintCalls())
    arrow = arrow || (c.method == "DrawArrowDown" && c.rect.Left >= b->Width - b->DropDownWidth - 1);
  EXPECT_TRUE(arrow) << "the arrow in the drop part";
}

// The tool bars of both pages in a viewer started in each theme, and after a switch to each while
// the window is open: the skin's arrows and separators are drawn on the theme's face colour, the
// pressed Options button among them.
TEST_F(ReportWindow, ToolBarsStandOnTheThemesGroundInEveryTheme) {
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    TformExport* w = window();
    const TColor face = static_cast<TColor>(sim().guiColor(0));
    window()->pageControl->ActivePage = window()->sheetColumns;
    vclsim::processMessages();
    expectToolBarOnGround(w->columns->panelRadioSelector, face, "the columns' selector");
    expectToolBarOnGround(w->columns->panelTop, face, "the columns' tool bar");
    showPreview();
    ASSERT_TRUE(w->preview->buttonOptions->Down) << "the options are shown";
    expectToolBarOnGround(w->preview->panelTop, face, "the preview's tool bar");
  };
  struct Case {
    int start, to;
  } cases[] = {{0, 2}, {1, 0}, {2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("theme " + std::to_string(c.start) + ", then " + std::to_string(c.to));
    sim().setTheme(c.start);
    // As at the plug-in's load: the shared theme object, then the plug-in's own, which paints.
    vcl_mx::currentDesign = new vcl_mx::UpdateDesign(kPluginId);
    plugin.design = std::make_unique<vcl_mx::UpdateDesign>(kPluginId);
    report()->Show();
    check("started in the theme");
    // The Columns page shown at the switch follows it at once, without being chosen again.
    window()->pageControl->ActivePage = window()->sheetColumns;
    vclsim::processMessages();
    sim().setTheme(c.to);
    plugin.onGuiColorsChange();
    vclsim::processMessages();
    check("switched while open");
    sim().setTheme(c.start);
    plugin.onGuiColorsChange();
    vclsim::processMessages();
    check("switched back with the preview shown");
    FreeAndNil(plugin.reportWindow);
    plugin.design.reset();
    delete vcl_mx::currentDesign;
    vcl_mx::currentDesign = nullptr;
  }
}

// The options panel: sized on show from its lines of a label and a combo box, so that both
// combos lie whole inside the page after the wider label (the panel grows with a longer label),
// its splitter just left of it, both hidden and shown again by Ctrl+O.
TEST_F(ReportWindow, OptionsPanelIsSizedFromTheThemeLineWithTheSplitterBesideIt) {
  plugin.settings->panelOptionsVisible = true;
  TformExport* w = report();
  w->Show();
  showPreview();
  gui::TformPreview* p = w->preview;
  EXPECT_FALSE(p->sheetAnimation->TabVisible);
  EXPECT_EQ(p->pageOptions->ActivePage.get(), p->sheetReport);
  const struct {
    int labelTheme, labelView;
  } cases[] = {{60, 40}, {40, 110}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labelView);
    p->labelTheme->Width = c.labelTheme;
    p->labelView->Width = c.labelView;
    p->formOnShow(p);
    vclsim::processMessages();
    EXPECT_EQ(p->panelOptions->Constraints->MinWidth, p->panelOptions->Width.get());
    EXPECT_GE(p->pageOptions->Width, p->pageOptions->Constraints->MinWidth.get());
    const int wider = std::max(c.labelTheme, c.labelView);
    for (auto [panel, label, combo] :
         {std::tuple<MX_Panel*, TLabel*, TComboBox*>{p->panelTheme, p->labelTheme, p->comboTheme},
          std::tuple<MX_Panel*, TLabel*, TComboBox*>{p->panelModelImages, p->labelView, p->comboView}}) {
      EXPECT_GE(combo->Left, label->Left + wider) << combo->Name.get().toUtf8();
      EXPECT_LE(combo->Left + combo->Width, panel->ClientWidth) << combo->Name.get().toUtf8();
      EXPECT_LE(panel->Left + panel->Width, p->sheetReport->ClientWidth) << panel->Name.get().toUtf8();
    }
  }
  EXPECT_GT(p->panelOptions->Width, 255) << "the longer label widened the panel";
  auto splitterBeside = [&] {
    return p->splitter->Visible && p->splitter->Left + p->splitter->Width == p->panelOptions->Left;
  };
  EXPECT_TRUE(splitterBeside());
  EXPECT_EQ(p->splitter->Align, alRight);
  EXPECT_EQ(p->splitter->BevelType, bvtDots);
  struct Step {
    bool visible;
  };
  for (const Step& s : {Step{false}, Step{true}}) {
    w->actionOptions->Execute();
    EXPECT_EQ(plugin.settings->panelOptionsVisible, s.visible);
    EXPECT_EQ(p->panelOptions->Visible, s.visible);
    EXPECT_EQ(p->splitter->Visible, s.visible);
    EXPECT_EQ(p->buttonOptions->Down, s.visible);
    if (s.visible) {
      EXPECT_TRUE(splitterBeside());
    }
  }
}

}  // namespace

namespace {

// "FFRRGGBB" of a Windows colour value, as openpyxl gives fills.
std::string argbOf(std::uint32_t colorref) {
  char text[9];
  std::snprintf(text, sizeof text, "FF%02X%02X%02X", colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
  return text;
}

// Save from the window (Ctrl+E on the Preview tab), read back by openpyxl: the rows the preview
// shows, their outline groups, the theme's colours and the pictures of the chosen views on the
// report sheet or a sheet of their own.
TEST_F(ReportWindow, TheSavedWorkbookHoldsTheShownRowsGroupsColoursAndViewPictures) {
  const struct Case {
    int view;
    bool separateSheet;
    std::size_t sheets;
    int reportPictures, viewPictures;
  } cases[] = {
      {1, false, 1, 1, 0},  // Default: one picture above the title
      {3, true, 2, 0, 1},   // Facades: four views combined on their own sheet
  };
  TformExport* w = report();
  showPreview();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    plugin.exporter.UseColors = true;
    plugin.exporter.AddView = true;
    plugin.exporter.View = c.view;
    plugin.exporter.ViewsOnSeparateSheet = c.separateSheet;
    w->preview->regeneratePreview();
    const std::string path = dir.host("saved-" + std::to_string(c.view) + ".xlsx");
    winsim::pushAnswer("TSaveDialog", {1, winsim::toWindowsPath(path)});
    w->actionExport->Execute();
    ASSERT_TRUE(fs::exists(path));
    const nlohmann::json book = testing_support::readWorkbook(path);
    ASSERT_TRUE(book.is_object());
    EXPECT_TRUE(book["warnings"].empty()) << book["warnings"];
    ASSERT_EQ(book["sheets"].size(), c.sheets);
    const nlohmann::json& sheet = book["sheets"][0];
    EXPECT_EQ(sheet["images"], c.reportPictures);
    if (c.sheets > 1) {
      EXPECT_EQ(book["sheets"][1]["images"], c.viewPictures);
    }

    std::set<std::string> values, fills;
    for (const auto& [where, cell] : sheet["cells"].items()) {
      if (cell["value"].is_string()) values.insert(cell["value"].get<std::string>());
      if (cell["fill"].is_string()) fills.insert(cell["fill"].get<std::string>());
    }
    // Every group and element row of the grid is in the workbook, with the colours it shows.
    MX_tree_grid* g = grid();
    int groups = 0;
    for (int r = 1; r < g->RowCount; ++r) {
      auto* row = static_cast<xls::Row*>(g->getNode(r));
      if (!row || row == &plugin.exporter.sheet.root) continue;
      const xls::Cell& shownCell = row->objectId != 0 ? row->cells[1] : row->cells[0];
      if (shownCell.value.type == xls::Value::Text && !shownCell.value.text.IsEmpty()) {
        EXPECT_TRUE(values.count(shownCell.value.toText().toUtf8())) << shownCell.value.toText().toUtf8();
      }
      if (shownCell.themeBack != xls::kNoColor) {
        EXPECT_TRUE(fills.count(argbOf(shownCell.themeBack)));
      }
      if (row->objectId == 0 && row->firstChild) ++groups;
    }
    EXPECT_GT(groups, 0);
    EXPECT_FALSE(sheet["levels"].empty()) << "element rows sit in outline groups";
    EXPECT_FALSE(lumora::viewer().progress().shown);
  }
}

}  // namespace

namespace {

// The plug-in object loaded and unloaded as the viewer does it from one of its runs to the next
// (its main window closes first): the settings file is read at load and written when the object
// ends.
class KeptSettings : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    texts(kPluginId, "column.Number=No.\ncolumn.Count=Count\n");
    openSample();
  }
  void TearDown() override {
    unload();
    // What the load set for the whole module, which the viewer would unload with the library.
    MX_column_grid::EnableColumnLocalization = false;
    setLocalizationCallback(nullptr);
    ModelTest::TearDown();
  }
  Plugin& load() {
    plugin = std::make_unique<Plugin>(winsim::fakeModule(u"Z:\\p\\carbonet.dll"));
    plugin->onPluginLoad(kPluginId, 0, sim().mainWindow());
    return *plugin;
  }
  void unload() {
    if (!plugin) return;
    plugin->onMainFormClose();
    plugin->onPluginUnload();
    // The work the viewer's end kept (the report definition) is asked about by the next viewer;
    // its user declines it here, so that the next load reads what the settings hold.
    if (!plugin->keptAtUnload.IsEmpty()) DeleteFileW(plugin->keptAtUnload.c_str());
    plugin.reset();
  }
  TformExport* report() {
    plugin->showReport();
    return static_cast<TformExport*>(plugin->reportWindow);
  }
  std::unique_ptr<gui::TformPropertyChoose, TObjectFree> chooser() {
    return std::unique_ptr<gui::TformPropertyChoose, TObjectFree>(Construct<gui::TformPropertyChoose>(
        plugin.get(), &plugin->exporter, plugin->settings, gui::AddColumns, exporter::Property()));
  }
  std::unique_ptr<Plugin> plugin;
};

TEST_F(KeptSettings, WhatTheFormsKeepIsThereAfterTheNextLoad) {
  using Chooser = gui::TformPropertyChoose;
  const struct Case {
    const char* what;
    std::function<void(Chooser&, TformExport&)> change;
    std::function<void(Chooser&, TformExport&)> check;
  } cases[] = {
      {"filter: case sensitive", [](Chooser& c, TformExport&) { c.actionCaseSensitive->Execute(); },
       [](Chooser& c, TformExport&) { EXPECT_TRUE(c.actionCaseSensitive->Checked); }},
      {"filter: whole words", [](Chooser& c, TformExport&) { c.actionWholeWords->Execute(); },
       [](Chooser& c, TformExport&) { EXPECT_TRUE(c.actionWholeWords->Checked); }},
      {"filter: no highlighting", [](Chooser& c, TformExport&) { c.actionHighlightFilter->Execute(); },
       [](Chooser& c, TformExport&) { EXPECT_FALSE(c.actionHighlightFilter->Checked); }},
      {"chooser: no property sets", [](Chooser& c, TformExport&) { c.checkUsePropertySets->Checked = false; },
       [](Chooser& c, TformExport&) { EXPECT_FALSE(c.checkUsePropertySets->Checked); }},
      {"preview: expand level", [](Chooser&, TformExport& w) { w.preview->spinExpandLevelOnChange(3); },
       [](Chooser&, TformExport& w) { EXPECT_EQ(w.preview->spinExpandLevel->Value, 3); }},
      {"report option: distinct", [](Chooser&, TformExport& w) { w.preview->checkDistinct->Checked = true; },
       [](Chooser&, TformExport& w) { EXPECT_TRUE(w.preview->checkDistinct->Checked); }},
      {"report option: add views", [](Chooser&, TformExport& w) { w.preview->checkAddViews->Checked = true; },
       [](Chooser&, TformExport& w) { EXPECT_TRUE(w.preview->comboView->Enabled); }},
      // The view chosen in the preview goes into the definition only; the setting read from the
      // file (Oblique at first) comes back.
      {"preview view type",
       [](Chooser&, TformExport& w) {
         w.pageControl->ActivePage = w.sheetPreview;
         std::string error;
         EXPECT_TRUE(vclsim::chooseItem(w.preview->comboView, w.preview->comboView->Items->Strings[2], error)) << error;
       },
       [](Chooser&, TformExport& w) { EXPECT_EQ(w.preview->comboView->ItemIndex, 4); }},
      // Last: the options on the panel are chosen before it is hidden.
      {"preview: options panel hidden", [](Chooser&, TformExport& w) { w.preview->actionOptionsOnExecute(nullptr); },
       [](Chooser&, TformExport& w) { EXPECT_FALSE(w.preview->panelOptions->Visible); }},
      // Wider than the tool bars need with the untranslated keys as captions.
      {"window placement", [](Chooser&, TformExport& w) { w.SetBounds(40, 50, 1200, 700); },
       [](Chooser&, TformExport& w) { EXPECT_EQ(w.BoundsRect, TRect(40, 50, 1240, 750)); }},
  };
  load();
  {
    TformExport* w = report();
    ASSERT_NE(w, nullptr);
    auto c = chooser();
    for (const Case& k : cases) k.change(*c, *w);
    EXPECT_EQ(plugin->exporter.View, 2);
  }
  unload();
  load();
  EXPECT_EQ(plugin->exporter.View, 4) << "the setting read at load";
  EXPECT_TRUE(plugin->exporter.Distinct);
  TformExport* w = report();
  auto c = chooser();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.check(*c, *w);
  }
}

}  // namespace

namespace {

// The cell borders drawn after a cell: of this cell's edge and the neighbour's facing edge,
// thick wins over thin and this cell over the neighbour; 2 pixels for thick, 1 for thin; none
// without theme colours.
TEST_F(ReportWindow, CellBordersPreferThickThenThisCellAndVanishWithoutThemeColours) {
  TformExport* w = report();
  showPreview();
  gui::TformPreview* p = w->preview;
  MX_tree_grid* g = grid();
  int r = 1;
  while (r < g->RowCount && (!p->rowAt(r) || p->rowAt(r)->objectId == 0)) ++r;
  ASSERT_LT(r + 1, g->RowCount);
  xls::Row* row = p->rowAt(r);
  xls::Row* below = p->rowAt(r + 1);
  ASSERT_NE(below, nullptr);
  constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
  enum { Left, Top, Right, Bottom };
  const struct Case {
    const char* what;
    int selfStyle, nextStyle;  // this cell's right edge, the next cell's left edge
    bool useColors;
    std::uint32_t outer, inner;  // the edge's last pixel and the one inside it
  } cases[] = {
      {"thick here over thin there", 2, 1, true, kRed, kRed},
      {"thick there over thin here", 1, 2, true, kBlue, kBlue},
      {"both thin: this cell's", 1, 1, true, kRed, kWhite},
      {"only the neighbour's", 0, 1, true, kBlue, kWhite},
      {"none", 0, 0, true, kWhite, kWhite},
      {"no theme colours", 2, 2, false, kWhite, kWhite},
  };
  // The grid cell of report cell 0 in row r, finished on a white 40 x 20 picture.
  auto finished = [&] {
    auto picture = std::make_unique<TBitmap>();
    picture->SetSize(40, 20);
    picture->Canvas->Brush->Color = static_cast<TColor>(kWhite);
    picture->Canvas->FillRect(TRect(0, 0, 40, 20));
    GridCellData cell;
    cell.col = 2;
    cell.row = r;
    p->gridOnCellFinish(g, picture->Canvas, TRect(0, 0, 40, 20), cell);
    return picture;
  };
  auto pixel = [](const std::unique_ptr<TBitmap>& b, int x, int y) {
    return static_cast<std::uint32_t>(static_cast<int>(b->Canvas->Pixels[x][y]));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plugin.exporter.UseColors = c.useColors;
    for (xls::Cell* cell : {&row->cells[0], &row->cells[1], &below->cells[0]})
      for (xls::Border& b : cell->borders) b = xls::Border();
    row->cells[0].borders[Right] = {c.selfStyle, kRed};
    row->cells[1].borders[Left] = {c.nextStyle, kBlue};
    const auto picture = finished();
    EXPECT_EQ(pixel(picture, 39, 10), c.outer);
    EXPECT_EQ(pixel(picture, 38, 10), c.inner);
    EXPECT_EQ(pixel(picture, 37, 10), kWhite);
    EXPECT_EQ(pixel(picture, 20, 19), kWhite) << "no bottom edge";
  }
  // The bottom edge from the cell below's top edge.
  plugin.exporter.UseColors = true;
  row->cells[0].borders[Right] = xls::Border();
  row->cells[1].borders[Left] = xls::Border();
  below->cells[0].borders[Top] = {2, kBlue};
  const auto picture = finished();
  EXPECT_EQ(pixel(picture, 20, 19), kBlue);
  EXPECT_EQ(pixel(picture, 20, 18), kBlue);
  EXPECT_EQ(pixel(picture, 39, 10), kWhite);
}

// Unloaded while the viewer stays open with its model, the plug-in keeps the report definition
// that the user changed since the model's load and has it again at the next load; the settings
// keep their own value.
TEST_F(KeptSettings, AChangedReportDefinitionIsKeptThroughAnUnload) {
  load();
  {
    TformExport* w = report();
    ASSERT_NE(w, nullptr);
    w->preview->checkAddViews->Checked = true;
    w->pageControl->ActivePage = w->sheetPreview;
    std::string error;
    EXPECT_TRUE(vclsim::chooseItem(w->preview->comboView, w->preview->comboView->Items->Strings[2], error)) << error;
    EXPECT_EQ(plugin->exporter.View, 2);
  }
  shippedTexts(kPluginId);
  const std::size_t before = shown("lumora.message_box").size();
  plugin->onPluginUnload();
  plugin.reset();
  const auto boxes = shown("lumora.message_box");
  ASSERT_EQ(boxes.size(), before + 1);
  EXPECT_NE(boxes.back().text.find(u"the report definition"), std::u16string::npos) << winsim::utf16ToUtf8(boxes.back().text);
  load();
  EXPECT_EQ(plugin->exporter.View, 2);
  EXPECT_EQ(plugin->settings->previewViewType, View::Oblique);
}

}  // namespace
