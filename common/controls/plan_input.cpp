// The schedule chart's user side: the drag states (moving works, drawing links, sizing and moving
// columns, panning, hovering over the day band), keys, wheel, in-place editors, menus, cell hints
// and the automatic scrolling while a link is drawn.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include <Forms.hpp>
#include <SysUtils.hpp>
#include <vclsim.h>
#include <windows.h>

#include "common/controls/column_dialog.h"
#include "common/controls/plan.h"

namespace MX {

namespace {
// Runs every interaction on the chart through one drag_ record. MouseDown picks a drag state from
// what lies under the press, MouseMove updates that state and invalidates only the strips it
// touches, and MouseUp commits the result through OnSetLink, OnMoveWork, a column's Width or
// index, or the column dialog. paintDragFeedback draws the uncommitted state over the chart.
// In-place editors are created lazily, reused, and opened by startEditor. They report through
// OnEditorExit only when finishEditor sees a changed value. A timer scrolls the view while a link
// is drawn near an edge.
constexpr int kHeaderHeight = TColumns::headerHeight;
// Normalized rectangle spanning two corner points, grown by `by` on every side; e.g. (10,50) and
// (4,20) grown by 5 give left -1, top 15, right 15, bottom 55.
TRect inflated(int x0, int y0, int x1, int y1, int by) {
  return TRect(std::min(x0, x1) - by, std::min(y0, y1) - by, std::max(x0, x1) + by, std::max(y0, y1) + by);
}
}  // namespace

// --- hit tests ---
TWork* TPlan::firstShownWork(TRow* row) const {
  // Returns the first work in list order that is not inverted, or null for a null row or a row
  // with no shown work.
  if (row)
    for (TWork& w : row->works)
      if (!w.isInverted()) return &w;
  return nullptr;
}

// Returns the first work in list order whose drawn span, widened by a tolerance, strictly contains
// x. Inverted works are skipped.
TWork* TPlan::workAt(TRow* row, int x) const {
  if (!row) return nullptr;
  for (TWork& w : row->works) {
    if (w.isInverted()) continue;  // drawn nowhere, so hit nowhere
    // The selected work is easier to grab: 20 px of slack against 2 px for the others.
    int e = &w == selWork_ ? 20 : 2;
    // A milestone gets half a row more on each side; with a row height of 20 an unselected
    // milestone has 2 + 10 = 12 px of slack.
    if (w.isMilestone()) e += rows_->rowHeight / 2;
    if (x > dayToX(w.start) - e && x < dayToX(w.end) + e) return &w;
  }
  return nullptr;
}

// Finds the work edge nearest to x and reports whether x is close enough to that edge to count as
// an edge hit, or lies strictly inside that work. Only the nearest work is judged, so a near edge
// of one work can hide a hit inside another.
TEdgeHit TPlan::workEdgeAt(TRow* row, int x, TEdgeMode mode, TWork** found) const {
  if (found) *found = nullptr;
  if (!row) return ehNone;
  TWork* best = nullptr;
  bool bestIsEnd = false;
  int bestDist = 0;
  for (int pass = 0; pass < 2; ++pass) {  // start edges before end edges
    for (TWork& w : row->works) {
      // emSelected looks only at the selected work; emLinkTarget and emAll look at every shown
      // work.
      if ((mode == emSelected && &w != selWork_) || w.isInverted()) continue;
      const int dist = std::abs(x - dayToX(pass == 0 ? w.start : w.end));
      // The strict comparison keeps the first candidate on a tie, so a start edge wins over an end
      // edge at the same distance.
      if (!best || dist < bestDist) {
        best = &w;
        bestDist = dist;
        bestIsEnd = pass == 1;
      }
    }
  }
  if (!best) return ehNone;
  if (found) *found = best;
  const int x0 = dayToX(best->start), x1 = dayToX(best->end), width = x1 - x0;
  // A link target snaps within 60 px. Otherwise milestones and bars wider than 60 px use 20 px,
  // and narrower bars use a third of their width; e.g. a 30 px bar gives 10.
  const int threshold = mode == emLinkTarget ? 60 : (best->isMilestone() || width > 60) ? 20 : width / 3;
  // Works of kind 1 never yield an edge hit, only ehInside.
  if (best->kind != 1 && bestDist < threshold) return bestIsEnd ? ehEnd : ehStart;
  if (x > x0 && x < x1) return ehInside;
  // When the result is ehNone, found is reset so callers never get a work with it.
  if (found) *found = nullptr;
  return ehNone;
}

// --- mouse ---
void TPlan::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  pinShown = false;
  hideCellHint();
  // last is also read by the auto-scroll timer, so it must be current from the press on.
  drag_.press = drag_.last = TPoint(X, Y);
  if (planMenuDay != -1) {
    planMenuDay = -1;
    Invalidate();
  }
  if (CanFocus() && !Focused()) SetFocus();
  // Any open editor is accepted before the click changes the selection.
  finishEditor(true);
  TColumn* column = columnAt(X);
  TRow* row = rowAt(Y);
  // Link buttons take precedence over every other hit when a link menu exists.
  if (popups_[PopupLinkIndex]) {
    clickedLink = linkButtons_.hitTest(X, Y);
    if (clickedLink) {
      showPopup(PopupLinkIndex, X, Y, false);
      return;
    }
  }
  if (Button == mbLeft && column && Y < kHeaderHeight) {
    const int left = column->left, right = column->left + column->Width;
    // Near a column's left edge the previous column is resized; the first column has no left edge
    // to grab.
    if (std::abs(X - left) < 8 && column->GetIndex() > 0) {
      drag_.state = dsColumnResize;
      drag_.column = columns_->column(column->GetIndex() - 1);
      drag_.lineX = left - 1;
      // lineX sits on the column's last pixel and grabOffset keeps it there relative to the mouse;
      // e.g. right = 200 and X = 197 give lineX 199 and grabOffset 2, so at X = 250 the line is at
      // 252.
      drag_.grabOffset = left - X - 1;
      Invalidate();
      return;
    }
    if (std::abs(X - right) < 8) {
      drag_.state = dsColumnResize;
      drag_.column = column;
      drag_.lineX = right - 1;
      drag_.grabOffset = (right - 1) - X;
      Invalidate();
      return;
    }
    // A press on a header away from the edges becomes a column move only once MouseMove sees it
    // travel more than 8 px.
    headerPressed_ = true;
  }
  if (row) {
    const bool treeSign = Button == mbLeft && column && column->DrawTree && row->node && row->node->firstChild &&
                          !row->node->isChildrenHidden() && isOnTreeSign(row->node, baseLevel(), X - column->left);
    TWork* work = workAt(row, X);
    bool changed = false;
    // A handler that rebuilds the rows frees this row and its works: nothing more is done with them.
    const int rebuilds = rebuilds_;
    // A click on the cell that is already selected opens its editor, unless the click hit the tree
    // sign.
    if (row != selRow_ || column != selColumn_) selectCell(row, column);
    else if (!treeSign) startEditor(row, column, 0);
    if (rebuilds_ != rebuilds) return;
    // changed tells the move/link choice below whether this click newly selected the work.
    if (work != selWork_) changed = selectWork(work);
    if (rebuilds_ != rebuilds) return;
    if (treeSign) {
      row->node->setExpanded(!row->node->isExpanded());
      if (OnTreeSign) OnTreeSign(this, row->node);
      // The node is toggled and the rows are rebuilt from the first node, then the handler returns
      // so no drag starts on this row.
      setRootNode(firstNode_);
      return;
    }
    if (Button == mbRight && drag_.state == dsNone) {
      // The work menu is offered only for kind-0 works. The plan menu appears only right of the
      // grid, on a day not before the first shown day, and only when the selected row has a shown
      // kind-0 work; otherwise planMenuDay is reset to -1.
      if (work && work->kind == 0 && popups_[PopupWorkIndex]) {
        showPopup(PopupWorkIndex, X, Y, false);
      } else if (column && popups_[PopupGridIndex]) {
        showPopup(PopupGridIndex, X, Y, false);
      } else if (!column && !work && popups_[PopupPlanIndex]) {
        planMenuDay = xToDay(X);
        if (planMenuDay < days_->first) {
          planMenuDay = -1;
        } else {
          bool hasWork = false;
          if (selRow_)
            for (const TWork& w : selRow_->works) hasWork = hasWork || (w.kind == 0 && !w.isInverted());
          if (hasWork) {
            pinShown = true;
            showPopup(PopupPlanIndex, X, Y, true);
          } else {
            planMenuDay = -1;
          }
        }
      }
    }
    if (Button == mbLeft && !column) {
      TWork* hitWork = nullptr;
      const TEdgeHit hit = workEdgeAt(row, X, emSelected, &hitWork);
      // The work was just selected above, so emSelected finds the clicked work. In read-only mode
      // no drag starts.
      if (hit != ehNone && hitWork && !readOnly) {
        // A click that newly selects a work, or a click inside the bar, moves it. A click on an
        // edge of an already selected work draws a link from that edge.
        if (changed || hit == ehInside) {
          drag_.state = dsMove;
          // In 64 bits: a bar far before the view starts far out of the ints at a wide scale.
          drag_.grab = X - ((static_cast<long long>(hitWork->start) - days_->first) * days_->pixelsPerUnit /
                                std::max(1, days_->step) +
                            gridWidth() + days_->chartMargin);
          // Used only to place the offset label inside the moved bar's outline.
          drag_.pressToStart = X - dayToX(hitWork->start);
          drag_.offset = 0;
          invalidateRow(selRow_, true);
        } else {
          drag_.state = dsLink;
          drag_.edge = hit == ehEnd ? 1 : 0;
          drag_.startRow = drag_.curRow = row->index;
          drag_.startDay = drag_.curDay = hit == ehEnd ? hitWork->end : hitWork->start;
          drag_.snapped = false;
          invalidateRect(TRect(X - 5, Y - 5, X + 5, Y + 5));
        }
        return;
      }
    }
  } else {
    // Right of the grid, the lower half of the header opens the days menu when the scale kind is
    // 1.
    if (!column && days_->scaleKind == 1 && Y > kHeaderHeight / 2 && Y < kHeaderHeight && popups_[PopupDaysIndex]) {
      planMenuDay = xToDay(X);
      showPopup(PopupDaysIndex, X, Y, false);
    }
    // While a day callout is shown, the press neither pans nor presses the column button.
    if (drag_.state == dsDayHover) return;
    const TRect b = columnButtonRect();
    if (X >= b.Left && X < b.Right && Y >= b.Top && Y < b.Bottom) {
      columnButtonPressed = true;
      dirty = true;
      Invalidate();
    }
  }
  // A left press that hits no work outside the grid starts panning, also in the header. Any other
  // press clears a leftover drag state.
  if (Button == mbLeft && !workAt(row, X) && !column) {
    drag_.state = dsPanning;
    drag_.panFirst = days_->first;
    drag_.panX = X;
  } else if (drag_.state != dsNone) {
    drag_.state = dsNone;
    Invalidate();
  }
}

