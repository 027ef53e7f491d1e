/*
 * Orders the chooser's entries for sorting and for sets; compareLocale turns the results of
 * CompareStringW into signs.
 */
#include "exporter/property.h"

#include <windows.h>

namespace exporter {

int compareLocale(const String& a, const String& b) {
  // CompareStringW answers 1, 2 or 3 for less, equal or greater, so subtracting CSTR_EQUAL gives
  // -1, 0 or 1; a failed call answers 0, which comes out as -2 and is read as less.
  return CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), a.Length(), b.c_str(), b.Length()) - CSTR_EQUAL;
}

bool Property::operator<(const Property& other) const {
  if (kind != other.kind) return kind < other.kind;
  switch (kind) {
    case PropertyValue:
    case ClassificationName: {
      int c = compareLocale(name, other.name);
      if (c != 0) return c < 0;
      return kind == PropertyValue ? set.str() < other.set.str() : edition.str() < other.edition.str();
    }
    case MaterialThickness:
    case GroupEntry:
    case Link:
      return name.str() < other.name.str();
    case LayerMaterial:
    case LayerThickness:
      return index < other.index;
    default:
      return false;
  }
}

}  // namespace exporter
