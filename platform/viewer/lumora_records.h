// Records that cross the boundary between the viewer and its plug-ins, as the viewer lays them
// out. The 32-bit offsets are the viewer's interface and are asserted below; the 64-bit build
// keeps the field order with pointer-sized pointers and reserved words (32-bit fields stay 32-bit)
// and natural alignment (a double and a 64-bit id always sit on 8 bytes, as on Windows). Words the
// viewer does not fill are zero.
#pragma once
#include <cstddef>
#include <cstdint>

#include <wintypes.h>

namespace lumora {

using ObjectId = std::uint64_t;

// get_object_info: one record per id.
struct ObjectInfo {
  INT kind;                 // 1 a file object of the model, 0 any other object
  UINT_PTR reserved4;
  const WCHAR* name;        // Name
  const WCHAR* description; // Description
  const char* entity;       // IFC entity, 8-bit
  const WCHAR* guid;        // GlobalId
  UINT_PTR reserved24;
  UINT_PTR reserved28;
};

// get_object_info2: the record above followed by the link identifier.
struct ObjectInfo2 {
  INT kind;
  UINT_PTR reserved4;
  const WCHAR* name;
  const WCHAR* description;
  const char* entity;
  const WCHAR* guid;
  UINT_PTR reserved24;
  UINT_PTR reserved28;
  const WCHAR* linkId;      // identifier that links to the element
  UINT_PTR reserved36;
};

// get_object_properties: a set header (kind 1) followed by the set's properties (kind 0).
struct PropertySetData {
  INT kind;                 // 0 property, 1 property-set header
  UINT_PTR reserved4;
  UINT_PTR reserved8;
  const WCHAR* name;        // property name, or the set's name in a header
  UINT_PTR reserved16;
  INT valueType;            // -1 none, 0 text, 1 real, 2 integer, 3 boolean
  const WCHAR* text;        // text of a text value
  alignas(8) double number; // value of a real, integer or boolean
  const char* unit;         // 8-bit unit, or null
};

// get_object_materials3: one record per material or layer, in layer order.
struct Material3 {
  UINT_PTR reserved0;
  UINT_PTR reserved4;
  const WCHAR* name;
  const WCHAR* category;
  UINT_PTR reserved16;
  UINT_PTR reserved20;
  alignas(8) double thickness;
  UINT_PTR reserved32;
  UINT_PTR reserved36;
};

// get_classifications and get_classification_data.
struct Classification {
  UINT_PTR handle;          // the viewer's handle of the classification
  UINT_PTR reserved4;
  const WCHAR* edition;
  const WCHAR* source;
  const WCHAR* name;
  UINT_PTR reserved20;
  UINT_PTR reserved24;
  UINT_PTR reserved28;
};

// get_object_classification_references, get_classification_references and
// get_classification_reference_data.
struct ClassificationReference {
  UINT_PTR handle;          // the viewer's handle of this reference
  UINT_PTR parent;          // handle of the parent reference or classification
  UINT_PTR reserved8;
  const WCHAR* identification;
  const WCHAR* name;
  const WCHAR* location;
  UINT_PTR reserved24;
};

struct Vector3d {
  alignas(8) double x;
  alignas(8) double y;
  alignas(8) double z;
};

// get_direction_camera / set_direction_camera.
struct Camera {
  Vector3d point;
  Vector3d direction;
  Vector3d up;
};

// get_view_rect.
struct ViewRect {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// get_plugin_info: the plug-in fills the texts and keeps owning them.
struct PluginInfo {
  const WCHAR* name;
  const WCHAR* maker;
  const WCHAR* web;
  const WCHAR* email;
  const WCHAR* description;
  const WCHAR* folder;
};

// get_measure: the current measurement.
struct Measurement {
  INT kind;                 // quantity kind in the low byte
  INT measureCount;
  alignas(8) double total;
};

// get_detailed_measure_state: one measure; the measure's detail data goes to a separate buffer.
struct MeasureState {
  alignas(8) double value;
  alignas(8) std::uint64_t dataSize;
  alignas(8) ObjectId objectId;
  alignas(8) ObjectId secondObjectId;
};

// add_or_change_object_property / delete_object_property_or_set: where a property goes.
struct PropertyTarget {
  alignas(8) ObjectId objectId;
  const WCHAR* setName;
  const WCHAR* propertyName; // null in a deletion removes the whole set
};

// add_or_change_object_property: the value.
struct PropertyValue {
  const WCHAR* name;        // property name, or the set's name when a set is created
  UINT_PTR reserved4;
  INT type;                 // 0 text, 1 number
  const WCHAR* text;        // text value, or null
  alignas(8) double number;
  const char* unit;         // 8-bit unit, or null
};

// add_del_or_change_property: the value. Its second word is 32-bit in both builds.
struct PropertyOperationValue {
  const WCHAR* name;        // property name, or the set's name when a set is created
  INT reserved4;
  INT type;                 // 0 text, 1 number
  const WCHAR* text;        // text value, or null
  alignas(8) double number;
  const char* unit;         // 8-bit unit, or null
};

// add_del_or_change_property: what to do.
struct PropertyOperation {
  INT_PTR reserved0;
  BYTE reserved4;
  INT_PTR reserved8;
  INT operation;            // 1 create the set named by the value, 2 add or change a property
  INT reserved16;
  INT reserved20;
  alignas(8) ObjectId objectId;
  INT setHandle;            // the set of an operation 2
  INT reserved36;
};

// on_tab_sheet_placement: where the plug-in's tab sheet content goes.
struct TabSheetPlacement {
  INT sheetId;
  HWND parent;
  INT clientWidth;
  INT clientHeight;
};

// on_tab_sheet_change: the sheet that became active.
struct TabSheetChange {
  INT sheetId;
  INT active;
};

// on_plugin_message: what a sibling plug-in sent.
struct PluginMessage {
  INT kind;
  INT reserved4;
  const WCHAR* text;
  alignas(8) ObjectId objectId;
};

// get_layers and get_zones: 24-byte records in the 64-bit build.
struct LayerRecord {
  alignas(8) ObjectId id;
  const WCHAR* name;
  const WCHAR* description;
};
using ZoneRecord = LayerRecord;

// get_systems and get_groups: 40-byte records in the 64-bit build.
struct GroupRecord {
  alignas(8) ObjectId id;
  const WCHAR* name;
  const WCHAR* description;
  const WCHAR* objectType;
  UINT_PTR reserved;
};
using SystemRecord = GroupRecord;

#define LUMORA_OFFSET(T, f, o32, o64) \
  static_assert(offsetof(T, f) == (sizeof(void*) == 4 ? (o32) : (o64)), #T "::" #f)
#define LUMORA_SIZE(T, s32, s64) static_assert(sizeof(T) == (sizeof(void*) == 4 ? (s32) : (s64)), #T)

LUMORA_OFFSET(ObjectInfo, kind, 0, 0);
LUMORA_OFFSET(ObjectInfo, name, 8, 16);
LUMORA_OFFSET(ObjectInfo, description, 12, 24);
LUMORA_OFFSET(ObjectInfo, entity, 16, 32);
LUMORA_SIZE(ObjectInfo, 32, 64);
LUMORA_OFFSET(ObjectInfo2, name, 8, 16);
LUMORA_OFFSET(ObjectInfo2, linkId, 32, 64);
LUMORA_SIZE(ObjectInfo2, 40, 80);
LUMORA_OFFSET(PropertySetData, name, 12, 24);
LUMORA_OFFSET(PropertySetData, valueType, 20, 40);
LUMORA_OFFSET(PropertySetData, text, 24, 48);
LUMORA_OFFSET(PropertySetData, number, 32, 56);
LUMORA_OFFSET(PropertySetData, unit, 40, 64);
LUMORA_SIZE(PropertySetData, 48, 72);
LUMORA_OFFSET(Material3, name, 8, 16);
LUMORA_OFFSET(Material3, thickness, 24, 48);
LUMORA_SIZE(Material3, 40, 72);
LUMORA_OFFSET(Classification, edition, 8, 16);
LUMORA_OFFSET(Classification, name, 16, 32);
LUMORA_SIZE(Classification, 32, 64);
LUMORA_OFFSET(ClassificationReference, handle, 0, 0);
LUMORA_OFFSET(ClassificationReference, parent, 4, 8);
LUMORA_OFFSET(ClassificationReference, identification, 12, 24);
LUMORA_OFFSET(ClassificationReference, name, 16, 32);
LUMORA_SIZE(ClassificationReference, 28, 56);
LUMORA_SIZE(Vector3d, 24, 24);
LUMORA_SIZE(Camera, 72, 72);
LUMORA_SIZE(ViewRect, 16, 16);
LUMORA_SIZE(PluginInfo, 24, 48);
LUMORA_SIZE(Measurement, 16, 16);
LUMORA_OFFSET(MeasureState, value, 0, 0);
LUMORA_OFFSET(MeasureState, objectId, 16, 16);
LUMORA_OFFSET(MeasureState, secondObjectId, 24, 24);
LUMORA_SIZE(MeasureState, 32, 32);
LUMORA_OFFSET(PropertyTarget, setName, 8, 8);
LUMORA_OFFSET(PropertyTarget, propertyName, 12, 16);
LUMORA_SIZE(PropertyTarget, 16, 24);
LUMORA_OFFSET(PropertyValue, type, 8, 16);
LUMORA_OFFSET(PropertyValue, text, 12, 24);
LUMORA_OFFSET(PropertyValue, number, 16, 32);
LUMORA_OFFSET(PropertyValue, unit, 24, 40);
LUMORA_SIZE(PropertyValue, 32, 48);
LUMORA_OFFSET(PropertyOperation, reserved4, 4, 8);
LUMORA_OFFSET(PropertyOperation, reserved8, 8, 16);
LUMORA_OFFSET(PropertyOperation, operation, 12, 24);
LUMORA_OFFSET(PropertyOperation, objectId, 24, 40);
LUMORA_OFFSET(PropertyOperation, setHandle, 32, 48);
LUMORA_SIZE(PropertyOperation, 40, 56);
LUMORA_OFFSET(PropertyOperationValue, type, 8, 12);
LUMORA_OFFSET(PropertyOperationValue, text, 12, 16);
LUMORA_OFFSET(PropertyOperationValue, number, 16, 24);
LUMORA_OFFSET(PropertyOperationValue, unit, 24, 32);
LUMORA_SIZE(PropertyOperationValue, 32, 40);
LUMORA_OFFSET(TabSheetPlacement, parent, 4, 8);
LUMORA_OFFSET(TabSheetPlacement, clientWidth, 8, 16);
LUMORA_OFFSET(TabSheetPlacement, clientHeight, 12, 20);
LUMORA_OFFSET(PluginMessage, text, 8, 8);
LUMORA_OFFSET(PluginMessage, objectId, 16, 16);
LUMORA_SIZE(PluginMessage, 24, 24);
LUMORA_SIZE(LayerRecord, 16, 24);
LUMORA_SIZE(GroupRecord, 24, 40);

#undef LUMORA_OFFSET
#undef LUMORA_SIZE

// Callbacks a plug-in hands to the viewer.
using EventCallback = void(WINAPI*)();
using TabSheetPlacementCallback = void(WINAPI*)(const TabSheetPlacement*);
using TabSheetChangeCallback = void(WINAPI*)(const TabSheetChange*);
using PluginMessageCallback = BYTE(WINAPI*)(const WCHAR* sender, const PluginMessage* message);

}  // namespace lumora