void TPlan::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  // Kept for timerTick, which recomputes the link end from it while no mouse events arrive.
  drag_.last = TPoint(X, Y);
  TColumn* column = columnAt(X);
  TRow* row = rowAt(Y);
  const int R = rows_->rowHeight, P = days_->pixelsPerUnit;
  switch (drag_.state) {
    case dsNone: {
      if (headerPressed_ && column && std::abs(X - drag_.press.X) > 8) {
        drag_.state = dsColumnMove;
        drag_.column = columnAt(drag_.press.X);
        drag_.target = drag_.column;
        drag_.markerX = drag_.column ? drag_.column->left : 0;
        Invalidate();
        return;
      }
      if (linkButtons_.hitTest(X, Y)) {
        Cursor = crHandPoint;
      } else if (column && Y < kHeaderHeight) {
        // Uses the same 8 px edge test as MouseDown, so the split cursor appears exactly where a
        // press would resize.
        const bool edge = (std::abs(X - column->left) < 8 && column->GetIndex() > 0) ||
                          std::abs(X - (column->left + column->Width)) < 8;
        Cursor = edge ? crHSplit : crDefault;
      } else if (!column && row) {
        const TEdgeHit hit = workEdgeAt(row, X, emSelected);
        // The hand marks an edge that starts a link; the size cursor marks the inside, which
        // starts a move.
        Cursor = hit == ehStart || hit == ehEnd ? crHandPoint : hit == ehInside ? crSizeWE : crDefault;
      } else if (!column && !row && Y > kHeaderHeight / 2 && Y < kHeaderHeight) {
        drag_.state = dsDayHover;
        Cursor = crHandPoint;
        // Re-entering MouseMove with the new state fills the callout at once instead of on the
        // next move.
        MouseMove(Shift, X, Y);
        return;
      } else {
        Cursor = crDefault;
        if (column && row) showCellHint(column, row);
        else hideCellHint();
      }
      break;
    }
    case dsLink: {
      // The old elbow's bounding box is invalidated before curDay and curRow change, and the new
      // one after, so both the old and the new line are repainted.
      const int sx = dayToX(drag_.startDay) - 1, sy = rowToY(drag_.startRow) + R / 2;
      invalidateRect(inflated(sx, sy, dayToX(drag_.curDay), rowToY(drag_.curRow) + R / 2, 5));
      // Adding half a day width rounds to the nearest day boundary rather than the day under the
      // pointer.
      drag_.curDay = xToDay(X + P / 2);
      drag_.curRow = yToRowIndex(Y);
      TWork* target = nullptr;
      TEdgeHit hit = ehNone;
      if (!column && row) hit = workEdgeAt(row, X, emLinkTarget, &target);
      if ((hit == ehStart || hit == ehEnd) && target) {
        drag_.snapped = true;
        drag_.curDay = hit == ehEnd ? target->end : target->start;
      } else {
        drag_.snapped = false;
      }
      // The distance to the edge becomes the timer interval, so scrolling speeds up near the
      // border; e.g. 30 px from the right edge ticks every 30 ms, with 10 ms as the floor.
      if (X > clientW_ - 70) autoScroll(false, 1, clientW_ - X);
      else if (X < gridWidth()) autoScroll(false, 0, X - gridWidth() + 70);
      else if (Y > clientH_ - 70) autoScroll(true, 1, clientH_ - Y);
      else if (Y < kHeaderHeight) autoScroll(true, 0, Y - kHeaderHeight + 70);
      else {
        // While the timer scrolls, timerTick updates the line; only without auto-scroll is it
        // repainted here.
        stopAutoScroll();
        invalidateRect(inflated(sx, sy, dayToX(drag_.curDay), rowToY(drag_.curRow) + R / 2, 5));
      }
      break;
    }
    case dsMove:
      if (selWork_) {
        // In 64 bits: the day under the mouse and the work's start lie up to twice the ints
        // apart. The new start stays in the day range (or no farther out than the work was),
        // and the offset in the ints.
        const long long start = selWork_->start;
        // Adding half a step's pixel width rounds the new start to the nearest day.
        const long long day = std::clamp<long long>(xToDay(X + P / (2 * std::max(1, days_->step)) - drag_.grab),
                                                    std::min<long long>(days_->minDay, start),
                                                    std::max<long long>(days_->maxDay, start));
        drag_.offset = static_cast<int>(std::clamp<long long>(day - start, INT_MIN, INT_MAX));
        invalidateRow(selRow_, true);
      }
      break;
    case dsColumnResize:
      // Only the 2 px strips of the old and the new line position are repainted.
      invalidateRect(TRect(drag_.lineX - 1, 0, drag_.lineX + 1, clientH_));
      drag_.lineX = X + drag_.grabOffset;
      invalidateRect(TRect(drag_.lineX - 1, 0, drag_.lineX + 1, clientH_));
      break;
    case dsColumnMove:
      if (column && drag_.column) {
        const int old = drag_.markerX;
        drag_.target = column;
        // When moving right the marker goes after the target column; e.g. dragging column 1 onto
        // column 3 places it at column 3's right edge. Otherwise it goes at the target's left
        // edge.
        drag_.markerX = drag_.column->GetIndex() < column->GetIndex() ? column->left + column->Width : column->left;
        if (old != drag_.markerX) {
          invalidateRect(TRect(old - 2, 0, old + 2, clientH_));
          invalidateRect(TRect(drag_.markerX - 2, 0, drag_.markerX + 2, clientH_));
        }
      }
      break;
    case dsDayHover:
      // The hover ends once the pointer leaves the lower half of the header right of the grid and
      // margin; the whole header strip is repainted either way.
      if (X > gridWidth() + days_->chartMargin && Y > kHeaderHeight / 2 && Y < kHeaderHeight) {
        drag_.hoverDay = xToDay(X);
        drag_.calloutText = numberedScale ? dayNumberLabel(drag_.hoverDay) : weekLabel(drag_.hoverDay);
        drag_.calloutColor = clWhite;
      } else {
        drag_.state = dsNone;
      }
      invalidateRect(TRect(gridWidth(), 0, clientW_, kHeaderHeight));
      break;
    case dsPanning: {
      // In 64 bits, bounded by the day range: twice a far day leaves the ints.
      const long long a = xToDay(drag_.press.X), b = xToDay(X);
      if (a != b)
        days_->scroll(SB_THUMBPOSITION,
                      static_cast<int>(std::clamp<long long>(2 * a + drag_.panFirst - 2 * b, days_->minDay, days_->maxDay)));
      break;
    }
  }
}

