// Classes subset: TObject, TPersistent, TComponent with ownership and notifications, events,
// string lists and streams.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SysUtils.hpp"
#include "System.hpp"
#include "sysprop.h"
#include "sysset.h"

class TObject;
class TPersistent;
class TComponent;
class TStream;
class TStrings;
class TFiler;
class TReader;
class TWriter;
struct TTypeInfo;
struct TPropInfo;
typedef const TPropInfo* PPropInfo;

typedef std::intptr_t NativeInt;
typedef std::uintptr_t NativeUInt;
typedef std::uint8_t Byte;
typedef std::uint16_t Word;
typedef std::vector<Byte> TBytes;

RTL_EXCEPTION(EComponentError, Exception);
RTL_EXCEPTION(EStringListError, Exception);
RTL_EXCEPTION(EClassNotFound, EStreamError);

// Events are closures: a lambda or a bound member function. An empty event does nothing.
typedef std::function<void(TObject* Sender)> TNotifyEvent;

// --- TObject -------------------------------------------------------------------------------

// The root of the platform's classes. Objects are made with `new` (or Construct<T>, which runs
// AfterConstruction once the most-derived constructor has finished) and freed with Free (which
// runs BeforeDestruction before the destructors).
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  // The class name of the most-derived class ("TStringList").
  virtual UnicodeString ClassName() const;
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  // Runs BeforeDestruction and deletes the object; nothing for null.
  void Free();
};

// Constructs an object and runs its AfterConstruction, as the platform's constructors do.
template <class T, class... Args>
T* Construct(Args&&... args) {
  T* obj = new T(std::forward<Args>(args)...);
  try {
    obj->AfterConstruction();
  } catch (...) {
    delete obj;
    throw;
  }
  return obj;
}

// Frees an object and sets the pointer to null.
template <class T>
void FreeAndNil(T*& obj) {
  T* o = obj;
  obj = nullptr;
  if (o) o->Free();
}

// A deleter for std::unique_ptr that frees as the platform does.
struct TObjectFree {
  void operator()(TObject* o) const {
    if (o) o->Free();
  }
};

// --- TPersistent ---------------------------------------------------------------------------

class TPersistent : public TObject {
 public:
  // Copies Source into this object: asks Source->AssignTo(this); a pair that cannot be
  // assigned raises EConvertError "Cannot assign a <Source class> to a <this class>".
  virtual void Assign(TPersistent* Source);
  virtual UnicodeString GetNamePath() const;
  // Extra streamed values that are not published properties (a string list's "Strings").
  virtual void DefineProperties(TFiler* /*Filer*/) {}

 protected:
  virtual void AssignTo(TPersistent* Dest);
  void AssignError(TPersistent* Source);
  // The object that owns this one for name paths and streaming (a collection's owner...).
  virtual TPersistent* GetOwner() const { return nullptr; }
};

// --- TComponent ----------------------------------------------------------------------------

enum TOperation { opInsert, opRemove };

enum TComponentStateEnum {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
typedef Set<TComponentStateEnum, csLoading, csDesignInstance> TComponentState;

// A component is owned by its Owner, which frees it; it has a Name unique among the owner's
// components (case-insensitive, a valid identifier or empty) and a Tag. Components that asked
// FreeNotification of another are told (Notification opRemove) when the other goes away.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  void BeforeDestruction() override;

  TComponent* GetOwner() const override { return owner_; }
  UnicodeString GetNamePath() const override { return name_; }
  UnicodeString GetName() const { return name_; }
  // EComponentError for a name that is not an identifier or is taken among the owner's.
  virtual void SetName(const UnicodeString& NewName);
  NativeInt GetTag() const { return tag_; }
  void SetTag(NativeInt v) { tag_ = v; }
  int GetComponentCount() const { return static_cast<int>(components_.size()); }
  // EListError out of range.
  TComponent* GetComponent(int Index) const;
  int GetComponentIndex() const;
  TComponentState GetComponentState() const { return state_; }

  Property<&TComponent::GetOwner> Owner{this};
  Property<&TComponent::GetName, &TComponent::SetName> Name{this};
  Property<&TComponent::GetTag, &TComponent::SetTag> Tag{this};
  Property<&TComponent::GetComponentCount> ComponentCount{this};
  IndexedProperty<&TComponent::GetComponent> Components{this};
  Property<&TComponent::GetComponentIndex> ComponentIndex{this};
  Property<&TComponent::GetComponentState> ComponentState{this};

