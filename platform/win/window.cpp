// Windows, the message queue, timers, focus, capture and the keyboard state.
#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "gdi_internal.h"
#include "winbase.h"
#include "winsim.h"
#include "winuser.h"

namespace {

// Everything known about one window handle. Geometry is kept as the outer rectangle plus frame
// offsets, and the client area is derived from the two on each call.
struct Window {
  WNDPROC proc = nullptr;
  HWND parent = nullptr;
  HWND owner = nullptr;  // a top-level window's owner (made with a parent but without WS_CHILD)
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  RECT rect{0, 0, 0, 0};    // in the parent's client area (the screen when top-level)
  RECT frame{0, 0, 0, 0};   // client offsets: left, top, right, bottom
  // The pending paint area, as one bounding rectangle in client coordinates, and whether it still
  // asks for WM_ERASEBKGND; both are cleared together by ValidateRect and BeginPaint.
  bool hasUpdate = false;
  bool erase = false;
  RECT update{0, 0, 0, 0};
  std::uint64_t order = 0;  // creation order: WM_PAINT goes to older windows first
  // ShowWindow stores only SW_SHOWNORMAL, SW_SHOWMAXIMIZED and SW_SHOWMINIMIZED here.
  UINT showCmd = SW_SHOWNORMAL;
  RECT normal{0, 0, 0, 0};  // the placement kept while maximized or minimized
  SCROLLINFO bars[2]{};     // SB_HORZ, SB_VERT: range, page and position
  std::shared_ptr<gdi::Bitmap> surface;  // a top-level window's own surface (no provider)
};

// A timer fires once the clock reaches due. A set proc travels in the lParam of WM_TIMER, and
// DispatchMessageW calls it instead of the window procedure.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  std::uint64_t due;
};

// All of the module's state in one object, which resetWindows replaces as a whole.
struct State {
  std::map<UINT_PTR, Window> windows;
  // Handles start at 0x10000 and step by 4, so none is null and none is reused until resetWindows
  // starts the count again.
  UINT_PTR nextHandle = 0x10000;
  std::uint64_t nextOrder = 1;
  std::deque<MSG> queue;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 0x7000;
  // Simulated milliseconds, moved only by advanceClock; message times and timer due times read it.
  std::uint64_t clock = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  // Per virtual key: bit 0x80 while the key is down, bit 0x01 toggled on each press (as setKeyDown
  // keeps it).
  BYTE keys[256] = {};
  POINT cursor{0, 0};
  HWND leaveTracked = nullptr;  // TrackMouseEvent(TME_LEAVE): gets WM_MOUSELEAVE when the mouse leaves it
  bool quit = false;
  int quitCode = 0;
  winsim::SurfaceProvider surfaces = nullptr;
};

// A function-local static, built on first use, so any entry point may be the first one called.
State& st() {
  static State s;
  return s;
}

UINT_PTR key(HWND h) { return reinterpret_cast<UINT_PTR>(h); }

Window* find(HWND h) {
  if (!h) return nullptr;
  auto it = st().windows.find(key(h));
  return it == st().windows.end() ? nullptr : &it->second;
}

