/*
 * Checks the unit text tables: each UnitOfRef maps to its text and back, unknown values give an
 * empty text, parsing accepts only exact texts, and each QuantityKind from 0 to 255 gives its
 * expected unit.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/units.h"

TEST(Units, UnitOfRefTexts) {
  const struct {
    UnitOfRef unit;
    const char16_t* text;
  } cases[] = {{0, u"u"}, {1, u"m"}, {2, u"m2"}, {3, u"m3"}, {4, u""}, {-1, u""}};
  for (const auto& c : cases) {
    EXPECT_EQ(unitOfRefText(c.unit), c.text) << c.unit;
    EXPECT_EQ(String(unitOfRefChars(c.unit)), c.text) << c.unit;
  }
}

// Wrong case, surrounding spaces, empty and unknown texts all parse to 0, the same unit as "u".
TEST(Units, UnitOfRefFromTextIsExact) {
  const struct {
    const char16_t* text;
    UnitOfRef unit;
  } cases[] = {{u"u", 0}, {u"m", 1}, {u"m2", 2}, {u"m3", 3}, {u"M3", 0}, {u" m3", 0}, {u"m3 ", 0}, {u"", 0}, {u"pcs", 0}};
  for (const auto& c : cases) EXPECT_EQ(unitOfRefFromText(c.text), c.unit) << String(c.text).toUtf8();
}

TEST(Units, QuantityKindsOverTheWholeRange) {
  const std::set<int> m3{0}, m2{1, 10, 11, 12, 16}, m{2, 3, 4, 5, 8, 14, 15, 20}, u{7};
  // Kinds missing from all four sets, such as 6 or 255, must give an empty text.
  for (int k = 0; k <= 255; ++k) {
    const char16_t* want = m3.count(k) ? u"m3" : m2.count(k) ? u"m2" : m.count(k) ? u"m" : u.count(k) ? u"u" : u"";
    EXPECT_EQ(quantityUnitText(static_cast<QuantityKind>(k)), want) << k;
    EXPECT_EQ(String(quantityUnitChars(static_cast<QuantityKind>(k))), want) << k;
  }
}
