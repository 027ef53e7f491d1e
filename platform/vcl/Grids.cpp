/*
 * Implements a grid control family: the base grid keeps a width per column and a height per row
 * (-1 hides one), fixed counts, the current cell, a selection anchor and the top-left scrolling
 * cell, and rebuilds its geometry on demand in CalcDrawInfo for hit tests, cell rectangles,
 * painting and scrolling. Mouse, key and scroll-bar input ends in FocusCell, MoveCurrent or
 * MoveTopLeft, which then refresh the scroll bars, place or hide the in-place editor and
 * invalidate. TDrawGrid hands the virtual hooks to its events. TStringGrid packs each row's texts
 * into one byte block laid down in large shared blocks (big rows get memory of their own), counts
 * the holes replaced rows leave and compacts them, and builds rows in per-thread scratch buffers.
 */
#include "Grids.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <Forms.hpp>
#include <bigmem.h>
#include <winsim.h>

namespace {
// The message of every column and row range check (checkCol, checkRow).
const char16_t* kIndexError = u"Grid index out of range";

// A scroll thumb along a bar of `length` pixels for `first` of `count` scroll positions with
// `visible` in view: its start and end, worked out in 64 bits (the bar's length times millions
// of rows passes the ints) and whole within the bar, so that at the last rows it ends the bar.
std::pair<int, int> gridThumbSpan(int barStart, int length, long long first, long long visible,
                                  long long count) {
  // Example: bar at 0 of 100 px, first 10, visible 10, count 100: size = clamp(100*10/100, 8, 100)
  // = 10 and start = min(10, 90) = 10, so {10, 20}; with first 95 the start is min(95, 90) = 90
  // and the thumb ends the bar at 100. A count of 0 becomes 1, so nothing divides by zero, and the
  // thumb is never shorter than 8 px unless the bar is.
  const long long n = std::max(1LL, count), len = std::max(0, length);
  const long long size = std::clamp(len * std::clamp(visible, 1LL, n) / n, std::min(8LL, len), len);
  const long long start = barStart + std::min(len * std::clamp(first, 0LL, n) / n, len - size);
  return {static_cast<int>(start), static_cast<int>(start + size)};
}
}  // namespace

int TGridAxisDrawInfo::GetExtent(int index) const {
  // A missing extents vector or an index outside it answers DefaultExtent rather than throwing.
  if (!Extents || index < 0 || index >= static_cast<int>(Extents->size())) return DefaultExtent;
  return (*Extents)[index];
}

// --- TInplaceEdit ----------------------------------------------------------------------------
TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  // The editor starts hidden, out of the tab order and without a border; UpdateEdit shows and
  // places it over a cell.
  visible_ = false;
  tabStop_ = false;
  borderStyle_ = bsNone;
  // Null when the owner is not a grid; then every key goes to the plain edit handling, though
  // UpdateEdit sets the grid again when it creates the editor.
  grid_ = dynamic_cast<TCustomGrid*>(AOwner);
}

// Bounds first, then Show; the editor takes focus only when the grid holds it, so placing it after
// a scroll does not pull focus from another control.
void TInplaceEdit::Move(const TRect& r) {
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  Show();
  if (grid_ && grid_->Focused() && CanFocus()) SetFocus();
}

// Loads the current cell's text through the grid's GetEditText and selects it all, so the first
// typed character replaces it.
void TInplaceEdit::UpdateContents() {
  if (!grid_) return;
  SetText(grid_->GetEditText(grid_->Col, grid_->Row));
  SelectAll();
}

// Up, Down, Page keys and Escape go back to the grid, which moves the cell or ends editing.
void TInplaceEdit::KeyDown(WORD& Key, TShiftState Shift) {
  // Key is zeroed after forwarding so the edit does not also handle the key the grid already acted
  // on.
  if (grid_) {
    switch (Key) {
      case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_ESCAPE:
        grid_->KeyDown(Key, Shift);
        Key = 0;
        return;
      case VK_TAB:
        // Tab moves between cells only when the grid takes tabs; otherwise the edit's own handling
        // gets it.
        if (grid_->GetOptions().Contains(goTabs)) {
          grid_->KeyDown(Key, Shift);
          Key = 0;
          return;
        }
        break;
      default:
        break;
    }
  }
  TCustomEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(char16_t& Key) {
  // Enter (13) goes to the grid's KeyPress, which toggles the editor; zeroing it keeps the edit
  // from seeing it.
  if (grid_ && Key == 13) {
    grid_->KeyPress(Key);
    Key = 0;
    return;
  }
  TCustomEdit::KeyPress(Key);
}

// --- TCustomGrid: counts and sizes -----------------------------------------------------------
TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  // A new grid is 320 x 120 pixels with five columns and five rows at the default sizes.
  width_ = 320;
  height_ = 120;
  color_ = clWindow;
  tabStop_ = true;
  controlStyle_ = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks, csClickEvents};
  colWidths_.assign(5, defaultColWidth_);
  rowHeights_.assign(5, defaultRowHeight_);
}

TCustomGrid::~TCustomGrid() = default;

void TCustomGrid::checkCol(int c) const {
  if (c < 0 || c >= GetColCount()) throw EInvalidGridOperation(kIndexError);
}
void TCustomGrid::checkRow(int r) const {
  if (r < 0 || r >= GetRowCount()) throw EInvalidGridOperation(kIndexError);
}

// Counts below 1 become 1, and an unchanged count does nothing, so no hooks run.
void TCustomGrid::SetColCount(int v) {
  if (v < 1) v = 1;
  int old = GetColCount();
  if (v == old) return;
  int oldRows = GetRowCount();
  // resize keeps the existing widths and gives new columns the default width.
  colWidths_.resize(v, defaultColWidth_);
  // The fixed count, current cell and anchor are pulled back into the new range before the view is
  // clamped, so MaxLeftCol measures the new column set.
  if (fixedCols_ >= v) fixedCols_ = v - 1;
  if (current_.X >= v) current_.X = anchor_.X = v - 1;
  if (current_.X < fixedCols_) current_.X = anchor_.X = std::min(fixedCols_, v - 1);
  // The upper bound is at least fixedCols_, which keeps std::clamp's lo <= hi rule when every
  // column fits.
  topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
  // SizeChanged receives the old column and row counts; the bars, editor and paint follow.
  SizeChanged(old, oldRows);
  UpdateScrollBars();
  UpdateEdit();
  Invalidate();
}

// The same steps as SetColCount on the row axis.
void TCustomGrid::SetRowCount(int v) {
  if (v < 1) v = 1;
  int old = GetRowCount();
  if (v == old) return;
  int oldCols = GetColCount();
  rowHeights_.resize(v, defaultRowHeight_);
  if (fixedRows_ >= v) fixedRows_ = v - 1;
  if (current_.Y >= v) current_.Y = anchor_.Y = v - 1;
  if (current_.Y < fixedRows_) current_.Y = anchor_.Y = std::min(fixedRows_, v - 1);
  topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(fixedRows_, MaxTopRow()));
  SizeChanged(oldCols, old);
  UpdateScrollBars();
  UpdateEdit();
  Invalidate();
}

// The platform refuses fixed counts that leave no scrolling column or row.
void TCustomGrid::SetFixedCols(int v) {
  // At least one scrolling column must remain: a count of 0 up to ColCount - 1 is accepted,
  // anything else throws.
  if (v < 0 || v >= GetColCount()) throw EInvalidGridOperation(u"Fixed column count must be less than column count");
  fixedCols_ = v;
  // A current cell on a now fixed column moves to the first scrolling one, taking the anchor with
  // it.
  if (current_.X < v) current_.X = anchor_.X = v;
  topLeft_.X = std::clamp(topLeft_.X, v, std::max(v, MaxLeftCol()));
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int v) {
  // As SetFixedCols, for rows.
  if (v < 0 || v >= GetRowCount()) throw EInvalidGridOperation(u"Fixed row count must be less than row count");
  fixedRows_ = v;
  if (current_.Y < v) current_.Y = anchor_.Y = v;
  topLeft_.Y = std::clamp(topLeft_.Y, v, std::max(v, MaxTopRow()));
  UpdateScrollBars();
  Invalidate();
}

// A new default size replaces every column's (row's) own size, as the platform does.
void TCustomGrid::SetDefaultColWidth(int v) {
  // No same-value check: every column's own width is overwritten each time, even when the default
  // is unchanged.
  defaultColWidth_ = v;
  std::fill(colWidths_.begin(), colWidths_.end(), v);
  ColWidthsChanged();
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int v) {
  defaultRowHeight_ = v;
  std::fill(rowHeights_.begin(), rowHeights_.end(), v);
  RowHeightsChanged();
  UpdateScrollBars();
  Invalidate();
}

// Negative widths become 0; the line width feeds both axes through CalcDrawInfo.
void TCustomGrid::SetGridLineWidth(int v) {
  if (v < 0) v = 0;
  if (v == gridLineWidth_) return;
  gridLineWidth_ = v;
  ColWidthsChanged();
  UpdateScrollBars();
  Invalidate();
}

int TCustomGrid::GetColWidth(int i) const {
  checkCol(i);
  return colWidths_[i];
}

void TCustomGrid::SetColWidth(int i, int w) {
  checkCol(i);
  // -1 marks a hidden column; anything smaller is taken as -1, and an unchanged width returns
  // early.
  if (w < -1) w = -1;
  if (colWidths_[i] == w) return;
  colWidths_[i] = w;
  ColWidthsChanged();
  UpdateScrollBars();
  UpdateEdit();
  Invalidate();
}

int TCustomGrid::GetRowHeight(int i) const {
  checkRow(i);
  return rowHeights_[i];
}

