/*
 * Helpers shared by the edits: overwriteText computes the new text and caret for overwrite typing
 * without touching any control, and the two drawing helpers paint with a temporary solid brush
 * deleted after use.
 */
#include "common/controls/edit_typing.h"

#include <algorithm>

namespace {
bool highSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool lowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

bool overwriteText(const UnicodeString& text, int selStart, int selLength, char16_t key, UnicodeString& result,
                   int& caret) {
  // Control characters and DEL are refused, as is a caret at or beyond the end, where there is
  // nothing to replace.
  if (key < 32 || key == 127) return false;
  const std::u16string& t = text.str();
  const int n = static_cast<int>(t.size());
  if (selStart < 0 || selStart >= n) return false;
  auto at = [&](int i) { return t[static_cast<std::size_t>(i)]; };
  // The second half of a typed pair goes in behind its first half.
  if (lowSurrogate(key) && selLength <= 0 && selStart > 0 && highSurrogate(at(selStart - 1)) && !lowSurrogate(at(selStart)))
    return false;
  // For "abcd" at 1 with selection 2 the range is 1 to 3, giving "a", the key, then "d" with caret
  // 2; without a selection only "b" is replaced.
  int start = selStart, end = selStart + (selLength > 0 ? selLength : 1);
  end = std::min(end, n);
  // A character beyond the basic plane is taken whole at either end.
  if (start > 0 && lowSurrogate(at(start)) && highSurrogate(at(start - 1))) --start;
  if (end < n && highSurrogate(at(end - 1)) && lowSurrogate(at(end))) ++end;
  // A control character in the text is never replaced.
  if (at(start) < 32) return false;
  std::u16string r = t.substr(0, static_cast<std::size_t>(start));
  r += key;
  r += t.substr(static_cast<std::size_t>(end));
  result = UnicodeString(r);
  caret = start + 1;
  return true;
}

void drawEditBorder(HDC dc, TRect& r, TColor color) {
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
  FrameRect(dc, r.rect(), b);
  DeleteObject(b);
  // The shrunken rectangle leaves the border outside whatever is drawn next.
  r.Inflate(-1, -1);
}

void fillAroundRect(HDC dc, const TRect& r, const RECT& fr, TColor color) {
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
  const RECT bands[4] = {{r.Left, r.Top, r.Right, fr.top},
                         {r.Left, fr.bottom, r.Right, r.Bottom},
                         {r.Left, fr.top, fr.left, fr.bottom},
                         {fr.right, fr.top, r.Right, fr.bottom}};
  for (const RECT& band : bands) FillRect(dc, &band, b);
  DeleteObject(b);
}
