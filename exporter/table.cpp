/*
 * Gives report values their text, order, merging and equality, and lets a sheet count and drop its
 * rows. Numbers are rounded to 6 decimals when shown, appended or tested by sameAs, so 0.1 + 0.2
 * is sameAs 0.3. operator< takes them unrounded.
 */
#include "exporter/table.h"

#include <windows.h>

#include <cmath>

#include <SysUtils.hpp>

#include "common/base/buffers.h"

namespace xls {

namespace {

String numberText(double x) { return FloatToStr(roundToDecimals(x, 6)); }

// 0 numbers, 1 booleans, 2 texts and none.
int typeClass(Value::Type t) { return t == Value::Number ? 0 : t == Value::Boolean ? 1 : 2; }

}  // namespace

String Value::toText() const {
  switch (type) {
    case Text: return text;
    case Number: return numberText(number);
    case Boolean: return number != 0 ? u"yes" : u"no";
    default: return String();
  }
}

bool Value::operator<(const Value& other) const {
  const int ca = typeClass(type), cb = typeClass(other.type);
  if (ca != cb) return ca < cb;
  switch (ca) {
    case 0:
      // NaN sorts before every other number and two NaNs are equal, which keeps the order strict
      // and weak.
      if (std::isnan(number) || std::isnan(other.number)) return std::isnan(number) && !std::isnan(other.number);
      return number < other.number;
    case 1: return (number != 0) < (other.number != 0);
    default: {
      // A none value reads as the empty text, so none and "" are equal in this order.
      const String& a = type == Text ? text : String();
      const String& b = other.type == Text ? other.text : String();
      return CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), a.Length(), b.c_str(), b.Length()) == CSTR_LESS_THAN;
    }
  }
}

void Value::appendText(const String& t) {
  if (type == None) return setText(t);
  // Only the whole text is checked: appending "a" to "a" keeps "a", but appending "a" to "a; b"
  // gives "a; b; a".
  if (type == Text && text == t) return;
  setText(toText() + u"; " + t);
}

void Value::appendBool(bool b) {
  if (type == None) return setBool(b);
  if (type == Boolean && (number != 0) == b) return;
  setText(toText() + u"; " + (b ? u"yes" : u"no"));
}

void Value::appendUnitText(const AnsiString& unit) {
  const String u(unit);
  if (type == None) return setText(u);
  if (type == Text && text == u) return;
  setText(toText() + u" " + u);
}

void Value::appendNumber(double x) {
  if (type == None) return setNumber(x);
  const double r = roundToDecimals(x, 6);
  // Example: 1.0000001 appended to 1 changes nothing, as both round to 1.
  if (type == Number && roundToDecimals(number, 6) == r) return;
  setText(toText() + u"; " + FloatToStr(r));
}

bool Value::sameAs(const Value& other) const {
  if (type != other.type) return false;
  switch (type) {
    case Text: return text == other.text;
    case Number: return roundToDecimals(number, 6) == roundToDecimals(other.number, 6);
    case Boolean: return (number != 0) == (other.number != 0);
    default: return true;
  }
}

int Sheet::rowCount() {
  // A count of 0 is taken to mean not yet counted, so an empty sheet counts again on each call;
  // clear resets the cache.
  if (rowCount_ != 0) return rowCount_;
  int n = 0;
  for (Smp_Node* r = root.firstChild; r; r = r->next()) ++n;
  rowCount_ = n;
  return n;
}

void Sheet::clear() {
  root.deleteChildren();
  root.cells.clear();
  root.label = Cell();
  root.summary = Cell();
  root.color = kNoColor;
  root.summaryRow = nullptr;
  root.spacerRow = nullptr;
  columns.clear();
  rowCount_ = 0;
}

}  // namespace xls
