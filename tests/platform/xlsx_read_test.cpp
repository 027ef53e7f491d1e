// Reading workbooks: cells and sheets of workbooks from a real writer and of hand-written
// packages, and the errors of damaged ones.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <algorithm>

#include <XLSReadWriteII5.hpp>
#include <winsim.h>

#include "support/number_texts.h"
#include "support/xlsx_package.h"

using testing_support::TempDir;
using testing_support::ZipEntry;
using testing_support::workbookEntries;
using testing_support::writeZip;

namespace {

// The reader opens files by Windows path, so host paths are turned into Z: paths first.
UnicodeString winPath(const std::string& host) { return UnicodeString(winsim::toWindowsPath(host)); }

// Sets the global decimal separator for one scope and puts the old one back in the destructor, so
// a test ending early cannot leave it set for later tests.
struct DecimalSeparator {
  explicit DecimalSeparator(char16_t c) : old(FormatSettings.DecimalSeparator) { FormatSettings.DecimalSeparator = c; }
  ~DecimalSeparator() { FormatSettings.DecimalSeparator = old; }
  char16_t old;
};

// Each test gets its own temporary directory and a reader; readEntries writes the package to
// book.xlsx, overwriting it on each call, and reads it into xls.
class XlsxRead : public ::testing::Test {
 protected:
  // Reads a hand-written package.
  void readEntries(const std::vector<ZipEntry>& entries) {
    std::string f = dir.file("book.xlsx");
    writeZip(f, entries);
    xls.Filename = winPath(f);
    xls.Read();
  }
  void readSheet(const std::string& sheetXml, const std::string& sst = "") {
    // One sheet named "S", with the shared strings given, if any.
    readEntries(workbookEntries({{"S", sheetXml}}, sst));
  }
  TXLSWorksheet* sheet() { return xls.Sheets[0]; }

