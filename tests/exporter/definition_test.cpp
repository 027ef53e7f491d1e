// The report definition: its defaults, "exporter.xml" written and read, the read's quirks and
// its damaged input, and the texts of a column's header.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <SysUtils.hpp>
#include <XMLDoc.hpp>

#include "exporter/exporter.h"
#include "model/model_fixture.h"
#include "support/number_texts.h"

namespace {

using exporter::Column;
using exporter::Exporter;

// Saves the object into a memory stream and returns exactly the bytes written, so tests can
// compare the serialized text byte for byte, line ends and the XML declaration included; a failed
// save is only reported by EXPECT, and whatever was written is still returned.
std::string xmlOf(const xml::Interface& object) {
  TMemoryStream stream;
  EXPECT_TRUE(saveObjectXml(object, stream));
  return std::string(static_cast<const char*>(stream.GetMemory()), static_cast<std::size_t>(stream.GetSize()));
}

xml::Node rootOf(const std::string& text) {
  // The parsed document is held in a static so it outlives this call; each call replaces the
  // document held by the one before.
  static _di_IXMLDocument doc;  // keeps the document alive for the node
  doc = LoadXMLData(String::fromUtf8(text));
  return doc->GetDocumentElement();
}

// A fixed GUID makes the written document predictable, and ReadQuirks uses it to show that a
// document without a Guid attribute keeps the GUID.
const TGUID kGuid = StringToGUID(u"{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}");

class Definition : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The translations are installed after the base setup; setDefaultColumns takes the Link
    // column's name from them, and headerText takes its Materials, Volume, Layer, Thickness and
    // Classification words from them.
    texts(kPluginId,
          "text.ObjectLink=Link\ntext.Materials=Materials\ntext.Volume=Volume\ntext.Layer=Layer\n"
          "text.Thickness=Thickness\ntext.Classification=Classification\n");
  }
  // The default definition with fixed identities.
  static void fix(Exporter& e) {
    // Both the definition and its selector write a Guid attribute, so both are fixed for the
    // expected text to match.
    e.guid = kGuid;
    e.selector.guid = kGuid;
  }
};

TEST_F(Definition, DefaultDocument) {
  Exporter e;
  e.setDefaultColumns();
  fix(e);
  // The ampersand checks that element text is written escaped as &amp;.
  e.name = u"Walls & doors";
  // The declaration ends with CR LF while every later line ends with LF only; the set name keeps
  // its leading space; the third column's name is the translated Link text, and only it writes a
  // Type attribute.
  EXPECT_EQ(xmlOf(e),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<Exporter SummaryOnTop=\"true\" ExtraSpacing=\"false\" UseColors=\"true\" UseUserColors=\"true\" "
            "AddColumnCount=\"true\" Distinct=\"false\" Theme=\"0\" Guid=\"{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}\" "
            "AddView=\"false\" View=\"4\" ViewsOnSeparateSheet=\"false\">\n"
            "  <Name>Walls &amp; doors</Name>\n"
            "  <Selector Guid=\"{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}\" Name=\"\" Mode=\"All\">\n"
            "    <Include Type=\"Or\">\n"
            "      <Entity Operation=\"Any\">\n"
            "        <Value />\n"
            "      </Entity>\n"
            "    </Include>\n"
            "    <Exclude Type=\"Or\" />\n"
            "    <List />\n"
            "  </Selector>\n"
            "  <Columns>\n"
            "    <Column Grouping=\"true\">\n"
            "      <Property Set=\" Element Specific\" Name=\"IfcEntity\" />\n"
            "    </Column>\n"
            "    <Column>\n"
            "      <Property Set=\" Element Specific\" Name=\"Name\" />\n"
            "    </Column>\n"
            "    <Column Type=\"8\">\n"
            "      <Property Set=\"\" Name=\"Link\" />\n"
            "    </Column>\n"
            "  </Columns>\n"
            "</Exporter>\n");
  // The steps above leave the definition marked as modified.
  EXPECT_TRUE(e.modified);
  // The number column width stays 0, and it appears nowhere in the expected document.
  EXPECT_EQ(e.numberColumnWidth, 0);
}

