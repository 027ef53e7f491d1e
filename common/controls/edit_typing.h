// What the library's edits share: overwrite typing, the own one-pixel border and the bands
// filled around the text while a form is sized.
#pragma once
#include <Graphics.hpp>
#include <windows.h>

// Overwrite typing: the typed character replaces the one behind the caret, all selected
// characters but the last going first (so a selection becomes the typed character). False, and
// nothing to do, for a control character typed, a caret at the end of the text or a control
// character behind the caret.
bool overwriteText(const UnicodeString& text, int selStart, int selLength, char16_t key, UnicodeString& result);
// One-pixel lines along the four sides of the rectangle, which then shrinks by one pixel.
void drawEditBorder(HDC dc, TRect& rect, TColor color);
// Fills the four bands of `client` around `inner` with the colour.
void fillAroundRect(HDC dc, const TRect& client, const RECT& inner, TColor color);