void TPlan::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // The timer is removed whatever the state, so no scrolling outlives the drag.
  stopAutoScroll();
  const TDragState state = drag_.state;
  switch (state) {
    case dsLink: {
      TRow* row = rowAt(Y);
      TWork* target = nullptr;
      // The target is tested at the pixel of curDay, not at X, so a snapped end links to the edge
      // it snapped to.
      const TEdgeHit hit = workEdgeAt(row, dayToX(drag_.curDay), emAll, &target);
      if ((hit == ehStart || hit == ehEnd) && OnSetLink && selWork_ && target && target != selWork_)
        OnSetLink(this, selWork_, drag_.edge == 1 ? ltStop : ltStart, target, hit == ehEnd ? ltStop : ltStart);
      drag_.state = dsNone;
      Invalidate();
      break;
    }
    case dsMove:
      // A drop back on the original day reports nothing.
      if (OnMoveWork && selWork_ && drag_.offset != 0) OnMoveWork(this, selWork_, drag_.offset);
      drag_.state = dsNone;
      drag_.offset = 0;
      Invalidate();
      break;
    case dsColumnResize:
      // The new width runs to the line's pixel inclusive and never drops below TColumns::minWidth.
      if (drag_.column) drag_.column->Width = std::max(TColumns::minWidth, drag_.lineX - drag_.column->left + 1);
      // The grid width changed, so the day layout that starts after it is updated.
      days_->update();
      drag_.state = dsNone;
      Invalidate();
      break;
    case dsColumnMove:
      if (drag_.column && drag_.target) drag_.column->SetIndex(drag_.target->GetIndex());
      drag_.state = dsNone;
      dirty = true;
      Invalidate();
      break;
    // The hover survives the release and ends only when the pointer leaves the header band.
    case dsDayHover: break;
    case dsPanning:
      drag_.state = dsNone;
      Invalidate();
      break;
    default: break;
  }
  if (state != dsDayHover) {
    if (columnButtonPressed) {
      columnButtonPressed = false;
      dirty = true;
      Invalidate();
      const TRect b = columnButtonRect();
      // The dialog opens only when the release is still inside the column button.
      if (X >= b.Left && X < b.Right && Y >= b.Top && Y < b.Bottom) columns_->showColumnDialog();
    }
    headerPressed_ = false;
  }
}

