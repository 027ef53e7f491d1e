/*
 * Tests the XML settings component from mx_config.h through TOptions, a test component whose
 * construction loads its file and whose Free saves it. The fixture's written() runs one whole life
 * (construct, change, Free) and returns the bytes left on disk, while loaded() constructs again to
 * read them back; each round trip is therefore a save followed by a reload. The tests cover
 * byte-exact output, kind numbers chosen by value, lenient reading, skipping of unknown or
 * mistyped properties, backups of damaged or locked files, and saving through a temporary file.
 * TearDown puts the global decimal separator back because one test changes it.
 */
#include <gtest/gtest.h>

#include <Classes.hpp>
#include <SysUtils.hpp>
#include <TypInfo.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/base/mx_config.h"
#include "config_component.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The kind number of a float: the platform's float in the 32-bit build, a double otherwise.
const std::string kFloatType = sizeof(void*) == 4 ? "5" : "21";

// The two blanks before encoding are part of the expected bytes, and every expected file starts
// with this exact line.
const std::string kDeclaration = "<?xml version=\"1.0\"  encoding=\"none\"?>\n";
// The file of a component whose every property has its declared default.
const std::string kDefaults = kDeclaration +
                              "\n<Object>\n"
                              "   <Property Name=\"parts\" Type=\"14\">\n"
                              "      <Items>\n"
                              "      </Items>\n"
                              "   </Property>\n"
                              "</Object>";

class Config : public ::testing::Test {
 protected:
  // FloatsUseAPointUnderAnyDecimalSeparator sets ',' globally, so every test ends by restoring
  // '.', even one that fails midway.
  void TearDown() override { FormatSettings.DecimalSeparator = u'.'; }
  // Maps a file name inside this test's temporary folder to the platform path that the component
  // is given.
  std::u16string path(const std::string& name = "settings.xml") const { return dir.win(name); }

  // Runs the whole life of a component: construction loads, Free saves.
  template <class Change>
  std::string written(Change change, const std::string& name = "settings.xml") {
    // Free is what saves, so the file is read only after it, and the bytes returned are exactly
    // what this run wrote.
    TOptions* o = Construct<TOptions>(path(name));
    change(*o);
    o->Free();
    return dir.get(name);
  }
  std::string written() {
    return written([](TOptions&) {});
  }
  // A component that has read the file as it stands.
  std::unique_ptr<TOptions, TObjectFree> loaded(const std::string& name = "settings.xml") {
    // The pointer frees through TObjectFree, so dropping a loaded component saves its file as
    // well. MalformedFileIsKeptAsBackupAndTheDefaultsAreUsed relies on this at the end of its
    // inner block.
    return std::unique_ptr<TOptions, TObjectFree>(Construct<TOptions>(path(name)));
  }

  // All files the tests read and write live in this folder.
  TempDir dir{"mxconfig"};
};

