// The import of the reference workbook: workbooks of two real producers through the open dialog
// and from a stream, and the messages and errors of malformed ones, which keep the loaded data.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include <SysUtils.hpp>
#include <winsim.h>

#include "model/import.h"
#include "model/info.h"
#include "model/moravel_map.h"
#include "shell/plugin_base.h"
#include "support/number_texts.h"
#include "support/simulated_viewer.h"
#include "support/xlsx_package.h"

namespace {

using Sheet = std::vector<std::vector<const char*>>;  // rows of cells; "#n" writes the number n, "^1" true

std::string writeBook(const std::string& path, const std::vector<std::pair<const char*, Sheet>>& sheets) {
  lxw_workbook* wb = workbook_new(path.c_str());
  for (const auto& [name, rows] : sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, name);
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        const char* v = rows[r][c];
        if (!v) continue;
        if (v[0] == '#') worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), std::atof(v + 1), nullptr);
        else if (v[0] == '^') worksheet_write_boolean(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), v[1] == '1', nullptr);
        else worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), v, nullptr);
      }
  }
  EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
  return path;
}

class ImportTest : public SimulatedViewerTest {
 protected:
  void SetUp() override {
    SimulatedViewerTest::SetUp();
    plugin.pluginId = 3;
    shippedTexts(3);
    // What an earlier import left, which a failed one must keep.
    DataRow old;
    old.elementClass = u"IfcOld";
    old.kvtl = u"OLD";
    old.userTexts = {u"old text"};
    sheet.rows = {old};
    sheet.columnTitles = {u"old title"};
    sheet.ExcelPath = u"Z:\\old.xlsx";
  }
  // Imports the file, chosen in the viewer's open dialog.
  void importFile(const std::string& hostPath) {
    winsim::pushAnswer("lumora.open_dialog", {1, winsim::toWindowsPath(hostPath)});
    Import(&plugin, &sheet).importFromDialog();
  }
  static std::vector<winsim::Shown> boxes() { return shown("lumora.message_box"); }
  void expectOldSheet() {
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.rows[0].kvtl, u"OLD");
    EXPECT_EQ(sheet.rows[0].userTexts, std::vector<String>{u"old text"});
    EXPECT_EQ(sheet.columnTitles, std::vector<String>{u"old title"});
    EXPECT_EQ(sheet.ExcelPath, u"Z:\\old.xlsx");
  }

  cpp::PluginBase plugin{winsim::fakeModule(u"Z:\\p\\carbonet.dll"), u"carbonet.dll"};
  DataSheet sheet;
  testing_support::TempDir books;
};

void expectReferenceRows(const DataSheet& s) {
  EXPECT_EQ(s.columnTitles, (std::vector<String>{u"Element IFC", u"Class", u"KVTL", u"Uniclass", u"Unit", u"Description",
                                                 u"CO2", u"H2O", u"Energy", u"Budget", u"Supplier", u"Note"}));
  ASSERT_EQ(s.rows.size(), 4u);
  const struct {
    const char16_t *cls, *moravel, *kvtl, *uniclass;
    UnitOfRef unit;
    const char16_t* description;
    double co2, h2o, energy, budget;
    const char16_t *user1, *user2;
  } want[] = {
      {u"IfcWall", u"MC-1", u"KV-01", u"Pr_20_1", 2, u"Wall 250 mm", 0.02, 0.5, 120, 45.5, u"Acme", u"n1"},
      {u"IfcWall", u"MC-2", u"KV-02", u"Pr_20_2", 3, u"Wall, cast", 0.03, 1, 2, 3, u"", u"n2"},
      {u"IfcWall", u"MC-4", u"KV-04", u"Pr_20_4", 0, u"Door set", 1.5, 0, 0, 0, u"Beta", u""},
      {u"IfcBeam", u"MC-5", u"505", u"Pr_20_5", 1, u"Beam žluť", 2.5, 0.125, 0, 99.99, u"Gamma", u"n5"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const DataRow& r = s.rows[i];
    const auto& w = want[i];
    EXPECT_EQ(r.elementClass, w.cls) << i;
    EXPECT_EQ(r.moravelClass, w.moravel) << i;
    EXPECT_EQ(r.kvtl, w.kvtl) << i;
    EXPECT_EQ(r.uniclass, w.uniclass) << i;
    EXPECT_EQ(r.unitOfRef, w.unit) << i;
    EXPECT_EQ(r.description, w.description) << i;
    EXPECT_DOUBLE_EQ(r.co2, w.co2) << i;
    EXPECT_DOUBLE_EQ(r.h2o, w.h2o) << i;
    EXPECT_DOUBLE_EQ(r.energy, w.energy) << i;
    EXPECT_DOUBLE_EQ(r.budget, w.budget) << i;
    EXPECT_EQ(r.userTexts, (std::vector<String>{w.user1, w.user2})) << i;
  }
}

class ProducerWorkbook : public ImportTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ProducerWorkbook, FillsTheReferenceDataThroughTheOpenDialog) {
  std::string path = std::string(CARBONET_SOURCE_DIR) + "/tests/fixtures/" + GetParam();
  importFile(path);
  auto dialogs = shown("lumora.open_dialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].caption, u"Workbooks (*.xlsx)|*.xlsx");  // the filter, translated for the plug-in
  expectReferenceRows(sheet);
  EXPECT_EQ(sheet.ExcelPath, String(winsim::toWindowsPath(path)));
  // The energy "n/a" reads as 0, and the user is told so after the import.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].text, u"1 value cell of the BIM sheet in \"" + String(winsim::toWindowsPath(path)) +
                                 u"\" holds no number and reads as 0: I7 \"n/a\". A text is a number only when "
                                 u"written with the decimal separator \".\" of the regional settings and no thousands "
                                 u"separator.");
  EXPECT_EQ(boxes()[0].caption, u"Carbonet");
  EXPECT_EQ(boxes()[0].flags, 48);
}

