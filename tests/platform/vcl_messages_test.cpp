// The control-library stand-in's message model: the order of posted and sent messages, the
// application's message hook, painting with update rectangles, the control messages that
// property changes send, and modal loops nested from posted messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <StdCtrls.hpp>
#include <gdisim.h>
#include <vclsim.h>

#include "vcl_fixture.h"

namespace {

using vcltest::g_log;
using vcltest::note;

// Fixture for the message tests; shownForm gives each test a shown form to place controls on, so
// surface pixels can be read in form coordinates.
class VclMessages : public vcltest::Fixture {
 protected:
  // A shown borderless form (its client area is the whole surface) at the screen's origin.
  TForm* shownForm(int w = 200, int h = 150) {
    auto* f = Construct<TForm>(Application);
    f->BorderStyle = bsNone;
    f->SetBounds(0, 0, w, h);
    f->Show();
    // Draining the queue here lets the show's own paint and other queued work finish, so it does
    // not appear in the logs a test clears and checks afterwards.
    vclsim::processMessages();
    return f;
  }
};

// A custom control that records the messages it gets and paints its client area in one colour.
class TProbe : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // Prefix of every line this probe writes to the log, so tests with several probes can tell them
  // apart.
  std::string name = "probe";
  TColor face = clBlue;
  // When false, Paint draws nothing, so whatever the erase left is what shows on the surface.
  bool fill = true;
  // Makes WM_ERASEBKGND answer Result 1 and skip the base class, so no background is painted.
  bool swallowErase = false;
  bool swallowInvalidate = false;
  // Logs messages from WM_USER to WM_USER+99 by their offset, e.g. WM_USER+4 becomes "p user 4".
  bool logAll = false;
  // ClipRect seen by the last Paint, and below it the update rectangle seen by the last plain
  // WM_PAINT.
  TRect clipSeen;
  TRect updateSeen;
  // Each case notes first and hands the message to the base class afterwards. Because the WM_PAINT
  // note is written before the base class handles it, an erase sent during that handling logs
  // after it, which gives the "p paint", "p erase" order the tests expect.
  void WndProc(TMessage& m) override {
    switch (m.Msg) {
      case WM_PAINT: {
        RECT u{0, 0, 0, 0};
        // Only a plain WM_PAINT (WParam zero, no DC passed in) reads the update rectangle, and it
        // does so before the base class validates it; when nothing is pending GetUpdateRect
        // returns false and updateSeen keeps its old value.
        if (!m.WParam && GetUpdateRect(Handle, &u, FALSE)) updateSeen = TRect(u);
        note(name + " paint");
        break;
      }
      case WM_ERASEBKGND:
        note(name + " erase");
        if (swallowErase) {
          // Result 1 tells the sender the background is done; returning before the base class
          // keeps it from filling with Color.
          m.Result = 1;
          return;
        }
        break;
      case CM_INVALIDATE:
        // Returning here drops the invalidation before the base class sees it, so nothing is
        // repainted.
        if (swallowInvalidate) return;
        break;
      case WM_SETFOCUS: note(name + " WM_SETFOCUS"); break;
      case WM_KILLFOCUS: note(name + " WM_KILLFOCUS"); break;
      case CM_ENTER: note(name + " CM_ENTER"); break;
      case CM_EXIT: note(name + " CM_EXIT"); break;
      case WM_SIZE: note(name + " WM_SIZE " + std::to_string(LOWORD(m.LParam)) + "x" + std::to_string(HIWORD(m.LParam))); break;
      case CM_ENABLEDCHANGED: note(name + " CM_ENABLEDCHANGED"); break;
      case CM_VISIBLECHANGED: note(name + " CM_VISIBLECHANGED " + std::to_string(m.WParam)); break;
      case CM_TEXTCHANGED: note(name + " CM_TEXTCHANGED"); break;
      case CM_FONTCHANGED: note(name + " CM_FONTCHANGED"); break;
      case CM_COLORCHANGED: note(name + " CM_COLORCHANGED"); break;
      case CM_PARENTFONTCHANGED: note(name + " CM_PARENTFONTCHANGED"); break;
      case CM_PARENTCOLORCHANGED: note(name + " CM_PARENTCOLORCHANGED"); break;
      default:
        if (logAll && m.Msg >= WM_USER && m.Msg < WM_USER + 100) note(name + " user " + std::to_string(m.Msg - WM_USER));
        break;
    }
    TCustomControl::WndProc(m);
  }
  void Paint() override {
    // Recorded before the fill check, so the clip is seen even when the probe paints nothing.
    clipSeen = Canvas->ClipRect;
    if (!fill) return;
    Canvas->Brush->Color = face;
    // Fills the whole client area; the canvas clip keeps the drawing inside the update region,
    // which is what the painting test's pixel checks rely on.
    Canvas->FillRect(ClientRect);
  }
  void Resize() override {
    note(name + " Resize");
    TCustomControl::Resize();
  }
};

