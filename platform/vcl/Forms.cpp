// TCustomForm, TApplication and TScreen.
#include "Forms.hpp"

#include <algorithm>
#include <cstdint>

#include <functional>
#include <optional>

#include <winsim.h>

#include "ActnList.hpp"
#include "Grids.hpp"
#include "vclsim.h"

// Created during static initialisation. Each TCustomForm constructor registers itself in Screen,
// and the destructor reads Application, so both must outlive every form.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

namespace {
const UnicodeString kCannotFocus = u"Cannot focus a disabled or invisible window";

// GetDC of a window in a form draws on the form's surface.
HBITMAP formSurface(HWND top) {
  // Only a window that belongs to a form gets a surface, and a form that is embedded in another
  // form draws on its top-level form's bitmap.
  auto* form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(top));
  if (!form || !form->surfaceDC()) return nullptr;
  return form->GetSurface()->Handle;
}
// Initialising this constant registers formSurface with winsim before any form exists.
[[maybe_unused]] const bool kSurfaceProviderSet = (winsim::setSurfaceProvider(&formSurface), true);
}  // namespace

// --- TCustomForm -----------------------------------------------------------------------------
TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  visible_ = false;
  color_ = clBtnFace;
  parentFont_ = false;
  left_ = 100;
  top_ = 100;
  width_ = 320;
  height_ = 240;
  // fsCreating is cleared in AfterConstruction, just before OnCreate runs.
  formState_ << fsCreating;
  controlStyle_ = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  // Forms are kept in creation order. The hide logic and ShowModal walk this list, and the
  // destructor removes the form from it.
  Screen->forms_.push_back(this);
}

TCustomForm::~TCustomForm() {
  auto& f = Screen->forms_;
  // The destructor clears Screen's and Application's references to this form so that none of them
  // points at a freed object.
  f.erase(std::remove(f.begin(), f.end(), this), f.end());
  if (Screen->activeForm_ == this) {
    Screen->activeForm_ = nullptr;
    Screen->activeControl_ = nullptr;
  }
  if (Application->GetMainForm() == this) Application->SetMainForm(nullptr);
  activeControl_ = nullptr;
  focusedControl_ = nullptr;
  actionLists_.clear();
  if (handle_) DestroyHandle();
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  // constructed_ lets showingChanged and ShowModal run AfterConstruction themselves when a form is
  // shown first, so OnCreate precedes OnShow.
  constructed_ = true;
  formState_ >> fsCreating;
  DoCreate();
}

void TCustomForm::BeforeDestruction() {
  DoDestroy();
  TWinControl::BeforeDestruction();
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  // Only a top-level form with a window gets the new styles. Its frame offsets are re-published
  // because the client size depends on the border.
  if (handle_ && !parent_) {
    TCreateParams p;
    CreateParams(p);
    SetWindowLongPtrW(handle_, GWL_STYLE, static_cast<LONG_PTR>(p.Style));
    SetWindowLongPtrW(handle_, GWL_EXSTYLE, static_cast<LONG_PTR>(p.ExStyle));
    winsim::setClientOffset(handle_, frameMetrics());
  }
  Realign();
}

void TCustomForm::SetWindowState(TWindowState v) {
  if (windowState_ == v) return;
  windowState_ = v;
  // A shown form changes at once, a hidden one when it is shown.
  if (!parent_ && handle_ && visible_) applyWindowState();
}

