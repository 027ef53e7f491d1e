#include "TypInfo.hpp"

#include <map>
#include <string>
#include <memory>
#include <mutex>

namespace {

std::recursive_mutex& registryMutex() {
  static std::recursive_mutex m;
  return m;
}
// Never destroyed: classes of a plug-in that was unloaded before the process ends leave closures
// into its unmapped code here, which a destructor at exit would call.
std::map<std::string, std::unique_ptr<TClassInfo>>& classSlots() {
  static std::map<std::string, std::unique_ptr<TClassInfo>>& m = *new std::map<std::string, std::unique_ptr<TClassInfo>>();
  return m;
}
std::vector<TClassInfo*>& registeredClasses() {
  static std::vector<TClassInfo*>& v = *new std::vector<TClassInfo*>();
  return v;
}
std::map<std::string, const TClassInfo*>& instanceCache() {
  static std::map<std::string, const TClassInfo*>& m = *new std::map<std::string, const TClassInfo*>();
  return m;
}

int depth(const TClassInfo* c) {
  int d = 0;
  for (; c; c = c->Parent) ++d;
  return d;
}

}  // namespace

// Type data lives as long as the process and is never destroyed (see classSlots).
TTypeInfo* typinfo_detail::newTypeInfo() {
  static auto* all = new std::vector<std::unique_ptr<TTypeInfo>>;
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  all->push_back(std::make_unique<TTypeInfo>());
  return all->back().get();
}

namespace {

TTypeInfo* simple(TTypeKind kind, const char16_t* name) {
  auto* t = typinfo_detail::newTypeInfo();
  t->Kind = kind;
  t->Name = name;
  return t;
}

}  // namespace

// The registry is never destroyed: its entries hold functions of the libraries that registered
// them, and a plug-in library may be unloaded before the process ends.
namespace typinfo_detail {

TClassInfo& slot(std::type_index t) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  auto& m = classSlots();
  auto it = m.find(t.name());
  if (it == m.end()) it = m.emplace(t.name(), std::make_unique<TClassInfo>()).first;
  return *it->second;
}

const TTypeInfo*& enumSlot(std::type_index t) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  static std::map<std::string, const TTypeInfo*>& m = *new std::map<std::string, const TTypeInfo*>();
  return m[t.name()];
}

void registerClass(TClassInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  if (!info.registered) registeredClasses().push_back(&info);
  info.registered = true;
  instanceCache().clear();
  for (TClassInfo* c : registeredClasses()) {
    c->cached_ = false;
    c->cache_.clear();
  }
}

void missingEnum(const char* name) {
  throw EPropertyError(UnicodeString::fromUtf8(std::string("Enumeration type not registered: ") + name));
}

const TTypeInfo* setTypeOf(const TTypeInfo* comp) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  static std::map<const TTypeInfo*, const TTypeInfo*>& m = *new std::map<const TTypeInfo*, const TTypeInfo*>();
  auto& t = m[comp];
  if (!t) {
    auto* s = simple(tkSet, u"");
    s->Name = u"set of " + comp->Name;
    s->CompType = comp;
    t = s;
  }
  return t;
}

const TTypeInfo* classType(std::type_index ti, const UnicodeString& name, std::function<bool(const TObject*)> isInstance) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  static std::map<std::string, TTypeInfo*>& m = *new std::map<std::string, TTypeInfo*>();
  auto& t = m[ti.name()];
  // Keyed by the type's name, not its type_info, and the test refreshed at every call: a library
  // unloaded and loaded again leaves no pointer into its old image here.
  if (!t) {
    t = simple(tkClass, u"");
    t->Name = name;
    t->ClassType = &slot(ti);
  }
  overwrite(t->IsInstanceOf, std::move(isInstance));
  return t;
}

}  // namespace typinfo_detail

