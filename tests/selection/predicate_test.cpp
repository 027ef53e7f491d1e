// Each kind of selection rule against the elements of a small model served by a stand-in of the
// viewer's object functions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <SysUtils.hpp>

#include "model/info.h"
#include "model/value.h"
#include "selection/predicate.h"
#include "selection/shared_iterator.h"
#include "shell/viewer_functions.h"

namespace {

using viewer::ObjectId;

struct Prop {
  int kind;  // 0 property, 1 set header
  const char16_t* name;
  int valueType;
  double number;
  const char16_t* text;
};

struct Element {
  ObjectId id;
  const char* entity;
  const char16_t* name;
  const char16_t* description;
  std::vector<Prop> props;
  std::vector<const char16_t*> materials;
  std::vector<int> references;  // indexes into kReferences
};

// Classifications and references; a reference's parent is another reference (>= 0) or a
// classification (-1 - index).
struct Ref {
  const char16_t* identification;
  const char16_t* name;
  int parent;
};
// Reference 3 hangs under a handle the viewer does not know, reference 4 under itself: neither
// is ever visited.
constexpr int kUnknownParent = 1000;
const Ref kRefs[] = {{u"Ss_25", u"Wall systems", -1}, {u"Ss_25_10", u"Walls", 0}, {u"21 10", u"Floors", -2},
                     {u"Orphan", u"Lost", kUnknownParent}, {u"Loop", u"Self", 4}};
constexpr int kRefCount = 5;
struct Cls {
  const char16_t* name;
  const char16_t* edition;
};
const Cls kClasses[] = {{u"Uniclass", u"2015"}, {u"Omni", u""}};
// Handles are addresses that stand for the items.
const int kUnknown = 0;
const void* refHandle(int i) { return i == kUnknownParent ? static_cast<const void*>(&kUnknown) : &kRefs[i]; }
const void* classHandle(int i) { return &kClasses[i]; }

std::vector<Element> makeModel() {
  std::vector<Element> m = {
      {1, "IfcWall", u"Wall A", u"Exterior", {{1, u"Pset_WallCommon", -1, 0, nullptr}, {0, u"LoadBearing", 3, 1, nullptr}, {0, u"Width", 1, 0.200004, nullptr}}, {u"Concrete", u"Insulation"}, {1}},
      {2, "IfcSlab", u"Slab 1", u"", {{1, u"Pset_SlabCommon", -1, 0, nullptr}, {0, u"Width", 1, 0.20002, nullptr}}, {u"Steel"}, {3, 4, 2}},
      {3, "IfcBeam", u"Steel beam 1", u"Main", {{0, u"loadbearing", 3, 1, nullptr}, {0, u"Width", 0, 0, u"0.2"}, {1, u"Other", -1, 0, nullptr}}, {}, {}},
      {4, "IfcColumn", u"Column", u"", {{1, u"Pset_ColumnCommon", -1, 0, nullptr}, {0, u"Width", 1, 0.3, nullptr}}, {}, {}},
      {5, "IfcBeam", u"BEAM", u"", {{1, u"P", -1, 0, nullptr}, {0, u"Width", 1, 0.1, nullptr}}, {}, {}},
      {6, "IfcWall", u"Wall B", u"", {{1, u"Pset_WallCommon", -1, 0, nullptr}, {0, u"Width", 0, 0, u""}, {0, u"Width", 0, 0, u"abc"}}, {}, {}},
      {7, "IfcPlate", u"Plate", u"", {{1, u"Pset_PlateCommon", -1, 0, nullptr}, {0, u"Width", 1, 0.25, nullptr}, {7, u"Odd", 0, 0, u"x"}, {0, u"IsExternal", 3, 0, nullptr}}, {}, {}},
      {8, "IfcSpace", u"Room", u"", {}, {}, {}},
      {9, "IfcProxy", u"Proxy", u"", {{1, u"Big", -1, 0, nullptr}}, {}, {}},
  };
  // More records than the shared buffer starts with; the one that matters is the last.
  for (int i = 0; i < 1500; ++i) m[8].props.push_back({0, u"Filler", 0, 0, u"f"});
  m[8].props.push_back({0, u"Target", 2, 42, nullptr});
  return m;
}

std::vector<Element>& model() {
  static std::vector<Element> m = makeModel();
  return m;
}

const Element* find(ObjectId id) {
  for (const auto& e : model())
    if (e.id == id) return &e;
  return nullptr;
}

}  // namespace