// --- keys ---
void TPlan::KeyPress(char16_t& Key) {
  TCustomControl::KeyPress(Key);
  // Escape drops the drag uncommitted: MouseUp then finds dsNone and reports nothing.
  if (Key == VK_ESCAPE && drag_.state != dsNone) {
    stopAutoScroll();
    drag_.state = dsNone;
    dirty = true;
    Invalidate();
  }
}

void TPlan::clearWorkSelection() {
  if (selWork_) selectWork(nullptr);
}

void TPlan::selectRowKeepingColumn(int index) {
  // The index is clamped into the row list before lookup.
  TRow* row = rows_->at(std::clamp(index, 0, std::max(0, rows_->count() - 1)));
  if (row) selectCell(row, selColumn_);
}

void TPlan::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Navigation needs a selected row to move from.
  if (!selRow_) return;
  const int index = selRow_->index, count = rows_->count();
  const TRowRange& rr = rows_->range;
  switch (Key) {
    case VK_PRIOR:
      if (index > 0) {
        clearWorkSelection();
        // A page is one row less than the visible span; with rows 10 to 30 shown, Page Up moves 19
        // rows up, stopping at 0.
        selectRowKeepingColumn(std::max(0, index + rr.first - rr.last + 1));
      }
      break;
    case VK_NEXT:
      if (index < count - 1) {
        clearWorkSelection();
        selectRowKeepingColumn(std::min(index + rr.last - rr.first - 1, count - 1));
      }
      break;
    case VK_END:
      if (index < count - 1) {
        clearWorkSelection();
        selectRowKeepingColumn(count - 1);
      }
      break;
    case VK_HOME:
      if (index > 0) {
        clearWorkSelection();
        selectRowKeepingColumn(0);
      }
      break;
    case VK_UP:
      if (index > 0) {
        clearWorkSelection();
        selectRowKeepingColumn(index - 1);
      }
      break;
    case VK_DOWN:
      if (index < count - 1) {
        clearWorkSelection();
        selectRowKeepingColumn(index + 1);
      }
      break;
    case VK_LEFT: {
      clearWorkSelection();
      // From the chart, where no column is selected, Left returns to the last visible column.
      TColumn* c = selColumn_ ? selColumn_->prevVisible(true) : columns_->lastVisible(true);
      if (!c) c = columns_->firstVisible(true);
      selectCell(selRow_, c);
      break;
    }
    case VK_RIGHT: {
      TColumn* c = selColumn_ ? selColumn_->nextVisible() : nullptr;
      if (c) {
        selectCell(selRow_, c);
      } else if (firstShownWork(selRow_)) {
        selectCell(selRow_, nullptr);
        if (TWork* w = firstShownWork(selRow_)) selectWork(w);
      }
      break;
    }
    default: break;
  }
  if (!selRow_ || !selColumn_ || selColumn_->Editor == etNone) return;
  const bool enter = Key == VK_RETURN;
  bool character = false;
  if (!enter && Key != 0) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    WCHAR buf[4] = {};
    // Only a key that translates to a single character in the range 32 to 255 counts as typing.
    const int n = ToUnicode(Key, 0, state, buf, 4, 0);
    character = n == 1 && buf[0] >= 32 && buf[0] <= 255;
  }
  if (!enter && !character) return;
  const WORD key = Key;
  // startEditor gets the key so a bool column can toggle on Return or Space.
  startEditor(selRow_, selColumn_, key);
  if (editor_ && editor_->Visible && !enter) {
    const LPARAM shift = 0;
    // A typed key is posted again to the new editor so the character that opened it is not lost;
    // Key is zeroed so the plan does not handle it too.
    PostMessageW(editor_->Handle, WM_KEYDOWN, key, shift);
    PostMessageW(editor_->Handle, WM_KEYUP, key, shift);
    vclsim::processMessages();
    Key = 0;
  }
}

