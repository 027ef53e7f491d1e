// The message dialog: buttons by set and captions, default and cancel buttons, Enter, Escape and
// the close box, the result codes, the layout of rows and lines, the check box, and pictures at
// two sizes of the system's message font.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <oleacc.h>

#include "common/base/localization.h"
#include "common/controls/message_dialog.h"
#include "common/controls/panels.h"
#include "controls_fixture.h"

namespace {

// Tests showMessageDialog through a modal handler that runs while the Tdlg_message form is shown.
// The handler records the dialog and its button captions, then acts through a callback that
// clicks, presses keys or checks the layout, and the test checks the returned code afterwards. The
// buttons come from the flags, a custom caption list split at "|" and a standard caption override.
// In these captions "$" marks the default button, "#" the cancel button and "~" a shield, which is
// removed from the shown caption. Picture tests turn on real font metrics, pick a message font,
// which TearDown resets, and write PNG files under CARBONET_PICTURES.
class MessageDialogTest : public ControlsTest {
 protected:
  void TearDown() override {
    // Puts the message font back after the picture tests change it, before the base teardown runs.
    winsim::setMessageFont(u"", 0);
    ControlsTest::TearDown();
  }

  // Runs the dialog; the handler sees it shown and answers it.
  int show(unsigned flags, const String& custom, std::function<void(Tdlg_message*)> answer,
           const String& standard = String(), const String& text = u"Text", bool* dontShow = nullptr) {
    // The handler captures answer by reference, so it must run before show returns. seen and
    // captions are rewritten on each call, so every case reads its own dialog.
    vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
      seen = static_cast<Tdlg_message*>(f);
      captions.clear();
      for (TButton* b : seen->buttons) captions.push_back(b->Caption.get().toUtf8());
      if (answer) answer(seen);
    });
    return showMessageDialog(text, u"Caption", flags, custom, standard, dontShow);
  }

  // The last dialog shown, and its button captions in order as UTF-8.
  Tdlg_message* seen = nullptr;
  std::vector<std::string> captions;
};

// Finds a button by its exact caption and returns null when no caption matches.
TButton* button(Tdlg_message* d, const char* caption) {
  for (TButton* b : d->buttons)
    if (b->Caption.get().toUtf8() == caption) return b;
  return nullptr;
}

// One row of the button table: the inputs, the captions expected in order, the button to click and
// the code showMessageDialog must return.
struct ButtonCase {
  unsigned flags;
  const char16_t* custom;
  const char16_t* standard;
  std::vector<std::string> captions;
  const char* clicked;  // the button clicked; null: the close box
  int result;
};

TEST_F(MessageDialogTest, ButtonsAndTheirCodes) {
  // Custom captions follow the set's buttons. With flags 0 and "A|B" the captions are OK, A, B:
  // clicking B returns -2 and the close box returns OK's 6. With flags 9, "X|Y" replaces the set's
  // OK and the close box returns -2. "#Later" becomes the cancel button, so the close box returns
  // -1.
  const ButtonCase cases[] = {
      {0x2010, u"", u"", {"OK"}, "OK", 6},
      {0, u"A|B", u"", {"OK", "A", "B"}, "B", -2},
      {0, u"A|B", u"", {"OK", "A", "B"}, nullptr, 6},
      {1, u"", u"", {"OK", "Anuluj"}, "Anuluj", 7},
      {1, u"", u"", {"OK", "Anuluj"}, nullptr, 7},
      {3, u"", u"", {"Tak", "Nie", "Anuluj"}, nullptr, 2},
      {4, u"", u"Yes|", {"Yes", "Nie"}, "Yes", 6},
      {4, u"#Later", u"", {"Tak", "Nie", "Later"}, nullptr, -1},
      {2, u"", u"", {"Porzuć", "Ponów", "Ignoruj"}, "Ponów", 4},
      {5, u"", u"", {"Ponów", "Anuluj"}, nullptr, 2},
      {9, u"", u"", {"OK"}, nullptr, 6},
      {9, u"X|Y", u"", {"X", "Y"}, nullptr, -2},
  };
  for (const ButtonCase& c : cases) {
    // Names the flags, the custom list and the click, so a failing row can be found.
    SCOPED_TRACE(std::to_string(c.flags) + " " + String(c.custom).toUtf8() + " " + (c.clicked ? c.clicked : "close box"));
    int r = show(c.flags, c.custom, [&](Tdlg_message* d) {
      if (c.clicked) vclsim::click(button(d, c.clicked));
      else vclsim::closeBox(d);
    }, c.standard);
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(r, c.result);
  }
}

