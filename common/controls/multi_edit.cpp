/*
 * A memo that can also act as an in-place editor for a grid. Keys it does not keep go to gridCap,
 * and each text change asks the grid to resize the row. The edit rectangle is narrowed to leave
 * room for an optional side button. On entry the text is saved in kept_, Escape restores it, and
 * on exit OnExit may veto leaving and pull focus back. With FlushReturns on, line breaks are
 * folded into blanks both when text is written and when it is read.
 */
#include "common/controls/multi_edit.h"

#include <Forms.hpp>
#include <TypInfo.hpp>

#include "common/base/helpers.h"
#include "common/controls/edit_typing.h"
#include "common/controls/form_bases.h"

MX_multi_edit::MX_multi_edit(TComponent* AOwner) : TCustomMemo(AOwner) {
  // The button starts hidden; ShowButton reveals it and SetEditRect then reserves its 18 pixels on
  // the right.
  button_ = new MX_edit_button(this);
  button_->Width = 18;
  button_->Visible = false;
}

MX_multi_edit::~MX_multi_edit() {
  // Unregisters from the hosting grid so the grid keeps no pointer to a destroyed editor.
  if (gridCap.grid) gridCap.grid->removeEditor(this);
}

void MX_multi_edit::setGridValue(const UnicodeString& text, TFont* font) {
  setText(text);
  if (font) Font->Assign(font);
  // Without auto-select the caret goes to the end of the raw memo text, after any folding done by
  // setText.
  if (!autoSelect_) SelStart = TCustomMemo::GetText().Length();
}

void MX_multi_edit::setGridBounds(const TRect& r, MX_editors_grid*) {
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  SetEditRect();
}

void MX_multi_edit::set_color(int index, TColor color) {
  // Indices outside 0..5 are ignored. 0 and 1 are the normal text and back colours, 2 and 3 the
  // focused ones, and 4 and 5 the normal and focused border.
  if (index < 0 || index > 5) return;
  colors_[index] = color;
  Update();
}

void MX_multi_edit::SetShowButton(bool v) {
  button_->Visible = v;
  SetEditRect();
}

