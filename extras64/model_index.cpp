/*
 * Builds, once at construction, a map from each element id to the layer, system, group and zone
 * records that list it, and caches element names fetched from the viewer. The constructor reads
 * the four record lists and, for each record, its member ids, storing pointers into the record
 * vectors. text and zonesText then join the names reached through those pointers.
 */
#include "extras64/model_index.h"

#include <cstddef>
#include <cstring>

namespace {
const WCHAR* nameOf(const void* record) {
  // Every record pointer is read as if it had LayerRecord's layout, and the assertion ties only
  // GroupRecord's name to the same offset. The field holds a pointer to the name text, which is
  // returned as it is.
  static_assert(offsetof(viewer::LayerRecord, name) == offsetof(viewer::GroupRecord, name));
  return *reinterpret_cast<const WCHAR* const*>(static_cast<const char*>(record) + offsetof(viewer::LayerRecord, name));
}
}  // namespace

const std::u16string& IdTextCache::name(viewer::ObjectId id) {
  auto found = names_.find(id);
  if (found != names_.end()) return found->second;
  viewer::ObjectInfo info;
  std::memset(&info, 0, sizeof info);
  viewer::get_object_info(pluginId_, &id, &info, 1);
  // The info is zeroed first, so a call that fills nothing leaves name null and caches an empty
  // string. References into an unordered_map survive later insertions, so the returned reference
  // stays valid while the cache lives.
  return names_.emplace(id, info.name ? std::u16string(info.name) : std::u16string()).first->second;
}

template <class Record, class List, class Members>
void MembershipIndex::read(Kind kind, std::vector<Record>& records, List list, Members members) {
  viewer::readCountFirst(records, [&](Record* r, int n) { return list(pluginId_, r, n); });
  std::vector<viewer::ObjectId> ids;
  for (const Record& r : records) {
    viewer::readCountFirst(ids, [&](viewer::ObjectId* out, int n) { return members(pluginId_, r.id, out, n); });
    // Pointers are taken only after records is fully read, so no later growth of the vector moves
    // them, and ids is reused for each record. An id listed twice by one record is pushed twice
    // and so is named twice.
    for (viewer::ObjectId element : ids) members_[element][kind].push_back(&r);
  }
}

MembershipIndex::MembershipIndex(int pluginId) : pluginId_(pluginId), allObjects_(viewer::get_all_objects_id(pluginId)) {
  read(layers, layers_, viewer::get_layers, viewer::get_layer_objects);
  read(systems, systems_, viewer::get_systems, viewer::get_system_objects);
  read(groups, groups_, viewer::get_groups, viewer::get_group_objects);
  read(zones, zones_, viewer::get_zones, viewer::get_zone_objects);
}

std::u16string MembershipIndex::text(viewer::ObjectId id, Kind kind) const {
  std::u16string out;
  auto found = members_.find(id);
  if (found == members_.end()) return out;
  for (const void* r : found->second[kind]) {
    const WCHAR* name = r ? nameOf(r) : nullptr;
    if (!name) continue;
    if (!out.empty()) out += u", ";
    out += name;
  }
  return out;
}

std::u16string MembershipIndex::layersText(viewer::ObjectId id) const { return text(id, layers); }
std::u16string MembershipIndex::systemsText(viewer::ObjectId id) const { return text(id, systems); }
std::u16string MembershipIndex::groupsText(viewer::ObjectId id) const { return text(id, groups); }

std::u16string MembershipIndex::zonesText(viewer::ObjectId id) const {
  std::u16string out;
  // Walks up from the element through get_parent and stops at 0 or at the all-objects root, whose
  // own zones are never listed. Example: element 7 in zone A whose parent 3 is in zone B gives "A,
  // B*".
  for (viewer::ObjectId current = id; current != 0 && current != allObjects_; current = viewer::get_parent(pluginId_, current)) {
    auto found = members_.find(current);
    if (found == members_.end()) continue;
    for (const void* r : found->second[zones]) {
      const WCHAR* name = r ? nameOf(r) : nullptr;
      if (!name) continue;
      if (!out.empty()) out += u", ";
      out += name;
      if (current != id) out += u'*';
    }
  }
  return out;
}
