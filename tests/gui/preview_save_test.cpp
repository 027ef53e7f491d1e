// Saving the report: the dialog and its proposed name, the progress bar hidden on every way out,
// the question to try again, errors told, only an xlsx opened, and no file left from a failure.
#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <Dialogs.hpp>
#include <winsim.h>

#include "gui/preview_save.h"
#include "model/model_fixture.h"
#include "support/file_size_limit.h"
#include "support/read_workbook.h"
#include "support/refused_writes.h"
#include "support/small_disk.h"
#include "shell/plugin_base.h"

namespace {

namespace fs = std::filesystem;

class Product : public cpp::PluginBase {
 public:
  Product() : PluginBase(winsim::fakeModule(u"Z:\\p\\carbonet.dll"), u"carbonet.dll") {}
  viewer::PluginInfo* getPluginInfo(viewer::PluginInfo* info) override {
    info->name = u"Carbonet";
    return info;
  }
};

class PreviewSave : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    plugin.pluginId = kPluginId;
    texts(kPluginId,
          "text.ExcelFiles=Excel files\nextension.Excel=xlsx\ntext.SavingToExcel=Saving\n"
          "message.CantWriteFile=Cannot write %s. Again?\nmessage.TextsCut=Cut 100% in %s.\n"
          "message.DiskFull=No room for %s. Again?\n");
    openSample();
    exporter::Column& c = report.columns.add();
    c.name = u"Name";
    c.set = u" Element Specific";
    report.run();
    lumora::viewer().clearCalls();
  }
  void choose(const std::string& hostPath) { winsim::pushAnswer("TSaveDialog", {1, winsim::toWindowsPath(hostPath)}); }
  void cancel() { winsim::pushAnswer("TSaveDialog", {0, {}}); }
  void save() { gui::saveReport(report, &plugin, nullptr, sim().mainWindow()); }
  static const lumora::Progress& progress() { return lumora::viewer().progress(); }

  Product plugin;
  exporter::Exporter report;
};

TEST_F(PreviewSave, TheDialogProposesTheModelsNameAndCancelWritesNothing) {
  cancel();
  save();
  auto dialogs = shown("TSaveDialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].caption, u"QV_" + gui::defaultReportFileName(false).str());
  EXPECT_EQ(gui::defaultReportFileName(true), u"house.model.json");
  EXPECT_EQ(dialogs[0].text, u"Excel files|*.xlsx");
  EXPECT_TRUE(dialogs[0].flags & (1 << ofOverwritePrompt));
  EXPECT_EQ(count("show_progress_bar"), 0u);
  EXPECT_TRUE(shown("lumora.message_box").empty());
}

TEST_F(PreviewSave, ASavedWorkbookIsOpenedAndTheProgressBarHidden) {
  choose(dir.host("report"));  // the default extension is added
  save();
  EXPECT_TRUE(fs::exists(dir.host("report.xlsx")));
  EXPECT_FALSE(progress().shown);
  EXPECT_EQ(count("show_progress_bar"), 2u);
  EXPECT_NE(calls("show_progress_bar")[0].args.find("\"Carbonet\""), std::string::npos);
  EXPECT_NE(calls("update_progress_bar")[0].args.find("\"Saving\""), std::string::npos);
  auto opened = shown("ShellExecuteW");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].text.find(u"report.xlsx"), std::u16string::npos);

  // Another extension is written but not opened.
  winsim::reset();
  choose(dir.host("report.data"));
  save();
  EXPECT_TRUE(fs::exists(dir.host("report.data")));
  EXPECT_TRUE(shown("ShellExecuteW").empty());
}

// A text longer than a cell holds costs nothing else: the workbook is saved and opened, and the
// user is told which cells were cut, by their spreadsheet names.
TEST_F(PreviewSave, CutTextsAreToldAfterTheSave) {
  report.name = UnicodeString(u'n', 40000);
  choose(dir.host("long.xlsx"));
  save();
  EXPECT_TRUE(fs::exists(dir.host("long.xlsx")));
  auto boxes = shown("lumora.message_box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Cut 100% in B1.") << "the translation's other '%' stays text";
  EXPECT_EQ(boxes[0].flags, 48);
  EXPECT_EQ(boxes[0].caption, u"Carbonet");
  EXPECT_FALSE(progress().shown);
  EXPECT_EQ(shown("ShellExecuteW").size(), 1u);
}

