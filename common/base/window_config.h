// Remembered window placements: a collection of items keyed by the window's id, and the
// helpers that find, apply and capture a placement.
#pragma once
#include <Classes.hpp>
#include <Forms.hpp>
#include <System.hpp>

// A placement; the sizes and positions are not set while they hold -2147483648.
class MX_window_config : public TCollectionItem {
 public:
  static constexpr int notSet = static_cast<int>(0x80000000);

  explicit MX_window_config(TCollection* collection);
  void Assign(TPersistent* source) override;

  AnsiString Id;
  int Left = notSet;
  int Top = notSet;
  int Width = notSet;
  int Height = notSet;
  TWindowState WindowState = wsNormal;
  AnsiString Data;
};

class MX_windows_config : public TCollection {
 public:
  MX_windows_config();
  MX_window_config* item(int index) const { return static_cast<MX_window_config*>(GetItem(index)); }
};

// The first item whose Id equals the id exactly, or null.
MX_window_config* findWindowConfig(MX_windows_config* collection, const AnsiString& id);
// Sizes the form and moves it where at least 100 pixels of it stay on the desktop, sets its
// window state; answers the item's Data. A size below 100 pixels is not taken and one beyond the
// desktop is cut to it; a minimized state opens the form normal.
AnsiString applyWindowConfig(MX_window_config* item, TCustomForm* form);
// The window's normal placement, its maximized state and the data text into the item; a window
// whose placement Windows refuses leaves the item as it was.
void captureWindowConfig(MX_window_config* item, TWinControl* window, const AnsiString& data = AnsiString());
// Finds or adds the item of the id and captures the window into it; an empty id does nothing.
void saveWindowConfig(MX_windows_config* collection, const AnsiString& id, TWinControl* window,
                      const AnsiString& data = AnsiString());
