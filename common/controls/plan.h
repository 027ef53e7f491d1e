// MX::TPlan, the schedule chart: on the left a grid of columns with one row per shown node of a
// tree, on the right a time chart with the works of each row (bars, milestones, summary bars),
// links between work ends, date labels and a marked day range under a two-band time scale. The
// control owns no schedule data: each rebuild (setRootNode) asks the owner, through events, which
// nodes are shown, which works each row has and which links exist; every change the user makes
// leaves as an event for the owner to apply.
#pragma once
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <Classes.hpp>
#include <Controls.hpp>
#include <ExtCtrls.hpp>
#include <Graphics.hpp>
#include <ImgList.hpp>
#include <Menus.hpp>
#include <ComCtrls.hpp>
#include <StdCtrls.hpp>

#include "common/base/cmpt_common.h"
#include "common/base/tree.h"

// A tree node with an integer key that identifies it across rebuilds.
class Smp_Node_Ex : public Smp_Node {
 public:
  int key = 0;
  // Unique to this node object: a node made later at a freed node's address has another one.
  std::uint64_t life() const { return life_; }

 private:
  std::uint64_t life_ = nextLife();
  static std::uint64_t nextLife();
};

namespace MX {

class TPlan;
class TColumns;
class TRows;
class TRow;

enum TOption { opDrawWorks, opDrawLinks };
typedef Set<TOption, opDrawWorks, opDrawLinks> TOptions;
enum TEditorType { etNone, etText, etMultiLine, etNumber, etDateTime, etBool };
enum TLinkType { ltStart, ltStop };

struct TEditorValue {
  TEditorType kind = etNone;
  UnicodeString text;
  int number = 0;
  double date = 0;
  bool checked = false;
  // By kind: texts, numbers, dates or checks; values of other kinds always differ.
  bool differs(const TEditorValue& other) const;
};

class TColumn : public TCollectionItem {
 public:
  explicit TColumn(TCollection* Collection);
  UnicodeString GetCaption() const { return caption_; }
  void SetCaption(const UnicodeString& v);
  UnicodeString GetMask() const { return mask_; }
  void SetMask(const UnicodeString& v);
  int GetWidth() const { return width_; }
  void SetWidth(int v);
  bool GetDrawTree() const { return drawTree_; }
  void SetDrawTree(bool v);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool v);
  TEditorType GetEditor() const { return editor_; }
  void SetEditor(TEditorType v) { editor_ = v; }
  UnicodeString GetDisplayName() const override { return caption_; }
  // Copies another column's settings (the collection's Assign makes one item per source column).
  void Assign(TPersistent* Source) override;

  Property<&TColumn::GetCaption, &TColumn::SetCaption> Caption{this};
  Property<&TColumn::GetMask, &TColumn::SetMask> Mask{this};
  Property<&TColumn::GetWidth, &TColumn::SetWidth> Width{this};
  Property<&TColumn::GetDrawTree, &TColumn::SetDrawTree> DrawTree{this};
  Property<&TColumn::GetVisible, &TColumn::SetVisible> Visible{this};
  Property<&TColumn::GetEditor, &TColumn::SetEditor> Editor{this};
  int LinkedColumn = -1;  // kept for the owner
  int left = 0;           // left edge within the grid
  int fixedWidth = 0;     // 0: the width follows the caption and the mask

  TColumns* columns() const;
  // The next visible column after this one; the previous one down to index 0, or down to the
  // first navigable column.
  TColumn* nextVisible() const;
  TColumn* prevVisible(bool navigable) const;

 private:
  void autoWidth();
  UnicodeString caption_, mask_;
  int width_ = 0;
  bool drawTree_ = false, visible_ = true;
  TEditorType editor_ = etNone;
};

class TColumns : public TOwnedCollection {
 public:
  static constexpr int headerHeight = 50;
  static constexpr int minWidth = 15;
  static constexpr int firstNavigable = 1;

