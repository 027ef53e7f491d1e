// Labels, buttons, check boxes, radio buttons, edits, group boxes and the hint window.
#include "StdCtrls.hpp"

#include <algorithm>

#include "Clipbrd.hpp"
#include "Forms.hpp"
#include "stdctrls_draw.h"

namespace stdctrls {
// Draws a one-pixel bevel, with the top and left edges in top and the right and bottom edges in
// bottom. It then shrinks r by one on each side, so a second call draws the next ring inside the
// first. Example: (0,0,10,10) draws its outer ring and leaves r as (1,1,9,9).
void frame3D(TCanvas* c, TRect& r, TColor top, TColor bottom) {
  c->Pen->Color = top;
  c->MoveTo(r.Left, r.Bottom - 1);
  c->LineTo(r.Left, r.Top);
  c->LineTo(r.Right - 1, r.Top);
  c->Pen->Color = bottom;
  c->LineTo(r.Right - 1, r.Bottom - 1);
  // The end point is Left-1 because LineTo does not draw its last pixel. This way the bottom edge
  // reaches r.Left.
  c->LineTo(r.Left - 1, r.Bottom - 1);
  r.Inflate(-1, -1);
}

// A 3D frame is two nested rings: shadow over highlight outside, dark shadow over light inside,
// which together look sunken. A flat frame is a single clWindowFrame line.
void paintWindowFrame(HDC dc, int width, int height, bool ctl3D) {
  DCCanvas d(dc);
  TRect r(0, 0, width, height);
  if (ctl3D) {
    frame3D(&d.canvas, r, clBtnShadow, clBtnHighlight);
    frame3D(&d.canvas, r, cl3DDkShadow, cl3DLight);
  } else {
    d.canvas.Brush->Color = clWindowFrame;
    d.canvas.FrameRect(r);
  }
}

void ncPaint(TWinControl* control, const TMessage& m, bool ctl3D) {
  // A WM_NCPAINT that carries a DC in WParam with kNcPaintOnDC paints the frame straight onto that
  // DC. Any other WM_NCPAINT only invalidates the control.
  if (m.LParam == kNcPaintOnDC && m.WParam)
    paintWindowFrame(reinterpret_cast<HDC>(m.WParam), control->Width, control->Height, ctl3D);
  else
    control->Invalidate();
}
}  // namespace stdctrls

namespace {
using stdctrls::DCCanvas;
using stdctrls::frame3D;

// A single '&' is dropped and "&&" becomes "&". A lone '&' at the end is dropped as well. Example:
// "&Save && Exit" gives "Save & Exit".
UnicodeString stripAmpersands(const UnicodeString& s) {
  std::u16string r;
  const std::u16string& t = s.str();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'&') {
      if (i + 1 < t.size() && t[i + 1] == u'&') {
        r += u'&';
        ++i;
      }
      continue;
    }
    r += t[i];
  }
  return UnicodeString(r);
}
}  // namespace

// --- TCustomLabel ----------------------------------------------------------------------------
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 65;
  height_ = 17;
  autoSize_ = true;
  parentColor_ = true;
  controlStyle_ = TControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csOpaque};
}

// Splits the text into paragraphs at '\n' and ignores '\r'. Without word wrap, each paragraph is
// one line. With word wrap, words separated by spaces are packed greedily into lines no wider than
// width on canvas c.
std::vector<UnicodeString> TCustomLabel::Lines(TCanvas* c, int width) const {
  UnicodeString text = showAccelChar_ ? stripAmpersands(GetTextValue()) : GetTextValue();
  std::vector<UnicodeString> out;
  std::u16string line;
  // Always yields at least one paragraph. Empty text gives one empty line, and a trailing newline
  // adds an empty last line, so both still count toward the height.
  for (const std::u16string& para : [&] {
         std::vector<std::u16string> ps;
         std::u16string cur;
         for (char16_t ch : text.str()) {
           if (ch == u'\r') continue;
           if (ch == u'\n') {
             ps.push_back(cur);
             cur.clear();
           } else {
             cur += ch;
           }
         }
         ps.push_back(cur);
         return ps;
       }()) {
    if (!wordWrap_) {
      out.push_back(UnicodeString(para));
      continue;
    }
    line.clear();
    std::size_t i = 0;
    // The condition i <= para.size() lets an empty paragraph, or one that ends in a space, still
    // produce its last (empty) word. The loop ends at the break once no space is left.
    while (i <= para.size()) {
      std::size_t sp = para.find(u' ', i);
      std::u16string word = para.substr(i, sp == std::u16string::npos ? std::u16string::npos : sp - i);
      std::u16string tryLine = line.empty() ? word : line + u' ' + word;
      // A word starts a new line only when the current line already holds something. A single word
      // wider than width therefore stays whole on its own line. Example: if "aa bb" measures 60
      // and width is 50, the lines are "aa" and "bb".
      if (!line.empty() && c->TextWidth(UnicodeString(tryLine)) > width) {
        out.push_back(UnicodeString(line));
        line = word;
      } else {
        line = tryLine;
      }
      if (sp == std::u16string::npos) break;
      i = sp + 1;
    }
    out.push_back(UnicodeString(line));
  }
  return out;
}

