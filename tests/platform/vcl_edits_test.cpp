// The control-library stand-in's edits, memos, list boxes, combo boxes and date pickers: caret
// and selection, the clipboard, the frame around the client area, the drop-down lists and their
// keys, list items and item heights, and the date fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Clipbrd.hpp>
#include <Dialogs.hpp>
#include <ComCtrls.hpp>
#include <Forms.hpp>
#include <StdCtrls.hpp>

#include "vcl_fixture.h"

// Lets gtest print a UnicodeString in a failed expectation as its UTF-8 text in quotes, so the
// messages below show readable strings on both sides.
inline void PrintTo(const UnicodeString& s, std::ostream* os) { *os << '"' << s.toUtf8() << '"'; }

namespace {

using vcltest::g_log;
using vcltest::note;

// Gives each test a 400 by 300 form owned by Application; the helpers below put controls on it and
// focus them, and every test builds its controls through them.
class VclEdits : public vcltest::Fixture {
 protected:
  void SetUp() override {
    // The base fixture's setup runs first, before any control is made.
    vcltest::Fixture::SetUp();
    form = Construct<TForm>(Application);
    form->SetBounds(0, 0, 400, 300);
  }
  template <class T>
  T* make(int left, int top, int width, int height) {
    // The form is both owner and parent, so the control is freed with the form and shows inside
    // it; the bounds are in the form's client coordinates.
    auto* c = new T(form);
    c->Parent = form;
    c->SetBounds(left, top, width, height);
    return c;
  }
  // Shows the form first and then focuses the control, so that later vclsim::pressKey and typeText
  // calls reach that control.
  void show(TWinControl* focus) {
    form->Show();
    focus->SetFocus();
  }
  TForm* form = nullptr;
};

// --- edits ---
struct EditKeyCase {
  const char* name;
  const char16_t* text;
  // selLength may be negative: the Backspace case with 4 and -3 selects backwards from 4 down to
  // 1.
  int selStart, selLength;  // before
  WORD key;
  TShiftState shift;
  // The expected text, caret and selection span (selFrom to selTo) after the key.
  const char16_t* after;
  int caret, selFrom, selTo;
};

// Each case sets the text and selection again, then presses one key. For "Ctrl+Right skips the
// blanks", the caret at 4 in "one two  three" passes "two" and the two blanks and stops at 9,
// where "three" starts. For "Ctrl+Delete", the caret at 0 removes "one " and leaves "two". For
// "Ctrl+Backspace leaves a selection", the selection 1 to 2 is kept and the caret stays at its
// end, 2.
TEST_F(VclEdits, EditKeysMoveTheCaretSelectAndDelete) {
  const EditKeyCase cases[] = {
      {"Home", u"one two", 4, 0, VK_HOME, {}, u"one two", 0, 0, 0},
      {"End", u"one two", 2, 0, VK_END, {}, u"one two", 7, 7, 7},
      {"Shift+End selects from the caret", u"one two", 2, 0, VK_END, {ssShift}, u"one two", 7, 2, 7},
      {"Shift+Home selects back to the start", u"one two", 5, 0, VK_HOME, {ssShift}, u"one two", 0, 0, 5},
      {"Left collapses a selection to its start", u"one two", 1, 3, VK_LEFT, {}, u"one two", 1, 1, 1},
      {"Right collapses a selection to its end", u"one two", 1, 3, VK_RIGHT, {}, u"one two", 4, 4, 4},
      {"Ctrl+Right goes to the next word", u"one two  three", 1, 0, VK_RIGHT, {ssCtrl}, u"one two  three", 4, 4, 4},
      {"Ctrl+Right skips the blanks after a word", u"one two  three", 4, 0, VK_RIGHT, {ssCtrl}, u"one two  three", 9, 9, 9},
      {"Ctrl+Left goes to the word's start", u"one two", 6, 0, VK_LEFT, {ssCtrl}, u"one two", 4, 4, 4},
      {"Ctrl+Left from a word's start goes to the one before", u"one two", 4, 0, VK_LEFT, {ssCtrl}, u"one two", 0, 0, 0},
      {"Ctrl+Shift+Right selects a word", u"one two", 0, 0, VK_RIGHT, {ssCtrl, ssShift}, u"one two", 4, 0, 4},
      {"Delete removes the character behind the caret", u"abc", 1, 0, VK_DELETE, {}, u"ac", 1, 1, 1},
      {"Delete at the end does nothing", u"abc", 3, 0, VK_DELETE, {}, u"abc", 3, 3, 3},
      {"Delete removes the selection", u"abcdef", 1, 3, VK_DELETE, {}, u"aef", 1, 1, 1},
      {"Ctrl+Delete removes to the next word", u"one two", 0, 0, VK_DELETE, {ssCtrl}, u"two", 0, 0, 0},
      {"Backspace removes the character before", u"abc", 2, 0, VK_BACK, {}, u"ac", 1, 1, 1},
      {"Backspace at the start does nothing", u"abc", 0, 0, VK_BACK, {}, u"abc", 0, 0, 0},
      {"Backspace removes the selection", u"abcdef", 4, -3, VK_BACK, {}, u"aef", 1, 1, 1},
      {"Ctrl+Backspace types no character", u"abc", 3, 0, VK_BACK, {ssCtrl}, u"abc", 3, 3, 3},
      {"Ctrl+Backspace leaves a selection", u"abc", 1, 1, VK_BACK, {ssCtrl}, u"abc", 2, 1, 2},
  };
  auto* e = make<TEdit>(10, 10, 150, 21);
  show(e);
  for (const auto& c : cases) {
    // The text goes in before the selection. SelLength counts from SelStart, so SelStart is set
    // first.
    e->Text = c.text;
    e->SelStart = c.selStart;
    e->SelLength = c.selLength;
    vclsim::pressKey(c.key, c.shift);
    EXPECT_EQ(e->Text.get(), UnicodeString(c.after)) << c.name;
    EXPECT_EQ(e->CaretPos.get(), c.caret) << c.name;
    EXPECT_EQ(e->SelStart.get(), c.selFrom) << c.name;
    // The selection's end is taken as SelStart plus SelLength. Shift+Home from 5, for example,
    // gives a selection from 0 to 5 with the caret at 0.
    EXPECT_EQ(e->SelStart.get() + e->SelLength.get(), c.selTo) << c.name;
  }
}

TEST_F(VclEdits, TypingReplacesTheSelectionAndKeepsTheMaximumLength) {
  auto* e = make<TEdit>(10, 10, 150, 21);
  std::vector<UnicodeString> changes;
  // Records the text at each OnChange, to check that each typed character fires one change and
  // that replacing a selection fires one as well.
  e->OnChange = [&](TObject*) { changes.push_back(e->Text); };
  show(e);
  EXPECT_EQ(e->SelLength.get(), 0) << "an empty edit has nothing to select";
  // Two characters give two changes, "a" and "ab".
  vclsim::typeText(u"ab");
  e->SelStart = 0;
  e->SelLength = 1;
  // The x replaces the selected "a" as one change, "xb", and not as a deletion followed by an
  // insertion.
  vclsim::typeText(u"x");
  EXPECT_EQ(e->Text.get(), UnicodeString(u"xb"));
  EXPECT_EQ((changes), (std::vector<UnicodeString>{u"a", u"ab", u"xb"})) << "every change";
  // With a maximum of 3, the caret after x takes y and gives "xyb"; z would make four characters,
  // so it is dropped.
  e->MaxLength = 3;
  vclsim::typeText(u"yz");
  EXPECT_EQ(e->Text.get(), UnicodeString(u"xyb")) << "the caret was after x; z did not fit";
  EXPECT_TRUE(e->Modified);
}

// Each case puts "board" on the clipboard and selects "world" (start 6, length 5) in "hello
// world". Copy keys leave the text alone, cut keys remove "world" and put it on the clipboard, and
// paste keys replace the selection while the clipboard keeps "board".
TEST_F(VclEdits, TheClipboardCopiesCutsAndPastesBySeveralKeys) {
  struct Case {
    const char* name;
    WORD key;
    TShiftState shift;
    const char16_t* text;   // after
    const char16_t* board;  // after
  };
  const Case cases[] = {
      {"Ctrl+C copies", 'C', {ssCtrl}, u"hello world", u"world"},
      {"Ctrl+Insert copies", VK_INSERT, {ssCtrl}, u"hello world", u"world"},
      {"Ctrl+X cuts", 'X', {ssCtrl}, u"hello ", u"world"},
      {"Shift+Delete cuts", VK_DELETE, {ssShift}, u"hello ", u"world"},
      {"Ctrl+V pastes over the selection", 'V', {ssCtrl}, u"hello board", u"board"},
      {"Shift+Insert pastes", VK_INSERT, {ssShift}, u"hello board", u"board"},
  };
  auto* e = make<TEdit>(10, 10, 150, 21);
  show(e);
  for (const auto& c : cases) {
    Clipboard()->AsText = u"board";
    e->Text = u"hello world";
    e->SelStart = 6;
    e->SelLength = 5;
    vclsim::pressKey(c.key, c.shift);
    EXPECT_EQ(e->Text.get(), UnicodeString(c.text)) << c.name;
    EXPECT_EQ(Clipboard()->AsText.get(), UnicodeString(c.board)) << c.name;
  }
  // A single-line edit pastes up to the first line break; messages do the same as keys.
  Clipboard()->AsText = u"first\r\nsecond";
  e->Text = u"";
  // The paste stops at the CR LF, so the edit gets "first" and never "second".
  e->Perform(WM_PASTE, 0, 0);
  EXPECT_EQ(e->Text.get(), UnicodeString(u"first"));
  e->SelectAll();
  // The cut empties the edit and puts "first" back on the clipboard. The next checks use this
  // value to see that nothing new was copied.
  e->Perform(WM_CUT, 0, 0);
  EXPECT_EQ(e->Text.get(), UnicodeString(u""));
  EXPECT_EQ(Clipboard()->AsText.get(), UnicodeString(u"first"));
  // Nothing leaves an edit with a password character, and a read-only edit takes nothing.
  e->Text = u"secret";
  // With a password character, Ctrl+C leaves the clipboard at "first".
  e->PasswordChar = u'*';
  e->SelectAll();
  vclsim::pressKey('C', {ssCtrl});
  EXPECT_EQ(Clipboard()->AsText.get(), UnicodeString(u"first"));
  // The password character is cleared so that the read-only case is tested on its own. Neither
  // Ctrl+V nor Ctrl+X changes "secret".
  e->PasswordChar = 0;
  e->ReadOnly = true;
  vclsim::pressKey('V', {ssCtrl});
  vclsim::pressKey('X', {ssCtrl});
  EXPECT_EQ(e->Text.get(), UnicodeString(u"secret"));
}

// Each edit is 100 by 21. Ctl3D takes 2 pixels a side (96 by 17), a flat edit 1 (98 by 19), and no
// border takes nothing.
TEST_F(VclEdits, TheFrameIsOutsideTheClientArea) {
  auto* e3d = make<TEdit>(10, 10, 100, 21);
  auto* flat = make<TEdit>(10, 40, 100, 21);
  flat->Ctl3D = false;
  auto* none = make<TEdit>(10, 70, 100, 21);
  none->BorderStyle = bsNone;
  form->Show();
  EXPECT_EQ(e3d->ClientRect.get(), TRect(0, 0, 96, 17)) << "two pixels each side with Ctl3D";
  EXPECT_EQ(flat->ClientRect.get(), TRect(0, 0, 98, 19)) << "one pixel without";
  EXPECT_EQ(none->ClientRect.get(), TRect(0, 0, 100, 21));
  TPoint origin = e3d->ClientToScreen(TPoint(0, 0)), formOrigin = form->ClientToScreen(TPoint(0, 0));
  // The client origin lies 2 pixels inside the edit, which sits at 10,10 on the form, so it is
  // 12,12 from the form's client origin.
  EXPECT_EQ(TPoint(origin.X - formOrigin.X, origin.Y - formOrigin.Y), TPoint(12, 12));
  RECT fr{};
  // EM_GETRECT reports the formatting rectangle, where text is laid out: the 96-pixel client width
  // less a 1-pixel margin on each side, so 1 to 95, at full height.
  e3d->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(TRect(fr), TRect(1, 0, 95, 17)) << "the client area less the 1-pixel margins";
  // With EC_RIGHTMARGIN only the high word counts, as the right margin: 96 less 18 gives a right
  // edge of 78.
  e3d->Perform(EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, 18));
  e3d->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(TRect(fr), TRect(1, 0, 78, 17)) << "room for a button";
  RECT own{4, 2, 50, 15};
  // EM_SETRECTNP sets the formatting rectangle as given, without a repaint; EM_GETRECT then
  // returns it unchanged.
  e3d->Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&own));
  e3d->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
  EXPECT_EQ(TRect(fr), TRect(own));

  // A yellow background makes the client area differ from every frame colour, so each pixel column
  // below shows where the frame ends.
  e3d->Color = clYellow;
  flat->Color = clYellow;
  TBitmap b;
  vclsim::paintToBitmap(e3d, &b);
  // Pixels is indexed x then y: columns 0 and 1 are the two frame lines at row 10, and column 2 is
  // the first client pixel.
  EXPECT_EQ(b.Canvas->Pixels[0][10], ColorToRGB(clBtnShadow)) << "outer line of the 3-D frame";
  EXPECT_EQ(b.Canvas->Pixels[1][10], ColorToRGB(cl3DDkShadow)) << "inner line";
  EXPECT_EQ(b.Canvas->Pixels[2][10], ColorToRGB(clYellow)) << "the client area starts inside";
  vclsim::paintToBitmap(flat, &b);
  // The flat edit has a single clWindowFrame line, so the client area starts at column 1.
  EXPECT_EQ(b.Canvas->Pixels[0][10], ColorToRGB(clWindowFrame));
  EXPECT_EQ(b.Canvas->Pixels[1][10], ColorToRGB(clYellow));
}

