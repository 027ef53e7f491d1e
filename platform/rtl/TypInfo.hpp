// Published properties: per class, in declared order, with their type, accessors, declared
// default and stored rule, inherited along the class chain. The streaming writer and reader
// (TWriter, TReader) and the TypInfo-style functions below work on this registry.
//
//   // in the class's .cpp, beside its members:
//   static const TPublished<TMyItem, TCollectionItem> published(u"TMyItem", {
//       Published(u"Id", &TMyItem::GetId, &TMyItem::SetId),
//       Published(u"Left", &TMyItem::left_).Default(NoDefault),
//       Published(u"State", &TMyItem::state_).Default(wsNormal),
//       Published(u"Hidden", &TMyItem::hidden_).Default(false).Stored(false),
//   });
//
// An accessor is a data member pointer or a getter (`T Get() const`) with an optional setter
// (`void Set(T)` or `void Set(const T&)`). Enumerations and sets need their names registered
// first with RegisterEnumType<E>(name, {names...}). A property without a setter is read only:
// it is not streamed, except class-typed ones, whose object streams its own properties.
#pragma once
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "Classes.hpp"

enum TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString
};

enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// The declared default that means "no default": the value is always stored.
constexpr std::int64_t NoDefault = static_cast<std::int64_t>(static_cast<std::int32_t>(0x80000000));

class TClassInfo;

// A type as the registry knows it.
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  UnicodeString Name;
  // tkEnumeration: the names of the values from MinValue; Boolean is the enumeration
  // "Boolean" {False, True}.
  std::vector<UnicodeString> EnumNames;
  std::int64_t MinValue = 0;
  std::int64_t MaxValue = 0;
  bool IsBoolean = false;
  // tkSet: the type of its members.
  const TTypeInfo* CompType = nullptr;
  // tkFloat
  TFloatType FloatType = ftDouble;
  bool IsDateTime = false;
  // tkInteger: identifiers for some values (as colour names), both ways; optional.
  std::function<bool(std::int64_t, UnicodeString&)> IntToIdent;
  std::function<bool(const UnicodeString&, std::int64_t&)> IdentToInt;
  // tkClass: the class (null for a class the registry does not list).
  const TClassInfo* ClassType = nullptr;
  std::function<bool(const TObject*)> IsInstanceOf;
};

struct TPropInfo {
  UnicodeString Name;
  const TTypeInfo* PropType = nullptr;
  std::int64_t Default = NoDefault;
  int NameIndex = 0;  // position in the declared order of the whole class chain
  bool StoredConst = true;
  std::function<bool(TObject*)> StoredProc;
  // Accessors by kind; a missing setter makes the property read only.
  std::function<std::int64_t(TObject*)> GetOrd;
  std::function<void(TObject*, std::int64_t)> SetOrd;
  std::function<double(TObject*)> GetFloat;
  std::function<void(TObject*, double)> SetFloat;
  std::function<UnicodeString(TObject*)> GetStr;
  std::function<void(TObject*, const UnicodeString&)> SetStr;
  std::function<TObject*(TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;

  bool IsWritable() const { return SetOrd || SetFloat || SetStr || SetObj; }
};
typedef const TPropInfo* PPropInfo;

// One registered class: its own properties and its parent.
class TClassInfo {
 public:
  UnicodeString Name;
  const TClassInfo* Parent = nullptr;
  std::vector<TPropInfo> OwnProps;
  std::function<bool(const TObject*)> IsInstance;
  // For components: makes one with the given owner (streaming reads owned components by class).
  std::function<TComponent*(TComponent*)> CreateComponent;
  bool registered = false;
  // The library (module) that registered the class: each library's classes are its own, and go
  // with its unload. TypeName and ParentType are the C++ names its parent is found by.
  const void* Library = nullptr;
  std::string TypeName, ParentType;