  TempDir dir;
  TXLSReadWriteII5 xls;
};

TEST_F(XlsxRead, WorkbookFromLibxlsxwriter) {
  std::string f = dir.file("w.xlsx");
  lxw_workbook* wb = workbook_new(f.c_str());
  lxw_worksheet* config = workbook_add_worksheet(wb, "Config");
  lxw_worksheet* bim = workbook_add_worksheet(wb, "BIM");
  // libxlsxwriter takes row then column; the reader's accessors below take column then row, so row
  // 1, column 0 here is read back as AsString(0, 1).
  worksheet_write_string(config, 0, 0, "column.KVTL", nullptr);
  worksheet_write_number(config, 0, 1, 3, nullptr);
  worksheet_write_string(bim, 1, 0, "Żółw ěšč", nullptr);
  worksheet_write_number(bim, 2, 2, 0.25, nullptr);
  worksheet_write_boolean(bim, 2, 3, 1, nullptr);
  // A formula with its result stored; the reader gives the stored 0.5 and marks the cell as a
  // formula.
  worksheet_write_formula_num(bim, 2, 4, "=C3*2", nullptr, 0.5);
  worksheet_write_formula_str(bim, 2, 5, "=\"a\"&\"b\"", nullptr, "ab");
  worksheet_write_blank(bim, 8, 0, workbook_add_format(wb));
  worksheet_write_number(bim, 6, 1, -1e-7, nullptr);
  // workbook_close writes the file; LXW_NO_ERROR means the package is complete before it is read.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

  xls.Filename = winPath(f);
  xls.Read();
  ASSERT_EQ(xls.Count(), 2);
  EXPECT_EQ(xls.Sheets[0]->Name(), u"Config");
  // Sheet names match without case; indexes past either end give nullptr.
  EXPECT_EQ(xls.SheetByName(u"bim"), xls.Sheets[1]);
  EXPECT_EQ(xls.SheetByName(u"BIM2"), nullptr);
  EXPECT_EQ(xls.Sheets[2], nullptr);
  EXPECT_EQ(xls.Sheets[-1], nullptr);

  TXLSWorksheet* s = xls.Sheets[1];
  EXPECT_EQ(s->AsString(0, 1), u"Żółw ěšč");
  EXPECT_EQ(s->AsString(2, 2), u"0.25");
  EXPECT_EQ(s->AsString(3, 2), u"TRUE");
  EXPECT_EQ(s->CellType(3, 2), xctBoolean);
  EXPECT_DOUBLE_EQ(s->AsFloat(4, 2), 0.5);
  EXPECT_TRUE(s->IsFormula(4, 2));
  EXPECT_EQ(s->AsString(5, 2), u"ab");
  // A small number comes back in exponent form, as -1E-7.
  EXPECT_EQ(s->AsString(1, 6), u"-1E-7");
  // The formatted blank in row 9 holds no value: the last used row is row 7.
  EXPECT_EQ(s->LastRow(), 6);
  // Row 0 of BIM is empty, so its first used row is 1; column 5 holds the string formula.
  EXPECT_EQ(s->FirstRow(), 1);
  EXPECT_EQ(s->FirstCol(), 0);
  EXPECT_EQ(s->LastCol(), 5);
  // Column 0, row 8 holds the formatted blank, which reads as no cell.
  EXPECT_EQ(s->CellType(0, 8), xctNone);
  // Config holds only row 0.
  EXPECT_EQ(xls.Sheets[0]->LastRow(), 0);
}

TEST_F(XlsxRead, CellKindsAndTheirTexts) {
  // Shared string 1 joins its runs and leaves out the phonetic text; shared string 2 turns _x000D_
  // and &#10; into CR and LF.
  readSheet(
      "<sheetData><row r=\"1\">"
      "<c r=\"A1\" t=\"s\"><v>0</v></c>"
      "<c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><r><t>in</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> line</t></r></is></c>"
      "<c r=\"D1\" t=\"str\"><f>A1&amp;\"x\"</f><v>Gx</v></c>"
      "<c r=\"E1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
      "<c r=\"F1\" t=\"b\"><v>0</v></c>"
      "<c r=\"G1\"><v>1234567.125</v></c>"
      "<c r=\"H1\" t=\"n\"><f>G1</f></c>"
      "<c r=\"I1\" t=\"s\"><v>2</v></c>"
      "<c r=\"J1\" t=\"d\"><v>2024-05-01T00:00:00</v></c>"
      "<c r=\"K1\" s=\"3\"/>"
      "<c r=\"L1\"><v>1E+20</v></c>"
      "</row></sheetData>",
      "<si><t>G</t></si>"
      "<si><r><t>Ri</t></r><r><rPr><i/></rPr><t>ch</t></r><rPh sb=\"0\" eb=\"1\"><t>ふりがな</t></rPh></si>"
      "<si><t>line_x000D_&#10;two</t></si>");
  // H1, a formula with no stored value, reads as blank; K1, styled but without a value, reads as
  // no cell; J1, a date cell, keeps its ISO text; 1E+20 is shown as 1E20.
  struct Case {
    int col;
    TXLSCellType type;
    const char16_t* text;
  } cases[] = {
      {0, xctString, u"G"},         {1, xctString, u"Rich"},         {2, xctString, u"in line"},
      {3, xctString, u"Gx"},        {4, xctError, u"#DIV/0!"},       {5, xctBoolean, u"FALSE"},
      {6, xctFloat, u"1234567.125"}, {7, xctBlank, u""},              {8, xctString, u"line\r\ntwo"},
      {9, xctString, u"2024-05-01T00:00:00"}, {10, xctNone, u""},    {11, xctFloat, u"1E20"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sheet()->CellType(c.col, 0), c.type) << "column " << c.col;
    EXPECT_EQ(sheet()->AsString(c.col, 0), c.text) << "column " << c.col;
  }
  EXPECT_TRUE(sheet()->IsFormula(3, 0));
  EXPECT_TRUE(sheet()->IsFormula(7, 0));  // a formula without a stored result
  // The formula without a stored result reads as 0.
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(7, 0), 0.0);
  EXPECT_FALSE(sheet()->IsFormula(0, 0));
  // A styled cell without a value is no formula.
  EXPECT_FALSE(sheet()->IsFormula(10, 0));
}

