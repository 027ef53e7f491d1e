// The control-library stand-in's input: which keys the dialog takes and which reach the control,
// shortcuts with modifiers and frames, the mouse wheel, mouse enter and leave, capture, and the
// coordinates of controls on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ActnList.hpp>
#include <Buttons.hpp>
#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <Menus.hpp>
#include <StdCtrls.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

#include "vcl_fixture.h"

namespace {

using vcltest::g_log;
using vcltest::note;

using VclInput = vcltest::Fixture;

// A control that answers WM_GETDLGCODE from its window procedure, as the library's editors do.
class TKeyTaker : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  // The value the window procedure returns for WM_GETDLGCODE; the cases below set it per key
  // press, with 0 meaning the control asks for none of the keys a dialog handles itself.
  LRESULT code = 0;
  // WM_GETDLGCODE is answered here and returns before the base class runs, so the inherited
  // procedure never sees it; every other message goes on to TCustomControl::WndProc unchanged.
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_GETDLGCODE) {
      m.Result = code;
      return;
    }
    TCustomControl::WndProc(m);
  }
};

// A dialog: the key taker, an edit after it, a default and a cancel button.
struct Dialog {
  // Each control is created with the form as its owner and parent; ok and cancel get no Name, so a
  // focus check by Name can only expect "taker" or "next".
  TForm* form;
  TKeyTaker* taker;
  TEdit* next;
  TButton* ok;
  TButton* cancel;
};

// Builds and shows the form, runs pending messages, focuses the taker and empties the log, so a
// caller starts with focus on the taker and sees only what its own key presses log.
Dialog makeDialog() {
  Dialog d{};
  d.form = Construct<TForm>(Application);
  d.form->SetBounds(100, 50, 300, 200);
  d.taker = new TKeyTaker(d.form);
  d.taker->Name = u"taker";
  d.taker->Parent = d.form;
  d.taker->TabStop = true;
  d.taker->SetBounds(10, 10, 100, 40);
  // The key is logged as its decimal virtual-key code, so VK_RETURN logs "taker key 13" and VK_TAB
  // logs "taker key 9".
  d.taker->OnKeyDown = [](TObject*, WORD& k, TShiftState) { note("taker key " + std::to_string(k)); };
  d.next = new TEdit(d.form);
  d.next->Name = u"next";
  d.next->Parent = d.form;
  d.next->SetBounds(10, 60, 100, 21);
  d.ok = new TButton(d.form);
  d.ok->Parent = d.form;
  d.ok->SetBounds(10, 120, 75, 25);
  // Default makes Enter click ok and Cancel makes Escape click cancel whenever the focused control
  // does not ask for those keys.
  d.ok->Default = true;
  d.ok->OnClick = [](TObject*) { note("ok"); };
  d.cancel = new TButton(d.form);
  d.cancel->Parent = d.form;
  d.cancel->SetBounds(100, 120, 75, 25);
  d.cancel->Cancel = true;
  d.cancel->OnClick = [](TObject*) { note("cancel"); };
  d.form->Show();
  // Pending messages are run after Show so that the shown form's windows are in place before
  // SetFocus moves the focus into it.
  vclsim::processMessages();
  d.taker->SetFocus();
  // The log is cleared last so nothing logged while building, showing or focusing reaches a test's
  // expectations.
  g_log.clear();
  return d;
}

