/*
 * Turns separator names, given as options or in scenario lines, into characters, and keeps the
 * decimal and thousands separators in the global FormatSettings. It refuses a pair in which both
 * separators are the same. separatorByName and separatorText convert between names and characters,
 * and setNumberSeparators is the one function here that writes FormatSettings. startWithSeparators
 * adjusts the other separator so that a single option does not clash with it.
 */
#include "lumora_regional.h"

#include <SysUtils.hpp>
#include <winsim.h>

#include "lumora_model.h"

namespace lumora {

namespace {

const struct {
  const char* name;
  char16_t c;
} kSeparatorNames[] = {{"point", u'.'},   {"comma", u','},      {"space", u' '},
                       {"nbsp", u'\u00A0'}, {"nnbsp", u'\u202F'}, {"apostrophe", u'\''}};

}  // namespace

// A known name gives its character. Otherwise the text must be exactly one UTF-16 unit, from the
// space up, and not a digit, a sign, e or E, or half of a surrogate pair, so a character outside
// the BMP is refused.
char16_t separatorByName(const std::string& name) {
  for (const auto& n : kSeparatorNames)
    if (name == n.name) return n.c;
  const std::u16string c = winsim::utf8ToUtf16(name);
  // A digit, a sign or an exponent letter would make numbers unreadable.
  if (c.size() == 1 && c[0] >= u' ' && !(c[0] >= u'0' && c[0] <= u'9') && c[0] != u'-' && c[0] != u'+' &&
      c[0] != u'e' && c[0] != u'E' && (c[0] < 0xD800 || c[0] > 0xDFFF))
    return c[0];
  throw Error("\"" + name +
              "\" is no separator: one character that is no digit, sign or E, or point, comma, space, nbsp, nnbsp, "
              "apostrophe");
}

// Only the three blanks are written by name, because they cannot be seen. Every other character is
// quoted, so ',' gives "," rather than comma.
std::string separatorText(char16_t c) {
  for (const auto& n : kSeparatorNames)
    if (c == n.c && (c == u' ' || c == u'\u00A0' || c == u'\u202F')) return n.name;
  return "\"" + winsim::utf16ToUtf8(std::u16string(1, c)) + "\"";
}

// 0 keeps the current separator. With ',' as the current thousands separator, (',', 0) therefore
// throws.
void setNumberSeparators(char16_t decimal, char16_t thousands) {
  const char16_t d = decimal ? decimal : FormatSettings.DecimalSeparator;
  const char16_t t = thousands ? thousands : FormatSettings.ThousandSeparator;
  if (d == t) throw Error("the decimal and the thousands separator are both " + separatorText(d));
  FormatSettings.DecimalSeparator = d;
  FormatSettings.ThousandSeparator = t;
}

void startWithSeparators(const std::optional<std::string>& decimal, const std::optional<std::string>& thousands) {
  // The separator of a name given (0 for none), refused with the option that gave it.
  auto given = [](const std::optional<std::string>& name, const char* option) -> char16_t {
    if (!name) return 0;
    try {
      return separatorByName(*name);
    } catch (const Error& e) {
      throw Error(std::string(option) + ": " + e.what());
    }
  };
  char16_t d = given(decimal, "--decimal"), t = given(thousands, "--thousands");
  // When only one separator is given and it equals the current other one, the two are swapped.
  // With '.' as decimal and ',' as thousands, --decimal comma makes the thousands separator '.'.
  if (d && !t && d == FormatSettings.ThousandSeparator) t = FormatSettings.DecimalSeparator;
  if (t && !d && t == FormatSettings.DecimalSeparator) d = FormatSettings.ThousandSeparator;
  setNumberSeparators(d, t);
}

char16_t decimalSeparator() { return FormatSettings.DecimalSeparator; }
char16_t thousandsSeparator() { return FormatSettings.ThousandSeparator; }

}  // namespace lumora
