/*
 * Maps units of reference and quantity kinds to their texts, in 8-bit and wide forms, and reads a
 * unit back from its wide text.
 */
#include "model/units.h"

#include <cstring>

namespace {
// Both tables are indexed by UnitOfRef, so they must keep the same order.
const char* const kUnitTexts[] = {"u", "m", "m2", "m3"};
const char16_t* const kUnitWide[] = {u"u", u"m", u"m2", u"m3"};
}

const char* unitOfRefChars(UnitOfRef unit) { return unit >= 0 && unit <= 3 ? kUnitTexts[unit] : ""; }

String unitOfRefText(UnitOfRef unit) { return String(unit >= 0 && unit <= 3 ? kUnitWide[unit] : u""); }

UnitOfRef unitOfRefFromText(const String& text) {
  for (UnitOfRef u = 0; u <= 3; ++u)
    if (text == kUnitWide[u]) return u;
  return 0;
}

const char* quantityUnitChars(QuantityKind kind) {
  switch (kind) {
    case 0: return "m3";
    case 1: case 10: case 11: case 12: case 16: return "m2";
    case 2: case 3: case 4: case 5: case 8: case 14: case 15: case 20: return "m";
    case 7: return "u";
    default: return "";
  }
}

// Widens the 8-bit text, so the two forms always agree.
String quantityUnitText(QuantityKind kind) { return String(quantityUnitChars(kind)); }
