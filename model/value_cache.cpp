/*
 * Answers a report column's request for distinct values by the column's type, collecting them
 * through modelInfo. Lists over all objects are built on the first request and kept in maps keyed
 * by property name, classification key or layer index, or in materialNames. Later requests return
 * that same entry. Lists over a selector's objects first turn its mode into ids with selectedIds
 * and are then collected into a scratch entry: the empty-named entry of propertyValuesByName, or
 * the -1 entry of a layer map. clear drops every kept list, scratch entries included.
 */
#include "model/value_cache.h"

#include "exporter/column.h"
#include "selection/predicate.h"
#include "shell/viewer_functions.h"

namespace cache {

using objects::modelInfo;

std::vector<viewer::ObjectId> selectedIds(const predicate::Selector& selector) {
  std::vector<viewer::ObjectId> ids;
  // Passes the plug-in id to whichever viewer query it is given, so the three viewer modes share
  // one reading path.
  auto read = [&](auto fn) {
    viewer::readCountFirst(ids, [&](viewer::ObjectId* buffer, int capacity) { return fn(modelInfo.pluginId, buffer, capacity); });
  };
  switch (selector.mode) {
    case predicate::All: ids = modelInfo.objectIds; break;
    case predicate::Active: read(viewer::get_active); break;
    case predicate::Selected: read(viewer::get_selected); break;
    case predicate::Visible: read(viewer::get_visible); break;
    // Any other mode is left to modelInfo, which works out the ids from the selector itself.
    default: modelInfo.selectObjects(ids, selector); break;
  }
  return ids;
}

objects::Values* Values::get(const exporter::Column& column, const predicate::Selector& selector) {
  bool all = selector.mode == predicate::All;
  switch (column.type) {
    case exporter::MaterialName: return all ? materialValues() : materialValues(selector);
    // Classification and material thickness lists take no selector, whatever its mode;
    // classification is keyed by the column's display name, the others by its name.
    case exporter::ClassificationName: return classificationValues(column.displayName());
    case exporter::MaterialThickness: return materialThicknessValues(column.name);
    case exporter::LayerMaterial: return all ? layerMaterialValues(column.index) : layerMaterialValues(column.index, selector);
    case exporter::LayerThickness:
      return all ? layerThicknessValues(column.index) : layerThicknessValues(column.index, selector);
    default: return all ? propertyValues(column.name) : propertyValues(column.name, selector);
  }
}

objects::Values* Values::propertyValues(const String& name) {
  // Looking up first keeps a kept list from being collected again. operator[] then creates the
  // entry before collecting, and map entries keep their address, so the returned pointer stays
  // valid as other keys are added.
  auto found = propertyValuesByName.find(name);
  if (found != propertyValuesByName.end()) return &found->second;
  objects::Values& v = propertyValuesByName[name];
  modelInfo.collectPropertyValues(modelInfo.objectIds, v, name);
  return &v;
}

objects::Values* Values::propertyValues(const String& name, const predicate::Selector& selector) {
  std::vector<viewer::ObjectId> ids = selectedIds(selector);
  // Property, material and material-thickness requests share this scratch entry, so a pointer from
  // an earlier request now sees these values.
  objects::Values& v = scratch();
  modelInfo.collectPropertyValues(ids, v, name);
  return &v;
}

objects::Values* Values::materialValues() {
  // A null pointer marks material names as not yet collected; an empty list, once collected, is
  // still kept.
  if (!materialNames) {
    materialNames = std::make_unique<objects::Values>();
    modelInfo.collectMaterialValues(modelInfo.objectIds, *materialNames);
  }
  return materialNames.get();
}

objects::Values* Values::materialValues(const predicate::Selector& selector) {
  std::vector<viewer::ObjectId> ids = selectedIds(selector);
  objects::Values& v = scratch();
  modelInfo.collectMaterialValues(ids, v);
  return &v;
}

objects::Values* Values::layerMaterialValues(int index) {
  auto found = layerMaterialByIndex.find(index);
  if (found != layerMaterialByIndex.end()) return &found->second;
  objects::Values& v = layerMaterialByIndex[index];
  modelInfo.collectLayerMaterialValues(index, modelInfo.objectIds, v);
  return &v;
}

objects::Values* Values::layerMaterialValues(int index, const predicate::Selector& selector) {
  std::vector<viewer::ObjectId> ids = selectedIds(selector);
  // Entry -1 is the scratch entry for every selector request on layer materials, whatever the
  // layer index.
  objects::Values& v = layerMaterialByIndex[-1];
  modelInfo.collectLayerMaterialValues(index, ids, v);
  return &v;
}

objects::Values* Values::layerThicknessValues(int index) {
  auto found = layerThicknessByIndex.find(index);
  if (found != layerThicknessByIndex.end()) return &found->second;
  objects::Values& v = layerThicknessByIndex[index];
  modelInfo.collectLayerThicknessValues(index, modelInfo.objectIds, v);
  return &v;
}

objects::Values* Values::layerThicknessValues(int index, const predicate::Selector& selector) {
  std::vector<viewer::ObjectId> ids = selectedIds(selector);
  objects::Values& v = layerThicknessByIndex[-1];
  modelInfo.collectLayerThicknessValues(index, ids, v);
  return &v;
}

objects::Values* Values::classificationValues(const String& key) {
  auto found = classificationValuesByKey.find(key);
  if (found != classificationValuesByKey.end()) return &found->second;
  objects::Values& v = classificationValuesByKey[key];
  modelInfo.collectClassificationValues(key, v);
  return &v;
}

objects::Values* Values::materialThicknessValues(const String& material) {
  objects::Values& v = scratch();
  // Emptied before collecting, so nothing left by an earlier scratch request stays in the list.
  v.values.clear();
  modelInfo.collectMaterialThicknessValues(modelInfo.objectIds, v, material);
  return &v;
}

void Values::clear() {
  // Clearing this map also removes the scratch entry; the next scratch request creates it again.
  propertyValuesByName.clear();
  classificationValuesByKey.clear();
  layerThicknessByIndex.clear();
  layerMaterialByIndex.clear();
  materialNames.reset();
}

}  // namespace cache
