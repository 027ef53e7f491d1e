/*
 * Keeps the process-wide run-time type registry and the property access built on it. Each class
 * description is a slot keyed by the loading module and the C++ type name. Registering a class
 * adds it to the registered list and relinks every slot's parent by type name, which clears the
 * property caches and the object-to-class cache. ClassInfoOf maps an object to the deepest
 * registered class whose test accepts it, and the Get/Set*Prop functions find a property by name,
 * check its kind and call its getter or setter. All shared maps sit behind one recursive mutex,
 * and a detach listener drops an unloading module's entries.
 */
#include "TypInfo.hpp"

#include <winmodule.h>

#include <algorithm>
#include <map>
#include <string>
#include <memory>
#include <mutex>

namespace {

// Recursive because locked calls nest. setTypeOf and classType reach newTypeInfo, which locks
// again, and Properties recurses into the parent while holding the lock.
std::recursive_mutex& registryMutex() {
  static std::recursive_mutex m;
  return m;
}
// Never destroyed, nor their entries: classes of a library hold closures into its code, which a
// destructor would call after the library was unmapped. Each library's classes are its own, keyed
// by its module and the C++ type name.
using SlotKey = std::pair<const void*, std::string>;
std::map<SlotKey, TClassInfo*>& classSlots() {
  // Allocated with new and never deleted, so no static destructor runs at exit.
  static std::map<SlotKey, TClassInfo*>& m = *new std::map<SlotKey, TClassInfo*>();
  return m;
}
std::vector<TClassInfo*>& registeredClasses() {
  static std::vector<TClassInfo*>& v = *new std::vector<TClassInfo*>();
  return v;
}
// The class of objects by their virtual table.
std::map<const void*, const TClassInfo*>& instanceCache() {
  static std::map<const void*, const TClassInfo*>& m = *new std::map<const void*, const TClassInfo*>();
  return m;
}
// The module of a library's anchor.
std::map<const void*, const void*>& anchorLibraries() {
  static std::map<const void*, const void*>& m = *new std::map<const void*, const void*>();
  return m;
}

// Caches anchor-to-module lookups; callers hold the registry lock. forgetLibrary removes the
// entries of an unloaded module, so a reused address is looked up afresh.
const void* libraryOf(const void* anchor) {
  auto& m = anchorLibraries();
  auto it = m.find(anchor);
  if (it != m.end()) return it->second;
  const void* library = winsim::loadedObjectOf(anchor);
  m[anchor] = library;
  return library;
}

// The library that made the object: the one its virtual table lies in.
const void* libraryOfObject(const TObject* o) { return winsim::loadedObjectOf(*reinterpret_cast<const void* const*>(o)); }

// Replaces any entry under the same key; callers call it only after a lookup missed.
TClassInfo* newSlot(const void* library, const std::string& type) {
  auto* c = new TClassInfo();
  c->Library = library;
  c->TypeName = type;
  classSlots()[{library, type}] = c;
  return c;
}

// The library's own class of that type, else one another library registered, else a new one.
TClassInfo* findSlot(const void* library, const std::string& type) {
  auto& m = classSlots();
  auto it = m.find({library, type});
  if (it != m.end()) return it->second;
  for (TClassInfo* c : registeredClasses())
    if (c->TypeName == type) return c;
  return newSlot(library, type);
}

// Each class's parent, found anew once the registered classes changed.
void linkParents() {
  // Iterates over a copy, since findSlot can add slots while the loop runs; slots added this way
  // are not visited in this pass. Every property cache is dropped because inherited lists depend
  // on the parent chain.
  for (auto& [key, c] : std::map<SlotKey, TClassInfo*>(classSlots())) {
    if (!c->ParentType.empty()) c->Parent = findSlot(c->Library, c->ParentType);
    c->cached_ = false;
    c->cache_.clear();
  }
  // Cleared because a newly registered or removed class can change which class best matches an
  // object.
  instanceCache().clear();
}

// Counts the class itself, so a root class has depth 1 and its child depth 2.
int depth(const TClassInfo* c) {
  int d = 0;
  for (; c; c = c->Parent) ++d;
  return d;
}

}  // namespace

// Type data lives as long as the process and is never destroyed (see classSlots).
TTypeInfo* typinfo_detail::newTypeInfo() {
  // Every type entry stays owned by this never-freed vector, so the returned pointers stay valid
  // until the process ends.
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

// May return a class that another library registered under the same type name.
TClassInfo& slot(const void* anchor, std::type_index t) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  return *findSlot(libraryOf(anchor), t.name());
}

// Unlike slot, it never borrows another library's class; it makes this library's own slot when
// missing.
TClassInfo& ownSlot(const void* anchor, std::type_index t) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  const void* library = libraryOf(anchor);
  auto it = classSlots().find({library, t.name()});
  return it != classSlots().end() ? *it->second : *newSlot(library, t.name());
}