  explicit TColumns(TPlan* plan);
  TColumn* Add() { return static_cast<TColumn*>(TOwnedCollection::Add()); }
  TColumn* column(int index) const { return static_cast<TColumn*>(GetItem(index)); }
  TPlan* plan() const { return plan_; }
  int totalWidth = 0;  // the visible columns' widths: the grid's width

  TColumn* firstVisible(bool navigable) const;
  TColumn* lastVisible(bool navigable) const;
  // The column manager (the column chooser dialog) over these columns; true when it ended with OK.
  bool showColumnDialog();
  // Twelve bytes per column identifier (index, width, visibility), under the user's key.
  void saveLayout(const UnicodeString& name);
  // Reads a value written by saveLayout; false (and nothing changed) when it is missing or damaged.
  bool loadLayout(const UnicodeString& name);
  // The value saveLayout writes.
  std::vector<std::uint8_t> layoutBytes() const;
  bool applyLayoutBytes(const std::vector<std::uint8_t>& bytes);

 protected:
  void Update(TCollectionItem* Item) override;
  // A column leaving the collection is forgotten by the plan (selection, hint, editor, drag).
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override;

 private:
  TPlan* plan_;
};

struct TWork {
  int start = 0, end = 0;  // days; end == start: a milestone, drawn one day wide
  TColor color = 0x1FFFFFFF;  // 0x1FFFFFFF: none
  std::uint8_t kind = 0;   // 0 ordinary, 1 summary
  TRow* row = nullptr;
  int key = 0;
  int earliestStart = 0;  // 0: none
  int deadline = 0;       // 0: none
  bool critical = false;
  bool isMilestone() const { return end == start; }
  // Ends before it starts: such a work spans no day and is not drawn.
  bool isInverted() const { return end < start; }
};
constexpr TColor kNoColor = 0x1FFFFFFF;

class TRow {
 public:
  TRow(TRows* owner, Smp_Node_Ex* node, int index)
      : node(node), nodeLife(node ? node->life() : 0), owner(owner), index(index) {}
  Smp_Node_Ex* node;
  // Taken while the node lived: the row's node is known again without reading a freed node.
  std::uint64_t nodeLife;
  TRows* owner;
  std::vector<TWork> works;
  int index;
  int top() const;
  bool visible() const;
};

// A scroll range: first and last visible index, on a Windows scroll bar.
class TScrollRange {
 public:
  TScrollRange(TPlan* plan, int bar) : plan(plan), bar(bar) {}
  virtual ~TScrollRange() = default;
  virtual void update() = 0;
  virtual int minimum() const = 0;
  virtual int maximum() const = 0;
  virtual void setMinimum(int v) = 0;
  virtual void setMaximum(int v) = 0;
  virtual void setPosition(int p) = 0;
  // A scroll-bar code (SB_LINEUP ... SB_BOTTOM) with its thumb position.
  void scroll(int code, int pos);
  void refreshBar();

  int first = 0, last = 0;
  TPlan* plan;
  int bar;
  bool barShown = false;
  int step = 1;  // for the days also the days per scale unit
};

class TRowRange : public TScrollRange {
 public:
  TRowRange(TPlan* plan, TRows* rows) : TScrollRange(plan, SB_VERT), rows(rows) {}
  void update() override;
  int minimum() const override { return 0; }
  int maximum() const override;
  void setMinimum(int) override {}
  void setMaximum(int) override {}
  void setPosition(int p) override;
  TRows* rows;
};

class TDays : public TScrollRange {
 public:
  explicit TDays(TPlan* plan) : TScrollRange(plan, SB_HORZ) {}
  void update() override;
  int minimum() const override { return minDay; }
  int maximum() const override { return maxDay; }
  void setMinimum(int v) override;
  void setMaximum(int v) override;
  void setPosition(int p) override;
  // The days a range reaches: the ints less a margin, so the few days painting looks past an
  // end stay ints too.
  static constexpr int dayBound = INT_MAX - 128;
  // The widest a scale unit is drawn: a week of such units stays within the 27 bits of drawing
  // coordinates.
  static constexpr int pixelsBound = 1 << 24;
  int pixelsPerUnit = 19;
  int chartMargin = 20;
  int minDay = 0, maxDay = 0;
  int scaleKind = 1;  // 1 days, 2 weeks, 3 months
};