// A title near the cell's limit whose last character goes to the file as an escape is cut as the
// writer counts it: the report is saved and opened, and the cut cell named.
TEST_F(PreviewSave, ATextWhoseEscapesPassTheLimitIsCutAndSaved) {
  report.name = UnicodeString(std::u16string(32766, u'n') + u"\uFFFE");
  choose(dir.host("escapes.xlsx"));
  save();
  EXPECT_TRUE(fs::exists(dir.host("escapes.xlsx")));
  auto boxes = shown("lumora.message_box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Cut 100% in B1.");
  EXPECT_EQ(boxes[0].flags, 48);
  EXPECT_EQ(shown("ShellExecuteW").size(), 1u);
}

// Whether the viewer's progress bar was up when each dialog showed.
std::vector<std::pair<std::string, bool>> progressAtDialogs;
void noteProgress(const winsim::Shown& s) { progressAtDialogs.emplace_back(s.kind, lumora::viewer().progress().shown); }

// A write refused for a limit of the user's, in a child: the process's file size limit or the
// disk quota. The user is told which limit, not that the disk is full, and offered another name
// as for a file that cannot be made, with no question under the progress bar; the old file stays
// as it was and nothing is left beside it.
TEST_F(PreviewSave, ALimitRefusingTheWorkbookIsToldAndAsksForAnotherName) {
  texts(kPluginId, "message.WriteRefused=%s Again?\n");
  const std::string path = dir.host("full.xlsx");
  const struct {
    const char* what;
    int error;  // 0: the file size limit
    const char* asked;
  } cases[] = {
      {"the file size limit", 0,
       "asked: Cannot write the workbook \".*full\\.xlsx\": The file size exceeds the limit allowed and cannot be saved: "
       "a file may have at most 2 KB here\\. Again\\?\n.*faults: 0"},
      {"the quota", EDQUOT,
       "asked: Cannot write the workbook \".*full\\.xlsx\": The requested file operation failed because the storage "
       "quota was exceeded on the disk of \".*\"\\. Again\\?\n.*faults: 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::binary) << "the old workbook";
    auto child = [&] {
      if (c.error == 0) testing_support::limitFileSize(2048);
      else if (!testing_support::refuseNewFileWrites(c.error)) std::_Exit(3);
      choose(path);
      winsim::pushAnswer("MessageBoxW", {IDYES, {}});
      cancel();
      winsim::setShownListener(noteProgress);
      save();
      int faults = 0;
      for (const auto& d : progressAtDialogs)
        if (d.second && (d.first == "MessageBoxW" || d.first == "TSaveDialog")) ++faults;  // under the bar
      auto asked = shown("MessageBoxW");
      for (const auto& a : asked) std::fprintf(stderr, "asked: %s\n", winsim::utf16ToUtf8(a.text.c_str()).c_str());
      if (asked.size() != 1 || shown("TSaveDialog").size() != 2) ++faults;
      if (!shown("lumora.message_box").empty() || !shown("ShellExecuteW").empty()) ++faults;
      if (progress().shown) ++faults;
      std::ifstream in(path, std::ios::binary);
      if (std::string(std::istreambuf_iterator<char>(in), {}) != "the old workbook") ++faults;
      for (const auto& f : fs::directory_iterator(dir.path()))
        if (f.path().extension() == ".tmp") ++faults;
      std::fprintf(stderr, "faults: %d\n", faults);
      std::_Exit(faults);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), c.asked);
  }
}

