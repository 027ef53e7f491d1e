#include "model/data_sheet.h"

#include <SysUtils.hpp>

#include "model/xml_entry.h"
#include "shell/xml_object.h"

namespace {

// Names of the file's elements and attributes, made once.
const String kRoot = u"DataSheet", kPath = u"ExcelPath", kCount = u"vecDataRowsCount", kRows = u"DataRows",
             kRow = u"DataRow", kElement = u"ElementIFC", kClass = u"classMoravel", kKvtl = u"KVTL",
             kUniclass = u"uniclass", kUnitOfRef = u"unitOfRef", kDescription = u"Description",
             kCo2 = u"environmentalImpactCO2", kH2o = u"environmentalImpactH2O", kEnergy = u"environmentalImpactEnergy",
             kBudget = u"budget";

}  // namespace

_di_IXMLDocument DataSheet::newDocument() { return entry::newDocument(kRoot.c_str()); }

bool DataSheet::save(TStream* stream) const {
  _di_IXMLDocument doc = newDocument();
  xml::Node root = doc->GetDocumentElement();
  entry::setText(root, kPath, ExcelPath);
  root->SetAttribute(kCount, UIntToStr(rows.size()));
  xml::Node list = root->AddChild(kRows);
  for (const DataRow& r : rows) {
    xml::Node n = list->AddChild(kRow);
    entry::setText(n, kElement, r.elementClass);
    entry::setText(n, kClass, r.moravelClass);
    entry::setText(n, kKvtl, r.kvtl);
    entry::setText(n, kUniclass, r.uniclass);
    n->SetAttribute(kUnitOfRef, unitOfRefText(r.unitOfRef));
    entry::setChildText(n, kDescription, r.description);  // the row's only child
    n->SetAttribute(kCo2, entry::formatNumber(r.co2));
    n->SetAttribute(kH2o, entry::formatNumber(r.h2o));
    n->SetAttribute(kEnergy, entry::formatNumber(r.energy));
    n->SetAttribute(kBudget, entry::formatNumber(r.budget));
  }
  entry::write(doc, stream);
  return true;
}

bool DataSheet::load(TStream* stream) {
  _di_IXMLDocument doc = entry::read(stream, "DataSheet.xml");
  xml::Node root = doc->GetDocumentElement();
  entry::readText(root, kPath, ExcelPath);
  xml::Node list = root->GetChildNodes()->FindNode(kRows);
  if (!list) throw EXmlError(u"DataSheet.xml has no DataRows.");
  // Each row is read on its own: a damaged one is named and left out, the others are read. The
  // rows are counted as they are read, so the stored count sizes nothing.
  entry::Problems problems;
  std::uint32_t count = 0;
  bool counted = true;
  if (root->HasAttribute(kCount)) {
    try {
      count = xml::toUInt32(root->GetAttribute(kCount));
    } catch (const Exception&) {
      problems.add(u"its count \"" + xml::shortValue(root->GetAttribute(kCount)) +
                   u"\" is not a number of rows");
      counted = false;
    }
  }
  std::size_t kept = 0, position = 0;
  for (xml::Node n = xml::firstElement(list); n; n = xml::nextElement(n)) {
    ++position;
    // A row read into a copy of the one it replaces: a damaged one changes nothing.
    DataRow r = kept < rows.size() ? rows[kept] : DataRow();
    try {
      entry::readText(n, kElement, r.elementClass);
      entry::readText(n, kClass, r.moravelClass);
      entry::readText(n, kKvtl, r.kvtl);
      entry::readText(n, kUniclass, r.uniclass);
      if (n->HasAttribute(kUnitOfRef)) r.unitOfRef = unitOfRefFromText(n->GetAttribute(kUnitOfRef));
      entry::readNumber(n, kCo2, r.co2);
      entry::readNumber(n, kH2o, r.h2o);
      entry::readNumber(n, kEnergy, r.energy);
      entry::readNumber(n, kBudget, r.budget);
      xml::Node d = n->GetChildNodes()->FindNode(kDescription);
      if (!d) throw EXmlError(u"it has no Description");
      r.description = entry::elementText(d);
    } catch (const Exception& e) {
      problems.add(u"row " + UIntToStr(position) + u": " + e.Message());
      continue;
    }
    if (kept < rows.size()) rows[kept] = std::move(r);
    else rows.push_back(std::move(r));
    ++kept;
  }
  rows.resize(kept);
  if (counted && count != position)
    problems.add(u"it counts " + UIntToStr(count) + u" rows but holds " + UIntToStr(position));
  problems.raise(u"DataSheet.xml");
  return true;
}
