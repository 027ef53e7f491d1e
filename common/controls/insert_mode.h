// The insert/overwrite mode of the library's edits, set for a whole form at once.
#pragma once
#include <Controls.hpp>

// Implemented by the library's edit controls whose typing follows an insert mode.
class MX_InsertModeTarget {
 public:
  virtual ~MX_InsertModeTarget() = default;
  virtual void setInsertMode(bool insert) = 0;
};

// Walks the control's children and their children and sets the insert mode of every library
// edit found; other controls are left alone.
void setInsertModeAll(TWinControl* control, bool mode);
