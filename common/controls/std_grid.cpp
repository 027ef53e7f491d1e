/*
 * Owner-draws a string grid whose every cell is filled in by an OnCellData handler. Each paint,
 * measurement or query fills the single record cell_ through getCellData: defaults from init, then
 * the handler, then colours and font. Drawing composes each cell on one off-screen bitmap that all
 * grids share, then copies it to the screen. Row heights and the aligned column's width are
 * recomputed from the same cell data when sizes, scrolling or data validity change. dataValid_,
 * metering_ and rowsHeightGuard_ keep that work from recursing or repainting. A per-row check
 * vector gives multi-row selection by mouse and keys, and the iterators walk the checked rows, or
 * the current row when none is checked.
 */
#include "common/controls/std_grid.h"

#include <algorithm>
#include <climits>

#include <Clipbrd.hpp>
#include <Forms.hpp>
#include <oleacc.h>
#include <shellapi.h>

#include "common/base/utf_text.h"
#include "common/controls/grid_accessible.h"

// Fallback text element styles when neither the grid nor DefaultTextElemTable supplies a table.
// Lookups go through getTextElemIndex and fixed indices up to 19, so all 20 entries are needed.
const TEXT_ELEM defaultTextElems[20] = {
    {"Markowany tekst", 0, 0, clHighlightText, clHighlight},
    {"Nag\xB3\xF3wek tabeli", 0, 2, clBtnText, clBtnFace},
    {"Nak\xB3" "ad zablokowany", 0, 7, static_cast<TColor>(0x000000), static_cast<TColor>(0xFFFFFF)},
    {"Pole aktywne", 0, 0, static_cast<TColor>(0x000000), clHighlight},
    {"Pole wyr\xF3\xBFnione", 0, 0, static_cast<TColor>(0x000000), static_cast<TColor>(0xC0C0C0)},
    {"Nazwa elementu", 0, 6, static_cast<TColor>(0x0000FF), static_cast<TColor>(0xFFFFFF)},
    {"Opis opcji", 0, 0, static_cast<TColor>(0x000000), static_cast<TColor>(0xFFFFFF)},
    {"Pole edytowane", 0, 0, static_cast<TColor>(0x000000), static_cast<TColor>(0x80FFFF)},
    {"Pole niedost\xEApne", 0, 0, static_cast<TColor>(0x000000), static_cast<TColor>(0xFAF1E9)},
    {"Pole podstawowe", 0, 0, static_cast<TColor>(0x000000), static_cast<TColor>(0xFFFFFF)},
    {"Tekst sta\xB3y", 0, 0, static_cast<TColor>(0x000000), static_cast<TColor>(0xFFFFFF)},
    {"Teksty przegl\xB9" "dane", 0, 3, static_cast<TColor>(0x000000), static_cast<TColor>(0xFFFFFF)},
    {"Zak\xB3" "adka aktywna", 0, 1, static_cast<TColor>(0x0000FF), clBtnFace},
    {"Zak\xB3" "adka nieaktywna", 0, 1, static_cast<TColor>(0x000000), clBtnFace},
    {"Nazwa grupy", 0, 5, static_cast<TColor>(0xFF0000), static_cast<TColor>(0xFFFFFF)},
    {"Nazwa rozdzia\xB3u", 0, 4, static_cast<TColor>(0x008000), static_cast<TColor>(0xFFFFFF)},
    {"Notatka", 0, 8, static_cast<TColor>(0x000000), static_cast<TColor>(0xFFFFFF)},
    {"Nazwa kosztorysu", 0, 9, static_cast<TColor>(0xFF00FF), static_cast<TColor>(0xFFFFFF)},
    {"Inspektor nadzoru", 0, 10, static_cast<TColor>(0x808080), static_cast<TColor>(0xFFFFFF)},
    {"Komentarz", 0, 11, static_cast<TColor>(0x000000), static_cast<TColor>(0xFFFFFF)},
};

// Read by sharedDefaultFonts to build the 12 shared font slots: face, size, charset, a pitch where
// 2 means fixed, and style bits (1 bold, 2 italic, 4 underline, 8 strike-out).
const FONTS_ELEM defaultFontElems[12] = {
    {"Tahoma", 8, 238, 0, 0},  {"Tahoma", 8, 238, 0, 0},  {"Tahoma", 8, 238, 0, 0},      {"Tahoma", 8, 238, 0, 0},
    {"Arial", 10, 238, 0, 1},  {"Arial", 10, 238, 0, 1},  {"Arial", 10, 238, 0, 1},       {"Tahoma", 8, 238, 0, 2},
    {"Courier New", 9, 238, 2, 0}, {"Arial", 10, 238, 0, 1}, {"Tahoma", 8, 238, 0, 8}, {"Tahoma", 8, 238, 0, 0},
};

// Touch mode widens the sizing grab zone from 7 to 17 pixels and raises each row to at least the
// default height plus twice touchModeMargin.
bool MX_standard_grid::touchMode = false;
int MX_standard_grid::touchModeMargin = 4;
// When set, the wheel scrolls the view; otherwise it moves the current row.
bool MX_standard_grid::useWinScrolling = false;
int MX_standard_grid::minColumnWidth = 10;
// Both tables are null by default, so grids fall back to sharedDefaultFonts and defaultTextElems.
MX_FONT* MX_standard_grid::DefaultFontTable = nullptr;
TEXT_ELEM* MX_standard_grid::DefaultTextElemTable = nullptr;
CheckboxImagesSet MX_standard_grid::CheckboxImages;
// Counts live grids: the first one creates the shared bitmap and symbol font, and the last one
// frees them.
int MX_standard_grid::referenceCount = 0;
TBitmap* MX_standard_grid::bitmap = nullptr;
TFont* MX_standard_grid::symbolFont = nullptr;
// Static, so while any grid resizes itself in checkAllRowsHeight, every grid skips that pass.
bool MX_standard_grid::rowsHeightGuard_ = false;

// Font slots from the built-in font table, measured on a screen-compatible DC. They live for the
// process (the common grid shares the same slots).
MX_FONT* sharedDefaultFonts() {
  static MX_FONT slots[12];
  static bool made = false;
  // The slots are built on the first call and never freed.
  if (!made) {
    made = true;
    // A memory DC compatible with the screen, used only to select each font and read its metrics.
    HDC dc = CreateCompatibleDC(nullptr);
    for (int i = 0; i < 12; ++i) {
      const FONTS_ELEM& e = defaultFontElems[i];
      auto* f = new TFont;
      f->Name = UnicodeString(e.face);
      f->Size = e.size;
      f->Charset = e.charset;
      f->Pitch = e.pitch == 2 ? fpFixed : fpDefault;
      TFontStyles st;
      if (e.style & 1) st << fsBold;
      if (e.style & 2) st << fsItalic;
      if (e.style & 4) st << fsUnderline;
      if (e.style & 8) st << fsStrikeOut;
      f->Style = st;
      // Selecting the font lets GetTextMetricsW report its height and average character width,
      // which are stored beside the font in the slot. The old object goes back before the next
      // font is made.
      HGDIOBJ old = SelectObject(dc, f->Handle);
      TEXTMETRICW tm{};
      GetTextMetricsW(dc, &tm);
      SelectObject(dc, old);
      slots[i] = MX_FONT{f, tm.tmHeight, tm.tmAveCharWidth};
    }
    DeleteDC(dc);
  }
  return slots;
}

// --- GridCellData ----------------------------------------------------------------------------
void GridCellData::init(MX_standard_grid* g, int c, int r, const TRect& rc, TGridDrawState state) {
  // Resets every per-cell field before the handler sees it, so nothing from the previously drawn
  // cell carries over. colId starts equal to col.
  col = colId = c;
  row = r;
  grid = g;
  rect = rc;
  drawState = state;
  // drawCell tests bits 1 (text), 2 (background), 8 (bottom line) and 32 (right line). 0x3F sets
  // all of them.
  drawParts = 0x3F;
  item = nullptr;
  forEditor = false;
  text = UnicodeString();
  secondText = UnicodeString();
  hintText = UnicodeString();
  textColor = backgroundColor = lineColor = kColorNotSet;
  fontSize = 0;
  checkState = 0;
  checkEnabled = true;
  checkButton = gcbNone;
  // Fixed wins over focus. A selected but unfocused cell also counts as focused when whole rows
  // are selected and the grid has focus, so the row paints like the focus cell.
  if (state.Contains(gdFixed)) flags = gcfFixed;
  else if (state.Contains(gdFocused)) flags = gcfSelected | gcfFocused;
  else if (state.Contains(gdSelected))
    flags = g && g->GetOptions().Contains(goRowSelect) && g->Focused() ? gcfSelected | gcfFocused : gcfSelected;
  else flags = 0;
  // Only fixed cells in row 0 are headers (type 1); other fixed cells stay type 0.
  cellType = row == 0 && state.Contains(gdFixed) ? 1 : 0;
  textFormat = DT_WORDBREAK;
}

void GridCellData::resolveColors() {
  // The grid's own table comes first (textElems itself falls back to the built-in array), then
  // DefaultTextElemTable, then the built-in array, so a cell without a grid still resolves.
  const TEXT_ELEM* t = grid ? grid->textElems() : (MX_standard_grid::DefaultTextElemTable
                                                       ? MX_standard_grid::DefaultTextElemTable
                                                       : defaultTextElems);
  // Starts from the style of the cell type: for example type 9 picks entry 11, and type 0 or any
  // unmapped type picks entry 9.
  textElem = t[MX_standard_grid::getTextElemIndex(cellType)];
  // Overrides run in order and each later one wins: read-only (entry 8), fixed (entry 1), selected
  // (entry 4), focused (entry 3), link colour, then the handler's explicit colours. So a focused
  // read-only cell ends with entry 3's colours, and an explicit backgroundColor beats them all.
  if (hasFlag(gcfReadOnly)) {
    textElem.backgroundColor = t[8].backgroundColor;
    // A read-only cell keeps its type's text colour unless it is a plain type 0 cell.
    if (cellType == 0) textElem.textColor = t[8].textColor;
  }
  if (hasFlag(gcfFixed)) {
    textElem.textColor = t[1].textColor;
    textElem.backgroundColor = t[1].backgroundColor;
  }
  if (hasFlag(gcfSelected)) {
    textElem.textColor = t[4].textColor;
    textElem.backgroundColor = t[4].backgroundColor;
  }
  if (hasFlag(gcfFocused)) {
    textElem.textColor = t[3].textColor;
    textElem.backgroundColor = t[3].backgroundColor;
  }
  // Link cells get a fixed text colour, which an explicit textColor still overrides.
  if (hasFlag(gcfLink | gcfMailLink)) textElem.textColor = static_cast<TColor>(0xFF0000);
  if (textColor != kColorNotSet) textElem.textColor = textColor;
  if (backgroundColor != kColorNotSet) textElem.backgroundColor = backgroundColor;
}

