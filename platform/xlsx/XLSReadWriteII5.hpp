// The xlsx component: a workbook held in memory, read from an xlsx package (a file or a stream).
// Cell coordinates count from 0: column 0 is column A, row 0 the sheet's first row.
//
// Supported here: worksheets in workbook order with their names, cells of the kinds text (shared
// strings with their rich-text runs joined, inline strings, formula texts), number, boolean and
// error, cached formula results; cells without a value are not kept, but a formula without a
// stored result is a blank cell that IsFormula tells. Styles, number formats and
// drawings are not read: a number reads as its value, a date as its serial number.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <Classes.hpp>
#include <SysUtils.hpp>
#include <System.hpp>

namespace xlsx {
class StringPool;
class SheetReader;
class PackageReader;
struct SheetWrites;
struct WriteAccess;
struct SheetWritesDeleter {
  void operator()(SheetWrites* w) const;  // xlsx_write.cpp
};

// How a sheet keeps its cells: rows in ascending order, each a run of cells in ascending
// columns, in blocks that never move (12 bytes a cell, no doubling of a large array).
struct Cell {
  std::uint32_t bits;      // column in bits 0-13, TXLSCellType in bits 16-18, formula result in bit 20
  std::uint32_t value[2];  // a double, or a string-pool index in value[0], or a boolean

  std::uint32_t col() const { return bits & 0x3FFFu; }
  int type() const { return static_cast<int>((bits >> 16) & 7u); }
  bool formula() const { return (bits >> 20) & 1u; }
  double number() const;
  std::uint32_t text() const { return value[0]; }
  bool boolean() const { return value[0] != 0; }
  static Cell make(std::uint32_t col, int type, bool formula);
  void setNumber(double v);
};
static_assert(sizeof(Cell) == 12);

class ChunkArena;

class CellStore {
 public:
  CellStore();
  ~CellStore();
  CellStore(const CellStore&) = delete;
  CellStore& operator=(const CellStore&) = delete;
  std::size_t size() const { return size_; }
  Cell& operator[](std::size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const Cell& operator[](std::size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  const Cell& back() const { return (*this)[size_ - 1]; }
  void push_back(const Cell& c);
  void clear();

 private:
  static constexpr std::size_t kShift = 13, kMask = (std::size_t(1) << kShift) - 1;
  // The first block is allocated alone (most sheets are small); the others come from the arena.
  std::unique_ptr<Cell[]> first_;
  std::unique_ptr<ChunkArena> arena_;
  std::vector<Cell*> blocks_;
  std::size_t size_ = 0;
};

struct RowSpan {
  std::uint32_t row;
  std::uint32_t first;  // index of its first cell
  std::uint32_t count;
};
}  // namespace xlsx

enum TXLSCellType { xctNone, xctBlank, xctBoolean, xctError, xctString, xctFloat };

#include "xlsx_style.h"

// A cell's name as a spreadsheet shows it: column 1, row 7 is "B8". Negative coordinates, which
// name no cell, are given as "(col, row)".
UnicodeString ColRowToRefStr(int col, int row);

// Raised when a workbook cannot be opened or read; the message tells the file and the fault.
class EXLSReadWriteError : public Exception {
 public:
  using Exception::Exception;
};

// Raised by Write when the file system refuses the workbook for a limit of the user's, not for
// want of room on the disk: the process's file size limit or the user's disk quota.
class EXLSWriteLimitError : public EWriteError {
 public:
  using EWriteError::EWriteError;
};

class TXLSWorksheet {
 public:
  TXLSWorksheet(const TXLSWorksheet&) = delete;
  TXLSWorksheet& operator=(const TXLSWorksheet&) = delete;
  ~TXLSWorksheet();

  const UnicodeString& Name() const { return name_; }
  // Bounds of the cells that hold a value; -1 for an empty sheet.
  int FirstRow() const;
  int LastRow() const;
  int FirstCol() const;
  int LastCol() const;

