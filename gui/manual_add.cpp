#include "gui/manual_add.h"

#include <Controls.hpp>
#include <SysUtils.hpp>

#include "shell/helpers.h"
#include "shell/plugin_base.h"
#include "shell/viewer_functions.h"

namespace {

struct ColumnDef {
  const char* id;
  const char* caption;
  int width;
};
const ColumnDef kColumnDefs[TFormManualAdd::kColumns] = {
    {"None", nullptr, 15},
    {"ElementIFC", "column.ElementIFC", 120},
    {"ClassMoravel", "column.ClassMoravel", 120},
    {"KVTL", "column.KVTL", 80},
    {"UniclassCode", "column.UniclassCode", 110},
    {"UnitOfRef", "column.UnitOfRef", 90},
    {"Description", "column.Description", 250},
    {"CO2", "column.CO2", 120},
    {"H2O", "column.H2O", 120},
    {"Energy", "column.Energy", 120},
    {"Budget", "column.Budget", 80},
    {"UserDefinied1", "column.UserDefinied1", 120},
    {"UserDefinied2", "column.UserDefinied2", 120},
    {"UserDefinied3", "column.UserDefinied3", 120},
};
constexpr int kFixedRows = 1;
constexpr int kProgressThreshold = 2000;

TColor headerColor(int colId) {
  switch (colId) {
    case 1: case 2: return static_cast<TColor>(0x00A5FF);
    case 3: case 4: return static_cast<TColor>(0x808080);
    case 5: case 6: return static_cast<TColor>(0xFFFF00);
    case 7: case 8: case 9: return static_cast<TColor>(0x008000);
    case 10: return static_cast<TColor>(0x00FFFF);
    default: return kColorNotSet;
  }
}

}  // namespace

TFormManualAdd::TFormManualAdd(cpp::PluginBase* plugin, DataSheet* data, MoravelMap* map)
    : vcl_mx::Dialog(plugin, nullptr), dataSheet(data), elementData(map) {
  Name = u"FormManualAdd";
  Caption = u"text.ManualAttribution";
  ClientWidth = 700;
  ClientHeight = 361;
  Position = poScreenCenter;

  panelBottom = new TPanel(this);
  panelBottom->Parent = this;
  panelBottom->Align = alBottom;
  panelBottom->Height = 37;
  panelBottom->Tag = 2;
  panelButtons = new TPanel(this);
  panelButtons->Parent = panelBottom;
  panelButtons->Align = alRight;
  panelButtons->Width = 185;
  panelButtons->Tag = -1;
  buttonOk = new TButton(this);
  buttonOk->Parent = panelButtons;
  buttonOk->ModalResult = mrOk;
  buttonOk->SetBounds(8, 6, 80, 25);
  buttonCancel = new TButton(this);
  buttonCancel->Parent = panelButtons;
  buttonCancel->ModalResult = mrCancel;
  buttonCancel->Cancel = true;
  buttonCancel->SetBounds(96, 6, 80, 25);
  panelLine = new TPanel(this);
  panelLine->Parent = this;
  panelLine->Align = alBottom;
  panelLine->Height = 2;
  panelLine->BevelOuter = bvLowered;

  gridManualAdd = new MX_standard_grid(this);
  gridManualAdd->Name = u"gridManualAdd";
  gridManualAdd->Parent = this;
  gridManualAdd->Align = alClient;
  gridManualAdd->AlignColMinWidth = 170;
  gridManualAdd->OnDblClick = [this](TObject* s) { gridManualAddDblClick(s); };
  {
    TGridOptions o = gridManualAdd->GetOptions();
    o << goFixedVertLine << goFixedHorzLine << goVertLine << goHorzLine << goRangeSelect << goRowSelect;
    gridManualAdd->SetOptions(o);
  }
  gridManualAdd->OnSelectCell = [this](TObject*, int, int row, bool&) {
    TGridOptions o = gridManualAdd->GetOptions();
    if (!o.Contains(goRowSelect)) gridManualAdd->SetOptions(o << goRowSelect);
    gridManualAdd->Selection = TGridRect{0, row, gridManualAdd->ColCount - 1, row};
  };

  for (bool& v : columnVisible) v = true;
  buttonOk->Caption = translate(plugin, "text.OK");
  buttonCancel->Caption = translate(plugin, "text.Cancel");
  gridManualAdd->UpdateView();
}

TFormManualAdd::~TFormManualAdd() = default;

void TFormManualAdd::initGrid() {
  gridManualAdd->ColCount = kColumns;
  gridManualAdd->FixedCols = 1;
  for (int c = 0; c < kColumns; ++c) {
    captions[c] = kColumnDefs[c].caption ? translate(plugin, kColumnDefs[c].caption) : String();
    columnVisible[c] = true;
    gridManualAdd->ColWidths[c] = kColumnDefs[c].width;
  }
  rowCount = dataSheet ? static_cast<int>(dataSheet->rows.size()) : 0;
  gridManualAdd->RowCount = rowCount + kFixedRows;
  gridManualAdd->FixedRows = kFixedRows;
  setColumnTitles();
  for (int c = 0; c < kColumns; ++c)
    if (!columnVisible[c]) gridManualAdd->ColWidths[c] = -1;
  gridManualAdd->OnCellData = [this](TObject* s, GridCellData& cell) { gridManualAddCellData(s, cell); };
  gridManualAdd->UpdateView();
}

