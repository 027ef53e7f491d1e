// Short 8-bit strings taken from controls.
#include <Controls.hpp>
#include <StdCtrls.hpp>

#include "common/base/buffers.h"

// A null control reads as an empty text; the text goes to the ANSI code page through assignWide.
MxStr& MxStr::assignControlText(const TControl* control) {
  return assignWide(control ? control->Text.get().c_str() : u"");
}

MxStr& MxStr::assignLinesText(const TCustomMemo* control) {
  return assignWide(control ? control->Lines->Text.get().c_str() : u"");
}
