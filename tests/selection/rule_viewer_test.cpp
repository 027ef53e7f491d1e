// Each kind of selection rule against the elements of a small model in the simulated viewer,
// read through the model cache as the plug-in reads them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/model_fixture.h"
#include "selection/predicate.h"
#include "selection/rule_builders.h"
#include "selection/shared_iterator.h"

namespace {

using namespace predicate;
using rules::classified;
using rules::property;
using rules::rule;
using Ids = std::vector<viewer::ObjectId>;

// Two classifications (one with an edition); a reference under a reference under Uniclass.
const char* kClassifications = R"("classifications": [
  {"id": "uni", "name": "Uniclass", "edition": "2015", "references": [
    {"id": "ss25", "identification": "Ss_25", "name": "Wall systems"},
    {"id": "ss2510", "identification": "Ss_25_10", "name": "Walls", "parent": "ss25"}]},
  {"id": "omni", "name": "Omni", "edition": "", "references": [
    {"id": "f", "identification": "21 10", "name": "Floors"}]}],
)";

// Every element also has the viewer's own set (IfcEntity, Name, Description, GUID).
std::string objects() {
  // Element 18 gets 1500 text properties in one set ahead of "Target". Its properties then
  // outnumber what the cache's buffer first holds, and a rule on Target only passes if the grown
  // buffer is read.
  std::string filler;
  // Every filler record ends in a comma, so the Target record can follow the last one directly.
  for (int i = 0; i < 1500; ++i) filler += R"({"name": "Filler", "type": "text", "value": "f"},)";
  return R"(
  {"id": 10, "entity": "IfcWall", "name": "Wall A", "description": "Exterior",
   "propertySets": [{"name": "Pset_WallCommon", "properties": [{"name": "LoadBearing", "type": "boolean", "value": true},
                                                               {"name": "Width", "type": "real", "value": 0.200004}]}],
   "materials": [{"name": "Concrete"}, {"name": "Insulation"}], "classificationReferences": ["ss2510"]},
  {"id": 11, "entity": "IfcSlab", "name": "Slab 1",
   "propertySets": [{"name": "Pset_SlabCommon", "properties": [{"name": "Width", "type": "real", "value": 0.20002}]}],
   "materials": [{"name": "Steel"}], "classificationReferences": ["f"]},
  {"id": 12, "entity": "IfcBeam", "name": "Steel beam 1", "description": "Main",
   "propertySets": [{"name": "", "properties": [{"name": "loadbearing", "type": "boolean", "value": true},
                                                {"name": "Width", "type": "text", "value": "0.2"}]},
                    {"name": "Other", "properties": []}]},
  {"id": 13, "entity": "IfcColumn", "name": "Column",
   "propertySets": [{"name": "Pset_ColumnCommon", "properties": [{"name": "Width", "type": "real", "value": 0.3}]}]},
  {"id": 14, "entity": "IfcBeam", "name": "BEAM",
   "propertySets": [{"name": "P", "properties": [{"name": "Width", "type": "real", "value": 0.1}]}]},
  {"id": 15, "entity": "IfcWall", "name": "Wall B",
   "propertySets": [{"name": "Pset_WallCommon", "properties": [{"name": "Width", "type": "text", "value": ""},
                                                               {"name": "Width", "type": "text", "value": "abc"}]}]},
  {"id": 16, "entity": "IfcPlate", "name": "Plate",
   "propertySets": [{"name": "Pset_PlateCommon", "properties": [{"name": "Width", "type": "real", "value": 0.25},
                                                                {"name": "IsExternal", "type": "boolean", "value": false}]}]},
  {"id": 17, "entity": "IfcSpace", "name": "Room"},
  {"id": 18, "entity": "IfcProxy", "name": "Proxy",
   "propertySets": [{"name": "Big", "properties": [)" +
         filler + R"({"name": "Target", "type": "integer", "value": 42}]}]})";
}

// These are the model's ids in model order. The cases that pass everything, such as a NotMatch
// without a pattern, expect exactly this vector.
const Ids kAll = {10, 11, 12, 13, 14, 15, 16, 17, 18};

class ViewerRules : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The shared classification iterator is dropped before the model opens, so none built over a
    // previous test's model is reused. The last test shows that otherwise it lives on between
    // selections.
    sharedClassificationIterator.reset();
    openObjects(objects(), kClassifications);
    // The model cache is reset after opening, so nothing cached from another test carries over.
    // The first selection then reads this model from the viewer, which the call counts below rely
    // on.
    objects::modelInfo.reset();
    // Calls made while opening the model are cleared, so count() sees only the calls the test's
    // selections make.
    lumora::viewer().clearCalls();
  }
  void TearDown() override {
    // Dropping the iterator again keeps it from outliving the model this fixture opened.
    sharedClassificationIterator.reset();
    ModelTest::TearDown();
  }
  // Expectations are compared as whole vectors, so the ids must come out in the model's order, as
  // in kAll. An id the predicate never matches simply does not appear.
  static Ids passing(const Predicate& p) {
    Ids out;
    objects::modelInfo.selectObjects(out, p);
    return out;
  }
};


// Each case builds a fresh predicate through make, while the model cache stays shared across all
// cases. This checks the cache's state between selections as well as each rule.
TEST_F(ViewerRules, EveryKindAgainstTheModel) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Predicate>()> make;
    Ids expected;
  };
  // Several expectations pin down comparison details. Match is a case-blind substring test: "beam"
  // hits "Steel beam 1" and "BEAM". Equal on "0,2" takes 0.200004 (10) and the text "0.2" (12) but
  // not 0.20002 (11). Not-equal skips 17 and 18, which have no Width. "2*0,1" is evaluated to 0.2
  // before GreaterEqual.
  const Case cases[] = {
      {"entity equal ignores case", [] { return rule<Entity>(Equal, u"ifcwall"); }, {10, 15}},
      {"entity not equal", [] { return rule<Entity>(NotEqual, u"ifcwall"); }, {11, 12, 13, 14, 16, 17, 18}},
      {"texts are not ordered", [] { return rule<Entity>(Greater, u"ifcwall"); }, {}},
      {"name match", [] { return rule<Name>(Match, u"beam"); }, {12, 14}},
      {"name not match", [] { return rule<Name>(NotMatch, u"beam"); }, {10, 11, 13, 15, 16, 17, 18}},
      {"name wildcard", [] { return rule<Name>(Match, u"w?ll"); }, {10, 15}},
      {"name star is not anchored", [] { return rule<Name>(Match, u"Wall*"); }, {10, 15}},
      {"description", [] { return rule<Description>(Match, u"EXT"); }, {10}},
      {"boolean as true", [] { return property(u"LoadBearing", Equal, u"true"); }, {10, 12}},
      {"boolean as number", [] { return property(u"LoadBearing", Equal, u"1"); }, {10, 12}},
      {"boolean as yes", [] { return property(u"LoadBearing", Equal, u"yes"); }, {10, 12}},
      {"boolean false", [] { return property(u"IsExternal", Equal, u"no"); }, {16}},
      {"boolean match knows no booleans", [] { return property(u"LoadBearing", Match, u"yes"); }, {}},
      {"number equal", [] { return property(u"Width", Equal, u"0,2"); }, {10, 12}},
      {"number not equal", [] { return property(u"Width", NotEqual, u"0,2"); }, {11, 13, 14, 15, 16}},
      {"expression", [] { return property(u"Width", GreaterEqual, u"2*0,1"); }, {10, 11, 12, 13, 16}},
      {"empty text reads as 0", [] { return property(u"Width", Equal, u"0"); }, {15}},
      {"any needs the property", [] { return property(u"Width", Any, u"x"); }, {10, 11, 12, 13, 14, 15, 16}},
      {"the viewer's own set counts too", [] { return property(u"ifcentity", Match, u"plate"); }, {16}},
      {"past the first buffer", [] { return property(u"Target", Equal, u"42"); }, {18}},
      {"property set part only",
       [] {
         // Only the set part is active here. Any element with a set named Pset_WallCommon passes,
         // whatever its properties are: 10 and 15.
         auto p = std::make_unique<predicate::Property>();
         p->namePart.active = false;
         p->valuePart.active = false;
         p->setPart.setOperation(Equal);
         p->setPart.setValue(u"Pset_WallCommon");
         return p;
       },
       {10, 15}},
      {"property name and value",
       [] {
         // The name part keeps its default operation and compares names without case. With values
         // above 0.22, only 13 (0.3) and 16 (0.25) pass.
         auto p = std::make_unique<predicate::Property>();
         p->namePart.setValue(u"width");
         p->valuePart.setOperation(Greater);
         p->valuePart.setValue(u"0,22");
         return p;
       },
       {13, 16}},
      {"property name and set on one record",
       [] {
         // The name and set parts must hold on the same record. Element 12's Width sits in the
         // unnamed set and 14's in set "P", so both fail even though each has a Width.
         auto p = std::make_unique<predicate::Property>();
         p->namePart.setValue(u"width");
         p->setPart.setOperation(Match);
         p->setPart.setValue(u"common");
         return p;
       },
       {10, 11, 13, 15, 16}},
      {"property without effective parts",
       [] {
         // With every part inactive, the rule passes nothing rather than everything.
         auto p = std::make_unique<predicate::Property>();
         p->namePart.active = p->valuePart.active = p->setPart.active = false;
         return p;
       },
       {}},
      {"classification reference only", [] { return classified(nullptr, u"21*"); }, {11}},
      {"classification name with edition", [] { return classified(u"uniclass - 2015", nullptr); }, {10}},
      {"classification name without its edition", [] { return classified(u"uniclass", nullptr); }, {}},
      {"classification name and reference", [] { return classified(u"Omni", u"floor"); }, {11}},
      {"classification name and another's reference", [] { return classified(u"Omni", u"wall"); }, {}},
      {"parent reference counts too", [] { return classified(nullptr, u"Wall systems"); }, {10}},
      {"classification without effective parts", [] { return classified(nullptr, nullptr); }, {}},
      {"material equal", [] { return rule<Material>(Equal, u"concrete"); }, {10}},
      {"material match on a later layer", [] { return rule<Material>(Match, u"sul"); }, {10}},
      {"material any needs a material", [] { return rule<Material>(Any, u""); }, {10, 11}},
      {"id list",
       [] {
         // Ids that are not in the model, like 77, are ignored. The result still follows model
         // order, not list order.
         auto p = std::make_unique<List>();
         p->ids = {11, 14, 77};
         return p;
       },
       {11, 14}},
      {"empty id list", [] { return std::make_unique<List>(); }, {}},
      {"match without pattern", [] { return std::unique_ptr<Predicate>(create(4)); }, {}},
      {"not match without pattern",
       [] {
         // The cast relies on create(4) returning a Name. Without a pattern, Match passes nothing,
         // and switching the same rule to NotMatch passes every element.
         std::unique_ptr<Predicate> p(create(4));
         static_cast<Name&>(*p).operation = NotMatch;
         return p;
       },
       kAll},
      {"negation",
       [] {
         // Negation inverts the finished result. Equal IfcWall picks {10, 15}, so every other
         // element passes.
         auto p = rule<Entity>(Equal, u"IfcWall");
         p->negation = true;
         return p;
       },
       {11, 12, 13, 14, 16, 17, 18}},
      {"negated classification",
       [] {
         // Elements with no classification at all also pass the negated rule, since the plain rule
         // fails on them.
         auto p = classified(nullptr, u"21*");
         p->negation = true;
         return p;
       },
       {10, 12, 13, 14, 15, 16, 17, 18}},
      {"negated id list",
       [] {
         // A negated list yields the complement of its ids in model order.
         auto p = std::make_unique<List>();
         p->ids = {10, 18};
         p->negation = true;
         return p;
       },
       {11, 12, 13, 14, 15, 16, 17}},
  };
  for (const auto& c : cases) {
    auto p = c.make();
    // c.what names the failing case, since all cases run in one test.
    EXPECT_EQ(passing(*p), c.expected) << c.what;
  }
}

