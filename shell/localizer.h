// The localizer: translates in place the texts that the pack's components and combo boxes keep
// outside their captions and hints (tab lists, ribbon tabs and contexts, bar items and bars,
// combo-box items), with the key rule of the form bases.
#pragma once
#include <Classes.hpp>
#include <Controls.hpp>

namespace vcl_mx {

class Localizer {
 public:
  explicit Localizer(int pluginId) : pluginId(pluginId) {}
  // By the control's exact class: TcxTabControl, TdxRibbon, TcxColorComboBox, TComboBox.
  void localizeControl(TControl* control);
  // By the component's exact class: the bar items and TdxBarManager.
  void localizeComponent(TComponent* component);

  int pluginId;

 private:
  String translate(const String& text) const;
};

// Lives from the plug-in's load to its unload; the form bases and the library's text hook use it.
extern Localizer* currentLocalizer;

}  // namespace vcl_mx
