/*
 * Draws and lays out group boxes. MX_GroupBox paints its own background, a two-tone double frame
 * and the caption's gap in it, and answers background erasing itself. The check and label groups
 * hold collections of items whose changes call back arrange(). arrange creates each item's child
 * controls on demand, copies the item's state into them and stacks the visible ones in rows, then
 * stores the height that CanAutoSize reports. Font changes reset the row height, resizing reruns
 * the layout, and an arranging_ flag stops re-entry.
 */
#include "common/controls/group_boxes.h"

#include <algorithm>

#include <TypInfo.hpp>

namespace {
// Measured on a 1x1 bitmap, so a height can be taken for a font without a window's canvas.
int textHeight(TFont* font, const UnicodeString& text) {
  TBitmap m;
  m.SetSize(1, 1);
  m.Canvas->Font->Assign(font);
  return m.Canvas->TextHeight(text);
}

void hline(TCanvas* c, int x1, int x2, int y, TColor color) {
  c->Pen->Color = color;
  c->MoveTo(x1, y);
  c->LineTo(x2, y);
}

void vline(TCanvas* c, int x, int y1, int y2, TColor color) {
  c->Pen->Color = color;
  c->MoveTo(x, y1);
  c->LineTo(x, y2);
}

// A one-pixel frame: `topLeft` above and left, `bottomRight` below and right.
void frame(TCanvas* c, const TRect& r, TColor topLeft, TColor bottomRight) {
  // LineTo leaves out its end point, so the top and left edges stop short of the far corners,
  // which the bottom-right colour fills. For r = (0,0,100,50) the top covers x 0..98 and the
  // bottom covers x 0..99 at y 49.
  hline(c, r.Left, r.Right - 1, r.Top, topLeft);
  vline(c, r.Left, r.Top, r.Bottom - 1, topLeft);
  hline(c, r.Left, r.Right, r.Bottom - 1, bottomRight);
  vline(c, r.Right - 1, r.Top, r.Bottom - 1, bottomRight);
}
}  // namespace

// --- MX_GroupBox -----------------------------------------------------------------------------
MX_GroupBox::MX_GroupBox(TComponent* AOwner) : TGroupBox(AOwner) {}

// Indices outside 0..1 and unchanged colours return early, so no repaint is asked for.
void MX_GroupBox::set_color(int index, TColor color) {
  if (index < 0 || index > 1 || colors_[index] == color) return;
  colors_[index] = color;
  Invalidate();
}

void MX_GroupBox::SetShowBorder(bool v) {
  if (showBorder_ == v) return;
  showBorder_ = v;
  Invalidate();
}

void MX_GroupBox::Paint() {
  TCanvas* c = Canvas;
  TRect r(0, 0, width_, height_);
  c->Brush->Style = bsSolid;
  c->Brush->Color = color_;
  c->FillRect(r);
  // With no border only the background is painted, and the caption is left out too.
  if (!showBorder_) return;
  c->Font->Assign(font_);
  int h = c->TextHeight(u"0");
  // The frame's top sits at half the text height minus one, so the caption line runs through it; h
  // = 16 puts it at y 7.
  TRect outer(0, h / 2 - 1, width_, height_);
  frame(c, outer, colors_[0], colors_[1]);
  TRect inner(outer.Left + 1, outer.Top + 1, outer.Right - 1, outer.Bottom - 1);
  // The inner frame swaps the two colours, giving the double line its raised or sunken look.
  frame(c, inner, colors_[1], colors_[0]);
  UnicodeString caption = GetText();
  if (!caption.IsEmpty()) {
    // The caption's box starts 8 px in. Its background is filled only as wide as the text, clipped
    // to the box, to break the frame there before the text is drawn with a clear brush.
    TRect t(8, 0, width_ - 8, h);
    int w = std::min(t.Width(), c->TextWidth(caption));
    c->Brush->Style = bsSolid;
    c->Brush->Color = color_;
    c->FillRect(TRect(t.Left, t.Top, t.Left + w, t.Bottom));
    c->Brush->Style = bsClear;
    // With DT_NOPREFIX an ampersand is drawn as itself, not as an accelerator mark.
    DrawTextW(c->Handle, caption.c_str(), caption.Length(), t.rect(), DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
  }
}

void MX_GroupBox::WndProc(TMessage& m) {
  // Erasing is reported as done because Paint fills the whole client area itself.
  if (m.Msg == WM_ERASEBKGND) {
    m.Result = 1;
    return;
  }
  TGroupBox::WndProc(m);
}

// --- MX_check_box ----------------------------------------------------------------------------
void MX_check_box::WndProc(TMessage& m) {
  // The box's text takes the font colour over a transparent background, and the null brush leaves
  // the parent's painting behind it.
  if (m.Msg == WM_CTLCOLORSTATIC) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(font_->Color)));
    SetBkMode(dc, TRANSPARENT);
    m.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    return;
  }
  TCheckBox::WndProc(m);
}

