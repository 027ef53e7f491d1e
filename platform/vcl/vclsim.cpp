// Input, modal handlers, pictures and reset of the control-library stand-in.
#include <Clipbrd.hpp>
#include "vclsim.h"

#include <algorithm>
#include <vector>

#include "winsim.h"
#include <Grids.hpp>
#include <StdCtrls.hpp>

namespace {

// The control the simulated mouse is over. updateHover sends it CM_MOUSELEAVE when another control
// takes its place, and forget and reset clear it so that a freed control is never messaged.
TControl* g_hover = nullptr;

// One modal-handler registration. With byType set it matches the form's exact dynamic type;
// otherwise name is compared with the form's class name or its Name.
struct HandlerEntry {
  std::string name;
  bool byType = false;
  std::type_index type = std::type_index(typeid(void));
  vclsim::ModalHandler handler;
};
// The registry is a function-local static, so it exists on first use. Entries are appended, and
// findModalHandler scans from the back, so the most recent match wins.
std::vector<HandlerEntry>& handlers() {
  static std::vector<HandlerEntry> h;
  return h;
}

// Keeps what follows the last "::", so "ui::TformX" gives "TformX". A string without "::" comes
// back whole.
std::string withoutNamespace(const std::string& s) {
  auto p = s.rfind("::");
  return p == std::string::npos ? s : s.substr(p + 2);
}

// Walks from the control up through every parent; one hidden or disabled ancestor makes the whole
// chain refuse input. A null control counts as enabled.
bool enabledChain(const TControl* c) {
  for (; c; c = c->GetParent())
    if (!c->Visible || !c->Enabled) return false;
  return true;
}

// The deepest visible window under a screen point inside `root`.
TWinControl* windowAt(TWinControl* root, const TPoint& screen) {
  // Children are tested from the highest index down, so of two overlapping children the later one
  // wins. Only visible windowed children are descended into, recursively, and the point is
  // converted again into each child's client coordinates.
  TPoint p = root->ScreenToClient(screen);
  for (int i = root->ControlCount - 1; i >= 0; --i) {
    TControl* c = root->Controls[i];
    if (!c->IsWindowed() || !c->Visible) continue;
    if (c->BoundsRect.get().Contains(p)) return windowAt(static_cast<TWinControl*>(c), screen);
  }
  return root;
}

// Scans forms from the last index down, skipping forms held by a parent and hidden ones. Answers
// the first form whose bounds contain the screen point, or null when none does.
TCustomForm* topFormAt(const TPoint& screen) {
  for (int i = Screen->CustomFormCount - 1; i >= 0; --i) {
    TCustomForm* f = Screen->CustomForms[i];
    if (f->Parent.get() || !f->Visible) continue;
    if (f->BoundsRect.get().Contains(screen)) return f;
  }
  return nullptr;
}

TControl* deepestAt(TWinControl* w, const TPoint& screen, bool allowDisabled) {
  TPoint p = w->ScreenToClient(screen);
  // ControlAtPos looks for a child of w at the point; when there is none, w itself is the answer,
  // so a non-null w never yields null.
  if (TControl* g = w->ControlAtPos(p, allowDisabled)) return g;
  return w;
}

void updateHover(TControl* now) {
  // g_hover is updated before either message is sent, so handlers see the new control; leave is
  // sent before enter.
  if (now == g_hover) return;
  TControl* old = g_hover;
  g_hover = now;
  if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (now) now->Perform(CM_MOUSEENTER, 0, 0);
}

// Builds the MK_ flags of a mouse message's wParam: extra carries the button being pressed, ORed
// with the buttons and modifiers in shift. For example, ssCtrl with extra MK_LBUTTON gives
// MK_CONTROL|MK_LBUTTON.
WPARAM mouseKeys(TShiftState shift, UINT extra) {
  WPARAM k = extra;
  if (shift.Contains(ssShift)) k |= MK_SHIFT;
  if (shift.Contains(ssCtrl)) k |= MK_CONTROL;
  if (shift.Contains(ssLeft)) k |= MK_LBUTTON;
  if (shift.Contains(ssRight)) k |= MK_RBUTTON;
  if (shift.Contains(ssMiddle)) k |= MK_MBUTTON;
  return k;
}

// Posts a mouse message for a screen point to the window that gets it; false when none takes it
// (the window under the point, or its form, is hidden or disabled).
bool postMouse(TControl* origin, const TPoint& screen, UINT msg, WPARAM keys) {
  // The cursor moves first, so code that reads the cursor position while serving the message sees
  // this point.
  SetCursorPos(screen.X, screen.Y);
  TWinControl* target = nullptr;
  // While a window holds the capture it gets the message wherever the point is, and the enabled
  // and hover steps below are skipped.
  if (HWND cap = GetCapture()) {
    target = TWinControl::FindControl(cap);
  } else {
    TCustomForm* form = GetParentForm(origin);
    // Outside a form (a drop-down window's list, say), the top-level window that holds it.
    TControl* outer = origin;
    while (outer->GetParent()) outer = outer->GetParent();
    TWinControl* root = form ? static_cast<TWinControl*>(form) : dynamic_cast<TWinControl*>(outer);
    TCustomForm* top = topFormAt(screen);
    // When the point lies outside the origin's own root window but over another top-level form,
    // that form is searched instead.
    if (top && (!form || top != form) && root && !root->BoundsRect.get().Contains(screen)) root = top;
    // root is null when the origin has no form and its outermost ancestor is not a windowed
    // control.
    if (!root) return false;
    target = windowAt(root, screen);
    // Both the control chain and the window of its form (or its own window, without a form) must
    // be enabled. A window disabled while a modal form is open therefore refuses the message.
    if (!enabledChain(target) || !IsWindowEnabled(GetParentForm(target) ? GetParentForm(target)->Handle.get() : target->Handle.get()))
      return false;
    // Only moves and presses change the hover; releases and double-clicks leave it as it was.
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN)
      updateHover(deepestAt(target, screen, false));
  }
  if (!target) return false;
  // lParam packs the target's client coordinates into two 16-bit halves.
  TPoint p = target->ScreenToClient(screen);
  PostMessageW(target->Handle, msg, keys, MAKELPARAM(p.X, p.Y));
  // The queue is served at once, so the effects are in place when the caller resumes.
  Application->ProcessMessages();
  return true;
}