// Keyed by type name alone, shared by all libraries. It returns a reference to a pointer that is
// null until a caller assigns it.
const TTypeInfo*& enumSlot(std::type_index t) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  static std::map<std::string, const TTypeInfo*>& m = *new std::map<std::string, const TTypeInfo*>();
  return m[t.name()];
}

// The registered flag keeps a class from being listed twice. The parents are relinked on every
// call anyway.
void registerClass(TClassInfo& info) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  if (!info.registered) registeredClasses().push_back(&info);
  info.registered = true;
  linkParents();
}

void missingEnum(const char* name) {
  throw EPropertyError(UnicodeString::fromUtf8(std::string("Enumeration type not registered: ") + name));
}

// One set type per component type, made on the first request. For a component named Color, the set
// type is named "set of Color".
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

static std::map<SlotKey, TTypeInfo*>& classTypes() {
  static std::map<SlotKey, TTypeInfo*>& m = *new std::map<SlotKey, TTypeInfo*>();
  return m;
}

const TTypeInfo* classType(const void* anchor, std::type_index ti, const UnicodeString& name,
                           std::function<bool(const TObject*)> isInstance) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  const void* library = libraryOf(anchor);
  auto& t = classTypes()[{library, ti.name()}];
  // One per library, and the test refreshed at every call: a library unloaded and loaded again
  // leaves no pointer into its old image here.
  if (!t) {
    t = simple(tkClass, u"");
    t->Name = name;
  }
  // Looked up again on every call so that it follows classes registered since the last call.
  t->ClassType = findSlot(library, ti.name());
  overwrite(t->IsInstanceOf, std::move(isInstance));
  return t;
}

// A library unloads: its classes and class types go (left undestroyed: their functions' code goes
// with the library), and the classes of the others no longer find them.
static void forgetLibrary(const void* library) {
  // Slot entries are only unlinked, not deleted. After relinking, a surviving class whose parent
  // type was only in the unloaded module gets a fresh, unregistered slot as its parent.
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  auto& slots = classSlots();
  for (auto it = slots.begin(); it != slots.end();)
    it = it->first.first == library ? slots.erase(it) : std::next(it);
  auto& registered = registeredClasses();
  registered.erase(std::remove_if(registered.begin(), registered.end(), [&](TClassInfo* c) { return c->Library == library; }),
                   registered.end());
  auto& types = classTypes();
  for (auto it = types.begin(); it != types.end();)
    it = it->first.first == library ? types.erase(it) : std::next(it);
  auto& anchors = anchorLibraries();
  for (auto it = anchors.begin(); it != anchors.end();)
    it = it->second == library ? anchors.erase(it) : std::next(it);
  linkParents();
}

// The comma expression makes the registration part of this constant's initialization, so it runs
// during static initialization.
const bool kForgetsUnloadedLibraries = (winsim::addDetachListener(&forgetLibrary), true);

}  // namespace typinfo_detail

const TTypeInfo* BooleanTypeInfo() {
  static const TTypeInfo* t = [] {
    auto* b = simple(tkEnumeration, u"Boolean");
    b->EnumNames = {u"False", u"True"};
    // With the two names above, value 1 reads as "True" through GetEnumName.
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

// Each call makes a new type entry; nothing is shared between calls with the same name.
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
  // The result is cached until linkParents clears it.
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  if (cached_) return cache_;
  // The parent's list comes first. An own property whose name matches an inherited one
  // case-insensitively takes the inherited position. Parent [Name, Tag] with own [Tag, Color]
  // gives [Name, own Tag, Color].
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
  // Returns a copy, so callers may keep the list while the registry changes.
  cache_ = list;
  cached_ = true;
  return list;
}

PPropInfo TClassInfo::FindProperty(const UnicodeString& PropName) const {
  // Linear, case-insensitive; with the override rule above, there is at most one match per name.
  for (PPropInfo p : Properties())
    if (SameText(p->Name, PropName)) return p;
  return nullptr;
}

bool TClassInfo::InheritsFrom(const TClassInfo* Other) const {
  // True for the class itself as well as any ancestor.
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == Other) return true;
  return false;
}