// Creates a probe with the parent as owner, names it, parents it and sizes it; it does not pump
// the queue, so callers call processMessages when they need it painted.
TProbe* probeOn(TWinControl* parent, const char* name, int l, int t, int w, int h) {
  auto* p = new TProbe(parent);
  p->name = name;
  p->Parent = parent;
  p->SetBounds(l, t, w, h);
  return p;
}

// The form is borderless at the origin, so a control at (l, t) shows its pixel (x, y) at surface
// (l + x, t + y).
TColor surfacePixel(TForm* f, int x, int y) { return f->GetSurface()->Canvas->Pixels[x][y]; }

// --- the queue -----------------------------------------------------------------------------------

TEST_F(VclMessages, MessagesPostedFromAHandlerRunAfterItReturnsInPostOrder) {
  TForm* f = shownForm();
  TProbe* p = probeOn(f, "p", 0, 0, 20, 20);
  p->logAll = true;
  vclsim::processMessages();
  g_log.clear();
  // WM_USER+1 posts two more and sends one; the sent one runs inside it, the posted ones after.
  Application->OnMessage = [p](TMsg& msg, bool&) {
    if (msg.message == WM_USER + 1) {
      note("first begins");
      PostMessageW(p->Handle, WM_USER + 2, 0, 0);
      PostMessageW(p->Handle, WM_USER + 3, 0, 0);
      SendMessageW(p->Handle, WM_USER + 4, 0, 0);
      note("first ends");
    }
  };
  // Posting only queues the message; neither the hook nor the window sees it until
  // processMessages.
  PostMessageW(p->Handle, WM_USER + 1, 0, 0);
  EXPECT_TRUE(g_log.empty()) << "posting never runs the message at once";
  vclsim::processMessages();
  // The hook runs before dispatch, so "p user 1" logs only after the hook returns. The sent
  // WM_USER+4 reaches the window inside the hook. The posted 2 and 3 wait behind 1, in the order
  // they were posted.
  EXPECT_EQ(g_log, (std::vector<std::string>{"first begins", "p user 4", "first ends", "p user 1", "p user 2",
                                             "p user 3"}));
}

TEST_F(VclMessages, TheApplicationHookSeesQueuedMessagesOnlyAndCanStopThem) {
  TForm* f = shownForm();
  TProbe* p = probeOn(f, "p", 0, 0, 20, 20);
  p->logAll = true;
  vclsim::processMessages();
  g_log.clear();
  std::vector<std::string> hooked;
  // Records each user message with its target and parameters, and marks it handled when wParam is
  // 1, which keeps a posted message from the window.
  Application->OnMessage = [&](TMsg& msg, bool& handled) {
    if (msg.message < WM_USER) return;
    hooked.push_back(std::to_string(msg.message - WM_USER) + (msg.hwnd == p->Handle.get() ? " to p" : " elsewhere") +
                     " w" + std::to_string(msg.wParam) + " l" + std::to_string(msg.lParam));
    handled = msg.wParam == 1;
  };
  struct Case {
    bool post;
    WPARAM wParam;
    bool reachesWindow;
    bool hooked;
  } cases[] = {{true, 0, true, true}, {true, 1, false, true}, {false, 1, true, false}};
  for (const Case& c : cases) {
    g_log.clear();
    hooked.clear();
    if (c.post)
      PostMessageW(p->Handle, WM_USER + 7, c.wParam, 42);
    else
      SendMessageW(p->Handle, WM_USER + 7, c.wParam, 42);
    vclsim::processMessages();
    EXPECT_EQ(!g_log.empty(), c.reachesWindow) << (c.post ? "posted " : "sent ") << c.wParam;
    EXPECT_EQ(!hooked.empty(), c.hooked) << (c.post ? "posted " : "sent ") << c.wParam;
    // The emptiness check keeps a failed expectation above from indexing an empty vector.
    if (c.hooked && !hooked.empty()) {
      EXPECT_EQ(hooked[0], "7 to p w" + std::to_string(c.wParam) + " l42");
    }
  }
  // A message posted to the application's own window reaches the hook as well.
  hooked.clear();
  // Posted to the application's window rather than p, so the hook reports it as "elsewhere".
  PostMessageW(Application->Handle, WM_USER + 9, 0, 5);
  vclsim::processMessages();
  EXPECT_EQ(hooked, (std::vector<std::string>{"9 elsewhere w0 l5"}));
}

