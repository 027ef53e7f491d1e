// Small helpers shared by the plug-in object, the settings and the forms: translations, the
// yes/no question, shell open, the user's name, sizing a control to its text and the special
// folders.
#pragma once
#include <initializer_list>
#include <System.hpp>
#include <windows.h>

namespace cpp {
class PluginBase;
}
class TControl;
class TWinControl;

// The viewer's translation of the key for the plug-in; empty when the viewer answers nothing.
String translate(cpp::PluginBase* plugin, const char* key);
// The plug-in's name followed by " - "; empty for a null plug-in or an empty name.
String pluginTitlePrefix(cpp::PluginBase* plugin);
// The pattern with its "%s" replaced in turn by the values; nothing else of it, and nothing of
// a value put in, is read as a placeholder.
String fillIn(const String& pattern, std::initializer_list<String> values);
// The system's text of an error code, without its full stop and line end ("error N" when the
// system has none).
String systemErrorText(DWORD error);
// A Yes/No question box owned by the viewer's window: the translation of the key with the first
// "%s" replaced by the argument (every other '%' is text), captioned with the title prefix and
// the translation of "text.Question". True exactly when Yes was pressed.
bool askYesNo(cpp::PluginBase* plugin, const char* key, const WCHAR* argument);
// Asks the shell to "open" the path, shown normally; true when it succeeded.
bool shellOpen(HWND owner, const WCHAR* path);
// The user's display name; empty when Windows has none.
String userDisplayName();
// Measures the control's text in its font on its own device context and sizes it: width = text
// width + the control's current height + 30, height = text height + 2. Nothing for a null
// control or when the window has no device context.
void fitControlToText(TWinControl* control);
// Sizes a button or check box from its caption in its font: the text and `padding` pixels, at
// least `least` and at most `most` pixels wide. A caption that `most` cannot hold is shortened to
// end in "…" and shows whole as the control's hint; a caption shortened before is measured whole
// again. Answers the width.
int fitCaptionWidth(TControl* control, int padding, int least, int most);
// A dialog's push buttons: their least width and the room beside their captions.
inline constexpr int kLeastButton = 80;
inline constexpr int kButtonPadding = 20;
// Kind 1: the roaming application-data folder, 2: the one common to all users, any other: the
// local one.
String specialFolderPath(int kind);
// The current path of the special folder; empty on failure.
String shellFolderPath(int folder);