TEST_F(VclEdits, FocusedEditsShowTheCaretAndTheSelection) {
  auto* e = make<TEdit>(10, 10, 100, 21);
  e->Text = u"abcdef";
  show(e);
  // Entering the edit by focus selects all six characters, as AutoSelect does.
  EXPECT_EQ(e->SelLength.get(), 6) << "AutoSelect on entering";
  e->SelStart = 1;
  e->SelLength = 2;
  TBitmap b;
  vclsim::paintToBitmap(e, &b);
  // The fixed-metric glyphs are 5-pixel blocks 6 apart from client x 1, inside the 2-pixel frame:
  // the gap after b lies in the selection, the one after d not.
  EXPECT_EQ(b.Canvas->Pixels[2 + 1 + 2 * 6 - 1][10], ColorToRGB(clHighlight)) << "between b and c";
  // Glyph i covers client x 1+6i to 5+6i. For c (i = 2) that is 13 to 17, or bitmap 15 to 19, so x
  // 18 is inside c.
  EXPECT_EQ(b.Canvas->Pixels[2 + 1 + 2 * 6 + 3][10], ColorToRGB(clHighlightText)) << "c in the highlight's text colour";
  // d (i = 3) ends at client 23, so its gap is at 24, bitmap 26. It lies past the selection 1 to
  // 3, which covers b and c only.
  EXPECT_EQ(b.Canvas->Pixels[2 + 1 + 4 * 6 - 1][10], ColorToRGB(clWindow)) << "after d: not selected";
  // A click puts the caret at the nearest character boundary.
  vclsim::click(e, 1 + 6 * 4 + 2, 8);
  EXPECT_EQ(e->CaretPos.get(), 4);
  EXPECT_EQ(e->SelLength.get(), 0);
}

