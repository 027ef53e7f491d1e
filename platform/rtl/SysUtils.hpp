// SysUtils subset: exceptions, number conversion with format settings, Format, file names.
#pragma once
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <variant>

#include "System.hpp"

class Exception : public std::exception {
 public:
  explicit Exception(const UnicodeString& message) : message_(message), utf8_(message.toUtf8()) {}
  ~Exception() override = default;
  const UnicodeString& Message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  UnicodeString message_;
  std::string utf8_;
};

#define RTL_EXCEPTION(Name, Base) \
  class Name : public Base {      \
   public:                        \
    using Base::Base;             \
  }
RTL_EXCEPTION(EConvertError, Exception);
RTL_EXCEPTION(EInvalidOperation, Exception);
RTL_EXCEPTION(EOutOfMemory, Exception);
RTL_EXCEPTION(EAbort, Exception);
RTL_EXCEPTION(EInOutError, Exception);
RTL_EXCEPTION(EStreamError, Exception);
RTL_EXCEPTION(EFCreateError, EStreamError);
RTL_EXCEPTION(EFOpenError, EStreamError);
RTL_EXCEPTION(EReadError, EStreamError);
RTL_EXCEPTION(EWriteError, EStreamError);
RTL_EXCEPTION(EListError, Exception);
RTL_EXCEPTION(EArgumentException, Exception);

struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';
  char16_t DateSeparator = u'-';
  char16_t TimeSeparator = u':';
  UnicodeString ShortDateFormat = u"yyyy-mm-dd";
  UnicodeString LongTimeFormat = u"hh:nn:ss";
  UnicodeString ShortMonthNames[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                       u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  UnicodeString LongMonthNames[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                      u"July",    u"August",   u"September", u"October", u"November", u"December"};
  UnicodeString ShortDayNames[7] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  UnicodeString LongDayNames[7] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
};
// The user's regional number settings; '.' unless a test or lumora-sim sets ','.
extern TFormatSettings FormatSettings;

UnicodeString IntToStr(int v);
UnicodeString IntToStr(long long v);
UnicodeString UIntToStr(unsigned long long v);
UnicodeString IntToHex(long long v, int digits);
int StrToInt(const UnicodeString& s);  // EConvertError
int StrToIntDef(const UnicodeString& s, int def);
bool TryStrToInt(const UnicodeString& s, int& v);
bool TryStrToInt64(const UnicodeString& s, long long& v);
// General format with 15 significant digits and the given decimal separator.
UnicodeString FloatToStr(double v);
UnicodeString FloatToStr(double v, const TFormatSettings& fs);
// The value in a picture format: '0' a digit always shown, '#' a digit shown only when
// significant, the first '.' the decimal separator, a ',' before it groups thousands; a ';'
// section for negative values is not supported (the sign leads). Rounded half away from zero.
UnicodeString FormatFloat(const UnicodeString& Format, double Value);
UnicodeString FormatFloat(const UnicodeString& Format, double Value, const TFormatSettings& fs);
double StrToFloat(const UnicodeString& s);  // EConvertError
double StrToFloat(const UnicodeString& s, const TFormatSettings& fs);
bool TryStrToFloat(const UnicodeString& s, double& v);
bool TryStrToFloat(const UnicodeString& s, double& v, const TFormatSettings& fs);
double StrToFloatDef(const UnicodeString& s, double def);

// An argument of Format.
using TVarRec = std::variant<long long, double, UnicodeString>;
// Substitutes %s, %d, %u, %x, %f, %g, %e, %n and %% (with width and precision, "%-8.2f") from
// args; the pattern itself is never handed to printf. A mismatch raises EConvertError.
UnicodeString Format(const UnicodeString& pattern, std::initializer_list<TVarRec> args);

UnicodeString LowerCase(const UnicodeString& s);
UnicodeString UpperCase(const UnicodeString& s);
UnicodeString Trim(const UnicodeString& s);
bool SameText(const UnicodeString& a, const UnicodeString& b);
int CompareText(const UnicodeString& a, const UnicodeString& b);

