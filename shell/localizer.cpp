/*
 * Translates in place the texts that components keep in lists and sub-objects. The handling is
 * chosen by the object's exact dynamic class, so a class derived from a listed one matches nothing
 * and is left alone. Each text goes through translateKeyText with the localizer's plug-in id, so a
 * text that is not a key is written back unchanged.
 */
#include "shell/localizer.h"

#include <typeinfo>

#include <cxColorComboBox.hpp>
#include <cxPC.hpp>
#include <dxBar.hpp>
#include <dxRibbon.hpp>
#include <StdCtrls.hpp>

#include "shell/key_rule.h"

namespace vcl_mx {

// Null until a localizer is assigned; the methods here do not read it.
Localizer* currentLocalizer = nullptr;

String Localizer::translate(const String& text) const { return translateKeyText(pluginId, text); }

void Localizer::localizeControl(TControl* control) {
  if (!control) return;
  // typeid of a dereferenced polymorphic pointer yields the dynamic class, and the == tests below
  // need an exact match.
  const std::type_info& t = typeid(*control);
  if (t == typeid(TcxTabControl)) {
    TStrings* tabs = static_cast<TcxTabControl*>(control)->Tabs;
    // Every tab text is written back, even when its translation leaves it as it was.
    for (int i = 0; i < tabs->Count; ++i) tabs->Strings[i] = translate(tabs->Strings[i]);
  } else if (t == typeid(TdxRibbon)) {
    auto* r = static_cast<TdxRibbon*>(control);
    for (int i = 0; i < r->Tabs.get()->Count; ++i) {
      TdxRibbonTab* tab = r->Tabs.get()->GetItem(i);
      tab->Caption = translate(tab->Caption);
    }
    // Contexts are ribbon tab groups with their own captions, handled like the tabs above.
    for (int i = 0; i < r->Contexts.get()->Count; ++i) {
      TdxRibbonContext* c = r->Contexts.get()->GetItem(i);
      c->Caption = translate(c->Caption);
    }
    TdxRibbonApplicationButton* b = r->ApplicationButton;
    b->Text = translate(b->Text);
  } else if (t == typeid(TcxColorComboBox)) {
    // Only the hint is translated for a color combo box; an empty hint makes no call to the
    // viewer.
    String hint = control->Hint;
    if (!hint.IsEmpty()) control->Hint = translate(hint);
  } else if (t == typeid(TComboBox)) {
    TStrings* items = static_cast<TComboBox*>(control)->Items;
    for (int i = 0; i < items->Count; ++i) items->Strings[i] = translate(items->Strings[i]);
  }
}

void Localizer::localizeComponent(TComponent* component) {
  if (!component) return;
  const std::type_info& t = typeid(*component);
  // The five bar-item classes share the TdxBarItem base, so one cast serves them all.
  if (t == typeid(TdxBarLargeButton) || t == typeid(TdxBarButton) || t == typeid(TdxBarSubItem) ||
      t == typeid(TdxBarStatic) || t == typeid(TdxBarSeparator)) {
    auto* item = static_cast<TdxBarItem*>(component);
    String caption = item->Caption;
    // Empty captions and hints are skipped, so they reach no viewer lookup.
    if (!caption.IsEmpty()) item->Caption = translate(caption);
    String hint = item->Hint;
    if (!hint.IsEmpty()) item->Hint = translate(hint);
  } else if (t == typeid(TdxBarManager)) {
    TdxBars* bars = static_cast<TdxBarManager*>(component)->Bars;
    for (int i = 0; i < bars->Count; ++i) {
      TdxBar* bar = bars->GetItem(i);
      // Bar captions are translated even when empty.
      bar->Caption = translate(bar->Caption);
    }
  }
}

}  // namespace vcl_mx
