// The control-library stand-in: the platform behaviours the system's code relies on.
#include <gtest/gtest.h>

#include <filesystem>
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

#include "vcl_fixture.h"

namespace {

using vcltest::g_log;
using vcltest::note;

// A form built in code: two panels, each with edits, and a default and a cancel button.
class TTwoPanelForm : public TForm {
 public:
  // The constructor builds the whole tree; make gives every control this form as owner and the
  // given parent.
  explicit TTwoPanelForm(TComponent* owner) : TForm(owner) {
    Name = u"TwoPanel";
    SetBounds(10, 10, 400, 300);
    // Two panels side by side at x 0 and x 200; the edits live inside them and the buttons on the
    // form itself.
    left = make<TPanel>(this, u"left", 0, 0, 190, 200);
    right = make<TPanel>(this, u"right", 200, 0, 190, 200);
    edit1 = make<TEdit>(left, u"edit1", 10, 10, 100, 21);
    edit2 = make<TEdit>(left, u"edit2", 10, 40, 100, 21);
    edit3 = make<TEdit>(right, u"edit3", 10, 10, 100, 21);
    ok = make<TButton>(this, u"ok", 200, 220, 75, 25);
    ok->Default = true;
    ok->ModalResult = mrOk;
    cancel = make<TButton>(this, u"cancel", 290, 220, 75, 25);
    cancel->Cancel = true;
    cancel->ModalResult = mrCancel;
    // Only the panels and edits log enter and exit, so the log shows the order in which containers
    // are left and entered.
    for (TWinControl* c : std::initializer_list<TWinControl*>{left, right, edit1, edit2, edit3}) {
      std::string n = c->Name.get().toUtf8();
      // The name is copied into each lambda, so each log line carries the control's own name.
      c->OnEnter = [n](TObject*) { note("enter " + n); };
      c->OnExit = [n](TObject*) { note("exit " + n); };
    }
  }
  // Name is set before Parent and bounds, and the owner is always this form, whatever the parent.
  template <class T>
  T* make(TWinControl* parent, const char16_t* name, int l, int t, int w, int h) {
    T* c = new T(this);
    c->Name = name;
    c->Parent = parent;
    c->SetBounds(l, t, w, h);
    return c;
  }
  TPanel *left, *right;
  TEdit *edit1, *edit2, *edit3;
  TButton *ok, *cancel;
};

class Vcl : public vcltest::Fixture {
 protected:
  // Shows the form and drains the queue, then clears the log so a test starts without the
  // activation's "enter left" and "enter edit1".
  TTwoPanelForm* shown() {
    auto* f = Construct<TTwoPanelForm>(Application);
    f->Show();
    vclsim::processMessages();
    g_log.clear();
    return f;
  }
};

// --- messages ---------------------------------------------------------------------------------

class TRecordingPanel : public TPanel {
 public:
  using TPanel::TPanel;
  // Logs the messages of interest and then passes each one on, so the panel still handles
  // everything as usual.
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_USER + 5) note("user " + std::to_string(m.WParam));
    // An erase is logged only when WParam is nonzero.
    if (m.Msg == WM_ERASEBKGND && m.WParam) note("erase");
    if (m.Msg == WM_PAINT) note("paint");
    TPanel::WndProc(m);
  }
  void Paint() override { note("drawn"); }
};

// The posted message waits in the queue while the sent one runs at once, so "user 2" is logged
// before "user 1".
TEST_F(Vcl, PostedMessagesWaitForThePumpSentOnesRunAtOnce) {
  TTwoPanelForm* f = shown();
  auto* p = new TRecordingPanel(f);
  p->Parent = f;
  vclsim::processMessages();
  g_log.clear();
  PostMessageW(p->Handle, WM_USER + 5, 1, 0);
  SendMessageW(p->Handle, WM_USER + 5, 2, 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"user 2"}));
  vclsim::processMessages();
  EXPECT_EQ(g_log, (std::vector<std::string>{"user 2", "user 1"}));
}

TEST_F(Vcl, QueuedPaintErasesFirstAndInvalidationsAddUp) {
  TTwoPanelForm* f = shown();
  auto* p = new TRecordingPanel(f);
  p->Parent = f;
  p->SetBounds(0, 0, 50, 50);
  // Takes csOpaque out of the style set, so the background of this panel gets erased.
  p->ControlStyle = p->ControlStyle.get() >> csOpaque;
  vclsim::processMessages();
  g_log.clear();
  p->Invalidate();
  // Two invalidations before the pump merge into a single WM_PAINT.
  p->Invalidate();
  EXPECT_TRUE(g_log.empty()) << "painting waits for the queue";
  vclsim::processMessages();
  EXPECT_EQ(g_log, (std::vector<std::string>{"paint", "erase", "drawn"}))
      << "one WM_PAINT (queued), which erases and paints on the form's surface";
  g_log.clear();
  // Puts csOpaque back, and the next paint skips the erase.
  p->ControlStyle = p->ControlStyle.get() << csOpaque;
  p->Invalidate();
  vclsim::processMessages();
  EXPECT_EQ(g_log, (std::vector<std::string>{"paint", "drawn"})) << "an opaque control is not erased";
}

