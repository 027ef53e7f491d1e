#include "gui/gradient_editor.h"

#include <cmath>
#include <functional>

#include <winsim.h>

#include "forms_fixture.h"

namespace {

using predicate::GradientType;
using predicate::Point;

std::uint32_t rgb(int r, int g, int b, int a = 255) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
         static_cast<std::uint32_t>(a) << 24;
}

class GradientEditor : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    column.type = exporter::PropertyValue;
    column.name = u"Width";
    values.key = u"Width";
  }
  void addNumber(int type, double x) {
    objects::Value v;
    v.assign(type, x, u"");
    values.values.insert(v);
  }
  void addText(const WCHAR* t) {
    objects::Value v;
    v.assign(0, 0, t);
    values.values.insert(v);
  }
  // Runs the editor; the script drives the open form, then it answers with the result.
  bool run(std::function<void(gui::TformGradient*)> script, int result = mrOk) {
    vclsim::setModalHandler<gui::TformGradient>([this, script, result](gui::TformGradient* f) {
      form = f;
      if (script) script(f);
      f->ModalResult = result;
    });
    return gui::editGradient(&plugin, column, &values, selector, nullptr);
  }
  GridCellData cell(int col, int row) {
    GridCellData c;
    c.col = col;
    c.colId = col;
    c.row = row;
    form->gridOnCellData(nullptr, c);
    return c;
  }
  static std::vector<double> valuesOf(const predicate::Gradient& g) {
    std::vector<double> out;
    for (const Point& p : g.points) out.push_back(p.value);
    return out;
  }
  static std::vector<String> textsOf(const predicate::Gradient& g) {
    std::vector<String> out;
    for (const Point& p : g.points) out.push_back(p.text);
    return out;
  }

  exporter::Column column;
  objects::Values values;
  predicate::Selector selector;
  gui::TformGradient* form = nullptr;
};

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
    ASSERT_TRUE(run(nullptr));
    EXPECT_EQ(column.gradient.type, c.type);
    EXPECT_EQ(valuesOf(column.gradient), c.values);
    EXPECT_EQ(textsOf(column.gradient), c.texts);
    for (const Point& p : column.gradient.points) EXPECT_EQ(p.color, 0u);
  }
}

TEST_F(GradientEditor, ASourceWithoutValuesGivesAnEmptyList) {
  ASSERT_TRUE(run([](gui::TformGradient* f) {
    EXPECT_EQ(f->comboType->ItemIndex, 2);
    EXPECT_EQ(f->grid->RowCount, 2);  // the header and the add row
    EXPECT_FALSE(f->gradientBox->Visible);
  }));
  EXPECT_EQ(column.gradient.type, GradientType::List);
  EXPECT_TRUE(column.gradient.points.empty());
}

TEST_F(GradientEditor, CancelLeavesTheColumnAndOkWritesTheCopyBack) {
  column.gradient.type = GradientType::Discreet;
  column.gradient.points = {Point(rgb(1, 2, 3), 1, u""), Point(rgb(4, 5, 6), 4, u"")};
  auto edit = [](gui::TformGradient* f) {
    f->comboType->ItemIndex = 2;
    f->comboType->OnChange(f->comboType);
    f->gradient->points.pop_back();
    f->updateRows();
    f->grid->Row = 1;
    f->editText->Text = u"x";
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

TEST_F(GradientEditor, CellsShowValuesMarksAndTheAddRow) {
  column.gradient.type = GradientType::Continuous;
  column.gradient.points = {Point(rgb(1, 2, 3), 1.23456789, u""), Point(0, 2, u""), Point(0, DBL_MAX, u"")};
  run([this](gui::TformGradient* f) {
    EXPECT_EQ(f->grid->RowCount, 5);
    EXPECT_EQ(f->Caption, plugin.getText("text.GradientEditor") + u" - Width");
    EXPECT_EQ(cell(1, 1).text, u"1.234568");
    EXPECT_TRUE(cell(1, 1).hasFlag(gcfEditable));
    EXPECT_TRUE(cell(1, 2).hasFlag(gcfReadOnly));
    EXPECT_EQ(cell(1, 2).textColor, static_cast<TColor>(0x808080));
    EXPECT_EQ(cell(1, 3).text, u"");
    EXPECT_TRUE(cell(1, 3).hasFlag(gcfEditable));
    EXPECT_EQ(cell(0, 1).text, u"");
    EXPECT_EQ(cell(2, 4).text, plugin.getText("text.PlusAdd"));
    EXPECT_EQ(cell(1, 4).text, u"");
    f->comboType->ItemIndex = 1;
    f->comboType->OnChange(f->comboType);
    EXPECT_EQ(cell(0, 1).text, u"<=");
    EXPECT_EQ(cell(0, 4).text, u"");
    EXPECT_EQ(cell(0, 1).cellType, 3);
  });
}

TEST_F(GradientEditor, PickingOnTheAddRowAppendsAPointAndCancelChangesNothing) {
  column.gradient.points = {Point(rgb(1, 2, 3), 1, u""), Point(0, 2, u"")};
  run([](gui::TformGradient* f) {
    GridEditorCell add;
    add.row = 3;
    add.col = add.colId = 2;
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
    f->gridOnCustomEditor(nullptr, first);
  });
  ASSERT_EQ(column.gradient.points.size(), 3u);
  EXPECT_EQ(column.gradient.points[2].color, rgb(255, 0, 0, 0x80));
  EXPECT_EQ(column.gradient.points[0].color, rgb(0, 255, 0));
}

TEST_F(GradientEditor, ValueEditorsWriteOnlyWhenModified) {
  column.gradient.points = {Point(rgb(1, 1, 1), 0, u""), Point(0, 5, u""), Point(0, 10, u"")};
  run([](gui::TformGradient* f) {
    EXPECT_EQ(f->grid->Columns()->item(1)->Editor, f->editNumber);
    f->grid->Row = 1;
    f->editNumber->OnEnter(f->editNumber);
    EXPECT_FALSE(f->buttonOk->Default);
    EXPECT_FALSE(f->buttonCancel->Cancel);
    f->editNumber->set_value(20);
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
  const std::vector<double> expected = {20, 70.0 / 3, 80.0 / 3, 30};
  ASSERT_EQ(column.gradient.points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(column.gradient.points[i].value, expected[i], 1e-9);
}

}  // namespace
