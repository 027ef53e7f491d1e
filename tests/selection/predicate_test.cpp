// Selection rules over viewer answers that the simulated viewer cannot give, served by the test
// program's own viewer functions.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/info.h"
#include "selection/predicate.h"
#include "selection/rule_builders.h"
#include "selection/shared_iterator.h"
#include "shell/viewer_functions.h"

namespace {

using viewer::ObjectId;

// One property record as the viewer returns it. In the model below, valueType 1 goes with a
// number, 0 with a text, and -1 with a set header.
struct Prop {
  int kind;  // 0 property, 1 set header, others neither
  const char16_t* name;
  int valueType;
  double number;
  const char16_t* text;
};

// One model object: its id, its property records in the order the viewer hands them out, and its
// classification references.
struct Element {
  ObjectId id;
  std::vector<Prop> props;
  std::vector<int> references;  // indexes into kRefs
};

// Classifications and references; a reference's parent is another reference (>= 0) or a
// classification (-1 - index).
struct Ref {
  const char16_t* identification;
  const char16_t* name;
  int parent;
};
// Reference 0 hangs under a handle the viewer does not know, reference 1 under itself: neither
// is ever visited.
constexpr int kUnknownParent = 1000;
const Ref kRefs[] = {{u"Orphan", u"Lost", kUnknownParent}, {u"Loop", u"Self", 1}, {u"21 10", u"Floors", -1}};
constexpr int kRefCount = 3;
struct Cls {
  const char16_t* name;
  const char16_t* edition;
};
const Cls kClasses[] = {{u"Omni", u""}};
// Handles are addresses that stand for the items.
const int kUnknown = 0;
// kUnknownParent maps to the address of an unrelated int, which matches no reference or
// classification handle. Every other index gives the address of its kRefs entry.
const void* refHandle(int i) { return i == kUnknownParent ? static_cast<const void*>(&kUnknown) : &kRefs[i]; }
const void* classHandle(int i) { return &kClasses[i]; }

// What the simulated viewer never hands out: properties before any set header, records of a
// kind that is neither, references whose parents are unknown or themselves.
std::vector<Element> makeModel() {
  // Object 1 has a Width before any header, then a kind-7 Width, then Pset with Height. Object 2
  // starts with a kind-7 record, has another kind-7 record between the Pset header and its Width,
  // and holds all three references. Object 3 has no properties and holds only the two references
  // that are never visited.
  return {
      {1,
       {{0, u"Width", 1, 0.2, nullptr}, {7, u"Width", 1, 0.5, nullptr}, {1, u"Pset", -1, 0, nullptr},
        {0, u"Height", 1, 3, nullptr}},
       {}},
      {2,
       {{7, u"Odd", 0, 0, u"x"}, {1, u"Pset", -1, 0, nullptr}, {7, u"Pset_Odd", -1, 0, nullptr},
        {0, u"Width", 1, 0.3, nullptr}},
       {0, 1, 2}},
      {3, {}, {0, 1}},
  };
}

// Built once on first use and shared by every viewer function below.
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
// Always answers the number of objects, and copies ids only when a buffer is given, up to its
// capacity. A call with null ids therefore gives the size to allocate.
DLLEXPORT int WINAPI get_all_objects(int, ObjectId* ids, int capacity) {
  int n = static_cast<int>(model().size());
  for (int i = 0; ids && i < n && i < capacity; ++i) ids[i] = model()[i].id;
  return n;
}
// An unknown id gives zero records. Each record is zeroed first, so fields the model does not set
// are empty. With a buffer smaller than the list, the copied count is returned; otherwise the full
// count is returned.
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
// Unlike the properties call, this returns the full count even when fewer records fit. A parent of
// 0 or more becomes a reference handle, and a negative parent becomes the handle of classification
// -1 - parent.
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
// Searches only the reference handles, so the unknown parent's handle, or any other, gives false
// and leaves the record untouched.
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
// Only the single classification is known; any other handle gives false.
DLLEXPORT bool WINAPI get_classification_data(int, const void* handle, viewer::Classification* record) {
  for (int i = 0; i < 1; ++i)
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
using rules::classified;
using rules::property;
using rules::rule;
using Ids = std::vector<ObjectId>;

class FakeViewerRules : public ::testing::Test {
 protected:
  // Binds the functions above by name, sets the plug-in id, and resets the model info and the
  // shared classification iterator, once before any test of the suite.
  static void SetUpTestSuite() {
    bind_host_functions();
    objects::modelInfo.setPluginId(7);
    objects::modelInfo.reset();
    sharedClassificationIterator.reset();
  }
  // Ids of the objects the rule selects, in the order selectObjects gives them.
  static Ids passing(const Predicate& p) {
    Ids out;
    objects::modelInfo.selectObjects(out, p);
    return out;
  }
};

// A property rule on name, with its default operation, and on set name, with setOp.
std::unique_ptr<predicate::Property> inSet(const char16_t* name, Operation setOp, const char16_t* set) {
  auto p = std::make_unique<predicate::Property>();
  p->namePart.setValue(name);
  p->setPart.setOperation(setOp);
  p->setPart.setValue(set);
  return p;
}

// A classification rule with only its reference part active.
std::unique_ptr<predicate::Classification> reference(const char16_t* value) { return classified(nullptr, value); }

TEST_F(FakeViewerRules, RecordsAndReferencesTheSimulatedViewerNeverGives) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<Predicate>()> make;
    Ids expected;
  };
  // Width 0,5 exists only in object 1's kind-7 record, so no object matches it. Width 0.2 is
  // object 1's only Width before a header, and object 2's Width follows Pset. "floor" is found in
  // the reference named Floors, which only object 2 holds, under the reference part's default
  // Match operation.
  const Case cases[] = {
      {"a record of another kind is no property", [] { return property(u"Width", Equal, u"0,5"); }, {}},
      {"nor a set header", [] { return property(u"Odd", Any, u""); }, {}},
      {"the properties around it are read", [] { return property(u"Width", Any, u""); }, {1, 2}},
      {"before any header the set name is empty", [] { return inSet(u"Width", Equal, u""); }, {1}},
      {"a header sets the set of what follows", [] { return inSet(u"Height", Equal, u"Pset"); }, {1}},
      {"another kind does not change the set", [] { return inSet(u"Width", Equal, u"Pset"); }, {2}},
      {"a reference under an unknown handle is left out", [] { return reference(u"Orphan"); }, {}},
      {"a reference under itself is left out", [] { return reference(u"Loop"); }, {}},
      {"a reference beside them is found", [] { return reference(u"floor"); }, {2}},
  };
  for (const auto& c : cases) {
    auto p = c.make();
    EXPECT_EQ(passing(*p), c.expected) << c.what;
  }
}

}  // namespace