  // The owned component of that name (case-insensitive), or null.
  TComponent* FindComponent(const UnicodeString& AName) const;
  // Takes ownership (removing it from its former owner); the owner and its components get
  // Notification opInsert. EComponentError when the name is taken.
  void InsertComponent(TComponent* AComponent);
  // Gives up ownership without freeing; Notification opRemove first.
  void RemoveComponent(TComponent* AComponent);
  // Frees the owned components, last first.
  void DestroyComponents();
  // Marks this component and its owned ones csDestroying.
  void Destroying();
  // AComponent gets Notification(this, opRemove) when this component is destroyed; both ways.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  // Design state and loading state, as the streaming reader and the designer set them.
  void SetDesigning(bool Value, bool SetChildren = true);
  void SetLoading(bool Value) { Value ? (void)(state_ << csLoading) : (void)(state_ >> csLoading); }
  void SetReading(bool Value) { Value ? (void)(state_ << csReading) : (void)(state_ >> csReading); }
  void SetWriting(bool Value) { Value ? (void)(state_ << csWriting) : (void)(state_ >> csWriting); }

  // Called by the streaming reader once every property was read (csLoading is cleared first).
  virtual void Loaded();
  // Told when AComponent is inserted or removed among the owner's components, or when a
  // component this one asked FreeNotification of goes away. The base passes it on to the owned
  // components (and forgets a removed component's free notification).
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // The components that the streaming writer writes as children; none by default.
  virtual void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root);
  // Places a component the streaming reader reads as a child of Value (a control in its
  // parent, a menu item in its menu); nothing by default.
  virtual void SetParentComponent(TComponent* Value);

 protected:
  void ValidateRename(TComponent* AComponent, const UnicodeString& CurName, const UnicodeString& NewName) const;

 private:
  void insertOwned(TComponent* c);
  void removeOwned(TComponent* c);
  void removeNotification(TComponent* c);

  TComponent* owner_ = nullptr;
  UnicodeString name_;
  NativeInt tag_ = 0;
  TComponentState state_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
};

// True for "A".."Z", "a".."z", "_" first and digits after it.
bool IsValidIdent(const UnicodeString& Ident);

// --- TStrings / TStringList ----------------------------------------------------------------

enum TDuplicates { dupIgnore, dupAccept, dupError };

// A list of strings, each with an object pointer. Indexes are 0-based; an index out of range
// raises EStringListError "List index out of bounds (N)".
class TStrings : public TPersistent {
 public:
  TStrings();
  ~TStrings() override = default;

