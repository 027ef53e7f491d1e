/*
 * Implements the form bases at two levels. The vcl level asks the viewer for colours and key
 * translations through the plug-in id, and walks a form's controls and owned components to
 * translate their texts. The vcl_mx level runs the shared localizer or theme first and then the
 * vcl step. Dialogs become top-level windows owned by a parent window. A vcl_mx dialog restores
 * its placement from windowPlacements in AfterConstruction, before the theme, and stores it again
 * in its destructor, so placements work only once windowPlacements has been set.
 */
#include "shell/form_bases.h"

#include <algorithm>
#include <typeinfo>

#include <ActnList.hpp>
#include <Menus.hpp>

#include "common/base/window_config.h"
#include "shell/key_rule.h"
#include "shell/localizer.h"
#include "shell/plugin_base.h"
#include "shell/theme.h"
#include "shell/viewer_functions.h"

namespace vcl {

Frame::Frame() : TForm(nullptr) {}

// A null plug-in leaves hostWindow null and pluginId 0, so viewer calls from this form then go to
// plug-in id 0.
Window::Window(cpp::PluginBase* p) : plugin(p) {
  if (p) {
    hostWindow = p->mainWindow;
    pluginId = p->pluginId;
  }
}

void Window::applyHostColors() { Color = static_cast<TColor>(viewer::get_gui_color(pluginId, 1)); }

void Window::translateAll() { translateChildren(this, this); }

String Window::translateKey(const char* key) {
  if (!key) return String();
  return viewer::viewerText(viewer::get_text(pluginId, key));
}

String Window::translateText(const String& text) { return vcl_mx::translateKeyText(pluginId, text); }

// Empty texts are never sent to translation, so blank captions stay blank.
void Window::translateControl(TControl* control) {
  if (!control) return;
  String text = control->Text;
  if (!text.IsEmpty()) control->Text = translateText(text);
  String hint = control->Hint;
  if (!hint.IsEmpty()) control->Hint = translateText(hint);
}

void Window::translateComponent(TComponent* component) {
  if (!component) return;
  auto both = [this](auto* c) {
    String caption = c->Caption;
    if (!caption.IsEmpty()) c->Caption = translateText(caption);
    String hint = c->Hint;
    if (!hint.IsEmpty()) c->Hint = translateText(hint);
  };
  // typeid compares exact types, so a subclass of TMenuItem or TAction is not translated here.
  if (typeid(*component) == typeid(TMenuItem)) both(static_cast<TMenuItem*>(component));
  else if (typeid(*component) == typeid(TAction)) both(static_cast<TAction*>(component));
}

void Window::translateChildren(TCustomForm* form, TWinControl* container) {
  if (!container) return;
  for (int i = 0; i < container->ControlCount; ++i) {
    TControl* child = container->Controls[i];
    translateControl(child);
    if (auto* w = dynamic_cast<TWinControl*>(child)) translateChildren(form, w);
  }
  // Only components owned by this container are visited; a component owned by the form is reached
  // on the outermost call, where the container is the form itself.
  for (int i = 0; i < container->ComponentCount; ++i) translateComponent(container->Components[i]);
}

// The climb stops at the control's own form: one hidden or disabled level there abandons the
// focus. Setting ActiveControl can still raise EInvalidOperation, which is ignored.
void Window::focusControl(TWinControl* control) {
  if (!control) return;
  TCustomForm* holder = GetParentForm(control, false);
  for (TControl* c = control; c; c = c->Parent) {
    if (!c->Visible || !c->Enabled) return;
    if (c == holder) break;
  }
  TCustomForm* target = GetParentForm(this);
  if (!target) return;
  try {
    target->ActiveControl = control;
  } catch (const EInvalidOperation&) {
  }
}

Dialog::Dialog(cpp::PluginBase* p, TWinControl* owner) : Window(p) {
  // Reading owner->Handle makes the VCL create the owner's window if it does not exist yet.
  ParentWindow = owner ? owner->Handle.get() : hostWindow;
}

void Dialog::translateAll() {
  Caption = translateText(Caption);
  translateChildren(this, this);
}

void Dialog::CreateParams(TCreateParams& p) {
  Window::CreateParams(p);
  // Without WS_CHILD the window is no longer embedded in ParentWindow; the dialog stays above that
  // window as its owner.
  p.Style &= ~static_cast<DWORD>(WS_CHILD);
}

}  // namespace vcl