TEST_P(ProducerWorkbook, FillsTheReferenceDataFromAStream) {
  TMemoryStream stream;
  stream.LoadFromFile(String(winsim::toWindowsPath(std::string(CARBONET_SOURCE_DIR) + "/tests/fixtures/" + GetParam())));
  stream.Position = stream.Size;  // read whole wherever the stream stands
  Import import(&plugin, &sheet);
  import.importFromStream(&stream);
  expectReferenceRows(sheet);
  EXPECT_EQ(sheet.ExcelPath, u"");
  EXPECT_TRUE(shown("lumora.open_dialog").empty());
  // The warning is the caller's to show, which names the stream.
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(import.warning().str().rfind(u"1 value cell of the BIM sheet holds no number and reads as 0: I7 \"n/a\". ", 0), 0u)
      << import.warning().toUtf8();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProducerWorkbook,
                         ::testing::Values("reference_openpyxl.xlsx", "reference_libreoffice.xlsx"),
                         [](const auto& info) { return std::string(info.param).find("openpyxl") != std::string::npos ? "openpyxl" : "libreoffice"; });

// The same titles and rows, field by field.
void expectSameRows(const DataSheet& got, const DataSheet& want) {
  EXPECT_EQ(got.columnTitles, want.columnTitles);
  ASSERT_EQ(got.rows.size(), want.rows.size());
  for (std::size_t i = 0; i < want.rows.size(); ++i) {
    const DataRow &g = got.rows[i], &w = want.rows[i];
    EXPECT_EQ(g.elementClass, w.elementClass) << i;
    EXPECT_EQ(g.moravelClass, w.moravelClass) << i;
    EXPECT_EQ(g.kvtl, w.kvtl) << i;
    EXPECT_EQ(g.uniclass, w.uniclass) << i;
    EXPECT_EQ(g.unitOfRef, w.unitOfRef) << i;
    EXPECT_EQ(g.description, w.description) << i;
    EXPECT_EQ(g.co2, w.co2) << i;
    EXPECT_EQ(g.h2o, w.h2o) << i;
    EXPECT_EQ(g.energy, w.energy) << i;
    EXPECT_EQ(g.budget, w.budget) << i;
    EXPECT_EQ(g.userTexts, w.userTexts) << i;
  }
}

// The sample workbook as other programs repack it: Python's zipfile with an archive comment, up
// to the longest one (the end record then lies farther from the file's end than a search of the
// last 65,535 bytes reaches), and zip with zip64 sizes in its headers (zip -fz): the same rows as
// the plain one, through the dialog and from a stream.
TEST_F(ImportTest, RepackedWorkbooksReadWhole) {
  const std::string plain = std::string(CARBONET_SOURCE_DIR) + "/samples/reference.xlsx";
  importFile(plain);
  const DataSheet want = sheet;
  ASSERT_FALSE(want.rows.empty());
  std::vector<std::pair<std::string, std::function<bool(const std::string&)>>> repacks;
  for (const std::size_t comment : {0, 1, 65513, 65514, 65535})
    repacks.emplace_back("commented" + std::to_string(comment), [&, comment](const std::string& path) {
      return testing_support::rewriteWithComment(plain, path, comment);
    });
  repacks.emplace_back("zip64",
                       [&](const std::string& path) { return testing_support::repackAsZip64(plain, path); });
  // Python's zipfile with every size and offset in zip64 fields, with only the offsets there, and
  // with as many entries as the end record's 16-bit count holds (written as 0xFFFF).
  for (const char* form : {"zip64-all", "zip64-offsets", "entries-65535"})
    repacks.emplace_back(form, [&, form](const std::string& path) {
      return testing_support::rewriteZipForm(form, plain, path);
    });
  for (const auto& [name, repack] : repacks) {
    SCOPED_TRACE(name);
    const std::string path = books.file(name + ".xlsx");
    ASSERT_TRUE(repack(path)) << "the repacking program failed";
    sheet = DataSheet();
    importFile(path);
    expectSameRows(sheet, want);
    EXPECT_EQ(sheet.ExcelPath, String(winsim::toWindowsPath(path)));
    sheet = DataSheet();
    TMemoryStream stream;
    stream.LoadFromFile(String(winsim::toWindowsPath(path)));
    Import(&plugin, &sheet).importFromStream(&stream);
    expectSameRows(sheet, want);
  }
}

