/*
 * Converts between numbers and UTF-16 text, formats printf-style patterns, takes apart file names
 * that use '\' and ':', and checks, creates, deletes or renames files on the host through
 * winsim::toHostPath. Overloads without a TFormatSettings read the global FormatSettings. Text
 * reaches the C library only after it is narrowed to ASCII, so any character above 0x7F makes a
 * parse fail. Each Try function returns false on bad input, leaving the output unset. StrToInt and
 * StrToFloat throw EConvertError instead, and the Def variants return the default.
 */
#include "SysUtils.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "number_sign.h"
#include "winsim.h"

// The shared default behind every overload without a settings argument, and behind Format's
// floating conversions, so changing it changes their output everywhere.
TFormatSettings FormatSettings;

namespace {

// Stops at the first code unit above 0x7F with ok false; the partial string it returns then is
// discarded by callers.
std::string ascii(const UnicodeString& s, bool& ok) {
  std::string out;
  ok = true;
  for (char16_t c : s.str()) {
    if (c > 0x7f) {
      ok = false;
      return out;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

UnicodeString fromAscii(const std::string& s) {
  return UnicodeString(std::u16string(s.begin(), s.end()));
}

// After trimming and the sign, a leading '$' or "0x" selects base 16; "0x" needs at least one
// digit after it, so "0x" alone is read as decimal and fails at 'x'. A null result from afterSign
// rejects the text.
bool parseInt64(const UnicodeString& s, long long& v) {
  bool ok;
  std::string a = ascii(s.Trim(), ok);
  if (!ok || a.empty()) return false;
  const char* e = a.c_str() + a.size();
  bool neg;
  const char* b = number_text::afterSign(a.c_str(), e, neg);
  if (!b) return false;
  int base = 10;
  if (*b == '$') { base = 16; ++b; }
  else if (e - b > 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) { base = 16; b += 2; }
  unsigned long long u = 0;
  auto r = std::from_chars(b, e, u, base);
  // from_chars must consume everything up to the end, so inner blanks, a second sign or trailing
  // letters fail.
  if (r.ec != std::errc() || r.ptr != e || b == e) return false;
  if (neg) {
    // A negative magnitude may reach 2^63: "-$8000000000000000" gives u = 2^63, and 0 - u wraps to
    // the same bits, which is LLONG_MIN.
    if (u > 9223372036854775808ull) return false;
    v = static_cast<long long>(0 - u);
  } else {
    if (u > 9223372036854775807ull) return false;
    v = static_cast<long long>(u);
  }
  return true;
}

}  // namespace

namespace {
template <typename T>
UnicodeString decimal(T v) {
  // 24 chars hold the 20 digits of the largest unsigned long long, or a sign and 19 digits.
  char buf[24];
  char* end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return UnicodeString(std::u16string(buf, end));
}
}  // namespace

UnicodeString IntToStr(int v) { return decimal(v); }
UnicodeString IntToStr(long long v) { return decimal(v); }
UnicodeString UIntToStr(unsigned long long v) { return decimal(v); }

UnicodeString IntToHex(long long v, int digits) {
  char buf[32];
  // Digits are clamped to 0..16 and act as a minimum width: IntToHex(255, 4) gives "00FF", and
  // IntToHex(-1, 4) gives all 16 F digits of the two's-complement value.
  std::snprintf(buf, sizeof buf, "%0*llX", digits < 0 ? 0 : (digits > 16 ? 16 : digits),
                static_cast<unsigned long long>(v));
  return fromAscii(buf);
}

bool TryStrToInt64(const UnicodeString& s, long long& v) { return parseInt64(s, v); }

bool TryStrToInt(const UnicodeString& s, int& v) {
  long long w;
  // The range check runs on the 64-bit value, so "2147483648" is rejected rather than wrapped.
  if (!parseInt64(s, w) || w < INT32_MIN || w > INT32_MAX) return false;
  v = static_cast<int>(w);
  return true;
}

int StrToInt(const UnicodeString& s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(u"'" + s + u"' is not a valid integer value");
  return v;
}

int StrToIntDef(const UnicodeString& s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

UnicodeString FloatToStr(double v) { return FloatToStr(v, FormatSettings); }

UnicodeString FloatToStr(double v, const TFormatSettings& fs) {
  if (std::isnan(v)) return u"NAN";
  if (std::isinf(v)) return v > 0 ? u"INF" : u"-INF";
  // Negative zero also compares equal to 0 here and prints as "0".
  if (v == 0) return u"0";
  // 15 significant digits, trailing zeros dropped, and the decimal exponent of the first.
  const bool neg = v < 0;
  char digits[24];
  int nd = 0, exp = 0;
  // A number of few decimals (m / 10^k exactly the double nearest to it, m below 10^15) has
  // those digits as its rounding, v being far closer to m / 10^k than half a step of the 15th
  // digit; such numbers skip the general conversion.
  static const double kTens[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  const double a = std::fabs(v);
  // Tries k = 0..6 decimals. For 0.1, k = 0 gives m = 0, which fails the check; k = 1 gives m = 1
  // with 1/10 == 0.1, so the digits are "1" and exp = 1 - 1 - 1 = -1. For 123.45, k = 2 gives
  // digits "12345" and exp = 2.
  for (int k = 0; k < 7 && a < 1e15; ++k) {
    const double m = std::nearbyint(a * kTens[k]);
    if (m >= 1e15) break;
    if (m / kTens[k] != a) continue;
    char* end = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long long>(m)).ptr;
    nd = static_cast<int>(end - digits);
    exp = nd - 1 - k;
    break;
  }
  // Scientific with 14 fraction digits yields 15 significant digits. For 1/3 the text is
  // "3.33333333333333e-01", which gives digits 333333333333333 and exp -1; the copy skips the sign
  // and the point.
  if (nd == 0) {  // d.dddddddddddddde[+-]x
    char buf[64];
    *std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 14).ptr = 0;
    const char* epos = std::strchr(buf, 'e');
    exp = std::atoi(epos + 1);
    for (const char* p = buf + (neg ? 1 : 0); p < epos; ++p)
      if (*p != '.') digits[nd++] = *p;
  }
  while (nd > 1 && digits[nd - 1] == '0') --nd;
  const char16_t dec = fs.DecimalSeparator;
  char16_t out[64];
  int n = 0;
  auto put = [&](const char* from, int count) {
    for (int i = 0; i < count; ++i) out[n++] = static_cast<unsigned char>(from[i]);
  };
  auto zeros = [&](int count) {
    for (int i = 0; i < count; ++i) out[n++] = u'0';
  };
  if (neg) out[n++] = u'-';
  // Exponent form has no '+' and no padding: 1e20 gives "1E20", and 0.0000012 gives "1.2E-6".
  if (exp < -5 || exp >= 15) {
    put(digits, 1);
    if (nd > 1) {
      out[n++] = dec;
      put(digits + 1, nd - 1);
    }
    out[n++] = u'E';
    char e[8];
    put(e, static_cast<int>(std::to_chars(e, e + sizeof e, exp).ptr - e));
  } else if (exp < 0) {
    out[n++] = u'0';
    out[n++] = dec;
    zeros(-exp - 1);
    put(digits, nd);
  } else if (nd <= exp + 1) {
    put(digits, nd);
    zeros(exp + 1 - nd);
  } else {
    put(digits, exp + 1);
    out[n++] = dec;
    put(digits + exp + 1, nd - exp - 1);
  }
  return UnicodeString(std::u16string(out, static_cast<std::size_t>(n)));
}

bool TryStrToFloat(const UnicodeString& s, double& v) { return TryStrToFloat(s, v, FormatSettings); }

// Characters up to and including the space are trimmed from both ends. Input of 64 characters or
// more goes to a heap buffer instead of the stack one.
bool TryStrToFloat(const UnicodeString& s, double& v, const TFormatSettings& fs) {
  const std::u16string& t = s.str();
  std::size_t b = 0, e = t.size();
  while (b < e && t[b] <= u' ') ++b;
  while (e > b && t[e - 1] <= u' ') --e;
  if (b == e) return false;
  char small[64];
  std::string large;
  char* a = small;
  if (e - b >= sizeof small) {
    large.resize(e - b);
    a = large.data();
  }
  std::size_t n = 0;
  for (std::size_t i = b; i < e; ++i) {
    const char16_t c = t[i];
    // The separator is mapped to '.' for from_chars. A literal '.' is refused when the separator
    // is something else, so under ',' settings "1,5" reads as 1.5 and "1.5" fails. A thousands
    // separator is never accepted.
    if (c == fs.DecimalSeparator) a[n++] = '.';
    else if (c == u'.' && fs.DecimalSeparator != u'.') return false;
    else if (c > 0x7f) return false;
    else a[n++] = static_cast<char>(c);
  }
  bool negative;
  const char* p = number_text::afterSign(a, a + n, negative);
  if (!p) return false;
  double d;
  auto r = std::from_chars(p, a + n, d);
  // Digits only, as the platform reads them: "nan", "inf" and "infinity" are no numbers.
  if (r.ec != std::errc() || r.ptr != a + n || !std::isfinite(d)) return false;
  v = negative ? -d : d;
  return true;
}

double StrToFloat(const UnicodeString& s) { return StrToFloat(s, FormatSettings); }

double StrToFloat(const UnicodeString& s, const TFormatSettings& fs) {
  double v;
  if (!TryStrToFloat(s, v, fs)) throw EConvertError(u"'" + s + u"' is not a valid floating point value");
  return v;
}

double StrToFloatDef(const UnicodeString& s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

// Each '%' collects only '-', digits and '.' as its spec and then takes the next argument in
// order. A spec therefore never contains '*' or a length modifier of its own.
UnicodeString Format(const UnicodeString& pattern, std::initializer_list<TVarRec> args) {
  const std::u16string& p = pattern.str();
  std::u16string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != u'%') {
      out.push_back(p[i]);
      continue;
    }
    if (i + 1 < p.size() && p[i + 1] == u'%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::string spec = "%";
    while (j < p.size() && (p[j] == u'-' || (p[j] >= u'0' && p[j] <= u'9') || p[j] == u'.')) spec.push_back(static_cast<char>(p[j++]));
    if (j >= p.size()) throw EConvertError(u"Format '" + pattern + u"' invalid or incompatible with argument");
    char16_t conv = p[j];
    // A conversion with no argument left raises EConvertError.
    if (arg == args.end()) throw EConvertError(u"Format '" + pattern + u"' invalid or incompatible with argument");
    const TVarRec& a = *arg++;
    char buf[512];
    switch (conv) {
      // Precision cuts the string and width pads it with spaces, on the right when '-' is given.
      // "%-5s" with "ab" gives "ab   ", and "%.2s" with "abc" gives "ab".
      case u's': case u'S': {
        if (auto* s = std::get_if<UnicodeString>(&a)) {
          std::u16string v = s->str();
          auto dot = spec.find('.');
          if (dot != std::string::npos) {
            std::size_t prec = static_cast<std::size_t>(std::atoi(spec.c_str() + dot + 1));
            if (v.size() > prec) v.resize(prec);
          }
          // atoi starts after '%' and an optional '-'; for "%.2s" it reads ".2" as 0, so no
          // padding is added.
          int width = std::atoi(spec.c_str() + 1 + (spec.size() > 1 && spec[1] == '-'));
          bool left = spec.size() > 1 && spec[1] == '-';
          std::u16string pad(v.size() < static_cast<std::size_t>(width) ? width - v.size() : 0, u' ');
          out += left ? v + pad : pad + v;
        } else {
          throw EConvertError(u"Format '" + pattern + u"' invalid or incompatible with argument");
        }
        break;
      }
      case u'd': case u'D': case u'u': case u'U': case u'x': case u'X': {
        auto* n = std::get_if<long long>(&a);
        if (!n) throw EConvertError(u"Format '" + pattern + u"' invalid or incompatible with argument");
        // Only long long arguments are accepted. The spec gets "ll" added so the width and
        // precision carry over, and hex is always upper case.
        std::string f = spec + (conv == u'x' || conv == u'X' ? "llX" : (conv == u'u' || conv == u'U' ? "llu" : "lld"));
        std::snprintf(buf, sizeof buf, f.c_str(), *n);
        out += fromAscii(buf).str();
        break;
      }
      case u'f': case u'F': case u'g': case u'G': case u'e': case u'E': case u'n': case u'N': {
        double d;
        if (auto* x = std::get_if<double>(&a)) d = *x;
        else if (auto* n = std::get_if<long long>(&a)) d = static_cast<double>(*n);
        else throw EConvertError(u"Format '" + pattern + u"' invalid or incompatible with argument");
        // OR with 0x20 lowers F, G and E to f, g and e. %n is printed like %f, without grouping,
        // and f and n default to two decimals: "%n" with 1234.5 gives "1234.50".
        char c = conv == u'n' || conv == u'N' ? 'f' : static_cast<char>(conv | 0x20);
        if ((conv == u'n' || conv == u'N' || conv == u'f' || conv == u'F') && spec.find('.') == std::string::npos) spec += ".2";
        std::snprintf(buf, sizeof buf, (spec + c).c_str(), d);
        UnicodeString r = fromAscii(buf);
        // printf's '.' becomes the global FormatSettings separator, never a per-call one.
        for (auto& ch : r.str())
          if (ch == u'.') ch = FormatSettings.DecimalSeparator;
        out += r.str();
        break;
      }
      default:
        throw EConvertError(u"Format '" + pattern + u"' invalid or incompatible with argument");
    }
    // The loop's ++i then steps past the conversion letter.
    i = j;
  }
  return UnicodeString(out);
}

UnicodeString LowerCase(const UnicodeString& s) { return s.LowerCase(); }
UnicodeString UpperCase(const UnicodeString& s) { return s.UpperCase(); }
UnicodeString Trim(const UnicodeString& s) { return s.Trim(); }
bool SameText(const UnicodeString& a, const UnicodeString& b) { return CompareText(a, b) == 0; }

int CompareText(const UnicodeString& a, const UnicodeString& b) {
  // Both strings are upper-cased and then compared by code unit, so the order is ordinal, not
  // locale-aware.
  std::u16string x = a.UpperCase().str(), y = b.UpperCase().str();
  return x < y ? -1 : (x == y ? 0 : 1);
}

UnicodeString ExtractFilePath(const UnicodeString& name) {
  int p = name.LastDelimiter(u"\\:");
  // Positions are 1-based. "C:\dir\a.txt" gives "C:\dir\", and a name without '\' or ':' gives "".
  return name.SubString(1, p);
}

UnicodeString ExtractFileDir(const UnicodeString& name) {
  int p = name.LastDelimiter(u"\\:");
  // The trailing '\' is kept when a delimiter comes just before it, so "C:\" stays "C:\" while
  // "C:\dir\a" gives "C:\dir".
  if (p > 1 && name[p] == u'\\' && !name.IsDelimiter(u"\\:", p - 1)) --p;
  return name.SubString(1, p);
}

UnicodeString ExtractFileName(const UnicodeString& name) {
  int p = name.LastDelimiter(u"\\:");
  return name.SubString(p + 1, name.Length());
}

UnicodeString ExtractFileExt(const UnicodeString& name) {
  // '\' and ':' are in the search so that a dot in a folder name is ignored: "C:\a.b\c" gives "".
  int p = name.LastDelimiter(u".\\:");
  if (p > 0 && name[p] == u'.') return name.SubString(p, name.Length());
  return UnicodeString();
}

UnicodeString ChangeFileExt(const UnicodeString& name, const UnicodeString& ext) {
  int p = name.LastDelimiter(u".\\:");
  // With no extension the new one is appended. ext must bring its own dot: "a.txt" with ".bak"
  // gives "a.bak".
  if (p == 0 || name[p] != u'.') p = name.Length() + 1;
  return name.SubString(1, p - 1) + ext;
}

UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& s) {
  return (!s.IsEmpty() && s[s.Length()] == u'\\') ? s : s + u"\\";
}

UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& s) {
  return (!s.IsEmpty() && s[s.Length()] == u'\\') ? s.SubString(1, s.Length() - 1) : s;
}

// stat64: in the 32-bit build plain stat fails on a file of 2 GiB or more.
bool FileExists(const UnicodeString& name) {
  struct stat64 st;
  // True only for a regular file, so a directory of that name gives false.
  return stat64(winsim::toHostPath(name.str()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const UnicodeString& name) {
  struct stat64 st;
  return stat64(winsim::toHostPath(name.str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const UnicodeString& dir) {
  if (dir.IsEmpty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(winsim::toHostPath(ExcludeTrailingPathDelimiter(dir).str()), ec);
  // The error code is ignored and the result comes from checking afterwards, so a directory that
  // already exists gives true.
  return DirectoryExists(ExcludeTrailingPathDelimiter(dir));
}

bool DeleteFile(const UnicodeString& name) { return ::unlink(winsim::toHostPath(name.str()).c_str()) == 0; }

bool RenameFile(const UnicodeString& from, const UnicodeString& to) {
  // Refuses an existing target, because std::rename on POSIX would replace it.
  if (FileExists(to)) return false;
  return std::rename(winsim::toHostPath(from.str()).c_str(), winsim::toHostPath(to.str()).c_str()) == 0;
}

UnicodeString FormatFloat(const UnicodeString& Format, double Value) { return FormatFloat(Format, Value, FormatSettings); }

UnicodeString FormatFloat(const UnicodeString& Format, double Value, const TFormatSettings& fs) {
  const std::u16string& f = Format.str();
  std::size_t dot = f.find(u'.');
  std::u16string intPart = f.substr(0, dot), fracPart = dot == std::u16string::npos ? std::u16string() : f.substr(dot + 1);
  // For "#,##0.0#" the counts are intRequired 1, fracRequired 1 (the position of the last '0'
  // after the point) and fracOptional 2, with grouping on.
  int intRequired = 0, fracRequired = 0, fracOptional = 0;
  bool thousands = intPart.find(u',') != std::u16string::npos;
  for (char16_t c : intPart)
    if (c == u'0') ++intRequired;
  for (char16_t c : fracPart) {
    if (c == u'0') fracRequired = ++fracOptional;
    else if (c == u'#') ++fracOptional;
  }
  // NaN and infinities fall back to FloatToStr's "NAN", "INF" and "-INF".
  if (!std::isfinite(Value)) return FloatToStr(Value, fs);
  // Half away from zero, as the platform rounds (printf alone rounds exact halves to even).
  double magnitude = std::fabs(Value), scale = std::pow(10.0, fracOptional);
  double scaled = magnitude * scale;
  // 1234.567 with two decimals scales to 123456.7, rounds to 123457 and gives 1234.57; 2.5 with
  // "0" gives 3 where printf would give 2. Products of 1e15 or more are left to snprintf.
  if (scaled < 1e15) magnitude = std::round(scaled) / scale;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", fracOptional, magnitude);
  std::string digits = buf;
  std::size_t p = digits.find('.');
  std::string ip = p == std::string::npos ? digits : digits.substr(0, p);
  std::string fp = p == std::string::npos ? std::string() : digits.substr(p + 1);
  while (static_cast<int>(fp.size()) > fracRequired && !fp.empty() && fp.back() == '0') fp.pop_back();
  while (ip.size() > 1 && ip[0] == '0' && static_cast<int>(ip.size()) > intRequired) ip.erase(0, 1);
  // With no required integer digit a lone zero disappears: 0.5 with "#.##" gives ".5".
  if (ip == "0" && intRequired == 0) ip.clear();
  while (static_cast<int>(ip.size()) < intRequired) ip.insert(0, 1, '0');
  std::u16string out;
  // The sign is shown only when a printed digit is nonzero, so -0.001 with "0.00" gives "0.00".
  bool negative = Value < 0 && (ip.find_first_not_of('0') != std::string::npos || fp.find_first_not_of('0') != std::string::npos);
  if (negative) out += u'-';
  for (std::size_t i = 0; i < ip.size(); ++i) {
    // A separator goes before each digit whose count to the end is a multiple of 3: "1234" becomes
    // "1,234".
    if (thousands && i > 0 && (ip.size() - i) % 3 == 0) out += fs.ThousandSeparator;
    out += static_cast<char16_t>(ip[i]);
  }
  if (!fp.empty()) {
    out += fs.DecimalSeparator;
    for (char c : fp) out += static_cast<char16_t>(c);
  }
  // 0 with "#" leaves nothing, so "0" is returned.
  if (out.empty() || out == u"-") return UnicodeString(u"0");
  return UnicodeString(out);
}
