/*
 * Tests the gradient editor form by running it through a modal handler. Each test seeds the
 * column's gradient or the source values, then calls run, whose handler receives the open
 * TformGradient, runs a script against it and closes it with OK or Cancel. The tests expect
 * editGradient to return true after OK and false after Cancel, and column.gradient to change only
 * on OK; the scripts work on the form's own gradient. Scripts drive the form through its actions,
 * type combo, grid callbacks and simulated keys, mouse and clipboard, and read cells through the
 * form's own cell-data handler. The theme tests wrap each run in a design object built for the
 * viewer's current theme.
 */
#include "gui/gradient_editor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <Clipbrd.hpp>
#include <winsim.h>

#include "common/base/localization.h"
#include "common/controls/message_dialog.h"
#include "forms_fixture.h"
#include "gui/tool_images.h"
#include "tool_bar_ground.h"
#include "shell/theme.h"

namespace {

using predicate::GradientType;
using predicate::Point;

// Packs red into the lowest byte, then green, blue and alpha, so rgb(255, 0, 0, 0x80) is
// 0x800000FF; alpha defaults to opaque. The colour dialog's answers are given as AARRGGBB text, so
// an answer of "80FF0000" compares equal to rgb(255, 0, 0, 0x80).
std::uint32_t rgb(int r, int g, int b, int a = 255) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(a) << 24;
}

// The editor always edits a property-value column named Width whose source values, keyed the same,
// start empty; form is set by run's modal handler, so cell() only works inside a script.
class GradientEditor : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    column.type = exporter::PropertyValue;
    column.name = u"Width";
    values.key = u"Width";
  }
  // Adds a numeric source value of the given type with no text; the tests show the editor's start
  // gradient in ascending order whatever the order of insertion.
  void addNumber(int type, double x) {
    objects::Value v;
    v.assign(type, x, u"");
    values.values.insert(v);
  }
  // Adds a text-only source value, with type and number both 0.
  void addText(const WCHAR* t) {
    objects::Value v;
    v.assign(0, 0, t);
    values.values.insert(v);
  }
  // Runs the editor; the script drives the open form, then it answers with the result.
  bool run(std::function<void(gui::TformGradient*)> script, int result = mrOk) {
    // The handler fires once the editor's form goes modal; script and result are captured by
    // value, and the script runs before ModalResult is set, so its checks see the form still open.
    // Setting ModalResult is what closes the form.
    vclsim::setModalHandler<gui::TformGradient>([this, script, result](gui::TformGradient* f) {
      form = f;
      if (script) script(f);
      f->ModalResult = result;
    });
    // The column and the source values are handed over by pointer or reference, so any write-back
    // on OK lands in the fixture's column.
    return gui::editGradient(&plugin, column, &values, selector, nullptr);
  }
  // Builds a cell-data request with colId equal to col and calls the form's own cell-data handler
  // with a null sender, returning the text, flags, text colour and cell type the grid would paint.
  GridCellData cell(int col, int row) {
    GridCellData c;
    c.col = col;
    c.colId = col;
    c.row = row;
    // form must already be set, so this is only valid from within a run script.
    form->gridOnCellData(nullptr, c);
    return c;
  }
  // Values in point order; a point without value shows as DBL_MAX.
  static std::vector<double> valuesOf(const predicate::Gradient& g) {
    std::vector<double> out;
    for (const Point& p : g.points) out.push_back(p.value);
    return out;
  }
  // Texts in point order; number points carry empty texts.
  static std::vector<String> textsOf(const predicate::Gradient& g) {
    std::vector<String> out;
    for (const Point& p : g.points) out.push_back(p.text);
    return out;
  }

  // Runs the editor, cancelled, in a viewer started in each theme (the theme object built in it).
  void runInEveryTheme(std::function<void(gui::TformGradient*)> script) {
    // Each of the three themes gets its own run, so a failure is traced to its theme.
    for (int theme : {0, 1, 2}) {
      SCOPED_TRACE("theme " + std::to_string(theme));
      // The theme is set before the design object is built so that the object picks up that
      // theme's colours.
      sim().setTheme(theme);
      vcl_mx::currentDesign = new vcl_mx::UpdateDesign(plugin.pluginId);
      // Cancelled, so the column is the same at the start of every theme's run.
      run(script, mrCancel);
      // Deleting and clearing currentDesign after each run means the next theme builds a fresh one
      // and nothing points at a freed object after the loop.
      delete vcl_mx::currentDesign;
      vcl_mx::currentDesign = nullptr;
    }
  }

  // The column the editor opens; tests read its gradient after run to see what OK wrote back.
  exporter::Column column;
  // The source values the editor starts from and updates from the model with.
  objects::Values values;
  // Passed to the editor; its mode decides which elements Update Colours paints.
  predicate::Selector selector;
  // Set by run's handler to the open form; it is not cleared afterwards.
  gui::TformGradient* form = nullptr;
};

