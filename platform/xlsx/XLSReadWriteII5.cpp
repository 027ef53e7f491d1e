/*
 * Reads xlsx workbooks. It packs cells into fixed-size blocks in a CellStore, lets worksheets look
 * cells up by column and row, and loads the workbook from a file, a stream or a memory buffer.
 * Every loader goes through load: it opens a zip archive and passes it to PackageReader, which
 * builds the string pool and every sheet before swapping them into the component in one step.
 * Sheets hold the pool through a shared_ptr, so their text stays readable after Clear drops the
 * component's reference. Package errors and out-of-memory become EXLSReadWriteError carrying the
 * reason.
 */
#include "XLSReadWriteII5.hpp"

#include <winsim.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <new>

#include "xlsx_memory.h"
#include "xlsx_package.h"
#include "xlsx_sheet.h"
#include "xlsx_strings.h"
#include "xlsx_zip.h"

// --- cells ---

namespace xlsx {

// The number sits as raw bytes in value; memcpy reads sizeof(double) of them whatever their
// alignment.
double Cell::number() const {
  double v;
  std::memcpy(&v, value, sizeof v);
  return v;
}

void Cell::setNumber(double v) { std::memcpy(value, &v, sizeof v); }

// Only the low 14 bits of col are kept (0..16383); type takes bits 16-18 and the formula flag bit
// 20. Example: col 5, type 2, formula gives 5 | 0x20000 | 0x100000 = 0x120005.
Cell Cell::make(std::uint32_t col, int type, bool formula) {
  Cell c{};
  c.bits = (col & 0x3FFFu) | (static_cast<std::uint32_t>(type & 7) << 16) | (formula ? 1u << 20 : 0u);
  return c;
}

CellStore::CellStore() = default;
CellStore::~CellStore() = default;

// A new block is needed when the block index of size_ reaches the block count. The first block is
// owned by first_; later ones come from an arena created on first need and freed with it.
void CellStore::push_back(const Cell& c) {
  if ((size_ >> kShift) >= blocks_.size()) {
    if (!first_) {
      first_.reset(new Cell[kMask + 1]);
      blocks_.push_back(first_.get());
    } else {
      if (!arena_) arena_ = std::make_unique<ChunkArena>();
      blocks_.push_back(static_cast<Cell*>(arena_->take(sizeof(Cell) * (kMask + 1))));
    }
  }
  (*this)[size_++] = c;
}

// The block pointers are dropped along with the storage they point into, so none is left pointing
// at freed memory.
void CellStore::clear() {
  blocks_.clear();
  first_.reset();
  arena_.reset();
  size_ = 0;
}

}  // namespace xlsx

// --- TXLSWorksheet ---

TXLSWorksheet::TXLSWorksheet(UnicodeString name, std::shared_ptr<const xlsx::StringPool> strings)
    : name_(std::move(name)), strings_(std::move(strings)) {}

TXLSWorksheet::~TXLSWorksheet() = default;

// rows_ is sorted by row number (find's lower_bound relies on this); -1 means the sheet has no
// rows.
int TXLSWorksheet::FirstRow() const { return rows_.empty() ? -1 : static_cast<int>(rows_.front().row); }
int TXLSWorksheet::LastRow() const { return rows_.empty() ? -1 : static_cast<int>(rows_.back().row); }
int TXLSWorksheet::FirstCol() const { return firstCol_; }
int TXLSWorksheet::LastCol() const { return lastCol_; }

