// Reading a generated reference workbook of n rows (50,000 rows is about 22 MB of sheet XML).
#include <benchmark/benchmark.h>

#include <XLSReadWriteII5.hpp>
#include <winsim.h>

#include <filesystem>
#include <map>

#include "model/import.h"
#include "reference_workbook.h"

namespace {

// Each row count's workbook is generated once per run and its path kept; the returned reference
// stays valid because std::map entries do not move.
const std::string& workbookFor(int rows) {
  static std::map<int, std::string> files;
  auto it = files.find(rows);
  if (it != files.end()) return it->second;
  std::string path = (std::filesystem::temp_directory_path() / ("carbonet-bench-" + std::to_string(rows) + ".xlsx")).string();
  if (!bench::writeReferenceWorkbook(path, rows)) std::abort();
  return files[rows] = path;
}

// Every iteration reads the whole workbook afresh; taking the BIM sheet's last row keeps the read
// from being optimised away.
void BM_ReadWorkbook(benchmark::State& state) {
  const std::string& path = workbookFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TXLSReadWriteII5 xls;
    xls.Filename = UnicodeString(winsim::toWindowsPath(path));
    xls.Read();
    benchmark::DoNotOptimize(xls.Sheets[1]->LastRow());
  }
  state.SetComplexityN(state.range(0));
  // The size is measured after the loop, outside the timed part.
  state.counters["sheet_xml_MB"] = static_cast<double>(bench::sheetXmlSize(path)) / 1e6;
}
BENCHMARK(BM_ReadWorkbook)->Arg(12500)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

namespace {

// The whole import: the workbook read and its rows turned into the reference data.
void BM_ImportReferenceWorkbook(benchmark::State& state) {
  const std::string& path = workbookFor(static_cast<int>(state.range(0)));
  // The file is loaded into memory once, so only the import is timed, not the disk read.
  TMemoryStream stream;
  stream.LoadFromFile(UnicodeString(winsim::toWindowsPath(path)));
  for (auto _ : state) {
    DataSheet sheet;
    Import(nullptr, &sheet).importFromStream(&stream);
    // The import must yield one row per generated data row; any other count marks the run as an
    // error.
    if (sheet.rows.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("rows missing");
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportReferenceWorkbook)->Arg(12500)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
