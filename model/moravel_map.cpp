/*
 * Keeps, per element id, a copy of an assigned reference row with its quantity, and mirrors each
 * entry into the viewer as that element's property set. The revision counter is raised for changes
 * to entries. writeProperties adds or changes the set's properties as eachProperty lists them,
 * while rewriteProperties and retitle delete the set first so that nothing of an earlier row
 * stays. save streams the entries, in ascending id order, as XML through a small buffered writer
 * instead of a document tree. load reads that document through the XML tree into a separate map,
 * one entry at a time, merges the sound entries and only then reports the damaged ones.
 */
#include "model/moravel_map.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include <SysUtils.hpp>

#include "model/info.h"
#include "model/xml_entry.h"
#include "shell/viewer_functions.h"
#include "shell/xml_object.h"

namespace {
// The one set name under which every element's properties are written and deleted.
const char16_t* const kSetName = u"Carbonet";
// Past this many elements a writing of sets shows the viewer's progress bar.
constexpr std::size_t kSetsProgressThreshold = 2000;

// Deletes the element's whole set, whatever properties it holds.
void deleteSet(viewer::ObjectId id) {
  viewer::PropertyTarget target{id, kSetName, nullptr};
  viewer::delete_object_property_or_set(objects::modelInfo.pluginId, &target);
}
}  // namespace

const char16_t* const MoravelMap::kOwnNames[15] = {
    u"Quantity",      u"Element IFC",      u"Class Carbonet", u"KVTL",          u"Unicode",
    u"Description",   u"Unit of ref.",     u"CO2 Reference",  u"CO2 Total",     u"H2O Reference",
    u"H2O Total",     u"Energy Reference", u"Energy Total",   u"Budget Reference", u"Budget Total"};

// Worked example: the titles {"Notes", "notes", ""} give {"Notes", "notes (user column 2)", ""},
// and a title "quantity" would become "quantity (user column 1)" because it matches the own name
// "Quantity" without regard to case.
void MoravelMap::userPropertyNames(const String (&titles)[3], String (&names)[3]) {
  for (int k = 0; k < 3; ++k) {
    names[k] = titles[k];
    if (names[k].IsEmpty()) continue;
    auto taken = [&](const String& name) {
      for (const char16_t* own : kOwnNames)
        if (SameText(name, own)) return true;
      // The earlier names are compared as already adjusted, and the while loop below tests the
      // name again after each suffix, until it clashes with nothing.
      for (int j = 0; j < k; ++j)
        if (SameText(name, names[j])) return true;
      return false;
    };
    while (taken(names[k])) names[k] += u" (user column " + IntToStr(k + 1) + u")";
  }
}

MoravelDataTab* MoravelMap::find(viewer::ObjectId id) {
  auto it = entries.find(id);
  return it == entries.end() ? nullptr : &it->second;
}

// Compares the text of the entry's unit of reference with the unit text of the measured kind.
bool MoravelMap::unitMatches(const MoravelDataTab& entry, QuantityKind kind) {
  return unitOfRefText(entry.unitOfRef) == quantityUnitText(kind);
}

void MoravelMap::assign(viewer::ObjectId id, const DataRow& row) {
  MoravelDataTab t;
  // Without reference data the workbook path stays empty.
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
  // A row with fewer than three user texts leaves the rest empty.
  t.userText1 = row.userTexts.size() > 0 ? row.userTexts[0] : String();
  t.userText2 = row.userTexts.size() > 1 ? row.userTexts[1] : String();
  t.userText3 = row.userTexts.size() > 2 ? row.userTexts[2] : String();
  // An entry whose unit of reference is 0 starts with quantity 1.0 and kind 7; any other entry
  // starts with the defaults, quantity 0.
  if (row.unitOfRef == 0) {
    t.quantity = 1.0;
    t.quantityKind = 7;
  }
  // The whole earlier entry is replaced, so nothing of an old row stays in the map; the viewer's
  // set is not touched here.
  entries[id] = std::move(t);
  noteChange();
}

// An id without an entry changes nothing: no revision step and no set deleted in the viewer.
void MoravelMap::remove(viewer::ObjectId id, bool deleteInViewer) {
  auto it = entries.find(id);
  if (it == entries.end()) return;
  entries.erase(it);
  noteChange();
  if (deleteInViewer) deleteSet(id);
}

