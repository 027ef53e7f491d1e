// The cache and the index against a small model that this program exports as the viewer's
// functions (the program is linked with its symbols exported, so the binders find them).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "extras64/model_index.h"

using viewer::ObjectId;

namespace {

// The model: parents, names, and the four kinds of collections with their members.
struct Collection {
  ObjectId id;
  const char16_t* name;
  std::vector<ObjectId> members;
};
// Global state read by the exported functions below. kinds holds layers, systems, groups and zones
// at indexes 0 to 3, the same index each list and members call passes. calls counts each exported
// function's invocations by name.
struct Model {
  std::map<ObjectId, ObjectId> parents;
  std::map<ObjectId, const char16_t*> names;
  std::vector<Collection> kinds[4];
  std::map<std::string, int> calls;
} model;

// Id returned by get_all_objects_id and the top of every parent chain built in SetUp.
constexpr ObjectId kAll = 1;

// Count-then-fill protocol: a null out returns the item count. Otherwise up to capacity records
// are value-reset, given the item's id and name, and the number written is returned.
template <class Record>
int list(int kind, Record* out, int capacity) {
  const auto& items = model.kinds[kind];
  if (!out) return static_cast<int>(items.size());
  int n = 0;
  for (; n < capacity && n < static_cast<int>(items.size()); ++n) {
    out[n] = Record{};
    out[n].id = items[static_cast<std::size_t>(n)].id;
    out[n].name = items[static_cast<std::size_t>(n)].name;
  }
  return n;
}

// Same protocol for one item's member ids. An id not found in that kind gives 0 whether counting
// or filling.
int members(int kind, ObjectId item, ObjectId* out, int capacity) {
  for (const auto& c : model.kinds[kind]) {
    if (c.id != item) continue;
    if (!out) return static_cast<int>(c.members.size());
    int n = 0;
    for (; n < capacity && n < static_cast<int>(c.members.size()); ++n) out[n] = c.members[static_cast<std::size_t>(n)];
    return n;
  }
  return 0;
}

}  // namespace

extern "C" {
// The comma operator counts the call, then returns kAll; the leading int argument is ignored by
// every exported function here.
DLLEXPORT ObjectId WINAPI get_all_objects_id(int) { return ++model.calls["get_all_objects_id"], kAll; }
DLLEXPORT void WINAPI get_object_info(int, const ObjectId* ids, viewer::ObjectInfo* infos, int count) {
  ++model.calls["get_object_info"];
  for (int i = 0; i < count; ++i) {
    auto found = model.names.find(ids[i]);
    // Ids with no name entry get a null name; NamesAreAskedOncePerElement expects those to be
    // cached as an empty text.
    infos[i].name = found == model.names.end() ? nullptr : found->second;
  }
}
DLLEXPORT ObjectId WINAPI get_parent(int, ObjectId id) {
  ++model.calls["get_parent"];
  auto found = model.parents.find(id);
  // 0 means no parent, which ends a walk upward; kAll itself has no entry.
  return found == model.parents.end() ? 0 : found->second;
}
DLLEXPORT int WINAPI get_layers(int, viewer::LayerRecord* r, int n) { return ++model.calls["get_layers"], list(0, r, n); }
DLLEXPORT int WINAPI get_systems(int, viewer::SystemRecord* r, int n) { return ++model.calls["get_systems"], list(1, r, n); }
DLLEXPORT int WINAPI get_groups(int, viewer::GroupRecord* r, int n) { return ++model.calls["get_groups"], list(2, r, n); }
DLLEXPORT int WINAPI get_zones(int, viewer::ZoneRecord* r, int n) { return ++model.calls["get_zones"], list(3, r, n); }
DLLEXPORT int WINAPI get_layer_objects(int, ObjectId item, ObjectId* ids, int n) {
  return ++model.calls["get_layer_objects"], members(0, item, ids, n);
}
DLLEXPORT int WINAPI get_system_objects(int, ObjectId item, ObjectId* ids, int n) {
  return ++model.calls["get_system_objects"], members(1, item, ids, n);
}
DLLEXPORT int WINAPI get_group_objects(int, ObjectId item, ObjectId* ids, int n) {
  return ++model.calls["get_group_objects"], members(2, item, ids, n);
}
DLLEXPORT int WINAPI get_zone_objects(int, ObjectId item, ObjectId* ids, int n) {
  return ++model.calls["get_zone_objects"], members(3, item, ids, n);
}
}