TEST_F(PreviewSave, AFileThatCannotBeMadeAsksAgain) {
  const struct {
    const char* what;
    bool yes;
    bool secondChoice;  // after Yes: a good name, else cancel
    bool written;
  } cases[] = {
      {"No ends the save", false, false, false},
      {"Yes and cancel ends it too", true, false, false},
      {"Yes and a good name saves", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    winsim::reset();
    fs::remove(dir.host("good.xlsx"));
    choose(dir.host("no/such/folder/r.xlsx"));
    winsim::pushAnswer("MessageBoxW", {c.yes ? IDYES : IDNO, {}});
    if (c.yes) {
      if (c.secondChoice) choose(dir.host("good.xlsx"));
      else cancel();
    }
    progressAtDialogs.clear();
    winsim::setShownListener(noteProgress);
    save();
    winsim::setShownListener(nullptr);
    // No question and no second dialog under the progress bar.
    for (const auto& [kind, up] : progressAtDialogs) {
      if (kind == "MessageBoxW" || kind == "TSaveDialog") {
        EXPECT_FALSE(up) << kind;
      }
    }
    auto asked = shown("MessageBoxW");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find(u"r.xlsx. Again?"), std::u16string::npos);
    EXPECT_EQ(shown("TSaveDialog").size(), c.yes ? 2u : 1u);
    EXPECT_FALSE(progress().shown);
    EXPECT_EQ(fs::exists(dir.host("good.xlsx")), c.written);
    EXPECT_FALSE(fs::exists(dir.host("no")));
  }
}

TEST_F(PreviewSave, ACancelledOrFailedWriteLeavesNoFileAndHidesTheProgress) {
  // Cancelled on the progress bar: many rows, the first report answers false.
  std::string objs;
  for (int i = 0; i < 300; ++i)
    objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + ", \"entity\": \"IfcWall\", \"name\": \"W\"}";
  loadObjects(objs);
  report.run();
  lumora::viewer().scriptProgressCancel(1);  // the text first, then the writer's first report
  choose(dir.host("cancelled.xlsx"));
  save();
  EXPECT_FALSE(fs::exists(dir.host("cancelled.xlsx")));
  EXPECT_FALSE(progress().shown);
  EXPECT_TRUE(shown("ShellExecuteW").empty());
  EXPECT_TRUE(shown("lumora.message_box").empty());

  // Too many outline levels: the component's error is told in an error box.
  winsim::reset();
  for (int i = 0; i < 8; ++i) {
    exporter::Column& c = report.columns.add();
    c.name = u"IfcEntity";
    c.set = u" Element Specific";
    c.grouping = true;
  }
  report.run();
  choose(dir.host("deep.xlsx"));
  save();
  EXPECT_FALSE(fs::exists(dir.host("deep.xlsx")));
  EXPECT_FALSE(progress().shown);
  auto boxes = shown("lumora.message_box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].flags, 16);
  EXPECT_EQ(boxes[0].caption, u"Carbonet");
  EXPECT_NE(boxes[0].text.find(u"outline"), std::u16string::npos);
  for (const auto& f : fs::directory_iterator(dir.path()))
    EXPECT_NE(f.path().extension(), ".tmp") << f.path();  // nothing left beside the target
}

// Over an existing workbook (the dialog's overwrite prompt answered), a save stopped on the
// progress bar or failing in the writer leaves the old file as it was, with the bar hidden.
TEST_F(PreviewSave, AnExistingFileIsKeptWhenTheSaveIsStoppedOrFails) {
  std::string objs;
  for (int i = 0; i < 300; ++i)
    objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) + ", \"entity\": \"IfcWall\", \"name\": \"W\"}";
  loadObjects(objs);
  const struct Case {
    const char* what;
    int groupingColumns;  // more than seven fail the write
    bool stopOnProgress;
    std::size_t errorBoxes;
  } cases[] = {
      {"stopped on the progress bar", 0, true, 0},
      {"too many outline levels", 8, false, 1},
  };
  const std::string path = dir.host("kept.xlsx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    winsim::reset();
    std::ofstream(path, std::ios::binary) << "the old workbook";
    for (int i = 0; i < c.groupingColumns; ++i) {
      exporter::Column& g = report.columns.add();
      g.name = u"IfcEntity";
      g.set = u" Element Specific";
      g.grouping = true;
    }
    report.run();
    if (c.stopOnProgress) lumora::viewer().scriptProgressCancel(1);
    choose(path);
    save();
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old workbook");
    EXPECT_FALSE(progress().shown);
    EXPECT_EQ(shown("lumora.message_box").size(), c.errorBoxes);
    EXPECT_TRUE(shown("ShellExecuteW").empty());
    for (const auto& f : fs::directory_iterator(dir.path()))
      EXPECT_NE(f.path().extension(), ".tmp") << f.path();
  }
}

