// Writing workbooks: what the writing calls keep, the package they make (read back by the
// component and looked at part by part), the errors, and the copy of a workbook read before.
#include <gtest/gtest.h>
#include <unzip.h>
#include <zip.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <XLSReadWriteII5.hpp>
#include <winsim.h>

#include "support/file_size_limit.h"
#include "support/long_names.h"
#include "support/read_workbook.h"
#include "support/refused_writes.h"
#include "support/small_disk.h"
#include "support/xlsx_package.h"
#include "xlsx_fonts.h"
#include "xlsx_scratch.h"
#include "xlsx_whole.h"

using testing_support::TempDir;

namespace {

UnicodeString windowsPath(const std::string& host) { return UnicodeString(winsim::toWindowsPath(host)); }

// One part of a zip package, or "" when it has none.
std::string zipPart(const std::string& file, const std::string& name) {
  unzFile z = unzOpen64(file.c_str());
  if (!z) return "";
  std::string out;
  if (unzLocateFile(z, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
    char buf[16384];
    for (int n; (n = unzReadCurrentFile(z, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    unzCloseCurrentFile(z);
  }
  unzClose(z);
  return out;
}

// A 1x1 PNG picture.
const unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                              0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
                              0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D,
                              0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

class XlsxWrite : public ::testing::Test {
 protected:
  TXLSWorksheet* sheet() { return xls.Sheets[0]; }
  // Writes the workbook to a file and reads it back into `back`.
  void writeAndRead() {
    path = dir.file("out.xlsx");
    xls.Filename = windowsPath(path);
    xls.Write();
    back.Filename = xls.Filename;
    back.Read();
  }
  std::string part(const std::string& name) { return zipPart(path, name); }

  TempDir dir;
  TXLSReadWriteII5 xls;
  TXLSReadWriteII5 back;
  std::string path;
};

TEST_F(XlsxWrite, NewWorkbookHasOneSheetAndSheetsAreAddedAndDeleted) {
  ASSERT_EQ(xls.Count(), 1);
  EXPECT_EQ(sheet()->Name(), u"Sheet1");
  TXLSWorksheet* s2 = xls.Sheets.Add();
  EXPECT_EQ(s2->Name(), u"Sheet2");
  xls.Sheets.Delete(0);
  ASSERT_EQ(xls.Count(), 1);
  EXPECT_EQ(xls.Sheets.Add()->Name(), u"Sheet1");  // the first free number
  EXPECT_THROW(xls.Sheets.Delete(5), EXLSReadWriteError);
  EXPECT_EQ(xls.Count(), 2);
}

TEST_F(XlsxWrite, CellsKeepTheirValuesAndTypes) {
  TXLSWorksheet* s = sheet();
  s->SetName(u"Data ž");
  s->SetAsString(0, 0, u"Żółw <&> \"x\"");
  s->SetAsFloat(1, 0, -2.5e-7);
  s->SetAsBoolean(2, 0, true);
  s->SetAsBoolean(3, 0, false);
  s->SetAsBlank(4, 0, true);
  s->SetAsDateTime(5, 0, TDateTime(45000.5));
  s->SetAsFloat(0, 3, 1);
  s->SetAsString(0, 3, u"replaced");  // the last write wins
  s->SetAsString(16383, 2, u"last column");
  writeAndRead();

  TXLSWorksheet* r = back.Sheets[0];
  EXPECT_EQ(r->Name(), u"Data ž");
  EXPECT_EQ(r->CellType(0, 0), xctString);
  EXPECT_EQ(r->AsString(0, 0), u"Żółw <&> \"x\"");
  EXPECT_EQ(r->CellType(1, 0), xctFloat);
  EXPECT_EQ(r->AsFloat(1, 0), -2.5e-7);
  EXPECT_EQ(r->CellType(2, 0), xctBoolean);
  EXPECT_TRUE(r->AsBoolean(2, 0));
  EXPECT_FALSE(r->AsBoolean(3, 0));
  EXPECT_EQ(r->CellType(3, 0), xctBoolean);
  EXPECT_EQ(r->AsFloat(5, 0), 45000.5);
  EXPECT_EQ(r->AsString(0, 3), u"replaced");
  EXPECT_EQ(r->AsString(16383, 2), u"last column");
  // The blank is kept; the date-time cell has its number format.
  EXPECT_NE(part("xl/worksheets/sheet1.xml").find("<c r=\"E1\""), std::string::npos);
  EXPECT_NE(part("xl/styles.xml").find("formatCode=\"yyyy-mm-dd hh:mm:ss\""), std::string::npos);
}

// Numbers next to the largest double (a sentinel for "no limit" in some programs) round past it
// in the file's sixteen digits: they are written rounded toward zero, so that the file reads
// back (a project keeps its reference workbook so, and reads it at the next load).
TEST_F(XlsxWrite, NumbersNextToTheLargestDoubleReadBack) {
  const double max = std::numeric_limits<double>::max();
  const double values[] = {max, -max, 1.7976931348623155e308, 1.797693134862315e308, 1e308,
                           std::numeric_limits<double>::denorm_min(), -2.5e-7};
  for (int i = 0; i < 7; ++i) sheet()->SetAsFloat(0, i, values[i]);
  sheet()->SetAsFloat(1, 0, max);
  writeAndRead();
  const double want[] = {1.797693134862315e308, -1.797693134862315e308, 1.797693134862315e308, 1.797693134862315e308,
                         1e308, std::numeric_limits<double>::denorm_min(), -2.5e-7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(back.Sheets[0]->AsFloat(0, i), want[i]) << i;
  // Read from such a file and written again, the numbers still read back.
  TXLSReadWriteII5 again;
  TMemoryStream stream;
  back.SaveToStream(&stream);
  stream.Position = 0;
  again.LoadFromStream(&stream);
  EXPECT_EQ(again.Sheets[0]->AsFloat(1, 0), 1.797693134862315e308);
}

// A text that looks like the file's escape of a character ("_x0041_" stands for "A") reads
// back as it was written, written or copied from a workbook read before, in a link too.
TEST_F(XlsxWrite, TextsThatLookLikeEscapesReadBackAsWritten) {
  const char16_t* texts[] = {u"_x0041_", u"a_x00e9_b", u"_x0041_x0042_", u"__x0041__", u"_x12_", u"_X0041_", u"_x004G_",
                             u"line\r\n_x000D_"};
  int row = 0;
  for (const char16_t* t : texts) sheet()->SetAsString(0, row++, t);
  sheet()->MakeHyperlink(1, 0, u"https://example.com/", u"_x0041_");
  writeAndRead();
  for (int i = 0; i < row; ++i) EXPECT_EQ(back.Sheets[0]->AsString(0, i), texts[i]) << i;
  EXPECT_EQ(back.Sheets[0]->AsString(1, 0), u"_x0041_");
  TXLSReadWriteII5 again;
  TMemoryStream stream;
  back.SaveToStream(&stream);
  stream.Position = 0;
  again.LoadFromStream(&stream);
  for (int i = 0; i < row; ++i) EXPECT_EQ(again.Sheets[0]->AsString(0, i), texts[i]) << "copied " << i;
}

// Every text, whatever its characters, gives a package that XML readers take, and reads back as
// it was: in cells (inline while rows stream to the file, shared with a merge over rows), in
// links and their targets, and copied from a workbook read before.
TEST_F(XlsxWrite, AnyTextGivesAWellFormedPackageAndReadsBack) {
  const std::u16string texts[] = {
      u"a\uFFFEb", u"\uFFFF", std::u16string(u"x\xD800y"), std::u16string(u"\xDC00"), std::u16string(u"\xDBFF"),
      u"\x01\x02\x1F\x7F", u"tab\there\nline", u"\U0001F600 pair", std::u16string(u"nul\0inside", 10), u"_xFFFE_"};
  for (bool streamed : {true, false}) {
    SCOPED_TRACE(streamed ? "streamed rows" : "shared strings");
    TXLSReadWriteII5 wb;
    TXLSWorksheet* s = wb.Sheets[0];
    int row = 0;
    for (const auto& t : texts) s->SetAsString(0, row++, t);
    s->MakeHyperlink(1, 0, u"https://example.com/\uFFFE\xD800", u"\uFFFF link\x01");
    if (!streamed) s->MergeCells(2, 0, 3, 1);
    path = dir.file(streamed ? "odd-streamed.xlsx" : "odd-shared.xlsx");
    wb.Filename = windowsPath(path);
    wb.Write();
    const auto book = testing_support::readWorkbook(path);
    ASSERT_TRUE(book.is_object());
    EXPECT_TRUE(book["warnings"].empty()) << book["warnings"].dump();
    EXPECT_EQ(book["sheets"][0]["cells"]["A7"]["value"], "tab\there\nline");
    back.Filename = wb.Filename;
    back.Read();
    for (int i = 0; i < row; ++i) EXPECT_EQ(back.Sheets[0]->AsString(0, i).str(), texts[i]) << i;
    EXPECT_EQ(back.Sheets[0]->AsString(1, 0), u"\uFFFF link\x01");
    EXPECT_NE(part("xl/worksheets/_rels/sheet1.xml.rels").find("example.com/%EF%BF%BE%ED%A0%80\""), std::string::npos);
    TXLSReadWriteII5 again;
    TMemoryStream stream;
    back.SaveToStream(&stream);
    stream.Position = 0;
    again.LoadFromStream(&stream);
    for (int i = 0; i < row; ++i) EXPECT_EQ(again.Sheets[0]->AsString(0, i).str(), texts[i]) << "copied " << i;
  }
  for (const char16_t* bad : {u"tab\there", u"\uFFFE", u"a\xD800"})
    EXPECT_THROW(sheet()->SetName(bad), EXLSReadWriteError) << "a sheet name stands unescaped";
}

// The outside check: LibreOffice opens such a workbook and shows the texts.
TEST_F(XlsxWrite, LibreOfficeOpensAWorkbookOfOddTexts) {
  if (!testing_support::haveLibreOffice()) GTEST_SKIP() << "LibreOffice (soffice) is not installed here";
  sheet()->SetAsString(0, 0, u"a\uFFFEb");
  sheet()->SetAsString(0, 1, std::u16string(u"x\xD800y"));
  sheet()->SetAsString(0, 2, u"_x0041_ \u017C\x01");
  sheet()->MakeHyperlink(0, 3, u"lumora://m?", u"");
  sheet()->SetAsString(1, 3, u"after");
  path = dir.file("odd.xlsx");
  xls.Filename = windowsPath(path);
  xls.Write();
  const auto rows = testing_support::libreOfficeRows(path, dir.file("lo"));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "a\xEF\xBF\xBE" "b,");
  EXPECT_EQ(rows[2], "_x0041_ \xC5\xBC\x01,");
  EXPECT_EQ(rows[3], ",after") << "a link without a text stays empty";
}

TEST_F(XlsxWrite, CellsAreNamedAsASpreadsheetShowsThem) {
  const std::pair<std::pair<int, int>, const char16_t*> names[] = {
      {{0, 0}, u"A1"},     {{1, 7}, u"B8"},      {{25, 0}, u"Z1"},  {{26, 9}, u"AA10"},
      {{701, 0}, u"ZZ1"},  {{702, 0}, u"AAA1"},  {{16383, 1048575}, u"XFD1048576"}, {{-1, 3}, u"(-1, 3)"},
  };
  for (const auto& [at, name] : names) EXPECT_EQ(ColRowToRefStr(at.first, at.second), name) << at.first << "," << at.second;
  auto message = [](auto f) {
    try {
      f();
    } catch (const EXLSReadWriteError& e) {
      return e.Message().toUtf8();
    }
    return std::string("nothing raised");
  };
  EXPECT_EQ(message([&] { sheet()->SetAsString(1, 7, UnicodeString(u'x', 32768)); }),
            "A cell holds at most 32767 characters; the text for B8 has 32768.");
  EXPECT_EQ(message([&] { sheet()->SetAsFloat(16384, 0, 1); }), "The cell XFE1 lies outside a worksheet.");
  EXPECT_EQ(message([&] { sheet()->MergeCells(2, 4, 2, 4); }), "Cells C5 to C5 are not a range of two or more cells to merge.");
  sheet()->MergeCells(0, 0, 1, 0);
  EXPECT_EQ(message([&] { sheet()->MergeCells(1, 0, 2, 0); }), "The merged range at B1 overlaps one merged before.");
  sheet()->SetAsString(0, 1, UnicodeString(u'x', TXLSWorksheet::kMaxCellText));  // the limit itself
  sheet()->SetAsString(0, 2, UnicodeString(u'\x01', TXLSWorksheet::kMaxCellText));  // the writer's own escapes
  EXPECT_EQ(message([&] { sheet()->SetAsString(2, 0, UnicodeString(u'\uFFFE', 5000)); }),
            "A cell holds at most 32767 characters; the text for C1 takes 35000 in the file, with the escapes of "
            "the characters XML cannot hold.");
  path = dir.file("limits.xlsx");
  xls.Filename = windowsPath(path);
  xls.Write();
}

TEST_F(XlsxWrite, FontsFaceSizeCharacterSetAndStyles) {
  TXLSWorksheet* s = sheet();
  TXLSCellStyle st;
  st.fontName = "Tahoma";
  st.fontSize = 8;
  st.fontCharset = 238;
  st.italic = true;
  st.strikeOut = true;
  s->SetAsString(0, 0, u"styled");
  s->SetCellStyle(0, 0, st);
  s->SetAsString(1, 0, u"bold italic");
  s->SetCellColorsAndFontStyle(1, 0, 0xFFFFFF, 0, xfsBold | xfsItalic);
  s->SetAsString(2, 0, u"plain");
  // Fonts that differ only in their character set, or have none; a link's font beside them.
  st.fontCharset = 0;
  s->SetAsString(3, 0, u"charset 0");
  s->SetCellStyle(3, 0, st);
  st.fontCharset = -1;
  s->SetAsString(4, 0, u"no charset");
  s->SetCellStyle(4, 0, st);
  TXLSCellStyle calibri;
  calibri.fontName = "Calibri";
  calibri.fontCharset = 238;
  s->SetAsString(5, 0, u"Calibri 238");
  s->SetCellStyle(5, 0, calibri);
  s->MakeHyperlink(6, 0, u"https://example.com/", u"link");
  path = dir.file("fonts.xlsx");
  xls.Filename = windowsPath(path);
  xls.Write();
  const auto book = testing_support::readWorkbook(path);
  ASSERT_TRUE(book.is_object());
  const auto& cells = book["sheets"][0]["cells"];
  EXPECT_EQ(cells["A1"]["fontName"], "Tahoma");
  EXPECT_EQ(cells["A1"]["size"], 8);
  EXPECT_EQ(cells["A1"]["charset"], 238);
  EXPECT_EQ(cells["D1"]["charset"], 0);
  EXPECT_EQ(cells["E1"]["charset"], 0) << "the writer holds no character set and 0 as one font";
  EXPECT_EQ(cells["F1"]["charset"], 238);
  EXPECT_TRUE(cells["C1"]["charset"].is_null()) << "the default font has none";
  EXPECT_TRUE(cells["G1"]["charset"].is_null());
  for (const char* ref : {"A1", "D1", "E1"}) EXPECT_EQ(cells[ref]["fontName"], "Tahoma") << ref;
  EXPECT_TRUE(book["warnings"].empty()) << book["warnings"].dump();
  EXPECT_TRUE(cells["A1"]["italic"]);
  EXPECT_TRUE(cells["A1"]["strike"]);
  EXPECT_FALSE(cells["A1"]["bold"]);
  EXPECT_TRUE(cells["B1"]["bold"]);
  EXPECT_TRUE(cells["B1"]["italic"]);
  EXPECT_FALSE(cells["B1"]["strike"]);
  EXPECT_EQ(cells["C1"]["fontName"], "Calibri") << "the workbook's default font";
  EXPECT_FALSE(cells["C1"]["italic"]);
  EXPECT_NE(s->CellStyle(0, 0), s->CellStyle(2, 0));
}

// The character sets are added by copying the package entry by entry: an entry that cannot be
// read whole fails the write and leaves the package as it was.
TEST_F(XlsxWrite, ACharsetRewriteOfAnUnreadableEntryFailsAndKeepsThePackage) {
  const std::string file = dir.file("damaged.xlsx");
  zipFile z = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  const std::string styles = "<styleSheet><fonts count=\"1\"><font><name val=\"Tahoma\"/></font></fonts>" +
                             std::string(4000, ' ') + "</styleSheet>";
  zip_fileinfo zi{};
  ASSERT_EQ(zipOpenNewFileInZip64(z, "xl/styles.xml", &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0),
            ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(z, styles.data(), static_cast<unsigned>(styles.size())), ZIP_OK);
  ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
  ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
  std::vector<std::uint8_t> bytes = testing_support::readFileBytes(file);
  ASSERT_GT(bytes.size(), 30u);
  // The first deflate block is given the reserved block type: inflating it fails at once.
  const auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8); };
  bytes[30 + u16(26) + u16(28)] = 0x07;
  testing_support::writeFileBytes(file, bytes);
  xlsx::FontCharset font;
  font.key.name = "Tahoma";
  font.charset = 238;
  std::string error;
  EXPECT_FALSE(xlsx::addFontCharsets(file, {font}, error));
  EXPECT_EQ(error, "the fonts' character sets cannot be written");
  EXPECT_EQ(testing_support::readFileBytes(file), bytes);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "nothing beside it";
}

// Every name the file system takes: the temporary files have short names of their own in the
// target's folder, also the one that adds the fonts' character sets; a new file and one written
// over an old workbook, in the temporary folder's disk (renamed into place) and on a disk of its
// own (copied beside the target), nothing left beside them.
TEST_F(XlsxWrite, NamesAsLongAsTheFileSystemTakesAreWritten) {
  TXLSCellStyle st;
  st.fontName = "Tahoma";
  st.fontCharset = 238;
  sheet()->SetAsString(0, 0, u"Łódź");
  sheet()->SetCellStyle(0, 0, st);
  testing_support::SmallDisk disk(std::filesystem::path(dir.path()) / "disk", 1u << 20);
  std::vector<std::string> folders = {dir.path()};
  if (disk.mounted()) folders.push_back(disk.path().string());
  for (const auto& n : testing_support::longNames()) {
    for (const std::string& folder : folders) {
      SCOPED_TRACE(testing_support::describe(n) + " in " + folder);
      const std::string name = testing_support::longName(n, ".xlsx");
      ASSERT_EQ(name.size(), n.bytes);
      const std::string target = folder + "/" + name;
      for (bool over : {false, true}) {
        if (over)
          testing_support::writeFileBytes(target, {'o', 'l', 'd'});
        else
          std::filesystem::remove(target);
        xls.Filename = windowsPath(target);
        ASSERT_NO_THROW(xls.Write()) << (over ? "over an old workbook" : "a new file");
        const auto book = testing_support::readWorkbook(target);
        ASSERT_TRUE(book.is_object());
        EXPECT_EQ(book["sheets"][0]["cells"]["A1"]["value"], "Łódź");
        EXPECT_EQ(book["sheets"][0]["cells"]["A1"]["charset"], 238);
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
        EXPECT_EQ(files, 1) << "nothing beside it";
      }
      std::filesystem::remove(target);
    }
  }
}

TEST_F(XlsxWrite, FormatsAreSharedAndBlackIsBlack) {
  TXLSWorksheet* s = sheet();
  for (int r = 0; r < 50; ++r) {
    s->SetAsFloat(0, r, r);
    s->SetCellColorsAndFontStyle(0, r, 0x000000, 0x000000, xfsBold);
    s->SetCellBorders(0, r, {cbsThin, 0x9C9C9C}, {cbsMedium, 0}, {cbsThin, 0x9C9C9C}, {cbsNone, 0x123456});
    s->SetCellHorizAlignment(0, r, chaRight);
  }
  s->SetAsString(1, 0, u"wrapped");
  s->SetCellVertAlignment(1, 0, cvaCenter);
  s->SetCellWrapText(1, 0, true);
  s->SetCellFillColor(1, 0, 0xE6E6E6);
  TXLSCellStyle st = s->CellStyle(0, 7);
  EXPECT_EQ(st.fill, 0u);
  EXPECT_TRUE(st.bold);
  EXPECT_EQ(st.borders[1], (TXLSBorder{cbsMedium, 0}));
  writeAndRead();

  const std::string styles = part("xl/styles.xml");
  // The fifty cells of column A share one format.
  const std::string xml = part("xl/worksheets/sheet1.xml");
  auto styleOf = [&xml](const std::string& ref) {
    std::size_t p = xml.find("<c r=\"" + ref + "\" s=\"");
    return p == std::string::npos ? std::string() : xml.substr(p + ref.size() + 10, 3);
  };
  EXPECT_FALSE(styleOf("A1").empty()) << xml;
  EXPECT_EQ(styleOf("A1"), styleOf("A50"));
  EXPECT_NE(styleOf("A1"), styleOf("B1"));
  // Black fill and font are black, not the automatic colour.
  EXPECT_NE(styles.find("<fgColor rgb=\"FF000000\"/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<color rgb=\"FF000000\"/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<top style=\"medium\"><color rgb=\"FF000000\"/></top>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<left style=\"thin\"><color rgb=\"FF9C9C9C\"/></left>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("<fgColor rgb=\"FFE6E6E6\"/>"), std::string::npos) << styles;
  EXPECT_NE(styles.find("wrapText=\"1\""), std::string::npos) << styles;
  EXPECT_NE(styles.find("horizontal=\"right\""), std::string::npos) << styles;
  EXPECT_EQ(back.Sheets[0]->AsFloat(0, 49), 49.0);
}

TEST_F(XlsxWrite, OutlineLevelsAccumulateUpToSeven) {
  TXLSWorksheet* s = sheet();
  s->GroupRows(5, 2, false);  // an empty range does nothing
  EXPECT_EQ(s->RowOutlineLevel(3), 0);
  for (int i = 0; i < 7; ++i) s->GroupRows(1, 3 + i, false);
  EXPECT_EQ(s->RowOutlineLevel(1), 7);
  EXPECT_EQ(s->RowOutlineLevel(4), 6);
  EXPECT_EQ(s->RowOutlineLevel(0), 0);
  EXPECT_THROW(s->GroupRows(2, 4, false), EXLSReadWriteError);
  EXPECT_EQ(s->RowOutlineLevel(4), 6);  // the refused call changed nothing
  s->GroupRows(4, 4, false);
  EXPECT_EQ(s->RowOutlineLevel(4), 7);
  s->SetRowSumsBelow(false);
  s->SetRowPixelHeight(8, 40);
  EXPECT_EQ(s->RowPixelHeight(8), 40);
  EXPECT_EQ(s->RowPixelHeight(0), TXLSWorksheet::kDefaultRowPixels);
  s->SetColumnPixelWidth(2, 120);
  writeAndRead();

  const std::string xml = part("xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<row r=\"2\" outlineLevel=\"7\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<row r=\"10\" outlineLevel=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<row r=\"9\" ht=\"30\" customHeight=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<outlinePr summaryBelow=\"0\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<col min=\"3\" max=\"3\" width=\"17.14"), std::string::npos) << xml;
}

TEST_F(XlsxWrite, MergesAndTheirErrors) {
  TXLSWorksheet* s = sheet();
  s->MergeCells(1, 0, 4, 0);
  s->SetAsDateTime(1, 0, TDateTime(45000.25));  // written after the merge, it keeps its value
  s->MergeCells(0, 2, 1, 3);                     // over two rows
  s->SetAsString(0, 2, u"tall");
  s->SetAsString(2, 3, u"beside");
  EXPECT_THROW(s->MergeCells(2, 0, 2, 0), EXLSReadWriteError);  // a single cell
  EXPECT_THROW(s->MergeCells(3, 0, 5, 1), EXLSReadWriteError);  // overlaps
  EXPECT_THROW(s->MergeCells(4, 0, 3, 0), EXLSReadWriteError);  // reversed
  writeAndRead();
  const std::string xml = part("xl/worksheets/sheet1.xml");
  EXPECT_NE(xml.find("<mergeCell ref=\"B1:E1\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<mergeCell ref=\"A3:B4\"/>"), std::string::npos) << xml;
  EXPECT_EQ(back.Sheets[0]->AsFloat(1, 0), 45000.25);
  EXPECT_EQ(back.Sheets[0]->AsString(0, 2), u"tall");
  EXPECT_EQ(back.Sheets[0]->AsString(2, 3), u"beside");
}

TEST_F(XlsxWrite, LinkTargetsReadBackAsGiven) {
  TXLSWorksheet* s = sheet();
  s->MakeHyperlink(0, 0, u"lumora://Z:\\My models\\house#2 100%.ifc?42", u"42");
  s->MakeHyperlink(0, 1, u"lumora://Z:\\a%20b.ifc?7", u"7");
  EXPECT_EQ(s->HyperlinkCount(), 2);
  s->MakeHyperlink(1, 0, u"lumora://m?", u"");
  EXPECT_THROW(s->MakeHyperlink(0, 2, u"", u"x"), EXLSReadWriteError);
  EXPECT_THROW(s->MakeHyperlink(0, 2, UnicodeString(u'a', 2100), u"x"), EXLSReadWriteError);
  writeAndRead();
  EXPECT_EQ(back.Sheets[0]->AsString(0, 0), u"42");
  const std::string rels = part("xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_NE(rels.find("Target=\"lumora://Z:\\My%20models\\house%232%20100%25.ifc?42\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Target=\"lumora://Z:\\a%2520b.ifc?7\""), std::string::npos) << rels;
  EXPECT_EQ(part("xl/worksheets/sheet1.xml").find("location="), std::string::npos);
  // A link without a text leaves its cell without a value (openpyxl shows such a cell's target as
  // its value; LibreOffice shows it empty).
  EXPECT_NE(part("xl/worksheets/sheet1.xml").find("<c r=\"B1\"/>"), std::string::npos);
  EXPECT_EQ(back.Sheets[0]->CellType(1, 0), xctNone);
}

TEST_F(XlsxWrite, LinksStopAtTheSheetsLimit) {
  TXLSWorksheet* s = sheet();
  for (int r = 0; r < TXLSWorksheet::kMaxHyperlinks; ++r) s->MakeHyperlink(0, r, u"lumora://m?1", u"1");
  EXPECT_THROW(s->MakeHyperlink(0, TXLSWorksheet::kMaxHyperlinks, u"lumora://m?1", u"1"), EXLSReadWriteError);
  s->MakeHyperlink(0, 5, u"lumora://m?2", u"2");  // a link replaced does not count twice
  EXPECT_EQ(s->HyperlinkCount(), TXLSWorksheet::kMaxHyperlinks);
}

TEST_F(XlsxWrite, PicturesFromAStream) {
  TMemoryStream png;
  png.WriteBuffer(kPng, sizeof kPng);
  sheet()->InsertImage(u"Image.png", &png, 0, 0, 0.0, 0.0, 0.5);
  sheet()->InsertImage(u"odd \uFFFE\x01.png", &png, 4, 0, 0.0, 0.0, 1);
  TMemoryStream notPng;
  notPng.WriteBuffer("GIF89a....................", 26);
  EXPECT_THROW(sheet()->InsertImage(u"x.gif", &notPng, 0, 0, 0, 0, 1), EXLSReadWriteError);
  EXPECT_EQ(sheet()->ImageCount(), 2);
  sheet()->SetAsString(0, 3, u"below");
  writeAndRead();
  EXPECT_EQ(part("xl/media/image1.png").size(), sizeof kPng);
  EXPECT_NE(part("xl/drawings/drawing1.xml").find("descr=\"Image.png\""), std::string::npos);
  EXPECT_NE(part("xl/drawings/drawing1.xml").find("descr=\"odd \xEF\xBF\xBD\xEF\xBF\xBD.png\""), std::string::npos)
      << "a description XML cannot hold as it is";
  const auto book = testing_support::readWorkbook(path);
  ASSERT_TRUE(book.is_object());
  EXPECT_TRUE(book["warnings"].empty()) << book["warnings"].dump();
}

TEST_F(XlsxWrite, SheetNamesAWorkbookCannotHoldAreRefused) {
  for (const char16_t* bad : {u"", u"a[1]", u"a:b", u"x*", u"why?", u"a/b", u"a\\b", u"'quoted'",
                              u"thirty-two characters long name!"}) {
    EXPECT_THROW(sheet()->SetName(bad), EXLSReadWriteError) << UnicodeString(bad).toUtf8();
  }
  EXPECT_EQ(sheet()->Name(), u"Sheet1");
  sheet()->SetName(u"thirty-one characters long name");
  EXPECT_EQ(sheet()->Name(), u"thirty-one characters long name");
  EXPECT_THROW(sheet()->SetAsString(0, 0, UnicodeString(u'x', 32768)), EXLSReadWriteError);
  EXPECT_THROW(sheet()->SetAsFloat(16384, 0, 1), EXLSReadWriteError);
  EXPECT_THROW(sheet()->SetAsFloat(0, 1048576, 1), EXLSReadWriteError);
  // A number no file can hold (a sum past the largest double): the cell keeps what it had.
  sheet()->SetAsFloat(1, 2, 4);
  for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(sheet()->SetAsFloat(1, 2, v), EXLSReadWriteError) << v;
  try {
    sheet()->SetAsFloat(1, 2, std::numeric_limits<double>::infinity());
  } catch (const EXLSReadWriteError& e) {
    EXPECT_EQ(e.Message(), u"A cell holds only finite numbers; the number for B3 is INF.");
  }
  writeAndRead();
  EXPECT_EQ(back.Sheets[0]->AsFloat(1, 2), 4.0);
}

TEST_F(XlsxWrite, AFailedWriteLeavesNoFileAndKeepsTheTarget) {
  sheet()->SetAsString(0, 0, u"new");
  // A folder that does not exist: the error says so; the writer prints nothing of its own.
  xls.Filename = windowsPath(dir.file("missing/out.xlsx"));
  ::testing::internal::CaptureStderr();
  try {
    xls.Write();
    ADD_FAILURE() << "written into a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().str().find(u"cannot find the path"), std::u16string::npos) << e.Message().toUtf8();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
  // Two sheets of one name make the package fail: the old file stays as it was, nothing beside it.
  const std::string target = dir.file("kept.xlsx");
  { std::FILE* f = std::fopen(target.c_str(), "wb"); std::fputs("old", f); std::fclose(f); }
  xls.Sheets.Add()->SetName(u"SHEET1");
  xls.Filename = windowsPath(target);
  EXPECT_THROW(xls.Write(), EXLSReadWriteError);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  EXPECT_EQ(testing_support::readFileBytes(target).size(), 3u);
  // Without a name.
  TXLSReadWriteII5 unnamed;
  EXPECT_THROW(unnamed.Write(), EXLSReadWriteError);
}

// Writes the file system refuses (in a child): under the process's file size limit and a quota
// the write error says which limit and is no full disk, a failing disk is told in the system's
// words (not the writer's, with one full stop); the old file stays as it was, nothing is left
// beside it nor in the temporary folder, and the writer prints nothing (the child's whole error
// output is the message).
TEST_F(XlsxWrite, ARefusedWriteIsToldByItsReasonAndKeepsTheTarget) {
  for (int r = 0; r < 200; ++r) sheet()->SetAsString(0, r, UnicodeString(u"row ") + IntToStr(r));
  const std::string target = dir.file("full.xlsx");
  std::filesystem::create_directories(dir.file("temp"));
  testing_support::TemporaryFolder temporary(dir.file("temp"));
  const struct {
    const char* what;
    int error;  // 0: the file size limit
    const char* told;
  } cases[] = {
      {"the file size limit", 0,
       "^limit: Cannot write the workbook \".*full\\.xlsx\": The file size exceeds the limit allowed and cannot be "
       "saved: a file may have at most 2 KB here\\.\n$"},
      {"the quota", EDQUOT,
       "^limit: Cannot write the workbook \".*full\\.xlsx\": The requested file operation failed because the storage "
       "quota was exceeded on the disk of \".*\"\\.\n$"},
      {"a failing disk", EIO, "^other: Cannot write the workbook \".*full\\.xlsx\": Input/output error\\.\n$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::writeFileBytes(target, {'o', 'l', 'd'});
    xls.Filename = windowsPath(target);
    auto save = [&] {
      if (c.error == 0) testing_support::limitFileSize(2048);
      else if (!testing_support::refuseNewFileWrites(c.error)) std::_Exit(3);
      std::string told;
      try {
        xls.Write();
      } catch (const EXLSWriteLimitError& e) {
        told = std::string("limit: ") + e.what();
      } catch (const EWriteError& e) {
        told = std::string("full disk: ") + e.what();
      } catch (const Exception& e) {
        told = std::string("other: ") + e.what();
      }
      std::fprintf(stderr, "%s\n", told.c_str());
      int files = 0;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
      const bool kept = testing_support::readFileBytes(target) == std::vector<std::uint8_t>{'o', 'l', 'd'};
      std::_Exit(kept && files == 1 && std::filesystem::is_empty(dir.file("temp")) ? 0 : 2);
    };
    EXPECT_EXIT(save(), ::testing::ExitedWithCode(0), c.told);
  }
}

// A report's rows: an element name, a long repeated text, a number and a text beyond ASCII.
void fillReportRows(TXLSWorksheet& s, int rows) {
  for (int r = 0; r < rows; ++r) {
    char name[16];
    std::snprintf(name, sizeof name, "N%05d", r);
    s.SetAsString(0, r, UnicodeString::fromUtf8(name));
    s.SetAsString(1, r, u"Wall, outer leaf, 300 mm reinforced concrete C30/37");
    s.SetAsFloat(2, r, 0.25 * r);
    s.SetAsString(3, r, u"Ściana zewnętrzna – żelbet");
  }
}

// Saves over an old workbook on small disks (a tmpfs mounted for the test). The writer keeps the
// sheet data in scratch files, about twice the sheet XML: they go to the temporary folder, else
// to the target's folder, else to memory, so the target's disk needs only the room of the old and
// the new workbook. The writer writes and reads its scratch files without checking, and copies the
// rows from one into another and frees the first before the end tags, so a part could lose a
// stretch and still end well: every write of them is checked here, also where the temporary
// folder is on the small disk. At every size the save either fails as a full disk that names the
// disk and what the save needs, with the old workbook kept byte for byte, or openpyxl reads every
// row; the writer itself prints nothing.
TEST_F(XlsxWrite, ASmallDiskGivesAFullDiskOrEveryRowNeverACutSheet) {
  constexpr int kRows = 5000;
  fillReportRows(*sheet(), kRows);
  const std::string good = dir.file("good.xlsx");
  xls.Filename = windowsPath(good);
  xls.Write();
  const std::vector<std::uint8_t> old = testing_support::readFileBytes(good);
  const double sheetXml = static_cast<double>(zipPart(good, "xl/worksheets/sheet1.xml").size());
  const double workbook = static_cast<double>(old.size());
  ASSERT_GT(sheetXml, 800000.0);
  ASSERT_LT(workbook * 10, sheetXml);
  const struct {
    double disk;           // the disk's size
    bool temporaryOnDisk;  // the temporary folder is on the small disk too
    bool fits;
  } cases[] = {
      {1.5 * workbook, false, false},        {1.5 * workbook, true, false},        {2.0 * workbook + 200000, false, true},
      {2.0 * workbook + 200000, true, true}, {1.15 * sheetXml, true, true}, {1.9 * sheetXml, true, true},
      {2.7 * sheetXml, true, true},
  };
  for (const auto& c : cases) {
    const auto bytes = static_cast<std::size_t>(c.disk);
    SCOPED_TRACE(std::to_string(bytes) + " bytes" + (c.temporaryOnDisk ? ", the temporary folder on it" : ""));
    testing_support::SmallDisk disk(std::filesystem::path(dir.path()) / "disk", bytes);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk.error();
    std::filesystem::create_directories(disk.host("temp"));
    std::unique_ptr<testing_support::TemporaryFolder> temporary;
    if (c.temporaryOnDisk) temporary = std::make_unique<testing_support::TemporaryFolder>(disk.host("temp"));
    const std::string target = disk.host("report.xlsx");
    testing_support::writeFileBytes(target, old);
    ASSERT_EQ(testing_support::readFileBytes(target), old);
    xls.Filename = windowsPath(target);
    bool written = false;
    ::testing::internal::CaptureStderr();
    try {
      xls.Write();
      written = true;
    } catch (const EWriteError& e) {
      const std::u16string m = e.Message().str();
      EXPECT_NE(m.find(u"not enough space on the disk"), std::u16string::npos) << e.Message().toUtf8();
      EXPECT_NE(m.find(winsim::toWindowsPath(disk.path().string())), std::u16string::npos) << "names the disk";
      EXPECT_NE(m.find(u" needs "), std::u16string::npos) << "and what the save needs";
    } catch (const Exception& e) {
      ADD_FAILURE() << "another error: " << e.Message().toUtf8();
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(written, c.fits);
    if (written) {
      EXPECT_EQ(testing_support::openpyxlRows(target), std::make_pair(kRows, std::string("N04999"))) << "every row";
    } else {
      EXPECT_TRUE(testing_support::readFileBytes(target) == old) << "the old workbook byte for byte";
    }
    EXPECT_EQ(disk.othersThan("report.xlsx"), std::vector<std::string>{"temp"}) << "nothing left beside it";
    EXPECT_TRUE(std::filesystem::is_empty(disk.host("temp")));
  }
}

// Every temporary folder a user may have: missing, a file, on a read-only disk, full, on the
// target's own small disk (the package renamed into place), on a roomy disk of its own (the
// package copied beside the target) and on another mount of the target's disk (no rename from
// one to the other: copied). The workbook is written whole over the old one, with rows
// streamed and with a merge over rows (the writer's scratch files made at its end), nothing is
// left in the temporary folder nor beside the target, and the writer prints nothing.
TEST_F(XlsxWrite, EveryTemporaryFolderGivesAWholeWorkbook) {
  constexpr int kRows = 2000;
  fillReportRows(*sheet(), kRows);
  namespace fs = std::filesystem;
  testing_support::SmallDisk disk(fs::path(dir.path()) / "disk", 4u << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk.error();
  testing_support::SmallDisk readOnly(fs::path(dir.path()) / "ro", 1u << 20);
  ASSERT_TRUE(readOnly.mounted()) << readOnly.error();
  ASSERT_TRUE(readOnly.remountReadOnly()) << "a read-only disk";
  testing_support::SmallDisk full(fs::path(dir.path()) / "full", 64 * 1024);
  ASSERT_TRUE(full.mounted()) << full.error();
  std::ofstream(full.host("filler"), std::ios::binary) << std::string(64 * 1024, 'x');
  fs::create_directories(disk.host("temp"));
  fs::create_directories(dir.file("roomy"));
  std::ofstream(dir.file("a-file"), std::ios::binary) << "not a folder";
  // A folder of the target's disk mounted a second time elsewhere: one disk, but no file moves
  // from one mount to the other.
  fs::create_directories(disk.host("temp2"));
  fs::create_directories(dir.file("bound"));
  ASSERT_EQ(::mount(disk.host("temp2").c_str(), dir.file("bound").c_str(), nullptr, MS_BIND, nullptr), 0);
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir.file("bound")};
  const struct {
    const char* what;
    std::string folder;
    std::vector<std::string> left;  // what the folder holds before and after
  } cases[] = {
      {"a missing folder", dir.file("missing"), {}},
      {"a file", dir.file("a-file"), {}},
      {"a read-only disk", readOnly.path().string(), {}},
      {"a full disk", full.path().string(), {"filler"}},
      {"the target's disk", disk.host("temp"), {}},
      {"a roomy disk", dir.file("roomy"), {}},
      {"another mount of the target's disk", dir.file("bound"), {}},
  };
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  for (bool mergeOverRows : {false, true}) {
    if (mergeOverRows) sheet()->MergeCells(5, 0, 5, 3);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string("the temporary folder ") + c.what +
                   (mergeOverRows ? ", a merge over rows" : ""));
      testing_support::TemporaryFolder temporary(c.folder);
      const std::string target = disk.host("report.xlsx");
      testing_support::writeFileBytes(target, old);
      xls.Filename = windowsPath(target);
      ::testing::internal::CaptureStderr();
      try {
        xls.Write();
      } catch (const Exception& e) {
        ADD_FAILURE() << "not written: " << e.Message().toUtf8();
      }
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
      EXPECT_EQ(testing_support::openpyxlRows(target), std::make_pair(kRows, std::string("N01999")))
          << "every row";
      std::vector<std::string> beside = disk.othersThan("report.xlsx");
      std::sort(beside.begin(), beside.end());
      EXPECT_EQ(beside, (std::vector<std::string>{"temp", "temp2"})) << "nothing left beside it";
      if (fs::is_directory(c.folder)) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(c.folder)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, c.left) << "nothing left in the temporary folder";
      }
    }
  }
}