// A text wider than the edit scrolls so that the caret stays in view, by what it needs and no
// more: typing past the right edge shows the end being typed, Home brings the start back. The
// fixed-metric glyphs are 6 pixels apart from client x 1 in a client area 56 pixels wide.
TEST_F(VclEdits, ALongTextScrollsToKeepTheCaretInView) {
  // 60 wide less the 2-pixel frame on each side gives the 56-pixel client area.
  auto* e = make<TEdit>(10, 10, 60, 21);
  show(e);
  TBitmap b;
  // The click is given in client coordinates, not bitmap ones, and returns the caret the click
  // produced.
  auto caretAfterClickAt = [&](int x) {
    vclsim::paintToBitmap(e, &b);
    vclsim::click(e, x, 8);
    return e->CaretPos.get();
  };
  vclsim::typeText(u"abcdefghijklmnopqrst");  // 120 pixels
  vclsim::paintToBitmap(e, &b);
  // t ends at client x 52, before the caret at 54 (2 more in the bitmap, for the frame).
  EXPECT_EQ(b.Canvas->Pixels[2 + 52][10], ColorToRGB(clWindowText)) << "t";
  EXPECT_EQ(b.Canvas->Pixels[2 + 53][10], ColorToRGB(clWindow)) << "the gap after t";
  EXPECT_EQ(caretAfterClickAt(53), 20) << "the end is in view at the right edge";
  // With the 67-pixel shift, client x 2 is unscrolled x 69. Boundary 11 lies at 67 and 12 at 73,
  // so the nearest is 11.
  EXPECT_EQ(caretAfterClickAt(2), 11) << "the start scrolled out";
  vclsim::pressKey(VK_HOME);
  // Home clears the shift, so client x 27 gives boundary 4 again, as in the unscrolled edit.
  EXPECT_EQ(caretAfterClickAt(1 + 6 * 4 + 2), 4) << "Home scrolls back to the start";
  // A text set from outside with the caret put at its end shows its end too.
  e->Text = u"0123456789012345678901234";
  e->SelStart = 25;
  // 25 characters need 150 pixels. Placing the caret at the end shifts the view the same way as
  // typing did.
  EXPECT_EQ(caretAfterClickAt(53), 25);
  // A text that fits stays where its alignment puts it.
  e->Text = u"abc";
  e->SelStart = 3;
  // Client x 9 is 2 past boundary 1, at 7, and this shows that no shift is left from the longer
  // text.
  EXPECT_EQ(caretAfterClickAt(1 + 6 + 2), 1);
}

// --- memos ---
TEST_F(VclEdits, MemosBreakLinesAndMoveTheCaretByLine) {
  auto* m = make<TMemo>(10, 10, 200, 100);
  auto* ok = make<TButton>(10, 150, 75, 25);
  // A default button shows whether Enter is kept by the memo or passed on to the button.
  ok->Default = true;
  int clicks = 0;
  ok->OnClick = [&](TObject*) { ++clicks; };
  m->Text = u"first\r\nsecond line\r\nend";
  show(m);
  EXPECT_EQ(m->SelLength.get(), 0) << "a memo does not select on entering";
  EXPECT_EQ(m->Lines->Count.get(), 3);
  EXPECT_EQ(m->Lines->Strings[1].get(), UnicodeString(u"second line"));
  struct Case {
    const char* name;
    int caret;
    WORD key;
    TShiftState shift;
    int after;
  };
  // "Down to a shorter line" starts at column 10 of "second line" and ends at the end of "end",
  // 20+3. "Right steps over a line break" goes from 5 straight to 7, past both CR and LF.
  const Case cases[] = {
      {"Down keeps the column", 3, VK_DOWN, {}, 7 + 3},
      {"Down to a shorter line ends at its end", 7 + 10, VK_DOWN, {}, 7 + 13 + 3},
      {"Up keeps the column", 7 + 4, VK_UP, {}, 4},
      {"Up on the first line stays", 2, VK_UP, {}, 2},
      {"Home goes to the line's start", 7 + 4, VK_HOME, {}, 7},
      {"End goes to the line's end", 7 + 4, VK_END, {}, 7 + 11},
      {"Ctrl+End goes to the text's end", 3, VK_END, {ssCtrl}, 23},
      {"Ctrl+Home goes to the text's start", 20, VK_HOME, {ssCtrl}, 0},
      {"Right steps over a line break", 5, VK_RIGHT, {}, 7},
      {"Left steps back over a line break", 7, VK_LEFT, {}, 5},
  };
  for (const auto& c : cases) {
    m->SelStart = c.caret;
    vclsim::pressKey(c.key, c.shift);
    EXPECT_EQ(m->CaretPos.get(), c.after) << c.name;
  }
  m->Text = u"ab";
  m->SelStart = 1;
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(m->Text.get(), UnicodeString(u"a\r\nb")) << "Enter breaks the line";
  EXPECT_EQ(clicks, 0) << "the memo keeps Enter from the default button";
  // The caret sits after the CR LF just inserted; one Backspace removes both characters.
  vclsim::pressKey(VK_BACK);
  EXPECT_EQ(m->Text.get(), UnicodeString(u"ab")) << "Backspace removes the line break at once";
  m->WantReturns = false;
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(m->Text.get(), UnicodeString(u"ab"));
  EXPECT_EQ(clicks, 1) << "without WantReturns Enter goes to the default button";
  // Ctrl+Enter breaks the line even with WantReturns off, which turns "ab" into "a\r\nb" again.
  vclsim::pressKey(VK_RETURN, {ssCtrl});
  EXPECT_EQ(m->Text.get(), UnicodeString(u"a\r\nb")) << "Ctrl+Enter always breaks the line";
  m->Lines->Add(u"c");
  EXPECT_EQ(m->Text.get(), UnicodeString(u"a\r\nb\r\nc"));
  // Lines->Text ends every line with CR LF, the last included, while the memo's Text has none
  // after its last line.
  EXPECT_EQ(m->Lines->Text.get(), UnicodeString(u"a\r\nb\r\nc\r\n"));
  // A memo pastes line breaks too.
  Clipboard()->AsText = u"x\r\ny";
  m->SelectAll();
  // Unlike the single-line edit, the memo pastes the whole clipboard text, line break included.
  vclsim::pressKey('V', {ssCtrl});
  EXPECT_EQ(m->Text.get(), UnicodeString(u"x\r\ny"));
}

// --- list boxes ---
class TVirtualList : public TListBox {
 public:
  using TListBox::TListBox;
  // The texts that the overriding Dispatch returns for item indices 0 up to the size less one; the
  // list stores none itself.
  std::vector<UnicodeString> data;

 protected:
  // Answers LB_GETTEXT and LB_GETTEXTLEN for an index inside data and passes every other message,
  // and any index past data, on to the list box. Result is the length without the terminator, as
  // the platform's messages define it.
  void Dispatch(TMessage& m) override {
    if ((m.Msg == LB_GETTEXT || m.Msg == LB_GETTEXTLEN) && m.WParam < data.size()) {
      const UnicodeString& t = data[m.WParam];
      if (m.Msg == LB_GETTEXT) {
        // As with the platform's LB_GETTEXT, LParam points to the caller's buffer, which must hold
        // the length plus one for the terminating zero.
        auto* out = reinterpret_cast<char16_t*>(m.LParam);
        std::copy(t.str().begin(), t.str().end(), out);
        out[t.Length()] = 0;
      }
      m.Result = t.Length();
      return;
    }
    TListBox::Dispatch(m);
  }
};

