/*
 * Turns numbers and dates into short display texts written into a rotating set of static buffers,
 * so a result needs no freeing but is overwritten 20 calls later. Most formatters take a buffer
 * from nextResultBuffer, round with roundStep, print through printValue, then insert digit groups
 * and swap '.' for the locale's decimal separator. GUID helpers and a 16-bit packed date codec sit
 * beside them.
 */
#include "extras64/number_format.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <SysUtils.hpp>

#include "extras64/cstring_helpers.h"

namespace {

// Rows padded to 104 bytes so that the UTF-16 results are aligned.
alignas(8) char ring[kResultBuffers][104];
// Index of the buffer handed out last. It counts down and wraps from 0 to kResultBuffers - 1.
int ringIndex = 0;

// Both tables are indexed by decimals after clampDecimals, so only entries 0 to 6 are ever read.
const double kSteps[7] = {1, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001};
const char* const kFormats[7] = {"%.0lf", "%.1lf", "%.2lf", "%.3lf", "%.4lf", "%.5lf", "%.6lf"};

int clampDecimals(int d) { return d < 0 ? 0 : d > 6 ? 6 : d; }

double roundStep(double x, double step) {
  // Past 2^52 steps a double holds no fraction of a step, and the quotient may overflow.
  if (!(std::fabs(x) / 4503599627370496.0 < step)) return x;
  // Rounds the magnitude and then restores the sign, so halves go away from zero. The 0.5000001
  // bias also lifts quotients just under a half that come from binary error: 2.345 / 0.01 gives
  // 234.4999..., which the bias floors to 235, giving 2.35. A NaN fails the comparison above and
  // is returned unchanged.
  const double r = std::floor(std::fabs(x) / step + 0.5000001) * step;
  return x < 0 ? -r : r;
}

// printf into a result buffer; a text that would not fit is written in the exponent form with
// the same number of decimals.
char* printValue(char* out, const char* format, double value, int decimals) {
  const int n = std::snprintf(out, kResultSize, format, value);
  // snprintf returns the length it needed, so a value at or past kResultSize means the text was
  // cut. Example: 1e120 with %.2lf needs 124 characters and is printed again as 1.00e+120.
  if (n < 0 || n >= kResultSize) std::snprintf(out, kResultSize, "%.*e", decimals, value);
  return out;
}

char* localize(char* text) {
  const char16_t sep = FormatSettings.DecimalSeparator;
  // A separator outside ASCII does not fit in one byte, so the text then keeps '.'. Otherwise
  // every '.' in the text is replaced.
  if (sep == u'.' || sep > 0x7F) return text;
  for (char* p = text; *p; ++p)
    if (*p == '.') *p = static_cast<char>(sep);
  return text;
}

// Groups when the grouped text fits the buffer.
char* group(char* text) {
  groupDigits(text, kResultSize - 1);
  return text;
}

void trimZeros(char* text, int minDecimals) {
  char* sep = std::strchr(text, '.');
  if (!sep) sep = std::strchr(text, ',');
  if (!sep) return;
  // Example: "12.500" with minDecimals 1 becomes "12.5". "12.000" with 0 loses all its decimals
  // and then, by the next step, its separator, giving "12".
  char* end = text + std::strlen(text);
  while (end > sep + 1 + minDecimals && end[-1] == '0') --end;
  if (end == sep + 1) --end;
  *end = 0;
}

}  // namespace

char* nextResultBuffer() {
  // Counting down means a buffer is reused only after the 19 others. The first byte is cleared so
  // formatters that skip a value return an empty text.
  ringIndex = ringIndex == 0 ? kResultBuffers - 1 : ringIndex - 1;
  ring[ringIndex][0] = 0;
  return ring[ringIndex];
}

// Writes the rounded value back and also returns it; decimals outside 0 to 6 are clamped.
double roundDecimalsInPlace(double* value, int decimals) { return *value = roundStep(*value, kSteps[clampDecimals(decimals)]); }
double roundCentsInPlace(double* value) { return *value = roundStep(*value, 0.01); }
double roundCents(double value) { return roundStep(value, 0.01); }
int roundAway(double value) {
  // Adds just under one toward the sign and truncates, so any fraction above about 1e-10 rounds
  // away from zero: 2.3 gives 3, -2.3 gives -3, and 2.0 stays 2. NaN gives 0, and results outside
  // int are clamped.
  const double r = value + (value < 0 ? -0.9999999999 : 0.9999999999);
  if (r != r) return 0;
  if (r >= 2147483647.0) return INT_MAX;
  if (r <= -2147483648.0) return INT_MIN;
  return static_cast<int>(r);
}

