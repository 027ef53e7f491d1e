// Distinct values of a report column's source over the model, for building colour gradients.
// Lists over all objects are kept until the model or its properties change; lists over a
// selector's objects are computed anew into scratch entries.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <System.hpp>

#include "model/info.h"

namespace exporter {
class Column;
}
namespace predicate {
class Selector;
}

namespace cache {

class Values {
 public:
  // The list of the column's source; valid until clear(), or, for a scratch list, until the
  // next request that uses the same scratch entry.
  objects::Values* get(const exporter::Column& column, const predicate::Selector& selector);

  objects::Values* propertyValues(const String& name);
  objects::Values* propertyValues(const String& name, const predicate::Selector& selector);
  objects::Values* materialValues();
  objects::Values* materialValues(const predicate::Selector& selector);
  objects::Values* layerMaterialValues(int index);
  objects::Values* layerMaterialValues(int index, const predicate::Selector& selector);
  objects::Values* layerThicknessValues(int index);
  objects::Values* layerThicknessValues(int index, const predicate::Selector& selector);
  objects::Values* classificationValues(const String& key);
  objects::Values* materialThicknessValues(const String& material);

  void clear();

  std::map<String, objects::Values> propertyValuesByName;
  std::map<String, objects::Values> classificationValuesByKey;
  std::unique_ptr<objects::Values> materialNames;
  std::map<std::int32_t, objects::Values> layerThicknessByIndex;
  std::map<std::int32_t, objects::Values> layerMaterialByIndex;

 private:
  objects::Values& scratch() { return propertyValuesByName[String()]; }
};

// The ids a selector's mode stands for: all objects, the viewer's active, selected or visible
// objects, or those the selector itself selects.
std::vector<viewer::ObjectId> selectedIds(const predicate::Selector& selector);

}  // namespace cache
