// Small text helpers of the package reader: UTF-8 to UTF-16 with the package's "_xHHHH_"
// escapes, cell references and numbers as the sheet XML writes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xlsx {

// Sheet limits of the file format.
constexpr std::uint32_t kMaxRows = 1048576;
constexpr std::uint32_t kMaxCols = 16384;

// Appends the UTF-8 text (already checked by the XML parser) to out as UTF-16, decoding the
// escapes "_xHHHH_" that stand for characters XML cannot carry.
void appendXString(std::u16string& out, std::string_view utf8);
// The same escapes decoded into UTF-8 (a lone surrogate from an escape as its 3-byte form).
void appendXStringUtf8(std::string& out, std::string_view utf8);
// UTF-8 (as appendXStringUtf8 writes it) to UTF-16.
void appendUtf8(std::u16string& out, std::string_view utf8);

// "B7" -> col 1, row 6 (0-based). False when the text is not a reference inside the limits.
bool parseCellRef(std::string_view ref, std::uint32_t& col, std::uint32_t& row);
// A 1-based row number inside the limits, as 0-based.
bool parseRowNumber(std::string_view text, std::uint32_t& row);
bool parseUnsigned(std::string_view text, std::uint32_t& v);
// A number as the XML writes it ("1", "-2.5", "1E-3"), blanks around it allowed.
bool parseNumber(std::string_view text, double& v);

inline std::string_view trimXml(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}
// "x:row" -> "row".
inline std::string_view localName(std::string_view qname) {
  for (std::size_t i = qname.size(); i-- > 0;)
    if (qname[i] == ':') return qname.substr(i + 1);
  return qname;
}

}  // namespace xlsx