const char* formatRounded(double value, int decimals) {
  char* out = nextResultBuffer();
  // Only an exact zero gives an empty text. 0.001 with 2 decimals rounds to 0 and prints "0.00".
  if (value == 0) return out;
  decimals = clampDecimals(decimals);
  const double r = roundStep(value, kSteps[decimals]);
  // Magnitudes above 1e18 are printed in exponent form with 18 decimals, and that text is still
  // passed to group and localize.
  if (std::fabs(r) > 1e18) std::snprintf(out, kResultSize, "%.18e", r);
  else printValue(out, kFormats[decimals], r, decimals);
  return localize(group(out));
}

const char* formatRounded2(double value) { return formatRounded(value, 2); }
const char* formatDecimals(double value, int decimals) { return formatRounded(value, decimals); }

const char* formatAmount(double value) {
  char* out = nextResultBuffer();
  // Magnitudes under 0.001 give an empty text. Other values are not rounded beforehand, so
  // printf's own rounding sets the two decimals.
  if (std::fabs(value) < 0.001) return out;
  if (std::fabs(value) > 1e18) std::snprintf(out, kResultSize, "%.18e", value);
  else printValue(out, "%.2lf", value, 2);
  return localize(group(out));
}

const char* formatFixed(double value, int decimals, bool groupIt, int localizeIt) {
  char* out = nextResultBuffer();
  decimals = clampDecimals(decimals);
  if (roundStep(value, kSteps[decimals]) == 0) value = 0;  // no minus sign on a zero
  printValue(out, kFormats[decimals], value, decimals);
  if (groupIt) group(out);
  // Only localizeIt equal to 1 swaps the separator; any other value leaves '.'.
  return localizeIt == 1 ? localize(out) : out;
}

// Example: 1.2500 with 4 decimals and minDecimals 1 prints "1.2500" and is then trimmed to "1.25".
const char* formatTrimmed(double value, int decimals, int minDecimals) {
  char* out = nextResultBuffer();
  decimals = clampDecimals(decimals);
  if (roundStep(value, kSteps[decimals]) == 0) value = 0;  // no minus sign on a zero
  printValue(out, kFormats[decimals], value, decimals);
  localize(group(out));
  // trimZeros strips from the end of the text, so on "1.00e+120" it would remove the exponent's
  // final 0.
  if (!std::strchr(out, 'e')) trimZeros(out, minDecimals);
  return out;
}

const WCHAR* formatTrimmedWide(double value, int decimals, int minDecimals) {
  const char* narrow = formatTrimmed(value, decimals, minDecimals);
  // Takes a second ring slot, so one call uses two. A room of 50 units keeps at most 49 characters
  // and the terminator within 101 bytes.
  auto* out = reinterpret_cast<WCHAR*>(nextResultBuffer());
  constexpr int room = kResultSize / 2;
  int i = 0;
  for (; narrow[i] && i < room - 1; ++i) out[i] = static_cast<unsigned char>(narrow[i]);  // ASCII and 0xA0
  out[i] = 0;
  return out;
}

const char* formatMicro(double value) {
  char* out = nextResultBuffer();
  // Rounded to six decimals first; a result of zero gives an empty text. All trailing zeros are
  // then dropped, so 2.5 prints as "2.5".
  const double r = roundStep(value, 0.000001);
  if (r == 0) return out;
  printValue(out, "%.6lf", r, 6);
  // Trimmed while the separator is still '.', before grouping and localizing.
  if (!std::strchr(out, 'e')) trimZeros(out, 0);
  return localize(group(out));
}

const char* formatUnlessOne(double value, int decimals) {
  char* out = nextResultBuffer();
  // Only exactly 1.0 is blank. 0.9999999 still prints, as "1.00" with 2 decimals.
  if (value == 1.0) return out;
  decimals = clampDecimals(decimals);
  printValue(out, kFormats[decimals], value, decimals);
  return localize(group(out));
}

const char* formatNonZeroInt(int value) {
  char* out = nextResultBuffer();
  // Zero gives an empty text. Unlike formatNonZeroUnsigned, no digit grouping is applied.
  if (value != 0) std::snprintf(out, kResultSize, "%d", value);
  return out;
}

const char* formatNonZeroUnsigned(unsigned value) {
  char* out = nextResultBuffer();
  if (value != 0) std::snprintf(out, kResultSize, "%u", value);
  return group(out);
}

const char* formatInt(int value) {
  char* out = nextResultBuffer();
  std::snprintf(out, kResultSize, "%d", value);
  return out;
}