// Texts are widened from UTF-8 in runs of eight ASCII bytes: every length around the run, with
// a two-, three- and four-byte character at every place.
TEST_F(XlsxRead, TextsOfEveryLengthAndMixOfCharacters) {
  const std::pair<std::string, std::u16string> wide[] = {{"\xC5\xBE", u"\u017E"}, {"\xE2\x82\xAC", u"\u20AC"},
                                                          {"\xF0\x9F\x98\x80", u"\U0001F600"}};
  std::string row;
  std::vector<std::u16string> want;
  int col = 0;
  // Per length, one text without a wide character plus three for each position: 1 + 3 × len
  // columns, 532 in all for lengths 0 to 18.
  for (int len = 0; len <= 18; ++len) {
    for (int at = -1; at < len; ++at) {
      for (const auto& [utf8, utf16] : wide) {
        std::string t;
        std::u16string w;
        for (int k = 0; k < len; ++k) {
          if (k == at) {
            t += utf8;
            w += utf16;
          } else {
            // Filler letters run from 'a' to 'r', all ASCII.
            t += static_cast<char>('a' + k);
            w += static_cast<char16_t>(u'a' + k);
          }
        }
        // Cells carry no reference, so each takes the column after the one before.
        row += "<c t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
        want.push_back(w);
        ++col;
        if (at < 0) break;  // no wide character: once
      }
    }
  }
  readSheet("<sheetData><row r=\"1\">" + row + "</row></sheetData>");
  // Column c holds the text built in the c-th pass, so the column in the message leads back to its
  // length and position.
  for (int c = 0; c < col; ++c) EXPECT_EQ(sheet()->AsString(c, 0), String(want[static_cast<std::size_t>(c)])) << "column " << c;
}

TEST_F(XlsxRead, NumbersFollowTheDecimalSeparator) {
  readSheet(
      "<sheetData><row r=\"1\"><c r=\"A1\"><v>2.5</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>1,5</t></is></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>1.5</t></is></c><c r=\"D1\" t=\"inlineStr\"><is><t>abc</t></is></c>"
      "<c r=\"E1\" t=\"b\"><v>1</v></c><c r=\"F1\" t=\"e\"><v>#N/A</v></c></row></sheetData>");
  // Number cells read the same under either separator; texts are parsed with the current one.
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(0, 0), 2.5);
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(1, 0), 0.0);  // "1,5" is no number under '.'
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(2, 0), 1.5);
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(3, 0), 0.0);
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(4, 0), 0.0);  // booleans and errors read as 0
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(5, 0), 0.0);
  // A cell outside the sheet reads as 0.
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(9, 9), 0.0);
  DecimalSeparator comma(u',');
  // Numbers are formatted with the current separator: 2.5 shows as "2,5".
  EXPECT_EQ(sheet()->AsString(0, 0), u"2,5");
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(1, 0), 1.5);
  // Under ',' the text "1.5" no longer parses.
  EXPECT_DOUBLE_EQ(sheet()->AsFloat(2, 0), 0.0);
}

// A number cell holds a number as the XML writes it, with the point: each text of the table
// reads as its value, or refuses the workbook, naming the text (a second sign as well).
TEST_F(XlsxRead, NumberCellsReadTheTableOfNumberTexts) {
  // Each entry tells whether its text is a number and, if so, its value; the workbook is rewritten
  // for each text.
  for (const auto& t : testing_support::kNumberTexts) {
    const std::string text = winsim::utf16ToUtf8(t.text);
    SCOPED_TRACE(text);
    const std::string xml = "<sheetData><row r=\"1\"><c r=\"A1\"><v>" + text + "</v></c></row></sheetData>";
    if (t.number) {
      readSheet(xml);
      EXPECT_DOUBLE_EQ(sheet()->AsFloat(0, 0), t.value);
      continue;
    }
    try {
      readSheet(xml);
      // Reaching this line means the text was accepted; the message shows what it was read as.
      ADD_FAILURE() << "read as " << sheet()->AsFloat(0, 0);
    } catch (const EXLSReadWriteError& e) {
      EXPECT_NE(e.Message().toUtf8().find("has a cell whose number is not a number: " + text),
                std::string::npos)
          << e.what();
    }
  }
}

