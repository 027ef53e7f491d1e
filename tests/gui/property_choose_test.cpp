#include "gui/property_choose.h"

#include <gtest/gtest.h>

#include "forms_fixture.h"

namespace {

using exporter::Property;

Property prop(exporter::ColumnType kind, const char16_t* name, const char16_t* set = u"",
              const char16_t* edition = u"", int index = 0) {
  Property p;
  p.kind = kind;
  p.name = name;
  p.set = set;
  p.edition = edition;
  p.index = index;
  return p;
}

TEST(PropertyOrder, OrdersByKindThenByTheKindsKey) {
  using namespace exporter;
  struct Case {
    Property a, b;
    bool less, greater;
  } cases[] = {
      {prop(PropertyValue, u"Z"), prop(MaterialName, u"A"), true, false},
      {prop(PropertyValue, u"A", u"S2"), prop(PropertyValue, u"B", u"S1"), true, false},
      {prop(PropertyValue, u"A", u"S1"), prop(PropertyValue, u"A", u"S2"), true, false},
      {prop(PropertyValue, u"A", u"S1"), prop(PropertyValue, u"A", u"S1"), false, false},
      {prop(ClassificationName, u"C", u"S1", u"E2"), prop(ClassificationName, u"C", u"S2", u"E1"), false, true},
      {prop(ClassificationName, u"C", u"S1", u"E1"), prop(ClassificationName, u"C", u"S2", u"E1"), false, false},
      {prop(MaterialThickness, u"B"), prop(MaterialThickness, u"a"), true, false},
      {prop(Link, u"x", u"S1"), prop(Link, u"x", u"S2"), false, false},
      {prop(GroupEntry, u"Misc"), prop(GroupEntry, u"Properties"), true, false},
      {prop(LayerMaterial, u"Z", u"", u"", 1), prop(LayerMaterial, u"A", u"", u"", 2), true, false},
      {prop(LayerThickness, u"A", u"", u"", 3), prop(LayerThickness, u"A", u"", u"", 3), false, false},
      {prop(MaterialName, u"A"), prop(MaterialName, u"B"), false, false},
      {prop(Volume, u"A"), prop(Volume, u"B"), false, false},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << k++);
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.b < c.a, c.greater);
  }
}

TEST(PropertyOrder, NaturalComparisonTakesDigitRunsByValue) {
  EXPECT_LT(gui::compareNatural(u"Layer 2", u"Layer 10"), 0);
  EXPECT_GT(gui::compareNatural(u"b", u"A"), 0);
  EXPECT_EQ(gui::compareNatural(u"abc", u"ABC"), 0);
  EXPECT_LT(gui::compareNatural(u"ab", u"abc"), 0);
}

// Available properties as the report definition collects them.
class Tree : public testing::Test {
 protected:
  void add(const char16_t* set, const char16_t* name, const char16_t* value = u"", const char* unit = nullptr) {
    objects::Property p;
    p.set = set;
    p.name = name;
    p.unit = unit;
    p.value.text = value;
    available[objects::PropertyPair{set, name}] = p;
  }
  void build(gui::ChooserMode mode, bool sets, const char16_t* caller = u"") {
    gui::TreeRequest r;
    r.mode = mode;
    r.usePropertySets = sets;
    r.callerName = caller;
    r.miscCaption = u"Misc";
    r.linkCaption = u"Link";
    r.propertiesCaption = u"Properties";
    r.matches = matches;
    gui::buildPropertyTree(root, available, r);
  }
  // "group: set/name, ..." of every group.
  std::string shape() const {
    std::string s;
    for (gui::Node* g = root.firstNode(); g; g = g->nextNode()) {
      if (!s.empty()) s += " | ";
      s += AnsiString(g->property.name).c_str();
      s += ":";
      for (gui::Node* c = g->firstNode(); c; c = c->nextNode()) {
        s += " ";
        if (!c->property.set.IsEmpty()) s += std::string(AnsiString(c->property.set).c_str()) + "/";
        s += AnsiString(c->property.name).c_str();
      }
    }
    return s;
  }
  objects::PropertyMap available;
  gui::Node root{Property()};
  std::function<bool(const Property&, bool)> matches;
};

