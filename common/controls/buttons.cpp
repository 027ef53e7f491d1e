/*
 * Three kinds of button are defined here and registered as published classes with their stored
 * defaults. MX_image_button lets the standard button paint itself, then draws one image-list image
 * centred on top. MX_custom_button is a speed button that shows an image-list image or a glyph, an
 * optional caption, a separator or a drop-down strip; its background comes from three static
 * painter callbacks, and its popup menu is rebuilt from a menu item each time it opens. MX_Button
 * is a panel drawn with bevels, a gradient, images and a caption, where checking one button
 * unchecks its checked siblings.
 */
#include "common/controls/buttons.h"

#include <TypInfo.hpp>

#include "common/controls/form_bases.h"

// These painters are static, so every MX_custom_button shares them; paintBackground picks one by
// state and skips it when it is unset.
MX_ButtonPainter MX_custom_button::m_draw_normal;
MX_ButtonPainter MX_custom_button::m_draw_hover;
MX_ButtonPainter MX_custom_button::m_draw_down;

// --- MX_image_button -------------------------------------------------------------------------
MX_image_button::MX_image_button(TComponent* AOwner) : TButton(AOwner) {}

// Drops the free notification so the image list no longer reports back to a destroyed button.
MX_image_button::~MX_image_button() {
  if (imageList_) imageList_->RemoveFreeNotification(this);
}

// The free notification moves from the old list to the new one, so Notification can clear the
// pointer if the list is freed first.
void MX_image_button::SetImageList(TCustomImageList* v) {
  if (imageList_ == v) return;
  if (imageList_) imageList_->RemoveFreeNotification(this);
  imageList_ = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

// Clearing the pointer keeps PaintWindow from drawing from a freed list.
void MX_image_button::Notification(TComponent* AComponent, TOperation Operation) {
  TButton::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == imageList_) imageList_ = nullptr;
}

// The +1 rounds an odd difference up, e.g. width 75 and image 16 give x = (75-16+1)/2 = 30. The
// temporary canvas only borrows the DC; its handle is cleared before it goes away.
void MX_image_button::PaintWindow(HDC DC) {
  TButton::PaintWindow(DC);
  if (!imageList_ || imageIndex_ < 0) return;
  TCanvas canvas;
  canvas.Handle = DC;
  imageList_->Draw(&canvas, (Width - imageList_->Width + 1) / 2, (Height - imageList_->Height + 1) / 2, imageIndex_,
                   Enabled);
  canvas.Handle = nullptr;
}

// --- MX_custom_button ------------------------------------------------------------------------
MX_custom_button::MX_custom_button(TComponent* AOwner) : TSpeedButton(AOwner) {}

// AdjustSize runs because whether an image is shown changes the auto-size width.
void MX_custom_button::SetImageList(TCustomImageList* v) {
  if (imageList_ == v) return;
  if (imageList_) imageList_->RemoveFreeNotification(this);
  imageList_ = v;
  if (v) v->FreeNotification(this);
  AdjustSize();
  Invalidate();
}

// Only a change to or from -1 can change whether an image is shown, so moving from index 2 to 5
// just repaints.
void MX_custom_button::SetImageIndex(int v) {
  if (imageIndex_ == v) return;
  bool resize = imageIndex_ == -1 || v == -1;
  imageIndex_ = v;
  if (resize) AdjustSize();
  Invalidate();
}

// No repaint is needed: the menu item is only read when the drop-down opens.
void MX_custom_button::SetMenuItem(TMenuItem* v) {
  if (menuItem_ == v) return;
  if (menuItem_) menuItem_->RemoveFreeNotification(this);
  menuItem_ = v;
  if (v) v->FreeNotification(this);
}

// A separator always takes 8 pixels, the same width AdjustSize gives it.
void MX_custom_button::SetSeparator(bool v) {
  if (separator_ == v) return;
  separator_ = v;
  if (v)
    Width = 8;
  else
    AdjustSize();
  Invalidate();
}

void MX_custom_button::SetShowCaption(bool v) {
  if (showCaption_ == v) return;
  showCaption_ = v;
  AdjustSize();
  Invalidate();
}

void MX_custom_button::SetSelected(bool v) {
  if (selected_ == v) return;
  selected_ = v;
  Invalidate();
}

