/*
 * Implements the predicate tree's name tables, the parsing of values, and the effectiveness and
 * test rules of its combining nodes. Each time setValue changes a value predicate's text, it
 * derives from it a number, a truth value and a compiled wildcard pattern. Bool nodes test their
 * effective children through Predicate::matches, so each child's negation applies. A Selector
 * passes an element that its Include passes and its Exclude does not. create builds a predicate
 * from its kind number.
 */
#include "selection/predicate.h"

#include <windows.h>

#include "selection/interpret.h"
#include "selection/pattern.h"

namespace predicate {

namespace {

// Indexed by kind number; kindName checks the range, so the empty first entry is never returned.
const char16_t* const kKindNames[] = {
    u"",      u"Entity",   u"SimpleProperty", u"Property", u"Name", u"Description", u"Name",
    u"Value", u"Set",      u"Material",       u"Selector", u"Include", u"Exclude",  u"Bool",
    u"Bool",  u"List",     u"Classification", u"ClassificationName", u"ClassificationReference"};

const char16_t* const kOperationNames[] = {u"Any",     u"Equal",        u"NotEqual", u"Match",     u"NotMatch",
                                           u"Greater", u"GreaterEqual", u"Lower",    u"LowerEqual"};

const char16_t* const kModeNames[] = {u"All", u"Active", u"Selected", u"Visible"};

// Compares under the user's locale; a comparison that fails counts as unequal.
bool localeEquals(const String& a, const String& b, bool ignoreCase) {
  return CompareStringW(LOCALE_USER_DEFAULT, ignoreCase ? NORM_IGNORECASE : 0, a.c_str(), a.Length(), b.c_str(),
                        b.Length()) == CSTR_EQUAL;
}

}  // namespace

String kindName(int kind) {
  if (kind < 1 || kind > 18) return String();
  return kKindNames[kind];
}

int kindFromName(const String& name) {
  static const std::pair<const char16_t*, int> table[] = {
      {u"Entity", 1},    {u"SimpleProperty", 2}, {u"Property", 3},        {u"Name", 4},
      {u"Description", 5}, {u"Material", 9},     {u"Bool", 14},           {u"Selector", 10},
      {u"Include", 11},  {u"Exclude", 12},       {u"List", 15},           {u"Classification", 16},
      {u"ClassificationName", 17}, {u"ClassificationReference", 18}};
  // Names shared by two kinds map to one of them, "Name" to 4 and "Bool" to 14; an unknown name
  // gives 0.
  for (const auto& [text, kind] : table)
    if (name == text) return kind;
  return 0;
}

String operationName(int operation) {
  if (operation < 0 || operation > 8) return String();
  return kOperationNames[operation];
}

Operation operationFromName(const String& name) {
  for (int i = 0; i <= 8; ++i)
    if (name == kOperationNames[i]) return static_cast<Operation>(i);
  return Any;
}

String selectorModeName(int mode) {
  if (mode < 0 || mode > 3) return String();
  return kModeNames[mode];
}

SelectorMode selectorModeFromName(const String& name) {
  for (int i = 0; i <= 3; ++i)
    if (name == kModeNames[i]) return static_cast<SelectorMode>(i);
  return All;
}

// For example, "2*3" gives 6, while "abc" fails as an undefined variable and gives DBL_MAX.
double parseNumber(const String& text) {
  double v = 0;
  return evaluateExpression(text, v) ? v : DBL_MAX;
}

String wrapWildcards(const String& text) {
  // Pos counts from 1 and answers 0 when absent: "wall" becomes "*wall*", while "wa*" stays as it
  // is.
  if (text.IsEmpty() || text.Pos(u"*") > 0) return text;
  return u"*" + text + u"*";
}

bool Predicate::isEffective(bool shallow) const {
  if (shallow) return active;
  return kind() != Kind::None && active;
}

bool Predicate::test(std::uint64_t) const { return true; }

void PredicateWithValue::setValue(const String& text) {
  // An unchanged text keeps the derived fields and the compiled pattern.
  if (text.str() == value.str()) return;
  value = text;
  number = parseNumber(text);
  // Digits compare exactly and words ignore case: "Yes" gives 1, "No" gives 0, and "2" gives
  // neither.
  if (localeEquals(text, u"1", false) || localeEquals(text, u"true", true) || localeEquals(text, u"yes", true))
    boolean = 1;
  else if (localeEquals(text, u"0", false) || localeEquals(text, u"false", true) || localeEquals(text, u"no", true))
    boolean = 0;
  else
    boolean = 2;
  compilePattern();
}

void PredicateWithValue::setOperation(Operation op) {
  if (op == operation) return;
  operation = op;
  compilePattern();
}

void PredicateWithValue::compilePattern() {
  // A case-insensitive wildcard pattern of the wrapped value, with no anchor added; reset frees
  // the previous pattern.
  pattern.reset(makePatternRegex(wrapWildcards(value), false, false, false, AsIs));
}

// When shallow is false, a combining node with no effective child is not effective.
bool Multi::isEffective(bool shallow) const {
  bool own = kind() != Kind::None && active;
  if (shallow || !own) return own;
  for (const auto& child : children)
    if (child && child->isEffective(false)) return true;
  return false;
}

// Null and ineffective children are skipped. And stops at the first failure, Or at the first pass;
// with no effective child, And passes and Or fails.
bool Bool::test(std::uint64_t id) const {
  for (const auto& child : children) {
    if (!child || !child->isEffective(false)) continue;
    bool m = matches(*child, id);
    if (!isAnd && m) return true;
    if (isAnd && !m) return false;
  }
  return isAnd;
}

Include::Include() {
  auto any = std::make_unique<Entity>();
  any->setOperation(Any);
  children.push_back(std::move(any));
}

// The kind is never None here, so only active counts for this node; the deep test also needs at
// least one effective part.
bool Property::isEffective(bool shallow) const {
  bool own = active;
  if (shallow || !own) return own;
  return namePart.isEffective(false) || valuePart.isEffective(false) || setPart.isEffective(false);
}

bool Classification::isEffective(bool shallow) const {
  bool own = active;
  if (shallow || !own) return own;
  return namePart.isEffective(false) || referencePart.isEffective(false);
}

// The default Exclude, with its negation unset, is an Or without children, so it fails every
// element and excludes nothing.
bool Selector::test(std::uint64_t id) const { return matches(include, id) && !matches(exclude, id); }

// Kinds 13 and 14 both build a Bool, as And and as Or; any number outside 0 to 18 gives null.
Predicate* create(int kind) {
  switch (kind) {
    case 0: return new Predicate();
    case 1: return new Entity();
    case 2: return new SimpleProperty();
    case 3: return new Property();
    case 4: return new Name();
    case 5: return new Description();
    case 6: return new PropertyName();
    case 7: return new PropertyValue();
    case 8: return new PropertySet();
    case 9: return new Material();
    case 10: return new Selector();
    case 11: return new Include();
    case 12: return new Exclude();
    case 13: return new Bool(true);
    case 14: return new Bool(false);
    case 15: return new List();
    case 16: return new Classification();
    case 17: return new ClassificationName();
    case 18: return new ClassificationReference();
    default: return nullptr;
  }
}

}  // namespace predicate