void TCustomGrid::SetRowHeight(int i, int h) {
  checkRow(i);
  // -1 hides the row, as for columns.
  if (h < -1) h = -1;
  if (rowHeights_[i] == h) return;
  rowHeights_[i] = h;
  RowHeightsChanged();
  UpdateScrollBars();
  UpdateEdit();
  Invalidate();
}

// The grid's drawn width, at most the client width when the last cell is cut off.
int TCustomGrid::GetGridWidth() const {
  TGridDrawInfo d;
  CalcDrawInfo(d);
  return std::min(d.Horz.GridBoundary, d.Horz.GridExtent);
}
int TCustomGrid::GetGridHeight() const {
  TGridDrawInfo d;
  CalcDrawInfo(d);
  return std::min(d.Vert.GridBoundary, d.Vert.GridExtent);
}

// --- geometry --------------------------------------------------------------------------------
static void calcAxis(TGridAxisDrawInfo& a, const std::vector<int>& ext, int fixed, int first, int extent, int lw,
                     int defaultExtent) {
  a.Extents = &ext;
  a.DefaultExtent = defaultExtent;
  a.EffectiveLineWidth = lw;
  a.FixedCellCount = fixed;
  a.FirstGridCell = first;
  a.GridCellCount = static_cast<int>(ext.size());
  a.GridExtent = extent;
  int pos = 0;
  for (int i = 0; i < fixed; ++i)
    if (ext[i] >= 0) pos += ext[i] + lw;
  a.FixedBoundary = pos;
  a.GridBoundary = pos;
  a.FullVisBoundary = pos;
  // LastFullVisibleCell starts at the first scrolling cell even when none fits whole;
  // FullVisBoundary is reset after the loop in that case.
  a.LastFullVisibleCell = first;
  bool any = false;
  for (int i = first; i < a.GridCellCount; ++i) {
    int e = ext[i];
    if (e < 0) continue;
    // Cells starting at or past the extent are not laid out at all.
    if (pos >= extent) break;
    int end = pos + e + lw;
    if (pos + e <= extent) {
      a.LastFullVisibleCell = i;
      a.FullVisBoundary = end;
      any = true;
    }
    a.GridBoundary = end;
    pos = end;
  }
  if (!any) a.FullVisBoundary = a.FixedBoundary;
}

// A line width counts only when its line option is on: vertical lines separate columns, horizontal
// lines rows.
void TCustomGrid::CalcDrawInfo(TGridDrawInfo& info) const {
  TRect c = GetClientRect();
  calcAxis(info.Horz, colWidths_, fixedCols_, topLeft_.X, c.Width(), options_.Contains(goVertLine) ? gridLineWidth_ : 0,
           defaultColWidth_);
  calcAxis(info.Vert, rowHeights_, fixedRows_, topLeft_.Y, c.Height(),
           options_.Contains(goHorzLine) ? gridLineWidth_ : 0, defaultRowHeight_);
}

// Start of cell i on the axis, or INT_MIN when it is scrolled away or hidden.
static int cellStart(const TGridAxisDrawInfo& a, int i) {
  // Fixed cells are measured from 0; scrolling cells from FixedBoundary onward from FirstGridCell;
  // a hidden cell, one scrolled off before the first, or one starting at or past the extent
  // answers INT_MIN.
  const auto& ext = *a.Extents;
  if (ext[i] < 0) return INT_MIN;
  int pos = 0;
  if (i < a.FixedCellCount) {
    for (int k = 0; k < i; ++k)
      if (ext[k] >= 0) pos += ext[k] + a.EffectiveLineWidth;
    return pos;
  }
  if (i < a.FirstGridCell) return INT_MIN;
  pos = a.FixedBoundary;
  for (int k = a.FirstGridCell; k < i; ++k) {
    if (ext[k] >= 0) pos += ext[k] + a.EffectiveLineWidth;
    if (pos >= a.GridExtent) return INT_MIN;
  }
  return pos < a.GridExtent ? pos : INT_MIN;
}

TRect TCustomGrid::CellRect(int ACol, int ARow) const { return BoxRect(ACol, ARow, ACol, ARow); }

TRect TCustomGrid::BoxRect(int ALeft, int ATop, int ARight, int ABottom) const {
  // The corners may come in either order and are clipped to the grid; a range wholly outside gives
  // an empty rectangle.
  if (ALeft > ARight) std::swap(ALeft, ARight);
  if (ATop > ABottom) std::swap(ATop, ABottom);
  ALeft = std::max(ALeft, 0);
  ATop = std::max(ATop, 0);
  ARight = std::min(ARight, GetColCount() - 1);
  ABottom = std::min(ABottom, GetRowCount() - 1);
  if (ALeft > ARight || ATop > ABottom) return TRect(0, 0, 0, 0);
  TGridDrawInfo d;
  CalcDrawInfo(d);
  // Start of the first shown cell and end of the last shown cell in the range; the end of a partly
  // visible cell can lie past the client area.
  auto span = [](const TGridAxisDrawInfo& a, int from, int to, int& start, int& end) {
    start = INT_MIN;
    end = INT_MIN;
    for (int i = from; i <= to; ++i) {
      int s = cellStart(a, i);
      if (s == INT_MIN) continue;
      if (start == INT_MIN) start = s;
      end = s + (*a.Extents)[i];
    }
    return start != INT_MIN;
  };
  int l, r, t, b;
  // A range with no shown cell on either axis yields the empty rectangle, which UpdateEdit reads
  // as "cell not in view".
  if (!span(d.Horz, ALeft, ARight, l, r) || !span(d.Vert, ATop, ABottom, t, b)) return TRect(0, 0, 0, 0);
  return TRect(l, t, r, b);
}

// Positions in the fixed area search the fixed cells from 0, the others the scrolling cells from
// FirstGridCell; the line after a cell belongs to that cell, and past the last cell the answer is
// -1.
static int axisHit(const TGridAxisDrawInfo& a, int pos) {
  if (pos < 0 || pos >= a.GridExtent) return -1;
  const auto& ext = *a.Extents;
  int p = 0;
  int from = 0, to = a.FixedCellCount;
  if (pos >= a.FixedBoundary) {
    p = a.FixedBoundary;
    from = a.FirstGridCell;
    to = a.GridCellCount;
  }
  for (int i = from; i < to; ++i) {
    if (ext[i] < 0) continue;
    int end = p + ext[i] + a.EffectiveLineWidth;
    if (pos < end) return i;
    p = end;
    if (p >= a.GridExtent) break;
  }
  return -1;
}

TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
  TGridDrawInfo d;
  CalcDrawInfo(d);
  TGridCoord c{axisHit(d.Horz, X), axisHit(d.Vert, Y)};
  // A miss on either axis makes both coordinates -1.
  if (c.X < 0 || c.Y < 0) c = TGridCoord{-1, -1};
  return c;
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

int TCustomGrid::GetVisibleRowCount() const {
  TGridDrawInfo d;
  CalcDrawInfo(d);
  // Rows from the top row through the last whole one; at least 1 in practice, since
  // LastFullVisibleCell never drops below the top row.
  return std::max(0, d.Vert.LastFullVisibleCell - topLeft_.Y + 1);
}

int TCustomGrid::GetVisibleColCount() const {
  TGridDrawInfo d;
  CalcDrawInfo(d);
  return std::max(0, d.Horz.LastFullVisibleCell - topLeft_.X + 1);
}

// The last page: walking back from the end, the first cell whose start still lets the rest fit.
static int maxFirst(const std::vector<int>& ext, int fixed, int extent, int lw) {
  int n = static_cast<int>(ext.size());
  int used = 0;
  for (int i = 0; i < fixed; ++i)
    if (ext[i] >= 0) used += ext[i] + lw;
  int room = extent - used;
  int result = n - 1;
  int sum = 0;
  for (int i = n - 1; i >= fixed; --i) {
    // A hidden row on the walk is taken into the page, as it costs no room.
    if (ext[i] < 0) {
      result = i;
      continue;
    }
    sum += ext[i] + lw;
    // The trailing line of the last cell is left out of the fit test, since it may fall off the
    // edge.
    if (sum - lw > room) break;
    result = i;
  }
  // Never below the first scrolling cell, even when one cell alone is taller than the room.
  return std::max(result, fixed);
}

int TCustomGrid::MaxTopRow() const {
  return maxFirst(rowHeights_, fixedRows_, GetClientRect().Height(), options_.Contains(goHorzLine) ? gridLineWidth_ : 0);
}
int TCustomGrid::MaxLeftCol() const {
  return maxFirst(colWidths_, fixedCols_, GetClientRect().Width(), options_.Contains(goVertLine) ? gridLineWidth_ : 0);
}

