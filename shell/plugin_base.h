// The plug-in base: identity, folders, language file and text lookup, and one virtual operation
// per export and viewer event, with defaults. Needs no user-interface library.
#pragma once
#include <cstdint>

#include <System.hpp>
#include <windows.h>

#include "shell/viewer_functions.h"
#include "shell/viewer_records.h"

namespace cpp {

class PluginBase {
 public:
  // name: the plug-in's name text (the caption of its own message boxes). Computes the folders;
  // calls no viewer function.
  PluginBase(HINSTANCE moduleInstance, const String& name);
  PluginBase(const PluginBase&) = delete;
  PluginBase& operator=(const PluginBase&) = delete;

  virtual ~PluginBase();
  virtual int apiMajorVersion();
  virtual int apiMinorVersion();
  virtual bool checkApiVersion(int major, int minor);
  virtual viewer::PluginInfo* getPluginInfo(viewer::PluginInfo* info);
  virtual int onDragEnter(std::intptr_t data, int a, int b);
  virtual int onDragOver(int a, int b, int c);
  virtual int onDrop(std::intptr_t data, int a, int b, int c);
  virtual void onPluginLoad(int pluginId, std::uint8_t flag, HWND mainWindow);
  virtual void onPluginUnload();
  virtual void onGuiColorsChange();
  virtual void onMeasureChange();
  virtual void onModelClear();
  virtual void onMainFormClose();
  virtual void onSelectionChange();
  virtual void onHover();
  virtual void onDraw();
  virtual void onDrawObjectClick(int drawObjectId);
  virtual void onContextMenu();
  virtual void onGalleryItemContextMenu(int buttonId);
  virtual void onTabChange();
  virtual void onPropertyChange();
  virtual void onObjectListChanged();
  virtual void onButtonClick(int buttonId);
  virtual void onTabSheetPlacement(viewer::TabSheetPlacement* placement);
  virtual void onTabSheetChange(viewer::TabSheet* sheet);
  virtual void onPluginMessage(const WCHAR* sender, viewer::PluginMessage* message);
  virtual bool onModelLoadV2(std::uint8_t flag);
  virtual void onModelSaveV2();
  virtual void onModelLoad();
  virtual void onSaveLmf();
  // The module's file name without its extension, followed by "_data".
  virtual String dataFolderName();

  // The viewer's translation of key; the empty text for a null key, without a viewer call.
  String getText(const char* key);
  // The plug-in folder followed by fileName.
  String pluginFilePath(const String& fileName) const;

  HINSTANCE moduleInstance;
  viewer::Callback clickCallback = nullptr;
  int pluginId = 0;
  String pluginFolder;      // ends in a backslash
  String userDataFolder;    // ends in a backslash
  String commonDataFolder;  // ends in a backslash
  viewer::ObjectId allObjectsId = 0;
  viewer::ObjectId selectedId = 0;
  // Changes at every model load and close: what was begun over one model (a modal dialog) tells
  // by it that the model went.
  unsigned modelGeneration = 0;
  String name;
  HWND mainWindow = nullptr;

 protected:
  // "lang." and the viewer's language code, with "lang.en" as the fallback.
  void loadLanguage();
};

// The module file's path up to, and without, its last backslash (the whole path without one).
String moduleDirectory(HINSTANCE module);
// The part of the module file's path after its last backslash (the whole path without one).
String moduleFileName(HINSTANCE module);
// The local (true) or common (false) application-data folder, without a trailing backslash.
String appDataFolder(bool local);

}  // namespace cpp
