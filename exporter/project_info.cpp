// What the property chooser offers, and the file name and time stamp of each model file.
#include "exporter/exporter.h"
#include "shell/viewer_functions.h"

namespace exporter {

// The modes Active, Selected and Visible ask the viewer for their objects, and any other mode
// takes every object of the model; the chooser's property and material lists then come from that
// set.
void Exporter::collectAvailableProperties() {
  const int plugin = objects::modelInfo.pluginId;
  auto list = [&](auto f) {
    viewer::readCountFirst(objectIds, [&](viewer::ObjectId* buffer, int capacity) { return f(plugin, buffer, capacity); });
  };
  switch (selector.mode) {
    case predicate::Active: list(viewer::get_active); break;
    case predicate::Selected: list(viewer::get_selected); break;
    case predicate::Visible: list(viewer::get_visible); break;
    default: objectIds = objects::modelInfo.objectIds; break;
  }
  objects::modelInfo.collectProperties(objectIds, availableProperties);
  objects::modelInfo.collectMaterials(objectIds, availableMaterials);
}

// Loads object info only when none is loaded, copies the file ids and starts the walk; call
// nextProjectInfo for each further file until it answers null.
const ProjectInfo* Exporter::firstProjectInfo() {
  auto& info = objects::modelInfo;
  if (info.objectInfos.empty()) info.loadObjectInfo();
  modelIds.assign(info.fileIds.begin(), info.fileIds.end());
  modelCursor = 0;
  return nextProjectInfo();
}

// The answer points at the one member record, which the next call overwrites. The walk stops at
// the Time Stamp record, so a FileName that comes after it is not read.
const ProjectInfo* Exporter::nextProjectInfo() {
  if (modelCursor >= modelIds.size()) return nullptr;
  property::FastIterator it(objects::modelInfo.pluginId);
  it.load(modelIds[modelCursor++]);
  // Each file's texts alone: a text the element lacks stays empty.
  projectInfo = ProjectInfo();
  for (it.first(); !it.atEnd(); it.next()) {
    const viewer::PropertySetData& rec = it.current();
    const String name(rec.name);
    if (name == u"FileName") {
      projectInfo.fileName = String(rec.text);
    } else if (name == u"Time Stamp") {
      projectInfo.timeStamp = String(rec.text);
      break;
    }
  }
  return &projectInfo;
}

}  // namespace exporter
