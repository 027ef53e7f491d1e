#include "gui/report_preview.h"

#include <windows.h>

#include <Controls.hpp>
#include <algorithm>
#include <atomic>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

#include "gui/preview_colors.h"
#include "gui/preview_save.h"
#include "gui/sort_keys.h"
#include "gui/tool_images.h"
#include "model/info.h"
#include "shell/helpers.h"
#include "shell/plugin_base.h"
#include "shell/settings.h"

namespace gui {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
// The widest a column's header makes it; a longer caption ends in an ellipsis.
constexpr int kMaxHeaderWidth = 400;
// What the report window's frame and page control take of the work area's width, and the least
// width the grid keeps beside the options panel.
constexpr int kPreviewFrameRoom = 40;
constexpr int kLeastPreviewGrid = 150;

// The settings' outline level as the spin edit can show it: one outside 0 to 8 (a settings file
// from elsewhere) is taken as the default, 8.
int usableExpandLevel(int level) { return level < 0 || level > 8 ? 8 : level; }

// Rows in pre-order from the row, the row included.
template <class F>
void preOrder(xls::Row* row, F&& f) {
  f(row);
  for (xls::Row* c = row->firstChildRow(); c; c = c->nextRow()) preOrder(c, f);
}

// The tool bar's images: 0 save (a disk), 1 grid options (a grid).
void addToolBarImages(TImageList* list) {
  using namespace images;
  prepare(list);
  add(list, [](TCanvas* c) {
    fill(c, blue, TRect(1, 1, 15, 15));
    fill(c, clWhite, TRect(4, 2, 12, 7));
    fill(c, dark, TRect(5, 10, 11, 15));
  });
  add(list, [](TCanvas* c) {
    fill(c, dark, TRect(1, 2, 15, 14));
    for (int y : {3, 7, 10})
      for (int x : {2, 7}) fill(c, clWhite, TRect(x, y, x + (x == 2 ? 4 : 7), y + (y == 3 ? 3 : 2)));
  });
}

}  // namespace

