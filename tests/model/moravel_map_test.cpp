// The element data map: assigning rows, removing and copying entries, "Carbonetmap.xml" and the
// property set written into the viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <pugixml.hpp>

#include <SysUtils.hpp>

#include "model/info.h"
#include "model/moravel_map.h"
#include "support/simulated_viewer.h"

namespace {

// Copies every byte the stream holds, whatever its position, into a std::string for comparison or
// parsing.
std::string mapText(TMemoryStream& s) {
  return std::string(static_cast<const char*>(s.GetMemory()), static_cast<std::size_t>(s.GetSize()));
}

// Replaces the stream's content with the bytes of text.
void setMapText(TMemoryStream& s, const std::string& text) {
  s.Clear();
  s.WriteBuffer(text.data(), static_cast<int>(text.size()));
}

// Builds a fully filled row whose reference values (co2 0.02, h2o 0.5, energy 120, budget 45.5)
// feed the totals checked below. The given user texts fill userText1 through userText3 in order.
DataRow row(UnitOfRef unit, std::vector<String> userTexts = {}) {
  DataRow r;
  r.elementClass = u"IfcWall";
  r.moravelClass = u"MC-1";
  r.kvtl = u"KV-1";
  r.uniclass = u"Pr_1";
  r.description = u"Wall";
  r.unitOfRef = unit;
  r.co2 = 0.02;
  r.h2o = 0.5;
  r.energy = 120;
  r.budget = 45.5;
  r.userTexts = std::move(userTexts);
  return r;
}

// The fixture sets plug-in id 7, which every viewer write and deletion must carry. It points
// referenceData at a sheet whose ExcelPath an assign copies into sourceWorkbook. Its model holds
// walls 2 and 5 and slab 9, and the slab has an own set, Pset_Own, that writes must leave alone.
class MoravelMapTest : public SimulatedViewerTest {
 protected:
  void SetUp() override {
    SimulatedViewerTest::SetUp();
    objects::modelInfo.pluginId = 7;
    sheet.ExcelPath = u"Z:\\ref.xlsx";
    map.referenceData = &sheet;
    dir.put("walls.model.json",
            "{\"format\": \"lumora-model\", \"name\": \"Walls\", \"objects\": ["
            "{\"id\": 2, \"entity\": \"IfcWall\", \"name\": \"W2\"}, {\"id\": 5, \"entity\": \"IfcWall\", \"name\": \"W5\"},"
            "{\"id\": 9, \"entity\": \"IfcSlab\", \"name\": \"S9\", \"propertySets\": [{\"name\": \"Pset_Own\", "
            "\"properties\": [{\"name\": \"Kept\", \"type\": \"text\", \"value\": \"yes\"}]}]}]}");
    sim().openModel(dir.host("walls.model.json"));
    sim().clearCalls();
  }
  // The calls of one viewer function.
  std::vector<lumora::Call> calls(const std::string& name) {
    std::vector<lumora::Call> v;
    for (const auto& c : sim().calls())
      if (c.name == name) v.push_back(c);
    return v;
  }
  // The element's product property set as the viewer holds it; null when it has none.
  const lumora::PropertySet* productSet(viewer::ObjectId id) {
    const lumora::Object* o = sim().model().find(id);
    if (!o) return nullptr;
    for (const auto& s : o->propertySets)
      if (s.name == u"Carbonet") return &s;
    return nullptr;
  }
  DataSheet sheet;
  MoravelMap map;
};

// Assigning unit 0 gives quantity 1 and kind 7 at once. Assigning any other unit starts at
// quantity 0 and kind 0, as the second assign shows.
TEST_F(MoravelMapTest, AssignCopiesTheRowAndSetsTheQuantity) {
  map.assign(1, row(0, {u"a", u"b", u"c", u"d"}));
  MoravelDataTab* e = map.find(1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->sourceWorkbook, u"Z:\\ref.xlsx");
  EXPECT_EQ(e->quantity, 1.0);
  EXPECT_EQ(e->quantityKind, 7);
  EXPECT_EQ(e->userText3, u"c");
  EXPECT_EQ(map.find(2), nullptr);

  e->quantity = 12.5;
  e->quantityKind = 1;
  // Re-assigning over a measured entry drops its 12.5 and kind 1. User texts that the new row does
  // not give become empty rather than keeping the old ones.
  map.assign(1, row(2, {u"x"}));
  e = map.find(1);
  EXPECT_EQ(e->quantity, 0.0);
  EXPECT_EQ(e->quantityKind, 0);
  EXPECT_EQ(e->userText1, u"x");
  EXPECT_EQ(e->userText2, u"");
}

// Each case pairs a unit-of-reference code with a quantity kind. Unit 1 fits both 2 and 20. Unit 3
// fits 0 but not 6. Kind 255 fits no unit tried here.
TEST_F(MoravelMapTest, UnitMatchesFollowsTheUnitTexts) {
  MoravelDataTab e;
  const struct {
    UnitOfRef unit;
    QuantityKind kind;
    bool fits;
  } cases[] = {{0, 7, true}, {0, 1, false}, {1, 2, true}, {1, 20, true}, {2, 16, true}, {3, 0, true}, {3, 6, false}, {0, 255, false}};
  for (const auto& c : cases) {
    e.unitOfRef = c.unit;
    EXPECT_EQ(MoravelMap::unitMatches(e, c.kind), c.fits) << c.unit << " " << int(c.kind);
  }
}

TEST_F(MoravelMapTest, RemoveAndCopy) {
  map.remove(5, true);  // no entry: no viewer call
  EXPECT_TRUE(sim().calls().empty());
  map.assign(5, row(1));
  map.writeProperties(5);
  ASSERT_NE(productSet(5), nullptr);
  // remove with false drops only the map's entry: the set already written in the viewer stays, and
  // no delete call is made. With true, as further on, the whole Carbonet set is deleted in one
  // call, with property=null.
  map.remove(5, false);
  EXPECT_EQ(map.find(5), nullptr);
  EXPECT_TRUE(calls("delete_object_property_or_set").empty());
  EXPECT_NE(productSet(5), nullptr);
  map.assign(5, row(1));
  map.remove(5, true);
  auto deletions = calls("delete_object_property_or_set");
  ASSERT_EQ(deletions.size(), 1u);
  EXPECT_EQ(deletions[0].pluginId, 7);
  EXPECT_EQ(deletions[0].args, "id=5, set=\"Carbonet\", property=null");
  EXPECT_EQ(productSet(5), nullptr);  // the whole set is gone

  map.assign(1, row(3));
  // copyEntry gives the target a copy of the source entry, unit of reference included.
  map.copyEntry(1, 2);
  ASSERT_NE(map.find(2), nullptr);
  EXPECT_EQ(map.find(2)->unitOfRef, 3);
  map.copyEntry(8, 9);  // from an element without entry: both get default entries
  ASSERT_NE(map.find(8), nullptr);
  ASSERT_NE(map.find(9), nullptr);
  EXPECT_EQ(map.find(9)->elementClass, u"");
}

// The map is saved with a comma decimal separator, yet the file must read 12.5, so numbers do not
// follow the locale. Id ~0 is written as its full 64-bit decimal value. The unit attribute holds
// the quantity kind, and unitOfRef is written as a text and read back as the code.
TEST_F(MoravelMapTest, SaveAndLoadKeepIdsTitlesAndUserTexts) {
  map.titles[0] = u"Supplier";
  map.titles[1] = u"Note";
  map.assign(3, row(2, {u"A", u"", u"z"}));
  map.find(3)->quantity = 12.5;
  map.find(3)->quantityKind = 1;
  map.assign(~0ull, row(0, {u"B"}));
  map.find(~0ull)->description = u"ř & <x>";
  TMemoryStream s;
  {
    // Switches the decimal separator to a comma only for the save, then restores the old settings
    // so later tests run with the defaults.
    TFormatSettings old = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    ASSERT_TRUE(map.save(&s));
    FormatSettings = old;
  }
  std::string xml = mapText(s);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MoravelMap mapMoravelcount=\"2\">", 0), 0u) << xml;
  pugi::xml_node first = doc.document_element().first_child();
  EXPECT_STREQ(first.attribute("OBJECT_ID").value(), "3");
  EXPECT_STREQ(first.next_sibling().attribute("OBJECT_ID").value(), "18446744073709551615");
  pugi::xml_node second = first.child("SecondParam");
  std::vector<std::string> names;
  for (auto a : second.attributes()) names.push_back(a.name());
  EXPECT_EQ(names, (std::vector<std::string>{"ExcelFileName", "quantity", "unit", "elementIFC", "classMoravel", "KVTL",
                                              "unicode", "unitOfRef", "CO2reference", "H2Oreference", "energyReference",
                                              "budgetReference"}));
  EXPECT_STREQ(second.attribute("quantity").value(), "12.5");
  EXPECT_STREQ(second.attribute("unit").value(), "1");
  std::vector<std::string> children;
  for (auto c : second.children()) children.push_back(c.name());
  EXPECT_EQ(children, (std::vector<std::string>{"Description", "userDefiniedColumn1", "userDefiniedColumn2",
                                                 "userDefiniedColumn3", "userText1", "userText2", "userText3"}));
  EXPECT_STREQ(second.child_value("userDefiniedColumn1"), "Supplier");

  MoravelMap back;
  back.assign(40, row(1));  // entries the document does not name stay
  TFormatSettings old = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  ASSERT_TRUE(back.load(&s));
  FormatSettings = old;
  EXPECT_EQ(back.entries.size(), 3u);
  ASSERT_NE(back.find(~0ull), nullptr);
  EXPECT_EQ(back.find(~0ull)->description, u"ř & <x>");
  EXPECT_EQ(back.find(~0ull)->userText1, u"B");
  ASSERT_NE(back.find(3), nullptr);
  EXPECT_EQ(back.find(3)->quantity, 12.5);
  EXPECT_EQ(back.find(3)->quantityKind, 1);
  EXPECT_EQ(back.find(3)->unitOfRef, 2);
  EXPECT_EQ(back.find(3)->sourceWorkbook, u"Z:\\ref.xlsx");
  EXPECT_EQ(back.find(3)->userText3, u"z");
  EXPECT_DOUBLE_EQ(back.find(3)->energy, 120.0);
  EXPECT_EQ(back.titles[0], u"Supplier");
  EXPECT_EQ(back.titles[1], u"Note");
  EXPECT_EQ(back.titles[2], u"");
}