void MoravelMap::copyEntry(viewer::ObjectId sourceId, viewer::ObjectId targetId) {
  // The copy is taken first; a missing source gets a default entry through operator[], and that
  // entry stays in the map.
  MoravelDataTab copy = entries[sourceId];
  entries[targetId] = std::move(copy);
  noteChange();
}

// Written as for a live edit (loaded false): Quantity carries its unit when it is not zero, and
// Unit of ref. is a blank text that carries the unit.
void MoravelMap::writeProperties(viewer::ObjectId id) {
  const MoravelDataTab* e = find(id);
  if (!e) return;
  const int pluginId = objects::modelInfo.pluginId;
  eachProperty(
      *e, false,
      [&](const char16_t* name, bool isNumber, const char16_t* text, double number, const char* unit) {
        // Addressed by element, set name and property name, so a property written earlier under
        // the same name is changed and any other property of the set stays.
        viewer::PropertyTarget target{id, kSetName, name};
        viewer::PropertyValue v{};
        v.name = name;
        v.type = isNumber ? 1 : 0;
        v.text = text;
        v.number = number;
        v.unit = unit;
        viewer::add_or_change_object_property(pluginId, &target, &v);
      });
}

// Without an entry nothing is deleted either, so a set already in the viewer stays as it is.
void MoravelMap::rewriteProperties(viewer::ObjectId id) {
  if (!find(id)) return;
  deleteSet(id);
  writeProperties(id);
}

void MoravelMap::titlesFrom(const std::vector<String>& columnTitles, String (&out)[3]) const {
  // Indices 10 to 12 of the column titles are the first three user-defined columns; with 11
  // titles, for example, out[0] comes from column 10 and out[1] and out[2] keep the map's titles.
  for (std::size_t k = 0; k < 3; ++k) out[k] = 10 + k < columnTitles.size() ? columnTitles[10 + k] : titles[k];
}

bool MoravelMap::retitle(const String (&newTitles)[3], const String& caption) {
  // Equal titles cost nothing: no revision step and no set rewritten.
  if (std::equal(std::begin(titles), std::end(titles), std::begin(newTitles))) return false;
  // Stored before the pass, because writeProperties reads the titles through eachProperty.
  std::copy(std::begin(newTitles), std::end(newTitles), std::begin(titles));
  noteChange();
  const int pluginId = objects::modelInfo.pluginId;
  const std::size_t n = entries.size();
  const bool bar = n > kSetsProgressThreshold;
  if (bar) viewer::show_progress_bar(pluginId, true, 0, caption.c_str());
  std::size_t done = 0;
  int last = 0;
  for (const auto& [id, e] : entries) {
    deleteSet(id);
    writeProperties(id);
    // The percentage is taken before counting the current entry, so it runs from 0 to at most 99;
    // with 4000 entries, for example, the 41st entry shows 1. The bar's answer is ignored, so the
    // pass cannot be stopped.
    const int p = static_cast<int>(100.0 * static_cast<double>(done++) / static_cast<double>(n));
    if (bar && p > last) {
      last = p;
      viewer::update_progress_bar(pluginId, last, nullptr, 100, 0);
    }
  }
  if (bar) viewer::show_progress_bar(pluginId, false, 0, caption.c_str());
  return true;
}

namespace {

// Names of the file's elements and attributes, made once.
const String kRoot = u"MoravelMap", kCount = u"mapMoravelcount", kFirst = u"FirstParam", kId = u"OBJECT_ID",
             kSecond = u"SecondParam", kWorkbook = u"ExcelFileName", kQuantity = u"quantity", kUnit = u"unit",
             kElement = u"elementIFC", kClass = u"classMoravel", kKvtl = u"KVTL", kUniclass = u"unicode",
             kUnitOfRef = u"unitOfRef", kCo2 = u"CO2reference", kH2o = u"H2Oreference", kEnergy = u"energyReference",
             kBudget = u"budgetReference", kDescription = u"Description";
// The element names of the user texts, by which load finds them.
const String kUserText[3] = {u"userText1", u"userText2", u"userText3"};

}  // namespace

