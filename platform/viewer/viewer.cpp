// The viewer's state and what its functions do with it.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>
#include <unistd.h>

#include <shlobj.h>
#include <winsim.h>
#include <winuser.h>

#include "lumora_sim.h"

namespace lumora {

namespace {

// Indexed by an Event's integer value in eventName, eventByName and the events_ table, so entry i
// must name the event whose value is i; kEventCount sets the array's size.
constexpr const char* kEventNames[kEventCount] = {
    "on_measure_change", "on_model_clear", "on_main_form_close", "on_selection_change", "on_hover", "on_draw",
    "on_draw_object_click", "on_context_menu", "on_gallery_item_context_menu", "on_tab_change",
    "on_tab_sheet_placement", "on_tab_sheet_change", "on_plugin_message", "on_property_change",
    "on_object_list_changed", "on_model_load", "on_save_lmf"};

// Every text a log line or message quotes passes through here, turning UTF-16 into UTF-8.
std::string narrowUtf8(const std::u16string& s) { return winsim::utf16ToUtf8(s); }

// The objects a tab sheet's client window stands for: one number per sheet, never dereferenced.
// A window of the viewer: the main window (top-level) or a child of it; made again when the
// platform's windows were reset since.
HWND viewerWindow(HWND& slot, HWND parent, int width, int height) {
  // The window is made again when the slot is empty or its handle is no longer a window, so a
  // handle kept across a reset of the platform's windows is replaced rather than used.
  if (!slot || !IsWindow(slot)) {
    slot = winsim::createWindow(nullptr, parent, (parent ? WS_CHILD : WS_OVERLAPPEDWINDOW) | WS_VISIBLE, 0, 0);
    MoveWindow(slot, 0, 0, width, height, FALSE);
  }
  return slot;
}

}  // namespace

const char* eventName(Event e) { return kEventNames[static_cast<int>(e)]; }

// Takes a name with or without its "on_" prefix: "hover" and "on_hover" both give the event at
// index 4. An unknown name gives nullopt.
std::optional<Event> eventByName(const std::string& name) {
  for (int i = 0; i < kEventCount; ++i)
    if (name == kEventNames[i] || "on_" + name == kEventNames[i]) return static_cast<Event>(i);
  return std::nullopt;
}

std::optional<int> measureKindByName(const std::string& name) {
  // The named kinds map to fixed numbers, and none of the names gives 6.
  static const std::pair<const char*, int> kinds[] = {{"volume", 0}, {"area", 1}, {"length", 2}, {"height", 3},
                                                      {"width", 4},  {"perimeter", 5}, {"count", 7}};
  for (const auto& k : kinds)
    if (name == k.first) return k.second;
  // Otherwise a string of one to three digits is taken as the kind's number, so "6" gives 6, while
  // "1234", "-1" and "" give nullopt; three digits at most cannot overflow stoi.
  if (!name.empty() && name.size() < 4 && name.find_first_not_of("0123456789") == std::string::npos)
    return std::stoi(name);
  return std::nullopt;
}

std::string Call::text() const {
  // For example, a call to plug-in 3 logged by click reads [3] => click(button=5 "Run"), and a
  // call that has a result gets " -> " and that result appended.
  std::string s = "[" + std::to_string(pluginId) + "] " + (toPlugin ? "=> " : "") + name + "(" + args + ")";
  if (!result.empty()) s += " -> " + result;
  return s;
}

Viewer& Viewer::instance() {
  // A function-local static, so there is one viewer per process, built on the first call.
  static Viewer v;
  return v;
}

Viewer::Viewer() { reset(); }

void Viewer::reset() {
  // unloadPlugins is called only when some plug-in is loaded.
  if (!plugins_.empty()) unloadPlugins();
  nextPluginId_ = 1;
  problems_.clear();
  model_.reset();
  loadedPath_.clear();
  entryFilter_ = nullptr;
  entrySizeExcess_ = 0;
  entries_.clear();
  needSave_ = false;
  selected_.clear();
  hidden_.clear();
  active_.reset();
  colors_.clear();
  current_ = 0;
  measureKind_ = 0;
  measures_.clear();
  for (auto& e : events_) e.clear();
  pending_.clear();
  groups_.clear();
  buttons_.clear();
  contextButtons_.clear();
  tabs_.clear();
  activeTab_ = 0;
  nextUiId_ = 1;
  clickedButton_ = 0;
  drawObjectId_ = 0;
  language_ = u"en";
  texts_.clear();
  openFilter_.clear();
  openFiles_.clear();
  progress_ = Progress{};
  progressCancelAfter_ = -1;
  progressCancelled_ = false;
  theme_ = 0;
  options_ = {{"use_geometry_cache", "1"}, {"language", "en"}};
  optionsFile_ = true;
  viewWidth_ = 640;
  viewHeight_ = 480;
  viewRect_.reset();
  // The first vector is the origin, the second has three components of ±1/√3 and so has unit
  // length (3 × 1/3 = 1), and the third is +Z.
  camera_ = Camera{{0, 0, 0}, {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), -1 / std::sqrt(3.0)}, {0, 0, 1}};
  pressed_.clear();
  invalidations_ = 0;
  perspective_ = true;
  zoomObject_ = 0;
  readEntry_ = nullptr;
  readPos_ = 0;
  lastEntrySize_ = 0;
  writeEntry_ = nullptr;
  saving_ = false;
  savingPlugin_ = 0;
  loading_ = false;
  setHandles_.clear();
  nextSetHandle_ = 1;
  modelTexts_.clear();
  modelTexts8_.clear();
  calls_.clear();
  callListener_ = nullptr;
}

