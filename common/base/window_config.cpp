#include "common/base/window_config.h"

#include <TypInfo.hpp>
#include <windows.h>

namespace {

const TTypeInfo* const kWindowState =
    RegisterEnumType<TWindowState>(u"TWindowState", {u"wsNormal", u"wsMinimized", u"wsMaximized"});

const TPublished<MX_window_config, TCollectionItem> kWindowConfig(u"MX_window_config", {
    Published(u"Id", &MX_window_config::Id),
    Published(u"Left", &MX_window_config::Left).NoDefaultValue(),
    Published(u"Top", &MX_window_config::Top).NoDefaultValue(),
    Published(u"Width", &MX_window_config::Width).NoDefaultValue(),
    Published(u"Height", &MX_window_config::Height).NoDefaultValue(),
    Published(u"WindowState", &MX_window_config::WindowState).Default(wsNormal),
    Published(u"Data", &MX_window_config::Data),
});
const TPublished<MX_windows_config, TCollection> kWindowsConfig(u"MX_windows_config", {});

// Where an edge goes so that at least 100 pixels of the extent stay between low and high.
int clampToDesktop(int position, int extent, int low, int high) {
  if (position + extent - 100 < low) return low - extent + 100;
  if (high < position + 100) return high - 100;
  return position;
}

}  // namespace

MX_window_config::MX_window_config(TCollection* collection) : TCollectionItem(collection) {}

void MX_window_config::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<MX_window_config*>(source)) {
    Id = s->Id;
    Left = s->Left;
    Top = s->Top;
    Width = s->Width;
    Height = s->Height;
    WindowState = s->WindowState;
    Data = s->Data;
    return;
  }
  TCollectionItem::Assign(source);
}

MX_windows_config::MX_windows_config() : TCollection(ItemClass<MX_window_config>()) {}

MX_window_config* findWindowConfig(MX_windows_config* collection, const AnsiString& id) {
  if (!collection) return nullptr;
  for (int i = 0; i < collection->GetCount(); ++i)
    if (collection->item(i)->Id == id) return collection->item(i);
  return nullptr;
}

AnsiString applyWindowConfig(MX_window_config* item, TCustomForm* form) {
  if (!item || !form) return AnsiString();
  if (item->Width != MX_window_config::notSet) form->Width = item->Width;
  if (item->Height != MX_window_config::notSet) form->Height = item->Height;
  int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int right = left + GetSystemMetrics(SM_CXVIRTUALSCREEN), bottom = top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (item->Left != MX_window_config::notSet) form->Left = clampToDesktop(item->Left, form->Width, left, right);
  if (item->Top != MX_window_config::notSet) form->Top = clampToDesktop(item->Top, form->Height, top, bottom);
  form->WindowState = item->WindowState;
  return item->Data;
}

void captureWindowConfig(MX_window_config* item, TWinControl* window, const AnsiString& data) {
  if (!item || !window) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window->Handle, &placement)) return;
  if (placement.showCmd == SW_SHOWNORMAL) {
    item->Left = window->Left;
    item->Top = window->Top;
    item->Width = window->Width;
    item->Height = window->Height;
  } else {
    const RECT& r = placement.rcNormalPosition;
    item->Left = r.left;
    item->Top = r.top;
    item->Width = r.right - r.left;
    item->Height = r.bottom - r.top;
  }
  item->WindowState = placement.showCmd == SW_SHOWMAXIMIZED ? wsMaximized : wsNormal;
  item->Data = data;
}

void saveWindowConfig(MX_windows_config* collection, const AnsiString& id, TWinControl* window, const AnsiString& data) {
  if (!collection || id.IsEmpty()) return;
  MX_window_config* item = findWindowConfig(collection, id);
  if (!item) {
    item = static_cast<MX_window_config*>(collection->Add());
    item->Id = id;
  }
  captureWindowConfig(item, window, data);
}
