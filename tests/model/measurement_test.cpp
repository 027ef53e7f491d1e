// The measurement against the simulated viewer, with the plug-in object's attribution commands
// played by a host of the test.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include <SysUtils.hpp>

#include "model/measurement.h"
#include "model_fixture.h"
#include "shell/plugin_base.h"

namespace {

class Host : public MeasurementHost {
 public:
  Host() : base(nullptr, u"carbonet.dll") { base.pluginId = 7; }
  cpp::PluginBase* plugin() override { return &base; }
  MoravelMap& elementData() override { return map; }
  void manualAttribution(std::uint8_t mode) override {
    offers.push_back(mode);
    if (offerRow)
      for (const auto& m : lumora::viewer().measures())
        if (!map.find(m.object)) map.assign(m.object, *offerRow);
  }
  bool manualAttributionFor(viewer::ObjectId id) override {
    single.push_back(id);
    if (!singleRow) return false;
    map.assign(id, *singleRow);
    map.writeProperties(id);  // as the dialog does
    return true;
  }
  void copyElementData(viewer::ObjectId source, viewer::ObjectId target) override {
    copies.emplace_back(source, target);
    map.copyEntry(source, target);
  }

  cpp::PluginBase base;
  MoravelMap map;
  std::optional<DataRow> offerRow, singleRow;
  std::vector<int> offers;
  std::vector<viewer::ObjectId> single;
  std::vector<std::pair<viewer::ObjectId, viewer::ObjectId>> copies;
};

DataRow row(UnitOfRef unit, const char16_t* kvtl = u"K") {
  DataRow r;
  r.elementClass = u"IfcWall";
  r.kvtl = kvtl;
  r.unitOfRef = unit;
  r.co2 = 0.5;
  return r;
}

class MeasurementTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    openSample();
  }
  void run() {
    Measurement m(&host);
    m.run();
  }
  // The viewer's message boxes: (type, text).
  std::vector<std::pair<int, std::u16string>> boxes() {
    std::vector<std::pair<int, std::u16string>> v;
    for (const auto& s : shown("lumora.message_box")) v.emplace_back(static_cast<int>(s.flags), s.text);
    return v;
  }
  const lumora::Property* quantity(lumora::ObjectId id) {
    for (const auto& set : sim().model().find(id)->propertySets)
      if (set.name == u"Carbonet")
        for (const auto& p : set.properties)
          if (p.name == u"Quantity") return &p;
    return nullptr;
  }

  Host host;
};

TEST_F(MeasurementTest, MeasuresAreSummedPerElementInTheUnitOfTheKind) {
  host.map.assign(11, row(2));
  sim().setMeasurement(1, {{2.0, 11, 0}, {3.5, 11, 0}, {1.5, 11, 0}});
  run();
  ASSERT_TRUE(host.map.find(11));
  EXPECT_EQ(host.map.find(11)->quantity, 7.0);
  EXPECT_EQ(host.map.find(11)->quantityKind, 1);
  ASSERT_TRUE(quantity(11));
  EXPECT_EQ(quantity(11)->value.number, 7.0);
  EXPECT_EQ(quantity(11)->value.unit, "m2");
  EXPECT_TRUE(sim().isSelected(11));
  EXPECT_TRUE(boxes().empty());
}

