// The grid form over a recording data source: columns shown from the source, row checks by
// clicks (plain, Shift, Ctrl, the header check box with either button), header sorting, cell data
// by column type, editors per type, the colour dialog, and the check following the keyboard.
#include <gtest/gtest.h>

#include <Forms.hpp>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>

#include <string>
#include <vector>

#include "extras64/grid_form.h"

namespace {

// Each field backs one source column: name 0, count 1, kind 2, day 3, flag 4, color 5. The checked
// field is the row's check mark.
struct Row {
  std::string name;
  int count;
  int kind;  // index into the list
  int day;
  int flag;
  std::int32_t color;
  bool checked = false;
};

// Columns: name (text with a list on row 0), count (integer), kind (list), day (date), flag
// (check box), colour, then more text columns up to columnTotal.
class Source : public GridFormSource {
 public:
  std::vector<Row> rows;
  unsigned columnTotal = 6;
  // Every write and notification is logged as text, and the tests compare these strings literally.
  std::vector<std::string> calls;
  bool sortable = true;

  unsigned columnCount() override { return columnTotal; }
  void columnCaption(String& text, int column) override { text = String((u"Col" + std::u16string(1, u'A' + column)).c_str()); }
  void columnMask(String& text, int column) override { text = column == 0 ? u"WWWWWWWWWW" : u"00"; }
  // Columns 0 to 5 get types 1 to 6, and any column after them gets type 1.
  int columnType(int column) override { return column < 6 ? column + 1 : 1; }
  bool columnAlign(int column) override { return column == 0; }
  // Column 4, the flag column, is never sortable. Clearing sortable turns sorting off for all
  // columns.
  bool canSort(int column) override { return sortable && column != 4; }
  void sort(int column, bool up) override { calls.push_back("sort " + std::to_string(column) + (up ? " up" : " down")); }
  unsigned rowCount() override { return static_cast<unsigned>(rows.size()); }
  void setChecked(int row, bool checked) override { rows.at(row).checked = checked; }
  bool isChecked(int row) override { return rows.at(row).checked; }
  void cellText(int row, int column, GridFormCellText& cell) override {
    const Row& r = rows.at(row);
    if (column == 0) {
      cell.text = String(r.name.c_str());
      // Row 1 is bold, and row 2 is italic with text colour 0x0000FF.
      cell.bold = row == 1;
      cell.italic = row == 2;
      if (row == 2) cell.textColor = 0x0000FF;
    } else if (column == 1) {
      cell.text = IntToStr(r.count);
    } else {
      cell.text = u"x";
    }
  }
  // Row 2 is read-only, which is grid row 3 in the cell and editor tests.
  bool isEditable(int row, int) override { return row != 2; }
  void setText(int row, int column, const String& text) override {
    calls.push_back("setText " + std::to_string(row) + "," + std::to_string(column) + " " + text.toUtf8());
  }
  void setValue(int row, int column, std::int32_t value) override {
    if (column == 5) rows.at(row).color = value;
    if (column == 4) rows.at(row).flag = value;
    calls.push_back("setValue " + std::to_string(row) + "," + std::to_string(column) + " " + std::to_string(value));
  }
  std::int32_t getValue(int row, int column) override {
    const Row& r = rows.at(row);
    // The value is chosen by column: 3 gives day, 4 gives flag, 5 gives color, and any other
    // column gives count.
    return column == 3 ? r.day : column == 4 ? r.flag : column == 5 ? r.color : r.count;
  }
  void setIndex(int row, int column, int index) override {
    rows.at(row).kind = index;
    calls.push_back("setIndex " + std::to_string(row) + "," + std::to_string(column) + " " + std::to_string(index));
  }
  int getIndex(int row, int) override { return rows.at(row).kind; }
  // Column 2 always has a list, and column 0 has one only on row 0.
  bool hasList(int row, int column) override { return column == 2 || (column == 0 && row == 0); }
  void listItems(int, int, TStrings* items) override {
    for (const char16_t* k : {u"wall", u"slab", u"roof"}) items->Add(k);
  }
  void changed(bool anyChecked, int currentRow, bool checkMoved) override {
    // The logged format is "changed <0|1> <row>", with " moved" appended when the check followed
    // the selection.
    calls.push_back(std::string("changed ") + (anyChecked ? "1 " : "0 ") + std::to_string(currentRow) + (checkMoved ? " moved" : ""));
  }
  void doubleClick(TObject*) override { calls.push_back("doubleClick"); }