// --- client area and scroll bars -------------------------------------------------------------
TRect TCustomGrid::GetClientRect() const {
  // The client area is the window less the shown scroll bars, never negative.
  const int inset = 0;
  int w = width_ - 2 * inset - (vertBar_ ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  int h = height_ - 2 * inset - (horzBar_ ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  return TRect(0, 0, std::max(0, w), std::max(0, h));
}

// A bar shows when its style asks for it and the cells beyond the fixed ones do not fit (or the
// view is scrolled). The vertical bar's room can make the horizontal one necessary and back.
void TCustomGrid::UpdateScrollBars() {
  // The guard stops re-entry while the bars are worked out; it is cleared before WM_SIZE is sent
  // below, so that handler's call runs fully.
  if (updatingBars_) return;
  updatingBars_ = true;
  bool oldV = vertBar_, oldH = horzBar_;
  const int inset = 0;
  // The vertical bar depends on row heights, so it uses the horizontal-line width, and the
  // horizontal bar the reverse.
  int lwV = options_.Contains(goHorzLine) ? gridLineWidth_ : 0;
  int lwH = options_.Contains(goVertLine) ? gridLineWidth_ : 0;
  // Sums in 64 bits over all rows (hidden ones skipped), leaving out the last line as maxFirst
  // does.
  auto exceeds = [](const std::vector<int>& ext, int lw, int room) {
    long long sum = 0;
    for (int e : ext) {
      if (e < 0) continue;
      sum += e + lw;
      if (sum - lw > room) return true;
    }
    return false;
  };
  bool wantV = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  bool wantH = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
  bool v = false, h = false;
  // Pass one assumes no bars; pass two shrinks each room by the bar the other axis found. Example:
  // rows exactly fill the height but columns overflow: pass one sets only the horizontal bar,
  // whose height then makes rows overflow, so pass two adds the vertical one.
  for (int pass = 0; pass < 2; ++pass) {
    int cw = width_ - 2 * inset - (v ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    int ch = height_ - 2 * inset - (h ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    // A bar also stays while the view is scrolled past the fixed cells, so it can be scrolled
    // back.
    v = wantV && (topLeft_.Y > fixedRows_ || exceeds(rowHeights_, lwV, ch));
    h = wantH && (topLeft_.X > fixedCols_ || exceeds(colWidths_, lwH, cw));
  }
  vertBar_ = v;
  horzBar_ = h;
  if (handle_) {
    // Tells the window how much of its right and bottom edge the bars take.
    winsim::setClientOffset(handle_, RECT{0, 0, v ? GetSystemMetrics(SM_CXVSCROLL) : 0,
                                          h ? GetSystemMetrics(SM_CYHSCROLL) : 0});
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // Scroll positions count scrolling cells only: range 0..count - fixed - 1, page the visible
    // count (at least 1), position the top cell less the fixed count.
    si.nMax = std::max(0, GetRowCount() - fixedRows_ - 1);
    si.nPage = static_cast<UINT>(std::max(1, GetVisibleRowCount()));
    si.nPos = topLeft_.Y - fixedRows_;
    // FALSE: the bar is not redrawn here; WM_NCPAINT paints it.
    SetScrollInfo(handle_, SB_VERT, &si, FALSE);
    si.nMax = std::max(0, GetColCount() - fixedCols_ - 1);
    si.nPage = static_cast<UINT>(std::max(1, GetVisibleColCount()));
    si.nPos = topLeft_.X - fixedCols_;
    SetScrollInfo(handle_, SB_HORZ, &si, FALSE);
  }
  updatingBars_ = false;
  // Only when a bar appeared or vanished does the client size change, so the view is clamped again
  // for the new room.
  if (oldV != v || oldH != h) {
    // The client area changed: the view is clamped again and the window told its new size.
    topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(fixedRows_, MaxTopRow()));
    topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
    if (handle_) {
      TRect c = GetClientRect();
      // Sends WM_SIZE with the new client size; its handler recomputes the bars and clamps again,
      // which settles without change.
      Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
      Invalidate();
    }
  }
}

void TCustomGrid::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // A new size can add or remove bars.
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  UpdateScrollBars();
}

void TCustomGrid::SetBorderStyle(TBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  UpdateScrollBars();
  Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle v) {
  if (scrollBars_ == v) return;
  scrollBars_ = v;
  UpdateScrollBars();
}

// The window handle now exists, so the scroll info can be set; the client offset is set again in
// case the bar update did nothing.
void TCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollBars();
  winsim::setClientOffset(handle_, RECT{0, 0, vertBar_ ? GetSystemMetrics(SM_CXVSCROLL) : 0,
                                        horzBar_ ? GetSystemMetrics(SM_CYHSCROLL) : 0});
}

// --- position --------------------------------------------------------------------------------
void TCustomGrid::SetCol(int v) {
  // Goes through FocusCell, so SelectCell may refuse the column and the anchor follows the current
  // cell.
  checkCol(v);
  if (v == current_.X) return;
  FocusCell(v, current_.Y, true);
}

void TCustomGrid::SetRow(int v) {
  checkRow(v);
  if (v == current_.Y) return;
  FocusCell(current_.X, v, true);
}

void TCustomGrid::SetTopRow(int v) {
  // The requested row is clamped by MoveTopLeft, so near the end the top row can come out smaller
  // than asked.
  checkRow(v);
  MoveTopLeft(topLeft_.X, v);
}

void TCustomGrid::SetLeftCol(int v) {
  checkCol(v);
  MoveTopLeft(v, topLeft_.Y);
}

void TCustomGrid::MoveTopLeft(int ALeft, int ATop) {
  // The view never starts on a fixed cell nor past the last page; an unchanged position leaves
  // without notifying.
  ALeft = std::clamp(ALeft, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
  ATop = std::clamp(ATop, fixedRows_, std::max(fixedRows_, MaxTopRow()));
  if (ALeft == topLeft_.X && ATop == topLeft_.Y) return;
  topLeft_ = TGridCoord{ALeft, ATop};
  // OnTopLeftChanged fires before the bars, editor and paint are updated.
  TopLeftChanged();
  UpdateScrollBars();
  UpdateEdit();
  Invalidate();
}

TGridRect TCustomGrid::GetSelection() const {
  // The selection spans anchor and current cell in whatever order they lie; with goRowSelect it
  // covers every scrolling column.
  TGridRect r{std::min(anchor_.X, current_.X), std::min(anchor_.Y, current_.Y), std::max(anchor_.X, current_.X),
              std::max(anchor_.Y, current_.Y)};
  if (options_.Contains(goRowSelect)) {
    r.Left = fixedCols_;
    r.Right = GetColCount() - 1;
  }
  return r;
}

void TCustomGrid::SetSelection(TGridRect r) {
  checkCol(r.Left);
  checkCol(r.Right);
  checkRow(r.Top);
  checkRow(r.Bottom);
  // The anchor takes the bottom-right and the current cell the top-left, without asking
  // SelectCell; the view then scrolls to the top-left.
  anchor_ = TGridCoord{r.Right, r.Bottom};
  current_ = TGridCoord{r.Left, r.Top};
  ClampInView(current_);
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions v) {
  if (v == options_) return;
  // Row selection and an always-shown editor do not go together: the latter is removed.
  if (v.Contains(goRowSelect)) v >> goAlwaysShowEditor;
  options_ = v;
  // Turning editing off closes an open editor, and HideEditor writes its text back.
  if (!options_.Contains(goEditing) && editorMode_) HideEditor();
  // With row selection the range collapses to the current cell's row.
  if (options_.Contains(goRowSelect)) anchor_ = current_;
  UpdateScrollBars();
  Invalidate();
}

bool TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) {
  // Focusing the current cell again asks no SelectCell and only moves the anchor; the answer is
  // false only when SelectCell refuses.
  if (ACol == current_.X && ARow == current_.Y) {
    if (MoveAnchor) this->MoveAnchor(ACol, ARow);
    return true;
  }
  if (!SelectCell(ACol, ARow)) return false;
  MoveCurrent(ACol, ARow, MoveAnchor, true);
  return true;
}

// Moves without asking SelectCell (the caller did).
void TCustomGrid::MoveCurrent(int ACol, int ARow, bool MoveAnchor, bool Show) {
  // The old selection is read before anything moves, so both the old and the new rectangle are
  // repainted.
  checkCol(ACol);
  checkRow(ARow);
  TGridRect oldSel = GetSelection();
  // The editor closes first, so SetEditText stores its text into the cell being left.
  if (editorMode_) HideEditor();
  current_ = TGridCoord{ACol, ARow};
  // Without goRangeSelect the anchor always follows; with it, a caller passing MoveAnchor false
  // (shift-click, drag, shift-arrow) extends the range.
  if (MoveAnchor || !options_.Contains(goRangeSelect)) anchor_ = current_;
  if (options_.Contains(goRowSelect)) anchor_.X = current_.X;
  if (Show) ClampInView(current_);
  TGridRect sel = GetSelection();
  // BoxRect is empty for a range off screen, so those calls repaint nothing.
  InvalidateRect(BoxRect(oldSel.Left, oldSel.Top, oldSel.Right, oldSel.Bottom));
  InvalidateRect(BoxRect(sel.Left, sel.Top, sel.Right, sel.Bottom));
  // With both options the editor opens again on the new cell.
  if (options_.Contains(goAlwaysShowEditor) && options_.Contains(goEditing)) ShowEditor();
}

void TCustomGrid::MoveAnchor(int ACol, int ARow) {
  anchor_ = TGridCoord{ACol, ARow};
  Invalidate();
}

void TCustomGrid::ClampInView(const TGridCoord& coord) {
  // Without a window and before any width there is no client area to measure.
  if (!handle_ && width_ <= 0) return;
  TGridDrawInfo d;
  CalcDrawInfo(d);
  int left = topLeft_.X, top = topLeft_.Y;
  // Fixed coordinates never scroll; a cell left of or above the view becomes its first cell.
  if (coord.X >= fixedCols_) {
    if (coord.X < left) left = coord.X;
    else if (coord.X > d.Horz.LastFullVisibleCell) {
      // the fewest columns scrolled away that bring the cell fully in view
      int room = d.Horz.GridExtent - d.Horz.FixedBoundary;
      int lw = d.Horz.EffectiveLineWidth;
      int sum = 0;
      left = coord.X;
      for (int i = coord.X; i >= fixedCols_; --i) {
        // Hidden columns cost nothing and are taken into the view.
        if (colWidths_[i] < 0) { left = i; continue; }
        sum += colWidths_[i] + lw;
        if (sum - lw > room) break;
        left = i;
      }
    }
  }
  if (coord.Y >= fixedRows_) {
    if (coord.Y < top) top = coord.Y;
    else if (coord.Y > d.Vert.LastFullVisibleCell || (coord.Y == d.Vert.LastFullVisibleCell && false)) {
      // The same walk for rows: the top row becomes the smallest that keeps the target row whole.
      int room = d.Vert.GridExtent - d.Vert.FixedBoundary;
      int lw = d.Vert.EffectiveLineWidth;
      int sum = 0;
      top = coord.Y;
      for (int i = coord.Y; i >= fixedRows_; --i) {
        if (rowHeights_[i] < 0) { top = i; continue; }
        sum += rowHeights_[i] + lw;
        if (sum - lw > room) break;
        top = i;
      }
    }
  }
  // MoveTopLeft clamps again and does nothing when the view already fits.
  MoveTopLeft(left, top);
}

// --- editing ---------------------------------------------------------------------------------
bool TCustomGrid::CanEditShow() {
  // The editor shows only in editor mode, with goEditing, without row selection, outside the
  // designer, and on a non-fixed current cell.
  return options_.Contains(goEditing) && !options_.Contains(goRowSelect) && editorMode_ && !GetComponentState().Contains(csDesigning) &&
         current_.X >= fixedCols_ && current_.Y >= fixedRows_;
}

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

// The base grid has no texts: it edits empty strings and drops what is typed.
UnicodeString TCustomGrid::GetEditText(int, int) { return UnicodeString(); }
void TCustomGrid::SetEditText(int, int, const UnicodeString&) {}

void TCustomGrid::SetEditorMode(bool v) {
  // Each change goes through ShowEditor or HideEditor, the latter writing the text back.
  if (v == editorMode_) return;
  if (v) ShowEditor();
  else HideEditor();
}

void TCustomGrid::ShowEditor() {
  // The flag comes first, since UpdateEdit does nothing outside editor mode.
  editorMode_ = true;
  UpdateEdit();
}

void TCustomGrid::HideEditor() {
  // Only a shown editor's text is stored; the focus returns to the grid only when the editor held
  // it.
  bool wasShown = inplaceEdit_ && inplaceEdit_->Visible;
  editorMode_ = false;
  if (!inplaceEdit_) return;
  if (wasShown) SetEditText(current_.X, current_.Y, inplaceEdit_->Text);
  bool hadFocus = inplaceEdit_->Focused();
  inplaceEdit_->Hide();
  if (hadFocus && CanFocus()) SetFocus();
}

// Places the editor over the current cell when editing may show, else hides it.
void TCustomGrid::UpdateEdit() {
  // Outside editor mode the editor is left alone.
  if (!editorMode_) return;
  if (!CanEditShow()) {
    if (inplaceEdit_ && inplaceEdit_->Visible) inplaceEdit_->Hide();
    return;
  }
  // The editor is made on first use, owned and parented by the grid.
  if (!inplaceEdit_) {
    inplaceEdit_ = CreateEditor();
    inplaceEdit_->grid_ = this;
    inplaceEdit_->Parent = this;
  }
  TRect r = CellRect(current_.X, current_.Y);
  // A current cell scrolled away hides the editor but keeps editor mode, so it returns when the
  // cell scrolls back into view.
  if (r.IsEmpty()) {
    inplaceEdit_->Hide();
    return;
  }
  // The text is loaded only when the editor was hidden, so moving a shown editor after a scroll or
  // resize keeps what was typed.
  if (!inplaceEdit_->Visible) inplaceEdit_->UpdateContents();
  inplaceEdit_->Move(r);
}

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
  checkCol(FromIndex);
  checkCol(ToIndex);
  if (FromIndex == ToIndex) return;
  // The width travels with the column. Example: widths [a, b, c, d], from 1 to 3: erase gives [a,
  // c, d], insert at 3 gives [a, c, d, b]; ColumnMoved then moves the data the same way.
  int w = colWidths_[FromIndex];
  colWidths_.erase(colWidths_.begin() + FromIndex);
  colWidths_.insert(colWidths_.begin() + ToIndex, w);
  ColumnMoved(FromIndex, ToIndex);
  Invalidate();
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex) {
  checkRow(FromIndex);
  checkRow(ToIndex);
  if (FromIndex == ToIndex) return;
  // As MoveColumn, for row heights and RowMoved.
  int h = rowHeights_[FromIndex];
  rowHeights_.erase(rowHeights_.begin() + FromIndex);
  rowHeights_.insert(rowHeights_.begin() + ToIndex, h);
  RowMoved(FromIndex, ToIndex);
  Invalidate();
}

