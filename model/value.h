// A value of the model: a property value as the plug-in compares and shows it.
#pragma once
#include <cstdint>

#include <System.hpp>

namespace objects {

class Value {
 public:
  // -1 none, 0 text, 1 real, 2 integer, 3 boolean.
  std::int32_t type = -1;
  // Never null: the viewer's text (a text value), a pooled one (numbers) or a constant.
  const WCHAR* text = u"";
  double number = 0;

  // Sets the type, then the number and the text it implies: a real's text is the number rounded
  // to 6 decimals in the user's general number format, an integer's its truncated decimal,
  // a boolean's "yes" or "no"; a text value keeps its number, none has the empty text.
  void assign(int type, double number, const WCHAR* text);

  // A strict weak order: no value first, then numbers (real and integer, by the value their
  // text shows; NaN first), then booleans, then texts (by code unit).
  bool operator<(const Value& other) const;
  bool operator==(const Value& other) const { return !(*this < other) && !(other < *this); }
};

// The texts a property value is written with.
struct ValueConverter {
  const WCHAR* trueText = u"yes";
  const WCHAR* falseText = u"no";
  int decimals = 6;
};

// x rounded to n decimals (0 to 6), halves away from zero.
double roundToDecimals(double x, int n);

// The pooled copy of a text: equal texts share one pointer until the library is unloaded.
const WCHAR* pooledText(const String& text);

}  // namespace objects
