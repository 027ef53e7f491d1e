#include "common/controls/browse.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include <windows.h>

namespace {

const char kNoDataLine[] = "Brak funkcji danych !";
// The end of a line cut where the grid's row limit falls.
const char kCutMark[] = "[...]";

// Frame bytes of the two sets (with FullGrahics, and without it, where 0xBF and 0xB3 are letters
// and 0xE9 and 0xEE stand for them).
const unsigned char kFullSet[] = {0xDA, 0xC2, 0xBF, 0xC3, 0xC5, 0xB4, 0xC0, 0xC1, 0xD9, 0xB3, 0xC4, 0xC9, 0xCB, 0xBB,
                                  0xCC, 0xCE, 0xB9, 0xC8, 0xCA, 0xBC, 0xBA, 0xCD, 0xD5, 0xD1, 0xB8, 0xC6, 0xD8, 0xB5,
                                  0xD3, 0xD0, 0xBD, 0xC7, 0xD7, 0xB6, 0xD6, 0xD2, 0xB7, 0xD4, 0xCF, 0xBE, 0xDB, 0xDD};
const unsigned char kShortSet[] = {0xEE, 0xE9, 0xDA, 0xC2, 0xC3, 0xC5, 0xB4, 0xC0, 0xC1, 0xD9, 0xC4, 0xC9, 0xCB,
                                   0xBB, 0xCC, 0xCE, 0xC8, 0xBC, 0xBA, 0xCD, 0xD5, 0xB8, 0xD8, 0xB5, 0xD0, 0xBD,
                                   0xC7, 0xD7, 0xB6, 0xD6, 0xD2, 0xB7, 0xD4, 0xCF, 0xBE, 0xDB, 0xDD, 0xB2};

// Strokes of a frame character, keyed by the code point its byte has in the ANSI code page:
// the style of its left, right, top and bottom half (-1 none), or a block type.
struct Strokes {
  char16_t code;
  int left, right, top, bottom;
  int block;  // -1 for strokes
};
const Strokes kStrokes[] = {
    {180, 1, -1, 4, 4, -1},    {181, 6, -1, 4, 4, -1},    {182, 0, -1, 16, 16, -1},  {184, 10, -1, -1, 3, -1},
    {187, 11, -1, -1, 17, -1}, {193, 1, 1, 4, -1, -1},    {194, 1, 1, -1, 4, -1},    {196, 1, 1, -1, -1, -1},
    {199, -1, 2, 16, 16, -1},  {201, -1, 9, -1, 15, -1},  {203, 11, 9, -1, 14, -1},  {205, 10, 10, -1, -1, -1},
    {206, 6, 8, 12, 14, -1},   {211, -1, 0, 16, -1, -1},  {212, -1, 10, 5, -1, -1},  {214, -1, 0, -1, 16, -1},
    {215, 0, 2, 16, 16, -1},   {218, -1, 1, -1, 4, -1},   {233, 1, -1, -1, 4, -1},   {380, 1, -1, -1, 4, -1},
    {238, -1, -1, 4, 4, -1},   {322, -1, -1, 4, 4, -1},   {258, -1, 1, 4, 4, -1},    {261, 6, -1, 15, 17, -1},
    {262, -1, 8, 4, 4, -1},    {268, -1, 11, 17, -1, -1}, {270, 10, 10, 3, -1, -1},  {272, 1, 1, 16, -1, -1},
    {280, 9, 11, 12, -1, -1},  {282, -1, 8, 17, 15, -1},  {313, 1, 1, 4, 4, -1},     {317, 9, -1, 15, -1, -1},
    {318, 10, -1, 5, -1, -1},  {323, 10, 10, -1, 5, -1},  {327, 1, 1, -1, 16, -1},   {336, -1, 10, -1, 3, -1},
    {340, -1, 1, 4, -1, -1},   {344, 10, 10, 3, 5, -1},   {351, -1, -1, 16, 16, -1}, {366, 1, -1, 4, -1, -1},
    {733, 2, -1, 16, -1, -1},  {221, -1, -1, -1, -1, 0},  {368, -1, -1, -1, -1, 4},
};

const Strokes* strokesOf(char16_t c) {
  for (const Strokes& s : kStrokes)
    if (s.code == c) return &s;
  return nullptr;
}

int ceilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : a; }

