/*
 * The report window's dialog builds all its controls in code: a page control with Objects, Columns
 * and Preview tabs, the columns frame and the preview frame as children of their tabs, and
 * keyboard actions bound to handlers. Routed actions reach the preview or the columns frame only
 * while that frame's tab is active, checked at each run. The minimum window size is recomputed
 * whenever a tab shows or the options panel toggles, but only once the constructor has set
 * textsFinal. The dialog also installs its check-box image list into the grids' shared static
 * slot, which the destructor clears if the slot still holds it.
 */
#include "gui/report_window.h"

#include <Controls.hpp>
#include <ImgList.hpp>
#include <Menus.hpp>

#include <algorithm>
#include <memory>

#include "common/controls/buttons.h"
#include "common/controls/combos.h"
#include "common/controls/panels.h"
#include "gui/tool_images.h"

namespace {

// The glyphs of the grids' check boxes at 8 (unchecked), 9 (checked) and 10 (third state); the
// other images of the list are left blank.
void addPredicateImages(TImageList* images) {
  // Every bitmap is first filled with magenta, and AddMasked treats that colour as transparent, so
  // each pixel left untouched is see-through.
  const TColor mask = static_cast<TColor>(0xFF00FF);
  images->Width = 16;
  images->Height = 16;
  // Thirteen images are added so the three glyphs land at indices 8, 9 and 10; each loop pass adds
  // one image, so its list index equals i.
  for (int i = 0; i < 13; ++i) {
    std::unique_ptr<TBitmap> b(new TBitmap());
    b->SetSize(16, 16);
    TCanvas* c = b->Canvas;
    c->Brush->Color = mask;
    c->FillRect(TRect(0, 0, 16, 16));
    // Only these three indices get a white box with a grey frame, 12 pixels square from (2,2);
    // index 9 adds a tick through (4,8), (7,11) and (12,4), and index 10 adds a filled 6 by 6
    // square from (5,5).
    if (i >= 8 && i <= 10) {
      c->Brush->Color = static_cast<TColor>(0xFFFFFF);
      c->FillRect(TRect(2, 2, 14, 14));
      c->Brush->Color = static_cast<TColor>(0x707070);
      c->FrameRect(TRect(2, 2, 14, 14));
      c->Brush->Color = static_cast<TColor>(0x303030);
      if (i == 9) {
        c->Pen->Color = static_cast<TColor>(0x303030);
        c->Pen->Width = 2;
        c->MoveTo(4, 8);
        c->LineTo(7, 11);
        c->LineTo(12, 4);
      } else if (i == 10) {
        c->FillRect(TRect(5, 5, 11, 11));
      }
    }
    images->AddMasked(b.get(), mask);
  }
}

}  // namespace

