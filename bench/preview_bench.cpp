// The report window's two interactive costs over generated data:
// - the preview of a report of n elements (the table built, grouped, expanded, laid into the tree
//   grid and its visible page painted) against the report builder alone, in the same run and with
//   the same progress closure, so the ratio x_builder is what the preview adds;
// - the first sort by a text or a number column of a report of n elements (a header click);
// - the first paint of a preview whose column header is very long;
// - one keystroke in the property chooser's search over n properties (the tree filtered, sorted,
//   laid into the grid and the visible page painted), which should grow linearly with n.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <Forms.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

#include "exporter/exporter.h"
#include "generated_report.h"
#include "heap_counter.h"
#include "gui/preview_save.h"
#include "gui/property_choose.h"
#include "gui/report_preview.h"
#include "lumora_sim.h"
#include "model/info.h"
#include "shell/plugin_base.h"
#include "shell/settings.h"
#include "shell/viewer_functions.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("preview-bench-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

class Product : public cpp::PluginBase {
 public:
  Product() : PluginBase(winsim::fakeModule(u"Z:\\p\\carbonet.dll"), u"Carbonet") { pluginId = 1; }
};

// A shown form of the report window's size holding a frame or the form itself.
TForm* windowForm() {
  TForm* form = Construct<TForm>(Application);
  form->BorderStyle = bsNone;
  form->SetBounds(0, 0, 900, 640);
  form->Show();
  return form;
}

