/*
 * Writes one report table as an xlsx workbook through the XLSReadWriteII5 component. write drives
 * it: it first composes the view screenshots into one picture, because pictureRows needs that
 * picture to reserve rows above the title on the report sheet. It then writes the title block, the
 * header and the rows, recursing so that each row's children form an outline group. Last, it
 * places the picture on the report sheet or on a sheet of its own. The cursor row_ is shared by
 * all the writers: each one puts its cells on row_ and moves it on. Cells whose text was cut, and
 * links that were dropped, are recorded by cell name for the caller.
 */
#include "exporter/excel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <Graphics.hpp>
#include <pngimage.hpp>
#include <SysUtils.hpp>
#include <XLSReadWriteII5.hpp>

#include "common/base/cmpt_common.h"
#include "common/controls/grid_export.h"
#include "shell/helpers.h"

namespace exporter {

namespace {

// These are 0xRRGGBB values, already in the workbook's form; Windows colours from the table go
// through rgbOf instead.
constexpr std::uint32_t kHeaderFill = 0xE6E6E6, kHeaderLine = 0x9C9C9C, kGridLine = 0xC0C0C0;

TXLSBorder thin(std::uint32_t rgb) { return {cbsThin, rgb}; }

// Keeps only the low 24 bits of the converted colour.
std::uint32_t rgbOf(std::uint32_t windowsColor) { return colorToRrggbb(windowsColor) & 0xFFFFFFu; }

// A translated text as a sheet name: what a sheet name or XML cannot hold becomes '_', at most
// 31 characters, never empty.
String sheetName(const String& text) {
  // The cut to 31 code units can split a surrogate pair and leave a lone high surrogate at the
  // end; the loop below then turns it into '_'.
  std::u16string s = text.str().substr(0, 31);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char16_t& c = s[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
    // A surrogate counts as paired only when its partner sits right next to it; a lone half is
    // replaced.
    const bool paired = high ? i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF
                             : low && i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF;
    // Neither what a sheet name cannot hold nor what XML cannot hold.
    if (c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' || c == u'\\' || c < 0x20 ||
        c == 0xFFFE || c == 0xFFFF || ((high || low) && !paired))
      c = u'_';
  }
  // A sheet name may not begin or end with an apostrophe.
  if (!s.empty() && s.front() == u'\'') s.front() = u'_';
  if (!s.empty() && s.back() == u'\'') s.back() = u'_';
  return s.empty() ? String(u"Views") : String(s);
}

}  // namespace

Excel::Excel(Exporter& exporter) : exporter_(exporter), gradients_(exporter.columns.hasGradients()) {}
Excel::~Excel() = default;

bool Excel::write(const String& fileName) {
  // Each call starts a new workbook. Sheet 0 is deleted so that the sheets added below are the
  // only ones in it.
  xls_ = std::make_unique<TXLSReadWriteII5>();
  xls_->Version = xvExcel2007;
  xls_->Filename = fileName;
  xls_->Sheets.Delete(0);
  // Cleared on each call, so both lists describe only the last write.
  cutCells_.clear();
  unlinkedCells_.clear();
  try {
    // The picture must exist before writeSheet, whose pictureRows reads picture_ to leave rows for
    // it.
    buildViewsPicture();
    writeSheet();
    writeViewsSheet();
    xls_->Write();
  } catch (const StopExportException&) {
    // A stop throws before Write, so no file is written; any other exception passes to the caller.
    return false;
  }
  return true;
}

void Excel::writeSheet() {
  // Progress counting starts again with the new sheet.
  lastReport_ = 0;
  sheet_ = xls_->Sheets.Add();
  sheet_->SetRowSumsBelow(false);
  if (!exporter_.sheet.name.IsEmpty()) sheet_->SetName(exporter_.sheet.name);
  // The title begins below the reserved picture rows, or at row 0 when the picture goes to its own
  // sheet.
  row_ = pictureRows();
  writeTitle();
  writeHeader();
  writeRows(exporter_.sheet.root);
}

String Excel::cellText(int col, int row, const String& text) {
  bool cut = false;
  String kept = gridexport::cellText(text, cut);
  // Records the name as a spreadsheet shows it, such as "B8", so the caller can list the cut
  // cells.
  if (cut) cutCells_.push_back(ColRowToRefStr(col, row));
  return kept;
}

void Excel::putText(int col, int row, const String& text) { sheet_->SetAsString(col, row, cellText(col, row, text)); }

String Excel::cutCellsText() const { return gridexport::cellNames(cutCells_); }

String Excel::unlinkedCellsText() const { return gridexport::cellNames(unlinkedCells_); }

void Excel::titleRow(const char* key, const String& value) {
  // The value is merged across every data column and the count column. With 3 columns, last is 4
  // and columns B to E are merged.
  const int last = static_cast<int>(exporter_.columns.size()) + 1;
  putText(0, row_, reportText(key));
  putText(1, row_, value);
  // With no columns, last is 1 and there is nothing to merge.
  if (last > 1) sheet_->MergeCells(1, row_, last, row_);
  ++row_;
}

void Excel::writeTitle() {
  const int last = static_cast<int>(exporter_.columns.size()) + 1;
  titleRow("text.Title", exporter_.name);
  putText(0, row_, reportText("column.Date"));
  // The date is written as a real date value, aligned left like the texts around it.
  sheet_->SetAsDateTime(1, row_, Now());
  sheet_->SetCellHorizAlignment(1, row_, chaLeft);
  if (last > 1) sheet_->MergeCells(1, row_, last, row_);
  ++row_;
  titleRow("text.Author", userDisplayName());
  // Adds one FileName row and one TimeStamp row for each model the exporter iterates over.
  for (const ProjectInfo* p = exporter_.firstProjectInfo(); p; p = exporter_.nextProjectInfo()) {
    const ProjectInfo info = *p;
    titleRow("text.FileName", info.fileName);
    titleRow("text.TimeStamp", info.timeStamp);
  }
  // After this empty row, row_ points at the header row.
  ++row_;  // one empty row
}

void Excel::writeHeader() {
  const Columns& columns = exporter_.columns;
  const int n = static_cast<int>(columns.size());
  const int h = row_;
  // Each width gets 20 pixels of padding. Column 0 is the number column.
  sheet_->SetColumnPixelWidth(0, exporter_.numberColumnWidth + 20);
  for (int i = 1; i <= n; ++i) sheet_->SetColumnPixelWidth(i, columns[static_cast<std::size_t>(i - 1)].width + 20);
  // All header lines get borders 0 and 2. Only the first line gets border 1 and only the lower
  // lines get border 3, so the two or three lines read as one box.
  auto cell = [&](int col, int row, const String& text, bool top, bool bottom) {
    putText(col, row, text);
    TXLSCellStyle s;
    s.vert = cvaCenter;
    s.horiz = chaCenter;
    s.wrap = true;
    s.fill = kHeaderFill;
    s.borders[0] = thin(kHeaderLine);
    s.borders[2] = thin(kHeaderLine);
    if (top) s.borders[1] = thin(kHeaderLine);
    if (bottom) s.borders[3] = thin(kHeaderLine);
    sheet_->SetCellStyle(col, row, s);
  };
  cell(0, h, reportText("column.Number"), true, false);
  for (int i = 1; i <= n; ++i) cell(i, h, columns[static_cast<std::size_t>(i - 1)].captionText(), true, false);
  if (exporter_.AddColumnCount) cell(n + 1, h, reportText("column.Count"), true, false);
  // The caption and source lines are always written; the unit line is added only when some column
  // has a unit. For example, a header at row 8 with units puts the first data row at 11.
  int rows = 2;
  auto lower = [&](int row, auto text) {
    cell(0, row, String(), false, true);
    for (int i = 1; i <= n; ++i) cell(i, row, text(columns[static_cast<std::size_t>(i - 1)]), false, true);
    if (exporter_.AddColumnCount) cell(n + 1, row, String(), false, true);
  };
  lower(h + 1, [](const Column& c) { return c.sourceText(); });
  if (columns.hasUnits()) {
    lower(h + 2, [](const Column& c) { return c.unitText(); });
    rows = 3;
  }
  row_ = h + rows;
}

void Excel::writeRows(const xls::Row& row) {
  // When gradients are used, data cells get no row colour, so cells without their own colour stay
  // white. The label cell still takes the row colour.
  const std::uint32_t dataColor = gradients_ ? xls::kNoColor : row.color;
  writeCell(0, row.label, row.color);
  for (std::size_t k = 0; k < row.cells.size(); ++k) writeCell(static_cast<int>(k) + 1, row.cells[k], dataColor);
  if (exporter_.AddColumnCount) writeCell(static_cast<int>(row.cells.size()) + 1, row.summary, dataColor);
  reportProgress();
  // This is the row of the first child, because writeChildRows moves row_ on before writing each
  // child.
  const int first = row_ + 1;
  writeChildRows(row);
  // The level-0 root row is never grouped.
  if (row.level > 0) groupRows(row, first);
}

void Excel::writeChildRows(const xls::Row& row) {
  // Hidden children are not written at all, so they take no rows.
  if (row.isChildrenHidden()) return;
  for (const xls::Row* c = row.firstChildRow(); c; c = c->nextRow()) {
    // When the loop ends, row_ rests on the last row written under this row.
    ++row_;
    writeRows(*c);
  }
}

void Excel::groupRows(const xls::Row& row, int first) {
  // The group leaves out the row's own sum and spacer rows, when it has them.
  int last = row_;
  if (!row.isChildrenHidden()) {
    if (row.summaryRow) --last;
    if (row.spacerRow) --last;
  }
  sheet_->GroupRows(first, last, false);
}

void Excel::writeCell(int col, const xls::Cell& cell, std::uint32_t rowColor) {
  switch (cell.value.type) {
    case xls::Value::Text: {
      // The text is cut first, so a link shows the cut text.
      const String text = cellText(col, row_, cell.value.text);
      // A link needs a text to show: without one the writer would show its target. A target
      // longer than a link takes leaves the text alone in the cell.
      if (!cell.hyperlink.IsEmpty() && !text.IsEmpty() && sheet_->HyperlinkCount() < TXLSWorksheet::kMaxHyperlinks) {
        // Once the sheet's link limit is reached, the text is written without a link and the cell
        // is not recorded in unlinkedCells.
        if (TXLSWorksheet::HyperlinkTargetFits(cell.hyperlink)) sheet_->MakeHyperlink(col, row_, cell.hyperlink, text);
        else unlinkedCells_.push_back(ColRowToRefStr(col, row_));
      }
      sheet_->SetAsString(col, row_, text);
      break;
    }
    case xls::Value::Number: sheet_->SetAsFloat(col, row_, cell.value.number); break;
    case xls::Value::Boolean: sheet_->SetAsBoolean(col, row_, cell.value.number != 0); break;
    default: sheet_->SetAsBlank(col, row_, true); break;
  }

  // Colours and font style.
  std::uint32_t fill = 0xFFFFFF, font = 0;
  // Colours are applied in order: white fill and black font by default, then the theme colours
  // when UseColors is set, then the user colours. Among the user colours, the cell's own
  // background wins, with its font colour; otherwise the row's colour is used, with a black or
  // white font chosen by isLight.
  if (exporter_.UseColors) {
    if (cell.themeBack != xls::kNoColor) fill = cell.themeBack;
    if (cell.themeFont != xls::kNoColor) font = cell.themeFont;
  }
  if (exporter_.UseUserColors) {
    if (cell.userBack != xls::kNoColor) {
      fill = cell.userBack;
      if (cell.userFont != xls::kNoColor) font = cell.userFont;
    } else if (rowColor != xls::kNoColor) {
      fill = rowColor;
      font = isLight(rowColor) ? 0x000000u : 0xFFFFFFu;
    }
  }
  if (cell.highlight) font = 0x0000FF;
  if (fill == 0) fill = 1;
  TXLSCellStyle s;  // a row's cells are written once
  s.fill = rgbOf(fill);
  s.font = rgbOf(font);
  s.bold = cell.bold;

  // Borders.
  for (int i = 0; i < 4; ++i) {
    // The default is a thin grid line. With UseColors, style 2 becomes medium, any other non-zero
    // style is thin in the cell's colour, and style 0 stays a thin grid line.
    TXLSBorder b = thin(kGridLine);
    if (exporter_.UseColors) {
      const xls::Border& c = cell.borders[i];
      b.style = c.style == 2 ? cbsMedium : cbsThin;
      b.color = c.style != 0 ? rgbOf(c.color) : kGridLine;
    }
    s.borders[i] = b;
  }

  // Alignment.
  if (cell.alignment == 1) s.horiz = chaLeft;
  if (cell.alignment == 2) s.horiz = chaCenter;
  if (cell.alignment == 3) s.horiz = chaRight;
  sheet_->SetCellStyle(col, row_, s);
}

void Excel::reportProgress() {
  const int total = exporter_.sheet.rowCount();
  if (total == 0 || !progress) return;
  // This runs after every row but reports only when more than 100 rows have been written since the
  // last report.
  if (row_ - lastReport_ < 101) return;
  // For example, row 250 of 1000 gives 25. row_ also counts the title and header rows, so the
  // result is capped at 100. The long long keeps row_ × 100 from overflowing.
  const int percent = std::min(100, static_cast<int>(static_cast<long long>(row_) * 100 / total));
  // Throwing unwinds the whole row recursion back to write.
  if (!progress(percent)) throw StopExportException();
  lastReport_ = row_;
}

// --- views ---

int Excel::viewMode() const { return exporter_.View >= 1 && exporter_.View <= 4 ? exporter_.View : 0; }

double Excel::pictureScale() const {
  // On the report sheet the scale is 0.4. On a separate sheet it is 1.0 for one shot, 0.7 for two
  // and 0.5 for more.
  if (!exporter_.ViewsOnSeparateSheet) return 0.4;
  const std::size_t m = screenshots_.size();
  return m <= 1 ? 1.0 : m == 2 ? 0.7 : 0.5;
}

std::pair<int, int> Excel::pictureSize() const {
  if (screenshots_.empty()) return {0, 0};
  const double s = pictureScale();
  // Every shot is sized from the first one's size.
  const double w0 = screenshots_[0]->GetWidth(), h0 = screenshots_[0]->GetHeight();
  const auto m = static_cast<double>(screenshots_.size());
  // More than two shots on a separate sheet form two rows of two. Three 800×600 shots give
  // 800×600. On the report sheet they form one row: at 0.4 that is 960×240.
  if (exporter_.ViewsOnSeparateSheet && screenshots_.size() > 2)
    return {static_cast<int>(w0 * s * 2), static_cast<int>(s * h0 * 2)};
  return {static_cast<int>(w0 * s * m), static_cast<int>(s * h0)};
}

int Excel::pictureRows() const {
  // Rows are reserved only when the picture goes on the report sheet.
  if (!exporter_.AddView || exporter_.ViewsOnSeparateSheet || !picture_ || screenshots_.empty()) return 0;
  // Uses the height of row 0, or a default height before any sheet exists.
  const double p = sheet_ ? sheet_->RowPixelHeight(0) : TXLSWorksheet::kDefaultRowPixels;
  // Whole rows under the whole picture: rounding to the nearest row let it cover the title.
  return p > 0 ? static_cast<int>(std::ceil(picture_->GetHeight() / p)) : 0;
}

void Excel::buildViewsPicture() {
  screenshots_.clear();
  picture_.reset();
  if (!exporter_.AddView) return;
  // An out-of-range View is sent as mode 0.
  if (takeScreenshots) takeScreenshots(screenshots_, objects::modelInfo.pluginId, viewMode());
  if (screenshots_.empty()) return;
  const auto [width, height] = pictureSize();
  auto picture = std::make_unique<TBitmap>();
  picture->SetPixelFormat(pf32bit);
  // The picture is at least 1×1 pixel, even when the shots have no size.
  picture->SetSize(std::max(1, width), std::max(1, height));
  const double s = pictureScale();
  int x = 0, y = 0;
  for (std::size_t i = 0; i < screenshots_.size(); ++i) {
    TBitmap& shot = *screenshots_[i];
    // Each shot is scaled by its own size.
    const int w = static_cast<int>(shot.GetWidth() * s), h = static_cast<int>(shot.GetHeight() * s);
    picture->GetCanvas()->StretchDraw(TRect(x, y, x + w, y + h), &shot);
    x += w;
    // In the two-row layout, the drawing position moves to the second row after the second shot.
    if (exporter_.ViewsOnSeparateSheet && screenshots_.size() > 2 && i == 1) {
      x = 0;
      y += h;
    }
  }
  // picture_ is set only once the composition is finished.
  picture_ = std::move(picture);
}

void Excel::writeViewsSheet() {
  if (!exporter_.AddView || !picture_) return;
  if (exporter_.ViewsOnSeparateSheet) {
    sheet_ = xls_->Sheets.Add();
    // The translated text may hold characters that a sheet name cannot.
    sheet_->SetName(sheetName(reportText("text.Views")));
  }
  // The picture is placed at cell A1 at full scale, because the shots were already scaled while
  // composing it.
  insertImage(*picture_, 0, 0, 1.0);
}

void Excel::insertImage(const TBitmap& picture, int col, int row, double scale) {
  // The picture as PNG in a memory stream, made in memory: no temporary file.
  TPngImage png;
  png.Assign(const_cast<TBitmap*>(&picture));
  TMemoryStream stream;
  png.SaveToStream(&stream);
  // The stream is rewound so that the component reads the PNG from its start.
  stream.Position = 0;
  sheet_->InsertImage(u"Image.png", &stream, col, row, 0.0, 0.0, scale);
}

}  // namespace exporter