// The order matters: the actions exist before the frames that use them, translateAll runs before
// the tool bar and options panel are sized, and textsFinal is set last, so sizing triggered by
// earlier show events is skipped.
TformExport::TformExport(cpp::PluginBase* plugin, Settings* settings, exporter::Exporter* definition,
                         cache::Values* valueCache, gui::ColumnSources sources)
    : vcl_mx::Dialog(plugin, nullptr), report(definition) {
  Name = u"formExport";
  Caption = u"text.Report";
  ClientWidth = 658;
  ClientHeight = 553;
  Constraints->MinWidth = 600;
  Constraints->MinHeight = 450;
  Position = poOwnerFormCenter;
  OnShow = [this](TObject* s) { formOnShow(s); };

  pageControl = new TcxPageControl(this);
  pageControl->Name = u"pageControl";
  pageControl->Parent = this;
  pageControl->Align = alClient;
  // Creation order sets the tab indices: Objects 0, Columns 1, Preview 2.
  auto sheet = [this](const char16_t* name, const char16_t* caption) {
    auto* s = new TcxTabSheet(this);
    s->Name = name;
    s->Caption = caption;
    s->PageControl = pageControl;
    return s;
  };
  sheetObjects = sheet(u"sheetObjects", u"text.Objects");
  sheetColumns = sheet(u"sheetColumns", u"text.Columns");
  sheetPreview = sheet(u"sheetPreview", u"text.Preview");
  sheetObjects->OnShow = [this](TObject* s) { sheetObjectsOnShow(s); };
  sheetColumns->OnShow = [this](TObject* s) { sheetColumnsOnShow(s); };
  sheetPreview->OnShow = [this](TObject* s) { sheetPreviewOnShow(s); };

  actionManager = new TActionList(this);
  // Caption starts as the name; the idle helper below overwrites it with a text key and a hint.
  auto action = [this](const char16_t* name, TShortCut key, TNotifyEvent handler) {
    auto* a = new TAction(this);
    a->Name = name;
    a->Caption = name;
    a->ShortCut = key;
    a->OnExecute = std::move(handler);
    a->ActionList = actionManager;
    return a;
  };
  const TShiftState ctrl = TShiftState() << ssCtrl;
  const TShiftState ctrlShift = TShiftState() << ssCtrl << ssShift;
  // Each routed action runs the preview's handler only while the Preview tab is active.
  TformExport* self = this;
  using Handler = void (*)(gui::TformPreview*, TObject*);
  // The handler is a plain function pointer captured by value with self, so a tab switch changes
  // what the shortcut does without rebinding anything.
  auto routed = [self](Handler handler) -> TNotifyEvent {
    return [self, handler](TObject* sender) {
      if (self->previewActive()) handler(self->preview, sender);
    };
  };
  // And the Columns tab's handlers only while that tab is active.
  // A plain function, as for the preview: a member pointer called here made the sanitizer take
  // the closure for the form and stop the viewer.
  using ColumnsHandler = void (*)(gui::TformColumns*, TObject*);
  auto toColumns = [self](ColumnsHandler handler) -> TNotifyEvent {
    return [self, handler](TObject* sender) {
      if (self->columnsActive()) handler(self->columns, sender);
    };
  };
  actionNextTab = action(u"actionNextTab", ShortCut(VK_RIGHT, ctrlShift),
                         [this](TObject* s) { actionNextTabOnExecute(s); });
  actionPrevTab = action(u"actionPrevTab", ShortCut(VK_LEFT, ctrlShift),
                         [this](TObject* s) { actionPrevTabOnExecute(s); });
  // Ctrl+E exports, while Ctrl+Shift+E expands; the shift states differ, so the shortcuts stay
  // distinct.
  actionExport = action(u"actionExport", ShortCut('E', ctrl),
                        routed([](gui::TformPreview* p, TObject* s) { p->buttonSaveOnClick(s); }));
  actionRefresh = action(u"actionRefresh", ShortCut('R', ctrl),
                         routed([](gui::TformPreview* p, TObject* s) { p->buttonRegenerateOnClick(s); }));
  actionAdd = action(u"actionAdd", ShortCut(VK_INSERT, TShiftState()),
                     toColumns([](gui::TformColumns* c, TObject* s) { c->actionAddOnExecute(s); }));
  actionRemove = action(u"actionRemove", ShortCut(VK_DELETE, TShiftState()),
                        toColumns([](gui::TformColumns* c, TObject* s) { c->actionRemoveOnExecute(s); }));
  // OnUpdate keeps the Enabled state current, so Delete removes columns only when focus is not in
  // an MX_combo.
  actionRemove->OnUpdate = [this](TObject* s) { actionRemoveOnUpdate(s); };
  actionMoveUp = action(u"actionMoveUp", ShortCut(VK_UP, ctrl),
                        toColumns([](gui::TformColumns* c, TObject* s) { c->actionMoveUpOnExecute(s); }));
  actionMoveDown = action(u"actionMoveDown", ShortCut(VK_DOWN, ctrl),
                          toColumns([](gui::TformColumns* c, TObject* s) { c->actionMoveDownOnExecute(s); }));
  actionAdjustWidth =
      action(u"actionAdjustWidth", ShortCut('W', ctrl),
             routed([](gui::TformPreview* p, TObject* s) { p->actionAdjustColWidthsOnExecute(s); }));
  actionExpand = action(u"actionExpand", ShortCut('E', ctrlShift),
                        routed([](gui::TformPreview* p, TObject* s) { p->actionExpandOnExecute(s); }));
  actionCollapse = action(u"actionCollapse", ShortCut('C', ctrlShift),
                          routed([](gui::TformPreview* p, TObject* s) { p->actionCollapseOnExecute(s); }));
  actionOptions = action(u"actionOptions", ShortCut('O', ctrl),
                         routed([](gui::TformPreview* p, TObject* s) { p->actionOptionsOnExecute(s); }));

  // The library and filter actions: each takes its shortcut and does nothing.
  auto idle = [&](const char16_t* name, const char16_t* caption, const char16_t* hint, TShortCut key,
                  TNotifyEvent handler) {
    TAction* a = action(name, key, std::move(handler));
    a->Caption = caption;
    a->Hint = hint;
    return a;
  };
  actionLoadFromLibrary = idle(u"actionLoadFromLibrary", u"text.LoadFromLibrary", u"text.LoadFromLibrary",
                               ShortCut('L', ctrl), [this](TObject* s) { actionLoadFromLibraryOnExecute(s); });
  actionSaveToLibrary = idle(u"actionSaveToLibrary", u"text.SaveToLibrary", u"text.SaveToLibrary",
                             ShortCut('S', ctrl), [this](TObject* s) { actionSaveToLibraryOnExecute(s); });
  actionLoadFromFile = idle(u"actionLoadFromFile", u"text.LoadFromFile", u"text.LoadFromFile", 0,
                            [this](TObject* s) { actionLoadFromFileOnExecute(s); });
  actionSaveToFile = idle(u"actionSaveToFile", u"text.SaveToFile", u"text.SaveToFile", 0,
                          [this](TObject* s) { actionSaveToFileOnExecute(s); });
  actionLoad = idle(u"actionLoad", u"text.Load", u"text.LoadFromLibrary", ShortCut('L', ctrl),
                    [this](TObject* s) { actionLoadFromFileOnExecute(s); });
  actionSave = idle(u"actionSave", u"text.Save", u"text.SaveToLibrary", ShortCut('S', ctrl),
                    [this](TObject* s) { actionSaveToLibraryOnExecute(s); });
  actionShowMatched = action(u"actionShowMatched", ShortCut('M', ctrl), [this](TObject* s) { actionShowMatchedOnExecute(s); });
  actionShowUnmatched =
      action(u"actionShowUnmatched", ShortCut('N', ctrl), [this](TObject* s) { actionShowUnmatchedOnExecute(s); });
  // Each item takes its caption, shortcut and handler from its action.
  auto menu = [this](const char16_t* name, std::initializer_list<TAction*> actions) {
    auto* m = new TPopupMenu(this);
    m->Name = name;
    for (TAction* a : actions) {
      auto* item = new TMenuItem(this);
      item->Action = a;
      m->Items->Add(item);
    }
    return m;
  };
  popupLoad = menu(u"popupLoad", {actionLoadFromLibrary, actionLoadFromFile});
  popupSave = menu(u"popupSave", {actionSaveToLibrary, actionSaveToFile});

  // The top panel: the report's title and the library's buttons.
  panelTop = new MX_Panel(this);
  panelTop->Name = u"panelTop";
  panelTop->Parent = this;
  panelTop->Align = alTop;
  panelTop->Height = 35;
  panelTop->BevelOuter = bvNone;
  labelRule = new TLabel(this);
  labelRule->Name = u"labelRule";
  labelRule->Caption = u"text.TitleColon";
  labelRule->Parent = panelTop;
  labelRule->SetBounds(8, 10, 40, 15);
  editName = new TEdit(this);
  editName->Name = u"editName";
  editName->Parent = panelTop;
  editName->SetBounds(52, 6, 300, 22);
  editName->OnChange = [this](TObject* s) { editNameOnChange(s); };
  editName->OnEnter = [this](TObject* s) { editNameOnEnter(s); };
  editName->OnExit = [this](TObject* s) { editNameOnExit(s); };
  // The button runs its action on a click and offers the popup's library and file variants as its
  // context menu.
  auto libraryButton = [this](const char16_t* name, TAction* a, TPopupMenu* popup, int left) {
    auto* b = new MX_custom_button(this);
    b->Name = name;
    b->Parent = panelTop;
    b->Action = a;
    b->PopupMenu = popup;
    b->ShowHint = true;
    b->SetBounds(left, 5, 90, 24);
    return b;
  };
  buttonLoad = libraryButton(u"buttonLoad", actionLoad, popupLoad, 360);
  buttonSave = libraryButton(u"buttonSave", actionSave, popupSave, 454);
  buttonDebug = new TButton(this);
  buttonDebug->Name = u"buttonDebug";
  buttonDebug->Caption = u"Debug";
  buttonDebug->Parent = panelTop;
  buttonDebug->SetBounds(548, 5, 75, 24);
  buttonDebug->Visible = false;
  buttonDebug->OnClick = [this](TObject* s) { buttonDebugOnClick(s); };
  imagesSelector = new TImageList(this);
  imagesSelector->Name = u"imagesSelector";
  // Blank images: the list is there for the controls that use it.
  gui::images::prepare(imagesSelector);
  // Six blank images are added.
  for (int i = 0; i < 6; ++i) gui::images::add(imagesSelector, [](TCanvas*) {});

  pageControl->ActivePageIndex = 0;
  // The sources are moved into the columns frame; the frame fills the Columns tab.
  columns = new gui::TformColumns(plugin, settings, report, valueCache, std::move(sources));
  columns->BorderStyle = bsNone;
  columns->Parent = sheetColumns;
  columns->Align = alClient;
  columns->Visible = true;
  preview = new gui::TformPreview(plugin, settings, report);
  // The Objects tab and the whole top panel are hidden, but their controls still exist, so their
  // handlers keep their targets.
  sheetObjects->TabVisible = false;
  for (TControl* c : {static_cast<TControl*>(labelRule), static_cast<TControl*>(editName),
                      static_cast<TControl*>(buttonLoad), static_cast<TControl*>(buttonSave),
                      static_cast<TControl*>(panelTop)})
    c->Visible = false;
  preview->BorderStyle = bsNone;
  // Showing or hiding the options panel changes the width and height the window needs, so the
  // minimum size is recomputed.
  preview->OnOptionsToggled = [this](TObject*) { fitConstraints(); };
  preview->Parent = sheetPreview;
  preview->Align = alClient;
  preview->Visible = true;
  imagesPredicate = new TImageList(this);
  imagesPredicate->Name = u"imagesPredicate";
  addPredicateImages(imagesPredicate);
  // The slot is static on MX_standard_grid, so every such grid draws its check boxes from this
  // list until the destructor resets it.
  MX_standard_grid::CheckboxImages.list = imagesPredicate;
  MX_standard_grid::CheckboxImages.unchecked = 8;
  MX_standard_grid::CheckboxImages.checked = 9;
  MX_standard_grid::CheckboxImages.third = 10;
  // Translation comes before layoutToolBar and sizeOptionsPanel, so their widths measure the
  // translated captions.
  translateAll();
  preview->layoutToolBar();
  preview->sizeOptionsPanel();
  textsFinal = true;
  fitConstraints();
}

