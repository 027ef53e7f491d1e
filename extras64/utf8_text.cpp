/*
 * Converts between UTF-16 strings and UTF-8 byte strings with the Windows code-page API: a first
 * call measures the output, a second fills it.
 */
#include "extras64/utf8_text.h"

#include <windows.h>

std::string utf8Of(const std::u16string& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string utf16Of(const char* utf8) {
  if (!utf8 || !*utf8) return {};
  // A length of -1 makes n count the terminating zero, so a result of 1 means an empty text, and
  // the resize below drops that zero.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (n <= 1) return {};
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}
