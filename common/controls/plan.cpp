// The schedule chart's model: columns and their layout, rows built from the tree, scroll ranges,
// coordinate mapping, selection and the calendar of day indexes.
#include "common/controls/plan.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#include <SysUtils.hpp>
#include <windows.h>

// Prefix increment on a shared atomic counter that starts at 0, so the first life handed out is 1
// and 0 never is; a row made without a node keeps nodeLife 0, which no live node's life matches.
std::uint64_t Smp_Node_Ex::nextLife() {
  static std::atomic<std::uint64_t> lives{0};
  return ++lives;
}

namespace MX {

namespace {
// Rounds toward minus infinity for a positive b, where plain division rounds toward zero:
// floorDiv(-1, 24) is -((1 + 23) / 24) = -1, while -1 / 24 is 0. This is what sends a y just above
// the header to the row before the first shown one.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Always gives 0..6, also for negative days: mod7(-1) is ((-1) + 7) % 7 = 6, while -1 % 7 alone is
// -1.
int mod7(int d) { return ((d % 7) + 7) % 7; }

// Text sizes on a canvas of their own, so that columns can be measured before the window exists.
TSize measureText(TFont* font, const UnicodeString& text, bool wordBreak) {
  TBitmap b;
  b.SetSize(1, 1);
  b.Canvas->Font->Assign(font);
  RECT r{0, 0, 0, 0};
  UnicodeString t = text;
  // DT_CALCRECT only measures: nothing is drawn, and the rectangle comes back enlarged to the
  // text's extent, from which the size is taken.
  DrawTextW(b.Canvas->Handle, t.c_str(), t.Length(), &r, DT_CALCRECT | (wordBreak ? DT_WORDBREAK : 0));
  return TSize{r.right - r.left, r.bottom - r.top};
}
}  // namespace

// --- editor values ---
bool TEditorValue::differs(const TEditorValue& o) const {
  // Values of different kinds always differ. So do two values of etNone or of any kind not listed,
  // even when all their fields are equal, because the default branch returns true.
  if (kind != o.kind) return true;
  switch (kind) {
    case etText:
    case etMultiLine: return text != o.text;
    case etNumber: return number != o.number;
    case etDateTime: return date != o.date;
    case etBool: return checked != o.checked;
    default: return true;
  }
}

// --- columns ---
TColumn::TColumn(TCollection* Collection) : TCollectionItem(Collection) {}

TColumns* TColumn::columns() const { return static_cast<TColumns*>(GetCollection()); }

void TColumn::Assign(TPersistent* Source) {
  // A source that is not a column goes to the base Assign. Caption and mask are copied straight
  // into the fields, so autoWidth does not run; the width comes from the source. Visibility and
  // width go through the setters so that the collection's totalWidth stays in step.
  auto* src = dynamic_cast<TColumn*>(Source);
  if (!src) return TCollectionItem::Assign(Source);
  caption_ = src->caption_;
  mask_ = src->mask_;
  drawTree_ = src->drawTree_;
  editor_ = src->editor_;
  LinkedColumn = src->LinkedColumn;
  fixedWidth = src->fixedWidth;
  SetVisible(src->visible_);
  SetWidth(src->width_);
  Changed(false);
}

void TColumn::autoWidth() {
  // A non-zero fixedWidth always wins. Without a collection, a plan or a font nothing changes.
  // Otherwise the width is 4 plus the wider of caption and mask: a caption of 60 px and a mask of
  // 80 px give 84.
  if (fixedWidth != 0) return SetWidth(fixedWidth);
  TColumns* cs = columns();
  TFont* font = cs && cs->plan() ? cs->plan()->GetFont() : nullptr;
  if (!font) return;
  const int w = std::max(measureText(font, caption_, true).cx, measureText(font, mask_, true).cx);
  SetWidth(4 + w);
}

void TColumn::SetCaption(const UnicodeString& v) {
  if (v == caption_) return;
  caption_ = v;
  autoWidth();
}

void TColumn::SetMask(const UnicodeString& v) {
  if (v == mask_) return;
  mask_ = v;
  autoWidth();
}

void TColumn::SetWidth(int v) {
  if (v == width_) return;
  // totalWidth counts only visible columns, so a hidden column's width change leaves it alone.
  // Update rebuilds totalWidth from scratch, and this delta keeps it right while Update is held
  // back, for instance between BeginUpdate and EndUpdate.
  if (visible_ && columns()) columns()->totalWidth += v - width_;
  width_ = v;
  Changed(false);
}

void TColumn::SetVisible(bool v) {
  if (v == visible_) return;
  // Showing adds the current width to the grid width and hiding removes it.
  if (columns()) columns()->totalWidth += v ? width_ : -width_;
  visible_ = v;
  Changed(false);
}

void TColumn::SetDrawTree(bool v) {
  // No equality check here, unlike the other setters: every call reports a change and brings a
  // relayout.
  drawTree_ = v;
  Changed(false);
}

TColumn* TColumn::nextVisible() const {
  TColumns* cs = columns();
  // The scan uses the collection with no null check, so the column must belong to one.
  for (int i = GetIndex() + 1; i < cs->GetCount(); ++i)
    if (cs->column(i)->visible_) return cs->column(i);
  return nullptr;
}

TColumn* TColumn::prevVisible(bool navigable) const {
  TColumns* cs = columns();
  // With navigable set the scan stops at index firstNavigable (1), so column 0 is never returned.
  const int low = navigable ? TColumns::firstNavigable : 0;
  for (int i = GetIndex() - 1; i >= low; --i)
    if (cs->column(i)->visible_) return cs->column(i);
  return nullptr;
}

TColumns::TColumns(TPlan* plan) : TOwnedCollection(plan, ItemClass<TColumn>()), plan_(plan) {}

TColumn* TColumns::firstVisible(bool navigable) const {
  for (int i = navigable ? firstNavigable : 0; i < GetCount(); ++i)
    if (column(i)->Visible) return column(i);
  return nullptr;
}

TColumn* TColumns::lastVisible(bool navigable) const {
  for (int i = GetCount() - 1; i >= (navigable ? firstNavigable : 0); --i)
    if (column(i)->Visible) return column(i);
  return nullptr;
}

void TColumns::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TOwnedCollection::Notify(Item, Action);
  // Every action except an addition (extraction, deletion and the like) makes the plan drop its
  // pointers to the item.
  if (plan_ && Action != cnAdded) plan_->columnGone(Item);
}

