// A small plug-in for the simulated viewer's tests: it binds the viewer's functions by name as a
// real plug-in does, registers its events, makes a ribbon group, buttons and a tab sheet, writes
// and reads project entries and counts what the viewer delivers.
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include <dllentry.h>
#include <windows.h>

namespace {

using Callback = void(WINAPI*)();
// Record received by the on_tab_sheet_placement callback; onPlacement keeps the last one whole,
// and test_plugin_last_placement reads its sheet, width and height.
struct Placement {
  INT sheet;
  HWND parent;
  INT width, height;
};
struct SheetChange {
  INT sheet;
};
// Record received with on_plugin_message; onMessage reads only text. alignas(8) puts id on an
// 8-byte boundary whatever the target's default alignment for ULONGLONG.
struct Message {
  INT kind, reserved;
  const WCHAR* text;
  alignas(8) ULONGLONG id;
};
// Names the property that add_or_change_object_property touches: object id, set name and property
// name. setProperty always uses the set "Test".
struct Target {
  alignas(8) ULONGLONG id;
  const WCHAR* set;
  const WCHAR* name;
};
// Value passed to add_or_change_object_property: type 0 with text for a text value, or type 1 with
// number and unit for a number, as setProperty fills it.
struct PropValue {
  const WCHAR* name;
  UINT_PTR reserved;
  INT type;
  const WCHAR* text;
  alignas(8) double number;
  const char* unit;
};

// The viewer's functions, looked up by name in DllMain. Every pointer starts null and stays null
// when the name is not exported, so most uses below check the pointer first.
struct Api {
  // One registration function per event, indexed like kEvents: reg[i] is the function exported
  // under kEvents[i].
  void(WINAPI* reg[17])(INT, void*) = {};
  const WCHAR*(WINAPI* get_text)(INT, const char*) = nullptr;
  INT(WINAPI* create_group)(INT, INT, const WCHAR*) = nullptr;
  INT(WINAPI* create_button)(INT, INT, Callback) = nullptr;
  void(WINAPI* set_button_text)(INT, INT, const WCHAR*, const WCHAR*) = nullptr;
  INT(WINAPI* clicked_button)(INT) = nullptr;
  void(WINAPI* add_context_button)(INT, INT) = nullptr;
  INT(WINAPI* create_tab_sheet)(INT, const WCHAR*, BYTE) = nullptr;
  void(WINAPI* activate_tab_sheet)(INT, INT) = nullptr;
  INT(WINAPI* message_box)(INT, const WCHAR*, const WCHAR*, INT) = nullptr;
  ULONGLONG(WINAPI* get_current_product)(INT) = nullptr;
  void(WINAPI* add_or_change_object_property)(INT, const Target*, const PropValue*) = nullptr;
  BOOL(WINAPI* begin_write_lmf_v2)(INT, const WCHAR*) = nullptr;
  INT(WINAPI* write_lmf_v2)(INT, const void*, LONGLONG) = nullptr;
  BOOL(WINAPI* begin_read_lmf_v2)(INT, const WCHAR*) = nullptr;
  INT(WINAPI* get_lmf_size)(INT) = nullptr;
  LONGLONG(WINAPI* read_lmf_v2)(INT, void*, LONGLONG) = nullptr;
  INT(WINAPI* get_selected)(INT, ULONGLONG*, INT) = nullptr;
  const WCHAR*(WINAPI* get_language)(INT) = nullptr;
} api;

const char* const kEvents[17] = {
    "on_measure_change", "on_model_clear", "on_main_form_close", "on_selection_change", "on_hover", "on_draw",
    "on_draw_object_click", "on_context_menu", "on_gallery_item_context_menu", "on_tab_change",
    "on_tab_sheet_placement", "on_tab_sheet_change", "on_plugin_message", "on_property_change",
    "on_object_list_changed", "on_model_load", "on_save_lmf"};

// Id the viewer gave in on_plugin_load; every call back into the viewer passes it.
INT pluginId = 0;
// Handles answered by create_button and create_tab_sheet; onClick compares clicked_button's answer
// against them. They stay 0 when those functions are missing.
INT greetButton = 0, contextButton = 0, throwButton = 0, sheet = 0;
// Arrival counts keyed by short names such as "click" or "save"; test_plugin_count reads them.
std::map<std::string, int> counts;
std::u16string lastMessage;
// Zero-initialised, so before any placement arrives, every field test_plugin_last_placement
// answers is 0.
Placement lastPlacement{};

// Looks name up among the executable's exports and stores the result in slot as type T; a missing
// name leaves slot null. The detour through void* lets a FARPROC become any function pointer type.
template <typename T>
void bind(HMODULE exe, const char* name, T& slot) {
  slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(exe, name)));
}

// Counts the selection by asking with no buffer and capacity 0; answers 0 when get_selected was
// not found.
ULONGLONG selectedCount() { return api.get_selected ? static_cast<ULONGLONG>(api.get_selected(pluginId, nullptr, 0)) : 0; }

