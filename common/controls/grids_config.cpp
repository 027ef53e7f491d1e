/*
 * Registers the stored properties of column entries, grid entries and the grids store, and builds
 * a two-level collection: the store owns a collection of grid entries, and each entry owns a
 * collection of column entries. Both collections are freed in the destructors.
 */
#include "common/controls/grids_config.h"

#include <TypInfo.hpp>

namespace config {

static const TPublished<Column, TCollectionItem> kColumn(u"Column", {
    Published(u"Id", &Column::Id),
    Published(u"Width", &Column::Width).NoDefaultValue(),
    Published(u"Hidden", &Column::Hidden).Default(false),
});

static const TPublished<Grid, TCollectionItem> kGrid(u"Grid", {
    Published(u"Name", &Grid::Name),
    Published(u"Columns", &Grid::GetColumns),
    Published(u"AlignCol", &Grid::AlignCol).Default(true),
    Published(u"AlignColFixed", &Grid::AlignColFixed).Default(false),
    Published(u"OneLineList", &Grid::OneLineList).Default(false),
});

static const TPublished<GridsConfig, MX_config> kGridsConfig(u"GridsConfig", {
    Published(u"Grids", &GridsConfig::GetGrids),
});

Grid::Grid(TCollection* c) : TCollectionItem(c), columns(new TCollection(ItemClass<Column>())) {}
Grid::~Grid() { delete columns; }

GridsConfig::GridsConfig(const WCHAR* fileName) : MX_config(fileName), grids(new TCollection(ItemClass<Grid>())) {}
GridsConfig::~GridsConfig() { delete grids; }

// A linear scan in collection order. With duplicate names the first entry wins, and an empty store
// gives null.
Grid* GridsConfig::find(const String& name) const {
  for (int i = 0; i < grids->Count; ++i) {
    auto* g = static_cast<Grid*>(grids->GetItem(i));
    if (g->Name == name) return g;
  }
  return nullptr;
}

// There is no check for an existing entry, so calling find first is what keeps names unique.
Grid* GridsConfig::add(const String& name) {
  auto* g = static_cast<Grid*>(grids->Add());
  g->Name = name;
  return g;
}

}  // namespace config