// A stored quantity changes the project: the viewer must ask to save it, or the measurement is
// lost when the user closes. A run that stores nothing leaves the project as it was.
TEST_F(MeasurementTest, AStoredQuantityMarksTheProjectChanged) {
  struct Case {
    const char* name;
    int kind;
    std::vector<lumora::Measure> measures;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"area on m2", 1, {{2.0, 11, 0}}, true},
      {"length on the second element only", 2, {{4.0, 13, 12}}, true},
      {"no measurement", 1, {}, false},
      {"volume on m2, answered No", 0, {{2.0, 11, 0}}, false},
      {"an element without entry, not offered a row", 1, {{2.0, 13, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.map.entries.clear();
    host.map.assign(11, row(2));
    host.map.assign(12, row(1));
    sim().setNeedSave(false);
    sim().setMeasurement(c.kind, c.measures);
    run();  // a question is answered No
    EXPECT_EQ(sim().needSave(), c.changed);
  }
}

// The set a stored quantity writes replaces the element's set: nothing of it stays that a
// reopen would not write (a user text under a title the map has no more), on either pass.
TEST_F(MeasurementTest, AStoredQuantityWritesTheSetAnew) {
  auto names = [&](lumora::ObjectId id) {
    std::vector<std::u16string> v;
    for (const auto& set : sim().model().find(id)->propertySets)
      if (set.name == u"Carbonet")
        for (const auto& p : set.properties) v.push_back(p.name);
    return v;
  };
  host.map.titles[0] = u"Supplier";
  for (viewer::ObjectId id : {11, 12}) {
    DataRow r = row(1);
    r.userTexts = {u"Acme"};
    host.map.assign(id, r);
    host.map.writeProperties(id);
  }
  host.map.titles[0] = u"Vendor";
  for (viewer::ObjectId id : {11, 12}) host.map.writeProperties(id);  // both titles now
  ASSERT_EQ(names(11).size(), 17u);
  sim().setMeasurement(2, {{4.0, 11, 12}});
  run();
  for (viewer::ObjectId id : {11, 12}) {
    SCOPED_TRACE(id);
    const auto got = names(id);
    ASSERT_EQ(got.size(), 16u);
    EXPECT_EQ(got.back(), u"Vendor");
    ASSERT_TRUE(quantity(id));
    EXPECT_EQ(quantity(id)->value.number, 4.0);
  }
}

TEST_F(MeasurementTest, ALengthAlsoGoesToTheSecondElement) {
  host.map.assign(11, row(1));
  host.map.assign(12, row(1));
  sim().setMeasurement(2, {{4.2, 11, 12}});
  run();
  EXPECT_EQ(host.map.find(11)->quantity, 4.2);
  EXPECT_EQ(host.map.find(12)->quantity, 4.2);
}

// A measure without a second element names 0 there; element 0, measured itself, keeps its sum.
TEST_F(MeasurementTest, AMeasureWithoutSecondElementLeavesElementZeroItsSum) {
  host.map.assign(0, row(1));
  host.map.assign(11, row(1));
  sim().setMeasurement(2, {{5.0, 0, 0}, {3.0, 11, 0}});
  run();
  EXPECT_EQ(host.map.find(0)->quantity, 5.0);
  EXPECT_EQ(host.map.find(11)->quantity, 3.0);
}

TEST_F(MeasurementTest, NoMeasurementIsAnErrorAndNothingElse) {
  host.map.assign(11, row(2));
  sim().setMeasurement(1, {});
  run();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], (std::pair<int, std::u16string>{16, u"txt.NoMeasurement"}));
  EXPECT_EQ(count("invalidate"), 0u);
}

TEST_F(MeasurementTest, AKindWithoutUnitAsksOnceAndNoMarksEveryElement) {
  host.map.assign(11, row(2));
  host.map.assign(12, row(3));
  sim().setMeasurement(6, {{1, 11, 0}, {2, 12, 0}});
  winsim::pushAnswer("lumora.message_box", {7, u""});
  run();
  auto b = boxes();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0].first, 4);
  EXPECT_EQ(b[0].second, u"IfcWall: txt_unitNotEqual");
  EXPECT_EQ(b[1], (std::pair<int, std::u16string>{16, u"txt_oneOrMoreObjectNotEqual"}));
  EXPECT_EQ(host.map.find(11)->quantity, 0.0);
  EXPECT_TRUE(host.single.empty());
}

