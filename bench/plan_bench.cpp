// The schedule chart: painting the visible window and scrolling a page, at 1,000 and 10,000
// rows, and painting a link whose lag marks its non-working days, at 100 and 10,000,000 days (also
// zoomed out to 1,000,000 days a unit). Each should cost the same at either size. A paint of each
// scale, and of a bar over the whole range, zoomed out to 1,000,000 days a unit costs what the
// pixel columns need, as at 1, 7 or 30 days a unit.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <Forms.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

#include "common/controls/plan.h"

namespace {

struct Chart {
  explicit Chart(int rows) {
    vclsim::reset();
    winsim::reset();
    gdisim::setFixedMetricFonts(true);
    form = Construct<TForm>(Application);
    form->SetBounds(0, 0, 1000, 700);
    plan = new MX::TPlan(form);
    plan->Parent = form;
    plan->SetBounds(0, 0, 980, 680);
    for (const char16_t* c : {u"Id", u"Name", u"Days"}) {
      MX::TColumn* col = plan->Columns->Add();
      col->Caption = c;
      col->Width = 80;
    }
    plan->setDayRange(0, 400);
    for (int i = 0; i < rows; ++i) {
      auto* n = new Smp_Node_Ex;
      n->key = i + 1;
      tree.addRoot(n);
    }
    tree.recount();
    plan->OnGetWorks = [](TObject*, MX::TRow* row) {
      MX::TWork w;
      w.start = row->index % 50;
      w.end = w.start + 5 + row->index % 7;
      w.color = clBlue;
      w.key = row->index;
      row->works.push_back(w);
    };
    plan->OnCellSetData = [](TObject*, MX::TCell& cell) { cell.text = IntToStr(cell.row->index); };
    plan->setRootNode(static_cast<Smp_Node_Ex*>(tree.first));
    form->Show();
    vclsim::processMessages();
  }
  ~Chart() {
    vclsim::reset();
    winsim::reset();
  }
  Smp_Tree tree;
  TForm* form = nullptr;
  MX::TPlan* plan = nullptr;
};

void BM_PaintVisibleWindow(benchmark::State& state) {
  Chart c(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    c.plan->paintBitmap();
    benchmark::DoNotOptimize(c.plan->bitmap());
  }
}
BENCHMARK(BM_PaintVisibleWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ScrollAPage(benchmark::State& state) {
  Chart c(static_cast<int>(state.range(0)));
  int dir = SB_PAGEDOWN;
  for (auto _ : state) {
    c.plan->rows().range.scroll(dir, 0);
    dir = dir == SB_PAGEDOWN ? SB_PAGEUP : SB_PAGEDOWN;
    c.plan->Update();
    vclsim::processMessages();
  }
}
BENCHMARK(BM_ScrollAPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PaintALongLagMarkingNonWorkingDays(benchmark::State& state) {
  Chart c(20);
  const int lag = static_cast<int>(state.range(0));
  c.plan->setScale(1, static_cast<int>(state.range(1)), 19);
  c.plan->OnGetLinks = [lag](TObject* s, MX::TLinks& links) {
    auto* p = static_cast<MX::TPlan*>(s);
    auto* l = new MX::TLink;
    l->first = {MX::ltStop, 3, 0, &p->rows().at(0)->works[0]};
    l->second = {MX::ltStart, 3 + lag, 1, &p->rows().at(1)->works[0]};
    l->lag = lag;
    l->markNonWorkingDays = true;
    links.push_back(l);
  };
  c.plan->setRootNode(static_cast<Smp_Node_Ex*>(c.tree.first));
  for (auto _ : state) {
    c.plan->paintBitmap();
    benchmark::DoNotOptimize(c.plan->bitmap());
  }
}
BENCHMARK(BM_PaintALongLagMarkingNonWorkingDays)
    ->ArgNames({"lag", "daysPerUnit"})
    ->Args({100, 1})
    ->Args({10000000, 1})
    ->Args({10000000, 1000000})
    ->Unit(benchmark::kMillisecond);

// One bar over the whole day range on the day scale: its fill costs the pixel columns it covers.
void BM_PaintALongBarZoomedOut(benchmark::State& state) {
  Chart c(20);
  c.plan->OnGetWorks = [](TObject*, MX::TRow* row) {
    MX::TWork w;
    w.start = 0;
    w.end = row->index == 0 ? 2000000000 : 5;
    w.color = clBlue;
    row->works.push_back(w);
  };
  c.plan->setDayRange(0, 2000000000);
  c.plan->setScale(1, static_cast<int>(state.range(0)), 19);
  c.plan->setRootNode(static_cast<Smp_Node_Ex*>(c.tree.first));
  c.plan->days().setPosition(1000);
  for (auto _ : state) {
    c.plan->paintBitmap();
    benchmark::DoNotOptimize(c.plan->bitmap());
  }
}
BENCHMARK(BM_PaintALongBarZoomedOut)->ArgName("daysPerUnit")->Arg(1)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PaintZoomedOutScale(benchmark::State& state) {
  Chart c(20);
  const int kind = static_cast<int>(state.range(0)), daysPerUnit = static_cast<int>(state.range(1));
  c.plan->setDayRange(0, 2000000000);
  c.plan->setScale(kind, daysPerUnit, 19);
  c.plan->days().setPosition(1000);
  for (auto _ : state) {
    c.plan->paintBitmap();
    benchmark::DoNotOptimize(c.plan->bitmap());
  }
}
BENCHMARK(BM_PaintZoomedOutScale)
    ->ArgNames({"kind", "daysPerUnit"})
    ->Args({1, 1})
    ->Args({1, 1000000})
    ->Args({2, 7})
    ->Args({2, 1000000})
    ->Args({3, 30})
    ->Args({3, 1000000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
