// Saving and loading an element data map of n entries ("Carbonetmap.xml"), beside pugixml
// parsing and serialising the same bytes, and the memory a loaded map takes.
//
// The pugixml benchmarks run first; the map's benchmarks of the same size then report their best
// time over pugixml's best as "x_pugixml". Times are the thread's processor time (the system's
// time filling fresh pages included), so that other work on the machine counts little. Each
// benchmark runs warm (memory that earlier iterations gave back is at hand) and cold ("Cold":
// every iteration starts with the freed memory given back to the system, as in a process that
// opens one project).
//
// Two floors stand beside them: the map filled and written straight through pugixml's tree with
// no document layer ("BM_LoadFloor", "BM_SaveFloor"), and pugixml's walk over the whole tree that
// the document's nesting check makes ("BM_NestingWalk"), each as a multiple of pugixml's own.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <tuple>
#include <string>

#include "model/moravel_map.h"
#include "model/units.h"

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

// The same map filled straight from pugixml's tree, with no document layer at all: attributes
// and children taken by position (the file's own order), ASCII values widened, numbers read by
// from_chars. What the map's own data costs above pugixml's parse; the document's nesting check
// is left out here and measured on its own below.
String asciiText(const char* p) {
  const std::size_t n = std::strlen(p);
  return String(std::u16string(p, p + n));
}

double number(const char* p) {
  double v = 0;
  std::from_chars(p, p + std::strlen(p), v);
  return v;
}

template <bool Cold>
void BM_LoadFloor(benchmark::State& state) {
  TMemoryStream s;
  fill(s, mapBytes(static_cast<int>(state.range(0))));
  BestTime t(state, Cold);
  std::size_t loaded = 0;
  for (auto _ : state) {
    t.start();
    pugi::xml_document doc;
    doc.load_buffer(s.GetMemory(), static_cast<std::size_t>(s.GetSize()), pugi::parse_default | pugi::parse_declaration);
    MoravelMap back;
    pugi::xml_node titles;
    for (pugi::xml_node f = doc.document_element().first_child(); f; f = f.next_sibling()) {
      const auto id = std::strtoull(f.first_attribute().value(), nullptr, 10);
      MoravelDataTab& e = back.entries.try_emplace(back.entries.end(), id)->second;
      pugi::xml_node n = f.first_child();
      pugi::xml_attribute a = n.first_attribute();
      auto next = [&a] {
        const char* v = a.value();
        a = a.next_attribute();
        return v;
      };
      e.sourceWorkbook = asciiText(next());
      e.quantity = number(next());
      e.quantityKind = static_cast<QuantityKind>(std::atoi(next()));
      e.elementClass = asciiText(next());
      e.moravelClass = asciiText(next());
      e.kvtl = asciiText(next());
      e.uniclass = asciiText(next());
      e.unitOfRef = unitOfRefFromText(asciiText(next()));
      e.co2 = number(next());
      e.h2o = number(next());
      e.energy = number(next());
      e.budget = number(next());
      pugi::xml_node c = n.first_child();
      e.description = asciiText(c.child_value());
      titles = c = c.next_sibling();
      c = c.next_sibling().next_sibling().next_sibling();
      e.userText1 = asciiText(c.child_value());
      e.userText2 = asciiText((c = c.next_sibling()).child_value());
      e.userText3 = asciiText((c = c.next_sibling()).child_value());
    }
    for (int i = 0; i < 3; ++i, titles = titles.next_sibling()) back.titles[i] = asciiText(titles.child_value());
    loaded = back.entries.size();
    t.stop();
  }
  if (loaded != static_cast<std::size_t>(state.range(0))) state.SkipWithError("the floor read a different map");
  t.report(kLoad, false);
}

