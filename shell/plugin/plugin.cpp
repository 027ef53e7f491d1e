#include "shell/plugin/plugin.h"

#include <dxCore.hpp>

#include "gui/manual_add.h"
#include "gui/properties_panel.h"
#include "model/import.h"
#include "selection/shared_iterator.h"
#include "shell/form_bases.h"
#include "shell/helpers.h"
#include "shell/lm_options_manager.h"
#include "shell/settings.h"
#include "shell/theme.h"
#include "shell/viewer_functions.h"

namespace {
constexpr const char16_t* kProduct = u"Carbonet";
constexpr const char16_t* kMaker = u"Melvex";
constexpr const char16_t* kMakerWeb = u"https://melvex.example";
constexpr const char16_t* kMakerEmail = u"info@melvex.example";
constexpr int kYesNoQuestion = 36, kYes = 6;
constexpr int kSettingsNoticeBox = 48;  // a warning with OK

// Fetches a list of ids count first.
template <class Fetch>
std::vector<viewer::ObjectId> fetchIds(Fetch fetch) {
  int count = fetch(nullptr, 0);
  std::vector<viewer::ObjectId> ids(static_cast<std::size_t>(std::max(0, count)));
  if (!ids.empty()) {
    int got = fetch(ids.data(), static_cast<int>(ids.size()));
    if (got >= 0 && static_cast<std::size_t>(got) < ids.size()) ids.resize(static_cast<std::size_t>(got));
  }
  return ids;
}

// The viewer's own folder: the per-user data folder cut before its last "plugins" folder (the
// one the plug-in's folder lies in; the profile's path may hold one as well), or the folder itself
// when it holds none.
String viewerFolder(const String& userDataFolder) {
  const std::u16string& path = userDataFolder.str();
  std::size_t at = path.rfind(u"\\plugins\\");
  return at == std::u16string::npos ? userDataFolder : String(path.substr(0, at + 1));
}
}  // namespace

Plugin* pluginInstance = nullptr;

Plugin::Plugin(HINSTANCE moduleInstance) : vcl_mx::PluginBase(moduleInstance, u"carbonet.dll") {
  moravelMap.referenceData = &dataSheet;
}

Plugin::~Plugin() {
  if (reportWindow) FreeAndNil(reportWindow);
  design.reset();
  deleteSettings();
  workbookCopy.reset();
  if (propertiesPanel) FreeAndNil(propertiesPanel);
  if (manualAddDialog) FreeAndNil(manualAddDialog);
  // The memory kept for the entries of later loads goes back with them.
  moravelMap.entries.clear();
  MoravelMap::releaseMemory();
}

void Plugin::deleteSettings() {
  if (!settings) return;
  if (vcl_mx::windowPlacements == settings->getWindowsGeometry()) vcl_mx::windowPlacements = nullptr;
  FreeAndNil(settings);
}

viewer::PluginInfo* Plugin::getPluginInfo(viewer::PluginInfo* info) {
  if (!info) return info;
  info->name = kProduct;
  info->author = kMaker;
  info->web = kMakerWeb;
  info->email = kMakerEmail;
  info->description = u"";
  info->folder = pluginFolder.c_str();
  return info;
}

// --- load, unload ---