const TXLSWorksheet::Cell* TXLSWorksheet::find(int col, int row) const {
  if (col < 0 || row < 0 || rows_.empty()) return nullptr;
  const std::uint32_t wantRow = static_cast<std::uint32_t>(row), wantCol = static_cast<std::uint32_t>(col);
  // The row found last, or the one after it, before a search of all rows.
  std::size_t ri = lastRow_.load(std::memory_order_relaxed);
  if (ri >= rows_.size() || rows_[ri].row != wantRow) {
    // Reading row after row hits this step without a search.
    if (ri + 1 < rows_.size() && rows_[ri + 1].row == wantRow) {
      ++ri;
    } else {
      auto r = std::lower_bound(rows_.begin(), rows_.end(), wantRow, [](const Row& a, std::uint32_t v) { return a.row < v; });
      if (r == rows_.end() || r->row != wantRow) return nullptr;
      ri = static_cast<std::size_t>(r - rows_.begin());
    }
    lastRow_.store(ri, std::memory_order_relaxed);
  }
  const Row& r = rows_[ri];
  if (r.count == 0) return nullptr;
  // Cells of a row without gaps sit at their column's distance from the row's first cell.
  const std::uint32_t firstCol = cells_[r.first].col();
  if (wantCol < firstCol) return nullptr;
  if (wantCol - firstCol < r.count && cells_[r.first + (wantCol - firstCol)].col() == wantCol)
    return &cells_[r.first + (wantCol - firstCol)];
  std::uint32_t lo = r.first, hi = r.first + r.count;  // binary search of the row's cells
  while (lo < hi) {
    std::uint32_t mid = lo + (hi - lo) / 2;
    if (cells_[mid].col() < wantCol) lo = mid + 1;
    else hi = mid;
  }
  if (lo < r.first + r.count && cells_[lo].col() == wantCol) return &cells_[lo];
  return nullptr;
}

TXLSCellType TXLSWorksheet::CellType(int col, int row) const {
  const Cell* c = find(col, row);
  return c ? static_cast<TXLSCellType>(c->type()) : xctNone;
}

bool TXLSWorksheet::IsFormula(int col, int row) const {
  const Cell* c = find(col, row);
  return c && c->formula();
}

UnicodeString TXLSWorksheet::AsString(int col, int row) const {
  const Cell* c = find(col, row);
  if (!c) return UnicodeString();
  switch (c->type()) {
    case xctString:
    // Error cells keep their text in the pool, as string cells do.
    case xctError: return UnicodeString(strings_->text(c->text()));
    case xctFloat: return FloatToStr(c->number());
    case xctBoolean: return c->boolean() ? u"TRUE" : u"FALSE";
    default: return UnicodeString();
  }
}

double TXLSWorksheet::AsFloat(int col, int row) const {
  const Cell* c = find(col, row);
  if (!c) return 0.0;
  switch (c->type()) {
    case xctFloat: return c->number();
    case xctString: {
      double v;
      // Text that does not parse as a number reads as 0.
      return TryStrToFloat(UnicodeString(strings_->text(c->text())), v) ? v : 0.0;
    }
    default: return 0.0;
  }
}

bool TXLSWorksheet::AsBoolean(int col, int row) const {
  const Cell* c = find(col, row);
  if (!c) return false;
  if (c->type() == xctBoolean) return c->boolean();
  // Nonzero numbers are true; strings and empty cells are false.
  if (c->type() == xctFloat) return c->number() != 0.0;
  return false;
}

// --- TXLSReadWriteII5 ---

TXLSWorksheet* TXLSReadWriteII5::TSheets::operator[](int index) const {
  // An out-of-range index answers null rather than throwing.
  if (index < 0 || index >= Count()) return nullptr;
  return list_[static_cast<std::size_t>(index)].get();
}

// A new workbook holds one empty sheet, as the component's do.
TXLSReadWriteII5::TXLSReadWriteII5() { Sheets.Add(); }
TXLSReadWriteII5::~TXLSReadWriteII5() = default;

// Unlike the constructor, this leaves no sheet at all.
void TXLSReadWriteII5::Clear() {
  Sheets.list_.clear();
  strings_.reset();
}

// Compares case-insensitively and answers the first match.
TXLSWorksheet* TXLSReadWriteII5::SheetByName(const UnicodeString& name) const {
  for (const auto& s : Sheets.list_)
    if (SameText(s->Name(), name)) return s.get();
  return nullptr;
}

