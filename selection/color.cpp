/*
 * Names gradient types and turns a number or text into a colour by the gradient's points:
 * Continuous blends the two points around a number, Discreet takes one point's colour, and List
 * finds a point by its text through textIndex, which rebuildTextIndex must refresh whenever points
 * change. colorAtPosition and recolorFrom place colours by point index alone, ignoring values.
 */
#include "selection/color.h"

#include <cmath>

#include <SysUtils.hpp>

#include "model/value.h"

namespace predicate {

namespace {
const char16_t* const kGradientTypes[] = {u"Continuous", u"Discreet", u"List"};
}

String gradientTypeName(GradientType type) {
  auto i = static_cast<std::int32_t>(type);
  if (i < 0 || i > 2) return String();
  return kGradientTypes[i];
}

GradientType gradientTypeFromName(const String& name) {
  for (int i = 0; i < 3; ++i)
    if (name == kGradientTypes[i]) return static_cast<GradientType>(i);
  // An unknown name falls back to Continuous.
  return GradientType::Continuous;
}

std::uint32_t lerpColor(std::uint32_t a, std::uint32_t b, double t) {
  std::uint32_t out = 0;
  // Each byte blends on its own: 255 in a, 0 in b and t 0.5 give 127.5, truncated to 127; a result
  // outside a byte keeps only its low 8 bits, and a non-finite one gives 0.
  for (int shift = 0; shift < 32; shift += 8) {
    double x = (a >> shift) & 0xFF;
    double y = (b >> shift) & 0xFF;
    double v = std::trunc(x + (y - x) * t);
    if (!std::isfinite(v)) v = 0;
    auto byte = static_cast<std::uint32_t>(static_cast<std::int64_t>(v) & 0xFF);
    out |= byte << shift;
  }
  return out;
}

std::uint32_t Gradient::colorOfNumber(double x) const {
  switch (type) {
    case GradientType::Continuous: return continuousColor(x);
    case GradientType::Discreet: return discreetColor(x);
    case GradientType::List: return listColorOfNumber(x);
    default: return 0;
  }
}

std::uint32_t Gradient::continuousColor(double x) const {
  std::size_t n = points.size();
  if (n == 0) return 0;
  if (x <= points[0].value) return points[0].color;
  if (x >= points[n - 1].value) return points[n - 1].color;
  // With points in ascending value, the first pair whose upper value exceeds x is blended: values
  // 0 and 10 give x = 2.5 a t of 0.25.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (x < points[i + 1].value) {
      double span = points[i + 1].value - points[i].value;
      if (span == 0) return 0;
      return lerpColor(points[i].color, points[i + 1].color, (x - points[i].value) / span);
    }
  }
  return 0;
}

std::uint32_t Gradient::discreetColor(double x) const {
  std::size_t n = points.size();
  if (n == 0) return 0;
  if (x <= points[0].value) return points[0].color;
  if (x >= points[n - 1].value) return points[n - 1].color;
  // Between the ends, x takes the colour of the first point above it: values 0, 10, 20 give x = 5
  // point 1.
  for (std::size_t i = 1; i < n; ++i)
    if (x < points[i].value) return points[i].color;
  return 0;
}

std::uint32_t Gradient::listColor(const String& text) const {
  auto it = textIndex.find(text);
  // The index is checked against points, so a textIndex left stale after points shrank gives 0.
  if (it == textIndex.end() || it->second >= points.size()) return 0;
  return points[it->second].color;
}

// The text the model's value lists give a real number.
std::uint32_t Gradient::listColorOfNumber(double x) const {
  objects::Value v;
  v.assign(1, x, nullptr);
  return listColor(v.text);
}

std::uint32_t Gradient::boolColor(bool b) const { return listColor(b ? u"yes" : u"no"); }

void Gradient::rebuildTextIndex() {
  textIndex.clear();
  for (std::size_t i = 0; i < points.size(); ++i) textIndex[points[i].text] = i;
}

void Gradient::spreadValues(bool force) {
  if (!force) {
    if (points.empty()) return;
    if (points.front().color == 0 && points.back().color == 0) return;
    if (type != GradientType::Continuous) return;
  }
  std::size_t n = points.size();
  if (n < 3) return;
  double a = points.front().value;
  double b = points.back().value;
  double step = (b - a) / static_cast<double>(n - 1);
  // The ends keep their values and the inner ones are spread evenly: 0, 7, 3, 10 become 0, 3.33,
  // 6.67, 10.
  for (std::size_t i = 1; i + 1 < n; ++i) points[i].value = a + static_cast<double>(i) * step;
}

std::uint32_t Gradient::colorAtPosition(double a, double b) const {
  std::size_t n = points.size();
  if (b == 0 || n < 2) return 0;
  // With 3 points, a = 1 and b = 4 give c = 0.5, blending points 0 and 1 halfway; a / b above 1
  // finds no pair and gives 0.
  double c = static_cast<double>(n - 1) * a / b;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (static_cast<double>(i + 1) >= c)
      return lerpColor(points[i].color, points[i + 1].color, c - static_cast<double>(i));
  return 0;
}

void Gradient::recolorFrom(const Gradient& other) {
  std::size_t n = points.size();
  // Point i takes other's colour at i / (n − 1) of its way; a single point here passes b = 0 and
  // gets 0.
  for (std::size_t i = 0; i < n; ++i)
    points[i].color = other.colorAtPosition(static_cast<double>(i), static_cast<double>(n) - 1);
}

}  // namespace predicate
