// The small shared helpers against the simulated viewer: translations, the yes/no question, shell
// open, the user's name, sizing a control to its text and the special folders.
#include <Forms.hpp>
#include <StdCtrls.hpp>
#include <gdisim.h>
#include <shlobj.h>
#include <vclsim.h>
#include <winuser.h>

#include <memory>

#include "shell/helpers.h"
#include "shell/plugin_base.h"
#include "support/simulated_viewer.h"

namespace {

// Test plugin whose getPluginInfo reports the given product as its name; the module path and file
// name handed to PluginBase are fixed. Only the pointer is stored, so the product must outlive the
// plugin; the tests pass literals or nullptr.
class NamedPlugin : public cpp::PluginBase {
 public:
  explicit NamedPlugin(const char16_t* product) : PluginBase(winsim::fakeModule(u"Z:\\p\\carbonet.dll"), u"carbonet.dll"), product(product) {}
  viewer::PluginInfo* getPluginInfo(viewer::PluginInfo* info) override {
    info->name = product;
    return info;
  }
  const char16_t* product;
};

// Every test here runs as plugin id 4, owned by the simulated main window, with translations
// registered for that id; the expected texts and captions below are built from these strings.
class HelpersTest : public SimulatedViewerTest {
 protected:
  void SetUp() override {
    SimulatedViewerTest::SetUp();
    plugin.pluginId = 4;
    plugin.mainWindow = sim().mainWindow();
    texts(4, "text.Question=Question?\nq.one=Delete %s now?\nq.odd=%d%% of %s, then %s\n");
  }
  NamedPlugin plugin{u"Carbonet"};
};

// A missing key comes back as the key itself; a null key or a null plugin gives an empty string
// without calling the viewer at all.
TEST_F(HelpersTest, TranslateAsksTheViewerWithThePluginId) {
  EXPECT_EQ(translate(&plugin, "q.one"), u"Delete %s now?");
  EXPECT_EQ(translate(&plugin, "no.such.key"), u"no.such.key");  // the viewer answers the key itself
  // Clearing the log first means the emptiness check below counts only the two null-argument
  // calls.
  sim().clearCalls();
  EXPECT_EQ(translate(&plugin, nullptr), u"");
  EXPECT_EQ(translate(nullptr, "q.one"), u"");
  EXPECT_TRUE(calledNames().empty());
  // One lookup is exactly one get_text call, and it carries plugin id 4.
  translate(&plugin, "q.one");
  ASSERT_EQ(sim().calls().size(), 1u);
  EXPECT_EQ(sim().calls()[0].name, "get_text");
  EXPECT_EQ(sim().calls()[0].pluginId, 4);
}

// The prefix is the plugin's name followed by " - "; an empty name, a null name and a null plugin
// all give an empty prefix.
TEST_F(HelpersTest, TitlePrefix) {
  EXPECT_EQ(pluginTitlePrefix(&plugin), u"Carbonet - ");
  NamedPlugin unnamed(u"");
  EXPECT_EQ(pluginTitlePrefix(&unnamed), u"");
  NamedPlugin nullName(nullptr);
  EXPECT_EQ(pluginTitlePrefix(&nullName), u"");
  EXPECT_EQ(pluginTitlePrefix(nullptr), u"");
}

// A null argument is substituted as nothing, hence the double space in "Delete  now?". With
// nothing scripted the simulated box does not answer IDYES, so the result is false. A null key
// still shows a box, with empty text.
TEST_F(HelpersTest, AskYesNoShowsTheQuestionAndAnswersYesOnly) {
  const struct {
    const char* key;
    const char16_t* argument;
    int pressed;  // 0: nothing scripted
    const char16_t* text;
    bool yes;
  } cases[] = {
      {"q.one", u"wall 7", IDYES, u"Delete wall 7 now?", true},
      {"q.one", u"wall 7", IDNO, u"Delete wall 7 now?", false},
      {"q.one", u"wall 7", 0, u"Delete wall 7 now?", false},
      {"q.one", nullptr, IDYES, u"Delete  now?", true},
      // Only the first "%s" takes the argument; no other '%' of a translation is interpreted.
      {"q.odd", u"50%s", IDYES, u"%d%% of 50%s, then %s", true},
      {nullptr, u"x", IDYES, u"", true},
  };
  for (const auto& c : cases) {
    // Resetting per case keeps each iteration's log to its own single box and drops any unused
    // scripted answer.
    winsim::reset();
    if (c.pressed) winsim::pushAnswer("MessageBoxW", {c.pressed, {}});
    EXPECT_EQ(askYesNo(&plugin, c.key, c.argument), c.yes) << c.key;
    auto boxes = shown("MessageBoxW");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, u"Carbonet - Question?");
    EXPECT_EQ(boxes[0].flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(boxes[0].owner, sim().mainWindow());
  }
}

// With no product name, the caption is the translated question alone, with no " - " joiner.
TEST_F(HelpersTest, AskYesNoWithoutAPluginNameHasTheQuestionCaptionAlone) {
  NamedPlugin unnamed(u"");
  unnamed.pluginId = 4;
  askYesNo(&unnamed, "q.one", u"x");
  ASSERT_EQ(shown("MessageBoxW").size(), 1u);
  EXPECT_EQ(shown("MessageBoxW")[0].caption, u"Question?");
}

// shellOpen reports success only when the shell's answer is above 32; for example, a scripted 32
// gives false and 33 gives true. Unscripted, the simulated shell succeeds for the existing file
// and fails for the missing one. A null path is still passed on and is logged as empty text.
TEST_F(HelpersTest, ShellOpenAsksTheShellToOpenThePath) {
  dir.put("report.xlsx", "x");
  const struct {
    std::u16string path;
    bool nullPath;
    int scripted;  // -1: nothing scripted
    bool opened;
  } cases[] = {
      {dir.win("report.xlsx"), false, -1, true},
      {dir.win("missing.xlsx"), false, -1, false},
      {u"", true, -1, false},
      {dir.win("report.xlsx"), false, 32, false},  // the shell's answers up to 32 are errors
      {dir.win("report.xlsx"), false, 33, true},
  };
  HWND owner = sim().mainWindow();
  for (const auto& c : cases) {
    winsim::reset();
    if (c.scripted >= 0) winsim::pushAnswer("ShellExecuteW", {c.scripted, {}});
    EXPECT_EQ(shellOpen(owner, c.nullPath ? nullptr : c.path.c_str()), c.opened) << winsim::utf16ToUtf8(c.path);
    auto log = shown("ShellExecuteW");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, u"open");
    EXPECT_EQ(log[0].text, c.path);
    EXPECT_EQ(log[0].flags, 1);  // SW_SHOWNORMAL
    EXPECT_EQ(log[0].owner, owner);
  }
}

