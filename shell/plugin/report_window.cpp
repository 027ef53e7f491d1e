// The plug-in object's report window: the report forms made and driven for the plug-in.
#include "gui/report_window.h"

#include "shell/plugin/plugin.h"

namespace {

// The cast is unchecked, so each form handed to the hooks below must be one that the first hook
// created.
TformExport* window(TCustomForm* form) { return static_cast<TformExport*>(form); }

}  // namespace

// The first hook builds the form and the others forward to it; reload gets true for any nonzero
// flag.
ReportWindowHooks reportWindowHooks = {
    [](Plugin* plugin) -> TCustomForm* {
      gui::ColumnSources sources;
      // Each lookup holds the plugin pointer, so the plugin must outlive the form; the Strings
      // pass to it as C strings.
      sources.hasProperty = [plugin](const String& set, const String& name) {
        return plugin->hasProperty(set.c_str(), name.c_str());
      };
      sources.hasMaterial = [plugin](const String& name) { return plugin->hasMaterial(name); };
      sources.hasClassification = [plugin](const String& name, const String& edition) {
        return plugin->hasClassification(name, edition);
      };
      // The model's maxLayerCount is read at each call and narrowed to int.
      sources.materialLayers = [plugin] { return static_cast<int>(plugin->modelMaterials().maxLayerCount); };
      return new TformExport(plugin, plugin->settings, &plugin->exporter, &plugin->valueCaches, std::move(sources));
    },
    [](TCustomForm* form, int flag) { window(form)->reload(flag != 0); },
    [](TCustomForm* form) { window(form)->refreshPreview(); },
    [](TCustomForm* form) { window(form)->selectionChanged(); },
    [](TCustomForm* form) { window(form)->applyDesign(); },
    [](TCustomForm* form) { window(form)->modelClosed(); },
};
