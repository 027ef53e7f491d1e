// The built plug-in in the simulated viewer: the plug-in object's load, its settings, commands,
// events and project entries, as a user meets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/simulated_viewer.h"
#include "support/xlsx_package.h"

namespace {

// Stands in for the plug-in's unload once it has run.
void WINAPI noUnload() {}

// A process standing for another viewer of the user that runs: its id and its start, as a kept
// file names its viewer. It ends when asked, or with the object.
class OtherViewer {
 public:
  OtherViewer() : pid_(::fork()) {
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
    if (pid_ < 0) return;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid_));
    FILETIME created{}, ended{}, kernel{}, user{};
    if (h && GetProcessTimes(h, &created, &ended, &kernel, &user))
      started_ = static_cast<std::uint64_t>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
    if (h) CloseHandle(h);
  }
  OtherViewer(const OtherViewer&) = delete;
  OtherViewer& operator=(const OtherViewer&) = delete;
  ~OtherViewer() { end(); }

  bool runs() const { return pid_ > 0 && started_ != 0 && !ended_; }
  pid_t pid() const { return pid_; }
  std::uint64_t started() const { return started_; }
  void end() {
    if (pid_ <= 0 || ended_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    ended_ = true;
  }

 private:
  pid_t pid_;
  std::uint64_t started_ = 0;
  bool ended_ = false;
};


class PluginObject : public SimulatedViewerTest {
 protected:
  void SetUp() override {
    SimulatedViewerTest::SetUp();
    loadPlugin();
  }
  std::string sample(const char* name) { return std::string(CARBONET_SOURCE_DIR) + "/samples/" + name; }
  void importSample() {
    winsim::pushAnswer("lumora.open_dialog", {1, winsim::toWindowsPath(sample("reference.xlsx"))});
    sim().clickButton(u"Import");
  }
  // The user picks reference row `row` (from 1) in the manual attribution dialog.
  void pickRow(int row) { winsim::pushAnswer("modal.FormManualAdd", {1, std::u16string(1, u'0' + row)}); }
  // The user selects the elements and attributes them to reference row `row` (from 1).
  void attribute(std::initializer_list<lumora::ObjectId> elements, int row) {
    sim().userSelect(elements);
    pickRow(row);
    sim().clickButton(u"Manual attribution");
  }
  std::u16string text(lumora::ObjectId object, const std::u16string& name) {
    const lumora::Object* o = sim().model().find(object);
    if (!o) return u"<no object>";
    for (const auto& set : o->propertySets)
      if (set.name == u"Carbonet")
        for (const auto& p : set.properties)
          if (p.name == name) return p.value.type == lumora::Value::Text ? p.value.text : u"<number>";
    return u"<absent>";
  }
  double number(lumora::ObjectId object, const std::u16string& name) {
    const lumora::Object* o = sim().model().find(object);
    for (const auto& set : o->propertySets)
      if (set.name == u"Carbonet")
        for (const auto& p : set.properties)
          if (p.name == name) return p.value.number;
    return -1;
  }
  bool hasSet(lumora::ObjectId object) {
    const lumora::Object* o = sim().model().find(object);
    for (const auto& set : o->propertySets)
      if (set.name == u"Carbonet") return true;
    return false;
  }
  // The house with walls 11 and 12 attributed to row 1 and their areas measured.
  std::string attributedProject() {
    openSample();
    importSample();
    attribute({11, 12}, 1);
    sim().setMeasurement(1, {{7.0, 11, 0}, {4.0, 12, 0}});
    sim().clickButton(u"Measure");
    std::string p = dir.host("house.lmf");
    sim().saveProject(p);
    return p;
  }
  // The viewer's message boxes shown since `since`; without the warning that the sample
  // workbook's energy "n/a" reads as 0, which every import of it shows (unless asked for; see
  // TheSampleWorkbooksTextValueIsNamedAtEachImport).
  std::vector<winsim::Shown> boxes(bool sampleWarning = false) {
    std::vector<winsim::Shown> v;
    const auto& log = winsim::shownLog();
    for (std::size_t i = since; i < log.size(); ++i)
      if (log[i].kind == "lumora.message_box" &&
          (sampleWarning || log[i].flags != 48 || log[i].text.find(u": I7 \"n/a\".") == std::u16string::npos))
        v.push_back(log[i]);
    return v;
  }

  // Whether the viewer's options file names use_geometry_cache decides whether a project's load
  // writes the property sets; a file that cannot be read counts as naming it.
  void checkTheOptionsGate() {
    std::string project = attributedProject();
    struct Case {
      const char* what;
      std::function<void()> setUp;
      bool written;
    } cases[] = {
        {"names the option", [&] { sim().setOption("use_geometry_cache", "1"); }, true},
        {"does not name it", [&] { sim().removeOption("use_geometry_cache"); }, false},
        {"cannot be read", [&] { sim().removeOptionsFile(); }, true},
    };
    for (const Case& c : cases) {
      c.setUp();
      reopen(project);
      EXPECT_EQ(hasSet(11), c.written) << c.what;
    }
  }

  // The plug-in loaded (again), as the viewer loads it.
  void loadPlugin() {
    id = sim().loadPlugin(CARBONET_PLUGIN_DIR "/carbonet.so");
    sim().processPending();
  }
  // The model closed and the file opened.
  void reopen(const std::string& path) {
    sim().closeModel();
    sim().open(path);
  }
  // The files of the work kept at unloads, of every model and viewer.
  std::vector<std::filesystem::path> keptFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(keptFolder(), ec))
      if (e.path().extension() == ".dat") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  std::filesystem::path keptFolder() { return dir.path() / "profile/AppData/Local/Lumora/plugins/carbonet/unsaved work"; }

  int id = 0;
  std::size_t since = 0;
};

TEST_F(PluginObject, LoadMakesTheRibbonGroupFourButtonsAndTheTabSheetInOrder) {
  ASSERT_EQ(sim().groups().size(), 1u);
  const int group = sim().groups()[0].id;
  EXPECT_EQ(sim().groups()[0].caption, u"Carbonet");
  struct Expected {
    std::u16string caption, image, smallImage;
    int group;
  } expected[] = {{u"Import", u"import_32.png", u"import_16.png", group},
                  {u"Measure", u"measure_32.png", u"measure_16.png", group},
                  {u"Manual attribution", u"", u"Moravel_16.png", -1},
                  {u"Report", u"report_32.png", u"report_16.png", group}};
  ASSERT_EQ(sim().buttons().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const lumora::Button& b = sim().buttons()[i];
    EXPECT_EQ(b.caption, expected[i].caption);
    EXPECT_EQ(b.group, expected[i].group) << i;
    EXPECT_FALSE(b.hint.empty()) << i;
    auto endsWith = [](const std::u16string& s, const std::u16string& e) {
      return e.empty() ? s.empty() : s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
    };
    EXPECT_TRUE(endsWith(b.image, expected[i].image)) << i;
    EXPECT_TRUE(endsWith(b.smallImage, u"carbonet_data\\" + expected[i].smallImage)) << i;
  }
  ASSERT_EQ(sim().tabSheets().size(), 1u);
  EXPECT_EQ(sim().tabSheets()[0].caption, u"Carbonet");
  EXPECT_EQ(sim().activeTabSheet(), sim().tabSheets()[0].id);
  // The viewer calls of the load, in order.
  std::vector<std::string> names;
  for (const std::string& n : calledNames())
    if (n == "create_group" || n == "create_button" || n == "set_button_text" || n == "set_button_image" ||
        n == "set_button_small_image" || n == "create_tab_sheet" || n == "activate_tab_sheet")
      names.push_back(n);
  std::vector<std::string> order{"create_group"};
  for (int i = 0; i < 4; ++i) {
    order.insert(order.end(), {"create_button", "set_button_text"});
    if (i != 2) order.push_back("set_button_image");
    order.push_back("set_button_small_image");
  }
  order.insert(order.end(), {"create_tab_sheet", "activate_tab_sheet"});
  EXPECT_EQ(names, order);
}

TEST_F(PluginObject, TheSettingsFileIsWrittenAtDestructionOnly) {
  std::string settings = dir.host("profile") ;
  auto find = [&] {
    for (const auto& e : std::filesystem::recursive_directory_iterator(settings))
      if (e.path().filename() == "settings.xml") return e.path().string();
    return std::string();
  };
  sim().plugin(id)->exports.on_plugin_unload();
  EXPECT_EQ(find(), "");
  sim().plugin(id)->exports.on_plugin_unload = &noUnload;
  sim().unloadPlugins();
  std::string path = find();
  ASSERT_NE(path, "");
  EXPECT_NE(path.find("Melvex/Repots"), std::string::npos) << path;
}

// Makes a folder one in which no file can be added or renamed, for root too (the immutable flag
// where the file system has it); false where it cannot be made so.
bool lockFolder(const std::filesystem::path& folder, bool locked) {
  auto permissions = [&] {
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write,
                                 locked ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add, ec);
    return !ec;
  };
  if (geteuid() != 0) return permissions();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = locked ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

// A damaged settings file that cannot be kept as the backup: the user is told once, at the load,
// with the reason, and the file stays. A read-only backup is there (the test runs as root, as CI
// does), or the folder cannot be written and there is no backup.
TEST_F(PluginObject, ADamagedSettingsFileThatCannotBeKeptIsToldOnceAndLeftAsItIs) {
  sim().unloadPlugins();
  const std::filesystem::path folder = dir.path() / "profile/AppData/Local/Melvex/Repots";
  std::filesystem::create_directories(folder);
  const std::string damaged = "<?xml version=\"1.0\"  encoding=\"none\"?>\n\n<Object>\n   <Property Name=";
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    const char* what;
    bool backup;  // a read-only backup is there; else the folder is locked
    const char16_t* reason;
  } cases[] = {
      {"a read-only backup", true, u"(settings.xml.bak is there and read-only, so it cannot be replaced)"},
      {"a folder that cannot be written", false, u"(its folder cannot be written)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(folder / "settings.xml.bak");
    std::ofstream(folder / "settings.xml", std::ios::binary) << damaged;
    if (c.backup) {
      std::ofstream(folder / "settings.xml.bak", std::ios::binary) << "older";
      std::filesystem::permissions(folder / "settings.xml.bak", std::filesystem::perms::owner_read,
                                   std::filesystem::perm_options::replace);
    } else if (!lockFolder(folder, true)) {
      lockFolder(folder, false);
      std::cout << "[ SKIPPED  ] " << c.what << ": this file system cannot lock a folder for root\n";
      continue;
    }
    since = winsim::shownLog().size();
    loadPlugin();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].flags, 48);
    const std::u16string text = boxes()[0].text;
    EXPECT_NE(text.find(u"settings.xml is damaged, and it cannot be kept as a backup " + std::u16string(c.reason)),
              std::u16string::npos)
        << winsim::utf16ToUtf8(text);
    EXPECT_NE(text.find(u"will not be saved"), std::u16string::npos);
    sim().unloadPlugins();
    if (!c.backup) lockFolder(folder, false);
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(read(folder / "settings.xml"), damaged);
    EXPECT_EQ(std::filesystem::exists(folder / "settings.xml.bak"), c.backup);
    if (c.backup) {
      EXPECT_EQ(read(folder / "settings.xml.bak"), "older");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.xml.tmp"));
  }
}

TEST_F(PluginObject, TheContextMenuGetsManualAttributionBeforeMeasure) {
  openSample();
  sim().openContextMenu();
  ASSERT_EQ(sim().contextButtons().size(), 2u);
  EXPECT_EQ(sim().button(sim().contextButtons()[0])->caption, u"Manual attribution");
  EXPECT_EQ(sim().button(sim().contextButtons()[1])->caption, u"Measure");
}