// Measures on a 1x1 bitmap with the label's font. Height is TextHeight("Wy") times the number of
// lines. Width becomes the widest line only without word wrap; with wrap, the current width is
// kept and the lines are wrapped to it. Always answers true.
bool TCustomLabel::CanAutoSize(int& w, int& h) {
  TBitmap measure;
  measure.SetSize(1, 1);
  TCanvas* c = measure.Canvas;
  c->Font->Assign(font_);
  auto lines = Lines(c, width_);
  int lineH = c->TextHeight(u"Wy");
  int maxW = 0;
  for (const auto& l : lines) maxW = std::max(maxW, c->TextWidth(l));
  if (!wordWrap_) w = maxW;
  h = lineH * static_cast<int>(lines.size());
  return true;
}

void TCustomLabel::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  if (!transparent_) {
    c->Brush->Color = color_;
    c->Brush->Style = bsSolid;
    c->FillRect(r);
  }
  c->Brush->Style = bsClear;
  c->Font->Assign(font_);
  // The grey used for disabled text is derived from the colour behind it. That is the parent's
  // colour for a transparent label with a parent, and the label's own colour otherwise.
  if (!GetEnabled()) c->Font->Color = DisabledTextColor(transparent_ && parent_ ? parent_->GetColor() : color_);
  auto lines = Lines(c, r.Width());
  int lineH = c->TextHeight(u"Wy");
  int total = lineH * static_cast<int>(lines.size());
  // tlTop starts at 0, tlCenter at half the free height, and tlBottom at the free height. Example:
  // a client height of 40 with two lines of 13 gives a total of 26 and a tlCenter start of y 7.
  int y = layout_ == tlTop ? 0 : layout_ == tlCenter ? (r.Height() - total) / 2 : r.Height() - total;
  for (const auto& l : lines) {
    int w = c->TextWidth(l);
    TAlignment a = alignment_;
    // In a right-to-left layout, left and right justification swap, and centring stays as it is.
    if (UseRightToLeftAlignment() && a != taCenter) a = a == taLeftJustify ? taRightJustify : taLeftJustify;
    int x = a == taLeftJustify ? 0 : a == taCenter ? (r.Width() - w) / 2 : r.Width() - w;
    c->TextOut(x, y, l);
    y += lineH;
  }
}

// --- TButtonControl, TButton -----------------------------------------------------------------
TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) { tabStop_ = true; }

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  width_ = 75;
  height_ = 25;
}

// active_ decides whether Enter clicks this button. While any button has focus, only that button
// is active; otherwise the Default button is.
void TButton::SetDefault(bool v) {
  if (default_ == v) return;
  default_ = v;
  TCustomForm* f = GetParentForm(this);
  TWinControl* focused = f ? f->GetActiveControl() : nullptr;
  active_ = dynamic_cast<TButton*>(focused) ? focused == this : default_;
  Invalidate();
}

void TButton::Click() {
  // The form's ModalResult is set before the base Click runs. A handler running in that click can
  // still change the form's ModalResult afterwards.
  if (TCustomForm* f = GetParentForm(this)) f->ModalResult = modalResult_;
  TButtonControl::Click();
}

