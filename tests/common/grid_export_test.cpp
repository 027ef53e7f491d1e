// The grid export: CSV read back through the library's CSV parser with nothing changed, xlsx read
// back by openpyxl cell by cell with each value's type, numbers from right-aligned texts, merged
// spans, hidden rows and columns, the save dialog's road, and writes that cannot be made.
#include <cstdio>
#include <nlohmann/json.hpp>

#include <XLSReadWriteII5.hpp>

#include "common/base/csv.h"
#include "common/base/localization.h"
#include "common/controls/grid_export.h"
#include "common/controls/message_dialog.h"
#include "grid_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/long_names.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

using nlohmann::json;

const GRID_COLUMN kColumns[] = {
    {"sel", u"", u"", 20, false},
    {"name", u"Name", u"", 90, false},
    {"qty", u"Quantity", u"", 70, false},
    {"note", u"Note", u"", 120, false},
};

// The texts the grid shows: separators, quotes, line breaks, letters beyond ASCII, numbers and
// empty cells; column 2 is right-aligned.
const char16_t* const kTexts[][3] = {
    {u"Wall; outer", u"12,5", u"say \"hi\""},
    {u"Łódź, Żółw", u"1 234,5", u"two\r\nlines"},
    {u"", u"12 kg", u""},
    {u"a\"\"b", u"-7", u"semi;colon;"},
};

json readBack(const std::string& hostPath) {
  const std::string cmd =
      "/usr/bin/python3 " + std::string(CARBONET_SOURCE_DIR) + "/tests/exporter/read_workbook.py '" + hostPath + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return json();
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(::pclose(p), 0) << out;
  return json::parse(out, nullptr, false);
}

// CSV records: lines ended by CR LF outside quotes, split by the library's parser.
std::vector<std::vector<std::string>> readCsv(const std::string& bytes) {
  std::vector<std::vector<std::string>> out;
  std::string record;
  bool quoted = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      Csv_Buffer csv(';');
      csv.backslashEscapes = false;
      std::vector<char> line(record.begin(), record.end());
      line.push_back(0);
      csv.split(line.data());
      std::vector<std::string> fields;
      for (int f = 0; f < csv.count(); ++f) fields.emplace_back(csv.field(f));
      out.push_back(fields);
      record.clear();
      ++i;
      continue;
    }
    record += c;
  }
  EXPECT_TRUE(record.empty()) << "every record ends with CR LF";
  return out;
}

std::string ansi(const char16_t* s) { return AnsiString(UnicodeString(s)).str(); }

class GridExport : public GridTest {
 protected:
  MX_column_grid* g = nullptr;
  INIT_GRID init{4, 5, -1, 1, 1, "parts", -1, false};
  TempDir dir{"grid_export"};
  void SetUp() override {
    GridTest::SetUp();
    FormatSettings.DecimalSeparator = u',';
    FormatSettings.ThousandSeparator = u' ';
    MX_column_grid::GridsConfig = nullptr;
    g = place<MX_column_grid>(400, 200);
    g->ScrollBars = ssNone;
    g->setAutoRowHeight(false);
    g->OnCellData = [this](TObject*, GridCellData& c) {
      if (c.row == 0) return;
      if (c.colId == 0) {
        c.text = IntToStr(c.row);
        return;
      }
      c.text = kTexts[c.row - 1][c.colId - 1];
      if (c.colId == 2) c.addTextFormat(DT_RIGHT);
      if (c.row == 1 && c.colId == 1) c.addFlags(gcfBold);
      if (c.row == 2 && c.colId == 3) c.addFlags(gcfError);
      c.removeTextFormat(DT_WORDBREAK);
    };
    g->init_grid(&init, kColumns);
    vclsim::processMessages();
  }
  void TearDown() override {
    FormatSettings = TFormatSettings();
    MX_column_grid::SaveDialog = nullptr;
    GridTest::TearDown();
  }
};

TEST_F(GridExport, CsvReadsBackThroughTheParserWithNothingChanged) {
  g->ExportToCsv(dir.win("parts.csv"));
  std::string bytes = dir.get("parts.csv");
  EXPECT_EQ(bytes.substr(0, bytes.find("\r\n") + 2), "\"Name\";\"Quantity\";\"Note\";\r\n")
      << "grid column 0 is never written; every cell ends with a semicolon";
  auto records = readCsv(bytes);
  ASSERT_EQ(records.size(), 5u) << "the header row and four rows";
  for (int r = 0; r < 4; ++r) {
    ASSERT_EQ(records[r + 1].size(), 3u) << "row " << r;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(records[r + 1][c], ansi(kTexts[r][c])) << "row " << r << " column " << c;
  }
  EXPECT_NE(bytes.find("\"say \"\"hi\"\"\""), std::string::npos) << "quotes inside a text are doubled";
  EXPECT_NE(bytes.find("\xa3\xf3" "d\x9f"), std::string::npos) << "Łódź in Windows-1250";
}

