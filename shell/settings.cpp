/*
 * Defines the persisted settings. The names of the preview theme and view-type enums are
 * registered, and a published table lists each stored setting with its default, in the order
 * written to the file. Settings creates the window-geometry and custom-colour objects in its
 * constructor and deletes them in its destructor. setWindowsGeometry copies contents into the
 * owned object and does not take the pointer.
 */
#include "shell/settings.h"

#include "shell/helpers.h"

#include <TypInfo.hpp>

namespace {

const TTypeInfo* const kTheme = RegisterEnumType<Theme>(u"Theme", {u"Green", u"Blue", u"Red", u"Orange", u"Teal"});
// These names follow the screenshot view types 0 Current to 4 Oblique.
const TTypeInfo* const kView =
    RegisterEnumType<View>(u"View", {u"Current", u"Default", u"Isometric", u"Facades", u"Oblique"});

// Declared order is the order of the file.
const TPublished<Settings, MX_config> kSettings(u"Settings", {
    Published(u"windowsGeometry", &Settings::getWindowsGeometry, &Settings::setWindowsGeometry),
    Published(u"filterCaseSensitive", &Settings::filterCaseSensitive).Default(false),
    Published(u"filterWholeWords", &Settings::filterWholeWords).Default(false),
    Published(u"filterHighlightResults", &Settings::filterHighlightResults).Default(true),
    Published(u"usePropertySets", &Settings::usePropertySets).Default(true),
    Published(u"showAvailableProperties", &Settings::showAvailableProperties).Default(false),
    Published(u"panelOptionsVisible", &Settings::panelOptionsVisible).Default(true),
    Published(u"singleLine", &Settings::singleLine).Default(true),
    Published(u"singleLineProperty", &Settings::singleLineProperty).Default(true),
    Published(u"autoSelect", &Settings::autoSelect).Default(false),
    Published(u"expandLevel", &Settings::expandLevel).Default(8),
    Published(u"propertyWindowSortColumn", &Settings::propertyWindowSortColumn).Default(1),
    Published(u"propertyWindowSortAscending", &Settings::propertyWindowSortAscending).Default(true),
    Published(u"customColors", &Settings::getCustomColors),
    Published(u"previewDistinct", &Settings::previewDistinct).Default(false),
    Published(u"previewAddColumnCount", &Settings::previewAddColumnCount).Default(true),
    Published(u"previewExtraSpacing", &Settings::previewExtraSpacing).Default(false),
    Published(u"previewSummaryOnTop", &Settings::previewSummaryOnTop).Default(true),
    Published(u"previewTheme", &Settings::previewTheme).Default(Theme::Green),
    Published(u"previewAddView", &Settings::previewAddView).Default(false),
    Published(u"previewViewType", &Settings::previewViewType).Default(View::Oblique),
    Published(u"previewViewsOnSeparateSheet", &Settings::previewViewsOnSeparateSheet).Default(false),
    Published(u"previewUseUserColors", &Settings::previewUseUserColors).Default(true),
    Published(u"previewUseThemeColors", &Settings::previewUseThemeColors).Default(true),
});

}  // namespace

// Both owned objects exist from construction on, so the published getters never see null.
Settings::Settings(const String& path)
    : MX_config(path.c_str()), windowsGeometry_(new MX_windows_config), customColors_(new TStringList) {}

Settings::~Settings() {
  delete windowsGeometry_;
  delete customColors_;
}

// A null value leaves the stored geometry unchanged; otherwise its contents are assigned into the
// owned object, and the caller keeps value.
void Settings::setWindowsGeometry(MX_windows_config* value) {
  if (value) windowsGeometry_->Assign(value);
}

// Builds the path from the folder specialFolderPath gives for 0 plus a fixed relative path.
String Settings::filePath() { return specialFolderPath(0) + u"\\Melvex\\Repots\\settings.xml"; }