void GridCellData::applyFont(TCanvas* canvas) const {
  // Without a grid, the slot index is clamped to the 12 built-in slots directly; getMxFont clamps
  // it the same way.
  MX_FONT* slot = grid ? grid->getMxFont(textElem.fontIndex) : &sharedDefaultFonts()[std::clamp(textElem.fontIndex, 0, 11)];
  // The flag styles are added on top of the slot font's own styles and never remove any of them.
  // Links are always underlined.
  canvas->Font->Assign(slot->font);
  TFontStyles st = canvas->Font->Style;
  if (hasFlag(gcfBold)) st << fsBold;
  if (hasFlag(gcfItalic)) st << fsItalic;
  if (hasFlag(gcfStrikeOut)) st << fsStrikeOut;
  if (hasFlag(gcfLink | gcfMailLink)) st << fsUnderline;
  canvas->Font->Style = st;
  // A nonzero fontSize replaces the slot's size after styling.
  if (fontSize != 0) canvas->Font->Size = fontSize;
}

TColor GridCellData::textColorOf() const {
  // Error cells take the grid's ErrorColor over the resolved colour. Without a grid the flag has
  // no effect.
  if (hasFlag(gcfError) && grid) return grid->Colors()->ErrorColor;
  return textElem.textColor;
}

// The editor does not open here; the grid only records the cell and posts a message, and WndProc
// later calls the handler.
void GridCellData::invokeCustomEditor() {
  if (grid) grid->InvokeCustomEditor(*this);
}

// Turns the cell into one message spanning the whole row. The rect starts at x = 0 and is as wide
// as every visible column plus its grid line: columns of 50 and 80 pixels with 1-pixel lines give
// 132. drawCell then copies each real cell's slice.
void GridCellData::setMessageRow(const UnicodeString& message) {
  int width = 0;
  if (grid) width = grid->get_some_cols_width(0, grid->ColCount - 1);
  rect = TRect(0, rect.Top, width, rect.Bottom);
  // Type 8 maps to text element 2. gcfHideText keeps the message out of column auto-fit in
  // GetCellTextWidth.
  cellType = 8;
  flags = gcfReadOnly | gcfHideText;
  text = message;
  secondText = UnicodeString();
  hintText = UnicodeString();
  textFormat |= DT_CENTER;
}

// --- construction ----------------------------------------------------------------------------
MX_standard_grid::MX_standard_grid(TComponent* AOwner) : TStringGrid(AOwner), colors_(new MX_Colors) {
  fonts_ = DefaultFontTable;
  elems_ = DefaultTextElemTable;
  // Post-increment: only the grid that finds the count at zero creates the shared objects.
  if (referenceCount++ == 0) {
    bitmap = new TBitmap;
    bitmap->PixelFormat = pf32bit;
    symbolFont = new TFont;
    symbolFont->Name = u"Symbol";
  }
  colors_->onChange = [this](TObject* s) { onChangeColors(s); };
  // Called once directly so the header gradient ends are set before the first paint.
  onChangeColors(colors_);
  defaultDrawing_ = false;
  borderStyle_ = bsNone;
  borderWidth_ = 1;
  // One check flag per row, all clear. fitChecksToRows keeps the size in step with RowCount
  // afterwards.
  checks_.assign(GetRowCount(), false);
}

MX_standard_grid::~MX_standard_grid() {
  delete colors_;
  // The last grid destroyed frees the shared objects and nulls them, so a later grid recreates
  // them.
  if (--referenceCount == 0) {
    delete bitmap;
    bitmap = nullptr;
    delete symbolFont;
    symbolFont = nullptr;
  }
}

// Slot numbers outside 0..11 are clamped: -3 gives slot 0 and 20 gives slot 11, so every font
// table needs 12 entries.
MX_FONT* MX_standard_grid::getMxFont(int slot) {
  MX_FONT* t = fonts_ ? fonts_ : sharedDefaultFonts();
  return &t[std::clamp(slot, 0, 11)];
}

const TEXT_ELEM* MX_standard_grid::textElems() const { return elems_ ? elems_ : defaultTextElems; }

// Maps a cell type to a text element index. Types 0, 2, 3 and any unlisted type use entry 9.
int MX_standard_grid::getTextElemIndex(int kind) {
  switch (kind) {
    case 1: return 1;
    case 4: return 17;
    case 5: return 15;
    case 6: return 14;
    case 7: return 5;
    case 8: return 2;
    case 9: return 11;
    case 10: return 19;
    default: return 9;
  }
}

// Two steps: the type gives a text element, and that element's fontIndex gives the slot.
MX_FONT* MX_standard_grid::GetMxFont(int kind) { return getMxFont(textElems()[getTextElemIndex(kind)].fontIndex); }

// Runs on every colour change. It caches the header gradient ends used by DrawCellBackGround and
// repaints.
void MX_standard_grid::onChangeColors(TObject*) {
  colors_->headerColors(headerTop_, headerBottom_);
  Invalidate();
}

// Copies the given colours instead of adopting the pointer, then installs the callback again so
// changes keep reaching this grid. A null argument leaves the colours unchanged.
void MX_standard_grid::setColors(MX_Colors* c) {
  if (c) colors_->Assign(c);
  colors_->onChange = [this](TObject* s) { onChangeColors(s); };
}

// --- locks -----------------------------------------------------------------------------------
void MX_standard_grid::DontUpdateView() { dataValid_ = false; }

// Pairs with DontUpdateView around bulk changes, as KeyDown does around CheckAll. It recomputes
// the aligned column and the row heights once at the end.
void MX_standard_grid::UpdateView() {
  dataValid_ = true;
  updateColsRowsSizes(-1);
}

// Paint draws nothing while canRepaint_ is false; this lifts that and repaints.
void MX_standard_grid::AllowRepaint() {
  canRepaint_ = true;
  Invalidate();
}

// Repaints only when data turns valid and the grid is visible. Setting the current value does
// nothing.
void MX_standard_grid::setValidData(bool v) {
  if (v == dataValid_) return;
  dataValid_ = v;
  if (v && visible_) Invalidate();
}

// --- the cell data cycle ---------------------------------------------------------------------
TGridDrawState MX_standard_grid::getGridDrawState(int col, int row) {
  TGridDrawState st;
  if (col < fixedCols_ || row < fixedRows_) st << gdFixed;
  else if (col == GetCol() && row == GetRow()) {
    st << gdSelected;
    if (Focused()) st << gdFocused;
  }
  return st;
}

bool MX_standard_grid::initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state) {
  cell_.init(this, col, row, rect, state);
  // Row highlighting skips fixed columns. row here is already the adjusted row number.
  if (HighlightCurrentRow && row == GetRow() && col >= fixedCols_) cell_.addFlags(gcfHighlighted);
  return true;
}

void MX_standard_grid::invokeCellDataEvent() {
  // Checked rows are marked selected before the handler runs, so it can still clear the flag. The
  // handler is skipped while data is invalid, leaving init's defaults.
  if (useChecks_ && cell_.col >= fixedCols_ && getChecks(cell_.row) && UseChecksOptions.Contains(ucDrawSelected))
    cell_.addFlags(gcfSelected);
  if (dataValid_ && OnCellData) OnCellData(this, cell_);
  // Single-line mode is applied after the handler, so it overrides the handler's format, but never
  // in fixed rows.
  if (oneLineList_ && cell_.row >= fixedRows_) {
    cell_.addTextFormat(DT_SINGLELINE | DT_END_ELLIPSIS);
    cell_.removeTextFormat(DT_WORDBREAK);
  }
  // cellRect_ and textRect_ are cell-local with origin 0,0, because the cell is drawn on the
  // off-screen bitmap.
  cellRect_ = TRect(0, 0, cell_.rect.Width(), cell_.rect.Height());
  textRect_ = cellRect_;
  // A check box cell is never editable. It stays read-only only when the handler disabled its
  // check.
  if (cell_.hasFlag(gcfCheckBox)) {
    cell_.removeFlags(gcfEditable);
    cell_.addFlags(gcfReadOnly);
    if (cell_.checkEnabled) cell_.removeFlags(gcfReadOnly);
  }
}

void MX_standard_grid::updateFontsAndColors() {
  // Colours are resolved first because applyFont reads the resolved font index. The font goes onto
  // the shared bitmap's canvas, where text is both measured and drawn.
  cell_.resolveColors();
  cell_.applyFont(bitmap->Canvas);
}

// The single pipeline for drawing and measuring. Without a given state, the state is rebuilt from
// the current cell.
bool MX_standard_grid::getCellData(int col, int row, const TRect& rect, const TGridDrawState* state, bool forEditor) {
  TGridDrawState st = state ? *state : getGridDrawState(col, row);
  // With BlockFirstRow the top visible row is passed as the first data row, so it shows that row's
  // content.
  if (!initCellDrawing(col, AdjustRowNumber(row), rect, st)) return false;
  cell_.forEditor = forEditor;
  invokeCellDataEvent();
  updateFontsAndColors();
  return true;
}

// Returns the handler's flags without resolving colours or fonts, and 0 outside the grid. cell_
// stays filled, which the click handlers read next. Hidden sizes of -1 become 0.
int MX_standard_grid::GetCellState(int col, int row) {
  if (col < 0 || row < 0 || col >= ColCount || row >= RowCount) return 0;
  int w = std::max(0, colWidths_[col]), h = std::max(0, rowHeights_[row]);
  if (!initCellDrawing(col, AdjustRowNumber(row), TRect(0, 0, w, h), getGridDrawState(col, row))) return 0;
  invokeCellDataEvent();
  return cell_.flags;
}

UnicodeString MX_standard_grid::GetCellText(int col, int row) {
  if (col < 0 || row < 0 || col >= ColCount || row >= RowCount) return UnicodeString();
  // Runs the full pipeline with a rect of INT_MAX in both directions and returns the handler's
  // text. Cells outside the grid give an empty string.
  if (!getCellData(col, row, TRect(0, 0, INT_MAX, INT_MAX), nullptr, false)) return UnicodeString();
  return cell_.text;
}