  TXLSCellType CellType(int col, int row) const;
  bool IsFormula(int col, int row) const;
  // A text as it stands, a number in the general format with the user's decimal separator
  // (FloatToStr), a boolean as "TRUE" or "FALSE", an error by its name ("#N/A"); "" otherwise,
  // also outside the sheet.
  UnicodeString AsString(int col, int row) const;
  // A number (a formula's number result too) as it is; a text converted with the user's decimal
  // separator, 0 when it is not a number; 0 for anything else.
  double AsFloat(int col, int row) const;
  // A boolean as it is, a number as not 0; false otherwise.
  bool AsBoolean(int col, int row) const;

  // Writing: xlsx_write.cpp; what is written is kept beside the cells read and goes to the
  // package at Write.
  void SetName(const UnicodeString& name);  // EXLSReadWriteError for a name a workbook cannot hold
  // At most kMaxCellText UTF-16 units; any characters (what XML cannot hold goes to the file as
  // its escape and reads back as it was). The file's limit counts an escape as seven characters:
  // a text that passes it with them is refused too.
  static constexpr int kMaxCellText = 32767;
  void SetAsString(int col, int row, const UnicodeString& value);
  // The length of the longest start of the text that SetAsString takes (the whole text when it
  // takes it); never between the halves of a surrogate pair.
  static int CellTextFit(const UnicodeString& value);
  void SetAsFloat(int col, int row, double value);
  void SetAsBoolean(int col, int row, bool value);
  // A blank cell that keeps its format; with keep false the cell is removed.
  void SetAsBlank(int col, int row, bool keep);
  void SetAsDateTime(int col, int row, TDateTime value);  // shown as yyyy-mm-dd hh:mm:ss
  // A cell's format; formatting a cell that holds nothing makes it blank.
  TXLSCellStyle CellStyle(int col, int row) const;
  void SetCellStyle(int col, int row, const TXLSCellStyle& style);
  void SetCellHorizAlignment(int col, int row, TXLSHorizAlignment align);
  void SetCellVertAlignment(int col, int row, TXLSVertAlignment align);
  void SetCellWrapText(int col, int row, bool wrap);
  void SetCellFillColor(int col, int row, std::uint32_t rgb);
  void SetCellColorsAndFontStyle(int col, int row, std::uint32_t fillRgb, std::uint32_t fontRgb, TXLSFontStyles style);
  void SetCellBorders(int col, int row, const TXLSBorder& left, const TXLSBorder& top, const TXLSBorder& right,
                      const TXLSBorder& bottom);
  // Cells merged into the first one; EXLSReadWriteError for a single cell, a reversed range or
  // one that overlaps an earlier merge.
  void MergeCells(int col1, int row1, int col2, int row2);
  // One more outline level on each row of the range; nothing when row2 < row1;
  // EXLSReadWriteError when a row would pass level 7 (the rows keep their levels then).
  void GroupRows(int row1, int row2, bool collapsed);
  int RowOutlineLevel(int row) const;
  // A link on the cell to the target, shown as the text (the cell gets the text). The target is
  // kept as given; the file carries it percent-encoded where a URI needs it.
  // EXLSReadWriteError past kMaxHyperlinks on a sheet or for a target too long for the file.
  static constexpr int kMaxHyperlinks = 65530;
  void MakeHyperlink(int col, int row, const UnicodeString& target, const UnicodeString& text);
  // Whether the target can stand in the file as a link (1 to 2079 characters there).
  static bool HyperlinkTargetFits(const UnicodeString& target);
  int HyperlinkCount() const;
  // Widths and heights in pixels; a row without a height set is kDefaultRowPixels high.
  static constexpr int kDefaultRowPixels = 20;
  void SetColumnPixelWidth(int col, int pixels);
  int ColumnPixelWidth(int col) const;  // 0 when none is set
  void SetRowPixelHeight(int row, int pixels);
  int RowPixelHeight(int row) const;
  // Workspace option: outline summary rows below their detail rows (the default) or above.
  bool RowSumsBelow() const;
  void SetRowSumsBelow(bool below);
  // A PNG picture from the whole of the stream, its top left corner at the cell, offset in
  // pixels, scaled. EXLSReadWriteError when the stream holds no PNG picture.
  void InsertImage(const UnicodeString& name, TStream* stream, int col, int row, double xOffset, double yOffset,
                   double scale);
  int ImageCount() const;