// The same bytes written by building pugixml's tree straight from the map, with no document
// layer and no conversion beyond narrowing ASCII, and pugixml serialising it: what a save through
// a tree of pugixml costs at the least.
template <bool Cold>
void BM_SaveFloor(benchmark::State& state) {
  MoravelMap map = makeMap(static_cast<int>(state.range(0)));
  std::string written;
  BestTime t(state, Cold);
  for (auto _ : state) {
    t.start();
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("MoravelMap");
    root.append_attribute("mapMoravelcount").set_value(std::to_string(map.entries.size()).c_str());
    // The values are ASCII: narrowed into one buffer; numbers by to_chars (the same digits here).
    std::string buffer;
    auto narrow = [&buffer](const String& v) {
      buffer.assign(v.str().begin(), v.str().end());
      return buffer.c_str();
    };
    auto text = [&](pugi::xml_attribute a, const String& v) { a.set_value(narrow(v)); };
    auto num = [](pugi::xml_attribute a, double v) {
      char digits[32];
      *std::to_chars(digits, digits + sizeof digits - 1, v).ptr = 0;
      a.set_value(digits);
    };
    auto child = [&](pugi::xml_node n, const char* name, const String& v) {
      pugi::xml_node c = n.append_child(name);
      if (!v.IsEmpty()) c.append_child(pugi::node_pcdata).set_value(narrow(v));
    };
    for (const auto& [id, e] : map.entries) {
      pugi::xml_node f = root.append_child("FirstParam");
      f.append_attribute("OBJECT_ID").set_value(std::to_string(id).c_str());
      pugi::xml_node n = f.append_child("SecondParam");
      text(n.append_attribute("ExcelFileName"), e.sourceWorkbook);
      num(n.append_attribute("quantity"), e.quantity);
      n.append_attribute("unit").set_value(static_cast<int>(e.quantityKind));
      text(n.append_attribute("elementIFC"), e.elementClass);
      text(n.append_attribute("classMoravel"), e.moravelClass);
      text(n.append_attribute("KVTL"), e.kvtl);
      text(n.append_attribute("unicode"), e.uniclass);
      text(n.append_attribute("unitOfRef"), unitOfRefText(e.unitOfRef));
      num(n.append_attribute("CO2reference"), e.co2);
      num(n.append_attribute("H2Oreference"), e.h2o);
      num(n.append_attribute("energyReference"), e.energy);
      num(n.append_attribute("budgetReference"), e.budget);
      child(n, "Description", e.description);
      child(n, "userDefiniedColumn1", map.titles[0]);
      child(n, "userDefiniedColumn2", map.titles[1]);
      child(n, "userDefiniedColumn3", map.titles[2]);
      child(n, "userText1", e.userText1);
      child(n, "userText2", e.userText2);
      child(n, "userText3", e.userText3);
    }
    TMemoryStream out;
    static const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    out.WriteBuffer(kDeclaration, sizeof kDeclaration - 1);
    StreamWriter w(&out);
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    out.WriteBuffer("\r\n", 2);
    t.stop();
    written.assign(static_cast<const char*>(out.GetMemory()), static_cast<std::size_t>(out.GetSize()));
  }
  const std::string& saved = mapBytes(static_cast<int>(state.range(0)));
  if (written != saved) {
    std::size_t at = 0;
    while (at < written.size() && at < saved.size() && written[at] == saved[at]) ++at;
    std::fprintf(stderr, "at %zu of %zu/%zu: %d %d\n", at, written.size(), saved.size(), at < written.size() ? written[at] : -1, at < saved.size() ? saved[at] : -1);
    state.SkipWithError("the floor wrote other bytes");
  }
  t.report(kSave, false);
}

// pugixml walking a parsed tree of the map once, as the document's nesting check does.
void BM_NestingWalk(benchmark::State& state) {
  const std::string& bytes = mapBytes(static_cast<int>(state.range(0)));
  pugi::xml_document doc;
  doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration);
  struct Walker : pugi::xml_tree_walker {
    int deepest = 0;
    bool for_each(pugi::xml_node&) override {
      deepest = std::max(deepest, depth());
      return true;
    }
  };
  BestTime t(state, false);
  for (auto _ : state) {
    t.start();
    Walker w;
    doc.traverse(w);
    benchmark::DoNotOptimize(w.deepest);
    t.stop();
  }
  t.report(kLoad, false);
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
    MoravelMap::releaseMemory();  // the memory that the entries of the map made for the bytes left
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
BENCHMARK(BM_PugixmlParse<false>)->Name("BM_PugixmlParse")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSerialise<false>)->Name("BM_PugixmlSerialise")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParse<true>)->Name("BM_PugixmlParseCold")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlSerialise<true>)->Name("BM_PugixmlSerialiseCold")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMoravelMap<false>)->Name("BM_SaveMoravelMap")->Arg(25000)->Arg(50000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveFloor<false>)->Name("BM_SaveFloor")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloor<false>)->Name("BM_LoadFloor")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestingWalk)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMoravelMap<false>)->Name("BM_LoadMoravelMap")->Arg(25000)->Arg(50000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_SaveMoravelMap<true>)->Name("BM_SaveMoravelMapCold")->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMoravelMap<true>)->Name("BM_LoadMoravelMapCold")->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
