#include "Dialogs.hpp"

#include <winsim.h>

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
  if (!answer || answer->code == 0) return false;
  FilterIndex = answer->code;
  if (!answer->text.empty()) FileName = UnicodeString(answer->text);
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
  if (!answer || answer->code == 0) return false;
  if (!answer->text.empty()) {
    const std::string t = winsim::utf16ToUtf8(answer->text);
    Color = static_cast<TColor>(std::stoul(t, nullptr, 0));
  }
  return true;
}
