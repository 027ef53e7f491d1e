// Properties: a member that reads through a getter and writes through a setter, so that code
// reads `comp->Tag = 5; int t = comp->Tag; list->Strings[i] = s;` as on the platform.
//
//   class TThing : public TComponent {
//     int GetSize() const;  void SetSize(int v);
//    public:
//     Property<&TThing::GetSize, &TThing::SetSize> Size{this};
//   };
//
// A property holds a pointer to its object, so classes with properties are not copyable (as
// the platform's objects are not). A property converts to its value; `prop()` or `prop.get()`
// gives the value where a conversion does not happen by itself (`comp->Name().Length()`).
// Comparison and arithmetic operators forward to the values. A pointer-valued property (or
// one holding a smart pointer) forwards `->` (`form->Font->Size`).
#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

namespace sysprop_detail {
template <class M>
struct getter;
template <class C, class R>
struct getter<R (C::*)() const> {
  using Class = C;
  using Result = R;
};
template <class C, class R>
struct getter<R (C::*)() const noexcept> {
  using Class = C;
  using Result = R;
};
template <class C, class R>
struct getter<R (C::*)()> {
  using Class = C;
  using Result = R;
};
template <class M>
struct indexed_getter;
template <class C, class R, class I>
struct indexed_getter<R (C::*)(I) const> {
  using Class = C;
  using Result = R;
  using Index = std::remove_cvref_t<I>;
};
template <class C, class R, class I>
struct indexed_getter<R (C::*)(I)> {
  using Class = C;
  using Result = R;
  using Index = std::remove_cvref_t<I>;
};

template <class V>
concept pointer_like = std::is_pointer_v<V> || requires(const V& v) { v.operator->(); };

template <auto Set>
inline constexpr bool has_setter = !std::is_same_v<decltype(Set), std::nullptr_t>;
}  // namespace sysprop_detail

template <class T>
concept PropertyLike = requires { typename T::property_tag; };

template <class T>
decltype(auto) propertyValue(const T& v) {
  if constexpr (PropertyLike<T>)
    return v.get();
  else
    return (v);
}

template <auto Get, auto Set = nullptr>
class Property {
  using G = sysprop_detail::getter<decltype(Get)>;

 public:
  using property_tag = void;
  using Class = typename G::Class;
  using Value = std::remove_cvref_t<typename G::Result>;

  explicit Property(Class* self) : self_(self) {}
  Property(const Property&) = delete;
  Property& operator=(const Property& other)
    requires sysprop_detail::has_setter<Set>
  {
    return assign(other.get());
  }

  decltype(auto) get() const { return (self_->*Get)(); }
  decltype(auto) operator()() const { return get(); }
  operator Value() const { return get(); }
  auto operator->() const
    requires sysprop_detail::pointer_like<Value>
  {
    return get();
  }

  template <class U>
    requires sysprop_detail::has_setter<Set> && std::is_constructible_v<Value, U&&>
  Property& operator=(U&& v) {
    return assign(Value(std::forward<U>(v)));
  }
  template <class U>
  Property& operator+=(const U& v) { return assign(get() + propertyValue(v)); }
  template <class U>
  Property& operator-=(const U& v) { return assign(get() - propertyValue(v)); }
  template <class U>
  Property& operator|=(const U& v) { return assign(get() | propertyValue(v)); }
  template <class U>
  Property& operator&=(const U& v) { return assign(get() & propertyValue(v)); }

 private:
  Property& assign(const Value& v)
    requires sysprop_detail::has_setter<Set>
  {
    (self_->*Set)(v);
    return *this;
  }
  Class* self_;
};

// An indexed property: `list->Strings[i]`, `list->Values[u"key"] = u"x"`.
template <auto Get, auto Set = nullptr>
class IndexedProperty {
  using G = sysprop_detail::indexed_getter<decltype(Get)>;

 public:
  using Class = typename G::Class;
  using Value = std::remove_cvref_t<typename G::Result>;
  using Index = typename G::Index;

  class Element {
   public:
    using property_tag = void;
    Element(Class* self, Index index) : self_(self), index_(std::move(index)) {}
    decltype(auto) get() const { return (self_->*Get)(index_); }
    decltype(auto) operator()() const { return get(); }
    operator Value() const { return get(); }
    auto operator->() const
      requires sysprop_detail::pointer_like<Value>
    {
      return get();
    }
    Element& operator=(const Element& other)
      requires sysprop_detail::has_setter<Set>
    {
      return assign(other.get());
    }
    template <class U>
      requires sysprop_detail::has_setter<Set> && std::is_constructible_v<Value, U&&>
    Element& operator=(U&& v) {
      return assign(Value(std::forward<U>(v)));
    }
    template <class U>
    Element& operator+=(const U& v) { return assign(get() + propertyValue(v)); }
    template <class U>
    Element& operator-=(const U& v) { return assign(get() - propertyValue(v)); }

   private:
    Element& assign(const Value& v)
      requires sysprop_detail::has_setter<Set>
    {
      (self_->*Set)(index_, v);
      return *this;
    }
    Class* self_;
    Index index_;
  };

  explicit IndexedProperty(Class* self) : self_(self) {}
  IndexedProperty(const IndexedProperty&) = delete;
  IndexedProperty& operator=(const IndexedProperty&) = delete;
  Element operator[](Index index) const { return Element(self_, std::move(index)); }

 private:
  Class* self_;
};

// Operators between a property and a value (or two properties) act on the values. The test is
// a template parameter so that it runs before the return type is formed (clang otherwise
// recurses through the standard library's own operators).
#define SYSPROP_BINARY(op)                                                              \
  template <class A, class B, std::enable_if_t<PropertyLike<A> || PropertyLike<B>, int> = 0> \
  auto operator op(const A& a, const B& b)->decltype(propertyValue(a) op propertyValue(b)) { \
    return propertyValue(a) op propertyValue(b);                                        \
  }
SYSPROP_BINARY(==)
SYSPROP_BINARY(<)
SYSPROP_BINARY(>)
SYSPROP_BINARY(<=)
SYSPROP_BINARY(>=)
SYSPROP_BINARY(+)
SYSPROP_BINARY(-)
SYSPROP_BINARY(*)
SYSPROP_BINARY(/)
SYSPROP_BINARY(|)
SYSPROP_BINARY(&)
#undef SYSPROP_BINARY