  virtual int GetCount() const = 0;
  virtual UnicodeString Get(int Index) const = 0;
  virtual void Put(int Index, const UnicodeString& S);
  virtual TObject* GetObject(int Index) const;
  virtual void PutObject(int Index, TObject* AObject);
  virtual void Insert(int Index, const UnicodeString& S) = 0;
  virtual void InsertObject(int Index, const UnicodeString& S, TObject* AObject);
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  virtual int Add(const UnicodeString& S);
  virtual int AddObject(const UnicodeString& S, TObject* AObject);
  void AddStrings(TStrings* Strings);
  void Append(const UnicodeString& S) { Add(S); }
  void Assign(TPersistent* Source) override;
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);
  virtual int IndexOf(const UnicodeString& S) const;
  int IndexOfName(const UnicodeString& Name) const;
  int IndexOfObject(TObject* AObject) const;
  bool Equals(TStrings* Strings) const;
  void BeginUpdate();
  void EndUpdate();
  int GetUpdateCount() const { return updateCount_; }

  // Lines joined with CR LF, each line followed by it; setting splits at CR LF, CR or LF.
  virtual UnicodeString GetText() const;
  virtual void SetText(const UnicodeString& Value);
  // Delimited text with Delimiter and QuoteChar; CommaText always uses ',' and '"'.
  UnicodeString GetDelimitedText() const;
  void SetDelimitedText(const UnicodeString& Value);
  UnicodeString GetCommaText() const;
  void SetCommaText(const UnicodeString& Value);
  // "name=value" lines.
  UnicodeString GetName(int Index) const;
  UnicodeString GetValue(const UnicodeString& Name) const;
  // Setting a value to "" deletes the line; an unknown name adds one.
  void SetValue(const UnicodeString& Name, const UnicodeString& Value);
  UnicodeString GetValueFromIndex(int Index) const;
  void SetValueFromIndex(int Index, const UnicodeString& Value);

  char16_t GetDelimiter() const { return delimiter_; }
  void SetDelimiter(char16_t c) { delimiter_ = c; }
  char16_t GetQuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char16_t c) { quoteChar_ = c; }
  char16_t GetNameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char16_t c) { nameValueSeparator_ = c; }
  bool GetStrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool v) { strictDelimiter_ = v; }

  // Text of the file in UTF-8 (a UTF-8 or UTF-16 byte-order mark is honoured; text that is not
  // valid UTF-8 is read as ANSI); saving writes UTF-8 without a mark. EFOpenError/EFCreateError.
  virtual void LoadFromFile(const UnicodeString& FileName);
  virtual void SaveToFile(const UnicodeString& FileName) const;
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToStream(TStream* Stream) const;

  Property<&TStrings::GetCount> Count{this};
  IndexedProperty<&TStrings::Get, &TStrings::Put> Strings{this};
  IndexedProperty<&TStrings::GetObject, &TStrings::PutObject> Objects{this};
  Property<&TStrings::GetText, &TStrings::SetText> Text{this};
  Property<&TStrings::GetCommaText, &TStrings::SetCommaText> CommaText{this};
  Property<&TStrings::GetDelimitedText, &TStrings::SetDelimitedText> DelimitedText{this};
  IndexedProperty<&TStrings::GetName> Names{this};
  IndexedProperty<&TStrings::GetValue, &TStrings::SetValue> Values{this};
  IndexedProperty<&TStrings::GetValueFromIndex, &TStrings::SetValueFromIndex> ValueFromIndex{this};
  Property<&TStrings::GetDelimiter, &TStrings::SetDelimiter> Delimiter{this};
  Property<&TStrings::GetQuoteChar, &TStrings::SetQuoteChar> QuoteChar{this};
  Property<&TStrings::GetNameValueSeparator, &TStrings::SetNameValueSeparator> NameValueSeparator{this};
  Property<&TStrings::GetStrictDelimiter, &TStrings::SetStrictDelimiter> StrictDelimiter{this};

  UnicodeString operator[](int Index) const { return Get(Index); }

  // Streams the items as "Strings", a list of strings, when there are any.
  void DefineProperties(TFiler* Filer) override;

 protected:
  virtual void SetUpdateState(bool /*Updating*/) {}
  virtual int CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const;
  [[noreturn]] void Error(const UnicodeString& Msg, int Data) const;
  void checkIndex(int Index, int Limit) const;

 private:
  int updateCount_ = 0;
  char16_t delimiter_ = u',';
  char16_t quoteChar_ = u'"';
  char16_t nameValueSeparator_ = u'=';
  bool strictDelimiter_ = false;
};

class TStringList;
typedef std::function<int(TStringList* List, int Index1, int Index2)> TStringListSortCompare;

class TStringList : public TStrings {
 public:
  TStringList() = default;
  explicit TStringList(bool OwnsObjects) : ownsObjects_(OwnsObjects) {}
  ~TStringList() override;

