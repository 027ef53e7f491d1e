/*
 * Implements MX_list_box, a list box that either holds its own strings or, in virtual mode, holds
 * only a count and asks OnGetData for each item's text and colour. Virtual mode is fixed in the
 * window styles, so switching it recreates the window, and CreateWnd sends the stored count to
 * each new window. In virtual mode, text requests and item drawing call trackTopIndex, which
 * reports top-index changes through a class-wide last value and guard. Colours follow the focus:
 * Update, run on enter, on exit and on each colour change, applies the normal or the active pair.
 */
#include "common/controls/list_box.h"

#include <algorithm>

#include <TypInfo.hpp>

int MX_list_box::lastTopIndex = 0;
bool MX_list_box::trackingGuard = false;

MX_list_box::MX_list_box(TComponent* AOwner) : TListBox(AOwner) {}

void MX_list_box::set_color(int index, TColor color) {
  // Indices 0 to 3 are normal foreground, normal background, active foreground and active
  // background; any other index is ignored. Update reapplies the pair at once.
  if (index < 0 || index > 3) return;
  colors_[index] = color;
  Update();
}

void MX_list_box::SetCount(int v) {
  // Negative counts become 0. While loading, reading or without a window the count is only stored,
  // and CreateWnd sends it later.
  count_ = std::max(0, v);
  if (!ComponentState.get().Contains(csLoading) && !ComponentState.get().Contains(csReading) && HandleAllocated())
    Perform(LB_SETCOUNT, static_cast<WPARAM>(count_), 0);
}

void MX_list_box::SetVirtual(bool v) {
  if (virtual_ == v) return;
  virtual_ = v;
  // The mode changes the window styles in CreateParams, so the window must be rebuilt; during
  // loading the first window gets the styles anyway.
  if (!ComponentState.get().Contains(csLoading) && !ComponentState.get().Contains(csReading)) RecreateWnd();
}

void MX_list_box::set_col_count(int n) {
  n = std::max(0, n);
  // Added columns start 50 pixels wide; shrinking drops the widths past n.
  colWidths_.resize(static_cast<std::size_t>(n), 50);
  colCount_ = n;
}

void MX_list_box::set_col_widths(int column, int width) {
  if (column >= 0 && column < colCount_) colWidths_[static_cast<std::size_t>(column)] = width;
}

int MX_list_box::get_col_widths(int column) const {
  return column >= 0 && column < colCount_ ? colWidths_[static_cast<std::size_t>(column)] : 0;
}

// Reuses buffer_, so the reference holds only until the next call. An out-of-range index in
// non-virtual mode, or virtual mode with no OnGetData, yields an empty string.
const AnsiString& MX_list_box::GetString(int index, int column, TColor& colour) {
  buffer_ = AnsiString();
  if (virtual_ && OnGetData) {
    OnGetData(this, index, column, buffer_, colour);
  } else if (index >= 0 && index < Items->Count) {
    buffer_ = AnsiString(Items->Strings[index].get());
  }
  return buffer_;
}

void MX_list_box::CreateParams(TCreateParams& p) {
  TListBox::CreateParams(p);
  if (virtual_) {
    // A no-data list keeps no strings, so string and sort styles are removed.
    p.Style |= LBS_NODATA | LBS_OWNERDRAWVARIABLE | LBS_OWNERDRAWFIXED;
    p.Style &= ~static_cast<DWORD>(LBS_HASSTRINGS | LBS_SORT);
  } else {
    p.Style |= LBS_HASSTRINGS;
    p.Style &= ~static_cast<DWORD>(LBS_NODATA);
  }
}

void MX_list_box::CreateWnd() {
  TListBox::CreateWnd();
  Perform(LB_SETCOUNT, static_cast<WPARAM>(count_), 0);
}

// Compares against the value shared by all instances: with last 0 and now 5 it calls
// OnTopIndexChanged(this, 0, 5). The guard stays set while the handler runs.
void MX_list_box::trackTopIndex() {
  int now = TopIndex;
  if (now == lastTopIndex) return;
  trackingGuard = true;
  int old = lastTopIndex;
  lastTopIndex = now;
  if (OnTopIndexChanged) OnTopIndexChanged(this, old, now);
  trackingGuard = false;
}

void MX_list_box::Update() {
  bool focused = HandleAllocated() && Focused();
  // Focused picks indices 2 and 3, otherwise 0 and 1.
  TColor fg = focused ? colors_[2] : colors_[0];
  TColor bg = focused ? colors_[3] : colors_[1];
  if (font_->Color != fg) font_->Color = fg;
  if (color_ != bg) SetColor(bg);
  TListBox::Update();
}

void MX_list_box::DoEnter() {
  Update();
  TListBox::DoEnter();
}

void MX_list_box::DoExit() {
  Update();
  TListBox::DoExit();
}

void MX_list_box::KeyPress(char16_t& Key) {
  TListBox::KeyPress(Key);
  // The base class handles the key first; Enter then moves focus onward.
  if (Key == VK_RETURN) mx_select_next(this);
}

void MX_list_box::WndProc(TMessage& m) {
  switch (m.Msg) {
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
      if (virtual_ && OnGetData) {
        // Text requests made while OnTopIndexChanged runs are answered with -1 rather than
        // reaching OnGetData again.
        if (trackingGuard) {
          m.Result = -1;
          return;
        }
        trackTopIndex();
        buffer_ = AnsiString();
        TColor scratch = clNone;
        OnGetData(this, static_cast<int>(m.WParam), 0, buffer_, scratch);
        UnicodeString wide(buffer_.c_str());
        // The text is copied only for LB_GETTEXT with a buffer; both messages answer its length in
        // UTF-16 units.
        if (m.Msg == LB_GETTEXT && m.LParam) {
          auto* out = reinterpret_cast<char16_t*>(m.LParam);
          std::copy(wide.str().begin(), wide.str().end(), out);
          out[wide.Length()] = 0;
        }
        m.Result = wide.Length();
        return;
      }
      break;
    case LB_RESETCONTENT:
      // A no-data list has no strings to clear, so the message is swallowed.
      if (virtual_) return;
      break;
    case CN_DRAWITEM:
      if (virtual_) trackTopIndex();
      break;
    default:
      break;
  }
  TListBox::WndProc(m);
}

namespace {
// Registers the published properties; the defaults match the initial colors_, count and mode.
const TPublished<MX_list_box, TListBox> kListBox(u"MX_list_box", {
    Published(u"ColorNormFrgr", &MX_list_box::getColorAt<0>, &MX_list_box::setColorAt<0>).Default(clWindowText),
    Published(u"ColorNormBkgr", &MX_list_box::getColorAt<1>, &MX_list_box::setColorAt<1>).Default(clWindow),
    Published(u"ColorActvFrgr", &MX_list_box::getColorAt<2>, &MX_list_box::setColorAt<2>).Default(clWindowText),
    Published(u"ColorActvBkgr", &MX_list_box::getColorAt<3>, &MX_list_box::setColorAt<3>).Default(clWindow),
    Published(u"Count", &MX_list_box::GetCount, &MX_list_box::SetCount).Default(0),
    Published(u"Virtual", &MX_list_box::GetVirtual, &MX_list_box::SetVirtual).Default(false),
});
}  // namespace