void setProperty(ULONGLONG id, const WCHAR* name, double number, const WCHAR* text) {
  if (!api.add_or_change_object_property) return;
  Target t{id, u"Test", name};
  // Example: setProperty(7, u"Clicked", 1, nullptr) sends type 1, number 1.0, unit "u" and no
  // text; a non-null text instead sends type 0, that text, number 0 and no unit.
  PropValue v{name, 0, text ? 0 : 1, text, text ? 0.0 : number, text ? nullptr : "u"};
  api.add_or_change_object_property(pluginId, &t, &v);
}

// Shared click handler of all three buttons; clicked_button tells which one was pressed. The count
// rises before the throw, so the throw button's click is counted too.
void WINAPI onClick() {
  ++counts["click"];
  INT id = api.clicked_button ? api.clicked_button(pluginId) : 0;
  // The exception leaves this WINAPI callback and propagates into the viewer code that dispatched
  // the click.
  if (id == throwButton) throw std::runtime_error("the test button failed");
  if (id == greetButton && api.message_box) {
    // Asks with box type 36; only the answer 6 goes on to write "Clicked" = 1 on the current
    // product.
    INT answer = api.message_box(pluginId, u"Test", u"Write the property?", 36);
    if (answer == 6 && api.get_current_product) setProperty(api.get_current_product(pluginId), u"Clicked", 1, nullptr);
  }
}

void WINAPI onEvent0() { ++counts["measure_change"]; }
void WINAPI onSelectionChange() { ++counts["selection_change"]; }
void WINAPI onContextMenu() {
  ++counts["context_menu"];
  // Adds contextButton to the context menu each time a menu opens.
  if (api.add_context_button) api.add_context_button(pluginId, contextButton);
}
void WINAPI onPlacement(const Placement* p) {
  ++counts["placement"];
  // A null record is counted but leaves lastPlacement as it was.
  if (p) lastPlacement = *p;
}
void WINAPI onSheetChange(const SheetChange*) { ++counts["sheet_change"]; }
BYTE WINAPI onMessage(const WCHAR*, const Message* m) {
  ++counts["message"];
  // A message without text is counted but leaves lastMessage unchanged.
  if (m && m->text) lastMessage = m->text;
  return 1;
}
void WINAPI onOther() { ++counts["other"]; }
void WINAPI onModelLoad() { ++counts["model_load"]; }

// Runs as the on_save_lmf callback. It writes one entry, test.txt, holding "selected=" and the
// selection count: three selected objects give the 10 bytes "selected=3".
void WINAPI onSave() {
  ++counts["save"];
  std::string text = "selected=" + std::to_string(selectedCount());
  // write_lmf_v2 is called only after begin_write_lmf_v2 has opened the entry.
  if (api.begin_write_lmf_v2 && api.begin_write_lmf_v2(pluginId, u"test.txt"))
    api.write_lmf_v2(pluginId, text.data(), static_cast<LONGLONG>(text.size()));
}

}  // namespace

// Binds every viewer function once, when the library attaches to the process; other reasons do
// nothing. Always returns TRUE.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // A null module name gives the executable itself, whose exports are the viewer's functions.
    HMODULE exe = GetModuleHandleW(nullptr);
    for (int i = 0; i < 17; ++i) bind(exe, kEvents[i], api.reg[i]);
    bind(exe, "get_text", api.get_text);
    bind(exe, "create_group", api.create_group);
    bind(exe, "create_button", api.create_button);
    bind(exe, "set_button_text", api.set_button_text);
    bind(exe, "clicked_button", api.clicked_button);
    bind(exe, "add_context_button", api.add_context_button);
    bind(exe, "create_tab_sheet", api.create_tab_sheet);
    bind(exe, "activate_tab_sheet", api.activate_tab_sheet);
    bind(exe, "message_box", api.message_box);
    bind(exe, "get_current_product", api.get_current_product);
    bind(exe, "add_or_change_object_property", api.add_or_change_object_property);
    bind(exe, "begin_write_lmf_v2", api.begin_write_lmf_v2);
    bind(exe, "write_lmf_v2", api.write_lmf_v2);
    bind(exe, "begin_read_lmf_v2", api.begin_read_lmf_v2);
    bind(exe, "get_lmf_size", api.get_lmf_size);
    bind(exe, "read_lmf_v2", api.read_lmf_v2);
    bind(exe, "get_selected", api.get_selected);
    bind(exe, "get_language", api.get_language);
    GetProcAddress(exe, "set_color");  // a name the viewer does not export
  }
  return TRUE;
}

// Puts each function below into the shared library's export table so the viewer can find it by
// name.
#define EXPORT extern "C" __attribute__((visibility("default")))

// Writes two numbers into out, which must hold at least two INTs; the first argument is not read.
EXPORT BYTE WINAPI get_api_verion(const INT*, INT* out) {
  out[0] = 5;
  out[1] = 49;
  return 1;
}

// Filled by get_plugin_info with string literals, which stay valid as long as the library is
// loaded; the empty fields get empty literals, not null.
struct Info {
  const WCHAR* name;
  const WCHAR* maker;
  const WCHAR* web;
  const WCHAR* email;
  const WCHAR* description;
  const WCHAR* folder;
};

