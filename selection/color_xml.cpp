// The XML of colours, gradient points and gradients.
#include <charconv>
#include <clocale>
#include <locale.h>
#include <stdlib.h>

#include "selection/color.h"

namespace predicate {

namespace {

// "%.6lf" with "." whatever the process's locale.
String fixed6(double v) {
  char buf[400];
  // to_chars ignores the locale, so the point is always ".": 2.5 gives "2.500000"; 400 bytes hold
  // the 309 integer digits of DBL_MAX with a sign, the point and six decimals.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return String(std::u16string(buf, r.ptr));
}

// "%lf": the longest number at the start of the text, with "."; 0 when there is none.
double scanNumber(const String& text) {
  // The C locale is made once; if newlocale fails, strtod reads by the process's locale instead.
  static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  std::string s = text.toUtf8();
  char* end = nullptr;
  double v = c ? strtod_l(s.c_str(), &end, c) : std::strtod(s.c_str(), &end);
  // Text with no number at its start gives 0; "12.5abc" gives 12.5.
  return end == s.c_str() ? 0 : v;
}

}  // namespace

void Color::save(xml::Node node) const {
  // Only values other than the defaults are written, and load leaves the field of an absent
  // attribute as it was.
  if (rgba != 0) xml::setAttribute(node, "Color", UIntToStr(rgba));
  if (!withChildren) xml::setAttribute(node, "WithChildren", false);
}

void Color::load(xml::Node node) {
  if (xml::hasAttribute(node, "Color")) rgba = xml::toUInt32(xml::attribute(node, "Color"));
  if (xml::hasAttribute(node, "WithChildren")) withChildren = xml::toBool(xml::attribute(node, "WithChildren"));
}

void Point::save(xml::Node node) const {
  if (color != 0) xml::setAttribute(node, "Color", UIntToStr(color));
  if (value != DBL_MAX) xml::setAttribute(node, "Value", fixed6(value));
  if (!text.IsEmpty()) xml::setAttribute(node, "Text", text);
}

void Point::load(xml::Node node) {
  if (xml::hasAttribute(node, "Color")) color = xml::toUInt32(xml::attribute(node, "Color"));
  if (xml::hasAttribute(node, "Value")) value = scanNumber(xml::attribute(node, "Value"));
  if (xml::hasAttribute(node, "Text")) text = xml::attribute(node, "Text");
}

void Gradient::save(xml::Node node) const {
  // Continuous is not written; a load without Type keeps the type the gradient already has.
  if (type != GradientType::Continuous) xml::setAttribute(node, "Type", gradientTypeName(type));
  for (const Point& p : points) xml::writeChild(p, node);
}

void Gradient::load(xml::Node node) {
  Gradient fresh(*this);
  if (xml::hasAttribute(node, "Type")) fresh.type = gradientTypeFromName(xml::attribute(node, "Type"));
  fresh.points.clear();
  // Every child element is read as a Point, whatever its tag.
  for (xml::Node child = xml::firstElement(node); child; child = xml::nextElement(child)) {
    Point p;
    p.load(child);
    fresh.points.push_back(p);
  }
  // All the work is done on a copy that is assigned only at the end, so an exception from any step
  // leaves this gradient untouched; the index is rebuilt to match the new points.
  fresh.rebuildTextIndex();
  *this = fresh;
}

}  // namespace predicate