// Lays the visible columns out from x 0 in index order; a hidden column keeps its old left. Widths
// 40, 30 (hidden) and 60 give lefts 0 and 40 and a total of 100.
void TColumns::Update(TCollectionItem*) {
  int x = 0;
  for (int i = 0; i < GetCount(); ++i) {
    // An item being made is added before its column part exists.
    auto* c = dynamic_cast<TColumn*>(GetItem(i));
    if (!c || !c->Visible) continue;
    c->left = x;
    x += c->Width;
  }
  totalWidth = x;
  if (plan_) {
    plan_->dirty = true;
    plan_->Invalidate();
  }
}

std::vector<std::uint8_t> TColumns::layoutBytes() const {
  std::vector<std::uint8_t> out;
  auto put = [&](std::int32_t v) {
    // Little-endian: the lowest byte is written first, so -1 becomes four 0xFF bytes.
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF));
  };
  // One record per identifier up to the highest: a deleted column leaves an empty record (index
  // -1, width 0), so that every record stays at the place of its column's identifier.
  int lastId = -1;
  // With identifiers 0 and 2 alive and 1 deleted, lastId is 2 and the value holds 36 bytes, record
  // 1 being empty. An empty collection leaves lastId at -1 and gives no bytes at all, which
  // applyLayoutBytes refuses.
  for (int i = 0; i < GetCount(); ++i) lastId = std::max(lastId, GetItem(i)->GetID());
  for (int id = 0; id <= lastId; ++id) {
    auto* c = static_cast<TColumn*>(FindItemID(id));
    if (!c) {
      put(-1);
      put(0);
      put(0);
      continue;
    }
    put(c->GetIndex());
    put(c->Width);
    put(c->Visible ? 1 : 0);
  }
  return out;
}

bool TColumns::applyLayoutBytes(const std::vector<std::uint8_t>& bytes) {
  // A value that is empty, or that is not a whole number of 12-byte records, is refused before
  // anything changes.
  if (bytes.empty() || bytes.size() % 12 != 0) return false;
  auto get = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(bytes[at + b]) << (8 * b);
    return static_cast<std::int32_t>(v);
  };
  struct Rec {
    TColumn* column;
    int index, width;
    bool visible;
  };
  std::vector<Rec> recs;
  // Record i belongs to the column with identifier i; one whose column no longer exists, or an
  // empty record, is dropped and the others keep their columns.
  for (std::size_t i = 0; i * 12 < bytes.size(); ++i) {
    auto* c = static_cast<TColumn*>(FindItemID(static_cast<int>(i)));
    if (!c) continue;
    const int width = get(i * 12 + 4);
    // Widths outside minWidth (15) to 10000 drop the record; the width 0 of an empty record fails
    // this test as well.
    if (width < minWidth || width > 10000) continue;
    recs.push_back({c, get(i * 12), width, get(i * 12 + 8) != 0});
  }
  // When no record is usable the call fails and nothing has changed.
  if (recs.empty()) return false;
  // With every column hidden the column-manager button would go with them: refused.
  bool anyVisible = false;
  // Each column's visibility after the load is taken as its record's value when it has one,
  // otherwise its current state; the loop stops at the first visible column.
  for (int i = 0; i < GetCount() && !anyVisible; ++i) {
    auto* c = column(i);
    bool visible = c->Visible;
    for (const Rec& r : recs)
      if (r.column == c) visible = r.visible;
    anyVisible = visible;
  }
  if (!anyVisible) return false;
  // Inside BeginUpdate/EndUpdate the columns are laid out once at the end. After a stable sort by
  // saved index, columns are moved in ascending target order, each after the lower ones are in
  // place: saved indexes A 2, B 0, C 1 are applied as B to 0, C to 1, A to 2.
  BeginUpdate();
  std::stable_sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.index < b.index; });
  for (const Rec& r : recs) {
    r.column->Width = r.width;
    r.column->Visible = r.visible;
    // A saved index beyond today's columns is clamped to the last place. recs is not empty here,
    // so the collection has at least one column and the upper bound is 0 or more.
    r.column->SetIndex(std::clamp(r.index, 0, GetCount() - 1));
  }
  EndUpdate();
  return true;
}

namespace {
const char16_t kLayoutKey[] = u"Software\\Melvex\\Common";
}

