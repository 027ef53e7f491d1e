// Collections and the binary component format (TWriter, TReader).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "Classes.hpp"
#include "TypInfo.hpp"
#include "winsim.h"

// --- TCollectionItem / TCollection ---------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

// Detaching through SetCollection makes the collection drop this item from its list. During
// collection destruction, destroying_ suppresses the Notify and Changed calls this would otherwise
// cause.
TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

// Assigning the current collection again returns early, so the item keeps its position and id.
// Otherwise removeItem clears collection_ and insertItem sets it and gives a fresh id, so moving
// an item between collections always changes its id.
void TCollectionItem::SetCollection(TCollection* Value) {
  if (Value == collection_) return;
  if (collection_) collection_->removeItem(this);
  if (Value) Value->insertItem(this);
}

// Linear search over the owner's list, so each call costs O(count). A detached item reports -1.
int TCollectionItem::GetIndex() const {
  if (!collection_) return -1;
  auto& v = collection_->items_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Detached items and moves to the current slot do nothing. The bound is the count including this
// item, because the item is erased before it is reinserted. Example with [A,B,C], moving A to 2:
// erase gives [B,C], insert at 2 gives [B,C,A]. Changed(true) reports the whole collection, since
// every index between the two positions shifted.
void TCollectionItem::SetIndex(int Value) {
  int cur = GetIndex();
  if (cur < 0 || Value == cur) return;
  auto& v = collection_->items_;
  if (Value < 0 || Value >= static_cast<int>(v.size()))
    throw EListError(Format(u"List index out of bounds (%d)", {static_cast<long long>(Value)}));
  v.erase(v.begin() + cur);
  v.insert(v.begin() + Value, this);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

// Builds paths such as the collection's path followed by "[2]". The index comes from another
// linear search.
UnicodeString TCollectionItem::GetNamePath() const {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + u"[" + IntToStr(GetIndex()) + u"]";
}

// Nothing is reported while the collection is inside BeginUpdate/EndUpdate; EndUpdate then issues
// a single whole-collection Update. Passing nullptr tells Update that all items may have changed.
void TCollectionItem::Changed(bool AllItems) {
  if (collection_ && collection_->updateCount_ == 0) collection_->Update(AllItems ? nullptr : this);
}

TCollection::TCollection(TCollectionItemClass ItemClass) : itemClass_(ItemClass) {}

// destroying_ keeps removeItem from notifying. updateCount_ = 1 keeps Changed from calling Update
// on a half-destroyed object. Each delete runs the item destructor, which erases the item from
// items_, so the loop ends once every item is gone. Deleting from the back avoids shifting the
// vector.
TCollection::~TCollection() {
  destroying_ = true;
  updateCount_ = 1;
  while (!items_.empty()) delete items_.back();
}

// Ids come from a counter that only grows, so an id is never reused after a delete and FindItemID
// cannot confuse a new item with a removed one.
void TCollection::insertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextId_++;
  Notify(item, cnAdded);
  Changed();
}

// A missing item is tolerated: the erase is skipped but collection_ is still cleared, so the item
// ends up detached either way.
void TCollection::removeItem(TCollectionItem* item) {
  if (!destroying_) Notify(item, cnExtracting);
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
  item->collection_ = nullptr;
  if (!destroying_) Changed();
}

// The base does nothing. Derived collections override this to react to cnAdded, cnExtracting and
// cnDeleting.
void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

// With updateCount_ above zero the change is dropped here. EndUpdate calls Changed again when the
// count returns to zero.
void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

// The change is reported once the item is made: Update sees the finished item (an item's
// constructor runs before the derived class's).
TCollectionItem* TCollection::Add() {
  // Without an item factory nothing can be created, so the error is raised before the update count
  // is touched.
  if (!itemClass_.Create) throw EInvalidOperation(u"Collection has no item class");
  BeginUpdate();
  TCollectionItem* item = nullptr;
  try {
    item = itemClass_.Create(this);
  } catch (...) {
    // EndUpdate also runs on the failure path, which keeps updateCount_ balanced. If it were
    // skipped, every later change to the collection would be silently ignored.
    EndUpdate();
    throw;
  }
  EndUpdate();
  return item;
}

// Index may equal the count, meaning append. Add puts the new item last; when Index equals the old
// count, SetIndex sees the same position and does nothing.
TCollectionItem* TCollection::Insert(int Index) {
  if (Index < 0 || Index > GetCount()) throw EListError(Format(u"List index out of bounds (%d)", {static_cast<long long>(Index)}));
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

TCollectionItem* TCollection::GetItem(int Index) const {
  // Out-of-range indexes throw rather than return null, so callers of GetItem never need a null
  // check.
  if (Index < 0 || Index >= GetCount()) throw EListError(Format(u"List index out of bounds (%d)", {static_cast<long long>(Index)}));
  return items_[static_cast<std::size_t>(Index)];
}

// Notify receives cnDeleting first. The item destructor then detaches it, which also sends
// cnExtracting, so an override sees both notifications for one Delete.
void TCollection::Delete(int Index) {
  TCollectionItem* item = GetItem(Index);
  Notify(item, cnDeleting);
  delete item;
}

void TCollection::Clear() {
  if (items_.empty()) return;
  // The update bracket turns one Update per removed item into a single Update after the last one,
  // and only when the outer update count reaches zero.
  BeginUpdate();
  try {
    while (!items_.empty()) delete items_.back();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Linear search by the id assigned in insertItem. Returns nullptr when no item, or no longer any
// item, has that id.
TCollectionItem* TCollection::FindItemID(int ID) const {
  for (TCollectionItem* i : items_)
    if (i->id_ == ID) return i;
  return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  // A surplus EndUpdate at zero is ignored rather than wrapping the counter. Changed fires only on
  // the transition from one to zero, so nested brackets give one report.
  if (updateCount_ > 0 && --updateCount_ == 0) Changed();
}

// Non-collection sources fall through to the base Assign. The self check matters because Clear
// would otherwise empty the source before it is copied.
void TCollection::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TCollection*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  if (src == this) return;
  BeginUpdate();
  try {
    Clear();
    // Each source item is copied by creating a new item of this collection's class and assigning
    // into it, so item ids are not carried over.
    for (TCollectionItem* item : src->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// The owner's published class properties are searched for the one holding this collection, giving
// paths like the owner's path plus ".Items". If none matches, the owner's own path is returned.
UnicodeString TCollection::GetNamePath() const {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  for (PPropInfo p : GetPropList(owner))
    if (p->PropType->Kind == tkClass && p->GetObj(owner) == this) return owner->GetNamePath() + u"." + p->Name;
  return owner->GetNamePath();
}

// --- string lists --------------------------------------------------------------------------

void TStrings::DefineProperties(TFiler* Filer) {
  // The list is stored as a defined property named Strings, written only when it has entries. An
  // empty list therefore leaves nothing in the stream.
  Filer->DefineProperty(
      u"Strings",
      [this](TReader* r) {
        // Existing strings are replaced rather than appended. The update bracket keeps observers
        // from seeing each single Add, and it is closed on failure as well.
        r->ReadListBegin();
        BeginUpdate();
        try {
          Clear();
          while (!r->EndOfList()) Add(r->ReadString());
        } catch (...) {
          EndUpdate();
          throw;
        }
        EndUpdate();
        r->ReadListEnd();
      },
      [this](TWriter* w) {
        // Each entry goes through WriteString, so every string picks its own encoding tag.
        w->WriteListBegin();
        for (int i = 0; i < GetCount(); ++i) w->WriteString(Get(i));
        w->WriteListEnd();
      },
      GetCount() > 0);
}

// --- encodings -----------------------------------------------------------------------------

namespace {

// A double as the 80-bit extended type (8 bytes of mantissa with its integer bit, then sign
// and exponent), little endian.
[[maybe_unused]] void toExtended(double v, Byte out[10]) {
  // Worked example for 1.0: exp is 1023 and frac is 0, so e80 is 16383 (0x3FFF) and mant is 1<<63.
  // Bytes 0..6 are 0, byte 7 is 0x80, and bytes 8 and 9 are 0xFF and 0x3F.
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  std::uint16_t sign = static_cast<std::uint16_t>((bits >> 63) << 15);
  int exp = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t frac = bits & ((1ull << 52) - 1);
  std::uint64_t mant = 0;
  int e80 = 0;
  // Zero keeps only its sign. Infinity and NaN map to exponent 0x7FFF with the explicit integer
  // bit set and the 52 fraction bits moved to the top.
  if (exp == 0 && frac == 0) {
    e80 = 0;
  } else if (exp == 0x7FF) {
    e80 = 0x7FFF;
    mant = (1ull << 63) | (frac << 11);
  } else if (exp == 0) {
    // A subnormal double is normalised by shifting until bit 52 (the implicit one) is set. Each
    // shift lowers the exponent by one, which the extended format can represent directly.
    int shift = 0;
    while (!(frac & (1ull << 52))) {
      frac <<= 1;
      ++shift;
    }
    e80 = 1 - 1023 - shift + 16383;
    mant = frac << 11;
  } else {
    e80 = exp - 1023 + 16383;
    mant = (1ull << 63) | (frac << 11);
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<Byte>(mant >> (8 * i));
  std::uint16_t se = static_cast<std::uint16_t>(sign | e80);
  out[8] = static_cast<Byte>(se);
  out[9] = static_cast<Byte>(se >> 8);
}

// For finite values the result is mant * 2^(e - 16383 - 63). For the bytes of 1.0 that is 2^63 *
// 2^-63 = 1. A 64-bit mantissa rounds to the 53 bits a double holds.
double fromExtended(const Byte in[10]) {
  std::uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= static_cast<std::uint64_t>(in[i]) << (8 * i);
  int se = in[8] | (in[9] << 8);
  bool neg = (se & 0x8000) != 0;
  int e = se & 0x7FFF;
  double v;
  // Shifting mant left by one drops the integer bit. Any remaining bit under exponent 0x7FFF means
  // NaN; none means infinity.
  if (e == 0 && mant == 0)
    v = 0;
  else if (e == 0x7FFF)
    v = (mant << 1) ? std::nan("") : INFINITY;
  else
    v = std::ldexp(static_cast<double>(mant), e - 16383 - 63);
  return neg ? -v : v;
}

// The value is bit_cast to the unsigned type so right shifts are well defined for negatives. Byte
// i gets bits 8i..8i+7, so int16 -2 (0xFFFE) is written FE FF.
template <class T>
void putLE(TWriter* w, T v) {
  Byte b[sizeof(T)];
  auto u = std::bit_cast<std::make_unsigned_t<T>>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<Byte>(u >> (8 * i));
  w->Write(b, sizeof(T));
}

// Inverse of putLE: the bytes are assembled little endian into the unsigned type and then bit_cast
// back, restoring the sign.
template <class T>
T getLE(TReader* r) {
  Byte b[sizeof(T)];
  r->Read(b, sizeof(T));
  std::make_unsigned_t<T> u = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) u = static_cast<std::make_unsigned_t<T>>(u | (static_cast<std::make_unsigned_t<T>>(b[i]) << (8 * i)));
  return std::bit_cast<T>(u);
}

// An empty string counts as ASCII.
bool isAscii(const std::u16string& s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
}

// A value that does not fit its property; the value has been read whole.
class InvalidValue : public EReadError {
 public:
  InvalidValue() : EReadError(u"Invalid property value") {}
};
[[noreturn]] void invalidValue() { throw InvalidValue(); }

bool isOrdinal(TTypeKind k) { return k == tkInteger || k == tkChar || k == tkWChar || k == tkEnumeration || k == tkSet || k == tkInt64; }
bool isString(TTypeKind k) { return k == tkString || k == tkLString || k == tkWString || k == tkUString; }

}  // namespace

// --- TWriter -------------------------------------------------------------------------------

void TWriter::WriteValue(TValueType Value) {
  // Every value begins with one tag byte naming its kind.
  Byte b = Value;
  Write(&b, 1);
}

// ReadSignature expects these four bytes at the start of every component stream.
void TWriter::WriteSignature() { Write("TPF0", 4); }

// Empty flags write no byte at all. Otherwise the byte carries 0xF in the high nibble, which
// ReadPrefix uses to tell it apart from the class name's length byte.
void TWriter::WritePrefix(TFilerFlags Flags, int ChildPos) {
  if (Flags.Empty()) return;
  Byte b = static_cast<Byte>(0xF0 | Flags.ToInt());
  Write(&b, 1);
  if (Flags.Contains(ffChildPos)) WriteInteger(ChildPos);
}

// A length byte followed by UTF-8 with no tag, used for class, component and property names. It is
// capped at 255 bytes because the length must fit one byte.
void TWriter::WriteStr(const UnicodeString& Value) {
  std::string utf8 = Value.toUtf8();
  if (utf8.size() > 255) utf8.resize(255);
  Byte n = static_cast<Byte>(utf8.size());
  Write(&n, 1);
  if (n) Write(utf8.data(), n);
}

// propPath_ holds the dotted prefix of nested persistents, so a property of a subobject is written
// as one name such as "Font.Size".
void TWriter::WritePropName(const UnicodeString& Name) { WriteStr(propPath_ + Name); }

void TWriter::WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }

void TWriter::WriteChar(char16_t Value) { WriteString(UnicodeString(Value, 1)); }

// Picks the smallest tag that holds the value. Example: 200 is outside int8, so it is written as
// vaInt16 followed by C8 00. ReadInteger accepts all three sizes.
void TWriter::WriteInteger(int Value) {
  if (Value >= -128 && Value <= 127) {
    WriteValue(vaInt8);
    putLE<std::int8_t>(this, static_cast<std::int8_t>(Value));
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(vaInt16);
    putLE<std::int16_t>(this, static_cast<std::int16_t>(Value));
  } else {
    WriteValue(vaInt32);
    putLE<std::int32_t>(this, Value);
  }
}

// Values within the 32-bit range use the compact forms above, so vaInt64 appears only for larger
// magnitudes. ReadInt64 accepts either.
void TWriter::WriteInteger(std::int64_t Value) {
  if (Value >= INT32_MIN && Value <= INT32_MAX) {
    WriteInteger(static_cast<int>(Value));
  } else {
    WriteValue(vaInt64);
    putLE<std::int64_t>(this, Value);
  }
}

// On 32-bit x86 the value is stored as a 10-byte extended, elsewhere as an 8-byte double.
// ReadFloat reads both, so streams move between platforms.
void TWriter::WriteFloat(double Value) {
#if defined(__i386__)
  WriteValue(vaExtended);
  Byte b[10];
  toExtended(Value, b);
  Write(b, 10);
#else
  WriteDouble(Value);
#endif
}

void TWriter::WriteSingle(float Value) {
  WriteValue(vaSingle);
  putLE<std::int32_t>(this, std::bit_cast<std::int32_t>(Value));
}

void TWriter::WriteDouble(double Value) {
  WriteValue(vaDouble);
  putLE<std::int64_t>(this, std::bit_cast<std::int64_t>(Value));
}

// Stored as an integer scaled by 10000 and rounded. Example: 1.23456 becomes 12346 and reads back
// as 1.2346.
void TWriter::WriteCurrency(double Value) {
  WriteValue(vaCurrency);
  putLE<std::int64_t>(this, static_cast<std::int64_t>(std::llround(Value * 10000.0)));
}

// The raw bits of the day-count double are stored, so no precision is lost.
void TWriter::WriteDate(TDateTime Value) {
  WriteValue(vaDate);
  putLE<std::int64_t>(this, std::bit_cast<std::int64_t>(Value.Val));
}

void TWriter::WriteUTF8Str(const UnicodeString& Value) {
  std::string utf8 = Value.toUtf8();
  std::int32_t n = static_cast<std::int32_t>(utf8.size());
  // The UTF-8 byte count equals the UTF-16 length only when every character is ASCII. Such text
  // uses vaString (one length byte, up to 255) or vaLString (32-bit length); any other text uses
  // vaUTF8String.
  if (static_cast<int>(utf8.size()) == Value.Length()) {
    if (n <= 255) {
      WriteValue(vaString);
      Byte b = static_cast<Byte>(n);
      Write(&b, 1);
    } else {
      WriteValue(vaLString);
      putLE<std::int32_t>(this, n);
    }
  } else {
    WriteValue(vaUTF8String);
    putLE<std::int32_t>(this, n);
  }
  if (n) Write(utf8.data(), n);
}

// The count is in UTF-16 units, and each unit takes two bytes, little endian.
void TWriter::WriteWideString(const UnicodeString& Value) {
  WriteValue(vaWString);
  putLE<std::int32_t>(this, Value.Length());
  for (char16_t c : Value.str()) putLE<std::int16_t>(this, static_cast<std::int16_t>(c));
}

// Non-empty ASCII always goes to the one-byte-per-character forms. Other text uses UTF-8 only when
// it is shorter than the two bytes per unit of the wide form. Example: "é" is 2 UTF-8 bytes
// against 2 wide bytes, so it is written wide; "éa" is 3 against 4, so UTF-8. An empty string is
// written as vaWString with count 0.
void TWriter::WriteString(const UnicodeString& Value) {
  std::string utf8 = Value.toUtf8();
  if (!Value.IsEmpty() && isAscii(Value.str()))
    WriteUTF8Str(Value);
  else if (utf8.size() < static_cast<std::size_t>(Value.Length()) * 2)
    WriteUTF8Str(Value);
  else
    WriteWideString(Value);
}

void TWriter::WriteIdent(const UnicodeString& Ident) {
  // These four words, in any letter case, become single tag bytes with no text. ReadIdent turns
  // them back into the fixed spellings False, True, Null and nil.
  if (SameText(Ident, u"False"))
    WriteValue(vaFalse);
  else if (SameText(Ident, u"True"))
    WriteValue(vaTrue);
  else if (SameText(Ident, u"Null"))
    WriteValue(vaNull);
  else if (SameText(Ident, u"nil"))
    WriteValue(vaNil);
  else {
    WriteValue(vaIdent);
    WriteStr(Ident);
  }
}

// Bit i stands for the element MinValue + i, and only the first 64 bits are inspected. Each member
// is written by name, and an empty name (length byte 0) ends the set.
void TWriter::WriteSet(const TTypeInfo* SetType, std::int64_t Value) {
  WriteValue(vaSet);
  const TTypeInfo* comp = SetType->CompType;
  for (int i = 0; comp && i < 64 && i <= comp->MaxValue - comp->MinValue; ++i)
    if (static_cast<std::uint64_t>(Value) & (1ull << i)) WriteStr(GetEnumName(comp, static_cast<int>(comp->MinValue + i)));
  WriteStr(UnicodeString());
}

void TWriter::WriteBinary(const TStreamProc& WriteData) {
  // The data is buffered first because its size must come before it in the stream.
  TMemoryStream m;
  WriteData(&m);
  WriteValue(vaBinary);
  putLE<std::int32_t>(this, static_cast<std::int32_t>(m.GetSize()));
  if (m.GetSize()) Write(m.GetMemory(), static_cast<int>(m.GetSize()));
}

// Only the writer callback matters here; the reader callback is used by TReader::DefineProperty.
void TWriter::DefineProperty(const UnicodeString& Name, TReaderProc, TWriterProc WriteData, bool HasData) {
  if (HasData && WriteData) {
    WritePropName(Name);
    WriteData(this);
  }
}

void TWriter::DefineBinaryProperty(const UnicodeString& Name, TStreamProc, TStreamProc WriteData, bool HasData) {
  if (HasData && WriteData) {
    WritePropName(Name);
    WriteBinary(WriteData);
  }
}

void TWriter::WriteCollection(TCollection* Value) {
  // The path is cleared so item properties are written relative to the item, then restored for the
  // properties that follow.
  UnicodeString saved = propPath_;
  propPath_ = UnicodeString();
  WriteValue(vaCollection);
  // Each item is framed as a list holding its properties. The final WriteListEnd closes the
  // collection, so a null collection writes an empty one.
  if (Value)
    for (int i = 0; i < Value->GetCount(); ++i) {
      WriteListBegin();
      WriteProperties(Value->GetItem(i));
      WriteListEnd();
    }
  WriteListEnd();
  propPath_ = saved;
}

void TWriter::WriteProperty(TPersistent* Instance, PPropInfo P) {
  const TTypeInfo* t = P->PropType;
  const TTypeKind k = t->Kind;
  // Class properties are exempt from both filters, since a read-only property can still expose a
  // subobject whose own properties are stored.
  if (k != tkClass && !P->IsWritable()) return;
  if (k != tkClass && IsDefaultPropValue(Instance, P)) return;
  if (isOrdinal(k)) {
    std::int64_t v = P->GetOrd(Instance);
    WritePropName(P->Name);
    UnicodeString ident;
    // The boolean test must come before the general enumeration case, because booleans are stored
    // as vaTrue/vaFalse rather than as identifiers.
    if (k == tkEnumeration && t->IsBoolean)
      WriteBoolean(v != 0);
    else if (k == tkEnumeration)
      WriteIdent(GetEnumName(t, static_cast<int>(v)));
    else if (k == tkSet)
      WriteSet(t, v);
    else if (k == tkChar || k == tkWChar)
      WriteChar(static_cast<char16_t>(v));
    else if (t->IntToIdent && t->IntToIdent(v, ident))
      WriteIdent(ident);
    else
      WriteInteger(v);
  } else if (k == tkFloat) {
    double v = P->GetFloat(Instance);
    WritePropName(P->Name);
    if (t->FloatType == ftSingle)
      WriteSingle(static_cast<float>(v));
    else if (t->FloatType == ftCurr)
      WriteCurrency(v);
    else if (t->IsDateTime)
      WriteDate(v);
    else
      WriteFloat(v);
  } else if (isString(k)) {
    WritePropName(P->Name);
    WriteString(P->GetStr(Instance));
  } else if (k == tkClass) {
    TObject* obj = P->GetObj(Instance);
    if (!obj) return;
    if (auto* comp = dynamic_cast<TComponent*>(obj)) {
      // A reference to another component, by name.
      if (!P->IsWritable() || comp->GetName().IsEmpty()) return;
      UnicodeString name = comp->GetName();
      // A component owned by something other than the root is qualified as "Owner.Name".
      // resolveFixups splits it at the first dot.
      if (root_ && comp->GetOwner() && comp->GetOwner() != root_ && !comp->GetOwner()->GetName().IsEmpty())
        name = comp->GetOwner()->GetName() + u"." + name;
      WritePropName(P->Name);
      WriteIdent(name);
    } else if (auto* pers = dynamic_cast<TPersistent*>(obj)) {
      // A nested persistent writes its properties inline, under the dotted prefix of this
      // property.
      UnicodeString saved = propPath_;
      propPath_ = propPath_ + P->Name + u".";
      WriteProperties(pers);
      propPath_ = saved;
      // A collection is a persistent, so its own published properties were written just above with
      // the prefix. Its items then follow as a separate vaCollection value under the property's
      // plain name.
      if (auto* coll = dynamic_cast<TCollection*>(pers)) {
        WritePropName(P->Name);
        WriteCollection(coll);
      }
    }
  }
}

void TWriter::WriteProperties(TPersistent* Instance) {
  // Published properties come first, then the instance's DefineProperties callbacks, which call
  // back into this writer's DefineProperty.
  for (PPropInfo p : GetPropList(Instance))
    if (IsStoredProp(Instance, p)) WriteProperty(Instance, p);
  Instance->DefineProperties(this);
}

void TWriter::writeData(TComponent* Instance) {
  // Layout mirrored by readChild: optional prefix, class name, component name, properties, end
  // marker, child components, end marker.
  WritePrefix(TFilerFlags(), 0);
  WriteStr(Instance->ClassName());
  WriteStr(Instance->GetName());
  WriteProperties(Instance);
  WriteListEnd();
  Instance->GetChildren([this](TComponent* c) { WriteComponent(c); }, root_);
  WriteListEnd();
}

void TWriter::WriteComponent(TComponent* Component) {
  // The writing flag is cleared on both paths, so a failed write does not leave the component
  // marked as writing.
  Component->SetWriting(true);
  try {
    writeData(Component);
  } catch (...) {
    Component->SetWriting(false);
    throw;
  }
  Component->SetWriting(false);
}

// The ancestor argument is ignored. root_ decides which owners qualify reference names and is
// passed to GetChildren.
void TWriter::WriteDescendent(TComponent* Root, TComponent*) {
  root_ = Root;
  WriteSignature();
  WriteComponent(Root);
}

// --- TReader -------------------------------------------------------------------------------

TValueType TReader::ReadValue() {
  // Only tags up to vaDouble in the enum's order are accepted. Any other byte ends reading with a
  // format error.
  Byte b;
  Read(&b, 1);
  if (b > vaDouble) throw EReadError(u"Invalid stream format");
  return static_cast<TValueType>(b);
}

TValueType TReader::NextValue() {
  // Peeks by reading one tag and seeking back, so the stream must support relative seeks. A bad
  // tag still throws here.
  TValueType v = ReadValue();
  stream_->Seek(-1, soCurrent);
  return v;
}

// The next byte may start a property name (a length byte of any value), so it is not taken as
// a value kind.
bool TReader::EndOfList() {
  // Unlike NextValue, the byte is not range checked, so this never throws on a name's length byte.
  Byte b;
  Read(&b, 1);
  stream_->Seek(-1, soCurrent);
  return b == vaNull;
}

void TReader::propValueError() { throw EReadError(u"Invalid property value"); }

void TReader::ReadListBegin() {
  // Both list markers raise the generic property-value error rather than a format error.
  if (ReadValue() != vaList) propValueError();
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) propValueError();
}

void TReader::ReadSignature() {
  // A short stream and a wrong tag give the same error, checked before anything else is read.
  char sig[4] = {};
  if (stream_->Read(sig, 4) != 4 || std::memcmp(sig, "TPF0", 4) != 0) throw EReadError(u"Invalid stream format");
}

void TReader::ReadPrefix(TFilerFlags& Flags, int& ChildPos) {
  Flags = TFilerFlags();
  ChildPos = 0;
  Byte b;
  Read(&b, 1);
  // Without 0xF in the high nibble the byte is the class name's length byte, so it is pushed back.
  // Flags and ChildPos then keep their cleared values.
  if ((b & 0xF0) != 0xF0) {
    stream_->Seek(-1, soCurrent);
    return;
  }
  Flags = TFilerFlags::FromInt(b & 0x0F);
  if (Flags.Contains(ffChildPos)) ChildPos = ReadInteger();
}

void TReader::skipBytes(std::int64_t Count) {
  // The count is checked against the bytes left, so a corrupt negative or oversized length fails
  // here instead of seeking past the end.
  if (Count < 0 || Count > stream_->GetSize() - stream_->GetPosition()) throw EReadError(u"Stream read error");
  stream_->Seek(Count, soCurrent);
}

UnicodeString TReader::ReadStr() {
  Byte n;
  Read(&n, 1);
  std::string s(n, '\0');
  if (n) Read(s.data(), n);
  return UnicodeString::fromUtf8(s);
}

bool TReader::ReadBoolean() {
  TValueType v = ReadValue();
  if (v == vaTrue) return true;
  if (v == vaFalse) return false;
  propValueError();
}

// Only the three sizes WriteInteger(int) produces are accepted. vaInt64 is rejected here;
// ReadInt64 handles it.
int TReader::ReadInteger() {
  switch (ReadValue()) {
    case vaInt8: return getLE<std::int8_t>(this);
    case vaInt16: return getLE<std::int16_t>(this);
    case vaInt32: return getLE<std::int32_t>(this);
    default: propValueError();
  }
}

std::int64_t TReader::ReadInt64() {
  // The vaInt64 tag must be consumed before its eight bytes. Smaller forms are handed to
  // ReadInteger, which reads their tag itself.
  if (NextValue() == vaInt64) {
    ReadValue();
    return getLE<std::int64_t>(this);
  }
  return ReadInteger();
}

double TReader::ReadFloat() {
  // The tag is only peeked, because ReadDouble, ReadSingle and the others each read and check
  // their own tag. Integer tags are accepted and converted.
  switch (NextValue()) {
    case vaExtended: {
      ReadValue();
      Byte b[10];
      Read(b, 10);
      return fromExtended(b);
    }
    case vaDouble: return ReadDouble();
    case vaSingle: return ReadSingle();
    case vaCurrency: return ReadCurrency();
    case vaDate: return ReadDate().Val;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: return static_cast<double>(ReadInt64());
    // The bad tag is consumed before the error is raised.
    default: ReadValue(); propValueError();
  }
}

float TReader::ReadSingle() {
  if (ReadValue() != vaSingle) propValueError();
  return std::bit_cast<float>(getLE<std::int32_t>(this));
}

double TReader::ReadDouble() {
  if (ReadValue() != vaDouble) propValueError();
  return std::bit_cast<double>(getLE<std::int64_t>(this));
}

double TReader::ReadCurrency() {
  if (ReadValue() != vaCurrency) propValueError();
  // Undoes the scaling in WriteCurrency.
  return static_cast<double>(getLE<std::int64_t>(this)) / 10000.0;
}

TDateTime TReader::ReadDate() {
  if (ReadValue() != vaDate) propValueError();
  return TDateTime(std::bit_cast<double>(getLE<std::int64_t>(this)));
}

UnicodeString TReader::ReadString() {
  // vaString has a one-byte length; the other string kinds have a 32-bit count, which vaWString
  // counts in 16-bit units.
  TValueType v = ReadValue();
  std::int64_t n = 0;
  switch (v) {
    case vaString: {
      Byte b;
      Read(&b, 1);
      n = b;
      break;
    }
    case vaLString:
    case vaUTF8String:
    case vaWString: n = getLE<std::int32_t>(this); break;
    default: propValueError();
  }
  std::int64_t bytes = v == vaWString ? n * 2 : n;
  // The size is checked against the remaining bytes before allocating, so a corrupt length cannot
  // cause a huge allocation.
  if (n < 0 || bytes > stream_->GetSize() - stream_->GetPosition()) throw EReadError(u"Stream read error");
  std::string raw(static_cast<std::size_t>(bytes), '\0');
  if (bytes) Read(raw.data(), static_cast<int>(bytes));
  if (v == vaUTF8String) return UnicodeString::fromUtf8(raw);
  if (v == vaWString) {
    std::u16string w(static_cast<std::size_t>(n), u'\0');
    for (std::size_t i = 0; i < w.size(); ++i)
      w[i] = static_cast<char16_t>(static_cast<Byte>(raw[2 * i]) | (static_cast<Byte>(raw[2 * i + 1]) << 8));
    return UnicodeString(std::move(w));
  }
  // vaString and vaLString bytes are decoded through AnsiString, not as UTF-8.
  return UnicodeString(AnsiString(raw));
}

char16_t TReader::ReadChar() {
  UnicodeString s = ReadString();
  // Any string that is not exactly one UTF-16 unit long is rejected. The [1] index is one-based.
  if (s.Length() != 1) propValueError();
  return s[1];
}

UnicodeString TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent: return ReadStr();
    case vaFalse: return u"False";
    case vaTrue: return u"True";
    case vaNil: return u"nil";
    case vaNull: return u"Null";
    default: propValueError();
  }
}

std::int64_t TReader::ReadSet(const TTypeInfo* SetType) {
  // Unknown names do not stop the loop: the whole set is read up to its empty terminator before
  // the error is raised, leaving the stream at the next value.
  if (ReadValue() != vaSet) propValueError();
  std::uint64_t bits = 0;
  bool bad = false;
  for (;;) {
    UnicodeString name = ReadStr();
    if (name.IsEmpty()) break;
    int e = SetType && SetType->CompType ? GetEnumValue(SetType->CompType, name) : -1;
    if (e < 0)
      bad = true;
    else
      bits |= 1ull << (e - SetType->CompType->MinValue);
  }
  if (bad) propValueError();
  return static_cast<std::int64_t>(bits);
}

void TReader::skipProperty() {
  ReadStr();
  SkipValue();
}

// Consumes exactly one value of any kind. Byte counts match what the writers emit, and lists and
// collections recurse until their end markers.
void TReader::SkipValue() {
  switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil: break;
    case vaList:
      while (!EndOfList()) SkipValue();
      ReadListEnd();
      break;
    case vaInt8: skipBytes(1); break;
    case vaInt16: skipBytes(2); break;
    case vaInt32:
    case vaSingle: skipBytes(4); break;
    case vaInt64:
    case vaDouble:
    case vaCurrency:
    case vaDate: skipBytes(8); break;
    case vaExtended: skipBytes(10); break;
    case vaString:
    case vaIdent: {
      Byte n;
      Read(&n, 1);
      skipBytes(n);
      break;
    }
    case vaLString:
    case vaUTF8String:
    case vaBinary: skipBytes(getLE<std::int32_t>(this)); break;
    case vaWString: skipBytes(2 * static_cast<std::int64_t>(getLE<std::int32_t>(this))); break;
    case vaSet:
      while (!ReadStr().IsEmpty()) {
      }
      break;
    case vaCollection:
      // Each collection item may start with an integer, which is skipped. Its properties are then
      // skipped name by name until the item's end marker.
      while (!EndOfList()) {
        TValueType v = NextValue();
        if (v == vaInt8 || v == vaInt16 || v == vaInt32) SkipValue();
        ReadListBegin();
        while (!EndOfList()) skipProperty();
        ReadListEnd();
      }
      ReadListEnd();
      break;
  }
}

bool TReader::Error(const UnicodeString& Message) {
  // An OnError handler may set handled to let reading go on. Without a handler every error is
  // returned as unhandled, and the callers throw.
  bool handled = false;
  if (OnError) OnError(this, Message, handled);
  return handled;
}

void TReader::DefineProperty(const UnicodeString& Name, TReaderProc ReadData, TWriterProc, bool) {
  // Active only while ReadProperty has set propName_. The first definition matching it
  // case-insensitively reads the value, and propFound_ tells ReadProperty the name was known.
  if (!propFound_ && ReadData && SameText(Name, propName_)) {
    propFound_ = true;
    ReadData(this);
  }
}

void TReader::DefineBinaryProperty(const UnicodeString& Name, TStreamProc ReadData, TStreamProc, bool) {
  if (propFound_ || !ReadData || !SameText(Name, propName_)) return;
  propFound_ = true;
  // The block is copied into a memory stream rewound to its start, so ReadData sees only this
  // property's bytes and cannot read past them.
  if (ReadValue() != vaBinary) propValueError();
  std::int32_t n = getLE<std::int32_t>(this);
  if (n < 0 || n > stream_->GetSize() - stream_->GetPosition()) throw EReadError(u"Stream read error");
  TMemoryStream m;
  m.SetSize(n);
  if (n) Read(m.GetMemory(), n);
  m.SetPosition(0);
  ReadData(&m);
}

void TReader::readPropValue(TPersistent* Instance, PPropInfo P) {
  const TTypeInfo* t = P->PropType;
  const TTypeKind k = t->Kind;
  TValueType next = NextValue();
  // The wrong value is skipped before invalidValue throws, so after the error the stream stands at
  // the next property name.
  auto wrongKind = [&]() {
    SkipValue();
    invalidValue();
  };
  bool isInt = next == vaInt8 || next == vaInt16 || next == vaInt32 || next == vaInt64;
  if (k == tkClass) {
    TObject* obj = P->GetObj(Instance);
    // Collections are read into the existing object rather than replaced. The tag is consumed here
    // because ReadCollection starts at the first item.
    if (next == vaCollection) {
      auto* coll = dynamic_cast<TCollection*>(obj);
      if (!coll) wrongKind();
      ReadValue();
      ReadCollection(coll);
    } else if (next == vaIdent && P->IsWritable()) {
      // Component references are stored and resolved after the whole tree is read, because the
      // target may appear later in the stream.
      fixups_.push_back(Fixup{Instance, P, ReadIdent()});
    } else if (next == vaNil && P->IsWritable()) {
      ReadValue();
      P->SetObj(Instance, nullptr);
    } else {
      wrongKind();
    }
    return;
  }
  // Only class properties may be read-only, since they fill an existing object. Any other
  // read-only property is skipped and reported.
  if (!P->IsWritable()) wrongKind();
  if (k == tkEnumeration && t->IsBoolean) {
    if (next != vaTrue && next != vaFalse) wrongKind();
    P->SetOrd(Instance, ReadBoolean() ? 1 : 0);
  } else if (k == tkEnumeration) {
    if (next != vaIdent && next != vaFalse && next != vaTrue) wrongKind();
    int v = GetEnumValue(t, ReadIdent());
    if (v < 0) invalidValue();
    P->SetOrd(Instance, v);
  } else if (k == tkSet) {
    if (next != vaSet) wrongKind();
    ReadValue();
    std::uint64_t bits = 0;
    bool bad = false;
    // Same decoding as ReadSet, but names whose bit would lie beyond 64 are also rejected, and the
    // error is InvalidValue so reading can continue.
    for (UnicodeString name = ReadStr(); !name.IsEmpty(); name = ReadStr()) {
      int e = t->CompType ? GetEnumValue(t->CompType, name) : -1;
      if (e < 0 || e - t->CompType->MinValue >= 64)
        bad = true;
      else
        bits |= 1ull << (e - t->CompType->MinValue);
    }
    if (bad) invalidValue();
    P->SetOrd(Instance, static_cast<std::int64_t>(bits));
  } else if (k == tkInteger || k == tkInt64) {
    // IdentToInt is the reverse of the writer's IntToIdent mapping.
    if (next == vaIdent && t->IdentToInt) {
      std::int64_t v = 0;
      if (!t->IdentToInt(ReadIdent(), v)) invalidValue();
      P->SetOrd(Instance, v);
      return;
    }
    if (!isInt) wrongKind();
    std::int64_t v = ReadInt64();
    // The value is read as 64 bits, so an out-of-range value for a 32-bit property is fully
    // consumed before it is rejected.
    if (k == tkInteger && (v < INT32_MIN || v > INT32_MAX)) invalidValue();
    P->SetOrd(Instance, v);
  } else if (k == tkChar || k == tkWChar) {
    if (next != vaString && next != vaLString && next != vaWString && next != vaUTF8String) wrongKind();
    UnicodeString c = ReadString();
    if (c.Length() != 1) invalidValue();
    P->SetOrd(Instance, c[1]);
  } else if (k == tkFloat) {
    if (!isInt && next != vaExtended && next != vaDouble && next != vaSingle && next != vaCurrency && next != vaDate) wrongKind();
    P->SetFloat(Instance, ReadFloat());
  } else if (isString(k)) {
    if (next != vaString && next != vaLString && next != vaWString && next != vaUTF8String) wrongKind();
    P->SetStr(Instance, ReadString());
  } else {
    wrongKind();
  }
}

void TReader::ReadProperty(TPersistent* Instance) {
  UnicodeString fullName = ReadStr();
  // Messages name the component being read, or the root for items and subobjects. Example: "Error
  // reading Button1.Font.Size: ...".
  UnicodeString ownerName = root_ ? root_->GetName() : UnicodeString();
  if (auto* c = dynamic_cast<TComponent*>(Instance)) ownerName = c->GetName();
  auto report = [&](const UnicodeString& reason) {
    UnicodeString msg = Format(u"Error reading %s%s%s: %s", {ownerName, UnicodeString(ownerName.IsEmpty() ? u"" : u"."), fullName, reason});
    if (!Error(msg)) throw EReadError(msg);
  };
  // Follow a dotted path through class properties to the object that has the last part.
  TPersistent* target = Instance;
  UnicodeString rest = fullName;
  // Example: "Font.Style" looks up Font on Instance, moves to that object and leaves "Style". A
  // missing or non-class part makes target null.
  for (int dot = rest.Pos(u"."); dot > 0 && target; dot = rest.Pos(u".")) {
    PPropInfo p = GetPropInfo(target, rest.SubString(1, dot - 1));
    target = p && p->PropType->Kind == tkClass ? dynamic_cast<TPersistent*>(p->GetObj(target)) : nullptr;
    rest = rest.SubString(dot + 1, rest.Length() - dot);
  }
  if (!target) {
    SkipValue();
    report(Format(u"Property %s does not exist", {fullName}));
    return;
  }
  PPropInfo p = GetPropInfo(target, rest);
  // A read-only class property is still read, because its value fills an existing object.
  if (p && (p->IsWritable() || p->PropType->Kind == tkClass)) {
    try {
      readPropValue(target, p);
    } catch (const InvalidValue& e) {
      // The value was read whole: reading goes on with the next property.
      report(e.Message());
    } catch (const EStreamError&) {
      // A broken stream cannot be read on.
      throw;
    } catch (const Exception& e) {
      report(e.Message());
    }
    return;
  }
  // Names the published properties do not cover are offered to DefineProperties. Both fields are
  // reset afterwards so later DefineProperty calls do nothing.
  propName_ = rest;
  propFound_ = false;
  target->DefineProperties(this);
  bool found = propFound_;
  propName_ = UnicodeString();
  propFound_ = false;
  if (!found) {
    // Unknown properties are skipped so a handled error lets reading continue with the next name.
    SkipValue();
    report(Format(u"Property %s does not exist", {fullName}));
  }
}

void TReader::ReadCollection(TCollection* Collection) {
  // Items are added inside one update bracket, so Update fires once when reading ends or fails.
  Collection->BeginUpdate();
  try {
    // Existing items are kept when the stream holds an empty collection, and replaced only when at
    // least one item follows.
    if (!EndOfList()) Collection->Clear();
    while (!EndOfList()) {
      TValueType v = NextValue();
      // An optional integer before an item is read and discarded.
      if (v == vaInt8 || v == vaInt16 || v == vaInt32) ReadInteger();
      TCollectionItem* item = Collection->Add();
      ReadListBegin();
      while (!EndOfList()) ReadProperty(item);
      ReadListEnd();
    }
    ReadListEnd();
  } catch (...) {
    Collection->EndUpdate();
    throw;
  }
  Collection->EndUpdate();
}

void TReader::readComponentData(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
  while (!EndOfList()) readChild(Instance);
  ReadListEnd();
}

TComponent* TReader::readChild(TComponent* Parent) {
  TFilerFlags flags;
  int pos;
  ReadPrefix(flags, pos);
  UnicodeString className = ReadStr();
  UnicodeString name = ReadStr();
  // A component of the root with the same name is reused. Otherwise one is created owned by the
  // root and named, and it is deleted if naming fails.
  TComponent* c = name.IsEmpty() ? nullptr : root_->FindComponent(name);
  if (!c) {
    const TClassInfo* cls = FindClassInfo(className, root_);
    if (!cls || !cls->CreateComponent) throw EClassNotFound(Format(u"Class %s not found", {className}));
    c = cls->CreateComponent(root_);
    try {
      c->SetName(name);
    } catch (...) {
      delete c;
      throw;
    }
  }
  // Each component is recorded in loaded_ so ReadRootComponent can clear its flags and call Loaded
  // once everything is read.
  c->SetLoading(true);
  c->SetReading(true);
  loaded_.push_back(c);
  c->SetParentComponent(Parent);
  readComponentData(c);
  return c;
}

void TReader::resolveFixups() {
  // A qualified name "A.B" finds A (the root itself, or a component of the root) and then B among
  // A's components. An unqualified name matches the root or one of its components.
  for (const Fixup& f : fixups_) {
    TComponent* target = nullptr;
    UnicodeString name = f.name;
    int dot = name.Pos(u".");
    if (dot > 0 && root_) {
      TComponent* owner = SameText(root_->GetName(), name.SubString(1, dot - 1)) ? root_ : root_->FindComponent(name.SubString(1, dot - 1));
      target = owner ? owner->FindComponent(name.SubString(dot + 1, name.Length() - dot)) : nullptr;
    } else if (root_) {
      target = SameText(root_->GetName(), name) ? root_ : root_->FindComponent(name);
    }
    // A handled error skips only this reference; the rest are still resolved.
    if (!target) {
      UnicodeString msg = Format(u"Invalid property value: %s", {name});
      if (!Error(msg)) throw EReadError(msg);
      continue;
    }
    f.prop->SetObj(f.instance, target);
  }
  fixups_.clear();
}

TComponent* TReader::ReadRootComponent(TComponent* Root) {
  ReadSignature();
  TFilerFlags flags;
  int pos;
  ReadPrefix(flags, pos);
  UnicodeString className = ReadStr();
  UnicodeString name = ReadStr();
  bool created = false;
  // Without a given root, one is created from the class name in the stream and deleted again if
  // reading fails.
  if (!Root) {
    const TClassInfo* cls = FindClassInfo(className);
    if (!cls || !cls->CreateComponent) throw EClassNotFound(Format(u"Class %s not found", {className}));
    Root = cls->CreateComponent(nullptr);
    created = true;
  }
  root_ = Root;
  loaded_.clear();
  try {
    Root->SetLoading(true);
    Root->SetReading(true);
    loaded_.push_back(Root);
    Root->SetName(name);
    readComponentData(Root);
    resolveFixups();
  } catch (...) {
    // On failure every component read so far has its flags cleared, and Loaded is not called.
    for (TComponent* c : loaded_) {
      c->SetReading(false);
      c->SetLoading(false);
    }
    loaded_.clear();
    if (created) delete Root;
    throw;
  }
  // Reading is cleared for every component before any Loaded runs, so each Loaded sees the others
  // no longer reading.
  std::vector<TComponent*> loaded;
  loaded.swap(loaded_);
  for (TComponent* c : loaded) c->SetReading(false);
  for (TComponent* c : loaded) c->Loaded();
  return Root;
}

// --- TStream ---------------------------------------------------------------------------------

void TStream::WriteComponent(TComponent* Instance) {
  // Each call builds a fresh writer, so no state is shared between calls.
  TWriter w(this, 4096);
  w.WriteDescendent(Instance, nullptr);
}

TComponent* TStream::ReadComponent(TComponent* Instance) {
  // Passing null lets the stream's class name decide which root to create.
  TReader r(this, 4096);
  return r.ReadRootComponent(Instance);
}
