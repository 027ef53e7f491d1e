// MX_standard_edit, MX_line_edit, MX_number_edit and MX_edit_button: overwrite typing and the
// character filter, Escape and Enter, exits the owner refuses, the number's cleaning, parsing,
// format and range, colours and borders by focus, and the edit button's place and drawing.
#include <Clipbrd.hpp>
#include <uxtheme.h>

#include "common/base/localization.h"
#include "common/controls/edits.h"
#include "common/controls/message_dialog.h"
#include "controls_fixture.h"

namespace {

// Each test gets two line edits stacked on one form; next is where the focus goes when the first
// is left.
class Edits : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = host();
    edit = place<MX_line_edit>(form, 10, 10, 120, 21);
    next = place<MX_line_edit>(form, 10, 40, 120, 21);
  }
  void TearDown() override {
    // Tests change DecimalSeparator, so FormatSettings is reset to keep one test's locale out of
    // the next.
    FormatSettings = TFormatSettings();
    ControlsTest::TearDown();
  }
  // Min and max both 0 stand for no range in the cases below.
  MX_number_edit* number(double min = 0, double max = 0) {
    auto* n = place<MX_number_edit>(form, 10, 70, 120, 21);
    n->Min = min;
    n->Max = max;
    return n;
  }
  TForm* form = nullptr;
  MX_line_edit* edit = nullptr;
  MX_line_edit* next = nullptr;
};

TEST_F(Edits, OverwriteTypingReplacesTheCharacterBehindTheCaret) {
  struct Case {
    const char* name;
    const char16_t* before;
    int selStart, selLength;
    const char16_t* typed;
    const char16_t* after;
    int caret;
  };
  // Each case sets text and selection, types, and checks text and caret; a surrogate pair counts
  // as two units in these positions, so "ab" plus an emoji is 4 long.
  const Case cases[] = {
      {"the character behind the caret", u"abcdef", 2, 0, u"X", u"abXdef", 3},
      {"two in a row", u"abcdef", 0, 0, u"XY", u"XYcdef", 2},
      {"at the end the character is inserted", u"abcdef", 6, 0, u"X", u"abcdefX", 7},
      {"a selection of three becomes the typed character", u"abcdef", 1, 3, u"X", u"aXef", 2},
      // Characters beyond the basic plane are two units each and are taken whole.
      {"a letter over an emoji", u"ab\U0001F600cd", 2, 0, u"X", u"abXcd", 3},
      {"an emoji over a letter", u"abcdef", 2, 0, u"\U0001F60E", u"ab\U0001F60Edef", 4},
      {"an emoji over an emoji", u"ab\U0001F600cd", 2, 0, u"\U0001F60E", u"ab\U0001F60Ecd", 4},
      {"an emoji at the end", u"ab", 2, 0, u"\U0001F60E", u"ab\U0001F60E", 4},
      {"a selection that ends inside a pair", u"ab\U0001F600cd", 1, 2, u"X", u"aXcd", 2},
      {"a caret between the halves of a pair", u"ab\U0001F600cd", 3, 0, u"X", u"abXcd", 3},
      {"Ctrl+Backspace's character types nothing", u"abcdef", 2, 0, u"\x7F", u"abcdef", 2},
  };
  // InsertMode off makes typing overwrite; at the end of the text, typing still appends.
  edit->InsertMode = false;
  edit->SetFocus();
  for (const auto& c : cases) {
    edit->Text = c.before;
    edit->SelStart = c.selStart;
    edit->SelLength = c.selLength;
    vclsim::typeText(c.typed);
    EXPECT_EQ(edit->Text.get(), UnicodeString(c.after)) << c.name;
    EXPECT_EQ(edit->SelStart.get(), c.caret) << c.name;
  }
  // A control character behind the caret is never overwritten.
  edit->Text = UnicodeString(u"a\tb");
  edit->SelStart = 1;
  vclsim::typeText(u"X");
  // Typing in front of a tab inserts X and keeps the tab.
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"aX\tb"));
  setInsertModeAll(form, true);
  EXPECT_TRUE(edit->InsertMode) << "the form-wide switch reaches the edit";
}

TEST_F(Edits, TheCharacterFilterDropsWhatItDoesNotHold) {
  // Only digits pass: "1a2 " leaves "12".
  edit->SetCharRange(u"0123456789");
  edit->SetFocus();
  vclsim::typeText(u"1a2 ");
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"12"));
  vclsim::pressKey(VK_BACK);
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"1")) << "control characters pass";
  // An empty range drops the filter, so the letter typed next passes.
  edit->SetCharRange(u"");
  vclsim::typeText(u"x");
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"1x")) << "an empty range filters nothing";
}

