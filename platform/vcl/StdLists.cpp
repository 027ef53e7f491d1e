// Memos, list boxes and combo boxes of the standard controls.
#include <algorithm>

#include "Clipbrd.hpp"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "stdctrls_draw.h"
#include "StdCtrls.hpp"
#include "vclsim.h"

namespace {
using stdctrls::DCCanvas;

// Splits only at CR LF pairs; a lone CR or LF stays inside its line. The result always has at
// least one entry: "" gives one empty line, and "a\r\n" gives "a" plus an empty last line.
std::vector<UnicodeString> splitLines(const UnicodeString& text) {
  std::vector<UnicodeString> out;
  std::u16string cur;
  const std::u16string& t = text.str();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
      out.emplace_back(cur);
      cur.clear();
      ++i;
    } else {
      cur += t[i];
    }
  }
  out.emplace_back(cur);
  return out;
}

// Inverse of splitLines: CR LF goes between entries but not after the last, so {"a","b"} becomes
// "a\r\nb".
UnicodeString joinLines(const std::vector<UnicodeString>& l) {
  std::u16string t;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i) t += u"\r\n";
    t += l[i].str();
  }
  return UnicodeString(t);
}

// Lower-cases one code unit by wrapping it in a one-character UnicodeString, so it follows
// whatever LowerCase does for that character.
char16_t lowerChar(char16_t c) { return UnicodeString(std::u16string(1, c)).LowerCase().str()[0]; }

// Case-insensitive prefix test, one code unit at a time; a prefix longer than s fails at once, and
// an empty prefix matches any string.
bool startsWithNoCase(const UnicodeString& s, const std::u16string& prefix) {
  if (static_cast<std::size_t>(s.Length()) < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lowerChar(s.str()[i]) != lowerChar(prefix[i])) return false;
  return true;
}

// Paints an item's background in the highlight colour when selected, else in the given back
// colour; callers then switch the brush to clear so the text does not repaint it.
void fillItem(TCanvas* c, const TRect& r, bool selected, TColor back) {
  c->Brush->Style = bsSolid;
  c->Brush->Color = selected ? clHighlight : back;
  c->FillRect(r);
}
}  // namespace

// --- TMemoStrings ----------------------------------------------------------------------------
std::vector<UnicodeString> TMemoStrings::lines() const {
  // The memo's text is the only storage: every call re-splits it, so each read or write of a line
  // costs a pass over the whole text.
  UnicodeString t = memo_->GetText();
  // An empty memo has no lines rather than one empty line, so Count is 0 for "" while "a\r\n"
  // counts 2.
  if (t.IsEmpty()) return {};
  return splitLines(t);
}

// Each of Put, Insert and Delete reads lines(), edits the vector, then writes the whole text back
// here.
void TMemoStrings::setLines(const std::vector<UnicodeString>& l) { memo_->SetText(joinLines(l)); }

int TMemoStrings::GetCount() const { return static_cast<int>(lines().size()); }

UnicodeString TMemoStrings::Get(int Index) const {
  auto l = lines();
  // Only indices 0..Count-1 pass; anything else throws rather than clamping.
  if (Index < 0 || Index >= static_cast<int>(l.size()))
    throw EStringListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return l[static_cast<std::size_t>(Index)];
}

void TMemoStrings::Put(int Index, const UnicodeString& S) {
  auto l = lines();
  if (Index < 0 || Index >= static_cast<int>(l.size()))
    throw EStringListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  l[static_cast<std::size_t>(Index)] = S;
  setLines(l);
}

void TMemoStrings::Insert(int Index, const UnicodeString& S) {
  auto l = lines();
  // Insert also accepts Index == Count, which appends; on an empty memo only 0 passes.
  if (Index < 0 || Index > static_cast<int>(l.size()))
    throw EStringListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  l.insert(l.begin() + Index, S);
  setLines(l);
}

void TMemoStrings::Delete(int Index) {
  auto l = lines();
  if (Index < 0 || Index >= static_cast<int>(l.size()))
    throw EStringListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  l.erase(l.begin() + Index);
  setLines(l);
}

void TMemoStrings::Clear() { memo_->SetText(UnicodeString()); }

// Adds a trailing CR LF to non-empty text, because the memo stores none after its last line:
// "a\r\nb" reads as "a\r\nb\r\n".
UnicodeString TMemoStrings::GetText() const {
  UnicodeString t = memo_->GetText();
  return t.IsEmpty() ? t : t + u"\r\n";
}

void TMemoStrings::SetText(const UnicodeString& Value) {
  std::u16string t = Value.str();
  // Drops exactly one trailing CR LF, undoing GetText: "a\r\n" stores "a", while "a\r\n\r\n"
  // stores "a\r\n" and keeps an empty last line.
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, u"\r\n") == 0) t.resize(t.size() - 2);
  memo_->SetText(UnicodeString(t));
}

// --- TCustomMemo -----------------------------------------------------------------------------
TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner), lines_(new TMemoStrings(this)) {
  width_ = 185;
  height_ = 89;
}

TCustomMemo::~TCustomMemo() { delete lines_; }

void TCustomMemo::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  // Multi-line is always set; return handling and right or centred alignment come from fields read
  // when the window is created.
  p.Style |= ES_MULTILINE;
  if (wantReturns_) p.Style |= ES_WANTRETURN;
  if (alignment_ == taRightJustify) p.Style |= ES_RIGHT;
  if (alignment_ == taCenter) p.Style |= ES_CENTER;
}

LRESULT TCustomMemo::DialogCode() const {
  // Tells dialog handling which keys the memo keeps: arrows and characters always, every key
  // (Enter and Escape included) only with wantReturns_, and Tab only with wantTabs_.
  LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
  if (wantReturns_) code |= DLGC_WANTALLKEYS;
  if (wantTabs_) code |= DLGC_WANTTAB;
  return code;
}

void TCustomMemo::lineOf(int index, int& line, int& column) const {
  const std::u16string t = GetTextValue().str();
  line = 0;
  int start = 0;
  for (int i = 0; i < index && i < static_cast<int>(t.size()); ++i) {
    if (t[static_cast<std::size_t>(i)] == u'\n') {
      ++line;
      start = i + 1;
    }
  }
  column = index - start;
}

// Reverse of lineOf: adds each earlier line's length plus 2 for its CR LF, then the column, both
// clamped. In "ab\r\ncde", indexOf(1, 9) gives 4 + 3 = 7 and indexOf(5, 0) gives 4. splitLines
// never returns an empty vector, so the clamp range is valid.
int TCustomMemo::indexOf(int line, int column) const {
  auto l = splitLines(GetTextValue());
  line = std::clamp(line, 0, static_cast<int>(l.size()) - 1);
  int index = 0;
  for (int i = 0; i < line; ++i) index += l[static_cast<std::size_t>(i)].Length() + 2;
  return index + std::clamp(column, 0, l[static_cast<std::size_t>(line)].Length());
}

