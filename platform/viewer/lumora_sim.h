// The simulated Lumora viewer: its state, its user's actions and the plug-ins it loads. Tests and
// lumora-sim drive it through this interface; plug-ins reach it only through the exported viewer
// functions, bound by name.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "lumora_model.h"
#include "lumora_records.h"

namespace lumora {

// One call across the boundary: a viewer function called by a plug-in, or (toPlugin) an export
// or callback of a plug-in called by the viewer.
struct Call {
  std::string name;
  int pluginId = 0;
  std::string args;    // "name=value, ..." with texts in quotes (UTF-8)
  std::string result;  // empty for functions that answer nothing
  bool toPlugin = false;
  std::string text() const;  // one line, as --trace prints it
};

// The events a plug-in can register for, by the name of their registration function.
enum class Event {
  MeasureChange, ModelClear, MainFormClose, SelectionChange, Hover, Draw, DrawObjectClick, ContextMenu,
  GalleryItemContextMenu, TabChange, TabSheetPlacement, TabSheetChange, PluginMessage, PropertyChange,
  ObjectListChanged, ModelLoad, SaveLmf
};
constexpr int kEventCount = 17;
const char* eventName(Event e);
std::optional<Event> eventByName(const std::string& name);

struct RibbonGroup {
  int id = 0;
  int pluginId = 0;
  std::u16string caption;
};

struct Button {
  int id = 0;
  int pluginId = 0;
  int group = -1;  // -1: outside any group
  std::u16string caption, hint, image, smallImage;
  EventCallback click = nullptr;
};

struct TabSheet {
  int id = 0;
  int pluginId = 0;
  std::u16string caption;
  HWND window = nullptr;  // the sheet's client window, handed out in the placement record
};

struct Measure {
  double value = 0;
  ObjectId object = 0;
  ObjectId second = 0;
};

struct Progress {
  bool shown = false;
  std::u16string caption, text;
  int position = 0, maximum = 0;
  int updates = 0;
};

// A plug-in as the viewer holds it.
struct LoadedPlugin {
  int id = 0;
  std::string path;
  std::string folder;  // the file name without extension; names its folder in project files
  void* library = nullptr;
  std::u16string name, maker, web, email, description, pluginFolder;  // from get_plugin_info
  INT versionMajor = 0, versionMinor = 0;                           // from get_api_verion
  // Names the library looked up in the viewer's executable (GetProcAddress) while it attached,
  // and how many of them the viewer exports.
  int namesLookedUp = 0, namesFound = 0;
  struct Exports {
    BYTE(WINAPI* get_api_verion)(const INT*, INT*) = nullptr;
    PluginInfo*(WINAPI* get_plugin_info)(PluginInfo*) = nullptr;
    void(WINAPI* on_plugin_load)(INT, BYTE, HWND) = nullptr;
    void(WINAPI* on_plugin_unload)() = nullptr;
    void(WINAPI* on_gui_colors_change)() = nullptr;
    INT(WINAPI* on_drag_enter)(void*, INT, INT) = nullptr;
    INT(WINAPI* on_drag_over)(INT, INT, INT) = nullptr;
    INT(WINAPI* on_drop)(void*, INT, INT, INT) = nullptr;
    BYTE(WINAPI* on_model_load_v2)(BYTE) = nullptr;
    void(WINAPI* on_model_save_v2)() = nullptr;
    void(WINAPI* free_plugin)() = nullptr;
  } exports;
};

class Viewer {
 public:
  static Viewer& instance();
  // A fresh viewer: no model, no plug-ins (unload them first), no log, default options in memory.
  void reset();

  // --- plug-ins ---
  // Loads a plug-in as the viewer does and answers its id; throws Error when it is no plug-in.
  int loadPlugin(const std::string& hostPath);
  // The user closes the viewer: on_main_form_close, then the plug-ins are unloaded.
  void close();
  void unloadPlugins();  // on_plugin_unload, free_plugin, dlclose; last loaded first
  const std::vector<std::unique_ptr<LoadedPlugin>>& plugins() const { return plugins_; }
  LoadedPlugin* plugin(int id);
  HWND mainWindow() const;
  // Problems seen at the boundary: a plug-in call that raised an exception, a viewer function that
  // failed inside. lumora-sim fails a run that has any.
  const std::vector<std::string>& problems() const { return problems_; }
  void problem(const std::string& text);