TEST_F(GridExport, HiddenRowsGiveEmptyLinesAndHiddenTextIsEmpty) {
  g->setRowHidden(2, true);
  g->setColHidden(2, true);
  auto base = g->OnCellData;
  g->OnCellData = [&](TObject* s, GridCellData& c) {
    base(s, c);
    if (c.row == 4 && c.colId == 1) c.addFlags(gcfHideText);
  };
  g->ExportToCsv(dir.win("hidden.csv"));
  std::string bytes = dir.get("hidden.csv");
  std::vector<std::string> lines;
  for (std::size_t at = 0, next; (next = bytes.find("\r\n", at)) != std::string::npos; at = next + 2)
    lines.push_back(bytes.substr(at, next - at));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "\"Name\";\"Note\";") << "the hidden column adds nothing";
  EXPECT_EQ(lines[2], "") << "a hidden row gives an empty line";
  EXPECT_EQ(lines[4], "\"\";\"semi;colon;\";") << "a cell marked gcfHideText counts as empty";
}

TEST_F(GridExport, XlsxIsReadByOpenpyxlWithEveryValueAndItsType) {
  ASSERT_TRUE(g->ExportToXls(dir.win("parts.xlsx")));
  json book = readBack(dir.host("parts.xlsx"));
  ASSERT_TRUE(book.is_object());
  EXPECT_TRUE(book["warnings"].empty()) << book["warnings"].dump();
  json sheet = book["sheets"][0];
  json cells = sheet["cells"];
  SCOPED_TRACE(cells.dump());
  // Grid column 0 is column A of the workbook.
  struct Expect {
    const char* ref;
    json value;
    const char* type;
  };
  const Expect expected[] = {
      {"B1", "Name", "s"},        {"C1", "Quantity", "s"},      {"D1", "Note", "s"},
      {"A2", "1", "s"},           {"B2", "Wall; outer", "s"},   {"C2", 12.5, "n"},
      {"D2", "say \"hi\"", "s"},  {"B3", "Łódź, Żółw", "s"},    {"C3", 1234.5, "n"},
      // openpyxl 3.0 leaves the package's escape of a carriage return as it stands.
      {"D3", "two_x000D_\nlines", "s"}, {"C4", "12 kg", "s"},  {"B5", "a\"\"b", "s"},
      {"C5", -7, "n"},            {"D5", "semi;colon;", "s"},
  };
  for (const auto& e : expected) {
    ASSERT_TRUE(cells.contains(e.ref)) << e.ref;
    EXPECT_EQ(cells[e.ref]["value"], e.value) << e.ref;
    EXPECT_EQ(cells[e.ref]["type"], e.type) << e.ref;
  }
  for (const char* empty : {"B4", "D4"}) {
    ASSERT_TRUE(cells.contains(empty)) << empty << ": formatted though empty";
    EXPECT_TRUE(cells[empty]["value"].is_null()) << empty;
  }
  EXPECT_EQ(cells["C2"]["align"], "right");
  EXPECT_EQ(cells["B2"]["align"], "left");
  EXPECT_EQ(cells["B1"]["align"], "center") << "the header's centred captions";
  EXPECT_TRUE(cells["B2"]["bold"]);
  EXPECT_FALSE(cells["B3"]["bold"]);
  char errorRgb[16];
  std::snprintf(errorRgb, sizeof errorRgb, "FF%06X", static_cast<unsigned>(colorToRgbSwapped(g->Colors()->ErrorColor)));
  EXPECT_EQ(cells["D3"]["font"], std::string(errorRgb)) << "an error cell in the grid's error colour";
  EXPECT_EQ(cells["B2"]["borders"], json::parse(R"([["thin","FF000000"],["thin","FF000000"],["thin","FF000000"],["thin","FF000000"]])"));
  EXPECT_TRUE(sheet["merges"].empty());
  EXPECT_EQ(sheet["maxRow"], 5);
  // The workbook holds the line break as the grid had it.
  TXLSReadWriteII5 wb;
  wb.Filename = dir.win("parts.xlsx");
  wb.Read();
  EXPECT_EQ(wb.Sheets[0]->AsString(3, 2), UnicodeString(u"two\r\nlines"));
}