void startScreen() {
  vclsim::reset();
  winsim::reset();
  gdisim::setFixedMetricFonts(true);
}

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Each iteration builds the table once by the builder alone and once through the preview, so
// both see the same load of the machine; the time shown is the preview's.
void BM_PreviewAgainstBuilder(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::openGeneratedModel(n, folder());
  startScreen();
  Product plugin;
  exporter::Exporter alone, shown;
  bench::defineGeneratedReport(alone);
  bench::defineGeneratedReport(shown);
  TForm* form = windowForm();
  auto* preview = new gui::TformPreview(&plugin, nullptr, &shown);
  preview->Parent = form;
  preview->Align = alClient;
  vclsim::processMessages();
  TBitmap picture;
  double builder = 0, previewed = 0;
  int rows = 0;
  for (auto _ : state) {
    lumora::viewer().clearCalls();
    auto t = Clock::now();
    alone.run(&gui::reportProgress, &plugin);
    builder += since(t);

    lumora::viewer().clearCalls();
    t = Clock::now();
    preview->regeneratePreview();
    vclsim::paintToBitmap(preview->grid, &picture);
    const double s = since(t);
    previewed += s;
    state.SetIterationTime(s);
    rows = preview->grid->RowCount;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["grid_rows"] = rows;
  state.counters["builder_ms"] = builder * 1e3 / runs;
  state.counters["preview_ms"] = previewed * 1e3 / runs;
  state.counters["x_builder"] = previewed / builder;
  delete preview;
  form->Release();
  vclsim::processMessages();
  lumora::viewer().clearCalls();
}
BENCHMARK(BM_PreviewAgainstBuilder)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The preview's first sort by a column: a header click on a report of n elements whose rows are
// in the report's own (mixed) order, sorted by the preview's comparisons (texts as the user's
// locale orders them, numbers by value) and laid into the grid again; the elements grouped by
// entity, or all in one list; the elements named in English, in Polish, German and French
// (letters beyond ASCII), with typographic quotes, apostrophes and dashes, or in Polish, Czech,
// German, Greek and Russian. Besides the names (each its own) and the widths, texts that repeat:
// of 5 and 500 values, short (a fire rating, a reference) and of about 40 characters; a column
// of numbers with "n/a" or "-" on one row in ten (numbers first, then the texts); and texts of
// about 80 characters, each its own, that differ only in their last six.
// Each iteration regenerates the preview unsorted first, untimed.
// The time is the click's, the grid's visible page painted again (median_ms: the median of the
// iterations'); click_cpu_ms is this thread's CPU time of it (the sort's parts on other threads
// not counted), sort_ms the sort's own time.
double threadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Grid column 2 + i shows the report's column i: 1 Name (texts), 2 Reference (500 short texts),
// 4 FireRating (5 short texts), 6 Width (numbers); the long texts and the mixed column are added
// behind the ten columns: 10 (5 texts), 11 (500 texts), 12 (numbers and texts), 13 (texts
// differing at their ends).
enum PreviewColumn {
  kNameColumn = 3,
  kReferenceColumn = 4,
  kFireRatingColumn = 6,
  kWidthColumn = 8,
  kLongFiveColumn = 12,
  kLongFiveHundredColumn = 13,
  kMixedColumn = 14,
  kSerialColumn = 15
};

const char* columnLabel(int gridCol) {
  switch (gridCol) {
    case kNameColumn:
      return "text column (Name)";
    case kReferenceColumn:
      return "500 short texts (Reference)";
    case kFireRatingColumn:
      return "5 short texts (FireRating)";
    case kLongFiveColumn:
      return "5 texts of 40 characters";
    case kLongFiveHundredColumn:
      return "500 texts of 40 characters";
    case kMixedColumn:
      return "numbers, n/a and - (mixed)";
    case kSerialColumn:
      return "texts of 80 differing at their ends";
    default:
      return "number column (Width)";
  }
}

void BM_PreviewFirstSort(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int gridCol = static_cast<int>(state.range(1));
  const bool grouped = state.range(2) != 0;
  const auto names = static_cast<bench::Names>(state.range(3));
  const bool longTexts = gridCol >= kLongFiveColumn;
  bench::openGeneratedModel(n, folder(), names, longTexts);
  startScreen();
  Product plugin;
  exporter::Exporter report;
  bench::defineGeneratedReport(report);
  report.columns[0].grouping = grouped;
  if (longTexts)
    for (const char16_t* name : {u"MaterialText", u"Assembly", u"LoadClass", u"SerialCode"}) {
      exporter::Column& c = report.columns.add();
      c.name = name;
      c.set = u"Pset_Common";
    }
  TForm* form = windowForm();
  auto* preview = new gui::TformPreview(&plugin, nullptr, &report);
  preview->Parent = form;
  preview->Align = alClient;
  vclsim::processMessages();
  auto unsorted = [&] {
    preview->grid->setSortColNumber(-1);
    preview->grid->setSortColType(sctDown);
    preview->regeneratePreview();
  };
  TBitmap picture;
  double clickCpu = 0, sort = 0;
  std::vector<double> clicks;
  for (auto _ : state) {
    unsorted();
    auto t = Clock::now();
    double c = threadCpu();
    preview->gridOnClickHead(preview->grid, gridCol, 0);
    vclsim::paintToBitmap(preview->grid, &picture);
    clickCpu += threadCpu() - c;
    clicks.push_back(since(t));
    state.SetIterationTime(clicks.back());

    unsorted();
    preview->grid->setSortColNumber(gridCol);
    t = Clock::now();
    preview->sortByColumn();
    sort += since(t);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["grid_rows"] = static_cast<int>(preview->grid->RowCount);
  state.counters["click_cpu_ms"] = clickCpu * 1e3 / runs;
  state.counters["sort_ms"] = sort * 1e3 / runs;
  std::sort(clicks.begin(), clicks.end());
  if (!clicks.empty()) state.counters["median_ms"] = clicks[clicks.size() / 2] * 1e3;
  const char* const namedIn[] = {"", ", local names", ", typographic names", ", Greek and Cyrillic names"};
  state.SetLabel(std::string(columnLabel(gridCol)) + (grouped ? ", grouped" : ", one list") +
                 namedIn[static_cast<int>(names)]);
  delete preview;
  form->Release();
  vclsim::processMessages();
  lumora::viewer().clearCalls();
}
constexpr int kEnglish = static_cast<int>(bench::Names::English),
              kLocal = static_cast<int>(bench::Names::Local),
              kTypographic = static_cast<int>(bench::Names::Typographic),
              kScripts = static_cast<int>(bench::Names::Scripts);
BENCHMARK(BM_PreviewFirstSort)
    ->Args({100000, kNameColumn, 1, kEnglish})
    ->Args({100000, kWidthColumn, 1, kEnglish})
    ->Args({100000, kNameColumn, 0, kEnglish})
    ->Args({100000, kWidthColumn, 0, kEnglish})
    ->Args({100000, kNameColumn, 1, kLocal})
    ->Args({100000, kNameColumn, 0, kLocal})
    ->Args({100000, kFireRatingColumn, 0, kEnglish})
    ->Args({100000, kFireRatingColumn, 1, kEnglish})
    ->Args({100000, kReferenceColumn, 0, kEnglish})
    ->Args({100000, kLongFiveColumn, 0, kEnglish})
    ->Args({100000, kLongFiveColumn, 1, kEnglish})
    ->Args({100000, kLongFiveHundredColumn, 0, kEnglish})
    ->Args({100000, kNameColumn, 0, kTypographic})
    ->Args({100000, kNameColumn, 1, kTypographic})
    ->Args({100000, kNameColumn, 0, kScripts})
    ->Args({100000, kNameColumn, 1, kScripts})
    ->Args({100000, kMixedColumn, 0, kEnglish})
    ->Args({100000, kMixedColumn, 1, kEnglish})
    ->Args({100000, kSerialColumn, 0, kEnglish})
    ->Args({100000, kSerialColumn, 1, kEnglish})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The first paint of a preview whose second column's header (its property and set names) is n
// characters long: the column's width measured, the header laid out and the visible page
// painted; heap_peak_mb is the most memory it took above what the window held before.
void BM_PreviewLongHeader(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bench::openGeneratedModel(100, folder());
  startScreen();
  Product plugin;
  exporter::Exporter report;
  bench::defineGeneratedReport(report);
  TForm* form = windowForm();
  auto* preview = new gui::TformPreview(&plugin, nullptr, &report);
  preview->Parent = form;
  preview->Align = alClient;
  vclsim::processMessages();
  TBitmap picture;
  long long peak = 0;
  for (auto _ : state) {
    report.columns[1].name = String(std::u16string(static_cast<std::size_t>(n), u'p'));
    report.columns[1].set = String(std::u16string(static_cast<std::size_t>(n), u's'));
    report.columns[1].width = 0;  // measured again
    report.modified = true;
    const bench::HeapWindow heap;
    const auto t = Clock::now();
    preview->regeneratePreview();
    vclsim::paintToBitmap(preview->grid, &picture);
    state.SetIterationTime(since(t));
    peak = std::max(peak, heap.peakBytes());
  }
  state.counters["header_px"] = preview->grid->getColWidths(3);
  if (bench::heapCounted()) state.counters["heap_peak_mb"] = static_cast<double>(peak) / (1 << 20);
  delete preview;
  form->Release();
  vclsim::processMessages();
  lumora::viewer().clearCalls();
}
BENCHMARK(BM_PreviewLongHeader)->Arg(1000)->Arg(8000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// n properties of the plug-in's own set (the ones the chooser lists), every tenth with "Area" in
// its name, with sample values and units.
struct Properties {
  explicit Properties(int n) {
    for (int i = 0; i < n; ++i) {
      objects::Property p;
      p.set = u"Carbonet";
      p.name = text((i % 10 == 0 ? u"GrossArea" : u"Property") + number(i));
      p.unit = i % 3 == 0 ? "m2" : nullptr;
      p.value.text = text(u"value " + number(i % 97));
      map[objects::PropertyPair{p.set, p.name}] = p;
    }
  }
  static std::u16string number(int i) {
    const std::string s = std::to_string(i);
    return std::u16string(s.begin(), s.end());
  }
  const WCHAR* text(std::u16string s) { return texts.emplace_back(std::move(s)).c_str(); }
  std::deque<std::u16string> texts;
  objects::PropertyMap map;
};

// The chooser over n properties, shown, with a search text of three letters.
struct Chooser {
  explicit Chooser(int n) : props(n) {
    startScreen();
    settings = Construct<Settings>(String(winsim::toWindowsPath(settingsFile.string())));
    form = Construct<gui::TformPropertyChoose>(&plugin, &report, settings, gui::AddColumns, exporter::Property());
    report.availableProperties = props.map;
    form->buildTree();
    form->refreshGrid();
    form->Show();
    vclsim::processMessages();
    form->setFilterText(u"are");
  }
  ~Chooser() {
    FreeAndNil(form);
    FreeAndNil(settings);
    fs::remove(settingsFile);
    vclsim::processMessages();
  }
  // Alternately adds and removes the last letter of the search text.
  void keystroke() {
    form->setFilterText(longer ? u"area" : u"are");
    longer = !longer;
  }
  Product plugin;
  Properties props;
  exporter::Exporter report;
  const fs::path settingsFile = folder() / "settings.xml";
  Settings* settings = nullptr;
  gui::TformPropertyChoose* form = nullptr;
  bool longer = true;
};

// What the user waits for: the tree filtered, sorted and laid into the grid, and the visible
// page painted.
void BM_ChooserKeystroke(benchmark::State& state) {
  Chooser c(static_cast<int>(state.range(0)));
  TBitmap picture;
  for (auto _ : state) {
    c.keystroke();
    vclsim::paintToBitmap(c.form->grid, &picture);
  }
  state.counters["grid_rows"] = static_cast<int>(c.form->grid->RowCount);
  state.SetComplexityN(state.range(0));
}
void chooserSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(2000)->Arg(5000)->MinWarmUpTime(0.2)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}
BENCHMARK(BM_ChooserKeystroke)->Apply(chooserSizes);

// The same without the painting of the page (which does not depend on n): the part that grows.
void BM_ChooserRefilter(benchmark::State& state) {
  Chooser c(static_cast<int>(state.range(0)));
  for (auto _ : state) c.keystroke();
  state.counters["grid_rows"] = static_cast<int>(c.form->grid->RowCount);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ChooserRefilter)->Apply(chooserSizes);

}  // namespace
