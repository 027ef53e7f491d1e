#include "gui/report_window.h"

#include <Controls.hpp>
#include <Menus.hpp>

#include "common/controls/combos.h"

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
  sheetPreview->OnShow = [this](TObject* s) { sheetPreviewOnShow(s); };

  actionManager = new TActionList(this);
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
  auto routed = [self](Handler handler) -> TNotifyEvent {
    return [self, handler](TObject* sender) {
      if (self->previewActive()) handler(self->preview, sender);
    };
  };
  // And the Columns tab's handlers only while that tab is active.
  using ColumnsHandler = void (gui::TformColumns::*)(TObject*);
  auto toColumns = [self](ColumnsHandler handler) -> TNotifyEvent {
    return [self, handler](TObject* sender) {
      if (self->columnsActive()) (self->columns->*handler)(sender);
    };
  };
  actionNextTab = action(u"actionNextTab", ShortCut(VK_RIGHT, ctrlShift),
                         [this](TObject* s) { actionNextTabOnExecute(s); });
  actionPrevTab = action(u"actionPrevTab", ShortCut(VK_LEFT, ctrlShift),
                         [this](TObject* s) { actionPrevTabOnExecute(s); });
  actionExport = action(u"actionExport", ShortCut('E', ctrl),
                        routed([](gui::TformPreview* p, TObject* s) { p->buttonSaveOnClick(s); }));
  actionRefresh = action(u"actionRefresh", ShortCut('R', ctrl),
                         routed([](gui::TformPreview* p, TObject* s) { p->buttonRegenerateOnClick(s); }));
  actionAdd = action(u"actionAdd", ShortCut(VK_INSERT, TShiftState()), toColumns(&gui::TformColumns::actionAddOnExecute));
  actionRemove =
      action(u"actionRemove", ShortCut(VK_DELETE, TShiftState()), toColumns(&gui::TformColumns::actionRemoveOnExecute));
  actionRemove->OnUpdate = [this](TObject* s) { actionRemoveOnUpdate(s); };
  actionMoveUp = action(u"actionMoveUp", ShortCut(VK_UP, ctrl), toColumns(&gui::TformColumns::actionMoveUpOnExecute));
  actionMoveDown =
      action(u"actionMoveDown", ShortCut(VK_DOWN, ctrl), toColumns(&gui::TformColumns::actionMoveDownOnExecute));
  actionAdjustWidth =
      action(u"actionAdjustWidth", ShortCut('W', ctrl),
             routed([](gui::TformPreview* p, TObject* s) { p->actionAdjustColWidthsOnExecute(s); }));
  actionExpand = action(u"actionExpand", ShortCut('E', ctrlShift),
                        routed([](gui::TformPreview* p, TObject* s) { p->actionExpandOnExecute(s); }));
  actionCollapse = action(u"actionCollapse", ShortCut('C', ctrlShift),
                          routed([](gui::TformPreview* p, TObject* s) { p->actionCollapseOnExecute(s); }));
  actionOptions = action(u"actionOptions", ShortCut('O', ctrl),
                         routed([](gui::TformPreview* p, TObject* s) { p->actionOptionsOnExecute(s); }));

  pageControl->ActivePageIndex = 0;
  columns = new gui::TformColumns(plugin, settings, report, valueCache, std::move(sources));
  columns->BorderStyle = bsNone;
  columns->Parent = sheetColumns;
  columns->Align = alClient;
  columns->Visible = true;
  preview = new gui::TformPreview(plugin, settings, report);
  sheetObjects->TabVisible = false;
  preview->BorderStyle = bsNone;
  preview->Parent = sheetPreview;
  preview->Align = alClient;
  preview->Visible = true;
  translateAll();
}

TformExport::~TformExport() {
  delete columns;
  columns = nullptr;
  delete preview;
  preview = nullptr;
}

bool TformExport::previewActive() const { return preview && pageControl->ActivePage == sheetPreview; }

bool TformExport::columnsActive() const { return columns && pageControl->ActivePage == sheetColumns; }

// Delete edits the text of the unit combo instead of removing columns.
void TformExport::actionRemoveOnUpdate(TObject*) {
  actionRemove->Enabled = !dynamic_cast<MX_combo*>(Screen->ActiveControl.get());
}

void TformExport::reload(bool postRegeneration) {
  columns->loadFromExporter();
  preview->loadOptions(postRegeneration);
}

void TformExport::refreshPreview() {
  report->modified = true;
  if (!previewActive()) return;
  if (!report->sheet.root.firstChild) preview->postRegenerate();
  preview->updateControls();
}

void TformExport::selectionChanged() {
  const int mode = static_cast<int>(report->selector.mode);
  if (mode == 1 || mode == 2)
    refreshPreview();
  else if (previewActive())
    preview->selectCurrentObject();
}

void TformExport::applyDesign() {
  vcl_mx::Dialog::applyDesign();
  if (preview) preview->applyDesign();
}

void TformExport::formOnShow(TObject*) {
  applyDesign();
  reload(false);
}

void TformExport::sheetPreviewOnShow(TObject*) { preview->postRegenerate(); }

void TformExport::actionNextTabOnExecute(TObject*) {
  const int next = pageControl->ActivePageIndex + 1;
  pageControl->ActivePageIndex = next < pageControl->GetPageCount() ? next : 0;
}

void TformExport::actionPrevTabOnExecute(TObject*) {
  const int previous = pageControl->ActivePageIndex - 1;
  pageControl->ActivePageIndex = previous >= 0 ? previous : pageControl->GetPageCount() - 1;
}
