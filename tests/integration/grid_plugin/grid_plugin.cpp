// A small plug-in of the 64-bit build that shows the grid form over a table of five building
// elements: "Show grid" opens it in a dialog; when the dialog closes, a message box tells the row
// checks, the sort column and the current row.
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "extras64/grid_form.h"
#include "shell/form_bases.h"
#include "shell/vcl_plugin_base.h"
#include "shell/viewer_functions.h"

namespace {

// One table row. day is a date serial given to TDateTime, done is read as a 0/1 flag, and color is
// compared with kGridFormColorSet as unsigned in report.
struct Element {
  String name;
  int count;
  int kind;
  int day;
  int done;
  std::int32_t color;
  bool checked;
};

const char16_t* const kKinds[] = {u"wall", u"slab", u"roof"};

class Elements : public GridFormSource {
 public:
  // Five rows whose counts (12, 3, 1, 7, 5) and colours give sort, bold and colour cases. Every
  // row starts unchecked.
  std::vector<Element> rows = {
      {u"Wall A", 12, 0, 45000, 1, static_cast<std::int32_t>(0xFF2040C0u), false},
      {u"Slab 1", 3, 1, 45010, 0, 0, false},
      {u"Roof", 1, 2, 45020, 1, static_cast<std::int32_t>(0xFF30A030u), false},
      {u"Wall B", 7, 0, 45030, 0, 0, false},
      {u"Slab 2", 5, 1, 45040, 0, static_cast<std::int32_t>(0xFF000000u), false},
  };
  // sortedBy stays -1 until sort is called. current is the row last reported through changed.
  int sortedBy = -1;
  bool up = true;
  int current = 0;

  unsigned columnCount() override { return 6; }
  void columnCaption(String& text, int column) override {
    static const char16_t* const captions[] = {u"Name", u"Count", u"Kind", u"Date", u"Done", u"Colour"};
    text = captions[column];
  }
  // Name gets the mask "Wall element", Date "0000-00-00" and every other column "000".
  void columnMask(String& text, int column) override { text = column == 0 ? u"Wall element" : column == 3 ? u"0000-00-00" : u"000"; }
  // The type is the column position plus one, so the six columns get types 1 to 6 in order.
  int columnType(int column) override { return column + 1; }
  bool columnAlign(int column) override { return column == 0; }
  // Only Name (0) and Count (1) can be sorted, and sort compares only those two fields.
  bool canSort(int column) override { return column <= 1; }
  void sort(int column, bool ascending) override {
    sortedBy = column;
    up = ascending;
    // Descending swaps the operands instead of negating less, so equal keys compare false both
    // ways. stable_sort then keeps their order, as the comparator must be a strict weak ordering.
    // Ascending by Count gives Roof, Slab 1, Slab 2, Wall B, Wall A.
    std::stable_sort(rows.begin(), rows.end(), [&](const Element& a, const Element& b) {
      const bool less = column == 0 ? a.name < b.name : a.count < b.count;
      const bool more = column == 0 ? b.name < a.name : b.count < a.count;
      return ascending ? less : more;
    });
  }
  unsigned rowCount() override { return static_cast<unsigned>(rows.size()); }
  void setChecked(int row, bool checked) override { rows[row].checked = checked; }
  bool isChecked(int row) override { return rows[row].checked; }
  // Only columns 0 to 3 get text here; Done and Colour are served through getValue. Name is bold
  // when the count is at least 10, which at the start is only "Wall A" (12).
  void cellText(int row, int column, GridFormCellText& cell) override {
    const Element& e = rows[row];
    if (column == 0) cell.text = e.name;
    if (column == 1) cell.text = IntToStr(e.count);
    if (column == 2) cell.text = kKinds[e.kind];
    if (column == 3) cell.text = DateToStr(TDateTime(e.day));
    cell.bold = column == 0 && e.count >= 10;
  }
  bool isEditable(int, int) override { return true; }
  // Only the Name column is stored as text. Numbers come through setValue and the kind through
  // setIndex.
  void setText(int row, int column, const String& text) override {
    if (column == 0) rows[row].name = text;
  }
  // Columns 1, 3, 4 and 5 are stored; any other column is ignored. getValue mirrors this and
  // returns 0 for Name and Kind.
  void setValue(int row, int column, std::int32_t value) override {
    if (column == 1) rows[row].count = value;
    if (column == 3) rows[row].day = value;
    if (column == 4) rows[row].done = value;
    if (column == 5) rows[row].color = value;
  }
  std::int32_t getValue(int row, int column) override {
    const Element& e = rows[row];
    return column == 1 ? e.count : column == 3 ? e.day : column == 4 ? e.done : column == 5 ? e.color : 0;
  }
  // Clamping keeps kind a valid index into kKinds for cellText: 5 becomes 2 ("roof") and -1
  // becomes 0 ("wall").
  void setIndex(int row, int, int index) override { rows[row].kind = std::clamp(index, 0, 2); }
  int getIndex(int row, int) override { return rows[row].kind; }
  // Only Kind has a drop-down list, filled with the three kKinds texts.
  bool hasList(int, int column) override { return column == 2; }
  void listItems(int, int, TStrings* items) override {
    for (const char16_t* k : kKinds) items->Add(k);
  }
  void changed(bool, int currentRow, bool) override { current = currentRow; }
  void doubleClick(TObject*) override {}

