// The list view: columns, items, the header control and the report-style drawing.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <typeindex>

#include <commctrl.h>

#include "ComCtrls.hpp"
#include "stdctrls_draw.h"
#include "vclsim.h"

namespace {
// Where an item's pictures and caption start inside its column 0.
constexpr int kIndent = 4;
// Gap kept between a column's edge and its text; DrawItem keeps only half of it on the right side
// of each column.
constexpr int kTextMargin = 6;

// Measures a font's line height by selecting it into a 1x1 bitmap's canvas and measuring "Wy",
// which has both a tall letter and a descender. The header adds 6 to this value and each row adds
// 4.
int lineHeightOf(TFont* font) {
  TBitmap b;
  b.SetSize(1, 1);
  b.Canvas->Font->Assign(font);
  return b.Canvas->TextHeight(u"Wy");
}
}  // namespace

// --- TListColumn -------------------------------------------------------------------------------
TCustomListView* TListColumn::view() const {
  // A column reaches its view through the collection it lives in, and gets null when that
  // collection is not a TListColumns.
  auto* c = dynamic_cast<TListColumns*>(GetCollection());
  return c ? c->view() : nullptr;
}

// Clamps in this order: below zero to 0, then up to minWidth_, then down to maxWidth_. A limit of
// 0 means no limit. Example: min 40, max 100, v = -5 gives 0, then 40. Changed(false) reaches
// TListColumns::Update, which repaints the view and its header.
void TListColumn::SetWidth(int v) {
  v = std::max(0, v);
  if (minWidth_ > 0) v = std::max(v, minWidth_);
  if (maxWidth_ > 0) v = std::min(v, maxWidth_);
  width_ = v;
  Changed(false);
}

// Reports the width the view actually lays out, which differs from width_ for auto-size columns.
// Without a view it falls back to the stored width.
int TListColumn::GetWidth() const {
  TCustomListView* v = view();
  return v ? v->columnWidth(GetIndex()) : width_;
}

TListColumns::TListColumns(TCustomListView* AOwner) : TOwnedCollection(AOwner, ItemClass<TListColumn>()), view_(AOwner) {}

// Column captions and widths are drawn both by the list and by the header, so both are repainted.
void TListColumns::Update(TCollectionItem*) {
  if (!view_) return;
  view_->Invalidate();
  view_->header_->Invalidate();
}

// --- TListItem ---------------------------------------------------------------------------------
TListItem::TListItem(TListItems* AOwner) : owner_(AOwner), subItems_(new TStringList) {}

// The item owns its sub-item list.
TListItem::~TListItem() { delete subItems_; }

TCustomListView* TListItem::GetListView() const { return owner_ ? owner_->view_ : nullptr; }

// Unlike the index setters, this notifies the collection even when the caption is unchanged.
void TListItem::SetCaption(UnicodeString v) {
  caption_ = v;
  if (owner_) owner_->changed();
}

void TListItem::SetStateIndex(int v) {
  if (stateIndex_ == v) return;
  stateIndex_ = v;
  if (owner_) owner_->changed();
}

void TListItem::SetImageIndex(int v) {
  if (imageIndex_ == v) return;
  imageIndex_ = v;
  if (owner_) owner_->changed();
}

// Selection is kept by the view as one pointer, so an item is selected only while it is the view's
// selected_.
bool TListItem::GetSelected() const {
  TCustomListView* v = GetListView();
  return v && v->selected_ == this;
}

// Turning selection off clears it only when this item holds it. Selecting another item would
// otherwise be undone.
void TListItem::SetSelected(bool on) {
  TCustomListView* v = GetListView();
  if (!v) return;
  if (on) v->changeSelection(this, false);
  else if (v->selected_ == this) v->changeSelection(nullptr, false);
}

bool TListItem::GetFocused() const {
  TCustomListView* v = GetListView();
  return v && v->focused_ == this;
}

// Focus follows the same rule as selection, through the view's focused_ pointer.
void TListItem::SetFocused(bool on) {
  TCustomListView* v = GetListView();
  if (!v) return;
  if (on) v->SetItemFocused(this);
  else if (v->focused_ == this) v->SetItemFocused(nullptr);
}

