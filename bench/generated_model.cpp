/*
 * Builds a generated model's JSON as one string: a header, then one object per element formatted
 * into a fixed-size buffer with snprintf and appended, then the closing brackets. Every value is
 * derived from the element index i by modulo arithmetic, so the same arguments always give the
 * same text and values repeat with fixed periods. `names` picks one of three nine-entry name
 * tables or the English "Element". `longTexts` fills a second buffer with four more properties for
 * the common set; otherwise that buffer stays empty.
 */
#include "generated_model.h"

#include <cstdio>

namespace bench {

std::string generatedModel(int elements, Names names, bool longTexts) {
  std::string s = R"({"format": "lumora-model", "name": "Generated", "objects": [)";
  // An estimate of about 900 bytes per element, e.g. 10,000 elements reserve 9,000,000 bytes; the
  // string still grows if the elements come out longer.
  s.reserve(static_cast<std::size_t>(elements) * 900);
  const char* entities[] = {"IfcWall", "IfcSlab", "IfcDoor", "IfcWindow", "IfcBeam", "IfcColumn"};
  // Each table holds nine names, indexed below by i % 9.
  const char* const local[] = {
      "\u015aciana \u017celbetowa",   "Au\u00dfenwand",         "Mur ext\u00e9rieur",
      "Dach \u0142\u0105czony",       "T\u00fcr Gro\u00dfraum", "Fen\u00eatre fa\u00e7ade",
      "Strop g\u0119sto\u017cebrowy", "W\u00e4rmed\u00e4mmung", "Cloison \u00e0 \u00e9l\u00e9ments"};
  const char* const typographic[] = {"Wall \u2018north\u2019 \u2013 level",
                                     "Au\u00dfenwand \u201eS\u00fcd\u201c",
                                     "O\u2019Brien\u2019s room",
                                     "Door \u201cmain\u201d \u2014 east",
                                     "Perete exterior \u2013 fa\u021bad\u0103",
                                     "U\u0219\u0103 interioar\u0103",
                                     "Mur d\u2019enceinte",
                                     "Slab \u2013 roof",
                                     "Stre\u0219in\u0103 \u201elemn\u201d"};
  const char* const scripts[] = {
      "\u015aciana \u017celbetowa",
      "Obvodov\u00e1 st\u011bna",
      "Au\u00dfenwand",
      "\u03a4\u03bf\u03af\u03c7\u03bf\u03c2 \u03b5\u03be\u03c9\u03c4\u03b5\u03c1\u03b9\u03ba\u03cc\u03c2",
      "\u0421\u0442\u0435\u043d\u0430 \u043d\u0430\u0440\u0443\u0436\u043d\u0430\u044f",
      "\u03a0\u03bb\u03ac\u03ba\u03b1 \u03bf\u03c1\u03bf\u03c6\u03ae\u03c2",
      "\u041f\u0435\u0440\u0435\u043a\u0440\u044b\u0442\u0438\u0435 \u044d\u0442\u0430\u0436\u0430",
      "\u0414\u0432\u0435\u0440\u044c \u0432\u0445\u043e\u0434\u043d\u0430\u044f",
      "St\u0159\u00ed\u0161ka"};
  // With Names::English this pointer is never read, because the name argument below uses "Element"
  // then; scripts is the fallback for Names::Scripts.
  const char* const* const named = names == Names::Local         ? local
                                   : names == Names::Typographic ? typographic
                                                                 : scripts;
  // The long texts: five materials, and 500 types sharing a beginning.
  const char* const materials[] = {
      "Cast-in-place reinforced concrete C30/37", "Calcium silicate masonry, thin-bed mortar",
      "Cross-laminated timber panel, five layers", "Mineral wool insulation between studs",
      "Gypsum plasterboard on steel stud frame"};
  // extra starts empty and is only written when longTexts, so otherwise the %s after
  // ThermalTransmittance inserts nothing; buf must hold one whole element object, extra included,
  // since snprintf cuts off anything longer.
  char buf[1536], extra[640] = "", load[48];
  for (int i = 0; i < elements; ++i) {
    if (longTexts) {
      // A load class: a number but on one element in ten, "n/a" or "-" there.
      if (i % 10 == 4)
        std::snprintf(load, sizeof load, R"("type": "text", "value": "%s")", i % 20 == 4 ? "n/a" : "-");
      else
        std::snprintf(load, sizeof load, R"("type": "real", "value": %.2f)", 0.5 + (i * 37 % 2000) * 0.25);
      std::snprintf(
          extra, sizeof extra,
          R"(, {"name": "MaterialText", "type": "text", "value": "%s"},)"
          R"({"name": "Assembly", "type": "text", "value": "Precast hollow-core slab, span class %03d"},)"
          R"({"name": "LoadClass", %s},)"
          R"({"name": "SerialCode", "type": "text", "value": )"
          R"("Prefabricated element of the northern facade, delivery batch A, serial %06d"})",
          materials[i % 5], (i * 7) % 500, load, (i * 7919) % elements);
    }
    // Every element but the first gets a leading comma; the id is i + 10, the name carries i after
    // it, and the Render layer is added only when i % 4 is nonzero, so elements 0, 4, 8 have two
    // layers and the rest three.
    std::snprintf(
        buf, sizeof buf,
        R"(%s{"id": %d, "entity": "%s", "name": "%s %d", "propertySets": [)"
        R"({"name": "Pset_Common", "properties": [{"name": "Reference", "type": "text", "value": "R-%d"},)"
        R"({"name": "IsExternal", "type": "boolean", "value": %s}, {"name": "FireRating", "type": "text", "value": "REI %d"},)"
        R"({"name": "ThermalTransmittance", "type": "real", "value": %.3f}%s]},)"
        R"({"name": "Qto_Base", "properties": [{"name": "Width", "type": "real", "value": %.2f},)"
        R"({"name": "Height", "type": "real", "value": 2.8}, {"name": "NetVolume", "type": "real", "value": %.4f},)"
        R"({"name": "Count", "type": "integer", "value": %d}]}],)"
        R"("materials": [{"name": "Material %d", "thickness": %.3f}, {"name": "Insulation", "thickness": 0.12}%s]})",
        i ? "," : "", i + 10, entities[i % 6], names == Names::English ? "Element" : named[i % 9], i, i % 500,
        i % 3 ? "true" : "false", 30 * (i % 5), 0.1 + (i % 40) * 0.01, extra, 0.1 + (i % 30) * 0.05,
        (i % 1000) * 0.0137, i % 17, i % 25, 0.01 * (i % 9 + 1),
        i % 4 ? R"(, {"name": "Render", "thickness": 0.015})" : "");
    s += buf;
  }
  // The closing "]}" ends the objects array and the top-level object opened in the header.
  return s + "]}";
}

}  // namespace bench