TformPreview::TformPreview(cpp::PluginBase* owner, Settings* s, exporter::Exporter* definition)
    : plugin(owner), settings(s), report(definition), table(&definition->sheet) {
  Name = u"formPreview";
  actionManager = new TActionList(this);
  auto action = [this](const char16_t* name, const char16_t* caption, TShortCut key, auto handler) {
    auto* a = new TAction(this);
    a->Name = name;
    a->Caption = caption;
    a->Hint = caption;
    a->ShortCut = key;
    a->OnExecute = [this, handler](TObject* sender) { (this->*handler)(sender); };
    a->ActionList = actionManager;
    return a;
  };
  const TShiftState ctrl = TShiftState() << ssCtrl;
  const TShiftState ctrlShift = TShiftState() << ssCtrl << ssShift;
  actionRegenerate = action(u"actionRegenerate", u"text.RefreshPreview", ShortCut('R', ctrl),
                            &TformPreview::buttonRegenerateOnClick);
  actionSave =
      action(u"actionSave", u"text.SaveToFile", ShortCut('E', ctrl), &TformPreview::buttonSaveOnClick);
  actionOptions = action(u"actionOptions", u"text.AdditionalOptions", ShortCut('O', ctrl),
                         &TformPreview::actionOptionsOnExecute);
  actionAdjustColWidths = action(u"actionAdjustColWidths", u"text.AdjustColWidths", ShortCut('W', ctrl),
                                 &TformPreview::actionAdjustColWidthsOnExecute);
  actionSingleLine =
      action(u"actionSingleLine", u"text.SingleLine", 0, &TformPreview::actionSingleLineOnExecute);
  actionExpand = action(u"actionExpand", u"text.ExpandAll", ShortCut('E', ctrlShift),
                        &TformPreview::actionExpandOnExecute);
  actionCollapse = action(u"actionCollapse", u"text.CollapseAll", ShortCut('C', ctrlShift),
                          &TformPreview::actionCollapseOnExecute);
  actionAutoSelect =
      action(u"actionAutoSelect", u"text.AutoSelect", 0, &TformPreview::actionAutoSelectOnExecute);
  actionUpdateColors =
      action(u"actionUpdateColors", u"text.UpdateModel", 0, &TformPreview::actionUpdateColorsOnExecute);
  actionUpdateColors->Hint = u"text.UpdateModelHint";
  actionRestoreDefaultColors = action(u"actionRestoreDefaultColors", u"text.RestoreDefaultColors", 0,
                                      &TformPreview::actionRestoreDefaultColorsOnExecute);
  actionRestoreDefault = action(u"actionRestoreDefault", u"text.RestoreDefaultSettings", 0,
                                &TformPreview::actionRestoreDefaultOnExecute);
  actionSavePropertyList = action(u"actionSavePropertyList", u"text.SavePropertyList", 0,
                                  &TformPreview::actionSavePropertyListOnExecute);

  // The tool bar: left to right, with Options and Default at the right end.
  panelTop = new MX_Panel(this);
  panelTop->Name = u"panelTop";
  panelTop->Parent = this;
  panelTop->Align = alTop;
  panelTop->Height = 30;
  panelTop->BorderWidth = 3;
  int left = 3;
  auto button = [&](const char16_t* name, TAction* a, TAlign align) {
    auto* b = new MX_custom_button(this);
    if (name) b->Name = name;
    b->Parent = panelTop;
    if (a) b->Action = a;
    b->ShowHint = true;
    b->Align = align;
    if (align == alNone) {
      b->SetBounds(left, 3, 84, 24);
      left += 88;
    } else {
      b->Width = 80;
    }
    return b;
  };
  buttonRegenerate = button(u"buttonRegenerate", actionRegenerate, alNone);
  buttonUpdateColors = button(u"buttonUpdateColors", actionUpdateColors, alNone);
  buttonAutoSelect = button(u"buttonAutoSelect", actionAutoSelect, alNone);
  buttonAutoSelect->GroupIndex = 2;
  buttonAutoSelect->AllowAllUp = true;
  auto separator = [&]() {
    MX_custom_button* b = button(nullptr, nullptr, alNone);
    b->Separator = true;
    b->Enabled = false;
    left += b->Width - 84;
    return b;
  };
  separator();
  // An image-only button is as wide as its image.
  auto imageOnly = [&](MX_custom_button* b) {
    b->ShowCaption = false;
    left += 28 - b->Width;
    b->Width = 28;
    return b;
  };
  buttonSave = imageOnly(button(u"buttonSave", actionSave, alNone));
  separator();
  buttonAnimate = button(u"buttonAnimate", nullptr, alNone);
  buttonAnimate->Visible = false;
  left -= 88;
  buttonGridOptions = imageOnly(button(u"buttonGridOptions", nullptr, alNone));
  buttonGridOptions->WholeBtnDropDown = true;
  labelExpandToLevel = new TLabel(this);
  labelExpandToLevel->Name = u"labelExpandToLevel";
  labelExpandToLevel->Caption = u"text.ExpandToLevelColon";
  labelExpandToLevel->Parent = panelTop;
  labelExpandToLevel->SetBounds(left, 8, 90, 15);
  spinExpandLevel = new TcxSpinEdit(this);
  spinExpandLevel->Name = u"spinExpandLevel";
  spinExpandLevel->Parent = panelTop;
  spinExpandLevel->SetBounds(left + 90, 4, 40, 22);
  spinExpandLevel->Properties->MinValue = 1;
  spinExpandLevel->Properties->MaxValue = 8;
  spinExpandLevel->Value = 1;
  spinExpandLevel->Properties->OnChange = [this](TObject*) {
    spinExpandLevelOnChange(static_cast<int>(spinExpandLevel->Value));
  };
  buttonDefault = button(u"buttonDefault", actionRestoreDefault, alRight);
  buttonOptions = button(u"buttonOptions", actionOptions, alRight);
  buttonOptions->GroupIndex = 3;
  buttonOptions->AllowAllUp = true;
  imagesToolBar = new TImageList(this);
  imagesToolBar->Name = u"imagesToolBar";
  addToolBarImages(imagesToolBar);
  for (auto [b, image] : {std::pair{buttonSave, 0}, std::pair{buttonGridOptions, 1}}) {
    b->ImageList = imagesToolBar;
    b->ImageIndex = image;
  }

  // The menus: the grid's context menu, the grid options button's, the colour button's, and
  // the save menu with its one hidden item.
  auto menu = [this](const char16_t* name) {
    auto* m = new TPopupMenu(this);
    m->Name = name;
    m->OwnerDraw = true;
    return m;
  };
  auto item = [this](TPopupMenu* m, TAction* a) {
    auto* i = new TMenuItem(this);
    if (a)
      i->Action = a;
    else
      i->Caption = u"-";
    i->OnMeasureItem = [this](TObject* sender, TCanvas* canvas, int& width, int& height) {
      menuItemOnMeasureItem(sender, canvas, width, height);
    };
    m->Items->Add(i);
    return i;
  };
  popupMenu = menu(u"popupMenu");
  for (TAction* a : {actionRegenerate, actionSave, static_cast<TAction*>(nullptr), actionAdjustColWidths,
                     actionSingleLine, actionExpand, actionCollapse})
    item(popupMenu, a);
  popupGrid = menu(u"popupGrid");
  for (TAction* a : {actionAdjustColWidths, actionSingleLine, actionExpand, actionCollapse}) item(popupGrid, a);
  popupGrid->OnPopup = [this](TObject* sender) { popupGridOnPopup(sender); };
  buttonGridOptions->PopupMenu = popupGrid;
  popupUpdateColors = menu(u"popupUpdateColors");
  itemRestoreDefaultColors = item(popupUpdateColors, actionRestoreDefaultColors);
  itemRestoreDefaultColors->Name = u"itemRestoreDefaultColors";
  // The drop part opens the menu's items, copied into the button's own drop-down, and is painted
  // with its arrow (as the Columns page's buttons are).
  auto* dropUpdateColors = new TPopupMenu(this);
  dropUpdateColors->Name = u"dropUpdateColors";
  dropUpdateColors->OwnerDraw = popupUpdateColors->OwnerDraw;
  buttonUpdateColors->MenuItem = popupUpdateColors->Items;
  buttonUpdateColors->PopupMenu = dropUpdateColors;
  popupSave = menu(u"popupSave");
  itemSavePropertyList = item(popupSave, nullptr);
  itemSavePropertyList->Name = u"itemSavePropertyList";
  itemSavePropertyList->Caption = u"text.SavePropertyList";
  itemSavePropertyList->OnClick = [this](TObject* sender) { actionRestoreDefaultColorsOnExecute(sender); };
  itemSavePropertyList->Visible = false;

  // The ribbon of another layout of the window: hidden.
  manager = new TdxBarManager(this);
  manager->Name = u"manager";
  ribbon = new TdxRibbon(this);
  ribbon->Name = u"ribbon";
  ribbon->BarManager = manager;
  ribbon->Parent = this;
  ribbon->Visible = false;

  grid = new MX_tree_grid(this);
  grid->Name = u"grid";
  grid->Parent = this;
  grid->Align = alClient;
  grid->DblClickAdjustColumnSize = true;
  grid->HighlightCurrentRow = true;
  grid->OnCellData = [this](TObject* s, GridCellData& c) { gridOnCellData(s, c); };
  grid->OnClickHead = [this](TObject* s, int c, int r) { gridOnClickHead(s, c, r); };
  grid->OnCellFinish = [this](TObject* s, TCanvas* canvas, const TRect& rect, GridCellData& c) {
    gridOnCellFinish(s, canvas, rect, c);
  };
  grid->OnSelectCellEx = [this](TObject* s, GridSelectCell& c) { gridOnSelectCell(s, c); };
  grid->OnBeforeDblClick = [this](TObject* s) { gridOnBeforeDblClick(s); };
  // The report's font in the data and header slots; the other slots stay the shared ones.
  for (int i = 0; i < 12; ++i) gridFonts[i] = *grid->getMxFont(i);
  for (int slot : {0, 2}) MX_common_grid::SetMxFont(gridFonts, FONTS_ELEM{"Calibri", 11, 1, 0, 0}, slot);
  grid->setMxFonts(gridFonts);
  grid->setShowButtonAndMenu(false);
  grid->SetDefaultRowHeight();
  grid->setTreeColumnId(1);
  grid->setFixedCols(1);
  grid->setPopupMenu(0, popupMenu);

  // The options panel at the right, with its splitter just left of it.
  panelOptions = new MX_Panel(this);
  panelOptions->Name = u"panelOptions";
  panelOptions->Parent = this;
  panelOptions->Align = alRight;
  panelOptions->Width = 255;
  splitter = new MX_splitter(this);
  splitter->Name = u"splitter";
  splitter->Parent = this;
  splitter->Align = alRight;
  splitter->BevelType = bvtDots;
  pageOptions = new TcxPageControl(this);
  pageOptions->Name = u"pageOptions";
  pageOptions->Parent = panelOptions;
  pageOptions->Align = alClient;
  pageOptions->Constraints->MinWidth = 251;
  auto sheet = [this](const char16_t* name, const char16_t* caption) {
    auto* t = new TcxTabSheet(this);
    t->Name = name;
    t->Caption = caption;
    t->PageControl = pageOptions;
    return t;
  };
  sheetReport = sheet(u"sheetReport", u"text.Report");
  sheetAnimation = sheet(u"sheetAnimation", u"text.Animation");
  int top = 8;
  auto label = [&](const char16_t* name, const char16_t* caption) {
    auto* l = new TLabel(this);
    l->Name = name;
    l->Caption = caption;
    l->Parent = sheetReport;
    l->SetBounds(8, top, 230, 15);
    top += 17;
    // The line under the heading.
    auto* line = new TPanel(this);
    line->Parent = sheetReport;
    line->BevelOuter = bvLowered;
    line->SetBounds(8, top, 230, 2);
    top += 6;
    return l;
  };
  auto check = [&](const char16_t* name, const char16_t* caption) {
    auto* c = new TCheckBox(this);
    c->Name = name;
    c->Caption = caption;
    c->Parent = sheetReport;
    c->SetBounds(8, top, 230, 17);
    top += 21;
    return c;
  };
  // A panel of a label and a combo box in one line.
  auto labelled = [&](MX_Panel*& panel, const char16_t* panelName, TLabel*& l, const char16_t* labelName,
                      const char16_t* caption, TComboBox*& combo, const char16_t* comboName) {
    panel = new MX_Panel(this);
    panel->Name = panelName;
    panel->Parent = sheetReport;
    panel->BevelOuter = bvNone;
    panel->BorderWidth = 3;
    panel->SetBounds(2, top, 247, 30);
    l = new TLabel(this);
    l->Name = labelName;
    l->Caption = caption;
    l->Parent = panel;
    l->SetBounds(6, 7, 54, 15);
    combo = new TComboBox(this);
    combo->Name = comboName;
    combo->Parent = panel;
    combo->Style = csOwnerDrawFixed;
    combo->ItemHeight = 20;
    combo->SetBounds(60, 3, 185, 24);
    top += 32;
  };
  labelOptions = label(u"labelOptions", u"text.AdditionalOptionsColon");
  checkDistinct = check(u"checkDistinct", u"text.Distinct");
  checkColumnCount = check(u"checkColumnCount", u"text.AddCountColumn");
  checkSpacing = check(u"checkSpacing", u"text.SpacingBetweenGroups");
  checkSummaryOnTop = check(u"checkSummaryOnTop", u"text.SummaryOnTop");
  labelColorOptions = label(u"labelColorOptions", u"text.ColorOptionsColon");
  checkUseUserColors = check(u"checkUseUserColors", u"text.UseColors");
  checkUseThemeColors = check(u"checkUseThemeColors", u"text.UseThemeColors");
  labelled(panelTheme, u"panelTheme", labelTheme, u"labelTheme", u"text.ThemeColon", comboTheme, u"comboTheme");
  labelModelImages = label(u"labelModelImages", u"text.Views");
  checkAddViews = check(u"checkAddViews", u"text.AddViews");
  labelled(panelModelImages, u"panelModelImages", labelView, u"labelView", u"text.Type", comboView, u"comboView");
  checkViewsOnSeparateSheet = check(u"checkViewsOnSeparateSheet", u"text.ViewsOnSeparateSheet");
  buttonSaveToFile = new TButton(this);
  buttonSaveToFile->Name = u"buttonSaveToFile";
  buttonSaveToFile->Parent = sheetReport;
  buttonSaveToFile->Action = actionSave;
  buttonSaveToFile->SetBounds(8, top + 4, 150, 25);
  fillThemeCombo();
  fillViewCombo();

  // The animation tab and its controls, all hidden.
  buttonPlay = new MX_custom_button(this);
  buttonPlay->Name = u"buttonPlay";
  buttonPlay->Parent = sheetAnimation;
  buttonPlay->SetBounds(8, 8, 84, 24);
  buttonPlay->OnClick = [this](TObject* sender) { buttonAnimateOnClick(sender); };
  buttonPlay->Visible = false;
  checkReverse = new TCheckBox(this);
  checkReverse->Name = u"checkReverse";
  checkReverse->Parent = sheetAnimation;
  checkReverse->SetBounds(8, 40, 230, 17);
  checkReverse->OnClick = [this](TObject* sender) { checkReverseOnClick(sender); };
  checkReverse->Visible = false;
  buttonAnimate->OnClick = [this](TObject* sender) { buttonAnimateOnClick(sender); };
  sheetAnimation->TabVisible = false;
  pageOptions->ActivePage = sheetReport;
  OnShow = [this](TObject* sender) { formOnShow(sender); };

  rebuildGrid();
  showOptionsPanel();
  if (settings) {
    grid->setOneLineList(settings->singleLine);
    actionSingleLine->Checked = settings->singleLine;
    actionAutoSelect->Checked = settings->autoSelect;
    showExpandLevel(usableExpandLevel(settings->expandLevel));
  }
  layoutToolBar();
}

// The grid outlives this part of the frame; it must not call back into it.
TformPreview::~TformPreview() {
  grid->setMxFonts(nullptr);
  for (int slot : {0, 2}) delete gridFonts[slot].font;
  grid->OnCellData = nullptr;
  grid->OnClickHead = nullptr;
  grid->OnCellFinish = nullptr;
  grid->OnSelectCellEx = nullptr;
  grid->OnBeforeDblClick = nullptr;
  grid->setRoot(nullptr);
  spinExpandLevel->Properties->OnChange = nullptr;
}