// --- check group -----------------------------------------------------------------------------
CheckBoxItem::~CheckBoxItem() { delete box_; }

// Each setter stores the value and passes it to the child box once arrange has made it.
void CheckBoxItem::SetCaption(UnicodeString v) {
  if (caption_ == v) return;
  caption_ = v;
  if (box_) box_->Caption = v;
}

void CheckBoxItem::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  if (box_) box_->Checked = v;
}

void CheckBoxItem::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  if (box_) box_->Enabled = v;
}

// Only visibility calls Changed, since it alone alters the layout.
void CheckBoxItem::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  if (box_) box_->Visible = v;
  Changed(false);
}

// Copies only the stored state, not the child box; Changed then lets the group rebuild the box
// from it.
void CheckBoxItem::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<CheckBoxItem*>(Source)) {
    caption_ = s->caption_;
    checked_ = s->checked_;
    enabled_ = s->enabled_;
    visible_ = s->visible_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

CheckBoxCollection::CheckBoxCollection(MX_check_group* g) : TCollection(ItemClass<CheckBoxItem>()), group(g) {}

// Any item change rearranges the whole group. group is null while the group is being destroyed, so
// items removed then trigger no layout.
void CheckBoxCollection::Update(TCollectionItem*) {
  if (group) group->arrange();
}

MX_check_group::MX_check_group(TComponent* AOwner)
    : MX_GroupBox(AOwner), checkBoxes_(new CheckBoxCollection(this)) {
  // The group takes no dropped child controls; its boxes come only from arrange.
  controlStyle_ >> csAcceptsControls;
}

MX_check_group::~MX_check_group() {
  // Cleared first, so deleting the items does not call arrange on a group being destroyed.
  checkBoxes_->group = nullptr;
  delete checkBoxes_;
}

void MX_check_group::SetColumnCount(int v) {
  // Fewer than one column is raised to one.
  v = std::max(1, v);
  if (checkBoxes_->columnCount == v) return;
  checkBoxes_->columnCount = v;
  arrange();
}

void MX_check_group::boxClicked(CheckBoxItem* item) {
  if (!item->box_) return;
  // Brings the item's state in step with the click before the handler sees it.
  item->checked_ = item->box_->Checked;
  if (OnCheckBoxClick) OnCheckBoxClick(this, item);
}

void MX_check_group::arrange() {
  // Setting bounds can fire Resize and call back here; the flag stops that.
  if (arranging_) return;
  arranging_ = true;
  CheckBoxCollection* col = checkBoxes_;
  col->visibleCount = 0;
  for (int i = 0; i < col->Count; ++i)
    if (col->item(i) && col->item(i)->visible_) ++col->visibleCount;
  int columns = std::max(1, col->columnCount);
  // Rows per column are rounded up. For example, 5 visible boxes in 2 columns give 3 rows, filled
  // column by column: k 0..2 in column 0 and k 3..4 in column 1.
  col->rowCount = (col->visibleCount + columns - 1) / columns;
  int rh = rowHeight_;
  int cw = width_ / columns;
  int k = 0;
  for (int i = 0; i < col->Count; ++i) {
    CheckBoxItem* item = col->item(i);
    if (!item) continue;
    // Boxes are made lazily and owned by their item, which deletes them. Hidden items still get a
    // box so that showing them later needs no new one.
    if (!item->box_) item->box_ = new TCheckBox(nullptr);
    TCheckBox* b = item->box_;
    b->Caption = item->caption_;
    b->Visible = item->visible_;
    b->Checked = item->checked_;
    b->Enabled = item->enabled_;
    b->Parent = this;
    b->OnClick = [this, item](TObject*) { boxClicked(item); };
    if (!item->visible_) continue;
    int column = col->rowCount ? k / col->rowCount : 0, row = col->rowCount ? k % col->rowCount : 0;
    // x advances by cw - 12 per column from 12. A width of 300 with 2 columns gives cw 150 and
    // columns at x 12 and 150, each 138 wide.
    b->SetBounds(12 + column * (cw - 12), 8 + rh / 2 + row * rh, cw - 12, rh);
    ++k;
  }
  // Rows plus half a row and 20 px of margins: 3 rows of 20 px need 90 px. AdjustSize then asks
  // CanAutoSize for this height.
  col->neededHeight = rh * col->rowCount + rh / 2 + 20;
  arranging_ = false;
  AdjustSize();
}

// Keeps the current width and asks for the height arrange last computed.
bool MX_check_group::CanAutoSize(int& NewWidth, int& NewHeight) {
  NewWidth = width_;
  NewHeight = checkBoxes_->neededHeight;
  return true;
}

void MX_check_group::Resize() {
  MX_GroupBox::Resize();
  if (!arranging_) arrange();
}

// The row height follows the font, as the text height of "Wy" plus 7. The layout is redone only
// when that height changes.
void MX_check_group::Dispatch(TMessage& m) {
  MX_GroupBox::Dispatch(m);
  if (m.Msg == CM_FONTCHANGED) {
    int h = textHeight(font_, u"Wy") + 7;
    if (h != rowHeight_) {
      rowHeight_ = h;
      arrange();
    }
  }
}

// --- label group -----------------------------------------------------------------------------
LabelItem::~LabelItem() {
  // The item owns both labels that arrange made for it.
  delete title_label_;
  delete value_label_;
}

// Title and text changes also rearrange, since the title width sets where the value column starts.
void LabelItem::SetTitle(UnicodeString v) {
  if (title_ == v) return;
  title_ = v;
  if (title_label_) title_label_->Caption = v;
  Changed(false);
}

void LabelItem::SetText(UnicodeString v) {
  if (text_ == v) return;
  text_ = v;
  if (value_label_) value_label_->Caption = v;
  Changed(false);
}

void LabelItem::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  if (title_label_) title_label_->Visible = v;
  if (value_label_) value_label_->Visible = v;
  Changed(false);
}