// Windows file names: '\' separates folders, a drive ends in ':'.
UnicodeString ExtractFilePath(const UnicodeString& name);  // up to and including the last '\' or ':'
UnicodeString ExtractFileDir(const UnicodeString& name);   // without the trailing '\'
UnicodeString ExtractFileName(const UnicodeString& name);
UnicodeString ExtractFileExt(const UnicodeString& name);  // with the dot, "" when none
UnicodeString ChangeFileExt(const UnicodeString& name, const UnicodeString& ext);
UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& s);
UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& s);
bool FileExists(const UnicodeString& name);
bool DirectoryExists(const UnicodeString& name);
bool ForceDirectories(const UnicodeString& dir);
bool DeleteFile(const UnicodeString& name);
bool RenameFile(const UnicodeString& from, const UnicodeString& to);

// --- Date and time ---

// Days since 1899-12-30 with the time of day as the fraction (negative days count back, the
// fraction still counts forward).
class TDateTime {
 public:
  TDateTime() = default;
  TDateTime(double v) : Val(v) {}
  TDateTime(unsigned short year, unsigned short month, unsigned short day);  // EConvertError
  operator double() const { return Val; }
  TDateTime& operator+=(double d) { Val += d; return *this; }
  TDateTime& operator-=(double d) { Val -= d; return *this; }
  void DecodeDate(unsigned short* year, unsigned short* month, unsigned short* day) const;
  void DecodeTime(unsigned short* hour, unsigned short* min, unsigned short* sec, unsigned short* msec) const;
  UnicodeString FormatString(const UnicodeString& format) const;
  UnicodeString DateString() const;
  UnicodeString DateTimeString() const;
  static TDateTime CurrentDate();
  static TDateTime CurrentDateTime();
  double Val = 0;
};

TDateTime Now();   // local time
TDateTime Date();  // today, local, no time part
TDateTime Time();
// EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(unsigned short year, unsigned short month, unsigned short day);
TDateTime EncodeTime(unsigned short hour, unsigned short min, unsigned short sec, unsigned short msec);
bool TryEncodeDate(unsigned short year, unsigned short month, unsigned short day, TDateTime& result);
bool TryEncodeTime(unsigned short hour, unsigned short min, unsigned short sec, unsigned short msec, TDateTime& result);
void DecodeDate(const TDateTime& dt, unsigned short& year, unsigned short& month, unsigned short& day);
void DecodeTime(const TDateTime& dt, unsigned short& hour, unsigned short& min, unsigned short& sec, unsigned short& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(const TDateTime& dt);
bool IsLeapYear(unsigned short year);
// Format patterns: d dd ddd dddd, m mm mmm mmmm (minutes after h or before s), yy yyyy,
// h hh, n nn, s ss, z zzz, am/pm, a/p, ampm, c (short date and long time), ddddd (short date),
// t tt, / and : (the separators), "..." and '...' literal text; other characters as they are.
UnicodeString FormatDateTime(const UnicodeString& format, const TDateTime& dt);
UnicodeString FormatDateTime(const UnicodeString& format, const TDateTime& dt, const TFormatSettings& fs);
UnicodeString DateToStr(const TDateTime& dt);
UnicodeString DateTimeToStr(const TDateTime& dt);
// Reads a date in the order of ShortDateFormat (day, month and year as numbers separated by the
// date separator, '/', '.' or '-'; a two-digit year is taken in 1950..2049). EConvertError.
TDateTime StrToDate(const UnicodeString& s);
bool TryStrToDate(const UnicodeString& s, TDateTime& result);
bool TryStrToDate(const UnicodeString& s, TDateTime& result, const TFormatSettings& fs);
// A date as TryStrToDate reads it, optionally followed by blanks and a time: hours and minutes,
// optionally seconds and milliseconds ("12:30", "12:30:05", "12:30:05.250"), separated by the
// time separator or ':'.
bool TryStrToDateTime(const UnicodeString& s, TDateTime& result);
bool TryStrToDateTime(const UnicodeString& s, TDateTime& result, const TFormatSettings& fs);

// --- GUIDs ---

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};
  friend bool operator==(const TGUID& a, const TGUID& b);
};
static_assert(sizeof(TGUID) == 16);
// A new random (version 4) GUID; S_OK.
HRESULT CreateGUID(TGUID& guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
UnicodeString GUIDToString(const TGUID& guid);
// Reads that form (either case); EConvertError "'<text>' is not a valid GUID value".
TGUID StringToGUID(const UnicodeString& s);
bool IsEqualGUID(const TGUID& a, const TGUID& b);
