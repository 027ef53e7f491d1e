/*
 * Converts text between UTF-8, UTF-16, a single-byte ANSI page held in kCp1250High (which GetACP
 * reports as CP_1250) and, for reading only, code page 437. The winsim helpers work on std::string
 * and std::u16string and never fail: malformed or unmappable input becomes U+FFFD or '?'.
 * MultiByteToWideChar and WideCharToMultiByte check their arguments, copy the source (with its
 * terminator when the count is -1), convert the whole of it, and then either return the needed
 * length when dstSize is 0 or copy the result out.
 */
#include "winsim.h"
#include "winnls.h"
#include "winbase.h"

#include <cstring>

namespace winsim {

// The lead byte's high bits choose the length: 0xxxxxxx takes 1 byte, 110xxxxx 2, 1110xxxx 3 and
// 11110xxx 4. Any other lead byte becomes U+FFFD and only that byte is skipped.
std::u16string utf8ToUtf16(const std::string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    std::size_t n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1f; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0f; n = 3; }
    else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
    else { out.push_back(0xFFFD); ++i; continue; }
    // A sequence cut off by the end of the input gives a single U+FFFD and ends decoding.
    if (i + n > s.size()) { out.push_back(0xFFFD); break; }
    bool ok = true;
    for (std::size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      // A byte that is not 10xxxxxx ends the sequence, and decoding resumes one byte after the
      // lead byte, so "\xC3A" gives U+FFFD followed by 'A'.
      if ((d >> 6) != 2) { ok = false; break; }
      cp = (cp << 6) | (d & 0x3f);
    }
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    i += n;
    // Code points above U+FFFF become a surrogate pair. For U+1F600, 0xF600 remains, giving 0xD800
    // + 0x3D and 0xDC00 + 0x200.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// A high surrogate followed by a low one is joined; for example, D83D DE00 gives 0x10000 + (0x3D
// << 10) + 0x200 = U+1F600. A lone surrogate of either kind becomes U+FFFD.
std::string utf16ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return out;
}

// A null pointer gives an empty string; otherwise the input runs up to the first zero unit.
std::string utf16ToUtf8(const char16_t* s) {
  return s ? utf16ToUtf8(std::u16string(s)) : std::string();
}

// Produces exactly one unit per byte. Bytes below 0x80 pass through unchanged, and the rest go
// through kCp1250High, where a zero entry becomes '?'.
std::u16string ansiToUtf16(const std::string& bytes) {
  std::u16string out(bytes.size(), u'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out[i] = c;
    } else {
      const char16_t w = kCp1250High[c - 0x80];
      out[i] = w ? w : u'?';
    }
  }
  return out;
}

namespace {
// Searches the 128 entries in order and returns the first byte that maps to w, or -1 if none does.
int ansiByte(char16_t w) {
  if (w < 0x80) return w;
  for (int i = 0; i < 128; ++i)
    if (kCp1250High[i] == w) return 0x80 + i;
  return -1;
}
}  // namespace

// Produces exactly one byte per unit. lossy records only substitutions, so a '?' already in the
// input does not set it.
std::string utf16ToAnsi(const std::u16string& s, bool* lossy) {
  std::string out;
  out.reserve(s.size());
  bool lost = false;
  for (char16_t w : s) {
    int b = ansiByte(w);
    if (b < 0) { lost = true; b = '?'; }
    out.push_back(static_cast<char>(b));
  }
  if (lossy) *lossy = lost;
  return out;
}

}  // namespace winsim

namespace {
// CP_ACP takes the same path as CP_1250 below, because only CP_UTF8 (and 437 on input) is handled
// differently.
bool supported(UINT cp) { return cp == CP_ACP || cp == CP_1250 || cp == CP_UTF8; }

// The upper half of code page 437 (the OEM page of zip names), read into wide text only.
constexpr UINT kCp437 = 437;
const char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Every byte maps to one unit, so the output length equals the input length and no byte is
// rejected.
std::u16string cp437ToUtf16(const std::string& bytes) {
  std::u16string out;
  for (unsigned char c : bytes) out.push_back(c < 0x80 ? c : kCp437High[c - 0x80]);
  return out;
}
}  // namespace

extern "C" {

UINT WINAPI GetACP() { return CP_1250; }

// With srcCount -1, the terminator is converted and counted in the result. MB_ERR_INVALID_CHARS is
// the only flag accepted.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcCount, LPWSTR dst, int dstSize) {
  if (!(supported(codePage) || codePage == kCp437) || !src || srcCount < -1 || dstSize < 0 || (flags & ~MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string in = srcCount == -1 ? std::string(src, std::strlen(src) + 1) : std::string(src, srcCount);
  // For UTF-8, invalid input is detected after the fact: any replacement makes the re-encoded
  // output differ from the input bytes.
  std::u16string out = codePage == CP_UTF8 ? winsim::utf8ToUtf16(in) : codePage == kCp437 ? cp437ToUtf16(in) : winsim::ansiToUtf16(in);
  // Invalid UTF-8 does not survive the way back (it was replaced).
  if ((flags & MB_ERR_INVALID_CHARS) && codePage == CP_UTF8 && winsim::utf16ToUtf8(out) != in) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // dstSize 0 asks only for the length, and dst is not written.
  if (dstSize == 0) return static_cast<int>(out.size());
  if (static_cast<int>(out.size()) > dstSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(out.begin(), out.end(), dst);
  return static_cast<int>(out.size());
}

// flags are not read. usedDefault reports whether any unit was substituted, and it is always FALSE
// for UTF-8.
int WINAPI WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR src, int srcCount, LPSTR dst, int dstSize,
                               LPCSTR defaultChar, LPBOOL usedDefault) {
  if (!supported(codePage) || !src || srcCount < -1 || dstSize < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string in;
  if (srcCount == -1) {
    in = src;
    in.push_back(0);
  } else {
    in.assign(src, srcCount);
  }
  std::string out;
  bool lossy = false;
  if (codePage == CP_UTF8) {
    out = winsim::utf16ToUtf8(in);
  } else {
    out = winsim::utf16ToAnsi(in, &lossy);
    // Only a caller default other than '?' needs a second pass. Each unit is then converted on its
    // own, so only the units that failed get the default, while a '?' in the input stays a '?'.
    if (lossy && defaultChar && *defaultChar != '?') {
      // Re-run with the caller's default character.
      out.clear();
      for (char16_t w : in) {
        std::string one = winsim::utf16ToAnsi(std::u16string(1, w));
        out += (one == "?" && w != u'?') ? std::string(1, *defaultChar) : one;
      }
    }
  }
  if (usedDefault) *usedDefault = lossy ? TRUE : FALSE;
  if (dstSize == 0) return static_cast<int>(out.size());
  if (static_cast<int>(out.size()) > dstSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(out.begin(), out.end(), dst);
  return static_cast<int>(out.size());
}

}  // extern "C"