// Both warnings after one save, with the shipped texts: the cells whose texts were cut and the
// cells whose links were too long are named in one message, which says once that the report
// was saved.
TEST_F(PreviewSave, BothWarningsSayOnceThatTheReportWasSaved) {
  shippedTexts(kPluginId);
  report.name = UnicodeString(u'n', 40000);
  xls::Row* first = report.sheet.root.firstChildRow();
  ASSERT_NE(first, nullptr);
  first->cells[0].value.setText(u"Link");
  first->cells[0].hyperlink = u"lumora://m?" + UnicodeString(std::u16string(2100, u'g'));
  choose(dir.host("both.xlsx"));
  save();
  EXPECT_TRUE(fs::exists(dir.host("both.xlsx")));
  auto boxes = shown("lumora.message_box");
  ASSERT_EQ(boxes.size(), 1u);
  const std::u16string& text = boxes[0].text;
  const std::u16string saved = u"The report was saved.";
  ASSERT_EQ(text.find(saved), 0u) << winsim::utf16ToUtf8(text.c_str());
  EXPECT_EQ(text.find(saved, saved.size()), std::u16string::npos) << winsim::utf16ToUtf8(text.c_str());
  EXPECT_NE(text.find(u"Texts longer than a cell can hold were cut"), std::u16string::npos);
  EXPECT_NE(text.find(u"\n\nLinks longer than a workbook link can be"), std::u16string::npos);
  EXPECT_NE(text.find(u"cells: B1\n\n"), std::u16string::npos) << "the title cell";
  EXPECT_EQ(shown("ShellExecuteW").size(), 1u);

  // Either warning alone keeps its whole text.
  winsim::reset();
  first->cells[0].hyperlink = u"lumora://m?short";
  choose(dir.host("cut.xlsx"));
  save();
  boxes = shown("lumora.message_box");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.find(u"The report was saved. Texts longer"), 0u);
}

// A workbook marked read-only is not replaced (also when root saves, as CI does): the question
// to choose another name comes, the workbook and its mark stay as they were, and Yes with another
// name saves there.
TEST_F(PreviewSave, AReadOnlyWorkbookAsksForAnotherNameAndKeepsItsMark) {
  const std::string marked = dir.host("marked.xlsx");
  std::ofstream(marked, std::ios::binary) << "the old workbook";
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(marked, readOnly);
  choose(marked);
  winsim::pushAnswer("MessageBoxW", {IDYES, {}});
  choose(dir.host("other.xlsx"));
  save();
  auto asked = shown("MessageBoxW");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].text.find(u"marked.xlsx. Again?"), std::u16string::npos);
  std::ifstream in(marked, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old workbook");
  EXPECT_EQ(fs::status(marked).permissions() & fs::perms::all, readOnly) << "its mark too";
  EXPECT_TRUE(fs::exists(dir.host("other.xlsx")));
  auto opened = shown("ShellExecuteW");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].text.find(u"other.xlsx"), std::u16string::npos);
  EXPECT_FALSE(progress().shown);
}

// The size of one part of a zip package, uncompressed; 0 when it has none.
std::uint64_t packagePartSize(const std::string& file, const char* name) {
  unzFile z = unzOpen64(file.c_str());
  if (!z) return 0;
  unz_file_info64 info{};
  const bool found = unzLocateFile(z, name, 1) == UNZ_OK &&
                     unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
  unzClose(z);
  return found ? info.uncompressed_size : 0;
}

