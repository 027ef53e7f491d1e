// Clipboard subset: text only.
// NOTE: differs from the platform: the clipboard is the process's own (nothing reaches another
// program); it starts empty and vclsim::reset empties it.
#pragma once
#include <Classes.hpp>

class TClipboard : public TPersistent {
 public:
  UnicodeString GetAsText() const { return text_; }
  void SetAsText(UnicodeString v) { text_ = v; hasText_ = true; }
  bool HasText() const { return hasText_; }
  void Clear() { text_ = UnicodeString(); hasText_ = false; }
  Property<&TClipboard::GetAsText, &TClipboard::SetAsText> AsText{this};

 private:
  UnicodeString text_;
  bool hasText_ = false;
};

TClipboard* Clipboard();