// Linear search through the owner's list. Returns -1 for an item that has no owner.
int TListItem::GetIndex() const { return owner_ ? owner_->IndexOf(this) : -1; }

// Copies content only and keeps the item's own owner, then sends a single change notice. Any other
// source type goes to the base class.
void TListItem::Assign(TPersistent* Source) {
  auto* s = dynamic_cast<TListItem*>(Source);
  if (!s) return TPersistent::Assign(Source);
  caption_ = s->caption_;
  subItems_->Assign(s->subItems_);
  stateIndex_ = s->stateIndex_;
  imageIndex_ = s->imageIndex_;
  data_ = s->data_;
  if (owner_) owner_->changed();
}

// A detached item frees itself. An owned item is freed by its collection, which first makes the
// view forget it. In both cases the object is gone when this returns.
void TListItem::Delete() {
  if (!owner_) {
    delete this;
    return;
  }
  owner_->Delete(GetIndex());
}

void TListItem::MakeVisible(bool) {
  TCustomListView* v = GetListView();
  if (!v) return;
  int i = GetIndex();
  int rows = v->visibleRowCount();
  if (i < v->topIndex_) v->setTopIndex(i);
  else if (i >= v->topIndex_ + rows) v->setTopIndex(i - rows + 1);
}

// Rows are stacked under the header and offset by topIndex_, so an item scrolled above the top
// gets a negative top. The icon area is the state image width plus the small image width, plus a
// 2-pixel gap when both lists are set. Example: two 16-wide lists give icons = 34, so the label
// starts at c0 + 38.
TRect TListItem::DisplayRect(TDisplayCode Code) const {
  TCustomListView* v = GetListView();
  if (!v) return TRect(0, 0, 0, 0);
  int h = v->itemHeight();
  int top = v->headerHeight() + (GetIndex() - v->topIndex_) * h;
  int width = v->itemsWidth();
  int c0 = v->columnLeft(0), w0 = v->Columns->Count > 0 ? v->columnWidth(0) : width;
  int x = c0 + kIndent;
  int icons = 0;
  if (v->stateImages_) icons += v->stateImages_->Width;
  if (v->smallImages_) icons += v->smallImages_->Width + (icons ? 2 : 0);
  switch (Code) {
    case drBounds: return TRect(0, top, width, top + h);
    case drIcon: return TRect(x, top, x + icons, top + h);
    // With no image list the label starts at column 0's left edge. It ends at column 0's right
    // edge, or at the full items width when there are no columns.
    case drLabel: return TRect(icons ? x + icons : c0, top, c0 + w0, top + h);
    case drSelectBounds:
      // With rowSelect_ the selection covers the whole row; otherwise it covers only the label.
      return v->rowSelect_ ? TRect(0, top, width, top + h) : TRect(icons ? x + icons : c0, top, c0 + w0, top + h);
  }
  return TRect(0, 0, 0, 0);
}

// --- TListItems --------------------------------------------------------------------------------
TListItems::~TListItems() {
  // Each item is detached and then freed. Unlike Clear, no removing() notice is sent, so the
  // view's selected_ and focused_ are not reset here.
  for (TListItem* i : items_) {
    i->owner_ = nullptr;
    delete i;
  }
}

TListItem* TListItems::Add() { return Insert(GetCount()); }

// Index may equal the count, which appends. Any other out-of-range index throws before anything
// changes.
TListItem* TListItems::Insert(int Index) {
  if (Index < 0 || Index > GetCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  auto* item = new TListItem(this);
  items_.insert(items_.begin() + Index, item);
  changed();
  return item;
}

// GetItem range-checks first. removing() runs before the erase and free so the view drops its
// selection and focus pointers to this item first.
void TListItems::Delete(int Index) {
  TListItem* item = GetItem(Index);
  removing(item);
  items_.erase(items_.begin() + Index);
  item->owner_ = nullptr;
  delete item;
  changed();
}

// The vector is swapped out first, so the collection is already empty while each item is being
// forgotten and freed. One change notice is sent at the end. An empty list returns without sending
// any notice.
void TListItems::Clear() {
  if (items_.empty()) return;
  std::vector<TListItem*> gone;
  gone.swap(items_);
  for (TListItem* i : gone) {
    removing(i);
    i->owner_ = nullptr;
    delete i;
  }
  changed();
}

int TListItems::IndexOf(const TListItem* Value) const {
  auto it = std::find(items_.begin(), items_.end(), Value);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TListItem* TListItems::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return items_[static_cast<std::size_t>(Index)];
}

// Only the outermost EndUpdate sends the deferred notice. Extra calls at a count of 0 are ignored,
// so the counter never goes negative.
void TListItems::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) changed();
}

