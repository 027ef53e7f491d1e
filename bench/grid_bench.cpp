// The grid family at size: painting the visible page, filling the rows of a tree, sorting them,
// and expanding every node. Painting a page must not depend on the row count; the others grow
// linearly with it.
#include <benchmark/benchmark.h>

#include <Forms.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/controls/tree_grid.h"
#include "heap_counter.h"

namespace {

struct Item : Smp_Node {
  explicit Item(int k) : key(k) {}
  int key;
};

const GRID_COLUMN kColumns[] = {
    {"sel", u"", u"", 20, false},
    {"name", u"Name", u"", 140, false},
    {"value", u"Value", u"", 80, false},
    {"unit", u"Unit", u"", 50, false},
};

// A shown form with a tree grid of four columns whose cells read their node's key.
struct Fixture {
  Fixture() {
    vclsim::reset();
    winsim::reset();
    gdisim::setFixedMetricFonts(true);
    form = Construct<TForm>(Application);
    form->BorderStyle = bsNone;
    form->SetBounds(0, 0, 420, 640);
    form->Show();
    grid = new MX_tree_grid(form);
    grid->Parent = form;
    grid->SetBounds(0, 0, 400, 600);
    grid->setAutoRowHeight(false);
    grid->OnCellData = [](TObject*, GridCellData& c) {
      if (!c.item) return;
      int k = static_cast<Item*>(c.item)->key;
      c.text = UnicodeString(std::to_string(c.colId == 1 ? k : k % 97).c_str());
    };
    INIT_GRID init{4, 2, -1, 1, 1, "bench", 1, false};
    grid->init_grid(&init, kColumns, nullptr, false);
    vclsim::processMessages();
  }
  ~Fixture() {
    grid->ClearRoots();
    vclsim::reset();
    winsim::reset();
  }
  // n nodes: top-level nodes with nine children each (all shown when expanded).
  void build(int n, bool expanded) {
    tree.clear();
    Item* top = nullptr;
    for (int i = 0; i < n; ++i) {
      int k = (i * 7919) % n;
      if (i % 10 == 0) {
        top = static_cast<Item*>(tree.addRoot(new Item(k)));
        top->setExpanded(expanded);
      } else {
        top->addLastChild(new Item(k));
      }
    }
  }
  TForm* form = nullptr;
  MX_tree_grid* grid = nullptr;
  Smp_Tree tree;
};

void BM_PaintVisiblePage(benchmark::State& state) {
  Fixture f;
  f.build(static_cast<int>(state.range(0)), true);
  f.grid->setRoot(f.tree.first);
  f.grid->setRow(f.grid->RowCount / 2);
  f.grid->SetCurrentRowVisible(true);
  TBitmap picture;
  for (auto _ : state) {
    vclsim::paintToBitmap(f.grid, &picture);
    benchmark::ClobberMemory();
  }
  state.counters["rows"] = f.grid->GetRowCount();
}
BENCHMARK(BM_PaintVisiblePage)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FillRows(benchmark::State& state) {
  Fixture f;
  f.build(static_cast<int>(state.range(0)), true);
  for (auto _ : state) {
    f.grid->setRoot(f.tree.first);
    benchmark::DoNotOptimize(f.grid->GetRowCount());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FillRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SortRows(benchmark::State& state) {
  Fixture f;
  int n = static_cast<int>(state.range(0));
  f.tree.clear();
  Item* root = static_cast<Item*>(f.tree.addRoot(new Item(0)));
  root->setExpanded(true);
  for (int i = 1; i < n; ++i) root->addLastChild(new Item((i * 7919) % n));
  f.grid->setRoot(root);
  f.grid->OnSortCol = [](TObject*, int, void* a, void* b) {
    int x = static_cast<Item*>(a)->key, y = static_cast<Item*>(b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
  };
  for (auto _ : state) {
    f.grid->sort(1);  // alternates the direction, so each pass reverses the order
    f.grid->ForceRedraw(true);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_SortRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The same sort from children in a new random order each time (the first sort of a column):
// the comparisons grow with n log n.
void BM_SortShuffledRows(benchmark::State& state) {
  Fixture f;
  int n = static_cast<int>(state.range(0));
  f.tree.clear();
  Item* root = static_cast<Item*>(f.tree.addRoot(new Item(0)));
  root->setExpanded(true);
  std::vector<Smp_Node*> children;
  for (int i = 1; i < n; ++i) children.push_back(root->addLastChild(new Item((i * 7919) % n)));
  f.grid->setRoot(root);
  f.grid->OnSortCol = [](TObject*, int, void* a, void* b) {
    int x = static_cast<Item*>(a)->key, y = static_cast<Item*>(b)->key;
    return x < y ? -1 : x > y ? 1 : 0;
  };
  std::mt19937 random(13);
  for (auto _ : state) {
    state.PauseTiming();
    std::shuffle(children.begin(), children.end(), random);
    f.tree.lockUpdate();
    for (Smp_Node* c : children) {
      c->unlink();
      root->addLastChild(c);
    }
    f.tree.unlockUpdate();
    state.ResumeTiming();
    f.grid->sort(1);
    f.grid->ForceRedraw(true);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_SortShuffledRows)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

void BM_ExpandAll(benchmark::State& state) {
  Fixture f;
  f.build(static_cast<int>(state.range(0)), false);
  f.grid->setRoot(f.tree.first);
  for (auto _ : state) {
    f.grid->change_all_state(true);
    state.PauseTiming();
    f.grid->change_all_state(false);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExpandAll)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// For reading the ratios above: no grid, only a walk along the sibling chain of n nodes of the
// same size, laid out in memory in chain order (arg 0) or scattered as after a sort (arg 1).
// What this walk costs at 100,000 against 10,000 is what memory alone adds on this machine.
void BM_ReferenceChainWalk(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  Smp_Tree tree;
  Smp_Node* root = tree.addRoot(new Item(0));
  std::vector<Smp_Node*> children;
  for (int i = 1; i < n; ++i) children.push_back(root->addLastChild(new Item(i)));
  if (state.range(1)) {
    std::shuffle(children.begin(), children.end(), std::mt19937(13));
    tree.lockUpdate();
    for (Smp_Node* c : children) {
      c->unlink();
      root->addLastChild(c);
    }
    tree.unlockUpdate();
  }
  for (auto _ : state) {
    long sum = 0;
    for (Smp_Node* c = root->firstChild; c; c = c->nextSibling) sum += static_cast<Item*>(c)->key;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReferenceChainWalk)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A grid of n rows written as a workbook as the user exports it: its time and the peak of the
// whole process's heap above what was in use before (the component's cells and libxlsxwriter's
// own work count), and the size of the file.
void BM_ExportToXls(benchmark::State& state) {
  Fixture f;
  f.build(static_cast<int>(state.range(0)), true);
  f.grid->setRoot(f.tree.first);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("grid-bench-" + std::to_string(::getpid()) + ".xlsx");
  const UnicodeString name(winsim::toWindowsPath(file.string()));
  double heap = 0;
  for (auto _ : state) {
    bench::HeapWindow window;
    const auto t0 = std::chrono::steady_clock::now();
    if (!f.grid->ExportToXls(name)) state.SkipWithError("the export failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    heap += static_cast<double>(window.peakBytes());
  }
  state.counters["rows"] = f.grid->GetRowCount();
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
  if (bench::heapCounted()) state.counters["heap_MB"] = heap / static_cast<double>(state.iterations()) / 1e6;
  std::filesystem::remove(file);
}
BENCHMARK(BM_ExportToXls)->Arg(200000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
