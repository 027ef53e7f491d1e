// Colours of selection rules and the colour gradients of report columns. A colour is the bytes
// R, G, B, A (R the low byte of the 32-bit value); 0 means no colour.
#pragma once
#include <cfloat>
#include <cstdint>
#include <map>
#include <vector>

#include <System.hpp>

#include "shell/xml_object.h"

namespace predicate {

enum class GradientType : std::int32_t { Continuous = 0, Discreet = 1, List = 2 };

String gradientTypeName(GradientType type);
GradientType gradientTypeFromName(const String& name);

// The colour that a rule gives the elements it matches.
class Color : public xml::Interface {
 public:
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  String tagName() const override { return u"Color"; }
  bool isSet() const override { return rgba != 0 || !withChildren; }

  std::uint32_t rgba = 0;
  bool withChildren = true;
};

class Point : public xml::Interface {
 public:
  Point() = default;
  Point(std::uint32_t c, double v, const String& t) : color(c), value(v), text(t) {}
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  String tagName() const override { return u"Point"; }
  bool isSet() const override { return color != 0 || value != DBL_MAX || !text.IsEmpty(); }

  std::uint32_t color = 0;
  double value = DBL_MAX;  // DBL_MAX: no value
  String text;
};

class Gradient : public xml::Interface {
 public:
  // A read that fails on a value leaves the gradient as it was.
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  String tagName() const override { return u"Gradient"; }
  bool isSet() const override { return !points.empty(); }

  GradientType type = GradientType::Continuous;
  std::vector<Point> points;
  std::map<String, std::size_t> textIndex;  // text -> last point with it

  // By type: Continuous, Discreet or the List colour of the number's text; 0 for other types.
  std::uint32_t colorOfNumber(double x) const;
  std::uint32_t colorOf(double x) const { return colorOfNumber(x); }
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

}  // namespace predicate