  int GetCount() const override { return static_cast<int>(items_.size()); }
  UnicodeString Get(int Index) const override;
  // EStringListError "Operation not allowed on sorted list" when Sorted.
  void Put(int Index, const UnicodeString& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  // EStringListError when Sorted.
  void Insert(int Index, const UnicodeString& S) override;
  void InsertObject(int Index, const UnicodeString& S, TObject* AObject) override;
  void Delete(int Index) override;
  void Clear() override;
  // Sorted lists insert in place; Duplicates decides about an equal string (dupIgnore answers
  // the existing index, dupError raises "String list does not allow duplicates").
  int Add(const UnicodeString& S) override;
  int AddObject(const UnicodeString& S, TObject* AObject) override;
  void Exchange(int Index1, int Index2) override;
  int IndexOf(const UnicodeString& S) const override;
  // Binary search of a sorted list: true when found; Index is the match or the insert place.
  virtual bool Find(const UnicodeString& S, int& Index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool GetSorted() const { return sorted_; }
  void SetSorted(bool v);
  TDuplicates GetDuplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates v) { duplicates_ = v; }
  bool GetCaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool v);
  bool GetOwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool v) { ownsObjects_ = v; }

  Property<&TStringList::GetSorted, &TStringList::SetSorted> Sorted{this};
  Property<&TStringList::GetDuplicates, &TStringList::SetDuplicates> Duplicates{this};
  Property<&TStringList::GetCaseSensitive, &TStringList::SetCaseSensitive> CaseSensitive{this};
  Property<&TStringList::GetOwnsObjects, &TStringList::SetOwnsObjects> OwnsObjects{this};

  // OnChanging before and OnChange after every change, not while updating (EndUpdate of the
  // outermost update sends them once).
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool Updating) override;
  int CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const override;
  virtual void Changed();
  virtual void Changing();

 private:
  struct Item {
    UnicodeString s;
    TObject* obj = nullptr;
  };
  void insertItem(int Index, const UnicodeString& S, TObject* AObject);
  void sortRange(const TStringListSortCompare& Compare);

  std::vector<Item> items_;
  bool sorted_ = false;
  TDuplicates duplicates_ = dupIgnore;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
};

// --- Streams -------------------------------------------------------------------------------

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  // Reads up to Count bytes; answers how many were read.
  virtual int Read(void* Buffer, int Count) = 0;
  virtual int Write(const void* Buffer, int Count) = 0;
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
  // EReadError "Stream read error" when fewer than Count bytes are there.
  void ReadBuffer(void* Buffer, int Count);
  // EWriteError "Stream write error" when not all was written.
  void WriteBuffer(const void* Buffer, int Count);
  // Copies Count bytes from Source (Count 0: all of Source from its start); answers the count.
  std::int64_t CopyFrom(TStream* Source, std::int64_t Count);

  std::int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t Pos) { Seek(Pos, soBeginning); }
  virtual std::int64_t GetSize();
  virtual void SetSize(std::int64_t NewSize);

  Property<&TStream::GetPosition, &TStream::SetPosition> Position{this};
  Property<&TStream::GetSize, &TStream::SetSize> Size{this};

  // The component with its published properties in the binary component format, and back.
  void WriteComponent(TComponent* Instance);
  TComponent* ReadComponent(TComponent* Instance);
};

// A stream in memory. Memory is valid until the size changes.
class TCustomMemoryStream : public TStream {
 public:
  int Read(void* Buffer, int Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t GetSize() override { return size_; }
  void SaveToStream(TStream* Stream);
  void SaveToFile(const UnicodeString& FileName);
  void* GetMemory() const { return memory_; }
  Property<&TCustomMemoryStream::GetMemory> Memory{this};

 protected:
  void SetPointer(void* Ptr, std::int64_t Size) {
    memory_ = Ptr;
    size_ = Size;
  }
  std::int64_t position_ = 0;

 private:
  void* memory_ = nullptr;
  std::int64_t size_ = 0;
};

namespace rtl_detail {
// The room of a memory stream: grows by doubling without zero-filling the new bytes; a large room
// is taken in blocks that may be backed by huge pages.
class StreamBuffer {
 public:
  StreamBuffer() = default;
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;
  ~StreamBuffer();
  Byte* data() const { return p_; }
  std::size_t capacity() const { return capacity_; }
  // Room for at least n bytes, the first `keep` bytes kept; std::bad_alloc when there is no
  // memory.
  void reserve(std::size_t n, std::size_t keep);
  void assign(const Byte* bytes, std::size_t n);
  void swap(StreamBuffer& other) noexcept;
  void release();

 private:
  Byte* p_ = nullptr;
  std::size_t capacity_ = 0;
  bool big_ = false;
};
}  // namespace rtl_detail

class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override = default;
  int Write(const void* Buffer, int Count) override;
  void SetSize(std::int64_t NewSize) override;
  void Clear();
  // Replaces the content with the whole of Stream (from its start) or of the file.
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const UnicodeString& FileName);

 protected:
  rtl_detail::StreamBuffer data_;
};

