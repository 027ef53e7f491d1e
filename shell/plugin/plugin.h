// The one plug-in object (pluginInstance): owns everything the plug-in keeps between the
// viewer's calls.
#pragma once
#include <System.hpp>
#include <windows.h>

#include "shell/plugin_base.h"

class Plugin : public cpp::PluginBase {
 public:
  explicit Plugin(HINSTANCE moduleInstance);
  ~Plugin() override;

  viewer::PluginInfo* getPluginInfo(viewer::PluginInfo* info) override;
};

// Set when the process attaches the library; never reset.
extern Plugin* pluginInstance;