// Change notices are dropped while updateCount_ is above zero; EndUpdate sends one when the count
// returns to zero.
void TListItems::changed() {
  if (updateCount_ == 0 && view_) view_->itemsChanged();
}

void TListItems::removing(TListItem* item) {
  if (view_) view_->forgetItem(item);
}

// --- TListViewHeader ---------------------------------------------------------------------------
TListViewHeader::TListViewHeader(TCustomListView* view) : TCustomControl(view), view_(view) {
  color_ = clBtnFace;
}

// Each cell uses the view's own column layout, so cells line up with the rows. Clickable columns
// get raised button edges. Other columns get only a thin separator on their right.
void TListViewHeader::Paint() {
  TCanvas* c = canvas_;
  TRect all = GetClientRect();
  c->Brush->Color = clBtnFace;
  c->FillRect(all);
  c->Font->Assign(view_->Font);
  c->Font->Color = clBtnText;
  for (int i = 0; i < view_->columns_->Count; ++i) {
    TListColumn* col = view_->columns_->GetItem(i);
    int left = view_->columnLeft(i);
    TRect r(left, 0, left + view_->columnWidth(i), all.Bottom);
    if (view_->columnClick_) {
      DrawEdge(c->Handle, r.rect(), EDGE_RAISED, BF_RECT);
    } else {
      c->Pen->Color = clBtnShadow;
      c->MoveTo(r.Right - 1, r.Top + 2);
      c->LineTo(r.Right - 1, r.Bottom - 2);
    }
    TRect t(r.Left + kTextMargin, r.Top, r.Right - kTextMargin, r.Bottom);
    // Single line, vertically centred, cut with an ellipsis, and with '&' shown as a plain
    // character.
    TTextFormat f{tfSingleLine, tfVerticalCenter, tfEndEllipsis, tfNoPrefix};
    if (col->Alignment == taCenter) f << tfCenter;
    if (col->Alignment == taRightJustify) f << tfRight;
    // A clear brush keeps the text from painting over the cell's edges.
    c->Brush->Style = bsClear;
    UnicodeString caption = col->Caption;
    c->TextRect(t, caption, f);
    c->Brush->Style = bsSolid;
  }
  c->Pen->Color = clBtnShadow;
  c->MoveTo(0, all.Bottom - 1);
  c->LineTo(all.Right, all.Bottom - 1);
}

// A column click fires only for the left button, and only when columnClick_ and a handler are both
// set. Clicks past the last column are ignored.
void TListViewHeader::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !view_->columnClick_ || !view_->OnColumnClick) return;
  for (int i = 0; i < view_->columns_->Count; ++i) {
    int left = view_->columnLeft(i);
    if (X >= left && X < left + view_->columnWidth(i)) {
      view_->OnColumnClick(view_, view_->columns_->GetItem(i));
      return;
    }
  }
}

// --- TCustomListView ---------------------------------------------------------------------------
TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner), items_(new TListItems(this)), columns_(new TListColumns(this)), canvas_(new TCanvas) {
  width_ = 250;
  height_ = 150;
  tabStop_ = true;
  color_ = clWindow;
  header_ = new TListViewHeader(this);
  header_->Parent = this;
  // Gives the new header its visibility and height for the default view style.
  updateHeader();
}

TCustomListView::~TCustomListView() {
  delete items_;
  items_ = nullptr;
  delete columns_;
  columns_ = nullptr;
  delete canvas_;
}

