/*
 * Implements the library's edit controls: a themed combo or image button, a base edit, a line edit
 * that notes changes, and a number edit. All buttons share the theme library and two theme handles
 * through a reference count, and fall back to classic frame drawing when these are missing. The
 * base edit switches colors with focus, filters typed characters through its char range, supports
 * overwrite typing and passes keys and exits to the grid capability it carries. The number edit
 * cleans pasted text into plain digits, a minus and the locale separator, parses it and on exit
 * checks it against Min and Max. If the check fails, focus stays in the edit and the value from
 * entry is restored.
 */
#include "common/controls/edits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <Forms.hpp>
#include <TypInfo.hpp>

#include "common/base/buffers.h"
#include "common/base/helpers.h"
#include "common/base/localization.h"
#include "common/controls/edit_typing.h"
#include "common/controls/form_bases.h"
#include "common/controls/message_dialog.h"

namespace {
// An entry point of the theme library as the type it has.
template <class T>
T entry(HMODULE module, const char* name) {
  // GetProcAddress returns a generic function pointer; the cast goes through void* to the wanted
  // type, and a missing entry gives null, which callers test before use.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}  // namespace

// --- MX_edit_button --------------------------------------------------------------------------
OpenThemeDataProc MX_edit_button::OpenThemeData = nullptr;
CloseThemeDataProc MX_edit_button::CloseThemeData = nullptr;
DrawThemeBackgroundProc MX_edit_button::DrawThemeBackground = nullptr;
HTHEME MX_edit_button::hThemeCombo = nullptr;
HTHEME MX_edit_button::hThemeButton = nullptr;
// Counts live buttons: the first one constructed loads the library and opens the handles, and the
// last one destroyed releases them.
int MX_edit_button::m_ref_count = 0;
HMODULE MX_edit_button::themeLibrary_ = nullptr;

MX_edit_button::MX_edit_button(TWinControl* AOwner) : TSpeedButton(AOwner) {
  // Only the button that raises the count from 0 loads anything; if the library or an entry fails
  // to load the pointers stay null and Paint uses DrawFrameControl.
  if (m_ref_count++ == 0) {
    themeLibrary_ = LoadLibraryW(u"UXTHEME.DLL");
    if (themeLibrary_) {
      OpenThemeData = entry<OpenThemeDataProc>(themeLibrary_, "OpenThemeData");
      CloseThemeData = entry<CloseThemeDataProc>(themeLibrary_, "CloseThemeData");
      DrawThemeBackground = entry<DrawThemeBackgroundProc>(themeLibrary_, "DrawThemeBackground");
      if (OpenThemeData) {
        // The themes are opened against the application window, so they outlive any single
        // button's window.
        HWND app = Application->Handle;
        hThemeCombo = OpenThemeData(app, u"combobox");
        hThemeButton = OpenThemeData(app, u"button");
      }
    }
  }
  cursor_ = crArrow;
  // The default width follows the system scroll bar width, as a combo arrow does; MX_standard_edit
  // then sets its own button to 18.
  width_ = GetSystemMetrics(SM_CXVSCROLL);
  SetParent(AOwner);
  SetType(EBT_COMBO);
}

MX_edit_button::~MX_edit_button() {
  // Every pointer is reset after release, so a button created later reloads the library instead of
  // calling into a freed one.
  if (--m_ref_count == 0) {
    if (CloseThemeData) {
      if (hThemeCombo) CloseThemeData(hThemeCombo);
      if (hThemeButton) CloseThemeData(hThemeButton);
    }
    hThemeCombo = hThemeButton = nullptr;
    OpenThemeData = nullptr;
    CloseThemeData = nullptr;
    DrawThemeBackground = nullptr;
    if (themeLibrary_) FreeLibrary(themeLibrary_);
    themeLibrary_ = nullptr;
  }
}

void MX_edit_button::SetType(EDIT_BUTTON_type v) {
  type_ = v;
  // Only EBT_COMBO sets a hint; switching to another type leaves the previous hint as it was.
  if (v == EBT_COMBO) Hint = UnicodeString(localizedText(loc::combo_show_menu)) + u" (F4)";
  Invalidate();
}

void MX_edit_button::SetImages(TImageList* v) {
  if (images_ == v) return;
  // The free notification moves from the old list to the new one, so Notification can clear
  // images_ when the list it points to is destroyed.
  if (images_) images_->RemoveFreeNotification(this);
  images_ = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

void MX_edit_button::SetImageIndex(int v) {
  imageIndex_ = v;
  Repaint();
}

void MX_edit_button::Notification(TComponent* AComponent, TOperation Operation) {
  TSpeedButton::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == images_) images_ = nullptr;
}

void MX_edit_button::Paint() {
  // Both the plain down state and the exclusive held-down state draw as pressed.
  bool pressed = FState == bsDown || FState == bsExclusive;
  if (flat_) {
    TSpeedButton::Paint();
    return;
  }
  TCanvas* c = Canvas;
  HDC dc = c->Handle;
  TRect r = GetClientRect();
  bool enabled = GetEnabled();
  if (GetIsVisualStylesEnabled() && DrawThemeBackground) {
    // The state is picked in priority order: disabled 4, pressed 3, mouse over 2, otherwise 1, so
    // a disabled button that is held down still gets 4.
    int state = !enabled ? 4 : pressed ? 3 : MouseInControl ? 2 : 1;
    if (type_ == EBT_COMBO) {
      DrawThemeBackground(hThemeCombo, dc, 1, state, r.rect(), nullptr);
    } else {
      // The push-button background is grown by one pixel on the left, top and bottom, while the
      // right edge is kept.
      TRect t(r.Left - 1, r.Top - 1, r.Right, r.Bottom + 1);
      DrawThemeBackground(hThemeButton, dc, 1, state, t.rect(), nullptr);
    }
  } else {
    // Classic drawing: a combo arrow or a push button, flat and pushed while pressed, inactive
    // while disabled.
    UINT type = type_ == EBT_COMBO ? DFC_SCROLL : DFC_BUTTON;
    UINT state = type_ == EBT_COMBO ? DFCS_SCROLLCOMBOBOX : DFCS_BUTTONPUSH;
    if (pressed) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, r.rect(), type, state);
  }
  // The image is drawn only for EBT_IMAGE and only in the non-flat path, because flat_ returns
  // earlier.
  if (type_ == EBT_IMAGE && images_) {
    // The image is centred and moves 1 pixel right and down while pressed; for example, an 18x20
    // client with 16x16 images gives x=1, y=2, or 2,3 when pressed.
    int x = (r.Width() - images_->Width) / 2 + (pressed ? 1 : 0);
    int y = (r.Height() - images_->Height) / 2 + (pressed ? 1 : 0);
    images_->Draw(c, x, y, imageIndex_, enabled);
  }
}

// --- MX_standard_edit ------------------------------------------------------------------------
MX_standard_edit::MX_standard_edit(TComponent* AOwner) : TCustomEdit(AOwner) {
  // The button's constructor parents it to this edit; it stays hidden until ShowButton is set.
  button_ = new MX_edit_button(this);
  button_->Width = 18;
  button_->Visible = false;
}

MX_standard_edit::~MX_standard_edit() {
  // An edit that a grid still holds as an editor asks that grid to remove it.
  if (gridCap.grid) gridCap.grid->removeEditor(this);
}

void MX_standard_edit::set_color(int index, TColor color) {
  // Indices: 0 normal text, 1 normal background, 2 active text, 3 active background, 4 normal
  // border, 5 active border; any other index is ignored.
  if (index < 0 || index > 5) return;
  colors_[index] = color;
  Update();
}

void MX_standard_edit::SetShowButton(bool v) {
  button_->Visible = v;
  SetEditRect();
}

void MX_standard_edit::SetFocus() {
  TCustomForm* f = GetParentForm(this);
  // Focus goes through the parent form so the form's active control follows; nothing happens
  // without a form or when the edit cannot be focused.
  if (f && CanFocus()) f->FocusControl(this);
}

void MX_standard_edit::Update() {
  bool focused = HandleAllocated() && Focused();
  // With parentColor_ only the text color is enforced; otherwise the focused pair 2/3 or the
  // normal pair 0/1 applies, and each value is assigned only when it differs.
  if (parentColor_) {
    if (font_->Color != colors_[0]) font_->Color = colors_[0];
  } else {
    TColor fg = focused ? colors_[2] : colors_[0];
    TColor bg = focused ? colors_[3] : colors_[1];
    if (font_->Color != fg) font_->Color = fg;
    if (color_ != bg) SetColor(bg);
  }
  TCustomEdit::Update();
  // The non-client area is repainted so the frame takes the new colors.
  if (HandleAllocated()) Perform(WM_NCPAINT, 1, 0);
}

void MX_standard_edit::DoEnter() {
  Update();
  // Clearing aborted_ keeps an Escape from an earlier visit from skipping the number edit's exit
  // check.
  aborted_ = false;
  if (autoSelect_) SelectAll();
  TWinControl::DoEnter();
  // saveOnEnter_ is true only after an accepted exit, so contents are saved once per editing
  // visit; re-entry after a refused exit keeps the earlier snapshot.
  if (saveOnEnter_) save_contents();
  saveOnEnter_ = false;
}

void MX_standard_edit::DoExit() {
  Update();
  bool allow = true;
  // OnExit may veto by clearing allow; an accepted exit tells the grid capability and arms the
  // next save, while a vetoed exit shows the edit again, restores a number edit's contents and
  // takes focus back.
  if (OnExit) OnExit(this, allow);
  if (allow) {
    gridCap.do_exit();
    saveOnEnter_ = true;
    return;
  }
  if (!Visible) Visible = true;
  if (auto* n = dynamic_cast<MX_number_edit*>(this)) n->return_contents();
  SetFocus();
}

void MX_standard_edit::KeyDown(WORD& Key, TShiftState Shift) {
  // A key handled by insertKeyHook reaches nothing else.
  if (insertKeyHook(insertMode_, Key, Shift)) return;
  // Ctrl alone with A selects the whole text (start 0, end -1).
  if (Key == 'A' && Shift == TShiftState{ssCtrl}) Perform(EM_SETSEL, 0, static_cast<LPARAM>(-1));
  TCustomEdit::KeyDown(Key, Shift);
  // Escape puts back the saved contents and marks the visit aborted, which lets the number edit
  // exit without a range check.
  if (Key == VK_ESCAPE) {
    return_contents();
    SelectAll();
    aborted_ = true;
  }
  // A key the base handler zeroed goes nowhere; otherwise the grid capability sees it first, and
  // an Enter it does not take moves to the next control.
  if (Key && !gridCap.key_down(Key, Shift) && Key == VK_RETURN) select_next();
  if (Key == VK_F4 && button_->Visible && button_->OnClick) button_->OnClick(button_);
}

bool MX_standard_edit::overwrite(char16_t& Key) {
  int caret = 0;
  // Only in overwrite mode, and only when overwriteText accepts, are the new text and caret built
  // in scratch_; the key is then swallowed, and otherwise normal insertion runs.
  if (insertMode_ || !overwriteText(GetText(), GetSelStart(), GetSelLength(), Key, scratch_, caret)) return false;
  SetText(scratch_);
  SelStart = caret;
  Key = 0;
  return true;
}

void MX_standard_edit::KeyPress(char16_t& Key) {
  // The filter runs first, and a key it zeroes stops the chain before overwrite, the base handler
  // and the grid.
  check_char_range(Key);
  if (!Key) return;
  if (overwrite(Key)) return;
  TCustomEdit::KeyPress(Key);
  gridCap.key_press(Key);
}

void MX_standard_edit::check_char_range(char16_t& c) {
  if (charRange_.IsEmpty()) return;
  // An empty range allows everything, and control characters such as Backspace pass untouched.
  // Printable ASCII and any character above 127 must be in the range, so with "0123456789-" the
  // letters 'a' and 'é' become 0.
  if (c <= 127 && !(c >= 32 && c < 127)) return;
  if (charRange_.str().find(c) == std::u16string::npos) c = 0;
}

void MX_standard_edit::CreateWnd() {
  TCustomEdit::CreateWnd();
  // Margins and button bounds need a window handle, so they are applied again after each window
  // creation, such as after RecreateWnd.
  SetEditRect();
}

void MX_standard_edit::SetEditRect() {
  if (!HandleAllocated()) return;
  // The right margin equals the button width so the text does not run under the button.
  if (button_->Visible) Perform(EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, button_->Width));
  if (ComponentState.get().Contains(csDesigning)) {
    // At design time the button is parked at negative coordinates, outside the client area.
    button_->SetBounds(-button_->Width, -button_->Height, button_->Width, button_->Height);
    return;
  }
  if (!button_->Visible) return;
  TRect c = GetClientRect();
  // With both theme handles open, the button sits one pixel in from the right edge.
  int right = c.Right - (MX_edit_button::hThemeCombo && MX_edit_button::hThemeButton ? 1 : 0);
  int w = button_->Width, h = height_;
  if (ctl3D_) {
    button_->SetBounds(right - w, 0, w, borderStyle_ == bsNone ? h : h - 4);
  } else {
    int t = MX_edit_button::hThemeCombo && MX_edit_button::hThemeButton ? 0 : 1;
    // For an unthemed flat edit of height 21, t is 1, so the button gets top 1 and height 19.
    button_->SetBounds(right - w + 1, t, w, h - 2 * t);
  }
}

