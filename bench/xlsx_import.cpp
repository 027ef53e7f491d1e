// xlsx_import FILE: the plug-in's whole import of a reference workbook (the workbook read and its
// rows turned into the reference data), timed and measured as xlsx_rows is, for the side-by-side
// comparison script. The workbook is made by xlsx_make.
#include <SysUtils.hpp>
#include <winsim.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "model/import.h"
#include "reference_workbook.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xlsx_import FILE\n");
    return 2;
  }
  long long before = bench::peakResidentBytes();
  auto t0 = std::chrono::steady_clock::now();
  DataSheet sheet;
  try {
    Import(nullptr, &sheet).importWorkbook(UnicodeString(winsim::toWindowsPath(std::filesystem::absolute(argv[1]).string())), nullptr);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  long long texts = 0;
  for (const DataRow& r : sheet.rows) texts += 6 + static_cast<long long>(r.userTexts.size());
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
               static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  std::printf("rows %zu texts %lld seconds %.3f peak_rss_bytes %lld start_rss_bytes %lld cpu_seconds %.3f\n",
              sheet.rows.size(), texts, secs, bench::peakResidentBytes(), before, cpu);
  return 0;
}
