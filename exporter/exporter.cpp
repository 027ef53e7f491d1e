/*
 * Manages the report definition: the default options, a new definition with a fresh GUID and the
 * default columns, and reading and writing the definition as an "Exporter" element. load reads
 * every value into locals before assigning any of them, so a value that raises leaves the
 * definition unchanged. save writes the options as attributes, then the escaped name, the selector
 * and the columns. Every change sets modified.
 */
#include "exporter/exporter.h"

#include <SysUtils.hpp>

#include "model/classification_iterator.h"
#include "model/material_iterator.h"
#include "model/xml_entry.h"

namespace exporter {

Exporter::Exporter() = default;
Exporter::~Exporter() = default;

void Exporter::setDefaultOptions() {
  SummaryOnTop = kSummaryOnTop;
  ExtraSpacing = kExtraSpacing;
  UseColors = kUseColors;
  UseUserColors = kUseUserColors;
  AddColumnCount = kAddColumnCount;
  Distinct = kDistinct;
  Theme = kTheme;
  AddView = kAddView;
  View = kView;
  ViewsOnSeparateSheet = kViewsOnSeparateSheet;
  modified = true;
}

void Exporter::setNewDefinition() {
  name = String();
  // Each new definition gets a new identity.
  CreateGUID(guid);
  created = Now();
  flag = false;
  // Copying a default-built Selector resets the selection rules.
  predicate::Selector().copyTo(selector);
  setDefaultColumns();
  modified = true;
}

void Exporter::setDefaultColumns() {
  columns.clear();
  Column& entity = columns.add();
  entity.name = u"IfcEntity";
  // The set name begins with a space and is stored exactly as it stands.
  entity.set = u" Element Specific";
  entity.grouping = true;
  Column& name = columns.add();
  name.name = u"Name";
  name.set = u" Element Specific";
  Column& link = columns.add();
  link.type = Link;
  // The link column's name is the translated text current at creation time, and it is stored that
  // way.
  link.name = reportText("text.ObjectLink");
}

namespace {

bool attributeBool(const xml::Node& node, const char* name, bool absent) {
  // An absent attribute gives the default. A present one is converted, and a bad value raises
  // before anything is assigned.
  return xml::hasAttribute(node, name) ? xml::toBool(xml::attribute(node, name)) : absent;
}
std::int32_t attributeInt(const xml::Node& node, const char* name, std::int32_t absent) {
  return xml::hasAttribute(node, name) ? xml::toInt32(xml::attribute(node, name)) : absent;
}

}  // namespace

void Exporter::load(xml::Node node) {
  // A document of another kind is no definition: it changes nothing.
  if (!node || xml::nodeName(node) != tagName())
    throw EXmlError(u"The report definition cannot be read: the document holds no \"Exporter\" element.");
  // Everything is read aside first; only a read that went through changes the definition.
  const bool summaryOnTop = attributeBool(node, "SummaryOnTop", kSummaryOnTop);
  const bool extraSpacing = attributeBool(node, "ExtraSpacing", kExtraSpacing);
  const bool useColors = attributeBool(node, "UseColors", kUseColors);
  const bool useUserColors = attributeBool(node, "UseUserColors", kUseUserColors);
  const bool addColumnCount = attributeBool(node, "AddColumnCount", kAddColumnCount);
  const bool distinct = attributeBool(node, "Distinct", kDistinct);
  const std::int32_t theme = attributeInt(node, "Theme", kTheme);
  // An absent Guid keeps the current identity.
  const TGUID id = xml::hasAttribute(node, "Guid") ? xml::toGuid(xml::attribute(node, "Guid")) : guid;
  const bool addView = attributeBool(node, "AddView", kAddView);
  const std::int32_t view = attributeInt(node, "View", kView);
  const bool separate = attributeBool(node, "ViewsOnSeparateSheet", kViewsOnSeparateSheet);
  xml::Node nameNode = xml::firstChild(node, u"Name");
  // The name is an element's text, where XML keeps no carriage return: it is stored escaped.
  const String newName = nameNode ? entry::decodeText(xml::text(nameNode)) : name;
  std::unique_ptr<predicate::Predicate> newSelector = selector.clone();
  // The rules are read into a clone, so a failed read leaves selector as it was.
  xml::readChild(static_cast<predicate::Selector&>(*newSelector), node);
  Columns newColumns;
  xml::Node columnsNode = xml::firstChild(node, u"Columns");
  // An absent Columns element keeps the current columns.
  if (columnsNode) newColumns.load(columnsNode);

  // Assignment starts only after every read above has succeeded.
  SummaryOnTop = summaryOnTop;
  ExtraSpacing = extraSpacing;
  UseColors = useColors;
  UseUserColors = useUserColors;
  AddColumnCount = addColumnCount;
  Distinct = distinct;
  Theme = theme;
  guid = id;
  AddView = addView;
  View = view;
  ViewsOnSeparateSheet = separate;
  name = newName;
  newSelector->copyTo(selector);
  if (columnsNode) columns = std::move(newColumns);
  modified = true;
}

void Exporter::save(xml::Node node) const {
  xml::setAttribute(node, "SummaryOnTop", SummaryOnTop);
  xml::setAttribute(node, "ExtraSpacing", ExtraSpacing);
  xml::setAttribute(node, "UseColors", UseColors);
  xml::setAttribute(node, "UseUserColors", UseUserColors);
  xml::setAttribute(node, "AddColumnCount", AddColumnCount);
  xml::setAttribute(node, "Distinct", Distinct);
  // Theme and View are written as decimal text.
  xml::setAttribute(node, "Theme", IntToStr(Theme));
  xml::setAttribute(node, "Guid", GUIDToString(guid));
  xml::setAttribute(node, "AddView", AddView);
  xml::setAttribute(node, "View", IntToStr(View));
  xml::setAttribute(node, "ViewsOnSeparateSheet", ViewsOnSeparateSheet);
  // The name is escaped the same way load decodes it.
  xml::setText(xml::addChild(node, u"Name"), entry::encodeText(name));
  xml::writeChild(selector, node);
  // The columns are always written, so loading the saved definition reads them back.
  columns.save(xml::addChild(node, u"Columns"));
}

}  // namespace exporter