void TColumns::saveLayout(const UnicodeString& name) {
  // Called from the destructor: any exception is swallowed, and a key that cannot be created means
  // nothing is written. No error is reported to the caller.
  try {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kLayoutKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return;
    const std::vector<std::uint8_t> bytes = layoutBytes();
    RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
  } catch (...) {
  }
}

bool TColumns::loadLayout(const UnicodeString& name) {
  HKEY key = nullptr;
  // The first query passes no buffer and returns only the type and size. Only binary values of at
  // most 4096 records are read, and the second query fills a buffer of that size.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kLayoutKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = false;
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY &&
      size <= 12 * 4096) {
    std::vector<std::uint8_t> bytes(size);
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS)
      ok = applyLayoutBytes(bytes);
  }
  RegCloseKey(key);
  return ok;
}

// --- rows ---
int TRow::top() const { return owner->range.plan->rowToY(index); }
// Inclusive at both ends; TRowRange::update can set last to the row count, which is one past the
// last row index.
bool TRow::visible() const { return index >= owner->range.first && index <= owner->range.last; }

TRow* TRows::addRow(Smp_Node_Ex* node) {
  // The index is the count before the push, so it equals the row's place in rows. A node added
  // twice has its map entry overwritten by the later row.
  auto* r = new TRow(this, node, count());
  rows.push_back(r);
  nodes[node] = r->index;
  return r;
}

// Rows own their works, so every TWork pointer into them, such as a selected work or a link end,
// stops being valid here. setRootNode clears those pointers before it calls this.
void TRows::clear() {
  nodes.clear();
  for (TRow* r : rows) delete r;
  rows.clear();
}

// --- ranges ---
void TScrollRange::refreshBar() {
  // In 64 bits: a day range from -dayBound to dayBound holds more days than an int counts.
  const long long page = static_cast<long long>(last) - first + 1;
  // The bar is marked shown when maximum is at least the page length. Without a window handle only
  // that flag is updated.
  barShown = maximum() >= page;
  if (!plan->HandleAllocated()) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  si.nMin = minimum();
  si.nMax = maximum();
  // nPage is clamped into the UINT range, since the 64-bit page can exceed it.
  si.nPage = static_cast<UINT>(std::clamp<long long>(page, 0, UINT_MAX));
  si.nPos = first;
  SetScrollInfo(plan->Handle, bar, &si, TRUE);
}

void TScrollRange::scroll(int code, int pos) {
  // Works in 64 bits. A line moves by step, a page by the visible count span + 1. The result is
  // capped at maximum - span first and floored at minimum last, so minimum wins when the range is
  // shorter than a page. With days 0..100 and first 90, last 109 the furthest position is 81.
  // Codes not listed, such as the end of a scroll, move nothing.
  long long p = first;
  const long long span = static_cast<long long>(last) - first;
  switch (code) {
    case SB_LINEUP: p -= step; break;
    case SB_LINEDOWN: p += step; break;
    case SB_PAGEUP: p -= span + 1; break;
    case SB_PAGEDOWN: p += span + 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: p = pos; break;
    case SB_TOP: p = minimum(); break;
    case SB_BOTTOM: p = maximum(); break;
    default: return;
  }
  p = std::min(p, maximum() - span);
  p = std::max<long long>(p, minimum());
  setPosition(static_cast<int>(p));
  plan->hideCellHint();
}

// One past the last row index, so it matches the exclusive end that TRowRange::update gives last.
int TRowRange::maximum() const { return rows->count(); }

void TRowRange::update() {
  const int R = rows->rowHeight;
  // last is first plus the rows that fit under the header: a client height of 290 gives (290 - 50)
  // / 24 = 10. With first 5 and only 12 rows, last would be 15, so first moves back by 3 to 2 and
  // last becomes 12.
  last = (plan->clientH_ - TColumns::headerHeight) / R + first;
  if (last > rows->count()) {
    first = std::max(0, first - (last - rows->count()));
    last = rows->count();
  }
  refreshBar();
  // The two rectangles cover the grid part and the chart part, which together span the full width.
  plan->invalidateRect(TRect(0, 0, plan->gridWidth(), plan->clientH_));
  plan->invalidateRect(TRect(plan->gridWidth(), 0, plan->clientW_, plan->clientH_));
  plan->dirty = true;
}

void TRowRange::setPosition(int p) {
  if (p == first) return;
  first = p;
  update();
}

void TDays::update() {
  // Clamped to maxDay first and minDay last, so minDay wins. The span is the chart's width in
  // days: (800 - 200 - 20) px × 1 day a unit / 19 px gives 30 days.
  first = std::max(std::min(first, maxDay), minDay);
  // In 64 bits and bounded: a wide chart at many days a unit shows more days than an int holds.
  const long long span = static_cast<long long>(plan->clientW_ - plan->gridWidth() - chartMargin) * std::max(1, step) /
                         std::max(1, pixelsPerUnit);
  auto lastOf = [&] { return static_cast<int>(std::clamp<long long>(first + span, -dayBound, dayBound)); };
  // A page that passes the maximum day moves back whole, judged in 64 bits: at the bound the
  // clamped last day would hide that it passes it.
  if (first + span > maxDay) first = static_cast<int>(std::max<long long>(minDay, maxDay - span));
  last = lastOf();
  refreshBar();
  plan->invalidateRect(TRect(plan->gridWidth(), 0, plan->clientW_, plan->clientH_));
  plan->dirty = true;
}