void TCustomMemo::NativeKeyDown(WORD& Key, TShiftState Shift) {
  bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
  int line = 0, col = 0;
  // Line and column are read once before the key is handled; Up and Down reuse that column, so it
  // carries across lines and is clamped on shorter ones.
  lineOf(GetCaretPos(), line, col);
  auto lines = splitLines(GetTextValue());
  switch (Key) {
    case VK_UP:
      // On the first line Up does nothing; Shift extends the selection instead of collapsing it.
      if (line > 0) moveCaret(indexOf(line - 1, col), shift);
      return;
    case VK_DOWN:
      if (line + 1 < static_cast<int>(lines.size())) moveCaret(indexOf(line + 1, col), shift);
      return;
    case VK_HOME:
      // Ctrl+Home goes to the start of the text, plain Home to the start of the caret line.
      moveCaret(ctrl ? 0 : indexOf(line, 0), shift);
      return;
    case VK_END:
      // Ctrl+End goes to the end of the text, plain End to the end of the caret line.
      moveCaret(ctrl ? GetTextValue().Length() : indexOf(line, lines[static_cast<std::size_t>(line)].Length()), shift);
      return;
    case VK_LEFT:
    case VK_RIGHT: {
      // A line break is one step for the caret.
      TCustomEdit::NativeKeyDown(Key, Shift);
      // The base edit steps one code unit; a caret landing between CR and LF is moved on in the
      // key's direction. From offset 1 in "a\r\nb", Right lands on 2 and is carried to 3.
      const std::u16string t = GetTextValue().str();
      int c = GetCaretPos();
      if (c > 0 && c < static_cast<int>(t.size()) && t[static_cast<std::size_t>(c - 1)] == u'\r' &&
          t[static_cast<std::size_t>(c)] == u'\n')
        moveCaret(Key == VK_LEFT ? c - 1 : c + 1, shift);
      return;
    }
    default:
      TCustomEdit::NativeKeyDown(Key, Shift);
  }
}

void TCustomMemo::NativeChar(char16_t& Key) {
  if (Key == VK_RETURN) {
    // With wantReturns_ off, Enter still inserts a break while Ctrl is down (the high bit of
    // GetKeyState); a read-only memo never inserts one.
    if (readOnly_ || (!wantReturns_ && !(GetKeyState(VK_CONTROL) & 0x8000))) return;
    replaceSelection(u"\r\n");
    return;
  }
  // Character 10 inserts a full CR LF, not a bare LF, so the text holds only CR LF breaks.
  if (Key == 10) {  // Ctrl+Enter gives a line feed
    if (!readOnly_) replaceSelection(u"\r\n");
    return;
  }
  if (Key == VK_TAB) {
    // Tab is swallowed when wantTabs_ is off or the memo is read-only.
    if (wantTabs_ && !readOnly_) replaceSelection(u"\t");
    return;
  }
  // Backspace with no selection just after a CR LF selects both units and removes them together:
  // caret 3 in "a\r\nb" gives "ab".
  if (Key == VK_BACK && selLength_ == 0 && selStart_ >= 2) {
    const std::u16string t = GetTextValue().str();
    if (t[static_cast<std::size_t>(selStart_ - 1)] == u'\n' && t[static_cast<std::size_t>(selStart_ - 2)] == u'\r') {
      if (readOnly_) return;
      selStart_ -= 2;
      selLength_ = 2;
      replaceSelection(UnicodeString());
      return;
    }
  }
  TCustomEdit::NativeChar(Key);
}

void TCustomMemo::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case EM_GETLINECOUNT:
      // Counts breaks plus one, so an empty memo reports one line here even though Lines->Count is
      // 0.
      m.Result = static_cast<LRESULT>(splitLines(GetTextValue()).size());
      return;
    case EM_LINEFROMCHAR: {
      int line = 0, col = 0;
      // A negative wParam, read as signed, asks for the caret's line.
      lineOf(static_cast<LONG>(m.WParam) < 0 ? GetCaretPos() : static_cast<int>(m.WParam), line, col);
      m.Result = line;
      return;
    }
    case EM_LINEINDEX: {
      int line = 0, col = 0;
      if (static_cast<LONG>(m.WParam) < 0) lineOf(GetCaretPos(), line, col);
      else line = static_cast<int>(m.WParam);
      // A line past the last gives -1; otherwise the offset of its first character.
      m.Result = line < static_cast<int>(splitLines(GetTextValue()).size()) ? indexOf(line, 0) : -1;
      return;
    }
    default:
      TCustomEdit::Dispatch(m);
  }
}

void TCustomMemo::PaintWindow(HDC DC) {
  DCCanvas d(DC);
  TCanvas* c = &d.canvas;
  TRect r = formatRect();
  c->Font->Assign(font_);
  TColor textColor = GetEnabled() ? font_->Color.get() : clGrayText;
  // Line height from the font; line i is drawn at r.Top plus i times th.
  int th = c->TextHeight(u"Wy");
  auto lines = splitLines(GetTextValue());
  // Selection bounds as text offsets; each line receives them shifted by its own start offset, so
  // values below 0 or past its length mean the selection starts before or ends after that line.
  int a = GetSelStart(), b = GetSelStart() + GetSelLength();
  int caretLine = 0, caretCol = 0;
  lineOf(GetCaretPos(), caretLine, caretCol);
  bool focused = Focused();
  // The DC is saved and clipped to the format rect, then restored after the loop.
  int saved = SaveDC(DC);
  IntersectClipRect(DC, r.Left, r.Top, r.Right, r.Bottom);
  int index = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int y = r.Top + static_cast<int>(i) * th;
    // Lines starting at or below the rect's bottom are not drawn.
    if (y >= r.Bottom) break;
    const UnicodeString& line = lines[i];
    int w = c->TextWidth(line);
    // Right alignment leaves one pixel at the edge; centring splits the spare width, which is
    // negative for a line wider than the rect.
    int x = alignment_ == taRightJustify ? r.Right - w - 1 : alignment_ == taCenter ? r.Left + (r.Width() - w) / 2 : r.Left;
    // Only the caret line of a focused memo gets a caret column; every other line passes -1.
    bool here = focused && static_cast<int>(i) == caretLine;
    stdctrls::drawEditLine(c, x, y, th, line, a - index, b - index, here ? caretCol : -1, focused || !hideSelection_, here,
                           textColor);
    // Moves the running offset past this line and its CR LF, the same arithmetic as indexOf.
    index += line.Length() + 2;
  }
  RestoreDC(DC, saved);
}

// --- TListBoxStrings -------------------------------------------------------------------------
void TListBoxStrings::Changed() {
  // The base change handling runs first, then the owner's callback if one was given.
  TStringList::Changed();
  if (changed_) changed_();
}

// --- TCustomListBox --------------------------------------------------------------------------
TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(new TListBoxStrings([this] {
        // Runs after every change to the items: a selection past the new end is dropped, the top
        // row is pulled back so the last page stays full, and the bar and picture are refreshed.
        if (itemIndex_ >= GetCount()) itemIndex_ = -1;
        topIndex_ = std::min(topIndex_, maxTopIndex());
        updateScrollBar();
        Invalidate();
      })),
      canvas_(new TCanvas) {
  width_ = 121;
  height_ = 97;
  tabStop_ = true;
  color_ = clWindow;
}

TCustomListBox::~TCustomListBox() {
  delete items_;
  delete canvas_;
}

// Border width per side: 2 pixels for a 3D single border, 1 for a flat one, 0 with none.
int TCustomListBox::NonClientWidth() const {
  if (borderStyle_ != bsSingle) return 0;
  return ctl3D_ ? 2 : 1;
}

TRect TCustomListBox::GetClientRect() const {
  TRect r = TWinControl::GetClientRect();
  // The control draws its own bar at the right edge, so the items lose its width while vertBar_ is
  // set; barTrack places the bar in that strip.
  if (vertBar_) r.Right = std::max(0, r.Right - GetSystemMetrics(SM_CXVSCROLL));
  return r;
}

