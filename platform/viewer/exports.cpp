// The viewer functions that plug-ins bind by name. Each takes the plug-in id first, logs the call
// with its arguments and its answer, and never lets an exception out: a failure inside is noted
// as a problem and answered with zero.
//
// Types: ids are unsigned 64-bit, counts and indexes 32-bit, flags passed in are one byte. Flags
// answered are 32-bit 0 or 1, which a caller may read as a byte. Lists answer the full count
// when asked without a buffer, and otherwise fill at most the capacity and answer how many
// records they filled.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <winsim.h>

#include "lumora_exports.h"
#include "lumora_sim.h"

using lumora::Call;
using lumora::ObjectId;
using lumora::Viewer;

namespace {

Viewer& V() { return lumora::viewer(); }

// Renders a UTF-16 argument for the log as quoted UTF-8, or as the word null. Past 100 UTF-8 bytes
// it keeps 97 and adds "...", so the quoted text is at most 100 bytes, e.g. a 250-byte path logs
// as its first 97 bytes plus "...".
std::string quoted(const WCHAR* s) {
  if (!s) return "null";
  std::string u = winsim::utf16ToUtf8(s);
  if (u.size() > 100) u = u.substr(0, 97) + "...";
  return "\"" + u + "\"";
}

// An ANSI argument goes through UTF-16 to UTF-8 for the log and, unlike quoted, is never
// shortened.
std::string quoted8(const char* s) {
  if (!s) return "null";
  return "\"" + winsim::utf16ToUtf8(winsim::ansiToUtf16(s)) + "\"";
}

// Fifteen significant digits keep logged numbers short yet exact enough, e.g. 0.1 logs as "0.1"
// and 1.0/3 as "0.333333333333333".
std::string number(double d) {
  char b[40];
  std::snprintf(b, sizeof b, "%.15g", d);
  return b;
}

std::string vector3(const lumora::Vector3d& v) { return "(" + number(v.x) + " " + number(v.y) + " " + number(v.z) + ")"; }

// One log entry, written when the call returns.
class Log {
 public:
  Log(const char* name, INT pid) {
    c_.name = name;
    c_.pluginId = pid;
  }
  // The destructor swallows any exception from logging, since an exception leaving a destructor
  // here would reach the plug-in or end the process.
  ~Log() {
    try {
      V().log(std::move(c_));
    } catch (...) {
    }
  }
  // Arguments build up as "k=v, k=v" in the order the calls chain, and each setter returns the log
  // so calls can be chained.
  Log& arg(const char* k, const std::string& v) {
    if (!c_.args.empty()) c_.args += ", ";
    c_.args += k;
    c_.args += '=';
    c_.args += v;
    return *this;
  }
  Log& i(const char* k, long long v) { return arg(k, std::to_string(v)); }
  Log& u(const char* k, unsigned long long v) { return arg(k, std::to_string(v)); }
  Log& d(const char* k, double v) { return arg(k, number(v)); }
  Log& w(const char* k, const WCHAR* s) { return arg(k, quoted(s)); }
  Log& a(const char* k, const char* s) { return arg(k, quoted8(s)); }
  // Buffers and callbacks are logged only as present or absent, never by address or content.
  Log& p(const char* k, const void* ptr) { return arg(k, ptr ? "buf" : "null"); }
  Log& f(const char* k, const void* fn) { return arg(k, fn ? "fn" : "null"); }
  // Colours log as eight hex digits, e.g. 255 becomes "0x000000FF".
  Log& hex(const char* k, unsigned v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return arg(k, b);
  }
  // Each ret variant records its answer as text and passes the same value back, so an export can
  // log and return in one expression.
  INT ret(INT v) {
    c_.result = std::to_string(v);
    return v;
  }
  ULONGLONG retId(ULONGLONG v) {
    c_.result = std::to_string(v);
    return v;
  }
  LONGLONG ret64(LONGLONG v) {
    c_.result = std::to_string(v);
    return v;
  }
  double retD(double v) {
    c_.result = number(v);
    return v;
  }
  const WCHAR* retW(const WCHAR* v) {
    c_.result = quoted(v);
    return v;
  }
  // Sets free text as the logged result, for exports that answer through an out-record rather than
  // a return value.
  void note(const std::string& s) { c_.result = s; }

