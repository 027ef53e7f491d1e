/*
 * A modal dialog that edits a colour gradient: an ordered list of points, each with a colour, a
 * number value and a text, under one of three types (continuous, discreet or list). The grid shows
 * one row per point after the fixed rows, plus a last row that adds a point, and its cells are
 * filled on demand from the points by the OnCellData handlers. Tool actions insert, remove, move,
 * sort and clear points, reload values or texts from the model's values, or colour the model's
 * objects with the gradient. The popup menu sets random colours or a preset scheme. editGradient
 * hands the form a copy and writes it back to the column only when the dialog ends with OK.
 */
#include "gui/gradient_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>
#include <memory>

#include <Controls.hpp>
#include <SysUtils.hpp>
#include <windows.h>

#include "gui/tool_images.h"
#include "model/value.h"
#include "selection/color_paint.h"
#include "selection/pick_color.h"
#include "shell/helpers.h"
#include "shell/theme.h"
#include "shell/viewer_functions.h"

namespace gui {

using predicate::Point;

namespace {

// Grid setup handed to init_grid in initGrid, carrying the form's fixed-row count and the grid's
// name; its other fields are read by the grid.
const INIT_GRID kGradientGridInit = {3, 2, 1, 1, TformGradient::kFixedRows, "GridGradient", 1, false};
// Three columns in order; gridOnCellData treats colId 0, 1 and 2 as the mark, the value and the
// colour, and initGrid widens the colour column from its width of 40.
const GRID_COLUMN kGradientGridColumns[] = {
    {"None", u"", u"", 30, false},
    {"Value", u"column.Value", u"8888888888", 0, false},
    {"Color", u"column.Color", u"", 40, false},
};
// The grey of the "<=" marks and the starting shade that greyedText adjusts to the cell's ground.
constexpr TColor kGradientGrey = static_cast<TColor>(0x808080);

// Red goes in the lowest byte and alpha in the highest, so rgba(255, 128, 0) gives 0xFF0080FF.
std::uint32_t rgba(int r, int g, int b, int a = 255) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(a) << 24;
}

// One part of the HSL to RGB conversion.
float hueToPart(float m1, float m2, float h) {
  // Wraps the hue into [0, 1), so that hslColor's hue ± 1/3 may fall outside it; -0.2 becomes 0.8.
  h -= std::floor(h);
  // A ramp from m1 up to m2 over the first sixth, flat at m2 until one half, back down to m1 by
  // two thirds, and m1 after that.
  if (h < 1.0f / 6) return m1 + (m2 - m1) * 6 * h;
  if (h < 0.5f) return m2;
  if (h < 2.0f / 3) return m1 + (m2 - m1) * (2.0f / 3 - h) * 6;
  return m1;
}

// The form's default drawRandom. It reseeds from the clock on each call, so two calls within the
// same second give the same value, which always lies in 0..32767.
int defaultRandom() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  return std::rand() % 32768;
}

// Compares the texts under the user's default locale with no flags. Only CSTR_LESS_THAN counts as
// less, so equal texts are not less than each other, which is the strict order std::sort needs.
bool lessByText(const predicate::Point& a, const predicate::Point& b) {
  return CompareStringW(LOCALE_USER_DEFAULT, 0, a.text.c_str(), a.text.Length(), b.text.c_str(), b.text.Length()) ==
         CSTR_LESS_THAN;
}

// The tool bar's images: 0 insert, 1 remove, 2 move up, 3 move down, 4 update from the model,
// 5 colour schemes, 6 colour the model, 7 sort, 8 clear.
void addGradientImages(TImageList* list) {
  using namespace images;
  prepare(list);
  // The order of these add calls fixes the image indices listed above, and addAction and
  // addToolButton refer to images by those numbers, so reordering them mislabels the buttons.
  add(list, [](TCanvas* c) {
    fill(c, green, TRect(7, 2, 9, 14));
    fill(c, green, TRect(2, 7, 14, 9));
  });
  add(list, [](TCanvas* c) { fill(c, red, TRect(2, 7, 14, 9)); });
  add(list, [](TCanvas* c) { arrow(c, blue, true); });
  add(list, [](TCanvas* c) { arrow(c, blue, false); });
  add(list, [](TCanvas* c) {
    // The model (a box) handing its values to the list.
    polygon(c, static_cast<TColor>(0xA0A0A0), {TPoint(1, 4), TPoint(4, 1), TPoint(10, 1), TPoint(7, 4)});
    polygon(c, static_cast<TColor>(0x707070), {TPoint(7, 4), TPoint(10, 1), TPoint(10, 7), TPoint(7, 10)});
    fill(c, dark, TRect(1, 4, 7, 10));
    polygon(c, green, {TPoint(15, 11), TPoint(11, 15), TPoint(11, 7)});
    fill(c, green, TRect(7, 10, 11, 12));
  });
  add(list, [](TCanvas* c) {
    const TColor bands[] = {blue, static_cast<TColor>(0xC0C000), green, yellow, static_cast<TColor>(0x0080FF), red};
    // Bands two pixels wide start at x = 1 + 2i, with a two-pixel gap after the third; i = 3 gives
    // TRect(9, 3, 11, 13).
    for (int i = 0; i < 6; ++i) fill(c, bands[i], TRect(1 + 2 * i + (i > 2 ? 2 : 0), 3, 3 + 2 * i + (i > 2 ? 2 : 0), 13));
    fill(c, dark, TRect(1, 13, 15, 14));
  });
  add(list, [](TCanvas* c) {
    fill(c, red, TRect(1, 1, 8, 8));
    fill(c, green, TRect(8, 1, 15, 8));
    fill(c, blue, TRect(1, 8, 8, 15));
    fill(c, yellow, TRect(8, 8, 15, 15));
  });
  add(list, [](TCanvas* c) {
    // Bars growing downwards, with the arrow of the order.
    for (int i = 0; i < 4; ++i) fill(c, dark, TRect(1, 2 + 3 * i, 4 + 2 * i, 4 + 3 * i));
    fill(c, blue, TRect(12, 1, 14, 11));
    polygon(c, blue, {TPoint(9, 10), TPoint(16, 10), TPoint(13, 14)});
  });
  // Image 8, the clear action's red cross.
  add(list, [](TCanvas* c) { cross(c, red, TRect(3, 3, 13, 13)); });
}

}  // namespace

