// The report window's Columns tab over the plug-in's report definition: the grid lists the
// columns, Add turns the chooser's answer into columns, Remove and the moves change the
// definition and mark it modified, and a cancelled chooser changes nothing.
#include "gui/report_window.h"

#include <gtest/gtest.h>
#include <vclsim.h>
#include <winsim.h>

#include "gui/gradient_editor.h"
#include "gui/property_choose.h"
#include "model/model_fixture.h"
#include "shell/plugin/plugin.h"
#include "shell/settings.h"

namespace {

using gui::TformColumns;

class ReportColumns : public ModelTest {
 protected:
  ReportColumns() : plugin(winsim::fakeModule(u"Z:\\p\\carbonet.dll")) {}
  void SetUp() override {
    ModelTest::SetUp();
    vclsim::clearModalHandlers();
    plugin.pluginId = kPluginId;
    plugin.settings = new Settings(String(dir.host("settings.xml").c_str()));
    plugin.reportButtonId = 41;
    texts(kPluginId, "text.PlusAdd=+ Add\ncolumn.PropertyName=Name\n");
    openSample();
    for (const char16_t* name : {u"IfcEntity", u"Name", u"Description"}) {
      exporter::Column& c = plugin.exporter.columns.add();
      c.name = name;
      c.set = u" Element Specific";
    }
    plugin.onButtonClick(plugin.reportButtonId);
    columns = static_cast<TformExport*>(plugin.reportWindow)->columns;
    plugin.exporter.modified = false;
  }
  void TearDown() override {
    vclsim::clearModalHandlers();
    ModelTest::TearDown();
  }
  std::vector<String> names() const {
    std::vector<String> out;
    for (std::size_t i = 0; i < plugin.exporter.columns.size(); ++i) out.push_back(plugin.exporter.columns[i].name);
    return out;
  }
  String cellText(int col, int row) { return columns->grid->GetCellText(col, row); }

  Plugin plugin;
  TformColumns* columns = nullptr;
};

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

TEST_F(ReportColumns, AddAppendsTheChosenPropertyAsAColumn) {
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
  EXPECT_EQ(added.unit.multiplier, 1.0);
  EXPECT_EQ(added.width, 0);
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_EQ(columns->grid->RowCount, 6);
  EXPECT_EQ(cellText(TformColumns::colName, 4), added.displayName());
  EXPECT_EQ(cellText(TformColumns::colName, 5), u"+ Add");
}

TEST_F(ReportColumns, CancelInTheChooserChangesNothing) {
  vclsim::setModalHandler<gui::TformPropertyChoose>([](gui::TformPropertyChoose* d) { d->ModalResult = mrCancel; });
  columns->actionAdd->Execute();
  EXPECT_EQ(names(), (std::vector<String>{u"IfcEntity", u"Name", u"Description"}));
  EXPECT_FALSE(plugin.exporter.modified);
  EXPECT_EQ(columns->grid->RowCount, 5);
}

TEST_F(ReportColumns, RemoveAndMovesChangeTheDefinition) {
  struct Case {
    const char* what;
    int row;
    int action;  // 0 remove, -1 up, 1 down
    std::vector<String> after;
    bool modified;
    int rowAfter;
  };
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
    plugin.exporter.columns.clear();
    for (const char16_t* name : {u"IfcEntity", u"Name", u"Description"}) plugin.exporter.columns.add().name = name;
    columns->rebuildRows();
    plugin.exporter.modified = false;
    columns->grid->Row = c.row;
    TformColumns* form = columns;
    if (c.action == 0)
      form->actionRemoveOnExecute(nullptr);
    else if (c.action < 0)
      form->actionMoveUpOnExecute(nullptr);
    else
      form->actionMoveDownOnExecute(nullptr);
    EXPECT_EQ(names(), c.after);
    EXPECT_EQ(plugin.exporter.modified, c.modified);
    EXPECT_EQ(columns->grid->RowCount, static_cast<int>(c.after.size()) + 2);
    if (c.action != 0) EXPECT_EQ(columns->grid->Row, c.rowAfter);
    for (std::size_t i = 0; i < c.after.size(); ++i)
      EXPECT_EQ(cellText(TformColumns::colName, static_cast<int>(i) + 1), c.after[i]);
  }
}

}  // namespace

namespace {

TEST_F(ReportColumns, GradientEditorOverTheModelsValuesMarksModifiedOnlyOnOk) {
  vclsim::setModalHandler<gui::TformGradient>([](gui::TformGradient* f) { f->ModalResult = mrCancel; });
  EXPECT_FALSE(columns->editColumnGradient(1));
  EXPECT_FALSE(plugin.exporter.modified);
  EXPECT_TRUE(plugin.exporter.columns[0].gradient.points.empty());
  EXPECT_FALSE(columns->editColumnGradient(4)) << "the add row has no gradient";

  vclsim::setModalHandler<gui::TformGradient>([](gui::TformGradient* f) {
    // The entities of the sample house reach the editor through the value cache.
    EXPECT_GT(f->grid->RowCount, 2);
    f->ModalResult = mrOk;
  });
  EXPECT_TRUE(columns->editColumnGradient(1));
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_FALSE(plugin.exporter.columns[0].gradient.points.empty());
}

}  // namespace