// A memory stream over a byte array; Bytes is the content.
// NOTE: differs from the platform: Bytes has the length Size, not that of the stream's room.
class TBytesStream : public TMemoryStream {
 public:
  TBytesStream() = default;
  explicit TBytesStream(const TBytes& ABytes);
  TBytes GetBytes() const;
  Property<&TBytesStream::GetBytes> Bytes{this};
};

// A memory stream whose content is a string: DataString gives the bytes as UTF-8 text.
class TStringStream : public TBytesStream {
 public:
  TStringStream() = default;
  explicit TStringStream(const UnicodeString& AString);
  UnicodeString GetDataString() const;
  Property<&TStringStream::GetDataString> DataString{this};
};

// File open modes and share modes.
enum : Word {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// A stream over an open file handle (a host file descriptor here).
class THandleStream : public TStream {
 public:
  explicit THandleStream(NativeInt AHandle) : handle_(AHandle) {}
  int Read(void* Buffer, int Count) override;
  int Write(const void* Buffer, int Count) override;
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(std::int64_t NewSize) override;
  NativeInt GetHandle() const { return handle_; }
  Property<&THandleStream::GetHandle> Handle{this};

 protected:
  NativeInt handle_ = -1;
};

// A file opened by its Windows path (mapped to the host). fmCreate creates or truncates
// (read and write access; share bits may be or-ed in); otherwise the access is the low bits of
// Mode. Share modes are kept among the files this process has open: an open that conflicts
// with them fails as on Windows, and so does writing or replacing a read-only file, whatever the
// process's rights ("Access is denied"). Failures raise EFCreateError 'Cannot create file
// "<name>". <reason>' or EFOpenError 'Cannot open file "<name>". <reason>'.
class TFileStream : public THandleStream {
 public:
  TFileStream(const UnicodeString& AFileName, Word Mode);
  ~TFileStream() override;
  UnicodeString GetFileName() const { return fileName_; }
  Property<&TFileStream::GetFileName> FileName{this};

 private:
  UnicodeString fileName_;
  std::string hostPath_;
  int access_ = 0;
  int share_ = 0;
};

// --- Collections ---------------------------------------------------------------------------

class TCollection;
class TCollectionItem;

// What a collection makes its items with: ItemClass<TMyItem>().
struct TCollectionItemClass {
  TCollectionItem* (*Create)(TCollection* Collection) = nullptr;
};
template <class T>
TCollectionItemClass ItemClass() {
  return TCollectionItemClass{[](TCollection* c) -> TCollectionItem* { return new T(c); }};
}

// An item of a collection: it adds itself to the collection it is made for and leaves it when
// it is destroyed.
class TCollectionItem : public TPersistent {
 public:
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;

  TCollection* GetCollection() const { return collection_; }
  // Moves the item to another collection (or none).
  virtual void SetCollection(TCollection* Value);
  int GetIndex() const;
  // Moves the item within its collection.
  virtual void SetIndex(int Value);
  int GetID() const { return id_; }
  virtual UnicodeString GetDisplayName() const { return ClassName(); }
  UnicodeString GetNamePath() const override;

  Property<&TCollectionItem::GetCollection, &TCollectionItem::SetCollection> Collection{this};
  Property<&TCollectionItem::GetIndex, &TCollectionItem::SetIndex> Index{this};
  Property<&TCollectionItem::GetID> ID{this};
  Property<&TCollectionItem::GetDisplayName> DisplayName{this};

 protected:
  TPersistent* GetOwner() const override;
  // Tells the collection that this item (AllItems: every item) changed.
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
 public:
  explicit TCollection(TCollectionItemClass ItemClass);
  ~TCollection() override;

  TCollectionItem* Add();
  TCollectionItem* Insert(int Index);
  // Frees the item; EListError "List index out of bounds (N)" out of range.
  void Delete(int Index);
  void Clear();
  TCollectionItem* FindItemID(int ID) const;
  // Copies another collection: clears this one, then adds one item per source item and
  // assigns it from the source item.
  void Assign(TPersistent* Source) override;
  virtual void BeginUpdate();
  virtual void EndUpdate();
  int GetUpdateCount() const { return updateCount_; }