// Whether each byte is a frame byte, for the full set (true) or the short one.
const bool* frameBytes(bool full) {
  static const auto tables = [] {
    std::array<std::array<bool, 256>, 2> t{};
    for (unsigned char c : kShortSet) t[0][c] = true;
    for (unsigned char c : kFullSet) t[1][c] = true;
    return t;
  }();
  return tables[full ? 1 : 0].data();
}

// The rows-drawn-once state, one for all browsers.
int gLastDrawnRow = -1;
int gExpectedCol = -1;

}  // namespace

MX_browse::MX_browse(TComponent* AOwner) : TStringGrid(AOwner), blockBrush_(std::make_unique<TBrush>()) {
  ColCount = 2;
  RowCount = 1;
  FixedRows = 0;
  FixedCols = 0;
  GridLineWidth = 0;
  DefaultDrawing = false;
  Options = TGridOptions();
  blockBrush_->Color = colors_[0];
  blockBrush_->Style = bsSolid;
  set_letters_dimentions();
  set_default_dimentions();
}

MX_browse::~MX_browse() = default;

void MX_browse::reset_draw_state() {
  gLastDrawnRow = -1;
  gExpectedCol = -1;
}

bool MX_browse::is_frame_char(unsigned char c) const { return frameBytes(fullGraphics_)[c]; }

void MX_browse::set_color(int index, TColor color) {
  if (index < 0 || index > 3) return;
  colors_[index] = color;
  Update();
}

void MX_browse::Update() {
  const bool active = HandleAllocated() && Focused();
  const TColor fg = colors_[active ? 2 : 0], bg = colors_[active ? 3 : 1];
  TCanvas* c = Canvas;
  if (GetColor() == bg && c->Brush->Color == bg && GetFont()->Color == fg && c->Font->Color == fg) return;
  SetColor(bg);
  c->Brush->Color = bg;
  if (GetFont()->Color != fg || c->Font->Color != fg) {
    GetFont()->Color = fg;
    c->Font->Color = fg;
    c->Pen->Color = fg;
    blockBrush_->Color = fg;
    blockBrush_->Style = bsSolid;
  }
  Invalidate();
}

void MX_browse::CreateWnd() {
  TStringGrid::CreateWnd();
  set_font(GetFont());
}

void MX_browse::set_font(TFont* font) {
  if (font != GetFont()) GetFont()->Assign(font);
  Canvas->Font->Assign(GetFont());
  set_letters_dimentions();
  reset_rows_height();
  const int widest = std::clamp(widestRow_, 0, RowCount - 1);
  reset_cols_width(AnsiString(GetCell(0, widest)), widest);
}

// Text sizes are taken with the control's font on a surface of its own, so that they can be
// measured before the window exists. The surface lives as long as the control and takes the font
// again only when the font has changed in what its sizes depend on.
TCanvas* MX_browse::measurer() {
  if (!measurer_) {
    measurer_ = std::make_unique<TBitmap>();
    measurer_->SetSize(1, 1);
  }
  TFont* mine = GetFont();
  TFont* used = measurer_->Canvas->Font;
  if (used->GetHeight() != mine->GetHeight() || !(used->GetStyle() == mine->GetStyle()) ||
      used->GetCharset() != mine->GetCharset() || used->GetPitch() != mine->GetPitch() ||
      used->GetPixelsPerInch() != mine->GetPixelsPerInch() || used->GetName() != mine->GetName()) {
    used->Assign(mine);
    fixedAdvance_ = -1;
  }
  return measurer_->Canvas;
}

TSize MX_browse::measure(const UnicodeString& text) { return measurer()->TextExtent(text); }

// A line is bytes, so it is as wide as its length times the advance when each of the 256 bytes'
// characters measures that advance alone and all of them in a row measure 256 advances.
int MX_browse::fixed_advance() {
  TCanvas* c = measurer();
  if (fixedAdvance_ >= 0) return fixedAdvance_;
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i);
  const UnicodeString chars{AnsiString(bytes)};
  const int w = c->TextExtent(u"W").cx;
  bool fixed = w > 0 && c->TextExtent(chars).cx == 256LL * w;
  for (int i = 0; fixed && i < chars.Length(); ++i)
    fixed = c->TextExtent(UnicodeString(chars.c_str() + i, 1)).cx == w;
  fixedAdvance_ = fixed ? w : 0;
  return fixedAdvance_;
}

