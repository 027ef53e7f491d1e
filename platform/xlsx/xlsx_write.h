// What the writing calls of the xlsx component keep for one sheet until the workbook is written:
// cells by row in ascending columns, their formats as records shared through a table, merges,
// outline levels, row heights, column widths, links and pictures.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xlsx_style.h"

namespace xlsx {

struct StyleHash {
  std::size_t operator()(const TXLSCellStyle& s) const noexcept;
};

// A written cell: 16 bytes; a text is an index into the sheet's text block.
struct WCell {
  enum Type : std::uint8_t { Blank, Text, Number, Boolean };
  std::uint16_t col = 0;
  Type type = Blank;
  std::uint32_t style = 0;  // index in the sheet's style table; 0 is the default format
  union {
    double number = 0;
    std::uint32_t text;
    bool boolean;
  };
};
static_assert(sizeof(WCell) == 16);

struct WRow {
  std::vector<WCell> cells;  // ascending columns
  std::int32_t heightPixels = -1;
  std::uint8_t level = 0;
};

struct WLink {
  std::uint32_t row;
  std::uint16_t col;
  std::string target;  // UTF-8, percent-encoded where a URI needs it
  std::string text;
};

struct WImage {
  std::string name;
  std::vector<std::uint8_t> png;
  int col, row;
  double xOffset, yOffset, scale;
};

struct WMerge {
  int col1, row1, col2, row2;
};

struct SheetWrites {
  std::vector<WRow> rows;  // by row number; rows not written are empty
  std::string textBytes;   // UTF-8 texts one after another
  std::vector<std::uint32_t> textEnds;
  std::vector<TXLSCellStyle> styles{TXLSCellStyle()};
  std::unordered_map<TXLSCellStyle, std::uint32_t, StyleHash> styleIndex{{TXLSCellStyle(), 0}};
  std::vector<WMerge> merges;
  std::vector<WLink> links;
  std::unordered_map<std::uint64_t, std::size_t> linkIndex;  // row << 16 | col -> link
  std::vector<WImage> images;
  std::map<int, int> columnPixels;
  bool rowSumsBelow = true;

  WCell& cell(int col, int row);  // made blank with the default format when missing
  const WCell* find(int col, int row) const;
  std::uint32_t addText(const std::string& utf8);
  std::string_view text(std::uint32_t i) const;
  std::uint32_t styleId(const TXLSCellStyle& s);
};

// A text as the writer takes it, UTF-8: what XML cannot hold and the writer does not escape
// (U+FFFE, U+FFFF, a lone surrogate, NUL) as the escape "_xHHHH_" of its UTF-16 unit, and a "_"
// that would start such an escape as "_x005F_", so that the text reads back as it was. Other
// control characters stay: the writer escapes them.
std::string fileText(std::u16string_view text);
// The longest start of the text, in UTF-16 units, of at most limit units whose file form has at
// most limit characters (as the writer counts them: an escape seven, a surrogate pair one); it
// never ends between the halves of a surrogate pair, nor between the CR and LF of a line break.
std::size_t fileTextFit(std::u16string_view text, std::size_t limit);

// Percent-encodes what cannot stand in a link target as it is ('%' itself included), so that
// the file's target reads back as the given one; the bytes of a character XML cannot hold too.
std::string encodeLinkTarget(const std::u16string& target);

}  // namespace xlsx
