// Common controls subset: the date-time picker and the list view.
#pragma once
#include <vector>

#include <Controls.hpp>
#include <ImgList.hpp>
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

// --- list view ---------------------------------------------------------------------------------
enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum THitTest { htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight,
                htOnStateIcon, htToLeft, htToRight };
typedef Set<THitTest, htAbove, htToRight> THitTests;
enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TCustomDrawStateEnum { cdsSelected, cdsGrayed, cdsDisabled, cdsChecked, cdsFocused, cdsDefault, cdsHot,
                            cdsMarked, cdsIndeterminate };
typedef Set<TCustomDrawStateEnum, cdsSelected, cdsIndeterminate> TCustomDrawState;

class TCustomListView;
class TListItem;
class TListItems;

// A column of a report-style list view. MinWidth and MaxWidth (0: none) bound Width; an
// AutoSize column takes the width the other columns leave.
class TListColumn : public TCollectionItem {
 public:
  explicit TListColumn(TCollection* Collection) : TCollectionItem(Collection) {}
  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(UnicodeString v) { caption_ = v; Changed(false); }
  // The width the column is drawn with (an AutoSize column's share of the client width).
  int GetWidth() const;
  void SetWidth(int v);
  int GetMinWidth() const { return minWidth_; }
  void SetMinWidth(int v) { minWidth_ = v; SetWidth(width_); }
  int GetMaxWidth() const { return maxWidth_; }
  void SetMaxWidth(int v) { maxWidth_ = v; SetWidth(width_); }
  bool GetAutoSize() const { return autoSize_; }
  void SetAutoSize(bool v) { autoSize_ = v; Changed(false); }
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment v) { alignment_ = v; Changed(false); }
  Property<&TListColumn::GetCaption, &TListColumn::SetCaption> Caption{this};
  Property<&TListColumn::GetWidth, &TListColumn::SetWidth> Width{this};
  Property<&TListColumn::GetMinWidth, &TListColumn::SetMinWidth> MinWidth{this};
  Property<&TListColumn::GetMaxWidth, &TListColumn::SetMaxWidth> MaxWidth{this};
  Property<&TListColumn::GetAutoSize, &TListColumn::SetAutoSize> AutoSize{this};
  Property<&TListColumn::GetAlignment, &TListColumn::SetAlignment> Alignment{this};

 private:
  friend class TCustomListView;
  TCustomListView* view() const;
  UnicodeString caption_;
  int width_ = 50, minWidth_ = 0, maxWidth_ = 0;
  bool autoSize_ = false;
  TAlignment alignment_ = taLeftJustify;
};

class TListColumns : public TOwnedCollection {
 public:
  explicit TListColumns(TCustomListView* AOwner);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* GetItem(int Index) const { return static_cast<TListColumn*>(TCollection::GetItem(Index)); }
  IndexedProperty<&TListColumns::GetItem> Items{this};
  TCustomListView* view() const { return view_; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TCustomListView* view_;
};

// An item of a list view: its caption (column 0), the texts of the other columns, a state
// picture (StateIndex into the view's StateImages, -1 none) and a pointer the program keeps.
class TListItem : public TPersistent {
 public:
  explicit TListItem(TListItems* AOwner);
  ~TListItem() override;
  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(UnicodeString v);
  TStrings* GetSubItems() const { return subItems_; }
  void SetSubItems(TStrings* v) { subItems_->Assign(v); }
  int GetStateIndex() const { return stateIndex_; }
  void SetStateIndex(int v);
  int GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  void* GetData() const { return data_; }
  void SetData(void* v) { data_ = v; }
  bool GetSelected() const;
  void SetSelected(bool v);
  bool GetFocused() const;
  void SetFocused(bool v);
  int GetIndex() const;
  TListItems* GetOwnerItems() const { return owner_; }
  TCustomListView* GetListView() const;
  Property<&TListItem::GetCaption, &TListItem::SetCaption> Caption{this};
  Property<&TListItem::GetSubItems, &TListItem::SetSubItems> SubItems{this};
  Property<&TListItem::GetStateIndex, &TListItem::SetStateIndex> StateIndex{this};
  Property<&TListItem::GetImageIndex, &TListItem::SetImageIndex> ImageIndex{this};
  Property<&TListItem::GetData, &TListItem::SetData> Data{this};
  Property<&TListItem::GetSelected, &TListItem::SetSelected> Selected{this};
  Property<&TListItem::GetFocused, &TListItem::SetFocused> Focused{this};
  Property<&TListItem::GetIndex> Index{this};
  Property<&TListItem::GetOwnerItems> Owner{this};
  Property<&TListItem::GetListView> ListView{this};
  // Caption, sub-items, pictures and data of another item.
  void Assign(TPersistent* Source) override;
  // Takes the item out of its list and frees it.
  void Delete();
  // Scrolls the view so the item is shown.
  void MakeVisible(bool PartialOK);
  // In the view's client coordinates: the whole row (drBounds), the state and small pictures
  // (drIcon), the caption's cell (drLabel), what a selection covers (drSelectBounds).
  TRect DisplayRect(TDisplayCode Code) const;

