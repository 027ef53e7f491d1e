// The report workbook: reports of the sample house written and read back by openpyxl (values,
// types, merges, outline levels, fills, fonts, borders, links and pictures), progress and stop,
// the picture arithmetic and the errors of a save.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <Graphics.hpp>
#include <SysUtils.hpp>
#include <XLSReadWriteII5.hpp>

#include "exporter/excel.h"
#include "exporter/exporter.h"
#include "model/model_fixture.h"
#include "selection/rule_builders.h"
#include "support/filled_bitmap.h"
#include "support/file_size_limit.h"
#include "support/long_names.h"
#include "support/read_workbook.h"

namespace {

using exporter::Column;
using exporter::Excel;
using exporter::Exporter;
using nlohmann::json;

const char* kTexts =
    "text.Title=Title\ncolumn.Date=Date\ntext.Author=Author\ntext.FileName=File\ntext.TimeStamp=Time stamp\n"
    "column.Number=No.\ncolumn.Count=Count\ntext.Views=Views: all\ntext.ObjectLink=Link\ntext.Volume=Volume\n"
    "text.Materials=Materials\ntext.Layer=Layer\ntext.Thickness=Thickness\ntext.Classification=Classification\n";

// What openpyxl reads of the workbook.
json readBack(const std::string& hostPath) { return testing_support::readWorkbook(hostPath); }

// A picture made by the test: one colour.
std::unique_ptr<TBitmap> picture(int w, int h, TColor color) { return testing_support::filledBitmap(w, h, color); }

Excel::Screenshots shots(int count, int w = 120, int h = 100) {
  return [=](std::vector<std::unique_ptr<TBitmap>>& out, int, int) {
    for (int i = 0; i < count; ++i) out.push_back(picture(w, h, i % 2 ? clRed : clBlue));
  };
}

class Workbook : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    texts(kPluginId, kTexts);
    openSample();
    objects::modelInfo.reset();
    path = dir.host("report.xlsx");
  }
  Column& column(exporter::ColumnType type, const char16_t* name = u"", const char16_t* set = u"") {
    Column& c = e.columns.add();
    c.type = type;
    c.name = name;
    c.set = set;
    return c;
  }
  // A model of n walls named W0, W1 and so on.
  void openWalls(int n) {
    std::string objs;
    for (int i = 0; i < n; ++i)
      objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + ", \"entity\": \"IfcWall\", \"name\": \"W" +
              std::to_string(i) + "\"}";
    openObjects(objs);
    objects::modelInfo.reset();
  }
  bool write(Excel& x) { return x.write(UnicodeString(winsim::toWindowsPath(path))); }
  // The first row (1-based) whose cell in the column holds the text, or 0.
  static int rowWith(const json& sheet, const std::string& col, const std::string& text) {
    for (int r = 1; r <= sheet["maxRow"].get<int>(); ++r) {
      const std::string ref = col + std::to_string(r);
      if (sheet["cells"].contains(ref) && sheet["cells"][ref]["value"] == text) return r;
    }
    return 0;
  }
  static json cell(const json& sheet, const std::string& col, int row) {
    const std::string ref = col + std::to_string(row);
    return sheet["cells"].contains(ref) ? sheet["cells"][ref] : json();
  }
  static int level(const json& sheet, int row) {
    const std::string r = std::to_string(row);
    return sheet["levels"].contains(r) ? sheet["levels"][r].get<int>() : 0;
  }

  Exporter e;
  std::string path;
};

