// Date and time values (days since 1899-12-30) and GUIDs.
#include <sys/time.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "SysUtils.hpp"

namespace {

// Whole days are the integer part of a date-time value and milliseconds the fraction times this.
constexpr double kMSecsPerDay = 86400000.0;

// Days from 1899-12-30 to a civil date, and back (proleptic Gregorian).
long long daysFromCivil(int y, int m, int d) {
  // Jan and Feb count as months 11 and 12 of the previous year, so the leap day falls last.
  // Example 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, so 584388+135080-719468 = 0
  // and the result is 25569.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 25569: days from 1899-12-30 to 1970-01-01
}

void civilFromDays(long long z, int& y, int& m, int& d) {
  // Shifting by 719468-25569 turns day 0 (1899-12-30) into the March-based count used below. The
  // era expression floors for negative days.
  z += 719468 - 25569;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// m must be 1..12.
int daysInMonth(int y, int m) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(static_cast<unsigned short>(y)) ? 29 : days[m - 1];
}

// The day number and the milliseconds of the day, rounded to the millisecond.
void split(double v, long long& day, long long& msec) {
  // The fraction is taken as a magnitude. Example -1.25: day -1, msec 21600000, so 06:00 on
  // 1899-12-29.
  double whole = std::trunc(v);
  day = static_cast<long long>(whole);
  msec = static_cast<long long>(std::llround(std::fabs(v - whole) * kMSecsPerDay));
  // Rounding can reach a full day (0.9999999999 gives 86400000 ms). It is then carried into the
  // day, away from zero.
  if (msec >= static_cast<long long>(kMSecsPerDay)) {
    msec -= static_cast<long long>(kMSecsPerDay);
    day += v < 0 ? -1 : 1;
  }
}

// Each byte is widened to one UTF-16 unit, so this suits only ASCII text such as snprintf output.
UnicodeString ascii(const char* s) { return UnicodeString(std::u16string(s, s + std::char_traits<char>::length(s))); }

UnicodeString padded(int v, int width) {
  char buf[16];
  // width is a minimum; wider numbers are not cut.
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return ascii(buf);
}

// word must be lowercase; only A-Z in s are folded.
bool startsWithIC(const std::u16string& s, std::size_t i, const char* word) {
  for (std::size_t k = 0; word[k]; ++k) {
    if (i + k >= s.size()) return false;
    char16_t c = s[i + k];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != static_cast<char16_t>(word[k])) return false;
  }
  return true;
}

// Counts repeats of the letter at i ignoring case, so "MMmm" is one run of 4. i must be inside s.
std::size_t runOf(const std::u16string& s, std::size_t i) {
  char16_t c = s[i];
  auto lower = [](char16_t x) { return x >= u'A' && x <= u'Z' ? static_cast<char16_t>(x + 32) : x; };
  std::size_t n = 0;
  while (i + n < s.size() && lower(s[i + n]) == lower(c)) ++n;
  return n;
}

// Any marker anywhere in the format makes every hour token use the 12-hour clock.
bool hasAmPm(const std::u16string& f) {
  for (std::size_t i = 0; i < f.size(); ++i)
    if (startsWithIC(f, i, "am/pm") || startsWithIC(f, i, "a/p") || startsWithIC(f, i, "ampm")) return true;
  return false;
}

