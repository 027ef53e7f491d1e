// Loading and unloading plug-ins as the viewer does: by file name, through their exports.
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

#include <winsim.h>

#include "lumora_sim.h"

namespace lumora {

namespace {

// The viewer's interface version handed to get_api_verion. The log line and the refusal message
// spell it out as 5.49, so changing it means changing them too.
constexpr INT kViewerVersion[2] = {5, 49};

// Stores what dlsym finds, cast to the slot's function-pointer type. A name that is not exported
// leaves the slot null, which the required-export check and the unload guards test.
template <typename T>
void bind(void* lib, const char* name, T& slot) {
  slot = reinterpret_cast<T>(dlsym(lib, name));
}

// Copies a plug-in's text into the viewer's own string; a null pointer becomes an empty text.
std::u16string copyText(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// What a library looks up by name in the viewer's executable while it attaches.
int namesLookedUp = 0;
int namesFound = 0;
// Installed only while dlopen runs, so the counters, reset just before, count the names one
// library asks for as it attaches and how many of them were found.
void countLookup(const char*, bool found) {
  ++namesLookedUp;
  if (found) ++namesFound;
}

}  // namespace

// The order is fixed: file, name, attach, exports, version, info, on_plugin_load. Each failure
// throws Error, and a missing export or a refused version detaches the library first. Returns the
// plug-in's id.
int Viewer::loadPlugin(const std::string& hostPath) {
  if (!std::filesystem::exists(hostPath)) throw Error(hostPath + ": no such plug-in file");
  // The viewer knows a plug-in by its file name: a second one of a loaded name (another copy,
  // from another folder) is refused before its library attaches, so that nothing of it runs.
  const std::string folder = std::filesystem::path(hostPath).stem().string();
  if (const LoadedPlugin* loaded = pluginByFolder(folder))
    throw Error(hostPath + ": a plug-in named " + folder + " is loaded already, from " + loaded->path);
  dlerror();
  namesLookedUp = namesFound = 0;
  winsim::setLookupListener(countLookup);
  // RTLD_NOW resolves every undefined name before dlopen returns, so all lookups happen while the
  // listener counts them. RTLD_LOCAL keeps the plug-in's names out of the global scope.
  void* lib = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  winsim::setLookupListener(nullptr);
  if (!lib) {
    const char* why = dlerror();
    throw Error(hostPath + ": cannot load the plug-in: " + (why ? why : "unknown reason"));
  }
  auto p = std::make_unique<LoadedPlugin>();
  p->path = hostPath;
  p->folder = folder;
  p->library = lib;
  p->namesLookedUp = namesLookedUp;
  p->namesFound = namesFound;
  auto& x = p->exports;
  bind(lib, "get_api_verion", x.get_api_verion);
  bind(lib, "get_plugin_info", x.get_plugin_info);
  bind(lib, "on_plugin_load", x.on_plugin_load);
  bind(lib, "on_plugin_unload", x.on_plugin_unload);
  bind(lib, "on_gui_colors_change", x.on_gui_colors_change);
  bind(lib, "on_drag_enter", x.on_drag_enter);
  bind(lib, "on_drag_over", x.on_drag_over);
  bind(lib, "on_drop", x.on_drop);
  bind(lib, "on_model_load_v2", x.on_model_load_v2);
  bind(lib, "on_model_save_v2", x.on_model_save_v2);
  bind(lib, "free_plugin", x.free_plugin);
  // Only these three exports are required, checked in this order, so the message names the first
  // one absent.
  const char* missing = !x.get_api_verion ? "get_api_verion"
                        : !x.get_plugin_info ? "get_plugin_info"
                        : !x.on_plugin_load ? "on_plugin_load"
                                            : nullptr;
  if (missing) {
    dlclose(lib);
    throw Error(hostPath + ": not a Lumora plug-in: it exports no " + missing);
  }
  // An id is taken only once the exports pass. A plug-in refused for its version still uses one
  // up, because the counter is not rolled back.
  p->id = nextPluginId_++;
  LoadedPlugin* lp = p.get();
  // Registered before the first call into the plug-in. The refusal below removes it with pop_back,
  // which relies on it still being the last entry.
  plugins_.push_back(std::move(p));
  log(Call{"dlopen", lp->id, "\"" + std::filesystem::path(hostPath).filename().string() + "\"",
           "attached; looked up " + std::to_string(lp->namesLookedUp) + " viewer function names, found " +
               std::to_string(lp->namesFound),
           true});

  INT version[2] = {0, 0};
  BYTE accepted = 0;
  callPlugin(hostPath + ": get_api_verion", [&] { accepted = x.get_api_verion(kViewerVersion, version); });
  lp->versionMajor = version[0];
  lp->versionMinor = version[1];
  log(Call{"get_api_verion", lp->id, "viewer=5.49",
           std::to_string(accepted) + " plugin=" + std::to_string(version[0]) + "." + std::to_string(version[1]), true});
  // A refusing plug-in gets neither on_plugin_unload nor free_plugin.
  if (!accepted) {
    plugins_.pop_back();
    dlclose(lib);
    throw Error(hostPath + ": the plug-in refuses the viewer's interface version 5.49");
  }

  // The record is the viewer's; room beyond its fields stays zero for a plug-in that fills more.
  alignas(8) unsigned char room[512] = {};
  // PluginInfo takes 24 or 48 bytes, so a text the plug-in leaves unset reads as null and becomes
  // empty.
  auto* info = reinterpret_cast<PluginInfo*>(room);
  PluginInfo* answered = nullptr;
  callPlugin(hostPath + ": get_plugin_info", [&] { answered = x.get_plugin_info(info); });
  // Reported but not fatal; the texts are still read from the record that was passed.
  if (answered != info) problem(hostPath + ": get_plugin_info did not answer the record it was given");
  lp->name = copyText(info->name);
  lp->maker = copyText(info->maker);
  lp->web = copyText(info->web);
  lp->email = copyText(info->email);
  lp->description = copyText(info->description);
  lp->pluginFolder = copyText(info->folder);
  log(Call{"get_plugin_info", lp->id, "", "name=\"" + winsim::utf16ToUtf8(lp->name) + "\"", true});

  log(Call{"on_plugin_load", lp->id, "id=" + std::to_string(lp->id) + ", byte=0, window=main", "", true});
  callPlugin(hostPath + ": on_plugin_load", [&] { x.on_plugin_load(lp->id, 0, mainWindow()); });
  processPending();
  return lp->id;
}

// MainFormClose fires while the plug-ins' registrations still exist.
void Viewer::close() {
  fire(Event::MainFormClose);
  unloadPlugins();
}

// Unloads in reverse load order, one plug-in per pass: its optional exit exports, then everything
// carrying its id, then the library.
void Viewer::unloadPlugins() {
  while (!plugins_.empty()) {
    LoadedPlugin* p = plugins_.back().get();
    if (p->exports.on_plugin_unload) {
      log(Call{"on_plugin_unload", p->id, "", "", true});
      callPlugin(p->path + ": on_plugin_unload", [&] { p->exports.on_plugin_unload(); });
    }
    if (p->exports.free_plugin) {
      log(Call{"free_plugin", p->id, "", "", true});
      callPlugin(p->path + ": free_plugin", [&] { p->exports.free_plugin(); });
    }
    int id = p->id;
    for (auto& list : events_)
      list.erase(std::remove_if(list.begin(), list.end(), [&](const Registration& r) { return r.pluginId == id; }),
                 list.end());
    buttons_.erase(std::remove_if(buttons_.begin(), buttons_.end(), [&](const Button& b) { return b.pluginId == id; }),
                   buttons_.end());
    groups_.erase(std::remove_if(groups_.begin(), groups_.end(), [&](const RibbonGroup& g) { return g.pluginId == id; }),
                  groups_.end());
    tabs_.erase(std::remove_if(tabs_.begin(), tabs_.end(), [&](const TabSheet& t) { return t.pluginId == id; }),
                tabs_.end());
    // Cleared whole on every pass rather than filtered by id.
    contextButtons_.clear();
    // Copied out because pop_back destroys the record p points to; p must not be used after it.
    void* lib = p->library;
    std::string path = p->path;
    plugins_.pop_back();
    log(Call{"dlclose", id, "\"" + std::filesystem::path(path).filename().string() + "\"", "", true});
    // A failed detach is reported and the loop goes on, since the record is already gone.
    if (dlclose(lib) != 0) {
      const char* why = dlerror();
      problem(path + ": cannot unload the plug-in: " + (why ? why : "unknown reason"));
    }
  }
}

}  // namespace lumora
