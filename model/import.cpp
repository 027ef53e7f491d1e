#include "model/import.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include <SysUtils.hpp>

#include "model/moravel_map.h"
#include "shell/helpers.h"
#include "shell/plugin_base.h"
#include "shell/viewer_functions.h"
#include "shell/xml_object.h"

namespace {

const char16_t* const kImportCaption = u"Carbonet";

// The text equals the ASCII text, unit for unit.
bool sameAscii(const String& text, const char* ascii) {
  const char16_t* t = text.c_str();
  int i = 0;
  for (; ascii[i]; ++i)
    if (i >= text.Length() || t[i] != static_cast<unsigned char>(ascii[i])) return false;
  return i == text.Length();
}
constexpr std::uint32_t kImportErrorBox = 16;
constexpr std::uint32_t kImportWarningBox = 48;
constexpr int kNamedValueCells = 5;   // the cells (or sheets) a message names; the rest are counted
constexpr int kQuotedCellText = 24;  // units of a cell's text that a message quotes

// A cell's name as a spreadsheet shows it: C4 for column 2 of row 3 (both from 0).
String cellName(int col, int row) {
  std::u16string letters;
  for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (c - 1) % 26));
  return String(letters) + IntToStr(row + 1);
}

double positiveZero(double v) { return v == 0.0 ? 0.0 : v; }

// What a message says of a formula cell whose result the workbook does not hold.
constexpr const char16_t* kNoStoredResult =
    u" holds a formula without a stored result. Open the workbook in a spreadsheet program, save it and import it again.";

// A cell's text as a message quotes it.
String quotedCellText(const String& text) { return u"\"" + xml::shortValue(text, kQuotedCellText) + u"\""; }

// The sheets' names as a message lists them: "Notes", "Data"; the first few of many.
String sheetNames(TXLSReadWriteII5& workbook) {
  const int count = workbook.Sheets.Count(), listed = std::min(count, kNamedValueCells);
  String names;
  for (int i = 0; i < listed; ++i) names += (i ? u", " : u"") + quotedCellText(workbook.Sheets[i]->Name());
  if (count > listed) names += u" and " + IntToStr(count - listed) + u" more";
  return names;
}

}  // namespace

Import::Import(cpp::PluginBase* plugin, DataSheet* dataSheet) : plugin_(plugin), dataSheet_(dataSheet), target_(dataSheet) {}

int Import::pluginId() const { return plugin_ ? plugin_->pluginId : 0; }

void Import::showError(const char16_t* text) {
  if (raising_) throw Exception(text);
  viewer::message_box(pluginId(), kImportCaption, text, kImportErrorBox);
}

void Import::importFromDialog() {
  String filter = translate(plugin_, "open_xlsx_filter");
  viewer::set_open_dialog_params(pluginId(), filter.c_str(), 0);
  if (!viewer::open_file_dialog(pluginId(), false)) return;
  String path = viewer::viewerText(viewer::get_open_dialog_file_nr(pluginId(), 0));
  importWorkbook(path, nullptr);
  if (!warning_.IsEmpty()) viewer::message_box(pluginId(), kImportCaption, warning_.c_str(), kImportWarningBox);
}

void Import::importFromStream(TStream* stream) {
  if (!stream) return;
  raising_ = true;
  struct Restore {
    bool& flag;
    ~Restore() { flag = false; }
  } restore{raising_};
  importWorkbook(String(), stream);
}

TXLSWorksheet* Import::findSheet(TXLSReadWriteII5* workbook, const String& name) {
  String wanted = name.LowerCase();
  for (int i = 0; i < workbook->Sheets.Count(); ++i)
    if (workbook->Sheets[i]->Name().LowerCase() == wanted) return workbook->Sheets[i];
  return nullptr;
}

