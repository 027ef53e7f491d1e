// TControl, TWinControl, TCustomControl and TGraphicControl.
#include "Controls.hpp"

#include <algorithm>

#include "ActnList.hpp"
#include "Forms.hpp"
#include "Menus.hpp"
#include "vclsim.h"

namespace {
// The one control that receives mouse input while the mouse is captured. It may be a graphic
// control without a window of its own. SetCaptureControl sets and clears it, and a control's
// destructor clears it if it points at that control.
TControl* g_captureControl = nullptr;

// Moves the device context's origin by (dx, dy); answers the previous origin.
POINT shiftOrigin(HDC dc, int dx, int dy) {
  // Starts at (0, 0) so that a failed GetViewportOrgEx still yields a defined origin. Callers hand
  // this value back to SetViewportOrgEx to undo the shift.
  POINT prev{0, 0};
  GetViewportOrgEx(dc, &prev);
  SetViewportOrgEx(dc, prev.x + dx, prev.y + dy, nullptr);
  return prev;
}

bool intersects(const TRect& a, const TRect& b) {
  // Edges that only touch do not count. For example, (0,0,10,10) and (10,0,20,10) give false,
  // because 10 < 10 fails.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
}  // namespace

TShiftState KeyDataToShiftState(LPARAM KeyData) {
  TShiftState s;
  // GetKeyState returns a negative value while a key is held down, since its high bit is set. That
  // is why each test is "< 0".
  if (GetKeyState(VK_SHIFT) < 0) s << ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s << ssCtrl;
  // Alt counts as held either when the flag bit is set in the message's key data or when the menu
  // key is down right now.
  if ((KeyData & 0x20000000) || GetKeyState(VK_MENU) < 0) s << ssAlt;
  return s;
}

TShiftState KeyboardStateToShiftState() {
  // Passing 0 as the key data leaves Alt to GetKeyState alone. The mouse buttons are then added on
  // top.
  TShiftState s = KeyDataToShiftState(0);
  if (GetKeyState(VK_LBUTTON) < 0) s << ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) s << ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) s << ssMiddle;
  return s;
}

TShiftState KeysToShiftState(WPARAM Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s << ssShift;
  if (Keys & MK_CONTROL) s << ssCtrl;
  if (Keys & MK_LBUTTON) s << ssLeft;
  if (Keys & MK_RBUTTON) s << ssRight;
  if (Keys & MK_MBUTTON) s << ssMiddle;
  // The MK_ flags of a mouse message carry no Alt bit, so Alt is read from the live keyboard
  // state.
  if (GetKeyState(VK_MENU) < 0) s << ssAlt;
  return s;
}

int ScrollThumbPosition(HWND Handle, int Bar, WPARAM WParam) {
  // The 16-bit position that the scroll message carries in the high word of WParam.
  const WORD carried = HIWORD(WParam);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_TRACKPOS | SIF_RANGE;
  // Without a window or scroll info, the carried word is read as signed. For example, 0xFFFF
  // becomes -1.
  if (!Handle || !GetScrollInfo(Handle, Bar, &si)) return static_cast<short>(carried);
  // When the low 16 bits of the live track position match the carried word, the full 32-bit
  // position is returned. This covers ranges wider than 16 bits.
  if (static_cast<WORD>(si.nTrackPos & 0xFFFF) == carried) return si.nTrackPos;
  // Otherwise the word is extended by the range. With nMin -10, 0xFFFF gives -1. With nMin 0, it
  // gives 65535.
  return si.nMin < 0 ? static_cast<short>(carried) : static_cast<int>(carried);
}

// --- TSizeConstraints ------------------------------------------------------------------------
void TSizeConstraints::SetMinWidth(int v) { if (v != minW_) { minW_ = v; changed(); } }
void TSizeConstraints::SetMinHeight(int v) { if (v != minH_) { minH_ = v; changed(); } }
void TSizeConstraints::SetMaxWidth(int v) { if (v != maxW_) { maxW_ = v; changed(); } }
void TSizeConstraints::SetMaxHeight(int v) { if (v != maxH_) { maxH_ = v; changed(); } }
void TSizeConstraints::changed() {
  // Pushes the current bounds back through SetBounds so that the new limits clamp the control's
  // size at once.
  if (control_) control_->SetBounds(control_->Left, control_->Top, control_->Width, control_->Height);
  if (OnChange) OnChange(this);
}

TCustomForm* GetParentForm(const TControl* Control, bool TopForm) {
  TCustomForm* found = nullptr;
  // Walks up the parent chain. With TopForm set, it goes on past the nearest form and keeps the
  // outermost form it finds. Otherwise it stops at the first form.
  for (const TControl* c = Control; c; c = c->GetParent()) {
    if (auto* f = dynamic_cast<TCustomForm*>(const_cast<TControl*>(c))) {
      found = f;
      if (!TopForm) break;
    }
  }
  return found;
}

TCustomForm* ValidParentForm(const TControl* Control, bool TopForm) {
  TCustomForm* f = GetParentForm(Control, TopForm);
  // Unlike GetParentForm, this throws instead of returning null. A null Control gives an empty
  // name in the message.
  if (!f) throw EInvalidOperation(u"Control '" + (Control ? Control->GetName() : UnicodeString()) + u"' has no parent window");
  return f;
}

TControl* GetCaptureControl() { return g_captureControl; }

void SetCaptureControl(TControl* Control) {
  if (!Control) {
    g_captureControl = nullptr;
    ReleaseCapture();
    return;
  }
  g_captureControl = Control;
  // A graphic control has no window, so the capture is taken on its parent's window. GetHandle
  // creates that window if it does not exist yet.
  TWinControl* w = Control->IsWindowed() ? static_cast<TWinControl*>(Control) : Control->GetParent();
  if (w) SetCapture(w->GetHandle());
}

// --- TControl --------------------------------------------------------------------------------
TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // The constraints hold this control so that changing a limit can resize it at once.
  constraints_ = new TSizeConstraints(this);
  font_ = new TFont;
  // Any direct edit of the font reaches fontChanged, which ends the link to the parent's font.
  font_->OnChange = [this](TObject* s) { fontChanged(s); };
}

TControl::~TControl() {
  // Clears the global capture so it never points at a destroyed control.
  if (g_captureControl == this) g_captureControl = nullptr;
  vclsim_access::forget(this);
  delete actionLink_;
  actionLink_ = nullptr;
  // RemoveControl also sets parent_ to null and realigns the parent if this control was aligned.
  if (parent_) parent_->RemoveControl(this);
  delete font_;
  delete constraints_;
}

// A hook that lets subclasses tighten or loosen the size limits before SetBounds applies them. The
// base leaves them as they are.
void TControl::ConstrainedResize(int&, int&, int&, int&) {}

