// The date-time picker and its drop-down calendar.
#include "ComCtrls.hpp"

#include <algorithm>
#include <cmath>

#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "stdctrls_draw.h"

namespace {
using stdctrls::DCCanvas;

// The order of the fields in ShortDateFormat: 'd', 'm', 'y' as they first appear.
std::u16string fieldOrder() {
  // Example: "dd/MM/yyyy" gives "dmy". The order is rebuilt from FormatSettings on every call, so
  // a changed format takes effect at once.
  std::u16string order;
  for (char16_t ch : FormatSettings.ShortDateFormat.str()) {
    // OR-ing in 0x20 lower-cases ASCII capitals, so 'M' counts as 'm'; other characters fail the
    // test below.
    char16_t c = static_cast<char16_t>(ch | 0x20);
    if ((c == u'd' || c == u'm' || c == u'y') && order.find(c) == std::u16string::npos) order += c;
  }
  // Fields the format lacks are appended in y, m, d order, so all three letters are always
  // present.
  for (char16_t c : std::u16string(u"ymd"))
    if (order.find(c) == std::u16string::npos) order += c;
  return order.substr(0, 3);
}

// Only February of a leap year differs from the table. A month outside 1..12 is clamped to January
// or December. Example: daysIn(2024, 2) is 29.
int daysIn(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(static_cast<unsigned short>(year))) return 29;
  return days[std::clamp(month, 1, 12) - 1];
}

UnicodeString pad(int v, int width) {
  UnicodeString s = IntToStr(v);
  while (s.Length() < width) s = u"0" + s;
  return s;
}

void decode(double dt, int& y, int& m, int& d) {
  unsigned short yy = 0, mm = 0, dd = 0;
  DecodeDate(TDateTime(dt), yy, mm, dd);
  y = yy;
  m = mm;
  d = dd;
}
}  // namespace

// --- TDateTimePicker -------------------------------------------------------------------------
TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = 186;
  height_ = 21;
  tabStop_ = true;
  color_ = clWindow;
  dateTime_ = static_cast<double>(::Date());
}

// The calendar window is built with no owner, so the picker frees it here.
TDateTimePicker::~TDateTimePicker() { delete calendar_; }

char16_t TDateTimePicker::fieldKind(int field) const { return fieldOrder()[static_cast<std::size_t>(std::clamp(field, 0, 2))]; }

// Only whole days are compared, so any time on the MaxDate day passes. With maxDate_ 45000.9, a
// date of 45000.5 floors to 45000 and is accepted. A bound of exactly 0 means no bound.
bool TDateTimePicker::acceptable(double date) const {
  double day = std::floor(date);
  if (minDate_ != 0 && day < std::floor(minDate_)) return false;
  if (maxDate_ != 0 && day > std::floor(maxDate_)) return false;
  return true;
}

void TDateTimePicker::SetDateTime(double v) {
  // A refused value is dropped silently, and assigning the value already held fires neither a
  // repaint nor OnChange.
  if (!acceptable(v) || v == dateTime_) return;
  dateTime_ = v;
  Invalidate();
  Change();
}

void TDateTimePicker::Change() {
  if (OnChange) OnChange(this);
}

bool TDateTimePicker::tryDate(int year, int month, int day) {
  if (year < 1 || year > 9999) return false;
  TDateTime d;
  if (!TryEncodeDate(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                     static_cast<unsigned short>(day), d))
    return false;
  // Keeps the current time of day: with dateTime_ 45000.25 and the new date 45010, the result is
  // 45010.25.
  double v = static_cast<double>(d) + (dateTime_ - GetDate());
  if (!acceptable(v)) return false;
  SetDateTime(v);
  return true;
}

UnicodeString TDateTimePicker::GetTextValue() const {
  int y = 0, m = 0, d = 0;
  decode(dateTime_, y, m, d);
  std::u16string order = fieldOrder();
  UnicodeString out;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i) out += UnicodeString(std::u16string(1, FormatSettings.DateSeparator));
    out += order[i] == u'y' ? pad(y, 4) : order[i] == u'm' ? pad(m, 2) : pad(d, 2);
  }
  return out;
}

void TDateTimePicker::SetTextValue(const UnicodeString& v) {
  TDateTime d;
  // Unparsable text leaves the date as it is. The parsed value's own time is floored away and the
  // current time of day is kept.
  if (!TryStrToDate(v, d)) return;
  SetDateTime(std::floor(static_cast<double>(d)) + (dateTime_ - GetDate()));
}

