// Values of the model: their texts and their order in value sets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <SysUtils.hpp>

#include "model/property.h"
#include "model/value.h"

namespace {

using objects::Value;

// Builds a Value through assign, so each test sees the type and text that assign derives from the
// number; the text defaults to null, which the table below shows gives an empty text for type 0.
Value make(int type, double number, const char16_t* text = nullptr) {
  Value v;
  v.assign(type, number, text);
  return v;
}

// One row of the text table: the three arguments given to assign and the text expected afterwards.
struct TextCase {
  int type;
  double number;
  const char16_t* text;
  const char16_t* expected;
};

TEST(ValueText, FollowsTheTypeAndTheUsersSeparator) {
  const TextCase cases[] = {
      {1, 1.23456789, nullptr, u"1.234568"}, {1, 2.5, nullptr, u"2.5"},        {1, 0.1234567, nullptr, u"0.123457"},
      {2, 7.9, nullptr, u"7"},
      {2, -7.9, nullptr, u"-7"},              {2, 1e12, nullptr, u"2147483647"}, {3, 1, nullptr, u"yes"},
      {3, 0, nullptr, u"no"},                 {3, -2, nullptr, u"yes"},         {0, 5, u"abc", u"abc"},
      {0, 5, nullptr, u""},                   {-1, 5, u"x", u""},
      // Past where six decimals can be told apart the number is its own text, never "INF".
      {1, 1e305, nullptr, u"1E305"},          {1, -1.7976931348623157e308, nullptr, u"-1.79769313486232E308"},
  };
  for (const auto& c : cases) {
    Value v = make(c.type, c.number, c.text);
    EXPECT_EQ(std::u16string(v.text), std::u16string(c.expected)) << "type " << c.type << " number " << c.number;
    EXPECT_EQ(v.type, c.type);
  }
  // A text keeps its number; none keeps it too.
  Value v = make(1, 4.5);
  v.assign(0, 9, u"t");
  EXPECT_EQ(v.number, 4.5);

  // FormatSettings is global, so it is copied first and restored afterwards; otherwise the comma
  // separator would reach later tests in the same process.
  TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  EXPECT_EQ(std::u16string(make(1, 0.1234567).text), u"0,123457");
  FormatSettings = saved;
}

// Equal texts compare equal as pointers, so texts are pooled by content: 0.1 + 0.2 and 0.3 both
// round to "0.3", 7.2 and 7.9 both truncate to "7", and integer 3 shares with real 3.0 because
// both read "3"; different texts get different pointers.
TEST(ValueText, EqualNumberTextsShareOnePointer) {
  EXPECT_EQ(make(1, 0.1 + 0.2).text, make(1, 0.3).text);
  EXPECT_EQ(make(2, 7.2).text, make(2, 7.9).text);
  EXPECT_EQ(make(2, 3).text, make(1, 3.0).text);
  EXPECT_NE(make(1, 0.3).text, make(1, 0.4).text);
}

// Copies the texts in set order, so two sets can be compared by their ordering alone.
std::vector<std::u16string> texts(const std::set<Value>& s) {
  std::vector<std::u16string> out;
  for (const auto& v : s) out.push_back(v.text);
  return out;
}

// Seventeen values collapse to thirteen: the two NaNs merge, as do 0.1 + 0.2 with 0.3, 7.2 with
// 7.9 and real 3.0 with integer 3, while the number 10 and the text "10" stay apart.
TEST(ValueOrder, MixedNumbersAndTextsFormAStrictWeakOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Value> values = {make(2, 10),      make(0, 0, u"5"), make(2, 9),   make(1, nan),  make(0, 0, u"abc"),
                               make(3, 1),       make(1, 2.5),     make(-1, 0),  make(3, 0),    make(0, 0, u"10"),
                               make(1, 0.1 + 0.2), make(1, 0.3),   make(2, 7.2), make(2, 7.9),  make(1, 3.0),
                               make(2, 3),       make(1, nan)};
  // None first, then numbers by value (NaN first), booleans, texts by code unit.
  const std::vector<std::u16string> expected = {u"",    u"NAN", u"0.3", u"2.5", u"3",   u"7",  u"9",
                                                u"10",  u"no",  u"yes", u"10",  u"5",   u"abc"};
  std::set<Value> forward(values.begin(), values.end());
  // Building the set from both directions must give the same order; a comparator that is not a
  // strict weak order could yield different sets depending on insertion order.
  std::set<Value> backward(values.rbegin(), values.rend());
  ASSERT_EQ(forward.size(), expected.size());
  EXPECT_EQ(texts(backward), texts(forward));
  std::vector<std::u16string> got = texts(forward);
  for (std::size_t i = 0; i < expected.size(); ++i)
    if (i != 1) {
      EXPECT_EQ(got[i], expected[i]) << i;  // the NaN text is the run-time library's
    }
  // Every pair is ordered one way at most, and equivalence is transitive.
  for (const auto& a : values)
    for (const auto& b : values) {
      EXPECT_FALSE(a < b && b < a);
      for (const auto& c : values) {
        if (a == b && b == c) {
          EXPECT_TRUE(a == c);
        }
      }
    }
}

// An empty set name matches any set, so a lookup by property name finds an entry stored with ""
// and the reverse; two named sets decide, which keeps Pset_A and Pset_B apart for Width and makes
// Pset_C miss both.
TEST(PropertyPair, SetsDecideOnlyWhenBothAreNamed) {
  std::map<objects::PropertyPair, int> m;
  m[{u"Pset_A", u"Width"}] = 1;
  m[{u"Pset_B", u"Width"}] = 2;
  m[{u"", u"Height"}] = 3;
  EXPECT_EQ(m.size(), 3u);
  EXPECT_EQ(m.count({u"Pset_C", u"Height"}), 1u);
  EXPECT_EQ(m.count({u"Pset_C", u"Width"}), 0u);
  EXPECT_EQ(m.count({u"", u"Width"}), 1u);
}

}  // namespace
