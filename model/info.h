// The plug-in's cache of the viewer's model: the ids of all objects and their information
// records, read lazily, the readers of property, material and classification data over many
// objects, the update bracket and the colouring passes.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <System.hpp>

#include "model/property.h"
#include "model/property_iterator.h"
#include "model/value.h"
#include "shell/viewer_records.h"

namespace predicate {
class Predicate;
class Gradient;
}  // namespace predicate

namespace objects {

// The distinct values of one source.
struct Values {
  String key;
  std::set<Value> values;
};

struct MaterialSet {
  std::set<String> names;
  std::int32_t maxLayerCount = 0;
  std::set<double> thicknesses;
};

class Info {
 public:
  Info();

  property::FastIterator propertyIterator;
  Property currentProperty;
  int pluginId = 0;
  int updateNesting = 0;
  std::vector<viewer::ObjectId> objectIds;
  std::vector<viewer::ObjectId> fileIds;
  std::vector<viewer::ObjectInfo> objectInfos;
  std::vector<viewer::ObjectInfo2> objectInfos2;
  std::map<viewer::ObjectId, const viewer::ObjectInfo*> infoById;
  std::map<viewer::ObjectId, const viewer::ObjectInfo2*> info2ById;

  void setPluginId(int id);
  // Reads the ids of all objects (count first); the information records are read again on
  // first use.
  void reset();
  // All records in one viewer call.
  void loadObjectInfo();
  void loadObjectInfo2();
  String entityOf(viewer::ObjectId id);
  String nameOf(viewer::ObjectId id);
  String descriptionOf(viewer::ObjectId id);
  String linkIdOf(viewer::ObjectId id);
  // Every cached id, in order, for which the predicate matches (its negation applied).
  void selectObjects(std::vector<viewer::ObjectId>& out, const predicate::Predicate& p);

  // One entry per (set, name), holding the first value of a type other than none.
  void collectProperties(const std::vector<viewer::ObjectId>& ids, PropertyMap& properties);
  void collectMaterials(const std::vector<viewer::ObjectId>& ids, MaterialSet& materials);
  // The object's material names in record order, joined with "; ".
  String materialsText(viewer::ObjectId id);

  // Value lists of the value caches.
  void collectPropertyValues(const std::vector<viewer::ObjectId>& ids, Values& target, const String& name);
  void collectMaterialValues(const std::vector<viewer::ObjectId>& ids, Values& target);
  void collectLayerMaterialValues(int index, const std::vector<viewer::ObjectId>& ids, Values& target);
  void collectLayerThicknessValues(int index, const std::vector<viewer::ObjectId>& ids, Values& target);
  void collectMaterialThicknessValues(const std::vector<viewer::ObjectId>& ids, Values& target, const String& material);
  // Adds the classification's reference texts without emptying the target.
  void collectClassificationValues(const String& key, Values& target);

  // Brackets nest; the outermost end redraws the view once.
  void beginUpdate() { ++updateNesting; }
  void endUpdate();
  // Every object of the model to the opposite state, then the given ones to the flag.
  void showObjects(const std::vector<viewer::ObjectId>& ids, bool show);

  // Colouring passes: each object gets the gradient's colour of its value; a colour of 0, or no
  // value, leaves the object as it is.
  void colorByMaterial(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient);
  void colorByLayerMaterial(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient, int index);
  void colorByMaterialThickness(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient,
                                const String& material);
  void colorByLayerThickness(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient, int index);
  void colorByClassification(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient,
                             const String& classification);
  void colorByProperty(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient, const String& name);

 private:
  const viewer::ObjectInfo* infoOf(viewer::ObjectId id);
  void colorObject(viewer::ObjectId id, std::uint32_t color);
  std::uint32_t thicknessColor(const predicate::Gradient& gradient, double thickness);
};

extern Info modelInfo;

// Opens an update bracket of the model cache for a scope.
class UpdateBracket {
 public:
  explicit UpdateBracket(Info& info) : info_(info) { info_.beginUpdate(); }
  ~UpdateBracket() { info_.endUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  Info& info_;
};

}  // namespace objects