TEST_F(Workbook, GroupedAndMergedHouseWithViewsOnTheirOwnSheet) {
  e.name = u"House";
  column(exporter::PropertyValue, u"IfcEntity", u" Element Specific").grouping = true;
  column(exporter::PropertyValue, u"Description", u" Element Specific");
  column(exporter::PropertyValue, u"ThermalTransmittance");
  Column& volume = column(exporter::Volume);
  volume.gradient.points = {predicate::Point(0xFF0000FF, 0, u""), predicate::Point(0xFF00FFFF, 30, u"")};  // m3
  volume.aggregation = true;
  volume.dontDistinct = true;
  volume.unit.name = "l";
  volume.unit.originalName = "m3";
  volume.unit.multiplier = 1000;
  auto door = rules::rule<predicate::Entity>(predicate::Equal, u"IfcDoor");
  door->color.rgba = 0xFF00C000u;
  e.selector.include.children.clear();
  e.selector.include.children.push_back(std::move(door));
  e.Distinct = true;
  e.Theme = exporter::Blue;
  e.AddView = true;
  e.ViewsOnSeparateSheet = true;
  e.run();

  Excel x(e);
  x.takeScreenshots = shots(3);
  ASSERT_TRUE(write(x));
  EXPECT_EQ(x.pictureSize(), std::make_pair(120, 100));  // two wide, two high at 0.5
  const json book = readBack(path);
  ASSERT_TRUE(book.is_object());
  EXPECT_TRUE(book["warnings"].empty()) << book["warnings"];
  ASSERT_EQ(book["sheets"].size(), 2u);
  const json& s = book["sheets"][0];
  EXPECT_EQ(book["sheets"][1]["name"], "Views_ all");
  EXPECT_EQ(book["sheets"][1]["images"], 1);
  EXPECT_EQ(s["images"], 0);
  EXPECT_EQ(s["summaryBelow"], false);

  // Title block: labels, values merged to the count column, the date as a date-time.
  EXPECT_EQ(cell(s, "A", 1)["value"], "Title");
  EXPECT_EQ(cell(s, "B", 1)["value"], "House");
  EXPECT_EQ(cell(s, "A", 2)["value"], "Date");
  EXPECT_EQ(cell(s, "B", 2)["type"], "d");
  EXPECT_EQ(cell(s, "B", 2)["align"], "left");
  EXPECT_EQ(cell(s, "A", 4)["value"], "File");
  EXPECT_EQ(cell(s, "B", 4)["value"], "house.ifc");
  EXPECT_EQ(cell(s, "B", 5)["value"], "2026-01-15T09:30:00");
  for (int r = 1; r <= 5; ++r)
    EXPECT_NE(std::find(s["merges"].begin(), s["merges"].end(), "B" + std::to_string(r) + ":F" + std::to_string(r)),
              s["merges"].end()) << r;
  EXPECT_TRUE(cell(s, "A", 6).is_null());

  // Header: three rows (one unit), grey, thin lines.
  EXPECT_EQ(cell(s, "A", 7)["value"], "No.");
  EXPECT_EQ(cell(s, "B", 7)["value"], "IfcEntity");
  EXPECT_EQ(cell(s, "E", 7)["value"], "\u2211 Volume");
  EXPECT_EQ(cell(s, "F", 7)["value"], "Count");
  EXPECT_EQ(cell(s, "B", 8)["value"], "( Element Specific)");
  EXPECT_EQ(cell(s, "E", 9)["value"], "[l]");
  EXPECT_EQ(cell(s, "B", 7)["fill"], "FFE6E6E6");
  EXPECT_EQ(cell(s, "B", 7)["borders"][1], json::array({"thin", "FF9C9C9C"}));
  EXPECT_TRUE(cell(s, "B", 7)["borders"][3].is_null());
  EXPECT_EQ(cell(s, "B", 8)["borders"][3], json::array({"thin", "FF9C9C9C"}));

  // The total row first: light blue, the count of every element and the volume sum in litres.
  EXPECT_EQ(cell(s, "F", 10)["value"], 23);
  EXPECT_NEAR(cell(s, "E", 10)["value"].get<double>(), 1000 * (24.0 + 9.208 + 10.624 + 7.488 + 8.064 + 2.1924 + 0.126 +
                                                                0.1134 + 4 * 0.1152 + 16.0 + 2 * 15.8046),
              1e-6);
  EXPECT_EQ(cell(s, "A", 10)["fill"], "FFC5D9F1");

  // The four equal windows are one row counted 4; its hidden rows are not written.
  const int windows = rowWith(s, "B", "IfcWindow");
  ASSERT_GT(windows, 10);
  EXPECT_TRUE(cell(s, "B", windows)["bold"]);
  EXPECT_EQ(cell(s, "F", windows)["value"], 4);
  EXPECT_EQ(cell(s, "A", windows)["value"], cell(s, "A", windows)["value"].get<std::string>());
  EXPECT_EQ(cell(s, "C", windows + 1)["value"], "Double-glazed window");
  EXPECT_EQ(cell(s, "F", windows + 1)["value"], 4);
  EXPECT_NEAR(cell(s, "E", windows + 1)["value"].get<double>(), 460.8, 1e-9);
  EXPECT_NE(cell(s, "C", windows + 2)["value"], "Double-glazed window");
  // Group rows stand at the top level, their element rows one level in.
  EXPECT_EQ(level(s, windows), 0);
  EXPECT_EQ(level(s, windows + 1), 1);
  // Level colour of the Blue theme (level 1: Windows colour 0xF1E6DC) and its borders.
  EXPECT_EQ(cell(s, "C", windows)["fill"], "FFDCE6F1");
  EXPECT_EQ(cell(s, "C", windows)["borders"][1], json::array({"medium", "FF95B3D7"}));
  EXPECT_EQ(cell(s, "C", windows)["borders"][0], json::array({"thin", "FFB8CCE4"}));

  // A door: its number cell takes the rule colour; with a gradient column the data cells do not.
  const int front = rowWith(s, "C", "Entrance door");
  ASSERT_GT(front, 0);
  EXPECT_EQ(cell(s, "A", front)["fill"], "FF00C000");
  EXPECT_EQ(cell(s, "A", front)["font"], "FFFFFFFF");  // on a dark green
  EXPECT_EQ(cell(s, "C", front)["fill"], "FFFFFFFF");
  EXPECT_EQ(cell(s, "E", front)["borders"][0], json::array({"thin", "FFC0C0C0"}));
  // A number with a unit of "/" is a text; the gradient colours by the model's volume: the
  // partition's 2.192 m3 (2192 l) near the red end (white text), the slab's 24 m3 near yellow (black).
  const int partition = rowWith(s, "C", "Internal wall");
  ASSERT_GT(partition, 0);
  EXPECT_EQ(cell(s, "D", partition)["value"], "1.9 W/(m2K)");
  EXPECT_EQ(cell(s, "E", partition)["fill"].get<std::string>().substr(0, 4), "FFFF");
  EXPECT_EQ(cell(s, "E", partition)["font"], "FFFFFFFF");
  const int slab = rowWith(s, "C", "Ground-bearing floor slab");
  ASSERT_GT(slab, 0);
  EXPECT_EQ(cell(s, "E", slab)["font"], "FF000000");
  EXPECT_EQ(cell(s, "E", slab)["value"], 24000);
}