void MX_standard_edit::draw_border(HDC dc, TRect& r) {
  drawEditBorder(dc, r, HandleAllocated() && Focused() ? colors_[5] : colors_[4]);
}

void MX_standard_edit::WndProc(TMessage& m) {
  switch (m.Msg) {
    // For a flat single border the border is drawn both before and after the default erase. While
    // formSizing is set, the area between the client rect and the EM_GETRECT formatting rect is
    // filled with the edit's color instead, and the message counts as handled.
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      if (dc && !ctl3D_ && borderStyle_ == bsSingle) {
        TRect r = GetClientRect();
        draw_border(dc, r);
        if (formSizing) {
          RECT fr{};
          Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
          fillAroundRect(dc, r, fr, color_);
          m.Result = 1;
          return;
        }
      }
      TCustomEdit::WndProc(m);
      if (dc && !ctl3D_ && borderStyle_ == bsSingle) {
        TRect r = GetClientRect();
        draw_border(dc, r);
      }
      return;
    }
    case WM_PAINT: {
      TCustomEdit::WndProc(m);
      // The border is drawn over the default painting only when a DC comes in WParam.
      if (m.WParam && !ctl3D_ && borderStyle_ == bsSingle) {
        TRect r = GetClientRect();
        draw_border(reinterpret_cast<HDC>(m.WParam), r);
      }
      return;
    }
    case WM_CONTEXTMENU:
      // With defaultPopup_ the message goes straight to DefaultHandler, past TCustomEdit's
      // handling.
      if (defaultPopup_) {
        DefaultHandler(m);
        return;
      }
      break;
    case CM_TEXTCHANGED:
      // TCustomEdit's own handling runs Change too: OnChange follows text set by the program.
      TCustomEdit::WndProc(m);
      return;
    default:
      break;
  }
  TCustomEdit::WndProc(m);
  // After a resize or on gaining focus, the button's bounds and the text margin are recomputed.
  if (m.Msg == WM_SIZE || m.Msg == WM_SETFOCUS) SetEditRect();
}