TEST_F(VclEdits, ListBoxKeysMoveTheCurrentItemAndTypingSearches) {
  // Four rows of 16 pixels plus the 2-pixel frame at top and bottom, so four of the seven items
  // show and the last full page starts at item 3.
  auto* l = make<TListBox>(10, 10, 120, 4 * 16 + 4);
  for (const char16_t* s : {u"apple", u"Banana", u"blueberry", u"cherry", u"date", u"damson", u"elder"})
    l->Items->Add(s);
  int clicks = 0;
  l->OnClick = [&](TObject*) { ++clicks; };
  show(l);
  struct Case {
    const char* name;
    int before;
    WORD key;
    int after;
    int top;
  };
  // "Down past the page" goes from 3 to 4 and moves the top to 1 to keep 4 in view. "Page Down"
  // moves a page of four less one, from 0 to 3. "End" goes to 6 with the top at 3, the start of
  // the last full page.
  const Case cases[] = {
      {"Down from none takes the first", -1, VK_DOWN, 0, 0},
      {"Down", 0, VK_DOWN, 1, 0},
      {"Down past the page scrolls", 3, VK_DOWN, 4, 1},
      {"Down at the end stays", 6, VK_DOWN, 6, 3},
      {"Up", 2, VK_UP, 1, 0},
      {"Home", 5, VK_HOME, 0, 0},
      {"End", 1, VK_END, 6, 3},
      {"Page Down moves a page less one", 0, VK_NEXT, 3, 0},
      {"Page Up stops at the first", 2, VK_PRIOR, 0, 0},
  };
  for (const auto& c : cases) {
    l->ItemIndex = c.before;
    // Before each key the top is 0 when no item is current or the item shows on the first page;
    // otherwise it is 3, the last full page. Items 5 and 6 thus start in view.
    l->TopIndex = c.before < 0 ? 0 : std::min(c.before, 3);
    if (c.before >= 0 && c.before < 4) l->TopIndex = 0;
    vclsim::pressKey(c.key);
    EXPECT_EQ(l->ItemIndex.get(), c.after) << c.name;
    EXPECT_EQ(l->TopIndex.get(), c.top) << c.name;
  }
  // Typing: one character finds the next item beginning with it, without case; characters
  // typed within a second make a prefix.
  l->ItemIndex = 0;
  clicks = 0;
  vclsim::typeText(u"b");
  EXPECT_EQ(l->ItemIndex.get(), 1) << "Banana";
  // The l is typed at once, so it extends the search to the prefix "bl".
  vclsim::typeText(u"l");
  EXPECT_EQ(l->ItemIndex.get(), 2) << "the prefix bl: blueberry";
  vclsim::advance(1500);
  vclsim::typeText(u"b");
  // After the pause the search starts afresh after blueberry, passes cherry, date, damson, elder
  // and apple, and wraps around to Banana.
  EXPECT_EQ(l->ItemIndex.get(), 1) << "a new search from after blueberry wraps to Banana";
  vclsim::advance(1500);
  vclsim::typeText(u"d");
  vclsim::advance(1500);
  vclsim::typeText(u"d");
  // The first d after the pause finds date (4) from Banana; the second, after another pause, finds
  // damson (5).
  EXPECT_EQ(l->ItemIndex.get(), 5) << "d again after a pause: the next d item";
  vclsim::typeText(u"x");
  EXPECT_EQ(l->ItemIndex.get(), 5) << "no match: no move";
  // b, l, b, d and d each moved the item, five clicks; the x that found nothing gives none. The
  // key cases above do not count, as clicks was reset.
  EXPECT_EQ(clicks, 5) << "every move by the user clicks";
  // The mouse and the wheel.
  l->TopIndex = 0;
  // With the top at 0, y 37 falls in row 2, item 2.
  vclsim::click(l, 20, 2 * 16 + 5);
  EXPECT_EQ(l->ItemIndex.get(), 2);
  vclsim::wheel(l, -WHEEL_DELTA);
  EXPECT_EQ(l->TopIndex.get(), 3) << "three lines a notch";
  // With the top at 3 after the wheel, y 17 lies in row 1, item 4.
  EXPECT_EQ(l->ItemAtPos(TPoint(5, 17), true), 4);
  // Row 4 would be item 7, past the last item (6). With true the result is -1; with false it is
  // 3+4, the row's index, which here equals the item count.
  EXPECT_EQ(l->ItemAtPos(TPoint(5, 4 * 16 + 1), true), -1) << "below the last item";
  EXPECT_EQ(l->ItemAtPos(TPoint(5, 4 * 16 + 1), false), 7);
}

// More items than show: the vertical bar shows with the items' range, its page the items that
// show whole and its position the top index, which stops where the last page is full; the thumb
// (dragged as a user drags it, or with the mouse) and the wheel scroll the list.
TEST_F(VclEdits, AListOfMoreItemsThanItShowsScrollsByItsThumbAndTheWheel) {
  // Five rows of 16 for twenty items, so a page is 5 and the last full page starts at 15.
  auto* l = make<TListBox>(10, 10, 120, 5 * 16 + 4);
  for (int i = 0; i < 20; ++i) l->Items->Add(UnicodeString(u"item ") + IntToStr(i));
  int pressed = 0;
  l->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++pressed; };
  show(l);
  // Reads the vertical bar's whole SCROLLINFO and returns minimum, maximum, page and position for
  // comparison.
  auto bar = [&] {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(l->Handle, SB_VERT, &si);
    return std::vector<int>{si.nMin, si.nMax, static_cast<int>(si.nPage), si.nPos};
  };
  EXPECT_EQ(bar(), (std::vector<int>{0, 19, 5, 0})) << "range, page, position";
  // The client width loses the frame, 4, and the width of the vertical bar.
  EXPECT_EQ(l->ClientWidth, 120 - 4 - GetSystemMetrics(SM_CXVSCROLL)) << "the bar narrows the client area";
  EXPECT_EQ(l->ItemRect(0).Width(), l->ClientWidth.get());
  // The thumb, as a user drags it.
  struct Drag {
    int to, top;
  } drags[] = {{9, 9}, {15, 15}, {19, 15}, {100, 15}, {0, 0}};
  for (const auto& d : drags) {
    ASSERT_TRUE(winsim::dragScrollThumb(l->Handle, SB_VERT, d.to));
    EXPECT_EQ(l->TopIndex.get(), d.top) << "dragged to " << d.to << ": the last page stays full";
    EXPECT_EQ(bar()[3], d.top);
  }
  // The wheel: three lines a notch, parts of a notch adding up, a turn back dropping the rest.
  struct Turn {
    // A notch is three lines. Half a notch is 1.5 lines, so the first moves 3 to 4 and keeps 0.5,
    // and the second adds up to 2 and reaches 6. A third of a notch is one line, to 7. A notch up
    // drops the remainder and gives 4. Four notches down would reach 16 and stop at 15; a third of
    // a notch up gives 14.
    int delta, top;
  } turns[] = {{-WHEEL_DELTA, 3}, {-WHEEL_DELTA / 2, 4}, {-WHEEL_DELTA / 2, 6}, {-WHEEL_DELTA / 3, 7},
               {WHEEL_DELTA, 4},  {-4 * WHEEL_DELTA, 15}, {WHEEL_DELTA / 3, 14}};
  for (const auto& t : turns) {
    vclsim::wheel(l, t.delta);
    EXPECT_EQ(l->TopIndex.get(), t.top) << "a turn of " << t.delta;
  }
  // The bar with the mouse: a press on its track pages towards it, its thumb is dragged; neither
  // is a press in the list.
  const int barX = l->ClientWidth + GetSystemMetrics(SM_CXVSCROLL) / 2;
  l->TopIndex = 0;
  // A press low on the track, below the thumb at the top, scrolls one page of 5.
  vclsim::click(l, barX, l->ClientHeight - 2);
  EXPECT_EQ(l->TopIndex.get(), 5) << "a page down";
  vclsim::click(l, barX, 1);
  EXPECT_EQ(l->TopIndex.get(), 0) << "a page up";
  const int thumbY = 4;  // on the thumb at the top: 80 pixels of track show 5 of 20 items in 20
  vclsim::mouseMove(l, barX, thumbY);
  vclsim::mouseDown(l, barX, thumbY);
  // 40 pixels is half of the 80-pixel track, so the top moves to 10, half of 20 items.
  vclsim::mouseMove(l, barX, thumbY + 40);
  EXPECT_EQ(l->TopIndex.get(), 10) << "half the track down: the item half way";
  vclsim::mouseUp(l, barX, thumbY + 40);
  // After the release a move no longer drags, and the top stays at 10.
  vclsim::mouseMove(l, barX, thumbY + 60);
  EXPECT_EQ(l->TopIndex.get(), 10) << "released";
  // No press on the bar reached OnMouseDown or chose an item.
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(l->ItemIndex.get(), -1) << "no item chosen";
  // Drawn beside the items: the track in the button face, the thumb darker.
  TBitmap picture;
  vclsim::paintToBitmap(l, &picture);
  // The bitmap adds 2 for the frame on each axis. With the top at 10 the thumb covers y 40 to 60
  // of the track, so y 2 is above it and y 45 inside it.
  EXPECT_EQ(static_cast<int>(picture.Canvas->Pixels[2 + barX][2 + 2]), ColorToRGB(clBtnFace)) << "the track above the thumb";
  EXPECT_EQ(static_cast<int>(picture.Canvas->Pixels[2 + barX][2 + 45]), ColorToRGB(clBtnShadow)) << "the thumb";
  // Items that all fit: no bar, the whole client area.
  l->Items->Clear();
  for (const char16_t* t : {u"one", u"two"}) l->Items->Add(t);
  EXPECT_EQ(l->ClientWidth, 120 - 4);
  EXPECT_EQ(bar()[2], 2) << "a page of all the items";
  // With no bar the drag helper still succeeds, but two items in a page of two leave nothing to
  // scroll, and the top stays 0.
  ASSERT_TRUE(winsim::dragScrollThumb(l->Handle, SB_VERT, 1));
  EXPECT_EQ(l->TopIndex.get(), 0);
}

