// Number texts as users and other programs write them: signs, decimal separators and exponents,
// each with the value it reads as, or none. '.' in a text stands for the decimal separator.
#pragma once
#include <string>

namespace testing_support {

struct NumberText {
  const char16_t* text;
  bool number;
  double value;
  // Whether the integer conversion reads it too, as value: it knows no separator and no exponent,
  // but takes hexadecimal digits after "$" or "0x" (the only texts read as integers alone).
  bool integer = false;
};

inline const NumberText kNumberTexts[] = {
    // signs: one at most, before the digits
    {u"5", true, 5, true}, {u"+5", true, 5, true}, {u"-5", true, -5, true}, {u" -5 ", true, -5, true},
    {u"+0.5", true, 0.5}, {u"-0.5", true, -0.5}, {u"+-5", false, 0}, {u"-+5", false, 0}, {u"--5", false, 0},
    {u"++5", false, 0},
    {u"+-0.5", false, 0}, {u"-+0.5", false, 0}, {u"+-1e3", false, 0}, {u"+ 5", false, 0}, {u"- 5", false, 0},
    {u"+", false, 0}, {u"-", false, 0}, {u"+-", false, 0}, {u"5-", false, 0}, {u"5+", false, 0},
    // separators
    {u"0.5", true, 0.5}, {u".5", true, 0.5}, {u"-.5", true, -0.5}, {u"5.", true, 5}, {u".", false, 0},
    {u"1.5.2", false, 0}, {u"1 000", false, 0},
    // hexadecimal digits
    {u"0x10", false, 16, true}, {u"$10", false, 16, true}, {u"-$10", false, -16, true},
    {u"+0x10", false, 16, true}, {u"+-$10", false, 0}, {u"-+0x10", false, 0}, {u"$-10", false, 0},
    {u"0x+10", false, 0},
    // exponents
    {u"1e3", true, 1000}, {u"1E3", true, 1000}, {u"1e+3", true, 1000}, {u"1e-3", true, 0.001},
    {u"-1.5e-3", true, -0.0015}, {u"+2.5E+2", true, 250}, {u"1e+-3", false, 0}, {u"1e-+3", false, 0},
    {u"1e--3", false, 0}, {u"1e", false, 0}, {u"e3", false, 0}, {u"1e3.5", false, 0}, {u"1e999", false, 0},
};

// The text written with the given decimal separator.
inline std::u16string withSeparator(const char16_t* text, char16_t separator) {
  std::u16string t = text;
  for (char16_t& c : t)
    if (c == u'.') c = separator;
  return t;
}

inline bool hasSeparator(const char16_t* text) { return std::u16string(text).find(u'.') != std::u16string::npos; }

}  // namespace testing_support
