#include "Dialogs.hpp"

#include <winsim.h>

bool TSaveDialog::Execute() { return Execute(nullptr); }

bool TSaveDialog::Execute(HWND ParentWnd) {
  winsim::Shown s;
  s.kind = "TSaveDialog";
  s.caption = FileName.str();
  s.text = Filter.str();
  std::int64_t flags = 0;
  for (int o = ofReadOnly; o <= ofFileMustExist; ++o)
    if (Options.Contains(static_cast<TOpenOption>(o))) flags |= std::int64_t(1) << o;
  s.flags = flags;
  s.owner = ParentWnd;
  auto answer = winsim::takeAnswer("TSaveDialog");
  const bool ok = answer && answer->code == 1 && !answer->text.empty();
  s.scripted = answer.has_value();
  s.answer = ok ? 1 : 0;
  if (ok) {
    std::u16string name = answer->text;
    // The default extension goes on a name that has none.
    const std::size_t slash = name.find_last_of(u"\\/");
    const std::size_t dot = name.find_last_of(u'.');
    if (!DefaultExt.IsEmpty() && (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)))
      name += u"." + DefaultExt.str();
    FileName = name;
  }
  winsim::logShown(std::move(s));
  return ok;
}