void TFormManualAdd::setColumnTitles() {
  const std::vector<String>& titles = dataSheet->columnTitles;
  for (int c = 1; c <= 10; ++c)
    if (static_cast<std::size_t>(c - 1) < titles.size()) captions[c] = titles[static_cast<std::size_t>(c - 1)];
  for (int k = 0; k < 3; ++k) {
    std::size_t t = 10 + static_cast<std::size_t>(k);
    if (t < titles.size() && !titles[t].IsEmpty()) {
      captions[11 + k] = titles[t];
      userColumnTitles[k] = titles[t];
    } else {
      columnVisible[11 + k] = false;
    }
  }
}

void TFormManualAdd::gridManualAddCellData(TObject*, GridCellData& cell) {
  const int c = cell.col, r = cell.row;
  cell.colId = c;
  if (r == 0) {
    cell.addFlags(gcfBold);
    cell.fontSize = 9;
    TColor back = headerColor(c);
    if (back != kColorNotSet) cell.backgroundColor = back;
    if (c >= 0 && c < kColumns) cell.text = captions[c];
    return;
  }
  if (r < kFixedRows) return;
  const int i = r - kFixedRows;
  if (i >= rowCount || static_cast<std::size_t>(i) >= dataSheet->rows.size()) {
    cell.backgroundColor = static_cast<TColor>(0xC0C0C0);
    cell.setMessageRow(translate(plugin, "text.NoData"));
    return;
  }
  const DataRow& row = dataSheet->rows[static_cast<std::size_t>(i)];
  auto user = [&](std::size_t k) {
    if (k < row.userTexts.size()) {
      cell.text = row.userTexts[k];
      if (!cell.text.IsEmpty()) cell.addTextFormat(DT_RIGHT);
    }
  };
  switch (c) {
    case 0: cell.cellType = 3; break;
    case 1: cell.text = row.elementClass; cell.addTextFormat(DT_CENTER); break;
    case 2: cell.text = row.moravelClass; cell.addTextFormat(DT_CENTER); break;
    case 3: cell.text = row.kvtl; break;
    case 4: cell.text = row.uniclass; break;
    case 5: cell.text = unitOfRefText(row.unitOfRef); break;
    case 6: cell.text = row.description; break;
    case 7: cell.text = FloatToStr(row.co2); cell.addTextFormat(DT_RIGHT); break;
    case 8: cell.text = FloatToStr(row.h2o); cell.addTextFormat(DT_RIGHT); break;
    case 9: cell.text = FloatToStr(row.energy); cell.addTextFormat(DT_RIGHT); break;
    case 10: cell.text = FloatToStr(row.budget); cell.addTextFormat(DT_RIGHT); break;
    case 11: user(0); break;
    case 12: user(1); break;
    case 13: user(2); break;
    default: break;
  }
}

const DataRow* TFormManualAdd::selectedRow() {
  int r = gridManualAdd->Row;
  if (r - kFixedRows < 0 || r - kFixedRows >= rowCount || static_cast<std::size_t>(r - kFixedRows) >= dataSheet->rows.size())
    return nullptr;
  return &dataSheet->rows[static_cast<std::size_t>(r - kFixedRows)];
}

void TFormManualAdd::gridManualAddDblClick(TObject*) { ModalResult = mrOk; }

bool TFormManualAdd::assignDataToObjects(const std::vector<viewer::ObjectId>& ids, bool overwrite) {
  initGrid();
  for (int k = 0; k < 3; ++k) elementData->titles[k] = userColumnTitles[k];
  // Nothing is written when the model the dialog was opened over went meanwhile.
  const unsigned model = plugin->modelGeneration;
  if (ShowModal() != mrOk || plugin->modelGeneration != model) return false;
  const DataRow* chosen = selectedRow();
  if (!chosen) return false;
  const DataRow row = *chosen;
  const int id = pluginId;
  const std::size_t n = ids.size();
  const bool bar = n > static_cast<std::size_t>(kProgressThreshold);
  String caption = plugin->getText("txt_assigning_data_to_objects");
  if (bar) viewer::show_progress_bar(id, true, 0, caption.c_str());
  if (n > 0) {
    const double step = 100.0 / static_cast<double>(n);
    double progress = 0.0;
    int last = 0;
    for (viewer::ObjectId object : ids) {
      if (!elementData->find(object) || overwrite) {
        elementData->assign(object, row);
        elementData->writeProperties(object);
      }
      int p = static_cast<int>(progress);
      if (p > last) {
        last = p;
        if (bar && !viewer::update_progress_bar(id, last, nullptr, 100, 0)) break;
      }
      progress += step;
    }
  }
  if (bar) viewer::show_progress_bar(id, false, 0, caption.c_str());
  viewer::need_save_lmf(id, true);
  return true;
}