TEST_F(MessageDialogTest, EnterTakesTheDefaultButtonAndEscapeTheCancelButton) {
  struct Case {
    unsigned flags;
    const char16_t* custom;
    const char16_t* standard;
    WORD key;
    int result;
  } cases[] = {
      {1, u"", u"", VK_RETURN, 6},
      {1, u"", u"", VK_ESCAPE, 7},
      {1, u"", u"|$Later", VK_RETURN, 7},
      {3, u"#Back", u"", VK_ESCAPE, -1},
      {4, u"$#Keep", u"", VK_RETURN, -1},
      {4, u"$#Keep", u"", VK_ESCAPE, 7},  // "#" is looked for first, so "$#Keep" is only the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(String(c.custom).toUtf8() + String(c.standard).toUtf8() + " key " + std::to_string(c.key));
    int r = show(c.flags, c.custom, [&](Tdlg_message* d) {
      // Each dialog opens with focus on its default button, so Enter returns that button's code
      // unless a "$" moved the default.
      EXPECT_EQ(d->ActiveControl.get(), d->defaultButton);
      vclsim::pressKey(c.key);
    }, c.standard);
    EXPECT_EQ(r, c.result);
  }
}

TEST_F(MessageDialogTest, TabMovesToTheNextButtonWhichEnterThenTakes) {
  // With flags 1, Tab moves focus from the first button to the second, and Enter then returns 7,
  // the second button's code.
  int r = show(1, u"", [](Tdlg_message* d) {
    vclsim::pressKey(VK_TAB);
    EXPECT_EQ(d->ActiveControl.get(), d->buttons[1]);
    vclsim::pressKey(VK_RETURN);
  });
  EXPECT_EQ(r, 7);
}

TEST_F(MessageDialogTest, ShieldPrefixIsRemovedFromTheCaption) {
  show(0, u"~Admin", [](Tdlg_message* d) { vclsim::closeBox(d); });
  EXPECT_EQ(captions, (std::vector<std::string>{"OK", "Admin"}));
}

TEST_F(MessageDialogTest, RowsOfButtons) {
  std::vector<TRect> four, five;
  // Three custom captions give four buttons in two rows of two, 33 pixels apart. Four give five
  // buttons: a row of three spaced 108 apart, and a second row of two shifted by 54, half a step,
  // to centre it.
  show(0, u"A|B|C", [&](Tdlg_message* d) {
    for (TButton* b : d->buttons) four.push_back(b->BoundsRect);
  });
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[0].Top, four[1].Top);
  EXPECT_EQ(four[2].Top, four[0].Top + 33) << "two buttons per row";
  EXPECT_EQ(four[2].Left, four[0].Left);
  show(0, u"A|B|C|D", [&](Tdlg_message* d) {
    for (TButton* b : d->buttons) five.push_back(b->BoundsRect);
  });
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five[1].Left - five[0].Left, 108);
  EXPECT_EQ(five[3].Top, five[0].Top + 33);
  EXPECT_EQ(five[3].Left - five[0].Left, 54) << "the short second row is centred";
  EXPECT_EQ(five[4].Left - five[3].Left, 108);
}

TEST_F(MessageDialogTest, LongCaptionsWidenTheirButtonsWithoutOverlap) {
  // Button 1 grows beyond 100 to fit its caption, button 0 keeps 100, and button 2 starts at least
  // 8 pixels after button 1.
  show(0, u"A caption much longer than the others|B", [&](Tdlg_message* d) {
    TButton* wide = d->buttons[1];
    EXPECT_GT(wide->Width, 100);
    EXPECT_GE(d->buttons[2]->Left, wide->Left + wide->Width + 8);
    EXPECT_EQ(d->buttons[0]->Width, 100);
  });
}

