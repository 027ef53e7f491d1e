// The model cache, its property, material and classification readers against the simulated
// viewer with the sample house and small models of the tests' own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/classification_iterator.h"
#include "model/info.h"
#include "model/material_iterator.h"
#include "model_fixture.h"

namespace {

using objects::modelInfo;

// Opening the sample (23 objects) leaves the cache reset and the call log cleared, so no record
// has been fetched yet. The first lookup then fetches the records of every object in a single
// get_object_info call with count=23. Later lookups, including those for an id the model lacks,
// are answered from that one fetch.
TEST_F(ModelTest, InformationRecordsComeInOneCallForTheWholeModel) {
  openSample();
  ASSERT_EQ(modelInfo.objectIds.size(), 23u);
  EXPECT_EQ(count("get_object_info"), 0u);
  EXPECT_EQ(modelInfo.nameOf(11), u"Wall south");
  EXPECT_EQ(modelInfo.entityOf(11), u"IfcWall");
  EXPECT_EQ(modelInfo.descriptionOf(3), u"A one-storey house with an attic");
  EXPECT_EQ(modelInfo.nameOf(52), u"Roof north");
  // Id 999 is not in the model, so it reads as empty texts and triggers no second fetch. The
  // single entry in info below confirms this.
  EXPECT_EQ(modelInfo.nameOf(999), u"");
  EXPECT_EQ(modelInfo.entityOf(999), u"");
  auto info = calls("get_object_info");
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(arg(info[0], "count"), "23");
  EXPECT_EQ(modelInfo.fileIds, std::vector<viewer::ObjectId>{2});

  // Link ids come through get_object_info2, which is a separate fetch from the name and entity
  // records. The three linkIdOf lookups for 2, 999 and 3 together make only one such call.
  EXPECT_EQ(modelInfo.linkIdOf(2), u"house.ifc");
  EXPECT_EQ(modelInfo.linkIdOf(999), u"");
  modelInfo.linkIdOf(3);
  EXPECT_EQ(count("get_object_info2"), 1u);

  // A new model: ids again, records again on first use.
  modelInfo.reset();
  // The log was not cleared after reset, so the call made by this lookup raises the count from 1
  // to 2. This shows that reset drops the fetched records and the next use fetches them again.
  modelInfo.nameOf(11);
  EXPECT_EQ(count("get_object_info"), 2u);
}

// For a model with no objects, reset still asks get_all_objects once for the ids. After that, none
// of the lookups fetch any records, because there is no object to fetch for.
TEST_F(ModelTest, AnEmptyModelAsksOnlyForTheCount) {
  loadObjects("");
  lumora::viewer().clearCalls();
  modelInfo.reset();
  EXPECT_EQ(count("get_all_objects"), 1u);
  EXPECT_EQ(modelInfo.nameOf(1), u"");
  EXPECT_EQ(modelInfo.linkIdOf(1), u"");
  EXPECT_TRUE(modelInfo.fileIds.empty());
  EXPECT_EQ(count("get_object_info") + count("get_object_info2"), 0u);
}

// collectProperties reads each object separately, so 23 objects give 23 get_object_properties
// calls. The map is keyed by the pair (set, name), so Width in the wall and door quantity sets
// gives two distinct entries. Each entry keeps the value type the viewer reported for that
// property.
TEST_F(ModelTest, PropertyListKeepsOneEntryPerSetAndNameWithTheViewersTexts) {
  openSample();
  objects::PropertyMap props;
  modelInfo.collectProperties(modelInfo.objectIds, props);
  EXPECT_EQ(count("get_object_properties"), 23u);  // one call per object

  auto find = [&](const char16_t* set, const char16_t* name) -> const objects::Property* {
    auto it = props.find({set, name});
    return it == props.end() ? nullptr : &it->second;
  };
  const objects::Property* wallWidth = find(u"Qto_WallBaseQuantities", u"Width");
  const objects::Property* doorWidth = find(u"Qto_DoorBaseQuantities", u"Width");
  ASSERT_TRUE(wallWidth && doorWidth);
  EXPECT_NE(wallWidth, doorWidth);
  EXPECT_EQ(std::u16string(wallWidth->value.text), u"0.4");
  const objects::Property* year = find(u"Pset_ManufacturerTypeInformation", u"ProductionYear");
  ASSERT_TRUE(year);
  EXPECT_EQ(year->value.type, 2);
  const objects::Property* acoustic = find(u"Pset_WallCommon", u"AcousticRating");
  ASSERT_TRUE(acoustic);
  EXPECT_EQ(acoustic->value.type, -1);

  // The entry's texts are the viewer's own, which stay put until the next model load.
  property::FastIterator it(kPluginId);
  it.load(20);
  bool seen = false;
  // The walk visits every property of object 20 across all its sets. The seen flag guards against
  // a vacuous pass: if Manufacturer never turns up, the checks inside never run and the test fails
  // instead.
  for (it.first(); !it.atEnd(); it.next())
    if (std::u16string(it.current().name) == u"Manufacturer") {
      const objects::Property* m = find(u"Pset_ManufacturerTypeInformation", u"Manufacturer");
      ASSERT_TRUE(m);
      EXPECT_EQ(m->name, it.current().name);
      EXPECT_EQ(m->value.text, it.current().text);
      EXPECT_EQ(m->set, it.currentSetName());
      seen = true;
    }
  EXPECT_TRUE(seen);
}

// Object 10 lists A/Rating without a value, but the entry still holds R1, the value from object
// 11. Object 11's Code sits in an unnamed set. Object 12's C/Code meets that entry rather than
// making a new one, so the entry keeps set "" and value 4 instead of 5.
TEST_F(ModelTest, PropertyEntryTakesTheFirstValueAndUnsetSetsMeetAnySet) {
  loadObjects(R"(
    {"id": 10, "entity": "IfcWall", "propertySets": [{"name": "A", "properties": [{"name": "Rating", "type": "none"}]}]},
    {"id": 11, "entity": "IfcWall", "propertySets": [{"name": "A", "properties": [{"name": "Rating", "type": "text", "value": "R1"}]},
                                                     {"name": "B", "properties": [{"name": "Rating", "type": "real", "value": 2}]},
                                                     {"name": "", "properties": [{"name": "Code", "type": "integer", "value": 4}]}]},
    {"id": 12, "entity": "IfcWall", "propertySets": [{"name": "C", "properties": [{"name": "Code", "type": "integer", "value": 5},
                                                                                  {"name": "Rating", "type": "text", "value": "R9"}]}]})");
  objects::PropertyMap props;
  modelInfo.collectProperties(modelInfo.objectIds, props);
  // The file contributes four entries: A/Rating, B/Rating, the unnamed Code and C/Rating. C/Code
  // adds none, because it merges into the unnamed Code.
  ASSERT_EQ(props.size(), 8u);  // with the viewer's four element properties
  EXPECT_EQ(std::u16string(props.at({u"A", u"Rating"}).value.text), u"R1");
  // A real value of 2 comes back as the text "2".
  EXPECT_EQ(std::u16string(props.at({u"B", u"Rating"}).value.text), u"2");
  const objects::Property& code = props.at({u"C", u"Code"});
  EXPECT_EQ(std::u16string(code.set), u"");
  EXPECT_EQ(std::u16string(code.value.text), u"4");
}

TEST_F(ModelTest, PropertyBufferGrowsAndShrinksOnlyWhenAnAnswerFillsIt) {
  // Builds one property set named P with n integer properties, named p0 through p(n-1).
  auto props = [](int n) {
    std::string s = R"({"name": "P", "properties": [)";
    for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + R"({"name": "p)" + std::to_string(i) + R"(", "type": "integer", "value": 1})";
    return s + "]}";
  };
  // The viewer's element set (5 records), a header and the properties: 1000, 1500, 8 and 1500.
  loadObjects(R"({"id": 10, "entity": "E", "propertySets": [)" + props(994) + R"(]},
                 {"id": 11, "entity": "E", "propertySets": [)" + props(1494) + R"(]},
                 {"id": 12, "entity": "E", "propertySets": [)" + props(2) + R"(]},
                 {"id": 13, "entity": "E", "propertySets": [)" + props(1494) + "]}");
  property::FastIterator it(kPluginId);
  // Clears the log before loading, so the returned list holds only the capacity argument of each
  // get_object_properties call that this one load makes.
  auto capacities = [&](viewer::ObjectId id) {
    lumora::viewer().clearCalls();
    it.load(id);
    std::vector<std::string> out;
    for (const auto& c : calls("get_object_properties")) out.push_back(arg(c, "capacity"));
    return out;
  };
  using V = std::vector<std::string>;
  // 994 properties plus the 5 element records and 1 header make exactly 1000 records, filling the
  // first buffer. A full answer cannot show whether more records were cut off, so load asks for
  // the count with capacity 0 and then reads again.
  EXPECT_EQ(capacities(10), (V{"1000", "0", "1000"}));  // exactly full: asked again, same size
  EXPECT_EQ(it.count(), 1000u);
  // 1494 + 6 = 1500 records overflow the 1000 buffer. The count query is followed by a read into a
  // buffer grown to 1500.
  EXPECT_EQ(capacities(11), (V{"1000", "0", "1500"}));
  EXPECT_EQ(it.count(), 1500u);
  // 2 + 6 = 8 records fit in a single call. The buffer keeps its 1500 capacity rather than
  // shrinking to the answer.
  EXPECT_EQ(capacities(12), (V{"1500"}));
  EXPECT_EQ(it.capacity(), 1500u);
  EXPECT_EQ(it.count(), 8u);
  EXPECT_EQ(capacities(13), (V{"1500", "0", "1500"}));
  // An unknown id takes one call with the current capacity, yields no records and leaves the
  // iterator at its end.
  EXPECT_EQ(capacities(999), (V{"1500"}));
  EXPECT_TRUE(it.atEnd());
}

// The set named Empty contributes nothing to the walk. Each property is reported under the set
// whose header precedes it, in file order.
TEST_F(ModelTest, PropertyWalkFollowsTheSetHeaders) {
  loadObjects(R"({"id": 10, "entity": "E", "propertySets": [
      {"name": "Empty", "properties": []},
      {"name": "S1", "properties": [{"name": "a", "type": "text", "value": "x"}, {"name": "b", "type": "boolean", "value": true}]},
      {"name": "S2", "properties": [{"name": "c", "type": "real", "value": 1.5}]}]})");
  property::FastIterator it(kPluginId);
  it.load(10);
  std::vector<std::u16string> walk;
  for (it.first(); !it.atEnd(); it.next())
    if (it.currentSet() != u" Element Specific") walk.push_back((it.currentSet() + u"/" + String(it.current().name)).str());
  EXPECT_EQ(walk, (std::vector<std::u16string>{u"S1/a", u"S1/b", u"S2/c"}));
}