TEST_F(ViewerRules, AndOrNestingActiveAndEffectiveness) {
  // An Or with no children passes nothing and an And with none passes everything. Children that
  // are all inactive give the same results, as the next lines show.
  Bool orNone(false), andNone(true);
  EXPECT_EQ(passing(orNone), Ids{});
  EXPECT_EQ(passing(andNone), kAll);
  Bool orInactive(false), andInactive(true);
  auto a = rule<Entity>(Equal, u"IfcWall");
  a->active = false;
  orInactive.children.push_back(std::move(a));
  auto b = rule<Entity>(Equal, u"IfcWall");
  b->active = false;
  andInactive.children.push_back(std::move(b));
  EXPECT_EQ(passing(orInactive), Ids{});
  EXPECT_EQ(passing(andInactive), kAll);

  // An inactive child is skipped, an active one beside it decides.
  Bool andMixed(true);
  // An inactive child that would reject walls is skipped. Only the active Match "wall" decides,
  // giving 10 and 15.
  auto skipped = rule<Entity>(Equal, u"IfcSlab");
  skipped->active = false;
  andMixed.children.push_back(std::move(skipped));
  andMixed.children.push_back(rule<Name>(Match, u"wall"));
  EXPECT_EQ(passing(andMixed), (Ids{10, 15}));

  // (beam and named steel) or in the list {16, 10} or classified under Omni, and not a negated Or
  // that only holds walls.
  std::unique_ptr<Predicate> top(create(13));
  auto& outer = static_cast<Bool&>(*top);
  std::unique_ptr<Predicate> either(create(14));
  std::unique_ptr<Predicate> both(create(13));
  static_cast<Bool&>(*both).children.push_back(rule<Entity>(Equal, u"IfcBeam"));
  static_cast<Bool&>(*both).children.push_back(rule<Name>(Match, u"steel"));
  static_cast<Bool&>(*either).children.push_back(std::move(both));
  auto list = std::make_unique<List>();
  list->ids = {16, 10};
  static_cast<Bool&>(*either).children.push_back(std::move(list));
  static_cast<Bool&>(*either).children.push_back(classified(u"omni", nullptr));
  outer.children.push_back(std::move(either));
  // Bool(false) is an Or, matching orNone above. The negation applies to the Or as a whole.
  auto notWalls = std::make_unique<Bool>(false);
  notWalls->negation = true;
  notWalls->children.push_back(rule<Entity>(Equal, u"IfcWall"));
  outer.children.push_back(std::move(notWalls));
  EXPECT_EQ(passing(*top), (Ids{11, 12, 16}));
  EXPECT_TRUE(top->isEffective(false));

  Bool onlyPlain(false);
  onlyPlain.children.push_back(std::unique_ptr<Predicate>(create(0)));
  // A child made by create(0) makes the Or effective only when isEffective is asked with true.
  // Either way, the Or passes nothing.
  EXPECT_FALSE(onlyPlain.isEffective(false));
  EXPECT_TRUE(onlyPlain.isEffective(true));
  EXPECT_EQ(passing(onlyPlain), Ids{});
}