const TTypeInfo* BooleanTypeInfo() {
  static const TTypeInfo* t = [] {
    auto* b = simple(tkEnumeration, u"Boolean");
    b->EnumNames = {u"False", u"True"};
    b->MaxValue = 1;
    b->IsBoolean = true;
    return b;
  }();
  return t;
}
const TTypeInfo* IntegerTypeInfo() {
  static const TTypeInfo* t = simple(tkInteger, u"Integer");
  return t;
}
const TTypeInfo* Int64TypeInfo() {
  static const TTypeInfo* t = simple(tkInt64, u"Int64");
  return t;
}
const TTypeInfo* WideCharTypeInfo() {
  static const TTypeInfo* t = simple(tkWChar, u"WideChar");
  return t;
}
namespace {
const TTypeInfo* floatType(const char16_t* name, TFloatType ft, bool date) {
  auto* f = simple(tkFloat, name);
  f->FloatType = ft;
  f->IsDateTime = date;
  return f;
}
}  // namespace
const TTypeInfo* DoubleTypeInfo() {
  static const TTypeInfo* t = floatType(u"Double", ftDouble, false);
  return t;
}
const TTypeInfo* SingleTypeInfo() {
  static const TTypeInfo* t = floatType(u"Single", ftSingle, false);
  return t;
}
const TTypeInfo* ExtendedTypeInfo() {
  static const TTypeInfo* t = floatType(u"Extended", ftExtended, false);
  return t;
}
const TTypeInfo* CurrencyTypeInfo() {
  static const TTypeInfo* t = floatType(u"Currency", ftCurr, false);
  return t;
}
const TTypeInfo* DateTimeTypeInfo() {
  static const TTypeInfo* t = floatType(u"TDateTime", ftDouble, true);
  return t;
}
const TTypeInfo* UnicodeStringTypeInfo() {
  static const TTypeInfo* t = simple(tkUString, u"UnicodeString");
  return t;
}
const TTypeInfo* AnsiStringTypeInfo() {
  static const TTypeInfo* t = simple(tkLString, u"AnsiString");
  return t;
}

const TTypeInfo* IntegerTypeWithIdents(const UnicodeString& Name, std::function<bool(std::int64_t, UnicodeString&)> IntToIdent,
                                       std::function<bool(const UnicodeString&, std::int64_t&)> IdentToInt) {
  auto* t = simple(tkInteger, u"");
  t->Name = Name;
  t->IntToIdent = std::move(IntToIdent);
  t->IdentToInt = std::move(IdentToInt);
  return t;
}

// --- classes ---

std::vector<PPropInfo> TClassInfo::Properties() const {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  if (cached_) return cache_;
  std::vector<PPropInfo> list = Parent ? Parent->Properties() : std::vector<PPropInfo>();
  for (const TPropInfo& p : OwnProps) {
    bool replaced = false;
    for (auto& q : list)
      if (SameText(q->Name, p.Name)) {
        q = &p;
        replaced = true;
        break;
      }
    if (!replaced) list.push_back(&p);
  }
  // Positions in the declared order of the chain.
  for (std::size_t i = 0; i < list.size(); ++i) const_cast<TPropInfo*>(list[i])->NameIndex = static_cast<int>(i);
  cache_ = list;
  cached_ = true;
  return list;
}

PPropInfo TClassInfo::FindProperty(const UnicodeString& PropName) const {
  for (PPropInfo p : Properties())
    if (SameText(p->Name, PropName)) return p;
  return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo* Other) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == Other) return true;
  return false;
}

const TClassInfo* ClassInfoOf(const TObject* Instance) {
  if (!Instance) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  std::string t(typeid(*Instance).name());
  auto& cache = instanceCache();
  auto it = cache.find(t);
  if (it != cache.end()) return it->second;
  const TClassInfo* best = nullptr;
  for (const TClassInfo* c : registeredClasses())
    if (c->IsInstance && c->IsInstance(Instance) && (!best || depth(c) > depth(best))) best = c;
  cache[t] = best;
  return best;
}

const TClassInfo* FindClassInfo(const UnicodeString& ClassName) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  for (const TClassInfo* c : registeredClasses())
    if (SameText(c->Name, ClassName)) return c;
  return nullptr;
}

// --- TypInfo-style access ---

std::vector<PPropInfo> GetPropList(const TObject* Instance) {
  const TClassInfo* c = ClassInfoOf(Instance);
  return c ? c->Properties() : std::vector<PPropInfo>();
}

PPropInfo GetPropInfo(const TObject* Instance, const UnicodeString& PropName) {
  const TClassInfo* c = ClassInfoOf(Instance);
  return c ? c->FindProperty(PropName) : nullptr;
}

