// MX_multi_edit, MX_combo, MX_date_picker and MX_list_box: flushing line breaks, the key routing
// of a memo in and out of a grid, exits paired with enters, the combo's drop-down keys, Escape
// and owner drawing, the picker's Escape and Enter, and the virtual list's counts, texts and
// top-index tracking.
#include "common/controls/combos.h"
#include "common/controls/list_box.h"
#include "common/controls/multi_edit.h"
#include "controls_fixture.h"

namespace {

// Drives the memo, line edit, combo, date picker and list box through the simulated window system.
// Each test places controls on a 400 by 300 form, sets properties, sends keys or messages, and
// then checks text, selection, focus, colour and geometry. SetUp places the edit next before any
// test control, and the tests expect next to take focus whenever a control moves on: on Enter, on
// leaving a grid cell or on an allowed exit. Tests that bind a memo to a grid column clear that
// binding again before they end.
class MemoCombo : public ControlsTest {
 protected:
  // Runs the base fixture's setup first, because host and place are used right after it.
  void SetUp() override {
    ControlsTest::SetUp();
    form = host(400, 300);
    next = place<TEdit>(form, 250, 10, 100, 21);
  }
  // Set anew by SetUp for every test, together with next.
  TForm* form = nullptr;
  TEdit* next = nullptr;
};

// --- MX_multi_edit ---
TEST_F(MemoCombo, FlushReturnsTurnsLineBreaksIntoBlanks) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  // Input and expected output. A run of CR and LF, even a mixed one such as "\r\n\r\n\n", becomes
  // one blank. Breaks and blanks at the end are dropped rather than turned into a trailing blank.
  // Empty stays empty.
  const Case cases[] = {
      {u"a\r\nb\r\nc", u"a b c"},
      {u"ends with a break\r\n", u"ends with a break"},
      {u"a\r\n\r\n\nb", u"a b"},
      {u"trailing  ", u"trailing"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    UnicodeString t = c.in;
    MX_multi_edit::flush_return(t);
    // The failing input is added to the message in UTF-8, so the case can be told apart.
    EXPECT_EQ(t, UnicodeString(c.out)) << winsim::utf16ToUtf8(c.in);
  }
  // The property path: the text has two lines before FlushReturns is set and one joined line after
  // it, and each later Text write is flushed as it is stored.
  auto* m = place<MX_multi_edit>(form, 10, 10, 200, 60);
  m->Text = u"a\r\nb";
  EXPECT_EQ(m->Lines->Count.get(), 2);
  m->FlushReturns = true;
  EXPECT_EQ(m->Text.get(), UnicodeString(u"a b")) << "switching it on flushes the text";
  m->Text = u"x\r\ny\r\n";
  EXPECT_EQ(m->Lines->Count.get(), 1) << "writes flush too";
}

TEST_F(MemoCombo, EnterAndTheArrowsGoWhereWantReturnsAndArrowGoToNextCtrlSay) {
  auto* m = place<MX_multi_edit>(form, 10, 10, 200, 60);
  m->Text = u"one\r\ntwo";
  m->SetFocus();
  // SelStart 6 lies after "one\r\nt", so Enter splits "two" into "t" and "wo".
  m->SelStart = 6;
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(m->Text.get(), UnicodeString(u"one\r\nt\r\nwo")) << "with WantReturns Enter breaks the line";
  // Without WantReturns, plain Enter goes to next and leaves the text alone, while Ctrl+Enter
  // still breaks the line at the caret.
  m->WantReturns = false;
  m->Text = u"ab";
  m->SelStart = 1;
  vclsim::pressKey(VK_RETURN);
  EXPECT_TRUE(next->Focused()) << "without WantReturns Enter moves on";
  EXPECT_EQ(m->Text.get(), UnicodeString(u"ab")) << "and inserts nothing";
  m->SetFocus();
  m->SelStart = 1;
  vclsim::pressKey(VK_RETURN, {ssCtrl});
  EXPECT_TRUE(m->Focused());
  EXPECT_EQ(m->Text.get(), UnicodeString(u"a\r\nb")) << "Ctrl+Enter breaks the line";
  // In a grid: Up moves the caret, Ctrl+Up leaves the cell upward (ArrowGoToNextCtrl off).
  auto* grid = place<MX_editors_grid>(form, 10, 100, 200, 100);
  // Binding the memo as the editor of column 1 puts it under the grid's key routing.
  grid->setColEditors(1, m);
  m->WantReturns = true;
  m->Visible = true;
  m->SetFocus();
  // The text is now "a\r\nb", and 4 ends the second line at column 1, so Up puts the caret at 1,
  // the same column after "a".
  m->SelStart = 4;
  vclsim::pressKey(VK_UP);
  EXPECT_EQ(m->CaretPos.get(), 1) << "Up moves the caret";
  EXPECT_TRUE(m->Focused());
  vclsim::pressKey(VK_UP, {ssCtrl});
  EXPECT_TRUE(grid->Focused()) << "Ctrl+Up leaves the cell";
  EXPECT_FALSE(m->Visible);
  // ArrowGoToNextCtrl swaps the roles: the plain arrow leaves the cell and the Ctrl arrow stays.
  m->ArrowGoToNextCtrl = true;
  m->Visible = true;
  m->SetFocus();
  vclsim::pressKey(VK_DOWN, {ssCtrl});
  EXPECT_TRUE(m->Focused()) << "with ArrowGoToNextCtrl Ctrl+Down stays";
  vclsim::pressKey(VK_DOWN);
  EXPECT_TRUE(grid->Focused()) << "and plain Down leaves";
  // Clears the column's editor, so the grid is left without a binding.
  grid->setColEditors(1, nullptr);
}

TEST_F(MemoCombo, AMemoInAGridGrowsTheRowAndAsksForAllKeys) {
  auto* m = place<MX_multi_edit>(form, 10, 10, 200, 60);
  // WM_GETDLGCODE must report DLGC_WANTALLKEYS with WantReturns on, with it off, and while bound,
  // so that every key reaches the memo's own routing.
  EXPECT_EQ(m->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS) << "WantReturns";
  m->WantReturns = false;
  EXPECT_EQ(m->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS) << "Enter must reach select_next";
  m->WantReturns = true;
  auto* grid = place<MX_editors_grid>(form, 10, 100, 200, 100);
  // Scroll bars are switched on before binding, to show that binding removes them and turns Ctl3D
  // off.
  m->ScrollBars = ssBoth;
  grid->setColEditors(1, m);
  EXPECT_EQ(m->ScrollBars.get(), ssNone) << "bound memos lose their scroll bars";
  EXPECT_FALSE(m->Ctl3D);
  EXPECT_EQ(m->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS) << "in a grid";
  // setGridValue loads the cell text with its line break kept, and setGridBounds puts the memo
  // exactly on the given cell rectangle.
  m->setGridValue(u"a\r\nb", nullptr);
  EXPECT_EQ(m->Lines->Count.get(), 2);
  m->setGridBounds(TRect(0, 0, 80, 40), grid);
  EXPECT_EQ(m->BoundsRect.get(), TRect(0, 0, 80, 40));
  grid->setColEditors(1, nullptr);
}

TEST_F(MemoCombo, OnExitFiresOnlyForAnExitThatFollowsAnEnter) {
  auto* m = place<MX_multi_edit>(form, 10, 10, 200, 60);
  bool allow = false;
  int exits = 0;
  // Counts each call and answers with allow; a false answer keeps focus in the memo.
  m->OnExit = [&](TObject*, bool& a) {
    ++exits;
    a = allow;
  };
  m->Text = u"kept";
  m->SetFocus();
  vclsim::typeText(u"new");
  next->SetFocus();
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(m->Focused()) << "refused";
  EXPECT_EQ(m->Text.get(), UnicodeString(u"new")) << "a refused exit keeps the text";
  // Escape after the refused exit puts back the text held on entering, "kept", and sets Aborted.
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(m->Text.get(), UnicodeString(u"kept"));
  EXPECT_TRUE(m->Aborted);
  // With allow true, the second exit is granted: it is the second call, and focus reaches next.
  allow = true;
  next->SetFocus();
  EXPECT_EQ(exits, 2);
  EXPECT_TRUE(next->Focused());
}

TEST_F(MemoCombo, TheMemosButtonAndTextRectangleFollowCtl3D) {
  auto* m = place<MX_multi_edit>(form, 10, 10, 200, 60);
  m->ShowButton = true;
  RECT fr{};
  // EM_GETRECT fills fr with the memo's formatting rectangle.
  m->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  // Client 196 x 56 with Ctl3D.
  EXPECT_EQ(TRect(fr), TRect(0, 0, 196 - 2 - 18, 57));
  EXPECT_EQ(m->Button->BoundsRect.get(), TRect(196 - 18, 0, 196, 56));
  // Without Ctl3D the client is 198 wide. The text gets 2 pixels on each side, and the button
  // moves one pixel right and down. SetEditRect is called directly to apply the change.
  m->Ctl3D = false;
  m->SetEditRect();
  m->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(TRect(fr), TRect(2, 0, 198 - 2 - 18 - 2, 59));
  EXPECT_EQ(m->Button->BoundsRect.get(), TRect(198 - 18 + 1, 1, 198 + 1, 59));
  int clicks = 0;
  m->Button->OnClick = [&](TObject*) { ++clicks; };
  m->SetFocus();
  // F4 in the focused memo clicks its button once.
  vclsim::pressKey(VK_F4);
  EXPECT_EQ(clicks, 1);
}

// --- MX_combo ---
TEST_F(MemoCombo, DownOnAClosedListWithAutoDropDownOpensIt) {
  // A drop-down list at index 0: plain Down steps to 1. With AutoDropDown the next Down only opens
  // the list, and the Down after that moves inside it.
  auto* cb = place<MX_combo>(form, 10, 10, 120, 21);
  cb->Style = csDropDownList;
  for (const char16_t* s : {u"one", u"two", u"three"}) cb->Items->Add(s);
  cb->ItemIndex = 0;
  cb->SetFocus();
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(cb->ItemIndex.get(), 1) << "without AutoDropDown Down moves";
  cb->AutoDropDown = true;
  vclsim::pressKey(VK_DOWN);
  EXPECT_TRUE(cb->DroppedDown);
  EXPECT_EQ(cb->ItemIndex.get(), 1) << "opening instead of moving";
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(cb->ItemIndex.get(), 2) << "the open list moves";
}

TEST_F(MemoCombo, EscapeRestoresTheTextOfTheLastEntry) {
  auto* cb = place<MX_combo>(form, 10, 10, 120, 21);
  for (const char16_t* s : {u"red", u"green"}) cb->Items->Add(s);
  cb->Text = u"green";
  cb->SetFocus();
  // Focusing selects all five letters of "green", so the typed "blue" replaces it and matches no
  // item.
  EXPECT_EQ(cb->SelLength.get(), 5) << "AutoSelect";
  vclsim::typeText(u"blue");
  EXPECT_EQ(cb->ItemIndex.get(), -1);
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(cb->Text.get(), UnicodeString(u"green"));
  EXPECT_EQ(cb->ItemIndex.get(), 1) << "the index the platform set for the text";
  vclsim::pressKey(VK_RETURN);
  EXPECT_TRUE(next->Focused()) << "Enter moves on";
  // Overwrite mode with the caret at 0: typing "b" replaces "r" instead of inserting before it.
  cb->Text = u"red";
  cb->SetFocus();
  cb->SelStart = 0;
  cb->InsertMode = false;
  vclsim::typeText(u"b");
  EXPECT_EQ(cb->Text.get(), UnicodeString(u"bed")) << "overwrite typing in the edit field";
}

TEST_F(MemoCombo, EveryEditStepTakesACharacterBeyondTheBasicPlaneWhole) {
  // u"a\U0001F600b": the emoji is units 1 and 2.
  struct Step {
    const char* name;
    int caret;
    WORD key;  // 0: type "X" in overwrite mode
    TShiftState shift;
    const char16_t* text;
    int selStart, selLength;
  };
  // Every step starts from "a", the pair and "b" with the caret at the given unit. Backspace at 3
  // and Delete at 1 each remove both units. Left and Right jump between 1 and 3, and Shift+Left
  // selects a length of 2.
  const Step steps[] = {
      {"Backspace behind it", 3, VK_BACK, {}, u"ab", 1, 0},
      {"Delete before it", 1, VK_DELETE, {}, u"ab", 1, 0},
      {"Left over it", 3, VK_LEFT, {}, u"a\U0001F600b", 1, 0},
      {"Right over it", 1, VK_RIGHT, {}, u"a\U0001F600b", 3, 0},
      {"Shift+Left selects it", 3, VK_LEFT, {ssShift}, u"a\U0001F600b", 1, 2},
      {"overwrite typing over it", 1, 0, {}, u"aXb", 2, 0},
  };
  auto* line = place<MX_line_edit>(form, 10, 10, 120, 21);
  auto* memo = place<MX_multi_edit>(form, 10, 40, 120, 60);
  auto* cb = place<MX_combo>(form, 10, 110, 120, 21);
  line->InsertMode = false;
  memo->InsertMode = false;
  cb->InsertMode = false;
  struct Control {
    const char* name;
    TWinControl* control;
  };
  // The same six steps run on each of the three controls. The selection is read through whichever
  // base class the control has, edit or combo.
  for (const Control& c : {Control{"line edit", line}, Control{"memo", memo}, Control{"combo", cb}})
    for (const Step& s : steps) {
      c.control->SetFocus();
      c.control->Text = u"a\U0001F600b";
      c.control->Perform(EM_SETSEL, s.caret, s.caret);
      if (s.key) vclsim::pressKey(s.key, s.shift);
      else vclsim::typeText(u"X");
      int selStart = 0, selLength = 0;
      if (auto* e = dynamic_cast<TCustomEdit*>(c.control)) selStart = e->GetSelStart(), selLength = e->GetSelLength();
      if (auto* b = dynamic_cast<TCustomComboBox*>(c.control)) selStart = b->GetSelStart(), selLength = b->GetSelLength();
      EXPECT_EQ(c.control->Text(), UnicodeString(s.text)) << c.name << ": " << s.name;
      EXPECT_EQ(selStart, s.selStart) << c.name << ": " << s.name;
      // Only the size of the selection is compared, so its sign does not matter.
      EXPECT_EQ(std::abs(selLength), s.selLength) << c.name << ": " << s.name;
    }
  // Typing a pair over a letter, then a letter: the caret stays behind the whole pair.
  memo->SetFocus();
  memo->Text = u"abc";
  memo->Perform(EM_SETSEL, 1, 1);
  // Traced from "abc" with the caret at 1 in overwrite mode: the pair replaces "b" and then "Y"
  // replaces "c". This shows that the caret landed behind both units of the pair.
  vclsim::typeText(u"\U0001F60EY");
  EXPECT_EQ(memo->Text(), UnicodeString(u"a\U0001F60EY"));
}

TEST_F(MemoCombo, ComboHeightAndDropDownWidth) {
  auto* cb = place<MX_combo>(form, 10, 10, 120, 21);
  cb->ComboHeight = 20;
  // CB_GETITEMHEIGHT with -1 reads the edit field's height, which is set to 20; the control's
  // Height is then 26, 6 more.
  EXPECT_EQ(cb->Perform(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
  EXPECT_EQ(cb->Height.get(), 26);
  // SetDropdownMinWidth only widens the list: 100 is below the combo's 120 and changes nothing,
  // while 300 is taken.
  cb->SetDropdownMinWidth(100);
  EXPECT_EQ(cb->Perform(CB_GETDROPPEDWIDTH, 0, 0), 120) << "a smaller width leaves the list's";
  cb->SetDropdownMinWidth(300);
  EXPECT_EQ(cb->Perform(CB_GETDROPPEDWIDTH, 0, 0), 300);
  // This combo gets ComboHeight before it has a parent, and the value takes effect once the form
  // is shown: 30 gives 36.
  auto* late = new MX_combo(form);
  late->ComboHeight = 30;
  late->Parent = form;
  form->Show();
  EXPECT_EQ(late->Height.get(), 36) << "sent again when the window is made";
}

TEST_F(MemoCombo, TheComboIsOwnerDrawnAndColoursFollowTheFocus) {
  auto* cb = place<MX_combo>(form, 10, 10, 120, 21);
  cb->Style = csDropDownList;
  for (const char16_t* s : {u"red", u"green"}) cb->Items->Add(s);
  cb->ItemIndex = 0;
  cb->ColorNormBkgr = clYellow;
  cb->ColorActvBkgr = clAqua;
  cb->SetFocus();
  EXPECT_EQ(cb->Color.get(), clAqua);
  next->SetFocus();
  EXPECT_EQ(cb->Color.get(), clYellow);
  // The window style carries CBS_OWNERDRAWVARIABLE, so the combo draws each item itself.
  EXPECT_NE(GetWindowLongPtrW(cb->Handle, GWL_STYLE) & CBS_OWNERDRAWVARIABLE, 0);
  std::vector<int> drawn;
  cb->OnDrawItem = [&](TWinControl*, int index, const TRect&, TOwnerDrawState) { drawn.push_back(index); };
  // With the list dropped, painting the list window asks OnDrawItem for items 0 and 1, in that
  // order.
  cb->DroppedDown = true;
  TBitmap b;
  vclsim::paintToBitmap(cb->listWindow(), &b);
  EXPECT_EQ(drawn, (std::vector<int>{0, 1}));
  cb->DroppedDown = false;
  cb->OnDrawItem = nullptr;
  cb->Font->Color = clBlack;
  vclsim::paintToBitmap(cb, &b);
  // The default drawing: the item's text 3 pixels in from the edit field's left edge (3).
  EXPECT_EQ(b.Canvas->Pixels[3 + 3 + 1][10], rgb(clBlack));
  // Pixel column 4 lies before the text, and it shows the normal yellow background because focus
  // is on next.
  EXPECT_EQ(b.Canvas->Pixels[3 + 1][10], rgb(clYellow));
}

// --- MX_date_picker ---
TEST_F(MemoCombo, ThePickersEscapeRestoresTheDateAndSetsAborted) {
  auto* p = place<MX_date_picker>(form, 10, 10, 150, 21);
  p->Date = EncodeDate(2024, 3, 10);
  p->SetFocus();
  EXPECT_FALSE(p->Aborted);
  // Up on the focused picker changes the year from 2024 to 2025. Escape restores the date held on
  // entering, Enter moves to next, and focusing again clears Aborted.
  vclsim::pressKey(VK_UP);
  EXPECT_EQ(p->Date.get(), static_cast<double>(EncodeDate(2025, 3, 10))) << "the year field comes first";
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(p->Date.get(), static_cast<double>(EncodeDate(2024, 3, 10)));
  EXPECT_TRUE(p->Aborted);
  vclsim::pressKey(VK_RETURN);
  EXPECT_TRUE(next->Focused());
  p->SetFocus();
  EXPECT_FALSE(p->Aborted) << "cleared on entering";
}

// --- MX_list_box ---
TEST_F(MemoCombo, ColumnWidthsGrowWithTheCountAndReadZeroOutside) {
  auto* l = place<MX_list_box>(form, 10, 10, 120, 100);
  // Three columns start at 50 each. Any index outside 0 to 2 reads 0, and the write to index 5
  // neither stores a width nor raises the count.
  l->set_col_count(3);
  EXPECT_EQ(l->get_col_widths(0), 50);
  EXPECT_EQ(l->get_col_widths(2), 50);
  EXPECT_EQ(l->get_col_widths(3), 0);
  EXPECT_EQ(l->get_col_widths(-1), 0);
  l->set_col_widths(1, 80);
  l->set_col_widths(5, 80);
  EXPECT_EQ(l->get_col_widths(1), 80);
  EXPECT_EQ(l->get_col_count(), 3);
}

TEST_F(MemoCombo, AVirtualListCountsAndAsksItsOwnerForTexts) {
  auto* l = place<MX_list_box>(form, 10, 10, 120, 4 * 16 + 4);
  l->Virtual = true;
  // In virtual mode Count is stored apart from Items, and LB_GETCOUNT reports the stored 100.
  l->Count = 100;
  EXPECT_EQ(l->Count.get(), 100) << "the stored count while Items is empty";
  EXPECT_EQ(l->Items->Count.get(), 0);
  EXPECT_EQ(l->Perform(LB_GETCOUNT, 0, 0), 100);
  l->OnGetData = [](TWinControl*, int index, int col, AnsiString& data, TColor& colour) {
    data = AnsiString(("item " + std::to_string(index) + (col ? " col" : "")).c_str());
    colour = clRed;
  };
  TColor colour = clNone;
  // Column 1 makes the handler append " col". itemText's answer has no suffix, so it asks for
  // column 0.
  EXPECT_EQ(l->GetString(7, 1, colour).str(), "item 7 col");
  EXPECT_EQ(colour, clRed);
  EXPECT_EQ(l->itemText(42), UnicodeString(u"item 42")) << "the window's text request";
  // The top index: tracked on text requests and drawing; a request from inside the handler gets -1.
  std::vector<std::string> changes;
  LRESULT inner = 0;
  // lastTopIndex is static and shared by every list box, so it is set to 0 first, which makes the
  // first change read "0>10".
  MX_list_box::lastTopIndex = 0;
  l->OnTopIndexChanged = [&](TObject*, int oldIndex, int newIndex) {
    changes.push_back(std::to_string(oldIndex) + ">" + std::to_string(newIndex));
    inner = l->Perform(LB_GETTEXTLEN, 0, 0);
  };
  l->TopIndex = 10;
  // By the time this text request for row 10 returns, the move from 0 to 10 has been reported
  // exactly once.
  l->itemText(10);
  EXPECT_EQ(changes, (std::vector<std::string>{"0>10"}));
  EXPECT_EQ(inner, -1);
  l->TopIndex = 13;
  paint(l);
  EXPECT_EQ(changes, (std::vector<std::string>{"0>10", "10>13"})) << "drawing tracks too";
  // Outside virtual mode, Count follows Items again.
  l->Virtual = false;
  l->Items->Add(u"Zółw");
  EXPECT_EQ(l->Count.get(), 1);
  EXPECT_EQ(l->GetString(0, 0, colour).str(), "Z\xf3\xb3w") << "an item converted to Windows-1250";
}

TEST_F(MemoCombo, EnterInAListBoxMovesOnAndColoursFollowTheFocus) {
  // Enter in a list box with one item moves on to next, and losing focus puts back the clWindow
  // background.
  auto* l = place<MX_list_box>(form, 10, 10, 120, 100);
  l->Items->Add(u"a");
  l->ColorActvBkgr = clAqua;
  l->SetFocus();
  EXPECT_EQ(l->Color.get(), clAqua);
  vclsim::pressKey(VK_RETURN);
  EXPECT_TRUE(next->Focused());
  EXPECT_EQ(l->Color.get(), clWindow);
}

}  // namespace
