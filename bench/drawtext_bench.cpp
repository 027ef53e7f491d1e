// Measuring wrapped text as a grid cell does: DrawTextW with DT_WORDBREAK | DT_CALCRECT over
// 1,000, 10,000 and 40,000 characters of words, in a cell 200 pixels wide and in one wide
// enough to hold the whole text on a line. The cost should grow with the length, no faster.
#include <benchmark/benchmark.h>

#include <string>

#include <gdisim.h>
#include <windows.h>

namespace {

std::u16string words(std::size_t n) {
  static const char16_t* const kWords[] = {u"concrete", u"C30/37", u"slab", u"with", u"recycled",
                                           u"aggregate", u"and", u"steel", u"reinforcement", u"of"};
  std::u16string s;
  for (std::size_t i = 0; s.size() < n; ++i) {
    if (!s.empty()) s += u' ';
    s += kWords[i % 10];
  }
  s.resize(n);
  return s;
}

void BM_DrawTextWordBreak(benchmark::State& state) {
  gdisim::setFixedMetricFonts(true);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 16, 16);
  HGDIOBJ old = SelectObject(dc, bmp);
  const std::u16string text = words(static_cast<std::size_t>(state.range(0)));
  const int width = static_cast<int>(state.range(1));
  int lines = 0;
  for (auto _ : state) {
    RECT r{0, 0, width, 16};
    lines = DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_WORDBREAK | DT_CALCRECT);
    benchmark::DoNotOptimize(r);
  }
  state.counters["height"] = lines;
  state.SetItemsProcessed(state.iterations() * state.range(0));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  gdisim::setFixedMetricFonts(false);
}

}  // namespace

BENCHMARK(BM_DrawTextWordBreak)
    ->ArgNames({"chars", "width"})
    ->ArgsProduct({{1000, 10000, 40000}, {200, 1000000}})
    ->Unit(benchmark::kMicrosecond);