void TDays::setMinimum(int v) {
  v = std::clamp(v, -dayBound, dayBound);
  if (v == minDay) return;
  // first moves by as much as the minimum does, so the view keeps its distance from it: minimum 0
  // to 10 with first 5 gives first 15. maxDay is then raised to at least the new minimum.
  first = static_cast<int>(std::clamp<long long>(static_cast<long long>(first) + v - minDay, INT_MIN, INT_MAX));
  minDay = v;
  maxDay = std::max(maxDay, minDay);
  update();
}

void TDays::setMaximum(int v) {
  v = std::clamp(v, -dayBound, dayBound);
  if (v == maxDay) return;
  // A maximum below minDay becomes minDay.
  maxDay = std::max(v, minDay);
  update();
}

void TDays::setPosition(int p) {
  if (p == first) return;
  // Any position is taken here; update clamps it into the day range and moves a page back from
  // maxDay.
  first = p;
  update();
}

// --- link buttons ---
TLink* TLinkButtons::hitTest(int x, int y) const {
  // Buttons are tried in vector order, so the earliest one wins where rectangles overlap.
  for (const TLinkButton& b : buttons)
    if (x >= b.rect.Left && x < b.rect.Right && y >= b.rect.Top && y < b.rect.Bottom) return b.link;
  return nullptr;
}

// --- hint and clip ---
THint::THint(TComponent* AOwner) : THintWindow(AOwner) { Color = clWhite; }

void THint::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  // The system border is removed; Paint draws its own black frame.
  Params.Style &= ~static_cast<DWORD>(WS_BORDER);
}

void THint::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  c->Brush->Color = clWhite;
  c->Pen->Color = clBlack;
  // Rectangle draws the black frame and the white fill in one call. The text is then centred on
  // one line, 2 px lower. A clear brush leaves the fill under the text untouched, and the solid
  // brush is restored afterwards.
  c->Rectangle(r);
  r.Top += 2;
  UnicodeString text = GetText();
  c->Brush->Style = bsClear;
  c->TextRect(r, text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
  c->Brush->Style = bsSolid;
}

TClipRect::TClipRect(HDC dc, const TRect& r) : dc_(dc) { set(r); }

TClipRect::~TClipRect() {
  // Clipping is removed from the DC first, then the region is deleted.
  SelectClipRgn(dc_, nullptr);
  if (rgn_) DeleteObject(rgn_);
}

void TClipRect::set(const TRect& r) {
  // Each call deletes the previous region before it makes and selects a new one, so only one
  // region is held at a time.
  if (rgn_) DeleteObject(rgn_);
  rgn_ = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
  SelectClipRgn(dc_, rgn_);
}

// --- the plan ---
TPlan::TPlan(TComponent* AOwner)
    : TCustomControl(AOwner),
      colors_(std::make_unique<MX_Colors>()),
      columns_(std::make_unique<TColumns>(this)),
      rows_(std::make_unique<TRows>(this)),
      days_(std::make_unique<TDays>(this)),
      bitmap_(std::make_unique<TBitmap>()) {
  Color = clWhite;
  SetCtl3D(false);
  BorderWidth = 1;
  // The handler is hooked before colorsChanged runs once by hand, so the header and line colours
  // exist before the first paint.
  colors_->onChange = [this](TObject* s) { colorsChanged(s); };
  colorsChanged(nullptr);
  hint_ = new THint(this);
}

TPlan::~TPlan() {
  // The timer is stopped first, and the layout is saved while the columns still exist. The plan
  // owns its TLink objects and, through rows_, the works.
  stopAutoScroll();
  if (!layoutName.IsEmpty()) columns_->saveLayout(layoutName);
  for (TLink* l : links_) delete l;
  links_.clear();
  rows_->clear();
}

void TPlan::colorsChanged(TObject*) {
  colors_->headerColors(headerHi_, headerLo_);
  darkLine_ = shadeColor(colors_->GradientHi, -15);
  lightLine_ = colors_->GradientHi;
  dirty = true;
  Invalidate();
}

void TPlan::SetColors(MX_Colors* v) {
  // A null source leaves the colours as they are but still repaints. The plan always keeps its own
  // copy.
  if (v) colors_->Assign(v);
  dirty = true;
  Invalidate();
}

void TPlan::SetColumns(TColumns* v) {
  // The plan keeps its own collection; Assign replaces its items with copies of the source's
  // columns.
  if (v) columns_->Assign(v);
  dirty = true;
  Invalidate();
}

void TPlan::SetOptions(TOptions v) {
  if (v == options_) return;
  options_ = v;
  dirty = true;
  Invalidate();
}

void TPlan::setPopup(int i, TPopupMenu* m) {
  // Slots 0 to 4 follow PopupWorkIndex to PopupGridIndex; other indexes are ignored.
  // FreeNotification lets Notification clear the slot when the menu is destroyed.
  if (i < 0 || i > 4) return;
  popups_[i] = m;
  if (m) m->FreeNotification(this);
}

void TPlan::SetImages(TCustomImageList* v) {
  images_ = v;
  if (v) v->FreeNotification(this);
  dirty = true;
  Invalidate();
}

