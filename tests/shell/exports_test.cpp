// The built plug-in library, loaded as the viewer loads it, against the fake viewer of this
// program: its entry points, the callbacks it registers and what they forward.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <winsim.h>

#include "fake_viewer.h"
#include "shell/viewer_records.h"

namespace {

// Signatures of the entry points looked up by name; reinterpret_cast in entry does not check them,
// so each typedef has to match the exported function.
typedef BOOL(WINAPI* GetApiVersion)(const std::int32_t*, std::int32_t*);
typedef viewer::PluginInfo*(WINAPI* GetPluginInfo)(viewer::PluginInfo*);
typedef void(WINAPI* OnPluginLoad)(int, BYTE, HWND);
typedef void(WINAPI* NoArguments)();
typedef int(WINAPI* OnDragEnter)(std::intptr_t, int, int);
typedef int(WINAPI* OnDragOver)(int, int, int);
typedef int(WINAPI* OnDrop)(std::intptr_t, int, int, int);
typedef bool(WINAPI* OnModelLoadV2)(BYTE);

// Registration names in the order load is expected to make them; the load test appends " 7" to
// each to form the first fifteen log lines.
const std::vector<std::string> kEvents{
    "on_measure_change",   "on_model_clear",         "on_main_form_close", "on_selection_change",
    "on_hover",            "on_draw",                "on_draw_object_click", "on_context_menu",
    "on_gallery_item_context_menu", "on_tab_change", "on_tab_sheet_placement", "on_tab_sheet_change",
    "on_plugin_message",   "on_property_change",     "on_object_list_changed"};

// The library is opened once for the suite; fake::reset runs before dlopen so anything the
// library's attach code calls on the fake lands in attachLog_, and again before each test so each
// test starts with an empty log and default answers.
class Exports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fake::reset();
    library_ = dlopen(CARBONET_PLUGIN_DIR "/carbonet.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << dlerror();
    // Copied here because SetUp resets the fake's log before every test.
    attachLog_ = fake::host().log;
  }
  static void TearDownTestSuite() {
    // library_ stays null when dlopen failed, so it is closed only when it was opened.
    if (library_) dlclose(library_);
  }
  void SetUp() override {
    ASSERT_NE(library_, nullptr);
    fake::reset();
  }
  template <class F>
  static F entry(const char* name) {
    // A missing name records a failure and the caller gets a null pointer of type F.
    void* p = dlsym(library_, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<F>(p);
  }
  void load(int id = 7) {
    // The id shows as the first argument of every logged call; the window handle only needs to be
    // non-null.
    entry<OnPluginLoad>("on_plugin_load")(id, 0, reinterpret_cast<HWND>(0x99));
  }

  static void* library_;
  static std::vector<std::string> attachLog_;
  fake::Viewer& host = fake::host();
};

void* Exports::library_ = nullptr;
std::vector<std::string> Exports::attachLog_;

TEST_F(Exports, AttachCallsNoViewerFunctionAndExportsOnlyTheEntryPoints) {
  // dlopen ran the attach code right after a reset, so an empty attachLog_ means it called no
  // viewer function; the second list holds internal names, including a mangled
  // PluginBase::getText, that dlsym must not find.
  EXPECT_TRUE(attachLog_.empty());
  for (const char* name : {"get_api_verion", "get_plugin_info", "on_plugin_load", "on_plugin_unload",
                           "on_gui_colors_change", "on_drag_enter", "on_drag_over", "on_drop", "on_model_load_v2",
                           "on_model_save_v2", "free_plugin", "DllMain"})
    EXPECT_NE(dlsym(library_, name), nullptr) << name;
  for (const char* name : {"bind_host_functions", "pluginInstance", "_ZN3cpp10PluginBase7getTextEPKc"})
    EXPECT_EQ(dlsym(library_, name), nullptr) << name;
}

TEST_F(Exports, ApiVersionIsWrittenForEveryViewerPair) {
  auto getApiVersion = entry<GetApiVersion>("get_api_verion");
  // The answer is 5, 49 whatever pair the viewer offers, even 4, 0 or a negative major, and asking
  // calls nothing on the viewer.
  for (auto pair : {std::array<std::int32_t, 2>{5, 49}, std::array<std::int32_t, 2>{4, 0},
                    std::array<std::int32_t, 2>{-1, 99}}) {
    std::int32_t out[2] = {0, 0};
    EXPECT_NE(getApiVersion(pair.data(), out), 0);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 49);
  }
  EXPECT_TRUE(host.log.empty());
}

TEST_F(Exports, PluginInfoNamesTheProductAndTheDataFolderBesideTheLibrary) {
  // Zeroed first, so every field read below was written by get_plugin_info.
  viewer::PluginInfo info{};
  EXPECT_EQ(entry<GetPluginInfo>("get_plugin_info")(&info), &info);
  EXPECT_EQ(std::u16string(info.name), u"Carbonet");
  EXPECT_EQ(std::u16string(info.description), u"");
  EXPECT_NE(std::u16string(info.author), u"");
  EXPECT_NE(std::u16string(info.web), u"");
  EXPECT_NE(std::u16string(info.email), u"");
  // Both builds find the one data folder: the 64-bit library lies in carbonet_x64/.
  std::u16string folder = info.folder;
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), u'\\');
  namespace fs = std::filesystem;
  // winsim maps the Windows-style folder to a host path for comparison with the build's data
  // folder; since it ends in a backslash, file names are appended directly.
  EXPECT_EQ(fs::weakly_canonical(winsim::toHostPath(folder)),
            fs::weakly_canonical(CARBONET_BINARY_DIR "/plugins/carbonet/carbonet_data"));
  EXPECT_TRUE(fs::exists(winsim::toHostPath(folder + u"lang.en")));
  EXPECT_TRUE(fs::exists(winsim::toHostPath(folder + u"import_32.png")));
}

