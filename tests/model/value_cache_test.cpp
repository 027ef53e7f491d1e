// Value lists of report columns: kept over all objects, fresh over a selector's objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exporter/column.h"
#include "model/value_cache.h"
#include "model_fixture.h"
#include "selection/predicate.h"

namespace {

using objects::modelInfo;

// Keeps only the display texts, in the order the cache holds them.
std::vector<std::u16string> valueTexts(const objects::Values* v) {
  std::vector<std::u16string> out;
  for (const auto& x : v->values) out.push_back(x.text);
  return out;
}

// Builds a report column with only the fields that choose a value list: type, name, layer index
// and edition.
exporter::Column column(exporter::ColumnType type, const char16_t* name, int index = 0, const char16_t* edition = u"") {
  exporter::Column c;
  c.type = type;
  c.name = name;
  c.index = index;
  c.edition = edition;
  return c;
}

// Each test starts from the opened sample model, with an empty cache and a default selector over
// all objects.
class ValueCacheTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    openSample();
  }
  cache::Values values;
  predicate::Selector all;
};

using V = std::vector<std::u16string>;

// A second get for the same column returns the same pointer and reads nothing more. The material
// reads doubling means the layer list reads materials once on its own. Both repeated gets are
// answered from the cache.
TEST_F(ValueCacheTest, ListsOverAllObjectsAreReadOnceUntilCleared) {
  const objects::Values* fire = values.get(column(exporter::PropertyValue, u"FireRating"), all);
  EXPECT_EQ(valueTexts(fire), (V{u"", u"EI 30", u"REI 60"}));
  EXPECT_EQ(fire->key, u"FireRating");
  std::size_t reads = count("get_object_properties");
  EXPECT_EQ(reads, 23u);
  EXPECT_EQ(values.get(column(exporter::PropertyValue, u"FireRating"), all), fire);
  EXPECT_EQ(valueTexts(values.get(column(exporter::MaterialName, u""), all)).size(), 17u);
  std::size_t materialReads = count("get_object_materials3");
  values.get(column(exporter::MaterialName, u""), all);
  values.get(column(exporter::LayerMaterial, u"", 1), all);
  values.get(column(exporter::LayerMaterial, u"", 1), all);
  EXPECT_EQ(count("get_object_properties"), reads);
  EXPECT_EQ(count("get_object_materials3"), materialReads * 2);

  // Clearing drops every kept list, so the next get reads all properties again, doubling the
  // count.
  values.clear();
  values.get(column(exporter::PropertyValue, u"FireRating"), all);
  EXPECT_EQ(count("get_object_properties"), 2 * reads);
}

// Numbers are ordered by value rather than as text, so "0.9" comes before "1".
TEST_F(ValueCacheTest, NumbersAndTextsOfOnePropertyStayDistinctAndOrdered) {
  EXPECT_EQ(valueTexts(values.get(column(exporter::PropertyValue, u"Width"), all)), (V{u"0.12", u"0.4", u"0.9", u"1", u"1.2"}));
  EXPECT_EQ(valueTexts(values.get(column(exporter::PropertyValue, u"IsExternal"), all)), (V{u"no", u"yes"}));
  EXPECT_EQ(valueTexts(values.get(column(exporter::PropertyValue, u"ProductionYear"), all)), (V{u"2024"}));
  loadObjects(R"({"id": 10, "entity": "E", "propertySets": [{"name": "P", "properties": [
      {"name": "Code", "type": "integer", "value": 9}, {"name": "Code", "type": "integer", "value": 10},
      {"name": "Code", "type": "text", "value": "5"}, {"name": "Code", "type": "real", "value": 9.0},
      {"name": "Code", "type": "text", "value": "10"}]}]})");
  // Without clearing, the kept Code list would not see the objects just loaded.
  values.clear();
  // Integer 9 and real 9.0 give one value, and numbers come before texts. Text "10" stays a
  // separate entry from integer 10.
  EXPECT_EQ(valueTexts(values.get(column(exporter::PropertyValue, u"Code"), all)), (V{u"9", u"10", u"10", u"5"}));
}

