// A run of the report builder against elements of the simulated viewer: the cells each column
// kind gets, the element lists of the selection modes, progress and stops, rule colours and the
// model file information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <SysUtils.hpp>

#include "exporter/exporter.h"
#include "exporter/rule_colors.h"
#include "model/model_fixture.h"
#include "selection/rule_builders.h"

namespace {

using exporter::Column;
using exporter::Exporter;

// Two file objects, 2 and 3, each holding elements: wall 10 under file 2, door 11 under the wall,
// and slab 12 under file 3. The wall has Mark in both sets. Its Width is in unit "m" in P1 and "M"
// in P2, so only one of them matches a unit written "m". It has two Brick layers and a Foil layer
// of zero thickness. The slab's Width has no unit, and the door has no geometry.
const char* kObjects = R"(
  {"id": 2, "kind": "file", "name": "a.ifc", "propertySets": [{"name": "File", "properties": [
     {"name": "FileName", "value": "a.ifc"}, {"name": "Time Stamp", "value": "2026-01-15"}, {"name": "FileName", "value": "late"}]}]},
  {"id": 3, "kind": "file", "name": "b.ifc", "propertySets": [{"name": "File", "properties": [
     {"name": "FileName", "value": "b.ifc"}]}]},
  {"id": 10, "parent": 2, "entity": "IfcWall", "name": "W1", "link": "L10", "volume": 2.0,
   "propertySets": [
     {"name": "P1", "properties": [{"name": "Mark", "value": "m1"}, {"name": "Width", "type": "real", "value": 0.25, "unit": "m"},
                                   {"name": "Density", "type": "real", "value": 2.5, "unit": "kg/m3"},
                                   {"name": "Ext", "type": "boolean", "value": true}]},
     {"name": "P2", "properties": [{"name": "Mark", "value": "m2"}, {"name": "Width", "type": "real", "value": 0.25, "unit": "M"}]}],
   "materials": [{"name": "Brick", "thickness": 0.2}, {"name": "Brick", "thickness": 0.1}, {"name": "Foil", "thickness": 0}],
   "classificationReferences": ["ss"]},
  {"id": 11, "parent": 10, "entity": "IfcDoor", "name": "D1", "link": "L11", "geometry": false,
   "materials": [{"name": "Foil", "thickness": 0}, {"name": "Foil", "thickness": 0.1}]},
  {"id": 12, "parent": 3, "entity": "IfcSlab", "name": "S1", "link": "L12", "volume": 3.0,
   "propertySets": [{"name": "P1", "properties": [{"name": "Width", "type": "real", "value": 0.3}]}]}
)";

// One classification with an edition, whose reference "ss" is the one wall 10 lists. A cell for it
// joins the reference's identification and name with a space.
const char* kClassifications = R"("classifications": [
  {"id": "uni", "name": "Uniclass", "edition": "2015", "references": [{"id": "ss", "identification": "Ss_25", "name": "Walls"}]}],
)";

// Fixture for every test here: it opens the model below in SetUp and gives each test a fresh
// Exporter `e`, whose column list starts empty.
class Builder : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    texts(kPluginId, "text.ObjectLink=Link\ntext.Materials=Materials\ntext.Volume=Volume\ntext.Layer=Layer\n"
                     "text.Thickness=Thickness\ntext.Classification=Classification\n");
    openObjects(kObjects, kClassifications);
    // Reset after opening, as the converted-colours test does after its own openObjects, so
    // modelInfo holds nothing from an earlier model.
    objects::modelInfo.reset();
  }
  // Columns are numbered in the order they are added, and that number is the cell index read by
  // cell() and cells[]. The returned reference lets a test set unit, gradient, index or grouping.
  Column& column(exporter::ColumnType type, const char16_t* name = u"", const char16_t* set = u"") {
    Column& c = e.columns.add();
    c.type = type;
    c.name = name;
    c.set = set;
    return c;
  }
  // Linear search, returning null when the object got no row; cell() dereferences the result
  // unchecked, so call it only for ids known to have a row.
  xls::Row* rowOf(std::uint64_t id) {
    for (xls::Row* r : e.elementRows)
      if (r->objectId == id) return r;
    return nullptr;
  }
  String cell(std::uint64_t id, int col) { return rowOf(id)->cells[static_cast<std::size_t>(col)].value.toText(); }

  Exporter e;
};

