/*
 * Builds the pieces both column dialogs share, then the schedule's column manager, TColumnDialog.
 * The shared helpers draw the check and button pictures and lay out panels, stacked buttons and a
 * two-column report list. They also pair a mouse press with its release, so a click on a row's
 * state picture counts only when both land on the same unlocked item. Unlike the grid's chooser,
 * TColumnDialog keeps edits in its list. loadColumns fills rows that hold TColumn pointers, moves
 * and toggles rearrange rows, and only storeColumns writes order and visibility back. In both
 * dialogs the first row never moves and no row moves above it.
 */
#include "common/controls/column_dialog.h"

#include <algorithm>
#include <vector>

#include <windows.h>

#include "common/controls/buttons.h"
#include "common/controls/panels.h"
#include "common/controls/plan.h"

namespace MX {

// --- what both column dialogs share ----------------------------------------------------------
namespace columnDialog {

namespace {
// Background colour of every button picture; AddMasked turns it transparent.
constexpr TColor kMask = clFuchsia;
constexpr TColor kGlyph = static_cast<TColor>(0xC86E28);  // a blue that reads on light and dark faces

// Draws on a 16 × 16 cell. For a down arrow, y maps v to 15 - v, mirroring the up shape.
void drawArrow(TCanvas* c, bool up) {
  // A head over (or under) a stem, pointing up (or down).
  auto y = [up](int v) { return up ? v : 15 - v; };
  // Up: apex (8,2) with a base at y 8. Down: apex (8,13) with a base at y 7.
  TPoint head[] = {TPoint(8, y(2)), TPoint(14, y(8)), TPoint(2, y(8))};
  // The 2 is the index of the last point under the C++Builder open-array convention, so all three
  // points are drawn.
  c->Polygon(head, 2);
  // min and max keep the rectangle ordered either way. Up fills y 8 to 15; down fills y 1 to 8.
  c->FillRect(TRect(6, std::min(y(8), y(14)), 10, std::max(y(8), y(14)) + 1));
}

// Draws on a 16 × 16 cell. The outline is drawn with a clear brush, so its inside keeps the mask
// colour and shows transparent.
void drawTable(TCanvas* c) {
  // A table of three columns under a header band: the grid's layout as designed.
  c->Brush->Style = bsClear;
  c->Rectangle(1, 2, 15, 14);
  c->Brush->Style = bsSolid;
  // The filled band from y 2 to 6 is the header; the two lines at x 5 and 10 split the body into
  // three columns.
  c->FillRect(TRect(1, 2, 15, 6));
  c->MoveTo(5, 6);
  c->LineTo(5, 14);
  c->MoveTo(10, 6);
  c->LineTo(10, 14);
}
}  // namespace

// Makes 13 × 13 pictures in State order. Bit 0 of the index ticks the box and index 2 or more
// greys it, so 3 is ticked and inactive.
void addCheckPictures(TCustomImageList* list) {
  list->Width = 13;
  list->Height = 13;
  for (int state = 0; state < 4; ++state) {
    TBitmap b;
    b.SetSize(13, 13);
    RECT r{0, 0, 13, 13};
    UINT flags = DFCS_BUTTONCHECK | ((state & 1) ? DFCS_CHECKED : 0) | (state >= 2 ? DFCS_INACTIVE : 0);
    DrawFrameControl(b.Canvas->Handle, &r, DFC_BUTTON, flags);
    // Added without a mask.
    list->Add(&b, nullptr);
  }
}

// Makes one picture per slot up to the highest index, and a slot no index names stays blank. For
// (4, 2, 3): five pictures, 0 and 1 blank, 2 up, 3 down, 4 the table. An arrow wins if an index is
// given twice.
void addButtonPictures(TCustomImageList* list, int defaultIndex, int upIndex, int downIndex) {
  list->Width = 16;
  list->Height = 16;
  int count = std::max({defaultIndex, upIndex, downIndex}) + 1;
  for (int i = 0; i < count; ++i) {
    TBitmap b;
    b.SetSize(16, 16);
    TCanvas* c = b.Canvas;
    c->Brush->Color = kMask;
    c->FillRect(TRect(0, 0, 16, 16));
    c->Brush->Color = kGlyph;
    c->Pen->Color = kGlyph;
    if (i == upIndex || i == downIndex) drawArrow(c, i == upIndex);
    else if (i == defaultIndex) drawTable(c);
    list->AddMasked(&b, kMask);
  }
}

// size is the width for left or right alignment and the height for other alignments. alClient
// ignores it.
MX_Panel* addPanel(TComponent* owner, TWinControl* parent, TAlign align, const char16_t* name, int size) {
  auto* p = new MX_Panel(owner);
  p->Name = name;
  p->Parent = parent;
  p->Caption = u"";
  p->BevelOuter = bvNone;
  // The panel takes its parent's colour, so a form colour set later shows through.
  p->ParentColor = true;
  p->Align = align;
  if (align == alLeft || align == alRight) p->Width = size;
  else if (align != alClient) p->Height = size;
  return p;
}

// A 2 px lowered bevel panel, used as a divider.
MX_Panel* addLine(TComponent* owner, TWinControl* parent, TAlign align, const char16_t* name) {
  MX_Panel* p = addPanel(owner, parent, align, name, 2);
  p->BevelOuter = bvLowered;
  return p;
}

void stackButton(TControl* button, TWinControl* parent, const char16_t* name, const UnicodeString& hint) {
  button->Name = name;
  button->Parent = parent;
  // Below the buttons placed before: aligned controls keep the order of their positions.
  button->SetBounds(0, 10000, 28, 28);
  button->Align = alTop;
  button->Hint = hint;
}

MX_custom_button* addButton(TComponent* owner, TWinControl* parent, const char16_t* name, int imageIndex,
                            const UnicodeString& hint) {
  auto* b = new MX_custom_button(owner);
  stackButton(b, parent, name, hint);
  b->ImageIndex = imageIndex;
  b->Vertical = true;
  return b;
}

TListView* addList(TComponent* owner, TWinControl* parent, const UnicodeString& nameCaption) {
  auto* l = new TListView(owner);
  l->Name = u"list";
  l->Parent = parent;
  l->Align = alClient;
  l->ViewStyle = vsReport;
  // ReadOnly stops label editing, and ColumnClick false keeps the header inert.
  l->ReadOnly = true;
  l->RowSelect = true;
  l->ColumnClick = false;
  l->DoubleBuffered = true;
  // Keeps the selection visible while focus is on the side buttons.
  l->HideSelection = false;
  TListColumn* c0 = l->Columns->Add();
  // Column 0 is fixed at 25 px and holds only the state picture; column 1 fills the rest with the
  // name.
  c0->MinWidth = 25;
  c0->MaxWidth = 25;
  c0->Width = 25;
  TListColumn* c1 = l->Columns->Add();
  c1->Caption = nameCaption;
  c1->AutoSize = true;
  return l;
}

// Forgets any earlier press, then records a left press on an unlocked item's state picture. Every
// path returns nullptr; callers use only the pressed reference.
TListItem* statePress(TListView* list, TListItem*& pressed, TMouseButton button, int x, int y) {
  pressed = nullptr;
  if (button != mbLeft || !list->GetHitTestInfoAt(x, y).Contains(htOnStateIcon)) return nullptr;
  TListItem* item = list->GetItemAt(x, y);
  if (item && item->StateIndex < 2) pressed = item;
  return nullptr;
}

// Clears the recorded press in every case, so a press never carries over to a later release.
// Returns the item only for a left release on the same item's state picture that is still
// unlocked.
TListItem* stateRelease(TListView* list, TListItem*& pressed, TMouseButton button, int x, int y) {
  TListItem* was = pressed;
  pressed = nullptr;
  if (!was || button != mbLeft || !list->GetHitTestInfoAt(x, y).Contains(htOnStateIcon)) return nullptr;
  return list->GetItemAt(x, y) == was && was->StateIndex < 2 ? was : nullptr;
}

// Works on its own copy, taken by value, using UnicodeString's 1-based indexing. Only line feeds
// become spaces, so "a\nb" becomes "a b".
UnicodeString oneLine(UnicodeString text) {
  for (int i = 1; i <= text.Length(); ++i)
    if (text[i] == u'\n') text[i] = u' ';
  return text;
}

}  // namespace columnDialog

// --- the schedule's column manager -----------------------------------------------------------
using namespace columnDialog;

TColumnDialog::TColumnDialog() {
  Name = u"ColumnDialog";
  Caption = u"Zarz\u0105dzanie kolumnami";
  BorderIcons = TBorderIcons{biSystemMenu};
  Position = poMainFormCenter;
  ClientWidth = 300;
  ClientHeight = 200;

  buttonImages = new TImageList(this);
  buttonImages->Name = u"buttonImages";
  // Up is 2, down is 3 and default is 4, so slots 0 and 1 are blank pictures.
  addButtonPictures(buttonImages, 4, 2, 3);
  checkImages = new TImageList(this);
  checkImages->Name = u"checkImages";
  addCheckPictures(checkImages);

  pnl_bottom = addPanel(this, this, alBottom, u"pnl_bottom", 33);
  pnl_bottom->BorderWidth = 4;
  pnl_bottom->Tag = 2;
  pnl_buttons = addPanel(this, pnl_bottom, alRight, u"pnl_buttons", 195);
  pnl_buttons->Tag = -1;
  btn_ok = new TButton(this);
  btn_ok->Name = u"btn_ok";
  btn_ok->Parent = pnl_buttons;
  // OK at x 0 and Cancel at x 100, each 90 wide, inside the 195 px panel.
  btn_ok->SetBounds(0, 0, 90, 25);
  btn_ok->Caption = u"OK";
  btn_ok->Default = true;
  btn_ok->ModalResult = mrOk;
  btn_cancel = new TButton(this);
  btn_cancel->Name = u"btn_cancel";
  btn_cancel->Parent = pnl_buttons;
  btn_cancel->SetBounds(100, 0, 90, 25);
  btn_cancel->Caption = u"Anuluj";
  btn_cancel->Cancel = true;
  btn_cancel->ModalResult = mrCancel;
  pnl_line = addLine(this, this, alBottom, u"pnl_line");

  pnl_right = addPanel(this, this, alRight, u"pnl_right", 32);
  pnl_right->BorderWidth = 2;
  pnl_right->Tag = 1;
  pnl_right->FullRepaint = false;
  pnl_right->ShowHint = true;
  btn_up = addButton(this, pnl_right, u"btn_up", 2, u"Przesu\u0144 w g\u00f3r\u0119|Przesuwa kolumn\u0119 w g\u00f3r\u0119");
  // Left and right group positions make up and down look like one adjoined pair.
  btn_up->Position = BP_LEFT;
  btn_down = addButton(this, pnl_right, u"btn_down", 3, u"Przesu\u0144 w d\u00f3\u0142|Przesuwa kolumn\u0119 w d\u00f3\u0142");
  btn_down->Position = BP_RIGHT;
  // No image and never enabled: an 8 px horizontal divider between the move pair and the defaults
  // button.
  btn_separator = addButton(this, pnl_right, u"btn_separator", -1, u"");
  btn_separator->Separator = true;
  btn_separator->Enabled = false;
  btn_separator->Height = 8;
  btn_separator->Vertical = false;
  btn_default = addButton(this, pnl_right, u"btn_default", 4,
                          u"Przywr\u00f3\u0107 domy\u015blne|Przywraca domy\u015blne ustawienie kolumn");
  btn_default->Vertical = false;
  // All four become flat and take the dialog's own pictures; setButtonImages can swap them later.
  for (MX_custom_button* b : {btn_up, btn_down, btn_separator, btn_default}) {
    b->Flat = true;
    b->ImageList = buttonImages;
  }
  pnl_vline = addLine(this, this, alRight, u"pnl_vline");

  pnl_client = addPanel(this, this, alClient, u"pnl_client", 0);
  pnl_client->Tag = 1;
  list = addList(this, pnl_client, u"Nazwa");
  list->BorderStyle = bsNone;
  list->ParentColor = false;
  list->StateImages = checkImages;
  // Any change of selection re-evaluates which move buttons work.
  list->OnSelectItem = [this](TObject*, TListItem*, bool) { updateButtons(); };
  list->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
    statePress(list, pressedItem, b, x, y);
  };
  list->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
    if (TListItem* item = stateRelease(list, pressedItem, b, x, y)) toggle(item);
  };
  ActiveControl = list;

  btn_up->OnClick = [this](TObject*) { moveUp(); };
  btn_down->OnClick = [this](TObject*) { moveDown(); };
  btn_default->OnClick = [this](TObject*) { defaults(); };
}

