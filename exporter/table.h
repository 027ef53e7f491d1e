// The report table: a tree of rows under one root row, each with a label (its outline number),
// a count and one cell per report column.
#pragma once
#include <cstdint>
#include <vector>

#include <System.hpp>

#include "common/base/tree.h"

namespace xls {

// Colours are Windows colour values (0x00BBGGRR); kNoColor means none.
constexpr std::uint32_t kNoColor = 0x1FFFFFFF;

class Value {
 public:
  enum Type : std::int32_t { None = 0, Text = 1, Number = 2, Boolean = 3 };

  // The text of a text; a number rounded to 6 decimals in the general format with the user's
  // decimal separator; "yes" or "no"; empty for none.
  String toText() const;
  // A strict weak order: numbers by value, then booleans (false first), then texts by the user's
  // locale with case (none as the empty text).
  bool operator<(const Value& other) const;
  // Adds to the value: a none value takes the new one; an equal one stays; anything else
  // becomes the old text, "; " and the new one (a unit text after a blank).
  void appendText(const String& t);
  void appendBool(bool b);
  void appendUnitText(const AnsiString& unit);
  void appendNumber(double x);
  // Equal type and content (numbers after rounding to 6 decimals).
  bool sameAs(const Value& other) const;

  void setText(const String& t) { type = Text; text = t; number = 0; }
  void setNumber(double x) { type = Number; text = String(); number = x; }
  void setBool(bool b) { type = Boolean; text = String(); number = b ? 1.0 : 0.0; }

  Type type = None;
  String text;
  double number = 0;
};

struct Border {
  std::int32_t style = 0;  // 0 none, 1 thin, 2 thick
  std::uint32_t color = kNoColor;
  friend bool operator==(const Border&, const Border&) = default;
};

struct Cell {
  std::uint32_t themeFont = kNoColor;
  std::uint32_t themeBack = kNoColor;
  std::uint32_t userFont = kNoColor;
  std::uint32_t userBack = kNoColor;
  bool bold = false;
  bool highlight = false;
  std::int32_t alignment = 0;  // 0 default, 1 left, 2 centre, 3 right
  Value value;
  AnsiString unitText;
  Border borders[4];  // left, top, right, bottom
  String hyperlink;
};

class Row : public Smp_Node {
 public:
  Row() = default;
  explicit Row(std::size_t columns) : cells(columns) {}
  ~Row() override = default;

  Row* parentRow() const { return static_cast<Row*>(parent); }
  Row* firstChildRow() const { return static_cast<Row*>(firstChild); }
  Row* nextRow() const { return static_cast<Row*>(nextSibling); }

  std::uint64_t objectId = 0;
  std::uint32_t color = kNoColor;
  Cell label;
  Cell summary;
  std::vector<Cell> cells;
  Row* summaryRow = nullptr;
  Row* spacerRow = nullptr;
};

struct Column {
  String caption;
};

class Sheet {
 public:
  Sheet() = default;
  ~Sheet() { clear(); }
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  // Every row below the root, hidden duplicates, sum and spacer rows included; counted once.
  int rowCount();
  void clear();

  String name;
  std::vector<Column> columns;
  Row root;

 private:
  int rowCount_ = 0;
};

}  // namespace xls