void LabelItem::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<LabelItem*>(Source)) {
    title_ = s->title_;
    text_ = s->text_;
    visible_ = s->visible_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(Source);
}

LabelCollection::LabelCollection(MX_label_group* g) : TCollection(ItemClass<LabelItem>()), group(g) {}

void LabelCollection::Update(TCollectionItem*) {
  if (group) group->arrange();
}

MX_label_group::MX_label_group(TComponent* AOwner) : MX_GroupBox(AOwner), labels_(new LabelCollection(this)) {
  controlStyle_ >> csAcceptsControls;
}

MX_label_group::~MX_label_group() {
  labels_->group = nullptr;
  delete labels_;
}

void MX_label_group::SetMaxTitleWidth(int v) {
  if (maxTitleWidth_ == v) return;
  maxTitleWidth_ = v;
  arrange();
}

void MX_label_group::arrange() {
  if (arranging_) return;
  arranging_ = true;
  LabelCollection* col = labels_;
  col->visibleCount = 0;
  for (int i = 0; i < col->Count; ++i)
    if (col->item(i) && col->item(i)->visible_) ++col->visibleCount;
  // Titles are measured in bold on a scratch bitmap, matching how the title labels are shown.
  TBitmap m;
  m.SetSize(1, 1);
  m.Canvas->Font->Assign(font_);
  m.Canvas->Font->Style = TFontStyles{fsBold};
  int widest = 0;
  for (int i = 0; i < col->Count; ++i) {
    LabelItem* item = col->item(i);
    if (!item) continue;
    // Each pass reapplies the group's font to both labels, then adds bold for the title.
    auto make = [this](TLabel*& l, bool bold) {
      if (!l) l = new TLabel(nullptr);
      l->AutoSize = false;
      l->ParentColor = false;
      l->Transparent = false;
      l->ParentFont = false;
      l->Font = font_;
      if (bold) l->Font->Style = TFontStyles{fsBold};
      l->Color = bold ? clRed : clBlue;
      l->Parent = this;
    };
    make(item->title_label_, true);
    make(item->value_label_, false);
    item->title_label_->Caption = item->title_;
    item->value_label_->Caption = item->text_;
    item->title_label_->Visible = item->visible_;
    item->value_label_->Visible = item->visible_;
    if (item->visible_) widest = std::max(widest, m.Canvas->TextWidth(item->title_));
  }
  // The title column is the widest visible title plus 2, capped at MaxTitleWidth, or 0 when
  // nothing is visible. Titles 70 and 150 wide with a cap of 120 give 120.
  col->titleWidth = col->visibleCount ? std::min(maxTitleWidth_, widest + 2) : 0;
  int rh = rowHeight_, k = 0;
  for (int i = 0; i < col->Count; ++i) {
    LabelItem* item = col->item(i);
    if (!item || !item->visible_) continue;
    int top = 8 + rh / 2 + k * rh;
    item->title_label_->SetBounds(12, top, col->titleWidth, rh);
    // Values start 12 px after the title column and stop 12 px before the right edge: width 300
    // and titleWidth 120 give x 144 and width 144.
    item->value_label_->SetBounds(col->titleWidth + 24, top, width_ - col->titleWidth - 36, rh);
    ++k;
  }
  // One row per visible label, plus half a row and 20 px of margins.
  col->neededHeight = rh * col->visibleCount + rh / 2 + 20;
  arranging_ = false;
  AdjustSize();
}