  // All properties of the chain in declared order: the ancestors' first; a property declared
  // again by a descendant (with a new default, say) keeps its ancestor's place.
  std::vector<PPropInfo> Properties() const;
  PPropInfo FindProperty(const UnicodeString& Name) const;  // case-insensitive
  bool InheritsFrom(const TClassInfo* Other) const;
  mutable std::vector<PPropInfo> cache_;
  mutable bool cached_ = false;
};

namespace typinfo_detail {
// An address inside the library that includes this header: each library has one of its own
// (hidden), by which the classes it registers and looks up are its own.
[[gnu::visibility("hidden")]] inline const void* thisLibrary() {
  static const char anchor = 0;
  return &anchor;
}
// The class of the library at `anchor`: its own slot, else one that another library registered
// (a class of the platform), else a new slot of its own that its registration fills later.
TClassInfo& slot(const void* anchor, std::type_index t);
// The library's own slot of the class, for its registration.
TClassInfo& ownSlot(const void* anchor, std::type_index t);
// Replaces a value without destroying the old one.
template <class T>
void overwrite(T& target, T&& value) {
  new (&target) T(std::move(value));
}
const TTypeInfo*& enumSlot(std::type_index t);
void registerClass(TClassInfo& info);
[[noreturn]] void missingEnum(const char* name);
TTypeInfo* newTypeInfo();
}  // namespace typinfo_detail

// The registered class of a C++ class (filled once it is registered).
template <class C>
const TClassInfo* ClassInfoOf() {
  return &typinfo_detail::slot(typinfo_detail::thisLibrary(), std::type_index(typeid(C)));
}
// The most-derived registered class that the object is an instance of, of the library that made
// the object where several libraries registered a class of that name; null for none.
const TClassInfo* ClassInfoOf(const TObject* Instance);
// A registered class by name (case-insensitive), of the library that made `Near` where several
// have one of that name; null for none.
const TClassInfo* FindClassInfo(const UnicodeString& ClassName, const TObject* Near = nullptr);

// --- type information for C++ types ---

const TTypeInfo* BooleanTypeInfo();
const TTypeInfo* IntegerTypeInfo();
const TTypeInfo* Int64TypeInfo();
const TTypeInfo* DoubleTypeInfo();
const TTypeInfo* SingleTypeInfo();
const TTypeInfo* ExtendedTypeInfo();
const TTypeInfo* CurrencyTypeInfo();
const TTypeInfo* DateTimeTypeInfo();
const TTypeInfo* UnicodeStringTypeInfo();
const TTypeInfo* AnsiStringTypeInfo();
const TTypeInfo* WideCharTypeInfo();

// Registers the names of an enumeration's values, from its first value (0 unless given).
template <class E>
const TTypeInfo* RegisterEnumType(const UnicodeString& Name, std::initializer_list<const char16_t*> Names, int MinValue = 0) {
  static_assert(std::is_enum_v<E>);
  TTypeInfo* t = typinfo_detail::newTypeInfo();
  t->Kind = tkEnumeration;
  t->Name = Name;
  for (const char16_t* n : Names) t->EnumNames.emplace_back(n);
  t->MinValue = MinValue;
  t->MaxValue = MinValue + static_cast<std::int64_t>(t->EnumNames.size()) - 1;
  typinfo_detail::enumSlot(std::type_index(typeid(E))) = t;
  return t;
}

// Gives an integer type identifiers for some of its values (the streaming writes them as
// identifiers, and reads identifiers back). Answers a new type info to use in Published.
const TTypeInfo* IntegerTypeWithIdents(const UnicodeString& Name,
                                       std::function<bool(std::int64_t, UnicodeString&)> IntToIdent,
                                       std::function<bool(const UnicodeString&, std::int64_t&)> IdentToInt);

template <class T>
const TTypeInfo* TypeInfoOf();

namespace typinfo_detail {
template <class T>
struct is_set : std::false_type {};
template <class T, T Min, T Max>
struct is_set<Set<T, Min, Max>> : std::true_type {};
const TTypeInfo* setTypeOf(const TTypeInfo* comp);
const TTypeInfo* classType(const void* anchor, std::type_index t, const UnicodeString& name,
                           std::function<bool(const TObject*)> isInstance);
}  // namespace typinfo_detail

template <class T>
const TTypeInfo* TypeInfoOf() {
  if constexpr (std::is_same_v<T, bool>) {
    return BooleanTypeInfo();
  } else if constexpr (std::is_enum_v<T>) {
    const TTypeInfo* t = typinfo_detail::enumSlot(std::type_index(typeid(T)));
    if (!t) typinfo_detail::missingEnum(typeid(T).name());
    return t;
  } else if constexpr (typinfo_detail::is_set<T>::value) {
    return typinfo_detail::setTypeOf(TypeInfoOf<typename T::Element>());
  } else if constexpr (std::is_same_v<T, char16_t>) {
    return WideCharTypeInfo();
  } else if constexpr (std::is_integral_v<T> && sizeof(T) == 8) {
    return Int64TypeInfo();
  } else if constexpr (std::is_integral_v<T>) {
    return IntegerTypeInfo();
  } else if constexpr (std::is_same_v<T, float>) {
    return SingleTypeInfo();
  } else if constexpr (std::is_same_v<T, TDateTime>) {
    return DateTimeTypeInfo();
  } else if constexpr (std::is_same_v<T, double>) {
    return DoubleTypeInfo();
  } else if constexpr (std::is_same_v<T, long double>) {
    return ExtendedTypeInfo();
  } else if constexpr (std::is_same_v<T, UnicodeString>) {
    return UnicodeStringTypeInfo();
  } else if constexpr (std::is_same_v<T, AnsiString>) {
    return AnsiStringTypeInfo();
  } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>) {
    using C = std::remove_cv_t<std::remove_pointer_t<T>>;
    return typinfo_detail::classType(typinfo_detail::thisLibrary(), std::type_index(typeid(C)), UnicodeString::fromUtf8(typeid(C).name()),
                                     [](const TObject* o) { return dynamic_cast<const C*>(o) != nullptr; });
  } else {
    static_assert(sizeof(T) == 0, "no published type for this C++ type");
  }
}