// --- notifications ---------------------------------------------------------------------------
bool TCustomGrid::SelectCell(int, int) { return true; }
void TCustomGrid::SizeChanged(int, int) {}
// Size changes move the editor with its cell.
void TCustomGrid::ColWidthsChanged() { UpdateEdit(); }
void TCustomGrid::RowHeightsChanged() { UpdateEdit(); }
void TCustomGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}
void TCustomGrid::ColumnMoved(int, int) {}
void TCustomGrid::RowMoved(int, int) {}

// Whether a row can show: a fixed one, or one that starts above the client area's bottom.
bool TCustomGrid::rowInView(int r) const {
  // Rows between the top row and the client's bottom edge count; heights are summed in 64 bits.
  if (r < fixedRows_) return true;
  if (r < topLeft_.Y || r >= GetRowCount()) return false;
  const int lw = options_.Contains(goHorzLine) ? gridLineWidth_ : 0;
  const int extent = GetClientRect().Height();
  long long pos = 0;
  for (int i = 0; i < fixedRows_; ++i)
    if (rowHeights_[i] >= 0) pos += rowHeights_[i] + lw;
  for (int i = topLeft_.Y; i < r && pos < extent; ++i)
    if (rowHeights_[i] >= 0) pos += rowHeights_[i] + lw;
  return pos < extent;
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
  // Rows below the client's bottom edge are skipped before BoxRect is computed.
  if (!handle_ || !rowInView(ARow)) return;
  InvalidateRect(BoxRect(ACol, ARow, ACol, ARow));
}
void TCustomGrid::InvalidateRow(int ARow) {
  if (!handle_) return;
  InvalidateRect(BoxRect(0, ARow, GetColCount() - 1, ARow));
}
void TCustomGrid::InvalidateCol(int ACol) {
  if (!handle_) return;
  InvalidateRect(BoxRect(ACol, 0, ACol, GetRowCount() - 1));
}

// --- painting --------------------------------------------------------------------------------
void TCustomGrid::DrawCell(int, int, const TRect&, TGridDrawState) {}

// Fixed cells in clBtnFace, the others in Color, the selection in clHighlight; lines in
// clBtnShadow (fixed) and clSilver; then DrawCell for every visible cell.
void TCustomGrid::Paint() {
  // Paints four ranges: the fixed corner, the fixed rows over the scrolling columns, the fixed
  // columns beside the scrolling rows, then the scrolling cells; each range stops at the client
  // edge and skips hidden cells.
  TCanvas* c = Canvas;
  TGridDrawInfo d;
  CalcDrawInfo(d);
  TGridRect sel = GetSelection();
  bool focused = Focused();
  auto drawRange = [&](int c0, int c1, int r0, int r1, int x0, int y0, bool fixed) {
    int y = y0;
    for (int r = r0; r < r1 && y < d.Vert.GridExtent; ++r) {
      if (rowHeights_[r] < 0) continue;
      int x = x0;
      for (int col = c0; col < c1 && x < d.Horz.GridExtent; ++col) {
        if (colWidths_[col] < 0) continue;
        TRect cell(x, y, x + colWidths_[col], y + rowHeights_[r]);
        TGridDrawState st;
        // Every cell in the first three ranges is fixed; only body cells get the focused and
        // selected states.
        if (fixed || col < fixedCols_ || r < fixedRows_) st << gdFixed;
        else {
          if (focused && col == current_.X && r == current_.Y) st << gdFocused;
          if (sel.Contains(col, r)) st << gdSelected;
        }
        if (defaultDrawing_) {
          c->Brush->Style = bsSolid;
          // Fixed cells use clBtnFace; selected ones clHighlight, except the focused cell without
          // goDrawFocusSelected; the rest use the grid's Color.
          c->Brush->Color = st.Contains(gdFixed) ? clBtnFace
                            : st.Contains(gdSelected) && !(st.Contains(gdFocused) && !options_.Contains(goDrawFocusSelected))
                                ? clHighlight
                                : color_;
          c->FillRect(cell);
          // Lines are drawn at the right and bottom edge of each cell, one line width wide,
          // reaching into the corner where both meet.
          int lw = gridLineWidth_;
          if (lw > 0) {
            c->Brush->Color = st.Contains(gdFixed) ? clBtnShadow : clSilver;
            if (options_.Contains(goVertLine)) c->FillRect(TRect(cell.Right, cell.Top, cell.Right + lw, cell.Bottom + lw));
            if (options_.Contains(goHorzLine)) c->FillRect(TRect(cell.Left, cell.Bottom, cell.Right + lw, cell.Bottom + lw));
          }
        }
        // DrawCell runs after the default fill, so a handler paints over it; the focus rectangle
        // follows and is left out while editing.
        DrawCell(col, r, cell, st);
        if (defaultDrawing_ && st.Contains(gdFocused) && !editorMode_) c->DrawFocusRect(cell);
        // Cells advance by width plus the effective line width, which is 0 when that line option
        // is off.
        x = cell.Right + d.Horz.EffectiveLineWidth;
      }
      y += rowHeights_[r] + d.Vert.EffectiveLineWidth;
    }
  };
  drawRange(0, fixedCols_, 0, fixedRows_, 0, 0, true);
  drawRange(topLeft_.X, GetColCount(), 0, fixedRows_, d.Horz.FixedBoundary, 0, true);
  drawRange(0, fixedCols_, topLeft_.Y, GetRowCount(), 0, d.Vert.FixedBoundary, true);
  drawRange(topLeft_.X, GetColCount(), topLeft_.Y, GetRowCount(), d.Horz.FixedBoundary, d.Vert.FixedBoundary, false);
  c->Brush->Style = bsSolid;
  c->Brush->Color = color_;
  TRect client = GetClientRect();
  // What lies right of and below the last cell is filled with Color; the bottom strip stops at gw,
  // as the right strip covers the rest.
  int gw = std::min(d.Horz.GridBoundary, client.Right), gh = std::min(d.Vert.GridBoundary, client.Bottom);
  if (gw < client.Right) c->FillRect(TRect(gw, 0, client.Right, client.Bottom));
  if (gh < client.Bottom) c->FillRect(TRect(0, gh, gw, client.Bottom));
}

