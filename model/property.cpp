/*
 * Orders property keys by name, then by set, comparing texts code unit by code unit; a null text
 * compares as the empty text.
 */
#include "model/property.h"

namespace objects {

int compareCodeUnits(const WCHAR* a, const WCHAR* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  if (a == b) return 0;
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (!*a) return 0;
  }
}

bool PropertyPair::operator<(const PropertyPair& other) const {
  int c = compareCodeUnits(name, other.name);
  if (c != 0) return c < 0;
  // An empty or null set on either side makes two keys with the same name equivalent.
  if (!set || !*set || !other.set || !*other.set) return false;
  return compareCodeUnits(set, other.set) < 0;
}

}  // namespace objects