// --- wheel and scroll messages ---
void TPlan::scrollRowsBy(int delta) {
  if (!selRow_ || rows_->count() == 0) return;
  // Clamped to the row list; at the first or last row nothing changes.
  const int target = std::clamp(selRow_->index + delta, 0, rows_->count() - 1);
  if (target == selRow_->index) return;
  clearWorkSelection();
  selectRowKeepingColumn(target);
}

void TPlan::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // Arrows, Tab and characters are kept by the control instead of moving dialog focus.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
      return;
    case WM_ERASEBKGND:
      // Reporting the background as erased skips the erase step before painting.
      Message.Result = 1;
      return;
    case WM_MOUSEWHEEL: {
      if (drag_.state == dsDayHover) drag_.state = dsNone;
      // Whole wheel notches of 120 units; smaller partial deltas truncate to 0.
      const int delta = static_cast<short>(HIWORD(Message.WParam)) / 120;
      if (LOWORD(Message.WParam) & MK_CONTROL) {
        // With Ctrl each notch shifts the days by one step; a notch up (delta 1) shows earlier
        // days.
        days_->scroll(SB_THUMBPOSITION, days_->first - delta * days_->step);
      } else {
        finishEditor(true);
        // Without Ctrl the wheel moves the selected row; a notch up selects the previous row.
        scrollRowsBy(-delta);
      }
      Message.Result = 1;
      return;
    }
    case WM_VSCROLL:
      finishEditor(true);
      rows_->range.scroll(LOWORD(Message.WParam), ScrollThumbPosition(Handle, rows_->range.bar, Message.WParam));
      Message.Result = 0;
      return;
    case WM_HSCROLL:
      days_->scroll(LOWORD(Message.WParam), ScrollThumbPosition(Handle, days_->bar, Message.WParam));
      Message.Result = 0;
      return;
    case WM_KILLFOCUS:
    case WM_MOUSELEAVE:
      hideCellHint();
      break;
    case WM_NCPAINT: {
      TCustomControl::WndProc(Message);
      if (HandleAllocated()) {
        HDC dc = GetWindowDC(Handle);
        RECT wr;
        GetWindowRect(Handle, &wr);
        const int w = wr.right - wr.left, h = wr.bottom - wr.top;
        // The border is drawn over the frame: dark on the top and left, light on the bottom and
        // right.
        hLine(dc, 0, 0, w, colors_->BorderLo);
        vLine(dc, 0, 0, h, colors_->BorderLo);
        hLine(dc, 0, h - 1, w, colors_->BorderHi);
        vLine(dc, w - 1, 0, h, colors_->BorderHi);
        ReleaseDC(Handle, dc);
      }
      return;
    }
    default: break;
  }
  TCustomControl::WndProc(Message);
}