void TColumnDialog::setButtonImages(TCustomImageList* images) {
  // A null list restores the dialog's own pictures. A list given here needs the same slots: 2 up,
  // 3 down, 4 default.
  for (MX_custom_button* b : {btn_up, btn_down, btn_separator, btn_default}) b->ImageList = images ? images : buttonImages;
}

// The same rule for state pictures: null restores checkImages, and another list must follow the
// State order.
void TColumnDialog::setCheckImages(TCustomImageList* images) { list->StateImages = images ? images : checkImages; }

void TColumnDialog::updateLook() {
  TSizeForm::updateLook();
  list->Color = clWhite;
  // The list's font is one size above the form's.
  list->Font->Size = Font->Size + 1;
}

// A null columns argument gives an empty list; the pointer is still kept in columns_.
void TColumnDialog::loadColumns(TColumns* columns) {
  columns_ = columns;
  list->Items->BeginUpdate();
  list->Items->Clear();
  int n = columns ? columns->Count : 0;
  for (int i = 0; i < n; ++i) {
    TColumn* c = columns->column(i);
    TListItem* item = list->Items->Add();
    item->Data = c;
    item->SubItems->Add(oneLine(c->Caption));
    // Visible adds 1 and the first column adds 2, so row 0 is always locked.
    item->StateIndex = (c->Visible ? 1 : 0) + (i == 0 ? 2 : 0);
  }
  list->Items->EndUpdate();
  if (n > 0) list->ItemIndex = 0;
  updateButtons();
  // 21 px per row plus 60; eight columns give 228.
  ClientHeight = 21 * n + 60;
}