xls::Row* TformPreview::rowAt(int gridRow) const {
  if (gridRow < 1) return nullptr;
  return static_cast<xls::Row*>(grid->getNode(gridRow));
}

void TformPreview::regeneratePreview() {
  ++regenerations;
  if (report->isLargeExport()) {
    viewer::show_progress_bar(plugin->pluginId, true, 0, kProductName);
    String text = translate(plugin, "text.GeneratingPreview");
    if (!text.IsEmpty()) viewer::update_progress_bar(plugin->pluginId, 0, text.c_str(), 100, 0);
    grid->DenyRepaint();
    report->run(&gui::reportProgress, plugin);
  } else {
    report->run();
  }
  viewer::show_progress_bar(plugin->pluginId, false, 0, kProductName);
  applyExpandLevel(usableExpandLevel(settings ? settings->expandLevel : 8));
  hasGradients = report->columns.hasGradients();
  sortByColumn();
  rebuildGrid();
  updateControls();
}

void TformPreview::postRegenerate() { PostMessageW(Handle, MessageRegenerate, 0, 0); }

void TformPreview::dropTable() {
  grid->setRoot(nullptr);
  table->clear();
  report->modified = true;
  hasGradients = false;
  rebuildGrid();
  updateControls();
}

void TformPreview::WndProc(TMessage& Message) {
  if (Message.Msg == MessageRegenerate && report->modified) regeneratePreview();
  vcl::Frame::WndProc(Message);
}

void TformPreview::rebuildGrid() {
  const int n = static_cast<int>(report->columns.size());
  if (n > 0) {
    grid->setRoot(&table->root);
    grid->setColCount(n + 2 + (report->AddColumnCount ? 1 : 0));
    setColumnWidths();
  } else {
    grid->setRoot(nullptr);
    grid->setColCount(2);
  }
  grid->AllowRepaint();
  grid->UpdateView();
}

void TformPreview::setColumnWidths() {
  grid->setColWidths(0, 25);
  std::vector<xls::Row*> rows;
  for (xls::Row* c = table->root.firstChildRow(); c; c = c->nextRow())
    preOrder(c, [&](xls::Row* r) {
      if (rows.size() < 1000) rows.push_back(r);
    });
  for (std::size_t i = 0; i < report->columns.size(); ++i) {
    exporter::Column& column = report->columns[i];
    if (column.width != 0) {
      grid->setColWidths(static_cast<int>(i) + 2, std::max(50, static_cast<int>(column.width)));
      continue;
    }
    const int header = std::min(kMaxHeaderWidth, grid->CalcCellWidth(1, column.headerText(), false, false));
    int content = 0;
    for (xls::Row* r : rows)
      if (i < r->cells.size())
        content = std::max(content, grid->CalcCellWidth(0, r->cells[i].value.toText(), false, false));
    if (content != 0) {
      const bool thickness = column.type == 4 || column.type == 6;
      column.width = (thickness ? content : std::max(content, header)) + 10;
      grid->setColWidths(static_cast<int>(i) + 2, std::max(50, static_cast<int>(column.width)));
    } else {
      grid->setColWidths(static_cast<int>(i) + 2, std::max(50, header));
    }
  }
  const int header = grid->CalcCellWidth(1, translate(plugin, "column.Number"), false, false);
  int content = 0;
  int k = 0;
  preOrder(&table->root, [&](xls::Row* r) {
    if (k++ < 300)
      content = std::max(content, grid->CalcCellWidth(0, r->label.value.toText(), false, false) +
                                      grid->GetNodeOffset(r, true));
  });
  if (content != 0) report->numberColumnWidth = std::max(content, header) + 10;
  grid->setColWidths(1, std::max(50, static_cast<int>(report->numberColumnWidth)));
}

void TformPreview::applyExpandLevel(int level) {
  std::function<void(xls::Row*, int)> walk = [&](xls::Row* r, int depth) {
    if (r->firstChild && !r->isChildrenHidden()) r->setExpanded(depth < level);
    for (xls::Row* c = r->firstChildRow(); c; c = c->nextRow()) walk(c, depth + 1);
  };
  walk(&table->root, 0);
  showExpandLevel(level);
}

// The tool bar's controls as wide as their captions, left to right, with the same gaps; Options and
// Default keep the right end. Run again once the captions are translated.
void TformPreview::layoutToolBar() {
  std::unique_ptr<TBitmap> measure(new TBitmap());
  measure->SetSize(1, 1);
  measure->Canvas->Font->Name = Font->Name;
  measure->Canvas->Font->Height = Font->Height;
  auto textWidth = [&](const String& text) { return measure->Canvas->TextWidth(text); };
  auto widthOf = [&](MX_custom_button* b, int least) {
    if (b->Separator) return 8;
    int w = b->hasImage() ? 28 : 0;
    if (b->hasCaption()) w += textWidth(b->Caption) + (b->hasImage() ? 8 : 16);
    if (b->PopupMenu && !b->WholeBtnDropDown) w += b->DropDownWidth;
    return std::max(w, least);
  };
  int left = 3;
  for (int i = 0; i < panelTop->ControlCount; ++i) {
    auto* b = dynamic_cast<MX_custom_button*>(panelTop->GetControl(i));
    if (!b || b->Align != alNone || !b->Visible) continue;
    b->SetBounds(left, 3, widthOf(b, 0), 24);
    left += b->Width + 4;
  }
  labelExpandToLevel->SetBounds(left, 8, textWidth(labelExpandToLevel->Caption) + 4, 15);
  left += labelExpandToLevel->Width + 2;
  spinExpandLevel->SetBounds(left, 4, 40, 22);
  // The right end's buttons as wide as their captions, the row within the work area's width; a
  // caption that cannot fit is drawn ending in "…" (the hint holds it whole).
  const int room = (TRect(Screen->WorkAreaRect).Width() - kPreviewFrameRoom - left - spinExpandLevel->Width - 8) / 2;
  for (MX_custom_button* b : {buttonDefault, buttonOptions}) b->Width = std::min(widthOf(b, 64), std::max(120, room));
}

int TformPreview::optionsHeight() const { return buttonSaveToFile->Top + buttonSaveToFile->Height + 8; }

int TformPreview::optionsWidth() const {
  return panelOptions->Visible ? panelOptions->Width + splitter->Width + kLeastPreviewGrid : 0;
}

int TformPreview::toolBarWidth() const {
  return spinExpandLevel->Left + spinExpandLevel->Width + 8 + buttonOptions->Width + buttonDefault->Width +
         2 * panelTop->BorderWidth;
}

// The spin edit shows level + 1, within its own range, without running its change handler.
void TformPreview::showExpandLevel(int level) {
  TNotifyEvent handler = spinExpandLevel->Properties->OnChange;
  spinExpandLevel->Properties->OnChange = nullptr;
  const int shown = std::clamp(level + 1, static_cast<int>(spinExpandLevel->Properties->MinValue),
                               static_cast<int>(spinExpandLevel->Properties->MaxValue));
  spinExpandLevel->Value = shown;
  spinExpandLevel->Properties->OnChange = handler;
}

void TformPreview::spinExpandLevelOnChange(int value) {
  if (settings) settings->expandLevel = value - 1;
  applyExpandLevel(value - 1);
  redraw();
}

void TformPreview::redraw() { grid->ForceRedraw(true); }

void TformPreview::actionExpandOnExecute(TObject*) {
  preOrder(&table->root, [](xls::Row* r) {
    if (r->firstChild) r->setExpanded(true);
  });
  redraw();
}

void TformPreview::actionCollapseOnExecute(TObject*) {
  for (xls::Row* c = table->root.firstChildRow(); c; c = c->nextRow())
    preOrder(c, [](xls::Row* r) {
      if (r->firstChild) r->setExpanded(false);
    });
  redraw();
}