// Only values differing from the defaults are written, in declaration order. Name goes on the
// Object element, and the five XML special characters are escaped. The AnsiString is stored as
// UTF-8 and comes back in its single-byte form; the list is nested under list.Strings, and the
// collection is written as one Item per part.
TEST_F(Config, FileIsWrittenByteForByteAndReadsBackEqual) {
  std::string file = written([](TOptions& o) {
    o.Name = u"cfg";
    o.Tag = 7;
    o.flag = false;
    o.count = 300;
    o.shade = shRed;
    o.shades = TShades{shRed, shBlue};
    o.ratio = 2.5;
    o.text = u"a<b & \"c\" 'd' >";
    o.ansi = AnsiString(u"\u0141\u00f3d\u017a");
    o.list->Add(u"x");
    o.list->Add(u"y");
    auto* one = static_cast<TPart*>(o.parts->Add());
    one->label = "one";
    one->size = 100000;
    // The second part is left at its defaults, yet its Item still holds a size of kind 2 and value
    // 0. Only the empty label is left out.
    o.parts->Add();
  });
  EXPECT_EQ(file, kDeclaration +
                      "\n<Object Name=\"cfg\">\n"
                      "   <Property Name=\"Tag\" Type=\"2\">7</Property>\n"
                      "   <Property Name=\"flag\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"count\" Type=\"3\">300</Property>\n"
                      "   <Property Name=\"shade\" Type=\"7\">shRed</Property>\n"
                      "   <Property Name=\"shades\" Type=\"11\">shRed, shBlue</Property>\n"
                      "   <Property Name=\"ratio\" Type=\"" + kFloatType + "\">2.5</Property>\n"
                      "   <Property Name=\"text\" Type=\"6\">a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;</Property>\n"
                      "   <Property Name=\"ansi\" Type=\"18\">\xc5\x81\xc3\xb3" "d\xc5\xba</Property>\n"
                      "   <Property Name=\"list.Strings\" Type=\"1\">\n"
                      "      <Property Type=\"6\">x</Property>\n"
                      "      <Property Type=\"6\">y</Property>\n"
                      "   </Property>\n"
                      "   <Property Name=\"parts\" Type=\"14\">\n"
                      "      <Items>\n"
                      "         <Item>\n"
                      "            <Property Name=\"label\" Type=\"6\">one</Property>\n"
                      "            <Property Name=\"size\" Type=\"4\">100000</Property>\n"
                      "         </Item>\n"
                      "         <Item>\n"
                      "            <Property Name=\"size\" Type=\"2\">0</Property>\n"
                      "         </Item>\n"
                      "      </Items>\n"
                      "   </Property>\n"
                      "</Object>");

  // Reading back restores every value, including both collection items, and the after-load hook
  // runs exactly once.
  auto o = loaded();
  EXPECT_EQ(o->Name(), u"cfg");
  EXPECT_EQ(o->Tag(), 7);
  EXPECT_FALSE(o->flag);
  EXPECT_EQ(o->count, 300);
  EXPECT_EQ(o->shade, shRed);
  EXPECT_TRUE(o->shades == (TShades{shRed, shBlue}));
  EXPECT_EQ(o->ratio, 2.5);
  EXPECT_EQ(o->text, u"a<b & \"c\" 'd' >");
  EXPECT_EQ(o->ansi.str(), "\xa3\xf3" "d\x9f");
  ASSERT_EQ(o->list->Count, 2);
  EXPECT_EQ(o->list->Strings[1](), u"y");
  ASSERT_EQ(o->parts->Count, 2);
  EXPECT_EQ(static_cast<TPart*>(o->parts->Items[0]())->label.str(), "one");
  EXPECT_EQ(static_cast<TPart*>(o->parts->Items[0]())->size, 100000);
  EXPECT_EQ(static_cast<TPart*>(o->parts->Items[1]())->size, 0);
  EXPECT_EQ(o->afterLoads, 1);
}

TEST_F(Config, DefaultsAreLeftOutAndAnEmptyCollectionKeepsItsItemsElement) {
  // In a file of defaults only parts appears, and even empty it keeps its Items element.
  EXPECT_EQ(written(), kDefaults);
  // A file without a property leaves the value the constructor gave.
  dir.put("settings.xml", kDeclaration + "\n<Object>\n</Object>");
  auto o = loaded();
  EXPECT_TRUE(o->flag);
  EXPECT_EQ(o->count, 8);
  EXPECT_EQ(o->shade, shBlue);
  EXPECT_EQ(o->afterLoads, 1);
}

TEST_F(Config, EmptyListIsALineFeedAndIndentation) {
  // An empty list is written as its opening tag, a line feed, the indentation and its closing tag.
  // Reading that form back still reaches the code that sets marksRead.
  std::string file = written([](TOptions& o) { o.writeMarks = true; });
  EXPECT_NE(file.find("   <Property Name=\"marks\" Type=\"1\">\n   </Property>\n"), std::string::npos) << file;
  EXPECT_TRUE(loaded()->marksRead);
}

// Strings: the kind follows the text, escapes and line ends survive the round trip.
TEST_F(Config, StringKindsAndTextsRoundTrip) {
  // The kind follows the text: the 300-character text takes 12, and the text with non-ASCII
  // characters takes 18. CR LF pairs are stored as LF and read back as CR LF, and leading blanks
  // are kept.
  struct Case {
    std::u16string value;
    std::string type;
    std::string stored;  // the bytes between the tags
  } cases[] = {
      {u"plain", "6", "plain"},
      {std::u16string(300, u'a'), "12", std::string(300, 'a')},
      {u"line one\r\nline two\r\n", "6", "line one\nline two\n"},
      {u"   three blanks first", "6", "   three blanks first"},
      {u"\u0105 and \u20ac", "18", "\xc4\x85 and \xe2\x82\xac"},
      {u"<&>\"'", "6", "&lt;&amp;&gt;&quot;&apos;"},
  };
  for (const Case& c : cases) {
    std::string file = written([&](TOptions& o) { o.text = c.value; });
    std::string line = "<Property Name=\"text\" Type=\"" + c.type + "\">" + c.stored + "</Property>\n";
    EXPECT_NE(file.find(line), std::string::npos) << file;
    EXPECT_EQ(loaded()->text.str(), c.value) << c.type << " " << c.stored;
  }
}

