// Selection rules: a tree of predicates that decides for a model element whether it passes.
// Leaves compare one text or value of the element with the user's value, or test an id list;
// Bool nodes combine their children; a Selector is the root of a report's selection.
#pragma once
#include <cfloat>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include <boost/regex.hpp>

#include <System.hpp>

#include "selection/color.h"
#include "shell/xml_object.h"

namespace objects {
class Value;
}

namespace predicate {

enum class Kind : int {
  None = 0,
  Entity = 1,
  SimpleProperty = 2,
  Property = 3,
  Name = 4,
  Description = 5,
  PropertyName = 6,
  PropertyValue = 7,
  PropertySet = 8,
  Material = 9,
  Selector = 10,
  Include = 11,
  Exclude = 12,
  And = 13,
  Or = 14,
  List = 15,
  Classification = 16,
  ClassificationName = 17,
  ClassificationReference = 18,
};

enum Operation : std::int32_t {
  Any = 0,
  Equal = 1,
  NotEqual = 2,
  Match = 3,
  NotMatch = 4,
  Greater = 5,
  GreaterEqual = 6,
  Lower = 7,
  LowerEqual = 8,
};

enum SelectorMode : std::int32_t { All = 0, Active = 1, Selected = 2, Visible = 3 };

String kindName(int kind);
int kindFromName(const String& name);
String operationName(int operation);
Operation operationFromName(const String& name);
String selectorModeName(int mode);
SelectorMode selectorModeFromName(const String& name);

class Predicate : public virtual xml::Interface {
 public:
  Predicate() = default;
  Predicate(const Predicate&) = delete;
  Predicate& operator=(const Predicate&) = delete;
  ~Predicate() override = default;

  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  String tagName() const override { return kindName(static_cast<int>(kind())); }
  virtual Kind kind() const { return Kind::None; }
  // With shallow set only this node counts; otherwise a combining node needs an effective member.
  virtual bool isEffective(bool shallow) const;
  // The class's own test, without the negation.
  virtual bool test(std::uint64_t id) const;

  // The test, inverted when the negation is set.
  static bool matches(const Predicate& p, std::uint64_t id) { return p.test(id) != p.negation; }

  // A deep copy: same kind, fields, children and parts (a pattern only where this has one).
  std::unique_ptr<Predicate> clone() const;
  // Copies this predicate's fields into another of the same class.
  virtual void copyTo(Predicate& other) const;

  bool negation = false;
  Color color;
  bool active = true;
};

class PredicateWithValue : public Predicate {
 public:
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  void copyTo(Predicate& other) const override;
  virtual bool isNameTest() const { return true; }

  void setValue(const String& text);
  void setOperation(Operation op);
  void compilePattern();

  bool testText(const String& text) const;
  bool testValue(const objects::Value& v) const;
  bool testNumber(double x) const;
  bool testBool(bool b) const;
  bool matchPattern(const String& text) const;

  std::unique_ptr<boost::wregex> pattern;
  Operation operation = Any;
  String value;
  double number = DBL_MAX;  // DBL_MAX: the value is no number
  std::int32_t boolean = 2;  // 0 false, 1 true, 2 neither

 protected:
  explicit PredicateWithValue(Operation op) : operation(op) {}
};

#define CARBONET_VALUE_PREDICATE(Class, op, Test)                 \
  class Class : public PredicateWithValue {                       \
   public:                                                        \
    Class() : PredicateWithValue(op) {}                           \
    Kind kind() const override { return Kind::Class; }            \
    Test                                                          \
  };
#define CARBONET_OWN_TEST bool test(std::uint64_t id) const override;
CARBONET_VALUE_PREDICATE(Entity, Equal, CARBONET_OWN_TEST)
CARBONET_VALUE_PREDICATE(Name, Match, CARBONET_OWN_TEST)
CARBONET_VALUE_PREDICATE(Description, Match, CARBONET_OWN_TEST)
CARBONET_VALUE_PREDICATE(Material, Equal, CARBONET_OWN_TEST)
CARBONET_VALUE_PREDICATE(PropertyName, Equal, )
CARBONET_VALUE_PREDICATE(PropertySet, Any, )
CARBONET_VALUE_PREDICATE(ClassificationName, Equal, )
CARBONET_VALUE_PREDICATE(ClassificationReference, Match, )
CARBONET_VALUE_PREDICATE(PropertyValue, Any, bool isNameTest() const override { return false; })
#undef CARBONET_OWN_TEST
#undef CARBONET_VALUE_PREDICATE

class SimpleProperty : public PredicateWithValue {
 public:
  SimpleProperty() : PredicateWithValue(Equal) {}
  Kind kind() const override { return Kind::SimpleProperty; }
  bool isNameTest() const override { return false; }
  bool test(std::uint64_t id) const override;
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  void copyTo(Predicate& other) const override;

  String name;
};

class Multi : public Predicate {
 public:
  ~Multi() override { clear(); }
  bool isEffective(bool shallow) const override;
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  void copyTo(Predicate& other) const override;
  void clear() { children.clear(); }

  std::vector<std::unique_ptr<Predicate>> children;
};

class Bool : public Multi {
 public:
  explicit Bool(bool isAnd = false) : isAnd(isAnd) {}
  Kind kind() const override { return isAnd ? Kind::And : Kind::Or; }
  bool test(std::uint64_t id) const override;
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  void copyTo(Predicate& other) const override;

  bool isAnd;
};

class Include : public Bool {
 public:
  // An Or over one Entity rule of operation Any: every element.
  Include();
  Kind kind() const override { return Kind::Include; }
};

class Exclude : public Bool {
 public:
  Kind kind() const override { return Kind::Exclude; }
};

class List : public Predicate {
 public:
  Kind kind() const override { return Kind::List; }
  bool test(std::uint64_t id) const override { return ids.count(id) != 0; }
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  void copyTo(Predicate& other) const override;

  std::unordered_set<std::uint64_t> ids;
};

class Property : public Predicate {
 public:
  Kind kind() const override { return Kind::Property; }
  bool isEffective(bool shallow) const override;
  bool test(std::uint64_t id) const override;
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  void copyTo(Predicate& other) const override;

  PropertyName namePart;
  PropertyValue valuePart;
  PropertySet setPart;
};

class Classification : public Predicate {
 public:
  Kind kind() const override { return Kind::Classification; }
  bool isEffective(bool shallow) const override;
  bool test(std::uint64_t id) const override;
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  void copyTo(Predicate& other) const override;

  ClassificationName namePart;
  ClassificationReference referencePart;
};

// The root of a report's selection; named and identified as a stored library object.
class Selector : public Predicate, public library::Object {
 public:
  Kind kind() const override { return Kind::Selector; }
  bool test(std::uint64_t id) const override;
  // A read that fails on a value leaves the selector as it was.
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  String tagName() const override { return u"Selector"; }
  bool isSet() const override { return true; }
  void copyTo(Predicate& other) const override;
  // A new default Selector, owned by the caller.
  Selector* create() const override { return new Selector(); }

  SelectorMode mode = All;
  Include include;
  Exclude exclude;
  List list;
};

// A new predicate of the kind, owned by the caller; none for a kind above 18.
Predicate* create(int kind);
// The value read as an arithmetic expression; DBL_MAX when it is none. The empty text is 0.
double parseNumber(const String& text);
// "*" + text + "*" when the text is not empty and holds no "*".
String wrapWildcards(const String& text);

}  // namespace predicate
