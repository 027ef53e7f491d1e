/*
 * Thin wrappers over the shell and keyboard state: opening a path with its associated program,
 * testing Ctrl, and handing a plain Insert key to the application.
 */
#include "common/base/helpers.h"

#include <Forms.hpp>
#include <shellapi.h>

HINSTANCE openInDefaultApp(const WCHAR* path, HWND owner) {
  return ShellExecuteW(owner, u"open", path ? path : u"", nullptr, nullptr, SW_SHOWNORMAL);
}

bool isCtrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

bool insertKeyHook(bool insertMode, WORD& key, TShiftState shift) {
  if (key != VK_INSERT || shift.Contains(ssShift) || shift.Contains(ssAlt) || shift.Contains(ssCtrl)) return false;
  if (!Application || !Application->OnMessage) return false;
  TMsg msg{};
  msg.hwnd = Application->Handle;
  msg.message = WM_MX_INSERT_KEY;
  msg.wParam = 0;
  // lParam is the opposite of insertMode: true sends 0, false sends 1.
  msg.lParam = insertMode ? 0 : 1;
  bool handled = false;
  Application->OnMessage(msg, handled);
  if (handled) key = 0;
  return handled;
}