void Viewer::problem(const std::string& text) {
  // Problems are both kept for the run and echoed to stderr at once; recording one never stops the
  // run.
  problems_.push_back(text);
  std::fprintf(stderr, "lumora: %s\n", text.c_str());
}

void Viewer::log(Call c) {
  calls_.push_back(std::move(c));
  // The listener sees each call right after it is stored, in the order the calls were made.
  if (callListener_) callListener_(calls_.back());
}

void Viewer::callPlugin(const std::string& what, const std::function<void()>& f) {
  // Any exception a plug-in's code throws, standard or not, becomes a recorded problem that names
  // `what`, and the caller goes on as if the call had returned.
  try {
    f();
  } catch (const std::exception& e) {
    problem(what + " let an exception out: " + e.what());
  } catch (...) {
    problem(what + " let an exception out");
  }
}

// --- models and projects ---

const Model& Viewer::model() const {
  if (!model_) throw Error("no model is open");
  return *model_;
}

Model& Viewer::mutableModel() {
  if (!model_) throw Error("no model is open");
  return *model_;
}

void Viewer::open(const std::string& hostPath) {
  std::string ext = std::filesystem::path(hostPath).extension().string();
  // The extension is lowercased, so "a.LMF" opens as a project; any other extension, or none, goes
  // to openModel.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".lmf") openProject(hostPath);
  else openModel(hostPath);
}

void Viewer::installModel(std::unique_ptr<Model> m, const std::u16string& path) {
  // The old texts go only after every plug-in has seen the new model's load.
  model_ = std::move(m);
  // Every per-model state is reset here except entries_, which each caller sets up itself
  // (openModel clears it).
  loadedPath_ = path;
  selected_.clear();
  hidden_.clear();
  // Objects whose visible flag is off start hidden; all others start shown.
  for (const auto& o : model_->objects)
    if (!o.visible) hidden_.insert(o.id);
  active_.reset();
  colors_.clear();
  current_ = 0;
  measureKind_ = 0;
  measures_.clear();
  setHandles_.clear();
  readEntry_ = nullptr;
  lastEntrySize_ = 0;
  needSave_ = false;
  zoomObject_ = 0;
}

void Viewer::notifyModelLoaded() {
  // loading_ is true only while the load callbacks run, so calls that check it can tell they come
  // from inside a load.
  loading_ = true;
  fire(Event::ModelLoad);
  for (auto& p : plugins_) {
    if (!p->exports.on_model_load_v2) continue;
    BYTE answer = 0;
    // The v2 load export is called with 0 for each plug-in that has it, and the call is logged
    // after it returns so that its answer is in the log.
    callPlugin(p->path + ": on_model_load_v2", [&] { answer = p->exports.on_model_load_v2(0); });
    log(Call{"on_model_load_v2", p->id, "byte=0", std::to_string(answer), true});
  }
  loading_ = false;
  // Tab sheet events that the load callbacks queued are run only once every plug-in has seen the
  // load.
  processPending();
}

void Viewer::openModel(const std::string& hostPath) {
  auto m = std::make_unique<Model>(loadModelFile(hostPath));
  // The texts handed out for the old model are moved into these locals, so their pointers stay
  // valid until openModel returns, after every plug-in has seen the new load; texts handed out
  // during the load fill the emptied sets.
  std::unordered_set<std::u16string> oldTexts;
  std::unordered_set<std::string> oldTexts8;
  oldTexts.swap(modelTexts_);
  oldTexts8.swap(modelTexts8_);
  installModel(std::move(m), winsim::toWindowsPath(hostPath));
  entries_.clear();
  notifyModelLoaded();
}

void Viewer::closeModel() {
  // ModelClear fires before the model is dropped, so its callbacks can still read the closing
  // model.
  fire(Event::ModelClear);
  model_.reset();
  loadedPath_.clear();
  entries_.clear();
  selected_.clear();
  current_ = 0;
  measures_.clear();
  modelTexts_.clear();
  modelTexts8_.clear();
}

// --- plug-ins ---

LoadedPlugin* Viewer::plugin(int id) {
  for (auto& p : plugins_)
    if (p->id == id) return p.get();
  return nullptr;
}

LoadedPlugin* Viewer::pluginByFolder(const std::string& folder) {
  for (auto& p : plugins_)
    if (p->folder == folder) return p.get();
  return nullptr;
}