TEST_F(Edits, EscapeRestoresTheTextOfTheFirstEnterAndEnterMovesOn) {
  edit->Text = u"start";
  edit->SetFocus();
  // AutoSelect selects the whole five-letter text on entering.
  EXPECT_EQ(edit->SelLength.get(), 5) << "AutoSelect";
  vclsim::typeText(u"new");
  // Escape brings back the text from entering, marks the edit Aborted and selects it all again.
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"start"));
  EXPECT_TRUE(edit->Aborted);
  EXPECT_EQ(edit->SelLength.get(), 5) << "all selected";
  vclsim::typeText(u"again");
  vclsim::pressKey(VK_RETURN);
  EXPECT_TRUE(next->Focused()) << "Enter goes to the next control";
  // The old text is still the one from entering; Modified compares the current text with it.
  EXPECT_EQ(edit->get_old_text(), UnicodeString(u"start"));
  EXPECT_TRUE(edit->Modified) << "the text differs from the old text";
  edit->SetFocus();
  EXPECT_FALSE(edit->Aborted) << "cleared on entering";
  EXPECT_EQ(edit->get_old_text(), UnicodeString(u"again")) << "an accepted exit lets the next enter keep the text";
  // Ctrl+A selects all.
  edit->SelStart = 0;
  // With the caret at 0, Ctrl+A selects all five letters of "again".
  vclsim::pressKey('A', {ssCtrl});
  EXPECT_EQ(edit->SelLength.get(), 5);
}

TEST_F(Edits, AnExitTheOwnerRefusesKeepsTheFocusAndTheContentsOfTheFirstEnter) {
  bool allow = false;
  int exits = 0;
  // OnExit takes a bool by reference; leaving it false refuses the exit.
  edit->OnExit = [&](TObject*, bool& a) {
    ++exits;
    a = allow;
  };
  edit->Text = u"first";
  edit->SetFocus();
  vclsim::typeText(u"second");
  // The refused exit calls the handler once and the edit takes the focus back.
  next->SetFocus();
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(edit->Focused()) << "refused: the edit takes the focus back";
  // Escape still restores "first", since the edit was never left.
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(edit->Text.get(), UnicodeString(u"first")) << "the contents from the first enter";
  allow = true;
  next->SetFocus();
  EXPECT_TRUE(next->Focused());
}

TEST_F(Edits, KeysGoToAHostingGridWhichEndsTheEditing) {
  // setColEditors binds the edit to column 1 and reparents it into the grid, clearing its 3-D
  // border and tab stop.
  auto* grid = place<MX_editors_grid>(form, 150, 10, 140, 100);
  grid->TabStop = true;
  grid->setColEditors(1, edit);
  EXPECT_EQ(edit->Parent.get(), grid);
  EXPECT_FALSE(edit->Ctl3D) << "a bound edit loses its 3-D border";
  EXPECT_FALSE(edit->TabStop) << "and its tab stop";
  EXPECT_EQ(MX_editors_grid::getGridCapability(edit), &edit->gridCap);
  // Shown by hand here so the hosted edit can take the focus.
  edit->Visible = true;
  edit->SetFocus();
  vclsim::pressKey(VK_RETURN);
  EXPECT_FALSE(next->Focused()) << "Enter in an edit that a grid hosts does not move to the next control";
  EXPECT_TRUE(grid->Focused()) << "the grid takes the focus back";
  EXPECT_FALSE(edit->Visible) << "the grid's exit hides the editor";
  // Unbinds the editor before teardown.
  grid->setColEditors(1, nullptr);
}

TEST_F(Edits, F4ClicksTheEditButton) {
  int clicks = 0;
  edit->Button->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, edit->Button.get());
    ++clicks;
  };
  edit->SetFocus();
  vclsim::pressKey(VK_F4);
  // With the button hidden, F4 does nothing.
  EXPECT_EQ(clicks, 0) << "the button is hidden";
  edit->ShowButton = true;
  vclsim::pressKey(VK_F4);
  EXPECT_EQ(clicks, 1);
  vclsim::click(edit->Button);
  EXPECT_EQ(clicks, 2) << "and the mouse";
  // The hint is the localized combo text with the key in brackets after it.
  EXPECT_EQ(edit->Button->Hint.get(), UnicodeString(localizedText(loc::combo_show_menu)) + u" (F4)");
}