void TXLSReadWriteII5::Read() {
  if (Filename.IsEmpty()) throw EXLSReadWriteError(u"No workbook file name is set.");
  // The error label is the file name in quotes, as the user gave it.
  load(winsim::toHostPath(Filename.str()), nullptr, 0, u"\"" + Filename + u"\"");
}

void TXLSReadWriteII5::LoadFromStream(TStream* Stream) {
  if (!Stream) throw EXLSReadWriteError(u"Cannot read the workbook: no stream.");
  std::vector<std::uint8_t> bytes;
  try {
    // Reads from the start whatever the stream's position, in 64 KiB chunks, until Read answers 0
    // or less.
    Stream->Seek(0, soBeginning);
    std::uint8_t buf[65536];
    for (;;) {
      int n = Stream->Read(buf, sizeof buf);
      if (n <= 0) break;
      bytes.insert(bytes.end(), buf, buf + n);
    }
  } catch (const std::bad_alloc&) {
    throw EXLSReadWriteError(u"Cannot read the workbook from the stream: out of memory.");
  }
  LoadFromBuffer(bytes.data(), bytes.size());
}

void TXLSReadWriteII5::LoadFromBuffer(const void* data, std::size_t size) {
  // A null pointer becomes an empty literal, so load still takes its memory branch and never opens
  // a file.
  load(std::string(), data ? data : "", size, u"from the stream");
}

namespace xlsx {

// Builds the whole workbook aside, so that a failed read leaves the component as it was.
class PackageReader {
 public:
  static void read(TXLSReadWriteII5& xls, std::unique_ptr<ZipArchive> zip) {
    WorkbookParts parts = findWorkbookParts(*zip);
    auto pool = std::make_shared<StringPool>();
    if (!parts.sharedStrings.empty()) readSharedStrings(*zip, parts.sharedStrings, *pool);
    // The number of pool entries read from the shared-strings part, taken before any sheet is
    // read.
    std::uint32_t shared = pool->count();
    std::vector<std::unique_ptr<TXLSWorksheet>> sheets;
    for (const auto& s : parts.sheets) {
      std::unique_ptr<TXLSWorksheet> sheet(new TXLSWorksheet(UnicodeString::fromUtf8(s.name), pool));
      SheetReader::read(*zip, s.part, *pool, shared, *sheet);
      sheets.push_back(std::move(sheet));
    }
    // Reached only after every sheet has been read, so any exception above leaves the component's
    // sheets and pool untouched.
    xls.Sheets.list_ = std::move(sheets);
    xls.strings_ = std::move(pool);
  }
};

}  // namespace xlsx

void TXLSReadWriteII5::load(const std::string& hostPath, const void* data, std::size_t size, const UnicodeString& label) {
  UnicodeString failure;
  try {
    std::unique_ptr<xlsx::ZipArchive> zip;
    if (data) {
      const auto* b = static_cast<const std::uint8_t*>(data);
      zip = xlsx::ZipArchive::openMemory(std::vector<std::uint8_t>(b, b + size));
    } else {
      // Opening the file first yields a plain message when it is missing or unreadable; the handle
      // is closed at once and openFile opens it again.
      std::FILE* f = std::fopen(hostPath.c_str(), "rb");
      if (!f) throw xlsx::PackageError{"the file cannot be opened"};
      std::fclose(f);
      zip = xlsx::ZipArchive::openFile(hostPath);
    }
    xlsx::PackageReader::read(*this, std::move(zip));
    return;
  } catch (const xlsx::PackageError& e) {
    failure = UnicodeString::fromUtf8(e.what);
  } catch (const std::bad_alloc&) {
    failure = u"out of memory";
  }
  // Example: "Cannot read the workbook from the stream: out of memory."
  throw EXLSReadWriteError(u"Cannot read the workbook " + label + u": " + failure + u".");
}
