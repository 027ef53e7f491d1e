// CompareStringW over ICU's collator.
#include "winnls.h"
#include "winbase.h"

#include <unicode/ucol.h>

#include <mutex>

namespace {

// One collator per strength, opened once; ucol_strcoll on an unchanged collator is safe from
// any thread.
UCollator* collator(bool ignoreCase) {
  static UCollator* withCase = nullptr;
  static UCollator* withoutCase = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    UErrorCode e = U_ZERO_ERROR;
    withCase = ucol_open("", &e);
    if (U_FAILURE(e)) withCase = nullptr;
    e = U_ZERO_ERROR;
    withoutCase = ucol_open("", &e);
    if (U_FAILURE(e)) {
      withoutCase = nullptr;
    } else {
      ucol_setStrength(withoutCase, UCOL_SECONDARY);
    }
    if (withCase) ucol_setStrength(withCase, UCOL_TERTIARY);
  });
  return ignoreCase ? withoutCase : withCase;
}

}  // namespace

extern "C" int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR s1, int count1, LPCWSTR s2,
                                     int count2) {
  if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT && locale != LOCALE_INVARIANT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((flags & ~static_cast<DWORD>(NORM_IGNORECASE)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!s1 || !s2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UCollator* c = collator((flags & NORM_IGNORECASE) != 0);
  if (!c) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  static_assert(sizeof(UChar) == sizeof(WCHAR));
  UCollationResult r = ucol_strcoll(c, reinterpret_cast<const UChar*>(s1), count1 < 0 ? -1 : count1,
                                    reinterpret_cast<const UChar*>(s2), count2 < 0 ? -1 : count2);
  SetLastError(ERROR_SUCCESS);
  return r == UCOL_LESS ? CSTR_LESS_THAN : (r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN);
}
