// One thing the property chooser offers and returns: a property, a material or classification
// entry, a layer entry, a group of the chooser or the link to the element.
#pragma once
#include <cstdint>

#include <System.hpp>

#include "exporter/column.h"

namespace exporter {

struct Property {
  ColumnType kind = PropertyValue;
  String set;          // property set (kind 0); empty when sets are not used
  String name;         // property, classification or material name, or a caption
  String edition;      // second key text of a classification
  String sampleValue;  // shown in the Value column
  String unit;         // the model's unit text
  std::int32_t index = 0;  // layer index of kinds 5 and 6

  // Kinds first; then by kind: names in the user's locale with the sets (0) or editions (2)
  // deciding code unit by code unit; names code unit by code unit (4, 7, 8); the index (5, 6);
  // all records of any other kind are equal.
  bool operator<(const Property& other) const;
};

// Case-sensitive comparison in the user's locale: negative, zero or positive.
int compareLocale(const String& a, const String& b);

}  // namespace exporter
