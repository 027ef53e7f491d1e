// A run of the report builder: the elements, the header, the column index and one element row
// per element; grouping, counts and sums follow (grouping.cpp).
#include <SysUtils.hpp>

#include "exporter/exporter.h"
#include "model/classification_iterator.h"
#include "model/material_iterator.h"
#include "shell/viewer_functions.h"

namespace exporter {

void Exporter::run(ProgressCallback callback, void* data) {
  // With no callback the data pointer is dropped, so reportProgress never sees a stale pointer.
  progress = callback;
  progressData = callback ? data : nullptr;
  modelPath = viewer::viewerText(viewer::get_loaded_ifc_path(objects::modelInfo.pluginId));
  rowIndex.clear();  // it must not hand out rows of the table cleared next
  elementRows.clear();
  sheet.clear();
  buildHeader();
  collectObjects();
  collectRuleColors();
  indexColumns();
  // buildRows returns true when the progress callback asked to stop. The steps after it still run,
  // over the rows built up to that point.
  modified = buildRows();
  collectGroupingColumns();
  // Grouping must come after every element row is filled and after the grouping columns are known.
  // Counts and sums then work on the finished tree, and numbering and the row index come last.
  buildGroups(sheet.root, elementRows, 0);
  countElements(sheet.root);
  aggregate();
  numberRows(sheet.root, String());
  buildRowIndex();
}

bool Exporter::isLargeExport() const {
  // Any Volume column makes an export large, and so does more than 5000 cells: 1000 elements × 6
  // columns = 6000 is large, 1000 × 5 is not.
  return columns.hasType(Volume) || objectIds.size() * columns.size() > 5000;
}

void Exporter::buildHeader() {
  sheet.root.cells.assign(columns.size(), xls::Cell());
  sheet.columns.clear();
  for (std::size_t i = 0; i < columns.size(); ++i)
    sheet.columns.push_back({Format(u"%s\n(%s)", {columns[i].name, columns[i].set})});
}

namespace {
template <class F>
void viewerList(std::vector<std::uint64_t>& ids, F f) {
  // Adds the current plug-in id to a viewer list function, so each selector mode below passes only
  // the function.
  const int plugin = objects::modelInfo.pluginId;
  viewer::readCountFirst(ids, [&](viewer::ObjectId* buffer, int capacity) { return f(plugin, buffer, capacity); });
}
}  // namespace

void Exporter::collectObjects() { listObjects(objectIds); }

void Exporter::listObjects(std::vector<std::uint64_t>& ids) const {
  switch (selector.mode) {
    // All copies the model's full id list; the other named modes ask the viewer; any other mode
    // filters through selectObjects with the selector.
    case predicate::All: ids = objects::modelInfo.objectIds; break;
    case predicate::Active: viewerList(ids, viewer::get_active); break;
    case predicate::Selected: viewerList(ids, viewer::get_selected); break;
    case predicate::Visible: viewerList(ids, viewer::get_visible); break;
    default: objects::modelInfo.selectObjects(ids, selector); break;
  }
}

// Sorts the columns by how their cells are filled, so each element's row consults only the lookups
// it needs. Named kinds are keyed by displayName, which is what the fillers match records against.
void Exporter::indexColumns() {
  propertyColumns.clear();
  classificationColumns.clear();
  materialColumns.clear();
  elementColumns.clear();
  layerColumns.clear();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& c = columns[i];
    const int n = static_cast<int>(i);
    switch (c.type) {
      case PropertyValue: propertyColumns.emplace(c.displayName(), n); break;
      case ClassificationName: classificationColumns.emplace(c.displayName(), n); break;
      case MaterialThickness: materialColumns.emplace(c.displayName(), n); break;
      case LayerMaterial:
      case LayerThickness: layerColumns.push_back(n); break;
      case MaterialName:
      case Volume:
      case Link: elementColumns.push_back(n); break;
      // Other kinds get no entry and no filler fills them.
      default: break;
    }
  }
}

bool Exporter::buildRows() {
  elementRows.clear();
  elementRows.reserve(objectIds.size());
  const int plugin = objects::modelInfo.pluginId;
  // The property iterator is made once and kept across runs; setPluginId runs every time in case
  // the model changed.
  if (!propertyIterator_) propertyIterator_ = std::make_unique<property::FastIterator>(plugin);
  propertyIterator_->setPluginId(plugin);
  classification::Iterator classifications(plugin);
  material::Iterator materials(plugin);
  const std::size_t n = objectIds.size();
  for (std::size_t k = 0; k < n; ++k) {
    const std::uint64_t id = objectIds[k];
    auto* row = new xls::Row(columns.size());
    row->objectId = id;
    row->setExpanded(true);
    elementRows.push_back(row);
    setRowColor(*row, id);
    fillPropertyCells(*row, id);
    // Fillers with no columns of their kind are skipped, which avoids their viewer queries for
    // each element.
    if (!elementColumns.empty()) fillElementCells(*row, id);
    if (!classificationColumns.empty()) fillClassificationCells(classifications, *row, id);
    if (!materialColumns.empty() || !layerColumns.empty()) fillMaterialCells(materials, *row, id);
    if (reportProgress(k, n)) return true;
  }
  return false;
}

bool Exporter::reportProgress(std::size_t k, std::size_t n) {
  if (!progress || n == 0) return false;
  // The product is taken in 64 bits so k × 100 cannot overflow; k = 250 of n = 1000 gives 25. The
  // callback returning false means stop.
  const auto percent = static_cast<int>(static_cast<unsigned long long>(k) * 100u / n);
  return !progress(progressData, percent);
}

}  // namespace exporter
