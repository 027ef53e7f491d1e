// A small plug-in on the form bases, for scenarios that drive its windows: "Ask name" opens a
// dialog (an edit, a check box, a grid, OK and Cancel) and reports what the user entered in a
// message box; "Warn" shows the common library's message dialog and reports its result code;
// "Columns" shows a grid whose header menu opens the column chooser and exports the grid into a
// file.
#include <Grids.hpp>
#include <StdCtrls.hpp>
#include <windows.h>

#include <memory>

#include "common/controls/grid_export.h"
#include "common/controls/message_dialog.h"
#include "common/controls/tree_grid.h"
#include "shell/form_bases.h"
#include "shell/vcl_plugin_base.h"
#include "shell/viewer_functions.h"

namespace {

// A modal dialog whose controls are public fields, so onButtonClick can read what the user entered
// after ShowModal returns and before the dialog is freed.
class NameDialog : public vcl_mx::Dialog {
 public:
  // The captions set here are keys of the form "text.X". translateAll is called last, once every
  // control and caption exists.
  explicit NameDialog(cpp::PluginBase* plugin) : Dialog(plugin, nullptr) {
    Name = u"dlgName";
    Caption = u"text.AskName";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    // Every control below gets fixed pixel bounds inside this 320 by 150 client area. For example,
    // Cancel ends at 225 + 75 = 300 across and 118 + 25 = 143 down.
    ClientWidth = 320;
    ClientHeight = 150;
    auto* label = place<TLabel>(12, 16, 70, 17);
    label->Caption = u"text.Name";
    edtName = place<TEdit>(90, 12, 210, 21);
    edtName->Name = u"edtName";
    edtName->TabStop = true;
    chkLoud = place<TCheckBox>(90, 40, 120, 17);
    chkLoud->Name = u"chkLoud";
    chkLoud->Caption = u"text.Loud";
    // The grid has no fixed rows or columns, one column and three rows of 15 px, so its Row lies
    // in 0..2 and is reported as "row N".
    grdColour = place<TStringGrid>(90, 62, 120, 50);
    grdColour->Name = u"grdColour";
    grdColour->FixedRows = 0;
    grdColour->FixedCols = 0;
    grdColour->ColCount = 1;
    grdColour->RowCount = 3;
    grdColour->DefaultRowHeight = 15;
    // csDropDownList lets the user only pick from the four units, so Text is always one of them.
    // ItemIndex 0 makes "piece" the starting text.
    cmbUnit = place<TComboBox>(220, 40, 80, 21);
    cmbUnit->Name = u"cmbUnit";
    cmbUnit->Style = csDropDownList;
    for (const char16_t* u : {u"piece", u"m", u"m2", u"m3"}) cmbUnit->Items.get()->Add(u);
    cmbUnit->ItemIndex = 0;
    // No ItemIndex is set for the list, so it stays below 0 until the user picks a kind, and
    // onButtonClick then reports "nothing".
    lstKind = place<TListBox>(220, 62, 80, 50);
    lstKind->Name = u"lstKind";
    for (const char16_t* k : {u"wall", u"slab", u"roof", u"door", u"window"}) lstKind->Items.get()->Add(k);
    // OK and Cancel set ModalResult, so a click ends ShowModal with mrOk or mrCancel. Default and
    // Cancel tie the Enter and Escape keys to them.
    auto* ok = place<TButton>(140, 118, 75, 25);
    ok->Name = u"btnOk";
    ok->Caption = u"text.OK";
    ok->ModalResult = mrOk;
    ok->Default = true;
    auto* cancel = place<TButton>(225, 118, 75, 25);
    cancel->Name = u"btnCancel";
    cancel->Caption = u"text.Cancel";
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
    translateAll();
  }
  TEdit* edtName;
  TCheckBox* chkLoud;
  TStringGrid* grdColour;
  TComboBox* cmbUnit;
  TListBox* lstKind;