TEST_F(XlsxRead, SparseUnnumberedAndUnorderedCells) {
  // Cells without a reference follow the cell before, so F1 comes after E1; a row without a number
  // follows the row before, so the second row is row 2. Rows 10 and 4 come out of order, and row 7
  // holds no cells.
  readSheet(
      "<sheetData>"
      "<row><c><v>1</v></c><c><v>2</v></c><c r=\"E1\"><v>5</v></c><c><v>6</v></c></row>"  // row 1, cols A B E F
      "<row><c><v>7</v></c></row>"                                                          // row 2
      "<row r=\"10\"><c r=\"C10\"><v>10</v></c><c r=\"B10\"><v>9</v></c><c r=\"C10\"><v>11</v></c></row>"
      "<row r=\"4\"><c r=\"A4\"><v>4</v></c></row>"
      "<row r=\"7\" spans=\"1:3\" ht=\"20\" customHeight=\"1\"/>"
      "</sheetData>");
  TXLSWorksheet* s = sheet();
  EXPECT_EQ(s->AsString(0, 0), u"1");
  EXPECT_EQ(s->AsString(1, 0), u"2");
  // C1 lies in the gap between B1 and E1.
  EXPECT_EQ(s->AsString(2, 0), u"");
  EXPECT_EQ(s->AsString(4, 0), u"5");
  EXPECT_EQ(s->AsString(5, 0), u"6");
  EXPECT_EQ(s->AsString(0, 1), u"7");
  EXPECT_EQ(s->AsString(0, 3), u"4");
  EXPECT_EQ(s->AsString(1, 9), u"9");
  EXPECT_EQ(s->AsString(2, 9), u"11");  // the later of two cells at one place
  EXPECT_EQ(s->LastRow(), 9);
  EXPECT_EQ(s->FirstRow(), 0);
  // F1 is the rightmost cell, column 5.
  EXPECT_EQ(s->LastCol(), 5);
  // Negative and far-off places read as empty rather than failing.
  EXPECT_EQ(s->AsString(-1, 0), u"");
  EXPECT_EQ(s->AsString(0, -1), u"");
  EXPECT_EQ(s->AsString(20000, 2000000), u"");
}

// Markup the reader passes over, and a sheet larger than the pieces it is read in, with values
// split across piece boundaries.
TEST_F(XlsxRead, CommentsCdataAndLargeSheets) {
  std::string rows;
  // Each row carries a comment, a CDATA section, a processing instruction and an attribute holding
  // '>', with single-quoted attributes throughout.
  for (int r = 1; r <= 30000; ++r) {
    std::string n = std::to_string(r);
    rows += "<row r='" + n + "'><!-- row " + n + " --><c r='A" + n + "' t='inlineStr' x='a>b'><is><t><![CDATA[<" + n +
            ">]]></t></is></c><?pi x?><c r='B" + n + "'><v>" + n + ".5</v></c></row>\n";
  }
  readSheet("<sheetData>" + rows + "</sheetData>");
  ASSERT_EQ(sheet()->LastRow(), 29999);
  // Rows on both sides of 8192 and at both ends.
  for (int r : {0, 1234, 8191, 8192, 20000, 29999}) {
    // CDATA keeps '<' and '>' as text: row 0 reads "<1>".
    EXPECT_EQ(sheet()->AsString(0, r), u"<" + IntToStr(r + 1) + u">") << r;
    // Row r holds r + 1.5, e.g. row 1234 holds 1235.5.
    EXPECT_DOUBLE_EQ(sheet()->AsFloat(1, r), r + 1.5) << r;
  }
}

