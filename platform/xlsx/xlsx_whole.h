// The check of a package just written, before it replaces the file it is meant for. The writer
// keeps each part in temporary files first and does not check those writes; in its streaming
// mode it copies a sheet's rows from one such file into another and frees the first before the
// end tags follow, so a part can lose a stretch in its middle and still end well.
#pragma once
#include <string>
#include <vector>

namespace xlsx {

// The sheet rows handed to the writer, by row number: true for each row that got a cell, a
// height or a merged range.
using WrittenRows = std::vector<bool>;

// Whether the package at hostPath is whole: every part inflates to its declared size with its
// checksum, every XML part parses to its end, every PNG picture ends with its end chunk, and the
// worksheets (in workbook order, one list each) hold exactly the rows given, in order. When it
// is not, why names the first fault found.
bool packageWhole(const std::string& hostPath, const std::vector<WrittenRows>& sheets, std::string& why);

// Whether the package at hostPath ends well: its directory reads to its end and names the
// workbook's parts with the given number of worksheets. What a written package needs once every
// write of its parts is known to have been taken whole; why names the fault found.
bool packageEnds(const std::string& hostPath, std::size_t sheets, std::string& why);

}  // namespace xlsx