void TCustomForm::applyWindowState() {
  WINDOWPLACEMENT before{};
  before.length = sizeof before;
  // The placement is read before ShowWindow changes it, so a return to wsNormal can restore the
  // earlier normal bounds.
  GetWindowPlacement(handle_, &before);
  ShowWindow(handle_, windowState_ == wsMaximized   ? SW_SHOWMAXIMIZED
                      : windowState_ == wsMinimized ? SW_SHOWMINIMIZED
                                                    : SW_SHOWNORMAL);
  if (windowState_ == wsMaximized) {
    // Maximised fills the full screen width and the work area's height.
    SetBounds(0, 0, Screen->Width, Screen->WorkAreaRect.get().Height());
  } else if (windowState_ == wsNormal && before.showCmd != SW_SHOWNORMAL) {
    const RECT& r = before.rcNormalPosition;
    SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}

void TCustomForm::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  if (parent_) return;
  p.WndParent = nullptr;
  // Top-level forms never carry WS_CHILD or WS_VISIBLE from the base. Showing goes through
  // showingChanged instead.
  p.Style &= ~static_cast<DWORD>(WS_CHILD | WS_VISIBLE);
  p.ExStyle = 0;
  switch (borderStyle_) {
    case bsNone: p.Style |= WS_POPUP; break;
    case bsSingle: case bsToolWindow: p.Style |= WS_CAPTION | WS_BORDER | WS_SYSMENU; break;
    case bsSizeable: case bsSizeToolWin: p.Style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case bsDialog: p.Style |= WS_POPUP | WS_CAPTION | WS_DLGFRAME | WS_SYSMENU; p.ExStyle |= WS_EX_DLGMODALFRAME; break;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) p.ExStyle |= WS_EX_TOOLWINDOW;
  if (formStyle_ == fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
  // Embedded in a window of another library: a child of it with the frame of the border style.
  if (parentWindow_) {
    p.WndParent = parentWindow_;
    // An embedded form swaps the popup style for a child style but keeps its caption and frame
    // bits.
    p.Style = (p.Style & ~static_cast<DWORD>(WS_POPUP)) | WS_CHILD;
  }
}

TRect TCustomForm::frameMetrics() const {
  if (parent_) return TRect(0, 0, 0, 0);
  TCreateParams p;
  const_cast<TCustomForm*>(this)->CreateParams(p);
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, p.Style, FALSE, p.ExStyle);
  // AdjustWindowRectEx grows the empty rect outward, so left and top come back negative. A result
  // of (-8,-31,8,8) becomes a frame of 8 left, 31 top, 8 right and 8 bottom.
  return TRect(-r.left, -r.top, r.right, r.bottom);
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  if (!parent_) winsim::setClientOffset(handle_, frameMetrics());
  publishScrollBars();
}

