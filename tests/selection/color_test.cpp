/*
 * Tests the colour helpers in predicate: byte-wise blending, gradient lookups by number, text and
 * boolean, spacing of point values, sampling by position, recolouring and type names. Two helpers
 * build gradients, one from value and colour pairs and one from text and colour pairs. Both call
 * rebuildTextIndex before returning, and the list test calls it again after adding a point, since
 * text lookups go through that index. One test changes the global FormatSettings, so number text
 * in list lookups follows the decimal separator, and it restores the settings at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <SysUtils.hpp>

#include "selection/color.h"

namespace {

using namespace predicate;

// Red is the lowest byte and alpha the highest, so rgba(255, 0, 0) is 0xFF0000FF.
constexpr std::uint32_t rgba(unsigned r, unsigned g, unsigned b, unsigned a = 255) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
const std::uint32_t kRed = rgba(255, 0, 0), kGreen = rgba(0, 255, 0), kBlue = rgba(0, 0, 255);

Gradient make(GradientType type, std::vector<std::pair<double, std::uint32_t>> pts) {
  Gradient g;
  g.type = type;
  for (auto [v, c] : pts) {
    Point p;
    p.value = v;
    p.color = c;
    g.points.push_back(p);
  }
  g.rebuildTextIndex();
  return g;
}

Gradient makeList(std::vector<std::pair<const char16_t*, std::uint32_t>> pts) {
  Gradient g;
  g.type = GradientType::List;
  for (auto [t, c] : pts) {
    Point p;
    p.text = t;
    p.color = c;
    g.points.push_back(p);
  }
  g.rebuildTextIndex();
  return g;
}

TEST(LerpColor, TruncatesEachByte) {
  // 0 to 255 at 0.5 gives 127.5 in each byte, truncated to 127 rather than rounded.
  EXPECT_EQ(lerpColor(rgba(0, 0, 0), rgba(255, 255, 255), 0.5), rgba(127, 127, 127));
  EXPECT_EQ(lerpColor(rgba(1, 2, 3, 4), rgba(200, 100, 50, 25), 0), rgba(1, 2, 3, 4));
  EXPECT_EQ(lerpColor(rgba(1, 2, 3, 4), rgba(200, 100, 50, 25), 1), rgba(200, 100, 50, 25));
  EXPECT_EQ(lerpColor(rgba(255, 0, 0), rgba(0, 0, 255), 0.5), rgba(127, 0, 127));
}

TEST(Gradient, NumberLookups) {
  struct Case { GradientType type; std::vector<std::pair<double, std::uint32_t>> pts; double x; std::uint32_t expected; };
  const std::uint32_t c0 = rgba(10, 0, 0), c1 = rgba(20, 0, 0), c2 = rgba(30, 0, 0);
  // x outside the points clamps to the end colours. With equal values the first point wins. NaN,
  // no points and an unknown type give 0.
  const Case cases[] = {
      {GradientType::Continuous, {{0, kRed}, {10, kBlue}}, 5, rgba(127, 0, 127)},
      {GradientType::Continuous, {{0, kRed}, {10, kBlue}}, -3, kRed},
      {GradientType::Continuous, {{0, kRed}, {10, kBlue}}, 10, kBlue},
      {GradientType::Continuous, {{0, kRed}, {10, kBlue}}, 12, kBlue},
      {GradientType::Continuous, {{5, kRed}, {5, kBlue}}, 5, kRed},
      {GradientType::Continuous, {{5, kRed}, {5, kGreen}, {8, kBlue}}, 6, lerpColor(kGreen, kBlue, 1.0 / 3)},
      {GradientType::Continuous, {{0, kRed}, {10, kGreen}, {5, kBlue}}, 3, lerpColor(kRed, kGreen, 0.3)},  // out of order
      {GradientType::Continuous, {{0, kRed}, {10, kBlue}}, std::nan(""), 0},
      {GradientType::Discreet, {{0, kRed}, {10, kBlue}}, std::nan(""), 0},
      {GradientType::Continuous, {}, 1, 0},
      {GradientType::Discreet, {{0, c0}, {10, c1}, {20, c2}}, -5, c0},
      {GradientType::Discreet, {{0, c0}, {10, c1}, {20, c2}}, 0, c0},
      {GradientType::Discreet, {{0, c0}, {10, c1}, {20, c2}}, 5, c1},
      {GradientType::Discreet, {{0, c0}, {10, c1}, {20, c2}}, 10, c2},
      {GradientType::Discreet, {{0, c0}, {10, c1}, {20, c2}}, 15, c2},
      {GradientType::Discreet, {{0, c0}, {10, c1}, {20, c2}}, 20, c2},
      {GradientType::Discreet, {{0, c0}, {10, c1}, {20, c2}}, 25, c2},
      {GradientType::Discreet, {}, 1, 0},
      {static_cast<GradientType>(7), {{0, c0}, {10, c1}}, 5, 0},
  };
  for (const auto& c : cases) {
    Gradient g = make(c.type, c.pts);
    EXPECT_EQ(g.colorOfNumber(c.x), c.expected) << "type " << int(c.type) << " x " << c.x;
  }
}

TEST(Gradient, ListLookups) {
  // Matching is case-sensitive, and the duplicate text "A" resolves to the later point, blue.
  Gradient g = makeList({{u"Concrete", kRed}, {u"Steel", kGreen}, {u"A", kRed}, {u"A", kBlue}});
  EXPECT_EQ(g.listColor(u"Steel"), kGreen);
  EXPECT_EQ(g.listColor(u"steel"), 0u);
  EXPECT_EQ(g.listColor(u""), 0u);
  EXPECT_EQ(g.listColor(u"A"), kBlue);
  // Once this point is indexed, empty text finds its green, where before it found nothing.
  g.points.push_back(Point(kGreen, DBL_MAX, String()));
  g.rebuildTextIndex();
  EXPECT_EQ(g.listColor(u""), kGreen);
  EXPECT_EQ(Gradient().listColor(u"x"), 0u);
}

TEST(Gradient, ListOfNumbersAndBooleansUsesTheUsersNumberText) {
  TFormatSettings saved = FormatSettings;
  // With a comma separator, 2.5 is written as "2,5" and matches red; with a dot it matches "2.5"
  // instead.
  FormatSettings.DecimalSeparator = u',';
  Gradient g = makeList({{u"2,5", kRed}, {u"2.5", kGreen}, {u"yes", kBlue}, {u"3", rgba(1, 1, 1)}});
  EXPECT_EQ(g.colorOfNumber(2.5), kRed);
  // Six decimals turn 2.9999999 into 3, which matches the text "3".
  EXPECT_EQ(g.colorOfNumber(2.9999999), rgba(1, 1, 1));  // rounded to 6 decimals
  EXPECT_EQ(g.boolColor(true), kBlue);
  EXPECT_EQ(g.boolColor(false), 0u);
  FormatSettings.DecimalSeparator = u'.';
  EXPECT_EQ(g.colorOfNumber(2.5), kGreen);
  FormatSettings = saved;
}

TEST(Gradient, SpreadValues) {
  auto values = [](const Gradient& g) {
    std::vector<double> v;
    for (const auto& p : g.points) v.push_back(p.value);
    return v;
  };
  Gradient g = make(GradientType::Continuous, {{0, kRed}, {7, 0}, {3, 0}, {30, 0}});
  // Continuous spreads the values evenly from the first to the last: 0 to 30 in steps of 10.
  g.spreadValues(false);
  EXPECT_EQ(values(g), (std::vector<double>{0, 10, 20, 30}));
  Gradient d = make(GradientType::Discreet, {{0, kRed}, {7, 0}, {3, 0}, {30, 0}});
  // Discreet keeps its values unless the argument is true.
  d.spreadValues(false);
  EXPECT_EQ(values(d), (std::vector<double>{0, 7, 3, 30}));
  d.spreadValues(true);
  EXPECT_EQ(values(d), (std::vector<double>{0, 10, 20, 30}));
  Gradient blank = make(GradientType::Continuous, {{0, 0}, {7, kRed}, {30, 0}});
  blank.spreadValues(false);
  EXPECT_EQ(values(blank), (std::vector<double>{0, 7, 30}));
  Gradient two = make(GradientType::Continuous, {{0, kRed}, {7, kRed}});
  two.spreadValues(true);
  EXPECT_EQ(values(two), (std::vector<double>{0, 7}));
}

TEST(Gradient, ColorAtPositionAndRecolor) {
  Gradient rgb = make(GradientType::Continuous, {{0, kRed}, {1, kGreen}, {2, kBlue}});
  // Position 1 of 4 over the values 0 to 2 is 0.5, halfway from red to green.
  EXPECT_EQ(rgb.colorAtPosition(1, 4), lerpColor(kRed, kGreen, 0.5));
  EXPECT_EQ(rgb.colorAtPosition(4, 4), kBlue);
  // A zero count, a position past the count and a single point all give 0.
  EXPECT_EQ(rgb.colorAtPosition(0, 0), 0u);
  EXPECT_EQ(rgb.colorAtPosition(5, 4), 0u);
  EXPECT_EQ(make(GradientType::Continuous, {{0, kRed}}).colorAtPosition(0, 1), 0u);

  Gradient bw = make(GradientType::Continuous, {{0, rgba(0, 0, 0)}, {1, rgba(255, 255, 255)}});
  Gradient five = make(GradientType::Continuous, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
  // Point i takes bw's colour at position i of 4: 0, 63.75, 127.5, 191.25 and 255, each truncated,
  // while values stay unchanged.
  five.recolorFrom(bw);
  const unsigned grey[] = {0, 63, 127, 191, 255};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(five.points[i].color, rgba(grey[i], grey[i], grey[i])) << i;
    EXPECT_EQ(five.points[i].value, i + 1);
  }
  Gradient one = make(GradientType::Continuous, {{1, kRed}});
  one.recolorFrom(bw);
  EXPECT_EQ(one.points[0].color, 0u);
  Gradient three = make(GradientType::Continuous, {{1, kRed}, {2, kRed}, {3, kRed}});
  // A source with a single point sets every colour to 0, as does a single-point target.
  three.recolorFrom(make(GradientType::Continuous, {{0, kBlue}}));
  for (const auto& p : three.points) EXPECT_EQ(p.color, 0u);
}

TEST(Gradient, TypeNames) {
  EXPECT_EQ(gradientTypeName(GradientType::Discreet), String(u"Discreet"));
  // An unknown type has an empty name. Name lookup is case-sensitive, and "list" falls back to
  // Continuous.
  EXPECT_EQ(gradientTypeName(static_cast<GradientType>(3)), String());
  EXPECT_EQ(gradientTypeFromName(u"List"), GradientType::List);
  EXPECT_EQ(gradientTypeFromName(u"list"), GradientType::Continuous);
}

}  // namespace