// --- measuring -------------------------------------------------------------------------------
int MX_standard_grid::calculateCellHeight(const UnicodeString& text, int fontSlot) {
  MX_FONT* f = getMxFont(fontSlot);
  // Empty text still takes one line: font height plus 4.
  if (text.IsEmpty()) return f->height + 4;
  TCanvas* c = bitmap->Canvas;
  RECT r{0, 0, textRect_.Width(), 0};
  // Lays the text out at the current textRect_ width. Only a result below one line is padded: a
  // 13-pixel font measuring 0 gives 17, while a two-line result of 26 stays 26.
  int h = drawGridText(c->Handle, f->averageCharWidth, cell_.textColorOf(), r, text,
                       cell_.textFormat | DT_CALCRECT | DT_EDITCONTROL);
  if (f->height > 0 && h / f->height < 1) return f->height + 4;
  return h;
}

// Measures with the font that updateFontsAndColors left on the bitmap canvas. fontSlot only sets
// the margin of one average character width added to the result.
int MX_standard_grid::calculateCellWidth(const UnicodeString& text, int fontSlot) {
  MX_FONT* f = getMxFont(fontSlot);
  TCanvas* c = bitmap->Canvas;
  RECT r{0, 0, INT_MAX / 2, INT_MAX / 2};
  DrawTextW(c->Handle, text.c_str(), text.Length(), &r, cell_.textFormat | DT_EDITCONTROL | DT_CALCRECT);
  return (r.right - r.left) + f->averageCharWidth;
}

int MX_standard_grid::findRowHeight(int col, int row, bool forEditor) {
  int w = std::max(0, colWidths_[col]);
  // The cell is laid out one pixel tall at its column width plus the grid line minus one, so only
  // the width matters.
  if (!getCellData(col, row, TRect(0, 0, w + gridLineWidth_ - 1, 1), nullptr, forEditor)) return 0;
  if (OnCellTextRect) OnCellTextRect(this, textRect_, cell_);
  // A cell that hides its text part (draw bit 1) adds no height. Empty text is measured with slot
  // 0. Second text adds its own height using element 18's slot metrics.
  if (!cell_.hasDrawParts(1)) return 0;
  int h = calculateCellHeight(cell_.text, cell_.text.IsEmpty() ? 0 : cell_.textElem.fontIndex);
  if (!cell_.secondText.IsEmpty()) h += calculateCellHeight(cell_.secondText, textElems()[18].fontIndex);
  return h;
}

int MX_standard_grid::GetCellTextWidth(int col, int row) {
  // While metering_ is raised, row height notifications and invalidations caused by the handler
  // are ignored (see RowHeightsChanged and WndProc).
  ++metering_;
  int result = 0;
  if (getCellData(col, row, TRect(0, 0, INT_MAX / 2, INT_MAX / 2), nullptr, false)) {
    if (OnCellTextRect) OnCellTextRect(this, textRect_, cell_);
    if (cell_.hasDrawParts(1) && !cell_.hasFlag(gcfHideText)) {
      int a = calculateCellWidth(cell_.text, cell_.textElem.fontIndex);
      int b = cell_.secondText.IsEmpty() ? 0 : calculateCellWidth(cell_.secondText, textElems()[18].fontIndex);
      // The wider of the two text lines, plus textRect_.Left, the left inset the OnCellTextRect
      // handler may have set.
      result = std::max(a, b) + textRect_.Left;
    }
  }
  --metering_;
  return result;
}

// Measures text for a cell type without a cell. When oneLineList_ is on it forces single-line,
// clearing any wrap. The black colour does not affect the measured height.
int MX_standard_grid::CalcCellHeight(int kind, int width, int format, const UnicodeString& text) {
  MX_FONT* f = GetMxFont(kind);
  TCanvas* c = bitmap->Canvas;
  c->Font->Assign(f->font);
  if (oneLineList_) format = (format & ~(DT_WORDBREAK | DT_SINGLELINE)) | DT_SINGLELINE;
  RECT r{0, 0, width, 0};
  return drawGridText(c->Handle, f->averageCharWidth, clBlack, r, text, format | DT_CALCRECT);
}

// For example, text 40 pixels wide with addTen and an average character width of 6 gives 56.
int MX_standard_grid::CalcCellWidth(int kind, const UnicodeString& text, bool addTen, bool addChar) {
  MX_FONT* f = GetMxFont(kind);
  TCanvas* c = bitmap->Canvas;
  c->Font->Assign(f->font);
  RECT r{0, 0, INT_MAX / 2, INT_MAX / 2};
  DrawTextW(c->Handle, text.c_str(), text.Length(), &r, DT_CALCRECT | DT_EDITCONTROL);
  int w = r.right - r.left;
  if (addTen) w += 10;
  if (addChar) w += f->averageCharWidth;
  return w;
}

// The average character width rounded down to even: 7 gives 6.
int MX_standard_grid::extra_cell_width(int fontSlot) { return getMxFont(fontSlot)->averageCharWidth & ~1; }

// --- painting --------------------------------------------------------------------------------
void MX_standard_grid::Paint() {
  if (!canRepaint_) return;
  // Invalid data is recomputed first. The invalidation that recompute makes is then cleared, so
  // this paint is not followed by another.
  if (!dataValid_) {
    UpdateView();
    if (handle_) ValidateRect(handle_, nullptr);
  }
  // suppressPainting still lets the recompute above run, but nothing is drawn.
  if (suppressPainting) return;
  if (GetComponentState().Contains(csDesigning)) {
    TStringGrid::Paint();
    return;
  }
  customPaint();
}

// Paints four regions: the fixed corner, the header band scrolled by topLeft_.X, the fixed column
// band scrolled by topLeft_.Y, and the scrolling body with no preset state. WM_ERASEBKGND is
// suppressed, so the client area right of and below the cells is filled here.
void MX_standard_grid::customPaint() {
  TGridDrawInfo d;
  CalcDrawInfo(d);
  TGridDrawState fixed{gdFixed};
  int xe = d.Horz.GridExtent, ye = d.Vert.GridExtent;
  customDrawCells(0, 0, 0, 0, d.Horz.FixedBoundary, d.Vert.FixedBoundary, fixed);
  customDrawCells(topLeft_.X, 0, d.Horz.FixedBoundary, 0, xe, d.Vert.FixedBoundary, fixed);
  customDrawCells(0, topLeft_.Y, 0, d.Vert.FixedBoundary, d.Horz.FixedBoundary, ye, fixed);
  customDrawCells(topLeft_.X, topLeft_.Y, d.Horz.FixedBoundary, d.Vert.FixedBoundary, xe, ye, TGridDrawState());
  TCanvas* c = Canvas;
  TRect client = GetClientRect();
  int gw = std::min(d.Horz.GridBoundary, client.Right), gh = std::min(d.Vert.GridBoundary, client.Bottom);
  TColor bg = colors_->Background;
  if (gw < client.Right) fillRect(c, TRect(gw, 0, client.Right, client.Bottom), bg);
  // The bottom strip stops at gw because the right strip already covers the corner.
  if (gh < client.Bottom) fillRect(c, TRect(0, gh, gw, client.Bottom), bg);
}

// Walks rows, then columns, from the given first cell and pixel origin until the pixel end or the
// last cell. Hidden rows and columns (size below zero) are skipped without moving the position.
void MX_standard_grid::customDrawCells(int col0, int row0, int x0, int y0, int xEnd, int yEnd, TGridDrawState state) {
  TCanvas* c = Canvas;
  TRect clip = c->GetClipRect();
  TGridRect sel = GetSelection();
  bool focused = Focused();
  int lw = gridLineWidth_;
  int y = y0;
  for (int r = row0; y < yEnd && r < GetRowCount(); ++r) {
    int h = rowHeights_[r];
    if (h < 0) continue;
    int x = x0;
    for (int col = col0; x < xEnd && col < GetColCount(); ++col) {
      int w = colWidths_[col];
      if (w < 0) continue;
      TRect rc(x, y, x + w, y + h);
      // Draws only cells whose rect, widened by the grid line, meets the canvas clip.
      if (rc.Right + lw > clip.Left && rc.Left < clip.Right && rc.Bottom + lw > clip.Top && rc.Top < clip.Bottom) {
        TGridDrawState st = state;
        // The current cell is focused only while the grid has focus, and fixed cells never get
        // gdSelected.
        if (focused && col == GetCol() && r == GetRow()) st << gdFocused;
        if (!st.Contains(gdFixed) && sel.Contains(col, r)) st << gdSelected;
        drawCell(col, r, rc, st);
      }
      x = rc.Right + lw;
    }
    y += h + lw;
  }
}