void TformPreview::loadOptions(bool postRegeneration) {
  auto set = [](TCheckBox* box, bool v) {
    TNotifyEvent handler = box->OnClick;
    box->OnClick = nullptr;
    box->Checked = v;
    box->OnClick = handler;
  };
  set(checkSummaryOnTop, report->SummaryOnTop);
  set(checkSpacing, report->ExtraSpacing);
  set(checkUseThemeColors, report->UseColors);
  set(checkUseUserColors, report->UseUserColors);
  set(checkColumnCount, report->AddColumnCount);
  set(checkDistinct, report->Distinct);
  set(checkAddViews, report->AddView);
  set(checkViewsOnSeparateSheet, report->ViewsOnSeparateSheet);
  comboTheme->OnChange = nullptr;
  comboTheme->ItemIndex = report->Theme >= 0 && report->Theme < comboTheme->Items->Count ? report->Theme : -1;
  comboView->OnChange = nullptr;
  int view = 0;
  for (int i = 0; i < comboView->Items->Count; ++i)
    if (reinterpret_cast<std::intptr_t>(comboView->Items->GetObject(i)) == report->View) view = i;
  comboView->ItemIndex = view;
  // The option handlers: the definition and the settings, then the reaction of each.
  auto regenerating = [this](TCheckBox* box, bool exporter::Exporter::*option, bool Settings::*setting) {
    box->OnClick = [this, box, option, setting](TObject*) {
      report->*option = box->Checked;
      if (settings) settings->*setting = box->Checked;
      regeneratePreview();
    };
  };
  regenerating(checkSummaryOnTop, &exporter::Exporter::SummaryOnTop, &Settings::previewSummaryOnTop);
  regenerating(checkSpacing, &exporter::Exporter::ExtraSpacing, &Settings::previewExtraSpacing);
  regenerating(checkColumnCount, &exporter::Exporter::AddColumnCount, &Settings::previewAddColumnCount);
  regenerating(checkDistinct, &exporter::Exporter::Distinct, &Settings::previewDistinct);
  auto recolouring = [this](TCheckBox* box, bool exporter::Exporter::*option, bool Settings::*setting) {
    box->OnClick = [this, box, option, setting](TObject*) {
      report->*option = box->Checked;
      if (settings) settings->*setting = box->Checked;
      grid->Invalidate();
      updateControls();
    };
  };
  recolouring(checkUseThemeColors, &exporter::Exporter::UseColors, &Settings::previewUseThemeColors);
  recolouring(checkUseUserColors, &exporter::Exporter::UseUserColors, &Settings::previewUseUserColors);
  checkAddViews->OnClick = [this](TObject*) {
    report->AddView = checkAddViews->Checked;
    if (settings) settings->previewAddView = report->AddView;
    updateControls();
  };
  checkViewsOnSeparateSheet->OnClick = [this](TObject*) {
    report->ViewsOnSeparateSheet = checkViewsOnSeparateSheet->Checked;
    if (settings) settings->previewViewsOnSeparateSheet = report->ViewsOnSeparateSheet;
  };
  comboTheme->OnChange = [this](TObject*) {
    report->Theme = comboTheme->ItemIndex;
    if (settings) settings->previewTheme = static_cast<Theme>(report->Theme);
    regeneratePreview();
  };
  comboView->OnChange = [this](TObject*) {
    const int i = comboView->ItemIndex;
    if (i >= 0)
      report->View =
          static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(comboView->Items->GetObject(i)));
  };
  if (postRegeneration) postRegenerate();
  if (report->modified) regeneratePreview();
}

void TformPreview::updateControls() {
  actionRegenerate->Enabled = report->modified;
  comboTheme->Enabled = report->UseColors;
  labelTheme->Enabled = report->UseColors;
  comboView->Enabled = report->AddView;
  labelView->Enabled = report->AddView;
  checkViewsOnSeparateSheet->Enabled = report->AddView;
}

const char* TformPreview::themeKey(int item) {
  static const char* const kKeys[5] = {"text.Green", "text.Blue", "text.Red", "text.Orange", "text.Teal"};
  return item >= 0 && item < 5 ? kKeys[item] : nullptr;
}

std::uint32_t TformPreview::themeColor(int item) {
  // The fourth level colour of each theme.
  static const std::uint32_t kColors[5] = {0x9BD7C4, 0xD7B395, 0x9496DA, 0x8FBFFA, 0xDCCD92};
  return item >= 0 && item < 5 ? kColors[item] : xls::kNoColor;
}

void TformPreview::fillThemeCombo() {
  comboTheme->Items->Clear();
  for (int i = 0; i < 5; ++i)
    comboTheme->Items->AddObject(translate(plugin, themeKey(i)),
                                 reinterpret_cast<TObject*>(static_cast<std::intptr_t>(themeColor(i))));
  comboTheme->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState) {
    TCanvas* canvas = comboTheme->Canvas;
    canvas->FillRect(rect);
    canvas->Brush->Color = static_cast<TColor>(themeColor(index));
    canvas->FillRect(TRect(rect.Left + 2, rect.Top + 2, rect.Left + 18, rect.Bottom - 2));
    canvas->Brush->Style = bsClear;
    const UnicodeString text = comboTheme->Items->Strings[index];
    canvas->TextOut(rect.Left + 22, rect.Top + (rect.Height() - canvas->TextHeight(text)) / 2, text);
  };
}

void TformPreview::fillViewCombo() {
  static const char* const kKeys[5] = {"text.Current", "text.Default", "text.Isometric", "text.Facades",
                                       "text.Oblique"};
  comboView->Items->Clear();
  for (int i = 0; i < 5; ++i)
    comboView->Items->AddObject(translate(plugin, kKeys[i]), reinterpret_cast<TObject*>(std::intptr_t{i}));
  comboView->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState) {
    TCanvas* canvas = comboView->Canvas;
    canvas->FillRect(rect);
    const UnicodeString text = comboView->Items->Strings[index];
    canvas->TextOut(rect.Left + 5, rect.Top + (rect.Height() - canvas->TextHeight(text)) / 2, text);
  };
}

void TformPreview::applyDesign() {
  if (MX_Colors* colors = grid->Colors()) {
    colors->setColor(15, static_cast<TColor>(0xFFFFFF));
    colors->setColor(11, static_cast<TColor>(0xDADADA));
    colors->setColor(12, static_cast<TColor>(0xDADADA));
    colors->setColor(2, static_cast<TColor>(0xF0F0F0));
    colors->setColor(3, static_cast<TColor>(0xF0F0F0));
    colors->setColor(13, static_cast<TColor>(0xF0F0F0));
  }
}

void TformPreview::selectCurrentObject() {
  if (!settings || !settings->autoSelect) return;
  xls::Row* row = report->findRow(viewer::get_current_product(plugin->pluginId));
  if (!row) return;
  auto handler = grid->OnSelectCellEx;
  grid->OnSelectCellEx = nullptr;
  grid->select_node(row, true, false);
  grid->OnSelectCellEx = handler;
}

void TformPreview::gridOnSelectCell(TObject*, GridSelectCell& cell) {
  if (settings && settings->autoSelect) selectRowObjects(cell.newRow);
}

void TformPreview::gridOnBeforeDblClick(TObject*) {
  if (settings && settings->autoSelect) return;
  int col = 0, row = 0;
  grid->GetCellFromCursor(col, row);
  selectRowObjects(row);
}

void TformPreview::selectRowObjects(int gridRow) {
  xls::Row* row = rowAt(gridRow);
  if (!row) return;
  std::vector<viewer::ObjectId> ids;
  preOrder(row, [&](xls::Row* r) {
    if (r->objectId != 0) ids.push_back(r->objectId);
  });
  const int id = plugin->pluginId;
  const viewer::ObjectId all = viewer::get_all_objects_id(id);
  viewer::select(id, all, false);
  viewer::unselect_openings(id, all);
  viewer::select_many(id, ids.data(), static_cast<int>(ids.size()), 2);
  viewer::apply_select_rules(id);
  if (objects::modelInfo.updateNesting == 0) viewer::invalidate(id);
}

void TformPreview::buttonRegenerateOnClick(TObject*) { regeneratePreview(); }

void TformPreview::buttonSaveOnClick(TObject*) {
  // The grid's widths go into the columns first, so the workbook has the widths seen here.
  for (std::size_t i = 0; i < report->columns.size(); ++i)
    if (static_cast<int>(i) + 2 < grid->ColCount)
      report->columns[i].width = grid->getColWidths(static_cast<int>(i) + 2);
  if (grid->ColCount > 1) report->numberColumnWidth = grid->getColWidths(1);
  saveReport(*report, plugin, this, Handle, viewScreenshots());
}

void TformPreview::actionUpdateColorsOnExecute(TObject*) { updateModelColors(*report); }
void TformPreview::actionRestoreDefaultColorsOnExecute(TObject*) { restoreDefaultColors(); }
void TformPreview::actionAdjustColWidthsOnExecute(TObject*) { grid->AdjustAllColSizes(0); }
void TformPreview::actionSavePropertyListOnExecute(TObject*) {}

void TformPreview::buttonAnimateOnClick(TObject*) {}

void TformPreview::checkReverseOnClick(TObject*) {}

void TformPreview::actionOptionsOnExecute(TObject*) {
  if (settings) settings->panelOptionsVisible = !settings->panelOptionsVisible;
  showOptionsPanel();
  if (OnOptionsToggled) OnOptionsToggled(this);
}

void TformPreview::showOptionsPanel() {
  const bool visible = !settings || settings->panelOptionsVisible;
  actionOptions->Checked = visible;
  panelOptions->Visible = visible;
  splitter->Visible = visible;
  if (visible) splitter->Left = panelOptions->Left - splitter->Width;
  buttonOptions->Down = visible;
}

void TformPreview::formOnShow(TObject*) { sizeOptionsPanel(); }

// The panel as wide as its widest line of a label and a combo box: each combo after the wider
// label, inside its line's panel, that panel with the same margin at either side of the sheet,
// and the page control's frame around the sheet; never below the page control's own minimum.
void TformPreview::sizeOptionsPanel() {
  // The check boxes and Save to file as wide as their captions, as the labels are, leaving the
  // grid its least width on the work area.
  const int room = TRect(Screen->WorkAreaRect).Width() - kPreviewFrameRoom - kLeastPreviewGrid - splitter->Width -
                   2 * panelOptions->BorderWidth - 16;
  int widest = 0;
  for (TCheckBox* c : {checkDistinct, checkColumnCount, checkSpacing, checkSummaryOnTop, checkUseUserColors,
                       checkUseThemeColors, checkAddViews, checkViewsOnSeparateSheet})
    widest = std::max(widest, c->Left + fitCaptionWidth(c, 21, 230, room));
  widest = std::max(widest, buttonSaveToFile->Left + fitCaptionWidth(buttonSaveToFile, kButtonPadding, 150, room));
  const int labelWidth = std::max(labelTheme->Width.get(), labelView->Width.get());
  int line = 0;
  for (auto [panel, label, combo] : {std::tuple<MX_Panel*, TLabel*, TComboBox*>{panelTheme, labelTheme, comboTheme},
                                     std::tuple<MX_Panel*, TLabel*, TComboBox*>{panelModelImages, labelView, comboView}}) {
    combo->Left = std::max(60, label->Left + labelWidth + 4);
    panel->Width = combo->Left + combo->Width + panel->BorderWidth;
    line = std::max(line, 2 * panel->Left + panel->Width);
  }
  line = std::max(line, widest + 8);
  const int frame = std::max(0, pageOptions->Width - sheetReport->Width);
  const int width = std::max(static_cast<int>(pageOptions->Constraints->MinWidth), line + frame) +
                    2 * panelOptions->BorderWidth;
  panelOptions->Constraints->MinWidth = width;
  panelOptions->Width = width;
}

