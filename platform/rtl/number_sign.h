// The sign of a number text, read one way by every reader of numbers (the run-time library's
// conversions, the workbook's cells): one '+' or '-' at most, right before the digits.
#pragma once

namespace number_text {

// Where the text from b to e goes on after its sign, and whether that sign is a minus; null when
// a second sign follows the first ("+-5", "-+5", "--5"), which makes the text no number.
inline const char* afterSign(const char* b, const char* e, bool& negative) {
  auto sign = [&] { return b < e && (*b == '+' || *b == '-'); };
  negative = b < e && *b == '-';
  if (sign()) ++b;
  return sign() ? nullptr : b;
}

}  // namespace number_text
