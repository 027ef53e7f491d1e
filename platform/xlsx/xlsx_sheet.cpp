/*
 * Turns a worksheet part into the sheet's row spans and cell records. SheetReader::read runs a
 * SheetHandler over the part's XML events. The handler walks a small state machine down sheetData,
 * row, c and their value or inline-text children, and skips every other element by depth. It
 * appends each finished cell to the sheet's cell store and opens a new row span whenever the row
 * changes. It also notes whether cells arrived in row and column order; finish sorts and dedupes
 * only when they did not, and in every case works out the sheet's first and last used column.
 */
#include "xlsx_sheet.h"

#include <algorithm>
#include <limits>

#include "xlsx_strings.h"
#include "xlsx_text.h"
#include "xlsx_xml.h"
#include "xlsx_zip.h"

namespace xlsx {

namespace {

using Cell = xlsx::Cell;

// <worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c>
//   <c r="B1" t="inlineStr"><is><r><t>x</t></r></is></c><c r="C1"><f>..</f><v>2</v></c></row>
class SheetHandler : public XmlHandler {
 public:
  // Keeps references to the part name, pool, rows and cell store, so all of them must outlive the
  // handler; sharedCount bounds the shared-string indices that cells may name.
  SheetHandler(const std::string& part, StringPool& pool, std::uint32_t sharedCount,
               std::vector<RowSpan>& rows, CellStore& cells)
      : part_(part), pool_(pool), sharedCount_(sharedCount), rows_(rows), cells_(cells) {}

  // False once any cell came before one already appended, by row or by column within a row; read
  // hands it to finish.
  bool ordered() const { return ordered_; }

  void start(std::string_view name, const std::vector<XmlAttr>& attrs) override {
    // While skipping, every start deepens the count and every end undoes it, so the skipped
    // element's own end brings skip_ back to 0 and leaves state_ untouched.
    if (skip_) {
      ++skip_;
      return;
    }
    switch (state_) {
      case State::Outside:
        if (name == "sheetData") state_ = State::SheetData;
        return;  // the other parts of the sheet are not read (the used range reserves nothing: it may name rows that hold nothing)
      case State::SheetData:
        if (name == "row") return startRow(attrs);
        break;
      case State::Row:
        if (name == "c") return startCell(attrs);
        break;
      case State::Cell:
        if (name == "v") {
          state_ = State::Value;
          hasValue_ = true;
          value_.clear();
          return;
        }
        // An f element sets the flag and then falls through to the skip below, so the formula's
        // own text is never gathered.
        if (name == "f") formula_ = true;
        if (name == "is") {
          state_ = State::Inline;
          hasInline_ = true;
          inline_.clear();
          return;
        }
        break;
      // Inside is, a plain t or the t of each r run is read; other children, such as phonetic
      // runs, fall to the skip, and all gathered pieces join in inline_.
      case State::Inline:
        if (name == "t") {
          state_ = State::InlineText;
          return;
        }
        if (name == "r") {
          state_ = State::InlineRun;
          return;
        }
        break;
      case State::InlineRun:
        if (name == "t") {
          state_ = State::InlineRunText;
          return;
        }
        break;
      default:
        break;
    }
    skip_ = 1;  // an element this reader does not need, with all it holds
  }

  void end(std::string_view) override {
    if (skip_) {
      --skip_;
      return;
    }
    switch (state_) {
      // Once sheetData closes, state Done matches no case in start, so everything after it is
      // skipped.
      case State::SheetData: state_ = State::Done; break;
      case State::Row: state_ = State::SheetData; break;
      case State::Cell: endCell(); state_ = State::Row; break;
      case State::Value: state_ = State::Cell; break;
      case State::Inline: state_ = State::Cell; break;
      case State::InlineText: state_ = State::Inline; break;
      case State::InlineRun: state_ = State::Inline; break;
      case State::InlineRunText: state_ = State::InlineRun; break;
      default: break;
    }
  }

  void text(std::string_view s) override {
    if (skip_) return;
    // Text is gathered only inside v and inline t elements; characters elsewhere, as between
    // cells, are dropped.
    if (state_ == State::Value) value_.append(s);
    else if (state_ == State::InlineText || state_ == State::InlineRunText) inline_.append(s);
  }

 private:
  enum class State { Outside, SheetData, Row, Cell, Value, Inline, InlineText, InlineRun, InlineRunText, Done };

  [[noreturn]] void fail(const std::string& what) { throw PackageError{"the part " + part_ + " " + what}; }