// Zero and non-finite numbers give "0".
String plainNumberText(double x) {
  if (x == 0 || !std::isfinite(x)) return String(u"0");
  char buffer[400];
  // "%.6f" always writes a point, so the trimming below stops at the point at the latest. 2.5
  // becomes "2.500000" and then "2.5", and 3.0 becomes "3". The 400 bytes hold even the largest
  // double written in fixed notation.
  std::snprintf(buffer, sizeof buffer, "%.6f", x);
  std::string t(buffer);
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  // Widening each char is enough here, because %f writes only ASCII digits, a sign and a point.
  std::u16string out(t.begin(), t.end());
  for (char16_t& c : out)
    if (c == u'.') c = FormatSettings.DecimalSeparator;
  return String(out);
}

float randomLightness(int i, int n) {
  if (n <= 8) return 0.5f;
  if (n <= 14) return i % 2 ? 0.4f : 0.52f;
  if (n <= 24) {
    switch (i % 3) {
      case 0: return 0.4f;
      case 1: return 0.5f;
      default: return 0.75f;
    }
  }
  return 0.5f;
}

// HSL to RGB with the hue in turns (0..1). Red reads hue + 1/3, green the hue and blue hue - 1/3.
// For hue 0, s 1 and l 0.5, m2 is 1 and m1 is 0, which gives parts 255, 0, 0, pure red.
std::uint32_t hslColor(float hue, float s, float l, bool pastel) {
  const float m2 = l < 0.5f ? l * (1 + s) : l + s - l * s;
  const float m1 = 2 * l - m2;
  int parts[3];
  const float hues[3] = {hue + 1.0f / 3, hue, hue - 1.0f / 3};
  for (int k = 0; k < 3; ++k) {
    int p = static_cast<int>(std::nearbyint(hueToPart(m1, m2, hues[k]) * 255));
    // Pastel halves the distance to 255: 0 becomes 127 and 255 stays 255.
    if (pastel) p = (p + 255) / 2;
    parts[k] = p;
  }
  return rgba(parts[0], parts[1], parts[2]);
}

