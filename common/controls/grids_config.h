// The store of grid column layouts: one entry per grid Id with the columns in their grid order
// (id text, remembered width, hidden), whether the align column is in use, the align column's
// fixed state and the one-line list mode. A settings component, so it lives in an XML file.
#pragma once
#include <Classes.hpp>

#include "common/base/mx_config.h"

namespace config {

class Column : public TCollectionItem {
 public:
  explicit Column(TCollection* c) : TCollectionItem(c) {}
  AnsiString Id;
  int Width = 0;
  bool Hidden = false;
};

class Grid : public TCollectionItem {
 public:
  explicit Grid(TCollection* c);
  ~Grid() override;
  TCollection* GetColumns() const { return columns; }
  Column* column(int i) const { return static_cast<Column*>(columns->GetItem(i)); }
  int columnCount() const { return columns->Count; }
  String Name;
  TCollection* columns;
  bool AlignCol = true;
  bool AlignColFixed = false;
  bool OneLineList = false;
};

class GridsConfig : public MX_config {
 public:
  // Without a file name nothing is read or written but through readFromXml/writeToXml.
  explicit GridsConfig(const WCHAR* fileName = u"");
  ~GridsConfig() override;
  TCollection* GetGrids() const { return grids; }
  // The entry of a grid name (exact comparison), or null.
  Grid* find(const String& name) const;
  Grid* add(const String& name);
  TCollection* grids;
};

}  // namespace config
