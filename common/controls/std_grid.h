// The standard grid: an owner-drawn string grid that keeps no cell strings. Every cell it paints,
// measures or reads aloud is asked for through one record (GridCellData) that the owner fills in
// OnCellData; the record's text style selects fonts and colours, and the cell is composed in a
// shared off-screen bitmap before it is copied to the screen. Besides the current cell the grid
// keeps a set of checked rows, and turns clicks, keys and the wheel into checks, selection events,
// link and check box clicks and header clicks.
#pragma once
#include <Grids.hpp>
#include <ImgList.hpp>
#include <Menus.hpp>

#include <vector>

#include "common/base/cmpt_common.h"

class MX_standard_grid;

// Single bits of GridCellData::flags, combined with |.
enum GridCellFlags : int {
  gcfSelected = 0x1,
  gcfFocused = 0x2,
  gcfFixed = 0x4,
  gcfReadOnly = 0x8,
  gcfEditable = 0x10,
  gcfHideText = 0x20,
  gcfBold = 0x40,
  gcfError = 0x80,
  gcfHighlighted = 0x100,
  gcfTreeColumn = 0x200,
  gcfStrikeOut = 0x800,
  gcfCheckBox = 0x1000,
  gcfEditorRect = 0x2000,
  gcfItalic = 0x4000,
  gcfLink = 0x8000,
  gcfMailLink = 0x10000,
};

typedef unsigned char GRID_CELL_TYPE;
// Which input toggled a cell's check box. gcbNone is the record's default and gcbKeyboard is keys;
// the other values name mouse buttons.
enum GridCheckboxButton : unsigned char { gcbNone, gcbKeyboard, gcbLeft, gcbRight, gcbMiddle };

// Marks a colour the owner did not choose. textColor, backgroundColor and lineColor of every new
// record start with it.
constexpr TColor kColorNotSet = static_cast<TColor>(0x1FFFFFFF);

// One row of a style table: fontIndex picks a font slot, and the style has its own text and
// background colours.
struct TEXT_ELEM {
  const char* name;  // Windows-1250
  int reserved;
  int fontIndex;
  TColor textColor;
  TColor backgroundColor;
};

// A font description. The style bits combine: 3 is bold italic and 12 is underlined and struck
// out.
struct FONTS_ELEM {
  const char* face;
  int size;
  unsigned char charset;
  unsigned char pitch;  // 0 default, 2 fixed
  int style;            // 1 bold, 2 italic, 4 underline, 8 strike-out
};

// A created font kept together with its line height and average character width.
struct MX_FONT {
  TFont* font;
  int height;
  int averageCharWidth;
};

// The built-in style and font tables.
extern const TEXT_ELEM defaultTextElems[20];
// 12 fonts, matching the 12 font slots a grid draws with.
extern const FONTS_ELEM defaultFontElems[12];

// A plain cell unless the owner changes it: word-wrapped text, all six draw parts, unset colours,
// and an unchecked, enabled check box.
struct GridCellData {
  int col = 0;
  int colId = 0;
  int row = 0;
  UnicodeString text;
  UnicodeString secondText;
  // The hint of a grid that shows hints, when it is not the text: the text whole, say, of a cell
  // that shows it shortened. Shown whether the text fits or not.
  UnicodeString hintText;
  TRect rect;
  GRID_CELL_TYPE cellType = 0;
  int flags = 0;
  int textFormat = DT_WORDBREAK;
  // 0x3F sets the six low bits. hasDrawParts asks for every bit given, so hasDrawParts(0x28) is
  // true only while both 8 and 32 remain.
  int drawParts = 0x3F;
  bool forEditor = false;
  TColor textColor = kColorNotSet;
  TColor backgroundColor = kColorNotSet;
  TColor lineColor = kColorNotSet;
  int fontSize = 0;
  unsigned char checkState = 0;
  bool checkEnabled = true;
  GridCheckboxButton checkButton = gcbNone;
  void* item = nullptr;
  TEXT_ELEM textElem{};
  TGridDrawState drawState;
  MX_standard_grid* grid = nullptr;

