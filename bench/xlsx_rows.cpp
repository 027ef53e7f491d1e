// xlsx_rows read FILE: reads the workbook, visits every cell of the BIM sheet (a number as a
// number, anything else as text) and prints rows, cells, seconds and memory, for the
// side-by-side comparison script. It links the xlsx component alone, as the plug-in's import
// uses it; the workbook is made by xlsx_make.
#include <XLSReadWriteII5.hpp>
#include <winsim.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "reference_workbook.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "read") != 0) {
    std::fprintf(stderr, "usage: xlsx_rows read FILE\n");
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
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);  // user and system time of the whole process, from exec
  double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
               static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  std::printf("rows %lld cells %lld chars %lld seconds %.3f peak_rss_bytes %lld start_rss_bytes %lld read_seconds %.3f "
              "cpu_seconds %.3f\n",
              rows, cells, chars, secs, bench::peakResidentBytes(), before, readSecs, cpu);
  return 0;
}