void TButton::KeyUp(WORD& Key, TShiftState Shift) {
  TButtonControl::KeyUp(Key, Shift);
  // Key is tested after the base KeyUp, which receives it by reference. A change to Key made there
  // decides whether Space clicks the button.
  if (Key == VK_SPACE) Click();
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGKEY:
      // Enter clicks the active button and Escape clicks a Cancel button. Either works only with
      // no Shift, Ctrl or Alt held and only if the button can take focus. Result 1 marks the key
      // as used, and the message never reaches the base class.
      if (((m.WParam == VK_RETURN && active_) || (m.WParam == VK_ESCAPE && cancel_)) &&
          KeyDataToShiftState(m.LParam).Empty() && CanFocus()) {
        Click();
        m.Result = 1;
      }
      return;
    case CM_FOCUSCHANGED: {
      // LParam carries the control that received focus. A button taking focus leaves only itself
      // active, and focus on anything else gives the active state back to the Default button.
      auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
      active_ = dynamic_cast<TButton*>(sender) ? sender == this : default_;
      return;
    }
    default:
      TButtonControl::Dispatch(m);
  }
}

void TButton::PaintWindow(HDC DC) {
  DCCanvas d(DC);
  TCanvas* c = &d.canvas;
  TRect r = GetClientRect();
  c->Brush->Color = clBtnFace;
  c->FillRect(r);
  // An active button gets a black outer rectangle, and its bevel moves one pixel inward.
  if (active_) {
    c->Pen->Color = clBlack;
    c->Brush->Style = bsClear;
    c->Rectangle(r);
    r.Inflate(-1, -1);
  }
  // The button is drawn pressed only while a click is in progress and the mouse is still over its
  // client area.
  bool down = controlState_.Contains(csClicked) && mouseInClient_;
  frame3D(c, r, down ? clBtnShadow : clBtnHighlight, down ? clBtnHighlight : clBtnShadow);
  c->Font->Assign(font_);
  if (!GetEnabled()) c->Font->Color = clGrayText;
  c->Brush->Style = bsClear;
  UnicodeString t = stripAmpersands(GetTextValue());
  c->TextOut((width_ - c->TextWidth(t)) / 2, (height_ - c->TextHeight(u"Wy")) / 2, t);
}

// --- TCustomCheckBox, TRadioButton -----------------------------------------------------------
TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  width_ = 97;
  height_ = 17;
  // csClickEvents is removed; OnClick comes from SetState whenever the state changes.
  controlStyle_ >> csClickEvents;
}

// Setting the same state does nothing, not even a click. While clicksDisabled_ is set, the state
// changes without a click.
void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (state_ == v) return;
  state_ = v;
  Invalidate();
  if (!clicksDisabled_) Click();
}

void TCustomCheckBox::Toggle() {
  switch (state_) {
    // With AllowGrayed, the cycle is unchecked, grayed, checked, unchecked. Without it, the box
    // alternates between unchecked and checked.
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == mbLeft) pressed_ = true;
  TButtonControl::MouseDown(b, s, x, y);
}

void TCustomCheckBox::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  bool was = pressed_;
  if (b == mbLeft) pressed_ = false;
  // The box toggles only when a left press on this control ends with a left release inside the
  // client rectangle. Releasing after dragging outside changes nothing.
  if (b == mbLeft && was && GetClientRect().Contains(TPoint(x, y))) Toggle();
  TButtonControl::MouseUp(b, s, x, y);
}

void TCustomCheckBox::KeyUp(WORD& Key, TShiftState Shift) {
  TButtonControl::KeyUp(Key, Shift);
  if (Key == VK_SPACE) Toggle();
}

namespace {
// state is 0 for no mark, 1 for a mark and 2 for a grey mark. With taRightJustify, the 13-pixel
// box sits at the left and the caption starts 4 pixels after it. Otherwise the box sits at the
// right edge and the caption starts at x 0.
void paintCheckLike(TWinControl* self, HDC DC, bool radio, int state, TAlignment alignment, TColor color, TFont* font) {
  DCCanvas d(DC);
  TCanvas* c = &d.canvas;
  TRect r = self->ClientRect;
  c->Brush->Color = color;
  c->FillRect(r);
  int box = 13;
  // The box is centred vertically; a height of 17 gives by = 2.
  int by = (r.Height() - box) / 2;
  int bx = alignment == taRightJustify ? 0 : r.Width() - box;
  c->Brush->Color = self->Enabled ? clWindow : clBtnFace;
  c->Pen->Color = clBtnShadow;
  if (radio)
    c->Ellipse(bx, by, bx + box, by + box);
  else
    c->Rectangle(bx, by, bx + box, by + box);
  if (state) {
    c->Pen->Color = state == 2 ? clGray : clWindowText;
    c->Brush->Color = state == 2 ? clGray : clWindowText;
    if (radio) {
      // The radio dot is inset 4 pixels on each side, leaving a 5-pixel circle inside the 13-pixel
      // ring.
      c->Ellipse(bx + 4, by + 4, bx + box - 4, by + box - 4);
    } else {
      c->MoveTo(bx + 3, by + 6);
      c->LineTo(bx + 5, by + 9);
      c->LineTo(bx + 10, by + 3);
    }
  }
  c->Font->Assign(font);
  if (!self->Enabled) c->Font->Color = DisabledTextColor(color);
  c->Brush->Style = bsClear;
  UnicodeString t = stripAmpersands(self->Caption);
  int tx = alignment == taRightJustify ? box + 4 : 0;
  c->TextOut(tx, (r.Height() - c->TextHeight(u"Wy")) / 2, t);
}
}  // namespace

