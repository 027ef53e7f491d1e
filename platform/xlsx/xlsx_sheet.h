// Reads a worksheet part into a TXLSWorksheet in one streaming pass over its sheet data.
#pragma once
#include <string>

#include "XLSReadWriteII5.hpp"

namespace xlsx {

class StringPool;
class ZipArchive;

class SheetReader {
 public:
  // Fills the sheet's cells; texts of inline and formula cells go into the pool, whose first
  // sharedCount texts are the shared strings. Raises PackageError on a malformed part.
  static void read(const ZipArchive& zip, const std::string& part, StringPool& pool,
                   std::uint32_t sharedCount, TXLSWorksheet& sheet);
  // Puts rows and cells in order when the part listed them out of order (the later of two cells
  // at one place wins) and works out the column bounds.
  static void finish(TXLSWorksheet& sheet, bool ordered);
};

}  // namespace xlsx