class TRows {
 public:
  explicit TRows(TPlan* plan) : range(plan, this) {}
  ~TRows() { clear(); }
  TRow* addRow(Smp_Node_Ex* node);
  void clear();
  int count() const { return static_cast<int>(rows.size()); }
  TRow* at(int i) const { return i >= 0 && i < count() ? rows[static_cast<std::size_t>(i)] : nullptr; }
  std::vector<TRow*> rows;
  TRowRange range;
  int rowHeight = 24;
  int cellMargin = 4;
  std::unordered_map<Smp_Node_Ex*, int> nodes;
};

struct TLinkEnd {
  TLinkType type = ltStop;
  int day = 0;
  int row = -1;  // -1: the row is not shown
  TWork* work = nullptr;
};

struct TLink {
  TLinkEnd first, second;
  int lag = 0;
  TColor color = clBlack;
  bool highlighted = false;
  bool error = false;
  TPlan* plan = nullptr;
  bool sameRowBracket = false;
  bool critical = false;
  bool markNonWorkingDays = false;
};
typedef std::vector<TLink*> TLinks;

struct TLinkButton {
  TRect rect;
  TLink* link = nullptr;
};
class TLinkButtons {
 public:
  std::vector<TLinkButton> buttons;
  // The link of the first rectangle holding the point (left and top in, right and bottom out).
  TLink* hitTest(int x, int y) const;
};

struct TDateLabel {
  TColor color = clBlack;
  TDateTime date = 0;
};
typedef std::vector<TDateLabel> TDateLabels;

// Option bits of a cell.
enum TCellOption : std::uint16_t {
  coText = 1 << 0, coFill = 1 << 1, coCustomBackground = 1 << 2, coFrame = 1 << 3, coHeader = 1 << 5,
  coFocused = 1 << 6, coSelected = 1 << 7, coReadOnly = 1 << 8
};

struct TCell : TEditorValue {
  TColumn* column = nullptr;
  TRow* row = nullptr;
  TRect rect;
  TColor textColor = 0;
  TColor background = clWhite;
  UINT textFormat = 0;
  TFontStyles fontStyle;
  std::uint16_t options = coText | coFill | coFrame;
};

class THint : public THintWindow {
 public:
  explicit THint(TComponent* AOwner);
 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

// A rectangular clip region selected into a DC for the guard's life.
class TClipRect {
 public:
  TClipRect(HDC dc, const TRect& r);
  ~TClipRect();
  void set(const TRect& r);
 private:
  HDC dc_;
  HRGN rgn_ = nullptr;
};

typedef std::function<void(TObject*, TCell&)> TCellSetDataEvent;
typedef std::function<void(TObject*, TRow*)> TGetWorksEvent;
typedef std::function<void(TObject*, TLinks&)> TGetLinksEvent;
typedef std::function<void(TObject*, Smp_Node_Ex*, bool&)> TGetNodeVisibleEvent;
typedef std::function<void(TObject*, TWork*, TLinkType, TWork*, TLinkType)> TSetLinkEvent;
typedef std::function<void(TObject*, TWork*, int)> TMoveWorkEvent;
typedef std::function<bool(TObject*, TWork*)> TSelectWorkEvent;
typedef std::function<bool(TObject*, TRow*, TColumn*)> TSelectCellEvent;
typedef std::function<bool(TObject*, int)> TWorkingDayEvent;
typedef std::function<void(TObject*, Smp_Node_Ex*)> TTreeSignEvent;
typedef std::function<bool(TObject*, TRow*, TColumn*, const TEditorValue&)> TEditorExit;
typedef std::function<void(TObject*, TCanvas*, const TRect&, const TCell&)> TDrawBackgroundEvent;

// Drag states.
enum TDragState : std::uint8_t { dsNone, dsLink, dsMove, dsColumnResize, dsColumnMove, dsDayHover, dsPanning };
// Hit of a work edge.
enum TEdgeHit { ehNone, ehStart, ehEnd, ehInside };
enum TEdgeMode { emAll, emSelected, emLinkTarget };

class TPlan : public TCustomControl {
 public:
  explicit TPlan(TComponent* AOwner);
  ~TPlan() override;