// Either reference can be the freed component, so both are checked.
void MX_custom_button::Notification(TComponent* c, TOperation op) {
  TSpeedButton::Notification(c, op);
  if (op != opRemove) return;
  if (c == imageList_) imageList_ = nullptr;
  if (c == menuItem_) menuItem_ = nullptr;
}

// An image-list entry counts only with a non-negative index; otherwise a non-empty glyph counts.
bool MX_custom_button::hasImage() const {
  return (imageList_ && imageIndex_ >= 0) || !glyph_->Empty;
}

bool MX_custom_button::hasCaption() const { return showCaption_ && !GetTextValue().IsEmpty(); }

// With a caption the image gets a square at the left as wide as the client height; without one it
// fills the client, less the drop-down strip at the bottom or right.
TRect MX_custom_button::imageRect() const {
  TRect r = GetClientRect();
  if (hasCaption()) {
    r.Right = r.Left + r.Height();
  } else if (popupMenu_) {
    if (vertical_)
      r.Bottom -= dropDownWidth_;
    else
      r.Right -= dropDownWidth_;
  }
  return r;
}

// The caption starts where the image square ends, e.g. height 24 puts its left edge at 24.
TRect MX_custom_button::captionRect() const {
  TRect r = GetClientRect();
  if (hasImage()) r.Left = r.Height();
  if (popupMenu_) {
    if (vertical_)
      r.Bottom -= dropDownWidth_;
    else
      r.Right -= dropDownWidth_;
  }
  return r;
}

// Pressed wins over hover or selected, which wins over normal; a disabled button gets the normal
// painter here only while down and downWhenDisabled_ is set. At design time the painted background
// is covered, gray for a separator and white otherwise.
void MX_custom_button::paintBackground() {
  bool enabled = GetEnabled();
  if (FState == bsDown && enabled) {
    if (m_draw_down) m_draw_down(this, Canvas);
  } else if (enabled && (MouseInControl || selected_)) {
    if (m_draw_hover) m_draw_hover(this, Canvas);
  } else if (enabled || (down_ && downWhenDisabled_)) {
    if (m_draw_normal) m_draw_normal(this, Canvas);
  }
  if (ComponentState.get().Contains(csDesigning)) {
    Canvas->Brush->Color = separator_ ? clGray : clWhite;
    Canvas->Brush->Style = bsSolid;
    Canvas->FillRect(GetClientRect());
  }
}

// An image-list image takes precedence over the glyph; the glyph's width is divided by numGlyphs_
// (at least 1) to centre one image.
void MX_custom_button::Paint() {
  paintBackground();
  bool enabled = GetEnabled();
  if (!separator_) {
    TRect ir = imageRect();
    if (imageList_ && imageIndex_ >= 0) {
      imageList_->Draw(Canvas, ir.Left + (ir.Width() - imageList_->Width + 1) / 2,
                       ir.Top + (ir.Height() - imageList_->Height + 1) / 2, imageIndex_, enabled);
    } else if (!glyph_->Empty) {
      int gw = glyph_->Width / std::max(1, numGlyphs_);
      Canvas->Draw(ir.Left + (ir.Width() - gw + 1) / 2, ir.Top + (ir.Height() - glyph_->Height + 1) / 2, glyph_);
    }
    if (hasCaption()) {
      TRect cr = captionRect();
      Canvas->Font->Assign(font_);
      if (!enabled) Canvas->Font->Color = clGray;
      Canvas->Brush->Style = bsClear;
      UnicodeString text = GetTextValue();
      // A caption wider than its place ends in "…".
      UINT flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | (hasImage() ? 0 : DT_CENTER);
      DrawTextW(Canvas->Handle, text.c_str(), text.Length(), cr.rect(), flags);
    }
  }
  // For a disabled button the normal painter runs after the image and caption, so what it paints
  // lies over them.
  if (!enabled && !(down_ && downWhenDisabled_) && m_draw_normal) m_draw_normal(this, Canvas);
}