// Scans the format left to right. A run of one letter is one token whose length picks the form.
// depth stops nested expansion (c, t, ddddd) after two levels when the settings' own formats
// contain those tokens.
void formatInto(std::u16string& out, const std::u16string& f, const TDateTime& dt, const TFormatSettings& fs, int depth) {
  unsigned short y, mo, d, h, mi, s, ms;
  dt.DecodeDate(&y, &mo, &d);
  dt.DecodeTime(&h, &mi, &s, &ms);
  const bool ampm = hasAmPm(f);
  bool afterHour = false;
  std::size_t i = 0;
  auto lower = [](char16_t x) { return x >= u'A' && x <= u'Z' ? static_cast<char16_t>(x + 32) : x; };
  while (i < f.size()) {
    char16_t c = lower(f[i]);
    // Text between matching quotes is copied literally. An unclosed quote copies to the end.
    if (f[i] == u'"' || f[i] == u'\'') {
      char16_t q = f[i++];
      while (i < f.size() && f[i] != q) out += f[i++];
      if (i < f.size()) ++i;
      continue;
    }
    if (c == u'a') {
      if (startsWithIC(f, i, "am/pm")) {
        // The first letter's case picks the output's case. The "ampm" form is always uppercase.
        bool upper = f[i] == u'A';
        out += h < 12 ? (upper ? u"AM" : u"am") : (upper ? u"PM" : u"pm");
        i += 5;
        continue;
      }
      if (startsWithIC(f, i, "a/p")) {
        bool upper = f[i] == u'A';
        out += h < 12 ? (upper ? u'A' : u'a') : (upper ? u'P' : u'p');
        i += 3;
        continue;
      }
      if (startsWithIC(f, i, "ampm")) {
        out += h < 12 ? u"AM" : u"PM";
        i += 4;
        continue;
      }
    }
    // The run length picks the form, e.g. "yyyy" gives n=4 and a 4-digit year.
    std::size_t n = runOf(f, i);
    switch (c) {
      case u'y':
        out += n <= 2 ? padded(y % 100, 2).str() : padded(y, 4).str();
        break;
      case u'm': {
        // Minutes right after an hour, or right before seconds.
        bool minutes = afterHour;
        // Example: in "mm:ss" the run is followed by s after the colon, so it means minutes; in
        // "mm/dd" it means month.
        if (!minutes) {
          std::size_t k = i + n;
          while (k < f.size() && (f[k] == u':' || f[k] == u' ')) ++k;
          minutes = k < f.size() && lower(f[k]) == u's';
        }
        if (minutes)
          out += padded(mi, n >= 2 ? 2 : 1).str();
        else if (n == 1)
          out += padded(mo, 1).str();
        else if (n == 2)
          out += padded(mo, 2).str();
        else if (n == 3)
          out += fs.ShortMonthNames[mo - 1].str();
        else
          out += fs.LongMonthNames[mo - 1].str();
        afterHour = false;
        i += n;
        continue;
      }
      case u'd':
        // DayOfWeek gives 1 for Sunday, so index 0 of the name tables is Sunday. Five or more d
        // expand to the short date format.
        if (n == 1 || n == 2)
          out += padded(d, static_cast<int>(n)).str();
        else if (n == 3)
          out += fs.ShortDayNames[DayOfWeek(dt) - 1].str();
        else if (n == 4)
          out += fs.LongDayNames[DayOfWeek(dt) - 1].str();
        else if (depth < 2)
          formatInto(out, fs.ShortDateFormat.str(), dt, fs, depth + 1);
        break;
      case u'h': {
        int hh = h;
        if (ampm) {
          // In 12-hour mode 0 and 12 both print as 12.
          hh = h % 12;
          if (hh == 0) hh = 12;
        }
        out += padded(hh, n >= 2 ? 2 : 1).str();
        // continue skips the reset at the loop end, so the flag reaches the next token.
        afterHour = true;
        i += n;
        continue;
      }
      case u'n':
        out += padded(mi, n >= 2 ? 2 : 1).str();
        break;
      case u's':
        out += padded(s, n >= 2 ? 2 : 1).str();
        break;
      case u'z':
        // One or two z print unpadded; three or more print three digits.
        out += padded(ms, n >= 3 ? 3 : 1).str();
        break;
      case u'c':
        if (depth < 2) {
          formatInto(out, fs.ShortDateFormat.str(), dt, fs, depth + 1);
          // The time is added only when hours, minutes or seconds are non-zero; milliseconds alone
          // do not count.
          if (h || mi || s) {
            out += u' ';
            formatInto(out, fs.LongTimeFormat.str(), dt, fs, depth + 1);
          }
        }
        break;
      case u't':
        // A single t uses the fixed "hh:nn"; two or more use the long time format.
        if (depth < 2) formatInto(out, (n >= 2 ? fs.LongTimeFormat : UnicodeString(u"hh:nn")).str(), dt, fs, depth + 1);
        break;
      case u'/':
        out.append(n, fs.DateSeparator);
        break;
      case u':':
        out.append(n, fs.TimeSeparator);
        break;
      default:
        out.append(f, i, n);
        break;
    }
    // The flag survives spaces and colons, so in "h:m" or "h m" the m means minutes. Any other
    // token clears it.
    if (c != u' ') afterHour = afterHour && (c == u':');
    i += n;
  }
}

}  // namespace

