/*
 * Implements the buffers declared in buffers.h. Every reallocation goes through grow, so each
 * failed growth reaches the out-of-memory stop and never hands back a null block. MxBuff::reserve
 * and Mx_Dyn_Buff grow by exactly what is asked, while MxBuff::appendByte, MxStr::appendChar and
 * Dptr_vct::add grow geometrically. MxStr keeps its capacity and length in two 32-bit integers in
 * front of the characters. Every MxStr operation that allocates goes through makeRoom, which
 * zeroes the new room.
 */
#include "common/base/buffers.h"

#include <SysUtils.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/base/localization.h"

namespace {
// A zero size is raised to one byte so that realloc is never asked for zero bytes, which may free
// the block and answer null.
void* grow(void* p, std::size_t bytes) {
  void* q = std::realloc(p, bytes ? bytes : 1);
  if (!q) outOfMemoryStop();
  return q;
}
}  // namespace

// A buffer filled by attach has owns false, and its memory is left to its owner.
MxBuff::~MxBuff() {
  if (owns) std::free(data);
}

// Growth is by exactly n, so repeated small reserves grow linearly. With length 10, capacity 12
// and n 2, 12 ≥ 12 gives capacity 14. A null data allocates even for n 0, leaving capacity 0.
std::uint8_t* MxBuff::reserve(int n) {
  if (n < 0) n = 0;
  if (!data || length + n >= capacity) {
    capacity += n;
    data = static_cast<std::uint8_t*>(grow(data, static_cast<std::size_t>(capacity)));
  }
  return data;
}

void MxBuff::append(const void* bytes, int n) { extend(n, bytes); }

// With n below 1 nothing changes; the answer is the end of the content, or null before any
// allocation. A null bytes counts n bytes that are left unwritten.
std::uint8_t* MxBuff::extend(int n, const void* bytes) {
  if (n < 1) return data ? data + length : nullptr;
  reserve(n);
  // Taken after reserve, because reserve may move data.
  std::uint8_t* at = data + length;
  if (bytes) std::memcpy(at, bytes, static_cast<std::size_t>(n));
  length += n;
  return at;
}

std::uint8_t MxBuff::appendByte(std::uint8_t b) {
  if (length >= capacity) {
    // Capacities run 0, 2, 6, 14, 30.
    capacity = 2 * capacity + 2;
    data = static_cast<std::uint8_t*>(grow(data, static_cast<std::size_t>(capacity)));
  }
  data[length++] = b;
  return b;
}

void* Mx_Dyn_Buff::ensure(int n) {
  // The block keeps its content and only grows. For n ≤ max it answers the present block, which is
  // null before the first growth.
  if (n > max) {
    data = grow(data, static_cast<std::size_t>(n));
    max = n;
  }
  return data;
}

void Mx_Dyn_Buff::release() {
  std::free(data);
  data = nullptr;
  max = 0;
}

// n counts the terminator, and the allocation is two bytes per character of capacity plus the
// 8-byte header. makeRoom(6) on an empty string allocates 20 zeroed bytes and sets capacity 6 and
// length 0.
void MxStr::makeRoom(int n) {
  if (p_ && n <= capacity()) return;
  int oldLength = length();
  int oldCapacity = capacity();
  void* block = p_ ? static_cast<void*>(header()) : nullptr;
  std::size_t bytes = 2 * static_cast<std::size_t>(n) + 8;
  auto* h = static_cast<std::int32_t*>(grow(block, bytes));
  char* chars = reinterpret_cast<char*>(h + 2);
  // The new room reads as terminators, so a truncate that lengthens exposes no garbage.
  std::size_t used = block ? static_cast<std::size_t>(2 * oldCapacity) : 0;
  std::memset(chars + used, 0, 2 * static_cast<std::size_t>(n) - used);
  h[0] = n;
  h[1] = oldLength;
  p_ = chars;
}

void MxStr::assign(const char* text) {
  if (!text || !*text) {
    clear();
    return;
  }
  int n = static_cast<int>(std::strlen(text));
  // One more for the terminator.
  makeRoom(n + 1);
  std::memmove(p_, text, static_cast<std::size_t>(n) + 1);
  header()[1] = n;
}

void MxStr::reserve(int n) {
  if (n >= 0) makeRoom(n + 1);
}

void MxStr::append(const char* text) {
  if (!text || !*text) return;
  if (empty()) {
    assign(text);
    return;
  }
  int n = static_cast<int>(std::strlen(text));
  int len = length();
  makeRoom(len + n + 1);
  std::memcpy(p_ + len, text, static_cast<std::size_t>(n) + 1);
  header()[1] = len + n;
}