void MX_browse::set_default_dimentions() {
  const int h = measure(u"Wy").cy;
  colWidth_ = h + 4;
  DefaultRowHeight = h + 4;
}

void MX_browse::reset_rows_height() {
  set_default_dimentions();
  for (int r = 0; r < RowCount; ++r) RowHeights[r] = DefaultRowHeight;
}

void MX_browse::set_letters_dimentions() {
  const TSize w = measure(u"W");
  charWidth_ = w.cx;
  charHeight_ = w.cy;
  TPen* pen = Canvas->Pen;
  pen->Mode = pmCopy;
  pen->Style = psSolid;
  int width = std::max(1, (charHeight_ + 7) / 15);
  if (GetFont()->GetStyle().Contains(fsBold)) width *= 2;
  pen->Width = width;
}

void MX_browse::reset_cols_width(const AnsiString& text, int row) {
  if (lineLength_ > 0) {
    if (row != 0) return;
    // Every letter as wide as "W": the line is not built to be measured.
    widen_cols(static_cast<long long>(measure(u"W").cx) * lineLength_, row);
  } else {
    const int adv = fixed_advance();
    widen_cols(adv > 0 ? static_cast<long long>(adv) * text.Length() : measure(UnicodeString(text)).cx, row);
  }
}

void MX_browse::widen_cols(long long width, int row) {
  width = std::min(width + 4, kMostLineWidth);
  if (colWidth_ <= 0) return;
  int n = ceilDiv(static_cast<int>(width), colWidth_);
  if (ColCount >= n) return;
  widestRow_ = row;
  if (n > 20) {
    colWidth_ = ceilDiv(static_cast<int>(width), 20);
    n = ceilDiv(static_cast<int>(width), colWidth_);
  }
  ColCount = n;
  DefaultColWidth = colWidth_;
}

int MX_browse::get_some_cols_width(int from, int to) const {
  int sum = 0;
  for (int c = from; c < to && c < const_cast<MX_browse*>(this)->ColCount; ++c)
    sum += const_cast<MX_browse*>(this)->ColWidths[c] + const_cast<MX_browse*>(this)->GridLineWidth;
  return sum;
}

int MX_browse::left_col_shift() const {
  auto* self = const_cast<MX_browse*>(this);
  return get_some_cols_width(self->FixedCols, self->LeftCol);
}

void MX_browse::clear() {
  // The lines shown go, those past the new counts too, so that a long one keeps no memory.
  dropTexts();
  RowCount = 1;
  ColCount = 2;
  SetCell(0, 0, UnicodeString());
  SetCell(1, 0, UnicodeString());
  widestRow_ = 0;
  unread_.assign(1, false);
  cutRows_.clear();
}

void MX_browse::prepare(void* data, int lineLength, int rowCount) {
  clear();
  lineLength_ = std::max(0, lineLength);
  data_ = data;
  RowCount = rowCount;
  // With a line length the columns follow it alone: they are set now, so that reading row 0
  // inside the first paint changes no width under it.
  if (lineLength_ > 0) {
    set_default_dimentions();
    reset_cols_width(AnsiString(), 0);
  }
  if (GetTextLine) {
    unread_.assign(static_cast<std::size_t>(RowCount), true);
  } else {
    unread_.assign(1, false);
    add_line(kNoDataLine, 0);
  }
}

void MX_browse::fill(void* data, int rowCount) {
  clear();
  lineLength_ = 0;
  data_ = data;
  if (rowCount > 0) RowCount = rowCount;
  if (!GetTextLine) {
    add_line(kNoDataLine, 0);
    RowCount = 1;
    unread_.assign(1, false);
    return;
  }
  int row = 0;
  for (;; ++row) {
    if (rowCount > 0 && row >= rowCount) break;
    AnsiString line;
    if (!GetTextLine(this, row, line, data_)) break;
    // The count doubles, so that the grid redoes its rows and scroll bars a few times, not per line.
    if (row >= RowCount)
      RowCount = static_cast<int>(std::min<long long>(INT_MAX, std::max(row + 1LL, 2LL * RowCount)));
    add_line(std::move(line), row);
  }
  RowCount = std::max(1, row);
  unread_.assign(static_cast<std::size_t>(RowCount), false);
}

