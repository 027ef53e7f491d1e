/*
 * Gives TSizeForm its behaviour: once built it asks the application for the insert mode, it
 * applies the look hook before showing, it clamps frame drags to the minimum client size, and it
 * keeps the shared formSizing flag in step with the move and size loop. trySetActiveControl moves
 * the focus only to a target that could take it.
 */
#include "common/controls/form_bases.h"

#include <TypInfo.hpp>

#include "common/controls/insert_mode.h"
#include "common/controls/panels.h"

// One flag for all forms: every TSizeForm's WndProc sets and clears it.
bool formSizing = false;
MX_LookHook lookHook = nullptr;
MX_LookValues lookDefaults;

TSizeForm::TSizeForm() : TMXForm(nullptr), look_(lookDefaults) {}

TSizeForm::~TSizeForm() {
  if (panel_) panel_->Free();
}

void TSizeForm::AfterConstruction() {
  TMsg msg{};
  msg.hwnd = Application->Handle;
  msg.message = kInsertModeQuery;
  msg.wParam = 0;
  // lParam 1 stays the answer when no handler changes it, so the form defaults to insert mode.
  msg.lParam = 1;
  if (Application->OnMessage) {
    bool handled = false;
    Application->OnMessage(msg, handled);
  }
  setInsertMode(msg.lParam != 0);
  TMXForm::AfterConstruction();
}

void TSizeForm::CreateWnd() { TMXForm::CreateWnd(); }

void TSizeForm::DoShow() {
  updateLook();
  TMXForm::DoShow();
}

void TSizeForm::updateLook() { updateLookOf(this); }

void TSizeForm::updateLookOf(TControl* control) {
  if (lookHook) lookHook(control, true, look_.font1, look_.font2, look_.color1, look_.color2);
}

void TSizeForm::setInsertMode(bool insert) { setInsertModeAll(this, insert); }

void TSizeForm::applyMinimumSize(WPARAM edge, RECT* r) {
  if (!r) return;
  RECT need{0, 0, minClientWidth, minClientHeight};
  AdjustWindowRectEx(&need, static_cast<DWORD>(GetWindowLongW(Handle, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongW(Handle, GWL_EXSTYLE)));
  // The outer size the minimum client area needs once the frame and caption of the window's
  // current styles are added.
  LONG w = need.right - need.left, h = need.bottom - need.top;
  // When the window is too narrow, the dragged edge moves: a drag on a left edge keeps the right
  // side fixed, and any other drag keeps the left side.
  if (r->right - r->left < w) {
    if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
      r->left = r->right - w;
    else
      r->right = r->left + w;
  }
  if (r->bottom - r->top < h) {
    if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
      r->top = r->bottom - h;
    else
      r->bottom = r->top + h;
  }
}

void TSizeForm::WndProc(TMessage& m) {
  if (m.Msg == WM_ENTERSIZEMOVE) formSizing = true;
  if (m.Msg == WM_EXITSIZEMOVE) formSizing = false;
  switch (m.Msg) {
    case WM_ERASEBKGND:
      // Reporting the background as already erased means it is never painted over.
      m.Result = 1;
      return;
    case WM_SIZING:
      applyMinimumSize(m.WParam, reinterpret_cast<RECT*>(m.LParam));
      m.Result = TRUE;
      return;
    default:
      TMXForm::WndProc(m);
  }
}

void trySetActiveControl(TControl* control, TWinControl* target) {
  if (!control || !target) return;
  TCustomForm* form = GetParentForm(target);
  // A hidden or disabled control anywhere from the target up to its form ends the attempt before
  // the focus is touched.
  for (TControl* c = target; c && c != form; c = c->Parent)
    if (!c->Visible || !c->Enabled) return;
  TCustomForm* of = GetParentForm(control);
  if (!of) return;
  try {
    of->ActiveControl = target;
  } catch (const EInvalidOperation&) {
  }
}

namespace {
const TPublished<TMXForm, TForm> kMXForm(u"TMXForm", {});
const TPublished<TSizeForm, TMXForm> kSizeForm(u"TSizeForm", {});
}  // namespace
