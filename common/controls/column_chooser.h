// The column chooser of a column grid ("dlg_cols"): the grid's columns in their current order,
// each with a state picture (shown, hidden, or either and locked), buttons to move a column up or
// down and to restore the default layout, and a check box for the align column. Every change
// applies to the grid at once; MX_column_grid::executeColumnDialog runs it.
#pragma once
#include <ComCtrls.hpp>
#include <ImgList.hpp>
#include <StdCtrls.hpp>

#include "common/controls/form_bases.h"

class MX_column_grid;
class MX_Colors;
class MX_Panel;
class MX_image_button;

class Tdlg_cols : public TSizeForm {
 public:
  // State pictures of the list's items.
  enum State { stHidden = 0, stShown = 1, stHiddenLocked = 2, stShownLocked = 3 };

  explicit Tdlg_cols(MX_column_grid* grid);

  // Form colour GradientLo, every panel's bevel colours BorderHi and BorderLo.
  void applyColors(const MX_Colors* colors);
  // The selected item changes place with the one above (from item 2 on) or below (from item 1
  // to the last but one); the grid's columns are exchanged with their widths.
  void moveUp();
  void moveDown();
  // The grid's default layout, and the list filled again.
  void defaults();
  // A press and release on an unlocked item's state picture: shown and hidden swap, and the
  // grid column follows.
  void toggle(TListItem* item);

  MX_Panel* pnl_down;
  MX_Panel* pnl_down_buttons;
  TButton* btn_ok;
  MX_Panel* pnl_hline;
  MX_Panel* pnl_top;
  MX_Panel* bar_left;
  MX_image_button* btn_move_up;
  MX_image_button* btn_move_down;
  MX_image_button* btn_default;
  MX_Panel* MX_Panel1;
  MX_Panel* pnl_main;
  TListView* list;
  MX_Panel* pnl_check;
  TCheckBox* btn_dolicz;
  TImageList* images_cols;
  TImageList* images_checks;

  MX_column_grid* grid;
  // The item pressed on its state picture (for the click toggle).
  TListItem* pressedItem = nullptr;

 protected:
  // After the form's own showing: the height that shows every item, item 1 selected, the list
  // white.
  void DoShow() override;
  void exchange(int upper);
};