// Builds every control in code. Only the pointer to the edited gradient is kept, so all edits go
// straight into it; editGradient passes a copy for this reason.
TformGradient::TformGradient(cpp::PluginBase* plugin, predicate::Gradient* edited, exporter::ColumnType kind,
                             const predicate::Selector* sel, const objects::Values* values, TStrings* colors)
    : vcl_mx::Dialog(plugin, nullptr),
      columnKind(kind),
      gradient(edited),
      selector(sel),
      sourceValues(values),
      customColors(colors),
      drawRandom(defaultRandom) {
  Name = u"formGradient";
  Caption = u"text.GradientEditor";
  ClientWidth = 445;
  ClientHeight = 331;
  Constraints->MinWidth = 387;
  Constraints->MinHeight = 240;
  Position = poOwnerFormCenter;

  // Each action's image number matches addGradientImages' indices. Image 5 has no action, because
  // the colour-schemes button uses it directly.
  actionManager = new TActionManager(this);
  actionInsert = addAction("text.Insert", 0, VK_INSERT, [this](TObject* s) { actionInsertOnClick(s); });
  actionRemove = addAction("text.Remove", 1, VK_DELETE, [this](TObject* s) { actionRemoveOnClick(s); });
  // This handler also enables or disables the move, sort and clear actions, so it keeps all five
  // up to date.
  actionRemove->OnUpdate = [this](TObject* s) { actionRemoveOnUpdate(s); };
  actionMoveUp = addAction("text.MoveUp", 2, scCtrl | VK_UP, [this](TObject* s) { actionMoveUpOnClick(s); });
  actionMoveDown = addAction("text.MoveDown", 3, scCtrl | VK_DOWN, [this](TObject* s) { actionMoveDownOnClick(s); });
  actionUpdateFromModel = addAction("text.UpdateFromModel", 4, scCtrl | 'M',
                                    [this](TObject* s) { actionUpdateFromModelOnClick(s); });
  actionUpdateColors = addAction("text.UpdateColors", 6, scCtrl | 'U',
                                 [this](TObject* s) { actionUpdateColorsOnExecute(s); });
  actionSort = addAction("text.SortValues", 7, scAlt | '1', [this](TObject* s) { actionSortOnExecute(s); });
  actionClear = addAction("text.ClearGradient", 8, scCtrl | VK_DELETE, [this](TObject* s) { actionClearOnExecute(s); });

  panelTop = new MX_Panel(this);
  panelTop->Parent = this;
  panelTop->Align = alTop;
  panelTop->Height = 30;
  labelGradientType = new TLabel(this);
  labelGradientType->Parent = panelTop;
  labelGradientType->Caption = u"text.GradientType";
  labelGradientType->SetBounds(8, 8, 100, 15);
  comboType = new TComboBox(this);
  comboType->Parent = panelTop;
  comboType->Style = csDropDownList;
  comboType->SetBounds(112, 4, 150, 21);
  // comboTypeOnClick casts the item index straight to a GradientType.
  comboType->OnChange = [this](TObject* s) { comboTypeOnClick(s); };

  panelButtons = new MX_Panel(this);
  panelButtons->Parent = this;
  panelButtons->Align = alTop;
  panelButtons->Height = 28;
  images = new images::FittedImageList(this);
  addGradientImages(images);
  images->keepDrawn();
  // Left-aligned buttons appear in the order they are made, with separators between the groups;
  // only the update-colours button sits at the right.
  buttonInsert = addToolButton(actionInsert, 0, alLeft);
  buttonRemove = addToolButton(actionRemove, 1, alLeft);
  buttonClear = addToolButton(actionClear, 8, alLeft);
  addSeparator();
  buttonMoveUp = addToolButton(actionMoveUp, 2, alLeft);
  buttonMoveDown = addToolButton(actionMoveDown, 3, alLeft);
  addSeparator();
  // A click anywhere on the colour-schemes button opens the schemes below it.
  buttonGradientMenu = addToolButton(nullptr, 5, alLeft);
  buttonGradientMenu->Hint = u"text.GenerateGradient";
  buttonGradientMenu->WholeBtnDropDown = true;
  buttonUpdateFromModel = addToolButton(actionUpdateFromModel, 4, alLeft);
  buttonSort = addToolButton(actionSort, 7, alLeft);
  buttonUpdateColors = addToolButton(actionUpdateColors, 6, alRight);

  panelBottom = new MX_Panel(this);
  panelBottom->Parent = this;
  panelBottom->Align = alBottom;
  panelBottom->Height = 37;
  buttonOk = new TButton(this);
  buttonOk->Parent = panelBottom;
  buttonOk->Caption = u"text.OK";
  buttonOk->ModalResult = mrOk;
  buttonOk->Default = true;
  buttonOk->SetBounds(272, 6, 80, 25);
  buttonCancel = new TButton(this);
  buttonCancel->Parent = panelBottom;
  buttonCancel->Caption = u"text.Cancel";
  buttonCancel->ModalResult = mrCancel;
  buttonCancel->Cancel = true;
  buttonCancel->SetBounds(358, 6, 80, 25);

  // Shown only for the types that have values; updateGradientBox hides it for List.
  gradientBox = new TPaintBox(this);
  gradientBox->Parent = this;
  gradientBox->Align = alBottom;
  gradientBox->Height = 18;
  gradientBox->OnPaint = [this](TObject* s) { gradientBoxOnPaint(s); };

  // Fills the space the top, bottom and box controls leave.
  grid = new MX_tree_grid(this);
  grid->Name = u"grid";
  grid->DblClickActivateEditor = true;
  grid->Parent = this;
  grid->Align = alClient;
  // Tab reaches the points right after the controls above them, OK and Cancel last.
  grid->TabOrder = panelBottom->TabOrder;
  grid->OnCellData = [this](TObject* s, GridCellData& c) { gridOnCellData(s, c); };
  grid->OnCellFinish = [this](TObject* s, TCanvas* c, const TRect& r, GridCellData& d) { gridOnCellFinish(s, c, r, d); };
  grid->OnCustomEditor = [this](TObject* s, GridEditorCell& c) { gridOnCustomEditor(s, c); };
  // Both editors are children of the grid and start hidden. setValueEditor gives column 1 either
  // this one or editText, depending on the gradient's type.
  editNumber = new MX_number_edit(this);
  editNumber->Parent = grid;
  editNumber->Visible = false;
  editNumber->SetCharRange(u"0123456789-,.");
  // Entering an editor takes the Default and Cancel roles from OK and Cancel, so Enter and Esc go
  // to the editor. Each exit handler commits the edit and gives those roles back.
  editNumber->OnEnter = [this](TObject* s) { editOnEnter(s); };
  editNumber->OnExit = [this](TObject* s, bool&) { editNumberOnExit(s); };
  editText = new MX_line_edit(this);
  editText->Parent = grid;
  editText->Visible = false;
  editText->OnEnter = [this](TObject* s) { editOnEnter(s); };
  editText->OnExit = [this](TObject* s, bool&) { editTextOnExit(s); };

  popupGradient = new TPopupMenu(this);
  // Owner drawing is for the preset items that addPresetGradients appends after the two random
  // items and the separator.
  popupGradient->OwnerDraw = true;
  buttonGradientMenu->PopupMenu = popupGradient;
  itemRandom = new TMenuItem(popupGradient);
  itemRandom->Caption = u"text.RandomColor";
  // Both random items share one handler, which tells them apart by sender.
  itemRandom->OnClick = [this](TObject* s) { itemRandomOnClick(s); };
  popupGradient->Items->Add(itemRandom);
  itemRandomPastel = new TMenuItem(popupGradient);
  itemRandomPastel->Caption = u"text.RandomPastel";
  itemRandomPastel->OnClick = [this](TObject* s) { itemRandomOnClick(s); };
  popupGradient->Items->Add(itemRandomPastel);
  auto* separator = new TMenuItem(popupGradient);
  separator->Caption = u"-";
  popupGradient->Items->Add(separator);

  // The item order must follow the GradientType values, because loadGradient and comboTypeOnClick
  // convert between item index and type by a plain cast.
  comboType->Items->Add(u"text.Continuous");
  comboType->Items->Add(u"text.Discreet");
  comboType->Items->Add(u"text.List");
  comboType->ItemIndex = 0;

  translateAll();
  applyHostColors();
  // The items are translated here one by one after translateAll.
  for (int i = 0; i < comboType->Items->Count; ++i) comboType->Items->Strings[i] = translateText(comboType->Items->Strings[i]);
  comboType->ItemIndex = 0;
  // initGrid must come before initIfEmpty, which sets the column editor again after choosing a
  // type. loadGradient needs the points, and layoutPanels measures the translated captions, so it
  // comes last.
  initGrid();
  initIfEmpty();
  loadGradient();
  layoutPanels();
}

