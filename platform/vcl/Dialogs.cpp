#include "Dialogs.hpp"

#include <winsim.h>

bool TOpenDialog::Execute() {
  auto answer = winsim::takeAnswer(answerKind());
  winsim::Shown s;
  s.kind = answerKind();
  s.caption = Title.str();
  s.text = FileName.str();
  s.flags = FilterIndex;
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