// find, plus ERROR_INVALID_WINDOW_HANDLE for a null or unknown handle.
Window* check(HWND h) {
  Window* w = find(h);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

// The outer size less the frame, never negative: a window {0,0,100,50} with frame {8,31,8,8} has
// the client area {0,0,84,11}.
RECT clientRect(const Window& w) {
  return RECT{0, 0, std::max<LONG>(0, width(w.rect) - w.frame.left - w.frame.right),
              std::max<LONG>(0, height(w.rect) - w.frame.top - w.frame.bottom)};
}

// True only when the window and each of its parents have WS_VISIBLE; owners are not walked. The
// final find makes a null or unknown handle, for which the loop does not run, answer false.
bool visibleChain(HWND h) {
  for (Window* w = find(h); w; w = find(w->parent))
    if (!(w->style & WS_VISIBLE)) return false;
  return find(h) != nullptr;
}

MSG makeMsg(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  MSG msg{};
  msg.hwnd = h;
  msg.message = m;
  msg.wParam = wp;
  msg.lParam = lp;
  msg.time = static_cast<DWORD>(st().clock);
  msg.pt = st().cursor;
  return msg;
}

// A null window matches any window, and lo and hi both zero match every message.
bool inFilter(const MSG& m, HWND h, UINT lo, UINT hi) {
  if (h && m.hwnd != h) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

// h is `of` or one of its descendants.
bool isSelfOrChild(HWND h, HWND of) {
  // An unknown handle on the way up ends the walk with false.
  for (HWND c = h; c;) {
    if (c == of) return true;
    Window* w = find(c);
    if (!w) return false;
    c = w->parent;
  }
  return false;
}

HWND topLevelOf(HWND h) {
  // Follows parents only, not owners; for an unknown handle the handle itself comes back.
  for (Window* w = find(h); w && w->parent; w = find(w->parent)) h = w->parent;
  return h;
}

// The surface under the top-level window: the provider's, else the window's own.
std::shared_ptr<gdi::Bitmap> surfaceOf(HWND top) {
  if (st().surfaces)
    if (HBITMAP b = st().surfaces(top))
      if (auto ref = gdi::bitmapRef(gdi::bitmapOf(b))) return ref;
  Window* w = find(top);
  RECT c = clientRect(*w);
  int cw = std::max<LONG>(1, width(c)), ch = std::max<LONG>(1, height(c));
  // The window's own bitmap is at least 1x1, so an empty client area still gets one, and a client
  // area of another size gets a fresh bitmap in place of the old one.
  if (!w->surface || w->surface->width != cw || w->surface->height != ch) w->surface = gdi::makeBitmap(cw, ch, 32, 4);
  return w->surface;
}

// A DC over the rectangle (screen coordinates) of the surface under the window.
HDC windowDC(HWND hwnd, bool whole) {
  // There is no desktop DC here.
  if (!hwnd) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!check(hwnd)) return nullptr;
  HWND top = topLevelOf(hwnd);
  POINT origin{0, 0};
  // The surface covers the top-level window's client area, so the rectangle is made relative to
  // that area's screen origin. With the top window at (100,100) and frame {8,31,...}, the origin
  // is (108,131), and a child client area at (120,150) sized 40x20 gives {12,19,52,39}.
  ClientToScreen(top, &origin);
  RECT r;
  if (whole) {
    GetWindowRect(hwnd, &r);
  } else {
    POINT p{0, 0};
    ClientToScreen(hwnd, &p);
    RECT c = clientRect(*find(hwnd));
    r = RECT{p.x, p.y, p.x + width(c), p.y + height(c)};
  }
  RECT area{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
  return gdi::newWindowDC(surfaceOf(top), area, hwnd);
}

}  // namespace

namespace winsim {

// Answers null with ERROR_INVALID_WINDOW_HANDLE for an unknown parent. The new window's rectangle
// stays empty until MoveWindow or SetWindowPos sets it, and no creation message is sent.
HWND createWindow(WNDPROC proc, HWND parent, DWORD style, DWORD exStyle, LONG_PTR userData) {
  State& s = st();
  if (parent && !find(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  UINT_PTR n = s.nextHandle;
  s.nextHandle += 4;
  Window w;
  w.proc = proc;
  // A window without WS_CHILD stays top-level: the window it was made with owns it.
  if (parent && !(style & WS_CHILD)) w.owner = parent;
  else w.parent = parent;
  w.style = style;
  w.exStyle = exStyle;
  w.userData = userData;
  w.order = s.nextOrder++;
  s.windows[n] = w;
  return reinterpret_cast<HWND>(n);
}

void setClientOffset(HWND hwnd, const RECT& frame) {
  if (Window* w = check(hwnd)) w->frame = frame;
}

std::size_t windowCount() { return st().windows.size(); }
std::size_t queuedMessages() { return st().queue.size(); }
std::uint64_t clockMs() { return st().clock; }
void advanceClock(std::uint64_t ms) { st().clock += ms; }

// The toggle bit flips only when an up key goes down, so a repeated down while already down leaves
// it: a Caps Lock pressed and released once sets 0x01, a second press clears it.
void setKeyDown(int vk, bool down) {
  BYTE& b = st().keys[vk & 0xFF];
  if (down) {
    if (!(b & 0x80)) b ^= 0x01;
    b |= 0x80;
  } else {
    b &= static_cast<BYTE>(~0x80);
  }
}

// Every window is dropped without WM_DESTROY; only the surface provider survives.
void resetWindows() {
  SurfaceProvider keep = st().surfaces;
  st() = State();
  st().surfaces = keep;
}

void setSurfaceProvider(SurfaceProvider provider) { st().surfaces = provider; }

bool updateNeedsErase(HWND hwnd) {
  Window* w = find(hwnd);
  return w && w->hasUpdate && w->erase;
}

// Keeps the windows and handle counters but empties the queue, the timers, the key state and all
// pending painting, and puts the clock back to zero.
void resetQueue() {
  State& s = st();
  s.queue.clear();
  s.timers.clear();
  s.clock = 0;
  s.focus = s.active = s.capture = s.leaveTracked = nullptr;
  std::memset(s.keys, 0, sizeof s.keys);
  s.quit = false;
  for (auto& e : s.windows) e.second.hasUpdate = e.second.erase = false;
}

}  // namespace winsim

extern "C" {

// Calls the window procedure at once, without the queue; an unknown handle answers 0 with the last
// error set.
LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = check(hwnd);
  if (!w) return 0;
  WNDPROC proc = w->proc;
  if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// A null window is allowed and is queued as a message for no window, which DispatchMessageW then
// drops.
BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !check(hwnd)) return FALSE;
  st().queue.push_back(makeMsg(hwnd, msg, wParam, lParam));
  return TRUE;
}

// Only a flag: WM_QUIT is made by PeekMessageW once no queued message passes the filter, and only
// when the window filter is null.
void WINAPI PostQuitMessage(int exitCode) {
  st().quit = true;
  st().quitCode = exitCode;
}

// Sources in order: posted messages in FIFO order, then WM_QUIT, then WM_PAINT made from pending
// update areas, then due timers. A null out fails with ERROR_INVALID_PARAMETER.
BOOL WINAPI PeekMessageW(LPMSG out, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  State& s = st();
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!inFilter(*it, hwnd, lo, hi)) continue;
    *out = *it;
    if (remove & PM_REMOVE) s.queue.erase(it);
    return TRUE;
  }
  if (s.quit && !hwnd) {
    *out = makeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0);
    if (remove & PM_REMOVE) s.quit = false;
    return TRUE;
  }
  // WM_PAINT stays until the window validates itself; older windows first.
  if (lo == 0 && hi == 0 ? true : (WM_PAINT >= lo && WM_PAINT <= hi)) {
    const std::pair<const UINT_PTR, Window>* best = nullptr;
    for (const auto& e : s.windows) {
      if (!e.second.hasUpdate) continue;
      HWND h = reinterpret_cast<HWND>(e.first);
      if (hwnd && !isSelfOrChild(h, hwnd)) continue;
      if (!visibleChain(h)) continue;
      // The oldest window by creation order wins.
      if (!best || e.second.order < best->second.order) best = &e;
    }
    if (best) {
      *out = makeMsg(reinterpret_cast<HWND>(best->first), WM_PAINT, 0, 0);
      return TRUE;
    }
  }
  if (lo == 0 && hi == 0 ? true : (WM_TIMER >= lo && WM_TIMER <= hi)) {
    Timer* due = nullptr;
    for (Timer& t : s.timers) {
      if (t.due > s.clock) continue;
      if (hwnd && t.hwnd != hwnd) continue;
      if (!due || t.due < due->due) due = &t;
    }
    if (due) {
      *out = makeMsg(due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
      // The next period counts from the current clock, not from the missed due time, and an elapse
      // of 0 counts as 1 so the timer cannot fire twice at one clock value: due 100, elapse 50,
      // taken at clock 130, is next due at 180. Without PM_REMOVE it stays due.
      if (remove & PM_REMOVE) due->due = s.clock + std::max<UINT>(due->elapse, 1);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  WCHAR ch[2] = {};
  // The scan code is bits 16..23 of the key message's lParam.
  UINT scan = (static_cast<UINT>(msg->lParam) >> 16) & 0xFF;
  if (ToUnicode(static_cast<UINT>(msg->wParam), scan, st().keys, ch, 2, 0) != 1) return FALSE;
  UINT m = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  // Put at the front, so the character is the next message read, ahead of anything posted earlier.
  st().queue.push_front(makeMsg(msg->hwnd, m, ch[0], msg->lParam));
  return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  // A timer proc is called directly with the current clock as its time, and the window procedure
  // never sees that WM_TIMER.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(st().clock));
    return 0;
  }
  if (!msg->hwnd) return 0;
  return SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    // Validating the whole window ends the stream of WM_PAINT messages that PeekMessageW would
    // otherwise keep making.
    case WM_PAINT: ValidateRect(hwnd, nullptr); return 0;
    // Nonzero means erased, so BeginPaint then reports fErase FALSE.
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    default: return 0;
  }
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

BOOL WINAPI IsWindow(HWND hwnd) { return find(hwnd) != nullptr; }

// WM_DESTROY reaches the window before its children are destroyed. Windows it only owns are left
// alone; its posted messages, timers, focus, activation, capture and leave tracking all go with
// it.
BOOL WINAPI DestroyWindow(HWND hwnd) {
  if (!check(hwnd)) return FALSE;
  SendMessageW(hwnd, WM_DESTROY, 0, 0);
  // Children are gathered before the recursion because each recursive call erases from the same
  // map.
  std::vector<HWND> children;
  for (const auto& e : st().windows)
    if (e.second.parent == hwnd) children.push_back(reinterpret_cast<HWND>(e.first));
  for (HWND c : children) DestroyWindow(c);
  State& s = st();
  s.windows.erase(key(hwnd));
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                s.queue.end());
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 s.timers.end());
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.active == hwnd) s.active = nullptr;
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.leaveTracked == hwnd) s.leaveTracked = nullptr;
  return TRUE;
}

