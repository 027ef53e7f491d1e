#include "model/moravel_map.h"

#include <string>

#include <SysUtils.hpp>

#include "model/info.h"
#include "model/xml_entry.h"
#include "shell/viewer_functions.h"
#include "shell/xml_object.h"

namespace {
const char16_t* const kSetName = u"Carbonet";
}

MoravelDataTab* MoravelMap::find(viewer::ObjectId id) {
  auto it = entries.find(id);
  return it == entries.end() ? nullptr : &it->second;
}

bool MoravelMap::unitMatches(const MoravelDataTab& entry, QuantityKind kind) {
  return unitOfRefText(entry.unitOfRef) == quantityUnitText(kind);
}

void MoravelMap::assign(viewer::ObjectId id, const DataRow& row) {
  MoravelDataTab t;
  t.sourceWorkbook = referenceData ? referenceData->ExcelPath : String();
  t.elementClass = row.elementClass;
  t.moravelClass = row.moravelClass;
  t.kvtl = row.kvtl;
  t.uniclass = row.uniclass;
  t.description = row.description;
  t.unitOfRef = row.unitOfRef;
  t.co2 = row.co2;
  t.h2o = row.h2o;
  t.energy = row.energy;
  t.budget = row.budget;
  t.userText1 = row.userTexts.size() > 0 ? row.userTexts[0] : String();
  t.userText2 = row.userTexts.size() > 1 ? row.userTexts[1] : String();
  t.userText3 = row.userTexts.size() > 2 ? row.userTexts[2] : String();
  if (row.unitOfRef == 0) {
    t.quantity = 1.0;
    t.quantityKind = 7;
  }
  entries[id] = std::move(t);
}

void MoravelMap::remove(viewer::ObjectId id, bool deleteInViewer) {
  auto it = entries.find(id);
  if (it == entries.end()) return;
  entries.erase(it);
  if (deleteInViewer) {
    viewer::PropertyTarget target{id, kSetName, nullptr};
    viewer::delete_object_property_or_set(objects::modelInfo.pluginId, &target);
  }
}

void MoravelMap::copyEntry(viewer::ObjectId sourceId, viewer::ObjectId targetId) {
  MoravelDataTab copy = entries[sourceId];
  entries[targetId] = std::move(copy);
}

void MoravelMap::writeProperties(viewer::ObjectId id) {
  const MoravelDataTab* e = find(id);
  if (!e) return;
  const int pluginId = objects::modelInfo.pluginId;
  const std::string u = unitOfRefChars(e->unitOfRef);
  const double q = e->quantity;
  auto write = [&](const String& name, bool number, const String& text, double value, const char* unit) {
    viewer::PropertyTarget target{id, kSetName, name.c_str()};
    viewer::PropertyValue v{};
    v.name = name.c_str();
    v.type = number ? 1 : 0;
    v.text = number ? nullptr : text.c_str();
    v.number = number ? value : 0.0;
    v.unit = unit;
    viewer::add_or_change_object_property(pluginId, &target, &v);
  };
  auto number = [&](const char16_t* name, double value, const std::string& unit) {
    write(name, true, String(), value, unit.c_str());
  };
  auto text = [&](const String& name, const String& value, const char* unit = nullptr) {
    write(name, false, value, 0.0, unit);
  };
  write(u"Quantity", true, String(), q, q != 0.0 ? quantityUnitChars(e->quantityKind) : nullptr);
  text(u"Element IFC", e->elementClass);
  text(u"Class Carbonet", e->moravelClass);
  text(u"KVTL", e->kvtl);
  text(u"Unicode", e->uniclass);
  text(u"Description", e->description);
  text(u"Unit of ref.", u" ", u.c_str());
  number(u"CO2 Reference", e->co2, "t/" + u);
  number(u"CO2 Total", e->co2 * q, "t");
  number(u"H2O Reference", e->h2o, "m3/" + u);
  number(u"H2O Total", e->h2o * q, "m3");
  number(u"Energy Reference", e->energy, "MJ/" + u);
  number(u"Energy Total", e->energy * q, "MJ");
  number(u"Budget Reference", e->budget, "EUR/" + u);
  number(u"Budget Total", e->budget * q, "EUR");
  const String* userTexts[3] = {&e->userText1, &e->userText2, &e->userText3};
  for (int i = 0; i < 3; ++i)
    if (!userTexts[i]->IsEmpty()) text(titles[i], *userTexts[i]);
}

_di_IXMLDocument MoravelMap::newDocument() { return entry::newDocument(u"MoravelMap"); }