namespace {

// The map's document as the XML tree writes it (without indentation), made without the tree,
// which would take twice the text's memory or more: UTF-8, attribute values with &, <, " and
// control characters as references, texts with &, < and >. Gathered in a small buffer that goes
// to the stream as it fills.
class MapXmlWriter {
 public:
  // Only put tests the size, and the direct appends in plain, element and escaped can take the
  // buffer past kFlushAt, so room is reserved beyond it.
  explicit MapXmlWriter(TStream* to) : to_(to) { buf_.reserve(kFlushAt + 1024); }
  void put(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kFlushAt) flush();
  }
  // name="value", the value encoded first as the entry's texts are.
  void text(std::string_view name, const String& value) { plain(name, entry::encodeText(value)); }
  // Writes the value without encodeText; used for ids, numbers and unit texts.
  void plain(std::string_view name, const String& value) {
    buf_ += ' ';
    buf_.append(name);
    buf_ += "=\"";
    escaped(value, true);
    put("\"");
  }
  // <name>text</name>, or <name/> for an empty text; the text encoded first.
  void element(std::string_view name, const String& value) {
    buf_ += '<';
    buf_.append(name);
    // An empty text becomes a self-closing element.
    if (value.IsEmpty()) {
      put("/>");
      return;
    }
    buf_ += '>';
    escaped(entry::encodeText(value), false);
    buf_ += "</";
    buf_.append(name);
    put(">");
  }
  // The class has no destructor, so the caller must flush last or the buffered tail never reaches
  // the stream.
  void flush() {
    if (!buf_.empty()) to_->WriteBuffer(buf_.data(), static_cast<int>(buf_.size()));
    buf_.clear();
  }

 private:
  // Converts UTF-16 to UTF-8 while escaping: the ASCII branch handles the markup characters, and
  // everything else is encoded in two to four bytes.
  void escaped(const String& value, bool attribute) {
    const std::u16string& s = value.str();
    for (std::size_t i = 0; i < s.size(); ++i) {
      char32_t c = s[i];
      // Inside an attribute a '>' stays literal and a '"' is escaped; in a text it is the other
      // way round. Tab, LF and CR stay literal in a text but become references in an attribute,
      // where a parser would normalize them to spaces.
      if (c < 0x80) {
        if (c == '&') buf_ += "&amp;";
        else if (c == '<') buf_ += "&lt;";
        else if (c == '>' && !attribute) buf_ += "&gt;";
        else if (c == '"' && attribute) buf_ += "&quot;";
        else if (c < 0x20 && (attribute || (c != '\t' && c != '\n' && c != '\r'))) {
          // Control characters are below 32, so two decimal digits suffice: a tab, 9, becomes
          // "&#09;", and 31 becomes "&#31;".
          const char ref[] = {'&', '#', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), ';'};
          buf_.append(ref, sizeof ref);
        } else {
          buf_ += static_cast<char>(c);
        }
        continue;
      }
      // A high surrogate followed by a low one forms one code point; for example 0xD83D, 0xDE00
      // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes
      // U+FFFD.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
        c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
      else if (c >= 0xD800 && c < 0xE000)
        c = 0xFFFD;
      // Code points below 0x800 take 2 bytes, those below 0x10000 take 3, and all others take 4;
      // for example 0xE9 gives 0xC3 (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
      if (c < 0x800) {
        buf_ += static_cast<char>(0xC0 | (c >> 6));
      } else {
        if (c < 0x10000) {
          buf_ += static_cast<char>(0xE0 | (c >> 12));
        } else {
          buf_ += static_cast<char>(0xF0 | (c >> 18));
          buf_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        }
        buf_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      }
      buf_ += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  static constexpr std::size_t kFlushAt = 64 * 1024;
  TStream* to_;
  std::string buf_;
};

}  // namespace

