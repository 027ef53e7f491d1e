// The report table's values: texts, order and the appends the cell fillers use; the row count.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include <SysUtils.hpp>

#include "exporter/table.h"

namespace {

using xls::Value;

// Sets the global decimal separator for its scope and restores the old one on destruction, so
// later tests are not affected.
struct DecimalSeparator {
  explicit DecimalSeparator(char16_t c) : old(FormatSettings.DecimalSeparator) { FormatSettings.DecimalSeparator = c; }
  ~DecimalSeparator() { FormatSettings.DecimalSeparator = old; }
  char16_t old;
};

// Helpers that build a Value of each kind.
Value text(const char16_t* t) {
  Value v;
  v.setText(t);
  return v;
}
Value number(double x) {
  Value v;
  v.setNumber(x);
  return v;
}
Value boolean(bool b) {
  Value v;
  v.setBool(b);
  return v;
}

// Numbers are shown rounded to six decimals without trailing zeros, booleans as "yes" or "no", and
// an empty Value as an empty text.
TEST(ReportValue, Texts) {
  EXPECT_EQ(number(2.5).toText(), u"2.5");
  EXPECT_EQ(number(0.1234567).toText(), u"0.123457");
  EXPECT_EQ(number(-3).toText(), u"-3");
  EXPECT_EQ(boolean(true).toText(), u"yes");
  EXPECT_EQ(boolean(false).toText(), u"no");
  EXPECT_EQ(Value().toText(), u"");
  EXPECT_EQ(text(u"x").toText(), u"x");
  // Past 1.8e302 too, up to the largest double.
  EXPECT_EQ(number(1.8e303).toText(), u"1.8E303");
  // The largest double prints with 15 significant digits.
  EXPECT_EQ(number(-1.7976931348623157e308).toText(), u"-1.79769313486232E308");
  EXPECT_FALSE(number(1e303).sameAs(number(2e303)));
  EXPECT_TRUE(number(1e303).sameAs(number(1e303)));
  // Two different numbers become a text joined by "; ".
  Value joined = number(1e303);
  joined.appendNumber(2e303);
  EXPECT_EQ(joined.toText(), u"1E303; 2E303");
  // The comma applies from here to the end of the test, so only the last expectation uses it.
  DecimalSeparator comma(u',');
  EXPECT_EQ(number(2.5).toText(), u"2,5");
}

// Appending a value equal to the current one keeps it. Anything else joins the two as text with ";
// ", or with a space for a unit, and an empty Value simply takes the appended one. Booleans keep 1
// in the number field.
TEST(ReportValue, AppendsKeepEqualValuesAndJoinOthers) {
  struct Case {
    const char* what;
    Value start;
    std::function<void(Value&)> append;
    Value::Type type;
    const char16_t* text;
    double number;
  };
  const Case cases[] = {
      {"none takes a text", Value(), [](Value& v) { v.appendText(u"x"); }, Value::Text, u"x", 0},
      {"an equal text stays", text(u"x"), [](Value& v) { v.appendText(u"x"); }, Value::Text, u"x", 0},
      {"only the whole text counts", text(u"x; y"), [](Value& v) { v.appendText(u"x"); }, Value::Text, u"x; y; x", 0},
      {"none takes a boolean", Value(), [](Value& v) { v.appendBool(true); }, Value::Boolean, u"", 1},
      {"an equal boolean stays", boolean(true), [](Value& v) { v.appendBool(true); }, Value::Boolean, u"", 1},
      {"a boolean after a number", number(2), [](Value& v) { v.appendBool(true); }, Value::Text, u"2; yes", 0},
      {"a unit after a number", number(3.5), [](Value& v) { v.appendUnitText("m2"); }, Value::Text, u"3.5 m2", 0},
      {"none takes a unit", Value(), [](Value& v) { v.appendUnitText("m2"); }, Value::Text, u"m2", 0},
      {"none takes a number", Value(), [](Value& v) { v.appendNumber(4); }, Value::Number, u"", 4},
      {"equal after rounding", number(0.1234561), [](Value& v) { v.appendNumber(0.1234564); }, Value::Number, u"", 0.1234561},
      {"two numbers", number(1), [](Value& v) { v.appendNumber(2.25); }, Value::Text, u"1; 2.25", 0},
      {"a number after a text", text(u"a"), [](Value& v) { v.appendNumber(0.1234567); }, Value::Text, u"a; 0.123457", 0},
  };
  // Each case copies its start value, so the cases cannot affect one another.
  for (const auto& c : cases) {
    Value v = c.start;
    c.append(v);
    EXPECT_EQ(v.type, c.type) << c.what;
    EXPECT_EQ(v.text, c.text) << c.what;
    EXPECT_EQ(v.number, c.number) << c.what;
  }
}

// Texts compare without regard to case ("a" < "B" < "c"), and an empty Value is equivalent to an
// empty text.
TEST(ReportValue, OrderIsAStrictWeakOrder) {
  auto equivalent = [](const Value& a, const Value& b) { return !(a < b) && !(b < a); };
  EXPECT_TRUE(equivalent(Value(), text(u"")));
  EXPECT_TRUE(text(u"") < text(u"a"));
  EXPECT_TRUE(text(u"a") < text(u"B"));
  EXPECT_TRUE(text(u"B") < text(u"c"));
  EXPECT_TRUE(number(9) < number(10));
  EXPECT_TRUE(boolean(false) < boolean(true));
  // Numbers before booleans before texts, so that "10" < "9" as texts cannot break the order.
  EXPECT_TRUE(number(10) < text(u"9"));
  EXPECT_TRUE(number(9) < text(u"9"));
  EXPECT_FALSE(text(u"9") < number(10));
  EXPECT_TRUE(number(1e9) < boolean(false));
  EXPECT_TRUE(boolean(true) < text(u""));
  // Every pair of a mixed set agrees with a transitive order: a set keeps them all, sorted.
  std::vector<Value> mixed = {text(u"9"), number(10), number(9), text(u"10"), boolean(true), Value(), number(-1)};
  // The set drops any element equivalent to one it already holds; here it keeps all seven, so no
  // two of them are equivalent.
  std::set<Value> sorted(mixed.begin(), mixed.end());
  EXPECT_EQ(sorted.size(), mixed.size() - 0);
  for (auto a = sorted.begin(); a != sorted.end(); ++a)
    for (auto b = std::next(a); b != sorted.end(); ++b) EXPECT_TRUE(*a < *b && !(*b < *a));
}

// rowCount counts nested rows as well as top-level ones. A count of 0 is not cached, but a nonzero
// count is, and it stays until clear().
TEST(ReportSheet, RowCountCountsEveryRowOnceAndClearResets) {
  xls::Sheet sheet;
  EXPECT_EQ(sheet.rowCount(), 0);
  auto* group = new xls::Row(2);
  sheet.root.addLastChild(group);
  EXPECT_EQ(sheet.rowCount(), 1);  // not cached while 0
  group->addLastChild(new xls::Row(2));
  group->addLastChild(new xls::Row(2));
  EXPECT_EQ(sheet.rowCount(), 1);  // cached
  // clear() resets the cached count: the fresh tree of a row and its child counts 2.
  sheet.clear();
  sheet.root.addLastChild(new xls::Row(2));
  sheet.root.firstChild->addLastChild(new xls::Row(2));
  EXPECT_EQ(sheet.rowCount(), 2);
  sheet.name = u"kept";
  sheet.root.cells.resize(3);
  // clear() keeps the name but empties the root's cells and children.
  sheet.clear();
  EXPECT_EQ(sheet.name, u"kept");
  EXPECT_TRUE(sheet.root.cells.empty());
  EXPECT_EQ(sheet.root.firstChild, nullptr);
}

}  // namespace