TRect TCustomForm::GetClientRect() const {
  TRect f = frameMetrics();
  bool horz, vert;
  scrollBarsShown(horz, vert);
  // The client is the outer size minus the frame and any shown bar, never below 0.
  const int w = width_ - f.Left - f.Right - (vert ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  const int h = height_ - f.Top - f.Bottom - (horz ? GetSystemMetrics(SM_CYHSCROLL) : 0);
  return TRect(0, 0, std::max(0, w), std::max(0, h));
}

// --- scrolling -------------------------------------------------------------------------------
void TControlScrollBar::SetRange(int v) {
  // A negative range counts as 0. A new range can show or hide a bar, so the form realigns as well
  // as repaints.
  v = std::max(0, v);
  if (v == range_) return;
  range_ = v;
  form_->Realign();
  form_->Invalidate();
}

void TControlScrollBar::SetPosition(int v) {
  // Both axes go through scrollTo, which clamps the position and moves the controls.
  if (vertical_) form_->scrollTo(form_->horzScrollBar_.position_, v);
  else form_->scrollTo(v, form_->vertScrollBar_.position_);
}

void TControlScrollBar::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  form_->Invalidate();
  // The grids on the form draw their bars in its colours too.
  if (form_->HandleAllocated()) RedrawWindow(form_->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The thumb of a coloured track: lighter on a dark track, darker on a light one.
void TControlScrollBar::paintColours(TColor color, TColor& track, TColor& thumb) {
  if (color == clNone) {
    track = clBtnFace;
    thumb = clBtnShadow;
    return;
  }
  track = color;
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(track));
  // ColorToRGB packs red in the low byte and blue in the high byte.
  const int r = rgb & 0xFF, g = rgb >> 8 & 0xFF, b = rgb >> 16 & 0xFF;
  // The weighted sum is brightness scaled by 1000, so dark means below 128. White gives 255000 and
  // is light, so its thumb is 255*11/20 = 140 on each channel. Black is dark, so its thumb is 0 +
  // 255*11/20 = 140.
  const bool dark = r * 299 + g * 587 + b * 114 < 128000;
  auto shade = [dark](int v) { return dark ? v + (255 - v) * 11 / 20 : v * 11 / 20; };
  thumb = static_cast<TColor>(shade(r) | shade(g) << 8 | shade(b) << 16);
}

bool TControlScrollBar::IsScrollBarVisible() const {
  bool horz, vert;
  form_->scrollBarsShown(horz, vert);
  return vertical_ ? vert : horz;
}

void TCustomForm::scrollBarsShown(bool& horz, bool& vert) const {
  TRect f = frameMetrics();
  const int w = width_ - f.Left - f.Right, h = height_ - f.Top - f.Bottom;
  // Each bar can force the other. With a client 300 high, a 17-pixel bar and a vertical range of
  // 290, the vertical bar is first off. A horizontal bar then leaves only 283 pixels, so the
  // vertical bar turns on too.
  vert = vertScrollBar_.range_ > h;
  horz = horzScrollBar_.range_ > w - (vert ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  if (horz && !vert) vert = vertScrollBar_.range_ > h - GetSystemMetrics(SM_CYHSCROLL);
}

void TCustomForm::scrollTo(int x, int y) {
  TRect c = GetClientRect();
  // Positions stay within 0 and range minus the client size. A range of 1000 over a 300-pixel
  // client allows 0 to 700, and a range smaller than the client pins the position to 0.
  x = std::max(0, std::min(x, horzScrollBar_.range_ - c.Width()));
  y = std::max(0, std::min(y, vertScrollBar_.range_ - c.Height()));
  // dx and dy are how far the content moves: scrolling from 0 to 50 gives -50, so the controls
  // shift left.
  const int dx = horzScrollBar_.position_ - x, dy = vertScrollBar_.position_ - y;
  if (!dx && !dy) return;
  horzScrollBar_.position_ = x;
  vertScrollBar_.position_ = y;
  // The free controls move here, the aligned ones in the realign that follows.
  const bool wasAligning = aligning_;
  // aligning_ is raised while the free controls move. Realign runs afterwards only if no alignment
  // was already under way, which is the case when AlignControls calls this first.
  aligning_ = true;
  // The loop walks a copy of controls_, so a control added or removed by a move does not disturb
  // it.
  for (TControl* ctl : std::vector<TControl*>(controls_))
    if (ctl->align_ == alNone) ctl->SetBounds(ctl->left_ + dx, ctl->top_ + dy, ctl->width_, ctl->height_);
  aligning_ = wasAligning;
  if (!aligning_) Realign();
  publishScrollBars();
  Invalidate();
}

void TCustomForm::AdjustClientRect(TRect& Rect) {
  TWinControl::AdjustClientRect(Rect);
  // Children align against the whole scrollable area, offset by the positions. With range 1000,
  // position 200 and a client 300 wide, the rect spans -200 to 800.
  Rect = TRect(Rect.Left - horzScrollBar_.position_, Rect.Top - vertScrollBar_.position_,
               Rect.Left - horzScrollBar_.position_ + std::max(horzScrollBar_.range_, Rect.Width()),
               Rect.Top - vertScrollBar_.position_ + std::max(vertScrollBar_.range_, Rect.Height()));
}

TRect TCustomForm::anchorRect() const {
  TRect c = GetClientRect();
  // The area against which anchors are measured: the scrollable extent, shifted by the current
  // scroll positions.
  return TRect(-horzScrollBar_.position_, -vertScrollBar_.position_,
               std::max(horzScrollBar_.range_, c.Width()) - horzScrollBar_.position_,
               std::max(vertScrollBar_.range_, c.Height()) - vertScrollBar_.position_);
}

// A larger form leaves less to scroll: the positions stay within the ranges.
void TCustomForm::AlignControls(TControl* AControl, TRect& Rect) {
  scrollTo(horzScrollBar_.position_, vertScrollBar_.position_);
  Rect = GetClientRect();
  TWinControl::AlignControls(AControl, Rect);
  publishScrollBars();
}

void TCustomForm::publishScrollBars() {
  if (!handle_) return;
  const TRect c = GetClientRect();
  for (const TControlScrollBar* b : {&horzScrollBar_, &vertScrollBar_}) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The SCROLLINFO maximum is inclusive, so a range of 1000 gives 0..999. nPage is the visible
    // client size.
    si.nMax = std::max(0, b->range_ - 1);
    si.nPage = static_cast<UINT>(std::max(0, b->vertical_ ? c.Height() : c.Width()));
    si.nPos = b->position_;
    SetScrollInfo(handle_, b->vertical_ ? SB_VERT : SB_HORZ, &si, FALSE);
  }
}

bool TCustomForm::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  if (TWinControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // The vertical bar is preferred; the horizontal bar scrolls only when it alone is shown.
  TControlScrollBar& bar = vertScrollBar_.IsScrollBarVisible() ? vertScrollBar_ : horzScrollBar_;
  if (!bar.IsScrollBarVisible()) return false;
  // Three lines a notch, as the platform scrolls a window.
  bar.SetPosition(bar.position_ - WheelDelta * 3 * bar.increment_ / WHEEL_DELTA);
  return true;
}

void TCustomForm::scrollMessage(TControlScrollBar& bar, int code) {
  TRect c = GetClientRect();
  const int page = std::max(1, bar.vertical_ ? c.Height() : c.Width());
  switch (code) {
    case SB_LINEUP: bar.SetPosition(bar.position_ - bar.increment_); break;
    case SB_LINEDOWN: bar.SetPosition(bar.position_ + bar.increment_); break;
    case SB_PAGEUP: bar.SetPosition(bar.position_ - page); break;
    case SB_PAGEDOWN: bar.SetPosition(bar.position_ + page); break;
    case SB_TOP: bar.SetPosition(0); break;
    // Passing the full range works because scrollTo clamps it to range minus the page.
    case SB_BOTTOM: bar.SetPosition(bar.range_); break;
    default: break;
  }
}

void TCustomForm::ScrollInView(TControl* AControl) {
  if (!AControl || !AControl->parent_ || !ContainsControl(AControl)) return;
  const TPoint at = AControl->parent_->GetClientOrigin(), origin = GetClientOrigin();
  // r is the control's rectangle in this form's client coordinates, however deeply it is nested.
  TRect r(at.X + AControl->left_ - origin.X, at.Y + AControl->top_ - origin.Y, 0, 0);
  r.Right = r.Left + AControl->width_;
  r.Bottom = r.Top + AControl->height_;
  const TRect c = GetClientRect();
  int x = horzScrollBar_.position_, y = vertScrollBar_.position_;
  // Scrolls just far enough to show the far edge, but a control wider than the client is aligned
  // by its near edge instead.
  if (r.Left < 0) x += r.Left;
  else if (r.Right > c.Width()) x += std::min(r.Right, r.Left + c.Width()) - c.Width();
  if (r.Top < 0) y += r.Top;
  else if (r.Bottom > c.Height()) y += std::min(r.Bottom, r.Top + c.Height()) - c.Height();
  scrollTo(x, y);
}

// A track and a thumb beside the client, as the grids draw theirs: the platform's light track and
// darker thumb, or a track of the bar's colour with a thumb that stands out from it.
void TCustomForm::paintScrollBars(HDC dc, int x, int y) {
  bool horz, vert;
  scrollBarsShown(horz, vert);
  if (!horz && !vert) return;
  TRect client = GetClientRect();
  client.Offset(x, y);
  const int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
  TCanvas c;
  c.Handle = dc;
  c.Brush->Style = bsSolid;
  auto thumb = [](int length, int position, int range, int page, int& at, int& size) {
    // The thumb length is page/range of the bar and at least 8 pixels. A 200-pixel bar with page
    // 100 and range 400 gives size 50, and position 300 puts the thumb at 150.
    size = std::max(8, length * page / std::max(1, range));
    at = length * position / std::max(1, range);
  };
  int at, size;
  TColor track, knob;
  if (vert) {
    TRect bar(client.Right, client.Top, client.Right + sbw, client.Bottom);
    TControlScrollBar::paintColours(vertScrollBar_.color_, track, knob);
    c.Brush->Color = track;
    c.FillRect(bar);
    thumb(bar.Height(), vertScrollBar_.position_, vertScrollBar_.range_, client.Height(), at, size);
    c.Brush->Color = knob;
    // The thumb is inset 2 pixels across the bar and cut at the bar's end.
    c.FillRect(TRect(bar.Left + 2, bar.Top + at, bar.Right - 2, std::min(bar.Bottom, bar.Top + at + size)));
  }
  if (horz) {
    TRect bar(client.Left, client.Bottom, client.Right, client.Bottom + sbh);
    TControlScrollBar::paintColours(horzScrollBar_.color_, track, knob);
    c.Brush->Color = track;
    c.FillRect(bar);
    thumb(bar.Width(), horzScrollBar_.position_, horzScrollBar_.range_, client.Width(), at, size);
    c.Brush->Color = knob;
    c.FillRect(TRect(bar.Left + at, bar.Top + 2, std::min(bar.Right, bar.Left + at + size), bar.Bottom - 2));
  }
  if (horz && vert) {
    // The corner between the bars, in the vertical bar's track colour.
    TControlScrollBar::paintColours(vertScrollBar_.color_, track, knob);
    c.Brush->Color = track;
    c.FillRect(TRect(client.Right, client.Bottom, client.Right + sbw, client.Bottom + sbh));
  }
  // Detaching the handle leaves the caller's DC untouched when the canvas goes out of scope.
  c.Handle = nullptr;
}

TPoint TCustomForm::GetClientOrigin() const {
  if (parent_) return TWinControl::GetClientOrigin();
  TRect f = frameMetrics();
  // A top-level form's client origin is its outer position plus the frame's left and top
  // thickness.
  return TPoint(left_ + f.Left, top_ + f.Top);
}

HDC TCustomForm::surfaceDC() {
  if (parent_) {
    TCustomForm* top = GetParentForm(this);
    // Embedded forms share their top-level form's surface. A form with no such ancestor has none.
    return top && top != this ? top->surfaceDC() : nullptr;
  }
  TRect c = GetClientRect();
  if (!surface_) surface_ = std::make_unique<TBitmap>();
  // The bitmap follows the client size on every call, so a resized form draws on a matching
  // surface.
  if (surface_->Width != c.Width() || surface_->Height != c.Height()) surface_->SetSize(c.Width(), c.Height());
  return surface_->Canvas->Handle;
}

void TCustomForm::PaintWindow(HDC) {}

// Centres the form as its Position asks, then keeps it on the screen's work area: no larger
// than the work area and with its caption bar on it, as the platform places a window it opens
// (a remembered placement from a larger or another screen included).
void TCustomForm::centre() {
  TRect area(0, 0, Screen->Width, Screen->Height);
  TCustomForm* around = nullptr;
  if (position_ == poMainFormCenter) around = Application->GetMainForm();
  if (position_ == poOwnerFormCenter) around = dynamic_cast<TCustomForm*>(Owner.get());
  int x = left_, y = top_;
  // The reference form counts only when it is visible and is not this form. Otherwise centring
  // positions fall back to the screen, and any other position leaves an empty area and keeps Left
  // and Top.
  if (around && around != this && around->visible_) area = around->BoundsRect;
  else if (position_ == poMainFormCenter || position_ == poOwnerFormCenter || position_ == poScreenCenter ||
           position_ == poDesktopCenter)
    area = TRect(0, 0, Screen->Width, Screen->Height);
  else
    area = TRect();
  if (!area.IsEmpty()) {
    // On a 1920x1080 screen, a 320x240 form centred on the screen lands at x 800, y 420.
    x = area.Left + (area.Width() - width_) / 2;
    y = area.Top + (area.Height() - height_) / 2;
  }
  int w = width_, h = height_;
  // A form embedded in another library's window is its child; one merely owned by it (a dialog
  // of a plug-in) is a top-level window like any other.
  TCreateParams params;
  CreateParams(params);
  // Only a top-level window is clamped to the work area, since a child of another window is placed
  // in that window's coordinates.
  if (!parent_ && !(params.Style & WS_CHILD)) {
    const TRect work = Screen->WorkAreaRect;
    w = std::min(w, work.Width());
    h = std::min(h, work.Height());
    // The size is cut first, then the origin: a form at x 1800 and 320 wide on a 1920-wide work
    // area moves to 1600.
    x = std::max(work.Left, std::min(x, work.Right - w));
    y = std::max(work.Top, std::min(y, work.Bottom - h));
  }
  if (x != left_ || y != top_ || w != width_ || h != height_) SetBounds(x, y, w, h);
}

void TCustomForm::showingChanged() {
  // A form embedded in a control only raises its events, shows or hides its window, and gives up
  // focus when hidden.
  if (parent_) {
    if (visible_) DoShow(); else DoHide();
    if (handle_) ShowWindow(handle_, visible_ ? SW_SHOW : SW_HIDE);
    if (!visible_) removeFocus(false);
    return;
  }
  if (visible_) {
    if (!constructed_) AfterConstruction();
    HandleNeeded();
    // OnShow first, then the position: a form that sizes itself in OnShow is centred at the
    // size it shows with.
    formState_ << fsShowing;
    DoShow();
    formState_ >> fsShowing;
    centre();
    formState_ << fsVisible;
    applyWindowState();
    ::InvalidateRect(handle_, nullptr, TRUE);
    SetActiveWindow(handle_);
    vclsim::noticeShown(this);
  } else {
    DoHide();
    formState_ >> fsVisible;
    if (handle_) ShowWindow(handle_, SW_HIDE);
    if (active_ && handle_ && GetActiveWindow() == handle_) {
      TCustomForm* next = nullptr;
      // The latest-created visible top-level form with a window takes activation, because forms_
      // is kept in creation order.
      for (auto it = Screen->forms_.rbegin(); it != Screen->forms_.rend(); ++it)
        if (*it != this && (*it)->visible_ && !(*it)->parent_ && (*it)->handle_) {
          next = *it;
          break;
        }
      SetActiveWindow(next ? next->handle_ : nullptr);
      // Activation is dropped here if SetActiveWindow did not already deliver WM_ACTIVATE to this
      // form.
      if (active_) setActive(false);
    }
  }
}

void TCustomForm::setActive(bool v) {
  if (active_ == v) return;
  active_ = v;
  if (v) {
    Screen->activeForm_ = this;
    // On first activation, the first focusable control in tab order becomes the active control.
    if (!activeControl_) activeControl_ = FindNextControl(nullptr, true, true, false);
    setWindowFocus();
    Activate();
  } else {
    Deactivate();
  }
}

void TCustomForm::setWindowFocus() {
  if (activeControl_)
    ::SetFocus(activeControl_->GetHandle());
  else
    ::SetFocus(GetHandle());
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
  if (activeControl_ == Control) return;
  // While loading, CanFocus is not checked, so a design-time ActiveControl can be set before the
  // control is visible.
  if (Control && (Control == this || GetParentForm(Control) != this ||
                  !(ComponentState.get().Contains(csLoading) || Control->CanFocus())))
    throw EInvalidOperation(kCannotFocus);
  activeControl_ = Control;
  if (active_) setWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* Control) {
  bool wasActive = active_;
  SetActiveControl(Control);
  // An inactive form is also activated; an active form has already moved focus through
  // SetActiveControl.
  if (!wasActive) SetFocus();
}

void TCustomForm::SetFocus() {
  if (parent_) {
    TWinControl::SetFocus();
    return;
  }
  if (active_) return;
  // A top-level form activates its window; the WM_ACTIVATE that follows calls setActive.
  if (!(visible_ && enabled_)) throw EInvalidOperation(kCannotFocus);
  SetActiveWindow(GetHandle());
}

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
  // focusCount_ detects a nested focus change started by a CM_EXIT or CM_ENTER handler. When it
  // differs, this older change stops.
  int count = ++focusCount_;
  activeControl_ = Control != this ? Control : nullptr;
  Screen->activeControl_ = Control;
  Screen->activeForm_ = this;
  // csFocusing stops a recursive focus change to the same control.
  if (Control->controlState_.Contains(csFocusing)) return false;
  Control->controlState_ << csFocusing;
  auto done = [&](bool r) {
    Control->controlState_ >> csFocusing;
    return r;
  };
  if (!focusedControl_) focusedControl_ = this;
  if (focusedControl_ != Control) {
    // Leaves upward first: moving from Edit1 in Panel1 to Edit2 in Panel2 sends CM_EXIT to Edit1,
    // then to Panel1, and stops at the form that holds both.
    while (focusedControl_ && !focusedControl_->ContainsControl(Control)) {
      TWinControl* leaving = focusedControl_;
      focusedControl_ = focusedControl_->parent_;
      leaving->Perform(CM_EXIT, 0, 0);
      if (focusCount_ != count) return done(false);
    }
    // Then enters downward one level at a time, so Panel2 gets CM_ENTER before Edit2.
    while (focusedControl_ != Control) {
      TWinControl* entering = Control;
      while (entering->parent_ != focusedControl_) entering = entering->parent_;
      focusedControl_ = entering;
      entering->Perform(CM_ENTER, 0, 0);
      if (focusCount_ != count) return done(false);
    }
    // Each scrolling form that holds the control brings it into view, the innermost first.
    for (TWinControl* p = Control->parent_; p; p = p->parent_)
      if (auto* f = dynamic_cast<TCustomForm*>(p)) f->ScrollInView(Control);
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
  }
  return done(true);
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing) {
  // A control being removed that holds the focused control leaves focus tracking at its parent.
  if (Removing && focusedControl_ && Control->ContainsControl(focusedControl_)) focusedControl_ = Control->parent_;
  if (activeControl_ && Control->ContainsControl(activeControl_)) {
    // Removal, or an inactive form, clears the active control without further checks. Otherwise
    // SetActiveControl(nullptr) moves focus to the form's window.
    if (Removing || !active_) {
      activeControl_ = nullptr;
      if (active_ && handle_) ::SetFocus(handle_);
    } else {
      SetActiveControl(nullptr);
    }
  }
  if (Screen->activeControl_ && Control->ContainsControl(Screen->activeControl_) && Removing)
    Screen->activeControl_ = nullptr;
}

