// The model's property list and the distinct values of one column over a generated model of
// 100,000 elements, read through the simulated viewer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "lumora_sim.h"
#include "model/info.h"
#include "model/value_cache.h"
#include "exporter/column.h"
#include "selection/predicate.h"
#include "shell/viewer_functions.h"

namespace {

constexpr int kElements = 100000;

// Elements of six entities with two property sets of eight properties between them, numbers and
// texts that repeat, and two or three material layers.
std::string generatedModel() {
  std::string s = R"({"format": "lumora-model", "name": "Generated", "objects": [)";
  const char* entities[] = {"IfcWall", "IfcSlab", "IfcDoor", "IfcWindow", "IfcBeam", "IfcColumn"};
  char buf[1024];
  for (int i = 0; i < kElements; ++i) {
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id": %d, "entity": "%s", "name": "Element %d", "propertySets": [)"
                  R"({"name": "Pset_Common", "properties": [{"name": "Reference", "type": "text", "value": "R-%d"},)"
                  R"({"name": "IsExternal", "type": "boolean", "value": %s}, {"name": "FireRating", "type": "text", "value": "REI %d"},)"
                  R"({"name": "ThermalTransmittance", "type": "real", "value": %.3f}]},)"
                  R"({"name": "Qto_Base", "properties": [{"name": "Width", "type": "real", "value": %.2f},)"
                  R"({"name": "Height", "type": "real", "value": 2.8}, {"name": "NetVolume", "type": "real", "value": %.4f},)"
                  R"({"name": "Count", "type": "integer", "value": %d}]}],)"
                  R"("materials": [{"name": "Material %d", "thickness": %.3f}, {"name": "Insulation", "thickness": 0.12}%s]})",
                  i ? "," : "", i + 10, entities[i % 6], i, i % 500, i % 3 ? "true" : "false", 30 * (i % 5),
                  0.1 + (i % 40) * 0.01, 0.1 + (i % 30) * 0.05, (i % 1000) * 0.0137, i % 17, i % 25, 0.01 * (i % 9 + 1),
                  i % 4 ? R"(, {"name": "Render", "thickness": 0.015})" : "");
    s += buf;
  }
  return s + "]}";
}

struct Model {
  Model() {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("model-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "generated.model.json").string();
    std::ofstream(path, std::ios::binary) << generatedModel();
    bind_host_functions();
    lumora::viewer().openModel(path);
    std::filesystem::remove_all(dir);
    objects::modelInfo.setPluginId(1);
    objects::modelInfo.reset();
  }
};

Model& model() {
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