void TControl::SetBounds(int l, int t, int w, int h) {
  int minW = constraints_->MinWidth, minH = constraints_->MinHeight;
  int maxW = constraints_->MaxWidth, maxH = constraints_->MaxHeight;
  ConstrainedResize(minW, minH, maxW, maxH);
  // A limit of 0 or less means "no limit". Maximums are applied before minimums, so the minimum
  // wins when the two conflict. For example, min 100, max 50 and w 200 give 50 and then 100.
  if (maxW > 0 && w > maxW) w = maxW;
  if (maxH > 0 && h > maxH) h = maxH;
  if (minW > 0 && w < minW) w = minW;
  if (minH > 0 && h < minH) h = minH;
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  // Nothing changed, so nothing is invalidated and no realignment is requested.
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  bool resized = w != width_ || h != height_;
  // The old area is invalidated before the move and the new area after it, so both get repainted
  // on the parent.
  if (parent_ && visible_) parent_->InvalidateRect(BoundsRect());
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  // Moves made by the parent's own alignment pass leave the stored anchor distances alone. Only
  // other moves recapture them.
  if (parent_ && !parent_->aligning_) updateAnchorRules();
  if (parent_ && visible_) parent_->InvalidateRect(BoundsRect());
  requestAlign();
  // A window control resizes on its WM_SIZE.
  if (resized && !IsWindowed()) Resize();
}

TRect TControl::GetClientRect() const { return TRect(0, 0, width_, height_); }

// Keeps the non-client part fixed. For example, width 100 with client width 96, set to 50, gives
// width 54.
void TControl::SetClientWidth(int v) { SetWidth(width_ - GetClientWidth() + v); }
void TControl::SetClientHeight(int v) { SetHeight(height_ - GetClientHeight() + v); }

TPoint TControl::GetClientOrigin() const {
  // A plain control adds no border, so the client origin is the sum of left/top up the chain.
  if (!parent_) return TPoint(left_, top_);
  TPoint p = parent_->GetClientOrigin();
  return TPoint(p.X + left_, p.Y + top_);
}

