#include "gui/preview_save.h"

#include <Dialogs.hpp>
#include <SysUtils.hpp>
#include <XLSReadWriteII5.hpp>

#include <algorithm>

#include "shell/helpers.h"
#include "shell/plugin_base.h"
#include "shell/screenshots.h"
#include "shell/viewer_functions.h"

namespace gui {

namespace {

constexpr std::uint32_t kErrorBox = 16, kWarningBox = 48;

int pluginIdOf() { return objects::modelInfo.pluginId; }

// The viewer's progress bar, hidden again when the save ends, however it ends.
class ProgressBar {
 public:
  explicit ProgressBar(String caption) : caption_(std::move(caption)) {}
  ~ProgressBar() { hide(); }
  void show() {
    viewer::show_progress_bar(pluginIdOf(), true, 0, caption_.c_str());
    shown_ = true;
  }
  void hide() {
    if (shown_) viewer::show_progress_bar(pluginIdOf(), false, 0, caption_.c_str());
    shown_ = false;
  }

 private:
  String caption_;
  bool shown_ = false;
};

bool isXlsx(const String& path) {
  const std::u16string& s = path.str();
  return s.size() >= 5 && SameText(String(s.substr(s.size() - 5)), u".xlsx");
}

// The whole sentences with which both texts begin (up to the first "%s"), and the blanks after
// them: what a second warning need not say again.
std::size_t leadSentences(const std::u16string& a, const std::u16string& b) {
  const std::size_t limit = std::min({a.size(), b.size(), a.find(u"%s"), b.find(u"%s")});
  std::size_t lead = 0;
  for (std::size_t n = 0; n < limit && a[n] == b[n]; ++n) {
    const char16_t c = a[n];
    if (c != u'.' && c != u'!' && c != u'?' && c != u'\u3002') continue;
    std::size_t end = n + 1;
    while (end < limit && a[end] == b[end] && (a[end] == u' ' || a[end] == u'\n')) ++end;
    if (end > n + 1 || c == u'\u3002') lead = end;
  }
  return lead;
}

// The question to choose another name after a write the file system refused: the key's text with
// the component's reason where the language has it, else the fallback's with the file name.
bool askAgain(cpp::PluginBase* plugin, const char* key, const String& reason, const char* fallback,
              const String& fileName) {
  const String text = translate(plugin, key);
  const bool told = !text.IsEmpty() && text != String(key);
  return told ? askYesNo(plugin, key, reason.c_str()) : askYesNo(plugin, fallback, fileName.c_str());
}

}  // namespace

String reportFileFilter(cpp::PluginBase* plugin, const char* kindKey, const char* extensionKey) {
  return translate(plugin, kindKey) + u"|*." + translate(plugin, extensionKey);
}

String defaultReportFileName(bool withExtension) {
  const WCHAR* loaded = viewer::get_loaded_ifc_path(pluginIdOf());
  std::u16string name = loaded ? loaded : u"";
  const std::size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  if (!withExtension) {
    const std::size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos) name.erase(dot);
  }
  return name;
}

exporter::Excel::Screenshots viewScreenshots() {
  return [](std::vector<std::unique_ptr<TBitmap>>& pictures, int pluginId, int mode) {
    for (const auto& png : takeViewScreenshots(pluginId, mode)) pictures.emplace_back(png->ToBitmap());
  };
}

bool reportProgress(void*, int percent) {
  return viewer::update_progress_bar(pluginIdOf(), percent, nullptr, 100, 0);
}

void saveReport(exporter::Exporter& report, cpp::PluginBase* plugin, TComponent* owner, HWND window,
                const exporter::Excel::Screenshots& screenshots) {
  TSaveDialog dialog(owner);
  dialog.Options << ofOverwritePrompt;
  dialog.Filter = reportFileFilter(plugin, "text.ExcelFiles", "extension.Excel");
  dialog.DefaultExt = translate(plugin, "extension.Excel");
  dialog.FileName = u"QV_" + defaultReportFileName(false);
  ProgressBar progress(kProductName);
  while (dialog.Execute(window)) {
    try {
      progress.show();
      const String saving = translate(plugin, "text.SavingToExcel");
      if (!saving.IsEmpty()) viewer::update_progress_bar(pluginIdOf(), 0, saving.c_str(), 100, 0);
      bool written = false;
      String cut, unlinked;
      {
        exporter::Excel excel(report);
        excel.progress = [](int percent) { return reportProgress(nullptr, percent); };
        excel.takeScreenshots = screenshots;
        written = excel.write(dialog.FileName);
        cut = excel.cutCellsText();
        unlinked = excel.unlinkedCellsText();
      }
      if (written && (!cut.IsEmpty() || !unlinked.IsEmpty())) {
        // Saved whole but for texts longer than a cell holds and links longer than a workbook
        // takes: the user is told which cells.
        progress.hide();
        auto named = [&](std::u16string text, const String& cells) {
          const std::size_t at = text.find(u"%s");
          if (at != std::u16string::npos) text.replace(at, 2, cells.str());
          else text += u" " + cells.str();
          return text;
        };
        const std::u16string cutText = translate(plugin, "message.TextsCut").str();
        std::u16string linksText = translate(plugin, "message.LinksTooLong").str();
        std::u16string text;
        if (!cut.IsEmpty()) text = named(cutText, cut);
        if (!unlinked.IsEmpty()) {
          // Both warnings in one message: what they both begin with ("The report was saved.") once.
          if (!text.empty()) linksText.erase(0, leadSentences(cutText, linksText));
          text += (text.empty() ? u"" : u"\n\n") + named(linksText, unlinked);
        }
        viewer::message_box(pluginIdOf(), kProductName, text.c_str(), kWarningBox);
      }
      if (written && isXlsx(dialog.FileName)) shellOpen(window, dialog.FileName.c_str());
      return;
    } catch (const EFCreateError&) {
      // No question and no second save dialog under the progress bar.
      progress.hide();
      if (askYesNo(plugin, "message.CantWriteFile", dialog.FileName.c_str())) continue;
      return;
    } catch (const EXLSWriteLimitError& e) {
      // The file size limit or the user's quota refused the file, not the disk's room: told as
      // such; the old file is as it was, another place may hold it.
      progress.hide();
      if (askAgain(plugin, "message.WriteRefused", e.Message(), "message.CantWriteFile", dialog.FileName)) continue;
      return;
    } catch (const EWriteError& e) {
      // The disk has no room for the file: the old one is as it was, another place may hold it.
      // The question names the disk and what the save needs where the language has the text.
      progress.hide();
      if (askAgain(plugin, "message.DiskFullNeeds", e.Message(), "message.DiskFull", dialog.FileName)) continue;
      return;
    } catch (const Exception& e) {
      // Any other failure is told, not swallowed; the component has left no file behind.
      progress.hide();
      viewer::message_box(pluginIdOf(), kProductName, e.Message().c_str(), kErrorBox);
      return;
    }
  }
}

}  // namespace gui
