// One report column: what it shows of each element, its unit and the gradient it colours them
// by; the ordered list of a report's columns.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <System.hpp>

#include "selection/color.h"
#include "shell/xml_object.h"

namespace exporter {

enum ColumnType : std::int32_t {
  PropertyValue = 0,
  MaterialName = 1,
  ClassificationName = 2,
  Volume = 3,
  MaterialThickness = 4,
  LayerMaterial = 5,
  LayerThickness = 6,
  GroupEntry = 7,
  Link = 8,
};

// The display unit of a column and the factor from the model's unit.
class Unit : public xml::Interface {
 public:
  void load(xml::Node node) override;
  void save(xml::Node node) const override;
  String tagName() const override { return u"Unit"; }
  bool isSet() const override { return !name.IsEmpty() || !originalName.IsEmpty() || multiplier != 1.0; }
  String getName() const { return String(name); }

  AnsiString name;
  AnsiString originalName;
  double multiplier = 1.0;
};

class Column {
 public:
  static constexpr bool kGrouping = false, kAggregation = false, kDontDistinct = false;
  static constexpr ColumnType kType = PropertyValue;
  static constexpr std::int32_t kIndex = 0;

  virtual ~Column() = default;
  virtual void load(xml::Node node);
  virtual void save(xml::Node node) const;

  // The name a column goes by: by kind the translated texts of materials, volume, layers and
  // links, a classification with " - " and its edition, else the name.
  String displayName() const;
  // "∑ " before the display name of an aggregated column.
  String captionText() const;
  // "(set)", "(Classification)" or "(Materials)" by kind; empty for a column of any set.
  String sourceText() const;
  // "[unit]", or empty.
  String unitText() const;
  // The text up to its first "/" followed by "u. ref.", or the text as it is.
  static String referenceUnitText(const String& t);
  // One to three lines: caption, source and unit.
  String headerText() const;
  // Colours the elements by the column's gradient, through the model cache.
  void colorObjects(const std::vector<std::uint64_t>& ids) const;
  // A gradient with points whose first or last point has a colour.
  bool hasColoredGradient() const;

  String name;     // property, material or classification name; a display name of kinds 3 and 8
  String set;      // property set of a property column; empty: any set
  String edition;  // classification edition
  Unit unit;
  ColumnType type = kType;
  bool grouping = kGrouping;
  bool aggregation = kAggregation;
  bool dontDistinct = kDontDistinct;
  std::int32_t width = 0;  // pixels, set by the preview; not stored
  std::int32_t index = kIndex;  // layer index, from 0
  predicate::Gradient gradient;
};

class Columns {
 public:
  Columns() = default;
  virtual ~Columns() = default;
  Columns(const Columns&) = delete;
  Columns& operator=(const Columns&) = delete;
  Columns(Columns&&) = default;
  Columns& operator=(Columns&&) = default;

  // A read that fails leaves the list as it was.
  virtual void load(xml::Node node);
  virtual void save(xml::Node node) const;

  void clear() { list.clear(); }
  bool hasType(ColumnType type) const;
  bool hasGradients() const;
  bool hasUnits() const;
  std::size_t size() const { return list.size(); }
  Column& operator[](std::size_t i) const { return *list[i]; }
  Column& add() {
    list.push_back(std::make_unique<Column>());
    return *list.back();
  }

  std::vector<std::unique_ptr<Column>> list;
};

// The viewer's translation of the key for the plug-in id of the model cache.
String reportText(const char* key);

}  // namespace exporter