HWND WINAPI GetParent(HWND hwnd) {
  Window* w = check(hwnd);
  if (!w) return nullptr;
  // The owner counts as the parent only for a WS_POPUP window.
  return w->parent ? w->parent : (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  Window* w = check(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_OWNER) return w->owner;
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

HWND WINAPI SetParent(HWND hwnd, HWND parent) {
  Window* w = check(hwnd);
  if (!w) return nullptr;
  // Refuses a parent that is the window itself or one of its descendants, which would make a loop.
  // The style and the owner stay as they were, and the rectangle keeps its numbers, now read in
  // the new parent's client area.
  if (parent && (!check(parent) || isSelfOrChild(parent, hwnd))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HWND old = w->parent;
  w->parent = parent;
  return old;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hwnd, int index) {
  Window* w = check(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID: return w->id;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Window* w = check(hwnd);
  if (!w) return 0;
  // The old value is read first; for an unknown index that read already sets
  // ERROR_INVALID_PARAMETER.
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_ID: w->id = value; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  return old;
}

// The 32-bit forms cut the pointer-sized value to a LONG.
LONG WINAPI GetWindowLongW(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtrW(hwnd, index)); }
LONG WINAPI SetWindowLongW(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, value));
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int cx, int cy, BOOL) {
  Window* w = check(hwnd);
  if (!w) return FALSE;
  // Negative sizes become 0. No message is sent and nothing is marked for painting.
  w->rect = RECT{x, y, x + std::max(cx, 0), y + std::max(cy, 0)};
  return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window* w = check(hwnd);
  if (!w) return FALSE;
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    // A move keeps the size: {10,10,110,60} moved to (0,5) becomes {0,5,100,55}, and any new size
    // is then measured from that new left and top.
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  w->rect = r;
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  // A changed frame is measured and painted again.
  if (flags & SWP_FRAMECHANGED) {
    NCCALCSIZE_PARAMS calc{};
    GetWindowRect(hwnd, &calc.rgrc[0]);
    // The window's screen rectangle goes out in rgrc[0]; the frame offsets used here are still
    // those given by setClientOffset.
    SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&calc));
    if (!(flags & SWP_NOREDRAW) && visibleChain(hwnd)) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  }
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  Window* w = check(hwnd);
  if (!w || !rect) return FALSE;
  POINT p{0, 0};
  // A top-level rectangle is already in screen coordinates; a child's is shifted by its parent's
  // client origin.
  if (w->parent) ClientToScreen(w->parent, &p);
  *rect = RECT{w->rect.left + p.x, w->rect.top + p.y, w->rect.right + p.x, w->rect.bottom + p.y};
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  Window* w = check(hwnd);
  if (!w || !rect) return FALSE;
  *rect = clientRect(*w);
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
  if (!check(hwnd) || !point) return FALSE;
  // Adds, for the window and each ancestor, its position and its left and top frame: a top window
  // at (100,100) with frame left 8 and top 31 holding a frameless child at (10,20) puts the
  // child's client origin at (118,151).
  for (Window* w = find(hwnd); w; w = find(w->parent)) {
    point->x += w->rect.left + w->frame.left;
    point->y += w->rect.top + w->frame.top;
  }
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
  if (!check(hwnd) || !point) return FALSE;
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL WINAPI ShowWindow(HWND hwnd, int cmd) {
  Window* w = check(hwnd);
  if (!w) return FALSE;
  BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  switch (cmd) {
    case SW_SHOWMAXIMIZED:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      // The normal rectangle is kept only when leaving the normal state, so minimizing after
      // maximizing keeps the rectangle from before both.
      if (w->showCmd == SW_SHOWNORMAL) w->normal = w->rect;
      w->showCmd = cmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWMINIMIZED;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: w->showCmd = SW_SHOWNORMAL; break;
    default: break;
  }
  // Every command other than SW_HIDE, SW_MINIMIZE included, makes the window visible. The answer
  // is whether it was visible before.
  if (cmd == SW_HIDE)
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
  else
    w->style |= WS_VISIBLE;
  return was;
}