std::string Viewer::folderOf(int pluginId) const {
  for (const auto& p : plugins_)
    if (p->id == pluginId) return p->folder;
  // A plug-in id that is not loaded still gets a folder name, e.g. 4 gives "plugin4", so messages
  // and entry keys have a name for it.
  return "plugin" + std::to_string(pluginId);
}

// The top-level window is made on first use at 1280x800, and made again after the platform's
// windows were reset.
HWND Viewer::mainWindow() const { return viewerWindow(mainWindow_, nullptr, 1280, 800); }

// --- the user's view ---

std::vector<ObjectId> Viewer::targets(ObjectId id) const {
  std::vector<ObjectId> ids;
  if (!model_) return ids;
  // The whole-model id stands for every object in model order, the selection node for the current
  // selection; any other id gives itself if the model has it, else nothing.
  if (id == kWholeModelId) {
    for (const auto& o : model_->objects) ids.push_back(o.id);
  } else if (id == selectionNodeId()) {
    ids = selected();
  } else if (model_->find(id)) {
    ids.push_back(id);
  }
  return ids;
}

// Gives 0 when no model is open.
ObjectId Viewer::selectionNodeId() const { return model_ ? 0xFFFFFFFFFFFFFFFEull : 0; }

void Viewer::select(ObjectId id, bool on) {
  // The whole-model id with `on` false clears every selected id, even ones no longer in the model;
  // with `on` true it selects every object through targets.
  if (id == kWholeModelId && !on) {  // the whole selection at once
    selected_.clear();
    return;
  }
  for (ObjectId t : targets(id)) {
    if (on) selected_.insert(t);
    else selected_.erase(t);
  }
  // Only a real object becomes current; selecting through the whole-model or selection-node id
  // changes the selection alone.
  if (on && model_ && model_->find(id)) current_ = id;
}

void Viewer::selectMany(const ObjectId* ids, int count) {
  for (int i = 0; i < count; ++i) select(ids[i], true);
}

void Viewer::userSelect(const std::vector<ObjectId>& ids) {
  selected_.clear();
  for (ObjectId id : ids) {
    if (!model_ || !model_->find(id)) throw Error("object " + std::to_string(id) + " is not in the model");
    selected_.insert(id);
  }
  // The last id given becomes current, so {3, 7} makes 7 current; an empty list clears the
  // selection and makes current 0. SelectionChange fires once per call.
  current_ = ids.empty() ? 0 : ids.back();
  fire(Event::SelectionChange);
}

void Viewer::userSetCurrent(ObjectId id) {
  // 0 (no current object) is accepted even with no model open.
  if (id != 0 && (!model_ || !model_->find(id))) throw Error("object " + std::to_string(id) + " is not in the model");
  current_ = id;
}

void Viewer::userEditProperty(ObjectId id, const std::u16string& set, const std::u16string& name, const Value& v) {
  Object* o = mutableModel().find(id);
  if (!o) throw Error("object " + std::to_string(id) + " is not in the model");
  auto s = std::find_if(o->propertySets.begin(), o->propertySets.end(), [&](auto& ps) { return ps.name == set; });
  // The set and the property are made when missing; PropertyChange fires even when the new value
  // equals the old one.
  if (s == o->propertySets.end()) s = o->propertySets.insert(o->propertySets.end(), PropertySet{set, {}, {}});
  auto p = std::find_if(s->properties.begin(), s->properties.end(), [&](auto& pr) { return pr.name == name; });
  if (p == s->properties.end()) s->properties.push_back(Property{name, v, {}});
  else p->value = v;
  fire(Event::PropertyChange);
}

void Viewer::setActive(const std::vector<ObjectId>& ids) {
  // An empty list lifts the restriction: active() then lists every object.
  if (ids.empty()) {
    active_.reset();
    return;
  }
  active_ = std::set<ObjectId>(ids.begin(), ids.end());
}

void Viewer::setVisible(ObjectId id, bool visible) {
  for (ObjectId t : targets(id)) {
    if (visible) hidden_.erase(t);
    else hidden_.insert(t);
  }
}

void Viewer::setMeasurement(int kind, std::vector<Measure> measures) {
  // Every object and second id is checked before anything changes, so a refused call keeps the old
  // measurement and fires nothing; an id of 0 means no object.
  for (const auto& m : measures)
    for (ObjectId id : {m.object, m.second})
      if (id != 0 && (!model_ || !model_->find(id)))
        throw Error("object " + std::to_string(id) + " is not in the model");
  measureKind_ = kind;
  measures_ = std::move(measures);
  fire(Event::MeasureChange);
}

std::vector<ObjectId> Viewer::selected() const {
  std::vector<ObjectId> ids;
  if (!model_) return ids;
  // Ids come in model order, not in the order they were selected.
  for (const auto& o : model_->objects)
    if (selected_.count(o.id)) ids.push_back(o.id);
  return ids;
}

std::vector<ObjectId> Viewer::visible() const {
  std::vector<ObjectId> ids;
  if (!model_) return ids;
  for (const auto& o : model_->objects)
    if (!hidden_.count(o.id)) ids.push_back(o.id);
  return ids;
}

