// The plug-in base: folders from the module's file, language loading, texts, model ids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <shlobj.h>
#include <winsim.h>

#include "fake_viewer.h"
#include "shell/plugin_base.h"

namespace {

// Converts to a UTF-8 std::string, so both sides of each comparison below are plain strings that
// gtest can print when a check fails.
std::string utf8(const String& s) { return s.toUtf8(); }

class PluginBaseTest : public ::testing::Test {
 protected:
  // The host functions are bound before the fake is reset, and the profile folder is named by the
  // process id so each test process gets its own; TearDown deletes it.
  void SetUp() override {
    bind_host_functions();
    fake::reset();
    profile_ = std::filesystem::temp_directory_path() / ("shell-base-" + std::to_string(::getpid()));
    winsim::setProfileDir(profile_.string());
  }
  void TearDown() override { std::filesystem::remove_all(profile_); }

  // The buffer starts zeroed, so if the call fails (which the EXPECT reports) the result is an
  // empty String.
  static String folder(int csidl) {
    WCHAR buffer[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer), S_OK);
    return String(buffer);
  }

  fake::Viewer& host = fake::host();
  std::filesystem::path profile_;
};

TEST_F(PluginBaseTest, FoldersFollowTheModuleFile) {
  constexpr bool wide = sizeof(void*) == 8;
  struct Case {
    const char16_t* module;
    const char16_t* pluginFolder;
    const char16_t* moduleName;
    const char16_t* dataFolderName;
  } cases[] = {
      {u"C:\\x\\carbonet.dll", u"C:\\x\\carbonet_data\\", u"carbonet", u"carbonet_data"},
      {u"D:\\p_x64\\carbonet.dll", wide ? u"D:\\p\\carbonet_data\\" : u"D:\\p_x64\\carbonet_data\\", u"carbonet",
       u"carbonet_data"},
      {u"D:\\a_x64\\b_x64\\carbonet.dll", wide ? u"D:\\a_x64\\b\\carbonet_data\\" : u"D:\\a_x64\\b_x64\\carbonet_data\\",
       u"carbonet", u"carbonet_data"},
      {u"D:\\p_x64\\sub\\carbonet.dll", wide ? u"D:\\p\\carbonet_data\\" : u"D:\\p_x64\\sub\\carbonet_data\\",
       u"carbonet", u"carbonet_data"},
      {u"D:\\p\\carbonet_x64.dll", u"D:\\p\\carbonet_x64_data\\", u"carbonet_x64", u"carbonet_x64_data"},
      {u"C:\\x\\a.b.dll", u"C:\\x\\a.b_data\\", u"a.b", u"a.b_data"},
      {u"C:\\x.y\\plug", u"C:\\x.y\\plug_data\\", u"plug", u"plug_data"},
      {u"carbonet.dll", u"carbonet.dll\\carbonet_data\\", u"carbonet", u"carbonet_data"},
  };
  // Both app-data roots come from the simulated shell, which serves the folders under the profile
  // set in SetUp.
  const String local = folder(CSIDL_LOCAL_APPDATA), common = folder(CSIDL_COMMON_APPDATA);
  for (const Case& c : cases) {
    // The second argument becomes base.name (see TextsComeFromTheViewer...); the folders come only
    // from the module's path.
    cpp::PluginBase base(winsim::fakeModule(c.module), u"carbonet.dll");
    SCOPED_TRACE(utf8(c.module));
    EXPECT_EQ(utf8(base.pluginFolder), utf8(c.pluginFolder));
    EXPECT_EQ(utf8(base.dataFolderName()), utf8(c.dataFolderName));
    EXPECT_EQ(utf8(base.userDataFolder), utf8(local + u"\\Lumora\\plugins\\" + c.moduleName + u"\\"));
    EXPECT_EQ(utf8(base.commonDataFolder), utf8(common + u"\\Lumora\\plugins\\" + c.moduleName + u"\\"));
    EXPECT_EQ(utf8(base.pluginFilePath(u"lang.en")), utf8(String(c.pluginFolder) + u"lang.en"));
  }
  EXPECT_TRUE(host.log.empty()) << "the constructor calls no viewer function";
}

