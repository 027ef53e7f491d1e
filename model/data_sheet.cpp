/*
 * Writes the reference rows to an XML document and reads them back. save puts the workbook path
 * and the row count on the root and one DataRow element per row under DataRows, with the
 * description as the row's child element. load reads the same shape row by row, gathers each row's
 * fault as a problem instead of stopping, and reports them all under the document's name once the
 * readable rows are in place.
 */
#include "model/data_sheet.h"

#include <SysUtils.hpp>

#include "model/xml_entry.h"
#include "shell/xml_object.h"

namespace {

// Names of the file's elements and attributes, made once.
const String kSheetRoot = u"DataSheet", kSheetPath = u"ExcelPath", kSheetCount = u"vecDataRowsCount",
             kSheetRows = u"DataRows", kSheetRow = u"DataRow", kSheetElement = u"ElementIFC",
             kSheetClass = u"classMoravel", kSheetKvtl = u"KVTL", kSheetUniclass = u"uniclass",
             kSheetUnitOfRef = u"unitOfRef", kSheetDescription = u"Description",
             kSheetCo2 = u"environmentalImpactCO2", kSheetH2o = u"environmentalImpactH2O",
             kSheetEnergy = u"environmentalImpactEnergy", kSheetBudget = u"budget";

}  // namespace

_di_IXMLDocument DataSheet::newDocument() { return entry::newDocument(kSheetRoot.c_str()); }

bool DataSheet::save(TStream* stream) const {
  _di_IXMLDocument doc = newDocument();
  xml::Node root = doc->GetDocumentElement();
  entry::setText(root, kSheetPath, ExcelPath);
  root->SetAttribute(kSheetCount, UIntToStr(rows.size()));
  xml::Node list = root->AddChild(kSheetRows);
  for (const DataRow& r : rows) {
    xml::Node n = list->AddChild(kSheetRow);
    entry::setText(n, kSheetElement, r.elementClass);
    entry::setText(n, kSheetClass, r.moravelClass);
    entry::setText(n, kSheetKvtl, r.kvtl);
    entry::setText(n, kSheetUniclass, r.uniclass);
    n->SetAttribute(kSheetUnitOfRef, unitOfRefText(r.unitOfRef));
    entry::setChildText(n, kSheetDescription, r.description);  // the row's only child
    n->SetAttribute(kSheetCo2, entry::formatNumber(r.co2));
    n->SetAttribute(kSheetH2o, entry::formatNumber(r.h2o));
    n->SetAttribute(kSheetEnergy, entry::formatNumber(r.energy));
    n->SetAttribute(kSheetBudget, entry::formatNumber(r.budget));
  }
  entry::write(doc, stream);
  return true;
}

bool DataSheet::load(TStream* stream) {
  _di_IXMLDocument doc = entry::read(stream, "DataSheet.xml");
  xml::Node root = doc->GetDocumentElement();
  entry::readText(root, kSheetPath, ExcelPath);
  xml::Node list = root->GetChildNodes()->FindNode(kSheetRows);
  if (!list) throw EXmlError(u"DataSheet.xml has no DataRows.");
  // Each row is read on its own: a damaged one is named and left out, the others are read. The
  // rows are counted as they are read, so the stored count sizes nothing.
  entry::Problems problems;
  std::uint32_t count = 0;
  bool counted = true;
  // A count that is not a number is reported and then not compared with the rows.
  if (root->HasAttribute(kSheetCount)) {
    try {
      count = xml::toUInt32(root->GetAttribute(kSheetCount));
    } catch (const Exception&) {
      problems.add(u"its count \"" + xml::shortValue(root->GetAttribute(kSheetCount)) +
                   u"\" is not a number of rows");
      counted = false;
    }
  }
  std::size_t kept = 0, position = 0;
  // position counts every DataRow element, damaged or not, from 1, so messages name the element's
  // place and the count check compares with all of them.
  for (xml::Node n = xml::firstElement(list); n; n = xml::nextElement(n)) {
    ++position;
    // A row read into a copy of the one it replaces: a damaged one changes nothing.
    DataRow r = kept < rows.size() ? rows[kept] : DataRow();
    try {
      entry::readText(n, kSheetElement, r.elementClass);
      entry::readText(n, kSheetClass, r.moravelClass);
      entry::readText(n, kSheetKvtl, r.kvtl);
      entry::readText(n, kSheetUniclass, r.uniclass);
      if (n->HasAttribute(kSheetUnitOfRef)) r.unitOfRef = unitOfRefFromText(n->GetAttribute(kSheetUnitOfRef));
      entry::readNumber(n, kSheetCo2, r.co2);
      entry::readNumber(n, kSheetH2o, r.h2o);
      entry::readNumber(n, kSheetEnergy, r.energy);
      entry::readNumber(n, kSheetBudget, r.budget);
      xml::Node d = n->GetChildNodes()->FindNode(kSheetDescription);
      if (!d) throw EXmlError(u"it has no Description");
      r.description = entry::elementText(d);
    } catch (const Exception& e) {
      // Gives, for example, "row 3: it has no Description".
      problems.add(u"row " + UIntToStr(position) + u": " + e.Message());
      continue;
    }
    // Good rows fill the existing places from the front; kept counts them.
    if (kept < rows.size()) rows[kept] = std::move(r);
    else rows.push_back(std::move(r));
    ++kept;
  }
  // Rows beyond those read are dropped: 10 rows before and 7 read leave 7.
  rows.resize(kept);
  if (counted && count != position)
    problems.add(u"it counts " + UIntToStr(count) + u" rows but holds " + UIntToStr(position));
  // Reports the gathered problems under the document's name, after rows already holds what was
  // read.
  problems.raise(u"DataSheet.xml");
  return true;
}
