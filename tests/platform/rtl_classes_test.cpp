/*
 * Exercises runtime-library behaviour: component ownership, naming, notification order and
 * construction hooks; property and event wrappers; string lists; memory and file streams; and date
 * and GUID helpers. TProbe writes each notification, load and destruction step as a tagged line
 * into a shared log vector, and the component tests compare that log with an exact expected order.
 * The stream tests use the StreamFiles fixture, which gives each test its own temporary directory
 * and hands out paths in it in Windows form through winsim.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <Classes.hpp>
#include <SysUtils.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "winsim.h"

namespace {

// Converts to UTF-8 so results compare against plain std::string literals and print readably when
// an expectation fails.
std::string u8(const UnicodeString& s) { return s.toUtf8(); }

// A component that records what it was told.
class TProbe : public TComponent {
 public:
  // The log vector is not owned and must outlive every probe that writes to it, since the
  // destructor still appends a line.
  TProbe(TComponent* owner, std::vector<std::string>* log, const char* tag) : TComponent(owner), log_(log), tag_(tag) {}
  // Runs before TComponent's own destructor, so the derived body's line is logged before anything
  // the base destructor triggers.
  ~TProbe() override { log_->push_back(std::string(tag_) + " destroyed"); }
  // The base handler runs first, then one line is logged as tag, insert or remove, and the other
  // component's Name; an unnamed component logs an empty name.
  void Notification(TComponent* c, TOperation op) override {
    TComponent::Notification(c, op);
    log_->push_back(std::string(tag_) + (op == opInsert ? " insert " : " remove ") + u8(c->Name()));
  }
  void Loaded() override {
    TComponent::Loaded();
    log_->push_back(std::string(tag_) + " loaded");
  }
  void BeforeDestruction() override {
    TComponent::BeforeDestruction();
    log_->push_back(std::string(tag_) + " before destruction");
  }

 private:
  // Shared by all probes in a test; the tests clear it before the step whose order they check.
  std::vector<std::string>* log_;
  // Only the pointer is kept, so it must point at storage that lives as long as the probe; every
  // caller passes a string literal.
  const char* tag_;
};

// Owned components are listed in insertion order, are found by name and are freed after the
// owner's own destructor body, last-added first.
TEST(TComponent, OwnerListsAndFreesOwnedComponentsLastFirst) {
  std::vector<std::string> log;
  auto* owner = new TProbe(nullptr, &log, "owner");
  auto* a = new TProbe(owner, &log, "a");
  a->Name = u"A";
  auto* b = new TProbe(owner, &log, "b");
  b->Name = u"B";
  EXPECT_EQ(owner->ComponentCount, 2);
  EXPECT_EQ(owner->Components[1], b);
  EXPECT_EQ(b->ComponentIndex, 1);
  EXPECT_EQ(a->Owner, owner);
  EXPECT_EQ(owner->FindComponent(u"b"), b);  // names compare case-insensitively
  EXPECT_EQ(owner->FindComponent(u"C"), nullptr);
  // Index 2 is one past the two owned components; the cast forces the indexed property to be read,
  // which raises EListError.
  EXPECT_THROW(static_cast<TComponent*>(owner->Components[2]), EListError);
  log.clear();
  // Free calls BeforeDestruction before the destructor runs, so each component logs its
  // before-destruction line right before its destroyed line: the owner first, then b, then a.
  owner->Free();
  std::vector<std::string> expected = {"owner before destruction", "owner destroyed", "b before destruction",
                                       "b destroyed",              "a before destruction", "a destroyed"};
  EXPECT_EQ(log, expected);
}

// The owner lives on the stack, so a is freed with it when the test ends; b starts with no owner.
TEST(TComponent, InsertAndRemoveNotifyTheOwnerAndItsComponents) {
  std::vector<std::string> log;
  TProbe owner(nullptr, &log, "owner");
  auto* a = new TProbe(&owner, &log, "a");
  log.clear();
  auto* b = new TProbe(nullptr, &log, "b");
  b->Name = u"B";
  // InsertComponent tells the owned components in list order, a and then the newly added b, and
  // finally the owner itself.
  owner.InsertComponent(b);
  // The inserted component is among those told.
  EXPECT_EQ(log, (std::vector<std::string>{"a insert B", "b insert B", "owner insert B"}));
  log.clear();
  // Removal notifies in the same order, b included, and only afterwards clears b's Owner and drops
  // it from the list.
  owner.RemoveComponent(b);
  EXPECT_EQ(log, (std::vector<std::string>{"a remove B", "b remove B", "owner remove B"}));
  EXPECT_EQ(b->Owner, nullptr);
  EXPECT_EQ(owner.ComponentCount, 1);
  // After RemoveComponent nothing owns b, so it must be deleted by hand.
  delete b;
  (void)a;
}

// With delete rather than Free no before-destruction line is logged, and the watcher's remove
// notification comes after the watched probe's own destructor line.
TEST(TComponent, FreeNotificationTellsTheWatcherBothWays) {
  std::vector<std::string> log;
  TProbe watcher(nullptr, &log, "watcher");
  auto* watched = new TProbe(nullptr, &log, "watched");
  watched->Name = u"W";
  watched->FreeNotification(&watcher);
  EXPECT_TRUE(watched->ComponentState().Contains(csFreeNotification));
  log.clear();
  delete watched;
  EXPECT_EQ(log, (std::vector<std::string>{"watched destroyed", "watcher remove W"}));

  // A removed free notification is not sent; a watcher that goes first is forgotten.
  auto* x = new TProbe(nullptr, &log, "x");
  x->FreeNotification(&watcher);
  // Removing the registration means deleting x sends nothing to the watcher.
  x->RemoveFreeNotification(&watcher);
  log.clear();
  delete x;
  EXPECT_EQ(log, (std::vector<std::string>{"x destroyed"}));
  auto* y = new TProbe(nullptr, &log, "y");
  {
    // shortLived is destroyed at the end of this block while y still lists it; y must forget it
    // then, or deleting y would notify a dead object.
    TProbe shortLived(nullptr, &log, "short");
    y->FreeNotification(&shortLived);
  }
  log.clear();
  delete y;
  EXPECT_EQ(log, (std::vector<std::string>{"y destroyed"}));
}

// A name must be an identifier: a letter or underscore first, then letters, digits or underscores,
// and unique among siblings ignoring case.
TEST(TComponent, NamesAreIdentifiersUniqueWithinTheOwner) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  a->Name = u"Button1";
  auto* b = new TComponent(&owner);
  // Only the case differs from a's name, which still counts as a duplicate within the same owner.
  EXPECT_THROW(b->Name = u"button1", EComponentError);
  EXPECT_THROW(b->Name = u"1abc", EComponentError);
  EXPECT_THROW(b->Name = u"a b", EComponentError);
  b->Name = u"_ok2";
  EXPECT_EQ(b->Name(), u"_ok2");
  b->Name = u"";  // empty is allowed, and many may be empty
  a->Name = u"BUTTON1";  // the same component may change the case of its own name
  EXPECT_EQ(a->Name(), u"BUTTON1");
  // c is unowned, so naming it Button1 succeeds; the clash appears only when it joins the owner,
  // where a is now BUTTON1.
  auto* c = new TComponent(nullptr);
  c->Name = u"Button1";
  // The failed insert leaves c without an owner, so the test still deletes it.
  EXPECT_THROW(owner.InsertComponent(c), EComponentError);
  EXPECT_EQ(c->Owner, nullptr);
  delete c;
  a->Tag = 42;
  EXPECT_EQ(a->Tag, 42);
}

// Loaded clears the csLoading flag that SetLoading set; TProbe's override calls the base, which
// does the clearing.
TEST(TComponent, DestroyingMarksOwnedComponentsAndLoadedClearsLoading) {
  std::vector<std::string> log;
  TProbe owner(nullptr, &log, "owner");
  auto* a = new TComponent(&owner);
  owner.SetLoading(true);
  EXPECT_TRUE(owner.ComponentState().Contains(csLoading));
  owner.Loaded();
  EXPECT_FALSE(owner.ComponentState().Contains(csLoading));
  // Destroying and SetDesigning both pass their state flag down to owned components, here to a.
  owner.Destroying();
  EXPECT_TRUE(a->ComponentState().Contains(csDestroying));
  owner.SetDesigning(true);
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
}

// Construct<T> runs AfterConstruction only after the most-derived constructor body, so the hook
// sees value already set to 7, not 0.
TEST(TComponent, ConstructRunsAfterConstructionAfterTheLastConstructor) {
  struct TLate : TComponent {
    int valueAtHook = -1;
    int value = 0;
    TLate() : TComponent(nullptr) { value = 7; }
    void AfterConstruction() override { valueAtHook = value; }
  };
  TLate* l = Construct<TLate>();
  EXPECT_EQ(l->valueAtHook, 7);
  // FreeAndNil frees the object and sets the pointer to nullptr.
  FreeAndNil(l);
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(TComponent(nullptr).ClassName(), u"TComponent");
}

// Assign between unrelated classes raises EConvertError whose message names the source class
// first, then the target.
TEST(TPersistent, AssignOfUnrelatedClassesRaises) {
  TStringList list;
  TComponent comp(nullptr);
  try {
    list.Assign(&comp);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(u8(e.Message()), "Cannot assign a TComponent to a TStringList");
  }
}

// TNotifyEvent wraps any callable taking a TObject*, here a lambda forwarding to a member; a
// default-constructed one tests false.
TEST(TNotifyEvent, ClosuresBindMembersAndLambdas) {
  struct TForm1 {
    int clicks = 0;
    void ButtonClick(TObject*) { ++clicks; }
  } form;
  TNotifyEvent ev = [&form](TObject* s) { form.ButtonClick(s); };
  ev(nullptr);
  TNotifyEvent none;
  EXPECT_FALSE(none);
  EXPECT_EQ(form.clicks, 1);
}

// Property wrappers forward ==, != and + on either side to the underlying String, Name() reads the
// value itself, and Tag supports += and *.
TEST(Property, ForwardsOperatorsToValues) {
  TComponent c(nullptr);
  c.Name = u"Abc";
  EXPECT_TRUE(c.Name == u"Abc");
  EXPECT_TRUE(u"Abc" == c.Name);
  EXPECT_TRUE(c.Name != String(u"x"));
  EXPECT_EQ(u8(c.Name + u"d"), "Abcd");
  EXPECT_EQ(u8(String(u"<") + c.Name), "<Abc");
  EXPECT_EQ(c.Name().Length(), 3);
  c.Tag = 1;
  c.Tag += 4;
  EXPECT_EQ(c.Tag * 2, 10);
  TComponent d(nullptr);
  // Assigning one property to another copies the current value, 1 + 4 = 5.
  d.Tag = c.Tag;
  EXPECT_EQ(d.Tag, 5);
}

// --- string lists ---

std::vector<std::string> items(const TStrings& l) {
  // Collects the items in index order as UTF-8 strings so a whole list can be compared at once.
  std::vector<std::string> v;
  for (int i = 0; i < l.Count; ++i) v.push_back(u8(l[i]));
  return v;
}

// Add returns the new index, Insert shifts later items up, and out-of-range indexes raise
// EStringListError with the index in the message.
TEST(TStringList, AddInsertDeleteAndBounds) {
  TStringList l;
  EXPECT_EQ(l.Add(u"b"), 0);
  l.Insert(0, u"a");
  l.Add(u"c");
  // With items a, b, c, deleting index 1 removes b.
  l.Delete(1);
  EXPECT_EQ(items(l), (std::vector<std::string>{"a", "c"}));
  l.Strings[1] = u"C";
  EXPECT_EQ(u8(l.Strings[1]), "C");
  EXPECT_EQ(l.IndexOf(u"c"), 1);  // case-insensitive by default
  EXPECT_EQ(l.IndexOf(u"zz"), -1);
  try {
    l.Delete(5);
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(u8(e.Message()), "List index out of bounds (5)");
  }
  // Index 3 is past Count 2, so Insert raises; the -1 read goes through a cast to force the
  // property read.
  EXPECT_THROW(l.Insert(3, u"x"), EStringListError);
  EXPECT_THROW(static_cast<String>(l.Strings[-1]), EStringListError);
  // Each item has an object slot beside its string; IndexOfObject looks up by pointer.
  TObject marker;
  l.Objects[0] = &marker;
  EXPECT_EQ(l.Objects[0], &marker);
  EXPECT_EQ(l.IndexOfObject(&marker), 0);
  l.Clear();
  EXPECT_EQ(l.Count, 0);
}

// A sorted list compares ignoring case, so banana and Banana are equal; Duplicates decides whether
// the second is dropped, kept or refused.
TEST(TStringList, SortedListsAndDuplicates) {
  struct Case {
    TDuplicates dup;
    std::vector<std::string> expected;
    bool raises;
  } cases[] = {
      {dupIgnore, {"apple", "Banana", "cherry"}, false},
      {dupAccept, {"apple", "banana", "Banana", "cherry"}, false},  // an equal string goes before
      {dupError, {"apple", "Banana", "cherry"}, true},
  };
  for (const auto& c : cases) {
    TStringList l;
    l.Sorted = true;
    l.Duplicates = c.dup;
    l.Add(u"cherry");
    l.Add(u"Banana");
    l.Add(u"apple");
    if (c.raises)
      EXPECT_THROW(l.Add(u"banana"), EStringListError);
    else
      l.Add(u"banana");
    EXPECT_EQ(items(l), c.expected) << c.dup;
    // Insert at a given index would break the sort order, so a sorted list refuses it.
    EXPECT_THROW(l.Insert(0, u"x"), EStringListError);
    int at = -1;
    EXPECT_TRUE(l.Find(u"BANANA", at));
    EXPECT_EQ(at, 1);  // the first equal one
    EXPECT_FALSE(l.Find(u"blueberry", at));
    // When not found, the index is where the item would go: before cherry, at 3 with the extra
    // banana and at 2 without it.
    EXPECT_EQ(at, c.dup == dupAccept ? 3 : 2);
  }
  TStringList l;
  l.CommaText = u"b,a,c";
  l.Sorted = true;  // turning sorting on sorts
  EXPECT_EQ(items(l), (std::vector<std::string>{"a", "b", "c"}));
}

// Text splits at CRLF, LF or a lone CR; a trailing line end adds no empty item, but reading Text
// back puts CRLF after every item, the last included.
TEST(TStringList, TextSplitsAtEveryLineEndAndJoinsWithCrLf) {
  TStringList l;
  l.Text = u"one\r\ntwo\nthree\rfour\r\n";
  EXPECT_EQ(items(l), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_EQ(u8(l.Text), "one\r\ntwo\r\nthree\r\nfour\r\n");
  // An empty line between two line ends stays as an empty item.
  l.Text = u"a\r\n\r\nb";
  EXPECT_EQ(items(l), (std::vector<std::string>{"a", "", "b"}));
  l.Text = u"";
  EXPECT_EQ(l.Count, 0);
}

// An item containing a space, quote or comma is wrapped in double quotes with inner quotes
// doubled; a lone empty item is written as a pair of quotes, while an empty item between others
// stays bare.
TEST(TStringList, CommaTextQuotesWhatNeedsIt) {
  struct Case {
    std::vector<std::u16string> in;
    const char* text;
  } cases[] = {
      {{u"a", u"b"}, "a,b"},
      {{u"a b", u"c"}, "\"a b\",c"},
      {{u"say \"hi\"", u"x,y"}, "\"say \"\"hi\"\"\",\"x,y\""},
      {{u""}, "\"\""},
      {{u"a", u"", u"c"}, "a,,c"},
  };
  for (const auto& c : cases) {
    TStringList l;
    for (const auto& s : c.in) l.Add(String(s));
    EXPECT_EQ(u8(l.CommaText), c.text);
    // Each case is read back from its own CommaText and must give the same items.
    TStringList back;
    back.CommaText = l.CommaText;
    EXPECT_EQ(items(back), items(l)) << c.text;
  }
  TStringList l;
  l.CommaText = u"  a   b,c ,\"d e\"";  // unquoted blanks separate too
  EXPECT_EQ(items(l), (std::vector<std::string>{"a", "b", "c", "d e"}));
  // With StrictDelimiter only the semicolon splits, so the blank inside a b stays part of the
  // item.
  l.Delimiter = u';';
  l.StrictDelimiter = true;
  l.DelimitedText = u"a b;c";
  EXPECT_EQ(items(l), (std::vector<std::string>{"a b", "c"}));
}

// Values looks names up ignoring case and gives an empty string for a missing name; Names gives an
// empty string for a line without an equals sign.
TEST(TStringList, NamesAndValues) {
  TStringList l;
  l.Add(u"Width=10");
  l.Add(u"plain");
  // Setting a name that is not present appends Height=20 as item 2.
  l.Values[u"Height"] = u"20";
  EXPECT_EQ(u8(l.Values[u"width"]), "10");
  EXPECT_EQ(u8(l.Values[u"Height"]), "20");
  EXPECT_EQ(u8(l.Values[u"missing"]), "");
  EXPECT_EQ(u8(l.Names[0]), "Width");
  EXPECT_EQ(u8(l.Names[1]), "");
  EXPECT_EQ(u8(l.ValueFromIndex[2]), "20");
  // Setting an existing name rewrites its line in place, keeping the name's original spelling.
  l.Values[u"Width"] = u"11";
  EXPECT_EQ(u8(l[0]), "Width=11");
  l.Values[u"Width"] = u"";  // an empty value removes the line
  EXPECT_EQ(l.IndexOfName(u"Width"), -1);
  EXPECT_EQ(l.Count, 2);
}

// Outside an update each change fires OnChange; inside nested BeginUpdate calls nothing fires
// until the outermost EndUpdate, which fires once.
TEST(TStringList, OnChangeOncePerUpdate) {
  TStringList l;
  int changing = 0, changed = 0;
  l.OnChanging = [&](TObject*) { ++changing; };
  l.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &l);
    ++changed;
  };
  l.Add(u"a");
  EXPECT_EQ(changed, 1);
  l.BeginUpdate();
  l.Add(u"b");
  l.BeginUpdate();
  l.Delete(0);
  l.EndUpdate();
  EXPECT_EQ(changed, 1);
  l.EndUpdate();
  EXPECT_EQ(changed, 2);
  // OnChanging has fired twice in all: once for the first Add and once for the update as a whole.
  EXPECT_EQ(changing, 2);
  l.Text = u"x\ny\nz";  // one change for the whole text
  EXPECT_EQ(changed, 3);
}

// Assign replaces b's old contents and copies the object pointers, so both lists point at the same
// o.
TEST(TStringList, AssignCopiesStringsAndObjects) {
  TStringList a, b;
  TObject o;
  a.AddObject(u"x", &o);
  a.Add(u"y");
  b.Add(u"old");
  b.Assign(&a);
  EXPECT_EQ(items(b), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(b.Objects[0], &o);
  EXPECT_TRUE(a.Equals(&b));
  b.Exchange(0, 1);
  EXPECT_EQ(items(b), (std::vector<std::string>{"y", "x"}));
  // Move takes the item at index 0 and puts it at index 1, undoing the exchange.
  b.Move(0, 1);
  EXPECT_EQ(items(b), (std::vector<std::string>{"x", "y"}));
}

// A list built with true owns its objects: Delete frees the object of the removed item and
// destroying the list frees the rest; alive is static so the local struct can reach it.
TEST(TStringList, OwnsObjectsFreesThem) {
  static int alive = 0;
  struct TCounted : TObject {
    TCounted() { ++alive; }
    ~TCounted() override { --alive; }
  };
  {
    TStringList l(true);
    l.AddObject(u"a", new TCounted);
    l.AddObject(u"b", new TCounted);
    l.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

// --- streams ---

class StreamFiles : public ::testing::Test {
 protected:
  // The directory name holds the process id and test name, so parallel runs and separate tests
  // never share files.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("rtl_streams_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Maps a file in the test directory to the Windows-style path the stream classes take.
  String win(const std::string& name) const { return String(winsim::toWindowsPath((dir_ / name).string())); }
  std::filesystem::path dir_;
};

// Read returns what is actually there: from position 1 of 5 bytes it gives 4 even though 8 were
// asked for, and the zeroed buffer ends the string.
TEST(TMemoryStream, WriteReadSeekAndSize) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Size, 5);
  EXPECT_EQ(m.Position, 5);
  m.Position = 1;
  char buf[8] = {};
  EXPECT_EQ(m.Read(buf, 8), 4);
  EXPECT_STREQ(buf, "ello");
  // Position 10 on a 5-byte stream, then one byte written, gives Size 11, with bytes 5 to 9 zero.
  m.Position = 10;  // writing past the end fills the gap with zeros
  m.WriteBuffer("!", 1);
  EXPECT_EQ(m.Size, 11);
  EXPECT_EQ(static_cast<const char*>(m.Memory())[7], '\0');
  m.Seek(-1, soEnd);
  EXPECT_EQ(m.Position, 10);
  m.Position = 0;
  char big[20];
  // ReadBuffer needs all 20 bytes but only 11 exist, so it raises EReadError rather than returning
  // a short count.
  EXPECT_THROW(m.ReadBuffer(big, 20), EReadError);
  // Shrinking below Position pulls Position back to the new end.
  m.Size = 2;
  EXPECT_EQ(m.Position, 2);
  m.Clear();
  EXPECT_EQ(m.Size, 0);
  EXPECT_EQ(m.Memory(), nullptr);
}

// Growing from a few bytes to megabytes keeps what was written; bytes between the end and a
// write or size beyond it read as zeros, also where the stream held bytes before it shrank.
TEST(TMemoryStream, GrowsShrinksAndGrowsAgainKeepingContentAndZeroGaps) {
  TMemoryStream m;
  std::string expected;
  // An ASSERT inside the lambda returns from the lambda only, so the test goes on to its next
  // step.
  auto check = [&](const char* step) {
    ASSERT_EQ(m.Size, static_cast<std::int64_t>(expected.size())) << step;
    EXPECT_TRUE(expected.empty() || std::memcmp(m.Memory(), expected.data(), expected.size()) == 0) << step;
  };
  // Mirrors each write into expected, zero-filling up to the write's start when it lands past the
  // current end.
  auto writeAt = [&](std::size_t at, const std::string& s) {
    m.Position = static_cast<std::int64_t>(at);
    m.WriteBuffer(s.data(), static_cast<int>(s.size()));
    if (expected.size() < at + s.size()) expected.resize(at + s.size(), '\0');
    expected.replace(at, s.size(), s);
  };
  std::string piece(4096, ' ');
  // 2300 pieces of 4096 bytes make 9,420,800 bytes; each piece starts the alphabet at a different
  // letter, so misplaced blocks would show.
  for (std::size_t i = 0; i < 2300; ++i) {  // about 9 MiB, in pieces that differ
    for (std::size_t k = 0; k < piece.size(); ++k) piece[k] = static_cast<char>('a' + (i + k) % 26);
    writeAt(expected.size(), piece);
  }
  check("grown to megabytes");
  m.Size = 100;
  expected.resize(100);
  check("shrunk");
  // 5 << 20 is 5,242,880; bytes 100 up to there held data before the shrink and must now read as
  // zeros.
  writeAt(5u << 20, "after a gap");
  check("written beyond the end: the gap reads as zeros");
  // Growing through Size adds 3,000,000 zero bytes, again over memory that may have held data
  // before.
  m.Size = static_cast<std::int64_t>(expected.size() + 3000000);
  expected.resize(expected.size() + 3000000, '\0');
  check("sized up");
  writeAt(7, "inside");
  check("written inside");
  m.Clear();
  expected.clear();
  check("cleared");
  writeAt(0, "again");
  check("written after clearing");
}

TEST_F(StreamFiles, MemoryStreamFileRoundTripAndCopyFrom) {
  TMemoryStream m;
  // The embedded NUL at index 5 shows the save and load treat the data as bytes, not as a C
  // string.
  std::string data(100000, 'x');
  data[5] = '\0';
  m.WriteBuffer(data.data(), static_cast<int>(data.size()));
  m.SaveToFile(win("blob.bin"));
  TMemoryStream back;
  back.LoadFromFile(win("blob.bin"));
  ASSERT_EQ(back.Size, static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(std::string(static_cast<const char*>(back.Memory()), data.size()), data);
  TBytesStream copy;
  // A count of 0 copies the whole source stream, here all 100000 bytes.
  EXPECT_EQ(copy.CopyFrom(&back, 0), static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(copy.Bytes().size(), data.size());
}

// fmCreate creates and truncates, fmOpenReadWrite keeps the contents, and a stream opened with
// fmOpenRead refuses writes with EWriteError.
TEST_F(StreamFiles, FileStreamModesAndErrors) {
  {
    TFileStream f(win("a.txt"), fmCreate);
    f.WriteBuffer("abc", 3);
    EXPECT_EQ(u8(f.FileName), u8(win("a.txt")));
  }
  {
    TFileStream f(win("a.txt"), fmOpenReadWrite);
    f.Seek(0, soEnd);
    f.WriteBuffer("d", 1);
    EXPECT_EQ(f.Size, 4);
  }
  {
    TFileStream f(win("a.txt"), fmOpenRead);
    char buf[4];
    f.ReadBuffer(buf, 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
  }
  try {
    TFileStream f(win("missing.txt"), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(u8(e.Message()), "Cannot open file \"" + u8(win("missing.txt")) + "\". The system cannot find the file specified");
  }
  try {
    // A file in a directory that does not exist cannot be created; only part of the message is
    // checked.
    TFileStream f(win("no\\such\\dir.txt"), fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_NE(u8(e.Message()).find("Cannot create file"), std::string::npos);
  }
  // The directory itself cannot be created as a file.
  EXPECT_THROW(TFileStream(String(winsim::toWindowsPath(dir_.string())), fmCreate), EFCreateError);
  // A read-only file is neither replaced nor written, for root too; it is still read.
  std::filesystem::permissions(dir_ / "a.txt", std::filesystem::perms::owner_read | std::filesystem::perms::group_read,
                               std::filesystem::perm_options::replace);
  // Each writing mode on the read-only file raises an EStreamError whose message contains Access
  // is denied.
  for (Word mode : {Word(fmCreate), Word(fmOpenWrite), Word(fmOpenReadWrite)}) {
    try {
      TFileStream f(win("a.txt"), mode);
      ADD_FAILURE() << mode;
    } catch (const EStreamError& e) {
      EXPECT_NE(u8(e.Message()).find("Access is denied"), std::string::npos) << mode;
    }
  }
  TFileStream kept(win("a.txt"), fmOpenRead);
  EXPECT_EQ(kept.Size, 4);
}

// A file past what 32 bits hold (3 GiB, sparse) in the 32-bit build too: found, opened, sought
// to its end, read and written there.
TEST_F(StreamFiles, AFileOfThreeGibibytesIsFoundSoughtReadAndWritten) {
  // 3 << 30 is 3,221,225,472 bytes, beyond the signed 32-bit limit of 2,147,483,647; only the last
  // 4 bytes are written, so the file stays sparse.
  constexpr std::int64_t kSize = 3LL << 30;
  const std::string host = (dir_ / "big.bin").string();
  const int fd = ::open64(host.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite64(fd, "tail", 4, kSize - 4), 4);
  ::close(fd);
  EXPECT_TRUE(FileExists(win("big.bin")));
  EXPECT_FALSE(DirectoryExists(win("big.bin")));
  TFileStream f(win("big.bin"), fmOpenReadWrite);
  EXPECT_EQ(f.Size, kSize);
  EXPECT_EQ(f.Seek(-4, soEnd), kSize - 4);
  char b[4];
  f.ReadBuffer(b, 4);
  EXPECT_EQ(std::string(b, 4), "tail");
  f.Seek(-4, soEnd);
  f.WriteBuffer("TAIL", 4);
  // SetSize grows the file by one byte, so the TAIL written just before now sits 5 bytes from the
  // end.
  f.SetSize(kSize + 1);
  EXPECT_EQ(f.Size, kSize + 1);
  f.Seek(-5, soEnd);
  f.ReadBuffer(b, 4);
  EXPECT_EQ(std::string(b, 4), "TAIL");
}

// Each case opens the file with first, tries second in a nested scope that closes it at once, and
// checks whether second could open.
TEST_F(StreamFiles, ShareModesAmongOpenFiles) {
  { TFileStream f(win("s.txt"), fmCreate); }
  struct Case {
    Word first, second;
    bool opens;
  } cases[] = {
      {fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
      {fmOpenRead | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
      {fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
      {fmOpenRead | fmShareDenyNone, fmOpenWrite | fmShareDenyNone, true},
      {fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
      {fmCreate, fmOpenRead | fmShareDenyNone, false},
  };
  // first closes at the end of each pass, so no case sees an earlier case's handle.
  for (const auto& c : cases) {
    TFileStream first(win("s.txt"), c.first);
    bool opened = true;
    try {
      TFileStream second(win("s.txt"), c.second);
    } catch (const EFOpenError&) {
      opened = false;
    }
    EXPECT_EQ(opened, c.opens) << std::hex << c.first << " then " << c.second;
  }
  TFileStream again(win("s.txt"), fmOpenReadWrite | fmShareExclusive);  // all closed again
}

// SaveToFile writes UTF-8 without a BOM and ends every line, the last included, with CRLF.
TEST_F(StreamFiles, StringListFilesAreUtf8AndReadAnsiAndBom) {
  TStringList l;
  l.Add(u"\u0160koda");
  l.Add(u"x");
  l.SaveToFile(win("l.txt"));
  std::ifstream in(dir_ / "l.txt", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(raw, "\xC5\xA0koda\r\nx\r\n");
  struct Case {
    std::string bytes;
    std::u16string first;
  } cases[] = {
      {"\xEF\xBB\xBF\xC5\xA0x\n", u"\u0160x"},
      {"\x8ax\n", u"\u0160x"},  // not UTF-8: ANSI
      {std::string("\xFF\xFE\x60\x01x\0", 6), u"\u0160x"},
  };
  // Every case has a single line ending in LF and must load as one item whose text is the same in
  // all three encodings.
  for (const auto& c : cases) {
    std::ofstream(dir_ / "in.txt", std::ios::binary) << c.bytes;
    TStringList r;
    r.LoadFromFile(win("in.txt"));
    ASSERT_EQ(r.Count, 1);
    EXPECT_EQ(r[0].str(), c.first);
  }
  TStringList r;
  EXPECT_THROW(r.LoadFromFile(win("none.txt")), EFOpenError);
}

// --- dates and GUIDs ---

TEST(TDateTime, EncodeDecodeAroundTheEpoch) {
  // Val counts days from 1899-12-30, so the day before is -1, and 1900-01-01 is 2.
  struct Case {
    unsigned short y, m, d;
    double days;
  } cases[] = {
      {1899, 12, 30, 0}, {1899, 12, 29, -1}, {1900, 1, 1, 2}, {2000, 2, 29, 36585}, {2026, 12, 15, 46371}, {1, 1, 1, -693593},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d).Val, c.days) << c.y << "-" << c.m << "-" << c.d;
    unsigned short y, m, d;
    // Before the epoch the time of day is subtracted.
    DecodeDate(TDateTime(c.days < 0 ? c.days - 0.75 : c.days + 0.75), y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
  // EncodeDate refuses February 29 in the non-leap year 2001 and a thirteenth month, raising
  // EConvertError.
  EXPECT_THROW(EncodeDate(2001, 2, 29), EConvertError);
  EXPECT_THROW(EncodeDate(2001, 13, 1), EConvertError);
  TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 5, 600);
  unsigned short h, mi, s, ms;
  DecodeTime(t, h, mi, s, ms);
  // Packs the parts into one number so a single comparison checks them all: 13:04:05.600 gives
  // 130405600.
  EXPECT_EQ(h * 10000000 + mi * 100000 + s * 1000 + ms, 130405600);
  // Sunday counts as 1, so Tuesday is 3.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);  // a Tuesday
  // Before the epoch the fraction still counts the time forward.
  DecodeTime(TDateTime(-1.25), h, mi, s, ms);
  // -1.25 is day -1 with a fraction of 0.25 of a day, which is 6 hours.
  EXPECT_EQ(h, 6);
}

// One fixed date and time is formatted with each pattern; m means minutes when it follows h, and c
// gives the default date and time.
TEST(TDateTime, FormatDateTimePatterns) {
  TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 5, 7);
  struct Case {
    const char16_t* format;
    const char* text;
  } cases[] = {
      {u"yyyy-mm-dd hh:nn:ss", "2024-03-05 13:04:05"},
      {u"d.m.yy", "5.3.24"},
      {u"dd/mm/yyyy", "05-03-2024"},  // '/' is the date separator
      {u"hh:mm", "13:04"},            // m after h is minutes
      {u"mmm mmmm ddd dddd", "Mar March Tue Tuesday"},
      {u"h:nn am/pm", "1:04 pm"},
      {u"zzz", "007"},
      {u"yyyymmdd'T'hhnnss", "20240305T130405"},
      {u"\"at\" hh", "at 13"},
      {u"c", "2024-03-05 13:04:05"},
  };
  for (const auto& c : cases) EXPECT_EQ(u8(FormatDateTime(c.format, t)), c.text) << u8(c.format);
  EXPECT_EQ(u8(DateToStr(t)), "2024-03-05");
  TDateTime back;
  ASSERT_TRUE(TryStrToDate(u"2024-03-05", back));
  EXPECT_EQ(back.Val, EncodeDate(2024, 3, 5).Val);
  // February 30 does not exist, so parsing fails instead of rolling over into March.
  EXPECT_FALSE(TryStrToDate(u"2024-02-30", back));
  EXPECT_FALSE(TryStrToDate(u"yesterday", back));
  EXPECT_THROW(StrToDate(u"1.2"), EConvertError);
  TFormatSettings dmy;
  dmy.ShortDateFormat = u"dd.mm.yyyy";
  // The format settings' dd.mm.yyyy order is used, and the two-digit year 24 is read as 2024.
  ASSERT_TRUE(TryStrToDate(u"05.03.24", back, dmy));
  EXPECT_EQ(back.Val, EncodeDate(2024, 3, 5).Val);
}

// Now shares today's date and adds the time, so it lies between Date and one day later; the small
// margin allows for rounding.
TEST(TDateTime, NowIsTodayPlusTime) {
  TDateTime n = Now();
  TDateTime d = Date();
  EXPECT_GE(n.Val, d.Val);
  EXPECT_LT(n.Val - d.Val, 1.0 + 1e-6);
  EXPECT_GT(d.Val, EncodeDate(2020, 1, 1).Val);
}

// Two GUIDs made in a row must differ; the text form has 38 characters, 32 hex digits, 4 dashes
// and 2 braces.
TEST(TGUID, CreateFormatsAndParses) {
  TGUID a, b;
  EXPECT_EQ(CreateGUID(a), 0);
  CreateGUID(b);
  EXPECT_FALSE(a == b);
  String text = GUIDToString(a);
  ASSERT_EQ(text.Length(), 38);
  // String indexes start at 1, so index 1 is the opening brace and index 16 is the first digit of
  // the third group, the version.
  EXPECT_EQ(text[1], u'{');
  EXPECT_EQ(text[16], u'4');  // version 4
  EXPECT_TRUE(StringToGUID(text) == a);
  // Parsing accepts lowercase hex as well.
  EXPECT_TRUE(StringToGUID(text.LowerCase()) == a);
  TGUID g = StringToGUID(u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(g.D1, 0x01234567u);
  EXPECT_EQ(g.D2, 0x89ABu);
  EXPECT_EQ(g.D4[7], 0xEF);
  EXPECT_EQ(u8(GUIDToString(g)), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
  // Each of these is refused: empty text, no braces, a non-hex G, and a dash one place too early.
  for (const char16_t* bad : {u"", u"01234567-89AB-CDEF-0123-456789ABCDEF", u"{01234567-89AB-CDEF-0123-456789ABCDEG}",
                              u"{0123456-789AB-CDEF-0123-456789ABCDEF}"})
    EXPECT_THROW(StringToGUID(bad), EConvertError) << u8(bad);
}

}  // namespace