// --- painting ------------------------------------------------------------------------------------

TEST_F(VclMessages, PaintGetsTheUnionOfTheInvalidatedRectanglesAndDrawsOnlyThere) {
  TForm* f = shownForm();
  TProbe* p = probeOn(f, "p", 10, 10, 100, 80);
  vclsim::processMessages();
  // Control pixel (5, 5) lies at surface (15, 15) because the probe sits at (10, 10); blue is the
  // face from the first paint.
  ASSERT_EQ(surfacePixel(f, 15, 15), clBlue);
  p->face = clRed;
  // The union of a (5,5,15,15) and b (30,20,40,25) takes the smallest left and top and the largest
  // right and bottom: (5, 5, 40, 25).
  RECT a{5, 5, 15, 15}, b{30, 20, 40, 25};
  ::InvalidateRect(p->Handle, &a, FALSE);
  ::InvalidateRect(p->Handle, &b, FALSE);
  g_log.clear();
  vclsim::processMessages();
  EXPECT_EQ(g_log, (std::vector<std::string>{"p paint"})) << "one paint for both, no erase was asked for";
  EXPECT_EQ(p->updateSeen, TRect(5, 5, 40, 25)) << "the update rectangle, before the platform's paint validates it";
  EXPECT_EQ(p->clipSeen, TRect(5, 5, 40, 25)) << "the canvas is clipped to it";
  struct Case {
    int x, y;  // in the control
    TColor colour;
  } cases[] = {{5, 5, clRed}, {39, 24, clRed}, {4, 5, clBlue}, {40, 24, clBlue}, {50, 50, clBlue}};
  for (const Case& c : cases) EXPECT_EQ(surfacePixel(f, 10 + c.x, 10 + c.y), c.colour) << c.x << "," << c.y;
  RECT u;
  EXPECT_FALSE(GetUpdateRect(p->Handle, &u, FALSE)) << "painted: nothing left to update";
}

TEST_F(VclMessages, InvalidatedControlsArePaintedAgainWhereverTheyLie) {
  // A paint box directly on the form and one on a panel; each paints its colour of the moment.
  TForm* f = shownForm();
  // With no outer bevel the panel's client area starts at its edge, so a box at (10, 10) on the
  // panel shows at form (110, 10).
  auto* panel = new TPanel(f);
  panel->Parent = f;
  panel->BevelOuter = bvNone;
  panel->SetBounds(100, 0, 100, 100);
  TColor onForm = clRed, onPanel = clRed;
  // Each box is owned by the form whatever its parent; OnPaint reads the colour by reference, so a
  // repaint uses the value current at paint time.
  auto box = [&](TWinControl* parent, TColor& colour) {
    auto* b = new TPaintBox(f);
    b->Parent = parent;
    b->SetBounds(10, 10, 20, 20);
    b->OnPaint = [b, &colour](TObject*) {
      b->Canvas->Brush->Color = colour;
      b->Canvas->FillRect(b->ClientRect);
    };
    return b;
  };
  TPaintBox* a = box(f, onForm);
  TPaintBox* b = box(panel, onPanel);
  vclsim::processMessages();
  EXPECT_EQ(surfacePixel(f, 15, 15), clRed) << "added to a shown form: painted";
  EXPECT_EQ(surfacePixel(f, 115, 15), clRed) << "added to a panel of a shown form: painted";
  onForm = onPanel = clLime;
  a->Invalidate();
  b->Invalidate();
  vclsim::processMessages();
  EXPECT_EQ(surfacePixel(f, 15, 15), clLime);
  EXPECT_EQ(surfacePixel(f, 115, 15), clLime);
  onPanel = clBlue;
  // Panel coordinates: the rectangle covers the box's part from panel (10,10) to (14,14), i.e.
  // form (110..114, 10..14), and leaves the rest of the box as it was.
  panel->InvalidateRect(TRect(0, 0, 15, 15));
  vclsim::processMessages();
  EXPECT_EQ(surfacePixel(f, 111, 11), clBlue) << "inside the invalidated part of the panel";
  EXPECT_EQ(surfacePixel(f, 125, 25), clLime) << "outside it";
  a->Visible = false;
  vclsim::processMessages();
  // The surface holds RGB values, so the system colour is converted before the comparison.
  EXPECT_EQ(surfacePixel(f, 15, 15), ColorToRGB(clBtnFace)) << "hidden: the form's background is back";
}

