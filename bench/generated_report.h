// The report definition the report benchmarks build over the generated model, and the model
// opened in the simulated viewer.
#pragma once
#include <filesystem>

#include "exporter/exporter.h"
#include "generated_model.h"

namespace bench {

// Opens the generated model of n elements (written into the folder for the load) unless it is
// the one already open; the model cache starts over for plug-in 1. `names` and `longTexts` as
// for generatedModel.
void openGeneratedModel(int elements, const std::filesystem::path& folder, Names names = Names::English,
                        bool longTexts = false);

// 10 columns grouped by entity, two summed, one with a gradient.
void defineGeneratedReport(exporter::Exporter& e);

}  // namespace bench
