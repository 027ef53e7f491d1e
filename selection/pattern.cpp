#include "selection/pattern.h"

#include <locale>
#include <string>

namespace {

// UTF-16 to the wide characters of the regular-expression library (UTF-32 here); surrogate
// pairs are joined, a lone surrogate is kept as it is.
std::wstring toWide(const std::u16string& s) {
  std::wstring out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

std::u16string fromWide(const std::wstring& s) {
  std::u16string out;
  out.reserve(s.size());
  for (wchar_t w : s) {
    auto c = static_cast<char32_t>(w);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

// Letters beyond ASCII and their case folding need a Unicode locale. Each expression is imbued
// with it; the process's global locales stay as they are.
const std::locale& regexLocale() {
  static const std::locale loc = [] {
    try {
      return std::locale("C.UTF-8");
    } catch (const std::exception&) {
      return std::locale::classic();
    }
  }();
  return loc;
}

// Compiles without throwing; on any failure the expression is left in the failed state.
void compile(boost::wregex& re, const std::wstring& text, boost::regex_constants::syntax_option_type flags) {
  try {
    re.imbue(regexLocale());
    re.assign(text, flags);
  } catch (const std::exception&) {
    re.assign(L"(", boost::regex_constants::no_except);
  }
}

bool failed(const boost::wregex& re) { return re.status() != 0; }

std::wstring replaceAll(const std::wstring& text, const wchar_t* pattern, const wchar_t* format) {
  boost::wregex re;
  compile(re, pattern, boost::regex_constants::no_except);
  if (failed(re)) return text;
  try {
    return boost::regex_replace(text, re, std::wstring(format));
  } catch (const std::exception&) {
    return text;
  }
}

}  // namespace

String makePatternText(const String& pattern, bool wholeWord, bool isRegex, int anchor) {
  std::wstring text = toWide(pattern.str());
  if (isRegex) return String(fromWide(text));
  text = replaceAll(text, LR"([[\^\$\.\|\+\(\)\]\-\{\}])", LR"(\\$0)");
  text = replaceAll(text, LR"(\\(?![[\*\?\\\^\$\.\|\+\(\)\]\-\{\}]))", LR"(\\$0)");
  text = replaceAll(text, LR"((?<!\\)\?)", L".");
  text = replaceAll(text, LR"(((?<=(\\\\))\*)|((?<!\\)\*))", L".*?");
  text = replaceAll(text, LR"((?<!\\)#)", LR"(\\d)");
  text = replaceAll(text, LR"((?<!\\)\@)", LR"(\\p{L})");
  text = replaceAll(text, L"[ \t\u00A0]", LR"(\\s)");
  if (wholeWord) text = L"\\b" + text + L"\\b";
  switch (anchor) {
    case Contains: text = L".*?" + text + L".*?"; break;
    case StartsWith: text = L"^" + text + L".*?"; break;
    case EndsWith: text = L".*?" + text + L"$"; break;
    default: break;
  }
  return String(fromWide(text));
}

boost::wregex* makePatternRegex(const String& pattern, bool caseSensitive, bool wholeWord, bool isRegex,
                                int anchor) {
  boost::regex_constants::syntax_option_type flags = boost::regex_constants::no_except;
  if (!caseSensitive) flags |= boost::regex_constants::icase;
  auto* re = new boost::wregex();
  std::wstring text = toWide(makePatternText(pattern, wholeWord, isRegex, anchor).str());
  if (!isRegex && caseSensitive) {
    // The library reads \p{L} as the lower-case letters unless case is ignored; a wildcard "@"
    // stands for every letter. Only the "@" steps leave an unescaped "{" in the text.
    for (std::size_t at = text.find(L"\\p{L}"); at != std::wstring::npos; at = text.find(L"\\p{L}", at))
      text.replace(at, 5, L"[[:alpha:]]");
  }
  compile(*re, text, flags);
  return re;
}

String replaceByPattern(const String& text, const String& pattern, const String& format) {
  boost::wregex re;
  compile(re, toWide(pattern.str()), boost::regex_constants::no_except);
  if (failed(re)) return text;
  try {
    return String(fromWide(boost::regex_replace(toWide(text.str()), re, toWide(format.str()))));
  } catch (const std::exception&) {
    return text;
  }
}

bool searchPattern(const boost::wregex* expression, const String& text) {
  if (!expression || failed(*expression)) return false;
  try {
    std::wstring w = toWide(text.str());
    return boost::regex_search(w, *expression);
  } catch (const std::exception&) {
    return false;
  }
}
