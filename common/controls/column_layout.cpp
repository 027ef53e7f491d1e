// The column grid's layouts: the store of layouts by grid Id.
#include <algorithm>
#include <string>

#include "common/controls/column_grid.h"
#include "common/controls/grids_config.h"

// --- the layout store ------------------------------------------------------------------------
void MX_column_grid::ReadColumnsFromConfig() {
  if (!initialized_ || Id.IsEmpty() || !GridsConfig) return;
  if (config::Grid* e = GridsConfig->find(Id)) SetColumnsFromGridData(e);
}

void MX_column_grid::WriteColumnsToConfig() {
  if (!initialized_ || Id.IsEmpty() || !GridsConfig || storingLayout_) return;
  storingLayout_ = true;
  config::Grid* e = GridsConfig->find(Id);
  if (!e) e = GridsConfig->add(Id);
  SetColumnsToGridData(e);
  storingLayout_ = false;
}

void MX_column_grid::SetColumnsToGridData(config::Grid* e) {
  e->AlignCol = getAlignColId() == init_.alignColId;
  e->AlignColFixed = getAlignColFixed();
  e->OneLineList = getOneLineList();
  e->columns->Clear();
  for (int g = 0; g < GetColCount(); ++g) {
    int id = get_col_id(g);
    MX_column* c = columns_->item(id);
    auto* col = static_cast<config::Column*>(e->columns->Add());
    col->Id = c ? c->Id : AnsiString(std::to_string(id).c_str());
    col->Width = rememberedWidth(id);
    col->Hidden = getColHidden(id);
  }
}

int MX_column_grid::getColumnIdFromString(const AnsiString& text) const {
  for (int i = 0; i < columns_->Count; ++i)
    if (columns_->item(i)->Id == text) return i;
  return -1;
}

void MX_column_grid::addMissingColumns(config::Grid* e) {
  for (int id = 0; id < columns_->Count; ++id) {
    MX_column* c = columns_->item(id);
    bool present = false;
    for (int k = 0; k < e->columnCount() && !present; ++k) present = e->column(k)->Id == c->Id;
    if (present) continue;
    int at = std::min(id, e->columnCount());
    auto* col = static_cast<config::Column*>(e->columns->Insert(at));
    col->Id = c->Id;
    col->Width = c->Width;
    col->Hidden = c->Hidden;
  }
}

// A stored layout is read leniently: columns it names that no longer exist are dropped from the
// entry, columns it lacks keep their place, and each id is used at most once, so the grid keeps
// every one of its columns whatever the entry holds. A width that is not a width (0 or less, as
// a width stored as text reads, or past 10000) gives the column its described width. The
// selection column (id 0, where the header menu's button sits) stays first and shown, as the
// chooser keeps it.
void MX_column_grid::SetColumnsFromGridData(config::Grid* e) {
  bool valid = isValidData();
  DontUpdateView();
  std::vector<TWinControl*> eds;
  saveColEditors(eds);
  AlignColNumber = -1;
  if (e->columnCount() != columns_->Count) addMissingColumns(e);
  int n = GetColCount();
  std::vector<int> order;
  std::vector<bool> used(n, false);
  for (int k = 0; k < e->columnCount();) {
    int id = getColumnIdFromString(e->column(k)->Id);
    if (id < 0 || id >= n || used[id]) {
      e->columns->Delete(k);
      continue;
    }
    used[id] = true;
    order.push_back(id);
    ++k;
  }
  for (int id = 0; id < n; ++id)
    if (!used[id]) order.push_back(id);
  auto selection = std::find(order.begin(), order.end(), 0);
  std::rotate(order.begin(), selection, selection + 1);
  for (int g = 0; g < n; ++g) {
    ids_[g] = order[g];
    cols_[order[g]] = g;
  }
  AnsiString alignText(std::to_string(init_.alignColId).c_str());
  for (int k = 0; k < e->columnCount(); ++k) {
    config::Column* col = e->column(k);
    int id = getColumnIdFromString(col->Id);
    if (e->AlignCol && col->Id == alignText) continue;
    int w = col->Width;
    if (w <= 0 || w > 10000) w = columns_->item(id)->Width;
    set_width(id, w);
    setColHidden(id, id != 0 && col->Hidden);
  }
  for (int id = 0; id < n; ++id)
    if (!used[id]) TStringGrid::SetColWidth(cols_[id], columns_->item(id)->Hidden ? -1 : rememberedWidth(id));
  setAlignColId(e->AlignCol ? init_.alignColId : -1);
  setOneLineList(e->OneLineList);
  applyFixedCols();
  restoreColEditors(eds);
  if (valid) UpdateView();
}
