// What the library's edits share: overwrite typing, the own one-pixel border and the bands
// filled around the text while a form is sized.
#pragma once
#include <Graphics.hpp>
#include <windows.h>

// Overwrite typing: the typed character replaces the one behind the caret, all selected
// characters but the last going first (so a selection becomes the typed character); a character
// beyond the basic plane (a surrogate pair) is replaced whole, and the second half of a typed pair
// is inserted behind its first half. Gives the text and the caret behind the typed unit. False,
// and nothing to do, for a control character typed, a caret at the end of the text or a control
// character behind the caret.
bool overwriteText(const UnicodeString& text, int selStart, int selLength, char16_t key, UnicodeString& result,
                   int& caret);
// One-pixel lines along the four sides of the rectangle, which then shrinks by one pixel.
void drawEditBorder(HDC dc, TRect& rect, TColor color);
// Fills the four bands of `client` around `inner` with the colour.
void fillAroundRect(HDC dc, const TRect& client, const RECT& inner, TColor color);
