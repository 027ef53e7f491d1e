#include "gui/properties_panel.h"

#include "forms_fixture.h"

namespace {

class Panel : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    panel = Construct<TFormProperties>(&plugin, &map);
  }
  void TearDown() override {
    FreeAndNil(panel);
    FormsTest::TearDown();
  }
  // The node of a row name below a parent (the first one).
  static PropertiesTree* child(Smp_Node* parent, const char16_t* name) {
    for (Smp_Node* c = parent->firstChild; c; c = c->nextSibling)
      if (static_cast<PropertiesTree*>(c)->name == name) return static_cast<PropertiesTree*>(c);
    return nullptr;
  }
  // The rows the grid shows below its header.
  int rows() const { return panel->gridProperties->RowCount - panel->gridProperties->FixedRows; }
  TFormProperties* panel = nullptr;
};

TEST_F(Panel, AnEntryShowsItsQuantityUnitsAndTotals) {
  map.assign(11, row(u"K1", 2));
  map.find(11)->quantity = 12.5;
  map.find(11)->quantityKind = 1;
  panel->showObjectData(11);
  PropertiesTree& root = panel->root;
  EXPECT_EQ(root.name, u"Carbonet Data");
  EXPECT_TRUE(root.bold);
  PropertiesTree* q = child(&root, u"Quantity");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->value, u"12.5");
  EXPECT_EQ(q->unit, u"m2");
  EXPECT_EQ(child(child(&root, u"Classification"), u"Unit of ref.")->unit, u"m2");
  PropertiesTree* co2 = child(child(&root, u"Environmental impact"), u"CO2");
  EXPECT_EQ(child(co2, u"Reference")->unit, u"t/m2");
  EXPECT_EQ(child(co2, u"Total")->value, u"0.25");
  EXPECT_EQ(child(co2, u"Total")->unit, u"t");
  // Budget stands beside the environmental impact, not under it.
  EXPECT_TRUE(child(&root, u"Budget"));
  EXPECT_FALSE(child(child(&root, u"Environmental impact"), u"Budget"));
  EXPECT_EQ(child(child(&root, u"Classification"), u"Code")->firstChild != nullptr, true);
}

TEST_F(Panel, QuantityZeroHasNoUnitAndZeroTotals) {
  map.assign(12, row(u"K1", 3));
  panel->showObjectData(12);
  PropertiesTree* q = child(&panel->root, u"Quantity");
  EXPECT_EQ(q->value, u"0");
  EXPECT_EQ(q->unit, u"");
  EXPECT_EQ(child(child(child(&panel->root, u"Environmental impact"), u"H2O"), u"Total")->value, u"0");
}

TEST_F(Panel, GroupsStartCollapsedAndKeepTheUsersChoiceAcrossElements) {
  map.assign(11, row(u"K1", 2));
  map.assign(12, row(u"K2", 2));
  panel->showObjectData(11);
  for (const char16_t* name : {u"Classification", u"Environmental impact", u"Budget", u"Excel file name"})
    EXPECT_FALSE(child(&panel->root, name)->isExpanded()) << winsim::utf16ToUtf8(name);
  EXPECT_EQ(rows(), 6);
  PropertiesTree* impact = child(&panel->root, u"Environmental impact");
  impact->setExpanded(panel->gridPropertiesTreeSignClick(nullptr, impact, true));
  panel->showObjectData(12);
  EXPECT_TRUE(child(&panel->root, u"Environmental impact")->isExpanded());
  EXPECT_EQ(rows(), 9);
}

TEST_F(Panel, AnElementWithoutEntryLeavesTheRootAlone) {
  map.assign(11, row(u"K1", 2));
  panel->showObjectData(11);
  panel->showObjectData(0);
  EXPECT_EQ(panel->root.firstChild, nullptr);
  EXPECT_EQ(panel->root.name, u"Carbonet Data");
  EXPECT_EQ(panel->gridProperties->GetCellText(0, 1).Pos(u"Carbonet Data") > 0, true);
}

}  // namespace
