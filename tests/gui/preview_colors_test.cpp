// Update model and Restore default colours: the viewer's colour and visibility of each element
// after colouring by the selection rules and by a column's gradient, and one redraw per command.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "exporter/exporter.h"
#include "gui/preview_colors.h"
#include "model/model_fixture.h"
#include "selection/rule_builders.h"

namespace {

using exporter::Exporter;

// Walls 10 and 20 with an opening below the first, a door 30 and a slab 40; the widths give
// the gradient its colours.
const char* kModel =
    R"({"id": 10, "entity": "IfcWall", "name": "W1", "propertySets": [{"name": "Q", "properties": [{"name": "Width", "type": "real", "value": 0}]}]},)"
    R"({"id": 11, "parent": 10, "entity": "IfcOpeningElement", "name": "O1"},)"
    R"({"id": 20, "entity": "IfcWall", "name": "W2", "propertySets": [{"name": "Q", "properties": [{"name": "Width", "type": "real", "value": 10}]}]},)"
    R"({"id": 30, "entity": "IfcDoor", "name": "D1"},)"
    R"({"id": 40, "entity": "IfcSlab", "name": "S1"})";

constexpr std::uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

class PreviewColors : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    loadObjects(kModel);
    auto& rules = e.selector.include.children;
    rules.clear();
    auto wall = rules::rule<predicate::Entity>(predicate::Equal, u"IfcWall");
    wall->color.rgba = kRed;  // handed down to the opening
    rules.push_back(std::move(wall));
    auto door = rules::rule<predicate::Entity>(predicate::Equal, u"IfcDoor");
    door->color.rgba = kBlue;
    rules.push_back(std::move(door));
  }
  // The width column with a gradient from green at 0 to blue at 10.
  void widthGradient() {
    exporter::Column& c = e.columns.add();
    c.name = u"Width";
    c.gradient.points.push_back(predicate::Point(kGreen, 0, u""));
    c.gradient.points.push_back(predicate::Point(kBlue, 10, u""));
  }
  static std::map<std::uint64_t, std::uint32_t> colors() {
    std::map<std::uint64_t, std::uint32_t> m;
    for (std::uint64_t id : {10, 11, 20, 30, 40}) m[id] = lumora::viewer().colorOf(id);
    return m;
  }
  static bool visible(std::uint64_t id) {
    const auto v = lumora::viewer().visible();
    return std::find(v.begin(), v.end(), id) != v.end();
  }

  Exporter e;
};

TEST_F(PreviewColors, RulesThenGradientsThenOnlyTheReportsElementsShown) {
  lumora::viewer().setColor(40, 0x123456);  // an earlier colouring is reset
  gui::updateModelColors(e);
  auto c = colors();
  EXPECT_EQ(c[10], kRed);
  EXPECT_EQ(c[20], kRed);
  EXPECT_EQ(c[11], kRed);  // the wall's colour handed down
  EXPECT_EQ(c[30], kBlue);
  EXPECT_EQ(c[40], 0u);  // no rule: its default colour
  EXPECT_EQ(lumora::viewer().invalidations(), 1);
  for (std::uint64_t id : {10, 11, 20, 30, 40}) EXPECT_TRUE(visible(id)) << id;

  // A gradient column wins over the rules for the elements it colours; the others keep theirs.
  widthGradient();
  auto ruled = c;
  gui::updateModelColors(e);
  c = colors();
  EXPECT_EQ(c[10], kGreen);
  EXPECT_EQ(c[20], kBlue);
  EXPECT_EQ(c[30], ruled[30]);
  EXPECT_EQ(c[11], ruled[11]);

  // Selected with nothing selected hides everything; Restore gives the default colours back
  // and leaves what was hidden hidden.
  e.selector.mode = predicate::Selected;
  lumora::viewer().clearCalls();
  const int before = lumora::viewer().invalidations();
  gui::updateModelColors(e);
  EXPECT_EQ(lumora::viewer().invalidations(), before + 1);
  for (std::uint64_t id : {10, 11, 20, 30, 40}) EXPECT_FALSE(visible(id)) << id;
  gui::restoreDefaultColors();
  EXPECT_EQ(lumora::viewer().invalidations(), before + 2);
  for (auto [id, color] : colors()) EXPECT_EQ(color, 0u) << id;
  for (std::uint64_t id : {10, 11, 20, 30, 40}) EXPECT_FALSE(visible(id)) << id;
}

TEST_F(PreviewColors, ANegatedRuleNeverColoursTheWholeModel) {
  // "not IfcWall" also passes the model's root: the walls stay uncoloured as in the report.
  auto& rules = e.selector.include.children;
  rules.clear();
  auto notWall = rules::rule<predicate::Entity>(predicate::Equal, u"IfcWall");
  notWall->negation = true;
  notWall->color.rgba = kRed;
  notWall->color.withChildren = false;
  rules.push_back(std::move(notWall));
  gui::updateModelColors(e);
  auto c = colors();
  EXPECT_EQ(c[10], 0u);
  EXPECT_EQ(c[20], 0u);
  EXPECT_EQ(c[11], kRed);  // an opening is no wall
  EXPECT_EQ(c[30], kRed);
  EXPECT_EQ(c[40], kRed);
}

TEST_F(PreviewColors, NoColumnsAndNoColouredRulesStillResetAndHide) {
  e.selector.include.children.clear();
  e.selector.mode = predicate::Selected;
  lumora::viewer().select(20, true);
  lumora::viewer().setColor(10, 0x123456);
  gui::updateModelColors(e);
  for (auto [id, color] : colors()) EXPECT_EQ(color, 0u) << id;
  EXPECT_TRUE(visible(20));
  for (std::uint64_t id : {10, 11, 30, 40}) EXPECT_FALSE(visible(id)) << id;
  EXPECT_EQ(lumora::viewer().invalidations(), 1);
}

TEST_F(PreviewColors, ApplyObjectColorRedrawsOutsideAnUpdateOnly) {
  objects::Info& info = objects::modelInfo;
  gui::applyObjectColor(&info, 10, predicate::Color());  // none: the default colour
  EXPECT_EQ(lumora::viewer().invalidations(), 1);
  info.beginUpdate();
  predicate::Color red;
  red.rgba = kRed;
  gui::applyObjectColor(&info, 10, red);
  EXPECT_EQ(lumora::viewer().invalidations(), 1);
  EXPECT_NE(lumora::viewer().colorOf(10), 0u);
  info.endUpdate();
  EXPECT_EQ(lumora::viewer().invalidations(), 2);
}

}  // namespace