  MX_Colors* GetColors() const { return colors_.get(); }
  void SetColors(MX_Colors* v);
  TColumns* GetColumns() const { return columns_.get(); }
  void SetColumns(TColumns* v);
  TOptions GetOptions() const { return options_; }
  void SetOptions(TOptions v);
  TPopupMenu* getPopup(int i) const { return popups_[i]; }
  void setPopup(int i, TPopupMenu* m);
  TCustomImageList* GetImages() const { return images_; }
  void SetImages(TCustomImageList* v);
  TCustomImageList* GetCheckImages() const { return checkImages_; }
  void SetCheckImages(TCustomImageList* v);
  int getImageIndex(int i) const { return imageIndexes_[i]; }
  void setImageIndex(int i, int v);

  Property<&TPlan::GetColors, &TPlan::SetColors> Colors{this};
  Property<&TPlan::GetColumns, &TPlan::SetColumns> Columns{this};
  Property<&TPlan::GetOptions, &TPlan::SetOptions> Options{this};
  Property<&TPlan::GetImages, &TPlan::SetImages> Images{this};
  Property<&TPlan::GetCheckImages, &TPlan::SetCheckImages> CheckImages{this};
  enum { PopupWorkIndex, PopupLinkIndex, PopupPlanIndex, PopupDaysIndex, PopupGridIndex };
  enum { LinkImageIndex, PinImageIndex, CheckedImageIndex, UnCheckedImageIndex, DeadlineImageIndex };

  TCellSetDataEvent OnCellSetData;
  TGetWorksEvent OnGetWorks;
  TGetLinksEvent OnGetLinks;
  TGetNodeVisibleEvent OnGetNodeVisible;
  TSetLinkEvent OnSetLink;
  TMoveWorkEvent OnMoveWork;
  TSelectWorkEvent OnSelectWork;
  TSelectCellEvent OnSelectCell;
  TWorkingDayEvent OnWorkingDay;
  TTreeSignEvent OnTreeSign;
  TEditorExit OnEditorExit;
  TDrawBackgroundEvent OnDrawBackground;

  // --- the owner's settings ---
  TDateTime startDate = 0;  // day 0; 0: none
  bool numberedScale = true;
  int markFirst = 5, markLast = 15;
  TColor markColor = 0x4FD091;
  bool markShown = false;
  TDateLabels dateLabels;
  bool readOnly = false;
  UnicodeString layoutName;  // the column layout is saved under it at destruction
  void setScale(int kind, int daysPerUnit, int pixelsPerUnit);
  void setDayRange(int minDay, int maxDay);

  // --- rows and selection ---
  void setRootNode(Smp_Node_Ex* node);
  Smp_Node_Ex* rootNode() const { return firstNode_; }
  bool selectCell(TRow* row, TColumn* column);
  bool selectWork(TWork* work);
  TRow* selectedRow() const { return selRow_; }
  TColumn* selectedColumn() const { return selColumn_; }
  TWork* selectedWork() const { return selWork_; }
  TRows& rows() { return *rows_; }
  TDays& days() { return *days_; }
  TLinks& links() { return links_; }
  TLinkButtons& linkButtons() { return linkButtons_; }