// Ordinal kinds by value; the text forms the reader accepts.
TEST_F(Config, IntegerKindsBySizeAndLenientNumbers) {
  // The kind is the smallest signed width that holds the value: 2 for -128 to 127, 3 for -32768 to
  // 32767, and 4 beyond. For example, 128 no longer fits kind 2 and is written as 3.
  struct Case {
    int value;
    std::string type;
  } cases[] = {{127, "2"}, {-128, "2"}, {128, "3"}, {-32768, "3"}, {32768, "4"}, {-2147483647 - 1, "4"}, {0, "2"}};
  for (const Case& c : cases) {
    std::string file = written([&](TOptions& o) { o.count = c.value; });
    EXPECT_NE(file.find("<Property Name=\"count\" Type=\"" + c.type + "\">" + std::to_string(c.value) + "</Property>"),
              std::string::npos)
        << file;
    EXPECT_EQ(loaded()->count, c.value);
  }
  // The reader takes the leading digits and ignores the rest (12abc gives 12), reads an empty
  // value as 0, and does not require the stored kind to match the width.
  struct Text {
    const char* xml;
    int count;
  } texts[] = {{"<Property Name=\"count\" Type=\"4\">12abc</Property>", 12},
               {"<Property Name=\"count\" Type=\"2\"></Property>", 0},
               {"<Property Name=\"count\" Type=\"3\">-7</Property>", -7}};
  for (const Text& t : texts) {
    dir.put("settings.xml", kDeclaration + "\n<Object>\n" + t.xml + "\n</Object>");
    EXPECT_EQ(loaded()->count, t.count) << t.xml;
  }
}

TEST_F(Config, FloatsUseAPointUnderAnyDecimalSeparator) {
  FormatSettings.DecimalSeparator = u',';
  // -1234.5678 is written with '.' even though the separator is ',', and writing leaves the global
  // separator as it was.
  std::string file = written([](TOptions& o) { o.ratio = -1234.5678; });
  EXPECT_NE(file.find("<Property Name=\"ratio\" Type=\"" + kFloatType + "\">-1234.5678</Property>"), std::string::npos)
      << file;
  EXPECT_EQ(FormatSettings.DecimalSeparator, u',');
  EXPECT_EQ(loaded()->ratio, -1234.5678);
  // Kinds 5, 15 and 21 are all accepted as a float on reading, whatever the build writes.
  for (const char* type : {"5", "15", "21"}) {
    dir.put("settings.xml", kDeclaration + "\n<Object>\n<Property Name=\"ratio\" Type=\"" + type +
                                ("\">0.25</Property>\n</Object>"));
    EXPECT_EQ(loaded()->ratio, 0.25) << type;
  }
}

// Set text is split at commas, and each name is trimmed of blanks and tabs. Empty text gives the
// empty set.
TEST_F(Config, SetsAreSplitAtCommasAndTrimmed) {
  struct Case {
    const char* text;
    TShades shades;
  } cases[] = {{"shGreen", TShades{shGreen}}, {" shRed ,\tshBlue ", TShades{shRed, shBlue}}, {"", TShades()}};
  for (const Case& c : cases) {
    dir.put("settings.xml", kDeclaration + "\n<Object>\n<Property Name=\"shades\" Type=\"11\">" + c.text +
                                "</Property>\n</Object>");
    auto o = loaded();
    EXPECT_TRUE(o->shades == c.shades) << c.text;
  }
}