TEST_F(PluginObject, WithoutReferenceDataTheQuestionAsksForAnImport) {
  openSample();
  sim().userSelect({11});
  winsim::pushAnswer("lumora.message_box", {7, u""});  // No
  sim().clickButton(u"Manual attribution");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].caption, u"carbonet.dll");
  EXPECT_EQ(boxes()[0].text, u"No reference data is loaded. Do you want to import a reference workbook now?");
  EXPECT_TRUE(shown("lumora.open_dialog").empty());
  EXPECT_FALSE(hasSet(11));

  winsim::pushAnswer("lumora.message_box", {6, u""});  // Yes
  winsim::pushAnswer("lumora.open_dialog", {1, winsim::toWindowsPath(sample("reference.xlsx"))});
  pickRow(1);
  sim().clickButton(u"Manual attribution");
  EXPECT_EQ(shown("lumora.open_dialog").size(), 1u);
  EXPECT_EQ(text(11, u"KVTL"), u"KV-01");
  EXPECT_TRUE(sim().needSave());
}

TEST_F(PluginObject, TheCommandOverwritesAndTheMeasurementKeepsEntries) {
  openSample();
  importSample();
  attribute({11}, 1);
  const std::u16string first = text(11, u"KVTL");
  attribute({11}, 2);
  const std::u16string second = text(11, u"KVTL");
  EXPECT_NE(first, second);
  // Measured 11 (attributed) and 12 (not): the offer of the measurement attributes 12 only.
  sim().setMeasurement(1, {{3.0, 11, 0}, {4.0, 12, 0}});
  pickRow(1);
  sim().clickButton(u"Measure");
  EXPECT_EQ(text(11, u"KVTL"), second);
  EXPECT_EQ(text(12, u"KVTL"), first);
}

TEST_F(PluginObject, CancellingTheDialogChangesNothing) {
  openSample();
  importSample();
  sim().userSelect({11});
  winsim::pushAnswer("modal.FormManualAdd", {2, u"1"});
  sim().clickButton(u"Manual attribution");
  EXPECT_FALSE(hasSet(11));
  EXPECT_FALSE(sim().needSave());
}

TEST_F(PluginObject, AProjectRoundTripRestoresThePropertySets) {
  std::string project = attributedProject();
  EXPECT_EQ(number(11, u"Quantity"), 7);
  reopen(project);
  EXPECT_EQ(number(11, u"Quantity"), 7);
  EXPECT_EQ(number(12, u"Quantity"), 4);
  EXPECT_EQ(text(11, u"KVTL"), u"KV-01");
  EXPECT_TRUE(boxes().empty());
}

// The viewer loads the plug-in again without the library being detached (the same object): the
// data it holds of the open project keeps what the user did since the save, and is saved.
TEST_F(PluginObject, ASecondLoadOfTheSameObjectKeepsTheDataOfTheOpenModel) {
  const std::string project = attributedProject();
  reopen(project);
  attribute({13}, 1);
  ASSERT_TRUE(hasSet(13));
  sim().plugin(id)->exports.on_plugin_unload();
  sim().plugin(id)->exports.on_plugin_load(id, 0, sim().mainWindow());
  sim().processPending();
  sim().saveProject(dir.host("again.lmf"));
  const auto& entries = sim().entries().at("carbonet");
  const std::string& map = entries.at(u"Carbonetmap.xml");
  for (const char* element : {"11", "12", "13"})
    EXPECT_NE(map.find(std::string("OBJECT_ID=\"") + element + "\""), std::string::npos) << element << "\n" << map;
  EXPECT_EQ(entries.count(u"Carbonet.xlsx"), 1u);
  EXPECT_NE(entries.at(u"DataSheet.xml").find("KV-01"), std::string::npos);
  // The unload told that the work is kept.
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].flags, 64);
}

// The viewer unloads the plug-in (its library detached) and loads it again with the model still
// open: what the user did since the model's load or the project's save is kept by the unload,
// which says so, and comes back at the load, so that a save holds it; on a plain model and on a
// saved project alike.
TEST_F(PluginObject, WorkSinceTheLastSaveIsKeptThroughAnUnloadAndALoad) {
  const struct {
    const char* what;
    bool project;
    bool setsAtLoad;  // the options file lets the project's load write the property sets
  } cases[] = {{"a plain model", false, true}, {"a saved project", true, true},
               {"a saved project whose load writes no property sets", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool project = c.project;
    std::string opened = sample("house.model.json");
    if (project) {
      opened = attributedProject();
      if (!c.setsAtLoad) sim().removeOption("use_geometry_cache");
      reopen(opened);
      EXPECT_EQ(hasSet(11), c.setsAtLoad);
    } else {
      sim().closeModel();
      openSample();
      importSample();
    }
    attribute({13}, 2);
    const std::u16string kvtl = text(13, u"KVTL");
    since = winsim::shownLog().size();
    sim().unloadPlugins();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].flags, 64);
    EXPECT_NE(boxes()[0].text.find(u"the attributions and quantities of elements"), std::u16string::npos)
        << winsim::utf16ToUtf8(boxes()[0].text);
    EXPECT_NE(boxes()[0].text.find(u"keeps this work for the model " +
                                   winsim::toWindowsPath(std::filesystem::absolute(opened).string()) + u" and gives it back"),
              std::u16string::npos)
        << winsim::utf16ToUtf8(boxes()[0].text);
    loadPlugin();
    EXPECT_TRUE(sim().needSave());
    const std::string saved = dir.host(project ? "again.lmf" : "first.lmf");
    sim().saveProject(saved);
    const auto& entries = sim().entries().at("carbonet");
    EXPECT_NE(entries.at(u"Carbonetmap.xml").find("OBJECT_ID=\"13\""), std::string::npos);
    EXPECT_EQ(entries.count(u"Carbonet.xlsx"), 1u);
    sim().setOption("use_geometry_cache", "1");
    reopen(saved);
    EXPECT_EQ(text(13, u"KVTL"), kvtl);
    if (project) {
      EXPECT_EQ(number(11, u"Quantity"), 7);
    }
    EXPECT_EQ(boxes().size(), 1u) << winsim::utf16ToUtf8(boxes().back().text);
  }
}

// The kept work waits for its file: a load with another model open, or none, reads what is open,
// tells of the work that waits and leaves it (a No to letting it go); opening the file again
// later, with the plug-in loaded, gives it back with its property sets. An unload at the
// viewer's close keeps the work and says nothing; one with nothing unsaved says nothing either.
TEST_F(PluginObject, KeptWorkWaitsForItsModel) {
  const std::string project = attributedProject();
  attribute({13}, 1);
  sim().unloadPlugins();
  sim().closeModel();
  openObjects(R"({"id": 11, "kind": "element", "name": "W"})");
  since = winsim::shownLog().size();
  loadPlugin();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].flags, 36);
  EXPECT_NE(boxes()[0].text.find(u" for " + winsim::toWindowsPath(std::filesystem::absolute(project).string()) +
                                 u": the attributions and quantities of elements. It comes back when that file is opened"),
            std::u16string::npos)
      << winsim::utf16ToUtf8(boxes()[0].text);
  EXPECT_FALSE(hasSet(11));
  EXPECT_EQ(keptFiles().size(), 1u);
  reopen(project);
  EXPECT_TRUE(hasSet(13));
  EXPECT_EQ(text(13, u"KVTL"), u"KV-01");
  EXPECT_TRUE(sim().needSave());
  EXPECT_TRUE(keptFiles().empty());
  sim().saveProject(project);
  reopen(project);
  EXPECT_EQ(text(13, u"KVTL"), u"KV-01");
  EXPECT_EQ(number(11, u"Quantity"), 7);
  since = winsim::shownLog().size();
  sim().unloadPlugins();
  EXPECT_TRUE(boxes().empty()) << "nothing unsaved";
  openSample();
  loadPlugin();
  importSample();
  attribute({13}, 1);
  since = winsim::shownLog().size();
  sim().close();
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(keptFiles().size(), 1u);
}

// Kept work that cannot be read (its file damaged) is named at the load, which reads the project
// instead, and is not read again; the viewer shows no property set of it any more.
TEST_F(PluginObject, KeptWorkThatCannotBeReadIsNamedAndTheProjectIsRead) {
  const std::string project = attributedProject();
  attribute({13}, 1);
  sim().unloadPlugins();
  ASSERT_EQ(keptFiles().size(), 1u);
  const std::filesystem::path file = keptFiles()[0];
  const std::vector<std::uint8_t> whole = testing_support::readFileBytes(file.string());
  ASSERT_GT(whole.size(), 5u);
  const std::string bytes(whole.begin(), whole.end() - 5);  // cut short
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  since = winsim::shownLog().size();
  loadPlugin();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].text.find(u"cannot be read"), std::u16string::npos) << winsim::utf16ToUtf8(boxes()[0].text);
  EXPECT_TRUE(keptFiles().empty());
  EXPECT_EQ(number(11, u"Quantity"), 7);
  EXPECT_FALSE(hasSet(13)) << "the dropped work's set, which the project does not hold";
  sim().saveProject(dir.host("read.lmf"));
  EXPECT_EQ(sim().entries().at("carbonet").at(u"Carbonetmap.xml").find("OBJECT_ID=\"13\""), std::string::npos);
}

// Kept work damaged in other ways than a cut end is named as well, and the project is read.
TEST_F(PluginObject, KeptWorkDamagedAnyWayIsNamedAndTheProjectIsRead) {
  const std::string project = attributedProject();
  auto replaceLine = [](std::string bytes, const std::string& start, const std::string& with) {
    const std::size_t at = bytes.find("\n" + start) + 1, end = bytes.find('\n', at) + 1;
    return bytes.replace(at, end - at, with);
  };
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> damage;
  } cases[] = {
      {"empty", [](const std::string&) { return std::string(); }},
      {"cut in its first lines", [](const std::string& b) { return b.substr(0, 40); }},
      {"cut in an entry", [](const std::string& b) { return b.substr(0, b.find("OBJECT_ID")); }},
      {"an entry longer than the file",
       [&](const std::string& b) { return replaceLine(b, "entry ", "entry 99999999 Carbonetmap.xml\n"); }},
      {"no project line", [&](const std::string& b) { return replaceLine(b, "project ", ""); }},
      {"no identity line", [&](const std::string& b) { return replaceLine(b, "identity ", ""); }},
      {"bytes after its end", [](const std::string& b) { return b + "x"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim().unloadPlugins();
    sim().closeModel();
    loadPlugin();
    sim().open(project);
    attribute({13}, 1);
    sim().unloadPlugins();
    ASSERT_EQ(keptFiles().size(), 1u);
    const std::filesystem::path file = keptFiles()[0];
    const std::vector<std::uint8_t> whole = testing_support::readFileBytes(file.string());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << c.damage(std::string(whole.begin(), whole.end()));
    since = winsim::shownLog().size();
    loadPlugin();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find(u"cannot be read"), std::u16string::npos)
        << winsim::utf16ToUtf8(boxes()[0].text);
    EXPECT_TRUE(keptFiles().empty());
    EXPECT_EQ(number(11, u"Quantity"), 7);
  }
}

