// The user's options of the plug-in, kept from one run of the viewer to the next in
// "settings.xml" (see MX_config): dialog placements, the property chooser's filter, list and
// sort, the preview's options, the custom colours and the options that seed every new report
// definition.
#pragma once
#include <Classes.hpp>
#include <System.hpp>

#include "common/base/mx_config.h"
#include "common/base/window_config.h"

// The colour theme of a report.
enum class Theme : int { Green, Blue, Red, Orange, Teal };
// Which pictures of the model a report gets.
enum class View : int { Current, Default, Isometric, Facades, Oblique };

class Settings : public MX_config {
 public:
  // Reads the file when it exists (create with Construct<Settings>, free with Free).
  explicit Settings(const String& path);
  ~Settings() override;

  MX_windows_config* getWindowsGeometry() const { return windowsGeometry_; }
  // Copies the items of the given collection.
  void setWindowsGeometry(MX_windows_config* value);
  TStrings* getCustomColors() const { return customColors_; }

  // "<local application data>\Melvex\Repots\settings.xml".
  static String filePath();

  bool filterCaseSensitive = false;
  bool filterWholeWords = false;
  bool filterHighlightResults = true;
  bool usePropertySets = true;
  bool showAvailableProperties = false;
  bool panelOptionsVisible = true;
  bool singleLine = true;
  bool singleLineProperty = true;
  bool autoSelect = false;
  int expandLevel = 8;
  int propertyWindowSortColumn = 1;
  bool propertyWindowSortAscending = true;
  bool previewDistinct = false;
  bool previewAddColumnCount = true;
  bool previewExtraSpacing = false;
  bool previewSummaryOnTop = true;
  Theme previewTheme = Theme::Green;
  bool previewAddView = false;
  View previewViewType = View::Oblique;
  bool previewViewsOnSeparateSheet = false;
  bool previewUseUserColors = true;
  bool previewUseThemeColors = true;

  Property<&Settings::getWindowsGeometry, &Settings::setWindowsGeometry> windowsGeometry{this};
  Property<&Settings::getCustomColors> customColors{this};

 private:
  MX_windows_config* windowsGeometry_;
  TStrings* customColors_;
};