// --- declaring properties ---

// A property under construction; Published(...) makes one.
class TPropDecl {
 public:
  template <class I>
    requires std::is_integral_v<I>
  TPropDecl& Default(I Value) {
    info_.Default = static_cast<std::int64_t>(Value);
    return *this;
  }
  template <class E>
    requires std::is_enum_v<E>
  TPropDecl& Default(E Value) {
    info_.Default = static_cast<std::int64_t>(Value);
    return *this;
  }
  template <class T, T Min, T Max>
  TPropDecl& Default(const Set<T, Min, Max>& Value) {
    info_.Default = static_cast<std::int64_t>(Value.ToInt());
    return *this;
  }
  // `nodefault`: always stored.
  TPropDecl& NoDefaultValue() {
    info_.Default = NoDefault;
    return *this;
  }
  TPropDecl& Stored(bool Value) {
    info_.StoredConst = Value;
    info_.StoredProc = nullptr;
    return *this;
  }
  template <class C>
  TPropDecl& Stored(bool (C::*Proc)() const) {
    info_.StoredProc = [Proc](TObject* o) { return (static_cast<C*>(o)->*Proc)(); };
    return *this;
  }
  TPropDecl& Stored(std::function<bool(TObject*)> Proc) {
    info_.StoredProc = std::move(Proc);
    return *this;
  }
  // A type other than the one deduced (an integer type with identifiers...).
  TPropDecl& Type(const TTypeInfo* T) {
    info_.PropType = T;
    return *this;
  }
  TPropInfo info_;
};

namespace typinfo_detail {

template <class T>
std::int64_t toOrd(const T& v) {
  if constexpr (is_set<T>::value)
    return static_cast<std::int64_t>(v.ToInt());
  else
    return static_cast<std::int64_t>(v);
}
template <class T>
T fromOrd(std::int64_t v) {
  if constexpr (is_set<T>::value)
    return T::FromInt(static_cast<unsigned long long>(v));
  else
    return static_cast<T>(v);
}

template <class C, class T, class Get, class SetFn>
TPropDecl make(const UnicodeString& name, Get get, SetFn set, bool hasSet) {
  TPropDecl d;
  d.info_.Name = name;
  d.info_.PropType = TypeInfoOf<T>();
  auto self = [](TObject* o) { return dynamic_cast<C*>(o); };
  if constexpr (std::is_floating_point_v<T> || std::is_same_v<T, TDateTime>) {
    d.info_.GetFloat = [get, self](TObject* o) { return static_cast<double>(get(self(o))); };
    if (hasSet) d.info_.SetFloat = [set, self](TObject* o, double v) { set(self(o), static_cast<T>(v)); };
    d.info_.Default = 0;
  } else if constexpr (std::is_same_v<T, UnicodeString> || std::is_same_v<T, AnsiString>) {
    d.info_.GetStr = [get, self](TObject* o) { return UnicodeString(get(self(o))); };
    if (hasSet) d.info_.SetStr = [set, self](TObject* o, const UnicodeString& v) { set(self(o), T(v)); };
    d.info_.Default = 0;
  } else if constexpr (std::is_pointer_v<T>) {
    d.info_.GetObj = [get, self](TObject* o) -> TObject* { return get(self(o)); };
    if (hasSet) d.info_.SetObj = [set, self](TObject* o, TObject* v) { set(self(o), dynamic_cast<T>(v)); };
    d.info_.Default = 0;
  } else {
    d.info_.GetOrd = [get, self](TObject* o) { return toOrd<T>(get(self(o))); };
    if (hasSet) d.info_.SetOrd = [set, self](TObject* o, std::int64_t v) { set(self(o), fromOrd<T>(v)); };
  }
  return d;
}

template <class M>
struct member_traits;
template <class C, class T>
struct member_traits<T C::*> {
  using Class = C;
  using Value = T;
};
template <class M>
struct getter_traits;
template <class C, class R>
struct getter_traits<R (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};
template <class C, class R>
struct getter_traits<R (C::*)()> {
  using Class = C;
  using Value = std::remove_cvref_t<R>;
};

}  // namespace typinfo_detail

// A property over a data member.
template <class C, class T>
  requires(!std::is_function_v<T>)
