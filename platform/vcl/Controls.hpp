// Controls subset: TControl, TWinControl, TCustomControl, TGraphicControl and the types around
// them. Headless: a window handle is a number of the Win32 stand-in, every control paints through
// TCanvas, and input arrives as messages through the one queue (vclsim.h types and clicks).
#pragma once
#include <functional>
#include <vector>

#include <Classes.hpp>
#include <Graphics.hpp>
#include <Messages.hpp>
#include <SysUtils.hpp>
#include <Types.hpp>
#include <windows.h>

// --- control messages ---
#define CM_BASE 0xB000
#define CM_ACTIVATE (CM_BASE + 0)
#define CM_DEACTIVATE (CM_BASE + 1)
#define CM_CANCELMODE (CM_BASE + 4)
#define CM_DIALOGKEY (CM_BASE + 5)
#define CM_DIALOGCHAR (CM_BASE + 6)
#define CM_FOCUSCHANGED (CM_BASE + 7)
#define CM_PARENTFONTCHANGED (CM_BASE + 8)
#define CM_PARENTCOLORCHANGED (CM_BASE + 9)
#define CM_VISIBLECHANGED (CM_BASE + 11)
#define CM_ENABLEDCHANGED (CM_BASE + 12)
#define CM_COLORCHANGED (CM_BASE + 13)
#define CM_FONTCHANGED (CM_BASE + 14)
#define CM_CURSORCHANGED (CM_BASE + 15)
#define CM_TEXTCHANGED (CM_BASE + 18)
#define CM_MOUSEENTER (CM_BASE + 19)
#define CM_MOUSELEAVE (CM_BASE + 20)
#define CM_BUTTONPRESSED (CM_BASE + 24)
#define CM_SHOWINGCHANGED (CM_BASE + 25)
#define CM_ENTER (CM_BASE + 26)
#define CM_EXIT (CM_BASE + 27)
#define CM_WANTSPECIALKEY (CM_BASE + 30)
#define CM_RELEASE (CM_BASE + 33)
#define CM_SHOWHINTCHANGED (CM_BASE + 34)
#define CM_TABSTOPCHANGED (CM_BASE + 40)
#define CM_CHILDKEY (CM_BASE + 46)
#define CM_HINTSHOW (CM_BASE + 48)
#define CM_RECREATEWND (CM_BASE + 51)
#define CM_INVALIDATE (CM_BASE + 52)
#define CM_BORDERCHANGED (CM_BASE + 59)
#define CM_MOUSEWHEEL (CM_BASE + 67)
// WM_NCPAINT's lParam when wParam is the device context to draw the frame on (a window painted
// into a DC, as PaintTo does); any other WM_NCPAINT means "the frame is to be drawn again".
// NOTE: differs from Windows, where wParam is the region to update and the frame is drawn on
// GetWindowDC.
constexpr LPARAM kNcPaintOnDC = 0x4E43;
#define CN_BASE 0xBC00
#define CN_COMMAND (CN_BASE + WM_COMMAND)
#define CN_KEYDOWN (CN_BASE + WM_KEYDOWN)
#define CN_KEYUP (CN_BASE + WM_KEYUP)
#define CN_CHAR (CN_BASE + WM_CHAR)
#define CN_SYSKEYDOWN (CN_BASE + WM_SYSKEYDOWN)
#define CN_SYSCHAR (CN_BASE + WM_SYSCHAR)


