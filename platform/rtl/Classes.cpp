/*
 * Runtime classes: TObject naming and freeing, TPersistent's copy protocol, in which Assign hands
 * off to the source's AssignTo, and TComponent ownership, naming and two-way free notification.
 * TStrings builds its text, delimited and name-value forms on a few virtual primitives that
 * TStringList implements over a vector of string and object pairs. Bulk TStrings operations run
 * inside an UpdateScope, so a TStringList fires OnChanging and OnChange once. Memory streams grow
 * a StreamBuffer, and file streams wrap POSIX descriptors under a process-wide table that enforces
 * Windows-style share modes.
 */
#include "Classes.hpp"

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <typeinfo>

#include "bigmem.h"
#include "winsim.h"

// --- TObject -------------------------------------------------------------------------------

UnicodeString TObject::ClassName() const {
  // The typeid name is mangled; it is demangled, then cut after the last "::" so that a namespaced
  // class reports its bare name, for example "ns::TFoo" as "TFoo". If demangling fails, the
  // mangled name is used.
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // __cxa_demangle allocates with malloc, so the result is released with free; free of null does
  // nothing.
  std::free(demangled);
  auto colon = name.rfind("::");
  if (colon != std::string::npos) name = name.substr(colon + 2);
  return UnicodeString::fromUtf8(name);
}

void TObject::Free() {
  // BeforeDestruction runs first, so a component and its owned components are already csDestroying
  // when the destructors start.
  BeforeDestruction();
  delete this;
}

// --- TPersistent ---------------------------------------------------------------------------

void TPersistent::Assign(TPersistent* Source) {
  // The copy is handed to the source's AssignTo; the base AssignTo raises on the destination, so
  // an unsupported pair ends in EConvertError naming both classes, and a null source is reported
  // as "nil".
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  UnicodeString from = Source ? Source->ClassName() : UnicodeString(u"nil");
  throw EConvertError(Format(u"Cannot assign a %s to a %s", {from, ClassName()}));
}

UnicodeString TPersistent::GetNamePath() const { return ClassName(); }

// --- TComponent ----------------------------------------------------------------------------

bool IsValidIdent(const UnicodeString& Ident) {
  // An identifier must start with an ASCII letter or underscore and continue with letters, digits
  // or underscores: "_a1" passes, "1a" and an empty name fail, and so does any non-ASCII
  // character.
  const auto& s = Ident.str();
  if (s.empty()) return false;
  auto alpha = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
  if (!alpha(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(), [&](char16_t c) { return alpha(c) || (c >= u'0' && c <= u'9'); });
}

TComponent::TComponent(TComponent* AOwner) {
  // Registration with the owner happens in the base constructor, before any derived constructor
  // has run.
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Those that asked to be told learn that this component goes away.
  while (!freeNotifies_.empty()) {
    TComponent* c = freeNotifies_.back();
    freeNotifies_.pop_back();
    c->removeNotification(this);
    c->Notification(this, opRemove);
  }
  // Owned components are freed newest first; only then does this one leave its owner's list, which
  // sends the owner opRemove.
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::BeforeDestruction() {
  if (!state_.Contains(csDestroying)) Destroying();
}

void TComponent::Destroying() {
  // The guard makes marking idempotent while it spreads down the whole ownership tree.
  if (state_.Contains(csDestroying)) return;
  state_ << csDestroying;
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* c = components_.back();
    // The child is taken off the list and its owner cleared before Free, so its destructor finds
    // no owner, sends no opRemove back here, and the loop always shrinks.
    removeOwned(c);
    c->Free();
  }
}

TComponent* TComponent::GetComponent(int Index) const {
  if (Index < 0 || Index >= GetComponentCount())
    throw EListError(Format(u"List index out of bounds (%d)", {static_cast<long long>(Index)}));
  return components_[static_cast<std::size_t>(Index)];
}

int TComponent::GetComponentIndex() const {
  if (!owner_) return -1;
  auto& v = owner_->components_;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(const UnicodeString& AName) const {
  // An empty name never matches, so unnamed components cannot be found; names compare without
  // regard to case.
  if (AName.IsEmpty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, AName)) return c;
  return nullptr;
}

void TComponent::ValidateRename(TComponent* AComponent, const UnicodeString& CurName, const UnicodeString& NewName) const {
  // Renaming to the same name in any case, or to an empty name, is never checked. Otherwise
  // another owned component with that name in any case raises; the component being renamed does
  // not clash with itself.
  if (!SameText(CurName, NewName) && !NewName.IsEmpty()) {
    TComponent* other = FindComponent(NewName);
    if (other && other != AComponent)
      throw EComponentError(Format(u"A component named %s already exists", {NewName}));
  }
}

void TComponent::SetName(const UnicodeString& NewName) {
  if (name_ == NewName) return;
  if (!NewName.IsEmpty() && !IsValidIdent(NewName))
    throw EComponentError(Format(u"Component name \"%s\" is not a valid identifier", {NewName}));
  // The owner checks the name before it is stored, so a refused rename leaves the old name in
  // place.
  if (owner_) owner_->ValidateRename(this, name_, NewName);
  name_ = NewName;
}

void TComponent::insertOwned(TComponent* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void TComponent::removeOwned(TComponent* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
  c->owner_ = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent) return;
  // Checking with an empty current name means any sibling with the same name clashes. The check
  // comes before the component leaves its old owner, so a refusal leaves it where it was.
  ValidateRename(AComponent, UnicodeString(), AComponent->name_);
  if (AComponent->owner_) AComponent->owner_->RemoveComponent(AComponent);
  insertOwned(AComponent);
  if (state_.Contains(csDesigning)) AComponent->SetDesigning(true);
  // Base Notification forwards to every owned component, so the newcomer is told of its own
  // insertion too.
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  // Components owned by someone else are ignored.
  if (!AComponent || AComponent->owner_ != this) return;
  // Notification comes before removal, so the departing component is still in the list and
  // receives its own opRemove.
  Notification(AComponent, opRemove);
  removeOwned(AComponent);
}

void TComponent::removeNotification(TComponent* c) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), c);
  if (it != freeNotifies_.end()) freeNotifies_.erase(it);
  // csFreeNotification stays set only while at least one partner is linked.
  if (freeNotifies_.empty()) state_ >> csFreeNotification;
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Links are two-way. This side adds the partner before calling the partner's FreeNotification,
  // which adds this component and calls back here; the callback finds the partner already listed
  // and stops, so the recursion ends after one round.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), AComponent) == freeNotifies_.end()) {
    freeNotifies_.push_back(AComponent);
    AComponent->FreeNotification(this);
  }
  state_ << csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  removeNotification(AComponent);
  AComponent->removeNotification(this);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  Value ? (void)(state_ << csDesigning) : (void)(state_ >> csDesigning);
  if (SetChildren)
    for (TComponent* c : components_) c->SetDesigning(Value, true);
}

