// A report of n elements by 10 columns (grouped by entity, two summed columns, one gradient)
// built from the simulated viewer and written as a workbook, against libxlsxwriter writing the
// same cells raw in the same run: once holding the workbook in memory (its default), once
// streaming rows to the file (its constant-memory mode, which the xlsx component uses too).
//
// Time: the wall time of the build and the write together (manual time). Memory: the peak of the
// whole process's heap above what was in use before (heap_counter.h), so the report table, the
// component's cells and libxlsxwriter's own work all count. The counters x_time_* and x_heap_*
// are the report's ratios to the raw writes, summed over the same iterations.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <XLSReadWriteII5.hpp>
#include <winsim.h>

#include "exporter/excel.h"
#include "exporter/exporter.h"
#include "generated_report.h"
#include "heap_counter.h"
#include "lumora_sim.h"
#include "model/info.h"
#include "shell/viewer_functions.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("report-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

std::string workbookPath(const char* what) { return (folder() / (std::string(what) + ".xlsx")).string(); }

void openModel(int elements) { bench::openGeneratedModel(elements, folder()); }
void defineReport(exporter::Exporter& e) { bench::defineGeneratedReport(e); }

// The viewer logs every call; the log is emptied after each element so that it does not grow
// with the report.
bool emptyLog(void*, int) {
  lumora::viewer().clearCalls();
  return true;
}

struct Timings {
  double build = 0, write = 0;
};

// Builds the report and writes it to the path.
Timings buildAndWrite(exporter::Exporter& e, const std::string& path) {
  const auto t0 = Clock::now();
  e.run(emptyLog, nullptr);
  const auto t1 = Clock::now();
  exporter::Excel x(e);
  if (!x.write(UnicodeString(winsim::toWindowsPath(path)))) std::abort();
  const auto t2 = Clock::now();
  return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count()};
}

// The cells of the written report, as libxlsxwriter is handed them.
struct RawCell {
  int col;
  TXLSCellType type;
  double number;
  std::string text;
};
struct RawSheet {
  std::vector<std::vector<RawCell>> rows;
  std::size_t cells = 0;
};

const RawSheet& cellsOfReport(int elements) {
  static std::map<int, RawSheet> sheets;
  auto it = sheets.find(elements);
  if (it != sheets.end()) return it->second;
  openModel(elements);
  exporter::Exporter e;
  defineReport(e);
  const std::string path = workbookPath("cells");
  buildAndWrite(e, path);
  TXLSReadWriteII5 xls;
  xls.Filename = UnicodeString(winsim::toWindowsPath(path));
  xls.Read();
  const TXLSWorksheet& s = *xls.Sheets[0];
  RawSheet raw;
  raw.rows.resize(static_cast<std::size_t>(s.LastRow() + 1));
  for (int r = 0; r <= s.LastRow(); ++r)
    for (int c = 0; c <= s.LastCol(); ++c) {
      const TXLSCellType t = s.CellType(c, r);
      if (t == xctNone) continue;
      raw.rows[static_cast<std::size_t>(r)].push_back({c, t, s.AsFloat(c, r), s.AsString(c, r).toUtf8()});
      ++raw.cells;
    }
  fs::remove(path);
  return sheets[elements] = std::move(raw);
}

// Every cell with a format of its own kind: borders and a fill, as the report's cells have.
void writeRaw(const RawSheet& sheet, const std::string& path, bool streamed) {
  lxw_workbook_options options{};
  options.constant_memory = streamed ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  lxw_format* f = workbook_add_format(wb);
  format_set_border(f, LXW_BORDER_THIN);
  format_set_border_color(f, 0xC0C0C0);
  format_set_bg_color(f, 0xDEF1EB);
  format_set_pattern(f, LXW_PATTERN_SOLID);
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    const auto row = static_cast<lxw_row_t>(r);
    for (const RawCell& c : sheet.rows[r]) {
      const auto col = static_cast<lxw_col_t>(c.col);
      switch (c.type) {
        case xctString: worksheet_write_string(ws, row, col, c.text.c_str(), f); break;
        case xctFloat: worksheet_write_number(ws, row, col, c.number, f); break;
        case xctBoolean: worksheet_write_boolean(ws, row, col, c.number != 0, f); break;
        default: worksheet_write_blank(ws, row, col, f); break;
      }
    }
  }
  if (workbook_close(wb) != LXW_NO_ERROR) std::abort();
}

struct Figures {
  double seconds = 0;
  double heapBytes = 0;
  void add(double s, long long heap) {
    seconds += s;
    heapBytes += static_cast<double>(heap);
  }
};

Figures timeRaw(const RawSheet& sheet, bool streamed) {
  const std::string path = workbookPath(streamed ? "raw-streamed" : "raw");
  bench::HeapWindow heap;
  const auto t0 = Clock::now();
  writeRaw(sheet, path, streamed);
  Figures f;
  f.add(std::chrono::duration<double>(Clock::now() - t0).count(), heap.peakBytes());
  fs::remove(path);
  return f;
}

// Each iteration writes the cells raw both ways and then builds and writes the report, so that
// the three see the same load of the machine; the time shown is the report's.
void BM_ReportAgainstRawCells(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const RawSheet& sheet = cellsOfReport(n);
  openModel(n);
  const std::string path = workbookPath("report");
  Figures raw, streamed, report;
  double build = 0, write = 0;
  for (auto _ : state) {
    const Figures r = timeRaw(sheet, false), st = timeRaw(sheet, true);
    raw.add(r.seconds, static_cast<long long>(r.heapBytes));
    streamed.add(st.seconds, static_cast<long long>(st.heapBytes));
    auto e = std::make_unique<exporter::Exporter>();
    defineReport(*e);
    lumora::viewer().clearCalls();
    bench::HeapWindow heap;
    const Timings t = buildAndWrite(*e, path);
    state.SetIterationTime(t.build + t.write);
    report.add(t.build + t.write, heap.peakBytes());
    build += t.build;
    write += t.write;
    fs::remove(path);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["cells"] = static_cast<double>(sheet.cells);
  state.counters["build_ms"] = build * 1e3 / runs;
  state.counters["write_ms"] = write * 1e3 / runs;
  state.counters["raw_ms"] = raw.seconds * 1e3 / runs;
  state.counters["streamed_ms"] = streamed.seconds * 1e3 / runs;
  state.counters["x_time_raw"] = report.seconds / raw.seconds;
  state.counters["x_time_streamed"] = report.seconds / streamed.seconds;
  if (bench::heapCounted()) {
    state.counters["heap_MB"] = report.heapBytes / runs / 1e6;
    state.counters["raw_heap_MB"] = raw.heapBytes / runs / 1e6;
    state.counters["streamed_heap_MB"] = streamed.heapBytes / runs / 1e6;
    state.counters["x_heap_raw"] = report.heapBytes / raw.heapBytes;
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_ReportAgainstRawCells)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