// The viewer's functions, found by name in the process as the plug-in binds them.
extern "C" {
DLLEXPORT int WINAPI get_all_objects(int, ObjectId* ids, int capacity) {
  int n = static_cast<int>(model().size());
  for (int i = 0; ids && i < n && i < capacity; ++i) ids[i] = model()[i].id;
  return n;
}
DLLEXPORT void WINAPI get_object_info(int, const ObjectId* ids, viewer::ObjectInfo* infos, int count) {
  for (int i = 0; i < count; ++i) {
    const Element* e = find(ids[i]);
    if (!e) continue;
    infos[i].kind = 2;
    infos[i].name = e->name;
    infos[i].description = e->description;
    infos[i].entity = e->entity;
  }
}
DLLEXPORT int WINAPI get_object_properties(int, ObjectId id, int, viewer::PropertySetData* records, int capacity) {
  const Element* e = find(id);
  if (!e) return 0;
  int n = static_cast<int>(e->props.size());
  for (int i = 0; records && i < n && i < capacity; ++i) {
    records[i] = viewer::PropertySetData{};
    records[i].kind = e->props[i].kind;
    records[i].name = e->props[i].name;
    records[i].valueType = e->props[i].valueType;
    records[i].number = e->props[i].number;
    records[i].text = e->props[i].text;
  }
  return records && capacity < n ? capacity : n;
}
DLLEXPORT int WINAPI get_object_materials3(int, ObjectId id, viewer::Material3* records, int capacity) {
  const Element* e = find(id);
  if (!e) return 0;
  int n = static_cast<int>(e->materials.size());
  for (int i = 0; records && i < n && i < capacity; ++i) records[i].name = e->materials[i];
  return n;
}
DLLEXPORT int WINAPI get_object_classification_references(int, ObjectId id, viewer::ClassificationReference* records,
                                                          int capacity) {
  const Element* e = find(id);
  if (!e) return 0;
  int n = static_cast<int>(e->references.size());
  for (int i = 0; records && i < n && i < capacity; ++i) {
    const Ref& r = kRefs[e->references[i]];
    records[i].handle = refHandle(e->references[i]);
    records[i].parent = r.parent >= 0 ? refHandle(r.parent) : classHandle(-1 - r.parent);
    records[i].identification = r.identification;
    records[i].name = r.name;
  }
  return n;
}
DLLEXPORT bool WINAPI get_classification_reference_data(int, const void* handle, viewer::ClassificationReference* record) {
  for (int i = 0; i < kRefCount; ++i)
    if (handle == refHandle(i)) {
      record->handle = handle;
      record->parent = kRefs[i].parent >= 0 ? refHandle(kRefs[i].parent) : classHandle(-1 - kRefs[i].parent);
      record->identification = kRefs[i].identification;
      record->name = kRefs[i].name;
      return true;
    }
  return false;
}
DLLEXPORT bool WINAPI get_classification_data(int, const void* handle, viewer::Classification* record) {
  for (int i = 0; i < 2; ++i)
    if (handle == classHandle(i)) {
      record->name = kClasses[i].name;
      record->edition = kClasses[i].edition;
      return true;
    }
  return false;
}
}

namespace {

using namespace predicate;
using Ids = std::vector<ObjectId>;

class Rules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bind_host_functions();
    objects::modelInfo.setPluginId(7);
    objects::modelInfo.reset();
  }
  static Ids passing(const Predicate& p) {
    Ids out;
    objects::modelInfo.selectObjects(out, p);
    return out;
  }
};

template <class T>
std::unique_ptr<T> rule(Operation op, const char16_t* value) {
  auto p = std::make_unique<T>();
  p->setOperation(op);
  p->setValue(value);
  return p;
}

std::unique_ptr<SimpleProperty> property(const char16_t* name, Operation op, const char16_t* value) {
  auto p = rule<SimpleProperty>(op, value);
  p->name = name;
  return p;
}

