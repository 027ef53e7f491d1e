// xlsx_rows make FILE ROWS: writes a generated reference workbook.
// xlsx_rows read FILE: reads the workbook, visits every cell of the BIM sheet (a number as a
// number, anything else as text) and prints rows, cells, seconds and memory, for the
// side-by-side comparison script.
#include <XLSReadWriteII5.hpp>
#include <winsim.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "reference_workbook.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
    if (!bench::writeReferenceWorkbook(argv[2], std::atoi(argv[3]))) return 1;
    std::printf("sheet_xml_bytes %lld\n", bench::sheetXmlSize(argv[2]));
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "read") != 0) {
    std::fprintf(stderr, "usage: xlsx_rows make FILE ROWS | xlsx_rows read FILE\n");
    return 2;
  }
  long long before = bench::peakResidentBytes();
  auto t0 = std::chrono::steady_clock::now();
  TXLSReadWriteII5 xls;
  xls.Filename = UnicodeString(winsim::toWindowsPath(std::filesystem::absolute(argv[2]).string()));
  try {
    xls.Read();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  double readSecs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  TXLSWorksheet* bim = xls.SheetByName(u"BIM");
  long long rows = 0, cells = 0, chars = 0;
  double sum = 0;
  for (int r = 0; bim && r <= bim->LastRow(); ++r, ++rows)
    for (int c = 0; c <= bim->LastCol(); ++c) {
      switch (bim->CellType(c, r)) {
        case xctNone: break;
        case xctFloat: sum += bim->AsFloat(c, r); ++cells; break;
        default: chars += bim->AsString(c, r).Length(); ++cells; break;
      }
    }
  if (sum == -1) std::printf("\n");
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double cpu = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  std::printf("rows %lld cells %lld chars %lld seconds %.3f peak_rss_bytes %lld start_rss_bytes %lld read_seconds %.3f "
              "cpu_seconds %.3f\n",
              rows, cells, chars, secs, bench::peakResidentBytes(), before, readSecs, cpu);
  return 0;
}