// A definition with everything set away from its defaults.
void fillAll(Exporter& e) {
  // Every option is set to the opposite of the value that DefaultDocument writes, so later tests
  // can tell an option a read kept from one it reset.
  e.SummaryOnTop = false;
  e.ExtraSpacing = true;
  e.UseColors = false;
  e.UseUserColors = false;
  e.AddColumnCount = false;
  e.Distinct = true;
  e.Theme = exporter::Teal;
  e.AddView = true;
  e.View = exporter::Facades;
  e.ViewsOnSeparateSheet = true;
  // The non-ASCII letter checks the UTF-8 round trip; ReadQuirks expects this name to survive a
  // document that has no Name child.
  e.name = u"Report ž";
  e.selector.mode = predicate::Selected;
  Column& c = e.columns.add();
  c.name = u"CO2 Reference";
  c.set = u"Carbonet";
  c.aggregation = true;
  c.dontDistinct = true;
  // A converted unit: the shown name, the name it came from and the factor between them are
  // written to a Unit element.
  c.unit.name = "t/m2";
  c.unit.originalName = "kg/m2";
  c.unit.multiplier = 0.001;
  // Two gradient points, at values 0 and 10, give the column a gradient child in the written text.
  c.gradient.points.push_back(predicate::Point(0xFF0000FF, 0, u""));
  c.gradient.points.push_back(predicate::Point(0xFF00FF00, 10, u""));
  Column& layer = e.columns.add();
  // This column is written with Type="6" and Index="2", as the checks below expect.
  layer.type = exporter::LayerThickness;
  layer.index = 2;
  layer.grouping = true;
  Column& cls = e.columns.add();
  cls.type = exporter::ClassificationName;
  cls.name = u"Uniclass";
  cls.edition = u"2015";
}

TEST_F(Definition, WrittenAndReadAgainIsEqual) {
  Exporter e;
  fillAll(e);
  const std::string text = xmlOf(e);
  // The property column writes no Type attribute, and its Property element repeats the unit name,
  // which ReadQuirks shows is never read back.
  EXPECT_NE(text.find("<Column Aggregation=\"true\" DontDistinct=\"true\">\n"
                      "      <Property Set=\"Carbonet\" Name=\"CO2 Reference\" Unit=\"t/m2\" />\n"
                      "      <Gradient"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<Unit Name=\"t/m2\" OriginalName=\"kg/m2\" TagMultiplier=\"0.001\" />"), std::string::npos) << text;
  EXPECT_NE(text.find("<Column Grouping=\"true\" Type=\"6\" Index=\"2\">"), std::string::npos) << text;
  EXPECT_NE(text.find("<Property Set=\"\" Name=\"Uniclass\" Edition=\"2015\" />"), std::string::npos) << text;

  Exporter back;
  TMemoryStream stream;
  stream.WriteBuffer(text.data(), static_cast<int>(text.size()));
  // Writing leaves the position at the end, so the stream is rewound for loadObjectXml to read
  // from the start.
  stream.Position = 0;
  // The flag is cleared first, so the check below shows that the load itself marks the definition
  // as modified.
  back.modified = false;
  ASSERT_TRUE(loadObjectXml(back, stream));
  EXPECT_TRUE(back.modified);
  // Saving the loaded copy gives identical text, so every written field is read back.
  EXPECT_EQ(xmlOf(back), text);
  EXPECT_TRUE(back.guid == e.guid);
  // The multiplier is compared exactly: 0.001 is written as "0.001" and reads back as the same
  // double.
  EXPECT_EQ(back.columns[0].unit.multiplier, 0.001);
}

// Every text of a definition comes back as it was: carriage returns, line ends of both kinds,
// control characters, texts that look like the stored escapes and texts of white space alone.
TEST_F(Definition, TextsSurviveSaveAndLoad) {
  const std::u16string texts[] = {u"a\rb", u"two\r\nlines\n", u"\r", u"tab\tand\x01", u"_x000D_ literal", u"  blanks  ",
                                  u"   ", u" \t\n "};
  for (const auto& t : texts) {
    Exporter e;
    // The same text goes into the Name element's content and into the Property's Name, Set and
    // Edition attributes, so both content and attributes are checked.
    e.name = String(t);
    Column& c = e.columns.add();
    c.name = String(t);
    c.set = String(t);
    c.edition = String(t);
    const std::string text = xmlOf(e);
    Exporter back;
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int>(text.size()));
    stream.Position = 0;
    ASSERT_TRUE(loadObjectXml(back, stream)) << text;
    EXPECT_EQ(back.name.str(), t) << text;
    ASSERT_EQ(back.columns.size(), 1u);
    EXPECT_EQ(back.columns[0].name.str(), t) << text;
    EXPECT_EQ(back.columns[0].set.str(), t) << text;
    EXPECT_EQ(back.columns[0].edition.str(), t) << text;
  }
}

