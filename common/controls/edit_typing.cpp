#include "common/controls/edit_typing.h"

bool overwriteText(const UnicodeString& text, int selStart, int selLength, char16_t key, UnicodeString& result) {
  if (key < 32) return false;
  std::u16string t = text.str();
  if (selStart < 0 || selStart >= static_cast<int>(t.size())) return false;
  if (t[static_cast<std::size_t>(selStart)] < 32) return false;
  if (selLength > 1) t.erase(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selLength - 1));
  t[static_cast<std::size_t>(selStart)] = key;
  result = UnicodeString(t);
  return true;
}

void drawEditBorder(HDC dc, TRect& r, TColor color) {
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
  FrameRect(dc, r.rect(), b);
  DeleteObject(b);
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