 private:
  friend class TListItems;
  TListItems* owner_;
  UnicodeString caption_;
  TStrings* subItems_;
  int stateIndex_ = -1, imageIndex_ = -1;
  void* data_ = nullptr;
};

class TListItems : public TPersistent {
 public:
  explicit TListItems(TCustomListView* AOwner) : view_(AOwner) {}
  ~TListItems() override;
  TListItem* Add();
  // A new item at Index (0 to Count).
  TListItem* Insert(int Index);
  // Frees the item at Index; EListError out of range.
  void Delete(int Index);
  void Clear();
  int IndexOf(const TListItem* Value) const;
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  int GetCount() const { return static_cast<int>(items_.size()); }
  TListItem* GetItem(int Index) const;
  TCustomListView* GetOwnerView() const { return view_; }
  Property<&TListItems::GetCount> Count{this};
  IndexedProperty<&TListItems::GetItem> Item{this};
  Property<&TListItems::GetOwnerView> Owner{this};
  TListItem* operator[](int Index) const { return GetItem(Index); }

 private:
  friend class TListItem;
  friend class TCustomListView;
  void changed();
  void removing(TListItem* item);
  TCustomListView* view_;
  std::vector<TListItem*> items_;
  int updateCount_ = 0;
};

typedef std::function<void(TObject* Sender, TListItem* Item, bool Selected)> TLVSelectItemEvent;
typedef std::function<void(TCustomListView* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)>
    TLVCustomDrawItemEvent;
typedef std::function<void(TObject* Sender, TListColumn* Column)> TLVColumnClickEvent;

// The header control of a report-style list view: a child window along the view's top edge
// with the columns' captions (ListView_GetHeader answers its handle). With ColumnClick a click on
// a column's button fires the view's OnColumnClick.
// NOTE: differs from the platform: the columns cannot be resized or dragged in the header.
class TListViewHeader : public TCustomControl {
 public:
  explicit TListViewHeader(TCustomListView* view);