TEST_F(Tree, TakesTheProductsSetAndTheTwoElementNames) {
  add(u"Pset_Wall", u"FireRating");
  add(u"Carbonet", u"CO2", u"12.5", "kg");
  add(u" Element Specific", u"Name", u"Wall 1");
  add(u"Pset_Wall", u"Name", u"W");
  add(u" Element Specific", u"IfcEntity", u"IfcWall");
  build(gui::AddColumns, true);
  EXPECT_EQ(shape(), "Misc: Link | Properties: Carbonet/CO2  Element Specific/IfcEntity  Element Specific/Name Pset_Wall/Name");
  gui::Node* co2 = root.firstNode()->nextNode()->firstNode();
  EXPECT_EQ(co2->property.unit, u"kg");
  EXPECT_EQ(co2->property.sampleValue, u"12.5");
  EXPECT_TRUE(root.firstNode()->isExpanded());

  build(gui::AddColumns, false);
  EXPECT_EQ(shape(), "Misc: Link | Properties: Carbonet/CO2  Element Specific/IfcEntity  Element Specific/Name");
}

TEST_F(Tree, ChangingTheSetListsOneLeafPerSetOfTheCallersName) {
  add(u"Carbonet", u"CO2");
  add(u" Element Specific", u"Name");
  add(u"Pset_Wall", u"Name");
  build(gui::ChangePropertySet, true, u"Name");
  EXPECT_EQ(shape(), "Properties:  Element Specific/Name Pset_Wall/Name");
  build(gui::ChangePropertySet, false, u"Name");
  EXPECT_EQ(shape(), "Properties:  Element Specific/Name");
}

TEST_F(Tree, WithoutTakenPropertiesOnlyTheLinkIsLeft) {
  add(u"Pset_Wall", u"FireRating");
  build(gui::AddColumns, true);
  EXPECT_EQ(shape(), "Misc: Link");
  build(gui::ChangePropertySet, true, u"FireRating");
  EXPECT_EQ(shape(), "");
  EXPECT_FALSE(root.firstChild);
}

TEST_F(Tree, TheFilterTestsTheSetOnlyWhenSetsAreUsed) {
  add(u"Carbonet", u"CO2");
  add(u"Carbonet", u"Water");
  matches = [](const Property& p, bool alsoSet) {
    return p.name.str().find(u"Carb") != std::u16string::npos ||
           (alsoSet && p.set.str().find(u"Carb") != std::u16string::npos);
  };
  build(gui::AddColumns, true);
  EXPECT_EQ(shape(), "Properties: Carbonet/CO2 Carbonet/Water");
  build(gui::AddColumns, false);
  EXPECT_EQ(shape(), "");
}

TEST_F(Tree, SortingIsStableWithinEachGroup) {
  add(u"Carbonet", u"Layer 10");
  add(u"Carbonet", u"Layer 2");
  add(u"A", u"Name");
  add(u"B", u"Name");
  build(gui::AddColumns, true);
  gui::sortPropertyTree(root, 2, true);
  EXPECT_EQ(shape(), "Misc: Link | Properties: Carbonet/Layer 2 Carbonet/Layer 10 A/Name B/Name");
  gui::sortPropertyTree(root, 2, false);
  EXPECT_EQ(shape(), "Misc: Link | Properties: A/Name B/Name Carbonet/Layer 10 Carbonet/Layer 2");
  gui::sortPropertyTree(root, 3, true);
  EXPECT_EQ(shape(), "Misc: Link | Properties: A/Name B/Name Carbonet/Layer 10 Carbonet/Layer 2");
}

TEST_F(Tree, GroupStatesFollowTheCheckedSet) {
  add(u"Carbonet", u"CO2");
  add(u"Carbonet", u"Water");
  build(gui::AddColumns, true);
  gui::Node* props = root.firstNode()->nextNode();
  std::set<Property> checked;
  EXPECT_EQ(gui::deriveCheckStates(root, checked), 0);
  checked.insert(props->firstNode()->property);
  EXPECT_EQ(gui::deriveCheckStates(root, checked), 2);
  EXPECT_EQ(props->checkState, 2);
  checked.insert(props->firstNode()->nextNode()->property);
  EXPECT_EQ(gui::deriveCheckStates(root, checked), 2);
  EXPECT_EQ(props->checkState, 1);
  EXPECT_EQ(root.firstNode()->checkState, 0);
  checked.insert(root.firstNode()->firstNode()->property);
  EXPECT_EQ(gui::deriveCheckStates(root, checked), 1);
}

}  // namespace