// --- automatic scrolling ---
void TPlan::autoScroll(bool rowsRange, int direction, int speed) {
  // The first call runs at 100 ms and ignores speed; later calls take speed as the interval, at
  // least 10 ms.
  if (!timer_) {
    timer_ = new TTimer(this);
    timer_->Interval = 100;
    timer_->OnTimer = [this](TObject* s) { timerTick(s); };
  } else {
    timer_->Interval = static_cast<UINT>(std::max(speed, 10));
  }
  timerRows_ = rowsRange;
  timerCode_ = direction;
  timer_->Enabled = true;
}

void TPlan::stopAutoScroll() {
  // The timer is freed rather than disabled, so the next auto-scroll starts again at 100 ms.
  delete timer_;
  timer_ = nullptr;
}

void TPlan::timerTick(TObject*) {
  // The scrolled content moves under a still pointer, so the link end is recomputed from the last
  // mouse position.
  drag_.curDay = xToDay(drag_.last.X + days_->pixelsPerUnit / 2);
  drag_.curRow = yToRowIndex(drag_.last.Y);
  // Direction 0 scrolls up or earlier one line, any other value down or later.
  TScrollRange& r = timerRows_ ? static_cast<TScrollRange&>(rows_->range) : static_cast<TScrollRange&>(*days_);
  r.scroll(timerCode_ == 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

// --- editors ---
void TPlan::startEditor(TRow* row, TColumn* column, WORD key) {
  // An editor still open is dropped without reporting its value.
  finishEditor(false);
  if (!row || !column || column->Editor == etNone || readOnly) return;
  TCell cell = makeCell(row, column);
  cell.background = clWhite;
  if (OnCellSetData) OnCellSetData(this, cell);
  // OnCellSetData may mark the cell read-only, which blocks editing even in an editable column.
  if (cell.options & coReadOnly) return;
  editorValue_ = TEditorValue();
  editorValue_.kind = column->Editor;
  TWinControl* edit = nullptr;
  auto hook = [this](TWinControl* e) {
    e->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { editorKeyDown(s, k, sh); };
    e->OnKeyPress = [this](TObject* s, char16_t& k) { editorKeyPress(s, k); };
  };
  auto make = [&](TEdit*& e) {
    if (!e) {
      e = new TEdit(this);
      hook(e);
    }
    return e;
  };
  switch (column->Editor) {
    case etText:
      edit = make(textEdit_);
      edit->Text = cell.text;
      editorValue_.text = cell.text;
      break;
    case etNumber:
      edit = make(numberEdit_);
      // The filter runs after the shared key handling and rejects every printable character that
      // is not a digit.
      numberEdit_->OnKeyPress = [this](TObject* s, char16_t& k) {
        editorKeyPress(s, k);
        if (k >= u' ' && (k < u'0' || k > u'9')) k = 0;  // digits only
      };
      edit->Text = cell.text;
      editorValue_.number = StrToIntDef(cell.text.Trim(), 0);
      break;
    case etDateTime: {
      if (!datePicker_) {
        datePicker_ = new TDateTimePicker(this);
        hook(datePicker_);
        datePicker_->OnCloseUp = [this](TObject*) { finishEditor(true); };
      }
      TDateTime d;
      // Text that is not a date opens the picker on today.
      if (!TryStrToDate(cell.text, d)) d = Date();
      editorValue_.date = static_cast<double>(d);
      datePicker_->Date = static_cast<double>(d);
      edit = datePicker_;
      break;
    }
    case etBool:
      // A bool cell opens no editor: the toggled value is reported at once, but only for a mouse
      // click (key 0), Return or Space.
      editorValue_.checked = !cell.checked;
      if (OnEditorExit && (key == 0 || key == VK_RETURN || key == VK_SPACE)) OnEditorExit(this, row, column, editorValue_);
      return;
    default: return;
  }
  edit->Parent = this;
  edit->TabStop = false;
  // One pixel smaller than the cell so the grid lines stay visible.
  edit->SetBounds(column->left, row->top(), column->Width - 1, rows_->rowHeight - 1);
  edit->Show();
  if (edit->CanFocus()) edit->SetFocus();
  editor_ = edit;
  editorRow_ = row;
  editorColumn_ = column;
}

// Hides the editor without reporting its value. Focus returns to the plan only if the editor held
// it.
void TPlan::closeEditor() {
  if (!editor_) return;
  TWinControl* e = editor_;
  const bool focused = e->Focused();
  editor_ = nullptr;
  editorRow_ = nullptr;
  editorColumn_ = nullptr;
  if (focused && CanFocus()) SetFocus();
  e->Hide();
}

// The value goes to the row and column the editor was opened for, whatever is selected now.
void TPlan::finishEditor(bool accept) {
  if (!editor_ || !editor_->Visible) return;
  TEditorValue v;
  v.kind = editorColumn_ ? editorColumn_->Editor : editorValue_.kind;
  if (accept) {
    switch (v.kind) {
      case etText: v.text = editor_->Text; break;
      // Text that is not a number keeps the value the editor opened with.
      case etNumber: v.number = StrToIntDef(editor_->Text().Trim(), editorValue_.number); break;
      case etDateTime:
        // The picked date is cut to a whole day.
        v.date = editor_ == datePicker_ ? std::trunc(static_cast<double>(datePicker_->Date)) : editorValue_.date;
        break;
      default: break;
    }
  }
  bool ok = true;
  // OnEditorExit is called only when the value changed, and returning false keeps the editor open.
  if (accept && OnEditorExit && v.differs(editorValue_)) ok = OnEditorExit(this, editorRow_, editorColumn_, v);
  // Refused, or closed already by a rebuild in the handler.
  if (!ok || !editor_) return;
  TWinControl* e = editor_;
  editor_ = nullptr;
  editorRow_ = nullptr;
  editorColumn_ = nullptr;
  if (CanFocus()) SetFocus();
  e->Hide();
}

void TPlan::editorKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_ESCAPE || Key == VK_RETURN || Key == VK_TAB) {
    const bool accept = Key != VK_ESCAPE;
    // Zeroing the key stops the editor from handling it. Escape discards the value; Return and Tab
    // accept it.
    Key = 0;
    finishEditor(accept);
  }
}

