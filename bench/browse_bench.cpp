// The line browser with long lines: painting one 4 MB line of frame characters, and painting and
// scrolling a 50 MB report of long lines. A paint draws the characters in the window, so it
// should cost about what a short line costs. And the eager filling of a long report of short
// framed lines, which should cost about what the lazy one's reading of those lines does.
#include <benchmark/benchmark.h>

#include <Forms.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

#include <string>
#include <vector>

#include "common/controls/browse.h"

namespace {

struct Viewer {
  // `count` lines of `length` bytes: text with frame lines and corners between the words.
  Viewer(int count, int length) {
    vclsim::reset();
    winsim::reset();
    gdisim::setFixedMetricFonts(true);
    form = Construct<TForm>(Application);
    form->BorderStyle = bsNone;
    form->SetBounds(0, 0, 820, 620);
    b = new MX_browse(form);
    b->Parent = form;
    b->SetBounds(0, 0, 800, 600);
    std::string line(static_cast<std::size_t>(length), '\xC4');
    for (int i = 0; i + 8 < length; i += 16) {
      line.replace(static_cast<std::size_t>(i), 6, "word 1");
      line[static_cast<std::size_t>(i) + 7] = '\xC5';
    }
    b->GetTextLine = [line, count](TObject*, int row, AnsiString& text, void*) {
      if (row >= count) return false;
      text = AnsiString(line);
      return true;
    };
    b->fill(nullptr, 0);
    form->Show();
    vclsim::processMessages();
  }
  ~Viewer() {
    vclsim::reset();
    winsim::reset();
  }
  void paint() {
    MX_browse::reset_draw_state();
    vclsim::paintToBitmap(b, &picture);
  }
  TForm* form = nullptr;
  MX_browse* b = nullptr;
  TBitmap picture;
};

void BM_BrowsePaintOneLongLine(benchmark::State& state) {
  Viewer v(1, static_cast<int>(state.range(0)));
  for (auto _ : state) v.paint();
}
BENCHMARK(BM_BrowsePaintOneLongLine)->Arg(100)->Arg(4000000)->Unit(benchmark::kMillisecond);

// 100 lines of 500,000 bytes: 50 MB. A paint, and a step right followed by its paint.
void BM_BrowsePaintLongLines(benchmark::State& state) {
  Viewer v(100, static_cast<int>(state.range(0)));
  for (auto _ : state) v.paint();
}
BENCHMARK(BM_BrowsePaintLongLines)->Arg(1000)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_BrowseScrollLongLines(benchmark::State& state) {
  Viewer v(100, static_cast<int>(state.range(0)));
  int step = 1;
  for (auto _ : state) {
    v.b->LeftCol = v.b->LeftCol + step;
    step = -step;
    v.paint();
  }
}
BENCHMARK(BM_BrowseScrollLongLines)->Arg(1000)->Arg(500000)->Unit(benchmark::kMillisecond);

// n framed table lines read by fill (each line measured), against prepare and the reading of
// every line through read_line_data.
void BM_BrowseFill(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool eager = state.range(1) != 0;
  Viewer v(1, 100);
  const std::string line = "\xB3 Wall 1  \xB3   12.50 \xB3 m2   \xB3 Concrete C30/37  \xB3";
  v.b->GetTextLine = [&line, n](TObject*, int row, AnsiString& text, void*) {
    if (row >= n) return false;
    text = AnsiString(line);
    return true;
  };
  for (auto _ : state) {
    if (eager) {
      v.b->fill(nullptr, 0);
    } else {
      v.b->prepare(nullptr, static_cast<int>(line.size()), n);
      for (int r = 0; r < n; ++r) v.b->read_line_data(r);
    }
  }
  state.SetLabel(eager ? "fill" : "prepare and read every line");
}
BENCHMARK(BM_BrowseFill)->Args({2000000, 1})->Args({2000000, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