void TformPreview::popupGridOnPopup(TObject*) {
  buttonGridOptions->Update();
  buttonGridOptions->Repaint();
}

void TformPreview::menuItemOnMeasureItem(TObject* sender, TCanvas*, int&, int& height) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item && !item->IsLine()) height += 2;
}

void TformPreview::actionSingleLineOnExecute(TObject*) {
  if (settings) settings->singleLine = !settings->singleLine;
  const bool single = !settings || settings->singleLine;
  actionSingleLine->Checked = single;
  grid->setOneLineList(single);
  grid->UpdateView();
}

void TformPreview::actionAutoSelectOnExecute(TObject*) {
  if (settings) settings->autoSelect = !settings->autoSelect;
  actionAutoSelect->Checked = settings && settings->autoSelect;
  buttonAutoSelect->Down = settings && settings->autoSelect;
}

void TformPreview::actionRestoreDefaultOnExecute(TObject*) {
  report->setDefaultOptions();
  loadOptions(true);
}

void TformPreview::gridOnClickHead(TObject*, int col, int) {
  if (col < 2) return;
  if (grid->getSortColNumber() != col)
    grid->setSortColNumber(col);
  else
    grid->setSortColType(static_cast<SORT_COL_TYPE>(grid->getSortColType() == 0 ? 1 : 0));
  sortByColumn();
  redraw();
}

namespace {

int compareText(const String& a, const String& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
  return CompareStringW(LOCALE_USER_DEFAULT, 0, a.c_str(), -1, b.c_str(), -1) - CSTR_EQUAL;
}

// Values sort by kind first: blanks (none and the empty text, less than any other value), then
// numbers, then booleans, then texts, as the workbook orders the values that are not blank.
enum SortKind : std::uint8_t { BlankKind, NumberKind, BooleanKind, TextKind };
SortKind sortKind(const xls::Value& v) {
  if (v.type == xls::Value::Number) return NumberKind;
  if (v.type == xls::Value::Boolean) return BooleanKind;
  return v.type == xls::Value::Text && !v.text.IsEmpty() ? TextKind : BlankKind;
}

// Numbers by value, a NaN before every other.
bool numberLess(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && !std::isnan(b);
  return a < b;
}

// A strict weak order of values: by kind, blanks equal, numbers by value, booleans false first, texts by
// compareText.
bool less(const xls::Value& a, const xls::Value& b) {
  const SortKind ka = sortKind(a), kb = sortKind(b);
  if (ka != kb) return ka < kb;
  if (ka == BlankKind) return false;
  if (ka == NumberKind) return numberLess(a.number, b.number);
  if (ka == BooleanKind) return (a.number != 0) < (b.number != 0);
  return compareText(a.text, b.text) < 0;
}

// The rows of a long preview lie scattered over the heap, so a pass over them waits on memory
// at every row; asking for the memory of a row some steps ahead lets those waits overlap.
constexpr std::size_t kAhead = 16;
inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// A row beside its key, in the order of `less` without going to the row: its kind, a number
// (a boolean's 0 or 1), and a text by the rank of its text among the list's distinct texts
// (which orders them as compareText does).
constexpr std::uint32_t kNoRank = 0xFFFFFFFF;
struct KeyedRow {
  xls::Row* row;
  const xls::Value* value;
  double number;
  std::uint32_t rank;  // of a text: 0 for the empty one (and none), then 1, 2, ...; kNoRank: none
  SortKind kind;

  KeyedRow() = default;
  KeyedRow(xls::Row* r, const xls::Value& v)
      : row(r),
        value(&v),
        number(v.type == xls::Value::Boolean ? (v.number != 0 ? 1.0 : 0.0) : v.number),
        rank(v.type == xls::Value::None ? 0 : kNoRank),
        kind(sortKind(v)) {}
};

struct KeyedLess {
  bool descending = false;
  bool operator()(const KeyedRow& a, const KeyedRow& b) const { return descending ? before(b, a) : before(a, b); }
  bool before(const KeyedRow& a, const KeyedRow& b) const {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.kind == BlankKind) return false;
    if (a.kind != TextKind) return numberLess(a.number, b.number);
    if (a.rank != kNoRank && b.rank != kNoRank) return a.rank < b.rank;
    return less(*a.value, *b.value);
  }
};

// One of a list's distinct texts beside its sort key.
struct TextKey {
  const String* text;
  const unsigned char* key;
  std::uint32_t keyLength;  // 0: no key made
  std::uint32_t rank;
  bool byTable;  // the Latin table's key, else the platform's (the two are not comparable)
};

// Appends the sort key of a text; its length, or 0 when the text has none.
std::uint32_t appendSortKey(const String& text, std::vector<unsigned char>& keys) {
  if (text.IsEmpty()) return 0;
  unsigned char small[256];
  auto map = [&](unsigned char* to, int size) {
    return LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, text.c_str(), text.Length(), reinterpret_cast<LPWSTR>(to), size);
  };
  int n = map(small, sizeof small);
  const std::size_t at = keys.size();
  if (n > 0) {
    keys.insert(keys.end(), small, small + n);
  } else {
    n = map(nullptr, 0);
    if (n <= 0) return 0;
    keys.resize(at + static_cast<std::size_t>(n));
    if (map(keys.data() + at, n) != n) {
      keys.resize(at);
      return 0;
    }
  }
  return static_cast<std::uint32_t>(n);
}

// One thread per processor the process may run on, at most 16; asked once (the answer costs a
// system call). More threads than that only wait for each other.
std::size_t threadsToUse() {
  static const std::size_t n = [] {
    DWORD_PTR mine = 0, all = 0;
    std::size_t cores = GetProcessAffinityMask(GetCurrentProcess(), &mine, &all)
                            ? static_cast<std::size_t>(std::bitset<sizeof mine * 8>(mine).count())
                            : 0;
    if (cores == 0) cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, 16);
  }();
  return n;
}