  // Gives one character per row in row order. For example, rows 0 and 2 checked gives "10100".
  std::string checks() const {
    std::string s;
    for (const Row& r : rows) s += r.checked ? '1' : '0';
    return s;
  }
  // Searches from the newest entry back for one starting with "changed". It returns an empty
  // string when there is none.
  std::string lastChanged() const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->rfind("changed", 0) == 0) return *it;
    return "";
  }
};

class GridForm : public ::testing::Test {
 protected:
  // The simulators are reset and fonts given fixed metrics so column widths compare. Row i gets
  // name "row" plus i, count 10 - i, kind i % 3, day 45000 + i, flag i % 2 and colour 0. For
  // example, row 1 is "row1", 9, 1, 45001, 1.
  void SetUp() override {
    vclsim::reset();
    winsim::reset();
    gdisim::setFixedMetricFonts(true);
    host = Construct<TForm>(Application);
    host->BorderStyle = bsNone;
    host->SetBounds(0, 0, 600, 320);
    host->Show();
    for (int i = 0; i < 5; ++i) source.rows.push_back(Row{"row" + std::to_string(i), 10 - i, i % 3, 45000 + i, i % 2, 0});
  }
  void TearDown() override {
    delete form;
    delete host;
    vclsim::reset();
    winsim::reset();
  }
  // Pending messages are processed after the reload so the grid is in its settled state before any
  // test inspects it.
  void open() {
    form = Construct<vcl_mx::Tfrm_grid>(nullptr, &source);
    form->Parent = host;
    form->Show();
    form->reload();
    vclsim::processMessages();
  }
  // Clicks the middle of the cell's rectangle. Grid column 0 is the check column and grid row 0 is
  // the header, so grid cell (c, r) stands for source cell (c - 1, r - 1).
  void clickCell(int col, int row, TMouseButton button = mbLeft, TShiftState shift = TShiftState()) {
    const TRect r = form->grid->CellRect(col, row);
    vclsim::click(form->grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, button, shift);
    vclsim::processMessages();
  }

  Source source;
  TForm* host = nullptr;
  vcl_mx::Tfrm_grid* form = nullptr;
};

TEST_F(GridForm, ANullSourceIsRefused) {
  try {
    Construct<vcl_mx::Tfrm_grid>(nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), String(u"null"));
  }
}

// Twelve source columns give ten shown columns plus the check column, 11 in all. Grid column c
// carries the caption of source column c - 1. Deleting the form must clear the shared check box
// image list.
TEST_F(GridForm, ShowsAtMostTenColumns) {
  source.columnTotal = 12;
  open();
  MX_tree_grid* g = form->grid;
  EXPECT_EQ(g->GetColCount(), 11);
  for (int c = 1; c <= 10; ++c) {
    EXPECT_FALSE(g->getColHidden(c)) << c;
    EXPECT_EQ(g->Columns()->item(c)->Caption, String((u"Col" + std::u16string(1, u'A' + c - 1)).c_str())) << c;
  }
  EXPECT_TRUE(g->Columns()->item(1)->Align);
  EXPECT_FALSE(g->Columns()->item(2)->Align);
  EXPECT_GT(g->getColWidths(1), g->getColWidths(2)) << "the wide mask sets the first width";
  EXPECT_EQ(g->GetRowCount(), 6);
  EXPECT_EQ(MX_standard_grid::CheckboxImages.list, form->images);
  delete form;
  form = nullptr;
  EXPECT_EQ(MX_standard_grid::CheckboxImages.list, nullptr) << "the shared glyphs are given back";
}

// With no rows, the grid still keeps a header and one empty row. sortBy(0) marks grid column 1,
// and the reload clears the mark back to -1.
TEST_F(GridForm, ASourceWithoutRowsShowsOneEmptyRow) {
  source.rows.clear();
  open();
  form->sortBy(0);
  EXPECT_EQ(form->grid->getSortColNumber(), 1);
  form->reload();
  EXPECT_EQ(form->grid->GetRowCount(), 2);
  EXPECT_EQ(form->grid->getSortColNumber(), -1);
  EXPECT_EQ(form->checkState, 0);
  EXPECT_EQ(source.lastChanged(), "changed 0 0");
  clickCell(0, 0);  // the header box with no rows
  EXPECT_EQ(form->checkState, 0);
  form->checkAll(true);
  EXPECT_EQ(form->checkState, 0);
}