TEST_F(ViewerRules, SelectorIncludeExcludeAndNegation) {
  // A default Selector includes an Entity rule with Any, as its saved text in the XML tests shows.
  // Every element has an entity, so all pass.
  Selector s;
  EXPECT_EQ(passing(s), kAll);
  s.negation = true;
  EXPECT_EQ(passing(s), Ids{});
  s.negation = false;
  s.exclude.children.push_back(rule<Entity>(Equal, u"IfcWall"));
  // Exclude removes what its rules match, here the two walls.
  EXPECT_EQ(passing(s), (Ids{11, 12, 13, 14, 16, 17, 18}));
  s.exclude.negation = true;
  // Negating exclude inverts what it removes, so only walls remain.
  EXPECT_EQ(passing(s), (Ids{10, 15}));
  // The Selector's own list and flags play no part in its test.
  s.exclude.negation = false;
  s.list.ids = {10};
  s.active = false;
  // Neither s.list nor s.active changes the result. It matches the earlier run with only the wall
  // exclusion.
  EXPECT_EQ(passing(s), (Ids{11, 12, 13, 14, 16, 17, 18}));
  s.include.clear();
  // With include cleared, nothing is included, so the exclusion has nothing to remove from.
  EXPECT_EQ(passing(s), Ids{});
}

