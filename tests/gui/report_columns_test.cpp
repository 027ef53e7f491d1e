// The report window's Columns tab over the plug-in's report definition: the grid lists the
// columns, Add turns the chooser's answer into columns, Remove and the moves change the
// definition and mark it modified, and a cancelled chooser changes nothing.
#include "gui/report_window.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vclsim.h>
#include <winsim.h>

#include "forms_fixture.h"
#include "gui/gradient_editor.h"
#include "gui/manual_add.h"
#include "gui/property_choose.h"
#include "model/model_fixture.h"
#include "shell/plugin/plugin.h"
#include "shell/settings.h"

namespace {

using gui::TformColumns;

// Fixture shared by every test below: it builds a plug-in with its own settings file, short
// English captions and the sample model, adds three columns, opens the report window and keeps its
// Columns tab. Each test starts from three columns in the grid: row 0 is the header, rows 1 to 3
// show columns[0] to columns[2], and row 4 is the add row. The modified flag starts false.
class ReportColumns : public ModelTest {
 protected:
  // The plug-in is built over a simulated module before SetUp runs, so each test gets a fresh one.
  ReportColumns() : plugin(winsim::fakeModule(u"Z:\\p\\carbonet.dll")) {}
  void SetUp() override {
    ModelTest::SetUp();
    // Handlers left by an earlier test would otherwise answer this test's modal dialogs.
    vclsim::clearModalHandlers();
    plugin.pluginId = kPluginId;
    // The settings file is placed under the fixture's dir, so tests don't share the settings they
    // write.
    plugin.settings = new Settings(String(dir.host("settings.xml").c_str()));
    // The same id is passed to onButtonClick below and in EnglishCaptionsFitTheirColumnsOnOneLine,
    // so the click is the one that opens the report window.
    plugin.reportButtonId = 41;
    // The captions a user reads (untranslated keys would widen their columns past the page).
    texts(kPluginId,
          "text.PlusAdd=+ Add\ncolumn.PropertyName=Name\ncolumn.Type=Type\ncolumn.Group=Group\n"
          "column.Summary=Summary\ncolumn.DontDistinct=Not distinct\ncolumn.Color=Colour\ncolumn.Unit=Unit\n");
    // The sample model supplies the properties, entities, layers and values that availability,
    // gradients and colouring are checked against.
    openSample();
    // All three columns share one set, so the grid's set cell reads the same on rows 1 to 3.
    for (const char16_t* name : {u"IfcEntity", u"Name", u"Description"}) {
      exporter::Column& c = plugin.exporter.columns.add();
      c.name = name;
      c.set = u" Element Specific";
    }
    // Clicking the report button creates the window; its Columns frame can only be read after this
    // call.
    plugin.onButtonClick(plugin.reportButtonId);
    // columns is a raw pointer into the window held by plugin.reportWindow; a test that recreates
    // the window must read it again.
    columns = static_cast<TformExport*>(plugin.reportWindow)->columns;
    // Cleared after the window is built, so each test's checks on modified count only that test's
    // own actions.
    plugin.exporter.modified = false;
  }
  // Handlers often capture a test's locals by reference; clearing them here keeps any of them from
  // running after those locals are gone.
  void TearDown() override {
    vclsim::clearModalHandlers();
    ModelTest::TearDown();
  }
  // Column names in definition order, compared with the expected lists in the tests.
  std::vector<String> names() const {
    std::vector<String> out;
    for (std::size_t i = 0; i < plugin.exporter.columns.size(); ++i) out.push_back(plugin.exporter.columns[i].name);
    return out;
  }
  // Reads a grid cell by column id (a TformColumns::col constant) and row, with row 0 as the
  // header.
  String cellText(int col, int row) { return columns->grid->GetCellText(col, row); }

