// Saving and loading an element data map of n entries ("Carbonetmap.xml"), beside pugixml
// parsing and serialising the same bytes, and the memory a loaded map takes.
//
// The pugixml benchmarks run first; the map's benchmarks of the same size then report their best
// time over pugixml's best as "x_pugixml". Times are the thread's processor time (the system's
// time filling fresh pages included), so that other work on the machine counts little. Each
// benchmark runs warm (memory that earlier iterations gave back is at hand) and cold ("Cold":
// every iteration starts with the freed memory given back to the system, as in a process that
// opens one project).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <tuple>
#include <string>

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

// The saved bytes of a map of n entries, made once per size.
const std::string& mapBytes(int n) {
  static std::map<int, std::string> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  TMemoryStream s;
  makeMap(n).save(&s);
  std::string bytes(static_cast<const char*>(s.GetMemory()), static_cast<std::size_t>(s.GetSize()));
  return made.emplace(n, std::move(bytes)).first->second;
}

void fill(TMemoryStream& s, const std::string& bytes) {
  s.Clear();
  s.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

// Best seconds of an iteration, by kind, size and coldness: pugixml's, for the ratio.
std::map<std::tuple<int, int, bool>, double>& pugixmlBest() {
  static std::map<std::tuple<int, int, bool>, double> best;
  return best;
}
enum { kLoad, kSave };

long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The best processor time of an iteration, and the page faults (first touches of memory) of all,
// on average.
class BestTime {
 public:
  BestTime(benchmark::State& state, bool cold) : state_(state), cold_(cold), faults0_(minorFaults()) {}
  void start() {
    if (cold_) {
      state_.PauseTiming();
      malloc_trim(0);
      state_.ResumeTiming();
    }
    t0_ = threadSeconds();
  }
  void stop() { best_ = std::min(best_, threadSeconds() - t0_); }
  // The counters; pugixml's best is kept for the ratio, the map's is set beside it.
  void report(int kind, bool pugixml) {
    state_.counters["faults"] =
        benchmark::Counter(static_cast<double>(minorFaults() - faults0_), benchmark::Counter::kAvgIterations);
    state_.counters["best_ms"] = best_ * 1e3;
    const auto key = std::make_tuple(kind, static_cast<int>(state_.range(0)), cold_);
    if (pugixml) {
      pugixmlBest()[key] = best_;
      return;
    }
    auto it = pugixmlBest().find(key);
    if (it != pugixmlBest().end() && it->second > 0) state_.counters["x_pugixml"] = best_ / it->second;
  }

 private:
  benchmark::State& state_;
  bool cold_;
  long faults0_;
  double t0_ = 0;
  double best_ = std::numeric_limits<double>::infinity();
};

// pugixml parsing the bytes out of a stream, as the document does: a copy it parses in place.
template <bool Cold>
void BM_PugixmlParse(benchmark::State& state) {
  const std::string& bytes = mapBytes(static_cast<int>(state.range(0)));
  TMemoryStream s;
  fill(s, bytes);
  BestTime t(state, Cold);
  for (auto _ : state) {
    t.start();
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(s.GetMemory(), static_cast<std::size_t>(s.GetSize()),
                                               pugi::parse_default | pugi::parse_declaration);
    if (!r) state.SkipWithError("pugixml cannot parse the map");
    benchmark::DoNotOptimize(doc.first_child());
    t.stop();
  }
  t.report(kLoad, true);
  state.counters["xml_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

struct StreamWriter : pugi::xml_writer {
  explicit StreamWriter(TStream* s) : to(s) {}
  void write(const void* data, std::size_t size) override { to->WriteBuffer(data, static_cast<int>(size)); }
  TStream* to;
};

// pugixml writing a parsed tree of the same bytes into a stream, without indentation.
template <bool Cold>
void BM_PugixmlSerialise(benchmark::State& state) {
  const std::string& bytes = mapBytes(static_cast<int>(state.range(0)));
  pugi::xml_document doc;
  doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration);
  std::int64_t size = 0;
  BestTime t(state, Cold);
  for (auto _ : state) {
    t.start();
    TMemoryStream s;
    StreamWriter w(&s);
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    size = s.GetSize();
    t.stop();
  }
  t.report(kSave, true);
  state.counters["xml_MB"] = static_cast<double>(size) / 1e6;
}

template <bool Cold>
void BM_SaveMoravelMap(benchmark::State& state) {
  MoravelMap map = makeMap(static_cast<int>(state.range(0)));
  std::int64_t bytes = 0;
  BestTime t(state, Cold);
  for (auto _ : state) {
    t.start();
    TMemoryStream s;
    map.save(&s);
    bytes = s.GetSize();
    t.stop();
  }
  t.report(kSave, false);
  state.SetComplexityN(state.range(0));
  state.counters["xml_MB"] = static_cast<double>(bytes) / 1e6;
}

template <bool Cold>
void BM_LoadMoravelMap(benchmark::State& state) {
  TMemoryStream s;
  fill(s, mapBytes(static_cast<int>(state.range(0))));
  BestTime t(state, Cold);
  for (auto _ : state) {
    t.start();
    MoravelMap back;
    back.load(&s);
    benchmark::DoNotOptimize(back.entries.size());
    t.stop();
  }
  t.report(kLoad, false);
  state.SetComplexityN(state.range(0));
}

// Resident set and its peak, in bytes, from /proc/self/status.
std::int64_t statusBytes(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(f, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::stoll(line.substr(n + 1)) * 1024;
  return -1;
}

// Resets the peak resident set to the current one; false where the system does not let it.
bool resetPeak() {
  std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

std::int64_t heapBytes() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
}

// Memory per entry of a map loaded from a stream: "peak" while loading (the document and the
// map), "held" by the map afterwards; resident bytes, and the heap the map holds.
void BM_LoadedMapMemory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMemoryStream s;
  fill(s, mapBytes(n));
  double peak = 0, held = 0, heap = 0;
  for (auto _ : state) {
    malloc_trim(0);
    if (!resetPeak()) state.SkipWithError("the peak resident set cannot be reset here");
    const std::int64_t rss0 = statusBytes("VmRSS"), heap0 = heapBytes();
    auto* back = new MoravelMap;
    back->load(&s);
    peak = static_cast<double>(statusBytes("VmHWM") - rss0) / n;
    malloc_trim(0);  // what the document left free goes back first
    held = static_cast<double>(statusBytes("VmRSS") - rss0) / n;
    heap = static_cast<double>(heapBytes() - heap0) / n;
    benchmark::DoNotOptimize(back->entries.size());
    delete back;
  }
  state.counters["peak_B_per_entry"] = peak;
  state.counters["held_B_per_entry"] = held;
  state.counters["heap_B_per_entry"] = heap;
}

// Memory first, before the other benchmarks have grown the heap.
BENCHMARK(BM_LoadedMapMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse<false>)->Name("BM_PugixmlParse")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSerialise<false>)->Name("BM_PugixmlSerialise")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse<true>)->Name("BM_PugixmlParseCold")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSerialise<true>)->Name("BM_PugixmlSerialiseCold")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMoravelMap<false>)->Name("BM_SaveMoravelMap")->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadMoravelMap<false>)->Name("BM_LoadMoravelMap")->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveMoravelMap<true>)->Name("BM_SaveMoravelMapCold")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMoravelMap<true>)->Name("BM_LoadMoravelMapCold")->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
