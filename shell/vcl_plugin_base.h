// The two levels between the plug-in base and the plug-in object: vcl::PluginBase, the level of
// the user-interface library (a set of registered windows), and vcl_mx::PluginBase, which hooks
// the common library's texts to the viewer, starts the component pack's units and creates the
// shared theme and localizer.
#pragma once
#include <set>

#include "shell/plugin_base.h"

namespace vcl {

class Window;

class PluginBase : public cpp::PluginBase {
 public:
  PluginBase(HINSTANCE moduleInstance, const String& name) : cpp::PluginBase(moduleInstance, name) {}
  // Deletes the registered windows that are left.
  ~PluginBase() override;
  // Deletes the registered windows.
  void onPluginUnload() override;
  // is_touch_mode, then applyHostColors of every registered window.
  void onGuiColorsChange() override;

  // Windows the plug-in deletes at unload (none of this system registers itself).
  std::set<Window*> windows;

 private:
  void deleteWindows();
};

}  // namespace vcl

namespace vcl_mx {

class PluginBase : public vcl::PluginBase {
 public:
  PluginBase(HINSTANCE moduleInstance, const String& name) : vcl::PluginBase(moduleInstance, name) {}
  // Frees the shared theme and localizer when an unload did not.
  ~PluginBase() override;
  // The base's load, the library's column localization and text hook, the pack's units, then
  // currentDesign and currentLocalizer.
  void onPluginLoad(int pluginId, std::uint8_t flag, HWND mainWindow) override;
  // The windows, currentLocalizer, currentDesign, then the pack's units are finalised.
  void onPluginUnload() override;
  // Touch mode into the grids, a new skin for currentDesign, then the vcl level.
  void onGuiColorsChange() override;
};

// The common library's text hook: the viewer's text of the key while currentLocalizer exists,
// else the empty text.
const WCHAR* lookupLibraryText(const char* key);

}  // namespace vcl_mx