// A control that paints its window itself between BeginPaint and EndPaint: it copies only the
// update rectangle, as a control drawing from an off-screen bitmap does.
class TSelfPainter : public TWinControl {
 public:
  using TWinControl::TWinControl;
  TColor colour = clRed;
  // Filled by the last BeginPaint; the erase branch compares the erase message's DC with the one
  // held here and adds "(another DC)" when they differ.
  PAINTSTRUCT last{};
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_ERASEBKGND) {
      note("erase" + std::string(m.WParam == reinterpret_cast<WPARAM>(last.hdc) ? "" : " (another DC)"));
      // Result 0 reports the background as not erased, so BeginPaint's structure keeps fErase set
      // and the paint logs "paint erase".
      m.Result = 0;  // leaves the erasing to the paint
      return;
    }
    if (m.Msg == WM_PAINT && !m.WParam) {
      // Cleared first so a DC left over from an earlier paint cannot match the next erase's DC.
      last = PAINTSTRUCT{};
      HDC dc = BeginPaint(Handle, &last);
      note("paint" + std::string(last.fErase ? " erase" : ""));
      HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(colour)));
      // Fills the whole control; only the update rectangle changes because the DC from BeginPaint
      // is clipped to it.
      RECT all{0, 0, Width, Height};
      FillRect(dc, &all, b);  // clipped to the update rectangle
      DeleteObject(b);
      EndPaint(Handle, &last);
      return;
    }
    TWinControl::WndProc(m);
  }
};

TEST_F(VclMessages, AControlCanPaintItsWindowBetweenBeginAndEndPaint) {
  TForm* f = shownForm();
  auto* c = new TSelfPainter(f);
  c->Parent = f;
  c->SetBounds(20, 20, 60, 40);
  vclsim::processMessages();
  ASSERT_EQ(surfacePixel(f, 50, 40), clRed);
  // DC count before the repaint; it must be the same after, showing that EndPaint released what
  // BeginPaint took.
  std::size_t dcs = gdisim::liveDCs();
  c->colour = clBlue;
  // In the control; on the surface it is (30, 25)-(50, 35), since the control sits at (20, 20).
  RECT part{10, 5, 30, 15};
  ::InvalidateRect(c->Handle, &part, TRUE);
  g_log.clear();
  vclsim::processMessages();
  EXPECT_EQ(g_log, (std::vector<std::string>{"erase", "paint erase"}))
      << "the pending erase goes out from inside BeginPaint with its DC, and is left to the paint";
  EXPECT_EQ(TRect(c->last.rcPaint), TRect(10, 5, 30, 15));
  struct Case {
    int x, y;  // in the control
    TColor colour;
  } cases[] = {{10, 5, clBlue}, {29, 14, clBlue}, {9, 5, clRed}, {30, 14, clRed}, {10, 15, clRed}};
  for (const Case& k : cases) EXPECT_EQ(surfacePixel(f, 20 + k.x, 20 + k.y), k.colour) << k.x << "," << k.y;
  RECT u;
  EXPECT_FALSE(GetUpdateRect(c->Handle, &u, FALSE)) << "BeginPaint validated it";
  EXPECT_EQ(gdisim::liveDCs(), dcs) << "EndPaint gave the DC back";
  PAINTSTRUCT ps{};
  // With nothing pending, BeginPaint still hands out a DC, but with an empty paint rectangle.
  HDC dc = BeginPaint(c->Handle, &ps);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(TRect(ps.rcPaint), TRect(0, 0, 0, 0)) << "nothing to update";
  EXPECT_TRUE(EndPaint(c->Handle, &ps));
  EXPECT_FALSE(EndPaint(c->Handle, &ps)) << "only once";
}