// The focused window, else the active form's window; null when neither exists, and then the key
// functions post nothing.
HWND keyTarget() {
  if (HWND f = GetFocus()) return f;
  if (TCustomForm* a = Screen->ActiveCustomForm) return a->Handle;
  return nullptr;
}

// Marks Shift, Ctrl and Alt in the platform key state as shift holds them, so GetKeyState sees
// them while the key is handled.
void holdModifiers(TShiftState shift, bool down) {
  if (shift.Contains(ssShift)) winsim::setKeyDown(VK_SHIFT, down);
  if (shift.Contains(ssCtrl)) winsim::setKeyDown(VK_CONTROL, down);
  if (shift.Contains(ssAlt)) winsim::setKeyDown(VK_MENU, down);
}

// Keystroke lParam: repeat count 1, the scan code in bits 16-23, bit 29 for Alt, and bits 30-31
// set for a release.
LPARAM keyData(WORD vk, TShiftState shift, bool up) {
  LPARAM l = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, 0)) << 16);
  if (shift.Contains(ssAlt)) l |= 0x20000000;
  if (up) l |= static_cast<LPARAM>(0xC0000000u);
  return l;
}

}  // namespace

// Called when a control goes away, so updateHover never sends CM_MOUSELEAVE to a freed control.
void vclsim_access::forget(TControl* c) {
  if (g_hover == c) g_hover = nullptr;
}

