// Forms subset: TCustomForm/TForm with focus, shortcuts, modal loops and the form surface,
// TApplication with its message loop, TScreen.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include <Controls.hpp>

class TCustomActionList;
class TBitmap;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
typedef Set<TBorderIcon, biSystemMenu, biHelp> TBorderIcons;
enum TFormStateEnum { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
typedef Set<TFormStateEnum, fsCreating, fsActivated> TFormState;

typedef std::function<void(TObject* Sender, TCloseAction& Action)> TCloseEvent;
typedef std::function<void(TObject* Sender, bool& CanClose)> TCloseQueryEvent;
typedef std::function<void(TMsg& Msg, bool& Handled)> TMessageEvent;
typedef std::function<void(TWMKey& Msg, bool& Handled)> TShortCutEvent;
typedef std::function<void(TObject* Sender, bool& Done)> TIdleEvent;

class TCustomForm;

// A scroll bar of a form: shown while Range exceeds the client in its direction; Position is the
// scrolled-away part, which the form's controls move by.
class TControlScrollBar {
 public:
  TControlScrollBar(TCustomForm* form, bool vertical) : form_(form), vertical_(vertical) {}
  int GetRange() const { return range_; }
  void SetRange(int v);
  int GetPosition() const { return position_; }
  void SetPosition(int v);
  int GetIncrement() const { return increment_; }
  void SetIncrement(int v) { increment_ = std::max(1, v); }
  bool IsScrollBarVisible() const;
  // The track's colour; clNone (the default) draws the platform's. The grids on the form take it.
  TColor GetColor() const { return color_; }
  void SetColor(TColor v);
  // The track and thumb a bar of the colour is drawn in.
  static void paintColours(TColor color, TColor& track, TColor& thumb);
  Property<&TControlScrollBar::GetColor, &TControlScrollBar::SetColor> Color{this};
  Property<&TControlScrollBar::GetRange, &TControlScrollBar::SetRange> Range{this};
  Property<&TControlScrollBar::GetPosition, &TControlScrollBar::SetPosition> Position{this};
  Property<&TControlScrollBar::GetIncrement, &TControlScrollBar::SetIncrement> Increment{this};

 private:
  friend class TCustomForm;
  TCustomForm* form_;
  bool vertical_;
  int range_ = 0, position_ = 0, increment_ = 8;
  TColor color_ = clNone;
};

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  // Streaming: the child controls, then (for the root) the owned components that are neither
  // controls nor menu items (image lists, menus).
  void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;