TEST_F(Edits, TheButtonSitsAtTheRightEdgeOfTheClientArea) {
  struct Case {
    const char* name;
    bool ctl3D, styles;
    TBorderStyle border;
    TRect bounds;
  };
  // The edit is 120 x 21: with Ctl3D its client area is 116 x 17, without 118 x 19.
  const Case cases[] = {
      {"3-D, classic", true, false, bsSingle, TRect(116 - 18, 0, 116, 17)},
      {"3-D, no border", true, false, bsNone, TRect(120 - 18, 0, 120, 21)},
      {"3-D, visual styles", true, true, bsSingle, TRect(115 - 18, 0, 115, 17)},
      {"flat, classic", false, false, bsSingle, TRect(118 - 18 + 1, 1, 118 + 1, 20)},
      {"flat, visual styles", false, true, bsSingle, TRect(117 - 18 + 1, 0, 117 + 1, 21)},
  };
  // The theme opens with the first button of the process: no other edit may live meanwhile.
  delete edit;
  delete next;
  edit = next = nullptr;
  // Each case builds a fresh edit and deletes it, so the button's reference count and the theme
  // handles can be checked at zero after each one.
  for (const auto& c : cases) {
    winsim::setVisualStyles(c.styles);
    auto* e = place<MX_standard_edit>(form, 10, 100, 120, 21);
    // Ctl3D, BorderStyle and visual styles decide where the client area's right edge lies; the
    // 18-pixel button sits against it, and a flat edge puts it one pixel further right.
    e->Ctl3D = c.ctl3D;
    e->BorderStyle = c.border;
    e->ShowButton = true;
    EXPECT_EQ(e->Button->IsVisualStylesEnabled.get(), c.styles) << c.name;
    EXPECT_EQ(e->Button->BoundsRect.get(), c.bounds) << c.name;
    RECT fr{};
    // EM_GETRECT returns the formatting rectangle, whose right edge must stop 18 pixels short so
    // text does not run under the button.
    e->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
    EXPECT_EQ(fr.right, e->ClientWidth.get() - 18) << c.name << ": the right margin leaves the button room";
    delete e;
    EXPECT_EQ(MX_edit_button::m_ref_count, 0);
    EXPECT_EQ(winsim::openThemes(), 0) << c.name << ": the last button closes the theme handles";
  }
}

TEST_F(Edits, TheButtonDrawsWithTheThemeOrTheClassicFrame) {
  delete edit;
  delete next;
  edit = next = nullptr;
  winsim::setVisualStyles(true);
  auto* e = place<MX_standard_edit>(form, 10, 10, 120, 21);
  e->ShowButton = true;
  EXPECT_TRUE(e->Button->IsVisualStylesEnabled);
  // With visual styles on, this one button holds two theme handles open.
  EXPECT_EQ(winsim::openThemes(), 2);
  paint(e);
  // Each recorded drawing names the theme class, part, state and rect; the combo part fills the
  // button's 18 x 17.
  EXPECT_EQ(winsim::lastThemeDrawing(), "combobox 1 1 0,0,18,17") << "part 1, normal";
  e->Button->Enabled = false;
  paint(e);
  EXPECT_EQ(winsim::lastThemeDrawing(), "combobox 1 4 0,0,18,17") << "disabled";
  e->Button->Enabled = true;
  // EBT_IMAGE switches to the button theme, drawn a pixel past the left, top and bottom.
  e->Button->Type = EBT_IMAGE;
  paint(e);
  EXPECT_EQ(winsim::lastThemeDrawing(), "button 1 1 -1,-1,18,18") << "a pixel beyond left, top and bottom";
  delete e;
  winsim::setVisualStyles(false);
  auto* classic = place<MX_standard_edit>(form, 10, 10, 120, 21);
  classic->ShowButton = true;
  EXPECT_FALSE(classic->Button->IsVisualStylesEnabled);
  classic->Color = clYellow;
  // The classic combo arrow: a button face with a dark arrow in its middle.
  TRect b = classic->Button->BoundsRect;
  // The 2 is the 3-D frame: 120 x 21 outside against 116 x 17 inside leaves two pixels a side.
  EXPECT_EQ(pixel(classic, 2 + b.Left + 2, 2 + 2), rgb(clBtnFace));
  EXPECT_EQ(pixel(classic, 2 + b.Left - 2, 2 + 8), rgb(clYellow)) << "the edit's own face left of it";
}