// Skipped while loading so property order in a stored form does not matter. E.g. caption 40, image
// 16, client height 24: 40 + 16 + (24-16)*3/2 = 68; with no image 12 is added instead, and a
// drop-down adds dropDownWidth_ + 2. The height is kept.
void MX_custom_button::AdjustSize() {
  if (!autoSize_ || ComponentState.get().Contains(csLoading)) return;
  int w;
  if (separator_) {
    w = 8;
  } else {
    w = 0;
    if (hasCaption()) {
      TBitmap measure(1, 1);
      measure.Canvas->Font->Assign(font_);
      w = measure.Canvas->TextWidth(GetTextValue());
    }
    int h = GetClientHeight();
    if (imageList_ && imageIndex_ >= 0) {
      int iw = imageList_->Width;
      w += iw + (h - iw) * 3 / 2;
    } else if (!glyph_->Empty) {
      int iw = glyph_->Width / std::max(1, numGlyphs_);
      w += iw + (h - iw) * 3 / 2;
    } else {
      w += 12;
    }
    if (popupMenu_ || wholeBtnDropDown_) w += dropDownWidth_ + 2;
  }
  SetBounds(left_, top_, w, height_);
}

// Each opening replaces the earlier copies with fresh copies of menuItem_'s direct items, so
// checks and enabling reflect its current state; their own sub-items are not copied.
void MX_custom_button::rebuildMenu() {
  TMenuItem* items = popupMenu_->Items;
  items->Clear();
  for (int i = 0; i < menuItem_->Count; ++i) {
    TMenuItem* from = menuItem_->Items[i];
    auto* to = new TMenuItem(popupMenu_);
    to->Caption = from->Caption.get();
    if (from->Action.get()) to->Action = from->Action.get();
    to->ShortCut = from->ShortCut.get();
    to->Checked = from->Checked.get();
    to->Default = from->Default.get();
    to->GroupIndex = from->GroupIndex.get();
    to->HelpContext = from->HelpContext.get();
    to->Enabled = from->Enabled.get();
    to->Hint = from->Hint.get();
    to->Tag = from->Tag.get();
    to->ImageIndex = from->ImageIndex.get();
    to->RadioItem = from->RadioItem.get();
    to->Visible = from->Visible.get();
    to->OnClick = from->OnClick;
    to->OnDrawItem = from->OnDrawItem;
    to->OnAdvancedDrawItem = from->OnAdvancedDrawItem;
    to->OnMeasureItem = from->OnMeasureItem;
    items->Add(to);
  }
}

// The drop-down area is the last dropDownWidth_ pixels along the button, or all of it with
// wholeBtnDropDown_; e.g. width 60 and strip 10: x = 52 leaves 8 and opens the menu, x = 40 leaves
// 20 and is an ordinary press.
void MX_custom_button::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  int e = vertical_ ? height_ : width_;
  int p = vertical_ ? y : x;
  if (b != mbLeft || !popupMenu_ || (e - p > dropDownWidth_ && !wholeBtnDropDown_)) {
    TSpeedButton::MouseDown(b, s, x, y);
    return;
  }
  // The menu opens below the button's left edge, in screen coordinates.
  TPoint place = ClientToScreen(TPoint(0, height_));
  TSpeedButton::MouseDown(b, s, x, y);
  if (menuItem_) rebuildMenu();
  if (parent_) SetCapture(parent_->Handle);
  // The hint is turned off while the menu is up and restored afterwards.
  bool hint = showHint_;
  showHint_ = false;
  popupMenu_->Popup(place.X, place.Y);
  // After the menu closes the button is shown up again, and the release is sent at a point outside
  // the control so it is not taken as a click.
  FState = bsUp;
  Repaint();
  TSpeedButton::MouseUp(mbLeft, TShiftState(), -100, -100);
  showHint_ = hint;
}

// dropDownHot_ records whether the pointer is over the strip; a repaint happens only when that
// flips.
void MX_custom_button::MouseMove(TShiftState s, int x, int y) {
  if (popupMenu_ && !wholeBtnDropDown_) {
    int e = vertical_ ? height_ : width_;
    int p = vertical_ ? y : x;
    bool hot = e - p <= dropDownWidth_;
    if (hot != dropDownHot_) {
      dropDownHot_ = hot;
      Repaint();
    }
  }
  TSpeedButton::MouseMove(s, x, y);
}

// --- MX_Button -------------------------------------------------------------------------------
MX_Button::MX_Button(TComponent* AOwner) : TPanel(AOwner), colors_(new MX_Colors) {
  colors_->onChange = [this](TObject*) { Invalidate(); };
}

MX_Button::~MX_Button() { delete colors_; }

void MX_Button::SetEnabled(bool v) {
  TPanel::SetEnabled(v);
  Invalidate();
}