void MX_standard_grid::drawCell(int col, int row, const TRect& rect, TGridDrawState state) {
  if (!getCellData(col, row, rect, &state, false)) return;
  // A cell its handler widened (a message across the row) is composed whole, and each grid cell
  // copies its own part of it: the part at the cell's place in the row.
  int partLeft = 0;
  // Example: a message row composed from x = 0, and column 2 after columns of 50 and 80 pixels
  // with 1-pixel lines. partLeft = 132 - 0 = 132, so this cell shows the message from its 132nd
  // pixel.
  if (cell_.rect.Left != rect.Left || cell_.rect.Right != rect.Right)
    partLeft = std::clamp(get_some_cols_width(0, col - 1) - cell_.rect.Left, 0, std::max(0, cellRect_.Width() - 1));
  int w = cellRect_.Width(), h = cellRect_.Height();
  // The surface holds the part of the cell that is shown (its frame line included), however
  // large the cell: the cell is drawn shifted so that this part lands at the surface's origin.
  const TRect clip = Canvas->GetClipRect();
  // A cell at 10..60 with a clip of 0..40 gives a shown part of 10..40, 30 pixels wide. A cell
  // entirely outside the clip draws nothing.
  const TRect shown(std::max(rect.Left, clip.Left), std::max(rect.Top, clip.Top), std::min(rect.Right + 1, clip.Right),
                    std::min(rect.Bottom + 1, clip.Bottom));
  if (shown.Right <= shown.Left || shown.Bottom <= shown.Top) return;
  const int shownW = shown.Width(), shownH = shown.Height();
  // The shared bitmap only grows here, to the largest part any grid has shown.
  if (bitmap->GetWidth() < shownW || bitmap->GetHeight() < shownH)
    bitmap->SetSize(std::max(bitmap->GetWidth(), shownW), std::max(bitmap->GetHeight(), shownH));
  TCanvas* bc = bitmap->Canvas;
  updateFontsAndColors();  // the bitmap may have been remade
  POINT origin{};
  // Moves the viewport so cell-local coordinates, shifted by partLeft, put the shown part at the
  // bitmap origin. The old origin is kept for restoring before the copy.
  SetViewportOrgEx(bc->Handle, -(partLeft + shown.Left - rect.Left), -(shown.Top - rect.Top), &origin);
  if (cell_.hasDrawParts(2)) drawCellBackground(bc, cellRect_);
  if (cell_.hasDrawParts(1)) {
    // Only header cells (type 1) of the sort column get an arrow. Its left edge lets the caption
    // be cut to end before it.
    const int arrowLeft = cell_.cellType == 1 && col == sortColNumber_ ? drawSortArrow(bc) : INT_MAX;
    if (!cell_.text.IsEmpty() || !cell_.secondText.IsEmpty()) {
      if (OnCellTextRect) OnCellTextRect(this, textRect_, cell_);
      int format = cell_.textFormat;
      // Right-aligned text is drawn unclipped.
      if (format & DT_RIGHT) format |= DT_NOCLIP;
      RECT tr{textRect_.Left, textRect_.Top, textRect_.Right, textRect_.Bottom};
      MX_FONT* slot = getMxFont(cell_.textElem.fontIndex);
      const UnicodeString text = arrowLeft == INT_MAX ? cell_.text
                                                      : endTextBeforeArrow(bc->Handle, slot->averageCharWidth,
                                                                           arrowLeft, tr, format);
      // used is the height drawn, so the second text starts just below the first, in element 18's
      // font and colour.
      int used = drawGridText(bc->Handle, slot->averageCharWidth, cell_.textColorOf(), tr, text, format);
      if (!cell_.secondText.IsEmpty()) {
        const TEXT_ELEM& e18 = textElems()[18];
        MX_FONT* s2 = getMxFont(e18.fontIndex);
        bc->Font->Assign(s2->font);
        tr.top += used;
        drawGridText(bc->Handle, s2->averageCharWidth, e18.textColor, tr, cell_.secondText, format);
      }
    }
  }
  // the frame
  if (w > 0 && h > 0) {
    HDC dc = bc->Handle;
    // Types 1 to 3 get a raised frame: light top and left lines, dark bottom and right lines, one
    // pixel past the cell. Other types draw only the bottom and right lines their draw bits 8 and
    // 32 ask for.
    if (cell_.cellType >= 1 && cell_.cellType <= 3) {
      TColor hi = cell_.lineColorOr(colors_->HeaderBorderHi), lo = cell_.lineColorOr(colors_->HeaderBorderLo);
      hLine(dc, 0, 0, w + 1, hi);
      vLine(dc, 0, 0, h + 1, hi);
      hLine(dc, 0, h, w + 1, lo);
      vLine(dc, w, 0, h + 1, lo);
    } else {
      TColor line = cell_.lineColorOr(colors_->LineColor);
      if (cell_.drawParts & 8) hLine(dc, 0, h, w + 1, line);
      if (cell_.drawParts & 32) vLine(dc, w, 0, h + 1, line);
    }
  }
  if (cell_.hasFlag(gcfCheckBox)) {
    // The glyph is centred, and 16 by 16 is assumed when there is no image list. A handler may
    // draw the box itself and clear def.
    int gw = CheckboxImages.list ? CheckboxImages.list->GetWidth() : 16;
    int gh = CheckboxImages.list ? CheckboxImages.list->GetHeight() : 16;
    int x = (w - gw) / 2, y = (h - gh) / 2;
    bool def = true;
    if (OnDrawCheckbox) OnDrawCheckbox(this, bc, x, y, cell_, def);
    // State 3 draws no box. States 0 to 2 pick the unchecked, checked and third images, and any
    // other state picks image 0; a negative index draws nothing.
    if (def && CheckboxImages.list && cell_.checkState != 3) {
      int index = cell_.checkState == 0   ? CheckboxImages.unchecked
                  : cell_.checkState == 1 ? CheckboxImages.checked
                  : cell_.checkState == 2 ? CheckboxImages.third
                                          : 0;
      if (index >= 0) CheckboxImages.list->Draw(bc, x, y, index, cell_.checkEnabled);
    }
  }
  // Runs while the shifted origin is still set, so handlers draw in cell coordinates.
  finishCellDrawing(bc, cellRect_);
  SetViewportOrgEx(bc->Handle, origin.x, origin.y, nullptr);
  BitBlt(Canvas->Handle, shown.Left, shown.Top, shownW, shownH, bc->Handle, 0, 0, SRCCOPY);
}

// Returns false when the handler painted the background itself by clearing def.
bool MX_standard_grid::drawCellBackground(TCanvas* canvas, const TRect& rect) {
  if (OnCellDrawBackground) {
    bool def = true;
    OnCellDrawBackground(this, canvas, rect, cell_, def);
    if (!def) return false;
  }
  DrawCellBackGround(canvas, rect);
  return true;
}

// Fill priority: focused, selected, highlighted row (the focus gradient blended with the cell's
// background), then headers of types 1 to 3 with no explicit background, then a plain fill. Type 2
// runs the header gradient upside down. The rect grows by one pixel so the fill reaches under the
// frame lines.
void MX_standard_grid::DrawCellBackGround(TCanvas* canvas, const TRect& rect) {
  TRect r(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1);
  if (cell_.hasFlag(gcfFocused)) {
    glassFill(canvas, r, colors_->FocusGradientHi, colors_->FocusGradientMid, colors_->FocusGradientLo);
  } else if (cell_.hasFlag(gcfSelected)) {
    glassFill(canvas, r, colors_->SelGradientHi, colors_->SelGradientMid, colors_->SelGradientLo);
  } else if (cell_.hasFlag(gcfHighlighted)) {
    TColor bg = cell_.textElem.backgroundColor;
    glassFill(canvas, r, mixColors(colors_->FocusGradientHi, bg, 25), mixColors(colors_->FocusGradientMid, bg, 25),
              mixColors(colors_->FocusGradientLo, bg, 25));
  } else if (cell_.cellType >= 1 && cell_.cellType <= 3 && cell_.backgroundColor == kColorNotSet) {
    RECT rr{r.Left, r.Top, r.Right, r.Bottom};
    if (cell_.cellType == 2) gradientFill(canvas->Handle, rr, headerBottom_, headerTop_);
    else gradientFill(canvas->Handle, rr, headerTop_, headerBottom_);
  } else {
    fillRect(canvas, r, cell_.textElem.backgroundColor);
  }
}

namespace {
// The text less its last characters and with "\u2026" after them, as wide as the room at most.
std::u16string endWithEllipsis(HDC dc, const std::u16string& line, int room) {
  auto width = [dc](const std::u16string& t) {
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(t.c_str()), static_cast<int>(t.size()), &size);
    return static_cast<int>(size.cx);
  };
  // Text that already fits comes back unchanged, with no ellipsis.
  if (width(line) <= room) return line;
  // Drops one character at a time and re-measures the prefix with the ellipsis until it fits. With
  // no room at all only the ellipsis is left: "abcdef" in room for four letters and the ellipsis
  // gives "abcd…".
  std::size_t n = line.size();
  while (n > 0 && width(line.substr(0, n) + u"\u2026") > room) --n;
  // A character beyond the basic plane stays whole.
  if (n > 0 && line[n - 1] >= 0xD800 && line[n - 1] <= 0xDBFF) --n;
  return line.substr(0, n) + u"\u2026";
}
}  // namespace

// A caption laid out as it is drawn that would run under the sort arrow ends before it instead:
// wrapped there at its blanks when its words and lines fit the cell, else each of its lines
// ending in an ellipsis. The arrow left of a right-aligned caption meets none.
UnicodeString MX_standard_grid::endTextBeforeArrow(HDC dc, int averageCharWidth, int arrowLeft, RECT& rect,
                                                   int format) {
  const UnicodeString& text = cell_.text;
  if (format & DT_RIGHT) return text;
  // margin is half an average character on each side, used to find where the drawn text ends.
  const int margin = averageCharWidth / 2;
  const UINT plain = static_cast<UINT>(format) & ~static_cast<UINT>(DT_CENTER | DT_VCENTER);
  RECT laid{rect.left + margin, rect.top, rect.right - margin, rect.bottom};
  // Lays the text out as drawn but left- and top-aligned, only to get its width.
  UTF_Text(text).draw(dc, laid, plain | DT_EDITCONTROL | DT_CALCRECT);
  const int width = laid.right - (rect.left + margin);
  // Centred text ends half its width right of the centre; left text ends at the margin plus its
  // width. For rect 0..100, margin 3 and width 40: centred ends at 70, left at 43.
  const int end = format & DT_CENTER ? (rect.left + rect.right + width) / 2 : rect.left + margin + width;
  constexpr int kGap = 2;
  // Text that ends at least kGap pixels before the arrow is returned whole.
  if (end + kGap <= arrowLeft) return text;
  // rect is a reference: the caller draws in this cut rect, whose right margin ends kGap pixels
  // before the arrow and never left of its own left edge.
  rect.right = std::max(rect.left, arrowLeft - kGap + margin);
  const int room = std::max(0, static_cast<int>(rect.right - rect.left) - 2 * margin);
  // UnicodeString counts from 1, so text[1] is the first character.
  if (!text.IsEmpty() && text[1] == kMarkedUpText) return text;  // marked-up text wraps in the room
  const std::u16string& t = text.str();
  // With wrapping on, the text is kept whole when its wrapped lines fit the room and leave 4
  // pixels of the rect's height.
  if (format & DT_WORDBREAK) {
    RECT words{0, 0, room, 0};
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(t.c_str()), static_cast<int>(t.size()), &words,
              plain | DT_NOPREFIX | DT_CALCRECT);
    if (words.right <= room && words.bottom <= rect.bottom - rect.top - 4) return text;
  }
  // Otherwise each line, split at '\n' with any trailing '\r' set aside, is cut to the room on its
  // own and joined back with its original break.
  std::u16string out;
  std::size_t from = 0;
  while (true) {
    const std::size_t to = t.find(u'\n', from);
    std::u16string line = t.substr(from, to == std::u16string::npos ? std::u16string::npos : to - from);
    const bool cr = !line.empty() && line.back() == u'\r';
    if (cr) line.pop_back();
    out += endWithEllipsis(dc, line, room);
    if (to == std::u16string::npos) break;
    out += cr ? u"\r\n" : u"\n";
    from = to + 1;
  }
  return UnicodeString(out);
}