// The package made in the temporary folder (another disk) and copied beside the target, on a disk
// with just about the workbook's room and the margin of 64 KiB: exactly that room takes it, one
// byte less asks, naming the disk, what the save needs and less room than that, one page more
// takes it; the old workbook stays byte for byte where it asks, nothing is left beside it. The
// package's size is set to the byte by a picture of bytes that do not pack.
TEST_F(XlsxWrite, TheTargetsDiskAroundTheWorkbooksRoomAndItsMargin) {
  namespace fs = std::filesystem;
  constexpr long long kMargin = 64 * 1024, kPage = 4096;
  auto book = [](std::size_t extra) {
    auto b = std::make_unique<TXLSReadWriteII5>();
    fillReportRows(*b->Sheets[0], 200);
    TMemoryStream png;
    png.WriteBuffer(kPng, sizeof kPng);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < extra; ++i, x = x * 1103515245u + 12345u) {
      const auto byte = static_cast<std::uint8_t>(x >> 24);
      png.WriteBuffer(&byte, 1);
    }
    b->Sheets[0]->InsertImage(u"noise.png", &png, 5, 0, 0, 0, 1);
    return b;
  };
  // The picture's length that makes the package a whole number of pages and `over` bytes.
  auto probe = [&](std::size_t extra) {
    auto b = book(extra);
    b->Filename = windowsPath(dir.file("probe.xlsx"));
    b->Write();
    return static_cast<long long>(fs::file_size(dir.file("probe.xlsx")));
  };
  auto sized = [&](long long over, long long& size) {
    std::size_t extra = 30000;
    for (int tries = 0; tries < 8; ++tries) {
      size = probe(extra);
      if (size % kPage == over) return extra;
      extra += static_cast<std::size_t>(((over - size % kPage) % kPage + kPage) % kPage);
    }
    ADD_FAILURE() << "no picture gives the size";
    return extra;
  };
  const struct {
    const char* what;
    long long over;   // the package's bytes beyond whole pages
    long long extra;  // the room beyond the package and the margin
    bool fits;
  } cases[] = {
      {"exactly the workbook and the margin", 0, 0, true},
      {"one byte less", 1, -1, false},
      {"one page more", 0, kPage, true},
  };
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  // The package holds the time it was written, so its size can change by a byte when the clock
  // passes a second between the probe and the save: such a run is made again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int attempt = 0;; ++attempt) {
      long long size = 0;
      const std::size_t extra = sized(c.over, size);
      const long long room = size + kMargin + c.extra;
      ASSERT_EQ(room % kPage, 0);
      testing_support::SmallDisk disk(fs::path(dir.path()) / "disk", static_cast<std::size_t>(room + kPage));
      if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk.error();
      const std::string target = disk.host("report.xlsx");
      testing_support::writeFileBytes(target, old);
      struct statvfs v {};
      ASSERT_EQ(::statvfs(disk.path().c_str(), &v), 0);
      ASSERT_EQ(static_cast<long long>(v.f_bavail * v.f_frsize), room) << "the disk's room";
      auto b = book(extra);
      b->Filename = windowsPath(target);
      ::testing::internal::CaptureStderr();
      bool written = false;
      std::string m;
      try {
        b->Write();
        written = true;
      } catch (const EWriteError& e) {
        m = e.Message().toUtf8();
      }
      const std::string errors = ::testing::internal::GetCapturedStderr();
      if (probe(extra) != size && attempt < 3) continue;
      if (written) {
        EXPECT_TRUE(c.fits) << "written";
        EXPECT_EQ(static_cast<long long>(fs::file_size(target)), size) << "the package of the size measured";
        EXPECT_EQ(testing_support::openpyxlRows(target), std::make_pair(200, std::string("N00199")));
      } else {
        EXPECT_FALSE(c.fits) << m;
        const std::size_t needs = m.find(" needs "), has = m.find(", which has ");
        ASSERT_TRUE(needs != std::string::npos && has != std::string::npos) << m;
        EXPECT_NE(m.find(winsim::utf16ToUtf8(winsim::toWindowsPath(disk.path().string()).c_str())),
                  std::string::npos)
            << m;
        EXPECT_GT(std::stod(m.substr(needs + 7)), std::stod(m.substr(has + 12)))
            << "needs more than it has: " << m;
        EXPECT_EQ(testing_support::readFileBytes(target), old);
      }
      EXPECT_EQ(errors, "");
      EXPECT_EQ(disk.othersThan("report.xlsx"), std::vector<std::string>()) << "nothing left beside it";
      break;
    }
  }
}