void TDateTimePicker::stepField(int delta) {
  int y = 0, m = 0, d = 0;
  decode(dateTime_, y, m, d);
  switch (fieldKind(field_)) {
    // Adding four months' worth of days keeps the dividend non-negative for a negative delta. On
    // day 1 of a 30-day month, delta -1 gives (0 - 1 + 120) % 30 + 1 = 30.
    case u'd': d = (d - 1 + delta + daysIn(y, m) * 4) % daysIn(y, m) + 1; break;
    // The month wraps without touching the year: month 1 with delta -1 gives (0 - 1 + 48) % 12 + 1
    // = 12.
    case u'm': m = (m - 1 + delta + 48) % 12 + 1; d = std::min(d, daysIn(y, m)); break;
    default: y += delta; d = std::min(d, daysIn(y, m)); break;
  }
  tryDate(y, m, d);
}

TRect TDateTimePicker::buttonRect() const {
  TRect c = GetClientRect();
  int bw = GetSystemMetrics(SM_CXVSCROLL);
  return TRect(c.Right - bw, 0, c.Right, c.Bottom);
}

void TDateTimePicker::SetDroppedDown(bool v) {
  if (v == droppedDown_) return;
  if (!v) {
    closeCalendar(false);
    return;
  }
  droppedDown_ = true;
  // The calendar starts on the picker's date. Keys and clicks move only calendarDate_; the
  // picker's date changes only when the calendar closes taking it.
  calendarDate_ = GetDate();
  if (OnDropDown) OnDropDown(this);
  if (!calendar_) calendar_ = new TDateCalendarWindow(this);
  TPoint at = ClientToScreen(TPoint(0, GetClientRect().Bottom + NonClientWidth()));
  // The width is seven cells plus two border pixels, and the height is the header plus six weeks.
  // With kCell and kHeader both 20, that is 142 by 142.
  int w = 7 * TDateCalendarWindow::kCell + 2, h = TDateCalendarWindow::kHeader + 6 * TDateCalendarWindow::kCell + 2;
  calendar_->SetBounds(at.X, at.Y, w, h);
  calendar_->HandleNeeded();
  calendar_->SetVisible(true);
  // SW_SHOWNA shows the window without activating it, so the picker keeps the focus; a focus loss
  // would close the calendar through Dispatch.
  ShowWindow(calendar_->Handle, SW_SHOWNA);
  calendar_->Invalidate();
}

void TDateTimePicker::closeCalendar(bool take) {
  if (!droppedDown_) return;
  droppedDown_ = false;
  if (calendar_) calendar_->SetVisible(false);
  if (take) {
    int y = 0, m = 0, d = 0;
    decode(calendarDate_, y, m, d);
    tryDate(y, m, d);
  }
  if (OnCloseUp) OnCloseUp(this);
  Invalidate();
}

void TDateTimePicker::NativeKeyDown(WORD& Key, TShiftState Shift) {
  if (kind_ != dtkDate) return;
  if (Key == VK_F4 || (Shift.Contains(ssAlt) && (Key == VK_DOWN || Key == VK_UP))) {
    SetDroppedDown(!droppedDown_);
    return;
  }
  if (droppedDown_) {
    auto moveTo = [&](double d) {
      if (acceptable(d)) calendarDate_ = d;
      if (calendar_) calendar_->Invalidate();
    };
    int y = 0, m = 0, d = 0;
    decode(calendarDate_, y, m, d);
    switch (Key) {
      case VK_LEFT: moveTo(calendarDate_ - 1); break;
      case VK_RIGHT: moveTo(calendarDate_ + 1); break;
      case VK_UP: moveTo(calendarDate_ - 7); break;
      case VK_DOWN: moveTo(calendarDate_ + 7); break;
      case VK_PRIOR:
      case VK_NEXT: {
        m += Key == VK_NEXT ? 1 : -1;
        // Page Up from January goes to December of the year before, with the day cut to the target
        // month's length. A date that cannot be encoded moves nothing.
        if (m < 1) m = 12, --y;
        if (m > 12) m = 1, ++y;
        TDateTime t;
        if (TryEncodeDate(static_cast<unsigned short>(y), static_cast<unsigned short>(m),
                          static_cast<unsigned short>(std::min(d, daysIn(y, m))), t))
          moveTo(static_cast<double>(t));
        break;
      }
      case VK_RETURN: closeCalendar(true); break;
      case VK_ESCAPE: closeCalendar(false); break;
      default: break;
    }
    return;
  }
  int y = 0, m = 0, d = 0;
  decode(dateTime_, y, m, d);
  if (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN || Key == VK_HOME || Key == VK_END)
    typed_.clear();
  switch (Key) {
    case VK_LEFT: field_ = std::max(0, field_ - 1); Invalidate(); break;
    case VK_RIGHT: field_ = std::min(2, field_ + 1); Invalidate(); break;
    case VK_UP: stepField(1); break;
    case VK_DOWN: stepField(-1); break;
    case VK_HOME:
    case VK_END: {
      bool end = Key == VK_END;
      switch (fieldKind(field_)) {
        // The year field has no first or last value, so Home and End leave it alone.
        case u'd': tryDate(y, m, end ? daysIn(y, m) : 1); break;
        case u'm': tryDate(y, end ? 12 : 1, std::min(d, daysIn(y, end ? 12 : 1))); break;
        default: break;
      }
      break;
    }
    default: break;
  }
}