// With no points in the column, the editor builds a start gradient: numbers in a property-value
// column give a Continuous gradient of the two ends (2 and 9, the 5 dropped), numbers in a
// layer-thickness column a List of their texts "2", "5", "9" with no values, and texts a List
// sorted to "a", "b".
TEST_F(GradientEditor, AnEmptyGradientStartsFromTheSourceValues) {
  struct Case {
    exporter::ColumnType kind;
    bool numbers;
    GradientType type;
    std::vector<double> values;
    std::vector<String> texts;
  };
  const Case cases[] = {
      {exporter::PropertyValue, true, GradientType::Continuous, {2, 9}, {u"", u""}},
      {exporter::LayerThickness, true, GradientType::List, {DBL_MAX, DBL_MAX, DBL_MAX}, {u"2", u"5", u"9"}},
      {exporter::PropertyValue, false, GradientType::List, {DBL_MAX, DBL_MAX}, {u"a", u"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Source values and gradient are reset per case so one case's points cannot leak into the
    // next.
    values.values.clear();
    column.gradient = predicate::Gradient();
    column.type = c.kind;
    if (c.numbers) {
      addNumber(2, 2);
      addNumber(1, 5);
      addNumber(2, 9);
    } else {
      addText(u"b");
      addText(u"a");
    }
    // A null script opens the form and answers OK at once, so the start gradient is written back
    // unchanged.
    ASSERT_TRUE(run(nullptr));
    EXPECT_EQ(column.gradient.type, c.type);
    EXPECT_EQ(valuesOf(column.gradient), c.values);
    EXPECT_EQ(textsOf(column.gradient), c.texts);
    // The start gradient carries no colours: every point comes back with colour 0.
    for (const Point& p : column.gradient.points) EXPECT_EQ(p.color, 0u);
  }
}

// With no source values the combo stands on item 2, the one that gives a List, the grid has no
// point rows and the gradient preview is hidden.
TEST_F(GradientEditor, ASourceWithoutValuesGivesAnEmptyList) {
  ASSERT_TRUE(run([](gui::TformGradient* f) {
    EXPECT_EQ(f->comboType->ItemIndex, 2);
    EXPECT_EQ(f->grid->RowCount, 2);  // the header and the add row
    EXPECT_FALSE(f->gradientBox->Visible);
  }));
  EXPECT_EQ(column.gradient.type, GradientType::List);
  EXPECT_TRUE(column.gradient.points.empty());
}

// Each button must stand strictly right of the one before; the Tag is printed to name the button
// that fails.
TEST_F(GradientEditor, ToolButtonsStandInTheirOrderWithUpdateColoursOnTheRight) {
  ASSERT_TRUE(run([](gui::TformGradient* f) {
    const MX_custom_button* order[] = {f->buttonInsert,       f->buttonRemove,          f->buttonClear,
                              f->buttonMoveUp,       f->buttonMoveDown,        f->buttonGradientMenu,
                              f->buttonUpdateFromModel, f->buttonSort};
    // Starting at -1 lets a first button at Left 0 pass.
    int left = -1;
    for (const MX_custom_button* b : order) {
      EXPECT_GT(b->Left, left) << b->Tag;
      left = b->Left;
    }
    // Update Colours must stand right of every other tool button.
    EXPECT_GT(f->buttonUpdateColors->Left, left);
  }));
}

// Tab goes from the type combo to the points, then to OK and Cancel.
TEST_F(GradientEditor, TabReachesThePointsRightAfterTheTypeCombo) {
  // One source value gives the grid a point row, so the grid can take the focus.
  addNumber(0, 1);
  run(
      [](gui::TformGradient* f) {
        // Three Tab presses from the combo collect the active control after each press.
        f->comboType->SetFocus();
        std::vector<TWinControl*> order;
        for (int i = 0; i < 3; ++i) {
          vclsim::pressKey(VK_TAB);
          order.push_back(Screen->ActiveControl);
        }
        EXPECT_EQ(order, (std::vector<TWinControl*>{f->grid, f->buttonOk, f->buttonCancel}));
      },
      mrCancel);
}

// The tool bar shows images, not cut captions: the middle of Insert is its green plus, of Clear
// its red cross, and nothing is drawn beside the image; every button has a hint.
TEST_F(GradientEditor, ToolButtonsShowTheirImagesAndHints) {
  // The button panel is painted to a bitmap and sampled at each button's centre.
  ASSERT_TRUE(run([](gui::TformGradient* f) {
    TBitmap picture;
    vclsim::paintToBitmap(f->panelButtons, &picture);
    // Samples the pixel dx to the side of a button's centre.
    auto middle = [&](MX_custom_button* b, int dx = 0) {
      return static_cast<TColor>(picture.Canvas->Pixels[b->Left + b->Width / 2 + dx][b->Top + b->Height / 2]);
    };
    EXPECT_EQ(middle(f->buttonInsert), gui::images::green);
    EXPECT_EQ(middle(f->buttonClear), gui::images::red);
    // Equal pixels 11 to the left and right of Insert's centre show no caption painted beside the
    // image.
    EXPECT_EQ(middle(f->buttonInsert, -11), middle(f->buttonInsert, 11)) << "only the image, no caption";
    for (MX_custom_button* b : {f->buttonInsert, f->buttonRemove, f->buttonClear, f->buttonMoveUp, f->buttonMoveDown,
                                f->buttonGradientMenu, f->buttonUpdateFromModel, f->buttonSort, f->buttonUpdateColors}) {
      EXPECT_FALSE(b->ShowCaption);
      // Each button's image index equals its Tag, so Tag identifies both the image and the button
      // in failure messages.
      EXPECT_EQ(b->ImageIndex, b->Tag);
      EXPECT_FALSE(b->Hint.get().IsEmpty()) << b->Tag;
    }
    // The gradient menu button opens popupGradient when clicked anywhere on it.
    EXPECT_TRUE(f->buttonGradientMenu->WholeBtnDropDown);
    EXPECT_EQ(f->buttonGradientMenu->PopupMenu.get(), f->popupGradient);
  }));
}

// With the shipped English texts the colour column's caption and the add row's text stay on one
// line.
TEST_F(GradientEditor, EnglishCaptionsFitTheColourColumnOnOneLine) {
  // Loads the shipped texts for this plug-in's id, so the captions are the real English ones.
  shippedTexts(plugin.pluginId);
  addNumber(1, 1);
  run([](gui::TformGradient* f) {
    MX_tree_grid* g = f->grid;
    TBitmap picture;
    vclsim::paintToBitmap(g, &picture);
    // A 1x1 bitmap with the font of grid text element 1 measures one line; "Wy" spans both a
    // capital and a descender, so TextHeight covers a full line.
    TBitmap measure(1, 1);
    measure.Canvas->Font->Assign(g->getMxFont(g->textElems()[1].fontIndex)->font);
    const int line = measure.Canvas->TextHeight(u"Wy");
    // paintedTextHeight over the colour column's header must not exceed one line; a wrapped
    // caption would span two. The column width is printed on failure.
    EXPECT_LE(paintedTextHeight(picture, g->CellRect(2, 0)), line) << g->ColWidths[2];
    // The last row is the add row.
    EXPECT_LE(paintedTextHeight(picture, g->CellRect(2, g->RowCount - 1)), line) << "the add row";
  });
}

// The same script runs twice: Cancel must leave the Discreet two-point column untouched, while OK
// writes back a List with one point "x" whose list colour is the first point's rgb(1, 2, 3).
TEST_F(GradientEditor, CancelLeavesTheColumnAndOkWritesTheCopyBack) {
  column.gradient.type = GradientType::Discreet;
  column.gradient.points = {Point(rgb(1, 2, 3), 1, u""), Point(rgb(4, 5, 6), 4, u"")};
  auto edit = [](gui::TformGradient* f) {
    f->comboType->ItemIndex = 2;
    // Setting ItemIndex from code does not fire OnChange in the VCL, so the handler is called
    // directly.
    f->comboType->OnChange(f->comboType);
    f->gradient->points.pop_back();
    // updateRows is needed after changing points directly so the grid's rows match the gradient.
    f->updateRows();
    f->grid->Row = 1;
    f->editText->Text = u"x";
    // The editors write only when Modified is set, so without it the exit would keep the old text.
    f->editText->Modified = true;
    bool allow = true;
    f->editText->OnExit(f->editText, allow);
  };
  EXPECT_FALSE(run(edit, mrCancel));
  EXPECT_EQ(column.gradient.type, GradientType::Discreet);
  EXPECT_EQ(column.gradient.points.size(), 2u);
  EXPECT_EQ(column.gradient.points[0].text, u"");

  EXPECT_TRUE(run(edit, mrOk));
  EXPECT_EQ(column.gradient.type, GradientType::List);
  ASSERT_EQ(column.gradient.points.size(), 1u);
  EXPECT_EQ(column.gradient.points[0].text, u"x");
  EXPECT_EQ(column.gradient.listColor(u"x"), rgb(1, 2, 3));
}

// German texts for plug-in 5 set the captions; three points give 5 rows (header, three points, add
// row).
TEST_F(GradientEditor, CellsShowValuesMarksAndTheAddRow) {
  column.gradient.type = GradientType::Continuous;
  texts(5, "column.Value=Wert\ncolumn.Color=Farbe\ntext.PlusAdd=+ Neu\ntext.GradientEditor=Verlauf\n");
  column.gradient.points = {Point(rgb(1, 2, 3), 1.23456789, u""), Point(0, 2, u""), Point(0, DBL_MAX, u"")};
  run([this](gui::TformGradient* f) {
    EXPECT_EQ(f->grid->RowCount, 5);
    EXPECT_EQ(f->grid->GetCellText(1, 0), u"Wert");
    EXPECT_EQ(f->grid->GetCellText(2, 0), u"Farbe");
    // 1.23456789 is shown rounded to six decimals.
    EXPECT_EQ(f->grid->GetCellText(1, 1), u"1.234568");
    EXPECT_EQ(f->Caption, u"Verlauf - Width");
    EXPECT_EQ(cell(1, 1).text, u"1.234568");
    EXPECT_TRUE(cell(1, 1).hasFlag(gcfEditable));
    // In a Continuous gradient only the end values are editable; the middle row is read-only.
    EXPECT_TRUE(cell(1, 2).hasFlag(gcfReadOnly));
    // Grey, dimmed only as far as it still reads 4.5:1 on the read-only ground.
    const TColor grey = cell(1, 2).textColor;
    // The read-only text colour must be a grey with equal channels, at most 0x80 per channel, and
    // reach 4.5:1 against the background of text element 8.
    EXPECT_TRUE((grey & 0xFF) == (grey >> 8 & 0xFF) && (grey & 0xFF) == (grey >> 16 & 0xFF)) << std::hex << grey;
    EXPECT_LE(grey & 0xFF, 0x80);
    EXPECT_GE(vcl_mx::contrastRatio(grey, f->grid->textElems()[8].backgroundColor), 4.5);
    // The DBL_MAX value is shown as an empty cell that is still editable.
    EXPECT_EQ(cell(1, 3).text, u"");
    EXPECT_TRUE(cell(1, 3).hasFlag(gcfEditable));
    EXPECT_EQ(cell(0, 1).text, u"");
    // The add row shows its text in the colour column only.
    EXPECT_EQ(cell(2, 4).text, u"+ Neu");
    EXPECT_EQ(cell(1, 4).text, u"");
    f->comboType->ItemIndex = 1;
    f->comboType->OnChange(f->comboType);
    // After switching to item 1, point rows show a "<=" mark in column 0, a cell of type 3, and
    // the add row shows none.
    EXPECT_EQ(cell(0, 1).text, u"<=");
    EXPECT_EQ(cell(0, 4).text, u"");
    EXPECT_EQ(cell(0, 1).cellType, 3);
  });
}

// With two points the add row is row 3; the colour column is 2.
TEST_F(GradientEditor, PickingOnTheAddRowAppendsAPointAndCancelChangesNothing) {
  column.gradient.points = {Point(rgb(1, 2, 3), 1, u""), Point(0, 2, u"")};
  run([](gui::TformGradient* f) {
    GridEditorCell add;
    add.row = 3;
    add.col = add.colId = 2;
    // The first queued answer leaves the point count at 2, so only the second answer's colour
    // appends a point.
    winsim::pushAnswer("TdxColorDialog", {2, u""});
    f->gridOnCustomEditor(nullptr, add);
    EXPECT_EQ(f->pointCount(), 2);
    winsim::pushAnswer("TdxColorDialog", {1, u"80FF0000"});
    f->gridOnCustomEditor(nullptr, add);
    EXPECT_EQ(f->pointCount(), 3);
    EXPECT_EQ(f->grid->RowCount, 5);
    GridEditorCell first = add;
    first.row = 1;
    winsim::pushAnswer("TdxColorDialog", {1, u"FF00FF00"});
    // Recolouring row 1 changes the first point; after OK the appended point keeps the alpha from
    // its answer and the first point is opaque green.
    f->gridOnCustomEditor(nullptr, first);
  });
  ASSERT_EQ(column.gradient.points.size(), 3u);
  EXPECT_EQ(column.gradient.points[2].color, rgb(255, 0, 0, 0x80));
  EXPECT_EQ(column.gradient.points[0].color, rgb(0, 255, 0));
}

// With one point, cell (2, 2) is the add row's colour cell, so the double-click appends a point
// coloured from the dialog's answer, and the dialog is shown once.
TEST_F(GradientEditor, DoubleClickOnAColourCellOpensTheColourDialog) {
  column.gradient.points = {Point(rgb(1, 2, 3), 1, u"")};
  run([](gui::TformGradient* f) {
    winsim::pushAnswer("TdxColorDialog", {1, u"FF0000FF"});
    const TRect r = f->grid->CellRect(2, 2);
    vclsim::dblClick(f->grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    // Processing messages lets the double-click reach the grid and open the dialog before the
    // script returns.
    vclsim::processMessages();
  });
  ASSERT_EQ(column.gradient.points.size(), 2u);
  EXPECT_EQ(column.gradient.points[1].color, rgb(0, 0, 255));
  ASSERT_EQ(shown("TdxColorDialog").size(), 1u);
}

// In a Continuous gradient the middle value (row 2) does not open the number editor, while the
// first end does.
TEST_F(GradientEditor, OnlyTheEndValuesOfAContinuousGradientOpenTheEditor) {
  column.gradient.points = {Point(rgb(1, 2, 3), 0, u""), Point(0, 5, u""), Point(0, 10, u"")};
  run([](gui::TformGradient* f) {
    auto open = [f](int row) {
      const TRect r = f->grid->CellRect(1, row);
      vclsim::dblClick(f->grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      vclsim::processMessages();
      return f->editNumber->Focused();
    };
    EXPECT_FALSE(open(2));
    EXPECT_TRUE(open(1));
    // While the number editor has the focus OK is not the default button, so Enter stays with the
    // editor; focusing the grid restores it.
    EXPECT_FALSE(f->buttonOk->Default);
    f->grid->SetFocus();
    EXPECT_TRUE(f->buttonOk->Default);
    // A List edits the texts, every row.
    f->comboType->ItemIndex = 2;
    f->comboType->OnChange(f->comboType);
    // After switching to List, the middle row's value cell opens the text editor.
    const TRect r = f->grid->CellRect(1, 2);
    vclsim::dblClick(f->grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    vclsim::processMessages();
    EXPECT_TRUE(f->editText->Focused());
  });
}

// A value the cell writes with an exponent ("1E20") opens the number editor, which takes
// digits only, as its own digits, and leaving the editor unchanged keeps the value.
TEST_F(GradientEditor, TheValueEditorStartsFromTheValueAlsoForExtremeNumbers) {
  // Each case gives a value, the text its cell shows and the text the number editor starts from:
  // exponent forms such as "1E20" are written out as plain digits, and 1e-7 shows as "0" in both.
  struct Case {
    double value;
    const char16_t* shown;
    const char16_t* edited;
  } cases[] = {
      {0.00001, u"0.00001", u"0.00001"},
      {-0.000025, u"-0.000025", u"-0.000025"},
      {1e20, u"1E20", u"100000000000000000000"},
      {-123456789012345678.0, u"-1.23456789012346E17", u"-123456789012345680"},
      {0.0000001, u"0", u"0"},
      {2.5, u"2.5", u"2.5"},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE takes a narrow string, hence the conversion.
    SCOPED_TRACE(AnsiString(String(c.shown)).c_str());
    column.gradient.type = GradientType::Continuous;
    // The second point at 1e30 keeps the tested value an end point, so its cell opens the editor.
    column.gradient.points = {Point(rgb(1, 2, 3), c.value, u""), Point(0, 1e30, u"")};
    run([this, &c](gui::TformGradient* f) {
      EXPECT_EQ(cell(1, 1).text, c.shown) << AnsiString(cell(1, 1).text).c_str();
      const TRect r = f->grid->CellRect(1, 1);
      vclsim::dblClick(f->grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      vclsim::processMessages();
      ASSERT_TRUE(f->editNumber->Focused());
      EXPECT_EQ(f->editNumber->Text, c.edited) << AnsiString(f->editNumber->Text).c_str();
      // Leaving the editor without typing must keep the value exact; the check uses EXPECT_EQ, so
      // 1e-7 must not become 0.
      f->grid->SetFocus();
      vclsim::processMessages();
    });
    ASSERT_EQ(column.gradient.points.size(), 2u);
    EXPECT_EQ(column.gradient.points[0].value, c.value);
    EXPECT_EQ(column.gradient.points[1].value, 1e30);
  }
}

// Column 1's cell editor is editNumber; exiting it writes only when Modified is set, and entering
// and leaving it switches OK's Default and Cancel's Cancel off and on.
TEST_F(GradientEditor, ValueEditorsWriteOnlyWhenModified) {
  column.gradient.points = {Point(rgb(1, 1, 1), 0, u""), Point(0, 5, u""), Point(0, 10, u"")};
  run([](gui::TformGradient* f) {
    EXPECT_EQ(f->grid->Columns()->item(1)->Editor, f->editNumber);
    f->grid->Row = 1;
    f->editNumber->OnEnter(f->editNumber);
    EXPECT_FALSE(f->buttonOk->Default);
    EXPECT_FALSE(f->buttonCancel->Cancel);
    f->editNumber->set_value(20);
    // With Modified cleared the exit leaves the first value at 0 despite the set value of 20.
    f->editNumber->Modified = false;
    bool allow = true;
    f->editNumber->OnExit(f->editNumber, allow);
    EXPECT_EQ(f->gradient->points[0].value, 0);
    EXPECT_TRUE(f->buttonOk->Default);
    EXPECT_TRUE(f->buttonCancel->Cancel);
    f->editNumber->Modified = true;
    f->editNumber->OnExit(f->editNumber, allow);
    // Typing on the add row appends a point.
    f->grid->Row = 4;
    f->editNumber->set_value(30);
    f->editNumber->Modified = true;
    f->editNumber->OnExit(f->editNumber, allow);
  });
  // After OK the ends are 20 and 30 and the inner values lie evenly between them: 20 + 10/3 = 70/3
  // and 20 + 20/3 = 80/3.
  const std::vector<double> expected = {20, 70.0 / 3, 80.0 / 3, 30};
  ASSERT_EQ(column.gradient.points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(column.gradient.points[i].value, expected[i], 1e-9);
}

// For one current row, whether Remove, Move Up and Move Down should be enabled.
struct Enabling {
  int row;
  bool remove, up, down;
};

// Rows 1 to 3 are points and row 4 the add row: the first point cannot move up, the last cannot
// move down, and the add row allows none of the three.
TEST_F(GradientEditor, ActionsFollowTheCurrentRowAndTheType) {
  column.gradient.type = GradientType::Continuous;
  column.gradient.points = {Point(0, 1, u""), Point(0, 2, u""), Point(0, 3, u"")};
  run([](gui::TformGradient* f) {
    const Enabling cases[] = {{1, true, false, true}, {2, true, true, true}, {3, true, true, false},
                              {4, false, false, false}};
    for (const Enabling& c : cases) {
      SCOPED_TRACE(c.row);
      f->grid->Row = c.row;
      // Updating actionRemove alone is enough for the checks on the other actions too, so all
      // their Enabled states are set together.
      f->actionRemove->Update();
      EXPECT_EQ(f->actionRemove->Enabled, c.remove);
      EXPECT_EQ(f->actionMoveUp->Enabled, c.up);
      EXPECT_EQ(f->actionMoveDown->Enabled, c.down);
      // Sort stays disabled for a Continuous gradient and is enabled once item 1 is chosen.
      EXPECT_FALSE(f->actionSort->Enabled);
      EXPECT_TRUE(f->actionClear->Enabled);
    }
    f->comboType->ItemIndex = 1;
    f->comboType->OnChange(f->comboType);
    f->actionRemove->Update();
    EXPECT_TRUE(f->actionSort->Enabled);
    f->actionClear->Execute();
    // Clear leaves only the header and the add row, after which Clear and Remove are both
    // disabled.
    EXPECT_EQ(f->grid->RowCount, 2);
    f->actionRemove->Update();
    EXPECT_FALSE(f->actionClear->Enabled);
    EXPECT_FALSE(f->actionRemove->Enabled);
  });
  // OK writes back the cleared gradient with an empty text index.
  EXPECT_TRUE(column.gradient.points.empty());
  EXPECT_TRUE(column.gradient.textIndex.empty());
}

// While the number editor has the focus, Remove does nothing, Clear is disabled and Del goes to
// the editor; once the grid has the focus Del removes a point and Insert adds one.
TEST_F(GradientEditor, WhileAValueEditorHasTheFocusDelDoesNotRemoveAPoint) {
  column.gradient.points = {Point(0, 1, u""), Point(0, 2, u"")};
  run([](gui::TformGradient* f) {
    f->grid->Row = 1;
    // A hidden control cannot take the focus in the VCL, so the editor is shown first.
    f->editNumber->Visible = true;
    f->editNumber->SetFocus();
    ASSERT_TRUE(f->editNumber->Focused());
    f->actionRemove->Execute();
    EXPECT_EQ(f->pointCount(), 2);
    EXPECT_FALSE(f->actionClear->Enabled);
    vclsim::pressKey(VK_DELETE);
    EXPECT_EQ(f->pointCount(), 2);
    f->grid->SetFocus();
    vclsim::pressKey(VK_DELETE);
    EXPECT_EQ(f->pointCount(), 1);
    vclsim::pressKey(VK_INSERT);
    EXPECT_EQ(f->pointCount(), 2);
  });
}

// Inserting before b gives four points with the new one uncoloured and the values spread again to
// 0, 10/3, 20/3, 10; inserting on the add row appends without changing the others.
TEST_F(GradientEditor, InsertRemoveAndMovePoints) {
  column.gradient.type = GradientType::Continuous;
  column.gradient.points = {Point(rgb(1, 0, 0), 0, u"a"), Point(rgb(2, 0, 0), 5, u"b"), Point(rgb(3, 0, 0), 10, u"c")};
  run([](gui::TformGradient* f) {
    f->grid->Row = 2;
    f->actionInsert->Execute();  // before b, values spread again
    EXPECT_EQ(f->pointCount(), 4);
    EXPECT_EQ(f->gradient->points[1].color, 0u);
    EXPECT_NEAR(f->gradient->points[1].value, 10.0 / 3, 1e-9);
    EXPECT_NEAR(f->gradient->points[2].value, 20.0 / 3, 1e-9);
    f->grid->Row = 5;
    f->actionInsert->Execute();  // on the add row: at the end, without a value to spread to
    EXPECT_EQ(f->pointCount(), 5);
    EXPECT_EQ(f->gradient->points[4].color, 0u);
    EXPECT_NEAR(f->gradient->points[2].value, 20.0 / 3, 1e-9);
    // Remove takes the checked rows: rows 2 and 5 hold the two inserted points, leaving a, b and
    // c.
    f->grid->setChecks(2, true);
    f->grid->setChecks(6, true);  // the add row holds no point
    f->grid->setChecks(5, true);
    f->actionRemove->Execute();
    ASSERT_EQ(f->pointCount(), 3);
    EXPECT_EQ(f->grid->RowCount, 5);
    f->grid->Row = 3;
    // Moving c up from row 3 makes the order a, c, b and moves the current row with it.
    f->actionMoveUp->Execute();
    EXPECT_EQ(f->grid->Row, 2);
    f->grid->Row = 1;
    f->actionMoveUp->Execute();  // nothing above
    EXPECT_EQ(f->grid->Row, 1);
  });
  ASSERT_EQ(column.gradient.points.size(), 3u);
  EXPECT_EQ(column.gradient.points[0].color, rgb(1, 0, 0));
  EXPECT_EQ(column.gradient.points[1].color, rgb(3, 0, 0));
  EXPECT_EQ(column.gradient.points[1].text, u"c");
  EXPECT_EQ(column.gradient.points[2].color, rgb(2, 0, 0));
  EXPECT_EQ(column.gradient.points[2].text, u"b");
  // The moved last value is spread again between the first and the new last one.
  EXPECT_EQ(column.gradient.points[0].value, 0);
  // b's 20/3 now ends the list and c takes the midpoint 10/3 between 0 and 20/3; the former last
  // value 10 is gone.
  EXPECT_NEAR(column.gradient.points[2].value, 20.0 / 3, 1e-9);
  EXPECT_NEAR(column.gradient.points[1].value, 10.0 / 3, 1e-9);
}

// Sorting a List by text reorders b, a, c to a, b, c and the colours follow their texts.
TEST_F(GradientEditor, SortingAListByTextFindsTheColoursAgain) {
  column.gradient.type = GradientType::List;
  column.gradient.points = {Point(rgb(2, 0, 0), DBL_MAX, u"b"), Point(rgb(1, 0, 0), DBL_MAX, u"a"),
                            Point(rgb(3, 0, 0), DBL_MAX, u"c")};
  // The text index is built before the run so listColor lookups match the starting points.
  column.gradient.rebuildTextIndex();
  run([](gui::TformGradient* f) {
    f->grid->Row = 1;
    f->actionSort->Execute();
  });
  EXPECT_EQ(textsOf(column.gradient), (std::vector<String>{u"a", u"b", u"c"}));
  EXPECT_EQ(column.gradient.listColor(u"a"), rgb(1, 0, 0));
  EXPECT_EQ(column.gradient.listColor(u"c"), rgb(3, 0, 0));
}

// DBL_MAX marks a point without value; sorting by value puts it after -1 and 7.
TEST_F(GradientEditor, SortingByValuePutsPointsWithoutValueLast) {
  column.gradient.type = GradientType::Discreet;
  column.gradient.points = {Point(0, DBL_MAX, u""), Point(0, 7, u""), Point(0, -1, u"")};
  run([](gui::TformGradient* f) { f->actionSort->Execute(); });
  EXPECT_EQ(valuesOf(column.gradient), (std::vector<double>{-1, 7, DBL_MAX}));
}

// The source values 3 and 12 replace the ends and the middle point is spread between them (7.5),
// while the type and each point's colour stay.
TEST_F(GradientEditor, UpdateFromModelKeepsTheTypeAndTheColours) {
  addNumber(2, 3);
  addNumber(2, 12);
  column.gradient.type = GradientType::Discreet;
  column.gradient.points = {Point(rgb(1, 0, 0), 0, u""), Point(rgb(2, 0, 0), 1, u""), Point(rgb(3, 0, 0), 2, u"")};
  run([](gui::TformGradient* f) { f->actionUpdateFromModel->Execute(); });
  EXPECT_EQ(column.gradient.type, GradientType::Discreet);
  EXPECT_EQ(valuesOf(column.gradient), (std::vector<double>{3, 7.5, 12}));
  EXPECT_EQ(column.gradient.points[1].color, rgb(2, 0, 0));
}

// With no source values, the single point's value becomes 0.
TEST_F(GradientEditor, UpdateFromModelWithoutValuesSetsTheFirstValueToZero) {
  column.gradient.type = GradientType::Continuous;
  column.gradient.points = {Point(rgb(1, 0, 0), 4, u"")};
  run([](gui::TformGradient* f) { f->actionUpdateFromModel->Execute(); });
  EXPECT_EQ(valuesOf(column.gradient), (std::vector<double>{0}));
}

// Four presets follow two random items and a separator, so the first preset is menu item 3, with
// Tag 0 and no caption; measuring it sets the width to 150 and leaves the height at 17.
TEST_F(GradientEditor, ThreeColourPresetOnFivePoints) {
  column.gradient.type = GradientType::Continuous;
  column.gradient.points = {Point(0, 0, u""), Point(0, 1, u""), Point(0, 1, u""), Point(0, 1, u""), Point(0, 8, u"")};
  run([](gui::TformGradient* f) {
    ASSERT_EQ(f->presets.size(), 4u);
    // Two random items and a separator come first.
    ASSERT_EQ(f->popupGradient->Items->Count, 7);
    TMenuItem* item = f->popupGradient->Items->Items[3];
    EXPECT_EQ(item->Tag, 0);
    EXPECT_EQ(item->Caption, u"");
    int width = 0, height = 17;
    item->OnMeasureItem(item, nullptr, width, height);
    EXPECT_EQ(width, 150);
    EXPECT_EQ(height, 17);
    item->OnClick(item);
  });
  // Three preset colours on five points: points 0, 2 and 4 take them, points 1 and 3 the halfway
  // blends, and the values spread evenly from 0 to 8 in steps of 2.
  const std::uint32_t yellow = rgb(255, 255, 0), orange = rgb(255, 128, 0), red = rgb(255, 0, 0);
  predicate::Gradient preset;
  preset.points = {Point(yellow, DBL_MAX, u""), Point(orange, DBL_MAX, u""), Point(red, DBL_MAX, u"")};
  ASSERT_EQ(column.gradient.points.size(), 5u);
  EXPECT_EQ(column.gradient.points[0].color, yellow);
  EXPECT_EQ(column.gradient.points[1].color, predicate::lerpColor(yellow, orange, 0.5));
  EXPECT_EQ(column.gradient.points[2].color, orange);
  EXPECT_EQ(column.gradient.points[3].color, predicate::lerpColor(orange, red, 0.5));
  EXPECT_EQ(column.gradient.points[4].color, red);
  EXPECT_EQ(valuesOf(column.gradient), (std::vector<double>{0, 2, 4, 6, 8}));
}

// Item 6 is the last preset (Tag 3); applied after Clear it adds no points, and OK writes back an
// empty gradient.
TEST_F(GradientEditor, APresetLeavesAGradientWithoutPointsEmpty) {
  addText(u"a");
  column.gradient.type = GradientType::Continuous;
  run([](gui::TformGradient* f) {
    f->actionClear->Execute();
    TMenuItem* item = f->popupGradient->Items->Items[6];
    EXPECT_EQ(item->Tag, 3);
    item->OnClick(item);
    EXPECT_EQ(f->pointCount(), 0);
  });
  EXPECT_TRUE(column.gradient.points.empty());
}

// Both random items colour the four List points in place, keeping their texts and order.
TEST_F(GradientEditor, RandomColoursAreHuesEvenlyApart) {
  column.gradient.type = GradientType::List;
  column.gradient.points = {Point(0, DBL_MAX, u"a"), Point(0, DBL_MAX, u"b"), Point(0, DBL_MAX, u"c"),
                            Point(0, DBL_MAX, u"d")};
  struct Case {
    bool pastel;
    std::vector<std::uint32_t> colors;
  };
  // Hues 45, 135, 225 and 315 degrees at lightness 0.5.
  const Case cases[] = {
      {false, {rgb(255, 191, 0), rgb(0, 255, 64), rgb(0, 64, 255), rgb(255, 0, 191)}},
      {true, {rgb(255, 223, 127), rgb(127, 255, 159), rgb(127, 159, 255), rgb(255, 127, 223)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pastel);
    run([this, &c](gui::TformGradient* f) {
      // drawRandom is replaced with a fixed draw so the colours come out the same on every run.
      f->drawRandom = [] { return 405; };
      TMenuItem* item = c.pastel ? f->itemRandomPastel : f->itemRandom;
      item->OnClick(item);
    });
    std::vector<std::uint32_t> colors;
    for (const Point& p : column.gradient.points) colors.push_back(p.color);
    EXPECT_EQ(colors, c.colors);
    EXPECT_EQ(textsOf(column.gradient), (std::vector<String>{u"a", u"b", u"c", u"d"}));
  }
}

// randomLightness depends on the index and the count; the float results are compared exactly.
TEST(RandomLightness, DependsOnTheCount) {
  struct Case {
    int i, n;
    float lightness;
  };
  const Case cases[] = {{0, 1, 0.5f},  {7, 8, 0.5f},   {0, 9, 0.52f}, {1, 9, 0.4f},  {13, 14, 0.4f},
                        {0, 15, 0.4f}, {1, 15, 0.5f}, {2, 24, 0.75f}, {0, 25, 0.5f}, {1, 100, 0.5f}};
  for (const Case& c : cases) EXPECT_EQ(gui::randomLightness(c.i, c.n), c.lightness) << c.i << " of " << c.n;
}

// Walls 10 and 20 of widths 0 and 10, and a slab 30 without one.
const char* kWidths =
    R"({"id": 10, "entity": "IfcWall", "name": "W1", "propertySets": [{"name": "Q", "properties": [{"name": "Width", "type": "real", "value": 0}]}]},)"
    R"({"id": 20, "entity": "IfcWall", "name": "W2", "propertySets": [{"name": "Q", "properties": [{"name": "Width", "type": "real", "value": 10}]}]},)"
    R"({"id": 30, "entity": "IfcSlab", "name": "S1"})";

// Update Colours first resets the element colours set beforehand, then colours the walls by width
// from the gradient, green for 0 and blue for 10, with a single redraw; the slab without a width
// ends at 0.
TEST_F(GradientEditor, UpdateColoursResetsThenColoursTheModesElementsWithOneRedraw) {
  openObjects(kWidths);
  objects::modelInfo.reset();
  const std::uint32_t green = rgb(0, 255, 0), blue = rgb(0, 0, 255);
  struct Case {
    predicate::SelectorMode mode;
    std::uint32_t wall1, wall2;
  };
  // With All both walls are coloured; with Selected only the selected wall 20 is, and wall 10 is
  // only reset.
  const Case cases[] = {{predicate::All, green, blue}, {predicate::Selected, 0, blue}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    selector.mode = c.mode;
    // Wall 20 is selected and walls 10 and 30 precoloured in each case, so a reset shows as colour
    // 0.
    sim().userSelect({20});
    sim().setColor(10, rgb(9, 9, 9));
    sim().setColor(30, rgb(9, 9, 9));
    column.gradient.type = GradientType::Continuous;
    column.gradient.points = {Point(green, 0, u""), Point(blue, 10, u"")};
    // The redraw count is taken before the run so exactly one more can be checked.
    const int redraws = sim().invalidations();
    // The run is cancelled, yet the viewer's colours are already changed by the action.
    run([](gui::TformGradient* f) { f->actionUpdateColors->Execute(); }, mrCancel);
    EXPECT_EQ(sim().colorOf(10), c.wall1);
    EXPECT_EQ(sim().colorOf(20), c.wall2);
    EXPECT_EQ(sim().colorOf(30), 0u);
    EXPECT_EQ(sim().invalidations(), redraws + 1);
  }
}

// A text whose rest after the number would change the value ("5-", a pasted "5–" or "10–20") is
// refused as no number too, with the same message, and the point keeps its value. One session of
// the editor takes every case.
TEST_F(GradientEditor, ATypedValueThatIsNoNumberIsRefusedAndThePointKeepsItsValue) {
  // Each case gives the text typed or pasted over the first value, whether it is refused, the
  // value the point must hold afterwards, and whether it goes through the clipboard.
  struct Case {
    const char* name;
    std::u16string typed;
    bool refused;
    double value;
    bool pasted = false;
  } cases[] = {
      {"two minus signs and both separators", u"--1,2.3", true, 2.5},
      {"past the largest double", std::u16string(400, u'9'), true, 2.5},
      {"the other separator", u"7,25", false, 7.25},
      {"a minus after the number", u"5-", true, 2.5},
      {"an en dash after the number, pasted", u"5\u2013", true, 2.5, true},
      {"a range of numbers, pasted", u"10\u201320", true, 2.5, true},
      {"a negative number, pasted with an en dash", u"\u20135", false, -5, true},
  };
  // The expected message is the localized not-a-number text, with its default.
  const std::u16string noNumber = localize("editor.not_a_number", u"Tekst nie jest liczbą.");
  column.gradient.type = GradientType::Continuous;
  column.gradient.points = {Point(rgb(1, 2, 3), 2.5, u""), Point(0, 10, u"")};
  run([&](gui::TformGradient* f) {
    for (const Case& c : cases) {
      // All cases share one session, so the first value is reset and the rows refreshed before
      // each.
      f->gradient->points[0].value = 2.5;
      f->updateRows();
      std::vector<std::u16string> messages;
      // Each case collects the texts of message dialogs shown while it runs, so the message count
      // belongs to that case.
      vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* m) {
        messages.push_back(static_cast<Tdlg_message*>(m)->messageText.str());
      });
      const TRect r = f->grid->CellRect(1, 1);
      vclsim::dblClick(f->grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      vclsim::processMessages();
      ASSERT_TRUE(f->editNumber->Focused()) << c.name;
      // Selecting all makes the typed or pasted text replace the shown value.
      f->editNumber->SelectAll();
      if (c.pasted) {
        // Pasted cases go through the clipboard and Ctrl+V rather than typing.
        Clipboard()->AsText = UnicodeString(c.typed);
        vclsim::pressKey('V', TShiftState{ssCtrl});
      } else {
        vclsim::typeText(c.typed);
      }
      // Moving the focus to the grid commits the edit; a refused value keeps the focus in the
      // editor.
      f->grid->SetFocus();
      vclsim::processMessages();
      EXPECT_EQ(f->editNumber->Focused(), c.refused) << c.name << ": a refused value keeps the editor";
      if (c.refused) {
        // Escape abandons the refused text so the focus can leave the editor.
        vclsim::pressKey(VK_ESCAPE);
        f->grid->SetFocus();
        vclsim::processMessages();
      }
      // A refused value shows exactly one not-a-number message; an accepted one shows none.
      EXPECT_EQ(messages, c.refused ? std::vector<std::u16string>{noNumber} : std::vector<std::u16string>{})
          << c.name;
      ASSERT_EQ(f->gradient->points.size(), 2u) << c.name;
      EXPECT_EQ(f->gradient->points[0].value, c.value) << c.name;
    }
  });
  // The last case's -5 is accepted, and OK writes it back.
  EXPECT_EQ(column.gradient.points[0].value, -5) << "the last value accepted";
}

}  // namespace

namespace {

// The editor's panels in a viewer started in each theme: the tool bar's skin draws on the theme's
// face colour, and the type and button bars stand on it too.
TEST_F(GradientEditor, ItsBarsStandOnTheThemesGroundInEveryTheme) {
  // One source value is enough for the editor to open with its bars.
  addNumber(1, 0.08);
  runInEveryTheme([&](gui::TformGradient* f) {
    // Theme colour 0 is the face colour the three bars must stand on.
    const TColor face = static_cast<TColor>(sim().guiColor(0));
    expectToolBarOnGround(f->panelButtons, face, "the tool bar");
    expectToolBarOnGround(f->panelTop, face, "the type bar");
    expectToolBarOnGround(f->panelBottom, face, "the bottom bar");
  });
}

// The editor's grid painted in each theme: the header cells run from theme colour 11 down to 12
// under a header text that reads on both, and the current row's glass gradient stays light under
// its value's dark text.
TEST_F(GradientEditor, InEveryThemeTheHeaderAndTheCurrentRowRead) {
  // Two values give a first point row to make current and paint.
  addNumber(1, 0.08);
  addNumber(1, 0.14);
  runInEveryTheme(
        [&](gui::TformGradient* f) {
          MX_tree_grid* g = f->grid;
          g->Row = 1;
          TBitmap picture;
          vclsim::paintToBitmap(g, &picture);
          auto px = [&](int x, int y) { return static_cast<TColor>(picture.Canvas->Pixels[x][y]); };
          // Extracts one 8-bit channel of a TColor at bit offset 0, 8 or 16.
          auto channel = [](TColor c, int s) { return static_cast<int>(static_cast<std::uint32_t>(c) >> s & 0xFF); };
          // Within the colours' span, channel by channel (2 levels of rounding allowed).
          auto within = [&](TColor c, std::initializer_list<TColor> span) {
            // Each channel of c must lie within the span's channel range, widened by 2 on each
            // side.
            for (int s = 0; s < 24; s += 8) {
              int lo = 255, hi = 0;
              for (TColor e : span) lo = std::min(lo, channel(e, s)), hi = std::max(hi, channel(e, s));
              if (channel(c, s) < lo - 2 || channel(c, s) > hi + 2) return false;
            }
            return true;
          };
          // Sum of absolute channel differences, used to tell which end colour a pixel is closer
          // to.
          auto distance = [&](TColor a, TColor b) {
            int d = 0;
            for (int s = 0; s < 24; s += 8) d += std::abs(channel(a, s) - channel(b, s));
            return d;
          };
          // The colour in the cell that contrasts most with the ground: its text.
          auto text = [&](const TRect& r, TColor ground) {
            // Starts from the ground and keeps the pixel with the highest contrast to it, 2 pixels
            // in from each edge.
            TColor best = ground;
            for (int x = r.Left + 2; x < r.Right - 2; ++x)
              for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
                if (vcl_mx::contrastRatio(px(x, y), ground) > vcl_mx::contrastRatio(best, ground)) best = px(x, y);
            return best;
          };
          const TColor top = static_cast<TColor>(sim().guiColor(11)), bottom = static_cast<TColor>(sim().guiColor(12));
          const TRect header = g->CellRect(1, 0);
          // Pixels near the top and bottom of the header must be within theme colours 11 and 12
          // and nearer to the top and bottom one respectively.
          const TColor high = px(header.Left + 4, header.Top + 2), low = px(header.Left + 4, header.Bottom - 3);
          EXPECT_TRUE(within(high, {top, bottom}) && distance(high, top) < distance(high, bottom)) << std::hex << high;
          EXPECT_TRUE(within(low, {top, bottom}) && distance(low, bottom) < distance(low, top)) << std::hex << low;
          const TColor caption = text(header, top);
          // The header caption must reach 4.5:1 against both ends of the header's gradient.
          EXPECT_GE(vcl_mx::contrastRatio(caption, top), 4.5) << std::hex << caption;
          EXPECT_GE(vcl_mx::contrastRatio(caption, bottom), 4.5) << std::hex << caption;

          auto gui = [&](int i) { return static_cast<TColor>(sim().guiColor(i)); };
          const TRect current = g->CellRect(1, 1);
          // The current row's ground is sampled 3 in from its right edge and 2 from its top; it
          // must fall within theme colours 13 to 15 or within 16 to 18.
          const TColor ground = px(current.Right - 3, current.Top + 2);
          EXPECT_TRUE(within(ground, {gui(13), gui(14), gui(15)}) || within(ground, {gui(16), gui(17), gui(18)}))
              << "the current row's gradient, not the plain cell: " << std::hex << ground;
          const TColor value = text(current, ground);
          // The value's text must reach 4.5:1 against the current row's ground at the top and at
          // the bottom end.
          EXPECT_GE(vcl_mx::contrastRatio(value, ground), 4.5) << std::hex << value << " on " << ground;
          const TColor end = px(current.Right - 3, current.Bottom - 3);
          EXPECT_GE(vcl_mx::contrastRatio(value, end), 4.5) << std::hex << value << " on " << end;
          // Both cell editors' font colour must reach 4.5:1 against the editor's own colour.
          for (TWinControl* editor : std::initializer_list<TWinControl*>{f->editNumber, f->editText})
            EXPECT_GE(vcl_mx::contrastRatio(editor->Font->Color, editor->Color), 4.5) << "the cell editors' text";
        });
}

}  // namespace
