/*
 * Tests how the simulated windowing layer delivers messages: sent messages run the window
 * procedure at once, while posted messages, paints, timers and mouse leaves wait for the pump. The
 * shared g_log records each message that reaches logProc as "message:wParam", and the tests
 * compare it against the expected sequence. The fixture resets all windows before and after each
 * test and empties the log. pump() drains the queue the way a message loop would: it validates
 * windows on WM_PAINT, translates keys into WM_CHAR and dispatches. validatingProc stands in for a
 * window that validates its own paints when the test dispatches messages without pump().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "winsim.h"

namespace {

// Filled only by logProc, so validatingProc entries appear here too; entries keep delivery order,
// and tests clear it between steps to compare just one step's messages.
std::vector<std::string> g_log;

// Answers 7 for every message except WM_PAINT, so a test can tell a SendMessageW result that came
// from the procedure apart from a failure's 0.
LRESULT CALLBACK logProc(HWND, UINT msg, WPARAM wp, LPARAM) {
  g_log.push_back(std::to_string(msg) + ":" + std::to_string(wp));
  if (msg == WM_PAINT) return 0;  // does not validate: the window keeps its update rectangle
  return 7;
}

// Logs as logProc and validates on WM_PAINT, as a window that paints does.
LRESULT CALLBACK validatingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = logProc(h, msg, wp, lp);
  // Validates after logging, so the log still shows the WM_PAINT and the window stops asking to be
  // painted again.
  if (msg == WM_PAINT) ValidateRect(h, nullptr);
  return r;
}

class WinMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    // Destroys any windows, timers and queued messages a previous test left behind.
    winsim::resetWindows();
    g_log.clear();
  }
  void TearDown() override { winsim::resetWindows(); }
  static void pump() {
    MSG m;
    // The guard of 100 ends the loop even if the queue keeps refilling itself.
    for (int guard = 0; guard < 100 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
      // logProc never validates, so without this the same WM_PAINT would be returned on every
      // peek.
      if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
      // Queues the WM_CHAR for a WM_KEYDOWN right after it.
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
};

TEST_F(WinMessages, SendRunsAtOncePostWaitsForThePump) {
  HWND w = winsim::createWindow(logProc, nullptr, WS_VISIBLE, 0, 0);
  EXPECT_EQ(PostMessageW(w, WM_USER + 1, 1, 0), TRUE);
  // Runs logProc before returning, so its 7 comes back and only this message is in the log so far.
  EXPECT_EQ(SendMessageW(w, WM_USER + 2, 2, 0), 7);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0], std::to_string(WM_USER + 2) + ":2");
  // The message posted earlier is delivered only now.
  pump();
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[1], std::to_string(WM_USER + 1) + ":1");
}

TEST_F(WinMessages, InvalidHandlesFailWithTheWindowError) {
  // A handle value that no window was created with.
  HWND bogus = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x1234));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(bogus, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(0);
  EXPECT_EQ(PostMessageW(bogus, WM_USER, 0, 0), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // SetTimer gives 0 for a window that does not exist.
  EXPECT_EQ(SetTimer(bogus, 1, 10, nullptr), 0u);
  HWND w = winsim::createWindow(logProc, nullptr, 0, 0, 0);
  PostMessageW(w, WM_USER, 0, 0);
  DestroyWindow(w);
  EXPECT_FALSE(IsWindow(w));
  // DestroyWindow leaves no message for the destroyed window in the queue.
  EXPECT_EQ(winsim::queuedMessages(), 0u) << "a destroyed window's posted messages are dropped";
}

TEST_F(WinMessages, PaintComesAfterPostedMessagesAndInvalidationsAddUp) {
  HWND w = winsim::createWindow(logProc, nullptr, WS_VISIBLE, 0, 0);
  // A 100 by 50 window holds both invalidated rectangles.
  MoveWindow(w, 0, 0, 100, 50, FALSE);
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  // The two rectangles add up to their bounding box: left min(10,30)=10, top min(10,5)=5, right
  // max(20,40)=40, bottom max(20,15)=20.
  InvalidateRect(w, &a, FALSE);
  InvalidateRect(w, &b, TRUE);
  PostMessageW(w, WM_USER, 0, 0);
  MSG m;
  // WM_PAINT waits behind posted messages even though the invalidation came first.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  RECT u;
  // TRUE because the WM_PAINT was taken off the queue without validating, so the update rectangle
  // is still there.
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.top, 5);
  EXPECT_EQ(u.right, 40);
  EXPECT_EQ(u.bottom, 20);
  // An unvalidated window is painted again; a validated one is not.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
  ValidateRect(w, nullptr);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // A hidden window gets no WM_PAINT.
  ShowWindow(w, SW_HIDE);
  InvalidateRect(w, nullptr, TRUE);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WinMessages, TimersFireOnTheAdvancedClockOnly) {
  HWND w = winsim::createWindow(logProc, nullptr, WS_VISIBLE, 0, 0);
  // With a window, SetTimer answers the ID it was given.
  EXPECT_EQ(SetTimer(w, 5, 60, nullptr), 5u);
  pump();
  EXPECT_TRUE(g_log.empty());
  // 59 of the 60 has not been enough for the timer to fire.
  winsim::advanceClock(59);
  pump();
  EXPECT_TRUE(g_log.empty());
  winsim::advanceClock(1);
  pump();
  ASSERT_EQ(g_log.size(), 1u);
  // The timer's wParam is its ID, 5.
  EXPECT_EQ(g_log[0], std::to_string(WM_TIMER) + ":5");
  // Late timers are coalesced: one WM_TIMER however far the clock moved.
  winsim::advanceClock(600);
  pump();
  // One more message, not ten, for 600 of clock.
  EXPECT_EQ(g_log.size(), 2u);
  EXPECT_TRUE(KillTimer(w, 5));
  winsim::advanceClock(600);
  pump();
  EXPECT_EQ(g_log.size(), 2u);
  // A second kill of the same ID fails because the timer is already gone.
  EXPECT_FALSE(KillTimer(w, 5));
}

TEST_F(WinMessages, TranslateMessagePutsTheCharacterNext) {
  HWND w = winsim::createWindow(logProc, nullptr, WS_VISIBLE, 0, 0);
  PostMessageW(w, WM_KEYDOWN, 'A', 0);
  PostMessageW(w, WM_USER, 0, 0);
  // Shift is held only while the pump runs, which is when TranslateMessage reads the key state.
  winsim::setKeyDown(VK_SHIFT, true);
  pump();
  winsim::setKeyDown(VK_SHIFT, false);
  ASSERT_EQ(g_log.size(), 3u);
  EXPECT_EQ(g_log[0], std::to_string(WM_KEYDOWN) + ":65");
  // The WM_CHAR comes right after its WM_KEYDOWN, ahead of the WM_USER that was posted before it.
  EXPECT_EQ(g_log[1], std::to_string(WM_CHAR) + ":65");
  EXPECT_EQ(g_log[2], std::to_string(WM_USER) + ":0");
}

TEST_F(WinMessages, KeysToCharacters) {
  // expect 0 means the key makes no character, so ToUnicode must answer 0; Ctrl turns A into 1 and
  // Backspace into 127.
  struct Case { UINT vk; int shift, ctrl; WCHAR expect; } cases[] = {
      {'A', 0, 0, u'a'}, {'A', 1, 0, u'A'}, {'A', 0, 1, 1}, {'1', 1, 0, u'!'}, {VK_SPACE, 0, 0, u' '},
      {VK_RETURN, 0, 0, 13}, {VK_ESCAPE, 0, 0, 27}, {VK_BACK, 0, 1, 127}, {VK_LEFT, 0, 0, 0},
      {VK_OEM_PERIOD, 0, 0, u'.'}, {VK_F4, 0, 0, 0},
  };
  for (const auto& c : cases) {
    BYTE keys[256] = {};
    // The high bit, 0x80, marks a key as down in a key state table.
    if (c.shift) keys[VK_SHIFT] = 0x80;
    if (c.ctrl) keys[VK_CONTROL] = 0x80;
    WCHAR out[2] = {};
    int n = ToUnicode(c.vk, 0, keys, out, 2, 0);
    EXPECT_EQ(n, c.expect ? 1 : 0) << c.vk;
    if (n) {
      EXPECT_EQ(out[0], c.expect) << c.vk;
    }
  }
  // Type 0 maps a virtual key to its scan code, and type 1 maps the scan code back.
  EXPECT_EQ(MapVirtualKeyW('A', 0), 0x1Eu);
  EXPECT_EQ(MapVirtualKeyW(0x1E, 1), static_cast<UINT>('A'));
}

TEST_F(WinMessages, FrameRepaintsComeAsNonClientPaintsApartFromTheClientPaint) {
  HWND w = winsim::createWindow(validatingProc, nullptr, WS_VISIBLE, 0, 0);
  MoveWindow(w, 0, 0, 100, 50, FALSE);
  HWND child = winsim::createWindow(validatingProc, w, WS_VISIBLE | WS_CHILD, 0, 0);
  MoveWindow(child, 0, 0, 10, 10, FALSE);
  const std::string nc = std::to_string(WM_NCPAINT) + ":1", calc = std::to_string(WM_NCCALCSIZE) + ":1",
                    paint = std::to_string(WM_PAINT) + ":0";
  struct Case {
    std::function<void()> act;
    std::vector<std::string> log;  // at once, "|", then from the pump
    const char* what;
  } cases[] = {
      {[&] { SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED); }, {calc, nc}, "a changed frame"},
      {[&] { SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_NOREDRAW); },
       {calc}, "measured, not painted"},
      {[&] { RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME); }, {nc, "|", paint},
       "the frame at once, the client area with the pump"},
      {[&] { RedrawWindow(w, nullptr, nullptr, RDW_FRAME); }, {}, "the frame alone needs invalidating"},
      {[&] { RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }, {paint}, "painted at once"},
      {[&] { RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN); }, {"|", paint, paint}, "the child window too"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty queue, both windows validated and an empty log.
    pump();
    ValidateRect(w, nullptr);
    ValidateRect(child, nullptr);
    g_log.clear();
    c.act();
    // Separates what the action sent at once from what the loop below takes from the queue.
    g_log.push_back("|");
    MSG m;
    // Dispatches without validating, because validatingProc does that itself; at most 10 messages
    // are taken.
    for (int guard = 0; guard < 10 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++guard) DispatchMessageW(&m);
    std::vector<std::string> expect = c.log;
    // A case with no "|" expects every message at once, so the marker goes at the end.
    if (std::find(expect.begin(), expect.end(), "|") == expect.end()) expect.push_back("|");
    EXPECT_EQ(g_log, expect) << c.what;
  }
  HRGN rgn = CreateRectRgn(0, 0, 1, 1);
  // Update regions are not supported, so a region makes the call fail.
  EXPECT_EQ(RedrawWindow(w, nullptr, rgn, RDW_INVALIDATE), FALSE) << "no regions";
  DeleteObject(rgn);
}

TEST_F(WinMessages, ScrollPositionsStayWithinTheRangeLessThePage) {
  HWND w = winsim::createWindow(logProc, nullptr, WS_VISIBLE, 0, 0);
  struct Case {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int expectPos;
    UINT expectPage;
    const char* what;
  } cases[] = {
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 50, 50, 10, "inside"},
      {SIF_POS, 0, 0, 0, 95, 90, 10, "past the last page"},
      {SIF_PAGE, 0, 0, 30, 0, 70, 30, "a bigger page moves the position back"},
      {SIF_POS, 0, 0, 0, -5, 0, 30, "before the start"},
      {SIF_RANGE, 10, 20, 0, 0, 10, 11, "a range smaller than the page shrinks the page"},
      {SIF_RANGE | SIF_PAGE | SIF_POS, -2000000000, 2000000000, 3000000000u, 1999999999, -999999999, 3000000000u,
       "a range and a page wider than the ints"},
      {SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 0, 99, 99, 0, "no page: the last value"},
  };
  for (const Case& c : cases) {
    SCROLLINFO in{sizeof(SCROLLINFO), c.mask, c.min, c.max, c.page, c.pos, 0};
    // SetScrollInfo answers the position after clamping.
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &in, TRUE), c.expectPos) << c.what;
    SCROLLINFO out{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &out)) << c.what;
    EXPECT_EQ(out.nPos, c.expectPos) << c.what;
    EXPECT_EQ(out.nPage, c.expectPage) << c.what;
    EXPECT_EQ(GetScrollPos(w, SB_VERT), c.expectPos) << c.what;
  }
  EXPECT_EQ(GetScrollPos(w, SB_HORZ), 0) << "each bar keeps its own";
  // 99 is what the last case left.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 40, TRUE), 99) << "answers the old position";
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 40);
  SCROLLINFO ctl{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 1, 0};
  // Scroll bar controls are not supported; the call answers 0 and sets the error.
  EXPECT_EQ(SetScrollInfo(w, SB_CTL, &ctl, TRUE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // Setting scroll info sends no message to the window.
  EXPECT_TRUE(g_log.empty()) << "no messages";
}

TEST_F(WinMessages, MouseLeaveComesOnceWhenTheCursorLeavesTheTrackedWindow) {
  HWND top = winsim::createWindow(logProc, nullptr, WS_VISIBLE, 0, 0);
  MoveWindow(top, 0, 0, 100, 100, FALSE);
  HWND child = winsim::createWindow(logProc, top, WS_VISIBLE | WS_CHILD, 0, 0);
  MoveWindow(child, 50, 50, 20, 20, FALSE);
  const std::string leave = std::to_string(WM_MOUSELEAVE) + ":0";
  auto track = [](HWND h) {
    // Asks for a single WM_MOUSELEAVE when the cursor leaves h.
    TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, h, 0};
    return TrackMouseEvent(&t);
  };
  struct Step {
    HWND tracked;  // tracked before the move (null: keep)
    int x, y;
    bool leaves;
    const char* what;
  } steps[] = {
      {top, 10, 10, false, "inside"},
      {nullptr, 99, 99, false, "still inside"},
      {nullptr, 100, 50, true, "out of the right edge"},
      {nullptr, 150, 50, false, "tracking ended with the leave"},
      {nullptr, 10, 10, false, "back inside, not tracked"},
      {top, 55, 55, true, "into a child window"},
      {child, 60, 60, false, "the child tracks"},
      {nullptr, 40, 40, true, "the child is left for its parent"},
  };
  for (const Step& s : steps) {
    if (s.tracked) {
      ASSERT_TRUE(track(s.tracked)) << s.what;
    }
    g_log.clear();
    SetCursorPos(s.x, s.y);
    pump();
    EXPECT_EQ(g_log, s.leaves ? std::vector<std::string>{leave} : std::vector<std::string>{}) << s.what;
  }
  SetCursorPos(10, 10);
  ASSERT_TRUE(track(top));
  TRACKMOUSEEVENT q{sizeof(TRACKMOUSEEVENT), TME_QUERY, nullptr, 0};
  // A query fills in the window that is being tracked.
  ASSERT_TRUE(TrackMouseEvent(&q));
  EXPECT_EQ(q.hwndTrack, top);
  TRACKMOUSEEVENT cancel{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_CANCEL, top, 0};
  ASSERT_TRUE(TrackMouseEvent(&cancel));
  g_log.clear();
  SetCursorPos(500, 500);
  pump();
  EXPECT_TRUE(g_log.empty()) << "cancelled";
  g_log.clear();
  ASSERT_TRUE(track(top));
  pump();
  // Tracking asked for while the cursor is already outside sends the leave at the next pump.
  EXPECT_EQ(g_log, std::vector<std::string>{leave}) << "asked while the mouse is elsewhere";
}

TEST_F(WinMessages, FocusCaptureAndGeometry) {
  HWND top = winsim::createWindow(logProc, nullptr, WS_VISIBLE, 0, 0);
  MoveWindow(top, 100, 200, 300, 300, FALSE);
  // Offsets of the client area from the window's left, top, right and bottom edges.
  winsim::setClientOffset(top, RECT{8, 31, 8, 8});
  HWND child = winsim::createWindow(logProc, top, WS_VISIBLE | WS_CHILD, 0, 0);
  MoveWindow(child, 10, 20, 50, 50, FALSE);
  POINT p{1, 2};
  ClientToScreen(child, &p);
  // The window origin, plus the client offset, plus the child's position, plus the point.
  EXPECT_EQ(p.x, 100 + 8 + 10 + 1);
  EXPECT_EQ(p.y, 200 + 31 + 20 + 2);
  ScreenToClient(child, &p);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  RECT c;
  GetClientRect(top, &c);
  // 300 - 8 - 8 = 284 across and 300 - 31 - 8 = 261 down.
  EXPECT_EQ(c.right, 284);
  EXPECT_EQ(c.bottom, 261);

  g_log.clear();
  SetFocus(top);
  SetFocus(child);
  // Focus on top, then top loses it and the child gets it: three messages in that order.
  ASSERT_EQ(g_log.size(), 3u);
  // WM_SETFOCUS and WM_KILLFOCUS are single digits, so two characters cover the message and its
  // colon.
  EXPECT_EQ(g_log[0].substr(0, 2), std::to_string(WM_SETFOCUS) + ":");
  EXPECT_EQ(g_log[1].substr(0, 2), std::to_string(WM_KILLFOCUS) + ":");
  EXPECT_EQ(g_log[2].substr(0, 2), std::to_string(WM_SETFOCUS) + ":");
  EXPECT_EQ(GetFocus(), child);
  SetCapture(child);
  EXPECT_EQ(GetCapture(), child);
  // Destroying the parent also destroys the child, and clears focus and capture that were held by
  // the child.
  DestroyWindow(top);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(IsWindow(child));

  RECT r{0, 0, 200, 100};
  AdjustWindowRectEx(&r, WS_CAPTION | WS_THICKFRAME, FALSE, 0);
  // The frame and caption add 16 across and 39 down to the 200 by 100 client rectangle.
  EXPECT_EQ(r.right - r.left, 216);
  EXPECT_EQ(r.bottom - r.top, 100 + 16 + 23);
}

}  // namespace