std::vector<ObjectId> Viewer::active() const {
  std::vector<ObjectId> ids;
  if (!model_) return ids;
  // With no active set, each object counts as active.
  for (const auto& o : model_->objects)
    if (!active_ || active_->count(o.id)) ids.push_back(o.id);
  return ids;
}

std::vector<ObjectId> Viewer::measureObjects() const {
  std::vector<ObjectId> ids;
  // Each id is listed once, in the order of its first appearance; zeros are skipped.
  for (const auto& m : measures_)
    for (ObjectId id : {m.object, m.second})
      if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  return ids;
}

std::uint32_t Viewer::colorOf(ObjectId id) const {
  auto it = colors_.find(id);
  // 0 means the object has no colour of its own; setColor with 0 removes one.
  return it == colors_.end() ? 0 : it->second;
}

void Viewer::setColor(ObjectId id, std::uint32_t color) {
  for (ObjectId t : targets(id)) {
    if (color == 0) colors_.erase(t);
    else colors_[t] = color;
  }
}

void Viewer::setDefaultColor(ObjectId id) {
  for (ObjectId t : targets(id)) colors_.erase(t);
}

// --- events ---

void Viewer::registerEvent(int pluginId, Event e, void* callback) {
  // A null callback is dropped, so fire never calls through a null pointer.
  if (!callback) return;
  events_[static_cast<int>(e)].push_back(Registration{pluginId, callback});
}

std::size_t Viewer::registrations(Event e) const { return events_[static_cast<int>(e)].size(); }

std::vector<int> Viewer::registeredBy(Event e) const {
  std::vector<int> ids;
  for (const auto& r : events_[static_cast<int>(e)]) ids.push_back(r.pluginId);
  return ids;
}

void Viewer::fire(Event e) {
  auto regs = events_[static_cast<int>(e)];  // a callback may register more
  for (const auto& r : regs) {
    // The event is logged before its callback runs, so the log shows it ahead of any calls the
    // callback makes.
    log(Call{eventName(e), r.pluginId, "", "", true});
    callPlugin(folderOf(r.pluginId) + ": " + eventName(e) + " callback",
               [&] { reinterpret_cast<EventCallback>(r.callback)(); });
  }
}

void Viewer::firePlacement(const TabSheet& sheet) {
  // The client width is a third of the view: 640 / 3 gives 213 with integer division.
  TabSheetPlacement rec{sheet.id, sheet.window, viewWidth_ / 3, viewHeight_};
  // Iterates over a copy of the registrations, as fire does.
  for (const auto& r : std::vector<Registration>(events_[static_cast<int>(Event::TabSheetPlacement)])) {
    log(Call{"on_tab_sheet_placement", r.pluginId,
             "sheet=" + std::to_string(rec.sheetId) + ", width=" + std::to_string(rec.clientWidth) +
                 ", height=" + std::to_string(rec.clientHeight),
             "", true});
    callPlugin(folderOf(r.pluginId) + ": on_tab_sheet_placement callback",
               [&] { reinterpret_cast<TabSheetPlacementCallback>(r.callback)(&rec); });
  }
}

void Viewer::fireTabSheetChange(const TabSheet& sheet) {
  TabSheetChange rec{sheet.id, 1};
  for (const auto& r : std::vector<Registration>(events_[static_cast<int>(Event::TabSheetChange)])) {
    log(Call{"on_tab_sheet_change", r.pluginId, "sheet=" + std::to_string(rec.sheetId), "", true});
    callPlugin(folderOf(r.pluginId) + ": on_tab_sheet_change callback",
               [&] { reinterpret_cast<TabSheetChangeCallback>(r.callback)(&rec); });
  }
}

void Viewer::firePluginMessage(const std::u16string& sender, const std::u16string& text, ObjectId id) {
  PluginMessage rec{1, 0, text.c_str(), id};
  for (const auto& r : std::vector<Registration>(events_[static_cast<int>(Event::PluginMessage)])) {
    BYTE answer = 0;
    callPlugin(folderOf(r.pluginId) + ": on_plugin_message callback",
               [&] { answer = reinterpret_cast<PluginMessageCallback>(r.callback)(sender.c_str(), &rec); });
    // Logged after the callback returns so the plug-in's answer is in the log; an answer from a
    // callback that threw stays 0.
    log(Call{"on_plugin_message", r.pluginId,
             "sender=\"" + narrowUtf8(sender) + "\", text=\"" + narrowUtf8(text) + "\", id=" + std::to_string(id),
             std::to_string(answer), true});
  }
}

void Viewer::fireDrawObjectClick(int drawObjectId) {
  // The id is kept so the callbacks fired next can ask which draw object was clicked.
  drawObjectId_ = drawObjectId;
  fire(Event::DrawObjectClick);
}

void Viewer::guiColorsChange() {
  for (auto& p : plugins_) {
    if (!p->exports.on_gui_colors_change) continue;
    log(Call{"on_gui_colors_change", p->id, "", "", true});
    callPlugin(p->path + ": on_gui_colors_change", [&] { p->exports.on_gui_colors_change(); });
  }
}