// One column of each kind over the five objects; all five get a row, files included, so there are
// five rows.
TEST_F(Builder, CellsOfEveryKind) {
  column(exporter::PropertyValue, u"Mark");                                  // 0 both sets
  column(exporter::PropertyValue, u"Mark", u"P2");                           // 1 one set
  // Only a Width whose unit is exactly "m" is multiplied: P1's 0.25 m becomes 250, P2's "M" stays
  // 0.25, and the slab's 0.3 has no unit.
  Column& width = column(exporter::PropertyValue, u"Width");                 // 2 converted from "m" only
  width.unit.originalName = "m";
  width.unit.multiplier = 1000;
  column(exporter::PropertyValue, u"Density");                               // 3 a unit with "/"
  column(exporter::PropertyValue, u"Ext");                                   // 4 boolean
  column(exporter::MaterialName);                                            // 5
  // Volume 2.0 times multiplier 2 gives 4.0; the "M3" column below does not match the model unit,
  // so it keeps 2.0.
  Column& volume = column(exporter::Volume);                                 // 6
  volume.unit.originalName = "m3";
  volume.unit.multiplier = 2;
  // The wall's two Brick layers are summed, and 0.2 + 0.1 in doubles is exactly
  // 0.30000000000000004, which the check compares.
  column(exporter::MaterialThickness, u"Brick");                             // 7
  // A zero-thickness layer shows as a check mark with alignment 2; the door's Foil layers (0 and
  // 0.1) come out as text, "✔; 0.1", rather than a sum.
  column(exporter::MaterialThickness, u"Foil");                              // 8
  column(exporter::LayerMaterial).index = 1;                                 // 9
  // The wall has three layers, so index 3 yields an empty cell (type None) rather than an error.
  column(exporter::LayerThickness).index = 3;                                // 10 past the layers
  column(exporter::ClassificationName, u"Uniclass").edition = u"2015";       // 11
  column(exporter::Link);                                                    // 12
  column(exporter::GroupEntry, u"Mark");                                     // 13 never filled
  Column& volume2 = column(exporter::Volume);                                // 14 other unit: no conversion
  volume2.unit.originalName = "M3";
  volume2.unit.multiplier = 2;
  e.run();
  EXPECT_FALSE(e.modified);
  ASSERT_EQ(e.elementRows.size(), 5u);
  EXPECT_EQ(cell(10, 0), u"m1; m2");
  EXPECT_EQ(cell(10, 1), u"m2");
  EXPECT_EQ(cell(10, 2), u"250; 0.25");  // the same number, once converted and once not
  EXPECT_EQ(cell(12, 2), u"0.3");        // no unit: not converted
  EXPECT_EQ(cell(10, 3), u"2.5 kg/m3");
  EXPECT_EQ(rowOf(10)->cells[4].value.type, xls::Value::Boolean);
  EXPECT_EQ(cell(10, 5), u"Brick; Brick; Foil");
  EXPECT_EQ(rowOf(10)->cells[6].value.number, 4.0);
  // An element without geometry still gets a Number cell of 0, not an empty one.
  EXPECT_EQ(rowOf(11)->cells[6].value.type, xls::Value::Number);  // no geometry: 0
  EXPECT_EQ(rowOf(11)->cells[6].value.number, 0.0);
  EXPECT_EQ(rowOf(10)->cells[7].value.number, 0.30000000000000004);
  EXPECT_EQ(cell(10, 8), u"\u2714");
  EXPECT_EQ(rowOf(10)->cells[8].alignment, 2);
  EXPECT_EQ(cell(11, 8), u"\u2714; 0.1");
  EXPECT_EQ(cell(10, 9), u"Brick");
  EXPECT_EQ(rowOf(10)->cells[10].value.type, xls::Value::None);
  EXPECT_EQ(cell(10, 11), u"Ss_25 Walls");
  EXPECT_EQ(cell(10, 12), u"L10");
  EXPECT_EQ(rowOf(10)->cells[12].hyperlink, u"lumora://" + e.modelPath + u"?L10");
  EXPECT_FALSE(e.modelPath.IsEmpty());
  EXPECT_EQ(rowOf(10)->cells[13].value.type, xls::Value::None);
  EXPECT_EQ(rowOf(10)->cells[14].value.number, 2.0);
  // A column limited to one property set is captioned with the name, a line break and the set in
  // parentheses.
  EXPECT_EQ(e.sheet.columns[1].caption, u"Mark\n(P2)");
}