TEST_F(VclMessages, EraseComesBeforePaintAndCanBeSwallowed) {
  // The probe paints nothing itself (an empty face rectangle): what shows is the erase.
  struct Case {
    // Each case builds a fresh form after vclsim::reset, so no paint state carries over between
    // cases.
    bool swallow;
    bool eraseAsked;
    TColor expected;
    std::vector<std::string> log;
  } cases[] = {
      {false, true, clYellow, {"p paint", "p erase"}},
      {true, true, clGreen, {"p paint", "p erase"}},
      {false, false, clGreen, {"p paint"}},
  };
  for (const Case& c : cases) {
    vclsim::reset();
    TForm* f = shownForm();
    TProbe* p = probeOn(f, "p", 10, 10, 40, 40);
    // Removes csOpaque from the style; with it gone, the erase paints the control's Color (yellow)
    // when it reaches the base class.
    p->ControlStyle = p->ControlStyle.get() >> csOpaque;
    p->Color = clYellow;
    p->fill = false;
    vclsim::processMessages();
    // Green is painted straight onto the surface after the first paint, so a pixel still green
    // afterwards means neither the erase nor the paint drew there.
    f->GetSurface()->Canvas->Brush->Color = clGreen;
    f->GetSurface()->Canvas->FillRect(TRect(0, 0, 200, 150));
    p->swallowErase = c.swallow;
    g_log.clear();
    ::InvalidateRect(p->Handle, nullptr, c.eraseAsked ? TRUE : FALSE);
    vclsim::processMessages();
    // Not swallowed with an erase asked gives yellow; swallowed, the erase is logged but the base
    // class never paints, so green stays; with no erase asked, no erase message is sent at all.
    EXPECT_EQ(g_log, c.log) << "swallow " << c.swallow << " erase " << c.eraseAsked;
    EXPECT_EQ(surfacePixel(f, 20, 20), c.expected) << "swallow " << c.swallow << " erase " << c.eraseAsked;
  }
}

TEST_F(VclMessages, InvalidateGoesThroughTheWindowProcedure) {
  TForm* f = shownForm();
  TProbe* p = probeOn(f, "p", 0, 0, 40, 40);
  vclsim::processMessages();
  p->swallowInvalidate = true;
  g_log.clear();
  p->Invalidate();
  vclsim::processMessages();
  // Invalidate sends CM_INVALIDATE to the control itself, so dropping it there leaves no paint
  // pending.
  EXPECT_TRUE(g_log.empty()) << "a control that ignores CM_INVALIDATE is not repainted";
  p->swallowInvalidate = false;
  p->Invalidate();
  vclsim::processMessages();
  EXPECT_EQ(g_log, (std::vector<std::string>{"p paint", "p erase"}));
  g_log.clear();
  p->Invalidate();
  // Update paints the pending region synchronously, so the log is full before any processMessages
  // call.
  p->Update();
  EXPECT_EQ(g_log, (std::vector<std::string>{"p paint", "p erase"})) << "Update paints at once, without the queue";
}