// The text holds a NUL, a carriage return, a control character and a literal "_x0041_". Such
// characters cannot stand in the XML as they are, yet the file must contain no NUL byte and no
// &#1; reference. The literal must still read back as itself rather than as a decoded character.
TEST_F(MoravelMapTest, TextsWithControlCharactersReadBackAsTheyWere) {
  const String odd(std::u16string(u"a\0b\rc\x01_x0041_", 13));
  map.titles[0] = odd;
  map.assign(5, row(1, {odd}));
  map.find(5)->description = odd;
  map.find(5)->kvtl = odd;
  TMemoryStream s;
  ASSERT_TRUE(map.save(&s));
  const std::string xml = mapText(s);
  EXPECT_EQ(xml.find('\0'), std::string::npos);
  EXPECT_EQ(xml.find("&#1;"), std::string::npos) << xml;
  MoravelMap back;
  ASSERT_TRUE(back.load(&s));
  ASSERT_NE(back.find(5), nullptr);
  EXPECT_EQ(back.find(5)->description, odd);
  EXPECT_EQ(back.find(5)->kvtl, odd);
  EXPECT_EQ(back.find(5)->userText1, odd);
  EXPECT_EQ(back.titles[0], odd);
}

// A text of white space alone (a blank cell of a user column) is a text as written; the white
// space another program puts between the elements is none.
TEST_F(MoravelMapTest, TextsOfWhiteSpaceAloneReadBackAsWritten) {
  const std::u16string texts[] = {u"   ", u" \t ", u"\n", u" "};
  for (const std::u16string& t : texts) {
    MoravelMap m;
    m.titles[1] = t;
    m.assign(4, row(1, {u"a", t, t}));
    m.find(4)->description = t;
    TMemoryStream s;
    ASSERT_TRUE(m.save(&s));
    MoravelMap back;
    ASSERT_TRUE(back.load(&s));
    ASSERT_NE(back.find(4), nullptr);
    EXPECT_EQ(back.find(4)->userText2, String(t)) << mapText(s);
    EXPECT_EQ(back.find(4)->userText3, String(t));
    EXPECT_EQ(back.find(4)->description, String(t));
    EXPECT_EQ(back.titles[1], String(t));
  }
  // In this indented file, the three children after Description are read by position as the
  // titles, whatever their names. The empty c2 gives an empty title, an absent userText1 reads as
  // the empty text, and the indentation between elements is ignored.
  const std::string indented =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MoravelMap mapMoravelcount=\"1\">\n  <FirstParam OBJECT_ID=\"7\">\n"
      "    <SecondParam quantity=\"2\">\n      <Description>Wall</Description>\n      <c1>T1</c1>\n      <c2/>\n"
      "      <c3>T3</c3>\n      <userText2>   </userText2>\n    </SecondParam>\n  </FirstParam>\n</MoravelMap>\n";
  TMemoryStream s;
  s.WriteBuffer(indented.data(), static_cast<int>(indented.size()));
  MoravelMap m;
  ASSERT_TRUE(m.load(&s));
  ASSERT_NE(m.find(7), nullptr);
  EXPECT_EQ(m.find(7)->description, u"Wall");
  EXPECT_EQ(m.find(7)->userText1, u"");
  EXPECT_EQ(m.find(7)->userText2, u"   ");
  EXPECT_EQ(m.titles[0], u"T1");
  EXPECT_EQ(m.titles[1], u"");
  EXPECT_EQ(m.titles[2], u"T3");
}

