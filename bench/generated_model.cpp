#include "generated_model.h"

#include <cstdio>

namespace bench {

std::string generatedModel(int elements, bool localNames) {
  std::string s = R"({"format": "lumora-model", "name": "Generated", "objects": [)";
  s.reserve(static_cast<std::size_t>(elements) * 900);
  const char* entities[] = {"IfcWall", "IfcSlab", "IfcDoor", "IfcWindow", "IfcBeam", "IfcColumn"};
  const char* names[] = {"\u015aciana \u017celbetowa", "Au\u00dfenwand", "Mur ext\u00e9rieur", "Dach \u0142\u0105czony",
                         "T\u00fcr Gro\u00dfraum", "Fen\u00eatre fa\u00e7ade", "Strop g\u0119sto\u017cebrowy",
                         "W\u00e4rmed\u00e4mmung", "Cloison \u00e0 \u00e9l\u00e9ments"};
  char buf[1024];
  for (int i = 0; i < elements; ++i) {
    std::snprintf(buf, sizeof buf,
                  R"(%s{"id": %d, "entity": "%s", "name": "%s %d", "propertySets": [)"
                  R"({"name": "Pset_Common", "properties": [{"name": "Reference", "type": "text", "value": "R-%d"},)"
                  R"({"name": "IsExternal", "type": "boolean", "value": %s}, {"name": "FireRating", "type": "text", "value": "REI %d"},)"
                  R"({"name": "ThermalTransmittance", "type": "real", "value": %.3f}]},)"
                  R"({"name": "Qto_Base", "properties": [{"name": "Width", "type": "real", "value": %.2f},)"
                  R"({"name": "Height", "type": "real", "value": 2.8}, {"name": "NetVolume", "type": "real", "value": %.4f},)"
                  R"({"name": "Count", "type": "integer", "value": %d}]}],)"
                  R"("materials": [{"name": "Material %d", "thickness": %.3f}, {"name": "Insulation", "thickness": 0.12}%s]})",
                  i ? "," : "", i + 10, entities[i % 6], localNames ? names[i % 9] : "Element", i, i % 500, i % 3 ? "true" : "false", 30 * (i % 5),
                  0.1 + (i % 40) * 0.01, 0.1 + (i % 30) * 0.05, (i % 1000) * 0.0137, i % 17, i % 25, 0.01 * (i % 9 + 1),
                  i % 4 ? R"(, {"name": "Render", "thickness": 0.015})" : "");
    s += buf;
  }
  return s + "]}";
}

}  // namespace bench