// Border thickness per side: 2 for a 3D single border, 1 for a flat one, 0 for none.
int TCustomListView::NonClientWidth() const {
  if (borderStyle_ != bsSingle) return 0;
  return ctl3D_ ? 2 : 1;
}

// The client area changes with the border, so the header width is recomputed after the window is
// recreated.
void TCustomListView::SetBorderStyle(TBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  RecreateWnd();
  updateHeader();
  Invalidate();
}

void TCustomListView::SetViewStyle(TViewStyle v) {
  if (viewStyle_ == v) return;
  viewStyle_ = v;
  updateHeader();
  Invalidate();
}

void TCustomListView::SetShowColumnHeaders(bool v) {
  if (showColumnHeaders_ == v) return;
  showColumnHeaders_ = v;
  updateHeader();
  Invalidate();
}

// The free notification lets Notification clear this pointer if the image list is destroyed. The
// old list's notification is removed first.
void TCustomListView::SetStateImages(TCustomImageList* v) {
  if (stateImages_ == v) return;
  if (stateImages_) stateImages_->RemoveFreeNotification(this);
  stateImages_ = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

void TCustomListView::SetSmallImages(TCustomImageList* v) {
  if (smallImages_ == v) return;
  if (smallImages_) smallImages_->RemoveFreeNotification(this);
  smallImages_ = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == stateImages_) stateImages_ = nullptr;
  if (AComponent == smallImages_) smallImages_ = nullptr;
}

void TCustomListView::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // header_ is only set partway through the constructor, so it is checked before use.
  if (header_) updateHeader();
}

// The header shows only in report style with headers on. A hidden header gets height 0, so rows
// start at the top of the client area.
void TCustomListView::updateHeader() {
  bool shown = viewStyle_ == vsReport && showColumnHeaders_;
  header_->Visible = shown;
  header_->SetBounds(0, 0, GetClientRect().Width(), shown ? lineHeightOf(font_) + 6 : 0);
}

int TCustomListView::headerHeight() const { return header_->Visible ? header_->Height : 0; }

// The row height is the text height plus 4, raised to fit each set image list with 1 pixel to
// spare.
int TCustomListView::itemHeight() const {
  int h = lineHeightOf(font_) + 4;
  if (stateImages_) h = std::max(h, stateImages_->Height + 1);
  if (smallImages_) h = std::max(h, smallImages_->Height + 1);
  return h;
}

// Counts only the rows that fit fully below the header, and never fewer than 1. Example: client
// height 150, header 22, rows 20 gives 128 / 20 = 6.
int TCustomListView::visibleRowCount() const {
  return std::max(1, (GetClientRect().Height() - headerHeight()) / itemHeight());
}

// The scroll bar takes room only while there are more items than full rows.
int TCustomListView::scrollBarWidth() const {
  return items_->GetCount() > visibleRowCount() ? GetSystemMetrics(SM_CXVSCROLL) : 0;
}

int TCustomListView::itemsWidth() const { return std::max(0, GetClientRect().Width() - scrollBarWidth()); }

// Sums the widths of the columns before Index. An Index past the last column gives the total width
// of all columns, which the hit test uses for htOnRight.
int TCustomListView::columnLeft(int Index) const {
  int x = 0;
  for (int i = 0; i < Index && i < columns_->Count; ++i) x += columnWidth(i);
  return x;
}

// Fixed columns keep width_. Auto-size columns share what remains of the items width equally, and
// the last auto column takes the rounding remainder. Example: width 300, fixed total 100, three
// auto columns: free is 200, share is 66, and the last gets 68. The column's own limits then
// apply. autos is at least 1 here because this column is itself auto-size.
int TCustomListView::columnWidth(int Index) const {
  if (Index < 0 || Index >= columns_->Count) return 0;
  TListColumn* col = columns_->GetItem(Index);
  auto own = [](TListColumn* c) { return c->width_; };
  if (!col->autoSize_) return own(col);
  int fixed = 0, autos = 0, before = 0;
  for (int i = 0; i < columns_->Count; ++i) {
    TListColumn* c = columns_->GetItem(i);
    if (c->autoSize_) {
      if (i < Index) ++before;
      ++autos;
    } else {
      fixed += own(c);
    }
  }
  int free = std::max(0, itemsWidth() - fixed);
  int share = free / autos;
  int w = before == autos - 1 ? free - share * (autos - 1) : share;
  if (col->minWidth_ > 0) w = std::max(w, col->minWidth_);
  if (col->maxWidth_ > 0) w = std::min(w, col->maxWidth_);
  return w;
}