// --- input -----------------------------------------------------------------------------------
LRESULT TCustomGrid::DialogCode() const {
  // Arrow keys and characters always reach the grid; Tab only with goTabs.
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (options_.Contains(goTabs)) code |= DLGC_WANTTAB;
  return code;
}

// The platform's sizing zone: within 3 pixels of a line, columns in the fixed rows, rows in the
// fixed columns.
void TCustomGrid::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                                  const TGridDrawInfo& FixedInfo) {
  State = gsNormal;
  Index = -1;
  auto axis = [](const TGridAxisDrawInfo& a, int pos, int& index, int& sizingPos, int& sizingOfs) {
    const auto& ext = *a.Extents;
    int p = 0;
    auto test = [&](int i) {
      if (ext[i] < 0) return false;
      int line = p + ext[i];
      p = line + a.EffectiveLineWidth;
      if (pos >= line - 3 && pos <= line + 3) {
        index = i;
        sizingPos = line;
        sizingOfs = line - pos;
        return true;
      }
      return false;
    };
    for (int i = 0; i < a.FixedCellCount; ++i)
      if (test(i)) return true;
    for (int i = a.FirstGridCell; i < a.GridCellCount && p < a.GridExtent; ++i)
      if (test(i)) return true;
    return false;
  };
  // Columns are sized only with the pointer in the fixed rows, rows only in the fixed columns; a
  // hit on a fixed cell's line does not count.
  if (options_.Contains(goColSizing) && Y < FixedInfo.Vert.FixedBoundary && X > FixedInfo.Horz.FixedBoundary - 4) {
    if (axis(FixedInfo.Horz, X, Index, SizingPos, SizingOfs) && Index >= fixedCols_) {
      State = gsColSizing;
      return;
    }
    Index = -1;
  }
  if (options_.Contains(goRowSizing) && X < FixedInfo.Horz.FixedBoundary && Y > FixedInfo.Vert.FixedBoundary - 4) {
    if (axis(FixedInfo.Vert, Y, Index, SizingPos, SizingOfs) && Index >= fixedRows_) {
      State = gsRowSizing;
      return;
    }
    Index = -1;
  }
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // A click first focuses the grid; when the focus does not arrive the click goes no further.
  if (!Focused() && CanFocus()) {
    SetFocus();
    if (!Focused()) return;
  }
  // Double clicks neither size nor select.
  if (Button == mbLeft && !Shift.Contains(ssDouble)) {
    TGridDrawInfo d;
    CalcDrawInfo(d);
    TGridState st;
    CalcSizingState(X, Y, st, sizingIndex_, sizingPos_, sizingOfs_, d);
    if (st != gsNormal) {
      gridState_ = st;
      // An open editor is closed (its text stored) while a line is dragged.
      if (editorMode_) HideEditor();
    } else {
      TGridCoord cell = MouseCoord(X, Y);
      if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) {
        // Shift with goRangeSelect keeps the anchor; other clicks move it.
        if (Shift.Contains(ssShift) && options_.Contains(goRangeSelect)) {
          if (SelectCell(cell.X, cell.Y)) MoveCurrent(cell.X, cell.Y, false, true);
        } else {
          FocusCell(cell.X, cell.Y, true);
        }
        // With range selection the drag continues in MouseMove until MouseUp.
        if (options_.Contains(goRangeSelect)) gridState_ = gsSelecting;
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::sizingMove(int X, int Y) {
  int pos = gridState_ == gsColSizing ? X : Y;
  int start = sizingPos_ - (gridState_ == gsColSizing ? colWidths_[sizingIndex_] : rowHeights_[sizingIndex_]);
  int size = std::max(0, pos + sizingOfs_ - start);
  if (gridState_ == gsColSizing) SetColWidth(sizingIndex_, size);
  else SetRowHeight(sizingIndex_, size);
  // The stored line position follows the new size, since the next move derives the start from it.
  sizingPos_ = start + size;
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
  if (gridState_ == gsColSizing || gridState_ == gsRowSizing) {
    // While sizing every move resizes, whatever the buttons.
    sizingMove(X, Y);
  } else if (gridState_ == gsSelecting && Shift.Contains(ssLeft)) {
    TGridCoord cell = MouseCoord(X, Y);
    // Drag selection moves only onto a new, non-fixed cell that SelectCell accepts, keeping the
    // anchor.
    if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ && !(cell == current_) && SelectCell(cell.X, cell.Y))
      MoveCurrent(cell.X, cell.Y, false, true);
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The release position sets the final size, and any drag state ends.
  if (gridState_ == gsColSizing || gridState_ == gsRowSizing) sizingMove(X, Y);
  gridState_ = gsNormal;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomGrid::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  // The inherited wheel handling goes first; otherwise each event moves one row, down for a
  // negative delta, whatever its size, and the wheel is always reported handled.
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  int target = current_.Y + (WheelDelta < 0 ? 1 : -1);
  if (target >= fixedRows_ && target < GetRowCount()) FocusCell(current_.X, target, true);
  return true;
}

// Arrows, Home, End, Page Up and Down (with Ctrl: to the grid's corners), Tab with goTabs; each
// target goes through SelectCell, and a refused target keeps the current cell. Shift extends the
// selection with goRangeSelect. Moves stop at the edges; hidden rows and columns are not skipped
// (SelectCell decides).
void TCustomGrid::KeyDown(WORD& Key, TShiftState Shift) {
  // The inherited handling (OnKeyDown) may zero the key, which ends processing here.
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  bool ctrl = Shift.Contains(ssCtrl);
  bool rowSelect = options_.Contains(goRowSelect);
  TGridCoord target = current_;
  // A page is the rows now fully visible, at least one.
  int page = std::max(1, GetVisibleRowCount());
  int lastCol = GetColCount() - 1, lastRow = GetRowCount() - 1;
  bool handled = true;
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
      if (ctrl) {  // Ctrl scrolls the view by a row and leaves the current cell
        // Ctrl with an arrow scrolls the view one row and keeps the current cell.
        MoveTopLeft(topLeft_.X, topLeft_.Y + (Key == VK_UP ? -1 : 1));
        Key = 0;
        return;
      }
      target.Y = Key == VK_UP ? std::max(fixedRows_, target.Y - 1) : std::min(lastRow, target.Y + 1);
      break;
    case VK_LEFT:
      // With row selection or Ctrl, left and right scroll the view instead of moving the cell.
      if (rowSelect || ctrl) {
        MoveTopLeft(topLeft_.X - 1, topLeft_.Y);
        Key = 0;
        return;
      }
      target.X = std::max(fixedCols_, target.X - 1);
      break;
    case VK_RIGHT:
      if (rowSelect || ctrl) {
        MoveTopLeft(topLeft_.X + 1, topLeft_.Y);
        Key = 0;
        return;
      }
      target.X = std::min(lastCol, target.X + 1);
      break;
    case VK_PRIOR: {
      if (ctrl) {  // Ctrl: to the top row of the page
        target.Y = topLeft_.Y;
        break;
      }
      target.Y = std::max(fixedRows_, target.Y - page);
      // Page Up moves both the cell and the view by a page; MoveTopLeft clamps the view.
      MoveTopLeft(topLeft_.X, std::max(fixedRows_, topLeft_.Y - page));
      break;
    }
    case VK_NEXT: {
      if (ctrl) {  // Ctrl: to the last fully visible row
        TGridDrawInfo d;
        CalcDrawInfo(d);
        // Ctrl+Page Down goes to the last whole row on screen, kept within the scrolling rows.
        target.Y = std::clamp(d.Vert.LastFullVisibleCell, fixedRows_, lastRow);
        break;
      }
      target.Y = std::min(lastRow, target.Y + page);
      // No upper clamp is needed here: MoveTopLeft stops the view at the last page.
      MoveTopLeft(topLeft_.X, topLeft_.Y + page);
      break;
    }
    case VK_HOME:
      // Home alone goes to the first scrolling column of the same row; with Ctrl (or in row
      // selection) also to the first scrolling row.
      if (ctrl || rowSelect) target.Y = fixedRows_;
      if (!rowSelect) target.X = fixedCols_;
      break;
    case VK_END:
      if (ctrl || rowSelect) target.Y = lastRow;
      if (!rowSelect) target.X = lastCol;
      break;
    case VK_TAB:
      if (!options_.Contains(goTabs) || ctrl) {
        handled = false;
        break;
      }
      if (Shift.Contains(ssShift)) {
        // Shift+Tab wraps to the last column of the row above, Tab to the first scrolling column
        // of the row below; both stop at the grid's corners.
        if (target.X > fixedCols_) --target.X;
        else if (target.Y > fixedRows_) { target.X = lastCol; --target.Y; }
      } else {
        if (target.X < lastCol) ++target.X;
        else if (target.Y < lastRow) { target.X = fixedCols_; ++target.Y; }
      }
      break;
    case VK_F2:
      // F2 opens the editor through the EditorMode property.
      if (options_.Contains(goEditing)) EditorMode = true;
      Key = 0;
      return;
    case VK_ESCAPE:
      // Escape leaves editor mode without HideEditor, so nothing is written back; the editor is
      // reloaded with the cell's text and hidden.
      if (editorMode_) {
        if (inplaceEdit_) inplaceEdit_->UpdateContents();
        editorMode_ = false;
        if (inplaceEdit_) inplaceEdit_->Hide();
        if (CanFocus()) SetFocus();
        Key = 0;
        return;
      }
      handled = false;
      break;
    default:
      handled = false;
  }
  if (!handled) return;
  // A handled key is consumed even when the target is the current cell or SelectCell refuses it.
  Key = 0;
  if (target == current_) return;
  bool extend = Shift.Contains(ssShift) && options_.Contains(goRangeSelect) && Key != VK_TAB;
  if (!SelectCell(target.X, target.Y)) return;
  // Without an extend the anchor moves with the cell; with one it stays where it was.
  MoveCurrent(target.X, target.Y, !extend, true);
}

// Enter toggles the editor with goEditing.
void TCustomGrid::KeyPress(char16_t& Key) {
  // Enter toggles the editor only when it is not always shown; the inherited handling runs first.
  TCustomControl::KeyPress(Key);
  if (Key == 13 && options_.Contains(goEditing) && !options_.Contains(goAlwaysShowEditor)) {
    if (editorMode_) HideEditor();
    else ShowEditor();
    Key = 0;
  }
}

void TCustomGrid::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL: {
      bool vert = m.Msg == WM_VSCROLL;
      // Positions are cells: line moves one, page moves a visible page, thumb positions count from
      // the first scrolling cell; MoveTopLeft clamps every target, so SB_BOTTOM's last index lands
      // on the last page.
      int first = vert ? topLeft_.Y : topLeft_.X;
      int fixed = vert ? fixedRows_ : fixedCols_;
      int page = std::max(1, vert ? GetVisibleRowCount() : GetVisibleColCount());
      int code = LOWORD(m.WParam);
      int target = first;
      switch (code) {
        case SB_LINEUP: target = first - 1; break;
        case SB_LINEDOWN: target = first + 1; break;
        case SB_PAGEUP: target = first - page; break;
        case SB_PAGEDOWN: target = first + page; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
          // Without goThumbTracking, dragging the thumb leaves the target at the current first
          // cell, so the view moves only on release.
          if (code == SB_THUMBTRACK && !options_.Contains(goThumbTracking)) break;
          target = fixed + ScrollThumbPosition(handle_, vert ? SB_VERT : SB_HORZ, m.WParam);
          break;
        case SB_TOP: target = fixed; break;
        case SB_BOTTOM: target = vert ? GetRowCount() - 1 : GetColCount() - 1; break;
        default: break;
      }
      if (vert) MoveTopLeft(topLeft_.X, target);
      else MoveTopLeft(target, topLeft_.Y);
      m.Result = 0;
      return;
    }
    case WM_NCPAINT: {
      // the scroll bars, on the DC a picture passes or on the window's own
      if (!handle_ || (!vertBar_ && !horzBar_)) return;
      // A DC in wParam with kNcPaintOnDC in lParam is painted on directly; otherwise the window's
      // own DC is taken and released.
      if (m.LParam == kNcPaintOnDC && m.WParam) {
        paintScrollBars(reinterpret_cast<HDC>(m.WParam));
        return;
      }
      HDC dc = GetWindowDC(handle_);
      if (!dc) return;
      paintScrollBars(dc);
      ReleaseDC(handle_, dc);
      return;
    }
    case WM_PAINT:
      TCustomControl::Dispatch(m);
      // A picture (PaintTo) sends a frame message only to framed controls: the bars of a grid
      // without a frame are drawn after its cells.
      if (m.WParam && controlState_.Contains(csPaintCopy) && NonClientWidth() == 0)
        paintScrollBars(reinterpret_cast<HDC>(m.WParam));
      return;
    case WM_SIZE:
      // The bars come first, since the client size they leave decides how far the view may scroll.
      UpdateScrollBars();
      topLeft_.Y = std::clamp(topLeft_.Y, fixedRows_, std::max(fixedRows_, MaxTopRow()));
      topLeft_.X = std::clamp(topLeft_.X, fixedCols_, std::max(fixedCols_, MaxLeftCol()));
      TCustomControl::Dispatch(m);
      return;
    case WM_CHAR: {
      // typed characters open the editor with goEditing (the character goes into it)
      char16_t ch = static_cast<char16_t>(m.WParam);
      // Backspace or a printable character opens the editor; the inherited handling runs first and
      // a nonzero result stops here.
      if (options_.Contains(goEditing) && !editorMode_ && (ch == 8 || ch >= 32)) {
        TCustomControl::Dispatch(m);
        if (m.Result) return;
        ShowEditor();
        if (inplaceEdit_ && inplaceEdit_->Visible) {
          // The editor starts empty; a printable character other than 127 is passed on as its
          // first character, while backspace just leaves it empty.
          inplaceEdit_->Text = UnicodeString();
          if (ch >= 32 && ch != 127) inplaceEdit_->Perform(WM_CHAR, ch, m.LParam);
        }
        return;
      }
      TCustomControl::Dispatch(m);
      return;
    }
    default:
      TCustomControl::Dispatch(m);
  }
}