TEST_F(Edits, ColoursAndTheOwnBorderFollowTheFocus) {
  edit->ColorNormBkgr = clYellow;
  edit->ColorActvBkgr = clAqua;
  edit->ColorNormBorder = clRed;
  edit->ColorActvBorder = clBlue;
  edit->Ctl3D = false;
  // Update paints now so the border pixels can be read before any focus change.
  edit->Update();
  EXPECT_EQ(edit->Color.get(), clYellow);
  // x 1 lies in the edit's own border, x 3 inside it on the background.
  EXPECT_EQ(pixel(edit, 1, 5), rgb(clRed)) << "the own border inside the platform's frame";
  EXPECT_EQ(pixel(edit, 3, 5), rgb(clYellow));
  edit->SetFocus();
  EXPECT_EQ(edit->Color.get(), clAqua);
  EXPECT_EQ(pixel(edit, 1, 5), rgb(clBlue));
  next->SetFocus();
  EXPECT_EQ(edit->Color.get(), clYellow);
  edit->ParentColor = true;
  edit->ColorNormFrgr = clGreen;
  EXPECT_EQ(edit->Font->Color.get(), clGreen) << "with ParentColor only the text colour is set";
  vclsim::writePng(form, std::string(CARBONET_PICTURES) + "/edits_focus.png");
}

// --- number edits ---
TEST_F(Edits, NumberEditsCleanParseAndFormatUnderBothSeparators) {
  // Each case sets the locale's separator and the allowed characters, assigns a text, and checks
  // the value read and the text set_value writes back.
  struct Case {
    const char* name;
    char16_t separator;
    const char16_t* range;
    const char16_t* text;
    double value;
    const char16_t* shown;  // after set_value(value)
  };
  const Case cases[] = {
      {"a comma locale", u',', u"0123456789-,", u"12,75", 12.75, u"12,75"},
      {"a point locale", u'.', u"0123456789-.", u"12.75", 12.75, u"12.75"},
      {"a comma range in a point locale allows the point", u'.', u"0123456789-,", u"12.75", 12.75, u"12.75"},
      {"a comma range in a point locale reads the comma as the point", u'.', u"0123456789-,", u"12,75", 12.75, u"12.75"},
      {"a point in a comma locale is read as the comma", u',', u"0123456789-,.", u"12.75", 12.75, u"12,75"},
      {"the other separator, negative", u'.', u"0123456789-,.", u"-0,5", -0.5, u"-0.5"},
      {"the other separator with no digits before it", u'.', u"0123456789-,.", u",25", 0.25, u"0.25"},
      {"no separator allowed: cut at the first", u',', u"0123456789-", u"12,75", 12, u"12"},
      {"blanks are no digits", u',', u"0123456789-, ", u"1 234,5", 1234.5, u"1234,5"},
      {"a number and a rest is none, which reads 0", u'.', u"0123456789-.", u"12-3", 0, u"0"},
      {"nothing is 0", u'.', u"0123456789-.", u"", 0, u"0"},
      {"eight decimals at most", u'.', u"0123456789-.", u"0.123456789", 0.123456789, u"0.12345679"},
      // A pasted text keeps its sign and digits in the forms documents write them.
      {"the typographic minus", u'.', u"0123456789-.", u"\u22122", -2, u"-2"},
      {"the fullwidth hyphen-minus", u',', u"0123456789-,", u"\uFF0D7,5", -7.5, u"-7,5"},
      {"the small hyphen-minus", u'.', u"0123456789-.", u"\uFE631", -1, u"-1"},
      {"fullwidth digits and point", u'.', u"0123456789-.", u"\uFF11\uFF12\uFF0E\uFF15", 12.5, u"12.5"},
      {"fullwidth digits and comma in a comma locale", u',', u"0123456789-,", u"\u2212\uFF10\uFF0C\uFF19", -0.9, u"-0,9"},
      {"the en dash written as a minus", u'.', u"0123456789-.", u"\u20133.5", -3.5, u"-3.5"},
      {"Arabic-Indic digits", u'.', u"0123456789-.", u"\u0661\u0660\u0662.\u0665", 102.5, u"102.5"},
      {"extended Arabic-Indic digits, negative", u',', u"0123456789-,", u"-\u06F4\u06F2", -42, u"-42"},
      {"Devanagari digits", u'.', u"0123456789-.", u"\u0967\u096F", 19, u"19"},
  };
  for (const auto& c : cases) {
    FormatSettings.DecimalSeparator = c.separator;
    auto* n = number();
    n->SetCharRange(c.range);
    n->Text = c.text;
    // EXPECT_DOUBLE_EQ tolerates a few units of rounding, as 0.123456789 may need.
    EXPECT_DOUBLE_EQ(n->get_value(), c.value) << c.name;
    // Writing the value back shows the display rules: the locale's separator and at most eight
    // decimals, so 0.123456789 shows as 0.12345679.
    n->set_value(n->get_value());
    EXPECT_EQ(n->Text.get(), UnicodeString(c.shown)) << c.name;
    delete n;
  }
}