// The wall's Width, 0.25 in both sets, sits on the dark point, and the slab's 0.3 on the light
// one. The cells keep the colour without its top byte and get a white or black font from isLight.
// The door has no Width and gets no colour.
TEST_F(Builder, GradientColoursAndTheirFonts) {
  Column& c = column(exporter::PropertyValue, u"Width");
  c.gradient.type = predicate::GradientType::Continuous;
  c.gradient.points = {predicate::Point(0xFF202020, 0.25, u""), predicate::Point(0xFFE0E0E0, 0.3, u"")};
  e.run();
  const xls::Cell& dark = rowOf(10)->cells[0];
  const xls::Cell& light = rowOf(12)->cells[0];
  EXPECT_EQ(dark.userBack, 0x202020u);
  EXPECT_EQ(dark.userFont, 0xFFFFFFu);
  EXPECT_EQ(light.userBack, 0xE0E0E0u);
  EXPECT_EQ(light.userFont, 0u);
  EXPECT_EQ(rowOf(11)->cells[0].userBack, xls::kNoColor);  // no value, no colour
  // These two greys fix the edge between light and dark on either side.
  EXPECT_TRUE(exporter::isLight(0x818181));
  EXPECT_FALSE(exporter::isLight(0x7F7F7F));
}

// A column shown in another unit is coloured by the model's numbers, like the model itself: the
// gradient (red at 0.25, green at 0.5) is in metres, the cells in millimetres or litres.
TEST_F(Builder, ConvertedCellsTakeTheColoursOfTheModelsValues) {
  // Wall A's values, including its Brick layers 0.1 + 0.15, all come to 0.25 and wall B's to 0.5.
  // Every case therefore puts A on the red point and B on the green one, whatever multiplier the
  // column shows.
  openObjects(R"(
    {"id": 5, "kind": "file", "name": "c.ifc"},
    {"id": 20, "parent": 5, "entity": "IfcWall", "name": "A", "volume": 0.25,
     "propertySets": [{"name": "P", "properties": [{"name": "Width", "type": "real", "value": 0.25, "unit": "m"}]}],
     "materials": [{"name": "Brick", "thickness": 0.1}, {"name": "Brick", "thickness": 0.15}]},
    {"id": 21, "parent": 5, "entity": "IfcWall", "name": "B", "volume": 0.5,
     "propertySets": [{"name": "P", "properties": [{"name": "Width", "type": "real", "value": 0.5, "unit": "m"}]}],
     "materials": [{"name": "Brick", "thickness": 0.5}]})");
  objects::modelInfo.reset();
  constexpr std::uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;
  // Formats a number the way the model's values are formatted, so the point texts match the value
  // texts that a List gradient compares against.
  const auto text = [](double x) {
    objects::Value v;
    v.assign(1, x, nullptr);
    return v.text;
  };
  const struct Case {
    const char* what;
    exporter::ColumnType type;
    const char16_t* name;
    const char* modelUnit;
    double multiplier;
    predicate::GradientType gradient;
    bool modelColours;  // the model is coloured by this kind's values too
  } cases[] = {
      {"property in mm", exporter::PropertyValue, u"Width", "m", 1000, predicate::GradientType::Continuous, true},
      {"property, not converted", exporter::PropertyValue, u"Width", "m", 1, predicate::GradientType::Continuous, true},
      {"property by value texts", exporter::PropertyValue, u"Width", "m", 1000, predicate::GradientType::List, true},
      {"discreet property", exporter::PropertyValue, u"Width", "m", 0.001, predicate::GradientType::Discreet, true},
      {"material thickness summed", exporter::MaterialThickness, u"Brick", "m", 100, predicate::GradientType::Continuous, true},
      {"layer thickness", exporter::LayerThickness, u"", "m", 1000, predicate::GradientType::Continuous, true},
      {"volume in litres", exporter::Volume, u"", "m3", 1000, predicate::GradientType::Continuous, false},
  };
  // A separate Exporter per case, so columns and rows from one case never reach the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exporter run;
    Column& col = run.columns.add();
    col.type = c.type;
    col.name = c.name;
    col.unit.originalName = c.modelUnit;
    col.unit.multiplier = c.multiplier;
    col.gradient.type = c.gradient;
    col.gradient.points = {predicate::Point(kRed, 0.25, text(0.25)), predicate::Point(kGreen, 0.5, text(0.5))};
    // Called after the points are replaced and before run, so the List case looks texts up in the
    // current points.
    col.gradient.rebuildTextIndex();
    run.run();
    // Both walls are set back to the default colour first, so a colour left by the previous case
    // cannot pass the check below.
    for (std::uint64_t id : {20, 21}) lumora::viewer().setDefaultColor(id);
    col.colorObjects({20, 21});
    const std::uint64_t ids[] = {20, 21};
    const std::uint32_t expected[] = {kRed, kGreen};
    for (int k = 0; k < 2; ++k) {
      const xls::Row* row = nullptr;
      for (xls::Row* r : run.elementRows)
        if (r->objectId == ids[k]) row = r;
      ASSERT_NE(row, nullptr);
      // The row keeps the colour without its top byte, while the viewer is expected to hold the
      // full value.
      EXPECT_EQ(row->cells[0].userBack, expected[k] & 0xFFFFFFu) << "element " << ids[k];
      if (c.modelColours) {
        EXPECT_EQ(lumora::viewer().colorOf(ids[k]), expected[k]) << "element " << ids[k];
      }
    }
  }
}