// What a cell shows goes whole or is told: a text longer than a cell holds is cut to the limit,
// the workbook is written and the user is told the cells by their names; any characters give a
// workbook that openpyxl reads; each cell has its style's font with the cell's own styles.
TEST_F(GridExport, LongAndOddTextsAndFonts) {
  const UnicodeString longText(u'L', 40000);
  const std::u16string odd = std::u16string(u"odd \uFFFE\uFFFF ") + char16_t(0xD800) + u" end";
  auto base = g->OnCellData;
  g->OnCellData = [&](TObject* s, GridCellData& c) {
    base(s, c);
    if (c.row == 1 && c.colId == 3) c.text = longText;
    if (c.row == 3 && c.colId == 1) c.text = longText;
    if (c.row == 4 && c.colId == 3) c.text = UnicodeString(odd);
    if (c.row == 3 && c.colId == 3) c.addFlags(gcfItalic | gcfStrikeOut);
  };
  std::vector<std::string> messages;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    messages.push_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8());
  });
  ASSERT_TRUE(g->ExportToXls(dir.win("long.xlsx")));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("D2, B4"), std::string::npos) << messages[0];
  json book = readBack(dir.host("long.xlsx"));
  ASSERT_TRUE(book.is_object());
  EXPECT_TRUE(book["warnings"].empty()) << book["warnings"].dump();
  json cells = book["sheets"][0]["cells"];
  EXPECT_EQ(cells["D2"]["value"].get<std::string>(), std::string(32767, 'L'));
  EXPECT_EQ(cells["B4"]["value"].get<std::string>().size(), 32767u);
  EXPECT_EQ(cells["B2"]["fontName"], "Tahoma");
  EXPECT_EQ(cells["B2"]["size"], 8);
  EXPECT_EQ(cells["B2"]["charset"], 238);
  EXPECT_FALSE(cells["B2"]["italic"]);
  EXPECT_TRUE(cells["D4"]["italic"]);
  EXPECT_TRUE(cells["D4"]["strike"]);
  EXPECT_FALSE(cells["D4"]["bold"]);
  TXLSReadWriteII5 wb;
  wb.Filename = dir.win("long.xlsx");
  wb.Read();
  EXPECT_EQ(wb.Sheets[0]->AsString(3, 4).str(), odd) << "the odd characters read back as they were";
  // A workbook written without a cut text tells nothing.
  messages.clear();
  g->OnCellData = base;
  ASSERT_TRUE(g->ExportToXls(dir.win("short.xlsx")));
  EXPECT_TRUE(messages.empty());
  // More than twenty cut cells: twenty named.
  std::vector<UnicodeString> names;
  for (int i = 0; i < 25; ++i) names.push_back(ColRowToRefStr(0, i));
  EXPECT_EQ(gridexport::cellNames(names).toUtf8().substr(0, 12), "A1, A2, A3, ");
  EXPECT_EQ(gridexport::cellNames({names.begin(), names.begin() + 20}).toUtf8().find("\u2026"), std::string::npos);
  EXPECT_NE(gridexport::cellNames(names).toUtf8().find("A20, \u2026"), std::string::npos);
  bool cut = false;
  std::u16string pair(32766, u'p');
  pair += u"\U0001F600";
  EXPECT_EQ(gridexport::cellText(UnicodeString(pair), cut).Length(), 32766);
  EXPECT_TRUE(cut);
  EXPECT_EQ(gridexport::cellText(u"short", cut), UnicodeString(u"short"));
  EXPECT_FALSE(cut);
}

// Near the cell's limit, the characters that go to the file as escapes ("_xHHHH_", seven
// characters there) count as the writer counts them: every such cell is cut and named, the
// workbook is written, openpyxl reads it and what is kept reads back as it was.
TEST_F(GridExport, TextsNeedingEscapesAreCutAsTheWriterCounts) {
  auto as = [](std::size_t n) { return std::u16string(n, u'a'); };
  const std::u16string pair = u"\U0001F600";
  const struct Case {
    const char* what;
    std::u16string text;
    std::size_t kept;  // UTF-16 units
  } cases[] = {
      {"a literal escape takes seven", as(32000) + u"_x0041_" + std::u16string(767, u'b'), 32761},
      {"U+FFFE at the end goes", as(32766) + u"\uFFFE", 32766},
      {"U+FFFE that just fits stays", as(32760) + u"\uFFFE", 32761},
      {"an escape cut in half is plain text", as(32761) + u"_x0041_", 32767},
      {"a NUL takes seven", u"ab" + std::u16string(1, u'\0') + as(32764), 32761},
      {"a pair after an escape goes whole", as(32760) + u"\uFFFE" + pair, 32761},
      {"a CR LF at the limit goes whole", as(32766) + u"\r\nz", 32766},
  };
  constexpr std::size_t n = sizeof cases / sizeof cases[0];
  auto place = [](std::size_t i) { return std::pair<int, int>{i % 2 ? 3 : 1, 1 + static_cast<int>(i / 2)}; };
  auto base = g->OnCellData;
  g->OnCellData = [&](TObject* s, GridCellData& c) {
    base(s, c);
    for (std::size_t i = 0; i < n; ++i)
      if (place(i) == std::pair<int, int>{c.colId, c.row}) c.text = UnicodeString(cases[i].text);
  };
  std::vector<std::string> messages;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    messages.push_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8());
  });
  ASSERT_TRUE(g->ExportToXls(dir.win("escapes.xlsx")));
  g->OnCellData = base;
  ASSERT_EQ(messages.size(), 1u) << "one warning, no error";
  json book = readBack(dir.host("escapes.xlsx"));
  ASSERT_TRUE(book.is_object());
  EXPECT_TRUE(book["warnings"].empty()) << book["warnings"].dump();
  TXLSReadWriteII5 wb;
  wb.Filename = dir.win("escapes.xlsx");
  wb.Read();
  for (std::size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const auto [col, row] = place(i);
    const std::string name = ColRowToRefStr(col, row).toUtf8();
    const bool cut = c.kept < c.text.size();
    EXPECT_EQ(messages[0].find(name) != std::string::npos, cut) << name << " in " << messages[0].substr(0, 200);
    EXPECT_TRUE(book["sheets"][0]["cells"].contains(name));
    EXPECT_EQ(wb.Sheets[0]->AsString(col, row).str(), c.text.substr(0, c.kept));
    // The cut text is the longest the writer takes: one character more is refused.
    bool wasCut = false;
    const UnicodeString kept = gridexport::cellText(UnicodeString(c.text), wasCut);
    EXPECT_EQ(wasCut, cut);
    TXLSReadWriteII5 probe;
    if (probe.Count() == 0) probe.Sheets.Add();
    EXPECT_NO_THROW(probe.Sheets[0]->SetAsString(0, 0, kept));
    if (cut) {
      const std::size_t more = c.text.size() > c.kept + 1 && ((c.text[c.kept] >= 0xD800 && c.text[c.kept] <= 0xDBFF) ||
                                                              (c.text[c.kept] == u'\r' && c.text[c.kept + 1] == u'\n'))
                                   ? 2
                                   : 1;
      EXPECT_THROW(probe.Sheets[0]->SetAsString(0, 1, UnicodeString(c.text.substr(0, c.kept + more))), EXLSReadWriteError);
    }
  }
}

