// One entry of the model's property list and its key.
#pragma once
#include <map>

#include <System.hpp>

#include "model/value.h"

namespace objects {

struct Property {
  const WCHAR* set = u"";
  const WCHAR* name = u"";
  const char* unit = nullptr;  // of the record that made the entry; 8-bit or null
  Value value;                 // the first value of a type other than none
};

// (set name, property name). Names order first; the sets decide only when both are named, so
// a property without a set meets the entry of that name in any set.
struct PropertyPair {
  const WCHAR* set = u"";
  const WCHAR* name = u"";
  bool operator<(const PropertyPair& other) const;
};

typedef std::map<PropertyPair, Property> PropertyMap;

// Code-unit comparison of two zero-terminated texts; null reads as the empty text.
int compareCodeUnits(const WCHAR* a, const WCHAR* b);
inline bool equalCodeUnits(const WCHAR* a, const WCHAR* b) { return compareCodeUnits(a, b) == 0; }

}  // namespace objects
