// Common controls subset: the date-time picker.
#pragma once
#include <Controls.hpp>
#include <StdCtrls.hpp>

enum TDateTimeKind { dtkDate, dtkTime };
enum TDTDateFormat { dfShort, dfLong };

class TDateTimePicker;
// The month calendar that a date picker drops down: a top-level window under the picker with
// the month's days in weeks from Monday; a click on a day picks it and closes the calendar.
class TDateCalendarWindow : public TCustomControl {
 public:
  explicit TDateCalendarWindow(TDateTimePicker* picker);
  static constexpr int kCell = 20, kHeader = 20;
  // The date of the day cell at a client point, or 0 outside the days.
  double dateAt(int X, int Y) const;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  TDateTimePicker* picker_;
};

// A date picker (dtkDate): the date shown in the order of ShortDateFormat, one field (day,
// month or year) current. Keys: Left and Right move to the field before or after, Up and Down
// step the field by one (a day and a month wrap within their range; a day beyond the new month's
// length becomes its last day), Home and End give the field its first and last value; digits
// type into the field (two for day and month, four for the year; the field is taken when it is
// full or no further digit could follow), the date separator moves to the next field. A date
// that is not a date or lies outside MinDate..MaxDate (0: no bound) is refused: the date stays.
// F4 or Alt+Down drops down the calendar; there Left/Right step a day, Up/Down a week, Page
// Up/Down a month, Enter takes the day and Escape closes without it. Setting Text reads a date in
// ShortDateFormat; a text that is none, or outside the range, is refused. Every change of the
// date fires OnChange.
// NOTE: differs from the platform: dtkTime keeps the time but edits nothing.
class TDateTimePicker : public TWinControl {
 public:
  explicit TDateTimePicker(TComponent* AOwner);
  ~TDateTimePicker() override;
  double GetDate() const { return static_cast<double>(static_cast<long long>(dateTime_)); }
  void SetDate(double v) { SetDateTime(static_cast<double>(static_cast<long long>(v)) + (dateTime_ - GetDate())); }
  double GetDateTime() const { return dateTime_; }
  void SetDateTime(double v);
  double GetMinDate() const { return minDate_; }
  void SetMinDate(double v) { minDate_ = v; }
  double GetMaxDate() const { return maxDate_; }
  void SetMaxDate(double v) { maxDate_ = v; }
  TDateTimeKind GetKind() const { return kind_; }
  void SetKind(TDateTimeKind v) { kind_ = v; Invalidate(); }
  TDTDateFormat GetDateFormat() const { return dateFormat_; }
  void SetDateFormat(TDTDateFormat v) { dateFormat_ = v; Invalidate(); }
  bool GetDroppedDown() const { return droppedDown_; }
  void SetDroppedDown(bool v);
  // The current field: 0 first, 1 second, 2 third in the order of ShortDateFormat.
  int GetField() const { return field_; }
  // 'd', 'm' or 'y'.
  char16_t fieldKind(int field) const;
  Property<&TDateTimePicker::GetDate, &TDateTimePicker::SetDate> Date{this};
  Property<&TDateTimePicker::GetDateTime, &TDateTimePicker::SetDateTime> DateTime{this};
  Property<&TDateTimePicker::GetMinDate, &TDateTimePicker::SetMinDate> MinDate{this};
  Property<&TDateTimePicker::GetMaxDate, &TDateTimePicker::SetMaxDate> MaxDate{this};
  Property<&TDateTimePicker::GetKind, &TDateTimePicker::SetKind> Kind{this};
  Property<&TDateTimePicker::GetDateFormat, &TDateTimePicker::SetDateFormat> DateFormat{this};
  Property<&TDateTimePicker::GetDroppedDown, &TDateTimePicker::SetDroppedDown> DroppedDown{this};
  Property<&TDateTimePicker::GetField> Field{this};
  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  // The date would be accepted: a real date within the range.
  bool acceptable(double date) const;
  TDateCalendarWindow* calendar() const { return calendar_; }
  TRect buttonRect() const;
  int NonClientWidth() const override { return ctl3D_ ? 2 : 1; }
  void Dispatch(TMessage& Message) override;

 protected:
  friend class TDateCalendarWindow;
  virtual void Change();
  UnicodeString GetTextValue() const override;
  void SetTextValue(const UnicodeString& v) override;
  LRESULT DialogCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  void NativeKeyDown(WORD& Key, TShiftState Shift) override;
  void NativeChar(char16_t& Key) override;
  bool TakesFocusOnClick() const override { return true; }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void PaintWindow(HDC DC) override;
  // Sets the date when acceptable; answers whether it did.
  bool tryDate(int year, int month, int day);
  void stepField(int delta);
  void closeCalendar(bool take);
  double dateTime_ = 0;
  double minDate_ = 0, maxDate_ = 0;
  double calendarDate_ = 0;
  TDateTimeKind kind_ = dtkDate;
  TDTDateFormat dateFormat_ = dfShort;
  bool droppedDown_ = false;
  int field_ = 0;
  std::u16string typed_;
  TDateCalendarWindow* calendar_ = nullptr;
};
