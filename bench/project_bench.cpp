// The project entries of the plug-in object over the simulated viewer: saving and loading a
// project of N attributed elements (all four entries, and at load the 1 + 18 property records
// per element), beside pugixml parsing the same XML entries; and measuring N elements.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <pugixml.hpp>
#include <unistd.h>

#include <winsim.h>

#include "lumora_sim.h"
#include "shell/plugin/plugin.h"
#include "shell/viewer_functions.h"

namespace {

constexpr int kId = 9;

struct Project {
  explicit Project(int n) : dir(std::filesystem::temp_directory_path() / ("carbonet-project-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir);
    winsim::setProfileDir((dir / "profile").string());
    winsim::reset();
    lumora::viewer().reset();
    bind_host_functions();
    std::ostringstream json;
    json << "{\"format\": \"lumora-model\", \"objects\": [";
    for (int i = 0; i < n; ++i)
      json << (i ? "," : "") << "{\"id\": " << (i + 2) << ", \"entity\": \"IfcWall\", \"name\": \"W" << i << "\"}";
    json << "]}";
    std::ofstream((dir / "m.model.json").string()) << json.str();
    lumora::viewer().openModel((dir / "m.model.json").string());
    plugin = std::make_unique<Plugin>(nullptr);
    plugin->onPluginLoad(kId, 0, nullptr);
    fill(n);
    save();
  }
  // The reference data, n attributed elements and the workbook copy.
  void fill(int n) {
    DataRow row;
    row.elementClass = u"IfcWall";
    row.kvtl = u"KV-01";
    row.unitOfRef = 2;
    row.co2 = 0.02;
    row.userTexts = {u"Acme", u"n1"};
    plugin->dataSheet.rows.assign(3, row);
    plugin->moravelMap.titles[0] = u"Supplier";
    plugin->moravelMap.titles[1] = u"Note";
    for (int i = 0; i < n; ++i) {
      plugin->moravelMap.assign(static_cast<viewer::ObjectId>(i + 2), row);
      plugin->moravelMap.find(static_cast<viewer::ObjectId>(i + 2))->quantity = 1.5 + i % 7;
    }
    plugin->workbookCopy = std::make_unique<TMemoryStream>();
    plugin->workbookCopy->LoadFromFile(winsim::toWindowsPath(std::string(CARBONET_SOURCE_DIR) + "/samples/reference.xlsx"));
  }
  ~Project() {
    plugin.reset();
    lumora::viewer().reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void save() {
    lumora::viewer().beginSaveFor(kId);
    PluginLMFWriter writer(kId, u"Carbonet/");
    plugin->saveProjectData(writer);
    lumora::viewer().endSave();
  }
  void load() {
    plugin->moravelMap.entries.clear();
    PluginLMFReader reader(kId, u"Carbonet/");
    plugin->loadProjectData(reader);
  }
  const std::string& entry(const char16_t* name) const {
    return lumora::viewer().entries().at("plugin" + std::to_string(kId)).at(name);
  }

  std::filesystem::path dir;
  std::unique_ptr<Plugin> plugin;
};

// One project per size, kept while the benchmarks of that size run; freed before the program's
// own statics go.
std::unique_ptr<Project> current;
Project& project(int n) {
  std::unique_ptr<Project>& p = current;
  static int size = -1;
  if (size != n) {
    p.reset();
    p = std::make_unique<Project>(n);
    size = n;
  }
  return *p;
}

void BM_ProjectSave(benchmark::State& state) {
  Project& p = project(static_cast<int>(state.range(0)));
  for (auto _ : state) p.save();
  state.SetComplexityN(state.range(0));
}

void BM_ProjectLoad(benchmark::State& state) {
  Project& p = project(static_cast<int>(state.range(0)));
  for (auto _ : state) p.load();
  if (p.plugin->moravelMap.entries.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("entries lost");
  state.SetComplexityN(state.range(0));
}

// The same load without the property records: the options file does not name the option.
void BM_ProjectLoadEntries(benchmark::State& state) {
  Project& p = project(static_cast<int>(state.range(0)));
  lumora::viewer().removeOption("use_geometry_cache");
  for (auto _ : state) p.load();
  lumora::viewer().setOption("use_geometry_cache", "1");
  if (p.plugin->moravelMap.entries.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("entries lost");
  state.SetComplexityN(state.range(0));
}

// pugixml parsing the three XML entries the load reads.
void BM_PugixmlParseEntries(benchmark::State& state) {
  Project& p = project(static_cast<int>(state.range(0)));
  const std::string* entries[] = {&p.entry(u"DataSheet.xml"), &p.entry(u"Carbonetmap.xml"), &p.entry(u"exporter.xml")};
  for (auto _ : state)
    for (const std::string* e : entries) {
      pugi::xml_document doc;
      benchmark::DoNotOptimize(doc.load_buffer(e->data(), e->size()));
    }
  state.SetComplexityN(state.range(0));
}

void BM_Measure(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Project& p = project(n);
  std::vector<lumora::Measure> measures;
  for (int i = 0; i < n; ++i) measures.push_back({2.0 + i % 3, static_cast<lumora::ObjectId>(i + 2), 0});
  lumora::viewer().setMeasurement(1, measures);
  for (auto _ : state) {
    Measurement m(p.plugin.get());
    m.run();
  }
  state.SetComplexityN(n);
}

// The plug-in unloaded (its object gone with the library) and loaded again with the plain model
// open, with work since the save (arg 1: one quantity changed, so the whole map is kept and comes
// back) or none (arg 0: nothing kept, and the load reads no entries); the unload and the load
// timed apart.
void unloadLoad(benchmark::State& state, bool timeUnload) {
  const int n = static_cast<int>(state.range(0));
  Project& p = project(n);
  const bool work = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (p.plugin->moravelMap.entries.size() != static_cast<std::size_t>(n)) p.fill(n);
    p.save();
    if (work) {
      p.plugin->moravelMap.find(2)->quantity += 1;
      p.plugin->moravelMap.noteChange();
    }
    if (timeUnload) state.ResumeTiming();
    p.plugin->onPluginUnload();
    if (timeUnload) state.PauseTiming();
    p.plugin = std::make_unique<Plugin>(nullptr);
    if (!timeUnload) state.ResumeTiming();
    p.plugin->onPluginLoad(kId, 0, nullptr);
    if (!timeUnload) state.PauseTiming();
    const bool lost = work && p.plugin->moravelMap.entries.size() != static_cast<std::size_t>(n);
    state.ResumeTiming();
    if (lost) {
      state.SkipWithError("the kept work did not come back");
      break;
    }
  }
}
void BM_Unload(benchmark::State& state) { unloadLoad(state, true); }
void BM_LoadAfterUnload(benchmark::State& state) { unloadLoad(state, false); }

}  // namespace

BENCHMARK(BM_ProjectSave)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ProjectLoad)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_ProjectLoadEntries)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PugixmlParseEntries)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_Unload)->Args({100000, 0})->Args({100000, 1})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAfterUnload)->Args({100000, 0})->Args({100000, 1})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Measure)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  current.reset();
  return 0;
}