void TComponent::Loaded() { state_ >> csLoading; }

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // A departing component is unlinked on both sides, so neither list keeps a pointer to it.
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // A handler may free components: walk a copy and skip those that went away.
  std::vector<TComponent*> owned = components_;
  for (TComponent* c : owned)
    if (std::find(components_.begin(), components_.end(), c) != components_.end()) c->Notification(AComponent, Operation);
}

void TComponent::GetChildren(const std::function<void(TComponent*)>&, TComponent*) {}

void TComponent::SetParentComponent(TComponent*) {}

// --- TStrings ------------------------------------------------------------------------------

namespace {

// BeginUpdate for a scope; EndUpdate at its end (an error of EndUpdate while unwinding is
// dropped in favour of the one in flight).
class UpdateScope {
 public:
  explicit UpdateScope(TStrings* s) : s_(s) { s_->BeginUpdate(); }
  ~UpdateScope() noexcept(false) {
    if (std::uncaught_exceptions() > 0) {
      try {
        s_->EndUpdate();
      } catch (...) {
      }
    } else {
      s_->EndUpdate();
    }
  }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  TStrings* s_;
};

}  // namespace

TStrings::TStrings() = default;

void TStrings::Error(const UnicodeString& Msg, int Data) const {
  // The message is a format string that takes the one integer.
  throw EStringListError(Format(Msg, {static_cast<long long>(Data)}));
}

void TStrings::checkIndex(int Index, int Limit) const {
  if (Index < 0 || Index >= Limit) Error(u"List index out of bounds (%d)", Index);
}

void TStrings::Put(int Index, const UnicodeString& S) {
  // The base replaces a line by deleting and reinserting it, so the object is read first and
  // carried over. The update scope keeps the two steps to a single change notification.
  TObject* obj = GetObject(Index);
  UpdateScope update(this);
  Delete(Index);
  InsertObject(Index, S, obj);
}

// The base class stores no objects: reads give null and writes are ignored.
TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}

void TStrings::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

int TStrings::Add(const UnicodeString& S) {
  int i = GetCount();
  Insert(i, S);
  return i;
}

int TStrings::AddObject(const UnicodeString& S, TObject* AObject) {
  int i = Add(S);
  PutObject(i, AObject);
  return i;
}

void TStrings::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  UpdateScope update(this);
  for (int i = 0; i < Strings->GetCount(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
}

void TStrings::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TStrings*>(Source)) {
    // Assigning a list to itself returns early, because Clear would otherwise empty the source
    // before it is copied.
    if (src == this) return;
    UpdateScope update(this);
    Clear();
    // The formatting settings are copied as well, so the copy splits and joins text the same way.
    delimiter_ = src->delimiter_;
    quoteChar_ = src->quoteChar_;
    nameValueSeparator_ = src->nameValueSeparator_;
    strictDelimiter_ = src->strictDelimiter_;
    AddStrings(src);
    return;
  }
  TPersistent::Assign(Source);
}