// Example: a layout 700 wide around a page 650 wide gives a frame of 50; a tool bar of 620 and
// columns needing 500 give max(600, 670, 550) = 670, and on Preview an options width of 720 raises
// this to 770.
void TformExport::fitConstraints() {
  // A page shown while the window is built measures the untranslated keys.
  if (!textsFinal) return;
  TcxTabSheet* page = pageControl->ActivePage;
  // Without an active page, or before the page is laid out, there is no frame to measure.
  if (!page || page->Width <= 0) return;
  // Measured against the whole layout: a window larger than the work area scrolls.
  const TPoint layout = layoutSize();
  const int frame = layout.X - page->Width;
  int width = std::max({600, preview->toolBarWidth() + frame, columns->neededWidth() + frame});
  if (page == sheetPreview) width = std::max(width, preview->optionsWidth() + frame);
  int height = std::max<int>(Constraints->MinHeight, askedMinHeight());
  // The report options sheet's height measures the vertical space around it. Example:
  // optionsHeight 400, layout height 560 and sheet height 300 ask for 660.
  TcxTabSheet* options = preview->sheetReport;
  if (page == sheetPreview && preview->panelOptions->Visible && options->Height > 0)
    height = std::max(height, preview->optionsHeight() + layout.Y - options->Height);
  setMinimumSize(width, height);
}