TEST_F(MeasurementTest, YesReattributesTheFirstMisfitAndCopiesItToTheNext) {
  host.map.assign(11, row(3, u"old"));
  host.map.assign(12, row(3, u"old"));
  host.singleRow = row(2, u"new");
  sim().setMeasurement(1, {{1, 11, 0}, {2, 12, 0}});
  winsim::pushAnswer("lumora.message_box", {6, u""});
  run();
  EXPECT_EQ(host.single, std::vector<viewer::ObjectId>{11});
  ASSERT_EQ(host.copies.size(), 1u);
  EXPECT_EQ(host.copies[0], (std::pair<viewer::ObjectId, viewer::ObjectId>{11, 12}));
  EXPECT_EQ(host.map.find(12)->kvtl, u"new");
  EXPECT_EQ(host.map.find(12)->quantity, 2.0);
  EXPECT_EQ(host.map.find(11)->quantity, 1.0);
}

// Element 0 is remembered as the first re-attributed element like any other: the next misfit
// gets a copy of its new entry, not a dialog of its own.
TEST_F(MeasurementTest, ElementZeroReattributedFirstIsCopiedToTheNext) {
  host.map.assign(0, row(3, u"old"));
  host.map.assign(11, row(3, u"old"));
  host.singleRow = row(2, u"new");
  sim().setMeasurement(1, {{1, 0, 0}, {2, 11, 0}});
  winsim::pushAnswer("lumora.message_box", {6, u""});
  run();
  EXPECT_EQ(host.single, std::vector<viewer::ObjectId>{0});
  ASSERT_EQ(host.copies.size(), 1u);
  EXPECT_EQ(host.copies[0], (std::pair<viewer::ObjectId, viewer::ObjectId>{0, 11}));
  EXPECT_EQ(host.map.find(11)->kvtl, u"new");
  EXPECT_EQ(host.map.find(11)->quantity, 2.0);
  EXPECT_EQ(host.map.find(0)->quantity, 1.0);
}

// A cancelled re-attribution changes nothing: not the entry, not its set, not the change count.
TEST_F(MeasurementTest, ACancelledReattributionKeepsTheEntry) {
  host.map.assign(11, row(3, u"old"));
  host.map.assign(12, row(3, u"old"));
  const std::uint64_t revision = host.map.revision();
  sim().setNeedSave(false);
  sim().setMeasurement(1, {{1, 11, 0}, {2, 12, 0}});
  winsim::pushAnswer("lumora.message_box", {6, u""});
  run();
  EXPECT_EQ(host.map.revision(), revision);
  EXPECT_EQ(count("delete_object_property_or_set"), 0u);
  EXPECT_EQ(count("add_or_change_object_property"), 0u);
  EXPECT_FALSE(sim().needSave());
  // Each misfit is offered once; nothing is copied from an element without a new row.
  EXPECT_EQ(host.single, (std::vector<viewer::ObjectId>{11, 12}));
  EXPECT_TRUE(host.copies.empty());
  ASSERT_TRUE(host.map.find(11));
  EXPECT_EQ(host.map.find(11)->kvtl, u"old");
  EXPECT_EQ(boxes().back(), (std::pair<int, std::u16string>{16, u"txt_oneOrMoreObjectNotEqual"}));
}

// A re-attributed or copied element shows the new row's set only, not a user text of the old row
// (the new row's empty one instead); a cancelled choice leaves the old set whole.
TEST_F(MeasurementTest, AReattributedElementKeepsNoPropertyOfItsOldRow) {
  auto text = [&](lumora::ObjectId id, const char16_t* name) -> std::optional<std::u16string> {
    for (const auto& set : sim().model().find(id)->propertySets)
      if (set.name == u"Carbonet")
        for (const auto& p : set.properties)
          if (p.name == name) return p.value.text;
    return std::nullopt;
  };
  auto has = [&](lumora::ObjectId id, const char16_t* name) { return text(id, name).has_value(); };
  for (bool chosen : {true, false}) {
    SCOPED_TRACE(chosen ? "row chosen" : "cancelled");
    host.map.titles[0] = u"Note";
    DataRow old = row(3, u"old");
    old.userTexts = {u"n1"};
    for (viewer::ObjectId id : {11, 12}) {
      host.map.assign(id, old);
      host.map.writeProperties(id);
      ASSERT_TRUE(has(id, u"Note"));
    }
    if (chosen) host.singleRow = row(2, u"new");
    else host.singleRow.reset();
    sim().setMeasurement(1, {{1, 11, 0}, {2, 12, 0}});
    winsim::pushAnswer("lumora.message_box", {6, u""});
    run();
    for (viewer::ObjectId id : {11, 12}) {
      ASSERT_TRUE(host.map.find(id));
      EXPECT_EQ(host.map.find(id)->kvtl, chosen ? u"new" : u"old");
      EXPECT_EQ(text(id, u"Note"), chosen ? u"" : u"n1") << id;
      EXPECT_TRUE(has(id, u"KVTL")) << id;
    }
  }
}