 private:
  Call c_;
};

// Runs f and answers its result. On any exception it reports a problem naming the export, with the
// exception's message when it is a std::exception, and answers zero instead, so nothing is thrown
// back across the plug-in boundary.
template <typename R, typename F>
R guard(const char* name, R zero, F&& f) {
  try {
    return f();
  } catch (const std::exception& e) {
    V().problem(std::string(name) + " failed: " + e.what());
  } catch (...) {
    V().problem(std::string(name) + " failed");
  }
  return zero;
}

// The same guard for work with no answer: a dummy 0 lets it reuse guard.
template <typename F>
void guardV(const char* name, F&& f) {
  guard<int>(name, 0, [&] {
    f();
    return 0;
  });
}

// A list answer: the count without a buffer, else at most the capacity, records zeroed first.
template <typename Rec, typename Fill>
INT fillList(std::size_t n, Rec* out, INT capacity, Fill fill) {
  if (!out) return static_cast<INT>(n);
  std::size_t k = std::min<std::size_t>(n, capacity > 0 ? static_cast<std::size_t>(capacity) : 0);
  for (std::size_t i = 0; i < k; ++i) {
    std::memset(static_cast<void*>(&out[i]), 0, sizeof(Rec));
    fill(out[i], i);
  }
  return static_cast<INT>(k);
}

// Plain id lists use fillList with one id per record.
INT fillIds(const std::vector<ObjectId>& ids, ULONGLONG* out, INT capacity) {
  return fillList(ids.size(), out, capacity, [&](ULONGLONG& r, std::size_t i) { r = ids[i]; });
}

// Answers null when no model is loaded or the id is not found, so callers need only one null
// check.
const lumora::Object* object(ObjectId id) { return V().hasModel() ? V().model().find(id) : nullptr; }

const WCHAR* mtext(const std::u16string& s) { return V().modelText(s); }
const WCHAR* mtext(const std::u16string& s, const lumora::HandedText& h) { return V().modelText(s, h); }

// A unit is converted from UTF-8 through UTF-16 to ANSI text; a value without a unit answers null.
const char* munit(const lumora::Value& v) {
  return v.hasUnit ? V().modelText8(winsim::utf16ToAnsi(winsim::utf8ToUtf16(v.unit))) : nullptr;
}

// Clears the record, then fills it for either the whole-model id or one object. The whole model
// gets the model's name with empty description and entity, and its kind and guid stay zero. An
// unknown id, or the whole-model id with no model loaded, leaves the record all zero.
template <typename Info>
void fillInfo(Info& r, ObjectId id) {
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  if (id == lumora::kWholeModelId && V().hasModel()) {
    r.name = mtext(V().model().name);
    r.description = mtext(u"");
    r.entity = V().modelText8("");
    return;
  }
  const lumora::Object* o = object(id);
  if (!o) return;
  r.kind = o->kind;
  r.name = mtext(o->name);
  r.description = mtext(o->description);
  r.entity = V().modelText8(o->entity);
  r.guid = mtext(o->guid);
}

// Handles are narrowed or widened to pointer size so they fit the record's UINT_PTR fields.
void fillReference(lumora::ClassificationReference& r, const lumora::ReferenceEntry& e) {
  r.handle = static_cast<UINT_PTR>(e.handle);
  r.parent = static_cast<UINT_PTR>(e.parent);
  r.identification = mtext(e.identification);
  r.name = mtext(e.name);
  r.location = mtext(e.location);
}

void fillClassification(lumora::Classification& r, const lumora::ClassificationEntry& e) {
  r.handle = static_cast<UINT_PTR>(e.handle);
  r.edition = mtext(e.edition);
  r.source = mtext(e.source);
  r.name = mtext(e.name);
}

// Ids of every model object in model order, or empty when no model is loaded.
std::vector<ObjectId> allIds() {
  std::vector<ObjectId> ids;
  if (V().hasModel())
    for (const auto& o : V().model().objects) ids.push_back(o.id);
  return ids;
}

// Describes a plug-in's property value for the log. Type 0 is logged as text, any other type as a
// number, and the unit only when present.
template <typename V>
std::string valueText(const V* v) {
  if (!v) return "null";
  std::string s = "{name=" + quoted(v->name) + " type=" + std::to_string(v->type);
  if (v->type == 0) s += " text=" + quoted(v->text);
  else s += " number=" + number(v->number);
  if (v->unit) s += " unit=" + quoted8(v->unit);
  return s + "}";
}

// Maps a list number to a model collection: 0 layers, 1 systems, 2 groups, any other number zones.
// Without a model it answers null.
const std::vector<lumora::Collection>* collections(int which) {
  if (!V().hasModel()) return nullptr;
  const auto& m = V().model();
  switch (which) {
    case 0: return &m.layers;
    case 1: return &m.systems;
    case 2: return &m.groups;
    default: return &m.zones;
  }
}

// Without a model this answers 0 even when no buffer is given. Only record types the size of
// GroupRecord receive objectType.
template <typename Rec>
INT listCollections(int which, Rec* out, INT capacity) {
  const auto* list = collections(which);
  if (!list) return 0;
  return fillList(list->size(), out, capacity, [&](Rec& r, std::size_t i) {
    const auto& c = (*list)[i];
    r.id = c.id;
    r.name = mtext(c.name);
    r.description = mtext(c.description);
    if constexpr (sizeof(Rec) == sizeof(lumora::GroupRecord)) r.objectType = mtext(c.objectType);
  });
}

// Uses the first collection whose id matches item. An unknown item, or no model, answers 0.
INT collectionMembers(int which, ULONGLONG item, ULONGLONG* out, INT capacity) {
  const auto* list = collections(which);
  if (!list) return 0;
  for (const auto& c : *list)
    if (c.id == item) return fillIds(c.members, out, capacity);
  return 0;
}

// Each on_* export funnels here; the log records only whether a callback was given.
void registerEvent(const char* name, lumora::Event e, INT pid, void* callback) {
  Log l(name, pid);
  l.f("callback", callback);
  guardV(name, [&] { V().registerEvent(pid, e, callback); });
}

}  // namespace

#define VIEWER_API extern "C" DLLEXPORT

// --- object sets and ids ---

VIEWER_API ULONGLONG WINAPI get_all_objects_id(INT pid) {
  Log l("get_all_objects_id", pid);
  return l.retId(V().hasModel() ? lumora::kWholeModelId : 0);
}

VIEWER_API ULONGLONG WINAPI get_selected_id(INT pid) {
  Log l("get_selected_id", pid);
  return l.retId(V().selectionNodeId());
}

