// The column grid: described columns over the editors grid. Every column keeps a stable id and
// a description (MX_column) while the user reorders, hides and resizes the grid columns; all
// that the data side sees (cell data, selection, sorting, editors, the align column) speaks in
// ids. A form describes a grid once with an INIT_GRID record and GRID_COLUMN rows. The top-left
// header cell carries a small menu button (choose columns, export, one-line list, fit widths).
#pragma once
#include "common/controls/editors_grid.h"

#include <string>

class MX_column_grid;
class MX_save_dialog;
class Tdlg_cols;
namespace MX {
class GridAccessible;
}
namespace config {
class Grid;
class GridsConfig;
}  // namespace config

struct INIT_GRID {
  int colCount;
  int rowCount;
  int alignColId;  // -1 none, -2 shared among the columns with Align
  int fixedCols;
  int fixedRows;
  char name[128];
  int treeColId;
  bool widenColumns;
};

struct GRID_COLUMN {
  const char* id;
  const WCHAR* caption;
  const WCHAR* mask;
  int width;
  bool hidden;
};

class MX_column : public TCollectionItem {
 public:
  explicit MX_column(TCollection* c) : TCollectionItem(c) {}
  AnsiString Id;
  String Caption;
  String Mask;
  int Width = 0;
  bool Hidden = false;
  bool Disabled = false;
  bool Align = false;
  bool Hint = false;
  TWinControl* Editor = nullptr;
  int Tag = 0;
  bool getVisible() const { return visible_; }
  // False also hides the column in the owning grid.
  void setVisible(bool v);
  UnicodeString GetDisplayName() const override;
  void Assign(TPersistent* Source) override;
  MX_column_grid* grid() const;

 private:
  bool visible_ = true;
};

class MX_columns : public TOwnedCollection {
 public:
  explicit MX_columns(MX_column_grid* owner);
  MX_column* item(int id) const {
    return id >= 0 && id < GetCount() ? static_cast<MX_column*>(GetItem(id)) : nullptr;
  }
  MX_column* add() { return static_cast<MX_column*>(Add()); }
  MX_column_grid* grid() const { return grid_; }

 private:
  MX_column_grid* grid_;
};

typedef std::function<void(TObject*, void* workbook)> TExportXlsEvent;
typedef std::function<void(TObject*, TStrings* lines)> TExportCsvEvent;
typedef std::function<bool(TObject*, int origin, int destination)> TCanDragDrop;
typedef std::function<void(TObject*, TCanvas*, const TRect&)> TDrawBackground;
typedef std::function<void(TObject*, int colId, int row, TWinControl*& editor)> TGetEditorEvent;

class MX_column_grid : public MX_editors_grid {
 public:
  explicit MX_column_grid(TComponent* AOwner);
  ~MX_column_grid() override;

  static bool EnableColumnLocalization;
  static bool EnableAccessibility;
  static bool EnableExport;
  static MX_save_dialog* SaveDialog;
  static TCustomImageList* Images;
  static config::GridsConfig* GridsConfig;

  // --- published ---
  MX_columns* Columns() const { return columns_; }
  void setColumns(MX_columns* c) { columns_->Assign(c); }
  String Id;
  String DocumentName;
  String ExportFolder;
  bool getShowButtonAndMenu() const { return showButton_; }
  void setShowButtonAndMenu(bool v);
  int getButtonWidth() const { return buttonWidth_; }
  void setButtonWidth(int v);
  int getFixedCols() const { return fixedColsStored_; }
  void setFixedCols(int n);
  TExportXlsEvent OnExportXls;
  TExportCsvEvent OnExportCsv;
  TCanDragDrop OnCanDragRow, OnCanDropRow;
  TDrawBackground OnDrawBackground;
  TOnMouseEnter OnOneLineListChanged, OnBeforePopupGridMenu, OnColumnDialogClose;
  TGetEditorEvent OnGetEditor;

  // --- construction ---
  void init_grid(const INIT_GRID* init, const GRID_COLUMN* columns);
  void init_grid(const INIT_GRID* init, bool noUpdate);
  void setColCount(int n);
  // Also resets the ids: each grid column shows its own id again.
  void SetColCount(int n) override;
  bool isInitialized() const { return initialized_; }
  const INIT_GRID& initRecord() const { return init_; }

