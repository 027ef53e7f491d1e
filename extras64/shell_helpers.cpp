/*
 * Small helpers for control-library programs: letter labels and column letters, screen centring,
 * printf-style message boxes, key state, and comma-separated settings fields. Fields are read with
 * splitFirstField or takeIntField, which remove the first field from the text. They are written
 * with appendField, which puts a separator and a space between values, so a text built by the
 * append helpers reads back field by field in the same order. Wide texts become ANSI in one shared
 * file-wide string, and number texts are read with the run-time library's global format settings.
 */
#include "extras64/shell_helpers.h"

#include <cfloat>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "extras64/number_format.h"

UnicodeString LetterCounter::next() {
  // The label is count copies of the letter: with letter 'Z' and count 1 it is "Z", and the next
  // label is "AA".
  const UnicodeString label(letter, count);
  if (letter == u'Z') {
    letter = u'A';
    ++count;
  } else {
    ++letter;
  }
  return label;
}

// A negative area means the screen's size. A width of 400 in an area of 1000 gives 300.
int centredLeft(int width, int area) { return ((area < 0 ? GetSystemMetrics(SM_CXSCREEN) : area) - width) / 2; }
int centredTop(int height, int area) { return ((area < 0 ? GetSystemMetrics(SM_CYSCREEN) : area) - height) / 2; }

int inflateRectBy(TRect& d, const TRect& s, int dx, int dy) {
  d = TRect(s.Left - dx, s.Top - dy, s.Right + dx, s.Bottom + dy);
  // Negative dx or dy shrink the rectangle; the answer is the new top.
  return d.Top;
}

int messageBoxf(int kind, TWinControl* ownerControl, const char* format, ...) {
  HWND owner = ownerControl ? static_cast<HWND>(ownerControl->Handle) : nullptr;
  char text[500];
  va_list a;
  va_start(a, format);
  std::vsnprintf(text, sizeof text, format, a);
  va_end(a);
  if (kind == 0) return MessageBoxA(owner, text, "B\xB3\xB9" "d", 16);
  if (kind == 1) return MessageBoxA(owner, text, "Uwaga", 0x21);
  return MessageBoxA(owner, text, "", 0);
}

// GetKeyState answers a negative value (high bit set) while the key is down, as the calling
// thread's messages have reported it so far.
bool isShiftDown() { return GetKeyState(VK_SHIFT) < 0; }
bool isAltDown() { return GetKeyState(VK_MENU) < 0; }

AnsiString& splitFirstField(AnsiString& first, AnsiString& text, const char* separator) {
  const std::string t = text.c_str();
  // A null or empty separator means ",". The first field is trimmed but the rest keeps its leading
  // space, so "a, b" gives first "a" and text " b".
  const std::string sep = separator && *separator ? separator : ",";
  const std::size_t at = t.find(sep);
  // An empty text empties first and leaves text alone. A text without a separator moves wholly
  // into first and is then emptied.
  if (t.empty()) {
    first = AnsiString();
  } else if (at == std::string::npos) {
    first = AnsiString(t.c_str());
    text = AnsiString();
  } else {
    first = AnsiString(t.substr(0, at).c_str());
    text = AnsiString(t.substr(at + 1).c_str());
  }
  first = AnsiString(UnicodeString(first).Trim());
  return first;
}

UnicodeString& wsplitFirstField(UnicodeString& first, UnicodeString& text, const WCHAR* separator) {
  const std::u16string t = text.str();
  // The same rules apply to UTF-16 text, with u"," as the default separator.
  const std::u16string sep = separator && *separator ? separator : u",";
  const std::size_t at = t.find(sep);
  if (t.empty()) {
    first = UnicodeString();
  } else if (at == std::u16string::npos) {
    first = UnicodeString(t);
    text = UnicodeString();
  } else {
    first = UnicodeString(t.substr(0, at));
    text = UnicodeString(t.substr(at + 1));
  }
  first = first.Trim();
  return first;
}

int takeIntField(AnsiString& text, int defaultValue) {
  const std::string t = text.c_str();
  // An empty text answers the default and stays empty. Otherwise atoi reads the leading number (0
  // when there is none), and the text keeps what follows the first comma. So "12, 34" answers 12
  // and leaves " 34", whose leading space atoi skips on the next call.
  if (t.empty()) return defaultValue;
  const int v = std::atoi(t.c_str());
  const std::size_t comma = t.find(',');
  text = comma == std::string::npos ? AnsiString() : AnsiString(t.substr(comma + 1).c_str());
  return v;
}

// Only the low four bits carry styles; higher bits are dropped in both directions.
TFontStyles fontStylesOfInt(int value) { return TFontStyles::FromInt(static_cast<unsigned>(value) & 0xF); }
int intOfFontStyles(TFontStyles styles) { return static_cast<int>(styles.ToInt() & 0xF); }
TFontStyles takeFontStylesField(AnsiString& text) { return fontStylesOfInt(takeIntField(text, 0)); }

void appendField(AnsiString& text, const char* value, const char* separator) {
  // A null or empty value adds nothing, not even a separator.
  if (!value || !*value) return;
  std::string t = text.c_str();
  if (!t.empty()) {
    // A null separator means ",", and a space always follows it.
    t += separator ? separator : ",";
    t += ' ';
  }
  t += value;
  text = AnsiString(t.c_str());
}

