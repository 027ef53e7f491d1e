/*
 * Builds the grid's column chooser in code and keeps the grid in step with every edit.
 * MX_column_grid::executeColumnDialog creates the form, fills its list through load_cols_to_list,
 * colours it and shows it modally. Each list item carries its grid column position in Data and a
 * State picture index, with 2 added for locked rows. Toggles, moves and the defaults button change
 * the grid at once. The align-column check box is read only after the dialog closes and the
 * columns are written to the configuration. The close event fires last, once the form is freed.
 */
#include "common/controls/column_chooser.h"

#include <commctrl.h>

#include <memory>

#include "common/base/localization.h"
#include "common/controls/buttons.h"
#include "common/controls/column_dialog.h"
#include "common/controls/column_grid.h"
#include "common/controls/panels.h"

using namespace MX::columnDialog;

namespace {
// Black or white, whichever reads on the colour.
TColor readableOn(TColor back) {
  // ColorToRGB turns system colours such as clBtnFace into plain RGB. A TColor keeps red in the
  // low byte and blue in the third.
  TColor c = ColorToRGB(back);
  int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // Weighted brightness times 1000, using weights 299, 587 and 114 against a midpoint of 128 ×
  // 1000. Pure blue gives 255 × 114 = 29070, under 128000, so white; yellow gives 255 × 886 =
  // 225930, so black.
  return r * 299 + g * 587 + b * 114 < 128000 ? clWhite : clBlack;
}
}  // namespace

Tdlg_cols::Tdlg_cols(MX_column_grid* grid) : grid(grid) {
  Name = u"dlg_cols";
  Caption = localizedText(loc::grid_choose_columns);
  // Only the system menu, with no minimize or maximize buttons.
  BorderIcons = TBorderIcons{biSystemMenu};
  Position = poMainFormCenter;
  Font->Name = u"Tahoma";
  // A negative height sets the character height in pixels, not points.
  Font->Height = -11;
  ClientWidth = 352;
  ClientHeight = 332;
  Constraints->MinWidth = 240;
  Constraints->MinHeight = 212;

  images_cols = new TImageList(this);
  images_cols->Name = u"images_cols";
  // Default picture 0, up arrow 1, down arrow 2: the indices the three side buttons use below.
  addButtonPictures(images_cols, 0, 1, 2);
  images_checks = new TImageList(this);
  images_checks->Name = u"images_checks";
  // Four pictures in State order: unchecked, checked, then both inactive for the locked states.
  addCheckPictures(images_checks);

  pnl_down = addPanel(this, this, alBottom, u"pnl_down", 33);
  pnl_down->BorderWidth = 4;
  pnl_down->Tag = 2;
  pnl_down_buttons = addPanel(this, pnl_down, alRight, u"pnl_down_buttons", 124);
  pnl_down_buttons->Tag = 2;
  btn_ok = new TButton(this);
  btn_ok->Name = u"btn_ok";
  btn_ok->Parent = pnl_down_buttons;
  // ClientWidth - 90 puts Close against the panel's right edge, and akRight keeps it there when
  // the panel is resized.
  btn_ok->SetBounds(pnl_down_buttons->ClientWidth - 90, 0, 90, 25);
  btn_ok->Anchors = TAnchors{akTop, akRight};
  btn_ok->Caption = localizedText(loc::common_close);
  // Cancel and Default are both set, so Esc and Enter each press the single Close button, which
  // returns mrOk.
  btn_ok->Cancel = true;
  btn_ok->Default = true;
  btn_ok->ModalResult = mrOk;
  pnl_hline = addLine(this, this, alBottom, u"pnl_hline");

  pnl_top = addPanel(this, this, alRight, u"pnl_top", 32);
  pnl_top->Tag = 1;
  bar_left = addPanel(this, pnl_top, alTop, u"bar_left", 96);
  bar_left->BorderWidth = 2;
  bar_left->Tag = -1;
  bar_left->ShowHint = true;
  // Push buttons, so that they take the focus in tab order after the list.
  auto button = [this](const char16_t* name, int image, const UnicodeString& hint) {
    auto* b = new MX_image_button(this);
    stackButton(b, bar_left, name, hint);
    b->ImageList = images_cols;
    b->ImageIndex = image;
    return b;
  };
  btn_move_up = button(u"btn_move_up", 1, localizedText(loc::grid_move_up));
  btn_move_down = button(u"btn_move_down", 2, localizedText(loc::grid_move_down));
  btn_default = button(u"btn_default", 0, localizedText(loc::grid_get_defaults));
  MX_Panel1 = addLine(this, this, alRight, u"MX_Panel1");

  pnl_main = addPanel(this, this, alClient, u"pnl_main", 0);
  pnl_main->BorderWidth = 4;
  pnl_check = addPanel(this, pnl_main, alBottom, u"pnl_check", 26);
  btn_dolicz = new TCheckBox(this);
  btn_dolicz->Name = u"btn_dolicz";
  btn_dolicz->Parent = pnl_check;
  // Spans the panel's width, and its anchors keep it stretched when the form is resized.
  btn_dolicz->SetBounds(0, 5, pnl_check->ClientWidth, 17);
  btn_dolicz->Anchors = TAnchors{akLeft, akTop, akRight};
  btn_dolicz->ParentColor = true;
  list = addList(this, pnl_main, localizedText(loc::common_name));
  list->StateImages = images_checks;
  // Locked rows (StateIndex 2 or 3) are drawn in grey.
  list->OnCustomDrawItem = [](TCustomListView* v, TListItem* item, TCustomDrawState, bool&) {
    if (item->StateIndex > 1) v->Canvas->Font->Color = clGray;
  };
  // A press only records the item; toggling waits for a release on the same unlocked item's state
  // picture.
  list->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
    statePress(list, pressedItem, b, x, y);
  };
  list->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
    if (TListItem* item = stateRelease(list, pressedItem, b, x, y)) toggle(item);
  };
  // Space toggles the focused item's check, as a list view with check boxes does.
  list->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) {
    if (key == VK_SPACE && shift.Empty()) {
      toggle(list->ItemFocused);
      // Consumed so the list view does not act on the key as well.
      key = 0;
    }
  };
  // The list, its check box, the buttons beside it, then Close.
  pnl_main->TabOrder = 0;
  pnl_top->TabOrder = 1;
  list->TabOrder = 0;
  // Focus starts in the list, so Space and the arrow keys work at once.
  ActiveControl = list;

  btn_move_up->OnClick = [this](TObject*) { moveUp(); };
  btn_move_down->OnClick = [this](TObject*) { moveDown(); };
  btn_default->OnClick = [this](TObject*) { defaults(); };
}