BOOL WINAPI GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  Window* w = check(hwnd);
  if (!w) return FALSE;
  // The caller must set length to the structure's size first.
  if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  placement->flags = 0;
  placement->showCmd = w->showCmd;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  placement->rcNormalPosition = w->showCmd == SW_SHOWNORMAL ? w->rect : w->normal;
  return TRUE;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) { return visibleChain(hwnd) ? TRUE : FALSE; }

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  Window* w = check(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable)
    w->style &= ~static_cast<DWORD>(WS_DISABLED);
  else
    w->style |= WS_DISABLED;
  // WM_ENABLE goes out only when the state changes: it was disabled and is now enabled, or the
  // reverse. The answer is whether it was disabled before.
  if (wasDisabled == (enable ? TRUE : FALSE)) SendMessageW(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  Window* w = check(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Frame metrics of the stand-in's fixed desktop theme.
int WINAPI GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: case SM_CXVIRTUALSCREEN: return 1920;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return 1080;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 8;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    // Any other metric is 0.
    default: return 0;
  }
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A thick frame takes precedence over a dialog frame, and a dialog frame over a thin border; a
  // client edge adds 2 to whichever applies.
  int fx = 0, fy = 0;
  if (style & WS_THICKFRAME) {
    fx = GetSystemMetrics(SM_CXFRAME);
    fy = GetSystemMetrics(SM_CYFRAME);
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    fx = GetSystemMetrics(SM_CXDLGFRAME);
    fy = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (style & WS_BORDER) {
    fx = GetSystemMetrics(SM_CXBORDER);
    fy = GetSystemMetrics(SM_CYBORDER);
  }
  if (exStyle & WS_EX_CLIENTEDGE) {
    fx += 2;
    fy += 2;
  }
  // Every bit of WS_CAPTION must be set for the caption height to count. The menu bar is a fixed
  // 20 pixels high.
  int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  int menuBar = menu ? 20 : 0;
  // For a client area {0,0,400,300} with a thick frame and a caption and no menu, the rectangle
  // becomes {-8,-31,408,308}.
  rect->left -= fx;
  rect->right += fx;
  rect->top -= fy + caption + menuBar;
  rect->bottom += fy;
  return TRUE;
}

// The rectangle, or the whole client area when it is null, is clipped to the client area first; if
// nothing is left, nothing changes and the answer is still TRUE.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Window* w = check(hwnd);
  if (!w) return FALSE;
  RECT c = clientRect(*w);
  RECT r = rect ? *rect : c;
  r.left = std::max(r.left, c.left);
  r.top = std::max(r.top, c.top);
  r.right = std::min(r.right, c.right);
  r.bottom = std::min(r.bottom, c.bottom);
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // A second area widens the pending one to the box around both: {0,0,10,10} and then
  // {50,50,60,60} leave {0,0,60,60}. The erase request, once set, stays until validation.
  if (!w->hasUpdate) {
    w->update = r;
    w->hasUpdate = true;
  } else {
    w->update.left = std::min(w->update.left, r.left);
    w->update.top = std::min(w->update.top, r.top);
    w->update.right = std::max(w->update.right, r.right);
    w->update.bottom = std::max(w->update.bottom, r.bottom);
  }
  if (erase) w->erase = true;
  return TRUE;
}