// Kept work of a project whose entries changed after the unload (another user saved it meanwhile,
// and the viewer was closed before a load): the load asks before the kept work replaces the
// project's data, and a No reads the project. Over the entries it was made over the work comes
// back without a question.
TEST_F(PluginObject, KeptWorkOverAProjectChangedSinceComesBackOnlyWhenTheUserSaysSo) {
  const struct {
    const char* what;
    bool changed;  // another user attributes element 11 and saves the project after the unload
    int answer;    // to the question, 0 when none is to come
    bool keptBack;
  } cases[] = {
      {"unchanged", false, 0, true}, {"changed, No", true, 7, false}, {"changed, Yes", true, 6, true}};
  const std::string profile = dir.host("profile"), other = dir.host("other user");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim().unloadPlugins();
    sim().closeModel();
    winsim::setProfileDir(profile);
    loadPlugin();
    // A project of reference data alone, opened, and the workbook imported again.
    openSample();
    importSample();
    const std::string project = dir.host("shared.lmf");
    sim().saveProject(project);
    reopen(project);
    importSample();
    sim().unloadPlugins();
    sim().closeModel();
    if (c.changed) {
      winsim::setProfileDir(other);
      loadPlugin();
      sim().open(project);
      attribute({11}, 1);
      sim().saveProject(project);
      sim().unloadPlugins();
      sim().closeModel();
      winsim::setProfileDir(profile);
    }
    // The viewer of the first user, started again without the plug-in.
    sim().open(project);
    if (c.answer) winsim::pushAnswer("lumora.message_box", {c.answer, u""});
    since = winsim::shownLog().size();
    loadPlugin();
    std::string shownTexts;
    for (const auto& b : boxes()) shownTexts += winsim::utf16ToUtf8(b.text) + "\n";
    EXPECT_EQ(boxes().size(), c.answer ? 1u : 0u) << shownTexts;
    if (c.answer && boxes().size() == 1) {
      EXPECT_EQ(boxes()[0].flags, 36);
      EXPECT_NE(boxes()[0].text.find(u"the imported reference data"), std::u16string::npos)
          << winsim::utf16ToUtf8(boxes()[0].text);
    }
    EXPECT_EQ(sim().needSave(), c.keptBack);
    EXPECT_EQ(hasSet(11), c.changed && !c.keptBack);
    sim().saveProject(dir.host("after.lmf"));
    EXPECT_EQ(
        sim().entries().at("carbonet").at(u"Carbonetmap.xml").find("OBJECT_ID=\"11\"") != std::string::npos,
        c.changed && !c.keptBack);
    EXPECT_TRUE(keptFiles().empty());
  }
}