void Viewer::processPending() {
  while (!pending_.empty()) {
    PendingSheet ps = pending_.front();
    // The queue is run first in, first out; sheets that callbacks queue while it runs are handled
    // in the same loop.
    pending_.erase(pending_.begin());
    auto it = std::find_if(tabs_.begin(), tabs_.end(), [&](const TabSheet& t) { return t.id == ps.sheet; });
    // A sheet removed since it was queued is skipped; the found sheet is copied because the
    // callbacks may change tabs_.
    if (it == tabs_.end()) continue;
    TabSheet sheet = *it;
    if (ps.placement) firePlacement(sheet);
    else fireTabSheetChange(sheet);
  }
}

// --- ribbon, context menu, tab sheets ---

int Viewer::createGroup(int pluginId, const std::u16string& caption) {
  // Groups, buttons and tab sheets take their ids from one counter, so no two of them share an id
  // until reset.
  groups_.push_back(RibbonGroup{nextUiId_++, pluginId, caption});
  return groups_.back().id;
}

int Viewer::createButton(int pluginId, int group, EventCallback click) {
  Button b;
  b.id = nextUiId_++;
  b.pluginId = pluginId;
  b.group = group;
  b.click = click;
  buttons_.push_back(b);
  return b.id;
}

Button* Viewer::button(int id) {
  for (auto& b : buttons_)
    if (b.id == id) return &b;
  return nullptr;
}

void Viewer::click(int buttonId) {
  Button* b = button(buttonId);
  if (!b) throw Error("no button " + std::to_string(buttonId));
  // What the log and the problem message need is read from the button before its callback runs.
  EventCallback cb = b->click;
  int pid = b->pluginId;
  std::string caption = narrowUtf8(b->caption);
  clickedButton_ = buttonId;
  log(Call{"click", pid, "button=" + std::to_string(buttonId) + " \"" + caption + "\"", "", true});
  if (cb) callPlugin(folderOf(pid) + ": click callback of \"" + caption + "\"", [&] { cb(); });
  // Tab sheet events the click queued run right after it.
  processPending();
}

void Viewer::clickButton(const std::u16string& caption, const std::function<void()>& announce) {
  std::vector<int> found;
  for (const auto& b : buttons_)
    if (b.caption == caption) found.push_back(b.id);
  // The caption must match exactly one button; announce runs only after both checks pass.
  if (found.empty()) throw Error("no button is captioned \"" + narrowUtf8(caption) + "\"");
  if (found.size() > 1) throw Error("several buttons are captioned \"" + narrowUtf8(caption) + "\"");
  if (announce) announce();
  click(found[0]);
}

void Viewer::openContextMenu() {
  // Cleared first, so the menu holds only the buttons the plug-ins add during this ContextMenu
  // event.
  contextButtons_.clear();
  fire(Event::ContextMenu);
}

void Viewer::addContextButton(int id) {
  // Ids of unknown buttons are ignored.
  if (button(id)) contextButtons_.push_back(id);
}

void Viewer::clickContextButton(const std::u16string& caption, const std::function<void()>& announce) {
  // The first button added with that caption wins.
  for (int id : contextButtons_)
    if (button(id)->caption == caption) {
      if (announce) announce();
      click(id);
      return;
    }
  throw Error("the context menu has no button captioned \"" + narrowUtf8(caption) + "\"");
}

int Viewer::createTabSheet(int pluginId, const std::u16string& caption) {
  int id = nextUiId_++;
  // A null slot makes viewerWindow create a new child window of the main window for every sheet, a
  // third of the view wide.
  HWND sheet = nullptr;
  viewerWindow(sheet, mainWindow(), viewWidth_ / 3, viewHeight_);
  tabs_.push_back(TabSheet{id, pluginId, caption, sheet});
  return id;
}

void Viewer::activateTabSheet(int id, bool byUser) {
  // An unknown sheet id is ignored.
  if (std::none_of(tabs_.begin(), tabs_.end(), [&](const TabSheet& t) { return t.id == id; })) return;
  bool changed = activeTab_ != id;
  activeTab_ = id;
  // A placement is queued on every activation, a sheet change only when the active sheet changes.
  pending_.push_back(PendingSheet{id, true});
  if (changed) pending_.push_back(PendingSheet{id, false});
  // Activations not by the user stay queued until the next processPending, such as after a click
  // or a model load.
  if (byUser) {
    fire(Event::TabChange);
    processPending();
  }
}

void Viewer::activateTab(const std::u16string& caption) {
  for (const auto& t : tabs_)
    if (t.caption == caption) {
      activateTabSheet(t.id, true);
      return;
    }
  throw Error("no tab sheet is captioned \"" + narrowUtf8(caption) + "\"");
}

// --- texts ---

