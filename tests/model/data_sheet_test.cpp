// "DataSheet.xml": the document as written, reading it back, and malformed documents.
#include <gtest/gtest.h>

#include <limits>

#include <pugixml.hpp>

#include <SysUtils.hpp>
#include <winsim.h>

#include "model/data_sheet.h"
#include "shell/xml_object.h"
#include "support/number_texts.h"

namespace {

// Copies the stream's bytes as they are, so the tests compare the exact UTF-8 output.
std::string streamText(TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.GetMemory()), static_cast<std::size_t>(s.GetSize()));
}

// Replaces the whole stream content with the given bytes.
void setText(TMemoryStream& s, const std::string& text) {
  s.Clear();
  s.WriteBuffer(text.data(), static_cast<int>(text.size()));
}

// Sets the global decimal separator for a scope. The destructor restores it even when an ASSERT
// leaves the test early.
struct DecimalSeparator {
  explicit DecimalSeparator(char16_t c) : old(FormatSettings.DecimalSeparator) { FormatSettings.DecimalSeparator = c; }
  ~DecimalSeparator() { FormatSettings.DecimalSeparator = old; }
  char16_t old;
};

// Fills every field. energy 1e-7 checks the exponent form and budget 1234567.25 checks all digits.
// userTexts is set to show it is not written.
DataRow row(const char16_t* cls, UnitOfRef unit, double co2, const char16_t* description) {
  DataRow r;
  r.elementClass = cls;
  r.moravelClass = u"MC";
  r.kvtl = u"KV";
  r.uniclass = u"Pr";
  r.unitOfRef = unit;
  r.description = description;
  r.co2 = co2;
  r.h2o = 0.5;
  r.energy = 1e-7;
  r.budget = 1234567.25;
  r.userTexts = {u"kept in memory only"};
  return r;
}

TEST(DataSheetXml, WritesTheFormatAndReadsItBack) {
  DataSheet sheet;
  sheet.ExcelPath = u"Z:\\data\\ref <1>.xlsx";
  sheet.rows = {row(u"IfcWall", 2, 0.02, u"Wall \"ž\" & more"), row(u"IfcSlab", 3, 1.5, u"0")};
  TMemoryStream s;
  {
    DecimalSeparator comma(u',');  // numbers are written with '.' whatever the user's setting
    ASSERT_TRUE(sheet.save(&s));
  }
  std::string xml = streamText(s);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DataSheet ExcelPath=", 0), 0u) << xml;
  const std::string body = xml.substr(xml.find("?>\r\n") + 4);  // the document writer ends lines with CR LF
  // The single line feed is the last byte, so everything after the declaration is written on one
  // line.
  EXPECT_EQ(body.find('\n'), body.size() - 1) << "no indentation";
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "DataSheet");
  // ExcelPath comes first and the row count follows it.
  EXPECT_STREQ(root.first_attribute().name(), "ExcelPath");
  EXPECT_STREQ(root.attribute("vecDataRowsCount").value(), "2");
  pugi::xml_node r = root.child("DataRows").first_child();
  std::vector<std::string> names;
  for (auto a : r.attributes()) names.push_back(a.name());
  // The attributes come in this fixed order. Description is a child element, and userTexts is not
  // written.
  EXPECT_EQ(names, (std::vector<std::string>{"ElementIFC", "classMoravel", "KVTL", "uniclass", "unitOfRef",
                                              "environmentalImpactCO2", "environmentalImpactH2O",
                                              "environmentalImpactEnergy", "budget"}));
  // unitOfRef 2 is written as "m2"; the byte test shows 3 as "m3".
  EXPECT_STREQ(r.attribute("unitOfRef").value(), "m2");
  EXPECT_STREQ(r.attribute("environmentalImpactCO2").value(), "0.02");
  // 1e-7 is written in exponent form, with a capital E.
  EXPECT_STREQ(r.attribute("environmentalImpactEnergy").value(), "1E-7");
  EXPECT_STREQ(r.attribute("budget").value(), "1234567.25");
  EXPECT_STREQ(r.child_value("Description"), "Wall \"ž\" & more");

  DataSheet back;
  DecimalSeparator comma(u',');  // a file written under '.' reads under ','
  ASSERT_TRUE(back.load(&s));
  EXPECT_EQ(back.ExcelPath, sheet.ExcelPath);
  ASSERT_EQ(back.rows.size(), 2u);
  EXPECT_EQ(back.rows[0].elementClass, u"IfcWall");
  EXPECT_EQ(back.rows[0].description, u"Wall \"ž\" & more");
  EXPECT_EQ(back.rows[0].unitOfRef, 2);
  EXPECT_DOUBLE_EQ(back.rows[0].co2, 0.02);
  EXPECT_DOUBLE_EQ(back.rows[0].energy, 1e-7);
  EXPECT_DOUBLE_EQ(back.rows[0].budget, 1234567.25);
  EXPECT_EQ(back.rows[1].description, u"0");  // a description "0" is read as it stands
  EXPECT_TRUE(back.rows[0].userTexts.empty());  // user texts live in memory only
}