// A name of 999 characters plus its terminating zero fills the 1000-character buffer exactly; one
// more character gives an empty result.
TEST_F(HelpersTest, UserDisplayName) {
  winsim::setUserDisplayName(u"Jana Nov\u00e1kov\u00e1");
  EXPECT_EQ(userDisplayName(), u"Jana Nov\u00e1kov\u00e1");
  winsim::setUserDisplayName(std::u16string(999, u'n'));
  EXPECT_EQ(userDisplayName().Length(), 999);
  winsim::setUserDisplayName(std::u16string(1000, u'n'));  // no room for the terminating zero
  EXPECT_EQ(userDisplayName(), u"");
  winsim::setUserDisplayName(u"");
  EXPECT_EQ(userDisplayName(), u"");
  // Clears the name set here so that later tests are not affected by it.
  winsim::setUserDisplayName(std::nullopt);
}

// Kind 1 maps to the roaming application data folder and kind 2 to the common one; every other
// kind checked (0, 3, -1) falls back to local application data. The inequality check makes sure
// the fallback is not equal by chance. shellFolderPath answers empty for an id the shell does not
// resolve.
TEST_F(HelpersTest, SpecialFolders) {
  // Asks the shell directly, giving reference values to compare against.
  auto folder = [](int csidl) {
    WCHAR buffer[MAX_PATH + 1] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
    return String(buffer);
  };
  const String local = folder(CSIDL_LOCAL_APPDATA);
  EXPECT_EQ(specialFolderPath(1), folder(CSIDL_APPDATA));
  EXPECT_EQ(specialFolderPath(2), folder(CSIDL_COMMON_APPDATA));
  for (int kind : {0, 3, -1}) EXPECT_EQ(specialFolderPath(kind), local) << kind;
  EXPECT_NE(folder(CSIDL_APPDATA), local);
  EXPECT_EQ(shellFolderPath(CSIDL_LOCAL_APPDATA), local);
  EXPECT_EQ(shellFolderPath(0x7777), u"");
}