// Ticks follow the simulated clock: no tick at 99 ms, the first at exactly 100 ms, and none once
// the timer is disabled.
TEST_F(Vcl, TimersFollowTheClock) {
  TTwoPanelForm* f = shown();
  auto* t = new TTimer(f);
  int ticks = 0;
  t->Interval = 100;
  t->OnTimer = [&](TObject*) { ++ticks; };
  vclsim::advance(99);
  EXPECT_EQ(ticks, 0);
  vclsim::advance(1);
  EXPECT_EQ(ticks, 1);
  t->Enabled = false;
  vclsim::advance(500);
  EXPECT_EQ(ticks, 1);
}

// --- focus ------------------------------------------------------------------------------------

TEST_F(Vcl, FocusExitsAndEntersContainersInOrder) {
  // Built by hand instead of through shown(), so the log still holds the activation's enter
  // events.
  auto* f = Construct<TTwoPanelForm>(Application);
  f->Show();
  EXPECT_EQ(f->ActiveControl.get(), f->edit1) << "the first tab stop gets the focus when the form activates";
  EXPECT_EQ(g_log, (std::vector<std::string>{"enter left", "enter edit1"}));
  g_log.clear();
  f->edit3->SetFocus();
  // Focus leaves from the inside out (edit, then panel) and enters from the outside in.
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit edit1", "exit left", "enter right", "enter edit3"}));
  EXPECT_TRUE(f->edit3->Focused());
  EXPECT_EQ(Screen->ActiveControl.get(), f->edit3);
}

// Both edits refuse to be left; moving from edit1 to edit3 must end back on edit1 without looping.
TEST_F(Vcl, RefusedExitRefocusesWithoutLooping) {
  TTwoPanelForm* f = shown();
  // Both edits refuse to be left: each puts the focus back on itself from its exit.
  for (TEdit* e : {f->edit1, f->edit3})
    e->OnExit = [e](TObject*) {
      note("exit " + e->Name.get().toUtf8());
      e->SetFocus();
    };
  g_log.clear();
  // edit1's exit puts the focus back on edit1, so edit3 is never entered and its own refusing exit
  // never runs.
  f->edit3->SetFocus();
  EXPECT_TRUE(f->edit1->Focused());
  EXPECT_EQ(f->ActiveControl.get(), f->edit1);
  // The platform enters the refusing control again; the target is never entered.
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit edit1", "enter edit1"}));
}

// With edit2 disabled, Tab from edit1 skips it, visits the buttons, wraps to edit1, and then
// reaches edit3 again.
TEST_F(Vcl, TabOrderRunsThroughNestedContainersAndWraps) {
  TTwoPanelForm* f = shown();
  f->edit2->Enabled = false;
  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) {
    vclsim::pressKey(VK_TAB);
    order.push_back(f->ActiveControl.get()->Name.get().toUtf8());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"edit3", "ok", "cancel", "edit1", "edit3"}));
  // Shift+Tab steps back from edit3 to edit1.
  vclsim::pressKey(VK_TAB, TShiftState{ssShift});
  EXPECT_EQ(f->ActiveControl.get(), f->edit1);
}

TEST_F(Vcl, FocusOnAHiddenFormOrControlIsRefused) {
  auto* f = Construct<TTwoPanelForm>(Application);
  // The form has not been shown yet, so SetFocus throws.
  EXPECT_THROW(f->edit1->SetFocus(), EInvalidOperation) << "the form is not shown";
  f->Show();
  f->edit3->Visible = false;
  EXPECT_THROW(f->ActiveControl = f->edit3, EInvalidOperation);
  EXPECT_FALSE(f->edit3->CanFocus());
}

// Hiding the focused edit runs the exit of the edit and of its panel, and leaves no active
// control.
TEST_F(Vcl, HidingTheFocusedControlRunsItsExit) {
  TTwoPanelForm* f = shown();
  g_log.clear();
  f->edit1->Visible = false;
  EXPECT_EQ(g_log, (std::vector<std::string>{"exit edit1", "exit left"}));
  EXPECT_EQ(f->ActiveControl.get(), nullptr);
}

// --- keys -------------------------------------------------------------------------------------