// A report of many groups, as a user saves it over the last one on small disks (tmpfs mounted
// for the test): the writer's scratch data goes to the temporary folder, so a disk that holds the
// old and the new workbook takes the save, which openpyxl reads with every row; a disk too small
// for the new workbook beside the old asks, naming the disk and what the save needs, and keeps
// the old workbook byte for byte; with the temporary folder full the scratch data goes to the
// target's roomy disk. Nothing is left beside the workbook, and the writer prints nothing.
class PreviewSaveSmallDisk : public PreviewSave {
 protected:
  // The report's groups, one element each.
  virtual int groups() const { return 10000; }
  void SetUp() override {
    PreviewSave::SetUp();
    texts(kPluginId, "message.DiskFullNeeds=%s Again?\n");
    std::string objs;
    for (int i = 0; i < groups(); ++i)
      objs += (i ? "," : "") + std::string("{\"id\": ") + std::to_string(100 + i) +
              ", \"entity\": \"IfcWall\", \"name\": \"N0" + std::to_string(10000 + i) + " outer wall, concrete\"}";
    loadObjects(objs);
    report.columns.list.front()->grouping = true;
    exporter::Column& entity = report.columns.add();
    entity.name = u"IfcEntity";
    entity.set = u" Element Specific";
    report.run();
    choose(dir.host("good.xlsx"));
    save();
    std::ifstream in(dir.host("good.xlsx"), std::ios::binary);
    old = std::string(std::istreambuf_iterator<char>(in), {});
    rows = testing_support::openpyxlRows(dir.host("good.xlsx"));
    winsim::reset();
  }
  // Saves over the old workbook in the folder, which holds the other names besides; whether the
  // save wrote it, and what was asked.
  bool saveOver(const fs::path& folder, std::vector<std::u16string>& asked, const std::vector<std::string>& others = {}) {
    const std::string target = (folder / "report.xlsx").string();
    std::ofstream(target, std::ios::binary) << old;
    winsim::reset();
    ::testing::internal::CaptureStderr();
    choose(target);
    save();  // No to any question: the save ends
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    for (const auto& a : shown("MessageBoxW")) asked.push_back(a.text);
    EXPECT_FALSE(progress().shown);
    std::vector<std::string> beside;
    for (const auto& f : fs::directory_iterator(folder))
      if (f.path().filename() != "report.xlsx" &&
          std::find(others.begin(), others.end(), f.path().filename().string()) == others.end())
        beside.push_back(f.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>()) << "nothing left beside it";
    std::ifstream in(target, std::ios::binary);
    const bool same = std::string(std::istreambuf_iterator<char>(in), {}) == old;
    if (!shown("ShellExecuteW").empty()) {
      EXPECT_EQ(testing_support::openpyxlRows(target), rows) << "every row";
      return true;
    }
    EXPECT_TRUE(same) << "the old workbook byte for byte";
    return false;
  }

  std::string old;
  std::pair<int, std::string> rows;
};

TEST_F(PreviewSaveSmallDisk, TheWorkbooksRoomIsWhatTheTargetNeeds) {
  ASSERT_GT(rows.first, groups());
  ASSERT_LT(old.size(), 900000u) << "the workbook and the old one fit on 2 MB";
  ASSERT_GT(packagePartSize(dir.host("good.xlsx"), "xl/worksheets/sheet1.xml"), 2000000u)
      << "the sheet data does not";
  const struct {
    const char* what;
    std::size_t disk;
    bool fits;
  } cases[] = {
      {"a disk of 2 MB", 2000000, true},
      {"a disk too small for the new workbook beside the old", old.size() * 3 / 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::SmallDisk disk(dir.path() / "disk", c.disk);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk.error();
    std::vector<std::u16string> asked;
    EXPECT_EQ(saveOver(disk.path(), asked), c.fits);
    if (c.fits) {
      EXPECT_TRUE(asked.empty());
      continue;
    }
    ASSERT_EQ(asked.size(), 1u);
    const std::string text = winsim::utf16ToUtf8(asked[0].c_str());
    EXPECT_NE(text.find("There is not enough space on the disk"), std::string::npos) << text;
    EXPECT_NE(asked[0].find(u"on the disk of \"" + winsim::toWindowsPath(disk.path().string()) + u"\""),
              std::u16string::npos)
        << "names the disk: " << text;
    EXPECT_NE(text.find(" needs "), std::string::npos) << "and what the save needs: " << text;
    EXPECT_NE(text.find("Again?"), std::string::npos) << text;
  }
}

// A temporary folder that is full, or on a disk that takes no file (a user's folder he may not
// write): the scratch data goes to the target's disk and the report is saved whole.
TEST_F(PreviewSaveSmallDisk, AFullTemporaryFolderLeavesTheScratchDataToTheTargetsDisk) {
  fs::create_directories(dir.path() / "roomy");
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "a read-only temporary folder" : "a full temporary folder");
    testing_support::SmallDisk full(dir.path() / "temp", 64 * 1024);
    if (!full.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << full.error();
    std::ofstream(full.host("filler"), std::ios::binary) << std::string(readOnly ? 10 : 64 * 1024, 'x');
    if (readOnly) {
      ASSERT_TRUE(full.remountReadOnly());
    }
    testing_support::TemporaryFolder temporary(full.path().string());
    std::vector<std::u16string> asked;
    EXPECT_TRUE(saveOver(dir.path() / "roomy", asked));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(full.othersThan("filler"), std::vector<std::string>())
        << "nothing left in the temporary folder";
  }
}