// Fixed-metric fonts: a font of height h measures h per line and (h + 1) / 2 per character, one
// more when bold.
class FitControlToText : public ::testing::Test {
 protected:
  // Fixed metrics are turned on before any font is created; the box needs the form as its parent
  // before the form's surface is made.
  void SetUp() override {
    gdisim::setFixedMetricFonts(true);
    form = std::make_unique<TForm>(nullptr);
    box = new TCheckBox(form.get());
    box->Parent = form.get();
    form->surfaceDC();  // the form's surface exists from here on
  }
  // The form goes first, then the VCL simulation is reset, and the real metrics come back last.
  void TearDown() override {
    form.reset();
    vclsim::reset();
    gdisim::setFixedMetricFonts(false);
  }
  std::unique_ptr<TForm> form;
  TCheckBox* box = nullptr;
};

// Worked example for the first case: height -16 gives (16 + 1) / 2 = 8 pixels per character, so 12
// characters measure 96; the width is 96 + the old height 20 + 30 = 146, and the new height is 16
// + 2 = 18. Bold adds one, giving 9 per character. The width uses the height from before the fit,
// not the one after.
TEST_F(FitControlToText, WidthIsTextWidthPlusHeightPlus30AndHeightTextHeightPlus2) {
  struct Case {
    const char16_t* text;
    int fontHeight;
    bool bold;
    int height;  // before
    int width, heightAfter;
  } cases[] = {
      {u"Twelve chars", -16, false, 20, 12 * 8 + 20 + 30, 18},  // 96 x 16
      {u"Eleven char", -16, true, 20, 11 * 9 + 20 + 30, 18},    // 99 x 16
      {u"abc", -13, false, 40, 3 * 7 + 40 + 30, 15},
      {u"", -10, false, 17, 0 + 17 + 30, 12},
  };
  // Baselines taken once: every case must return the simulator to these counts.
  const std::size_t dcs = gdisim::liveDCs(), objects = gdisim::liveObjects();
  for (const Case& c : cases) {
    // Resets the height in every case, because the width formula reads the height from before the
    // fit.
    box->SetBounds(5, 5, 300, c.height);
    box->Caption = c.text;
    box->Font->Height = c.fontHeight;
    box->Font->Style = c.bold ? TFontStyles{fsBold} : TFontStyles();
    fitControlToText(box);
    EXPECT_EQ(box->Width, c.width) << winsim::utf16ToUtf8(c.text);
    EXPECT_EQ(box->Height, c.heightAfter) << winsim::utf16ToUtf8(c.text);
    EXPECT_EQ(gdisim::liveDCs(), dcs) << "the device context is released";
    EXPECT_EQ(gdisim::liveObjects(), objects) << "the canvas's font goes with it";
  }
}

// A caption sized within its bounds; one that the most cannot hold ends in an ellipsis and shows
// whole as its hint, and comes back whole once there is room. Characters are 8 pixels here.
TEST_F(FitControlToText, CaptionWidthsKeepWithinTheirBoundsAndEndCutCaptionsInAnEllipsis) {
  // Padding is 20 on top of the text width. "OK" measures 16 + 20 = 36, so it is raised to the
  // least width, 80. Forty characters measure 320 + 20 = 340, which is over 200. Twenty-one
  // characters plus the ellipsis measure 176 + 20 = 196; one more character would be 204, so the
  // caption is cut there.
  box->Font->Height = -16;
  const std::u16string forty(40, u'x');
  struct Case {
    std::u16string caption;
    int most, width;
    std::u16string shown;
  } cases[] = {
      {u"OK", 300, 80, u"OK"},
      {u"Cancel cancel cancel", 300, 180, u"Cancel cancel cancel"},
      {forty, 200, 200, std::u16string(21, u'x') + u"\u2026"},
      // The same control again, with room: the whole caption is back.
      {forty, 400, 340, forty},
  };
  for (const Case& c : cases) {
    // Sets the caption except in the last case, where the box still shows the cut text. That case
    // therefore proves the whole caption is recovered from the hint.
    if (c.caption != forty || !box->Caption.get().Pos(u"\u2026")) box->Caption = String(c.caption);
    EXPECT_EQ(fitCaptionWidth(box, 20, 80, c.most), c.width) << winsim::utf16ToUtf8(c.caption.c_str());
    EXPECT_EQ(box->Width, c.width);
    EXPECT_EQ(String(box->Caption).str(), c.shown);
    // Whenever a caption is cut, the whole caption is put in the hint and the hint is turned on.
    if (c.shown != c.caption) {
      EXPECT_EQ(String(box->Hint).str(), c.caption) << "the hint holds the caption whole";
      EXPECT_TRUE(box->ShowHint);
    }
  }
}

// A null control is returned from without taking any device context.
TEST_F(FitControlToText, ANullControlIsLeftAlone) {
  const std::size_t dcs = gdisim::liveDCs();
  fitControlToText(nullptr);
  EXPECT_EQ(gdisim::liveDCs(), dcs);
}

}  // namespace