TEST_F(MessageDialogTest, OneLabelPerLineAndTrailingEmptyLinesDropped) {
  // Three lines followed by two breaks give three labels, named from Txt1, each one pixel below
  // the one before. messageText keeps the text exactly as given.
  show(0, u"", [](Tdlg_message* d) {
    ASSERT_EQ(d->labels.size(), 3u);
    EXPECT_EQ(d->labels[0]->Name.get().toUtf8(), "Txt1");
    EXPECT_EQ(d->labels[2]->Caption.get().toUtf8(), "three");
    EXPECT_EQ(d->labels[1]->Top, d->labels[0]->Top + d->labels[0]->Height + 1);
    EXPECT_EQ(d->messageText.toUtf8(), "one\ntwo\nthree\n\n");
  }, String(), u"one\ntwo\nthree\n\n");
}

TEST_F(MessageDialogTest, LongTextWrapsAtMostAtHalfTheDesktopOr520) {
  std::u16string line;
  // Sixty repeats of "word " make one line too wide for the dialog. The client width is capped at
  // the smaller of 520 and half the desktop, the label wraps to at least two text heights, and the
  // client height is the sum of the main and buttons panels.
  for (int i = 0; i < 60; ++i) line += u"word ";
  show(0, u"", [&](Tdlg_message* d) {
    EXPECT_EQ(d->ClientWidth, std::min(520, Screen->DesktopWidth / 2));
    ASSERT_EQ(d->labels.size(), 1u);
    TBitmap m;
    m.SetSize(1, 1);
    m.Canvas->Font->Assign(d->Font);
    EXPECT_GE(d->labels[0]->Height, 2 * m.Canvas->TextHeight(u"Wy")) << "wrapped over several lines";
    EXPECT_LE(d->labels[0]->Left + d->labels[0]->Width, d->pnl_message->ClientWidth);
    EXPECT_EQ(d->ClientHeight, d->pnl_main->Height + d->pnl_btns->Height);
  }, String(), String(line));
}

TEST_F(MessageDialogTest, DoNotShowAgainWidensTheDialogAndAnswersTheCheckBox) {
  bool dontShow = false;
  // In this test flags 0x40 show the check box with its caption and widen the client to at least
  // 400. Ticking it and then clicking the first button returns 6 and sets the caller's flag.
  int r = show(0x40, u"", [](Tdlg_message* d) {
    EXPECT_TRUE(d->check_dont_show->Visible);
    EXPECT_GE(d->ClientWidth, 400);
    EXPECT_EQ(d->check_dont_show->Caption.get().toUtf8(), "Nie pokazuj więcej");
    vclsim::click(d->check_dont_show);
    vclsim::click(d->buttons[0]);
  }, String(), u"Short", &dontShow);
  EXPECT_EQ(r, 6);
  EXPECT_TRUE(dontShow);
}

// What a user needs of any message: the dialog on the screen, centred at the size it shows with,
// every control inside its panel and none over another.
void expectUsableLayout(Tdlg_message* d, const std::string& what) {
  SCOPED_TRACE(what);
  TRect box = d->BoundsRect;
  EXPECT_GE(box.Left, 0);
  EXPECT_GE(box.Top, 0);
  EXPECT_LE(box.Right, Screen->Width);
  EXPECT_LE(box.Bottom, Screen->Height);
  // Checked against the final size, with 1 pixel of slack for integer halving. Vertically, the
  // expected top is the smaller of the centred top and the top that puts the bottom on the work
  // area's bottom.
  EXPECT_NEAR(box.Left, (Screen->Width - box.Width()) / 2, 1) << "centred at its final size";
  EXPECT_NEAR(box.Top, std::min((Screen->Height - box.Height()) / 2, Screen->WorkAreaRect.get().Bottom - box.Height()), 1)
      << "centred at its final size, kept on the work area";
  // The buttons, and the check box when it is visible, are checked in pairs. Each must lie inside
  // the buttons panel's client area, and no two may intersect; rectangles that only touch count as
  // apart.
  std::vector<TControl*> row(d->buttons.begin(), d->buttons.end());
  if (d->check_dont_show->Visible) row.push_back(d->check_dont_show);
  TRect panel = d->pnl_btns->ClientRect;
  for (std::size_t i = 0; i < row.size(); ++i) {
    TRect r = row[i]->BoundsRect;
    EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= panel.Right && r.Bottom <= panel.Bottom)
        << row[i]->Name.get().toUtf8() << " inside the buttons' panel";
    for (std::size_t j = i + 1; j < row.size(); ++j) {
      TRect o = row[j]->BoundsRect;
      bool apart = r.Right <= o.Left || o.Right <= r.Left || r.Bottom <= o.Top || o.Bottom <= r.Top;
      EXPECT_TRUE(apart) << row[i]->Name.get().toUtf8() << " and " << row[j]->Name.get().toUtf8() << " overlap";
    }
  }
  // Each label must end within the message panel, above its bottom border.
  for (TLabel* l : d->labels)
    EXPECT_LE(l->Top + l->Height, d->pnl_message->ClientHeight - d->pnl_message->BorderWidth) << l->Name.get().toUtf8();
  EXPECT_EQ(d->ClientHeight, d->pnl_main->Height + d->pnl_btns->Height);
}

