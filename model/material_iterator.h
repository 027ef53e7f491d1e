// Reads one object's material and layer records from the viewer, count first.
#pragma once
#include <cstdint>
#include <vector>

#include "shell/viewer_records.h"

namespace material {

class Iterator {
 public:
  explicit Iterator(int pluginId) : pluginId(pluginId) {}

  // The object's records, in the viewer's order; the index of a record is its layer index.
  void load(viewer::ObjectId id);
  std::size_t size() const { return records.size(); }
  const viewer::Material3& operator[](std::size_t i) const { return records[i]; }

  int pluginId;
  viewer::ObjectId objectId = 0;
  std::vector<viewer::Material3> records;
  std::uint32_t index = 0;
};

}  // namespace material