// Kept work that a load does not give back waits for its file, and the load tells so: kept with
// no model open, with another model or none at the load. The model opened again since the unload, or the
// load with no model open for work kept without one, gives it back, with the property sets.
TEST_F(PluginObject, KeptWorkComesBackWithItsModelOnly) {
  const struct {
    const char* what;
    bool openAtUnload;
    std::function<void()> meanwhile;  // after the unload, before the load
    bool back;
    std::function<void()> later;  // with the plug-in loaded, when the work did not come back
  } cases[] = {
      {"no model at the unload, one at the load", false, [&] { openSample(); }, false,
       [&] {
         sim().closeModel();
         sim().unloadPlugins();
         loadPlugin();
       }},
      {"another model", true,
       [&] {
         sim().closeModel();
         openObjects(R"({"id": 11, "kind": "element", "name": "W"})");
       },
       false, [&] { openSample(); }},
      {"no model at the load", true, [&] { sim().closeModel(); }, false, [&] { openSample(); }},
      {"the model opened again", true,
       [&] {
         sim().closeModel();
         openSample();
       },
       true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim().unloadPlugins();
    sim().closeModel();
    loadPlugin();
    if (c.openAtUnload) {
      openSample();
      importSample();
      attribute({11}, 1);
    } else {
      importSample();
    }
    sim().unloadPlugins();
    c.meanwhile();
    since = winsim::shownLog().size();
    loadPlugin();
    ASSERT_EQ(boxes().size(), c.back ? 0u : 1u) << winsim::utf16ToUtf8(boxes().empty() ? u"" : boxes()[0].text);
    if (!c.back) {
      EXPECT_NE(boxes()[0].text.find(u"Do you want to let it go?"), std::u16string::npos);
      EXPECT_NE(boxes()[0].text.find(c.openAtUnload ? u"house.model.json" : u"for no model open"), std::u16string::npos)
          << winsim::utf16ToUtf8(boxes()[0].text);
    }
    EXPECT_EQ(keptFiles().size(), c.back ? 0u : 1u);
    if (!c.back) c.later();
    EXPECT_TRUE(keptFiles().empty());
    if (c.openAtUnload) {
      EXPECT_EQ(text(11, u"KVTL"), u"KV-01");
    }
    // The reference data is back: a save holds it.
    openSample();
    sim().saveProject(dir.host("back.lmf"));
    EXPECT_NE(sim().entries().at("carbonet").at(u"DataSheet.xml").find("KV-01"), std::string::npos)
        << sim().entries().at("carbonet").at(u"DataSheet.xml");
  }
}

// The one file that an unload of the version before kept (no model identity, one for the user) is
// given back to the model of its path, as that version did.
TEST_F(PluginObject, AKeptFileOfTheVersionBeforeComesBackForItsPath) {
  const std::string project = attributedProject();
  attribute({13}, 1);
  sim().unloadPlugins();
  ASSERT_EQ(keptFiles().size(), 1u);
  const std::vector<std::uint8_t> whole = testing_support::readFileBytes(keptFiles()[0].string());
  std::string bytes(whole.begin(), whole.end());
  bytes.replace(0, bytes.find('\n'), "CARBONET UNSAVED WORK 1");
  for (const char* line : {"\nidentity ", "\nkept ", "\nclosing "}) {
    const std::size_t at = bytes.find(line) + 1;
    bytes.erase(at, bytes.find('\n', at) + 1 - at);
  }
  const std::size_t links = bytes.find("\nlinks ") + 1;
  bytes.erase(links, bytes.find("\nentry ") + 1 - links);
  std::filesystem::remove(keptFiles()[0]);
  const std::filesystem::path before = keptFolder().parent_path() / "unsaved work.dat";
  std::ofstream(before, std::ios::binary) << bytes;
  loadPlugin();
  EXPECT_TRUE(hasSet(13));
  EXPECT_TRUE(sim().needSave());
  EXPECT_FALSE(std::filesystem::exists(before));
  sim().saveProject(project);
  reopen(project);
  EXPECT_EQ(text(13, u"KVTL"), u"KV-01");
}

// Work kept by another viewer of the same user is left to it while that viewer runs: a load there
// neither takes it nor removes it, nor does an unload. Once that viewer has ended (or its id is
// another process's now), the next viewer that opens the model gets the work back.
TEST_F(PluginObject, KeptWorkOfAnotherViewerThatRunsIsLeftToIt) {
  const std::string project = attributedProject();
  struct Case {
    const char* what;
    bool running;    // the keeper's process still runs
    bool sameStart;  // and is the one that kept the work
  } cases[] = {{"a viewer that runs", true, true},
               {"a viewer that ended", false, true},
               {"an id another process has now", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    attribute({13}, 1);
    sim().unloadPlugins();
    ASSERT_EQ(keptFiles().size(), 1u);
    OtherViewer other;
    ASSERT_TRUE(other.runs());
    const std::uint64_t started = other.started() - (c.sameStart ? 0 : 1);
    if (!c.running) other.end();
    // The file as the other viewer names it.
    const std::string name = keptFiles()[0].filename().string();
    const std::filesystem::path theirs =
        keptFolder() / (name.substr(0, name.find(' ')) + " " + std::to_string(other.pid()) + " " + std::to_string(started) + ".dat");
    std::filesystem::rename(keptFiles()[0], theirs);
    reopen(project);
    since = winsim::shownLog().size();
    loadPlugin();
    const bool taken = !c.running || !c.sameStart;
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(hasSet(13), taken);
    EXPECT_EQ(std::filesystem::exists(theirs), !taken);
    if (!taken) {
      // This viewer's own work of the model is kept beside the other's, and the other's stays.
      attribute({12}, 2);
      sim().unloadPlugins();
      EXPECT_TRUE(std::filesystem::exists(theirs));
      EXPECT_EQ(keptFiles().size(), 2u);
      loadPlugin();
      EXPECT_EQ(text(12, u"KVTL"), u"KV-02");
      EXPECT_FALSE(hasSet(13));
      EXPECT_TRUE(std::filesystem::exists(theirs));
      std::filesystem::remove(theirs);
    }
    other.end();
    sim().saveProject(project);
    reopen(project);
    EXPECT_EQ(hasSet(13), taken);
    EXPECT_TRUE(keptFiles().empty());
    // The next case starts from the project as attributedProject leaves it.
    sim().unloadPlugins();
    sim().closeModel();
    std::filesystem::remove_all(keptFolder());
    loadPlugin();
    attributedProject();
  }
}

// Reference data and a report definition that outlive a plain model's load are not held by any
// project: an unload keeps them and the load gives them back, so that a save holds them.
TEST_F(PluginObject, ReferenceDataThatOutlivesAModelsLoadIsKept) {
  const struct {
    const char* what;
    std::function<void()> before;  // imports, and leaves a plain model open
  } cases[] = {
      {"imported with no model open", [&] {
         importSample();
         openSample();
       }},
      {"imported on another model", [&] {
         openObjects(R"({"id": 11, "kind": "element", "name": "W"})");
         importSample();
         sim().closeModel();
         openSample();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim().unloadPlugins();
    sim().closeModel();
    loadPlugin();
    c.before();
    since = winsim::shownLog().size();
    sim().unloadPlugins();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find(u"does not hold yet: the imported reference data. Carbonet keeps this work"),
              std::u16string::npos)
        << winsim::utf16ToUtf8(boxes()[0].text);
    loadPlugin();
    EXPECT_TRUE(sim().needSave());
    sim().saveProject(dir.host("sheet.lmf"));
    reopen(dir.host("sheet.lmf"));
    sim().saveProject(dir.host("sheet.lmf"));
    EXPECT_NE(sim().entries().at("carbonet").at(u"DataSheet.xml").find("KV-01"), std::string::npos);
    EXPECT_EQ(sim().entries().at("carbonet").count(u"Carbonet.xlsx"), 1u);
  }
}

// A save under a new name while the plug-in is unloaded (a model's first save, a project saved
// as another): the file open now is another file of the same model, so the load asks, naming
// both files and the time. Yes gives the work back, and the project needs saving; No reads the
// file open now and leaves the work waiting for its own file, which gets it back later.
TEST_F(PluginObject, ASaveUnderANewNameWhileUnloadedAsksForTheWork) {
  for (const bool project : {false, true})
    for (const bool yes : {true, false}) {
      SCOPED_TRACE(std::string(project ? "a project saved as another" : "a model's first save") + (yes ? ", Yes" : ", No"));
      sim().unloadPlugins();
      sim().closeModel();
      std::filesystem::remove_all(keptFolder());
      loadPlugin();
      std::string before = sample("house.model.json");
      if (project) {
        before = attributedProject();
      } else {
        openSample();
        importSample();
        attribute({11}, 1);
      }
      attribute({13}, 2);
      sim().unloadPlugins();
      const std::string renamed = dir.host(project ? "renamed.lmf" : "first.lmf");
      sim().saveProject(renamed);
      since = winsim::shownLog().size();
      winsim::pushAnswer("lumora.message_box", {yes ? 6 : 7, u""});
      loadPlugin();
      ASSERT_GE(boxes().size(), 1u);
      const std::u16string asked = boxes()[0].text;
      EXPECT_EQ(boxes()[0].flags, 36);
      for (const std::string& file : {before, renamed})
        EXPECT_NE(asked.find(winsim::toWindowsPath(std::filesystem::absolute(file).string())), std::u16string::npos)
            << winsim::utf16ToUtf8(asked);
      EXPECT_NE(asked.find(u"holds the same model"), std::u16string::npos) << winsim::utf16ToUtf8(asked);
      EXPECT_EQ(sim().needSave(), yes);
      EXPECT_EQ(keptFiles().size(), yes ? 0u : 1u);
      sim().saveProject(renamed);
      reopen(renamed);
      EXPECT_EQ(text(13, u"KVTL"), yes ? u"KV-02" : u"<absent>");
      EXPECT_EQ(text(11, u"KVTL"), yes || project ? u"KV-01" : u"<absent>");
      if (yes) {
        EXPECT_NE(sim().entries().at("carbonet").at(u"DataSheet.xml").find("KV-01"), std::string::npos);
        continue;
      }
      // Its own file gets it back without a question.
      since = winsim::shownLog().size();
      reopen(before);
      EXPECT_TRUE(boxes(false).empty()) << winsim::utf16ToUtf8(boxes()[0].text);
      EXPECT_EQ(text(13, u"KVTL"), u"KV-02");
      EXPECT_TRUE(keptFiles().empty());
    }
}

// The imported workbook moved away, or changed, after the import: the save says so and writes
// the workbook as it was imported, and so does the unload keep it; the reopened project shows
// the attributions' sets.
TEST_F(PluginObject, AWorkbookGoneOrChangedSinceTheImportIsKeptAsImported) {
  const std::string workbook = dir.host("moved.xlsx");
  const std::vector<std::uint8_t> imported = testing_support::readFileBytes(sample("reference.xlsx"));
  std::filesystem::copy_file(sample("reference.xlsx"), workbook);
  openSample();
  winsim::pushAnswer("lumora.open_dialog", {1, winsim::toWindowsPath(workbook)});
  sim().clickButton(u"Import");
  attribute({11}, 1);
  std::filesystem::rename(workbook, dir.host("elsewhere.xlsx"));
  auto savedWorkbook = [&] {
    const std::string& e = sim().entries().at("carbonet").at(u"Carbonet.xlsx");
    return std::vector<std::uint8_t>(e.begin(), e.end());
  };
  // Gone: said, and kept.
  since = winsim::shownLog().size();
  sim().saveProject(dir.host("gone.lmf"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].flags, 48);
  EXPECT_EQ(boxes()[0].text, u"Unable to read xlsx file: " + winsim::toWindowsPath(workbook) +
                                 u"\nIt was moved, renamed or its drive is gone since it was imported: the project "
                                 u"keeps the workbook as it was imported, which the reference data and the "
                                 u"attributions come from.");
  EXPECT_EQ(savedWorkbook(), imported);
  // Changed: another workbook in its place.
  std::filesystem::copy_file(sample("house.model.json"), workbook);
  since = winsim::shownLog().size();
  sim().saveProject(dir.host("changed.lmf"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].text.find(u"The reference workbook " + winsim::toWindowsPath(workbook) +
                                 u" has changed since it was imported."),
            std::u16string::npos);
  EXPECT_EQ(savedWorkbook(), imported);
  // The same file again: nothing to say.
  std::filesystem::remove(workbook);
  std::filesystem::copy_file(sample("reference.xlsx"), workbook);
  since = winsim::shownLog().size();
  sim().saveProject(dir.host("same.lmf"));
  EXPECT_TRUE(boxes().empty());
  std::filesystem::remove(workbook);
  for (const char* project : {"gone.lmf", "changed.lmf"}) {
    reopen(dir.host(project));
    EXPECT_EQ(text(11, u"KVTL"), u"KV-01") << project;
    EXPECT_EQ(text(11, u"Supplier"), u"Acme") << project;
  }
  // Through an unload: the kept work holds the workbook as imported.
  winsim::pushAnswer("lumora.open_dialog", {1, winsim::toWindowsPath(dir.host("elsewhere.xlsx"))});
  sim().clickButton(u"Import");
  attribute({12}, 2);
  std::filesystem::rename(dir.host("elsewhere.xlsx"), workbook);
  since = winsim::shownLog().size();
  sim().unloadPlugins();
  ASSERT_EQ(boxes().size(), 1u);
  const std::string told = winsim::utf16ToUtf8(boxes()[0].text);
  EXPECT_NE(told.find("Carbonet keeps this work for the model"), std::string::npos) << told;
  EXPECT_EQ(told.find("It cannot keep"), std::string::npos) << told;
  std::filesystem::remove(workbook);
  loadPlugin();
  EXPECT_EQ(text(12, u"KVTL"), u"KV-02");
  sim().saveProject(dir.host("moved.lmf"));
  EXPECT_EQ(savedWorkbook(), imported);
  reopen(dir.host("moved.lmf"));
  EXPECT_EQ(text(11, u"KVTL"), u"KV-01");
  EXPECT_EQ(text(12, u"KVTL"), u"KV-02");
}

// Every unload with work keeps it, also one after the viewer's close event: then without a box
// (the viewer may be ending) unless a later event of the user told that the close was cancelled.
// A load in the same viewer gives it back as after any unload, whatever came after the event.
TEST_F(PluginObject, AnUnloadAfterTheViewersCloseEventKeepsTheWork) {
  const struct {
    const char* what;
    std::function<void()> after;  // after the close event
    bool told;
  } cases[] = {{"nothing", [] {}, false},
               {"a model clear", [&] { sim().fire(lumora::Event::ModelClear); }, false},
               {"a hover", [&] { sim().fire(lumora::Event::Hover); }, false},
               {"a redraw", [&] { sim().fire(lumora::Event::Draw); }, false},
               {"a selection", [&] { sim().userSelect({12}); }, true},
               {"an attribution", [&] { attribute({12}, 2); }, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim().unloadPlugins();
    sim().closeModel();
    std::filesystem::remove_all(keptFolder());
    loadPlugin();
    openSample();
    importSample();
    attribute({11}, 1);
    sim().fire(lumora::Event::MainFormClose);
    c.after();
    since = winsim::shownLog().size();
    sim().unloadPlugins();
    EXPECT_EQ(boxes().size(), c.told ? 1u : 0u);
    EXPECT_EQ(keptFiles().size(), 1u);
    since = winsim::shownLog().size();
    loadPlugin();
    if (c.what == std::string("a model clear")) {
      // The model's data went with it: the reference data was kept for no model, and waits for
      // a load with none open.
      ASSERT_EQ(boxes().size(), 1u);
      EXPECT_NE(boxes()[0].text.find(u"for no model open: the imported reference data."), std::u16string::npos)
          << winsim::utf16ToUtf8(boxes()[0].text);
      sim().unloadPlugins();
      sim().closeModel();
      loadPlugin();
      EXPECT_TRUE(keptFiles().empty());
      openSample();
      sim().saveProject(dir.host("closed.lmf"));
      EXPECT_NE(sim().entries().at("carbonet").at(u"DataSheet.xml").find("KV-01"), std::string::npos);
      continue;
    }
    EXPECT_TRUE(boxes().empty()) << winsim::utf16ToUtf8(boxes()[0].text);
    EXPECT_TRUE(keptFiles().empty());
    sim().saveProject(dir.host("closed.lmf"));
    reopen(dir.host("closed.lmf"));
    EXPECT_EQ(text(11, u"KVTL"), u"KV-01");
  }
}

// A kept file that cannot be deleted (read-only) is set aside once given back: a later load does
// not give it back again. Where it cannot be set aside either, the user is told.
TEST_F(PluginObject, AKeptFileThatCannotBeDeletedIsGivenBackOnce) {
  const std::string project = attributedProject();
  attribute({13}, 1);
  sim().unloadPlugins();
  ASSERT_EQ(keptFiles().size(), 1u);
  std::filesystem::permissions(keptFiles()[0], std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  since = winsim::shownLog().size();
  loadPlugin();
  EXPECT_TRUE(boxes().empty());
  EXPECT_TRUE(hasSet(13));
  EXPECT_TRUE(keptFiles().empty());
  sim().saveProject(project);
  attribute({12}, 2);
  sim().unloadPlugins();
  reopen(project);
  since = winsim::shownLog().size();
  loadPlugin();
  EXPECT_TRUE(boxes().empty()) << "the work kept at the last unload comes back, over the project as saved";
  EXPECT_EQ(text(12, u"KVTL"), u"KV-02");
  // The folder locked: the file can be neither deleted nor set aside.
  sim().unloadPlugins();
  ASSERT_EQ(keptFiles().size(), 1u);
  if (!lockFolder(keptFolder(), true)) {
    lockFolder(keptFolder(), false);
    GTEST_SKIP() << "this file system cannot lock a folder for root";
  }
  since = winsim::shownLog().size();
  loadPlugin();
  lockFolder(keptFolder(), false);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].text.find(u"cannot remove that file"), std::u16string::npos) << winsim::utf16ToUtf8(boxes()[0].text);
  EXPECT_EQ(text(12, u"KVTL"), u"KV-02");
}

// A kept file that cannot be read (here a folder stands at its name) is named once, with the
// system's reason, and stays; the project is read instead. Once it can be read, it comes back.
TEST_F(PluginObject, AKeptFileThatCannotBeReadIsNamedOnceAndWaits) {
  const std::string project = attributedProject();
  attribute({13}, 1);
  sim().unloadPlugins();
  ASSERT_EQ(keptFiles().size(), 1u);
  const std::filesystem::path file = keptFiles()[0], aside = dir.path() / "aside.dat";
  std::filesystem::rename(file, aside);
  std::filesystem::create_directory(file);
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    since = winsim::shownLog().size();
    loadPlugin();
    ASSERT_EQ(boxes().size(), load == 0 ? 1u : 0u);
    if (load == 0) {
      EXPECT_NE(boxes()[0].text.find(u"Carbonet cannot read the work it kept in " +
                                     winsim::toWindowsPath(file.string()) + u" ("),
                std::u16string::npos)
          << winsim::utf16ToUtf8(boxes()[0].text);
    }
    EXPECT_FALSE(hasSet(13));
    EXPECT_EQ(number(11, u"Quantity"), 7);
    sim().unloadPlugins();
  }
  std::filesystem::remove(file);
  std::filesystem::rename(aside, file);
  since = winsim::shownLog().size();
  loadPlugin();
  EXPECT_TRUE(boxes().empty()) << winsim::utf16ToUtf8(boxes()[0].text);
  EXPECT_EQ(text(13, u"KVTL"), u"KV-01");
  EXPECT_TRUE(keptFiles().empty());
  EXPECT_TRUE(std::filesystem::is_empty(keptFolder())) << "the note that it was named goes with it";
  sim().saveProject(project);
  reopen(project);
  EXPECT_EQ(text(13, u"KVTL"), u"KV-01");
}

// The file the work was kept for holds a revised model at the next load (an element removed, one
// added, one renumbered with its link identifier kept): the load tells how many attributed
// elements are gone and offers the work for the others. Yes gives it to them, found by link
// identifier; No reads the file's own data and deletes the kept work.
TEST_F(PluginObject, ARevisedModelIsOfferedTheWorkForTheElementsStillThere) {
  const std::string before = R"({"id": 11, "entity": "IfcWall", "name": "A", "guid": "GA"},
      {"id": 12, "entity": "IfcWall", "name": "B", "guid": "GB"},
      {"id": 13, "entity": "IfcWall", "name": "C", "guid": "GC"})";
  const std::string after = R"({"id": 11, "entity": "IfcWall", "name": "A", "guid": "GA"},
      {"id": 17, "entity": "IfcWall", "name": "B", "guid": "GB"},
      {"id": 14, "entity": "IfcWall", "name": "D", "guid": "GD"})";
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    sim().unloadPlugins();
    sim().closeModel();
    std::filesystem::remove_all(keptFolder());
    loadPlugin();
    openObjects(before);
    importSample();
    attribute({11}, 1);
    attribute({12}, 2);
    attribute({13}, 1);
    sim().unloadPlugins();
    sim().closeModel();
    openObjects(after);
    winsim::pushAnswer("lumora.message_box", {yes ? 6 : 7, u""});
    since = winsim::shownLog().size();
    loadPlugin();
    ASSERT_GE(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].flags, 36);
    EXPECT_NE(boxes()[0].text.find(u"m.model.json on "), std::u16string::npos) << winsim::utf16ToUtf8(boxes()[0].text);
    EXPECT_NE(boxes()[0].text.find(u"1 of the 3 elements the work attributed are not in it any more"), std::u16string::npos)
        << winsim::utf16ToUtf8(boxes()[0].text);
    EXPECT_TRUE(keptFiles().empty());
    EXPECT_EQ(sim().needSave(), yes);
    const std::string saved = dir.host("revised.lmf");
    sim().saveProject(saved);
    for (const bool reopened : {false, true}) {
      SCOPED_TRACE(reopened ? "reopened" : "at the load");
      if (reopened) reopen(saved);
      EXPECT_EQ(text(11, u"KVTL"), yes ? u"KV-01" : u"<absent>");
      EXPECT_EQ(text(17, u"KVTL"), yes ? u"KV-02" : u"<absent>");
      EXPECT_FALSE(hasSet(14));
    }
  }
}

