// The Measure command's work: the viewer's current measurement summed per element and stored as
// the quantity of each element whose attribution has the measurement's unit.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <System.hpp>

#include "model/moravel_map.h"
#include "model/units.h"
#include "shell/viewer_records.h"

namespace cpp {
class PluginBase;
}

// What the measurement asks of the plug-in object: its element data map and its attribution
// commands.
class MeasurementHost {
 public:
  virtual cpp::PluginBase* plugin() = 0;
  virtual MoravelMap& elementData() = 0;
  // Manual attribution of the measured elements (no overwrite).
  virtual void manualAttribution(std::uint8_t mode) = 0;
  // Manual attribution of one element; true when a row was chosen and assigned.
  virtual bool manualAttributionFor(viewer::ObjectId id) = 0;
  virtual void copyElementData(viewer::ObjectId source, viewer::ObjectId target) = 0;

 protected:
  ~MeasurementHost() = default;
};

// One measure of the current measurement.
struct Measure {
  objects::MeasureState state{};
  std::vector<std::uint8_t> data;
};

class Measurement {
 public:
  explicit Measurement(MeasurementHost* host);

  void run();
  void fetchMeasures(std::vector<Measure>& list);
  void sumByElement(const std::vector<Measure>& list);
  void storeQuantity(MoravelDataTab& entry, viewer::ObjectId id, double value);
  void applyToSecondObjects(const std::vector<Measure>& list);
  // The first element whose sum is not a finite number; none when every one is (0 is an id).
  std::optional<viewer::ObjectId> notFinite() const;

  std::map<viewer::ObjectId, double> sums;
  std::uint32_t measureCount = 0;
  double currentValue = 0;
  viewer::ObjectId currentId = 0, currentSecondId = 0;
  QuantityKind kind = 0;
  bool oneOrMoreNotEqual = false;
  bool dataFilled = false;
  bool stored = false;  // a quantity was stored: the project changed

 private:
  int pluginId() const;
  String text(const char* key) const;
  String entityOf(viewer::ObjectId id) const;
  int message(const String& text, int type) const;

  MeasurementHost* host_;
};
