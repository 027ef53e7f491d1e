#include "model/data_sheet.h"

#include <SysUtils.hpp>

#include "model/xml_entry.h"
#include "shell/xml_object.h"

std::unique_ptr<pugi::xml_document> DataSheet::newDocument() { return entry::newDocument("DataSheet"); }

bool DataSheet::save(TStream* stream) const {
  auto doc = newDocument();
  pugi::xml_node root = doc->document_element();
  xml::setAttribute(root, "ExcelPath", ExcelPath);
  xml::setAttribute(root, "vecDataRowsCount", UIntToStr(rows.size()));
  pugi::xml_node list = root.append_child("DataRows");
  for (const DataRow& r : rows) {
    pugi::xml_node n = list.append_child("DataRow");
    xml::setAttribute(n, "ElementIFC", r.elementClass);
    xml::setAttribute(n, "classMoravel", r.moravelClass);
    xml::setAttribute(n, "KVTL", r.kvtl);
    xml::setAttribute(n, "uniclass", r.uniclass);
    xml::setAttribute(n, "unitOfRef", unitOfRefText(r.unitOfRef));
    xml::setText(n.append_child("Description"), r.description);
    xml::setAttribute(n, "environmentalImpactCO2", entry::formatNumber(r.co2));
    xml::setAttribute(n, "environmentalImpactH2O", entry::formatNumber(r.h2o));
    xml::setAttribute(n, "environmentalImpactEnergy", entry::formatNumber(r.energy));
    xml::setAttribute(n, "budget", entry::formatNumber(r.budget));
  }
  entry::write(*doc, stream);
  return true;
}

bool DataSheet::load(TStream* stream) {
  pugi::xml_document doc;
  entry::read(doc, stream, "DataSheet.xml");
  pugi::xml_node root = doc.document_element();
  if (xml::hasAttribute(root, "ExcelPath")) ExcelPath = xml::attribute(root, "ExcelPath");
  pugi::xml_node list = root.child("DataRows");
  if (!list) throw EXmlError(u"DataSheet.xml has no DataRows.");
  std::uint32_t count = xml::hasAttribute(root, "vecDataRowsCount") ? xml::toUInt32(xml::attribute(root, "vecDataRowsCount")) : 0;
  // The count is checked against the rows there are before anything is sized by it.
  std::vector<pugi::xml_node> children;
  for (pugi::xml_node c = list.first_child(); c && children.size() < count; c = c.next_sibling())
    if (c.type() == pugi::node_element) children.push_back(c);
  if (children.size() < count) throw EXmlError(u"DataSheet.xml holds fewer rows than it counts.");
  rows.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    pugi::xml_node n = children[i];
    DataRow& r = rows[i];
    entry::readText(n, "ElementIFC", r.elementClass);
    entry::readText(n, "classMoravel", r.moravelClass);
    entry::readText(n, "KVTL", r.kvtl);
    entry::readText(n, "uniclass", r.uniclass);
    if (xml::hasAttribute(n, "unitOfRef")) r.unitOfRef = unitOfRefFromText(xml::attribute(n, "unitOfRef"));
    entry::readNumber(n, "environmentalImpactCO2", r.co2);
    entry::readNumber(n, "environmentalImpactH2O", r.h2o);
    entry::readNumber(n, "environmentalImpactEnergy", r.energy);
    entry::readNumber(n, "budget", r.budget);
    pugi::xml_node d = n.child("Description");
    if (!d) throw EXmlError(u"A row of DataSheet.xml has no Description.");
    r.description = xml::text(d);
  }
  return true;
}
