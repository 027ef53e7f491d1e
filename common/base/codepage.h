// Code pages at the edge of the common library (its 8-bit texts are Windows-1250) and the
// 64-bit text and value hashes.
#pragma once
#include <cstdint>

#include <windows.h>

// In-place conversions of zero-terminated texts; they answer the buffer (null for null).
char* utf8_2_w1250(char* buffer);
char* iso2ToW1250(char* buffer);

// Byte tables: ISO-8859-2 to Windows-1250 (reader) and Windows-1250 to ISO-8859-2 (writer).
extern const std::uint8_t iso2ToW1250Table[256];
extern const std::uint8_t w1250ToIso2Table[256];

std::uint64_t hashStringFrom(std::uint64_t seed, const WCHAR* text);
std::uint64_t hashString(const WCHAR* text);
std::uint64_t hashDouble(std::uint64_t seed, double value);
std::uint64_t hashBool(std::uint64_t seed, bool value);