bool IsLeapYear(unsigned short year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool TryEncodeDate(unsigned short year, unsigned short month, unsigned short day, TDateTime& result) {
  // Years are limited to 1..9999, and the day is checked against the real month length, so 29 Feb
  // passes only in leap years.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  result = TDateTime(static_cast<double>(daysFromCivil(year, month, day)));
  return true;
}

TDateTime EncodeDate(unsigned short year, unsigned short month, unsigned short day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError(u"Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(unsigned short hour, unsigned short min, unsigned short sec, unsigned short msec, TDateTime& result) {
  if (hour > 23 || min > 59 || sec > 59 || msec > 999) return false;
  // A time is a fraction of one day, e.g. 12:00 gives 0.5.
  result = TDateTime((hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(unsigned short hour, unsigned short min, unsigned short sec, unsigned short msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError(u"Invalid argument to time encode");
  return r;
}

TDateTime::TDateTime(unsigned short year, unsigned short month, unsigned short day) : Val(EncodeDate(year, month, day).Val) {}

void TDateTime::DecodeDate(unsigned short* year, unsigned short* month, unsigned short* day) const {
  long long dayNo, msec;
  // split rounds to the millisecond, so a value a fraction of a millisecond before midnight
  // decodes as the next day.
  split(Val, dayNo, msec);
  int y, m, d;
  civilFromDays(dayNo, y, m, d);
  if (year) *year = static_cast<unsigned short>(y);
  if (month) *month = static_cast<unsigned short>(m);
  if (day) *day = static_cast<unsigned short>(d);
}

void TDateTime::DecodeTime(unsigned short* hour, unsigned short* min, unsigned short* sec, unsigned short* msec) const {
  long long dayNo, ms;
  split(Val, dayNo, ms);
  // The hour comes from the rounded millisecond count, which split keeps below one day, so it
  // stays 0..23.
  if (hour) *hour = static_cast<unsigned short>(ms / 3600000);
  if (min) *min = static_cast<unsigned short>(ms / 60000 % 60);
  if (sec) *sec = static_cast<unsigned short>(ms / 1000 % 60);
  if (msec) *msec = static_cast<unsigned short>(ms % 1000);
}

void DecodeDate(const TDateTime& dt, unsigned short& year, unsigned short& month, unsigned short& day) {
  dt.DecodeDate(&year, &month, &day);
}

void DecodeTime(const TDateTime& dt, unsigned short& hour, unsigned short& min, unsigned short& sec, unsigned short& msec) {
  dt.DecodeTime(&hour, &min, &sec, &msec);
}

int DayOfWeek(const TDateTime& dt) {
  long long day, msec;
  split(dt.Val, day, msec);
  // 1899-12-30 was a Saturday (7).
  long long w = (day + 6) % 7;
  // C++ remainder keeps the sign of a negative day, so negatives are moved back into 0..6.
  if (w < 0) w += 7;
  return static_cast<int>(w) + 1;
}

TDateTime Now() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::tm lt{};
  time_t secs = tv.tv_sec;
  ::localtime_r(&secs, &lt);
  double day = static_cast<double>(daysFromCivil(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday));
  // Local wall-clock time. Microseconds are truncated to whole milliseconds.
  double ms = lt.tm_hour * 3600000.0 + lt.tm_min * 60000.0 + lt.tm_sec * 1000.0 + static_cast<double>(tv.tv_usec / 1000);
  return TDateTime(day + ms / kMSecsPerDay);
}

// floor rather than trunc, so the time part of Time is never negative.
TDateTime Date() { return TDateTime(std::floor(Now().Val)); }
TDateTime Time() {
  double v = Now().Val;
  return TDateTime(v - std::floor(v));
}
TDateTime TDateTime::CurrentDate() { return Date(); }
TDateTime TDateTime::CurrentDateTime() { return Now(); }

UnicodeString FormatDateTime(const UnicodeString& format, const TDateTime& dt, const TFormatSettings& fs) {
  std::u16string out;
  // An empty format is treated as "c".
  formatInto(out, format.IsEmpty() ? std::u16string(u"c") : format.str(), dt, fs, 0);
  return UnicodeString(std::move(out));
}

UnicodeString FormatDateTime(const UnicodeString& format, const TDateTime& dt) { return FormatDateTime(format, dt, FormatSettings); }
UnicodeString TDateTime::FormatString(const UnicodeString& format) const { return FormatDateTime(format, *this); }
UnicodeString DateToStr(const TDateTime& dt) { return FormatDateTime(u"ddddd", dt); }
UnicodeString DateTimeToStr(const TDateTime& dt) { return FormatDateTime(u"c", dt); }
UnicodeString TDateTime::DateString() const { return DateToStr(*this); }
UnicodeString TDateTime::DateTimeString() const { return DateTimeToStr(*this); }

// The field order is the first appearance of d, m and y in the short date format; "ymd" is used
// when any of them is missing. Example with "dd/mm/yyyy": "5.3.24" gives d=5, m=3, y=2024.
bool TryStrToDate(const UnicodeString& s, TDateTime& result, const TFormatSettings& fs) {
  // Order of the fields from the short date format.
  std::u16string order;
  for (char16_t c : fs.ShortDateFormat.str()) {
    char16_t l = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if ((l == u'd' || l == u'm' || l == u'y') && order.find(l) == std::u16string::npos) order += l;
  }
  if (order.size() != 3) order = u"ymd";
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int count = 0;
  const UnicodeString trimmed = s.Trim();
  const auto& t = trimmed.str();
  std::size_t i = 0;
  while (i < t.size() && count < 3) {
    if (t[i] < u'0' || t[i] > u'9') return false;
    long v = 0;
    int nd = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      v = v * 10 + (t[i] - u'0');
      // At most four digits, so a value never exceeds 9999 and fits unsigned short.
      if (++nd > 4) return false;
      ++i;
    }
    parts[count] = static_cast<int>(v);
    digits[count++] = nd;
    if (i < t.size()) {
      char16_t sep = t[i];
      // A separator after the third field, or a character that is no known separator, rejects the
      // text.
      if (count == 3 || (sep != fs.DateSeparator && sep != u'/' && sep != u'.' && sep != u'-')) return false;
      ++i;
    }
  }
  // Catches too few fields, including text that ends right after a separator.
  if (count != 3 || i != t.size()) return false;
  int y = 0, m = 0, d = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[static_cast<std::size_t>(k)] == u'y') {
      y = parts[k];
      // Years of one or two digits map below 50 to 20xx and otherwise to 19xx, so 49 gives 2049
      // and 50 gives 1950; three or four digits are used as written.
      if (digits[k] <= 2) y += y < 50 ? 2000 : 1900;
    } else if (order[static_cast<std::size_t>(k)] == u'm') {
      m = parts[k];
    } else {
      d = parts[k];
    }
  }
  return TryEncodeDate(static_cast<unsigned short>(y), static_cast<unsigned short>(m), static_cast<unsigned short>(d), result);
}

bool TryStrToDate(const UnicodeString& s, TDateTime& result) { return TryStrToDate(s, result, FormatSettings); }

bool TryStrToDateTime(const UnicodeString& s, TDateTime& result, const TFormatSettings& fs) {
  const std::u16string t = s.Trim().str();
  // The date is the text before the first space. Without a space the result is the date at
  // midnight.
  const std::size_t blank = t.find(u' ');
  TDateTime date;
  if (!TryStrToDate(UnicodeString(t.substr(0, blank)), date, fs)) return false;
  if (blank == std::u16string::npos) {
    result = date;
    return true;
  }
  // hours, minutes, seconds, milliseconds
  int parts[4] = {0, 0, 0, 0};
  int count = 0;
  // Extra spaces between the date and the time are skipped.
  std::size_t i = t.find_first_not_of(u' ', blank);
  while (i < t.size()) {
    if (count == 4 || t[i] < u'0' || t[i] > u'9') return false;
    int v = 0, digits = 0;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
      v = v * 10 + (t[i] - u'0');
      // Fields have up to three digits; their ranges are checked by TryEncodeTime. Example
      // "7:05:09.250" gives {7, 5, 9, 250}.
      if (++digits > 3) return false;
      ++i;
    }
    parts[count++] = v;
    if (i == t.size()) break;
    const char16_t sep = t[i++];
    const bool timeSep = sep == fs.TimeSeparator || sep == u':';
    // A separator is always followed by the next field.
    if (i == t.size() || (count < 3 ? !timeSep : count != 3 || sep != u'.')) return false;
  }
  TDateTime time;
  // Hour and minute are required; missing seconds and milliseconds stay 0.
  if (count < 2 || !TryEncodeTime(static_cast<unsigned short>(parts[0]), static_cast<unsigned short>(parts[1]),
                                  static_cast<unsigned short>(parts[2]), static_cast<unsigned short>(parts[3]), time))
    return false;
  // Before 1899-12-30 a date-time value is negative: its time of day counts away from zero.
  result = static_cast<double>(date) < 0 ? TDateTime(static_cast<double>(date) - static_cast<double>(time))
                                         : TDateTime(static_cast<double>(date) + static_cast<double>(time));
  // Example: date -1 with time 0.25 gives -1.25, which DecodeTime reads back as 06:00 on
  // 1899-12-29.
  return true;
}

