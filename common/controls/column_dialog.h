// The column manager of the schedule chart: its columns in order with a shown or hidden state
// picture each (the first locked), moves up and down and the default order. Unlike the grids'
// chooser it changes the columns only when the user confirms (storeColumns). Also the pieces
// both column dialogs share: their pictures, panels and the state-picture click.
#pragma once
#include <ComCtrls.hpp>
#include <ImgList.hpp>
#include <StdCtrls.hpp>

#include "common/controls/form_bases.h"

class MX_Panel;
class MX_custom_button;

namespace MX {

class TColumn;
class TColumns;

namespace columnDialog {
// 13 x 13 state pictures: 0 hidden, 1 shown, 2 hidden and locked, 3 shown and locked.
void addCheckPictures(TCustomImageList* list);
// 16 x 16 button pictures at the given indexes (the others blank): the default layout, move up
// and move down.
void addButtonPictures(TCustomImageList* list, int defaultIndex, int upIndex, int downIndex);
// A panel without bevels or caption.
MX_Panel* addPanel(TComponent* owner, TWinControl* parent, TAlign align, const char16_t* name, int size);
// A 2-pixel lowered line.
MX_Panel* addLine(TComponent* owner, TWinControl* parent, TAlign align, const char16_t* name);
// Names the 28-pixel button, gives it its hint and stacks it at the top of the parent, below the
// ones placed before.
void stackButton(TControl* button, TWinControl* parent, const char16_t* name, const UnicodeString& hint);
MX_custom_button* addButton(TComponent* owner, TWinControl* parent, const char16_t* name, int imageIndex,
                            const UnicodeString& hint);
// The report-style list of both dialogs: column 0 fixed 25 pixels wide, column 1 sized to the
// rest; locked items (state above 1) drawn grey.
TListView* addList(TComponent* owner, TWinControl* parent, const UnicodeString& nameCaption);
// Follows a left press and release on the same item's unlocked state picture: `pressed` keeps
// the item between them; answers the item to toggle on the release, else null.
TListItem* statePress(TListView* list, TListItem*& pressed, TMouseButton button, int x, int y);
TListItem* stateRelease(TListView* list, TListItem*& pressed, TMouseButton button, int x, int y);
// A caption on one line (line feeds become blanks).
UnicodeString oneLine(UnicodeString text);
}  // namespace columnDialog

class TColumnDialog : public TSizeForm {
 public:
  TColumnDialog();

  // The up, down and default buttons' pictures (indexes 2, 3 and 4) and the list's state
  // pictures; without them the dialog's own are used.
  void setButtonImages(TCustomImageList* images);
  void setCheckImages(TCustomImageList* images);
  void loadColumns(TColumns* columns);
  // Modal; true when closed with OK.
  bool execute();
  // Order and visibility of the items written back into the columns.
  void storeColumns();

  // A state click on an unlocked item: shown and hidden swap, and the item of the column the
  // clicked one links to follows.
  void toggle(TListItem* item);
  void moveUp();
  void moveDown();
  // Creation order, every column shown, the first item locked; each column's width recomputed.
  void defaults();
  void updateLook() override;

  TColumn* columnOf(TListItem* item) const { return static_cast<TColumn*>(item->Data.get()); }

  MX_Panel* pnl_bottom;
  MX_Panel* pnl_buttons;
  TButton* btn_ok;
  TButton* btn_cancel;
  MX_Panel* pnl_line;
  MX_Panel* pnl_right;
  MX_custom_button* btn_up;
  MX_custom_button* btn_down;
  MX_custom_button* btn_separator;
  MX_custom_button* btn_default;
  MX_Panel* pnl_vline;
  MX_Panel* pnl_client;
  TListView* list;
  TImageList* buttonImages;
  TImageList* checkImages;
  TListItem* pressedItem = nullptr;

 private:
  void updateButtons();
  // Deletes the selected item and inserts it again at `to`, selected.
  void moveSelected(int to);
  TColumns* columns_ = nullptr;
};

}  // namespace MX