 private:
  friend class xlsx::PackageReader;
  friend class xlsx::SheetReader;
  using Cell = xlsx::Cell;
  using Row = xlsx::RowSpan;
  friend struct xlsx::WriteAccess;
  TXLSWorksheet(UnicodeString name, std::shared_ptr<const xlsx::StringPool> strings);
  const Cell* find(int col, int row) const;
  std::unique_ptr<xlsx::SheetWrites, xlsx::SheetWritesDeleter> writes_;

  UnicodeString name_;
  std::shared_ptr<const xlsx::StringPool> strings_;
  std::vector<Row> rows_;  // ascending rows
  xlsx::CellStore cells_;  // per row ascending columns
  int firstCol_ = -1, lastCol_ = -1;
  // The row found last: callers mostly walk a sheet row by row.
  mutable std::atomic<std::size_t> lastRow_{0};
};

class TXLSReadWriteII5 {
 public:
  TXLSReadWriteII5();
  ~TXLSReadWriteII5();
  TXLSReadWriteII5(const TXLSReadWriteII5&) = delete;
  TXLSReadWriteII5& operator=(const TXLSReadWriteII5&) = delete;

  // The workbook's file (a Windows path); Read loads it.
  UnicodeString Filename;
  // Replaces the workbook with the one in Filename. EXLSReadWriteError when the file is missing,
  // not a workbook or damaged; the workbook held before then stays.
  void Read();
  // The same from the whole of the stream, from its start.
  void LoadFromStream(TStream* Stream);
  // The same from the package bytes in memory.
  void LoadFromBuffer(const void* data, std::size_t size);
  // Removes every sheet.
  void Clear();

  // Writing (xlsx_write.cpp). Only xlsx packages are made.
  TXLSVersion Version = xvExcel2007;
  // Writes the workbook to Filename: into a new file beside it, renamed over the target once
  // complete, so a failed write leaves the target as it was and no partial file. The new file
  // keeps the old one's permissions (and its owner where the process may set it); a Filename
  // that is a symbolic link stays one, and the file it points at gets the workbook. Every
  // temporary file is made by an exclusive create: a file that bears its name is left as it is.
  // EFCreateError when the file cannot be made there, EWriteError when the disk has no room
  // for it (the message names the disk, what the save needs there where that is known, and the
  // room it has), EXLSWriteLimitError when the file size limit or the disk quota refuses it,
  // EXLSReadWriteError when the workbook cannot be written (nothing left behind any way).
  void Write();
  // The same package into the stream, from its position.
  void SaveToStream(TStream* Stream);

  // The worksheets in workbook order.
  class TSheets {
   public:
    int Count() const { return static_cast<int>(list_.size()); }
    // null outside 0..Count()-1
    TXLSWorksheet* operator[](int index) const;
    // A new empty sheet at the end, named "Sheet<n>" with the first n not in use.
    TXLSWorksheet* Add();
    // Removes the sheet; EXLSReadWriteError outside 0..Count()-1.
    void Delete(int index);

   private:
    friend class TXLSReadWriteII5;
    friend class xlsx::PackageReader;
    friend struct xlsx::WriteAccess;
    std::vector<std::unique_ptr<TXLSWorksheet>> list_;
  } Sheets;

  int Count() const { return Sheets.Count(); }
  // The first sheet whose name equals name without regard to case; null when none.
  TXLSWorksheet* SheetByName(const UnicodeString& name) const;

 private:
  friend class xlsx::PackageReader;
  void load(const std::string& hostPath, const void* data, std::size_t size, const UnicodeString& label);
  std::shared_ptr<xlsx::StringPool> strings_;
};