// Trusts the hit test: htOnItem is set only for rows that exist, so GetItem cannot be out of
// range.
TListItem* TCustomListView::GetItemAt(int X, int Y) const {
  THitTests h = GetHitTestInfoAt(X, Y);
  if (!h.Contains(htOnItem)) return nullptr;
  return items_->GetItem(topIndex_ + (Y - headerHeight()) / itemHeight());
}

// Any outside flag ends the test early. A point below the last item is htNowhere. Otherwise
// htOnItem is combined with the part that was hit. The icon area is split into the state image
// first and the small image after it.
THitTests TCustomListView::GetHitTestInfoAt(int X, int Y) const {
  TRect client = GetClientRect();
  THitTests out;
  if (X < 0) out << htToLeft;
  if (X >= itemsWidth()) out << htToRight;  // the scroll bar, when shown, or past the client
  if (Y < headerHeight()) out << htAbove;
  if (Y >= client.Height()) out << htBelow;
  if (!out.Empty()) return out;
  int row = topIndex_ + (Y - headerHeight()) / itemHeight();
  if (row >= items_->GetCount()) return THitTests{htNowhere};
  TListItem* item = items_->GetItem(row);
  TRect icon = item->DisplayRect(drIcon), label = item->DisplayRect(drLabel);
  out << htOnItem;
  if (X >= icon.Left && X < icon.Right) {
    int stateRight = icon.Left + (stateImages_ ? stateImages_->Width : 0);
    out << (X < stateRight ? htOnStateIcon : htOnIcon);
  } else if (X >= label.Left && X < label.Right) {
    out << htOnLabel;
  } else if (X >= columnLeft(columns_->Count)) {
    out << htOnRight;
  }
  return out;
}

int TCustomListView::GetItemIndex() const { return selected_ ? selected_->GetIndex() : -1; }

void TCustomListView::SetItemIndex(int v) {
  // An out-of-range index clears the selection instead of throwing.
  changeSelection(v >= 0 && v < items_->GetCount() ? items_->GetItem(v) : nullptr, false);
}

void TCustomListView::SetSelected(TListItem* v) {
  // An item from another view is treated as null, which clears the selection.
  if (v && v->GetListView() != this) v = nullptr;
  changeSelection(v, false);
}

void TCustomListView::SetItemFocused(TListItem* v) {
  if (v && v->GetListView() != this) v = nullptr;
  if (focused_ == v) return;
  focused_ = v;
  Invalidate();
}

TListItem* TCustomListView::GetTopItem() const {
  // Returns null only for an empty list, since topIndex_ is kept below the count.
  return topIndex_ < items_->GetCount() ? items_->GetItem(topIndex_) : nullptr;
}

// Focus moves to any non-null item even when the selection does not change. Only a user selection
// scrolls into view. The old item is reported first. The new one is reported only if the deselect
// handler left it selected.
void TCustomListView::changeSelection(TListItem* item, bool byUser) {
  if (item) focused_ = item;
  if (selected_ == item) return;
  TListItem* old = selected_;
  selected_ = item;
  if (byUser && item) item->MakeVisible(false);
  Invalidate();
  if (OnSelectItem) {
    if (old) OnSelectItem(this, old, false);
    if (item && selected_ == item) OnSelectItem(this, item, true);
  }
}

void TCustomListView::selectByUser(TListItem* item) { changeSelection(item, true); }

void TCustomListView::setTopIndex(int index) {
  // The upper limit keeps the last page full. Example: 10 items and 6 rows allow top indexes 0..4.
  index = std::clamp(index, 0, std::max(0, items_->GetCount() - visibleRowCount()));
  if (index == topIndex_) return;
  topIndex_ = index;
  Invalidate();
}