// --- MX_line_edit ----------------------------------------------------------------------------
void MX_line_edit::DoExit() {
  // modified_ is set before the base DoExit, so OnExit already sees it.
  modified_ = GetText() != oldText_;
  MX_standard_edit::DoExit();
}

// --- MX_number_edit --------------------------------------------------------------------------
namespace {
// The separator is read from FormatSettings at each call, so a settings change applies from then
// on.
char16_t localeSeparator() { return FormatSettings.DecimalSeparator; }
// '.' under a ',' separator and the reverse; 0 under any other separator.
char16_t otherSeparator() {
  const char16_t l = localeSeparator();
  return l == u',' ? u'.' : l == u'.' ? u',' : 0;
}
std::size_t countOf(const std::u16string& t, char16_t c) {
  // A zero character counts as absent, so with no other separator nothing is counted.
  return c ? static_cast<std::size_t>(std::count(t.begin(), t.end(), c)) : 0;
}
}  // namespace

MX_number_edit::MX_number_edit(TComponent* AOwner) : MX_line_edit(AOwner) {
  // Only digits and the minus sign are allowed; the format shows up to eight decimals without
  // trailing zeros, so 2.5 prints as "2.5".
  SetCharRange(u"0123456789-");
  format_ = u"0.########";
  set_value(min_);
  alignment_ = taRightJustify;
  modifiedValue_ = false;
}

