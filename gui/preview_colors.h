// The preview's colouring of the model from the report: Update model (default colours, the
// selection rules' colours, the columns' gradients, only the report's elements shown) and
// Restore default colours. The preview's actions run these; one redraw per command.
#pragma once
#include <cstdint>

#include "exporter/exporter.h"
#include "model/info.h"
#include "selection/color.h"

namespace gui {

// One element's colour from the colour-tree walk: the colour, or the element's default colour
// when it is none; a redraw unless the model cache is inside an update.
void applyObjectColor(objects::Info* info, std::uint64_t id, const predicate::Color& color);

// Update model.
void updateModelColors(const exporter::Exporter& report);

// Restore default colours: every element gets its default colour; what is hidden stays hidden.
void restoreDefaultColors();

}  // namespace gui
