// Model files: JSON with objects, property sets, materials, classifications and collections.
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include <winsim.h>

#include "json.h"
#include "lumora_model.h"

namespace lumora {

// Looks the id up in index_, which maps an object id to its position in objects, and answers null
// for an unknown id. The map is only as current as the last reindex, so after objects is added to
// or reordered the positions it holds are stale until reindex runs again.
const Object* Model::find(ObjectId id) const {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &objects[it->second];
}

// The non-const twin of the lookup above; it uses the same index_ and has the same need for a
// current reindex.
Object* Model::find(ObjectId id) {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &objects[it->second];
}

// Scans the classifications in order and answers the first with this handle, or null when none has
// it. Handles come from parse's single counter, so no reference handle can match here.
const ClassificationEntry* Model::classification(int handle) const {
  for (const auto& c : classifications)
    if (c.handle == handle) return &c;
  return nullptr;
}

// Same linear scan over references. A handle that belongs to a classification answers null here.
const ReferenceEntry* Model::reference(int handle) const {
  for (const auto& r : references)
    if (r.handle == handle) return &r;
  return nullptr;
}

// Compares names exactly and answers every matching id in file order; an unmatched name gives an
// empty vector.
std::vector<ObjectId> Model::byName(const std::u16string& name) const {
  std::vector<ObjectId> ids;
  for (const auto& o : objects)
    if (o.name == name) ids.push_back(o.id);
  return ids;
}

// The static empty vector lets an unknown parent answer a reference that outlives the call.
// Children are listed in the order of objects, and top-level objects are found under their parent
// value, kWholeModelId.
const std::vector<ObjectId>& Model::childrenOf(ObjectId parent) const {
  static const std::vector<ObjectId> none;
  auto it = children_.find(parent);
  return it == children_.end() ? none : it->second;
}

// Rebuilds both maps from scratch out of objects. Duplicate ids would leave index_ pointing at the
// last one; parse rejects duplicates before it calls this.
void Model::reindex() {
  index_.clear();
  children_.clear();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    index_[objects[i].id] = i;
    children_[objects[i].parent].push_back(objects[i].id);
  }
}