TEST_F(Workbook, SumsBelowSpacingLinksAndThePictureAboveTheTitle) {
  column(exporter::PropertyValue, u"IfcEntity", u" Element Specific").grouping = true;
  column(exporter::PropertyValue, u"Name", u" Element Specific");
  column(exporter::PropertyValue, u"NetVolume").aggregation = true;
  column(exporter::Link);
  e.SummaryOnTop = false;
  e.ExtraSpacing = true;
  e.AddColumnCount = false;
  e.AddView = true;
  e.run();

  Excel x(e);
  x.takeScreenshots = shots(2, 150, 100);
  ASSERT_TRUE(write(x));
  EXPECT_EQ(x.pictureRows(), 2);  // 100 px at 0.4 over rows of 20 px
  const json book = readBack(path);
  ASSERT_EQ(book["sheets"].size(), 1u);
  const json& s = book["sheets"][0];
  EXPECT_EQ(s["images"], 1);
  EXPECT_TRUE(cell(s, "A", 1).is_null());
  EXPECT_EQ(cell(s, "A", 3)["value"], "Title");
  // Still merged to column F, though no count column is written.
  EXPECT_NE(std::find(s["merges"].begin(), s["merges"].end(), "B3:F3"), s["merges"].end());
  const int header = rowWith(s, "A", "No.");
  EXPECT_TRUE(cell(s, "F", header).is_null());

  // The walls: a group row, five element rows one level in, the sum row and the spacer after.
  const int walls = rowWith(s, "B", "IfcWall");
  ASSERT_GT(walls, header);
  EXPECT_TRUE(cell(s, "D", walls)["value"].is_null());  // the sum is below
  for (int r = walls + 1; r <= walls + 5; ++r) EXPECT_EQ(level(s, r), 1) << r;
  EXPECT_NEAR(cell(s, "D", walls + 6)["value"].get<double>(), 9.208 + 10.624 + 7.488 + 8.064 + 2.1924, 1e-9);
  EXPECT_EQ(level(s, walls + 6), 0);
  EXPECT_EQ(cell(s, "D", walls + 7)["value"], nullptr);
  EXPECT_EQ(level(s, walls + 7), 0);
  // The sum row's cell: thin top, thick bottom, as the group's borders turned.
  EXPECT_EQ(cell(s, "D", walls + 6)["borders"][3][0], "medium");
  EXPECT_EQ(cell(s, "D", walls + 6)["borders"][1][0], "thin");

  // Links: the element's link id, to "lumora://", the model path, "?" and the id.
  const int south = rowWith(s, "C", "Wall south");
  ASSERT_GT(south, 0);
  const json link = cell(s, "E", south);
  EXPECT_EQ(link["value"], "2O2Fr$t4X7Zf8NOew3FLOH");
  std::string target = link["link"].get<std::string>();
  for (std::size_t p; (p = target.find("%20")) != std::string::npos;) target.replace(p, 3, " ");
  EXPECT_EQ(target, "lumora://" + e.modelPath.toUtf8() + "?2O2Fr$t4X7Zf8NOew3FLOH");
  // The total row last but the spacer: light blue, the whole sum.
  const int last = s["maxRow"].get<int>();
  EXPECT_EQ(cell(s, "A", last - 1)["fill"], "FFC5D9F1");
  EXPECT_GT(cell(s, "D", last - 1)["value"].get<double>(), 100.0);
}