// Pasted numbers keep every character that gives their value: each dash and minus sign is a
// minus, each decimal digit (outside the basic plane too) its digit, U+066B the separator.
TEST_F(Edits, PastedSignsDigitsAndSeparatorsOfEveryScriptKeepTheirValue) {
  FormatSettings.DecimalSeparator = u'.';
  auto* n = number();
  n->SetCharRange(u"0123456789-,.");
  // Sets the text and reads the value the edit parses from it.
  auto valueOf = [&](const std::u16string& text) {
    n->Text = UnicodeString(text);
    return n->get_value();
  };
  const char16_t minus[] = {0x2010, 0x2011, 0x2012, 0x2013, 0x2014, 0x2015, 0x207B, 0x208B, 0x2212, 0x2796,
                            0x02D7, 0x058A, 0x2E3A, 0x301C, 0xFE58, 0xFE63, 0xFF0D};
  // Each of these code units in front of 2 must read as -2.
  for (char16_t m : minus) EXPECT_EQ(valueOf(std::u16string(1, m) + u"2"), -2) << std::hex << int(m);
  EXPECT_EQ(valueOf(u"\U00010EAD7"), -7) << "the dash outside the basic plane";
  // The five sets of mathematical digits, 9 down to 0 each.
  for (char32_t zero : {0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6}) {
    std::u16string digits;
    // Counts down from zero + 9 to zero; the test d + 1 > zero stops right after zero itself is
    // added.
    for (char32_t d = zero + 9; d + 1 > zero; --d) {
      // The UTF-16 surrogate pair: for 0x1D7D7 (zero 0x1D7CE plus 9), 0x1D7D7 - 0x10000 = 0xD7D7,
      // giving 0xD800 + 0x35 = 0xD835 and 0xDC00 + 0x3D7 = 0xDFD7.
      digits += static_cast<char16_t>(0xD800 + ((d - 0x10000) >> 10));
      digits += static_cast<char16_t>(0xDC00 + ((d - 0x10000) & 0x3FF));
    }
    // Digits 9 down to 0 read 9876543210, and the cleaned text holds ASCII digits.
    EXPECT_EQ(valueOf(digits), 9876543210.0) << std::hex << int(zero);
    EXPECT_EQ(n->Text.get(), UnicodeString(u"9876543210"));
  }
  const struct {
    const char* name;
    char16_t separator;
    const char16_t* text;
    double value;
  } cases[] = {
      {"Arabic-Indic digits and the Arabic decimal separator", u'.', u"\u0661\u0662\u066B\u0665", 12.5},
      {"Persian digits and the Arabic decimal separator", u'.', u"\u06F1\u06F2\u066B\u06F5", 12.5},
      {"the Arabic decimal separator in a comma locale", u',', u"\u06F1\u06F2\u066B\u06F5", 12.5},
      {"Adlam digits", u'.', u"\U0001E951\U0001E950", 10},
      {"a right-to-left mark before the minus", u'.', u"\u200F-\u0665", -5},
      {"a narrow no-break space between thousands", u',', u"1\u202F234,5", 1234.5},
  };
  for (const auto& c : cases) {
    FormatSettings.DecimalSeparator = c.separator;
    // The range is set again after each separator change, because SetCharRange adapts it to the
    // separator in force when it is called.
    n->SetCharRange(u"0123456789-,.");
    EXPECT_DOUBLE_EQ(valueOf(c.text), c.value) << c.name;
  }
}