  void startRow(const std::vector<XmlAttr>& attrs) {
    state_ = State::Row;
    if (const std::string_view* r = attribute(attrs, "r")) {
      // row_ is zero-based: r="1" gives 0, and a number past kMaxRows stops the read.
      if (!parseRowNumber(trimXml(*r), row_)) fail("has a row number out of range: " + std::string(*r));
    } else {
      row_ = haveRow_ ? row_ + 1 : 0;  // rows without a number follow the one before
      if (row_ >= kMaxRows) fail("has too many rows");
    }
    haveRow_ = true;
    // col_ at -1 makes the first unreferenced cell of the row land in column 0.
    col_ = -1;
  }

  void startCell(const std::vector<XmlAttr>& attrs) {
    state_ = State::Cell;
    hasValue_ = hasInline_ = formula_ = false;
    // A cell's reference names its row too and overrides the row's number here; without a
    // reference the cell takes the row's.
    cellRow_ = row_;
    if (const std::string_view* r = attribute(attrs, "r")) {
      if (!parseCellRef(trimXml(*r), cellCol_, cellRow_)) fail("has a bad cell reference: " + std::string(*r));
    } else {
      cellCol_ = static_cast<std::uint32_t>(col_ + 1);  // cells without a reference follow the one before
      if (cellCol_ >= kMaxCols) fail("has too many cells in a row");
    }
    // col_ follows the last cell, so an unreferenced cell after C5 becomes D5.
    col_ = static_cast<long>(cellCol_);
    const std::string_view* t = attribute(attrs, "t");
    std::string_view type = t ? trimXml(*t) : std::string_view("n");
    if (type == "n") kind_ = Kind::Number;
    else if (type == "s") kind_ = Kind::Shared;
    else if (type == "str") kind_ = Kind::Text;
    else if (type == "inlineStr") kind_ = Kind::Inline;
    else if (type == "b") kind_ = Kind::Boolean;
    else if (type == "e") kind_ = Kind::Error;
    else if (type == "d") kind_ = Kind::Date;
    else fail("has a cell of unknown type: " + std::string(type));
  }

  void endCell() {
    Cell c;
    // For str and inline cells a present but empty v is a result (an empty text); for the other
    // types a v of only whitespace counts as none. Example: <c><f>A1</f></c> gives a blank formula
    // cell, while <c t="str"><f>..</f><v/></c> gives an empty text.
    const bool noResult = !hasValue_ || (kind_ != Kind::Text && kind_ != Kind::Inline && trimXml(value_).empty());
    if (formula_ && noResult && !hasInline_) {
      // A formula whose result the writing program did not store: kept blank, so that a reader
      // can tell it from an empty cell.
      append(Cell::make(cellCol_, xctBlank, true));
      return;
    }
    switch (kind_) {
      case Kind::Number: {
        // A number cell with no value, such as one that only carries a style, makes no cell at
        // all.
        if (!hasValue_ || trimXml(value_).empty()) return;
        double v;
        if (!parseNumber(value_, v)) fail("has a cell whose number is not a number: " + value_);
        c = Cell::make(cellCol_, xctFloat, formula_);
        c.setNumber(v);
        break;
      }
      case Kind::Shared: {
        if (!hasValue_) return;
        std::uint32_t i;
        // The pool's first sharedCount indices are the shared strings, so the index itself is
        // stored; an index at or past sharedCount stops the read.
        if (!parseUnsigned(value_, i) || i >= sharedCount_) fail("refers to a shared string that does not exist: " + value_);
        c = Cell::make(cellCol_, xctString, formula_);
        c.value[0] = i;
        break;
      }
      case Kind::Text:
      case Kind::Date:  // an ISO 8601 text; kept as the text it is
        if (!hasValue_) return;
        c = Cell::make(cellCol_, xctString, formula_);
        // Other texts are added after the shared strings, and the cell keeps the index that add
        // answers.
        c.value[0] = pool_.add(value_);
        break;
      case Kind::Inline:
        if (!hasInline_) {
          if (!hasValue_) return;
          inline_ = value_;  // some writers put the text of an inline cell into <v>
        }
        c = Cell::make(cellCol_, xctString, formula_);
        c.value[0] = pool_.add(inline_);
        break;
      case Kind::Boolean: {
        if (!hasValue_) return;
        std::string_view v = trimXml(value_);
        c = Cell::make(cellCol_, xctBoolean, formula_);
        if (v == "1" || v == "true") c.value[0] = 1;
        else if (v == "0" || v == "false") c.value[0] = 0;
        else fail("has a boolean cell that is not 0 or 1: " + value_);
        break;
      }
      case Kind::Error:
        if (!hasValue_) return;
        c = Cell::make(cellCol_, xctError, formula_);
        // The error's code text, trimmed, goes into the pool like any string.
        c.value[0] = pool_.add(trimXml(value_));
        break;
    }
    append(c);
  }

