// Units of reference and the viewer's quantity kinds, and their texts.
#pragma once
#include <cstdint>

#include <System.hpp>

// 0 "u" per piece, 1 "m", 2 "m2", 3 "m3".
typedef std::int32_t UnitOfRef;
// The kind of the viewer's current measurement.
typedef std::uint8_t QuantityKind;

// "u", "m", "m2", "m3"; "" for any other value.
String unitOfRefText(UnitOfRef unit);
const char* unitOfRefChars(UnitOfRef unit);
// Exact match of "u", "m", "m2", "m3"; anything else is 0.
UnitOfRef unitOfRefFromText(const String& text);
// The unit of a measured quantity: "m3", "m2", "m", "u" or "" for kinds without one.
String quantityUnitText(QuantityKind kind);
const char* quantityUnitChars(QuantityKind kind);
