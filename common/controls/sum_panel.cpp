/*
 * Sizes, holds back and paints a caption panel. Changing the caption or the font goes through
 * update_width, which measures the caption on a scratch bitmap, widens the panel to fit and
 * repaints. While BeginUpdate calls outnumber EndUpdate calls, WndProc drops WM_PAINT and the
 * erase message paints nothing. Paint draws both bevels, fills a two-part gradient from the colour
 * set, then draws the caption with drawGridText inside the border.
 */
#include "common/controls/sum_panel.h"

#include <algorithm>

#include <TypInfo.hpp>

#include "common/base/utf_text.h"
#include "common/controls/form_bases.h"

MX_sum_panel::MX_sum_panel(TComponent* AOwner)
    : TCustomPanel(AOwner), colors_(new MX_Colors), font_(new TFont) {
  // Any change to the panel's own colour set repaints it.
  colors_->onChange = [this](TObject*) { Invalidate(); };
}

MX_sum_panel::~MX_sum_panel() = default;

void MX_sum_panel::set_caption(UnicodeString text) {
  caption_ = text;
  update_width();
}

void MX_sum_panel::set_font(TFont* font) {
  font_->Assign(font);
  update_width();
}

void MX_sum_panel::update_width() {
  // A 1×1 bitmap is enough to get a canvas to measure with, and it needs no window handle.
  TBitmap m;
  m.SetSize(1, 1);
  m.Canvas->Font->Assign(font_.get());
  // Two spaces of padding plus the border on both sides: a 60-pixel caption with a 3-pixel border
  // gives 60 + spaces + 6.
  int w = m.Canvas->TextWidth(caption_ + u"  ") + 2 * borderWidth_;
  Width = std::max(minWidth_, w);
  Invalidate();
}

void MX_sum_panel::EndUpdate() {
  // Only the call that brings the count back to zero repaints, so nested Begin/End pairs cost one
  // repaint.
  if (--updateCount_ == 0) Invalidate();
}

UINT MX_sum_panel::textFormat() const {
  // taLeftJustify gives DT_LEFT, taRightJustify gives DT_RIGHT, and any other alignment is
  // centred. DrawTextBiDiModeFlags then adapts the flags to the control's bidi mode.
  UINT align = alignment_ == taLeftJustify ? DT_LEFT : alignment_ == taRightJustify ? DT_RIGHT : DT_CENTER;
  return static_cast<UINT>(DrawTextBiDiModeFlags(static_cast<int>(align))) | DT_VCENTER | DT_WORDBREAK | DT_EXPANDTABS;
}

int MX_sum_panel::GetPanelTextSize() {
  TBitmap m;
  m.SetSize(1, 1);
  m.Canvas->Font->Assign(font_.get());
  TRect r = GetClientRect();
  r.Inflate(-borderWidth_, -borderWidth_);
  // DT_CALCRECT only measures, so nothing is drawn on the scratch bitmap. The returned height is
  // for the client width less the border.
  int h = drawGridText(m.Canvas->Handle, 4, font_->Color, *r.rect(), caption_, textFormat() | DT_CALCRECT);
  return h + 2 * bevelWidth_;
}

void MX_sum_panel::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  auto bevel = [&](TPanelBevel cut) {
    if (cut == bvLowered) Frame3D(c, r, colors_->BorderLo, colors_->BorderHi, bevelWidth_);
    else if (cut == bvRaised) Frame3D(c, r, colors_->BorderHi, colors_->BorderLo, bevelWidth_);
  };
  bevel(bevelOuter_);
  bevel(bevelInner_);
  // r has gone through both bevels, so the gradients split what lies inside them into a top half
  // and a bottom half.
  int mid = r.Top + r.Height() / 2;
  gradientFill(c->Handle, *TRect(r.Left, r.Top, r.Right, mid).rect(), colors_->SelGradientHi, colors_->SelGradientLo);
  gradientFill(c->Handle, *TRect(r.Left, mid, r.Right, r.Bottom).rect(), colors_->SelGradientMid, colors_->SelGradientLo);
  c->Brush->Style = bsClear;
  c->Font->Assign(font_.get());
  TRect t = GetClientRect();
  t.Inflate(-borderWidth_, -borderWidth_);
  drawGridText(c->Handle, 4, font_->Color, *t.rect(), caption_, textFormat());
}

void MX_sum_panel::WndProc(TMessage& m) {
  if (m.Msg == WM_PAINT && updateCount_ > 0) return;
  if (m.Msg == WM_ERASEBKGND) {
    // With a device context in WParam, the panel paints straight into it and reports the
    // background as erased, so no default fill flickers under it. Nothing is painted while updates
    // are held or while formSizing is set.
    if (updateCount_ == 0 && !formSizing && m.WParam) Perform(WM_PAINT, m.WParam, 0);
    m.Result = 1;
    return;
  }
  TCustomPanel::WndProc(m);
}

namespace {
const TPublished<MX_sum_panel, TCustomPanel> kSumPanel(u"MX_sum_panel", {
    Published(u"Caption", &MX_sum_panel::GetCaption, &MX_sum_panel::set_caption),
    Published(u"Colors", &MX_sum_panel::GetColors, &MX_sum_panel::set_colors),
    Published(u"Font", &MX_sum_panel::GetFont, &MX_sum_panel::set_font),
    Published(u"HilightBackground", &MX_sum_panel::GetHilightBackground, &MX_sum_panel::SetHilightBackground)
        .Default(true),
    Published(u"MinWidth", &MX_sum_panel::GetMinWidth, &MX_sum_panel::SetMinWidth).Default(0),
});
}  // namespace