// The attribute names written here must stay equal to the constants by which load reads them.
// Entries come out in ascending id order, which load's duplicate check relies on.
bool MoravelMap::save(TStream* stream) const {
  MapXmlWriter out(stream);
  out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<MoravelMap");
  out.plain("mapMoravelcount", UIntToStr(entries.size()));
  // An empty map gives a self-closed root, which is why the closing tag below is written only when
  // entries exist.
  out.put(entries.empty() ? "/>" : ">");
  // Each entry repeats the map's three titles under these names; load takes the titles by position
  // (the three elements after Description), not by these names.
  static const std::string_view titleNames[3] = {"userDefiniedColumn1", "userDefiniedColumn2", "userDefiniedColumn3"};
  for (const auto& [id, e] : entries) {
    out.put("<FirstParam");
    out.plain("OBJECT_ID", UIntToStr(id));
    out.put("><SecondParam");
    out.text("ExcelFileName", e.sourceWorkbook);
    out.plain("quantity", entry::formatNumber(e.quantity));
    out.plain("unit", IntToStr(static_cast<int>(e.quantityKind)));
    out.text("elementIFC", e.elementClass);
    out.text("classMoravel", e.moravelClass);
    out.text("KVTL", e.kvtl);
    out.text("unicode", e.uniclass);
    out.plain("unitOfRef", unitOfRefText(e.unitOfRef));
    out.plain("CO2reference", entry::formatNumber(e.co2));
    out.plain("H2Oreference", entry::formatNumber(e.h2o));
    out.plain("energyReference", entry::formatNumber(e.energy));
    out.plain("budgetReference", entry::formatNumber(e.budget));
    out.put(">");
    out.element("Description", e.description);
    for (int t = 0; t < 3; ++t) out.element(titleNames[t], titles[t]);
    // The entry's own user texts, which older files lack.
    out.element("userText1", e.userText1);
    out.element("userText2", e.userText2);
    out.element("userText3", e.userText3);
    out.put("</SecondParam></FirstParam>");
  }
  if (!entries.empty()) out.put("</MoravelMap>");
  out.put("\r\n");
  out.flush();
  return true;
}

// Releases the memory kept for the entries of every map, not only this one.
void MoravelMap::releaseMemory() { entry_memory::releaseAll(); }

_di_IXMLDocument MoravelMap::newDocument() { return entry::newDocument(kRoot.c_str()); }

namespace {

// An unsigned 64-bit decimal id, blanks around it allowed; false for anything else (a sign, a
// value past the range, no digits).
bool parseId(const String& text, viewer::ObjectId& id) {
  // Worked example: " 42 " gives 42, while "+42", "-1", "4 2" and an all-blank text give false.
  // Any character up to the space counts as a blank.
  const std::u16string& s = text.str();
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  if (b == e) return false;
  unsigned long long v = 0;
  for (std::size_t i = b; i < e; ++i) {
    char16_t c = s[i];
    if (c < u'0' || c > u'9') return false;
    unsigned d = static_cast<unsigned>(c - u'0');
    // Tests whether v * 10 + d would pass the 64-bit maximum without computing it: for v =
    // 1844674407370955161, d = 5 is accepted (giving the maximum) and d = 6 is refused.
    if (v > (~0ull - d) / 10) return false;
    v = v * 10 + d;
  }
  id = v;
  return true;
}

String quoted(const String& text) { return u"\"" + xml::shortValue(text) + u"\""; }

}  // namespace