class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;
class TBasicAction;
class TCustomImageList;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
typedef Set<TAnchorKind, akLeft, akBottom> TAnchors;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateEnum { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
typedef Set<TShiftStateEnum, ssShift, ssDouble> TShiftState;
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
typedef TBorderStyle TFormBorderStyle;
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TOwnerDrawStateEnum { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight, odInactive,
                           odNoAccel, odNoFocusRect, odReserved1, odReserved2, odComboBoxEdit };
typedef Set<TOwnerDrawStateEnum, odSelected, odComboBoxEdit> TOwnerDrawState;

enum TControlStateEnum { csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
                         csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking };
typedef Set<TControlStateEnum, csLButtonDown, csDocking> TControlState;
enum TControlStyleEnum { csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
                         csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
                         csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector, csActionClient,
                         csMenuEvents, csNeedsBorderPaint, csParentBackground };
typedef Set<TControlStyleEnum, csAcceptsControls, csParentBackground> TControlStyle;

typedef int TCursor;
enum : int {
  crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6, crSizeNS = -7,
  crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11, crDrag = -12, crNoDrop = -13,
  crHSplit = -14, crVSplit = -15, crNo = -18, crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22
};

typedef int TModalResult;
enum : int { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY, mrIgnore = IDIGNORE,
             mrYes = IDYES, mrNo = IDNO, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11 };

typedef std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)> TKeyEvent;
typedef std::function<void(TObject* Sender, char16_t& Key)> TKeyPressEvent;
typedef std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> TMouseEvent;
typedef std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)> TMouseMoveEvent;
typedef std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, const TPoint& MousePos, bool& Handled)>
    TMouseWheelEvent;
typedef std::function<void(TObject* Sender, const TPoint& MousePos, bool& Handled)> TContextPopupEvent;

// The shift state of a key message's time (Shift, Ctrl, Alt from the keyboard state).
TShiftState KeyDataToShiftState(LPARAM KeyData);
TShiftState KeyboardStateToShiftState();
// MK_ key flags of a mouse message to a shift state.
TShiftState KeysToShiftState(WPARAM Keys);

// The thumb's position in a WM_HSCROLL or WM_VSCROLL message of SB_THUMBTRACK or
// SB_THUMBPOSITION for the window's bar `Bar` (SB_HORZ, SB_VERT). The message carries only the
// low 16 bits; during a drag the bar's track position holds all 32, and it is taken when its low
// bits are those the message carries. A message a program sent with a position of its own (other
// low bits) gives that position: a signed 16-bit number on a bar whose range starts below 0, an
// unsigned one on the others.
int ScrollThumbPosition(HWND Handle, int Bar, WPARAM WParam);

// Minimum and maximum sizes; 0 means no limit.
class TSizeConstraints : public TPersistent {
 public:
  explicit TSizeConstraints(TControl* Control) : control_(Control) {}
  int GetMinWidth() const { return minW_; }
  void SetMinWidth(int v);
  int GetMinHeight() const { return minH_; }
  void SetMinHeight(int v);
  int GetMaxWidth() const { return maxW_; }
  void SetMaxWidth(int v);
  int GetMaxHeight() const { return maxH_; }
  void SetMaxHeight(int v);
  Property<&TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth> MinWidth{this};
  Property<&TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight> MinHeight{this};
  Property<&TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth> MaxWidth{this};
  Property<&TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight> MaxHeight{this};
  TNotifyEvent OnChange;

 private:
  void changed();
  TControl* control_;
  int minW_ = 0, minH_ = 0, maxW_ = 0, maxH_ = 0;
};

// The link between a control (or menu item) and its action: the action's state is copied to the
// client whenever it changes, and the client's click executes the action.
class TBasicActionLink : public TObject {
 public:
  virtual ~TBasicActionLink() override;
  TBasicAction* Action() const { return action_; }
  void SetAction(TBasicAction* a);
  // Copies the action's state into the client.
  virtual void Changed() {}
  virtual bool Execute();

 protected:
  TBasicAction* action_ = nullptr;
};

