// The common library's dialog bases: TMXForm, a plain form, and TSizeForm, a form that keeps a
// minimum size while its frame is dragged, never erases its background, tells the library's
// controls when a window is moved or sized, and takes the application's insert mode.
#pragma once
#include <Forms.hpp>

class MX_Panel;

// True from WM_ENTERSIZEMOVE to WM_EXITSIZEMOVE of any TSizeForm.
extern bool formSizing;

// Restyles a control with the library's look values; set by nobody in this system.
typedef void (*MX_LookHook)(TControl* control, bool flag, TFont* font1, TFont* font2, TColor color1,
                            TColor color2);
struct MX_LookValues {
  TFont* font1 = nullptr;
  TFont* font2 = nullptr;
  TColor color1 = 0;
  TColor color2 = 0;
};
extern MX_LookHook lookHook;
extern MX_LookValues lookDefaults;

// The message a TSizeForm sends to the application's OnMessage to ask for the insert mode.
constexpr UINT kInsertModeQuery = 5028;

class TMXForm : public TForm {
 public:
  explicit TMXForm(TComponent* AOwner) : TForm(AOwner) {}
};

class TSizeForm : public TMXForm {
 public:
  // Without an owner: whoever makes the form frees it.
  TSizeForm();
  ~TSizeForm() override;
  // Asks the application for the insert mode (message 5028 to OnMessage, lParam 1 unless the
  // handler changes it), applies it, then the inherited step.
  void AfterConstruction() override;
  void WndProc(TMessage& Message) override;

  virtual void updateLook();
  virtual void updateLookOf(TControl* control);
  virtual void setInsertMode(bool insert);

  int minClientWidth = 0;
  int minClientHeight = 0;

 protected:
  void DoShow() override;
  void CreateWnd() override;
  // WM_SIZING: keeps the window at least as large as the minimum client size needs.
  void applyMinimumSize(WPARAM edge, RECT* rect);

  MX_LookValues look_;
  MX_Panel* panel_ = nullptr;
};

// When the target and each of its parents up to its form are visible and enabled, makes it the
// active control of the form of `control`; an invalid-operation error is swallowed.
void trySetActiveControl(TControl* control, TWinControl* target);
