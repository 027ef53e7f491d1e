// The user's regional number settings as the platform answers them to the viewer and its
// plug-ins (the run-time library's FormatSettings, shared by the whole process): by default the
// decimal separator '.' and the thousands separator ','.
#pragma once
#include <string>

namespace lumora {

// A separator as a scenario or the command line names it: one character, or point, comma,
// space, nbsp (no-break space U+00A0), nnbsp (narrow no-break space U+202F) or apostrophe.
// Throws Error for anything else.
char16_t separatorByName(const std::string& name);
// The separator as messages show it: the character quoted, or its name for a blank.
std::string separatorText(char16_t c);

// Sets the separators; 0 keeps one as it is. Throws Error, changing nothing, when the two would
// be the same character.
void setNumberSeparators(char16_t decimal, char16_t thousands);
char16_t decimalSeparator();
char16_t thousandsSeparator();

}  // namespace lumora