// The type combo right after its measured label; OK and Cancel at the right edge, following it
// when the window is sized; the window never narrower than the type row, the tool buttons or the
// bottom buttons need.
void TformGradient::layoutPanels() {
  constexpr int kMargin = 8, kGap = 4;
  // The combo starts four pixels after the label's current width.
  comboType->Left = labelGradientType->Left + labelGradientType->Width + kGap;
  const int typeRow = comboType->Left + comboType->Width + kMargin;
  // OK and Cancel as wide as their captions, both within the work area's width.
  const int room = (TRect(Screen->WorkAreaRect).Width() - (Width - ClientWidth) - kMargin - 6 - 7) / 2;
  for (TButton* b : {buttonOk, buttonCancel}) fitCaptionWidth(b, kButtonPadding, kLeastButton, room);
  // Cancel ends 7 pixels from the right edge and OK sits 6 pixels left of it; the right anchors
  // keep both in place when the window is resized.
  buttonCancel->Left = panelBottom->ClientWidth - 7 - buttonCancel->Width;
  buttonOk->Left = buttonCancel->Left - 6 - buttonOk->Width;
  for (TButton* b : {buttonOk, buttonCancel}) b->Anchors = TAnchors{akTop, akRight};
  const int bottomRow = kMargin + buttonOk->Width + 6 + buttonCancel->Width + 7;
  // Adds the widths of every visible control on the tool panel, buttons and separators alike, to
  // the margin.
  int tools = kMargin;
  for (int i = 0; i < panelButtons->ControlCount; ++i)
    if (TControl* c = panelButtons->GetControl(i); c->Visible) tools += c->Width;
  // The widest of the three rows, plus the frame, and never less than the 387 by 240 set in the
  // constructor.
  setMinimumSize(std::max(387, std::max({typeRow, bottomRow, tools}) + Width - ClientWidth), 240);
}

TformGradient::~TformGradient() = default;

void TformGradient::applyDesign() {
  vcl_mx::Dialog::applyDesign();
  // Re-fits the images to the tool panel's colour; skipped while either pointer is still null.
  if (images && panelButtons) images->fitToGround(panelButtons->Color);
}

TAction* TformGradient::addAction(const char* key, int image, TShortCut shortCut, TNotifyEvent onExecute) {
  auto* a = new TAction(this);
  a->ActionList = actionManager;
  // Caption and hint both start out as the text key.
  a->Caption = String(key);
  a->Hint = String(key);
  a->ImageIndex = image;
  a->ShortCut = shortCut;
  a->OnExecute = std::move(onExecute);
  return a;
}

MX_custom_button* TformGradient::addToolButton(TAction* action, int image, TAlign align) {
  auto* b = new MX_custom_button(this);
  b->Parent = panelButtons;
  b->Width = 28;
  // Aligned controls line up by position: a new left-aligned button starts beyond the others so
  // the buttons stand in the order they are made.
  if (align == alLeft) b->Left = 0x7000;
  b->Align = align;
  // Tag and ImageIndex both hold the image number.
  b->Tag = image;
  if (action) b->Action = action;
  b->ShowCaption = false;
  b->ShowHint = true;
  b->ImageList = images;
  b->ImageIndex = image;
  return b;
}

void TformGradient::addSeparator() {
  // A disabled, eight-pixel-wide separator placed after the existing left-aligned buttons, in the
  // same way addToolButton places its buttons.
  auto* b = new MX_custom_button(this);
  b->Parent = panelButtons;
  b->Width = 8;
  b->Left = 0x7000;
  b->Align = alLeft;
  b->Separator = true;
  b->Enabled = false;
}

void TformGradient::initGrid() {
  grid->init_grid(&kGradientGridInit, kGradientGridColumns, nullptr, false);
  grid->setShowButtonAndMenu(false);
  // The colour column is wide enough for its caption and the add row's text on one line.
  std::unique_ptr<TBitmap> measure(new TBitmap());
  measure->SetSize(1, 1);
  // Measures with the grid's font for text element 1 when that font exists, otherwise with the
  // bitmap's default font.
  if (MX_FONT* header = grid->getMxFont(grid->textElems()[1].fontIndex); header && header->font)
    measure->Canvas->Font->Assign(header->font);
  int width = kGradientGridColumns[2].width;
  for (const char* key : {"column.Color", "text.PlusAdd"})
    width = std::max(width, measure->Canvas->TextWidth(translate(plugin, key)) + 16);
  grid->set_width(2, width);
  setValueEditor();
}

void TformGradient::initIfEmpty() {
  // Only an empty gradient is filled from the model's values, and an existing one is kept as it
  // is.
  if (!gradient->points.empty()) return;
  initFromModel();
  setValueEditor();
}