void TCustomCheckBox::PaintWindow(HDC DC) { paintCheckLike(this, DC, false, state_, alignment_, color_, font_); }

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  width_ = 113;
  height_ = 17;
  controlStyle_ >> csClickEvents;
}

// TabStop follows Checked, so Tab reaches only the checked button of a group. Checking a button
// unchecks every sibling radio button under the same parent. Each sibling's SetChecked(false)
// returns before reaching this loop, so the recursion stops there. A click is raised only when the
// button becomes checked.
void TRadioButton::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  SetTabStop(v);
  Invalidate();
  if (!v) return;
  if (parent_)
    for (int i = 0; i < parent_->ControlCount; ++i)
      if (auto* r = dynamic_cast<TRadioButton*>(parent_->Controls[i].get()); r && r != this) r->SetChecked(false);
  if (!clicksDisabled_) Click();
}

void TRadioButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == mbLeft) pressed_ = true;
  TButtonControl::MouseDown(b, s, x, y);
}

void TRadioButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  bool was = pressed_;
  if (b == mbLeft) pressed_ = false;
  // A completed click only ever checks the button; it never unchecks it.
  if (b == mbLeft && was && GetClientRect().Contains(TPoint(x, y))) SetChecked(true);
  TButtonControl::MouseUp(b, s, x, y);
}

void TRadioButton::PaintWindow(HDC DC) {
  paintCheckLike(this, DC, true, checked_ ? 1 : 0, taRightJustify, color_, font_);
}

// --- TCustomEdit -----------------------------------------------------------------------------
namespace {
// Blanks separate words for the Ctrl+arrow and Ctrl+Delete moves below.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
}  // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = 121;
  height_ = 21;
  tabStop_ = true;
  color_ = clWindow;
}

// The border is 2 pixels for a 3D single border and 1 pixel for a flat one, matching the one or
// two rings paintWindowFrame draws. It is 0 with no border.
int TCustomEdit::NonClientWidth() const {
  if (borderStyle_ != bsSingle) return 0;
  return ctl3D_ ? 2 : 1;
}

void TCustomEdit::SetSelStart(int v) {
  int n = GetTextValue().Length();
  // The start is clamped into [0, length], and the selection collapses to a caret there.
  selStart_ = std::clamp(v, 0, n);
  selLength_ = 0;
  Invalidate();
}

void TCustomEdit::SetSelLength(int v) {
  int n = GetTextValue().Length();
  selStart_ = GetSelStart();
  // A negative length selects backwards from the start. The clamp keeps both ends inside the text.
  // Example: length 10 and start 7 turn a request of 5 into 3, and a request of -9 into -7.
  selLength_ = std::clamp(v, -selStart_, n - selStart_);
  Invalidate();
}

UnicodeString TCustomEdit::GetSelText() const {
  // The +1 is needed because SubString counts from 1.
  return GetTextValue().SubString(GetSelStart() + 1, GetSelLength());
}

void TCustomEdit::SetSelText(UnicodeString v) { replaceSelection(v); }

void TCustomEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = GetTextValue().Length();
  Invalidate();
}

void TCustomEdit::ClearSelection() {
  if (!readOnly_ && selLength_ != 0) replaceSelection(UnicodeString());
}

void TCustomEdit::CopyToClipboard() {
  // Nothing is copied from a password edit.
  if (selLength_ == 0 || passwordChar_) return;
  Clipboard()->AsText = GetSelText();
}

void TCustomEdit::CutToClipboard() {
  if (readOnly_ || selLength_ == 0) return;
  CopyToClipboard();
  // In a password edit the copy above did nothing, and this return leaves the text in place, so
  // cutting there neither copies nor removes anything.
  if (passwordChar_) return;
  replaceSelection(UnicodeString());
}