// Runs work(begin, end) over [0, count) in parts of at least `least` items, on up to one thread
// per core (this one among them); the first exception a part throws is thrown here once every
// thread has ended.
void inParallel(std::size_t count, std::size_t least,
                const std::function<void(std::size_t, std::size_t)>& work) {
  const std::size_t parts = count / std::max<std::size_t>(1, least);
  const std::size_t threads = parts < 2 ? 1 : std::min(threadsToUse(), parts);
  if (threads <= 1) {
    if (count) work(0, count);
    return;
  }
  // Small parts handed out in turn keep every thread busy when the items' costs differ.
  const std::size_t step = std::max<std::size_t>(least, count / (threads * 8));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto run = [&] {
    try {
      for (std::size_t begin; (begin = next.fetch_add(step)) < count;)
        work(begin, std::min(count, begin + step));
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (std::size_t t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the ones there are do the parts
    }
  }
  run();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

// How the rows are sorted; `parallel` until the walk has split into parts.
struct SortBy {
  int column;  // a report column, or -1 for the count
  bool descending;
  bool parallel;
  const MX_tree_grid* shown;  // the grid showing the rows, its row map built before the sort
};

// The slots of an open table of texts by their hashes: a power of two, at least twice the texts.
std::size_t textSlots(std::size_t texts) {
  std::size_t slots = 64;
  while (slots < 2 * texts) slots *= 2;
  return slots;
}

std::uint64_t textHash(const String& text) { return std::hash<std::u16string_view>()(std::u16string_view(text)); }

// The distinct texts of one part of a list but the empty one, in their first rows' order, told
// apart by their hashes (equal ones compared) and keyed as they come, by the Latin table or
// where it does not key one by the platform (LCMapStringW keeps no state between calls, so the
// parts are keyed on several threads); `global`: the index of each among the whole list's
// distinct texts.
struct PartTexts {
  std::vector<TextKey> texts;
  std::vector<std::uint64_t> hashes;
  std::vector<std::uint32_t> global;
  std::vector<unsigned char> keys;
  std::vector<std::size_t> at;        // where each text's key starts in `keys`
  std::vector<std::uint32_t> places;  // 1 + a text's index, by its hash; 0: free
  std::size_t seen = 0;               // text rows
  // Where nearly every text is new, the ones after are no longer looked for (equal texts then
  // get keys of their own, equal keys, one rank): only the texts before them have hashes.
  bool looking = true;

  // Sets a text row's `rank` to 0 for the empty text, else to 1 + the index of its text here.
  void add(KeyedRow& r, std::size_t rows) {
    const String& text = r.value->text;
    if (text.IsEmpty()) {
      r.rank = 0;
      return;
    }
    if (++seen == 2048 && texts.size() > seen * 7 / 8) looking = false;
    if (!looking) {
      r.rank = keyed(text);
      return;
    }
    if (places.empty()) places.assign(textSlots(rows), 0);
    const std::size_t mask = places.size() - 1;
    const std::uint64_t h = textHash(text);
    for (std::size_t slot = static_cast<std::size_t>(h) & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t place = places[slot];
      if (place && hashes[place - 1] == h && *texts[place - 1].text == text) {
        r.rank = place;
        return;
      }
      if (place) continue;
      hashes.push_back(h);
      places[slot] = r.rank = keyed(text);
      return;
    }
  }
  // A new text keyed; answers 1 + its index.
  std::uint32_t keyed(const String& text) {
    const LatinKeys& table = LatinKeys::get();
    const std::size_t before = keys.size();
    const bool byTable = table.usable() && table.appendKey(text.c_str(), static_cast<std::size_t>(text.Length()),
                                                           keys) == LatinKeys::Keyed;
    const std::uint32_t length = byTable ? static_cast<std::uint32_t>(keys.size() - before) : appendSortKey(text, keys);
    texts.push_back(TextKey{&text, nullptr, length, 0, byTable});
    at.push_back(before);
    return static_cast<std::uint32_t>(texts.size());
  }
  void finish() {
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i].key = keys.data() + at[i];
    places = std::vector<std::uint32_t>();
  }
};

// The parts' distinct texts joined, the first part's key of each kept.
std::vector<TextKey> joinTexts(std::vector<PartTexts>& parts) {
  std::size_t total = 0;
  for (const PartTexts& part : parts) total += part.texts.size();
  std::vector<std::uint32_t> places(textSlots(total), 0);
  const std::size_t mask = places.size() - 1;
  std::vector<TextKey> texts;
  std::vector<std::uint64_t> hashes;
  texts.reserve(total);
  hashes.reserve(total);
  for (PartTexts& part : parts) {
    part.global.resize(part.texts.size());
    for (std::size_t i = 0; i < part.texts.size(); ++i) {
      if (i >= part.hashes.size()) {  // not looked for
        texts.push_back(part.texts[i]);
        part.global[i] = static_cast<std::uint32_t>(texts.size() - 1);
        continue;
      }
      const std::uint64_t h = part.hashes[i];
      for (std::size_t slot = static_cast<std::size_t>(h) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t place = places[slot];
        if (place && hashes[place - 1] == h && *texts[place - 1].text == *part.texts[i].text) {
          part.global[i] = place - 1;
          break;
        }
        if (place) continue;
        texts.push_back(part.texts[i]);
        hashes.push_back(h);
        places[slot] = static_cast<std::uint32_t>(texts.size());
        part.global[i] = static_cast<std::uint32_t>(texts.size() - 1);
        break;
      }
    }
  }
  return texts;
}

// The eight key bytes of a text from `at` on, big-endian, zeros past its end.
std::uint64_t keyBytes(const TextKey& t, std::uint32_t at) {
  std::uint64_t bytes = 0;
  if (at + 8 <= t.keyLength) {
    unsigned char b[8];
    std::memcpy(b, t.key + at, 8);
    for (unsigned char c : b) bytes = bytes << 8 | c;
    return bytes;
  }
  for (std::uint32_t i = at; i < at + 8; ++i) bytes = bytes << 8 | (i < t.keyLength ? t.key[i] : 0u);
  return bytes;
}

// Where the keys `a` and `b` first differ from `from` on, `most` at most (neither shorter), eight
// bytes compared at a time.
std::uint32_t matchingKeyBytes(const unsigned char* a, const unsigned char* b, std::uint32_t from,
                               std::uint32_t most) {
  std::uint32_t i = from;
  for (; i + 8 <= most; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (i < most && a[i] == b[i]) ++i;
  return i;
}

// Texts in the order of their keys (made alike), and which have the key of the one before.
struct KeyOrder {
  std::vector<std::uint32_t> texts;
  std::vector<char> same;
};

// std::stable_sort, a long list in parts sorted on several threads and then merged pairwise
// (a merge keeps the first part's equal items first, so the order of equal keys stays).
template <class Item, class Less>
void stableSort(std::vector<Item>& items, const Less& less, bool parallel) {
  constexpr std::size_t kLeast = 1024;
  const std::size_t parts = parallel ? std::min(threadsToUse(), items.size() / kLeast) : 1;
  if (parts <= 1) {
    std::stable_sort(items.begin(), items.end(), less);
    return;
  }
  auto at = [&](std::size_t p) {
    return items.begin() +
           static_cast<std::ptrdiff_t>(std::min(items.size(), p * ((items.size() + parts - 1) / parts)));
  };
  inParallel(parts, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) std::stable_sort(at(p), at(p + 1), less);
  });
  for (std::size_t width = 1; width < parts; width *= 2) {
    const std::size_t pairs = (parts + 2 * width - 1) / (2 * width);
    inParallel(pairs, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t q = begin; q < end; ++q) {
        const std::size_t first = q * 2 * width;
        if (first + width < parts)
          std::inplace_merge(at(first), at(first + width), at(std::min(parts, first + 2 * width)), less);
      }
    });
  }
}

// Sorts texts by their keys (made alike): by the eight key bytes behind the prefix all share,
// those that tie by the eight behind the prefix they share, and so on (most ties end at the
// first bytes, and the keys are read a few times at most), keys that end among the eight before
// the longer ones they begin, the shorter first. The first eight are sorted in parallel parts.
KeyOrder sortByKeys(const std::vector<TextKey>& texts, bool parallel) {
  const std::size_t n = texts.size();
  KeyOrder sorted;
  sorted.texts.resize(n);
  sorted.same.assign(n, 0);
  if (n == 0) return sorted;
  // The prefix all keys share, in parallel parts.
  std::atomic<std::uint32_t> common{texts[0].keyLength};
  inParallel(n, parallel ? 4096 : n, [&](std::size_t begin, std::size_t end) {
    std::uint32_t mine = common;
    for (std::size_t k = begin; k < end; ++k) {
      mine = matchingKeyBytes(texts[0].key, texts[k].key, 0, std::min(mine, texts[k].keyLength));
    }
    for (std::uint32_t seen = common; mine < seen && !common.compare_exchange_weak(seen, mine);) {
    }
  });
  const std::uint32_t shared = common;
  struct Ref {
    std::uint64_t bytes;
    std::uint32_t text;
  };
  std::vector<Ref> refs(n);
  inParallel(n, parallel ? 4096 : n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) refs[k] = Ref{keyBytes(texts[k], shared), static_cast<std::uint32_t>(k)};
  });
  auto byBytes = [](const Ref& a, const Ref& b) { return a.bytes < b.bytes; };
  stableSort(refs, byBytes, parallel);
  struct Range {
    std::size_t begin, end;
    std::uint32_t at;  // where the bytes the range ties by begin
  };
  // A range of texts tying by the bytes at `at` ordered, and the ties found in it in turn; the
  // ties of the first bytes share nothing, so they are ordered in parallel.
  auto order = [&](Range start) {
    std::vector<Range> ties{start};
    while (!ties.empty()) {
      const Range range = ties.back();
      ties.pop_back();
      for (std::size_t i = range.begin; i < range.end;) {
        std::size_t j = i + 1;
        while (j < range.end && refs[j].bytes == refs[i].bytes) ++j;
        if (j - i > 1) {
          // Keys ending among these bytes first, by length (equal lengths: equal keys), then the
          // longer ones by the next bytes.
          std::uint32_t next = range.at + 8;
          const auto from = refs.begin() + static_cast<std::ptrdiff_t>(i),
                     to = refs.begin() + static_cast<std::ptrdiff_t>(j);
          const auto longer =
              std::partition(from, to, [&](const Ref& r) { return texts[r.text].keyLength <= next; });
          std::sort(from, longer, [&](const Ref& a, const Ref& b) {
            return texts[a.text].keyLength < texts[b.text].keyLength;
          });
          for (auto r = from + 1; r < longer; ++r)
            sorted.same[static_cast<std::size_t>(r - refs.begin())] =
                texts[r->text].keyLength == texts[(r - 1)->text].keyLength;
          if (to - longer > 1) {
            // Behind the bytes they all share.
            const TextKey& first = texts[longer->text];
            std::uint32_t common = first.keyLength;
            for (auto r = longer + 1; r < to && common > next; ++r) {
              const TextKey& t = texts[r->text];
              common = matchingKeyBytes(first.key, t.key, next, std::min(common, t.keyLength));
            }
            next = std::max(next, common);
            for (auto r = longer; r < to; ++r) r->bytes = keyBytes(texts[r->text], next);
            std::sort(longer, to, byBytes);
            ties.push_back(Range{static_cast<std::size_t>(longer - refs.begin()), j, next});
          }
        }
        i = j;
      }
    }
  };
  std::vector<Range> firstTies;
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i + 1;
    while (j < n && refs[j].bytes == refs[i].bytes) ++j;
    if (j - i > 1) firstTies.push_back(Range{i, j, shared});
    i = j;
  }
  inParallel(firstTies.size(), parallel && n >= 4096 ? 1 : firstTies.size() + 1,
             [&](std::size_t begin, std::size_t end) {
               for (std::size_t t = begin; t < end; ++t) order(firstTies[t]);
             });
  for (std::size_t k = 0; k < n; ++k) sorted.texts[k] = refs[k].text;
  return sorted;
}

