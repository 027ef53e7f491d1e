// Test workbooks: packages written entry by entry (for shapes no writer makes) and a temporary
// folder that cleans up after itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ZipEntry {
  std::string name;
  std::string data;
  bool stored = false;  // true: no compression
};

// Writes the entries as a zip archive at hostPath.
void writeZip(const std::string& hostPath, const std::vector<ZipEntry>& entries);
std::vector<std::uint8_t> readFileBytes(const std::string& hostPath);
void writeFileBytes(const std::string& hostPath, const std::vector<std::uint8_t>& bytes);

// The package at source rewritten by Python's zipfile with an archive comment of the given
// length (at most 65,535 bytes) at destination; false when python3 is missing or fails.
bool rewriteWithComment(const std::string& source, const std::string& destination, std::size_t commentLength);
// The package at source repacked by `zip -fz` (zip64 sizes in every header, a zip64 end record)
// at destination, its entries in their order, deflated or stored; false when zip or unzip is
// missing or fails.
bool repackAsZip64(const std::string& source, const std::string& destination, bool stored = false);
// The archive at source rewritten by Python's zipfile in a form other writers make (see
// tests/support/zip_forms.py: "zip64-all", "zip64-offsets", "entries-N", "doubled", "bzip2",
// "lzma") at destination; false when python3 is missing or fails.
bool rewriteZipForm(const std::string& form, const std::string& source, const std::string& destination);

// The entries of a minimal workbook: one worksheet part per (name, sheet XML) pair, named
// "xl/worksheets/sheetN.xml", and the shared strings when sst is not empty. The sheet XML is
// the inside of <worksheet> (normally a <sheetData> element).
std::vector<ZipEntry> workbookEntries(const std::vector<std::pair<std::string, std::string>>& sheets,
                                      const std::string& sstItems = "");

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testing_support
