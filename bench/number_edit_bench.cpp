// Leaving a number edit after a long text was pasted into it: the text is cleaned and its
// longest leading number read, which must grow linearly with the text's length, whether the
// text reads whole or not.
#include <benchmark/benchmark.h>

#include <Forms.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

#include <string>

#include "common/controls/edits.h"

namespace {

// A shown form with a number edit of no range and a line edit to leave it for.
struct Fixture {
  Fixture() {
    vclsim::reset();
    winsim::reset();
    gdisim::setFixedMetricFonts(true);
    form = Construct<TForm>(Application);
    form->BorderStyle = bsNone;
    form->SetBounds(0, 0, 300, 100);
    form->Show();
    number = new MX_number_edit(form);
    number->Parent = form;
    number->SetBounds(10, 10, 120, 21);
    number->SetCharRange(u"0123456789-.");
    next = new MX_line_edit(form);
    next->Parent = form;
    next->SetBounds(10, 40, 120, 21);
    vclsim::processMessages();
  }
  ~Fixture() {
    vclsim::reset();
    winsim::reset();
  }
  TForm* form = nullptr;
  MX_number_edit* number = nullptr;
  MX_line_edit* next = nullptr;
};

// n characters: "12-12-12-..." (only its first number reads) or n - 2 digits behind "0."
// (the whole text reads).
std::u16string pasted(std::size_t n, bool whole) {
  std::u16string t;
  t.reserve(n);
  if (whole) {
    t = u"0.";
    t.append(n - 2, u'7');
  } else {
    while (t.size() < n) t += u"12-";
    t.resize(n);
  }
  return t;
}

// The time is the leave's: the text is set again before each leave, untimed.
void BM_NumberEditLeave(benchmark::State& state) {
  Fixture f;
  const std::u16string text = pasted(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    state.PauseTiming();
    f.number->SetFocus();
    f.number->Text = UnicodeString(text);
    state.ResumeTiming();
    f.next->SetFocus();
  }
  benchmark::DoNotOptimize(f.number->get_value());
  state.SetComplexityN(state.range(0));
  state.SetLabel(state.range(1) ? "reads whole" : "only the leading number reads");
}
BENCHMARK(BM_NumberEditLeave)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({400000, 0})
    ->Args({400000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