  // Untouched rows give "checks 00000, done 10100, sorted by none, current Wall A". A colour at or
  // above kGridFormColorSet is shown as its low 24 bits in six hex digits (0xFF2040C0 gives
  // 2040C0); a lower one shows "-".
  String report() const {
    String checks, done, colours;
    for (const Element& e : rows) {
      checks = checks + (e.checked ? u"1" : u"0");
      done = done + (e.done ? u"1" : u"0");
      colours = colours + (colours.IsEmpty() ? u"" : u" ") +
                (static_cast<std::uint32_t>(e.color) >= kGridFormColorSet ? IntToHex(e.color & 0xFFFFFF, 6) : String(u"-"));
    }
    String sort = sortedBy < 0 ? String(u"none") : String(sortedBy == 0 ? u"Name" : u"Count") + (up ? u" up" : u" down");
    // current is checked against the range, so any value outside the rows reports "-".
    String name = current >= 0 && current < static_cast<int>(rows.size()) ? rows[current].name : String(u"-");
    return u"checks " + checks + u", done " + done + u", sorted by " + sort + u", current " + name + u", colours " + colours;
  }
};

class GridDialog : public vcl_mx::Dialog {
 public:
  // checkFollowsSelection is set before Show and reload. The form is built without this dialog
  // among its arguments, so the destructor deletes it itself.
  GridDialog(cpp::PluginBase* plugin, Elements* source) : Dialog(plugin, nullptr) {
    Name = u"dlgGrid";
    Caption = u"text.GridCaption";
    BorderStyle = bsDialog;
    Position = poScreenCenter;
    ClientWidth = 451;
    ClientHeight = 200;
    form = Construct<vcl_mx::Tfrm_grid>(plugin, source);
    form->Parent = this;
    form->checkFollowsSelection = true;
    form->Show();
    form->reload();
    translateAll();
  }
  ~GridDialog() override { delete form; }
  vcl_mx::Tfrm_grid* form;
};

class GridPlugin : public vcl_mx::PluginBase {
 public:
  explicit GridPlugin(HINSTANCE instance) : PluginBase(instance, u"grid_plugin.so") {}
  viewer::PluginInfo* getPluginInfo(viewer::PluginInfo* info) override {
    if (info) {
      info->name = u"Grid";
      info->folder = pluginFolder.c_str();
    }
    return info;
  }
  void onPluginLoad(int id, std::uint8_t flag, HWND window) override {
    PluginBase::onPluginLoad(id, flag, window);
    int group = viewer::create_group(pluginId, 0, u"Grid");
    show = viewer::create_button(pluginId, group, clickCallback);
    viewer::set_button_text(pluginId, show, u"Show grid", u"");
  }
  // source is declared before the block so it outlives the dialog and form that point to it. The
  // block frees the dialog before report reads source.
  void onButtonClick(int button) override {
    if (button != show) return;
    Elements source;
    {
      std::unique_ptr<GridDialog, TObjectFree> d(Construct<GridDialog>(this, &source));
      d->ShowModal();
    }
    viewer::message_box(pluginId, u"Grid", source.report().c_str(), 64);
  }
  // Stays 0 until onPluginLoad creates the button.
  int show = 0;
};

}  // namespace

// The factory and caption that test_plugin_entry.h, included below, declares and uses.
cpp::PluginBase* makeTestPlugin(HINSTANCE instance) { return new GridPlugin(instance); }
const WCHAR* const testPluginCaption = u"Grid";

#include "tests/integration/test_plugin_entry.h"
