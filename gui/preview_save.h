// Saving the report from the preview: the save dialog with the proposed name, the viewer's
// progress bar, the workbook written from the last generated table (never regenerated), the
// question to try again when the file cannot be made, and the saved file opened.
#pragma once
#include <System.hpp>
#include <windows.h>

#include "exporter/excel.h"
#include "exporter/exporter.h"

class TComponent;
namespace cpp {
class PluginBase;
}

namespace gui {

// The product's name: the caption of the viewer's progress bars while a report is made or saved.
inline constexpr const char16_t* kProductName = u"Carbonet";

// The translation of the kind key, "|*." and the translation of the extension key.
String reportFileFilter(cpp::PluginBase* plugin, const char* kindKey, const char* extensionKey);
// The loaded model's file name, with or without its extension; empty without a model.
String defaultReportFileName(bool withExtension);
// The viewer's progress bar at the percentage; false when the user cancelled.
bool reportProgress(void* data, int percent);

// The viewer's pictures of a view mode (takeViewScreenshots), for the workbook writer.
exporter::Excel::Screenshots viewScreenshots();

// The save command. The owner holds the dialog; the window owns the dialog, the question and
// the shell's open. The progress bar is hidden on every way out; a file that cannot be made or
// a disk that is full asks for another name, any other error is shown in an error box; the boxes
// carry the product's name; only an ".xlsx" file is opened.
void saveReport(exporter::Exporter& report, cpp::PluginBase* plugin, TComponent* owner, HWND window,
                const exporter::Excel::Screenshots& screenshots = {});

}  // namespace gui