TEST_F(Workbook, ProgressEveryHundredAndOneRowsAndStop) {
  for (auto [elements, expected] : {std::make_pair(260, std::vector<int>{38, 77}), std::make_pair(100, std::vector<int>{100})}) {
    openWalls(elements);
    e.columns.clear();
    column(exporter::PropertyValue, u"Name", u" Element Specific");
    e.run();
    Excel x(e);
    std::vector<int> calls;
    x.progress = [&](int percent) {
      calls.push_back(percent);
      return true;
    };
    ASSERT_TRUE(write(x));
    // At the sheet's rows 101 and 202 (title and header counted) of the rows below the root;
    // past the table's rows the percentage stays 100.
    EXPECT_EQ(calls, expected) << elements;
    std::filesystem::remove(path);
  }
  Excel stop(e);
  int n = 0;
  stop.progress = [&](int) { return ++n > 1; };
  EXPECT_FALSE(write(stop));
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Workbook, MoreThanSevenGroupingLevelsFailTheSave) {
  for (int i = 0; i < 8; ++i) column(exporter::PropertyValue, u"IfcEntity", u" Element Specific").grouping = true;
  e.run();
  Excel x(e);
  EXPECT_THROW(write(x), EXLSReadWriteError);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Seven are written.
  e.columns.list.pop_back();
  e.run();
  Excel seven(e);
  EXPECT_TRUE(write(seven));
}

