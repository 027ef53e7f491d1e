/*
 * Keeps one shared cache of the viewer's model, modelInfo. reset reads every object id. Each kind
 * of information record is fetched for all ids in a single batch call, the first time a lookup
 * needs it, and is then indexed by id in maps that point into the record vectors. The property and
 * material readers load each object's records through iterators bound to pluginId. showObjects and
 * endUpdate redraw the view only when no update bracket is open.
 */
#include "model/info.h"

#include "model/material_iterator.h"
#include "selection/predicate.h"
#include "shell/viewer_functions.h"

namespace objects {

Info modelInfo;

// The member iterator starts with id 0; setPluginId later gives it the real id together with
// pluginId.
Info::Info() : propertyIterator(0) {}

void Info::setPluginId(int id) {
  pluginId = id;
  propertyIterator.setPluginId(id);
}

void Info::reset() {
  objectIds.clear();
  objectInfos.clear();
  objectInfos2.clear();
  fileIds.clear();
  infoById.clear();
  // Emptying objectInfos and objectInfos2 makes the next lookup reload them for the new ids.
  viewer::readCountFirst(objectIds, [&](viewer::ObjectId* ids, int capacity) {
    return viewer::get_all_objects(pluginId, ids, capacity);
  });
}

void Info::loadObjectInfo() {
  // The maps hold pointers into this vector, so they are rebuilt after every assign; assign may
  // reallocate and leave old pointers dangling.
  objectInfos.assign(objectIds.size(), viewer::ObjectInfo{});
  if (!objectIds.empty())
    viewer::get_object_info(pluginId, objectIds.data(), objectInfos.data(), static_cast<int>(objectIds.size()));
  infoById.clear();
  fileIds.clear();
  for (std::size_t i = 0; i < objectIds.size(); ++i) {
    if (objectInfos[i].kind == 1) fileIds.push_back(objectIds[i]);
    infoById[objectIds[i]] = &objectInfos[i];
  }
}

void Info::loadObjectInfo2() {
  objectInfos2.assign(objectIds.size(), viewer::ObjectInfo2{});
  if (!objectIds.empty())
    viewer::get_object_info2(pluginId, objectIds.data(), objectInfos2.data(), static_cast<int>(objectIds.size()));
  info2ById.clear();
  for (std::size_t i = 0; i < objectIds.size(); ++i) info2ById[objectIds[i]] = &objectInfos2[i];
}

const viewer::ObjectInfo* Info::infoOf(viewer::ObjectId id) {
  // With no objects the vector stays empty, so each lookup retries the load; without ids that
  // makes no viewer call.
  if (objectInfos.empty()) loadObjectInfo();
  auto it = infoById.find(id);
  return it == infoById.end() ? nullptr : it->second;
}

String Info::entityOf(viewer::ObjectId id) {
  const viewer::ObjectInfo* info = infoOf(id);
  // An id with no record gives an empty string rather than failing.
  return info ? String(info->entity) : String();
}

String Info::nameOf(viewer::ObjectId id) {
  const viewer::ObjectInfo* info = infoOf(id);
  return info ? String(info->name) : String();
}

String Info::descriptionOf(viewer::ObjectId id) {
  const viewer::ObjectInfo* info = infoOf(id);
  return info ? String(info->description) : String();
}

String Info::linkIdOf(viewer::ObjectId id) {
  // Loaded separately from the first records, so only link id lookups pay for this call.
  if (objectInfos2.empty()) loadObjectInfo2();
  auto it = info2ById.find(id);
  return it == info2ById.end() ? String() : String(it->second->linkId);
}

void Info::selectObjects(std::vector<viewer::ObjectId>& out, const predicate::Predicate& p) {
  out.clear();
  for (viewer::ObjectId id : objectIds)
    if (predicate::Predicate::matches(p, id)) out.push_back(id);
}

// Keyed by set name and property name, with a null name taken as empty. The first object to have a
// key fixes its unit and value. A later object only fills a value of type -1: if A has Width with
// no value, B has 300 and C has 400, the entry ends as 300.
void Info::collectProperties(const std::vector<viewer::ObjectId>& ids, PropertyMap& properties) {
  properties.clear();
  property::FastIterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    for (it.first(); !it.atEnd(); it.next()) {
      const viewer::PropertySetData& r = it.current();
      PropertyPair key{it.currentSetName(), r.name ? r.name : u""};
      auto found = properties.find(key);
      if (found == properties.end()) {
        Property p;
        p.set = key.set;
        p.name = key.name;
        p.unit = r.unit;
        p.value.assign(r.valueType, r.number, r.text);
        properties.emplace(key, p);
      } else if (found->second.value.type == -1) {
        found->second.value.assign(r.valueType, r.number, r.text);
      }
    }
  }
}

// Names and thicknesses are the unions over all objects. maxLayerCount is the largest record
// count, so objects with 2 and 3 layers give 3.
void Info::collectMaterials(const std::vector<viewer::ObjectId>& ids, MaterialSet& materials) {
  materials.maxLayerCount = 0;
  materials.names.clear();
  materials.thicknesses.clear();
  material::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    for (std::size_t i = 0; i < it.size(); ++i) {
      materials.names.insert(String(it[i].name));
      materials.thicknesses.insert(it[i].thickness);
    }
    if (static_cast<std::int32_t>(it.size()) > materials.maxLayerCount)
      materials.maxLayerCount = static_cast<std::int32_t>(it.size());
  }
}

String Info::materialsText(viewer::ObjectId id) {
  material::Iterator it(pluginId);
  it.load(id);
  String text;
  for (std::size_t i = 0; i < it.size(); ++i) {
    // The separator goes only between names, so an object without materials gives an empty string.
    if (!text.IsEmpty()) text += u"; ";
    text += String(it[i].name);
  }
  return text;
}

void Info::endUpdate() {
  if (--updateNesting == 0) viewer::invalidate(pluginId);
}

void Info::showObjects(const std::vector<viewer::ObjectId>& ids, bool show) {
  // The whole model first goes to the opposite state. With show true, only the listed objects
  // remain visible; with false, only they are hidden.
  viewer::set_object_visible(pluginId, viewer::get_all_objects_id(pluginId), !show, false);
  for (viewer::ObjectId id : ids) viewer::set_object_visible(pluginId, id, show, false);
  // Inside an open bracket the redraw is left to the outermost endUpdate.
  if (updateNesting == 0) viewer::invalidate(pluginId);
}

}  // namespace objects