const WCHAR* formatIntWide(int value) {
  // 16 bytes hold any int: at most 11 characters, as in -2147483648, plus the terminator.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  auto* out = reinterpret_cast<WCHAR*>(nextResultBuffer());
  int i = 0;
  for (; digits[i]; ++i) out[i] = static_cast<WCHAR>(digits[i]);
  out[i] = 0;
  return out;
}

// Neither grouped nor localized.
const char* format2(double value) { return printValue(nextResultBuffer(), "%.2lf", value, 2); }

const char* formatG(double value, int localizeIt) {
  char* out = nextResultBuffer();
  // %.15lg keeps up to 15 significant digits and drops trailing zeros, so 0.1 prints "0.1".
  std::snprintf(out, kResultSize, "%.15lg", value);
  return localizeIt == 1 ? localize(out) : out;
}

const char* formatPrecision(double value, int precision, int localizeIt) {
  char* out = nextResultBuffer();
  if (precision < 0) precision = 0;
  // A text longer than the buffer falls back to exponent form. Example: 1e90 at 10 decimals needs
  // 102 characters.
  if (precision > 60) precision = 60;
  const int n = std::snprintf(out, kResultSize, "%.*lf", precision, value);
  if (n < 0 || n >= kResultSize) std::snprintf(out, kResultSize, "%.*e", precision, value);
  return localizeIt == 1 ? localize(out) : out;
}

// %lf prints six decimals. The 6 passed on only sets the decimals of the exponent fallback.
const char* formatLf(double value) { return localize(printValue(nextResultBuffer(), "%lf", value, 6)); }

const char* formatHex64(const std::uint64_t* value) {
  char* out = nextResultBuffer();
  // Uppercase hex with no leading zeros, in the form parseHex64 reads back.
  std::snprintf(out, kResultSize, "%llX", static_cast<unsigned long long>(*value));
  return out;
}

std::uint64_t parseHex64(const char* text) {
  unsigned long long v = 0;
  // A null or unreadable text gives 0, the same result as the text "0".
  return text && std::sscanf(text, "%llX", &v) == 1 ? v : 0;
}

UnicodeString groupedNumberMask(int decimals) {
  switch (decimals) {
    case 0: return u"# ### ### ##0";
    case 1: return u"# ### ### ##0.0";
    case 2: return u"# ### ### ##0.00";
    case 4: return u"# ### ### ##0.0000";
    case 5: return u"# ### ### ##0.00000";
    case 6: return u"# ### ### ##0.000000";
    // Decimals 3, and every value outside 0 to 6, get the three-decimal mask.
    default: return u"# ### ### ##0.000";
  }
}

char* localizeSeparator(char* text) { return localize(text); }

WCHAR* localizeSeparatorWide(WCHAR* text) {
  const char16_t sep = FormatSettings.DecimalSeparator;
  // Unlike the 8-bit version, any separator fits in a WCHAR, so none is skipped.
  if (sep == u'.') return text;
  for (WCHAR* p = text; *p; ++p)
    if (*p == u'.') *p = sep;
  return text;
}

void localizeFirstSeparator(UnicodeString& text) {
  int at = 0;
  // UnicodeString indexes from 1. The first '.' is chosen, otherwise the first ',', and only that
  // one character is replaced.
  for (int i = 1; i <= text.Length() && !at; ++i)
    if (text[i] == u'.') at = i;
  for (int i = 1; i <= text.Length() && !at; ++i)
    if (text[i] == u',') at = i;
  if (at) text[at] = FormatSettings.DecimalSeparator;
}

char* delocalizeSeparator(char* text) {
  const char16_t sep = FormatSettings.DecimalSeparator;
  // A non-ASCII separator is not matched as one char, so the text is returned as it is; otherwise
  // every occurrence of the separator becomes '.'.
  if (sep > 0x7F) return text;
  for (char* p = text; *p; ++p)
    if (*p == static_cast<char>(sep)) *p = '.';
  return text;
}

void assignLocalized(AnsiString& target, const char* text) {
  // Works on a copy, so the caller's text is left as it was; null counts as empty.
  std::string s = text ? text : "";
  localize(s.data());
  target = AnsiString(s.c_str());
}

void assignDelocalized(AnsiString& target, const char* text) {
  std::string s = text ? text : "";
  delocalizeSeparator(s.data());
  target = AnsiString(s.c_str());
}

