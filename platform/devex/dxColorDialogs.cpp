/*
 * Logs what the colour dialog shows and takes a scripted answer. The colour is written as 8 hex
 * digits, followed by the custom colours, all joined by '|'.
 */
#include "dxColorDialogs.hpp"

#include <cstdio>

#include <winsim.h>

TdxColorDialog::TdxColorDialog(TComponent* AOwner)
    : TComponent(AOwner), customColors_(new TStringList), options_(new TdxColorDialogOptions) {}

TdxColorDialog::~TdxColorDialog() {
  delete options_;
  delete customColors_;
}

namespace {
std::u16string hex(TdxAlphaColor c) {
  char b[12];
  std::snprintf(b, sizeof b, "%08X", static_cast<unsigned>(c));
  return winsim::utf8ToUtf16(b);
}

bool parseHex(const std::u16string& s, TdxAlphaColor& out) {
  // Only exactly eight hex digits, in either case, are accepted; anything else leaves out
  // unchanged.
  if (s.size() != 8) return false;
  TdxAlphaColor v = 0;
  for (char16_t ch : s) {
    int d = ch >= u'0' && ch <= u'9' ? ch - u'0' : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10 : ch >= u'a' && ch <= u'f' ? ch - u'a' + 10 : -1;
    if (d < 0) return false;
    v = (v << 4) | static_cast<TdxAlphaColor>(d);
  }
  out = v;
  return true;
}
}  // namespace

bool TdxColorDialog::Execute(HWND ParentWnd) {
  winsim::Shown s;
  s.kind = "TdxColorDialog";
  s.caption = u"TdxColorDialog";
  s.text = hex(color_);
  for (int i = 0; i < customColors_->Count; ++i) s.text += u"|" + customColors_->Get(i).str();
  s.owner = ParentWnd;
  auto answer = winsim::takeAnswer("TdxColorDialog");
  bool ok = false;
  // Only answer code 1 with a valid colour field counts. For example, "FF00FF00|A|B" sets the
  // colour and makes A and B the custom colours.
  if (answer && answer->code == 1) {
    std::u16string t = answer->text;
    auto bar = t.find(u'|');
    TdxAlphaColor c = color_;
    if (parseHex(t.substr(0, bar), c)) {
      ok = true;
      color_ = c;
      // An answer with no '|' keeps the existing custom colours. Entries are not checked, and a
      // trailing '|' adds an empty one.
      if (bar != std::u16string::npos) {
        customColors_->Clear();
        std::u16string rest = t.substr(bar + 1);
        std::size_t from = 0;
        while (true) {
          auto next = rest.find(u'|', from);
          customColors_->Add(UnicodeString(rest.substr(from, next == std::u16string::npos ? std::u16string::npos : next - from)));
          if (next == std::u16string::npos) break;
          from = next + 1;
        }
      }
    }
  }
  // A refused or missing answer is logged as 2 and leaves the colour unchanged.
  s.answer = ok ? 1 : 2;
  s.scripted = answer.has_value();
  winsim::logShown(s);
  return ok;
}
