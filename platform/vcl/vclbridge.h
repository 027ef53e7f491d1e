// Until the run-time library's Classes unit is in the tree, the few of its names that the
// graphics classes need. Identical declarations, so both can meet in one program.
#pragma once
#if __has_include(<Classes.hpp>)
#include <Classes.hpp>
#else
#include <bitset>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include <SysUtils.hpp>
#include <System.hpp>

// Copying is deleted, so objects are passed by pointer; Free deletes the object, so it must have
// been created with new.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
  void Free() { delete this; }
};
class TPersistent : public TObject {
 public:
  // Classes that can't take a given source fall back here, as TPngImage::Assign does, and get
  // EConvertError.
  virtual void Assign(TPersistent*) { throw EConvertError(u"Cannot assign"); }
};
typedef std::function<void(TObject* Sender)> TNotifyEvent;
typedef std::uint8_t Byte;

namespace vclbridge_detail {
// Only const member functions with no parameters match, giving their class and result type to
// Property.
template <class M>
struct getter;
template <class C, class R>
struct getter<R (C::*)() const> {
  using Class = C;
  using Result = R;
};
}  // namespace vclbridge_detail

// Binds a getter and an optional setter to one object, so reads call Get and assignments call Set;
// copying a Property is deleted, but assigning one passes its value through Set.
template <auto Get, auto Set = nullptr>
class Property {
  using G = vclbridge_detail::getter<decltype(Get)>;

 public:
  using property_tag = void;
  using Class = typename G::Class;
  using Value = std::remove_cvref_t<typename G::Result>;
  explicit Property(Class* self) : self_(self) {}
  Property(const Property&) = delete;
  decltype(auto) get() const { return (self_->*Get)(); }
  decltype(auto) operator()() const { return get(); }
  operator Value() const { return get(); }
  auto operator->() const
    requires std::is_pointer_v<Value>
  {
    return get();
  }
  Property& operator=(const Property& o) { (self_->*Set)(o.get()); return *this; }
  template <class U>
    requires std::is_constructible_v<Value, U&&>
  Property& operator=(U&& v) {
    (self_->*Set)(Value(std::forward<U>(v)));
    return *this;
  }

 private:
  Class* self_;
};

template <class T, T Min, T Max>
class Set {
  // Members map to bit positions offset by Min: with Min 2 and Max 5, kSize is 4 and value 3 uses
  // bit 1.
  static constexpr int kSize = static_cast<int>(Max) - static_cast<int>(Min) + 1;

 public:
  Set() = default;
  Set(std::initializer_list<T> members) {
    for (T m : members) *this << m;
  }
  Set& operator<<(T m) {
    // A member outside [Min, Max] makes bitset::set throw std::out_of_range.
    bits_.set(static_cast<int>(m) - static_cast<int>(Min));
    return *this;
  }
  Set& operator>>(T m) {
    bits_.reset(static_cast<int>(m) - static_cast<int>(Min));
    return *this;
  }
  bool Contains(T m) const { return bits_.test(static_cast<int>(m) - static_cast<int>(Min)); }
  bool Empty() const { return bits_.none(); }
  Set operator+(const Set& o) const { Set s; s.bits_ = bits_ | o.bits_; return s; }
  // Difference keeps the bits set here and clear in o, so {1,2} minus {2,3} is {1}.
  Set operator-(const Set& o) const { Set s; s.bits_ = bits_ & ~o.bits_; return s; }
  Set operator*(const Set& o) const { Set s; s.bits_ = bits_ & o.bits_; return s; }
  Set& operator+=(const Set& o) { bits_ |= o.bits_; return *this; }
  Set& operator-=(const Set& o) { bits_ &= ~o.bits_; return *this; }
  friend bool operator==(const Set& a, const Set& b) { return a.bits_ == b.bits_; }
  // to_ullong throws std::overflow_error if a bit past the 64th is set.
  unsigned long long ToInt() const { return bits_.to_ullong(); }

 private:
  std::bitset<kSize> bits_;
};
#endif
