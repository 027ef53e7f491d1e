// The report window: a modeless dialog with the Columns and Preview tabs, owning the window-wide
// shortcuts, which go to the frame on the active tab.
#pragma once
#include <ActnList.hpp>
#include <Menus.hpp>
#include <StdCtrls.hpp>
#include <cxPC.hpp>

#include "exporter/exporter.h"
#include "gui/report_columns.h"
#include "gui/report_preview.h"
#include "shell/form_bases.h"

class Settings;

class TformExport : public vcl_mx::Dialog {
 public:
  // Without a value cache the gradient editor of the Columns tab gets no model values.
  TformExport(cpp::PluginBase* plugin, Settings* settings, exporter::Exporter* report,
              cache::Values* valueCache = nullptr, gui::ColumnSources sources = {});
  ~TformExport() override;

  // The editors show the definition again; the preview regenerates when it is marked modified.
  void reload(bool postRegeneration);
  // Marks the definition modified; on the Preview tab an empty table is regenerated later.
  void refreshPreview();
  void selectionChanged();
  // The closed model's rows leave the preview (see TformPreview::dropTable).
  void modelClosed();
  void applyDesign() override;

  void formOnShow(TObject* sender);
  // The smallest size: the width the tool bars of both pages need, and the height that shows the
  // preview's options page whole (once it was laid out).
  void fitConstraints();
  bool textsFinal = false;
  void sheetPreviewOnShow(TObject* sender);
  void actionNextTabOnExecute(TObject* sender);
  void actionPrevTabOnExecute(TObject* sender);
  void actionRemoveOnUpdate(TObject* sender);
  // Of the hidden top panel and the library and filter shortcuts: they do nothing.
  void actionLoadFromLibraryOnExecute(TObject* sender);
  void actionLoadFromFileOnExecute(TObject* sender);
  void actionSaveToLibraryOnExecute(TObject* sender);
  void actionSaveToFileOnExecute(TObject* sender);
  void actionShowMatchedOnExecute(TObject* sender);
  void actionShowUnmatchedOnExecute(TObject* sender);
  void editNameOnChange(TObject* sender);
  void editNameOnEnter(TObject* sender);
  void editNameOnExit(TObject* sender);
  void buttonDebugOnClick(TObject* sender);
  void sheetObjectsOnShow(TObject* sender);
  void sheetColumnsOnShow(TObject* sender);

  exporter::Exporter* report;
  gui::TformColumns* columns = nullptr;
  gui::TformPreview* preview = nullptr;
  TcxPageControl* pageControl;
  TcxTabSheet *sheetObjects, *sheetColumns, *sheetPreview;
  // Hidden: the report's title with the library's load and save buttons.
  MX_Panel* panelTop;
  TLabel* labelRule;
  TEdit* editName;
  MX_custom_button *buttonLoad, *buttonSave;
  TButton* buttonDebug;
  TPopupMenu *popupLoad, *popupSave;
  TActionList* actionManager;
  TImageList* imagesSelector;
  // Also the check box glyphs of every grid of the plug-in.
  TImageList* imagesPredicate;
  TAction *actionNextTab, *actionPrevTab, *actionExport, *actionRefresh, *actionAdd, *actionRemove, *actionMoveUp,
      *actionMoveDown, *actionAdjustWidth, *actionExpand, *actionCollapse, *actionOptions;
  TAction *actionLoadFromLibrary, *actionSaveToLibrary, *actionLoadFromFile, *actionSaveToFile, *actionLoad,
      *actionSave, *actionShowMatched, *actionShowUnmatched;

 private:
  bool previewActive() const;
  bool columnsActive() const;
};