void TformGradient::loadGradient() {
  comboType->ItemIndex = static_cast<int>(gradient->type);
  updateGradientBox();
  updateRows();
  Caption = translate(plugin, "text.GradientEditor") + u" - " + (sourceValues ? sourceValues->key : String());
  addPresetGradients();
}

void TformGradient::initFromModel() {
  objects::Value none;
  none.type = -1;
  none.number = 0.0;
  const bool any = sourceValues && !sourceValues->values.empty();
  // The values are read in their container's order, first and last, and a stand-alone Value of
  // type -1 takes their place when there are none.
  const objects::Value& f = any ? *sourceValues->values.begin() : none;
  const objects::Value& l = any ? *sourceValues->values.rbegin() : none;
  auto numeric = [](const objects::Value& v) { return v.type == 1 || v.type == 2; };
  // The gradient is Continuous only when both end values have type 1 or 2 and the column kind is
  // not LayerThickness; every other case, including no values at all, gives List.
  if (columnKind != exporter::LayerThickness && numeric(f) && numeric(l)) {
    gradient->type = predicate::GradientType::Continuous;
    updateFromNumbers();
  } else {
    gradient->type = predicate::GradientType::List;
    updateFromTexts();
  }
}

void TformGradient::updateFromNumbers() {
  objects::Value none;
  none.number = 0.0;
  const bool any = sourceValues && !sourceValues->values.empty();
  const double first = any ? sourceValues->values.begin()->number : none.number;
  const double last = any ? sourceValues->values.rbegin()->number : none.number;
  auto& points = gradient->points;
  // With equal ends (no values gives 0 and 0) one point is ensured and given that value; otherwise
  // at least two points, the first taking the first value and the last the last. Points already
  // there are kept, and the inner ones are left to the forced spread.
  if (first == last) {
    while (points.empty()) points.emplace_back();
    points.front().value = first;
  } else {
    while (points.size() < 2) points.emplace_back();
    points.front().value = first;
    points.back().value = last;
  }
  spreadValues(true);
}

void TformGradient::updateFromTexts() {
  auto& points = gradient->points;
  std::size_t i = 0;
  // Points are overwritten index by index with the values' texts, and points are appended while
  // the values outnumber them. Points beyond the values keep their old texts, and the colours stay
  // untouched.
  if (sourceValues)
    for (const objects::Value& v : sourceValues->values) {
      while (points.size() <= i) points.emplace_back();
      points[i].text = String(v.text);
      ++i;
    }
  gradient->rebuildTextIndex();
}

void TformGradient::updateRows() {
  // One row per point after the fixed rows, plus one for the add row.
  grid->RowCount = pointCount() + kFixedRows + 1;
  grid->ClearChecks();
  grid->UpdateView();
}

void TformGradient::setValueEditor() {
  TWinControl* editor = gradient->type == predicate::GradientType::List ? static_cast<TWinControl*>(editText) : editNumber;
  // The editor is set both on the column object and through the grid's per-id editors.
  if (MX_column* column = grid->Columns()->item(1)) column->Editor = editor;
  grid->setColEditorsById(1, editor);
}

void TformGradient::updateGradientBox() {
  gradientBox->Visible = gradient->type != predicate::GradientType::List;
}

predicate::Point* TformGradient::pointOfRow(int row) {
  // A negative row means the grid's current row. Fixed rows and the add row give null. The pointer
  // is valid only until the points vector changes.
  if (row < 0) row = grid->Row;
  const int index = row - kFixedRows;
  if (index < 0 || index >= pointCount()) return nullptr;
  return &gradient->points[static_cast<std::size_t>(index)];
}

// Spreading towards an end without a value would give the inner points values near DBL_MAX.
void TformGradient::spreadValues(bool force) {
  const auto& points = gradient->points;
  // DBL_MAX marks a point without a value, as the preset points are made with it and valueCellData
  // shows it as empty.
  if (points.empty() || points.front().value == DBL_MAX || points.back().value == DBL_MAX) return;
  gradient->spreadValues(force);
}

void TformGradient::removePoint(int index) {
  // Indices outside the points are ignored.
  if (index < 0 || index >= pointCount()) return;
  gradient->points.erase(gradient->points.begin() + index);
}

// --- grid cells -------------------------------------------------------------------------------
void TformGradient::gridOnCellData(TObject*, GridCellData& cell) {
  if (cell.row == 0) {
    // Row 0 holds the headers, whose texts are translated as they are drawn.
    cell.text = translateText(cell.text);
    return;
  }
  // A negative cell row stands for the current row, as it does in pointOfRow.
  const int row = cell.row < 0 ? grid->Row : cell.row;
  const predicate::Point* point = pointOfRow(row);
  switch (cell.colId) {
    case 0: markCellData(cell, point); break;
    case 1: valueCellData(cell, point, row - kFixedRows); break;
    case 2: colorCellData(cell, point); break;
    default: break;
  }
}

void TformGradient::markCellData(GridCellData& cell, const predicate::Point* point) {
  cell.cellType = 3;
  // Only the point rows of a Discreet gradient show "<=", in grey.
  if (point && gradient->type == predicate::GradientType::Discreet) {
    cell.text = u"<=";
    cell.textColor = kGradientGrey;
  }
}