// The whole file as written, byte for byte: declaration, attribute and child order, escapes,
// numbers with '.' and ids beyond 32 bits.
TEST_F(MoravelMapTest, SavedFileIsByteForByteTheFormat) {
  map.titles[0] = u"Supplier";
  map.titles[2] = u"C\u00f3d \"1\"";
  map.assign(3, row(2, {u"A", u"", u"z"}));
  map.find(3)->quantity = 12.5;
  map.find(3)->quantityKind = 1;
  map.find(3)->co2 = 1e-7;
  map.find(3)->budget = -1234567.25;
  map.assign(~0ull, row(0, {u"B"}));
  map.find(~0ull)->description = u"\u0159 & <x> \U0001F600";
  map.find(~0ull)->kvtl = u"";
  map.find(~0ull)->sourceWorkbook = u"Z:\\a&b \"<1>\"\t.xlsx";
  TMemoryStream s;
  TFormatSettings old = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  ASSERT_TRUE(map.save(&s));
  FormatSettings = old;
  EXPECT_EQ(mapText(s),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      R"(<MoravelMap mapMoravelcount="2">)"
      R"(<FirstParam OBJECT_ID="3"><SecondParam ExcelFileName="Z:\ref.xlsx" quantity="12.5" unit="1" elementIFC="IfcWall" classMoravel="MC-1" KVTL="KV-1" unicode="Pr_1" unitOfRef="m2" CO2reference="1E-7" H2Oreference="0.5" energyReference="120" budgetReference="-1234567.25"><Description>Wall</Description><userDefiniedColumn1>Supplier</userDefiniedColumn1><userDefiniedColumn2/><userDefiniedColumn3>Cód "1"</userDefiniedColumn3><userText1>A</userText1><userText2/><userText3>z</userText3></SecondParam></FirstParam>)"
      R"(<FirstParam OBJECT_ID="18446744073709551615"><SecondParam ExcelFileName="Z:\a&amp;b &quot;&lt;1>&quot;&#09;.xlsx" quantity="1" unit="7" elementIFC="IfcWall" classMoravel="MC-1" KVTL="" unicode="Pr_1" unitOfRef="u" CO2reference="0.02" H2Oreference="0.5" energyReference="120" budgetReference="45.5"><Description>ř &amp; &lt;x&gt; 😀</Description><userDefiniedColumn1>Supplier</userDefiniedColumn1><userDefiniedColumn2/><userDefiniedColumn3>Cód "1"</userDefiniedColumn3><userText1>B</userText1><userText2/><userText3/></SecondParam></FirstParam>)"
      R"(</MoravelMap>)"
      "\r\n");
  // A map without entries is saved as a self-closing root with count 0.
  MoravelMap none;
  TMemoryStream empty;
  ASSERT_TRUE(none.save(&empty));
  EXPECT_EQ(mapText(empty), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MoravelMap mapMoravelcount=\"0\"/>\r\n");
}