TEST_F(GridExport, RightAlignedNumbersAndSpansFollowTheirRules) {
  struct Case {
    const char16_t* text;
    bool number;
    double value;
  };
  const Case cases[] = {
      {u"1 234,5", true, 1234.5}, {u"1\u00a0234,5", true, 1234.5}, {u"12.5", true, 12.5},
      {u"+3", true, 3},           {u"12 kg", false, 0},            {u"", false, 0},
      {u"1,2,3", false, 0},
  };
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(gridexport::readNumber(c.text, v), c.number) << UnicodeString(c.text).toUtf8();
    if (c.number) {
      EXPECT_DOUBLE_EQ(v, c.value) << UnicodeString(c.text).toUtf8();
    }
  }
  using gridexport::Span;
  std::vector<Span> spans;
  gridexport::addSpan(spans, Span{0, 1, 1, 1});
  gridexport::addSpan(spans, Span{1, 1, 2, 1});
  ASSERT_EQ(spans.size(), 1u) << "touching ranges in one row are joined";
  EXPECT_EQ(spans[0].col1, 0);
  EXPECT_EQ(spans[0].col2, 2);
  gridexport::addSpan(spans, Span{1, 1, 2, 1});
  EXPECT_EQ(spans.size(), 1u) << "a range held by an earlier one is dropped";
  gridexport::addSpan(spans, Span{0, 2, 2, 2});
  EXPECT_EQ(spans.size(), 1u) << "the same columns in the next row are joined too";
  EXPECT_EQ(spans[0].row2, 2);
  gridexport::addSpan(spans, Span{5, 5, 6, 5});
  EXPECT_EQ(spans.size(), 2u);
  // In a workbook: two adjacent hidden-text cells and an ordinary one make one merged range.
  auto base = g->OnCellData;
  g->OnCellData = [&](TObject* s, GridCellData& c) {
    base(s, c);
    if (c.row == 1 && (c.col == 1 || c.col == 2)) c.addFlags(gcfHideText);
    if (c.row == 2 && c.col == 3) c.addFlags(gcfHideText);  // the last column: nothing to merge with
  };
  ASSERT_TRUE(g->ExportToXls(dir.win("spans.xlsx")));
  json book = readBack(dir.host("spans.xlsx"));
  EXPECT_EQ(book["sheets"][0]["merges"], json::parse(R"(["B2:D2"])"));
}

TEST_F(GridExport, WidthsHeightsAndHiddenCellsOfTheWorkbook) {
  g->setColHidden(2, true);
  g->setRowHidden(3, true);
  ASSERT_TRUE(g->ExportToXls(dir.win("sizes.xlsx")));
  TXLSReadWriteII5 wb;
  wb.Filename = dir.win("sizes.xlsx");
  wb.Read();
  TXLSWorksheet* s = wb.Sheets[0];
  EXPECT_EQ(s->AsString(1, 0), UnicodeString(u"Name"));
  EXPECT_EQ(s->AsString(2, 0), UnicodeString(u"Note")) << "the hidden column leaves no gap";
  EXPECT_EQ(s->AsString(1, 3), UnicodeString(u"a\"\"b")) << "nor the hidden row";
  EXPECT_EQ(s->LastRow(), 3);
}

