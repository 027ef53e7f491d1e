// Records that cross the boundary to the viewer. The viewer fixes their layouts; the fields the
// plug-in reads or fills are named, the rest are reserved words of the width the viewer gives
// them. The 32-bit offsets are asserted below; the 64-bit build keeps the field order with
// pointer-sized pointers and reserved words, at natural alignment. A double is 8-aligned as on
// Windows (alignas(8): i386 Linux would align it to 4 inside a struct).
#pragma once
#include <cstddef>
#include <cstdint>

#include <windows.h>

namespace viewer {

// Object ids: unsigned 64-bit, issued by the viewer.
typedef std::uint64_t ObjectId;

// Plug-in information, filled by get_plugin_info. Texts stay owned by the plug-in.
struct PluginInfo {
  const WCHAR* name;
  const WCHAR* author;
  const WCHAR* web;
  const WCHAR* email;
  const WCHAR* description;
  const WCHAR* folder;
};

// Layers, systems, groups and zones of the model (64-bit build): each record begins with the
// item's id and its name (null when it has none); the rest is the viewer's.
struct LayerRecord {
  alignas(8) ObjectId id;
  const WCHAR* name;
  void* reserved;
};
using ZoneRecord = LayerRecord;
struct GroupRecord {
  alignas(8) ObjectId id;
  const WCHAR* name;
  void* reserved[3];
};
using SystemRecord = GroupRecord;

// Per-object information (get_object_info).
struct ObjectInfo {
  std::int32_t kind;        // 1: a file object of the model
  void* reserved0;
  const WCHAR* name;
  const WCHAR* description;
  const char* entity;       // IFC entity name, 8-bit
  void* reserved1[3];
};

// Further per-object information (get_object_info2).
struct ObjectInfo2 {
  void* reserved0[8];
  const WCHAR* linkId;
  void* reserved1;
};

// One record of an object's property list (get_object_properties): a set header or a property.
struct PropertySetData {
  std::int32_t kind;        // 0 a property, 1 a property-set header
  void* reserved0[2];
  const WCHAR* name;
  void* reserved1;
  std::int32_t valueType;   // -1 none, 0 text, 1 real, 2 integer, 3 boolean
  const WCHAR* text;
  alignas(8) double number;
  const char* unit;         // 8-bit, or null
};

// One material or layer of an object (get_object_materials3).
struct Material3 {
  void* reserved0[2];
  const WCHAR* name;
  void* reserved1[3];
  alignas(8) double thickness;
  void* reserved2[2];
};

// A classification reference (get_object_classification_references, get_classification_references,
// get_classification_reference_data). Handles are compared as values.
struct ClassificationReference {
  const void* handle;
  const void* parent;
  void* reserved0;
  const WCHAR* identification;
  const WCHAR* name;
  void* reserved1[2];
};

// A classification of the model (get_classifications, get_classification_data).
struct Classification {
  void* reserved0[2];
  const WCHAR* edition;
  void* reserved1;
  const WCHAR* name;
  void* reserved2[3];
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
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// get_measure: the current measurement; the low byte of kind is the measurement's kind.
struct MeasurementInfo {
  std::uint32_t kind;
  std::uint32_t reserved[15];
};

// add_or_change_object_property / delete_object_property_or_set: which set and property.
struct PropertyTarget {
  ObjectId objectId;
  const WCHAR* setName;
  const WCHAR* propertyName;  // null in a deletion: the whole set
};

// add_or_change_object_property: the value.
struct PropertyValue {
  const WCHAR* name;
  void* reserved;
  std::int32_t type;          // 0 text, 1 number
  const WCHAR* text;          // never null for a text; null for a number
  alignas(8) double number;
  const char* unit;           // 8-bit, or null
};

// add_del_or_change_property: the operation.
struct PropertyOperation {
  std::intptr_t reserved0;
  std::uint8_t flag;
  std::intptr_t reserved1;
  std::int32_t operation;     // 1 create the set named in the value record, 2 add or change a property
  std::int32_t reserved2;
  std::int32_t reserved3;
  alignas(8) ObjectId objectId;
  std::int32_t setHandle;     // from an operation 1; 0 with operation 1
  std::int32_t reserved4;
};

// add_del_or_change_property: the value.
struct PropertyOperationValue {
  const WCHAR* name;          // never null
  std::int32_t reserved;
  std::int32_t type;          // 0 text, 1 number
  const WCHAR* text;
  alignas(8) double number;
  const char* unit;           // ANSI, or null
};

// Passed to the on_tab_sheet_placement callback.
struct TabSheetPlacement {
  std::int32_t sheetId;
  HWND parent;
  std::int32_t clientWidth;
  std::int32_t clientHeight;
};

// Passed to the on_tab_sheet_change callback; the viewer's record begins with the sheet id.
struct TabSheet {
  std::int32_t sheetId;
};

// Passed to the on_plugin_message callback by a sibling plug-in.
struct PluginMessage {
  std::uint64_t header;
  const WCHAR* product;
  alignas(8) ObjectId objectId;
};

}  // namespace viewer

namespace objects {

// One measure of the current measurement (get_detailed_measure_state).
struct MeasureState {
  alignas(8) double value;
  alignas(8) std::uint64_t reserved;
  alignas(8) viewer::ObjectId objectId;
  alignas(8) viewer::ObjectId secondObjectId;
};

}  // namespace objects

#if defined(__i386__)
namespace viewer::layout {
static_assert(sizeof(PluginInfo) == 24);
static_assert(sizeof(ObjectInfo) == 32 && offsetof(ObjectInfo, name) == 8 && offsetof(ObjectInfo, description) == 12 &&
              offsetof(ObjectInfo, entity) == 16);
static_assert(sizeof(ObjectInfo2) == 40 && offsetof(ObjectInfo2, linkId) == 32);
static_assert(sizeof(PropertySetData) == 48 && offsetof(PropertySetData, name) == 12 &&
              offsetof(PropertySetData, valueType) == 20 && offsetof(PropertySetData, text) == 24 &&
              offsetof(PropertySetData, number) == 32 && offsetof(PropertySetData, unit) == 40);
static_assert(sizeof(Material3) == 40 && offsetof(Material3, name) == 8 && offsetof(Material3, thickness) == 24);
static_assert(sizeof(ClassificationReference) == 28 && offsetof(ClassificationReference, parent) == 4 &&
              offsetof(ClassificationReference, identification) == 12 && offsetof(ClassificationReference, name) == 16);
static_assert(sizeof(Classification) == 32 && offsetof(Classification, edition) == 8 &&
              offsetof(Classification, name) == 16);
static_assert(sizeof(Camera) == 72 && offsetof(Camera, direction) == 24 && offsetof(Camera, up) == 48);
static_assert(sizeof(ViewRect) == 16);
static_assert(sizeof(PropertyTarget) == 16 && offsetof(PropertyTarget, setName) == 8 &&
              offsetof(PropertyTarget, propertyName) == 12);
static_assert(sizeof(PropertyValue) == 32 && offsetof(PropertyValue, type) == 8 && offsetof(PropertyValue, text) == 12 &&
              offsetof(PropertyValue, number) == 16 && offsetof(PropertyValue, unit) == 24);
static_assert(sizeof(PropertyOperation) == 40 && offsetof(PropertyOperation, flag) == 4 &&
              offsetof(PropertyOperation, reserved1) == 8 && offsetof(PropertyOperation, operation) == 12 &&
              offsetof(PropertyOperation, reserved2) == 16 && offsetof(PropertyOperation, reserved3) == 20 &&
              offsetof(PropertyOperation, objectId) == 24 && offsetof(PropertyOperation, setHandle) == 32 &&
              offsetof(PropertyOperation, reserved4) == 36);
static_assert(sizeof(PropertyOperationValue) == 32 && offsetof(PropertyOperationValue, type) == 8 &&
              offsetof(PropertyOperationValue, text) == 12 && offsetof(PropertyOperationValue, number) == 16 &&
              offsetof(PropertyOperationValue, unit) == 24);
static_assert(offsetof(TabSheetPlacement, parent) == 4 && offsetof(TabSheetPlacement, clientWidth) == 8 &&
              offsetof(TabSheetPlacement, clientHeight) == 12);
static_assert(offsetof(PluginMessage, product) == 8 && offsetof(PluginMessage, objectId) == 16);
static_assert(sizeof(objects::MeasureState) == 32 && offsetof(objects::MeasureState, objectId) == 16 &&
              offsetof(objects::MeasureState, secondObjectId) == 24);
}  // namespace viewer::layout
#else
namespace viewer::layout {
static_assert(sizeof(PropertySetData) == 72 && offsetof(PropertySetData, name) == 24 &&
              offsetof(PropertySetData, valueType) == 40 && offsetof(PropertySetData, text) == 48 &&
              offsetof(PropertySetData, number) == 56 && offsetof(PropertySetData, unit) == 64);
static_assert(offsetof(TabSheetPlacement, parent) == 8 && offsetof(TabSheetPlacement, clientWidth) == 16);
static_assert(offsetof(PluginMessage, product) == 8 && offsetof(PluginMessage, objectId) == 16);
static_assert(sizeof(LayerRecord) == 24 && offsetof(LayerRecord, name) == 8);
static_assert(sizeof(GroupRecord) == 40 && offsetof(GroupRecord, name) == 8);
}  // namespace viewer::layout
#endif
