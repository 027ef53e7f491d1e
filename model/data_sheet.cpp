#include "model/data_sheet.h"

#include <SysUtils.hpp>

#include "model/xml_entry.h"
#include "shell/xml_object.h"

_di_IXMLDocument DataSheet::newDocument() { return entry::newDocument(u"DataSheet"); }

bool DataSheet::save(TStream* stream) const {
  _di_IXMLDocument doc = newDocument();
  xml::Node root = doc->GetDocumentElement();
  entry::setAttribute(root, u"ExcelPath", ExcelPath);
  root->SetAttribute(u"vecDataRowsCount", UIntToStr(rows.size()));
  xml::Node list = root->AddChild(u"DataRows");
  for (const DataRow& r : rows) {
    xml::Node n = list->AddChild(u"DataRow");
    entry::setAttribute(n, u"ElementIFC", r.elementClass);
    entry::setAttribute(n, u"classMoravel", r.moravelClass);
    entry::setAttribute(n, u"KVTL", r.kvtl);
    entry::setAttribute(n, u"uniclass", r.uniclass);
    n->SetAttribute(u"unitOfRef", unitOfRefText(r.unitOfRef));
    entry::addTextChild(n, u"Description", r.description);
    n->SetAttribute(u"environmentalImpactCO2", entry::formatNumber(r.co2));
    n->SetAttribute(u"environmentalImpactH2O", entry::formatNumber(r.h2o));
    n->SetAttribute(u"environmentalImpactEnergy", entry::formatNumber(r.energy));
    n->SetAttribute(u"budget", entry::formatNumber(r.budget));
  }
  entry::write(doc, stream);
  return true;
}

bool DataSheet::load(TStream* stream) {
  _di_IXMLDocument doc = entry::read(stream, "DataSheet.xml");
  xml::Node root = doc->GetDocumentElement();
  entry::readText(root, u"ExcelPath", ExcelPath);
  xml::Node list = root->GetChildNodes()->FindNode(u"DataRows");
  if (!list) throw EXmlError(u"DataSheet.xml has no DataRows.");
  std::uint32_t count = root->HasAttribute(u"vecDataRowsCount") ? xml::toUInt32(root->GetAttribute(u"vecDataRowsCount")) : 0;
  // The count is checked against the rows there are before anything is sized by it.
  std::vector<xml::Node> children;
  for (xml::Node c = xml::firstElement(list); c && children.size() < count; c = xml::nextElement(c)) children.push_back(c);
  if (children.size() < count) throw EXmlError(u"DataSheet.xml holds fewer rows than it counts.");
  rows.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const xml::Node& n = children[i];
    DataRow& r = rows[i];
    entry::readText(n, u"ElementIFC", r.elementClass);
    entry::readText(n, u"classMoravel", r.moravelClass);
    entry::readText(n, u"KVTL", r.kvtl);
    entry::readText(n, u"uniclass", r.uniclass);
    if (n->HasAttribute(u"unitOfRef")) r.unitOfRef = unitOfRefFromText(n->GetAttribute(u"unitOfRef"));
    entry::readNumber(n, u"environmentalImpactCO2", r.co2);
    entry::readNumber(n, u"environmentalImpactH2O", r.h2o);
    entry::readNumber(n, u"environmentalImpactEnergy", r.energy);
    entry::readNumber(n, u"budget", r.budget);
    xml::Node d = n->GetChildNodes()->FindNode(u"Description");
    if (!d) throw EXmlError(u"A row of DataSheet.xml has no Description.");
    r.description = entry::elementText(d);
  }
  return true;
}
