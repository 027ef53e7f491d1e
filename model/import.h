// Import of the reference workbook: its "Config" sheet maps fields to columns of its "BIM" sheet.
#pragma once
#include <memory>
#include <vector>

#include <Classes.hpp>
#include <System.hpp>
#include <XLSReadWriteII5.hpp>

#include "model/data_sheet.h"

namespace cpp {
class PluginBase;
}

// The column of each field (0 is column A).
struct ColumnNamesPosition {
  int elementClassColumn = -1;
  int moravelClassColumn = 0;
  int kvtlColumn = 0;
  int uniclassColumn = 0;
  int unitColumn = 0;
  int descriptionColumn = 0;
  int co2Column = 0;
  int h2oColumn = 0;
  int energyColumn = 0;
  int budgetColumn = 0;
  std::vector<int> userDefinedColumns;
};

// One import, made on the stack by the command that runs it. The rows go into a new sheet that
// replaces the plug-in's reference data only when the whole workbook was read; a workbook
// without a valid "Config" or "BIM" sheet is reported and changes nothing.
class Import : public ColumnNamesPosition {
 public:
  // The plug-in gives the id for the viewer calls (dialog, message boxes) and the translations.
  Import(cpp::PluginBase* plugin, DataSheet* dataSheet);

  // Asks for a workbook in the viewer's open dialog and imports it.
  void importFromDialog();
  // Imports the workbook held in the stream (a project's copy); nothing for a null stream. What
  // the other imports show in a message box is raised here, for the caller to report.
  void importFromStream(TStream* stream);
  // From the stream when there is one, else from the file at path. Raises the workbook reader's
  // error for a workbook that cannot be read, and, for a row without element class and none
  // above it, the translation of "import.invalid_format" after the cell and the workbook.
  void importWorkbook(const String& path, TStream* stream);

  // Whether a run of this import replaced the reference data.
  bool replaced() const { return replaced_; }
  // The bytes of the workbook file that the import read, as it read them; null after an import
  // from a stream, or when taken.
  std::unique_ptr<TMemoryStream> takeFileBytes() { return std::move(fileBytes_); }
  // After an import that replaced the reference data: the warning that names the value cells
  // read as 0 because they hold no number (the first few, and how many in all); empty when none
  // does. The open dialog's import shows it; the caller of the others shows it.
  const String& warning() const { return warning_; }

  bool readConfigSheet(TXLSWorksheet* sheet);
  void readHeaderTitles(TXLSWorksheet* sheet);
  static TXLSWorksheet* findSheet(TXLSReadWriteII5* workbook, const String& name);

 private:
  // The rows of the read workbook into a new sheet, which replaces the reference data at the end.
  void readWorkbook(TXLSReadWriteII5& workbook, const String& excelPath);
  void showError(const char16_t* text);
  int pluginId() const;

  cpp::PluginBase* plugin_;
  DataSheet* dataSheet_;
  bool raising_ = false;  // errors are raised, not shown
  bool replaced_ = false;
  std::unique_ptr<TMemoryStream> fileBytes_;
  String warning_;
  std::vector<int ColumnNamesPosition::*> namedFields_;  // the fields the Config sheet names
  // The cell of the Config sheet that gives the element class column, and its text; empty when
  // none does.
  String elementClassCell_, elementClassReference_;
  String inBook_;  // " in "PATH"" for the messages of a workbook read from a file
  DataSheet* target_;  // the sheet the running import fills
};