// A small triangle pointing up (sctUp) or down, 7 x 8, drawn embossed and then as a black mask,
// which reads on light and dark headers alike; answers its left edge.
int MX_standard_grid::drawSortArrow(TCanvas* canvas) {
  // The arrow goes 6 pixels right of left or centred text, or 12 pixels left of right-aligned
  // text, and never closer than 8 pixels to textRect_'s right edge. The text width is measured in
  // the canvas's current font. y centres the 6-pixel triangle, one pixel lower when pointing up.
  int w = canvas->TextWidth(cell_.text);
  int y = (textRect_.Top + textRect_.Bottom - 6) / 2 + (sortColType_ == sctUp ? 1 : 0);
  int x;
  if (cell_.textFormat & DT_CENTER) x = (textRect_.Left + textRect_.Right + w) / 2 + 6;
  else if (cell_.textFormat & DT_RIGHT) x = textRect_.Right - w - 12;
  else x = textRect_.Left + w + 6;
  x = std::min(x, textRect_.Right - 8);
  auto tri = [&](int dx, int dy, TColor color) {
    canvas->Pen->Color = color;
    canvas->Brush->Color = color;
    canvas->Brush->Style = bsSolid;
    if (sortColType_ == sctUp) canvas->Polygon({TPoint(x + dx + 3, y + dy), TPoint(x + dx, y + dy + 6), TPoint(x + dx + 6, y + dy + 6)});
    else canvas->Polygon({TPoint(x + dx, y + dy), TPoint(x + dx + 6, y + dy), TPoint(x + dx + 3, y + dy + 6)});
  };
  // The highlight copy is drawn one pixel down and right first, then the black one on top.
  tri(1, 1, clBtnHighlight);
  tri(0, 0, clBlack);
  return x;
}

// For handlers: draws text in a style's font and colour on any canvas, through the grid's text
// routine.
void MX_standard_grid::DrawCellText(TCanvas* canvas, const UnicodeString& text, const TRect& rect, const TEXT_ELEM& style,
                                     int format) {
  MX_FONT* slot = getMxFont(style.fontIndex);
  canvas->Font->Assign(slot->font);
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  drawGridText(canvas->Handle, slot->averageCharWidth, style.textColor, r, text, static_cast<UINT>(format));
}