// NOTE: differs from Windows: the update area is one rectangle, so validating a part of it
// validates it all unless the part leaves a band on one side.
BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
  Window* w = check(hwnd);
  if (!w) return FALSE;
  if (!rect) {
    w->hasUpdate = false;
    w->erase = false;
    return TRUE;
  }
  RECT& u = w->update;
  // A rectangle that spans the area's full width cuts off a band at the top or at the bottom: with
  // {0,0,100,100} pending, validating {0,0,100,30} leaves {0,30,100,100}. The branch below does
  // the same for left and right with a rectangle of full height.
  if (rect->left <= u.left && rect->right >= u.right) {
    if (rect->top <= u.top && rect->bottom >= u.bottom) {
      w->hasUpdate = false;
      w->erase = false;
    } else if (rect->top <= u.top && rect->bottom > u.top) {
      u.top = rect->bottom;
    } else if (rect->bottom >= u.bottom && rect->top < u.bottom) {
      u.bottom = rect->top;
    }
  } else if (rect->top <= u.top && rect->bottom >= u.bottom) {
    if (rect->left <= u.left && rect->right > u.left) u.left = rect->right;
    else if (rect->right >= u.right && rect->left < u.right) u.right = rect->left;
  }
  // A band that cut everything away leaves an empty area, which counts as validated.
  if (u.right <= u.left || u.bottom <= u.top) {
    w->hasUpdate = false;
    w->erase = false;
  }
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) { return windowDC(hwnd, false); }
HDC WINAPI GetWindowDC(HWND hwnd) { return windowDC(hwnd, true); }
int WINAPI ReleaseDC(HWND hwnd, HDC hdc) { return gdi::releaseWindowDC(hwnd, hdc) ? 1 : 0; }

// The pending area is taken and cleared before WM_ERASEBKGND is sent, so an invalidation made
// during painting starts a new area. With nothing pending, rcPaint is empty and the clip lets
// nothing through.
HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  Window* w = check(hwnd);
  if (!w || !ps) return nullptr;
  HDC dc = GetDC(hwnd);
  if (!dc) return nullptr;
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  bool erase = w->hasUpdate && w->erase;
  w->hasUpdate = w->erase = false;
  IntersectClipRect(dc, ps->rcPaint.left, ps->rcPaint.top, ps->rcPaint.right, ps->rcPaint.bottom);
  // fErase is TRUE only when an erase was pending and the WM_ERASEBKGND handler answered 0,
  // meaning it did not erase.
  ps->fErase = erase && SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  // Only the DC is released; the update area was already cleared by BeginPaint.
  return ReleaseDC(hwnd, ps->hdc) == 1;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  Window* w = check(hwnd);
  if (!w) return FALSE;
  if (rect) *rect = w->hasUpdate ? w->update : RECT{0, 0, 0, 0};
  return w->hasUpdate ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  Window* w = check(hwnd);
  if (!w) return FALSE;
  // Paints at once through SendMessageW, without the queue, and only a window with a pending area
  // whose whole parent chain is visible.
  if (w->hasUpdate && visibleChain(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (!check(hwnd)) return FALSE;
  // Regions and any flag outside this list fail with ERROR_NOT_SUPPORTED.
  if (region || (flags & ~(RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_VALIDATE | RDW_NOERASE | RDW_NOFRAME |
                           RDW_UPDATENOW | RDW_ERASENOW | RDW_ALLCHILDREN | RDW_NOCHILDREN))) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::vector<HWND> windows{hwnd};
  // Descendants are gathered level by level into the same list the loop is reading. The given
  // rectangle applies only to hwnd itself; every descendant is treated as a whole.
  if (flags & RDW_ALLCHILDREN)
    for (std::size_t i = 0; i < windows.size(); ++i)
      for (const auto& e : st().windows)
        if (e.second.parent == windows[i]) windows.push_back(reinterpret_cast<HWND>(e.first));
  for (HWND h : windows) {
    const RECT* r = h == hwnd ? rect : nullptr;
    if (flags & RDW_INVALIDATE) InvalidateRect(h, r, (flags & RDW_ERASE) ? TRUE : FALSE);
    if (flags & RDW_VALIDATE) ValidateRect(h, r);
  }
  // Painting waits until every window's area has been changed, and IsWindow is checked because a
  // paint handler may destroy windows further down the list.
  for (HWND h : windows) {
    if (!IsWindow(h) || !visibleChain(h)) continue;
    if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE)) SendMessageW(h, WM_NCPAINT, 1, 0);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(h);
  }
  return TRUE;
}