void MX_number_edit::SetCharRange(UnicodeString v) {
  std::u16string t = v.str();
  if (!ComponentState.get().Contains(csDesigning)) {
    // At run time the first ',' or '.' in the range becomes the locale separator; at design time
    // the range is stored as written.
    std::size_t p = t.find(u',');
    if (p == std::u16string::npos) p = t.find(u'.');
    if (p != std::u16string::npos) t[p] = localeSeparator();
  }
  charRange_ = UnicodeString(t);
}

void MX_number_edit::SetAlignment(TAlignment v) {
  if (alignment_ == v) return;
  alignment_ = v;
  // Alignment is a window style set in CreateParams, so the window must be recreated.
  RecreateWnd();
  Invalidate();
}

void MX_number_edit::CreateParams(TCreateParams& p) {
  MX_line_edit::CreateParams(p);
  if (alignment_ == taRightJustify) p.Style |= ES_RIGHT;
  if (alignment_ == taCenter) p.Style |= ES_CENTER;
}

void MX_number_edit::check_char_range(char16_t& c) {
  // A typed '.' or ',' becomes the locale separator, and a second separator is refused when the
  // text already holds one.
  if (c == u'.' || c == u',') c = localeSeparator();
  MX_standard_edit::check_char_range(c);
  if (c && c == localeSeparator() && GetText().str().find(c) != std::u16string::npos) c = 0;
}