TEST_F(MessageDialogTest, EveryLayoutFitsTheScreenAndNoControlCoversAnother) {
  // 200 numbered lines and a 60-character caption push the layout. The cases mix button sets, the
  // check box and texts wider or taller than the screen.
  std::u16string manyLines, longCaption(60, u'W');
  for (int i = 0; i < 200; ++i) manyLines += u"Line " + IntToStr(i + 1).str() + u"\n";
  struct Case {
    const char* what;
    unsigned flags;
    std::u16string custom;
    std::u16string text;
    bool dontShow;
  } cases[] = {
      {"one button and the check box", 0, u"", u"Short", true},
      {"two buttons and the check box", 1, u"", u"Short", true},
      {"three buttons and the check box", 3, u"", u"Short", true},
      {"five buttons and the check box", 3, u"Later|Never", u"Short", true},
      {"wide buttons and the check box", 1, longCaption, u"Short", true},
      {"long captions", 0, longCaption + u"|" + longCaption + u"|" + longCaption, u"Short", false},
      {"a text taller than the screen", 0x30, u"", manyLines, false},
      {"a tall text and the check box", 1, u"", manyLines, true},
  };
  for (const Case& c : cases) {
    bool dontShow = false;
    // The check box is requested only when the case asks for it, by passing null otherwise.
    show(c.flags, String(c.custom), [&](Tdlg_message* d) { expectUsableLayout(d, c.what); }, String(),
         String(c.text), c.dontShow ? &dontShow : nullptr);
  }
}

TEST_F(MessageDialogTest, CutTextsEndInAnEllipsis) {
  // A 400-character word cannot wrap, so its label is cut to end in an ellipsis. 200 lines give
  // fewer than 200 labels, with an ellipsis on the last one. An 80-character caption is cut on its
  // button and kept whole as the button's hint.
  std::u16string word(400, u'x'), manyLines;
  for (int i = 0; i < 200; ++i) manyLines += u"Line " + IntToStr(i + 1).str() + u"\n";
  show(0, u"", [&](Tdlg_message* d) {
    ASSERT_EQ(d->labels.size(), 1u);
    std::u16string shown = d->labels[0]->Caption.get().str();
    EXPECT_LT(shown.size(), word.size());
    EXPECT_EQ(shown.back(), u'\u2026') << "one long word is cut visibly";
    EXPECT_LE(d->labels[0]->Left + d->labels[0]->Width, d->pnl_message->ClientWidth);
  }, String(), String(word));
  show(0, u"", [&](Tdlg_message* d) {
    ASSERT_FALSE(d->labels.empty());
    ASSERT_LT(d->labels.size(), 200u);
    EXPECT_EQ(d->labels.back()->Caption.get().str().back(), u'\u2026') << "the last line shown says there is more";
    EXPECT_EQ(d->messageText.str(), manyLines) << "a screen reader still gets the whole text";
  }, String(), String(manyLines));
  std::u16string caption(80, u'W');
  show(0, String(caption), [&](Tdlg_message* d) {
    ASSERT_EQ(d->buttons.size(), 2u);
    EXPECT_EQ(d->buttons[1]->Caption.get().str().back(), u'\u2026');
    EXPECT_EQ(d->buttons[1]->Hint.get().str(), caption) << "the whole caption as a hint";
  });
}

TEST_F(MessageDialogTest, IconsByFlags) {
  // Of 0x00 to 0x50 in steps of 0x10, the test expects only 0x10 through 0x40 to show the icon
  // panel, each with a 32-pixel image.
  for (unsigned icon : {0x00u, 0x10u, 0x20u, 0x30u, 0x40u, 0x50u}) {
    show(icon, u"", [&](Tdlg_message* d) {
      bool shown = icon >= 0x10 && icon <= 0x40;
      EXPECT_EQ(d->pnl_icon->Visible.get(), shown) << icon;
      if (shown) {
        EXPECT_EQ(d->image->Width, 32);
      }
    });
  }
}

