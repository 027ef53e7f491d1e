// The link between an editor control of the library and the editors grid that hosts it: the
// editor's key and exit handling ask it whether a key ends the cell editing and hand the exit to
// the grid.
#pragma once
#include <Controls.hpp>

// What an editor needs of its hosting grid; the editors grid implements it.
class MX_grid_host {
 public:
  virtual ~MX_grid_host() = default;
  // The grid's window.
  virtual TWinControl* gridControl() = 0;
  // The editor is destroyed: the grid forgets it.
  virtual void removeEditor(TWinControl* editor) = 0;
  // The editor was left with the key (0: by other means) and its shift state: the grid takes
  // over (its last key, the editor's exit, the row height and, for Up and Down, the move).
  virtual void editorExit(TWinControl* editor, WORD key, TShiftState shift) = 0;
  // The editor's text grew or shrank: the height of the current row follows.
  virtual void updateRowHeight() = 0;
};

// The private message that makes a grid take the focus back from its editor.
constexpr UINT WM_MX_GRID_FOCUS = WM_USER + 100;

class MX_grid_capability {
 public:
  explicit MX_grid_capability(TWinControl* control) : control(control) {}
  ~MX_grid_capability();
  MX_grid_capability(const MX_grid_capability&) = delete;
  MX_grid_capability& operator=(const MX_grid_capability&) = delete;

  // Binds (the control moves into the grid, loses its 3-D border, its scroll bars and its tab
  // stop) or, with none, unbinds.
  void set_grid(MX_grid_host* host);
  bool bound() const { return grid != nullptr; }
  // Switches off the 3-D border of an edit or memo.
  static void remove_Ctl3D(TWinControl* control);
  // True when the key ends the editing: Tab, Enter, Escape, Up and Down are remembered with the
  // shift state and the grid is asked to take the focus; any other key clears what was kept.
  bool key_down(WORD& key, TShiftState shift);
  // Swallows Enter (with a beep when BeepOnEnter).
  void key_press(char16_t& key);
  // The editor's exit: when bound, the control is hidden and the grid takes over.
  void do_exit();

  MX_grid_host* grid = nullptr;
  TWinControl* control;
  WORD key = 0;
  TShiftState shift;
  static bool BeepOnEnter;
};
