// The schedule chart's painting: the off-screen picture (grid header and cells, time scale,
// chart, works, links and labels), the scale's label texts and the copy to the window.
#include <algorithm>
#include <climits>
#include <cmath>

#include <SysUtils.hpp>
#include <windows.h>

#include "common/base/localization.h"
#include "common/controls/plan.h"

namespace MX {

namespace {
// Height of the header band; the time scale splits it into an upper and a lower band at H / 2.
constexpr int H = TColumns::headerHeight;
// Division rounded toward minus infinity for a positive b, so negative days fall into earlier
// weeks: -1 / 7 gives -1 and -8 / 7 gives -2, where plain C++ division gives 0 and -1.
int dayFloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
UnicodeString text(int row) { return UnicodeString(localizedText(row)); }
// Formats the localized text of the row with a single integer argument, as the numbered scale
// labels need.
UnicodeString fmt(int row, int n) { return Format(text(row), {static_cast<long long>(n)}); }
// Counts months of 365.25 / 12 = 30.4375 days from day 0, rounded down: day 60 gives 1 (60 /
// 30.4375 is about 1.97), so it lies in numbered month 2.
int wholeMonths(int days) { return static_cast<int>(std::floor(days / 30.4375)); }
// A scale coordinate worked out in 64 bits, within the 27 bits drawing coordinates have.
int dayScaleCoord(long long x) { return static_cast<int>(std::clamp<long long>(x, -(1LL << 27), 1LL << 27)); }

// Leaves the brush solid and in the given color; several callers set the brush again right after.
void fill(TCanvas* c, const TRect& r, TColor color) {
  c->Brush->Style = bsSolid;
  c->Brush->Color = color;
  c->FillRect(r);
}
}  // namespace

// --- labels ---
UnicodeString TPlan::dayNameLabel(int d) const {
  // The localized day names are consecutive rows starting at loc::day_mo, indexed by dayOfWeek.
  const UnicodeString name = text(loc::day_mo + dayOfWeek(d));
  // Units wider than 13 pixels show the whole name; narrower ones keep only its first character.
  if (days_->pixelsPerUnit > 13 || name.IsEmpty()) return name;
  return name.SubString(1, 1);
}

UnicodeString TPlan::weekLabel(int d) const {
  const int P = days_->pixelsPerUnit;
  if (numberedScale) {
    unsigned short y, m, dd;
    // SysUtils DayOfWeek counts 1 for Sunday to 7 for Saturday; (x + 5) % 7 + 1 turns that into 1
    // for Monday to 7 for Sunday. When day 0 has no calendar date, 1 is used.
    const int w = calendarDate(0, y, m, dd) ? (DayOfWeek(TDateTime(static_cast<double>(startDate))) + 5) % 7 + 1 : 1;
    // Weeks break on Mondays: starting on a Wednesday (w = 3), day 0 gives floor(2 / 7) + 1 = 1,
    // the Monday at day 5 gives floor(7 / 7) + 1 = 2, and the Sunday at day -3 gives 0.
    const int n = dayFloorDiv(d + w - 1, 7) + 1;
    if (P < 10) return IntToStr(n);
    return fmt(P <= 13 ? loc::schedule_week_no_short : loc::schedule_week_no_long, n);
  }
  // Days outside the calendar's years have no date to show.
  unsigned short y, m, dd;
  if (!calendarDate(d, y, m, dd)) return UnicodeString();
  const TDateTime date(static_cast<double>(startDate) + d);
  // The date format grows with the unit width: under 10 pixels, up to 13, and wider.
  return FormatDateTime(P < 10 ? u"d.mm.yy" : P <= 13 ? u"d mmm yy" : u"d mmmm yyyy", date);
}

UnicodeString TPlan::weekOfYearLabel(int d) const {
  // Below 15 pixels per unit there is no room for the week-of-year number.
  if (days_->pixelsPerUnit < 15) return UnicodeString();
  const double date = static_cast<double>(startDate) + d;
  unsigned short y, m, dd;
  if (!calendarDate(d, y, m, dd)) return UnicodeString();
  // Weeks of the year are counted from January 1, not from a weekday: days 0 to 6 after it give
  // week 1, days 7 to 13 give week 2.
  const int sinceJan1 = static_cast<int>(std::floor(date - static_cast<double>(EncodeDate(y, 1, 1))));
  return IntToStr(sinceJan1 / 7 + 1);
}

UnicodeString TPlan::monthLabel(int d) const {
  const int P = days_->pixelsPerUnit;
  if (numberedScale) {
    // Numbered months are 30.4375-day spans counted from day 0, not calendar months.
    const int m = wholeMonths(d) + 1;
    if (P <= 11) return IntToStr(m);
    return fmt(P <= 18 ? loc::schedule_month_no_short : loc::schedule_month_no_long, m);
  }
  unsigned short y, m, dd;
  if (!calendarDate(d, y, m, dd)) return UnicodeString();
  // Narrow units show the month number and the year's last two digits, separated by a dot.
  if (P <= 11) return IntToStr(static_cast<int>(m)) + u"." + IntToStr(y % 100);
  const UnicodeString name = text(loc::month_january + m - 1);
  // Up to 18 pixels only the first three letters of the month name are used.
  return (P <= 18 ? name.SubString(1, 3) : name) + u" " + IntToStr(static_cast<int>(y));
}

UnicodeString TPlan::quarterLabel(int d) const {
  const int P = days_->pixelsPerUnit;
  if (numberedScale) {
    // Numbered months 1 to 3 make quarter 1, months 4 to 6 make quarter 2, and so on.
    const int q = wholeMonths(d) / 3 + 1;
    if (P <= 13) return IntToStr(q);
    return fmt(P <= 18 ? loc::schedule_quarter_no_short : loc::schedule_quarter_no_long, q);
  }
  unsigned short y, m, dd;
  if (!calendarDate(d, y, m, dd)) return UnicodeString();
  // The localized ordinals are consecutive rows from loc::number_first; months 1 to 3 pick the
  // first.
  const UnicodeString q = text(loc::number_first + (m - 1) / 3);
  if (P <= 13) return q + u"." + IntToStr(y % 100);
  if (P <= 18) return q + u"." + IntToStr(static_cast<int>(y));
  return Format(text(loc::schedule_quarter_year_short), {q, static_cast<long long>(y)});
}

// Day numbers are shown 1-based, so day 0 is labelled with 1.
UnicodeString TPlan::dayNumberLabel(int d) const { return fmt(loc::schedule_day_no_short, d + 1); }

// --- the window ---
void TPlan::Paint() {
  const bool dragging = drag_.state != dsNone;
  // The off-screen picture is rebuilt unless a drag is under way; hovering, panning and a dirty
  // flag still rebuild it. The other drag states reuse the last picture and only draw their
  // feedback over it.
  if (!dragging || drag_.state == dsDayHover || drag_.state == dsPanning || dirty) {
    paintBitmap();
    dirty = false;
  }
  TCanvas* c = Canvas;
  const TRect clip = c->ClipRect;
  c->CopyMode = cmSrcCopy;
  // Only the part that needs repainting is copied from the bitmap, at the same coordinates.
  c->CopyRect(clip, bitmap_->Canvas, clip);
  // The drag feedback goes onto the window canvas, not the bitmap, so the next copy erases it.
  if (dragging) paintDragFeedback(c);
}

// The 16-pixel button sits at the left of the first visible column, where paintHeader draws it;
// with no visible column the rectangle is empty.
TRect TPlan::columnButtonRect() const {
  TColumn* first = columns_->firstVisible(false);
  if (!first) return TRect();
  return TRect(first->left, 0, first->left + 16, H);
}

// Tree indentation is measured from the first row's node level, or from level 0 when there are no
// rows.
int TPlan::baseLevel() const { return rows_->count() > 0 ? rows_->at(0)->node->level : 0; }

int TPlan::nodeIndent(const TRow* row) const {
  if (!row || !row->node) return 0;
  return treeSignOffset(row->node, baseLevel(), true);
}

void TPlan::paintBitmap() {
  // While painting is locked the bitmap keeps its last picture.
  if (paintLock_) return;
  // The bitmap only grows: a smaller client reuses the larger bitmap and copies part of it.
  if (bitmap_->GetWidth() < clientW_ || bitmap_->GetHeight() < clientH_)
    bitmap_->SetSize(std::max(bitmap_->GetWidth(), clientW_), std::max(bitmap_->GetHeight(), clientH_));
  TCanvas* c = bitmap_->Canvas;
  c->Font->Assign(GetFont());
  paintHeader(c);
  int lastTop = 0;
  paintRows(c, lastTop);
  const TRowRange& rr = rows_->range;
  const int R = rows_->rowHeight;
  // When the last row is in view, the space under it is filled with the control color; e.g. 8 rows
  // in view with R = 20 start the blank area at H + 160.
  const bool lastInView = rr.last == rows_->count();
  if (lastInView) fill(c, TRect(0, H + (rr.last - rr.first) * R, clientW_, clientH_), GetColor());
  const int G = gridWidth();
  // A grid as wide as the client leaves no room for the chart.
  if (G >= clientW_) return;
  HDC dc = c->Handle;
  // B is the chart's bottom: one pixel above the blank area, or the client's bottom when rows
  // reach it.
  const int B = lastInView ? H + (rr.last - rr.first) * R - 1 : clientH_;
  {
    // The chart is clipped to the right of the grid; works and what follows are then clipped below
    // the header too, so bars never cover the scale.
    TClipRect clip(dc, TRect(G, 0, clientW_, clientH_));
    paintChart(c, B);
    clip.set(TRect(G, H, clientW_, clientH_));
    if (options_.Contains(opDrawWorks)) paintWorks(c);
    // The pin's bottom edge sits on the middle of the selected row, at the x of the plan menu's
    // day.
    if (pinShown && planMenuDay >= 0 && selRow_ && images_ && imageIndexes_[PinImageIndex] >= 0) {
      const int mid = selRow_->top() + R / 2;
      images_->Draw(c, dayToX(planMenuDay), mid - images_->Height, imageIndexes_[PinImageIndex]);
    }
    if (options_.Contains(opDrawLinks)) paintLinks(c);
    // The selected work gets 5-by-5 black handles at its vertical middle: one at the left for a
    // milestone, one at each end for a bar.
    if (selWork_ && selWork_->row && !selWork_->isInverted()) {
      const TRect b = workRect(*selWork_);
      const int my = (b.Top + b.Bottom) / 2;
      auto square = [&](int x) { fill(c, TRect(x, my - 2, x + 5, my + 3), clBlack); };
      if (selWork_->isMilestone()) {
        square(b.Left - 2);
      } else {
        square(b.Left - 3);
        square(b.Right - 2);
      }
    }
  }
}

void TPlan::paintHeader(TCanvas* c) {
  HDC dc = c->Handle;
  // The first visible column gives up its left 16 pixels to the column button.
  TColumn* first = columns_->firstVisible(false);
  for (int i = 0; i < columns_->GetCount(); ++i) {
    TColumn* col = columns_->column(i);
    if (!col->Visible) continue;
    TRect r(col->left, 0, col->left + col->Width, H);
    if (col == first) {
      drawHeaderButton(c, TRect(r.Left, 0, r.Left + 16, H), columnButtonPressed, colors_.get());
      r.Left += 16;
    }
    // A column no wider than the button gets no caption.
    if (r.Right <= r.Left) continue;
    drawFrame3D(dc, *r.rect(), colors_.get(), true);
    // The first inflate steps inside the 3D frame for the gradient; the second leaves a pixel of
    // padding around the caption.
    r.Inflate(-1, -1);
    gradientFill(dc, *r.rect(), headerHi_, headerLo_);
    r.Inflate(-1, -1);
    c->Font->Color = clBlack;
    c->Brush->Style = bsClear;
    UnicodeString caption = col->Caption;
    c->TextRect(r, caption, TTextFormat{tfCenter, tfVerticalCenter, tfWordBreak});
    c->Brush->Style = bsSolid;
  }
}

// Builds a cell's defaults before OnCellSetData may change them; with no row the cell is placed at
// top 0.
TCell TPlan::makeCell(TRow* row, TColumn* column) const {
  TCell cell;
  cell.row = row;
  cell.column = column;
  const int top = row ? row->top() : 0;
  cell.rect = TRect(column->left, top, column->left + column->Width, top + rows_->rowHeight);
  // Columns with an editor get a white background; the others take the scheme's background.
  cell.background = column->Editor != etNone ? clWhite : static_cast<TColor>(colors_->Background);
  if (row && row == selRow_) {
    cell.options |= coSelected;
    // Every cell of the selected row is marked selected; only the one in the selected column is
    // marked focused as well.
    if (column == selColumn_) cell.options |= coFocused | coSelected;
  }
  return cell;
}

void TPlan::paintRows(TCanvas* c, int& lastTop) {
  const TRowRange& rr = rows_->range;
  // Rows are painted from the first in range until one starts below the client; that row is still
  // drawn so a partly visible last row is complete.
  for (int i = rr.first; i < rows_->count(); ++i) {
    TRow* row = rows_->at(i);
    lastTop = row->top();
    for (int k = 0; k < columns_->GetCount(); ++k) {
      TColumn* col = columns_->column(k);
      if (!col->Visible) continue;
      TCell cell = makeCell(row, col);
      drawCell(cell);
    }
    if (lastTop > clientH_) break;
  }
  (void)c;
}

// Draws one cell onto the bitmap's canvas in this order: frame, fill, custom background, tree
// lines, text, then the check image.
void TPlan::drawCell(TCell& cell) {
  TCanvas* c = bitmap_->Canvas;
  HDC dc = c->Handle;
  // The handler fills in the text, options, colors and format; without it the cell keeps only the
  // makeCell defaults.
  if (OnCellSetData) OnCellSetData(this, cell);
  // Only the default white is replaced, so a background chosen by the handler stays on read-only
  // cells.
  if ((cell.options & coReadOnly) && cell.background == clWhite) cell.background = colors_->Background;
  TRect r = cell.rect;
  const bool header = cell.options & coHeader;
  if (cell.options & coFrame) {
    if (header) {
      drawFrame3D(dc, *r.rect(), colors_.get(), true);
    } else {
      vLineCanvas(c, r.Right - 1, r.Top, r.Bottom, colors_->LineColor);
      hLineCanvas(c, r.Left, r.Bottom - 1, r.Right, colors_->LineColor);
    }
    // The fill and text then stay off the right and bottom lines; header cells also keep off their
    // 3D frame's top and left.
    r.Right -= 1;
    r.Bottom -= 1;
    if (header) {
      r.Left += 1;
      r.Top += 1;
    }
  }
  if (cell.options & coFill) {
    if (header) {
      gradientFill(dc, *r.rect(), headerHi_, headerLo_);
    } else if (cell.options & coFocused) {
      TRect top = r, bottom = r;
      // Focused and selected cells are filled as two gradients that meet at the cell's middle row.
      top.Bottom = bottom.Top = (r.Top + r.Bottom) / 2;
      gradientFill(dc, *top.rect(), colors_->FocusGradientHi, colors_->FocusGradientMid);
      gradientFill(dc, *bottom.rect(), colors_->FocusGradientMid, colors_->FocusGradientLo);
    } else if (cell.options & coSelected) {
      TRect top = r, bottom = r;
      top.Bottom = bottom.Top = (r.Top + r.Bottom) / 2;
      gradientFill(dc, *top.rect(), mixColors(colors_->SelGradientHi, cell.background, 0),
                   mixColors(colors_->SelGradientMid, cell.background, 0));
      gradientFill(dc, *bottom.rect(), mixColors(colors_->SelGradientMid, cell.background, 0),
                   mixColors(colors_->SelGradientLo, cell.background, 0));
    } else {
      fill(c, r, cell.background);
    }
  }
  if ((cell.options & coCustomBackground) && OnDrawBackground) OnDrawBackground(this, c, r, cell);
  if (!(cell.options & coText)) return;
  if (cell.column && cell.column->DrawTree && cell.row) {
    // The next row's node, or null past the last row, lets the tree lines decide how the branch
    // continues below.
    TRow* next = rows_->at(cell.row->index + 1);
    drawTreeLines(dc, cell.row->node, next ? next->node : nullptr, *r.rect(), rows_->at(0)->node, false,
                  rows_->cellMargin, false);
    // The text starts after the tree lines and sign for this node's depth.
    r.Left += nodeIndent(cell.row);
  }
  r.Top += rows_->cellMargin;
  c->Font->SetStyle(cell.fontStyle);
  c->Font->Color = (cell.options & coFocused) ? clBlack : cell.textColor;
  c->Brush->Style = bsClear;
  // Text is inset 3 pixels from each side; DT_NOPREFIX makes an ampersand show as itself.
  TRect tr(r.Left + 3, r.Top, r.Right - 3, r.Bottom);
  UnicodeString t = cell.text;
  if (!t.IsEmpty()) {
    RECT rr{tr.Left, tr.Top, tr.Right, tr.Bottom};
    DrawTextW(c->Handle, t.c_str(), t.Length(), &rr, cell.textFormat | DT_NOPREFIX);
  }
  c->Brush->Style = bsSolid;
  c->Font->SetStyle(TFontStyles());
  if (images_ && cell.column && cell.column->Editor == etBool) {
    const int idx = imageIndexes_[cell.checked ? CheckedImageIndex : UnCheckedImageIndex];
    if (idx >= 0) {
      // The check image is centered in the whole cell, not the shrunken text area, and drawn
      // disabled when the cell is read-only.
      const TRect& cr = cell.rect;
      images_->Draw(c, (cr.Left + cr.Right - images_->Width) / 2, (cr.Top + cr.Bottom - images_->Height) / 2, idx,
                    !(cell.options & coReadOnly));
    }
  }
}

// --- chart ---
void TPlan::labelIn(TCanvas* c, const TRect& r, const UnicodeString& label) {
  // Empty labels (narrow units, days without a date) leave the cell blank.
  if (label.IsEmpty()) return;
  c->Font->Color = clBlack;
  // A clear brush lets the scale's ground show through behind the text.
  c->Brush->Style = bsClear;
  TRect rr = r;
  UnicodeString t = label;
  c->TextRect(rr, t, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
  c->Brush->Style = bsSolid;
}

void TPlan::paintChart(TCanvas* c, int B) {
  const int G = gridWidth(), C = days_->chartMargin, R = rows_->rowHeight;
  HDC dc = c->Handle;
  // The chart margin, a white strip of chartMargin pixels left of the first day, closes with a
  // light line.
  fill(c, TRect(G, 0, G + C, B), clWhite);
  vLine(dc, G + C - 1, 0, B, lightLine_);
  // scaleKind 2 draws the week scale, 3 the month scale; every other value draws the day scale.
  switch (days_->scaleKind) {
    case 2: paintWeekScale(c, B); break;
    case 3: paintMonthScale(c, B); break;
    default: paintDayScale(c, B); break;
  }
  if (selRow_ && selRow_->visible()) {
    const int top = selRow_->top();
    // The selected row is outlined across the chart by a line above it and one along its bottom.
    const TColor line = shadeColor(darkLine_, -30);
    hLine(dc, G, top - 1, clientW_, line);
    hLine(dc, G, top + R - 1, clientW_, line);
  }
  if (days_->scaleKind == 1 && drag_.state == dsDayHover) paintCallout(c);
  for (const TDateLabel& l : dateLabels) {
    // A label's day is the whole days from startDate, cut toward zero; a NaN date fails both
    // comparisons and is skipped.
    const double whole = std::trunc(static_cast<double>(l.date) - static_cast<double>(startDate));
    if (!(whole >= days_->first && whole <= days_->last)) continue;  // NaN too
    const int day = static_cast<int>(whole);
    const int x = dayToX(day);
    // Each date label is a 2-pixel line from just below the header's middle to B, topped by a
    // 10-pixel circle.
    fill(c, TRect(x - 1, H / 2 + 3, x + 1, B), l.color);
    c->Brush->Color = l.color;
    c->Pen->Color = shadeColor(l.color, -30);
    c->Pen->Width = 1;
    c->Ellipse(x - 5, H / 2 + 1 - 5, x + 5, H / 2 + 1 + 5);
  }
  // The marked range is drawn when it overlaps the visible days, as a bar across the header's
  // middle ending in two circles.
  if (markShown && markFirst <= days_->last && markLast >= days_->first) {
    const int x0 = dayToX(markFirst), x1 = dayToX(markLast);
    fill(c, TRect(x0 - 1, H / 2 - 1, x1 - 2, H / 2 + 1), markColor);
    c->Brush->Color = markColor;
    c->Pen->Color = shadeColor(markColor, -30);
    c->Pen->Width = 1;
    c->Ellipse(x0 - 5, H / 2 - 5, x0 + 5, H / 2 + 5);
    c->Ellipse(x1 - 1 - 5, H / 2 - 5, x1 - 1 + 5, H / 2 + 5);
  }
  hLine(dc, G, B, clientW_, darkLine_);
}

void TPlan::paintDayScale(TCanvas* c, int B) {
  const TDays& d = *days_;
  const int G = gridWidth(), C = d.chartMargin, P = d.pixelsPerUnit;
  HDC dc = c->Handle;
  const TColor holiday = shadeColor(colors_->Background, 5);
  // Each day takes P pixels from the margin on: the days past the client's right edge are not walked.
  const int last = static_cast<int>(std::min<long long>(d.last, d.first + static_cast<long long>(std::max(0, clientW_ - G - C)) / P));
  // In 64 bits: a unit may be wider than an int holds seven times.
  auto dayX = [&](long long day) { return dayScaleCoord(G + C + (day - d.first) * P); };
  for (int day = d.first; day <= last; ++day) {
    const int x = dayX(day), x1 = dayX(day + 1LL) - 1;
    // Non-working days are shaded; a darker line closes each week.
    fill(c, TRect(x, 0, x1, B), isWorkingDay(day) ? clWhite : holiday);
    vLine(dc, x1, 0, B, endsWeek(day) ? darkLine_ : lightLine_);
  }
  hLine(dc, G, H / 2 - 1, clientW_, lightLine_);
  hLine(dc, G, H - 1, clientW_, lightLine_);
  // Day names need more than 9 pixels per day.
  if (P > 9) {
    for (int day = d.first; day <= last; ++day)
      labelIn(c, TRect(dayX(day), H / 2, dayX(day + 1LL) - 1, H), dayNameLabel(day));
  }
  // The week band starts on the week's first day at or before d.first, so the first label box may
  // reach left of the chart and be clipped.
  for (int w = d.first - dayOfWeek(d.first); w <= last; w += 7) {
    const int wx = dayX(w), wx1 = dayX(w + 7LL);
    // Each week's cell is painted white again in the upper band, over the day columns' fill.
    fill(c, TRect(wx, 0, wx1, H / 2 - 1), clWhite);
    vLine(dc, wx1 - 1, 0, H / 2 - 1, darkLine_);
    labelIn(c, TRect(wx, 0, wx1, H / 2 - 1), weekLabel(w));
  }
}

// The week and month scales' ground: white, with the light lines under both bands.
void TPlan::paintScaleGround(TCanvas* c, int B) {
  const int G = gridWidth();
  HDC dc = c->Handle;
  fill(c, TRect(G + days_->chartMargin, 0, clientW_, B), clWhite);
  hLine(dc, G, H / 2 - 1, clientW_, lightLine_);
  hLine(dc, G, H - 1, clientW_, lightLine_);
}

// The week and month scales walk their marks a pixel column at a time, so that a paint costs
// the columns, not the days: of the marks that fall on one column only the first of each kind
// has room for its label (the others' cells are empty), and the line of the column's last mark
// is the one that shows.
void TPlan::paintWeekScale(TCanvas* c, int B) {
  const TDays& d = *days_;
  HDC dc = c->Handle;
  paintScaleGround(c, B);
  // Going 28 days past the last day lets the last month in view still get its closing line and
  // label; keeping the limit below INT_MAX keeps e + 1 within an int.
  const long long limit = std::min<long long>(static_cast<long long>(d.last) + 28, INT_MAX - 1);
  // Labels fill the span from the previous mark of their kind to this one, starting at the first
  // day's x.
  int weekMarkX = dayToX(d.first), monthMarkX = weekMarkX;
  for (long long day = d.first; day <= limit;) {
    const long long w = nextWeekEnd(day), m = nextMonthEnd(day, false);
    // The next mark is whichever comes first of the next week end and the next month end.
    const long long e = std::min(w, m);
    if (e > limit) break;
    const int x = dayToX(e + 1);
    const long long hi = lastDayAtX(e + 1, limit + 1) - 1;  // the column's last day that ends something
    // Both kinds are drawn when both end on a day that falls in this column.
    const bool hasWeek = w <= hi, hasMonth = m <= hi;
    auto week = [&] {
      vLine(dc, x, H / 2, B, lightLine_);
      labelIn(c, TRect(weekMarkX, H / 2, x, H), weekOfYearLabel(static_cast<int>(w)));
      weekMarkX = x;
    };
    auto month = [&] {
      vLine(dc, x, 0, B, darkLine_);
      labelIn(c, TRect(monthMarkX, 0, x, H / 2), monthLabel(static_cast<int>(m)));
      monthMarkX = x;
    };
    if (hasWeek && hasMonth) {
      // A week and a month that end on one day: the month's line is drawn after the week's.
      if (w <= m) week(), month();
      else month(), week();
      // The last week end at or before hi: when dayOfWeek(hi) is 2, (2 + 1) % 7 = 3 days back
      // reaches the day with dayOfWeek 6.
      const long long lastWeek = hi - (dayOfWeek(static_cast<int>(hi)) + 1) % 7;
      const bool lastIsMonth = prevMonthEnd(hi, false) >= lastWeek;
      // When the column's last mark is not the kind drawn second, its line is drawn again so that
      // it ends up on top.
      if (lastIsMonth != (w <= m)) vLine(dc, x, lastIsMonth ? 0 : H / 2, B, lastIsMonth ? darkLine_ : lightLine_);
    } else if (hasWeek) {
      week();
    } else {
      month();
    }
    // The next search starts after the column's last day, so each pixel column is visited once.
    day = hi + 1;
  }
}

void TPlan::paintMonthScale(TCanvas* c, int B) {
  const TDays& d = *days_;
  HDC dc = c->Handle;
  paintScaleGround(c, B);
  // 84 days past the last day let the last quarter in view still get its closing line and label.
  const long long limit = std::min<long long>(static_cast<long long>(d.last) + 84, INT_MAX - 1);
  int quarterMarkX = dayToX(d.first);
  for (long long day = d.first; day <= limit;) {
    const long long e = nextMonthEnd(day, false);  // quarter ends are month ends
    if (e > limit) break;
    const int x = dayToX(e + 1);
    const long long hi = lastDayAtX(e + 1, limit + 1) - 1;
    // The column's first quarter end, searched only when a month end lies in the column.
    const long long q = e <= hi ? nextMonthEnd(e, true) : noDay;
    // The first month end of the column that does not end a quarter.
    long long m = e;
    if (m <= hi && endsQuarter(static_cast<int>(m))) m = nextMonthEnd(m + 1, false);
    const bool hasQuarter = q <= hi, hasMonth = m <= hi;
    auto quarter = [&] {
      vLine(dc, x, 0, B, darkLine_);
      labelIn(c, TRect(quarterMarkX, 0, x, H / 2), quarterLabel(static_cast<int>(q)));
      quarterMarkX = x;
    };
    // Month marks only draw their line in the lower band; the quarter band carries the labels.
    auto month = [&] { vLine(dc, x, H / 2, B, lightLine_); };
    if (hasQuarter && hasMonth) {
      if (q < m) quarter(), month();
      else month(), quarter();
      const long long last = prevMonthEnd(hi, false);
      const bool lastIsQuarter = last >= e && endsQuarter(static_cast<int>(last));
      // When the kind drawn second is not the column's last mark, the last one's line is drawn
      // again on top.
      if (lastIsQuarter == (q < m)) vLine(dc, x, lastIsQuarter ? 0 : H / 2, B, lastIsQuarter ? darkLine_ : lightLine_);
    } else if (hasQuarter) {
      quarter();
    } else {
      month();
    }
    day = hi + 1;
  }
}

void TPlan::paintCallout(TCanvas* c) {
  const int d = drag_.hoverDay, P = days_->pixelsPerUnit;
  // The callout box covers the hovered day's week in the upper band.
  const int w = d - dayOfWeek(d);
  const TRect box(dayToX(w), 0, dayToX(w + 7) - 1, H / 2 - 1);
  // The tip points at the middle of the hovered day, 7 pixels below the header's middle.
  const TPoint tip(dayToX(d) + P / 2, H / 2 + 7);
  const int f = tip.Y - box.Bottom;
  // The tip's base is as wide on each side as the tip is deep, but stays within the box.
  const int b0 = std::max(box.Left, tip.X - f), b1 = std::min(box.Right - 1, tip.X + f);
  const TPoint pts[] = {{box.Left, box.Top},  {box.Right, box.Top}, {box.Right, box.Bottom}, {b1, box.Bottom},
                        {(b0 + b1) / 2, tip.Y}, {b0, box.Bottom},   {box.Left, box.Bottom}};
  c->Brush->Style = bsSolid;
  c->Brush->Color = drag_.calloutColor;
  c->Pen->Color = darkLine_;
  c->Pen->Width = 1;
  // The second argument of Polygon is the index of the last point, so 6 takes all seven points.
  c->Polygon(pts, 6);
  c->Font->SetStyle(TFontStyles{fsBold});
  labelIn(c, box, drag_.calloutText);
  c->Font->SetStyle(TFontStyles());
}

void TPlan::paintWorks(TCanvas* c) {
  const TRowRange& rr = rows_->range;
  for (int i = rr.first; i < rows_->count(); ++i) {
    TRow* row = rows_->at(i);
    // Works are painted row by row until a row starts below the client.
    if (row->top() > clientH_) break;
    for (const TWork& w : row->works)
      if (!w.isInverted() && workInView(w)) paintWork(c, w);
  }
}

void TPlan::paintWork(TCanvas* c, const TWork& w) {
  HDC dc = c->Handle;
  const int R = rows_->rowHeight;
  TRect b = workRect(w);
  const bool selected = &w == selWork_;
  if (w.kind == 1) {
    // A work of kind 1 with no length is not drawn.
    if (w.end == w.start) return;
    b.Right -= 1;
    b.Top += 3;
    b.Bottom -= 6;
    // Kind 1 is drawn as a hatched bar whose bottom has two 4-pixel teeth pointing down, 4 to 8
    // pixels in from each end.
    const TPoint pts[] = {{b.Left, b.Top},         {b.Right, b.Top},      {b.Right, b.Bottom},
                          {b.Right - 4, b.Bottom + 4}, {b.Right - 8, b.Bottom}, {b.Left + 8, b.Bottom},
                          {b.Left + 4, b.Bottom + 4},  {b.Left, b.Bottom}};
    const bool none = w.color == kNoColor;
    const TColor hatch = none ? static_cast<TColor>(0xD2D2D2) : shadeColor(w.color, -40);
    c->Pen->Color = hatch;
    c->Pen->Width = 1;
    c->Brush->Color = hatch;
    c->Brush->Style = bsFDiagonal;
    HDC h = c->Handle;
    // Without a color the hatching has a transparent background; with one, the gaps are a lighter
    // shade of it.
    if (none) {
      SetBkMode(h, TRANSPARENT);
    } else {
      SetBkMode(h, OPAQUE);
      SetBkColor(h, ColorToRGB(shadeColor(w.color, 20)));
    }
    // Polygon takes the last index, so 7 draws all eight points.
    c->Polygon(pts, 7);
    c->Brush->Style = bsSolid;
    // The background mode goes back to opaque, which later text and fills expect.
    SetBkMode(h, OPAQUE);
    return;
  }
  const int my = (b.Top + b.Bottom) / 2;
  if (w.isMilestone()) {
    TColor fillC = clGray, line = clGray;
    if (selected) {
      fillC = colors_->SelGradientMid;
      line = colors_->FocusGradientMid;
    } else if (w.critical) {
      fillC = 0x525EFF;
      line = 0x1E2DFF;
    }
    c->Brush->Style = bsSolid;
    c->Brush->Color = fillC;
    c->Pen->Color = line;
    c->Pen->Width = 1;
    // A milestone is a diamond centered on its start edge, a third of a row high.
    drawDiamond(c->Handle, b.Left, my, R / 3);
  } else {
    const TColor F = selected ? static_cast<TColor>(colors_->SelGradientMid)
                              : w.critical ? static_cast<TColor>(0x525EFF) : w.color;
    if (days_->scaleKind == 1) {
      const int P = days_->pixelsPerUnit;
      // Only days from one before the first visible day to one after the last are walked.
      const int from = std::max(w.start, days_->first - 1), to = std::min(w.end, days_->last + 1);
      for (long long day = from; day < to; ++day) {
        // Days that share a pixel column share their rectangle and the last of them covers the
        // others: only that one is filled, so a bar costs its columns, not its days.
        if (dayToX(day + 1) == dayToX(day)) day = lastDayAtX(day, to - 1);
        const int x = dayToX(day);
        // Each day's piece is P wide but cut at the bar's end, and starts no earlier than the bar.
        const int right = static_cast<int>(std::min<long long>(static_cast<long long>(x) + P, b.Right));
        fill(c, TRect(std::max(x, b.Left), b.Top, right, b.Bottom),
             isWorkingDay(static_cast<int>(day)) ? F : mixColors(F, clWhite, 0));
      }
    } else {
      fill(c, b, F);
    }
    // The frame is a darker shade of the fill color.
    frameRect(dc, *b.rect(), shadeColor(F, -50));
  }
  if (images_ && imageIndexes_[DeadlineImageIndex] >= 0) {
    const int iw = images_->Width, ih = images_->Height;
    // An earliest start of 0 means none; otherwise the image is centered on the boundary before
    // that day.
    if (w.earliestStart != 0)
      images_->Draw(c, (dayToX(w.earliestStart - 1) + dayToX(w.earliestStart) - iw) / 2, my - ih / 2,
                    imageIndexes_[DeadlineImageIndex]);
    // A deadline of 0 means none; otherwise the image is centered on the deadline day's column.
    if (w.deadline != 0)
      images_->Draw(c, (dayToX(w.deadline) + dayToX(w.deadline + 1) - iw) / 2, my - ih / 2,
                    imageIndexes_[DeadlineImageIndex]);
  }
  auto redBox = [&](int x0, int x1, TBrushStyle style) {
    c->Pen->Color = clRed;
    c->Pen->Width = 1;
    c->Brush->Color = clRed;
    c->Brush->Style = style;
    SetBkMode(c->Handle, TRANSPARENT);
    c->Rectangle(x0, b.Top, x1, b.Bottom);
    c->Brush->Style = bsSolid;
    SetBkMode(c->Handle, OPAQUE);
  };
  // Days before the earliest start are hatched in red from the bar's start to the earliest start,
  // or to the bar's end if that comes first.
  if (w.earliestStart != 0 && w.earliestStart > w.start)
    redBox(dayToX(w.start) - 1, dayToX(std::min(w.end, w.earliestStart)), bsFDiagonal);
  // Days past the deadline are hatched in red from the deadline, or the bar's start, to the bar's
  // end.
  if (w.deadline != 0 && w.deadline < w.end) redBox(dayToX(std::max(w.start, w.deadline)) - 1, dayToX(w.end), bsBDiagonal);
}

// --- links ---
void TPlan::paintLinks(TCanvas* c) {
  // The link buttons' hit rectangles are collected anew on each paint.
  linkButtons_.buttons.clear();
  // Highlighted links are drawn in the second pass so they lie on top of the others.
  for (int pass = 0; pass < 2; ++pass)
    for (TLink* l : links_)
      if (l->highlighted == (pass == 1)) paintLink(c, *l);
}

void TPlan::paintLink(TCanvas* c, TLink& l) {
  const TRowRange& rr = rows_->range;
  const TDays& d = *days_;
  const int R = rows_->rowHeight, M = rows_->cellMargin;
  // A row index of -1 (not shown) or past the last row: no link is drawn into the blank area below.
  const int rowCount = rows_->count();
  if (l.first.row < 0 || l.second.row < 0 || l.first.row >= rowCount || l.second.row >= rowCount) return;
  // Links with both ends above or both below the rows in view, or both before or both after the
  // days in view, are skipped.
  if ((l.first.row < rr.first && l.second.row < rr.first) || (l.first.row > rr.last && l.second.row > rr.last)) return;
  if ((l.first.day < d.first && l.second.day < d.first) || (l.first.day > d.last && l.second.day > d.last)) return;
  // The link leaves just left of its first end's day, at the row's vertical middle.
  const TPoint P0(dayToX(l.first.day) - 1, rowToY(l.first.row) + R / 2);
  const long long dueDay = static_cast<long long>(l.first.day) + l.lag;
  // The arrow points at the first day plus the lag, not at the second end's day; a difference is
  // drawn later as a dotted line.
  const TPoint P1(dayToX(dueDay) - 1, rowToY(l.second.row) + R / 2);
  const int dueX = dayToX(l.second.day);
  // The color follows this priority: error red, then highlight, then critical, then the link's own
  // color.
  const TColor color = l.error ? clRed
                       : l.highlighted ? shadeColor(colors_->FocusGradientMid, -10)
                       : l.critical ? static_cast<TColor>(0x1E2DFF)
                                    : l.color;
  const int penWidth = (l.highlighted || l.error) ? 2 : 1;
  c->Pen->Style = psSolid;
  c->Pen->Color = color;
  c->Pen->Width = penWidth;
  c->Brush->Style = bsSolid;
  c->Brush->Color = color;
  int route;
  const TLinkType a = l.first.type, b = l.second.type;
  const bool below = l.second.row >= l.first.row;
  // Route 0 goes down from the start and then across, route 1 goes across and then down, route 2
  // goes down half a row, across, then down; the end types and the lag's sign choose one.
  if (a == ltStop && b == ltStop) route = l.lag >= 0 ? 1 : 0;
  else if (a == ltStop && b == ltStart) route = l.lag < 0 ? 2 : below ? 0 : 1;
  else if (a == ltStart && b == ltStop) route = l.lag > 0 ? 2 : 0;
  else route = l.lag < 0 ? 1 : 0;
  // s is the horizontal direction and v the vertical one, used to turn each corner by 2 pixels.
  const int s = l.lag >= 0 ? 1 : -1, v = below ? 1 : -1;
  // D lies on the row boundary: with R = 20 and P0.Y = 110 going down, 110 + 10 - 1 = 119.
  const int D = P0.Y + v * (R / 2) - 1;
  const bool bracket = l.sameRowBracket && l.first.row == l.second.row;
  HDC dc = c->Handle;
  if (!bracket) {
    // A 4-pixel square marks the start, shifted one pixel further left for a start end than for a
    // stop end.
    const int x0 = a == ltStop ? P0.X - 1 : P0.X - 2;
    fill(c, TRect(x0, P0.Y - 2, x0 + 4, P0.Y + 2), color);
    c->Brush->Color = color;
  }
  auto polyline = [&](std::initializer_list<TPoint> pts) { c->Polyline(pts); };
  auto arrow = [&](int fromX, int fromY, int x, int y) {
    c->Pen->Width = 1;
    c->Brush->Style = bsSolid;
    c->Brush->Color = color;
    drawArrowHead(c->Handle, fromX, fromY, x, y, 20);
    c->Pen->Width = penWidth;
  };
  int segY = P0.Y;  // the horizontal segment of the route
  // A bracket link on one row draws only an arrow across the upper part of the row.
  if (bracket && route == 0) {
    const int y = P0.Y - (R - M) / 2 + 4;
    arrow(P0.X, y, P1.X, y);
    segY = y;
  } else if (route == 0) {
    polyline({P0, TPoint(P0.X, P1.Y - 2 * v), TPoint(P0.X + 2 * s, P1.Y), TPoint(P1.X + 2 * s, P1.Y)});
    if (P0.X == P1.X) arrow(P0.X, P0.Y, P1.X, P1.Y);
    else arrow(P0.X + 2 * s, P1.Y, P1.X, P1.Y);
    segY = P1.Y;
  } else if (route == 1) {
    polyline({P0, TPoint(P1.X - 2 * s, P0.Y), TPoint(P1.X, P0.Y + 2 * v), P1});
    arrow(P1.X, P0.Y, P1.X, P1.Y);
  } else {
    polyline({P0, TPoint(P0.X, D - 2 * v), TPoint(P0.X + 2 * s, D), TPoint(P1.X - 2 * s, D), TPoint(P1.X, D + 2 * v), P1});
    arrow(P1.X, P0.Y, P1.X, P1.Y);
    segY = D;
  }
  if (l.markNonWorkingDays && d.scaleKind == 1) {
    HPEN dotted = CreatePen(PS_DOT, 1, ColorToRGB(color));
    HGDIOBJ old = SelectObject(dc, dotted);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, ColorToRGB(shadeColor(colors_->GradientHi, 5)));
    // Only the days in view are walked, so a long lag costs no more than a short one. The walk
    // starts at the beginning of the non-working run it falls into, so the pairs of two days keep
    // their places (a run longer than the view, or than its pixel columns, is paired from there).
    const long long lo = std::min<long long>(l.first.day, dueDay), hi = std::max<long long>(l.first.day, dueDay);
    const long long viewLo = std::max<long long>(lo, d.first - 1), viewHi = std::min<long long>(hi, d.last + 3);
    // Stepping back is capped by the number of visible days and by the client width, so it cannot
    // run long.
    const long long backLimit = std::min<long long>(static_cast<long long>(d.last) - d.first + 2, std::max(0, clientW_));
    long long from = viewLo;
    for (long long back = 0; from > lo && from > INT_MIN && back < backLimit && !isWorkingDay(static_cast<int>(from - 1)); ++back)
      --from;
    for (long long day = from; day < viewHi; ++day) {
      // Days that share a pixel column with the next: only the column's last day is asked, as a
      // bar does, so the marks cost the columns in view, not the days.
      if (dayToX(day + 1) == dayToX(day)) day = lastDayAtX(day, viewHi - 1);
      if (isWorkingDay(static_cast<int>(day))) continue;
      long long end = day + 1;
      // Two non-working days in a row form one dotted piece, then the walk goes on after them.
      if (end < viewHi && !isWorkingDay(static_cast<int>(end))) ++end;  // two non-working days in a row as one piece
      // Highlighted links get a second dotted line just above, for double thickness.
      for (int k = 0; k < (l.highlighted ? 2 : 1); ++k) {
        MoveToEx(dc, dayToX(day) + 1, segY - k, nullptr);
        LineTo(dc, dayToX(end) - 1, segY - k);
      }
      day = end - 1;
    }
    SelectObject(dc, old);
    DeleteObject(dotted);
    // After raw GDI changed the selected pen, Refresh makes the canvas select its own objects
    // again.
    c->Refresh();
    c->Pen->Style = psSolid;
    c->Pen->Width = penWidth;
  }
  // When the due day is not the second end's day, a dotted line joins the arrow to that day.
  if (dueX != P1.X) {
    c->Brush->Style = bsClear;
    c->Pen->Style = psDot;
    c->Pen->Width = 1;
    c->MoveTo(P1.X, P1.Y);
    c->LineTo(dueX, P1.Y);
    c->Pen->Style = psSolid;
    c->Brush->Style = bsSolid;
  }
  if (bracket) {
    const CmptCommonObjects& shared = cmptCommonObjects();
    HGDIOBJ old = SelectObject(dc, l.highlighted ? shared.dottedOrange : shared.dottedGrey);
    // A bracket is two dotted lines across the row, near its top and near its bottom.
    for (int y : {P0.Y - (R - M) / 2 + 3, P0.Y + (R - M) / 2 - 4}) {
      MoveToEx(dc, P0.X, y, nullptr);
      LineTo(dc, P1.X, y);
    }
    SelectObject(dc, old);
    c->Refresh();
  }
  if (l.highlighted && images_ && imageIndexes_[LinkImageIndex] >= 0) {
    // The button goes at the end away from the selected row: at the first end when the second end
    // is on that row.
    const bool farIsFirst = selRow_ && selRow_->index == l.second.row;
    const TLinkEnd& e = farIsFirst ? l.first : l.second;
    const int iw = images_->Width, ih = images_->Height;
    int x = dayToX(e.day), y = rowToY(e.row);
    // A start end puts the button left of the day; a stop end puts it 4 pixels right, shifted down
    // depending on the ends' order.
    if (e.type == ltStart) {
      x -= iw + 6;
      y += (l.first.day >= l.second.day && l.second.day - l.first.day == l.lag) ? 4 : ih / 2 + 8;
    } else {
      x += 4;
      y += l.second.day < l.first.day ? ih / 2 + 8 : 4;
    }
    images_->Draw(c, x, y, imageIndexes_[LinkImageIndex]);
    // The button's rectangle is stored with its link in linkButtons_, which paintLinks clears at
    // the start of each paint.
    linkButtons_.buttons.push_back({TRect(x, y, x + iw, y + ih), &l});
  }
  c->Pen->Width = 1;
}

}  // namespace MX
