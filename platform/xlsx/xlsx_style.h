// Cell formats of the xlsx component, as the writing calls set them. Colours are RGB values
// 0xRRGGBB: 0 is black, kNoColor means none (no fill, the font's automatic colour).
#pragma once
#include <cstdint>
#include <string>

enum TXLSVersion { xvExcel2007 };
enum TXLSHorizAlignment : std::uint8_t { chaGeneral, chaLeft, chaCenter, chaRight };
enum TXLSVertAlignment : std::uint8_t { cvaBottom, cvaCenter, cvaTop };
enum TXLSBorderStyle : std::uint8_t { cbsNone, cbsThin, cbsMedium };
enum TXLSFontStyle : std::uint8_t { xfsNone = 0, xfsBold = 1, xfsItalic = 2, xfsStrikeOut = 4 };
typedef std::uint8_t TXLSFontStyles;

struct TXLSBorder {
  TXLSBorderStyle style = cbsNone;
  std::uint32_t color = 0;
  friend bool operator==(const TXLSBorder&, const TXLSBorder&) = default;
};

struct TXLSCellStyle {
  static constexpr std::uint32_t kNoColor = 0xFFFFFFFFu;
  TXLSHorizAlignment horiz = chaGeneral;
  TXLSVertAlignment vert = cvaBottom;
  bool wrap = false;
  bool bold = false;
  bool italic = false;
  bool strikeOut = false;
  bool dateTime = false;  // the date-time number format
  // The font: face name (UTF-8; empty: the workbook's default font), size in points (0: the
  // default size) and Windows character set (-1: none written).
  std::string fontName;
  double fontSize = 0;
  std::int16_t fontCharset = -1;
  std::uint32_t fill = kNoColor;
  std::uint32_t font = kNoColor;
  TXLSBorder borders[4];  // left, top, right, bottom
  friend bool operator==(const TXLSCellStyle&, const TXLSCellStyle&) = default;
};
