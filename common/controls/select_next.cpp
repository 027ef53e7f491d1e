/*
 * Moves the focus to the next control in the form's tab order after the given one, wrapping
 * around, that can take it.
 */
#include "common/controls/select_next.h"

#include <algorithm>
#include <vector>

#include <Forms.hpp>

void mx_select_next(TWinControl* control) {
  TCustomForm* form = GetParentForm(control);
  if (!form) return;
  std::vector<TWinControl*> list;
  form->GetTabOrderList(list);
  auto at = std::find(list.begin(), list.end(), control);
  if (at == list.end()) return;
  std::size_t start = static_cast<std::size_t>(at - list.begin());
  // k starts at 1, so the control itself is never chosen. The modulo wraps past the end of the
  // list.
  for (std::size_t k = 1; k < list.size(); ++k) {
    TWinControl* c = list[(start + k) % list.size()];
    if (c->TabStop && c->CanFocus() && c->Visible && c->Enabled) {
      c->SetFocus();
      return;
    }
  }
}