// The used range a sheet names is only a hint: too small, too large or broken, the rows read
// are the rows the sheet holds.
TEST_F(XlsxRead, TheUsedRangeIsOnlyAHint) {
  std::string rows;
  for (int r = 1; r <= 40; ++r) rows += "<row r='" + std::to_string(r) + "'><c r='C" + std::to_string(r) + "'><v>" + std::to_string(r) + "</v></c></row>";
  // A dimension smaller than the data, one as large as a sheet can be, a single cell, a word and
  // an empty reference.
  for (const char* range : {"A1:C3", "A1:XFD1048576", "C5", "nonsense", ""}) {
    readSheet(std::string("<dimension ref='") + range + "'/><sheetData>" + rows + "</sheetData>");
    ASSERT_EQ(sheet()->LastRow(), 39) << range;
    // Both the last and the first row read as written, so the dimension set no bound.
    EXPECT_DOUBLE_EQ(sheet()->AsFloat(2, 39), 40) << range;
    EXPECT_DOUBLE_EQ(sheet()->AsFloat(2, 0), 1) << range;
  }
}

TEST_F(XlsxRead, EmptySheetHasNoRows) {
  readSheet("<sheetData/>");
  // -1 marks no used row or column.
  EXPECT_EQ(sheet()->LastRow(), -1);
  EXPECT_EQ(sheet()->FirstRow(), -1);
  EXPECT_EQ(sheet()->LastCol(), -1);
  EXPECT_EQ(sheet()->AsString(0, 0), u"");
}

// Parts found through the relationships whatever their names, prefixed element names, sheets in
// workbook order, chart sheets left out.
TEST_F(XlsxRead, PartsFollowTheRelationships) {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
  // The workbook sits at an absolute target with %20 for its space, its relationships beside it in
  // book/_rels; sheets are reached by absolute and by relative targets, the second stored in upper
  // case. Sheets follow the workbook's sheets list, not sheetId or relationship order; the chart
  // sheet is skipped, the external hyperlink is not followed, and docProps/app.xml is named but
  // not in the package.
  readEntries({
      {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"a\" Type=\"" + rel +
                          "/extended-properties\" Target=\"docProps/app.xml\"/><Relationship Id=\"b\" Type=\"" + rel +
                          "/officeDocument\" Target=\"/book/Main%20Book.xml\"/></Relationships>"},
      {"book/_rels/Main Book.xml.rels",
       "<Relationships xmlns=\"" + pkg + "\">"
       "<Relationship Id=\"r9\" Type=\"" + rel + "/worksheet\" Target=\"/data/second.xml\"/>"
       "<Relationship Id=\"r1\" Type=\"" + rel + "/worksheet\" Target=\"../data/first.xml\"/>"
       "<Relationship Id=\"r5\" Type=\"" + rel + "/chartsheet\" Target=\"charts/c.xml\"/>"
       "<Relationship Id=\"r3\" Type=\"" + rel + "/sharedStrings\" Target=\"strings.xml\"/>"
       "<Relationship Id=\"r4\" Type=\"" + rel + "/hyperlink\" Target=\"http://x/y\" TargetMode=\"External\"/>"
       "</Relationships>"},
      {"book/Main Book.xml", "<x:workbook xmlns:x=\"" + main + "\" xmlns:rel=\"" + rel +
                                 "\"><x:sheets><x:sheet name=\"First\" sheetId=\"9\" rel:id=\"r1\"/>"
                                 "<x:sheet name=\"Chart\" sheetId=\"2\" rel:id=\"r5\"/>"
                                 "<x:sheet name=\"Second\" sheetId=\"1\" rel:id=\"r9\"/></x:sheets></x:workbook>"},
      {"book/strings.xml", "<x:sst xmlns:x=\"" + main + "\"><x:si><x:t>shared</x:t></x:si></x:sst>"},
      {"data/first.xml", "<x:worksheet xmlns:x=\"" + main +
                             "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c></x:row>"
                             "</x:sheetData></x:worksheet>"},
      {"DATA/SECOND.XML", "<worksheet xmlns=\"" + main +
                              "\"><sheetData><row r=\"2\"><c r=\"B2\"><v>3</v></c></row></sheetData></worksheet>"},
  });
  ASSERT_EQ(xls.Count(), 2);
  EXPECT_EQ(xls.Sheets[0]->Name(), u"First");
  // The shared string comes through the relationship to strings.xml.
  EXPECT_EQ(xls.Sheets[0]->AsString(0, 0), u"shared");
  EXPECT_EQ(xls.Sheets[1]->Name(), u"Second");
  EXPECT_EQ(xls.Sheets[1]->AsString(1, 1), u"3");
}