void Import::importWorkbook(const String& path, TStream* stream) {
  // The workbook and the new rows are freed before the message is made.
  try {
    auto workbook = std::make_unique<TXLSReadWriteII5>();
    if (stream) {
      workbook->LoadFromStream(stream);
    } else {
      // The file's bytes are read once and kept: what the project saves is the workbook the
      // reference data came from, whatever becomes of the file.
      auto bytes = std::make_unique<TMemoryStream>();
      bytes->LoadFromFile(path);
      workbook->Filename = path;
      try {
        workbook->LoadFromStream(bytes.get());
      } catch (const EXLSReadWriteError& e) {
        // Named as the file it is.
        std::u16string m = e.Message().str();
        const std::u16string fromStream = u"Cannot read the workbook from the stream";
        if (m.rfind(fromStream, 0) == 0) m.replace(0, fromStream.size(), u"Cannot read the workbook \"" + path.str() + u"\"");
        throw EXLSReadWriteError(String(m));
      }
      bytes->Position = 0;
      fileBytes_ = std::move(bytes);
    }
    readWorkbook(*workbook, stream ? String() : path);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(u"Out of memory while importing the workbook; the reference data is unchanged.");
  }
}

void Import::readWorkbook(TXLSReadWriteII5& book, const String& excelPath) {
  TXLSReadWriteII5* workbook = &book;
  DataSheet fresh;
  target_ = &fresh;
  struct Restore {
    Import* self;
    ~Restore() { self->target_ = self->dataSheet_; }
  } restore{this};

  warning_ = String();
  // Where a message points: the cell and the workbook. A workbook read from a stream has no
  // path; its caller names it (the project load names its entry).
  inBook_ = excelPath.IsEmpty() ? String() : u" in \"" + excelPath + u"\"";
  const String theBook = excelPath.IsEmpty() ? String(u"The workbook") : u"The workbook \"" + excelPath + u"\"";
  auto noSheet = [&](const char16_t* text, const char16_t* name) {
    showError((text + (u" " + theBook + u" has no sheet named " + name + u" (in any case); its sheets: " +
                       sheetNames(*workbook) + u"."))
                  .c_str());
  };
  TXLSWorksheet* config = findSheet(workbook, u"Config");
  if (!config) {
    noSheet(u"Config sheet not found. Import terminated.", u"Config");
    return;
  }
  if (!readConfigSheet(config)) return;
  TXLSWorksheet* bim = findSheet(workbook, u"BIM");
  if (!bim) {
    noSheet(u"BIM sheet not found. Import terminated.", u"BIM");
    return;
  }
  const int lastRow = bim->LastRow();
  readHeaderTitles(bim);
  // A user column's title that would hide a property of the set, told with the name its texts
  // show under instead.
  String clashes;
  {
    String titles[3], names[3];
    for (std::size_t k = 0; k < 3 && 10 + k < fresh.columnTitles.size(); ++k) titles[k] = fresh.columnTitles[10 + k];
    MoravelMap::userPropertyNames(titles, names);
    for (int k = 0; k < 3; ++k) {
      if (names[k] == titles[k]) continue;
      String hidden;
      for (const char16_t* own : MoravelMap::kOwnNames)
        if (hidden.IsEmpty() && SameText(titles[k], own)) hidden = own;
      for (int j = 0; j < k && hidden.IsEmpty(); ++j)
        if (SameText(titles[k], names[j])) hidden = names[j];
      clashes += (clashes.IsEmpty() ? u"" : u"\n") +
                 fillIn(translate(plugin_, "message.TitleHidesProperty"),
                        {cellName(userDefinedColumns[static_cast<std::size_t>(k)], 1), inBook_, titles[k], hidden, names[k]});
    }
  }

  // Room for the rows that have a KVTL cell, so that the list is made once, to its size.
  std::size_t withKvtl = 0;
  for (int row = 2; row <= lastRow; ++row)
    if (bim->CellType(kvtlColumn, row) != xctNone) ++withKvtl;
  fresh.rows.reserve(withKvtl);

  const String& inBook = inBook_;
  auto cellOf = [&](int col, int row) { return u"Cell " + cellName(col, row) + u" of the BIM sheet" + inBook; };
  // A formula whose result the workbook does not hold would read as empty or 0: the import
  // stops instead of taking a wrong value.
  auto unresolved = [&](int col, int row) {
    if (!bim->IsFormula(col, row) || bim->CellType(col, row) != xctBlank) return false;
    showError((cellOf(col, row) + kNoStoredResult + u" Import terminated.").c_str());
    return true;
  };
  // A value cell that holds something other than a number reads as 0; such cells are named in
  // one warning after the import. Only the columns the Config sheet names count (another one
  // reads column A, which holds texts), each cell once.
  int notNumbers = 0;
  String named;
  int ColumnNamesPosition::* const valueFields[] = {&ColumnNamesPosition::co2Column, &ColumnNamesPosition::h2oColumn,
                                                   &ColumnNamesPosition::energyColumn, &ColumnNamesPosition::budgetColumn};
  bool warnFor[4] = {};
  for (int i = 0; i < 4; ++i) {
    warnFor[i] = std::find(namedFields_.begin(), namedFields_.end(), valueFields[i]) != namedFields_.end();
    for (int k = 0; k < i; ++k)
      if (warnFor[k] && this->*valueFields[k] == this->*valueFields[i]) warnFor[i] = false;
  }
  auto value = [&](int field, int row) {
    const int col = this->*valueFields[field];
    const TXLSCellType type = bim->CellType(col, row);
    // A stored -0 (a script's -0.0) is 0, as the sets and reports show it.
    if (type == xctFloat) return positiveZero(bim->AsFloat(col, row));
    if (type == xctNone || type == xctBlank) return 0.0;
    const String text = bim->AsString(col, row);
    double v;
    if (type == xctString && TryStrToFloat(text, v)) return positiveZero(v);
    if (!warnFor[field] || (type == xctString && text.Trim().IsEmpty())) return 0.0;  // blanks show as an empty cell
    if (notNumbers++ < kNamedValueCells) named += (named.IsEmpty() ? u"" : u", ") + cellName(col, row) + u" " + quotedCellText(text);
    return 0.0;
  };
  String lastElementClass;
  for (int row = 2; row <= lastRow; ++row) {
    if (unresolved(kvtlColumn, row)) return;
    String kvtl = bim->AsString(kvtlColumn, row);
    if (kvtl.IsEmpty()) continue;
    for (int col : {elementClassColumn, moravelClassColumn, unitColumn, uniclassColumn, descriptionColumn, co2Column,
                    h2oColumn, energyColumn, budgetColumn})
      if (unresolved(col, row)) return;
    for (int col : userDefinedColumns)
      if (unresolved(col, row)) return;
    DataRow r;
    String elementClass = bim->AsString(elementClassColumn, row);
    if (!elementClass.IsEmpty()) {
      r.elementClass = elementClass;
      lastElementClass = elementClass;
    } else if (!lastElementClass.IsEmpty()) {
      r.elementClass = lastElementClass;
    } else {
      const String rowOf =
          u"Row " + IntToStr(row + 1) + u" of the BIM sheet" + inBook + u": no element class, as ";
      const String where =
          elementClassColumn >= 0
              ? cellOf(elementClassColumn, row) + u": no element class, and no row above gives one. "
          : elementClassCell_.IsEmpty()
              ? rowOf + u"the Config sheet names no column.ElementIFC. "
              : rowOf + u"column.ElementIFC in cell " + elementClassCell_ + u" of the Config sheet is " +
                    quotedCellText(elementClassReference_) + u", which names no column. ";
      throw Exception(where + translate(plugin_, "import.invalid_format"));
    }
    r.moravelClass = bim->AsString(moravelClassColumn, row);
    r.kvtl = std::move(kvtl);
    const String unit = bim->AsString(unitColumn, row);
    if (!unit.IsEmpty() && unit.Length() <= 2) {  // no unit text is longer
      const String lower = unit.LowerCase();
      for (UnitOfRef u = 0; u <= 3; ++u)
        if (sameAscii(lower, unitOfRefChars(u))) r.unitOfRef = u;
    }
    r.uniclass = bim->AsString(uniclassColumn, row);
    r.description = bim->AsString(descriptionColumn, row);
    r.co2 = value(0, row);
    r.h2o = value(1, row);
    r.energy = value(2, row);
    r.budget = value(3, row);
    r.userTexts.reserve(userDefinedColumns.size());
    for (int col : userDefinedColumns) r.userTexts.push_back(bim->AsString(col, row));
    fresh.rows.push_back(std::move(r));
  }
  fresh.ExcelPath = excelPath;
  *dataSheet_ = std::move(fresh);
  replaced_ = true;
  warning_ = clashes;
  if (notNumbers == 0) return;
  const String separator(FormatSettings.DecimalSeparator, 1);
  if (!warning_.IsEmpty()) warning_ += u"\n";
  warning_ += (notNumbers == 1 ? String(u"1 value cell of the BIM sheet") + inBook + u" holds no number and reads as 0: "
                              : IntToStr(notNumbers) + u" value cells of the BIM sheet" + inBook +
                                    u" hold no number and read as 0: ") +
             named + (notNumbers > kNamedValueCells ? u" and " + IntToStr(notNumbers - kNamedValueCells) + u" more" : String()) +
             u". A text is a number only when written with the decimal separator \"" + separator +
             u"\" of the regional settings and no thousands separator.";
}