TEST_F(VclInput, DialogCodesDecideWhetherTheDialogOrTheControlGetsAKey) {
  // Each case gives the dialog code the taker answers, the key pressed, the full log expected and
  // the Name of the focused control afterwards; for example DLGC_WANTTAB with VK_RETURN logs "ok"
  // because the taker asks only for Tab, while a plain letter reaches the taker with code 0.
  struct Case {
    LRESULT code;
    WORD key;
    std::vector<std::string> log;
    const char* focusAfter;
  } cases[] = {
      {0, VK_RETURN, {"ok"}, "taker"},
      {0, VK_ESCAPE, {"cancel"}, "taker"},
      {0, VK_TAB, {}, "next"},
      {0, VK_DOWN, {}, "next"},
      {DLGC_WANTALLKEYS, VK_RETURN, {"taker key 13"}, "taker"},
      {DLGC_WANTALLKEYS, VK_ESCAPE, {"taker key 27"}, "taker"},
      {DLGC_WANTALLKEYS, VK_TAB, {}, "next"},
      {DLGC_WANTTAB, VK_TAB, {"taker key 9"}, "taker"},
      {DLGC_WANTTAB, VK_RETURN, {"ok"}, "taker"},
      {DLGC_WANTARROWS, VK_DOWN, {"taker key 40"}, "taker"},
      {DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS, VK_TAB, {"taker key 9"}, "taker"},
      {0, 'A', {"taker key 65"}, "taker"},
  };
  for (const Case& c : cases) {
    vclsim::reset();
    Dialog d = makeDialog();
    // The code is set after makeDialog and still decides the outcome, since it is asked for when
    // the key arrives.
    d.taker->code = c.code;
    vclsim::pressKey(c.key);
    EXPECT_EQ(g_log, c.log) << "code " << c.code << " key " << c.key;
    // Focus is checked by Name: "next" after Tab or Down with no matching WANT flag, and after Tab
    // even under DLGC_WANTALLKEYS.
    EXPECT_EQ(Screen->ActiveControl.get()->Name.get().toUtf8(), c.focusAfter) << "code " << c.code << " key " << c.key;
  }
}

TEST_F(VclInput, AFocusedButtonTakesEnterInsteadOfTheDefaultOne) {
  Dialog d = makeDialog();
  // With a button focused, Enter clicks that button and not the default one.
  d.cancel->SetFocus();
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(g_log, (std::vector<std::string>{"cancel"}));
  g_log.clear();
  d.next->SetFocus();
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(g_log, (std::vector<std::string>{"ok"})) << "away from the buttons the default one is back";
  g_log.clear();
  // Only the Default flags change here; focus stays on next, so Enter now clicks cancel through
  // its new default role.
  d.ok->Default = false;
  d.cancel->Default = true;
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(g_log, (std::vector<std::string>{"cancel"})) << "the default role moved at run time";
  g_log.clear();
  // The same key with Ctrl held must click no button at all, leaving the log empty.
  vclsim::pressKey(VK_RETURN, TShiftState{ssCtrl});
  EXPECT_TRUE(g_log.empty()) << "Ctrl+Enter is no dialog key";
}

TEST_F(VclInput, AKeyClearedInKeyDownIsNotHandledByTheControl) {
  Dialog d = makeDialog();
  d.next->Text = u"abc";
  d.next->SetFocus();
  // The caret sits between "a" and "b", so an unsuppressed Delete removes "b" and leaves "ac".
  d.next->SelStart = 1;
  // Setting the key to 0 stops the edit's own handling: Delete removes nothing and Left leaves
  // SelStart at 1.
  d.next->OnKeyDown = [](TObject*, WORD& k, TShiftState) {
    if (k == VK_DELETE || k == VK_LEFT) k = 0;
  };
  vclsim::pressKey(VK_DELETE);
  vclsim::pressKey(VK_LEFT);
  EXPECT_EQ(d.next->Text.get(), u"abc");
  EXPECT_EQ(d.next->SelStart.get(), 1);
  // With the handler gone the same Delete reaches the edit and removes the character after the
  // caret.
  d.next->OnKeyDown = nullptr;
  vclsim::pressKey(VK_DELETE);
  EXPECT_EQ(d.next->Text.get(), u"ac");
}

TEST_F(VclInput, EnterAndEscapeNeitherInsertNorBeepInAnEditWithoutDialogButtons) {
  auto* f = Construct<TForm>(Application);
  auto* edit = new TEdit(f);
  edit->Parent = f;
  f->Show();
  edit->SetFocus();
  edit->Text = u"ab";
  edit->SelStart = 2;
  std::vector<WORD> seen;
  edit->OnKeyDown = [&](TObject*, WORD& k, TShiftState) { seen.push_back(k); };
  std::size_t shown = winsim::shownLog().size();
  for (WORD k : {VK_RETURN, VK_ESCAPE}) vclsim::pressKey(k);
  EXPECT_EQ(seen, (std::vector<WORD>{VK_RETURN, VK_ESCAPE})) << "the edit's handler sees both";
  EXPECT_EQ(edit->Text.get(), u"ab");
  EXPECT_EQ(winsim::shownLog().size(), shown) << "no beep";
}