// A workbook that holds a part twice (programs differ on which copy they read) or whose parts
// are compressed by a method the reader does not take: refused with the part named, through the
// dialog and from a stream, and the old sheet kept.
TEST_F(ImportTest, WorkbooksWithADoubledPartOrAnotherMethodAreRefusedByName) {
  const std::string plain = std::string(CARBONET_SOURCE_DIR) + "/samples/reference.xlsx";
  const struct {
    const char* form;
    const char* message;
  } cases[] = {
      {"doubled", "not an xlsx workbook (the part docProps/app.xml is in it twice)"},
      {"bzip2", "the part _rels/.rels is compressed with BZip2 (zip method 12), which this reader does not take"},
      {"lzma", "the part _rels/.rels is compressed with LZMA (zip method 14), which this reader does not take"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const std::string path = books.file(std::string(c.form) + ".xlsx");
    ASSERT_TRUE(testing_support::rewriteZipForm(c.form, plain, path)) << "python3 failed";
    for (const bool stream : {false, true}) {
      try {
        if (stream) {
          TMemoryStream bytes;
          bytes.LoadFromFile(String(winsim::toWindowsPath(path)));
          Import(&plugin, &sheet).importFromStream(&bytes);
        } else {
          importFile(path);
        }
        ADD_FAILURE() << "no error raised";
      } catch (const EXLSReadWriteError& e) {
        EXPECT_NE(e.Message().toUtf8().find(c.message), std::string::npos) << e.Message().toUtf8();
      }
      expectOldSheet();
    }
  }
}

TEST_F(ImportTest, CancelledDialogAndNullStreamChangeNothing) {
  Import(&plugin, &sheet).importFromDialog();
  EXPECT_EQ(shown("lumora.open_dialog").size(), 1u);
  Import(&plugin, &sheet).importFromStream(nullptr);
  expectOldSheet();
  // A sheet whose XML holds bytes that are not UTF-8: refused, naming the part.
  std::string broken = books.file("broken.xlsx");
  testing_support::writeZip(broken, testing_support::workbookEntries(
                                        {{"Config", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>column.KVTL</t></is></c>"
                                                    "<c r=\"B1\"><v>1</v></c></row></sheetData>"},
                                         {"BIM", "<sheetData><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>K\xC0\xAF</t></is></c>"
                                                 "</row></sheetData>"}}));
  try {
    importFile(broken);
    ADD_FAILURE() << "no error raised";
  } catch (const EXLSReadWriteError& e) {
    EXPECT_NE(e.Message().toUtf8().find("xl/worksheets/sheet2.xml is not well-formed XML (line 1: holds bytes that are not UTF-8)"),
              std::string::npos) << e.what();
  }
  expectOldSheet();
  EXPECT_TRUE(boxes().empty());
}

const Sheet kConfig = {{"column.ElementIFC", "#1"}, {"column.KVTL", "B"}};
const Sheet kBim = {{"free"}, {"Class", "KVTL"}, {"IfcWall", "K1"}};

TEST_F(ImportTest, MalformedWorkbooksShowTheirMessageAndKeepTheData) {
  // The message first, then the workbook and the cell or the sheets it has; from a stream the
  // same is raised without a path (the caller names the stream).
  const struct {
    const char* what;
    std::vector<std::pair<const char*, Sheet>> sheets;
    const char16_t *message, *where;  // where: after " in "PATH"" (or right after the message)
  } cases[] = {
      {"no Config sheet", {{"Other", kConfig}, {"BIM", kBim}}, u"Config sheet not found. Import terminated. The workbook",
       u" has no sheet named Config (in any case); its sheets: \"Other\", \"BIM\"."},
      {"no BIM sheet", {{"Config", kConfig}, {"Data", kBim}}, u"BIM sheet not found. Import terminated. The workbook",
       u" has no sheet named BIM (in any case); its sheets: \"Config\", \"Data\"."},
      {"no Config sheet of seven", {{"A", kConfig}, {"B", {}}, {"C", {}}, {"D", {}}, {"E", {}}, {"F", {}}, {"BIM", kBim}},
       u"Config sheet not found. Import terminated. The workbook",
       u" has no sheet named Config (in any case); its sheets: \"A\", \"B\", \"C\", \"D\", \"E\" and 2 more."},
      {"heading row in Config", {{"Config", {{"Key", "Column"}, {"column.KVTL", "#2"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B1 of the Config sheet",
       u" holds \"Column\", which is neither a column number nor a single column letter."},
      {"empty row in Config", {{"Config", {{"column.KVTL", "#2"}, {}, {"column.CO2", "#3"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B2 of the Config sheet",
       u" is empty, which is neither a column number nor a single column letter."},
      {"fraction in Config", {{"Config", {{"column.KVTL", "#2"}, {"column.CO2", "#2.5"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B2 of the Config sheet",
       u" holds \"2.5\", which is neither a column number nor a single column letter."},
      // Two signs make no column number, in either order, as they make no number.
      {"plus and minus in Config",
       {{"Config", {{"column.KVTL", "#2"}, {"column.CO2", "+-7"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B2 of the Config sheet",
       u" holds \"+-7\", which is neither a column number nor a single column letter."},
      {"minus and plus in Config",
       {{"Config", {{"column.ElementIFC", "-+7"}, {"column.KVTL", "#2"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B1 of the Config sheet",
       u" holds \"-+7\", which is neither a column number nor a single column letter."},
      // Decimal digits or one letter only: no sign, no hexadecimal form, no other character.
      {"a sign in Config", {{"Config", {{"column.ElementIFC", "-3"}, {"column.KVTL", "#2"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B1 of the Config sheet",
       u" holds \"-3\", which is neither a column number nor a single column letter."},
      {"a plus sign in Config", {{"Config", {{"column.ElementIFC", "A"}, {"column.KVTL", "+2"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B2 of the Config sheet",
       u" holds \"+2\", which is neither a column number nor a single column letter."},
      {"a hexadecimal $ form in Config", {{"Config", {{"column.ElementIFC", "A"}, {"column.KVTL", "$C"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B2 of the Config sheet",
       u" holds \"$C\", which is neither a column number nor a single column letter."},
      {"a hexadecimal 0x form in Config", {{"Config", {{"column.ElementIFC", "A"}, {"column.CO2", "0x10"}, {"column.KVTL", "B"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B2 of the Config sheet",
       u" holds \"0x10\", which is neither a column number nor a single column letter."},
      {"a blank in Config", {{"Config", {{"column.ElementIFC", "A"}, {"column.KVTL", "B"}, {"column.Budget", " "}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B3 of the Config sheet",
       u" holds \" \", which is neither a column number nor a single column letter."},
      {"a bracket in Config", {{"Config", {{"column.ElementIFC", "["}, {"column.KVTL", "B"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B1 of the Config sheet",
       u" holds \"[\", which is neither a column number nor a single column letter."},
      {"a letter past Z in Config", {{"Config", {{"column.ElementIFC", "A"}, {"column.KVTL", "\xC3\x84"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B2 of the Config sheet",
       u" holds \"\u00C4\", which is neither a column number nor a single column letter."},
      {"a number past the range in Config", {{"Config", {{"column.ElementIFC", "A"}, {"column.KVTL", "99999999999"}}}, {"BIM", kBim}},
       u"Config sheet is not valid. Import terminated. Cell B2 of the Config sheet",
       u" holds \"99999999999\", which is neither a column number nor a single column letter."},
  };
  for (const auto& c : cases) {
    winsim::reset();
    const std::string path = writeBook(books.file("bad.xlsx"), c.sheets);
    importFile(path);
    ASSERT_EQ(boxes().size(), 1u) << c.what;
    const String inBook = u" \"" + String(winsim::toWindowsPath(path)) + u"\"";
    const bool sheetMissing = std::string(c.what).rfind("no ", 0) == 0;
    EXPECT_EQ(boxes()[0].text, c.message + (sheetMissing ? inBook : u" in" + inBook) + c.where) << c.what;
    EXPECT_EQ(boxes()[0].caption, u"Carbonet") << c.what;
    EXPECT_EQ(boxes()[0].flags, 16) << c.what;
    expectOldSheet();
    TMemoryStream stream;
    stream.LoadFromFile(String(winsim::toWindowsPath(path)));
    try {
      Import(&plugin, &sheet).importFromStream(&stream);
      ADD_FAILURE() << "no error raised: " << c.what;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message + String(c.where)) << c.what;
    }
    expectOldSheet();
  }
}

// Texts in the value columns under the point and under the comma as the decimal separator: each
// reads as the platform converts it (0 when it is no number), and the cells read as 0 are named
// in one warning after the import. Number cells read alike under both.
struct ImportSeparator {
  explicit ImportSeparator(char16_t c) : old(FormatSettings.DecimalSeparator) { FormatSettings.DecimalSeparator = c; }
  ~ImportSeparator() { FormatSettings.DecimalSeparator = old; }
  char16_t old;
};

TEST_F(ImportTest, ValueTextsThatAreNoNumbersAreNamedInOneWarning) {
  const Sheet config = {{"column.ElementIFC", "A"}, {"column.KVTL", "B"}, {"column.CO2", "C"},
                        {"column.H2O", "D"},        {"column.Energy", "E"}, {"column.Budget", "F"}};
  const Sheet bim = {{"free"},
                     {"Class", "KVTL", "CO2", "H2O", "Energy", "Budget"},
                     {"IfcWall", "K1", "64,90", "0,0262", "3 450,00", "-0,0041"},
                     {"IfcWall", "K2", "12.5", "#2.5", " ", "^1"},
                     {"IfcSlab", nullptr, "x", "x", "x", "x"},  // no KVTL: not read, not named
                     {"IfcWall", "K3", "n/a", "1e3", nullptr, "7"}};
  const std::string path = writeBook(books.file("separators.xlsx"), {{"Config", config}, {"BIM", bim}});
  const struct {
    char16_t separator;
    double values[3][4];
    const char16_t* named;
  } cases[] = {
      {u'.', {{0, 0, 0, 0}, {12.5, 2.5, 0, 0}, {0, 1000, 0, 7}},
       u"6 value cells of the BIM sheet in \"PATH\" hold no number and read as 0: C3 \"64,90\", D3 \"0,0262\", "
       u"E3 \"3 450,00\", F3 \"-0,0041\", F4 \"TRUE\" and 1 more. A text is a number only when written with the "
       u"decimal separator \".\" of the regional settings and no thousands separator."},
      {u',', {{64.9, 0.0262, 0, -0.0041}, {0, 2.5, 0, 0}, {0, 1000, 0, 7}},
       u"4 value cells of the BIM sheet in \"PATH\" hold no number and read as 0: E3 \"3 450,00\", C4 \"12.5\", "
       u"F4 \"TRUE\", C6 \"n/a\". A text is a number only when written with the decimal separator \",\" of the "
       u"regional settings and no thousands separator."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.separator));
    ImportSeparator separator(c.separator);
    winsim::reset();
    importFile(path);
    ASSERT_EQ(sheet.rows.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r) {
      const double got[] = {sheet.rows[r].co2, sheet.rows[r].h2o, sheet.rows[r].energy, sheet.rows[r].budget};
      for (std::size_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(got[k], c.values[r][k]) << "row " << r << " value " << k;
    }
    ASSERT_EQ(boxes().size(), 1u);
    std::u16string want = c.named;
    want.replace(want.find(u"PATH"), 4, String(winsim::toWindowsPath(path)).str());
    EXPECT_EQ(boxes()[0].text, want);
    EXPECT_EQ(boxes()[0].flags, 48);
  }
  // A workbook whose value cells all hold numbers, or nothing, imports without a word; so do
  // texts in a value field the Config sheet does not name (it reads column A).
  winsim::reset();
  importFile(writeBook(books.file("numbers.xlsx"), {{"Config", {{"column.ElementIFC", "A"}, {"column.KVTL", "B"}, {"column.CO2", "C"}}},
                                                    {"BIM", {{"free"}, {"t"}, {"IfcWall", "K1", "#0.5"}, {"IfcWall", "K2", "2.5"}, {"IfcWall", "K3"}}}}));
  ASSERT_EQ(sheet.rows.size(), 3u);
  EXPECT_DOUBLE_EQ(sheet.rows[1].co2, 2.5);
  EXPECT_TRUE(boxes().empty());
}

// Signs, separators and exponents: one text a row, written with the point in column C and with
// the comma in column D. Under each separator its own form reads as the text's value, the other
// form only when the text has no separator; every cell read as 0 is counted, the first named.
TEST_F(ImportTest, ValueTextsReadUnderEitherSeparator) {
  const Sheet config = {{"column.ElementIFC", "A"}, {"column.KVTL", "B"}, {"column.CO2", "C"}, {"column.H2O", "D"}};
  std::vector<std::string> texts;  // the cells' storage
  for (const auto& t : testing_support::kNumberTexts)
    for (char16_t separator : {u'.', u','}) texts.push_back(winsim::utf16ToUtf8(testing_support::withSeparator(t.text, separator)));
  Sheet bim = {{"free"}, {"Class", "KVTL", "CO2", "H2O"}};
  for (std::size_t i = 0; i < texts.size(); i += 2) bim.push_back({"IfcWall", "K", texts[i].c_str(), texts[i + 1].c_str()});
  const std::string path = writeBook(books.file("texts.xlsx"), {{"Config", config}, {"BIM", bim}});
  for (const char16_t separator : {u'.', u','}) {
    SCOPED_TRACE(static_cast<char>(separator));
    ImportSeparator regional(separator);
    winsim::reset();
    importFile(path);
    ASSERT_EQ(sheet.rows.size(), std::size(testing_support::kNumberTexts));
    int refused = 0;
    std::u16string named;
    for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
      const auto& t = testing_support::kNumberTexts[i];
      SCOPED_TRACE(winsim::utf16ToUtf8(t.text));
      const double got[] = {sheet.rows[i].co2, sheet.rows[i].h2o};
      for (int k = 0; k < 2; ++k) {
        const bool own = (k == 0) == (separator == u'.');
        const bool number = t.number && (own || !testing_support::hasSeparator(t.text));
        EXPECT_DOUBLE_EQ(got[k], number ? t.value : 0.0) << (k ? "comma form" : "point form");
        if (!number && refused++ < 5)
          named += (named.empty() ? u"" : u", ") + std::u16string(k ? u"D" : u"C") + String(IntToStr(static_cast<int>(i) + 3)).str() +
                   u" \"" + String(texts[2 * i + k].c_str()).str() + u"\"";
      }
    }
    ASSERT_EQ(boxes().size(), 1u);
    const std::u16string want = String(IntToStr(refused)).str() + u" value cells of the BIM sheet in \"" +
                                String(winsim::toWindowsPath(path)).str() + u"\" hold no number and read as 0: " + named +
                                u" and " + String(IntToStr(refused - 5)).str() + u" more.";
    EXPECT_EQ(boxes()[0].text.substr(0, want.size()), want);
  }
  // A second sign alone: the cell reads as 0 and is named.
  for (const auto& [separator, text] : {std::pair{u'.', "+-0.5"}, std::pair{u',', "+-0,5"}}) {
    ImportSeparator regional(separator);
    winsim::reset();
    importFile(writeBook(books.file("sign.xlsx"), {{"Config", config}, {"BIM", {{"free"}, {"t"}, {"IfcWall", "K", "+-5", text}}}}));
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_EQ(sheet.rows[0].co2, 0.0);
    EXPECT_EQ(sheet.rows[0].h2o, 0.0);
    ASSERT_EQ(boxes().size(), 1u);
    const std::string shownText = winsim::utf16ToUtf8(boxes()[0].text);
    EXPECT_NE(shownText.find(std::string("read as 0: C3 \"+-5\", D3 \"") + text + "\". "), std::string::npos) << shownText;
  }
}

TEST_F(ImportTest, ErrorsRaisedOutOfTheImportKeepTheData) {
  // A data row without element class and none above it: the translated invalid-format text
  // after the cell and the workbook; without a column.ElementIFC row the first row read raises
  // too, naming its row.
  const struct {
    const char* file;
    std::vector<std::pair<const char*, Sheet>> sheets;
    const char16_t* where;
    const char16_t* what;
  } rows[] = {
      {"noclass.xlsx", {{"Config", kConfig}, {"BIM", {{"x"}, {"t"}, {nullptr, "K1"}}}}, u"Cell A3 of the BIM sheet in \"",
       u"\": no element class, and no row above gives one. "},
      {"nokey.xlsx", {{"Config", {{"column.KVTL", "#2"}}}, {"BIM", kBim}}, u"Row 3 of the BIM sheet in \"",
       u"\": no element class, as the Config sheet names no column.ElementIFC. "},
      // A reference that names no column: the key's cell and what it holds.
      {"zeroref.xlsx", {{"Config", {{"column.KVTL", "#2"}, {"column.ElementIFC", "#0"}}}, {"BIM", kBim}},
       u"Row 3 of the BIM sheet in \"",
       u"\": no element class, as column.ElementIFC in cell B2 of the Config sheet is \"0\", which names no "
       u"column. "},
      {"zerosref.xlsx", {{"Config", {{"column.ElementIFC", " 00 "}, {"column.KVTL", "#2"}}}, {"BIM", kBim}},
       u"Row 3 of the BIM sheet in \"",
       u"\": no element class, as column.ElementIFC in cell B1 of the Config sheet is \" 00 \", which names no "
       u"column. "},
  };
  for (const auto& r : rows) {
    const std::string path = books.file(r.file);
    try {
      importFile(writeBook(path, r.sheets));
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), String(r.where + winsim::toWindowsPath(path) + r.what +
                                    u"The workbook does not have the expected format."));
    }
    expectOldSheet();
  }
  // A file that is no workbook: the reader's own message.
  std::string text = books.file("notes.xlsx");
  testing_support::writeFileBytes(text, {'n', 'o', 't', 'e', 's'});
  try {
    importFile(text);
    ADD_FAILURE() << "no error raised";
  } catch (const EXLSReadWriteError& e) {
    EXPECT_NE(e.Message().toUtf8().find("not an xlsx workbook"), std::string::npos) << e.what();
  }
  expectOldSheet();
  EXPECT_TRUE(boxes().empty());
}

// Formulas as other programs write them: with stored results (shared ones too) they import their
// results; a formula without a stored result (openpyxl stores none) stops the import with a
// message naming its cell, and the loaded data stays.
TEST_F(ImportTest, FormulasImportTheirStoredResults) {
  auto inl = [](const std::string& ref, const std::string& t) { return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>"; };
  const std::string config = "<sheetData><row r=\"1\">" + inl("A1", "column.ElementIFC") + inl("B1", "A") + "</row><row r=\"2\">" +
                             inl("A2", "column.KVTL") + inl("B2", "B") + "</row><row r=\"3\">" + inl("A3", "column.CO2") +
                             inl("B3", "C") + "</row><row r=\"4\">" + inl("A4", "column.userDefinied") + inl("B4", "27") +
                             "</row></sheetData>";
  auto book = [&](const std::string& rows) {
    std::string path = books.file("formulas.xlsx");
    testing_support::writeZip(path, testing_support::workbookEntries({{"Config", config}, {"BIM", "<sheetData>" + rows + "</sheetData>"}}));
    return path;
  };
  const std::string stored =
      "<row r=\"3\">" + inl("A3", "IfcWall") + "<c r=\"B3\" t=\"str\"><f>\"K\"&amp;1</f><v>K1</v></c>"
      "<c r=\"C3\"><f t=\"shared\" ref=\"C3:C4\" si=\"0\">D3*2</f><v>0.5</v></c></row>"
      "<row r=\"4\">" + inl("A4", "IfcWall") + inl("B4", "K2") + "<c r=\"C4\"><f t=\"shared\" si=\"0\"/><v>1E-05</v></c></row>";
  const struct {
    const char* what;
    std::string row;
    const char16_t* cell;
  } cases[] = {
      {"value", "<row r=\"5\">" + inl("A5", "IfcWall") + inl("B5", "K1") + "<c r=\"C5\"><f>0.01*2</f></c></row>", u"C5"},
      {"shared value with an empty result", "<row r=\"5\">" + inl("A5", "IfcWall") + inl("B5", "K1") + "<c r=\"C5\"><f t=\"shared\" si=\"0\"/><v></v></c></row>", u"C5"},
      {"KVTL", "<row r=\"5\">" + inl("A5", "IfcWall") + "<c r=\"B5\" t=\"str\"><f>\"K\"&amp;1</f></c></row>", u"B5"},
      {"element class", "<row r=\"5\"><c r=\"A5\" t=\"str\"><f>\"IfcWall\"</f></c>" + inl("B5", "K1") + "</row>", u"A5"},
      {"user text in column AA", "<row r=\"5\">" + inl("A5", "IfcWall") + inl("B5", "K1") + "<c r=\"AA5\" t=\"str\"><f>A5</f></c></row>", u"AA5"},
  };
  for (const auto& c : cases) {
    winsim::reset();
    importFile(book(stored + c.row));
    ASSERT_EQ(boxes().size(), 1u) << c.what;
    EXPECT_EQ(boxes()[0].text, u"Cell " + String(c.cell) + u" of the BIM sheet in \"" +
                                   String(winsim::toWindowsPath(books.file("formulas.xlsx"))) +
                                   u"\" holds a formula without a stored result. Open the workbook in a "
                                   u"spreadsheet program, save it and import it again. Import terminated.")
        << c.what;
    EXPECT_EQ(boxes()[0].flags, 16) << c.what;
    expectOldSheet();
  }
  winsim::reset();
  importFile(book(stored));
  EXPECT_TRUE(boxes().empty());
  ASSERT_EQ(sheet.rows.size(), 2u);
  EXPECT_EQ(sheet.rows[0].kvtl, u"K1");
  EXPECT_DOUBLE_EQ(sheet.rows[0].co2, 0.5);
  EXPECT_DOUBLE_EQ(sheet.rows[1].co2, 1e-05);
  // A row without KVTL is skipped whatever formulas it holds.
  winsim::reset();
  importFile(book(stored + "<row r=\"5\"><c r=\"C5\"><f>1+1</f></c></row>"));
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(sheet.rows.size(), 2u);
}

// In the Config sheet a reference or a key by a formula without a stored result is named as in
// the BIM sheet, by the dialog and from a stream; with stored results they read as their results.
TEST_F(ImportTest, ConfigFormulasWithoutResultsAreNamed) {
  auto inl = [](const std::string& ref, const std::string& t) { return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>"; };
  auto config = [&](const std::string& row3) {
    return "<sheetData><row r=\"1\">" + inl("A1", "column.ElementIFC") + inl("B1", "A") + "</row><row r=\"2\">" +
           inl("A2", "column.KVTL") + inl("B2", "B") + "</row>" + row3 + "</sheetData>";
  };
  const std::string bim = "<sheetData><row r=\"3\">" + inl("A3", "IfcWall") + inl("B3", "K1") + "<c r=\"D3\"><v>0.25</v></c></row></sheetData>";
  const struct {
    const char* what;
    std::string row, result;
    const char16_t* cell;
    double h2o;  // with the result stored
  } cases[] = {
      {"reference", "<row r=\"3\">" + inl("A3", "column.H2O") + "<c r=\"B3\"><f>2+2</f>", "<v>4</v>", u"B3", 0.25},
      {"reference of another key", "<row r=\"3\">" + inl("A3", "note") + "<c r=\"B3\" t=\"str\"><f>\"D\"</f>", "<v>D</v>", u"B3", 0},
      {"key", "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>\"column.H2O\"</f>", "<v>column.H2O</v>", u"A3", 0.25},
  };
  const std::string path = books.file("config_formulas.xlsx");
  const std::string tail[] = {"</c>" + inl("B3", "D") + "</row>", "</c></row>"};
  auto row3 = [&](const auto& c, const std::string& result) { return c.row + result + tail[c.cell[0] == u'B']; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::writeZip(path, testing_support::workbookEntries({{"Config", config(row3(c, ""))}, {"BIM", bim}}));
    const String message = u"Config sheet is not valid. Import terminated. Cell " + String(c.cell) + u" of the Config sheet";
    const String what = u" holds a formula without a stored result. Open the workbook in a spreadsheet program, save it "
                        u"and import it again.";
    winsim::reset();
    importFile(path);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, message + u" in \"" + String(winsim::toWindowsPath(path)) + u"\"" + what);
    EXPECT_EQ(boxes()[0].flags, 16);
    expectOldSheet();
    TMemoryStream stream;
    stream.LoadFromFile(String(winsim::toWindowsPath(path)));
    try {
      Import(&plugin, &sheet).importFromStream(&stream);
      ADD_FAILURE() << "no error raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message + what);
    }
    expectOldSheet();
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::writeZip(path, testing_support::workbookEntries({{"Config", config(row3(c, c.result))}, {"BIM", bim}}));
    winsim::reset();
    importFile(path);
    EXPECT_TRUE(boxes().empty());
    ASSERT_EQ(sheet.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(sheet.rows[0].h2o, c.h2o);
  }
}

TEST_F(ImportTest, ColumnReferencesKeysAndRows) {
  // References 3, C and c all name column C, blanks around them and leading zeros aside; 0 names
  // no column (reads empty); keys in any case;
  // the later of two rows with one key wins; other keys are ignored.
  Sheet config = {{"COLUMN.ELEMENTIFC", "A"}, {"column.kvtl", "#3"}, {"column.KVTL", " c "}, {"column.Description", " 03"},
                  {"column.Budget", "10 "}, {"column.CO2", "#0"},  {"anything", "#7"},   {"column.userDefinied", "b"}};
  Sheet bim = {{"free"},
               {"T-A", "T-B", "T-C", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "T-J"},
               {"IfcWall", "u1", "K1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "#7.5"},
               {nullptr, "u2", nullptr},
               {nullptr, "u3", "K3", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "x"}};
  importFile(writeBook(books.file("refs.xlsx"), {{"config", config}, {"Bim", bim}}));
  ASSERT_EQ(sheet.rows.size(), 2u);
  EXPECT_EQ(sheet.rows[0].kvtl, u"K1");
  EXPECT_EQ(sheet.rows[0].description, u"K1");
  EXPECT_DOUBLE_EQ(sheet.rows[0].budget, 7.5);
  EXPECT_DOUBLE_EQ(sheet.rows[0].co2, 0.0);
  EXPECT_EQ(sheet.rows[0].moravelClass, u"IfcWall");  // unnamed columns read column A
  EXPECT_EQ(sheet.rows[1].elementClass, u"IfcWall");
  EXPECT_EQ(sheet.rows[1].userTexts, std::vector<String>{u"u3"});
  EXPECT_DOUBLE_EQ(sheet.rows[1].budget, 0.0);  // a text that is no number
  ASSERT_EQ(sheet.columnTitles.size(), 11u);
  EXPECT_EQ(sheet.columnTitles[2], u"T-C");
  EXPECT_EQ(sheet.columnTitles[6], u"");  // column 0 names no column
  EXPECT_EQ(sheet.columnTitles[9], u"T-J");
  EXPECT_EQ(sheet.columnTitles[10], u"T-B");
}

TEST_F(ImportTest, TextsThatAreNoNumbersGiveZero) {
  Sheet config = {{"column.ElementIFC", "A"}, {"column.KVTL", "B"}, {"column.CO2", "C"}};
  Sheet bim = {{"free"}, {"t"}};
  const char* texts[] = {"nan", "NaN", "inf", "-inf", "Infinity", "1e999", "2.5"};
  for (const char* t : texts) bim.push_back({"IfcWall", "K", t});
  importFile(writeBook(books.file("nan.xlsx"), {{"Config", config}, {"BIM", bim}}));
  ASSERT_EQ(sheet.rows.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(sheet.rows[i].co2, 0.0) << texts[i];
  EXPECT_DOUBLE_EQ(sheet.rows[6].co2, 2.5);
}

TEST_F(ImportTest, UnitTexts) {
  Sheet config = {{"column.ElementIFC", "A"}, {"column.KVTL", "B"}, {"column.UnitOfRef", "C"}};
  Sheet bim = {{"free"}, {"t"}};
  const char* units[] = {"M2", "m2", "m2 ", "pcs", nullptr, "U", "M", "m3"};
  const UnitOfRef want[] = {2, 2, 0, 0, 0, 0, 1, 3};
  for (const char* u : units) bim.push_back({"IfcWall", "K", u});
  importFile(writeBook(books.file("units.xlsx"), {{"Config", config}, {"BIM", bim}}));
  ASSERT_EQ(sheet.rows.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(sheet.rows[i].unitOfRef, want[i]) << i;
}

// Workbooks the import takes whose cells would show otherwise than they are in the element's
// set: a user column titled like a property of the set (or like an earlier user column) is named
// in the warning with the name its texts show under, and the set keeps its own property; a stored
// -0, as a number or a text, reads as 0. Through the open dialog and from a stream.
TEST_F(ImportTest, TitlesAndValuesAsTheSetShowsThem) {
  openSample();
  objects::modelInfo.pluginId = 3;
  const Sheet config = {{"column.ElementIFC", "A"}, {"column.KVTL", "B"},          {"column.UnitOfRef", "C"},
                        {"column.CO2", "D"},        {"column.H2O", "E"},           {"column.userDefinied", "F"},
                        {"column.userDefinied", "G"}, {"column.userDefinied", "H"}};
  const char16_t* const hides = u"\" of the Carbonet property set, which the column's texts would hide: they show in the set as \"";
  const struct {
    const char* what;
    std::array<const char*, 3> titles;
    std::array<const char*, 2> values;  // CO2, H2O
    const char16_t* warning;            // after the workbook; PATH for " in "PATH""
    std::array<const char16_t*, 3> names;  // the user texts' names in the set
    double co2, h2o;
  } cases[] = {
      {"own names", {"Quantity", "CO2 Total", "Note"}, {"#0.5", "#2"},
       u"Cell F2 of the BIM sheetPATH titles a user column \"Quantity\", the name of the property \"Quantity"
       u"{HIDES}Quantity (user column 1)\".\nCell G2 of the BIM sheetPATH titles a user column \"CO2 Total\", the name "
       u"of the property \"CO2 Total{HIDES}CO2 Total (user column 2)\".",
       {u"Quantity (user column 1)", u"CO2 Total (user column 2)", u"Note"}, 0.5, 2},
      {"another case", {"description", "Supplier", ""}, {"#0.5", "#2"},
       u"Cell F2 of the BIM sheetPATH titles a user column \"description\", the name of the property \"Description"
       u"{HIDES}description (user column 1)\".",
       {u"description (user column 1)", u"Supplier", nullptr}, 0.5, 2},
      {"a title twice", {"Note", "Supplier", "note"}, {"#0.5", "#2"},
       u"Cell H2 of the BIM sheetPATH titles a user column \"note\", the name of the property \"Note"
       u"{HIDES}note (user column 3)\".",
       {u"Note", u"Supplier", u"note (user column 3)"}, 0.5, 2},
      {"a stored -0", {"Supplier", "Note", "Code"}, {"#-0", "-0"}, nullptr, {u"Supplier", u"Note", u"Code"}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Sheet bim = {{"free"},
                       {"Class", "KVTL", "Unit", "CO2", "H2O", c.titles[0], c.titles[1], c.titles[2]},
                       {"IfcWall", "K1", "m2", c.values[0], c.values[1], "t1", "t2", "t3"}};
    const std::string path = writeBook(books.file("titles.xlsx"), {{"Config", config}, {"BIM", bim}});
    for (const bool fromStream : {false, true}) {
      SCOPED_TRACE(fromStream ? "from a stream" : "through the open dialog");
      winsim::reset();
      Import import(&plugin, &sheet);
      if (fromStream) {
        TMemoryStream stream;
        stream.LoadFromFile(String(winsim::toWindowsPath(path)));
        import.importFromStream(&stream);
      } else {
        winsim::pushAnswer("lumora.open_dialog", {1, winsim::toWindowsPath(path)});
        import.importFromDialog();
      }
      std::u16string want = c.warning ? c.warning : u"";
      const std::u16string inBook = fromStream ? u"" : u" in \"" + String(winsim::toWindowsPath(path)).str() + u"\"";
      for (std::size_t at; (at = want.find(u"PATH")) != std::u16string::npos;) want.replace(at, 4, inBook);
      for (std::size_t at; (at = want.find(u"{HIDES}")) != std::u16string::npos;) want.replace(at, 7, hides);
      EXPECT_EQ(import.warning(), want);
      // The dialog's import shows it; the caller of the stream's.
      ASSERT_EQ(boxes().size(), !fromStream && c.warning ? 1u : 0u);
      if (!boxes().empty()) {
        EXPECT_EQ(boxes()[0].text, want);
      }
      ASSERT_EQ(sheet.rows.size(), 1u);
      EXPECT_EQ(sheet.rows[0].co2, c.co2);
      EXPECT_EQ(sheet.rows[0].h2o, c.h2o);
      EXPECT_FALSE(std::signbit(sheet.rows[0].co2) || std::signbit(sheet.rows[0].h2o));
      // The set of an element attributed to the row, measured: its own properties first, whole.
      MoravelMap map;
      map.referenceData = &sheet;
      String titles[3];
      map.titlesFrom(sheet.columnTitles, titles);
      map.retitle(titles, u"");
      map.assign(10, sheet.rows[0]);
      map.find(10)->quantity = 3;
      map.find(10)->quantityKind = 1;
      map.rewriteProperties(10);
      const lumora::PropertySet* set = nullptr;
      for (const auto& ps : sim().model().find(10)->propertySets)
        if (ps.name == u"Carbonet") set = &ps;
      ASSERT_NE(set, nullptr);
      const std::size_t user = std::count_if(c.names.begin(), c.names.end(), [](const char16_t* n) { return n != nullptr; });
      ASSERT_EQ(set->properties.size(), 15 + user);
      for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(set->properties[i].name, MoravelMap::kOwnNames[i]) << i;
      EXPECT_EQ(set->properties[0].value.number, 3.0);
      EXPECT_EQ(set->properties[8].value.number, 3 * c.co2);
      EXPECT_FALSE(std::signbit(set->properties[10].value.number));  // the H2O total
      for (std::size_t k = 0, i = 15; k < 3; ++k)
        if (c.names[k]) {
          EXPECT_EQ(set->properties[i].name, c.names[k]) << k;
          EXPECT_EQ(set->properties[i++].value.text, String(u"t" + IntToStr(static_cast<int>(k) + 1)).str()) << k;
        }
    }
  }
}

TEST_F(ImportTest, AnImportedRowOnAnElementOfTheModel) {
  // The whole road: a workbook chosen in the open dialog, one of its rows attributed to the
  // ground slab of the sample model, and the product's property set as the viewer then holds it.
  openSample();
  importFile(std::string(CARBONET_SOURCE_DIR) + "/tests/fixtures/reference_openpyxl.xlsx");
  ASSERT_EQ(sheet.rows.size(), 4u);
  objects::modelInfo.pluginId = 3;
  MoravelMap map;
  map.referenceData = &sheet;
  for (std::size_t i = 0; i < 3; ++i)  // as the attribution dialog sets them
    map.titles[i] = 10 + i < sheet.columnTitles.size() ? sheet.columnTitles[10 + i] : String();
  map.assign(10, sheet.rows[3]);  // IfcBeam, per metre
  map.find(10)->quantity = 4;
  map.find(10)->quantityKind = 2;
  map.writeProperties(10);
  const lumora::Object* slab = sim().model().find(10);
  ASSERT_NE(slab, nullptr);
  const lumora::PropertySet* set = nullptr;
  for (const auto& s : slab->propertySets)
    if (s.name == u"Carbonet") set = &s;
  ASSERT_NE(set, nullptr);
  const struct {
    const char16_t* name;
    const char16_t* text;  // null for a number
    double number;
    const char* unit;  // null: none
  } want[] = {
      {u"Quantity", nullptr, 4, "m"},
      {u"Element IFC", u"IfcBeam", 0, nullptr},
      {u"Class Carbonet", u"MC-5", 0, nullptr},
      {u"KVTL", u"505", 0, nullptr},
      {u"Unicode", u"Pr_20_5", 0, nullptr},
      {u"Description", u"Beam \u017elu\u0165", 0, nullptr},
      {u"Unit of ref.", u" ", 0, "m"},
      {u"CO2 Reference", nullptr, 2.5, "t/m"},
      {u"CO2 Total", nullptr, 10, "t"},
      {u"H2O Reference", nullptr, 0.125, "m3/m"},
      {u"H2O Total", nullptr, 0.5, "m3"},
      {u"Energy Reference", nullptr, 0, "MJ/m"},
      {u"Energy Total", nullptr, 0, "MJ"},
      {u"Budget Reference", nullptr, 99.99, "EUR/m"},
      {u"Budget Total", nullptr, 399.96, "EUR"},
      {u"Supplier", u"Gamma", 0, nullptr},
      {u"Note", u"n5", 0, nullptr},
  };
  ASSERT_EQ(set->properties.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const auto& p = set->properties[i];
    EXPECT_EQ(p.name, want[i].name) << i;
    EXPECT_EQ(p.value.type, want[i].text ? lumora::Value::Text : lumora::Value::Real) << i;
    if (want[i].text) {
      EXPECT_EQ(p.value.text, want[i].text) << i;
    } else {
      EXPECT_DOUBLE_EQ(p.value.number, want[i].number) << i;
    }
    EXPECT_EQ(p.value.hasUnit, want[i].unit != nullptr) << i;
    if (want[i].unit) {
      EXPECT_EQ(p.value.unit, want[i].unit) << i;
    }
  }
  EXPECT_EQ(map.find(10)->sourceWorkbook, sheet.ExcelPath);
}

}  // namespace
