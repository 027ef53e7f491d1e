// Grids subset: TCustomGrid (rows and columns of owner-drawn cells), TDrawGrid (drawing and
// selection events) and TStringGrid (a text per cell). Headless like the other controls: the grid
// is a window of the Win32 stand-in, paints through its Canvas and takes input as messages.
//
// What is here: row and column counts, fixed rows and columns, default and per-row/column sizes
// (-1 hides a row or column: it takes no room, is not painted and is never hit), TopRow/LeftCol
// kept within the rows and columns that can scroll, CellRect/BoxRect/MouseToCell, the options,
// SelectCell asked before every move of the current cell (also programmatic ones), keyboard
// navigation (arrows, Home, End, Page Up/Down, Ctrl+Home/End, Tab with goTabs, Shift with
// goRangeSelect), mouse selection and column/row sizing, the in-place editor, scroll bars that
// take room from the client area, and the change notifications SizeChanged, ColWidthsChanged,
// RowHeightsChanged, TopLeftChanged and ColumnMoved.
// NOTE: differs from the platform: the border (BorderStyle, BorderWidth) takes no room from the
// client area, only the scroll bars do (at the right and bottom edges); the scroll bar positions are row and column numbers (TopRow -
// FixedRows, LeftCol - FixedCols), without rescaling; column and row moving by dragging is not
// built (MoveColumn and MoveRow move them in code); the texts of one row of a TStringGrid take
// less than 2 GiB (a short text kept a byte a character when the ANSI code page holds it, else two).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include <Controls.hpp>
#include <StdCtrls.hpp>

enum TGridOption {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
  goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking
};
typedef Set<TGridOption, goFixedVertLine, goThumbTracking> TGridOptions;
enum TGridDrawStateEnum { gdSelected, gdFocused, gdFixed };
typedef Set<TGridDrawStateEnum, gdSelected, gdFixed> TGridDrawState;
enum TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

struct TGridCoord {
  int X = 0, Y = 0;
  bool operator==(const TGridCoord&) const = default;
};
struct TGridRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TGridRect&) const = default;
  bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
};

// The layout of one axis as the grid is painted now.
struct TGridAxisDrawInfo {
  int EffectiveLineWidth = 0;  // the grid line width when lines are drawn, else 0
  int FixedBoundary = 0;       // end of the fixed cells
  int GridBoundary = 0;        // end of the last cell that is (partly) visible
  int GridExtent = 0;          // the client size on this axis
  int LastFullVisibleCell = 0;
  int FullVisBoundary = 0;     // end of the last fully visible cell
  int FixedCellCount = 0;
  int FirstGridCell = 0;       // TopRow or LeftCol
  int GridCellCount = 0;       // RowCount or ColCount
  const std::vector<int>* Extents = nullptr;
  int DefaultExtent = 0;
  int GetExtent(int index) const;
};
struct TGridDrawInfo {
  TGridAxisDrawInfo Horz, Vert;
};

class TCustomGrid;

// The editor the grid places over the current cell.
class TInplaceEdit : public TCustomEdit {
 public:
  explicit TInplaceEdit(TComponent* AOwner);
  TCustomGrid* Grid() const { return grid_; }
  // Moves over the rectangle and shows; takes the focus when the grid has it.
  void Move(const TRect& r);
  void UpdateContents();

 protected:
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;

 private:
  friend class TCustomGrid;
  TCustomGrid* grid_ = nullptr;
};

typedef std::function<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>
    TDrawCellEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)> TSelectCellEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, UnicodeString& Value)> TGetEditEvent;
typedef std::function<void(TObject* Sender, int ACol, int ARow, const UnicodeString& Value)> TSetEditEvent;
typedef std::function<void(TObject* Sender, int FromIndex, int ToIndex)> TMovedEvent;

// "Grid index out of range" for a row or column that does not exist.
RTL_EXCEPTION(EInvalidGridOperation, Exception);

