/*
 * Tests how a stored window placement (MX_window_config, held in an MX_windows_config collection)
 * is applied to a form, captured from it, and found or saved by id. Each test starts and ends with
 * vclsim and winsim reset, makes shown forms through form and stored placements through item, and
 * compares the form's bounds and state or the item's fields afterwards.
 */
#include <gtest/gtest.h>

#include <Forms.hpp>
#include <vclsim.h>

#include "common/base/window_config.h"

namespace {

class Placement : public ::testing::Test {
 protected:
  // Reset before and after each test so forms and windows of one test cannot leak into the next.
  void SetUp() override {
    vclsim::reset();
    winsim::reset();
  }
  void TearDown() override {
    vclsim::reset();
    winsim::reset();
  }
  // A shown form at the given bounds.
  TForm* form(int left, int top, int width, int height) {
    TForm* f = Construct<TForm>(Application);
    f->SetBounds(left, top, width, height);
    f->Show();
    // Messages are pumped so the shown form's bounds and state are settled before the test reads
    // them.
    vclsim::processMessages();
    return f;
  }
  MX_window_config* item(int left, int top, int width, int height, TWindowState state = wsNormal) {
    // Add answers the new item as a base pointer; it is owned by windows.
    auto* i = static_cast<MX_window_config*>(windows.Add());
    i->Left = left;
    i->Top = top;
    i->Width = width;
    i->Height = height;
    i->WindowState = state;
    return i;
  }
  MX_windows_config windows;
  static constexpr int unset = MX_window_config::notSet;
};

TEST_F(Placement, NewItemsHoldNothing) {
  auto* i = static_cast<MX_window_config*>(windows.Add());
  EXPECT_TRUE(i->Id.IsEmpty());
  EXPECT_EQ(i->Left, unset);
  EXPECT_EQ(i->Top, unset);
  EXPECT_EQ(i->Width, unset);
  EXPECT_EQ(i->Height, unset);
  EXPECT_EQ(i->WindowState, wsNormal);
  EXPECT_TRUE(i->Data.IsEmpty());
}

// The desktop of the stand-in is 1920 by 1080 from (0, 0).
TEST_F(Placement, ApplyKeepsAHundredPixelsOnTheDesktop) {
  // Positions are clamped so at least 100 pixels of the form stay on the 1920 by 1080 desktop:
  // left 5000 becomes 1920 - 100 = 1820, left -900 with width 600 becomes 100 - 600 = -500, and
  // unset fields keep the form's own value.
  struct Case {
    int left, top, width, height;        // stored
    int wantLeft, wantTop, wantW, wantH;  // the form's bounds afterwards (it starts at 50,60 300x200)
  } cases[] = {
      {100, 120, 640, 480, 100, 120, 640, 480},
      {5000, 3000, unset, unset, 1820, 980, 300, 200},
      {-900, -1000, 600, 400, -500, -300, 600, 400},
      {-499, -299, 600, 400, -499, -299, 600, 400},
      {1820, 980, unset, unset, 1820, 980, 300, 200},
      {1821, 981, unset, unset, 1820, 980, 300, 200},
      {unset, unset, 500, unset, 50, 60, 500, 200},
  };
  for (const Case& c : cases) {
    TForm* f = form(50, 60, 300, 200);
    MX_window_config* i = item(c.left, c.top, c.width, c.height);
    i->Data = "kept";
    // Apply answers the item's Data whatever happens to the bounds.
    EXPECT_EQ(applyWindowConfig(i, f).str(), "kept");
    EXPECT_EQ(f->Left, c.wantLeft) << c.left;
    EXPECT_EQ(f->Top, c.wantTop) << c.top;
    EXPECT_EQ(f->Width, c.wantW);
    EXPECT_EQ(f->Height, c.wantH);
    EXPECT_EQ(f->WindowState, wsNormal);
    f->Free();
  }
}

// Placements a damaged or foreign file holds: the form still opens where a user sees and can
// use it (positions at the ends of the 32-bit range, sizes of nothing or of more than any screen).
TEST_F(Placement, ApplyTakesOnlyWhatAUserCanSee) {
  const int big = 2147483000, most = 2147483647, least = -2147483647;
  // Sizes below 100 are ignored and the form keeps its own; larger ones are capped at 1920 by
  // 1080, and the position limit then uses the size taken, so top -2147483647 with height capped
  // to 1080 gives 100 - 1080 = -980.
  struct Case {
    int left, top, width, height;
    int wantLeft, wantTop, wantW, wantH;  // the form starts at 50,60 300x200
  } cases[] = {
      {big, big, 800, 600, 1820, 980, 800, 600},
      {least, least, 800, 600, -700, -500, 800, 600},
      {big, least, most, most, 1820, -980, 1920, 1080},
      {100, 120, 0, 0, 100, 120, 300, 200},
      {100, 120, -300, -300, 100, 120, 300, 200},
      {100, 120, 1, 1, 100, 120, 300, 200},
      {100, 120, 99, 100, 100, 120, 300, 100},
      {0, 0, 4000, 1081, 0, 0, 1920, 1080},
  };
  for (const Case& c : cases) {
    TForm* f = form(50, 60, 300, 200);
    applyWindowConfig(item(c.left, c.top, c.width, c.height), f);
    EXPECT_EQ(f->Left, c.wantLeft) << c.left << " " << c.width;
    EXPECT_EQ(f->Top, c.wantTop) << c.top << " " << c.height;
    EXPECT_EQ(f->Width, c.wantW) << c.width;
    EXPECT_EQ(f->Height, c.wantH) << c.height;
    f->Free();
  }
  // Never remembered so: a minimized dialog would be out of sight while it holds the viewer.
  TForm* f = form(50, 60, 300, 200);
  applyWindowConfig(item(10, 20, 400, 300, wsMinimized), f);
  EXPECT_EQ(f->WindowState, wsNormal);
  // The window placement's show command confirms the window itself is normal, not only the form's
  // property.
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  ASSERT_TRUE(GetWindowPlacement(f->Handle, &p));
  EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  f->Free();
}

TEST_F(Placement, ApplySetsTheWindowState) {
  TForm* f = form(50, 60, 300, 200);
  applyWindowConfig(item(10, 20, 400, 300, wsMaximized), f);
  EXPECT_EQ(f->WindowState, wsMaximized);
  applyWindowConfig(item(10, 20, 400, 300, wsNormal), f);
  EXPECT_EQ(f->WindowState, wsNormal);
  // With no item nothing is applied and the answer is empty.
  EXPECT_EQ(applyWindowConfig(nullptr, f).str(), "");
}

// Closed while maximized or minimized: the normal rectangle is kept; minimized is remembered as
// normal.
TEST_F(Placement, CaptureTakesTheNormalRectangleAndTheMaximizedState) {
  struct Case {
    TWindowState state;
    TWindowState stored;
  } cases[] = {{wsNormal, wsNormal}, {wsMaximized, wsMaximized}, {wsMinimized, wsNormal}};
  for (const Case& c : cases) {
    TForm* f = form(30, 40, 500, 350);
    f->WindowState = c.state;
    // The item starts unset and maximized, so every field must be written by capture.
    MX_window_config* i = item(unset, unset, unset, unset, wsMaximized);
    captureWindowConfig(i, f, "columns");
    // The normal rectangle is stored even for a maximized form, so restoring later gives back the
    // size the user had.
    EXPECT_EQ(i->Left, 30) << c.state;
    EXPECT_EQ(i->Top, 40);
    EXPECT_EQ(i->Width, 500);
    EXPECT_EQ(i->Height, 350);
    EXPECT_EQ(i->WindowState, c.stored);
    EXPECT_EQ(i->Data.str(), "columns");
    f->Free();
  }
}

TEST_F(Placement, RestoredFormGoesBackToItsNormalRectangle) {
  TForm* f = form(30, 40, 500, 350);
  f->WindowState = wsMaximized;
  // Maximized fills the desktop; going back to normal restores left 30 and width 500.
  EXPECT_EQ(f->Width, 1920);
  f->WindowState = wsNormal;
  EXPECT_EQ(f->Left, 30);
  EXPECT_EQ(f->Width, 500);
  // A hidden form takes its state when it is shown.
  TForm* hidden = Construct<TForm>(Application);
  hidden->SetBounds(5, 6, 200, 100);
  hidden->WindowState = wsMaximized;
  // A hidden form keeps its bounds until shown; then it is maximized while its normal rectangle
  // stays 5 to 205.
  EXPECT_EQ(hidden->Width, 200);
  hidden->Show();
  EXPECT_EQ(hidden->Width, 1920);
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  ASSERT_TRUE(GetWindowPlacement(hidden->Handle, &p));
  EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(p.rcNormalPosition.left, 5);
  EXPECT_EQ(p.rcNormalPosition.right, 205);
}

TEST_F(Placement, AWindowWithoutPlacementLeavesTheItem) {
  TForm* f = Construct<TForm>(Application);  // no window yet
  MX_window_config* i = item(1, 2, 3, 4);
  WINDOWPLACEMENT p{};
  // An unknown handle fails with the invalid-window error; with p.length left 0, even a real
  // handle fails with the invalid-parameter error.
  EXPECT_FALSE(GetWindowPlacement(reinterpret_cast<HWND>(0x1), &p));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  f->HandleNeeded();
  EXPECT_FALSE(GetWindowPlacement(f->Handle, &p));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  f->Free();
  // With no form, capture leaves every field, Data included, unchanged.
  captureWindowConfig(i, nullptr, "x");
  EXPECT_EQ(i->Left, 1);
  EXPECT_TRUE(i->Data.IsEmpty());
}

TEST_F(Placement, SaveFindsOrAddsByExactId) {
  TForm* f = form(30, 40, 500, 350);
  // Ids compare case-sensitively, so dlgReport and dlgreport become two items; the empty id adds
  // nothing, leaving Count at 2, and saving dlgReport again updates item 0 in place.
  saveWindowConfig(&windows, "dlgReport", f, "a");
  saveWindowConfig(&windows, "dlgreport", f, "b");
  saveWindowConfig(&windows, "", f, "c");
  ASSERT_EQ(windows.Count, 2);
  f->SetBounds(70, 80, 510, 360);
  saveWindowConfig(&windows, "dlgReport", f, "d");
  ASSERT_EQ(windows.Count, 2);
  MX_window_config* i = findWindowConfig(&windows, "dlgReport");
  ASSERT_EQ(i, windows.item(0));
  EXPECT_EQ(i->Left, 70);
  EXPECT_EQ(i->Data.str(), "d");
  EXPECT_EQ(findWindowConfig(&windows, "dlgreport"), windows.item(1));
  EXPECT_EQ(findWindowConfig(&windows, "DLGREPORT"), nullptr);
  EXPECT_EQ(findWindowConfig(nullptr, "dlgReport"), nullptr);
}

TEST_F(Placement, CollectionsCopyTheirItems) {
  item(1, 2, 3, 4, wsMaximized)->Id = "one";
  MX_windows_config copy;
  copy.Assign(&windows);
  ASSERT_EQ(copy.Count, 1);
  EXPECT_EQ(copy.item(0)->Id.str(), "one");
  EXPECT_EQ(copy.item(0)->Height, 4);
  EXPECT_EQ(copy.item(0)->WindowState, wsMaximized);
  // Assign makes new items with copied fields, not shared pointers.
  EXPECT_NE(copy.item(0), windows.item(0));
}

}  // namespace