TEST_F(VclEdits, OwnerDrawnListsMeasureAndDrawEachItemThroughTheReflectedMessage) {
  auto* l = make<TListBox>(10, 10, 120, 100);
  l->Style = lbOwnerDrawVariable;
  for (const char16_t* s : {u"a", u"b", u"c"}) l->Items->Add(s);
  // Heights grow by 5 an item: 10, 15 and 20. Laid end to end they give the rectangles 0 to 10, 10
  // to 25 and 25 to 45.
  l->OnMeasureItem = [](TWinControl*, int index, int& h) { h = 10 + 5 * index; };
  std::vector<std::string> drawn;
  // Records each drawn item as index, top and bottom, with "s" when the item is drawn as selected.
  l->OnDrawItem = [&](TWinControl*, int index, const TRect& r, TOwnerDrawState st) {
    drawn.push_back(std::to_string(index) + ":" + std::to_string(r.Top) + "-" + std::to_string(r.Bottom) +
                    (st.Contains(odSelected) ? "s" : ""));
  };
  l->ItemIndex = 1;
  form->Show();
  TBitmap b;
  vclsim::paintToBitmap(l, &b);
  EXPECT_EQ(drawn, (std::vector<std::string>{"0:0-10", "1:10-25s", "2:25-45"}));
  // Width 116 is the list's 120 less the frame; three items fit in 100, so no bar takes room.
  EXPECT_EQ(l->ItemRect(2), TRect(0, 25, 116, 45));
  // y 24 is still inside item 1, which ends at 25.
  EXPECT_EQ(l->ItemAtPos(TPoint(3, 24), true), 1);
  // The reported height is the one OnMeasureItem gave item 2, 10+5*2.
  EXPECT_EQ(l->Perform(LB_GETITEMHEIGHT, 2, 0), 20);
}

// An owner-drawn combo box with no item chosen (an index its owner could not map) is filled,
// its owner is not asked to draw item -1.
TEST_F(VclEdits, OwnerDrawnComboWithoutAnItemDrawsNoItem) {
  auto* cb = make<TComboBox>(10, 10, 120, 21);
  cb->Style = csOwnerDrawFixed;
  for (const char16_t* s : {u"a", u"b"}) cb->Items->Add(s);
  std::vector<int> drawn;
  // The handler reads the item's string, which raises for -1, so a call for index -1 would fail
  // the EXPECT_NO_THROW below as well.
  cb->OnDrawItem = [&](TWinControl*, int index, const TRect&, TOwnerDrawState) {
    drawn.push_back(index);
    (void)cb->Items->Strings[index];  // what an owner does; item -1 raises
  };
  cb->ItemIndex = -1;
  form->Show();
  TBitmap b;
  EXPECT_NO_THROW(vclsim::paintToBitmap(cb, &b));
  EXPECT_TRUE(drawn.empty());
  cb->ItemIndex = 1;
  vclsim::paintToBitmap(cb, &b);
  // Once an item is chosen, the closed combo draws exactly that one item.
  EXPECT_EQ(drawn, std::vector<int>{1});
}

TEST_F(VclEdits, VirtualListsKeepACountAndAskThemselvesForTexts) {
  auto* l = make<TVirtualList>(10, 10, 120, 100);
  l->data = {u"one", u"two", u"three"};
  // The texts are in data before Style becomes lbVirtual, so they are ready for the first request.
  l->Style = lbVirtual;
  form->Show();
  // For a virtual list LB_SETCOUNT returns 0, success, and sets the count the list reports through
  // LB_GETCOUNT.
  EXPECT_EQ(l->Perform(LB_SETCOUNT, 3, 0), 0);
  EXPECT_EQ(l->Items->Count.get(), 0) << "the items stay empty";
  EXPECT_EQ(l->Perform(LB_GETCOUNT, 0, 0), 3);
  // itemText reaches TVirtualList::Dispatch, so item 2 reads "three" from data although Items is
  // empty.
  EXPECT_EQ(l->itemText(2), UnicodeString(u"three"));
  show(l);
  // With no current item the search starts at the top and finds "two", item 1, through the same
  // overridden messages.
  vclsim::typeText(u"t");
  EXPECT_EQ(l->ItemIndex.get(), 1) << "the search reads the owner's texts";
  auto* plain = make<TListBox>(10, 150, 120, 50);
  form->Show();
  EXPECT_EQ(plain->Perform(LB_SETCOUNT, 3, 0), LB_ERR) << "a list with strings has no stored count";
}

// --- combo boxes ---
struct ComboKeyCase {
  const char* name;
  TComboBoxStyle style;
  bool dropped;  // before
  int before;
  WORD key;
  TShiftState shift;
  bool droppedAfter;
  int after;
};