void TPlan::SetCheckImages(TCustomImageList* v) {
  checkImages_ = v;
  if (v) v->FreeNotification(this);
  dirty = true;
  Invalidate();
}

void TPlan::setImageIndex(int i, int v) {
  // Indexes outside 0 to 4 and unchanged values are ignored without a repaint.
  if (i < 0 || i > 4 || imageIndexes_[i] == v) return;
  imageIndexes_[i] = v;
  dirty = true;
  Invalidate();
}

void TPlan::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Only removals matter here. Every popup slot that holds the component is cleared, not only the
  // first.
  if (Operation != opRemove) return;
  for (auto& p : popups_)
    if (p == AComponent) p = nullptr;
  if (images_ == AComponent) images_ = nullptr;
  if (checkImages_ == AComponent) checkImages_ = nullptr;
}

void TPlan::setScale(int kind, int daysPerUnit, int pixelsPerUnit) {
  // setScale(5, 0, 0) gives kind 3, 1 day a unit and 1 pixel a unit.
  days_->scaleKind = std::clamp(kind, 1, 3);
  days_->step = std::max(1, daysPerUnit);
  days_->pixelsPerUnit = std::clamp(pixelsPerUnit, 1, TDays::pixelsBound);
  days_->update();
}

void TPlan::setDayRange(int minDay, int maxDay) {
  days_->minDay = std::clamp(minDay, -TDays::dayBound, TDays::dayBound);
  // The maximum is raised to the raw minimum before clamping: setDayRange(10, 5) gives days 10 to
  // 10. first is then moved into the new range.
  days_->maxDay = std::clamp(std::max(minDay, maxDay), days_->minDay, TDays::dayBound);
  days_->first = std::clamp(days_->first, days_->minDay, days_->maxDay);
  days_->update();
}

void TPlan::Resize() {
  clientW_ = ClientWidth;
  clientH_ = ClientHeight;
  // The back bitmap only grows and never shrinks, so shrinking and regrowing the window does not
  // reallocate it.
  if (bitmap_->GetWidth() < clientW_ || bitmap_->GetHeight() < clientH_)
    bitmap_->SetSize(std::max(bitmap_->GetWidth(), clientW_), std::max(bitmap_->GetHeight(), clientH_));
  // Both ranges are recomputed for the new client size before the base Resize runs.
  rows_->range.update();
  days_->update();
  TCustomControl::Resize();
}

// --- rebuild ---
void TPlan::setRootNode(Smp_Node_Ex* node) {
  // The rows go: an editor open on one of them is cancelled, its text sent to no other row.
  closeEditor();
  // rebuilds_ lets selectCell and selectWork see that a handler rebuilt the rows under them;
  // paintLock_ stays set until the rows are complete.
  ++rebuilds_;
  firstNode_ = node;
  paintLock_ = true;
  // The old nodes may be freed already: the remembered node is only compared, with the life it
  // had when its row was made, so a new node at a freed node's address is never taken for it.
  TNodeMemory keep;
  if (selRow_) keep = {selRow_->node, selRow_->nodeLife, selNodeKey_};
  // Only the key of the selected work survives the rebuild; 0 means there is no work to restore.
  const int keepWork = selWork_ ? selWorkKey_ : 0;
  // These pointers point into rows and works that are freed just below.
  selWork_ = nullptr;
  selRow_ = nullptr;
  planMenuDay = -1;
  hideCellHint();
  rows_->clear();
  for (TLink* l : links_) delete l;
  links_.clear();
  clickedLink = nullptr;
  // Rows follow the tree's nextVisible order from the given node. Hidden nodes are skipped, and
  // OnGetNodeVisible can veto any other node.
  for (Smp_Node* n = node; n; n = n->nextVisible()) {
    if (n->isHidden()) continue;
    auto* ex = static_cast<Smp_Node_Ex*>(n);
    bool visible = true;
    if (OnGetNodeVisible) OnGetNodeVisible(this, ex, visible);
    if (!visible) continue;
    TRow* row = rows_->addRow(ex);
    if (OnGetWorks) OnGetWorks(this, row);
    // Back pointers are set after OnGetWorks has filled the vector. No pointer into works is taken
    // before the handler has finished adding to it.
    for (TWork& w : row->works) w.row = row;
    // Only the first row whose node the memory finds is selected. The work is then looked for by
    // key in that row only.
    if (!selRow_ && keep.finds(ex)) {
      selRow_ = row;
      selNodeKey_ = ex->key;
      if (keepWork != 0)
        for (TWork& w : row->works)
          if (w.key == keepWork) {
            selWork_ = &w;
            selWorkKey_ = w.key;
            break;
          }
    }
  }
  // When the old node is not found again, the first row is selected.
  if (!selRow_ && rows_->count() > 0) {
    selRow_ = rows_->at(0);
    selNodeKey_ = selRow_->node->key;
  }
  // Without a column or a work selected, the first navigable visible column is taken, so column 0
  // is never chosen here.
  if (!selColumn_ && !selWork_) selColumn_ = columns_->firstVisible(true);
  // Links are asked for only when there is a root node. Each link gets its plan, and the
  // highlights are recomputed for the restored work.
  if (OnGetLinks && node) {
    OnGetLinks(this, links_);
    for (TLink* l : links_) l->plan = this;
    highlightLinks();
  }
  paintLock_ = false;
  // Recomputes last for the new row count and moves first back when fewer rows remain.
  rows_->range.update();
}