// The room the question names, on a target disk that holds the temporary folder too (the
// writer's scratch data finds no room there, so the workbook is made in memory): from well below
// the room the save needs to above it, every 64 KiB, each save asks or goes through, never
// asking at more room than one that went through; every question names one figure, more than the
// room the disk had then, and the disk given that figure takes the save.
class PreviewSaveAroundTheRoom : public PreviewSaveSmallDisk {
 protected:
  int groups() const override { return 1000; }
  // Saves over the old workbook on the disk with `room` bytes free; what was asked, if anything.
  std::optional<std::string> saveWith(testing_support::SmallDisk& disk, long long room) {
    std::ofstream(disk.host("report.xlsx"), std::ios::binary) << old;
    fs::remove(disk.host("filler"));
    EXPECT_TRUE(testing_support::leaveRoom(disk, room)) << room;
    std::vector<std::u16string> asked;
    const bool saved = saveOver(disk.path(), asked, {"filler", "temp"});
    fs::remove(disk.host("filler"));
    EXPECT_TRUE(fs::is_empty(disk.host("temp"))) << "nothing left in the temporary folder";
    EXPECT_EQ(asked.size(), saved ? 0u : 1u);
    if (saved || asked.empty()) return std::nullopt;
    return winsim::utf16ToUtf8(asked[0].c_str());
  }
};

TEST_F(PreviewSaveAroundTheRoom, TheRoomAskedForIsTheRoomThatTakesTheSave) {
  constexpr long long kStep = 64 * 1024, kPage = 4096;
  testing_support::SmallDisk disk(dir.path() / "disk", old.size() + 6 * kStep + 64 * kPage);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted: " << disk.error();
  fs::create_directories(disk.host("temp"));
  testing_support::TemporaryFolder temporary(disk.host("temp"));
  // The workbook and the margin of its copy, the room the save is expected to need, the scan's middle.
  const long long middle = (static_cast<long long>(old.size()) + kStep) / kPage * kPage;
  std::vector<long long> figures;
  long long firstSaved = -1;
  for (long long room = middle - 3 * kStep; room <= middle + 2 * kStep; room += kStep) {
    if (room <= 0) continue;
    SCOPED_TRACE(std::to_string(room) + " bytes free");
    const auto asked = saveWith(disk, room);
    if (!asked) {
      if (firstSaved < 0) firstSaved = room;
      continue;
    }
    EXPECT_LT(firstSaved, 0) << "asked with more room than a save that went through: " << *asked;
    EXPECT_NE(asked->find("There is not enough space on the disk: the workbook needs "), std::string::npos) << *asked;
    const long long needs = testing_support::sizeAfter(*asked, " needs "), has = testing_support::sizeAfter(*asked, ", which has ");
    EXPECT_GT(needs, room) << *asked;
    EXPECT_LE(has, room) << *asked;
    figures.push_back(needs);
  }
  ASSERT_GE(figures.size(), 2u) << "the scan starts well below the room the save needs";
  ASSERT_GE(firstSaved, 0) << "and ends above it";
  EXPECT_EQ(std::count(figures.begin(), figures.end(), figures.front()), static_cast<long>(figures.size()))
      << "one figure, however much room there is below it";
  EXPECT_LT(figures.front(), firstSaved + 1000) << "no more than the room that took the save";
  SCOPED_TRACE("the room named");
  EXPECT_EQ(saveWith(disk, (figures.front() + kPage - 1) / kPage * kPage), std::nullopt) << "the room named takes the save";
}

}  // namespace