// The leftovers of the kept work go at a load: the temporary file of a write whose viewer has
// ended (or is this one), and a file given back that could not be deleted then; the temporary
// file of another viewer that runs stays, and so does the work that waits.
TEST_F(PluginObject, LeftoversOfTheKeptWorkAreRemovedAtALoad) {
  openSample();
  importSample();
  attribute({11}, 1);
  sim().unloadPlugins();
  ASSERT_EQ(keptFiles().size(), 1u);
  const std::string waiting = keptFiles()[0].filename().string();
  const std::string identity = waiting.substr(0, waiting.find(' '));
  OtherViewer other;
  ASSERT_TRUE(other.runs());
  const std::string running = std::to_string(other.pid()) + " " + std::to_string(other.started());
  const struct {
    std::string name;
    bool stays;
  } files[] = {{identity + " 999999 1.dat.tmp", false},
               {identity + " " + running + ".dat.tmp", true},
               {waiting + ".given", false},
               {identity + " 999999 1 2.dat.given", false}};
  for (const auto& f : files) std::ofstream(keptFolder() / f.name) << "part";
  sim().closeModel();
  loadPlugin();
  other.end();
  for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(keptFolder() / f.name), f.stays) << f.name;
  EXPECT_TRUE(std::filesystem::exists(keptFolder() / waiting));
}

// Newer work kept with no model open never replaces older such work that still waits: both are
// kept, the load with no model open gives the newer back and asks about the older, naming both
// kinds of work; No leaves it waiting.
TEST_F(PluginObject, NewerWorkWithoutAModelLeavesTheOlderWaiting) {
  importSample();
  sim().unloadPlugins();
  ASSERT_EQ(keptFiles().size(), 1u);
  const std::filesystem::path older = keptFiles()[0];
  // The next session opens a model first: the older work waits.
  openSample();
  loadPlugin();
  sim().closeModel();
  // A report definition and an import of its own, unsaved, kept with no model open.
  importSample();
  sim().unloadPlugins();
  ASSERT_EQ(keptFiles().size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(older));
  since = winsim::shownLog().size();
  loadPlugin();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].flags, 36);
  EXPECT_NE(boxes()[0].text.find(u"for no model open on "), std::u16string::npos) << winsim::utf16ToUtf8(boxes()[0].text);
  EXPECT_NE(boxes()[0].text.find(u": the imported reference data. Since then Carbonet holds other work that is not saved: "
                                 u"the imported reference data."),
            std::u16string::npos)
      << winsim::utf16ToUtf8(boxes()[0].text);
  ASSERT_EQ(keptFiles().size(), 1u);
  EXPECT_EQ(keptFiles()[0], older);
  openSample();
  sim().saveProject(dir.host("newer.lmf"));
  EXPECT_NE(sim().entries().at("carbonet").at(u"DataSheet.xml").find("KV-01"), std::string::npos);
}

// Where the work cannot be kept (its folder cannot be written), the unload tells which work the
// next save will not hold, and why.
TEST_F(PluginObject, WorkThatCannotBeKeptIsToldAtTheUnload) {
  openSample();
  importSample();
  attribute({11}, 1);
  const std::filesystem::path folder = dir.path() / "profile/AppData/Local/Lumora/plugins/carbonet";
  std::filesystem::create_directories(folder);
  if (!lockFolder(folder, true)) {
    lockFolder(folder, false);
    GTEST_SKIP() << "this file system cannot lock a folder for root";
  }
  since = winsim::shownLog().size();
  sim().unloadPlugins();
  lockFolder(folder, false);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].flags, 48);
  const std::u16string text = boxes()[0].text;
  EXPECT_NE(text.find(u"work that the project does not hold yet: the attributions and quantities of elements, the "
                      u"imported reference data. Carbonet cannot keep this work (Access is denied)"),
            std::u16string::npos)
      << winsim::utf16ToUtf8(text);
  EXPECT_NE(text.find(u"the next save of the project will not hold it"), std::u16string::npos);
  loadPlugin();
}

// The library stays attached and the viewer loads the plug-in again with no model open, twice:
// the file kept for the model closed meanwhile waits for it (the loads tell of it), and only what
// was kept with no model open, which the object holds, is taken as there already.
TEST_F(PluginObject, LoadsOfTheAttachedLibraryWithoutAModelKeepTheFileKeptForIt) {
  openSample();
  importSample();
  attribute({11}, 1);
  const auto& exports = sim().plugin(id)->exports;
  exports.on_plugin_unload();
  ASSERT_EQ(keptFiles().size(), 1u);
  const std::filesystem::path forTheModel = keptFiles()[0];
  sim().closeModel();
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    since = winsim::shownLog().size();
    exports.on_plugin_load(id, 0, sim().mainWindow());
    sim().processPending();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find(u"Do you want to let it go?"), std::u16string::npos) << winsim::utf16ToUtf8(boxes()[0].text);
    EXPECT_TRUE(std::filesystem::exists(forTheModel));
    // The reference data, unsaved with no model open, kept beside it by the unload.
    exports.on_plugin_unload();
  }
  EXPECT_EQ(keptFiles().size(), 2u) << "the file kept for the model, and the one of the last unload";
  exports.on_plugin_load(id, 0, sim().mainWindow());
  sim().processPending();
  since = winsim::shownLog().size();
  openSample();
  EXPECT_TRUE(boxes().empty()) << winsim::utf16ToUtf8(boxes()[0].text);
  EXPECT_EQ(text(11, u"KVTL"), u"KV-01");
  EXPECT_TRUE(keptFiles().empty());
  sim().saveProject(dir.host("attached.lmf"));
  reopen(dir.host("attached.lmf"));
  EXPECT_EQ(text(11, u"KVTL"), u"KV-01");
  EXPECT_NE(sim().entries().at("carbonet").at(u"DataSheet.xml").find("KV-01"), std::string::npos);
}

// The same without a model open: the reference data imported before stays for the next model.
TEST_F(PluginObject, ASecondLoadOfTheSameObjectWithoutAModelKeepsTheReferenceData) {
  importSample();
  since = winsim::shownLog().size();
  sim().plugin(id)->exports.on_plugin_unload();
  sim().plugin(id)->exports.on_plugin_load(id, 0, sim().mainWindow());
  sim().processPending();
  openSample();
  sim().saveProject(dir.host("sheet.lmf"));
  EXPECT_NE(sim().entries().at("carbonet").at(u"DataSheet.xml").find("KV-01"), std::string::npos);
  EXPECT_EQ(sim().entries().at("carbonet").count(u"Carbonet.xlsx"), 1u);
  ASSERT_EQ(boxes().size(), 1u) << "the unload's notice only";
  EXPECT_NE(boxes()[0].text.find(u"while no model is open"), std::u16string::npos) << winsim::utf16ToUtf8(boxes()[0].text);
}

// A user text of blanks alone, as a blank cell of a user column gives it, comes back as written
// at the project's load, in the element's property set, and is saved again as it was.
TEST_F(PluginObject, AUserTextOfBlanksAloneComesBackAsWritten) {
  const std::string project = attributedProject();
  std::string map = sim().entries().at("carbonet").at(u"Carbonetmap.xml");
  const std::size_t at = map.find("<userText2");
  ASSERT_NE(at, std::string::npos) << map;
  const std::size_t end = map.find('>', at);
  const bool empty = map[end - 1] == '/';
  map.replace(at, empty ? end + 1 - at : map.find("</userText2>", at) + 12 - at, "<userText2>   </userText2>");
  sim().setProjectEntryFilter([&](lumora::Viewer::Entries& e) { e["carbonet"][u"Carbonetmap.xml"] = map; });
  reopen(project);
  sim().setProjectEntryFilter(nullptr);
  EXPECT_TRUE(boxes().empty());
  sim().saveProject(dir.host("blanks.lmf"));
  EXPECT_EQ(sim().entries().at("carbonet").at(u"Carbonetmap.xml"), map);
  reopen(dir.host("blanks.lmf"));
  sim().saveProject(dir.host("blanks2.lmf"));
  EXPECT_EQ(sim().entries().at("carbonet").at(u"Carbonetmap.xml"), map);
}

// The value cell that reads as 0 is named after the import, and again when the project's copy
// of the workbook is read at its load, naming the entry.
TEST_F(PluginObject, TheSampleWorkbooksTextValueIsNamedAtEachImport) {
  const std::u16string cell = u" holds no number and reads as 0: I7 \"n/a\". A text is a number only when written "
                              u"with the decimal separator \".\" of the regional settings and no thousands separator.";
  std::string project = attributedProject();
  auto b = boxes(true);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, u"1 value cell of the BIM sheet in \"" + winsim::toWindowsPath(sample("reference.xlsx")) + u"\"" + cell);
  EXPECT_EQ(b[0].caption, u"Carbonet");
  EXPECT_EQ(b[0].flags, 48);
  sim().closeModel();
  since = winsim::shownLog().size();
  sim().open(project);
  b = boxes(true);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, u"Carbonet.xlsx: 1 value cell of the BIM sheet" + cell);
  EXPECT_EQ(b[0].caption, u"carbonet.dll");
  EXPECT_EQ(b[0].flags, 48);
  EXPECT_EQ(number(11, u"Quantity"), 7);
}

// A project whose workbook copy was written by Python's zipfile with an archive comment, up to
// the longest one: the load imports the same rows as from the plain copy and writes the sets.
TEST_F(PluginObject, AWorkbookCopyWithAnArchiveCommentLoadsWhole) {
  const std::string project = attributedProject();
  const std::string& entry = sim().entries().at("carbonet").at(u"DataSheet.xml");
  const std::string rows = entry.substr(entry.find("<DataRows>"));  // after the workbook's path
  const std::u16string kvtl = text(11, u"KVTL");
  for (const std::size_t comment : {65513, 65514, 65535}) {
    SCOPED_TRACE(comment);
    const std::string copy = dir.host("commented.xlsx");
    if (!testing_support::rewriteWithComment(sample("reference.xlsx"), copy, comment)) GTEST_SKIP() << "python3 missing";
    const std::vector<std::uint8_t> bytes = testing_support::readFileBytes(copy);
    sim().closeModel();
    since = winsim::shownLog().size();
    // The rows come from the copy alone.
    sim().setProjectEntryFilter([&](lumora::Viewer::Entries& e) {
      auto& entries = e.at("carbonet");
      entries.at(u"Carbonet.xlsx").assign(bytes.begin(), bytes.end());
      entries.at(u"DataSheet.xml") = "<DataSheet vecDataRowsCount='0'><DataRows/></DataSheet>";
    });
    sim().open(project);
    sim().setProjectEntryFilter(nullptr);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(number(11, u"Quantity"), 7);
    EXPECT_EQ(text(11, u"KVTL"), kvtl);
    sim().saveProject(dir.host("again.lmf"));
    const std::string& again = sim().entries().at("carbonet").at(u"DataSheet.xml");
    EXPECT_EQ(again.substr(again.find("<DataRows>")), rows);
    const std::string& saved = sim().entries().at("carbonet").at(u"Carbonet.xlsx");
    EXPECT_EQ(std::vector<std::uint8_t>(saved.begin(), saved.end()), bytes);  // the copy as it came
  }
}