const TClassInfo* ClassInfoOf(const TObject* Instance) {
  if (!Instance) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  // Objects sharing a virtual table share a class, so the result is cached by table. A null result
  // is cached too, until the next relink.
  const void* table = *reinterpret_cast<const void* const*>(Instance);
  auto& cache = instanceCache();
  auto it = cache.find(table);
  if (it != cache.end()) return it->second;
  // Of classes of one name that several libraries registered, the one of the object's library.
  const void* library = libraryOfObject(Instance);
  const TClassInfo* best = nullptr;
  for (const TClassInfo* c : registeredClasses()) {
    if (!c->IsInstance || !c->IsInstance(Instance)) continue;
    // The deepest accepting class wins. Among equally deep ones, a class from the object's own
    // module replaces one from elsewhere; otherwise the earlier registration stays.
    if (!best || depth(c) > depth(best) || (depth(c) == depth(best) && c->Library == library && best->Library != library))
      best = c;
  }
  cache[table] = best;
  return best;
}

const TClassInfo* FindClassInfo(const UnicodeString& ClassName, const TObject* Near) {
  std::lock_guard<std::recursive_mutex> lock(registryMutex());
  // With no Near object, the first registered class of that name wins.
  const void* library = Near ? libraryOfObject(Near) : nullptr;
  const TClassInfo* found = nullptr;
  for (const TClassInfo* c : registeredClasses())
    if (SameText(c->Name, ClassName) && (!found || (c->Library == library && found->Library != library))) found = c;
  return found;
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

// A stored-function decides when present; otherwise the fixed flag does. A null property counts as
// not stored.
bool IsStoredProp(TObject* Instance, PPropInfo PropInfo) {
  if (!PropInfo) return false;
  if (PropInfo->StoredProc) return PropInfo->StoredProc(Instance);
  return PropInfo->StoredConst;
}

// P must be non-null. Ordinals match only a declared default, so NoDefault never counts as
// default. Floats default to 0, strings to empty and objects to null.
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
  // Integer types have no names, so the value is written in decimal.
  if (TypeInfo->Kind == tkInteger || TypeInfo->Kind == tkInt64) return IntToStr(Value);
  // Names are indexed from MinValue. With MinValue 2 and names {a, b}, value 3 gives "b", and 5
  // gives an empty string.
  std::int64_t i = Value - TypeInfo->MinValue;
  if (i < 0 || i >= static_cast<std::int64_t>(TypeInfo->EnumNames.size())) return UnicodeString();
  return TypeInfo->EnumNames[static_cast<std::size_t>(i)];
}

int GetEnumValue(const TTypeInfo* TypeInfo, const UnicodeString& Name) {
  if (!TypeInfo) return -1;
  // Integer types parse the text instead, with -1 as the failure result.
  if (TypeInfo->Kind == tkInteger) return StrToIntDef(Name, -1);
  for (std::size_t i = 0; i < TypeInfo->EnumNames.size(); ++i)
    if (SameText(TypeInfo->EnumNames[i], Name)) return static_cast<int>(TypeInfo->MinValue + static_cast<std::int64_t>(i));
  return -1;
}

UnicodeString SetToString(const TTypeInfo* SetType, std::int64_t Value, bool Brackets) {
  const TTypeInfo* comp = SetType->CompType;
  std::u16string out;
  // Bit i stands for element MinValue+i, and at most 64 elements fit. With names {a, b, c} from 0,
  // Value 5 (bits 0 and 2) gives "a,c", or "[a,c]" with brackets.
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
  // Strips one pair of enclosing brackets, then splits the rest through a TStringList's CommaText.
  // "[a, c]" sets bits 0 and 2, giving 5.
  if (v.Length() >= 2 && v[1] == u'[' && v[v.Length()] == u']') v = v.SubString(2, v.Length() - 2);
  std::uint64_t bits = 0;
  TStringList names;
  names.CommaText = v;
  for (int i = 0; i < names.Count; ++i) {
    UnicodeString n = names[i].Trim();
    if (n.IsEmpty()) continue;
    int e = GetEnumValue(SetType->CompType, n);
    // Any unknown element name aborts the whole conversion; no bits are returned.
    if (e < 0) throw EPropertyConvertError(Format(u"Invalid property element: %s", {n}));
    bits |= 1ull << (e - SetType->CompType->MinValue);
  }
  return static_cast<std::int64_t>(bits);
}

namespace {

// Throws EPropertyError, with different messages for a missing property and for a kind not in the
// allowed list.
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
  // An empty setter means the property is read-only; callers check this before calling the setter.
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
  // The name is converted before the read-only check, so an invalid name reports a conversion
  // error even on a read-only property.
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
  // A null value skips the type test. Other objects must pass the property type's instance test
  // when one is set.
  if (Value && p->PropType->IsInstanceOf && !p->PropType->IsInstanceOf(Value))
    throw EPropertyError(Format(u"Invalid property value: %s", {PropName}));
  p->SetObj(Instance, Value);
}

// --- the platform's own classes ---

namespace {
// Namespace-scope constants in one file are initialized in the order written, so TPersistent's
// entry is built before those that name it as a parent.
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