int countDecimals8(const char* text) {
  const char16_t sep = FormatSettings.DecimalSeparator;
  // The locale separator is looked for first and '.' second. At most 6 digits are counted, so
  // "3,14159265" with ',' gives 6.
  const char* p = sep <= 0x7F ? std::strchr(text, static_cast<char>(sep)) : nullptr;
  if (!p) p = std::strchr(text, '.');
  if (!p) return 0;
  int n = 0;
  while (n < 6 && p[1 + n] >= '0' && p[1 + n] <= '9') ++n;
  return n;
}

// Clears bits 0 and 1 and ORs value in without masking it, so only values 0 to 3 leave the other
// bits as they were.
std::uint32_t setLow2Bits(std::uint32_t* word, std::uint32_t value) { return *word = (*word & ~3u) | value; }

std::uint32_t uuidHash32() {
  TGUID g;
  if (CreateGUID(g) != S_OK) return 0;
  std::uint32_t q[4];
  std::memcpy(q, &g, sizeof q);
  // Sums the GUID's four 32-bit words, wrapping modulo 2^32. A failed CreateGUID gives 0.
  return q[0] + q[1] + q[2] + q[3];
}

bool uuid64(std::uint64_t* out) {
  TGUID g;
  if (CreateGUID(g) != S_OK) {
    *out = 0;
    return false;
  }
  std::memcpy(out, &g, 8);
  return true;
}

std::uint16_t packDate(std::uint16_t* packed, int year, int month, int day) {
  // Truncating to 16 bits leaves (year + 48) modulo 128 in bits 9-15, which equals year - 2000 for
  // years 2000 to 2127. Example: 2024-03-15 packs to 24*512 + 15*16 + 3 = 12531.
  return *packed = static_cast<std::uint16_t>(year * 512 + day * 16 + month + 0x6000);
}

std::uint16_t packToday(std::uint16_t* packed) { return packDateValue(packed, static_cast<int>(static_cast<double>(Date()))); }

std::uint16_t packDateValue(std::uint16_t* packed, int days) {
  // Day number 0 packs to 0, the no-date value. Other values are split into year, month and day by
  // DecodeDate.
  if (days == 0) return *packed = 0;
  unsigned short y, m, d;
  DecodeDate(TDateTime(static_cast<double>(days)), y, m, d);
  return packDate(packed, y, m, d);
}

void unpackDate(std::uint16_t packed, int* year, int* month, int* day) {
  *year = packed / 512 + 2000;
  *month = packed & 0xF;
  *day = (packed >> 4) & 0x1F;
}

const char* formatDate(int year, int month, int day) {
  char* out = nextResultBuffer();
  std::snprintf(out, kResultSize, "%4d-%02d-%02d", year, month, day);
  return out;
}

const char* formatDateValue(double value) {
  unsigned short y, m, d;
  DecodeDate(TDateTime(value), y, m, d);
  return formatDate(y, m, d);
}

const char* formatPackedDate(std::uint16_t packed) {
  int y, m, d;
  unpackDate(packed, &y, &m, &d);
  // A day of 0, as in the packed value 0, gives null rather than an empty text.
  return d == 0 ? nullptr : formatDate(y, m, d);
}

const char* formatYymmdd(const char* yymmdd) {
  if (!yymmdd) return nullptr;
  char* out = nextResultBuffer();
  // The strnlen offsets stop at the terminator, so a text shorter than 6 characters is never read
  // past its end. "240315" gives "2024-03-15", and "24" gives "2024--".
  std::snprintf(out, kResultSize, "20%2.2s-%2.2s-%2.2s", yymmdd, yymmdd + strnlen(yymmdd, 2),
                yymmdd + strnlen(yymmdd, 4));
  return out;
}

namespace {
// Shared by both dateToYymmdd overloads and outside the ring, so each call overwrites the previous
// result.
char yymmdd[10];
}

const char* dateToYymmdd(double value) {
  yymmdd[0] = 0;
  try {
    const std::string s = FormatDateTime(u"yymmdd", TDateTime(value)).toUtf8();
    std::snprintf(yymmdd, sizeof yymmdd, "%s", s.c_str());
  } catch (...) {
    yymmdd[0] = 0;
  }
  return yymmdd;
}

const char* dateToYymmdd(int year, int month, int day) {
  // Any zero part gives null. An impossible date such as 2023-02-30 gives an empty text instead.
  if (!year || !month || !day) return nullptr;
  TDateTime d;
  if (!TryEncodeDate(static_cast<unsigned short>(year), static_cast<unsigned short>(month), static_cast<unsigned short>(day), d)) {
    yymmdd[0] = 0;
    return yymmdd;
  }
  return dateToYymmdd(static_cast<double>(d));
}