void TCustomListBox::SetItemHeight(int v) {
  if (v <= 0) return;
  itemHeight_ = v;
  updateScrollBar();
  Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (style_ == v) return;
  style_ = v;
  // The window is recreated so CreateParams, and with it createdStyle_, follow the new style.
  RecreateWnd();
  Invalidate();
}

void TCustomListBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style |= WS_VSCROLL | LBS_NOTIFY;
  switch (style_) {
    case lbStandard: p.Style |= LBS_HASSTRINGS; break;
    case lbOwnerDrawFixed: p.Style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS; break;
    case lbOwnerDrawVariable: p.Style |= LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS; break;
    // Virtual styles keep no strings in the window: LBS_NODATA without LBS_HASSTRINGS, fixed
    // owner-draw for both.
    case lbVirtual: p.Style |= LBS_NODATA | LBS_OWNERDRAWFIXED; break;
    case lbVirtualOwnerDraw: p.Style |= LBS_NODATA | LBS_OWNERDRAWFIXED; break;
  }
  if (items_->Sorted) p.Style |= LBS_SORT;
}

void TCustomListBox::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // Keeps the style the window was actually created with; itemHeightOf tests this, not style_, so
  // a style change counts only after RecreateWnd.
  createdStyle_ = p.Style;
  TWinControl::CreateWnd();
  updateScrollBar();
}

// A virtual list's count comes from LB_SETCOUNT, otherwise from the strings.
int TCustomListBox::GetCount() const { return isVirtual() ? count_ : items_->Count; }

void TCustomListBox::SetItemIndex(int v) {
  // Any out-of-range value, such as -2 or Count, deselects instead of failing.
  if (v < -1 || v >= GetCount()) v = -1;
  if (itemIndex_ == v) return;
  itemIndex_ = v;
  if (v >= 0) ensureVisible(v);
  updateScrollBar();
  Invalidate();
}

void TCustomListBox::SetTopIndex(int v) {
  // Clamped to 0..maxTopIndex, so the list never scrolls past a full last page.
  v = std::clamp(v, 0, maxTopIndex());
  if (topIndex_ == v) return;
  topIndex_ = v;
  updateScrollBar();
  Invalidate();
}

// Finds the highest top row that still fills the client area by walking back from the end and
// adding heights until they overflow. With 10 rows of 16 pixels and 50 pixels of room, rows 9, 8
// and 7 fit (48 pixels) and the next breaks, giving 7. An empty list gives 0.
int TCustomListBox::maxTopIndex() {
  const int n = GetCount(), room = GetClientRect().Height();
  int top = n, used = 0;
  while (top > 0) {
    used += itemHeightOf(top - 1);
    if (used > room) break;
    --top;
  }
  return std::clamp(top, 0, std::max(0, n - 1));
}

void TCustomListBox::updateScrollBar() {
  // A bar is needed when scrolled or when not every item fits. Because vertBar_ narrows
  // GetClientRect, maxTopIndex depends on whether the bar is already shown.
  const bool bar = topIndex_ > 0 || maxTopIndex() > 0;
  if (bar != vertBar_) {
    vertBar_ = bar;
    Invalidate();
  }
  // Without a window handle only the flag is updated.
  if (!handle_) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  // The range is 0..Count-1 and the position is the top row.
  si.nMax = std::max(0, GetCount() - 1);
  // A page of all the items hides the bar.
  si.nPage = static_cast<UINT>(bar ? visibleCount() : std::max(1, GetCount()));
  si.nPos = topIndex_;
  SetScrollInfo(handle_, SB_VERT, &si, FALSE);
}

// The bar's strip runs from the client rect's right edge for one bar width, full height; it is
// empty when there is no bar.
TRect TCustomListBox::barTrack() const {
  if (!vertBar_) return TRect();
  const TRect c = GetClientRect();
  return TRect(c.Right, 0, c.Right + GetSystemMetrics(SM_CXVSCROLL), c.Bottom);
}

// Thumb length is the visible share of the track, at least 8 pixels or the whole track if shorter;
// its top is the scrolled share, held inside the track. 100 items, a 200-pixel track and 10
// visible rows give size 20 and, at top row 50, top 100. Products are taken in 64 bits.
TRect TCustomListBox::barThumb() {
  const TRect track = barTrack();
  if (track.IsEmpty()) return track;
  const long long n = std::max(1, GetCount()), h = track.Height();
  const long long size = std::clamp(h * std::min<long long>(visibleCount(), n) / n, std::min(8LL, h), h);
  const long long top = std::min(h * topIndex_ / n, h - size);
  return TRect(track.Left + 2, track.Top + static_cast<int>(top), track.Right - 2, track.Top + static_cast<int>(top + size));
}

// Handles mouse messages over the self-drawn bar; true means the message is used up. While
// dragging (thumbGrip_ >= 0), every mouse message is used wherever the pointer is, as the mouse is
// captured.
bool TCustomListBox::barMouse(const TMessage& m) {
  const TPoint p(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  const TRect track = barTrack();
  if (thumbGrip_ >= 0) {
    if (m.Msg == WM_MOUSEMOVE && !track.IsEmpty()) {
      // The item at the thumb's top, to the nearest one.
      const long long at = std::max(0, p.Y - thumbGrip_ - track.Top), h = track.Height();
      // Maps the grabbed thumb's top back to a row with rounding: 101 pixels into a 200-pixel
      // track with 100 items gives (10100 + 100) / 200 = 51. SetTopIndex clamps it.
      SetTopIndex(static_cast<int>((at * GetCount() + h / 2) / h));
    } else if (m.Msg == WM_LBUTTONUP) {
      thumbGrip_ = -1;
      SetMouseCapture(false);
    }
    return true;
  }
  if (!track.Contains(p)) return false;
  if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) {
    const TRect thumb = barThumb();
    // Clicks above or below the thumb page the list; on the thumb they start a drag, remembering
    // how far below its top it was grabbed.
    if (p.Y < thumb.Top) {
      Perform(WM_VSCROLL, SB_PAGEUP, 0);
    } else if (p.Y >= thumb.Bottom) {
      Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    } else {
      thumbGrip_ = p.Y - thumb.Top;
      SetMouseCapture(true);
    }
  }
  // Over the bar, button messages are used while moves pass on to the list.
  return m.Msg != WM_MOUSEMOVE;
}