TEST_F(VclInput, AFormThatPreviewsKeysSeesThemBeforeItsControls) {
  auto* f = Construct<TForm>(Application);
  auto* edit = new TEdit(f);
  edit->Parent = f;
  f->Show();
  edit->SetFocus();
  // The form's handler logs every key it sees and clears 'X'; in the 'X' case the edit's OnKeyDown
  // is not called, yet "x" is still typed.
  f->OnKeyDown = [](TObject*, WORD& k, TShiftState) {
    note("form " + std::to_string(k));
    if (k == 'X') k = 0;
  };
  // Clearing 'y' in the form's OnKeyPress stops the character, so the 'Y' case reaches both
  // key-down handlers but leaves the text empty.
  f->OnKeyPress = [](TObject*, char16_t& k) {
    if (k == u'y') k = 0;
  };
  edit->OnKeyDown = [](TObject*, WORD& k, TShiftState) { note("edit " + std::to_string(k)); };
  struct Case {
    bool preview;
    WORD key;
    std::vector<std::string> log;
    const char16_t* text;
  } cases[] = {
      {false, 'A', {"edit 65"}, u"a"},
      {true, 'A', {"form 65", "edit 65"}, u"a"},
      {true, 'X', {"form 88"}, u"x"},
      {true, 'Y', {"form 89", "edit 89"}, u""},
  };
  for (const Case& c : cases) {
    g_log.clear();
    // Form and edit are shared by all cases, so the text and KeyPreview are set again for each
    // one; without preview only "edit 65" is logged.
    edit->Text = u"";
    f->KeyPreview = c.preview;
    vclsim::pressKey(c.key);
    EXPECT_EQ(g_log, c.log) << c.preview << " " << c.key;
    EXPECT_EQ(edit->Text.get(), UnicodeString(c.text)) << "a cleared key down still gives its character; a cleared "
                                                          "character is not typed: "
                                                       << c.key;
  }
}

// --- shortcuts -------------------------------------------------------------------------------------

TEST_F(VclInput, ShortcutsWithModifiersReachTheWindowsActionsFromInsideAFrame) {
  auto* f = Construct<TForm>(Application);
  f->SetBounds(0, 0, 400, 300);
  // A borderless TForm parented into f and aligned to its client area serves as the frame holding
  // the edit.
  auto* frame = Construct<TForm>(f);
  frame->BorderStyle = bsNone;
  frame->Parent = f;
  frame->Align = alClient;
  frame->Visible = true;
  auto* edit = new TEdit(frame);
  edit->Parent = frame;
  edit->SetBounds(10, 10, 100, 21);
  edit->OnKeyDown = [](TObject*, WORD& k, TShiftState) { note("edit key " + std::to_string(k)); };
  // One action list belongs to the window and one to the frame; each key gets an action in both
  // with the same ShortCut.
  auto* list = new TActionList(f);
  auto* frameList = new TActionList(frame);
  struct Case {
    WORD key;
    TShiftState shift;
  } keys[] = {{'E', TShiftState{ssCtrl, ssShift}}, {'1', TShiftState{ssAlt}}, {VK_UP, TShiftState{ssCtrl}},
              {VK_INSERT, TShiftState()},           {VK_DELETE, TShiftState{ssCtrl}}, {VK_BACK, TShiftState{ssCtrl}}};
  for (const Case& k : keys) {
    auto* a = new TAction(f);
    a->ActionList = list;
    a->ShortCut = ShortCut(k.key, k.shift);
    std::string text = ShortCutToText(a->ShortCut).toUtf8();
    // The label is captured by value because the loop's string ends with each iteration.
    a->OnExecute = [text](TObject*) { note("window " + text); };
    // The frame has an action for the same key: it never runs.
    auto* fa = new TAction(frame);
    fa->ActionList = frameList;
    fa->ShortCut = a->ShortCut;
    fa->OnExecute = [text](TObject*) { note("frame " + text); };
  }
  f->Show();
  edit->SetFocus();
  // Each press must log only the window action's line: neither the frame's action nor the edit's
  // OnKeyDown runs.
  for (const Case& k : keys) {
    g_log.clear();
    vclsim::pressKey(k.key, k.shift);
    std::string text = ShortCutToText(ShortCut(k.key, k.shift)).toUtf8();
    EXPECT_EQ(g_log, (std::vector<std::string>{"window " + text})) << text;
  }
  // The window's action disabled: the key goes to the edit, and the frame's action still does not run.
  for (int i = 0; i < list->ActionCount; ++i) static_cast<TAction*>(list->Actions[i].get())->Enabled = false;
  // With every action in the window's list disabled, Insert (45) reaches the edit's OnKeyDown, and
  // the frame's still enabled action stays silent.
  g_log.clear();
  vclsim::pressKey(VK_INSERT);
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit key 45"}));
}