// Sums past the largest double: the save is refused with the component's message and writes no
// file (a number cell "INF" would make a workbook no program opens).
TEST_F(Workbook, ASumPastTheLargestNumberFailsTheSave) {
  std::string objs;
  for (int i = 0; i < 3; ++i)
    objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) +
            ", \"entity\": \"IfcWall\", \"propertySets\": [{\"name\": \"P\", \"properties\": "
            "[{\"name\": \"Cost\", \"type\": \"real\", \"value\": 1e308}]}]}";
  openObjects(objs);
  objects::modelInfo.reset();
  column(exporter::PropertyValue, u"Cost", u"P").aggregation = true;
  e.run();
  Excel x(e);
  try {
    write(x);
    ADD_FAILURE() << "written";
  } catch (const EXLSReadWriteError& err) {
    EXPECT_NE(err.Message().toUtf8().find("A cell holds only finite numbers"), std::string::npos) << err.what();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Texts longer than a cell holds are cut to the limit, never between the halves of a pair; the
// workbook is written and the cut cells are named as a spreadsheet shows them. Elements without
// a link id get an empty link cell without a link.
TEST_F(Workbook, LongTextsAreCutAndNamedAndCellsWithoutALinkIdHaveNoLink) {
  openWalls(3);
  column(exporter::PropertyValue, u"Name", u" Element Specific");
  column(exporter::Link);
  e.run();
  e.name = UnicodeString(u'n', 40000);
  xls::Row* first = e.sheet.root.firstChildRow();
  ASSERT_NE(first, nullptr);
  xls::Row* second = first->nextRow();
  ASSERT_NE(second, nullptr);
  first->cells[0].value.setText(UnicodeString(u'x', 40000));
  std::u16string pair(32766, u'y');
  pair += u"\U0001F600 and more";
  second->cells[0].value.setText(UnicodeString(pair));
  Excel x(e);
  ASSERT_TRUE(write(x));
  const json book = readBack(path);
  ASSERT_TRUE(book.is_object());
  EXPECT_TRUE(book["warnings"].empty()) << book["warnings"];
  const json& s = book["sheets"][0];
  const int header = rowWith(s, "A", "No.");
  ASSERT_GT(header, 0);
  const int firstRow = header + 3;  // the header's two rows and the total row
  const std::vector<std::string> names = {"B1", "B" + std::to_string(firstRow), "B" + std::to_string(firstRow + 1)};
  std::vector<std::string> cut;
  for (const auto& c : x.cutCells()) cut.push_back(c.toUtf8());
  EXPECT_EQ(cut, names);
  EXPECT_EQ(x.cutCellsText().toUtf8(), names[0] + ", " + names[1] + ", " + names[2]);
  EXPECT_EQ(cell(s, "B", 1)["value"].get<std::string>().size(), 32767u);
  EXPECT_EQ(cell(s, "B", firstRow)["value"].get<std::string>(), std::string(32767, 'x'));
  EXPECT_EQ(cell(s, "B", firstRow + 1)["value"].get<std::string>(), std::string(32766, 'y')) << "not half a pair";
  for (int r = firstRow; r < firstRow + 3; ++r) {
    EXPECT_TRUE(cell(s, "C", r)["value"].is_null()) << r;
    EXPECT_TRUE(cell(s, "C", r)["link"].is_null()) << r;
  }
  EXPECT_TRUE(first->cells[1].hyperlink.IsEmpty());
  // A second write starts a new list.
  first->cells[0].value.setText(u"short");
  second->cells[0].value.setText(u"short");
  e.name = u"Report";
  ASSERT_TRUE(write(x));
  EXPECT_TRUE(x.cutCells().empty());
  EXPECT_TRUE(x.cutCellsText().IsEmpty());
  // More than twenty are listed up to twenty.
  openWalls(25);
  e.run();
  for (xls::Row* r = e.sheet.root.firstChildRow(); r; r = r->nextRow()) r->cells[0].value.setText(UnicodeString(u'z', 33000));
  Excel many(e);
  ASSERT_TRUE(write(many));
  EXPECT_EQ(many.cutCells().size(), 25u);
  const std::string list = many.cutCellsText().toUtf8();
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 20) << list;
  EXPECT_EQ(list.substr(list.size() - 3), "\u2026");
}

