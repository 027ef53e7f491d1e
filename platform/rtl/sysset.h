// Set types: a set of the members of an enumeration from Min to Max, as the platform's
// `Set<TFontStyle, fsBold, fsStrikeOut>`. `s << a` adds, `s >> a` removes, `Contains` tests.
#pragma once
#include <bitset>
#include <initializer_list>

template <class T, T Min, T Max>
class Set {
  static constexpr int kSize = static_cast<int>(Max) - static_cast<int>(Min) + 1;
  static_assert(kSize > 0 && kSize <= 256, "a set holds at most 256 members");

 public:
  using Element = T;
  static constexpr T Low = Min;
  static constexpr T High = Max;

  Set() = default;
  Set(std::initializer_list<T> members) {
    for (T m : members) *this << m;
  }

  Set& operator<<(T m) {
    if (inRange(m)) bits_.set(bit(m));
    return *this;
  }
  Set& operator>>(T m) {
    if (inRange(m)) bits_.reset(bit(m));
    return *this;
  }
  bool Contains(T m) const { return inRange(m) && bits_.test(bit(m)); }
  bool Empty() const { return bits_.none(); }
  Set& Clear() {
    bits_.reset();
    return *this;
  }

  Set operator+(const Set& o) const { return Set(bits_ | o.bits_); }  // union
  Set operator-(const Set& o) const { return Set(bits_ & ~o.bits_); }  // difference
  Set operator*(const Set& o) const { return Set(bits_ & o.bits_); }   // intersection
  Set& operator+=(const Set& o) {
    bits_ |= o.bits_;
    return *this;
  }
  Set& operator-=(const Set& o) {
    bits_ &= ~o.bits_;
    return *this;
  }
  Set& operator*=(const Set& o) {
    bits_ &= o.bits_;
    return *this;
  }
  friend bool operator==(const Set& a, const Set& b) { return a.bits_ == b.bits_; }

  // Members as bits from Min, for streaming and tests.
  unsigned long long ToInt() const { return kSize <= 64 ? bits_.to_ullong() : 0; }
  static Set FromInt(unsigned long long v) {
    Set s;
    for (int i = 0; i < kSize && i < 64; ++i)
      if (v & (1ull << i)) s.bits_.set(static_cast<std::size_t>(i));
    return s;
  }

 private:
  explicit Set(std::bitset<kSize> b) : bits_(b) {}
  static bool inRange(T m) { return static_cast<int>(m) >= static_cast<int>(Min) && static_cast<int>(m) <= static_cast<int>(Max); }
  static std::size_t bit(T m) { return static_cast<std::size_t>(static_cast<int>(m) - static_cast<int>(Min)); }
  std::bitset<kSize> bits_;
};