  // --- models and projects ---
  void open(const std::string& hostPath);  // ".lmf" (any case) opens a project, else a model file
  void openModel(const std::string& hostPath);
  void openProject(const std::string& hostPath);
  void saveProject(const std::string& hostPath);
  void closeModel();  // on_model_clear, then no model
  bool hasModel() const { return model_ != nullptr; }
  const Model& model() const;
  Model& mutableModel();
  const std::u16string& loadedPath() const { return loadedPath_; }
  // Entries of the current project by plug-in folder and entry name.
  using Entries = std::map<std::string, std::map<std::u16string, std::string>>;
  const Entries& entries() const { return entries_; }
  bool needSave() const { return needSave_; }
  // For tests of damaged projects: changes the entries a project brings before the plug-ins read
  // them, and makes get_lmf_size report more bytes than an entry holds.
  void setProjectEntryFilter(std::function<void(Entries&)> f) { entryFilter_ = std::move(f); }
  void setEntrySizeExcess(std::int64_t bytes) { entrySizeExcess_ = bytes; }
  // For benchmarks that drive a plug-in object in the program: entries can be written between
  // these two calls as during the save event.
  void beginSaveFor(int pluginId) {
    saving_ = true;
    savingPlugin_ = pluginId;
  }
  void endSave() { saving_ = false; }
  void setNeedSave(bool v) { needSave_ = v; }

  // --- the user's view of the model ---
  void userSelect(const std::vector<ObjectId>& ids);  // replaces the selection, fires the event
  void userSetCurrent(ObjectId id);
  void userEditProperty(ObjectId id, const std::u16string& set, const std::u16string& name, const Value& v);
  void setActive(const std::vector<ObjectId>& ids);
  void setVisible(ObjectId id, bool visible);  // the whole-model id addresses every object
  void setMeasurement(int kind, std::vector<Measure> measures);  // fires on_measure_change
  std::vector<ObjectId> selected() const;
  std::vector<ObjectId> visible() const;
  std::vector<ObjectId> active() const;
  bool isSelected(ObjectId id) const { return selected_.count(id) != 0; }
  ObjectId current() const { return current_; }
  std::uint32_t colorOf(ObjectId id) const;  // the colour a plug-in gave, 0 for the default
  int measureKind() const { return measureKind_; }
  const std::vector<Measure>& measures() const { return measures_; }
  std::vector<ObjectId> measureObjects() const;
  // What viewer functions of the 3-D view do (plug-ins call these through the exports).
  void select(ObjectId id, bool on);
  void selectMany(const ObjectId* ids, int count);
  void setColor(ObjectId id, std::uint32_t color);
  void setDefaultColor(ObjectId id);
  std::vector<ObjectId> targets(ObjectId id) const;  // the objects an id addresses
  ObjectId selectionNodeId() const;

  // --- events ---
  void registerEvent(int pluginId, Event e, void* callback);
  std::size_t registrations(Event e) const;
  std::vector<int> registeredBy(Event e) const;
  void fire(Event e);  // an event without arguments, to every plug-in that registered it
  void firePlacement(const TabSheet& sheet);
  void fireTabSheetChange(const TabSheet& sheet);
  void firePluginMessage(const std::u16string& sender, const std::u16string& text, ObjectId id);
  void fireDrawObjectClick(int drawObjectId);
  void guiColorsChange();  // on_gui_colors_change of every plug-in
  // Runs what the viewer's message loop would deliver later: the placement and activation events
  // of tab sheets that a plug-in created or activated.
  void processPending();

