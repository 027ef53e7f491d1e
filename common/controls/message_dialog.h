// The common library's message dialog: a dialog of its own instead of the system's message box.
// It takes the message-box flags for its icon and button set, lets the caller rename the
// standard buttons and add buttons of its own, sizes itself to the text and can offer a check
// box that asks not to show the message again.
#pragma once
#include <vector>

#include <ExtCtrls.hpp>
#include <StdCtrls.hpp>

#include "common/controls/form_bases.h"

class MX_Panel;
namespace MX {
class Accessible;
}

// Result codes of the standard buttons (the dialog's own, not the system's IDOK/IDCANCEL).
namespace msgdlg {
constexpr int kOk = 6, kCancel = 7, kYes = 6, kNo = 7, kYesNoCancelCancel = 2;
constexpr int kAbort = 3, kRetry = 4, kIgnore = 5, kRetryCancelCancel = 2;
}  // namespace msgdlg

class Tdlg_message : public TSizeForm {
 public:
  Tdlg_message();
  ~Tdlg_message() override;
  // WM_GETOBJECT for the client object: the dialog's accessible object (made on the first
  // request, which also announces selection and focus); other objects get no answer.
  void WndProc(TMessage& Message) override;

  // Icon, caption, font, buttons and text; shown modally. Answers the result code: the clicked
  // button's, else the cancel button's.
  int run(const String& caption, const String& text, unsigned flags, const String& customCaptions,
          const String& standardCaptions);

  MX_Panel* pnl_btns;
  TCheckBox* check_dont_show;
  TPanel* pnl_main;
  TPanel* pnl_icon;
  TImage* image;
  TPanel* pnl_message;
  TPanel* pnl_space;
  TPanel* pnl_line;

  std::vector<TButton*> buttons;
  std::vector<TLabel*> labels;
  TButton* cancelButton = nullptr;
  TButton* defaultButton = nullptr;
  TButton* lastStandardButton = nullptr;
  int result = 0;
  int buttonsWidth = 0;
  int textWidth = 0;
  String messageText;
  // The check box goes under the buttons when they leave no room for it at their left.
  bool checkUnderButtons = false;
  MX::Accessible* accessible = nullptr;

  // Icon bits 16, 32, 48, 64: the stop, question, exclamation and information icons; any other
  // value hides the icon panel.
  void setIcon(unsigned iconBits);
  void useMessageFont();
  // The buttons of the set, the standard captions' replacements and the custom ones; answers the
  // width they need.
  int buildButtons(unsigned buttonSet, const String& customCaptions, const String& standardCaptions);
  // One label per line; answers the client width chosen.
  int layoutText(const String& text, int neededWidth);

 protected:
  void FormShow(TObject* Sender);
  void FormActivate(TObject* Sender);
  void announce();
  void buttonClick(TObject* Sender);
  int textWidthOf(const String& text);
  // The largest client size that fits the screen's work area.
  int widestClient() const;
  int highestClient() const;
  // A text taller than the screen allows shows the lines that fit, the last ending in an ellipsis.
  void cutTextToScreen();
};

// Creates the dialog (with the "do not show again" check box when dontShow is given), runs it,
// stores the check box's state and answers the result code.
int showMessageDialog(const String& text, const String& caption, unsigned flags, const String& customCaptions,
                      const String& standardCaptions, bool* dontShow);