  void init(MX_standard_grid* g, int c, int r, const TRect& rc, TGridDrawState state);
  // Through these two setters, editable and read-only exclude each other: each sets its own bit
  // and clears the other. addFlags can still set both.
  void setEditable() { flags = (flags | gcfEditable) & ~gcfReadOnly; }
  void setReadOnly() { flags = (flags | gcfReadOnly) & ~gcfEditable; }
  void addFlags(int bits) { flags |= bits; }
  void removeFlags(int bits) { flags &= ~bits; }
  // hasFlag is true if any bit given is set, so hasFlag(gcfBold | gcfItalic) holds for a bold-only
  // cell. hasTextFormat, like hasDrawParts, needs all of them.
  bool hasFlag(int bits) const { return (flags & bits) != 0; }
  bool hasDrawParts(int bits) const { return (drawParts & bits) == bits; }
  void addTextFormat(int bits) { textFormat |= bits; }
  void removeTextFormat(int bits) { textFormat &= ~bits; }
  bool hasTextFormat(int bits) const { return (textFormat & bits) == bits; }
  void resolveColors();
  void applyFont(TCanvas* canvas) const;
  TColor textColorOf() const;
  TColor lineColorOr(TColor c) const { return lineColor != kColorNotSet ? lineColor : c; }
  void invokeCustomEditor();
  void setMessageRow(const UnicodeString& message);
};

// The cell passed to OnCustomEditor: its position, column id, text and item.
struct GridEditorCell {
  int row = 0;
  int col = 0;
  int colId = 0;
  UnicodeString text;
  void* item = nullptr;
};

// The old and new cell of a selection move, passed to OnSelectCellEx; canSelect starts true in
// each new record.
struct GridSelectCell {
  int oldRow = 0, oldCol = 0, oldColId = 0;
  int newRow = 0, newCol = 0, newColId = 0;
  bool canSelect = true;
  unsigned char cause = 0;  // 0 program, 1 mouse, 2 keyboard, 3 mouse wheel
  void* newItem = nullptr;
};

namespace MX {
struct TRange {
  int first;
  int last;
};
}  // namespace MX

// sctCount is the number of sort directions, not a direction itself.
enum SORT_COL_TYPE { sctUp, sctDown, sctCount };
enum TChecksOption { ucDrawCheck, ucDrawSelected };
typedef Set<TChecksOption, ucDrawCheck, ucDrawSelected> TChecksOptions;

// Image indexes are -1 and the list is null until images are set.
struct CheckboxImagesSet {
  TCustomImageList* list = nullptr;
  int checked = -1;
  int unchecked = -1;
  int third = 0;
};

// These events are std::function objects. They are empty until assigned, and calling an empty one
// throws std::bad_function_call, so each is tested before use, as MX_tree_grid does with
// OnNodeCount.
typedef std::function<void(TObject*, GridCellData&)> TCellDataEvent;
typedef std::function<void(TObject*, TCanvas*, const TRect&, GridCellData&, bool&)> TCellDrawBackgroundEvent;
typedef std::function<void(TObject*, TRect&, GridCellData&)> TCellTextRectEvent;
typedef std::function<void(TObject*, TCanvas*, const TRect&, GridCellData&)> TCellFinishEvent;
typedef std::function<void(TObject*, int, int&)> TDrawCellSetRowHeightEvent;
typedef std::function<void(TObject*)> TOnMouseEnter;
typedef std::function<void(TObject*, MX::TRange)> TChecksChangedEvent;
typedef std::function<void(TObject*, int, bool)> TChecksRowChangedEvent;
typedef std::function<void(TObject*, int, int)> TTopIndexChanged;
typedef std::function<void(TObject*, GridCellData&)> TCheckboxClickEvent;
typedef std::function<void(TObject*, TCanvas*, int, int, GridCellData&, bool&)> TCheckboxDrawEvent;
typedef std::function<void(TObject*, GridCellData&, const UnicodeString&)> TLinkClickEvent;
typedef std::function<void(TObject*, GridSelectCell&)> TSelectCellExEvent;
typedef std::function<void(TObject*, GridEditorCell&)> TCustomEditorEvent;

// The font slots and style rows every grid without its own uses (made on first use).
MX_FONT* sharedDefaultFonts();

class MX_standard_grid : public TStringGrid {
 public:
  explicit MX_standard_grid(TComponent* AOwner);
  ~MX_standard_grid() override;

