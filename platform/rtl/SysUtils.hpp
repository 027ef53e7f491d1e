// SysUtils subset: exceptions, number conversion with format settings, Format, file names.
#pragma once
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