  // --- days and the calendar ---
  bool isWorkingDay(int day) const;
  int dayOfWeek(int day) const;  // 0 Monday .. 6 Sunday
  bool endsWeek(int day) const;
  bool endsMonth(int day) const;
  bool endsQuarter(int day) const;
  // The first week, month or quarter end from `day` on, or noDay when there is none; the last
  // month or quarter end up to `day`, or -noDay.
  static constexpr long long noDay = 1LL << 62;
  long long nextWeekEnd(long long day) const;
  long long nextMonthEnd(long long day, bool quarter) const;
  long long prevMonthEnd(long long day, bool quarter) const;
  // The last day up to `limit` that dayToX puts on the same pixel column as `day`.
  long long lastDayAtX(long long day, long long limit) const;

  // --- coordinates (client pixels) ---
  int gridWidth() const { return columns_->totalWidth; }
  // Wide enough for any day plus any lag or offset: far days are clamped, never overflow.
  int dayToX(long long day) const;
  int xToDay(long long x) const;
  int rowToY(int index) const;
  int yToRowIndex(int y) const;
  TRow* rowAt(int y) const;
  TColumn* columnAt(int x) const;
  // The bar of a work moved by offset days: left, top, right, bottom.
  TRect workRect(const TWork& w, int offset = 0) const;
  bool workInView(const TWork& w) const;
  void invalidateRow(const TRow* row, bool chartOnly);
  void invalidateRect(const TRect& r);

  // --- painting ---
  void paintBitmap();
  void drawCell(TCell& cell);
  TCell makeCell(TRow* row, TColumn* column) const;
  TBitmap* bitmap() const { return bitmap_.get(); }
  bool dirty = true;
  UnicodeString dayNameLabel(int d) const;
  UnicodeString weekLabel(int d) const;
  UnicodeString weekOfYearLabel(int d) const;
  UnicodeString monthLabel(int d) const;
  UnicodeString quarterLabel(int d) const;
  UnicodeString dayNumberLabel(int d) const;

  // --- the user's side ---
  TEdgeHit workEdgeAt(TRow* row, int x, TEdgeMode mode, TWork** work = nullptr) const;
  TWork* workAt(TRow* row, int x) const;
  void startEditor(TRow* row, TColumn* column, WORD key);
  void finishEditor(bool accept);
  TWinControl* activeEditor() const { return editor_; }
  void showPopup(int index, int x, int y, bool withPin);
  void showCellHint(TColumn* column, TRow* row);
  void hideCellHint();
  THint* hintWindow() const { return hint_; }
  bool hintShown() const;
  TDragState dragState() const { return drag_.state; }
  int planMenuDay = -1;
  bool pinShown = false;
  TLink* clickedLink = nullptr;
  TTimer* autoScrollTimer() const { return timer_; }
  // The column-manager button of the first visible column's header.
  TRect columnButtonRect() const;
  bool columnButtonPressed = false;
  int moveOffset() const { return drag_.offset; }
  UnicodeString calloutText() const { return drag_.calloutText; }

  void WndProc(TMessage& Message) override;

 protected:
  void Paint() override;
  void Resize() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;