  // --- ribbon, context menu, tab sheets ---
  int createGroup(int pluginId, const std::u16string& caption);
  int createButton(int pluginId, int group, EventCallback click);
  Button* button(int id);
  const std::vector<Button>& buttons() const { return buttons_; }
  const std::vector<RibbonGroup>& groups() const { return groups_; }
  // Throws Error when none or several match; `announce` is called once the button is found, before
  // its click, so that a refused click is never said as done.
  void clickButton(const std::u16string& caption, const std::function<void()>& announce = {});
  void click(int buttonId);
  int clickedButton() const { return clickedButton_; }
  int drawObjectId() const { return drawObjectId_; }
  void openContextMenu();  // empties the menu, fires on_context_menu
  void addContextButton(int id);
  const std::vector<int>& contextButtons() const { return contextButtons_; }
  void clickContextButton(const std::u16string& caption, const std::function<void()>& announce = {});
  int createTabSheet(int pluginId, const std::u16string& caption);
  void activateTabSheet(int id, bool byUser);
  void activateTab(const std::u16string& caption);  // the user switches sheets
  int activeTabSheet() const { return activeTab_; }
  const std::vector<TabSheet>& tabSheets() const { return tabs_; }

  // --- texts ---
  void setLanguage(const std::u16string& code) { language_ = code; }
  const std::u16string& language() const { return language_; }
  bool loadTexts(int pluginId, const std::string& hostPath);
  std::u16string text(int pluginId, const std::string& key) const;  // the key itself when untranslated

  // --- dialogs and progress ---
  // Message boxes take winsim answers of kind "lumora.message_box"; open dialogs of kind
  // "lumora.open_dialog" (text: the file name, code 0: cancel). Both are logged as shown.
  int messageBox(int pluginId, const std::u16string& caption, const std::u16string& text, int type);
  void setOpenDialogParams(const std::u16string& filter) { openFilter_ = filter; }
  bool openFileDialog();
  const std::vector<std::u16string>& openDialogFiles() const { return openFiles_; }
  void scriptProgressCancel(int afterUpdates);  // the update after that many answers false
  void showProgress(bool shown, const std::u16string& caption);
  bool updateProgress(int position, const std::u16string* text, int maximum);
  const Progress& progress() const { return progress_; }

  // --- theme and options ---
  // A change of theme sends the colours-change event to the loaded plug-ins, as the viewer does;
  // a plug-in loaded later finds the theme set.
  void setTheme(int theme);
  int theme() const { return theme_; }
  std::uint32_t guiColor(int index) const;
  // main.cfg in the viewer's per-user folder (local application data, "Lumora"); written at once.
  std::string optionsPath() const;
  void setOption(const std::string& name, const std::string& value);
  void removeOption(const std::string& name);
  void removeOptionsFile();
  void writeOptions();

  // --- 3-D view ---
  void setViewSize(int width, int height);
  // The rectangle get_view_rect answers, as a viewer may give it (any corners), until the next
  // setViewSize; the view itself keeps its size.
  void setViewRect(const ViewRect& r) { viewRect_ = r; }
  ViewRect viewRect() const;
  const Camera& camera() const { return camera_; }
  void setCamera(const Camera& c) { camera_ = c; }
  void zoomTo(ObjectId id);
  bool itemCommand(const std::u16string& item, const std::u16string& command);
  const std::vector<std::u16string>& pressedItems() const { return pressed_; }
  // The view as RGB bytes, rows from the top; deterministic for a model, camera and colours.
  std::vector<std::uint8_t> render(int width, int height) const;
  void writeViewPng(const std::string& hostPath, int width, int height) const;
  int invalidations() const { return invalidations_; }
  void invalidate() { ++invalidations_; }

  // --- project entries (what the entry functions do) ---
  bool beginReadEntry(int pluginId, const std::u16string& name);
  std::int64_t readEntry(void* buffer, std::int64_t size);
  std::int64_t entrySize() const;
  bool beginWriteEntry(int pluginId, const std::u16string& name);
  std::int64_t writeEntry(const void* buffer, std::int64_t size);