  // The static members are shared by every grid in the process.
  static bool touchMode;
  static int touchModeMargin;
  static bool useWinScrolling;
  static int minColumnWidth;
  // A window message number in the range Windows leaves free for a control's own messages.
  static const UINT MessageCustomEditor = WM_USER + 32;
  static MX_FONT* DefaultFontTable;
  static TEXT_ELEM* DefaultTextElemTable;
  static CheckboxImagesSet CheckboxImages;
  static int referenceCount;
  static TBitmap* bitmap;
  static TFont* symbolFont;

  // --- published properties ---
  int AlignColNumber = -1;  // read through getAlignColNumber; written with setAlignColNumber
  int AlignColMinWidth = 0;
  bool AlwaysSelectCell = false;
  bool ArrowsChangeRow = true;
  bool BlockFirstRow = false;
  bool DblClickAdjustColumnSize = false;
  bool HighlightCurrentRow = false;
  TChecksOptions UseChecksOptions;
  // Returns the grid's colour set itself, not a copy.
  MX_Colors* Colors() const { return colors_; }
  void setColors(MX_Colors* c);
  virtual void setAlignColNumber(int v);
  int getAlignColNumber() const { return AlignColNumber; }
  bool getAutoRowHeight() const { return autoRowHeight_; }
  void setAutoRowHeight(bool v);
  bool getAutoSize() const { return autoSizeGrid_; }
  void setAutoSize(bool v);
  bool getOneLineList() const { return oneLineList_; }
  void setOneLineList(bool v);
  bool getShowBorder() const { return showBorder_; }
  void setShowBorder(bool v);
  int getSortColNumber() const { return sortColNumber_; }
  void setSortColNumber(int v);
  SORT_COL_TYPE getSortColType() const { return sortColType_; }
  void setSortColType(SORT_COL_TYPE v);
  bool getUseChecks() const { return useChecks_; }
  void setUseChecks(bool v);
  // Index 0 is the body menu; any other index, 1 or -1 alike, is the header menu.
  TPopupMenu* getPopupMenu(int index) const { return index == 0 ? popupMenu_ : popupMenuHead_; }
  void setPopupMenu(int index, TPopupMenu* menu);

  // --- events ---
  TCellDataEvent OnCellData;
  TCellDrawBackgroundEvent OnCellDrawBackground;
  TCellTextRectEvent OnCellTextRect;
  TCellFinishEvent OnCellFinish;
  TDrawCellSetRowHeightEvent OnDrawCellSetRowHeight;
  TOnMouseEnter OnColSizeChanged;
  TOnMouseEnter OnRowSizeChanged;
  TChecksChangedEvent OnCheckChanged;
  TChecksRowChangedEvent OnCheckRowChanged;
  TTopIndexChanged OnClickHead;
  TTopIndexChanged OnDblClickHead;
  TMouseEvent OnBeforeMouseDown, OnBeforeMouseUp, OnAfterMouseUp;
  TCheckboxClickEvent OnCheckboxClick;
  TCheckboxDrawEvent OnDrawCheckbox;
  TLinkClickEvent OnLinkClick;
  TSelectCellExEvent OnSelectCellEx;
  TCustomEditorEvent OnCustomEditor;

  // --- locks ---
  virtual void DontUpdateView();
  virtual void UpdateView();
  // Only clears canRepaint_, the flag CanRepaint reports; no repaint is scheduled.
  virtual void DenyRepaint() { canRepaint_ = false; }
  virtual void AllowRepaint();
  virtual bool CanRepaint() const { return canRepaint_; }
  virtual void setValidData(bool v);
  bool isValidData() const { return dataValid_; }
  // Public switches. MX_tree_grid::select_node raises suppressPainting while it recounts and
  // selects.
  bool suppressNotifications = false;
  bool suppressPainting = false;