void TCustomForm::Show() {
  SetVisible(true);
  if (!parent_ && handle_ && !active_) SetActiveWindow(handle_);
}

void TCustomForm::Hide() { SetVisible(false); }

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  // A modal form only sets its result here; ShowModal's loop sees it and finishes the close.
  if (formState_.Contains(fsModal)) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // An OnClose handler can change the action: caHide hides the form, caFree releases it, and any
  // other value not listed leaves the form as it is.
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caHide) Hide();
  else if (action == caMinimize) windowState_ = wsMinimized;
  else if (action == caFree) Release();
}

// Posting defers Free until the current message handling returns; Dispatch frees the form on
// CM_RELEASE.
void TCustomForm::Release() { PostMessageW(GetHandle(), CM_RELEASE, 0, 0); }

// Without a handler, a scripted answer of kind "modal." and the form's Name: its code is the
// modal result, its text (digits only) the row of the form's first grid.
bool TCustomForm::answerScripted() {
  std::optional<winsim::Answer> a = winsim::takeAnswer("modal." + GetName().toUtf8());
  if (!a) return false;
  auto refuse = [&](const std::string& why) {
    modalResult_ = mrCancel;
    vclsim::noticeModal(this, vclsim::ModalNotice::AnswerRefused, why);
    return true;
  };
  if (!a->text.empty()) {
    const std::string text = winsim::utf16ToUtf8(a->text);
    // At most 9 digits, so std::stoi cannot overflow; "12a" or a 10-digit text is refused.
    if (a->text.size() > 9 || !std::all_of(a->text.begin(), a->text.end(), [](char16_t ch) { return ch >= u'0' && ch <= u'9'; }))
      return refuse("the answer's row \"" + text + "\" is not a row number");
    // Searches depth first in control order, so the first grid found wins.
    std::function<TCustomGrid*(TWinControl*)> findGrid = [&](TWinControl* c) -> TCustomGrid* {
      for (int i = 0; i < c->ControlCount; ++i) {
        TControl* child = c->Controls[i];
        if (auto* g = dynamic_cast<TCustomGrid*>(child)) return g;
        if (auto* w = dynamic_cast<TWinControl*>(child))
          if (TCustomGrid* g = findGrid(w)) return g;
      }
      return nullptr;
    };
    TCustomGrid* grid = findGrid(this);
    if (!grid) return refuse("the answer names row " + text + ", and the window has no grid");
    const int row = std::stoi(text);
    const std::string rows = " (it has " + std::to_string(grid->RowCount) + " rows, " +
                             std::to_string(grid->FixedRows) + " of them fixed)";
    const std::string gridName = grid->Name.get().IsEmpty() ? std::string("its grid") : grid->Name.get().toUtf8();
    // Fixed rows cannot be chosen: with 5 rows and 1 fixed, only 1 to 4 are taken.
    if (row < grid->FixedRows || row >= grid->RowCount) return refuse(gridName + " has no row " + text + " to choose" + rows);
    grid->Row = row;
    // Reading Row back catches a grid that did not move to the requested row.
    if (grid->Row != row) return refuse(gridName + " did not take row " + text + rows);
  }
  modalResult_ = a->code;
  return true;
}

