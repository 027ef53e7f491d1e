/*
 * Lists the names of the functions the viewer offers to plug-ins, grouped by area in the comments,
 * as one vector built once. The scenario code searches it to tell whether a name in a call
 * expectation is a viewer function, so a scenario line naming a function missing here is refused
 * when the scenario is read.
 */
#include "lumora_exports.h"

namespace lumora {

// Returns a reference to a function-local static, built on the first call and kept for the
// program's life. C++ makes that first construction thread-safe, so every caller sees the same
// vector and may hold on to the reference.
const std::vector<std::string>& viewerFunctionNames() {
  // The lookup uses std::find, which matches whole names exactly, case included, so each spelling
  // here is the one a scenario must use. The grouping comments do not change the lookup.
  static const std::vector<std::string> names = {
      // object sets and ids
      "get_all_objects_id", "get_selected_id", "get_all_objects", "get_selected", "get_visible", "get_active",
      "get_measure_objects", "get_childs", "get_current_product",
      // object data
      "get_object_info", "get_object_info2", "get_object_properties", "get_object_materials3",
      "get_object_classification_references", "get_classifications", "get_classification_references",
      "get_classification_reference_data", "get_classification_data", "first_geometry", "get_volume",
      "get_loaded_ifc_path",
      // element properties
      "add_or_change_object_property", "add_del_or_change_property", "delete_object_property_or_set",
      // the 3-D view
      "set_object_color", "set_object_default_color", "set_default_color", "set_object_visible", "select",
      "unselect_openings", "select_many", "apply_select_rules", "invalidate", "zoom_to", "get_direction_camera",
      "set_direction_camera", "get_view_rect", "item_command", "render_screenshot",
      // measurements
      "get_measure", "get_measure_count", "get_detailed_measure_state",
      // project-file entries
      "begin_read_lmf_v2", "get_lmf_size", "read_lmf_v2", "begin_write_lmf_v2", "write_lmf_v2", "need_save_lmf",
      "begin_read_lmf", "read_lmf", "begin_write_lmf", "write_lmf",
      // events
      "on_measure_change", "on_model_clear", "on_main_form_close", "on_selection_change", "on_hover", "on_draw",
      "on_draw_object_click", "on_context_menu", "on_gallery_item_context_menu", "on_tab_change",
      "on_tab_sheet_placement", "on_tab_sheet_change", "on_plugin_message", "on_property_change",
      "on_object_list_changed", "on_model_load", "on_save_lmf",
      // ribbon, context menu and tab sheets
      "create_group", "create_button", "set_button_text", "set_button_image", "set_button_small_image",
      "clicked_button", "add_context_button", "get_draw_object_id", "create_tab_sheet", "activate_tab_sheet",
      "is_active_tab_sheet",
      // texts and theme
      "get_language", "load_texts", "get_text", "get_gui_theme", "get_gui_color", "is_touch_mode",
      // dialogs and progress
      "message_box", "set_open_dialog_params", "open_file_dialog", "get_open_dialog_file_nr", "show_progress_bar",
      "update_progress_bar",
      // layers, systems, groups and zones
      "get_parent", "get_layers", "get_systems", "get_groups", "get_zones", "get_layer_objects",
      "get_system_objects", "get_group_objects", "get_zone_objects"};
  return names;
}

}  // namespace lumora