void TCustomListBox::Clear() {
  // A virtual list only holds a count, so it is reset here; a string list clears its items and
  // lets the change callback reset selection and top row.
  if (isVirtual()) {
    count_ = 0;
    itemIndex_ = -1;
    topIndex_ = 0;
    updateScrollBar();
    Invalidate();
  } else {
    items_->Clear();
  }
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// Variable-height windows ask MeasureItem for each row every time; others use itemHeight_. The
// result is at least 1, so each row advances the layout loops.
int TCustomListBox::itemHeightOf(int Index) {
  int h = itemHeight_;
  if (createdStyle_ & LBS_OWNERDRAWVARIABLE) MeasureItem(Index, h);
  return std::max(1, h);
}

// Counts whole rows that fit below the top row; a partly shown last row is not counted, and the
// result is at least 1 even when nothing fits.
int TCustomListBox::visibleCount() {
  int h = GetClientRect().Height(), n = 0, y = 0;
  for (int i = topIndex_; i < GetCount(); ++i) {
    y += itemHeightOf(i);
    if (y > h) break;
    ++n;
  }
  return std::max(1, n);
}

// Scrolls as little as needed: straight up to the row, or down one row at a time until it is among
// the whole visible rows. The loop stops once the row is at the top, so a row taller than the area
// ends up there.
void TCustomListBox::ensureVisible(int index) {
  if (index < topIndex_) {
    topIndex_ = index;
  } else {
    while (index >= topIndex_ + visibleCount() && topIndex_ < index) ++topIndex_;
  }
}

// Rows above the top row give an empty rect; rows below the client area still get one, laid out
// past its bottom.
TRect TCustomListBox::ItemRect(int Index) {
  int w = GetClientRect().Width();
  if (Index < topIndex_) return TRect(0, 0, 0, 0);
  int y = 0;
  for (int i = topIndex_; i < Index; ++i) y += itemHeightOf(i);
  return TRect(0, y, w, y + itemHeightOf(Index));
}

// Walks rows from the top row without stopping at the client bottom. Past the last row it gives -1
// when Existing is set, otherwise Count, the spot after the last item.
int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
  TRect c = GetClientRect();
  if (Pos.X < 0 || Pos.X >= c.Width() || Pos.Y < 0) return -1;
  int y = 0;
  for (int i = topIndex_; i < GetCount(); ++i) {
    int h = itemHeightOf(i);
    if (Pos.Y < y + h) return i;
    y += h;
  }
  return Existing ? -1 : GetCount();
}

// A string list reads its own strings; a virtual one asks through LB_GETTEXTLEN and LB_GETTEXT, so
// whatever answers those messages supplies the text. The buffer has room for a terminator and is
// cut to the reported length.
UnicodeString TCustomListBox::itemText(int Index) {
  if (Index < 0 || Index >= GetCount()) return UnicodeString();
  if (!isVirtual()) return items_->Strings[Index];
  LRESULT len = Perform(LB_GETTEXTLEN, static_cast<WPARAM>(Index), 0);
  if (len <= 0) return UnicodeString();
  std::u16string buf(static_cast<std::size_t>(len) + 1, u'\0');
  LRESULT got = Perform(LB_GETTEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(buf.data()));
  if (got < 0) return UnicodeString();
  buf.resize(static_cast<std::size_t>(std::min<LRESULT>(got, len)));
  return UnicodeString(buf);
}

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  // A handler draws the whole item; the default paints only the background and the text, two
  // pixels in.
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  fillItem(canvas_, Rect, State.Contains(odSelected), color_);
  canvas_->Brush->Style = bsClear;
  canvas_->Font->Color = State.Contains(odSelected) ? clHighlightText : font_->Color.get();
  canvas_->TextOut(Rect.Left + 2, Rect.Top, itemText(Index));
}

void TCustomListBox::selectByUser(int index) {
  index = std::clamp(index, 0, GetCount() - 1);
  // Selecting the row that is already selected fires no Click, so repeated keys at either end do
  // nothing.
  if (GetCount() == 0 || index == itemIndex_) return;
  SetItemIndex(index);
  Click();
}

void TCustomListBox::NativeKeyDown(WORD& Key, TShiftState) {
  int n = GetCount();
  if (n == 0) return;
  // A page is one row less than the visible rows, keeping one row in view across the jump.
  int page = std::max(1, visibleCount() - 1);
  int cur = itemIndex_;
  switch (Key) {
    // With nothing selected, Up and Page Up pick the first row, and Down from -1 also gives row 0.
    case VK_UP: selectByUser(cur < 0 ? 0 : cur - 1); break;
    case VK_DOWN: selectByUser(cur + 1); break;
    case VK_HOME: selectByUser(0); break;
    case VK_END: selectByUser(n - 1); break;
    case VK_PRIOR: selectByUser(cur < 0 ? 0 : cur - page); break;
    case VK_NEXT: selectByUser(cur + page); break;
    default: break;
  }
}

void TCustomListBox::NativeChar(char16_t& Key) {
  // Control characters and DEL do not search.
  if (Key < 32 || Key == 127) return;
  std::uint64_t now = winsim::clockMs();
  // Keys under 1000 ms apart extend the search prefix; a longer pause starts a new one. The prefix
  // is updated even when the list is empty.
  bool grow = !prefix_.empty() && now - lastCharAt_ < 1000;
  lastCharAt_ = now;
  prefix_ = grow ? prefix_ + Key : std::u16string(1, Key);
  int n = GetCount();
  if (n == 0) return;
  // A growing prefix searches from the current row, so the selection can stay put; a fresh key
  // starts after it, so pressing the same letter again moves on. With "Apple" selected and
  // "Avocado" next, a fresh "a" finds Avocado. The modulo wraps the search so each row is tried
  // once.
  int start = itemIndex_ < 0 ? 0 : (grow ? itemIndex_ : itemIndex_ + 1);
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    if (startsWithNoCase(itemText(i), prefix_)) {
      selectByUser(i);
      return;
    }
  }
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    // Existing is true, so a click below the last row changes nothing.
    int i = ItemAtPos(TPoint(X, Y), true);
    if (i >= 0) selectByUser(i);
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}

bool TCustomListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  // When a handler takes the wheel, the list does not scroll.
  if (TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // A turn the other way drops what was left of the last one.
  if (wheelRest_ != 0 && (wheelRest_ < 0) != (WheelDelta < 0)) wheelRest_ = 0;
  wheelRest_ += WheelDelta;
  const int lines = std::min(3, visibleCount());
  // Up to 3 rows per WHEEL_DELTA, fewer if fewer fit, with the remainder kept: 120 scrolls 3 rows
  // and leaves 0; two deltas of 30 give 0 rows and then 1, leaving 20. A positive delta moves the
  // top row up.
  const int scroll = wheelRest_ * lines / WHEEL_DELTA;
  wheelRest_ -= scroll * WHEEL_DELTA / lines;
  if (scroll) SetTopIndex(topIndex_ - scroll);
  return true;
}

void TCustomListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case LB_SETCOUNT:
      // LB_SETCOUNT applies only to virtual lists; string lists answer LB_ERR and keep their
      // count.
      if (!isVirtual()) {
        m.Result = LB_ERR;
        return;
      }
      // A negative count becomes 0; as in the strings' change callback, a selection past the new
      // end is dropped and the top row pulled back.
      count_ = std::max(0, static_cast<int>(m.WParam));
      if (itemIndex_ >= count_) itemIndex_ = -1;
      topIndex_ = std::min(topIndex_, maxTopIndex());
      updateScrollBar();
      Invalidate();
      m.Result = 0;
      return;
    case LB_GETCOUNT: m.Result = GetCount(); return;
    case LB_RESETCONTENT:
      itemIndex_ = -1;
      topIndex_ = 0;
      if (isVirtual()) count_ = 0;
      else items_->Clear();
      updateScrollBar();
      Invalidate();
      return;
    case LB_GETTEXTLEN:
    case LB_GETTEXT: {
      int i = static_cast<int>(m.WParam);
      if (i < 0 || i >= GetCount() || isVirtual()) {
        // A virtual list keeps no texts: its owner answers.
        m.Result = LB_ERR;
        return;
      }
      UnicodeString t = items_->Strings[i];
      // With a buffer, the text and a terminator are copied, so the caller's buffer must hold
      // Length + 1 units. Both messages reply with the length, without the terminator.
      if (m.Msg == LB_GETTEXT && m.LParam) {
        auto* out = reinterpret_cast<char16_t*>(m.LParam);
        std::copy(t.str().begin(), t.str().end(), out);
        out[t.Length()] = 0;
      }
      m.Result = t.Length();
      return;
    }
    case LB_GETCURSEL: m.Result = itemIndex_; return;
    case LB_SETCURSEL:
      // wParam is read as signed so -1 deselects; the reply is the index actually kept, -1 for
      // anything out of range.
      SetItemIndex(static_cast<int>(static_cast<LONG>(m.WParam)));
      m.Result = itemIndex_;
      return;
    case LB_GETTOPINDEX: m.Result = topIndex_; return;
    case LB_SETTOPINDEX: SetTopIndex(static_cast<int>(m.WParam)); return;
    case LB_GETITEMHEIGHT: m.Result = itemHeightOf(static_cast<int>(m.WParam)); return;
    case LB_SETITEMHEIGHT:
      // Only the low word counts, and zero is ignored.
      if (LOWORD(m.LParam) > 0) SetItemHeight(LOWORD(m.LParam));
      return;
    case LB_GETITEMRECT:
      if (m.LParam) *reinterpret_cast<RECT*>(m.LParam) = *ItemRect(static_cast<int>(m.WParam)).rect();
      return;
    case LB_ITEMFROMPOINT: {
      int i = ItemAtPos(TPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)), true);
      // The low word holds the row; a high word of 1 means no row was hit, with Count in the low
      // word.
      m.Result = i < 0 ? MAKELONG(GetCount(), 1) : MAKELONG(i, 0);
      return;
    }
    case WM_VSCROLL:
      // Every request goes through SetTopIndex, which clamps it; SB_BOTTOM asks for the last row
      // and lands on maxTopIndex.
      switch (LOWORD(m.WParam)) {
        case SB_LINEUP: SetTopIndex(topIndex_ - 1); break;
        case SB_LINEDOWN: SetTopIndex(topIndex_ + 1); break;
        case SB_PAGEUP: SetTopIndex(topIndex_ - visibleCount()); break;
        case SB_PAGEDOWN: SetTopIndex(topIndex_ + visibleCount()); break;
        case SB_TOP: SetTopIndex(0); break;
        case SB_BOTTOM: SetTopIndex(GetCount() - 1); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTopIndex(ScrollThumbPosition(handle_, SB_VERT, m.WParam)); break;
        default: break;
      }
      return;
    case WM_SIZE:
      // A new size changes how many rows fit, so the top row and bar are settled before the base
      // handles the message.
      topIndex_ = std::min(topIndex_, maxTopIndex());
      updateScrollBar();
      TWinControl::Dispatch(m);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      // The self-drawn bar sees mouse messages first; only those it leaves reach the list.
      if (barMouse(m)) return;
      TWinControl::Dispatch(m);
      return;
    case CN_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      if (!dis) return;
      TOwnerDrawState state;
      if (dis->itemState & ODS_SELECTED) state << odSelected;
      if (dis->itemState & ODS_FOCUS) state << odFocused;
      if (dis->itemState & ODS_DISABLED) state << odDisabled;
      // The shared canvas is bound to the message's DC only while drawing and unbound afterwards;
      // font and brush are reset first so DrawItem starts from the control's look.
      canvas_->Handle = dis->hDC;
      canvas_->Font->Assign(font_);
      canvas_->Brush->Color = color_;
      // itemID is unsigned, so the no-item value turns negative when read as int.
      if (static_cast<int>(dis->itemID) >= 0) DrawItem(static_cast<int>(dis->itemID), TRect(dis->rcItem), state);
      else canvas_->FillRect(TRect(dis->rcItem));  // the focus of an empty list: no item to draw
      canvas_->Handle = nullptr;
      m.Result = 1;
      return;
    }
    case WM_NCPAINT:
      stdctrls::ncPaint(this, m, ctl3D_);
      return;
    default:
      TWinControl::Dispatch(m);
  }
}

void TCustomListBox::PaintWindow(HDC DC) {
  TRect client = GetClientRect();
  int y = 0;
  bool focused = Focused();
  // Rows are drawn from the top row until the client height is used up.
  for (int i = topIndex_; i < GetCount() && y < client.Height(); ++i) {
    int h = itemHeightOf(i);
    TRect r(0, y, client.Width(), y + h);
    // Owner-drawn rows get the same DRAWITEMSTRUCT the window would send and go through
    // CN_DRAWITEM, so painting and that message share one path.
    if (isOwnerDrawn()) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_LISTBOX;
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      if (i == itemIndex_) dis.itemState |= ODS_SELECTED;
      // Focus state goes only to the selected row of a focused list.
      if (i == itemIndex_ && focused) dis.itemState |= ODS_FOCUS;
      if (!GetEnabled()) dis.itemState |= ODS_DISABLED;
      dis.hwndItem = handle_;
      dis.hDC = DC;
      dis.rcItem = *r.rect();
      Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    } else {
      // Plain rows repeat DrawItem's default without OnDrawItem: highlight fill, clear brush, text
      // two pixels in.
      TOwnerDrawState state;
      if (i == itemIndex_) state << odSelected;
      canvas_->Handle = DC;
      canvas_->Font->Assign(font_);
      fillItem(canvas_, r, i == itemIndex_, color_);
      canvas_->Brush->Style = bsClear;
      canvas_->Font->Color = i == itemIndex_ ? clHighlightText : font_->Color.get();
      canvas_->TextOut(r.Left + 2, r.Top, itemText(i));
      canvas_->Handle = nullptr;
    }
    // The focus rectangle goes on after the row, over either kind of drawing.
    if (i == itemIndex_ && focused) {
      DrawFocusRect(DC, r.rect());
    }
    y += h;
  }
  if (vertBar_) {
    // The bar beside the items, in the colours of its form's own bars, as the grids draw theirs.
    TCustomForm* form = GetParentForm(this);
    TColor track, thumb;
    // Without a parent form, clNone is passed in place of the form bar's colour.
    TControlScrollBar::paintColours(form ? form->VertScrollBar->Color.get() : clNone, track, thumb);
    TCanvas c;
    c.Handle = DC;
    c.Brush->Style = bsSolid;
    c.Brush->Color = track;
    // The track is filled first, then the thumb over it.
    c.FillRect(barTrack());
    c.Brush->Color = thumb;
    c.FillRect(barThumb());
    c.Handle = nullptr;
  }
}

// --- TComboListWindow ------------------------------------------------------------------------
TComboListWindow::TComboListWindow(TCustomComboBox* combo) : TCustomControl(nullptr), combo_(combo) {
  // The popup starts hidden and has no owner component; the combo creates it and deletes it.
  visible_ = false;
  color_ = clWindow;
}

void TComboListWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // Replaces the style rather than adding to it: a bordered top-level popup with no parent window,
  // kept on top as a tool window.
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WndParent = nullptr;
}

// Maps a y in the popup to a row, starting one pixel down for the border and laying rows out from
// item 0 with the combo's heights; the border or space below the last row gives -1.
int TComboListWindow::itemAt(int y) {
  int top = 1;
  for (int i = 0; i < combo_->items_->Count; ++i) {
    int h = combo_->itemHeightOf(i);
    if (y >= top && y < top + h) return i;
    top += h;
  }
  return -1;
}

