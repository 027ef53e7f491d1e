#include "model/info.h"

#include "selection/predicate.h"
#include "shell/viewer_functions.h"

namespace objects {

Info modelInfo;

Info::Info() : propertyIterator(0) {}

void Info::setPluginId(int id) {
  pluginId = id;
  propertyIterator.setPluginId(id);
}

void Info::reset() {
  objectIds.clear();
  objectInfos.clear();
  fileIds.clear();
  infoById.clear();
  viewer::readCountFirst(objectIds, [&](viewer::ObjectId* ids, int capacity) {
    return viewer::get_all_objects(pluginId, ids, capacity);
  });
}

void Info::loadObjectInfo() {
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

const viewer::ObjectInfo* Info::infoOf(viewer::ObjectId id) {
  if (objectInfos.empty()) loadObjectInfo();
  auto it = infoById.find(id);
  return it == infoById.end() ? nullptr : it->second;
}

String Info::entityOf(viewer::ObjectId id) {
  const viewer::ObjectInfo* info = infoOf(id);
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

void Info::selectObjects(std::vector<viewer::ObjectId>& out, const predicate::Predicate& p) {
  out.clear();
  for (viewer::ObjectId id : objectIds)
    if (predicate::Predicate::matches(p, id)) out.push_back(id);
}

}  // namespace objects
