#include "XLSReadWriteII5.hpp"

#include <winsim.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "xlsx_package.h"
#include "xlsx_sheet.h"
#include "xlsx_strings.h"
#include "xlsx_zip.h"

// --- TXLSWorksheet ---

TXLSWorksheet::TXLSWorksheet(UnicodeString name, std::shared_ptr<const xlsx::StringPool> strings)
    : name_(std::move(name)), strings_(std::move(strings)) {}

TXLSWorksheet::~TXLSWorksheet() = default;

int TXLSWorksheet::FirstRow() const { return rows_.empty() ? -1 : static_cast<int>(rows_.front().row); }
int TXLSWorksheet::LastRow() const { return rows_.empty() ? -1 : static_cast<int>(rows_.back().row); }
int TXLSWorksheet::FirstCol() const { return firstCol_; }
int TXLSWorksheet::LastCol() const { return lastCol_; }

const TXLSWorksheet::Cell* TXLSWorksheet::find(int col, int row) const {
  if (col < 0 || row < 0) return nullptr;
  auto r = std::lower_bound(rows_.begin(), rows_.end(), static_cast<std::uint32_t>(row),
                            [](const Row& a, std::uint32_t v) { return a.row < v; });
  if (r == rows_.end() || r->row != static_cast<std::uint32_t>(row)) return nullptr;
  auto first = cells_.begin() + r->first, last = first + r->count;
  auto c = std::lower_bound(first, last, static_cast<std::uint32_t>(col),
                            [](const Cell& a, std::uint32_t v) { return a.col < v; });
  return c != last && c->col == static_cast<std::uint32_t>(col) ? &*c : nullptr;
}

TXLSCellType TXLSWorksheet::CellType(int col, int row) const {
  const Cell* c = find(col, row);
  return c ? static_cast<TXLSCellType>(c->type) : xctNone;
}

bool TXLSWorksheet::IsFormula(int col, int row) const {
  const Cell* c = find(col, row);
  return c && c->formula;
}

UnicodeString TXLSWorksheet::AsString(int col, int row) const {
  const Cell* c = find(col, row);
  if (!c) return UnicodeString();
  switch (c->type) {
    case xctString:
    case xctError: return UnicodeString(strings_->get(c->text));
    case xctFloat: return FloatToStr(c->number);
    case xctBoolean: return c->boolean ? u"TRUE" : u"FALSE";
    default: return UnicodeString();
  }
}

double TXLSWorksheet::AsFloat(int col, int row) const {
  const Cell* c = find(col, row);
  if (!c) return 0.0;
  switch (c->type) {
    case xctFloat: return c->number;
    case xctString: {
      double v;
      return TryStrToFloat(UnicodeString(strings_->get(c->text)), v) ? v : 0.0;
    }
    default: return 0.0;
  }
}

bool TXLSWorksheet::AsBoolean(int col, int row) const {
  const Cell* c = find(col, row);
  if (!c) return false;
  if (c->type == xctBoolean) return c->boolean;
  if (c->type == xctFloat) return c->number != 0.0;
  return false;
}

// --- TXLSReadWriteII5 ---

TXLSWorksheet* TXLSReadWriteII5::TSheets::operator[](int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return list_[static_cast<std::size_t>(index)].get();
}

TXLSReadWriteII5::TXLSReadWriteII5() = default;
TXLSReadWriteII5::~TXLSReadWriteII5() = default;

void TXLSReadWriteII5::Clear() {
  Sheets.list_.clear();
  strings_.reset();
}

TXLSWorksheet* TXLSReadWriteII5::SheetByName(const UnicodeString& name) const {
  for (const auto& s : Sheets.list_)
    if (SameText(s->Name(), name)) return s.get();
  return nullptr;
}

void TXLSReadWriteII5::Read() {
  if (Filename.IsEmpty()) throw EXLSReadWriteError(u"No workbook file name is set.");
  load(winsim::toHostPath(Filename.str()), nullptr, 0, u"\"" + Filename + u"\"");
}

void TXLSReadWriteII5::LoadFromBuffer(const void* data, std::size_t size) {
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
    std::uint32_t shared = pool->count();
    std::vector<std::unique_ptr<TXLSWorksheet>> sheets;
    for (const auto& s : parts.sheets) {
      std::unique_ptr<TXLSWorksheet> sheet(new TXLSWorksheet(UnicodeString::fromUtf8(s.name), pool));
      SheetReader::read(*zip, s.part, *pool, shared, *sheet);
      sheets.push_back(std::move(sheet));
    }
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
  throw EXLSReadWriteError(u"Cannot read the workbook " + label + u": " + failure + u".");
}
