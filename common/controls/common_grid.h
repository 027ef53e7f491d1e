// The common grid: each grid row shows a row item of the data side; a click on a header sorts by
// that column through the form's comparator; a cell whose text does not fit shows it whole in a
// hint window. The font slots, style rows and hint window are shared by every common grid.
#pragma once
#include <StdCtrls.hpp>

#include "common/controls/column_grid.h"

class MX_HintWindow : public THintWindow {
 public:
  explicit MX_HintWindow(TComponent* AOwner);
  bool wrapped = false;
  TRect shownRect;
  UnicodeString shownText;
  void showAt(const TRect& screenRect, const UnicodeString& text);
  void hide();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

typedef std::function<int(TObject*, int colId, void* a, void* b)> TSortColEvent;
typedef std::function<bool(TObject*, int colId)> TCanSortColEvent;

class MX_common_grid : public MX_column_grid {
 public:
  explicit MX_common_grid(TComponent* AOwner);
  ~MX_common_grid() override;

  static TEXT_ELEM* DefElems;
  static MX_FONT* DefFonts;
  static MX_HintWindow* m_hint;
  static int m_ref_count;
  static MX_common_grid* m_sort_grid;
  static int m_sort_col_id;

  TSortColEvent OnSortCol;
  TCanSortColEvent OnCanSortCol;
  int AdditionalsRows = 0;

  void* getItem(int row) const;
  int itemCount() const { return static_cast<int>(items_.size()); }
  void ForceRedraw(bool update = true);
  virtual int countGridRows();
  virtual void sort(int colId);
  virtual void sort();
  // Comparator over row items (each argument points at an item pointer).
  static int sort_col_proc(const void* a, const void* b);
  static void SetMxFont(MX_FONT* slots, const FONTS_ELEM& row, int index);
  // Decides and shows (or hides) the hint for a point of the client area.
  void updateHint(int x, int y);

  bool initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state) override;
  bool initCellSelecting(int col, int row) override;
  void WndProc(TMessage& Message) override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;

  std::vector<void*> items_;
};