// --- selection ---
TPlan::TNodeMemory TPlan::remember(const TRow* row) const {
  // A null row, or one without a node, gives an empty memory: a null node and key 0, which finds
  // no row.
  TNodeMemory m;
  if (row && row->node) {
    m.node = row->node;
    m.life = row->nodeLife;
    m.key = row->node->key;
  }
  return m;
}

TRow* TPlan::rowOf(const TNodeMemory& m) const {
  for (TRow* r : rows_->rows)
    if (r->node && m.finds(r->node)) return r;
  return nullptr;
}

void TPlan::columnGone(const TCollectionItem* item) {
  // By address only: the column part of the item may be destroyed already (its collection item
  // is its only base, at the same address).
  auto is = [item](const TColumn* c) { return c && static_cast<const void*>(c) == static_cast<const void*>(item); };
  // Only resize and move drags end when their column leaves; other drag states carry on.
  if (is(selColumn_)) selColumn_ = nullptr;
  if (is(hintColumn_)) hideCellHint();
  if (is(editorColumn_)) closeEditor();
  if (is(drag_.column) || is(drag_.target)) {
    drag_.column = drag_.target = nullptr;
    if (drag_.state == dsColumnResize || drag_.state == dsColumnMove) drag_.state = dsNone;
  }
  dirty = true;
}

bool TPlan::selectCell(TRow* row, TColumn* column) {
  if (OnSelectCell) {
    // Row and column are remembered before the handler runs, because it may rebuild the rows or
    // delete columns.
    const int rebuilds = rebuilds_;
    const TNodeMemory memory = remember(row);
    const bool given = row != nullptr;
    const bool allowed = OnSelectCell(this, row, column);
    if (rebuilds_ != rebuilds) {
      // The handler rebuilt the rows: the row given is gone; its node, or its key, finds the new one.
      row = rowOf(memory);
      // A given row that cannot be found after the rebuild refuses the selection; a null row stays
      // null.
      if (given && !row) return false;
    }
    bool columnLives = !column;
    // A column the handler removed from the collection is dropped to null instead of being
    // selected.
    for (int i = 0; i < columns_->GetCount() && !columnLives; ++i) columnLives = columns_->column(i) == column;
    if (!columnLives) column = nullptr;
    if (!allowed) return false;
  }
  invalidateRow(selRow_, false);
  selRow_ = row;
  selNodeKey_ = row && row->node ? row->node->key : 0;
  selColumn_ = column;
  if (row) {
    TRowRange& r = rows_->range;
    // A row above first becomes the first row. A row before last is only repainted. Otherwise the
    // range scrolls so the row is the last full one: first 0, last 10 and row 12 give position 3,
    // showing rows 3 to 12.
    if (row->index < r.first) r.setPosition(row->index);
    else if (row->index < r.last) invalidateRow(row, false);
    else r.setPosition(row->index + r.first - r.last + 1);
  }
  return true;
}

bool TPlan::selectWork(TWork* work) {
  if (OnSelectWork) {
    const int rebuilds = rebuilds_;
    const TNodeMemory memory = remember(work ? work->row : nullptr);
    const int workKey = work ? work->key : 0;
    const bool allowed = OnSelectWork(this, work);
    // Recovery is needed only for a non-null work; a null selection passes through unchanged.
    if (rebuilds_ != rebuilds && work) {
      // The handler rebuilt the rows: the work given is gone; its row's node and its key find the new one.
      TRow* row = rowOf(memory);
      work = nullptr;
      if (row && workKey != 0)
        for (TWork& w : row->works)
          if (w.key == workKey) {
            work = &w;
            break;
          }
      // A work whose row or key is not found after the rebuild refuses the selection, as does key
      // 0.
      if (!work) return false;
    }
    if (!allowed) return false;
  }
  // The old work's row is repainted only when it is on screen and its days overlap the view.
  if (selWork_ && selWork_->row && selWork_->row->visible() && workInView(*selWork_)) invalidateRow(selWork_->row, true);
  selWork_ = work;
  selWorkKey_ = work ? work->key : 0;
  if (work) {
    TDays& d = *days_;
    // A work ending before the view puts first at its end - 1. One starting after the view scrolls
    // so its start sits just before last: with first 0, last 30 and start 40 the position becomes
    // 11.
    if (work->end < d.first) d.setPosition(work->end - 1);
    else if (work->start > d.last) d.setPosition(work->start + d.first - d.last + 1);
    else if (work->row) invalidateRow(work->row, true);
  }
  highlightLinks();
  clickedLink = nullptr;
  return true;
}

void TPlan::highlightLinks() {
  const int R = rows_->rowHeight;
  for (TLink* l : links_) {
    // Only links whose highlight flag changes are repainted.
    const bool h = selWork_ && (l->first.work == selWork_ || l->second.work == selWork_);
    if (h == l->highlighted) continue;
    l->highlighted = h;
    // An end with row -1, or one past the rows, still changes the flag but nothing is invalidated.
    if (l->first.row < 0 || l->second.row < 0 || l->first.row >= rows_->count() || l->second.row >= rows_->count()) continue;
    TRect r(dayToX(l->first.day), rowToY(l->first.row), dayToX(l->second.day), rowToY(l->second.row) + R);
    // The two ends may lie in any order, so the box is normalised and widened by 5 px on each
    // side.
    TRect n(std::min(r.Left, r.Right) - 5, std::min(r.Top, r.Bottom) - 5, std::max(r.Left, r.Right) + 5,
            std::max(r.Top, r.Bottom) + 5);
    invalidateRect(n);
  }
}