bool IsPublishedProp(const TObject* Instance, const UnicodeString& PropName) { return GetPropInfo(Instance, PropName) != nullptr; }

bool IsStoredProp(TObject* Instance, PPropInfo PropInfo) {
  if (!PropInfo) return false;
  if (PropInfo->StoredProc) return PropInfo->StoredProc(Instance);
  return PropInfo->StoredConst;
}

bool IsDefaultPropValue(TObject* Instance, PPropInfo P) {
  switch (P->PropType->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64:
      return P->Default != NoDefault && P->GetOrd(Instance) == P->Default;
    case tkFloat:
      return P->GetFloat(Instance) == 0;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return P->GetStr(Instance).IsEmpty();
    case tkClass:
      return P->GetObj(Instance) == nullptr;
    default:
      return false;
  }
}

TTypeKind PropType(const TObject* Instance, const UnicodeString& PropName) {
  PPropInfo p = GetPropInfo(Instance, PropName);
  if (!p) throw EPropertyError(Format(u"Property %s does not exist", {PropName}));
  return p->PropType->Kind;
}

UnicodeString GetEnumName(const TTypeInfo* TypeInfo, int Value) {
  if (!TypeInfo) return UnicodeString();
  if (TypeInfo->Kind == tkInteger || TypeInfo->Kind == tkInt64) return IntToStr(Value);
  std::int64_t i = Value - TypeInfo->MinValue;
  if (i < 0 || i >= static_cast<std::int64_t>(TypeInfo->EnumNames.size())) return UnicodeString();
  return TypeInfo->EnumNames[static_cast<std::size_t>(i)];
}

int GetEnumValue(const TTypeInfo* TypeInfo, const UnicodeString& Name) {
  if (!TypeInfo) return -1;
  if (TypeInfo->Kind == tkInteger) return StrToIntDef(Name, -1);
  for (std::size_t i = 0; i < TypeInfo->EnumNames.size(); ++i)
    if (SameText(TypeInfo->EnumNames[i], Name)) return static_cast<int>(TypeInfo->MinValue + static_cast<std::int64_t>(i));
  return -1;
}

UnicodeString SetToString(const TTypeInfo* SetType, std::int64_t Value, bool Brackets) {
  const TTypeInfo* comp = SetType->CompType;
  std::u16string out;
  for (int i = 0; i < 64 && comp && i <= comp->MaxValue - comp->MinValue; ++i)
    if (static_cast<std::uint64_t>(Value) & (1ull << i)) {
      if (!out.empty()) out += u',';
      out += GetEnumName(comp, static_cast<int>(comp->MinValue + i)).str();
    }
  if (Brackets) out = u"[" + out + u"]";
  return UnicodeString(std::move(out));
}

std::int64_t StringToSet(const TTypeInfo* SetType, const UnicodeString& Value) {
  UnicodeString v = Value.Trim();
  if (v.Length() >= 2 && v[1] == u'[' && v[v.Length()] == u']') v = v.SubString(2, v.Length() - 2);
  std::uint64_t bits = 0;
  TStringList names;
  names.CommaText = v;
  for (int i = 0; i < names.Count; ++i) {
    UnicodeString n = names[i].Trim();
    if (n.IsEmpty()) continue;
    int e = GetEnumValue(SetType->CompType, n);
    if (e < 0) throw EPropertyConvertError(Format(u"Invalid property element: %s", {n}));
    bits |= 1ull << (e - SetType->CompType->MinValue);
  }
  return static_cast<std::int64_t>(bits);
}

namespace {

PPropInfo need(TObject* Instance, const UnicodeString& PropName, std::initializer_list<TTypeKind> kinds) {
  PPropInfo p = GetPropInfo(Instance, PropName);
  if (!p) throw EPropertyError(Format(u"Property %s does not exist", {PropName}));
  for (TTypeKind k : kinds)
    if (p->PropType->Kind == k) return p;
  throw EPropertyError(Format(u"Invalid property type: %s", {PropName}));
}

const std::initializer_list<TTypeKind> kOrdinal = {tkInteger, tkChar, tkWChar, tkEnumeration, tkSet, tkInt64};
const std::initializer_list<TTypeKind> kStringKinds = {tkString, tkLString, tkWString, tkUString};

template <class F>
void setOrFail(const F& setter, const UnicodeString& PropName) {
  if (!setter) throw EPropertyError(Format(u"Property %s is read-only", {PropName}));
}

}  // namespace

