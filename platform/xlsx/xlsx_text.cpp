/*
 * Decodes and checks the small texts of a spreadsheet part. The _xHHHH_ escapes and UTF-8 of cell
 * texts become UTF-16 or UTF-8, cell references and row numbers become zero-based indices, and
 * number and index values are read. The decoders share one UTF-8 step and one UTF-16 encoder. The
 * parsers fail, rather than clamp, on text out of range.
 */
#include "xlsx_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "number_sign.h"

namespace xlsx {

namespace {

// Answers -1 for anything that is not a hex digit, which leaves a malformed escape as literal
// text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one UTF-8 sequence at s[i]; the scanner has checked every byte of the part, so only
// the lengths are guarded.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the count of continuation bytes; a sequence cut off by the end of s keeps
  // only the bits read so far.
  int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
  ++i;
  for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// Writes the code point's one or two UTF-16 units at d; answers the end.
char16_t* putCodePoint(char16_t* d, char32_t cp) {
  // Values past U+10FFFF become U+FFFD.
  if (cp < 0x10000) {
    *d++ = static_cast<char16_t>(cp);
  } else if (cp <= 0x10FFFF) {
    // Example: U+1F600 gives 0xF600 here, then the units 0xD83D and 0xDE00.
    cp -= 0x10000;
    *d++ = static_cast<char16_t>(0xD800 + (cp >> 10));
    *d++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    *d++ = u'\xFFFD';
  }
  return d;
}

void appendCodePoint(std::u16string& out, char32_t cp) {
  char16_t units[2];
  out.append(units, static_cast<std::size_t>(putCodePoint(units, cp) - units));
}

}  // namespace

void appendXString(std::u16string& out, std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // An escape is exactly seven characters: _x, four hex digits and _. For example, _x000D_ gives
    // the one unit U+000D; anything else leaves the underscore copied as it stands.
    if (c == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      int h0 = hexValue(s[i + 2]), h1 = hexValue(s[i + 3]), h2 = hexValue(s[i + 4]), h3 = hexValue(s[i + 5]);
      if (h0 >= 0 && h1 >= 0 && h2 >= 0 && h3 >= 0) {
        out.push_back(static_cast<char16_t>((h0 << 12) | (h1 << 8) | (h2 << 4) | h3));
        i += 7;
        continue;
      }
    }
    if (c < 0x80) {
      out.push_back(static_cast<char16_t>(c));
      ++i;
    } else {
      appendCodePoint(out, decodeUtf8(s, i));
    }
  }
}

void appendXStringUtf8(std::string& out, std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
      int h0 = hexValue(s[i + 2]), h1 = hexValue(s[i + 3]), h2 = hexValue(s[i + 4]), h3 = hexValue(s[i + 5]);
      if (h0 >= 0 && h1 >= 0 && h2 >= 0 && h3 >= 0) {
        // Example: _x00E9_ gives 0xE9, written as 0xC3 0xA9.
        unsigned cp = static_cast<unsigned>((h0 << 12) | (h1 << 8) | (h2 << 4) | h3);
        if (cp < 0x80) {
          out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
          out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
          out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
          out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
          out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
          out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        i += 7;
        continue;
      }
    }
    // Text up to the next underscore cannot hold an escape, so it is copied in one piece.
    std::size_t next = s.find('_', i + 1);
    if (next == std::string_view::npos) next = s.size();
    out.append(s.substr(i, next - i));
    i = next;
  }
}

void appendUtf8(std::u16string& out, std::string_view s) {
  // A text never has more UTF-16 units than UTF-8 bytes: write in place, then cut to size.
  const std::size_t start = out.size();
  out.resize(start + s.size());
  char16_t* d = out.data() + start;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      // Eight ASCII bytes at a time.
      std::uint64_t v;
      // The mask is zero only when none of the eight bytes has its top bit set; memcpy reads them
      // without regard to alignment.
      while (i + 8 <= s.size() && (std::memcpy(&v, s.data() + i, 8), (v & 0x8080808080808080ull) == 0)) {
        for (int k = 0; k < 8; ++k) d[k] = static_cast<char16_t>((v >> (8 * k)) & 0x7F);
        d += 8;
        i += 8;
      }
      // One ASCII byte is taken singly, so the loop moves on when fewer than eight bytes remain or
      // a non-ASCII byte is near.
      if (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) {
        *d++ = static_cast<unsigned char>(s[i]);
        ++i;
      }
    } else {
      d = putCodePoint(d, decodeUtf8(s, i));
    }
  }
  out.resize(static_cast<std::size_t>(d - out.data()));
}

bool parseCellRef(std::string_view ref, std::uint32_t& col, std::uint32_t& row) {
  std::size_t i = 0;
  std::uint32_t c = 0;
  while (i < ref.size() && i < 4) {
    char ch = ref[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch < 'A' || ch > 'Z') break;
    // Letters form a base-26 number with no zero digit: AB is 1*26+2 = 28, stored as column 27.
    c = c * 26 + static_cast<std::uint32_t>(ch - 'A' + 1);
    ++i;
  }
  // At most four letters are read; a fifth letter, a $ or any other leftover fails the row parse
  // below.
  if (i == 0 || c > kMaxCols) return false;
  if (!parseRowNumber(ref.substr(i), row)) return false;
  col = c - 1;
  return true;
}

bool parseUnsigned(std::string_view text, std::uint32_t& v) {
  text = trimXml(text);
  if (text.empty()) return false;
  // from_chars takes no sign for an unsigned type, and a value past 32 bits fails as out of range.
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // A cell holds finite numbers only: "nan" and "inf" are no numbers.
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(v);
}

bool parseRowNumber(std::string_view text, std::uint32_t& row) {
  std::uint32_t r = 0;
  // Seven digits cannot overflow 32 bits. The row is then checked against kMaxRows and made
  // zero-based, so "12" gives 11.
  if (text.empty() || text.size() > 7) return false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    r = r * 10 + static_cast<std::uint32_t>(ch - '0');
  }
  if (r < 1 || r > kMaxRows) return false;
  row = r - 1;
  return true;
}

bool parseNumber(std::string_view text, double& v) {
  text = trimXml(text);
  const char* end = text.data() + text.size();
  bool negative;
  // afterSign answers where the digits start and whether a minus came first; the sign is put back
  // after from_chars.
  const char* p = number_text::afterSign(text.data(), end, negative);
  if (!p) return false;
  double d;
  auto r = std::from_chars(p, end, d);
  // A cell holds finite numbers only: "nan" and "inf" are no numbers.
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(d)) return false;
  v = negative ? -d : d;
  return true;
}

}  // namespace xlsx
