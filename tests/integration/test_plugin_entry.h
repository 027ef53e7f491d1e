// The entry points of a test plug-in. Included once, by the plug-in's only source file, which
// defines makeTestPlugin (its plug-in object) and testPluginCaption (the caption of the message
// box that reports an exception of a button click).
#pragma once
#include <dllentry.h>
#include <windows.h>

#include <exception>

#include "shell/plugin_base.h"
#include "shell/viewer_functions.h"

cpp::PluginBase* makeTestPlugin(HINSTANCE instance);
extern const WCHAR* const testPluginCaption;

namespace {

cpp::PluginBase* g_plugin = nullptr;

void CALLBACK onClick() {
  if (!g_plugin) return;
  try {
    g_plugin->onButtonClick(viewer::clicked_button(g_plugin->pluginId));
  } catch (const std::exception& e) {
    viewer::message_box(g_plugin->pluginId, testPluginCaption, String::fromUtf8(e.what()).c_str(), 16);
  }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    bind_host_functions();
    g_plugin = makeTestPlugin(instance);
  } else if (reason == DLL_PROCESS_DETACH) {
    delete g_plugin;
    g_plugin = nullptr;
  }
  return TRUE;
}

DLLEXPORT BOOL WINAPI get_api_verion(const std::int32_t*, std::int32_t* pluginVersion) {
  if (pluginVersion) {
    pluginVersion[0] = 5;
    pluginVersion[1] = 49;
  }
  return TRUE;
}

DLLEXPORT viewer::PluginInfo* WINAPI get_plugin_info(viewer::PluginInfo* info) { return g_plugin->getPluginInfo(info); }

DLLEXPORT void WINAPI on_plugin_load(int pluginId, BYTE flag, HWND mainWindow) {
  g_plugin->clickCallback = &onClick;
  g_plugin->onPluginLoad(pluginId, flag, mainWindow);
}

DLLEXPORT void WINAPI on_plugin_unload() { g_plugin->onPluginUnload(); }

DLLEXPORT void WINAPI free_plugin() {}

}  // extern "C"
