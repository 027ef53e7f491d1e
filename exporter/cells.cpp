// The cell fillers: property values, material names, volume and link, classifications,
// thicknesses and layers of one element row, and the cells' gradient colours.
#include <cstring>

#include <SysUtils.hpp>

#include "exporter/exporter.h"
#include "model/classification_iterator.h"
#include "model/material_iterator.h"
#include "shell/viewer_functions.h"

namespace exporter {

// Colours are read as 0x00BBGGRR. Weighted luminance above half counts as light: white 0xFFFFFF
// gives 1.0, pure red 0x0000FF gives about 0.30, dark.
bool isLight(std::uint32_t c) {
  const double r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return (0.299 * r + 0.587 * g + 0.114 * b) / 255.0 > 0.5;
}

// The column's multiplier applies only when the record's unit text equals the unit the column was
// set up from. For example, a column with original name "m" and multiplier 1000 scales a record in
// "m" by 1000 but leaves one in "mm" as it is. No unit, or a multiplier of 1, means no scaling.
double Exporter::multiplierFor(const Column& column, const char* unitText) {
  if (!unitText || column.unit.multiplier == 1.0) return 1.0;
  return std::strcmp(column.unit.originalName.c_str(), unitText) == 0 ? column.unit.multiplier : 1.0;
}

void Exporter::fillPropertyCells(xls::Row& row, std::uint64_t id) {
  property::FastIterator& it = *propertyIterator_;
  it.load(id);
  // Each property record is matched by name against every column of that name. A record with no
  // name matches columns named "".
  for (it.first(); !it.atEnd(); it.next()) {
    const viewer::PropertySetData& rec = it.current();
    auto range = propertyColumns.equal_range(std::u16string_view(rec.name ? rec.name : u""));
    for (auto c = range.first; c != range.second; ++c) {
      const Column& column = columns[static_cast<std::size_t>(c->second)];
      // A column with no set takes the property from any set; one with a set takes it only from a
      // set of that name.
      if (!column.set.IsEmpty() && std::u16string_view(column.set.str()) != it.currentSetName()) continue;
      const double m = multiplierFor(column, rec.unit);
      addPropertyValue(row, c->second, rec, m);
      // For converted numbers the gradient is fed the unconverted model value, so a colour depends
      // on the model's number and not on the display unit.
      const bool converted = m != 1.0 && (rec.valueType == 1 || rec.valueType == 2);
      if (column.hasColoredGradient()) applyCellGradient(row, c->second, column.gradient, converted ? &rec.number : nullptr);
    }
  }
}

void Exporter::addPropertyValue(xls::Row& row, int column, const viewer::PropertySetData& rec, double multiplier) {
  xls::Value& v = row.cells[static_cast<std::size_t>(column)].value;
  switch (rec.valueType) {
    // Values are appended, so several matching records add to one cell rather than replace it.
    // Types 1 and 2 are numbers, 3 a flag.
    case 0: v.appendText(String(rec.text)); break;
    case 1:
    case 2:
      v.appendNumber(rec.number * multiplier);
      // The unit text is kept only for ratio units, those containing '/'.
      if (rec.unit && std::strchr(rec.unit, '/')) v.appendUnitText(AnsiString(rec.unit));
      break;
    case 3: v.appendBool(rec.number != 0); break;
    default: break;
  }
}

void Exporter::fillElementCells(xls::Row& row, std::uint64_t id) {
  const int plugin = objects::modelInfo.pluginId;
  // The materials text and the volume are fetched at most once per element, however many columns
  // show them.
  bool haveMaterials = false, haveVolume = false;
  String materials;
  double volume = 0;
  for (int n : elementColumns) {
    const Column& column = columns[static_cast<std::size_t>(n)];
    xls::Cell& cell = row.cells[static_cast<std::size_t>(n)];
    const double* modelNumber = nullptr;
    switch (column.type) {
      case MaterialName:
        if (!haveMaterials) materials = objects::modelInfo.materialsText(id), haveMaterials = true;
        cell.value.setText(materials);
        break;
      case Volume: {
        if (!haveVolume) {
          // An element without geometry gets volume 0 instead of a viewer volume query.
          volume = viewer::first_geometry(plugin, id) ? viewer::get_volume(plugin, id) : 0.0;
          haveVolume = true;
        }
        const double m = multiplierFor(column, "m3");
        cell.value.setNumber(volume * m);
        if (m != 1.0) modelNumber = &volume;
        break;
      }
      case Link: {
        // An element without a link id has nothing to link to: an empty text without a link.
        const String linkId = objects::modelInfo.linkIdOf(id);
        cell.value.setText(linkId);
        // The link is built from the loaded model's path and the element's link id.
        if (!linkId.IsEmpty()) cell.hyperlink = u"lumora://" + modelPath + u"?" + linkId;
        break;
      }
      default: break;
    }
    if (column.hasColoredGradient()) applyCellGradient(row, n, column.gradient, modelNumber);
  }
}

void Exporter::fillClassificationCells(classification::Iterator& it, xls::Row& row, std::uint64_t id) {
  for (it.start(id); !it.atEnd(); it.next()) {
    const viewer::ClassificationReference* ref = it.current();
    // References the iterator cannot resolve are skipped.
    if (!ref) continue;
    const viewer::Classification* c = it.currentClassification();
    // Columns are keyed by classification text; a reference without a classification is looked up
    // under the empty key.
    const String key = c ? classification::classificationText(*c) : String();
    auto range = classificationColumns.equal_range(key);
    for (auto col = range.first; col != range.second; ++col) {
      const Column& column = columns[static_cast<std::size_t>(col->second)];
      xls::Value& v = row.cells[static_cast<std::size_t>(col->second)].value;
      const String t = classification::referenceText(*ref);
      // A second reference is joined with "; ". It is dropped only when it equals the whole cell
      // text: "A" then "A" stays "A", but "A", "B", "A" gives "A; B; A".
      if (v.type == xls::Value::None) v.setText(t);
      else if (!(v.type == xls::Value::Text && v.text == t)) v.setText(v.toText() + u"; " + t);
      if (column.hasColoredGradient()) applyCellGradient(row, col->second, column.gradient);
    }
  }
}

void Exporter::fillMaterialCells(material::Iterator& it, xls::Row& row, std::uint64_t id) {
  it.load(id);
  for (std::size_t r = 0; r < it.size(); ++r) {
    const viewer::Material3& rec = it[r];
    auto range = materialColumns.equal_range(std::u16string_view(rec.name ? rec.name : u""));
    for (auto c = range.first; c != range.second; ++c) {
      const Column& column = columns[static_cast<std::size_t>(c->second)];
      xls::Cell& cell = row.cells[static_cast<std::size_t>(c->second)];
      const double m = multiplierFor(column, "m");
      double model = rec.thickness;
      // A material with no thickness only marks its presence with a check mark, aligned by
      // alignment 2.
      if (rec.thickness != 0) {
        const double t = rec.thickness * m;
        // Several layers of the same material are summed into one number.
        if (cell.value.type == xls::Value::Number) {
          cell.value.setNumber(cell.value.number + t);
          // The sum in metres, added in the same order; only a converted, coloured cell uses it.
          if (m != 1.0 && column.hasColoredGradient()) {
            // Rebuilds the unconverted sum from records 0 to r with this name, in the same order,
            // so the gradient sees the model value and not the scaled one.
            model = 0;
            for (std::size_t k = 0; k <= r; ++k)
              if (std::u16string_view(it[k].name ? it[k].name : u"") == c->first.str()) model += it[k].thickness;
          }
        } else {
          cell.value.appendNumber(t);
        }
      } else {
        cell.value.setText(u"\u2714");
        cell.alignment = 2;
      }
      if (column.hasColoredGradient())
        applyCellGradient(row, c->second, column.gradient, m != 1.0 && rec.thickness != 0 ? &model : nullptr);
    }
  }
  if (it.size() == 0) return;
  // Layer columns pick one record by their index, counted from 0. An index past the element's last
  // layer leaves the cell empty.
  for (int n : layerColumns) {
    const Column& column = columns[static_cast<std::size_t>(n)];
    if (column.index < 0 || static_cast<std::size_t>(column.index) >= it.size()) continue;
    const viewer::Material3& layer = it[static_cast<std::size_t>(column.index)];
    xls::Cell& cell = row.cells[static_cast<std::size_t>(n)];
    const double m = column.type == LayerThickness ? multiplierFor(column, "m") : 1.0;
    if (column.type == LayerMaterial) cell.value.setText(String(layer.name));
    else if (layer.thickness != 0) cell.value.appendNumber(layer.thickness * m);
    if (column.hasColoredGradient())
      applyCellGradient(row, n, column.gradient, m != 1.0 && layer.thickness != 0 ? &layer.thickness : nullptr);
  }
}

void Exporter::applyCellGradient(xls::Row& row, int column, const predicate::Gradient& gradient,
                                 const double* modelNumber) {
  xls::Cell& cell = row.cells[static_cast<std::size_t>(column)];
  std::uint32_t color = 0;
  switch (cell.value.type) {
    case xls::Value::Text: color = gradient.listColor(cell.value.text); break;
    // A numeric cell is coloured by the unconverted number when one is given, otherwise by the
    // cell's own value.
    case xls::Value::Number: color = gradient.colorOfNumber(modelNumber ? *modelNumber : cell.value.number); break;
    case xls::Value::Boolean: color = gradient.boolColor(cell.value.number != 0); break;
    default: break;
  }
  // A colour of 0 leaves any earlier background in place; otherwise only the low 24 bits are kept.
  if (color != 0) cell.userBack = color & 0xFFFFFFu;
  // Black text on light backgrounds and white text on dark ones, chosen from the background
  // actually stored.
  if (cell.userBack != xls::kNoColor) cell.userFont = isLight(cell.userBack) ? 0x000000u : 0xFFFFFFu;
}

}  // namespace exporter