  int GetCount() const { return static_cast<int>(items_.size()); }
  TCollectionItem* GetItem(int Index) const;
  void SetItem(int Index, TCollectionItem* Value) { GetItem(Index)->Assign(Value); }
  TCollectionItemClass GetItemClass() const { return itemClass_; }
  UnicodeString GetNamePath() const override;
  // The object that owns the collection (TOwnedCollection's owner); null for a plain one.
  TPersistent* Owner() const { return GetOwner(); }

  Property<&TCollection::GetCount> Count{this};
  IndexedProperty<&TCollection::GetItem, &TCollection::SetItem> Items{this};

 protected:
  // Called after a change of Item (null: of the whole collection) when no update is open.
  virtual void Update(TCollectionItem* /*Item*/) {}
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
  void Changed();

 private:
  friend class TCollectionItem;
  void insertItem(TCollectionItem* item);
  void removeItem(TCollectionItem* item);

  TCollectionItemClass itemClass_;
  std::vector<TCollectionItem*> items_;
  int nextId_ = 0;
  int updateCount_ = 0;
  bool destroying_ = false;
};

// A collection whose owner is given (a grid's columns, a component's item list).
class TOwnedCollection : public TCollection {
 public:
  TOwnedCollection(TPersistent* AOwner, TCollectionItemClass ItemClass) : TCollection(ItemClass), owner_(AOwner) {}

 protected:
  TPersistent* GetOwner() const override { return owner_; }

 private:
  TPersistent* owner_;
};

// --- Component streaming -------------------------------------------------------------------

// The kinds of values of the binary component format, with their codes.
enum TValueType : Byte {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21
};

// Flags of a component's prefix byte ($F0 or the flags, written only when there are any).
enum TFilerFlag { ffInherited, ffChildPos, ffInline };
typedef Set<TFilerFlag, ffInherited, ffInline> TFilerFlags;

typedef std::function<void(TReader* Reader)> TReaderProc;
typedef std::function<void(TWriter* Writer)> TWriterProc;
typedef std::function<void(TStream* Stream)> TStreamProc;
// Told of each property error while reading; setting Handled skips the property.
typedef std::function<void(TReader* Reader, const UnicodeString& Message, bool& Handled)> TReaderError;

class TFiler : public TObject {
 public:
  TFiler(TStream* Stream, int BufSize) : stream_(Stream), bufSize_(BufSize) {}
  // A value of its own under Name, read and written by the procedures; written when HasData.
  virtual void DefineProperty(const UnicodeString& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) = 0;
  virtual void DefineBinaryProperty(const UnicodeString& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) = 0;
  TComponent* GetRoot() const { return root_; }
  TStream* GetStream() const { return stream_; }
  Property<&TFiler::GetRoot> Root{this};

 protected:
  TStream* stream_;
  int bufSize_;
  TComponent* root_ = nullptr;
};

// Writes components, their published properties and plain values in the binary format.
// Properties are written in declared order; one equal to its declared default is left out
// (ordinals equal to the default, floats equal to 0, empty strings, null objects); a class
// property's object writes its own properties under dotted names ("Font.Name"), a collection
// as vaCollection, a string list as "<name>.Strings" when it has items.
class TWriter : public TFiler {
 public:
  TWriter(TStream* Stream, int BufSize) : TFiler(Stream, BufSize) {}
  ~TWriter() override = default;