bool Viewer::loadTexts(int pluginId, const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return false;
  std::map<std::string, std::u16string> table;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // A UTF-8 byte order mark is removed from the first line only.
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    // Lines without '=' or with an empty key are skipped; the value is everything after the first
    // '=', so "a=b=c" maps "a" to "b=c", and a later line with the same key replaces an earlier
    // one.
    if (eq == std::string::npos || eq == 0) continue;
    table[line.substr(0, eq)] = winsim::utf8ToUtf16(line.substr(eq + 1));
  }
  // A loaded file replaces the plug-in's whole table; a file that cannot be opened leaves the old
  // table in place.
  texts_[pluginId] = std::move(table);
  return true;
}

std::u16string Viewer::text(int pluginId, const std::string& key) const {
  auto t = texts_.find(pluginId);
  if (t != texts_.end()) {
    auto it = t->second.find(key);
    if (it != t->second.end()) return it->second;
  }
  // An unknown key, or a plug-in with no table, gives the key itself, converted from the ANSI code
  // page.
  return winsim::ansiToUtf16(key);
}

// --- dialogs and progress ---

int Viewer::messageBox(int, const std::u16string& caption, const std::u16string& text, int type) {
  // The answer a box gets when no answer was scripted for it is worked out from its type; a
  // scripted answer overrides it.
  int fallback = winsim::unscriptedMessageBoxAnswer(static_cast<unsigned>(type));
  auto a = winsim::takeAnswer("lumora.message_box");
  winsim::Shown s;
  s.kind = "lumora.message_box";
  s.caption = caption;
  s.text = text;
  s.flags = type;
  s.answer = a ? a->code : fallback;
  s.scripted = a.has_value();
  winsim::logShown(s);
  return s.answer;
}

bool Viewer::openFileDialog() {
  auto a = winsim::takeAnswer("lumora.open_dialog");
  winsim::Shown s;
  s.kind = "lumora.open_dialog";
  s.caption = openFilter_;
  s.scripted = a.has_value();
  // A file counts as chosen only for a scripted IDOK answer with a non-empty path; anything else,
  // including no script, is a cancel.
  bool chosen = a && a->code == IDOK && !a->text.empty();
  s.text = chosen ? a->text : u"";
  s.answer = chosen ? 1 : 0;
  winsim::logShown(s);
  openFiles_.clear();
  if (chosen) openFiles_.push_back(a->text);
  return chosen;
}

void Viewer::scriptProgressCancel(int afterUpdates) {
  // A negative count is taken as 0, which cancels the very first update; -1, set by reset, never
  // cancels.
  progressCancelAfter_ = afterUpdates < 0 ? 0 : afterUpdates;
  progressCancelled_ = false;
}

void Viewer::showProgress(bool shown, const std::u16string& caption) {
  progress_.shown = shown;
  progress_.caption = shown ? caption : u"";
  progress_.text.clear();
  progress_.position = progress_.maximum = 0;
  // Hiding the bar after a cancel ends that cancel and disarms it; hiding without one keeps the
  // countdown running.
  if (!shown && progressCancelled_) {
    progressCancelled_ = false;
    progressCancelAfter_ = -1;
  }
}

bool Viewer::updateProgress(int position, const std::u16string* text, int maximum) {
  ++progress_.updates;
  progress_.position = position;
  progress_.maximum = maximum;
  if (text) progress_.text = *text;
  // With a count of 2, the first two updates return true (2 to 1, 1 to 0) and the third finds 0,
  // cancels and returns false, as does each update after it until the bar is hidden.
  if (progressCancelAfter_ == 0) progressCancelled_ = true;
  if (progressCancelled_) return false;
  if (progressCancelAfter_ > 0) --progressCancelAfter_;
  return true;
}

// --- theme and options ---

void Viewer::setTheme(int theme) {
  // Plug-ins are told of a colour change only when the theme really changes.
  if (theme == theme_) return;
  theme_ = theme;
  guiColorsChange();
}