void MxStr::appendChar(char c) {
  if (c == 0) return;
  int len = length();
  // Each growth takes capacity 2 × capacity + 3: 0 → 3 → 9 → 21. A zero character is ignored
  // because it would end the text.
  if (!p_ || len + 1 >= capacity()) makeRoom(2 * capacity() + 3);
  p_[len] = c;
  p_[len + 1] = 0;
  header()[1] = len + 1;
}

void MxStr::truncate(int n) {
  if (n < 0) n = 0;
  makeRoom(n + 1);
  p_[n] = 0;
  header()[1] = n;
}

// Keeps the memory for reuse.
void MxStr::clear() {
  if (!p_) return;
  p_[0] = 0;
  header()[1] = 0;
}

void MxStr::release() {
  // The allocation starts at the header, not at the characters.
  if (p_) std::free(header());
  p_ = nullptr;
}

bool MxStr::equals(const char* text) const { return text && std::strcmp(c_str(), text) == 0; }

bool MxStr::equalsNoCase(const char* text) const { return lstrcmpiA(c_str(), text ? text : "") == 0; }

// The comparison ignores ASCII case byte by byte. A null or empty text matches every string.
bool MxStr::endsWith(const char* text) const {
  if (!text) return true;
  std::size_t n = std::strlen(text);
  std::size_t len = static_cast<std::size_t>(length());
  if (len < n) return false;
  const char* tail = c_str() + (len - n);
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

Dptr_vct::Dptr_vct(int elementSize, int s) : step(s < 1 ? 1 : s), elementSize_(elementSize < 1 ? 1 : elementSize) {}

// The first growth adds step; later ones add twice the count, so with step 4 capacities run 4, 12,
// 36. A null element still counts a zeroed slot.
int Dptr_vct::add(const void* element) {
  if (count >= capacity) {
    int more = count == 0 ? step : 2 * count;
    int newCapacity = capacity + more;
    std::size_t oldBytes = static_cast<std::size_t>(capacity) * elementSize_;
    std::size_t newBytes = static_cast<std::size_t>(newCapacity) * elementSize_;
    items = grow(items, newBytes);
    std::memset(static_cast<std::uint8_t*>(items) + oldBytes, 0, newBytes - oldBytes);
    capacity = newCapacity;
  }
  if (element) std::memcpy(at(count), element, static_cast<std::size_t>(elementSize_));
  return ++count;
}

void Dptr_vct::reset() {
  std::free(items);
  items = nullptr;
  count = 0;
  capacity = 0;
}

char* strDup(const char* text) {
  if (!text) return nullptr;
  std::size_t n = std::strlen(text) + 1;
  char* c = static_cast<char*>(std::malloc(n));
  if (!c) outOfMemoryStop();
  std::memcpy(c, text, n);
  return c;
}

WCHAR* wcsDup(const WCHAR* text) {
  if (!text) return nullptr;
  std::size_t n = std::char_traits<WCHAR>::length(text) + 1;
  WCHAR* c = static_cast<WCHAR*>(std::malloc(n * sizeof(WCHAR)));
  if (!c) outOfMemoryStop();
  std::memcpy(c, text, n * sizeof(WCHAR));
  return c;
}

// A step that is zero, negative or NaN leaves the value unchanged. The sign is set aside and put
// back afterwards, so -2.345 rounds like 2.345.
double roundTo(double value, double step) {
  if (!(step > 0)) return value;
  double m = std::fabs(value);
  // A number with no digits below the step is its own rounding; dividing the largest ones by
  // the step would pass the largest double.
  if (!(m / step < 0x1p52)) return value;
  // 2.345 / 0.01 comes out a hair under 234.5, and adding 0.5000001 lifts it to 235, giving 2.35.
  double r = std::floor(m / step + 0.5000001) * step;
  return value < 0 ? -r : r;
}

// Out-of-range decimals are clamped, so 9 rounds to 6 decimals.
double roundToDecimals(double value, int decimals) {
  static const double steps[] = {1, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001};
  if (decimals < 0) decimals = 0;
  if (decimals > 6) decimals = 6;
  return roundTo(value, steps[decimals]);
}

int decimalsOf(const WCHAR* text) {
  if (!text) return 0;
  std::u16string_view s(text);
  std::size_t at = s.find(FormatSettings.DecimalSeparator);
  if (at == std::u16string_view::npos) at = s.find(u'.');
  if (at == std::u16string_view::npos) return 0;
  int n = 0;
  // Counts only the unbroken digits after the separator, at most 6: "3.14159265" gives 6 and
  // "2.5e3" gives 1.
  for (std::size_t i = at + 1; i < s.size() && n < 6 && s[i] >= u'0' && s[i] <= u'9'; ++i) ++n;
  return n;
}