TPropDecl Published(const UnicodeString& Name, T C::*Field) {
  return typinfo_detail::make<C, T>(
      Name, [Field](C* c) -> T { return c->*Field; }, [Field](C* c, T v) { c->*Field = std::move(v); }, true);
}

// A property over a getter and an optional setter.
template <class G, class S = std::nullptr_t>
  requires std::is_member_function_pointer_v<G>
TPropDecl Published(const UnicodeString& Name, G Getter, S Setter = nullptr) {
  using C = typename typinfo_detail::getter_traits<G>::Class;
  using T = typename typinfo_detail::getter_traits<G>::Value;
  constexpr bool hasSet = !std::is_same_v<S, std::nullptr_t>;
  auto get = [Getter](C* c) -> T { return (c->*Getter)(); };
  if constexpr (hasSet) {
    auto set = [Setter](C* c, T v) { (c->*Setter)(v); };
    return typinfo_detail::make<C, T>(Name, get, set, true);
  } else {
    return typinfo_detail::make<C, T>(Name, get, [](C*, T) {}, false);
  }
}

// Registers class C (derived from Parent, or the root when Parent is void) with its own
// published properties in declared order.
template <class C, class Parent = void>
class TPublished {
 public:
  TPublished(const UnicodeString& Name, std::initializer_list<TPropDecl> Props) {
    TClassInfo& info = typinfo_detail::ownSlot(typinfo_detail::thisLibrary(), std::type_index(typeid(C)));
    info.Name = Name;
    if constexpr (!std::is_void_v<Parent>) info.ParentType = typeid(Parent).name();
    typinfo_detail::overwrite(info.IsInstance, decltype(info.IsInstance)(
                                                   [](const TObject* o) { return dynamic_cast<const C*>(o) != nullptr; }));
    if constexpr (std::is_base_of_v<TComponent, C> && std::is_constructible_v<C, TComponent*> && !std::is_abstract_v<C>)
      typinfo_detail::overwrite(info.CreateComponent, decltype(info.CreateComponent)(
                                                        [](TComponent* owner) -> TComponent* { return new C(owner); }));
    // A library loaded again registers its classes again; what its old image registered is left
    // undestroyed (its functions' code is gone).
    typinfo_detail::overwrite(info.OwnProps, std::vector<TPropInfo>());
    for (const TPropDecl& d : Props) info.OwnProps.push_back(d.info_);
    typinfo_detail::registerClass(info);
  }
};

// --- TypInfo-style access ---

std::vector<PPropInfo> GetPropList(const TObject* Instance);
PPropInfo GetPropInfo(const TObject* Instance, const UnicodeString& PropName);
bool IsPublishedProp(const TObject* Instance, const UnicodeString& PropName);
bool IsStoredProp(TObject* Instance, PPropInfo PropInfo);
// The value is the declared default (ordinals), 0 (floats), empty (strings) or null (objects).
bool IsDefaultPropValue(TObject* Instance, PPropInfo PropInfo);
TTypeKind PropType(const TObject* Instance, const UnicodeString& PropName);

UnicodeString GetEnumName(const TTypeInfo* TypeInfo, int Value);
// -1 for a name the type lacks (case-insensitive).
int GetEnumValue(const TTypeInfo* TypeInfo, const UnicodeString& Name);
// Set members as "a,b" (Brackets: "[a,b]"); SetSetProp/StringToSet take that text back.
UnicodeString SetToString(const TTypeInfo* SetType, std::int64_t Value, bool Brackets = false);
std::int64_t StringToSet(const TTypeInfo* SetType, const UnicodeString& Value);  // EPropertyConvertError

// Get/Set by name raise EPropertyError "Property X does not exist" (or of the wrong kind).
RTL_EXCEPTION(EPropertyError, Exception);
RTL_EXCEPTION(EPropertyConvertError, Exception);
std::int64_t GetOrdProp(TObject* Instance, const UnicodeString& PropName);
void SetOrdProp(TObject* Instance, const UnicodeString& PropName, std::int64_t Value);
UnicodeString GetEnumProp(TObject* Instance, const UnicodeString& PropName);
void SetEnumProp(TObject* Instance, const UnicodeString& PropName, const UnicodeString& Value);
UnicodeString GetSetProp(TObject* Instance, const UnicodeString& PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, const UnicodeString& PropName, const UnicodeString& Value);
UnicodeString GetStrProp(TObject* Instance, const UnicodeString& PropName);
void SetStrProp(TObject* Instance, const UnicodeString& PropName, const UnicodeString& Value);
double GetFloatProp(TObject* Instance, const UnicodeString& PropName);
void SetFloatProp(TObject* Instance, const UnicodeString& PropName, double Value);
TObject* GetObjectProp(TObject* Instance, const UnicodeString& PropName);
void SetObjectProp(TObject* Instance, const UnicodeString& PropName, TObject* Value);