// Builds one id-list export. The source expression is evaluated inside guard, so an exception
// while gathering ids is caught and answered with 0.
#define ID_LIST(fn, source)                                                   \
  VIEWER_API INT WINAPI fn(INT pid, ULONGLONG* ids, INT capacity) {           \
    Log l(#fn, pid);                                                          \
    l.p("ids", ids).i("capacity", capacity);                                  \
    return l.ret(guard<INT>(#fn, 0, [&] { return fillIds(source, ids, capacity); })); \
  }

ID_LIST(get_all_objects, allIds())
ID_LIST(get_selected, V().selected())
ID_LIST(get_visible, V().visible())
ID_LIST(get_active, V().active())
ID_LIST(get_measure_objects, V().measureObjects())

VIEWER_API INT WINAPI get_childs(INT pid, ULONGLONG parent, ULONGLONG* ids, INT capacity) {
  Log l("get_childs", pid);
  l.u("parent", parent).p("ids", ids).i("capacity", capacity);
  return l.ret(guard<INT>("get_childs", 0, [&] {
    // An empty list for the conditional to fall back on when there is no model.
    static const std::vector<ObjectId> none;
    return fillIds(V().hasModel() ? V().model().childrenOf(parent) : none, ids, capacity);
  }));
}

VIEWER_API ULONGLONG WINAPI get_current_product(INT pid) {
  Log l("get_current_product", pid);
  return l.retId(V().current());
}

// --- object data ---

VIEWER_API void WINAPI get_object_info(INT pid, const ULONGLONG* ids, lumora::ObjectInfo* out, INT count) {
  Log l("get_object_info", pid);
  l.p("ids", ids).p("records", out).i("count", count);
  // Null arrays or a non-positive count do nothing, and the call is still logged.
  if (!ids || !out || count <= 0) return;
  guardV("get_object_info", [&] {
    for (INT i = 0; i < count; ++i) fillInfo(out[i], ids[i]);
  });
}

// The same as get_object_info, adding linkId for ids that name a real object. The whole-model id
// gets no linkId.
VIEWER_API void WINAPI get_object_info2(INT pid, const ULONGLONG* ids, lumora::ObjectInfo2* out, INT count) {
  Log l("get_object_info2", pid);
  l.p("ids", ids).p("records", out).i("count", count);
  if (!ids || !out || count <= 0) return;
  guardV("get_object_info2", [&] {
    for (INT i = 0; i < count; ++i) {
      fillInfo(out[i], ids[i]);
      if (const lumora::Object* o = object(ids[i])) out[i].linkId = mtext(o->linkId);
    }
  });
}

// Flattens an object's property sets into one list: each set is a record of kind 1 with valueType
// -1, followed by its properties as kind 0. Sets A(p1, p2) and B(q) give five records: A, p1, p2,
// B, q. The zero argument is only logged.
VIEWER_API INT WINAPI get_object_properties(INT pid, ULONGLONG id, INT zero, lumora::PropertySetData* out,
                                            INT capacity) {
  Log l("get_object_properties", pid);
  l.u("id", id).i("zero", zero).p("records", out).i("capacity", capacity);
  return l.ret(guard<INT>("get_object_properties", 0, [&] {
    const lumora::Object* o = object(id);
    if (!o) return 0;
    struct Item {
      const lumora::PropertySet* set;
      const lumora::Property* prop;
    };
    std::vector<Item> items;
    for (const auto& s : o->propertySets) {
      items.push_back({&s, nullptr});
      for (const auto& p : s.properties) items.push_back({&s, &p});
    }
    return fillList(items.size(), out, capacity, [&](lumora::PropertySetData& r, std::size_t i) {
      const Item& it = items[i];
      if (!it.prop) {
        r.kind = 1;
        r.name = mtext(it.set->name, it.set->handedName);
        r.valueType = -1;
        return;
      }
      r.kind = 0;
      r.name = mtext(it.prop->name, it.prop->handedName);
      r.valueType = it.prop->value.type;
      // Text is filled only for text values. The number is copied for every property, and unit
      // stays null when the value has none.
      if (it.prop->value.type == lumora::Value::Text) r.text = mtext(it.prop->value.text, it.prop->value.handedText);
      r.number = it.prop->value.number;
      r.unit = munit(it.prop->value);
    });
  }));
}

// One record per material of the object: name, category and thickness. An unknown object answers
// 0.
VIEWER_API INT WINAPI get_object_materials3(INT pid, ULONGLONG id, lumora::Material3* out, INT capacity) {
  Log l("get_object_materials3", pid);
  l.u("id", id).p("records", out).i("capacity", capacity);
  return l.ret(guard<INT>("get_object_materials3", 0, [&] {
    const lumora::Object* o = object(id);
    if (!o) return 0;
    return fillList(o->materials.size(), out, capacity, [&](lumora::Material3& r, std::size_t i) {
      r.name = mtext(o->materials[i].name);
      r.category = mtext(o->materials[i].category);
      r.thickness = o->materials[i].thickness;
    });
  }));
}

VIEWER_API INT WINAPI get_object_classification_references(INT pid, ULONGLONG id,
                                                           lumora::ClassificationReference* out, INT capacity) {
  Log l("get_object_classification_references", pid);
  l.u("id", id).p("records", out).i("capacity", capacity);
  return l.ret(guard<INT>("get_object_classification_references", 0, [&] {
    const lumora::Object* o = object(id);
    if (!o) return 0;
    // Each stored entry in o->references is a handle that is looked up in the model's reference
    // table.
    return fillList(o->references.size(), out, capacity, [&](lumora::ClassificationReference& r, std::size_t i) {
      fillReference(r, *V().model().reference(o->references[i]));
    });
  }));
}

VIEWER_API INT WINAPI get_classifications(INT pid, lumora::Classification* out, INT capacity) {
  Log l("get_classifications", pid);
  l.p("records", out).i("capacity", capacity);
  return l.ret(guard<INT>("get_classifications", 0, [&] {
    if (!V().hasModel()) return 0;
    const auto& list = V().model().classifications;
    return fillList(list.size(), out, capacity,
                    [&](lumora::Classification& r, std::size_t i) { fillClassification(r, list[i]); });
  }));
}

// A null or empty name lists every reference in the model. Otherwise it lists those whose
// classification has exactly that name.
VIEWER_API INT WINAPI get_classification_references(INT pid, const WCHAR* name, lumora::ClassificationReference* out,
                                                    INT capacity) {
  Log l("get_classification_references", pid);
  l.w("classification", name).p("records", out).i("capacity", capacity);
  return l.ret(guard<INT>("get_classification_references", 0, [&] {
    if (!V().hasModel()) return 0;
    const auto& m = V().model();
    std::u16string want = name ? name : u"";
    std::vector<const lumora::ReferenceEntry*> refs;
    for (const auto& r : m.references)
      if (want.empty() || m.classification(r.classification)->name == want) refs.push_back(&r);
    return fillList(refs.size(), out, capacity,
                    [&](lumora::ClassificationReference& r, std::size_t i) { fillReference(r, *refs[i]); });
  }));
}

// Answers 1 after filling the record. It answers 0 with no model, an unknown handle or a null
// record, and then the record is left untouched.
VIEWER_API BOOL WINAPI get_classification_reference_data(INT pid, INT handle, lumora::ClassificationReference* out) {
  Log l("get_classification_reference_data", pid);
  l.i("handle", handle).p("record", out);
  return l.ret(guard<INT>("get_classification_reference_data", 0, [&] {
    const lumora::ReferenceEntry* e = V().hasModel() ? V().model().reference(handle) : nullptr;
    if (!e || !out) return 0;
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    fillReference(*out, *e);
    return 1;
  }));
}

VIEWER_API BOOL WINAPI get_classification_data(INT pid, INT handle, lumora::Classification* out) {
  Log l("get_classification_data", pid);
  l.i("handle", handle).p("record", out);
  return l.ret(guard<INT>("get_classification_data", 0, [&] {
    const lumora::ClassificationEntry* e = V().hasModel() ? V().model().classification(handle) : nullptr;
    if (!e || !out) return 0;
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    fillClassification(*out, *e);
    return 1;
  }));
}

// Answers 1 only for an existing object that has geometry. Unknown ids and the whole-model id with
// no object entry answer 0.
VIEWER_API BOOL WINAPI first_geometry(INT pid, ULONGLONG id) {
  Log l("first_geometry", pid);
  l.u("id", id);
  const lumora::Object* o = object(id);
  return l.ret(o && o->hasGeometry ? 1 : 0);
}

// An unknown object answers a volume of 0.
VIEWER_API double WINAPI get_volume(INT pid, ULONGLONG id) {
  Log l("get_volume", pid);
  l.u("id", id);
  const lumora::Object* o = object(id);
  return l.retD(o ? o->volume : 0.0);
}

// Without a model the answer is null, not an empty string.
VIEWER_API const WCHAR* WINAPI get_loaded_ifc_path(INT pid) {
  Log l("get_loaded_ifc_path", pid);
  return l.retW(guard<const WCHAR*>("get_loaded_ifc_path", nullptr, [&]() -> const WCHAR* {
    return V().hasModel() ? V().sessionText(V().loadedPath()) : nullptr;
  }));
}

// --- writing element properties ---

VIEWER_API void WINAPI add_or_change_object_property(INT pid, const lumora::PropertyTarget* target,
                                                     const lumora::PropertyValue* value) {
  Log l("add_or_change_object_property", pid);
  if (target) l.u("id", target->objectId).w("set", target->setName).w("property", target->propertyName);
  else l.p("target", nullptr);
  l.arg("value", valueText(value));
  if (!target || !value) return;
  guardV("add_or_change_object_property", [&] { V().writeProperty(*target, *value); });
}

// The answer is whatever the viewer's property operation returns, or 0 when either pointer is null
// or the operation throws.
VIEWER_API INT WINAPI add_del_or_change_property(INT pid, const lumora::PropertyOperation* op,
                                                 const lumora::PropertyOperationValue* value) {
  Log l("add_del_or_change_property", pid);
  if (op) l.i("operation", op->operation).u("id", op->objectId).i("set", op->setHandle);
  else l.p("operation", nullptr);
  l.arg("value", valueText(value));
  if (!op || !value) return l.ret(0);
  return l.ret(guard<INT>("add_del_or_change_property", 0, [&] { return V().propertyOperation(*op, *value); }));
}

// Answers 1 when the viewer reports something was deleted, otherwise 0.
VIEWER_API INT WINAPI delete_object_property_or_set(INT pid, const lumora::PropertyTarget* target) {
  Log l("delete_object_property_or_set", pid);
  if (target) l.u("id", target->objectId).w("set", target->setName).w("property", target->propertyName);
  else l.p("target", nullptr);
  if (!target) return l.ret(0);
  return l.ret(guard<INT>("delete_object_property_or_set", 0, [&] { return V().deleteProperty(*target) ? 1 : 0; }));
}

// --- the 3-D view ---

VIEWER_API void WINAPI set_object_color(INT pid, ULONGLONG id, UINT color, BYTE flag) {
  Log l("set_object_color", pid);
  l.u("id", id).hex("color", color).i("flag", flag);
  guardV("set_object_color", [&] { V().setColor(id, color); });
}

// The same as set_default_color apart from the logged flag, which the viewer never sees.
VIEWER_API void WINAPI set_object_default_color(INT pid, ULONGLONG id, BYTE flag) {
  Log l("set_object_default_color", pid);
  l.u("id", id).i("flag", flag);
  guardV("set_object_default_color", [&] { V().setDefaultColor(id); });
}

VIEWER_API void WINAPI set_default_color(INT pid, ULONGLONG id) {
  Log l("set_default_color", pid);
  l.u("id", id);
  guardV("set_default_color", [&] { V().setDefaultColor(id); });
}

// Any non-zero visible shows the object, and the flag is only logged.
VIEWER_API void WINAPI set_object_visible(INT pid, ULONGLONG id, INT visible, BYTE flag) {
  Log l("set_object_visible", pid);
  l.u("id", id).i("visible", visible).i("flag", flag);
  guardV("set_object_visible", [&] { V().setVisible(id, visible != 0); });
}

namespace lumora::exports {
// The body of the exported select; it lives in a namespace so its C++ name does not clash with the
// C library's select.
void select(INT pid, ULONGLONG id, BYTE on) {
  Log l("select", pid);
  l.u("id", id).i("selected", on);
  guardV("select", [&] { V().select(id, on != 0); });
}
}  // namespace lumora::exports

// "select" is also a C library function; the viewer's own goes by that name all the same.
VIEWER_API void WINAPI lumora_select(INT pid, ULONGLONG id, BYTE on) __asm__("select");
// Forwards to the namespaced body; the exported symbol for this definition is "select".
void WINAPI lumora_select(INT pid, ULONGLONG id, BYTE on) { lumora::exports::select(pid, id, on); }

// Walks every IfcOpeningElement and clears its selection when id is one of its ancestors. Passing
// the whole-model id clears every opening.
VIEWER_API void WINAPI unselect_openings(INT pid, ULONGLONG id) {
  Log l("unselect_openings", pid);
  l.u("id", id);
  guardV("unselect_openings", [&] {
    if (!V().hasModel()) return;
    // The openings below the object (or below the whole model).
    for (const auto& o : V().model().objects) {
      if (o.entity != "IfcOpeningElement") continue;
      bool below = id == lumora::kWholeModelId;
      // The walk starts at the opening's parent and climbs until the whole-model id or an ancestor
      // that cannot be found. With opening → wall 7 → storey 3 → model, id 3 matches on the second
      // step. The opening's own id is never compared.
      for (ObjectId p = o.parent; !below && p != lumora::kWholeModelId;) {
        if (p == id) below = true;
        const lumora::Object* po = V().model().find(p);
        p = po ? po->parent : lumora::kWholeModelId;
      }
      if (below) V().select(o.id, false);
    }
  });
}

// Mode is only logged; a null list or non-positive count does nothing.
VIEWER_API void WINAPI select_many(INT pid, const ULONGLONG* ids, INT count, INT mode) {
  Log l("select_many", pid);
  l.p("ids", ids).i("count", count).i("mode", mode);
  if (!ids || count <= 0) return;
  guardV("select_many", [&] { V().selectMany(ids, count); });
}

// Only logs the call.
VIEWER_API void WINAPI apply_select_rules(INT pid) { Log l("apply_select_rules", pid); }

VIEWER_API void WINAPI invalidate(INT pid) {
  Log l("invalidate", pid);
  V().invalidate();
}

VIEWER_API void WINAPI zoom_to(INT pid, ULONGLONG id) {
  Log l("zoom_to", pid);
  l.u("id", id);
  guardV("zoom_to", [&] { V().zoomTo(id); });
}

// Copies the viewer's camera, then logs it as the result. A null record logs the call and returns
// untouched.
VIEWER_API void WINAPI get_direction_camera(INT pid, lumora::Camera* out) {
  Log l("get_direction_camera", pid);
  l.p("camera", out);
  if (!out) return;
  *out = V().camera();
  l.note("point=" + vector3(out->point) + " direction=" + vector3(out->direction) + " up=" + vector3(out->up));
}

// Only the null case logs the camera argument as null; otherwise the camera is logged by its three
// vectors and applied.
VIEWER_API void WINAPI set_direction_camera(INT pid, const lumora::Camera* camera) {
  Log l("set_direction_camera", pid);
  if (!camera) {
    l.p("camera", nullptr);
    return;
  }
  l.arg("point", vector3(camera->point)).arg("direction", vector3(camera->direction)).arg("up", vector3(camera->up));
  V().setCamera(*camera);
}

VIEWER_API void WINAPI get_view_rect(INT pid, lumora::ViewRect* out) {
  Log l("get_view_rect", pid);
  l.p("rect", out);
  if (!out) return;
  *out = V().viewRect();
  l.note(std::to_string(out->left) + " " + std::to_string(out->top) + " " + std::to_string(out->right) + " " +
         std::to_string(out->bottom));
}

// Answers 1 when the viewer accepts the command for the item, and 0 for null text, rejection or an
// exception.
VIEWER_API INT WINAPI item_command(INT pid, const WCHAR* item, const WCHAR* command) {
  Log l("item_command", pid);
  l.w("item", item).w("command", command);
  if (!item || !command) return l.ret(0);
  return l.ret(guard<INT>("item_command", 0, [&] { return V().itemCommand(item, command) ? 1 : 0; }));
}

// Fills width*height pixels of three bytes each. The caller's buffer must hold height rows of
// width*3 bytes.
VIEWER_API BOOL WINAPI render_screenshot(INT pid, INT width, INT height, BYTE* pixels) {
  Log l("render_screenshot", pid);
  l.i("width", width).i("height", height).p("pixels", pixels);
  if (!pixels || width <= 0 || height <= 0) return l.ret(0);
  return l.ret(guard<INT>("render_screenshot", 0, [&] {
    std::vector<std::uint8_t> px = V().render(width, height);
    // For width 4 a row is 12 bytes. Rendered row 0 lands in the buffer's last row, and the last
    // rendered row in its first.
    std::size_t row = static_cast<std::size_t>(width) * 3;
    for (INT y = 0; y < height; ++y)  // the buffer's rows run from the bottom up
      std::memcpy(pixels + static_cast<std::size_t>(height - 1 - y) * row, px.data() + y * row, row);
    return 1;
  }));
}

// --- measurements ---

VIEWER_API void WINAPI get_measure(INT pid, lumora::Measurement* out) {
  Log l("get_measure", pid);
  l.p("measurement", out);
  if (!out) return;
  double total = 0;
  for (const auto& m : V().measures()) total += m.value;
  *out = lumora::Measurement{V().measureKind(), static_cast<INT>(V().measures().size()), total};
  l.note("kind=" + std::to_string(out->kind) + " count=" + std::to_string(out->measureCount));
}

VIEWER_API INT WINAPI get_measure_count(INT pid) {
  Log l("get_measure_count", pid);
  return l.ret(static_cast<INT>(V().measures().size()));
}

// Answers the detail size, 24, for any valid index, even when no buffer or a smaller one is given.
// A 10-byte buffer gets the first 10 bytes. An index outside the measures answers 0 and writes
// nothing.
VIEWER_API INT WINAPI get_detailed_measure_state(INT pid, INT index, BYTE* buffer, INT size,
                                                 lumora::MeasureState* out) {
  Log l("get_detailed_measure_state", pid);
  l.i("index", index).p("buffer", buffer).i("size", size).p("measure", out);
  const auto& ms = V().measures();
  if (index < 0 || static_cast<std::size_t>(index) >= ms.size()) return l.ret(0);
  const lumora::Measure& m = ms[static_cast<std::size_t>(index)];
  // The measure's detail data: its value and both object ids.
  unsigned char data[24];
  // Layout in host byte order: the value at offset 0, the first object id at 8, the second at 16.
  std::memcpy(data, &m.value, 8);
  std::memcpy(data + 8, &m.object, 8);
  std::memcpy(data + 16, &m.second, 8);
  if (buffer && size > 0) std::memcpy(buffer, data, std::min<std::size_t>(sizeof data, static_cast<std::size_t>(size)));
  if (out) *out = lumora::MeasureState{m.value, sizeof data, m.object, m.second};
  return l.ret(static_cast<INT>(sizeof data));
}

// --- project-file entries ---

VIEWER_API BOOL WINAPI begin_read_lmf_v2(INT pid, const WCHAR* name) {
  Log l("begin_read_lmf_v2", pid);
  l.w("name", name);
  if (!name) return l.ret(0);
  return l.ret(guard<INT>("begin_read_lmf_v2", 0, [&] { return V().beginReadEntry(pid, name) ? 1 : 0; }));
}

VIEWER_API INT WINAPI get_lmf_size(INT pid) {
  Log l("get_lmf_size", pid);
  // The entry size is capped to fit an INT, e.g. 3,000,000,000 bytes answers 2147483647.
  return l.ret(static_cast<INT>(std::min<std::int64_t>(V().entrySize(), 0x7fffffff)));
}

VIEWER_API LONGLONG WINAPI read_lmf_v2(INT pid, void* buffer, LONGLONG size) {
  Log l("read_lmf_v2", pid);
  l.p("buffer", buffer).i("size", size);
  // The viewer's count passes through at full 64-bit width, unguarded.
  return l.ret64(V().readEntry(buffer, size));
}

VIEWER_API BOOL WINAPI begin_write_lmf_v2(INT pid, const WCHAR* name) {
  Log l("begin_write_lmf_v2", pid);
  l.w("name", name);
  if (!name) return l.ret(0);
  return l.ret(guard<INT>("begin_write_lmf_v2", 0, [&] { return V().beginWriteEntry(pid, name) ? 1 : 0; }));
}

// The number written is capped at 2147483647 so it fits the INT answer.
VIEWER_API INT WINAPI write_lmf_v2(INT pid, const void* buffer, LONGLONG size) {
  Log l("write_lmf_v2", pid);
  l.p("buffer", buffer).i("size", size);
  return l.ret(guard<INT>("write_lmf_v2", 0, [&] {
    return static_cast<INT>(std::min<std::int64_t>(V().writeEntry(buffer, size), 0x7fffffff));
  }));
}

// Any non-zero flag marks the project as needing a save.
VIEWER_API void WINAPI need_save_lmf(INT pid, BYTE flag) {
  Log l("need_save_lmf", pid);
  l.i("flag", flag);
  V().setNeedSave(flag != 0);
}

// The older 32-bit entry calls share the viewer's entry state with the v2 calls.
VIEWER_API BOOL WINAPI begin_read_lmf(INT pid, const WCHAR* name) {
  Log l("begin_read_lmf", pid);
  l.w("name", name);
  if (!name) return l.ret(0);
  return l.ret(guard<INT>("begin_read_lmf", 0, [&] { return V().beginReadEntry(pid, name) ? 1 : 0; }));
}

VIEWER_API INT WINAPI read_lmf(INT pid, void* buffer, INT size) {
  Log l("read_lmf", pid);
  l.p("buffer", buffer).i("size", size);
  // The 32-bit form narrows the viewer's read count to INT without a cap.
  return l.ret(static_cast<INT>(V().readEntry(buffer, size)));
}

VIEWER_API BOOL WINAPI begin_write_lmf(INT pid, const WCHAR* name) {
  Log l("begin_write_lmf", pid);
  l.w("name", name);
  if (!name) return l.ret(0);
  return l.ret(guard<INT>("begin_write_lmf", 0, [&] { return V().beginWriteEntry(pid, name) ? 1 : 0; }));
}

VIEWER_API INT WINAPI write_lmf(INT pid, const void* buffer, INT size) {
  Log l("write_lmf", pid);
  l.p("buffer", buffer).i("size", size);
  return l.ret(guard<INT>("write_lmf", 0, [&] { return static_cast<INT>(V().writeEntry(buffer, size)); }));
}

// --- event registration ---

#define EVENT(fn, e) \
  VIEWER_API void WINAPI fn(INT pid, void* callback) { registerEvent(#fn, lumora::Event::e, pid, callback); }

EVENT(on_measure_change, MeasureChange)
EVENT(on_model_clear, ModelClear)
EVENT(on_main_form_close, MainFormClose)
EVENT(on_selection_change, SelectionChange)
EVENT(on_hover, Hover)
EVENT(on_draw, Draw)
EVENT(on_draw_object_click, DrawObjectClick)
EVENT(on_context_menu, ContextMenu)
EVENT(on_gallery_item_context_menu, GalleryItemContextMenu)
EVENT(on_tab_change, TabChange)
EVENT(on_tab_sheet_placement, TabSheetPlacement)
EVENT(on_tab_sheet_change, TabSheetChange)
EVENT(on_plugin_message, PluginMessage)
EVENT(on_property_change, PropertyChange)
EVENT(on_object_list_changed, ObjectListChanged)
EVENT(on_model_load, ModelLoad)
EVENT(on_save_lmf, SaveLmf)

// --- ribbon, context menu and tab sheets ---

VIEWER_API INT WINAPI create_group(INT pid, INT zero, const WCHAR* caption) {
  Log l("create_group", pid);
  l.i("zero", zero).w("caption", caption);
  return l.ret(guard<INT>("create_group", 0, [&] { return V().createGroup(pid, caption ? caption : u""); }));
}

// The click callback is handed to the viewer as given; only its presence is logged.
VIEWER_API INT WINAPI create_button(INT pid, INT group, lumora::EventCallback click) {
  Log l("create_button", pid);
  l.i("group", group).f("callback", reinterpret_cast<const void*>(click));
  return l.ret(guard<INT>("create_button", 0, [&] { return V().createButton(pid, group, click); }));
}

// Unknown button ids are ignored. Null texts set empty strings, so both fields are always
// replaced.
VIEWER_API void WINAPI set_button_text(INT pid, INT id, const WCHAR* caption, const WCHAR* hint) {
  Log l("set_button_text", pid);
  l.i("button", id).w("caption", caption).w("hint", hint);
  if (lumora::Button* b = V().button(id)) {
    b->caption = caption ? caption : u"";
    b->hint = hint ? hint : u"";
  }
}

VIEWER_API void WINAPI set_button_image(INT pid, INT id, const WCHAR* path) {
  Log l("set_button_image", pid);
  l.i("button", id).w("path", path);
  if (lumora::Button* b = V().button(id)) b->image = path ? path : u"";
}

VIEWER_API void WINAPI set_button_small_image(INT pid, INT id, const WCHAR* path) {
  Log l("set_button_small_image", pid);
  l.i("button", id).w("path", path);
  if (lumora::Button* b = V().button(id)) b->smallImage = path ? path : u"";
}

// The id of the button the viewer reports as clicked.
VIEWER_API INT WINAPI clicked_button(INT pid) {
  Log l("clicked_button", pid);
  return l.ret(V().clickedButton());
}

VIEWER_API void WINAPI add_context_button(INT pid, INT id) {
  Log l("add_context_button", pid);
  l.i("button", id);
  V().addContextButton(id);
}

VIEWER_API INT WINAPI get_draw_object_id(INT pid) {
  Log l("get_draw_object_id", pid);
  return l.ret(V().drawObjectId());
}

VIEWER_API INT WINAPI create_tab_sheet(INT pid, const WCHAR* caption, BYTE flag) {
  Log l("create_tab_sheet", pid);
  l.w("caption", caption).i("flag", flag);
  return l.ret(guard<INT>("create_tab_sheet", 0, [&] { return V().createTabSheet(pid, caption ? caption : u""); }));
}

VIEWER_API void WINAPI activate_tab_sheet(INT pid, INT id) {
  Log l("activate_tab_sheet", pid);
  l.i("sheet", id);
  guardV("activate_tab_sheet", [&] { V().activateTabSheet(id, false); });
}

// Id 0 never counts as active, even if the viewer reports 0 as its active sheet.
VIEWER_API BOOL WINAPI is_active_tab_sheet(INT pid, INT id) {
  Log l("is_active_tab_sheet", pid);
  l.i("sheet", id);
  return l.ret(id != 0 && V().activeTabSheet() == id ? 1 : 0);
}

// --- texts and theme ---

VIEWER_API const WCHAR* WINAPI get_language(INT pid) {
  Log l("get_language", pid);
  return l.retW(guard<const WCHAR*>("get_language", nullptr, [&] { return V().sessionText(V().language()); }));
}

VIEWER_API BOOL WINAPI load_texts(INT pid, const WCHAR* path) {
  Log l("load_texts", pid);
  l.w("path", path);
  if (!path) return l.ret(0);
  return l.ret(guard<INT>("load_texts", 0, [&] { return V().loadTexts(pid, winsim::toHostPath(path)) ? 1 : 0; }));
}

// A null key answers the session copy of an empty text rather than null.
VIEWER_API const WCHAR* WINAPI get_text(INT pid, const char* key) {
  Log l("get_text", pid);
  l.a("key", key);
  return l.retW(guard<const WCHAR*>("get_text", nullptr, [&] {
    return V().sessionText(key ? V().text(pid, key) : std::u16string());
  }));
}

VIEWER_API INT WINAPI get_gui_theme(INT pid) {
  Log l("get_gui_theme", pid);
  return l.ret(V().theme());
}

// The colour is logged through an INT cast, so a value like 0xFF000000 logs as a negative number.
// Casting back returns the same bits to the caller.
VIEWER_API UINT WINAPI get_gui_color(INT pid, INT index) {
  Log l("get_gui_color", pid);
  l.i("index", index);
  return static_cast<UINT>(l.ret(static_cast<INT>(V().guiColor(index))));
}

// Touch mode is never reported.
VIEWER_API BOOL WINAPI is_touch_mode(INT pid) {
  Log l("is_touch_mode", pid);
  return l.ret(0);
}

// --- dialogs and progress ---

VIEWER_API INT WINAPI message_box(INT pid, const WCHAR* caption, const WCHAR* text, INT type) {
  Log l("message_box", pid);
  l.w("caption", caption).w("text", text).i("type", type);
  return l.ret(guard<INT>("message_box", 0, [&] {
    return V().messageBox(pid, caption ? caption : u"", text ? text : u"", type);
  }));
}

VIEWER_API void WINAPI set_open_dialog_params(INT pid, const WCHAR* filter, INT zero) {
  Log l("set_open_dialog_params", pid);
  l.w("filter", filter).i("zero", zero);
  V().setOpenDialogParams(filter ? filter : u"");
}

VIEWER_API BOOL WINAPI open_file_dialog(INT pid, BYTE flag) {
  Log l("open_file_dialog", pid);
  l.i("flag", flag);
  return l.ret(guard<INT>("open_file_dialog", 0, [&] { return V().openFileDialog() ? 1 : 0; }));
}

// An index outside the chosen files answers null.
VIEWER_API const WCHAR* WINAPI get_open_dialog_file_nr(INT pid, INT index) {
  Log l("get_open_dialog_file_nr", pid);
  l.i("index", index);
  const auto& files = V().openDialogFiles();
  if (index < 0 || static_cast<std::size_t>(index) >= files.size()) return l.retW(nullptr);
  return l.retW(V().sessionText(files[static_cast<std::size_t>(index)]));
}

// The zero argument is only logged; any non-zero shown displays the bar.
VIEWER_API void WINAPI show_progress_bar(INT pid, BYTE shown, INT zero, const WCHAR* caption) {
  Log l("show_progress_bar", pid);
  l.i("shown", shown).i("zero", zero).w("caption", caption);
  V().showProgress(shown != 0, caption ? caption : u"");
}

// A null text passes a null pointer so the viewer can tell "no text" from empty text. The local
// copy lives until the call returns.
VIEWER_API BOOL WINAPI update_progress_bar(INT pid, INT position, const WCHAR* text, INT maximum, INT zero) {
  Log l("update_progress_bar", pid);
  l.i("position", position).w("text", text).i("maximum", maximum).i("zero", zero);
  std::u16string t = text ? text : u"";
  return l.ret(V().updateProgress(position, text ? &t : nullptr, maximum) ? 1 : 0);
}

// --- layers, systems, groups and zones ---

VIEWER_API ULONGLONG WINAPI get_parent(INT pid, ULONGLONG id) {
  Log l("get_parent", pid);
  l.u("id", id);
  const lumora::Object* o = object(id);
  return l.retId(o ? o->parent : 0);
}

// Layers, systems, groups and zones use collection numbers 0 to 3, matching collections.
VIEWER_API INT WINAPI get_layers(INT pid, lumora::LayerRecord* out, INT capacity) {
  Log l("get_layers", pid);
  l.p("records", out).i("capacity", capacity);
  return l.ret(guard<INT>("get_layers", 0, [&] { return listCollections(0, out, capacity); }));
}

VIEWER_API INT WINAPI get_systems(INT pid, lumora::SystemRecord* out, INT capacity) {
  Log l("get_systems", pid);
  l.p("records", out).i("capacity", capacity);
  return l.ret(guard<INT>("get_systems", 0, [&] { return listCollections(1, out, capacity); }));
}

VIEWER_API INT WINAPI get_groups(INT pid, lumora::GroupRecord* out, INT capacity) {
  Log l("get_groups", pid);
  l.p("records", out).i("capacity", capacity);
  return l.ret(guard<INT>("get_groups", 0, [&] { return listCollections(2, out, capacity); }));
}

VIEWER_API INT WINAPI get_zones(INT pid, lumora::ZoneRecord* out, INT capacity) {
  Log l("get_zones", pid);
  l.p("records", out).i("capacity", capacity);
  return l.ret(guard<INT>("get_zones", 0, [&] { return listCollections(3, out, capacity); }));
}

// Builds one member-list export per collection number, answering the ids in the collection whose
// id is item.
#define MEMBERS(fn, which)                                                                       \
  VIEWER_API INT WINAPI fn(INT pid, ULONGLONG item, ULONGLONG* ids, INT capacity) {              \
    Log l(#fn, pid);                                                                             \
    l.u("item", item).p("ids", ids).i("capacity", capacity);                                     \
    return l.ret(guard<INT>(#fn, 0, [&] { return collectionMembers(which, item, ids, capacity); })); \
  }

MEMBERS(get_layer_objects, 0)
MEMBERS(get_system_objects, 1)
MEMBERS(get_group_objects, 2)
MEMBERS(get_zone_objects, 3)
