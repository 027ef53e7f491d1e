/*
 * Shared font slots, style rows and one hint window are created by the first grid constructed and
 * freed by the last one destroyed, counted in m_ref_count. Each grid points its own fonts and
 * elements at the shared ones unless it already has its own. A left click on a header cell flips
 * or sets the sort column and records this grid and the column id in statics, which the static
 * comparator reads, so sort must run before any comparison. Mouse moves go through updateHint,
 * which fills the cell data, measures the text and shows or hides the shared hint window.
 */
#include "common/controls/common_grid.h"

#include <algorithm>
#include <climits>

#include <Forms.hpp>

TEXT_ELEM* MX_common_grid::DefElems = nullptr;
MX_FONT* MX_common_grid::DefFonts = nullptr;
MX_HintWindow* MX_common_grid::m_hint = nullptr;
int MX_common_grid::m_ref_count = 0;
MX_common_grid* MX_common_grid::m_sort_grid = nullptr;
// -1 until a grid records a sort column.
int MX_common_grid::m_sort_col_id = -1;

// --- the hint window -------------------------------------------------------------------------
MX_HintWindow::MX_HintWindow(TComponent* AOwner) : THintWindow(AOwner) {
  Color = clWhite;
  DoubleBuffered = true;
}

void MX_HintWindow::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  // Without the window border, Paint draws the frame itself with the canvas pen.
  Params.Style &= ~WS_BORDER;
}

void MX_HintWindow::showAt(const TRect& r, const UnicodeString& text) {
  shownRect = r;
  shownText = text;
  ActivateHint(r, text);
}

void MX_HintWindow::hide() {
  // The text is cleared even when the window was already hidden.
  if (Visible) Hide();
  shownText = UnicodeString();
}

void MX_HintWindow::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  c->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
  RECT tr{r.Left, r.Top, r.Right, r.Bottom};
  // Rectangle has already filled the background with the brush, so the text is drawn without
  // painting over it again.
  c->Brush->Style = bsClear;
  UnicodeString text = Caption;
  // Wrapped text starts at the top left and breaks at words; other text is one line centred both
  // ways.
  UINT format = wrapped ? DT_EDITCONTROL | DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER | DT_CENTER;
  DrawTextW(c->Handle, text.c_str(), text.Length(), &tr, format);
}

// --- shared objects --------------------------------------------------------------------------
void MX_common_grid::SetMxFont(MX_FONT* slots, const FONTS_ELEM& row, int index) {
  auto* f = new TFont;
  f->Name = UnicodeString(row.face);
  f->Size = row.size;
  f->Charset = row.charset;
  f->Pitch = row.pitch == 2 ? fpFixed : fpDefault;
  TFontStyles st;
  // The style is a bit set, e.g. style 5 gives bold and underline; pitch 2 gives a fixed pitch.
  if (row.style & 1) st << fsBold;
  if (row.style & 2) st << fsItalic;
  if (row.style & 4) st << fsUnderline;
  if (row.style & 8) st << fsStrikeOut;
  f->Style = st;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The height and average character width are measured by selecting the font into a memory DC
  // made for the screen; the old object goes back before the DC is deleted.
  HGDIOBJ old = SelectObject(dc, f->Handle);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  slots[index] = MX_FONT{f, static_cast<int>(tm.tmHeight), static_cast<int>(tm.tmAveCharWidth)};
}

MX_common_grid::MX_common_grid(TComponent* AOwner) : MX_column_grid(AOwner) {
  // Only the first constructor sees a count of 0 and builds the 20 style rows, 12 font slots and
  // the hint window.
  if (m_ref_count++ == 0) {
    DefElems = new TEXT_ELEM[20];
    std::copy(defaultTextElems, defaultTextElems + 20, DefElems);
    DefFonts = new MX_FONT[12];
    for (int i = 0; i < 12; ++i) SetMxFont(DefFonts, defaultFontElems[i], i);
    m_hint = new MX_HintWindow(nullptr);
  }
  if (!elems_) elems_ = DefElems;
  if (!fonts_) fonts_ = DefFonts;
}

