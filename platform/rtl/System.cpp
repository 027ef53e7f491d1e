/*
 * Implements the out-of-line parts of the two run-time string classes and the memory manager's
 * state report. Conversions between ANSI, UTF-8 and UTF-16 go through winsim, and number
 * conversions go through the SysUtils helpers. The text operations use 1-based positions:
 * out-of-range input is clamped, or answered with an empty string or 0, rather than raising an
 * error. The memory report is filled from the C library's allocator statistics.
 */
#include "System.hpp"

#include <unicode/uchar.h>

#include "SysUtils.hpp"
#include "winsim.h"

// A null pointer converts as an empty string rather than being read.
UnicodeString::UnicodeString(const char* ansi) : s_(winsim::ansiToUtf16(ansi ? ansi : "")) {}
UnicodeString::UnicodeString(const AnsiString& ansi) : s_(winsim::ansiToUtf16(ansi.str())) {}
// Numbers are formatted by the SysUtils converters, and the resulting UTF-16 text is taken over as
// is.
UnicodeString::UnicodeString(int v) : s_(IntToStr(v).str()) {}
UnicodeString::UnicodeString(unsigned v) : s_(UIntToStr(v).str()) {}
UnicodeString::UnicodeString(long long v) : s_(IntToStr(v).str()) {}
UnicodeString::UnicodeString(unsigned long long v) : s_(UIntToStr(v).str()) {}
UnicodeString::UnicodeString(double v) : s_(FloatToStr(v).str()) {}

UnicodeString UnicodeString::fromUtf8(const std::string& utf8) { return UnicodeString(winsim::utf8ToUtf16(utf8)); }
std::string UnicodeString::toUtf8() const { return winsim::utf16ToUtf8(s_); }

// A start before the first character shortens the count by the overshoot. SubString(0, 3) becomes
// SubString(1, 2), and SubString(-1, 3) becomes SubString(1, 1). A count running past the end is
// cut off by substr, so SubString(4, 10) on "abcde" gives "de".
UnicodeString UnicodeString::SubString(int start, int count) const {
  if (start < 1) {
    count += start - 1;
    start = 1;
  }
  if (count <= 0 || start > Length()) return UnicodeString();
  return UnicodeString(s_.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

int UnicodeString::Pos(const UnicodeString& sub) const {
  // An empty search string reports 0 (not found) rather than the 1 that std::find would give.
  if (sub.IsEmpty()) return 0;
  auto p = s_.find(sub.s_);
  return p == std::u16string::npos ? 0 : static_cast<int>(p) + 1;
}

// Gives the 1-based position of the last character that is any one of the delimiters, or 0 when
// there is none or the delimiter set is empty.
int UnicodeString::LastDelimiter(const UnicodeString& delimiters) const {
  auto p = s_.find_last_of(delimiters.s_);
  return p == std::u16string::npos ? 0 : static_cast<int>(p) + 1;
}

bool UnicodeString::IsDelimiter(const UnicodeString& delimiters, int index) const {
  // Index is 1-based; anything outside 1..Length() answers false instead of reading past the
  // string.
  if (index < 1 || index > Length()) return false;
  return delimiters.s_.find(s_[static_cast<std::size_t>(index - 1)]) != std::u16string::npos;
}

UnicodeString& UnicodeString::Insert(const UnicodeString& s, int index) {
  // Out-of-range indices are clamped, so the text lands at the front or is appended at the end.
  if (index < 1) index = 1;
  if (index > Length() + 1) index = Length() + 1;
  s_.insert(static_cast<std::size_t>(index - 1), s.s_);
  return *this;
}

UnicodeString& UnicodeString::Delete(int index, int count) {
  // An invalid index or a non-positive count leaves the string as it is. A count reaching past the
  // end erases through the end, because erase clamps it.
  if (index < 1 || index > Length() || count <= 0) return *this;
  s_.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
  return *this;
}

UnicodeString& UnicodeString::SetLength(int n) {
  // Growing pads with zero characters, and a negative length empties the string.
  s_.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  return *this;
}

UnicodeString UnicodeString::LowerCase() const {
  std::u16string r = s_;
  // Maps each UTF-16 code unit on its own through ICU's simple case mapping, so the length never
  // changes.
  for (auto& c : r) c = static_cast<char16_t>(u_tolower(c));
  return UnicodeString(r);
}

UnicodeString UnicodeString::UpperCase() const {
  std::u16string r = s_;
  for (auto& c : r) c = static_cast<char16_t>(u_toupper(c));
  return UnicodeString(r);
}

UnicodeString UnicodeString::Trim() const { return TrimLeft().TrimRight(); }

UnicodeString UnicodeString::TrimLeft() const {
  // Every code unit up to and including the space is blank here, so control characters are trimmed
  // as well.
  std::size_t i = 0;
  while (i < s_.size() && s_[i] <= u' ') ++i;
  return UnicodeString(s_.substr(i));
}

UnicodeString UnicodeString::TrimRight() const {
  std::size_t n = s_.size();
  while (n > 0 && s_[n - 1] <= u' ') --n;
  return UnicodeString(s_.substr(0, n));
}

int UnicodeString::ToInt() const { return StrToInt(*this); }
int UnicodeString::ToIntDef(int def) const { return StrToIntDef(*this, def); }
double UnicodeString::ToDouble() const { return StrToFloat(*this); }
int UnicodeString::CompareIC(const UnicodeString& other) const { return CompareText(*this, other); }

AnsiString::AnsiString(const UnicodeString& s) : s_(winsim::utf16ToAnsi(s.str())) {}
AnsiString::AnsiString(const char16_t* s) : s_(winsim::utf16ToAnsi(s ? s : u"")) {}

// Uses the same clamping as the UTF-16 version, but counts bytes: SubString(0, 3) gives the first
// two bytes.
AnsiString AnsiString::SubString(int start, int count) const {
  if (start < 1) {
    count += start - 1;
    start = 1;
  }
  if (count <= 0 || start > Length()) return AnsiString();
  return AnsiString(s_.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

int AnsiString::Pos(const AnsiString& sub) const {
  if (sub.IsEmpty()) return 0;
  auto p = s_.find(sub.s_);
  return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

#include <malloc.h>

#include <cstring>

// Zeroes the whole report, then fills in only the sizes of the 55 small block types. Type i has
// internal size 16*(i+1) and a usable size 4 less, so the first is 16/12 and the last is 880/876.
// Their counts stay 0.
void GetMemoryManagerState(TMemoryManagerState& State) {
  std::memset(&State, 0, sizeof State);
  for (unsigned i = 0; i < 55; ++i) {
    State.SmallBlockTypeStates[i].InternalBlockSize = 16 * (i + 1);
    State.SmallBlockTypeStates[i].UseableBlockSize = 16 * (i + 1) - 4;
  }
  // From glibc's mallinfo2: uordblks is the space in use, and arena is the heap space obtained
  // through sbrk. hblks and hblkhd give the count and bytes of the separately mmap'ed chunks.
  // Those bytes are reported as both allocated and reserved large space.
  const struct mallinfo2 m = mallinfo2();
  State.TotalAllocatedMediumBlockSize = m.uordblks;
  State.ReservedMediumBlockAddressSpace = m.arena;
  State.AllocatedLargeBlockCount = static_cast<unsigned>(m.hblks);
  State.TotalAllocatedLargeBlockSize = m.hblkhd;
  State.ReservedLargeBlockAddressSpace = m.hblkhd;
}