  void append(const Cell& c) {
    // A span's first-cell position is stored as 32 bits, hence the cap on the cell count.
    if (cells_.size() >= std::numeric_limits<std::uint32_t>::max()) fail("has too many cells");
    // A new span opens whenever the row changes, so a row that comes back after another gets a
    // second span. A row going backward, or a column not past the last one in the same row, marks
    // the sheet unordered. Example: B1 then A1 gives one span of two cells and ordered_ false.
    if (rows_.empty() || rows_.back().row != cellRow_) {
      if (!rows_.empty() && rows_.back().row > cellRow_) ordered_ = false;
      rows_.push_back({cellRow_, static_cast<std::uint32_t>(cells_.size()), 0});
    } else if (cells_.back().col() >= c.col()) {
      ordered_ = false;
    }
    cells_.push_back(c);
    ++rows_.back().count;
  }

  enum class Kind { Number, Shared, Text, Inline, Boolean, Error, Date };

  const std::string& part_;
  StringPool& pool_;
  std::uint32_t sharedCount_;
  std::vector<RowSpan>& rows_;
  CellStore& cells_;
  State state_ = State::Outside;
  int skip_ = 0;
  bool ordered_ = true;
  bool haveRow_ = false;
  std::uint32_t row_ = 0;
  long col_ = -1;
  std::uint32_t cellRow_ = 0, cellCol_ = 0;
  Kind kind_ = Kind::Number;
  bool hasValue_ = false, hasInline_ = false, formula_ = false;
  std::string value_, inline_;
};

}  // namespace

void SheetReader::read(const ZipArchive& zip, const std::string& part, StringPool& pool,
                       std::uint32_t sharedCount, TXLSWorksheet& sheet) {
  // The handler writes straight into the sheet's rows_ and cells_, and parseXmlPart drives it over
  // the part.
  SheetHandler h(part, pool, sharedCount, sheet.rows_, sheet.cells_);
  parseXmlPart(zip, part, h);
  finish(sheet, h.ordered());
}

void SheetReader::finish(TXLSWorksheet& sheet, bool ordered) {
  auto& rows = sheet.rows_;
  auto& cells = sheet.cells_;
  // Ordered input needs no rework; only the column bounds below are computed.
  if (!ordered) {
    struct Placed {
      std::uint32_t row;
      std::uint32_t seq;
      Cell cell;
    };
    std::vector<Placed> all;
    all.reserve(cells.size());
    for (const auto& r : rows)
      for (std::uint32_t i = 0; i < r.count; ++i)
        all.push_back({r.row, static_cast<std::uint32_t>(all.size()), cells[r.first + i]});
    std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
      if (a.row != b.row) return a.row < b.row;
      if (a.cell.col() != b.cell.col()) return a.cell.col() < b.cell.col();
      return a.seq < b.seq;
    });
    rows.clear();
    cells.clear();
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Of several cells at one row and column, only the last of the sorted run, the one written
      // last, is kept. Example: two cells at C2 with seq 3 and 5 leave only the one with seq 5.
      if (i + 1 < all.size() && all[i + 1].row == all[i].row && all[i + 1].cell.col() == all[i].cell.col()) continue;
      if (rows.empty() || rows.back().row != all[i].row)
        rows.push_back({all[i].row, static_cast<std::uint32_t>(cells.size()), 0});
      cells.push_back(all[i].cell);
      ++rows.back().count;
    }
  }
  // Both bounds stay -1 when the sheet holds no cells.
  sheet.firstCol_ = sheet.lastCol_ = -1;
  for (const auto& r : rows) {
    if (r.count == 0) continue;
    // Cells in a span are sorted by column by now, so its first and last cell give the row's
    // column range.
    int first = static_cast<int>(cells[r.first].col()), last = static_cast<int>(cells[r.first + r.count - 1].col());
    if (sheet.firstCol_ < 0 || first < sheet.firstCol_) sheet.firstCol_ = first;
    if (last > sheet.lastCol_) sheet.lastCol_ = last;
  }
}

}  // namespace xlsx