// A document with count 0 and no entries leaves the titles as they were, since titles are read
// only from entries.
TEST_F(MoravelMapTest, LoadOfAnOlderFileAndMalformedOnes) {
  MoravelMap m;
  m.titles[0] = u"kept";
  TMemoryStream s;
  setMapText(s, "<MoravelMap mapMoravelcount='0'/>");
  m.load(&s);
  EXPECT_TRUE(m.entries.empty());
  EXPECT_EQ(m.titles[0], u"kept");

  // The attribute unit='263' keeps only its low 8 bits, giving kind 7, and unitOfRef 'm3' reads as
  // 3. The titles come from the children a, b and c by position, so titles[1] is T2.
  setMapText(s, "<MoravelMap mapMoravelcount='1'>\n <FirstParam OBJECT_ID='12'>\n  <SecondParam unitOfRef='m3' unit='263'>"
             "<Description>d</Description><a>T1</a><b>T2</b><c/></SecondParam></FirstParam></MoravelMap>");
  m.load(&s);
  ASSERT_NE(m.find(12), nullptr);
  EXPECT_EQ(m.find(12)->unitOfRef, 3);
  EXPECT_EQ(m.find(12)->quantityKind, 7);  // low 8 bits of 263
  EXPECT_EQ(m.find(12)->userText1, u"");
  EXPECT_EQ(m.titles[1], u"T2");

  // In order, the documents are: unterminated; a count of 2 with only one entry; an entry without
  // SecondParam; only three children where four are needed; a quantity that is not a number; and a
  // count that is not a number. Each must make load throw.
  const char* bad[] = {
      "<MoravelMap",
      "<MoravelMap mapMoravelcount='2'><FirstParam OBJECT_ID='1'><SecondParam><a/><b/><c/><d/></SecondParam></FirstParam></MoravelMap>",
      "<MoravelMap mapMoravelcount='1'><FirstParam OBJECT_ID='1'/></MoravelMap>",
      "<MoravelMap mapMoravelcount='1'><FirstParam OBJECT_ID='1'><SecondParam><a/><b/><c/></SecondParam></FirstParam></MoravelMap>",
      "<MoravelMap mapMoravelcount='1'><FirstParam OBJECT_ID='1'><SecondParam quantity='q'><a/><b/><c/><d/></SecondParam></FirstParam></MoravelMap>",
      "<MoravelMap mapMoravelcount='x'/>",
  };
  for (const char* xml : bad) {
    setMapText(s, xml);
    EXPECT_THROW(m.load(&s), Exception) << xml;
  }
}

