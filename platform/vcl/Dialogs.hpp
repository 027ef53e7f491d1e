// Common dialogs: the save dialog.
//
// A dialog never blocks: Execute takes the next scripted answer of kind "TSaveDialog" (code 1 with
// the chosen file name as its text: confirmed; anything else, or no answer: cancelled) and logs
// what it showed (caption: the file name it proposed; text: the filter; flags: the options).
// The overwrite prompt is the dialog's own and asks nothing here: a scripted answer has made the
// choice already.
#pragma once
#include <Classes.hpp>
#include <SysUtils.hpp>
#include <windows.h>

enum TOpenOption { ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofPathMustExist, ofFileMustExist };
typedef Set<TOpenOption, ofReadOnly, ofFileMustExist> TOpenOptions;

class TSaveDialog : public TComponent {
 public:
  explicit TSaveDialog(TComponent* AOwner) : TComponent(AOwner) {}
  TOpenOptions Options;
  UnicodeString Filter;
  UnicodeString DefaultExt;
  UnicodeString FileName;
  UnicodeString Title;
  // True when the user chose a file; FileName is then the chosen name, with DefaultExt added
  // when the name has no extension.
  virtual bool Execute();
  bool Execute(HWND ParentWnd);
};