void TComboListWindow::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  c->Brush->Color = clWindowFrame;
  // A one-pixel frame, then rows inside it from y 1; rows starting at or below the bottom border
  // are not drawn.
  c->FrameRect(r);
  int y = 1;
  HDC dc = c->Handle;
  for (int i = 0; i < combo_->items_->Count && y < r.Bottom - 1; ++i) {
    int h = combo_->itemHeightOf(i);
    TRect ir(1, y, r.Right - 1, y + h);
    TOwnerDrawState state;
    if (i == combo_->itemIndex_) state << odSelected << odFocused;
    combo_->canvas_->Handle = dc;
    combo_->canvas_->Font->Assign(combo_->GetFont());
    // Colours are preset per row so the combo's default DrawItem, which only fills and writes,
    // shows the highlight; an OnDrawItem handler gets the same canvas.
    combo_->canvas_->Brush->Color = state.Contains(odSelected) ? clHighlight : combo_->GetColor();
    combo_->canvas_->Font->Color = state.Contains(odSelected) ? clHighlightText : combo_->GetFont()->Color.get();
    combo_->DrawItem(i, ir, state);
    combo_->canvas_->Handle = nullptr;
    y += h;
  }
}

void TComboListWindow::MouseMove(TShiftState Shift, int X, int Y) {
  // Hovering sets itemIndex_ directly rather than through SetItemIndex, so the edit text and the
  // combo's events stay unchanged until a click or close.
  int i = itemAt(Y);
  if (i >= 0 && i != combo_->itemIndex_) {
    combo_->itemIndex_ = i;
    Invalidate();
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TComboListWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  int i = itemAt(Y);
  if (i < 0) return;
  // Hovering already set itemIndex_ to this row, so it is put back to the drop-time index first
  // and selectByUser sees a change, firing Click and Select. Dropped at 2 and clicked on hovered
  // row 5, selectByUser(5) would otherwise return at once.
  combo_->itemIndex_ = combo_->indexAtDrop_;
  combo_->selectByUser(i);
  combo_->closeList(true);
}

// --- TCustomComboBox -------------------------------------------------------------------------
TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), items_(new TListBoxStrings([this] {
        // After any change, a selection past the end is dropped; the edit text is left alone.
        if (itemIndex_ >= items_->Count) itemIndex_ = -1;
        Invalidate();
      })),
      canvas_(new TCanvas) {
  width_ = 145;
  // Three pixels above and below the edit height, matching editRect's insets.
  height_ = editHeight_ + 6;
  tabStop_ = true;
  color_ = clWindow;
}

TCustomComboBox::~TCustomComboBox() {
  // list_ is created on the first drop-down and may still be null here.
  delete list_;
  delete items_;
  delete canvas_;
}

void TCustomComboBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style |= WS_VSCROLL | CBS_HASSTRINGS;
  switch (style_) {
    case csDropDown: p.Style |= CBS_DROPDOWN; break;
    case csSimple: p.Style |= CBS_SIMPLE; break;
    case csDropDownList: p.Style |= CBS_DROPDOWNLIST; break;
    // Owner-draw styles are always drop-down lists.
    case csOwnerDrawFixed: p.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: p.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
}

void TCustomComboBox::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // As in the list box, itemHeightOf tests the style the window was created with.
  createdStyle_ = p.Style;
  TWinControl::CreateWnd();
}

// With an edit, the typed text is the value; without one, the selected item's text, or empty.
UnicodeString TCustomComboBox::GetTextValue() const {
  if (hasEdit()) return text_;
  return itemIndex_ >= 0 && itemIndex_ < items_->Count ? items_->Strings[itemIndex_] : UnicodeString();
}

// Selects the first item equal to v ignoring case, or none. With an edit the base setter takes the
// text; without one, only the text-changed notice is sent, because the value comes from the item.
// The field's selection is reset either way.
void TCustomComboBox::SetTextValue(const UnicodeString& v) {
  int found = -1;
  for (int i = 0; i < items_->Count; ++i)
    if (UnicodeString(items_->Strings[i]).CompareIC(v) == 0) {
      found = i;
      break;
    }
  itemIndex_ = found;
  if (hasEdit()) {
    TWinControl::SetTextValue(v);
  } else {
    Perform(CM_TEXTCHANGED, 0, 0);
  }
  selStart_ = 0;
  selLength_ = 0;
  Invalidate();
}

void TCustomComboBox::SetItemIndex(int v) {
  // Out-of-range values deselect. No events fire; the edit text follows the item, and -1 empties
  // it.
  if (v < -1 || v >= items_->Count) v = -1;
  itemIndex_ = v;
  if (hasEdit()) text_ = v >= 0 ? items_->Strings[v] : UnicodeString();
  selStart_ = 0;
  selLength_ = 0;
  Invalidate();
}

void TCustomComboBox::SetSelStart(int v) {
  // Collapses the selection to a caret clamped into the text.
  selStart_ = std::clamp(v, 0, GetTextValue().Length());
  selLength_ = 0;
  Invalidate();
}

void TCustomComboBox::SetSelLength(int v) {
  int n = GetTextValue().Length();
  selStart_ = GetSelStart();
  // The length may be negative, a selection reaching left of the start, but never past either end:
  // with 5 characters and start 3, v is held to -3..2.
  selLength_ = std::clamp(v, -selStart_, n - selStart_);
  Invalidate();
}

// SubString is 1-based, hence the shift by one.
UnicodeString TCustomComboBox::GetSelText() const { return GetTextValue().SubString(GetSelStart() + 1, GetSelLength()); }

void TCustomComboBox::SelectAll() {
  selStart_ = 0;
  selLength_ = GetTextValue().Length();
  Invalidate();
}

