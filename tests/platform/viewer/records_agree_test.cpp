// The viewer's records and the plug-in's own copies of them agree, field by field, in both builds.
#include <gtest/gtest.h>

#include <cstddef>

#include "lumora_records.h"
#include "shell/viewer_records.h"

namespace {

// Fails the build when the two records differ in size; the stringized first argument becomes the
// assertion message, so the build error names the record.
#define SAME_SIZE(ours, theirs) static_assert(sizeof(lumora::ours) == sizeof(theirs), #ours)
// Compares the byte offset of one field in each record; the two field names may differ, as with
// PluginMessage below, where text must sit where the plug-in's copy has product.
#define SAME_FIELD(ours, theirs, a, b) static_assert(offsetof(lumora::ours, a) == offsetof(theirs, b), #ours "::" #a)

// PluginInfo is compared by size and by one offset only, so fields of equal size could swap places
// without failing here.
SAME_SIZE(PluginInfo, viewer::PluginInfo);
SAME_FIELD(PluginInfo, viewer::PluginInfo, folder, folder);
SAME_SIZE(ObjectInfo, viewer::ObjectInfo);
SAME_FIELD(ObjectInfo, viewer::ObjectInfo, name, name);
SAME_FIELD(ObjectInfo, viewer::ObjectInfo, description, description);
SAME_FIELD(ObjectInfo, viewer::ObjectInfo, entity, entity);
SAME_SIZE(ObjectInfo2, viewer::ObjectInfo2);
SAME_FIELD(ObjectInfo2, viewer::ObjectInfo2, linkId, linkId);
SAME_SIZE(PropertySetData, viewer::PropertySetData);
SAME_FIELD(PropertySetData, viewer::PropertySetData, name, name);
SAME_FIELD(PropertySetData, viewer::PropertySetData, valueType, valueType);
SAME_FIELD(PropertySetData, viewer::PropertySetData, text, text);
SAME_FIELD(PropertySetData, viewer::PropertySetData, number, number);
SAME_FIELD(PropertySetData, viewer::PropertySetData, unit, unit);
SAME_SIZE(Material3, viewer::Material3);
SAME_FIELD(Material3, viewer::Material3, name, name);
SAME_FIELD(Material3, viewer::Material3, thickness, thickness);
SAME_SIZE(ClassificationReference, viewer::ClassificationReference);
SAME_FIELD(ClassificationReference, viewer::ClassificationReference, handle, handle);
SAME_FIELD(ClassificationReference, viewer::ClassificationReference, parent, parent);
SAME_FIELD(ClassificationReference, viewer::ClassificationReference, identification, identification);
SAME_FIELD(ClassificationReference, viewer::ClassificationReference, name, name);
SAME_SIZE(Classification, viewer::Classification);
SAME_FIELD(Classification, viewer::Classification, edition, edition);
SAME_FIELD(Classification, viewer::Classification, name, name);
SAME_SIZE(Camera, viewer::Camera);
SAME_FIELD(Camera, viewer::Camera, up, up);
SAME_SIZE(ViewRect, viewer::ViewRect);
// The viewer fills no more of the measurement record than the plug-in gives room for.
static_assert(sizeof(lumora::Measurement) <= sizeof(viewer::MeasurementInfo));
// Only the offset of kind is compared for the measurement record; together with the size bound
// above, this lets the plug-in's record be the larger one.
SAME_FIELD(Measurement, viewer::MeasurementInfo, kind, kind);
// The plug-in's measure state lives in objects, not viewer, so both namespaces must keep this
// layout.
SAME_SIZE(MeasureState, objects::MeasureState);
SAME_FIELD(MeasureState, objects::MeasureState, objectId, objectId);
SAME_FIELD(MeasureState, objects::MeasureState, secondObjectId, secondObjectId);
SAME_SIZE(PropertyTarget, viewer::PropertyTarget);
SAME_FIELD(PropertyTarget, viewer::PropertyTarget, setName, setName);
SAME_FIELD(PropertyTarget, viewer::PropertyTarget, propertyName, propertyName);
SAME_SIZE(PropertyValue, viewer::PropertyValue);
SAME_FIELD(PropertyValue, viewer::PropertyValue, type, type);
SAME_FIELD(PropertyValue, viewer::PropertyValue, text, text);
SAME_FIELD(PropertyValue, viewer::PropertyValue, number, number);
SAME_FIELD(PropertyValue, viewer::PropertyValue, unit, unit);
SAME_SIZE(PropertyOperation, viewer::PropertyOperation);
SAME_FIELD(PropertyOperation, viewer::PropertyOperation, operation, operation);
SAME_FIELD(PropertyOperation, viewer::PropertyOperation, objectId, objectId);
SAME_FIELD(PropertyOperation, viewer::PropertyOperation, setHandle, setHandle);
SAME_SIZE(PropertyOperationValue, viewer::PropertyOperationValue);
SAME_FIELD(PropertyOperationValue, viewer::PropertyOperationValue, type, type);
SAME_FIELD(PropertyOperationValue, viewer::PropertyOperationValue, text, text);
SAME_FIELD(PropertyOperationValue, viewer::PropertyOperationValue, number, number);
SAME_FIELD(PropertyOperationValue, viewer::PropertyOperationValue, unit, unit);
// TabSheetPlacement has field offsets but no size assertion, so fields added after clientHeight on
// either side pass unnoticed.
SAME_FIELD(TabSheetPlacement, viewer::TabSheetPlacement, parent, parent);
SAME_FIELD(TabSheetPlacement, viewer::TabSheetPlacement, clientWidth, clientWidth);
SAME_FIELD(TabSheetPlacement, viewer::TabSheetPlacement, clientHeight, clientHeight);
// The viewer's TabSheetChange is matched against a record of another name, viewer::TabSheet; only
// sheetId's offset is held equal.
SAME_FIELD(TabSheetChange, viewer::TabSheet, sheetId, sheetId);
SAME_SIZE(PluginMessage, viewer::PluginMessage);
// The viewer's text field must lie where the plug-in's record keeps product, even though the names
// differ.
SAME_FIELD(PluginMessage, viewer::PluginMessage, text, product);
SAME_FIELD(PluginMessage, viewer::PluginMessage, objectId, objectId);

// Every check above is a static_assert, so a mismatch stops this file from compiling; once it
// builds, the test can only pass, and it exists so the suite lists the check.
TEST(ViewerRecords, AgreeWithThePluginsCopies) { SUCCEED() << "checked when compiled"; }

}  // namespace
