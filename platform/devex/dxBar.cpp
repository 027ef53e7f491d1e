/*
 * Setters for bar item and bar captions ignore unchanged values and log each change under the
 * owner's name. Item caption and hint changes also count as updates.
 */
#include "dxBar.hpp"

#include "dxsim.h"

void TdxBarItem::SetCaption(UnicodeString v) {
  if (caption_ == v) return;
  caption_ = v;
  ++updates_;
  dxsim::logLine(dxOwnerName(this) + ".Caption := " + v.toUtf8());
}

void TdxBarItem::SetHint(UnicodeString v) {
  if (hint_ == v) return;
  hint_ = v;
  ++updates_;
  dxsim::logLine(dxOwnerName(this) + ".Hint := " + v.toUtf8());
}

void TdxBarItem::Click() {
  // A disabled item ignores Click.
  if (enabled_ && OnClick) OnClick(this);
}

void TdxBar::SetCaption(UnicodeString v) {
  if (caption_ == v) return;
  caption_ = v;
  auto* bars = dynamic_cast<TdxBars*>(GetCollection());
  // A bar outside a TdxBars collection, or with no manager, logs as "(none)", for example
  // "(none).Bars[0].Caption := File".
  dxsim::logLine(dxOwnerName(bars ? bars->Manager() : nullptr) + ".Bars[" + std::to_string(GetIndex()) +
                 "].Caption := " + v.toUtf8());
}

TdxBars::TdxBars(TdxBarManager* manager) : TCollection(ItemClass<TdxBar>()), manager_(manager) {}

TdxBarManager::TdxBarManager(TComponent* AOwner)
    : TComponent(AOwner), lookAndFeel_(new TcxLookAndFeel(this)), bars_(new TdxBars(this)) {}

TdxBarManager::~TdxBarManager() {
  delete bars_;
  delete lookAndFeel_;
}