TEST_F(GridForm, ClicksCheckRows) {
  // The before and after fields hold per-row checks. currentRow is the grid row that Shift extends
  // from. A state of 0 means none checked, 1 means all and 2 means some. For example, in "Shift
  // upwards" the current grid row 4 is source row 3, and a click on grid row 2 (source row 1)
  // checks rows 1 to 3, giving "01110".
  struct Case {
    const char* what;
    const char* before;
    int currentRow;  // grid row
    int col, row;
    TMouseButton button;
    TShiftState shift;
    const char* after;
    int state;
  } cases[] = {
      {"plain click checks only the row", "11000", 1, 2, 3, mbLeft, {}, "00100", 2},
      {"Shift from the first to the last row", "00000", 1, 2, 5, mbLeft, {ssShift}, "11111", 1},
      {"Shift upwards", "00000", 4, 1, 2, mbLeft, {ssShift}, "01110", 2},
      {"Ctrl toggles on", "10000", 1, 2, 2, mbLeft, {ssCtrl}, "11000", 2},
      {"Ctrl toggles off", "11000", 1, 2, 2, mbLeft, {ssCtrl}, "10000", 2},
      {"check column toggles its row", "10000", 1, 0, 2, mbLeft, {}, "11000", 2},
      {"check column unchecks the last checked row", "00010", 1, 0, 4, mbLeft, {}, "00000", 0},
      {"header box, left, some checked: none", "10100", 1, 0, 0, mbLeft, {}, "00000", 0},
      {"header box, left, none checked: all", "00000", 1, 0, 0, mbLeft, {}, "11111", 1},
      {"header box, right, some checked: inverted, still some", "10100", 1, 0, 0, mbRight, {}, "01011", 2},
      {"header box, right, all checked: none", "11111", 1, 0, 0, mbRight, {}, "00000", 0},
  };
  open();
  for (const Case& c : cases) {
    // The checks are written straight into the source, so updateCheckState is called to make the
    // form recompute checkState from them.
    for (int r = 0; r < 5; ++r) source.rows[r].checked = c.before[r] == '1';
    form->updateCheckState();
    form->grid->setRow(c.currentRow);
    // Cleared so that lastChanged reflects only this click.
    source.calls.clear();
    clickCell(c.col, c.row, c.button, c.shift);
    EXPECT_EQ(source.checks(), c.after) << c.what;
    EXPECT_EQ(form->checkState, c.state) << c.what;
    const std::string changed = source.lastChanged();
    // Only the first nine characters, "changed 0" or "changed 1", are compared, because the
    // reported row varies between cases.
    EXPECT_EQ(changed.substr(0, 9), std::string("changed ") + (c.state ? "1" : "0")) << c.what;
  }
}

// Each sort call names source column = grid column - 1, and a third click on the same header
// restores "up". Grid column 5 (source flag column) and the check column send no sort and leave
// the sort column at 2.
TEST_F(GridForm, HeaderClicksSort) {
  open();
  clickCell(1, 0);
  EXPECT_EQ(form->grid->getSortColNumber(), 1);
  EXPECT_EQ(form->grid->getSortColType(), sctUp);
  clickCell(1, 0);
  EXPECT_EQ(form->grid->getSortColType(), sctDown);
  clickCell(1, 0);
  EXPECT_EQ(form->grid->getSortColType(), sctUp) << "two clicks give the type back";
  clickCell(2, 0);
  EXPECT_EQ(form->grid->getSortColNumber(), 2);
  clickCell(5, 0);  // a column the source cannot sort
  clickCell(0, 0);  // the check column
  std::vector<std::string> sorts;
  for (const std::string& s : source.calls)
    if (s.rfind("sort", 0) == 0) sorts.push_back(s);
  EXPECT_EQ(sorts, (std::vector<std::string>{"sort 0 up", "sort 0 down", "sort 0 up", "sort 1 up"}));
  EXPECT_EQ(form->grid->getSortColNumber(), 2);

  // After a reload with a single row, the sort mark is cleared and header clicks no longer sort.
  source.rows.resize(1);
  form->reload();
  EXPECT_EQ(form->grid->getSortColNumber(), -1);
  clickCell(1, 0);
  EXPECT_EQ(form->grid->getSortColNumber(), -1) << "one row is not sorted";
  EXPECT_EQ(sorts.size(), 4u);
}