TPoint TControl::ClientToScreen(const TPoint& p) const {
  TPoint o = GetClientOrigin();
  return TPoint(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(const TPoint& p) const {
  TPoint o = GetClientOrigin();
  return TPoint(p.X - o.X, p.Y - o.Y);
}

TPoint TControl::ClientToParent(const TPoint& p, TWinControl* AParent) const {
  TPoint r = p;
  // Climbs from this control to AParent. At each windowed control it passes, its border is added
  // besides left/top, which maps a client point into the next parent's client area.
  for (const TControl* c = this; c && c != AParent; c = c->parent_) {
    // AParent was given but is not an ancestor, so the walk ran off the top.
    if (!c->parent_ && AParent) throw EInvalidOperation(u"Control is not a child of the given parent");
    // With no AParent, reaching the top answers screen coordinates.
    if (c->parent_ == nullptr) return ClientToScreen(p);
    r.X += c->left_;
    r.Y += c->top_;
    if (c->IsWindowed()) {
      int b = static_cast<const TWinControl*>(c)->NonClientWidth();
      r.X += b;
      r.Y += b;
    }
  }
  return r;
}

void TControl::SetAlign(TAlign v) {
  if (align_ == v) return;
  TAlign old = align_;
  align_ = v;
  // Marks the anchor rules as not yet taken. applyAnchors recaptures them once the control is
  // unaligned again.
  if (v != alNone) anchorParentW_ = -1;
  // Turning between a side (left, right) and an edge (top, bottom) turns the control too.
  auto side = [](TAlign a) { return a == alLeft || a == alRight; };
  auto edge = [](TAlign a) { return a == alTop || a == alBottom; };
  // Width and height are swapped. For example, a 200x30 top-aligned bar becomes 30x200 when set to
  // alLeft. This is skipped while loading, when the stored bounds are already final.
  if (!ComponentState.get().Contains(csLoading) && ((side(old) && edge(v)) || (edge(old) && side(v))))
    SetBounds(left_, top_, height_, width_);
  requestAlign();
}

void TControl::SetAnchors(TAnchors v) {
  anchors_ = v;
  updateAnchorRules();
}

void TControl::updateAnchorRules() {
  if (!parent_) {
    anchorParentW_ = anchorParentH_ = -1;
    return;
  }
  // Records the parent's anchor area and the distance from this control's right and bottom edges
  // to that area. For example, with parent width 400, left 300 and width 50, anchorRight_ is 50.
  TRect r = parent_->anchorRect();
  anchorParentW_ = r.Right;
  anchorParentH_ = r.Bottom;
  anchorRight_ = anchorParentW_ - (left_ + width_);
  anchorBottom_ = anchorParentH_ - (top_ + height_);
}

void TControl::applyAnchors(int pw, int ph) {
  if (align_ != alNone) return;
  // No rules have been captured yet, so this call captures them instead of moving the control.
  if (anchorParentW_ < 0) {
    updateAnchorRules();
    return;
  }
  int l = left_, t = top_, w = width_, h = height_;
  // Right and left together stretch the width, and right alone moves the control. With
  // anchorRight_ 50, l 300 and pw growing to 500, stretching gives w 150 and moving gives l 400.
  // Bottom and top work the same way.
  if (anchors_.Contains(akRight)) {
    if (anchors_.Contains(akLeft))
      w = pw - anchorRight_ - l;
    else
      l = pw - anchorRight_ - w;
  }
  if (anchors_.Contains(akBottom)) {
    if (anchors_.Contains(akTop))
      h = ph - anchorBottom_ - t;
    else
      t = ph - anchorBottom_ - h;
  }
  SetBounds(l, t, std::max(w, 0), std::max(h, 0));
}

void TControl::requestAlign() {
  // The parent only realigns when its layout matters to this control, that is when the control is
  // aligned or its anchors are not the default left+top pair.
  if (parent_ && !parent_->aligning_ && (align_ != alNone || !anchors_.Contains(akLeft) || !anchors_.Contains(akTop)))
    parent_->Realign();
}

void TControl::SetAutoSize(bool v) {
  if (autoSize_ == v) return;
  autoSize_ = v;
  if (v) AdjustSize();
}

bool TControl::CanAutoSize(int&, int&) { return true; }

void TControl::AdjustSize() {
  if (!autoSize_ || ComponentState.get().Contains(csLoading)) return;
  int w = width_, h = height_;
  // CanAutoSize may change w and h. The base keeps them, so SetBounds then changes nothing.
  if (CanAutoSize(w, h)) SetBounds(left_, top_, w, h);
}

void TControl::SetParent(TWinControl* AParent) {
  if (parent_ == AParent) return;
  // Only direct self-parenting is rejected here.
  if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    if (parentFont_) {
      // OnChange is detached while copying so the Assign is not mistaken for a user edit, which
      // would clear parentFont_.
      font_->OnChange = nullptr;
      font_->Assign(AParent->font_);
      font_->OnChange = [this](TObject* s) { fontChanged(s); };
    }
    if (parentColor_) color_ = AParent->color_;
  }
}

void TControl::SetVisible(bool v) {
  if (visible_ == v) return;
  // Like SetBounds, the area is invalidated while the control is still visible before the change
  // and again after it if it becomes visible.
  if (parent_ && visible_) parent_->InvalidateRect(BoundsRect());
  visible_ = v;
  Perform(CM_VISIBLECHANGED, v ? 1 : 0, 0);
  if (parent_ && visible_) parent_->InvalidateRect(BoundsRect());
  // Only aligned controls change the parent's layout when they appear or disappear.
  if (parent_ && (align_ != alNone)) parent_->Realign();
}

void TControl::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

bool TControl::IsShowing() const {
  for (const TControl* c = this; c; c = c->parent_) {
    // Every control up the chain must be visible, and the root must be a visible form. A root that
    // is not a form answers false.
    if (!c->visible_) return false;
    if (!c->parent_) {
      auto* f = dynamic_cast<const TCustomForm*>(c);
      return f != nullptr && f->visible_;
    }
  }
  return false;
}

void TControl::SetText(UnicodeString v) {
  // Goes through GetTextValue/SetTextValue rather than text_ so that subclasses that keep the text
  // elsewhere still work. Equal text sends no CM_TEXTCHANGED.
  if (GetTextValue() == v) return;
  SetTextValue(v);
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetTextValue(const UnicodeString& v) { text_ = v; }

void TControl::SetColor(TColor v) {
  // Setting a colour explicitly always ends the link to the parent's colour, even when the value
  // is unchanged.
  parentColor_ = false;
  if (color_ == v) return;
  color_ = v;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool v) {
  if (parentColor_ == v) return;
  parentColor_ = v;
  if (v && parent_) parentColorChanged();
}

void TControl::parentColorChanged() {
  if (!parentColor_ || !parent_) return;
  TColor c = parent_->color_;
  if (c != color_) {
    color_ = c;
    Perform(CM_COLORCHANGED, 0, 0);
  }
  // The colour was copied straight into color_, not through SetColor, so the link stays set.
  parentColor_ = true;
}

void TControl::SetParentFont(bool v) {
  if (parentFont_ == v) return;
  parentFont_ = v;
  if (v) parentFontChanged();
}

void TControl::parentFontChanged() {
  if (!parentFont_ || !parent_) return;
  font_->OnChange = nullptr;
  // The font is copied with OnChange detached, as in SetParent. CM_FONTCHANGED then lets a
  // windowed control pass the change on to its own children.
  font_->Assign(parent_->font_);
  font_->OnChange = [this](TObject* s) { fontChanged(s); };
  Perform(CM_FONTCHANGED, 0, 0);
  parentFont_ = true;
}

void TControl::fontChanged(TObject*) {
  // The user changed the font directly, so it no longer follows the parent.
  parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool v) {
  showHint_ = v;
  parentShowHint_ = false;
}

void TControl::SetPopupMenu(TPopupMenu* v) {
  popupMenu_ = v;
  // Registers for notification so that Notification clears popupMenu_ when the menu is removed.
  if (v) v->FreeNotification(this);
}

void TControl::SetCursor(TCursor v) {
  if (cursor_ == v) return;
  cursor_ = v;
  Perform(CM_CURSORCHANGED, 0, 0);
}

TBasicAction* TControl::GetAction() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TControl::SetAction(TBasicAction* v) {
  if (!v) {
    delete actionLink_;
    actionLink_ = nullptr;
    return;
  }
  // The link is created on first use and deleted again when the action is set to null or removed.
  if (!actionLink_) actionLink_ = new TControlActionLink(this);
  actionLink_->SetAction(v);
  v->FreeNotification(this);
  ActionChange(v, false);
}

void TControl::ActionChange(TObject* Sender, bool) {
  // Only custom actions carry caption, enabled, visible and hint state to copy. Other actions
  // leave the control as it is.
  auto* a = dynamic_cast<TCustomAction*>(Sender);
  if (!a) return;
  SetText(a->Caption);
  SetEnabled(a->Enabled);
  SetVisible(a->Visible);
  hint_ = a->Hint;
}

bool TControl::GetMouseCapture() const { return g_captureControl == this; }

void TControl::SetMouseCapture(bool v) {
  if (GetMouseCapture() == v) return;
  SetCaptureControl(v ? this : nullptr);
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  // Runs synchronously through the virtual WndProc, so TWinControl's mouse redirect and subclass
  // overrides apply. The handler's Result is returned.
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

void TControl::sendCancelMode() {
  TCustomForm* f = GetParentForm(this);
  if (!f) return;
  TWinControl* a = f->GetActiveControl();
  // Tells the form's active control, if it is another control, to leave any mode it is in. This
  // control is passed in LParam.
  if (a && a != this) a->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(this));
}

void TControl::mouseMessage(TMessage& m) {
  TWMMouse mm = TWMMouse::From(m);
  TShiftState shift = KeysToShiftState(mm.Keys);
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      sendCancelMode();
      // Controls with csCaptureMouse keep getting mouse messages until the button is released,
      // even outside their bounds.
      if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
      if (m.Msg == WM_LBUTTONDBLCLK) {
        if (controlStyle_.Contains(csClickEvents)) DblClick();
        MouseDown(mbLeft, shift << ssDouble, mm.XPos, mm.YPos);
      } else {
        // Only marks a pending click. The click fires on button release.
        if (controlStyle_.Contains(csClickEvents)) controlState_ << csClicked;
        MouseDown(mbLeft, shift, mm.XPos, mm.YPos);
      }
      break;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      sendCancelMode();
      MouseDown(mbRight, m.Msg == WM_RBUTTONDBLCLK ? (shift << ssDouble) : shift, mm.XPos, mm.YPos);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      sendCancelMode();
      MouseDown(mbMiddle, m.Msg == WM_MBUTTONDBLCLK ? (shift << ssDouble) : shift, mm.XPos, mm.YPos);
      break;
    case WM_LBUTTONUP:
      if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
      // The click fires only if the button went down here and comes up inside the client area, so
      // dragging off the control cancels it.
      if (controlState_.Contains(csClicked)) {
        controlState_ >> csClicked;
        if (GetClientRect().Contains(TPoint(mm.XPos, mm.YPos))) Click();
      }
      MouseUp(mbLeft, shift, mm.XPos, mm.YPos);
      break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift, mm.XPos, mm.YPos);
      // The context menu is requested after the button is released, at the pointer's screen
      // position.
      contextPopup(ClientToScreen(TPoint(mm.XPos, mm.YPos)), false);
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift, mm.XPos, mm.YPos);
      break;
    case WM_MOUSEMOVE:
      MouseMove(shift, mm.XPos, mm.YPos);
      break;
    default:
      break;
  }
}