void Plugin::onPluginLoad(int id, std::uint8_t flag, HWND window) {
  vcl_mx::PluginBase::onPluginLoad(id, flag, window);
  // The model cache learns the id first: the default link column's name is translated through it.
  objects::modelInfo.setPluginId(pluginId);
  exporter.setDefaultColumns();
  dxUnitsLoader()->Initialize();

  ribbonGroupId = viewer::create_group(pluginId, 0, getText("ribbon_group").c_str());
  struct ButtonDef {
    int* id;
    int group;
    const char* caption;
    const char* hint;
    const char16_t* image;
    const char16_t* smallImage;
  };
  const ButtonDef buttons[] = {
      {&importButtonId, ribbonGroupId, "btn_import", "btn_import.hint", u"import_32.png", u"import_16.png"},
      {&measureButtonId, ribbonGroupId, "btn_measure", "btn_measure.hint", u"measure_32.png", u"measure_16.png"},
      {&manualButtonId, -1, "btn_moravel", "btn_moravel.hint", nullptr, u"Moravel_16.png"},
      {&reportButtonId, ribbonGroupId, "btn_report", "btn_report.hint", u"report_32.png", u"report_16.png"},
  };
  for (const ButtonDef& b : buttons) {
    *b.id = viewer::create_button(pluginId, b.group, clickCallback);
    viewer::set_button_text(pluginId, *b.id, getText(b.caption).c_str(), getText(b.hint).c_str());
    if (b.image) viewer::set_button_image(pluginId, *b.id, pluginFilePath(b.image).c_str());
    viewer::set_button_small_image(pluginId, *b.id, pluginFilePath(b.smallImage).c_str());
  }

  tabSheetId = viewer::create_tab_sheet(pluginId, kProduct, false);
  viewer::activate_tab_sheet(pluginId, tabSheetId);

  if (propertiesPanel) FreeAndNil(propertiesPanel);
  propertiesPanel = Construct<TFormProperties>(this, &moravelMap);

  design.reset();
  design = std::make_unique<vcl_mx::UpdateDesign>(pluginId);

  loadSettings();

  Lmoptionsmanager::setOptionsFile(viewerFolder(userDataFolder) + u"main.cfg");

  // A load after an unload of this object (the library stayed attached) holds the data of the
  // open model already: what the user did since the project was saved stays, and only the
  // model's elements are read again. Otherwise the work that an unload kept for this model comes
  // back, or a model the viewer has open is read as its load reads it: its elements, its
  // properties and, for a project, the plug-in's entries.
  viewerClosing = false;
  const bool fresh = !loadedBefore;
  loadedBefore = true;
  const String model = modelOpen() ? loadedModelPath() : String();
  if (!fresh && (model.IsEmpty() || (dataModel && *dataModel == model))) {
    if (!model.IsEmpty()) {
      readModelElements();
      collectModelProperties();
    }
    // What the unload kept of the data is here already, when it kept it for what is open now;
    // work kept for a model that is not open waits for it.
    if (!keptAtUnload.IsEmpty() && keptFor == model) {
      DeleteFileW(keptAtUnload.c_str());
      keptAtUnload = String();
    }
    takeKeptWork(model, true);
    forgetSetsOfDroppedWork();
    return;
  }
  // Nothing of a fresh object is work yet; the model's load then notes what it reads.
  if (fresh) noteSavedState();
  if (!model.IsEmpty()) onModelLoadV2(0, true);
  else takeKeptWork(model, true);
}

String Plugin::loadedModelPath() { return viewer::viewerText(viewer::get_loaded_ifc_path(pluginId)); }

void Plugin::readModelElements() {
  cpp::PluginBase::onModelLoad();
  resetModelData();
}

void Plugin::loadSettings() {
  String folder = specialFolderPath(0);
  auto join = [](const String& a, const String& b) {
    if (a.IsEmpty() || a[a.Length()] == u'\\') return a + b;
    return a + u"\\" + b;
  };
  String path = join(join(folder, u"Melvex\\Repots"), u"settings.xml");
  deleteSettings();
  settings = Construct<Settings>(path);
  vcl_mx::windowPlacements = settings->getWindowsGeometry();
  applyReportSettings();
  // Told once, at the load: the save will leave the damaged file as it is.
  if (settings->fileNotKept()) {
    String reason;
    switch (settings->notKeptReason()) {
      case MX_config::NotKept::backupReadOnly: reason = getText("message.SettingsBackupReadOnly"); break;
      case MX_config::NotKept::backupNotReplaced: reason = getText("message.SettingsBackupNotReplaced"); break;
      case MX_config::NotKept::folderNotWritable: reason = getText("message.SettingsFolderNotWritable"); break;
      default: reason = fillIn(getText("message.SettingsNotRenamed"), {systemErrorText(settings->notKeptError())});
    }
    const String text = fillIn(getText("message.SettingsNotKept"), {path, reason});
    viewer::message_box(pluginId, kProduct, text.c_str(), kSettingsNoticeBox);
  }
}