void TPlan::editorKeyPress(TObject*, char16_t& Key) {
  // The Return character that follows the key-down is swallowed.
  if (Key == VK_RETURN) Key = 0;
}

// --- menus and hints ---
void TPlan::showPopup(int index, int x, int y, bool withPin) {
  // Read-only mode shows no menus, and only indexes 0 to 4 are valid.
  if (readOnly || index < 0 || index > 4 || !popups_[index]) return;
  if (withPin) {
    const int P = days_->pixelsPerUnit;
    // With a pin, a square of four day widths around the point is repainted so the pin marker
    // shows.
    invalidateRect(TRect(x - 2 * P, y - 2 * P, x + 2 * P, y + 2 * P));
  }
  const TPoint p = ClientToScreen(TPoint(x, y));
  popups_[index]->Popup(p.X, p.Y);
}

bool TPlan::hintShown() const { return hint_ && hint_->HandleAllocated() && hint_->Visible; }

void TPlan::showCellHint(TColumn* column, TRow* row) {
  // The hint for the same cell stays as it is, without re-measuring.
  if (hintShown() && hintRow_ == row && hintColumn_ == column) return;
  TCell cell = makeCell(row, column);
  if (OnCellSetData) OnCellSetData(this, cell);
  if (!(cell.options & coText) || cell.text.IsEmpty()) return hideCellHint();
  TRect r = cell.rect;
  if (column->DrawTree) r.Left += nodeIndent(row);
  TCanvas* c = bitmap_->Canvas;
  c->Font->Assign(GetFont());
  c->Font->SetStyle(cell.fontStyle);
  // Text is measured in the cell's font style on the offscreen bitmap, then the style is reset for
  // later drawing.
  const int tw = c->TextWidth(cell.text);
  c->Font->SetStyle(TFontStyles());
  // A hint appears only for clipped text: a 60 px cell with 70 px of text gets a 78 px hint, while
  // a cell of 78 px or more hides any hint.
  if (r.Width() >= tw + 8) return hideCellHint();
  r.Right = r.Left + tw + 8;
  const TPoint a = ClientToScreen(TPoint(r.Left - 1, r.Top - 1)), b = ClientToScreen(TPoint(r.Right, r.Bottom - 4));
  hint_->Font->Assign(GetFont());
  hint_->ActivateHint(TRect(a.X, a.Y, b.X, b.Y), cell.text);
  hintRow_ = row;
  hintColumn_ = column;
}