void MX_browse::add_line(AnsiString text, int row) {
  if (row < 0) return;
  if (row == 0 && lineLength_ == 0) {  // with a line length prepare has set the columns
    set_default_dimentions();
    ColCount = 2;
    widestRow_ = 0;
  }
  if (row >= RowCount) RowCount = row + 1;
  if (static_cast<int>(unread_.size()) < RowCount) unread_.resize(static_cast<std::size_t>(RowCount), false);
  // Without a line length each line is measured: by its length alone in a font of one advance.
  const int adv = lineLength_ == 0 ? fixed_advance() : 0;
  if (lineLength_ == 0)
    widen_cols(adv > 0 ? static_cast<long long>(adv) * text.Length() : measure(UnicodeString(text)).cx, row);
  else if (row == 0)
    reset_cols_width(text, row);
  // A line past the row limit is cut before it is split, unless ChangeText is to see it whole:
  // the graphics, the one copy of the line, take only what is kept.
  const std::size_t length = text.str().size();
  std::size_t cut = ChangeText ? kNoCut : row_cut(length, drawFrames_ ? length : 0);
  if (cut != kNoCut) text.SetLength(static_cast<int>(std::min(cut, length)));
  AnsiString graph;
  if (drawFrames_ && !text.IsEmpty()) {
    const bool* frame = frameBytes(fullGraphics_);
    char* t = &text[1];  // the text's own bytes, changed in place
    std::string g(static_cast<std::size_t>(text.Length()), ' ');
    for (std::size_t i = 0; i < g.size(); ++i) {
      if (frame[static_cast<unsigned char>(t[i])]) {
        g[i] = t[i];
        t[i] = ' ';
      }
    }
    graph = AnsiString(std::move(g));
  }
  if (ChangeText) {
    ChangeText(this, row, text, graph);
    cut = row_cut(text.str().size(), drawFrames_ ? graph.str().size() : 0);
  }
  if (cut != kNoCut) {
    mark_cut(text, graph, cut);
    cutRows_.insert(row);
  } else {
    cutRows_.erase(row);
  }
  // Each text is made wide just before the grid takes it, and its narrow form is freed then, so
  // that a long line is held in few forms at once.
  const long long longest = std::max(text.Length(), graph.Length());
  if (lineLength_ == 0 && adv > 0) widen_cols(static_cast<long long>(adv) * longest, row);
  UnicodeString graph16, text16;
  if (drawFrames_ || (adv == 0 && !graph.IsEmpty())) graph16 = UnicodeString(graph);
  graph = AnsiString();
  const bool measured = lineLength_ == 0 && adv == 0;
  if (measured) {
    text16 = UnicodeString(text);
    text = AnsiString();
    widen_cols(std::max(measure(text16).cx, measure(graph16).cx), row);
  }
  // Column 1 holds this line's graphics or nothing: one left by an earlier line would count
  // against the row's limit.
  SetCell(1, row, drawFrames_ ? std::move(graph16) : UnicodeString());
  graph16 = UnicodeString();
  if (!measured) {
    text16 = UnicodeString(text);
    text = AnsiString();
  }
  SetCell(0, row, std::move(text16));
}

// A row's texts take at most the grid's row limit, at two bytes a character at worst. A line past
// it keeps its start: text and graphics are cut at one place n (so that the strokes stay over
// their letters, and a shorter one of the two stays whole when the other's cut makes room).
std::size_t MX_browse::row_cut(std::size_t textLength, std::size_t graphLength) const {
  const std::size_t most = mostRowBytes() / 2;
  if (textLength + graphLength <= most) return kNoCut;
  const std::size_t shorter = std::min(textLength, graphLength);
  return shorter >= most / 2 ? most / 2 : most - shorter;
}

// Cuts both at n, where they are longer; the text ends in the cut mark, with no stroke over it.
void MX_browse::mark_cut(AnsiString& text, AnsiString& graph, std::size_t n) const {
  if (text.str().size() > n) text.SetLength(static_cast<int>(n));
  const int mark = std::min(static_cast<int>(sizeof kCutMark - 1), text.Length()), at = text.Length() - mark;
  for (int i = 0; i < mark; ++i) text[at + i + 1] = kCutMark[i];
  if (!drawFrames_) return;
  if (graph.str().size() > n) graph.SetLength(static_cast<int>(n));
  for (int i = at; i < graph.Length() && i < at + mark; ++i) graph[i + 1] = ' ';
}