// The context menu: the control's popup menu, or the nearest parent's. From the keyboard
// (no point) OnContextPopup gets (-1, -1) and the menu opens at the control's top left corner.
void TControl::contextPopup(const TPoint& screen, bool keyboard) {
  // Walks from this control up to the root. A handled OnContextPopup ends the search, and the
  // first popup menu with AutoPopup is shown.
  for (TControl* c = this; c; c = c->parent_) {
    bool handled = false;
    if (c->OnContextPopup) c->OnContextPopup(c, keyboard ? TPoint(-1, -1) : c->ScreenToClient(screen), handled);
    if (handled) break;
    if (c->popupMenu_ && c->popupMenu_->AutoPopup) {
      // The keyboard position is this control's corner, not the corner of the ancestor that owns
      // the menu.
      TPoint at = keyboard ? ClientToScreen(TPoint(0, 0)) : screen;
      c->popupMenu_->PopupComponent = c;
      c->popupMenu_->Popup(at.X, at.Y);
      break;
    }
  }
}

void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_CONTEXTMENU: {
      TPoint p(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      // (-1, -1) is the position the platform sends when the menu was asked for from the keyboard.
      contextPopup(p, p.X == -1 && p.Y == -1);
      return;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
    case WM_MOUSEMOVE:
      mouseMessage(m);
      return;
    case WM_MOUSEWHEEL:
      // The platform's wheel message is turned into CM_MOUSEWHEEL so that it can bubble up the
      // control tree.
      m.Result = Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
      return;
    case CM_MOUSEWHEEL: {
      // The low word of WParam holds the MK_ key flags, and the wheel delta is read from the high
      // word.
      TShiftState shift = KeysToShiftState(LOWORD(m.WParam));
      TPoint pos(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
      // An unhandled wheel goes to the parent, so the nearest ancestor with a handler gets it.
      // Result 1 marks it as handled.
      if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(m.WParam), pos)) {
        m.Result = 1;
      } else if (parent_) {
        m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
      }
      return;
    }
    case CM_MOUSEENTER:
      mouseInClient_ = true;
      if (OnMouseEnter) OnMouseEnter(this);
      return;
    case CM_MOUSELEAVE:
      mouseInClient_ = false;
      if (OnMouseLeave) OnMouseLeave(this);
      return;
    case CM_ENABLEDCHANGED:
    case CM_VISIBLECHANGED:
    case CM_COLORCHANGED:
      Invalidate();
      return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      Invalidate();
      // New text or a new font may change the size that auto-size wants.
      AdjustSize();
      return;
    case CM_PARENTFONTCHANGED:
      parentFontChanged();
      return;
    case CM_PARENTCOLORCHANGED:
      parentColorChanged();
      return;
    case WM_CANCELMODE:
      // Releases the capture only if this control holds it.
      if (GetMouseCapture()) SetMouseCapture(false);
      return;
    default:
      DefaultHandler(m);
  }
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::Invalidate() { InvalidateRect(GetClientRect()); }

// The rectangle goes to the window the control is drawn in: its own, or the nearest parent's for
// a graphic control; the background is erased unless the control or that window is opaque.
void TControl::InvalidateRect(const TRect& r) {
  // A non-opaque control needs its background erased behind it.
  bool erase = !controlStyle_.Contains(csOpaque);
  TRect b = r;
  // Walks up from graphic controls, moving the rectangle by each one's position, until the hosting
  // window is reached. For example, a rect (0,0,5,5) in a graphic control at (10,20) becomes
  // (10,20,15,25). A hidden control or a window without a handle ends the call quietly.
  for (TControl* c = this; c; c = c->parent_) {
    if (!c->visible_) return;
    if (c->IsWindowed()) {
      auto* w = static_cast<TWinControl*>(c);
      // An opaque host window also skips the erase. For the control itself, the first test already
      // decides.
      if (c != this && c->controlStyle_.Contains(csOpaque)) erase = false;
      if (!w->handle_) return;
      RECT rr{b.Left, b.Top, b.Right, b.Bottom};
      ::InvalidateRect(w->handle_, &rr, erase ? TRUE : FALSE);
      return;
    }
    b.Offset(c->left_, c->top_);
  }
}

void TControl::Update() {
  // A graphic control has no window, so it updates the window it is drawn in.
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  // The order of controls_ is the paint order, and the last control is painted on top.
  // ControlAtPos reads it in reverse, so the last control is also hit first.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
  Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
  // The parent is invalidated because the controls now above this one must be painted over it.
  parent_->Invalidate();
}

