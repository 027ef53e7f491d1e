// Colours of selection rules and the colour gradients of report columns. A colour is the bytes
// R, G, B, A (R the low byte of the 32-bit value); 0 means no colour.
#pragma once
#include <cfloat>
#include <cstdint>
#include <map>
#include <vector>

#include <System.hpp>

namespace predicate {

enum GradientType : std::int32_t { Continuous = 0, Discreet = 1, List = 2 };

String gradientTypeName(int type);
GradientType gradientTypeFromName(const String& name);

// The colour that a rule gives the elements it matches.
class Color {
 public:
  std::uint32_t rgba = 0;
  bool withChildren = true;
};

class Point {
 public:
  std::uint32_t color = 0;
  double value = DBL_MAX;  // DBL_MAX: no value
  String text;
};

class Gradient {
 public:
  std::int32_t type = Continuous;
  std::vector<Point> points;
  std::map<String, std::size_t> textIndex;  // text -> last point with it

  // By type: Continuous, Discreet or the List colour of the number's text; 0 for other types.
  std::uint32_t colorOfNumber(double x) const;
  std::uint32_t continuousColor(double x) const;
  std::uint32_t discreetColor(double x) const;
  std::uint32_t listColor(const String& text) const;
  std::uint32_t listColorOfNumber(double x) const;
  std::uint32_t boolColor(bool b) const;
  void rebuildTextIndex();
  void spreadValues(bool force);
  void recolorFrom(const Gradient& other);
  // The colour at the fraction a / b of the way along the points, ignoring their values.
  std::uint32_t colorAtPosition(double a, double b) const;
};

std::uint32_t lerpColor(std::uint32_t a, std::uint32_t b, double t);

// The text a model value list gives a real number: rounded to 6 decimals, general format with
// the user's decimal separator.
String realNumberText(double x);

}  // namespace predicate
