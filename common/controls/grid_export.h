// The save dialog of the grids' export: the platform's save dialog with the library's template
// (a check box that opens the written file in its default program).
#pragma once
#include <Dialogs.hpp>

#include "common/controls/column_grid.h"

class MX_save_dialog : public TSaveDialog {
 public:
  explicit MX_save_dialog(TComponent* AOwner);
  // Open the written file in its default program (the template's check box 1).
  bool openInDefaultApp = true;
};

namespace gridexport {
// A right-aligned text read as a number: blanks, no-break spaces and the thousands separator
// dropped, '.' and ',' as the decimal separator; false when anything else is in it or the
// cleaned text is no number.
bool readNumber(const UnicodeString& text, double& value);
// The text as a cell holds it: cut to the cell's limit as the workbook writer counts it (the
// escapes of what XML cannot hold included; never between the halves of a surrogate pair); cut
// tells whether it was.
UnicodeString cellText(const UnicodeString& text, bool& cut);
// Cell names joined by ", ": the first twenty, and "…" after them when there are more.
UnicodeString cellNames(const std::vector<UnicodeString>& names);
// A merged range, columns and rows inclusive.
struct Span {
  int col1, row1, col2, row2;
};
// Adds a range: dropped when an earlier one holds it, replacing an earlier one that it holds,
// joined with one that shares its rows and touches or overlaps its columns (or shares its
// columns and touches or overlaps its rows).
void addSpan(std::vector<Span>& spans, Span s);
// The system's text of an error code, without its line end and final full stop.
UnicodeString systemText(DWORD error);
}  // namespace gridexport