TEST_F(GridExport, AnUnwritableTargetGivesAClearMessageAndNoFile) {
  // A target that is a folder cannot be written, whoever runs the test.
  std::filesystem::create_directories(dir.host("taken.csv"));
  std::filesystem::create_directories(dir.host("taken.xlsx"));
  std::u16string target = dir.win("taken.csv");
  try {
    g->ExportToCsv(target);
    FAIL() << "the CSV export raises the file error";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().str().find(target), std::u16string::npos) << "the message names the target: " << e.Message().toUtf8();
  }
  try {
    g->ExportToCsv(dir.win("missing/parts.csv"));
    FAIL() << "a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().str().find(dir.win("missing/parts.csv")), std::u16string::npos) << e.Message().toUtf8();
  }
  std::vector<std::string> messages;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    messages.push_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8());
    EXPECT_EQ(f->Caption.get(), UnicodeString(localizedText(loc::warning_error)));
  });
  EXPECT_FALSE(g->ExportToXls(dir.win("taken.xlsx")));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], UnicodeString(localizedText(loc::grid_cant_write_file)).toUtf8());
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"taken.csv", "taken.xlsx"})) << "no partial or temporary file";
  EXPECT_TRUE(std::filesystem::is_empty(dir.host("taken.csv")));
  // A disk that takes the workbook but not the writer's scratch data (a file size limit above
  // the workbook, in a child): the scratch data goes to memory and the workbook is written whole;
  // under a limit below the workbook the export fails with the message, which names the limit
  // and no full disk, and the old file stays.
  messages.clear();
  ASSERT_TRUE(g->ExportToXls(dir.win("whole.xlsx")));
  const auto whole = std::filesystem::file_size(dir.host("whole.xlsx"));
  for (const rlim_t limit : {static_cast<rlim_t>(whole + 256), static_cast<rlim_t>(whole / 2)}) {
    const bool fits = limit > whole;
    SCOPED_TRACE(fits ? "a limit above the workbook" : "a limit below it");
    dir.put("kept.xlsx", "the old workbook");
    const int rc = runWithFileSizeLimit(limit, [&] {
      const bool written = g->ExportToXls(dir.win("kept.xlsx"));
      if (written != fits || messages.size() != (fits ? 0u : 1u)) return written ? 1 : 2;
      const bool told = fits || (messages[0].find("The file size exceeds the limit allowed") != std::string::npos &&
                                 messages[0].find("dysku") == std::string::npos);
      return told ? 0 : 3;
    });
    EXPECT_EQ(rc, 0) << "1: answered true, 2: answered false, 3: the limit not told";
    if (fits) {
      const json book = readBack(dir.host("kept.xlsx"));
      ASSERT_TRUE(book.is_object());
      EXPECT_EQ(book["sheets"][0]["cells"]["B3"]["value"], "Łódź, Żółw");
    } else {
      EXPECT_TRUE(dir.get("kept.xlsx") == "the old workbook") << "the old file kept";
    }
  }
  // A CSV under a file size limit below it: the error says so, and the old file stays.
  dir.put("kept.csv", "the old CSV");
  const int csvRc = runWithFileSizeLimit(64, [&] {
    try {
      g->ExportToCsv(dir.win("kept.csv"));
    } catch (const EWriteError& e) {
      return e.Message().str().find(u"The file size exceeds the limit allowed") != std::u16string::npos ? 0 : 3;
    }
    return 1;
  });
  EXPECT_EQ(csvRc, 0) << "1: written, 3: the limit not told";
  EXPECT_EQ(dir.get("kept.csv"), "the old CSV");
  // A CSV over an existing file replaces it whole.
  dir.put("old.csv", "old contents that are longer than the new ones, much longer indeed .........");
  g->ExportToCsv(dir.win("old.csv"));
  EXPECT_EQ(dir.get("old.csv").substr(0, 7), "\"Name\";");
  EXPECT_EQ(dir.get("old.csv").find("old contents"), std::string::npos);
}

// An export over an old file keeps what the user had, for the workbook and the CSV alike: the
// file's permissions and owner (root may give them), and a name that is a symbolic link stays one,
// the file it points at (in another folder) getting the export; nothing is left beside either.
TEST_F(GridExport, AnExportOverAFileKeepsItsModeOwnerAndLink) {
  namespace fs = std::filesystem;
  std::vector<std::string> messages;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    messages.push_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8());
  });
  fs::create_directories(dir.host("names"));
  fs::create_directories(dir.host("files"));
  for (const std::string extension : {".xlsx", ".csv"}) {
    for (const bool linked : {false, true}) {
      SCOPED_TRACE(extension + (linked ? ", a link to the file" : ", the file of mode 600"));
      const std::string file = dir.host((linked ? "files/real" : "names/plain") + extension);
      const std::string link = dir.host("names/link" + extension), linkText = "../files/real" + extension;
      std::ofstream(file, std::ios::binary) << "the old file";
      ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
      ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
      if (linked) fs::create_symlink(linkText, link);
      const std::u16string name = winsim::toWindowsPath(linked ? link : file);
      if (extension == ".xlsx") {
        EXPECT_TRUE(g->ExportToXls(name));
        const json book = readBack(file);
        ASSERT_TRUE(book.is_object());
        EXPECT_EQ(book["sheets"][0]["cells"]["B3"]["value"], "Łódź, Żółw");
      } else {
        EXPECT_NO_THROW(g->ExportToCsv(name));
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(readCsv(std::string(std::istreambuf_iterator<char>(in), {})).size(), 5u);
      }
      if (linked) {
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        EXPECT_EQ(fs::read_symlink(link).string(), linkText);
      }
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      EXPECT_EQ(st.st_uid, 1234u);
      EXPECT_EQ(st.st_gid, 5678u);
      const auto count = [](const std::string& folder) { return std::distance(fs::directory_iterator(folder), {}); };
      EXPECT_EQ(count(dir.host("files")), linked ? 1 : 0) << "nothing beside the file";
      EXPECT_EQ(count(dir.host("names")), 1) << "nothing beside the name";
      fs::remove_all(dir.host("names"));
      fs::remove_all(dir.host("files"));
      fs::create_directories(dir.host("names"));
      fs::create_directories(dir.host("files"));
    }
  }
  EXPECT_EQ(messages, std::vector<std::string>());
}