TEST_F(ValueCacheTest, MaterialAndLayerLists) {
  EXPECT_EQ(valueTexts(values.get(column(exporter::LayerMaterial, u"", 2), all)),
            (V{u"Gypsum board", u"Mineral wool", u"Wood fibre insulation"}));
  EXPECT_EQ(valueTexts(values.get(column(exporter::LayerThickness, u"", 0), all)),
            (V{u"0.0125", u"0.015", u"0.03", u"0.06", u"0.08", u"0.18", u"0.2"}));
  // A layer index past every object's layers gives an empty list rather than failing.
  EXPECT_TRUE(values.get(column(exporter::LayerThickness, u"", 4), all)->values.empty());
  EXPECT_TRUE(values.get(column(exporter::LayerMaterial, u"", 9), all)->values.empty());
  // Twice in one object with one thickness: one value.
  EXPECT_EQ(valueTexts(values.get(column(exporter::MaterialThickness, u"Gypsum board"), all)), (V{u"0.0125"}));

  // Object 10 holds M twice with two thicknesses, and object 11 repeats 0.2, so two distinct
  // thicknesses remain.
  loadObjects(R"({"id": 10, "entity": "E", "materials": [{"name": "M", "thickness": 0.2}, {"name": "M", "thickness": 0.25}]},
                 {"id": 11, "entity": "E", "materials": [{"name": "M", "thickness": 0.2}]})");
  EXPECT_EQ(valueTexts(values.materialThicknessValues(u"M")), (V{u"0.2", u"0.25"}));
}

// Every selector list is read fresh into one shared scratch entry, so a pointer from an earlier
// get then shows the newest list.
TEST_F(ValueCacheTest, SelectorListsAreFreshAndReplaceTheScratchEntry) {
  predicate::Selector selected;
  selected.mode = predicate::Selected;
  const objects::Values* none = values.get(column(exporter::PropertyValue, u"Reference"), selected);
  EXPECT_TRUE(none->values.empty());
  EXPECT_EQ(count("get_selected"), 1u);  // nothing selected: only the count

  lumora::viewer().userSelect({11, 20});
  const objects::Values* refs = values.get(column(exporter::PropertyValue, u"Reference"), selected);
  EXPECT_EQ(valueTexts(refs), (V{u"D-01", u"W-01"}));
  const objects::Values* fire = values.get(column(exporter::PropertyValue, u"FireRating"), selected);
  // Same pointer as refs: this get refilled the scratch entry in place.
  EXPECT_EQ(fire, refs);
  EXPECT_EQ(valueTexts(fire), (V{u"", u"REI 60"}));
  EXPECT_EQ(valueTexts(values.get(column(exporter::MaterialName, u""), selected)),
            (V{u"Clay brick", u"Lime plaster", u"Mineral wool", u"Oak", u"Silicate render"}));
  EXPECT_EQ(valueTexts(values.get(column(exporter::LayerThickness, u"", 1), selected)), (V{u"0.25"}));

  // A mode of its own: the selector's rules decide.
  predicate::Selector byRules;
  byRules.mode = static_cast<predicate::SelectorMode>(4);
  auto entity = std::make_unique<predicate::Entity>();
  entity->setValue(u"IfcDoor");
  // With the default include rules removed, the IfcDoor entity rule alone picks the objects,
  // giving both door references.
  byRules.include.children.clear();
  byRules.include.children.push_back(std::move(entity));
  EXPECT_EQ(valueTexts(values.get(column(exporter::PropertyValue, u"Reference"), byRules)), (V{u"D-01", u"D-02"}));
}

TEST_F(ValueCacheTest, ClassificationListsByDisplayName) {
  const objects::Values* costs = values.get(column(exporter::ClassificationName, u"Cost groups"), all);
  EXPECT_EQ(valueTexts(costs).size(), 7u);
  EXPECT_EQ(valueTexts(costs).front(), u"300 Building construction");
  EXPECT_EQ(values.get(column(exporter::ClassificationName, u"Cost groups"), all), costs);
  // The second get for Cost groups comes from the cache, so the viewer is still asked only twice.
  EXPECT_EQ(count("get_classification_references"), 2u);
  // The edition is part of the key the viewer is asked for.
  values.get(column(exporter::ClassificationName, u"Uniclass", 0, u"2015"), all);
  auto asked = calls("get_classification_references");
  // The viewer is asked for the name and edition joined by " - ".
  EXPECT_NE(asked.back().args.find("Uniclass - 2015"), std::string::npos);
}

}  // namespace
