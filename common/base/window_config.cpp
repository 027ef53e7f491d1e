/*
 * Remembers and restores where and how large forms are, keyed by an id string. saveWindowConfig
 * finds or adds the item for an id and captureWindowConfig fills it from the window's placement.
 * Later, findWindowConfig finds that item and applyWindowConfig sizes and moves a form by it,
 * keeping part of the form on the virtual desktop. An item's position and size fields stay at
 * notSet until a capture fills them, and applyWindowConfig leaves the form's own values in place
 * for those fields.
 */
#include "common/base/window_config.h"

#include <TypInfo.hpp>
#include <windows.h>

#include <algorithm>
#include <climits>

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

// Where an edge goes so that at least 100 pixels of the extent stay between low and high
// (counted in 64 bits: a position from a file may lie anywhere in the 32-bit range).
int clampToDesktop(int position, int extent, int low, int high) {
  long long p = position, e = extent;
  // With low 0 and an extent of 800, position -750 leaves only 50 pixels showing, so the edge
  // becomes -700. With high 1920, position 1900 becomes 1820.
  if (p + e - 100 < low) return static_cast<int>(std::max<long long>(low - e + 100, INT_MIN + 1LL));
  if (high < p + 100) return high - 100;
  return position;
}

// A stored size the form takes: one too small to show 100 pixels is none a user left (the form
// keeps its own), one larger than the desktop is cut to it.
bool usableExtent(int stored, int desktop, int& extent) {
  if (stored == MX_window_config::notSet || stored < 100) return false;
  // The limit never drops below 100: a stored width of 3000 on a 1920-wide desktop gives 1920.
  extent = std::min(stored, std::max(desktop, 100));
  return true;
}

}  // namespace

MX_window_config::MX_window_config(TCollection* collection) : TCollectionItem(collection) {}

// All fields are copied from another item of this class; any other source goes to
// TCollectionItem::Assign.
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
  // The virtual screen spans all monitors, so its left and top may be negative.
  int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  int right = left + width, bottom = top + height;
  int extent = 0;
  // Sizes are set before positions because clampToDesktop reads the form's resulting width and
  // height.
  if (usableExtent(item->Width, width, extent)) form->Width = extent;
  if (usableExtent(item->Height, height, extent)) form->Height = extent;
  if (item->Left != MX_window_config::notSet) form->Left = clampToDesktop(item->Left, form->Width, left, right);
  if (item->Top != MX_window_config::notSet) form->Top = clampToDesktop(item->Top, form->Height, top, bottom);
  // A dialog never opens minimized (a minimized window is remembered as normal).
  form->WindowState = item->WindowState == wsMaximized ? wsMaximized : wsNormal;
  return item->Data;
}

void captureWindowConfig(MX_window_config* item, TWinControl* window, const AnsiString& data) {
  if (!item || !window) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window->Handle, &placement)) return;
  // Only a window shown normally gives its current bounds. Otherwise the restored bounds from the
  // placement are stored, so a later maximized open still has a normal size to return to.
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
  // Any state other than maximized is stored as normal.
  item->WindowState = placement.showCmd == SW_SHOWMAXIMIZED ? wsMaximized : wsNormal;
  item->Data = data;
}

void saveWindowConfig(MX_windows_config* collection, const AnsiString& id, TWinControl* window, const AnsiString& data) {
  if (!collection || id.IsEmpty()) return;
  MX_window_config* item = findWindowConfig(collection, id);
  if (!item) {
    // A new item gets the id; the capture below then fills in everything else.
    item = static_cast<MX_window_config*>(collection->Add());
    item->Id = id;
  }
  captureWindowConfig(item, window, data);
}