void TColumnDialog::updateButtons() {
  int i = list->ItemIndex, n = list->Items->Count;
  // Up works from row 2 and down from row 1 to the last but one. With no selection, i is -1 and
  // both are off.
  btn_up->Enabled = i >= 2 && i < n;
  btn_down->Enabled = i >= 1 && i + 1 < n;
}

bool TColumnDialog::execute() { return ShowModal() == mrOk; }

void TColumnDialog::toggle(TListItem* item) {
  // Locked rows and a null item are left alone.
  if (!item || item->StateIndex >= 2) return;
  int state = item->StateIndex ? 0 : 1;
  item->StateIndex = state;
  // A negative LinkedColumn means no partner. Otherwise every unlocked row whose column ID equals
  // it takes the same state.
  int linked = columnOf(item)->LinkedColumn;
  if (linked < 0) return;
  for (int i = 0; i < list->Items->Count; ++i) {
    TListItem* other = list->Items->Item[i];
    if (columnOf(other)->ID == linked && other->StateIndex < 2) other->StateIndex = state;
  }
}

// Needs a selected row, which moveUp and moveDown guarantee through the button checks.
void TColumnDialog::moveSelected(int to) {
  TListItem* from = list->Selected;
  // Moving down inserts one place further, because the original still sits above. From 3 to 4, the
  // copy goes in at 5, and deleting row 3 leaves it at 4. From 3 to 2, the copy goes in at 2 and
  // the original, now at 4, is deleted.
  TListItem* item = list->Items->Insert(to > from->Index ? to + 1 : to);
  item->Assign(from);
  from->Delete();
  item->Selected = true;
  item->Focused = true;
  item->MakeVisible(false);
  updateButtons();
}