  Plugin plugin;
  TformColumns* columns = nullptr;
};

// RowCount 5 is the header, three columns and the add row. columnAtRow(r) gives columns[r-1] for a
// column row and null for the add row.
TEST_F(ReportColumns, GridListsTheColumnsAndAnAddRow) {
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(columns->Parent, static_cast<TformExport*>(plugin.reportWindow)->sheetColumns);
  EXPECT_EQ(columns->grid->RowCount, 5);
  EXPECT_EQ(cellText(TformColumns::colName, 0), u"Name");
  EXPECT_EQ(cellText(TformColumns::colName, 1), u"IfcEntity");
  EXPECT_EQ(cellText(TformColumns::colSet, 2), u" Element Specific");
  EXPECT_EQ(cellText(TformColumns::colName, 3), u"Description");
  EXPECT_EQ(cellText(TformColumns::colName, 4), u"+ Add");
  EXPECT_EQ(columns->columnAtRow(4), nullptr);
  EXPECT_EQ(columns->columnAtRow(2), &plugin.exporter.columns[1]);
}

// With the shipped English texts every header caption and the add row's text stay on one line
// at the default size (a caption too wide for its column wraps inside the word): the painted
// text of each cell spans at most one line's height.
TEST_F(ReportColumns, EnglishCaptionsFitTheirColumnsOnOneLine) {
  // Swaps the fixture's short captions for the shipped ones. The window is destroyed and opened
  // again so that it is built with them.
  shippedTexts(kPluginId);
  // FreeAndNil clears reportWindow as well, so the next button click builds a new window rather
  // than reusing the old one.
  FreeAndNil(plugin.reportWindow);
  plugin.onButtonClick(plugin.reportButtonId);
  columns = static_cast<TformExport*>(plugin.reportWindow)->columns;
  MX_tree_grid* g = columns->grid;
  TBitmap picture;
  vclsim::paintToBitmap(g, &picture);
  // Sets a 1x1 bitmap's canvas to the font of the grid's text element 1, so TextHeight measures
  // with the grid's own font.
  TBitmap measure(1, 1);
  measure.Canvas->Font->Assign(g->getMxFont(g->textElems()[1].fontIndex)->font);
  // "Wy" has both a tall letter and a descender, so its height is one full line of that font.
  const int line = measure.Canvas->TextHeight(u"Wy");
  // paintedTextHeight measures how tall the painted text is inside the cell's rectangle in the
  // captured picture; more than one line means the caption wrapped.
  auto textHeight = [&](int col, int row) { return paintedTextHeight(picture, g->CellRect(col, row)); };
  for (int col = 1; col < g->ColCount; ++col)
    EXPECT_LE(textHeight(col, 0), line) << cellText(col, 0).toUtf8() << " in " << g->ColWidths[col];
  // The add row is always the last row, RowCount - 1.
  EXPECT_LE(textHeight(TformColumns::colName, g->RowCount - 1), line) << "the add row";
}

// The new property comes from the chooser and is appended after the three columns, at index 3.
TEST_F(ReportColumns, AddAppendsTheChosenPropertyAsAColumn) {
  // A width on an existing column lets the test show that the new column starts at width 0 and
  // does not take it over.
  plugin.exporter.columns[0].width = 80;
  vclsim::setModalHandler<gui::TformPropertyChoose>([](gui::TformPropertyChoose* d) {
    // The link entry is the one leaf of the sample's tree that is always there.
    d->grid->Row = 2;
    char16_t enter = VK_RETURN;
    d->gridKeyPress(enter);
  });
  columns->actionAdd->Execute();
  ASSERT_EQ(plugin.exporter.columns.size(), 4u);
  const exporter::Column& added = plugin.exporter.columns[3];
  EXPECT_EQ(added.type, exporter::Link);
  // A new column starts with factor 1.0, so its values are shown unconverted.
  EXPECT_EQ(added.unit.multiplier, 1.0);
  EXPECT_EQ(added.width, 0);
  EXPECT_TRUE(plugin.exporter.modified);
  // Six rows: the header, four columns and the add row, which moves from row 4 to row 5.
  EXPECT_EQ(columns->grid->RowCount, 6);
  EXPECT_EQ(cellText(TformColumns::colName, 4), added.displayName());
  EXPECT_EQ(cellText(TformColumns::colName, 5), u"+ Add");
}

// A cancelled chooser leaves the names, the modified flag and the row count exactly as the fixture
// made them.
TEST_F(ReportColumns, CancelInTheChooserChangesNothing) {
  vclsim::setModalHandler<gui::TformPropertyChoose>([](gui::TformPropertyChoose* d) { d->ModalResult = mrCancel; });
  columns->actionAdd->Execute();
  EXPECT_EQ(names(), (std::vector<String>{u"IfcEntity", u"Name", u"Description"}));
  EXPECT_FALSE(plugin.exporter.modified);
  EXPECT_EQ(columns->grid->RowCount, 5);
}

// Each case starts from three fresh columns, sets the current row, runs one action and checks the
// names, the modified flag, the row count and, for moves only, the row the cursor ends on.
TEST_F(ReportColumns, RemoveAndMovesChangeTheDefinition) {
  struct Case {
    const char* what;
    int row;
    int action;  // 0 remove, -1 up, 1 down
    std::vector<String> after;
    bool modified;
    int rowAfter;
  };
  // Remove on the add row leaves the names as they were yet expects modified. A move up on row 1
  // or down on row 3 changes nothing and keeps the cursor. A real move makes the cursor follow the
  // column: up from 2 goes to 1, down from 2 goes to 3.
  const Case cases[] = {
      {"remove the middle column", 2, 0, {u"IfcEntity", u"Description"}, true, 2},
      {"remove on the add row", 4, 0, {u"IfcEntity", u"Name", u"Description"}, true, 4},
      {"move the second up", 2, -1, {u"Name", u"IfcEntity", u"Description"}, true, 1},
      {"move the first up", 1, -1, {u"IfcEntity", u"Name", u"Description"}, false, 1},
      {"move the second down", 2, 1, {u"IfcEntity", u"Description", u"Name"}, true, 3},
      {"move the last down", 3, 1, {u"IfcEntity", u"Name", u"Description"}, false, 3},
      {"move on the add row", 4, -1, {u"IfcEntity", u"Name", u"Description"}, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Columns are rebuilt without a set here; rebuildRows then brings the grid in line with the
    // new definition before modified is cleared.
    plugin.exporter.columns.clear();
    for (const char16_t* name : {u"IfcEntity", u"Name", u"Description"}) plugin.exporter.columns.add().name = name;
    columns->rebuildRows();
    plugin.exporter.modified = false;
    columns->grid->Row = c.row;
    // The action handlers are called directly with a null sender, as the Execute of their actions
    // would call them.
    TformColumns* form = columns;
    if (c.action == 0)
      form->actionRemoveOnExecute(nullptr);
    else if (c.action < 0)
      form->actionMoveUpOnExecute(nullptr);
    else
      form->actionMoveDownOnExecute(nullptr);
    EXPECT_EQ(names(), c.after);
    EXPECT_EQ(plugin.exporter.modified, c.modified);
    // Two rows besides the columns, the header and the add row: removing the middle column leaves
    // 2 names and 4 rows.
    EXPECT_EQ(columns->grid->RowCount, static_cast<int>(c.after.size()) + 2);
    // A remove has no rowAfter to check, since its entries in the table only repeat the starting
    // row.
    if (c.action != 0) {
      EXPECT_EQ(columns->grid->Row, c.rowAfter);
    }
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(cellText(TformColumns::colName, static_cast<int>(i) + 1), c.after[i]);
    }
  }
}

}  // namespace

namespace {

// editColumnGradient takes a grid row and returns whether the editor's OK changed the column's
// gradient.
TEST_F(ReportColumns, GradientEditorOverTheModelsValuesMarksModifiedOnlyOnOk) {
  vclsim::setModalHandler<gui::TformGradient>([](gui::TformGradient* f) { f->ModalResult = mrCancel; });
  // Row 1 is columns[0]. A cancel leaves its gradient points empty and the definition unmodified.
  EXPECT_FALSE(columns->editColumnGradient(1));
  EXPECT_FALSE(plugin.exporter.modified);
  EXPECT_TRUE(plugin.exporter.columns[0].gradient.points.empty());
  // Row 4 is the add row, which has no column and so no gradient to edit.
  EXPECT_FALSE(columns->editColumnGradient(4)) << "the add row has no gradient";

  vclsim::setModalHandler<gui::TformGradient>([](gui::TformGradient* f) {
    // The entities of the sample house reach the editor through the value cache.
    EXPECT_GT(f->grid->RowCount, 2);
    f->ModalResult = mrOk;
  });
  EXPECT_TRUE(columns->editColumnGradient(1));
  EXPECT_TRUE(plugin.exporter.modified);
  // After OK the column holds the points the editor built from those values.
  EXPECT_FALSE(plugin.exporter.columns[0].gradient.points.empty());
}

}  // namespace