void TPlan::hideCellHint() {
  hintRow_ = nullptr;
  hintColumn_ = nullptr;
  // Releasing the hint's window handle hides it; the row and column are cleared so the next
  // showCellHint measures again.
  if (hint_ && hint_->HandleAllocated()) hint_->ReleaseHandle();
}

// --- drag feedback ---
void TPlan::paintDragFeedback(TCanvas* c) {
  const int R = rows_->rowHeight, G = gridWidth();
  HDC dc = c->Handle;
  // Lines end at the bottom of the visible rows rather than the client bottom.
  const int bottom = kHeaderHeight + (rows_->range.last - rows_->range.first) * R;
  switch (drag_.state) {
    case dsLink: {
      // The link elbow is clipped to the chart area so it never crosses the grid or header.
      TClipRect clip(dc, TRect(G, kHeaderHeight, clientW_, clientH_));
      const int x0 = dayToX(drag_.startDay), y0 = rowToY(drag_.startRow) + R / 2;
      const int y1 = rowToY(drag_.curRow) + R / 2, x1 = dayToX(drag_.curDay);
      c->Pen->Style = psSolid;
      c->Pen->Color = clBlack;
      c->Pen->Width = 1;
      // Drawn as an elbow: down or up from the start edge to the current row, then across to the
      // current day, with an arrow head.
      c->MoveTo(x0, y0);
      c->LineTo(x0, y1);
      c->LineTo(x1, y1);
      c->Brush->Color = clBlack;
      drawArrowHead(c->Handle, x0, y1, x1, y1, 20);
      if (drag_.snapped) {
        c->Brush->Color = clBlack;
        // A filled square marks an end snapped to a target edge.
        c->FillRect(TRect(x1 - 4, y1 - 3, x1 + 3, y1 + 4));
      }
      break;
    }
    case dsMove: {
      // Nothing is drawn until the work has actually moved by at least one day.
      if (drag_.offset == 0 || !selWork_ || selWork_->isInverted()) break;
      TClipRect clip(dc, TRect(G, kHeaderHeight, clientW_, clientH_));
      const TRect b = workRect(*selWork_, drag_.offset);
      TRect tr = b;
      c->Pen->Color = clBlack;
      c->Pen->Width = 1;
      if (selWork_->isMilestone()) {
        c->Brush->Style = bsClear;
        drawDiamond(c->Handle, b.Left, (b.Top + b.Bottom) / 2, R / 3);
        tr.Left += R / 2;
      } else {
        frameRect(c->Handle, *b.rect(), clBlack);
        // The offset label starts where the bar was pressed and may run to the client's right
        // edge.
        tr.Left = b.Left + drag_.pressToStart;
        tr.Right = clientW_;
      }
      c->Brush->Style = bsClear;
      c->Font->Color = clBlack;
      UnicodeString t = IntToStr(drag_.offset);
      c->TextRect(tr, t, TTextFormat{tfSingleLine, tfVerticalCenter});
      c->Brush->Style = bsSolid;
      break;
    }
    case dsColumnResize: {
      // A dotted raw GDI pen shows the resize line; the old pen is restored and the new one
      // deleted.
      HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, drag_.lineX, 0, nullptr);
      LineTo(dc, drag_.lineX, bottom);
      SelectObject(dc, old);
      DeleteObject(pen);
      c->Refresh();
      break;
    }
    case dsColumnMove:
      c->Brush->Color = clBlack;
      // The move marker is a 3 px bar centred on markerX.
      c->FillRect(TRect(drag_.markerX - 1, 0, drag_.markerX + 2, bottom));
      break;
    default: break;
  }
}

bool TColumns::showColumnDialog() {
  // The dialog is freed when the method returns, whether or not it was confirmed.
  std::unique_ptr<TColumnDialog, TObjectFree> dialog(Construct<TColumnDialog>());
  if (plan_) {
    dialog->setButtonImages(plan_->Images);
    dialog->setCheckImages(plan_->CheckImages);
  }
  dialog->loadColumns(this);
  // On cancel nothing is stored and false is returned.
  if (!dialog->execute()) return false;
  dialog->storeColumns();
  if (plan_) {
    plan_->dirty = true;
    // Stored columns may change the grid width, so the day layout is updated and the plan
    // repainted.
    plan_->days().update();
    plan_->Invalidate();
  }
  return true;
}

}  // namespace MX