TEST_F(Builder, ElementListsOfTheModes) {
  column(exporter::PropertyValue, u"Name");
  // With nothing selected the run yields no rows, no modified flag and no children under the
  // sheet's root.
  e.selector.mode = predicate::Selected;  // nothing selected
  e.run();
  EXPECT_TRUE(e.elementRows.empty());
  EXPECT_FALSE(e.modified);
  EXPECT_EQ(e.sheet.root.firstChild, nullptr);
  e.selector.mode = predicate::Active;
  // Given as 12, 10, but objectIds comes back in ascending order.
  sim().setActive({12, 10});
  e.run();
  EXPECT_EQ(e.objectIds, (std::vector<std::uint64_t>{10, 12}));
  e.selector.mode = predicate::Selected;
  sim().userSelect({11});
  e.run();
  EXPECT_EQ(e.objectIds, (std::vector<std::uint64_t>{11}));
  // Mode All covers every element, whatever the rules say.
  e.selector.mode = predicate::All;
  e.selector.include.children.clear();
  e.selector.include.children.push_back(rules::rule<predicate::Entity>(predicate::Equal, u"IfcSlab"));
  e.run();
  EXPECT_EQ(e.objectIds, objects::modelInfo.objectIds);
  // Only a mode outside the four lets the rules choose.
  e.selector.mode = static_cast<predicate::SelectorMode>(7);
  e.run();
  EXPECT_EQ(e.objectIds, (std::vector<std::uint64_t>{12}));
}

// Records each percent passed in and returns false on the call whose count equals stopAt, which
// makes run stop. The default of -1 never matches, so that run goes to the end.
struct Progress {
  std::vector<int> calls;
  int stopAt = -1;
  static bool callback(void* data, int percent) {
    auto* p = static_cast<Progress*>(data);
    p->calls.push_back(percent);
    return static_cast<int>(p->calls.size()) != p->stopAt;
  }
};

TEST_F(Builder, ProgressAndStop) {
  column(exporter::PropertyValue, u"IfcEntity").grouping = true;
  Progress p;
  e.run(&Progress::callback, &p);
  // One call per object at index × 100 / 5; no call reports 100.
  EXPECT_EQ(p.calls, (std::vector<int>{0, 20, 40, 60, 80}));  // the model's five ids
  EXPECT_FALSE(e.modified);
  Progress stop;
  stop.stopAt = 3;
  // Stopping on the third call leaves three rows, sets modified, and still builds groups, counts
  // and labels for those three only.
  e.run(&Progress::callback, &stop);
  EXPECT_TRUE(e.modified);
  EXPECT_EQ(e.elementRows.size(), 3u);
  // The first three, grouped, counted and numbered.
  EXPECT_EQ(e.sheet.root.summary.value.number, 3);
  EXPECT_EQ(e.findRow(e.objectIds[2])->label.value.text.Length() > 0, true);
  EXPECT_EQ(e.findRow(e.objectIds[3]), nullptr);
}

