// The model's property list and the distinct values of one column over a generated model of
// 100,000 elements, read through the simulated viewer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "generated_model.h"
#include "lumora_sim.h"
#include "model/info.h"
#include "model/value_cache.h"
#include "exporter/column.h"
#include "selection/predicate.h"
#include "shell/viewer_functions.h"

namespace {

// Writes a generated model of kElements elements to a temporary file, opens it in the simulated
// viewer once, and times collecting its properties and reading one column's values. Each iteration
// clears the viewer's recorded calls and builds a fresh cache::Values, so no values carry over
// between iterations.
constexpr int kElements = 100000;

struct Model {
  Model() {
    // The process id keeps parallel runs apart; the folder is removed once the viewer has opened
    // the file.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("model-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "generated.model.json").string();
    std::ofstream(path, std::ios::binary) << bench::generatedModel(kElements);
    bind_host_functions();
    lumora::viewer().openModel(path);
    std::filesystem::remove_all(dir);
    objects::modelInfo.setPluginId(1);
    objects::modelInfo.reset();
  }
};

Model& model() {
  // Built on the first call, before either benchmark's timed loop, and shared by both afterwards.
  static Model m;
  return m;
}

void BM_PropertiesAndColumnValues(benchmark::State& state) {
  model();
  exporter::Column width;
  width.name = u"Width";
  predicate::Selector all;
  for (auto _ : state) {
    lumora::viewer().clearCalls();
    objects::PropertyMap props;
    // Collects over every object id into a fresh map, so the counter reflects this iteration only.
    objects::modelInfo.collectProperties(objects::modelInfo.objectIds, props);
    cache::Values values;
    const objects::Values* v = values.get(width, all);
    benchmark::DoNotOptimize(v);
    state.counters["properties"] = static_cast<double>(props.size());
    state.counters["values"] = static_cast<double>(v->values.size());
  }
  state.counters["elements"] = kElements;
}
BENCHMARK(BM_PropertiesAndColumnValues)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColumnValues(benchmark::State& state) {
  model();
  exporter::Column fire;
  fire.name = u"FireRating";
  predicate::Selector all;
  for (auto _ : state) {
    lumora::viewer().clearCalls();
    cache::Values values;
    benchmark::DoNotOptimize(values.get(fire, all));
  }
}
BENCHMARK(BM_ColumnValues)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
