// The element data map: for every attributed element a copy of its reference row and its
// quantity; "Carbonetmap.xml"; the product's property set on the element in the viewer.
#pragma once
#include <Classes.hpp>
#include <System.hpp>
#include <XMLIntf.hpp>
#include <cstdint>
#include <map>
#include <string>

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
  // Writes the entry's property set into the viewer; the element must have an entry. Deletes
  // nothing: a property of the set that is not written again stays.
  void writeProperties(viewer::ObjectId id);
  // Deletes the element's property set in the viewer and writes it anew from the entry, so that
  // nothing of an earlier row stays in it: the set a reopen of the saved project gives.
  void rewriteProperties(viewer::ObjectId id);
  // The user-column titles that reference data with these column titles gives the map: its
  // titles of the first three user-defined columns, an untitled one as the empty title; past the
  // user-defined columns it has (none when it was read without its workbook), the map's own.
  void titlesFrom(const std::vector<String>& columnTitles, String (&out)[3]) const;
  // Takes the titles. When they differ from the map's, every entry's set is written anew under
  // them, as a reopen of the saved project writes it, with the viewer's progress bar (caption)
  // above 2000 entries; the pass runs to its end, so that no set keeps the old titles. Answers
  // whether the titles changed.
  bool retitle(const String (&newTitles)[3], const String& caption);
  // The properties of the entry's set in their order, each as f(name, isNumber, text, number,
  // unit): text null for a number property, unit null for none. A user text goes under its
  // title, also when it is empty (so that it replaces an earlier row's text), and not at all
  // when its title is empty. loaded: as the project load writes them, "Quantity" without a unit
  // and "Unit of ref." without a text.
  template <class F>
  void eachProperty(const MoravelDataTab& e, bool loaded, F f) const;
  // The names of the set's own properties, in their order.
  static const char16_t* const kOwnNames[15];
  // The names the user texts go under with these titles: each title as it stands, but one that
  // names (without regard to case) one of the set's own properties or an earlier title, which
  // would hide that property, gets " (user column K)" after it, K its position from 1; the empty
  // name, for no property, for an empty title.
  static void userPropertyNames(const String (&titles)[3], String (&names)[3]);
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

template <class F>
void MoravelMap::eachProperty(const MoravelDataTab& e, bool loaded, F f) const {
  const std::string u = unitOfRefChars(e.unitOfRef);
  const double q = e.quantity;
  // A product of 0 and a negative value is -0, which shows as "-0": written as 0.
  auto number = [&](const char16_t* name, double value, const std::string& unit) {
    f(name, true, nullptr, value == 0.0 ? 0.0 : value, unit.c_str());
  };
  auto text = [&](const char16_t* name, const String& value) { f(name, false, value.c_str(), 0.0, nullptr); };
  f(kOwnNames[0], true, nullptr, q == 0.0 ? 0.0 : q, !loaded && q != 0.0 ? quantityUnitChars(e.quantityKind) : nullptr);
  text(u"Element IFC", e.elementClass);
  text(u"Class Carbonet", e.moravelClass);
  text(u"KVTL", e.kvtl);
  text(u"Unicode", e.uniclass);
  text(u"Description", e.description);
  // The unit of reference shows as the unit of a blank text.
  f(u"Unit of ref.", false, loaded ? nullptr : u" ", 0.0, u.c_str());
  number(u"CO2 Reference", e.co2, "t/" + u);
  number(u"CO2 Total", e.co2 * q, "t");
  number(u"H2O Reference", e.h2o, "m3/" + u);
  number(u"H2O Total", e.h2o * q, "m3");
  number(u"Energy Reference", e.energy, "MJ/" + u);
  number(u"Energy Total", e.energy * q, "MJ");
  number(u"Budget Reference", e.budget, "EUR/" + u);
  number(u"Budget Total", e.budget * q, "EUR");
  const String* userTexts[3] = {&e.userText1, &e.userText2, &e.userText3};
  String names[3];
  userPropertyNames(titles, names);
  for (int k = 0; k < 3; ++k)
    if (!names[k].IsEmpty()) text(names[k].c_str(), *userTexts[k]);
}