void Plugin::applyReportSettings() {
  exporter.Distinct = settings->previewDistinct;
  exporter.AddColumnCount = settings->previewAddColumnCount;
  exporter.ExtraSpacing = settings->previewExtraSpacing;
  exporter.SummaryOnTop = settings->previewSummaryOnTop;
  exporter.UseUserColors = settings->previewUseUserColors;
  exporter.UseColors = settings->previewUseThemeColors;
  exporter.Theme = static_cast<std::int32_t>(settings->previewTheme);
  exporter.View = static_cast<std::int32_t>(settings->previewViewType);
  exporter.AddView = settings->previewAddView;
  exporter.ViewsOnSeparateSheet = settings->previewViewsOnSeparateSheet;
}

void Plugin::onPluginUnload() {
  // Told and kept while the viewer's functions and texts still serve; the unload goes on
  // whatever fails there.
  try {
    keepUnsavedWork();
  } catch (...) {
  }
  vcl_mx::PluginBase::onPluginUnload();
  if (reportWindow) FreeAndNil(reportWindow);
  if (manualAddDialog) FreeAndNil(manualAddDialog);
}

// --- commands ---

void Plugin::onButtonClick(int buttonId) {
  viewerClosing = false;
  if (buttonId == importButtonId) importWorkbook();
  if (buttonId == manualButtonId) manualAttribution(0);
  if (buttonId == measureButtonId) measure();
  if (buttonId == reportButtonId) showReport();
}

void Plugin::importWorkbook() {
  Import import(this, &dataSheet);
  try {
    import.importFromDialog();
  } catch (const Exception& e) {
    viewer::message_box(pluginId, kProduct, e.Message().c_str(), 16);
    return;
  } catch (const std::bad_alloc&) {
    viewer::message_box(pluginId, kProduct, getText("error.out_of_memory").c_str(), 16);
    return;
  }
  // The replacement is the import's last step: an error before it changed nothing.
  if (import.replaced()) {
    ++referenceDataRevision;
    // The project keeps the workbook as imported.
    if (auto bytes = import.takeFileBytes()) workbookCopy = std::move(bytes);
  }
  if (!dataSheet.ExcelPath.IsEmpty()) importedWorkbookPath = dataSheet.ExcelPath;
}

void Plugin::measure() {
  {
    Measurement measurement(this);
    measurement.run();
  }
  collectModelProperties();
  if (propertiesPanel) propertiesPanel->showObjectData(viewer::get_current_product(pluginId));
}

// Without a model there is nothing to attribute to: the command ends without a message, as it
// does when no reference data comes.
bool Plugin::modelOpen() { return !viewer::viewerText(viewer::get_loaded_ifc_path(pluginId)).IsEmpty(); }

void Plugin::manualAttribution(std::uint8_t mode) {
  if (!modelOpen()) return;
  if (dataSheet.isEmpty()) {
    if (viewer::message_box(pluginId, name.c_str(), getText("txt_noExcelDataQuestionYesNo").c_str(), kYesNoQuestion) ==
        kYes)
      importWorkbook();
  }
  if (dataSheet.isEmpty()) return;
  std::vector<viewer::ObjectId> ids =
      mode == 1 ? fetchIds([&](viewer::ObjectId* b, int n) { return viewer::get_measure_objects(pluginId, b, n); })
                : fetchIds([&](viewer::ObjectId* b, int n) { return viewer::get_selected(pluginId, b, n); });
  if (!manualAddDialog) {
    manualAddDialog = Construct<TFormManualAdd>(this, &dataSheet, &moravelMap);
    manualAddDialog->Caption = translate(this, "text.ManualAttribution");
  }
  if (manualAddDialog->assignDataToObjects(ids, mode == 0) && !ids.empty()) {
    collectModelProperties();
    if (propertiesPanel) propertiesPanel->showObjectData(ids.front());
    viewer::invalidate(pluginId);
  }
}

bool Plugin::manualAttributionFor(viewer::ObjectId id) {
  if (!modelOpen()) return false;
  std::vector<viewer::ObjectId> ids{id};
  if (!manualAddDialog) {
    manualAddDialog = Construct<TFormManualAdd>(this, &dataSheet, &moravelMap);
    manualAddDialog->Caption = translate(this, "text.ManualAttribution");
  }
  if (!manualAddDialog->assignDataToObjects(ids, true)) return false;
  collectModelProperties();
  if (propertiesPanel) propertiesPanel->showObjectData(id);
  viewer::invalidate(pluginId);
  return true;
}

