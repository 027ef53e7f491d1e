// The reference data: the rows imported from the reference workbook, and "DataSheet.xml".
#pragma once
#include <vector>

#include <Classes.hpp>
#include <System.hpp>
#include <XMLIntf.hpp>

#include "model/units.h"

// One reference row: a class of IFC elements with its codes, unit of reference and values per
// unit of reference.
struct DataRow {
  String elementClass;
  String moravelClass;
  String kvtl;
  String uniclass;
  UnitOfRef unitOfRef = 0;
  String description;
  double co2 = 0.0;     // t per unit of reference
  double h2o = 0.0;     // m3 per unit of reference
  double energy = 0.0;  // MJ per unit of reference
  double budget = 0.0;  // EUR per unit of reference
  std::vector<String> userTexts;  // one per user-defined column, in "Config" order
};

class DataSheet {
 public:
  bool isEmpty() const { return rows.empty(); }
  // Writes the sheet as "DataSheet.xml" into the stream; stream errors propagate.
  bool save(TStream* stream) const;
  // Reads a "DataSheet.xml" document (the whole stream) into the sheet. Raises EXmlError for a
  // document that does not parse or lacks what the format needs, EConvertError for a number
  // that is not one; rows read before the fault stay.
  bool load(TStream* stream);
  // A new, active document with the encoding "UTF-8" and the root element "DataSheet".
  static _di_IXMLDocument newDocument();

  std::vector<DataRow> rows;
  // The workbook the rows came from; empty after an import from a stream or before any import.
  String ExcelPath;
  // Titles of the configured columns: 0 element class ... 9 budget, then the user-defined ones.
  std::vector<String> columnTitles;
};