TEST_F(VclMessages, PropertyChangesArriveAsControlMessages) {
  TForm* f = shownForm();
  TProbe* parent = probeOn(f, "parent", 0, 0, 150, 100);
  TProbe* child = probeOn(parent, "child", 5, 5, 50, 30);
  vclsim::processMessages();
  struct Case {
    const char* what;
    // The cases run in order on the same parent and child, so each one starts from the state the
    // one before left, e.g. "same value" relies on Enabled being true already.
    std::function<void()> change;
    std::vector<std::string> log;
  } cases[] = {
      {"Enabled", [&] { child->Enabled = false; }, {"child CM_ENABLEDCHANGED"}},
      {"Enabled again", [&] { child->Enabled = true; }, {"child CM_ENABLEDCHANGED"}},
      {"same value", [&] { child->Enabled = true; }, {}},
      {"Caption", [&] { child->Caption = u"x"; }, {"child CM_TEXTCHANGED"}},
      {"Color", [&] { child->Color = clRed; }, {"child CM_COLORCHANGED"}},
      {"Visible", [&] { child->Visible = false; }, {"child CM_VISIBLECHANGED 0"}},
      {"Visible again", [&] { child->Visible = true; }, {"child CM_VISIBLECHANGED 1"}},
      {"own font", [&] { child->Font->Size = 12; }, {"child CM_FONTCHANGED"}},
      {"parent font, child has its own", [&] { parent->Font->Size = 14; },
       {"parent CM_FONTCHANGED", "child CM_PARENTFONTCHANGED"}},
      {"parent font, child follows",
       [&] {
         // The log is cleared after ParentFont is switched on, so any messages that switch sends
         // are not compared; only those from the parent's font change count.
         child->ParentFont = true;
         g_log.clear();
         parent->Font->Size = 9;
       },
       {"parent CM_FONTCHANGED", "child CM_PARENTFONTCHANGED", "child CM_FONTCHANGED"}},
      {"parent colour, child follows",
       [&] {
         child->ParentColor = true;
         g_log.clear();
         parent->Color = clAqua;
       },
       {"parent CM_COLORCHANGED", "child CM_PARENTCOLORCHANGED", "child CM_COLORCHANGED"}},
      {"size", [&] { child->Width = 60; }, {"child WM_SIZE 60x30", "child Resize"}},
      {"move only", [&] { child->Left = 8; }, {}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    c.change();
    EXPECT_EQ(g_log, c.log) << c.what;
  }
  // The child's font and colour end up as the parent's last values, because ParentFont and
  // ParentColor were on for those changes.
  EXPECT_EQ(child->Font->Size, 9);
  EXPECT_EQ(child->Color.get(), clAqua);
}

// --- focus messages --------------------------------------------------------------------------------

TEST_F(VclMessages, FocusMovesWindowFocusFirstThenExitsAndEnters) {
  TForm* f = shownForm();
  TProbe* a = probeOn(f, "a", 0, 0, 20, 20);
  TProbe* b = probeOn(f, "b", 30, 0, 20, 20);
  a->SetFocus();
  g_log.clear();
  b->SetFocus();
  // Window focus moves first (kill on the old control, set on the new), then the control-level
  // exit and enter follow in that order.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a WM_KILLFOCUS", "b WM_SETFOCUS", "a CM_EXIT", "b CM_ENTER"}));
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(Screen->ActiveControl.get(), b);
  g_log.clear();
  b->SetFocus();
  EXPECT_TRUE(g_log.empty()) << "focusing the focused control sends nothing";
}

// A control whose SetFocus is its own: the platform's focus moves must call it.
class TOwnFocus : public TEdit {
 public:
  using TEdit::TEdit;
  void SetFocus() override {
    // Logs before calling the base class, so the log shows whether a focus move went through this
    // override.
    note("own SetFocus " + Name.get().toUtf8());
    TEdit::SetFocus();
  }
};

TEST_F(VclMessages, TabOrderTakesTheFirstControlThatCanTakeTheFocus) {
  // form: e0, box{e1, e2}, e3, with one of them made unfit per case.
  struct Case {
    const char* what;
    std::function<void(std::vector<TWinControl*>&, TPanel*)> unfit;
    std::vector<std::string> order;  // the focused control after each Tab, starting on e0
  } cases[] = {
      {"all fit", [](auto&, TPanel*) {}, {"e1", "e2", "e3", "e0"}},
      {"hidden", [](auto& e, TPanel*) { e[1]->Visible = false; }, {"e2", "e3", "e0", "e2"}},
      {"no tab stop", [](auto& e, TPanel*) { e[2]->TabStop = false; }, {"e1", "e3", "e0", "e1"}},
      {"disabled container", [](auto&, TPanel* box) { box->Enabled = false; }, {"e3", "e0", "e3", "e0"}},
      {"tab order moved",
       [](auto& e, TPanel*) {
         e[0]->TabOrder = 2;
         e[3]->TabOrder = 0;
       },
       {"e3", "e1", "e2", "e0"}},
      {"inner order moved", [](auto& e, TPanel*) { e[2]->TabOrder = 0; }, {"e2", "e1", "e3", "e0"}},
      {"none other fits",
       [](auto& e, TPanel* box) {
         box->Visible = false;
         e[3]->Enabled = false;
       },
       {"e0", "e0", "e0", "e0"}},
  };
  for (const Case& c : cases) {
    vclsim::reset();
    g_log.clear();
    TForm* f = shownForm();
    // The box gets its parent only when the first edit inside it is created, so on the form the
    // tab order is e0, box, e3.
    auto* box = new TPanel(f);
    box->SetBounds(0, 30, 150, 50);
    std::vector<TWinControl*> e;
    for (int i = 0; i < 4; ++i) {
      auto* ed = new TOwnFocus(f);
      ed->Name = UnicodeString(u"e") + IntToStr(i);
      if (i == 1) box->Parent = f;
      ed->Parent = (i == 1 || i == 2) ? static_cast<TWinControl*>(box) : f;
      // Inside the box e1 sits below e2, yet with all fit e1 comes first, so the Tab order follows
      // TabOrder and not position. Example for "tab order moved": e0 to 2 gives box, e3, e0, then
      // e3 to 0 gives e3, box, e0, so from e0 Tab reaches e3, e1, e2, e0.
      ed->SetBounds(5, 5 + 25 * (i % 2), 60, 20);
      e.push_back(ed);
    }
    c.unfit(e, box);
    e[0]->SetFocus();
    // Cleared after the first focus so e0's own SetFocus note does not open the log.
    g_log.clear();
    std::vector<std::string> order;
    for (int i = 0; i < 4; ++i) {
      vclsim::pressKey(VK_TAB);
      order.push_back(f->ActiveControl.get()->Name.get().toUtf8());
    }
    EXPECT_EQ(order, c.order) << c.what;
    // When focus stays on e0 no SetFocus call is needed; otherwise the first log line must come
    // from the override, showing that Tab focuses through the virtual SetFocus.
    if (c.order[0] != "e0") {
      ASSERT_FALSE(g_log.empty()) << c.what;
      EXPECT_EQ(g_log[0], "own SetFocus " + c.order[0]) << "Tab focuses through the control's SetFocus: " << c.what;
    }
  }
}

// --- windows ---------------------------------------------------------------------------------------

// A control whose window style comes from a member, as an edit's alignment or a list's owner
// drawing does.
class TStyled : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // OR'd into the window style in CreateParams, which is only read when the window is created, so
  // a change needs RecreateWnd to take effect.
  DWORD extra = 0;

 protected:
  void CreateParams(TCreateParams& p) override {
    TCustomControl::CreateParams(p);
    p.Style |= extra;
    p.ExStyle |= WS_EX_CLIENTEDGE;
  }
};