namespace {
// Every dash and minus sign a pasted text may write for a minus: the dash punctuation of Unicode
// and the minus signs (typographic, superscript, subscript, heavy, modifier letter).
bool isMinusSign(char16_t c) {
  switch (c) {
    case 0x002D: case 0x02D7: case 0x058A: case 0x05BE: case 0x1400: case 0x1806:
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015:
    case 0x207B: case 0x208B: case 0x2212: case 0x2796:
    case 0x2E17: case 0x2E1A: case 0x2E3A: case 0x2E3B: case 0x2E40: case 0x2E5D:
    case 0x301C: case 0x3030: case 0x30A0: case 0xFE31: case 0xFE32: case 0xFE58: case 0xFE63: case 0xFF0D:
      return true;
    default: return false;
  }
}
// Blanks and invisible marks (direction marks, zero-width spaces, the byte-order mark) that a
// pasted number may carry: dropping them changes no value.
bool isBlankOrMark(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == u' ' || c == 0x85 || c == 0xA0 || c == 0x061C || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) || c == 0x205F ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x3000 || c == 0xFEFF;
}
// A character of a pasted number in its plain form: a minus, a separator ('.', ',' or, for the
// Arabic decimal separator, the locale's) or the character itself.
char16_t plainNumberCharacter(char16_t c) {
  if (isMinusSign(c)) return u'-';
  if (c == 0xFF0C || c == 0xFE50) return u',';
  if (c == 0xFF0E || c == 0xFE52) return u'.';
  if (c == 0x066B) return localeSeparator();
  return c;
}
}  // namespace

UnicodeString MX_number_edit::remove_empty_places(const UnicodeString& text) {
  std::u16string t = text.str();
  textIsNumber_ = true;
  textTooLarge_ = false;
  // Digits of every script become ASCII digits (one for a pair outside the basic plane).
  if (!t.empty()) {
    const int n = static_cast<int>(t.size());
    // The first call, with no buffer, returns the needed length; the folded text replaces the
    // original only if the second call fills exactly that length.
    const int needed = FoldStringW(MAP_FOLDDIGITS, t.data(), n, nullptr, 0);
    std::u16string folded(static_cast<std::size_t>(std::max(needed, 0)), u'\0');
    if (needed > 0 && FoldStringW(MAP_FOLDDIGITS, t.data(), n, folded.data(), needed) == needed) t = std::move(folded);
  }
  std::u16string plain;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == 0xD803 && i + 1 < t.size() && t[i + 1] == 0xDEAD) {  // the one dash outside the basic plane
      plain += u'-';
      ++i;
    } else {
      plain += plainNumberCharacter(t[i]);
    }
  }
  t = std::move(plain);
  const std::u16string& range = charRange_.str();
  // An empty range clears the text, which update_value reads as 0.
  if (range.empty()) return UnicodeString();
  // A range without the separator means integers only: the text is cut at the first separator, so
  // "12.75" becomes "12".
  if (range.find(localeSeparator()) == std::u16string::npos) {
    std::size_t p = t.find(u',');
    if (p == std::u16string::npos) p = t.find(u'.');
    if (p == std::u16string::npos) p = t.find(localeSeparator());
    if (p != std::u16string::npos) t.resize(p);
  } else {
    // A number written with the other separator is read as meant; two separators of either
    // kind ("1,2.3", "1.234.567") say no number at all.
    const std::size_t own = countOf(t, localeSeparator()), other = countOf(t, otherSeparator());
    // For example, under a ',' locale "3.5" becomes "3,5".
    if (own + other > 1) textIsNumber_ = false;
    else if (other == 1) t[t.find(otherSeparator())] = localeSeparator();
  }
  // Blanks and marks go; any other character the range does not hold would change the value if
  // it were dropped (a letter, a superscript, a foreign separator), so the text is no number and
  // stays as it was.
  std::u16string out;
  for (char16_t c : t) {
    // With digits and ',' allowed, "1 234,5" becomes "1234,5", while "12a" is no number.
    if (range.find(c) != std::u16string::npos) out += c;
    else if (!isBlankOrMark(c)) textIsNumber_ = false;
  }
  // Text that is no number is returned unchanged, so get_value does not rewrite what the user
  // typed.
  return textIsNumber_ ? UnicodeString(out) : text;
}