TEST_F(Vcl, KeyEventsComeDownPressUpAndEditsTakeTheText) {
  // Logs each key event and counts OnChange, to check the order down, press, up and how the text
  // is built.
  TTwoPanelForm* f = shown();
  f->edit1->OnKeyDown = [](TObject*, WORD& k, TShiftState s) { note("down " + std::to_string(k) + (s.Contains(ssShift) ? "+shift" : "")); };
  f->edit1->OnKeyPress = [](TObject*, char16_t& k) {
    note(std::string("press ") + static_cast<char>(k));
    // Setting the character to 0 swallows it: OnKeyPress runs but nothing is inserted and OnChange
    // does not fire.
    if (k == u'x') k = 0;  // swallowed: the edit does not insert it
  };
  f->edit1->OnKeyUp = [](TObject*, WORD& k, TShiftState) { note("up " + std::to_string(k)); };
  int changes = 0;
  f->edit1->OnChange = [&](TObject*) { ++changes; };
  vclsim::pressKey('A', TShiftState{ssShift});
  EXPECT_EQ(g_log, (std::vector<std::string>{"down 65+shift", "press A", "up 65"}));
  // "x" is swallowed, so the text becomes "Ab c"; Left puts the caret before "c" and Backspace
  // deletes the space, giving "Abc" with SelStart 2.
  vclsim::typeText(u"bx c");
  vclsim::pressKey(VK_LEFT);
  vclsim::pressKey(VK_BACK);
  EXPECT_EQ(f->edit1->Text.get(), u"Abc");
  EXPECT_EQ(f->edit1->SelStart.get(), 2);
  EXPECT_TRUE(f->edit1->Modified);
  // Five changes: A, b, space, c and the backspace; the swallowed x and the caret move count for
  // none.
  EXPECT_EQ(changes, 5);
  f->edit1->Text = u"set";
  EXPECT_EQ(changes, 6) << "setting Text in code fires OnChange";
  // Text set in code fires OnChange but leaves Modified false.
  EXPECT_FALSE(f->edit1->Modified);
}

// Enter clicks the default button and Escape clicks the cancel button; the ok button's ModalResult
// reaches the form even though it is not modal.
TEST_F(Vcl, EnterClicksTheDefaultButtonEscapeTheCancelButton) {
  TTwoPanelForm* f = shown();
  int okClicks = 0, cancelClicks = 0;
  f->ok->OnClick = [&](TObject*) { ++okClicks; };
  f->cancel->OnClick = [&](TObject*) { ++cancelClicks; };
  f->edit1->OnKeyDown = [](TObject*, WORD& k, TShiftState) { note("edit key " + std::to_string(k)); };
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(f->ModalResult.get(), mrOk);
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(cancelClicks, 1);
  EXPECT_TRUE(g_log.empty()) << "the dialog keys never reach the edit's OnKeyDown";
  // Without a default button Enter goes on to the edit.
  f->ok->Default = false;
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(okClicks, 1);
  // 13 is VK_RETURN; with no default button the key reaches the edit.
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit key 13"}));
  EXPECT_EQ(f->edit1->Text.get(), u"") << "Enter inserts nothing";
}

// --- actions and shortcuts ----------------------------------------------------------------------

struct ActionFixture {
  TTwoPanelForm* form;
  TTwoPanelForm* frame;  // an embedded form with a list of its own
  TAction* formAction;
  TAction* frameAction;
};

// The form's action list has a Delete action with OnUpdate and OnExecute. The embedded frame is a
// borderless TTwoPanelForm inside the right panel, with its own list and a Ctrl+R action.
ActionFixture makeActions(TTwoPanelForm* f) {
  ActionFixture a{f, nullptr, nullptr, nullptr};
  auto* list = new TActionList(f);
  a.formAction = new TAction(f);
  a.formAction->ActionList = list;
  a.formAction->ShortCut = ShortCut(VK_DELETE, TShiftState());
  a.formAction->OnUpdate = [](TObject*) { note("form update"); };
  a.formAction->OnExecute = [](TObject*) { note("form execute"); };
  // The frame is owned by f and placed inside f's right panel, so its controls can take focus
  // within f.
  a.frame = Construct<TTwoPanelForm>(f);
  a.frame->BorderStyle = bsNone;
  a.frame->Parent = f->right;
  a.frame->Align = alClient;
  a.frame->Visible = true;
  auto* frameList = new TActionList(a.frame);
  a.frameAction = new TAction(a.frame);
  a.frameAction->ActionList = frameList;
  a.frameAction->ShortCut = ShortCut('R', TShiftState{ssCtrl});
  a.frameAction->OnExecute = [](TObject*) { note("frame execute"); };
  return a;
}