// Every name the file system takes, for the workbook and the CSV: their temporary files have
// short names of their own in the target's folder; new files and files written over old ones.
TEST_F(GridExport, NamesAsLongAsTheFileSystemTakesAreWritten) {
  std::vector<std::string> messages;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    messages.push_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8());
  });
  for (const auto& n : testing_support::longNames()) {
    SCOPED_TRACE(testing_support::describe(n));
    for (bool over : {false, true}) {
      SCOPED_TRACE(over ? "over an old file" : "a new file");
      const std::string xlsx = testing_support::longName(n, ".xlsx"), csv = testing_support::longName(n, ".csv");
      if (over) {
        dir.put(xlsx, "the old workbook");
        dir.put(csv, "the old CSV");
      }
      EXPECT_TRUE(g->ExportToXls(dir.win(xlsx)));
      const json book = readBack(dir.host(xlsx));
      ASSERT_TRUE(book.is_object());
      EXPECT_EQ(book["sheets"][0]["cells"]["B3"]["value"], "Łódź, Żółw");
      EXPECT_NO_THROW(g->ExportToCsv(dir.win(csv)));
      EXPECT_EQ(readCsv(dir.get(csv)).size(), 5u);
      std::vector<std::string> names;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
      std::sort(names.begin(), names.end());
      std::vector<std::string> written{csv, xlsx};
      std::sort(written.begin(), written.end());
      EXPECT_TRUE(names == written) << names.size() << " files: nothing beside them";
      std::filesystem::remove(dir.host(xlsx));
      std::filesystem::remove(dir.host(csv));
    }
  }
  EXPECT_EQ(messages, std::vector<std::string>());
}

// What python's zip reader says of a workbook: the uncompressed size of its first sheet part and
// the rows openpyxl reads there ("size rows"); empty when either refuses the file.
std::string sheetPartAndRows(const std::string& hostPath) {
  const std::string cmd =
      "/usr/bin/python3 -c 'import openpyxl, sys, zipfile\n"
      "size = zipfile.ZipFile(sys.argv[1]).getinfo(\"xl/worksheets/sheet1.xml\").file_size\n"
      "rows = sum(1 for r in openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0].iter_rows())\n"
      "print(size, rows)' '" + hostPath + "' 2>/dev/null";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "";
  char buf[128] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  if (::pclose(p) != 0) return "";
  std::string out(buf, n);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Exported over a good workbook on small disks (a tmpfs mounted for the test) and over a workbook
// marked read-only (also by root). The writer's scratch data, about twice the sheet part, goes to
// the temporary folder, else to memory: a disk with room for the old and the new workbook takes
// the export, read back with every row, also with the temporary folder on it. Where the disk
// cannot hold the new workbook beside the old, the message says the disk is full, names it and
// what the export needs; a read-only workbook gives the message that the file cannot be written. Either
// way the old file stays byte for byte, its mark too, and nothing is left beside it.
TEST_F(GridExport, ASmallDiskOrAReadOnlyTargetKeepsTheOldWorkbook) {
  INIT_GRID many{4, 2501, -1, 1, 1, "many", -1, false};
  g->OnCellData = [](TObject*, GridCellData& c) {
    if (c.row == 0) return;
    if (c.colId == 0) c.text = IntToStr(c.row);
    if (c.colId == 1) c.text = u"N0" + IntToStr(4000 + c.row) + u" outer wall, reinforced concrete";
    if (c.colId == 2) {
      c.text = u"1 234,5";
      c.addTextFormat(DT_RIGHT);
    }
    if (c.colId == 3) c.text = u"Ściana zewnętrzna – żelbet C30/37";
  };
  g->init_grid(&many, kColumns);
  vclsim::processMessages();
  ASSERT_TRUE(g->ExportToXls(dir.win("good.xlsx")));
  const std::string measured = sheetPartAndRows(dir.host("good.xlsx"));
  ASSERT_EQ(measured.substr(measured.find(' ') + 1), "2501") << measured;
  const std::size_t sheetXml = std::stoul(measured);
  ASSERT_GT(sheetXml, 300000u);
  const std::string old = dir.get("good.xlsx");
  ASSERT_LT(old.size() * 5, sheetXml);
  std::vector<std::string> messages;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    messages.push_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8());
  });
  namespace fs = std::filesystem;
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const struct {
    const char* what;
    std::size_t disk;  // 0: the test's own folder
    bool temporaryOnDisk, marked, fits;
  } cases[] = {
      {"a workbook marked read-only", 0, false, true, false},  // first: it runs where no disk can be mounted too
      {"a disk of one and a half sheet parts", sheetXml * 3 / 2, false, false, true},
      {"the temporary folder on a disk of 1.9 sheet parts", sheetXml * 19 / 10, true, false, true},
      {"the temporary folder on a disk too small for the new workbook beside the old", old.size() * 3 / 2, true,
       false, false},
      {"a disk too small for the new workbook beside the old", old.size() * 3 / 2, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    std::unique_ptr<testing_support::SmallDisk> disk;
    std::unique_ptr<testing_support::TemporaryFolder> temporary;
    if (c.disk) {
      disk = std::make_unique<testing_support::SmallDisk>(dir.path() / "disk", c.disk);
      if (!disk->mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk->error();
    }
    const fs::path folder = disk ? disk->path() : dir.path() / "marked";
    fs::create_directories(folder);
    if (c.temporaryOnDisk) temporary = std::make_unique<testing_support::TemporaryFolder>(folder.string());
    const std::string target = (folder / "parts.xlsx").string();
    std::ofstream(target, std::ios::binary) << old;
    if (c.marked) fs::permissions(target, readOnly);
    EXPECT_EQ(g->ExportToXls(winsim::toWindowsPath(target)), c.fits);
    std::ifstream in(target, std::ios::binary);
    const std::string now(std::istreambuf_iterator<char>(in), {});
    if (c.fits) {
      EXPECT_EQ(messages, std::vector<std::string>());
      EXPECT_EQ(sheetPartAndRows(target), measured) << "every row";
    } else {
      ASSERT_EQ(messages.size(), 1u);
      if (c.marked) {
        EXPECT_EQ(messages[0], UnicodeString(localizedText(loc::grid_cant_write_file)).toUtf8());
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, readOnly) << "its mark too";
      } else {
        EXPECT_NE(messages[0].find("not enough space on the disk"), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find(winsim::utf16ToUtf8(winsim::toWindowsPath(folder.string()).c_str())), std::string::npos)
            << "names the disk: " << messages[0];
        EXPECT_NE(messages[0].find(" needs "), std::string::npos) << messages[0];
      }
      EXPECT_TRUE(now == old) << "the old workbook byte for byte";
    }
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename() != "parts.xlsx") beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>());
  }
}

