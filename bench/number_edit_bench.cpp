// Leaving a number edit after a long text was pasted into it: the text is cleaned and its number
// read, which must grow linearly with the text's length, whether the text reads whole, only its
// leading number reads (a whole-number edit keeps what stands before the separator), or it is no
// number at all and is refused with a message (whose modal loop paints the edit's text).
#include <benchmark/benchmark.h>

#include <Forms.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

#include <string>

#include "common/controls/edits.h"

namespace {

// A shown form with a number edit of no range, taking the given characters, and a line edit to
// leave it for.
struct Fixture {
  explicit Fixture(const char16_t* characters) {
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
    number->SetCharRange(characters);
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

enum Kind { leading, whole, refused };
const char* const kLabels[] = {"only the leading number reads", "reads whole", "no number: refused with a message"};

// n characters: "12.12-12-..." for an edit of whole numbers (only the 12 before the separator
// reads), n - 2 digits behind "0." (the whole text reads), or "12-12-12-..." (no number: the rest
// after the first 12 would change it).
std::u16string pasted(std::size_t n, Kind kind) {
  std::u16string t;
  t.reserve(n);
  if (kind == whole) {
    t = u"0.";
    t.append(n - 2, u'7');
  } else {
    if (kind == leading) t = u"12.";
    while (t.size() < n) t += u"12-";
    t.resize(n);
  }
  return t;
}

// The time is the leave's: the text is set again before each leave, untimed.
void BM_NumberEditLeave(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(1));
  Fixture f(kind == leading ? u"0123456789-" : u"0123456789-.");
  const std::u16string text = pasted(static_cast<std::size_t>(state.range(0)), kind);
  for (auto _ : state) {
    state.PauseTiming();
    f.number->SetFocus();
    f.number->Text = UnicodeString(text);
    state.ResumeTiming();
    f.next->SetFocus();
  }
  // What the last leave did: the focus went on, with 12 read where only that reads, or the text
  // was refused and the focus stayed.
  const bool left = f.next->Focused();
  if (left == (kind == refused) || (kind == leading && f.number->get_value() != 12))
    state.SkipWithError("the leave did not do what its label says");
  benchmark::DoNotOptimize(f.number->get_value());
  state.SetComplexityN(state.range(0));
  state.SetLabel(kLabels[kind]);
}
BENCHMARK(BM_NumberEditLeave)
    ->Args({10000, leading})
    ->Args({100000, leading})
    ->Args({400000, leading})
    ->Args({400000, whole})
    ->Args({400000, refused})
    ->Unit(benchmark::kMillisecond);

}  // namespace