namespace vcl_mx {

MX_windows_config* windowPlacements = nullptr;

Window::Window(cpp::PluginBase* p) : vcl::Window(p) {}

void Window::applyDesign() {
  if (currentDesign) currentDesign->applyToControl(this);
}

void Window::applyHostColors() { applyDesign(); }

void Window::translateControl(TControl* control) {
  if (currentLocalizer) currentLocalizer->localizeControl(control);
  vcl::Window::translateControl(control);
}

void Window::translateComponent(TComponent* component) {
  if (currentLocalizer) currentLocalizer->localizeComponent(component);
  vcl::Window::translateComponent(component);
}

void Window::AfterConstruction() {
  constructed_ = true;
  // Clears fsCreating by hand and does not call the inherited AfterConstruction; the theme is
  // applied after that.
  formState_ >> fsCreating;
  applyDesign();
}

Dialog::Dialog(cpp::PluginBase* p, TWinControl* owner) : vcl::Dialog(p, owner) {}

Dialog::~Dialog() { storePlacement(); }

void Dialog::applyDesign() {
  if (currentDesign) currentDesign->applyToControl(this);
}

void Dialog::applyHostColors() { applyDesign(); }

void Dialog::translateControl(TControl* control) {
  if (currentLocalizer) currentLocalizer->localizeControl(control);
  vcl::Dialog::translateControl(control);
}

void Dialog::translateComponent(TComponent* component) {
  if (currentLocalizer) currentLocalizer->localizeComponent(component);
  vcl::Dialog::translateComponent(component);
}

void Dialog::AfterConstruction() {
  constructed_ = true;
  formState_ >> fsCreating;
  // The placement is restored before the theme is applied.
  restorePlacement();
  applyDesign();
}

void Dialog::restorePlacement() {
  if (!windowPlacements) return;
  MX_window_config* item = findWindowConfig(windowPlacements, AnsiString(Name.get()));
  if (!item) return;
  applyWindowConfig(item, this);
  // poDesigned keeps the restored bounds instead of letting the form position itself.
  Position = poDesigned;
}

// Example: a work area 1000 tall and an asked height of 1200 give MinHeight 1000, and the vertical
// range is 1200 less the frame's top and bottom; an asked height of 800 gives range 0. If the
// window at Top 300 grew from 600 to 1000, its bottom at 1300 overhangs by 300, which is clamped
// to at most 400 grown, so Top becomes 0.
void Dialog::setMinimumSize(int width, int height) {
  const TRect work = Screen->WorkAreaRect;
  const TRect before = BoundsRect;
  Constraints->MinWidth = std::min(width, work.Width());
  Constraints->MinHeight = std::min(height, work.Height());
  askedMinHeight_ = height;
  const TRect frame = frameMetrics();
  HorzScrollBar->Range = width > work.Width() ? width - frame.Left - frame.Right : 0;
  VertScrollBar->Range = height > work.Height() ? height - frame.Top - frame.Bottom : 0;
  // A window that grew past the work area's right or bottom edge moves back by what it grew.
  if (WindowState != wsNormal) return;
  const int grewX = Width - before.Width(), grewY = Height - before.Height();
  const int left = Left - std::clamp(Left + Width - work.Right, 0, std::max(0, grewX));
  const int top = Top - std::clamp(Top + Height - work.Bottom, 0, std::max(0, grewY));
  if (left != Left || top != Top) SetBounds(left, top, Width, Height);
}

// const_cast is needed only to read the scroll bar ranges; nothing is changed.
TPoint Dialog::layoutSize() const {
  const TRect frame = frameMetrics();
  const TRect client = GetClientRect();
  return TPoint(std::max(const_cast<Dialog*>(this)->HorzScrollBar->Range.get(), client.Width()) + frame.Left + frame.Right,
                std::max(const_cast<Dialog*>(this)->VertScrollBar->Range.get(), client.Height()) + frame.Top + frame.Bottom);
}

// Forms without a Name are never stored. A form with a window handle goes through
// saveWindowConfig. Otherwise its plain bounds are written, and a minimized state is stored as
// normal.
void Dialog::storePlacement() {
  if (!windowPlacements || Name.get().IsEmpty()) return;
  AnsiString id(Name.get());
  if (HandleAllocated()) {
    saveWindowConfig(windowPlacements, id, this, AnsiString());
    return;
  }
  // Never shown: its bounds are its placement.
  MX_window_config* item = findWindowConfig(windowPlacements, id);
  if (!item) {
    item = static_cast<MX_window_config*>(windowPlacements->Add());
    item->Id = id;
  }
  item->Left = Left;
  item->Top = Top;
  item->Width = Width;
  item->Height = Height;
  item->WindowState = WindowState == wsMaximized ? wsMaximized : wsNormal;
  item->Data = AnsiString();
}

}  // namespace vcl_mx
