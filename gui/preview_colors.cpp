/*
 * Colours the viewer's model for the report preview and puts every element back to its default
 * colour. Both run inside objects::UpdateBracket scopes on the shared modelInfo, and
 * applyObjectColor calls invalidate only while updateNesting is zero.
 */
#include "gui/preview_colors.h"

#include <vector>

#include "exporter/rule_colors.h"
#include "shell/viewer_functions.h"

namespace gui {

// An rgba of 0 stands for no colour, so the element gets its default colour instead.
void applyObjectColor(objects::Info* info, std::uint64_t id, const predicate::Color& color) {
  if (color.rgba != 0) viewer::set_object_color(info->pluginId, id, color.rgba, false);
  else viewer::set_object_default_color(info->pluginId, id, false);
  if (info->updateNesting == 0) viewer::invalidate(info->pluginId);
}

// The steps run in this order: reset all elements, apply the rule colours, apply the columns'
// gradients over the listed ids, then show only those ids. A later step overwrites the colour an
// earlier step gave the same element.
void updateModelColors(const exporter::Exporter& report) {
  objects::Info& info = objects::modelInfo;
  const int plugin = info.pluginId;
  // Two levels: the first ends after the reset, the second with the command.
  objects::UpdateBracket command(info);
  {
    objects::UpdateBracket reset(info);
    viewer::set_object_default_color(plugin, viewer::get_all_objects_id(plugin), false);
  }
  std::vector<std::uint64_t> ids;
  report.listObjects(ids);
  {
    objects::UpdateBracket walk(info);
    exporter::applyColorTree(
        info, report.selector.include.children,
        [&info](std::uint64_t id, const predicate::Color& c) { applyObjectColor(&info, id, c); },
        [](int pluginId, std::uint64_t id) { viewer::set_default_color(pluginId, id); });
  }
  for (const auto& column : report.columns.list) column->colorObjects(ids);
  info.showObjects(ids, true);
}

void restoreDefaultColors() {
  objects::Info& info = objects::modelInfo;
  objects::UpdateBracket command(info);
  viewer::set_object_default_color(info.pluginId, viewer::get_all_objects_id(info.pluginId), false);
}

}  // namespace gui