// The free notification lets Notification clear the pointer if the list is freed.
void MX_Button::SetImageList(TCustomImageList* v) {
  imageList_ = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

void MX_Button::SetIconList(TCustomImageList* v) {
  iconList_ = v;
  if (v) v->FreeNotification(this);
  Invalidate();
}

void MX_Button::Notification(TComponent* c, TOperation op) {
  TPanel::Notification(c, op);
  if (op != opRemove) return;
  if (c == imageList_) imageList_ = nullptr;
  if (c == iconList_) iconList_ = nullptr;
}

// Checking behaves like a radio group: every other checked MX_Button with the same parent is
// cleared directly, without going through its own SetChecked.
void MX_Button::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  if (v && parent_)
    for (int i = 0; i < parent_->ControlCount; ++i)
      if (auto* b = dynamic_cast<MX_Button*>(parent_->Controls[i].get()); b && b != this && b->checked_) {
        b->checked_ = false;
        b->Invalidate();
      }
  Invalidate();
}

// 1 normal, 2 hover, 4 disabled, with disabled taking precedence over hover; checked adds 4,
// giving 5, 6 or 8.
int MX_Button::get_btn_state() const {
  int s = !GetEnabled() ? 4 : mouseInside_ ? 2 : 1;
  return checked_ ? s + 4 : s;
}

// Each Frame3D shrinks r, so the outer bevel, the border in color_ and the inner bevel nest
// inward. The gradient fills the client inset by 2 regardless of those widths. The image is drawn
// only when enabled, the icon 15 pixels in from the bottom-left, the check image at (10,10), and
// the caption in a band at the top one text-line high.
void MX_Button::Paint() {
  TCanvas* c = Canvas;
  TRect r = GetClientRect();
  TColor lo = colors_->BorderLo, hi = colors_->BorderHi;
  if (bevelOuter_ != bvNone)
    Frame3D(c, r, bevelOuter_ == bvLowered ? lo : hi, bevelOuter_ == bvLowered ? hi : lo, bevelWidth_);
  Frame3D(c, r, color_, color_, borderWidth_);
  if (bevelInner_ != bvNone)
    Frame3D(c, r, bevelInner_ == bvLowered ? lo : hi, bevelInner_ == bvLowered ? hi : lo, bevelWidth_);
  TRect r2 = GetClientRect();
  r2.Inflate(-2, -2);
  gradientFill(c->Handle, r2, colors_->GradientHi, colors_->GradientLo);
  if (imageList_ && GetEnabled() && imageIndex_ >= 0) {
    int ih = imageList_->Height;
    int y = imageAlign_ == at_TOP ? 0 : imageAlign_ == at_CENTER ? (height_ - ih) / 2 : height_ - ih - 5;
    imageList_->Draw(c, (width_ - imageList_->Width) / 2, y, imageIndex_, true);
  }
  if (iconList_ && iconIndex_ != -1) iconList_->Draw(c, 15, height_ - iconList_->Height - 15, iconIndex_, GetEnabled());
  if (type_ == bt_RADIO_BUTTON && iconList_ && checked_ && imageCheckIndex_ >= 0)
    iconList_->Draw(c, 10, 10, imageCheckIndex_, GetEnabled());
  UnicodeString text = GetTextValue();
  if (!text.IsEmpty()) {
    c->Font->Assign(font_);
    c->Brush->Style = bsClear;
    TRect band(r2.Left, r2.Top, r2.Right, r2.Top + c->TextHeight(u"Wy"));
    DrawTextW(c->Handle, text.c_str(), text.Length(), band.rect(), DT_SINGLELINE | DT_CENTER | DT_NOCLIP);
  }
}

// Pressing always leaves the button checked; one already checked just repaints.
void MX_Button::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TPanel::MouseDown(b, s, x, y);
  if (!checked_)
    SetChecked(true);
  else
    Invalidate();
}

void MX_Button::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TPanel::MouseUp(b, s, x, y);
  Invalidate();
}

// Mouse enter and leave are dropped at design time, so mouseInside_ stays false there.
void MX_Button::WndProc(TMessage& m) {
  bool designing = ComponentState.get().Contains(csDesigning);
  switch (m.Msg) {
    case CM_MOUSEENTER:
      if (!designing) {
        mouseInside_ = true;
        TPanel::WndProc(m);
      }
      return;
    case CM_MOUSELEAVE:
      if (!designing) {
        mouseInside_ = false;
        TPanel::WndProc(m);
      }
      return;
    case WM_ERASEBKGND:
      // The button paints itself into the erase DC unless a form is being sized; Result 1 tells
      // Windows the background is handled.
      if (!formSizing && m.WParam) Perform(WM_PAINT, m.WParam, 0);
      m.Result = 1;
      return;
    default:
      TPanel::WndProc(m);
  }
}