EXPORT Info* WINAPI get_plugin_info(Info* info) {
  info->name = u"Test plug-in";
  info->maker = u"Tests";
  info->web = u"";
  info->email = u"";
  info->description = u"";
  info->folder = u"";
  return info;
}

// Keeps the id, registers 15 of the 17 events, then builds the ribbon group, three buttons and a
// tab sheet, and only after that registers on_model_load and on_save_lmf.
EXPORT void WINAPI on_plugin_load(INT id, BYTE, HWND) {
  pluginId = id;
  // Callback for each event, indexed like kEvents: index 3 (on_selection_change) gets
  // onSelectionChange and index 16 (on_save_lmf) gets onSave; events without a handler of their
  // own share onOther.
  void* callbacks[17] = {reinterpret_cast<void*>(onEvent0),       reinterpret_cast<void*>(onOther),
                         reinterpret_cast<void*>(onOther),        reinterpret_cast<void*>(onSelectionChange),
                         reinterpret_cast<void*>(onOther),        reinterpret_cast<void*>(onOther),
                         reinterpret_cast<void*>(onOther),        reinterpret_cast<void*>(onContextMenu),
                         reinterpret_cast<void*>(onOther),        reinterpret_cast<void*>(onOther),
                         reinterpret_cast<void*>(onPlacement),    reinterpret_cast<void*>(onSheetChange),
                         reinterpret_cast<void*>(onMessage),      reinterpret_cast<void*>(onOther),
                         reinterpret_cast<void*>(onOther),        reinterpret_cast<void*>(onModelLoad),
                         reinterpret_cast<void*>(onSave)};
  for (int i = 0; i < 15; ++i)
    if (api.reg[i]) api.reg[i](id, callbacks[i]);
  if (api.get_language) api.get_language(id);
  // The group's caption is the text for "test.group", or empty without get_text; without
  // create_group the buttons are put into group 0.
  INT group = api.create_group ? api.create_group(id, 0, api.get_text ? api.get_text(id, "test.group") : u"") : 0;
  if (api.create_button) {
    greetButton = api.create_button(id, group, onClick);
    throwButton = api.create_button(id, group, onClick);
    // Created with group -1 rather than the ribbon group; this is the button onContextMenu adds.
    contextButton = api.create_button(id, -1, onClick);
  }
  if (api.set_button_text) {
    api.set_button_text(id, greetButton, api.get_text ? api.get_text(id, "test.greet") : u"", u"Greets");
    api.set_button_text(id, throwButton, u"Throw", u"Raises an exception");
    api.set_button_text(id, contextButton, u"Context action", u"");
  }
  if (api.create_tab_sheet) sheet = api.create_tab_sheet(id, u"Test sheet", 0);
  // Activated from inside on_plugin_load, with sheet 0 if create_tab_sheet was missing.
  if (api.activate_tab_sheet) api.activate_tab_sheet(id, sheet);
  // Slots 15 and 16 are on_model_load and on_save_lmf, registered only after the buttons and the
  // sheet exist.
  if (api.reg[15]) api.reg[15](id, callbacks[15]);
  if (api.reg[16]) api.reg[16](id, callbacks[16]);
}

EXPORT void WINAPI on_plugin_unload() { ++counts["unload"]; }
EXPORT void WINAPI on_gui_colors_change() { ++counts["colors"]; }
EXPORT INT WINAPI on_drag_enter(void*, INT, INT) { return 0; }
EXPORT INT WINAPI on_drag_over(INT, INT, INT) { return 0; }
EXPORT INT WINAPI on_drop(void*, INT, INT, INT) { return 0; }

// Reads back the test.txt entry written by onSave and stores its content as the text property
// "Loaded" on object 2; when the entry is absent nothing is written. Returns 0 in every case.
EXPORT BYTE WINAPI on_model_load_v2(BYTE) {
  ++counts["model_load_v2"];
  if (api.begin_read_lmf_v2 && api.begin_read_lmf_v2(pluginId, u"test.txt")) {
    INT size = api.get_lmf_size(pluginId);
    // A negative size gives an empty buffer.
    std::string data(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    api.read_lmf_v2(pluginId, data.data(), size);
    // Each byte becomes one UTF-16 unit, so "selected=3" becomes u"selected=3".
    std::u16string text(data.begin(), data.end());
    setProperty(2, u"Loaded", 0, text.c_str());
  }
  return 0;
}

EXPORT void WINAPI on_model_save_v2() {}
EXPORT void WINAPI free_plugin() {}

// For the tests: how often something arrived.
EXPORT int test_plugin_count(const char* what) {
  // Uses find, so asking never adds a key to counts, and an unknown name answers 0.
  auto it = counts.find(what);
  return it == counts.end() ? 0 : it->second;
}
// Points into lastMessage, so the next message that carries text replaces what it shows.
EXPORT const char16_t* test_plugin_last_message() { return lastMessage.c_str(); }
EXPORT int test_plugin_last_placement(int which) {
  // 0 answers the sheet, 1 the width, any other value the height.
  return which == 0 ? lastPlacement.sheet : which == 1 ? lastPlacement.width : lastPlacement.height;
}
