// Marked-up cell text: a text starting with U+0163 is drawn by DrawHTML, which knows bold,
// italic, underline, sub- and superscript, font colours, three highlights and line and
// paragraph breaks, and wraps words to the rectangle.
#pragma once
#include <Graphics.hpp>
#include <System.hpp>
#include <windows.h>

constexpr char16_t kMarkedUpText = 0x0163;

// Draws or measures marked-up text in the DC's font and text colour (see the .cpp for the
// tags). A length of -1 takes the text up to its terminating zero; without a rectangle the text
// starts at the current position. With DT_CALCRECT and a rectangle: sets its right and bottom and
// answers its height + 2; otherwise answers the offset of the last line's top.
int DrawHTML(HDC dc, const char16_t* text, int length, RECT* rect, UINT format);

// The text a reader of marked-up text gets: without the mark, the tags DrawHTML knows (a break
// or paragraph as one space) and the character names; a text without the mark as it is.
UnicodeString plainText(const UnicodeString& s);

struct UTF_Text {
  UnicodeString text;
  bool isHtml = false;
  explicit UTF_Text(const UnicodeString& s);
  // DrawHTML (centred by measuring first when the format has DT_CENTER) or DrawText.
  int draw(HDC dc, RECT& rect, UINT format) const;
};

// Draws (or with DT_CALCRECT measures) a cell text with half an average character's margin left
// and right and 2 pixels above and below, vertically centred for DT_VCENTER | DT_WORDBREAK;
// answers the height used + 4.
int drawGridText(HDC dc, int averageCharWidth, TColor color, const RECT& rect, const UnicodeString& text, UINT format);
