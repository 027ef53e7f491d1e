// Element names asked of the viewer once per element, and a snapshot of which layers, systems,
// groups and zones hold each element.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/viewer_functions.h"

class IdTextCache {
 public:
  explicit IdTextCache(int pluginId) : pluginId_(pluginId) {}
  // The element's name (empty when it has none); the viewer is asked on the first request only.
  const std::u16string& name(viewer::ObjectId id);

 private:
  int pluginId_;
  std::unordered_map<viewer::ObjectId, std::u16string> names_;
};

class MembershipIndex {
 public:
  // Reads the whole index at once; it does not follow later changes of the model.
  explicit MembershipIndex(int pluginId);

  // Names joined with ", ", in the order the index met them.
  std::u16string layersText(viewer::ObjectId id) const;
  std::u16string systemsText(viewer::ObjectId id) const;
  std::u16string groupsText(viewer::ObjectId id) const;
  // The element's zones, then those of its ancestors, each of those followed by "*".
  std::u16string zonesText(viewer::ObjectId id) const;

 private:
  enum Kind { layers, systems, groups, zones };
  // Pointers to records of the four kinds; each record starts with the id and the name.
  using Lists = std::array<std::vector<const void*>, 4>;

  std::u16string text(viewer::ObjectId id, Kind kind) const;
  template <class Record, class List, class Members>
  void read(Kind kind, std::vector<Record>& records, List list, Members members);

  int pluginId_;
  viewer::ObjectId allObjects_;
  std::unordered_map<viewer::ObjectId, Lists> members_;
  std::vector<viewer::LayerRecord> layers_;
  std::vector<viewer::SystemRecord> systems_;
  std::vector<viewer::GroupRecord> groups_;
  std::vector<viewer::ZoneRecord> zones_;
};
