// A generated model for the simulated viewer: n elements of six entities with two property sets
// of eight properties between them (texts, booleans, reals and integers that repeat) and two or
// three material layers. With `localNames` the elements are named in Polish, German and French
// (texts with letters beyond ASCII), in turn.
#pragma once
#include <string>

namespace bench {

// The model file's JSON; element ids start at 10.
std::string generatedModel(int elements, bool localNames = false);

}  // namespace bench