void TCustomComboBox::Clear() {
  items_->Clear();
  itemIndex_ = -1;
  text_ = UnicodeString();
  Invalidate();
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

// OnSelect takes the place of OnChange for choices: when it is set, a choice fires only OnSelect.
void TCustomComboBox::Select() {
  if (OnSelect) OnSelect(this);
  else Change();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::MeasureItem(int Index, int& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// Same rule as the list box: per-row MeasureItem only in a variable-height window, and at least 1
// pixel.
int TCustomComboBox::itemHeightOf(int Index) {
  int h = itemHeight_;
  if (createdStyle_ & CBS_OWNERDRAWVARIABLE) MeasureItem(Index, h);
  return std::max(1, h);
}

void TCustomComboBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  // The fill uses the brush the caller set; an index outside the items draws only the fill.
  canvas_->FillRect(Rect);
  canvas_->Brush->Style = bsClear;
  if (Index >= 0 && Index < items_->Count) canvas_->TextOut(Rect.Left + 2, Rect.Top, items_->Strings[Index]);
}

// The button sits inside the 2-pixel frame at the right, one bar width wide, over the full inner
// height.
TRect TCustomComboBox::buttonRect() const {
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  return TRect(width_ - 2 - bw, 2, width_ - 2, height_ - 2);
}

// The text area sits 3 pixels in and ends one pixel before the button.
TRect TCustomComboBox::editRect() const { return TRect(3, 3, buttonRect().Left - 1, height_ - 3); }

void TCustomComboBox::SetDroppedDown(bool v) {
  if (v == droppedDown_) return;
  // Closing through here keeps the current choice.
  if (!v) {
    closeList(true);
    return;
  }
  droppedDown_ = true;
  // The choice at drop time is kept for Escape to return to.
  indexAtDrop_ = itemIndex_;
  // OnDropDown runs before the popup is sized, so items its handler adds are measured.
  DropDown();
  if (!list_) list_ = new TComboListWindow(this);
  // At most dropDownCount_ rows plus 2 pixels of border; an empty list still gets one row. Three
  // rows of 16 give 50.
  int n = std::min(items_->GetCount(), dropDownCount_);
  int h = 2;
  for (int i = 0; i < n; ++i) h += itemHeightOf(i);
  if (n == 0) h += itemHeight_;
  TPoint at = ClientToScreen(TPoint(0, height_));
  // Opens below the combo, or above it if it would pass the desktop's bottom: a combo whose top is
  // at screen y 700, 21 high, with a 150-pixel list on a 768-pixel desktop puts the list at 550.
  if (at.Y + h > Screen->DesktopHeight) at.Y = ClientToScreen(TPoint(0, 0)).Y - h;
  list_->SetBounds(at.X, at.Y, droppedWidth(), h);
  list_->HandleNeeded();
  list_->SetVisible(true);
  // Shown without activation, so focus stays with the combo.
  ShowWindow(list_->Handle, SW_SHOWNA);
  list_->Invalidate();
  Invalidate();
}

void TCustomComboBox::closeList(bool keep) {
  if (!droppedDown_) return;
  droppedDown_ = false;
  if (list_) {
    list_->SetVisible(false);
  }
  // When the choice is not kept and it changed, the drop-time item comes back and Click and Select
  // fire for it.
  if (!keep && itemIndex_ != indexAtDrop_) {
    SetItemIndex(indexAtDrop_);
    Click();
    Select();
  }
  // CloseUp fires on every close, after any revert.
  CloseUp();
  Invalidate();
}

void TCustomComboBox::selectByUser(int index) {
  // An empty list returns before clamping; other out-of-range indices go to the nearest end.
  if (items_->Count == 0) return;
  index = std::clamp(index, 0, items_->Count - 1);
  if (index == itemIndex_) return;
  SetItemIndex(index);
  // In an edit combo the new text is selected whole, so typing replaces it.
  if (hasEdit()) SelectAll();
  if (list_ && droppedDown_) list_->Invalidate();
  Click();
  Select();
}

void TCustomComboBox::KeyPress(char16_t& Key) {
  TWinControl::KeyPress(Key);
  // Printable characters open the list when autoDropDown_ is set.
  if (Key >= 32 && autoDropDown_ && !droppedDown_) SetDroppedDown(true);
}

void TCustomComboBox::NativeKeyDown(WORD& Key, TShiftState Shift) {
  bool alt = Shift.Contains(ssAlt);
  int n = items_->Count;
  int page = std::max(1, dropDownCount_ - 1);
  // F4 without Alt, or Alt with Up or Down, toggles the list.
  if (Key == VK_F4 && !alt) {
    SetDroppedDown(!droppedDown_);
    return;
  }
  if (alt && (Key == VK_DOWN || Key == VK_UP)) {
    SetDroppedDown(!droppedDown_);
    return;
  }
  // While the list is open, Enter and Tab keep the choice and Escape reverts it.
  if (droppedDown_) {
    switch (Key) {
      case VK_RETURN:
      case VK_TAB: closeList(true); return;
      case VK_ESCAPE: closeList(false); return;
      default: break;
    }
  }
  // Home, End, Left and Right go to the list when there is no edit field or the list is open;
  // otherwise they act in the field.
  bool listKeys = !hasEdit() || droppedDown_;
  switch (Key) {
    // Up, Down and paging always step through the items, even in an edit combo.
    case VK_UP: selectByUser(itemIndex_ < 0 ? 0 : itemIndex_ - 1); return;
    case VK_DOWN: selectByUser(itemIndex_ + 1); return;
    case VK_PRIOR: if (n) selectByUser(itemIndex_ < 0 ? 0 : itemIndex_ - page); return;
    case VK_NEXT: if (n) selectByUser(itemIndex_ + page); return;
    default: break;
  }
  if (listKeys) {
    switch (Key) {
      case VK_HOME: selectByUser(0); return;
      case VK_END: selectByUser(n - 1); return;
      case VK_LEFT: if (!hasEdit()) selectByUser(itemIndex_ < 0 ? 0 : itemIndex_ - 1); return;
      case VK_RIGHT: if (!hasEdit()) selectByUser(itemIndex_ + 1); return;
      default: break;
    }
  }
  if (!hasEdit()) return;
  // The edit field.
  int len = text_.Length();
  // The caret is the moving end of the selection; selStart_ is the anchor that Shift keeps.
  int caret = selStart_ + selLength_;
  bool shift = Shift.Contains(ssShift);
  // Clamps the target into the text; with Shift only the caret end moves, otherwise the selection
  // collapses to the target.
  auto move = [&](int pos) {
    pos = std::clamp(pos, 0, len);
    if (shift) selLength_ = pos - selStart_;
    else selStart_ = pos, selLength_ = 0;
    Invalidate();
  };
  switch (Key) {
    // With a selection and no Shift, Left and Right collapse to its start or end; otherwise the
    // caret goes to the stop charStop returns in that direction.
    case VK_LEFT: move(shift || selLength_ == 0 ? stdctrls::charStop(text_.str(), caret - 1, -1) : GetSelStart()); break;
    case VK_RIGHT:
      move(shift || selLength_ == 0 ? stdctrls::charStop(text_.str(), caret + 1, 1) : GetSelStart() + GetSelLength());
      break;
    case VK_HOME: move(0); break;
    case VK_END: move(len); break;
    case VK_DELETE:
      // Delete with no selection selects up to the next stop right of the caret and removes that.
      if (selLength_ == 0 && selStart_ < len) selLength_ = stdctrls::charStop(text_.str(), selStart_ + 1, 1) - selStart_;
      if (selLength_) editReplace(UnicodeString());
      break;
    default: break;
  }
}

// Replaces the selection with s and puts the caret after it: "abcd" with "cd" selected and s "x"
// gives "abx", caret 3. itemIndex_ then follows the new text through IndexOf, -1 when no item
// matches, and Change fires on every edit.
void TCustomComboBox::editReplace(const UnicodeString& s) {
  std::u16string t = text_.str();
  int a = GetSelStart();
  t.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(GetSelLength()), s.str());
  text_ = UnicodeString(t);
  selStart_ = a + s.Length();
  selLength_ = 0;
  itemIndex_ = items_->IndexOf(text_);
  Invalidate();
  Change();
}

void TCustomComboBox::NativeChar(char16_t& Key) {
  if (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_TAB) return;
  if (!hasEdit()) {
    if (Key < 32 || Key == 127) return;
    int n = items_->Count;
    // Without an edit, a key selects the next item starting with it, searching from the row after
    // the current one and wrapping, so the current row comes last. With no items the loop does not
    // run.
    for (int k = 1; k <= n; ++k) {
      int i = ((itemIndex_ < 0 ? -1 : itemIndex_) + k) % n;
      if (startsWithNoCase(items_->Strings[i], std::u16string(1, Key))) {
        selectByUser(i);
        return;
      }
    }
    return;
  }
  if (Key == VK_BACK) {
    // Backspace with no selection selects back to the previous stop and removes it; at the start
    // it does nothing.
    if (selLength_ == 0 && selStart_ > 0) {
      const int from = stdctrls::charStop(text_.str(), selStart_ - 1, -1);
      selLength_ = selStart_ - from;
      selStart_ = from;
    }
    if (selLength_) editReplace(UnicodeString());
    return;
  }
  // Character 3 copies the selection to the clipboard.
  if (Key == 3) {
    if (GetSelLength()) Clipboard()->AsText = GetSelText();
    return;
  }
  // Character 22 pastes clipboard text over the selection.
  if (Key == 22) {
    if (Clipboard()->HasText()) editReplace(Clipboard()->AsText);
    return;
  }
  // Character 24 copies the selection and then removes it.
  if (Key == 24) {
    if (GetSelLength()) {
      Clipboard()->AsText = GetSelText();
      editReplace(UnicodeString());
    }
    return;
  }
  if (Key < 32 || Key == 127) return;  // 127: Ctrl+Backspace
  editReplace(UnicodeString(std::u16string(1, Key)));
}

void TCustomComboBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    if (!hasEdit() || buttonRect().Contains(TPoint(X, Y))) SetDroppedDown(!droppedDown_);
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}

void TCustomComboBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Enter and Escape close an open list; the form's default and cancel buttons do not see them.
    case CM_WANTSPECIALKEY:
      m.Result = droppedDown_ && (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) ? 1 : 0;
      return;
    case CB_SETITEMHEIGHT: {
      // Heights outside 1..255 are refused with CB_ERR.
      int h = static_cast<int>(m.LParam);
      if (h <= 0 || h > 255) {
        m.Result = CB_ERR;
        return;
      }
      // A wParam of -1 sets the field's height and resizes the combo to it plus 6; any other value
      // sets the row height for all items.
      if (static_cast<LONG>(m.WParam) == -1) {
        editHeight_ = h;
        SetBounds(left_, top_, width_, h + 6);
      } else {
        itemHeight_ = h;
      }
      m.Result = 0;
      return;
    }
    case CB_GETITEMHEIGHT:
      m.Result = static_cast<LONG>(m.WParam) == -1 ? editHeight_ : itemHeight_;
      return;
    case CB_SETDROPPEDWIDTH:
      // The width is stored as given; the reply is what droppedWidth() then reports.
      droppedWidth_ = static_cast<int>(m.WParam);
      m.Result = droppedWidth();
      return;
    case CB_GETDROPPEDWIDTH: m.Result = droppedWidth(); return;
    case CB_SHOWDROPDOWN: SetDroppedDown(m.WParam != 0); m.Result = 1; return;
    case CB_GETDROPPEDSTATE: m.Result = droppedDown_ ? 1 : 0; return;
    case CB_GETCOUNT: m.Result = items_->Count; return;
    case CB_GETCURSEL: m.Result = itemIndex_; return;
    case CB_SETCURSEL: SetItemIndex(static_cast<int>(static_cast<LONG>(m.WParam))); m.Result = itemIndex_; return;
    case EM_SETSEL: {
      int n = GetTextValue().Length();
      // Both ends are signed offsets. A negative start removes the selection but keeps the caret;
      // an end below 0 or past the text means its end, so (2, -1) on "hello" selects "llo". A
      // start past the text is held to its length.
      int a = static_cast<int>(static_cast<LONG>(m.WParam)), b = static_cast<int>(m.LParam);
      if (a < 0) {
        selLength_ = 0;
      } else {
        if (b < 0 || b > n) b = n;
        selStart_ = std::min(a, n);
        selLength_ = b - selStart_;
      }
      Invalidate();
      return;
    }
    case WM_KILLFOCUS:
      // Losing focus closes an open list, keeping the choice.
      closeList(true);
      TWinControl::Dispatch(m);
      return;
    case CM_TEXTCHANGED:
      TWinControl::Dispatch(m);
      return;
    default:
      TWinControl::Dispatch(m);
  }
}

void TCustomComboBox::PaintWindow(HDC DC) {
  DCCanvas d(DC);
  TCanvas* c = &d.canvas;
  TRect r(0, 0, width_, height_);
  // A disabled combo fills with the button face colour.
  c->Brush->Color = GetEnabled() ? color_ : clBtnFace;
  c->FillRect(r);
  Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
  Frame3D(c, r, cl3DDkShadow, cl3DLight, 1);
  TRect b = buttonRect();
  UINT state = DFCS_SCROLLCOMBOBOX;
  // The button is drawn pushed and flat while the list is open, and inactive when disabled.
  if (droppedDown_) state |= DFCS_PUSHED | DFCS_FLAT;
  if (!GetEnabled()) state |= DFCS_INACTIVE;
  DrawFrameControl(DC, b.rect(), DFC_SCROLL, state);
  TRect e = editRect();
  bool focused = Focused();
  // Owner-drawn combos hand the field to DrawItem with odComboBoxEdit, so a handler can tell it
  // from popup rows.
  if (ownerDrawn()) {
    TOwnerDrawState st;
    st << odComboBoxEdit;
    // The field shows as selected only while focused with the list closed.
    if (focused && !droppedDown_) st << odSelected << odFocused;
    canvas_->Handle = DC;
    canvas_->Font->Assign(font_);
    const bool item = itemIndex_ >= 0;  // no item chosen: the owner draws nothing, the field is filled
    canvas_->Brush->Color = item && st.Contains(odSelected) ? clHighlight : color_;
    canvas_->Font->Color = item && st.Contains(odSelected) ? clHighlightText : font_->Color.get();
    if (item) DrawItem(itemIndex_, e, st);
    else canvas_->FillRect(e);
    canvas_->Handle = nullptr;
    return;
  }
  c->Font->Assign(font_);
  UnicodeString t = GetTextValue();
  int th = c->TextHeight(u"Wy");
  // Centres the text vertically: a 15-pixel field with 13-pixel text starts 1 pixel below its top.
  int y = e.Top + std::max(0, (e.Height() - th) / 2);
  // Clipping to the field keeps long text off the button; the DC's state is restored at the end.
  int saved = SaveDC(DC);
  IntersectClipRect(DC, e.Left, e.Top, e.Right, e.Bottom);
  // A focused combo without an edit highlights its whole field while the list is closed.
  if (!hasEdit() && focused && !droppedDown_) {
    c->Brush->Color = clHighlight;
    c->FillRect(e);
    c->Font->Color = clHighlightText;
  } else {
    c->Font->Color = GetEnabled() ? font_->Color.get() : clGrayText;
  }
  c->Brush->Style = bsClear;
  c->TextOut(e.Left + 1, y, t);
  if (hasEdit() && focused) {
    int a = GetSelStart(), z = GetSelStart() + GetSelLength();
    // The selected part is drawn again on top: a highlight box from the width of the text before a
    // to the width before z, then that text in the highlight text colour.
    if (a < z) {
      int xa = e.Left + 1 + c->TextWidth(t.SubString(1, a)), xb = e.Left + 1 + c->TextWidth(t.SubString(1, z));
      c->Brush->Style = bsSolid;
      c->Brush->Color = clHighlight;
      c->FillRect(TRect(xa, y, xb, y + th));
      c->Brush->Style = bsClear;
      c->Font->Color = clHighlightText;
      c->TextOut(xa, y, t.SubString(a + 1, z - a));
    }
    // The caret is a vertical line at the selection's moving end, in the font colour.
    int xc = e.Left + 1 + c->TextWidth(t.SubString(1, selStart_ + selLength_));
    c->Pen->Color = font_->Color;
    c->MoveTo(xc, y);
    c->LineTo(xc, y + th);
  }
  RestoreDC(DC, saved);
}