TEST_F(VclEdits, ComboBoxKeysOpenCloseAndMoveTheItem) {
  const ComboKeyCase cases[] = {
      {"Down moves on a closed list", csDropDownList, false, 0, VK_DOWN, {}, false, 1},
      {"Up moves back", csDropDownList, false, 2, VK_UP, {}, false, 1},
      {"Right moves without an edit", csDropDownList, false, 0, VK_RIGHT, {}, false, 1},
      {"End takes the last without an edit", csDropDownList, false, 0, VK_END, {}, false, 3},
      {"End stays in an edit's text", csDropDown, false, 0, VK_END, {}, false, 0},
      {"Down moves in a drop-down with an edit too", csDropDown, false, 0, VK_DOWN, {}, false, 1},
      {"F4 opens", csDropDownList, false, 1, VK_F4, {}, true, 1},
      {"Alt+Down opens", csDropDownList, false, 1, VK_DOWN, {ssAlt}, true, 1},
      {"F4 closes", csDropDownList, true, 1, VK_F4, {}, false, 1},
      {"Alt+Up closes", csDropDownList, true, 1, VK_UP, {ssAlt}, false, 1},
      {"Down moves in the open list", csDropDownList, true, 1, VK_DOWN, {}, true, 2},
      {"Home in the open list of an edit", csDropDown, true, 2, VK_HOME, {}, true, 0},
      {"Enter closes keeping the item", csDropDownList, true, 1, VK_RETURN, {}, false, 1},
  };
  auto* cb = make<TComboBox>(10, 10, 120, 21);
  for (const char16_t* s : {u"red", u"green", u"blue", u"black"}) cb->Items->Add(s);
  show(cb);
  for (const auto& c : cases) {
    // Each case closes the list before changing Style and opens it only after setting ItemIndex,
    // so the list opens on the case's item.
    cb->DroppedDown = false;
    cb->Style = c.style;
    cb->SetFocus();
    cb->ItemIndex = c.before;
    cb->DroppedDown = c.dropped;
    vclsim::pressKey(c.key, c.shift);
    EXPECT_EQ(cb->DroppedDown.get(), c.droppedAfter) << c.name;
    EXPECT_EQ(cb->ItemIndex.get(), c.after) << c.name;
    // In every case the text shows the chosen item, including the cases in which only the caret
    // moved.
    EXPECT_EQ(cb->Text.get(), cb->Items->Strings[c.after].get()) << c.name;
  }
}

TEST_F(VclEdits, EscapeClosesTheListAndRestoresTheItemItOpenedWith) {
  auto* cb = make<TComboBox>(10, 10, 120, 21);
  cb->Style = csDropDownList;
  for (const char16_t* s : {u"red", u"green", u"blue"}) cb->Items->Add(s);
  std::vector<std::string> events;
  cb->OnDropDown = [&](TObject*) { events.push_back("drop " + std::to_string(cb->ItemIndex)); };
  cb->OnCloseUp = [&](TObject*) { events.push_back("close " + std::to_string(cb->ItemIndex)); };
  cb->OnSelect = [&](TObject*) { events.push_back("select " + std::to_string(cb->ItemIndex)); };
  cb->OnChange = [&](TObject*) { events.push_back("change"); };
  cb->ItemIndex = 0;
  show(cb);
  // F4 opens on red; the two Downs select green and then blue.
  vclsim::pressKey(VK_F4);
  vclsim::pressKey(VK_DOWN);
  vclsim::pressKey(VK_DOWN);
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(cb->ItemIndex.get(), 0);
  EXPECT_FALSE(cb->DroppedDown);
  // Escape goes back to red with a third OnSelect and then closes. OnChange never fires while the
  // list is open.
  EXPECT_EQ(events, (std::vector<std::string>{"drop 0", "select 1", "select 2", "select 0", "close 0"}))
      << "OnSelect takes the place of OnChange";
}

TEST_F(VclEdits, TypingIntoADropDownListSelectsTheNextItemWithThatLetter) {
  auto* cb = make<TComboBox>(10, 10, 120, 21);
  cb->Style = csDropDownList;
  // Red 0, green 1, rose 2, Gold 3.
  for (const char16_t* s : {u"Red", u"green", u"rose", u"Gold"}) cb->Items->Add(s);
  show(cb);
  vclsim::typeText(u"r");
  EXPECT_EQ(cb->ItemIndex.get(), 0);
  // The second r is typed at once, yet it moves on to rose, the next item with r, instead of
  // searching for "rr".
  vclsim::typeText(u"r");
  EXPECT_EQ(cb->ItemIndex.get(), 2) << "the next r item";
  vclsim::typeText(u"G");
  // The search starts after rose and finds Gold, matching G without regard to case.
  EXPECT_EQ(cb->ItemIndex.get(), 3) << "without case, from after the current";
  vclsim::typeText(u"z");
  EXPECT_EQ(cb->ItemIndex.get(), 3);
  cb->AutoDropDown = true;
  vclsim::typeText(u"g");
  EXPECT_TRUE(cb->DroppedDown) << "AutoDropDown opens on a typed character";
}

TEST_F(VclEdits, ComboBoxEditFieldsTypeSelectAndPaste) {
  auto* cb = make<TComboBox>(10, 10, 120, 21);
  for (const char16_t* s : {u"red", u"green"}) cb->Items->Add(s);
  int changes = 0;
  cb->OnChange = [&](TObject*) { ++changes; };
  show(cb);
  // None of "g", "gr", "gre" or "gree" is a whole item name, so the item stays -1.
  vclsim::typeText(u"gree");
  EXPECT_EQ(cb->ItemIndex.get(), -1);
  vclsim::typeText(u"n");
  EXPECT_EQ(cb->ItemIndex.get(), 1) << "the text names an item";
  // Five characters, five changes; reaching an item's name fires no extra change.
  EXPECT_EQ(changes, 5);
  // The caret is at the end after typing, so Shift+Home selects all five characters.
  vclsim::pressKey(VK_HOME, {ssShift});
  EXPECT_EQ(cb->SelText.get(), UnicodeString(u"green"));
  vclsim::pressKey('C', {ssCtrl});
  EXPECT_EQ(Clipboard()->AsText.get(), UnicodeString(u"green"));
  // x replaces the selection, and Backspace then removes the x, leaving the field empty.
  vclsim::typeText(u"x");
  vclsim::pressKey(VK_BACK);
  EXPECT_EQ(cb->Text.get(), UnicodeString(u""));
  vclsim::pressKey(VK_BACK, {ssCtrl});
  EXPECT_EQ(cb->Text.get(), UnicodeString(u"")) << "Ctrl+Backspace types no character";
  cb->Text = u"RED";
  EXPECT_EQ(cb->ItemIndex.get(), 0) << "setting the text finds its item without case";
}

TEST_F(VclEdits, TheMouseOpensTheListAndPicksAnItem) {
  auto* cb = make<TComboBox>(10, 10, 120, 21);
  cb->Style = csDropDownList;
  for (const char16_t* s : {u"red", u"green", u"blue"}) cb->Items->Add(s);
  cb->ItemIndex = 0;
  show(cb);
  // In csDropDownList a click anywhere on the control opens the list.
  vclsim::click(cb, 30, 10);
  ASSERT_TRUE(cb->DroppedDown) << "a drop-down list opens on a click anywhere";
  TComboListWindow* list = cb->listWindow();
  ASSERT_NE(list, nullptr);
  TPoint under = cb->ClientToScreen(TPoint(0, 21));
  // 120 wide like the combo, and 50 high: three items of 16 plus a 1-pixel border at top and
  // bottom.
  EXPECT_EQ(list->BoundsRect.get(), TRect(under.X, under.Y, under.X + 120, under.Y + 3 * 16 + 2))
      << "under the combo box, three items high";
  // y 37 is 36 past the top border, inside the third row, so blue (2) is picked and the list
  // closes.
  vclsim::click(list, 20, 1 + 2 * 16 + 4);
  EXPECT_FALSE(cb->DroppedDown);
  EXPECT_EQ(cb->ItemIndex.get(), 2);
  EXPECT_FALSE(list->Visible);
  // With an edit only the button opens the list.
  cb->Style = csDropDown;
  vclsim::click(cb, 30, 10);
  EXPECT_FALSE(cb->DroppedDown);
  TRect b = cb->buttonRect();
  vclsim::click(cb, b.Left + 3, 10);
  EXPECT_TRUE(cb->DroppedDown);
  vclsim::click(cb, b.Left + 3, 10);
  EXPECT_FALSE(cb->DroppedDown);
  // A list that does not fit below opens above.
  cb->Top = Screen->DesktopHeight - form->ClientOrigin.get().Y - 30;
  cb->DroppedDown = true;
  EXPECT_EQ(list->BoundsRect.get().Bottom, cb->ClientToScreen(TPoint(0, 0)).Y);
}

