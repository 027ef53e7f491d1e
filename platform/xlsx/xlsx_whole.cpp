/*
 * Reopens a package just written and reports the first fault found. packageWhole walks every zip
 * entry by its name's ending: XML and .rels parts are parsed to their end, a worksheet part
 * through SheetRowsHandler against its WrittenRows list, PNG pictures are checked chunk by chunk,
 * and any other entry is inflated to its end. packageEnds only requires the worksheet parts to be
 * named in the directory. Both go through partsWithSheets first, and both turn a PackageError into
 * false with its text in why.
 */
#include "xlsx_whole.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "xlsx_package.h"
#include "xlsx_xml.h"
#include "xlsx_zip.h"

namespace xlsx {

namespace {

constexpr std::size_t kPictureLimit = 256u << 20;

bool partNameEnds(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A leading slash is dropped and ASCII is lowercased, so that the workbook's part names are
// compared with the entries from zip->names() and zip->has() in one form.
std::string lowerPartName(std::string s) {
  if (!s.empty() && s.front() == '/') s.erase(0, 1);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// An XML part that only has to parse to its end.
class ParseOnlyHandler : public XmlHandler {
 public:
  void start(std::string_view, const std::vector<XmlAttr>&) override {}
  void end(std::string_view) override {}
  void text(std::string_view) override {}
};

// A worksheet part: its rows under <worksheet><sheetData> must be the rows given, in order.
class SheetRowsHandler : public XmlHandler {
 public:
  SheetRowsHandler(const std::string& part, const WrittenRows& rows) : part_(part), rows_(rows) {}

  void start(std::string_view name, const std::vector<XmlAttr>& attrs) override {
    // The root <worksheet> is depth 1, so only a <row> at depth 3 directly inside a <sheetData> at
    // depth 2 is checked.
    ++depth_;
    if (depth_ == 2 && name == "sheetData") inData_ = true;
    if (!inData_ || depth_ != 3 || name != "row") return;
    const std::string_view* r = attribute(attrs, "r");
    std::size_t number = 0;
    // At most eight digits keep number far below overflow. A missing, empty or non-digit "r", or
    // "0", is a fault.
    bool digits = r && !r->empty() && r->size() <= 8;
    for (std::size_t i = 0; digits && i < r->size(); ++i) {
      digits = (*r)[i] >= '0' && (*r)[i] <= '9';
      number = number * 10 + static_cast<std::size_t>((*r)[i] - '0');
    }
    if (!digits || number == 0) throw PackageError{"the part " + part_ + " has a row without its number"};
    // Each row must be the next true entry of rows_. With rows_ {true, false, true}, "1" is due
    // first; after it, nextWritten skips index 1, so the next row must be "3". A row "2" throws
    // "holds row 2 where row 3 was due", and a row after the last true entry reads "where row none
    // was due".
    const std::size_t expected = nextWritten();
    if (expected >= rows_.size() || number - 1 != expected)
      throw PackageError{"the part " + part_ + " holds row " + std::to_string(number) + " where row " +
                         (expected < rows_.size() ? std::to_string(expected + 1) : std::string("none")) + " was due"};
    next_ = expected + 1;
  }
  void end(std::string_view name) override {
    if (depth_ == 2 && name == "sheetData") inData_ = false;
    --depth_;
  }
  void text(std::string_view) override {}

  // After the part: no written row is missing at its end.
  void finish() {
    // A true entry left after the part's last row means a written row was lost from the end.
    const std::size_t missing = nextWritten();
    if (missing < rows_.size())
      throw PackageError{"the part " + part_ + " ends before row " + std::to_string(missing + 1)};
  }

 private:
  std::size_t nextWritten() {
    while (next_ < rows_.size() && !rows_[next_]) ++next_;
    return next_;
  }

  const std::string& part_;
  const WrittenRows& rows_;
  std::size_t next_ = 0;
  int depth_ = 0;
  bool inData_ = false;
};

// Reads the entry to its end, which checks its size and checksum.
void inflateWhole(const ZipArchive& zip, const std::string& name) {
  ZipArchive::Entry entry(zip, name);
  std::vector<char> buf(1u << 16);
  // Each read only drains the entry; the checks happen as it is read and closed.
  while (entry.read(buf.data(), buf.size()) > 0) {
  }
  entry.close();
}

// A PNG picture: its signature, then chunks (length, type, data, the checksum of type and data)
// up to the end chunk, which ends the file.
bool pngWhole(const std::string& png) {
  static const char kSignature[] = "\x89PNG\r\n\x1A\n";
  if (png.size() < 8 || png.compare(0, 8, kSignature, 8) != 0) return false;
  auto word = [&png](std::size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(png.data() + at);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
  };
  // A chunk takes at least 12 bytes. The length test subtracts rather than adds, so a huge length
  // cannot wrap around. Example: the signature plus an empty IEND chunk is 20 bytes: at 8, length
  // 0, the checksum covers the four bytes "IEND", at becomes 20, which equals the size.
  for (std::size_t at = 8; png.size() - at >= 12;) {
    const std::uint32_t length = word(at);
    if (length > png.size() - at - 12) return false;
    const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + at + 4);
    if (crc32(0L, typeAndData, length + 4) != word(at + 8 + length)) return false;
    const bool last = png.compare(at + 4, 4, "IEND") == 0;
    at += 12 + length;
    // Bytes after the end chunk also make the picture fail.
    if (last) return at == png.size();
  }
  // Reached when fewer than 12 bytes remain and no end chunk has been seen.
  return false;
}

// The workbook's parts, which name the given number of worksheets.
WorkbookParts partsWithSheets(const ZipArchive& zip, std::size_t sheets) {
  WorkbookParts parts = findWorkbookParts(zip);
  if (parts.sheets.size() != sheets)
    throw PackageError{"the package holds " + std::to_string(parts.sheets.size()) + " worksheets, not " +
                       std::to_string(sheets)};
  return parts;
}

}  // namespace

bool packageWhole(const std::string& hostPath, const std::vector<WrittenRows>& sheets, std::string& why) {
  try {
    std::unique_ptr<ZipArchive> zip = ZipArchive::openFile(hostPath);
    const WorkbookParts parts = partsWithSheets(*zip, sheets.size());
    std::vector<std::string> sheetParts;
    for (const auto& s : parts.sheets) sheetParts.push_back(lowerPartName(s.part));
    for (const std::string& name : zip->names()) {
      if (partNameEnds(name, ".xml") || partNameEnds(name, ".rels")) {
        const auto at = std::find(sheetParts.begin(), sheetParts.end(), name);
        if (at == sheetParts.end()) {
          ParseOnlyHandler h;
          parseXmlPart(*zip, name, h);
        } else {
          // A part's position in sheetParts is its position in parts.sheets, so sheets must be
          // given in workbook order.
          SheetRowsHandler h(name, sheets[static_cast<std::size_t>(at - sheetParts.begin())]);
          parseXmlPart(*zip, name, h);
          h.finish();
        }
      } else if (partNameEnds(name, ".png")) {
        if (!pngWhole(zip->read(name, kPictureLimit))) throw PackageError{"the picture " + name + " is cut short"};
      } else {
        inflateWhole(*zip, name);
      }
    }
  } catch (const PackageError& e) {
    why = e.what;
    return false;
  }
  return true;
}

bool packageEnds(const std::string& hostPath, std::size_t sheets, std::string& why) {
  try {
    std::unique_ptr<ZipArchive> zip = ZipArchive::openFile(hostPath);
    const WorkbookParts parts = partsWithSheets(*zip, sheets);
    // Only the directory is consulted here; no part is inflated or parsed.
    for (const auto& s : parts.sheets)
      if (!zip->has(lowerPartName(s.part))) throw PackageError{"the package lacks its part " + s.part};
  } catch (const PackageError& e) {
    why = e.what;
    return false;
  }
  return true;
}

}  // namespace xlsx