TEST_F(Rules, EveryKindAgainstTheModel) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Predicate>()> make;
    Ids expected;
  };
  const Case cases[] = {
      {"entity equal ignores case", [] { return rule<Entity>(Equal, u"ifcwall"); }, {1, 6}},
      {"entity not equal", [] { return rule<Entity>(NotEqual, u"ifcwall"); }, {2, 3, 4, 5, 7, 8, 9}},
      {"texts are not ordered", [] { return rule<Entity>(Greater, u"ifcwall"); }, {}},
      {"name match", [] { return rule<Name>(Match, u"beam"); }, {3, 5}},
      {"name not match", [] { return rule<Name>(NotMatch, u"beam"); }, {1, 2, 4, 6, 7, 8, 9}},
      {"name wildcard", [] { return rule<Name>(Match, u"w?ll"); }, {1, 6}},
      {"name star is not anchored", [] { return rule<Name>(Match, u"Wall*"); }, {1, 6}},
      {"description", [] { return rule<Description>(Match, u"EXT"); }, {1}},
      {"boolean as true", [] { return property(u"LoadBearing", Equal, u"true"); }, {1, 3}},
      {"boolean as number", [] { return property(u"LoadBearing", Equal, u"1"); }, {1, 3}},
      {"boolean as yes", [] { return property(u"LoadBearing", Equal, u"yes"); }, {1, 3}},
      {"boolean false", [] { return property(u"IsExternal", Equal, u"no"); }, {7}},
      {"boolean match knows no booleans", [] { return property(u"LoadBearing", Match, u"yes"); }, {}},
      {"number equal", [] { return property(u"Width", Equal, u"0,2"); }, {1, 3}},
      {"number not equal", [] { return property(u"Width", NotEqual, u"0,2"); }, {2, 4, 5, 6, 7}},
      {"expression", [] { return property(u"Width", GreaterEqual, u"2*0,1"); }, {1, 2, 3, 4, 7}},
      {"empty text reads as 0", [] { return property(u"Width", Equal, u"0"); }, {6}},
      {"any needs the property", [] { return property(u"Width", Any, u"x"); }, {1, 2, 3, 4, 5, 6, 7}},
      {"past the first buffer", [] { return property(u"Target", Equal, u"42"); }, {9}},
      {"property set part only",
       [] {
         auto p = std::make_unique<predicate::Property>();
         p->namePart.active = false;
         p->valuePart.active = false;
         p->setPart.setOperation(Equal);
         p->setPart.setValue(u"Pset_WallCommon");
         return p;
       },
       {1, 6}},
      {"property name and value",
       [] {
         auto p = std::make_unique<predicate::Property>();
         p->namePart.setValue(u"width");
         p->valuePart.setOperation(Greater);
         p->valuePart.setValue(u"0,22");
         return p;
       },
       {4, 7}},
      {"property without effective parts",
       [] {
         auto p = std::make_unique<predicate::Property>();
         p->namePart.active = p->valuePart.active = p->setPart.active = false;
         return p;
       },
       {}},
      {"classification reference only",
       [] {
         auto p = std::make_unique<Classification>();
         p->namePart.active = false;
         p->referencePart.setValue(u"21*");
         return p;
       },
       {2}},
      {"classification name with edition",
       [] {
         auto p = std::make_unique<Classification>();
         p->namePart.setValue(u"uniclass - 2015");
         p->referencePart.active = false;
         return p;
       },
       {1}},
      {"classification name and reference",
       [] {
         auto p = std::make_unique<Classification>();
         p->namePart.setValue(u"Omni");
         p->referencePart.setValue(u"floor");
         return p;
       },
       {2}},
      {"parent reference counts too",
       [] {
         auto p = std::make_unique<Classification>();
         p->namePart.active = false;
         p->referencePart.setValue(u"Wall systems");
         return p;
       },
       {1}},
      {"a reference under an unknown handle is left out",
       [] {
         auto p = std::make_unique<Classification>();
         p->namePart.active = false;
         p->referencePart.setValue(u"Orphan");
         return p;
       },
       {}},
      {"a reference under itself is left out",
       [] {
         auto p = std::make_unique<Classification>();
         p->namePart.active = false;
         p->referencePart.setValue(u"Loop");
         return p;
       },
       {}},
      {"classification without effective parts",
       [] {
         auto p = std::make_unique<Classification>();
         p->namePart.active = p->referencePart.active = false;
         return p;
       },
       {}},
      {"material equal", [] { return rule<Material>(Equal, u"concrete"); }, {1}},
      {"material any needs a material", [] { return rule<Material>(Any, u""); }, {1, 2}},
      {"id list",
       [] {
         auto p = std::make_unique<List>();
         p->ids = {2, 5, 77};
         return p;
       },
       {2, 5}},
      {"empty id list", [] { return std::make_unique<List>(); }, {}},
      {"match without pattern", [] { return std::unique_ptr<Predicate>(create(4)); }, {}},
      {"not match without pattern",
       [] {
         std::unique_ptr<Predicate> p(create(4));
         static_cast<Name&>(*p).operation = NotMatch;
         return p;
       },
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"negation",
       [] {
         auto p = rule<Entity>(Equal, u"IfcWall");
         p->negation = true;
         return p;
       },
       {2, 3, 4, 5, 7, 8, 9}},
  };
  for (const auto& c : cases) {
    auto p = c.make();
    EXPECT_EQ(passing(*p), c.expected) << c.what;
  }
}