TEST_F(Builder, LargeReports) {
  for (int i = 0; i < 100; ++i) column(exporter::PropertyValue, u"Name");
  // assign repeats one id, so only the count matters: with 100 columns, 50 ids are not large and
  // 51 are.
  e.objectIds.assign(50, 1);
  EXPECT_FALSE(e.isLargeExport());
  e.objectIds.assign(51, 1);
  EXPECT_TRUE(e.isLargeExport());
  e.objectIds.clear();
  EXPECT_FALSE(e.isLargeExport());
  // A Volume column makes the export large even with no ids.
  column(exporter::Volume);
  EXPECT_TRUE(e.isLargeExport());
}

TEST_F(Builder, RuleColoursReachRowsAndChildren) {
  column(exporter::PropertyValue, u"Name");
  auto& rules = e.selector.include.children;
  rules.clear();
  auto wall = rules::rule<predicate::Entity>(predicate::Equal, u"IfcWall");
  // The row colour is this value without its top byte, and by default it is handed down to
  // children.
  wall->color.rgba = 0xFF0000FFu;  // red, handed down
  auto any = rules::rule<predicate::Entity>(predicate::Match, u"Ifc");
  any->color.rgba = 0xFF00FF00u;
  any->color.withChildren = false;
  auto slab = rules::rule<predicate::Entity>(predicate::Equal, u"IfcSlab");
  slab->color.rgba = 0xFFFF0000u;
  // An inactive rule takes no part, so the slab never gets blue.
  slab->active = false;  // not in force
  rules.push_back(std::move(wall));
  e.run();
  EXPECT_EQ(rowOf(10)->color, 0x0000FFu);
  EXPECT_EQ(rowOf(11)->color, 0x0000FFu);  // inherited from its wall
  EXPECT_EQ(rowOf(12)->color, xls::kNoColor);
  // Now the wall and door match both rules, and the slab matches the Match rule too.
  rules.push_back(std::move(any));
  rules.push_back(std::move(slab));
  e.run();
  // The later rule wins; its colour is not handed down, the door keeps its own match.
  EXPECT_EQ(rowOf(10)->color, 0x00FF00u);
  EXPECT_EQ(rowOf(11)->color, 0x00FF00u);
  EXPECT_EQ(rowOf(12)->color, 0x00FF00u);
  // File objects have no entity, so no rule colour is stored for them.
  EXPECT_EQ(e.ruleColors.count(2), 0u);  // file objects have no entity

  // A negated rule passes the model's root too; the root takes no colour, with or without
  // children. Without, the walls keep none; with, they take their file object's.
  for (bool withChildren : {false, true}) {
    rules.clear();
    auto notWall = rules::rule<predicate::Entity>(predicate::Equal, u"IfcWall");
    notWall->negation = true;
    notWall->color.rgba = 0xFF0000FFu;
    notWall->color.withChildren = withChildren;
    rules.push_back(std::move(notWall));
    e.run();
    EXPECT_EQ(e.ruleColors.count(viewer::get_all_objects_id(kPluginId)), 0u) << withChildren;
    EXPECT_EQ(rowOf(10)->color, withChildren ? 0x0000FFu : xls::kNoColor) << withChildren;
    EXPECT_EQ(rowOf(12)->color, 0x0000FFu) << withChildren;
  }
}

TEST_F(Builder, ModelFileInformation) {
  // One ProjectInfo per file object, in model order: firstProjectInfo starts the walk, and
  // nextProjectInfo returns null after the last.
  const exporter::ProjectInfo* p = e.firstProjectInfo();
  ASSERT_NE(p, nullptr);
  // Only the FileName before the time stamp is taken; the later "late" entry is ignored.
  EXPECT_EQ(p->fileName, u"a.ifc");  // "FileName" after the time stamp is not read
  EXPECT_EQ(p->timeStamp, u"2026-01-15");
  p = e.nextProjectInfo();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->fileName, u"b.ifc");
  EXPECT_EQ(p->timeStamp, u"");  // not the previous file's
  EXPECT_EQ(e.nextProjectInfo(), nullptr);

  // The available properties and materials follow the selector mode. With nothing selected both
  // lists stay empty, while All finds Brick and Foil, each counted once.
  e.selector.mode = predicate::Selected;
  e.collectAvailableProperties();
  EXPECT_TRUE(e.availableProperties.empty());
  EXPECT_TRUE(e.availableMaterials.names.empty());
  e.selector.mode = predicate::All;
  e.collectAvailableProperties();
  EXPECT_EQ(e.availableMaterials.names.size(), 2u);
  EXPECT_FALSE(e.availableProperties.empty());
}

}  // namespace
