#include "common/controls/column_dialog.h"

#include <algorithm>

#include "common/controls/plan.h"

namespace MX {

std::function<bool(TColumnDialog&)> TColumnDialog::Runner;

TColumnDialog::TColumnDialog() : caption(u"Zarz\u0105dzanie kolumnami") {}

static String oneLine(String s) {
  for (int i = 1; i <= s.Length(); ++i)
    if (s[i] == u'\n') s[i] = u' ';
  return s;
}

void TColumnDialog::loadColumns(TColumns* columns) {
  columns_ = columns;
  items.clear();
  if (!columns) return;
  for (int i = 0; i < columns->Count; ++i) {
    TColumn* c = columns->column(i);
    items.push_back({c, oneLine(c->Caption), c->Visible ? 1 : 0});
  }
  if (!items.empty()) items[0].state += 2;
  select(0);
  clientHeight = 21 * static_cast<int>(items.size()) + 60;
}

void TColumnDialog::select(int index) {
  int n = static_cast<int>(items.size());
  selected = std::clamp(index, 0, std::max(0, n - 1));
  upEnabled = selected >= 2 && selected < n;
  downEnabled = selected >= 1 && selected + 1 < n;
}

bool TColumnDialog::execute() { return Runner && Runner(*this); }

void TColumnDialog::clickState(int index) {
  if (index < 0 || index >= static_cast<int>(items.size()) || items[index].state >= 2) return;
  int state = items[index].state ? 0 : 1;
  items[index].state = state;
  int linked = items[index].column->LinkedColumn;
  if (linked < 0) return;
  for (Item& it : items)
    if (it.column->ID == linked && it.state < 2) it.state = state;
}

void TColumnDialog::moveUp() {
  if (!upEnabled) return;
  std::swap(items[selected], items[selected - 1]);
  select(selected - 1);
}

void TColumnDialog::moveDown() {
  if (!downEnabled) return;
  std::swap(items[selected], items[selected + 1]);
  select(selected + 1);
}

void TColumnDialog::defaults() {
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.column->ID < b.column->ID; });
  for (Item& it : items) it.state = 1;
  if (!items.empty()) items[0].state += 2;
  for (Item& it : items) {
    // the width follows the caption and the mask again
    it.column->fixedWidth = 0;
    UnicodeString c = it.column->Caption;
    it.column->Caption = c + u" ";
    it.column->Caption = c;
  }
  select(selected);
}

void TColumnDialog::storeColumns() {
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].column->Index = static_cast<int>(i);
    items[i].column->Visible = (items[i].state & 1) != 0;
  }
}

}  // namespace MX
