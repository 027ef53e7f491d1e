// Kinds, names, defaults and the value forms of selection rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "selection/predicate.h"

namespace {

using namespace predicate;

// Each factory index must give the stated kind and tag with the shared defaults: not negated,
// active, colour 0 and applied to children. Rules with a value part also start with number
// DBL_MAX, boolean 2, no compiled pattern and an empty value. For them, the operation column gives
// the default operation; -1 marks rules without a value part. And and Or share the tag Bool.
TEST(RuleModel, FactoryKindsAndDefaults) {
  struct Case { int kind; Kind reported; const char16_t* tag; int operation; };  // -1: no value
  const Case cases[] = {
      {0, Kind::None, u"", -1},         {1, Kind::Entity, u"Entity", Equal},
      {2, Kind::SimpleProperty, u"SimpleProperty", Equal}, {3, Kind::Property, u"Property", -1},
      {4, Kind::Name, u"Name", Match},  {5, Kind::Description, u"Description", Match},
      {6, Kind::PropertyName, u"Name", Equal}, {7, Kind::PropertyValue, u"Value", Any},
      {8, Kind::PropertySet, u"Set", Any}, {9, Kind::Material, u"Material", Equal},
      {10, Kind::Selector, u"Selector", -1}, {11, Kind::Include, u"Include", -1},
      {12, Kind::Exclude, u"Exclude", -1}, {13, Kind::And, u"Bool", -1}, {14, Kind::Or, u"Bool", -1},
      {15, Kind::List, u"List", -1},    {16, Kind::Classification, u"Classification", -1},
      {17, Kind::ClassificationName, u"ClassificationName", Equal},
      {18, Kind::ClassificationReference, u"ClassificationReference", Match},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Predicate> p(create(c.kind));
    ASSERT_TRUE(p) << c.kind;
    EXPECT_EQ(p->kind(), c.reported) << c.kind;
    EXPECT_EQ(p->tagName(), String(c.tag)) << c.kind;
    EXPECT_FALSE(p->negation);
    EXPECT_TRUE(p->active);
    EXPECT_EQ(p->color.rgba, 0u);
    EXPECT_TRUE(p->color.withChildren);
    if (auto* v = dynamic_cast<PredicateWithValue*>(p.get())) {
      EXPECT_EQ(v->operation, c.operation) << c.kind;
      EXPECT_EQ(v->number, DBL_MAX);
      EXPECT_EQ(v->boolean, 2);
      EXPECT_FALSE(v->pattern);
      EXPECT_TRUE(v->value.IsEmpty());
    } else {
      EXPECT_EQ(c.operation, -1) << c.kind;
    }
  }
  // Indexes outside 0 to 18 give null.
  EXPECT_EQ(create(19), nullptr);
  EXPECT_EQ(create(-1), nullptr);
  // The plain rule passes any object, yet counts as effective only when asked with true.
  std::unique_ptr<Predicate> plain(create(0));
  EXPECT_TRUE(plain->test(123));
  EXPECT_FALSE(plain->isEffective(false));
  EXPECT_TRUE(plain->isEffective(true));

  // A fresh Include starts not combined by and, holding one Entity child with operation Any and a
  // compiled pattern.
  std::unique_ptr<Predicate> include(create(11));
  auto& inc = static_cast<Include&>(*include);
  EXPECT_FALSE(inc.isAnd);
  ASSERT_EQ(inc.children.size(), 1u);
  auto& any = static_cast<Entity&>(*inc.children[0]);
  EXPECT_EQ(any.operation, Any);
  EXPECT_TRUE(any.pattern);
  std::unique_ptr<Predicate> selector(create(10));
  auto& sel = static_cast<Selector&>(*selector);
  EXPECT_EQ(sel.mode, All);
  EXPECT_EQ(sel.include.children.size(), 1u);
  EXPECT_TRUE(sel.exclude.children.empty());
  EXPECT_FALSE(sel.exclude.isAnd);
  EXPECT_TRUE(sel.list.ids.empty());
  // A Selector made through another Selector's create() starts with the same one-child include.
  std::unique_ptr<Selector> another(sel.create());
  EXPECT_EQ(another->include.children.size(), 1u);
  // A Property starts effective, with name Equal and both value and set Any. It is held by a raw
  // pointer and deleted by hand below.
  predicate::Property* property = static_cast<predicate::Property*>(create(3));
  EXPECT_EQ(property->namePart.operation, Equal);
  EXPECT_EQ(property->valuePart.operation, Any);
  EXPECT_EQ(property->setPart.operation, Any);
  EXPECT_TRUE(property->isEffective(false));
  delete property;
  std::unique_ptr<Classification> cls(static_cast<Classification*>(create(16)));
  EXPECT_EQ(cls->namePart.operation, Equal);
  EXPECT_EQ(cls->referencePart.operation, Match);
}

// Name lookups are case-sensitive, and unknown names give 0. "Bool" reads back as Or (14) even
// though And and Or both print as Bool. "Value" and "Set" give 0 although they are the tags of
// kinds 7 and 8. Unknown operation and mode names fall back to Any and All.
TEST(RuleModel, NameTables) {
  EXPECT_EQ(kindFromName(u"bool"), 0);
  EXPECT_EQ(kindFromName(u"Value"), 0);
  EXPECT_EQ(kindFromName(u"Set"), 0);
  EXPECT_EQ(kindFromName(u"Bool"), 14);
  EXPECT_EQ(kindFromName(u"Name"), 4);
  EXPECT_EQ(kindFromName(u"ClassificationReference"), 18);
  EXPECT_EQ(kindName(13), String(u"Bool"));
  EXPECT_EQ(kindName(14), String(u"Bool"));
  EXPECT_EQ(kindName(0), String());
  EXPECT_EQ(kindName(19), String());
  EXPECT_EQ(operationFromName(u"equal"), Any);
  EXPECT_EQ(operationFromName(u"LowerEqual"), LowerEqual);
  EXPECT_EQ(operationName(GreaterEqual), String(u"GreaterEqual"));
  EXPECT_EQ(operationName(9), String());
  EXPECT_EQ(selectorModeFromName(u"Visible"), Visible);
  EXPECT_EQ(selectorModeFromName(u"selected"), All);
  EXPECT_EQ(selectorModeName(Selected), String(u"Selected"));
  EXPECT_EQ(selectorModeName(4), String());
}

// setValue keeps the text and derives two forms. number is the expression's value, or DBL_MAX when
// the text does not evaluate. boolean is 1 for yes, true or 1, 0 for no, false or 0, and 2
// otherwise, ignoring case. A nonempty value also gets a compiled pattern.
TEST(RuleModel, ValueForms) {
  struct Case { const char16_t* text; double number; int boolean; };
  const Case cases[] = {
      {u"2*1,5", 3, 2}, {u"1", 1, 1}, {u"Yes", DBL_MAX, 1}, {u"TRUE", DBL_MAX, 1}, {u"No", DBL_MAX, 0},
      {u"0", 0, 0}, {u"false", DBL_MAX, 0}, {u"maybe", DBL_MAX, 2}, {u"sqrt(16)", 4, 2},
  };
  for (const auto& c : cases) {
    Entity e;
    e.setValue(c.text);
    EXPECT_EQ(e.value, String(c.text));
    EXPECT_EQ(e.number, c.number) << String(c.text).toUtf8();
    EXPECT_EQ(e.boolean, c.boolean) << String(c.text).toUtf8();
    EXPECT_TRUE(e.pattern);
  }
  Entity fresh;
  fresh.setValue(u"");
  EXPECT_EQ(fresh.number, DBL_MAX);
  EXPECT_EQ(fresh.boolean, 2);
  EXPECT_FALSE(fresh.pattern);
  // Setting an empty text after 5 leaves number 0, while a fresh Entity given the same empty text
  // keeps DBL_MAX.
  Entity five;
  five.setValue(u"5");
  five.setValue(u"");
  EXPECT_EQ(five.number, 0);
  EXPECT_EQ(five.boolean, 2);

  // '*' is added on both sides only when the text has none; an empty text stays empty.
  EXPECT_EQ(wrapWildcards(u"wall"), String(u"*wall*"));
  EXPECT_EQ(wrapWildcards(u"wa*"), String(u"wa*"));
  EXPECT_EQ(wrapWildcards(u""), String());

  // Switching to Match keeps the very same compiled pattern, and after NotMatch a pattern is still
  // present.
  Name n;
  n.setValue(u"x");
  const boost::wregex* before = n.pattern.get();
  n.setOperation(Match);
  EXPECT_EQ(n.pattern.get(), before);
  n.setOperation(NotMatch);
  EXPECT_TRUE(n.pattern);
  EXPECT_EQ(n.operation, NotMatch);
}

// A rule that counts its own destruction in a counter owned by the test.
struct Counted : Predicate {
  explicit Counted(int& n) : count(n) {}
  ~Counted() override { ++count; }
  int& count;
};

// Destroying a Selector deletes every rule in its include and exclude, nested ones too, and passes
// over a null child. Bool::clear deletes the children and empties the list.
TEST(RuleModel, DestroyingDeletesTheSubtree) {
  int deleted = 0;
  {
    Selector s;
    auto inner = std::make_unique<Bool>(true);
    inner->children.push_back(std::make_unique<Counted>(deleted));
    inner->children.push_back(nullptr);
    s.include.children.push_back(std::move(inner));
    s.exclude.children.push_back(std::make_unique<Counted>(deleted));
  }
  EXPECT_EQ(deleted, 2);
  Bool b(false);
  b.children.push_back(std::make_unique<Counted>(deleted));
  b.clear();
  EXPECT_EQ(deleted, 3);
  EXPECT_TRUE(b.children.empty());
}

}  // namespace

