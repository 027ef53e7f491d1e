/*
 * Loads one object's material records from the viewer into records, sized count first, and resets
 * the position to 0.
 */
#include "model/material_iterator.h"

#include "shell/viewer_functions.h"

namespace material {

void Iterator::load(viewer::ObjectId id) {
  objectId = id;
  index = 0;
  viewer::readCountFirst(records, [&](viewer::Material3* buffer, int capacity) {
    return viewer::get_object_materials3(pluginId, id, buffer, capacity);
  });
}

}  // namespace material
