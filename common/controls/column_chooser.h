// The column chooser of a column grid: the grid's columns in their current order with a shown,
// hidden or locked state each, moves up and down, the default layout and the align column's
// check box. Every change applies to the grid at once.
// The list here is the dialog's content; the form that shows it needs the platform's list view.
#pragma once
#include <System.hpp>

#include <vector>

class MX_column_grid;

class Tdlg_cols {
 public:
  struct Item {
    int gridCol;
    String caption;
    int state;  // 1 shown, 0 hidden, 3 shown and locked, 2 hidden and locked
  };
  struct CheckBox {
    bool enabled = false;
    bool checked = false;
    String caption;
  };

  explicit Tdlg_cols(MX_column_grid* grid) : grid(grid) {}

  // A press and release on an item's state picture: toggles an unlocked item and shows or
  // hides its grid column.
  void clickState(int index);
  void moveUp();
  void moveDown();
  void defaults();
  bool grey(int index) const { return index >= 0 && index < static_cast<int>(items.size()) && items[index].state > 1; }

  MX_column_grid* grid;
  std::vector<Item> items;
  int selected = 1;
  CheckBox btn_dolicz;
  String caption;
};