void TformGradient::valueCellData(GridCellData& cell, const predicate::Point* point, int index) {
  if (!point) return;
  // A List shows the point's text; its value is not used.
  if (gradient->type == predicate::GradientType::List) {
    cell.text = point->text;
    return;
  }
  if (gradient->type == predicate::GradientType::Continuous) {
    // In a Continuous gradient only the two end values can be edited; the inner ones are read-only
    // and greyed because spreadValues sets them. A Discreet gradient keeps the cell's own setting.
    if (index == 0 || index == pointCount() - 1) {
      cell.setEditable();
    } else {
      cell.setReadOnly();
      cell.textColor = greyedText(cell);
    }
  }
  if (point->value == DBL_MAX) {
    cell.text = String();
  } else {
    // Rounded to six decimals, matching the six that plainNumberText writes.
    const double shown = objects::roundToDecimals(point->value, 6);
    // The number editor takes digits only: the text it starts from has no exponent.
    cell.text = cell.forEditor ? plainNumberText(shown) : FloatToStr(shown);
  }
}

void TformGradient::colorCellData(GridCellData& cell, const predicate::Point* point) {
  // When the editor is asked for, the colour cell calls up the custom editor, gridOnCustomEditor,
  // instead of a text editor.
  if (cell.forEditor) cell.invokeCustomEditor();
  else cell.setEditable();
  // The add row shows the translated PlusAdd text in grey.
  if (!point) {
    cell.text = translate(plugin, "text.PlusAdd");
    cell.textColor = greyedText(cell);
  }
}

// Grey, as far as the cell's ground lets grey text read: the ground of its style, or the
// gradients of the focused, selected or current row.
TColor TformGradient::greyedText(const GridCellData& cell) const {
  const TEXT_ELEM* styles = grid->textElems();
  // Read-only cells take the ground of one fixed style element, and other cells that of their cell
  // type's element.
  const TColor ground = styles[cell.hasFlag(gcfReadOnly) ? 8 : MX_standard_grid::getTextElemIndex(cell.cellType)].backgroundColor;
  const MX_Colors* c = grid->Colors();
  // Focused or highlighted cells must read on the three focus gradient colours and the ground, and
  // selected cells on the three selection gradient colours.
  if (c && (cell.hasFlag(gcfFocused) || cell.hasFlag(gcfHighlighted)))
    return vcl_mx::readableShade(kGradientGrey, {c->FocusGradientHi, c->FocusGradientMid, c->FocusGradientLo, ground});
  if (c && cell.hasFlag(gcfSelected))
    return vcl_mx::readableShade(kGradientGrey, {c->SelGradientHi, c->SelGradientMid, c->SelGradientLo});
  return vcl_mx::readableShade(kGradientGrey, {ground});
}

void TformGradient::gridOnCellFinish(TObject*, TCanvas* canvas, const TRect& rect, GridCellData& cell) {
  if (cell.colId != 2 || cell.row == 0) return;
  const predicate::Point* point = pointOfRow(cell.row);
  if (!point) return;
  // A square at most 16 pixels wide, centred in the cell: an 18-pixel-high, 40-pixel-wide cell
  // gets a 14-pixel swatch starting 13 pixels from its left.
  const int side = std::min(rect.Height(), 20) - 4;
  const int left = rect.Left + (rect.Width() - side) / 2;
  const int top = rect.Top + (rect.Height() - side) / 2;
  drawColorSwatch(canvas, TRect(left, top, left + side, top + side), point->color, true);
}

void TformGradient::gridOnCustomEditor(TObject*, GridEditorCell& cell) {
  const int index = cell.row - kFixedRows;
  // Fixed rows never open the picker.
  if (index < 0) return;
  predicate::Point* point = pointOfRow(cell.row);
  // On the add row the picker starts at opaque black. The point is created only when a colour is
  // confirmed, and it is appended at the end of the points.
  std::uint32_t color = point ? point->color : rgba(0, 0, 0, 255);
  if (!pickColor(color, customColors, this)) return;
  if (!point) {
    gradient->points.emplace_back();
    point = &gradient->points.back();
  }
  point->color = color;
  updateRows();
  gradientBox->Invalidate();
}

void TformGradient::gradientBoxOnPaint(TObject*) {
  // Draws the whole edited gradient across the box.
  drawGradientSwatch(gradientBox->Canvas, gradientBox->ClientRect, *gradient);
}

void TformGradient::comboTypeOnClick(TObject*) {
  // Only the type changes and the points are kept as they are; switching to List rebuilds the text
  // index that the list type relies on.
  gradient->type = static_cast<predicate::GradientType>(comboType->GetItemIndex());
  if (gradient->type == predicate::GradientType::List) gradient->rebuildTextIndex();
  updateGradientBox();
  setValueEditor();
  gradientBox->Invalidate();
  grid->UpdateView();
}

// --- in-place editors ----------------------------------------------------------------------------
void TformGradient::editOnEnter(TObject*) {
  buttonOk->Default = false;
  buttonCancel->Cancel = false;
}

void TformGradient::restoreDefaultButtons() {
  buttonOk->Default = true;
  buttonCancel->Cancel = true;
}

predicate::Point& TformGradient::pointForEdit() {
  // Editing on the add row appends a new point and edits that one.
  predicate::Point* point = pointOfRow(grid->Row);
  if (point) return *point;
  gradient->points.emplace_back();
  return gradient->points.back();
}

void TformGradient::editNumberOnExit(TObject*) {
  // Nothing changes unless the text was modified, but the default buttons are given back in either
  // case.
  if (editNumber->Modified) {
    pointForEdit().value = editNumber->get_value();
    // Not forced, unlike insertion and reloading from the model.
    spreadValues(false);
    updateRows();
  }
  restoreDefaultButtons();
}

