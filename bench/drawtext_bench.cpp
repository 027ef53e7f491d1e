// Measuring text as the grid cells do: DrawTextW with DT_WORDBREAK | DT_CALCRECT over 1,000,
// 10,000 and 40,000 characters of words, in a cell 200 pixels wide and in one wide enough to
// hold the whole text on a line; the same under DT_EDITCONTROL for one word without blanks;
// and one line shortened with DT_END_ELLIPSIS to 200 pixels. The cost should grow with the
// length, no faster.
#include <benchmark/benchmark.h>

#include <cstdint>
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

void measure(benchmark::State& state, const std::u16string& text, int width, UINT format) {
  gdisim::setFixedMetricFonts(true);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 16, 16);
  HGDIOBJ old = SelectObject(dc, bmp);
  int height = 0;
  for (auto _ : state) {
    RECT r{0, 0, width, 16};
    height = DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    benchmark::DoNotOptimize(r);
  }
  state.counters["height"] = height;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  gdisim::setFixedMetricFonts(false);
}

void BM_DrawTextWordBreak(benchmark::State& state) {
  measure(state, words(static_cast<std::size_t>(state.range(0))), static_cast<int>(state.range(1)), DT_WORDBREAK);
}

void BM_DrawTextEditControlLongWord(benchmark::State& state) {
  measure(state, std::u16string(static_cast<std::size_t>(state.range(0)), u'x'), 200, DT_WORDBREAK | DT_EDITCONTROL);
}

void BM_DrawTextEndEllipsis(benchmark::State& state) {
  measure(state, words(static_cast<std::size_t>(state.range(0))), 200, DT_SINGLELINE | DT_END_ELLIPSIS);
}

}  // namespace

BENCHMARK(BM_DrawTextWordBreak)
    ->ArgNames({"chars", "width"})
    ->ArgsProduct({{1000, 10000, 40000}, {200, 1000000}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTextEditControlLongWord)->ArgName("chars")->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTextEndEllipsis)->ArgName("chars")->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);