namespace {

// click sends a left-button checkbox click to the grid at a column id and row. Each click flips a
// box only when the box is enabled.
TEST_F(ReportColumns, CheckBoxesToggleTheFlagsWithinTheirLimits) {
  MX_standard_grid* g = columns->grid;
  auto click = [g](int col, int row) { g->invokeOnCheckboxClickEvent(col, row, gcbLeft); };
  const exporter::Column& first = plugin.exporter.columns[0];

  // Summary enables the duplicate-test box; unchecking it keeps the flag but disables the box.
  click(TformColumns::colDontDistinct, 1);
  // The first click comes before Summary is on, so the box is still disabled and nothing changes
  // or is marked.
  EXPECT_FALSE(first.dontDistinct) << "disabled while the column does not aggregate";
  EXPECT_FALSE(plugin.exporter.modified);
  click(TformColumns::colSummary, 1);
  click(TformColumns::colDontDistinct, 1);
  EXPECT_TRUE(first.aggregation);
  EXPECT_TRUE(first.dontDistinct);
  EXPECT_TRUE(plugin.exporter.modified);
  // Turning Summary off again keeps dontDistinct as it was; only its box becomes disabled.
  click(TformColumns::colSummary, 1);
  EXPECT_TRUE(first.dontDistinct);
  click(TformColumns::colDontDistinct, 1);
  EXPECT_TRUE(first.dontDistinct) << "its box is disabled again";

  // With seven grouping columns the Group box of any other column is disabled.
  for (int i = 0; i < 5; ++i) plugin.exporter.columns.add().name = u"more";
  // Columns added straight to the definition reach the grid only after loadFromExporter.
  columns->loadFromExporter();
  // Grouping rows 1 to 7 uses up the limit of seven, so the Group box of row 8 is disabled.
  for (int row = 1; row <= 7; ++row) click(TformColumns::colGroup, row);
  EXPECT_EQ(columns->groupingCount, 7);
  click(TformColumns::colGroup, 8);
  EXPECT_FALSE(plugin.exporter.columns[7].grouping);
  // Ungrouping row 2 brings the count back to 6 and frees one place, which row 8 then takes.
  click(TformColumns::colGroup, 2);
  EXPECT_EQ(columns->groupingCount, 6);
  click(TformColumns::colGroup, 8);
  EXPECT_TRUE(plugin.exporter.columns[7].grouping);
}

// Removing a grouping column frees its place among the seven: the limit counts the columns left.
TEST_F(ReportColumns, RemovingAGroupingColumnLetsAnotherOneGroup) {
  MX_standard_grid* g = columns->grid;
  auto click = [g](int col, int row) { g->invokeOnCheckboxClickEvent(col, row, gcbLeft); };
  // Gives the model data that decides which columns are available, used by Remove unavailable
  // below.
  plugin.resetModelData();  // what a model load collects
  for (int i = 0; i < 6; ++i) {
    exporter::Column& c = plugin.exporter.columns.add();
    c.name = u"Name";
    c.set = u" Element Specific";
  }
  columns->loadFromExporter();
  for (int row = 1; row <= 7; ++row) click(TformColumns::colGroup, row);
  ASSERT_EQ(columns->groupingCount, 7);
  // Row 2 is columns[1], a grouping column. After it is removed the last column moves up to row 8,
  // which is columns[7].
  columns->grid->Row = 2;
  columns->actionRemove->Execute();
  EXPECT_EQ(columns->groupingCount, 6);
  click(TformColumns::colGroup, 8);
  EXPECT_TRUE(plugin.exporter.columns[7].grouping) << "the seventh grouping column after a removal";

  // The same after Remove unavailable takes a grouping column away.
  click(TformColumns::colGroup, 1);
  click(TformColumns::colGroup, 1);
  ASSERT_EQ(columns->groupingCount, 7);
  // A name the model lacks makes columns[0] unavailable, and Remove unavailable takes it away,
  // bringing the count to 6.
  plugin.exporter.columns[0].name = u"Not in the model";
  columns->actionRemoveUnavailable->Execute();
  EXPECT_EQ(columns->groupingCount, 6);
}

}  // namespace

namespace {

// The radios write the selector mode into the definition. Loading the definition shows the mode in
// the radios without writing it back.
TEST_F(ReportColumns, RadiosSetTheSelectorModeAndVisibleLeavesThemAsTheyWere) {
  ASSERT_TRUE(columns->radioAll->Checked);
  // A dummy entry in the property cache, so an empty cache afterwards shows that changing the mode
  // cleared it.
  plugin.exporter.availableProperties[objects::PropertyPair()];
  columns->radioSelected->Checked = true;
  EXPECT_EQ(plugin.exporter.selector.mode, predicate::Selected);
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_TRUE(plugin.exporter.availableProperties.empty()) << "collected again for the new element set";

  plugin.exporter.modified = false;
  columns->loadFromExporter();
  EXPECT_FALSE(plugin.exporter.modified) << "loading the same mode changes nothing";

  // Visible has no radio of its own in this test; it is shown as radioSelected, and loading keeps
  // the stored mode Visible.
  plugin.exporter.selector.mode = predicate::Visible;
  columns->loadFromExporter();
  EXPECT_TRUE(columns->radioSelected->Checked);
  EXPECT_EQ(plugin.exporter.selector.mode, predicate::Visible);
  // The radios form one group: checking Active unchecks Selected.
  columns->radioActive->Checked = true;
  EXPECT_EQ(plugin.exporter.selector.mode, predicate::Active);
  EXPECT_FALSE(columns->radioSelected->Checked);
}

}  // namespace

namespace {

// unitFactor gives the multiplier from one unit to another of the same kind. m to mm is 1000. km2
// to mm2 is (10^6)^2 = 1e12. cm3 to m3 is (10^-2)^3 = 1e-6. Units of different kinds, an empty
// unit, or one not in the table (names are case-sensitive, so "M" is unknown) give 0.
TEST(UnitFactor, WithinAKindBySizeAndZeroBetweenKindsOrForUnknownUnits) {
  struct Case {
    const char16_t *from, *to;
    double factor;
  } cases[] = {
      {u"m", u"mm", 1000.0}, {u"km2", u"mm2", 1e12}, {u"t", u"kg", 1000.0}, {u"cm3", u"m3", 1e-6},
      {u"m", u"m2", 0.0},    {u"kg", u"m3", 0.0},    {u"", u"m", 0.0},      {u"M", u"m", 0.0},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE is given a narrow string, so the wide pair is converted.
    SCOPED_TRACE(AnsiString(String(c.from) + u" to " + c.to).c_str());
    // The tolerance scales with the expected factor. For the 0 cases the tolerance is 0, so the
    // result must be exactly 0.
    EXPECT_NEAR(gui::unitFactor(c.from, c.to), c.factor, c.factor * 1e-12);
  }
}

// setColumnUnit takes a grid row: row 2 is columns[1]. Its factor comes from the column's original
// unit to the chosen one, so m to mm gives 1000.
TEST_F(ReportColumns, AChosenUnitConvertsFromTheModelsUnit) {
  exporter::Column& c = plugin.exporter.columns[1];
  c.unit.originalName = "m";
  columns->setColumnUnit(2, u"mm");
  EXPECT_EQ(c.unit.getName(), u"mm");
  EXPECT_DOUBLE_EQ(c.unit.multiplier, 1000.0);
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_EQ(cellText(TformColumns::colUnit, 2), u"mm");
  // A known name with an empty original unit keeps the values unconverted.
  plugin.exporter.columns[0].unit.name = "m";
  // With an empty original unit the factor table has no entry (unitFactor gives 0), and the column
  // is expected to keep 1.0 rather than take 0.
  columns->setColumnUnit(1, u"cm");
  EXPECT_EQ(plugin.exporter.columns[0].unit.multiplier, 1.0) << "no factor: the values as they are";
}

}  // namespace