TEST_F(Rules, AndOrNestingAndEffectiveness) {
  const Ids all = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Bool orNone(false), andNone(true);
  EXPECT_EQ(passing(orNone), Ids{});
  EXPECT_EQ(passing(andNone), all);
  Bool orInactive(false), andInactive(true);
  auto a = rule<Entity>(Equal, u"IfcWall");
  a->active = false;
  orInactive.children.push_back(std::move(a));
  auto b = rule<Entity>(Equal, u"IfcWall");
  b->active = false;
  andInactive.children.push_back(std::move(b));
  EXPECT_EQ(passing(orInactive), Ids{});
  EXPECT_EQ(passing(andInactive), all);

  // (beam and named steel) or in the list {7}, and not a negated Or that only holds walls.
  std::unique_ptr<Predicate> top(create(13));
  auto& outer = static_cast<Bool&>(*top);
  std::unique_ptr<Predicate> either(create(14));
  std::unique_ptr<Predicate> both(create(13));
  static_cast<Bool&>(*both).children.push_back(rule<Entity>(Equal, u"IfcBeam"));
  static_cast<Bool&>(*both).children.push_back(rule<Name>(Match, u"steel"));
  static_cast<Bool&>(*either).children.push_back(std::move(both));
  auto list = std::make_unique<List>();
  list->ids = {7, 1};
  static_cast<Bool&>(*either).children.push_back(std::move(list));
  outer.children.push_back(std::move(either));
  auto notWalls = std::make_unique<Bool>(false);
  notWalls->negation = true;
  notWalls->children.push_back(rule<Entity>(Equal, u"IfcWall"));
  outer.children.push_back(std::move(notWalls));
  EXPECT_EQ(passing(*top), (Ids{3, 7}));
  EXPECT_TRUE(top->isEffective(false));
  Bool onlyPlain(false);
  onlyPlain.children.push_back(std::unique_ptr<Predicate>(create(0)));
  EXPECT_FALSE(onlyPlain.isEffective(false));
  EXPECT_TRUE(onlyPlain.isEffective(true));
  EXPECT_EQ(passing(onlyPlain), Ids{});
}

TEST_F(Rules, SelectorIncludeExcludeAndNegation) {
  const Ids all = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Selector s;
  EXPECT_EQ(passing(s), all);
  s.negation = true;
  EXPECT_EQ(passing(s), Ids{});
  s.negation = false;
  s.exclude.children.push_back(rule<Entity>(Equal, u"IfcWall"));
  EXPECT_EQ(passing(s), (Ids{2, 3, 4, 5, 7, 8, 9}));
  s.exclude.negation = true;
  EXPECT_EQ(passing(s), (Ids{1, 6}));
  // The Selector's own list and flags play no part in its test.
  s.exclude.negation = false;
  s.list.ids = {1};
  s.active = false;
  EXPECT_EQ(passing(s), (Ids{2, 3, 4, 5, 7, 8, 9}));
  s.include.clear();
  EXPECT_EQ(passing(s), Ids{});
}

TEST_F(Rules, TheSharedClassificationIteratorIsMadeOnceAndCanBeDropped) {
  sharedClassificationIterator.reset();
  auto p = std::make_unique<Classification>();
  p->namePart.active = false;
  p->referencePart.setValue(u"21*");
  EXPECT_EQ(passing(*p), Ids{2});
  classification::Iterator* first = sharedClassificationIterator.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(passing(*p), Ids{2});
  EXPECT_EQ(sharedClassificationIterator.get(), first);
  sharedClassificationIterator.reset();
  EXPECT_EQ(passing(*p), Ids{2});
}

}  // namespace