bool TryStrToDateTime(const UnicodeString& s, TDateTime& result) { return TryStrToDateTime(s, result, FormatSettings); }

TDateTime StrToDate(const UnicodeString& s) {
  TDateTime r;
  if (!TryStrToDate(s, r)) throw EConvertError(Format(u"'%s' is not a valid date", {s}));
  return r;
}

// --- GUIDs ---

bool operator==(const TGUID& a, const TGUID& b) {
  // Compares every field, D4 byte by byte.
  if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.D4[i] != b.D4[i]) return false;
  return true;
}

bool IsEqualGUID(const TGUID& a, const TGUID& b) { return a == b; }

HRESULT CreateGUID(TGUID& guid) {
  // One generator per thread, seeded once from eight random_device values.
  static thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }());
  std::uint64_t a = gen(), b = gen();
  guid.D1 = static_cast<std::uint32_t>(a >> 32);
  guid.D2 = static_cast<std::uint16_t>(a >> 16);
  // The high nibble of D3 is set to 4, and the top two bits of D4[0] to binary 10.
  guid.D3 = static_cast<std::uint16_t>((a & 0x0FFF) | 0x4000);  // version 4
  for (int i = 0; i < 8; ++i) guid.D4[i] = static_cast<std::uint8_t>(b >> (8 * i));
  guid.D4[0] = static_cast<std::uint8_t>((guid.D4[0] & 0x3F) | 0x80);  // variant 1
  // Always returns 0.
  return 0;
}