// --- published properties --------------------------------------------------------------------
namespace {
// Runs once during static initialisation so the enum names exist before the classes below are
// registered.
const bool kButtonEnums = [] {
  RegisterEnumType<MX_BUTTON_POS>(u"MX_BUTTON_POS", {u"BP_NONE", u"BP_LEFT", u"BP_CENTER", u"BP_RIGHT"});
  RegisterEnumType<BUTTON_TYPE>(u"BUTTON_TYPE", {u"bt_BUTTON", u"bt_RADIO_BUTTON"});
  RegisterEnumType<ALIGN_TYPE>(u"ALIGN_TYPE", {u"at_TOP", u"at_CENTER", u"at_BOTTOM"});
  return true;
}();

// A property equal to its Default is left out of a stored form and reads back as that default.
const TPublished<MX_custom_button, TSpeedButton> kCustomButton(u"MX_custom_button", {
    Published(u"ImageList", &MX_custom_button::GetImageList, &MX_custom_button::SetImageList),
    Published(u"ImageIndex", &MX_custom_button::GetImageIndex, &MX_custom_button::SetImageIndex).Default(-1),
    Published(u"MenuItem", &MX_custom_button::GetMenuItem, &MX_custom_button::SetMenuItem),
    Published(u"Separator", &MX_custom_button::GetSeparator, &MX_custom_button::SetSeparator).Default(false),
    Published(u"ShowCaption", &MX_custom_button::GetShowCaption, &MX_custom_button::SetShowCaption).Default(true),
    Published(u"Align", &TControl::GetAlign, &TControl::SetAlign).Default(alNone),
    Published(u"AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize).Default(false),
    Published(u"DropDownWidth", &MX_custom_button::GetDropDownWidth, &MX_custom_button::SetDropDownWidth).Default(10),
    Published(u"Position", &MX_custom_button::GetPosition, &MX_custom_button::SetPosition).Default(BP_NONE),
    Published(u"Vertical", &MX_custom_button::GetVertical, &MX_custom_button::SetVertical).Default(false),
    Published(u"DownWhenDisabled", &MX_custom_button::GetDownWhenDisabled, &MX_custom_button::SetDownWhenDisabled)
        .Default(true),
    Published(u"WholeBtnDropDown", &MX_custom_button::GetWholeBtnDropDown, &MX_custom_button::SetWholeBtnDropDown)
        .Default(false),
    Published(u"Selected", &MX_custom_button::GetSelected, &MX_custom_button::SetSelected).Default(false),
});

// ImageAlign's stored default is at_TOP while a new button starts at at_CENTER: a button set to
// at_TOP is left out of a form and reads back centred. Forms written so far rely on it.
// The caption font is the button's own and always stored.
const TPublished<MX_Button, TPanel> kButton(u"MX_Button", {
    Published(u"ImageIndex", &MX_Button::GetImageIndex, &MX_Button::SetImageIndex).Default(-1),
    Published(u"ImageCheckIndex", &MX_Button::GetImageCheckIndex, &MX_Button::SetImageCheckIndex).Default(-1),
    Published(u"IconIndex", &MX_Button::GetIconIndex, &MX_Button::SetIconIndex).Default(-1),
    Published(u"Enabled", &TControl::GetEnabled, &TControl::SetEnabled).Default(true),
    Published(u"ImageList", &MX_Button::GetImageList, &MX_Button::SetImageList),
    Published(u"IconList", &MX_Button::GetIconList, &MX_Button::SetIconList),
    Published(u"Checked", &MX_Button::GetChecked, &MX_Button::SetChecked).Default(false),
    Published(u"Type", &MX_Button::GetType, &MX_Button::SetType).Default(bt_BUTTON),
    Published(u"ImageAlign", &MX_Button::GetImageAlign, &MX_Button::SetImageAlign).Default(at_TOP),
    Published(u"Colors", &MX_Button::GetColors, &MX_Button::SetColors),
    Published(u"Font", &TControl::GetFont, &TControl::SetFont),
});
}  // namespace