void TStrings::Exchange(int Index1, int Index2) {
  UpdateScope update(this);
  // The first string and object are saved before Put overwrites them.
  UnicodeString s = Get(Index1);
  TObject* o = GetObject(Index1);
  Put(Index1, Get(Index2));
  PutObject(Index1, GetObject(Index2));
  Put(Index2, s);
  PutObject(Index2, o);
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  UpdateScope update(this);
  UnicodeString s = Get(CurIndex);
  TObject* o = GetObject(CurIndex);
  // The item is deleted before it is reinserted, so NewIndex counts in the shortened list: a, b, c
  // with Move(0, 2) becomes b, c, a.
  Delete(CurIndex);
  InsertObject(NewIndex, s, o);
}

int TStrings::CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const { return CompareText(S1, S2); }

int TStrings::IndexOf(const UnicodeString& S) const {
  for (int i = 0; i < GetCount(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::IndexOfName(const UnicodeString& Name) const {
  for (int i = 0; i < GetCount(); ++i) {
    UnicodeString s = Get(i);
    // The name is the text before the first separator; a line without one never matches. For
    // example, "Key=Val" gives p = 4 and the name "Key".
    int p = s.Pos(UnicodeString(nameValueSeparator_, 1));
    if (p > 0 && CompareStrings(s.SubString(1, p - 1), Name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

bool TStrings::Equals(TStrings* Strings) const {
  // The comparison is exact and case-sensitive, and objects are ignored.
  if (!Strings || Strings->GetCount() != GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

void TStrings::BeginUpdate() {
  // Only the change from 0 to 1 and the return to 0 call SetUpdateState, so nested updates signal
  // once; an EndUpdate at count 0 is ignored.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

UnicodeString TStrings::GetText() const {
  std::u16string out;
  for (int i = 0; i < GetCount(); ++i) {
    out += Get(i).str();
    // Every line, the last included, ends in CRLF; an empty list gives empty text.
    out += u"\r\n";
  }
  return UnicodeString(std::move(out));
}

void TStrings::SetText(const UnicodeString& Value) {
  UpdateScope update(this);
  Clear();
  const auto& s = Value.str();
  // Lines end at CR, LF or CRLF, and a final break adds no empty line. For example,
  // "a\r\nb\n\nc\r" gives a, b, "" and c.
  std::size_t i = 0, n = s.size();
  while (i < n) {
    std::size_t start = i;
    while (i < n && s[i] != u'\r' && s[i] != u'\n') ++i;
    Add(UnicodeString(s.substr(start, i - start)));
    if (i < n && s[i] == u'\r') ++i;
    if (i < n && s[i] == u'\n') ++i;
  }
}

namespace {

UnicodeString quoted(const UnicodeString& s, char16_t quote) {
  std::u16string out(1, quote);
  for (char16_t c : s.str()) {
    // Quote characters inside are doubled: a"b becomes "a""b".
    if (c == quote) out += quote;
    out += c;
  }
  out += quote;
  return UnicodeString(std::move(out));
}

}  // namespace

UnicodeString TStrings::GetDelimitedText() const {
  int n = GetCount();
  // A single empty string would otherwise produce empty text, the same as an empty list, so it is
  // written as two quote characters.
  if (n == 1 && Get(0).IsEmpty()) return UnicodeString(std::u16string(2, quoteChar_));
  std::u16string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += delimiter_;
    UnicodeString s = Get(i);
    bool quote = false;
    for (char16_t c : s.str())
      if (c == quoteChar_ || c == delimiter_ || c == 0 || (!strictDelimiter_ && c <= u' ')) {
        quote = true;
        break;
      }
    out += quote ? quoted(s, quoteChar_).str() : s.str();
  }
  return UnicodeString(std::move(out));
}

void TStrings::SetDelimitedText(const UnicodeString& Value) {
  UpdateScope update(this);
  Clear();
  const auto& s = Value.str();
  std::size_t i = 0, n = s.size();
  // Without StrictDelimiter, characters from 1 to space are skipped around items; NUL is not
  // skipped.
  auto skipBlanks = [&] {
    if (!strictDelimiter_)
      while (i < n && s[i] > 0 && s[i] <= u' ') ++i;
  };
  skipBlanks();
  while (i < n) {
    std::u16string item;
    if (s[i] == quoteChar_) {
      ++i;
      while (i < n) {
        if (s[i] == quoteChar_) {
          // A doubled quote yields one quote character, and a quote that is never closed runs to
          // the end of the text.
          if (i + 1 < n && s[i + 1] == quoteChar_) {
            item += quoteChar_;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += s[i++];
      }
      // Text after the closing quote up to the delimiter belongs to the item.
      while (i < n && s[i] != delimiter_ && (strictDelimiter_ || s[i] > u' ')) item += s[i++];
    } else {
      while (i < n && s[i] != delimiter_ && (strictDelimiter_ || s[i] > u' ')) item += s[i++];
    }
    Add(UnicodeString(std::move(item)));
    skipBlanks();
    if (i < n && s[i] == delimiter_) {
      ++i;
      skipBlanks();
      if (i == n) Add(UnicodeString());  // a trailing delimiter ends with an empty item
    }
  }
}

UnicodeString TStrings::GetCommaText() const {
  // The comma settings are swapped in around GetDelimitedText, which reads these members;
  // const_cast allows that in a const method, and the caller's settings are put back afterwards.
  TStrings* self = const_cast<TStrings*>(this);
  char16_t d = delimiter_, q = quoteChar_;
  bool strict = strictDelimiter_;
  self->delimiter_ = u',';
  self->quoteChar_ = u'"';
  self->strictDelimiter_ = false;
  UnicodeString r = GetDelimitedText();
  self->delimiter_ = d;
  self->quoteChar_ = q;
  self->strictDelimiter_ = strict;
  return r;
}

void TStrings::SetCommaText(const UnicodeString& Value) {
  char16_t d = delimiter_, q = quoteChar_;
  bool strict = strictDelimiter_;
  delimiter_ = u',';
  quoteChar_ = u'"';
  strictDelimiter_ = false;
  // The caller's settings are restored both after a normal return and before an exception is
  // rethrown.
  try {
    SetDelimitedText(Value);
  } catch (...) {
    delimiter_ = d;
    quoteChar_ = q;
    strictDelimiter_ = strict;
    throw;
  }
  delimiter_ = d;
  quoteChar_ = q;
  strictDelimiter_ = strict;
}

UnicodeString TStrings::GetName(int Index) const {
  UnicodeString s = Get(Index);
  int p = s.Pos(UnicodeString(nameValueSeparator_, 1));
  return p > 0 ? s.SubString(1, p - 1) : UnicodeString();
}

UnicodeString TStrings::GetValue(const UnicodeString& Name) const {
  int i = IndexOfName(Name);
  return i < 0 ? UnicodeString() : GetValueFromIndex(i);
}

void TStrings::SetValue(const UnicodeString& Name, const UnicodeString& Value) {
  int i = IndexOfName(Name);
  // An empty value deletes the pair if present. Otherwise an existing line is replaced in place,
  // or a new "Name=Value" line is appended.
  if (!Value.IsEmpty()) {
    UnicodeString line = Name + UnicodeString(nameValueSeparator_, 1) + Value;
    if (i < 0)
      Add(line);
    else
      Put(i, line);
  } else if (i >= 0) {
    Delete(i);
  }
}

UnicodeString TStrings::GetValueFromIndex(int Index) const {
  UnicodeString s = Get(Index);
  int p = s.Pos(UnicodeString(nameValueSeparator_, 1));
  // The value is everything after the first separator: "a=b=c" gives the name a and the value
  // "b=c".
  return p > 0 ? s.SubString(p + 1, s.Length() - p) : UnicodeString();
}

void TStrings::SetValueFromIndex(int Index, const UnicodeString& Value) {
  // As with SetValue, an empty value deletes the whole line rather than leaving "Name=".
  if (Value.IsEmpty()) {
    Delete(Index);
    return;
  }
  Put(Index, GetName(Index) + UnicodeString(nameValueSeparator_, 1) + Value);
}

namespace {

bool validUtf8(const std::string& b) {
  std::size_t i = 0, n = b.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    // The lead byte's top bits give the count of continuation bytes: 0xxxxxxx none, 110 one, 1110
    // two, 11110 three; 9 marks any other lead as invalid.
    std::size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    // A multi-byte sequence must end inside the data, so its bytes i + 1 to i + extra are all
    // below n; for a single byte the test is never true.
    if (extra == 9 || i + extra >= n + (extra ? 0 : 1)) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(b[i + k]) >> 6) != 2) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

void TStrings::LoadFromStream(TStream* Stream) {
  // Only the bytes from the current position to the end are read.
  std::int64_t size = Stream->GetSize() - Stream->GetPosition();
  std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (!bytes.empty()) Stream->ReadBuffer(bytes.data(), static_cast<int>(bytes.size()));
  UnicodeString text;
  // Decoding order: a UTF-8 byte order mark is stripped, FF FE is read as UTF-16LE pairs with a
  // trailing odd byte dropped, valid UTF-8 is decoded as such, and anything else goes through
  // AnsiString.
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text = UnicodeString::fromUtf8(bytes.substr(3));
  } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string w;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      w += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    text = UnicodeString(std::move(w));
  } else if (validUtf8(bytes)) {
    text = UnicodeString::fromUtf8(bytes);
  } else {
    text = UnicodeString(AnsiString(bytes));
  }
  SetText(text);
}

void TStrings::SaveToStream(TStream* Stream) const {
  // Text is always written as UTF-8 without a byte order mark, each line ending in CRLF.
  std::string bytes = GetText().toUtf8();
  if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

void TStrings::LoadFromFile(const UnicodeString& FileName) {
  // fmShareDenyWrite lets others read the file while it loads but not open it for writing.
  TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&fs);
}

void TStrings::SaveToFile(const UnicodeString& FileName) const {
  TFileStream fs(FileName, fmCreate);
  SaveToStream(&fs);
}

// --- TStringList ---------------------------------------------------------------------------

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  if (ownsObjects_)
    for (auto& it : items_) delete it.obj;
}

void TStringList::Changed() {
  // Events are held back while updates are open. BeginUpdate calls SetUpdateState(true) while the
  // count is still 0, so Changing fires; EndUpdate drops the count to 0 first, so the deferred
  // Changed fires once.
  if (GetUpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (GetUpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const {
  // Case-sensitive comparison is by UTF-16 code unit, normalised to -1, 0 or 1.
  if (caseSensitive_) {
    auto r = S1.str().compare(S2.str());
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  }
  return CompareText(S1, S2);
}

UnicodeString TStringList::Get(int Index) const {
  checkIndex(Index, GetCount());
  return items_[static_cast<std::size_t>(Index)].s;
}

void TStringList::Put(int Index, const UnicodeString& S) {
  // Put and InsertObject are refused on a sorted list, because placing an item at an index could
  // break the order.
  if (sorted_) throw EStringListError(u"Operation not allowed on sorted list");
  checkIndex(Index, GetCount());
  Changing();
  items_[static_cast<std::size_t>(Index)].s = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  checkIndex(Index, GetCount());
  return items_[static_cast<std::size_t>(Index)].obj;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  checkIndex(Index, GetCount());
  Changing();
  items_[static_cast<std::size_t>(Index)].obj = AObject;
  Changed();
}

void TStringList::insertItem(int Index, const UnicodeString& S, TObject* AObject) {
  Changing();
  // There is no bounds check here; every caller checks or computes the index first.
  items_.insert(items_.begin() + Index, Item{S, AObject});
  Changed();
}

void TStringList::Insert(int Index, const UnicodeString& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
  if (sorted_) throw EStringListError(u"Operation not allowed on sorted list");
  // Index may equal the count, which appends.
  if (Index < 0 || Index > GetCount()) Error(u"List index out of bounds (%d)", Index);
  insertItem(Index, S, AObject);
}

void TStringList::Delete(int Index) {
  checkIndex(Index, GetCount());
  Changing();
  TObject* obj = items_[static_cast<std::size_t>(Index)].obj;
  items_.erase(items_.begin() + Index);
  // The owned object is deleted only after its item has left the list.
  if (ownsObjects_) delete obj;
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no events.
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old;
  // The items are swapped out first, so the list is already empty while owned objects are deleted.
  old.swap(items_);
  if (ownsObjects_)
    for (auto& it : old) delete it.obj;
  Changed();
}

int TStringList::Add(const UnicodeString& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const UnicodeString& S, TObject* AObject) {
  int index;
  if (!sorted_) {
    index = GetCount();
  } else if (Find(S, index)) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError(u"String list does not allow duplicates");
  }
  insertItem(index, S, AObject);
  return index;
}

void TStringList::Exchange(int Index1, int Index2) {
  checkIndex(Index1, GetCount());
  checkIndex(Index2, GetCount());
  Changing();
  std::swap(items_[static_cast<std::size_t>(Index1)], items_[static_cast<std::size_t>(Index2)]);
  Changed();
}

int TStringList::IndexOf(const UnicodeString& S) const {
  if (!sorted_) return TStrings::IndexOf(S);
  int i;
  return Find(S, i) ? i : -1;
}

bool TStringList::Find(const UnicodeString& S, int& Index) const {
  int lo = 0, hi = GetCount() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    int c = CompareStrings(items_[static_cast<std::size_t>(mid)].s, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // Apart from dupAccept, a hit pins lo to the match and ends the loop, so Index is the
        // match found. With dupAccept, the search keeps going left to the first equal item; for a,
        // b, b, c and "b", Index is 1.
        if (duplicates_ != dupAccept) lo = mid;
      }
    }
  }
  // When nothing matches, lo is the place that keeps the order: for a, c and "b", Index is 1.
  Index = lo;
  return found;
}

void TStringList::sortRange(const TStringListSortCompare& Compare) {
  if (items_.size() < 2) return;
  Changing();
  // Sort a permutation with the caller's compare (which reads the list by index), then apply it.
  std::vector<int> order(items_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // stable_sort keeps equal items in their relative order. items_ is untouched until the
  // permutation is applied, so Compare can read it by the original indexes.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Compare(this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(items_[static_cast<std::size_t>(i)]);
  items_.swap(sorted);
  Changed();
}

void TStringList::Sort() {
  sortRange([](TStringList* l, int a, int b) {
    return l->CompareStrings(l->items_[static_cast<std::size_t>(a)].s, l->items_[static_cast<std::size_t>(b)].s);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // CustomSort does nothing on a sorted list or with no compare function.
  if (!sorted_ && Compare) sortRange(Compare);
}

void TStringList::SetSorted(bool v) {
  if (v == sorted_) return;
  // Turning sorting on sorts the list first; turning it off keeps the current order.
  if (v) Sort();
  sorted_ = v;
}

void TStringList::SetCaseSensitive(bool v) {
  if (v == caseSensitive_) return;
  caseSensitive_ = v;
  // The order depends on the comparison, so a sorted list is re-sorted when case sensitivity
  // changes.
  if (sorted_) Sort();
}

// --- TStream -------------------------------------------------------------------------------

void TStream::ReadBuffer(void* Buffer, int Count) {
  // A negative count or a short read raises EReadError; a count of 0 does nothing.
  if (Count < 0 || (Count > 0 && Read(Buffer, Count) != Count)) throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int Count) {
  if (Count < 0 || (Count > 0 && Write(Buffer, Count) != Count)) throw EWriteError(u"Stream write error");
}

std::int64_t TStream::CopyFrom(TStream* Source, std::int64_t Count) {
  // A count of 0 means the whole source from its start, and the source is rewound to do that.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  std::int64_t done = 0;
  // Data moves in chunks of at most 0xF000 bytes: 100000 bytes go as 61440 and then 38560.
  std::vector<Byte> buf(static_cast<std::size_t>(std::min<std::int64_t>(Count > 0 ? Count : 1, 0xF000)));
  while (done < Count) {
    int n = static_cast<int>(std::min<std::int64_t>(Count - done, static_cast<std::int64_t>(buf.size())));
    Source->ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

std::int64_t TStream::GetSize() {
  // The size is measured by seeking to the end, and the old position is restored afterwards.
  std::int64_t pos = Seek(0, soCurrent);
  std::int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::SetSize(std::int64_t) { throw EStreamError(u"Stream size cannot be changed"); }

// --- Memory streams ------------------------------------------------------------------------

int TCustomMemoryStream::Read(void* Buffer, int Count) {
  // A position outside the data, negative or at or past the end, reads nothing; otherwise at most
  // the remaining bytes are read.
  if (Count <= 0 || position_ < 0 || position_ >= size_) return 0;
  std::int64_t n = std::min<std::int64_t>(Count, size_ - position_);
  std::memcpy(Buffer, static_cast<Byte*>(memory_) + position_, static_cast<std::size_t>(n));
  position_ += n;
  return static_cast<int>(n);
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    // Seek does not clamp, so the position may go negative or past the size; Read then returns 0,
    // and Write zero-fills the gap.
    case soBeginning: position_ = Offset; break;
    case soCurrent: position_ += Offset; break;
    case soEnd: position_ = size_ + Offset; break;
  }
  return position_;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  if (size_ > 0) Stream->WriteBuffer(memory_, static_cast<int>(size_));
}

void TCustomMemoryStream::SaveToFile(const UnicodeString& FileName) {
  TFileStream fs(FileName, fmCreate);
  SaveToStream(&fs);
}

namespace rtl_detail {

StreamBuffer::~StreamBuffer() { release(); }

void StreamBuffer::reserve(std::size_t n, std::size_t keep) {
  if (n <= capacity_) return;
  // The buffer grows to at least double its capacity, or exactly n when doubling would overflow:
  // capacity 100 asked for 150 grows to 200.
  std::size_t want = std::max(n, capacity_ < std::numeric_limits<std::size_t>::max() / 2 ? capacity_ * 2 : n);
  // Large requests come from bigAllocate, with the capacity rounded up to a multiple of kBigBlock.
  // Any later growth is at least double, so a big block stays on this path and never reaches
  // realloc.
  if (want >= 2 * kBigBlock) {
    void* grown = bigAllocate(want);
    if (!grown) throw std::bad_alloc();
    // At most the old capacity is copied, so the copy never reads past the old block.
    if (keep) std::memcpy(grown, p_, std::min(keep, capacity_));
    release();
    p_ = static_cast<Byte*>(grown);
    capacity_ = (want + kBigBlock - 1) / kBigBlock * kBigBlock;
    big_ = true;
    return;
  }
  // Below the big threshold, realloc keeps the contents itself and the keep count is not needed.
  void* grown = std::realloc(p_, want);
  if (!grown) throw std::bad_alloc();
  p_ = static_cast<Byte*>(grown);
  capacity_ = want;
}

void StreamBuffer::assign(const Byte* bytes, std::size_t n) {
  // The bytes are built in a fresh buffer and swapped in, so a failed allocation leaves this
  // buffer unchanged and the old memory is freed by fresh's destructor.
  StreamBuffer fresh;
  fresh.reserve(n, 0);
  if (n) std::memcpy(fresh.p_, bytes, n);
  swap(fresh);
}

void StreamBuffer::swap(StreamBuffer& other) noexcept {
  std::swap(p_, other.p_);
  std::swap(capacity_, other.capacity_);
  std::swap(big_, other.big_);
}

void StreamBuffer::release() {
  // Each block is freed by the allocator that made it, as recorded in big_.
  if (big_) bigFree(p_);
  else std::free(p_);
  p_ = nullptr;
  capacity_ = 0;
  big_ = false;
}

}  // namespace rtl_detail

int TMemoryStream::Write(const void* Buffer, int Count) {
  if (Count <= 0 || position_ < 0) return 0;
  std::int64_t end = position_ + Count;
  if (end > GetSize()) {
    std::int64_t old = GetSize();
    // reserve may move the block, so the memory pointer is set again once the new size is known.
    data_.reserve(static_cast<std::size_t>(end), static_cast<std::size_t>(old));
    // A gap left by seeking beyond the end reads as zeros.
    if (position_ > old) std::memset(data_.data() + old, 0, static_cast<std::size_t>(position_ - old));
    SetPointer(data_.data(), end);
  }
  std::memcpy(data_.data() + position_, Buffer, static_cast<std::size_t>(Count));
  position_ = end;
  return Count;
}

void TMemoryStream::SetSize(std::int64_t NewSize) {
  // A negative size is treated as 0. Shrinking keeps the capacity, a size of 0 leaves a null
  // memory pointer, and the position is pulled back to the new end.
  if (NewSize < 0) NewSize = 0;
  std::int64_t old = GetSize();
  data_.reserve(static_cast<std::size_t>(NewSize), static_cast<std::size_t>(old));
  if (NewSize > old) std::memset(data_.data() + old, 0, static_cast<std::size_t>(NewSize - old));
  SetPointer(NewSize ? data_.data() : nullptr, NewSize);
  if (position_ > NewSize) position_ = NewSize;
}

void TMemoryStream::Clear() {
  data_.release();
  SetPointer(nullptr, 0);
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  // The whole source is read from its start, into a separate buffer that is swapped in only after
  // ReadBuffer succeeds; a failed read leaves this stream unchanged.
  Stream->SetPosition(0);
  std::int64_t n = Stream->GetSize();
  rtl_detail::StreamBuffer bytes;
  bytes.reserve(static_cast<std::size_t>(n), 0);
  if (n) Stream->ReadBuffer(bytes.data(), static_cast<int>(n));
  data_.swap(bytes);
  SetPointer(n ? data_.data() : nullptr, n);
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const UnicodeString& FileName) {
  TFileStream fs(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&fs);
}

TBytesStream::TBytesStream(const TBytes& ABytes) {
  data_.assign(ABytes.data(), ABytes.size());
  // An empty byte array leaves the stream with a null memory pointer.
  SetPointer(ABytes.empty() ? nullptr : data_.data(), static_cast<std::int64_t>(ABytes.size()));
}

TBytes TBytesStream::GetBytes() const {
  auto* self = const_cast<TBytesStream*>(this);
  const Byte* b = data_.data();
  // GetSize measures through Seek, which is not const, hence the const_cast; the position is
  // restored, and the whole content is returned regardless of it.
  return b ? TBytes(b, b + self->GetSize()) : TBytes();
}

TStringStream::TStringStream(const UnicodeString& AString) {
  // The string is stored as UTF-8, and GetDataString decodes all of it regardless of the position.
  std::string utf8 = AString.toUtf8();
  data_.assign(reinterpret_cast<const Byte*>(utf8.data()), utf8.size());
  SetPointer(utf8.empty() ? nullptr : data_.data(), static_cast<std::int64_t>(utf8.size()));
}

UnicodeString TStringStream::GetDataString() const {
  auto* self = const_cast<TStringStream*>(this);
  return UnicodeString::fromUtf8(std::string(reinterpret_cast<const char*>(data_.data()), static_cast<std::size_t>(self->GetSize())));
}

// --- File streams --------------------------------------------------------------------------

int THandleStream::Read(void* Buffer, int Count) {
  if (Count <= 0) return 0;
  int done = 0;
  while (done < Count) {
    // Reading loops until all bytes arrive, retries on EINTR, and stops at end of file or on an
    // error, so the returned count can be short.
    ssize_t r = ::read(static_cast<int>(handle_), static_cast<char*>(Buffer) + done, static_cast<std::size_t>(Count - done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<int>(r);
  }
  return done;
}

int THandleStream::Write(const void* Buffer, int Count) {
  if (Count <= 0) return 0;
  int done = 0;
  while (done < Count) {
    ssize_t r = ::write(static_cast<int>(handle_), static_cast<const char*>(Buffer) + done, static_cast<std::size_t>(Count - done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<int>(r);
  }
  return done;
}

std::int64_t THandleStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off64_t r = ::lseek64(static_cast<int>(handle_), static_cast<off64_t>(Offset), whence);
  // Any lseek failure is reported as -1.
  return r < 0 ? -1 : static_cast<std::int64_t>(r);
}

void THandleStream::SetSize(std::int64_t NewSize) {
  std::int64_t pos = GetPosition();
  if (::ftruncate64(static_cast<int>(handle_), static_cast<off64_t>(NewSize)) != 0)
    throw EStreamError(u"Stream size cannot be changed");
  // A position beyond the new end is pulled back to it.
  if (pos > NewSize) Seek(NewSize, soBeginning);
}

namespace {

// Files this process has open through TFileStream, with their access and share modes.
struct OpenFile {
  const TFileStream* owner;
  int access;  // bit 1 read, bit 2 write
  int share;   // bit 1 others may read, bit 2 others may write
};
std::mutex g_openMutex;
// Open files are keyed by canonical host path, with one entry per open TFileStream.
std::map<std::string, std::vector<OpenFile>> g_open;

int shareBits(Word mode) {
  // The share nibble becomes the rights others keep: exclusive 0, deny write 1 (read), deny read 2
  // (write), deny none 3.
  switch (mode & 0x00F0) {
    case fmShareExclusive: return 0;
    case fmShareDenyWrite: return 1;
    case fmShareDenyRead: return 2;
    case fmShareDenyNone: return 3;
    default: return 0;  // compatibility mode acts as exclusive
  }
}

UnicodeString reasonOf(int err) {
  switch (err) {
    case ENOENT: return u"The system cannot find the file specified";
    case ENOTDIR: return u"The system cannot find the path specified";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return u"Access is denied";
    case EBUSY: return u"The process cannot access the file because it is being used by another process";
    case ENOSPC: return u"There is not enough space on the disk";
    default: return UnicodeString::fromUtf8(std::strerror(err));
  }
}

std::string canonicalKey(const std::string& host) {
  // realpath merges links and relative parts, so two names of one file share a key. A file that
  // does not exist yet falls back to the raw host path.
  char* real = ::realpath(host.c_str(), nullptr);
  std::string key = real ? real : host;
  std::free(real);
  return key;
}

}  // namespace

TFileStream::TFileStream(const UnicodeString& AFileName, Word Mode) : THandleStream(-1), fileName_(AFileName) {
  bool create = (Mode & fmCreate) == fmCreate;
  int accessMode = Mode & 0x0003;
  // fmCreate opens read-write. Otherwise fmOpenRead gives 1, fmOpenWrite gives 2 and any other
  // access gives 3. When creating, an empty share nibble means exclusive.
  access_ = create ? 3 : accessMode == fmOpenRead ? 1 : accessMode == fmOpenWrite ? 2 : 3;
  share_ = create ? ((Mode & 0x00F0) ? shareBits(static_cast<Word>(Mode & 0x00F0)) : 0) : shareBits(Mode);
  auto fail = [&](int err) -> void {
    UnicodeString path = AFileName;
    // fail always throws, with the create or open message chosen by the mode.
    if (create) throw EFCreateError(Format(u"Cannot create file \"%s\". %s", {path, reasonOf(err)}));
    throw EFOpenError(Format(u"Cannot open file \"%s\". %s", {path, reasonOf(err)}));
  };
  hostPath_ = winsim::toHostPath(AFileName.str());
  // A name with no host path is reported as a file that cannot be found.
  if (hostPath_.empty()) fail(ENOENT);

  // The lock is held from the share check through registration, so two streams cannot both pass
  // the check for the same file; lock_guard releases it when fail throws.
  std::lock_guard<std::mutex> lock(g_openMutex);
  std::string key = canonicalKey(hostPath_);
  auto found = g_open.find(key);
  for (const OpenFile& o : found == g_open.end() ? std::vector<OpenFile>() : found->second) {
    // Both sides must allow what the other does.
    bool clash = ((access_ & 1) && !(o.share & 1)) || ((access_ & 2) && !(o.share & 2)) ||
                 ((o.access & 1) && !(share_ & 1)) || ((o.access & 2) && !(share_ & 2));
    // For example, an existing read opened with fmShareDenyWrite (access 1, share 1) blocks a new
    // writer, because the new access has bit 2 while the old share lacks it.
    if (clash) fail(EBUSY);
  }
  int flags = O_CLOEXEC | (create ? (O_RDWR | O_CREAT | O_TRUNC) : access_ == 1 ? O_RDONLY : access_ == 2 ? O_WRONLY : O_RDWR);
  struct stat64 st {};
  const bool exists = ::stat64(hostPath_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) fail(EACCES);
  // A read-only file is not written or replaced, whatever the process's rights, as on Windows.
  if (exists && (access_ & 2) && !(st.st_mode & S_IWUSR)) fail(EACCES);
  int fd = ::open64(hostPath_.c_str(), flags, 0666);
  // ENOENT while creating means a folder on the path is missing, so it is reported as a path that
  // cannot be found.
  if (fd < 0) fail(create && errno == ENOENT ? ENOTDIR : errno);
  handle_ = fd;
  // The key is computed again after opening, because a newly created file only now resolves
  // through realpath; the destructor finds its entry by this key.
  hostPath_ = canonicalKey(hostPath_);
  g_open[hostPath_].push_back(OpenFile{this, access_, share_});
}

TFileStream::~TFileStream() {
  if (handle_ >= 0) {
    ::close(static_cast<int>(handle_));
    std::lock_guard<std::mutex> lock(g_openMutex);
    auto it = g_open.find(hostPath_);
    if (it != g_open.end()) {
      auto& v = it->second;
      // Only this stream's entry is removed, and the key disappears with its last entry.
      v.erase(std::remove_if(v.begin(), v.end(), [&](const OpenFile& o) { return o.owner == this; }), v.end());
      if (v.empty()) g_open.erase(it);
    }
  }
}