std::int64_t GetOrdProp(TObject* Instance, const UnicodeString& PropName) { return need(Instance, PropName, kOrdinal)->GetOrd(Instance); }

void SetOrdProp(TObject* Instance, const UnicodeString& PropName, std::int64_t Value) {
  PPropInfo p = need(Instance, PropName, kOrdinal);
  setOrFail(p->SetOrd, PropName);
  p->SetOrd(Instance, Value);
}

UnicodeString GetEnumProp(TObject* Instance, const UnicodeString& PropName) {
  PPropInfo p = need(Instance, PropName, {tkEnumeration});
  return GetEnumName(p->PropType, static_cast<int>(p->GetOrd(Instance)));
}

void SetEnumProp(TObject* Instance, const UnicodeString& PropName, const UnicodeString& Value) {
  PPropInfo p = need(Instance, PropName, {tkEnumeration});
  int v = GetEnumValue(p->PropType, Value);
  if (v < 0) throw EPropertyConvertError(Format(u"Invalid enumeration name: %s", {Value}));
  setOrFail(p->SetOrd, PropName);
  p->SetOrd(Instance, v);
}

UnicodeString GetSetProp(TObject* Instance, const UnicodeString& PropName, bool Brackets) {
  PPropInfo p = need(Instance, PropName, {tkSet});
  return SetToString(p->PropType, p->GetOrd(Instance), Brackets);
}

void SetSetProp(TObject* Instance, const UnicodeString& PropName, const UnicodeString& Value) {
  PPropInfo p = need(Instance, PropName, {tkSet});
  setOrFail(p->SetOrd, PropName);
  p->SetOrd(Instance, StringToSet(p->PropType, Value));
}

UnicodeString GetStrProp(TObject* Instance, const UnicodeString& PropName) { return need(Instance, PropName, kStringKinds)->GetStr(Instance); }

void SetStrProp(TObject* Instance, const UnicodeString& PropName, const UnicodeString& Value) {
  PPropInfo p = need(Instance, PropName, kStringKinds);
  setOrFail(p->SetStr, PropName);
  p->SetStr(Instance, Value);
}

double GetFloatProp(TObject* Instance, const UnicodeString& PropName) { return need(Instance, PropName, {tkFloat})->GetFloat(Instance); }

void SetFloatProp(TObject* Instance, const UnicodeString& PropName, double Value) {
  PPropInfo p = need(Instance, PropName, {tkFloat});
  setOrFail(p->SetFloat, PropName);
  p->SetFloat(Instance, Value);
}

TObject* GetObjectProp(TObject* Instance, const UnicodeString& PropName) { return need(Instance, PropName, {tkClass})->GetObj(Instance); }

void SetObjectProp(TObject* Instance, const UnicodeString& PropName, TObject* Value) {
  PPropInfo p = need(Instance, PropName, {tkClass});
  setOrFail(p->SetObj, PropName);
  if (Value && p->PropType->IsInstanceOf && !p->PropType->IsInstanceOf(Value))
    throw EPropertyError(Format(u"Invalid property value: %s", {PropName}));
  p->SetObj(Instance, Value);
}

// --- the platform's own classes ---

namespace {
const TPublished<TPersistent> kPersistent(u"TPersistent", {});
const TPublished<TComponent, TPersistent> kComponent(u"TComponent", {
    Published(u"Name", &TComponent::GetName, &TComponent::SetName).Stored(false),
    Published(u"Tag", &TComponent::GetTag, &TComponent::SetTag).Default(0),
});
const TPublished<TCollectionItem, TPersistent> kCollectionItem(u"TCollectionItem", {});
const TPublished<TCollection, TPersistent> kCollection(u"TCollection", {});
const TPublished<TOwnedCollection, TCollection> kOwnedCollection(u"TOwnedCollection", {});
const TPublished<TStrings, TPersistent> kStrings(u"TStrings", {});
const TPublished<TStringList, TStrings> kStringList(u"TStringList", {});
}  // namespace
