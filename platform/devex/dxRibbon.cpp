/*
 * Tab, context and application-button text setters repaint their ribbon only when the value
 * changes. Tabs and contexts reach the ribbon through their collection, while the button holds it
 * directly. The ribbon owns its two collections, the button and the colour scheme, and deletes all
 * four in its destructor. Paint fills the client area, then lays the faces out left to right.
 */
#include "dxRibbon.hpp"

#include "cxLookAndFeels.hpp"
#include "dxsim.h"

namespace {
template <class Item>
TdxRibbon* ribbonOf(Item* item) {
  // Returns null when the item has no collection or its collection is not a ribbon collection of
  // this item type; the setters then skip the repaint.
  auto* c = dynamic_cast<TdxRibbonCollection<Item>*>(item->GetCollection());
  return c ? c->Ribbon() : nullptr;
}
}  // namespace

void TdxRibbonTab::SetCaption(UnicodeString v) {
  if (caption_ == v) return;
  caption_ = v;
  if (TdxRibbon* r = ribbonOf(this)) r->Invalidate();
}

void TdxRibbonContext::SetCaption(UnicodeString v) {
  if (caption_ == v) return;
  caption_ = v;
  if (TdxRibbon* r = ribbonOf(this)) r->Invalidate();
}

void TdxRibbonApplicationButton::SetText(UnicodeString v) {
  if (text_ == v) return;
  text_ = v;
  if (ribbon_) ribbon_->Invalidate();
}

TdxRibbon::TdxRibbon(TComponent* AOwner)
    : TCustomControl(AOwner),
      tabs_(new TdxRibbonCollection<TdxRibbonTab>(this)),
      contexts_(new TdxRibbonCollection<TdxRibbonContext>(this)),
      appButton_(new TdxRibbonApplicationButton(this)) {
  Align = alTop;
  SetBounds(0, 0, 400, 120);
}

TdxRibbon::~TdxRibbon() {
  delete scheme_;
  delete appButton_;
  delete contexts_;
  delete tabs_;
}

void TdxRibbon::SetColorScheme(TdxCustomRibbonSkin* v) {
  // Returning on the same object matters: otherwise the held skin would be deleted and then stored
  // again.
  if (scheme_ == v) return;
  delete scheme_;
  scheme_ = v;
  dxsim::logLine(dxOwnerName(this) + ".ColorScheme := " + (v ? v->GetName().toUtf8() : std::string("(none)")));
  Invalidate();
}

void TdxRibbon::Paint() {
  TCanvas* cv = Canvas;
  TRect all = ClientRect;
  cv->Brush->Style = bsSolid;
  cv->Brush->Color = clBtnFace;
  cv->FillRect(all);
  // The tab row: the application button, then the tabs; the skin paints each face.
  int x = 2;
  auto paintFace = [&](const UnicodeString& text, bool active) {
    // The face is the text width plus 8 pixels on each side, matching TextOut at r.Left + 8, and
    // faces are 2 pixels apart. For example, an application button with 40-pixel text spans 2 to
    // 58, and the next face starts at 60.
    int w = cv->TextWidth(text) + 16;
    TRect r(x, 2, x + w, 24);
    if (scheme_) scheme_->DrawSmallButton(cv->Handle, r, active ? 7 : 0);
    cv->Brush->Style = bsClear;
    cv->TextOut(r.Left + 8, r.Top + 4, text);
    cv->Brush->Style = bsSolid;
    x += w + 2;
  };
  paintFace(appButton_->Text, false);
  // The first tab is drawn with state 7, the skin's checked state, and all other faces with state
  // 0.
  for (int i = 0; i < tabs_->Count; ++i) paintFace(tabs_->GetItem(i)->Caption, i == 0);
}
