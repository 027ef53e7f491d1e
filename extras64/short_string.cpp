// The 64-bit build's additions to MxStr.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <System.hpp>
#include <windows.h>

#include "common/base/buffers.h"

namespace {

// Measures with a first call (the count includes the terminating zero), fills a buffer of at least
// one byte, then trims at the zero. Null, empty or unconvertible input gives an empty string.
std::string ansiCopyOfWide(const WCHAR* text) {
  if (!text || !*text) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// vsnprintf with a null buffer only measures. It measures on a copy of the list, since each pass
// consumes it. Example: "%d" with 42 measures 2, fills 3 bytes and keeps 2. A format error or
// empty output gives an empty string.
std::string formatted(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// The variable texts must end with a null pointer; a null first text counts as empty.
std::string joined(const char* first, va_list args) {
  std::string out = first ? first : "";
  while (const char* t = va_arg(args, const char*)) out += t;
  return out;
}

}  // namespace

int MxStr::compare(const char* text) const { return lstrcmpA(c_str(), text ? text : ""); }
int MxStr::compare(const MxStr& other) const { return lstrcmpA(c_str(), other.c_str()); }
int MxStr::compareNoCase(const MxStr& other) const { return lstrcmpiA(c_str(), other.c_str()); }
int MxStr::compareNoCase(const UnicodeString& other) const { return lstrcmpiA(c_str(), ansiCopyOfWide(other.c_str()).c_str()); }
bool MxStr::equals(const MxStr& other) const { return std::strcmp(c_str(), other.c_str()) == 0; }

// A null text matches only a string with no storage; an allocated empty string does not.
bool MxStr::equalsOrNull(const char* text) const {
  if (!text) return p_ == nullptr;
  return std::strcmp(c_str(), text) == 0;
}
bool MxStr::equalsOrNull(const MxStr& other) const { return other.p_ ? std::strcmp(c_str(), other.p_) == 0 : p_ == nullptr; }
bool MxStr::differsOrNull(const char* text) const { return !equalsOrNull(text); }
bool MxStr::differsOrNull(const MxStr& other) const { return !equalsOrNull(other); }

// The result points into this string's own storage, or is null when either side is unset.
const char* MxStr::find(const char* text) const { return p_ && text ? std::strstr(p_, text) : nullptr; }
const char* MxStr::find(const MxStr& other) const { return find(other.p_); }

MxStr& MxStr::assign(const MxStr& other) {
  if (&other != this) assign(other.p_);
  return *this;
}

// The count includes a trailing zero, so n - 1 bytes are taken: n = 4 over "abc" and its zero
// gives "abc".
MxStr& MxStr::assignCounted(const void* bytes, int n) {
  if (n < 1 || !bytes) {
    clear();
    return *this;
  }
  const std::string text(static_cast<const char*>(bytes), static_cast<std::size_t>(n - 1));
  assign(text.c_str());
  return *this;
}

MxStr& MxStr::assignWide(const WCHAR* text) {
  assign(ansiCopyOfWide(text).c_str());
  return *this;
}

// Null clears. MB_ERR_INVALID_CHARS makes the measuring call fail on bad UTF-8, and the count
// includes the zero, hence the resize to n - 1. With breaksAsHtml each line feed becomes "<br>",
// so "a\nb" gives "a<br>b", while carriage returns are kept.
MxStr& MxStr::assignUtf8(const char* text, bool breaksAsHtml) {
  if (!text) {
    clear();
    return *this;
  }
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (n <= 0) return *this;  // not UTF-8: left as it was
  std::u16string wide(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(), n);
  wide.resize(static_cast<std::size_t>(n - 1));
  std::string ansi = ansiCopyOfWide(wide.c_str());
  if (breaksAsHtml) {
    std::string out;
    for (char c : ansi) {
      if (c == '\n') out += "<br>";
      else out += c;
    }
    ansi = out;
  }
  assign(ansi.c_str());
  return *this;
}

// "%lf" prints six decimals: 2.5 becomes "2.500000".
MxStr& MxStr::assignDouble(double value) { return format("%lf", value); }
MxStr& MxStr::assignInt(int value) { return format("%d", value); }

// The count is clamped to 0..length: "hello" with 3 gives "hel". A null or empty text, or n <= 0,
// leaves the string unchanged.
MxStr& MxStr::assignLeft(const char* text, int n) {
  const std::size_t len = text ? std::strlen(text) : 0;
  const std::size_t take = n < 0 ? 0 : static_cast<std::size_t>(n) < len ? static_cast<std::size_t>(n) : len;
  if (take == 0) return *this;
  assign(std::string(text, take).c_str());
  return *this;
}

MxStr& MxStr::format(const char* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  const std::string s = formatted(fmt, a);
  va_end(a);
  assign(s.c_str());
  return *this;
}

MxStr& MxStr::assignConcat(const char* first, ...) {
  va_list a;
  va_start(a, first);
  const std::string s = joined(first, a);
  va_end(a);
  // An empty result leaves the string unchanged rather than clearing it.
  if (!s.empty()) assign(s.c_str());
  return *this;
}

MxStr& MxStr::appendWide(const WCHAR* text) {
  append(ansiCopyOfWide(text).c_str());
  return *this;
}

MxStr& MxStr::appendString(const MxStr& other) {
  // Appending itself goes through a separate copy, so the text being read is not the storage being
  // grown.
  if (other.p_ && &other != this) append(other.p_);
  else if (&other == this && p_) append(std::string(p_).c_str());
  return *this;
}

// Raw bytes, zeros included; header()[1] takes the new length, as in the trimming methods.
MxStr& MxStr::appendBytes(const void* bytes, int n) {
  if (n <= 0 || !bytes) return *this;
  const int len = length();
  makeRoom(len + n + 1);
  std::memcpy(p_ + len, bytes, static_cast<std::size_t>(n));
  p_[len + n] = 0;
  header()[1] = len + n;
  return *this;
}

MxStr& MxStr::appendFormat(const char* fmt, ...) {
  va_list a;
  va_start(a, fmt);
  const std::string s = formatted(fmt, a);
  va_end(a);
  append(s.c_str());
  return *this;
}

MxStr& MxStr::appendConcat(const char* first, ...) {
  va_list a;
  va_start(a, first);
  const std::string s = joined(first, a);
  va_end(a);
  append(s.c_str());
  return *this;
}

void MxStr::moveFrom(MxStr& other) {
  if (&other == this) return;
  release();
  p_ = other.p_;
  other.p_ = nullptr;
}

void MxStr::trimRight() {
  if (!p_) return;
  int n = length();
  while (n > 0 && p_[n - 1] == ' ') --n;
  p_[n] = 0;
  header()[1] = n;
}

void MxStr::trim() {
  trimRight();
  if (!p_) return;
  int lead = 0;
  while (p_[lead] == ' ') ++lead;
  if (!lead) return;
  const int n = length() - lead;
  // memmove is used because the ranges overlap, and the extra byte carries the terminator. For "
  // ab", lead is 2, so 2 characters and the zero move.
  std::memmove(p_, p_ + lead, static_cast<std::size_t>(n) + 1);
  header()[1] = n;
}

void MxStr::cutEnd(int n) {
  if (!p_ || n <= 0) return;
  // A count at or beyond the length empties the string: length 5 with n = 2 keeps 3.
  const int keep = n >= length() ? 0 : length() - n;
  p_[keep] = 0;
  header()[1] = keep;
}

void MxStr::copyWithoutBreaks(const MxStr& source, MxStr& target) {
  // The text is built in a temporary before the target is cleared, so source and target may be the
  // same string.
  std::string out;
  for (const char* p = source.c_str(); *p; ++p)
    if (*p != '\r' && *p != '\n') out += *p;
  target.clear();
  target.append(out.c_str());
}

void MxStr::clearReserve(int n) {
  if (n < 0) {
    clear();
    return;
  }
  // Storage already larger than n + 1 bytes is kept and only emptied; otherwise it is replaced by
  // n + 1 empty bytes.
  if (p_ && capacity() > n + 1) {
    clear();
    return;
  }
  release();
  makeRoom(n + 1);
  p_[0] = 0;
  header()[1] = 0;
}
