/*
 * Sets the insert mode of every descendant that implements MX_InsertModeTarget, recursing into
 * windowed children; a null root does nothing.
 */
#include "common/controls/insert_mode.h"

void setInsertModeAll(TWinControl* control, bool mode) {
  if (!control) return;
  for (int i = 0; i < control->ControlCount; ++i) {
    TControl* c = control->Controls[i];
    if (auto* t = dynamic_cast<MX_InsertModeTarget*>(c)) t->setInsertMode(mode);
    if (auto* w = dynamic_cast<TWinControl*>(c)) setInsertModeAll(w, mode);
  }
}