TEST_F(ModelTest, MaterialsOfTheModelAndOfOneObject) {
  openSample();
  objects::MaterialSet set;
  // Over the whole sample, names and thicknesses behave as sets: each distinct name or thickness
  // is held once. maxLayerCount is the largest layer count any one object has.
  modelInfo.collectMaterials(modelInfo.objectIds, set);
  EXPECT_EQ(set.maxLayerCount, 4);
  EXPECT_EQ(set.names.size(), 17u);
  EXPECT_EQ(set.names.count(u"Gypsum board"), 1u);
  EXPECT_EQ(set.thicknesses.count(0.0125), 1u);
  // An object's layer names are joined with "; " in layer order, repeats included. Object 3 has no
  // materials and gives the empty text.
  EXPECT_EQ(modelInfo.materialsText(15), u"Gypsum board; Steel stud; Gypsum board");
  EXPECT_EQ(modelInfo.materialsText(3), u"");

  loadObjects(R"({"id": 10, "entity": "E", "materials": [{"name": "", "thickness": 0.1}, {"name": "B", "thickness": 0.2}]})");
  // A layer with an empty name is left out of the text, so only B remains.
  EXPECT_EQ(modelInfo.materialsText(10), u"B");
  // Count first: no buffer, then a buffer of that count.
  auto m = calls("get_object_materials3");
  // The model was just reloaded and the log cleared, so these two calls belong to this one
  // materialsText lookup: the count query and then the read.
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(arg(m[0], "capacity"), "0");
  EXPECT_EQ(arg(m[1], "capacity"), "2");
}