TEST_F(XlsxRead, BufferAndStreamReadTheSameWorkbook) {
  std::string f = dir.file("b.xlsx");
  writeZip(f, workbookEntries({{"One", "<sheetData><row r=\"3\"><c r=\"C3\"><v>42</v></c></row></sheetData>"}}));
  auto bytes = testing_support::readFileBytes(f);
  // Reads from memory the same package the file holds.
  xls.LoadFromBuffer(bytes.data(), bytes.size());
  ASSERT_EQ(xls.Count(), 1);
  EXPECT_EQ(xls.Sheets[0]->AsFloat(2, 2), 42.0);
  EXPECT_EQ(xls.Sheets[0]->LastRow(), 2);

  // A stream is read whole, wherever its position stands.
  TMemoryStream stream;
  // After writing, the stream's position is at its end.
  stream.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  TXLSReadWriteII5 fromStream;
  fromStream.LoadFromStream(&stream);
  EXPECT_EQ(fromStream.Sheets[0]->Name(), u"One");
  EXPECT_EQ(fromStream.Sheets[0]->AsString(2, 2), u"42");
  // A null stream raises and leaves the workbook read before.
  EXPECT_THROW(fromStream.LoadFromStream(nullptr), EXLSReadWriteError);
  EXPECT_EQ(fromStream.Count(), 1);
}

// One damaged package: a label that also names the test, a maker for its entries, and a piece the
// error text must hold.
struct Damage {
  const char* what;
  std::vector<ZipEntry> (*make)();
  const char* message;  // a part of the error text
};

// A valid one-sheet workbook whose cell A1 uses shared string 0, with the data of the named entry
// replaced; a name matching no entry changes nothing.
std::vector<ZipEntry> withPart(const std::string& name, const std::string& data) {
  auto e = workbookEntries({{"S", "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>"}},
                           "<si><t>x</t></si>");
  for (auto& z : e)
    if (z.name == name) z.data = data;
  return e;
}
// The same workbook with the named entry dropped; withPart("", "") leaves it whole.
std::vector<ZipEntry> without(const std::string& name) {
  auto e = withPart("", "");
  std::erase_if(e, [&](const ZipEntry& z) { return z.name == name; });
  return e;
}
// Replaces the sheet's part with a worksheet root around the given markup.
std::vector<ZipEntry> sheetXml(const std::string& inner) { return withPart("xl/worksheets/sheet1.xml", "<worksheet>" + inner + "</worksheet>"); }