void TCustomListView::itemsChanged() {
  // This looser clamp, count - 1, only keeps topIndex_ on an existing item after removals. The
  // next setTopIndex tightens it.
  topIndex_ = std::clamp(topIndex_, 0, std::max(0, items_->GetCount() - 1));
  Invalidate();
}

void TCustomListView::forgetItem(TListItem* item) {
  if (selected_ == item) selected_ = nullptr;
  if (focused_ == item) focused_ = nullptr;
}

// Moves from the focused item. With no focus, Up and PgUp go to 0, Down goes to 0 because cur + 1
// = 0, and PgDn goes to page - 1. A page is one row less than the visible rows, so one row stays
// in view. Example: 20 items, 6 rows, focus 17, PgDn gives 22, clamped to 19.
void TCustomListView::NativeKeyDown(WORD& Key, TShiftState) {
  int n = items_->GetCount();
  if (n == 0) return;
  int cur = focused_ ? focused_->GetIndex() : -1;
  int page = std::max(1, visibleRowCount() - 1);
  int to;
  switch (Key) {
    case VK_UP: to = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: to = cur + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = cur < 0 ? 0 : cur - page; break;
    case VK_NEXT: to = cur + page; break;
    default: return;
  }
  selectByUser(items_->GetItem(std::clamp(to, 0, n - 1)));
}

// The track runs along the right edge from under the header to the bottom. It is empty when no
// scroll bar is needed.
TRect TCustomListView::scrollTrack() const {
  const int bar = scrollBarWidth();
  if (!bar) return TRect();
  const TRect client = GetClientRect();
  return TRect(client.Width() - bar, headerHeight(), client.Width(), client.Height());
}

// The thumb's offset and height are proportional to topIndex_ / n and rows / n, with a minimum of
// 8 pixels and a 2-pixel inset. A non-empty track means n exceeds the row count, so n is never
// zero. Example: track 120, 30 items, top 10, 6 rows gives offset 40 and height 24.
TRect TCustomListView::scrollThumb() const {
  const TRect track = scrollTrack();
  if (track.IsEmpty()) return track;
  const int n = items_->GetCount(), rows = visibleRowCount();
  const int top = track.Top + static_cast<int>(static_cast<long long>(track.Height()) * topIndex_ / n);
  const int height = std::max(8, static_cast<int>(static_cast<long long>(track.Height()) * rows / n));
  return TRect(track.Left + 2, top, track.Right - 2, std::min(track.Bottom, top + height));
}