TEST_F(Definition, StoredNumbersReadUnderAnySeparator) {
  Exporter e;
  Column& c = e.columns.add();
  c.unit.multiplier = 2.5;
  std::string text;
  {
    // This guard switches the global decimal separator to a comma for the block and sets it back
    // to a point when the block ends, whatever value it had before.
    struct Comma {
      Comma() { FormatSettings.DecimalSeparator = u','; }
      ~Comma() { FormatSettings.DecimalSeparator = u'.'; }
    } comma;
    text = xmlOf(e);
    // The multiplier is written with a point even while the user's separator is a comma.
    EXPECT_NE(text.find("TagMultiplier=\"2.5\""), std::string::npos);
    Exporter back;
    back.load(rootOf(text));
    EXPECT_EQ(back.columns[0].unit.multiplier, 2.5);
    // A second load with a Columns child replaces the earlier column, so columns[0] now holds this
    // document's 0,5 read with the user's comma.
    back.load(rootOf("<Exporter><Columns><Column><Unit TagMultiplier=\"0,5\"/></Column></Columns></Exporter>"));
    EXPECT_EQ(back.columns[0].unit.multiplier, 0.5);
  }
}

// A column's multiplier reads with the point or with the user's separator; any other text
// refuses the definition, which keeps the multiplier it had.
TEST_F(Definition, MultiplierTextsReadWithThePointOrTheUsersSeparator) {
  // This guard restores the separator that was in force when it was made, so the loops below can
  // change it freely.
  struct Restore {
    ~Restore() { FormatSettings.DecimalSeparator = saved; }
    char16_t saved = FormatSettings.DecimalSeparator;
  } restore;
  for (const char16_t user : {u'.', u','}) {
    FormatSettings.DecimalSeparator = user;
    for (const auto& t : testing_support::kNumberTexts)
      for (const char16_t separator : {u'.', u','}) {
        const std::string text = String(testing_support::withSeparator(t.text, separator)).toUtf8();
        SCOPED_TRACE(text + " under " + static_cast<char>(user));
        Exporter e;
        // The value 7 marks the multiplier held before the load, so a refused load can be shown to
        // leave it.
        e.columns.add().unit.multiplier = 7;
        // A text is expected to read as a number when it is a number and one of three holds: it
        // uses a point, the user's separator is a comma, or it has no separator at all. So a text
        // written with a comma is refused while the user's separator is a point.
        const bool number = t.number && (separator == u'.' || user == u',' || !testing_support::hasSeparator(t.text));
        const xml::Node root = rootOf("<Exporter><Columns><Column><Unit TagMultiplier=\"" + text + "\"/></Column></Columns></Exporter>");
        if (number) {
          e.load(root);
          ASSERT_EQ(e.columns.size(), 1u);
          EXPECT_DOUBLE_EQ(e.columns[0].unit.multiplier, t.value);
        } else {
          EXPECT_THROW(e.load(root), EConvertError);
          // After the exception the single column is still there with its old multiplier, so a
          // refused load changes nothing.
          EXPECT_EQ(e.columns[0].unit.multiplier, 7);
        }
      }
  }
}