TEST_F(VclMessages, RecreatingAWindowAppliesItsParametersAgainAndKeepsChildrenAndFocus) {
  TForm* f = shownForm();
  auto* styled = new TStyled(f);
  styled->Parent = f;
  styled->SetBounds(5, 5, 100, 60);
  TProbe* child = probeOn(styled, "child", 10, 10, 30, 20);
  styled->SetFocus();
  // Old handles kept to show that recreation replaces both windows.
  HWND before = styled->Handle, childBefore = child->Handle;
  EXPECT_EQ(GetWindowLongPtrW(before, GWL_STYLE) & WS_VSCROLL, 0);
  EXPECT_NE(GetWindowLongPtrW(before, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
  styled->extra = WS_VSCROLL;
  g_log.clear();
  styled->RecreateWnd();
  EXPECT_NE(styled->Handle.get(), before);
  EXPECT_FALSE(IsWindow(before));
  // FindControl maps the new handle back to the same control object.
  EXPECT_EQ(TWinControl::FindControl(styled->Handle), styled);
  EXPECT_NE(GetWindowLongPtrW(styled->Handle, GWL_STYLE) & WS_VSCROLL, 0) << "the new parameters";
  EXPECT_NE(child->Handle.get(), childBefore) << "the children get new windows too";
  EXPECT_EQ(GetParent(child->Handle), styled->Handle.get());
  EXPECT_TRUE(styled->Focused()) << "the focus comes back to the control that had it";
  EXPECT_EQ(f->ActiveControl.get(), styled);
  RECT r;
  GetWindowRect(child->Handle, &r);
  POINT o{0, 0};
  ClientToScreen(f->Handle, &o);
  // The child's left 10 plus styled's 5 gives 15; adding its width 30 gives 45 and its height 20
  // gives 35, all relative to the form's client origin.
  EXPECT_EQ(TRect(r), TRect(o.x + 15, o.y + 15, o.x + 45, o.y + 35)) << "at the same place";
}

TEST_F(VclMessages, TimersFireOncePerIntervalAndNeverAfterTheyAreFreed) {
  TForm* f = shownForm();
  auto* t = new TTimer(f);
  auto* other = new TTimer(f);
  int ticks = 0, otherTicks = 0;
  t->Interval = 60;
  t->OnTimer = [&](TObject*) { ++ticks; };
  other->Interval = 100;
  other->OnTimer = [&](TObject*) { ++otherTicks; };
  struct Step {
    int advance;
    int ticks, otherTicks;
  } steps[] = {{59, 0, 0}, {1, 1, 0}, {40, 1, 1}, {20, 2, 1}, {500, 3, 2}};
  for (const Step& s : steps) {
    vclsim::advance(static_cast<std::uint64_t>(s.advance));
    EXPECT_EQ(ticks, s.ticks) << "after " << winsim::clockMs();
    EXPECT_EQ(otherTicks, s.otherTicks) << "after " << winsim::clockMs();
  }
  t->Interval = 10;
  vclsim::advance(10);
  // Setting the interval restarts the count: 10 ms later t ticks for the fourth time.
  EXPECT_EQ(ticks, 4) << "a new interval counts from when it was set";
  t->Free();
  vclsim::advance(1000);
  EXPECT_EQ(ticks, 4);
  // Freed, t stays at 4; other still ticks, once for the whole 1000 ms.
  EXPECT_EQ(otherTicks, 3);
}

// --- modal loops -----------------------------------------------------------------------------------

class TDialog : public TForm {
 public:
  // OK is the default button with ModalResult mrOk, so either Return or a click on it closes the
  // dialog with mrOk, logged as 1.
  explicit TDialog(TComponent* owner) : TForm(owner) {
    SetBounds(50, 50, 200, 120);
    ok = new TButton(this);
    ok->Parent = this;
    ok->SetBounds(10, 10, 75, 25);
    ok->Default = true;
    ok->ModalResult = mrOk;
  }
  TButton* ok;
};

TEST_F(VclMessages, ModalsOpenedFromPostedMessagesNestThreeDeep) {
  TForm* f = shownForm();
  auto* d1 = Construct<TDialog>(f);
  d1->Name = u"d1";
  auto* d2 = Construct<TDialog>(f);
  d2->Name = u"d2";
  auto* d3 = Construct<TDialog>(f);
  d3->Name = u"d3";
  TProbe* p = probeOn(f, "p", 0, 0, 20, 20);
  vclsim::processMessages();
  g_log.clear();
  const UINT kOpen = WM_USER + 32;
  // p opens d1 when it gets the posted message, as an editor opened after the cell handler returns.
  Application->OnMessage = [&](TMsg& msg, bool& handled) {
    if (msg.message != kOpen) return;
    handled = true;
    note("open d1");
    note("d1 " + std::to_string(d1->ShowModal()));
    note("back in the window");
  };
  vclsim::setModalHandler("d1", [&](TCustomForm* d) {
    EXPECT_FALSE(IsWindowEnabled(f->Handle)) << "the window under a modal form takes no input";
    // posted inside d1: served by d1's loop, which opens d2
    PostMessageW(d->Handle, WM_USER + 33, 0, 0);
    // Pumps the queue inside d1's modal loop: the posted message opens d2, and this call returns
    // only after d2 and d3 have closed, hence "d3 1" and "d2 1" come before "d1 closes".
    vclsim::processMessages();
    note("d1 closes");
    // mrYes closes d1, and its ShowModal returns the 6 seen in the log.
    d->ModalResult = mrYes;
  });
  // Replaces the first hook but keeps it by value as prev, so kOpen still reaches the first hook
  // through the chain.
  Application->OnMessage = [prev = Application->OnMessage, &d2](TMsg& msg, bool& handled) {
    if (msg.message == WM_USER + 33) {
      handled = true;
      note("d2 " + std::to_string(d2->ShowModal()));
      return;
    }
    prev(msg, handled);
  };
  vclsim::setModalHandler("d2", [&](TCustomForm* d) {
    EXPECT_FALSE(IsWindowEnabled(d1->Handle));
    note("d3 " + std::to_string(d3->ShowModal()));
    // Clicked only after d3's ShowModal has returned, so d2 closes with mrOk once d3 has closed.
    vclsim::click(static_cast<TDialog*>(d)->ok);
  });
  // Return triggers d3's default OK button, so d3 closes with mrOk.
  vclsim::setModalHandler("d3", [&](TCustomForm*) { vclsim::pressKey(VK_RETURN); });
  PostMessageW(p->Handle, kOpen, 0, 0);
  vclsim::processMessages();
  // The order shows each modal form returning only after the ones opened inside it have closed,
  // innermost first.
  EXPECT_EQ(g_log, (std::vector<std::string>{"open d1", "d3 1", "d2 1", "d1 closes", "d1 6", "back in the window"}));
  EXPECT_TRUE(IsWindowEnabled(f->Handle)) << "enabled again when the last modal form closed";
  // All three dialogs are hidden again once their modal loops end.
  EXPECT_FALSE(d1->Visible || d2->Visible || d3->Visible);
}

}  // namespace
