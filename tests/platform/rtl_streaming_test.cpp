/*
 * Tests a Delphi-style streaming and RTTI layer. It registers enum types and published-property
 * tables for sample classes, writes components into memory streams and walks the binary form back
 * with TReader. The checks cover which properties are stored, their order and the value kind
 * chosen for each. The helpers readProps, valueText and written turn a written component into a
 * flat list of Item records. buildStream hand-builds root-component streams for the error and
 * truncation cases. Other tests check integer, string and float encodings, SkipValue, property
 * access by name, and TCollection notifications, IDs and Assign.
 */
#include <gtest/gtest.h>

#include <Classes.hpp>
#include <SysUtils.hpp>
#include <TypInfo.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Converts to UTF-8 std::string so gtest can compare and print readable text.
std::string u8(const UnicodeString& s) { return s.toUtf8(); }

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// The set spans fsBold..fsStrikeOut and backs the Style property; its default is the empty set, so
// an unset style is left out of the stream.
typedef Set<TFontStyle, fsBold, fsStrikeOut> TFontStyles;

// The name list follows the enum order, so index 2 is wsMaximized and index 3 of kFontStyle is
// fsStrikeOut, as the TypInfo test checks; these names are what enum idents in the stream resolve
// against.
const TTypeInfo* const kWindowState = RegisterEnumType<TWindowState>(u"TWindowState", {u"wsNormal", u"wsMinimized", u"wsMaximized"});
const TTypeInfo* const kFontStyle = RegisterEnumType<TFontStyle>(u"TFontStyle", {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"});

// A placement item as the settings store keeps them.
class TPlace : public TCollectionItem {
 public:
  explicit TPlace(TCollection* c) : TCollectionItem(c) {}
  // TCollection::Assign and SetPlaces copy items through this; only a TPlace source has its three
  // published fields copied, any other source goes to the base class.
  void Assign(TPersistent* Source) override {
    if (auto* p = dynamic_cast<TPlace*>(Source)) {
      Id = p->Id;
      Left = p->Left;
      State = p->State;
      return;
    }
    TCollectionItem::Assign(Source);
  }
  AnsiString Id;
  // Left starts at INT_MIN, so an untouched item is written as "{Left=-2147483648;}" and reads
  // back with that value.
  int Left = static_cast<int>(0x80000000);
  TWindowState State = wsNormal;
};
// Entry order here is the order the properties are written; a property equal to its Default() is
// left out.
const TPublished<TPlace, TCollectionItem> kPlace(u"TPlace", {
    Published(u"Id", &TPlace::Id),
    Published(u"Left", &TPlace::Left),  // no default: always stored
    Published(u"State", &TPlace::State).Default(wsNormal),
});

// Name is exposed only through the getter and setter; name_ starts as Tahoma with no Default(),
// and a fresh TOptions still writes "font.Name".
class TFontLike : public TPersistent {
 public:
  UnicodeString GetName() const { return name_; }
  void SetName(const UnicodeString& v) { name_ = v; }
  int size = 8;
  TFontStyles style;

 private:
  UnicodeString name_ = u"Tahoma";
};
// Because "font" has only a getter, these properties are streamed under dotted names such as
// "font.Name" and "font.Style".
const TPublished<TFontLike, TPersistent> kFontLike(u"TFontLike", {
    Published(u"Name", &TFontLike::GetName, &TFontLike::SetName),
    Published(u"Size", &TFontLike::size).Default(8),
    Published(u"Style", &TFontLike::style).Default(TFontStyles()),
});

// A settings-like component with one property of each kind.
class TOptions : public TComponent {
 public:
  // The collection is bound to TPlace so reading a stream can create TPlace items.
  explicit TOptions(TComponent* owner = nullptr) : TComponent(owner), places(ItemClass<TPlace>()) {}
  // Only colours is heap-allocated and owned here; places and font are plain members.
  ~TOptions() override { delete colours; }
  // The const_cast lets the const getter hand out the member collection that reading fills in
  // place.
  TCollection* GetPlaces() const { return const_cast<TCollection*>(&places); }
  // The setter copies items into the existing collection instead of swapping the member.
  void SetPlaces(TCollection* v) { places.Assign(v); }
  TStringList* GetColours() const { return colours; }
  void SetColours(TStringList* v) { colours->Assign(v); }
  TFontLike* GetFont() const { return const_cast<TFontLike*>(&font); }
  // Counts calls so the round-trip test can require exactly one call after ReadComponent.
  void Loaded() override {
    TComponent::Loaded();
    ++loadedCalls;
  }
  // A negative value throws; during reading this surfaces as the "negative level" error and level
  // keeps its previous value.
  void SetLevel(int v) {
    if (v < 0) throw EConvertError(u"negative level");
    level = v;
  }
  int GetLevel() const { return level; }

  bool flag = false;
  bool highlight = true;
  int level = 8;
  TWindowState state = wsNormal;
  double ratio = 0;
  float single = 0;
  long long big = 0;
  UnicodeString title;
  AnsiString code;
  TDateTime when;
  bool hidden = false;
  int readOnly = 5;
  TCollection places;
  TStringList* colours = new TStringList;
  TFontLike font;
  int loadedCalls = 0;
};
// Name and Tag, inherited from TComponent, come first and these follow in this order. ratio,
// single, title, code and when have no Default(), yet they are absent from the stream when zero or
// empty. hidden is never written because of Stored(false). colours is written as
// "colours.Strings", and font has no setter, so it is read-only.
const TPublished<TOptions, TComponent> kOptions(u"TOptions", {
    Published(u"places", &TOptions::GetPlaces, &TOptions::SetPlaces),
    Published(u"flag", &TOptions::flag).Default(false),
    Published(u"highlight", &TOptions::highlight).Default(true),
    Published(u"level", &TOptions::GetLevel, &TOptions::SetLevel).Default(8),
    Published(u"state", &TOptions::state).Default(wsNormal),
    Published(u"ratio", &TOptions::ratio),
    Published(u"single", &TOptions::single),
    Published(u"big", &TOptions::big).Default(0),
    Published(u"title", &TOptions::title),
    Published(u"code", &TOptions::code),
    Published(u"when", &TOptions::when),
    Published(u"hidden", &TOptions::hidden).Default(false).Stored(false),
    Published(u"colours", &TOptions::GetColours, &TOptions::SetColours),
    Published(u"font", &TOptions::GetFont),
});

// A descendant that declares a new default for an inherited property and adds one.
class TMoreOptions : public TOptions {
 public:
  // The constructor sets level to 3 to match the redeclared default, so a fresh instance leaves
  // level out.
  TMoreOptions(TComponent* owner = nullptr) : TOptions(owner) { level = 3; }
  int extra = 0;
};
// The redeclared level keeps its inherited position in the write order, while extra is appended
// after every inherited property.
const TPublished<TMoreOptions, TOptions> kMoreOptions(u"TMoreOptions", {
    Published(u"level", &TMoreOptions::GetLevel, &TMoreOptions::SetLevel).Default(3),
    Published(u"extra", &TMoreOptions::extra).Default(0),
});

// One value of the stream as the reader sees it.
struct Item {
  std::string name;  // empty for list items
  // kind is the tag peeked with NextValue before the value is consumed; text is the rendering from
  // valueText.
  TValueType kind;
  std::string text;
};

// Declared ahead because valueText and readProps call each other for collection items.
std::string valueText(TReader& r, TValueType kind);

// Reads the properties of the root component (and of collection items, flattened with
// "[item]" markers) into a list.
void readProps(TReader& r, std::vector<Item>& out) {
  // Reads name/value pairs until the end-of-list marker, then consumes that marker. The kind has
  // to be peeked before valueText consumes the value.
  while (!r.EndOfList()) {
    std::string name = u8(r.ReadStr());
    TValueType kind = r.NextValue();
    out.push_back({name, kind, valueText(r, kind)});
  }
  r.ReadListEnd();
}

std::string valueText(TReader& r, TValueType kind) {
  // Integers of every width go through ReadInt64 and floats through FloatToStr, so 2.5 becomes
  // "2.5". Booleans and nil go through ReadIdent, giving "True" and "False".
  switch (kind) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: return std::to_string(r.ReadInt64());
    case vaExtended:
    case vaDouble:
    case vaSingle:
    case vaDate:
    case vaCurrency: return u8(FloatToStr(r.ReadFloat()));
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String: return u8(r.ReadString());
    case vaIdent:
    case vaFalse:
    case vaTrue:
    case vaNil: return u8(r.ReadIdent());
    // A set is its tag followed by element names and closed by an empty name. ReadValue eats the
    // tag, and the names are joined with commas, e.g. "fsBold,fsUnderline".
    case vaSet: {
      r.ReadValue();
      std::string s;
      for (UnicodeString n = r.ReadStr(); !n.IsEmpty(); n = r.ReadStr()) s += (s.empty() ? "" : ",") + u8(n);
      return s;
    }
    // Each list element is bracketed, so the colour strings become "[clRed][$00FF00]".
    case vaList: {
      r.ReadListBegin();
      std::string s;
      while (!r.EndOfList()) s += "[" + valueText(r, r.NextValue()) + "]";
      r.ReadListEnd();
      return s;
    }
    // After the tag, each item is its own property list, rendered as "{name=value;}". An empty
    // collection gives "".
    case vaCollection: {
      r.ReadValue();
      std::string s;
      while (!r.EndOfList()) {
        r.ReadListBegin();
        std::vector<Item> props;
        readProps(r, props);
        s += "{";
        for (auto& p : props) s += p.name + "=" + p.text + ";";
        s += "}";
      }
      r.ReadListEnd();
      return s;
    }
    // Skipping keeps the reader aligned on value kinds not handled above; "?" marks them.
    default: r.SkipValue(); return "?";
  }
}

// Writes the component, then reads the header back by hand: signature, prefix, class name,
// component name, properties and the end-of-children marker. The final Position==Size check fails
// if anything trails.
std::vector<Item> written(TComponent* c, std::string* name = nullptr) {
  TMemoryStream m;
  m.WriteComponent(c);
  m.Position = 0;
  TReader r(&m, 4096);
  r.ReadSignature();
  TFilerFlags flags;
  int pos;
  r.ReadPrefix(flags, pos);
  EXPECT_EQ(u8(r.ReadStr()), u8(c->ClassName()));
  std::string n = u8(r.ReadStr());
  if (name) *name = n;
  std::vector<Item> out;
  readProps(r, out);
  r.ReadListEnd();  // no children
  EXPECT_EQ(m.Position, m.Size);
  return out;
}

// Extracts the property names for order comparisons.
std::vector<std::string> names(const std::vector<Item>& items) {
  std::vector<std::string> v;
  for (auto& i : items) v.push_back(i.name);
  return v;
}

TEST(Streaming, DefaultsAreLeftOutAndOrderIsDeclared) {
  TOptions o;
  std::string name;
  o.Name = u"Opts";
  auto items = written(&o, &name);
  EXPECT_EQ(name, "Opts");
  // The (empty) collection and the font's name: every other value is its default.
  EXPECT_EQ(names(items), (std::vector<std::string>{"places", "font.Name"}));
  // The collection is written even when empty, as a collection tag with no items.
  EXPECT_EQ(items[0].kind, vaCollection);
  EXPECT_EQ(items[0].text, "");

  o.Tag = 7;
  o.flag = true;
  o.highlight = false;
  o.level = 9;
  o.state = wsMaximized;
  o.ratio = 2.5;
  o.title = u"T";
  o.code = "C";
  o.hidden = true;  // never stored
  o.colours->Add(u"clRed");
  o.colours->Add(u"$00FF00");
  o.font.SetName(u"Arial");
  o.font.style << fsBold << fsUnderline;
  // The TPlace constructor adds the item to places.
  new TPlace(&o.places);
  items = written(&o);
  EXPECT_EQ(names(items), (std::vector<std::string>{"Tag", "places", "flag", "highlight", "level", "state", "ratio", "title",
                                                    "code", "colours.Strings", "font.Name", "font.Style"}));
  std::vector<std::string> texts;
  for (auto& i : items) texts.push_back(i.text);
  // Tag precedes places because inherited properties come first; the place shows only Left because
  // Id is empty and State is at its default.
  EXPECT_EQ(texts, (std::vector<std::string>{"7", "{Left=-2147483648;}", "True", "False", "9", "wsMaximized", "2.5", "T", "C",
                                             "[clRed][$00FF00]", "Arial", "fsBold,fsUnderline"}));
  EXPECT_EQ(items[2].kind, vaTrue);
  EXPECT_EQ(items[3].kind, vaFalse);
  EXPECT_EQ(items[5].kind, vaIdent);
  // Floats are written as extended on 32-bit builds and as double otherwise.
  EXPECT_EQ(items[6].kind, sizeof(void*) == 4 ? vaExtended : vaDouble);
  EXPECT_EQ(items[11].kind, vaSet);
}

TEST(Streaming, DescendantDefaultsAndInheritedOrder) {
  TMoreOptions o;
  EXPECT_EQ(names(written(&o)), (std::vector<std::string>{"places", "font.Name"}));  // level 3 is the new default
  o.level = 8;
  o.extra = 1;
  // level 8 now differs from the redeclared default 3, so it is written; it sits between places
  // and font.Name, in its inherited slot, and extra comes last.
  EXPECT_EQ(names(written(&o)), (std::vector<std::string>{"places", "level", "font.Name", "extra"}));
  auto props = GetPropList(&o);
  ASSERT_GE(props.size(), 4u);
  EXPECT_EQ(u8(props[0]->Name), "Name");
  EXPECT_EQ(u8(props[1]->Name), "Tag");
  EXPECT_EQ(u8(props.back()->Name), "extra");
  // Lookup by name ignores case and reports the redeclared default 3, not the inherited 8.
  EXPECT_EQ(GetPropInfo(&o, u"LEVEL")->Default, 3);
}

TEST(Streaming, IntegersTakeTheSmallestKind) {
  struct Case {
    long long v;
    TValueType kind;
    std::size_t bytes;
  } cases[] = {
      {0, vaInt8, 1},           {127, vaInt8, 1},          {-128, vaInt8, 1},        {128, vaInt16, 2},
      {-129, vaInt16, 2},       {32767, vaInt16, 2},       {-32768, vaInt16, 2},     {32768, vaInt32, 4},
      {-32769, vaInt32, 4},     {2147483647, vaInt32, 4},  {-2147483648LL, vaInt32, 4}, {2147483648LL, vaInt64, 8},
      {-2147483649LL, vaInt64, 8},
  };
  // Each value takes one tag byte plus the smallest width that holds it: 127 fits in Int8, but 128
  // needs Int16 and 2147483648 needs Int64.
  for (const auto& c : cases) {
    TMemoryStream m;
    TWriter w(&m, 4096);
    w.WriteInteger(static_cast<std::int64_t>(c.v));
    ASSERT_EQ(m.Size, static_cast<std::int64_t>(1 + c.bytes)) << c.v;
    EXPECT_EQ(static_cast<const Byte*>(m.Memory())[0], c.kind) << c.v;
    m.Position = 0;
    TReader r(&m, 4096);
    // ReadInt64 reads back every width.
    EXPECT_EQ(r.ReadInt64(), c.v);
  }
  // Little endian payload.
  TMemoryStream m;
  TWriter w(&m, 4096);
  w.WriteInteger(0x01020304);
  const Byte* b = static_cast<const Byte*>(m.Memory());
  // 0x01020304 follows its vaInt32 tag low byte first.
  EXPECT_EQ(std::vector<int>(b, b + 5), (std::vector<int>{vaInt32, 4, 3, 2, 1}));
}

TEST(Streaming, StringKinds) {
  struct Case {
    std::u16string s;
    TValueType kind;
  } cases[] = {
      {u"", vaWString},
      {u"abc", vaString},
      {std::u16string(255, u'x'), vaString},
      {std::u16string(300, u'x'), vaLString},
      {u"\u0160koda", vaUTF8String},
      {u"\u4e2d\u6587", vaWString},  // UTF-8 would be longer than UTF-16
  };
  // An empty string is written as vaWString, and ASCII up to 255 characters as vaString. 300
  // characters need vaLString. Non-ASCII text uses UTF-8 unless that is longer: the first accented
  // word is 6 UTF-8 bytes against 10 in UTF-16, but the two CJK characters are 6 against 4.
  for (const auto& c : cases) {
    TMemoryStream m;
    TWriter w(&m, 4096);
    w.WriteString(String(c.s));
    EXPECT_EQ(static_cast<const Byte*>(m.Memory())[0], c.kind) << u8(String(c.s)).substr(0, 10);
    m.Position = 0;
    TReader r(&m, 4096);
    EXPECT_EQ(r.ReadString().str(), c.s);
    EXPECT_EQ(m.Position, m.Size);
  }
  TMemoryStream m;
  TWriter w(&m, 4096);
  w.WriteString(u"ab");
  const Byte* b = static_cast<const Byte*>(m.Memory());
  // The short form is the tag, a one-byte length, then the raw bytes.
  EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{vaString, 2, 'a', 'b'}));
}

