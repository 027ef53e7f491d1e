// MX_multi_edit: the library's memo with the behaviour of its single-line edits, line breaks
// that can be kept out of the text (FlushReturns), and a hosting grid that grows the row with
// the text.
#pragma once
#include <StdCtrls.hpp>

#include "common/controls/edits.h"

// Each edit behaviour of the memo is written here: colours, insert or overwrite typing, the side
// button, Enter and arrow routing to a grid, and Escape restoring the saved text.
class MX_multi_edit : public TCustomMemo, public MX_InsertModeTarget, public MX_grid_editor {
 public:
  explicit MX_multi_edit(TComponent* AOwner);
  ~MX_multi_edit() override;
  void set_color(int index, TColor color);
  template <int I>
  TColor getColorAt() const { return colors_[I]; }
  template <int I>
  void setColorAt(TColor c) { set_color(I, c); }
  // Each colour property writes through set_color, which repaints at once through Update.
  Property<&MX_multi_edit::getColorAt<0>, &MX_multi_edit::setColorAt<0>> ColorNormFrgr{this};
  Property<&MX_multi_edit::getColorAt<1>, &MX_multi_edit::setColorAt<1>> ColorNormBkgr{this};
  Property<&MX_multi_edit::getColorAt<2>, &MX_multi_edit::setColorAt<2>> ColorActvFrgr{this};
  Property<&MX_multi_edit::getColorAt<3>, &MX_multi_edit::setColorAt<3>> ColorActvBkgr{this};
  Property<&MX_multi_edit::getColorAt<4>, &MX_multi_edit::setColorAt<4>> ColorNormBorder{this};
  Property<&MX_multi_edit::getColorAt<5>, &MX_multi_edit::setColorAt<5>> ColorActvBorder{this};
  bool GetInsertMode() const { return insertMode_; }
  void SetInsertMode(bool v) { insertMode_ = v; }
  // The interface override and SetInsertMode both write insertMode_. False means typing
  // overwrites.
  void setInsertMode(bool insert) override { insertMode_ = insert; }
  bool GetDefaultPopup() const { return defaultPopup_; }
  void SetDefaultPopup(bool v) { defaultPopup_ = v; }
  bool GetShowButton() const { return button_->Visible; }
  void SetShowButton(bool v);
  bool GetArrowGoToNextCtrl() const { return arrowGoToNextCtrl_; }
  void SetArrowGoToNextCtrl(bool v) { arrowGoToNextCtrl_ = v; }
  bool GetFlushReturns() const { return flushReturns_; }
  void set_flush_ret(bool v);
  // Set by Escape in KeyDown and cleared on the next entry.
  bool GetAborted() const { return aborted_; }
  MX_edit_button* GetButton() const { return button_; }
  UnicodeString getText() const;
  void setText(UnicodeString v);
  Property<&MX_multi_edit::GetInsertMode, &MX_multi_edit::SetInsertMode> InsertMode{this};
  Property<&MX_multi_edit::GetDefaultPopup, &MX_multi_edit::SetDefaultPopup> DefaultPopup{this};
  Property<&MX_multi_edit::GetShowButton, &MX_multi_edit::SetShowButton> ShowButton{this};
  Property<&MX_multi_edit::GetArrowGoToNextCtrl, &MX_multi_edit::SetArrowGoToNextCtrl> ArrowGoToNextCtrl{this};
  Property<&MX_multi_edit::GetFlushReturns, &MX_multi_edit::set_flush_ret> FlushReturns{this};
  Property<&MX_multi_edit::getText, &MX_multi_edit::setText> Text{this};
  Property<&MX_multi_edit::GetAborted> Aborted{this};
  Property<&MX_multi_edit::GetButton> Button{this};
  // The handler may set Allow to false to keep focus. It is detached while focus is moved between
  // the editor and its grid.
  TExpandEvent OnExit;

  // Every run of CR and LF becomes one blank; blanks at the end go.
  static void flush_return(UnicodeString& text);
  // kept_ is the text saved on entry. Escape calls return_contents to put it back, through setText
  // and so with breaks folded.
  virtual void save_contents() { kept_ = getText(); }
  virtual void return_contents() { setText(kept_); }
  void SetEditRect();
  void Update() override;
  void WndProc(TMessage& Message) override;

  // Forwards keys and exit handling to the hosting grid. Its grid member is null when the editor
  // stands alone.
  MX_grid_capability gridCap{this};
  MX_grid_capability* gridCapability() override { return &gridCap; }
  MX_grid_editor::Kind gridEditorKind() const override { return gekMultiEdit; }
  void setGridValue(const UnicodeString& text, TFont* font) override;
  // The bounds, then the text rectangle again.
  void setGridBounds(const TRect& rect, MX_editors_grid* grid) override;
  // Scroll bars are removed entirely while the memo serves as a grid editor.
  void removeGridScrollBars() override { ScrollBars = ssNone; }

 protected:
  // Called when Enter is not wanted and nothing else took it.
  virtual void select_next() { mx_select_next(this); }
  void DoEnter() override;
  void DoExit() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char16_t& Key) override;
  void Change() override;
  void CreateWnd() override;
  void draw_border(HDC dc, TRect& rect);
  // Index order: normal text, normal back, active text, active back, normal border, active border.
  TColor colors_[6] = {clWindowText, clWindow, clWindowText, clWindow, cl3DDkShadow, cl3DDkShadow};
  bool insertMode_ = true, defaultPopup_ = false, arrowGoToNextCtrl_ = false, flushReturns_ = false;
  // saveOnEnter_ starts true so the first entry saves the text. entered_ keeps OnExit from firing
  // for an exit with no entry.
  bool aborted_ = false, saveOnEnter_ = true, entered_ = false;
  // scratch_ receives the text that overwriteText builds for overwrite typing.
  UnicodeString kept_, scratch_;
  // Created in the constructor with this control as owner.
  MX_edit_button* button_;
};