namespace {

// Equal allows a small tolerance: 0.200004 equals 0,2 but 0.20002 does not, and 1e-05 does not
// equal 0. A NaN fails every comparison, NotEqual included, and passes only Any. Match and
// NotMatch never pass a number test.
TEST(RuleModel, NumberAndBooleanComparisons) {
  struct Case { Operation op; const char16_t* value; double x; bool expected; };
  const double nan = std::nan("");
  const Case cases[] = {
      {Equal, u"0", 1e-05, false}, {NotEqual, u"0", 1e-05, true},  // exactly the opposite of Equal
      {Equal, u"0,2", 0.200004, true}, {NotEqual, u"0,2", 0.200004, false}, {Equal, u"0,2", 0.20002, false},
      {Greater, u"1", 2, true}, {GreaterEqual, u"1", 1, true}, {Lower, u"1", 1, false}, {LowerEqual, u"1", 1, true},
      {Equal, u"1", nan, false}, {NotEqual, u"1", nan, false}, {Greater, u"1", nan, false}, {Any, u"1", nan, true},
      {Match, u"1", 1, false}, {NotMatch, u"1", 1, false},
  };
  for (const auto& c : cases) {
    Entity e;
    e.setValue(c.value);
    e.operation = c.op;
    EXPECT_EQ(e.testNumber(c.x), c.expected) << operationName(c.op).toUtf8() << " " << c.x;
  }
  // A value that reads as neither yes nor no passes Equal whatever the flag, as Any always does;
  // Match never passes a boolean test.
  struct BoolCase { Operation op; const char16_t* value; bool b; bool expected; };
  const BoolCase bools[] = {
      {Equal, u"yes", true, true}, {Equal, u"no", true, false}, {NotEqual, u"no", true, true},
      {Any, u"x", false, true},    {Match, u"yes", true, false}, {Equal, u"maybe", false, true},
  };
  for (const auto& c : bools) {
    Entity e;
    e.setValue(c.value);
    e.operation = c.op;
    EXPECT_EQ(e.testBool(c.b), c.expected) << operationName(c.op).toUtf8() << " " << String(c.value).toUtf8();
  }
}

}  // namespace