namespace vclsim {

void processMessages() { Application->ProcessMessages(); }

void advance(std::uint64_t ms) {
  // The clock moves first and the queue is served after, so timers that became due fire within
  // this call.
  winsim::advanceClock(ms);
  Application->ProcessMessages();
}

void idle() { Application->Idle(); }

void keyDown(WORD vk, TShiftState shift) {
  // Modifiers and the key are marked down before the message is posted, so GetKeyState reports
  // them held during handling.
  holdModifiers(shift, true);
  winsim::setKeyDown(vk, true);
  HWND t = keyTarget();
  if (t) PostMessageW(t, shift.Contains(ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, keyData(vk, shift, false));
  Application->ProcessMessages();
}

void keyUp(WORD vk, TShiftState shift) {
  // A key let go already (a modal window that the press opened took its release) is not
  // released twice.
  const bool held = GetKeyState(vk) < 0;
  // Modifiers are released only after the queue is served, so a key-up handler still sees Shift,
  // Ctrl or Alt held.
  winsim::setKeyDown(vk, false);
  HWND t = keyTarget();
  if (t && held) PostMessageW(t, shift.Contains(ssAlt) ? WM_SYSKEYUP : WM_KEYUP, vk, keyData(vk, shift, true));
  Application->ProcessMessages();
  holdModifiers(shift, false);
}

void releaseHeldKeys() {
  const bool alt = GetKeyState(VK_MENU) < 0;
  // Covers virtual keys from VK_BACK to 0xFE. The Alt state is read before the loop, because
  // VK_MENU is itself released inside it, and decides system or plain key up for every key.
  for (int vk = VK_BACK; vk <= 0xFE; ++vk) {
    if (GetKeyState(vk) >= 0) continue;
    winsim::setKeyDown(vk, false);
    if (HWND t = keyTarget())
      PostMessageW(t, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk),
                   keyData(static_cast<WORD>(vk), alt ? TShiftState{ssAlt} : TShiftState(), true));
  }
  Application->ProcessMessages();
}

void pressKey(WORD vk, TShiftState shift) {
  keyDown(vk, shift);
  keyUp(vk, shift);
}

void typeText(const UnicodeString& text) {
  // Lowercase letters press the letter's key alone, uppercase ones add ssShift, and digits and
  // space press their own code. Anything else, such as '.', is posted as WM_CHAR with lParam 1 and
  // no key down or up.
  for (char16_t c : text.str()) {
    if (c >= u'a' && c <= u'z') {
      pressKey(static_cast<WORD>(c - u'a' + u'A'));
    } else if (c >= u'A' && c <= u'Z') {
      pressKey(static_cast<WORD>(c), TShiftState{ssShift});
    } else if ((c >= u'0' && c <= u'9') || c == u' ') {
      pressKey(static_cast<WORD>(c));
    } else if (HWND t = keyTarget()) {
      PostMessageW(t, WM_CHAR, c, 1);
      Application->ProcessMessages();
    }
  }
}

bool mouseMove(TControl* c, int x, int y, TShiftState shift) {
  return postMouse(c, c->ClientToScreen(TPoint(x, y)), WM_MOUSEMOVE, mouseKeys(shift, 0));
}

bool mouseDown(TControl* c, int x, int y, TMouseButton b, TShiftState shift) {
  UINT msg = b == mbLeft ? WM_LBUTTONDOWN : b == mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
  UINT key = b == mbLeft ? MK_LBUTTON : b == mbRight ? MK_RBUTTON : MK_MBUTTON;
  // The button is marked down before posting so handlers see it held; mouseUp clears it before its
  // own post.
  winsim::setKeyDown(b == mbLeft ? VK_LBUTTON : b == mbRight ? VK_RBUTTON : VK_MBUTTON, true);
  return postMouse(c, c->ClientToScreen(TPoint(x, y)), msg, mouseKeys(shift, key));
}

bool mouseUp(TControl* c, int x, int y, TMouseButton b, TShiftState shift) {
  UINT msg = b == mbLeft ? WM_LBUTTONUP : b == mbRight ? WM_RBUTTONUP : WM_MBUTTONUP;
  winsim::setKeyDown(b == mbLeft ? VK_LBUTTON : b == mbRight ? VK_RBUTTON : VK_MBUTTON, false);
  return postMouse(c, c->ClientToScreen(TPoint(x, y)), msg, mouseKeys(shift, 0));
}

// Centre by integer division, so a client width of 75 gives x 37.
bool click(TControl* c) { return click(c, c->ClientWidth / 2, c->ClientHeight / 2); }

// The answer is that of the press alone; the move's and release's answers are dropped.
bool click(TControl* c, int x, int y, TMouseButton b, TShiftState shift) {
  mouseMove(c, x, y, shift);
  const bool pressed = mouseDown(c, x, y, b, shift);
  mouseUp(c, x, y, b, shift);
  return pressed;
}

bool dblClick(TControl* c, int x, int y) {
  // After the first click, a WM_LBUTTONDBLCLK and a release follow at the same point, giving down,
  // up, double-click, up. The answers of the last two are not reported.
  const bool pressed = click(c, x, y);
  TPoint s = c->ClientToScreen(TPoint(x, y));
  winsim::setKeyDown(VK_LBUTTON, true);
  postMouse(c, s, WM_LBUTTONDBLCLK, MK_LBUTTON);
  winsim::setKeyDown(VK_LBUTTON, false);
  postMouse(c, s, WM_LBUTTONUP, 0);
  return pressed;
}

void wheel(TControl* c, int delta, TShiftState shift) {
  // The wheel message goes to the focused window; with no focus it goes to c's own window or its
  // parent's. Its point is c's centre in screen coordinates.
  HWND t = GetFocus();
  if (!t) {
    auto* w = dynamic_cast<TWinControl*>(c);
    if (!w) w = c->GetParent();
    if (!w) return;
    t = w->Handle;
  }
  TPoint s = c->ClientToScreen(TPoint(c->ClientWidth / 2, c->ClientHeight / 2));
  // delta passes through short, so a negative value such as -120 fits the high word of wParam.
  PostMessageW(t, WM_MOUSEWHEEL, MAKEWPARAM(mouseKeys(shift, 0), static_cast<WORD>(static_cast<short>(delta))),
               MAKELPARAM(s.X, s.Y));
  Application->ProcessMessages();
}

TControl* controlAt(const TPoint& screen, bool allowDisabled) {
  // Only top-level forms are searched, so the answer is null where no visible form covers the
  // point.
  TCustomForm* f = topFormAt(screen);
  if (!f) return nullptr;
  return deepestAt(windowAt(f, screen), screen, allowDisabled);
}

void clickAt(int sx, int sy, TMouseButton b) {
  // allowDisabled is true so a disabled control is still found; click then decides whether it
  // takes the press.
  TControl* c = controlAt(TPoint(sx, sy), true);
  if (!c) return;
  TPoint p = c->ScreenToClient(TPoint(sx, sy));
  click(c, p.X, p.Y, b);
}

bool closeBox(TCustomForm* form) {
  // Refused when the form has no window yet or its window is disabled, as under a modal form.
  if (!form->HandleAllocated() || !IsWindowEnabled(form->Handle)) return false;
  PostMessageW(form->Handle, WM_CLOSE, 0, 0);
  Application->ProcessMessages();
  return true;
}

void setModalHandler(const std::string& name, ModalHandler handler) {
  auto& h = handlers();
  // Removes only a name registration with the same string; type registrations are untouched. An
  // empty handler just removes.
  h.erase(std::remove_if(h.begin(), h.end(), [&](const HandlerEntry& e) { return !e.byType && e.name == name; }), h.end());
  if (handler) h.push_back(HandlerEntry{name, false, std::type_index(typeid(void)), std::move(handler)});
}

void setModalHandlerFor(std::type_index type, ModalHandler handler) {
  auto& h = handlers();
  h.erase(std::remove_if(h.begin(), h.end(), [&](const HandlerEntry& e) { return e.byType && e.type == type; }), h.end());
  if (handler) h.push_back(HandlerEntry{std::string(), true, type, std::move(handler)});
}

// A name entry matches when its text without namespaces equals the class name, or its full text
// equals the form's non-empty Name. A type entry needs the exact dynamic type.
ModalHandler findModalHandler(TCustomForm* form) {
  std::string cls = withoutNamespace(form->ClassName().toUtf8());
  std::string name = form->Name.get().toUtf8();
  auto& h = handlers();
  for (auto it = h.rbegin(); it != h.rend(); ++it) {
    if (it->byType ? it->type == std::type_index(typeid(*form))
                   : (withoutNamespace(it->name) == cls || (!name.empty() && it->name == name)))
      return it->handler;
  }
  return nullptr;
}

void clearModalHandlers() { handlers().clear(); }

namespace {
// The listener stays in static storage between calls and is empty until set.
ModalNoticeListener& modalNoticeListener() {
  static ModalNoticeListener l;
  return l;
}
}  // namespace

void setModalNoticeListener(ModalNoticeListener listener) { modalNoticeListener() = std::move(listener); }

void noticeModal(TCustomForm* form, ModalNotice notice, const std::string& detail) {
  // A copy is called, so a listener that replaces itself while running is not destroyed under it.
  if (ModalNoticeListener l = modalNoticeListener()) l(form, notice, detail);
}

namespace {
FormShownListener& formShownListener() {
  static FormShownListener l;
  return l;
}
}  // namespace

void setFormShownListener(FormShownListener listener) { formShownListener() = std::move(listener); }

void noticeShown(TCustomForm* form) {
  if (FormShownListener l = formShownListener()) l(form);
}

namespace {
std::vector<std::pair<std::type_index, ItemChooser>>& choosers() {
  static std::vector<std::pair<std::type_index, ItemChooser>> c;
  return c;
}

// "COL,ROW" as two numbers.
bool cellOf(const std::u16string& s, int& col, int& row) {
  auto comma = s.find(u',');
  if (comma == std::u16string::npos || comma == 0 || comma + 1 >= s.size()) return false;
  auto number = [](const std::u16string& t, int& out) {
    if (t.empty() || t.size() > 9) return false;
    out = 0;
    for (char16_t ch : t) {
      if (ch < u'0' || ch > u'9') return false;
      out = out * 10 + (ch - u'0');
    }
    return true;
  };
  return number(s.substr(0, comma), col) && number(s.substr(comma + 1), row);
}

// The first scrolling row (column) that shows cell i whole with the fewest scrolled away, as a
// user scrolls to it: the present one when the cell is fixed, shows whole already, or is the
// first one and larger than the room.
int firstShowingWhole(const TGridAxisDrawInfo& a, int i) {
  // Extents holds each cell's size, negative for a hidden cell; lw, the line width, follows each
  // shown cell.
  const std::vector<int>& ext = *a.Extents;
  const int lw = a.EffectiveLineWidth;
  // Fixed cells never scroll, so the current first cell stays.
  if (i < a.FixedCellCount) return a.FirstGridCell;
  if (i < a.FirstGridCell) return i;
  // Sums shown cells from the fixed boundary up to i, stopping once past GridExtent.
  int pos = a.FixedBoundary;
  for (int k = a.FirstGridCell; k < i && pos <= a.GridExtent; ++k)
    if (ext[k] >= 0) pos += ext[k] + lw;
  // The current first cell stays when i is that cell or already ends inside GridExtent.
  if (i == a.FirstGridCell || pos + ext[i] <= a.GridExtent) return a.FirstGridCell;
  const int room = a.GridExtent - a.FixedBoundary;
  // Walks back from i, adding sizes until they exceed the room. With room 100, lw 1 and three
  // cells of 40 ending at i, the sums are 41, 82 and 123; 122 > 100 stops the walk, so first is
  // the cell just before i.
  int first = i, sum = 0;
  for (int k = i; k >= a.FixedCellCount; --k) {
    if (ext[k] < 0) {
      first = k;
      continue;
    }
    sum += ext[k] + lw;
    if (k != i && sum - lw > room) break;
    first = k;
  }
  return first;
}
}  // namespace

bool showGridCell(TCustomGrid* grid, int col, int row, TPoint& point, std::string& error) {
  const std::string name = std::to_string(col) + "," + std::to_string(row);
  // Bounds are checked before indexing ColWidths and RowHeights.
  if (col < 0 || row < 0 || col >= grid->ColCount || row >= grid->RowCount) {
    error = "the grid has no cell " + name + " (it has " + std::to_string(grid->ColCount) + " columns and " +
            std::to_string(grid->RowCount) + " rows)";
    return false;
  }
  if (grid->ColWidths[col] < 0 || grid->RowHeights[row] < 0) {
    error = "the grid's cell " + name + " is hidden (its " + std::string(grid->RowHeights[row] < 0 ? "row" : "column") +
            " takes no room)";
    return false;
  }
  // Twice: a scroll bar that a scroll shows or hides changes the room.
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass recomputes the draw info from the grid's current state; the loop stops early once
    // the wanted first row and column are already in place.
    TGridDrawInfo d;
    grid->CalcDrawInfo(d);
    const int left = firstShowingWhole(d.Horz, col), top = firstShowingWhole(d.Vert, row);
    if (left == grid->LeftCol && top == grid->TopRow) break;
    if (left != grid->LeftCol) grid->LeftCol = left;
    if (top != grid->TopRow) grid->TopRow = top;
    processMessages();
  }
  // The part of the cell inside the client area; a cell larger than it shows from its top left.
  const TRect r = grid->CellRect(col, row);
  // Clips the cell rectangle to the client area, whose origin is 0,0.
  const TRect visible(std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, grid->ClientWidth.get()),
                      std::min(r.Bottom, grid->ClientHeight.get()));
  if (visible.Width() <= 0 || visible.Height() <= 0) {
    error = "the grid's cell " + name + " cannot be shown (the grid's client area is " +
            std::to_string(grid->ClientWidth) + "x" + std::to_string(grid->ClientHeight) + ", the first row " +
            std::to_string(grid->TopRow) + " and column " + std::to_string(grid->LeftCol) + " in view)";
    return false;
  }
  // Centre of the visible part: 10..50 by 20..40 gives 30,30.
  point = TPoint((visible.Left + visible.Right) / 2, (visible.Top + visible.Bottom) / 2);
  // MouseCoord confirms that the chosen point maps back to the same cell.
  const TGridCoord hit = grid->MouseCoord(point.X, point.Y);
  if (hit.X != col || hit.Y != row) {
    error = "a click inside the grid's cell " + name + " lands on cell " + std::to_string(hit.X) + "," +
            std::to_string(hit.Y);
    return false;
  }
  return true;
}