// Both pointers are nulled after deletion, so previewActive and columnsActive return false for any
// call made during teardown.
TformExport::~TformExport() {
  // The grids of other windows draw no check boxes rather than from a freed list.
  if (MX_standard_grid::CheckboxImages.list == imagesPredicate) MX_standard_grid::CheckboxImages = CheckboxImagesSet();
  delete columns;
  columns = nullptr;
  delete preview;
  preview = nullptr;
}

// A routed action fires only when the preview exists and its tab is the active page.
bool TformExport::previewActive() const { return preview && pageControl->ActivePage == sheetPreview; }

bool TformExport::columnsActive() const { return columns && pageControl->ActivePage == sheetColumns; }

// Delete edits the text of the unit combo instead of removing columns.
void TformExport::actionRemoveOnUpdate(TObject*) {
  actionRemove->Enabled = !dynamic_cast<MX_combo*>(Screen->ActiveControl.get());
}

// The columns are loaded first, then the preview's options; postRegeneration is passed through
// unchanged.
void TformExport::reload(bool postRegeneration) {
  columns->loadFromExporter();
  preview->loadOptions(postRegeneration);
}

// The definition is marked modified even while Preview is hidden, so the next showing of that tab
// regenerates. While it is shown, a regeneration is posted only if the table has no rows;
// otherwise only the controls are updated.
void TformExport::refreshPreview() {
  report->modified = true;
  if (!previewActive()) return;
  if (!report->sheet.root.firstChild) preview->postRegenerate();
  preview->updateControls();
}