TEST_F(GridForm, CellDataByColumnType) {
  source.rows[0].checked = true;
  open();
  // selectRow takes a source row, and grid row = source row + 1. An index past the end lands on
  // the last grid row, 5.
  form->selectRow(1);
  EXPECT_EQ(form->grid->GetRow(), 2);
  form->selectRow(99);
  EXPECT_EQ(form->grid->GetRow(), 5) << "the last row";
  form->selectRow(0);
  MX_tree_grid* g = form->grid;
  // GetCellState fills the grid's single cellData, so each check fetches it again rather than
  // keeping an earlier reference.
  auto cell = [&](int col, int row) -> GridCellData& {
    g->GetCellState(col, row);
    return g->cellData();
  };
  EXPECT_TRUE(cell(0, 0).hasFlag(gcfCheckBox));
  // The header check cell shows state 2 because only row 0 of the five is checked.
  EXPECT_EQ(cell(0, 0).checkState, 2);
  EXPECT_EQ(cell(3, 0).text, String(u"ColC"));
  EXPECT_EQ(cell(0, 1).checkState, 1);
  EXPECT_EQ(cell(0, 2).checkState, 0);
  EXPECT_EQ(cell(1, 1).text, String(u"row0"));
  EXPECT_TRUE(cell(1, 1).hasFlag(gcfSelected | gcfHighlighted)) << "current and checked";
  EXPECT_FALSE(cell(1, 2).hasFlag(gcfSelected) || cell(1, 2).hasFlag(gcfHighlighted));
  EXPECT_TRUE(cell(1, 2).hasFlag(gcfBold));
  EXPECT_TRUE(cell(1, 3).hasFlag(gcfItalic));
  EXPECT_EQ(cell(1, 3).textColor, 0x0000FF);
  EXPECT_TRUE(cell(1, 3).hasFlag(gcfReadOnly));
  EXPECT_TRUE(cell(1, 2).hasFlag(gcfEditable));
  EXPECT_EQ(cell(2, 1).text, String(u"10"));
  EXPECT_TRUE(cell(2, 1).hasTextFormat(DT_RIGHT));
  EXPECT_TRUE(cell(4, 1).hasTextFormat(DT_CENTER));
  EXPECT_TRUE(cell(5, 2).hasFlag(gcfCheckBox));
  // Grid column 5 is the flag column. Grid row 2 is source row 1, whose flag is 1 % 2 = 1.
  EXPECT_EQ(cell(5, 2).checkState, 1);
  EXPECT_EQ(cell(5, 1).checkState, 0);
  EXPECT_FALSE(cell(5, 3).checkEnabled) << "a read-only row";
  EXPECT_EQ(cell(6, 1).text, String(u"..."));
}

TEST_F(GridForm, EditorsByColumnType) {
  open();
  MX_tree_grid* g = form->grid;
  struct Case {
    int col, row;
    TWinControl* editor;
  } cases[] = {
      {1, 1, form->edt_combo},  {1, 2, form->edt_string}, {2, 1, form->edt_int}, {3, 1, form->edt_combo},
      {4, 1, form->edt_date},   {5, 1, nullptr},          {6, 1, nullptr},       {1, 0, nullptr},
  };
  for (const Case& c : cases) {
    // A non-null sentinel is preset so that a handler leaving the editor untouched cannot match an
    // expected nullptr.
    TWinControl* e = reinterpret_cast<TWinControl*>(1);
    g->OnGetEditor(g, c.col, c.row, e);
    EXPECT_EQ(e, c.editor) << c.col << "," << c.row;
  }
}

TEST_F(GridForm, EditorsWriteBackWhenLeft) {
  struct Case {
    const char* what;
    int col, row;
    const char16_t* typed;
    std::string call;
  } cases[] = {
      {"text", 1, 2, u"Beam", "setText 1,0 Beam"},
      {"integer", 2, 4, u"42", "setValue 3,1 42"},
      {"text with a list", 1, 1, u"Wall", "setText 0,0 Wall"},
      {"list", 3, 2, u"r", "setIndex 1,2 2"},
  };
  open();
  for (const Case& c : cases) {
    clickCell(c.col, c.row);
    source.calls.clear();
    vclsim::pressKey(VK_RETURN);  // opens the cell's editor
    vclsim::processMessages();
    TWinControl* editor = host->ActiveControl;
    ASSERT_NE(editor, nullptr) << c.what;
    ASSERT_NE(editor, form->grid) << c.what;
    // Ctrl+A selects the editor's current text so the typed text replaces it.
    vclsim::pressKey('A', TShiftState{ssCtrl});
    vclsim::typeText(c.typed);
    vclsim::pressKey(VK_RETURN);  // back to the grid
    vclsim::processMessages();
    EXPECT_EQ(source.calls.empty() ? "" : source.calls.front(), c.call) << c.what;
  }
}

