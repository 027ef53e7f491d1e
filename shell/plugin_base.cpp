/*
 * Derives a plug-in's folders from the path of its own module and gives every viewer callback a
 * do-nothing default for subclasses to override. The constructor fixes three folders, each ending
 * in a backslash: the plug-in folder beside the module, and per-user and shared data folders under
 * the application-data folders. onPluginLoad then records the viewer's id and window and loads the
 * language texts, so getText can translate only after that call. onModelLoad bumps a generation
 * counter and caches the viewer's object ids for the new model.
 */
#include "shell/plugin_base.h"

#include <shlobj.h>

namespace cpp {

namespace {

// At most MAX_PATH characters are read into a zeroed buffer one larger, so the last character
// stays zero even when the name is cut.
String modulePath(HINSTANCE module) {
  WCHAR buffer[MAX_PATH + 1] = {};
  GetModuleFileNameW(module, buffer, MAX_PATH);
  return String(buffer);
}

// The module's file name cut before its last '.'.
String moduleName(HINSTANCE module) {
  String file = moduleFileName(module);
  int dot = file.LastDelimiter(u".");
  // SubString is 1-based: for "view.dll" the dot is at 5, giving SubString(1, 4) = "view". A name
  // with no dot, or only a leading one, is returned whole.
  return dot > 0 ? file.SubString(1, dot - 1) : file;
}

// Places the module name under a fixed subfolder of the chosen application-data folder.
String pluginsFolder(bool local, const String& module) {
  return appDataFolder(local) + u"\\" + u"Lumora\\plugins\\" + module + u"\\";
}

}  // namespace

String moduleDirectory(HINSTANCE module) {
  String path = modulePath(module);
  int slash = path.LastDelimiter(u"\\");
  // For "C:\a\p.dll" the slash is at 5, giving SubString(1, 4) = "C:\a".
  return slash > 0 ? path.SubString(1, slash - 1) : path;
}

String moduleFileName(HINSTANCE module) {
  String path = modulePath(module);
  int slash = path.LastDelimiter(u"\\");
  // For "C:\a\p.dll" (length 10, slash at 5) this is SubString(6, 5) = "p.dll".
  return slash > 0 ? path.SubString(slash + 1, path.Length() - slash) : path;
}

String appDataFolder(bool local) {
  WCHAR buffer[MAX_PATH + 1] = {};
  // The result code is not checked; on failure the zeroed buffer yields an empty text.
  SHGetFolderPathW(nullptr, local ? CSIDL_LOCAL_APPDATA : CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return String(buffer);
}

PluginBase::PluginBase(HINSTANCE instance, const String& pluginName) : moduleInstance(instance), name(pluginName) {
  String directory = moduleDirectory(moduleInstance);
  // In 64-bit builds the path is cut at its last "_x64", e.g. "C:\p\tool_x64" becomes "C:\p\tool".
  if constexpr (sizeof(void*) == 8) {
    auto cut = directory.str().rfind(u"_x64");
    if (cut != std::u16string::npos) directory = String(directory.str().substr(0, cut));
  }
  // Called from the constructor, dataFolderName resolves to PluginBase's own version, so an
  // override does not change pluginFolder.
  pluginFolder = directory + u"\\" + dataFolderName() + u"\\";
  String module = moduleName(moduleInstance);
  userDataFolder = pluginsFolder(true, module);
  commonDataFolder = pluginsFolder(false, module);
}

PluginBase::~PluginBase() = default;

int PluginBase::apiMajorVersion() { return 5; }
int PluginBase::apiMinorVersion() { return 49; }
bool PluginBase::checkApiVersion(int, int) { return true; }
viewer::PluginInfo* PluginBase::getPluginInfo(viewer::PluginInfo* info) { return info; }
int PluginBase::onDragEnter(std::intptr_t, int, int) { return 0; }
int PluginBase::onDragOver(int, int, int) { return 0; }
int PluginBase::onDrop(std::intptr_t, int, int, int) { return 0; }

// pluginId must be stored before loadLanguage, which passes it to the viewer.
void PluginBase::onPluginLoad(int id, std::uint8_t, HWND window) {
  pluginId = id;
  mainWindow = window;
  loadLanguage();
}

void PluginBase::onPluginUnload() {}
void PluginBase::onGuiColorsChange() {}
void PluginBase::onMeasureChange() {}
void PluginBase::onModelClear() {}
void PluginBase::onMainFormClose() {}
void PluginBase::onSelectionChange() {}
void PluginBase::onHover() {}
void PluginBase::onDraw() {}
void PluginBase::onDrawObjectClick(int) {}
void PluginBase::onContextMenu() {}
void PluginBase::onGalleryItemContextMenu(int) {}
void PluginBase::onTabChange() {}
void PluginBase::onPropertyChange() {}
void PluginBase::onObjectListChanged() {}
void PluginBase::onButtonClick(int) {}
void PluginBase::onTabSheetPlacement(viewer::TabSheetPlacement*) {}
void PluginBase::onTabSheetChange(viewer::TabSheet*) {}
void PluginBase::onPluginMessage(const WCHAR*, viewer::PluginMessage*) {}
bool PluginBase::onModelLoadV2(std::uint8_t) { return false; }
void PluginBase::onModelSaveV2() {}

// Changing the generation tells work begun on the previous model that the model was replaced.
void PluginBase::onModelLoad() {
  ++modelGeneration;
  allObjectsId = viewer::get_all_objects_id(pluginId);
  selectedId = viewer::get_selected_id(pluginId);
}

void PluginBase::onSaveLmf() {}

String PluginBase::dataFolderName() { return moduleName(moduleInstance) + u"_data"; }

String PluginBase::getText(const char* key) {
  if (!key) return String();
  return viewer::viewerText(viewer::get_text(pluginId, key));
}

String PluginBase::pluginFilePath(const String& fileName) const { return pluginFolder + fileName; }

// If the file for the viewer's language fails to load, "lang.en" is tried; a second failure is
// ignored.
void PluginBase::loadLanguage() {
  String file = String(u"lang.") + viewer::viewerText(viewer::get_language(pluginId));
  if (!viewer::load_texts(pluginId, pluginFilePath(file).c_str()))
    viewer::load_texts(pluginId, pluginFilePath(u"lang.en").c_str());
}

}  // namespace cpp