TRect showControl(TControl* control, TWinControl** clippedBy) {
  if (clippedBy) *clippedBy = nullptr;
  bool scrolled = false;
  // Each form ancestor scrolls, innermost first as the walk goes outward. Positions are compared
  // before and after, so the queue is served only when something moved.
  for (TWinControl* p = control->GetParent(); p; p = p->GetParent())
    if (auto* f = dynamic_cast<TCustomForm*>(p)) {
      const int x = f->HorzScrollBar->Position, y = f->VertScrollBar->Position;
      f->ScrollInView(control);
      scrolled = scrolled || x != f->HorzScrollBar->Position || y != f->VertScrollBar->Position;
    }
  if (scrolled) processMessages();
  // The client area, clipped by the client area of each parent, in the control's client points.
  const TPoint origin = control->ClientToScreen(TPoint(0, 0));
  TRect shown(origin.X, origin.Y, origin.X + control->ClientWidth, origin.Y + control->ClientHeight);
  for (TWinControl* p = control->GetParent(); p; p = p->GetParent()) {
    const TPoint at = p->ClientToScreen(TPoint(0, 0));
    shown = TRect(std::max(shown.Left, at.X), std::max(shown.Top, at.Y), std::min(shown.Right, at.X + p->ClientWidth.get()),
                  std::min(shown.Bottom, at.Y + p->ClientHeight.get()));
    if (shown.IsEmpty()) {
      if (clippedBy) *clippedBy = p;
      return TRect(0, 0, 0, 0);
    }
  }
  // Moves the result back into the control's client coordinates.
  shown.Offset(-origin.X, -origin.Y);
  return shown;
}

