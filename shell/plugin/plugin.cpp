#include "shell/plugin/plugin.h"

namespace {
constexpr const char16_t* kProduct = u"Carbonet";
constexpr const char16_t* kMaker = u"Melvex";
constexpr const char16_t* kMakerWeb = u"https://melvex.example";
constexpr const char16_t* kMakerEmail = u"info@melvex.example";
}  // namespace

Plugin* pluginInstance = nullptr;

Plugin::Plugin(HINSTANCE moduleInstance) : cpp::PluginBase(moduleInstance, u"carbonet.dll") {}

Plugin::~Plugin() = default;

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