void Plugin::copyElementData(viewer::ObjectId source, viewer::ObjectId target) { moravelMap.copyEntry(source, target); }

void Plugin::showReport() {
  if (!reportWindow) {
    if (!reportWindowHooks.create) return;
    reportWindow = reportWindowHooks.create(this);
    if (!reportWindow) return;
  }
  if (reportWindow->WindowState == wsMinimized) reportWindow->WindowState = wsNormal;
  reportWindow->Show();
}

// --- events ---

bool Plugin::onModelLoadV2(std::uint8_t flag) { return onModelLoadV2(flag, false); }

bool Plugin::onModelLoadV2(std::uint8_t, bool atPluginLoad) {
  viewerClosing = false;
  readModelElements();
  String path = loadedModelPath();
  dataModel = path;
  int slash = path.LastDelimiter(u"\\/:");
  int dot = path.LastDelimiter(u".");
  String extension = dot > slash ? path.SubString(dot, path.Length() - dot + 1).UpperCase() : String();
  // Entries belong to the project they came from.
  moravelMap.entries.clear();
  keptEntries.clear();
  // Work an unload kept for this model comes back in place of the project's entries. Otherwise
  // the load replaces the map, and the reference data and report definition where the project
  // holds them: what outlived the model before stays unsaved work.
  const unsigned keptWork = takeKeptWork(path, atPluginLoad);
  unsigned replaced = allWork;
  if (keptWork) {
    if (propertiesPanel) propertiesPanel->showObjectData(0);
  } else if (extension == u".LMF") {
    PluginLMFReader reader(pluginId, u"Carbonet/");
    replaced = loadProjectData(reader);
    collectModelProperties();
  } else {
    replaced = elementWork;
    if (propertiesPanel) propertiesPanel->showObjectData(0);
  }
  forgetSetsOfDroppedWork();
  // The memory kept from the entries before waits only for a model that has entries.
  if (moravelMap.entries.empty()) MoravelMap::releaseMemory();
  const bool window = reportWindow != nullptr;
  if (window) {
    if (reportWindowHooks.reload) reportWindowHooks.reload(reportWindow, 0);
    if (reportWindowHooks.refreshPreview) reportWindowHooks.refreshPreview(reportWindow);
    // What the window made of the definition is what the project's damaged entry stands for.
    noteKeptEntriesContent();
  }
  noteSavedState(replaced);
  if (keptWork) restoredWork = keptWork;
  return window;
}

// The viewer's texts of a closed model go with it: the model lists, caches and the report window
// let go of them. The model is still there during the event, so nothing is read from it.
void Plugin::onModelClear() {
  // Not a sign of a cancelled close: the viewer's own end may clear its model before the unload.
  ++modelGeneration;
  // The data stays until the next model load, but no longer belongs to an open model; its
  // attributions are of no project any more.
  dataModel.reset();
  savedMapRevision = moravelMap.revision();
  restoredWork &= ~elementWork;
  // The attribution dialog over the closed model closes with it.
  if (manualAddDialog && manualAddDialog->FormState.get().Contains(fsModal)) manualAddDialog->ModalResult = mrCancel;
  objects::Info& info = objects::modelInfo;
  info.objectIds.clear();
  info.fileIds.clear();
  info.objectInfos.clear();
  info.objectInfos2.clear();
  info.infoById.clear();
  modelProperties.clear();
  dropModelLists();
  if (propertiesPanel) propertiesPanel->showObjectData(0);
  if (reportWindow) {
    if (reportWindowHooks.modelClosed) reportWindowHooks.modelClosed(reportWindow);
    if (reportWindowHooks.reload) reportWindowHooks.reload(reportWindow, 0);
    if (reportWindowHooks.refreshPreview) reportWindowHooks.refreshPreview(reportWindow);
  }
}

void Plugin::resetModelData() {
  objects::modelInfo.reset();
  objects::modelInfo.collectProperties(objects::modelInfo.objectIds, modelProperties);
  dropModelLists();
}

