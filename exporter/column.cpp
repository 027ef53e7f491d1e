/*
 * Reads and writes the report's column definitions as XML attributes, writes only the values that
 * differ from the defaults, and derives each column's header texts and object colouring from its
 * kind. Unit, Column and Columns each parse into a fresh object and assign it only at the end, so
 * a load that throws leaves the target unchanged. Numbers are stored with '.' whatever the user's
 * locale, and Columns::load keeps only the children named Column.
 */
#include "exporter/column.h"

#include <SysUtils.hpp>

#include "model/info.h"
#include "shell/viewer_functions.h"

namespace exporter {

String reportText(const char* key) {
  return viewer::viewerText(viewer::get_text(objects::modelInfo.pluginId, key));
}

namespace {

// A copy of the global format settings with only the decimal separator changed, so the user's
// other settings stay as they are.
TFormatSettings pointSettings() {
  TFormatSettings fs = FormatSettings;
  fs.DecimalSeparator = u'.';
  return fs;
}

// Stored numbers are written with '.'; either '.' or the user's separator reads.
String storedNumber(double v) { return FloatToStr(v, pointSettings()); }
double readStoredNumber(const String& text) {
  double v;
  // '.' is tried first, then the user's own settings; "2.5" reads either way. Anything else throws
  // EConvertError quoting a shortened form of the text.
  if (TryStrToFloat(text, v, pointSettings()) || TryStrToFloat(text, v)) return v;
  throw EConvertError(u"'" + xml::shortValue(text) + u"' is not a valid floating point value");
}

bool readBool(const xml::Node& node, const char* name, bool absent) {
  // An absent attribute gives the default passed in, which matches the defaults save() leaves out.
  return xml::hasAttribute(node, name) ? xml::toBool(xml::attribute(node, name)) : absent;
}
std::int32_t readInt(const xml::Node& node, const char* name, std::int32_t absent) {
  return xml::hasAttribute(node, name) ? xml::toInt32(xml::attribute(node, name)) : absent;
}

}  // namespace

// --- Unit ---

void Unit::load(xml::Node node) {
  AnsiString n = xml::hasAttribute(node, "Name") ? AnsiString(xml::attribute(node, "Name")) : AnsiString();
  AnsiString o = xml::hasAttribute(node, "OriginalName") ? AnsiString(xml::attribute(node, "OriginalName")) : AnsiString();
  // All three values are read before any is stored, so a bad multiplier throws with the unit
  // unchanged.
  double m = xml::hasAttribute(node, "TagMultiplier") ? readStoredNumber(xml::attribute(node, "TagMultiplier")) : 1.0;
  name = n;
  originalName = o;
  multiplier = m;
}

void Unit::save(xml::Node node) const {
  if (!name.IsEmpty()) xml::setAttribute(node, "Name", String(name));
  if (!originalName.IsEmpty()) xml::setAttribute(node, "OriginalName", String(originalName));
  if (multiplier != 1.0) xml::setAttribute(node, "TagMultiplier", storedNumber(multiplier));
}

// --- Column ---

void Column::load(xml::Node node) {
  Column fresh;
  // Starts from defaults, so attributes missing from the node take the default values rather than
  // this column's old ones.
  fresh.grouping = readBool(node, "Grouping", kGrouping);
  fresh.aggregation = readBool(node, "Aggregation", kAggregation);
  fresh.dontDistinct = readBool(node, "DontDistinct", kDontDistinct);
  // Only the known kinds and layer indexes from 0 are a column; anything else is a damaged
  // definition, refused as a bad number is.
  const std::int32_t type = readInt(node, "Type", kType);
  // Kinds outside PropertyValue through Link, and negative layer indexes, throw the same error
  // type as a bad number.
  if (type < PropertyValue || type > Link)
    throw EConvertError(u"'" + IntToStr(type) + u"' is not a known column kind (0 to " + IntToStr(int(Link)) + u")");
  fresh.type = static_cast<ColumnType>(type);
  fresh.index = readInt(node, "Index", kIndex);
  if (fresh.index < 0) throw EConvertError(u"'" + IntToStr(fresh.index) + u"' is not a layer index (0 or more)");
  if (xml::Node p = xml::firstChild(node, u"Property")) {
    fresh.set = xml::attribute(p, "Set");
    fresh.name = xml::attribute(p, "Name");
    fresh.edition = xml::attribute(p, "Edition");
  }
  xml::readChild(fresh.gradient, node);
  xml::readChild(fresh.unit, node);
  // Width is not read from XML; the current width is kept across a reload.
  fresh.width = width;
  *this = std::move(fresh);
}

void Column::save(xml::Node node) const {
  // Attributes equal to their defaults are left out; load() restores them from the same constants.
  if (grouping != kGrouping) xml::setAttribute(node, "Grouping", grouping);
  if (aggregation != kAggregation) xml::setAttribute(node, "Aggregation", aggregation);
  if (dontDistinct != kDontDistinct) xml::setAttribute(node, "DontDistinct", dontDistinct);
  if (type != kType) xml::setAttribute(node, "Type", IntToStr(static_cast<int>(type)));
  if (index != kIndex) xml::setAttribute(node, "Index", IntToStr(index));
  // Property is always written, even with an empty set and name. The unit name is written here as
  // well as in the Unit child.
  xml::Node p = xml::addChild(node, u"Property");
  xml::setAttribute(p, "Set", set);
  xml::setAttribute(p, "Name", name);
  if (!unit.name.IsEmpty()) xml::setAttribute(p, "Unit", unit.getName());
  if (!edition.IsEmpty()) xml::setAttribute(p, "Edition", edition);
  xml::writeChild(gradient, node);
  xml::writeChild(unit, node);
}

String Column::displayName() const {
  switch (type) {
    case MaterialName: return reportText("text.Materials");
    case ClassificationName: return edition.IsEmpty() ? name : name + u" - " + edition;
    case Volume: return reportText("text.Volume");
    // Layer indexes count from 0 but are shown from 1: index 0 reads "Layer 1". The index is
    // widened before adding 1 so the largest int cannot overflow.
    case LayerMaterial: return reportText("text.Layer") + u" " + IntToStr(static_cast<long long>(index) + 1);
    case LayerThickness:
      return reportText("text.Layer") + u" " + IntToStr(static_cast<long long>(index) + 1) + u" " +
             reportText("text.Thickness");
    case Link: return reportText("text.ObjectLink");
    default: return name;
  }
}

// Summed columns get a sigma prefix.
String Column::captionText() const { return aggregation ? u"\u2211 " + displayName() : displayName(); }

String Column::sourceText() const {
  switch (type) {
    case ClassificationName: return u"(" + reportText("text.Classification") + u")";
    case MaterialName:
    case MaterialThickness:
    case LayerMaterial:
    case LayerThickness: return u"(" + reportText("text.Materials") + u")";
    // Property columns show their set in parentheses, or nothing when the set is empty.
    default: return set.IsEmpty() ? String() : u"(" + set + u")";
  }
}

String Column::unitText() const { return unit.name.IsEmpty() ? String() : u"[" + unit.getName() + u"]"; }

String Column::referenceUnitText(const String& t) {
  const int slash = t.Pos(u"/");
  // Replaces everything after the slash with "u. ref.": "[m2/m]" has its slash at position 4 and
  // becomes "[m2/u. ref.". headerText then adds the closing "]".
  return slash > 0 ? t.SubString(1, slash) + u"u. ref." : t;
}

String Column::headerText() const {
  String h = captionText();
  if (!set.IsEmpty() || type == ClassificationName) h += u"\n" + sourceText();
  if (!unit.name.IsEmpty()) {
    const String u = unitText();
    // The reference form is used only when the caption mentions Reference and the unit is a ratio.
    if (h.Pos(u"Reference") > 0 && u.Pos(u"/") > 0) h += u"\n" + referenceUnitText(u) + u"]";
    else h += u"\n" + u;
  }
  return h;
}

void Column::colorObjects(const std::vector<std::uint64_t>& ids) const {
  auto& info = objects::modelInfo;
  switch (type) {
    case MaterialName: info.colorByMaterial(ids, gradient); break;
    case ClassificationName: info.colorByClassification(ids, gradient, name); break;
    case MaterialThickness: info.colorByMaterialThickness(ids, gradient, name); break;
    case LayerMaterial: info.colorByLayerMaterial(ids, gradient, index); break;
    case LayerThickness: info.colorByLayerThickness(ids, gradient, index); break;
    // Volume, Link and property columns are all coloured through the property with this column's
    // name.
    default: info.colorByProperty(ids, gradient, name); break;
  }
}

bool Column::hasColoredGradient() const {
  const auto& p = gradient.points;
  // A gradient counts as coloured when either end has a colour other than 0; 0 is the same "no
  // colour" that applyCellGradient skips.
  return !p.empty() && (p.front().color != 0 || p.back().color != 0);
}

// --- Columns ---

void Columns::load(xml::Node node) {
  std::vector<std::unique_ptr<Column>> fresh;
  for (xml::Node c = xml::firstElement(node); c; c = xml::nextElement(c)) {
    // Other child elements are ignored. One bad Column throws, and the whole list stays as it was.
    if (xml::nodeName(c) != u"Column") continue;
    auto column = std::make_unique<Column>();
    column->load(c);
    fresh.push_back(std::move(column));
  }
  list = std::move(fresh);
}

void Columns::save(xml::Node node) const {
  for (const auto& c : list) c->save(xml::addChild(node, u"Column"));
}

bool Columns::hasType(ColumnType t) const {
  for (const auto& c : list)
    if (c->type == t) return true;
  return false;
}

bool Columns::hasGradients() const {
  for (const auto& c : list)
    if (c->hasColoredGradient()) return true;
  return false;
}

// True when any column has a unit name.
bool Columns::hasUnits() const {
  for (const auto& c : list)
    if (!c->unit.name.IsEmpty()) return true;
  return false;
}

}  // namespace exporter