  // --- property writes ---
  void writeProperty(const PropertyTarget& target, const PropertyValue& value);
  bool deleteProperty(const PropertyTarget& target);
  int propertyOperation(const PropertyOperation& op, const PropertyOperationValue& value);

  // --- texts handed to plug-ins ---
  // Texts that belong to the model stay valid until the next model load; session texts (texts,
  // language, paths, dialog answers) while the viewer lives.
  const WCHAR* modelText(const std::u16string& s);
  const WCHAR* modelText(const std::u16string& s, const HandedText& handed);
  const char* modelText8(const std::string& s);
  const WCHAR* sessionText(const std::u16string& s);

  // --- the call log ---
  const std::vector<Call>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  void log(Call c);
  void setCallListener(std::function<void(const Call&)> f) { callListener_ = std::move(f); }

 private:
  Viewer();
  void installModel(std::unique_ptr<Model> m, const std::u16string& path);
  void notifyModelLoaded();
  LoadedPlugin* pluginByFolder(const std::string& folder);
  std::string folderOf(int pluginId) const;
  void callPlugin(const std::string& what, const std::function<void()>& f);

  std::vector<std::unique_ptr<LoadedPlugin>> plugins_;
  int nextPluginId_ = 1;
  mutable HWND mainWindow_ = nullptr;
  std::vector<std::string> problems_;

  std::unique_ptr<Model> model_;
  std::u16string loadedPath_;
  Entries entries_;
  bool needSave_ = false;
  std::set<ObjectId> selected_;
  std::set<ObjectId> hidden_;
  std::optional<std::set<ObjectId>> active_;  // none: every object is active
  std::map<ObjectId, std::uint32_t> colors_;
  ObjectId current_ = 0;
  int measureKind_ = 0;
  std::vector<Measure> measures_;

  struct Registration {
    int pluginId;
    void* callback;
  };
  std::vector<Registration> events_[kEventCount];
  struct PendingSheet {
    int sheet;
    bool placement;
  };
  std::vector<PendingSheet> pending_;

  std::vector<RibbonGroup> groups_;
  std::vector<Button> buttons_;
  std::vector<int> contextButtons_;
  std::vector<TabSheet> tabs_;
  int activeTab_ = 0;
  int nextUiId_ = 1;
  int clickedButton_ = 0;
  int drawObjectId_ = 0;

  std::u16string language_ = u"en";
  std::map<int, std::map<std::string, std::u16string>> texts_;

  std::u16string openFilter_;
  std::vector<std::u16string> openFiles_;
  Progress progress_;
  int progressCancelAfter_ = -1;
  bool progressCancelled_ = false;

  int theme_ = 0;
  std::map<std::string, std::string> options_;
  bool optionsFile_ = true;

  int viewWidth_ = 640, viewHeight_ = 480;
  std::optional<ViewRect> viewRect_;
  Camera camera_{};
  std::vector<std::u16string> pressed_;
  int invalidations_ = 0;
  bool perspective_ = true;
  ObjectId zoomObject_ = 0;  // 0: the whole model

  // The entry being read or written.
  std::function<void(Entries&)> entryFilter_;
  std::int64_t entrySizeExcess_ = 0;
  std::string* readEntry_ = nullptr;
  std::size_t readPos_ = 0;
  std::int64_t lastEntrySize_ = 0;
  std::string* writeEntry_ = nullptr;
  bool saving_ = false;
  int savingPlugin_ = 0;
  bool loading_ = false;

  struct SetHandle {
    ObjectId object;
    std::u16string set;
  };
  std::map<int, SetHandle> setHandles_;
  int nextSetHandle_ = 1;

  std::unordered_set<std::u16string> modelTexts_, sessionTexts_;
  std::unordered_set<std::string> modelTexts8_;

  std::vector<Call> calls_;
  std::function<void(const Call&)> callListener_;
};

inline Viewer& viewer() { return Viewer::instance(); }

// Quantity kinds of measurements by name ("volume", "area", "length", "count") or number.
std::optional<int> measureKindByName(const std::string& name);

}  // namespace lumora