void TCustomGrid::WndProc(TMessage& Message) { TCustomControl::WndProc(Message); }

// A track and a thumb in the window's corner areas, in the colours of its form's own bars: the
// platform's light track and darker thumb unless the form's bars have a colour.
void TCustomGrid::paintScrollBars(HDC dc) {
  const int inset = 0;
  // Paints on a temporary canvas that borrows the DC; the track colour and a darker thumb come
  // from the parent form's bars, or from clNone when there is no form.
  int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
  TCustomForm* form = GetParentForm(this);
  TColor vTrack, vThumb, hTrack, hThumb;
  TControlScrollBar::paintColours(form ? form->VertScrollBar->Color.get() : clNone, vTrack, vThumb);
  TControlScrollBar::paintColours(form ? form->HorzScrollBar->Color.get() : clNone, hTrack, hThumb);
  TCanvas c;
  c.Handle = dc;
  c.Brush->Style = bsSolid;
  if (vertBar_) {
    c.Brush->Color = vTrack;
    // The vertical track runs down the right edge, stopping above the horizontal bar when both
    // show.
    TRect bar(width_ - inset - sbw, inset, width_ - inset, height_ - inset - (horzBar_ ? sbh : 0));
    c.FillRect(bar);
    // The thumb reflects the scrolling rows only: the top row less the fixed rows, out of RowCount
    // - FixedRows; it is inset 2 px from the track's sides.
    const auto [top, bottom] = gridThumbSpan(bar.Top, bar.Height(), topLeft_.Y - fixedRows_,
                                             GetVisibleRowCount(), GetRowCount() - fixedRows_);
    c.Brush->Color = vThumb;
    c.FillRect(TRect(bar.Left + 2, top, bar.Right - 2, bottom));
  }
  if (horzBar_) {
    c.Brush->Color = hTrack;
    TRect bar(inset, height_ - inset - sbh, width_ - inset - (vertBar_ ? sbw : 0), height_ - inset);
    c.FillRect(bar);
    const auto [left, right] = gridThumbSpan(bar.Left, bar.Width(), topLeft_.X - fixedCols_,
                                             GetVisibleColCount(), GetColCount() - fixedCols_);
    c.Brush->Color = hThumb;
    c.FillRect(TRect(left, bar.Top + 2, right, bar.Bottom - 2));
  }
  // The corner between the two bars, in the vertical track's colour: no cell shows through it.
  if (vertBar_ && horzBar_) {
    c.Brush->Color = vTrack;
    c.FillRect(TRect(width_ - inset - sbw, height_ - inset - sbh, width_ - inset, height_ - inset));
  }
  // The canvas lets go of the DC before it is destroyed, so the DC stays the caller's.
  c.Handle = nullptr;
}

// --- TDrawGrid -------------------------------------------------------------------------------
bool TDrawGrid::SelectCell(int ACol, int ARow) {
  // Cells are accepted unless OnSelectCell clears the flag.
  bool ok = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, ok);
  return ok;
}

void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

UnicodeString TDrawGrid::GetEditText(int ACol, int ARow) {
  // Without a handler the editor gets an empty string.
  UnicodeString s;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, s);
  return s;
}