// Each child element of the root is an entry; an entry that throws is recorded with its position
// and id, and the loop continues.
bool MoravelMap::load(TStream* stream) {
  _di_IXMLDocument doc = entry::read(stream, "Carbonetmap.xml");
  xml::Node root = doc->GetDocumentElement();
  // Each entry is read on its own: a damaged one is named and left out, the others are read.
  // The sound entries of this document, in ascending order as it is saved; a second entry for
  // one of their ids is damaged, not merged.
  entry::Problems problems;
  // Sound entries are gathered here first, so a document that fails halfway leaves the map's
  // existing entries unchanged until the merge.
  Entries read;
  int count = 0;
  bool counted = true;
  if (root->HasAttribute(kCount)) {
    const String text = root->GetAttribute(kCount);
    // A count that is not a non-negative integer is reported, and the final check of count against
    // entries is skipped.
    if (!TryStrToInt(text, count) || count < 0) {
      problems.add(u"its count " + quoted(text) + u" is not a number of entries");
      counted = false;
    }
  }
  xml::Node titleNodes[3];
  int position = 0;
  bool hasId = false;
  viewer::ObjectId id = 0;
  // "entry 3 (OBJECT_ID 12)", made only for a message.
  auto label = [&] {
    return u"entry " + IntToStr(position) + (hasId ? u" (OBJECT_ID " + UIntToStr(id) + u")" : String());
  };
  for (xml::Node child = xml::firstElement(root); child; child = xml::nextElement(child)) {
    ++position;
    hasId = false;
    try {
      if (!child->HasAttribute(kId)) throw EXmlError(u"it has no OBJECT_ID");
      const String idText = child->GetAttribute(kId);
      if (!parseId(idText, id)) throw EXmlError(u"OBJECT_ID " + quoted(idText) + u" is not an element id");
      hasId = true;
      // Saved ids ascend, so an id above the last one read cannot repeat and needs no lookup.
      if (!read.empty() && id <= read.rbegin()->first && read.count(id))
        throw EXmlError(u"the id is that of an entry before it");
      // An entry read into a copy: a damaged one changes nothing.
      auto existing = entries.find(id);
      // Starts from the current entry, so a field that the document leaves out, such as an absent
      // unit attribute, keeps the map's present value.
      MoravelDataTab e = existing != entries.end() ? existing->second : MoravelDataTab();
      xml::Node n = child->GetChildNodes()->FindNode(kSecond);
      if (!n) throw EXmlError(u"it has no SecondParam");
      entry::readText(n, kWorkbook, e.sourceWorkbook);
      entry::readNumber(n, kQuantity, e.quantity);
      if (n->HasAttribute(kUnit))
        e.quantityKind = static_cast<QuantityKind>(xml::toInt32(n->GetAttribute(kUnit)) & 0xFF);
      entry::readText(n, kElement, e.elementClass);
      entry::readText(n, kClass, e.moravelClass);
      entry::readText(n, kKvtl, e.kvtl);
      entry::readText(n, kUniclass, e.uniclass);
      if (n->HasAttribute(kUnitOfRef)) e.unitOfRef = unitOfRefFromText(n->GetAttribute(kUnitOfRef));
      entry::readNumber(n, kCo2, e.co2);
      entry::readNumber(n, kH2o, e.h2o);
      entry::readNumber(n, kEnergy, e.energy);
      entry::readNumber(n, kBudget, e.budget);
      xml::Node texts[4];
      int found = 0;
      // The first four child elements are the description and then the three titles, as save
      // writes them; the user texts after them are found by name below.
      for (xml::Node c = xml::firstElement(n); c && found < 4; c = xml::nextElement(c)) texts[found++] = c;
      if (found < 4) throw EXmlError(u"it lacks its description or titles");
      e.description = entry::elementText(texts[0]);
      String* userTexts[3] = {&e.userText1, &e.userText2, &e.userText3};
      _di_IXMLNodeList children = n->GetChildNodes();
      for (int t = 0; t < 3; ++t)
        if (xml::Node u = children->FindNode(kUserText[t])) *userTexts[t] = entry::elementText(u);
      // The titles are the last sound entry's.
      for (int t = 0; t < 3; ++t) titleNodes[t] = std::move(texts[t + 1]);
      // Hinted at the end, which is cheap for ascending ids; an id out of order is still placed
      // correctly.
      read.emplace_hint(read.end(), id, std::move(e));
    } catch (const Exception& e) {
      problems.add(label() + u": " + e.Message());
    }
  }
  // An empty map takes the read map whole; otherwise the read entries overwrite those with the
  // same id and all others stay.
  if (entries.empty()) entries = std::move(read);
  else
    for (auto& [readId, e] : read) entries.insert_or_assign(readId, std::move(e));
  // Titles change only when at least one entry was sound.
  if (titleNodes[0])
    for (int t = 0; t < 3; ++t) titles[t] = entry::elementText(titleNodes[t]);
  // The position counts every child element, damaged ones included; a count of 3 over 4 elements,
  // for example, is reported.
  if (counted && count != position)
    problems.add(u"it counts " + IntToStr(count) + u" entries but holds " + IntToStr(position));
  // Reached only after the merge, so the sound entries are already in the map whatever the
  // problems cause.
  problems.raise(u"Carbonetmap.xml");
  return true;
}