void TDateTimePicker::NativeChar(char16_t& Key) {
  if (kind_ != dtkDate || droppedDown_) return;
  if (Key == FormatSettings.DateSeparator || Key == u'/' || Key == u'.' || Key == u'-') {
    typed_.clear();
    field_ = std::min(2, field_ + 1);
    Invalidate();
    return;
  }
  if (Key < u'0' || Key > u'9') return;
  typed_ += Key;
  char16_t kind = fieldKind(field_);
  int value = std::stoi(std::string(typed_.begin(), typed_.end()));
  std::size_t width = kind == u'y' ? 4 : 2;
  // A field is taken when full, or when no further digit could make a valid value.
  bool full = typed_.size() >= width || (kind == u'd' && value > 3) || (kind == u'm' && value > 1);
  if (!full) return;
  int y = 0, m = 0, d = 0;
  decode(dateTime_, y, m, d);
  if (kind == u'd') d = value;
  else if (kind == u'm') m = value;
  else y = value;
  typed_.clear();
  // A refused value, such as 31 in a 30-day month, clears the digits but keeps the same field
  // current.
  if (tryDate(y, m, d)) field_ = std::min(2, field_ + 1);
  Invalidate();
}

void TDateTimePicker::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && kind_ == dtkDate) {
    if (buttonRect().Contains(TPoint(X, Y))) {
      SetDroppedDown(!droppedDown_);
    } else {
      // A 1-by-1 bitmap lends a canvas for measuring the text in the control's font. After each
      // character, x is its right edge, and every separator ending left of the click moves one
      // field on. Example: in "05.03.2024", a click past the second '.' picks field 2.
      TBitmap m;
      m.SetSize(1, 1);
      m.Canvas->Font->Assign(font_);
      UnicodeString t = GetTextValue();
      int x = 2;
      int f = 0;
      for (int i = 1; i <= t.Length(); ++i) {
        x += m.Canvas->TextWidth(t.SubString(i, 1));
        if (t[i] == FormatSettings.DateSeparator && X > x) ++f;
      }
      field_ = std::min(2, f);
      typed_.clear();
      Invalidate();
    }
  }
  TWinControl::MouseDown(Button, Shift, X, Y);
}

void TDateTimePicker::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_KILLFOCUS:
      // Losing focus closes the calendar without taking its day and forgets any digits typed so
      // far.
      closeCalendar(false);
      typed_.clear();
      TWinControl::Dispatch(m);
      return;
    case WM_NCPAINT:
      stdctrls::ncPaint(this, m, ctl3D_);
      return;
    default:
      TWinControl::Dispatch(m);
  }
}

void TDateTimePicker::PaintWindow(HDC DC) {
  DCCanvas d(DC);
  TCanvas* c = &d.canvas;
  TRect r = GetClientRect();
  c->Brush->Color = GetEnabled() ? color_ : clBtnFace;
  c->FillRect(r);
  UINT state = DFCS_SCROLLCOMBOBOX;
  if (droppedDown_) state |= DFCS_PUSHED | DFCS_FLAT;
  if (!GetEnabled()) state |= DFCS_INACTIVE;
  TRect b = buttonRect();
  DrawFrameControl(DC, b.rect(), DFC_SCROLL, state);
  c->Font->Assign(font_);
  if (!GetEnabled()) c->Font->Color = clGrayText;
  UnicodeString t = GetTextValue();
  int th = c->TextHeight(u"Wy");
  int y = (r.Height() - th) / 2;
  int x = 2, f = 0;
  bool focused = Focused() && !droppedDown_;
  // Each character is drawn on its own so the current field's characters get the highlight. f
  // counts the separators passed, the same count MouseDown uses to pick a field.
  for (int i = 1; i <= t.Length(); ++i) {
    UnicodeString ch = t.SubString(i, 1);
    int w = c->TextWidth(ch);
    bool sep = t[i] == FormatSettings.DateSeparator;
    if (focused && !sep && f == field_) {
      c->Brush->Style = bsSolid;
      c->Brush->Color = clHighlight;
      c->FillRect(TRect(x, y, x + w, y + th));
      c->Font->Color = clHighlightText;
    } else {
      c->Font->Color = GetEnabled() ? font_->Color.get() : clGrayText;
    }
    c->Brush->Style = bsClear;
    c->TextOut(x, y, ch);
    if (sep) ++f;
    x += w;
  }
}

