// The plug-in object's report window: the report forms made and driven for the plug-in.
#include "gui/report_window.h"

#include "shell/plugin/plugin.h"

namespace {

TformExport* window(TCustomForm* form) { return static_cast<TformExport*>(form); }

}  // namespace

ReportWindowHooks reportWindowHooks = {
    [](Plugin* plugin) -> TCustomForm* {
      return new TformExport(plugin, plugin->settings, &plugin->exporter, &plugin->valueCaches);
    },
    [](TCustomForm* form, int flag) { window(form)->reload(flag != 0); },
    [](TCustomForm* form) { window(form)->refreshPreview(); },
    [](TCustomForm* form) { window(form)->selectionChanged(); },
    [](TCustomForm* form) { window(form)->applyDesign(); },
};