int TCustomForm::ShowModal() {
  if (visible_ || !enabled_ || formState_.Contains(fsModal))
    throw EInvalidOperation(u"Cannot make a visible window modal");
  if (!constructed_) AfterConstruction();
  TCustomForm* previous = Screen->activeForm_;
  std::vector<TCustomForm*> disabled;
  // Disables every other visible, enabled top-level form and remembers which ones, so that only
  // those are re-enabled.
  for (TCustomForm* f : Screen->forms_)
    if (f != this && !f->parent_ && f->handle_ && f->visible_ && IsWindowEnabled(f->handle_)) {
      EnableWindow(f->handle_, FALSE);
      disabled.push_back(f);
    }
  formState_ << fsModal;
  modalResult_ = mrNone;
  // A modal form opened while a control holds the mouse (from a double-click) takes the input.
  if (HWND captured = GetCapture()) SendMessageW(captured, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  auto restore = [&]() {
    formState_ >> fsModal;
    // Only forms still registered are re-enabled, since one may have been freed during the modal
    // run.
    for (TCustomForm* f : disabled)
      if (std::find(Screen->forms_.begin(), Screen->forms_.end(), f) != Screen->forms_.end() && f->handle_)
        EnableWindow(f->handle_, TRUE);
    if (visible_) Hide();
    if (previous && std::find(Screen->forms_.begin(), Screen->forms_.end(), previous) != Screen->forms_.end() &&
        previous->visible_ && previous->handle_)
      SetActiveWindow(previous->handle_);
  };
  bool scripted = false;
  try {
    Show();
    Application->ProcessMessages();
    // Order: a registered handler, else a scripted answer, then the message loop. HandleMessage
    // returns false on an empty queue, so the loop ends rather than waits.
    vclsim::ModalHandler handler = vclsim::findModalHandler(this);
    scripted = static_cast<bool>(handler);
    if (modalResult_ == mrNone && handler) handler(this);
    if (modalResult_ == mrNone && !handler) answerScripted();
    while (modalResult_ == mrNone && Application->HandleMessage()) {
    }
    if (modalResult_ == mrNone) {
      modalResult_ = mrCancel;
      vclsim::noticeModal(this, handler ? vclsim::ModalNotice::LeftOpen : vclsim::ModalNotice::Unanswered, "");
    }
    TCloseAction action = caHide;
    // OnClose runs but its action is ignored; restore hides the form.
    DoClose(action);
  } catch (...) {
    // The other forms are re-enabled and the form is hidden even when a handler throws, and then
    // the exception propagates.
    restore();
    throw;
  }
  restore();
  winsim::Shown s;
  s.kind = "ShowModal";
  s.caption = GetText().str();
  // The class, then the form's Name when it has one.
  s.text = ClassName().str() + (Name.get().IsEmpty() ? std::u16string() : u" " + Name.get().str());
  s.answer = modalResult_;
  s.scripted = scripted;
  winsim::logShown(s);
  return modalResult_;
}

bool TCustomForm::IsShortCut(TMessage& Message) {
  // OnShortCut gets the first chance, then each action list. The lists are iterated over a copy,
  // so one can be removed during the call.
  TWMKey k = TWMKey::From(Message);
  bool handled = false;
  if (OnShortCut) {
    OnShortCut(k, handled);
    if (handled) return true;
  }
  for (TCustomActionList* l : std::vector<TCustomActionList*>(actionLists_))
    if (l->IsShortCut(k)) return true;
  return false;
}

void TCustomForm::AddActionList(TCustomActionList* List) {
  // Adding a list twice has no effect.
  if (std::find(actionLists_.begin(), actionLists_.end(), List) == actionLists_.end()) actionLists_.push_back(List);
}

void TCustomForm::RemoveActionList(TCustomActionList* List) {
  actionLists_.erase(std::remove(actionLists_.begin(), actionLists_.end(), List), actionLists_.end());
}

void TCustomForm::UpdateActions() {
  for (TCustomActionList* l : std::vector<TCustomActionList*>(actionLists_)) l->UpdateAll();
  // Owned forms that are visible update their actions too.
  for (int i = 0; i < ComponentCount; ++i)
    if (auto* f = dynamic_cast<TCustomForm*>(Components[i].get()); f && f->visible_) f->UpdateActions();
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      // Any activation state other than WA_INACTIVE activates the form.
      setActive(LOWORD(m.WParam) != WA_INACTIVE);
      return;
    case CM_VISIBLECHANGED:
      showingChanged();
      return;
    case WM_CLOSE:
      Close();
      return;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      TControlScrollBar& bar = m.Msg == WM_VSCROLL ? vertScrollBar_ : horzScrollBar_;
      // Thumb messages carry the position itself; the other codes step from the current position.
      if (LOWORD(m.WParam) == SB_THUMBPOSITION || LOWORD(m.WParam) == SB_THUMBTRACK)
        bar.SetPosition(ScrollThumbPosition(handle_, bar.vertical_ ? SB_VERT : SB_HORZ, m.WParam));
      else
        scrollMessage(bar, LOWORD(m.WParam));
      m.Result = 0;
      return;
    }
    case CM_RELEASE:
      Free();
      return;
    case CM_FOCUSCHANGED:
      Broadcast(m);
      m.Result = 0;
      return;
    case CM_DIALOGKEY:
      // A non-negative key state means the key is up, so Alt must be released. Tab without Ctrl
      // moves forward, or backward with Shift.
      if (GetKeyState(VK_MENU) >= 0) {
        if (m.WParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
          m.Result = 1;
          return;
        }
        if (m.WParam == VK_LEFT || m.WParam == VK_RIGHT || m.WParam == VK_UP || m.WParam == VK_DOWN) {
          if (activeControl_ && activeControl_->parent_) {
            activeControl_->parent_->SelectNext(activeControl_, m.WParam == VK_RIGHT || m.WParam == VK_DOWN, false);
            m.Result = 1;
          }
          // An arrow key with no active control returns without being marked handled or broadcast.
          return;
        }
      }
      Broadcast(m);
      return;
    default:
      TWinControl::Dispatch(m);
  }
}