TEST_F(Edits, TheNumberEditsCharRangeTakesTheLocalesSeparator) {
  FormatSettings.DecimalSeparator = u',';
  auto* n = number();
  n->SetCharRange(u"0123456789-,.");
  EXPECT_EQ(n->GetCharRange(), UnicodeString(u"0123456789-,.")) << "unchanged in a comma locale";
  FormatSettings.DecimalSeparator = u'.';
  // In a point locale the range's comma is rewritten to the point, leaving two points.
  n->SetCharRange(u"0123456789-,.");
  EXPECT_EQ(n->GetCharRange(), UnicodeString(u"0123456789-..")) << "its comma becomes a second point";
  // Typing: ',' and '.' become the separator, and a second one is dropped.
  n->SetCharRange(u"0123456789-.");
  n->SetFocus();
  // In "1,5,2" the first comma becomes the point and the second is dropped, giving "1.52".
  vclsim::typeText(u"1,5,2");
  EXPECT_EQ(n->Text.get(), UnicodeString(u"1.52"));
  // A range without the separator turns 12,75 into 12 on entry.
  auto* cut = place<MX_number_edit>(form, 10, 130, 120, 21);
  cut->Text = u"12,75";
  cut->SetFocus();
  EXPECT_EQ(cut->Text.get(), UnicodeString(u"12"));
  // An empty range keeps no character when the text is cleaned, while typing is not filtered.
  auto* empty = place<MX_number_edit>(form, 10, 160, 120, 21);
  empty->SetCharRange(u"");
  empty->Text = u"42";
  // With an empty range every character is cleaned out, so the value is 0 and the text empty.
  EXPECT_EQ(empty->get_value(), 0);
  EXPECT_EQ(empty->Text.get(), UnicodeString(u""));
  empty->SetFocus();
  vclsim::typeText(u"ab");
  EXPECT_EQ(empty->Text.get(), UnicodeString(u"ab"));
}

TEST_F(Edits, TheRangeRefusesAValueBeyondItsBoundAndKeepsTheFocus) {
  struct Case {
    const char* name;
    double min, max;
    const char16_t* typed;
    bool accepted;
    const char16_t* text;     // after leaving (or trying to)
    const char* message;      // shown text, or "" for none
  };
  // Each case starts at the minimum, types over it and tries to leave; a refusal shows one message
  // titled "Error" and puts the minimum back.
  const Case cases[] = {
      {"inside", 0, 10, u"5", true, u"5", ""},
      {"a hair above the maximum becomes the maximum", 0, 10, u"10.00000000000001", true, u"10", ""},
      {"above the maximum", 0, 10, u"11", false, u"0", "too high 10.000000"},
      {"below the minimum", 1, 10, u"0.5", false, u"1", "too low 1.000000"},
      {"a hair below a negative minimum becomes the minimum", -10, 10, u"-10.0000000000001", true, u"-10", ""},
      {"below a negative minimum", -10, 10, u"-10.001", false, u"-10", "too low -10.000000"},
      {"no range", 0, 0, u"1e9", true, u"1000000000", ""},
  };
  // The callback supplies the formats the edit fills with the bound; %lf prints six decimals, as
  // in "too high 10.000000".
  setLocalizationCallback([](const char* key) -> const WCHAR* {
    std::string k = key;
    if (k == "editor.too_high_value") return u"too high %lf";
    if (k == "editor.too_low_value") return u"too low %lf";
    if (k == "warning.error") return u"Error";
    return nullptr;
  });
  std::vector<std::pair<std::string, std::string>> shown;
  // The modal handler takes the message dialog's place and records its text and caption.
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    shown.emplace_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8(), f->Caption.get().toUtf8());
  });
  for (const auto& c : cases) {
    shown.clear();
    auto* n = number(c.min, c.max);
    n->SetCharRange(u"0123456789-.e");
    // Setting the minimum first makes it the value at entry, which a refused text reverts to.
    n->set_value(c.min);
    n->SetFocus();
    n->SelectAll();
    vclsim::typeText(c.typed);
    next->SetFocus();
    EXPECT_EQ(next->Focused(), c.accepted) << c.name;
    EXPECT_EQ(n->Text.get(), UnicodeString(c.text)) << c.name;
    // An empty message string means the value must be accepted with no dialog.
    if (*c.message) {
      ASSERT_EQ(shown.size(), 1u) << c.name;
      EXPECT_EQ(shown[0].first, c.message) << c.name;
      EXPECT_EQ(shown[0].second, "Error") << c.name;
    } else {
      EXPECT_TRUE(shown.empty()) << c.name;
    }
    next->SetFocus();
    delete n;
  }
  setLocalizationCallback(nullptr);
}