// Near the limit, texts whose characters go to the file as escapes (a literal "_x0041_", a
// U+FFFE at the end) are cut as the writer counts them: the workbook is written, openpyxl reads
// it, and each such cell is named.
TEST_F(Workbook, TextsNeedingEscapesNearTheLimitAreCutAndNamed) {
  openWalls(2);
  column(exporter::PropertyValue, u"Name", u" Element Specific");
  e.run();
  e.name = UnicodeString(std::u16string(32766, u'n') + u"\uFFFE");
  xls::Row* first = e.sheet.root.firstChildRow();
  ASSERT_NE(first, nullptr);
  first->cells[0].value.setText(UnicodeString(std::u16string(32000, u'a') + u"_x0041_" + std::u16string(767, u'b')));
  Excel x(e);
  ASSERT_TRUE(write(x));
  EXPECT_TRUE(readBack(path)["warnings"].empty()) << "openpyxl reads it";
  // The title and the element's cell, each named.
  ASSERT_EQ(x.cutCells().size(), 2u);
  EXPECT_EQ(x.cutCells()[0], u"B1");
  TXLSReadWriteII5 back;
  back.Filename = UnicodeString(winsim::toWindowsPath(path));
  back.Read();
  TXLSWorksheet& sheet = *back.Sheets[0];
  EXPECT_EQ(sheet.AsString(1, 0).str(), std::u16string(32766, u'n'));
  const std::u16string kept = std::u16string(32000, u'a') + u"_x0041_" + std::u16string(754, u'b');
  int at = -1;
  for (int r = 1; r <= sheet.LastRow(); ++r)
    if (sheet.AsString(1, r).str() == kept) at = r;
  ASSERT_GE(at, 0) << "the cut text reads back as it was kept";
  EXPECT_EQ(x.cutCells()[1], ColRowToRefStr(1, at));
}

// A link target longer than a workbook link takes costs the cell its link only: the text is
// written, the cell named, the rest saved with their links; the component's own refusal quotes
// only the start of such a target.
TEST_F(Workbook, ALinkTooLongForTheFileIsWrittenAsItsTextAndNamed) {
  openWalls(2);
  column(exporter::PropertyValue, u"Name", u" Element Specific");
  column(exporter::Link);
  e.run();
  xls::Row* first = e.sheet.root.firstChildRow();
  ASSERT_NE(first, nullptr);
  xls::Row* second = first->nextRow();
  ASSERT_NE(second, nullptr);
  for (xls::Row* r : {first, second}) r->cells[1].value.setText(u"Link");
  first->cells[1].hyperlink = u"lumora://m?" + UnicodeString(std::u16string(2100, u'g'));
  second->cells[1].hyperlink = u"lumora://m?short";
  Excel x(e);
  ASSERT_TRUE(write(x));
  const json book = readBack(path);
  ASSERT_TRUE(book.is_object());
  EXPECT_TRUE(book["warnings"].empty()) << book["warnings"];
  const json& s = book["sheets"][0];
  const int firstRow = rowWith(s, "A", "No.") + 3;
  ASSERT_GT(firstRow, 3);
  EXPECT_EQ(cell(s, "C", firstRow)["value"], "Link");
  EXPECT_TRUE(cell(s, "C", firstRow)["link"].is_null());
  EXPECT_EQ(cell(s, "C", firstRow + 1)["link"], "lumora://m?short");
  ASSERT_EQ(x.unlinkedCells().size(), 1u);
  EXPECT_EQ(x.unlinkedCells()[0].toUtf8(), "C" + std::to_string(firstRow));
  EXPECT_TRUE(x.cutCells().empty());

  TXLSReadWriteII5 direct;
  direct.Sheets.Add();
  try {
    direct.Sheets[0]->MakeHyperlink(0, 0, UnicodeString(std::u16string(2100, u'g')), u"t");
    ADD_FAILURE() << "a target too long is refused";
  } catch (const EXLSReadWriteError& err) {
    EXPECT_LT(err.Message().Length(), 200) << err.Message().toUtf8();
    EXPECT_NE(err.Message().str().find(u"A1"), std::u16string::npos);
  }
}