TEST_F(MessageDialogTest, ScreenReadersGetTheWholeMessage) {
  show(0, u"", [](Tdlg_message* d) {
    HWND h = d->Handle;
    winsim::clearWinEvents();
    EXPECT_EQ(SendMessageW(h, WM_GETOBJECT, 0, OBJID_WINDOW), 0) << "only the client object is answered";
    LRESULT r = SendMessageW(h, WM_GETOBJECT, 0, OBJID_CLIENT);
    ASSERT_NE(r, 0);
    IAccessible* acc = nullptr;
    // ObjectFromLresult turns the returned LRESULT into the client object's IAccessible, whose
    // name carries both lines.
    ASSERT_EQ(ObjectFromLresult(r, IID_IAccessible, 0, reinterpret_cast<void**>(&acc)), S_OK);
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    EXPECT_EQ(acc->get_accName(self, &name), S_OK);
    EXPECT_EQ(std::u16string(name), u"First line\nsecond line");
    SysFreeString(name);
    LONG children = -1;
    acc->get_accChildCount(&children);
    EXPECT_EQ(children, 0);
    VARIANT role;
    acc->get_accRole(self, &role);
    EXPECT_EQ(role.lVal, 9);
    acc->Release();
    // The first client request fires a selection event and then a focus event for the client
    // object. The second request adds none, so the count stays at 2.
    std::vector<winsim::WinEvent> want{{EVENT_OBJECT_SELECTION, h, OBJID_CLIENT, 0}, {EVENT_OBJECT_FOCUS, h, OBJID_CLIENT, 0}};
    EXPECT_EQ(winsim::winEvents(), want) << "announced on the first request only";
    SendMessageW(h, WM_GETOBJECT, 0, OBJID_CLIENT);
    EXPECT_EQ(winsim::winEvents().size(), 2u);
    vclsim::closeBox(d);
  }, String(), u"First line\nsecond line");
}

// Written to the pictures folder so that a person can look at them.
TEST_F(MessageDialogTest, PicturesAtTwoSizesOfTheMessageFont) {
  // Real font metrics let the heights -12 and -20 give different dialog sizes; i picks the slot in
  // sizes for each pass.
  gdisim::setFixedMetricFonts(false);
  std::filesystem::create_directories(CARBONET_PICTURES);
  TSize sizes[2];
  int i = 0;
  for (int height : {-12, -20}) {
    winsim::setMessageFont(u"Segoe UI", height);
    std::string path = std::string(CARBONET_PICTURES) + "/message_dialog_" + std::to_string(-height) + ".png";
    show(0x34, u"Details", [&](Tdlg_message* d) {
      TBitmap b;
      vclsim::paintToBitmap(d, &b);
      sizes[i] = TSize(b.Width, b.Height);
      // The icon's red-free yellow, the button face and the text all show up.
      bool text = false;
      // Both loops stop at the first pixel in the window text colour.
      for (int y = 0; y < b.Height && !text; ++y)
        for (int x = 0; x < b.Width && !text; ++x) text = ColorToRGB(b.Canvas->Pixels[x][y]) == ColorToRGB(clWindowText);
      EXPECT_TRUE(text);
      EXPECT_TRUE(vclsim::writePng(d, path));
      // Clicking the second button ends the modal run, so show returns.
      vclsim::click(d->buttons[1]);
    }, String(), u"The workbook could not be written.\nClose it in the other program and try again.");
    // A file of more than 1000 bytes shows that a real picture was written, not an empty file.
    EXPECT_TRUE(std::filesystem::file_size(path) > 1000) << path;
    ++i;
  }
  // The larger font must give a dialog that is both wider and taller.
  EXPECT_GT(sizes[1].cx, sizes[0].cx);
  EXPECT_GT(sizes[1].cy, sizes[0].cy);
}