void MX_browse::read_line_data(int row) {
  if (is_read(row)) return;
  AnsiString line;
  if (!GetTextLine || !GetTextLine(this, row, line, data_)) line = AnsiString();
  add_line(std::move(line), row);
  unread_[static_cast<std::size_t>(row)] = false;
}

bool MX_browse::drawn_once(int col, int row) {
  if (col == LeftCol) gExpectedCol = -1;
  const bool draw = row != gLastDrawnRow || col != gExpectedCol;
  gLastDrawnRow = row;
  gExpectedCol = col + 1;
  if (colWidth_ > 0 && gExpectedCol == LeftCol + ceilDiv(ClientWidth, colWidth_)) gExpectedCol = -1;
  return draw;
}

void MX_browse::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState) {
  read_line_data(ARow);
  if (!drawn_once(ACol, ARow)) return;
  TRect r = ARect;
  r.Right = ClientWidth;
  const UnicodeString text = GetCell(0, ARow);
  prepare_draw(text, r, ACol, ARow);
  draw_text(text, r, ACol, ARow);
  if (drawFrames_) {
    const UnicodeString graph = GetCell(1, ARow);
    draw_graphics(graph, graph.Length(), r, ACol);
  }
}

void MX_browse::prepare_draw(const UnicodeString&, const TRect& rect, int, int) {
  TCanvas* c = Canvas;
  c->Brush->Style = bsSolid;
  c->Brush->Color = GetColor();
  c->FillRect(rect);
}

// The characters of a line that start at x0 + i * character width and fall, at least in part,
// between left and right: [first, end), with a character of slack on both sides.
void MX_browse::visible_chars(int x0, int left, int right, int length, int& first, int& end) const {
  const long long w = std::max(1, charWidth_);
  const long long from = (static_cast<long long>(left) - x0) / w - 1;
  const long long to = (static_cast<long long>(right) - x0 + w - 1) / w + 1;
  first = static_cast<int>(std::clamp<long long>(from, 0, length));
  end = static_cast<int>(std::clamp<long long>(to, first, length));
}

void MX_browse::draw_text(const UnicodeString& text, const TRect& rect, int col, int) {
  TCanvas* c = Canvas;
  c->Font->Assign(GetFont());
  HDC dc = c->Handle;
  SetBkMode(dc, TRANSPARENT);
  RECT clip{rect.Left, rect.Top, rect.Right, rect.Bottom};
  // Every character is as wide as "W": only the ones in the rectangle are handed on.
  const int x0 = rect.Left - left_move(col) + 2;
  int first, end;
  visible_chars(x0, rect.Left, rect.Right, text.Length(), first, end);
  if (end <= first) return;
  ExtTextOutW(dc, x0 + first * charWidth_, rect.Top + 2, ETO_CLIPPED, &clip, text.c_str() + first,
              static_cast<UINT>(end - first), nullptr);
}

void MX_browse::draw_graphics(const UnicodeString& graph, int length, const TRect& rect, int col) {
  TCanvas* c = Canvas;
  c->Pen->Color = GetFont()->Color;
  int first, end;
  visible_chars(rect.Left - left_move(col), rect.Left, rect.Right, std::min(length, graph.Length()), first, end);
  for (int i = first; i < end; ++i) {
    const char16_t ch = graph.c_str()[i];
    if (ch == u' ') continue;
    const int x = rect.Left + i * charWidth_ - left_move(col);
    draw_char(ch, TRect(x, rect.Top, x + charWidth_ - 1, rect.Top + charHeight_ + 3));
  }
}

void MX_browse::draw_char(char16_t ch, const TRect& cell) {
  const Strokes* s = strokesOf(ch);
  if (!s) return;
  if (s->block >= 0) return draw_rect(cell, s->block);
  if (s->left >= 0) draw_line(cell, 0x21, 0x22, s->left);
  if (s->right >= 0) draw_line(cell, 0x24, 0x22, s->right);
  if (s->top >= 0) draw_line(cell, 0x12, 0x22, s->top);
  if (s->bottom >= 0) draw_line(cell, 0x42, 0x22, s->bottom);
}

