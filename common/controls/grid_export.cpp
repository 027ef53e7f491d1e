#include "common/controls/grid_export.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <XLSReadWriteII5.hpp>
#include <shellapi.h>

#include "common/base/cmpt_common.h"
#include "common/base/localization.h"
#include "common/controls/message_dialog.h"

MX_save_dialog::MX_save_dialog(TComponent* AOwner) : TSaveDialog(AOwner) {
  Template = u"MX_SAVE_DIALOG";
  Options << ofOverwritePrompt;
}

namespace gridexport {
bool readNumber(const UnicodeString& text, double& value) {
  char16_t dec = FormatSettings.DecimalSeparator, thousands = FormatSettings.ThousandSeparator;
  std::string clean;
  for (char16_t c : text.str()) {
    if (c == u' ' || c == 160 || c == thousands) continue;
    if (c == u'.' || c == u',' || c == dec) {
      clean += '.';
    } else if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+') {
      clean += static_cast<char>(c);
    } else {
      return false;
    }
  }
  if (clean.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(clean.c_str(), &end);
  if (!end || *end != 0 || !std::isfinite(v)) return false;
  value = v;
  return true;
}

namespace {
bool holds(const Span& a, const Span& b) {
  return a.col1 <= b.col1 && a.col2 >= b.col2 && a.row1 <= b.row1 && a.row2 >= b.row2;
}
bool joinable(const Span& a, const Span& b) {
  if (a.row1 == b.row1 && a.row2 == b.row2) return b.col1 <= a.col2 + 1 && a.col1 <= b.col2 + 1;
  if (a.col1 == b.col1 && a.col2 == b.col2) return b.row1 <= a.row2 + 1 && a.row1 <= b.row2 + 1;
  return false;
}
}  // namespace

UnicodeString cellText(const UnicodeString& text, bool& cut) {
  // Cut as the workbook writer counts: the escapes of what XML cannot hold take room too.
  const int keep = TXLSWorksheet::CellTextFit(text);
  cut = keep < text.Length();
  return cut ? UnicodeString(text.str().substr(0, static_cast<std::size_t>(keep))) : text;
}

UnicodeString cellNames(const std::vector<UnicodeString>& names) {
  constexpr std::size_t kShown = 20;
  std::u16string list;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) list += (i ? u", " : u"") + names[i].str();
  if (names.size() > kShown) list += u", \u2026";
  return UnicodeString(list);
}

void addSpan(std::vector<Span>& spans, Span s) {
  for (Span& e : spans) {
    if (holds(e, s)) return;
    if (holds(s, e)) {
      e = s;
      return;
    }
    if (joinable(e, s)) {
      e = Span{std::min(e.col1, s.col1), std::min(e.row1, s.row1), std::max(e.col2, s.col2), std::max(e.row2, s.row2)};
      return;
    }
  }
  spans.push_back(s);
}
String systemText(DWORD error) {
  WCHAR text[512] = {};
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 512, nullptr) == 0)
    return u"System error " + IntToStr(static_cast<int>(error));
  std::u16string s(text);
  while (!s.empty() && (s.back() == u'\r' || s.back() == u'\n' || s.back() == u'.')) s.pop_back();
  return String(s);
}
// The message with the value in the place of its %s, or after it where it has none.
static std::u16string fillIn(std::u16string text, const std::u16string& value) {
  const std::size_t at = text.find(u"%s");
  if (at != std::u16string::npos)
    text.replace(at, 2, value);
  else
    text += u" " + value;
  return text;
}
}  // namespace gridexport

String MX_column_grid::getGridTitle() const {
  if (!DocumentName.IsEmpty() && !Id.IsEmpty()) return DocumentName + u" - " + Id;
  return DocumentName.IsEmpty() ? Id : DocumentName;
}