TEST_F(Exports, LoadRegistersFifteenEventsThenLoadsThenRegistersModelLoadAndSave) {
  host.language = u"de";
  // The first load_texts answers false, so the plug-in is expected to try lang.de and then
  // lang.en.
  host.loadTextsAnswers = {false, true};
  load();
  // Twenty lines in all: fifteen registrations, the language query, two text loads, then the two
  // project registrations.
  std::vector<std::string> expected;
  for (const std::string& e : kEvents) expected.push_back(e + " 7");
  expected.push_back("get_language 7");
  expected.push_back("load_texts 7");
  expected.push_back("load_texts 7");
  expected.push_back("on_model_load 7");
  expected.push_back("on_save_lmf 7");
  // The events first, the language next; the plug-in object's own load in between; the project
  // events last.
  std::vector<std::string> lines = host.log;
  ASSERT_GE(lines.size(), expected.size());
  // load_texts lines carry a path; cutting at the first space from index 11 keeps "load_texts 7",
  // for example "load_texts 7 C:\..." becomes "load_texts 7".
  for (std::string& line : lines)
    if (line.rfind("load_texts", 0) == 0) line = line.substr(0, line.find(' ', 11));
  // The first 18 lines must match in order and the last 2 must be the project registrations; the
  // loop checks these two do not appear earlier, among the lines of the plug-in object's own load.
  std::vector<std::string> head(lines.begin(), lines.begin() + 18), tail(lines.end() - 2, lines.end());
  EXPECT_EQ(head, std::vector<std::string>(expected.begin(), expected.begin() + 18));
  EXPECT_EQ(tail, std::vector<std::string>(expected.end() - 2, expected.end()));
  for (std::size_t i = 18; i + 2 < lines.size(); ++i)
    EXPECT_TRUE(lines[i] != "on_model_load 7" && lines[i] != "on_save_lmf 7") << lines[i];
  // host.log still holds the uncut lines, where entries 16 and 17 are the two load_texts calls
  // with their paths.
  EXPECT_NE(host.log[16].find("\\carbonet_data\\lang.de"), std::string::npos) << host.log[16];
  EXPECT_NE(host.log[17].find("\\carbonet_data\\lang.en"), std::string::npos) << host.log[17];
  for (const char* e : {"on_measure_change", "on_model_load", "on_save_lmf"}) EXPECT_NE(host.callback(e), nullptr);
  EXPECT_NE(host.placementCallback, nullptr);
  EXPECT_NE(host.sheetCallback, nullptr);
  EXPECT_NE(host.messageCallback, nullptr);
}

TEST_F(Exports, CallbacksAskTheViewerWhatTheyForward) {
  load();
  struct Case {
    const char* registration;
    std::vector<std::string> calls;
  } cases[] = {
      {"on_draw_object_click", {"get_draw_object_id 7"}},
      {"on_gallery_item_context_menu", {"clicked_button 7"}},
      {"on_model_load", {"get_all_objects_id 7", "get_selected_id 7"}},
      {"on_measure_change", {}},
      {"on_selection_change", {}},
      {"on_context_menu", {}},
      {"on_save_lmf", {}},
  };
  // The log is cleared before each callback, so its lines are exactly the viewer functions that
  // callback asked for; an empty list means it forwards without asking anything.
  for (const Case& c : cases) {
    host.log.clear();
    host.callback(c.registration)();
    EXPECT_EQ(host.log, c.calls) << c.registration;
  }
  host.log.clear();
  // The placement, sheet and message callbacks call nothing on the viewer; the message callback
  // answers true both for another library's name with a message and for a null message.
  viewer::TabSheetPlacement placement{3, nullptr, 100, 50};
  viewer::TabSheet sheet{3};
  viewer::PluginMessage message{};
  host.placementCallback(&placement);
  host.sheetCallback(&sheet);
  EXPECT_TRUE(host.messageCallback(u"edivo.dll", &message));
  EXPECT_TRUE(host.messageCallback(u"other.dll", nullptr));
  EXPECT_TRUE(host.log.empty());
}

TEST_F(Exports, ExportsThatTheBaseAnswersWithZero) {
  load();
  host.log.clear();
  // The drag and drop exports answer 0 and, together with model save and free, make no viewer
  // call.
  EXPECT_EQ(entry<OnDragEnter>("on_drag_enter")(123, 4, 5), 0);
  EXPECT_EQ(entry<OnDragOver>("on_drag_over")(1, 2, 3), 0);
  EXPECT_EQ(entry<OnDrop>("on_drop")(123, 1, 2, 3), 0);
  entry<NoArguments>("on_model_save_v2")();
  entry<NoArguments>("free_plugin")();
  EXPECT_TRUE(host.log.empty());
  // Without a report window the model load answers false.
  EXPECT_FALSE(entry<OnModelLoadV2>("on_model_load_v2")(1));
  entry<NoArguments>("on_plugin_unload")();
}

TEST_F(Exports, AFaultInsideACallbackIsShownAndDoesNotLeaveThePlugin) {
  load();
  host.log.clear();
  // The exception from clicked_button is expected to be caught inside the library and shown
  // through message_box, with the library's name as caption, the exception text as body and type
  // 16, rather than reaching the caller.
  host.clickedButtonThrows = true;
  host.callback("on_gallery_item_context_menu")();
  ASSERT_EQ(host.log.size(), 2u);
  EXPECT_EQ(host.log[0], "clicked_button 7");
  EXPECT_EQ(host.log[1], "message_box 7 carbonet.dll clicked_button failed 16");
}

}  // namespace