// The materials, classifications, available properties and value caches of the model before.
void Plugin::dropModelLists() {
  materials = objects::MaterialSet();
  classifications.clear();
  exporter.availableProperties.clear();
  exporter.availableMaterials = objects::MaterialSet();
  valueCaches.clear();
  predicate::sharedClassificationIterator.reset();
}

void Plugin::onSelectionChange() {
  viewerClosing = false;
  refreshPropertiesPanel();
  if (reportWindow && reportWindowHooks.selectionChanged) reportWindowHooks.selectionChanged(reportWindow);
}

void Plugin::refreshPropertiesPanel() {
  if (!viewer::is_active_tab_sheet(pluginId, tabSheetId)) return;
  viewer::ObjectId id = viewer::get_current_product(pluginId);
  if (id != 0 && propertiesPanel) propertiesPanel->showObjectData(id);
}

// The plug-in's own writes of element properties reach no property-change event.
void Plugin::collectModelProperties() {
  objects::modelInfo.collectProperties(objects::modelInfo.objectIds, modelProperties);
}

void Plugin::onPropertyChange() {
  viewerClosing = false;
  collectModelProperties();
  exporter.availableProperties.clear();
  exporter.availableMaterials = objects::MaterialSet();
  valueCaches.clear();
}

void Plugin::onContextMenu() {
  viewerClosing = false;
  viewer::add_context_button(pluginId, manualButtonId);
  viewer::add_context_button(pluginId, measureButtonId);
}

void Plugin::onTabSheetPlacement(viewer::TabSheetPlacement* placement) {
  if (!placement || placement->sheetId != tabSheetId || !propertiesPanel) return;
  propertiesPanel->ParentWindow = placement->parent;
  propertiesPanel->ClientWidth = placement->clientWidth;
  propertiesPanel->ClientHeight = placement->clientHeight;
  propertiesPanel->initGrid();
  if (!propertiesPanel->Visible) propertiesPanel->Show();
}

void Plugin::onTabSheetChange(viewer::TabSheet* sheet) {
  viewerClosing = false;
  if (sheet && sheet->sheetId == tabSheetId) refreshPropertiesPanel();
}

void Plugin::onPluginMessage(const WCHAR* sender, viewer::PluginMessage* message) {
  if (!sender || String(sender) != u"edivo.dll" || !message || !message->product) return;
  if (String(message->product) != kProduct) return;
  moravelMap.remove(message->objectId, false);
}

void Plugin::onGuiColorsChange() {
  viewerClosing = false;
  if (design) design->updateSkin();
  if (propertiesPanel) propertiesPanel->applyDesign();
  if (reportWindow && reportWindowHooks.applyDesign) reportWindowHooks.applyDesign(reportWindow);
}

// --- model lists ---

const objects::MaterialSet& Plugin::modelMaterials() {
  if (materials.names.empty()) objects::modelInfo.collectMaterials(objects::modelInfo.objectIds, materials);
  return materials;
}

const std::vector<viewer::Classification>& Plugin::modelClassifications() {
  if (classifications.empty()) {
    int count = viewer::get_classifications(pluginId, nullptr, 0);
    if (count > 0) {
      classifications.resize(static_cast<std::size_t>(count));
      int got = viewer::get_classifications(pluginId, classifications.data(), count);
      if (got >= 0 && got < count) classifications.resize(static_cast<std::size_t>(got));
    }
  }
  return classifications;
}

bool Plugin::hasProperty(const WCHAR* set, const WCHAR* propertyName) {
  try {
    objects::PropertyPair key{set ? set : u"", propertyName ? propertyName : u""};
    return modelProperties.find(key) != modelProperties.end();
  } catch (...) {
    return false;
  }
}

bool Plugin::hasMaterial(const String& materialName) { return modelMaterials().names.count(materialName) != 0; }

bool Plugin::hasClassification(const String& classificationName, const String& edition) {
  try {
    for (const viewer::Classification& c : modelClassifications())
      if (String(c.name ? c.name : u"") == classificationName && String(c.edition ? c.edition : u"") == edition)
        return true;
  } catch (...) {
  }
  return false;
}