// A null palette leaves every colour as it was.
void Tdlg_cols::applyColors(const MX_Colors* colors) {
  if (!colors) return;
  Color = colors->getColor(MX_Colors::GradientLoIndex);
  // Every component the form owns is checked, and only MX_Panel ones get the bevel colours.
  for (int i = 0; i < ComponentCount; ++i)
    if (auto* p = dynamic_cast<MX_Panel*>(Components[i].get())) {
      p->ColorBorderHi = colors->getColor(MX_Colors::BorderHiIndex);
      p->ColorBorderLo = colors->getColor(MX_Colors::BorderLoIndex);
    }
  // The check box's caption lies on the form's colour.
  btn_dolicz->Font->Color = readableOn(Color);
}

void Tdlg_cols::DoShow() {
  TSizeForm::DoShow();
  RECT header{};
  // The header's window rectangle is in screen coordinates; only its top and bottom are used, as a
  // difference.
  GetWindowRect(ListView_GetHeader(list->Handle), &header);
  // The first item's bounds give the row height; an empty list falls back to the list's own
  // itemHeight().
  int itemHeight = list->Items->Count > 0 ? list->Items->Item[0]->DisplayRect(drBounds).Height() : list->itemHeight();
  // Header height, one row per item plus one spare row, then the bottom panel, both borders of
  // pnl_main and the check panel. With a 20 px header, 17 px rows, 10 items, 33, 2 × 4 and 26,
  // that is 20 + 187 + 33 + 8 + 26 = 274. The constraints still keep at least 212.
  ClientHeight = header.bottom + itemHeight * (list->Items->Count + 1) + pnl_down->Height + 2 * pnl_main->BorderWidth +
                 pnl_check->Height - header.top;
  // Starts on item 1, the first row that can be moved.
  if (list->Items->Count > 1) list->ItemIndex = 1;
  list->Color = clWhite;
}

void Tdlg_cols::toggle(TListItem* item) {
  // Locked rows and a null item are left alone.
  if (!item || item->StateIndex >= 2) return;
  // 0 becomes stShown and 1 becomes stHidden.
  item->StateIndex = item->StateIndex ? stHidden : stShown;
  // Data holds the grid position set by load_cols_to_list; get_col_id turns it into a column id.
  int id = grid->get_col_id(static_cast<int>(reinterpret_cast<intptr_t>(item->Data.get())));
  bool hidden = item->StateIndex == stHidden;
  // setColHidden is called only on a real change.
  if (grid->getColHidden(id) != hidden) grid->setColHidden(id, hidden);
}