void TCustomEdit::PasteFromClipboard() {
  if (readOnly_ || !Clipboard()->HasText()) return;
  std::u16string t = Clipboard()->AsText.get().str();
  if (!multiLine()) {
    // A single-line edit keeps pasted text only up to the first line break. Example: "ab\r\ncd"
    // pastes as "ab".
    std::size_t cut = t.find_first_of(u"\r\n");
    if (cut != std::u16string::npos) t.resize(cut);
  }
  replaceSelection(UnicodeString(t));
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::DoEnter() {
  // AutoSelect selects everything on entry, except when focus comes with a left mouse press, which
  // places the caret itself.
  if (autoSelect_ && !multiLine() && !controlState_.Contains(csLButtonDown)) SelectAll();
  TWinControl::DoEnter();
}

void TCustomEdit::replaceSelection(const UnicodeString& s) {
  std::u16string t = GetTextValue().str();
  int a = GetSelStart();
  int len = GetSelLength();
  std::u16string ins = s.str();
  // Typed, pasted and SelText input all follow CharCase, because they all pass through here.
  if (charCase_ == ecUpperCase) ins = UnicodeString(ins).UpperCase().str();
  if (charCase_ == ecLowerCase) ins = UnicodeString(ins).LowerCase().str();
  if (maxLength_ > 0) {
    // room is the space left once the selection is gone. Example: MaxLength 5, text length 4 and
    // selection length 1 give room 2, so "xyz" is cut to "xy". A non-empty insert with no room
    // changes nothing and raises no OnChange. A plain deletion still goes ahead.
    int room = maxLength_ - (static_cast<int>(t.size()) - len);
    if (room <= 0 && !ins.empty()) return;
    if (static_cast<int>(ins.size()) > room) ins.resize(static_cast<std::size_t>(std::max(room, 0)));
  }
  t.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(len), ins);
  text_ = UnicodeString(t);
  // The caret moves to just after the inserted text.
  selStart_ = a + static_cast<int>(ins.size());
  selLength_ = 0;
  modified_ = true;
  Invalidate();
  Change();
}

void TCustomEdit::moveCaret(int pos, bool extend) {
  pos = std::clamp(pos, 0, GetTextValue().Length());
  if (extend) {
    // When extending, selStart_ stays as the anchor and the length becomes the signed distance to
    // pos. The length is negative when the selection grows leftwards.
    selLength_ = pos - selStart_;
  } else {
    selStart_ = pos;
    selLength_ = 0;
  }
  Invalidate();
}

void TCustomEdit::NativeChar(char16_t& Key) {
  switch (Key) {
    // Ctrl+C, Ctrl+V and Ctrl+X arrive as the control characters 3, 22 and 24.
    case 3: CopyToClipboard(); return;    // Ctrl+C
    case 22: PasteFromClipboard(); return;  // Ctrl+V
    case 24: CutToClipboard(); return;    // Ctrl+X
    default: break;
  }
  // Enter, Escape and Tab are never inserted into the text.
  if (Key == VK_RETURN || Key == VK_ESCAPE || Key == VK_TAB) return;
  if (readOnly_) return;
  if (Key == VK_BACK) {
    if (selLength_ == 0 && selStart_ > 0) {
      // With no selection, Backspace first selects back to the previous stop that charStop gives,
      // then deletes that range.
      const int from = stdctrls::charStop(GetTextValue().str(), selStart_ - 1, -1);
      selLength_ = selStart_ - from;
      selStart_ = from;
    }
    if (selLength_ != 0) replaceSelection(UnicodeString());
    return;
  }
  if (Key < 32 || Key == 127) return;  // 127: Ctrl+Backspace
  replaceSelection(UnicodeString(std::u16string(1, Key)));
}