void TDrawGrid::SetEditText(int ACol, int ARow, const UnicodeString& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

void TDrawGrid::ColumnMoved(int FromIndex, int ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TDrawGrid::RowMoved(int FromIndex, int ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

// --- TStringGrid -----------------------------------------------------------------------------
namespace {

// A row block: the cell count, each cell's end in the texts (the top bit set when the cell keeps
// two bytes a character), then the texts, a byte a character (ANSI) where the code page holds
// every character of the cell.
constexpr std::uint32_t kWide = 0x80000000u;
// Cell ends are 32 bits with the top bit taken by the wide flag, so no row's texts may reach 2
// GiB.
constexpr std::size_t kMostRowBytes = 0x7FFFFFFFu;
// Longer texts keep UTF-16, so that reading one is a copy.
constexpr std::size_t kMostNarrowText = 4096;

// The ANSI byte of each UTF-16 character, 0 for none (and for U+0000, which is its own byte).
const std::uint8_t* ansiBytes() {
  // Built once per process: 65536 entries, ASCII to itself, each nonzero entry of
  // winsim::kCp1250High to 0x80 plus its index, everything else 0.
  static const auto table = [] {
    auto t = std::make_unique<std::uint8_t[]>(0x10000);
    for (int c = 0; c < 0x80; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
    for (int i = 0; i < 128; ++i)
      if (const char16_t w = winsim::kCp1250High[i]) t[w] = static_cast<std::uint8_t>(0x80 + i);
    return t;
  }();
  return table.get();
}

// A view of a cell's bytes; it owns nothing and is valid only while the row or buffer it points
// into lives.
struct CellText {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;  // bytes
  bool wide = false;
};

// memcpy reads the field because rows lie at any byte offset inside a block.
std::uint32_t cellCount(const std::uint8_t* row) {
  std::uint32_t n;
  std::memcpy(&n, row, sizeof n);
  return n;
}

// The end of cell i lies at 4 + 4 * i, after the count.
std::uint32_t cellEnd(const std::uint8_t* row, std::uint32_t i) {
  std::uint32_t e;
  std::memcpy(&e, row + 4 + 4 * static_cast<std::size_t>(i), sizeof e);
  return e;
}

// Columns past the row's count are empty. Example: cells "ab" (narrow) and "x" (wide): count 2,
// ends 2 and 4|kWide, texts from byte 12; cell 1 starts at 2, is 2 bytes long and wide.
CellText cellAt(const std::uint8_t* row, int col) {
  if (!row || col < 0 || static_cast<std::uint32_t>(col) >= cellCount(row)) return {};
  const std::uint32_t n = cellCount(row), c = static_cast<std::uint32_t>(col);
  const std::size_t start = c == 0 ? 0 : cellEnd(row, c - 1) & ~kWide;
  const std::uint32_t end = cellEnd(row, c);
  return CellText{row + 4 + 4 * static_cast<std::size_t>(n) + start, (end & ~kWide) - start,
                  (end & kWide) != 0};
}

void cellsOf(const std::uint8_t* row, std::vector<CellText>& cells) {
  cells.clear();
  if (!row) return;
  for (std::uint32_t i = 0, n = cellCount(row); i < n; ++i) cells.push_back(cellAt(row, static_cast<int>(i)));
}

UnicodeString textOf(const CellText& t) {
  std::u16string s;
  if (t.wide) {
    // Wide texts are copied byte-wise, as they may be unaligned in the block.
    s.resize(t.size / 2);
    std::memcpy(s.data(), t.bytes, t.size);
  } else {
    s.resize(t.size);
    // The reverse table: bytes below 0x80 as themselves, higher ones from winsim::kCp1250High.
    static const auto chars = [] {
      std::array<char16_t, 256> a{};
      for (int b = 0; b < 256; ++b)
        a[static_cast<std::size_t>(b)] = b < 0x80 ? static_cast<char16_t>(b) : winsim::kCp1250High[b - 0x80];
      return a;
    }();
    char16_t* out = s.data();
    for (std::size_t i = 0; i < t.size; ++i) out[i] = chars[t.bytes[i]];
  }
  return UnicodeString(std::move(s));
}

// A text's bytes in a block: ANSI when it is short and every character has its byte, else
// UTF-16. ANSI bytes go to `scratch`, which the result points into; UTF-16 ones are v's own.
CellText encode(const UnicodeString& v, std::vector<std::uint8_t>& scratch) {
  // Narrow only for at most 4096 characters that are all ASCII or have a table byte; U+0000 passes
  // as ASCII.
  const std::u16string& s = v.str();
  const std::uint8_t* ansi = ansiBytes();
  bool narrow = s.size() <= kMostNarrowText;
  for (std::size_t i = 0; narrow && i < s.size(); ++i) narrow = s[i] < 0x80 || ansi[s[i]];
  // The wide view points into v's string, so v must outlive the row being built from it.
  if (!narrow) return CellText{reinterpret_cast<const std::uint8_t*>(s.data()), s.size() * 2, true};  // v's own
  scratch.resize(s.size());
  std::uint8_t* out = scratch.data();
  const char16_t* in = s.data();
  for (std::size_t i = 0, n = s.size(); i < n; ++i) out[i] = in[i] < 0x80 ? static_cast<std::uint8_t>(in[i]) : ansi[in[i]];
  return CellText{scratch.data(), scratch.size(), false};
}

// Header, the table of ends and the texts, whose size is the last end without its flag.
std::size_t rowSize(const std::uint8_t* row) {
  const std::uint32_t n = cellCount(row);
  return 4 + 4 * static_cast<std::size_t>(n) + (n ? cellEnd(row, n - 1) & ~kWide : 0);
}

// The size of the row of the cells up to the last one with text (0 when all cells are empty), and
// in n the number of those cells.
std::size_t rowBytes(const std::vector<CellText>& cells, std::size_t most, std::size_t& n) {
  // Empty trailing cells are not stored, and a row of only empty cells has size 0 and is dropped.
  // Example: "ab" narrow then "" gives n = 1 and 4 + 4 + 2 = 10 bytes.
  n = cells.size();
  while (n > 0 && cells[n - 1].size == 0) --n;
  if (n == 0) return 0;
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) total += cells[i].size;
  if (total > most) throw EInvalidGridOperation(u"The texts of a grid row take 2 GiB or more");
  return 4 + 4 * n + total;
}

// The row of the first n cells at out.
void writeRow(const std::vector<CellText>& cells, std::size_t n, std::uint8_t* out) {
  // memmove allows the texts to overlap the target, which memcpy would not.
  const auto count = static_cast<std::uint32_t>(n);
  std::memcpy(out, &count, sizeof count);
  std::uint8_t* texts = out + 4 + 4 * n;
  std::size_t end = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (cells[i].size) std::memmove(texts + end, cells[i].bytes, cells[i].size);
    end += cells[i].size;
    const std::uint32_t e = static_cast<std::uint32_t>(end) | (cells[i].wide ? kWide : 0);
    std::memcpy(out + 4 + 4 * i, &e, sizeof e);
  }
}

// The row of the cells into the start of `out`: its size, 0 when all cells are empty.
std::size_t buildRow(const std::vector<CellText>& cells, std::vector<std::uint8_t>& out, std::size_t most) {
  // The buffer only grows, so it keeps its room between rows; trimGridScratch decides when it is
  // given back.
  std::size_t n;
  const std::size_t size = rowBytes(cells, most, n);
  if (size == 0) return 0;
  if (out.size() < size) out.resize(size);
  writeRow(cells, n, out.data());
  return size;
}

// Rows above this size get memory of their own.
constexpr std::size_t kLargeRow = rtl_detail::kBigBlock / 8;

// Rows past the vector were never set, and read as no row.
const std::uint8_t* rowAt(const std::vector<std::uint8_t*>& rows, int r) {
  return r >= 0 && r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)] : nullptr;
}

// The cells of the row being set and the new text's bytes, shared by the grids of a thread.
thread_local std::vector<CellText> gridCellScratch;
thread_local std::vector<std::uint8_t> gridTextScratch;

// A scratch buffer keeps its room while the texts it takes are about as long: one that holds
// more than 64 KiB and more than twice what its last use took gives its memory back, so that
// a long text leaves none behind once shorter ones follow it.
constexpr std::size_t kGridScratchKept = 64 * 1024;
template <class T>
void trimGridScratch(std::vector<T>& v, std::size_t used) {
  // Example: 1 MiB held after a use of 100 KiB: more than 64 KiB and more than 200 KiB, so
  // swapping with an empty vector gives it back.
  const std::size_t held = v.capacity() * sizeof(T);
  if (held > kGridScratchKept && held > 2 * used * sizeof(T)) std::vector<T>().swap(v);
}

}  // namespace

UnicodeString TStringGrid::GetCell(int ACol, int ARow) const {
  checkCol(ACol);
  checkRow(ARow);
  // Unset rows and cells past a row's end read as empty strings.
  return textOf(cellAt(rowAt(cells_, ARow), ACol));
}

void TStringGrid::SetCell(int ACol, int ARow, UnicodeString v) {
  checkCol(ACol);
  checkRow(ARow);
  const auto r = static_cast<std::size_t>(ARow), c = static_cast<std::size_t>(ACol);
  const std::uint8_t* old = rowAt(cells_, ARow);
  // Clearing an already empty cell builds nothing and only repaints.
  if (v.IsEmpty() && cellAt(old, ACol).size == 0) return InvalidateCell(ACol, ARow);
  std::vector<CellText>& cells = gridCellScratch;
  std::vector<std::uint8_t>& text = gridTextScratch;
  // The views point into the old row, which is released only after the new one is written, so they
  // stay valid throughout.
  cellsOf(old, cells);
  // Missing columns before the target are padded with empty cells.
  if (cells.size() <= c) cells.resize(c + 1);
  try {
    cells[c] = encode(v, text);
    std::size_t n;
    const std::size_t size = rowBytes(cells, mostRowBytes_, n);
    if (r >= cells_.size()) cells_.resize(r + 1, nullptr);
    if (size > kLargeRow) {
      // A large row is built in memory of its own, not copied there.
      auto* large = static_cast<std::uint8_t*>(std::malloc(size));
      // A large row is adopted by storeRow; scratchSize_ carries its size there.
      if (!large) throw std::bad_alloc();
      writeRow(cells, n, large);
      scratchSize_ = size;
      storeRow(r, large);
    } else {
      // A small row is built in scratch_ and copied into a block by storeRow.
      scratchSize_ = buildRow(cells, scratch_, mostRowBytes_);
      storeRow(r);
    }
  } catch (...) {
    // A row refused as too long, or without memory, keeps no room of the text.
    trimGridScratch(cells, 0);
    trimGridScratch(text, 0);
    trimGridScratch(scratch_, 0);
    throw;
  }
  // After success each shared buffer keeps room only for about its last use.
  trimGridScratch(cells, cells.size());
  trimGridScratch(text, text.size());
  InvalidateCell(ACol, ARow);
}