// --- TApplication ----------------------------------------------------------------------------
TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
  handle_ = winsim::createWindow(&TApplication::appWndProc, nullptr, 0, 0, 0);
}

TApplication::~TApplication() = default;

LRESULT CALLBACK TApplication::appWndProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

bool TApplication::isKeyMsg(TMsg& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND wnd = GetCapture();
  if (!wnd) wnd = msg.hwnd;
  TWinControl* c = nullptr;
  // Walks up from the captured or target window to the nearest window that belongs to a control.
  for (HWND h = wnd; h && !c; h = GetParent(h)) c = TWinControl::FindControl(h);
  if (!c) return false;
  // A non-zero result from the CN_ message means the control consumed the key, so it is neither
  // translated nor dispatched.
  return c->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool TApplication::ProcessMessage(TMsg& msg) {
  if (msg.message == WM_QUIT) {
    // WM_QUIT only marks termination and is not dispatched.
    terminated_ = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  if (handled) return true;
  if (isKeyMsg(msg)) return true;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

bool TApplication::HandleMessage() {
  MSG msg;
  // Never waits: an empty queue runs Idle and returns false, which ends ShowModal's loop.
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    Idle();
    return false;
  }
  ProcessMessage(msg);
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  // A handler that posts a message for every message it serves would never let this end.
  for (int guard = 0; guard < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) ProcessMessage(msg);
}

void TApplication::Idle() {
  bool done = true;
  if (OnIdle) OnIdle(this, done);
  // Iterates a copy, since updating actions can create or free forms.
  for (TCustomForm* f : std::vector<TCustomForm*>(Screen->forms_))
    if (f->visible_ && !f->parent_) f->UpdateActions();
}