class TCustomGrid : public TCustomControl {
 public:
  explicit TCustomGrid(TComponent* AOwner);
  ~TCustomGrid() override;

  // --- counts and sizes ---
  int GetColCount() const { return static_cast<int>(colWidths_.size()); }
  virtual void SetColCount(int v);
  int GetRowCount() const { return static_cast<int>(rowHeights_.size()); }
  virtual void SetRowCount(int v);
  int GetFixedCols() const { return fixedCols_; }
  virtual void SetFixedCols(int v);
  int GetFixedRows() const { return fixedRows_; }
  virtual void SetFixedRows(int v);
  int GetDefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int v);
  int GetDefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int v);
  int GetGridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int v);
  // EInvalidGridOperation for an index outside the columns (rows); widths below -1 become -1.
  int GetColWidth(int i) const;
  void SetColWidth(int i, int w);
  int GetRowHeight(int i) const;
  void SetRowHeight(int i, int h);
  int GetGridWidth() const;
  int GetGridHeight() const;

  // --- position ---
  int GetCol() const { return current_.X; }
  void SetCol(int v);
  int GetRow() const { return current_.Y; }
  void SetRow(int v);
  int GetTopRow() const { return topLeft_.Y; }
  void SetTopRow(int v);
  int GetLeftCol() const { return topLeft_.X; }
  void SetLeftCol(int v);
  int GetVisibleRowCount() const;
  int GetVisibleColCount() const;
  TGridRect GetSelection() const;
  void SetSelection(TGridRect r);

  TGridOptions GetOptions() const { return options_; }
  void SetOptions(TGridOptions v);
  bool GetDefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool v) { defaultDrawing_ = v; Invalidate(); }
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  TScrollStyle GetScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle v);
  bool GetEditorMode() const { return editorMode_; }
  void SetEditorMode(bool v);
  TInplaceEdit* GetInplaceEditor() const { return inplaceEdit_; }
  TGridState GetGridState() const { return gridState_; }

  Property<&TCustomGrid::GetColCount, &TCustomGrid::SetColCount> ColCount{this};
  Property<&TCustomGrid::GetRowCount, &TCustomGrid::SetRowCount> RowCount{this};
  Property<&TCustomGrid::GetFixedCols, &TCustomGrid::SetFixedCols> FixedCols{this};
  Property<&TCustomGrid::GetFixedRows, &TCustomGrid::SetFixedRows> FixedRows{this};
  Property<&TCustomGrid::GetDefaultColWidth, &TCustomGrid::SetDefaultColWidth> DefaultColWidth{this};
  Property<&TCustomGrid::GetDefaultRowHeight, &TCustomGrid::SetDefaultRowHeight> DefaultRowHeight{this};
  Property<&TCustomGrid::GetGridLineWidth, &TCustomGrid::SetGridLineWidth> GridLineWidth{this};
  IndexedProperty<&TCustomGrid::GetColWidth, &TCustomGrid::SetColWidth> ColWidths{this};
  IndexedProperty<&TCustomGrid::GetRowHeight, &TCustomGrid::SetRowHeight> RowHeights{this};
  Property<&TCustomGrid::GetCol, &TCustomGrid::SetCol> Col{this};
  Property<&TCustomGrid::GetRow, &TCustomGrid::SetRow> Row{this};
  Property<&TCustomGrid::GetTopRow, &TCustomGrid::SetTopRow> TopRow{this};
  Property<&TCustomGrid::GetLeftCol, &TCustomGrid::SetLeftCol> LeftCol{this};
  Property<&TCustomGrid::GetVisibleRowCount> VisibleRowCount{this};
  Property<&TCustomGrid::GetVisibleColCount> VisibleColCount{this};
  Property<&TCustomGrid::GetSelection, &TCustomGrid::SetSelection> Selection{this};
  Property<&TCustomGrid::GetOptions, &TCustomGrid::SetOptions> Options{this};
  Property<&TCustomGrid::GetDefaultDrawing, &TCustomGrid::SetDefaultDrawing> DefaultDrawing{this};
  Property<&TCustomGrid::GetBorderStyle, &TCustomGrid::SetBorderStyle> BorderStyle{this};
  Property<&TCustomGrid::GetScrollBars, &TCustomGrid::SetScrollBars> ScrollBars{this};
  Property<&TCustomGrid::GetEditorMode, &TCustomGrid::SetEditorMode> EditorMode{this};
  Property<&TCustomGrid::GetInplaceEditor> InplaceEditor{this};

  // --- geometry ---
  void CalcDrawInfo(TGridDrawInfo& info) const;
  // The cell's rectangle in client coordinates; empty when no part of it is on screen.
  TRect CellRect(int ACol, int ARow) const;
  // The rectangle over the visible part of the cells from (left, top) to (right, bottom).
  TRect BoxRect(int ALeft, int ATop, int ARight, int ABottom) const;
  // The cell at a client point; (-1, -1) outside every cell.
  TGridCoord MouseCoord(int X, int Y) const;
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
  // Whether the vertical (horizontal) scroll bar is shown.
  bool VertScrollBarVisible() const { return vertBar_; }
  bool HorzScrollBarVisible() const { return horzBar_; }

  // --- editing ---
  void ShowEditor();
  void HideEditor();
  // Moves a column (row) to another place, then ColumnMoved (RowMoved).
  void MoveColumn(int FromIndex, int ToIndex);
  void MoveRow(int FromIndex, int ToIndex);

  TRect GetClientRect() const override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void WndProc(TMessage& Message) override;

  // --- invalidation (the cell's, row's or column's box; nothing without a window) ---
  void InvalidateCell(int ACol, int ARow);
  void InvalidateRow(int ARow);
  void InvalidateCol(int ACol);
  void InvalidateGrid() { Invalidate(); }

  TNotifyEvent OnTopLeftChanged;

 protected:
  friend class TInplaceEdit;
  // Asked before every move of the current cell; false keeps the cell where it is.
  virtual bool SelectCell(int ACol, int ARow);
  virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState);
  virtual bool CanEditShow();
  virtual bool CanEditModify() { return true; }
  virtual TInplaceEdit* CreateEditor();
  virtual UnicodeString GetEditText(int ACol, int ARow);
  virtual void SetEditText(int ACol, int ARow, const UnicodeString& Value);
  virtual void CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                               const TGridDrawInfo& FixedInfo);
  virtual void SizeChanged(int OldColCount, int OldRowCount);
  virtual void ColWidthsChanged();
  virtual void RowHeightsChanged();
  virtual void TopLeftChanged();
  virtual void ColumnMoved(int FromIndex, int ToIndex);
  virtual void RowMoved(int FromIndex, int ToIndex);
  virtual bool BeginColumnDrag(int& /*Origin*/, int& /*Destination*/, const TPoint& /*MousePt*/) { return true; }
  virtual bool BeginRowDrag(int& /*Origin*/, int& /*Destination*/, const TPoint& /*MousePt*/) { return true; }
  virtual bool EndRowDrag(int& /*Origin*/, int& /*Destination*/, const TPoint& /*MousePt*/) { return true; }
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  LRESULT DialogCode() const override;
  void CreateWnd() override;
  void Dispatch(TMessage& Message) override;

  // Moves the current cell (SelectCell first); with MoveAnchor the selection collapses onto it.
  // Answers whether it moved.
  bool FocusCell(int ACol, int ARow, bool MoveAnchor);
  void MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show);
  void MoveAnchor(int ACol, int ARow);
  // Scrolls so that the current cell is in view.
  void ClampInView(const TGridCoord& coord);
  void MoveTopLeft(int ALeft, int ATop);
  // The largest top row (left column) that still fills the page.
  int MaxTopRow() const;
  int MaxLeftCol() const;
  void UpdateScrollBars();
  void paintScrollBars(HDC dc);
  void UpdateEdit();
  void checkCol(int c) const;
  void checkRow(int r) const;
  bool rowInView(int r) const;
  void sizingMove(int X, int Y);

  std::vector<int> colWidths_, rowHeights_;
  int fixedCols_ = 1, fixedRows_ = 1;
  int defaultColWidth_ = 64, defaultRowHeight_ = 24, gridLineWidth_ = 1;
  TGridCoord current_{1, 1}, anchor_{1, 1}, topLeft_{1, 1};
  TGridOptions options_{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  bool defaultDrawing_ = true;
  TBorderStyle borderStyle_ = bsSingle;
  TScrollStyle scrollBars_ = ssBoth;
  bool vertBar_ = false, horzBar_ = false;
  bool editorMode_ = false;
  TInplaceEdit* inplaceEdit_ = nullptr;
  TGridState gridState_ = gsNormal;
  int sizingIndex_ = -1, sizingPos_ = 0, sizingOfs_ = 0;
  bool updatingBars_ = false;
};