void TControl::Click() {
  // OnClick takes precedence, and the action only runs when no handler is set.
  if (OnClick)
    OnClick(this);
  else if (actionLink_)
    actionLink_->Execute();
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

int TControl::DrawTextBiDiModeFlags(int Flags) const {
  if (!UseRightToLeftAlignment()) return Flags;
  // Mirrors horizontal alignment for right-to-left. Right becomes left by clearing DT_RIGHT, and
  // left (no DT_RIGHT and no DT_CENTER) becomes right. Centred text stays centred.
  if ((Flags & DT_RIGHT) == DT_RIGHT)
    Flags &= ~DT_RIGHT;
  else if (!(Flags & DT_CENTER))
    Flags |= DT_RIGHT;
  return Flags | DT_RTLREADING;
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::Loaded() {
  TComponent::Loaded();
  // AdjustSize is skipped during loading, so it runs once loading is done.
  AdjustSize();
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Drops references to the popup menu or action being removed, so no stale pointer remains.
  if (AComponent == popupMenu_) popupMenu_ = nullptr;
  if (actionLink_ && AComponent == actionLink_->Action()) {
    delete actionLink_;
    actionLink_ = nullptr;
  }
}

TCustomForm* TControl::GetParentFormOf(bool TopForm) const { return GetParentForm(this, TopForm); }

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, const TPoint& MousePos) {
  bool handled = false;
  // handled starts false, so without a handler the wheel bubbles to the parent.
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

// --- TWinControl -----------------------------------------------------------------------------
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  // Windowed controls start with the button-face colour instead of TControl's default.
  color_ = clBtnFace;
}

TWinControl::~TWinControl() {
  // Focus is given up and the window destroyed before the children, while the tree is still whole.
  removeFocus(true);
  if (handle_) DestroyHandle();
  while (!controls_.empty()) {
    // Each child is detached before it is freed, so its destructor finds parent_ null and does not
    // call RemoveControl a second time.
    TControl* c = controls_.back();
    RemoveControl(c);
    c->Free();
  }
}

HWND TWinControl::GetHandle() const {
  // The window is created lazily on first use, even from a const call.
  if (!handle_) const_cast<TWinControl*>(this)->CreateHandle();
  return handle_;
}

TWinControl* TWinControl::FindControl(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return nullptr;
  // A handle maps to a control only when its window procedure is windowProc. Any other window's
  // GWLP_USERDATA may hold anything, so null is returned.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) != &TWinControl::windowProc) return nullptr;
  return reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

LRESULT CALLBACK TWinControl::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* c = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // No control is attached, for example once DestroyWnd has zeroed the data, so the default
  // procedure handles the message.
  if (!c) return DefWindowProcW(hwnd, msg, wp, lp);
  TMessage m;
  m.Msg = msg;
  m.WParam = wp;
  m.LParam = lp;
  c->WndProc(m);
  return m.Result;
}

void TWinControl::CreateParams(TCreateParams& p) {
  p.Caption = GetTextValue();
  // Every window is a child clipped against its siblings. Visible, disabled and tab-stop state are
  // copied into the style.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (visible_) p.Style |= WS_VISIBLE;
  if (!enabled_) p.Style |= WS_DISABLED;
  if (tabStop_) p.Style |= WS_TABSTOP;
  p.X = left_;
  p.Y = top_;
  p.Width = width_;
  p.Height = height_;
  // Asking the parent for its handle creates the parent's window first if needed. Without a parent
  // control, parentWindow_ is used.
  p.WndParent = parent_ ? parent_->GetHandle() : parentWindow_;
}

void TWinControl::SetParentWindow(HWND v) {
  if (parentWindow_ == v) return;
  parentWindow_ = v;
  // The parent window only matters for a control with no parent control, and it applies only when
  // the window is recreated.
  if (handle_ && !parent_) RecreateWnd();
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // A child window cannot be created without a parent window.
  if ((p.Style & WS_CHILD) && !p.WndParent)
    throw EInvalidOperation(u"Control '" + GetName() + u"' has no parent window");
  // The control pointer is passed as the window's data, which windowProc and FindControl read back
  // through GWLP_USERDATA.
  handle_ = winsim::createWindow(&TWinControl::windowProc, p.WndParent, p.Style, p.ExStyle,
                                 reinterpret_cast<LONG_PTR>(this));
  if (!handle_) throw EOutOfResources(u"Error creating window");
  // Places the window without a repaint.
  MoveWindow(handle_, p.X, p.Y, p.Width, p.Height, FALSE);
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  CreateWnd();
  // This window is created first, because each child's CreateParams needs it as WndParent.
  createChildHandles();
}

void TWinControl::createChildHandles() {
  for (TControl* c : controls_)
    if (c->IsWindowed()) static_cast<TWinControl*>(c)->HandleNeeded();
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  // Children are destroyed before their parent window.
  for (TControl* c : controls_)
    if (c->IsWindowed()) static_cast<TWinControl*>(c)->DestroyHandle();
  DestroyWnd();
}

void TWinControl::DestroyWnd() {
  HWND h = handle_;
  // handle_ is cleared and the window data zeroed before DestroyWindow, so messages sent during
  // destruction no longer reach the control.
  handle_ = nullptr;
  if (h) {
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
  }
}

void TWinControl::RecreateWnd() {
  if (!handle_) return;
  bool hadFocus = Focused();
  DestroyHandle();
  CreateHandle();
  // Restores focus to the new window if the old one had it.
  if (hadFocus) ::SetFocus(handle_);
}

TControl* TWinControl::GetControl(int Index) const {
  if (Index < 0 || Index >= GetControlCount()) throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
  return controls_[static_cast<std::size_t>(Index)];
}

void TWinControl::SetTabStop(bool v) {
  if (tabStop_ == v) return;
  tabStop_ = v;
  if (handle_) {
    LONG_PTR s = GetWindowLongPtrW(handle_, GWL_STYLE);
    // Keeps the live window's style in step with tabStop_.
    SetWindowLongPtrW(handle_, GWL_STYLE, v ? (s | WS_TABSTOP) : (s & ~static_cast<LONG_PTR>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

int TWinControl::GetTabOrder() const {
  if (!parent_) return -1;
  auto& l = parent_->tabList_;
  auto it = std::find(l.begin(), l.end(), this);
  // This is the position in the parent's tab list, or -1 without a parent or entry.
  return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

void TWinControl::SetTabOrder(int v) {
  if (!parent_) return;
  auto& l = parent_->tabList_;
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
  // Out-of-range values go to the end. For example, with 3 other entries, 10 inserts at index 3.
  if (v < 0 || v > static_cast<int>(l.size())) v = static_cast<int>(l.size());
  l.insert(l.begin() + v, this);
}

void TWinControl::SetBorderWidth(int v) {
  if (borderWidth_ == v) return;
  borderWidth_ = v;
  // The client area shrinks by the border in AdjustClientRect, so the children are re-laid out.
  Realign();
  Invalidate();
}

void TWinControl::SetBounds(int l, int t, int w, int h) {
  int oldW = width_, oldH = height_;
  int oldL = left_, oldT = top_;
  TControl::SetBounds(l, t, w, h);
  // TControl::SetBounds returned early or clamped back to the same bounds, so the window and
  // WM_SIZE are left alone.
  if (left_ == oldL && top_ == oldT && width_ == oldW && height_ == oldH) return;
  if (handle_) MoveWindow(handle_, left_, top_, width_, height_, TRUE);
  // A windowed control resizes through WM_SIZE, which Dispatch turns into Realign and Resize.
  if (width_ != oldW || height_ != oldH) sizeChanged(oldW, oldH);
}

void TWinControl::sizeChanged(int, int) {
  TRect c = GetClientRect();
  Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.Width(), c.Height()));
}

TRect TWinControl::GetClientRect() const {
  int b = NonClientWidth();
  // The border is taken off each side and the result clamped at 0. For example, width 100 with
  // border 2 gives 96.
  return TRect(0, 0, std::max(0, width_ - 2 * b), std::max(0, height_ - 2 * b));
}

TPoint TWinControl::GetClientOrigin() const {
  if (!parent_) {
    TPoint p(left_, top_);
    // A top-level window with a handle asks the platform where its client area lies on screen.
    if (handle_) {
      POINT q{0, 0};
      ::ClientToScreen(handle_, &q);
      p = TPoint(q.x, q.y);
    }
    return p;
  }
  TPoint p = parent_->GetClientOrigin();
  int b = NonClientWidth();
  // A child adds its own border to the parent's client origin and its position.
  return TPoint(p.X + left_ + b, p.Y + top_ + b);
}

void TWinControl::SetParent(TWinControl* AParent) {
  if (parent_ == AParent) return;
  bool hadHandle = handle_ != nullptr;
  // The focus is taken from the old form before the control leaves it.
  if (parent_) removeFocus(true);
  TControl::SetParent(AParent);
  if (!AParent) {
    // A detached non-form control loses its window. A form keeps its own.
    if (handle_ && dynamic_cast<TCustomForm*>(this) == nullptr) DestroyHandle();
    return;
  }
  if (hadHandle && AParent->handle_) {
    // The existing window is rebuilt under the new parent's window.
    DestroyHandle();
    CreateHandle();
  } else if (AParent->handle_) {
    CreateHandle();
  }
}

void TWinControl::InsertControl(TControl* c) {
  controls_.push_back(c);
  c->parent_ = this;
  // Windowed children also join the tab order, at the end.
  if (c->IsWindowed()) tabList_.push_back(static_cast<TWinControl*>(c));
  // The anchor distances are captured relative to the new parent.
  c->updateAnchorRules();
  if (c->align_ != alNone || c->visible_) Realign();
  if (c->visible_) InvalidateRect(c->BoundsRect());
}

void TWinControl::RemoveControl(TControl* c) {
  // The child's area is invalidated while it still counts as shown, then it leaves both lists.
  if (c->visible_) InvalidateRect(c->BoundsRect());
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), c), tabList_.end());
  c->parent_ = nullptr;
  if (c->align_ != alNone) Realign();
}

void TWinControl::Broadcast(TMessage& Message) {
  // Copies the list so that handlers can add or remove children during the walk. The first nonzero
  // Result stops it.
  std::vector<TControl*> list = controls_;
  for (TControl* c : list) {
    c->WndProc(Message);
    if (Message.Result != 0) return;
  }
}

bool TWinControl::CanFocus() const {
  TCustomForm* f = GetParentForm(this);
  if (!f) return false;
  // Every control from this one up to the form, but not the form itself, must be visible and
  // enabled.
  for (const TControl* c = this; c && c != f; c = c->parent_)
    if (!c->visible_ || !c->GetEnabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  TCustomForm* f = GetParentForm(this);
  if (f) {
    // Focus normally goes through the form so that it can track its active control. Without a
    // form, a control with a window is focused directly.
    f->FocusControl(this);
  } else if (handle_) {
    ::SetFocus(handle_);
  } else {
    // Without a form or window, this throws the "no parent window" error.
    ValidParentForm(this);
  }
}

void TWinControl::removeFocus(bool removing) {
  TCustomForm* f = GetParentForm(this);
  // A form does not defocus itself.
  if (f && f != this) f->DefocusControl(this, removing);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& List) {
  // Depth first: each control is followed by all its descendants in their own tab order.
  for (TWinControl* c : tabList_) {
    List.push_back(c);
    c->GetTabOrderList(List);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool forward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), cur);
  // A cur that is not in the list starts the search at the first entry going forward and at the
  // last going backward.
  int start = it == list.end() ? (forward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  int i = start;
  // Steps around the list, wrapping, and checks cur last. For example, with n 3 and cur at index 1
  // going forward, it checks 2, 0 and then 1.
  do {
    if (forward) {
      if (++i == n) i = 0;
    } else {
      if (i == 0) i = n;
      --i;
    }
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if (c->CanFocus() && (!checkTabStop || c->tabStop_) && (!checkParent || c->parent_ == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* cur, bool forward, bool checkTabStop) {
  // Tab-stop navigation searches the whole subtree. Without the tab-stop check, only direct
  // children are chosen.
  TWinControl* next = FindNextControl(cur, forward, checkTabStop, !checkTabStop);
  if (next) next->SetFocus();
}

bool TWinControl::ContainsControl(const TControl* c) const {
  // A control counts as containing itself.
  for (; c; c = c->parent_)
    if (c == this) return true;
  return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& pos, bool allowDisabled, bool allowWin) {
  // Searched from the topmost child down, so the control drawn on top wins. pos is in this
  // control's client coordinates.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (c->IsWindowed() && !allowWin) continue;
    if (!c->visible_ || (!allowDisabled && !c->GetEnabled())) continue;
    if (c->BoundsRect().Contains(pos)) return c;
  }
  return nullptr;
}

void TWinControl::EnableAlign() {
  // Alignment may be disabled several times over, and it resumes only when the count returns to
  // zero.
  if (alignDisabled_ > 0) --alignDisabled_;
  if (alignDisabled_ == 0 && alignPending_) Realign();
}

void TWinControl::Realign() {
  // While a stream is read into the control, its children are aligned once it is loaded.
  if (alignDisabled_ > 0 || ComponentState.get().Contains(csReading)) {
    // The pending flag makes EnableAlign or a later Realign do the skipped work.
    alignPending_ = true;
    return;
  }
  alignPending_ = false;
  alignChildren();
}

void TWinControl::alignChildren() {
  // Children resized during alignment call back into Realign. The flag turns those calls into
  // no-ops and is reset even when AlignControls throws.
  if (aligning_) return;
  aligning_ = true;
  TRect r = GetClientRect();
  try {
    AlignControls(nullptr, r);
  } catch (...) {
    aligning_ = false;
    throw;
  }
  aligning_ = false;
}

void TWinControl::AdjustClientRect(TRect& Rect) { Rect.Inflate(-borderWidth_, -borderWidth_); }

void TWinControl::AlignControls(TControl*, TRect& Rect) {
  // The border is removed first, so aligned children sit inside it.
  AdjustClientRect(Rect);
  auto place = [&](TAlign a) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->visible_ && c->align_ == a) list.push_back(c);
    // Children with the same alignment keep their current spatial order. Bottom and right are
    // sorted by their far edge, descending, so the outermost one is placed first.
    std::stable_sort(list.begin(), list.end(), [a](TControl* x, TControl* y) {
      switch (a) {
        case alTop: return x->top_ < y->top_;
        case alBottom: return x->top_ + x->height_ > y->top_ + y->height_;
        case alLeft: return x->left_ < y->left_;
        case alRight: return x->left_ + x->width_ > y->left_ + y->width_;
        default: return false;
      }
    });
    for (TControl* c : list) {
      int h = c->height_, w = c->width_;
      switch (a) {
        case alTop:
          c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), h);
          // The rectangle shrinks by the size actually set, which constraints may have changed.
          Rect.Top += c->height_;
          break;
        case alBottom:
          c->SetBounds(Rect.Left, Rect.Bottom - h, Rect.Width(), h);
          Rect.Bottom -= c->height_;
          break;
        case alLeft:
          c->SetBounds(Rect.Left, Rect.Top, w, Rect.Height());
          Rect.Left += c->width_;
          break;
        case alRight:
          c->SetBounds(Rect.Right - w, Rect.Top, w, Rect.Height());
          Rect.Right -= c->width_;
          break;
        case alClient:
          c->SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
          break;
        default: break;
      }
    }
  };
  // Top and bottom take the full width, left and right take the remaining height, and client fills
  // the rest. For example, in 200x100 with a 20-high top, a 30-wide left and a client, the results
  // are (0,0,200,20), (0,20,30,80) and (30,20,170,80).
  place(alTop);
  place(alBottom);
  place(alLeft);
  place(alRight);
  place(alClient);
  TRect c = anchorRect();
  // Anchors are then applied to every child. applyAnchors returns at once for aligned ones.
  for (TControl* ctl : std::vector<TControl*>(controls_)) ctl->applyAnchors(c.Right, c.Bottom);
}