  void DefineProperty(const UnicodeString& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
  void DefineBinaryProperty(const UnicodeString& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) override;

  // The signature "TPF0" and Root as the root component.
  void WriteDescendent(TComponent* Root, TComponent* Ancestor);
  void WriteRootComponent(TComponent* Root) { WriteDescendent(Root, nullptr); }
  void WriteComponent(TComponent* Component);
  void WriteSignature();
  void WritePrefix(TFilerFlags Flags, int ChildPos);
  void WriteProperties(TPersistent* Instance);
  void WriteProperty(TPersistent* Instance, PPropInfo Prop);
  void WriteCollection(TCollection* Value);

  void WriteValue(TValueType Value);
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  // The property name with the current path ("Font." inside a sub-object).
  void WritePropName(const UnicodeString& Name);
  // A short string: a length byte and at most 255 bytes of UTF-8.
  void WriteStr(const UnicodeString& Value);
  void WriteBoolean(bool Value);
  void WriteChar(char16_t Value);
  // vaInt8, vaInt16 or vaInt32, whichever is the smallest that holds the value; vaInt64 for
  // larger 64-bit values.
  void WriteInteger(int Value);
  void WriteInteger(std::int64_t Value);
  // vaExtended (10 bytes) in the 32-bit build, vaDouble (8 bytes) in the 64-bit build.
  void WriteFloat(double Value);
  void WriteSingle(float Value);
  void WriteDouble(double Value);
  void WriteCurrency(double Value);
  void WriteDate(TDateTime Value);
  // Non-empty ASCII: vaString (up to 255 bytes) or vaLString; otherwise vaUTF8String when its
  // UTF-8 is shorter than UTF-16, else vaWString (so empty strings are vaWString).
  void WriteString(const UnicodeString& Value);
  void WriteUTF8Str(const UnicodeString& Value);
  void WriteWideString(const UnicodeString& Value);
  // False/True/nil/Null become their own kinds, anything else vaIdent.
  void WriteIdent(const UnicodeString& Ident);
  void WriteSet(const TTypeInfo* SetType, std::int64_t Value);
  void WriteBinary(const TStreamProc& WriteData);
  void FlushBuffer() {}
  std::int64_t GetPosition() { return stream_->GetPosition(); }
  Property<&TWriter::GetPosition> Position{this};

  void Write(const void* Buffer, int Count) { stream_->WriteBuffer(Buffer, Count); }

 private:
  void writeData(TComponent* Instance);
  UnicodeString propPath_;
};

// Reads what TWriter writes. Property errors (a property the object lacks, a value of the
// wrong kind, a setter that raises) go to OnError; unhandled they raise EReadError
// "Error reading <Component>.<Property>: <reason>". A stream that ends early raises
// EReadError "Stream read error"; a wrong signature "Invalid stream format".
class TReader : public TFiler {
 public:
  TReader(TStream* Stream, int BufSize) : TFiler(Stream, BufSize) {}
  ~TReader() override = default;

  void DefineProperty(const UnicodeString& Name, TReaderProc ReadData, TWriterProc WriteData, bool HasData) override;
  void DefineBinaryProperty(const UnicodeString& Name, TStreamProc ReadData, TStreamProc WriteData, bool HasData) override;

  // Reads the signature and the root component into Root (its Name from the stream), with
  // owned components found by name or made by their registered class; csLoading is set while
  // reading, and Loaded is called on each component read afterwards.
  TComponent* ReadRootComponent(TComponent* Root);
  void ReadSignature();
  void ReadPrefix(TFilerFlags& Flags, int& ChildPos);
  void ReadProperty(TPersistent* Instance);
  void ReadCollection(TCollection* Collection);

  TValueType ReadValue();
  TValueType NextValue();
  bool EndOfList();
  void ReadListBegin();
  void ReadListEnd();
  UnicodeString ReadStr();
  bool ReadBoolean();
  char16_t ReadChar();
  int ReadInteger();
  std::int64_t ReadInt64();
  double ReadFloat();
  float ReadSingle();
  double ReadDouble();
  double ReadCurrency();
  TDateTime ReadDate();
  UnicodeString ReadString();
  UnicodeString ReadIdent();
  std::int64_t ReadSet(const TTypeInfo* SetType);
  void SkipValue();
  void Read(void* Buffer, int Count) { stream_->ReadBuffer(Buffer, Count); }
  std::int64_t GetPosition() { return stream_->GetPosition(); }
  Property<&TReader::GetPosition> Position{this};

  TReaderError OnError;

 protected:
  // Asks OnError; true when handled.
  virtual bool Error(const UnicodeString& Message);

 private:
  void readComponentData(TComponent* Instance);
  TComponent* readChild(TComponent* Parent);
  void readPropValue(TPersistent* Instance, PPropInfo Prop);
  [[noreturn]] void propValueError();
  void skipProperty();
  void skipBytes(std::int64_t Count);
  void resolveFixups();

  struct Fixup {
    TObject* instance;
    PPropInfo prop;
    UnicodeString name;
  };
  std::vector<Fixup> fixups_;
  std::vector<TComponent*> loaded_;
  UnicodeString propName_;
  bool propFound_ = false;
};