UnicodeString GUIDToString(const TGUID& g) {
  // The braced form is 38 characters plus the terminator, so 40 bytes is enough.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(g.D1),
                static_cast<unsigned>(g.D2), static_cast<unsigned>(g.D3), g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4],
                g.D4[5], g.D4[6], g.D4[7]);
  return ascii(buf);
}

TGUID StringToGUID(const UnicodeString& s) {
  const auto& t = s.str();
  auto bad = [&]() -> TGUID { throw EConvertError(Format(u"'%s' is not a valid GUID value", {s})); };
  // Only the exact braced form with dashes at offsets 9, 14, 19 and 24 is accepted. Hex digits may
  // be either case, and any other character throws.
  if (t.size() != 38 || t[0] != u'{' || t[37] != u'}') return bad();
  auto hex = [&](std::size_t from, std::size_t n) -> std::uint64_t {
    std::uint64_t v = 0;
    for (std::size_t k = from; k < from + n; ++k) {
      char16_t c = t[k];
      int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      if (d < 0) bad();
      v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
  };
  if (t[9] != u'-' || t[14] != u'-' || t[19] != u'-' || t[24] != u'-') return bad();
  TGUID g;
  g.D1 = static_cast<std::uint32_t>(hex(1, 8));
  g.D2 = static_cast<std::uint16_t>(hex(10, 4));
  g.D3 = static_cast<std::uint16_t>(hex(15, 4));
  g.D4[0] = static_cast<std::uint8_t>(hex(20, 2));
  g.D4[1] = static_cast<std::uint8_t>(hex(22, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<std::uint8_t>(hex(25 + 2 * static_cast<std::size_t>(i), 2));
  return g;
}