void TCustomEdit::NativeKeyDown(WORD& Key, TShiftState Shift) {
  const std::u16string t = GetTextValue().str();
  int n = static_cast<int>(t.size());
  int caret = GetCaretPos();
  bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
  // wordLeft skips the blanks before i and then the word before them. wordRight skips the rest of
  // the word and then the blanks after it. In "ab cd", wordLeft(5) is 3 and wordRight(0) is 3.
  auto wordLeft = [&](int i) {
    while (i > 0 && isBlank(t[static_cast<std::size_t>(i - 1)])) --i;
    while (i > 0 && !isBlank(t[static_cast<std::size_t>(i - 1)])) --i;
    return i;
  };
  auto wordRight = [&](int i) {
    while (i < n && !isBlank(t[static_cast<std::size_t>(i)])) ++i;
    while (i < n && isBlank(t[static_cast<std::size_t>(i)])) ++i;
    return i;
  };
  switch (Key) {
    case VK_LEFT:
      if (ctrl) moveCaret(wordLeft(caret), shift);
      else moveCaret(shift || selLength_ == 0 ? stdctrls::charStop(t, caret - 1, -1) : GetSelStart(), shift);
      break;
    case VK_RIGHT:
      if (ctrl) moveCaret(wordRight(caret), shift);
      else moveCaret(shift || selLength_ == 0 ? stdctrls::charStop(t, caret + 1, 1) : GetSelStart() + GetSelLength(), shift);
      break;
    case VK_HOME: moveCaret(0, shift); break;
    case VK_END: moveCaret(n, shift); break;
    case VK_INSERT:
      // Shift+Insert pastes and Ctrl+Insert copies. Shift+Delete cuts below.
      if (shift && !ctrl) PasteFromClipboard();
      else if (ctrl && !shift) CopyToClipboard();
      break;
    case VK_DELETE:
      if (shift && !ctrl) {
        CutToClipboard();
        break;
      }
      if (readOnly_) break;
      if (selLength_ == 0 && selStart_ < n) {
        // With no selection, Delete selects the next character stop, or with Ctrl the span up to
        // the next word's start, and then removes it.
        if (ctrl) selLength_ = wordRight(selStart_) - selStart_;
        else selLength_ = stdctrls::charStop(t, selStart_ + 1, 1) - selStart_;
      }
      if (selLength_ != 0) replaceSelection(UnicodeString());
      break;
    default: break;
  }
}

// A rectangle set by EM_SETRECT wins. Otherwise the client rectangle less the left and right
// margins is used.
TRect TCustomEdit::formatRect() const {
  if (hasRect_) return rect_;
  TRect c = GetClientRect();
  return TRect(c.Left + leftMargin_, c.Top, c.Right - rightMargin_, c.Bottom);
}

// Returns the caret index nearest to x: i-1 when x lies left of the midpoint of character i.
// Example: with 8-pixel characters from left 0, x 3 gives 0 and x 5 gives 1.
int TCustomEdit::charAtX(int x) {
  TBitmap m;
  m.SetSize(1, 1);
  m.Canvas->Font->Assign(font_);
  const UnicodeString t = GetTextValue();
  int left = formatRect().Left - scrollX_;
  for (int i = 1; i <= t.Length(); ++i) {
    int w = m.Canvas->TextWidth(t.SubString(1, i));
    int prev = m.Canvas->TextWidth(t.SubString(1, i - 1));
    if (x < left + (prev + w) / 2) return i - 1;
  }
  return t.Length();
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Only a single-line edit places its caret from a click.
  if (Button == mbLeft && !multiLine()) moveCaret(charAtX(X), Shift.Contains(ssShift));
  TWinControl::MouseDown(Button, Shift, X, Y);
}

void TCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case EM_SETSEL: {
      int n = GetTextValue().Length();
      // WParam is the start and LParam the end. A start below 0 drops the selection at the caret.
      // An end below 0 or past the text means the end of the text, so (2,-1) on "hello" selects
      // characters 2 to 5. A start past the end gives a negative length.
      int a = static_cast<int>(static_cast<LONG>(m.WParam)), b = static_cast<int>(m.LParam);
      if (a < 0) {
        selStart_ = GetCaretPos();
        selLength_ = 0;
      } else {
        if (b < 0 || b > n) b = n;
        a = std::min(a, n);
        selStart_ = a;
        selLength_ = b - a;
      }
      Invalidate();
      return;
    }
    case EM_GETSEL: {
      // The full positions are written through whichever pointers are given. The result packs both
      // positions, each capped at 0xFFFF.
      DWORD a = static_cast<DWORD>(GetSelStart()), e = static_cast<DWORD>(GetSelStart() + GetSelLength());
      if (m.WParam) *reinterpret_cast<DWORD*>(m.WParam) = a;
      if (m.LParam) *reinterpret_cast<DWORD*>(m.LParam) = e;
      m.Result = static_cast<LRESULT>(MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(e, 0xFFFF)));
      return;
    }
    case EM_GETRECT:
      if (m.LParam) { TRect fr = formatRect(); *reinterpret_cast<RECT*>(m.LParam) = *fr.rect(); }
      return;
    case EM_SETRECT:
    // EM_SETRECTNP works like EM_SETRECT but does not repaint. A null LParam goes back to the
    // rectangle derived from the margins.
    case EM_SETRECTNP:
      if (m.LParam) {
        rect_ = TRect(*reinterpret_cast<const RECT*>(m.LParam));
        hasRect_ = true;
      } else {
        hasRect_ = false;
      }
      if (m.Msg == EM_SETRECT) Invalidate();
      return;
    case EM_SETMARGINS:
      if (m.WParam & EC_LEFTMARGIN) leftMargin_ = LOWORD(m.LParam);
      if (m.WParam & EC_RIGHTMARGIN) rightMargin_ = HIWORD(m.LParam);
      // New margins discard any custom rectangle so that the margins take effect.
      hasRect_ = false;
      Invalidate();
      return;
    case EM_GETMARGINS:
      m.Result = static_cast<LRESULT>(MAKELONG(leftMargin_, rightMargin_));
      return;
    case WM_COPY: CopyToClipboard(); return;
    case WM_CUT: CutToClipboard(); return;
    case WM_PASTE: PasteFromClipboard(); return;
    case WM_CLEAR: ClearSelection(); return;
    case WM_NCPAINT:
      if (m.LParam == kNcPaintOnDC && m.WParam) paintFrame(reinterpret_cast<HDC>(m.WParam));
      else Invalidate();
      return;
    case WM_SIZE:
      // A resize discards the custom rectangle so the text area follows the new client size.
      hasRect_ = false;
      TWinControl::Dispatch(m);
      return;
    case CM_TEXTCHANGED:
      // New text clamps the caret, collapses the selection and clears Modified. OnChange fires
      // only after the base class has handled the message.
      selStart_ = std::min(GetSelStart(), GetTextValue().Length());
      selLength_ = 0;
      modified_ = false;
      TWinControl::Dispatch(m);
      Change();
      return;
    default:
      TWinControl::Dispatch(m);
  }
}

void TCustomEdit::paintFrame(HDC DC) { stdctrls::paintWindowFrame(DC, width_, height_, ctl3D_); }

void TCustomEdit::EraseBackground(HDC DC) {
  DCCanvas d(DC);
  // A disabled edit is filled with clBtnFace instead of its colour.
  d.canvas.Brush->Color = GetEnabled() ? color_ : clBtnFace;
  d.canvas.FillRect(GetClientRect());
}

namespace stdctrls {
void drawEditLine(TCanvas* c, int x, int y, int lineHeight, const UnicodeString& text, int selFrom, int selTo,
                  int caret, bool showSel, bool showCaret, TColor textColor) {
  // The whole text is drawn once in textColor. The selected part is then painted over on
  // clHighlight in clHighlightText, and the caret is a vertical line at its index.
  c->Brush->Style = bsClear;
  c->Font->Color = textColor;
  c->TextOut(x, y, text);
  int n = text.Length();
  int a = std::clamp(selFrom, 0, n), b = std::clamp(selTo, 0, n);
  if (showSel && a < b) {
    int xa = x + c->TextWidth(text.SubString(1, a));
    int xb = x + c->TextWidth(text.SubString(1, b));
    c->Brush->Style = bsSolid;
    c->Brush->Color = clHighlight;
    c->FillRect(TRect(xa, y, xb, y + lineHeight));
    c->Brush->Style = bsClear;
    c->Font->Color = clHighlightText;
    c->TextOut(xa, y, text.SubString(a + 1, b - a));
  }
  if (showCaret && caret >= 0 && caret <= n) {
    int xc = x + c->TextWidth(text.SubString(1, caret));
    c->Pen->Color = textColor;
    c->MoveTo(xc, y);
    c->LineTo(xc, y + lineHeight);
  }
}
}  // namespace stdctrls