std::uint32_t Viewer::guiColor(int index) const {
  // Windows colours (0x00BBGGRR) of the light, blue and dark themes, by the role the viewer's
  // plug-ins give each index: 0 to 3 the faces of forms and panels (0 the form, 1 a lighter area,
  // also the ground of read-only cells, 2 the button bars, 3 a page), 4 and 5 the light and dark
  // edges of panels and grids, 6 the area under a grid's rows, 7 the cell lines, 8 and 9 the light
  // and dark edges of a header cell, 10 the header text on the header gradient 11 (top) to 12
  // (bottom), 13 to 15 the focused cell's gradient and 16 to 18 the selected row's (light, mid,
  // end). The light themes are light with dark text. The dark theme has dark faces (their texts
  // turn light); its grids' cells keep their white ground and black text, and their headers are
  // mid grey under dark text, as a header text has to read on the light header a grid may keep.
  static const std::uint32_t light[19] = {0xF3F3F3, 0xFBFBFB, 0xE6E6E6, 0xF9F9F9, 0xD5D5D5, 0xABABAB, 0xFFFFFF,
                                          0xDADADA, 0xFFFFFF, 0xC4C4C4, 0x262626, 0xFAFAFA, 0xE2E2E2, 0xFFF6EC,
                                          0xF7DEC4, 0xFAE8D6, 0xFFFAF5, 0xFBE6D2, 0xFDF0E4};
  static const std::uint32_t blue[19] = {0xF5E9DF, 0xFBF5F0, 0xF0DED0, 0xFAF0E8, 0xEBD2BE, 0xD2AA8C, 0xFDF9F5,
                                         0xECDCD0, 0xFFFFFF, 0xDCB9A0, 0x8B4215, 0xFDF8F4, 0xF3E2D6, 0xCEF4FF,
                                         0x8CD5FF, 0xAAE4FF, 0xEBFBFF, 0xA6E8FF, 0xC4F0FF};
  static const std::uint32_t dark[19] = {0x302D2D, 0x9A9A9A, 0x1E1E1E, 0x373333, 0x4A4646, 0x141414, 0x262525,
                                         0xB4B4B4, 0xB0B0B0, 0x5A5A5A, 0x101010, 0xA4A4A4, 0x8A8A8A, 0xF7E4CC,
                                         0xEFC999, 0xF3D6B3, 0xFAEEE1, 0xF0D6B8, 0xF5E2CC};
  // An index outside 0 to 18 gives 0; theme 1 picks the blue table, 2 the dark one, and any other
  // value the light one.
  if (index < 0 || index >= 19) return 0;
  return theme_ == 1 ? blue[index] : theme_ == 2 ? dark[index] : light[index];
}

std::string Viewer::optionsPath() const { return winsim::profileDir() + "/AppData/Local/Lumora/main.cfg"; }

void Viewer::writeOptions() {
  std::filesystem::path p(optionsPath());
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
  // Written under a temporary name of its own, made exclusively, then put in place: another
  // viewer of the same user writing its options at the same time writes another file.
  std::string text = "# Lumora options\n";
  for (const auto& [k, v] : options_) text += k + "=" + v + "\n";
  std::string tmp = p.string() + ".XXXXXX";
  // mkstemp swaps the trailing XXXXXX for a unique suffix and creates the file exclusively, in the
  // same folder as the target so the later rename stays in one directory.
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw Error(p.string() + ": cannot write the options file: " + std::strerror(errno));
  std::size_t done = 0;
  // Partial writes are resumed and writes interrupted by a signal are retried; a write that
  // returns 0 ends the loop.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // A short write takes its errno, or ENOSPC when the write returned 0 without setting errno.
  const int error = done == text.size() ? 0 : errno ? errno : ENOSPC;
  // A failing close is an error too, and the half-written temporary file is removed before the
  // error is thrown.
  if (::close(fd) != 0 || error) {
    const std::string why = std::strerror(error ? error : errno);
    std::filesystem::remove(tmp, ec);
    throw Error(p.string() + ": cannot write the options file: " + why);
  }
  // The rename replaces the old options file with the complete new one in one step, so a reader
  // never sees a half-written file.
  std::filesystem::rename(tmp, p, ec);
  if (ec) {
    const std::string why = ec.message();
    std::filesystem::remove(tmp, ec);
    throw Error(p.string() + ": cannot write the options file: " + why);
  }
  optionsFile_ = true;
}

void Viewer::setOption(const std::string& name, const std::string& value) {
  // The option changes in memory before the file is written; if writing throws, the in-memory
  // change stays.
  options_[name] = value;
  writeOptions();
}

void Viewer::removeOption(const std::string& name) {
  options_.erase(name);
  writeOptions();
}

void Viewer::removeOptionsFile() {
  std::error_code ec;
  std::filesystem::remove(optionsPath(), ec);
  optionsFile_ = false;
}

// --- project entries ---

bool Viewer::beginReadEntry(int pluginId, const std::u16string& name) {
  // The read state is cleared first, so a failed begin leaves no entry open and entrySize gives 0.
  readEntry_ = nullptr;
  readPos_ = 0;
  lastEntrySize_ = 0;
  auto f = entries_.find(folderOf(pluginId));
  if (f == entries_.end() || name.empty()) return false;
  auto e = f->second.find(name);
  if (e == f->second.end()) return false;
  readEntry_ = &e->second;
  // The reported size is the real size plus entrySizeExcess_, which reset sets to 0.
  lastEntrySize_ = static_cast<std::int64_t>(e->second.size()) + entrySizeExcess_;
  return true;
}

std::int64_t Viewer::readEntry(void* buffer, std::int64_t size) {
  if (!readEntry_ || !buffer || size <= 0) return 0;
  // Each read gives at most what is left: a 10-byte entry read 4 bytes at a time gives 4, 4, 2,
  // then 0.
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), readEntry_->size() - readPos_);
  std::memcpy(buffer, readEntry_->data() + readPos_, n);
  readPos_ += n;
  return static_cast<std::int64_t>(n);
}

std::int64_t Viewer::entrySize() const { return lastEntrySize_; }