void MX_column_grid::SetDocumentNameFromFileName(const String& path) {
  const std::u16string& p = path.str();
  std::size_t slash = p.find_last_of(u"\\/");
  ExportFolder = slash == std::u16string::npos ? String() : String(p.substr(0, slash));
  std::u16string name = slash == std::u16string::npos ? p : p.substr(slash + 1);
  std::size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  DocumentName = String(name);
}

void MX_column_grid::ExportGridToFile() {
  MX_save_dialog* dlg = SaveDialog;
  if (!dlg) return;
  dlg->Filter = u"Arkusz kalkulacyjny Excel|*.xlsx|Pliki CSV|*.csv";
  dlg->DefaultExt = u"xlsx";
  dlg->FilterIndex = 1;
  dlg->FileName = getGridTitle();
  dlg->InitialDir = ExportFolder;
  if (!dlg->Execute()) return;
  bool written = true;
  if (dlg->FilterIndex == 2) {
    try {
      ExportToCsv(dlg->FileName);
    } catch (const Exception& e) {
      showMessageDialog(e.Message(), localizedText(loc::warning_error), 0x2010, String(), String(), nullptr);
      written = false;
    }
  } else {
    written = ExportToXls(dlg->FileName);
  }
  // Opened only after a successful write, and shown.
  if (written && dlg->openInDefaultApp)
    ShellExecuteW(nullptr, u"open", dlg->FileName.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void MX_column_grid::ExportToCsv(const String& fileName) {
  TStringList lines;
  if (OnExportCsv) {
    OnExportCsv(this, &lines);
  } else {
    for (int row = 0; row < GetRowCount(); ++row) {
      std::u16string line;
      for (int col = 1; col < GetColCount(); ++col) {
        TRect rect(0, 0, std::max(0, GetColWidth(col)), std::max(0, GetRowHeight(row)));
        if (!initCellDrawing(col, row, rect, getGridDrawState(col, row))) continue;
        invokeCellDataEvent();
        std::u16string text = cell_.hasFlag(gcfHideText) ? std::u16string() : cell_.text.str();
        line += u'"';
        // Quotes inside a text are doubled, so the field reads back as it was.
        for (char16_t c : text) {
          line += c;
          if (c == u'"') line += u'"';
        }
        line += u"\";";
      }
      lines.Add(String(line));
    }
  }
  // In the ANSI code page, each line ended by CR LF; written beside the target and renamed over
  // it once complete.
  std::string bytes;
  for (int i = 0; i < lines.Count; ++i) {
    bytes += AnsiString(lines.Strings[i].get()).str();
    bytes += "\r\n";
  }
  // An old file is replaced as the file it is: a name that is a symbolic link stays one, and the
  // file it points at gets the export, with its permissions and owner.
  auto refused = [&fileName](DWORD error) {
    return EFCreateError(u"Cannot create file \"" + fileName + u"\". " + gridexport::systemText(error));
  };
  std::u16string target = fileName.str();
  bool replacing = false, madeTarget = false;
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE old = CreateFileW(fileName.c_str(), 0, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (old == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A loop of links names no file that could be written.
    if (error == ERROR_CANT_RESOLVE_FILENAME) throw refused(error);
    // No file yet: made empty where the name leads (through a link that points at no file yet, as
    // a write through the name would), so that the export takes its place and the link stays.
    if (error == ERROR_FILE_NOT_FOUND) {
      old = CreateFileW(fileName.c_str(), 0, shareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      madeTarget = old != INVALID_HANDLE_VALUE && GetLastError() != ERROR_ALREADY_EXISTS;
    }
  }
  if (old != INVALID_HANDLE_VALUE) {
    std::u16string path(MAX_PATH, u'\0');
    DWORD n = GetFinalPathNameByHandleW(old, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n >= path.size()) {
      path.resize(n);
      n = GetFinalPathNameByHandleW(old, path.data(), n, 0);
    }
    CloseHandle(old);
    if (n > 0 && n < path.size()) {
      path.resize(n);
      if (path.rfind(u"\\\\?\\", 0) == 0) path.erase(0, 4);
      target = path;
      replacing = true;
    } else if (madeTarget) {
      DeleteFileW(fileName.c_str());
      madeTarget = false;
    }
  }
  // The empty file made above goes again when the export does not take its place.
  struct MadeTarget {
    const std::u16string& path;
    bool& made;
    ~MadeTarget() {
      if (made) DeleteFileW(path.c_str());
    }
  } madeGuard{target, madeTarget};
  // A short name of its own beside that file: the target's name may be as long as a name can be.
  const std::size_t slash = target.find_last_of(u"\\/");
  const std::u16string folder = slash == std::u16string::npos ? std::u16string(u".") : target.substr(0, slash + 1);
  WCHAR tempName[MAX_PATH + 1] = {};
  if (GetTempFileNameW(folder.c_str(), u"csv", 0, tempName) == 0) {
    const DWORD error = GetLastError();
    throw refused(error == ERROR_DIRECTORY ? ERROR_PATH_NOT_FOUND : error);
  }
  HANDLE out = CreateFileW(tempName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    DeleteFileW(tempName);
    throw refused(error);
  }
  // Every write and the flush are checked: a disk that takes only part of the file says so.
  DWORD error = ERROR_SUCCESS;
  for (std::size_t at = 0; at < bytes.size() && error == ERROR_SUCCESS;) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(out, bytes.data() + at, chunk, &written, nullptr)) error = GetLastError();
    at += written;
  }
  if (error == ERROR_SUCCESS && !FlushFileBuffers(out)) error = GetLastError();
  CloseHandle(out);
  if (error != ERROR_SUCCESS) {
    DeleteFileW(tempName);
    throw EWriteError(u"Cannot write file \"" + fileName + u"\". " + gridexport::systemText(error));
  }
  // Flushed above; the move written through, so that the disk holds the old file or the new one.
  const BOOL moved = replacing ? ReplaceFileW(target.c_str(), tempName, nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_WRITE_THROUGH, nullptr, nullptr)
                               : MoveFileExW(tempName, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!moved) {
    const DWORD moveError = GetLastError();
    DeleteFileW(tempName);
    throw refused(moveError);
  }
  madeTarget = false;
}

bool MX_column_grid::ExportToXls(const String& fileName) {
  checkAllRowsHeight();
  TXLSReadWriteII5 workbook;
  workbook.Version = xvExcel2007;
  if (workbook.Count() == 0) workbook.Sheets.Add();
  // The grid's own writer, on the first sheet.
  auto writeSheet = [this](TXLSWorksheet& sheet, std::vector<String>& cut) {
    // Columns: those whose header cell the grid accepts.
    int exported = 0;
    for (int col = 0; col < GetColCount(); ++col) {
      TRect rect(0, 0, std::max(0, GetColWidth(col)), std::max(0, GetRowHeight(0)));
      if (GetRowCount() == 0 || !initCellDrawing(col, 0, rect, getGridDrawState(col, 0))) continue;
      sheet.SetColumnPixelWidth(exported++, GetColWidth(col));
    }
    std::vector<gridexport::Span> spans;
    int sheetRow = 0;
    for (int row = 0; row < GetRowCount(); ++row) {
      if (GetRowHeight(row) == -1) continue;
      sheet.SetRowPixelHeight(sheetRow, GetRowHeight(row));
      int sheetCol = 0;
      for (int col = 0; col < GetColCount(); ++col) {
        TRect rect(0, 0, std::max(0, GetColWidth(col)), std::max(0, GetRowHeight(row)));
        if (!initCellDrawing(col, row, rect, getGridDrawState(col, row))) continue;
        invokeCellDataEvent();
        cell_.removeFlags(gcfSelected | gcfFocused);
        cell_.resolveColors();
        const UnicodeString& text = cell_.text;
        double number = 0;
        if (cell_.hasTextFormat(DT_RIGHT) && gridexport::readNumber(text, number)) {
          sheet.SetAsFloat(sheetCol, sheetRow, number);
        } else if (!text.IsEmpty()) {
          bool wasCut = false;
          sheet.SetAsString(sheetCol, sheetRow, gridexport::cellText(text, wasCut));
          if (wasCut) cut.push_back(ColRowToRefStr(sheetCol, sheetRow));
        }
        TXLSCellStyle style;
        style.vert = cell_.hasTextFormat(DT_BOTTOM) ? cvaBottom : cell_.hasTextFormat(DT_VCENTER) ? cvaCenter : cvaTop;
        style.horiz = cell_.hasTextFormat(DT_RIGHT) ? chaRight : cell_.hasTextFormat(DT_CENTER) ? chaCenter : chaLeft;
        style.wrap = cell_.hasTextFormat(DT_WORDBREAK);
        // The font of the cell's resolved style, with the cell's own styles.
        if (const MX_FONT* slot = getMxFont(cell_.textElem.fontIndex); slot && slot->font) {
          style.fontName = slot->font->Name.get().toUtf8();
          style.fontSize = slot->font->Size.get();
          style.fontCharset = slot->font->Charset.get();
        }
        style.bold = cell_.hasFlag(gcfBold);
        style.italic = cell_.hasFlag(gcfItalic);
        style.strikeOut = cell_.hasFlag(gcfStrikeOut);
        style.font = static_cast<std::uint32_t>(colorToRgbSwapped(cell_.textColorOf()));
        style.fill = static_cast<std::uint32_t>(colorToRgbSwapped(cell_.textElem.backgroundColor));
        for (TXLSBorder& b : style.borders) b = TXLSBorder{cbsThin, 0};  // colour index 8: black
        sheet.SetCellStyle(sheetCol, sheetRow, style);
        if (cell_.hasFlag(gcfHideText) && sheetCol < exported - 1)
          gridexport::addSpan(spans, gridexport::Span{sheetCol, sheetRow, sheetCol + 1, sheetRow});
        ++sheetCol;
      }
      ++sheetRow;
    }
    for (const auto& s : spans) sheet.MergeCells(s.col1, s.row1, s.col2, s.row2);
  };
  std::vector<String> cut;
  try {
    if (OnExportXls) OnExportXls(this, &workbook);
    else writeSheet(*workbook.Sheets[0], cut);
    workbook.Filename = fileName;
    workbook.Write();
  } catch (const EXLSWriteLimitError& e) {
    // The file size limit or the user's quota refused the workbook: the message says which.
    const std::u16string text =
        gridexport::fillIn(localize("grid.write_refused", u"Plik nie został zapisany. %s"), e.Message().str());
    showMessageDialog(String(text), localizedText(loc::warning_error), 0x2010, String(), String(), nullptr);
    return false;
  } catch (const EWriteError& e) {
    // A disk without room for the workbook: the message says which disk and what it needs.
    const std::u16string text = gridexport::fillIn(
        localize("grid.disk_full", u"Plik nie mieści się na dysku. %s"), e.Message().str());
    showMessageDialog(String(text), localizedText(loc::warning_error), 0x2010, String(), String(), nullptr);
    return false;
  } catch (const Exception&) {
    showMessageDialog(localizedText(loc::grid_cant_write_file), localizedText(loc::warning_error), 0x2010, String(),
                      String(), nullptr);
    return false;
  }
  if (!cut.empty()) {
    // Written whole but for texts longer than a cell holds: the user is told which cells.
    std::u16string text = localize("grid.texts_cut", u"Teksty dłuższe, niż mieści komórka, zostały skrócone do "
                                                      u"tego, co mieści komórka, w komórkach: %s");
    if (text.empty()) text = u"%s";
    text = gridexport::fillIn(text, gridexport::cellNames(cut).str());
    showMessageDialog(String(text), localizedText(loc::warning_warning), 0x2030, String(), String(), nullptr);
  }
  return true;
}
