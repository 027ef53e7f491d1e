// Controls of the control-library stand-in for tests and lumora-sim: typing keys and clicking at
// points through the message queue, the modal-dialog handlers, the idle pass, the clock, and
// writing a window as a PNG. System code does not use it.
#pragma once
#include <functional>
#include <string>
#include <typeindex>

#include <Forms.hpp>
#include <Grids.hpp>
#include <winsim.h>

namespace vclsim {

// --- messages and time ---
// Application->ProcessMessages().
void processMessages();
// Moves the platform's clock and serves what became due (timers, then what they posted).
void advance(std::uint64_t ms);
// The idle pass: every visible form's actions run OnUpdate.
void idle();

// --- keyboard: to the focused window (the active form when nothing has the focus) ---
// Key down (WM_KEYDOWN, or WM_SYSKEYDOWN with Alt), the character it gives, key up; the
// modifier keys of Shift are held meanwhile. Messages are served after each step.
void pressKey(WORD vk, TShiftState shift = TShiftState());
void keyDown(WORD vk, TShiftState shift = TShiftState());
void keyUp(WORD vk, TShiftState shift = TShiftState());
// Lets go of every key held (key up to the focused window), as a user does before working in
// the modal window that a key press opened; the press's own key up then sends nothing.
void releaseHeldKeys();
// Types each character: letters, digits and space as key presses, others as WM_CHAR.
void typeText(const UnicodeString& text);

// --- mouse: at a point of a control's client area (default: its centre) ---
// Moves the mouse there (CM_MOUSEENTER/CM_MOUSELEAVE as it crosses controls), then presses and
// releases. The messages go to the window under the point (or to the capture holder) and are
// served at once. A disabled or hidden control gets nothing, nor does a window that a modal
// window disabled: each answers whether its message was taken, a click or double-click whether
// its (first) press was.
bool mouseMove(TControl* control, int x, int y, TShiftState shift = TShiftState());
bool mouseDown(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = TShiftState());
bool mouseUp(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = TShiftState());
bool click(TControl* control);
bool click(TControl* control, int x, int y, TMouseButton button = mbLeft, TShiftState shift = TShiftState());
bool dblClick(TControl* control, int x, int y);
void wheel(TControl* control, int delta, TShiftState shift = TShiftState());
// At a point of the screen: the deepest visible control there.
void clickAt(int screenX, int screenY, TMouseButton button = mbLeft);
TControl* controlAt(const TPoint& screen, bool allowDisabled = false);
// The close box of a form (WM_CLOSE); false, sending nothing, for a disabled window.
bool closeBox(TCustomForm* form);

// --- modal dialogs ---
// Runs inside ShowModal once the form is shown and the messages OnShow posted are served; may
// drive the form, pump messages and open nested modal forms. ShowModal returns ModalResult, or
// mrCancel when the handler left it unset.
using ModalHandler = std::function<void(TCustomForm*)>;
// By class name ("TformGradient", namespaces ignored) or by the form's Name; the most recently
// registered match wins. An empty handler removes the registration.
void setModalHandler(const std::string& classOrName, ModalHandler handler);
template <class Form>
void setModalHandler(std::function<void(Form*)> handler) {
  setModalHandlerFor(std::type_index(typeid(Form)), [handler](TCustomForm* f) { handler(static_cast<Form*>(f)); });
}
void setModalHandlerFor(std::type_index type, ModalHandler handler);
ModalHandler findModalHandler(TCustomForm* form);
void clearModalHandlers();
// What ShowModal did in place of a script: a form that nothing answered (no handler, no scripted
// answer) or that its handler left open was cancelled; a scripted answer that could not be
// carried out (the detail says why) was refused, and the form cancelled. lumora-sim prints each,
// and stops the run at a refusal. Without a listener nothing is reported.
enum class ModalNotice { Unanswered, LeftOpen, AnswerRefused };
using ModalNoticeListener = std::function<void(TCustomForm* form, ModalNotice notice, const std::string& detail)>;
void setModalNoticeListener(ModalNoticeListener listener);
void noticeModal(TCustomForm* form, ModalNotice notice, const std::string& detail);

// --- windows shown ---
// Called as each form that no control holds becomes visible (lumora-sim keeps what each window of
// a run was called). Without a listener nothing is reported.
using FormShownListener = std::function<void(TCustomForm* form)>;
void setFormShownListener(FormShownListener listener);
void noticeShown(TCustomForm* form);

// --- items of lists ---
// How a user chooses an item of a control of some class (a list, a combo box): answers false
// with a message when the control has no such item. Grids choose cells without one ("COL,ROW").
using ItemChooser = std::function<bool(TControl* control, const UnicodeString& item, std::string& error)>;
void setItemChooser(std::type_index type, ItemChooser chooser);
// The chooser for the control's class or the nearest base class that has one, else null.
ItemChooser findItemChooser(TControl* control);
// Chooses the item as a user would: a grid cell "COL,ROW" by a click on it, else through the
// class's chooser. False with a message when it cannot.
bool chooseItem(TControl* control, const UnicodeString& item, std::string& error);
// Scrolls a grid as a user does, the fewest rows and columns, until the cell shows whole (a cell
// larger than the client area from its top left), and answers a client point inside it where a
// click reaches it. False with a message for a cell that is not there, is hidden or cannot be
// brought into the client area.
bool showGridCell(TCustomGrid* grid, int col, int row, TPoint& point, std::string& error);

// Scrolls each scrolling form that holds the control so that it comes into view (the innermost
// first; all of it when it fits, else its top left), as a user scrolls to it, and answers the part
// of its client area that shows then, clipped by its parents' client areas, in its client
// coordinates; empty when none of it shows, with the parent whose client area leaves nothing of it.
TRect showControl(TControl* control, TWinControl** clippedBy = nullptr);

// --- pictures ---
// Paints the control (a form with its frame and caption) into a new bitmap and writes it as a
// PNG file (a host path). False when the file could not be written.
bool writePng(TWinControl* control, const std::string& hostPath);
// Paints the control's tree into the bitmap (sized to the control).
void paintToBitmap(TWinControl* control, TBitmap* bitmap);

// Frees every form, empties the handlers, queue and windows, and resets focus, capture and clock.
void reset();

}  // namespace vclsim

// Lets vclsim see and clear the mouse-over and capture state of controls.
struct vclsim_access {
  static void forget(TControl* control);
};