// --- the mouse -------------------------------------------------------------------------------------

TEST_F(VclInput, TheWheelGoesToTheFocusedControlAndUpItsParentsUntilHandled) {
  auto* f = Construct<TForm>(Application);
  f->SetBounds(0, 0, 300, 200);
  auto* panel = new TPanel(f);
  panel->Parent = f;
  panel->SetBounds(0, 0, 200, 150);
  // The edit belongs to the form but sits in the panel, so a wheel it leaves unhandled goes on to
  // the panel.
  auto* edit = new TEdit(f);
  edit->Parent = panel;
  edit->SetBounds(10, 10, 100, 21);
  // The paint box lies beside the panel, clear of the edit; the wheel is turned over it to show
  // that position does not pick the receiver.
  auto* other = new TPaintBox(f);
  other->Parent = f;
  other->SetBounds(210, 10, 50, 50);
  f->Show();
  edit->SetFocus();
  bool editTakes = false;
  // The handler logs the delta, Ctrl and the position it gets, which the cases expect to be the
  // paint box's centre in screen coordinates.
  edit->OnMouseWheel = [&](TObject*, TShiftState s, int delta, const TPoint& pos, bool& handled) {
    note("edit " + std::to_string(delta) + (s.Contains(ssCtrl) ? " ctrl" : "") + " at " + std::to_string(pos.X) +
         "," + std::to_string(pos.Y));
    // The handled flag follows editTakes, so a case can let the wheel pass on to the panel.
    handled = editTakes;
  };
  panel->OnMouseWheel = [](TObject*, TShiftState, int delta, const TPoint&, bool& handled) {
    note("panel " + std::to_string(delta));
    // The panel always claims the wheel, so the form's handler never logs in any case.
    handled = true;
  };
  f->OnMouseWheel = [](TObject*, TShiftState, int, const TPoint&, bool&) { note("form"); };
  // Point (25,25) is the middle of the 50 by 50 paint box, turned into the screen point the
  // handlers expect.
  TPoint centre = other->ClientToScreen(TPoint(25, 25));
  std::string at = " at " + std::to_string(centre.X) + "," + std::to_string(centre.Y);
  // A delta smaller than one notch, such as 60, is passed through as is; with editTakes false the
  // unhandled -120 goes on to the panel.
  struct Case {
    bool editTakes;
    int delta;
    TShiftState shift;
    std::vector<std::string> log;
  } cases[] = {
      {true, 120, TShiftState(), {"edit 120" + at}},
      {true, -240, TShiftState{ssCtrl}, {"edit -240 ctrl" + at}},
      {true, 60, TShiftState(), {"edit 60" + at}},
      {false, -120, TShiftState(), {"edit -120" + at, "panel -120"}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    editTakes = c.editTakes;
    vclsim::wheel(other, c.delta, c.shift);  // over another control: the wheel still goes to the focus
    EXPECT_EQ(g_log, c.log) << c.delta;
  }
}

// A control that logs the enter and leave messages it gets.
template <class Base>
class TEnterLeave : public Base {
 public:
  using Base::Base;
  // Enter and leave are logged before the base class runs, so the control's own handling of them
  // is kept.
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_MOUSEENTER) note("enter " + this->Name.get().toUtf8());
    if (m.Msg == CM_MOUSELEAVE) note("leave " + this->Name.get().toUtf8());
    Base::WndProc(m);
  }
};