// The temporary folder full: the export's scratch data goes to memory, and the target's disk
// needs the room of the new workbook beside the old one, not of the new one twice (the step that
// adds the fonts' character sets makes the package again). A disk with room for one and a half
// workbooks takes it, read back with every row; one with room for half a workbook says the disk
// is full, names it and what the export needs, more than the disk has, and keeps the old file
// byte for byte; the room it names is at least the workbook and the margin the copy keeps.
// Nothing is left in either folder, and the writer prints nothing.
TEST_F(GridExport, AFullTemporaryFolderLeavesTheTargetsDiskTheWorkbooksRoom) {
  // Texts that pack little, so that the workbook is large beside the margin the copy keeps.
  INIT_GRID many{4, 5001, -1, 1, 1, "many", -1, false};
  g->OnCellData = [](TObject*, GridCellData& c) {
    if (c.row == 0) return;
    if (c.colId == 0) c.text = IntToStr(c.row);
    if (c.colId == 1 || c.colId == 3) {
      std::u16string text;
      std::uint32_t x = static_cast<std::uint32_t>(c.row * 4 + c.colId) * 2654435761u;
      for (int i = 0; i < 32; ++i, x = x * 1103515245u + 12345u)
        text += static_cast<char16_t>(u'a' + (x >> 16) % 26);
      c.text = text;
    }
  };
  g->init_grid(&many, kColumns);
  vclsim::processMessages();
  ASSERT_TRUE(g->ExportToXls(dir.win("good.xlsx")));
  const std::string old = dir.get("good.xlsx");
  const std::string measured = sheetPartAndRows(dir.host("good.xlsx"));
  ASSERT_GT(old.size(), 300000u);
  std::vector<std::string> messages;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    messages.push_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8());
  });
  testing_support::SmallDisk temp(dir.path() / "temp", 64 * 1024);
  if (!temp.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << temp.error();
  std::ofstream(temp.host("filler"), std::ios::binary) << std::string(64 * 1024, 'x');
  testing_support::TemporaryFolder temporary(temp.path().string());
  for (const bool fits : {true, false}) {
    SCOPED_TRACE(fits ? "room for one and a half workbooks" : "room for half a workbook");
    messages.clear();
    testing_support::SmallDisk disk(dir.path() / "disk", old.size() + old.size() * (fits ? 3 : 1) / 2);
    ASSERT_TRUE(disk.mounted()) << disk.error();
    std::ofstream(disk.host("parts.xlsx"), std::ios::binary) << old;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(g->ExportToXls(disk.win("parts.xlsx")), fits);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (fits) {
      EXPECT_EQ(messages, std::vector<std::string>());
      EXPECT_EQ(sheetPartAndRows(disk.host("parts.xlsx")), measured) << "every row";
    } else {
      ASSERT_EQ(messages.size(), 1u);
      const std::string& m = messages[0];
      EXPECT_NE(m.find("not enough space on the disk"), std::string::npos) << m;
      EXPECT_NE(m.find(winsim::utf16ToUtf8(winsim::toWindowsPath(disk.path().string()).c_str())),
                std::string::npos)
          << "names the disk: " << m;
      const long long needs = testing_support::sizeAfter(m, " needs "), has = testing_support::sizeAfter(m, ", which has ");
      ASSERT_TRUE(needs > 0 && has >= 0) << m;
      EXPECT_GE(needs, static_cast<long long>(old.size()) + 64 * 1024) << "at least the workbook's room: " << m;
      EXPECT_GT(needs, has) << "needs more than it has: " << m;
      std::ifstream in(disk.host("parts.xlsx"), std::ios::binary);
      EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == old)
          << "the old workbook byte for byte";
    }
    EXPECT_EQ(disk.othersThan("parts.xlsx"), std::vector<std::string>());
    EXPECT_EQ(temp.othersThan("filler"), std::vector<std::string>());
  }
}