// Goes through a message so that subclasses can handle invalidation themselves.
void TWinControl::Invalidate() { Perform(CM_INVALIDATE, 0, 0); }

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::EraseBackground(HDC DC) {
  TCanvas c;
  c.Handle = DC;
  c.Brush->Color = color_;
  c.Brush->Style = bsSolid;
  c.FillRect(GetClientRect());
  // The DC is detached so that the temporary canvas does not keep the caller's DC.
  c.Handle = nullptr;
}

void TWinControl::PaintHandler(HDC DC, const TRect* upd) {
  PaintWindow(DC);
  (void)upd;
  // Graphic children are painted after the window itself, so they appear on top of it.
  PaintControls(DC, nullptr);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  // With First given, painting starts at that child, and earlier children are skipped.
  bool started = First == nullptr;
  for (TControl* c : std::vector<TControl*>(controls_)) {
    if (!started) {
      started = c == First;
      if (!started) continue;
    }
    if (c->IsWindowed() || !c->visible_) continue;
    int saved = SaveDC(DC);
    // Each graphic child paints in its own coordinates, clipped to its size. The DC travels in
    // WParam, as TGraphicControl::Dispatch expects.
    POINT prev = shiftOrigin(DC, c->left_, c->top_);
    IntersectClipRect(DC, 0, 0, c->width_, c->height_);
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    SetViewportOrgEx(DC, prev.x, prev.y, nullptr);
    RestoreDC(DC, saved);
  }
}

