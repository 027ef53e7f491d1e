/*
 * Tests helpers that hand a file to the shell, read the Ctrl key state and route the Insert key to
 * the application's message handler. The Windows and VCL layers are reset around each test so key
 * state and the handler do not carry over.
 */
#include <gtest/gtest.h>

#include <Forms.hpp>
#include <shellapi.h>
#include <vclsim.h>

#include "common/base/helpers.h"

namespace {

class Helpers : public ::testing::Test {
 protected:
  void SetUp() override { vclsim::reset(); }
  // Clears the handler and releases Ctrl even when a test fails midway, since both are global
  // state.
  void TearDown() override {
    Application->OnMessage = nullptr;
    winsim::setKeyDown(VK_CONTROL, false);
    vclsim::reset();
  }
};

// The shell is asked, never a command line: the stand-in logs the request.
TEST_F(Helpers, OpenInDefaultAppAsksTheShell) {
  winsim::reset();
  HWND owner = Application->Handle;
  std::u16string existing = winsim::toWindowsPath(CARBONET_SOURCE_DIR "/README.md");
  // ShellExecute reports success with a value above 32; a null path gives SE_ERR_FNF but is still
  // passed on, logged with empty text.
  EXPECT_GT(reinterpret_cast<INT_PTR>(openInDefaultApp(existing.c_str(), owner)), 32);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(openInDefaultApp(nullptr, owner)), SE_ERR_FNF);
  const auto& log = winsim::shownLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "ShellExecuteW");
  EXPECT_EQ(log[0].caption, u"open");
  EXPECT_EQ(log[0].text, existing);
  EXPECT_EQ(log[0].flags, SW_SHOWNORMAL);
  EXPECT_EQ(log[1].text, u"");
  winsim::reset();
}

TEST_F(Helpers, CtrlDownFollowsTheKey) {
  EXPECT_FALSE(isCtrlDown());
  winsim::setKeyDown(VK_CONTROL, true);
  EXPECT_TRUE(isCtrlDown());
  winsim::setKeyDown(VK_CONTROL, false);
  EXPECT_FALSE(isCtrlDown());
}

TEST_F(Helpers, InsertGoesToTheApplicationsHandler) {
  std::vector<TMsg> seen;
  bool answer = true;
  // The handler records each message and answers with whatever the current case put in answer.
  Application->OnMessage = [&](TMsg& m, bool& handled) {
    seen.push_back(m);
    handled = answer;
  };
  // Insert reaches the handler only with no Ctrl, Shift or Alt, while the mouse-button flag does
  // not block it; lParam is 1 when insert mode is off and 0 when it is on.
  struct Case {
    WORD key;
    TShiftState shift;
    bool insertMode;
    bool handled;     // what the handler answers
    bool reaches;     // the handler is asked
    LPARAM lParam;
  } cases[] = {
      {VK_INSERT, TShiftState(), true, true, true, 0},
      {VK_INSERT, TShiftState(), false, true, true, 1},
      {VK_INSERT, TShiftState(), false, false, true, 1},
      {VK_INSERT, TShiftState{ssCtrl}, true, true, false, 0},
      {VK_INSERT, TShiftState{ssShift}, true, true, false, 0},
      {VK_INSERT, TShiftState{ssAlt}, true, true, false, 0},
      {VK_INSERT, TShiftState{ssLeft}, true, true, true, 0},
      {'A', TShiftState(), true, true, false, 0},
  };
  for (const Case& c : cases) {
    seen.clear();
    answer = c.handled;
    WORD key = c.key;
    bool consumed = insertKeyHook(c.insertMode, key, c.shift);
    ASSERT_EQ(seen.size(), c.reaches ? 1u : 0u) << c.key;
    EXPECT_EQ(consumed, c.reaches && c.handled);
    // A consumed key is zeroed by the hook; any other key is left as it was.
    EXPECT_EQ(key, consumed ? 0 : c.key);
    if (c.reaches) {
      EXPECT_EQ(seen[0].message, 0x13A8u);
      EXPECT_EQ(seen[0].wParam, 0u);
      EXPECT_EQ(seen[0].lParam, c.lParam);
      EXPECT_EQ(seen[0].hwnd, Application->Handle.get());
    }
  }
  // With no handler set, the hook consumes nothing and leaves the key unchanged.
  Application->OnMessage = nullptr;
  WORD key = VK_INSERT;
  EXPECT_FALSE(insertKeyHook(true, key, TShiftState()));
  EXPECT_EQ(key, VK_INSERT);
}

}  // namespace