void TformGradient::editTextOnExit(TObject*) {
  if (editText->Modified) {
    pointForEdit().text = editText->Text;
    gradient->rebuildTextIndex();
    updateRows();
  }
  restoreDefaultButtons();
}

// --- point actions -------------------------------------------------------------------------------
void TformGradient::actionInsertOnClick(TObject*) {
  const int index = grid->Row - kFixedRows;
  auto& points = gradient->points;
  // The new point goes before the current one, or at the end when the current row is the add row
  // or a fixed row.
  if (index >= 0 && index < pointCount()) points.insert(points.begin() + index, Point());
  else points.emplace_back();
  spreadValues(true);
  updateRows();
  gradientBox->Invalidate();
}

void TformGradient::actionRemoveOnClick(TObject*) {
  GridReverseIterator rows(grid);
  // The rows come from last to first, so that erasing a point does not shift the indices of the
  // rows still to be removed.
  for (int row = rows.first(); row >= 0; row = rows.next()) removePoint(row - kFixedRows);
  if (gradient->type == predicate::GradientType::List) gradient->rebuildTextIndex();
  updateRows();
  gradientBox->Invalidate();
}

void TformGradient::actionRemoveOnUpdate(TObject*) {
  // While an editor has the focus, these actions are disabled so that their shortcuts, such as
  // Delete and Ctrl+Up, do not act on the points while the user types.
  if (editNumber->Focused() || editText->Focused()) {
    for (TAction* a : {actionRemove, actionMoveUp, actionMoveDown, actionSort, actionClear}) a->Enabled = false;
    return;
  }
  const int n = pointCount();
  const int i = grid->Row - kFixedRows;
  const bool onPoint = i >= 0 && i < n;
  actionRemove->Enabled = onPoint;
  // Moving needs a neighbour on that side: a point at index 0 cannot move up, nor the last one
  // down.
  actionMoveUp->Enabled = onPoint && n > 1 && i > 0;
  actionMoveDown->Enabled = onPoint && n > 1 && i < n - 1;
  // Sorting is offered only for the Discreet and List types.
  actionSort->Enabled = gradient->type == predicate::GradientType::Discreet || gradient->type == predicate::GradientType::List;
  actionClear->Enabled = n > 0;
}

void TformGradient::movePoint(int step) {
  const int i = grid->Row - kFixedRows;
  const int j = i + step;
  if (i < 0 || i >= pointCount() || j < 0 || j >= pointCount()) return;
  // Only color, value and text trade places between the two points, and the current row then
  // follows the moved point: index 2 with step -1 swaps points 2 and 1 and moves to row 1.
  Point& a = gradient->points[static_cast<std::size_t>(i)];
  Point& b = gradient->points[static_cast<std::size_t>(j)];
  std::swap(a.color, b.color);
  std::swap(a.value, b.value);
  std::swap(a.text, b.text);
  if (gradient->type == predicate::GradientType::List) gradient->rebuildTextIndex();
  else spreadValues(false);
  grid->UpdateView();
  grid->Row = grid->Row + step;
  gradientBox->Invalidate();
}

void TformGradient::actionMoveUpOnClick(TObject*) { movePoint(-1); }

void TformGradient::actionMoveDownOnClick(TObject*) { movePoint(1); }

void TformGradient::actionUpdateFromModelOnClick(TObject*) {
  // A List takes its texts again; the other types reset their end values and spread them.
  if (gradient->type == predicate::GradientType::List) updateFromTexts();
  else updateFromNumbers();
  updateRows();
}

void TformGradient::actionUpdateColorsOnExecute(TObject*) {
  objects::Info& info = objects::modelInfo;
  const int pluginId = info.pluginId;
  const String key = sourceValues ? sourceValues->key : String();
  // The whole pass runs inside one bracket, and resetting every object of the plug-in to its
  // default colour runs inside a bracket of its own before any colouring.
  objects::UpdateBracket pass(info);
  {
    objects::UpdateBracket reset(info);
    viewer::set_object_default_color(pluginId, viewer::get_all_objects_id(pluginId), false);
  }
  std::vector<viewer::ObjectId> ids;
  // Fills ids with the given viewer call for this plug-in through readCountFirst.
  auto list = [&ids, pluginId](auto call) {
    viewer::readCountFirst(ids, [&](viewer::ObjectId* buffer, int capacity) { return call(pluginId, buffer, capacity); });
  };
  // Without a selector, or with a mode other than Active, Selected or Visible, every object the
  // model info lists is coloured.
  switch (selector ? selector->mode : predicate::All) {
    case predicate::Active: list(viewer::get_active); break;
    case predicate::Selected: list(viewer::get_selected); break;
    case predicate::Visible: list(viewer::get_visible); break;
    default: ids = info.objectIds; break;
  }
  // The three material kinds colour by material, classification names by classification under the
  // values' key, and any other column by the property under that key.
  switch (columnKind) {
    case exporter::MaterialName:
    case exporter::LayerMaterial:
    case exporter::LayerThickness: info.colorByMaterial(ids, *gradient); break;
    case exporter::ClassificationName: info.colorByClassification(ids, *gradient, key); break;
    default: info.colorByProperty(ids, *gradient, key); break;
  }
}

void TformGradient::actionSortOnExecute(TObject*) {
  auto& points = gradient->points;
  if (gradient->type == predicate::GradientType::List) {
    // Texts are ordered by the user's locale; values are ordered ascending, so points without a
    // value (DBL_MAX) end up last. std::sort may reorder equal elements.
    std::sort(points.begin(), points.end(), lessByText);
    gradient->rebuildTextIndex();
  } else {
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.value < b.value; });
  }
  updateRows();
}

