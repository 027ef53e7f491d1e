// MX_combo_edit: the drop-down list opened by the button, placed under or above the edit, sized by
// its items; completion from the list, keys that walk it, the wheel, picks by mouse, and the
// drawing of its items.
#include "common/controls/combo_edit.h"
#include "controls_fixture.h"

namespace {

// Each test gets a 400 x 300 form with the combo edit and a plain edit beside it to take the
// focus; WantReturns is off so Enter can move on.
class ComboEdit : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = host(400, 300);
    edit = place<MX_combo_edit>(form, 10, 10, 150, 21);
    edit->WantReturns = false;
    next = place<TEdit>(form, 200, 10, 100, 21);
  }
  // Items go straight into the drop-down list box, which completion and the keys read from.
  void items(std::initializer_list<const char16_t*> texts) {
    for (const char16_t* t : texts) edit->listBox()->Items->Add(t);
  }
  // Calls the list box's OnMeasureItem directly for the height it gives one item, so the expected
  // window height follows whatever that handler computes.
  int measured(int index) {
    int h = 0;
    edit->listBox()->OnMeasureItem(edit->listBox(), index, h);
    return h;
  }
  TForm* form = nullptr;
  MX_combo_edit* edit = nullptr;
  TEdit* next = nullptr;
};

TEST_F(ComboEdit, WithoutTheButtonTheListNeverOpens) {
  items({u"one", u"two"});
  edit->AutoDropDown = true;
  edit->SetFocus();
  EXPECT_FALSE(edit->DroppedDown) << "not by AutoDropDown";
  // Setting DroppedDown from code is refused, just as AutoDropDown is, while ShowButton is off.
  edit->DroppedDown = true;
  EXPECT_FALSE(edit->DroppedDown) << "not by the owner";
  EXPECT_FALSE(edit->dropDownWindow()->Visible);
  next->SetFocus();
  edit->ShowButton = true;
  std::vector<std::string> events;
  // The events log shows each open and close fired once and in order: two opens, two closes.
  edit->OnDropDown = [&](TObject*) { events.push_back("down"); };
  edit->OnDropUp = [&](TObject*) { events.push_back("up"); };
  edit->SetFocus();
  EXPECT_TRUE(edit->DroppedDown) << "with the button, AutoDropDown opens it on entering";
  EXPECT_TRUE(edit->dropDownWindow()->Visible);
  next->SetFocus();
  EXPECT_FALSE(edit->DroppedDown) << "leaving closes it";
  vclsim::click(edit->Button);
  EXPECT_TRUE(edit->DroppedDown) << "the button opens it";
  vclsim::click(edit->Button);
  EXPECT_FALSE(edit->DroppedDown) << "and closes it";
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "down", "up"}));
}

TEST_F(ComboEdit, TypingCompletesFromTheListAndBackspaceDoesNot) {
  items({u"Abc", u"abd"});
  edit->SetFocus();
  // Typing "a" completes to "abd" rather than "Abc" and selects the completed rest "bd", so the
  // next letter typed replaces it.
  vclsim::typeText(u"a");
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"abd")) << "the first item that begins with a, with case";
  EXPECT_EQ(edit->SelText.get(), UnicodeString(u"bd"));
  vclsim::typeText(u"b");
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"abd"));
  EXPECT_EQ(edit->SelText.get(), UnicodeString(u"d")) << "its last letter selected";
  // Backspace deletes the selected "d" and must not start a new completion that would bring it
  // back.
  vclsim::pressKey(VK_BACK);
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"ab")) << "Backspace removes the selection without a new completion";
  vclsim::typeText(u"x");
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"abx")) << "no item: no completion";
  // findItem gives -1 for an empty text, the index of a match otherwise, and -1 when each item is
  // shorter than the text.
  EXPECT_EQ(edit->findItem(u""), -1);
  EXPECT_EQ(edit->findItem(u"A"), 0);
  EXPECT_EQ(edit->findItem(u"abdx"), -1) << "an item shorter than the text";
  edit->AutoComplete = false;
  edit->Text = u"";
  vclsim::typeText(u"a");
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"a"));
}