// Properties the component lacks and values of the wrong kind are skipped; the rest is read.
TEST_F(Config, UnknownPropertiesAndWrongKindsAreSkipped) {
  // Each of the first lines breaks one rule: an unknown name, a string for an integer, an unknown
  // enum name, no Type, an unknown kind, an unknown list, and an unknown property inside an item.
  // Each is skipped alone while the valid lines around them are still read.
  dir.put("settings.xml", kDeclaration +
                              "\n<Object>\n"
                              "   <Property Name=\"vanished\" Type=\"6\">gone</Property>\n"
                              "   <Property Name=\"count\" Type=\"6\">eleven</Property>\n"
                              "   <Property Name=\"shade\" Type=\"7\">shPurple</Property>\n"
                              "   <Property Name=\"flag\">1</Property>\n"
                              "   <Property Name=\"ratio\" Type=\"99\">3</Property>\n"
                              "   <Property Name=\"text\" Type=\"6\">kept</Property>\n"
                              "   <Property Name=\"nothing.Strings\" Type=\"1\">\n"
                              "      <Property Type=\"6\">a</Property>\n"
                              "   </Property>\n"
                              "   <Property Name=\"list.Strings\" Type=\"1\">\n"
                              "      <Property Type=\"6\">b</Property>\n"
                              "   </Property>\n"
                              "   <Property Name=\"parts\" Type=\"14\">\n"
                              "      <Items>\n"
                              "         <Item>\n"
                              "            <Property Name=\"missing\" Type=\"2\">5</Property>\n"
                              "            <Property Name=\"label\" Type=\"6\">p</Property>\n"
                              "         </Item>\n"
                              "      </Items>\n"
                              "   </Property>\n"
                              "   <Property Name=\"count\" Type=\"2\">42</Property>\n"
                              "</Object>");
  auto o = loaded();
  // 42 comes from the last line, read after the mistyped count was skipped. shade and flag keep
  // the constructor's values.
  EXPECT_EQ(o->count, 42);
  EXPECT_EQ(o->shade, shBlue);
  EXPECT_TRUE(o->flag);
  EXPECT_EQ(o->ratio, 0);
  EXPECT_EQ(o->text, u"kept");
  ASSERT_EQ(o->list->Count, 1);
  EXPECT_EQ(o->list->Strings[0](), u"b");
  ASSERT_EQ(o->parts->Count, 1);
  EXPECT_EQ(static_cast<TPart*>(o->parts->Items[0]())->label.str(), "p");
  EXPECT_EQ(o->afterLoads, 1);
}

// A file that does not parse, or whose properties cannot be read (its root names no valid
// component name), changes nothing, is kept as a backup, and the defaults replace it.
TEST_F(Config, MalformedFileIsKeptAsBackupAndTheDefaultsAreUsed) {
  const std::string broken = kDeclaration + "\n<Object>\n   <Property Name=\"count\" Type=\"2\">5</Propert>\n";
  const std::string badName =
      kDeclaration + "\n<Object Name=\"not a name!\">\n   <Property Name=\"count\" Type=\"2\">5</Property>\n</Object>";
  // Four shapes: a misspelled closing tag with no closing Object, a root whose Name is not a valid
  // component name, text that is no XML at all, and a document cut off unclosed.
  const std::string shapes[] = {broken, badName, "garbage", "<Object><Property Name=\"count\" Type=\"2\">5"};
  for (const std::string& bytes : shapes) {
    dir.put("settings.xml", bytes);
    {
      // The backup already exists while the component lives, but the file itself is replaced by
      // the defaults only when o is freed at the end of this block.
      auto o = loaded();
      EXPECT_EQ(o->count, 8);
      EXPECT_EQ(o->afterLoads, 1);
      EXPECT_EQ(dir.get("settings.xml.bak"), bytes);
    }
    EXPECT_EQ(dir.get("settings.xml"), kDefaults);
    EXPECT_EQ(dir.get("settings.xml.bak"), bytes);
  }
}

