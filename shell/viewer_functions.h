// The viewer's functions. The viewer's executable exports them under fixed names; the binders
// look every name up once, when the library is attached, and the forwarding functions below are
// the only road to them. A function the viewer lacks stays null: its forwarding function does
// nothing and answers 0 (false, a null text, object id 0, 0.0).
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include <System.hpp>
#include <windows.h>

#include "shell/viewer_records.h"

namespace viewer {

// Callbacks handed to the viewer: the click callback and the event callbacks.
typedef void(CALLBACK* Callback)();
// Callbacks take CALLBACK (WINAPI) linkage, as the viewer calls them. The placement and sheet
// records are passed to them by the viewer.
typedef void(CALLBACK* TabSheetPlacementCallback)(TabSheetPlacement* placement);
typedef void(CALLBACK* TabSheetChangeCallback)(TabSheet* sheet);
typedef bool(CALLBACK* PluginMessageCallback)(const WCHAR* sender, PluginMessage* message);

// Functions the plug-in calls, bound by bind_host_functions:
// X(result, name, (plug-in id, arguments...), (argument names)).
#define CARBONET_VIEWER_CALLED(X) \
  /* object sets and ids */ \
  X(ObjectId, get_all_objects_id, (int pluginId), (pluginId)) \
  X(ObjectId, get_selected_id, (int pluginId), (pluginId)) \
  X(int, get_all_objects, (int pluginId, ObjectId* ids, int capacity), (pluginId, ids, capacity)) \
  X(int, get_selected, (int pluginId, ObjectId* ids, int capacity), (pluginId, ids, capacity)) \
  X(int, get_visible, (int pluginId, ObjectId* ids, int capacity), (pluginId, ids, capacity)) \
  X(int, get_active, (int pluginId, ObjectId* ids, int capacity), (pluginId, ids, capacity)) \
  X(int, get_measure_objects, (int pluginId, ObjectId* ids, int capacity), (pluginId, ids, capacity)) \
  X(int, get_childs, (int pluginId, ObjectId parent, ObjectId* ids, int capacity), (pluginId, parent, ids, capacity)) \
  X(ObjectId, get_current_product, (int pluginId), (pluginId)) \
  /* object data */ \
  X(void, get_object_info, (int pluginId, const ObjectId* ids, ObjectInfo* infos, int count), (pluginId, ids, infos, count)) \
  X(void, get_object_info2, (int pluginId, const ObjectId* ids, ObjectInfo2* infos, int count), (pluginId, ids, infos, count)) \
  X(int, get_object_properties, (int pluginId, ObjectId id, int zero, PropertySetData* records, int capacity), \
    (pluginId, id, zero, records, capacity)) \
  X(int, get_object_materials3, (int pluginId, ObjectId id, Material3* records, int capacity), (pluginId, id, records, capacity)) \
  X(int, get_object_classification_references, (int pluginId, ObjectId id, ClassificationReference* records, int capacity), \
    (pluginId, id, records, capacity)) \
  X(int, get_classifications, (int pluginId, Classification* records, int capacity), (pluginId, records, capacity)) \
  X(int, get_classification_references, (int pluginId, const WCHAR* classification, ClassificationReference* records, int capacity), \
    (pluginId, classification, records, capacity)) \
  X(bool, get_classification_reference_data, (int pluginId, const void* handle, ClassificationReference* record), \
    (pluginId, handle, record)) \
  X(bool, get_classification_data, (int pluginId, const void* handle, Classification* record), (pluginId, handle, record)) \
  X(bool, first_geometry, (int pluginId, ObjectId id), (pluginId, id)) \
  X(double, get_volume, (int pluginId, ObjectId id), (pluginId, id)) \
  X(const WCHAR*, get_loaded_ifc_path, (int pluginId), (pluginId)) \
  /* element properties */ \
  X(void, add_or_change_object_property, (int pluginId, PropertyTarget* target, PropertyValue* value), (pluginId, target, value)) \
  X(int, delete_object_property_or_set, (int pluginId, PropertyTarget* target), (pluginId, target)) \
  /* 3-D view */ \
  X(void, set_object_color, (int pluginId, ObjectId id, std::uint32_t color, bool flag), (pluginId, id, color, flag)) \
  X(void, set_object_default_color, (int pluginId, ObjectId id, bool flag), (pluginId, id, flag)) \
  X(void, set_default_color, (int pluginId, ObjectId id), (pluginId, id)) \
  X(void, set_object_visible, (int pluginId, ObjectId id, int visible, bool flag), (pluginId, id, visible, flag)) \
  X(void, select, (int pluginId, ObjectId id, bool selected), (pluginId, id, selected)) \
  X(void, unselect_openings, (int pluginId, ObjectId id), (pluginId, id)) \
  X(void, select_many, (int pluginId, const ObjectId* ids, int count, int mode), (pluginId, ids, count, mode)) \
  X(void, apply_select_rules, (int pluginId), (pluginId)) \
  X(void, invalidate, (int pluginId), (pluginId)) \
  X(void, zoom_to, (int pluginId, ObjectId id), (pluginId, id)) \
  X(void, get_direction_camera, (int pluginId, Camera* camera), (pluginId, camera)) \
  X(void, set_direction_camera, (int pluginId, const Camera* camera), (pluginId, camera)) \
  X(void, get_view_rect, (int pluginId, ViewRect* rect), (pluginId, rect)) \
  X(int, item_command, (int pluginId, const WCHAR* item, const WCHAR* command), (pluginId, item, command)) \
  X(bool, render_screenshot, (int pluginId, int width, int height, std::uint8_t* pixels), (pluginId, width, height, pixels)) \
  /* measurements */ \
  X(void, get_measure, (int pluginId, MeasurementInfo* measurement), (pluginId, measurement)) \
  X(int, get_measure_count, (int pluginId), (pluginId)) \
  X(int, get_detailed_measure_state, (int pluginId, int index, std::uint8_t* data, int size, objects::MeasureState* measure), \
    (pluginId, index, data, size, measure)) \
  /* project-file entries */ \
  X(bool, begin_read_lmf_v2, (int pluginId, const WCHAR* name), (pluginId, name)) \
  X(int, get_lmf_size, (int pluginId), (pluginId)) \
  X(std::uint64_t, read_lmf_v2, (int pluginId, void* buffer, std::uint64_t size), (pluginId, buffer, size)) \
  X(bool, begin_write_lmf_v2, (int pluginId, const WCHAR* name), (pluginId, name)) \
  X(int, write_lmf_v2, (int pluginId, const void* buffer, std::uint64_t size), (pluginId, buffer, size)) \
  X(void, need_save_lmf, (int pluginId, bool changed), (pluginId, changed)) \
  X(bool, begin_read_lmf, (int pluginId, const WCHAR* name), (pluginId, name)) \
  X(int, read_lmf, (int pluginId, void* buffer, std::uint32_t size), (pluginId, buffer, size)) \
  X(bool, begin_write_lmf, (int pluginId, const WCHAR* name), (pluginId, name)) \
  X(int, write_lmf, (int pluginId, const void* buffer, std::uint32_t size), (pluginId, buffer, size)) \
  /* event registration */ \
  X(void, on_measure_change, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_model_clear, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_main_form_close, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_selection_change, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_hover, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_draw, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_draw_object_click, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_context_menu, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_gallery_item_context_menu, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_tab_change, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_tab_sheet_placement, (int pluginId, TabSheetPlacementCallback callback), (pluginId, callback)) \
  X(void, on_tab_sheet_change, (int pluginId, TabSheetChangeCallback callback), (pluginId, callback)) \
  X(void, on_plugin_message, (int pluginId, PluginMessageCallback callback), (pluginId, callback)) \
  X(void, on_property_change, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_object_list_changed, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_model_load, (int pluginId, Callback callback), (pluginId, callback)) \
  X(void, on_save_lmf, (int pluginId, Callback callback), (pluginId, callback)) \
  /* ribbon, context menu and tab sheets */ \
  X(int, create_group, (int pluginId, int zero, const WCHAR* caption), (pluginId, zero, caption)) \
  X(int, create_button, (int pluginId, int group, Callback click), (pluginId, group, click)) \
  X(void, set_button_text, (int pluginId, int button, const WCHAR* caption, const WCHAR* hint), (pluginId, button, caption, hint)) \
  X(void, set_button_image, (int pluginId, int button, const WCHAR* path), (pluginId, button, path)) \
  X(void, set_button_small_image, (int pluginId, int button, const WCHAR* path), (pluginId, button, path)) \
  X(int, clicked_button, (int pluginId), (pluginId)) \
  X(void, add_context_button, (int pluginId, int button), (pluginId, button)) \
  X(int, get_draw_object_id, (int pluginId), (pluginId)) \
  X(int, create_tab_sheet, (int pluginId, const WCHAR* caption, bool flag), (pluginId, caption, flag)) \
  X(void, activate_tab_sheet, (int pluginId, int sheet), (pluginId, sheet)) \
  X(bool, is_active_tab_sheet, (int pluginId, int sheet), (pluginId, sheet)) \
  /* texts and theme */ \
  X(const WCHAR*, get_language, (int pluginId), (pluginId)) \
  X(bool, load_texts, (int pluginId, const WCHAR* path), (pluginId, path)) \
  X(const WCHAR*, get_text, (int pluginId, const char* key), (pluginId, key)) \
  X(int, get_gui_theme, (int pluginId), (pluginId)) \
  X(std::uint32_t, get_gui_color, (int pluginId, int index), (pluginId, index)) \
  X(bool, is_touch_mode, (int pluginId), (pluginId)) \
  /* dialogs and progress */ \
  X(int, message_box, (int pluginId, const WCHAR* caption, const WCHAR* text, std::uint32_t type), (pluginId, caption, text, type)) \
  X(void, set_open_dialog_params, (int pluginId, const WCHAR* filter, int zero), (pluginId, filter, zero)) \
  X(bool, open_file_dialog, (int pluginId, bool flag), (pluginId, flag)) \
  X(const WCHAR*, get_open_dialog_file_nr, (int pluginId, int index), (pluginId, index)) \
  X(void, show_progress_bar, (int pluginId, bool shown, int zero, const WCHAR* caption), (pluginId, shown, zero, caption)) \
  X(bool, update_progress_bar, (int pluginId, int position, const WCHAR* text, int maximum, int zero), \
    (pluginId, position, text, maximum, zero))

// Functions the plug-in calls, bound by bind_extra_host_functions.
#define CARBONET_VIEWER_EXTRA_CALLED(X) \
  X(int, add_del_or_change_property, (int pluginId, PropertyOperation* operation, PropertyOperationValue* value), \
    (pluginId, operation, value))

// Names bound by bind_host_functions and never called: X(name).
#define CARBONET_VIEWER_BOUND_ONLY(X) \
  X(set_color) X(set_color_object) X(use_selection_color) X(treat_openings_as_normal_objects) \
  X(set_visible) X(set_visible_object) X(set_visible_many) X(set_visible_many_objects) \
  X(retrieve_color) X(assign_color) X(deactivate_color) X(set_object_color_rgb) \
  X(get_object_color) X(get_object_deafult_color) X(add_color_to_transparency_list) X(get_transparency) \
  X(set_object_edge_color) X(set_object_edge_default_color) X(set_object_active) X(zoom_to_in_view) \
  X(zoom_to_box) X(get_camera_pos) X(set_camera_pos) X(get_cutting_planes) \
  X(set_cutting_planes) X(get_draw_time) X(get_object_state) X(is_visible) \
  X(is_transparent) X(is_selected) X(is_active) X(has_representation) \
  X(get_bounds) X(get_offset) X(set_offset) X(set_user_data) \
  X(get_user_data) X(get_project) X(get_building) X(get_storey) \
  X(get_parent) X(get_object_materials) X(get_object_materials2) X(get_object_type_style) \
  X(get_object_type_style2) X(get_layers) X(get_layer_objects) X(get_zones) \
  X(get_zones2) X(get_zone_objects) X(get_systems) X(get_system_objects) \
  X(get_groups) X(get_group_objects) X(get_property_sets) X(get_properties) \
  X(get_properties2) X(filter_properties) X(select_property) X(get_object_properties2) \
  X(get_material_properties) X(get_type_style_properties) X(get_projects_offsets) X(get_unit_factor) \
  X(get_total_geometry_bounds) X(get_geometry) X(get_geometry_color) X(get_geometry_edges) \
  X(next_geometry) X(get_object_corners) X(get_object_edges) X(get_object_area) \
  X(get_measure_v1) X(get_measure_elements) X(clear_measure) X(set_measure_type) \
  X(get_centroid) X(get_total_area) X(get_measure_state) X(set_measure_state) \
  X(set_detailed_measure_state) X(construct_measure_state) X(change_measure_state_density) X(get_plugin_status) \
  X(get_plugin_status2) X(send_plugin_massage) X(get_project_path) X(extract_file_from_lmf) \
  X(get_loaded_ifc_files_count) X(get_loaded_ifc_filename) X(load_ifc) X(load_ifc_from_buffer) \
  X(add_ifc) X(calculate_object_id) X(file_was_added) X(save_lmf_sub_file_v2) \
  X(get_lmf_dir_file_list_v2) X(get_lmf_size_v2) X(write_file_to_lmf_v2) X(can_clear_model) \
  X(save_file) X(need_save_changes) X(get_clicked_pos) X(get_clicked_normal) \
  X(get_hovered_pos) X(get_dropped_pos) X(set_hover_objects) X(set_draw_object_id) \
  X(draw_point) X(draw_line) X(draw_absolute_line) X(draw_image) \
  X(draw_absolute_image) X(draw_image_file) X(draw_absolute_image_file) X(draw_sphere) \
  X(create_intersection_solid) X(delete_solid) X(draw_solid) X(get_solid_volume) \
  X(get_solid_area) X(get_solid_center_point) X(zoom_to_solids) X(zoom_to_objects) \
  X(load_icon_image) X(draw_icon) X(draw_label) X(get_element_pos) \
  X(set_drag_mode) X(create_user_object) X(delete_user_object) X(check_triangle) \
  X(add_geometry_user_object) X(delete_geometry_user_object) X(set_geometry_edges_user_object) X(save_file_as) \
  X(get_text_global) X(get_entity_type_name) X(get_object_below_mouse) X(close_tab_sheet) \
  X(show_tab_sheet) X(create_tab) X(show_group) X(create_small_button) \
  X(create_checkbox) X(create_radio_button) X(create_dropdown_button) X(create_sub_button) \
  X(create_sub_button2) X(add_button) X(add_separator) X(set_button_shortcut) \
  X(set_button_state) X(set_button_down) X(set_button_guid) X(enable_button) \
  X(show_button) X(begin_control_group) X(clear_context_menu) X(create_gallery_button) \
  X(set_gallery_style) X(create_gallery_category) X(set_gallery_category_text) X(set_gallery_category_style) \
  X(delete_gallery_category) X(create_gallery_item) X(set_gallery_item_text) X(set_gallery_item_image) \
  X(delete_gallery_item) X(clear_gallery) X(is_center_view) X(get_active_tab) \
  X(get_open_dialog_file_count) X(set_save_dialog_params) X(set_save_dialog_default_extension) X(save_dialog) \
  X(get_save_dialog_name) X(show_ifc_structure_grid) X(set_ribbon_state) X(set_grids_state) \
  X(get_grids_state) X(set_item_value) X(get_item_value) X(register_on_button_click) \
  X(get_view_state) X(set_view_state) X(set_screenshot_style) X(get_2d_bounds) \
  X(project_to_2d) X(recalc_cross_sections) X(cross_sections_style) X(close_application) \
  X(register_undo_action) X(debug_test) X(lm_zip_add) X(lm_zip_get) \
  X(lm_zip_get_file_length) X(lm_zip_read_buffer) X(lm_zip_write_buffer)

// Names bound by bind_extra_host_functions and never called.
#define CARBONET_VIEWER_EXTRA_BOUND_ONLY(X) X(get_project_and_coordinate_center) X(get_properties3)

// Names of the first binder's list that only the 64-bit build calls; they keep their place in
// the binding order above and get forwarding functions in that build.
#define CARBONET_VIEWER_CALLED_64(X) \
  X(ObjectId, get_parent, (int pluginId, ObjectId id), (pluginId, id)) \
  X(int, get_layers, (int pluginId, LayerRecord* records, int capacity), (pluginId, records, capacity)) \
  X(int, get_systems, (int pluginId, SystemRecord* records, int capacity), (pluginId, records, capacity)) \
  X(int, get_groups, (int pluginId, GroupRecord* records, int capacity), (pluginId, records, capacity)) \
  X(int, get_zones, (int pluginId, ZoneRecord* records, int capacity), (pluginId, records, capacity)) \
  X(int, get_layer_objects, (int pluginId, ObjectId item, ObjectId* ids, int capacity), (pluginId, item, ids, capacity)) \
  X(int, get_system_objects, (int pluginId, ObjectId item, ObjectId* ids, int capacity), (pluginId, item, ids, capacity)) \
  X(int, get_group_objects, (int pluginId, ObjectId item, ObjectId* ids, int capacity), (pluginId, item, ids, capacity)) \
  X(int, get_zone_objects, (int pluginId, ObjectId item, ObjectId* ids, int capacity), (pluginId, item, ids, capacity))

// Declares one function for each called name; the 64-bit names are declared only when
// CARBONET_64_EXTRAS is set.
#define CARBONET_VIEWER_DECLARE(R, name, params, args) R name params;
CARBONET_VIEWER_CALLED(CARBONET_VIEWER_DECLARE)
CARBONET_VIEWER_EXTRA_CALLED(CARBONET_VIEWER_DECLARE)
#if CARBONET_64_EXTRAS
CARBONET_VIEWER_CALLED_64(CARBONET_VIEWER_DECLARE)
#endif
#undef CARBONET_VIEWER_DECLARE

// One slot per name, in binding order: the first binder's names, then the extra binder's.
namespace slot {
// The called names need a slot too, so their macro keeps only the name. Names of the 64-bit list
// already have slots through the bound-only list.
#define CARBONET_VIEWER_SLOT_CALLED(R, name, params, args) name,
#define CARBONET_VIEWER_SLOT(name) name,
// The order is: called names, bound-only names, extra bound-only names, then extra called names.
// The extra binder's range therefore starts at its first bound-only name and ends at count.
enum Slot : int {
  CARBONET_VIEWER_CALLED(CARBONET_VIEWER_SLOT_CALLED)
  CARBONET_VIEWER_BOUND_ONLY(CARBONET_VIEWER_SLOT)
  CARBONET_VIEWER_EXTRA_BOUND_ONLY(CARBONET_VIEWER_SLOT)
  CARBONET_VIEWER_EXTRA_CALLED(CARBONET_VIEWER_SLOT_CALLED)
  count
};
#undef CARBONET_VIEWER_SLOT_CALLED
#undef CARBONET_VIEWER_SLOT
// The extra binder's names are the last slots.
constexpr int firstExtra = get_project_and_coordinate_center;
}  // namespace slot

// The name a slot is bound by.
const char* functionName(int slot);
// Whether the slot's function was found; for tests and diagnostics.
bool isBound(int slot);

// A text the viewer returned, copied; null reads as the empty text.
inline String viewerText(const WCHAR* text) { return String(text); }

// Count first: the count with no buffer, the list sized to it, then filled. The list keeps the
// size of the first answer whatever the second says. call(buffer, capacity) -> count.
template <class T, class Call>
void readCountFirst(std::vector<T>& list, Call call) {
  // A negative count is treated as 0, giving an empty list and no second call.
  int n = call(static_cast<T*>(nullptr), 0);
  // The new records are value-initialised. If the second call fills fewer than the first count,
  // for example 9 of 12, the last 3 stay T{}.
  list.assign(n > 0 ? static_cast<std::size_t>(n) : 0, T{});
  if (!list.empty()) call(list.data(), static_cast<int>(list.size()));
}

// Buffer first: one call with the buffer as it is; when the answer fills it, the count with no
// buffer, the buffer grown to it and, unless the count is 0, a third call. Answers the number of
// records filled, never more than the buffer holds; the buffer never shrinks.
template <class T, class Call>
std::size_t readBufferFirst(std::vector<T>& buffer, Call call) {
  // A first answer below the buffer size, for example 5 of 16, is taken as final, and no further
  // call is made.
  int n = call(buffer.data(), static_cast<int>(buffer.size()));
  if (n >= 0 && static_cast<std::size_t>(n) == buffer.size()) {
    // A full answer may mean more records are waiting, so the count is asked for with no buffer.
    n = call(static_cast<T*>(nullptr), 0);
    if (n > 0) {
      // The buffer only grows. For example, with 16 records and a count of 40 it becomes 40; with
      // a count of 10 it stays at 16, and the third call fills 10.
      if (static_cast<std::size_t>(n) > buffer.size()) buffer.resize(static_cast<std::size_t>(n), T{});
      n = call(buffer.data(), static_cast<int>(buffer.size()));
    }
  }
  // A count of 0 or a negative answer gives 0, so records left from the first call are not
  // reported.
  if (n <= 0) return 0;
  // An answer above the buffer size, for example 50 for 40 records, is cut to 40 so the caller
  // never reads past the buffer.
  return static_cast<std::size_t>(n) < buffer.size() ? static_cast<std::size_t>(n) : buffer.size();
}

}  // namespace viewer

// Binders, run once each at library attach (a second run changes nothing).
void bind_host_functions();
void bind_extra_host_functions();
