// Colouring the model by a column's gradient: which value of an object is used, how it becomes a
// colour, and that the view is redrawn once.
#include <gtest/gtest.h>

#include <SysUtils.hpp>

#include "model_fixture.h"
#include "selection/color.h"

namespace {

using objects::modelInfo;
using predicate::Gradient;
using predicate::GradientType;

Gradient listGradient(std::vector<predicate::Point> points) {
  Gradient g;
  g.type = GradientType::List;
  g.points = std::move(points);
  g.rebuildTextIndex();
  return g;
}

// Two points: 0 is red, 10 is blue.
Gradient continuous() {
  Gradient g;
  g.points = {{0x000000FFu, 0, u"lo"}, {0x00FF0000u, 10, u"hi"}};
  g.rebuildTextIndex();
  return g;
}

constexpr std::uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u;

TEST_F(ModelTest, PropertyColoursTakeTheFirstRecordThatGivesASource) {
  loadObjects(R"(
    {"id": 10, "entity": "E", "propertySets": [{"name": "A", "properties": [{"name": "U", "type": "text", "value": "5"}]},
                                               {"name": "B", "properties": [{"name": "U", "type": "real", "value": 10}]}]},
    {"id": 11, "entity": "E", "propertySets": [{"name": "A", "properties": [{"name": "U", "type": "integer", "value": 7}]}]},
    {"id": 12, "entity": "E", "propertySets": [{"name": "A", "properties": [{"name": "U", "type": "text", "value": "none"}]}]},
    {"id": 13, "entity": "E"})");
  auto& v = lumora::viewer();
  modelInfo.colorByProperty(modelInfo.objectIds, continuous(), u"U");
  // The text is passed over for the real value after it.
  EXPECT_EQ(v.colorOf(10), 0x00FF0000u);
  EXPECT_NE(v.colorOf(11), 0u);
  EXPECT_EQ(v.colorOf(12), 0u);
  EXPECT_EQ(count("set_object_color"), 2u);
  EXPECT_EQ(count("invalidate"), 1u);

  // A List gradient uses the first record of the name, by its value text.
  lumora::viewer().clearCalls();
  modelInfo.colorByProperty(modelInfo.objectIds, listGradient({{kRed, 0, u"7"}, {kGreen, 0, u"10"}}), u"U");
  EXPECT_EQ(v.colorOf(11), kRed);
  auto set = calls("set_object_color");
  ASSERT_EQ(set.size(), 1u);  // object 10's first record ("5") has no point
  EXPECT_EQ(arg(set[0], "id"), "11");
}

TEST_F(ModelTest, MaterialColoursByNameAndThickness) {
  loadObjects(R"(
    {"id": 10, "entity": "E", "materials": [{"name": "Brick", "thickness": 0.1234567}, {"name": "Wool", "thickness": 0.1}]},
    {"id": 11, "entity": "E", "materials": [{"name": "Wool", "thickness": 0.2}, {"name": "Brick", "thickness": 0.3}]},
    {"id": 12, "entity": "E"})");
  auto& v = lumora::viewer();
  Gradient names = listGradient({{kRed, 0, u"Brick"}, {kGreen, 0, u"Wool"}});
  modelInfo.colorByMaterial(modelInfo.objectIds, names);
  EXPECT_EQ(v.colorOf(10), kRed);
  EXPECT_EQ(v.colorOf(11), kGreen);
  modelInfo.colorByLayerMaterial(modelInfo.objectIds, names, 1);
  EXPECT_EQ(v.colorOf(10), kGreen);
  EXPECT_EQ(v.colorOf(11), kRed);

  lumora::viewer().clearCalls();
  modelInfo.colorByLayerMaterial(modelInfo.objectIds, names, 2);  // nobody has a third layer
  EXPECT_EQ(count("set_object_color"), 0u);
  EXPECT_EQ(count("invalidate"), 1u);

  // Thickness texts have 6 decimals and the user's separator.
  TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  modelInfo.colorByMaterialThickness(modelInfo.objectIds, listGradient({{0xFF000001u, 0, u"0,123457"}, {0xFF000002u, 0, u"0,3"}}),
                                     u"Brick");
  FormatSettings = saved;
  EXPECT_EQ(v.colorOf(10), 0xFF000001u);
  EXPECT_EQ(v.colorOf(11), 0xFF000002u);
  modelInfo.colorByLayerThickness(modelInfo.objectIds, continuous(), 0);
  EXPECT_NE(v.colorOf(10), 0xFF000001u);
}

TEST_F(ModelTest, ClassificationColoursUseTheHighestReferenceBelowTheClassification) {
  openSample();
  Gradient g = listGradient({{kRed, 0, u"EF_25 Walls and barriers"}, {kGreen, 0, u"EF_30 Roofs, floors and paving"},
                             {0xFF000003u, 0, u"300 Building construction"}});
  modelInfo.colorByClassification({11, 20, 51, 3}, g, u"Uniclass");
  auto& v = lumora::viewer();
  EXPECT_EQ(v.colorOf(11), kRed);
  EXPECT_EQ(v.colorOf(20), kRed);
  EXPECT_EQ(v.colorOf(51), kGreen);
  EXPECT_EQ(count("set_object_color"), 3u);
  modelInfo.colorByClassification({11}, g, u"Cost groups");
  EXPECT_EQ(v.colorOf(11), 0xFF000003u);
}

TEST_F(ModelTest, NestedBracketsAroundSeveralPassesRedrawOnce) {
  openSample();
  Gradient none = listGradient({});
  modelInfo.beginUpdate();
  modelInfo.beginUpdate();
  modelInfo.colorByMaterial(modelInfo.objectIds, none);
  modelInfo.colorByProperty(modelInfo.objectIds, continuous(), u"Width");
  modelInfo.endUpdate();
  modelInfo.colorByClassification(modelInfo.objectIds, none, u"Uniclass");
  EXPECT_EQ(count("invalidate"), 0u);
  modelInfo.endUpdate();
  EXPECT_EQ(count("invalidate"), 1u);
  // Only the continuous pass had colours to give: the colour 0 makes no call.
  EXPECT_EQ(count("set_object_color"), 11u);
}

}  // namespace
