// The element data map: for every attributed element a copy of its reference row and its
// quantity; "Carbonetmap.xml"; the product's property set on the element in the viewer.
#pragma once
#include <Classes.hpp>
#include <System.hpp>
#include <XMLIntf.hpp>
#include <cstdint>
#include <map>

#include "model/data_sheet.h"
#include "model/entry_memory.h"
#include "model/units.h"
#include "shell/viewer_records.h"

struct MoravelDataTab {
  String sourceWorkbook;  // the reference data's ExcelPath when the row was assigned
  double quantity = 0.0;  // in the unit of the quantity kind
  QuantityKind quantityKind = 0;
  String elementClass;
  String moravelClass;
  String kvtl;
  String uniclass;
  String description;
  UnitOfRef unitOfRef = 0;
  String userText1, userText2, userText3;
  double co2 = 0.0, h2o = 0.0, energy = 0.0, budget = 0.0;  // per unit of reference
};

class MoravelMap {
 public:
  // The entries' nodes come from memory kept from entries that are gone, for the next load.
  using Entries = std::map<viewer::ObjectId, MoravelDataTab, std::less<viewer::ObjectId>,
                           entry_memory::Allocator<std::pair<const viewer::ObjectId, MoravelDataTab>>>;
  // null when the element has no entry; valid until the entry is removed.
  MoravelDataTab* find(viewer::ObjectId id);
  static bool unitMatches(const MoravelDataTab& entry, QuantityKind kind);
  // Makes (or overwrites) the element's entry from the row.
  void assign(viewer::ObjectId id, const DataRow& row);
  // Erases the entry; with deleteInViewer also the element's property set, when it had an entry.
  void remove(viewer::ObjectId id, bool deleteInViewer);
  // The target gets a copy of the source's entry (a default one, kept, when the source has none).
  void copyEntry(viewer::ObjectId sourceId, viewer::ObjectId targetId);
  // Writes the entry's property set into the viewer; the element must have an entry.
  void writeProperties(viewer::ObjectId id);
  // Deletes the element's property set in the viewer and writes it anew from the entry, so that
  // nothing of an earlier row stays in it.
  void rewriteProperties(viewer::ObjectId id);
  bool save(TStream* stream) const;
  // Merges the document's entries into the map. Raises EXmlError for a malformed document and
  // EConvertError for a number that is not one; entries read before the fault stay.
  bool load(TStream* stream);
  // A new, active document with the encoding "UTF-8" and the root element "MoravelMap".
  static _di_IXMLDocument newDocument();
  // Counts the changes of the entries made through assign, remove and copyEntry, and those a
  // caller that edits an entry in place notes; the titles, the entries member itself and a load
  // are not counted.
  std::uint64_t revision() const { return revision_; }
  void noteChange() { ++revision_; }
  // Gives back the memory kept from entries that are gone (of every map); when the plug-in is
  // done with its entries for good.
  static void releaseMemory();

  String titles[3];  // titles of the first three user-defined columns
  Entries entries;
  // The reference data whose ExcelPath an assignment records; the plug-in object sets it.
  const DataSheet* referenceData = nullptr;

 private:
  std::uint64_t revision_ = 0;
};