// Each entry is read on its own: the damaged ones are named in the error, the others are read
// (over an entry the map held before), a second entry of one id is not merged into the first, and
// the titles are the last sound entry's.
TEST_F(MoravelMapTest, ADamagedEntryIsNamedAndTheOthersAreRead) {
  auto entry = [](const char* id, const char* attributes, const char* title) {
    return std::string("<FirstParam") + (id ? std::string(" OBJECT_ID='") + id + "'" : "") + "><SecondParam " + attributes +
           "><Description>d</Description><t>" + title + "</t><t/><t/></SecondParam></FirstParam>";
  };
  MoravelMap m;
  // Pre-fills entry 5 with a user text that the file does not carry. After the load it must still
  // be kept, while the quantity takes the file's 2.
  m.entries[5].userText1 = u"kept";
  m.entries[5].quantity = 1;
  TMemoryStream s;
  setMapText(s, "<MoravelMap mapMoravelcount='7'>" + entry("5", "quantity='2'", "A") + entry("6", "quantity='nan'", "B") +
                 entry("-7", "", "C") + entry(nullptr, "", "D") + entry("5", "quantity='9'", "E") +
                 entry("8", "quantity='3'", "F") + entry("18446744073709551616", "", "G") + "</MoravelMap>");
  try {
    m.load(&s);
    FAIL();
  } catch (const Exception& e) {
    const std::string text = winsim::utf16ToUtf8(e.Message().str());
    for (const char* part : {"Carbonetmap.xml: entry 2 (OBJECT_ID 6): quantity: 'nan'", "entry 3: OBJECT_ID \"-7\" is not an element id",
                             "entry 4: it has no OBJECT_ID", "entry 5 (OBJECT_ID 5): the id is that of an entry before it",
                             "entry 7: OBJECT_ID \"18446744073709551616\""})
      EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
    EXPECT_EQ(text.find("counts"), std::string::npos) << text;
  }
  ASSERT_EQ(m.entries.size(), 2u);
  // A rejected id does not fall back to id 0: no entry is made there.
  EXPECT_EQ(m.entries.count(0), 0u);
  EXPECT_EQ(m.find(5)->quantity, 2);
  EXPECT_EQ(m.find(5)->userText1, u"kept");
  EXPECT_EQ(m.find(8)->quantity, 3);
  // The titles are those of entry 6 (F), the last sound entry. Entries 5 and 7 come later but were
  // refused, so their titles are not used.
  EXPECT_EQ(m.titles[0], u"F");
}

// A type of 0 expects a text property and any other value expects a real. An expected unit of null
// demands that the property has no unit at all.
struct Expected {
  const char16_t* name;
  int type;
  const char16_t* text;  // null for a number
  double number;
  const char* unit;  // null: no unit
};