void TformGradient::actionClearOnExecute(TObject*) {
  // Both the points and the text index are emptied, so a List gradient is left consistent.
  gradient->points.clear();
  gradient->textIndex.clear();
  updateRows();
}

// --- presets and random colours ---------------------------------------------------------------------
void TformGradient::itemRandomOnClick(TObject* sender) {
  // A random number is drawn even when there are no points.
  const int r = drawRandom();
  const int n = pointCount();
  if (n == 0) return;
  const bool pastel = sender == itemRandomPastel;
  for (int i = 0; i < n; ++i) {
    // Hues are spaced evenly from a random start: r = 400 and n = 4 give the start 40 and the hues
    // 40, 130, 220 and 310. One subtraction is enough, because the sum stays below 720.
    float hue = static_cast<float>(r % 360) + static_cast<float>(i) * (360.0f / static_cast<float>(n));
    if (hue > 360) hue -= 360;
    // Full saturation, the hue in turns, and the lightness chosen by position.
    gradient->points[static_cast<std::size_t>(i)].color = hslColor(hue / 360, 1, randomLightness(i, n), pastel);
  }
  gradientBox->Invalidate();
  grid->UpdateView();
}

void TformGradient::addPresetGradients() {
  // Four schemes, in menu order; each has only colours.
  addPresetGradient({rgba(255, 255, 0), rgba(255, 128, 0), rgba(255, 0, 0)});
  addPresetGradient({rgba(255, 255, 255), rgba(255, 255, 0), rgba(255, 128, 0), rgba(255, 0, 0)});
  addPresetGradient({rgba(0, 0, 255), rgba(0, 255, 255), rgba(0, 255, 0), rgba(255, 255, 0), rgba(255, 128, 0),
                     rgba(255, 0, 0)});
  addPresetGradient({rgba(158, 4, 255), rgba(0, 0, 255), rgba(0, 255, 255), rgba(0, 255, 0), rgba(0, 200, 0),
                     rgba(255, 255, 0), rgba(255, 128, 0), rgba(255, 0, 0), rgba(128, 64, 0)});
}

void TformGradient::addPresetGradient(std::initializer_list<std::uint32_t> colors) {
  predicate::Gradient preset;
  // Each preset point carries its colour, no value (DBL_MAX) and empty text.
  for (std::uint32_t c : colors) preset.points.emplace_back(c, DBL_MAX, String());
  presets.push_back(std::move(preset));
  auto* item = new TMenuItem(popupGradient);
  // The tag is the preset's index, through which presetOf finds it again.
  item->Tag = static_cast<int>(presets.size()) - 1;
  item->OnClick = [this](TObject* s) { menuItemOnClick(s); };
  item->OnDrawItem = [this](TObject* s, TCanvas* c, const TRect& r, bool selected) { menuItemOnDrawItem(s, c, r, selected); };
  item->OnMeasureItem = [this](TObject* s, TCanvas* c, int& w, int& h) { menuItemOnMeasureItem(s, c, w, h); };
  popupGradient->Items->Add(item);
}

const predicate::Gradient* TformGradient::presetOf(TObject* item) const {
  auto* menuItem = dynamic_cast<TMenuItem*>(item);
  // Gives null for anything that is not a menu item or whose tag is outside the presets.
  if (!menuItem || menuItem->Tag < 0 || menuItem->Tag >= static_cast<int>(presets.size())) return nullptr;
  return &presets[static_cast<std::size_t>(menuItem->Tag)];
}

void TformGradient::menuItemOnClick(TObject* sender) {
  const predicate::Gradient* preset = presetOf(sender);
  if (!preset) return;
  // Takes the colours from the preset through recolorFrom, then spreads the values without forcing
  // and rebuilds the text index.
  gradient->recolorFrom(*preset);
  spreadValues(false);
  gradient->rebuildTextIndex();
  updateRows();
  gradientBox->Invalidate();
}

void TformGradient::menuItemOnDrawItem(TObject* sender, TCanvas* canvas, const TRect& rect, bool) {
  const predicate::Gradient* preset = presetOf(sender);
  if (!preset) return;
  TRect r = rect;
  // Two frames, each one pixel inside the last; the swatch fills what remains, and the selected
  // state is ignored.
  for (int k = 0; k < 2; ++k) {
    canvas->FrameRect(r);
    r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  drawGradientSwatch(canvas, r, *preset);
}

// Every preset item is 150 pixels wide, and its height is left unchanged.
void TformGradient::menuItemOnMeasureItem(TObject*, TCanvas*, int& width, int&) { width = 150; }

bool editGradient(cpp::PluginBase* plugin, exporter::Column& column, const objects::Values* values,
                  const predicate::Selector& selector, TStrings* customColors) {
  // The form edits a copy of the type, points and text index. Only OK moves the three back into
  // the column, so Cancel leaves the column as it was; TObjectFree releases the form on either
  // path.
  predicate::Gradient copy;
  copy.type = column.gradient.type;
  copy.points = column.gradient.points;
  copy.textIndex = column.gradient.textIndex;
  std::unique_ptr<TformGradient, TObjectFree> form(
      new TformGradient(plugin, &copy, column.type, &selector, values, customColors));
  if (form->ShowModal() != mrOk) return false;
  column.gradient.points = std::move(copy.points);
  column.gradient.textIndex = std::move(copy.textIndex);
  column.gradient.type = copy.type;
  return true;
}

}  // namespace gui