// Values next to the largest double (a sentinel some programs write for "no limit"): fifteen
// digits of them round past it, so they are written rounded toward zero and read back; the
// other extremes read back as written.
TEST(DataSheetXml, ExtremeNumbersReadBack) {
  // Each case gives the value saved, the attribute text expected and the value expected back.
  const double max = std::numeric_limits<double>::max();
  const struct {
    double value;
    const char* text;
    double back;
  } cases[] = {
      {max, "1.79769313486231E308", 1.79769313486231e308},
      {-max, "-1.79769313486231E308", -1.79769313486231e308},
      {1.797693134862315e308, "1.79769313486231E308", 1.79769313486231e308},
      {1.79769313486231e308, "1.79769313486231E308", 1.79769313486231e308},
      {1e308, "1E308", 1e308},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324", 4.94065645841247e-324},
      {-0.0, "0", 0.0},
  };
  for (const auto& c : cases) {
    DataSheet sheet;
    sheet.rows = {row(u"IfcWall", 2, c.value, u"d")};
    TMemoryStream s;
    ASSERT_TRUE(sheet.save(&s));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(streamText(s).c_str()));
    EXPECT_STREQ(doc.document_element().child("DataRows").first_child().attribute("environmentalImpactCO2").value(), c.text)
        << c.value;
    DataSheet back;
    ASSERT_NO_THROW(back.load(&s)) << c.value;
    ASSERT_EQ(back.rows.size(), 1u);
    // The comparison is exact, because each back value is the double the written text stands for.
    EXPECT_EQ(back.rows[0].co2, c.back) << c.value;
  }
}

// The whole file as written, byte for byte.
TEST(DataSheetXml, SavedFileIsByteForByteTheFormat) {
  // Attributes escape "<", "&" and '"' but keep ">". Text escapes "&", "<" and ">" but keeps '"'.
  // An empty KVTL is written as KVTL="" and an empty description as <Description/>.
  DataSheet sheet;
  sheet.ExcelPath = u"Z:\\data\\ref <1> & \"\u0161\".xlsx";
  sheet.rows = {row(u"IfcWall", 2, 0.02, u"Wall \"\u017e\" & <more>"), row(u"IfcSlab", 3, -1.5e21, u"")};
  sheet.rows[1].kvtl = u"";
  TMemoryStream s;
  DecimalSeparator comma(u',');
  ASSERT_TRUE(sheet.save(&s));
  EXPECT_EQ(streamText(s),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      R"(<DataSheet ExcelPath="Z:\data\ref &lt;1> &amp; &quot;š&quot;.xlsx" vecDataRowsCount="2"><DataRows>)"
      R"(<DataRow ElementIFC="IfcWall" classMoravel="MC" KVTL="KV" uniclass="Pr" unitOfRef="m2" environmentalImpactCO2="0.02" environmentalImpactH2O="0.5" environmentalImpactEnergy="1E-7" budget="1234567.25"><Description>Wall "ž" &amp; &lt;more&gt;</Description></DataRow>)"
      R"(<DataRow ElementIFC="IfcSlab" classMoravel="MC" KVTL="" uniclass="Pr" unitOfRef="m3" environmentalImpactCO2="-1.5E21" environmentalImpactH2O="0.5" environmentalImpactEnergy="1E-7" budget="1234567.25"><Description/></DataRow>)"
      R"(</DataRows></DataSheet>)"
      "\r\n");
}