 protected:
  void Paint() override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  TCustomListView* view_;
};

// A list view. Supported: the report style (vsReport) with its header, single selection, state
// pictures (StateImages; the picture sits in front of the caption), small pictures
// (SmallImages), row select, custom drawing of items (OnCustomDrawItem may change the canvas's
// font and brush, or draw the item itself and clear DefaultDraw). A left press selects the item
// under the mouse (with RowSelect anywhere in its row, else on its pictures and caption) and
// focuses the view; Up, Down, Home, End, Page Up and Page Down move the selection; the wheel
// scrolls three items a notch. Every change of the selection fires OnSelectItem, for the item
// left (false) and then the item chosen (true). HideSelection (default on) draws no selection
// while the view has no focus.
// NOTE: differs from the platform: the other view styles are drawn as the report style without a
// header; there is no label editing (ReadOnly is kept), no multiple selection and no check boxes;
// the vertical scroll bar is drawn inside the client area, beside the items' rows, and cannot be
// dragged.
class TCustomListView : public TWinControl {
 public:
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;
  TListItems* GetItems() const { return items_; }
  TListColumns* GetColumns() const { return columns_; }
  TViewStyle GetViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle v);
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v) { readOnly_ = v; }
  bool GetRowSelect() const { return rowSelect_; }
  void SetRowSelect(bool v) { rowSelect_ = v; Invalidate(); }
  bool GetColumnClick() const { return columnClick_; }
  void SetColumnClick(bool v) { columnClick_ = v; header_->Invalidate(); }
  bool GetShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool v);
  bool GetHideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v) { hideSelection_ = v; Invalidate(); }
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  TCustomImageList* GetStateImages() const { return stateImages_; }
  void SetStateImages(TCustomImageList* v);
  TCustomImageList* GetSmallImages() const { return smallImages_; }
  void SetSmallImages(TCustomImageList* v);
  TListItem* GetSelected() const { return selected_; }
  void SetSelected(TListItem* v);
  int GetItemIndex() const;
  void SetItemIndex(int v);
  TListItem* GetItemFocused() const { return focused_; }
  void SetItemFocused(TListItem* v);
  TListItem* GetTopItem() const;
  TCanvas* GetCanvas() const { return canvas_; }
  Property<&TCustomListView::GetItems> Items{this};
  Property<&TCustomListView::GetColumns> Columns{this};
  Property<&TCustomListView::GetViewStyle, &TCustomListView::SetViewStyle> ViewStyle{this};
  Property<&TCustomListView::GetReadOnly, &TCustomListView::SetReadOnly> ReadOnly{this};
  Property<&TCustomListView::GetRowSelect, &TCustomListView::SetRowSelect> RowSelect{this};
  Property<&TCustomListView::GetColumnClick, &TCustomListView::SetColumnClick> ColumnClick{this};
  Property<&TCustomListView::GetShowColumnHeaders, &TCustomListView::SetShowColumnHeaders> ShowColumnHeaders{this};
  Property<&TCustomListView::GetHideSelection, &TCustomListView::SetHideSelection> HideSelection{this};
  Property<&TCustomListView::GetBorderStyle, &TCustomListView::SetBorderStyle> BorderStyle{this};
  Property<&TCustomListView::GetStateImages, &TCustomListView::SetStateImages> StateImages{this};
  Property<&TCustomListView::GetSmallImages, &TCustomListView::SetSmallImages> SmallImages{this};
  Property<&TCustomListView::GetSelected, &TCustomListView::SetSelected> Selected{this};
  Property<&TCustomListView::GetItemIndex, &TCustomListView::SetItemIndex> ItemIndex{this};
  Property<&TCustomListView::GetItemFocused, &TCustomListView::SetItemFocused> ItemFocused{this};
  Property<&TCustomListView::GetTopItem> TopItem{this};
  Property<&TCustomListView::GetCanvas> Canvas{this};
  TLVSelectItemEvent OnSelectItem;
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVColumnClickEvent OnColumnClick;

  // The item at a client point, or null.
  TListItem* GetItemAt(int X, int Y) const;
  // What lies at a client point: htOnItem with htOnStateIcon, htOnIcon or htOnLabel on an
  // item's parts (htOnItem alone on the rest of its row), htNowhere on the blank area, htAbove
  // or htBelow outside the items' rows, htToLeft or htToRight beside the client area.
  THitTests GetHitTestInfoAt(int X, int Y) const;
  // The height of an item's row: the font's line with a margin, at least a picture's height.
  int itemHeight() const;
  // The height of the header (0 when it is not shown).
  int headerHeight() const;
  // Items that fit in the rows below the header.
  int visibleRowCount() const;
  // The width of the vertical scroll bar (0 while every item fits) and of the items' rows beside it.
  int scrollBarWidth() const;
  int itemsWidth() const;
  // The scroll bar's track and its thumb (empty while every item fits).
  TRect scrollTrack() const;
  TRect scrollThumb() const;
  // Left edge and width of a column in client coordinates (after the view's scrolling).
  int columnLeft(int Index) const;
  int columnWidth(int Index) const;
  TListViewHeader* header() const { return header_; }
  void Clear() { items_->Clear(); }
  int NonClientWidth() const override;
  void Dispatch(TMessage& Message) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumn;
  friend class TListColumns;
  friend class TListViewHeader;
  // The item's face: the default drawing after OnCustomDrawItem.
  virtual void DrawItem(TListItem* Item, const TRect& Rect, TCustomDrawState State);
  LRESULT DialogCode() const override { return DLGC_WANTARROWS; }
  void NativeKeyDown(WORD& Key, TShiftState Shift) override;
  bool TakesFocusOnClick() const override { return true; }
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  void PaintWindow(HDC DC) override;
  void selectByUser(TListItem* item);
  void changeSelection(TListItem* item, bool byUser);
  void setTopIndex(int index);
  void updateHeader();
  void itemsChanged();
  void forgetItem(TListItem* item);
  TListItems* items_;
  TListColumns* columns_;
  TListViewHeader* header_;
  TCanvas* canvas_;
  TViewStyle viewStyle_ = vsIcon;
  bool readOnly_ = false, rowSelect_ = false, columnClick_ = true, showColumnHeaders_ = true;
  bool hideSelection_ = true;
  TBorderStyle borderStyle_ = bsSingle;
  TCustomImageList* stateImages_ = nullptr;
  TCustomImageList* smallImages_ = nullptr;
  TListItem* selected_ = nullptr;
  TListItem* focused_ = nullptr;
  int topIndex_ = 0;
  int thumbGrip_ = -1;  // while the thumb is dragged: the pointer's distance from its top
};

class TListView : public TCustomListView {
 public:
  explicit TListView(TComponent* AOwner) : TCustomListView(AOwner) {}
};
