// Enter in a control of the library that no grid hosts moves the focus on.
#pragma once
#include <Controls.hpp>

// Moves the focus from the control to the next control of its form's tab order (wrapping) that
// is a tab stop, can take the focus, is visible and is enabled; nothing when there is none or
// the control is not in the list.
void mx_select_next(TWinControl* control);