// A grid of 200,000 rows exported over an old workbook of its size on a disk of 12 MB: the sheet
// data (some 30 MB) goes to the temporary folder, the disk holds the old and the new workbook,
// and the new one reads back with every row.
using GridExportLarge = GridExport;
TEST_F(GridExportLarge, TwoHundredThousandRowsFitATwelveMegabyteDisk) {
  constexpr int kRows = 200000;
  INIT_GRID many{4, kRows + 1, -1, 1, 1, "many", -1, false};
  g->OnCellData = [](TObject*, GridCellData& c) {
    if (c.row == 0) return;
    if (c.colId == 0) c.text = IntToStr(c.row);
    if (c.colId == 1) c.text = u"N0" + IntToStr(c.row) + u" outer wall";
    if (c.colId == 2) {
      c.text = IntToStr(c.row % 977) + u",5";
      c.addTextFormat(DT_RIGHT);
    }
    if (c.colId == 3) c.text = u"Ściana – żelbet";
  };
  g->init_grid(&many, kColumns);
  vclsim::processMessages();
  testing_support::SmallDisk disk(dir.path() / "disk", 12u << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk.error();
  std::vector<std::string> messages;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    messages.push_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8());
  });
  const std::string old(5u << 20, 'o');
  std::ofstream(disk.host("parts.xlsx"), std::ios::binary) << old;
  ASSERT_TRUE(g->ExportToXls(disk.win("parts.xlsx")));
  EXPECT_GT(std::filesystem::file_size(disk.host("parts.xlsx")), old.size() * 8 / 10) << "the old one is as large";
  EXPECT_EQ(messages, std::vector<std::string>());
  const std::string measured = sheetPartAndRows(disk.host("parts.xlsx"));
  EXPECT_EQ(measured.substr(measured.find(' ') + 1), std::to_string(kRows + 1)) << measured;
  EXPECT_GT(std::stoul(measured), 24u << 20) << "the sheet data is twice the disk";
  EXPECT_EQ(disk.othersThan("parts.xlsx"), std::vector<std::string>());
}

// The CSV export's errors give the system's reason: a CSV marked read-only is refused as access
// denied, a disk that takes only part of it says the disk is full; the old file stays as it was.
TEST_F(GridExport, TheCsvSaysWhyItCannotBeWritten) {
  INIT_GRID many{4, 2501, -1, 1, 1, "many", -1, false};
  g->OnCellData = [](TObject*, GridCellData& c) {
    if (c.row > 0 && c.colId > 0) c.text = u"N0" + IntToStr(4000 + c.row) + u" outer wall, reinforced concrete";
  };
  g->init_grid(&many, kColumns);
  vclsim::processMessages();
  namespace fs = std::filesystem;
  dir.put("ro.csv", "the old CSV");
  fs::permissions(dir.host("ro.csv"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  try {
    g->ExportToCsv(dir.win("ro.csv"));
    ADD_FAILURE() << "a read-only CSV was replaced";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message().str(), u"Cannot create file \"" + dir.win("ro.csv") + u"\". Access is denied");
  }
  EXPECT_EQ(dir.get("ro.csv"), "the old CSV");
  testing_support::SmallDisk disk(dir.path() / "disk", 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk.error();
  std::ofstream(disk.host("full.csv"), std::ios::binary) << "the old CSV";
  try {
    g->ExportToCsv(UnicodeString(disk.win("full.csv")));
    ADD_FAILURE() << "a CSV larger than the disk was written";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message().str(), u"Cannot write file \"" + disk.win("full.csv") + u"\". There is not enough space on the disk");
  }
  std::ifstream in(disk.host("full.csv"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old CSV");
  EXPECT_EQ(disk.othersThan("full.csv"), std::vector<std::string>());
}

TEST_F(GridExport, TheSaveDialogChoosesTheFormatAndTheFileOpensOnlyAfterAWrite) {
  g->DocumentName = u"Report";
  g->Id = u"parts";
  EXPECT_EQ(g->getGridTitle(), UnicodeString(u"Report - parts"));
  g->SetDocumentNameFromFileName(u"C:\\work\\models\\house.ifc");
  EXPECT_EQ(g->DocumentName, UnicodeString(u"house"));
  EXPECT_EQ(g->ExportFolder, UnicodeString(u"C:\\work\\models"));
  g->ExportGridToFile();
  EXPECT_TRUE(winsim::shownLog().empty()) << "without a save dialog nothing happens";
  MX_save_dialog dlg(nullptr);
  EXPECT_TRUE(dlg.Options.Contains(ofOverwritePrompt));
  MX_column_grid::SaveDialog = &dlg;
  winsim::pushAnswer("TSaveDialog", winsim::Answer{IDOK, dir.win("chosen") + u"|2"});
  g->ExportGridToFile();
  EXPECT_EQ(dlg.FileName, UnicodeString(dir.win("chosen.xlsx")) ) << "the default extension";
  EXPECT_TRUE(std::filesystem::exists(dir.host("chosen.xlsx")));
  EXPECT_EQ(dir.get("chosen.xlsx").substr(0, 7), "\"Name\";") << "the second filter writes CSV";
  const auto& log = winsim::shownLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "TSaveDialog");
  EXPECT_EQ(log[0].caption, u"house - parts") << "the grid's title as the file name";
  EXPECT_EQ(log[0].text, u"Arkusz kalkulacyjny Excel|*.xlsx|Pliki CSV|*.csv");
  EXPECT_EQ(log[1].kind, "ShellExecuteW");
  EXPECT_EQ(log[1].flags, SW_SHOWNORMAL) << "opened and shown";
  // A failed write opens nothing.
  winsim::reset();
  vclsim::setModalHandler("Tdlg_message", [](TCustomForm*) {});
  winsim::pushAnswer("TSaveDialog", winsim::Answer{1, dir.win("nowhere/none.xlsx")});
  g->ExportGridToFile();
  for (const auto& s : winsim::shownLog()) EXPECT_NE(s.kind, "ShellExecuteW");
  // Cancelled: nothing.
  winsim::reset();
  g->ExportGridToFile();
  ASSERT_EQ(winsim::shownLog().size(), 1u);
}

}  // namespace