// The element's property set in the viewer, and the calls that wrote it (one per property, with
// the plug-in's id, a text for text properties only).
void expectProperties(const std::vector<lumora::Call>& writes, const lumora::PropertySet* set,
                      const std::vector<Expected>& want, viewer::ObjectId id) {
  // Checks that the viewer's set and the write calls match the wanted list in both count and
  // order. Each write must carry plug-in id 7 and begin with the element, the Carbonet set and the
  // property name. The " text=" argument must appear exactly for the text properties.
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->properties.size(), want.size());
  ASSERT_EQ(writes.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const auto& g = set->properties[i];
    const auto& w = want[i];
    EXPECT_EQ(g.name, w.name) << i;
    EXPECT_EQ(g.value.type, w.type == 0 ? lumora::Value::Text : lumora::Value::Real) << i;
    if (w.text) {
      EXPECT_EQ(g.value.text, w.text) << i;
    }
    EXPECT_DOUBLE_EQ(g.value.number, w.number) << i;
    EXPECT_EQ(g.value.hasUnit, w.unit != nullptr) << i;
    if (w.unit) {
      EXPECT_EQ(g.value.unit, w.unit) << i;
    }
    EXPECT_EQ(writes[i].pluginId, 7) << i;
    const std::string& args = writes[i].args;
    EXPECT_EQ(args.rfind("id=" + std::to_string(id) + ", set=\"Carbonet\", property=\"" + winsim::utf16ToUtf8(w.name) + "\"", 0), 0u)
        << args;
    EXPECT_EQ(args.find(" text=") != std::string::npos, w.text != nullptr) << args;
  }
}

TEST_F(MoravelMapTest, PropertySetOfAMeasuredEntry) {
  map.titles[0] = u"Supplier";
  map.titles[1] = u"Note";
  map.titles[2] = u"Code";
  // With quantity 12.5 and kind 1, the quantity carries m2. Each total is its reference times the
  // quantity: CO2 0.02×12.5=0.25, H2O 0.5×12.5=6.25, energy 120×12.5=1500 and budget
  // 45.5×12.5=568.75. The three titled user texts follow the fixed properties, making 18 in all.
  map.assign(9, row(2, {u"", u"x", u""}));
  map.find(9)->quantity = 12.5;
  map.find(9)->quantityKind = 1;
  map.writeProperties(9);
  expectProperties(calls("add_or_change_object_property"), productSet(9),
                   {{u"Quantity", 1, nullptr, 12.5, "m2"},
                    {u"Element IFC", 0, u"IfcWall", 0, nullptr},
                    {u"Class Carbonet", 0, u"MC-1", 0, nullptr},
                    {u"KVTL", 0, u"KV-1", 0, nullptr},
                    {u"Unicode", 0, u"Pr_1", 0, nullptr},
                    {u"Description", 0, u"Wall", 0, nullptr},
                    {u"Unit of ref.", 0, u" ", 0, "m2"},
                    {u"CO2 Reference", 1, nullptr, 0.02, "t/m2"},
                    {u"CO2 Total", 1, nullptr, 0.25, "t"},
                    {u"H2O Reference", 1, nullptr, 0.5, "m3/m2"},
                    {u"H2O Total", 1, nullptr, 6.25, "m3"},
                    {u"Energy Reference", 1, nullptr, 120, "MJ/m2"},
                    {u"Energy Total", 1, nullptr, 1500, "MJ"},
                    {u"Budget Reference", 1, nullptr, 45.5, "EUR/m2"},
                    {u"Budget Total", 1, nullptr, 568.75, "EUR"},
                    // every user text under its title, an empty one as the empty text
                    {u"Supplier", 0, u"", 0, nullptr},
                    {u"Note", 0, u"x", 0, nullptr},
                    {u"Code", 0, u"", 0, nullptr}},
                   9);
}

// Sixteen properties means the fixed ones plus one titled user text. For unit 0, quantity 1 makes
// each total equal to its reference, so index 8 is 0.02 and index 14 is 45.5.
TEST_F(MoravelMapTest, PropertySetOfFreshAttributions) {
  map.assign(2, row(0, {u"s"}));  // per piece: quantity 1, totals equal the references
  map.titles[0] = u"Supplier";
  map.writeProperties(2);
  const lumora::PropertySet* set = productSet(2);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->properties.size(), 16u);
  EXPECT_EQ(set->properties[0].value.number, 1.0);
  EXPECT_EQ(set->properties[0].value.unit, "u");
  EXPECT_EQ(set->properties[8].value.number, 0.02);
  EXPECT_EQ(set->properties[14].value.number, 45.5);
  EXPECT_EQ(set->properties[15].name, u"Supplier");

  // Unit 3 with no measurement writes quantity 0 with no unit and every total as 0. The reference
  // units still follow the unit of reference, for example t/m3.
  map.assign(5, row(3));  // not measured yet: quantity 0 without unit, totals 0
  map.writeProperties(5);
  set = productSet(5);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->properties.size(), 16u);
  EXPECT_EQ(set->properties[0].value.number, 0.0);
  EXPECT_FALSE(set->properties[0].value.hasUnit);
  for (int i : {8, 10, 12, 14}) EXPECT_EQ(set->properties[i].value.number, 0.0) << i;
  EXPECT_EQ(set->properties[7].value.unit, "t/m3");
  EXPECT_EQ(set->properties[15].name, u"Supplier");  // the row has no user text: the empty one
  EXPECT_EQ(set->properties[15].value.text, u"");

  // A user text whose column has no title is not written, as the project load leaves it out.
  map.titles[0] = String();
  map.titles[1] = u"Note";
  map.assign(9, row(0, {u"no title", u"n"}));
  map.writeProperties(9);
  set = productSet(9);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->properties.size(), 16u);
  EXPECT_EQ(set->properties[15].name, u"Note");
  EXPECT_EQ(set->properties[15].value.text, u"n");
}