TEST_F(Definition, ReadQuirks) {
  struct Case {
    const char* what;
    const char* xml;
    std::function<void(const Exporter&)> check;
  };
  const Case cases[] = {
      {"no attributes: every option to its default, the GUID kept", "<Exporter/>",
       [](const Exporter& e) {
         EXPECT_TRUE(e.SummaryOnTop);
         EXPECT_FALSE(e.ExtraSpacing);
         EXPECT_TRUE(e.UseColors);
         EXPECT_TRUE(e.UseUserColors);
         EXPECT_TRUE(e.AddColumnCount);
         EXPECT_FALSE(e.Distinct);
         EXPECT_EQ(e.Theme, 0);
         EXPECT_FALSE(e.AddView);
         EXPECT_EQ(e.View, 4);
         EXPECT_FALSE(e.ViewsOnSeparateSheet);
         // The loop sets kGuid before each load, and a document without a Guid attribute leaves
         // it.
         EXPECT_TRUE(e.guid == kGuid);
         EXPECT_EQ(e.columns.size(), 3u);  // without a Columns child the columns stay
         EXPECT_EQ(e.name, u"Report ž");   // and without a Name child the name
       }},
      {"booleans in any case or as numbers", "<Exporter Distinct=\"TRUE\" UseColors=\"0\" AddView=\"7\"/>",
       [](const Exporter& e) {
         // "TRUE" in capitals reads as true, "0" as false and any other number, here 7, as true.
         EXPECT_TRUE(e.Distinct);
         EXPECT_FALSE(e.UseColors);
         EXPECT_TRUE(e.AddView);
       }},
      {"a bare column", "<Exporter><Columns><Column/></Columns></Exporter>",
       [](const Exporter& e) {
         ASSERT_EQ(e.columns.size(), 1u);
         const Column& c = e.columns[0];
         // A Column without a Type reads as a property value, and without Unit or Gradient
         // children both stay unset.
         EXPECT_EQ(c.type, exporter::PropertyValue);
         EXPECT_TRUE(c.name.IsEmpty());
         EXPECT_TRUE(c.set.IsEmpty());
         EXPECT_FALSE(c.unit.isSet());
         EXPECT_FALSE(c.gradient.isSet());
         EXPECT_FALSE(c.grouping || c.aggregation || c.dontDistinct);
       }},
      {"the Property's Unit attribute is never read",
       "<Exporter><Columns><Column><Property Name=\"Area\" Unit=\"m2\"/></Column></Columns></Exporter>",
       [](const Exporter& e) {
         EXPECT_EQ(e.columns[0].name, u"Area");
         // The unit's name comes only from a Unit element, never from the Property's Unit
         // attribute.
         EXPECT_TRUE(e.columns[0].unit.name.IsEmpty());
       }},
      {"unknown elements and attributes are ignored; only Column children count",
       "<Exporter Colour=\"red\" Theme=\"2\"><Other/><Columns><Note/><Column Width=\"9\" Type=\"4\">"
       "<Property Name=\"Steel\" Extra=\"x\"/><Other/></Column><column/></Columns></Exporter>",
       [](const Exporter& e) {
         // The unknown attribute, the elements Other and Note, the Width and Extra attributes are
         // skipped; the lower-case column element does not count; Type="4" reads as a material
         // thickness.
         EXPECT_EQ(e.Theme, 2);
         ASSERT_EQ(e.columns.size(), 1u);
         EXPECT_EQ(e.columns[0].type, exporter::MaterialThickness);
         EXPECT_EQ(e.columns[0].name, u"Steel");
       }},
      {"an empty Columns child empties the columns", "<Exporter><Columns/><Name>New</Name></Exporter>",
       [](const Exporter& e) {
         EXPECT_EQ(e.columns.size(), 0u);
         EXPECT_EQ(e.name, u"New");
       }},
      {"a unit reads all three fields", "<Exporter><Columns><Column><Unit Name=\"kg\"/></Column></Columns></Exporter>",
       [](const Exporter& e) {
         // A Unit element resets all three fields: fillAll's kg/m2 and 0.001 become empty and 1.0,
         // because this element gives only a Name.
         EXPECT_EQ(e.columns[0].unit.name, AnsiString("kg"));
         EXPECT_TRUE(e.columns[0].unit.originalName.IsEmpty());
         EXPECT_EQ(e.columns[0].unit.multiplier, 1.0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exporter e;
    // Each case starts from fillAll's non-default state with a known GUID and a cleared modified
    // flag.
    fillAll(e);
    e.guid = kGuid;
    e.modified = false;
    e.load(rootOf(c.xml));
    // Every successful load marks the definition as modified, even the empty document <Exporter/>.
    EXPECT_TRUE(e.modified);
    c.check(e);
  }
}

TEST_F(Definition, DamagedDocumentsRaiseAndChangeNothing) {
  // Each document holds one value the reader refuses, some only after a valid part such as a good
  // first column, so a partial read must be undone. Type="9" is refused one past Link, which
  // DefaultDocument writes as Type="8".
  const char* bad[] = {
      "<Exporter Distinct=\"maybe\"/>",
      "<Exporter Theme=\"green\"/>",
      "<Exporter Guid=\"{nope}\"/>",
      "<Exporter><Columns><Column/><Column Grouping=\"sure\"/></Columns></Exporter>",
      "<Exporter><Columns><Column Type=\"x\"/></Columns></Exporter>",
      "<Exporter><Columns><Column/><Column Type=\"99\"/></Columns></Exporter>",
      "<Exporter><Columns><Column Type=\"-1\"/></Columns></Exporter>",
      "<Exporter><Columns><Column Type=\"2147483647\"/></Columns></Exporter>",
      "<Exporter><Columns><Column Type=\"9\"/></Columns></Exporter>",
      "<Exporter><Columns><Column Type=\"5\" Index=\"-4\"/></Columns></Exporter>",
      "<Exporter><Columns><Column Type=\"6\" Index=\"-2147483648\"/></Columns></Exporter>",
      "<Exporter><Columns><Column><Unit TagMultiplier=\"abc\"/></Column></Columns></Exporter>",
      "<Exporter><Selector Mode=\"All\"><Include><Entity Negation=\"perhaps\"/></Include></Selector></Exporter>",
  };
  for (const char* text : bad) {
    Exporter e;
    fillAll(e);
    e.modified = false;
    const std::string before = xmlOf(e);
    EXPECT_THROW(e.load(rootOf(text)), EConvertError) << text;
    // The document saved after the throw matches the one saved before, and the flag stays clear,
    // so a refused load leaves no trace.
    EXPECT_EQ(xmlOf(e), before) << text;
    EXPECT_FALSE(e.modified) << text;
  }
  // Documents that are not a definition at all, read as the project load reads the entry.
  const std::pair<const char*, bool> wrong[] = {
      {"<DataSheet><DataRows Count=\"0\"/></DataSheet>", false},  // another entry's document
      {"<Exporter Theme=\"1\"><Columns><Column>", true},         // cut short
      {"", true},
      {"\xFF\xFE<\x00E\x00", true},
  };
  // This document has 300 Bool elements nested inside the selector's Include; it is read further
  // down.
  std::string deep = "<Exporter><Selector Mode=\"All\"><Include Type=\"And\">";
  for (int i = 0; i < 300; ++i) deep += "<Bool Type=\"Or\">";
  for (int i = 0; i < 300; ++i) deep += "</Bool>";
  deep += "</Include></Selector></Exporter>";
  // The flag says which exception is expected: the DataSheet document parses but is no definition,
  // so it raises EXmlError, while the cut-short, empty and byte-string documents fail to parse and
  // raise EDOMParseError.
  for (const auto& [text, parse] : wrong) {
    Exporter e;
    fillAll(e);
    e.modified = false;
    const std::string before = xmlOf(e);
    TMemoryStream in;
    in.WriteBuffer(text, static_cast<int>(std::strlen(text)));
    // The stream is rewound after the write, so the loader sees the whole text.
    in.SetPosition(0);
    if (parse) EXPECT_THROW(loadObjectXml(e, in), EDOMParseError) << text;
    else EXPECT_THROW(loadObjectXml(e, in), EXmlError) << text;
    EXPECT_EQ(xmlOf(e), before) << text;
    EXPECT_FALSE(e.modified);
  }
  Exporter e;
  fillAll(e);
  const std::string before = xmlOf(e);
  TMemoryStream in;
  in.WriteBuffer(deep.data(), static_cast<int>(deep.size()));
  in.SetPosition(0);
  EXPECT_THROW(loadObjectXml(e, in), EDOMParseError);  // nested deeper than the reader takes
  EXPECT_EQ(xmlOf(e), before);
  // The same depth in a document built in memory: the rule reader's own limit.
  xml::Node root = NewXMLDocument()->AddChild(u"Exporter");
  // A readable option is placed ahead of the rule that is nested too deep.
  xml::setAttribute(root, "Theme", String(u"2"));
  xml::Node n = xml::addChild(xml::addChild(root, u"Selector"), u"Include");
  // 20000 nested Bool elements are built directly in the DOM, which skips the parser's depth
  // limit, so the load's own rule reader meets the depth.
  for (int i = 0; i < 20000; ++i) n = xml::addChild(n, u"Bool");
  // Here the rule reader raises EXmlError, not a parse error, and the definition is still left
  // unchanged.
  EXPECT_THROW(e.load(root), EXmlError);
  EXPECT_EQ(xmlOf(e), before);
}

TEST_F(Definition, DefaultOptionsAndColumns) {
  Exporter e;
  fillAll(e);
  e.modified = false;
  // Resetting the options also marks the definition as modified.
  e.setDefaultOptions();
  EXPECT_TRUE(e.modified);
  EXPECT_TRUE(e.SummaryOnTop && !e.ExtraSpacing && e.UseColors && e.UseUserColors && e.AddColumnCount);
  EXPECT_TRUE(!e.Distinct && e.Theme == 0 && !e.AddView && e.View == 4 && !e.ViewsOnSeparateSheet);
  EXPECT_EQ(e.name, u"Report ž");  // options only
  // The three default columns replace fillAll's three.
  e.setDefaultColumns();
  ASSERT_EQ(e.columns.size(), 3u);
  EXPECT_EQ(e.columns[2].name, u"Link");  // the translation at that moment
  EXPECT_TRUE(e.columns[0].grouping);
  EXPECT_FALSE(e.columns[1].grouping);
  // create returns a new definition on the heap, owned here by the pointer; it has no columns,
  // default options and a GUID of its own.
  std::unique_ptr<Exporter> fresh(e.create());
  EXPECT_TRUE(fresh->columns.size() == 0 && fresh->SummaryOnTop);
  EXPECT_FALSE(fresh->guid == e.guid);
}

TEST_F(Definition, HeaderTexts) {
  struct Case {
    exporter::ColumnType type;
    const char16_t* name;
    const char16_t* set;
    const char* unit;
    bool aggregation;
    int index;
    const char16_t* header;
  };
  // Header lines are joined with a line break: the name (after ∑ when it aggregates), then "(set)"
  // when a set is given, then "[unit]" when a unit is given. For example, Area with set Qto, unit
  // m2 and aggregation gives "∑ Area\n(Qto)\n[m2]". "t/m2" becomes "t/u. ref." on CO2 Reference
  // but not on CO2. Layer numbers are the index plus one: 0 gives 1, -1 gives 0, and the largest
  // int gives 2147483648 without overflowing.
  const Case cases[] = {
      {exporter::PropertyValue, u"Area", u"", "", false, 0, u"Area"},
      {exporter::PropertyValue, u"Area", u"Qto", "m2", true, 0, u"\u2211 Area\n(Qto)\n[m2]"},
      {exporter::PropertyValue, u"CO2 Reference", u"Carbonet", "t/m2", false, 0, u"CO2 Reference\n(Carbonet)\n[t/u. ref.]"},
      {exporter::PropertyValue, u"CO2 Reference", u"", "kg", false, 0, u"CO2 Reference\n[kg]"},
      {exporter::PropertyValue, u"CO2", u"", "t/m2", false, 0, u"CO2\n[t/m2]"},
      {exporter::MaterialName, u"", u"", "", false, 0, u"Materials"},
      {exporter::MaterialThickness, u"Steel", u"", "", false, 0, u"Steel"},
      {exporter::MaterialThickness, u"Steel", u"S", "", false, 0, u"Steel\n(Materials)"},
      {exporter::ClassificationName, u"Uniclass", u"", "", false, 0, u"Uniclass\n(Classification)"},
      {exporter::Volume, u"V", u"", "m3", true, 0, u"\u2211 Volume\n[m3]"},
      {exporter::LayerMaterial, u"", u"", "", false, 0, u"Layer 1"},
      {exporter::LayerThickness, u"", u"", "", false, 1, u"Layer 2 Thickness"},
      // Layer indexes of a project entry written by another program: the last int, a negative one.
      {exporter::LayerMaterial, u"", u"", "", false, 2147483647, u"Layer 2147483648"},
      {exporter::LayerThickness, u"", u"", "", false, 2147483647, u"Layer 2147483648 Thickness"},
      {exporter::LayerMaterial, u"", u"", "", false, -1, u"Layer 0"},
      {exporter::Link, u"x", u"", "", false, 0, u"Link"},
  };
  for (const auto& c : cases) {
    Column col;
    col.type = c.type;
    col.name = c.name;
    col.set = c.set;
    col.unit.name = c.unit;
    col.aggregation = c.aggregation;
    col.index = c.index;
    // On failure the expected header is printed as UTF-8.
    EXPECT_EQ(col.headerText(), c.header) << UnicodeString(c.header).toUtf8();
  }
  Column cls;
  cls.type = exporter::ClassificationName;
  cls.name = u"Uniclass";
  cls.edition = u"2015";
  // displayName joins the name and the edition with " - ".
  EXPECT_EQ(cls.displayName(), u"Uniclass - 2015");
  // For a classification column, the source line is the translated word in brackets.
  EXPECT_EQ(cls.sourceText(), u"(Classification)");
  // A unit with no reference part, such as "kg", comes back unchanged.
  EXPECT_EQ(Column::referenceUnitText(u"kg"), u"kg");
}

}  // namespace
