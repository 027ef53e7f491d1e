/*
 * Carries out an editor's side of the grid link: it moves the control into the grid, keeps the key
 * that ends the editing, asks the grid to take the focus, and on exit hands the kept key and shift
 * state to the grid.
 */
#include "common/controls/grid_capability.h"

#include <Forms.hpp>
#include <StdCtrls.hpp>

bool MX_grid_capability::BeepOnEnter = false;

MX_grid_capability::~MX_grid_capability() {
  // The grid forgets the editor here, so it keeps no pointer to a destroyed control.
  if (grid) grid->removeEditor(control);
}

void MX_grid_capability::remove_Ctl3D(TWinControl* c) {
  if (auto* e = dynamic_cast<TCustomEdit*>(c)) e->Ctl3D = false;
}

void MX_grid_capability::set_grid(MX_grid_host* host) {
  grid = host;
  if (!host) return;
  TWinControl* g = host->gridControl();
  // A drop-down list cannot live inside the grid: a platform combo box goes beside it.
  control->Parent = dynamic_cast<TCustomComboBox*>(control) && g->Parent.get() ? g->Parent.get() : g;
  remove_Ctl3D(control);
  if (auto* m = dynamic_cast<TCustomMemo*>(control)) m->ScrollBars = ssNone;
  control->TabStop = false;
}

bool MX_grid_capability::key_down(WORD& k, TShiftState s) {
  if (!grid) return false;
  switch (k) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_UP:
    case VK_DOWN:
      key = k;
      shift = s;
      // Posting rather than sending lets the key handling finish before the grid takes the focus,
      // and that focus change then leads to do_exit.
      PostMessageW(grid->gridControl()->Handle, WM_MX_GRID_FOCUS, 0, 0);
      return true;
    default:
      key = 0;
      return false;
  }
}

void MX_grid_capability::key_press(char16_t& k) {
  if (!grid || k != VK_RETURN) return;
  k = 0;
  if (BeepOnEnter) MessageBeep(0);
}

void MX_grid_capability::do_exit() {
  if (!grid) return;
  control->Visible = false;
  // The kept key is cleared before the grid is told, so a later exit by other means reports 0.
  WORD k = key;
  key = 0;
  grid->editorExit(control, k, shift);
}