TEST_F(ComboEdit, TheListIsAsHighAsItsItemsAndOpensAboveWhenItDoesNotFitBelow) {
  items({u"one", u"two", u"three"});
  edit->ShowButton = true;
  edit->DroppedDown = true;
  MX_drop_down_window* w = edit->dropDownWindow();
  // Three items are fewer than the DropDownCount of 14, so the height is their three heights plus
  // 3 pixels.
  int h = 3 + measured(0) + measured(1) + measured(2);
  // The window's top-left is one pixel left of the edit, on the edit's last row, in screen
  // coordinates.
  TPoint anchor = edit->ClientToScreen(TPoint(-1, edit->Height - 1));
  EXPECT_EQ(w->BoundsRect.get(), TRect(anchor.X, anchor.Y, anchor.X + 251, anchor.Y + h))
      << "DropDownCount 14 with 3 items: the three and 3 pixels; MinDropWidth 250 + 1";
  edit->DroppedDown = false;
  // With DropDownCount 2 only the first two items count toward the height.
  edit->DropDownCount = 2;
  edit->DroppedDown = true;
  EXPECT_EQ(w->Height.get(), 3 + measured(0) + measured(1));
  edit->DroppedDown = false;
  // Moves the form down so the list would reach past the desktop's height under the edit; the
  // anchor is then worked out again for the new place.
  form->Top = Screen->DesktopHeight - anchor.Y - h + 1;
  anchor = edit->ClientToScreen(TPoint(-1, edit->Height - 1));
  edit->DropDownCount = 14;
  edit->DroppedDown = true;
  // Opened above, the window ends at the edit's top: the anchor row less the edit's height and the
  // list's height.
  EXPECT_EQ(w->Top.get(), anchor.Y - edit->Height - h) << "above the edit";
  // The drop-down window is topmost and has no WS_BORDER style.
  EXPECT_NE(GetWindowLongPtrW(w->Handle, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(GetWindowLongPtrW(w->Handle, GWL_STYLE) & WS_BORDER, 0);
}

TEST_F(ComboEdit, KeysWalkTheOpenListAndEnterClosesIt) {
  items({u"red", u"green", u"blue"});
  edit->ShowButton = true;
  edit->SetFocus();
  vclsim::pressKey(VK_F4);
  ASSERT_TRUE(edit->DroppedDown) << "F4 clicks the button";
  // The first Down from no selection picks item 0, and each pick is copied into the text.
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(edit->listBox()->ItemIndex.get(), 0);
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"red"));
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"green"));
  EXPECT_EQ(edit->SelLength.get(), 5) << "selected whole";
  vclsim::pressKey(VK_END);
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"blue"));
  // The first Enter only closes the open list; with it closed, the next Enter moves the focus,
  // since WantReturns is off.
  vclsim::pressKey(VK_RETURN);
  EXPECT_FALSE(edit->DroppedDown);
  EXPECT_TRUE(edit->Focused()) << "Enter in the open list stays in the edit";
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"blue"));
  vclsim::pressKey(VK_RETURN);
  EXPECT_TRUE(next->Focused()) << "with the list closed Enter moves on";
}

TEST_F(ComboEdit, EnterInTheOpenListPicksTheItemAndNothingElseUnderEitherSetting) {
  struct Case {
    const char* name;
    bool wantReturns;
    const char16_t* afterSecondEnter;  // Enter again, with the list closed
    bool movesOn;
  };
  const Case cases[] = {
      {"the default: Enter inserts a line break", true, u"green\r\n", false},
      {"Enter moves to the next control", false, u"green", true},
  };
  items({u"red", u"green", u"blue"});
  edit->ShowButton = true;
  for (const auto& c : cases) {
    edit->WantReturns = c.wantReturns;
    edit->Text = u"";
    // Reset between cases so the two Downs land on "green" again.
    edit->listBox()->ItemIndex = -1;
    edit->SetFocus();
    vclsim::pressKey(VK_F4);
    ASSERT_TRUE(edit->DroppedDown) << c.name;
    vclsim::pressKey(VK_DOWN);
    vclsim::pressKey(VK_DOWN);
    vclsim::pressKey(VK_RETURN);
    EXPECT_FALSE(edit->DroppedDown) << c.name;
    EXPECT_EQ(edit->Text.get(), UnicodeString(u"green")) << c.name << ": the pick stays, no line break over it";
    EXPECT_TRUE(edit->Focused()) << c.name;
    // The caret goes to the end so a line break typed by the second Enter lands after "green".
    edit->SelStart = edit->Text.get().Length();
    vclsim::pressKey(VK_RETURN);
    EXPECT_EQ(edit->Text.get(), UnicodeString(c.afterSecondEnter)) << c.name;
    EXPECT_EQ(next->Focused(), c.movesOn) << c.name;
  }
}

TEST_F(ComboEdit, TheWheelScrollsTheListNotTheEdit) {
  // 30 items are more than the list shows, so it can scroll even while closed.
  for (int i = 0; i < 30; ++i) edit->listBox()->Items->Add(UnicodeString(u"item ") + IntToStr(i));
  edit->Text = u"one\r\ntwo";
  edit->SetFocus();
  edit->SelStart = 0;
  // One notch down moves the list's TopIndex by one while the caret in the two-line text stays at
  // 0.
  vclsim::wheel(edit, -WHEEL_DELTA);
  EXPECT_EQ(edit->listBox()->TopIndex.get(), 1) << "a line down, though the list is closed";
  EXPECT_EQ(edit->CaretPos.get(), 0);
  vclsim::wheel(edit, WHEEL_DELTA);
  EXPECT_EQ(edit->listBox()->TopIndex.get(), 0);
}

