// File dialogs. Execute never blocks: it takes the platform's scripted answer for the dialog's
// class ("TOpenDialog", "TSaveDialog"; winsim::pushAnswer) and logs what it showed (caption: the
// file name it proposed; text: the filter; flags: the options; owner: the parent window).
// An answer's code is the button, as for every scripted dialog: IDOK (1) chooses, IDCANCEL (2)
// or any other code cancels. Its text is the file name chosen (empty: the dialog's FileName),
// optionally followed by "|N", the filter index chosen (1 for the first filter; without it the
// dialog's FilterIndex stays). Without an answer: Cancel.
// NOTE: differs from the platform: no window; a dialog template is kept by name only.
#pragma once
#include <Classes.hpp>
#include <Graphics.hpp>
#include <SysUtils.hpp>
#include <windows.h>

enum TOpenOption { ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
                   ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt,
                   ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames,
                   ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent,
                   ofForceShowHidden };
typedef Set<TOpenOption, ofReadOnly, ofForceShowHidden> TOpenOptions;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
  UnicodeString Filter;
  int FilterIndex = 1;
  UnicodeString DefaultExt;
  UnicodeString FileName;
  UnicodeString InitialDir;
  UnicodeString Title;
  TOpenOptions Options{ofHideReadOnly, ofEnableSizing};
  // The name of the dialog template resource that extends the dialog.
  UnicodeString Template;
  // True when a file was chosen: FileName and FilterIndex hold it (DefaultExt added to a name
  // without an extension).
  virtual bool Execute();
  bool Execute(HWND ParentWnd);

 protected:
  virtual const char* answerKind() const { return "TOpenDialog"; }
};

class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

 protected:
  const char* answerKind() const override { return "TSaveDialog"; }
};

// The colour dialog, scripted as the file dialogs ("TColorDialog"): an answer's code IDOK (1) is
// OK with the colour chosen given as its text (decimal or 0x hex; empty keeps Color), any other
// code (IDCANCEL, 2) Cancel. It
// logs the colour it started at as its text.
class TColorDialog : public TComponent {
 public:
  explicit TColorDialog(TComponent* AOwner) : TComponent(AOwner) {}
  TColor Color = clBlack;
  bool Execute(HWND ParentWnd = nullptr);
};
