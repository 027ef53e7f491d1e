// Message records of the control library: TMessage and the typed views of it.
#pragma once
#include <windows.h>

typedef MSG TMsg;

// A message as a control's window procedure sees it; Result is what SendMessage answers.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;

  WORD WParamLo() const { return LOWORD(WParam); }
  WORD WParamHi() const { return HIWORD(WParam); }
  WORD LParamLo() const { return LOWORD(LParam); }
  WORD LParamHi() const { return HIWORD(LParam); }
};

// WM_KEYDOWN, WM_KEYUP, WM_CHAR and their CN_/CM_ twins.
struct TWMKey {
  UINT Msg;
  WORD CharCode;
  LPARAM KeyData;
  LRESULT Result;
  static TWMKey From(const TMessage& m) {
    return TWMKey{m.Msg, static_cast<WORD>(m.WParam), m.LParam, m.Result};
  }
};

// Mouse messages: the point in client coordinates, the MK_ keys in Keys.
struct TWMMouse {
  UINT Msg;
  WPARAM Keys;
  int XPos;
  int YPos;
  static TWMMouse From(const TMessage& m) {
    return TWMMouse{m.Msg, m.WParam, GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  }
};

// WM_SIZING: the dragged edge and the proposed window rectangle.
struct TWMSizing {
  UINT Msg;
  WPARAM Side;
  RECT* DragRect;
  static TWMSizing From(const TMessage& m) {
    return TWMSizing{m.Msg, m.WParam, reinterpret_cast<RECT*>(m.LParam)};
  }
};
