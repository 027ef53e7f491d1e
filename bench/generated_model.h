// A generated model for the simulated viewer: n elements of six entities with two property sets
// of eight properties between them (texts, booleans, reals and integers that repeat) and two or
// three material layers. The elements are named in English, or (in turn) in Polish, German and
// French (letters beyond ASCII), with typographic quotes, apostrophes and dashes (and Romanian
// letters), or in Polish, Czech, German, Greek and Russian. With `longTexts` the common set has
// two texts of about 40 characters more, one of 5 values, one of 500; a load class that is a
// number on nine elements in ten and "n/a" or "-" on the tenth; and a serial code of about 80
// characters, its own on each element, that the elements' codes share but for the last six.
#pragma once
#include <string>

namespace bench {

enum class Names { English, Local, Typographic, Scripts };

// The model file's JSON; element ids start at 10.
std::string generatedModel(int elements, Names names = Names::English, bool longTexts = false);

}  // namespace bench