namespace {

// The chooser's answer: the first n property leaves checked, then OK; their names in tree order.
void checkLeavesAndOk(gui::TformPropertyChoose* d, int n, std::vector<String>* names) {
  // What the chooser offers, as if collected from the model.
  for (const char16_t* name : {u"Area", u"Height", u"Length", u"Width"}) {
    // Four properties in one set, each with a text value, keyed in the chooser's cache by their
    // set/name pair.
    objects::Property p;
    p.set = u"Carbonet";
    p.name = name;
    p.value.text = u"1";
    d->exporter->availableProperties[objects::PropertyPair{p.set, p.name}] = p;
  }
  // The tree is built from the cache first, then the grid is refreshed from the tree; both are
  // needed before any row can be clicked.
  d->buildTree();
  d->refreshGrid();
  // Walks the rows from the top until n leaves are checked. It skips empty rows, branches (nodes
  // with children), entries that are not property values, and properties already checked under
  // another set.
  for (int row = 1; row < d->grid->RowCount && n > 0; ++row) {
    auto* node = static_cast<gui::Node*>(d->grid->getNode(row));
    if (!node || node->firstChild || node->property.kind != exporter::PropertyValue) continue;
    if (d->checked.count(node->property)) continue;  // the same property under another set
    // Each checked name is recorded in row order, which is the order the tests expect the columns
    // to be added in.
    d->clickCheck(row);
    names->push_back(node->property.name);
    --n;
  }
  // OK closes the chooser with the checked properties as its answer.
  d->buttonOk->Click();
}

// For tests that drive the Columns tab with real mouse and key events. The tab is made active and
// the queued messages are run, so the grid is shown and laid out before the first event.
class ReportColumnsEditing : public ReportColumns {
 protected:
  void SetUp() override {
    ReportColumns::SetUp();
    auto* window = static_cast<TformExport*>(plugin.reportWindow);
    window->pageControl->ActivePage = window->sheetColumns;
    vclsim::processMessages();
  }
  // Double-clicks the middle of a cell. Running the messages afterwards lets any dialog the click
  // opens come up and get its answer from the handler.
  void dblClickCell(int col, int row) {
    const TRect r = columns->grid->CellRect(col, row);
    vclsim::dblClick(columns->grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    vclsim::processMessages();
  }
};

// The chooser opened from a name cell can return several properties. On the add row they are
// appended. On a column row the edited column takes the last chosen property and the others are
// inserted before it.
TEST_F(ReportColumnsEditing, TheNameCellOpensTheMultipleChooserAndItsChoiceTakesTheColumnsPlace) {
  struct Case {
    const char* what;
    int row;
    int chosen;  // properties checked in the chooser; 0 cancels
    // The definition's names afterwards: "1", "2", "3" stand for the chosen properties.
    std::vector<String> after;
    int rowAfter;
  };
  // The cursor ends on the add row (5) after one append, on row 4 (the first appended) after
  // three, on the next row (3) after one replacement, and on row 2 after three inserted at row 2.
  const Case cases[] = {
      {"one on the add row is appended", 4, 1, {u"IfcEntity", u"Name", u"Description", u"1"}, 5},
      {"three on the add row are appended", 4, 3, {u"IfcEntity", u"Name", u"Description", u"1", u"2", u"3"}, 4},
      {"one replaces the column", 2, 1, {u"IfcEntity", u"1", u"Description"}, 3},
      {"three: the column takes the third, the others before it",
       2, 3, {u"IfcEntity", u"1", u"2", u"3", u"Description"}, 2},
      {"cancel changes nothing", 2, 0, {u"IfcEntity", u"Name", u"Description"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plugin.exporter.columns.clear();
    for (const char16_t* name : {u"IfcEntity", u"Name", u"Description"}) {
      exporter::Column& column = plugin.exporter.columns.add();
      column.name = name;
      column.set = u" Element Specific";
    }
    columns->rebuildRows();
    plugin.exporter.modified = false;
    // Null for the add row. For a column row it is the column object whose address is checked
    // after the edit.
    const exporter::Column* edited = columns->columnAtRow(c.row);
    std::vector<String> chosen;
    bool opened = false;
    vclsim::setModalHandler<gui::TformPropertyChoose>([&](gui::TformPropertyChoose* d) {
      opened = true;
      EXPECT_EQ(d->mode, gui::AddColumns);
      EXPECT_EQ(d->editFilter->Text, u"") << "opened by the mouse: no filter";
      if (c.chosen == 0) d->ModalResult = mrCancel;
      else checkLeavesAndOk(d, c.chosen, &chosen);
    });
    dblClickCell(TformColumns::colName, c.row);
    ASSERT_TRUE(opened);
    ASSERT_EQ(static_cast<int>(chosen.size()), c.chosen);
    std::vector<String> expected;
    for (const String& name : c.after) {
      // Turns the placeholders "1", "2" and "3" into chosen[0..2]; other names are kept as
      // written.
      const int i = name == u"1" ? 0 : name == u"2" ? 1 : name == u"3" ? 2 : -1;
      expected.push_back(i >= 0 ? chosen[static_cast<std::size_t>(i)] : name);
    }
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(plugin.exporter.modified, c.chosen > 0);
    EXPECT_EQ(columns->grid->RowCount, static_cast<int>(expected.size()) + 2);
    EXPECT_EQ(columns->grid->Row, c.rowAfter);
    // Only the case of three chosen on row 2 gets this check: the edited object ends at index 3,
    // holding the third chosen property.
    if (edited && c.chosen == 3 && plugin.exporter.columns.size() > 3) {
      EXPECT_EQ(&plugin.exporter.columns[3], edited) << "the edited column stands after the inserted ones";
    }
  }
}

// A key typed on the name or source cell opens the chooser: a character starts its filter,
// Backspace and Ctrl+Backspace open it with an empty one, as the mouse does.
TEST_F(ReportColumnsEditing, ATypedCharacterOpensTheChooserWithItAsTheFilter) {
  struct Case {
    int colId;
    WORD key;
    TShiftState shift;
    const char16_t* filter;
  } cases[] = {
      {TformColumns::colName, 'N', TShiftState{ssShift}, u"N"},
      {TformColumns::colName, VK_BACK, TShiftState(), u""},
      {TformColumns::colName, VK_BACK, TShiftState{ssCtrl}, u""},
      {TformColumns::colSet, 'N', TShiftState{ssShift}, u"N"},
      {TformColumns::colSet, VK_BACK, TShiftState{ssCtrl}, u""},
  };
  String filter;
  bool opened = false;
  vclsim::setModalHandler<gui::TformPropertyChoose>([&](gui::TformPropertyChoose* d) {
    opened = true;
    filter = d->editFilter->Text;
    d->ModalResult = mrCancel;
  });
  int k = 0;
  for (const Case& c : cases) {
    // The cases have no captions, so their index names them in failure messages.
    SCOPED_TRACE(testing::Message() << "case " << k++);
    opened = false;
    // "?" matches no expected filter, so a chooser that did not open, or did not set its filter,
    // fails the check.
    filter = u"?";
    columns->grid->SetFocus();
    columns->grid->Row = 1;
    // The current column is chosen by its id, independent of where that column is placed in the
    // grid.
    columns->grid->setCurrentColId(c.colId);
    vclsim::pressKey(c.key, c.shift);
    vclsim::processMessages();
    EXPECT_TRUE(opened);
    EXPECT_EQ(filter, c.filter);
    EXPECT_FALSE(plugin.exporter.modified);
  }

  // The mouse forgets the typed character.
  filter = u"?";
  dblClickCell(TformColumns::colName, 1);
  EXPECT_EQ(filter, u"");
}

// The source cell opens the chooser in ChangePropertySet mode on the column's current property. OK
// makes the column take the property chosen there, and the cursor then moves one row down.
TEST_F(ReportColumnsEditing, TheSourceCellChangesTheColumnsSetAndMovesDown) {
  exporter::Column& name = plugin.exporter.columns[1];
  name.width = 70;
  String callerName;
  vclsim::setModalHandler<gui::TformPropertyChoose>([&](gui::TformPropertyChoose* d) {
    EXPECT_EQ(d->mode, gui::ChangePropertySet);
    callerName = d->property.name;
    // The chooser opens with its cursor on an entry, so OK has a property to return.
    ASSERT_NE(d->grid->getNode(d->grid->Row), nullptr);
    d->buttonOk->Click();
  });
  columns->grid->Row = 2;
  dblClickCell(TformColumns::colSet, 2);
  EXPECT_EQ(callerName, u"Name");
  EXPECT_EQ(name.name, u"Name");
  // A width of 0 shows the column was refilled from the chosen property, as TakeProperty shows
  // takeProperty does.
  EXPECT_EQ(name.width, 0) << "the column took the chosen property";
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_EQ(columns->grid->Row, 3);

  // Cancel leaves the column as it is.
  plugin.exporter.modified = false;
  // The width is set to 70 again, so after a cancel it can show that nothing was taken.
  name.width = 70;
  vclsim::setModalHandler<gui::TformPropertyChoose>([](gui::TformPropertyChoose* d) { d->ModalResult = mrCancel; });
  dblClickCell(TformColumns::colSet, 2);
  EXPECT_EQ(name.width, 70);
  EXPECT_FALSE(plugin.exporter.modified);
}

// A double-click on a colour cell opens the gradient editor for that column's gradient; the add
// row opens nothing.
TEST_F(ReportColumnsEditing, TheColourCellOpensTheGradientEditor) {
  int opened = 0;
  vclsim::setModalHandler<gui::TformGradient>([&](gui::TformGradient* f) {
    ++opened;
    f->ModalResult = mrCancel;
  });
  dblClickCell(TformColumns::colColor, 1);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(plugin.exporter.modified);
  dblClickCell(TformColumns::colColor, 4);
  EXPECT_EQ(opened, 1) << "the add row has no gradient";

  vclsim::setModalHandler<gui::TformGradient>([](gui::TformGradient* f) { f->ModalResult = mrOk; });
  dblClickCell(TformColumns::colColor, 1);
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_FALSE(plugin.exporter.columns[0].gradient.points.empty());
}

// The editor's custom colours are the settings' own list (the same object, compared by pointer),
// so colours added in the dialog land in the settings.
TEST_F(ReportColumnsEditing, TheGradientEditorOffersAndKeepsTheSettingsCustomColours) {
  plugin.settings->customColors.get()->Add(u"ColorA=FF0000");
  TStrings* offered = nullptr;
  vclsim::setModalHandler<gui::TformGradient>([&](gui::TformGradient* f) {
    offered = f->customColors;
    f->ModalResult = mrCancel;
  });
  dblClickCell(TformColumns::colColor, 1);
  EXPECT_EQ(offered, plugin.settings->customColors.get()) << "the colour dialog gets the settings' custom colours";
}

// takeProperty copies a property into a column. Property values take their set and name.
// Classifications and material thicknesses take their empty set and name. Volume, layer material
// and link keep the column's old set and name. Every kind takes the edition, unit, original unit
// and index, and resets the factor to 1 and the width to 0.
TEST(TakeProperty, KindsWithoutASetKeepTheColumnsSetAndName) {
  struct Case {
    exporter::ColumnType kind;
    const char16_t *set, *name;
  } cases[] = {
      {exporter::PropertyValue, u"Pset_Wall", u"Width"},
      {exporter::ClassificationName, u"", u"Uniclass"},
      {exporter::MaterialThickness, u"", u"Brick"},
      {exporter::Volume, u"Old set", u"Old name"},
      {exporter::LayerMaterial, u"Old set", u"Old name"},
      {exporter::Link, u"Old set", u"Old name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    exporter::Column column;
    column.set = u"Old set";
    column.name = u"Old name";
    // A width and a factor that differ from the defaults, so their reset to 0 and 1.0 is visible
    // after the call.
    column.width = 90;
    column.unit.multiplier = 1000.0;
    exporter::Property p;
    p.kind = c.kind;
    p.set = u"Pset_Wall";
    // The property's name depends on its kind, and the set is emptied for classifications and
    // material thicknesses, as the case table expects.
    p.name = c.kind == exporter::ClassificationName ? u"Uniclass" : c.kind == exporter::MaterialThickness ? u"Brick" : u"Width";
    if (c.kind == exporter::ClassificationName || c.kind == exporter::MaterialThickness) p.set = u"";
    p.edition = u"2015";
    p.unit = u"m";
    p.index = 2;
    gui::takeProperty(column, p);
    EXPECT_EQ(column.type, c.kind);
    EXPECT_EQ(column.set, c.set);
    EXPECT_EQ(column.name, c.name);
    EXPECT_EQ(column.edition, u"2015");
    EXPECT_EQ(column.unit.getName(), u"m");
    EXPECT_EQ(String(column.unit.originalName), u"m");
    EXPECT_EQ(column.unit.multiplier, 1.0);
    EXPECT_EQ(column.index, 2);
    EXPECT_EQ(column.width, 0);
  }
}

// A known unit makes the cell editable and fills the combo with the five sizes of its kind
// (length, area, volume) or with kg and t for mass. An empty, foreign ("ft") or miscased ("M")
// unit leaves the cell read-only and the combo empty.
TEST_F(ReportColumnsEditing, TheUnitComboOffersTheUnitsOfTheColumnsKind) {
  struct Case {
    const char16_t* unit;
    bool editable;
    std::vector<String> items;
  } cases[] = {
      {u"m", true, {u"mm", u"cm", u"dm", u"m", u"km"}},
      {u"cm2", true, {u"mm2", u"cm2", u"dm2", u"m2", u"km2"}},
      {u"km3", true, {u"mm3", u"cm3", u"dm3", u"m3", u"km3"}},
      {u"t", true, {u"kg", u"t"}},
      {u"", false, {}},
      {u"ft", false, {}},
      {u"M", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AnsiString(String(c.unit)).c_str());
    // unit.name holds a narrow string, so the wide text is converted through String.
    plugin.exporter.columns[0].unit.name = AnsiString(String(c.unit));
    GridCellData cell;
    cell.grid = columns->grid;
    cell.col = cell.colId = TformColumns::colUnit;
    cell.row = 1;
    // The grid's cell-data handler is called with a filled record to read the text and flags it
    // would show for row 1.
    columns->gridOnCellData(nullptr, cell);
    EXPECT_EQ(cell.text, c.unit);
    EXPECT_EQ(cell.hasFlag(gcfEditable), c.editable);
    EXPECT_EQ(cell.hasFlag(gcfReadOnly), !c.editable);
    columns->grid->Row = 1;
    // Entering the combo fills its items from the current row's column, which is why Row is set
    // first.
    columns->comboUnitOnEnter(nullptr);
    std::vector<String> items;
    for (int i = 0; i < columns->comboUnit->Items->Count; ++i) items.push_back(columns->comboUnit->Items->Strings[i]);
    EXPECT_EQ(items, c.items);
    // The combo selects the column's unit when the unit is known, and selects nothing (-1)
    // otherwise.
    EXPECT_EQ(columns->comboUnit->ItemIndex, c.editable ? columns->comboUnit->Items->IndexOf(c.unit) : -1);
  }
}

// columns[2] is on row 3. The cursor starts on the add row, so the double-click both moves it and
// opens the combo.
TEST_F(ReportColumnsEditing, ChoosingAUnitInTheCellsComboSetsTheFactor) {
  exporter::Column& column = plugin.exporter.columns[2];
  column.unit.name = "m";
  column.unit.originalName = "m";
  columns->grid->SetFocus();
  columns->grid->Row = 4;
  dblClickCell(TformColumns::colUnit, 3);
  // The combo opens focused and dropped down, showing the current unit, and marks nothing until a
  // choice is committed.
  ASSERT_TRUE(columns->comboUnit->Focused());
  EXPECT_TRUE(columns->comboUnit->DroppedDown);
  EXPECT_EQ(columns->comboUnit->Text, u"m");
  EXPECT_FALSE(plugin.exporter.modified);
  // Item 0 is mm, the first length size. The choice is committed when the focus returns to the
  // grid, giving factor 1000 from the original m.
  columns->comboUnit->ItemIndex = 0;
  columns->grid->SetFocus();
  vclsim::processMessages();
  EXPECT_EQ(column.unit.getName(), u"mm");
  EXPECT_DOUBLE_EQ(column.unit.multiplier, 1000.0);
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_EQ(cellText(TformColumns::colUnit, 3), u"mm");

  // An unknown unit's cell does not open the combo.
  plugin.exporter.columns[0].unit.name = "ft";
  dblClickCell(TformColumns::colUnit, 1);
  EXPECT_FALSE(columns->comboUnit->Visible);
}

}  // namespace

namespace {

// Remove takes every checked column row and ignores a checked add row. With nothing checked it
// takes the current row. Afterwards all checks are cleared.
TEST_F(ReportColumns, RemoveTakesTheCheckedRowsOrElseTheCurrentOne) {
  struct Case {
    const char* what;
    std::vector<int> checked;
    int current;
    std::vector<String> after;
    bool modified;
  };
  // The last case removes nothing (the add row is current and nothing is checked) but the table
  // expects modified all the same.
  const Case cases[] = {
      {"the first and last checked", {1, 3}, 2, {u"Name"}, true},
      {"a column and the add row checked", {2, 4}, 1, {u"IfcEntity", u"Description"}, true},
      {"none checked: the current row", {}, 3, {u"IfcEntity", u"Name"}, true},
      {"none checked, the add row current", {}, 4, {u"IfcEntity", u"Name", u"Description"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plugin.exporter.columns.clear();
    for (const char16_t* name : {u"IfcEntity", u"Name", u"Description"}) plugin.exporter.columns.add().name = name;
    columns->rebuildRows();
    plugin.exporter.modified = false;
    columns->grid->Row = c.current;
    // setChecks changes the checks directly, without events, so updateButtons is called to bring
    // the Remove action's Enabled up to date.
    for (int row : c.checked) columns->grid->setChecks(row, true);
    columns->updateButtons();
    // Remove is enabled when the cursor is on a column or any row is checked.
    EXPECT_EQ(columns->actionRemove->Enabled, c.current < 4 || !c.checked.empty());
    columns->actionRemoveOnExecute(nullptr);
    EXPECT_EQ(names(), c.after);
    EXPECT_EQ(plugin.exporter.modified, c.modified);
    EXPECT_FALSE(columns->grid->IsChecked()) << "the checks are cleared";
    EXPECT_EQ(columns->grid->RowCount, static_cast<int>(c.after.size()) + 2);
  }
}

// Rows that Remove took away keep no checks: rows added later come unticked, and the next
// Remove takes the current row only.
TEST_F(ReportColumns, RowsAddedAfterRemovingCheckedRowsComeUnchecked) {
  columns->grid->setChecks(2, true);
  columns->grid->setChecks(3, true);
  columns->actionRemoveOnExecute(nullptr);
  ASSERT_EQ(names(), (std::vector<String>{u"IfcEntity"}));
  for (const char16_t* name : {u"GlobalId", u"Tag", u"Level"}) plugin.exporter.columns.add().name = name;
  columns->rebuildRows();
  for (int row = 0; row < columns->grid->RowCount; ++row) EXPECT_FALSE(columns->grid->getChecks(row)) << row;
  EXPECT_EQ(columns->grid->CheckCount(), 0);
  // Row 3 now shows Tag. Only it is removed; GlobalId, on the old checked row 2, stays because no
  // check survived.
  columns->grid->Row = 3;
  columns->actionRemoveOnExecute(nullptr);
  EXPECT_EQ(names(), (std::vector<String>{u"IfcEntity", u"GlobalId", u"Level"}));
}

// A column is available when the model has its source: a property by set and name (an empty set
// matches any set), a classification by name and edition, a material by name, a layer by index.
// Materials, volume and link are available in this sample. Unavailable columns get greyed text in
// the name, set and unit cells, and Remove unavailable takes only them.
TEST_F(ReportColumns, ColumnsWithoutASourceInTheModelAreGreyAndRemovedOnRequest) {
  struct Case {
    const char16_t* caption;
    exporter::ColumnType kind;
    const char16_t *set, *name, *edition;
    int index;
    bool available;
  };
  const Case cases[] = {
      {u"a property of the model", exporter::PropertyValue, u" Element Specific", u"Name", u"", 0, true},
      {u"a property of any set", exporter::PropertyValue, u"", u"IfcEntity", u"", 0, true},
      {u"a missing property", exporter::PropertyValue, u" Element Specific", u"Colour", u"", 0, false},
      {u"materials", exporter::MaterialName, u"", u"", u"", 0, true},
      {u"a classification of the model", exporter::ClassificationName, u"", u"Uniclass", u"2015", 0, true},
      {u"another edition", exporter::ClassificationName, u"", u"Uniclass", u"2030", 0, false},
      {u"a material of the model", exporter::MaterialThickness, u"", u"Clay brick", u"", 0, true},
      {u"a missing material", exporter::MaterialThickness, u"", u"Marble", u"", 0, false},
      {u"the fourth layer", exporter::LayerMaterial, u"", u"", u"", 3, true},
      {u"a fifth layer", exporter::LayerThickness, u"", u"", u"", 4, false},
      {u"volume", exporter::Volume, u"", u"", u"", 0, true},
      {u"link", exporter::Link, u"", u"", u"", 0, true},
  };
  // Gives the model data that availability is judged against.
  plugin.resetModelData();  // what a model load collects
  plugin.exporter.columns.clear();
  for (const Case& c : cases) {
    exporter::Column& column = plugin.exporter.columns.add();
    column.type = c.kind;
    column.set = c.set;
    column.name = c.name;
    column.edition = c.edition;
    column.index = c.index;
  }
  columns->rebuildRows();
  std::vector<exporter::Column*> kept;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(AnsiString(String(c.caption)).c_str());
    exporter::Column& column = plugin.exporter.columns[i];
    EXPECT_EQ(columns->isColumnAvailable(column), c.available);
    for (int colId : {TformColumns::colName, TformColumns::colSet, TformColumns::colUnit}) {
      GridCellData cell;
      cell.grid = columns->grid;
      cell.col = cell.colId = colId;
      cell.row = static_cast<int>(i) + 1;
      columns->gridOnCellData(nullptr, cell);
      // The text colour compared is expected exactly for the unavailable columns, in each of the
      // three cells.
      EXPECT_EQ(cell.textColor == static_cast<TColor>(0x808080), !c.available) << colId;
    }
    // Addresses of the available columns, checked after the removal to show the remaining objects
    // are kept in their order.
    if (c.available) kept.push_back(&column);
  }
  columns->actionRemoveUnavailable->Execute();
  ASSERT_EQ(plugin.exporter.columns.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(&plugin.exporter.columns[i], kept[i]);
  }
  EXPECT_TRUE(plugin.exporter.modified);

  // A second run finds nothing to remove and must leave modified false.
  plugin.exporter.modified = false;
  columns->actionRemoveUnavailable->Execute();
  EXPECT_FALSE(plugin.exporter.modified) << "nothing left to remove";
}

// The drop-down parts of Remove and Update colours open their menus; their items run.
TEST_F(ReportColumns, TheButtonsDropDownPartsOpenTheirMenus) {
  plugin.resetModelData();  // what a model load collects
  plugin.exporter.columns[2].name = u"Not in the model";
  // Counts the recorded calls that restore an object's default colour; one such call shows the
  // restore item ran.
  auto restores = [this] {
    const auto names = calledNames();
    return std::count(names.begin(), names.end(), std::string("set_object_default_color"));
  };
  const struct Case {
    const char* what;
    MX_custom_button* button;
    TAction* item;
    std::function<bool()> done;
  } cases[] = {
      {"Remove", columns->buttonRemove, columns->actionRemoveUnavailable,
       [&] { return plugin.exporter.columns.size() == 2 && plugin.exporter.modified; }},
      {"Update colours", columns->buttonUpdateColors, columns->actionRestoreDefaultColors,
       [&] { return restores() == 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the recorded calls, so the count covers only this case.
    sim().clearCalls();
    const String caption = c.item->Caption;
    // Queues the popup menu's answer before the click, since the menu reads its answer while it is
    // shown.
    winsim::pushAnswer("TPopupMenu", winsim::Answer{0, caption.str()});
    const std::size_t before = shown("TPopupMenu").size();
    // Three pixels from the right edge and five from the top falls in the drop-down part rather
    // than the button's main part.
    vclsim::click(c.button, c.button->Width - 3, 5);
    auto menus = shown("TPopupMenu");
    // Exactly one new popup menu was shown, and its recorded text is the item chosen.
    ASSERT_EQ(menus.size(), before + 1);
    EXPECT_EQ(menus.back().text, caption.str());
    EXPECT_TRUE(c.done());
  }
}

// Update colours paints the model by the gradients of the checked columns, or else of the current
// column. The add row paints nothing. Each run resets the earlier colouring and leaves the checks,
// the definition and the update nesting as they were.
TEST_F(ReportColumns, UpdateColoursPaintsTheModelByTheChosenColumnsGradients) {
  // The entity column colours walls red, the name column the front door blue.
  exporter::Column& entity = plugin.exporter.columns[0];
  entity.gradient.type = predicate::GradientType::List;
  entity.gradient.points = {predicate::Point(0xFF0000FF, 0, u"IfcWall")};
  // Called after the points are replaced, before the gradient is used for colouring.
  entity.gradient.rebuildTextIndex();
  exporter::Column& name = plugin.exporter.columns[1];
  name.gradient.type = predicate::GradientType::List;
  name.gradient.points = {predicate::Point(0xFFFF0000, 0, u"Front door")};
  name.gradient.rebuildTextIndex();
  lumora::viewer().setColor(30, 0x123456);  // an earlier colouring is reset
  auto& sim = lumora::viewer();

  struct Case {
    const char* what;
    std::vector<int> checked;
    int current;
    std::uint32_t wall, door;
  };
  // Object 11 matches the entity gradient and object 20 the name gradient. Row 1 colours only 11;
  // checking rows 1 and 2 colours both, even with row 3 current; the add row leaves both at 0.
  const Case cases[] = {
      {"the current row", {}, 1, 0xFF0000FF, 0},
      {"both checked", {1, 2}, 3, 0xFF0000FF, 0xFFFF0000},
      {"the add row current", {}, 4, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    columns->grid->ClearChecks();
    columns->grid->Row = c.current;
    for (int row : c.checked) columns->grid->setChecks(row, true);
    columns->actionUpdateColors->Execute();
    EXPECT_EQ(sim.colorOf(11), c.wall);
    EXPECT_EQ(sim.colorOf(20), c.door);
    // Object 30 was coloured before and matches no gradient, so 0 shows each run resets the
    // earlier colours.
    EXPECT_EQ(sim.colorOf(30), 0u);
    EXPECT_EQ(columns->grid->CheckCount(), static_cast<int>(c.checked.size())) << "the checks stay";
  }
  EXPECT_FALSE(plugin.exporter.modified);
  // 0 shows each begin of a model update was matched by an end.
  EXPECT_EQ(objects::modelInfo.updateNesting, 0);

  // The wall is coloured once more so that the restore below has a colour to take away.
  columns->grid->ClearChecks();
  columns->grid->Row = 1;
  columns->actionUpdateColors->Execute();
  sim.clearCalls();
  columns->actionRestoreDefaultColors->Execute();
  EXPECT_EQ(sim.colorOf(11), 0u);
  EXPECT_EQ(objects::modelInfo.updateNesting, 0);
}

}  // namespace

namespace {

// Captures the painted grid and inspects the pixels of single cells: the kind icon, a greyed icon
// for a source the model lacks, and the gradient swatch.
TEST_F(ReportColumnsEditing, TheGridDrawsKindIconsGreyedForMissingSourcesAndGradientSwatches) {
  plugin.resetModelData();
  // columns[2] is on row 3, whose icon should be drawn greyed.
  plugin.exporter.columns[2].name = u"Colour";  // not in the model
  exporter::Column& coloured = plugin.exporter.columns[0];
  coloured.gradient.type = predicate::GradientType::List;
  coloured.gradient.points = {predicate::Point(0xFF0000FF, 0, u"IfcWall")};
  columns->rebuildRows();
  std::unique_ptr<TBitmap> picture(new TBitmap());
  vclsim::paintToBitmap(columns->grid, picture.get());
  // The colours inside a cell, but for its frame.
  auto colours = [&](int col, int row) {
    std::set<std::uint32_t> out;
    const TRect r = columns->grid->CellRect(col, row);
    for (int x = r.Left + 2; x < r.Right - 2; ++x)
      for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
        out.insert(static_cast<std::uint32_t>(picture->Canvas->Pixels[x][y]) & 0xFFFFFF);
    return out;
  };
  // A saturated colour: not grey, nor the pale backgrounds of the rows.
  auto hasColoured = [](const std::set<std::uint32_t>& s) {
    for (std::uint32_t c : s) {
      const int r = c & 0xFF, g = c >> 8 & 0xFF, b = c >> 16 & 0xFF;
      if (std::max({r, g, b}) - std::min({r, g, b}) > 60) return true;
    }
    return false;
  };
  EXPECT_TRUE(hasColoured(colours(TformColumns::colType, 1))) << "the property icon";
  EXPECT_FALSE(hasColoured(colours(TformColumns::colType, 3))) << "greyed: the model lacks the property";
  // The swatch is checked for that exact pixel value among the cell's colours.
  EXPECT_TRUE(colours(TformColumns::colColor, 1).count(0x0000FF)) << "the red swatch";
  EXPECT_FALSE(hasColoured(colours(TformColumns::colColor, 2))) << "no gradient";
  EXPECT_FALSE(hasColoured(colours(TformColumns::colType, 4))) << "the add row has no icon";
}

}  // namespace

namespace {

// The window's shortcut keys act on the Columns tab only while that tab is active and the grid,
// not the unit combo, has the focus. Insert opens the chooser (cancelled here), Delete removes,
// Ctrl+Up and Ctrl+Down move.
TEST_F(ReportColumns, TheWindowsKeysReachTheColumnsTabOnlyWhileItIsShown) {
  auto* window = static_cast<TformExport*>(plugin.reportWindow);
  const TShiftState none, ctrl = TShiftState() << ssCtrl;
  struct Case {
    const char* what;
    bool columnsTab;
    bool inCombo;  // the unit combo has the focus
    WORD key;
    TShiftState shift;
    std::vector<String> after;
    int choosers;  // property choosers opened
  };
  const Case cases[] = {
      {"Insert adds", true, false, VK_INSERT, none, {u"IfcEntity", u"Name", u"Description"}, 1},
      {"Delete removes", true, false, VK_DELETE, none, {u"IfcEntity", u"Description"}, 0},
      {"Ctrl+Up moves up", true, false, VK_UP, ctrl, {u"Name", u"IfcEntity", u"Description"}, 0},
      {"Ctrl+Down moves down", true, false, VK_DOWN, ctrl, {u"IfcEntity", u"Description", u"Name"}, 0},
      {"Delete in the unit combo", true, true, VK_DELETE, none, {u"IfcEntity", u"Name", u"Description"}, 0},
      {"Insert on the Preview tab", false, false, VK_INSERT, none, {u"IfcEntity", u"Name", u"Description"}, 0},
      {"Delete on the Preview tab", false, false, VK_DELETE, none, {u"IfcEntity", u"Name", u"Description"}, 0},
      {"Ctrl+Down on the Preview tab", false, false, VK_DOWN, ctrl, {u"IfcEntity", u"Name", u"Description"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plugin.exporter.columns.clear();
    for (const char16_t* name : {u"IfcEntity", u"Name", u"Description"}) {
      exporter::Column& column = plugin.exporter.columns.add();
      column.name = name;
      column.set = u" Element Specific";
      // A known unit, so the unit cell can open its combo in the combo case.
      column.unit.name = "m";
    }
    columns->rebuildRows();
    int choosers = 0;
    vclsim::setModalHandler<gui::TformPropertyChoose>([&](gui::TformPropertyChoose* d) {
      ++choosers;
      d->ModalResult = mrCancel;
    });
    // Changing the page is followed by running the messages, so the tab change takes effect before
    // the key is pressed.
    window->pageControl->ActivePage = c.columnsTab ? window->sheetColumns : window->sheetPreview;
    vclsim::processMessages();
    if (c.columnsTab) {
      columns->grid->SetFocus();
      // Row 2 is Name: Delete removes it, and the moves swap it with its neighbour.
      columns->grid->Row = 2;
      if (c.inCombo) {
        columns->grid->setCurrentColId(TformColumns::colUnit);
        columns->grid->ShowEditor();
        ASSERT_TRUE(columns->comboUnit->Focused());
      }
    } else {
      window->preview->grid->SetFocus();
    }
    vclsim::pressKey(c.key, c.shift);
    vclsim::processMessages();
    EXPECT_EQ(names(), c.after);
    EXPECT_EQ(choosers, c.choosers);
    // Returns the focus to the grid, so the combo is closed before the next case starts.
    if (c.inCombo) columns->grid->SetFocus();
  }
}

}  // namespace

namespace {

// A column naming the plug-in's own set and property is unavailable until a manual attribution
// writes that property onto an element. After the attribution the same column counts as available.
TEST_F(ReportColumns, ColumnsOfPropertiesThePlugInWroteItselfAreAvailable) {
  plugin.resetModelData();
  exporter::Column& kvtl = plugin.exporter.columns[0];
  kvtl.set = u"Carbonet";
  kvtl.name = u"KVTL";
  EXPECT_FALSE(columns->isColumnAvailable(kvtl)) << "no element has the product's set yet";

  DataRow row;
  row.elementClass = u"IfcWall";
  row.moravelClass = u"MC";
  row.kvtl = u"K1";
  row.unitOfRef = static_cast<UnitOfRef>(2);
  plugin.dataSheet.columnTitles = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"K", u"L"};
  plugin.dataSheet.rows = {row};
  // The attribution dialog is answered with its first data row and OK.
  vclsim::setModalHandler<TFormManualAdd>([](TFormManualAdd* d) {
    d->gridManualAdd->Row = 1;
    d->ModalResult = mrOk;
  });
  // Runs the manual attribution for object 11 with the one data row above.
  ASSERT_TRUE(plugin.manualAttributionFor(11));
  EXPECT_TRUE(columns->isColumnAvailable(kvtl)) << "the attribution wrote the set, without a property-change event";
}

// The chooser opened by the double-click gets the clicks that follow even while that button is
// still down. One check and OK append the checked property as a fourth column.
TEST_F(ReportColumnsEditing, TheChooserOpenedByADoubleClickTakesTheMouse) {
  // The double-click's button is still down when the chooser opens; its clicks reach it all the same.
  vclsim::setModalHandler<gui::TformPropertyChoose>([](gui::TformPropertyChoose* d) {
    const int row = 4;  // IfcEntity, the first property leaf
    const TRect r = d->grid->CellRect(d->grid->get_col_nr(gui::TformPropertyChoose::colCheck), row);
    // A click in the check column of chooser row 4 should check exactly one property.
    vclsim::click(d->grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(d->checked.size(), 1u);
    vclsim::click(d->buttonOk);
  });
  // Row 4 is the add row, so the chosen property is appended at index 3.
  dblClickCell(TformColumns::colName, 4);
  ASSERT_EQ(plugin.exporter.columns.size(), 4u);
  EXPECT_EQ(plugin.exporter.columns[3].name, u"IfcEntity");
}

}  // namespace
