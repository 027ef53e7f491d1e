// One report column: what it shows of each element and the gradient it colours them by.
#pragma once
#include <cstdint>

#include <System.hpp>

#include "selection/color.h"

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

class Column {
 public:
  virtual ~Column() = default;

  // The name a column goes by; a classification's carries its edition after " - ".
  String displayName() const;

  String name;     // property, material or classification name
  String set;      // property set of a property column; empty: any set
  String edition;  // classification edition
  ColumnType type = PropertyValue;
  std::int32_t index = 0;  // layer index, from 0
  predicate::Gradient gradient;
};

}  // namespace exporter
