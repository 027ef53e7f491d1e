// The library entry, the functions exported for the viewer and the callbacks handed to it. Each
// forwards to the plug-in object; no exception leaves through any of them.
#include <cstdint>
#include <exception>

#include <SysUtils.hpp>
#include <dllentry.h>
#include <windows.h>

#include "shell/plugin/plugin.h"
#include "shell/viewer_functions.h"

namespace {

// Called from guarded's handlers, so it must not throw: a failure to show the box is swallowed.
void report(const String& text) noexcept {
  try {
    viewer::message_box(pluginInstance->pluginId, pluginInstance->name.c_str(), text.c_str(), MB_ICONERROR);
  } catch (...) {
  }
}

// Runs body on the plug-in object; an exception is shown to the user and gives fallback.
template <class R, class Body>
R guarded(R fallback, Body body) noexcept {
  // Without a plug-in object (its construction failed or the library has detached) no body runs
  // and the fallback is returned.
  if (!pluginInstance) return fallback;
  try {
    return body(*pluginInstance);
  } catch (const Exception& e) {
    report(e.Message());
  } catch (const std::exception& e) {
    report(String::fromUtf8(e.what()));
  } catch (...) {
    report(pluginInstance->getText("error.unexpected"));
  }
  return fallback;
}

// The void overload wraps the body in one that returns 0, so the same handlers run; the 0 is
// discarded.
template <class Body>
void guarded(Body body) noexcept {
  guarded(0, [&](Plugin& p) {
    body(p);
    return 0;
  });
}

void CALLBACK onClick() {
  // The viewer's callback carries no arguments; the clicked button's id is asked of the viewer
  // inside the handler.
  guarded([](Plugin& p) { p.onButtonClick(viewer::clicked_button(p.pluginId)); });
}
void CALLBACK onMeasureChange() {
  guarded([](Plugin& p) { p.onMeasureChange(); });
}
void CALLBACK onModelClear() {
  guarded([](Plugin& p) { p.onModelClear(); });
}
void CALLBACK onMainFormClose() {
  guarded([](Plugin& p) { p.onMainFormClose(); });
}
void CALLBACK onSelectionChange() {
  guarded([](Plugin& p) { p.onSelectionChange(); });
}
void CALLBACK onHover() {
  guarded([](Plugin& p) { p.onHover(); });
}
void CALLBACK onDraw() {
  guarded([](Plugin& p) { p.onDraw(); });
}
void CALLBACK onDrawObjectClick() {
  // The id of the clicked draw object is likewise fetched from the viewer.
  guarded([](Plugin& p) { p.onDrawObjectClick(viewer::get_draw_object_id(p.pluginId)); });
}
void CALLBACK onContextMenu() {
  guarded([](Plugin& p) { p.onContextMenu(); });
}
void CALLBACK onGalleryItemContextMenu() {
  guarded([](Plugin& p) { p.onGalleryItemContextMenu(viewer::clicked_button(p.pluginId)); });
}
void CALLBACK onTabChange() {
  guarded([](Plugin& p) { p.onTabChange(); });
}
void CALLBACK onTabSheetPlacement(viewer::TabSheetPlacement* placement) {
  guarded([&](Plugin& p) { p.onTabSheetPlacement(placement); });
}
void CALLBACK onTabSheetChange(viewer::TabSheet* sheet) {
  guarded([&](Plugin& p) { p.onTabSheetChange(sheet); });
}
// Answers true whether the handler ran, threw or had no plug-in object.
bool CALLBACK onPluginMessage(const WCHAR* sender, viewer::PluginMessage* message) {
  guarded([&](Plugin& p) { p.onPluginMessage(sender, message); });
  return true;
}
void CALLBACK onPropertyChange() {
  guarded([](Plugin& p) { p.onPropertyChange(); });
}
void CALLBACK onObjectListChanged() {
  guarded([](Plugin& p) { p.onObjectListChanged(); });
}
void CALLBACK onModelLoad() {
  guarded([](Plugin& p) { p.onModelLoad(); });
}
void CALLBACK onSaveLmf() {
  guarded([](Plugin& p) { p.onSaveLmf(); });
}

}  // namespace