// Written again, the set takes the entry's values and removes nothing; an emptied user text is
// written as the empty text. Written anew, it holds the entry's properties alone.
TEST_F(MoravelMapTest, WritingAgainChangesValuesAndRemovesNothing) {
  // The second write after measuring gives CO2 total 0.02×4=0.08. The emptied user text is written
  // as "" rather than left as Acme.
  map.titles[0] = u"Supplier";
  map.assign(9, row(2, {u"Acme"}));
  map.writeProperties(9);
  map.find(9)->quantity = 4;
  map.find(9)->quantityKind = 1;
  map.find(9)->userText1 = u"";
  map.writeProperties(9);
  const lumora::PropertySet* set = productSet(9);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->properties.size(), 16u);
  EXPECT_EQ(set->properties[0].value.number, 4.0);
  EXPECT_EQ(set->properties[0].value.unit, "m2");
  EXPECT_DOUBLE_EQ(set->properties[8].value.number, 0.08);
  EXPECT_EQ(set->properties[15].value.text, u"");  // not the text of the row before
  auto hasOwnSet = [&] {  // the element's own sets stay
    const auto& sets = sim().model().find(9)->propertySets;
    return std::any_of(sets.begin(), sets.end(),
                       [](const lumora::PropertySet& s) { return s.name == u"Pset_Own"; });
  };
  EXPECT_TRUE(hasOwnSet());
  // A title that the reference data has no more stays beside the new one, until the set is
  // written anew.
  map.titles[0] = u"Vendor";
  // The retitle adds Vendor beside Supplier, giving 17 properties, because writing again removes
  // nothing. rewriteProperties deletes the set and writes it anew, giving back 16 properties with
  // Vendor alone, while Pset_Own stays.
  map.writeProperties(9);
  set = productSet(9);
  ASSERT_EQ(set->properties.size(), 17u);
  EXPECT_EQ(set->properties[15].name, u"Supplier");
  EXPECT_EQ(set->properties[16].name, u"Vendor");
  map.rewriteProperties(9);
  set = productSet(9);
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->properties.size(), 16u);
  EXPECT_EQ(set->properties[15].name, u"Vendor");
  EXPECT_TRUE(hasOwnSet());
}

