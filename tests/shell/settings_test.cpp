/*
 * Runs the settings object against a profile folder in a temporary directory and compares the file
 * it leaves with exact text. Each run opens a Settings at its file path, applies a change and
 * frees it, and only then is the file read, so a test checks what one run wrote. Values equal to
 * their declared defaults are left out, the window placements are always written, and reopening
 * must read every written value back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/settings.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every expected file starts with this declaration exactly, two spaces included, and then an empty
// line before the root element.
const std::string kDeclaration = "<?xml version=\"1.0\"  encoding=\"none\"?>\n";
// The placements property is written even with no items, so it stands in every expected file,
// ahead of any other option.
const std::string kEmptyGeometry =
    "   <Property Name=\"windowsGeometry\" Type=\"14\">\n"
    "      <Items>\n"
    "      </Items>\n"
    "   </Property>\n";

class SettingsFile : public ::testing::Test {
 protected:
  // Settings::filePath resolves under this folder for the whole test, so the file and its folders
  // are made inside the temporary directory.
  void SetUp() override { winsim::setProfileDir(dir.host("profile")); }
  // savedProfile is read when the fixture is built, before SetUp changes the profile, so this puts
  // back whatever folder was set before the test.
  void TearDown() override { winsim::setProfileDir(savedProfile); }
  // Each call builds a new Settings that reads the file as it stands now; the TObjectFree deleter
  // frees it when the pointer goes.
  std::unique_ptr<Settings, TObjectFree> open() {
    return std::unique_ptr<Settings, TObjectFree>(Construct<Settings>(Settings::filePath()));
  }
  // The file after one run that made the change.
  template <class Change>
  std::string run(Change change) {
    {
      // The object is freed at the end of this block, before the file is read; the expected texts
      // rely on its having been written by then.
      auto s = open();
      change(*s);
    }
    return dir.get(hostFile());
  }
  // The file's path relative to the temporary directory: the host path with the directory's own
  // path and the separator after it cut off, the form dir.get and fs::remove take.
  std::string hostFile() const { return winsim::toHostPath(Settings::filePath().str()).substr(dir.path().string().size() + 1); }

  std::string savedProfile = winsim::profileDir();
  TempDir dir{"settings"};
};

TEST_F(SettingsFile, LivesUnderTheLocalApplicationDataFolder) {
  std::string host = winsim::toHostPath(Settings::filePath().str());
  EXPECT_EQ(host, dir.host("profile") + "/AppData/Local/Melvex/Repots/settings.xml");
  // Building the fixture makes none of these folders; the run below creates them along with the
  // file.
  EXPECT_FALSE(fs::exists(dir.host("profile") + "/AppData/Local/Melvex"));
  EXPECT_EQ(run([](Settings&) {}), kDeclaration + "\n<Object>\n" + kEmptyGeometry + "</Object>");
  EXPECT_TRUE(fs::is_regular_file(host));
}

TEST_F(SettingsFile, FirstRunHasTheInitialValues) {
  auto s = open();
  // No file exists yet, so these are the values a Settings starts with; expandLevel 8 and
  // previewAddColumnCount true are also the defaults the next test expects to be left out.
  EXPECT_EQ(s->expandLevel, 8);
  EXPECT_EQ(s->previewViewType, View::Oblique);
  EXPECT_EQ(s->previewTheme, Theme::Green);
  EXPECT_EQ(s->propertyWindowSortColumn, 1);
  EXPECT_TRUE(s->filterHighlightResults);
  EXPECT_FALSE(s->filterCaseSensitive);
  EXPECT_TRUE(s->previewAddColumnCount);
  EXPECT_TRUE(s->previewUseThemeColors);
  EXPECT_EQ(s->windowsGeometry->Count, 0);
  EXPECT_EQ(s->customColors->Count, 0);
}

// A value equal to its declared default is left out and comes back as that default.
TEST_F(SettingsFile, DefaultsAreLeftOutAndReadBack) {
  // Plain function pointers keep the table a simple aggregate; check tells whether a fresh open
  // reads the value back.
  struct Case {
    const char* what;
    void (*change)(Settings&);
    const char* line;  // null: nothing but the placements is written
    bool (*check)(const Settings&);
  } cases[] = {
      {"expandLevel 8", [](Settings& s) { s.expandLevel = 8; }, nullptr, [](const Settings& s) { return s.expandLevel == 8; }},
      {"filterHighlightResults true", [](Settings& s) { s.filterHighlightResults = true; }, nullptr,
       [](const Settings& s) { return s.filterHighlightResults; }},
      {"previewAddColumnCount false", [](Settings& s) { s.previewAddColumnCount = false; },
       "   <Property Name=\"previewAddColumnCount\" Type=\"8\">0</Property>\n",
       [](const Settings& s) { return !s.previewAddColumnCount; }},
      {"previewAddColumnCount true", [](Settings& s) { s.previewAddColumnCount = true; }, nullptr,
       [](const Settings& s) { return s.previewAddColumnCount; }},
      {"previewViewType Current", [](Settings& s) { s.previewViewType = View::Current; },
       "   <Property Name=\"previewViewType\" Type=\"7\">Current</Property>\n",
       [](const Settings& s) { return s.previewViewType == View::Current; }},
      {"expandLevel 200", [](Settings& s) { s.expandLevel = 200; },
       "   <Property Name=\"expandLevel\" Type=\"3\">200</Property>\n", [](const Settings& s) { return s.expandLevel == 200; }},
  };
  for (const Case& c : cases) {
    // Setting a field to its initial value, as expandLevel 8 does, leaves the same file as a run
    // that changes nothing.
    std::string file = run([&](Settings& s) { c.change(s); });
    EXPECT_EQ(file, kDeclaration + "\n<Object>\n" + kEmptyGeometry + (c.line ? c.line : "") + "</Object>") << c.what;
    // This builds a second Settings from the file just written, and the temporary is freed at the
    // end of the statement.
    EXPECT_TRUE(c.check(*open())) << c.what;
    // Removing the file makes the next case start from the initial values, so an earlier case's
    // value does not reach its expected text.
    fs::remove(dir.path() / hostFile());
  }
}

TEST_F(SettingsFile, EveryOptionIsWrittenInDeclaredOrderAndReadsBack) {
  std::string file = run([](Settings& s) {
    // Add returns a base item pointer; the cast reaches the placement's own fields.
    auto* a = static_cast<MX_window_config*>(s.windowsGeometry->Add());
    a->Id = "dlgColumns";
    a->Left = 10;
    a->Top = 20;
    a->Width = 300;
    // Width 300 and Height 40000 are written below with different Type codes, as expandLevel is at
    // 3 here and at 200 in the test above: the code written follows the value, not only the field.
    a->Height = 40000;
    a->WindowState = wsMaximized;
    // The ampersand and quotes are written as &amp; and &quot; and come back as the raw text.
    a->Data = "w=1&h=\"2\"";
    // An item with only an Id: its unset sides are written as -2147483648 and read back as
    // MX_window_config::notSet, while WindowState and Data are left out and WindowState reads back
    // as wsNormal.
    static_cast<MX_window_config*>(s.windowsGeometry->Add())->Id = "dlgEmpty";
    s.filterCaseSensitive = true;
    s.filterWholeWords = true;
    s.filterHighlightResults = false;
    s.usePropertySets = false;
    s.showAvailableProperties = true;
    s.panelOptionsVisible = false;
    s.singleLine = false;
    s.singleLineProperty = false;
    s.autoSelect = true;
    s.expandLevel = 3;
    s.propertyWindowSortColumn = 0;
    s.propertyWindowSortAscending = false;
    // The colour list is written as customColors.Strings, one nested property per string, in the
    // order added.
    s.customColors->Add(u"ColorA=FFFFFF");
    s.customColors->Add(u"ColorB=00FF00");
    s.previewDistinct = true;
    s.previewAddColumnCount = false;
    s.previewExtraSpacing = true;
    s.previewSummaryOnTop = false;
    s.previewTheme = Theme::Teal;
    s.previewAddView = true;
    s.previewViewType = View::Facades;
    s.previewViewsOnSeparateSheet = true;
    s.previewUseUserColors = false;
    s.previewUseThemeColors = false;
  });
  // The whole text is compared, so the order of the properties, three spaces of indent per level
  // and the closing tag without a trailing newline are all fixed here.
  EXPECT_EQ(file, kDeclaration +
                      "\n<Object>\n"
                      "   <Property Name=\"windowsGeometry\" Type=\"14\">\n"
                      "      <Items>\n"
                      "         <Item>\n"
                      "            <Property Name=\"Id\" Type=\"6\">dlgColumns</Property>\n"
                      "            <Property Name=\"Left\" Type=\"2\">10</Property>\n"
                      "            <Property Name=\"Top\" Type=\"2\">20</Property>\n"
                      "            <Property Name=\"Width\" Type=\"3\">300</Property>\n"
                      "            <Property Name=\"Height\" Type=\"4\">40000</Property>\n"
                      "            <Property Name=\"WindowState\" Type=\"7\">wsMaximized</Property>\n"
                      "            <Property Name=\"Data\" Type=\"6\">w=1&amp;h=&quot;2&quot;</Property>\n"
                      "         </Item>\n"
                      "         <Item>\n"
                      "            <Property Name=\"Id\" Type=\"6\">dlgEmpty</Property>\n"
                      "            <Property Name=\"Left\" Type=\"4\">-2147483648</Property>\n"
                      "            <Property Name=\"Top\" Type=\"4\">-2147483648</Property>\n"
                      "            <Property Name=\"Width\" Type=\"4\">-2147483648</Property>\n"
                      "            <Property Name=\"Height\" Type=\"4\">-2147483648</Property>\n"
                      "         </Item>\n"
                      "      </Items>\n"
                      "   </Property>\n"
                      "   <Property Name=\"filterCaseSensitive\" Type=\"9\">1</Property>\n"
                      "   <Property Name=\"filterWholeWords\" Type=\"9\">1</Property>\n"
                      "   <Property Name=\"filterHighlightResults\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"usePropertySets\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"showAvailableProperties\" Type=\"9\">1</Property>\n"
                      "   <Property Name=\"panelOptionsVisible\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"singleLine\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"singleLineProperty\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"autoSelect\" Type=\"9\">1</Property>\n"
                      "   <Property Name=\"expandLevel\" Type=\"2\">3</Property>\n"
                      "   <Property Name=\"propertyWindowSortColumn\" Type=\"2\">0</Property>\n"
                      "   <Property Name=\"propertyWindowSortAscending\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"customColors.Strings\" Type=\"1\">\n"
                      "      <Property Type=\"6\">ColorA=FFFFFF</Property>\n"
                      "      <Property Type=\"6\">ColorB=00FF00</Property>\n"
                      "   </Property>\n"
                      "   <Property Name=\"previewDistinct\" Type=\"9\">1</Property>\n"
                      "   <Property Name=\"previewAddColumnCount\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"previewExtraSpacing\" Type=\"9\">1</Property>\n"
                      "   <Property Name=\"previewSummaryOnTop\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"previewTheme\" Type=\"7\">Teal</Property>\n"
                      "   <Property Name=\"previewAddView\" Type=\"9\">1</Property>\n"
                      "   <Property Name=\"previewViewType\" Type=\"7\">Facades</Property>\n"
                      "   <Property Name=\"previewViewsOnSeparateSheet\" Type=\"9\">1</Property>\n"
                      "   <Property Name=\"previewUseUserColors\" Type=\"8\">0</Property>\n"
                      "   <Property Name=\"previewUseThemeColors\" Type=\"8\">0</Property>\n"
                      "</Object>");

  auto s = open();
  ASSERT_EQ(s->windowsGeometry->Count, 2);
  // Placements are looked up by Id, so these checks do not rest on the order the items come back
  // in.
  MX_window_config* a = findWindowConfig(s->windowsGeometry, "dlgColumns");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Left, 10);
  EXPECT_EQ(a->Top, 20);
  EXPECT_EQ(a->Width, 300);
  EXPECT_EQ(a->Height, 40000);
  EXPECT_EQ(a->WindowState, wsMaximized);
  EXPECT_EQ(a->Data.str(), "w=1&h=\"2\"");
  MX_window_config* b = findWindowConfig(s->windowsGeometry, "dlgEmpty");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Left, MX_window_config::notSet);
  EXPECT_EQ(b->WindowState, wsNormal);
  EXPECT_TRUE(s->filterCaseSensitive);
  EXPECT_TRUE(s->filterWholeWords);
  EXPECT_FALSE(s->filterHighlightResults);
  EXPECT_FALSE(s->usePropertySets);
  EXPECT_TRUE(s->showAvailableProperties);
  EXPECT_FALSE(s->panelOptionsVisible);
  EXPECT_FALSE(s->singleLine);
  EXPECT_FALSE(s->singleLineProperty);
  EXPECT_TRUE(s->autoSelect);
  EXPECT_EQ(s->expandLevel, 3);
  EXPECT_EQ(s->propertyWindowSortColumn, 0);
  EXPECT_FALSE(s->propertyWindowSortAscending);
  ASSERT_EQ(s->customColors->Count, 2);
  EXPECT_EQ(s->customColors->Strings[1](), u"ColorB=00FF00");
  EXPECT_TRUE(s->previewDistinct);
  EXPECT_FALSE(s->previewAddColumnCount);
  EXPECT_TRUE(s->previewExtraSpacing);
  EXPECT_FALSE(s->previewSummaryOnTop);
  EXPECT_EQ(s->previewTheme, Theme::Teal);
  EXPECT_TRUE(s->previewAddView);
  EXPECT_EQ(s->previewViewType, View::Facades);
  EXPECT_TRUE(s->previewViewsOnSeparateSheet);
  EXPECT_FALSE(s->previewUseUserColors);
  EXPECT_FALSE(s->previewUseThemeColors);
}

TEST_F(SettingsFile, GeometrySetterCopiesTheItems) {
  auto s = open();
  MX_windows_config other;
  static_cast<MX_window_config*>(other.Add())->Id = "a";
  // Assigning a pointer copies the items into the settings' own collection; other is declared
  // after s and so destroyed before it, so s must not keep a pointer into it.
  s->windowsGeometry = &other;
  ASSERT_EQ(s->windowsGeometry->Count, 1);
  EXPECT_NE(s->windowsGeometry.get(), &other);
  // The items are new objects too, not one item shared between both collections.
  EXPECT_NE(s->windowsGeometry->item(0), other.item(0));
  EXPECT_EQ(s->windowsGeometry->item(0)->Id.str(), "a");
}

}  // namespace