// A shortcut first runs the action's OnUpdate and then, if the action is still enabled, its
// OnExecute, and the key goes no further.
TEST_F(Vcl, ShortcutsGoToTheFormsActionsAfterOnUpdate) {
  TTwoPanelForm* f = shown();
  ActionFixture a = makeActions(f);
  f->edit1->OnKeyDown = [](TObject*, WORD& k, TShiftState) { note("edit key " + std::to_string(k)); };
  vclsim::pressKey(VK_DELETE);
  EXPECT_EQ(g_log, (std::vector<std::string>{"form update", "form execute"})) << "the action takes the key";
  g_log.clear();
  a.formAction->OnUpdate = [&](TObject*) {
    note("form update");
    a.formAction->Enabled = false;
  };
  vclsim::pressKey(VK_DELETE);
  // 46 is VK_DELETE; once OnUpdate disables the action, the key goes on to the edit.
  EXPECT_EQ(g_log, (std::vector<std::string>{"form update", "edit key 46"})) << "a disabled action lets the key through";
  g_log.clear();
  // Even with focus inside the frame, Ctrl+R does not run the frame's action.
  a.frame->edit1->SetFocus();
  vclsim::pressKey('R', TShiftState{ssCtrl});
  EXPECT_TRUE(std::find(g_log.begin(), g_log.end(), "frame execute") == g_log.end())
      << "an embedded form's action lists take no part";
}

// An idle pass calls the form action's OnUpdate; the frame action has no OnUpdate, so only one
// line is logged.
TEST_F(Vcl, IdlePassRunsOnUpdate) {
  TTwoPanelForm* f = shown();
  makeActions(f);
  vclsim::idle();
  EXPECT_EQ(g_log, (std::vector<std::string>{"form update"}));
}

// Linking an action copies its Caption to the button and keeps Enabled in step with it. With
// AutoCheck on, Execute turns Checked from false to true.
TEST_F(Vcl, ActionsDriveTheirControlsAndAutoCheck) {
  TTwoPanelForm* f = shown();
  auto* list = new TActionList(f);
  auto* a = new TAction(f);
  a->ActionList = list;
  a->Caption = u"Go";
  int runs = 0;
  a->OnExecute = [&](TObject*) { ++runs; };
  auto* b = new TSpeedButton(f);
  b->Parent = f;
  b->SetBounds(0, 250, 40, 20);
  b->Action = a;
  EXPECT_EQ(b->Caption.get(), u"Go");
  a->Enabled = false;
  EXPECT_FALSE(b->Enabled);
  a->Enabled = true;
  vclsim::click(b);
  EXPECT_EQ(runs, 1);
  a->AutoCheck = true;
  a->Execute();
  EXPECT_TRUE(a->Checked);
}

// --- modal loops --------------------------------------------------------------------------------

