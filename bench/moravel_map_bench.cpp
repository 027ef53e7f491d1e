// Saving and loading an element data map of n entries ("Carbonetmap.xml").
#include <benchmark/benchmark.h>

#include "model/moravel_map.h"

namespace {

MoravelMap makeMap(int n) {
  MoravelMap map;
  DataRow row;
  row.elementClass = u"IfcWall";
  row.moravelClass = u"MC-000123";
  row.kvtl = u"KV.123.45678";
  row.uniclass = u"Pr_20_93_52_12345";
  row.description = u"Reinforced concrete wall, 250 mm";
  row.unitOfRef = 2;
  row.co2 = 0.0125;
  row.h2o = 0.75;
  row.energy = 120.5;
  row.budget = 45.25;
  row.userTexts = {u"Supplier 12", u"note", u"C30/37"};
  map.titles[0] = u"Supplier";
  map.titles[1] = u"Note";
  map.titles[2] = u"Code";
  for (int i = 0; i < n; ++i) {
    map.assign(1000000000000ull + static_cast<unsigned long long>(i) * 7, row);
    map.find(1000000000000ull + static_cast<unsigned long long>(i) * 7)->quantity = 1.5 + i;
  }
  return map;
}

void BM_SaveMoravelMap(benchmark::State& state) {
  MoravelMap map = makeMap(static_cast<int>(state.range(0)));
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TMemoryStream s;
    map.save(&s);
    bytes = s.GetSize();
  }
  state.SetComplexityN(state.range(0));
  state.counters["xml_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SaveMoravelMap)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_LoadMoravelMap(benchmark::State& state) {
  MoravelMap map = makeMap(static_cast<int>(state.range(0)));
  TMemoryStream s;
  map.save(&s);
  for (auto _ : state) {
    MoravelMap back;
    back.load(&s);
    benchmark::DoNotOptimize(back.entries.size());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadMoravelMap)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