 private:
  // Creates a control with the dialog as both owner and parent and places it at left, top, width
  // and height.
  template <class T>
  T* place(int l, int t, int w, int h) {
    T* c = new T(this);
    c->Parent = this;
    c->SetBounds(l, t, w, h);
    return c;
  }
};

// Settings handed to init_grid together with the five column entries below, one entry per column
// of the Columns grid.
const INIT_GRID kColumnsInit{5, 4, -1, 1, 1, "FormsColumns", 1, false};
const GRID_COLUMN kColumnsRows[] = {
    {"sel", u"", u"", 20, false},     {"name", u"text.Name", u"Concrete wall", 0, false},
    {"qty", u"text.Quantity", u"12345.6", 0, false}, {"unit", u"text.Unit", u"m3", 0, false},
    {"note", u"text.Note", u"Load-bearing", 0, false},
};

// A grid with its header button and menu, in the plug-in's theme; the menu's export asks for the
// file with the dialog's save dialog while it is open.
class ColumnsDialog : public vcl_mx::Dialog {
 public:
  // init_grid runs before OnCellData is hooked and UpdateView is called, so the first view already
  // draws through the handler.
  explicit ColumnsDialog(cpp::PluginBase* plugin) : Dialog(plugin, nullptr) {
    Name = u"dlgColumns";
    Caption = u"Columns";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    ClientWidth = 420;
    ClientHeight = 140;
    grid = new MX_tree_grid(this);
    grid->Name = u"grid";
    grid->Parent = this;
    grid->Align = alClient;
    grid->init_grid(&kColumnsInit, kColumnsRows, nullptr, false);
    // Rows above 0 get the text "columnId.row": column id 2 in row 3 shows "2.3". Row 0 keeps
    // whatever init_grid gave it.
    grid->OnCellData = [](TObject*, GridCellData& c) {
      if (c.row > 0) c.text = IntToStr(c.colId) + u"." + IntToStr(c.row);
    };
    grid->UpdateView();
    applyDesign();
    // SaveDialog is a static member shared by every MX_column_grid. This dialog installs one it
    // owns for as long as it is open.
    MX_column_grid::SaveDialog = new MX_save_dialog(this);
  }
  // The static pointer is reset on destruction so it no longer names the save dialog made for this
  // dialog.
  ~ColumnsDialog() override { MX_column_grid::SaveDialog = nullptr; }
  MX_tree_grid* grid;
};

// One group holds three buttons that all share clickCallback. onButtonClick tells them apart by
// the ids saved in onPluginLoad.
class FormsPlugin : public vcl_mx::PluginBase {
 public:
  explicit FormsPlugin(HINSTANCE instance) : PluginBase(instance, u"forms_plugin.so") {}
  // Fills the record only when the host passes one, and always returns the pointer it got. folder
  // points into pluginFolder's own buffer.
  viewer::PluginInfo* getPluginInfo(viewer::PluginInfo* info) override {
    if (info) {
      info->name = u"Forms";
      info->folder = pluginFolder.c_str();
    }
    return info;
  }
  // The base class is told first; then the group and buttons are created under pluginId.
  void onPluginLoad(int id, std::uint8_t flag, HWND window) override {
    PluginBase::onPluginLoad(id, flag, window);
    int group = viewer::create_group(pluginId, 0, u"Forms");
    ask = viewer::create_button(pluginId, group, clickCallback);
    viewer::set_button_text(pluginId, ask, u"Ask name", u"");
    warn = viewer::create_button(pluginId, group, clickCallback);
    viewer::set_button_text(pluginId, warn, u"Warn", u"");
    columns = viewer::create_button(pluginId, group, clickCallback);
    viewer::set_button_text(pluginId, columns, u"Columns", u"");
  }
  // Each branch builds a text, and the message box shows it with style 64. For a button that is
  // none of the three, the text stays empty and the box still appears.
  void onButtonClick(int button) override {
    String text;
    if (button == ask) {
      // The TObjectFree deleter frees the dialog when the branch ends, after its fields have been
      // read.
      std::unique_ptr<NameDialog, TObjectFree> d(Construct<NameDialog>(this));
      // Name "Ann", Loud checked, grid row 1, unit "m" and kind "roof" give "Hello Ann! row 1 in m
      // of roof".
      if (d->ShowModal() == mrOk)
        text = u"Hello " + d->edtName->Text.get() + (d->chkLoud->Checked ? u"!" : u"") + u" row " + IntToStr(d->grdColour->Row) + u" in " +
               d->cmbUnit->Text.get() + u" of " + (d->lstKind->ItemIndex >= 0 ? d->lstKind->Items.get()->Get(d->lstKind->ItemIndex) : String(u"nothing"));
      else
        text = u"cancelled";
    } else if (button == columns) {
      // After the dialog closes, each grid position adds its column id, with "-" when that column
      // is hidden. Ids 0, 1 and 2 with 2 hidden give "columns 0 1 2-".
      std::unique_ptr<ColumnsDialog, TObjectFree> d(Construct<ColumnsDialog>(this));
      d->ShowModal();
      for (int c = 0; c < d->grid->ColCount; ++c)
        text += (c ? u" " : u"") + IntToStr(d->grid->get_col_id(c)) + (d->grid->getColHidden(d->grid->get_col_id(c)) ? u"-" : u"");
      text = u"columns " + text;
    } else if (button == warn) {
      // The dialog's integer result is reported as it stands, as "result N".
      text = u"result " + IntToStr(showMessageDialog(u"Careful: the file is open elsewhere.", u"Forms", 0x31, u"", u"", nullptr));
    }
    viewer::message_box(pluginId, u"Forms", text.c_str(), 64);
  }
  // The ids stay 0 until onPluginLoad creates the buttons.
  int ask = 0, warn = 0, columns = 0;
};

}  // namespace

// The factory and caption that test_plugin_entry.h, included below, declares and uses.
cpp::PluginBase* makeTestPlugin(HINSTANCE instance) { return new FormsPlugin(instance); }
const WCHAR* const testPluginCaption = u"Forms";

#include "tests/integration/test_plugin_entry.h"