void TCustomListView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TRect track = scrollTrack();
  if (Button == mbLeft && track.Contains(TPoint(X, Y))) {
    // The platform's bar: a click on the track pages towards it, the thumb is dragged.
    const TRect thumb = scrollThumb();
    // Above or below the thumb pages by a full screen of rows. On the thumb, a drag starts: the
    // grip offset is kept and the mouse is captured.
    if (Y < thumb.Top) {
      setTopIndex(topIndex_ - visibleRowCount());
    } else if (Y >= thumb.Bottom) {
      setTopIndex(topIndex_ + visibleRowCount());
    } else {
      thumbGrip_ = Y - thumb.Top;
      SetMouseCapture(true);
    }
  } else if (Button == mbLeft) {
    // Outside the scroll bar, a click selects only on an image or the label, or anywhere on the
    // row when rowSelect_ is set.
    THitTests h = GetHitTestInfoAt(X, Y);
    bool onItem = h.Contains(htOnItem) &&
                  (rowSelect_ || h.Contains(htOnStateIcon) || h.Contains(htOnIcon) || h.Contains(htOnLabel));
    if (onItem) selectByUser(GetItemAt(X, Y));
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListView::MouseMove(TShiftState Shift, int X, int Y) {
  const TRect track = scrollTrack();
  // A thumbGrip_ of 0 or more marks a drag in progress. The thumb's top is turned back into an
  // item index, rounded to the nearest item. Example: track 120, 30 items, thumb top 42 pixels
  // down gives (42 * 30 + 60) / 120 = 11.
  if (thumbGrip_ >= 0 && !track.IsEmpty()) {
    // The item at the thumb's top, to the nearest one.
    const long long at = std::max(0, Y - thumbGrip_ - track.Top), h = track.Height();
    setTopIndex(static_cast<int>((at * items_->GetCount() + h / 2) / h));
  }
  TWinControl::MouseMove(Shift, X, Y);
}

void TCustomListView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Ends the thumb drag. thumbGrip_ returns to -1 and the capture is released.
  if (Button == mbLeft && thumbGrip_ >= 0) {
    thumbGrip_ = -1;
    SetMouseCapture(false);
  }
  TWinControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomListView::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if (TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // Scrolls 3 rows per notch, counting anything under one WHEEL_DELTA as one notch. Example: -240
  // is two notches, so 6 rows down. The wheel is always reported as handled.
  setTopIndex(topIndex_ + (WheelDelta < 0 ? 3 : -3) * std::max(1, std::abs(WheelDelta) / WHEEL_DELTA));
  return true;
}

void TCustomListView::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // These list view queries are answered from this control's own state.
    case LVM_GETHEADER: m.Result = reinterpret_cast<LRESULT>(header_->Handle.get()); return;
    case LVM_GETITEMCOUNT: m.Result = items_->GetCount(); return;
    case LVM_GETTOPINDEX: m.Result = topIndex_; return;
    case CM_FONTCHANGED:
      TWinControl::Dispatch(m);
      // The base class handles the font first; then the header's height is recomputed from the new
      // font.
      updateHeader();
      Invalidate();
      return;
    case WM_NCPAINT:
      if (borderStyle_ == bsSingle) {
        stdctrls::ncPaint(this, m, ctl3D_);
        return;
      }
      TWinControl::Dispatch(m);
      return;
    default: TWinControl::Dispatch(m);
  }
}

// The whole row is filled with the brush PaintWindow prepared, then the selection area is
// highlighted. The highlight uses the active colours when the view has focus and button face
// colours otherwise. The text colour changes only when focused.
void TCustomListView::DrawItem(TListItem* Item, const TRect& Rect, TCustomDrawState State) {
  TCanvas* c = canvas_;
  bool selected = State.Contains(cdsSelected);
  TColor text = c->Font->Color;
  TRect sel = Item->DisplayRect(drSelectBounds);
  c->Brush->Style = bsSolid;
  c->FillRect(Rect);
  if (selected) {
    c->Brush->Color = Focused() ? clHighlight : clBtnFace;
    c->FillRect(sel);
    if (Focused()) text = clHighlightText;
  }
  int x = columnLeft(0) + kIndent;
  int h = Rect.Height();
  if (stateImages_) {
    // Each image is centred vertically in the row.
    stateImages_->Draw(c, x, Rect.Top + (h - stateImages_->Height) / 2, Item->StateIndex, GetEnabled());
    x += stateImages_->Width;
  }
  if (smallImages_) {
    if (stateImages_) x += 2;
    smallImages_->Draw(c, x, Rect.Top + (h - smallImages_->Height) / 2, Item->ImageIndex, GetEnabled());
    x += smallImages_->Width;
  }
  c->Brush->Style = bsClear;
  c->Font->Color = GetEnabled() ? text : clGrayText;
  TTextFormat f{tfSingleLine, tfVerticalCenter, tfEndEllipsis, tfNoPrefix};
  int columns = std::max(1, columns_->GetCount());
  for (int i = 0; i < columns; ++i) {
    // Column 0's text starts 2 pixels after the images, or at the text margin when there are none.
    // Other columns always start at their margin.
    int left = i == 0 ? (x > columnLeft(0) + kIndent ? x + 2 : columnLeft(0) + kTextMargin) : columnLeft(i) + kTextMargin;
    // With no columns there is one text cell reaching the row's right edge. Columns too narrow for
    // their margins are skipped.
    int right = columns_->GetCount() ? columnLeft(i) + columnWidth(i) - kTextMargin / 2 : Rect.Right;
    if (right <= left) continue;
    UnicodeString t;
    if (i == 0) t = Item->Caption;
    else if (i - 1 < Item->SubItems->Count) t = Item->SubItems->Strings[i - 1];
    TRect r(left, Rect.Top, right, Rect.Bottom);
    c->TextRect(r, t, f);
  }
  c->Brush->Style = bsSolid;
  // The focus rectangle is drawn last, over the text, on the selection area.
  if (Focused() && Item == focused_) DrawFocusRect(c->Handle, sel.rect());
}