// The open list of more items than it shows has the list box's bar: its thumb scrolls the list,
// and a press on the bar is no pick, so the list stays open and the text as it was.
TEST_F(ComboEdit, TheOpenListScrollsByItsThumbAndAPressOnTheBarKeepsItOpen) {
  for (int i = 0; i < 30; ++i) edit->listBox()->Items->Add(UnicodeString(u"item ") + IntToStr(i));
  edit->ShowButton = true;
  edit->Text = u"item 3";
  edit->SetFocus();
  vclsim::click(edit->Button);
  ASSERT_TRUE(edit->DroppedDown);
  MX_list_box* l = edit->listBox();
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  // SIF_ALL fills range, page and position; nMax 29 is the last of the 30 items.
  si.fMask = SIF_ALL;
  GetScrollInfo(l->Handle, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 29);
  const int page = static_cast<int>(si.nPage);
  EXPECT_EQ(page, edit->DropDownCount.get()) << "the items that show";
  ASSERT_TRUE(winsim::dragScrollThumb(l->Handle, SB_VERT, 20));
  // Dragging the thumb to 20 stops at the last full page: with a page of 14, TopIndex 16.
  EXPECT_EQ(l->TopIndex.get(), 30 - page) << "the last page full";
  ASSERT_TRUE(winsim::dragScrollThumb(l->Handle, SB_VERT, 1));
  EXPECT_EQ(l->TopIndex.get(), 1);
  // The x lands in the middle of the vertical bar, right of the client area, and the y near its
  // bottom, below the thumb, so the press pages down.
  vclsim::click(l, l->ClientWidth + GetSystemMetrics(SM_CXVSCROLL) / 2, l->ClientHeight - 2);
  EXPECT_EQ(l->TopIndex.get(), 1 + page) << "a page down";
  EXPECT_TRUE(edit->DroppedDown) << "a press on the bar picks nothing";
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"item 3"));
  vclsim::wheel(edit, -WHEEL_DELTA);
  EXPECT_EQ(l->TopIndex.get(), 2 + page) << "the wheel over the edit: a line";
}

TEST_F(ComboEdit, AClickPicksTheItemAndTheMouseTracksTheCurrentOne) {
  items({u"red", u"green", u"blue"});
  edit->ShowButton = true;
  edit->SetFocus();
  edit->DroppedDown = true;
  MX_list_box* l = edit->listBox();
  // The list fills the drop-down window inside its one-pixel frame.
  MX_drop_down_window* w = edit->dropDownWindow();
  // The y is in the drop-down window's coordinates: 1 for the frame, plus the item's top, plus 2
  // into the item.
  vclsim::mouseMove(w, 10, 1 + l->ItemRect(1).Top + 2);
  EXPECT_EQ(l->ItemIndex.get(), 1) << "hot tracking";
  vclsim::click(w, 10, 1 + l->ItemRect(2).Top + 2);
  EXPECT_FALSE(edit->DroppedDown);
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"blue"));
  EXPECT_TRUE(edit->Focused());
  // The drop-down window hands the focus back to its edit when it is activated.
  next->SetFocus();
  // WM_ACTIVATE goes to the drop-down window directly, and the queue is then run so a posted focus
  // change takes effect.
  edit->dropDownWindow()->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
  vclsim::processMessages();
  EXPECT_TRUE(edit->Focused());
  RECT r{10, 10, 20, 20};
  // The rect sent is (10, 10, 20, 20) and comes back one pixel larger on each side.
  edit->dropDownWindow()->Perform(WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(TRect(r), TRect(9, 9, 21, 21)) << "no border in the non-client area";
}

TEST_F(ComboEdit, ItemsAreDrawnInGradientsWithColumnsFromTheRight) {
  MX_list_box* l = edit->listBox();
  // Two columns, the second 60 pixels wide and placed from the item's right edge.
  l->set_col_count(2);
  l->set_col_widths(1, 60);
  items({u"first", u"second"});
  edit->Color = clWhite;
  edit->ShowButton = true;
  edit->DroppedDown = true;
  l->ItemIndex = 1;
  TBitmap b;
  vclsim::paintToBitmap(edit->dropDownWindow(), &b);
  vclsim::writePng(edit->dropDownWindow(), std::string(CARBONET_PICTURES) + "/combo_edit_list.png");
  // The list's client area lies inside its one-pixel frame.
  TRect first = l->ItemRect(0), second = l->ItemRect(1);
  // Each pixel read adds 1 for the list's frame to the item's client coordinates.
  TColor top = b.Canvas->Pixels[1 + 5][1 + first.Top];
  EXPECT_EQ(top, lightenColor(clWhite, -20)) << "an item's gradient starts 20 % darker";
  TColor selTop = b.Canvas->Pixels[1 + 5][1 + second.Top];
  EXPECT_EQ(selTop, lightenColor(clHighlight, -20)) << "the selected item's from the highlight colour";
  // The dotted separator of the second column: a line at its left edge.
  int x = 1 + first.Right - 60;
  int dots = 0;
  for (int y = first.Top + 3; y < first.Bottom - 3; ++y)
    if (b.Canvas->Pixels[x][1 + y] == rgb(clBtnFace)) ++dots;
  EXPECT_GT(dots, 0) << "the column's dotted line";
}

}  // namespace