// A sheet without rows writes a self-closing DataRows. Loading it removes the two rows set
// beforehand and takes ExcelPath from the file.
TEST(DataSheetXml, EmptySheet) {
  DataSheet sheet;
  sheet.ExcelPath = u"x.xlsx";
  TMemoryStream s;
  sheet.save(&s);
  EXPECT_NE(streamText(s).find("vecDataRowsCount=\"0\"><DataRows/></DataSheet>"), std::string::npos) << streamText(s);
  DataSheet back;
  // Rows are added first so the test shows that load replaces them rather than appending.
  back.rows.resize(2);
  back.load(&s);
  EXPECT_TRUE(back.isEmpty());
  EXPECT_EQ(back.ExcelPath, u"x.xlsx");
}

TEST(DataSheetXml, LoadResizesAndKeepsWhatTheDocumentLeavesOut) {
  DataSheet sheet;
  for (int i = 0; i < 5; ++i) sheet.rows.push_back(row(u"Old", 1, i, u"old"));
  sheet.rows[0].userTexts = {u"u0"};
  sheet.columnTitles = {u"t"};
  sheet.ExcelPath = u"kept.xlsx";
  TMemoryStream s;
  // The document has no ExcelPath and its rows leave out most attributes, so the matching fields
  // of the existing rows must stay as they were.
  setText(s, "<DataSheet vecDataRowsCount='3'>\n <DataRows>\n"
             "  <DataRow ElementIFC='IfcDoor' unitOfRef='M2'><Description>d0</Description></DataRow>\n"
             "  <DataRow budget='2.5'><Description>d1</Description></DataRow>\n"
             "  <DataRow><Description/></DataRow>\n </DataRows>\n</DataSheet>");
  ASSERT_TRUE(sheet.load(&s));
  ASSERT_EQ(sheet.rows.size(), 3u);
  EXPECT_EQ(sheet.ExcelPath, u"kept.xlsx");
  EXPECT_EQ(sheet.rows[0].elementClass, u"IfcDoor");
  EXPECT_EQ(sheet.rows[0].unitOfRef, 0);  // "M2" is no unit text
  EXPECT_EQ(sheet.rows[0].userTexts, std::vector<String>{u"u0"});
  // The second row sets only budget, so elementClass "Old", unitOfRef 1 and co2 1.0 (row's i = 1)
  // remain.
  EXPECT_EQ(sheet.rows[1].elementClass, u"Old");
  EXPECT_EQ(sheet.rows[1].unitOfRef, 1);
  EXPECT_DOUBLE_EQ(sheet.rows[1].budget, 2.5);
  EXPECT_DOUBLE_EQ(sheet.rows[1].co2, 1.0);
  EXPECT_EQ(sheet.rows[2].description, u"");
  EXPECT_EQ(sheet.columnTitles, std::vector<String>{u"t"});
}

// Other XML programs split a text: several CDATA sections (a text holding "]]>"), CDATA beside
// plain text, a comment or processing instruction inside it. The description is all its pieces.
TEST(DataSheetXml, ATextInPiecesReadsWhole) {
  const struct {
    const char* xml;
    const char16_t* description;
  } cases[] = {
      {"<![CDATA[x]]]]><![CDATA[>y]]>", u"x]]>y"},
      {"<![CDATA[a&]]>b", u"a&b"},
      {"Wall <!-- by hand -->250 mm", u"Wall 250 mm"},
      {"Wall<?editor keep?> 250", u"Wall 250"},
      {"<!-- only a comment -->", u""},
  };
  // Each case wraps its text in a one-row document with a matching count.
  for (const auto& c : cases) {
    DataSheet sheet;
    TMemoryStream s;
    setText(s, std::string("<DataSheet vecDataRowsCount='1'><DataRows><DataRow><Description>") + c.xml +
                   "</Description></DataRow></DataRows></DataSheet>");
    ASSERT_TRUE(sheet.load(&s)) << c.xml;
    ASSERT_EQ(sheet.rows.size(), 1u) << c.xml;
    EXPECT_EQ(sheet.rows[0].description, c.description) << c.xml;
  }
}

