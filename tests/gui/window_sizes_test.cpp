// The plug-in's windows at the smallest size each allows, with the shipped texts and with every
// text twice as long: each shown control lies inside its parent, the controls placed side by side
// do not cover one another, and the bottom buttons keep to the right edge. The pictures are left
// in the pictures folder for a person to look at.
#include <gtest/gtest.h>
#include <vclsim.h>
#include <winsim.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gui/gradient_editor.h"
#include "gui/property_choose.h"
#include "gui/report_window.h"
#include "model/model_fixture.h"
#include "shell/plugin/plugin.h"
#include "shell/settings.h"

namespace {

std::string nameOf(TControl* c) {
  std::string n = c->Name.get().toUtf8();
  return n.empty() ? std::string(typeid(*c).name()) : n;
}

// Every shown control below the parent lies inside its parent's client area, and no two shown
// controls of one parent that are placed by position overlap.
void expectLaidOut(TWinControl* parent, const std::string& where) {
  const TRect client = parent->ClientRect;
  std::vector<TControl*> placed;
  for (int i = 0; i < parent->ControlCount; ++i) {
    TControl* c = parent->GetControl(i);
    if (!c->Visible) continue;
    const TRect r = c->BoundsRect;
    EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= client.Right && r.Bottom <= client.Bottom)
        << where << ": " << nameOf(c) << " (" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom
        << ") outside " << nameOf(parent) << " (" << client.Width() << "x" << client.Height() << ")";
    if (c->Align == alNone) placed.push_back(c);
    if (auto* w = dynamic_cast<TWinControl*>(c); w && !dynamic_cast<TCustomGrid*>(w)) expectLaidOut(w, where);
  }
  for (std::size_t i = 0; i < placed.size(); ++i)
    for (std::size_t j = i + 1; j < placed.size(); ++j) {
      TRect a = placed[i]->BoundsRect, b = placed[j]->BoundsRect;
      EXPECT_FALSE(a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom)
          << where << ": " << nameOf(placed[i]) << " covers " << nameOf(placed[j]) << " in " << nameOf(parent);
    }
}

int gapToTheRight(TControl* c) { return c->Parent->ClientWidth - (c->Left + c->Width); }

class WindowSizes : public ModelTest {
 protected:
  WindowSizes() : plugin(winsim::fakeModule(u"Z:\\p\\carbonet.dll")) {}
  void SetUp() override {
    ModelTest::SetUp();
    plugin.pluginId = kPluginId;
    plugin.settings = new Settings(String(dir.host("settings.xml").c_str()));
    plugin.reportButtonId = 41;
    openSample();
    exporter::Column& group = plugin.exporter.columns.add();
    group.name = u"IfcEntity";
    group.set = u" Element Specific";
    group.grouping = true;
    exporter::Column& name = plugin.exporter.columns.add();
    name.name = u"Name";
    name.set = u" Element Specific";
    std::filesystem::create_directories(CARBONET_PICTURES);
  }
  void TearDown() override {
    vclsim::clearModalHandlers();
    ModelTest::TearDown();
  }
  // The shipped texts, or each of them twice.
  void useTexts(bool doubled) {
    if (!doubled) {
      shippedTexts(kPluginId);
      return;
    }
    std::ifstream in(std::string(CARBONET_SOURCE_DIR) + "/data/carbonet_data/lang.en");
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
      std::size_t eq = line.find('=');
      if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
      out << line << line.substr(eq + 1) << "\n";
    }
    texts(kPluginId, out.str());
  }
  // The form at its smallest size, laid out, pictured and checked; the controls at the right
  // edge keep their distance from it.
  void atSmallest(TCustomForm* form, const std::string& what, std::vector<TControl*> atTheRight = {}) {
    std::vector<int> gaps;
    for (TControl* c : atTheRight) gaps.push_back(gapToTheRight(c));
    form->SetBounds(form->Left, form->Top, 1, 1);
    vclsim::processMessages();
    EXPECT_EQ(form->Width, form->Constraints->MinWidth.get()) << what;
    EXPECT_EQ(form->Height, form->Constraints->MinHeight.get()) << what;
    EXPECT_TRUE(vclsim::writePng(form, std::string(CARBONET_PICTURES) + "/smallest_" + what + ".png"));
    expectLaidOut(form, what);
    for (std::size_t i = 0; i < atTheRight.size(); ++i)
      EXPECT_EQ(gapToTheRight(atTheRight[i]), gaps[i]) << what << ": " << nameOf(atTheRight[i]) << " follows the edge";
  }
  TformExport* report() {
    plugin.onButtonClick(plugin.reportButtonId);
    auto* w = static_cast<TformExport*>(plugin.reportWindow);
    w->Show();
    return w;
  }

  Plugin plugin;
};

// The texts, and the viewer's theme the window opens in (0 light, 1 blue, 2 dark).
struct TextCase {
  bool doubled;
  int theme;
  const char* name;
};
const TextCase kTexts[] = {{false, 0, "shipped_light"}, {true, 2, "doubled_dark"}, {true, 1, "doubled_blue"}};