// --- TDateCalendarWindow ---------------------------------------------------------------------
TDateCalendarWindow::TDateCalendarWindow(TDateTimePicker* picker) : TCustomControl(nullptr), picker_(picker) {
  visible_ = false;
  color_ = clWindow;
}

void TDateCalendarWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // A top-level popup with a border. With no parent window it can reach past the form's edges, and
  // the topmost tool-window style keeps it above other windows.
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WndParent = nullptr;
}

namespace {
// The first cell's date: the Monday on or before the month's first day.
double firstCell(double date) {
  int y = 0, m = 0, d = 0;
  decode(date, y, m, d);
  double first = static_cast<double>(EncodeDate(static_cast<unsigned short>(y), static_cast<unsigned short>(m), 1));
  // DayOfWeek counts Sunday as 1, so Sunday maps to 6 and Monday to 0. Example: a month starting
  // on a Wednesday (4) gives dow 2, so the first cell shows the Monday two days earlier.
  int dow = (DayOfWeek(TDateTime(first)) + 5) % 7;  // Monday 0
  return first - dow;
}
}  // namespace

double TDateCalendarWindow::dateAt(int X, int Y) const {
  // One border pixel is taken off each coordinate. Example: X 45 and Y 65 give col 2 and row 2,
  // the date firstCell + 16.
  int col = (X - 1) / kCell, row = (Y - 1 - kHeader) / kCell;
  // X < 1 and Y < 1 + kHeader are tested on their own because the division rounds toward zero, so
  // X 0 would otherwise land in column 0.
  if (X < 1 || Y < 1 + kHeader || col < 0 || col > 6 || row < 0 || row > 5) return 0;
  return firstCell(picker_->calendarDate_) + row * 7 + col;
}

void TDateCalendarWindow::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  c->Brush->Color = clWindow;
  c->FillRect(r);
  c->Brush->Color = clWindowFrame;
  c->FrameRect(r);
  int y = 0, m = 0, d = 0;
  decode(picker_->calendarDate_, y, m, d);
  c->Brush->Color = clActiveCaption;
  c->FillRect(TRect(1, 1, r.Right - 1, kHeader));
  c->Brush->Style = bsClear;
  c->Font->Assign(picker_->GetFont());
  c->Font->Color = clCaptionText;
  UnicodeString title = FormatSettings.LongMonthNames[m - 1] + u" " + IntToStr(y);
  c->TextOut((r.Width() - c->TextWidth(title)) / 2, 3, title);
  double first = firstCell(picker_->calendarDate_);
  for (int i = 0; i < 42; ++i) {
    double day = first + i;
    int yy = 0, mm = 0, dd = 0;
    decode(day, yy, mm, dd);
    TRect cell(1 + (i % 7) * kCell, 1 + kHeader + (i / 7) * kCell, 1 + (i % 7 + 1) * kCell, 1 + kHeader + (i / 7 + 1) * kCell);
    bool current = day == std::floor(picker_->calendarDate_);
    if (current) {
      c->Brush->Style = bsSolid;
      c->Brush->Color = clHighlight;
      c->FillRect(cell);
    }
    c->Brush->Style = bsClear;
    // The chosen day gets highlight text. Days outside the month or the allowed range are grayed,
    // yet a click on an in-range day of a neighbouring month still picks it.
    c->Font->Color = current ? clHighlightText : !picker_->acceptable(day) || mm != m ? clGrayText : clWindowText;
    UnicodeString s = IntToStr(dd);
    c->TextOut(cell.Left + (kCell - c->TextWidth(s)) / 2, cell.Top + 3, s);
  }
}

void TDateCalendarWindow::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  double day = dateAt(X, Y);
  // A release outside the day cells, or on a refused day, leaves the calendar open.
  if (day == 0 || !picker_->acceptable(day)) return;
  picker_->calendarDate_ = day;
  picker_->closeCalendar(true);
}