// One to three buttons with the check box, and a text longer than the screen.
TEST_F(MessageDialogTest, PicturesOfTheButtonRowsAndALongText) {
  gdisim::setFixedMetricFonts(false);
  winsim::setMessageFont(u"Segoe UI", -12);
  std::filesystem::create_directories(CARBONET_PICTURES);
  std::u16string longText;
  for (int i = 0; i < 80; ++i) longText += u"Column " + IntToStr(i + 1).str() + u" could not be read from the workbook.\n";
  struct Case {
    const char* name;
    unsigned flags;
    std::u16string text;
  } cases[] = {
      {"message_dialog_1_button", 0x40, u"The report was saved."},
      {"message_dialog_2_buttons", 0x31, u"Replace the existing workbook?"},
      {"message_dialog_3_buttons", 0x23, u"Save the changes to the report definition?"},
      {"message_dialog_long_text", 0x10, longText},
  };
  for (const Case& c : cases) {
    bool dontShow = false;
    std::string path = std::string(CARBONET_PICTURES) + "/" + c.name + ".png";
    // Every case passes dontShow, so each picture includes the check box.
    show(c.flags, u"", [&](Tdlg_message* d) { EXPECT_TRUE(vclsim::writePng(d, path)); }, String(), String(c.text),
         &dontShow);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
}

// The plug-in's English texts (data/carbonet_data/lang.en), answered as its text hook answers them
// when it is loaded: the messages the library shows for the plug-in, pictured for the README.
std::map<std::string, std::u16string>& shippedTexts() {
  // Function-local static: built on first use and kept between tests. The English test fills it
  // and shippedText reads it.
  static std::map<std::string, std::u16string> texts;
  return texts;
}

// Answers a key with its loaded text, or, when the key is absent, with the key itself converted to
// UTF-16; null counts as the empty key. The pointer refers to one static string, so each call
// overwrites the previous answer.
const WCHAR* shippedText(const char* key) {
  static std::u16string answer;
  auto it = shippedTexts().find(key ? key : "");
  answer = it != shippedTexts().end() ? it->second : winsim::utf8ToUtf16(key ? key : "");
  return answer.c_str();
}

TEST_F(MessageDialogTest, PicturesOfThePluginsMessagesInEnglish) {
  std::ifstream in(std::string(CARBONET_SOURCE_DIR) + "/data/carbonet_data/lang.en");
  ASSERT_TRUE(in) << "the shipped texts";
  for (std::string line; std::getline(in, line);) {
    // Strips the CR of Windows line ends. Skips blank lines, lines starting with "#" and lines
    // without "=". Splits at the first "=", so a value may itself contain "=".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    shippedTexts()[line.substr(0, eq)] = winsim::utf8ToUtf16(line.substr(eq + 1));
  }
  // From here on, localized texts come from the loaded file; the callback is cleared again at the
  // end.
  setLocalizationCallback(&shippedText);
  gdisim::setFixedMetricFonts(false);
  winsim::setMessageFont(u"Segoe UI", -12);
  std::filesystem::create_directories(CARBONET_PICTURES);
  // The warning after a workbook whose long texts were cut, naming every cell it cut.
  std::u16string cells;
  // Lists D2 through D199, joined by a comma and a blank, and puts them in place of the first %s
  // in the grid.texts_cut text.
  for (int row = 2; row < 200; ++row) cells += (cells.empty() ? u"" : u", ") + (u"D" + IntToStr(row).str());
  std::u16string cut = localize("grid.texts_cut", u"");
  cut.replace(cut.find(u"%s"), 2, cells);
  struct Case {
    const char* name;
    unsigned flags;
    std::u16string text;
    int caption;
  } cases[] = {
      {"message_dialog_error", 0x2010, localizedText(loc::grid_cant_write_file), loc::warning_error},
      {"message_dialog_texts_cut", 0x2030, cut, loc::warning_warning},
  };
  for (const Case& c : cases) {
    const std::string path = std::string(CARBONET_PICTURES) + "/" + c.name + ".png";
    // The handler checks the localized window caption and writes the picture, without pressing
    // anything.
    vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
      EXPECT_EQ(f->Caption.get(), UnicodeString(localizedText(c.caption)));
      EXPECT_TRUE(vclsim::writePng(static_cast<TWinControl*>(f), path));
    });
    showMessageDialog(String(c.text), localizedText(c.caption), c.flags, String(), String(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
  EXPECT_EQ(UnicodeString(localizedText(loc::warning_error)), UnicodeString(u"Error")) << "in English";
  setLocalizationCallback(nullptr);
}

}  // namespace
