// Small helpers the common library's controls share: opening a file in its default program, the
// Ctrl-key test and the Insert-key hook of the edit controls.
#pragma once
#include <Controls.hpp>
#include <windows.h>

// The message the host application's handler gets when Insert is pressed in an edit; lParam
// is the insert mode asked for (1 insert, 0 overwrite).
constexpr UINT WM_MX_INSERT_KEY = 0x13A8;

// Asks the shell to "open" the path (null: an empty path), shown normally; answers the shell's
// answer (above 32 on success).
HINSTANCE openInDefaultApp(const WCHAR* path, HWND owner);
// True while the Ctrl key is held.
bool isCtrlDown();
// Insert without Shift, Alt and Ctrl goes to the application's OnMessage handler (when there is
// one) as WM_MX_INSERT_KEY; when the handler marks it handled the key is consumed (set to 0)
// and the answer is true. Every other key goes on (false).
bool insertKeyHook(bool insertMode, WORD& key, TShiftState shift);