bool MoravelMap::save(TStream* stream) const {
  _di_IXMLDocument doc = newDocument();
  xml::Node root = doc->GetDocumentElement();
  root->SetAttribute(u"mapMoravelcount", UIntToStr(entries.size()));
  for (const auto& [id, e] : entries) {
    xml::Node first = root->AddChild(u"FirstParam");
    first->SetAttribute(u"OBJECT_ID", UIntToStr(id));
    xml::Node n = first->AddChild(u"SecondParam");
    entry::setAttribute(n, u"ExcelFileName", e.sourceWorkbook);
    n->SetAttribute(u"quantity", entry::formatNumber(e.quantity));
    n->SetAttribute(u"unit", IntToStr(static_cast<int>(e.quantityKind)));
    entry::setAttribute(n, u"elementIFC", e.elementClass);
    entry::setAttribute(n, u"classMoravel", e.moravelClass);
    entry::setAttribute(n, u"KVTL", e.kvtl);
    entry::setAttribute(n, u"unicode", e.uniclass);
    n->SetAttribute(u"unitOfRef", unitOfRefText(e.unitOfRef));
    n->SetAttribute(u"CO2reference", entry::formatNumber(e.co2));
    n->SetAttribute(u"H2Oreference", entry::formatNumber(e.h2o));
    n->SetAttribute(u"energyReference", entry::formatNumber(e.energy));
    n->SetAttribute(u"budgetReference", entry::formatNumber(e.budget));
    entry::addTextChild(n, u"Description", e.description);
    entry::addTextChild(n, u"userDefiniedColumn1", titles[0]);
    entry::addTextChild(n, u"userDefiniedColumn2", titles[1]);
    entry::addTextChild(n, u"userDefiniedColumn3", titles[2]);
    // The entry's own user texts, which older files lack.
    entry::addTextChild(n, u"userText1", e.userText1);
    entry::addTextChild(n, u"userText2", e.userText2);
    entry::addTextChild(n, u"userText3", e.userText3);
  }
  entry::write(doc, stream);
  return true;
}

namespace {

// An unsigned 64-bit decimal id; 0 for anything else.
viewer::ObjectId parseId(const String& text) {
  std::string s = text.Trim().toUtf8();
  if (s.empty() || s.size() > 20) return 0;
  unsigned long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    unsigned d = static_cast<unsigned>(c - '0');
    if (v > (~0ull - d) / 10) return 0;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

bool MoravelMap::load(TStream* stream) {
  _di_IXMLDocument doc = entry::read(stream, "Carbonetmap.xml");
  xml::Node root = doc->GetDocumentElement();
  int count = root->HasAttribute(u"mapMoravelcount") ? StrToInt(root->GetAttribute(u"mapMoravelcount")) : 0;
  xml::Node child = xml::firstElement(root);
  for (int i = 0; i < count; ++i, child = xml::nextElement(child)) {
    if (!child) throw EXmlError(u"Carbonetmap.xml holds fewer entries than it counts.");
    viewer::ObjectId id = parseId(child->GetAttribute(u"OBJECT_ID"));
    MoravelDataTab& e = entries[id];
    xml::Node n = child->GetChildNodes()->FindNode(u"SecondParam");
    if (!n) throw EXmlError(u"An entry of Carbonetmap.xml has no SecondParam.");
    entry::readText(n, u"ExcelFileName", e.sourceWorkbook);
    entry::readNumber(n, u"quantity", e.quantity);
    if (n->HasAttribute(u"unit")) e.quantityKind = static_cast<QuantityKind>(StrToInt(n->GetAttribute(u"unit")) & 0xFF);
    entry::readText(n, u"elementIFC", e.elementClass);
    entry::readText(n, u"classMoravel", e.moravelClass);
    entry::readText(n, u"KVTL", e.kvtl);
    entry::readText(n, u"unicode", e.uniclass);
    if (n->HasAttribute(u"unitOfRef")) e.unitOfRef = unitOfRefFromText(n->GetAttribute(u"unitOfRef"));
    entry::readNumber(n, u"CO2reference", e.co2);
    entry::readNumber(n, u"H2Oreference", e.h2o);
    entry::readNumber(n, u"energyReference", e.energy);
    entry::readNumber(n, u"budgetReference", e.budget);
    xml::Node texts[4];
    int found = 0;
    for (xml::Node c = xml::firstElement(n); c && found < 4; c = xml::nextElement(c)) texts[found++] = c;
    if (found < 4) throw EXmlError(u"An entry of Carbonetmap.xml lacks its description or titles.");
    e.description = entry::elementText(texts[0]);
    for (int t = 0; t < 3; ++t) titles[t] = entry::elementText(texts[t + 1]);
    String* userTexts[3] = {&e.userText1, &e.userText2, &e.userText3};
    for (int t = 0; t < 3; ++t)
      if (xml::Node u = n->GetChildNodes()->FindNode(u"userText" + IntToStr(t + 1))) *userTexts[t] = entry::elementText(u);
  }
  return true;
}