class TDrawGrid : public TCustomGrid {
 public:
  explicit TDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}
  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TGetEditEvent OnGetEditText;
  TSetEditEvent OnSetEditText;
  TMovedEvent OnColumnMoved;
  TMovedEvent OnRowMoved;

 protected:
  bool SelectCell(int ACol, int ARow) override;
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  UnicodeString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const UnicodeString& Value) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
};

class TStringGrid : public TDrawGrid {
 public:
  explicit TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}
  ~TStringGrid() override;
  // EInvalidGridOperation outside the grid.
  UnicodeString GetCell(int ACol, int ARow) const;
  void SetCell(int ACol, int ARow, UnicodeString v);
  // The bytes of the grid's own scratch buffer, and of the ones all grids of the thread share: a
  // long text's room is given back once shorter texts follow it.
  std::size_t scratchBytes() const;
  static std::size_t sharedScratchBytes();
  // The most bytes the texts of a row take (2 GiB less one byte); a row past it is refused with
  // EInvalidGridOperation. Tests lower it to reach the limit with short texts.
  std::size_t mostRowBytes() const { return mostRowBytes_; }
  void setMostRowBytes(std::size_t n);
  // The memory the texts hold: their blocks and the rows of memory of their own.
  std::size_t textBytes() const;

 protected:
  void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
  UnicodeString GetEditText(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const UnicodeString& Value) override;
  void ColumnMoved(int FromIndex, int ToIndex) override;
  void RowMoved(int FromIndex, int ToIndex) override;
  // Drops every text, those past the counts too, and gives their memory back. Not on the
  // platform: for the controls built on this grid.
  void dropTexts();

 private:
  // Replaces row r's texts by the row built in scratch_ (its first scratchSize_ bytes), or by
  // large, a row of scratchSize_ bytes built in memory of its own (from malloc), which it takes.
  void storeRow(std::size_t r, std::uint8_t* large = nullptr);
  void releaseRow(std::uint8_t* row);
  std::uint8_t* layDown(std::size_t n);
  void compact();

  // The texts by row, each row one piece of memory (none without texts) as long as its last
  // column set. As on the platform, texts past the counts are kept and show again when the counts
  // grow. Rows are laid one after another in large blocks; a large row has memory of its own.
  std::vector<std::uint8_t*> cells_;
  std::vector<std::uint8_t*> blocks_;
  std::size_t blockUsed_ = 0;            // of the last block
  std::size_t live_ = 0, holes_ = 0;     // bytes of rows in the blocks, and of replaced ones
  std::vector<std::uint8_t> scratch_;
  std::size_t scratchSize_ = 0;
  std::size_t mostRowBytes_ = 0x7FFFFFFFu;
};