// --- TControl --------------------------------------------------------------------------------
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // geometry
  int GetLeft() const { return left_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  int GetTop() const { return top_; }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  int GetWidth() const { return width_; }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  int GetHeight() const { return height_; }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect GetBoundsRect() const { return TRect(left_, top_, left_ + width_, top_ + height_); }
  void SetBoundsRect(TRect r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect GetClientRect() const;
  int GetClientWidth() const { return GetClientRect().Width(); }
  void SetClientWidth(int v);
  int GetClientHeight() const { return GetClientRect().Height(); }
  void SetClientHeight(int v);
  // The client area's top-left corner in screen coordinates.
  virtual TPoint GetClientOrigin() const;
  TPoint ClientToScreen(const TPoint& p) const;
  TPoint ScreenToClient(const TPoint& p) const;
  // The control's place in its parent's client area, for any ancestor (a null ancestor: screen).
  TPoint ClientToParent(const TPoint& p, TWinControl* AParent = nullptr) const;

  TAlign GetAlign() const { return align_; }
  void SetAlign(TAlign v);
  TAnchors GetAnchors() const { return anchors_; }
  void SetAnchors(TAnchors v);
  TSizeConstraints* GetConstraints() const { return constraints_; }
  bool GetAutoSize() const { return autoSize_; }
  virtual void SetAutoSize(bool v);

  // tree
  TWinControl* GetParent() const { return parent_; }
  virtual void SetParent(TWinControl* AParent);
  bool HasParent() const { return parent_ != nullptr; }

  // state
  bool GetVisible() const { return visible_; }
  void SetVisible(bool v);
  virtual bool GetEnabled() const { return enabled_; }
  virtual void SetEnabled(bool v);
  // Visible and every parent visible (and, for a top-level form, shown).
  bool IsShowing() const;
  UnicodeString GetText() const { return GetTextValue(); }
  void SetText(UnicodeString v);
  TColor GetColor() const { return color_; }
  virtual void SetColor(TColor v);
  bool GetParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TFont* GetFont() const { return font_; }
  void SetFont(TFont* v) { font_->Assign(v); }
  bool GetParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  UnicodeString GetHint() const { return hint_; }
  void SetHint(UnicodeString v) { hint_ = v; }
  bool GetShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  bool GetParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v) { parentShowHint_ = v; }
  TPopupMenu* GetPopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* v);
  TCursor GetCursor() const { return cursor_; }
  void SetCursor(TCursor v);
  TControlState GetControlState() const { return controlState_; }
  void SetControlState(TControlState v) { controlState_ = v; }
  TControlStyle GetControlStyle() const { return controlStyle_; }
  void SetControlStyle(TControlStyle v) { controlStyle_ = v; }
  TBiDiMode GetBiDiMode() const { return bidi_; }
  void SetBiDiMode(TBiDiMode v) { bidi_ = v; }
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* v);
  bool GetMouseCapture() const;
  void SetMouseCapture(bool v);
  // Whether the mouse is over the control (between CM_MOUSEENTER and CM_MOUSELEAVE).
  bool GetMouseInClient() const { return mouseInClient_; }

  Property<&TControl::GetLeft, &TControl::SetLeft> Left{this};
  Property<&TControl::GetTop, &TControl::SetTop> Top{this};
  Property<&TControl::GetWidth, &TControl::SetWidth> Width{this};
  Property<&TControl::GetHeight, &TControl::SetHeight> Height{this};
  Property<&TControl::GetBoundsRect, &TControl::SetBoundsRect> BoundsRect{this};
  Property<&TControl::GetClientRect> ClientRect{this};
  Property<&TControl::GetClientWidth, &TControl::SetClientWidth> ClientWidth{this};
  Property<&TControl::GetClientHeight, &TControl::SetClientHeight> ClientHeight{this};
  Property<&TControl::GetClientOrigin> ClientOrigin{this};
  Property<&TControl::GetAlign, &TControl::SetAlign> Align{this};
  Property<&TControl::GetAnchors, &TControl::SetAnchors> Anchors{this};
  Property<&TControl::GetConstraints> Constraints{this};
  Property<&TControl::GetAutoSize, &TControl::SetAutoSize> AutoSize{this};
  Property<&TControl::GetParent, &TControl::SetParent> Parent{this};
  Property<&TControl::GetVisible, &TControl::SetVisible> Visible{this};
  Property<&TControl::GetEnabled, &TControl::SetEnabled> Enabled{this};
  Property<&TControl::GetText, &TControl::SetText> Caption{this};
  Property<&TControl::GetText, &TControl::SetText> Text{this};
  Property<&TControl::GetColor, &TControl::SetColor> Color{this};
  Property<&TControl::GetParentColor, &TControl::SetParentColor> ParentColor{this};
  Property<&TControl::GetFont, &TControl::SetFont> Font{this};
  Property<&TControl::GetParentFont, &TControl::SetParentFont> ParentFont{this};
  Property<&TControl::GetHint, &TControl::SetHint> Hint{this};
  Property<&TControl::GetShowHint, &TControl::SetShowHint> ShowHint{this};
  Property<&TControl::GetParentShowHint, &TControl::SetParentShowHint> ParentShowHint{this};
  Property<&TControl::GetPopupMenu, &TControl::SetPopupMenu> PopupMenu{this};
  Property<&TControl::GetCursor, &TControl::SetCursor> Cursor{this};
  Property<&TControl::GetControlState, &TControl::SetControlState> ControlState{this};
  Property<&TControl::GetControlStyle, &TControl::SetControlStyle> ControlStyle{this};
  Property<&TControl::GetBiDiMode, &TControl::SetBiDiMode> BiDiMode{this};
  Property<&TControl::GetAction, &TControl::SetAction> Action{this};
  Property<&TControl::GetMouseCapture, &TControl::SetMouseCapture> MouseCapture{this};

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  TContextPopupEvent OnContextPopup;

  // messages: Perform sends to this control's window procedure at once.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  virtual void WndProc(TMessage& Message);
  // The handling of each message this library knows; DefaultHandler for the rest.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);

  // painting
  virtual void Invalidate();
  void InvalidateRect(const TRect& r);
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }

  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  void BringToFront();
  void SendToBack();
  virtual void Click();
  virtual void DblClick();
  // Text layout flags adjusted for right-to-left reading (DT_RIGHT/DT_LEFT swapped, DT_RTLREADING).
  int DrawTextBiDiModeFlags(int Flags) const;
  bool UseRightToLeftAlignment() const { return bidi_ == bdRightToLeft; }
  bool UseRightToLeftReading() const { return bidi_ != bdLeftToRight; }
  bool IsRightToLeft() const { return bidi_ != bdLeftToRight; }
  // The resize handling: OnResize.
  virtual void Resize();
  // Sizes the control to its contents when AutoSize is on (CanAutoSize answers the size).
  virtual void AdjustSize();
  virtual bool CanAutoSize(int& NewWidth, int& NewHeight);
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Streaming: a control read as a child of a windowed control goes into it.
  void SetParentComponent(TComponent* Value) override;
  // Whether the control is a window (TWinControl) rather than drawn on its parent.
  virtual bool IsWindowed() const { return false; }
  // The form the control is on, or null.
  TCustomForm* GetParentFormOf(bool TopForm = true) const;

 protected:
  virtual UnicodeString GetTextValue() const { return text_; }
  virtual void SetTextValue(const UnicodeString& v);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos);
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  virtual void ConstrainedResize(int& MinWidth, int& MinHeight, int& MaxWidth, int& MaxHeight);
  // The parent's font or colour changed: copies it when ParentFont/ParentColor is on.
  void parentFontChanged();
  void parentColorChanged();
  void fontChanged(TObject*);
  void requestAlign();
  void updateAnchorRules();
  void applyAnchors(int parentWidth, int parentHeight);
  void mouseMessage(TMessage& m);
  void contextPopup(const TPoint& screen, bool keyboard);
  void sendCancelMode();

  friend class TWinControl;
  friend class TCustomForm;
  friend class TControlActionLink;
  friend struct vclsim_access;

  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TWinControl* parent_ = nullptr;
  TAlign align_ = alNone;
  TAnchors anchors_{akLeft, akTop};
  // anchor rules: the distances kept from the parent's right and bottom edges
  int anchorRight_ = 0, anchorBottom_ = 0, anchorParentW_ = -1, anchorParentH_ = -1;
  TSizeConstraints* constraints_;
  bool autoSize_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  UnicodeString text_;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  TFont* font_;
  bool parentFont_ = true;
  UnicodeString hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TPopupMenu* popupMenu_ = nullptr;
  TCursor cursor_ = crDefault;
  TControlState controlState_;
  TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TBiDiMode bidi_ = bdLeftToRight;
  TBasicActionLink* actionLink_ = nullptr;
  bool mouseInClient_ = false;
  bool inSetBounds_ = false;
};