  // --- cell data cycle ---
  bool getCellData(int col, int row, const TRect& rect, const TGridDrawState* state, bool forEditor);
  virtual bool initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state);
  virtual void invokeCellDataEvent();
  void updateFontsAndColors();
  int GetCellState(int col, int row);
  UnicodeString GetCellText(int col, int row);
  virtual int GetCellTextWidth(int col, int row);
  virtual int calculateCellHeight(const UnicodeString& text, int fontSlot);
  virtual int calculateCellWidth(const UnicodeString& text, int fontSlot);
  int CalcCellHeight(int kind, int width, int format, const UnicodeString& text);
  int CalcCellWidth(int kind, const UnicodeString& text, bool addTen, bool addChar);
  MX_FONT* GetMxFont(int kind);
  MX_FONT* getMxFont(int slot);
  // The grid draws with these 12 font slots (not owned; null: the shared ones).
  void setMxFonts(MX_FONT* slots) {
    // Every cell's font may change, so the whole grid is repainted.
    fonts_ = slots;
    Invalidate();
  }
  static int getTextElemIndex(int kind);
  const TEXT_ELEM* textElems() const;
  TGridDrawState getGridDrawState(int col, int row);
  // The grid's single cell_ record, the same object the tree grid's overrides flag and read,
  // returned by reference.
  GridCellData& cellData() { return cell_; }
  // MX_tree_grid::invokeCellDataEvent moves its left edge right by the node's indent.
  const TRect& textRect() const { return textRect_; }
  // metering_ is a counter, so measuring can nest; it stays true until the count returns to zero.
  bool isMetering() const { return metering_ > 0; }
  void drawCell(int col, int row, const TRect& rect, TGridDrawState state);
  // A text in a style's font and text colour, on a transparent background.
  void DrawCellText(TCanvas* canvas, const UnicodeString& text, const TRect& rect, const TEXT_ELEM& style, int format);
  // "\u221A" or "\u2211" centred in a rectangle of the off-screen bitmap, in a style's font and colour.
  void DrawCheckSymbol(const TEXT_ELEM& style, const TRect& rect);
  void DrawSumSymbol(const TEXT_ELEM& style, const TRect& rect);
  // Frames the prepared cell (its record's rectangle) on the grid's canvas in the FocusedBorder
  // colour: the lines below it and above it with draw part 8, right and left of it with 32.
  void drawSelectedCellFrame();

  // --- invalidation and sizes ---
  virtual void InvalidateCell(int col, int row);
  virtual void InvalidateRow(int row);
  virtual void InvalidateCol(int col);
  void setRow(int row);
  int getRow() const { return GetRow(); }
  void SelectRow(int row);
  bool IsCurrentRowVisible() const;
  void SetCurrentRowVisible(bool centre);
  int AdjustRowNumber(int row) const;
  bool isHighlightedCell(int col, int row) const;
  int UpdateRowHeight(int row, bool forEditor);
  void CheckVisibleRowsHeight();
  void checkAllRowsHeight();
  bool canCheckRowsHeight() const;
  void SetDefaultRowHeight();
  virtual void recalcAlignColSize(int clientWidth);
  void updateColsRowsSizes(int clientWidth);
  virtual void setColWidths(int col, int width);
  virtual int getColWidths(int col) const { return GetColWidth(col); }
  void adjustColumnSize(int col, int maxRows);
  int getCellsMaxWidth(int col, int maxRows);
  int get_some_cols_width(int from, int to) const;
  int get_some_rows_height(int from, int to) const;
  int left_col_shift() const;
  // The same 4 pixels for every grid and font, unlike extra_cell_width, which depends on the font
  // slot.
  static int extra_cell_height() { return 4; }
  int extra_cell_width(int fontSlot);
  void GetCellFromCursor(int& col, int& row);
  void getCellFromCursor(int& col, int& row) const;
  // Only stores the point.
  void ResetLastMouseHitPoint(int x, int y) { lastHit_ = TPoint(x, y); }
  void CopyActiveCellToClipboard();
  void CopyCellToClipboard(int col, int row);
  void InvokeCustomEditor(const GridCellData& cell);
  void UpdateFrame();
  bool getHasVerticalScroll() const { return VertScrollBarVisible(); }
  void notifyWinEvents(int col, int row);
  bool alignColAtMinimum() const { return alignAtMinimum_; }

  // --- checks ---
  virtual bool getChecks(int row);
  void setChecks(int row, bool v);
  virtual bool checkRow(int row, bool v);
  // Counts checked rows; the current row alone does not make this true.
  bool IsChecked() const { return checkCount_ > 0; }
  int CheckCount() const { return checkCount_; }
  void SetCheckOnly(int row);
  void SetCheckAdd(int row);
  void SetCheckUpTo(int row);
  void CheckAll();
  virtual void ClearChecks();
  // Sets the row back to -1, its starting value, which GetMouseDownRow then returns.
  void NotCheckMouseUp() { mouseDownRow_ = -1; }
  int GetMouseDownRow() const { return mouseDownRow_; }
  // MX_tree_grid::init_grid sets this from its toggle argument.
  bool toggleChecks = false;
  int checkAnchor() const { return checkAnchor_; }

  // --- selection and input ---
  virtual bool initCellSelecting(int col, int row);
  virtual bool invokeOnSelectCellEvents(int col, int row);
  virtual void handleArrowsChangeRow(WORD& key);
  void invokeOnCheckboxClickEvent(int col, int row, GridCheckboxButton button);
  void invokeOnLinkClickEvent(int col, int row);
  static GridCheckboxButton mouseButtonToGridCheckboxButton(TMouseButton b);
  GridSelectCell& selectRecord() { return select_; }

  void WndProc(TMessage& Message) override;

 protected:
  void Paint() override;
  void customPaint();
  void customDrawCells(int col0, int row0, int x0, int y0, int xEnd, int yEnd, TGridDrawState state);
  virtual bool drawCellBackground(TCanvas* canvas, const TRect& rect);
  void DrawCellBackGround(TCanvas* canvas, const TRect& rect);
  virtual void finishCellDrawing(TCanvas* canvas, const TRect& rect);
  int drawSortArrow(TCanvas* canvas);
  UnicodeString endTextBeforeArrow(HDC dc, int averageCharWidth, int arrowLeft, RECT& rect, int format);
  void drawSymbol(char16_t symbol, const TEXT_ELEM& style, const TRect& rect);
  int findRowHeight(int col, int row, bool forEditor);
  bool SelectCell(int ACol, int ARow) override;
  void CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                       const TGridDrawInfo& FixedInfo) override;
  // The editor is a plain TInplaceEdit owned by the grid.
  TInplaceEdit* CreateEditor() override { return new TInplaceEdit(this); }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void ColWidthsChanged() override;
  void RowHeightsChanged() override;
  void TopLeftChanged() override;
  void SizeChanged(int OldColCount, int OldRowCount) override;
  void onChangeColors(TObject*);
  // One check bit per row: rows that are gone take their checks with them.
  void fitChecksToRows();
  bool inSizingZone(int x, int y);
  void mouseWheel(int delta);

  // Null until setMxFonts gives slots.
  MX_FONT* fonts_ = nullptr;
  const TEXT_ELEM* elems_ = nullptr;
  // One record each for drawing, selecting and editing, reused for every cell.
  GridCellData cell_;
  GridSelectCell select_;
  GridEditorCell editorCell_;
  TRect cellRect_, textRect_;
  bool dblClick_ = false;
  bool canRepaint_ = true;
  bool dataValid_ = false;
  bool oneLineList_ = false;
  bool autoRowHeight_ = true;
  bool alignAtMinimum_ = false;
  bool autoSizeGrid_ = false;
  bool useChecks_ = true;
  bool showBorder_ = true;
  // One bit per row, and checkCount_ is the number of set bits. MX_tree_grid::countGridRows
  // rebuilds both together.
  std::vector<bool> checks_;
  int metering_ = 0;
  int checkCount_ = 0, checkAnchor_ = 0, mouseDownRow_ = -1;
  int sortColNumber_ = -1;
  // No sort column at first (-1, below any column index), with the direction set to sctDown.
  SORT_COL_TYPE sortColType_ = sctDown;
  int lastRow_ = 0;
  MX_Colors* colors_;
  TColor headerTop_ = clNone, headerBottom_ = clNone;
  TPopupMenu* popupMenu_ = nullptr;
  TPopupMenu* popupMenuHead_ = nullptr;
  TPoint lastHit_;
  static bool rowsHeightGuard_;
};

// Walks the checked rows (or the current row when none is checked).
class GridIterator {
 public:
  // clear holds the constructor's clearOnDestroy.
  explicit GridIterator(MX_standard_grid* g, bool clearOnDestroy = false) : clear(clearOnDestroy), grid(g) {}
  ~GridIterator();
  int first(int startRow = -1);
  int next();
  int row = -1;
  bool clear;
  MX_standard_grid* grid;
};

class GridReverseIterator {
 public:
  explicit GridReverseIterator(MX_standard_grid* g) : grid(g) {}
  int first();
  int next();
  int row = -1;
  MX_standard_grid* grid;
};