// A target whose folder takes no file: on a read-only disk (also for root), full as well, and for
// a user who may write the old workbook but not its folder; the temporary folder roomy or taking
// no file either. The save is refused as a file that cannot be made (not as one wanting room the
// disk could never give), the old workbook byte for byte, nothing left.
TEST_F(XlsxWrite, AFolderThatTakesNoFileRefusesTheSave) {
  sheet()->SetAsString(0, 0, u"new");
  namespace fs = std::filesystem;
  const std::string old = "the old workbook";
  testing_support::SmallDisk disk(fs::path(dir.path()) / "disk", 1u << 20);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk.error();
  std::ofstream(disk.host("report.xlsx"), std::ios::binary) << old;
  ASSERT_TRUE(testing_support::leaveRoom(disk, 0));
  ASSERT_TRUE(disk.remountReadOnly());
  testing_support::SmallDisk readOnly(fs::path(dir.path()) / "ro", 1u << 20);
  ASSERT_TRUE(readOnly.mounted() && readOnly.remountReadOnly());
  // A folder of root's that others may not write, with a workbook anybody may.
  const std::string shared = dir.file("shared");
  fs::create_directories(shared);
  std::ofstream(shared + "/report.xlsx", std::ios::binary) << old;
  fs::permissions(shared + "/report.xlsx",
                  fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
  fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  auto refused = [&](const std::string& target) {
    xls.Filename = windowsPath(target);
    try {
      xls.Write();
      return std::string("written");
    } catch (const EFCreateError& e) {
      return e.Message().toUtf8();
    } catch (const Exception& e) {
      return "another error: " + e.Message().toUtf8();
    }
  };
  for (const std::string& temporary : {dir.path(), readOnly.path().string()}) {
    SCOPED_TRACE("the temporary folder " + temporary);
    testing_support::TemporaryFolder folder(temporary);
    ::testing::internal::CaptureStderr();
    const std::string message = refused(disk.host("report.xlsx"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(message.find("report.xlsx\". Access is denied"), std::string::npos) << message;
    EXPECT_EQ(disk.othersThan("filler"), std::vector<std::string>{"report.xlsx"});
    std::ifstream in(disk.host("report.xlsx"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
    // The user's own: a child that runs as nobody.
    EXPECT_EXIT(
        {
          if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
          const std::string m = refused(shared + "/report.xlsx");
          std::fprintf(stderr, "%s\n", m.c_str());
          std::ifstream kept(shared + "/report.xlsx", std::ios::binary);
          const bool same = std::string(std::istreambuf_iterator<char>(kept), {}) == old;
          std::_Exit(
              same && std::distance(fs::directory_iterator(shared), fs::directory_iterator()) == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "^Cannot create file .*report\\.xlsx\"\\. Access is denied\\.\n$");
  }
}

// The writer's scratch files while a watch is open: on a disk they lie in the watch's folder and
// a disk too small for them is noted (the writer itself answers success); in memory nothing is
// noted and the package is whole. Once the watch ends the small disk has its room back.
TEST(XlsxScratch, TheWritersScratchFilesAreWatched) {
  TempDir dir;
  testing_support::SmallDisk disk(std::filesystem::path(dir.path()) / "disk", 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk.error();
  auto room = [&] {
    struct statvfs v {};
    ::statvfs(disk.path().c_str(), &v);
    return static_cast<unsigned long long>(v.f_bavail) * v.f_frsize;
  };
  const auto empty = room();
  constexpr int kRows = 20000;
  const struct {
    const char* what;
    std::string folder;
    int failure;
  } cases[] = {{"a small disk", disk.path().string(), ENOSPC}, {"memory", "", 0}, {"a roomy disk", dir.path(), 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir.file("raw.xlsx");
    int files = 0, failure = 0;
    {
      xlsx::ScratchWatch watch(c.folder);
      lxw_workbook_options o{};
      o.constant_memory = LXW_TRUE;
      lxw_workbook* wb = workbook_new_opt(file.c_str(), &o);
      ASSERT_NE(wb, nullptr);
      lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
      char text[32];
      for (int r = 0; r < kRows; ++r) {
        std::snprintf(text, sizeof text, "N%05d", r);
        worksheet_write_string(ws, static_cast<lxw_row_t>(r), 0, text, nullptr);
        worksheet_write_number(ws, static_cast<lxw_row_t>(r), 1, 0.25 * r, nullptr);
      }
      EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR) << "the writer does not see what its scratch files lost";
      files = watch.files();
      failure = watch.failure();
    }
    EXPECT_GT(files, 0) << "the writer's scratch files are made here";
    EXPECT_EQ(failure, c.failure);
    if (c.failure == 0) {
      EXPECT_EQ(testing_support::openpyxlRows(file), std::make_pair(kRows, std::string("N19999")));
    }
    EXPECT_TRUE(std::filesystem::is_empty(disk.path()));
    EXPECT_GE(room() + 8192, empty) << "the room is given back";
  }
}

// A save over an old workbook keeps what the user had: its permissions and its owner (root may
// give them), and a name that is a symbolic link stays one, the file it points at (in another
// folder, on another disk, not made yet) getting the new workbook; nothing is left beside the
// link nor beside the file.
TEST_F(XlsxWrite, ASaveOverAWorkbookKeepsItsModeOwnerAndLink) {
  namespace fs = std::filesystem;
  sheet()->SetAsString(0, 0, u"new");
  testing_support::SmallDisk other(fs::path(dir.path()) / "other", 1u << 20);
  if (!other.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << other.error();
  fs::create_directories(dir.file("names"));
  fs::create_directories(dir.file("files"));
  const struct {
    const char* what;
    std::string file;
    std::string link;  // empty: the file is saved by its own name
    std::string linkText;
    bool old;
  } cases[] = {
      {"a workbook of mode 600", dir.file("names/plain.xlsx"), "", "", true},
      {"a link to a workbook in another folder", dir.file("files/real.xlsx"), dir.file("names/near.xlsx"),
       "../files/real.xlsx", true},
      {"a link to a workbook on another disk", other.host("real.xlsx"), dir.file("names/far.xlsx"), other.host("real.xlsx"),
       true},
      {"a link to a workbook not made yet", dir.file("files/new.xlsx"), dir.file("names/new.xlsx"), "../files/new.xlsx",
       false},
  };
  const mode_t umask = ::umask(022);
  ::umask(umask);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.old) {
      testing_support::writeFileBytes(c.file, {'o', 'l', 'd'});
      ASSERT_EQ(::chmod(c.file.c_str(), 0600), 0);
      ASSERT_EQ(::chown(c.file.c_str(), 1234, 5678), 0);
    }
    if (!c.link.empty()) fs::create_symlink(c.linkText, c.link);
    xls.Filename = windowsPath(c.link.empty() ? c.file : c.link);
    xls.Write();
    if (!c.link.empty()) {
      EXPECT_TRUE(fs::is_symlink(c.link)) << "the link stays a link";
      EXPECT_EQ(fs::read_symlink(c.link).string(), c.linkText);
    }
    back.Filename = windowsPath(c.file);
    back.Read();
    EXPECT_EQ(back.Sheets[0]->AsString(0, 0), u"new") << "the file gets the new workbook";
    struct stat st {};
    ASSERT_EQ(::stat(c.file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.old ? 0600u : 0666u & ~umask);
    EXPECT_EQ(st.st_uid, c.old ? 1234u : ::getuid());
    EXPECT_EQ(st.st_gid, c.old ? 5678u : ::getgid());
  }
  auto names = [](const fs::path& folder) {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(folder)) n.push_back(e.path().filename().string());
    std::sort(n.begin(), n.end());
    return n;
  };
  EXPECT_EQ(names(dir.file("names")), (std::vector<std::string>{"far.xlsx", "near.xlsx", "new.xlsx", "plain.xlsx"}));
  EXPECT_EQ(names(dir.file("files")), (std::vector<std::string>{"new.xlsx", "real.xlsx"}));
  EXPECT_EQ(names(other.path()), std::vector<std::string>{"real.xlsx"});
}

// Every temporary file is made by an exclusive create: files that bear the names the writer gives
// its package in the temporary folder and its copy beside the target ("~xw<PID>-N.tmp") stay
// byte for byte, and the workbook is written past them, new and over the old one. In a process
// of its own, where the names count from 0: the copy of the first save meets the files beside the
// target, the package of the second those in the temporary folder.
TEST_F(XlsxWrite, FilesBearingTheTemporaryNamesStayAsTheyWere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  namespace fs = std::filesystem;
  sheet()->SetAsString(0, 0, u"new");
  testing_support::SmallDisk temp(fs::path(dir.path()) / "temp", 1u << 20);
  if (!temp.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << temp.error();
  fs::create_directories(dir.file("target"));
  auto save = [&] {
    testing_support::TemporaryFolder temporary(temp.path().string());
    auto name = [](int n) { return "~xw" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp"; };
    std::vector<std::pair<std::string, std::string>> foreign;
    for (int n = 1; n <= 20; ++n) foreign.emplace_back(dir.file("target/" + name(n)), "beside " + std::to_string(n));
    for (int n = 22; n <= 40; ++n) foreign.emplace_back(temp.host(name(n)), "temporary " + std::to_string(n));
    for (const auto& [file, bytes] : foreign) std::ofstream(file, std::ios::binary) << bytes;
    int faults = 0;
    for (int pass = 0; pass < 2; ++pass) {
      xls.Filename = windowsPath(dir.file("target/report.xlsx"));
      try {
        xls.Write();
      } catch (const Exception& e) {
        std::fprintf(stderr, "not written: %s\n", e.what());
        ++faults;
      }
    }
    for (const auto& [file, bytes] : foreign) {
      std::ifstream in(file, std::ios::binary);
      if (std::string(std::istreambuf_iterator<char>(in), {}) != bytes) {
        std::fprintf(stderr, "changed: %s\n", file.c_str());
        ++faults;
      }
    }
    const auto count = [](const fs::path& folder) { return std::distance(fs::directory_iterator(folder), {}); };
    if (count(dir.file("target")) != 21 || count(temp.path()) != 19) ++faults;
    std::_Exit(faults);
  };
  EXPECT_EXIT(save(), ::testing::ExitedWithCode(0), "");
}

// A workbook marked read-only is not written over, also by root: the file error of a file that
// cannot be made, the workbook and its mark as they were, nothing beside it.
TEST_F(XlsxWrite, AReadOnlyTargetIsRefusedAndKeepsItsMark) {
  sheet()->SetAsString(0, 0, u"new");
  const std::string target = dir.file("marked.xlsx");
  { std::FILE* f = std::fopen(target.c_str(), "wb"); std::fputs("the old workbook", f); std::fclose(f); }
  namespace fs = std::filesystem;
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  xls.Filename = windowsPath(target);
  try {
    xls.Write();
    ADD_FAILURE() << "a read-only workbook was replaced";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().str().find(u"marked.xlsx"), std::u16string::npos) << e.Message().toUtf8();
  }
  EXPECT_EQ(testing_support::readFileBytes(target).size(), 16u);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  // Once the mark is taken off, the same write replaces it.
  fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
  xls.Filename = windowsPath(target);
  xls.Write();
  back.Filename = xls.Filename;
  back.Read();
  EXPECT_EQ(back.Sheets[0]->AsString(0, 0), u"new");
}

// A workbook the user may not write (another user's, its mode 0644) in a folder anyone may write:
// neither the save nor a replace of the file stand-ins puts a new file in its place, and it keeps
// its bytes and owner. Run as an ordinary user in a child process.
TEST_F(XlsxWrite, AWorkbookTheUserMayNotWriteIsRefusedInAFolderAnyoneMayWrite) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (::geteuid() != 0) GTEST_SKIP() << "makes a file of another user: needs root";
  namespace fs = std::filesystem;
  sheet()->SetAsString(0, 0, u"new");
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  const std::string shared = dir.file("shared");
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all);  // no sticky bit: anyone may rename in it
  const std::string target = shared + "/theirs.xlsx";
  std::ofstream(target, std::ios::binary) << "the old workbook";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  auto asNobody = [&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(90);
    int faults = 0;
    xls.Filename = windowsPath(target);
    try {
      xls.Write();
      ++faults;
    } catch (const EFCreateError&) {
    }
    const std::string mine = shared + "/mine.csv";
    std::ofstream(mine, std::ios::binary) << "new";
    const std::u16string from = winsim::toWindowsPath(mine), to = winsim::toWindowsPath(target);
    if (ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
        GetLastError() != ERROR_ACCESS_DENIED)
      faults += 2;
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) || GetLastError() != ERROR_ACCESS_DENIED)
      faults += 4;
    std::_Exit(faults);
  };
  EXPECT_EXIT(asNobody(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testing_support::readFileBytes(target).size(), 16u);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

// The package files (~xwPID-N.tmp) of saves whose processes ended before they finished (killed,
// say) go with the next save; those of running processes, this one's and files of other names stay.
TEST_F(XlsxWrite, ALaterSaveRemovesTheTemporaryFilesOfEndedProcesses) {
  namespace fs = std::filesystem;
  const std::string temp = dir.file("temp");
  fs::create_directories(temp);
  const pid_t ended = ::fork();
  if (ended == 0) std::_Exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string gone = "~xw" + std::to_string(ended) + "-3.tmp";
  const std::vector<std::string> stay = {"~xw1-0.tmp", "~xw" + std::to_string(::getpid()) + "-900.tmp",
                                         "~xw" + std::to_string(ended) + "-3.tmp.kept", "~xw" + std::to_string(ended) + ".tmp"};
  for (const std::string& name : stay) std::ofstream(temp + "/" + name) << "x";
  std::ofstream(temp + "/" + gone) << "half a package";
  sheet()->SetAsString(0, 0, u"new");
  {
    testing_support::TemporaryFolder temporary(temp);
    writeAndRead();
  }
  EXPECT_EQ(back.Sheets[0]->AsString(0, 0), u"new");
  EXPECT_FALSE(fs::exists(temp + "/" + gone));
  for (const std::string& name : stay) EXPECT_TRUE(fs::exists(temp + "/" + name)) << name;
}

// The check of a written package before it replaces the old file: a part cut in its middle is
// found whether what follows the cut still ends well or not, and so is a sheet missing a row.
TEST(XlsxWhole, APartCutInItsMiddleIsFound) {
  TempDir dir;
  std::string rows, cutInRow, cutAtRow, rowLeftOut;
  for (int r = 1; r <= 40; ++r) {
    const std::string n = std::to_string(r);
    const std::string row = "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>N0" + n +
                            "</t></is></c><c r=\"B" + n + "\"><v>" + n + ".5</v></c></row>";
    rows += row;
    if (r < 17) cutInRow += row, cutAtRow += row;
    if (r == 17) cutInRow += row.substr(0, 46);  // "...<is><t>N0" and no more of the row
    if (r != 23) rowLeftOut += row;
  }
  xlsx::WrittenRows written(40, true);
  xlsx::WrittenRows withGaps(60, false);
  for (int r = 0; r < 60; r += 3) withGaps[static_cast<std::size_t>(r)] = true;
  std::string gapRows;
  for (int r = 0; r < 60; r += 3)
    gapRows += "<row r=\"" + std::to_string(r + 1) + "\"><c r=\"A" + std::to_string(r + 1) + "\"><v>1</v></c></row>";
  const std::string styles =
      "<styleSheet><fonts count=\"1\"><font><sz val=\"11\"/></font></fonts><cellXfs count=\"1\"><xf/></cellXfs>"
      "</styleSheet>";
  const std::string png(reinterpret_cast<const char*>(kPng), sizeof kPng);
  const struct {
    const char* what;
    std::string sheetData;
    xlsx::WrittenRows rows;
    std::string stylesPart;
    std::string picture;
    bool whole;
  } cases[] = {
      {"whole", "<sheetData>" + rows + "</sheetData>", written, styles, png, true},
      {"rows at intervals, whole", "<sheetData>" + gapRows + "</sheetData>", withGaps, styles, png, true},
      {"cut inside a row, end tags after it", "<sheetData>" + cutInRow + "</sheetData>", written, styles, png, false},
      {"cut between rows, end tags after it", "<sheetData>" + cutAtRow + "</sheetData>", written, styles, png, false},
      {"a row left out in the middle", "<sheetData>" + rowLeftOut + "</sheetData>", written, styles, png, false},
      {"a row more than was written", "<sheetData>" + rows + "</sheetData>", xlsx::WrittenRows(39, true), styles, png,
       false},
      {"no rows where rows were written", "<sheetData/>", written, styles, png, false},
      {"the styles cut in their middle", "<sheetData>" + rows + "</sheetData>", written,
       styles.substr(0, 40) + "</styleSheet>", png, false},
      {"a picture cut in its middle", "<sheetData>" + rows + "</sheetData>", written, styles,
       png.substr(0, 30) + png.substr(png.size() - 12), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto entries = testing_support::workbookEntries({{"Sheet1", c.sheetData}});
    entries.push_back({"xl/styles.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + c.stylesPart});
    entries.push_back({"xl/media/image1.png", c.picture, true});
    const std::string file = dir.file("cut.xlsx");
    std::filesystem::remove(file);
    testing_support::writeZip(file, entries);
    std::string why;
    EXPECT_EQ(xlsx::packageWhole(file, {c.rows}, why), c.whole) << why;
    EXPECT_EQ(why.empty(), c.whole);
  }
  std::string why;
  EXPECT_FALSE(xlsx::packageWhole(dir.file("none.xlsx"), {written}, why)) << "no file";
}

TEST_F(XlsxWrite, AStreamGetsThePackage) {
  sheet()->SetAsString(2, 1, u"in a stream");
  TMemoryStream stream;
  xls.SaveToStream(&stream);
  EXPECT_GT(stream.GetSize(), 100);
  back.LoadFromStream(&stream);
  EXPECT_EQ(back.Sheets[0]->AsString(2, 1), u"in a stream");
  EXPECT_THROW(xls.SaveToStream(nullptr), EXLSReadWriteError);
}

// Every reference workbook read, saved to a stream and read again holds the same sheets, names,
// values and types.
class XlsxCopy : public ::testing::TestWithParam<const char*> {};

TEST_P(XlsxCopy, ReadSavedAndReadAgainGivesTheSameCells) {
  TXLSReadWriteII5 first;
  first.Filename = windowsPath(std::string(CARBONET_SOURCE_DIR) + "/tests/fixtures/" + GetParam());
  first.Read();
  TMemoryStream stream;
  first.SaveToStream(&stream);
  TXLSReadWriteII5 second;
  second.LoadFromStream(&stream);
  ASSERT_EQ(second.Count(), first.Count());
  int cells = 0;
  for (int i = 0; i < first.Count(); ++i) {
    TXLSWorksheet* a = first.Sheets[i];
    TXLSWorksheet* b = second.Sheets[i];
    EXPECT_EQ(b->Name(), a->Name());
    EXPECT_EQ(b->LastRow(), a->LastRow());
    for (int r = 0; r <= a->LastRow(); ++r)
      for (int c = 0; c <= a->LastCol(); ++c) {
        ASSERT_EQ(b->CellType(c, r), a->CellType(c, r)) << a->Name().toUtf8() << " " << c << "," << r;
        EXPECT_EQ(b->AsString(c, r), a->AsString(c, r));
        EXPECT_EQ(b->AsFloat(c, r), a->AsFloat(c, r));
        cells += a->CellType(c, r) != xctNone;
      }
  }
  EXPECT_GT(cells, 20);
}

INSTANTIATE_TEST_SUITE_P(References, XlsxCopy,
                         ::testing::Values("reference_openpyxl.xlsx", "reference_libreoffice.xlsx"));

}  // namespace
