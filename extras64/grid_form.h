// An embedded form that shows a table of a data source: a check column for row checks and up to
// ten typed data columns (text, integer, list, date, check box, colour) with in-place editors,
// sorting by header clicks, and notifications back to the source.
#pragma once
#include <Dialogs.hpp>
#include <cxImageList.hpp>

#include <cstdint>

#include "common/controls/combos.h"
#include "common/controls/edits.h"
#include "common/controls/tree_grid.h"
#include "shell/form_bases.h"

enum GridFormColumnType : int {
  gfcText = 1,
  gfcInteger = 2,
  gfcList = 3,
  gfcDate = 4,  // whole days since 30 December 1899
  gfcCheck = 5,
  gfcColor = 6,
};

// Colour values: the low 24 bits a Windows colour; 0x1000000 and more is a set colour.
constexpr std::uint32_t kGridFormColorSet = 0x1000000u;
constexpr std::int32_t kGridFormNoColor = 0x20000000;

struct GridFormCellText {
  String text;
  std::int32_t textColor = kGridFormNoColor;
  std::int32_t backgroundColor = kGridFormNoColor;
  std::uint8_t italic = 0;
  std::uint8_t bold = 0;
};

// The table behind the form. Rows and columns are data indexes counted from 0.
class GridFormSource {
 public:
  virtual ~GridFormSource() = default;
  virtual unsigned columnCount() = 0;
  virtual void columnCaption(String& text, int column) = 0;
  // The sample text that sets the column's width.
  virtual void columnMask(String& text, int column) = 0;
  virtual int columnType(int column) = 0;
  virtual bool columnAlign(int column) = 0;
  virtual bool canSort(int column) = 0;
  virtual void sort(int column, bool up) = 0;
  virtual unsigned rowCount() = 0;
  virtual void setChecked(int row, bool checked) = 0;
  virtual bool isChecked(int row) = 0;
  virtual void cellText(int row, int column, GridFormCellText& cell) = 0;
  virtual bool isEditable(int row, int column) = 0;
  virtual void setText(int row, int column, const String& text) = 0;
  virtual void setValue(int row, int column, std::int32_t value) = 0;
  virtual std::int32_t getValue(int row, int column) = 0;
  virtual void setIndex(int row, int column, int index) = 0;
  virtual int getIndex(int row, int column) = 0;
  virtual bool hasList(int row, int column) = 0;
  virtual void listItems(int row, int column, TStrings* items) = 0;
  virtual void changed(bool anyChecked, int currentRow, bool checkMoved) = 0;
  virtual void doubleClick(TObject* sender) = 0;
};

namespace vcl_mx {

class Tfrm_grid : public Window {
 public:
  static constexpr UINT messageColor = WM_USER + 4005;  // wParam grid row, lParam grid column
  static constexpr UINT messageFocusGrid = WM_USER + 100;
  static constexpr int maxColumns = 10;

  // A null source raises Exception("null").
  Tfrm_grid(cpp::PluginBase* plugin, GridFormSource* source);
  ~Tfrm_grid() override;

  MX_tree_grid* grid;
  MX_line_edit* edt_string;
  MX_number_edit* edt_int;
  MX_combo* edt_combo;
  MX_date_picker* edt_date;
  TcxImageList* images;
  TColorDialog* color_dlg;

  GridFormSource* source;
  // Moving the current row with the keyboard or the wheel moves the row check with it.
  bool checkFollowsSelection = false;
  // 0 no row checked, 1 every row, 2 some; also the header check box.
  int checkState = 0;

  void reload();
  void updateCheckState();
  void checkAll(bool value);
  int invertChecks();
  void clearSort();
  void sortBy(int column);
  void selectRow(int row);
  int dataRow(int gridRow) const { return gridRow - grid->GetFixedRows(); }
  int dataColumn(int gridColumn) const { return gridColumn - 1; }
  int currentDataRow() const { return grid->GetRow() - grid->GetFixedRows(); }

  void WndProc(TMessage& Message) override;

 private:
  bool isDataRow(int row) const;
  bool isDataCell(int row, int column) const;
  bool currentCell(int& row, int& column) const;
  void notifyChanged(bool checkMoved);

  void gridCellData(TObject* sender, GridCellData& data);
  void gridCellFinish(TObject* sender, TCanvas* canvas, const TRect& rect, GridCellData& data);
  void gridClickHead(TObject* sender, int col, int row);
  void gridBeforeMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void gridCheckboxClick(TObject* sender, GridCellData& data);
  void gridSelectCellEx(TObject* sender, GridSelectCell& select);
  void gridGetEditor(TObject* sender, int colId, int row, TWinControl*& editor);
  void edt_stringExit(TObject* sender);
  void edt_intExit(TObject* sender);
  void edt_comboEnter(TObject* sender);
  void edt_comboExit(TObject* sender);
  void edt_dateEnter(TObject* sender);
  void edt_dateExit(TObject* sender);
  void closeUp(TObject* sender);
  void pickColor(int gridRow, int gridColumn);
  void makeGlyphs();
};

}  // namespace vcl_mx