// Both helpers split at the last backslash; a path with no backslash gives the whole string to
// each.
TEST_F(PluginBaseTest, FolderHelpersSplitAtTheLastBackslash) {
  HMODULE m = winsim::fakeModule(u"C:\\a\\b\\c.dll");
  EXPECT_EQ(utf8(cpp::moduleDirectory(m)), "C:\\a\\b");
  EXPECT_EQ(utf8(cpp::moduleFileName(m)), "c.dll");
  HMODULE bare = winsim::fakeModule(u"c.dll");
  EXPECT_EQ(utf8(cpp::moduleDirectory(bare)), "c.dll");
  EXPECT_EQ(utf8(cpp::moduleFileName(bare)), "c.dll");
  EXPECT_EQ(utf8(cpp::appDataFolder(true)), utf8(folder(CSIDL_LOCAL_APPDATA)));
  EXPECT_EQ(utf8(cpp::appDataFolder(false)), utf8(folder(CSIDL_COMMON_APPDATA)));
  EXPECT_NE(cpp::appDataFolder(true), cpp::appDataFolder(false));
}

// answers are the fake's results for successive load_texts calls. When the viewer's language file
// fails, lang.en is tried once, even if the language is already en. A null language gives an empty
// suffix, "lang.".
TEST_F(PluginBaseTest, LoadKeepsIdAndWindowAndLoadsTheViewersLanguage) {
  struct Case {
    const char16_t* language;
    bool null;
    std::deque<bool> answers;
    std::vector<std::string> loaded;
  } cases[] = {
      {u"cs", false, {true}, {"lang.cs"}},
      {u"cs", false, {false, true}, {"lang.cs", "lang.en"}},
      {u"cs", false, {false, false}, {"lang.cs", "lang.en"}},
      {u"en", false, {false, false}, {"lang.en", "lang.en"}},
      {u"", true, {true}, {"lang."}},
  };
  for (const Case& c : cases) {
    fake::reset();
    host.language = c.language;
    host.languageIsNull = c.null;
    host.loadTextsAnswers = c.answers;
    cpp::PluginBase base(winsim::fakeModule(u"C:\\x\\carbonet.dll"), u"carbonet.dll");
    // The window value is only stored and compared, so any pointer value works.
    HWND window = reinterpret_cast<HWND>(0x1234);
    base.onPluginLoad(7, 1, window);
    EXPECT_EQ(base.pluginId, 7);
    EXPECT_EQ(base.mainWindow, window);
    // get_language always comes first; each load_texts names the full path inside carbonet_data.
    std::vector<std::string> expected{"get_language 7"};
    for (const std::string& file : c.loaded) expected.push_back("load_texts 7 C:\\x\\carbonet_data\\" + file);
    EXPECT_EQ(host.log, expected);
  }
}

// Before onPluginLoad, pluginId and mainWindow are zero. A null key returns an empty String
// without asking the viewer; any other key gets the fake's "T:" + key.
TEST_F(PluginBaseTest, TextsComeFromTheViewerAndANullKeyAsksNothing) {
  cpp::PluginBase base(winsim::fakeModule(u"C:\\x\\carbonet.dll"), u"carbonet.dll");
  EXPECT_EQ(base.pluginId, 0);
  EXPECT_EQ(base.mainWindow, nullptr);
  base.pluginId = 7;
  EXPECT_EQ(base.getText(nullptr), String());
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(utf8(base.getText("btn_import")), "T:btn_import");
  EXPECT_EQ(host.log, std::vector<std::string>{"get_text 7 btn_import"});
  EXPECT_EQ(utf8(base.name), "carbonet.dll");
}

// onModelLoad asks for the two ids in this order; the fake answers 1001 and then 1002.
TEST_F(PluginBaseTest, ModelLoadKeepsTheWholeModelAndSelectionIds) {
  cpp::PluginBase base(winsim::fakeModule(u"C:\\x\\carbonet.dll"), u"carbonet.dll");
  base.pluginId = 7;
  EXPECT_EQ(base.allObjectsId, 0u);
  base.onModelLoad();
  EXPECT_EQ(base.allObjectsId, 1001u);
  EXPECT_EQ(base.selectedId, 1002u);
  EXPECT_EQ(host.log, (std::vector<std::string>{"get_all_objects_id 7", "get_selected_id 7"}));
}

}  // namespace