TEST_F(VclInput, MouseEnterAndLeaveFollowTheMouseAcrossControls) {
  auto* f = Construct<TEnterLeave<TForm>>(Application);
  f->Name = u"form";
  f->BorderStyle = bsNone;
  f->SetBounds(0, 0, 300, 200);
  auto* panel = new TEnterLeave<TPanel>(f);
  panel->Name = u"panel";
  panel->Parent = f;
  panel->SetBounds(0, 0, 150, 150);
  auto* button = new TEnterLeave<TSpeedButton>(f);
  button->Name = u"button";
  button->Parent = panel;
  button->SetBounds(10, 10, 30, 20);
  button->Flat = true;
  auto* box = new TEnterLeave<TPaintBox>(f);
  box->Name = u"box";
  box->Parent = f;
  box->SetBounds(200, 10, 50, 50);
  f->Show();
  // Each step moves to (x,y) in the over control's client coordinates; a move inside the same
  // control logs nothing, and moving between controls logs the old control's leave before the new
  // one's enter, even when the new one is a child, such as the button inside the panel.
  struct Step {
    TControl* over;
    int x, y;
    std::vector<std::string> log;
  } steps[] = {
      {panel, 100, 100, {"enter panel"}},
      {panel, 101, 100, {}},
      {button, 5, 5, {"leave panel", "enter button"}},
      {button, 6, 5, {}},
      {box, 5, 5, {"leave button", "enter box"}},
      {f, 280, 180, {"leave box", "enter form"}},
      {panel, 100, 100, {"leave form", "enter panel"}},
  };
  for (const Step& s : steps) {
    g_log.clear();
    vclsim::mouseMove(s.over, s.x, s.y);
    EXPECT_EQ(g_log, s.log) << s.over->Name.get().toUtf8() << " " << s.x << "," << s.y;
  }
  // GetMouseInClient holds while the pointer is over the button and turns false once it moves to
  // the panel.
  vclsim::mouseMove(button, 5, 5);
  EXPECT_TRUE(button->GetMouseInClient());
  vclsim::mouseMove(panel, 100, 100);
  EXPECT_FALSE(button->GetMouseInClient());
}

