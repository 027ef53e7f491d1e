/*
 * Runs the file and colour dialogs without a window. Each Execute takes the next scripted answer
 * for the dialog's kind, logs a winsim::Shown record of what it would show, and copies the
 * answer's text into the dialog's fields only on an IDOK answer. TSaveDialog reuses
 * TOpenDialog::Execute and differs only in answerKind.
 */
#include "Dialogs.hpp"

#include <winsim.h>

#include <algorithm>
#include <string>

bool TOpenDialog::Execute() { return Execute(nullptr); }

bool TOpenDialog::Execute(HWND ParentWnd) {
  auto answer = winsim::takeAnswer(answerKind());
  winsim::Shown s;
  s.kind = answerKind();
  s.caption = FileName.str();
  s.text = Filter.str();
  std::int64_t flags = 0;
  for (int o = ofReadOnly; o <= ofForceShowHidden; ++o)
    if (Options.Contains(static_cast<TOpenOption>(o))) flags |= std::int64_t(1) << o;
  s.flags = flags;
  s.owner = ParentWnd;
  s.scripted = answer.has_value();
  s.answer = answer ? answer->code : 0;
  winsim::logShown(s);
  if (!answer || answer->code != IDOK) return false;
  std::u16string name = answer->text;
  const std::size_t bar = name.rfind(u'|');
  if (bar != std::u16string::npos) {
    const std::u16string index = name.substr(bar + 1);
    // Only one to four digits count as an index: "a.txt|2" sets FilterIndex to 2 and keeps
    // "a.txt", while "a|b" stays whole as the name.
    if (!index.empty() && index.size() < 5 &&
        std::all_of(index.begin(), index.end(), [](char16_t ch) { return ch >= u'0' && ch <= u'9'; })) {
      FilterIndex = std::stoi(winsim::utf16ToUtf8(index));
      name.resize(bar);
    }
  }
  if (!name.empty()) FileName = UnicodeString(name);
  const std::u16string& f = FileName.str();
  std::size_t slash = f.find_last_of(u"\\/");
  std::size_t dot = f.find_last_of(u'.');
  if (!DefaultExt.IsEmpty() && (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)))
    FileName = FileName + u"." + DefaultExt;
  return true;
}

bool TColorDialog::Execute(HWND ParentWnd) {
  auto answer = winsim::takeAnswer("TColorDialog");
  winsim::Shown s;
  s.kind = "TColorDialog";
  s.text = IntToStr(static_cast<int>(Color)).str();
  s.owner = ParentWnd;
  s.scripted = answer.has_value();
  s.answer = answer ? answer->code : 0;
  winsim::logShown(s);
  if (!answer || answer->code != IDOK) return false;
  if (!answer->text.empty()) {
    const std::string t = winsim::utf16ToUtf8(answer->text);
    Color = static_cast<TColor>(std::stoul(t, nullptr, 0));
  }
  return true;
}