extern "C" {

// Host functions are bound before the object is built, since its constructor may call them. A
// failed construction leaves the pointer null, so every export then returns its fallback; TRUE is
// returned in every case, so the library stays loaded.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    bind_host_functions();
    bind_extra_host_functions();
    try {
      pluginInstance = new Plugin(instance);
    } catch (...) {
      pluginInstance = nullptr;
    }
  } else if (reason == DLL_PROCESS_DETACH && pluginInstance) {
    // The object lives until process detach, not until free_plugin.
    delete pluginInstance;
    pluginInstance = nullptr;
  }
  return TRUE;
}

// Writes major and minor into pluginVersion[0] and [1]; a null viewer array is passed on as
// version 0.0. TRUE is answered even when the check throws.
DLLEXPORT BOOL WINAPI get_api_verion(const std::int32_t* viewerVersion, std::int32_t* pluginVersion) {
  guarded([&](Plugin& p) {
    if (pluginVersion) {
      pluginVersion[0] = p.apiMajorVersion();
      pluginVersion[1] = p.apiMinorVersion();
    }
    p.checkApiVersion(viewerVersion ? viewerVersion[0] : 0, viewerVersion ? viewerVersion[1] : 0);
  });
  return TRUE;
}

// The caller's info comes back untouched when there is no object or filling it throws.
DLLEXPORT viewer::PluginInfo* WINAPI get_plugin_info(viewer::PluginInfo* info) {
  return guarded(info, [&](Plugin& p) { return p.getPluginInfo(info); });
}

// Three separate guarded calls, so an exception in one step does not skip the others.
// clickCallback is stored first because onPluginLoad passes it to create_button for every ribbon
// button.
DLLEXPORT void WINAPI on_plugin_load(int pluginId, BYTE flag, HWND mainWindow) {
  guarded([&](Plugin& p) {
    p.clickCallback = &onClick;
    viewer::on_measure_change(pluginId, &onMeasureChange);
    viewer::on_model_clear(pluginId, &onModelClear);
    viewer::on_main_form_close(pluginId, &onMainFormClose);
    viewer::on_selection_change(pluginId, &onSelectionChange);
    viewer::on_hover(pluginId, &onHover);
    viewer::on_draw(pluginId, &onDraw);
    viewer::on_draw_object_click(pluginId, &onDrawObjectClick);
    viewer::on_context_menu(pluginId, &onContextMenu);
    viewer::on_gallery_item_context_menu(pluginId, &onGalleryItemContextMenu);
    viewer::on_tab_change(pluginId, &onTabChange);
    viewer::on_tab_sheet_placement(pluginId, &onTabSheetPlacement);
    viewer::on_tab_sheet_change(pluginId, &onTabSheetChange);
    viewer::on_plugin_message(pluginId, &onPluginMessage);
    viewer::on_property_change(pluginId, &onPropertyChange);
    viewer::on_object_list_changed(pluginId, &onObjectListChanged);
  });
  // A load that fails part way is reported; the project events are registered all the same.
  guarded([&](Plugin& p) { p.onPluginLoad(pluginId, flag, mainWindow); });
  guarded([&](Plugin&) {
    viewer::on_model_load(pluginId, &onModelLoad);
    viewer::on_save_lmf(pluginId, &onSaveLmf);
  });
}

DLLEXPORT void WINAPI on_plugin_unload() {
  guarded([](Plugin& p) { p.onPluginUnload(); });
}

DLLEXPORT void WINAPI on_gui_colors_change() {
  guarded([](Plugin& p) { p.onGuiColorsChange(); });
}

// The drag-and-drop exports answer 0 whatever the handler does.
DLLEXPORT int WINAPI on_drag_enter(std::intptr_t data, int a, int b) {
  guarded([&](Plugin& p) { p.onDragEnter(data, a, b); });
  return 0;
}

DLLEXPORT int WINAPI on_drag_over(int a, int b, int c) {
  guarded([&](Plugin& p) { p.onDragOver(a, b, c); });
  return 0;
}

DLLEXPORT int WINAPI on_drop(std::intptr_t data, int a, int b, int c) {
  guarded([&](Plugin& p) { p.onDrop(data, a, b, c); });
  return 0;
}

// Answers false when there is no object or the load throws.
DLLEXPORT bool WINAPI on_model_load_v2(BYTE flag) {
  return guarded(false, [&](Plugin& p) { return p.onModelLoadV2(flag); });
}

DLLEXPORT void WINAPI on_model_save_v2() {
  guarded([](Plugin& p) { p.onModelSaveV2(); });
}

// Does nothing; the object is deleted in DllMain at process detach.
DLLEXPORT void WINAPI free_plugin() {}

}  // extern "C"
