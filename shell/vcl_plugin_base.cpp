/*
 * The two levels of the plug-in base. vcl::PluginBase deletes its registered windows at unload and
 * passes colour changes to each of them. vcl_mx::PluginBase adds, on load, the text hook, the
 * component units, currentDesign, currentLocalizer and lookHook, and removes them in reverse on
 * unload or in its destructor.
 */
#include "shell/vcl_plugin_base.h"

#include <vector>

#include <dxCore.hpp>

#include "common/base/localization.h"
#include "common/controls/column_grid.h"
#include "common/controls/form_bases.h"
#include "common/controls/std_grid.h"
#include "shell/form_bases.h"
#include "shell/localizer.h"
#include "shell/theme.h"
#include "shell/viewer_functions.h"

namespace vcl {

PluginBase::~PluginBase() { deleteWindows(); }

void PluginBase::deleteWindows() {
  // The set is emptied before any window is deleted, and the loop walks a copy. A destructor that
  // removes its window from `windows` therefore cannot disturb the loop.
  std::vector<Window*> list(windows.begin(), windows.end());
  windows.clear();
  for (Window* w : list) delete w;
}

void PluginBase::onPluginUnload() { deleteWindows(); }

void PluginBase::onGuiColorsChange() {
  // The answer is discarded here.
  viewer::is_touch_mode(pluginId);
  for (Window* w : std::vector<Window*>(windows.begin(), windows.end())) w->applyHostColors();
}

}  // namespace vcl

namespace vcl_mx {

const WCHAR* lookupLibraryText(const char* key) {
  // The static String keeps the text alive after return, so the pointer stays valid only until the
  // next call.
  static String answer;
  answer = currentLocalizer ? viewer::viewerText(viewer::get_text(currentLocalizer->pluginId, key ? key : ""))
                            : String();
  return answer.c_str();
}

PluginBase::~PluginBase() {
  // lookHook is cleared only while it still points at this plug-in's hook.
  if (lookHook == &applyLibraryLook) lookHook = nullptr;
  delete currentLocalizer;
  currentLocalizer = nullptr;
  delete currentDesign;
  currentDesign = nullptr;
}

void PluginBase::onPluginLoad(int id, std::uint8_t flag, HWND window) {
  cpp::PluginBase::onPluginLoad(id, flag, window);
  MX_column_grid::EnableColumnLocalization = true;
  setLocalizationCallback(&lookupLibraryText);
  // The component units start before UpdateDesign is built, since its constructor creates a ribbon
  // skin.
  dxUnitsLoader()->Initialize();
  delete currentDesign;
  currentDesign = new UpdateDesign(pluginId);
  delete currentLocalizer;
  currentLocalizer = new Localizer(pluginId);
  lookHook = &applyLibraryLook;
}

void PluginBase::onPluginUnload() {
  vcl::PluginBase::onPluginUnload();
  if (lookHook == &applyLibraryLook) lookHook = nullptr;
  delete currentLocalizer;
  currentLocalizer = nullptr;
  delete currentDesign;
  currentDesign = nullptr;
  // The units are finalised last, after the windows and the skin they use are gone.
  dxUnitsLoader()->Finalize();
}

void PluginBase::onGuiColorsChange() {
  MX_standard_grid::touchMode = viewer::is_touch_mode(pluginId);
  // The skin is renewed before the vcl level recolours the windows, so the windows are painted
  // with the new theme.
  if (currentDesign) currentDesign->updateSkin();
  vcl::PluginBase::onGuiColorsChange();
}

}  // namespace vcl_mx