// Borrows canvas_ for the given DC and releases it at the end. The background is filled below the
// header, then rows are drawn from topIndex_ down to the bottom, including a partial last row.
void TCustomListView::PaintWindow(HDC DC) {
  TCanvas* saved = canvas_;
  TRect client = GetClientRect();
  saved->Handle = DC;
  int h = itemHeight();
  int y = headerHeight();
  saved->Brush->Color = color_;
  saved->FillRect(TRect(0, y, client.Width(), client.Height()));
  for (int i = topIndex_; i < items_->GetCount() && y < client.Height(); ++i, y += h) {
    TListItem* item = items_->GetItem(i);
    TCustomDrawState state;
    // With hideSelection_ on, the selection shows only while the view is focused.
    bool showSelection = !hideSelection_ || Focused();
    if (item == selected_ && showSelection) state << cdsSelected;
    if (item == focused_ && Focused()) state << cdsFocused;
    if (!GetEnabled()) state << cdsDisabled;
    // Font and brush are reset for every row, since a custom draw handler may leave them changed.
    saved->Font->Assign(font_);
    saved->Brush->Color = color_;
    saved->Brush->Style = bsSolid;
    bool defaultDraw = true;
    // A handler can set defaultDraw to false to draw the row entirely itself.
    if (OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
    if (defaultDraw) DrawItem(item, TRect(0, y, itemsWidth(), y + h), state);
  }
  // The vertical scroll bar below the header while the items do not fit: a light track and a
  // darker thumb, as the grids draw theirs.
  const TRect track = scrollTrack();
  // The scroll bar is drawn after the rows, in the strip that the rows' itemsWidth leaves out.
  if (!track.IsEmpty()) {
    saved->Brush->Color = clBtnFace;
    saved->Brush->Style = bsSolid;
    saved->FillRect(track);
    saved->Brush->Color = clBtnShadow;
    saved->FillRect(scrollThumb());
  }
  saved->Handle = nullptr;
}

// A user picks an item by clicking its row: scenarios and tests choose items by the text of any
// of their columns.
namespace {
// Finds the first item whose caption or any sub-item equals text exactly. It scrolls that item
// into view and clicks the middle of its selection area, so the choice goes through the normal
// mouse selection path. Non-empty texts are gathered for the error message.
bool chooseListItem(TControl* control, const UnicodeString& text, std::string& error) {
  auto* view = static_cast<TCustomListView*>(control);
  std::string names;
  for (int i = 0; i < view->Items->Count; ++i) {
    TListItem* item = view->Items->Item[i];
    std::vector<UnicodeString> texts{item->Caption};
    for (int k = 0; k < item->SubItems->Count; ++k) texts.push_back(item->SubItems->Strings[k]);
    bool match = false;
    for (const UnicodeString& t : texts) {
      if (!t.IsEmpty()) names += (names.empty() ? "\"" : ", \"") + t.toUtf8() + "\"";
      match = match || t == text;
    }
    if (!match) continue;
    item->MakeVisible(false);
    TRect r = item->DisplayRect(drSelectBounds);
    vclsim::click(view, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    return true;
  }
  error = "no item \"" + text.toUtf8() + "\" (items: " + (names.empty() ? std::string("none") : names) + ")";
  return false;
}
struct ListViewChoosers {
  // Registers the chooser for both classes while static objects are being initialised.
  ListViewChoosers() {
    vclsim::setItemChooser(std::type_index(typeid(TListView)), &chooseListItem);
    vclsim::setItemChooser(std::type_index(typeid(TCustomListView)), &chooseListItem);
  }
} kListViewChoosers;
}  // namespace