void setItemChooser(std::type_index type, ItemChooser chooser) {
  auto& c = choosers();
  // Replaces any chooser for the same type; an empty chooser only removes.
  c.erase(std::remove_if(c.begin(), c.end(), [&](const auto& e) { return e.first == type; }), c.end());
  if (chooser) c.emplace_back(type, std::move(chooser));
}

ItemChooser findItemChooser(TControl* control) {
  // The most recently registered chooser whose class the control has (exactly first).
  for (const auto& [type, chooser] : choosers())
    if (type == std::type_index(typeid(*control))) return chooser;
  return nullptr;
}

bool chooseItem(TControl* control, const UnicodeString& item, std::string& error) {
  // Grids are handled before any registered chooser is looked up.
  if (auto* grid = dynamic_cast<TCustomGrid*>(control)) {
    int col = 0, row = 0;
    if (!cellOf(item.str(), col, row)) {
      error = "a grid cell is chosen as COL,ROW, not \"" + item.toUtf8() + "\"";
      return false;
    }
    TPoint at;
    if (!showGridCell(grid, col, row, at, error)) return false;
    if (!click(grid, at.X, at.Y)) {
      error = "the click on its cell " + item.toUtf8() + " reached no window that takes input";
      return false;
    }
    return true;
  }
  if (ItemChooser chooser = findItemChooser(control)) return chooser(control, item, error);
  // Answers the index of the item with matching case, or -1. When IndexOf finds nothing, the error
  // lists the first ten items and adds ", ..." when there are more.
  auto indexIn = [&](TStrings* items) {
    int i = items->IndexOf(item);
    // IndexOf ignores case; a user picks the item as written.
    for (int k = 0; k < items->Count; ++k)
      if (items->Get(k) == item) return k;
    if (i < 0) {
      std::string list;
      for (int k = 0; k < items->Count && k < 10; ++k) list += (k ? ", \"" : "\"") + items->Get(k).toUtf8() + "\"";
      if (items->Count > 10) list += ", ...";
      error = "no item \"" + item.toUtf8() + "\" (items: " + (list.empty() ? std::string("none") : list) + ")";
    }
    return -1;
  };
  if (auto* combo = dynamic_cast<TCustomComboBox*>(control)) {
    int i = indexIn(combo->Items);
    if (i < 0) return false;
    // As a user with the keyboard: open the list, go to the top, down to the item, take it.
    if (TCustomForm* f = GetParentForm(combo); f && !f->Active) SetActiveWindow(f->Handle);
    combo->SetFocus();
    processMessages();
    // F4 opens the list, Home goes to index 0, and i presses of Down reach item i (i 2 gives Home,
    // Down, Down); Return takes it. Success is judged by ItemIndex afterwards.
    pressKey(VK_F4);
    pressKey(VK_HOME);
    for (int k = 0; k < i; ++k) pressKey(VK_DOWN);
    pressKey(VK_RETURN);
    if (combo->ItemIndex != i) {
      error = "the item \"" + item.toUtf8() + "\" was not taken";
      return false;
    }
    return true;
  }
  if (auto* list = dynamic_cast<TCustomListBox*>(control)) {
    int i = indexIn(list->Items);
    if (i < 0) return false;
    TRect r = list->ItemRect(i);
    // An item wholly above or below the client area is made the top item, and its rectangle is
    // taken again.
    if (r.Bottom <= 0 || r.Top >= list->ClientHeight) {
      list->TopIndex = i;
      r = list->ItemRect(i);
    }
    click(list, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    if (list->ItemIndex != i) {
      error = "the item \"" + item.toUtf8() + "\" was not taken";
      return false;
    }
    return true;
  }
  error = "a " + control->ClassName().toUtf8() + " has no items to choose";
  return false;
}

void paintToBitmap(TWinControl* control, TBitmap* bitmap) {
  auto* form = dynamic_cast<TCustomForm*>(control);
  // Only a top-level form is drawn with a frame and caption; anything else paints straight into
  // the bitmap.
  bool framed = form && !form->Parent.get();
  bitmap->SetSize(control->Width, control->Height);
  TCanvas* c = bitmap->Canvas;
  if (!framed) {
    control->PaintTo(c->Handle, 0, 0);
    return;
  }
  TPoint origin = form->ClientOrigin;
  // Offsets from the form's outer top left to its client origin: fx is the side border, fy the top
  // border plus caption.
  int fx = origin.X - form->Left, fy = origin.Y - form->Top;
  c->Brush->Color = clBtnFace;
  c->FillRect(TRect(0, 0, form->Width, form->Height));
  c->Pen->Color = clBtnShadow;
  c->Brush->Style = bsClear;
  c->Rectangle(0, 0, form->Width, form->Height);
  // A caption bar is drawn only when the top offset exceeds the side one; its text is centred
  // vertically by the height of "Wy".
  if (fy > fx) {
    c->Brush->Style = bsSolid;
    c->Brush->Color = clActiveCaption;
    c->FillRect(TRect(fx > 0 ? 1 : 0, 1, form->Width - 1, fy - 1));
    c->Font->Color = clCaptionText;
    c->Font->Style = TFontStyles{fsBold};
    c->Brush->Style = bsClear;
    c->TextOut(fx + 6, (fy - c->TextHeight(u"Wy")) / 2, form->Caption);
  }
  form->PaintTo(c->Handle, fx, fy);
  form->paintScrollBars(c->Handle, fx, fy);
}

bool writePng(TWinControl* control, const std::string& hostPath) {
  // Exceptions from painting or saving become false; the bitmap is local and is freed either way.
  try {
    TBitmap b;
    paintToBitmap(control, &b);
    b.SaveToFile(winsim::toWindowsPath(hostPath));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void reset() {
  clearModalHandlers();
  Clipboard()->Clear();
  // Frees the last form each round, or its topmost owner other than Application, which frees the
  // form along with that owner. The guard caps the loop at 1000 rounds should a free leave the
  // count unchanged.
  for (int guard = 0; guard < 1000 && Screen->CustomFormCount > 0; ++guard) {
    TCustomForm* f = Screen->CustomForms[Screen->CustomFormCount - 1];
    TComponent* owner = f->Owner;
    while (owner && owner->Owner.get()) owner = owner->Owner;
    if (owner && owner != Application) owner->Free();
    else f->Free();
  }
  // Capture, hover, the queue and the application's hooks are cleared after the forms are gone, so
  // no later message reaches a freed form.
  SetCaptureControl(nullptr);
  g_hover = nullptr;
  winsim::resetQueue();
  Application->OnMessage = nullptr;
  Application->OnIdle = nullptr;
  Application->SetMainForm(nullptr);
}

}  // namespace vclsim