// For example, "a\r\nb\n" becomes "a b " while scanning. The trailing blank is then dropped,
// giving "a b". Blanks the text already had at its end are dropped too.
void MX_multi_edit::flush_return(UnicodeString& text) {
  std::u16string out;
  bool inBreak = false;
  for (char16_t c : text.str()) {
    if (c == u'\r' || c == u'\n') {
      if (!inBreak) out += u' ';
      inBreak = true;
    } else {
      out += c;
      inBreak = false;
    }
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  text = UnicodeString(out);
}

UnicodeString MX_multi_edit::getText() const {
  UnicodeString t = TCustomMemo::GetText();
  // Folding on read as well means callers never see breaks even if the memo holds some.
  if (flushReturns_) flush_return(t);
  return t;
}

void MX_multi_edit::setText(UnicodeString v) {
  if (flushReturns_) flush_return(v);
  TCustomMemo::SetText(v);
}

void MX_multi_edit::set_flush_ret(bool v) {
  flushReturns_ = v;
  // Turning the flag on folds the current text at once. Turning it off leaves the text as it is.
  if (v) setText(TCustomMemo::GetText());
}

void MX_multi_edit::Update() {
  bool focused = HandleAllocated() && Focused();
  // Focus picks the active pair (indices 2 and 3), otherwise the normal pair (0 and 1). Font and
  // colour are written only when they differ.
  TColor fg = focused ? colors_[2] : colors_[0];
  TColor bg = focused ? colors_[3] : colors_[1];
  if (font_->Color != fg) font_->Color = fg;
  if (color_ != bg) SetColor(bg);
  TCustomMemo::Update();
  // WM_NCPAINT with wParam 1 repaints the whole frame, so the border colour follows the focus
  // change.
  if (HandleAllocated()) Perform(WM_NCPAINT, 1, 0);
}

void MX_multi_edit::DoEnter() {
  entered_ = true;
  // A hidden editor that gets focus hands it straight to the grid's control. OnExit is detached
  // meanwhile so moving focus away does not run the exit handler.
  if (!Visible && gridCap.grid) {
    TExpandEvent aside = OnExit;
    OnExit = nullptr;
    if (TCustomForm* f = GetParentForm(this)) f->ActiveControl = gridCap.grid->gridControl();
    OnExit = aside;
  }
  Update();
  aborted_ = false;
  Change();
  if (autoSelect_) SelectAll();
  TWinControl::DoEnter();
  // saveOnEnter_ is set again only by an allowed exit, so kept_ holds the text from the first
  // entry after the last exit. Escape restores exactly that.
  if (saveOnEnter_) {
    save_contents();
    saveOnEnter_ = false;
  }
  if (gridCap.grid && !autoSelect_) SelStart = TCustomMemo::GetText().Length();
}

void MX_multi_edit::DoExit() {
  Update();
  bool allow = true;
  // The comparison uses the folded text, so line breaks removed by FlushReturns do not count as a
  // change.
  modified_ = getText() != kept_;
  TWinControl::DoExit();
  // OnExit fires only if DoEnter ran first. Setting allow to false keeps the editor focused and
  // visible.
  if (entered_ && OnExit) OnExit(this, allow);
  if (allow) {
    TExpandEvent aside = OnExit;
    OnExit = nullptr;
    // The grid's exit handling may move focus, so OnExit is detached around it to avoid a second
    // call.
    gridCap.do_exit();
    OnExit = aside;
    saveOnEnter_ = true;
    entered_ = false;
    return;
  }
  if (!Visible) Visible = true;
  SetFocus();
}

void MX_multi_edit::KeyDown(WORD& Key, TShiftState Shift) {
  // A key consumed by the insert-mode hook goes no further.
  if (insertKeyHook(insertMode_, Key, Shift)) return;
  // EM_SETSEL with 0 and -1 selects the whole text for Ctrl+A.
  if (Key == 'A' && Shift == TShiftState{ssCtrl}) Perform(EM_SETSEL, 0, static_cast<LPARAM>(-1));
  TCustomMemo::KeyDown(Key, Shift);
  if (Key == VK_ESCAPE) {
    return_contents();
    SelectAll();
    aborted_ = true;
  }
  bool ctrl = Shift.Contains(ssCtrl);
  if (Key == VK_UP || Key == VK_DOWN) {
    // An arrow goes to the grid when its Ctrl state differs from ArrowGoToNextCtrl, with Ctrl
    // removed. With the option off, Ctrl+Down reaches the grid as Down and plain Down moves the
    // caret. With the option on, it is the other way round.
    if (arrowGoToNextCtrl_ != ctrl) {
      TShiftState s = Shift;
      s >> ssCtrl;
      if (gridCap.key_down(Key, s)) Key = 0;
    }
    return;
  }
  bool taken = false;
  // Return is kept back from the grid when the memo wants returns or Ctrl is held, so it can
  // insert a line break.
  if (Key && !(Key == VK_RETURN && (wantReturns_ || ctrl))) {
    taken = gridCap.key_down(Key, Shift);
    if (!wantReturns_ && Key == VK_RETURN) {
      char16_t cr = VK_RETURN;
      gridCap.key_press(cr);
    }
  }
  // An unwanted Return that neither the grid nor Ctrl claimed moves focus to the next control and
  // is swallowed.
  if (Key == VK_RETURN && !wantReturns_ && !ctrl && !taken) {
    select_next();
    Key = 0;
  }
  if (Key == VK_F4 && button_->Visible && button_->OnClick) button_->OnClick(button_);
}

void MX_multi_edit::KeyPress(char16_t& Key) {
  // A line feed (what Ctrl+Enter types) is dropped unless returns are wanted or Ctrl is actually
  // down.
  if (Key == 10 && !wantReturns_ && !(GetKeyState(VK_CONTROL) & 0x8000)) {
    Key = 0;
    return;
  }
  int caret = 0;
  // In overwrite mode overwriteText builds the new text in scratch_ with the caret position. When
  // it reports a change, that text replaces the memo's and the key is consumed.
  if (!insertMode_ && overwriteText(TCustomMemo::GetText(), GetSelStart(), GetSelLength(), Key, scratch_, caret)) {
    setText(scratch_);
    SelStart = caret;
    Key = 0;
    return;
  }
  TCustomMemo::KeyPress(Key);
  if (!wantReturns_) gridCap.key_press(Key);
  if (Key == VK_ESCAPE) {
    return_contents();
    SelectAll();
  }
}

void MX_multi_edit::Change() {
  TCustomMemo::Change();
  // A hidden editor does not resize the grid row, so text set while hidden leaves the row height
  // alone.
  if (gridCap.grid && Visible) gridCap.grid->updateRowHeight();
}

void MX_multi_edit::CreateWnd() {
  TCustomMemo::CreateWnd();
  // The formatting rectangle belongs to the window, so it is set again for each new handle.
  // SetEditRect does nothing before one exists.
  SetEditRect();
}

void MX_multi_edit::SetEditRect() {
  if (!HandleAllocated()) return;
  TRect c = GetClientRect();
  int h = height_;
  bool none = borderStyle_ == bsNone;
  // With bsNone the text is inset 4 pixels left and 2 top. The right edge keeps 2 pixels plus the
  // button width: a 100-pixel client with an 18-pixel button gives a right edge of 80.
  TRect r(none ? 4 : 0, none ? 2 : 0, c.Width() - 2 - (button_->Visible ? button_->Width.get() : 0), c.Height() + 1);
  if (!ctl3D_) {
    r.Left += 2;
    r.Right -= 2;
  }
  // EM_SETRECTNP sets the rectangle without redrawing.
  Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(r.rect()));
  if (ComponentState.get().Contains(csDesigning)) {
    // At design time the button is parked at negative coordinates so it never shows on the form.
    button_->SetBounds(-button_->Width, -button_->Height, button_->Width, button_->Height);
    return;
  }
  if (!button_->Visible) return;
  int w = button_->Width;
  if (ctl3D_) button_->SetBounds(c.Right - w, 0, w, none ? h : h - 4);
  else button_->SetBounds(c.Right - w + 1, 1, w, h - 2);
}

