/*
 * Records the viewer calls that model code makes into one file-scope Viewer so tests can read back
 * what was written, deleted or shown. Every function is exported by name so the host function
 * table binds these instead of a real viewer. reset binds that table, then empties the record.
 * current hands back the same record without clearing it. Text answers all point into one shared
 * String.
 */
#include "recording_viewer.h"

#include <algorithm>

#include <windows.h>

#include "shell/viewer_functions.h"

namespace recording {

namespace {
Viewer state;
String keep;  // text answered to the plug-in, valid until the next call
}  // namespace

Viewer& current() { return state; }

Viewer& reset() {
  bind_host_functions();
  state = Viewer{};
  return state;
}

}  // namespace recording

using recording::state;

extern "C" {

__attribute__((visibility("default"))) void WINAPI add_or_change_object_property(int, viewer::PropertyTarget* t,
                                                                                  viewer::PropertyValue* v) {
  // The null flags are kept apart from the copied texts, because a null unit is stored as "" and
  // would otherwise look like an empty unit.
  state.properties.push_back({t->objectId, String(t->setName), String(v->name), v->type, v->text == nullptr,
                              String(v->text), v->number, v->unit == nullptr, v->unit ? v->unit : ""});
}

__attribute__((visibility("default"))) int WINAPI delete_object_property_or_set(int, viewer::PropertyTarget* t) {
  // propertyIsNull tells whether the call named no property within the set.
  state.deletions.push_back({t->objectId, String(t->setName), t->propertyName == nullptr});
  return 1;
}

__attribute__((visibility("default"))) int WINAPI message_box(int, const WCHAR* caption, const WCHAR* text,
                                                              std::uint32_t type) {
  state.boxes.push_back({String(caption), String(text), type});
  return 1;
}

__attribute__((visibility("default"))) void WINAPI set_open_dialog_params(int, const WCHAR* filter, int) {
  state.dialogFilters.push_back(String(filter));
}

__attribute__((visibility("default"))) bool WINAPI open_file_dialog(int, bool) {
  ++state.dialogCalls;
  // The answer comes only from dialogAnswers, whether or not a dialogFile was scripted.
  return state.dialogAnswers;
}

__attribute__((visibility("default"))) const WCHAR* WINAPI get_open_dialog_file_nr(int, int index) {
  // Only index 0 gives the scripted file; any other index gives an empty text.
  recording::keep = index == 0 ? state.dialogFile : String();
  return recording::keep.c_str();
}

__attribute__((visibility("default"))) const WCHAR* WINAPI get_text(int, const char* key) {
  // Keys listed as untranslated answer null; any other key answers "T:" and the key, so "k" gives
  // "T:k".
  if (std::find(state.untranslated.begin(), state.untranslated.end(), key) != state.untranslated.end()) return nullptr;
  recording::keep = String(u"T:") + String(key);
  return recording::keep.c_str();
}

}  // extern "C"