// The writer's scratch data goes to the temporary folder, else beside the target, else to memory:
// a temporary folder that is missing costs nothing, nor does a file size limit (in a child) that
// the workbook itself passes below; a limit below the workbook fails the save as a full disk, the
// old workbook kept; never a short workbook reported as written.
TEST_F(Workbook, AMissingTemporaryFolderOrAFileSizeLimitStillSavesTheWholeReport) {
  openWalls(400);
  column(exporter::PropertyValue, u"Name", u" Element Specific");
  e.run();
  e.AddView = true;
  const char* old = std::getenv("TMPDIR");
  const std::string kept = old ? old : "";
  ::setenv("TMPDIR", dir.host("no such folder").c_str(), 1);
  Excel x(e);
  x.takeScreenshots = shots(1);
  const bool written = write(x);
  if (old) ::setenv("TMPDIR", kept.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_TRUE(written);
  const json book = readBack(path);
  ASSERT_TRUE(book.is_object());
  EXPECT_TRUE(book["warnings"].empty()) << book["warnings"];
  EXPECT_GT(book["sheets"][0]["maxRow"].get<int>(), 400);
  EXPECT_EQ(book["sheets"][0]["images"].size(), 1u);
  const auto whole = std::filesystem::file_size(path);

  // Under a limit above the workbook but below its sheet part the writer's scratch data goes to
  // memory and the report is saved whole; under a limit below the workbook the save fails as a
  // full disk and the old workbook stays.
  for (const rlim_t limit : {static_cast<rlim_t>(whole + 4096), static_cast<rlim_t>(whole / 2)}) {
    const bool fits = limit > whole;
    SCOPED_TRACE(fits ? "a limit above the workbook" : "a limit below it");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "the old workbook";
    const int rc = runWithFileSizeLimit(limit, [&] {
      Excel limited(e);
      limited.takeScreenshots = shots(1);
      try {
        return write(limited) == fits ? 0 : 1;
      } catch (const EWriteError&) {
        return fits ? 1 : 0;
      } catch (...) {
        return 2;
      }
    });
    EXPECT_EQ(rc, 0) << "1: the wrong outcome, 2: another error";
    if (fits) {
      const json again = readBack(path);
      ASSERT_TRUE(again.is_object());
      EXPECT_EQ(again["sheets"][0]["maxRow"], book["sheets"][0]["maxRow"]);
      EXPECT_EQ(again["sheets"][0]["images"].size(), 1u);
    } else {
      std::ifstream in(path, std::ios::binary);
      EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == "the old workbook") << "the old workbook kept";
    }
    for (const auto& f : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(f.path().extension(), ".tmp") << f.path();
  }
}

TEST_F(Workbook, NamesAsLongAsTheFileSystemTakesAreSaved) {
  e.name = u"House";
  column(exporter::PropertyValue, u"IfcEntity", u" Element Specific").grouping = true;
  column(exporter::PropertyValue, u"Name", u" Element Specific");
  e.run();
  const std::filesystem::path folder = dir.host("long");
  for (const auto& n : testing_support::longNames()) {
    SCOPED_TRACE(testing_support::describe(n));
    std::filesystem::create_directories(folder);
    path = (folder / testing_support::longName(n, ".xlsx")).string();
    for (bool over : {false, true}) {
      SCOPED_TRACE(over ? "over an old report" : "a new file");
      if (over) std::ofstream(path, std::ios::binary) << "the old report";
      Excel x(e);
      ASSERT_TRUE(write(x));
      const json book = readBack(path);
      ASSERT_TRUE(book.is_object());
      EXPECT_EQ(book["sheets"][0]["cells"]["B1"]["value"], "House");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "nothing beside it";
    }
    std::filesystem::remove_all(folder);
  }
}

TEST_F(Workbook, AFileThatCannotBeWrittenRaisesAndLeavesNothing) {
  column(exporter::PropertyValue, u"Name");
  e.run();
  Excel x(e);
  path = dir.host("no/such/folder/report.xlsx");
  EXPECT_THROW(write(x), EFCreateError);
  EXPECT_FALSE(std::filesystem::exists(dir.host("no")));

  // A failed save leaves the file it would replace as it was, and nothing beside it.
  namespace fs = std::filesystem;
  const fs::path folder = dir.host("kept");
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(folder)) names.push_back(f.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  fs::create_directories(folder / "a folder.xlsx");
  path = (folder / "report.xlsx").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("the last report", f);
  std::fclose(f);
  const auto before = entries();

  path = (folder / "a folder.xlsx").string();  // the target is a folder: the rename fails
  Excel onFolder(e);
  EXPECT_THROW(write(onFolder), EFCreateError);
  EXPECT_TRUE(fs::is_directory(path));

  path = (folder / "report.xlsx").string();
  for (int i = 0; i < 8; ++i) column(exporter::PropertyValue, u"IfcEntity", u" Element Specific").grouping = true;
  e.run();
  Excel deep(e);  // too many outline levels: the component raises while it writes
  EXPECT_THROW(write(deep), EXLSReadWriteError);
  openWalls(150);
  e.columns.list.resize(1);
  e.run();
  Excel stopped(e);
  stopped.progress = [](int) { return false; };
  EXPECT_FALSE(write(stopped));  // stopped by the user

  EXPECT_EQ(entries(), before);
  std::ifstream kept(path);
  std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "the last report");
}