// --- TWinControl -----------------------------------------------------------------------------
struct TCreateParams {
  UnicodeString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // handle: allocated when first needed (and for every control of a form whose handle is made)
  HWND GetHandle() const;
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { GetHandle(); }
  Property<&TWinControl::GetHandle> Handle{this};
  // The control of a window handle this library made, or null.
  static TWinControl* FindControl(HWND hwnd);

  int GetControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* GetControl(int Index) const;
  Property<&TWinControl::GetControlCount> ControlCount{this};
  IndexedProperty<&TWinControl::GetControl> Controls{this};
  bool GetTabStop() const { return tabStop_; }
  void SetTabStop(bool v);
  int GetTabOrder() const;
  void SetTabOrder(int v);
  bool GetCtl3D() const { return ctl3D_; }
  void SetCtl3D(bool v) { ctl3D_ = v; parentCtl3D_ = false; Invalidate(); }
  bool GetParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool v) { parentCtl3D_ = v; }
  int GetBorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  bool GetDoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool v) { doubleBuffered_ = v; }
  bool GetShowing() const { return IsShowing(); }
  Property<&TWinControl::GetTabStop, &TWinControl::SetTabStop> TabStop{this};
  Property<&TWinControl::GetTabOrder, &TWinControl::SetTabOrder> TabOrder{this};
  Property<&TWinControl::GetCtl3D, &TWinControl::SetCtl3D> Ctl3D{this};
  Property<&TWinControl::GetParentCtl3D, &TWinControl::SetParentCtl3D> ParentCtl3D{this};
  Property<&TWinControl::GetBorderWidth, &TWinControl::SetBorderWidth> BorderWidth{this};
  Property<&TWinControl::GetDoubleBuffered, &TWinControl::SetDoubleBuffered> DoubleBuffered{this};
  Property<&TWinControl::GetShowing> Showing{this};
  // A window of another library that this control without a Parent lives in (a form embedded
  // in the host's window, or owned by it); the handle is made again when it changes.
  HWND GetParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND v);
  Property<&TWinControl::GetParentWindow, &TWinControl::SetParentWindow> ParentWindow{this};

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetParent(TWinControl* AParent) override;
  TRect GetClientRect() const override;
  TPoint GetClientOrigin() const override;
  bool IsWindowed() const override { return true; }
  // The width of the window's frame on each side (its non-client area): the client area lies
  // that far inside the window. 0 for a control without a frame of its own.
  virtual int NonClientWidth() const { return 0; }

  // focus
  // Visible and enabled up to its form.
  virtual bool CanFocus() const;
  bool Focused() const;
  // Through the form's FocusControl; EInvalidOperation when the control cannot take the focus or
  // its form cannot be focused.
  virtual void SetFocus();
  // The focusable children in tab order, nested containers included (depth first).
  void GetTabOrderList(std::vector<TWinControl*>& List);
  // The next (or previous) control of the tab order after CurControl, wrapping around; only
  // tab stops when CheckTabStop; only this control's direct children when not CheckParent.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  bool ContainsControl(const TControl* Control) const;
  // The visible (and enabled unless AllowDisabled) child at a client point, topmost first.
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);

  // alignment
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();
  void Realign();
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect);
  // The area the anchors of the children keep their distances to (a scrolled form's whole range).
  virtual TRect anchorRect() const { return GetClientRect(); }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // Sends the message to every child's window procedure until one answers non-zero.
  void Broadcast(TMessage& Message);
  // Streaming: the child controls that Root owns, in z-order.
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
  // After reading: the alignment held back while the children were read.
  void Loaded() override;

  // painting
  // Paints the control and its children into the device context with the control's top-left
  // corner at (X, Y): WM_ERASEBKGND, WM_PAINT with the DC, then the child windows.
  void PaintTo(HDC DC, int X, int Y);
  void PaintTo(TCanvas* Canvas, int X, int Y) { PaintTo(Canvas->Handle, X, Y); }
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void RecreateWnd();

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

 protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateHandle();
  virtual void DestroyHandle();
  virtual void DestroyWnd();
  virtual void DoEnter();
  virtual void DoExit();
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char16_t& Key);
  // The control's own drawing (a native control's face); TCustomControl paints its Canvas here.
  virtual void PaintWindow(HDC DC);
  // WM_PAINT with a DC: PaintWindow, then the graphic children.
  void PaintHandler(HDC DC, const TRect* Update);
  void PaintControls(HDC DC, TControl* First);
  // WM_ERASEBKGND: fills the client area with Color.
  virtual void EraseBackground(HDC DC);
  // What a native control answers WM_GETDLGCODE with.
  virtual LRESULT DialogCode() const { return 0; }
  // The native control's own handling of a key, a character or a click, after the library's.
  virtual void NativeKeyDown(WORD& /*Key*/, TShiftState /*Shift*/) {}
  virtual void NativeChar(char16_t& /*Key*/) {}
  // Whether a press of the left button gives the control the focus (native edits and buttons).
  virtual bool TakesFocusOnClick() const { return false; }

  void removeFocus(bool removing);
  bool DoKeyEvent(TMessage& m, void (TWinControl::*handler)(WORD&, TShiftState));
  bool DoKeyDown(TMessage& m);
  bool DoKeyPress(TMessage& m);
  bool DoKeyUp(TMessage& m);
  bool isMenuKey(TMessage& m);
  void cnKeyDown(TMessage& m);
  void paintMessage(TMessage& m);
  void createChildHandles();
  void alignChildren();
  void sizeChanged(int oldW, int oldH);
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

  friend class TControl;
  friend class TCustomForm;
  friend struct vclsim_access;

  HWND handle_ = nullptr;
  HWND parentWindow_ = nullptr;
  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabList_;
  bool tabStop_ = false;
  bool ctl3D_ = true;
  bool parentCtl3D_ = true;
  int borderWidth_ = 0;
  bool doubleBuffered_ = false;
  int alignDisabled_ = 0;
  bool alignPending_ = false;
  bool aligning_ = false;
};

// A window control that paints itself on its Canvas (Paint).
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* GetCanvas() const { return canvas_; }
  Property<&TCustomControl::GetCanvas> Canvas{this};

 protected:
  virtual void Paint();
  void PaintWindow(HDC DC) override;
  TCanvas* canvas_;
};

// A control drawn on its parent's window: no handle, no focus.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* GetCanvas() const { return canvas_; }
  Property<&TGraphicControl::GetCanvas> Canvas{this};
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Paint();
  TCanvas* canvas_;
};

// The top-most form of a control (TopForm) or the nearest one.
TCustomForm* GetParentForm(const TControl* Control, bool TopForm = true);
// GetParentForm that raises EInvalidOperation when the control is on no form.
TCustomForm* ValidParentForm(const TControl* Control, bool TopForm = true);
// The control under the mouse's last position (vclsim moves it), or null.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
// The control that captured the mouse (a graphic control pressed with csCaptureMouse), or null.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
