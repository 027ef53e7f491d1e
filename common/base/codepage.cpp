/*
 * Converts 8-bit texts in place between UTF-8, ISO-8859-2 and Windows-1250, and computes 64-bit
 * hashes of texts and values. makeTable builds two 256-byte tables at compile time, and the macros
 * below copy them into the exported arrays. iso2ToW1250 maps every byte through the first of those
 * arrays, while utf8_2_w1250 maps two-byte sequences by their lead byte through fromC4, fromC5 and
 * inline cases. The hash functions share kPrime: each step multiplies the running value and XORs
 * in the next item, so one result can seed the next call.
 */
#include "common/base/codepage.h"

#include <array>
#include <cstring>

namespace {

// Starts from the identity table and overwrites one side of each pair: with toW1250 each pair's
// first byte maps to its second, otherwise the second maps to the first. Every other byte maps to
// itself, and being constexpr both tables exist before any code runs.
constexpr std::array<std::uint8_t, 256> makeTable(bool toW1250) {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // The six Polish letters the two code pages place differently: ISO-8859-2, Windows-1250.
  constexpr std::uint8_t pairs[6][2] = {{0xA1, 0xA5}, {0xA6, 0x8C}, {0xAC, 0x8F},
                                        {0xB1, 0xB9}, {0xB6, 0x9C}, {0xBC, 0x9F}};
  for (const auto& p : pairs) {
    if (toW1250) t[p[0]] = p[1];
    else t[p[1]] = p[0];
  }
  return t;
}
constexpr auto kIsoToW = makeTable(true);
constexpr auto kWToIso = makeTable(false);

// Second bytes after C4 (0x80..0xBF) and C5 for the Polish letters; 0 for the rest.
std::uint8_t fromC4(std::uint8_t b) {
  switch (b) {
    case 0x84: return 0xA5;
    case 0x85: return 0xB9;
    case 0x86: return 0xC6;
    case 0x87: return 0xE6;
    case 0x98: return 0xCA;
    case 0x99: return 0xEA;
    default: return (b >= 0x84 && b <= 0x99) ? 0xFF : 0;
  }
}
std::uint8_t fromC5(std::uint8_t b) {
  switch (b) {
    case 0x81: return 0xA3;
    case 0x82: return 0xB3;
    case 0x83: return 0xD1;
    case 0x84: return 0xF1;
    case 0x9A: return 0x8C;
    case 0x9B: return 0x9C;
    case 0xB9: return 0x8F;
    case 0xBA: return 0x9F;
    case 0xBB: return 0xAF;
    case 0xBC: return 0xBF;
    default: return (b >= 0x81 && b <= 0x9B) ? 0xFF : 0;
  }
}

constexpr std::uint64_t kPrime = 16777619u;

}  // namespace

// R lists four consecutive entries and R16 lists sixteen, so the sixteen R16 calls from 0 to 240
// fill all 256 slots in order.
const std::uint8_t iso2ToW1250Table[256] = {
#define R(i) kIsoToW[i], kIsoToW[i + 1], kIsoToW[i + 2], kIsoToW[i + 3]
#define R16(i) R(i), R(i + 4), R(i + 8), R(i + 12)
    R16(0), R16(16), R16(32), R16(48), R16(64), R16(80), R16(96), R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R
#define R(i) kWToIso[i], kWToIso[i + 1], kWToIso[i + 2], kWToIso[i + 3]
};
// R was redefined just before the first table closed, so these same R16 calls read kWToIso
// instead.
const std::uint8_t w1250ToIso2Table[256] = {
    R16(0), R16(16), R16(32), R16(48), R16(64), R16(80), R16(96), R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R
#undef R16
};

// Each recognised sequence of two or three bytes becomes one byte and every other byte is copied,
// so the write position never passes the read position and one buffer serves both. For example, C5
// 81 becomes the single byte 0xA3, shortening the text by one.
char* utf8_2_w1250(char* buffer) {
  if (!buffer) return nullptr;
  auto* in = reinterpret_cast<std::uint8_t*>(buffer);
  auto* out = in;
  for (;;) {
    std::uint8_t c = *in;
    if (c == 0) break;
    // The byte ahead is within the text because c is not the terminator, so in[1] is at worst the
    // terminator.
    std::uint8_t d = in[1];
    // A sequence cut short by the terminator ends the text there.
    if (c >= 0xC8 && c <= 0xDF && c != 0xCB) {  // leads outside the table: copied as they are
      *out++ = c;
      ++in;
      continue;
    }
    // The lead bytes this switch handles always consume their continuation byte too, whether or
    // not the pair is named.
    if ((c >= 0xC0 && c <= 0xC7 && c != 0xC6) || c == 0xCB) {
      if (d == 0) break;  // cut short by the terminator
      std::uint8_t r;
      switch (c) {
        case 0xC4: r = fromC4(d); break;
        case 0xC5: r = fromC5(d); break;
        case 0xC3: r = d == 0x93 ? 0xD3 : (d == 0xB3 ? 0xF3 : 0); break;
        case 0xC2: r = d == 0xB7 ? 0xB7 : (d == 0xA0 ? 0x20 : (d == 0xB0 ? 0xB0 : 0)); break;
        case 0xCB: r = d == 0x87 ? 0xA1 : (d == 0x99 ? 0xFF : 0); break;
        default: r = 0; break;
      }
      *out++ = r ? r : static_cast<std::uint8_t>('?');  // a pair the table does not name
      in += 2;
      continue;
    }
    // Only three-byte sequences whose second byte is 0x80 are mapped; otherwise the lead alone is
    // copied and its continuation bytes pass through the last branch one at a time.
    if (c == 0xE2) {
      if (d != 0x80) {
        *out++ = c;
        ++in;
        continue;
      }
      std::uint8_t e = in[2];
      if (e == 0) break;
      *out++ = e == 0x93 ? '-' : (e == 0x9D ? '"' : '?');
      in += 3;
      continue;
    }
    *out++ = c;  // ASCII, C6 (only itself consumed), other leads
    ++in;
  }
  *out = 0;
  return buffer;
}

char* iso2ToW1250(char* buffer) {
  if (!buffer) return nullptr;
  for (auto* p = reinterpret_cast<std::uint8_t*>(buffer); *p; ++p) *p = iso2ToW1250Table[*p];
  return buffer;
}

// Each UTF-16 unit multiplies the running value by kPrime and then XORs the unit in. A null or
// empty text gives the seed back, so results can be chained to hash several texts as one.
std::uint64_t hashStringFrom(std::uint64_t h, const WCHAR* text) {
  if (!text) return h;
  for (; *text; ++text) {
    h *= kPrime;
    h ^= static_cast<std::uint16_t>(*text);
  }
  return h;
}

std::uint64_t hashString(const WCHAR* text) { return hashStringFrom(0x811C9DC5u, text); }

std::uint64_t hashDouble(std::uint64_t h, double d) {
  std::uint64_t x;
  // Positive and negative zero compare equal but differ in their bits, so both take one fixed
  // value and hash alike; every other value hashes its raw bits.
  if (d == 0) x = 0x58FB2A48B1F65400ull;
  else std::memcpy(&x, &d, sizeof x);
  return (h * kPrime) ^ x;
}

std::uint64_t hashBool(std::uint64_t h, bool b) {
  return (h * kPrime) ^ (b ? 0x4D26D3A99A4DA800ull : 0x762F4E5DEC5E9C00ull);
}