void TColumnDialog::moveUp() {
  // Checks the button's state, so a call made while the button is disabled does nothing.
  if (btn_up->Enabled) moveSelected(list->ItemIndex - 1);
}

void TColumnDialog::moveDown() {
  if (btn_down->Enabled) moveSelected(list->ItemIndex + 1);
}

void TColumnDialog::defaults() {
  int n = list->Items->Count;
  std::vector<TColumn*> order;
  for (int i = 0; i < n; ++i) order.push_back(columnOf(list->Items->Item[i]));
  // The default layout is the columns sorted by ascending ID.
  std::sort(order.begin(), order.end(), [](TColumn* a, TColumn* b) { return a->ID < b->ID; });
  // Remembered so the selection can follow its column to its new row.
  TColumn* selected = list->Selected ? columnOf(list->Selected) : nullptr;
  list->Items->BeginUpdate();
  for (int i = 0; i < n; ++i) {
    TListItem* item = list->Items->Item[i];
    item->Data = order[static_cast<std::size_t>(i)];
    item->SubItems->Strings[0] = oneLine(order[static_cast<std::size_t>(i)]->Caption);
    // Row 0 becomes locked and shown (3); every other row is shown (1).
    item->StateIndex = i == 0 ? 3 : 1;
    if (order[static_cast<std::size_t>(i)] == selected) item->Selected = true;
  }
  list->Items->EndUpdate();
  for (TColumn* c : order) {
    // the width follows the caption and the mask again
    c->fixedWidth = 0;
    UnicodeString caption = c->Caption;
    // Written with an added space and then restored: two assignments, each different from the
    // value before.
    c->Caption = caption + u" ";
    c->Caption = caption;
  }
  updateButtons();
}

void TColumnDialog::storeColumns() {
  for (int i = 0; i < list->Items->Count; ++i) {
    TListItem* item = list->Items->Item[i];
    // The row number becomes Index. Visibility is bit 0 of the state, so 3 counts as visible and 2
    // as hidden.
    columnOf(item)->Index = i;
    columnOf(item)->Visible = (item->StateIndex & 1) != 0;
  }
}

}  // namespace MX