TEST_F(WindowSizes, ThePropertyChooserKeepsItsButtonsAndToggles) {
  for (const TextCase& t : kTexts) {
    useTexts(t.doubled);
    sim().setTheme(t.theme);
    for (gui::ChooserMode mode : {gui::AddColumns, gui::ChangePropertySet}) {
      exporter::Property p;
      p.name = u"Name";
      std::unique_ptr<gui::TformPropertyChoose, TObjectFree> form(
          Construct<gui::TformPropertyChoose>(&plugin, &plugin.exporter, plugin.settings, mode, p));
      form->Show();
      const std::string what = std::string("property_chooser_") + (mode == gui::AddColumns ? "add_" : "change_") + t.name;
      atSmallest(form.get(), what,
                 {form->buttonOk, form->buttonCancel, form->buttonCaseSensitive, form->buttonHighlightFilter});
      EXPECT_EQ(gapToTheRight(form->buttonCancel), 8) << what;
      for (TControl* b : {static_cast<TControl*>(form->buttonCaseSensitive), static_cast<TControl*>(form->buttonWholeWords),
                          static_cast<TControl*>(form->buttonHighlightFilter)})
        EXPECT_TRUE(b->Visible) << what;
      form->Hide();
    }
  }
}

TEST_F(WindowSizes, TheGradientEditorKeepsItsButtons) {
  exporter::Column column;
  column.type = exporter::PropertyValue;
  column.name = u"Width";
  objects::Values values;
  values.key = u"Width";
  predicate::Selector selector;
  for (const TextCase& t : kTexts) {
    useTexts(t.doubled);
    sim().setTheme(t.theme);
    const std::string what = std::string("gradient_editor_") + t.name;
    vclsim::setModalHandler<gui::TformGradient>([&](gui::TformGradient* f) {
      atSmallest(f, what, {f->buttonOk, f->buttonCancel, f->buttonUpdateColors});
      f->ModalResult = mrCancel;
    });
    gui::editGradient(&plugin, column, &values, selector, nullptr);
  }
}

TEST_F(WindowSizes, TheReportWindowsPagesFitItsSmallestWidth) {
  plugin.settings->panelOptionsVisible = true;
  for (const TextCase& t : kTexts) {
    useTexts(t.doubled);
    sim().setTheme(t.theme);
    TformExport* w = report();
    // Its designed size holds the shipped texts, so it opens at that size.
    if (!t.doubled) {
      EXPECT_EQ(w->ClientWidth, 658) << t.name;
    }
    w->pageControl->ActivePage = w->sheetColumns;
    vclsim::processMessages();
    atSmallest(w, std::string("report_columns_") + t.name);
    w->pageControl->ActivePage = w->sheetPreview;
    vclsim::processMessages();
    atSmallest(w, std::string("report_preview_") + t.name, {w->preview->buttonOptions, w->preview->buttonDefault});
    gui::TformPreview* p = w->preview;
    EXPECT_GE(std::min(p->buttonOptions->Left.get(), p->buttonDefault->Left.get()),
              p->spinExpandLevel->Left + p->spinExpandLevel->Width)
        << t.name << ": the right-hand buttons leave the expand spin free";
    FreeAndNil(plugin.reportWindow);
  }
}

// The names of the Columns page share the width the other columns leave, but never fall below
// their described widths: in a narrow grid the grid scrolls sideways instead, and with many
// columns the add row can be scrolled into view.
TEST_F(WindowSizes, TheColumnsPageKeepsTheNameColumnsWidthsAndScrolls) {
  useTexts(true);
  for (int i = 0; i < 30; ++i) {
    exporter::Column& c = plugin.exporter.columns.add();
    c.name = u"Name";
    c.set = u" Element Specific";
  }
  TformExport* w = report();
  w->pageControl->ActivePage = w->sheetColumns;
  vclsim::processMessages();
  MX_tree_grid* grid = w->columns->grid;
  grid->Align = alNone;
  grid->SetBounds(0, 60, 400, 200);
  vclsim::processMessages();
  for (int id : {gui::TformColumns::colName, gui::TformColumns::colSet}) {
    const int described = grid->Columns()->item(id)->Width;
    EXPECT_GE(described, 50);
    EXPECT_GE(grid->getColWidths(grid->get_col_nr(id)), described) << id;
  }
  EXPECT_TRUE(grid->HorzScrollBarVisible()) << "the grid scrolls sideways";
  const int addRow = grid->RowCount - 1;
  grid->SetFocus();
  vclsim::pressKey(VK_END, TShiftState{ssCtrl});
  vclsim::pressKey(VK_HOME);
  const TRect cell = grid->CellRect(grid->get_col_nr(gui::TformColumns::colName), addRow);
  EXPECT_FALSE(cell.IsEmpty()) << "the add row scrolled into view";
  EXPECT_LE(cell.Bottom, grid->ClientHeight);
  EXPECT_TRUE(vclsim::writePng(w, std::string(CARBONET_PICTURES) + "/columns_page_narrow_grid.png"));
  FreeAndNil(plugin.reportWindow);
}

}  // namespace
