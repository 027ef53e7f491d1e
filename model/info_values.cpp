// The value lists of the value caches, each over a given id list.
#include "model/classification_iterator.h"
#include "model/info.h"
#include "model/material_iterator.h"
#include "shell/viewer_functions.h"

namespace objects {

namespace {

// Builds a text value: type 0, no number, with the arguments in the order (type, number, text)
// that collectPropertyValues also uses.
Value textValue(const WCHAR* text) {
  Value v;
  v.assign(0, 0, text);
  return v;
}

// Builds a number value: type 1 with no text.
Value realValue(double x) {
  Value v;
  v.assign(1, x, nullptr);
  return v;
}

}  // namespace

// Replaces the key and list with the values of every property named name on any of the ids, taken
// in id order and then in property order, using one iterator that is reloaded for each id.
void Info::collectPropertyValues(const std::vector<viewer::ObjectId>& ids, Values& target, const String& name) {
  target.key = name;
  target.values.clear();
  property::FastIterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    for (it.first(); !it.atEnd(); it.next()) {
      const viewer::PropertySetData& r = it.current();
      if (!equalCodeUnits(r.name, name.c_str())) continue;
      Value v;
      v.assign(r.valueType, r.number, r.text);
      target.values.insert(v);
    }
  }
}

// Unlike collectPropertyValues, this leaves the key as it was; every material record of every id
// adds its name.
void Info::collectMaterialValues(const std::vector<viewer::ObjectId>& ids, Values& target) {
  target.values.clear();
  material::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    for (std::size_t i = 0; i < it.size(); ++i) target.values.insert(textValue(it[i].name));
  }
}

void Info::collectLayerMaterialValues(int index, const std::vector<viewer::ObjectId>& ids, Values& target) {
  target.values.clear();
  // A negative index gives an empty list. Otherwise only ids with more records than the index add
  // a value, since a record's index is its layer; for example, index 2 needs at least 3 records.
  if (index < 0) return;
  material::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    if (it.size() > static_cast<std::size_t>(index)) target.values.insert(textValue(it[index].name));
  }
}

void Info::collectLayerThicknessValues(int index, const std::vector<viewer::ObjectId>& ids, Values& target) {
  target.values.clear();
  if (index < 0) return;
  material::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    if (it.size() > static_cast<std::size_t>(index)) target.values.insert(realValue(it[index].thickness));
  }
}

// An object that has the material in several layers adds each layer's thickness.
void Info::collectMaterialThicknessValues(const std::vector<viewer::ObjectId>& ids, Values& target,
                                          const String& materialName) {
  target.values.clear();
  material::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    for (std::size_t i = 0; i < it.size(); ++i)
      if (equalCodeUnits(it[i].name, materialName.c_str())) target.values.insert(realValue(it[i].thickness));
  }
}

// Does not clear the list or set the key first: the references that readCountFirst gets from the
// viewer for key are added to whatever target already holds.
void Info::collectClassificationValues(const String& key, Values& target) {
  std::vector<viewer::ClassificationReference> refs;
  viewer::readCountFirst(refs, [&](viewer::ClassificationReference* buffer, int capacity) {
    return viewer::get_classification_references(pluginId, key.c_str(), buffer, capacity);
  });
  for (const auto& r : refs) target.values.insert(textValue(pooledText(classification::referenceText(r))));
}

}  // namespace objects