namespace {

// A Config reference: decimal digits, the column counted from 1 (0 names none, -1), or one
// letter A to Z in either case, blanks around either aside. Anything else (a sign, a hexadecimal
// form, a character that is no letter, a number past the range) is no reference.
bool columnReference(const String& text, int& column) {
  const String t = text.Trim();
  const std::u16string& s = t.str();
  if (s.empty()) return false;
  if (s.size() == 1 && ((s[0] >= u'A' && s[0] <= u'Z') || (s[0] >= u'a' && s[0] <= u'z'))) {
    column = (s[0] | 0x20) - u'a';
    return true;
  }
  long long n = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    n = n * 10 + (c - u'0');
    if (n > INT_MAX) return false;
  }
  column = static_cast<int>(n) - 1;
  return true;
}

}  // namespace

bool Import::readConfigSheet(TXLSWorksheet* sheet) {
  struct Key {
    const char16_t* key;
    int ColumnNamesPosition::*column;
  };
  static const Key keys[] = {
      {u"column.ElementIFC", &ColumnNamesPosition::elementClassColumn},
      {u"column.ClassMoravel", &ColumnNamesPosition::moravelClassColumn},
      {u"column.KVTL", &ColumnNamesPosition::kvtlColumn},
      {u"column.UniclassCode", &ColumnNamesPosition::uniclassColumn},
      {u"column.UnitOfRef", &ColumnNamesPosition::unitColumn},
      {u"column.Description", &ColumnNamesPosition::descriptionColumn},
      {u"column.CO2", &ColumnNamesPosition::co2Column},
      {u"column.H2O", &ColumnNamesPosition::h2oColumn},
      {u"column.Energy", &ColumnNamesPosition::energyColumn},
      {u"column.Budget", &ColumnNamesPosition::budgetColumn},
      {u"column.userDefinied", nullptr},
  };
  auto invalid = [&](int col, int row, const String& what) {
    showError((u"Config sheet is not valid. Import terminated. Cell " + cellName(col, row) + u" of the Config sheet" +
               inBook_ + what)
                  .c_str());
    return false;
  };
  const int lastRow = sheet->LastRow();
  for (int row = 0; row <= lastRow; ++row) {
    // A key or a reference by a formula whose result the workbook does not hold would read as empty.
    for (int col : {0, 1})
      if (sheet->IsFormula(col, row) && sheet->CellType(col, row) == xctBlank) return invalid(col, row, kNoStoredResult);
    String key = sheet->AsString(0, row).UpperCase();
    String reference = sheet->AsString(1, row);
    int column;
    if (!columnReference(reference, column)) {
      return invalid(1, row,
                     (reference.IsEmpty() ? String(u" is empty") : u" holds " + quotedCellText(reference)) +
                         u", which is neither a column number nor a single column letter.");
    }
    for (const Key& k : keys) {
      if (key != String(k.key).UpperCase()) continue;
      if (k.column) this->*k.column = column;
      else userDefinedColumns.push_back(column);
      if (k.column == &ColumnNamesPosition::elementClassColumn) {
        elementClassCell_ = cellName(1, row);
        elementClassReference_ = reference;
      }
      if (k.column) namedFields_.push_back(k.column);
      break;
    }
  }
  return true;
}

void Import::readHeaderTitles(TXLSWorksheet* sheet) {
  std::vector<String>& titles = target_->columnTitles;
  titles.clear();
  for (int col : {elementClassColumn, moravelClassColumn, kvtlColumn, uniclassColumn, unitColumn, descriptionColumn,
                  co2Column, h2oColumn, energyColumn, budgetColumn})
    titles.push_back(sheet->AsString(col, 1));
  for (int col : userDefinedColumns) titles.push_back(sheet->AsString(col, 1));
}