TEST_F(GridForm, TheDateEditorDropsItsCalendarAndWritesTheDay) {
  open();
  // Grid cell (4,2) is source row 1's day, 45001. One step right in the calendar gives 45002.
  clickCell(4, 2);
  source.calls.clear();
  vclsim::pressKey(VK_RETURN);  // the picker opens on the row's day with its calendar down
  vclsim::processMessages();
  EXPECT_EQ(form->edt_date->GetDate(), 45001);
  vclsim::pressKey(VK_RIGHT);   // a day later in the calendar
  vclsim::pressKey(VK_RETURN);  // takes it; the close-up gives the grid the focus back
  vclsim::processMessages();
  EXPECT_EQ(host->ActiveControl, form->grid);
  EXPECT_EQ(source.calls, (std::vector<std::string>{"setValue 1,3 45002"}));
}

TEST_F(GridForm, CheckBoxCellsToggleTheirValue) {
  open();
  source.calls.clear();
  // Row 0's flag starts at 0 % 2 = 0, and each click writes the toggled value through setValue.
  clickCell(5, 1);
  EXPECT_EQ(source.rows[0].flag, 1);
  clickCell(5, 1);
  EXPECT_EQ(source.rows[0].flag, 0);
}

TEST_F(GridForm, ColourDialogStoresTheChoice) {
  struct Case {
    const char* what;
    int code;
    const char16_t* color;
    std::uint32_t stored;
  } cases[] = {
      {"red", 1, u"0x0000FF", 0xFF0000FFu},
      {"black is a colour too", 1, u"0", 0xFF000000u},
      {"cancel keeps it", 0, u"0x00FF00", 0xFF000000u},
  };
  open();
  for (const Case& c : cases) {
    winsim::pushAnswer("TColorDialog", winsim::Answer{c.code, c.color});
    // The message is posted with 1 and 6, which targets grid cell (6,1): source row 0's colour
    // column, the only colour that changes.
    PostMessageW(form->Handle, vcl_mx::Tfrm_grid::messageColor, 1, 6);
    vclsim::processMessages();
    EXPECT_EQ(static_cast<std::uint32_t>(source.rows[0].color), c.stored) << c.what;
  }
  // A black swatch is drawn inside the cell.
  TBitmap picture;
  vclsim::paintToBitmap(host, &picture);
  const TRect r = form->grid->CellRect(6, 1);
  // The top byte is masked off because the stored colour carries 0xFF there.
  EXPECT_EQ(picture.Canvas->Pixels[(r.Left + r.Right) / 2][(r.Top + r.Bottom) / 2] & 0xFFFFFF, 0);
  // Not a colour cell: no dialog.
  winsim::pushAnswer("TColorDialog", winsim::Answer{1, u"0xFF"});
  // Grid column 2 is not a colour column, so the queued answer stays unused and remains pending.
  PostMessageW(form->Handle, vcl_mx::Tfrm_grid::messageColor, 1, 2);
  vclsim::processMessages();
  EXPECT_EQ(winsim::pendingAnswers("TColorDialog"), 1u);
}

// With the flag on, a click on grid row 2 checks only source row 1. Down then moves both the
// current row and the check to source row 2, reported as "moved". With the flag off, the next Down
// reports row 3 and leaves the checks in place.
TEST_F(GridForm, TheCheckCanFollowTheKeyboard) {
  open();
  form->checkFollowsSelection = true;
  clickCell(1, 2);
  EXPECT_EQ(source.checks(), "01000");
  form->grid->SetFocus();
  source.calls.clear();
  vclsim::pressKey(VK_DOWN);
  vclsim::processMessages();
  EXPECT_EQ(form->grid->GetRow(), 3);
  EXPECT_EQ(source.checks(), "00100");
  EXPECT_EQ(source.lastChanged(), "changed 1 2 moved");
  form->checkFollowsSelection = false;
  vclsim::pressKey(VK_DOWN);
  vclsim::processMessages();
  EXPECT_EQ(source.checks(), "00100");
  EXPECT_EQ(source.lastChanged(), "changed 1 3");
}

TEST_F(GridForm, InvertAndCheckAll) {
  open();
  form->checkAll(true);
  EXPECT_EQ(form->checkState, 1);
  // In both calls the value returned matches the check state from before the inversion: 1 when all
  // were checked, then 2 when some were.
  EXPECT_EQ(form->invertChecks(), 1);
  EXPECT_EQ(source.checks(), "00000");
  EXPECT_EQ(form->checkState, 0);
  source.rows[1].checked = true;
  form->updateCheckState();
  EXPECT_EQ(form->invertChecks(), 2);
  EXPECT_EQ(source.checks(), "10111");
  EXPECT_EQ(form->checkState, 2);
}

}  // namespace