// --- the calendar ---
bool TPlan::isWorkingDay(int day) const {
  // Without a handler, days 0 to 4 of every seven are working days, counted from day 0 whatever
  // the start date: day -2 gives mod7 5 and is a day off.
  if (OnWorkingDay) return OnWorkingDay(const_cast<TPlan*>(this), day);
  return mod7(day) < 5;
}

namespace {
// DayOfWeek counts 1 for Sunday to 7 for Saturday: Sunday gives (1 + 5) % 7 + 1 = 7 and Monday
// gives 1.
int isoDayOfWeek(double date) { return (DayOfWeek(TDateTime(date)) + 5) % 7 + 1; }  // 1 Monday .. 7 Sunday
}

namespace {
// The calendar's dates: 1 January 0001 to 31 December 9999.
const double kFirstDate = static_cast<double>(EncodeDate(1, 1, 1));
const double kLastDate = static_cast<double>(EncodeDate(9999, 12, 31));
// The end bound is the start of the day after the last date, so times within the last day still
// count.
bool isCalendarDate(double date) { return std::isfinite(date) && date >= kFirstDate && date < kLastDate + 1; }
}  // namespace

bool TPlan::calendarDate(double day, unsigned short& y, unsigned short& m, unsigned short& d) const {
  const double date = static_cast<double>(startDate) + day;
  // On failure y, m and d are left untouched.
  if (!isCalendarDate(date)) return false;
  DecodeDate(TDateTime(date), y, m, d);
  return true;
}

// With a start date outside the calendar the days count from day 0 as without one.
int TPlan::dayOfWeek(int day) const {
  const double s = static_cast<double>(startDate);
  if (s == 0 || !isCalendarDate(s)) return mod7(day);
  // The start's weekday, made 0-based, plus the day, mod 7 in 64 bits: a Wednesday start (3) and
  // day 5 give (2 + 5) % 7 = 0, a Monday.
  return static_cast<int>(((static_cast<long long>(isoDayOfWeek(s)) - 1 + day) % 7 + 7) % 7);
}

bool TPlan::endsWeek(int day) const { return dayOfWeek(day) == 6; }

bool TPlan::endsMonth(int day) const {
  // Without a start date a month is 28 days: days 27 and 55 end months, and day -1 does as well. A
  // quarter is 84 days. With a start date, a day ends a month when the next day is the 1st.
  if (startDate == 0) return (static_cast<long long>(day) + 1) % 28 == 0;
  unsigned short y, m, d;
  return calendarDate(static_cast<double>(day) + 1, y, m, d) && d == 1;
}

bool TPlan::endsQuarter(int day) const {
  if (startDate == 0) return (static_cast<long long>(day) + 1) % 84 == 0;
  unsigned short y, m, d;
  return calendarDate(static_cast<double>(day) + 1, y, m, d) && d == 1 && (m == 1 || m == 4 || m == 7 || m == 10);
}