bool Viewer::beginWriteEntry(int pluginId, const std::u16string& name) {
  writeEntry_ = nullptr;
  // Entries can be written only while a save is running, and only under a non-empty name.
  if (!saving_ || name.empty()) return false;
  // Missing folder and entry maps are created; clearing makes a second write of the same name
  // replace the first rather than add to it.
  std::string& bytes = entries_[folderOf(pluginId)][name];
  bytes.clear();
  writeEntry_ = &bytes;
  readEntry_ = nullptr;  // the map may hold the entry being read; start it over
  return true;
}

std::int64_t Viewer::writeEntry(const void* buffer, std::int64_t size) {
  if (!writeEntry_ || !buffer || size <= 0) return 0;
  // Every call appends the whole buffer and reports its full size.
  writeEntry_->append(static_cast<const char*>(buffer), static_cast<std::size_t>(size));
  return size;
}

// --- property writes ---

namespace {
template <typename V>
Value valueFrom(const V& v) {
  Value out;
  // Type 0 is text and any other type a number; a null text gives an empty string.
  if (v.type == 0) {
    out.type = Value::Text;
    out.text = v.text ? std::u16string(v.text) : std::u16string();
  } else {
    out.type = Value::Real;
    out.number = v.number;
  }
  if (v.unit) {
    out.hasUnit = true;
    // The unit comes in the ANSI code page and is stored as UTF-8, converted through UTF-16.
    out.unit = winsim::utf16ToUtf8(winsim::ansiToUtf16(v.unit));
  }
  return out;
}

// The reference returned holds only until propertySets grows again.
PropertySet& setOf(Object& o, const std::u16string& name) {
  for (auto& s : o.propertySets)
    if (s.name == name) return s;
  o.propertySets.push_back(PropertySet{name, {}, {}});
  return o.propertySets.back();
}

void putProperty(PropertySet& s, const std::u16string& name, const Value& v) {
  for (auto& p : s.properties)
    if (p.name == name) {
      p.value = v;
      return;
    }
  s.properties.push_back(Property{name, v, {}});
}
}  // namespace

void Viewer::writeProperty(const PropertyTarget& target, const PropertyValue& value) {
  // Writes with no model, no set or property name, or an unknown object are ignored without a
  // message.
  if (!model_ || !target.setName || !target.propertyName) return;
  Object* o = model_->find(target.objectId);
  if (!o) return;
  putProperty(setOf(*o, target.setName), target.propertyName, valueFrom(value));
}

bool Viewer::deleteProperty(const PropertyTarget& target) {
  if (!model_ || !target.setName) return false;
  Object* o = model_->find(target.objectId);
  if (!o) return false;
  auto s = std::find_if(o->propertySets.begin(), o->propertySets.end(),
                        [&](const PropertySet& ps) { return ps.name == target.setName; });
  if (s == o->propertySets.end()) return false;
  // A null property name deletes the whole set.
  if (!target.propertyName) {
    o->propertySets.erase(s);
    return true;
  }
  auto p = std::find_if(s->properties.begin(), s->properties.end(),
                        [&](const Property& pr) { return pr.name == target.propertyName; });
  if (p == s->properties.end()) return false;
  s->properties.erase(p);
  return true;
}

int Viewer::propertyOperation(const PropertyOperation& op, const PropertyOperationValue& value) {
  if (!model_) return 0;
  std::u16string name = value.name ? value.name : u"";
  // Operation 1 makes sure the named set exists and hands out a new handle to it; handles count up
  // from 1, so 0 always means failure.
  if (op.operation == 1) {
    Object* o = model_->find(op.objectId);
    if (!o) return 0;
    setOf(*o, name);
    int h = nextSetHandle_++;
    setHandles_[h] = SetHandle{op.objectId, name};
    return h;
  }
  // Operation 2 writes a property through a handle; a set deleted since the handle was made is
  // made again, and the handle is returned on success.
  if (op.operation == 2) {
    auto it = setHandles_.find(op.setHandle);
    if (it == setHandles_.end()) return 0;
    Object* o = model_->find(it->second.object);
    if (!o) return 0;
    putProperty(setOf(*o, it->second.set), name, valueFrom(value));
    return op.setHandle;
  }
  // Any other operation number gives 0.
  return 0;
}

// --- texts handed out ---

const WCHAR* Viewer::modelText(const std::u16string& s) { return modelTexts_.insert(s).first->c_str(); }
// When the text equals the copy already handed out, the same pointer is handed again; otherwise
// the text is interned and the handle updated.
const WCHAR* Viewer::modelText(const std::u16string& s, const HandedText& handed) {
  if (!handed.copy || *handed.copy != s) handed.copy = &*modelTexts_.insert(s).first;
  return handed.copy->c_str();
}
// Interned like modelText, so a pointer stays valid until modelTexts8_ is cleared, as closeModel
// and reset do.
const char* Viewer::modelText8(const std::string& s) { return modelTexts8_.insert(s).first->c_str(); }
// Unlike the model texts, sessionTexts_ is cleared neither by reset nor by closeModel.
const WCHAR* Viewer::sessionText(const std::u16string& s) { return sessionTexts_.insert(s).first->c_str(); }

}  // namespace lumora