// Gives each text row the rank of its text (the rows in parts of `partSize`, their texts in
// `parts`): the table's keys and the platform's sorted apart, the two orders merged by
// compareText (each text the platform keyed placed among the table's by a search from the last
// one's place), equal texts one rank. Answers the number of ranks (the empty text's among them)
// when every row has one, else 0: rows of numbers or booleans, and of a text no key was made for,
// keep kNoRank.
std::uint32_t rankTexts(std::vector<KeyedRow>& keyed, std::vector<PartTexts>& parts, std::size_t partSize,
                        bool parallel) {
  std::vector<TextKey> texts = joinTexts(parts);
  std::vector<TextKey> byTable, byPlatform;
  byTable.reserve(texts.size());
  for (std::size_t k = 0; k < texts.size(); ++k) {
    TextKey& t = texts[k];
    t.rank = static_cast<std::uint32_t>(k);  // its index, for now
    if (t.keyLength) (t.byTable ? byTable : byPlatform).push_back(t);
  }
  const KeyOrder tableOrder = sortByKeys(byTable, parallel), platformOrder = sortByKeys(byPlatform, parallel);
  std::vector<std::uint32_t> rankOf(texts.size(), kNoRank);
  std::uint32_t ranks = 1;  // the empty text's
  const TextKey* last = nullptr;
  auto give = [&](const TextKey& t, bool same) {
    if (!same) ++ranks;
    rankOf[t.rank] = ranks - 1;
    last = &t;
  };
  auto order = [](const TextKey& a, const TextKey& b) { return compareText(*a.text, *b.text); };
  auto table = [&](std::size_t k) -> const TextKey& { return byTable[tableOrder.texts[k]]; };
  // A text of the table's given a rank just after the one before it in their order is of its
  // rank when their keys are equal; after one of the platform's, it is after that one.
  auto giveTable = [&](std::size_t k) { give(table(k), k > 0 && last == &table(k - 1) && tableOrder.same[k]); };
  std::size_t next = 0;  // the first of the table's texts not given a rank
  for (std::size_t q = 0; q < byPlatform.size(); ++q) {
    const TextKey& p = byPlatform[platformOrder.texts[q]];
    // The table's texts up to p: the first one after it found by steps doubling from `next`,
    // then halving.
    std::size_t low = next, high = next;
    for (std::size_t step = 1; high < byTable.size() && order(table(high), p) <= 0; step *= 2) {
      low = high + 1;
      high = low + step;
    }
    high = std::min(high, byTable.size());
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (order(table(middle), p) <= 0)
        low = middle + 1;
      else
        high = middle;
    }
    for (; next < low; ++next) giveTable(next);
    const bool afterPlatform = q > 0 && last == &byPlatform[platformOrder.texts[q - 1]];
    give(p, last && (afterPlatform ? platformOrder.same[q] != 0 : order(*last, p) == 0));
  }
  for (; next < byTable.size(); ++next) giveTable(next);
  std::atomic<bool> all{true};
  inParallel(parts.size(), 1, [&](std::size_t first, std::size_t last) {
    bool mine = true;
    for (std::size_t p = first; p < last; ++p) {
      const std::vector<std::uint32_t>& global = parts[p].global;
      for (std::size_t k = p * partSize, end = std::min(keyed.size(), k + partSize); k < end; ++k) {
        KeyedRow& r = keyed[k];
        if (r.kind == TextKind && r.rank != 0) r.rank = rankOf[global[r.rank - 1]];
        mine = mine && r.rank != kNoRank;
      }
    }
    if (!mine) all = false;
  });
  return all ? ranks : 0;
}

// Rows that all have a rank, in a stable counting sort by it.
void sortByRank(std::vector<KeyedRow>& keyed, std::uint32_t ranks, bool descending) {
  std::vector<std::size_t> start(std::size_t{ranks} + 1, 0);
  auto place = [&](const KeyedRow& r) { return descending ? ranks - 1 - r.rank : r.rank; };
  for (const KeyedRow& r : keyed) ++start[place(r) + 1];
  for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<KeyedRow> sorted(keyed.size());
  for (const KeyedRow& r : keyed) sorted[start[place(r)]++] = r;
  keyed.swap(sorted);
}

// The children of a row but its summary and spacer rows, in the chain's order. Each step of the
// chain waits for the last; where the children are shown in `shown` (its rows list the shown
// rows in the chain's order), the rows some steps ahead are asked for from the grid's list. The
// list is a hint only: its rows are compared and prefetched, never read, and the chain decides.
std::vector<xls::Row*> childRows(const xls::Row& row, const MX_tree_grid* shown = nullptr) {
  std::vector<xls::Row*> rows;
  // A row's cells lie this far from its node (the grid's rows are nodes; the hint's rows are
  // not cast, a row it lists may be gone).
  const std::ptrdiff_t cells = reinterpret_cast<const char*>(&row.cells) -
                               reinterpret_cast<const char*>(static_cast<const Smp_Node*>(&row));
  int at = -1;
  int misses = 0;  // children not shown (a collapsed group's): after some, the hint is dropped
  for (xls::Row* c = row.firstChildRow(); c; c = c->nextRow()) {
    if (shown) {
      if (at < 0 || shown->getItem(at) != static_cast<Smp_Node*>(c)) at = shown->getRowFromNodesMap(c);
      if (at < 0 && ++misses > 64) shown = nullptr;
      if (at >= 0) {
        if (const auto* ahead = static_cast<const char*>(shown->getItem(at + kAhead))) {
          prefetch(ahead);
          prefetch(ahead + cells);
        }
        ++at;
      }
    }
    if (c != row.summaryRow && c != row.spacerRow) rows.push_back(c);
  }
  return rows;
}

// The children of a row but its summary and spacer rows, sorted by the key; the row's first and
// last child and the summary and spacer rows, last in the chain, are linked to that order, the
// sorted children themselves are linked by the caller (sortAndNumber). Parents, levels and the
// tree's count stay as they are. The chain is walked for the rows alone (each step waits for the
// last); their keys are read after it, in parallel parts.
struct SortedChildren {
  std::vector<xls::Row*> order;  // the sorted children, then the summary and spacer rows
  std::size_t children = 0;
};

SortedChildren sortChildren(xls::Row& row, const SortBy& by) {
  SortedChildren sorted{childRows(row, by.shown)};
  std::vector<xls::Row*>& order = sorted.order;
  std::vector<KeyedRow> keyed(order.size());
  const auto i = static_cast<std::size_t>(by.column);
  auto valueOf = [&](const xls::Row* c) -> const xls::Value& {
    return by.column >= 0 && i < c->cells.size() ? c->cells[i].value : c->summary.value;
  };
  // The keys read in parts on several threads, each part's distinct texts keyed as they come.
  const std::size_t n = order.size();
  const std::size_t count = by.parallel ? std::clamp<std::size_t>(n / 4096, 1, threadsToUse() * 4) : 1;
  const std::size_t partSize = (n + count - 1) / count;
  std::vector<PartTexts> parts(count);
  std::atomic<bool> texts{false};
  inParallel(count, 1, [&](std::size_t first, std::size_t last) {
    bool mine = false;
    for (std::size_t p = first; p < last; ++p) {
      const std::size_t begin = p * partSize, end = std::min(n, begin + partSize);
      for (std::size_t k = begin; k < end; ++k) {
        // Each step's address is read from memory the step before asked for.
        if (k + 2 * kAhead < end) prefetch(&order[k + 2 * kAhead]->cells);
        if (k + kAhead < end) prefetch(&valueOf(order[k + kAhead]));
        if (k + kAhead / 2 < end) prefetch(valueOf(order[k + kAhead / 2]).text.c_str());
        const xls::Value& v = valueOf(order[k]);
        keyed[k] = KeyedRow(order[k], v);
        if (v.type == xls::Value::Text && n > 1) {
          parts[p].add(keyed[k], end - begin);
          mine = true;
        }
      }
      parts[p].finish();
    }
    if (mine) texts = true;
  });
  // Texts alone (and none) by their ranks in a counting sort; with numbers or booleans among
  // them, or a text not ranked, by comparisons of the keys.
  const std::uint32_t ranks = texts ? rankTexts(keyed, parts, partSize, by.parallel) : 0;
  if (ranks) {
    sortByRank(keyed, ranks, by.descending);
  } else {
    KeyedLess byKey;
    byKey.descending = by.descending;
    stableSort(keyed, byKey, by.parallel);
  }
  for (std::size_t k = 0; k < keyed.size(); ++k) order[k] = keyed[k].row;
  sorted.children = order.size();
  for (xls::Row* extra : {row.summaryRow, row.spacerRow})
    if (extra && extra->parent == &row) order.push_back(extra);
  const std::size_t linked = order.size();
  for (std::size_t k = sorted.children; k < linked; ++k) {
    order[k]->prevSibling = k > 0 ? order[k - 1] : nullptr;
    order[k]->nextSibling = k + 1 < linked ? order[k + 1] : nullptr;
  }
  row.firstChild = linked ? order.front() : nullptr;
  row.lastChild = linked ? order.back() : nullptr;
  return sorted;
}