namespace {
// Month ends lie at most 31 days apart (32 where a fractional start date meets day 0 of the
// calendar), quarter ends at most 92 (93).
int endsSpan(bool quarter) { return quarter ? 94 : 33; }
long long floorDiv64(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
}  // namespace

long long TPlan::nextWeekEnd(long long day) const {
  // dayOfWeek takes an int, so days near the top of the range give noDay. Otherwise the result is
  // the Sunday on or after the day: a Wednesday (2) on day 10 gives 14.
  if (day > INT_MAX - 7) return noDay;
  return day + 6 - dayOfWeek(static_cast<int>(day));
}

long long TPlan::nextMonthEnd(long long day, bool quarter) const {
  if (startDate == 0) {
    const long long n = quarter ? 84 : 28;
    // Day 30 with n 28: floorDiv64(-31, 28) is -2, so the result is 2 × 28 - 1 = 55; day 27 gives
    // 27 itself.
    return -floorDiv64(-(day + 1), n) * n - 1;  // the first multiple of n from day + 1 on, less 1
  }
  const double s = static_cast<double>(startDate);
  if (!std::isfinite(s)) return noDay;
  // A day before the calendar's first date is moved up to just before it, so the limited window
  // reaches the first month end instead of spending itself on days with no date.
  if (s + static_cast<double>(day) + 1 < kFirstDate) day = std::max(day, static_cast<long long>(std::floor(kFirstDate - s)) - 2);
  // Only endsSpan days from the start are tried, and d stays within the int range that endsMonth
  // takes.
  for (long long d = std::max<long long>(day, INT_MIN), end = d + endsSpan(quarter); d < end && d < INT_MAX; ++d)
    if (quarter ? endsQuarter(static_cast<int>(d)) : endsMonth(static_cast<int>(d))) return d;
  return noDay;
}

long long TPlan::prevMonthEnd(long long day, bool quarter) const {
  if (startDate == 0) {
    const long long n = quarter ? 84 : 28;
    // Day 30 gives floorDiv64(31, 28) × 28 - 1 = 27, and day 27 gives 27.
    return floorDiv64(day + 1, n) * n - 1;
  }
  const double s = static_cast<double>(startDate);
  if (!std::isfinite(s)) return -noDay;
  // A day past the last date is moved back to just after it, so the backward window reaches the
  // last month end.
  if (s + static_cast<double>(day) > kLastDate) day = std::min(day, static_cast<long long>(std::floor(kLastDate - s)) + 1);
  for (long long d = std::min<long long>(day, INT_MAX - 1), end = d - endsSpan(quarter) - 2; d > end && d >= INT_MIN; --d)
    if (quarter ? endsQuarter(static_cast<int>(d)) : endsMonth(static_cast<int>(d))) return d;
  return -noDay;
}

long long TPlan::lastDayAtX(long long day, long long limit) const {
  const int x = dayToX(day);
  long long lo = day, hi = std::max(day, limit);
  while (lo < hi) {
    // The midpoint rounds up, so lo = mid always moves and the loop ends. This works because
    // dayToX never decreases as the day grows. With first 0, 7 days a unit and 1 px a unit, days 0
    // to 6 share a column, so lastDayAtX(0, 100) is 6.
    const long long mid = lo + (hi - lo + 1) / 2;
    if (dayToX(mid) == x) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// --- coordinates ---
int TPlan::dayToX(long long day) const {
  const TDays& d = *days_;
  const int lo = gridWidth() - d.chartMargin, hi = std::max(lo, clientW_ + d.chartMargin);
  // A product past 64 bits lies far beyond either clamp.
  long long scaled;
  // When the product overflows, the day is beyond either clamp, and its side of first decides
  // which clamp is returned.
  if (__builtin_mul_overflow(day - d.first, static_cast<long long>(d.pixelsPerUnit), &scaled)) return day < d.first ? lo : hi;
  // With first 0, 1 day a unit, 19 px a unit, a grid of 200 and a margin of 20, day 3 gives 57 +
  // 220 = 277.
  const long long x = scaled / std::max(1, d.step) + gridWidth() + d.chartMargin;
  return static_cast<int>(std::clamp<long long>(x, lo, hi));
}

int TPlan::xToDay(long long x) const {
  const TDays& d = *days_;
  // In 64 bits, bounded as the range is: far out at many days a unit the day leaves the ints.
  const long long day =
      floorDiv64((x - gridWidth() - d.chartMargin) * std::max(1, d.step), std::max(1, d.pixelsPerUnit)) +
      d.first;
  // Rounds down, so x 230 gives day 0 and x 210 gives day -1 with the numbers used for dayToX.
  return static_cast<int>(std::clamp<long long>(day, -TDays::dayBound, TDays::dayBound));
}

int TPlan::rowToY(int index) const {
  const int H = TColumns::headerHeight;
  const int y = H + (index - rows_->range.first) * rows_->rowHeight;
  // With first 3, index 5 gives 50 + 2 × 24 = 98. Rows far off screen are clamped to 10 px beyond
  // the header or the bottom edge.
  return std::clamp(y, H - 10, std::max(H - 10, clientH_ + 10));
}

int TPlan::yToRowIndex(int y) const {
  // y 49 gives floorDiv(-1, 24) + first, which is the row before first.
  return floorDiv(y - TColumns::headerHeight, rows_->rowHeight) + rows_->range.first;
}

TRow* TPlan::rowAt(int y) const {
  const int i = yToRowIndex(y);
  // Indexes before first, such as the header area, and indexes past the last row give null.
  if (i < rows_->range.first || i >= rows_->count()) return nullptr;
  return rows_->at(i);
}

TColumn* TPlan::columnAt(int x) const {
  if (x > gridWidth()) return nullptr;
  for (int i = 0; i < columns_->GetCount(); ++i) {
    TColumn* c = columns_->column(i);
    // Both edges are inclusive, so on a shared edge the earlier column wins: A at 0 wide 40 and B
    // at 40 give A for x 40.
    if (c->Visible && c->left <= x && c->left + c->Width >= x) return c;
  }
  return nullptr;
}

TRect TPlan::workRect(const TWork& w, int offset) const {
  const int top = w.row ? w.row->top() : 0;
  const int M = rows_->cellMargin, R = rows_->rowHeight;
  // A milestone is drawn one day wide. Top and bottom are inset by half the cell margin plus 3: a
  // row at 50, with height 24 and margin 4, gives 55 to 69. A work without a row is placed at top
  // 0.
  const long long end = w.isMilestone() ? static_cast<long long>(w.end) + 1 : w.end;
  return TRect(dayToX(static_cast<long long>(w.start) + offset) - 1, top + M / 2 + 3, dayToX(end + offset),
               top + R - M / 2 - 3);
}

// True when the work's days overlap first..last, both ends included.
bool TPlan::workInView(const TWork& w) const { return w.start <= days_->last && w.end >= days_->first; }

void TPlan::invalidateRect(const TRect& r) {
  if (!HandleAllocated()) return;
  RECT rr{r.Left, r.Top, r.Right, r.Bottom};
  ::InvalidateRect(Handle, &rr, FALSE);
}

void TPlan::invalidateRow(const TRow* row, bool chartOnly) {
  if (!row) return;
  const int top = row->top();
  // The rectangle starts 1 px above the row so that the line above it is repainted too; chartOnly
  // starts at the grid's right edge.
  invalidateRect(TRect(chartOnly ? gridWidth() : 0, top - 1, clientW_, top + rows_->rowHeight));
}

}  // namespace MX