TEST_F(ViewerRules, PropertyRulesShareTheCachesGrownBuffer) {
  auto p = property(u"Target", Equal, u"42");
  // Element 18 is the only one whose properties outgrow the buffer.
  EXPECT_EQ(passing(*p), Ids{18});
  // One call per element with the buffer; the large one fills it, asks its count and fills again.
  EXPECT_EQ(count("get_object_properties"), kAll.size() + 2);
  // The buffer belongs to the model cache, so its grown size is what later property rules read
  // into.
  EXPECT_EQ(objects::modelInfo.propertyIterator.capacity(), 1507u);
  // The grown buffer stays; the large element now fills it exactly and is asked again.
  lumora::viewer().clearCalls();
  EXPECT_EQ(passing(*p), Ids{18});
  EXPECT_EQ(count("get_object_properties"), kAll.size() + 2);
  EXPECT_EQ(objects::modelInfo.propertyIterator.capacity(), 1507u);
}

TEST_F(ViewerRules, TheSharedClassificationIteratorIsMadeOnceAndCanBeDropped) {
  auto p = classified(nullptr, u"21*");
  EXPECT_EQ(passing(*p), Ids{11});
  // The iterator is made by the first classification rule that runs, not by the fixture.
  classification::Iterator* first = sharedClassificationIterator.get();
  ASSERT_NE(first, nullptr);
  std::size_t asked = count("get_classification_reference_data") + count("get_classification_data");
  // Ss_25 as a reference, Uniclass first as a reference, then as a classification; Omni the same.
  EXPECT_EQ(asked, 5u);
  lumora::viewer().clearCalls();
  EXPECT_EQ(passing(*p), Ids{11});
  // The second pass reuses the same iterator and asks the viewer nothing.
  EXPECT_EQ(sharedClassificationIterator.get(), first);
  EXPECT_EQ(count("get_classification_reference_data") + count("get_classification_data"), 0u);
  // Once it is reset, the next classification rule builds a new iterator and queries the viewer
  // again.
  sharedClassificationIterator.reset();
  EXPECT_EQ(passing(*p), Ids{11});
  EXPECT_NE(count("get_classification_reference_data") + count("get_classification_data"), 0u);
}

}  // namespace