// Always draws on the shared bitmap, one character centred in rect over a transparent background,
// then restores the old background mode.
void MX_standard_grid::drawSymbol(char16_t symbol, const TEXT_ELEM& style, const TRect& rect) {
  TCanvas* canvas = bitmap->Canvas;
  canvas->Font->Assign(getMxFont(style.fontIndex)->font);
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  SetTextColor(canvas->Handle, ColorToRGB(style.textColor));
  int mode = SetBkMode(canvas->Handle, TRANSPARENT);
  DrawTextW(canvas->Handle, &symbol, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetBkMode(canvas->Handle, mode);
}

// finishCellDrawing uses this for checked rows.
void MX_standard_grid::DrawCheckSymbol(const TEXT_ELEM& style, const TRect& rect) { drawSymbol(u'\u221A', style, rect); }

void MX_standard_grid::DrawSumSymbol(const TEXT_ELEM& style, const TRect& rect) { drawSymbol(u'\u2211', style, rect); }

// Draws on the grid's own canvas in window coordinates from cell_.rect, one pixel outside the cell
// on the left and top. Draw bit 8 gates the horizontal pair of lines and bit 32 the vertical pair.
void MX_standard_grid::drawSelectedCellFrame() {
  HDC dc = Canvas->Handle;
  const TRect& r = cell_.rect;
  TColor color = colors_->FocusedBorder;
  if (cell_.drawParts & 8) {
    hLine(dc, r.Left - 1, r.Top - 1, r.Right + 1, color);
    hLine(dc, r.Left - 1, r.Bottom, r.Right + 1, color);
  }
  if (cell_.drawParts & 32) {
    vLine(dc, r.Left - 1, r.Top - 1, r.Bottom + 1, color);
    vLine(dc, r.Right, r.Top - 1, r.Bottom + 1, color);
  }
}

void MX_standard_grid::finishCellDrawing(TCanvas* canvas, const TRect& rect) {
  // Check marks appear only in column 0 with ucDrawCheck set. OnCellFinish then draws last, over
  // everything else.
  if (cell_.col == 0 && useChecks_ && UseChecksOptions.Contains(ucDrawCheck) && getChecks(cell_.row))
    DrawCheckSymbol(cell_.textElem, rect);
  if (OnCellFinish) OnCellFinish(this, canvas, rect, cell_);
}

// --- invalidation and sizes ------------------------------------------------------------------
void MX_standard_grid::InvalidateCell(int col, int row) { TStringGrid::InvalidateCell(col, row); }

// Invalidates from column 0 through the column after the last fully visible one, clamped to the
// last column. Does nothing before the window exists or for a row out of range.
void MX_standard_grid::InvalidateRow(int row) {
  if (!handle_ || row < 0 || row >= GetRowCount()) return;
  TGridDrawInfo d;
  CalcDrawInfo(d);
  InvalidateRect(BoxRect(0, row, std::max(0, d.Horz.LastFullVisibleCell + 1 < GetColCount() ? d.Horz.LastFullVisibleCell + 1 : GetColCount() - 1), row));
}

// Invalidates rows 0 through one past the last fully visible row, clamped to the last row.
void MX_standard_grid::InvalidateCol(int col) {
  if (!handle_ || col < 0 || col >= GetColCount()) return;
  TGridDrawInfo d;
  CalcDrawInfo(d);
  InvalidateRect(BoxRect(col, 0, col, std::min(GetRowCount() - 1, d.Vert.LastFullVisibleCell + 1)));
}

// Clamps into the non-fixed rows: with 1 fixed row and 10 rows, -5 becomes 1 and 20 becomes 9. The
// base setter runs only on a change.
void MX_standard_grid::setRow(int row) {
  row = std::clamp(row, fixedRows_, GetRowCount() - 1);
  if (row != GetRow()) TStringGrid::SetRow(row);
}

void MX_standard_grid::SelectRow(int row) {
  setRow(row);
  // With BlockFirstRow the top visible row is reserved, so landing on it moves one row down.
  // lastRow_ still records the requested row.
  if (BlockFirstRow && GetRow() == topLeft_.Y && topLeft_.Y > fixedRows_ && GetRow() + 1 < GetRowCount())
    setRow(GetRow() + 1);
  lastRow_ = row;
  // With 10 visible rows, top 5 and row 25, the top becomes 17, leaving the row on the
  // second-to-last visible line.
  int visible = std::max(1, GetVisibleRowCount());
  // one adjustment: the platform clamps the top row at the last page
  if (GetRow() >= topLeft_.Y + visible) MoveTopLeft(topLeft_.X, GetRow() - visible + 2);
  // Reports the selection, and the focus while focused, to accessibility clients.
  notifyWinEvents(GetCol(), GetRow());
}

bool MX_standard_grid::IsCurrentRowVisible() const {
  return GetRow() >= topLeft_.Y && GetRow() < topLeft_.Y + GetVisibleRowCount();
}

// Recomputes sizes first. A row more than step rows below the top ends step rows down: half a page
// when centring with more rows than fit, otherwise on the last line. A row above the top ends with
// up to four rows above it. With 10 visible rows, centring, top 0 and row 30, the top becomes 25.
void MX_standard_grid::SetCurrentRowVisible(bool centre) {
  UpdateView();
  int visible = std::max(1, GetVisibleRowCount());
  int step = centre && GetRowCount() - fixedRows_ > visible ? visible / 2 : visible - 1;
  if (GetRow() - topLeft_.Y > step) MoveTopLeft(topLeft_.X, GetRow() - step);
  else if (GetRow() < topLeft_.Y) MoveTopLeft(topLeft_.X, std::max(fixedRows_, GetRow() - 4));
}

// Handlers see the first data row's number for the top visible row while BlockFirstRow is set.
int MX_standard_grid::AdjustRowNumber(int row) const {
  return BlockFirstRow && row == topLeft_.Y ? fixedRows_ : row;
}

bool MX_standard_grid::isHighlightedCell(int col, int row) const {
  return HighlightCurrentRow && row == GetRow() && col >= fixedCols_;
}

// Heights are measured only with auto height on, rows present, the grid visible, and an owner that
// is visible or not a control.
bool MX_standard_grid::canCheckRowsHeight() const {
  if (!autoRowHeight_ || GetRowCount() == 0 || !visible_) return false;
  auto* owner = dynamic_cast<TControl*>(GetOwner());
  return !owner || owner->Visible;
}

int MX_standard_grid::UpdateRowHeight(int row, bool forEditor) {
  TCustomGrid::checkRow(row);  // the range error before the row is read
  // While data is invalid, no handler is called and the stored height stands.
  if (!dataValid_) return rowHeights_[row];
  ++metering_;
  // The tallest cell wins, never below the default height. Hidden columns are skipped, and only
  // the current column measures for its editor.
  int h = defaultRowHeight_;
  for (int c = 0; c < GetColCount(); ++c) {
    if (colWidths_[c] == -1) continue;
    h = std::max(h, findRowHeight(c, row, forEditor && c == GetCol()));
  }
  if (touchMode) h = std::max(h, defaultRowHeight_ + 2 * touchModeMargin);
  // The handler sees the adjusted row number and has the last word on the height.
  if (OnDrawCellSetRowHeight) OnDrawCellSetRowHeight(this, AdjustRowNumber(row), h);
  // Hidden rows (-1) stay hidden. Other rows are written only when the height changed.
  if (h != rowHeights_[row] && rowHeights_[row] != -1) SetRowHeight(row, h);
  --metering_;
  return h;
}

void MX_standard_grid::CheckVisibleRowsHeight() {
  if (!canCheckRowsHeight()) return;
  for (int r = 0; r < fixedRows_; ++r) UpdateRowHeight(r, false);
  // Measures the fixed rows and the visible page plus one row, so a row partly shown at the bottom
  // is included.
  int last = topLeft_.Y + GetVisibleRowCount();
  for (int r = topLeft_.Y; r <= last && r < GetRowCount(); ++r) UpdateRowHeight(r, false);
  Invalidate();
}

void MX_standard_grid::checkAllRowsHeight() {
  if (rowsHeightGuard_ || !canCheckRowsHeight()) return;
  int sum = 0;
  // Sums every row with its grid line, skipping hidden rows. Three rows of 18 with 1-pixel lines
  // give 57, and the height becomes 59, plus a scroll bar height when the aligned column is at its
  // minimum.
  for (int r = 0; r < GetRowCount(); ++r) {
    int h = UpdateRowHeight(r, false);
    if (h >= 0) sum += h + gridLineWidth_;
  }
  if (OnRowSizeChanged) OnRowSizeChanged(this);
  if (!autoSizeGrid_ || GetComponentState().Contains(csDesigning)) {
    Invalidate();
    return;
  }
  // The guard stops the resize caused by SetHeight from re-entering this pass. It is cleared even
  // when SetHeight throws.
  rowsHeightGuard_ = true;
  int height = sum + 2 + (alignAtMinimum_ ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  try {
    SetHeight(height);
  } catch (...) {
    rowsHeightGuard_ = false;
    throw;
  }
  rowsHeightGuard_ = false;
}

void MX_standard_grid::SetDefaultRowHeight() {
  // The default row height is the laid-out height of "Mg" in the type 0 font at a width of 1000.
  int h = CalcCellHeight(0, 1000, DT_WORDBREAK, u"Mg");
  if (h != defaultRowHeight_) TStringGrid::SetDefaultRowHeight(h);
}

// The aligned column takes the client width left after the other visible columns and one line per
// column, never less than AlignColMinWidth. Client 300, 3 columns, 1-pixel lines and others of 80
// and 100 give 117. alignAtMinimum_ records the floor, and a hidden aligned column stays hidden.
void MX_standard_grid::recalcAlignColSize(int clientWidth) {
  int width = clientWidth >= 0 ? clientWidth : GetClientWidth();
  alignAtMinimum_ = false;
  if (AlignColNumber < 0 || AlignColNumber >= GetColCount()) return;
  int rest = width - GetColCount() * gridLineWidth_;
  for (int c = 0; c < GetColCount(); ++c)
    if (c != AlignColNumber && colWidths_[c] > 0) rest -= colWidths_[c];
  if (rest < AlignColMinWidth) {
    rest = AlignColMinWidth;
    alignAtMinimum_ = true;
  }
  if (colWidths_[AlignColNumber] != rest && colWidths_[AlignColNumber] != -1) TStringGrid::SetColWidth(AlignColNumber, rest);
}

void MX_standard_grid::updateColsRowsSizes(int clientWidth) {
  // Returns at once when data is already invalid. Clearing dataValid_ while the column width
  // changes makes the ColWidthsChanged call that follows return here too.
  if (!dataValid_) return;
  dataValid_ = false;
  recalcAlignColSize(clientWidth);
  dataValid_ = true;
  if (autoSizeGrid_) checkAllRowsHeight();
  else CheckVisibleRowsHeight();
}

void MX_standard_grid::setAlignColNumber(int v) {
  if (v == AlignColNumber) return;
  AlignColNumber = v;
  ColWidthsChanged();
}

// Widths below -1 become -1, meaning hidden. A width given to the aligned column also becomes its
// minimum.
void MX_standard_grid::setColWidths(int col, int width) {
  if (width < -1) width = -1;
  if (col == AlignColNumber) AlignColMinWidth = width;
  TStringGrid::SetColWidth(col, width);
}

// The widest text among the first maxRows rows (all rows when maxRows is 0 or less), at least
// minColumnWidth, plus the grid line.
int MX_standard_grid::getCellsMaxWidth(int col, int maxRows) {
  int rows = maxRows > 0 ? std::min(maxRows, GetRowCount()) : GetRowCount();
  int w = 0;
  for (int r = 0; r < rows; ++r) w = std::max(w, GetCellTextWidth(col, r));
  return std::max(w, minColumnWidth) + gridLineWidth_;
}

// Fits the given column, or the nearest visible non-aligned column to its left, and stops after
// one. Fixed columns are never fitted.
void MX_standard_grid::adjustColumnSize(int col, int maxRows) {
  for (int c = std::min(col, GetColCount() - 1); c >= fixedCols_; --c) {
    if (colWidths_[c] < 0 || c == AlignColNumber) continue;
    setColWidths(c, getCellsMaxWidth(c, maxRows));
    return;
  }
}

// Pixel width of columns from..to, each with one grid line, skipping hidden ones. Ends are
// clamped, and from > to gives 0.
int MX_standard_grid::get_some_cols_width(int from, int to) const {
  int sum = 0;
  for (int c = std::max(0, from); c <= to && c < GetColCount(); ++c)
    if (colWidths_[c] >= 0) sum += colWidths_[c] + gridLineWidth_;
  return sum;
}

int MX_standard_grid::get_some_rows_height(int from, int to) const {
  int sum = 0;
  for (int r = std::max(0, from); r <= to && r < GetRowCount(); ++r)
    if (rowHeights_[r] >= 0) sum += rowHeights_[r] + gridLineWidth_;
  return sum;
}

// Pixels scrolled off to the left: the non-fixed columns before the first visible one.
int MX_standard_grid::left_col_shift() const { return get_some_cols_width(fixedCols_, topLeft_.X - 1); }

// Saves the client point in lastHit_ for getCellFromCursor and DblClick.
void MX_standard_grid::GetCellFromCursor(int& col, int& row) {
  POINT p;
  GetCursorPos(&p);
  TPoint c = ScreenToClient(TPoint(p.x, p.y));
  lastHit_ = c;
  MouseToCell(c.X, c.Y, col, row);
}

void MX_standard_grid::getCellFromCursor(int& col, int& row) const { MouseToCell(lastHit_.X, lastHit_.Y, col, row); }

void MX_standard_grid::CopyActiveCellToClipboard() { CopyCellToClipboard(GetCol(), GetRow()); }

// As the cell reads: marked-up text without its mark and tags.
void MX_standard_grid::CopyCellToClipboard(int col, int row) { Clipboard()->AsText = plainText(GetCellText(col, row)); }

// Copies only the fields the editor needs, then posts MessageCustomEditor so OnCustomEditor runs
// after the current event returns. Nothing is posted before the window exists.
void MX_standard_grid::InvokeCustomEditor(const GridCellData& cell) {
  editorCell_.row = cell.row;
  editorCell_.col = cell.col;
  editorCell_.colId = cell.colId;
  editorCell_.text = cell.text;
  editorCell_.item = cell.item;
  if (handle_) PostMessageW(handle_, MessageCustomEditor, 0, 0);
}

void MX_standard_grid::UpdateFrame() {
  if (handle_) RedrawWindow(handle_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void MX_standard_grid::notifyWinEvents(int col, int row) {
  if (suppressNotifications || !handle_) return;
  const LONG id = MX::gridCellChildId(col, row);
  NotifyWinEvent(EVENT_OBJECT_SELECTION, handle_, OBJID_CLIENT, id);
  if (Focused()) NotifyWinEvent(EVENT_OBJECT_FOCUS, handle_, OBJID_CLIENT, id);
}

// --- property setters ------------------------------------------------------------------------
void MX_standard_grid::setAutoRowHeight(bool v) {
  if (v == autoRowHeight_) return;
  autoRowHeight_ = v;
  Invalidate();
}

// Turning auto size on resizes at once.
void MX_standard_grid::setAutoSize(bool v) {
  if (v == autoSizeGrid_) return;
  autoSizeGrid_ = v;
  if (v) updateColsRowsSizes(-1);
}

void MX_standard_grid::setOneLineList(bool v) {
  oneLineList_ = v;
  Invalidate();
}

// The border width follows the flag, and the frame is redrawn so WM_NCPAINT draws or drops the
// border lines.
void MX_standard_grid::setShowBorder(bool v) {
  showBorder_ = v;
  SetBorderWidth(v ? 1 : 0);
  UpdateFrame();
}

void MX_standard_grid::setSortColNumber(int v) {
  if (v == sortColNumber_) return;
  sortColNumber_ = v;
  Invalidate();
}

void MX_standard_grid::setSortColType(SORT_COL_TYPE v) {
  if (v == sortColType_) return;
  sortColType_ = v;
  Invalidate();
}

void MX_standard_grid::setUseChecks(bool v) {
  useChecks_ = v;
  fitChecksToRows();
}

// Index 0 is the body menu and applies at once. Any other index sets the header menu, which
// MouseDown swaps in for clicks in the fixed rows.
void MX_standard_grid::setPopupMenu(int index, TPopupMenu* menu) {
  if (index == 0) {
    popupMenu_ = menu;
    SetPopupMenu(menu);
  } else {
    popupMenuHead_ = menu;
  }
}

// --- platform notifications ------------------------------------------------------------------
void MX_standard_grid::TopLeftChanged() {
  // Scrolling brings new rows into view, so their heights are measured.
  TStringGrid::TopLeftChanged();
  CheckVisibleRowsHeight();
}

void MX_standard_grid::RowHeightsChanged() {
  // Height changes made while measuring or with painting suppressed never reach the base
  // notification.
  if (metering_ == 0 && !suppressPainting) TStringGrid::RowHeightsChanged();
}

void MX_standard_grid::ColWidthsChanged() {
  TStringGrid::ColWidthsChanged();
  updateColsRowsSizes(-1);
}

void MX_standard_grid::SizeChanged(int OldColCount, int OldRowCount) {
  TStringGrid::SizeChanged(OldColCount, OldRowCount);
  fitChecksToRows();
}

// Shrinking takes the removed rows' checks out of checkCount_: 10 rows with rows 8 and 9 checked,
// cut to 8, lower it by 2. Added rows start unchecked.
void MX_standard_grid::fitChecksToRows() {
  size_t rows = static_cast<size_t>(std::max(0, GetRowCount()));
  if (checks_.size() > rows) {
    checkCount_ -= static_cast<int>(std::count(checks_.begin() + static_cast<std::ptrdiff_t>(rows), checks_.end(), true));
    checks_.resize(rows);
  } else {
    checks_.resize(rows, false);
  }
}

// --- checks ----------------------------------------------------------------------------------
bool MX_standard_grid::getChecks(int row) {
  // Reads false whenever checks are off, even if flags are still stored.
  return useChecks_ && row >= 0 && row < static_cast<int>(checks_.size()) && checks_[row];
}

void MX_standard_grid::setChecks(int row, bool v) {
  if (useChecks_) checkRow(row, v);
}

// Changes one row regardless of useChecks_ and keeps checkCount_ in step. It returns false out of
// range or when nothing changes, so callers can tell whether anything happened. The handler
// receives the old value.
bool MX_standard_grid::checkRow(int row, bool v) {
  if (row < 0 || row >= static_cast<int>(checks_.size()) || checks_[row] == v) return false;
  checks_[row] = v;
  checkCount_ += v ? 1 : -1;
  if (OnCheckRowChanged) OnCheckRowChanged(this, row, !v);
  InvalidateRow(row);
  return true;
}

void MX_standard_grid::CheckAll() {
  int last = GetRowCount() - 1;
  bool changed = false;
  // Checks only data rows, but reports the range from row 0.
  for (int r = fixedRows_; r <= last; ++r) changed |= checkRow(r, true);
  if (changed && OnCheckChanged) OnCheckChanged(this, MX::TRange{0, last});
}

void MX_standard_grid::ClearChecks() {
  int last = GetRowCount() - 1;
  bool changed = false;
  // Clears fixed rows too, then sets the count to zero outright.
  for (int r = 0; r <= last; ++r) changed |= checkRow(r, false);
  checkCount_ = 0;
  if (changed && OnCheckChanged) OnCheckChanged(this, MX::TRange{0, last});
}

void MX_standard_grid::SetCheckOnly(int row) {
  // After clearing, the row is unchecked, so the flip checks it. In toggle mode the change is
  // reported here; otherwise SetCheckAdd reports it.
  ClearChecks();
  checkAnchor_ = row;
  if (toggleChecks) checkRow(row, !getChecks(row));
  else SetCheckAdd(row);
  setRow(row);
  if (toggleChecks && useChecks_ && OnCheckChanged) OnCheckChanged(this, MX::TRange{row, row});
}

void MX_standard_grid::SetCheckAdd(int row) {
  // In toggle mode with nothing checked, the anchor row (the row before the click, or this row
  // when lastRow_ is 0) is flipped first, so the first Ctrl action covers two rows.
  if (toggleChecks && !IsChecked()) {
    checkAnchor_ = lastRow_ == 0 ? row : lastRow_;
    if (checkAnchor_ >= fixedRows_) checkRow(checkAnchor_, !getChecks(checkAnchor_));
  }
  checkRow(row, !getChecks(row));
  if (useChecks_ && OnCheckChanged) OnCheckChanged(this, MX::TRange{row, row});
  if (toggleChecks) lastRow_ = row;
}

void MX_standard_grid::SetCheckUpTo(int row) {
  // Checks every row from the anchor to the row, in either direction. The anchor never lies in the
  // fixed rows, and the reported range leaves it out: anchor 3 and row 6 check rows 3..6 and
  // report 4..6.
  if (!IsChecked()) checkAnchor_ = lastRow_ == 0 ? row : lastRow_;
  if (checkAnchor_ < fixedRows_) checkAnchor_ = fixedRows_;
  MX::TRange range;
  if (row > checkAnchor_) {
    for (int r = checkAnchor_; r <= row; ++r) checkRow(r, true);
    range = MX::TRange{checkAnchor_ + 1, row};
  } else {
    for (int r = checkAnchor_; r >= row; --r) checkRow(r, true);
    range = MX::TRange{row, checkAnchor_ - 1};
  }
  if (useChecks_ && OnCheckChanged) OnCheckChanged(this, range);
  setRow(row);
}

// --- selection -------------------------------------------------------------------------------
bool MX_standard_grid::initCellSelecting(int col, int row) {
  select_.oldRow = GetRow();
  select_.oldCol = GetCol();
  select_.newRow = row;
  select_.newCol = col;
  select_.canSelect = true;
  select_.newItem = nullptr;
  return true;
}

bool MX_standard_grid::invokeOnSelectCellEvents(int col, int row) {
  // With neither handler set, selection is always allowed. Otherwise both handlers may run, the
  // plain one seeing what OnSelectCellEx left in select_, and either can veto. cause is reset
  // afterwards in every case.
  if (!OnSelectCellEx && !OnSelectCell) {
    select_.cause = 0;
    return true;
  }
  if (!initCellSelecting(col, row)) {
    select_.cause = 0;
    return false;
  }
  if (OnSelectCellEx) OnSelectCellEx(this, select_);
  if (OnSelectCell) OnSelectCell(this, select_.newCol, select_.newRow, select_.canSelect);
  select_.cause = 0;
  return select_.canSelect;
}

bool MX_standard_grid::SelectCell(int ACol, int ARow) {
  // Repaints the new and old rows so the highlight moves with the selection.
  if (HighlightCurrentRow) {
    InvalidateRow(ARow);
    InvalidateRow(GetRow());
  }
  return invokeOnSelectCellEvents(ACol, ARow);
}

// Right at the last column moves to the first non-fixed column of the next row. Left at the first
// non-fixed column moves to the last column of the row above. key = 0 tells KeyDown the key was
// used; at the grid's ends the key passes on.
void MX_standard_grid::handleArrowsChangeRow(WORD& key) {
  int lastCol = GetColCount() - 1;
  if (key == VK_RIGHT && GetCol() == lastCol) {
    if (GetRow() + 1 < GetRowCount()) {
      FocusCell(fixedCols_, GetRow() + 1, true);
      key = 0;
    }
  } else if (key == VK_LEFT && GetCol() == fixedCols_) {
    if (GetRow() > fixedRows_) {
      FocusCell(lastCol, GetRow() - 1, true);
      key = 0;
    }
  }
}

GridCheckboxButton MX_standard_grid::mouseButtonToGridCheckboxButton(TMouseButton b) {
  switch (b) {
    case mbLeft: return gcbLeft;
    case mbRight: return gcbRight;
    case mbMiddle: return gcbMiddle;
  }
  return gcbNone;
}

void MX_standard_grid::invokeOnCheckboxClickEvent(int col, int row, GridCheckboxButton button) {
  if (col < 0 || row < 0) return;
  // GetCellState fills cell_, so the handler sees the cell's data along with the button. Disabled
  // boxes ignore clicks.
  GetCellState(col, row);
  if (cell_.hasFlag(gcfCheckBox) && cell_.checkEnabled) {
    cell_.checkButton = button;
    if (OnCheckboxClick) OnCheckboxClick(this, cell_);
  }
}

// A plain address only: letters, digits and . _ % + - before and after one '@', nothing that
// could add query parameters or a second recipient.
static bool plainMailAddress(const UnicodeString& s) {
  int at = -1;
  for (int i = 0; i < s.Length(); ++i) {
    // UnicodeString counts from 1.
    char16_t c = s[i + 1];
    if (c == u'@') {
      if (at >= 0) return false;
      at = i;
      continue;
    }
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
              c == u'_' || c == u'%' || c == u'+' || c == u'-';
    if (!ok) return false;
  }
  // The '@' needs something before and after it: "a@b" passes, while "@b", "a@" and an empty
  // string fail.
  return at > 0 && at < s.Length() - 1;
}

// Link cells go to the handler. Mail links open a mailto: target through the shell only when the
// address passes plainMailAddress.
void MX_standard_grid::invokeOnLinkClickEvent(int col, int row) {
  if (col < 0 || row < 0) return;
  GetCellState(col, row);
  if (cell_.hasFlag(gcfLink)) {
    if (OnLinkClick) OnLinkClick(this, cell_, cell_.text);
  } else if (cell_.hasFlag(gcfMailLink)) {
    if (!plainMailAddress(cell_.text)) return;
    UnicodeString target = u"mailto:" + cell_.text;
    ShellExecuteW(nullptr, u"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
}

// --- mouse and keys --------------------------------------------------------------------------
// Column sizing beyond the fixed columns inside the fixed rows, row sizing below the fixed rows
// inside the fixed columns; a grab zone of 7 pixels (17 in touch mode) around each line.
void MX_standard_grid::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                                       const TGridDrawInfo& FixedInfo) {
  State = gsNormal;
  Index = -1;
  bool cols = options_.Contains(goColSizing), rows = options_.Contains(goRowSizing);
  if (!cols && !rows) return;
  int zone = touchMode ? 17 : 7;
  auto axis = [&](const TGridAxisDrawInfo& a, int pos) {
    const auto& ext = *a.Extents;
    int w = a.EffectiveLineWidth;
    // The zone is split around each line: a zone of 7 with 1-pixel lines covers 3 pixels before
    // the line's position and 4 from it.
    int before = (zone - w) / 2, after = zone - before;
    int p = 0;
    auto test = [&](int i) {
      // Hidden cells have negative extents; they are skipped without moving p.
      if (ext[i] < 0) return false;
      int line = p + ext[i];
      p = line + w;
      if (pos >= line - before && pos < line + after) {
        Index = i;
        SizingPos = line;
        SizingOfs = line - pos;
        return true;
      }
      return false;
    };
    for (int i = 0; i < a.FixedCellCount; ++i)
      if (test(i)) return true;
    // Non-fixed cells are walked from the first visible one, stopping past the grid extent.
    for (int i = a.FirstGridCell; i < a.GridCellCount && p <= a.GridExtent; ++i)
      if (test(i)) return true;
    return false;
  };
  // Right-to-left layouts measure x from the right edge.
  int x = UseRightToLeftAlignment() ? GetClientWidth() - X : X;
  if (cols && x >= FixedInfo.Horz.FixedBoundary && Y < FixedInfo.Vert.FixedBoundary && axis(FixedInfo.Horz, x)) {
    State = gsColSizing;
    return;
  }
  Index = -1;
  if (rows && Y >= FixedInfo.Vert.FixedBoundary && x < FixedInfo.Horz.FixedBoundary && axis(FixedInfo.Vert, Y)) {
    State = gsRowSizing;
    return;
  }
  Index = -1;
}

bool MX_standard_grid::inSizingZone(int x, int y) {
  TGridDrawInfo d;
  CalcDrawInfo(d);
  TGridState st;
  int index, pos, ofs;
  CalcSizingState(x, y, st, index, pos, ofs, d);
  return st != gsNormal;
}

void MX_standard_grid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // lastRow_ keeps the row before the click, for the check anchor.
  lastRow_ = GetRow();
  if (OnBeforeMouseDown) OnBeforeMouseDown(this, Button, Shift, X, Y);
  TGridCoord cell = MouseCoord(X, Y);
  // A right click on a data cell focuses that cell first, and the popup menu is switched between
  // header and body.
  if (Button == mbRight) {
    if (cell.Y >= fixedRows_ && cell.X >= fixedCols_) FocusCell(cell.X, cell.Y, true);
    SetPopupMenu(cell.Y < fixedRows_ ? popupMenuHead_ : popupMenu_);
  }
  // While dblClick_ is set, mouseDownRow_ keeps its earlier value.
  if (!dblClick_) mouseDownRow_ = cell.Y;
  dblClick_ = false;
  bool sizing = inSizingZone(X, Y);
  // Clicks in a sizing zone fire no check box or link handler, and a set check box handler takes
  // precedence over links.
  if (!sizing) {
    if (OnCheckboxClick) invokeOnCheckboxClickEvent(cell.X, cell.Y, mouseButtonToGridCheckboxButton(Button));
    else if (OnLinkClick) invokeOnLinkClickEvent(cell.X, cell.Y);
  }
  // cause 1 tells the selection handlers the mouse caused the change. AlwaysSelectCell also runs
  // them for a click on the current cell.
  select_.cause = 1;
  if (AlwaysSelectCell && cell.X == GetCol() && cell.Y == GetRow()) invokeOnSelectCellEvents(cell.X, cell.Y);
  TStringGrid::MouseDown(Button, Shift, X, Y);
  select_.cause = 0;
  // The header click handler runs after the base grid, only for the left button outside sizing
  // zones.
  if (Button == mbLeft && cell.Y >= 0 && cell.Y < fixedRows_ && !sizing && dataValid_ && OnClickHead)
    OnClickHead(this, cell.X, cell.Y);
}

void MX_standard_grid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (dblClick_) return;
  if (OnBeforeMouseUp) OnBeforeMouseUp(this, Button, Shift, X, Y);
  TStringGrid::MouseUp(Button, Shift, X, Y);
  // Checks change only with fixed columns present and a release on the pressed row, never with the
  // right button.
  if (useChecks_ && fixedCols_ > 0) {
    TGridCoord cell = MouseCoord(X, Y);
    if (cell.Y != mouseDownRow_ || Button == mbRight || cell.X < 0 || cell.Y < 0) return;
    bool plain = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl);
    // Middle button, Alt or a header row clears every check. A plain click also clears them on a
    // checked row in toggle mode, or on an unchecked data cell otherwise. Else Shift extends, Ctrl
    // toggles one row, and anything left makes the row the only check.
    bool clear = Button == mbMiddle || Shift.Contains(ssAlt) || cell.Y < fixedRows_;
    if (!clear) {
      if (toggleChecks) clear = getChecks(cell.Y) && plain;
      else clear = cell.X >= fixedCols_ && plain && !getChecks(cell.Y);
    }
    if (clear) {
      if (IsChecked()) ClearChecks();
    } else if (Shift.Contains(ssShift)) {
      SetCheckUpTo(cell.Y);
    } else if (Shift.Contains(ssCtrl)) {
      SetCheckAdd(cell.Y);
    } else {
      SetCheckOnly(cell.Y);
    }
  }
  dblClick_ = false;
  if (OnAfterMouseUp) OnAfterMouseUp(this, Button, Shift, X, Y);
}

void MX_standard_grid::DblClick() {
  int col, row;
  // In data rows, dblClick_ makes the next MouseUp return early, and the base grid handles the
  // double click.
  GetCellFromCursor(col, row);
  if (col < 0 || row < 0) return;
  if (row >= fixedRows_) {
    dblClick_ = true;
    TStringGrid::DblClick();
    return;
  }
  if (!dataValid_) return;
  // In header rows, a double click within 3 pixels of a column's right edge fits that column, and
  // within 4 of its left edge fits the column to its left.
  if (DblClickAdjustColumnSize) {
    TRect r = CellRect(col, row);
    if (r.Right - lastHit_.X < 4) {
      adjustColumnSize(col, 0);
      return;
    }
    if (lastHit_.X - r.Left <= 3) {
      adjustColumnSize(col - 1, 0);
      return;
    }
  }
  // Otherwise the header double-click handler runs when outside a sizing zone.
  if (OnDblClickHead && !inSizingZone(lastHit_.X, lastHit_.Y)) OnDblClickHead(this, col, row);
}

void MX_standard_grid::KeyDown(WORD& Key, TShiftState Shift) {
  if (ArrowsChangeRow) {
    handleArrowsChangeRow(Key);
    if (Key == 0) return;
  }
  // Ctrl+A checks every data row between DontUpdateView and UpdateView, so sizes are recomputed
  // once.
  if (useChecks_ && Key == 'A' && Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) {
    DontUpdateView();
    CheckAll();
    UpdateView();
  }
  // Shift+Up/Down toggles the current row before the base grid moves it.
  if (useChecks_ && Shift.Contains(ssShift) && (Key == VK_UP || Key == VK_DOWN)) SetCheckAdd(GetRow());
  // Ctrl+Alt is AltGr, which types a letter.
  if (Key == 'C' && Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt)) CopyActiveCellToClipboard();
  // cause 2 marks keyboard selection for the handlers while the base grid moves.
  select_.cause = 2;
  TStringGrid::KeyDown(Key, Shift);
  select_.cause = 0;
}

void MX_standard_grid::KeyPress(char16_t& Key) {
  // Enter follows a link in the current cell and space toggles its check box, both before the base
  // grid sees the key.
  if (Key == 13 && OnLinkClick) {
    int flags = GetCellState(GetCol(), GetRow());
    if (flags & (gcfLink | gcfMailLink)) invokeOnLinkClickEvent(GetCol(), GetRow());
  }
  if (Key == u' ' && OnCheckboxClick) invokeOnCheckboxClickEvent(GetCol(), GetRow(), gcbKeyboard);
  TStringGrid::KeyPress(Key);
}

void MX_standard_grid::mouseWheel(int delta) {
  // One notch is 120. With native scrolling, a single notch sends a line message and larger turns
  // move the top row. Otherwise the current row moves, and a delta under one notch still moves one
  // row.
  int n = delta / 120;
  if (useWinScrolling) {
    if (n == -1) Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    else if (n == 1) Perform(WM_VSCROLL, SB_LINEUP, 0);
    else MoveTopLeft(topLeft_.X, topLeft_.Y - n);  // straight: a thumb message holds 16 bits of the row
    return;
  }
  if (n == 0) n = delta < 0 ? -1 : delta > 0 ? 1 : 0;
  select_.cause = 3;
  setRow(GetRow() - n);
  select_.cause = 0;
}

void MX_standard_grid::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SIZE:
      // The new client width comes from the message's low word.
      if (canRepaint_) updateColsRowsSizes(LOWORD(m.LParam));
      break;
    case WM_SETFOCUS:
      if (handle_)
        NotifyWinEvent(EVENT_OBJECT_FOCUS, handle_, OBJID_CLIENT, MX::gridCellChildId(GetCol(), GetRow()));
      if (OnEnter) OnEnter(nullptr);
      break;
    case WM_KILLFOCUS:
      if (OnExit) OnExit(nullptr);
      break;
    case WM_ERASEBKGND:
      // customPaint fills the area outside the cells itself, so erasing is reported as done.
      m.Result = 1;
      return;
    case WM_NCPAINT:
      if (showBorder_ && handle_) {
        // After the base grid paints the scroll bars, a one-pixel frame is drawn in window
        // coordinates: BorderLo on the top, left and right, BorderHi on the bottom.
        TStringGrid::WndProc(m);  // the scroll bars
        HDC dc = GetWindowDC(handle_);
        if (dc) {
          int w = width_, h = height_;
          hLine(dc, 0, 0, w, colors_->BorderLo);
          vLine(dc, 0, 0, h, colors_->BorderLo);
          vLine(dc, w - 1, 0, h, colors_->BorderLo);
          hLine(dc, 0, h - 1, w, colors_->BorderHi);
          ReleaseDC(handle_, dc);
        }
        m.Result = 0;
        return;
      }
      break;
    case WM_MOUSEWHEEL:
      mouseWheel(GET_WHEEL_DELTA_WPARAM(m.WParam));
      m.Result = 1;
      return;
    case CM_ENABLEDCHANGED:
      Invalidate();
      break;
    case CM_FONTCHANGED:
      Invalidate();
      return;
    case CM_INVALIDATE:
      // Invalidations raised while measuring are dropped.
      if (metering_ > 0) return;
      break;
    default:
      if (m.Msg == MessageCustomEditor) {
        if (OnCustomEditor) OnCustomEditor(this, editorCell_);
        return;
      }
      break;
  }
  TStringGrid::WndProc(m);
}