double MX_number_edit::update_value(const UnicodeString& text) {
  std::u16string t = text.str();
  if (!textIsNumber_) {  // refused by the cleaning: no number, which reads 0
    lastValue_ = 0;
    lastDecimals_ = decimalsOnEnter_;
    return 0;
  }
  if (t.empty()) {
    lastValue_ = 0;
    lastDecimals_ = decimalsOnEnter_;
    return 0;
  }
  std::u16string s;
  for (char16_t c : t)
    if (c != 160 && c != u' ') s += c;
  // Decimals are counted after blanks are dropped and before the separator becomes '.'.
  lastDecimals_ = decimalsOf(reinterpret_cast<const WCHAR*>(s.c_str()));
  std::size_t p = s.find(localeSeparator());
  if (p != std::u16string::npos) s[p] = u'.';
  std::string narrow;
  // A character outside ASCII becomes '?', which strtod does not read, so the parse stops there.
  for (char16_t c : s) narrow += c < 128 ? static_cast<char>(c) : '?';
  // The leading part that reads as a C-locale decimal number, which strtod finds in one pass;
  // hexadecimal numbers, infinities and NaNs are none here, so the text ends before their
  // letters. The number is the whole text or none: a rest after it ("5-", "10-20", "4x") would
  // change the value were it read, so such a text is no number. A text without a digit (a lone
  // sign or separator) reads as 0; digits that lead no number, or a number too large for a
  // double, are no number.
  const std::size_t letter = narrow.find_first_of("xXpPiInN");
  // The full length is taken before the cut, so text after a cut letter counts as a rest: "0x10"
  // parses "0", ends at 1 of 4, and is no number.
  const std::size_t whole = narrow.size();
  if (letter != std::string::npos) narrow.resize(letter);
  double v = 0;
  char* end = nullptr;
  const double d = std::strtod(narrow.c_str(), &end);
  if (end && end != narrow.c_str()) {
    // "10-20" stops after 2 of 5 characters and is no number; "1e999" parses as infinite and is
    // marked too large; "-" parses nothing and has no digit, so it reads 0 and stays a number.
    if (static_cast<std::size_t>(end - narrow.c_str()) != whole) textIsNumber_ = false;
    else if (std::isfinite(d)) v = d;
    else textIsNumber_ = false, textTooLarge_ = true;
  } else if (narrow.find_first_of("0123456789") != std::string::npos) {
    textIsNumber_ = false;
  }
  lastValue_ = v;
  return v;
}

double MX_number_edit::get_value() {
  UnicodeString clean = remove_empty_places(GetText());
  // The cleaned text is written back with modified_ kept, so cleaning alone does not count as an
  // edit.
  if (clean != GetText()) {
    bool mod = modified_;
    SetText(clean);
    modified_ = mod;
  }
  return update_value(clean);
}

void MX_number_edit::set_value(double v) {
  UnicodeString text = FormatFloat(format_, v);
  // OnFormat may replace the formatted text before it is shown.
  if (OnFormat) OnFormat(this, v, text);
  SetText(text);
}