bool MX_label_group::CanAutoSize(int& NewWidth, int& NewHeight) {
  NewWidth = width_;
  NewHeight = labels_->neededHeight;
  return true;
}

void MX_label_group::Resize() {
  MX_GroupBox::Resize();
  if (!arranging_) arrange();
}

// Every font change rearranges here, with a row height of the text height plus 4.
void MX_label_group::Dispatch(TMessage& m) {
  MX_GroupBox::Dispatch(m);
  if (m.Msg == CM_FONTCHANGED) {
    rowHeight_ = textHeight(font_, u"Wy") + 4;
    arrange();
  }
}

// --- published properties --------------------------------------------------------------------
namespace {
// Property names and defaults as the streaming system sees them.
const TPublished<MX_GroupBox, TGroupBox> kGroupBox(u"MX_GroupBox", {
    Published(u"ColorBorderLo", &MX_GroupBox::GetColorBorderLo, &MX_GroupBox::SetColorBorderLo).Default(clBtnShadow),
    Published(u"ColorBorderHi", &MX_GroupBox::GetColorBorderHi, &MX_GroupBox::SetColorBorderHi).Default(clBtnHighlight),
    Published(u"ShowBorder", &MX_GroupBox::GetShowBorder, &MX_GroupBox::SetShowBorder).Default(true),
});

const TPublished<CheckBoxItem, TCollectionItem> kCheckBoxItem(u"CheckBoxItem", {
    Published(u"Caption", &CheckBoxItem::GetCaption, &CheckBoxItem::SetCaption),
    Published(u"Checked", &CheckBoxItem::GetChecked, &CheckBoxItem::SetChecked).Default(false),
    Published(u"Enabled", &CheckBoxItem::GetEnabled, &CheckBoxItem::SetEnabled).Default(true),
    Published(u"Visible", &CheckBoxItem::GetVisible, &CheckBoxItem::SetVisible).Default(true),
});

const TPublished<MX_check_group, MX_GroupBox> kCheckGroup(u"MX_check_group", {
    Published(u"CheckBoxes", &MX_check_group::GetCheckBoxes, &MX_check_group::SetCheckBoxes),
    Published(u"ColumnCount", &MX_check_group::GetColumnCount, &MX_check_group::SetColumnCount).Default(1),
});

const TPublished<LabelItem, TCollectionItem> kLabelItem(u"LabelItem", {
    Published(u"Title", &LabelItem::GetTitle, &LabelItem::SetTitle),
    Published(u"Text", &LabelItem::GetText, &LabelItem::SetText),
    Published(u"Visible", &LabelItem::GetVisible, &LabelItem::SetVisible).Default(true),
});

const TPublished<MX_label_group, MX_GroupBox> kLabelGroup(u"MX_label_group", {
    Published(u"Labels", &MX_label_group::GetLabels, &MX_label_group::SetLabels),
    Published(u"MaxTitleWidth", &MX_label_group::GetMaxTitleWidth, &MX_label_group::SetMaxTitleWidth).Default(120),
});
}  // namespace