  // --- ids and positions ---
  int get_col_id(int gridCol) const;
  int get_col_nr(int id) const;
  int getCurrentColId() const { return get_col_id(GetCol()); }
  void setCurrentColId(int id);
  int getAlignColId() const { return get_col_id(AlignColNumber); }
  void setAlignColId(int id) { setAlignColNumber(get_col_nr(id)); }
  int getSortColId() const { return get_col_id(getSortColNumber()); }
  void setSortColId(int id) { setSortColNumber(get_col_nr(id)); }
  int GetFirstVisibleCol(int id = -1) const;
  int GetLastVisibleCol(int id = -1) const;
  int GetFirstVisibleColId(int id = -1) const { return get_col_id(GetFirstVisibleCol(id)); }
  int GetLastVisibleColId(int id = -1) const { return get_col_id(GetLastVisibleCol(id)); }
  int get_visible_col_nr(int n) const;
  TRect RectBefore(int id, int row, bool fromColumn0);
  TRect RectAfter(int id, int row);

  // --- widths, hiding, editors ---
  int getColWidths(int gridCol) const override;
  void setColWidths(int gridCol, int width) override;
  void set_width(int id, int width);
  // The larger of the mask's width and the caption's width plus extra pixels, each with the
  // cell's text margin.
  int FindColWidth(const UnicodeString& mask, const UnicodeString& caption, int extra);
  int rememberedWidth(int id) const { return id >= 0 && id < static_cast<int>(widths_.size()) ? widths_[id] : -1; }
  bool getColHidden(int id) const;
  void setColHidden(int id, bool hidden);
  bool getRowHidden(int row) const;
  void setRowHidden(int row, bool hidden);
  void ColDisable(int id, bool hidden);
  void ColEnable(int id, bool hidden);
  TWinControl* getColEditorsById(int id) const { return getColEditors(get_col_nr(id)); }
  void setColEditorsById(int id, TWinControl* c);
  void setAlignColFixed(bool on);
  bool getAlignColFixed() const;
  void AdjustAllColSizes(int maxRows);
  void ExchangeColumns(int a, int b, bool withWidths);
  void set_to_default();
  void recalcAlignColSize(int clientWidth) override;

  // --- header button and menu ---
  bool getMenuColsVisible() const;
  void setMenuColsVisible(bool v);
  bool getIsMenuButtonDown() const { return buttonDown_; }
  bool isOnMenuButton(int x, int y) const;
  void switchOneLineList();
  void executeColumnDialog();
  void load_cols_to_list(Tdlg_cols& dlg);
  void popupGridMenu();
  TPopupMenu* gridMenu() const { return menu_; }
  TMenuItem* menuItem(int i) const;
  static void get_default_colors(MX_standard_grid* grid, bool fixed, TEXT_ELEM& out);

  // --- layout store ---
  void ReadColumnsFromConfig();
  void WriteColumnsToConfig();
  void SetColumnsToGridData(config::Grid* entry);
  void SetColumnsFromGridData(config::Grid* entry);
  void addMissingColumns(config::Grid* entry);
  int getColumnIdFromString(const AnsiString& text) const;
  void saveColEditors(std::vector<TWinControl*>& editors) const;
  void restoreColEditors(const std::vector<TWinControl*>& editors);

  // --- export (grid_export.cpp) ---
  // Asks for the file with SaveDialog (nothing without one) and writes it as CSV or xlsx.
  void ExportGridToFile();
  // Quoted texts with a semicolon after each, grid column 0 left out; raises the file error.
  void ExportToCsv(const String& fileName);
  // The grid as it shows: widths, heights, alignment, fonts, colours and spans; a failed write
  // shows "grid.cant_write_file" and answers false.
  bool ExportToXls(const String& fileName);
  String getGridTitle() const;
  void SetDocumentNameFromFileName(const String& path);

  // --- overrides ---
  bool initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state) override;
  bool invokeOnSelectCellEvents(int col, int row) override;
  void handleArrowsChangeRow(WORD& key) override;
  TWinControl* getEditorForCell(int col, int row) override;
  void invokeCellDataEvent() override;
  void WndProc(TMessage& Message) override;
  MX::GridAccessible* accessible() const { return accessible_; }

 protected:
  void finishCellDrawing(TCanvas* canvas, const TRect& rect) override;
  bool SelectCell(int ACol, int ARow) override;
  void CreateHandle() override;
  void DestroyHandle() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  bool BeginRowDrag(int& Origin, int& Destination, const TPoint& MousePt) override;
  bool EndRowDrag(int& Origin, int& Destination, const TPoint& MousePt) override;
  void applyFixedCols();
  int defaultWidth(int id);
  int measureText(int styleRow, const UnicodeString& text);
  void onMenuClick(TObject* sender);

  MX_columns* columns_;
  std::vector<int> ids_, cols_, widths_;
  INIT_GRID init_{};
  bool initialized_ = false;
  int fixedColsStored_ = 1;
  bool showButton_ = true;
  int buttonWidth_ = 15;
  bool buttonDown_ = false;
  TPopupMenu* menu_ = nullptr;
  int pressY_ = 0, pressCol_ = -1, pressRow_ = -1;
  MX::GridAccessible* accessible_ = nullptr;
  bool storingLayout_ = false;
};
