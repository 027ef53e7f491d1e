// What the scenario language does in the plug-ins' windows: the open windows, controls found by
// name or caption, and the user's clicks, typing, keys, ticks and choices, through the control
// library's input queue as a user's would go. Errors are lumora::Error with a message that names
// the window or control. A user cannot act on a control that is hidden or disabled, nor on one in
// a window that a modal window disabled: such actions are refused, naming the modal window.
// An action's `announce` is called once its checks have passed, before its input is sent, so that
// what the run says it does is never said of an action that was refused.
#pragma once
#include <functional>
#include <string>
#include <vector>

class TCustomForm;
class TControl;

namespace lumora::ui {

using Announce = std::function<void()>;

// Shown forms that no control of the library holds (dialogs, windows, forms embedded in a
// viewer window), in the order they were made. A modal window that was given its answer is
// closed for the script: it is none of them.
std::vector<TCustomForm*> openWindows();
// A modal window whose answer was given (its ModalResult set): its modal loop ends once the line
// that runs returns, and no later line reaches it.
bool answered(const TCustomForm* window);
// The line that gave the answer, for the messages that refuse a later one; forgotten when the
// window's modal run ends.
void noteAnswer(const TCustomForm* window, int line);
void forgetAnswer(const TCustomForm* window);
// "active" (the active form), else a window by Name, then by class name, then by caption. A word
// that fits no open window is refused ("no open window ..."), naming the answer of an answered
// one that it fits.
TCustomForm* findWindow(const std::string& word);
// A control of the window by Name, else by caption or text (a '&' marker ignored), else by
// class name; "-" is the window itself.
TControl* findControl(TCustomForm* window, const std::string& word);
// "Name (Class) "caption" WxH", with "modal" and "active" when so.
std::string describe(const TCustomForm* window);
// One line per control of the window, indented by depth.
void dumpControls(TCustomForm* window, const std::function<void(const std::string&)>& print);
// The name a message uses for a control.
std::string label(const TControl* control);
// The modal window that runs now (of nested ones the innermost), or none.
TCustomForm* modalWindow();

void click(TControl* control, const Announce& announce = {});
// Clicks the point "X,Y" of the control's client area (a drop-down button's arrow, say).
void click(TControl* control, const std::string& point, const Announce& announce = {});
// Double-clicks the control's centre, or a grid's cell "COL,ROW" (scrolled into view first).
void dblClick(TControl* control, const std::string& cell, const Announce& announce = {});
void focus(TControl* control);
void type(TControl* control, const std::string& utf8, const Announce& announce = {});
// Keys like "Enter", "Ctrl+A", "Shift+Tab", "F4", "x" to the window's focused control.
void keys(TCustomForm* window, const std::string& key);
// A key's virtual-key code and modifiers; false for an unknown name.
bool parseKey(const std::string& key, unsigned& vk, bool& shift, bool& ctrl, bool& alt);
// The keys parseKey takes, for a message that refuses one.
extern const char* const kKeyNames;
// Ticks a check box or radio button by clicking it when needed; refused when it did not take it.
void check(TControl* control, bool on, const Announce& announce = {});
void choose(TControl* control, const std::string& item, const Announce& announce = {});
// A grid cell "COL,ROW" as a screen reader reads it (the name of the grid's accessible cell, without
// the announcement of a column the reader moved to), or a string grid's cell when the grid offers
// no accessible object.
std::string cellText(TControl* grid, const std::string& cell);
// The control's text as a user reads it.
std::string text(const TControl* control);
bool checked(const TControl* control);
// Why a user cannot act on the control (it or a parent is hidden or disabled, or a modal window
// disabled its window); empty when the user can.
std::string whyDisabled(const TControl* control);
// The window's close box.
void close(TCustomForm* window, const Announce& announce = {});
void png(TCustomForm* window, const std::string& hostPath);

}  // namespace lumora::ui