// Reference data of other user-column titles renames the user texts of every element: each set
// is then what a reopen of the saved map writes (but for "Quantity" without its unit and "Unit of
// ref." without its blank there), with nothing of the old titles left.
TEST_F(MoravelMapTest, NewTitlesRewriteEverySetAsAReopenShowsIt) {
  using Titles = std::vector<String>;
  // Ten leading column titles, all "t", precede the user columns. titlesFrom passes over them, so
  // only the columns after them act as user-column titles.
  const Titles fixed(10, u"t");
  auto with = [&](Titles user) {
    Titles t = fixed;
    t.insert(t.end(), user.begin(), user.end());
    return t;
  };
  const struct {
    const char* what;
    Titles columnTitles;
    std::array<const char16_t*, 3> titles;
    bool changed;
  } cases[] = {
      {"changed", with({u"Vendor", u"Remark"}), {u"Vendor", u"Remark", u""}, true},
      {"removed", with({u"Vendor"}), {u"Vendor", u"Note", u""}, true},
      {"untitled", with({u"", u"Remark"}), {u"", u"Remark", u""}, true},
      {"a third", with({u"Supplier", u"Note", u"Code"}), {u"Supplier", u"Note", u"Code"}, true},
      {"the same", with({u"Supplier", u"Note"}), {u"Supplier", u"Note", u""}, false},
      {"none (read without its workbook)", {}, {u"Supplier", u"Note", u""}, false},
  };
  // A title missing from the columns keeps the map's present one ("removed" still has Note), and
  // an absent third column keeps the empty title. Only a real change makes retitle return true,
  // bump the revision and rewrite both elements' sets, one deletion each.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MoravelMap m;
    m.referenceData = &sheet;
    m.titles[0] = u"Supplier";
    m.titles[1] = u"Note";
    m.assign(2, row(2, {u"Acme", u"n1"}));
    m.assign(5, row(3, {u"", u"n2"}));
    m.find(5)->quantity = 2.5;
    m.find(5)->quantityKind = 0;
    // Both sets start from a fresh write, and the log is cleared afterwards. This leaves only the
    // deletions made by retitle in the log.
    for (viewer::ObjectId id : {2, 5}) m.rewriteProperties(id);
    sim().clearCalls();
    String titles[3];
    m.titlesFrom(c.columnTitles, titles);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(titles[k], c.titles[static_cast<std::size_t>(k)]) << k;
    const std::uint64_t revision = m.revision();
    EXPECT_EQ(m.retitle(titles, u"writing"), c.changed);
    EXPECT_EQ(m.revision() != revision, c.changed);  // saved as a change of the map
    EXPECT_EQ(calls("delete_object_property_or_set").size(), c.changed ? 2u : 0u);
    // The reopened map's sets, property by property, against the live ones.
    TMemoryStream s;
    m.save(&s);
    s.Position = 0;
    MoravelMap reopened;
    reopened.load(&s);
    for (viewer::ObjectId id : {2, 5}) {
      SCOPED_TRACE(id);
      const lumora::PropertySet* set = productSet(id);
      ASSERT_NE(set, nullptr);
      std::vector<std::string> live, again;
      for (const auto& p : set->properties)
        live.push_back(winsim::utf16ToUtf8(p.name.c_str()) + "=" +
                       (p.value.type == lumora::Value::Text ? winsim::utf16ToUtf8(p.value.text.c_str())
                                                            : std::to_string(p.value.number)));
      // Lists the reopened entry's properties through eachProperty. This makes the same name=value
      // strings as the live set, so the two sequences can be compared property by property.
      reopened.eachProperty(*reopened.find(id), true,
                            [&](const char16_t* name, bool isNumber, const char16_t* text, double number, const char*) {
                              again.push_back(winsim::utf16ToUtf8(name) + "=" +
                                              (isNumber ? std::to_string(number) : winsim::utf16ToUtf8(text ? text : u"")));
                            });
      live[6] = "Unit of ref.=";  // the load writes it without its blank
      EXPECT_EQ(live, again);
      // The user texts under the titles the map has now, the empty ones too, and no other.
      std::vector<std::string> user(live.begin() + 15, live.end()), want;
      const char* texts[2][3] = {{"Acme", "n1", ""}, {"", "n2", ""}};
      for (int k = 0; k < 3; ++k)
        if (c.titles[static_cast<std::size_t>(k)][0])
          want.push_back(winsim::utf16ToUtf8(c.titles[static_cast<std::size_t>(k)]) + "=" + texts[id == 5][k]);
      EXPECT_EQ(user, want);
    }
  }
}

// The entries' memory outlives them: a load after they are gone fills what they left, and a
// release gives back what no entry uses while the entries of a map keep theirs.
TEST(MoravelMapMemoryTest, ALoadFillsWhatGoneEntriesLeftAndReleaseGivesItBack) {
  // Releases first, so that the memory already held before this test is the baseline.
  MoravelMap::releaseMemory();
  const std::size_t before = entry_memory::heldBytes();
  TMemoryStream saved;
  {
    MoravelMap made;
    // Makes 3000 entries with ids 3, 6, … 9000, each with a distinct user text. Once the map is
    // gone, the held bytes stay above the baseline.
    for (viewer::ObjectId id = 1; id <= 3000; ++id)
      made.assign(id * 3, row(2, {u"user text " + IntToStr(static_cast<int>(id))}));
    made.save(&saved);
  }
  const std::size_t held = entry_memory::heldBytes();
  ASSERT_GT(held, before);
  {
    MoravelMap back;
    back.load(&saved);
    ASSERT_EQ(back.entries.size(), 3000u);
    EXPECT_EQ(entry_memory::heldBytes(), held) << "the load took memory beside what the entries left";
    // While back's 3000 entries use what the earlier entries left, a release gives nothing back.
    // Saving them again must reproduce the first file byte for byte.
    MoravelMap::releaseMemory();
    EXPECT_EQ(entry_memory::heldBytes(), held);
    TMemoryStream again;
    back.save(&again);
    EXPECT_EQ(mapText(again), mapText(saved));
  }
  MoravelMap::releaseMemory();
  // Once back is destroyed, no entry uses the memory any more, and a release returns the held
  // bytes to the baseline.
  EXPECT_EQ(entry_memory::heldBytes(), before);
}

}  // namespace
