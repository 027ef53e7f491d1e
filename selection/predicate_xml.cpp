// The XML of selection rules, and their deep copies.
#include <string>

#include "selection/predicate.h"

namespace predicate {

namespace {

// An unsigned 64-bit decimal number; a text that is not one reads as 0.
std::uint64_t toId(const String& text) {
  std::u16string s = text.Trim().str();
  // Texts over 20 digits are 0 at once, before any arithmetic.
  if (s.empty() || s.size() > 20) return 0;
  std::uint64_t v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return 0;
    std::uint64_t d = static_cast<std::uint64_t>(c - u'0');
    // Checks for overflow before the multiply: with v = 1844674407370955161, d = 5 passes (giving
    // UINT64_MAX), but d = 6 exceeds (UINT64_MAX - 6) / 10 = 1844674407370955160 and reads as 0.
    if (v > (UINT64_MAX - d) / 10) return 0;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

// --- save and load ---

void Predicate::save(xml::Node node) const {
  // Only non-default flags are written. load leaves a field untouched when its attribute is
  // absent, so it relies on the object's defaults.
  if (negation) xml::setAttribute(node, "Negation", true);
  if (!active) xml::setAttribute(node, "Active", false);
  xml::writeChild(color, node);
}

void Predicate::load(xml::Node node) {
  if (xml::hasAttribute(node, "Negation")) negation = xml::toBool(xml::attribute(node, "Negation"));
  if (xml::hasAttribute(node, "Active")) active = xml::toBool(xml::attribute(node, "Active"));
  xml::readChild(color, node);
}

void PredicateWithValue::save(xml::Node node) const {
  Predicate::save(node);
  xml::setAttribute(node, "Operation", operationName(operation));
  xml::setText(xml::addChild(node, u"Value"), value);
}

void PredicateWithValue::load(xml::Node node) {
  Predicate::load(node);
  if (xml::hasAttribute(node, "Operation")) operation = operationFromName(xml::attribute(node, "Operation"));
  // A text-only element holds the value itself; otherwise the first Value child is used, and with
  // neither the value stays as it was.
  if (xml::isTextElement(node)) {
    setValue(xml::text(node));
  } else if (xml::Node v = xml::firstChild(node, u"Value")) {
    setValue(xml::text(v));
  }
}

void SimpleProperty::save(xml::Node node) const {
  PredicateWithValue::save(node);
  xml::setAttribute(node, "Name", name);
}

void SimpleProperty::load(xml::Node node) {
  PredicateWithValue::load(node);
  if (xml::hasAttribute(node, "Name")) name = xml::attribute(node, "Name");
}

void Multi::save(xml::Node node) const {
  Predicate::save(node);
  // Null children are skipped, so a later load reads back only the real ones.
  for (const auto& child : children)
    if (child) xml::writeChild(*child, node);
}

namespace {

// Rules read from a document nest at most this deep; the count is of the rules being read on
// this thread, so a rule inside a selector inside a rule counts every level.
constexpr int kMaxRuleDepth = 256;
// thread_local, so reads on different threads count their nesting separately.
thread_local int ruleDepth = 0;

// The depth is checked before the increment, so a throwing constructor leaves the count unchanged.
// The destructor runs for each level that did count, even when a nested load throws.
struct RuleLevel {
  RuleLevel() {
    if (ruleDepth >= kMaxRuleDepth)
      throw EXmlError(u"The selection rules are nested deeper than " + IntToStr(kMaxRuleDepth) + u" levels.");
    ++ruleDepth;
  }
  ~RuleLevel() { --ruleDepth; }
  RuleLevel(const RuleLevel&) = delete;
  RuleLevel& operator=(const RuleLevel&) = delete;
};

}  // namespace

void Multi::load(xml::Node node) {
  RuleLevel level;
  // The children are read aside; a read that fails leaves the rule as it was.
  const bool oldNegation = negation, oldActive = active;
  const Color oldColor = color;
  std::vector<std::unique_ptr<Predicate>> fresh;
  try {
    Predicate::load(node);
    for (xml::Node child = xml::firstElement(node); child; child = xml::nextElement(child)) {
      // Elements of unknown kind (0), and kinds that create rejects, are skipped silently.
      int k = kindFromName(xml::nodeName(child));
      if (k == 0) continue;
      std::unique_ptr<Predicate> p(create(k));
      if (!p) continue;
      p->load(child);
      fresh.push_back(std::move(p));
    }
  } catch (...) {
    negation = oldNegation;
    active = oldActive;
    color = oldColor;
    throw;
  }
  // The children are replaced only after every child has loaded; on failure the old children stay
  // and the flags and colour are restored.
  children.swap(fresh);
}

void Bool::save(xml::Node node) const {
  Multi::save(node);
  xml::setAttribute(node, "Type", String(isAnd ? u"And" : u"Or"));
}

void Bool::load(xml::Node node) {
  Multi::load(node);
  // Any Type other than exactly "And" makes the rule an Or. If Multi::load throws, isAnd stays as
  // it was.
  if (xml::hasAttribute(node, "Type")) isAnd = xml::attribute(node, "Type") == u"And";
}

void Property::save(xml::Node node) const {
  Predicate::save(node);
  xml::writeChild(namePart, node);
  xml::writeChild(valuePart, node);
  xml::writeChild(setPart, node);
}

void Property::load(xml::Node node) {
  Predicate::load(node);
  xml::readChild(namePart, node);
  xml::readChild(valuePart, node);
  xml::readChild(setPart, node);
}

void Classification::save(xml::Node node) const {
  Predicate::save(node);
  xml::writeChild(namePart, node);
  xml::writeChild(referencePart, node);
}

void Classification::load(xml::Node node) {
  Predicate::load(node);
  xml::readChild(namePart, node);
  xml::readChild(referencePart, node);
}

void List::save(xml::Node node) const {
  Predicate::save(node);
  for (std::uint64_t id : ids) xml::setText(xml::addChild(node, u"Id"), UIntToStr(id));
}

void List::load(xml::Node node) {
  Predicate::load(node);
  // The old ids are dropped first. An Id whose text is not a number adds 0.
  ids.clear();
  for (xml::Node child = xml::firstChild(node, u"Id"); child; child = xml::nextElement(child, u"Id"))
    ids.insert(toId(xml::text(child)));
}

void Selector::save(xml::Node node) const {
  Predicate::save(node);
  xml::setAttribute(node, "Guid", GUIDToString(guid));
  xml::setAttribute(node, "Name", name);
  xml::setAttribute(node, "Mode", selectorModeName(mode));
  xml::writeChild(include, node);
  xml::writeChild(exclude, node);
  xml::writeChild(list, node);
}

void Selector::load(xml::Node node) {
  // Read into a copy; only a read that went through replaces what this selector holds.
  std::unique_ptr<Predicate> copy = clone();
  auto& fresh = static_cast<Selector&>(*copy);
  fresh.Predicate::load(node);
  if (xml::hasAttribute(node, "Guid")) fresh.guid = xml::toGuid(xml::attribute(node, "Guid"));
  if (xml::hasAttribute(node, "Name")) fresh.name = xml::attribute(node, "Name");
  if (xml::hasAttribute(node, "Mode")) fresh.mode = selectorModeFromName(xml::attribute(node, "Mode"));
  xml::readChild(fresh.include, node);
  xml::readChild(fresh.exclude, node);
  xml::readChild(fresh.list, node);
  fresh.copyTo(*this);
}

// --- copies ---

std::unique_ptr<Predicate> Predicate::clone() const {
  // The object is created by kind; when create gives nothing, a plain Predicate gets only the base
  // fields. The virtual copyTo then copies whatever this object's class holds.
  std::unique_ptr<Predicate> p(create(static_cast<int>(kind())));
  if (!p) p = std::make_unique<Predicate>();
  copyTo(*p);
  return p;
}

void Predicate::copyTo(Predicate& other) const {
  other.negation = negation;
  other.color = color;
  other.active = active;
}

void PredicateWithValue::copyTo(Predicate& other) const {
  Predicate::copyTo(other);
  auto& o = static_cast<PredicateWithValue&>(other);
  o.operation = operation;
  o.value = value;
  o.number = number;
  o.boolean = boolean;
  // The compiled pattern is not shared: the target compiles its own from the value just copied, or
  // drops its old one.
  if (pattern) o.compilePattern(); else o.pattern.reset();
}

void SimpleProperty::copyTo(Predicate& other) const {
  PredicateWithValue::copyTo(other);
  static_cast<SimpleProperty&>(other).name = name;
}

void Multi::copyTo(Predicate& other) const {
  Predicate::copyTo(other);
  auto& o = static_cast<Multi&>(other);
  // The target's old children are cleared first. Each child is cloned deeply, and null children
  // stay null.
  o.clear();
  for (const auto& child : children) o.children.push_back(child ? child->clone() : nullptr);
}

void Bool::copyTo(Predicate& other) const {
  Multi::copyTo(other);
  static_cast<Bool&>(other).isAnd = isAnd;
}

void List::copyTo(Predicate& other) const {
  Predicate::copyTo(other);
  static_cast<List&>(other).ids = ids;
}

void Property::copyTo(Predicate& other) const {
  Predicate::copyTo(other);
  auto& o = static_cast<Property&>(other);
  namePart.copyTo(o.namePart);
  valuePart.copyTo(o.valuePart);
  setPart.copyTo(o.setPart);
}

void Classification::copyTo(Predicate& other) const {
  Predicate::copyTo(other);
  auto& o = static_cast<Classification&>(other);
  namePart.copyTo(o.namePart);
  referencePart.copyTo(o.referencePart);
}

void Selector::copyTo(Predicate& other) const {
  Predicate::copyTo(other);
  auto& o = static_cast<Selector&>(other);
  o.name = name;
  o.guid = guid;
  // created and flag are copied here although save never writes them.
  o.created = created;
  o.flag = flag;
  o.mode = mode;
  include.copyTo(o.include);
  exclude.copyTo(o.exclude);
  list.copyTo(o.list);
}

}  // namespace predicate