namespace {

class ModelIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    bind_host_functions();
    // Resetting the whole Model also zeroes calls, so each test counts only its own requests.
    model = Model{};
    // 1 all objects > 10 storey > 20 room > 30 wall; 40 stands alone.
    model.parents = {{10, kAll}, {20, 10}, {30, 20}, {40, kAll}};
    model.names = {{30, u"Wall"}, {20, u"Room"}};
    // Item 101 has a null name. The Texts cases expect it left out, so 30, which is in all three
    // layers, shows only L1, L2.
    model.kinds[0] = {{100, u"L1", {30, 40}}, {101, nullptr, {30}}, {102, u"L2", {30}}};
    model.kinds[1] = {{200, u"Heating", {30}}};
    model.kinds[2] = {{300, u"G1", {40}}, {301, u"G2", {40}}};
    // Z2 and Z3 hold 20, the parent of 30, and Site holds kAll, an ancestor of every object.
    model.kinds[3] = {{400, u"Z1", {30}}, {401, u"Z2", {20}}, {402, u"Site", {kAll}}, {403, u"Z3", {20}}};
  }
};

TEST_F(ModelIndex, NamesAreAskedOncePerElement) {
  IdTextCache cache(7);
  EXPECT_EQ(cache.name(30), u"Wall");
  EXPECT_EQ(cache.name(30), u"Wall");
  // The second lookup of 30 is answered from the cache, so only one request reaches the model.
  EXPECT_EQ(model.calls["get_object_info"], 1);
  EXPECT_EQ(cache.name(99), u"");  // no name: cached empty
  EXPECT_EQ(cache.name(99), u"");
  EXPECT_EQ(model.calls["get_object_info"], 2);
}

TEST_F(ModelIndex, Texts) {
  MembershipIndex index(7);
  struct Case {
    ObjectId id;
    std::u16string layers, systems, groups, zones;
  };
  // 30 is directly in Z1 and reaches Z2 and Z3 through its parent 20, which the expected text
  // marks with an asterisk; 20 itself lists them plainly. Site holds kAll, yet neither kAll nor
  // its descendants show it. The unknown id 77 gives empty texts.
  for (const Case& c : {Case{30, u"L1, L2", u"Heating", u"", u"Z1, Z2*, Z3*"}, Case{40, u"L1", u"", u"G1, G2", u""},
                        Case{20, u"", u"", u"", u"Z2, Z3"}, Case{kAll, u"", u"", u"", u""}, Case{77, u"", u"", u"", u""}}) {
    EXPECT_EQ(index.layersText(c.id), c.layers) << c.id;
    EXPECT_EQ(index.systemsText(c.id), c.systems) << c.id;
    EXPECT_EQ(index.groupsText(c.id), c.groups) << c.id;
    EXPECT_EQ(index.zonesText(c.id), c.zones) << c.id;
  }
}

TEST_F(ModelIndex, IsASnapshotReadOnce) {
  MembershipIndex index(7);
  // Count first, then filled: two list calls per kind, two member calls per non-empty item.
  EXPECT_EQ(model.calls["get_layers"], 2);
  EXPECT_EQ(model.calls["get_zones"], 2);
  // Layers 100, 101 and 102 each have members, giving 3 × 2 = 6 member calls; the four zones give
  // 4 × 2 = 8.
  EXPECT_EQ(model.calls["get_layer_objects"], 6);
  EXPECT_EQ(model.calls["get_zone_objects"], 8);
  // Emptying the model after construction leaves the answers unchanged, so the index answers from
  // what it read at construction.
  model.kinds[0].clear();
  EXPECT_EQ(index.layersText(30), u"L1, L2");
  index.layersText(40);
  EXPECT_EQ(model.calls["get_layers"], 2);
  // Layer texts need no parent walk, so get_parent is still untouched.
  EXPECT_EQ(model.calls["get_parent"], 0);
  index.zonesText(30);
  EXPECT_EQ(model.calls["get_parent"], 3);  // 30 > 20 > 10 > all objects
}

}  // namespace