TEST_F(VclEdits, ComboBoxHeightsAndDroppedWidthFollowTheirMessages) {
  auto* cb = make<TComboBox>(10, 10, 120, 21);
  form->Show();
  // The 21-pixel height is an edit field of 15 plus a 6-pixel frame.
  EXPECT_EQ(cb->Height.get(), 21) << "an edit field of 15 and the frame";
  EXPECT_EQ(cb->Perform(CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 24), 0);
  // Index -1 sets the edit field's height: 24 plus the 6-pixel frame makes 30.
  EXPECT_EQ(cb->Height.get(), 30);
  EXPECT_EQ(cb->Perform(CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 24);
  EXPECT_EQ(cb->Perform(CB_SETITEMHEIGHT, 0, 20), 0);
  EXPECT_EQ(cb->ItemHeight.get(), 20) << "an index sets the list's items";
  // A height of 0 is refused with CB_ERR.
  EXPECT_EQ(cb->Perform(CB_SETITEMHEIGHT, 0, 0), CB_ERR);
  EXPECT_EQ(cb->Perform(CB_GETDROPPEDWIDTH, 0, 0), 120) << "at least the combo box";
  cb->Perform(CB_SETDROPPEDWIDTH, 200, 0);
  EXPECT_EQ(cb->Perform(CB_GETDROPPEDWIDTH, 0, 0), 200);
  cb->Perform(CB_SETDROPPEDWIDTH, 50, 0);
  // A dropped width narrower than the combo is reported as the combo's 120.
  EXPECT_EQ(cb->Perform(CB_GETDROPPEDWIDTH, 0, 0), 120);
}

// --- date pickers ---
TEST_F(VclEdits, DatePickerFieldsStepTypeAndRefuseWhatIsNoDate) {
  // The fields are day 0, month 1 and year 2, in this order. FormatSettings is global and is reset
  // at the end of the test.
  FormatSettings.ShortDateFormat = u"dd-mm-yyyy";
  auto* p = make<TDateTimePicker>(10, 10, 150, 21);
  p->Date = EncodeDate(2024, 1, 31);
  std::vector<UnicodeString> changes;
  p->OnChange = [&](TObject*) { changes.push_back(p->Text); };
  show(p);
  EXPECT_EQ(p->Text.get(), UnicodeString(u"31-01-2024"));
  struct Case {
    const char* name;
    WORD key;
    const char16_t* text;
    int field;
  };
  const Case keys[] = {
      {"Up on the day wraps in the month", VK_UP, u"01-01-2024", 0},
      {"Down wraps back", VK_DOWN, u"31-01-2024", 0},
      {"Right to the month", VK_RIGHT, u"31-01-2024", 1},
      {"Up on the month: the day becomes the month's last", VK_UP, u"29-02-2024", 1},
      {"Right to the year", VK_RIGHT, u"29-02-2024", 2},
      {"Up on the year", VK_UP, u"28-02-2025", 2},
      {"Right stays on the last field", VK_RIGHT, u"28-02-2025", 2},
      {"Left", VK_LEFT, u"28-02-2025", 1},
      {"End gives the month's last value", VK_END, u"28-12-2025", 1},
      {"Home", VK_HOME, u"28-01-2025", 1},
  };
  for (const auto& c : keys) {
    vclsim::pressKey(c.key);
    EXPECT_EQ(p->Text.get(), UnicodeString(c.text)) << c.name;
    EXPECT_EQ(p->Field.get(), c.field) << c.name;
  }
  // Typing: the day field takes two digits, then the month.
  p->Date = EncodeDate(2024, 4, 10);
  // Two Lefts reach the day field from the month or year field.
  vclsim::pressKey(VK_LEFT);
  vclsim::pressKey(VK_LEFT);
  vclsim::typeText(u"31");
  // Day 31 does not exist in April, so the typed value is refused. The day stays 10 and the field
  // does not move on.
  EXPECT_EQ(p->Text.get(), UnicodeString(u"10-04-2024")) << "31 April is no date: refused";
  EXPECT_EQ(p->Field.get(), 0);
  vclsim::typeText(u"05");
  EXPECT_EQ(p->Text.get(), UnicodeString(u"05-04-2024"));
  EXPECT_EQ(p->Field.get(), 1) << "a full field moves on";
  vclsim::typeText(u"9");
  // No month starts with 9, so the single digit completes the month field.
  EXPECT_EQ(p->Text.get(), UnicodeString(u"05-09-2024")) << "9 cannot begin a two-digit month";
  vclsim::typeText(u"1999");
  EXPECT_EQ(p->Text.get(), UnicodeString(u"05-09-1999"));
  // The range refuses what lies outside it, by keys, typing and text.
  p->MinDate = EncodeDate(1999, 9, 1);
  p->MaxDate = EncodeDate(1999, 9, 30);
  // Left goes from the year to the month; Up would give October, past MaxDate, so it is refused.
  vclsim::pressKey(VK_LEFT);
  vclsim::pressKey(VK_UP);
  EXPECT_EQ(p->Text.get(), UnicodeString(u"05-09-1999")) << "October is beyond MaxDate";
  p->Text = u"01-10-1999";
  EXPECT_EQ(p->Text.get(), UnicodeString(u"05-09-1999"));
  p->Text = u"not a date";
  EXPECT_EQ(p->Text.get(), UnicodeString(u"05-09-1999"));
  p->Text = u"30-09-1999";
  EXPECT_EQ(p->Text.get(), UnicodeString(u"30-09-1999"));
  // Only the accepted text fires OnChange, so the last change holds the new date.
  EXPECT_EQ(changes.back(), UnicodeString(u"30-09-1999"));
  // Puts the global format back for the tests that follow.
  FormatSettings = TFormatSettings();
}

TEST_F(VclEdits, TheDatePickersCalendarTakesADayByKeysOrMouse) {
  auto* p = make<TDateTimePicker>(10, 10, 150, 21);
  p->Date = EncodeDate(2024, 5, 15);
  std::vector<std::string> events;
  p->OnDropDown = [&](TObject*) { events.push_back("drop"); };
  p->OnCloseUp = [&](TObject*) { events.push_back("close"); };
  show(p);
  vclsim::pressKey(VK_F4);
  ASSERT_TRUE(p->DroppedDown);
  // Right and Down move the calendar's mark from 15 May by one day and by one week, to 23 May;
  // nothing is taken until Enter.
  vclsim::pressKey(VK_RIGHT);
  vclsim::pressKey(VK_DOWN);
  EXPECT_EQ(p->Date.get(), static_cast<double>(EncodeDate(2024, 5, 15))) << "nothing taken yet";
  vclsim::pressKey(VK_RETURN);
  EXPECT_EQ(p->Date.get(), static_cast<double>(EncodeDate(2024, 5, 23)));
  vclsim::pressKey(VK_DOWN, {ssAlt});
  vclsim::pressKey(VK_NEXT);
  // Page Down moves the mark, and Escape closes the calendar without taking it, so the date stays
  // 23 May.
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(p->Date.get(), static_cast<double>(EncodeDate(2024, 5, 23))) << "Escape takes nothing";
  vclsim::click(p, p->buttonRect().Left + 3, 5);
  ASSERT_TRUE(p->DroppedDown);
  TDateCalendarWindow* cal = p->calendar();
  // May 2024 begins on a Wednesday: the first row holds 29 April to 5 May; 1 June is row 4, col 5.
  int x = 1 + 5 * TDateCalendarWindow::kCell + 5, y = 1 + TDateCalendarWindow::kHeader + 4 * TDateCalendarWindow::kCell + 5;
  EXPECT_EQ(cal->dateAt(x, y), static_cast<double>(EncodeDate(2024, 6, 1)));
  vclsim::click(cal, x, y);
  EXPECT_FALSE(p->DroppedDown);
  EXPECT_EQ(p->Date.get(), static_cast<double>(EncodeDate(2024, 6, 1)));
  // F4, Alt+Down and the button click each opened the calendar once; Enter, Escape and the day
  // click each closed it.
  EXPECT_EQ(events, (std::vector<std::string>{"drop", "close", "drop", "close", "drop", "close"}));
}

}  // namespace

