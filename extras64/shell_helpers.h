// Small helpers around windows, separated-text fields and conversions.
#pragma once
#include <Graphics.hpp>
#include <SysUtils.hpp>
#include <System.hpp>
#include <Types.hpp>
#include <windows.h>

// Labels A, B, ... Z, AA, BB, ... ZZ, AAA, ...
struct LetterCounter {
  char16_t letter = u'A';
  std::int32_t count = 1;
  UnicodeString next();
};

int centredLeft(int width, int areaWidth);
int centredTop(int height, int areaHeight);
int inflateRectBy(TRect& destination, const TRect& source, int dx, int dy);
// kind 0 "Błąd" (error icon), 1 "Uwaga" (OK/Cancel, question), else no caption; the owner's
// window or none. The text is cut at 500 characters.
int messageBoxf(int kind, HWND owner, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool isShiftDown();
bool isAltDown();

// Separated-text fields (default separator ",").
AnsiString& splitFirstField(AnsiString& first, AnsiString& text, const char* separator);
UnicodeString& wsplitFirstField(UnicodeString& first, UnicodeString& text, const WCHAR* separator);
int takeIntField(AnsiString& text, int defaultValue);
TFontStyles takeFontStylesField(AnsiString& text);
TFontStyles fontStylesOfInt(int value);
int intOfFontStyles(TFontStyles styles);
void appendField(AnsiString& text, const char* value, const char* separator);
void appendTextField(AnsiString& text, const char* value);
void appendIntField(AnsiString& text, int value);
void appendFontStylesField(AnsiString& text, TFontStyles styles);
AnsiString& fieldAt(AnsiString& field, const char* text, int index, char separator);
int intFieldAt(const char* text, int index, char separator);

// The ANSI code page form in one shared buffer, valid until the next call of either.
const char* ansiOf(const UnicodeString& text);
const char* ansiOfWide(const WCHAR* text);
bool textToDouble(const char* text, double& value);
bool wtextToDouble(const WCHAR* text, double& value);
double textToDoubleOr(const AnsiString& text, double defaultValue);
bool pointTextToDouble(const char* text, double& value);
bool wpointTextToDouble(const WCHAR* text, double& value);
// YYMMDD (years below 60 are 20xx); the current date and time with failed set otherwise.
// An impossible day of a month raises EConvertError.
TDateTime dateOfYymmdd(const char* text, bool& failed);
UnicodeString& columnLetters(UnicodeString& out, int number);
void removeTwoWideChars(UnicodeString& text, char16_t a, char16_t b);
void formatText(UnicodeString& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
