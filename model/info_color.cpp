// Colouring passes: one per kind of column source.
#include <memory>

#include "model/classification_iterator.h"
#include "model/info.h"
#include "model/material_iterator.h"
#include "selection/color.h"
#include "shell/viewer_functions.h"

namespace objects {

using predicate::GradientType;

// A colour of 0 skips the call, so the object keeps its current colour.
void Info::colorObject(viewer::ObjectId id, std::uint32_t color) {
  if (color != 0) viewer::set_object_color(pluginId, id, color, false);
}

// A List gradient matches by text, so the thickness is formatted as a type 1 Value and must equal
// a list entry's text. Other gradients map the number directly.
std::uint32_t Info::thicknessColor(const predicate::Gradient& gradient, double thickness) {
  if (gradient.type != GradientType::List) return gradient.colorOf(thickness);
  Value v;
  v.assign(1, thickness, nullptr);
  return gradient.listColor(v.text);
}

void Info::colorByMaterial(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient) {
  // The bracket makes the whole pass end in one redraw, unless an outer bracket is still open.
  UpdateBracket bracket(*this);
  material::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    // Only the first material record decides the colour; objects without materials are left as
    // they are.
    if (it.size() > 0) colorObject(id, gradient.listColor(String(it[0].name)));
  }
}

void Info::colorByLayerMaterial(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient,
                                int index) {
  UpdateBracket bracket(*this);
  // A negative index colours nothing; the bracket opened above still closes when the function
  // returns.
  if (index < 0) return;
  material::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    // Objects with too few layers are skipped: index 2 needs at least 3 records.
    if (it.size() > static_cast<std::size_t>(index)) colorObject(id, gradient.listColor(String(it[index].name)));
  }
}

void Info::colorByMaterialThickness(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient,
                                    const String& materialName) {
  UpdateBracket bracket(*this);
  material::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    for (std::size_t i = 0; i < it.size(); ++i) {
      // The first layer whose name equals the material exactly, code unit by code unit, decides.
      // Later layers of the same material are ignored.
      if (!equalCodeUnits(it[i].name, materialName.c_str())) continue;
      colorObject(id, thicknessColor(gradient, it[i].thickness));
      break;
    }
  }
}

void Info::colorByLayerThickness(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient,
                                 int index) {
  UpdateBracket bracket(*this);
  if (index < 0) return;
  material::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    if (it.size() > static_cast<std::size_t>(index)) colorObject(id, thicknessColor(gradient, it[index].thickness));
  }
}

void Info::colorByClassification(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient,
                                 const String& classificationName) {
  UpdateBracket bracket(*this);
  classification::Iterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    for (it.start(id); !it.atEnd(); it.next()) {
      const viewer::ClassificationReference* ref = it.current();
      const viewer::Classification* c = it.currentClassification();
      // Null records and references of other classifications are skipped; the first match colours
      // the object and ends its search.
      if (!ref || !c || !equalCodeUnits(c->name, classificationName.c_str())) continue;
      colorObject(id, gradient.listColor(classification::referenceText(*ref)));
      break;
    }
  }
}

void Info::colorByProperty(const std::vector<viewer::ObjectId>& ids, const predicate::Gradient& gradient,
                           const String& name) {
  UpdateBracket bracket(*this);
  // The name is matched in every property set, and the first matching record that qualifies
  // decides.
  bool byText = gradient.type == GradientType::List;
  property::FastIterator it(pluginId);
  for (viewer::ObjectId id : ids) {
    it.load(id);
    for (it.first(); !it.atEnd(); it.next()) {
      const viewer::PropertySetData& r = it.current();
      if (!equalCodeUnits(r.name, name.c_str())) continue;
      // A List gradient takes the value's text whatever its type, so any record with that name
      // qualifies.
      if (byText) {
        Value v;
        v.assign(r.valueType, r.number, r.text);
        colorObject(id, gradient.listColor(v.text));
        break;
      }
      // Numeric gradients use only types 1 and 2. A same-named record of another type is passed
      // over, and the search continues to later sets.
      if (r.valueType == 1 || r.valueType == 2) {
        colorObject(id, gradient.colorOf(r.number));
        break;
      }
    }
  }
}

}  // namespace objects