TEST_F(Edits, ATextThatIsNoNumberIsRefusedAsOneAndTheValueStays) {
  struct Case {
    const char* name;
    char16_t separator;
    double min, max;
    const char16_t* text;
    enum { typed, pasted, set } how;  // typed, pasted with Ctrl+V or set by the program
    const char* message;              // "" when the text is accepted
    double value;         // after leaving, or trying to
  };
  // A 400-digit number is far past the largest double, about 1.8e308, so it reads as no number.
  const std::u16string nines(400, u'9');
  // Each case starts from the value 5; any message means the exit is refused and the text goes
  // back to "5".
  const Case cases[] = {
      {"400 nines are past the largest double", u'.', 0, 0, nines.c_str(), Case::typed, "not a number", 5},
      {"typed --1,2.3 reads no number", u'.', 0, 0, u"--1,2.3", Case::typed, "not a number", 5},
      {"typed --1,2.3 under a comma", u',', 0, 0, u"--1,2.3", Case::typed, "not a number", 5},
      {"a lone minus reads 0, below the range", u'.', 1, 10, u"-", Case::typed, "too low 1.000000", 5},
      {"a lone minus reads 0", u'.', 0, 0, u"-", Case::typed, "", 0},
      {"a lone point reads 0", u'.', 0, 0, u".", Case::typed, "", 0},
      {"a lone comma, pasted, reads 0", u',', 0, 0, u",", Case::pasted, "", 0},
      {"a minus and a point read 0 in a range", u'.', -10, 10, u"-.", Case::typed, "", 0},
      {"digits that lead no number", u'.', 0, 0, u"--5", Case::typed, "not a number", 5},
      {"digits that lead no number in a range", u'.', -10, 10, u"--3", Case::typed, "not a number", 5},
      {"a point before the minus", u'.', 0, 0, u".-5", Case::typed, "not a number", 5},
      {"thousands and decimals", u'.', 0, 0, u"1.234,5", Case::pasted, "not a number", 5},
      {"a pasted typographic minus", u'.', -10, 10, u"\u22122", Case::pasted, "", -2},
      {"a pasted typographic minus below the range", u'.', -1, 10, u"\u22122", Case::pasted, "too low -1.000000", 5},
      {"pasted fullwidth digits", u',', 0, 0, u"\uFF14\uFF12\uFF0C\uFF15", Case::pasted, "", 42.5},
      {"pasted Arabic-Indic digits and separator", u'.', 0, 0, u"\u0661\u0662\u066B\u0665", Case::pasted, "", 12.5},
      {"pasted Arabic comma", u'.', 0, 0, u"3\u060C5", Case::pasted, "not a number", 5},
      {"pasted superscript two", u'.', 0, 0, u"2\u00B2", Case::pasted, "not a number", 5},
      {"pasted unit", u'.', 0, 0, u"12 m", Case::pasted, "not a number", 5},
      {"a letter set by the program", u'.', 0, 10, u"4a", Case::set, "not a number", 5},
      {"an exponent past the largest double, in a range", u'.', 0, 10, u"1e999", Case::typed, "too high 10.000000", 5},
      {"a negative past the largest double, in a range", u'.', -10, 10, u"-1e999", Case::typed, "too low -10.000000", 5},
      {"both separators, pasted", u'.', 0, 0, u"1,2.3", Case::pasted, "not a number", 5},
      {"two commas, set", u',', 0, 0, u"1,234,5", Case::set, "not a number", 5},
      {"the other separator alone, pasted", u'.', 0, 0, u"12,75", Case::pasted, "", 12.75},
      {"the other separator alone, set", u',', 0, 0, u"12.75", Case::set, "", 12.75},
      // A rest after the number would change the value were it read: no number.
      {"a minus after the number", u'.', 0, 0, u"7-", Case::typed, "not a number", 5},
      {"an en dash after the number, pasted", u'.', 0, 0, u"5\u2013", Case::pasted, "not a number", 5},
      {"a range of numbers, pasted", u'.', 0, 0, u"10\u201320", Case::pasted, "not a number", 5},
      {"a range of numbers in a range", u',', 0, 100, u"10-20", Case::typed, "not a number", 5},
      {"an exponent without digits", u'.', 0, 0, u"5e", Case::typed, "not a number", 5},
      {"a separator at the end stays a number", u'.', 0, 0, u"6.", Case::typed, "", 6},
      {"an exponent stays a number", u'.', 0, 0, u"2e3", Case::typed, "", 2000},
  };
  setLocalizationCallback([](const char* key) -> const WCHAR* {
    std::string k = key;
    if (k == "editor.too_high_value") return u"too high %lf";
    if (k == "editor.too_low_value") return u"too low %lf";
    if (k == "editor.not_a_number") return u"not a number";
    return nullptr;
  });
  std::vector<std::string> shown;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) { shown.push_back(static_cast<Tdlg_message*>(f)->messageText.toUtf8()); });
  for (const auto& c : cases) {
    FormatSettings.DecimalSeparator = c.separator;
    shown.clear();
    auto* n = number(c.min, c.max);
    n->SetCharRange(u"0123456789-,.e");
    n->set_value(5);
    n->SetFocus();
    n->SelectAll();
    // Typed text arrives key by key through the filter, pasted text arrives whole through the
    // clipboard and Ctrl+V, and set text is assigned directly.
    if (c.how == Case::typed) {
      vclsim::typeText(c.text);
    } else if (c.how == Case::pasted) {
      Clipboard()->AsText = c.text;
      vclsim::pressKey('V', TShiftState{ssCtrl});
    } else {
      n->Text = c.text;
    }
    next->SetFocus();
    // The exit is accepted exactly when no message is expected.
    EXPECT_EQ(next->Focused(), !*c.message) << c.name;
    EXPECT_EQ(shown, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.name;
    EXPECT_DOUBLE_EQ(n->get_value(), c.value) << c.name;
    if (*c.message) {
      EXPECT_EQ(n->Text.get(), UnicodeString(u"5")) << c.name << ": the value at entry comes back";
    }
    next->SetFocus();
    delete n;
  }
  // A program-set text that is no number leaves the value as it was.
  FormatSettings.DecimalSeparator = u'.';
  auto* n = number();
  n->SetCharRange(u"0123456789-,.");
  n->set_value(3);
  // With both separators this is no number, so the text shows the previous value 3.
  n->set_text(u"1.2,3");
  EXPECT_EQ(n->Text.get(), UnicodeString(u"3"));
  // A lone comma in a point locale is read as the separator and shown as "4.5".
  n->set_text(u"4,5");
  EXPECT_EQ(n->Text.get(), UnicodeString(u"4.5"));
  n->set_text(u"3\u060C5");
  EXPECT_EQ(n->Text.get(), UnicodeString(u"4.5")) << "a foreign separator is no number either";
  // Before leaving, a text that is no number stays in the edit as the user pasted it.
  n->Text = u"2\u00B2";
  // Before the exit the value reads 0 while the text stays as set.
  EXPECT_EQ(n->get_value(), 0);
  EXPECT_EQ(n->Text.get(), UnicodeString(u"2\u00B2"));
  setLocalizationCallback(nullptr);
}