TStringGrid::~TStringGrid() {
  // Large rows are told apart by their size and freed one by one; the small ones go with their
  // blocks.
  for (std::uint8_t* row : cells_)
    if (row && rowSize(row) > kLargeRow) std::free(row);
  for (std::uint8_t* b : blocks_) rtl_detail::bigFree(b);
  // The thread's shared buffers are given back when they hold more than 64 KiB.
  trimGridScratch(gridCellScratch, 0);
  trimGridScratch(gridTextScratch, 0);
}

// scratch_'s reserved room, not what its last row used.
std::size_t TStringGrid::scratchBytes() const { return scratch_.capacity(); }

std::size_t TStringGrid::sharedScratchBytes() {
  return gridCellScratch.capacity() * sizeof(CellText) + gridTextScratch.capacity();
}

std::size_t TStringGrid::textBytes() const {
  // Whole blocks count, holes and unused tails included, plus every large row.
  std::size_t n = blocks_.size() * rtl_detail::kBigBlock;
  for (const std::uint8_t* row : cells_)
    if (row && rowSize(row) > kLargeRow) n += rowSize(row);
  return n;
}

void TStringGrid::dropTexts() {
  // Frees every text and resets the block counters; the scratch buffers are kept.
  for (std::uint8_t* row : cells_)
    if (row && rowSize(row) > kLargeRow) std::free(row);
  for (std::uint8_t* b : blocks_) rtl_detail::bigFree(b);
  cells_.clear();
  blocks_.clear();
  blockUsed_ = live_ = holes_ = 0;
  Invalidate();
}

void TStringGrid::setMostRowBytes(std::size_t n) {
  // Kept between 64 bytes and the 31-bit limit that the cell ends allow.
  mostRowBytes_ = std::clamp<std::size_t>(n, 64, kMostRowBytes);
}

// A replaced row's room: a large row's memory goes back, the last row laid down gives its room
// back to the block, others leave a hole.
void TStringGrid::releaseRow(std::uint8_t* row) {
  // Example: a 40-byte row ending exactly at blockUsed_ in the last block rewinds blockUsed_ by
  // 40; anywhere else its 40 bytes become hole.
  if (!row) return;
  const std::size_t n = rowSize(row);
  if (n > kLargeRow) return std::free(row);
  live_ -= n;
  if (!blocks_.empty() && row + n == blocks_.back() + blockUsed_) blockUsed_ -= n;
  else holes_ += n;
}

std::uint8_t* TStringGrid::layDown(std::size_t n) {
  // A row that does not fit opens a new block; the old block's unused tail is not counted as hole.
  // Rows here are at most kLargeRow, an eighth of a block, so a new block always takes them.
  if (blocks_.empty() || blockUsed_ + n > rtl_detail::kBigBlock) {
    void* b = rtl_detail::bigAllocate(rtl_detail::kBigBlock);
    if (!b) throw std::bad_alloc();
    blocks_.push_back(static_cast<std::uint8_t*>(b));
    blockUsed_ = 0;
  }
  std::uint8_t* p = blocks_.back() + blockUsed_;
  blockUsed_ += n;
  live_ += n;
  return p;
}

void TStringGrid::storeRow(std::size_t r, std::uint8_t* large) {
  // Four cases: an adopted large row, a large size built in scratch_ (copied into malloc'd
  // memory), a small row laid into a block, and size 0, which stores no row.
  std::uint8_t* old = cells_[r];
  const std::size_t n = scratchSize_;
  std::uint8_t* p = large;
  if (!large && n > kLargeRow) {
    p = static_cast<std::uint8_t*>(std::malloc(n));
    if (!p) throw std::bad_alloc();
  } else if (!large && n > 0) {
    const std::size_t oldSize = old ? rowSize(old) : 0;
    // When the old row is the last one laid down and the new one fits in its block, the room is
    // rewound so the new row lands at the same place; old becomes null so it is not released
    // twice.
    if (old && oldSize <= kLargeRow && old + oldSize == blocks_.back() + blockUsed_ &&
        blockUsed_ - oldSize + n <= rtl_detail::kBigBlock) {
      // The last row laid down is replaced where it lies (a row set cell by cell).
      blockUsed_ -= oldSize;
      live_ -= oldSize;
      old = nullptr;
    }
    p = layDown(n);
  }
  // Copies from scratch_ unless the row was adopted; a size of 0 copies nothing.
  if (p && !large) std::memcpy(p, scratch_.data(), n);
  trimGridScratch(scratch_, large ? 0 : n);
  // The old row is released only after the new one is written, since the cell views it was built
  // from may point into it.
  releaseRow(old);
  cells_[r] = p;
  // Compaction runs only when holes exceed one block and outweigh the live bytes.
  if (holes_ > rtl_detail::kBigBlock && holes_ > live_) compact();
}

// Lays the rows down again in new blocks, without the holes; without memory for the new blocks
// the rows stay where they are.
void TStringGrid::compact() {
  // Pass one counts the blocks with the same packing rule as pass two; used starts at a full block
  // so the first row opens block 1, which is why fresh is indexed at - 1.
  const std::size_t block = rtl_detail::kBigBlock;
  std::size_t count = 0, used = block;
  for (const std::uint8_t* row : cells_) {
    if (!row || rowSize(row) > kLargeRow) continue;
    const std::size_t n = rowSize(row);
    if (used + n > block) {
      ++count;
      used = 0;
    }
    used += n;
  }
  std::vector<std::uint8_t*> fresh;
  for (std::size_t i = 0; i < count; ++i) {
    void* b = rtl_detail::bigAllocate(block);
    if (!b) {
      // Without every new block, those made so far are freed and the rows stay where they were.
      for (std::uint8_t* f : fresh) rtl_detail::bigFree(f);
      return;
    }
    fresh.push_back(static_cast<std::uint8_t*>(b));
  }
  std::size_t at = 0, live = 0;
  used = block;
  // Large rows stay in their own memory; the small ones are copied and their pointers updated in
  // place.
  for (std::uint8_t*& row : cells_) {
    if (!row || rowSize(row) > kLargeRow) continue;
    const std::size_t n = rowSize(row);
    if (used + n > block) {
      ++at;
      used = 0;
    }
    std::memcpy(fresh[at - 1] + used, row, n);
    row = fresh[at - 1] + used;
    used += n;
    live += n;
  }
  for (std::uint8_t* b : blocks_) rtl_detail::bigFree(b);
  blocks_.swap(fresh);
  // blockUsed_ is the last new block's fill, so later rows continue after it.
  blockUsed_ = blocks_.empty() ? 0 : used;
  live_ = live;
  holes_ = 0;
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
  if (defaultDrawing_) {
    // Only cells holding text are drawn: offset 2 px into the cell and clipped to it, on a clear
    // brush so the fill from Paint stays, in clHighlightText for selected cells that are neither
    // fixed nor focused.
    const CellText cell = cellAt(rowAt(cells_, ARow), ACol);
    if (cell.size) {
      const UnicodeString text = textOf(cell);
      TCanvas* c = Canvas;
      c->Font->Assign(font_);
      if (AState.Contains(gdSelected) && !AState.Contains(gdFixed) && !AState.Contains(gdFocused)) c->Font->Color = clHighlightText;
      c->Brush->Style = bsClear;
      c->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, text);
      c->Brush->Style = bsSolid;
    }
  }
  // OnDrawCell runs after the default text, so it can paint over it.
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

UnicodeString TStringGrid::GetEditText(int ACol, int ARow) {
  // The handler sees the cell's text and may change what the editor shows.
  UnicodeString s = GetCell(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, s);
  return s;
}

void TStringGrid::SetEditText(int ACol, int ARow, const UnicodeString& Value) {
  // The text is stored first, then OnSetEditText is told.
  SetCell(ACol, ARow, Value);
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

// Moves the entry at `from` to `to`, the ones between one place towards `from`.
template <class T>
static void moveEntry(std::vector<T>& v, int from, int to) {
  // Example: [a, b, c, d] from 1 to 3 gives [a, c, d, b]. When both indexes lie past the end
  // nothing is kept there; otherwise the vector is padded with default entries.
  const auto need = static_cast<std::size_t>(std::max(from, to)) + 1;
  if (v.size() < need) {
    if (static_cast<std::size_t>(std::min(from, to)) >= v.size()) return;  // nothing kept in the range
    v.resize(need);
  }
  auto b = v.begin();
  if (from < to) std::rotate(b + from, b + from + 1, b + to + 1);
  else std::rotate(b + to, b + from, b + from + 1);
}

void TStringGrid::ColumnMoved(int FromIndex, int ToIndex) {
  // Each stored row is rebuilt with its cells rotated; a row that ends up empty is dropped by
  // storeRow's size-0 case.
  for (std::size_t r = 0; r < cells_.size(); ++r) {
    if (!cells_[r]) continue;
    std::vector<CellText> cells;
    cellsOf(cells_[r], cells);
    moveEntry(cells, FromIndex, ToIndex);
    scratchSize_ = buildRow(cells, scratch_, mostRowBytes_);
    storeRow(r);
  }
  TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex) {
  // Only the row pointers rotate; the bytes stay where they lie.
  moveEntry(cells_, FromIndex, ToIndex);
  TDrawGrid::RowMoved(FromIndex, ToIndex);
}
