// Memory during an import: running out is a clear error that keeps the reference data, and a
// sheet's declared used range reserves nothing for rows that hold nothing. This program replaces
// the global allocator to refuse, when armed, every block of at least a given size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <SysUtils.hpp>
#include <XLSReadWriteII5.hpp>
#include <winsim.h>

#include "model/import.h"
#include "shell/plugin_base.h"
#include "support/simulated_viewer.h"
#include "support/xlsx_package.h"

namespace {
std::atomic<std::size_t> refuseFrom{0};  // 0: every size is served
std::atomic<std::size_t> largest{0};     // the largest block asked for since the last reset
}  // namespace

void* operator new(std::size_t n) {
  std::size_t seen = largest.load();
  while (n > seen && !largest.compare_exchange_weak(seen, n)) {
  }
  const std::size_t limit = refuseFrom.load();
  if (limit && n >= limit) throw std::bad_alloc();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// The replaced operator new serves every block from malloc, so free is its match; GCC cannot see
// that across the replacement and warns where the frees are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using testing_support::workbookEntries;
using testing_support::writeZip;

std::string inlineCell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

class ImportMemory : public SimulatedViewerTest {
 protected:
  void SetUp() override {
    SimulatedViewerTest::SetUp();
    plugin.pluginId = 3;
    DataRow old;
    old.kvtl = u"OLD";
    sheet.rows = {old};
    sheet.columnTitles = {u"old title"};
    sheet.ExcelPath = u"Z:\\old.xlsx";
  }
  void TearDown() override {
    refuseFrom = 0;
    SimulatedViewerTest::TearDown();
  }
  void importFile(const std::string& hostPath) {
    winsim::pushAnswer("lumora.open_dialog", {1, winsim::toWindowsPath(hostPath)});
    Import(&plugin, &sheet).importFromDialog();
  }

  cpp::PluginBase plugin{winsim::fakeModule(u"Z:\\p\\carbonet.dll"), u"carbonet.dll"};
  DataSheet sheet;
  testing_support::TempDir books;
};

// A small workbook whose "Config" names so many user-defined columns that every row's user texts
// take a block larger than the allocator serves (2.5 MiB; the reader's own blocks are 2 MiB).
TEST_F(ImportMemory, RunningOutIsAnErrorThatKeepsTheData) {
  std::string config = "<sheetData><row r=\"1\">" + inlineCell("A1", "column.ElementIFC") + "<c r=\"B1\"><v>1</v></c></row>"
                       "<row r=\"2\">" + inlineCell("A2", "column.KVTL") + "<c r=\"B2\"><v>2</v></c></row>";
  const int columns = static_cast<int>((5u << 20) / 2 / sizeof(String)) + 1;
  for (int r = 3; r < 3 + columns; ++r)
    config += "<row r=\"" + std::to_string(r) + "\">" + inlineCell("A" + std::to_string(r), "column.userDefinied") +
              "<c r=\"B" + std::to_string(r) + "\"><v>3</v></c></row>";
  config += "</sheetData>";
  std::string bim = "<sheetData><row r=\"3\">" + inlineCell("A3", "IfcWall") + inlineCell("B3", "K1") + "</row></sheetData>";
  const std::string path = books.file("wide.xlsx");
  writeZip(path, workbookEntries({{"Config", config}, {"BIM", bim}}));

  refuseFrom = (2u << 20) + 1;
  try {
    importFile(path);
    ADD_FAILURE() << "no error raised";
  } catch (const EOutOfMemory& e) {
    EXPECT_EQ(e.Message(), u"Out of memory while importing the workbook; the reference data is unchanged.");
  }
  refuseFrom = 0;
  ASSERT_EQ(sheet.rows.size(), 1u);
  EXPECT_EQ(sheet.rows[0].kvtl, u"OLD");
  EXPECT_EQ(sheet.columnTitles, std::vector<String>{u"old title"});
  EXPECT_EQ(sheet.ExcelPath, u"Z:\\old.xlsx");

  importFile(path);  // with memory enough, the same workbook imports
  ASSERT_EQ(sheet.rows.size(), 1u);
  EXPECT_EQ(sheet.rows[0].userTexts.size(), static_cast<std::size_t>(columns));
}

TEST_F(ImportMemory, TheDeclaredUsedRangeReservesNothing) {
  const std::string path = books.file("range.xlsx");
  writeZip(path, workbookEntries({{"S", "<dimension ref=\"A1:XFD1048576\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                        "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row></sheetData>"}}));
  TXLSReadWriteII5 xls;
  xls.Filename = winsim::toWindowsPath(path);
  largest = 0;
  xls.Read();
  EXPECT_LT(largest.load(), 1u << 20);
  EXPECT_EQ(xls.Sheets[0]->LastRow(), 2);
}

}  // namespace