TEST(Streaming, FloatsIdentsAndSpecialValues) {
  TMemoryStream m;
  TWriter w(&m, 4096);
  w.WriteFloat(1.0);
  const Byte* b = static_cast<const Byte*>(m.Memory());
  if (sizeof(void*) == 4) {
    // The 80-bit extended form of 1.0.
    EXPECT_EQ(std::vector<int>(b, b + 11), (std::vector<int>{vaExtended, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
  } else {
    EXPECT_EQ(std::vector<int>(b, b + 9), (std::vector<int>{vaDouble, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  }
  // A "true" ident reads back as vaTrue and ReadIdent gives "True", while other idents come back
  // as written.
  w.WriteIdent(u"true");
  w.WriteIdent(u"nil");
  w.WriteIdent(u"wsNormal");
  m.Position = 0;
  TReader r(&m, 4096);
  EXPECT_EQ(r.ReadFloat(), 1.0);
  EXPECT_EQ(r.NextValue(), vaTrue);
  EXPECT_EQ(u8(r.ReadIdent()), "True");
  EXPECT_EQ(u8(r.ReadIdent()), "nil");
  EXPECT_EQ(u8(r.ReadIdent()), "wsNormal");
  // Extended values of all sizes read back in either build.
  for (double v : {0.0, -2.5, 1e300, 3e-310, 1.0 / 3}) {
    // Builds a vaExtended value from the first ten bytes of a long double, so the reader must
    // convert extended input in either build, including 1e300 and the subnormal 3e-310.
    Byte ext[11] = {vaExtended};
    long double ld = v;
    std::memcpy(ext + 1, &ld, 10);
    TMemoryStream e;
    e.WriteBuffer(ext, 11);
    e.Position = 0;
    TReader er(&e, 4096);
    EXPECT_EQ(er.ReadFloat(), v);
  }
}

TEST(Streaming, RoundTripIntoAFreshComponent) {
  TOptions o;
  o.Name = u"Saved";
  o.Tag = -300;
  o.flag = true;
  o.highlight = false;
  o.level = 100000;
  o.state = wsMinimized;
  o.ratio = -0.125;
  o.single = 1.5f;
  o.big = 1LL << 40;
  o.title = u"\u0160koda & <x>";
  o.code = "ANSI";
  o.when = EncodeDate(2024, 3, 5);
  o.colours->Add(u"a");
  o.colours->Add(u"");
  o.font.size = 12;
  o.font.style << fsItalic;
  auto* p1 = static_cast<TPlace*>(o.places.Add());
  p1->Id = "dlg_one";
  p1->Left = 10;
  p1->State = wsMaximized;
  // The second place keeps Left at INT_MIN, which is checked after reading.
  static_cast<TPlace*>(o.places.Add())->Id = "dlg_two";

  TMemoryStream m;
  m.WriteComponent(&o);
  m.Position = 0;
  TOptions back;
  // The stream's two items replace this one, so the count ends at 2 rather than 3.
  back.places.Add();  // replaced by what the stream holds
  m.ReadComponent(&back);
  EXPECT_EQ(u8(back.Name), "Saved");
  EXPECT_EQ(back.Tag, -300);
  EXPECT_TRUE(back.flag);
  EXPECT_FALSE(back.highlight);
  EXPECT_EQ(back.level, 100000);
  EXPECT_EQ(back.state, wsMinimized);
  EXPECT_EQ(back.ratio, -0.125);
  EXPECT_EQ(back.single, 1.5f);
  EXPECT_EQ(back.big, 1LL << 40);
  EXPECT_EQ(back.title, o.title);
  EXPECT_EQ(back.code, o.code);
  EXPECT_EQ(back.when.Val, o.when.Val);
  // The empty string entry survives, giving "a,".
  EXPECT_EQ(u8(back.colours->CommaText), "a,");
  EXPECT_EQ(back.font.size, 12);
  EXPECT_TRUE(back.font.style == TFontStyles{fsItalic});
  ASSERT_EQ(back.places.Count, 2);
  auto* b1 = static_cast<TPlace*>(back.places.GetItem(0));
  EXPECT_EQ(b1->Id, AnsiString("dlg_one"));
  EXPECT_EQ(b1->Left, 10);
  EXPECT_EQ(b1->State, wsMaximized);
  EXPECT_EQ(static_cast<TPlace*>(back.places.GetItem(1))->Left, static_cast<int>(0x80000000));
  // Loading runs Loaded once and clears csLoading and csReading.
  EXPECT_EQ(back.loadedCalls, 1);
  EXPECT_FALSE(back.ComponentState().Contains(csLoading));
  EXPECT_FALSE(back.ComponentState().Contains(csReading));
}

// Builds a stream of a root component with the given properties.
template <class F>
void buildStream(TMemoryStream& m, const char16_t* name, F props) {
  // Writes the signature, a class name, the component name, the properties from the callback, then
  // closes the property list and the child list. No prefix is written.
  TWriter w(&m, 4096);
  w.WriteSignature();
  w.WriteStr(u"Name");  // the class name of the root is not checked
  w.WriteStr(name);
  props(w);
  w.WriteListEnd();
  w.WriteListEnd();
  m.Position = 0;
}

TEST(Streaming, PropertyErrorsGoToTheHandlerAndReadingGoesOn) {
  TMemoryStream m;
  buildStream(m, u"X", [](TWriter& w) {
    w.WriteStr(u"missing");
    w.WriteString(u"whatever");
    w.WriteStr(u"level");
    w.WriteString(u"not a number");  // wrong kind
    w.WriteStr(u"state");
    w.WriteIdent(u"wsUnknown");  // no such name
    w.WriteStr(u"font.Style");
    w.WriteValue(vaSet);
    w.WriteStr(u"fsBold");
    w.WriteStr(u"fsBogus");
    w.WriteStr(u"");
    // The whole collection under a nonexistent dotted name is skipped after one error.
    w.WriteStr(u"nothing.deeper");
    w.WriteValue(vaCollection);
    w.WriteListBegin();
    w.WriteStr(u"a");
    w.WriteInteger(1);
    w.WriteListEnd();
    w.WriteListEnd();
    // Inside the item, the unknown Bogus is reported under the root path "X.Bogus", and Id is
    // still set.
    w.WriteStr(u"places");
    w.WriteValue(vaCollection);
    w.WriteListBegin();
    w.WriteStr(u"Bogus");
    w.WriteBoolean(true);
    w.WriteStr(u"Id");
    w.WriteString(u"kept");
    w.WriteListEnd();
    w.WriteListEnd();
    w.WriteStr(u"level");
    w.WriteInteger(-1);  // the setter raises
    w.WriteStr(u"flag");
    w.WriteBoolean(true);
  });
  TOptions o;
  std::vector<std::string> errors;
  TReader r(&m, 4096);
  // Setting handled lets the reader report the error, skip the bad value and go on with the next
  // property.
  r.OnError = [&](TReader*, const UnicodeString& msg, bool& handled) {
    errors.push_back(u8(msg));
    handled = true;
  };
  r.ReadRootComponent(&o);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "Error reading X.missing: Property missing does not exist",
                        "Error reading X.level: Invalid property value",
                        "Error reading X.state: Invalid property value",
                        "Error reading X.font.Style: Invalid property value",
                        "Error reading X.nothing.deeper: Property nothing.deeper does not exist",
                        "Error reading X.Bogus: Property Bogus does not exist",
                        "Error reading X.level: negative level",
                    }));
  // flag comes after every error, so reading went on to the end; level stays 8 because both level
  // writes failed.
  EXPECT_TRUE(o.flag);
  EXPECT_EQ(o.level, 8);
  ASSERT_EQ(o.places.Count, 1);
  EXPECT_EQ(static_cast<TPlace*>(o.places.GetItem(0))->Id, AnsiString("kept"));

  // Unhandled, the first error ends the read.
  m.Position = 0;
  TOptions o2;
  try {
    m.ReadComponent(&o2);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(u8(e.Message()), "Error reading X.missing: Property missing does not exist");
  }
}

TEST(Streaming, TruncatedStreamsRaiseReadError) {
  TOptions o;
  o.Name = u"Full";
  o.flag = true;
  o.title = u"a title";
  o.colours->Add(u"x");
  static_cast<TPlace*>(o.places.Add())->Id = "p";
  TMemoryStream full;
  full.WriteComponent(&o);
  const auto* bytes = static_cast<const Byte*>(full.Memory());
  // Every prefix from 0 to Size-1 bytes must raise EReadError even with property errors handled,
  // and csLoading must still be cleared afterwards.
  for (std::int64_t n = 0; n < full.Size; ++n) {
    TMemoryStream cut;
    cut.WriteBuffer(bytes, static_cast<int>(n));
    cut.Position = 0;
    TOptions back;
    TReader r(&cut, 4096);
    r.OnError = [](TReader*, const UnicodeString&, bool& handled) { handled = true; };
    EXPECT_THROW(r.ReadRootComponent(&back), EReadError) << "cut at " << n;
    EXPECT_FALSE(back.ComponentState().Contains(csLoading));
  }
  // A length past the end of the stream is refused before anything is sized by it.
  TMemoryStream bad;
  buildStream(bad, u"B", [](TWriter& w) {
    w.WriteStr(u"title");
    w.WriteValue(vaLString);
    // This length is far larger than the few bytes that remain in the stream.
    std::int32_t huge = 0x7FFFFFF0;
    w.Write(&huge, 4);
  });
  TOptions back;
  EXPECT_THROW(bad.ReadComponent(&back), EReadError);
  TMemoryStream sig;
  // A stream holding only these four bytes is rejected with the format message rather than a
  // truncation error.
  sig.WriteBuffer("TPF1", 4);
  sig.Position = 0;
  try {
    sig.ReadComponent(&back);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(u8(e.Message()), "Invalid stream format");
  }
}

TEST(Streaming, SkipValueSkipsEveryKind) {
  TMemoryStream m;
  TWriter w(&m, 4096);
  // The list holds one value of each kind, so one SkipValue must step over all of it.
  w.WriteListBegin();
  w.WriteInteger(1);
  w.WriteString(std::u16string(300, u'y'));
  w.WriteString(u"\u0160");
  w.WriteString(u"");
  w.WriteSingle(1);
  w.WriteCurrency(2.5);
  w.WriteDate(3);
  w.WriteFloat(4);
  w.WriteDouble(5);
  w.WriteInteger(std::int64_t(1) << 40);
  w.WriteIdent(u"x");
  w.WriteValue(vaSet);
  w.WriteStr(u"a");
  w.WriteStr(u"");
  w.WriteBinary([](TStream* s) { s->WriteBuffer("123", 3); });
  w.WriteListEnd();
  TOptions o;
  o.places.Add();
  // The empty property name gives ReadStr a name to consume before the collection, as in a
  // name/value pair.
  w.WritePropName(u"");
  w.WriteCollection(&o.places);
  w.WriteInteger(99);
  m.Position = 0;
  TReader r(&m, 4096);
  r.SkipValue();
  r.ReadStr();
  r.SkipValue();
  // Reading 99 right after the two skips shows each skip consumed exactly its bytes.
  EXPECT_EQ(r.ReadInteger(), 99);
  EXPECT_EQ(m.Position, m.Size);
}

TEST(TypInfoAccess, GetAndSetByName) {
  TOptions o;
  SetOrdProp(&o, u"level", 4);
  EXPECT_EQ(o.level, 4);
  SetEnumProp(&o, u"state", u"wsMaximized");
  EXPECT_EQ(GetEnumProp(&o, u"state"), u"wsMaximized");
  SetStrProp(&o, u"title", u"x");
  EXPECT_EQ(GetStrProp(&o, u"title"), u"x");
  SetFloatProp(&o, u"ratio", 0.5);
  EXPECT_EQ(GetFloatProp(&o, u"ratio"), 0.5);
  // Set values are given in bracket form and GetSetProp returns them the same way when asked for
  // brackets.
  SetSetProp(&o.font, u"Style", u"[fsBold,fsStrikeOut]");
  EXPECT_EQ(u8(GetSetProp(&o.font, u"Style", true)), "[fsBold,fsStrikeOut]");
  EXPECT_EQ(GetObjectProp(&o, u"colours"), o.colours);
  EXPECT_THROW(GetOrdProp(&o, u"nope"), EPropertyError);
  // Ordinal access to a string property throws, as does access to an unknown name.
  EXPECT_THROW(GetOrdProp(&o, u"title"), EPropertyError);
  EXPECT_THROW(SetEnumProp(&o, u"state", u"wsOther"), EPropertyConvertError);
  EXPECT_THROW(SetObjectProp(&o, u"font", nullptr), EPropertyError);  // read only
  // Enum name lookup ignores case; an unknown name gives -1.
  EXPECT_EQ(GetEnumValue(kWindowState, u"WSMAXIMIZED"), 2);
  EXPECT_EQ(GetEnumValue(kWindowState, u"other"), -1);
  EXPECT_EQ(u8(GetEnumName(kFontStyle, 3)), "fsStrikeOut");
  // bool is reported as an enumeration kind.
  EXPECT_EQ(PropType(&o, u"flag"), tkEnumeration);
  EXPECT_TRUE(IsPublishedProp(&o, u"Tag"));
  EXPECT_FALSE(IsStoredProp(&o, GetPropInfo(&o, u"hidden")));
  // Name reports not stored, since the component name travels in the header instead.
  EXPECT_FALSE(IsStoredProp(&o, GetPropInfo(&o, u"Name")));
}

// --- collections ---

class TCountingCollection : public TOwnedCollection {
 public:
  using TOwnedCollection::TOwnedCollection;
  std::vector<std::string> log;

 protected:
  // A null item means the whole collection changed and is logged as "all".
  void Update(TCollectionItem* item) override { log.push_back(item ? "item" : "all"); }
  void Notify(TCollectionItem*, TCollectionNotification a) override {
    log.push_back(a == cnAdded ? "added" : a == cnExtracting ? "extracting" : "deleting");
  }
};

TEST(TCollection, ItemsJoinLeaveMoveAndAssign) {
  TComponent owner(nullptr);
  owner.Name = u"Form1";
  TCountingCollection c(&owner, ItemClass<TPlace>());
  EXPECT_EQ(c.Owner(), &owner);
  auto* a = c.Add();
  auto* b = c.Add();
  // Each Add notifies cnAdded, then calls Update for the whole collection.
  EXPECT_EQ(c.log, (std::vector<std::string>{"added", "all", "added", "all"}));
  // IDs are handed out in sequence; moving b to index 0 does not change them, so the inserted item
  // gets ID 2.
  EXPECT_EQ(a->ID, 0);
  EXPECT_EQ(b->ID, 1);
  EXPECT_EQ(b->Index, 1);
  EXPECT_EQ(b->Collection, &c);
  b->Index = 0;
  EXPECT_EQ(c.GetItem(0), b);
  auto* i = c.Insert(1);
  EXPECT_EQ(c.GetItem(1), i);
  EXPECT_EQ(c.FindItemID(2), i);
  c.log.clear();
  c.Delete(1);
  // Delete notifies deleting, then extracting, then updates the whole collection.
  EXPECT_EQ(c.log, (std::vector<std::string>{"deleting", "extracting", "all"}));
  EXPECT_EQ(c.Count, 2);
  // Only indexes 0 and 1 exist after the delete.
  EXPECT_THROW(c.Delete(2), EListError);
  delete a;  // an item freed on its own leaves the collection
  EXPECT_EQ(c.Count, 1);
  c.log.clear();
  // BeginUpdate holds back Update, so two adds produce a single "all" at EndUpdate.
  c.BeginUpdate();
  c.Add();
  c.Add();
  c.EndUpdate();
  EXPECT_EQ(c.log, (std::vector<std::string>{"added", "added", "all"}));

  static_cast<TPlace*>(c.GetItem(0))->Id = "first";
  TCollection copy(ItemClass<TPlace>());
  copy.Add();
  // Assign replaces the existing item with copies made through TPlace::Assign: three items, not
  // four, and distinct objects.
  copy.Assign(&c);
  ASSERT_EQ(copy.Count, 3);
  EXPECT_EQ(static_cast<TPlace*>(copy.GetItem(0))->Id, AnsiString("first"));
  EXPECT_NE(copy.GetItem(0), c.GetItem(0));
  TStringList notACollection;
  // A source that is not a collection throws EConvertError.
  EXPECT_THROW(copy.Assign(&notACollection), EConvertError);
}

TEST(TCollection, NamePathFollowsTheOwner) {
  TOptions o;
  o.Name = u"Opts";
  auto* p = o.places.Add();
  new TPlace(&o.places);
  (void)p;
  TOwnedCollection owned(&o, ItemClass<TPlace>());
  // An owned collection reports its owner's name as its path.
  EXPECT_EQ(u8(owned.GetNamePath()), "Opts");
  TCollection plain(ItemClass<TPlace>());
  // An unowned collection's item is named by class name and index.
  EXPECT_EQ(u8(plain.Add()->GetNamePath()), "TCollection[0]");
}

}  // namespace