void TWinControl::PaintTo(HDC DC, int X, int Y) {
  if (!DC) return;
  int saved = SaveDC(DC);
  POINT prev = shiftOrigin(DC, X, Y);
  IntersectClipRect(DC, 0, 0, width_, height_);
  // Marks the painting as a copy for the handlers of this control only. The flag is cleared before
  // the children are painted.
  controlState_ << csPaintCopy;
  if (int b = NonClientWidth()) {
    // The frame first, then the client area inside it.
    Perform(WM_NCPAINT, reinterpret_cast<WPARAM>(DC), kNcPaintOnDC);
    shiftOrigin(DC, b, b);
    IntersectClipRect(DC, 0, 0, width_ - 2 * b, height_ - 2 * b);
  }
  Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  controlState_ >> csPaintCopy;
  for (TControl* c : std::vector<TControl*>(controls_))
    if (c->IsWindowed() && c->visible_) static_cast<TWinControl*>(c)->PaintTo(DC, c->left_, c->top_);
  SetViewportOrgEx(DC, prev.x, prev.y, nullptr);
  RestoreDC(DC, saved);
}

// A queued WM_PAINT: the window and the child windows in its update rectangle are painted onto
// its form's surface, which stands for the screen.
void TWinControl::paintMessage(TMessage& m) {
  // A DC in WParam means "paint into this DC", so the queued update is not used.
  if (m.WParam) {
    PaintHandler(reinterpret_cast<HDC>(m.WParam), nullptr);
    return;
  }
  if (!handle_) return;
  RECT u;
  if (!GetUpdateRect(handle_, &u, FALSE)) return;
  bool erase = winsim::updateNeedsErase(handle_);
  // The update region is read and the erase flag taken before validating, because ValidateRect
  // clears both.
  ValidateRect(handle_, nullptr);
  TCustomForm* form = GetParentForm(this);
  HDC dc = form ? form->surfaceDC() : nullptr;
  if (!dc) return;
  // The control's client origin in form coordinates. A form paints at (0, 0).
  TPoint at = form == this ? TPoint(0, 0) : ClientToParent(TPoint(0, 0), form);
  int saved = SaveDC(dc);
  POINT prev = shiftOrigin(dc, at.X, at.Y);
  if (int b = NonClientWidth()) {
    // The frame is drawn from the outer corner, one border back, then the origin returns to the
    // client corner.
    shiftOrigin(dc, -b, -b);
    Perform(WM_NCPAINT, reinterpret_cast<WPARAM>(dc), kNcPaintOnDC);
    shiftOrigin(dc, b, b);
    IntersectClipRect(dc, 0, 0, width_ - 2 * b, height_ - 2 * b);
  }
  IntersectClipRect(dc, u.left, u.top, u.right, u.bottom);
  if (erase) Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  PaintHandler(dc, nullptr);
  TRect ur(u.left, u.top, u.right, u.bottom);
  for (TControl* c : std::vector<TControl*>(controls_)) {
    if (!c->IsWindowed() || !c->visible_ || !intersects(c->BoundsRect(), ur)) continue;
    auto* w = static_cast<TWinControl*>(c);
    // Child windows in the updated area are invalidated so that they paint themselves over this
    // window afterwards.
    if (w->handle_) ::InvalidateRect(w->handle_, nullptr, TRUE);
  }
  SetViewportOrgEx(dc, prev.x, prev.y, nullptr);
  RestoreDC(dc, saved);
}