void MX_number_edit::set_text(UnicodeString v) {
  UnicodeString clean = remove_empty_places(v);
  const double value = update_value(clean);
  // Text that is no number is ignored and the current text stays.
  if (textIsNumber_) set_value(value);
}

void MX_number_edit::set_format(UnicodeString v) {
  format_ = v;
  // The current value is shown again in the new format.
  set_value(get_value());
}

TRect MX_number_edit::fit_rect(TRect r, bool flag) const {
  if (flag) r.Inflate(-1, -1);
  return r;
}

namespace {
// The message with the bound in the place of its one %lf, any other % kept as text. A bound of 1e15
// or more (the largest double when no range is set) is written in exponent form, not in 300 digits.
UnicodeString rangeMessage(const WCHAR* pattern, double bound) {
  char num[64];
  // A bound of 5 prints as "5.000000" and 1e308 as "1e+308"; a pattern without %lf comes back
  // unchanged.
  std::snprintf(num, sizeof num, std::fabs(bound) < 1e15 ? "%lf" : "%g", bound);
  std::u16string p = pattern ? std::u16string(pattern) : std::u16string();
  std::size_t at = p.find(u"%lf");
  if (at == std::u16string::npos) return UnicodeString(p);
  std::u16string n(num, num + std::char_traits<char>::length(num));
  return UnicodeString(p.substr(0, at) + n + p.substr(at + 3));
}
}  // namespace

bool MX_number_edit::check_value() {
  bool checkIt = true, checkResult = true;
  // OnPerformCheck may skip all checks; the method then returns the result the handler set.
  if (OnPerformCheck) OnPerformCheck(this, checkIt, checkResult);
  if (!checkIt) return checkResult;
  double v = get_value();
  if (!textIsNumber_) {
    // A number past the largest double is refused with the message of the bound its sign points
    // to when a range is set; anything else, as a text that is no number.
    const bool noRange = min_ == 0 && max_ == 0;
    if (textTooLarge_ && !noRange) {
      // The sign is taken from a leading '-', so "-1e400" with a range set gets the too-low
      // message with min_.
      const bool low = GetText().str().find(u'-') == 0;
      showMessageDialog(rangeMessage(localizedText(low ? loc::editor_too_low_value : loc::editor_too_high_value), low ? min_ : max_),
                        localizedText(loc::warning_error), 0, String(), String(), nullptr);
    } else {
      showMessageDialog(localize("editor.not_a_number", u"Tekst nie jest liczbą."), localizedText(loc::warning_error), 0, String(), String(), nullptr);
    }
    return false;
  }
  // Min and Max both 0 mean no range.
  if (min_ == 0 && max_ == 0) return true;
  // The tolerance is relative to the bound's magnitude, so negative bounds get it too.
  const double tolerance = 1e-13;
  if (v > max_) {
    // A value past a bound by at most 1e-13 of the bound's size snaps to the bound: with max 100
    // the slack is 1e-11, so 100.000000000001 becomes 100. A bound of 0 gets no slack.
    if (v <= max_ + std::fabs(max_) * tolerance) {
      set_value(max_);
    } else {
      showMessageDialog(rangeMessage(localizedText(loc::editor_too_high_value), max_), localizedText(loc::warning_error), 0,
                        String(), String(), nullptr);
      return false;
    }
  } else if (v < min_) {
    if (v >= min_ - std::fabs(min_) * tolerance) {
      set_value(min_);
    } else {
      showMessageDialog(rangeMessage(localizedText(loc::editor_too_low_value), min_), localizedText(loc::warning_error), 0,
                        String(), String(), nullptr);
      return false;
    }
  }
  // Within range the result is the handler's checkResult, which may be false even when checkIt
  // stayed true.
  return checkResult;
}

void MX_number_edit::DoEnter() {
  // modified_ is kept across cleaning and the base DoEnter, because setting the text can change
  // it.
  bool mod = modified_;
  UnicodeString clean = remove_empty_places(GetText());
  if (clean != GetText()) SetText(clean);
  modified_ = mod;
  if (saveOnEnter_) {
    // The entry value and decimals are captured only on the first entry of a visit; they are the
    // baseline for modified_ on exit and the value restored after a refused exit.
    decimalsOnEnter_ = decimalsOf(reinterpret_cast<const WCHAR*>(clean.c_str()));
    valueOnEnter_ = get_value();
  }
  MX_line_edit::DoEnter();
  modified_ = mod;
}