namespace {

using JsonValue = json::Value;
using W = std::u16string;

// UTF-8 from the JSON to the UTF-16 the model stores.
W wideText(const std::string& s) { return winsim::utf8ToUtf16(s); }

// Optional text member.
W text(const JsonValue& obj, const char* key) {
  // An absent member and a JSON null both give an empty text, so "name": null reads the same as no
  // name.
  const JsonValue* v = obj.find(key);
  if (!v || v->isNull()) return W();
  return wideText(v->str(key));
}

lumora::Value textValue(const W& s) {
  lumora::Value v;
  v.type = lumora::Value::Text;
  v.text = s;
  return v;
}

// Rejects any member whose name is not in keys and cites that member's own line, so a misspelt key
// fails instead of being ignored.
void onlyKeys(const JsonValue& obj, const char* what, std::initializer_list<const char*> keys) {
  for (const auto& m : obj.members(what)) {
    bool known = false;
    for (const char* k : keys) known = known || m.first == k;
    if (!known) throw json::Error(m.second.line(), std::string(what) + ": unknown member \"" + m.first + "\"");
  }
}

// The error cites the enclosing object's line, because the member itself does not exist.
const JsonValue& required(const JsonValue& obj, const char* key, const std::string& what) {
  const JsonValue* v = obj.find(key);
  if (!v) throw json::Error(obj.line(), what + ": \"" + key + "\" is missing");
  return *v;
}

// Accepts exactly '#' and six hex digits in either case; this check ensures stoul cannot throw.
// For example "#FF8000" gives 0xFF8000 (16744448), with the first pair in the high byte.
std::uint32_t colour(const JsonValue& v) {
  const std::string& s = v.str("color");
  if (s.size() != 7 || s[0] != '#' || s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    throw json::Error(v.line(), "color must be written #rrggbb, not \"" + s + "\"");
  return static_cast<std::uint32_t>(std::stoul(s.substr(1), nullptr, 16));
}

// Accepts only an array of exactly three numbers, e.g. [0, 0, 3]; a two- or four-element array
// throws, citing the array's line.
void readVector(const JsonValue& v, const char* what, double out[3]) {
  const auto& a = v.array(what);
  if (a.size() != 3) throw json::Error(v.line(), std::string(what) + " must hold three numbers");
  for (int i = 0; i < 3; ++i) out[i] = a[i].number(what);
}

// The type defaults to "text" when absent. Type "none" allows only an absent or null value. Every
// other type requires "value". A unit may follow any type, none included.
lumora::Value propertyValue(const JsonValue& p, const std::string& what) {
  lumora::Value out;
  std::string type = "text";
  if (const JsonValue* t = p.find("type")) type = t->str("type");
  const JsonValue* v = p.find("value");
  if (type == "none") {
    out.type = lumora::Value::None;
    if (v && !v->isNull()) throw json::Error(v->line(), what + ": a property of type none has no value");
  } else {
    if (!v) throw json::Error(p.line(), what + ": \"value\" is missing");
    if (type == "text") {
      out.type = lumora::Value::Text;
      out.text = wideText(v->str("value"));
    } else if (type == "real") {
      out.type = lumora::Value::Real;
      out.number = v->number("value");
    } else if (type == "integer") {
      out.type = lumora::Value::Integer;
      // An integer value must be whole and lie in [-2^63, 2^63). For example 3.5 fails, 2^63
      // (9223372036854775808) fails, and -2^63 passes. The accepted value is kept in the double
      // number.
      double n = v->number("value");
      if (n != std::trunc(n)) throw json::Error(v->line(), what + ": an integer value must be a whole number");
      if (n >= 9223372036854775808.0 || n < -9223372036854775808.0)
        throw json::Error(v->line(), what + ": an integer value must lie within 64 bits");
      out.number = n;
    } else if (type == "boolean") {
      out.type = lumora::Value::Boolean;
      out.number = v->boolean("value") ? 1 : 0;
    } else {
      // This branch is reached only when "type" is present, because the default "text" is handled
      // above, so the find cannot answer null here.
      throw json::Error(p.find("type")->line(),
                        what + ": type must be text, real, integer, boolean or none, not \"" + type + "\"");
    }
  }
  if (const JsonValue* u = p.find("unit"); u && !u->isNull()) {
    out.hasUnit = true;
    out.unit = u->str("unit");
  }
  return out;
}

// An absent key adds nothing. The ids set is shared with the objects and all four collection
// kinds, so a collection id must exceed kWholeModelId and differ from every object id and every
// earlier collection id. Members are checked later in parse, once all four kinds are read.
void readCollections(const JsonValue& root, const char* key, std::vector<Collection>& out, std::set<ObjectId>& ids) {
  const JsonValue* list = root.find(key);
  if (!list) return;
  for (const auto& c : list->array(key)) {
    std::string what = std::string(key) + " entry";
    onlyKeys(c, what.c_str(), {"id", "name", "description", "objectType", "objects"});
    Collection col;
    col.id = required(c, "id", what).unsignedInt("id");
    if (col.id <= kWholeModelId || !ids.insert(col.id).second)
      throw json::Error(c.line(), what + ": id " + std::to_string(col.id) + " is taken or reserved");
    col.name = text(c, "name");
    col.description = text(c, "description");
    col.objectType = text(c, "objectType");
    if (const JsonValue* m = c.find("objects"))
      for (const auto& id : m->array("objects")) col.members.push_back(id.unsignedInt("object id"));
    out.push_back(std::move(col));
  }
}

Model parse(const JsonValue& root) {
  Model model;
  onlyKeys(root, "the model", {"format", "name", "classifications", "objects", "layers", "systems", "groups", "zones"});
  // "format" is optional, but when present it must be exactly "lumora-model".
  if (const JsonValue* f = root.find("format"); f && f->str("format") != "lumora-model")
    throw json::Error(f->line(), "format must be \"lumora-model\"");
  model.name = text(root, "name");

  // One counter numbers both classifications and references, so handles are unique across the two.
  // For example, a classification with two references followed by another classification gets 1,
  // then 2 and 3, then 4.
  int nextHandle = 1;
  // Reference keys are unique across all classifications, not only within one, and are what
  // objects' classificationReferences name.
  std::map<std::string, int> refByKey;
  if (const JsonValue* cl = root.find("classifications")) {
    for (const auto& c : cl->array("classifications")) {
      onlyKeys(c, "classification", {"id", "name", "edition", "source", "references"});
      ClassificationEntry e;
      e.handle = nextHandle++;
      e.key = required(c, "id", "classification").str("id");
      e.name = text(c, "name");
      e.edition = text(c, "edition");
      e.source = text(c, "source");
      model.classifications.push_back(e);
      if (const JsonValue* refs = c.find("references")) {
        for (const auto& r : refs->array("references")) {
          onlyKeys(r, "classification reference", {"id", "identification", "name", "location", "parent"});
          ReferenceEntry re;
          re.handle = nextHandle++;
          re.classification = e.handle;
          re.key = required(r, "id", "classification reference").str("id");
          if (!refByKey.emplace(re.key, re.handle).second)
            throw json::Error(r.line(), "classification reference \"" + re.key + "\" is declared twice");
          re.identification = text(r, "identification");
          re.name = text(r, "name");
          re.location = text(r, "location");
          // A reference without a parent hangs under its classification's handle. A named parent
          // must be a reference declared earlier in any classification, which also keeps
          // references free of loops.
          re.parent = e.handle;
          if (const JsonValue* p = r.find("parent"); p && !p->isNull()) {
            auto it = refByKey.find(p->str("parent"));
            if (it == refByKey.end())
              throw json::Error(p->line(), "parent \"" + p->str("parent") + "\" is not a reference declared before \"" + re.key + "\"");
            re.parent = it->second;
          }
          model.references.push_back(re);
        }
      }
    }
  }

  std::set<ObjectId> ids;
  const JsonValue& objs = required(root, "objects", "the model");
  for (const auto& o : objs.array("objects")) {
    onlyKeys(o, "object", {"id", "parent", "kind", "entity", "name", "description", "guid", "link", "propertySets",
                           "materials", "classificationReferences", "volume", "box", "geometry", "color", "visible"});
    Object ob;
    ob.line = o.line();
    ob.id = required(o, "id", "object").unsignedInt("id");
    std::string what = "object " + std::to_string(ob.id);
    // Ids up to kWholeModelId are refused because the viewer addresses the whole model with that
    // id.
    if (ob.id <= kWholeModelId)
      throw json::Error(o.line(), what + ": ids 0 and 1 are the viewer's (1 is the whole model)");
    if (!ids.insert(ob.id).second) throw json::Error(o.line(), what + ": id is used twice");
    // An implicit parent is reported at the object's own line; an explicit one at its "parent"
    // member.
    ob.parentLine = o.line();
    if (const JsonValue* p = o.find("parent"); p && !p->isNull()) {
      ob.parent = p->unsignedInt("parent");
      ob.parentLine = p->line();
    }
    // "element" keeps the Object's default kind; only "file" changes it, to 1.
    if (const JsonValue* k = o.find("kind")) {
      const std::string& kind = k->str("kind");
      if (kind == "file") ob.kind = 1;
      else if (kind != "element") throw json::Error(k->line(), what + ": kind must be \"element\" or \"file\"");
    }
    ob.entity = winsim::utf16ToAnsi(text(o, "entity"));
    ob.name = text(o, "name");
    ob.description = text(o, "description");
    ob.guid = text(o, "guid");
    // Without "link" the link id is the guid. "link": null gives an empty link id, not the guid.
    ob.linkId = o.find("link") ? text(o, "link") : ob.guid;
    // The viewer's own set of every object comes first.
    ob.propertySets.push_back(PropertySet{u" Element Specific",
                                          {Property{u"IfcEntity", textValue(winsim::ansiToUtf16(ob.entity)), {}},
                                           Property{u"Name", textValue(ob.name), {}},
                                           Property{u"Description", textValue(ob.description), {}},
                                           Property{u"GUID", textValue(ob.guid), {}}},
                                          {}});
    // Sets from the file follow the built-in " Element Specific" set, so that set stays first in
    // every object.
    if (const JsonValue* ps = o.find("propertySets")) {
      for (const auto& s : ps->array("propertySets")) {
        onlyKeys(s, "property set", {"name", "properties"});
        PropertySet set;
        set.name = wideText(required(s, "name", what + ": property set").str("name"));
        std::string swhat = what + ": set \"" + winsim::utf16ToUtf8(set.name) + "\"";
        if (const JsonValue* props = s.find("properties")) {
          for (const auto& p : props->array("properties")) {
            onlyKeys(p, "property", {"name", "type", "value", "unit"});
            Property prop;
            prop.name = wideText(required(p, "name", swhat).str("name"));
            prop.value = propertyValue(p, swhat + ": property \"" + winsim::utf16ToUtf8(prop.name) + "\"");
            set.properties.push_back(std::move(prop));
          }
        }
        ob.propertySets.push_back(std::move(set));
      }
    }
    if (const JsonValue* ms = o.find("materials")) {
      for (const auto& m : ms->array("materials")) {
        onlyKeys(m, "material", {"name", "category", "thickness"});
        MaterialLayer layer;
        layer.name = wideText(required(m, "name", what + ": material").str("name"));
        layer.category = text(m, "category");
        if (const JsonValue* t = m.find("thickness")) layer.thickness = t->number("thickness");
        ob.materials.push_back(std::move(layer));
      }
    }
    // Each entry is a reference key string. Classifications are parsed before objects so that
    // every key is already in refByKey.
    if (const JsonValue* cr = o.find("classificationReferences")) {
      for (const auto& r : cr->array("classificationReferences")) {
        auto it = refByKey.find(r.str("classification reference"));
        if (it == refByKey.end())
          throw json::Error(r.line(), what + ": unknown classification reference \"" + r.str("reference") + "\"");
        ob.references.push_back(it->second);
      }
    }
    // Each min coordinate must not exceed its max coordinate. For example min [0,0,0] with max
    // [1,-1,1] fails on the second axis.
    if (const JsonValue* b = o.find("box")) {
      onlyKeys(*b, "box", {"min", "max"});
      readVector(required(*b, "min", what + ": box"), "box min", ob.box.min);
      readVector(required(*b, "max", what + ": box"), "box max", ob.box.max);
      for (int i = 0; i < 3; ++i)
        if (ob.box.min[i] > ob.box.max[i]) throw json::Error(b->line(), what + ": box min lies above max");
      ob.hasBox = true;
    }
    if (const JsonValue* v = o.find("volume")) {
      ob.volume = v->number("volume");
      if (ob.volume < 0) throw json::Error(v->line(), what + ": volume must not be negative");
    }
    // Geometry is assumed when a box or volume is given; an explicit "geometry" boolean overrides
    // this either way.
    ob.hasGeometry = ob.hasBox || o.find("volume");
    if (const JsonValue* g = o.find("geometry")) ob.hasGeometry = g->boolean("geometry");
    if (const JsonValue* c = o.find("color")) ob.color = colour(*c);
    if (const JsonValue* v = o.find("visible")) ob.visible = v->boolean("visible");
    model.objects.push_back(std::move(ob));
  }
  // Runs after every object is read, so a parent may appear later in the file than its child.
  for (const auto& ob : model.objects)
    if (ob.parent != kWholeModelId && !ids.count(ob.parent))
      throw json::Error(ob.parentLine, "object " + std::to_string(ob.id) + ": parent " + std::to_string(ob.parent) +
                                     " is not an object of the model");
  // No object may be its own ancestor.
  model.reindex();
  // Walks up from each object until it reaches the whole model. The parent check above guarantees
  // find never answers null here. For 5→6→5, starting at 5 the walk reaches 5 again and throws.
  // The step bound stops objects that lead into a loop without lying on it.
  for (const auto& ob : model.objects) {
    ObjectId p = ob.parent;
    for (std::size_t steps = 0; p != kWholeModelId; ++steps) {
      if (p == ob.id || steps > model.objects.size())
        throw json::Error(ob.line, "object " + std::to_string(ob.id) + ": its parents form a loop");
      p = model.find(p)->parent;
    }
  }
  // The copy keeps the object ids apart from the collection ids, because member checks below must
  // see objects only.
  std::set<ObjectId> collectionIds = ids;
  readCollections(root, "layers", model.layers, collectionIds);
  readCollections(root, "systems", model.systems, collectionIds);
  readCollections(root, "groups", model.groups, collectionIds);
  readCollections(root, "zones", model.zones, collectionIds);
  // Members must be object ids, so a collection cannot contain another collection. This error has
  // no line, so parseModel prefixes only the file name.
  for (auto* list : {&model.layers, &model.systems, &model.groups, &model.zones})
    for (const auto& c : *list)
      for (ObjectId m : c.members)
        if (!ids.count(m))
          throw Error("collection \"" + winsim::utf16ToUtf8(c.name) + "\" names object " + std::to_string(m) +
                      ", which the model does not have");
  return model;
}

}  // namespace

// Strips a leading UTF-8 byte-order mark before parsing. JSON errors become "file:line: message"
// and model errors become "file: message"; other exceptions pass through unchanged.
Model parseModel(const std::string& text, const std::string& fileName) {
  try {
    // Files written by Windows programs often start with a UTF-8 byte-order mark.
    const bool bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    Model m = parse(json::Value::parse(bom ? text.substr(3) : text));
    return m;
  } catch (const json::Error& e) {
    throw Error(fileName + ":" + std::to_string(e.line()) + ": " + e.what());
  } catch (const Error& e) {
    throw Error(fileName + ": " + e.what());
  }
}

// Reads the whole file as bytes and parses it with the path as the file name in messages; hostPath
// is set only on a model that parsed.
Model loadModelFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) throw Error(hostPath + ": cannot open the model file");
  std::ostringstream ss;
  ss << in.rdbuf();
  Model m = parseModel(ss.str(), hostPath);
  m.hostPath = hostPath;
  return m;
}

}  // namespace lumora