// Sorts every row's children by the key and gives each row its outline number as numberRows
// does (the row prefix, its children prefix.1, prefix.2, ... in their new order), in one walk
// from the top. Below a row whose children are hidden nothing is sorted. The first list of
// more than one row is split into parts walked on several threads: their subtrees share nothing.
// `shown`, unless null, receives the rows a tree view walks (the row unless hidden, then the
// rows under its shown children), in the new order.
void sortAndNumber(xls::Row& row, const String& prefix, SortBy by, bool sorting = true,
                   std::vector<Smp_Node*>* shown = nullptr) {
  row.label.value.setText(prefix);
  if (shown && row.isHidden()) shown = nullptr;
  if (shown) shown->push_back(&row);
  if (!row.firstChild) return;
  if (shown && (row.isChildrenHidden() || !row.isExpanded())) shown = nullptr;
  sorting = sorting && !row.isChildrenHidden();
  SortedChildren sorted;
  if (sorting) {
    sorted = sortChildren(row, by);
  } else {
    sorted.order = childRows(row);
    sorted.children = sorted.order.size();
  }
  const std::vector<xls::Row*>& order = sorted.order;
  const std::size_t children = sorted.children;
  const String childPrefix = prefix.IsEmpty() ? String() : prefix + u".";
  const bool split = by.parallel && children > 1;
  SortBy inner = by;
  inner.parallel = by.parallel && !split;
  // The parts' shown rows by where each part begins, joined in that order.
  std::map<std::size_t, std::vector<Smp_Node*>> partsShown;
  std::mutex partsLock;
  // Each child is linked to its sorted neighbours and numbered in the same visit.
  inParallel(children, split ? 1 : children, [&](std::size_t begin, std::size_t end) {
    std::vector<Smp_Node*> mine;
    std::vector<Smp_Node*>* into = shown && split ? &mine : shown;
    for (std::size_t k = begin; k < end; ++k) {
      if (k + kAhead < end) {
        prefetch(order[k + kAhead]);
        prefetch(&order[k + kAhead]->label.value);
      }
      xls::Row& child = *order[k];
      if (sorting) {
        child.prevSibling = k > 0 ? order[k - 1] : nullptr;
        child.nextSibling = k + 1 < order.size() ? order[k + 1] : nullptr;
      }
      sortAndNumber(child, childPrefix + IntToStr(static_cast<int>(k + 1)), inner, sorting, into);
    }
    if (into == &mine) {
      std::lock_guard<std::mutex> lock(partsLock);
      partsShown[begin] = std::move(mine);
    }
  });
  for (auto& part : partsShown) shown->insert(shown->end(), part.second.begin(), part.second.end());
  // The summary and spacer rows, last in the chain, after the sorted children.
  if (shown)
    for (std::size_t k = children; k < order.size(); ++k)
      if (!order[k]->isHidden()) shown->push_back(order[k]);
}

}  // namespace

void TformPreview::sortByColumn() {
  const int i = grid->getSortColNumber() - 2;
  if (i < 0) return;
  // A sort column that is gone (a column removed, the count column switched off) is dropped.
  const auto n = static_cast<int>(table->columns.size());
  if (i > n || (i == n && !report->AddColumnCount)) {
    grid->setSortColNumber(-1);
    return;
  }
  // Past the table's columns is the count column, keyed by the summary cell.
  const int key = i < n ? i : -1;
  grid->getRowFromNodesMap(&table->root);  // builds the grid's row map here, before the threads read it
  std::vector<Smp_Node*> shown;
  sortAndNumber(table->root, String(), SortBy{key, grid->getSortColType() == 1, true, grid}, true, &shown);
  grid->hintRows(std::move(shown));
}

void TformPreview::applyRowColor(const xls::Row& row, int col, GridCellData& cell) const {
  if (row.color == xls::kNoColor) {
    cell.backgroundColor = static_cast<TColor>(kWhite);
    return;
  }
  if (!report->UseUserColors || (hasGradients && col != 1)) return;
  const std::uint32_t c = row.color;
  cell.backgroundColor = static_cast<TColor>(c);
  cell.textColor = static_cast<TColor>(exporter::isLight(c) ? 0x000000 : 0xFFFFFF);
}

void TformPreview::applyCellLook(const xls::Cell& c, GridCellData& cell) const {
  cell.text = c.value.toText();
  if (report->UseColors && c.themeBack != xls::kNoColor) {
    cell.backgroundColor = static_cast<TColor>(c.themeBack);
    cell.textColor = static_cast<TColor>(c.themeFont);
  }
  if (report->UseUserColors && c.userBack != xls::kNoColor) {
    cell.backgroundColor = static_cast<TColor>(c.userBack);
    cell.textColor = static_cast<TColor>(c.userFont);
  }
  if (c.value.type == xls::Value::Number) cell.addTextFormat(DT_RIGHT);
  if (c.bold) cell.addFlags(gcfBold);
  if (c.highlight) cell.textColor = static_cast<TColor>(0x0000FF);
  if (c.alignment >= 1 && c.alignment <= 3) {
    cell.removeTextFormat(DT_RIGHT | DT_CENTER);
    if (c.alignment == 2) cell.addTextFormat(DT_CENTER);
    if (c.alignment == 3) cell.addTextFormat(DT_RIGHT);
  }
}

const xls::Cell* TformPreview::shownCell(int col, int gridRow) const {
  xls::Row* row = rowAt(gridRow);
  if (!row || col < 1) return nullptr;
  if (col == 1) return &row->label;
  if (report->AddColumnCount && col == grid->ColCount - 1) return &row->summary;
  const std::size_t i = static_cast<std::size_t>(col - 2);
  return i < row->cells.size() ? &row->cells[i] : nullptr;
}

void TformPreview::gridOnCellFinish(TObject*, TCanvas* canvas, const TRect& rect, GridCellData& cell) {
  if (cell.row < 1 || cell.col < 1 || !report->UseColors) return;
  const xls::Cell* self = shownCell(cell.col, cell.row);
  if (!self) return;
  enum { Left, Top, Right, Bottom };
  // Of this cell's edge and the neighbour's facing edge, thick wins over thin, this cell first.
  auto pick = [](const xls::Cell* a, int edgeA, const xls::Cell* b, int edgeB) -> const xls::Border* {
    for (int style : {2, 1}) {
      if (a->borders[edgeA].style == style) return &a->borders[edgeA];
      if (b && b->borders[edgeB].style == style) return &b->borders[edgeB];
    }
    return nullptr;
  };
  auto line = [canvas](const xls::Border* b, int x0, int y0, int x1, int y1) {
    canvas->Pen->Color = static_cast<TColor>(b->color);
    canvas->Pen->Width = 1;
    canvas->MoveTo(x0, y0);
    canvas->LineTo(x1, y1);
  };
  if (const xls::Border* b = pick(self, Right, shownCell(cell.col + 1, cell.row), Left)) {
    line(b, rect.Right - 1, rect.Top, rect.Right - 1, rect.Bottom);
    if (b->style == 2) line(b, rect.Right - 2, rect.Top, rect.Right - 2, rect.Bottom);
  }
  if (const xls::Border* b = pick(self, Bottom, shownCell(cell.col, cell.row + 1), Top)) {
    line(b, rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom - 1);
    if (b->style == 2) line(b, rect.Left, rect.Bottom - 2, rect.Right, rect.Bottom - 2);
  }
}

void TformPreview::gridOnCellData(TObject*, GridCellData& cell) {
  const int c = cell.col;
  if (c == 0) {
    cell.cellType = 3;
    return;
  }
  const int last = grid->ColCount - 1;
  const bool countColumn = report->AddColumnCount && c == last;
  if (cell.row == 0) {
    cell.cellType = 1;
    if (c == 1)
      cell.text = translate(plugin, "column.Number");
    else if (countColumn)
      cell.text = translate(plugin, "column.Count");
    else if (static_cast<std::size_t>(c - 2) < report->columns.size())
      cell.text = report->columns[static_cast<std::size_t>(c - 2)].headerText();
    cell.addTextFormat(DT_CENTER | DT_VCENTER);
    // A caption wider than a header may be is not wrapped into a row of its own height: each
    // line ends in an ellipsis, the grid's hint shows the whole text.
    if (c >= 2 && grid->CalcCellWidth(1, cell.text, false, false) > kMaxHeaderWidth) {
      cell.removeTextFormat(DT_WORDBREAK);
      cell.addTextFormat(DT_END_ELLIPSIS);
    }
    return;
  }
  auto* row = static_cast<xls::Row*>(cell.item ? cell.item : grid->getNode(cell.row));
  if (!row) return;
  applyRowColor(*row, c, cell);
  if (c == 1) {
    applyCellLook(row->label, cell);
  } else if (countColumn) {
    applyCellLook(row->summary, cell);
  } else if (static_cast<std::size_t>(c - 2) < row->cells.size()) {
    const std::size_t i = static_cast<std::size_t>(c - 2);
    applyCellLook(row->cells[i], cell);
    // A collapsed group shows its summary's values in its empty cells, in grey.
    if (row->cells[i].value.type == xls::Value::None && row->firstChild && !row->isExpanded() &&
        row->summaryRow && i < row->summaryRow->cells.size() &&
        row->summaryRow->cells[i].value.type != xls::Value::None) {
      applyCellLook(row->summaryRow->cells[i], cell);
      cell.textColor = static_cast<TColor>(0x808080);
    }
  }
}

}  // namespace gui
