// How each kind of rule decides for one model element.
#include "selection/predicate.h"

#include <cmath>
#include <memory>
#include <vector>

#include <SysUtils.hpp>
#include <windows.h>

#include "selection/shared_iterator.h"
#include "model/info.h"
#include "model/value.h"
#include "selection/pattern.h"
#include "shell/viewer_functions.h"

namespace predicate {

// The one classification iterator of the rules; the model load deletes it.
std::unique_ptr<classification::Iterator> sharedClassificationIterator;

namespace {

using objects::modelInfo;

// Both sides are lowered before comparing, so a record named "WIDTH" matches a rule name of
// "width".
bool namesEqualIgnoringCase(const WCHAR* a, const String& b) {
  return String(a).LowerCase().str() == b.LowerCase().str();
}

// Calls f(set name, record) for every property record of the element until f answers true.
template <class F>
bool anyProperty(std::uint64_t id, F f) {
  // The shared iterator of modelInfo is reloaded for this element on each call, so f must not walk
  // the properties of another element.
  property::FastIterator& it = modelInfo.propertyIterator;
  it.load(id);
  for (it.first(); !it.atEnd(); it.next())
    if (f(it.currentSetName(), it.current())) return true;
  return false;
}

objects::Value valueOf(const viewer::PropertySetData& r) {
  objects::Value v;
  v.assign(r.valueType, r.number, r.text);
  return v;
}

}  // namespace

bool PredicateWithValue::matchPattern(const String& text) const { return searchPattern(pattern.get(), text); }

// Equal and NotEqual compare in the user's locale, ignoring case, so "Wall" equals "WALL". Greater
// and the other ordered operations fail for every text.
bool PredicateWithValue::testText(const String& text) const {
  switch (operation) {
    case Any: return true;
    case Equal:
    case NotEqual: {
      bool eq = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), text.Length(), value.c_str(),
                               value.Length()) == CSTR_EQUAL;
      return operation == Equal ? eq : !eq;
    }
    case Match: return matchPattern(text);
    case NotMatch: return !matchPattern(text);
    default: return false;
  }
}

// Equal allows a difference below 1e-05: 2.000001 equals 2, but 2.0001 does not. The ordered
// comparisons are exact and false for NaN.
bool PredicateWithValue::testNumber(double x) const {
  double v = number;
  switch (operation) {
    case Any: return true;
    case Equal: return std::fabs(x - v) < 1e-05;
    // Exactly the opposite of Equal (NaN aside, which fails both).
    case NotEqual: return !std::isnan(x) && !std::isnan(v) && !(std::fabs(x - v) < 1e-05);
    case Greater: return x > v;
    case GreaterEqual: return x >= v;
    case Lower: return x < v;
    case LowerEqual: return x <= v;
    default: return false;
  }
}

// Only a stored boolean of 1 counts as true; any other value is tested as false.
bool PredicateWithValue::testBool(bool b) const {
  switch (operation) {
    case Any: return true;
    case Equal: return (boolean == 1) == b;
    case NotEqual: return (boolean == 1) != b;
    default: return false;
  }
}

// The numeric path is taken when the rule holds a number (not DBL_MAX) and does not use Match or
// NotMatch. Example: Greater 5 against the text "7" parses to 7 and passes; the text "abc" parses
// to DBL_MAX and falls to testText, which fails for Greater. Type -1 fails every operation except
// Any.
bool PredicateWithValue::testValue(const objects::Value& v) const {
  if (operation == Any) return true;
  if (v.type == -1) return false;
  if (operation != Match && operation != NotMatch && number != DBL_MAX) {
    if (v.type == 1 || v.type == 2 || v.type == 3) return testNumber(v.number);
    if (v.type == 0) {
      double x = parseNumber(v.text);
      return x != DBL_MAX ? testNumber(x) : testText(v.text);
    }
    return false;
  }
  // A type 3 value is tested as a boolean only when the rule holds 0 or 1; other numbers are
  // tested through their FloatToStr text.
  if ((boolean == 0 || boolean == 1) && v.type == 3) return testBool(v.number != 0);
  if (v.type == 0) return testText(v.text);
  if (v.type == 1 || v.type == 2 || v.type == 3) return testText(FloatToStr(v.number));
  return false;
}

bool Entity::test(std::uint64_t id) const { return testText(modelInfo.entityOf(id)); }
bool Name::test(std::uint64_t id) const { return testText(modelInfo.nameOf(id)); }
bool Description::test(std::uint64_t id) const { return testText(modelInfo.descriptionOf(id)); }

// The element matches when any material name passes testText; an element with no materials fails.
bool Material::test(std::uint64_t id) const {
  std::vector<viewer::Material3> records;
  viewer::readCountFirst(records, [&](viewer::Material3* buffer, int capacity) {
    return viewer::get_object_materials3(modelInfo.pluginId, id, buffer, capacity);
  });
  for (const auto& r : records)
    if (testText(String(r.name))) return true;
  return false;
}

// Every record whose name matches is tried, so one passing value among several sets is enough.
bool SimpleProperty::test(std::uint64_t id) const {
  return anyProperty(id, [&](const WCHAR*, const viewer::PropertySetData& r) {
    return namesEqualIgnoringCase(r.name, name) && testValue(valueOf(r));
  });
}

// Only parts that are effective count, and a rule with none matches nothing. All effective parts
// must pass on the same record: a name "Width" and a value over 5 need one record that has both.
bool Property::test(std::uint64_t id) const {
  bool byName = namePart.isEffective(false);
  bool byValue = valuePart.isEffective(false);
  bool bySet = setPart.isEffective(false);
  if (!byName && !byValue && !bySet) return false;
  return anyProperty(id, [&](const WCHAR* set, const viewer::PropertySetData& r) {
    if (byName && !namePart.testText(String(r.name))) return false;
    if (byValue && !valuePart.testValue(valueOf(r))) return false;
    if (bySet && !setPart.testText(String(set))) return false;
    return true;
  });
}

// The iterator is created on first use and then shared by every Classification rule. With neither
// part effective, every reference is skipped and the result is false. A reference without a
// classification tests the name part against empty text.
bool Classification::test(std::uint64_t id) const {
  bool byName = namePart.isEffective(false);
  bool byReference = referencePart.isEffective(false);
  if (!sharedClassificationIterator)
    sharedClassificationIterator = std::make_unique<classification::Iterator>(modelInfo.pluginId);
  classification::Iterator& it = *sharedClassificationIterator;
  for (it.start(id); !it.atEnd(); it.next()) {
    const viewer::ClassificationReference* ref = it.current();
    if (!ref || (!byName && !byReference)) continue;
    const viewer::Classification* c = it.currentClassification();
    if (byName && !namePart.testText(c ? classification::classificationText(*c) : String())) continue;
    if (byReference && !referencePart.testText(classification::referenceText(*ref))) continue;
    return true;
  }
  return false;
}

}  // namespace predicate