void TWinControl::WndProc(TMessage& Message) {
  // Mouse messages over a graphic child (or to the graphic control holding the capture) go to it.
  if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MBUTTONDBLCLK) {
    // A graphic control holding the capture gets the messages only if it is a direct child. A
    // windowed capture holder gets no redirect here.
    TControl* target = nullptr;
    TPoint p(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
    if (g_captureControl && !g_captureControl->IsWindowed()) {
      if (g_captureControl->parent_ == this) target = g_captureControl;
    } else if (!g_captureControl) {
      target = ControlAtPos(p, false);
    }
    if (target) {
      TMessage m = Message;
      // The point is made relative to the child. For example, (50,40) with the child at (10,20)
      // becomes (40,20).
      m.LParam = MAKELPARAM(p.X - target->left_, p.Y - target->top_);
      target->WndProc(m);
      Message.Result = m.Result;
      return;
    }
  }
  TControl::WndProc(Message);
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_FOCUSCHANGED:
      // Every control of the form hears of the focus change, however deep (buttons track
      // whether Enter is theirs).
      Broadcast(m);
      // Result is reset so that a nonzero reply from one child is not passed back.
      m.Result = 0;
      return;
    case WM_PAINT:
      paintMessage(m);
      return;
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(m.WParam));
      m.Result = 1;
      return;
    case WM_SIZE:
      Realign();
      Resize();
      return;
    case WM_SETFOCUS: {
      TCustomForm* f = GetParentForm(this);
      // The form may refuse the focus, in which case the message is dropped.
      if (f && !f->SetFocusedControl(this)) return;
      DefaultHandler(m);
      return;
    }
    case WM_KILLFOCUS:
      DefaultHandler(m);
      return;
    case CM_ENTER:
      DoEnter();
      return;
    case CM_EXIT:
      DoExit();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Focus moves before the mouse handling, so OnMouseDown already sees the control focused.
      if (TakesFocusOnClick() && CanFocus() && !Focused()) SetFocus();
      TControl::Dispatch(m);
      return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
      cnKeyDown(m);
      return;
    case CN_CHAR:
    case CN_SYSCHAR:
      // 0 leaves character handling to the normal path.
      m.Result = 0;
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // A key that the form or the control cleared to 0 is consumed. Otherwise NativeKeyDown gets
      // the key as it was possibly changed.
      if (DoKeyDown(m)) return;
      WORD key = static_cast<WORD>(m.WParam);
      const TShiftState shift = KeyDataToShiftState(m.LParam);
      NativeKeyDown(key, shift);
      // The context-menu key and Shift+F10 ask for the context menu, as the platform does.
      if (handle_ && (key == VK_APPS || (key == VK_F10 && shift == TShiftState{ssShift})))
        SendMessageW(handle_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle_), MAKELPARAM(-1, -1));
      return;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      DoKeyUp(m);
      return;
    case WM_CHAR: {
      if (DoKeyPress(m)) return;
      char16_t key = static_cast<char16_t>(m.WParam);
      NativeChar(key);
      return;
    }
    case WM_GETDLGCODE:
      m.Result = DialogCode();
      return;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
      Broadcast(m);
      return;
    case CM_INVALIDATE:
      // An opaque control's window is invalidated without erasing.
      if (handle_) ::InvalidateRect(handle_, nullptr, controlStyle_.Contains(csOpaque) ? FALSE : TRUE);
      return;
    case CM_ENABLEDCHANGED:
      // A disabled control gives up the focus first.
      if (!enabled_) removeFocus(false);
      if (handle_) EnableWindow(handle_, enabled_ ? TRUE : FALSE);
      Invalidate();
      return;
    case WM_ENABLE:
      // Enabled state is tracked through CM_ENABLEDCHANGED, so the platform message is ignored.
      return;
    case CM_VISIBLECHANGED:
      if (!visible_) removeFocus(false);
      if (handle_) ShowWindow(handle_, visible_ ? SW_SHOW : SW_HIDE);
      if (visible_) Invalidate();
      return;
    case CM_FONTCHANGED: {
      TControl::Dispatch(m);
      TMessage pm;
      pm.Msg = CM_PARENTFONTCHANGED;
      // Each child is told afterwards. Children that follow the parent's font copy it and pass the
      // change on down the tree.
      for (TControl* c : std::vector<TControl*>(controls_)) c->WndProc(pm);
      return;
    }
    case CM_COLORCHANGED: {
      TControl::Dispatch(m);
      TMessage pm;
      pm.Msg = CM_PARENTCOLORCHANGED;
      for (TControl* c : std::vector<TControl*>(controls_)) c->WndProc(pm);
      return;
    }
    default:
      TControl::Dispatch(m);
  }
}

void TWinControl::DefaultHandler(TMessage& m) {
  // Marks the window painted, so an unhandled WM_PAINT is not sent again.
  if (m.Msg == WM_PAINT && handle_) ValidateRect(handle_, nullptr);
}

bool TWinControl::isMenuKey(TMessage& m) {
  // Popup menus from this control up to the root are tried first, then the form's shortcuts.
  for (TControl* c = this; c; c = c->parent_)
    if (c->popupMenu_ && c->popupMenu_->IsShortCut(m)) return true;
  TCustomForm* f = GetParentForm(this);
  return f && f->IsShortCut(m);
}

void TWinControl::cnKeyDown(TMessage& m) {
  // 1 marks the key as handled. Each early return keeps it, and the final 0 lets normal key
  // handling proceed.
  m.Result = 1;
  if (isMenuKey(m)) return;
  if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
  LRESULT mask = 0;
  // Navigation keys are offered to the form as dialog keys unless the control wants them. For
  // example, Tab on a control whose dialog code lacks DLGC_WANTTAB goes to the form's
  // CM_DIALOGKEY.
  switch (m.WParam) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: break;
  }
  if (mask && Perform(CM_WANTSPECIALKEY, m.WParam, 0) == 0 && (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
    TCustomForm* f = GetParentForm(this);
    if (f && f->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
  }
  m.Result = 0;
}

// The form sees the key first when it previews keys; a key cleared to 0 is consumed.
bool TWinControl::DoKeyEvent(TMessage& m, void (TWinControl::*handler)(WORD&, TShiftState)) {
  // The handler member pointer calls the form's version of the same handler when the form previews
  // keys.
  TCustomForm* f = GetParentForm(this);
  WORD key = static_cast<WORD>(m.WParam);
  TShiftState shift = KeyDataToShiftState(m.LParam);
  if (f && f != this && f->KeyPreview) {
    (f->*handler)(key, shift);
    if (key == 0) return true;
  }
  (this->*handler)(key, shift);
  // A changed key is written back, so later handling in Dispatch uses the new value.
  m.WParam = key;
  return key == 0;
}

bool TWinControl::DoKeyDown(TMessage& m) { return DoKeyEvent(m, &TWinControl::KeyDown); }

bool TWinControl::DoKeyUp(TMessage& m) { return DoKeyEvent(m, &TWinControl::KeyUp); }

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* f = GetParentForm(this);
  char16_t key = static_cast<char16_t>(m.WParam);
  // Works like DoKeyEvent but for characters, with the form seeing the character first when it
  // previews keys.
  if (f && f != this && f->KeyPreview) {
    f->KeyPress(key);
    if (key == 0) return true;
  }
  KeyPress(key);
  m.WParam = key;
  return key == 0;
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char16_t& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

// --- TCustomControl, TGraphicControl ---------------------------------------------------------
TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), canvas_(new TCanvas) {}
// The canvas is owned by the control and freed with it.
TCustomControl::~TCustomControl() { delete canvas_; }

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(HDC DC) {
  // The canvas is set up with the DC, font and colour for Paint, and the DC is detached afterwards
  // even if Paint throws.
  canvas_->Handle = DC;
  canvas_->Font->Assign(font_);
  canvas_->Brush->Color = color_;
  try {
    Paint();
  } catch (...) {
    canvas_->Handle = nullptr;
    throw;
  }
  canvas_->Handle = nullptr;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(new TCanvas) {}
// The canvas is owned by the control and freed with it.
TGraphicControl::~TGraphicControl() { delete canvas_; }

void TGraphicControl::Paint() {}

void TGraphicControl::Dispatch(TMessage& m) {
  // Only a WM_PAINT that carries a DC is painted. PaintControls supplies one, with the origin at
  // the control's corner.
  if (m.Msg == WM_PAINT && m.WParam) {
    canvas_->Handle = reinterpret_cast<HDC>(m.WParam);
    canvas_->Font->Assign(font_);
    canvas_->Brush->Color = color_;
    try {
      Paint();
    } catch (...) {
      canvas_->Handle = nullptr;
      throw;
    }
    canvas_->Handle = nullptr;
    return;
  }
  // All other messages, including a WM_PAINT without a DC, take the base path.
  TControl::Dispatch(m);
}

// Hands the position and the disabled flag straight to vclsim::controlAt and returns its result.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled) { return vclsim::controlAt(Pos, AllowDisabled); }
