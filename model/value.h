// A value of the model: a property value as the plug-in compares and shows it.
#pragma once
#include <System.hpp>

namespace objects {

class Value {
 public:
  // -1 none, 0 text, 1 real, 2 integer, 3 boolean.
  int type = -1;
  String text;
  double number = 0;

  // Sets the type, then the number and the text it implies: a real's text is the number rounded
  // to 6 decimals in the user's general number format, an integer's its truncated decimal,
  // a boolean's "yes" or "no"; a text value keeps its number, none has the empty text.
  void assign(int type, double number, const WCHAR* text);
};

// x rounded to n decimals (0 to 6), halves away from zero.
double roundToDecimals(double x, int n);

}  // namespace objects
