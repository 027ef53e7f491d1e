// The xlsx writer of one generated report table: the report sheet with its title block, header,
// rows in outline groups with colours, borders, alignment and links, and the pictures of model
// views on the report sheet or on a sheet of their own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <System.hpp>

#include "exporter/exporter.h"

class TBitmap;
class TXLSReadWriteII5;
class TXLSWorksheet;

namespace exporter {

// Thrown by the progress step when the callback asks to stop; Excel::write answers false.
class StopExportException {};

class Excel {
 public:
  // Appends the pictures of the 3-D view for a view mode (0 to 4); the list may stay empty.
  typedef std::function<void(std::vector<std::unique_ptr<TBitmap>>& pictures, int pluginId, int mode)> Screenshots;

  explicit Excel(Exporter& exporter);
  ~Excel();
  Excel(const Excel&) = delete;
  Excel& operator=(const Excel&) = delete;

  // True when the file was written; false when the progress callback stopped the writing (no
  // file then). Errors of the workbook component pass to the caller.
  bool write(const String& fileName);

  // The percentage written; false asks to stop.
  std::function<bool(int percent)> progress;
  // Where the view pictures come from; without one there are none.
  Screenshots takeScreenshots;

  // The cells whose text was longer than a cell holds and was cut to the limit, by their names
  // as a spreadsheet shows them ("B8"), in the order written.
  const std::vector<String>& cutCells() const { return cutCells_; }
  // Those names joined by ", ", the first twenty of them and "…" after them when there are more.
  String cutCellsText() const;
  // The cells whose link target was longer than a workbook link takes: written as their text
  // without the link; by their names, and joined as cutCellsText joins them.
  const std::vector<String>& unlinkedCells() const { return unlinkedCells_; }
  String unlinkedCellsText() const;

  int viewMode() const;
  double pictureScale() const;
  // Width and height of the composed picture.
  std::pair<int, int> pictureSize() const;
  int pictureRows() const;
  const TBitmap* viewsPicture() const { return picture_.get(); }

 private:
  void buildViewsPicture();
  void writeSheet();
  void writeTitle();
  void writeHeader();
  void writeRows(const xls::Row& row);
  void writeChildRows(const xls::Row& row);
  void groupRows(const xls::Row& row, int first);
  void writeCell(int col, const xls::Cell& cell, std::uint32_t rowColor);
  void writeViewsSheet();
  void insertImage(const TBitmap& picture, int col, int row, double scale);
  void reportProgress();
  void titleRow(const char* key, const String& value);
  // Writes a text cell, cut to what a cell holds.
  void putText(int col, int row, const String& text);
  String cellText(int col, int row, const String& text);

  Exporter& exporter_;
  std::unique_ptr<TXLSReadWriteII5> xls_;
  TXLSWorksheet* sheet_ = nullptr;
  int row_ = 0;
  int lastReport_ = 0;
  bool gradients_;
  std::vector<std::unique_ptr<TBitmap>> screenshots_;
  std::unique_ptr<TBitmap> picture_;
  std::vector<String> cutCells_;
  std::vector<String> unlinkedCells_;
};

}  // namespace exporter