// Index 1 is out of range because the shared strings hold a single string at index 0; row 1048577
// and column XFE each lie one past the largest sheet; an empty workbook relationships list leaves
// the sheet without a part.
const Damage kDamages[] = {
    {"no package relationships", [] { return without("_rels/.rels"); }, "_rels/.rels is missing"},
    {"no workbook part", [] { return without("xl/workbook.xml"); }, "xl/workbook.xml is missing"},
    {"no workbook relationships", [] { return without("xl/_rels/workbook.xml.rels"); }, "workbook.xml.rels is missing"},
    {"no sheet part", [] { return without("xl/worksheets/sheet1.xml"); }, "sheet1.xml is missing"},
    {"no shared strings part", [] { return without("xl/sharedStrings.xml"); }, "sharedStrings.xml is missing"},
    {"malformed sheet XML", [] { return sheetXml("<sheetData><row><c><v>1</c></row></sheetData>"); }, "not well-formed"},
    {"truncated sheet XML", [] { return withPart("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"); }, "not well-formed"},
    {"malformed workbook XML", [] { return withPart("xl/workbook.xml", "<workbook><sheets>"); }, "not well-formed"},
    {"malformed shared strings", [] { return withPart("xl/sharedStrings.xml", "<sst><si><t>x</si></sst>"); }, "not well-formed"},
    {"shared string out of range", [] { return sheetXml("<sheetData><row><c t=\"s\"><v>1</v></c></row></sheetData>"); }, "shared string"},
    {"negative shared string", [] { return sheetXml("<sheetData><row><c t=\"s\"><v>-1</v></c></row></sheetData>"); }, "shared string"},
    {"bad cell reference", [] { return sheetXml("<sheetData><row><c r=\"1A\"><v>1</v></c></row></sheetData>"); }, "cell reference"},
    {"column beyond XFD", [] { return sheetXml("<sheetData><row><c r=\"XFE1\"><v>1</v></c></row></sheetData>"); }, "cell reference"},
    {"row beyond the limit", [] { return sheetXml("<sheetData><row r=\"1048577\"/></sheetData>"); }, "row number"},
    {"number that is not one", [] { return sheetXml("<sheetData><row><c><v>1.2.3</v></c></row></sheetData>"); }, "not a number"},
    {"number cell holding NaN", [] { return sheetXml("<sheetData><row><c><v>NaN</v></c></row></sheetData>"); }, "not a number: NaN"},
    {"number cell holding infinity", [] { return sheetXml("<sheetData><row><c><v>-inf</v></c></row></sheetData>"); }, "not a number: -inf"},
    {"unknown cell type", [] { return sheetXml("<sheetData><row><c t=\"q\"><v>1</v></c></row></sheetData>"); }, "unknown type"},
    {"document type declaration", [] { return withPart("xl/worksheets/sheet1.xml", "<!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet/>"); }, "document type"},
    {"end tag of another element", [] { return sheetXml("<sheetData><row></c></sheetData>"); }, "not open"},
    {"attribute without quotes", [] { return sheetXml("<sheetData><row r=1/></sheetData>"); }, "without quotes"},
    {"unknown entity", [] { return sheetXml("<sheetData><row><c t=\"inlineStr\"><is><t>&nbsp;</t></is></c></row></sheetData>"); }, "unknown entity"},
    {"character reference to 0", [] { return sheetXml("<sheetData><row><c t=\"inlineStr\"><is><t>&#0;</t></is></c></row></sheetData>"); }, "character reference"},
    {"second root element", [] { return withPart("xl/worksheets/sheet1.xml", "<worksheet/><worksheet/>"); }, "more than one root"},
    {"text after the root", [] { return withPart("xl/worksheets/sheet1.xml", "<worksheet/>x"); }, "outside the root"},
    {"UTF-16 part", [] { return withPart("xl/worksheets/sheet1.xml", std::string("\xFF\xFE<\0w\0/\0>\0", 10)); }, "not UTF-8"},
    {"bytes that are not UTF-8 in a sheet", [] { return sheetXml("<sheetData><row><c t=\"inlineStr\"><is><t>a\xC3(</t></is></c></row></sheetData>"); }, "sheet1.xml is not well-formed XML (line 1: holds bytes that are not UTF-8)"},
    {"encoded surrogate in the shared strings", [] { return withPart("xl/sharedStrings.xml", "<sst><si><t>\xED\xA0\x80</t></si></sst>"); }, "sharedStrings.xml is not well-formed XML (line 1: holds bytes that are not UTF-8)"},
    {"sheet without relationship", [] { return withPart("xl/_rels/workbook.xml.rels", "<Relationships/>"); }, "has no part"},
};

class XlsxDamaged : public XlsxRead, public ::testing::WithParamInterface<Damage> {};

// A good workbook is read first, so the checks after the catch prove a failed read keeps it.
TEST_P(XlsxDamaged, RaisesAndKeepsTheWorkbookItHad) {
  readSheet("<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>");
  std::string f = dir.file("bad.xlsx");
  writeZip(f, GetParam().make());
  xls.Filename = winPath(f);
  try {
    xls.Read();
    ADD_FAILURE() << "no error for " << GetParam().what;
  } catch (const EXLSReadWriteError& e) {
    // The message holds both the expected piece and the file's name.
    EXPECT_NE(e.Message().toUtf8().find(GetParam().message), std::string::npos) << e.what();
    EXPECT_NE(e.Message().toUtf8().find("bad.xlsx"), std::string::npos) << e.what();
  }
  ASSERT_EQ(xls.Count(), 1);
  EXPECT_EQ(xls.Sheets[0]->AsString(0, 0), u"1");
}