// A sum that is not a finite number (a length's second element included) refuses the measurement
// with a message naming the element: nothing is stored, asked or selected.
TEST_F(MeasurementTest, ASumThatIsNotFiniteStoresNothing) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    int kind;
    std::vector<lumora::Measure> measures;
    lumora::ObjectId named;
  } cases[] = {
      {"a sum past the largest double", 1, {{1.0, 11, 0}, {1e308, 12, 0}, {1e308, 12, 0}}, 12},
      {"an undefined value", 1, {{nan, 11, 0}, {2.0, 12, 0}}, 11},
      {"an infinite value for a length's second element", 2, {{2.0, 11, 13}, {inf, 12, 13}, {-2.0, 12, 0}}, 12},
      // 0 is an id like any other, which a viewer may report.
      {"an infinite value of element 0", 1, {{inf, 0, 0}, {2.0, 11, 0}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    winsim::reset();
    lumora::viewer().clearCalls();
    host.map.entries.clear();
    for (viewer::ObjectId id : {0, 11, 12, 13}) host.map.assign(id, row(c.kind == 2 ? 1 : 2));
    const std::uint64_t revision = host.map.revision();
    sim().setNeedSave(false);
    sim().setMeasurement(c.kind, c.measures);
    run();
    ASSERT_EQ(boxes().size(), 1u);
    // An element the model does not know has no entity to name it by.
    const std::u16string entity = c.named == 0 ? u"" : u"IfcWall ";
    EXPECT_EQ(boxes()[0], (std::pair<int, std::u16string>{
                              16, entity + std::u16string(UIntToStr(c.named).str()) + u": txt_measureNotFinite"}));
    for (viewer::ObjectId id : {0, 11, 12, 13}) EXPECT_EQ(host.map.find(id)->quantity, 0.0) << id;
    EXPECT_EQ(host.map.revision(), revision);
    EXPECT_EQ(count("add_or_change_object_property"), 0u);
    EXPECT_EQ(count("select"), 0u);
    EXPECT_FALSE(sim().needSave());
  }
}

TEST_F(MeasurementTest, AnElementWithoutEntryIsOfferedThenLeftOut) {
  sim().setMeasurement(1, {{1, 11, 0}});
  run();
  EXPECT_EQ(host.offers, std::vector<int>{1});
  auto b = boxes();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0], (std::pair<int, std::u16string>{64, u"IfcWall: no_carbonet_info. selectInfoFromDatabase"}));
  EXPECT_EQ(b[1], (std::pair<int, std::u16string>{64, u"no_carbonet_info: IfcWall"}));

  host.offerRow = row(2);
  host.offers.clear();
  run();
  EXPECT_EQ(host.map.find(11)->quantity, 1.0);
  EXPECT_EQ(boxes().back(), (std::pair<int, std::u16string>{64, u"txt_objectDataFilled"}));
}

TEST_F(MeasurementTest, TheProgressBarAppearsAboveTenThousandMeasures) {
  host.map.assign(11, row(2));
  for (int n : {10000, 10001}) {
    sim().clearCalls();
    sim().setMeasurement(1, std::vector<lumora::Measure>(static_cast<std::size_t>(n), lumora::Measure{0.001, 11, 0}));
    run();
    EXPECT_EQ(count("show_progress_bar"), n > 10000 ? 2u : 0u) << n;
  }
}

}  // namespace
