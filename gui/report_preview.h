// The Preview tab of the report window: generates the report table from the report definition
// and shows it as a tree table (a fixed column, the number column with the tree, the report
// columns and, with the count option, the count column); saving and colouring run from here.
#pragma once
#include <ActnList.hpp>
#include <ExtCtrls.hpp>
#include <Menus.hpp>
#include <StdCtrls.hpp>
#include <cxPC.hpp>
#include <cxSpinEdit.hpp>
#include <dxBar.hpp>
#include <dxRibbon.hpp>

#include "common/controls/buttons.h"
#include "common/controls/panels.h"
#include "common/controls/tree_grid.h"
#include "exporter/exporter.h"
#include "shell/form_bases.h"

class Settings;

namespace gui {

class TformPreview : public vcl::Frame {
 public:
  static const UINT MessageRegenerate = 1025;

  TformPreview(cpp::PluginBase* plugin, Settings* settings, exporter::Exporter* report);
  ~TformPreview() override;

  // Regenerates the report table, then the grid and the controls.
  void regeneratePreview();
  // Regenerates later, when the definition is still marked modified then.
  void postRegenerate();
  // Empties the table and the grid and marks the definition modified: the rows of a closed model
  // are neither shown, saved nor selected, and the next showing regenerates.
  void dropTable();
  // The definition's options into the option controls without running their handlers.
  void loadOptions(bool postRegeneration);
  void updateControls();
  void applyDesign() override;
  // The viewer's current element becomes the current row (while auto-select is on).
  void selectCurrentObject();

  void rebuildGrid();
  void setColumnWidths();
  void applyExpandLevel(int level);
  void layoutToolBar();
  // The width the tool bar needs: its row up to the spin edit, then Options and Default.
  int toolBarWidth() const;
  // The options panel with the splitter and the grid's least width beside it; 0 while hidden.
  int optionsWidth() const;
  // The height the options page's controls need.
  int optionsHeight() const;
  void sortByColumn();

  // Handlers.
  void buttonRegenerateOnClick(TObject* sender);
  void buttonSaveOnClick(TObject* sender);
  void actionUpdateColorsOnExecute(TObject* sender);
  void actionRestoreDefaultColorsOnExecute(TObject* sender);
  void actionAdjustColWidthsOnExecute(TObject* sender);
  void actionExpandOnExecute(TObject* sender);
  void actionCollapseOnExecute(TObject* sender);
  void actionOptionsOnExecute(TObject* sender);
  void actionAutoSelectOnExecute(TObject* sender);
  void actionSingleLineOnExecute(TObject* sender);
  void actionRestoreDefaultOnExecute(TObject* sender);
  void actionSavePropertyListOnExecute(TObject* sender);
  // Of the hidden animation controls: they do nothing.
  void buttonAnimateOnClick(TObject* sender);
  void checkReverseOnClick(TObject* sender);
  void spinExpandLevelOnChange(int value);
  void showExpandLevel(int level);
  void gridOnCellData(TObject* sender, GridCellData& cell);
  void gridOnClickHead(TObject* sender, int col, int row);
  void showOptionsPanel();
  // Told when Options shows or hides the options panel (the host window's minimum follows).
  TNotifyEvent OnOptionsToggled;
  // The options panel as wide as the theme line needs (also its minimum width).
  void sizeOptionsPanel();
  void formOnShow(TObject* sender);
  void popupGridOnPopup(TObject* sender);
  // Owner-drawn menu items other than separators are 2 pixels taller than measured.
  void menuItemOnMeasureItem(TObject* sender, TCanvas* canvas, int& width, int& height);
  // The elements of the grid row's report row and of every row below it become the viewer's
  // selection.
  void selectRowObjects(int gridRow);
  void gridOnSelectCell(TObject* sender, GridSelectCell& cell);
  void gridOnBeforeDblClick(TObject* sender);
  // The report row shown in a grid row; null for the header and for rows past the table.
  xls::Row* rowAt(int gridRow) const;

  cpp::PluginBase* plugin;
  Settings* settings;
  exporter::Exporter* report;
  xls::Sheet* table;
  bool hasGradients = false;
  // How often the table was regenerated.
  int regenerations = 0;

  MX_tree_grid* grid;
  // The grid's font slots: the shared ones, with the report's own font in slots 0 and 2.
  MX_FONT gridFonts[12];
  // Hidden.
  TdxBarManager* manager;
  TdxRibbon* ribbon;
  MX_custom_button* buttonPlay;
  TCheckBox* checkReverse;
  MX_Panel* panelTop;
  MX_custom_button *buttonRegenerate, *buttonUpdateColors, *buttonAutoSelect, *buttonSave, *buttonAnimate,
      *buttonGridOptions, *buttonOptions, *buttonDefault;
  TLabel* labelExpandToLevel;
  TImageList* imagesToolBar;
  MX_splitter* splitter;
  MX_Panel* panelOptions;
  TcxPageControl* pageOptions;
  TcxTabSheet *sheetReport, *sheetAnimation;
  TLabel *labelOptions, *labelColorOptions, *labelModelImages;
  MX_Panel *panelTheme, *panelModelImages;
  TButton* buttonSaveToFile;
  TPopupMenu *popupMenu, *popupGrid, *popupUpdateColors, *popupSave;
  TMenuItem *itemRestoreDefaultColors, *itemSavePropertyList;
  TActionList* actionManager;
  TAction *actionRegenerate, *actionSave, *actionOptions, *actionAdjustColWidths, *actionSingleLine,
      *actionExpand, *actionCollapse, *actionAutoSelect, *actionUpdateColors, *actionRestoreDefaultColors,
      *actionRestoreDefault, *actionSavePropertyList;
  TCheckBox *checkDistinct, *checkColumnCount, *checkSpacing, *checkSummaryOnTop, *checkUseUserColors,
      *checkUseThemeColors, *checkAddViews, *checkViewsOnSeparateSheet;
  // The theme combo's items carry the themes' colours (see themeColor), the view combo's the
  // view numbers.
  TComboBox *comboTheme, *comboView;
  TLabel *labelTheme, *labelView;
  // Shows the tree level + 1; 1 to 8, or the setting's value outside that range as it is.
  TcxSpinEdit* spinExpandLevel;

  // The name key and colour of a theme's item.
  static const char* themeKey(int item);
  static std::uint32_t themeColor(int item);
  void fillThemeCombo();
  void fillViewCombo();
  void gridOnCellFinish(TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& cell);
  // The report cell shown in a grid cell of a data row; null for the fixed column.
  const xls::Cell* shownCell(int col, int gridRow) const;

 protected:
  void WndProc(TMessage& Message) override;

 private:
  void applyRowColor(const xls::Row& row, int col, GridCellData& cell) const;
  void applyCellLook(const xls::Cell& value, GridCellData& cell) const;
  void redraw();
};

}  // namespace gui
