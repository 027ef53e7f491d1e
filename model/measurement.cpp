#include "model/measurement.h"

#include <algorithm>
#include <cmath>

#include <SysUtils.hpp>

#include "shell/plugin_base.h"
#include "shell/viewer_functions.h"

namespace {
constexpr const char16_t* kCaption = u"Carbonet";
constexpr int kErrorBox = 16, kInfoBox = 64, kYesNoBox = 4, kYes = 6;
constexpr std::uint32_t kProgressThreshold = 10000;
}  // namespace

Measurement::Measurement(MeasurementHost* host) : host_(host) {}

int Measurement::pluginId() const { return host_->plugin()->pluginId; }
String Measurement::text(const char* key) const { return host_->plugin()->getText(key); }

String Measurement::entityOf(viewer::ObjectId id) const {
  viewer::ObjectInfo info{};
  viewer::get_object_info(pluginId(), &id, &info, 1);
  return info.entity ? String(info.entity) : String();
}

int Measurement::message(const String& t, int type) const {
  return viewer::message_box(pluginId(), kCaption, t.c_str(), type);
}

void Measurement::fetchMeasures(std::vector<Measure>& list) {
  int count = std::max(0, viewer::get_measure_count(pluginId()));
  measureCount = static_cast<std::uint32_t>(count);
  list.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Measure& m = list[static_cast<std::size_t>(i)];
    int size = viewer::get_detailed_measure_state(pluginId(), i, nullptr, 0, nullptr);
    m.data.resize(static_cast<std::size_t>(std::max(0, size)));
    viewer::get_detailed_measure_state(pluginId(), i, m.data.data(), static_cast<int>(m.data.size()), &m.state);
  }
}

void Measurement::sumByElement(const std::vector<Measure>& list) {
  for (const Measure& m : list) sums[m.state.objectId] += m.state.value;
}

// A value that is not finite leaves its element's sum not finite too, so the second pass for
// lengths, which stores single values, needs no check of its own.
std::optional<viewer::ObjectId> Measurement::notFinite() const {
  for (const auto& [id, sum] : sums)
    if (!std::isfinite(sum)) return id;
  return std::nullopt;
}

void Measurement::storeQuantity(MoravelDataTab& entry, viewer::ObjectId id, double value) {
  entry.quantityKind = kind;
  entry.quantity = value;
  stored = true;
  host_->elementData().noteChange();
  // Written anew: the set a reopen of the saved project gives, nothing of an earlier one beside it.
  host_->elementData().rewriteProperties(id);
}

void Measurement::applyToSecondObjects(const std::vector<Measure>& list) {
  MoravelMap& map = host_->elementData();
  for (const Measure& m : list) {
    viewer::ObjectId second = m.state.secondObjectId;
    // The record gives 0 for a measure without a second element: element 0 would otherwise take
    // the value of every such measure over its own sum.
    if (second == 0) continue;
    MoravelDataTab* entry = map.find(second);
    if (!entry) continue;
    if (MoravelMap::unitMatches(*entry, kind))
      storeQuantity(*entry, second, m.state.value);
    else
      oneOrMoreNotEqual = true;
  }
}

void Measurement::run() {
  viewer::MeasurementInfo info{};
  viewer::get_measure(pluginId(), &info);
  kind = static_cast<QuantityKind>(info.kind & 0xFF);
  std::vector<Measure> list;
  fetchMeasures(list);
  sumByElement(list);
  MoravelMap& map = host_->elementData();
  if (measureCount == 0) {
    message(text("txt.NoMeasurement"), kErrorBox);
  } else if (const std::optional<viewer::ObjectId> bad = notFinite()) {
    // An infinite or undefined quantity would be stored, saved and then refused at the next open.
    const String entity = entityOf(*bad);
    message((entity.IsEmpty() ? String() : entity + u" ") + UIntToStr(*bad) + u": " + text("txt_measureNotFinite"), kErrorBox);
  } else {
    const double step = 100.0 / measureCount;
    double position = 0.0;
    int lastShown = 0;
    const bool bar = measureCount > kProgressThreshold;
    String caption = text("txt_measurement");
    if (bar) viewer::show_progress_bar(pluginId(), true, 0, caption.c_str());
    int answer = 0;  // none yet
    std::optional<viewer::ObjectId> firstReattributed;  // none yet; 0 is an id
    bool stopped = false;
    for (const auto& [id, sum] : sums) {
      if (stopped) break;
      currentId = id;
      currentValue = sum;
      bool retried = false;
      for (;;) {
        MoravelDataTab* entry = map.find(id);
        if (!entry) {
          message(entityOf(id) + u": " + text("no_carbonet_info") + u". " + text("selectInfoFromDatabase"), kInfoBox);
          host_->manualAttribution(1);
          entry = map.find(id);
          if (entry) dataFilled = true;
        }
        if (!entry) {
          message(text("no_carbonet_info") + u": " + entityOf(id), kInfoBox);
          break;
        }
        if (MoravelMap::unitMatches(*entry, kind)) {
          int p = static_cast<int>(position);
          if (p > lastShown) {
            lastShown = p;
            if (bar && !viewer::update_progress_bar(pluginId(), p, nullptr, 100, 0)) {
              stopped = true;
              break;
            }
          }
          position += step;
          storeQuantity(*entry, id, sum);
          viewer::select(pluginId(), 1, false);
          viewer::select(pluginId(), id, true);
          break;
        }
        if (answer == 0) answer = message(entityOf(id) + u": " + text("txt_unitNotEqual"), kYesNoBox);
        if (answer != kYes || retried) {
          oneOrMoreNotEqual = true;
          break;
        }
        retried = true;
        // The entry is replaced only once a row was chosen; later misfits copy a real entry.
        // The old set goes whole, so no user text of the old row stays beside the new one.
        if (firstReattributed && map.find(*firstReattributed)) {
          map.remove(id, true);
          host_->copyElementData(*firstReattributed, id);
          if (map.find(id)) map.writeProperties(id);
        } else if (host_->manualAttributionFor(id)) {
          // A cancelled choice changes nothing; a chosen row's set replaces the old one whole.
          map.rewriteProperties(id);
          firstReattributed = id;
        }
      }
    }
    if (bar) viewer::show_progress_bar(pluginId(), false, 0, nullptr);
    if (quantityUnitText(kind) == u"m") applyToSecondObjects(list);
    if (stored) viewer::need_save_lmf(pluginId(), true);
    viewer::invalidate(pluginId());
  }
  if (oneOrMoreNotEqual) message(text("txt_oneOrMoreObjectNotEqual"), kErrorBox);
  if (dataFilled) message(text("txt_objectDataFilled"), kInfoBox);
}
