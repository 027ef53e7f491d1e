// The user's regional number settings as the platform answers them to the viewer and its
// plug-ins (the run-time library's FormatSettings, shared by the whole process): by default the
// decimal separator '.' and the thousands separator ','.
#pragma once
#include <optional>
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
// The separators a user starts the viewer with (lumora-sim --decimal, --thousands), each one
// given by its name; one given alone that is the other's present character swaps them, so a
// decimal comma alone takes the point as its thousands separator. Throws Error for a name that is
// no separator (an empty one too) or two equal ones, changing nothing.
void startWithSeparators(const std::optional<std::string>& decimal, const std::optional<std::string>& thousands);
char16_t decimalSeparator();
char16_t thousandsSeparator();

}  // namespace lumora