TEST_F(VclInput, CaptureKeepsTheMouseOnThePressedControl) {
  auto* f = Construct<TForm>(Application);
  f->BorderStyle = bsNone;
  f->SetBounds(0, 0, 300, 200);
  auto* box = new TPaintBox(f);
  box->Name = u"box";
  box->Parent = f;
  box->SetBounds(10, 10, 50, 50);
  auto* other = new TPaintBox(f);
  other->Name = u"other";
  other->Parent = f;
  other->SetBounds(100, 10, 50, 50);
  auto* panel = new TPanel(f);
  panel->Name = u"panel";
  panel->Parent = f;
  panel->SetBounds(0, 100, 100, 50);
  f->Show();
  // Each control logs its name, the coordinates it is given and " left" while the left button is
  // held, so the log shows which control got a move.
  for (TControl* c : std::initializer_list<TControl*>{box, other, panel}) {
    c->OnMouseMove = [c](TObject*, TShiftState s, int x, int y) {
      note(c->Name.get().toUtf8() + " move " + std::to_string(x) + "," + std::to_string(y) +
           (s.Contains(ssLeft) ? " left" : ""));
    };
  }
  box->OnClick = [](TObject*) { note("box click"); };
  // The press on box makes box the capture control; the log is cleared to keep only what follows.
  vclsim::mouseDown(box, 5, 5);
  g_log.clear();
  // Other's (10,10) is the form's (110,20), which the capturing box gets as (100,10) in its own
  // coordinates; the release over other gives box no click.
  vclsim::mouseMove(other, 10, 10, TShiftState{ssLeft});
  vclsim::mouseUp(other, 10, 10);
  EXPECT_EQ(g_log, (std::vector<std::string>{"box move 100,10 left"}))
      << "the pressed box gets the move over the other box, in its own coordinates, and no click";
  // Releasing the button ends the capture.
  EXPECT_EQ(GetCaptureControl(), nullptr);
  g_log.clear();
  vclsim::mouseMove(other, 10, 10);
  EXPECT_EQ(g_log, (std::vector<std::string>{"other move 10,10"})) << "released: the mouse is the other box's again";
  // A window control that takes the capture in code (as a button's drag does) gets the moves too.
  panel->MouseCapture = true;
  EXPECT_EQ(GetCapture(), panel->Handle.get());
  g_log.clear();
  vclsim::mouseMove(box, 5, 5);
  EXPECT_EQ(g_log, (std::vector<std::string>{"panel move 15,-85"}));
  panel->MouseCapture = false;
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(VclInput, ClientToScreenAddsTheFrameAndEveryParent) {
  auto* f = Construct<TForm>(Application);
  // A single border gives the form a frame and a caption, so its client origin lies right of and
  // below Left and Top.
  f->BorderStyle = bsSingle;
  f->SetBounds(100, 50, 300, 200);
  auto* panel = new TPanel(f);
  panel->Parent = f;
  panel->SetBounds(20, 30, 200, 100);
  auto* inner = new TPanel(f);
  inner->Parent = panel;
  inner->SetBounds(5, 7, 100, 50);
  auto* label = new TLabel(f);
  label->Parent = inner;
  label->SetBounds(3, 4, 40, 13);
  f->Show();
  TPoint client = f->ClientOrigin;
  // Only Left and Top of this rectangle are used: the frame's width at the left and its height
  // above the client area.
  TRect frame(client.X - f->Left, client.Y - f->Top, 0, 0);
  ASSERT_GT(frame.Left, 0);
  ASSERT_GT(frame.Top, frame.Left) << "a caption above the client area";
  struct Case {
    TControl* c;
    int dx, dy;  // the control's client origin less the form's
  } cases[] = {{f, 0, 0}, {panel, 20, 30}, {inner, 25, 37}, {label, 28, 41}};
  for (const Case& c : cases) {
    TPoint s = c.c->ClientToScreen(TPoint(1, 2));
    EXPECT_EQ(s, TPoint(client.X + c.dx + 1, client.Y + c.dy + 2)) << c.c->ClassName().toUtf8();
    EXPECT_EQ(c.c->ScreenToClient(s), TPoint(1, 2)) << c.c->ClassName().toUtf8();
    // Only window controls have a handle, so the label skips the check against the platform's own
    // ClientToScreen.
    if (auto* w = dynamic_cast<TWinControl*>(c.c)) {
      POINT p{1, 2};
      ::ClientToScreen(w->Handle, &p);
      EXPECT_EQ(TPoint(p.x, p.y), s) << "the window agrees: " << c.c->ClassName().toUtf8();
    }
  }
  // Moving the form must move every child's screen point: the label's x becomes 10 plus the left
  // frame plus 28.
  f->Left = 10;
  EXPECT_EQ(label->ClientToScreen(TPoint(0, 0)).X, 10 + frame.Left + 28) << "the form moved";
  // The screen point of the label's (1,1) must find the label itself, not the panel it lies in.
  EXPECT_EQ(vclsim::controlAt(label->ClientToScreen(TPoint(1, 1))), label);
}

// The context-menu key and Shift+F10 open the focused control's context menu at its top left
// corner, OnContextPopup told that no mouse point goes with it; other keys open none.
TEST_F(VclInput, TheContextMenuKeysOpenTheFocusedControlsMenu) {
  Dialog d = makeDialog();
  auto* menu = new TPopupMenu(d.form);
  auto* item = new TMenuItem(menu);
  item->Caption = u"Item";
  item->OnClick = [](TObject*) { note("item"); };
  menu->Items->Add(item);
  d.taker->PopupMenu = menu;
  TPoint asked(0, 0);
  // The handler keeps the point it is given; opening from the keyboard must pass (-1,-1).
  d.taker->OnContextPopup = [&](TObject*, const TPoint& p, bool&) { asked = p; };
  const struct Case {
    const char* name;
    WORD key;
    TShiftState shift;
    bool opens;
  } cases[] = {{"context-menu key", VK_APPS, TShiftState(), true},
               {"Shift+F10", VK_F10, TShiftState{ssShift}, true},
               {"F10 alone", VK_F10, TShiftState(), false},
               {"Ctrl+F10", VK_F10, TShiftState{ssCtrl}, false}};
  for (const Case& c : cases) {
    g_log.clear();
    asked = TPoint(0, 0);
    winsim::pushAnswer("TPopupMenu", winsim::Answer{0, u"Item"});
    vclsim::pressKey(c.key, c.shift);
    // The taker's OnKeyDown sees every key first, for example "taker key 121" for VK_F10, whether
    // or not a menu opens.
    std::vector<std::string> expected{"taker key " + std::to_string(c.key)};
    if (c.opens) expected.push_back("item");
    EXPECT_EQ(g_log, expected) << c.name;
    if (c.opens) {
      EXPECT_EQ(asked, TPoint(-1, -1)) << c.name;
      // The menu opens at the taker's client origin in screen coordinates.
      EXPECT_EQ(menu->PopupPoint.get(), d.taker->ClientToScreen(TPoint(0, 0))) << c.name;
    }
    // Answers left unused when no menu opened are taken away, so none is carried into the next
    // case.
    while (winsim::takeAnswer("TPopupMenu")) {
    }
  }
  d.form->Free();
}

}  // namespace