TEST_F(PluginObject, WithoutReferenceDataThreeEntriesAreSaved) {
  openSample();
  sim().saveProject(dir.host("empty.lmf"));
  const auto& entries = sim().entries().at("carbonet");
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.count(u"Carbonet.xlsx"), 0u);
  for (const std::string& n : calledNames()) EXPECT_NE(n, "begin_write_lmf");
}

// The load translates the default link column's name with the plug-in's id: the saved report
// definition names it in English, not by its key.
TEST_F(PluginObject, TheDefaultLinkColumnIsNamedInTheViewersLanguage) {
  int asked = 0;
  for (const lumora::Call& c : sim().calls())
    if (c.name == "get_text" && c.args.find("text.ObjectLink") != std::string::npos) {
      EXPECT_EQ(c.pluginId, id);
      ++asked;
    }
  EXPECT_GE(asked, 1) << "the link column's name is asked for at the load";
  openSample();
  sim().saveProject(dir.host("link.lmf"));
  const std::string& report = sim().entries().at("carbonet").at(u"exporter.xml");
  EXPECT_NE(report.find("Link to the element"), std::string::npos) << report;
  EXPECT_EQ(report.find("text.ObjectLink"), std::string::npos) << report;
}

TEST_F(PluginObject, TheOptionsFileGatesThePropertySetsAtLoad) { checkTheOptionsGate(); }

// A profile whose path holds "plugins" (the user's name, a folder): the viewer's options file is
// still the one in the viewer's own folder.
class PluginInAProfileNamedPlugins : public PluginObject {
 protected:
  void SetUp() override {
    SimulatedViewerTest::SetUp();
    winsim::setProfileDir(dir.host("plugins/Users/plugins"));
    loadPlugin();
  }
};

TEST_F(PluginInAProfileNamedPlugins, TheOptionsFileIsTheViewersOwn) { checkTheOptionsGate(); }

// Each entry damaged in turn: a clear message naming it, the other entries loaded, no property set
// from a broken element data map or workbook, and nothing thrown into the viewer.
TEST_F(PluginObject, EveryDamagedEntryIsReportedAndTheOthersLoad) {
  std::string project = attributedProject();
  using Damage = std::function<void(std::string&)>;
  struct Kind {
    const char* name;
    Damage damage;
  } kinds[] = {
      {"malformed", [](std::string& b) { b = "<not xml" + b.substr(b.size() / 2); }},
      {"truncated", [](std::string& b) { b.resize(b.size() / 2); }},
      {"invalid UTF-8", [](std::string& b) {
         std::size_t at = b.find("KV-01");
         if (at == std::string::npos) at = b.size() / 2;
         b[at] = static_cast<char>(0xC3);
         b[at + 1] = static_cast<char>(0x28);
       }},
      // A UTF-8 byte-order mark holds over the declaration: the bytes are meant as UTF-8.
      {"invalid UTF-8 after a byte-order mark declaring a code page", [](std::string& b) {
         const std::string utf8 = "encoding=\"UTF-8\"";
         std::size_t at = b.find(utf8);
         if (at != std::string::npos) b.replace(at, utf8.size(), "encoding=\"windows-1250\"");
         at = b.find("KV-01");
         if (at == std::string::npos) at = b.size() / 2;
         b[at] = static_cast<char>(0xC3);
         b[at + 1] = static_cast<char>(0x28);
         b.insert(0, "\xEF\xBB\xBF");
       }},
  };
  const std::u16string names[] = {u"DataSheet.xml", u"Carbonetmap.xml", u"exporter.xml", u"Carbonet.xlsx"};
  for (const std::u16string& entry : names)
    for (const Kind& k : kinds) {
      std::string label = winsim::utf16ToUtf8(entry) + " " + k.name;
      // The workbook's texts lie compressed in its package, whose reader checks them itself.
      if (entry == u"Carbonet.xlsx" && std::string(k.name).find("invalid UTF-8") == 0) continue;
      sim().closeModel();
      since = winsim::shownLog().size();
      sim().setProjectEntryFilter([&](lumora::Viewer::Entries& e) { k.damage(e.at("carbonet").at(entry)); });
      sim().open(project);
      sim().setProjectEntryFilter(nullptr);
      EXPECT_TRUE(sim().problems().empty()) << label;
      auto b = boxes();
      ASSERT_EQ(b.size(), 1u) << label;
      EXPECT_EQ(b[0].caption, u"carbonet.dll") << label;
      EXPECT_NE(b[0].text.find(u"could not be read completely"), std::u16string::npos) << label;
      const std::size_t named = b[0].text.find(entry);
      EXPECT_NE(named, std::u16string::npos) << label;
      EXPECT_EQ(b[0].text.find(entry, named + 1), std::u16string::npos) << label << ": the entry named twice";
      const bool setsExpected = entry != u"Carbonetmap.xml" && entry != u"Carbonet.xlsx";
      EXPECT_EQ(hasSet(11), setsExpected) << label;
      if (setsExpected) {
        EXPECT_EQ(number(11, u"Quantity"), 7) << label;
      }
    }
  // A size the viewer reports larger than the entry's data.
  sim().closeModel();
  since = winsim::shownLog().size();
  sim().setEntrySizeExcess(10);
  sim().open(project);
  sim().setEntrySizeExcess(0);
  ASSERT_EQ(boxes().size(), 1u);
  for (const std::u16string& entry : names) EXPECT_NE(boxes()[0].text.find(entry), std::u16string::npos);
  EXPECT_FALSE(hasSet(11));
  // The project itself is untouched: it loads whole again.
  sim().closeModel();
  since = winsim::shownLog().size();
  sim().open(project);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(number(11, u"Quantity"), 7);
}

// Entries another XML program wrote again in another encoding (UTF-16 after its byte-order mark,
// in either byte order; a declared Windows code page) load as before, without a message, and the
// next save writes the same entries as a project that was not touched.
TEST_F(PluginObject, EntriesRewrittenInAnotherEncodingLoadAsBefore) {
  std::string project = attributedProject();
  reopen(project);
  sim().saveProject(dir.host("untouched.lmf"));
  const auto expected = sim().entries().at("carbonet");
  auto declaring = [](std::string b, const std::string& encoding) {
    const std::string utf8 = "encoding=\"UTF-8\"";
    std::size_t at = b.find(utf8);
    if (at != std::string::npos) b.replace(at, utf8.size(), "encoding=\"" + encoding + "\"");
    return b;
  };
  auto utf16 = [&](const std::string& b, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : winsim::utf8ToUtf16(declaring(b, "UTF-16"))) {
      const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
      out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
  };
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> rewrite;
  } cases[] = {
      {"UTF-16LE", [&](const std::string& b) { return utf16(b, true); }},
      {"UTF-16BE", [&](const std::string& b) { return utf16(b, false); }},
      {"windows-1250",
       [&](const std::string& b) { return winsim::utf16ToAnsi(winsim::utf8ToUtf16(declaring(b, "windows-1250"))); }},
  };
  ASSERT_NE(expected.at(u"DataSheet.xml").find("\xC5\xBE"), std::string::npos);  // a letter beyond ASCII
  for (const std::u16string entry : {u"DataSheet.xml", u"Carbonetmap.xml", u"exporter.xml"})
    for (const Case& c : cases) {
      std::string label = winsim::utf16ToUtf8(entry) + " " + c.name;
      sim().closeModel();
      since = winsim::shownLog().size();
      sim().setProjectEntryFilter([&](lumora::Viewer::Entries& e) {
        std::string& bytes = e.at("carbonet").at(entry);
        bytes = c.rewrite(bytes);
      });
      sim().open(project);
      sim().setProjectEntryFilter(nullptr);
      EXPECT_TRUE(boxes().empty()) << label;
      EXPECT_EQ(number(11, u"Quantity"), 7) << label;
      sim().saveProject(dir.host("rewritten.lmf"));
      for (const auto& [name, bytes] : expected)
        EXPECT_EQ(sim().entries().at("carbonet").at(name), bytes) << label << ", saved " << winsim::utf16ToUtf8(name);
    }
}

// A project whose "DataSheet.xml" cannot be read (and without a workbook to import again) has no
// reference data afterwards, not that of the project open before it; its next save writes the
// entry as the project held it, and once the user imports a workbook, that workbook's rows.
TEST_F(PluginObject, AnUnreadableDataSheetLeavesNoReferenceDataOfTheProjectBefore) {
  std::string project = attributedProject();
  reopen(project);
  ASSERT_NE(sim().entries().at("carbonet").at(u"DataSheet.xml").find("KV-01"), std::string::npos);
  since = winsim::shownLog().size();
  std::string cut;
  sim().setProjectEntryFilter([&](lumora::Viewer::Entries& e) {
    auto& entries = e.at("carbonet");
    entries.erase(u"Carbonet.xlsx");
    std::string& sheet = entries.at(u"DataSheet.xml");
    sheet.resize(sheet.size() / 2);
    cut = sheet;
  });
  sim().open(project);
  sim().setProjectEntryFilter(nullptr);
  // The damaged entry named, after the attributions without their sets, with why.
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].text.rfind(u"The project holds the Carbonet data of 2 elements but no copy of the reference "
                                  u"workbook (Carbonet.xlsx)", 0), 0u) << winsim::utf16ToUtf8(boxes()[0].text);
  EXPECT_NE(boxes()[1].text.find(u"DataSheet.xml"), std::u16string::npos);
  // No reference data: the command asks for an import, which is declined.
  sim().userSelect({11});
  winsim::pushAnswer("lumora.message_box", {7, u""});
  sim().clickButton(u"Manual attribution");
  EXPECT_NE(winsim::shownLog().back().text.find(u"No reference data"), std::u16string::npos);
  sim().saveProject(dir.host("after.lmf"));
  EXPECT_EQ(sim().entries().at("carbonet").at(u"DataSheet.xml"), cut);
  EXPECT_EQ(sim().entries().at("carbonet").count(u"Carbonet.xlsx"), 0u);
  importSample();
  sim().saveProject(dir.host("imported.lmf"));
  const std::string& saved = sim().entries().at("carbonet").at(u"DataSheet.xml");
  EXPECT_NE(saved.find("vecDataRowsCount=\"4\""), std::string::npos) << saved;
}

TEST_F(PluginObject, ASiblingMessageRemovesTheEntryButNotThePropertySet) {
  attributedProject();
  sim().firePluginMessage(u"EDIVO.DLL", u"Carbonet", 11);
  sim().firePluginMessage(u"edivo.dll", u"Other", 11);
  sim().saveProject(dir.host("a.lmf"));
  const std::string before = sim().entries().at("carbonet").at(u"Carbonetmap.xml");
  sim().firePluginMessage(u"edivo.dll", u"Carbonet", 11);
  EXPECT_TRUE(hasSet(11));
  sim().saveProject(dir.host("b.lmf"));
  const std::string after = sim().entries().at("carbonet").at(u"Carbonetmap.xml");
  EXPECT_LT(after.size(), before.size());
}