TEST_F(Vcl, ModalFormsAreAnsweredByTheirClassHandler) {
  // The handler is registered for the form's class; ShowModal shows and focuses the form, runs the
  // handler, and returns the ModalResult that the ok click sets.
  auto* f = Construct<TTwoPanelForm>(Application);
  f->OnShow = [](TObject*) { note("show"); };
  vclsim::setModalHandler<TTwoPanelForm>([](TTwoPanelForm* form) {
    note("handler");
    EXPECT_TRUE(form->Visible);
    vclsim::click(form->ok);
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  // The handler's click moves focus to the ok button, which logs no enter, so only the exits of
  // edit1 and left appear.
  EXPECT_EQ(g_log, (std::vector<std::string>{"show", "enter left", "enter edit1", "handler", "exit edit1", "exit left"}))
      << "OnShow, the first control focused, then the handler, whose click focuses the button";
  EXPECT_FALSE(f->Visible);
  ASSERT_FALSE(winsim::shownLog().empty());
  EXPECT_EQ(winsim::shownLog().back().kind, "ShowModal");
  // The modal showing is recorded, marked as scripted.
  EXPECT_TRUE(winsim::shownLog().back().scripted);
}

// Each cancellation that nothing asked for is said to the listener; a close box is an answer.
TEST_F(Vcl, ModalWithoutAnswerIsCancelled) {
  auto* f = Construct<TTwoPanelForm>(Application);
  std::vector<vclsim::ModalNotice> notices;
  // Collects notices: no handler gives Unanswered, a handler that does nothing gives LeftOpen, and
  // the close box gives none.
  vclsim::setModalNoticeListener([&](TCustomForm*, vclsim::ModalNotice n, const std::string&) { notices.push_back(n); });
  EXPECT_EQ(f->ShowModal(), mrCancel) << "no handler";
  // Here handlers are keyed by the class name as a string instead of by template type.
  vclsim::setModalHandler("TTwoPanelForm", [](TCustomForm*) {});
  EXPECT_EQ(f->ShowModal(), mrCancel) << "a handler that leaves it unanswered";
  vclsim::setModalHandler("TTwoPanelForm", [](TCustomForm* form) { vclsim::closeBox(form); });
  EXPECT_EQ(f->ShowModal(), mrCancel) << "the close box";
  vclsim::setModalNoticeListener(nullptr);
  EXPECT_EQ(notices, (std::vector<vclsim::ModalNotice>{vclsim::ModalNotice::Unanswered, vclsim::ModalNotice::LeftOpen}));
  f->Show();
  // ShowModal refuses a form that is already visible.
  EXPECT_THROW(f->ShowModal(), EInvalidOperation) << "a visible form cannot become modal";
}

TEST_F(Vcl, NestedModalsAndPostedMessagesInsideTheLoop) {
  auto* outer = Construct<TTwoPanelForm>(Application);
  // Owned by nobody, so the test frees it itself.
  auto* inner = Construct<TTwoPanelForm>(nullptr);
  inner->Name = u"Inner";
  // Handlers keyed by form Name; inner was renamed so it gets its own handler.
  vclsim::setModalHandler("TwoPanel", [&](TCustomForm* form) {
    // a message posted inside the loop is served by it
    auto* p = new TRecordingPanel(form);
    p->Parent = form;
    PostMessageW(p->Handle, WM_USER + 5, 7, 0);
    // Pumping inside the modal loop delivers the posted message and the new panel's first paint.
    vclsim::processMessages();
    // inner's handler presses Enter, which clicks its default ok button, so inner's ShowModal
    // returns mrOk and logs "inner 1".
    note(std::string("inner ") + std::to_string(inner->ShowModal()));
    // Set after the inner dialog returns; it ends the outer loop once the handler is done.
    form->ModalResult = mrYes;
  });
  vclsim::setModalHandler("Inner", [&](TCustomForm*) {
    // The outer dialog, disabled behind this one, takes neither a click nor its close box.
    EXPECT_FALSE(vclsim::click(outer->ok));
    EXPECT_FALSE(vclsim::closeBox(outer));
    EXPECT_TRUE(outer->Visible);
    vclsim::pressKey(VK_RETURN);
  });
  EXPECT_EQ(outer->ShowModal(), mrYes);
  EXPECT_EQ(g_log, (std::vector<std::string>{"enter left", "enter edit1", "user 7", "paint", "erase", "drawn", "enter left",
                                             "enter edit1", "inner 1"}))
      << "the posted message, then the new panel's first paint, then the inner dialog";
  inner->Free();
}

// Disabled buttons answer nothing, and the Default and Cancel roles are read when a key arrives,
// not when the form opens.
TEST_F(Vcl, ModalButtonsAnswerOnlyWhenEnabledAndTheirRolesChangeAtRunTime) {
  auto* f = Construct<TTwoPanelForm>(Application);
  std::vector<std::string> steps;
  vclsim::setModalHandler("TwoPanel", [&](TCustomForm*) {
    f->ok->Enabled = false;
    vclsim::pressKey(VK_RETURN);
    steps.push_back("disabled default: " + std::to_string(f->ModalResult.get()));
    vclsim::click(f->ok);
    steps.push_back("disabled click: " + std::to_string(f->ModalResult.get()));
    // The roles move to the other button, as a dialog switches them while it runs.
    f->ok->Default = false;
    f->cancel->Default = true;
    f->cancel->Cancel = false;
    // No button has Cancel set any more, so Escape leaves ModalResult at 0.
    vclsim::pressKey(VK_ESCAPE);
    steps.push_back("no cancel button: " + std::to_string(f->ModalResult.get()));
    f->cancel->ModalResult = mrNo;
    f->edit1->SetFocus();
    // The cancel button is now the default, so Enter clicks it and its ModalResult, mrNo, ends the
    // loop.
    vclsim::pressKey(VK_RETURN);
  });
  EXPECT_EQ(f->ShowModal(), mrNo) << "Enter clicked the new default button";
  EXPECT_EQ(steps, (std::vector<std::string>{"disabled default: 0", "disabled click: 0", "no cancel button: 0"}));
}

TEST_F(Vcl, DoubleClickSettingModalResultEndsTheLoop) {
  auto* f = Construct<TTwoPanelForm>(Application);
  auto* box = new TPaintBox(f);
  box->Parent = f;
  box->SetBounds(10, 205, 50, 50);
  // Setting ModalResult from an event handler inside the loop ends the dialog, which is then
  // hidden.
  box->OnDblClick = [f](TObject*) { f->ModalResult = mrOk; };
  vclsim::setModalHandler("TwoPanel", [&](TCustomForm*) {
    vclsim::dblClick(box, 5, 5);
    note("after double click");
  });
  EXPECT_EQ(f->ShowModal(), mrOk);
  EXPECT_FALSE(f->Visible);
}

TEST_F(Vcl, PostedKeysReachTheControlFocusedBeforeThePump) {
  TTwoPanelForm* f = shown();
  f->edit3->OnKeyDown = [](TObject*, WORD& k, TShiftState) { note("edit3 down " + std::to_string(k)); };
  f->edit3->OnKeyUp = [](TObject*, WORD& k, TShiftState) { note("edit3 up " + std::to_string(k)); };
  f->edit3->SetFocus();
  g_log.clear();
  // Posted to the window just focused: nothing happens until the queue is served.
  PostMessageW(f->edit3->Handle, WM_KEYDOWN, 'Q', 0);
  // 0xC0000000 sets the previous-state and transition bits that mark a key-up message.
  PostMessageW(f->edit3->Handle, WM_KEYUP, 'Q', static_cast<LPARAM>(0xC0000000u));
  EXPECT_TRUE(g_log.empty());
  Application->ProcessMessages();
  // 81 is the code of 'Q'; the events reach edit3 only once the queue is pumped.
  EXPECT_EQ(g_log, (std::vector<std::string>{"edit3 down 81", "edit3 up 81"}));
  // With no Shift down, the pump translates the key into a lowercase 'q'.
  EXPECT_EQ(f->edit3->Text.get(), u"q") << "the pump translates the key into its character";
}

// --- mouse and the standard controls --------------------------------------------------------------

TEST_F(Vcl, SpeedButtonClicksOnlyOnAReleaseInside) {
  TTwoPanelForm* f = shown();
  auto* b = new TSpeedButton(f);
  b->Parent = f;
  b->SetBounds(10, 210, 30, 20);
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  // The button is 30 by 20: (5,5) and the last pixel (29,19) are inside and click, while x=40 and
  // (-100,-100) are outside and do not.
  struct Case { int upX, upY; int expected; } cases[] = {{5, 5, 1}, {40, 5, 0}, {-100, -100, 0}, {29, 19, 1}};
  for (const auto& c : cases) {
    clicks = 0;
    vclsim::mouseDown(b, 5, 5);
    // While pressed the button shows bsDown, and after any release it returns to bsUp.
    EXPECT_EQ(b->GetState(), bsDown);
    vclsim::mouseUp(b, c.upX, c.upY);
    EXPECT_EQ(clicks, c.expected) << c.upX << "," << c.upY;
    EXPECT_EQ(b->GetState(), bsUp);
  }
  b->Enabled = false;
  clicks = 0;
  vclsim::click(b);
  EXPECT_EQ(clicks, 0) << "a disabled button does not click";
}

// Buttons sharing GroupIndex 1 are exclusive: one down releases the others, and a down button only
// comes up again by clicking when AllowAllUp is set.
TEST_F(Vcl, SpeedButtonGroupsAreExclusive) {
  TTwoPanelForm* f = shown();
  TSpeedButton* b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = new TSpeedButton(f);
    b[i]->Parent = f;
    b[i]->SetBounds(10 + 30 * i, 210, 30, 20);
    b[i]->GroupIndex = 1;
  }
  vclsim::click(b[0]);
  EXPECT_TRUE(b[0]->Down);
  EXPECT_EQ(b[0]->GetState(), bsExclusive);
  vclsim::click(b[2]);
  EXPECT_FALSE(b[0]->Down);
  EXPECT_TRUE(b[2]->Down);
  vclsim::click(b[2]);
  EXPECT_TRUE(b[2]->Down) << "without AllowAllUp the last one stays down";
  b[2]->AllowAllUp = true;
  vclsim::click(b[2]);
  EXPECT_FALSE(b[2]->Down);
}

TEST_F(Vcl, CheckedInCodeFiresOnClickRadioButtonsReleaseSiblings) {
  TTwoPanelForm* f = shown();
  auto* cb = new TCheckBox(f);
  cb->Parent = f->left;
  cb->SetBounds(10, 100, 100, 17);
  int clicks = 0;
  cb->OnClick = [&](TObject*) { ++clicks; };
  // Checked set in code fires OnClick, but only when the value changes.
  cb->Checked = true;
  EXPECT_EQ(clicks, 1);
  cb->Checked = true;
  EXPECT_EQ(clicks, 1) << "no change, no click";
  // A click toggles Checked, fires OnClick and focuses the check box.
  vclsim::click(cb);
  EXPECT_FALSE(cb->Checked);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(cb->Focused()) << "a click focuses the check box";

  TRadioButton* r[2];
  int radioClicks = 0;
  for (int i = 0; i < 2; ++i) {
    r[i] = new TRadioButton(f);
    r[i]->Parent = f->right;
    r[i]->SetBounds(10, 100 + 20 * i, 100, 17);
    r[i]->OnClick = [&](TObject*) { ++radioClicks; };
  }
  r[0]->Checked = true;
  // The click checks r[1] and unchecks r[0] without firing r[0]'s OnClick, so the count is 2: one
  // from code and one from the click.
  vclsim::click(r[1]);
  EXPECT_FALSE(r[0]->Checked);
  EXPECT_TRUE(r[1]->Checked);
  EXPECT_EQ(radioClicks, 2);
  r[1]->Checked = false;
  EXPECT_EQ(radioClicks, 2) << "unchecking fires nothing";
}

// A press captures the mouse, so the release still reaches the box outside its bounds, though
// without a click.
TEST_F(Vcl, MouseEventsCaptureAndCancelMode) {
  TTwoPanelForm* f = shown();
  auto* box = new TPaintBox(f);
  box->Parent = f;
  box->SetBounds(10, 205, 50, 50);
  box->OnMouseDown = [](TObject*, TMouseButton b, TShiftState s, int x, int y) {
    note("down " + std::to_string(b) + (s.Contains(ssDouble) ? " double " : " ") + std::to_string(x) + "," + std::to_string(y));
  };
  box->OnMouseUp = [](TObject*, TMouseButton, TShiftState, int x, int y) { note("up " + std::to_string(x) + "," + std::to_string(y)); };
  box->OnClick = [](TObject*) { note("click"); };
  box->OnDblClick = [](TObject*) { note("dblclick"); };
  vclsim::mouseDown(box, 5, 6);
  EXPECT_EQ(GetCaptureControl(), box);
  vclsim::mouseUp(box, 200, 3);  // outside: the capture still delivers it, but no click
  EXPECT_EQ(GetCaptureControl(), nullptr);
  // A double click gives down, click, up, dblclick, then a second down with ssDouble; the release
  // after it does not click again.
  vclsim::dblClick(box, 1, 2);
  EXPECT_EQ(g_log, (std::vector<std::string>{"down 0 5,6", "up 200,3", "down 0 1,2", "click", "up 1,2", "dblclick",
                                             "down 0 double 1,2", "up 1,2"}))
      << "the release after a double click clicks no more";
}

TEST_F(Vcl, CancelModeGoesToTheFocusedControlWithTheSender) {
  TTwoPanelForm* f = shown();
  // Logs the CM_CANCELMODE that the focused edit receives, naming the control whose click sent it,
  // which is passed in LParam.
  class TCancelEdit : public TEdit {
   public:
    using TEdit::TEdit;
    void WndProc(TMessage& m) override {
      if (m.Msg == CM_CANCELMODE) note("cancel from " + reinterpret_cast<TControl*>(m.LParam)->Name.get().toUtf8());
      TEdit::WndProc(m);
    }
  };
  auto* e = new TCancelEdit(f);
  e->Parent = f;
  e->SetBounds(10, 210, 50, 20);
  e->SetFocus();
  g_log.clear();
  // Clicking the left panel sends cancel mode to the focused edit, with the panel as sender.
  vclsim::click(f->left, 150, 150);
  EXPECT_EQ(g_log, (std::vector<std::string>{"cancel from left"}));
}

// Each Popup fires OnPopup and then takes the next scripted answer for TPopupMenu; an answer names
// the item by its caption without "&", and "|" walks into a sub-menu.
TEST_F(Vcl, PopupMenusBlockAndAnswerFromTheScript) {
  TTwoPanelForm* f = shown();
  auto* menu = new TPopupMenu(f);
  menu->OnPopup = [](TObject*) { note("popup"); };
  for (const char16_t* c : {u"&Open", u"-", u"Sub"}) {
    auto* it = new TMenuItem(menu);
    it->Caption = c;
    it->OnClick = [c](TObject*) { note("click " + UnicodeString(c).toUtf8()); };
    menu->Items->Add(it);
  }
  auto* sub = new TMenuItem(menu);
  sub->Caption = u"Deep";
  sub->OnClick = [](TObject*) { note("click deep"); };
  menu->Items->GetItem(2)->Add(sub);
  winsim::pushAnswer("TPopupMenu", winsim::Answer{0, u"Open"});
  menu->Popup(10, 10);
  winsim::pushAnswer("TPopupMenu", winsim::Answer{0, u"Sub|Deep"});
  menu->Popup(10, 10);
  // No answer is queued, so the menu closes after OnPopup without clicking anything.
  menu->Popup(10, 10);  // no answer: closes with nothing
  EXPECT_EQ(g_log, (std::vector<std::string>{"popup", "click &Open", "popup", "click deep", "popup"}));
  // The shown text lists the top-level captions without "&", one per line, including the
  // separator.
  EXPECT_EQ(winsim::shownLog().back().text, u"Open\n-\nSub");
  // A right click opens the control's popup menu.
  f->left->PopupMenu = menu;
  winsim::pushAnswer("TPopupMenu", winsim::Answer{0, u"Open"});
  // A right click opens the panel's popup menu and sets PopupComponent to the panel.
  vclsim::click(f->left, 150, 150, mbRight);
  EXPECT_EQ(g_log.back(), "click &Open");
  EXPECT_EQ(menu->PopupComponent.get(), f->left);
}

TEST_F(Vcl, ShortcutTextRoundTrips) {
  struct Case { TShortCut sc; const char16_t* text; } cases[] = {
      {ShortCut('E', TShiftState{ssCtrl, ssShift}), u"Shift+Ctrl+E"},
      {ShortCut(VK_DELETE, TShiftState()), u"Del"},
      {ShortCut('1', TShiftState{ssAlt}), u"Alt+1"},
      {ShortCut(VK_UP, TShiftState{ssCtrl}), u"Ctrl+Up"},
  };
  for (const auto& c : cases) {
    // The text puts Shift before Ctrl, and TextToShortCut parses it back to the same value.
    EXPECT_EQ(ShortCutToText(c.sc), UnicodeString(c.text));
    EXPECT_EQ(TextToShortCut(c.text), c.sc);
  }
}

// --- layout -------------------------------------------------------------------------------------

TEST_F(Vcl, AlignmentAndAnchors) {
  auto* f = Construct<TForm>(Application);
  f->BorderStyle = bsNone;
  f->SetBounds(0, 0, 300, 200);
  auto add = [&](TAlign a, int w, int h) {
    auto* p = new TPanel(f);
    p->Parent = f;
    p->SetBounds(0, 0, w, h);
    p->Align = a;
    return p;
  };
  TPanel* top = add(alTop, 10, 30);
  TPanel* bottom = add(alBottom, 10, 20);
  TPanel* left = add(alLeft, 50, 10);
  TPanel* client = add(alClient, 1, 1);
  auto* anchored = new TButton(f);
  anchored->Parent = client;
  anchored->SetBounds(100, 50, 60, 20);
  anchored->Anchors = TAnchors{akRight, akBottom};
  // The client starts at 250x150, leaving the button a right gap of 90 and a bottom gap of 80; at
  // 350x200 that puts it at left 350-90-60=200 and top 200-80-20=100.
  f->SetBounds(0, 0, 400, 250);
  struct Case { TControl* c; TRect r; } cases[] = {
      {top, TRect(0, 0, 400, 30)}, {bottom, TRect(0, 230, 400, 250)}, {left, TRect(0, 30, 50, 230)},
      {client, TRect(50, 30, 400, 230)}, {anchored, TRect(200, 100, 260, 120)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.c->BoundsRect.get(), c.r) << c.c->ClassName().toUtf8();
  // Hiding the left panel gives the client panel the full width.
  left->Visible = false;
  EXPECT_EQ(client->BoundsRect.get(), TRect(0, 30, 400, 230));
  // The new minimum makes the panel taller at once, from 30 to 40.
  top->Constraints->MinHeight = 40;
  EXPECT_EQ(top->Height.get(), 40);
}

// The splitter resizes the aligned control on its left; dragging it 40 pixels right widens side
// from 100 to 140 and moves rest to 140 plus the splitter's 3.
TEST_F(Vcl, SplitterResizesItsNeighbour) {
  auto* f = Construct<TForm>(Application);
  f->BorderStyle = bsNone;
  f->SetBounds(0, 0, 300, 200);
  f->Show();
  auto* side = new TPanel(f);
  side->Parent = f;
  side->SetBounds(0, 0, 100, 200);
  side->Align = alLeft;
  auto* split = new TSplitter(f);
  split->Parent = f;
  split->SetBounds(100, 0, 3, 200);
  auto* rest = new TPanel(f);
  rest->Parent = f;
  rest->Align = alClient;
  EXPECT_EQ(split->FindControl(), side);
  vclsim::mouseDown(split, 1, 50);
  vclsim::mouseMove(split, 41, 50);
  vclsim::mouseUp(split, 41, 50);
  EXPECT_EQ(side->Width.get(), 140);
  EXPECT_EQ(split->Left.get(), 140);
  EXPECT_EQ(rest->Left.get(), 143);
  vclsim::mouseDown(split, 1, 50);
  // A drag far to the left is clamped: the test expects the default MinSize to stop side at 30.
  vclsim::mouseUp(split, -500, 50);
  EXPECT_EQ(side->Width.get(), 30) << "MinSize";
}

// --- pictures -----------------------------------------------------------------------------------

TEST_F(Vcl, AnyWindowPaintsIntoABitmap) {
  TTwoPanelForm* f = shown();
  f->left->Color = clRed;
  f->left->BevelOuter = bvNone;
  TBitmap b;
  // The bitmap takes the panel's size and its red, bevel-free surface.
  vclsim::paintToBitmap(f->left, &b);
  EXPECT_EQ(b.Width.get(), 190);
  EXPECT_EQ(b.Canvas->Pixels[150][150], clRed);
  std::string path = (std::filesystem::temp_directory_path() / "vcl_test_form.png").string();
  // The test expects a PNG of the whole form to be written and to be more than 100 bytes long.
  ASSERT_TRUE(vclsim::writePng(f, path));
  EXPECT_GT(std::filesystem::file_size(path), 100u);
}

}  // namespace