void TCustomEdit::PaintWindow(HDC DC) {
  DCCanvas d(DC);
  TCanvas* c = &d.canvas;
  TRect r = formatRect();
  c->Font->Assign(font_);
  TColor textColor = GetEnabled() ? font_->Color.get() : clGrayText;
  // A password edit shows one PasswordChar for each character of its text.
  UnicodeString t = passwordChar_ ? UnicodeString(passwordChar_, GetTextValue().Length()) : GetTextValue();
  TCreateParams p;
  CreateParams(p);
  int th = c->TextHeight(u"Wy");
  int x = r.Left;
  int w = c->TextWidth(t);
  // A text wider than the rectangle scrolls so that the caret stays in view, by no more than
  // that, and never further than its end needs.
  const int room = std::max(1, r.Width() - 1);
  if (w <= room) {
    scrollX_ = 0;
    // ES_RIGHT and ES_CENTER apply only while the text fits in the rectangle.
    if (p.Style & ES_RIGHT) x = r.Right - w - 1;
    else if (p.Style & ES_CENTER) x = r.Left + (r.Width() - w) / 2;
  } else {
    const int caretX = c->TextWidth(t.SubString(1, std::clamp(GetCaretPos(), 0, t.Length())));
    // Example: room 100 and a 300-pixel text with the caret at 250 move scrollX_ from 0 to 150.
    // The clamp caps scrolling at 200, where the text's end reaches the right edge.
    if (caretX - scrollX_ > room) scrollX_ = caretX - room;
    if (caretX < scrollX_) scrollX_ = caretX;
    scrollX_ = std::clamp(scrollX_, 0, w - room);
    x = r.Left - scrollX_;
  }
  int y = r.Top + std::max(0, (r.Height() - th) / 2);
  bool focused = Focused();
  int saved = SaveDC(DC);
  // Clipping to the format rectangle keeps scrolled text off the margins and the frame. The saved
  // DC state is restored afterwards.
  IntersectClipRect(DC, r.Left, r.Top, r.Right, r.Bottom);
  stdctrls::drawEditLine(c, x, y, th, t, GetSelStart(), GetSelStart() + GetSelLength(), GetCaretPos(),
               focused || !hideSelection_, focused, textColor);
  RestoreDC(DC, saved);
}

// --- TCustomGroupBox -------------------------------------------------------------------------
TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  width_ = 185;
  height_ = 105;
  controlStyle_ << csAcceptsControls;
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  // The client area starts 15 pixels lower to leave room for the caption, and 2 pixels in on every
  // side.
  Rect.Top += 15;
  Rect.Inflate(-2, -2);
}

void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  c->Brush->Color = color_;
  c->FillRect(r);
  int th = c->TextHeight(u"Wy");
  // The frame starts half a text line down, so the caption sits across its top edge. Drawing two
  // bevels with swapped colours gives an etched line.
  TRect f(r.Left, r.Top + th / 2, r.Right, r.Bottom);
  c->Brush->Style = bsClear;
  frame3D(c, f, clBtnShadow, clBtnHighlight);
  frame3D(c, f, clBtnHighlight, clBtnShadow);
  UnicodeString t = stripAmpersands(GetTextValue());
  if (!t.IsEmpty()) {
    c->Brush->Style = bsSolid;
    c->Brush->Color = color_;
    c->Font->Assign(font_);
    // The caption is drawn at x 8 on a solid brush of the box's colour, which blanks the frame
    // line behind it.
    c->TextOut(8, 0, t);
  }
}

// --- THintWindow -----------------------------------------------------------------------------
THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  visible_ = false;
  color_ = clInfoBk;
  parentFont_ = false;
  font_->Color = clInfoText;
}

void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // A bordered popup, topmost tool window with no owner window.
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WndParent = nullptr;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const UnicodeString& AHint) {
  TBitmap m;
  m.SetSize(1, 1);
  m.Canvas->Font->Assign(font_);
  // The width is the text width capped at MaxWidth, plus 6 pixels. The height is one text line
  // plus 4, leaving room for Paint's offset of 2.
  int w = std::min(MaxWidth, m.Canvas->TextWidth(AHint)) + 6;
  return TRect(0, 0, w, m.Canvas->TextHeight(u"Wy") + 4);
}

void THintWindow::ActivateHint(const TRect& Rect, const UnicodeString& AHint) {
  SetTextValue(AHint);
  SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  // The handle is created before showing. SW_SHOWNA shows the hint without activating it.
  HandleNeeded();
  visible_ = true;
  ShowWindow(handle_, SW_SHOWNA);
  Invalidate();
}

void THintWindow::ReleaseHandle() {
  // Hiding the hint marks it invisible and destroys its window.
  visible_ = false;
  DestroyHandle();
}

void THintWindow::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  c->Brush->Color = color_;
  c->FillRect(r);
  c->Brush->Style = bsClear;
  c->Font->Assign(font_);
  c->TextOut(2, 2, GetTextValue());
}
