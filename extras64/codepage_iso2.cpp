/*
 * Converts between the two code pages byte by byte through two tables, each byte indexing its
 * replacement. Because each byte is read before it is written, one buffer may serve as both source
 * and destination.
 */
#include "extras64/codepage_iso2.h"

namespace {

char* copyThrough(const std::uint8_t* table, char* destination, const char* source) {
  int i = 0;
  do {
    // The terminator goes through the table too before the loop stops.
    destination[i] = static_cast<char>(table[static_cast<std::uint8_t>(source[i])]);
  } while (source[i++] != '\0');
  return destination;
}

char* copyCount(const std::uint8_t* table, char* destination, const char* source, int count) {
  // Zero bytes get no special treatment; exactly count bytes are read.
  for (int i = 0; i < count; ++i) destination[i] = static_cast<char>(table[static_cast<std::uint8_t>(source[i])]);
  return destination;
}

}  // namespace

char* w1250ToIso2(char* text) {
  if (!text) return nullptr;
  return copyThrough(w1250ToIso2Table, text, text);
}

char* w1250ToIso2Copy(char* destination, const char* source) { return copyThrough(w1250ToIso2Table, destination, source); }
char* iso2ToW1250Copy(char* destination, const char* source) { return copyThrough(iso2ToW1250Table, destination, source); }

char* w1250ToIso2Count(char* destination, const char* source, int count) {
  return copyCount(w1250ToIso2Table, destination, source, count);
}
char* iso2ToW1250Count(char* destination, const char* source, int count) {
  return copyCount(iso2ToW1250Table, destination, source, count);
}