// Only the endUpdate that closes the outermost begin causes a redraw. The inner end and the
// showObjects call inside the brackets leave invalidate uncounted until then.
TEST_F(ModelTest, UpdateBracketsNestAndRedrawOnce) {
  openSample();
  modelInfo.beginUpdate();
  modelInfo.beginUpdate();
  modelInfo.showObjects({11}, true);
  modelInfo.endUpdate();
  EXPECT_EQ(count("invalidate"), 0u);
  modelInfo.endUpdate();
  EXPECT_EQ(count("invalidate"), 1u);
  EXPECT_EQ(modelInfo.updateNesting, 0);
}

TEST_F(ModelTest, ShowingObjectsFlipsTheWholeModelFirst) {
  openSample();
  // With an empty list and true, every object is first set to hidden and nothing is then shown, so
  // nothing stays visible. Outside update brackets the call redraws once.
  modelInfo.showObjects({}, true);
  EXPECT_TRUE(lumora::viewer().visible().empty());
  EXPECT_EQ(count("invalidate"), 1u);
  // The reverse case: everything is first made visible, so all 23 objects show.
  modelInfo.showObjects({}, false);
  EXPECT_EQ(lumora::viewer().visible().size(), 23u);
  // Only the listed objects stay in the state asked for, and every other object takes the opposite
  // state. {11} with false therefore leaves 22 objects visible.
  modelInfo.showObjects({11, 12}, true);
  EXPECT_EQ(lumora::viewer().visible(), (std::vector<viewer::ObjectId>{11, 12}));
  modelInfo.showObjects({11}, false);
  EXPECT_EQ(lumora::viewer().visible().size(), 22u);
}