// The title starts below the picture: the reserved rows cover the whole picture, also when its
// height is not near a whole number of rows.
TEST_F(Workbook, TheTitleStartsBelowTheViewsPicture) {
  struct Case {
    int shotHeight, pictureHeight, rows;
  };
  const Case cases[] = {{100, 40, 2}, {120, 48, 3}, {130, 52, 3}, {520, 208, 11}, {480, 192, 10}, {1, 1, 1}};
  column(exporter::PropertyValue, u"Name");
  e.run();
  e.AddView = true;
  for (const auto& c : cases) {
    Excel x(e);
    x.takeScreenshots = shots(1, 200, c.shotHeight);
    ASSERT_TRUE(write(x));
    ASSERT_NE(x.viewsPicture(), nullptr);
    EXPECT_EQ(x.viewsPicture()->GetHeight(), c.pictureHeight) << c.shotHeight;
    EXPECT_EQ(x.pictureRows(), c.rows) << c.shotHeight;
    const json book = readBack(path);
    const json& s = book["sheets"][0];
    EXPECT_EQ(s["images"], 1);
    EXPECT_EQ(cell(s, "A", c.rows + 1)["value"], "Title") << c.shotHeight;
  }
}

TEST_F(Workbook, PictureArithmetic) {
  struct Case {
    int shots;
    bool separate;
    double scale;
    int width, height, rows;
  };
  const Case cases[] = {
      {1, false, 0.4, 80, 40, 2}, {3, false, 0.4, 240, 40, 2}, {1, true, 1.0, 200, 100, 0},
      {2, true, 0.7, 280, 70, 0}, {3, true, 0.5, 200, 100, 0}, {5, true, 0.5, 200, 100, 0},
  };
  column(exporter::PropertyValue, u"Name");
  e.run();
  for (const auto& c : cases) {
    e.AddView = true;
    e.ViewsOnSeparateSheet = c.separate;
    Excel x(e);
    x.takeScreenshots = shots(c.shots, 200, 100);
    ASSERT_TRUE(write(x));
    EXPECT_DOUBLE_EQ(x.pictureScale(), c.scale) << c.shots << c.separate;
    EXPECT_EQ(x.pictureSize(), std::make_pair(c.width, c.height)) << c.shots << c.separate;
    EXPECT_EQ(x.pictureRows(), c.rows) << c.shots << c.separate;
    ASSERT_NE(x.viewsPicture(), nullptr);
    EXPECT_EQ(x.viewsPicture()->GetWidth(), c.width);
  }
  // No screenshots: no picture, no rows.
  Excel none(e);
  none.takeScreenshots = shots(0);
  ASSERT_TRUE(write(none));
  EXPECT_EQ(none.viewsPicture(), nullptr);
  EXPECT_EQ(none.pictureRows(), 0);
  e.View = 9;
  EXPECT_EQ(Excel(e).viewMode(), 0);
  e.View = 3;
  EXPECT_EQ(Excel(e).viewMode(), 3);
}

}  // namespace