// --- iterators -------------------------------------------------------------------------------
int GridIterator::first(int startRow) {
  // With nothing checked, the iterator visits one row, startRow or the current row when startRow
  // is -1, and next then ends.
  if (!grid->IsChecked()) {
    row = startRow == -1 ? grid->GetRow() : startRow;
    return row;
  }
  for (row = grid->FixedRows; row < grid->RowCount; ++row)
    if (grid->getChecks(row)) return row;
  return row = -1;
}

int GridIterator::next() {
  // Returns -1 at the end and stays there.
  if (!grid->IsChecked() || row < 0) return row = -1;
  for (++row; row < grid->RowCount; ++row)
    if (grid->getChecks(row)) return row;
  return row = -1;
}

GridIterator::~GridIterator() {
  // An iterator made with clear set removes all checks when it is destroyed.
  if (clear && grid->IsChecked()) grid->ClearChecks();
}

int GridReverseIterator::first() {
  // Walks checked rows from the last row up to the first data row. With nothing checked, only the
  // current row is visited.
  if (!grid->IsChecked()) return row = grid->GetRow();
  for (row = grid->RowCount - 1; row >= grid->FixedRows; --row)
    if (grid->getChecks(row)) return row;
  return row = -1;
}

int GridReverseIterator::next() {
  if (!grid->IsChecked() || row < 0) return row = -1;
  for (--row; row >= grid->FixedRows; --row)
    if (grid->getChecks(row)) return row;
  return row = -1;
}
