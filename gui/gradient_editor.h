// The modal editor of a report column's colour gradient: a grid of the points (value or text,
// colour), point actions, presets and random colours, and colouring the model at once. It works
// on a copy; editGradient writes the copy back only on OK.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <ActnList.hpp>
#include <ActnMan.hpp>
#include <ExtCtrls.hpp>
#include <Menus.hpp>
#include <StdCtrls.hpp>

#include "common/controls/buttons.h"
#include "common/controls/edits.h"
#include "common/controls/panels.h"
#include "common/controls/tree_grid.h"
#include "exporter/column.h"
#include "model/info.h"
#include "selection/color.h"
#include "selection/predicate.h"
#include "gui/tool_images.h"
#include "shell/form_bases.h"

namespace gui {

// The number as decimal digits without an exponent, six decimals at most, in the user's separator.
String plainNumberText(double x);
// The lightness of the i-th of n random colours.
float randomLightness(int i, int n);
// The HSL colour (hue, saturation, lightness from 0 to 1) as bytes R, G, B, A = 255; pastel
// moves every part half way to white.
std::uint32_t hslColor(float hue, float saturation, float lightness, bool pastel);

class TformGradient : public vcl_mx::Dialog {
 public:
  static constexpr int kFixedRows = 1;

  // Over the edited gradient, the column kind, the report's selector and the source's values
  // (none owned); customColors: the settings' custom colours of the colour dialog, or null.
  TformGradient(cpp::PluginBase* plugin, predicate::Gradient* gradient, exporter::ColumnType kind,
                const predicate::Selector* selector, const objects::Values* values, TStrings* customColors = nullptr);
  ~TformGradient() override;
  // The theme, then the tool bar's images fitted to its ground.
  void applyDesign() override;

  void initGrid();
  void loadGradient();
  void updateRows();
  void addPresetGradients();
  void addPresetGradient(std::initializer_list<std::uint32_t> colors);
  void updateGradientBox();
  void initIfEmpty();
  void initFromModel();
  void updateFromNumbers();
  void updateFromTexts();
  void setValueEditor();
  void removePoint(int index);
  // Gradient::spreadValues, unless the first or the last point has no value.
  void spreadValues(bool force);

  void gridOnCellData(TObject* sender, GridCellData& cell);
  void gridOnCellFinish(TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& cell);
  void gridOnCustomEditor(TObject* sender, GridEditorCell& cell);
  void gradientBoxOnPaint(TObject* sender);
  void comboTypeOnClick(TObject* sender);
  void editOnEnter(TObject* sender);
  void editNumberOnExit(TObject* sender);
  void editTextOnExit(TObject* sender);
  void actionInsertOnClick(TObject* sender);
  void actionRemoveOnClick(TObject* sender);
  void actionRemoveOnUpdate(TObject* sender);
  void actionMoveUpOnClick(TObject* sender);
  void actionMoveDownOnClick(TObject* sender);
  void actionUpdateFromModelOnClick(TObject* sender);
  void actionUpdateColorsOnExecute(TObject* sender);
  void actionSortOnExecute(TObject* sender);
  void actionClearOnExecute(TObject* sender);
  void itemRandomOnClick(TObject* sender);
  void menuItemOnClick(TObject* sender);
  void menuItemOnDrawItem(TObject* sender, TCanvas* canvas, const TRect& rect, bool selected);
  void menuItemOnMeasureItem(TObject* sender, TCanvas* canvas, int& width, int& height);

  // The point shown on the grid row, or null (the add row, the header).
  predicate::Point* pointOfRow(int row);
  int pointCount() const { return static_cast<int>(gradient->points.size()); }

  MX_Panel* panelTop;
  TLabel* labelGradientType;
  TComboBox* comboType;
  MX_Panel* panelButtons = nullptr;
  // The tool bar's buttons show only their images (of `images`); their hints name them.
  MX_custom_button* buttonInsert;
  MX_custom_button* buttonRemove;
  MX_custom_button* buttonClear;
  MX_custom_button* buttonMoveUp;
  MX_custom_button* buttonMoveDown;
  MX_custom_button* buttonGradientMenu;
  MX_custom_button* buttonUpdateFromModel;
  MX_custom_button* buttonSort;
  MX_custom_button* buttonUpdateColors;
  // Fitted to the tool bar's ground whenever the theme is applied.
  gui::images::FittedImageList* images = nullptr;
  MX_tree_grid* grid;
  MX_number_edit* editNumber;
  MX_line_edit* editText;
  TPaintBox* gradientBox;
  MX_Panel* panelBottom;
  TButton* buttonOk;
  TButton* buttonCancel;
  TPopupMenu* popupGradient;
  TMenuItem* itemRandom;
  TMenuItem* itemRandomPastel;
  TActionManager* actionManager;
  TAction* actionInsert;
  TAction* actionRemove;
  TAction* actionMoveUp;
  TAction* actionMoveDown;
  TAction* actionUpdateFromModel;
  TAction* actionUpdateColors;
  TAction* actionSort;
  TAction* actionClear;

  exporter::ColumnType columnKind;
  predicate::Gradient* gradient;
  const predicate::Selector* selector;
  const objects::Values* sourceValues;
  TStrings* customColors;
  std::vector<predicate::Gradient> presets;
  // The random number (0 to 32767) of the random colours; seeds the run-time's generator with
  // the time and draws one by default.
  std::function<int()> drawRandom;

 private:
  void markCellData(GridCellData& cell, const predicate::Point* point);
  void valueCellData(GridCellData& cell, const predicate::Point* point, int index);
  void colorCellData(GridCellData& cell, const predicate::Point* point);
  TColor greyedText(const GridCellData& cell) const;
  MX_custom_button* addToolButton(TAction* action, int image, TAlign align);
  void addSeparator();
  // Places the type row and the buttons from their measured widths and the window's smallest width.
  void layoutPanels();
  TAction* addAction(const char* key, int image, TShortCut shortCut, TNotifyEvent onExecute);
  predicate::Point& pointForEdit();
  // Exchanges the current row's point with the one step rows away and follows it.
  void movePoint(int step);
  // The preset of a preset menu item, by its Tag.
  const predicate::Gradient* presetOf(TObject* item) const;
  void restoreDefaultButtons();
};

// Edits the column's gradient over the source's values; true (the column's gradient replaced)
// on OK.
bool editGradient(cpp::PluginBase* plugin, exporter::Column& column, const objects::Values* values,
                  const predicate::Selector& selector, TStrings* customColors = nullptr);

}  // namespace gui
