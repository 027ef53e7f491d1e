// The form bases of the plug-in's windows: a frame (embedded by its host form), a window that
// knows the plug-in (the viewer's colours and translations of its captions and hints), a dialog
// (a top-level window owned by its owner control or by the viewer's window), and their vcl_mx
// levels, which apply the shared theme and localizer and keep a dialog's placement.
#pragma once
#include <Forms.hpp>
#include <System.hpp>

class MX_windows_config;

namespace cpp {
class PluginBase;
}

namespace vcl {

// A form with no owner; its host sets its parent.
class Frame : public TForm {
 public:
  Frame();
  virtual void applyDesign() {}
};

class Window : public Frame {
 public:
  // Copies the viewer's main window and the plug-in id from the plug-in.
  explicit Window(cpp::PluginBase* plugin);

  // The form's Color: the viewer's theme colour 1.
  virtual void applyHostColors();
  // translateChildren over the form.
  virtual void translateAll();
  // The control's Text, then its Hint, each through translateText when not empty.
  virtual void translateControl(TControl* control);
  // Caption and Hint of exactly a TMenuItem or a TAction.
  virtual void translateComponent(TComponent* component);
  // Controls through the parent chain (translateControl, then their children when windowed),
  // then the components the container owns (translateComponent).
  void translateChildren(TCustomForm* form, TWinControl* container);
  // The viewer's translation of a key; empty for a null key.
  String translateKey(const char* key);
  // The translation of a key text; any other text unchanged.
  String translateText(const String& text);
  // Makes the control the active control of this form's parent form when it and every parent
  // up to its form are visible and enabled; a refusal is swallowed.
  void focusControl(TWinControl* control);

  HWND hostWindow = nullptr;
  int pluginId = 0;
  cpp::PluginBase* plugin = nullptr;
};

class Dialog : public Window {
 public:
  // The parent window: the owner control's handle, else the viewer's main window.
  Dialog(cpp::PluginBase* plugin, TWinControl* owner);
  // The own Caption first, then the controls.
  void translateAll() override;

 protected:
  // Not a child window: a top-level window owned by the parent window.
  void CreateParams(TCreateParams& Params) override;
};

}  // namespace vcl

namespace vcl_mx {

// The dialogs' placements (the windowsGeometry collection of the settings), published by the
// plug-in object once the settings are read; null until then.
extern MX_windows_config* windowPlacements;

class Window : public vcl::Window {
 public:
  explicit Window(cpp::PluginBase* plugin);
  // The form through currentDesign, when there is one.
  void applyDesign() override;
  void applyHostColors() override;
  void translateControl(TControl* control) override;
  void translateComponent(TComponent* component) override;
  // Replaces the platform's step: the theme, once the form and its controls exist.
  void AfterConstruction() override;
};

class Dialog : public vcl::Dialog {
 public:
  Dialog(cpp::PluginBase* plugin, TWinControl* owner);
  ~Dialog() override;
  void applyDesign() override;
  void applyHostColors() override;
  void translateControl(TControl* control) override;
  void translateComponent(TComponent* component) override;
  // Replaces the platform's step: the placement, then the theme.
  void AfterConstruction() override;
  // The placement item named by the form's Name, applied (the position mode becomes designed).
  virtual void restorePlacement();
  // The form's placement into the item named by its Name (added when missing).
  virtual void storePlacement();
  // The smallest size the form allows, never beyond the screen's work area: what the work area
  // cannot hold scrolls.
  void setMinimumSize(int width, int height);
  // The minimum asked for, before the work area capped it.
  int askedMinHeight() const { return askedMinHeight_; }
  // The outer size that shows the whole layout, scrolled-away parts included.
  TPoint layoutSize() const;

 private:
  int askedMinHeight_ = 0;
};

}  // namespace vcl_mx