void MX_number_edit::DoExit() {
  // After Escape the check is skipped. An accepted exit reformats the value; modified_ then
  // reflects a change of value or of decimals, and modifiedValue_ a change of value only.
  if (aborted_ || check_value()) {
    set_value(get_value());
    double v = get_value();
    modified_ = !(v == valueOnEnter_ && lastDecimals_ == decimalsOnEnter_);
    modifiedValue_ = v != valueOnEnter_;
    // MX_line_edit::DoExit is bypassed, so its text comparison does not overwrite the modified_
    // set here.
    MX_standard_edit::DoExit();
    return;
  }
  // On a refused exit the edit is shown and focused again, and its contents and value go back to
  // those of entry.
  if (!Visible) Visible = true;
  SetFocus();
  return_contents();
  lastValue_ = valueOnEnter_;
  set_value(valueOnEnter_);
}

// --- published properties --------------------------------------------------------------------
namespace {
// Runs once during static initialization, so the button's Type property is stored by name.
const bool kEditEnums = [] {
  RegisterEnumType<EDIT_BUTTON_type>(u"EDIT_BUTTON_type", {u"EBT_COMBO", u"EBT_IMAGE"});
  return true;
}();

// Each table publishes its properties by name with getter, setter and, where given, a default.
const TPublished<MX_edit_button, TSpeedButton> kEditButton(u"MX_edit_button", {
    Published(u"Type", &MX_edit_button::GetType, &MX_edit_button::SetType).Default(EBT_COMBO),
    Published(u"Images", &MX_edit_button::GetImages, &MX_edit_button::SetImages),
    Published(u"ImageIndex", &MX_edit_button::GetImageIndex, &MX_edit_button::SetImageIndex).Default(0),
});

// ColorActvBorder maps to index 5 and ColorNormBorder to index 4, the same indices draw_border
// picks from.
const TPublished<MX_standard_edit, TCustomEdit> kStandardEdit(u"MX_standard_edit", {
    Published(u"ColorNormFrgr", &MX_standard_edit::getColorAt<0>, &MX_standard_edit::setColorAt<0>).Default(clWindowText),
    Published(u"ColorNormBkgr", &MX_standard_edit::getColorAt<1>, &MX_standard_edit::setColorAt<1>).Default(clWindow),
    Published(u"ColorActvFrgr", &MX_standard_edit::getColorAt<2>, &MX_standard_edit::setColorAt<2>).Default(clWindowText),
    Published(u"ColorActvBkgr", &MX_standard_edit::getColorAt<3>, &MX_standard_edit::setColorAt<3>).Default(clWindow),
    Published(u"ColorActvBorder", &MX_standard_edit::getColorAt<5>, &MX_standard_edit::setColorAt<5>).Default(cl3DDkShadow),
    Published(u"ColorNormBorder", &MX_standard_edit::getColorAt<4>, &MX_standard_edit::setColorAt<4>).Default(cl3DDkShadow),
    Published(u"InsertMode", &MX_standard_edit::GetInsertMode, &MX_standard_edit::SetInsertMode).Default(true),
    Published(u"DefaultPopup", &MX_standard_edit::GetDefaultPopup, &MX_standard_edit::SetDefaultPopup).Default(false),
    Published(u"ShowButton", &MX_standard_edit::GetShowButton, &MX_standard_edit::SetShowButton).Default(false),
});

const TPublished<MX_line_edit, MX_standard_edit> kLineEdit(u"MX_line_edit", {
    Published(u"CharRange", &MX_standard_edit::GetCharRange, &MX_standard_edit::SetCharRange),
});

// Min and Max have no default.
const TPublished<MX_number_edit, MX_line_edit> kNumberEdit(u"MX_number_edit", {
    Published(u"Min", &MX_number_edit::GetMin, &MX_number_edit::SetMin),
    Published(u"Max", &MX_number_edit::GetMax, &MX_number_edit::SetMax),
    Published(u"Alignment", &MX_number_edit::GetAlignment, &MX_number_edit::SetAlignment).Default(taRightJustify),
});
}  // namespace