// --- the theme library, the file dialogs and picture formats ---
namespace {

TEST_F(VclEdits, TheThemeLibraryLoadsOnlyWithVisualStyles) {
  // Clearing the last error first ensures that the code checked next comes from this call.
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"UXTHEME.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << "visual styles are off";
  winsim::setVisualStyles(true);
  EXPECT_EQ(LoadLibraryW(u"nothere.dll"), nullptr);
  HMODULE ux = LoadLibraryW(u"uxtheme.dll");
  ASSERT_NE(ux, nullptr) << "the name without case";
  // GetProcAddress returns a FARPROC; passing it through void* gives the typed function pointer.
  auto open = reinterpret_cast<OpenThemeDataProc>(reinterpret_cast<void*>(GetProcAddress(ux, "OpenThemeData")));
  auto close = reinterpret_cast<CloseThemeDataProc>(reinterpret_cast<void*>(GetProcAddress(ux, "CloseThemeData")));
  ASSERT_NE(open, nullptr);
  ASSERT_NE(close, nullptr);
  EXPECT_NE(GetProcAddress(ux, "DrawThemeBackground"), nullptr);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(ux, "DrawThemeText"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  HTHEME combo = open(nullptr, u"COMBOBOX");
  EXPECT_NE(combo, nullptr);
  EXPECT_EQ(open(nullptr, u"scrollbar"), nullptr) << "only the two classes the edits use";
  // openThemes counts the handles open now: one after COMBOBOX, none after it is closed.
  EXPECT_EQ(winsim::openThemes(), 1);
  EXPECT_EQ(close(combo), S_OK);
  EXPECT_EQ(winsim::openThemes(), 0);
  EXPECT_TRUE(FreeLibrary(ux));
  SetLastError(0);
  // The library was loaded once, so a second FreeLibrary fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(FreeLibrary(ux)) << "one reference was taken";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(VclEdits, SaveDialogsTakeTheirScriptedAnswer) {
  TSaveDialog d(nullptr);
  d.FileName = u"report";
  d.DefaultExt = u"xlsx";
  EXPECT_FALSE(d.Execute()) << "nothing scripted: Cancel";
  winsim::pushAnswer("TSaveDialog", winsim::Answer{IDCANCEL, u"C:\\out\\list"});
  EXPECT_FALSE(d.Execute()) << "2 is Cancel, as the platform's IDCANCEL";
  EXPECT_EQ(d.FileName, UnicodeString(u"report"));
  // Text after the bar is the chosen filter index; the rest is the file name.
  winsim::pushAnswer("TSaveDialog", winsim::Answer{IDOK, u"C:\\out\\list|2"});
  EXPECT_TRUE(d.Execute());
  EXPECT_EQ(d.FilterIndex, 2) << "the filter chosen after the bar";
  EXPECT_EQ(d.FileName, UnicodeString(u"C:\\out\\list.xlsx")) << "the default extension added";
  winsim::pushAnswer("TSaveDialog", winsim::Answer{1, u"C:\\out.d\\list.csv"});
  EXPECT_TRUE(d.Execute());
  // The dot in the folder "out.d" is not taken for an extension; ".csv" in the name is, so no
  // extension is added.
  EXPECT_EQ(d.FileName, UnicodeString(u"C:\\out.d\\list.csv")) << "a name with an extension keeps it";
  winsim::pushAnswer("TOpenDialog", winsim::Answer{1, u"x"});
  EXPECT_FALSE(d.Execute()) << "answers are kept per dialog class";
  EXPECT_EQ(d.FilterIndex, 2) << "a name without a filter keeps the one chosen";
  const auto& log = winsim::shownLog();
  // All five Execute calls are logged, the cancelled ones included.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1].kind, "TSaveDialog");
  // The second call showed the name it started with, "report", since the cancelled first answer
  // changed nothing.
  EXPECT_EQ(log[1].caption, u"report") << "the proposed name";
}

TEST_F(VclEdits, ColorDialogTakesItsScriptedAnswer) {
  TColorDialog d(nullptr);
  // 0x102030 is 1056816 in decimal, the text that the first log entry records.
  d.Color = 0x102030;
  EXPECT_FALSE(d.Execute()) << "nothing scripted: Cancel";
  EXPECT_EQ(d.Color, 0x102030);
  // The answer's text is read as a number, in hex with the 0x prefix.
  winsim::pushAnswer("TColorDialog", winsim::Answer{1, u"0x0000FF"});
  EXPECT_TRUE(d.Execute());
  EXPECT_EQ(d.Color, 0xFF);
  winsim::pushAnswer("TColorDialog", winsim::Answer{1, u"0"});
  EXPECT_TRUE(d.Execute());
  EXPECT_EQ(d.Color, 0) << "black";
  winsim::pushAnswer("TColorDialog", winsim::Answer{1, u""});
  EXPECT_TRUE(d.Execute());
  EXPECT_EQ(d.Color, 0) << "no text keeps the colour";
  // A result of 0 is taken as Cancel, as is IDCANCEL below, and neither changes the colour.
  winsim::pushAnswer("TColorDialog", winsim::Answer{0, u"255"});
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(d.Color, 0);
  winsim::pushAnswer("TColorDialog", winsim::Answer{IDCANCEL, u"255"});
  EXPECT_FALSE(d.Execute()) << "2 is Cancel";
  EXPECT_EQ(d.Color, 0);
  const auto& log = winsim::shownLog();
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].kind, "TColorDialog");
  EXPECT_EQ(log[0].text, u"1056816") << "the colour it started at";
}

TEST_F(VclEdits, FormatFloatFollowsItsPicture) {
  struct Case {
    const char16_t* format;
    double value;
    char16_t separator;
    const char16_t* text;
  };
  const Case cases[] = {
      {u"0.########", 2, u'.', u"2"},           {u"0.########", 1.5, u',', u"1,5"},
      {u"0.########", 0.123456789, u'.', u"0.12345679"}, {u"0.00", 7, u'.', u"7.00"},
      {u"0.00", -0.004, u'.', u"0.00"},         {u"#,##0.0", 1234567.25, u'.', u"1,234,567.3"},
      {u"0", 2.5, u'.', u"3"},                  {u"000", 7, u'.', u"007"},
      {u"0.#", -12.34, u'.', u"-12.3"},
  };
  for (const auto& c : cases) {
    // A fresh TFormatSettings for each case, so only the decimal separator differs between cases.
    TFormatSettings fs;
    fs.DecimalSeparator = c.separator;
    EXPECT_EQ(FormatFloat(c.format, c.value, fs), UnicodeString(c.text)) << UnicodeString(c.format).toUtf8() << " " << c.value;
  }
}

}  // namespace