// XML 1.0 allows tab, line feed and carriage return below U+0020, raw or as references.
bool onlyXmlChars(const std::string& xml) {
  // Raw bytes below 0x20 other than tab, LF and CR fail; UTF-8 bytes from 0x80 up pass. Each "&#"
  // or "&#x" reference is then parsed by strtol and held to the same rule: "&#x1F;" gives 31 and
  // fails, "&#10;" passes.
  for (unsigned char c : xml)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  for (std::size_t at = xml.find("&#"); at != std::string::npos; at = xml.find("&#", at + 2)) {
    const bool hex = xml[at + 2] == 'x';
    long v = std::strtol(xml.c_str() + at + (hex ? 3 : 2), nullptr, hex ? 16 : 10);
    if (v < 0x20 && v != 9 && v != 10 && v != 13) return false;
  }
  return true;
}

// Each text is used for ExcelPath, elementClass and description. It must be saved with allowed
// characters only, parse with pugixml, and read back unchanged. The literal "_x0041_" must
// therefore not come back as "A".
TEST(DataSheetXml, TextsKeepEveryCharacter) {
  const struct {
    const char* what;
    std::u16string text;
  } cases[] = {
      {"U+0000", std::u16string(u"a\0b", 3)},
      {"control characters", u"\x01\x08\x0B\x0C\x1F end"},
      {"carriage returns", u"one\rtwo\r\nthree"},
      {"tab and line feed", u"a\tb\nc"},
      {"the escape form as text", u"_x0041_ and _x005F_ and _x12_"},
      {"lone surrogates", u"\xD800 x \xDC00"},
      {"a surrogate pair", u"\xD83D\xDE00"},
      {"non-characters", u"\xFFFE\xFFFF"},
      {"blanks alone", u"   "},
      {"a tab and line feeds alone", u"\t\n\n"},
  };
  for (const auto& c : cases) {
    DataSheet sheet;
    sheet.ExcelPath = c.text;
    // c_str stops at an embedded U+0000, so elementClass is set again from the full string on the
    // next line.
    sheet.rows = {row(c.text.c_str(), 1, 1, u"")};
    sheet.rows[0].elementClass = c.text;
    sheet.rows[0].description = c.text;
    TMemoryStream s;
    ASSERT_TRUE(sheet.save(&s));
    const std::string xml = streamText(s);
    EXPECT_TRUE(onlyXmlChars(xml)) << c.what << ": " << xml;
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(xml.c_str())) << c.what;
    DataSheet back;
    ASSERT_TRUE(back.load(&s)) << c.what;
    EXPECT_EQ(back.ExcelPath, String(c.text)) << c.what;
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(back.rows[0].elementClass, String(c.text)) << c.what;
    EXPECT_EQ(back.rows[0].description, String(c.text)) << c.what;
  }
}