MX_common_grid::~MX_common_grid() {
  // The comparator must not reach a destroyed grid.
  if (m_sort_grid == this) m_sort_grid = nullptr;
  // The pointers to the shared arrays are dropped so this grid no longer refers to them once the
  // last grid frees them below.
  if (fonts_ == DefFonts) fonts_ = nullptr;
  if (elems_ == DefElems) elems_ = nullptr;
  if (--m_ref_count == 0) {
    // Each of the 12 shared TFont objects is freed before the array holding them.
    for (int i = 0; i < 12; ++i) delete DefFonts[i].font;
    delete[] DefFonts;
    delete[] DefElems;
    delete m_hint;
    DefFonts = nullptr;
    DefElems = nullptr;
    m_hint = nullptr;
  }
}

// --- rows ------------------------------------------------------------------------------------
void* MX_common_grid::getItem(int row) const {
  // Rows outside the items give null, e.g. row -1 or row equal to the item count.
  return row >= 0 && row < static_cast<int>(items_.size()) ? items_[row] : nullptr;
}

int MX_common_grid::countGridRows() { return GetRowCount(); }

void MX_common_grid::ForceRedraw(bool update) {
  bool could = CanRepaint();
  DenyRepaint();
  DontUpdateView();
  int n = countGridRows();
  int fixed = GetFixedRows();
  // At least one row beyond the fixed rows is kept: with 1 fixed row, n 1 or 0 gives 2 rows and n
  // 5 gives 5.
  SetRowCount(n == fixed ? n + 1 : std::max(n, fixed + 1));
  if (GetRow() >= GetRowCount() || GetRow() >= n) {
    // A current row past the data moves to the last data row, e.g. row 7 with n 5 goes to 4; with
    // only fixed rows it goes to row n, the empty row.
    int last = n == fixed ? n : n - 1;
    if (last >= fixed && last < GetRowCount() && last != GetRow()) SetRow(last);
  }
  if (update) UpdateView();
  // Repainting is allowed again only when it was allowed before.
  if (could) AllowRepaint();
}

bool MX_common_grid::initCellDrawing(int col, int row, const TRect& rect, TGridDrawState state) {
  if (!MX_column_grid::initCellDrawing(col, row, rect, state)) return false;
  // Rows beyond the items leave cell_.item as the base set it.
  if (row >= 0 && row < static_cast<int>(items_.size())) cell_.item = items_[row];
  return true;
}

bool MX_common_grid::initCellSelecting(int col, int row) {
  MX_column_grid::initCellSelecting(col, row);
  select_.newItem = getItem(row);
  // The base result is ignored: selection always goes on.
  return true;
}

// --- sorting ---------------------------------------------------------------------------------
void MX_common_grid::sort(int colId) {
  int g = get_col_nr(colId);
  // A click on the current sort column flips the direction; another column becomes the sort
  // column.
  if (g == getSortColNumber()) setSortColType(getSortColType() == sctDown ? sctUp : sctDown);
  else setSortColNumber(g);
  sort();
}

void MX_common_grid::sort() {
  m_sort_grid = this;
  m_sort_col_id = getSortColId();
}

int MX_common_grid::sort_col_proc(const void* a, const void* b) {
  MX_common_grid* g = m_sort_grid;
  if (!g || !g->OnSortCol) return 0;
  int r = g->OnSortCol(g, m_sort_col_id, *static_cast<void* const*>(a), *static_cast<void* const*>(b));
  // The handler's order is reversed for sctUp, e.g. 1 becomes -1; without a grid or handler every
  // pair compares equal.
  return g->getSortColType() == sctUp ? -r : r;
}

// --- mouse and hints -------------------------------------------------------------------------
void MX_common_grid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (m_hint) m_hint->hide();
  MX_column_grid::MouseDown(Button, Shift, X, Y);
  if (!OnSortCol || Button != mbLeft || getIsMenuButtonDown()) return;
  TGridCoord c = MouseCoord(X, Y);
  if (c.X < 0 || c.Y < 0 || c.Y >= GetFixedRows()) return;
  if (options_.Contains(goColSizing)) {
    TRect r = CellRect(c.X, c.Y);
    // With column sizing, a click within 4 pixels of an edge belongs to resizing: a cell from 100
    // to 180 clicked at 178 does not sort.
    if (X - r.Left < 4 || r.Right - X < 4) return;
  }
  int id = get_col_id(c.X);
  if (OnCanSortCol && !OnCanSortCol(this, id)) return;
  // Repainting is denied while sorting and the grid is then redrawn once.
  DenyRepaint();
  sort(id);
  AllowRepaint();
  ForceRedraw(true);
}