// Test names come from the labels with each character other than letters and digits turned into
// '_', e.g. "no package relationships" becomes no_package_relationships.
INSTANTIATE_TEST_SUITE_P(Packages, XlsxDamaged, ::testing::ValuesIn(kDamages),
                         [](const auto& info) {
                           std::string n = info.param.what;
                           for (char& c : n)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

// Bytes that are no workbook at all, or a workbook cut short or with damaged compressed data.
TEST_F(XlsxRead, DamagedBytesRaise) {
  std::string good = dir.file("good.xlsx");
  std::vector<ZipEntry> entries = workbookEntries({{"S", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" +
                                                              std::string(20000, ' ') + "</sheetData>"}});
  writeZip(good, entries);
  auto bytes = testing_support::readFileBytes(good);

  // Each case is read both from a file and from a buffer, and both must raise.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases;
  cases.push_back({"text file", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}});
  cases.push_back({"empty file", {}});
  // The first half ends before the central directory at the end of the file.
  cases.push_back({"first half", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)});
  // Dropping 10 bytes cuts into the end-of-central-directory record, which zip keeps in the last
  // 22 or more bytes.
  cases.push_back({"end record cut short", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 10)});
  // Flip bytes inside the first entry's compressed data (after its 30-byte header and name).
  auto flipped = bytes;
  // XOR with 0x5A changes each of the 30 bytes; the size bound keeps a short file from being
  // overrun.
  for (std::size_t i = 60; i < 90 && i < flipped.size(); ++i) flipped[i] ^= 0x5A;
  cases.push_back({"damaged data", flipped});

  for (const auto& [what, b] : cases) {
    // One file name for every case, rewritten each time.
    std::string f = dir.file("x.xlsx");
    testing_support::writeFileBytes(f, b);
    xls.Filename = winPath(f);
    EXPECT_THROW(xls.Read(), EXLSReadWriteError) << what;
    EXPECT_THROW(xls.LoadFromBuffer(b.data(), b.size()), EXLSReadWriteError) << what;
  }
  // Stored entries with zip64 sizes: read to their size, and one whose data changed (a digit of
  // a number) is refused by its checksum, as the CRC is checked here where minizip does not.
  const std::string zip64 = dir.file("zip64.xlsx");
  // Builds zip64.xlsx from the good workbook; false means the repacking failed.
  ASSERT_TRUE(testing_support::repackAsZip64(good, zip64, true)) << "zip -fz failed";
  xls.Filename = winPath(zip64);
  // Unchanged, the zip64 package reads like the original.
  xls.Read();
  EXPECT_EQ(sheet()->AsString(0, 0), u"1");
  auto changed = testing_support::readFileBytes(zip64);
  // The entries are stored, so the sheet's XML appears as it is among the file bytes.
  const std::string cell = "<v>1</v>";
  auto at = std::search(changed.begin(), changed.end(), cell.begin(), cell.end());
  ASSERT_NE(at, changed.end());
  // Index 3 is the digit of "<v>1</v>", so the value becomes 2 while the stored checksum still
  // belongs to 1.
  at[3] = '2';
  testing_support::writeFileBytes(zip64, changed);
  try {
    xls.Read();
    ADD_FAILURE() << "read as " << sheet()->AsString(0, 0).toUtf8();
  } catch (const EXLSReadWriteError& e) {
    EXPECT_NE(e.Message().toUtf8().find("sheet1.xml is damaged (checksum mismatch)"), std::string::npos)
        << e.what();
  }
  // A file that does not exist raises an error saying it cannot be opened.
  xls.Filename = winPath(dir.file("missing.xlsx"));
  try {
    xls.Read();
    ADD_FAILURE();
  } catch (const EXLSReadWriteError& e) {
    EXPECT_NE(e.Message().toUtf8().find("cannot be opened"), std::string::npos) << e.what();
  }
}

}  // namespace