void appendTextField(AnsiString& text, const char* value) { appendField(text, value, nullptr); }

void appendIntField(AnsiString& text, int value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%i", value);
  appendField(text, digits, nullptr);
}

void appendFontStylesField(AnsiString& text, TFontStyles styles) { appendIntField(text, intOfFontStyles(styles)); }

AnsiString& fieldAt(AnsiString& field, const char* text, int index, char separator) {
  const char* p = text ? text : "";
  // index counts the separators to skip. With ';', "a;b;c" gives "b" at index 1 and the empty text
  // at index 3; a null text reads as empty.
  for (int i = 0; i < index && p; ++i) {
    p = std::strchr(p, separator);
    if (p) ++p;
  }
  if (!p) {
    field = AnsiString();
    return field;
  }
  const char* end = std::strchr(p, separator);
  field = AnsiString(std::string(p, end ? static_cast<std::size_t>(end - p) : std::strlen(p)).c_str());
  return field;
}

int intFieldAt(const char* text, int index, char separator) {
  AnsiString f;
  return std::atoi(fieldAt(f, text, index, separator).c_str());
}

namespace {
std::string shared;
}

const char* ansiOfWide(const WCHAR* text) {
  shared.clear();
  if (text && *text) {
    // The first call measures the length including the terminator; a null or empty text answers
    // the empty string.
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    shared.assign(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, shared.data(), n, nullptr, nullptr);
    // The size is cut back to the converted characters, dropping the terminator that the sizing
    // kept.
    shared.resize(std::strlen(shared.c_str()));
  }
  return shared.c_str();
}

const char* ansiOf(const UnicodeString& text) { return ansiOfWide(text.c_str()); }

bool wtextToDouble(const WCHAR* text, double& value) {
  double v = 0;
  // FormatSettings is the run-time's global settings, so the decimal separator follows them. The v
  // > DBL_MAX test rejects infinity, and value is left unchanged on failure.
  if (!text || !TryStrToFloat(UnicodeString(text), v, FormatSettings) || v > DBL_MAX) return false;
  value = v;
  return true;
}

bool textToDouble(const char* text, double& value) { return text && wtextToDouble(UnicodeString(text).c_str(), value); }

double textToDoubleOr(const AnsiString& text, double defaultValue) {
  double v = defaultValue;
  return textToDouble(text.c_str(), v) ? v : defaultValue;
}

bool pointTextToDouble(const char* text, double& value) {
  value = 0;
  if (!text) return false;
  std::string copy = text;
  // Only a copy is changed, so the caller's text is kept. Unlike textToDouble, value is 0 after
  // any failure.
  localizeSeparator(copy.data());
  return textToDouble(copy.c_str(), value);
}

bool wpointTextToDouble(const WCHAR* text, double& value) {
  value = 0;
  if (!text) return false;
  std::u16string copy = text;
  localizeSeparatorWide(copy.data());
  return wtextToDouble(copy.c_str(), value);
}

TDateTime dateOfYymmdd(const char* text, bool& failed) {
  failed = true;
  int part[3] = {-1, -1, -1};
  // At least six characters are needed, but only the first six are read; a pair holding a
  // non-digit stays -1 and fails the checks below.
  if (text && strnlen(text, 6) == 6) {
    for (int i = 0; i < 3; ++i) {
      const char a = text[2 * i], b = text[2 * i + 1];
      if (a >= '0' && a <= '9' && b >= '0' && b <= '9') part[i] = (a - '0') * 10 + (b - '0');
    }
  }
  const int yy = part[0], mm = part[1], dd = part[2];
  if (yy < 0 || dd < 1 || dd > 31 || mm < 1 || mm > 12) return Now();
  failed = false;
  // Years 00–59 map to 2000–2059 and 60–99 to 1960–1999. So "050301" is 1 March 2005 and "991231"
  // is 31 December 1999.
  return EncodeDate(static_cast<unsigned short>(yy < 60 ? 2000 + yy : 1900 + yy), static_cast<unsigned short>(mm),
                    static_cast<unsigned short>(dd));
}

UnicodeString& columnLetters(UnicodeString& out, int number) {
  out = UnicodeString();
  if (number <= 0) return out;
  std::u16string letters;
  int n;
  // Letters work as base 26 without a zero: each letter is (number - 1) modulo 26. For 27, n = 26
  // gives 'A' and number 1, then n = 0 gives another 'A', so the result is "AA". Likewise 52 gives
  // "AZ" and 702 gives "ZZ".
  do {
    n = number - 1;
    letters.insert(letters.begin(), static_cast<char16_t>(u'A' + n % 26));
    number = n / 26;
  } while (n > 25);
  out = UnicodeString(letters);
  return out;
}

void removeTwoWideChars(UnicodeString& text, char16_t a, char16_t b) {
  // str() gives the text's own string, so the filtered copy replaces it in place.
  std::u16string& s = text.str();
  std::u16string out;
  for (char16_t c : s)
    if (c != a && c != b) out += c;
  s = out;
}

void formatText(UnicodeString& out, const char* format, ...) {
  va_list a, measure;
  va_start(a, format);
  // A copy measures the length because vsnprintf consumes the va_list it is given; a negative
  // count gives the empty text.
  va_copy(measure, a);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string s(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
  std::vsnprintf(s.data(), s.size(), format, a);
  va_end(a);
  s.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  out = UnicodeString(s.c_str());
}