namespace {
SCROLLINFO* bar(HWND hwnd, int which) {
  Window* w = check(hwnd);
  if (!w) return nullptr;
  if (which != SB_HORZ && which != SB_VERT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  // The bar constant is itself the index into bars.
  return &w->bars[which];
}

// The position stays within the range less the page, as the scroll bar keeps it.
void clampPos(SCROLLINFO& b) {
  // In 64 bits: a range over all the ints holds more values than an int counts.
  const long long top = b.nMax - std::max(static_cast<long long>(b.nPage) - 1, 0LL);
  b.nPos = static_cast<int>(std::max<long long>(b.nMin, std::min<long long>(b.nPos, std::max<long long>(top, b.nMin))));
  b.nTrackPos = b.nPos;
}
}  // namespace

int WINAPI SetScrollInfo(HWND hwnd, int which, LPCSCROLLINFO info, BOOL) {
  SCROLLINFO* b = bar(hwnd, which);
  if (!b || !info) return 0;
  if (info->fMask & SIF_RANGE) {
    b->nMin = info->nMin;
    // nMax is raised to at least nMin, and the page is then cut to the span: range 0..9 with page
    // 20 keeps page 10.
    b->nMax = std::max(info->nMin, info->nMax);
  }
  if (info->fMask & SIF_PAGE) b->nPage = info->nPage;
  const long long span = static_cast<long long>(b->nMax) - b->nMin + 1;
  if (b->nPage > span) b->nPage = static_cast<UINT>(std::min<long long>(span, UINT_MAX));
  if (info->fMask & SIF_POS) b->nPos = info->nPos;
  clampPos(*b);
  // The answer is the position after clamping. No message is sent.
  return b->nPos;
}

BOOL WINAPI GetScrollInfo(HWND hwnd, int which, LPSCROLLINFO info) {
  SCROLLINFO* b = bar(hwnd, which);
  if (!b || !info) return FALSE;
  if (info->fMask & SIF_RANGE) {
    info->nMin = b->nMin;
    info->nMax = b->nMax;
  }
  // Only the fields named in fMask are written; the others keep what the caller had there.
  if (info->fMask & SIF_PAGE) info->nPage = b->nPage;
  if (info->fMask & SIF_POS) info->nPos = b->nPos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->nTrackPos;
  return TRUE;
}

int WINAPI SetScrollPos(HWND hwnd, int which, int pos, BOOL) {
  SCROLLINFO* b = bar(hwnd, which);
  if (!b) return 0;
  // The answer is the position before the change, not the clamped new one.
  int old = b->nPos;
  b->nPos = pos;
  clampPos(*b);
  return old;
}

int WINAPI GetScrollPos(HWND hwnd, int which) {
  SCROLLINFO* b = bar(hwnd, which);
  return b ? b->nPos : 0;
}

BOOL WINAPI SetScrollRange(HWND hwnd, int which, int lo, int hi, BOOL redraw) {
  SCROLLINFO i{sizeof(SCROLLINFO), SIF_RANGE, lo, hi, 0, 0, 0};
  // The bar is checked here because SetScrollInfo answers a position, which cannot tell a failure
  // from position 0.
  if (!bar(hwnd, which)) return FALSE;
  SetScrollInfo(hwnd, which, &i, redraw);
  return TRUE;
}

BOOL WINAPI TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  State& s = st();
  // A query answers the one tracked window, whatever other flags are set. Tracking holds one
  // window at a time; a new request replaces the old one without a WM_MOUSELEAVE to it.
  if (tme->dwFlags & TME_QUERY) {
    tme->dwFlags = s.leaveTracked ? TME_LEAVE : 0;
    tme->hwndTrack = s.leaveTracked;
    return TRUE;
  }
  if (tme->dwFlags & ~(TME_LEAVE | TME_CANCEL)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  if (!check(tme->hwndTrack)) return FALSE;
  if (tme->dwFlags & TME_CANCEL) {
    if (s.leaveTracked == tme->hwndTrack) s.leaveTracked = nullptr;
    return TRUE;
  }
  RECT r;
  // Both the cursor and the window rectangle are in screen coordinates.
  GetWindowRect(tme->hwndTrack, &r);
  POINT c = s.cursor;
  // Asked while the mouse is elsewhere: the leave comes at once.
  if (!(c.x >= r.left && c.x < r.right && c.y >= r.top && c.y < r.bottom)) {
    PostMessageW(tme->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  s.leaveTracked = tme->hwndTrack;
  return TRUE;
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  State& s = st();
  if (hwnd && !check(hwnd)) return 0;
  // A timer without a window always gets a new id from the counter; the id passed in is ignored.
  if (!hwnd) id = s.nextTimerId++;
  // A timer with the same window and id is restarted in place, with its new period and proc,
  // rather than added again.
  for (Timer& t : s.timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = s.clock + std::max<UINT>(elapse, 1);
      return id;
    }
  }
  s.timers.push_back(Timer{hwnd, id, elapse, proc, s.clock + std::max<UINT>(elapse, 1)});
  // A new window timer with id 0 answers 1, so a caller can tell it from a failure.
  return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  State& s = st();
  auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == s.timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s.timers.erase(it);
  // A WM_TIMER already queued for it is dropped too.
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(),
                               [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; }),
                s.queue.end());
  return TRUE;
}

