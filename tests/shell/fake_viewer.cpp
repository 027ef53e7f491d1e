/*
 * A fake viewer: one function-local static Viewer holds the state, and extern "C" functions
 * exported under the viewer's names add one line per call to its log (the name, then the arguments
 * separated by spaces) and answer from that state or with fixed values. The registration functions
 * store the callback they are given, replacing an earlier one of the same name, so a test can
 * fetch it with callback() and call it as the viewer would. reset replaces the whole Viewer, which
 * clears the log, the queued answers and the stored callbacks.
 */
#include "fake_viewer.h"

#include <map>
#include <stdexcept>

#include <winsim.h>

namespace fake {

namespace {
// Constructed on first use; the exported functions and the tests all reach this one object.
Viewer& instance() {
  static Viewer v;
  return v;
}

// A null string is logged as "(null)", so a null argument still shows in the line.
std::string text(const WCHAR* s) { return s ? winsim::utf16ToUtf8(s) : std::string("(null)"); }

// The fold appends each argument after a space, so every argument must already be a string; num,
// ptr and text make them.
template <class... A>
void logCall(const char* name, const A&... args) {
  std::string line = name;
  ((line += std::string(" ") + args), ...);
  instance().log.push_back(line);
}

std::string num(long long v) { return std::to_string(v); }
// Only whether a buffer was passed is logged, not its address, so log lines are the same from run
// to run.
std::string ptr(const void* p) { return p ? "buffer" : "null"; }

// Re-registering a name replaces its callback in place, so the list holds one entry per name in
// first-registration order.
void registerCallback(const char* name, int pluginId, viewer::Callback cb) {
  logCall(name, num(pluginId));
  auto& list = instance().callbacks;
  for (auto& entry : list)
    if (entry.first == name) {
      entry.second = cb;
      return;
    }
  list.emplace_back(name, cb);
}
}  // namespace

Viewer& host() { return instance(); }
// Assigning a default Viewer keeps the same object, so references taken from host() remain valid.
void reset() { instance() = Viewer(); }

viewer::Callback Viewer::callback(const std::string& registration) const {
  for (auto& entry : callbacks)
    if (entry.first == registration) return entry.second;
  return nullptr;
}

std::vector<std::string> Viewer::calls() const {
  std::vector<std::string> names;
  // A line without arguments has no space; find gives npos and substr takes the whole line.
  for (const std::string& line : log) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

}  // namespace fake

using fake::logCall;
using fake::num;
using fake::ptr;
using fake::text;
using viewer::ObjectId;

extern "C" {

DLLEXPORT ObjectId WINAPI get_all_objects_id(int pluginId) {
  logCall("get_all_objects_id", num(pluginId));
  return 1001;
}

DLLEXPORT ObjectId WINAPI get_selected_id(int pluginId) {
  logCall("get_selected_id", num(pluginId));
  return 1002;
}

// The sizing call without a buffer answers objectCount; with a buffer it answers objectCountLater
// once that is 0 or more, so a test can change the count between the two calls. It writes ids 500,
// 501, ... up to capacity but returns the full count: objectCount 2, objectCountLater 5, capacity
// 2 answers 2, then writes 500 and 501 and answers 5.
DLLEXPORT int WINAPI get_all_objects(int pluginId, ObjectId* ids, int capacity) {
  logCall("get_all_objects", num(pluginId), ptr(ids), num(capacity));
  auto& v = fake::host();
  int count = v.objectCount;
  if (ids && v.objectCountLater >= 0) count = v.objectCountLater;
  if (!ids) return count;
  for (int i = 0; i < count && i < capacity; ++i) ids[i] = 500 + static_cast<ObjectId>(i);
  return count;
}

DLLEXPORT int WINAPI get_childs(int pluginId, ObjectId parent, ObjectId* ids, int capacity) {
  logCall("get_childs", num(pluginId), num(static_cast<long long>(parent)), ptr(ids), num(capacity));
  return 0;
}

// Unlike get_all_objects, the filling call answers only the records it wrote: propertyRecords 5
// with capacity 3 writes records 0 to 2 and answers 3.
DLLEXPORT int WINAPI get_object_properties(int pluginId, ObjectId id, int zero, viewer::PropertySetData* records,
                                           int capacity) {
  logCall("get_object_properties", num(pluginId), num(static_cast<long long>(id)), num(zero), ptr(records),
          num(capacity));
  int n = fake::host().propertyRecords;
  if (!records) return n;
  int filled = n < capacity ? n : capacity;
  for (int i = 0; i < filled; ++i) {
    records[i] = viewer::PropertySetData{};
    records[i].valueType = 1;
    records[i].number = i;
  }
  return filled;
}

DLLEXPORT const WCHAR* WINAPI get_language(int pluginId) {
  logCall("get_language", num(pluginId));
  auto& v = fake::host();
  return v.languageIsNull ? nullptr : v.language.c_str();
}

DLLEXPORT bool WINAPI load_texts(int pluginId, const WCHAR* path) {
  logCall("load_texts", num(pluginId), text(path));
  // Answers are used front first; once the queue is empty every call answers true.
  auto& answers = fake::host().loadTextsAnswers;
  if (answers.empty()) return true;
  bool answer = answers.front();
  answers.pop_front();
  return answer;
}

DLLEXPORT const WCHAR* WINAPI get_text(int pluginId, const char* key) {
  logCall("get_text", num(pluginId), key ? key : "(null)");
  // Answers live in a static map keyed by the key, so a returned pointer stays valid after the
  // call and across calls with other keys; each answer is "T:" followed by the key.
  static std::map<std::string, std::u16string> texts;
  std::u16string& t = texts[key ? key : ""];
  t = u"T:" + winsim::utf8ToUtf16(key ? key : "");
  return t.c_str();
}

DLLEXPORT int WINAPI clicked_button(int pluginId) {
  logCall("clicked_button", num(pluginId));
  // The exception leaves through the extern "C" function into the caller, which the plug-in tests
  // expect to catch.
  if (fake::host().clickedButtonThrows) throw std::runtime_error("clicked_button failed");
  return 42;
}

DLLEXPORT int WINAPI get_draw_object_id(int pluginId) {
  logCall("get_draw_object_id", num(pluginId));
  return 77;
}

DLLEXPORT int WINAPI message_box(int pluginId, const WCHAR* caption, const WCHAR* body, std::uint32_t type) {
  logCall("message_box", num(pluginId), text(caption), text(body), num(type));
  return 1;
}

// One exported registration function per name, each logging the name and plug-in id and storing
// the callback.
#define FAKE_REGISTRATION(name) \
  DLLEXPORT void WINAPI name(int pluginId, viewer::Callback cb) { fake::registerCallback(#name, pluginId, cb); }
FAKE_REGISTRATION(on_measure_change)
FAKE_REGISTRATION(on_model_clear)
FAKE_REGISTRATION(on_main_form_close)
FAKE_REGISTRATION(on_selection_change)
FAKE_REGISTRATION(on_hover)
FAKE_REGISTRATION(on_draw)
FAKE_REGISTRATION(on_draw_object_click)
FAKE_REGISTRATION(on_context_menu)
FAKE_REGISTRATION(on_gallery_item_context_menu)
FAKE_REGISTRATION(on_tab_change)
FAKE_REGISTRATION(on_property_change)
FAKE_REGISTRATION(on_object_list_changed)
FAKE_REGISTRATION(on_model_load)
FAKE_REGISTRATION(on_save_lmf)
#undef FAKE_REGISTRATION

DLLEXPORT void WINAPI on_tab_sheet_placement(int pluginId, viewer::TabSheetPlacementCallback cb) {
  // These three callbacks have their own pointer types, so each goes into its own field instead of
  // the callbacks list.
  logCall("on_tab_sheet_placement", num(pluginId));
  fake::host().placementCallback = cb;
}

DLLEXPORT void WINAPI on_tab_sheet_change(int pluginId, viewer::TabSheetChangeCallback cb) {
  logCall("on_tab_sheet_change", num(pluginId));
  fake::host().sheetCallback = cb;
}

DLLEXPORT void WINAPI on_plugin_message(int pluginId, viewer::PluginMessageCallback cb) {
  logCall("on_plugin_message", num(pluginId));
  fake::host().messageCallback = cb;
}

}  // extern "C"