TEST_F(Edits, EscapeInANumberEditSkipsTheRangeCheck) {
  int messages = 0;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm*) { ++messages; });
  auto* n = number(0, 10);
  n->set_value(3);
  n->SetFocus();
  n->SelectAll();
  // 50 is past the maximum 10, but Escape restores "3", so leaving shows no message.
  vclsim::typeText(u"50");
  vclsim::pressKey(VK_ESCAPE);
  EXPECT_EQ(n->Text.get(), UnicodeString(u"3"));
  next->SetFocus();
  EXPECT_TRUE(next->Focused());
  EXPECT_EQ(messages, 0);
  // ModifiedValue stays false after Escape and becomes true once an accepted exit changes the
  // value to 4.
  EXPECT_FALSE(n->ModifiedValue);
  n->SetFocus();
  n->SelectAll();
  vclsim::typeText(u"4");
  next->SetFocus();
  EXPECT_TRUE(n->ModifiedValue);
  EXPECT_EQ(n->Value.get(), 4);
}

TEST_F(Edits, ANumberEditIsRightAlignedAndFormatsWithItsPattern) {
  auto* n = number();
  // A new edit with no range shows its minimum, 0.
  EXPECT_EQ(n->Text.get(), UnicodeString(u"0")) << "the minimum at construction";
  n->Color = clWhite;
  n->Font->Color = clBlack;
  n->set_value(7);
  // One 5-pixel glyph at the right end of the formatting rectangle (client 1 .. 115).
  EXPECT_EQ(pixel(n, 2 + 115 - 2 - 1, 2 + 8), rgb(clBlack)) << "right-aligned";
  EXPECT_EQ(pixel(n, 2 + 3, 2 + 8), rgb(clWhite));
  // set_format reformats the current value at once.
  n->set_format(u"0.00");
  EXPECT_EQ(n->Text.get(), UnicodeString(u"7.00"));
  // OnFormat receives the value and the formatted text and may change the text; here it appends a
  // unit word.
  n->OnFormat = [](TObject*, double v, UnicodeString& t) { t = t + (v == 1 ? u" unit" : u" units"); };
  n->set_value(2);
  EXPECT_EQ(n->Text.get(), UnicodeString(u"2.00 units"));
  // fit_rect with true shrinks the rectangle by one pixel on each side.
  EXPECT_EQ(n->fit_rect(TRect(0, 0, 10, 10), true), TRect(1, 1, 9, 9));
}

}  // namespace
