// The package's relationships and workbook part: which parts hold the sheets (in workbook order,
// with their names) and the shared strings.
#pragma once
#include <string>
#include <vector>

namespace xlsx {

class ZipArchive;

struct SheetEntry {
  std::string name;  // UTF-8
  std::string part;  // zip entry name
};

struct WorkbookParts {
  std::string workbook;
  std::string sharedStrings;  // empty when the workbook has none
  std::vector<SheetEntry> sheets;
};

// Follows _rels/.rels to the workbook and its relationships to the worksheets; raises
// PackageError when a part is missing or malformed.
WorkbookParts findWorkbookParts(const ZipArchive& zip);

// "xl/worksheets/../x.xml" style names: target resolved against the folder of the source part.
std::string resolvePartName(const std::string& sourcePart, const std::string& target);

}  // namespace xlsx