// A project the viewer cannot open, or a model file it cannot read, reaches no plug-in: the
// plug-in's data stays as it was and is saved whole with the next project.
TEST_F(PluginObject, AFileTheViewerCannotOpenLeavesThePluginsData) {
  std::string project = attributedProject();
  const std::string map = sim().entries().at("carbonet").at(u"Carbonetmap.xml");
  dir.put("not.lmf", "this is no zip archive");
  std::string whole;
  {
    std::ifstream in(project, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  dir.put("cut.lmf", whole.substr(0, whole.size() / 2));
  dir.put("bad.model.json", "{\"format\": \"lumora-model\", \"objects\": [");
  for (const char* file : {"not.lmf", "cut.lmf", "bad.model.json"}) {
    EXPECT_THROW(sim().open(dir.host(file)), std::exception) << file;
    EXPECT_TRUE(sim().problems().empty()) << file;
  }
  sim().saveProject(dir.host("again.lmf"));
  EXPECT_EQ(sim().entries().at("carbonet").at(u"Carbonetmap.xml"), map);
  EXPECT_EQ(sim().entries().at("carbonet").count(u"Carbonet.xlsx"), 1u);
}

// The workbook entry goes with its own project: a damaged one is saved again as it was, and a
// project without one gets none from the project opened before it.
TEST_F(PluginObject, TheWorkbookEntryStaysWithItsProject) {
  std::string project = attributedProject();
  sim().closeModel();
  std::string cut;
  sim().setProjectEntryFilter([&](lumora::Viewer::Entries& e) {
    std::string& b = e.at("carbonet").at(u"Carbonet.xlsx");
    b.resize(b.size() / 2);
    cut = b;
  });
  sim().open(project);
  sim().setProjectEntryFilter(nullptr);
  ASSERT_EQ(boxes().size(), 1u);
  sim().saveProject(dir.host("damaged.lmf"));
  ASSERT_EQ(sim().entries().at("carbonet").count(u"Carbonet.xlsx"), 1u);
  EXPECT_EQ(sim().entries().at("carbonet").at(u"Carbonet.xlsx"), cut);

  sim().open(project);
  sim().setProjectEntryFilter([](lumora::Viewer::Entries& e) { e.at("carbonet").erase(u"Carbonet.xlsx"); });
  sim().open(project);
  sim().setProjectEntryFilter(nullptr);
  sim().saveProject(dir.host("without.lmf"));
  EXPECT_EQ(sim().entries().at("carbonet").count(u"Carbonet.xlsx"), 0u);
}

// A workbook that another program wrote with a text longer than the writer allows in a cell
// goes into the project as it is, and its rows come back with the project.
TEST_F(PluginObject, AWorkbookTheWriterWouldRefuseIsKeptWhole) {
  auto cell = [](const char* ref, const std::string& text) {
    return std::string("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  };
  std::string config = "<sheetData>";
  const char* keys[][2] = {{"column.ElementIFC", "A"}, {"column.KVTL", "B"}, {"column.UnitOfRef", "C"},
                           {"column.CO2", "D"}};
  int r = 1;
  for (auto& k : keys) {
    std::string n = std::to_string(r++);
    config += "<row r=\"" + n + "\">" + cell(("A" + n).c_str(), k[0]) + cell(("B" + n).c_str(), k[1]) + "</row>";
  }
  config += "</sheetData>";
  // The long text lies in a column the import does not read (the dialog's grid stays small).
  const std::string bim = "<sheetData><row r=\"2\">" + cell("A2", "Element") + cell("B2", "KVTL") +
                          "</row><row r=\"3\">" + cell("A3", "IfcWall") + cell("B3", "KV-L") + cell("C3", "m2") +
                          "<c r=\"D3\"><v>2</v></c>" + cell("F3", std::string(32768, 'L')) + "</row></sheetData>";
  testing_support::writeZip(dir.host("long.xlsx"), testing_support::workbookEntries({{"Config", config}, {"BIM", bim}}));
  std::vector<std::uint8_t> file = testing_support::readFileBytes(dir.host("long.xlsx"));
  openSample();
  winsim::pushAnswer("lumora.open_dialog", {1, winsim::toWindowsPath(dir.host("long.xlsx"))});
  sim().clickButton(u"Import");
  attribute({11}, 1);
  sim().saveProject(dir.host("long.lmf"));
  EXPECT_TRUE(boxes().empty());
  ASSERT_EQ(sim().entries().at("carbonet").count(u"Carbonet.xlsx"), 1u);
  EXPECT_EQ(sim().entries().at("carbonet").at(u"Carbonet.xlsx"), std::string(file.begin(), file.end()));
  reopen(dir.host("long.lmf"));
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(text(11, u"KVTL"), u"KV-L");
  EXPECT_EQ(number(11, u"CO2 Reference"), 2);
}


// Projects that another program made (tests/shell/damaged_projects.py: Python's zipfile and XML
// written by hand), each with one entry damaged in one way: the load names the entry, every entry
// and element entry that can be read loads and gives its property set, and a save writes the
// damaged entry back as the project held it, so that the project opened again is as before.
class OtherProgramsProject : public PluginObject {
 protected:
  void SetUp() override {
    PluginObject::SetUp();
    const std::string cmd = "/usr/bin/python3 " + std::string(CARBONET_SOURCE_DIR) + "/tests/shell/damaged_projects.py '" +
                            dir.host("") + "' '" + std::string(CARBONET_SOURCE_DIR) + "/samples'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  std::string project(const std::string& name) { return dir.host(name + ".lmf"); }
  std::string fileText(const std::string& path) {
    std::vector<std::uint8_t> b = testing_support::readFileBytes(path);
    return std::string(b.begin(), b.end());
  }
  // Opens the project; the one message box it shows ("" when none) but the notice of a project
  // without its workbook, whose sets are not written (noSets).
  std::u16string openProject(const std::string& path) {
    sim().closeModel();
    since = winsim::shownLog().size();
    sim().open(path);
    auto b = boxes();
    noSets = !b.empty() && b[0].text.rfind(u"The project holds the Carbonet data of ", 0) == 0;
    if (noSets) b.erase(b.begin());
    EXPECT_LE(b.size(), 1u) << path;
    return b.empty() ? std::u16string() : b[0].text;
  }
  bool noSets = false;
  const std::string& saved(const char16_t* entry) { return sim().entries().at("carbonet").at(entry); }
};

TEST_F(OtherProgramsProject, EachDamagedEntryIsNamedAndSavedBackWhileTheRestLoads) {
  using Quantities = std::map<lumora::ObjectId, double>;
  const Quantities all{{11, 7}, {12, 4}, {13, 2.5}}, none;
  struct Case {
    const char* name;
    const char16_t* entry;  // the damaged one
    Quantities sets;        // the elements that get their property set, with their quantities
    const char16_t* says;   // what the message tells of the damage
  } cases[] = {
      {"map_nan_quantity",
       u"Carbonetmap.xml",
       {{11, 7}, {13, 2.5}},
       u"entry 2 (OBJECT_ID 12): quantity: 'nan'"},
      {"map_negative_id",
       u"Carbonetmap.xml",
       {{11, 7}, {13, 2.5}},
       u"entry 2: OBJECT_ID \"-12\" is not an element id"},
      {"map_id_too_large", u"Carbonetmap.xml", {{11, 7}, {13, 2.5}}, u"OBJECT_ID \"18446744073709551628\""},
      {"map_id_not_a_number", u"Carbonetmap.xml", {{11, 7}, {13, 2.5}}, u"OBJECT_ID \"x12\""},
      {"map_two_unreadable_ids",
       u"Carbonetmap.xml",
       {{11, 7}},
       u"entry 2: OBJECT_ID \"a\" is not an element id; entry 3"},
      // The second entry of id 11 is not merged into the first one.
      {"map_duplicate_id",
       u"Carbonetmap.xml",
       {{11, 7}, {12, 4}},
       u"entry 3 (OBJECT_ID 11): the id is that of an entry before it"},
      {"map_count_past_entries", u"Carbonetmap.xml", all, u"it counts 5 entries but holds 3"},
      {"map_member_twice", u"Carbonetmap.xml", none, u"An attribute is given twice"},
      {"map_nested_too_deep", u"Carbonetmap.xml", none, u"deeper than 256"},
      {"map_cut_short", u"Carbonetmap.xml", none, u"Carbonetmap.xml cannot be read"},
      {"map_utf16_lone_surrogate", u"Carbonetmap.xml", none, u"not valid UTF-16"},
      {"map_utf16_cut_code_unit", u"Carbonetmap.xml", none, u"not valid UTF-16"},
      {"map_utf16be_lone_low_surrogate", u"Carbonetmap.xml", none, u"not valid UTF-16"},
      // A document type that declares entities is not read, and nothing outside is fetched.
      {"map_doctype_entities", u"Carbonetmap.xml", none, u"The document type declares entities"},
      {"map_entity_bomb", u"Carbonetmap.xml", none, u"The document type declares entities"},
      {"map_outside_definition", u"Carbonetmap.xml", none, u"names a definition outside the document"},
      {"map_undeclared_entity", u"Carbonetmap.xml", none, u"Reference to the undeclared entity 'w'"},
      // Character references and characters that XML does not allow, with the line.
      {"map_nul_reference", u"Carbonetmap.xml", none,
       u"Reference to a character that XML does not allow '&#0;'\r\nLine: 13\r\nColumn: 21"},
      {"map_not_a_character_reference", u"Carbonetmap.xml", none, u"Malformed character reference '&#xZZ;'\r\nLine: 13"},
      {"map_surrogate_reference", u"Carbonetmap.xml", none, u"does not allow '&#xD800;'\r\nLine: 13"},
      {"map_reference_past_unicode", u"Carbonetmap.xml", none, u"does not allow '&#x110000;'\r\nLine: 13"},
      {"map_noncharacter_reference", u"Carbonetmap.xml", none, u"does not allow '&#xFFFE;'\r\nLine: 13"},
      {"map_control_character", u"Carbonetmap.xml", none,
       u"The text holds a character that XML does not allow (U+0001)\r\nLine: 13"},
      {"sheet_nul_reference", u"DataSheet.xml", all, u"does not allow '&#0;'"},
      {"exporter_nul_reference", u"exporter.xml", all, u"does not allow '&#0;'\r\nLine: 3"},
      // A second document element or text after it, with the line where it starts.
      {"map_two_roots", u"Carbonetmap.xml", none,
       u"Only one top level element is allowed in an XML document\r\nLine: 20\r\nColumn: 1"},
      {"map_text_after_root", u"Carbonetmap.xml", none,
       u"Text is not allowed outside the document element\r\nLine: 28\r\nColumn: 1"},
      {"sheet_two_roots", u"DataSheet.xml", all, u"Only one top level element is allowed"},
      {"sheet_text_after_root", u"DataSheet.xml", all, u"Text is not allowed outside the document element"},
      {"exporter_two_roots", u"exporter.xml", all, u"Only one top level element is allowed"},
      {"exporter_text_after_root", u"exporter.xml", all, u"Text is not allowed outside the document element"},
      // A document type or a second declaration after the document element.
      {"map_doctype_after_root", u"Carbonetmap.xml", none,
       u"A document type declaration is allowed only once, before the document element\r\nLine: 28\r\nColumn: 1"},
      {"sheet_declaration_after_root", u"DataSheet.xml", all, u"The XML declaration is allowed only at the start"},
      {"exporter_declaration_after_root", u"exporter.xml", all, u"The XML declaration is allowed only at the start"},
      // What the XML reader cannot read whole is named by its real fault.
      {"map_unknown_encoding", u"Carbonetmap.xml", none,
       u"the text declares the encoding \"KOI8-R\", which the XML reader does not read"},
      {"map_cp1252_byte_without_character", u"Carbonetmap.xml", none,
       u"the text is declared windows-1252, which has no character for byte 0x81 at byte "},
      {"map_utf8_bad_byte", u"Carbonetmap.xml", none, u"the text is not valid UTF-8 at byte "},
      {"map_utf32be_past_last_character", u"Carbonetmap.xml", none,
       u"the text is not valid UTF-32: a code unit that is no character at byte "},
      {"map_utf16_declared_in_one_byte", u"Carbonetmap.xml", none,
       u"declares the encoding \"UTF-16\" but is written in one byte per character"},
      {"sheet_nan_value", u"DataSheet.xml", all, u"row 2: budget: 'nan'"},
      {"sheet_count_past_rows", u"DataSheet.xml", all, u"it counts 7 rows but holds 4"},
      {"sheet_cut_short", u"DataSheet.xml", all, u"DataSheet.xml cannot be read"},
      // Without a workbook to import again there is no property set to write.
      {"sheet_nan_without_workbook", u"DataSheet.xml", none, u"row 2: budget"},
      {"exporter_cut_short", u"exporter.xml", all, u"exporter.xml"},
      {"exporter_nested_too_deep", u"exporter.xml", all, u"deeper than 256"},
      // The project's own workbook is reported as an entry of the project, and gives no sets.
      {"workbook_bad_config", u"Carbonet.xlsx", none, u"Carbonet.xlsx: Config sheet is not valid"},
  };
  EXPECT_EQ(openProject(project("sound")), u"");
  for (const auto& [object, q] : all) EXPECT_EQ(number(object, u"Quantity"), q) << object;

  for (const Case& c : cases) {
    const std::string original = fileText(dir.host(std::string(c.name) + "." + winsim::utf16ToUtf8(c.entry)));
    auto check = [&](const std::string& path, const char* when) {
      const std::string label = std::string(c.name) + ", " + when;
      const std::u16string text = openProject(path);
      EXPECT_EQ(noSets, std::string(c.name) == "sheet_nan_without_workbook") << label;
      EXPECT_NE(text.find(u"could not be read completely"), std::u16string::npos) << label;
      EXPECT_NE(text.find(c.entry), std::u16string::npos) << label << ": " << winsim::utf16ToUtf8(text);
      EXPECT_NE(text.find(c.says), std::u16string::npos) << label << ": " << winsim::utf16ToUtf8(text);
      for (lumora::ObjectId object : {11, 12, 13}) {
        auto want = c.sets.find(object);
        EXPECT_EQ(hasSet(object), want != c.sets.end()) << label << ", element " << object;
        if (want != c.sets.end()) {
          EXPECT_EQ(number(object, u"Quantity"), want->second) << label << ", element " << object;
        }
      }
      EXPECT_TRUE(sim().problems().empty()) << label;
    };
    check(project(c.name), "opened");
    const std::string again = dir.host(std::string("saved_") + c.name + ".lmf");
    sim().saveProject(again);
    EXPECT_EQ(saved(c.entry), original) << c.name << ": the damaged entry is written back as it was";
    // The sound entries are saved with all they held.
    if (std::u16string(c.entry) != u"Carbonetmap.xml") {
      for (const char* id : {"OBJECT_ID=\"11\"", "OBJECT_ID=\"12\"", "OBJECT_ID=\"13\""})
        EXPECT_NE(saved(u"Carbonetmap.xml").find(id), std::string::npos) << c.name << " " << id;
    }
    if (std::u16string(c.entry) != u"DataSheet.xml") {
      EXPECT_NE(saved(u"DataSheet.xml").find("KV-04"), std::string::npos) << c.name;
    }
    if (std::u16string(c.entry) != u"exporter.xml") {
      EXPECT_NE(saved(u"exporter.xml").find("From another program"), std::string::npos) << c.name;
    }
    check(again, "saved and opened again");
  }
}

// Once the user changes the content of an entry that was damaged, the save writes the content:
// the sound entries read from the file with the user's change.
TEST_F(OtherProgramsProject, AChangedEntryIsSavedWithTheSoundEntriesItHeld) {
  openProject(project("map_nan_quantity"));
  attribute({14}, 1);
  // The entry that could not be read goes only once the user says so: answered No, the project
  // keeps the map as it held it, told as not saved whole, and the next save asks again.
  const std::string original = fileText(dir.host("map_nan_quantity.Carbonetmap.xml"));
  since = winsim::shownLog().size();
  winsim::pushAnswer("lumora.message_box", {7, u""});
  sim().saveProject(dir.host("kept.lmf"));
  ASSERT_EQ(boxes().size(), 2u);
  EXPECT_EQ(boxes()[0].flags, 36);
  EXPECT_EQ(boxes()[0].text.rfind(u"1 of the element data's entries (Carbonetmap.xml) could not be read", 0), 0u)
      << winsim::utf16ToUtf8(boxes()[0].text);
  EXPECT_NE(boxes()[1].text.find(u"The project was not saved whole"), std::u16string::npos);
  EXPECT_EQ(saved(u"Carbonetmap.xml"), original);
  since = winsim::shownLog().size();
  winsim::pushAnswer("lumora.message_box", {6, u""});
  sim().saveProject(dir.host("changed.lmf"));
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].flags, 36);
  const std::string& map = saved(u"Carbonetmap.xml");
  EXPECT_NE(map.find("mapMoravelcount=\"3\""), std::string::npos) << map;
  for (const char* id : {"OBJECT_ID=\"11\"", "OBJECT_ID=\"13\"", "OBJECT_ID=\"14\""})
    EXPECT_NE(map.find(id), std::string::npos) << id;
  EXPECT_NE(map.find("quantity=\"2.5\""), std::string::npos) << map;
  EXPECT_EQ(openProject(dir.host("changed.lmf")), u"");
  EXPECT_EQ(number(11, u"Quantity"), 7);
  EXPECT_EQ(number(13, u"Quantity"), 2.5);
  EXPECT_TRUE(hasSet(14));

  // The rows of a damaged reference sheet that could be read are the ones offered: the second
  // one is left out, so the dialog's second row is the sheet's third.
  openProject(project("sheet_nan_without_workbook"));
  attribute({15}, 2);
  EXPECT_EQ(text(15, u"KVTL"), u"KV-04");
}

// Entries in the encodings the XML reader reads load without a word and with every character, and
// are saved so that they come back the same.
TEST_F(OtherProgramsProject, EntriesInOtherEncodingsReadRight) {
  for (const char* name : {"utf32be_with_mark", "utf32le_with_mark", "utf16be_without_mark", "utf8_with_mark",
                           "windows1252", "windows1250", "latin1"}) {
    const std::string base = std::string("encoded_") + name;
    const std::u16string description = winsim::utf8ToUtf16(fileText(dir.host(base + ".description")));
    EXPECT_EQ(openProject(project(base)), u"") << name;
    for (lumora::ObjectId object : {11, 12, 13}) EXPECT_TRUE(hasSet(object)) << name << " " << object;
    EXPECT_EQ(text(12, u"Description"), description) << name;
    sim().saveProject(dir.host("saved_" + base + ".lmf"));
    EXPECT_EQ(openProject(dir.host("saved_" + base + ".lmf")), u"") << name;
    EXPECT_EQ(text(12, u"Description"), description) << name;
  }
}

// A bad value of 200,000 characters is quoted by a short prefix, so the message stays readable.
TEST_F(OtherProgramsProject, ALoadMessageQuotesAShortPrefixOfABadValue) {
  const std::u16string prefix = u"Q" + std::u16string(39, u'9') + u"...";
  const struct {
    const char* name;
    const char16_t* says;
  } cases[] = {
      {"map_long_quantity", u"entry 2 (OBJECT_ID 12): quantity: '"},
      {"map_long_id", u"entry 2: OBJECT_ID \""},
      {"map_long_count", u"its count \""},
      {"map_long_kind", u"entry 1 (OBJECT_ID 11): '"},
      {"sheet_long_count", u"its count \""},
      {"sheet_long_value", u"row 2: environmentalImpactCO2: '"},
      {"exporter_long_flag", u"exporter.xml: '"},
      {"exporter_long_number", u"exporter.xml: '"},
      {"exporter_long_guid", u"exporter.xml: '"},
  };
  for (const auto& c : cases) {
    const std::u16string text = openProject(project(c.name));
    EXPECT_LT(text.size(), 1500u) << c.name;
    EXPECT_NE(text.find(c.says + prefix), std::u16string::npos)
        << c.name << ": " << winsim::utf16ToUtf8(text.substr(0, 400));
  }
}

// A damaged entry's bytes come back until the user changes its content: what the user only looked
// at or cancelled keeps them, an attribution, a measurement, a removal or a confirmed import
// writes the content the load left with the user's change.
TEST_F(OtherProgramsProject, OnlyTheUsersChangesReplaceADamagedEntry) {
  struct Case {
    const char* name;
    const char* project;
    const char16_t* entry;  // the damaged one
    std::function<void()> act;
    bool written;  // the content replaces the entry's bytes
  } cases[] = {
      // The map's stored titles differ from the workbook's, which the dialog takes.
      {"attribution cancelled", "map_nan_other_titles", u"Carbonetmap.xml",
       [&] {
         sim().userSelect({14});
         winsim::pushAnswer("modal.FormManualAdd", {2, u"1"});
         sim().clickButton(u"Manual attribution");
       },
       false},
      // A measurement whose unit does not fit, answered Yes, and the choice of a row cancelled.
      {"re-attribution cancelled", "map_nan_other_titles", u"Carbonetmap.xml",
       [&] {
         sim().setMeasurement(2, {{9.0, 11, 0}});
         winsim::pushAnswer("lumora.message_box", {6, u""});
         winsim::pushAnswer("modal.FormManualAdd", {2, u"1"});
         sim().clickButton(u"Measure");
       },
       false},
      // The workbook's titles taken: every element's texts renamed.
      {"attribution confirmed for no element", "map_nan_other_titles", u"Carbonetmap.xml",
       [&] {
         attribute({}, 1);
       },
       true},
      {"element shown in the panel", "map_nan_other_titles", u"Carbonetmap.xml",
       [&] { sim().userSelect({13}); }, false},
      {"report window opened", "exporter_cut_short", u"exporter.xml", [&] { sim().clickButton(u"Report"); },
       false},
      {"import cancelled", "sheet_nan_value", u"DataSheet.xml",
       [&] {
         winsim::pushAnswer("lumora.open_dialog", {0, u""});
         sim().clickButton(u"Import");
       },
       false},
      {"attribution", "map_nan_other_titles", u"Carbonetmap.xml",
       [&] {
         attribute({14}, 1);
       },
       true},
      {"measurement", "map_nan_other_titles", u"Carbonetmap.xml",
       [&] {
         sim().setMeasurement(1, {{9.0, 11, 0}});
         sim().clickButton(u"Measure");
       },
       true},
      {"removal by the sibling plug-in", "map_nan_other_titles", u"Carbonetmap.xml",
       [&] { sim().firePluginMessage(u"edivo.dll", u"Carbonet", 13); }, true},
      {"import confirmed", "sheet_nan_value", u"DataSheet.xml", [&] { importSample(); }, true},
  };
  for (const Case& c : cases) {
    const std::string original =
        fileText(dir.host(std::string(c.project) + "." + winsim::utf16ToUtf8(c.entry)));
    EXPECT_NE(openProject(project(c.project)), u"") << c.name;
    c.act();
    const std::string again = dir.host(std::string("acted_") + c.project + ".lmf");
    // Dropping the map's unreadable entry is asked first: Yes.
    if (c.written && std::u16string(c.entry) == u"Carbonetmap.xml") winsim::pushAnswer("lumora.message_box", {6, u""});
    sim().saveProject(again);
    if (c.written) {
      EXPECT_NE(saved(c.entry), original) << c.name;
      EXPECT_EQ(saved(c.entry).find("nan"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(saved(c.entry), original) << c.name << ": the damaged entry's bytes are written back";
    }
    // Opened again, every sound element entry is there with its property set.
    openProject(again);
    EXPECT_EQ(number(11, u"Quantity"), std::string(c.name) == "measurement" ? 9 : 7) << c.name;
    EXPECT_EQ(hasSet(13), std::string(c.name) != "removal by the sibling plug-in") << c.name;
    EXPECT_EQ(hasSet(12), std::u16string(c.entry) != u"Carbonetmap.xml") << c.name;
    EXPECT_EQ(hasSet(14), std::string(c.name) == "attribution") << c.name;
  }
}

}  // namespace