 private:
  friend class TRowRange;
  friend class TDays;
  friend class TColumns;
  void colorsChanged(TObject*);
  void highlightLinks();
  void paintHeader(TCanvas* c);
  void paintRows(TCanvas* c, int& lastTop);
  void paintChart(TCanvas* c, int bottom);
  void paintDayScale(TCanvas* c, int bottom);
  void paintScaleGround(TCanvas* c, int bottom);
  void paintWeekScale(TCanvas* c, int bottom);
  void paintMonthScale(TCanvas* c, int bottom);
  void paintCallout(TCanvas* c);
  void paintWorks(TCanvas* c);
  void paintWork(TCanvas* c, const TWork& w);
  void paintLinks(TCanvas* c);
  void paintLink(TCanvas* c, TLink& l);
  void paintDragFeedback(TCanvas* c);
  void labelIn(TCanvas* c, const TRect& r, const UnicodeString& text);
  int nodeIndent(const TRow* row) const;
  int baseLevel() const;
  void scrollRowsBy(int delta);
  void autoScroll(bool rowsRange, int direction, int speed);
  void stopAutoScroll();
  void timerTick(TObject*);
  void editorKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void editorKeyPress(TObject* Sender, char16_t& Key);
  void selectRowKeepingColumn(int index);
  // The row's first work that is drawn (not one that ends before it starts), or none.
  TWork* firstShownWork(TRow* row) const;
  void clearWorkSelection();
  // What finds a row's node again after a rebuild: the node itself, with the life it had when
  // its row was made (a new node at a freed node's address is another), or its key when not 0.
  struct TNodeMemory {
    const Smp_Node_Ex* node = nullptr;
    std::uint64_t life = 0;
    int key = 0;
    bool finds(const Smp_Node_Ex* ex) const { return (node && ex == node && ex->life() == life) || (key != 0 && ex->key == key); }
  };
  TNodeMemory remember(const TRow* row) const;
  // The first row whose node the memory finds; used when a handler rebuilt the rows.
  TRow* rowOf(const TNodeMemory& m) const;
  // Hides the editor control without an event; the plan takes the focus when the editor had it.
  void closeEditor();
  // Called while the item leaves its collection, when its column part may be gone already:
  // pointers are compared, never followed.
  void columnGone(const TCollectionItem* item);
  // The calendar date of start date + day, or false when it is no date of the years 1 to 9999.
  bool calendarDate(double day, unsigned short& y, unsigned short& m, unsigned short& d) const;

  std::unique_ptr<MX_Colors> colors_;
  std::unique_ptr<TColumns> columns_;
  TOptions options_{opDrawWorks, opDrawLinks};
  TPopupMenu* popups_[5] = {};
  TCustomImageList* images_ = nullptr;
  TCustomImageList* checkImages_ = nullptr;
  int imageIndexes_[5] = {-1, -1, -1, -1, -1};
  Smp_Node_Ex* firstNode_ = nullptr;
  std::unique_ptr<TRows> rows_;
  std::unique_ptr<TDays> days_;
  TLinks links_;
  TLinkButtons linkButtons_;
  TRow* selRow_ = nullptr;
  // Taken when a row is selected: the owner may free the old nodes before the next rebuild.
  int selNodeKey_ = 0;
  int selWorkKey_ = 0;
  TColumn* selColumn_ = nullptr;
  TWork* selWork_ = nullptr;
  TColor headerHi_ = 0, headerLo_ = 0, darkLine_ = 0, lightLine_ = 0;
  std::unique_ptr<TBitmap> bitmap_;
  bool paintLock_ = false;
  THint* hint_ = nullptr;
  TRow* hintRow_ = nullptr;
  TColumn* hintColumn_ = nullptr;
  int clientW_ = 0, clientH_ = 0;

  // editors
  TEdit* textEdit_ = nullptr;
  TEdit* numberEdit_ = nullptr;
  TDateTimePicker* datePicker_ = nullptr;
  TWinControl* editor_ = nullptr;
  TRow* editorRow_ = nullptr;  // the cell the editor was opened for
  TColumn* editorColumn_ = nullptr;
  TEditorValue editorValue_;
  // Counts rebuilds, so that a caller sees a handler rebuilding the rows under it.
  int rebuilds_ = 0;

  struct Drag {
    TDragState state = dsNone;
    TPoint press, last;
    int edge = 0;  // 0 start, 1 end
    int startRow = 0, startDay = 0, curRow = 0, curDay = 0;
    bool snapped = false;
    long long grab = 0;  // the press's distance from the bar's start
    int pressToStart = 0, offset = 0;
    TColumn* column = nullptr;
    int lineX = 0, grabOffset = 0;
    TColumn* target = nullptr;
    int markerX = 0;
    int hoverDay = 0;
    UnicodeString calloutText;
    TColor calloutColor = clWhite;
    int panFirst = 0, panX = 0;
  } drag_;
  bool headerPressed_ = false;
  TTimer* timer_ = nullptr;
  int timerCode_ = 0;
  bool timerRows_ = false;
};

}  // namespace MX