HWND WINAPI SetFocus(HWND hwnd) {
  State& s = st();
  if (hwnd && !check(hwnd)) return nullptr;
  HWND old = s.focus;
  if (old == hwnd) return old;
  // The focus is stored before any message goes out. WM_SETFOCUS is skipped when the WM_KILLFOCUS
  // handler moved the focus elsewhere or destroyed the new window.
  s.focus = hwnd;
  if (old && find(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && s.focus == hwnd && find(hwnd)) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND WINAPI GetFocus() { return st().focus; }
HWND WINAPI GetActiveWindow() { return st().active; }

HWND WINAPI SetActiveWindow(HWND hwnd) {
  State& s = st();
  if (hwnd && !check(hwnd)) return nullptr;
  HWND old = s.active;
  if (old == hwnd) return old;
  s.active = hwnd;
  // The window losing activation learns the new one in lParam, and the one gaining it learns the
  // old one.
  if (old && find(old)) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  if (hwnd) SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  return old;
}

HWND WINAPI SetCapture(HWND hwnd) {
  State& s = st();
  if (hwnd && !check(hwnd)) return nullptr;
  HWND old = s.capture;
  s.capture = hwnd;
  // WM_CAPTURECHANGED goes to the previous holder, with the new holder in lParam, and not when the
  // same window captures again.
  if (old && old != hwnd && find(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

// Always TRUE, even when nothing held the capture.
BOOL WINAPI ReleaseCapture() {
  State& s = st();
  HWND old = s.capture;
  s.capture = nullptr;
  if (old && find(old)) SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND WINAPI GetCapture() { return st().capture; }

SHORT WINAPI GetKeyState(int vk) {
  BYTE b = st().keys[vk & 0xFF];
  // The down bit spreads over the high byte so that the SHORT is negative while the key is down:
  // down and toggled gives 0xFF81, that is -127.
  return static_cast<SHORT>(((b & 0x80) ? 0xFF80 : 0) | (b & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  // Only whether the key is down, as 0x8000; the toggle bit is left out.
  return static_cast<SHORT>((st().keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

BOOL WINAPI GetKeyboardState(BYTE* state) {
  if (!state) return FALSE;
  // Both directions copy exactly 256 bytes, so the caller's buffer must hold that many.
  std::memcpy(state, st().keys, 256);
  return TRUE;
}

BOOL WINAPI SetKeyboardState(BYTE* state) {
  if (!state) return FALSE;
  std::memcpy(st().keys, state, 256);
  return TRUE;
}

namespace {
// Scan codes of the US layout for the keys the platform types.
struct ScanEntry {
  UINT vk;
  UINT scan;
};
// Searched in order, so the first entry that matches answers.
const ScanEntry kScan[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},
    {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14},
    {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21}, {'G', 0x22}, {'H', 0x23},
    {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {VK_OEM_1, 0x27}, {VK_SHIFT, 0x2A}, {'Z', 0x2C},
    {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32}, {VK_OEM_COMMA, 0x33},
    {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35}, {VK_MENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A},
    {VK_F1, 0x3B}, {VK_F2, 0x3C}, {VK_F3, 0x3D}, {VK_F4, 0x3E}, {VK_F5, 0x3F}, {VK_F10, 0x44},
    {VK_HOME, 0x47}, {VK_UP, 0x48}, {VK_PRIOR, 0x49}, {VK_LEFT, 0x4B}, {VK_RIGHT, 0x4D},
    {VK_END, 0x4F}, {VK_DOWN, 0x50}, {VK_NEXT, 0x51}, {VK_INSERT, 0x52}, {VK_DELETE, 0x53},
    {VK_F12, 0x58},
};
}  // namespace

UINT WINAPI MapVirtualKeyW(UINT code, UINT mapType) {
  for (const ScanEntry& e : kScan) {
    // Map type 0 goes from virtual key to scan code and 1 back again; another type, or a code
    // missing from the table, answers 0.
    if (mapType == 0 && e.vk == code) return e.scan;
    if (mapType == 1 && e.scan == code) return e.vk;
  }
  return 0;
}

// Gives at most one UTF-16 unit, decided only by the virtual key and the key state (the process's
// own when keys is null); it answers 1 with the unit written, or 0.
int WINAPI ToUnicode(UINT vk, UINT, const BYTE* keys, LPWSTR buffer, int size, UINT) {
  if (!buffer || size < 1) return 0;
  const BYTE* k = keys ? keys : st().keys;
  bool shift = (k[VK_SHIFT] & 0x80) != 0;
  bool ctrl = (k[VK_CONTROL] & 0x80) != 0;
  bool alt = (k[VK_MENU] & 0x80) != 0;
  // Caps Lock counts by its toggle bit, not by whether it is held down.
  bool caps = (k[VK_CAPITAL] & 0x01) != 0;
  WCHAR c = 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl without Alt makes a control code: Ctrl+C gives 3. Alt with a letter gives nothing, and
    // otherwise the case is Shift differing from Caps Lock, so Shift with Caps Lock on gives lower
    // case.
    if (ctrl && !alt) {
      c = static_cast<WCHAR>(vk - 'A' + 1);
    } else if (!alt) {
      bool upper = shift != caps;
      c = static_cast<WCHAR>(upper ? vk : vk - 'A' + 'a');
    }
  } else if (ctrl || alt) {
    // With Ctrl or Alt held, a key other than a letter gives a character only for Ctrl+Backspace
    // (127), Ctrl+Enter (10) and Ctrl+Esc (27).
    if (ctrl && !alt && vk == VK_BACK) c = 127;
    else if (ctrl && !alt && (vk == VK_RETURN)) c = 10;
    else if (ctrl && !alt && vk == VK_ESCAPE) c = 27;
  } else if (vk >= '0' && vk <= '9') {
    static const char16_t shifted[] = u")!@#$%^&*(";
    // Shift picks the symbol from the same position in the row: Shift+2 gives '@'.
    c = shift ? shifted[vk - '0'] : static_cast<WCHAR>(vk);
  } else {
    switch (vk) {
      case VK_SPACE: c = u' '; break;
      case VK_RETURN: c = 13; break;
      case VK_ESCAPE: c = 27; break;
      case VK_BACK: c = 8; break;
      case VK_TAB: c = 9; break;
      case VK_OEM_MINUS: c = shift ? u'_' : u'-'; break;
      case VK_OEM_PLUS: c = shift ? u'+' : u'='; break;
      case VK_OEM_COMMA: c = shift ? u'<' : u','; break;
      case VK_OEM_PERIOD: c = shift ? u'>' : u'.'; break;
      case VK_OEM_1: c = shift ? u':' : u';'; break;
      case VK_OEM_2: c = shift ? u'?' : u'/'; break;
      case VK_ADD: c = u'+'; break;
      case VK_SUBTRACT: c = u'-'; break;
      case VK_MULTIPLY: c = u'*'; break;
      case VK_DIVIDE: c = u'/'; break;
      case VK_DECIMAL: c = u'.'; break;
      default:
        if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) c = static_cast<WCHAR>(u'0' + (vk - VK_NUMPAD0));
        break;
    }
  }
  if (!c) return 0;
  buffer[0] = c;
  return 1;
}

int WINAPI ToAscii(UINT vk, UINT scan, const BYTE* keys, WORD* chars, UINT flags) {
  WCHAR w[2] = {};
  int n = ToUnicode(vk, scan, keys, w, 2, flags);
  // A unit at or above 0x80 would come out as '?'.
  if (n == 1 && chars) *chars = static_cast<WORD>(w[0] < 0x80 ? w[0] : '?');
  return n;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = st().cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
  State& s = st();
  s.cursor = POINT{x, y};
  // Leaving the tracked window, or going into one of its child windows, ends the tracking.
  if (HWND t = s.leaveTracked) {
    RECT r;
    bool inside = GetWindowRect(t, &r) && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    for (const auto& e : s.windows) {
      if (!inside) break;
      // Only visible direct children take the cursor out of the tracked window; grandchildren are
      // not checked. No mouse-move message is sent.
      if (e.second.parent != t || !(e.second.style & WS_VISIBLE)) continue;
      RECT c;
      GetWindowRect(reinterpret_cast<HWND>(e.first), &c);
      if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) inside = false;
    }
    if (!inside) {
      s.leaveTracked = nullptr;
      PostMessageW(t, WM_MOUSELEAVE, 0, 0);
    }
  }
  return TRUE;
}

BOOL WINAPI MessageBeep(UINT type) {
  // Only logged to the shown-dialog log, with the beep type in flags.
  winsim::Shown s;
  s.kind = "MessageBeep";
  s.flags = type;
  winsim::logShown(s);
  return TRUE;
}

DWORD WINAPI GetMessagePos() {
  // The current cursor, not where it was when the last message was read; each coordinate is packed
  // into 16 bits, x in the low word and y in the high.
  return static_cast<DWORD>(MAKELONG(st().cursor.x, st().cursor.y));
}

// The current clock, not the time of the last message.
LONG WINAPI GetMessageTime() { return static_cast<LONG>(st().clock); }

}  // extern "C"

namespace winsim {
// Simulates dragging a scroll bar's thumb: SB_THUMBTRACK and SB_THUMBPOSITION carry the clamped
// position, then SB_ENDSCROLL follows. The position itself is never moved here, so the window's
// handler must set it; range 0..99 with page 10 dragged to 200 tracks 90.
bool dragScrollThumb(HWND hwnd, int which, int pos) {
  if (!bar(hwnd, which)) return false;
  const UINT msg = which == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  for (int code : {SB_THUMBTRACK, SB_THUMBPOSITION}) {
    // looked up again: the window may be gone after a message
    SCROLLINFO* b = bar(hwnd, which);
    if (!b) return false;
    SCROLLINFO t = *b;
    t.nPos = pos;
    clampPos(t);
    b->nTrackPos = t.nPos;
    const int track = t.nPos;
    // Only the low 16 bits of the position fit in wParam; a handler reads the full value from
    // nTrackPos through GetScrollInfo.
    SendMessageW(hwnd, msg, MAKEWPARAM(code, static_cast<WORD>(track & 0xFFFF)), 0);
  }
  if (!bar(hwnd, which)) return false;
  SendMessageW(hwnd, msg, SB_ENDSCROLL, 0);
  // Once the drag ends, the track position falls back to whatever position the handlers left.
  if (SCROLLINFO* b = bar(hwnd, which)) b->nTrackPos = b->nPos;
  return true;
}
}  // namespace winsim