  TWinControl* GetActiveControl() const { return activeControl_; }
  // EInvalidOperation "Cannot focus a disabled or invisible window" for a control of another
  // form or one that cannot take the focus; when the form is active the control gets the focus.
  void SetActiveControl(TWinControl* Control);
  TModalResult GetModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle v);
  TBorderIcons GetBorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons v) { borderIcons_ = v; }
  TFormStyle GetFormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle v) { formStyle_ = v; }
  TPosition GetPosition() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  TWindowState GetWindowState() const { return windowState_; }
  void SetWindowState(TWindowState v);
  bool GetKeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  bool GetActive() const { return active_; }
  TFormState GetFormState() const { return formState_; }
  TRect GetClientRect() const override;
  TControlScrollBar* GetHorzScrollBar() { return &horzScrollBar_; }
  TControlScrollBar* GetVertScrollBar() { return &vertScrollBar_; }
  Property<&TCustomForm::GetHorzScrollBar> HorzScrollBar{this};
  Property<&TCustomForm::GetVertScrollBar> VertScrollBar{this};
  // Draws the shown scroll bars beside the client, whose top left is at x, y on the DC, and the
  // corner between two of them.
  void paintScrollBars(HDC DC, int x, int y);
  // Scrolls the form so that the control, one of its children, is in view: all of it when it
  // fits the client, else its top left.
  void ScrollInView(TControl* AControl);
  Property<&TCustomForm::GetActiveControl, &TCustomForm::SetActiveControl> ActiveControl{this};
  Property<&TCustomForm::GetModalResult, &TCustomForm::SetModalResult> ModalResult{this};
  Property<&TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle> BorderStyle{this};
  Property<&TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons> BorderIcons{this};
  Property<&TCustomForm::GetFormStyle, &TCustomForm::SetFormStyle> FormStyle{this};
  Property<&TCustomForm::GetPosition, &TCustomForm::SetPosition> Position{this};
  Property<&TCustomForm::GetWindowState, &TCustomForm::SetWindowState> WindowState{this};
  Property<&TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview> KeyPreview{this};
  Property<&TCustomForm::GetActive> Active{this};
  Property<&TCustomForm::GetFormState> FormState{this};

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

  // Shows the form and runs a nested message loop until ModalResult is set. A handler
  // registered for the form's class (vclsim::setModalHandler) drives it; without one, a scripted
  // answer of kind "modal." and the form's Name. Without either, or when the handler leaves it
  // unanswered, the answer is mrCancel (as the close box), and vclsim's modal notice says so.
  // EInvalidOperation for a form that is already visible or modal.
  virtual int ShowModal();
  // Takes the form's scripted answer: false when there is none. Its code is the modal result and
  // a text the row of the form's first grid; a text that is not a row number, or a row that the
  // grid does not have below its fixed rows, is refused (a notice), and the form is cancelled.
  bool answerScripted();
  void Show();
  void Hide();
  // Asks OnCloseQuery, then OnClose; a modal form gets mrCancel, another is hidden (or freed).
  void Close();
  // Frees the form once the messages queued before are served.
  void Release();
  bool CloseQuery();
  // Makes the control the active one and gives it the focus (activating the form if needed).
  void FocusControl(TWinControl* Control);
  void SetFocus() override;
  // Runs the exits and enters between the focused control and Control; false when a handler
  // moved the focus elsewhere meanwhile.
  bool SetFocusedControl(TWinControl* Control);
  void DefocusControl(TWinControl* Control, bool Removing);
  // Runs every action's OnUpdate (the idle pass).
  void UpdateActions();
  // The shortcut dispatch: OnShortCut, then the form's own action lists (not those of embedded
  // forms), then the main menu. True when the key was taken.
  virtual bool IsShortCut(TMessage& Message);
  void AddActionList(TCustomActionList* List);
  void RemoveActionList(TCustomActionList* List);
  // The surface that stands for the screen under this top-level form (client area).
  HDC surfaceDC();
  TBitmap* GetSurface() const { return surface_.get(); }
  void KeyDown(WORD& Key, TShiftState Shift) override { TWinControl::KeyDown(Key, Shift); }
  void KeyUp(WORD& Key, TShiftState Shift) override { TWinControl::KeyUp(Key, Shift); }
  void KeyPress(char16_t& Key) override { TWinControl::KeyPress(Key); }
  void Dispatch(TMessage& Message) override;
  bool IsWindowed() const override { return true; }
  TPoint GetClientOrigin() const override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) override;
  TRect anchorRect() const override;
  void AdjustClientRect(TRect& Rect) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  virtual void Activate();
  virtual void Deactivate();
  void PaintWindow(HDC DC) override;
  // The frame around the client area of a top-level form, by border style.
  TRect frameMetrics() const;
  void setActive(bool v);
  void setWindowFocus();
  void showingChanged();
  // Shows the window in the state of WindowState: maximized fills the work area, normal after
  // maximized or minimized goes back to the normal placement.
  void applyWindowState();
  void centre();
  // Which scroll bars the ranges ask for at the form's size.
  void scrollBarsShown(bool& horz, bool& vert) const;
  // Moves the positions to x, y (kept within the ranges) and the controls with them.
  void scrollTo(int x, int y);
  void scrollMessage(TControlScrollBar& bar, int code);
  // Gives the window's bars the ranges, pages and positions, so that a drag of a thumb has all
  // their bits (see ScrollThumbPosition).
  void publishScrollBars();

  friend class TApplication;
  friend class TControlScrollBar;
  friend struct vclsim_access;

  TWinControl* activeControl_ = nullptr;
  TWinControl* focusedControl_ = nullptr;
  int focusCount_ = 0;
  TModalResult modalResult_ = mrNone;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  bool keyPreview_ = false;
  bool active_ = false;
  bool constructed_ = false;
  TFormState formState_;
  std::vector<TCustomActionList*> actionLists_;
  std::unique_ptr<TBitmap> surface_;
  TControlScrollBar horzScrollBar_{this, false};
  TControlScrollBar vertScrollBar_{this, true};
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The application object: the message loop, the idle pass and the hook of all messages.
class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  HWND GetHandle() const { return handle_; }
  TCustomForm* GetMainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm* f) { mainForm_ = f; }
  UnicodeString GetTitle() const { return title_; }
  void SetTitle(UnicodeString v) { title_ = v; }
  bool GetTerminated() const { return terminated_; }
  bool GetShowHint() const { return showHint_; }
  void SetShowHint(bool v) { showHint_ = v; }
  UnicodeString GetHint() const { return hint_; }
  void SetHint(UnicodeString v) { hint_ = v; }
  Property<&TApplication::GetHandle> Handle{this};
  Property<&TApplication::GetMainForm> MainForm{this};
  Property<&TApplication::GetTitle, &TApplication::SetTitle> Title{this};
  Property<&TApplication::GetTerminated> Terminated{this};
  Property<&TApplication::GetShowHint, &TApplication::SetShowHint> ShowHint{this};
  Property<&TApplication::GetHint, &TApplication::SetHint> Hint{this};

  // Sees every message taken from the queue first; Handled stops it there.
  TMessageEvent OnMessage;
  TIdleEvent OnIdle;
  TNotifyEvent OnHint;

  // Serves every queued message (posted, then paints, then due timers) until the queue is
  // empty; never waits.
  void ProcessMessages();
  // Serves one message; false when there was none (then the idle pass runs).
  bool HandleMessage();
  // The idle pass: OnIdle and every visible form's UpdateActions.
  void Idle();
  void Terminate() { terminated_ = true; }
  void CancelHint() {}
  // Hands the message to OnMessage, to the shortcut and dialog-key chain, then to the window.
  bool ProcessMessage(TMsg& Msg);

 private:
  bool isKeyMsg(TMsg& msg);
  static LRESULT CALLBACK appWndProc(HWND, UINT, WPARAM, LPARAM);
  HWND handle_ = nullptr;
  TCustomForm* mainForm_ = nullptr;
  UnicodeString title_;
  UnicodeString hint_;
  bool terminated_ = false;
  bool showHint_ = true;
};

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* AOwner) : TComponent(AOwner) {}
  int GetWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
  int GetHeight() const { return GetSystemMetrics(SM_CYSCREEN); }
  int GetDesktopWidth() const { return GetSystemMetrics(SM_CXVIRTUALSCREEN); }
  int GetDesktopHeight() const { return GetSystemMetrics(SM_CYVIRTUALSCREEN); }
  int GetDesktopLeft() const { return GetSystemMetrics(SM_XVIRTUALSCREEN); }
  int GetDesktopTop() const { return GetSystemMetrics(SM_YVIRTUALSCREEN); }
  TRect GetDesktopRect() const { return TRect(GetDesktopLeft(), GetDesktopTop(), GetDesktopLeft() + GetDesktopWidth(), GetDesktopTop() + GetDesktopHeight()); }
  TRect GetWorkAreaRect() const { return TRect(0, 0, GetWidth(), GetHeight() - 40); }
  int GetPixelsPerInch() const { return 96; }
  TWinControl* GetActiveControl() const { return activeControl_; }
  TCustomForm* GetActiveCustomForm() const { return activeForm_; }
  TForm* GetActiveForm() const { return dynamic_cast<TForm*>(activeForm_); }
  int GetCustomFormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* GetCustomForm(int i) const { return forms_.at(static_cast<std::size_t>(i)); }
  int GetFormCount() const { return GetCustomFormCount(); }
  TCustomForm* GetForm(int i) const { return GetCustomForm(i); }
  TCursor GetCursor() const { return cursor_; }
  void SetCursor(TCursor v) { cursor_ = v; }
  Property<&TScreen::GetWidth> Width{this};
  Property<&TScreen::GetHeight> Height{this};
  Property<&TScreen::GetDesktopWidth> DesktopWidth{this};
  Property<&TScreen::GetDesktopHeight> DesktopHeight{this};
  Property<&TScreen::GetDesktopLeft> DesktopLeft{this};
  Property<&TScreen::GetDesktopTop> DesktopTop{this};
  Property<&TScreen::GetDesktopRect> DesktopRect{this};
  Property<&TScreen::GetWorkAreaRect> WorkAreaRect{this};
  Property<&TScreen::GetPixelsPerInch> PixelsPerInch{this};
  Property<&TScreen::GetActiveControl> ActiveControl{this};
  Property<&TScreen::GetActiveCustomForm> ActiveCustomForm{this};
  Property<&TScreen::GetActiveForm> ActiveForm{this};
  Property<&TScreen::GetCustomFormCount> CustomFormCount{this};
  IndexedProperty<&TScreen::GetCustomForm> CustomForms{this};
  Property<&TScreen::GetFormCount> FormCount{this};
  IndexedProperty<&TScreen::GetForm> Forms{this};
  Property<&TScreen::GetCursor, &TScreen::SetCursor> Cursor{this};

 private:
  friend class TCustomForm;
  friend class TApplication;
  friend struct vclsim_access;
  TWinControl* activeControl_ = nullptr;
  TCustomForm* activeForm_ = nullptr;
  TCursor cursor_ = crDefault;
  std::vector<TCustomForm*> forms_;
};

extern TApplication* Application;
extern TScreen* Screen;