// Each row is read on its own: the damaged ones are named in the error and left out, the others
// are read, and a count that does not fit the rows is named too.
TEST(DataSheetXml, ADamagedRowIsNamedAndTheOthersAreRead) {
  // The count says 5 but four rows follow. Row 2 has budget "nan" and row 3 has no Description;
  // rows are numbered from 1 in the message.
  DataSheet sheet;
  TMemoryStream s;
  setText(s, "<DataSheet vecDataRowsCount='5'><DataRows>"
             "<DataRow KVTL='a'><Description>first</Description></DataRow>"
             "<DataRow KVTL='b' budget='nan'><Description/></DataRow>"
             "<DataRow KVTL='c'/>"
             "<DataRow KVTL='d' budget='2'><Description>last</Description></DataRow>"
             "</DataRows></DataSheet>");
  // load must throw. FAIL marks the test failed if it returns normally.
  try {
    sheet.load(&s);
    FAIL();
  } catch (const Exception& e) {
    const std::string text = winsim::utf16ToUtf8(e.Message().str());
    for (const char* part : {"DataSheet.xml: row 2: budget: 'nan'", "row 3: it has no Description",
                             "it counts 5 rows but holds 4"})
      EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
  // Despite the error, the two sound rows, "a" and "d", are kept in order.
  ASSERT_EQ(sheet.rows.size(), 2u);
  EXPECT_EQ(sheet.rows[0].kvtl, u"a");
  EXPECT_EQ(sheet.rows[1].kvtl, u"d");
  EXPECT_DOUBLE_EQ(sheet.rows[1].budget, 2);
}

// The numbers of the entry read with the point, or with the user's separator: a text of the
// table in either form is read as its value or names its row, which is left out.
TEST(DataSheetXml, NumberTextsReadWithThePointOrTheUsersSeparator) {
  // One row per number text and separator. KVTL is 2i, plus 1 for the comma, so each row names its
  // source: i = 3 with the comma gives "7".
  std::string xml = "<DataSheet><DataRows>";
  for (std::size_t i = 0; i < std::size(testing_support::kNumberTexts); ++i)
    for (char16_t separator : {u'.', u','})
      xml += "<DataRow KVTL='" + std::to_string(2 * i + (separator == u',')) + "' environmentalImpactCO2='" +
             winsim::utf16ToUtf8(testing_support::withSeparator(testing_support::kNumberTexts[i].text, separator)) +
             "'><Description/></DataRow>";
  xml += "</DataRows></DataSheet>";
  // The same document is loaded once under each regional separator.
  for (const char16_t user : {u'.', u','}) {
    SCOPED_TRACE(static_cast<char>(user));
    DecimalSeparator regional(user);
    DataSheet sheet;
    TMemoryStream s;
    setText(s, xml);
    std::string message;
    try {
      sheet.load(&s);
    } catch (const Exception& e) {
      message = e.Message().toUtf8();
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < std::size(testing_support::kNumberTexts); ++i) {
      const auto& t = testing_support::kNumberTexts[i];
      for (int comma = 0; comma < 2; ++comma) {
        SCOPED_TRACE(winsim::utf16ToUtf8(t.text) + (comma ? " with the comma" : " with the point"));
        // Texts that are not numbers, and comma forms of texts holding a separator while the
        // user's is the point, must be left out. Every other row must be present, in order.
        if (!t.number || (comma && user == u'.' && testing_support::hasSeparator(t.text))) continue;
        ASSERT_LT(kept, sheet.rows.size());
        EXPECT_EQ(sheet.rows[kept].kvtl, String(std::to_string(2 * i + comma).c_str()));
        EXPECT_DOUBLE_EQ(sheet.rows[kept].co2, t.value);
        ++kept;
      }
    }
    // No row beyond the expected ones may remain.
    EXPECT_EQ(sheet.rows.size(), kept);
    // A second sign is among the first rows named.
    EXPECT_NE(message.find("environmentalImpactCO2: '+-5'"), std::string::npos) << message;
  }
}

// Each case must make load throw Exception. "huge count" pairs a count of 4294967295 with no rows.
TEST(DataSheetXml, MalformedDocumentsRaise) {
  const struct {
    const char* what;
    const char* xml;
  } cases[] = {
      {"not XML", "DataSheet"},
      {"no DataRows", "<DataSheet vecDataRowsCount='0'/>"},
      {"fewer rows than counted", "<DataSheet vecDataRowsCount='2'><DataRows><DataRow><Description/></DataRow></DataRows></DataSheet>"},
      {"huge count", "<DataSheet vecDataRowsCount='4294967295'><DataRows/></DataSheet>"},
      {"count not a number", "<DataSheet vecDataRowsCount='x'><DataRows/></DataSheet>"},
      {"row without Description", "<DataSheet vecDataRowsCount='1'><DataRows><DataRow/></DataRows></DataSheet>"},
      {"number not a number", "<DataSheet vecDataRowsCount='1'><DataRows><DataRow budget='a'><Description/></DataRow></DataRows></DataSheet>"},
  };
  for (const auto& c : cases) {
    DataSheet sheet;
    TMemoryStream s;
    setText(s, c.xml);
    EXPECT_THROW(sheet.load(&s), Exception) << c.what;
  }
}

}  // namespace