void MX_multi_edit::draw_border(HDC dc, TRect& r) {
  drawEditBorder(dc, r, HandleAllocated() && Focused() ? colors_[5] : colors_[4]);
}

void MX_multi_edit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      TCustomMemo::WndProc(m);
      // DLGC_WANTALLKEYS keeps Enter, Tab and arrows from being used for dialog navigation, so
      // KeyDown can route them to the grid or to select_next.
      if (gridCap.grid || !wantReturns_) m.Result |= DLGC_WANTALLKEYS;
      return;
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      if (dc && !ctl3D_ && borderStyle_ == bsSingle) {
        TRect r = GetClientRect();
        draw_border(dc, r);
      }
      // While the form is being resized, only the area outside the formatting rectangle and below
      // the last line is filled, and the message is reported as handled. With 3 lines, fr.top 2
      // and a text height of 16, the fill starts at 2 + 3 * 13 = 41.
      if (dc && formSizing) {
        TRect r = GetClientRect();
        RECT fr{};
        Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
        fillAroundRect(dc, r, fr, color_);
        TBitmap m2;
        m2.SetSize(1, 1);
        m2.Canvas->Font->Assign(font_);
        int below = fr.top + Lines->Count * (m2.Canvas->TextHeight(u"My") - 3);
        if (below < fr.bottom) {
          HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color_)));
          RECT rest{fr.left, below, fr.right, fr.bottom};
          FillRect(dc, &rest, b);
          DeleteObject(b);
        }
        m.Result = 1;
        return;
      }
      TCustomMemo::WndProc(m);
      return;
    }
    case WM_CONTEXTMENU:
      if (defaultPopup_) {
        // DefaultHandler gives the window's own default context menu in place of the inherited
        // handling.
        DefaultHandler(m);
        return;
      }
      break;
    default:
      break;
  }
  TCustomMemo::WndProc(m);
  // A WM_PAINT that brings a DC in wParam draws the flat border over the inherited output.
  if (m.Msg == WM_PAINT && m.WParam && !ctl3D_ && borderStyle_ == bsSingle) {
    TRect r = GetClientRect();
    draw_border(reinterpret_cast<HDC>(m.WParam), r);
  }
  if (m.Msg == WM_SIZE || m.Msg == WM_SETFOCUS) SetEditRect();
}

namespace {
// The Default values here match the initial field values in the header, so the two must be changed
// together. Text has no default.
const TPublished<MX_multi_edit, TCustomMemo> kMultiEdit(u"MX_multi_edit", {
    Published(u"ColorNormFrgr", &MX_multi_edit::getColorAt<0>, &MX_multi_edit::setColorAt<0>).Default(clWindowText),
    Published(u"ColorNormBkgr", &MX_multi_edit::getColorAt<1>, &MX_multi_edit::setColorAt<1>).Default(clWindow),
    Published(u"ColorActvFrgr", &MX_multi_edit::getColorAt<2>, &MX_multi_edit::setColorAt<2>).Default(clWindowText),
    Published(u"ColorActvBkgr", &MX_multi_edit::getColorAt<3>, &MX_multi_edit::setColorAt<3>).Default(clWindow),
    Published(u"ColorNormBorder", &MX_multi_edit::getColorAt<4>, &MX_multi_edit::setColorAt<4>).Default(cl3DDkShadow),
    Published(u"ColorActvBorder", &MX_multi_edit::getColorAt<5>, &MX_multi_edit::setColorAt<5>).Default(cl3DDkShadow),
    Published(u"InsertMode", &MX_multi_edit::GetInsertMode, &MX_multi_edit::SetInsertMode).Default(true),
    Published(u"DefaultPopup", &MX_multi_edit::GetDefaultPopup, &MX_multi_edit::SetDefaultPopup).Default(false),
    Published(u"ShowButton", &MX_multi_edit::GetShowButton, &MX_multi_edit::SetShowButton).Default(false),
    Published(u"ArrowGoToNextCtrl", &MX_multi_edit::GetArrowGoToNextCtrl, &MX_multi_edit::SetArrowGoToNextCtrl)
        .Default(false),
    Published(u"FlushReturns", &MX_multi_edit::GetFlushReturns, &MX_multi_edit::set_flush_ret).Default(false),
    Published(u"Text", &MX_multi_edit::getText, &MX_multi_edit::setText),
});
}  // namespace
