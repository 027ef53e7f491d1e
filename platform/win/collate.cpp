// CompareStringW and the sort keys of LCMapStringW over ICU's collator; FoldStringW's digits.
#include "winnls.h"
#include "winbase.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// One collator, opened once; ucol_strcoll on an unchanged collator is safe from any thread.
// Its tertiary strength tells case, width and kana type apart, as the platform does without
// the flags that fold them.
UCollator* collator() {
  // c stays null if the collator fails to open, and every caller then fails with
  // ERROR_NOT_SUPPORTED.
  static UCollator* c = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    UErrorCode e = U_ZERO_ERROR;
    c = ucol_open("", &e);
    if (U_FAILURE(e)) c = nullptr;
    else ucol_setStrength(c, UCOL_TERTIARY);
  });
  return c;
}

// The text in lower case, character by character, for a comparison that ignores case only (a
// weaker strength would fold width and kana type too).
std::u16string lowerCase(LPCWSTR s, int count) {
  // A negative count means zero-terminated text, measured here. Otherwise exactly count units are
  // read, including any embedded zeros.
  const std::size_t n = count < 0 ? std::char_traits<char16_t>::length(s) : static_cast<std::size_t>(count);
  std::u16string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n;) {
    UChar32 cp;
    // U16_NEXT reads a surrogate pair as one code point, so supplementary characters are lowered
    // whole; i advances by 1 or 2.
    U16_NEXT(s, i, n, cp);
    cp = u_tolower(cp);
    // The lowered code point is written back as one unit or as a surrogate pair.
    if (U_IS_BMP(cp)) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(static_cast<char16_t>(U16_LEAD(cp)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(cp)));
    }
  }
  return out;
}

}  // namespace

extern "C" int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR s1, int count1, LPCWSTR s2,
                                     int count2) {
  // Only the three default locales are accepted. Failure returns 0, which differs from every CSTR_
  // result.
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != LOCALE_INVARIANT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Any flag other than NORM_IGNORECASE is refused.
  if ((flags & ~static_cast<DWORD>(NORM_IGNORECASE)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!s1 || !s2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UCollator* c = collator();
  if (!c) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  static_assert(sizeof(UChar) == sizeof(WCHAR));
  UCollationResult r;
  // Case is ignored by lowering both strings and then comparing at tertiary strength, so width and
  // kana differences still count. For example, "ABC" and "abc" compare equal.
  if (flags & NORM_IGNORECASE) {
    const std::u16string a = lowerCase(s1, count1), b = lowerCase(s2, count2);
    r = ucol_strcoll(c, reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                     reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()));
  } else {
    // A negative count becomes -1, which ucol_strcoll reads as zero-terminated text.
    r = ucol_strcoll(c, reinterpret_cast<const UChar*>(s1), count1 < 0 ? -1 : count1,
                     reinterpret_cast<const UChar*>(s2), count2 < 0 ? -1 : count2);
  }
  // Success also clears the last error.
  SetLastError(ERROR_SUCCESS);
  return r == UCOL_LESS ? CSTR_LESS_THAN : (r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN);
}

extern "C" int WINAPI LCMapStringW(LCID locale, DWORD flags, LPCWSTR src, int srcCount, LPWSTR dest,
                                   int destCount) {
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != LOCALE_INVARIANT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // LCMAP_SORTKEY is required, and NORM_IGNORECASE is the only flag allowed beside it.
  if ((flags & LCMAP_SORTKEY) == 0 || (flags & ~static_cast<DWORD>(LCMAP_SORTKEY | NORM_IGNORECASE)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // A destCount of 0 with a null dest is a size query.
  if (!src || destCount < 0 || (destCount > 0 && !dest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UCollator* c = collator();
  if (!c) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  std::u16string lowered;
  const UChar* text = reinterpret_cast<const UChar*>(src);
  int32_t length = srcCount < 0 ? -1 : srcCount;
  if (flags & NORM_IGNORECASE) {
    lowered = lowerCase(src, srcCount);
    text = reinterpret_cast<const UChar*>(lowered.data());
    length = static_cast<int32_t>(lowered.size());
  }
  // The sort key is written as bytes into the WCHAR buffer, so destCount counts bytes here.
  auto* bytes = reinterpret_cast<uint8_t*>(dest);
  // ucol_getSortKey returns the full key length even when the buffer is smaller. needed therefore
  // answers a size query and also drives the overflow check.
  const int32_t needed = ucol_getSortKey(c, text, length, bytes, destCount);
  if (needed <= 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  // For example, a 12-byte key with an 8-byte destCount fails with ERROR_INSUFFICIENT_BUFFER and
  // returns 0.
  if (destCount > 0 && needed > destCount) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return needed;
}

extern "C" int WINAPI FoldStringW(DWORD flags, LPCWSTR src, int srcCount, LPWSTR dest, int destCount) {
  // The flags must be exactly MAP_FOLDDIGITS.
  if (flags != MAP_FOLDDIGITS) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // A count of 0, or any negative count other than -1, is refused.
  if (!src || srcCount == 0 || srcCount < -1 || destCount < 0 || (destCount > 0 && !dest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator is included in n, so it is copied and counted in the result: "12" gives
  // n = 3.
  const int n = srcCount == -1 ? static_cast<int>(std::char_traits<char16_t>::length(src)) + 1 : srcCount;
  // A digit outside the basic plane is a surrogate pair and becomes one ASCII digit.
  std::u16string out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    UChar32 c = src[i];
    int units = 1;
    // A pair is combined only when its trail unit lies within n; a lone lead surrogate is copied
    // unchanged.
    if (U16_IS_LEAD(src[i]) && i + 1 < n && U16_IS_TRAIL(src[i + 1])) {
      c = U16_GET_SUPPLEMENTARY(src[i], src[i + 1]);
      units = 2;
    }
    // ASCII digits and lone surrogates pass through unchanged. Every other decimal digit becomes
    // '0' plus its value, so U+0663 ARABIC-INDIC DIGIT THREE becomes '3'.
    if (c >= 0x80 && !U_IS_SURROGATE(c) && u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
      out += static_cast<char16_t>(u'0' + u_charDigitValue(c));
    } else {
      out.append(src + i, static_cast<std::size_t>(units));
    }
    // Skips the trail unit of a pair already consumed.
    i += units - 1;
  }
  const int needed = static_cast<int>(out.size());
  // A destCount of 0 is a size query: it returns the count and writes nothing.
  if (destCount == 0) return needed;
  if (destCount < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(out.begin(), out.end(), dest);
  return needed;
}