// Renders one object's classification walk as texts. A step with no reference is a classification
// node and is shown as its classificationText in brackets, ahead of the references under it.
std::vector<std::u16string> visit(classification::Iterator& it, viewer::ObjectId id) {
  std::vector<std::u16string> out;
  for (it.start(id); !it.atEnd(); it.next()) {
    const viewer::ClassificationReference* r = it.current();
    out.push_back(r ? classification::referenceText(*r).str()
                    : u"[" + classification::classificationText(*it.currentClassification()).str() + u"]");
  }
  return out;
}

// Object 11 has two classifications and four references. Each is fetched once, making 6 data
// calls, and each reference is listed under the classification it belongs to.
TEST_F(ModelTest, ClassificationReferencesComeWithTheirParentsAndAreAskedOnce) {
  openSample();
  classification::Iterator it(kPluginId);
  using V = std::vector<std::u16string>;
  EXPECT_EQ(visit(it, 11), (V{u"[Uniclass - 2015]", u"EF_25 Walls and barriers", u"EF_25_10 Walls", u"[Cost groups]",
                              u"300 Building construction", u"330 External walls"}));
  std::size_t asked = count("get_classification_reference_data") + count("get_classification_data");
  EXPECT_EQ(asked, 6u);

  // The same references again: only the object's own list is read.
  lumora::viewer().clearCalls();
  // Objects 12 and 13 give the same nodes, which were already fetched for 11. So no data call is
  // made, and only the two objects' own reference lists are read, in four calls.
  EXPECT_EQ(visit(it, 12), visit(it, 13));
  EXPECT_EQ(count("get_classification_reference_data") + count("get_classification_data"), 0u);
  EXPECT_EQ(count("get_object_classification_references"), 4u);

  // Nodes of earlier objects are skipped; new ones join under the known classifications.
  EXPECT_EQ(visit(it, 20), (V{u"[Uniclass - 2015]", u"EF_25 Walls and barriers", u"EF_25_30 Doors and windows",
                              u"[Cost groups]", u"300 Building construction", u"330 External walls",
                              u"334 External doors and windows"}));
  // Object 3 has no references and id 999 is not in the model, so both walks are empty.
  EXPECT_TRUE(visit(it, 3).empty());
  EXPECT_TRUE(visit(it, 999).empty());
}

// The edition is appended as " - edition" only when it is a non-empty text. Both an empty edition
// and a null edition give the name alone.
TEST(ClassificationText, EditionFollowsTheName) {
  viewer::Classification c{};
  c.name = u"A";
  c.edition = u"";
  EXPECT_EQ(classification::classificationText(c), u"A");
  c.edition = u"2015";
  EXPECT_EQ(classification::classificationText(c), u"A - 2015");
  c.edition = nullptr;
  EXPECT_EQ(classification::classificationText(c), u"A");
}

}  // namespace