// Another program held the file while it was read: the values of this run are written at the
// end, and the file they replace is kept as the backup, not lost; when it is still held then,
// it stays as it was.
TEST_F(Config, AFileHeldByAnotherProgramAtTheLoadIsKept) {
  const std::string theirs = kDeclaration + "\n<Object>\n<Property Name=\"count\" Type=\"2\">5</Property>\n</Object>";
  for (bool heldToTheEnd : {false, true}) {
    dir.put("settings.xml", theirs);
    // The old backup is removed so that the checks after Free see only what this run did.
    std::remove(dir.host("settings.xml.bak").c_str());
    // Share mode 0 opens the file exclusively, so the component's load cannot read it and keeps
    // the constructor's values.
    HANDLE h = CreateFileW(path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    TOptions* o = Construct<TOptions>(path());
    EXPECT_EQ(o->count, 8);
    o->count = 9;
    // Released before Free, the save keeps the held file as .bak and writes 9. Held to the end,
    // the file stays as it was, and neither .bak nor .tmp is left behind.
    if (!heldToTheEnd) CloseHandle(h);
    o->Free();
    if (heldToTheEnd) {
      CloseHandle(h);
      EXPECT_EQ(dir.get("settings.xml"), theirs);
      EXPECT_FALSE(fs::exists(dir.path() / "settings.xml.bak"));
      EXPECT_FALSE(fs::exists(dir.path() / "settings.xml.tmp"));
    } else {
      EXPECT_EQ(dir.get("settings.xml.bak"), theirs);
      EXPECT_EQ(loaded()->count, 9);
    }
  }
}

// A damaged file that cannot be kept (a read-only backup is there, as root too) is never
// replaced: this run's values are not saved, and the owner learns it once. When the backup can
// be replaced by the save, the damaged file is kept then and the values are saved.
TEST_F(Config, ADamagedFileThatCannotBeKeptIsNotOverwritten) {
  const std::string damaged = kDeclaration + "\n<Object>\n   <Property Name=\"count\" Type=\"2\">5</Propert>\n";
  const std::string oldBackup = "an older backup";
  for (bool freedBeforeTheSave : {false, true}) {
    dir.put("settings.xml", damaged);
    std::error_code none;
    // Write permission is added back first, ignoring errors since no backup may exist yet, so the
    // put can overwrite a backup left read-only by the previous round. Afterwards the backup is
    // made read-only again.
    fs::permissions(dir.path() / "settings.xml.bak", fs::perms::owner_write, fs::perm_options::add, none);
    dir.put("settings.xml.bak", oldBackup);
    fs::permissions(dir.path() / "settings.xml.bak", fs::perms::owner_read, fs::perm_options::replace);
    TOptions* o = Construct<TOptions>(path());
    // fileNotKept reports that the damaged file could not be copied to its backup.
    EXPECT_TRUE(o->fileNotKept());
    EXPECT_EQ(o->count, 8);
    o->count = 9;
    // In the second round the backup becomes writable before Free, so the save can keep the
    // damaged file and then write 9.
    if (freedBeforeTheSave) fs::permissions(dir.path() / "settings.xml.bak", fs::perms::owner_write, fs::perm_options::add);
    o->Free();
    EXPECT_FALSE(fs::exists(dir.path() / "settings.xml.tmp"));
    if (freedBeforeTheSave) {
      EXPECT_EQ(dir.get("settings.xml.bak"), damaged);
      EXPECT_EQ(loaded()->count, 9);
    } else {
      EXPECT_EQ(dir.get("settings.xml"), damaged);
      EXPECT_EQ(dir.get("settings.xml.bak"), oldBackup);
    }
  }
  // A file that is kept, or one that is sound, raises nothing.
  fs::permissions(dir.path() / "settings.xml.bak", fs::perms::owner_write, fs::perm_options::add);
  dir.put("settings.xml", damaged);
  EXPECT_FALSE(loaded()->fileNotKept());
  EXPECT_FALSE(loaded()->fileNotKept());
}

TEST_F(Config, MissingFileKeepsTheConstructorsValuesAndSkipsTheHook) {
  // No file means no load, so the hook never runs and the constructor's values stay.
  auto o = loaded("none.xml");
  EXPECT_EQ(o->count, 8);
  EXPECT_EQ(o->afterLoads, 0);
}

TEST_F(Config, SavingCreatesTheFoldersAndReplacesThroughATemporaryFile) {
  // Three folder levels that do not exist yet are created by the save.
  std::string file = written([](TOptions& o) { o.count = 9; }, "a/b/c/settings.xml");
  EXPECT_NE(file.find(">9<"), std::string::npos);
  EXPECT_EQ(loaded("a/b/c/settings.xml")->count, 9);
  // Only the file itself is left in its folder.
  int entries = 0;
  // The temporary file used for replacing is gone after the save, so the folder holds only
  // settings.xml.
  for (const auto& e : fs::directory_iterator(dir.path() / "a/b/c")) {
    EXPECT_EQ(e.path().filename(), "settings.xml");
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(Config, AFileThatCannotBeWrittenLeavesNothingBehind) {
  // The name is taken by a folder; the folder part is a file.
  fs::create_directories(dir.path() / "settings.xml");
  dir.put("plain", "bytes");
  for (const char* name : {"settings.xml", "plain/settings.xml"}) {
    TOptions* o = Construct<TOptions>(path(name));
    o->count = 3;
    o->Free();
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "settings.xml"));
  EXPECT_EQ(dir.get("plain"), "bytes");
  // Only the folder and the plain file remain, so no failed save left a temporary file or a
  // backup.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2);
}

TEST_F(Config, LoadAndSaveTakeANewName) {
  auto o = loaded();
  o->count = 77;
  // save with a new name also switches fileName(), so load() with no argument reads other.xml back
  // and overwrites the 1 set just before.
  o->save(path("other.xml").c_str());
  EXPECT_EQ(o->fileName(), path("other.xml"));
  o->count = 1;
  o->load();
  EXPECT_EQ(o->count, 77);
  EXPECT_EQ(o->afterLoads, 1);
}

}  // namespace