namespace {

TEST_F(ReportColumns, CheckBoxesToggleTheFlagsWithinTheirLimits) {
  MX_standard_grid* g = columns->grid;
  auto click = [g](int col, int row) { g->invokeOnCheckboxClickEvent(col, row, gcbLeft); };
  const exporter::Column& first = plugin.exporter.columns[0];

  // Summary enables the duplicate-test box; unchecking it keeps the flag but disables the box.
  click(TformColumns::colDontDistinct, 1);
  EXPECT_FALSE(first.dontDistinct) << "disabled while the column does not aggregate";
  EXPECT_FALSE(plugin.exporter.modified);
  click(TformColumns::colSummary, 1);
  click(TformColumns::colDontDistinct, 1);
  EXPECT_TRUE(first.aggregation);
  EXPECT_TRUE(first.dontDistinct);
  EXPECT_TRUE(plugin.exporter.modified);
  click(TformColumns::colSummary, 1);
  EXPECT_TRUE(first.dontDistinct);
  click(TformColumns::colDontDistinct, 1);
  EXPECT_TRUE(first.dontDistinct) << "its box is disabled again";

  // With seven grouping columns the Group box of any other column is disabled.
  for (int i = 0; i < 5; ++i) plugin.exporter.columns.add().name = u"more";
  columns->loadFromExporter();
  for (int row = 1; row <= 7; ++row) click(TformColumns::colGroup, row);
  EXPECT_EQ(columns->groupingCount, 7);
  click(TformColumns::colGroup, 8);
  EXPECT_FALSE(plugin.exporter.columns[7].grouping);
  click(TformColumns::colGroup, 2);
  EXPECT_EQ(columns->groupingCount, 6);
  click(TformColumns::colGroup, 8);
  EXPECT_TRUE(plugin.exporter.columns[7].grouping);
}

}  // namespace

namespace {

TEST_F(ReportColumns, RadiosSetTheSelectorModeAndVisibleLeavesThemAsTheyWere) {
  ASSERT_TRUE(columns->radioAll->Checked);
  plugin.exporter.availableProperties[objects::PropertyPair()];
  columns->radioSelected->Checked = true;
  EXPECT_EQ(plugin.exporter.selector.mode, predicate::Selected);
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_TRUE(plugin.exporter.availableProperties.empty()) << "collected again for the new element set";

  plugin.exporter.modified = false;
  columns->loadFromExporter();
  EXPECT_FALSE(plugin.exporter.modified) << "loading the same mode changes nothing";

  plugin.exporter.selector.mode = predicate::Visible;
  columns->loadFromExporter();
  EXPECT_TRUE(columns->radioSelected->Checked);
  EXPECT_EQ(plugin.exporter.selector.mode, predicate::Visible);
  columns->radioActive->Checked = true;
  EXPECT_EQ(plugin.exporter.selector.mode, predicate::Active);
  EXPECT_FALSE(columns->radioSelected->Checked);
}

}  // namespace

namespace {

TEST(UnitFactor, WithinAKindBySizeAndZeroBetweenKindsOrForUnknownUnits) {
  struct Case {
    const char16_t *from, *to;
    double factor;
  } cases[] = {
      {u"m", u"mm", 1000.0}, {u"km2", u"mm2", 1e12}, {u"t", u"kg", 1000.0}, {u"cm3", u"m3", 1e-6},
      {u"m", u"m2", 0.0},    {u"kg", u"m3", 0.0},    {u"", u"m", 0.0},      {u"M", u"m", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AnsiString(String(c.from) + u" to " + c.to).c_str());
    EXPECT_NEAR(gui::unitFactor(c.from, c.to), c.factor, c.factor * 1e-12);
  }
}

TEST_F(ReportColumns, AChosenUnitConvertsFromTheModelsUnit) {
  exporter::Column& c = plugin.exporter.columns[1];
  c.unit.originalName = "m";
  columns->setColumnUnit(2, u"mm");
  EXPECT_EQ(c.unit.getName(), u"mm");
  EXPECT_DOUBLE_EQ(c.unit.multiplier, 1000.0);
  EXPECT_TRUE(plugin.exporter.modified);
  EXPECT_EQ(cellText(TformColumns::colUnit, 2), u"mm");
  // A known name with an empty original unit gets the factor 0.
  plugin.exporter.columns[0].unit.name = "m";
  columns->setColumnUnit(1, u"cm");
  EXPECT_EQ(plugin.exporter.columns[0].unit.multiplier, 0.0);
}

}  // namespace