// Swaps the grid columns at the positions the two rows hold, then swaps the rows' captions and
// states but not their Data. Each row therefore keeps its grid position, and that position now
// holds the other column.
void Tdlg_cols::exchange(int upper) {
  TListItem* a = list->Items->Item[upper];
  TListItem* b = list->Items->Item[upper + 1];
  grid->ExchangeColumns(static_cast<int>(reinterpret_cast<intptr_t>(a->Data.get())),
                        static_cast<int>(reinterpret_cast<intptr_t>(b->Data.get())), true);
  UnicodeString caption = a->SubItems->Strings[0];
  a->SubItems->Strings[0] = UnicodeString(b->SubItems->Strings[0]);
  b->SubItems->Strings[0] = caption;
  int state = a->StateIndex;
  a->StateIndex = b->StateIndex;
  b->StateIndex = state;
  list->Invalidate();
}

void Tdlg_cols::moveUp() {
  int i = list->ItemIndex;
  // Rows 0 and 1 never move up, so nothing moves above row 0; with no selection, i is -1 and
  // nothing happens.
  if (i < 2) return;
  exchange(i - 1);
  // The selection follows the moved row, so repeated clicks keep moving it.
  list->ItemIndex = i - 1;
  list->Selected->MakeVisible(false);
}

void Tdlg_cols::moveDown() {
  int i = list->ItemIndex;
  // Needs a selected row from 1 on that is not the last one.
  if (i < 1 || i + 1 >= list->Items->Count) return;
  exchange(i);
  list->ItemIndex = i + 1;
  list->Selected->MakeVisible(false);
}

void Tdlg_cols::defaults() {
  // The grid resets first; the list is then rebuilt from it, so the previous selection is lost and
  // the check box is refreshed.
  grid->set_to_default();
  grid->load_cols_to_list(*this);
}

// --- the grid's side -------------------------------------------------------------------------
void MX_column_grid::load_cols_to_list(Tdlg_cols& dlg) {
  TListView* list = dlg.list;
  list->Items->BeginUpdate();
  list->Items->Clear();
  // Goes through grid positions. Columns with no object or not visible get no row, so a row's Data
  // can skip positions.
  for (int g = 0; g < GetColCount(); ++g) {
    int id = get_col_id(g);
    MX_column* c = columns_->item(id);
    if (!c || !c->getVisible()) continue;
    UnicodeString text = oneLine(c->Caption);
    // Grid position 0 with an empty caption is labelled as the selection column.
    if (g == 0 && text.IsEmpty()) text = localizedText(loc::grid_selection);
    int state = getColHidden(id) ? Tdlg_cols::stHidden : Tdlg_cols::stShown;
    // The initial align column, column id 0, disabled columns and aligned columns are locked: 2 is
    // added, so hidden is 2 and shown is 3.
    if (id == init_.alignColId || id == 0 || c->Disabled || c->Align) state += 2;
    TListItem* item = list->Items->Add();
    // The grid position is stored as a pointer-sized integer and read back with the reverse casts.
    item->Data = reinterpret_cast<void*>(static_cast<intptr_t>(g));
    item->SubItems->Add(text);
    item->StateIndex = state;
  }
  list->Items->EndUpdate();
  // The check box can be used only if the grid started with an align column, and it is ticked
  // while one is active.
  dlg.btn_dolicz->Enabled = init_.alignColId != -1;
  dlg.btn_dolicz->Checked = getAlignColId() != -1;
  MX_column* align = columns_->item(init_.alignColId);
  if (align) dlg.btn_dolicz->Caption = UnicodeString(localizedText(loc::grid_calc_column)) + u" " + oneLine(align->Caption);
  else dlg.btn_dolicz->Caption = localizedText(loc::grid_calc_columns);
}

void MX_column_grid::executeColumnDialog() {
  // The unique_ptr frees the form through TObjectFree if anything below throws.
  std::unique_ptr<Tdlg_cols, TObjectFree> dlg(Construct<Tdlg_cols>(this));
  load_cols_to_list(*dlg);
  dlg->applyColors(Colors());
  dlg->ShowModal();
  // Column edits were already applied, so they are written on any close.
  WriteColumnsToConfig();
  // A disabled check box leaves the align column unchanged.
  if (dlg->btn_dolicz->Enabled) {
    if (dlg->btn_dolicz->Checked) {
      setAlignColId(init_.alignColId);
      // The current width of the align column becomes its minimum.
      if (MX_column* a = columns_->item(init_.alignColId)) AlignColMinWidth = a->Width;
    } else {
      setAlignColId(-1);
    }
  }
  // The form is freed before the close event fires.
  dlg.reset();
  if (OnColumnDialogClose) OnColumnDialogClose(this);
}
