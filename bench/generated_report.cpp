/*
 * Opens the generated model in the simulated viewer and defines the report over it.
 * openGeneratedModel remembers its last arguments in function statics, so a repeated call for the
 * same model skips writing and loading the file. defineGeneratedReport appends ten columns to the
 * exporter and puts a gradient on one of them.
 */
#include "generated_report.h"

#include <fstream>
#include <string>

#include "generated_model.h"
#include "lumora_sim.h"
#include "model/info.h"
#include "shell/viewer_functions.h"

namespace bench {

void openGeneratedModel(int elements, const std::filesystem::path& folder, Names names, bool longTexts) {
  // Starting at -1 means the first call with any non-negative element count always loads.
  static int open = -1;
  static Names openNames = Names::English;
  static bool openLong = false;
  if (open == elements && openNames == names && openLong == longTexts) return;
  const std::string path = (folder / "generated.model.json").string();
  std::ofstream(path, std::ios::binary) << generatedModel(elements, names, longTexts);
  static bool bound = false;
  // Host functions are bound only before the first load, and not again on later ones.
  if (!bound) bind_host_functions();
  bound = true;
  lumora::viewer().openModel(path);
  // The file is only needed for the load, so it is removed right after openModel.
  std::filesystem::remove(path);
  objects::modelInfo.setPluginId(1);
  objects::modelInfo.reset();
  open = elements;
  openNames = names;
  openLong = longTexts;
}

void defineGeneratedReport(exporter::Exporter& e) {
  struct Def {
    const char16_t* name;
    const char16_t* set;
    bool grouping, aggregation;
  };
  const Def defs[] = {
      {u"IfcEntity", u" Element Specific", true, false}, {u"Name", u" Element Specific", false, false},
      {u"Reference", u"Pset_Common", false, false},       {u"IsExternal", u"Pset_Common", false, false},
      {u"FireRating", u"Pset_Common", false, false},      {u"ThermalTransmittance", u"Pset_Common", false, false},
      {u"Width", u"Qto_Base", false, false},              {u"Height", u"Qto_Base", false, false},
      {u"NetVolume", u"Qto_Base", false, true},           {u"Count", u"Qto_Base", false, true},
  };
  for (const Def& d : defs) {
    exporter::Column& c = e.columns.add();
    c.name = d.name;
    c.set = d.set;
    c.grouping = d.grouping;
    c.aggregation = d.aggregation;
  }
  // Index 5 is the sixth column added, ThermalTransmittance, so the gradient applies to that
  // real-valued column.
  predicate::Gradient& g = e.columns[5].gradient;
  g.points.push_back(predicate::Point(0xFF0000FF, 0.1, u""));
  g.points.push_back(predicate::Point(0xFF00FF00, 0.5, u""));
  e.name = u"Generated report";
}

}  // namespace bench