namespace {
TPoint pointOf(const TRect& r, int code) {
  TPoint p;
  switch (code & 7) {
    case 1: p.X = r.Left; break;
    case 2: p.X = (r.Left + r.Right + 1) / 2; break;
    default: p.X = r.Right; break;
  }
  switch (code & 0x70) {
    case 0x10: p.Y = r.Top; break;
    case 0x20: p.Y = (r.Top + r.Bottom + 1) / 2; break;
    default: p.Y = r.Bottom; break;
  }
  return p;
}
int sign(int v) { return (v > 0) - (v < 0); }
}  // namespace

void MX_browse::draw_line(const TRect& rect, int from, int to, int type) {
  TCanvas* c = Canvas;
  const int w = c->Pen->Width;
  const TPoint a = pointOf(rect, from), b = pointOf(rect, to);
  auto line = [&](TPoint p, TPoint q) {
    if (w == 1) {  // LineTo leaves out its last pixel
      q.X += sign(q.X - p.X);
      q.Y += sign(q.Y - p.Y);
    }
    c->MoveTo(p.X, p.Y);
    c->LineTo(q.X, q.Y);
  };
  if (type >= 0 && type <= 2) {
    line(a, TPoint(b.X + w * (type - 1), b.Y));
  } else if (type >= 3 && type <= 5) {
    line(a, TPoint(b.X, b.Y + w * (type - 4)));
  } else if (type == 6 || type == 8) {
    const int dx = w * (type - 7);
    line(TPoint(a.X, a.Y - w), TPoint(b.X + dx, b.Y - w));
    line(TPoint(a.X, a.Y + w), TPoint(b.X + dx, b.Y + w));
  } else if (type >= 9 && type <= 11) {
    const int dx = w * (type - 10);
    line(TPoint(a.X, a.Y - w), TPoint(b.X + dx, b.Y - w));
    line(TPoint(a.X, a.Y + w), TPoint(b.X - dx, b.Y + w));
  } else if (type == 12 || type == 14) {
    const int dy = w * (type - 13);
    line(TPoint(a.X - w, a.Y), TPoint(b.X - w, b.Y + dy));
    line(TPoint(a.X + w, a.Y), TPoint(b.X + w, b.Y + dy));
  } else if (type >= 15 && type <= 17) {
    const int dy = w * (type - 16);
    line(TPoint(a.X - w, a.Y), TPoint(b.X - w, b.Y + dy));
    line(TPoint(a.X + w, a.Y), TPoint(b.X + w, b.Y - dy));
  }
}

void MX_browse::draw_rect(const TRect& rect, int type) {
  TRect r = rect;
  const int mx = (rect.Left + rect.Right + 1) / 2, my = (rect.Top + rect.Bottom + 1) / 2;
  switch (type) {
    case 0: r.Right = mx; break;
    case 1: r.Left = mx; break;
    case 2: r.Bottom = my; break;
    case 3: r.Top = my; break;
    default: break;
  }
  TCanvas* c = Canvas;
  c->Brush->Assign(blockBrush_.get());
  c->FillRect(r);
}

void MX_browse::DoEnter() {
  Update();
  TStringGrid::DoEnter();
}

void MX_browse::DoExit() {
  Update();
  TStringGrid::DoExit();
}

void MX_browse::KeyDown(WORD& Key, TShiftState Shift) {
  if (Row != TopRow) Row = TopRow;
  switch (Key) {
    case VK_UP:
    case VK_DOWN:
      Shift << ssCtrl;
      break;
    case VK_PRIOR:
    case VK_NEXT:
      Shift >> ssCtrl;
      break;
    case VK_RIGHT:
      if (get_some_cols_width(LeftCol, ColCount) > ClientWidth) {
        const int next = LeftCol + 1;
        LeftCol = next;
        Col = LeftCol;
      }
      Key = 0;
      break;
    case VK_LEFT:
      if (LeftCol > 0) {
        const int prev = LeftCol - 1;
        LeftCol = prev;
        Col = LeftCol;
      }
      Key = 0;
      break;
    default: break;
  }
  if (Key != 0) TStringGrid::KeyDown(Key, Shift);
}