void MX_common_grid::MouseMove(TShiftState Shift, int X, int Y) {
  updateHint(X, Y);
  MX_column_grid::MouseMove(Shift, X, Y);
}

void MX_common_grid::updateHint(int x, int y) {
  if (!m_hint) return;
  TGridCoord c = MouseCoord(x, y);
  bool wanted = false;
  // A header cell hints when its handler shortens its text with an ellipsis.
  const bool header = c.X > 0 && c.Y >= 0 && c.Y < GetFixedRows() && c.Y < GetRowCount();
  if (header) {
    wanted = true;
  } else if (c.X > 0 && c.Y >= GetFixedRows() && c.Y < GetRowCount()) {
    if (getOneLineList() && !getActiveEditor()) wanted = true;
    else if (isInitialized())
      if (MX_column* col = Columns()->item(get_col_id(c.X))) wanted = col->Hint;
  } else if (c.X == 0 && GetFixedCols() == 0 && c.Y >= GetFixedRows() && c.Y < GetRowCount() && isInitialized()) {
    // A first column that is no fixed column hints as its description says.
    if (MX_column* col = Columns()->item(get_col_id(0))) wanted = col->Hint;
  }
  if (!wanted) {
    m_hint->hide();
    return;
  }
  TRect cellRect = CellRect(c.X, c.Y);
  // getCellData fills cell_ and textRect_, which the rest of this method reads.
  if (!getCellData(c.X, c.Y, cellRect, nullptr, false)) return;
  if (OnCellTextRect) OnCellTextRect(this, textRect_, cell_);
  // Hint text of its own counts only when it differs from the cell text; such a hint is shown even
  // when the text fits.
  const bool own = !cell_.hintText.IsEmpty() && cell_.hintText != cell_.text;
  const UnicodeString& text = own ? cell_.hintText : cell_.text;
  if (text.IsEmpty() || (header && !own && !cell_.hasTextFormat(DT_END_ELLIPSIS))) {
    m_hint->hide();
    return;
  }
  MX_FONT* f = getMxFont(cell_.textElem.fontIndex);
  m_hint->Font->Assign(f->font);
  TCanvas* canvas = bitmap->Canvas;
  canvas->Font->Assign(f->font);
  RECT m{0, 0, 0, 0};
  DrawTextW(canvas->Handle, text.c_str(), text.Length(), &m, DT_EDITCONTROL | DT_CALCRECT | DT_SINGLELINE);
  int width = m.right - m.left;
  // Cell text that fits hides the hint: a text rectangle 100 by 20 gives a limit of 96, so a width
  // of 90 shows nothing.
  if (!own && width < textRect_.Width() - textRect_.Height() / 5) {
    m_hint->hide();
    return;
  }
  TPoint origin = ClientToScreen(TPoint(cellRect.Left + textRect_.Left, cellRect.Top + textRect_.Top));
  TPoint bottom = ClientToScreen(TPoint(0, cellRect.Bottom));
  // The hint starts one pixel left of and above the text, is 6 pixels wider than it and ends 3
  // pixels above the cell bottom.
  TRect r(origin.X - 1, origin.Y - 1, origin.X + width + 6, bottom.Y - 3);
  int screen = Screen->Width;
  if (r.Width() > screen) {
    // Text wider than the screen spans it from 1 to width − 1, word-wrapped to a measured height
    // plus 2.
    r.Left = 1;
    r.Right = screen - 1;
    RECT w{0, 0, r.Width(), 0};
    DrawTextW(canvas->Handle, text.c_str(), text.Length(), &w, DT_EDITCONTROL | DT_CALCRECT | DT_WORDBREAK);
    // No taller than the screen: a very long text shows what the screen holds.
    r.Bottom = r.Top + std::min(static_cast<int>(w.bottom - w.top) + 2, Screen->GetHeight());
    m_hint->wrapped = true;
  } else {
    m_hint->wrapped = false;
  }
  m_hint->showAt(r, text);
}

void MX_common_grid::WndProc(TMessage& m) {
  // The hint is hidden when the grid loses focus.
  if (m.Msg == WM_KILLFOCUS && m_hint) m_hint->hide();
  // The posted request carries the row's item as it was; the rows may have been recounted since
  // (and the item freed), so the item is taken again from the row as it is now.
  if (m.Msg == MessageCustomEditor) editorCell_.item = getItem(editorCell_.row);
  MX_column_grid::WndProc(m);
}