// In selector modes 1 and 2 a selection change refreshes the preview; in any other mode it only
// moves the preview's current row to the viewer's element, and only while Preview is active.
void TformExport::selectionChanged() {
  const int mode = static_cast<int>(report->selector.mode);
  if (mode == 1 || mode == 2)
    refreshPreview();
  else if (previewActive())
    preview->selectCurrentObject();
}

// After this call the preview neither shows, saves nor selects the closed model's rows.
void TformExport::modelClosed() {
  if (preview) preview->dropTable();
}

void TformExport::applyDesign() {
  vcl_mx::Dialog::applyDesign();
  if (preview) preview->applyDesign();
}

// Options are loaded without posting a regeneration; the Preview tab's own show handler posts one.
void TformExport::formOnShow(TObject*) {
  applyDesign();
  reload(false);
  fitConstraints();
}

// The regeneration runs later and only if the definition is still marked modified, so showing the
// tab again after a regeneration does nothing.
void TformExport::sheetPreviewOnShow(TObject*) {
  preview->postRegenerate();
  fitConstraints();
}

// Wraps around: with three pages, index 2 moves to 0.
void TformExport::actionNextTabOnExecute(TObject*) {
  const int next = pageControl->ActivePageIndex + 1;
  pageControl->ActivePageIndex = next < pageControl->GetPageCount() ? next : 0;
}

// Wraps the other way: index 0 moves to the last page.
void TformExport::actionPrevTabOnExecute(TObject*) {
  const int previous = pageControl->ActivePageIndex - 1;
  pageControl->ActivePageIndex = previous >= 0 ? previous : pageControl->GetPageCount() - 1;
}

// These handlers are empty, so their shortcuts and buttons have no effect.
void TformExport::actionLoadFromLibraryOnExecute(TObject*) {}
void TformExport::actionLoadFromFileOnExecute(TObject*) {}
void TformExport::actionSaveToLibraryOnExecute(TObject*) {}
void TformExport::actionSaveToFileOnExecute(TObject*) {}
void TformExport::actionShowMatchedOnExecute(TObject*) {}
void TformExport::actionShowUnmatchedOnExecute(TObject*) {}
void TformExport::editNameOnChange(TObject*) {}
void TformExport::editNameOnEnter(TObject*) {}
void TformExport::editNameOnExit(TObject*) {}
void TformExport::buttonDebugOnClick(TObject*) {}
void TformExport::sheetObjectsOnShow(TObject*) {}
// The Columns tab needs its own width check, so showing it refits the minimum size.
void TformExport::sheetColumnsOnShow(TObject*) { fitConstraints(); }
