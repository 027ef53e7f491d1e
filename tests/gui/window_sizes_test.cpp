// The plug-in's windows at the smallest size each allows, with the shipped texts and with every
// text twice as long: each shown control lies inside its parent, the controls placed side by side
// do not cover one another, and the bottom buttons keep to the right edge. The pictures are left
// in the pictures folder for a person to look at.
#include <gtest/gtest.h>
#include <gdisim.h>
#include <vclsim.h>
#include <winsim.h>
#include <dxCore.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/base/window_config.h"
#include "common/controls/grid_export.h"
#include "common/controls/buttons.h"
#include "common/controls/form_bases.h"
#include "common/controls/message_dialog.h"
#include "gui/gradient_editor.h"
#include "gui/manual_add.h"
#include "gui/preview_save.h"
#include "gui/property_choose.h"
#include "gui/report_window.h"
#include "model/model_fixture.h"
#include "common/base/localization.h"
#include "shell/helpers.h"
#include "shell/localizer.h"
#include "shell/plugin/plugin.h"
#include "shell/settings.h"
#include "shell/theme.h"
#include "shell/vcl_plugin_base.h"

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

// Every shown button and check box below the parent holds its caption whole, or shows it ending
// in "…" with the whole text as its hint.
void expectCaptionsWhole(TWinControl* parent, const std::string& where) {
  for (int i = 0; i < parent->ControlCount; ++i) {
    TControl* c = parent->GetControl(i);
    if (!c->Visible) continue;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && !dynamic_cast<TCustomGrid*>(w)) expectCaptionsWhole(w, where);
    int room = -1;
    auto* speed = dynamic_cast<MX_custom_button*>(c);
    if (dynamic_cast<TButton*>(c)) room = c->Width - 8;
    else if (dynamic_cast<TCheckBox*>(c)) room = c->Width - 17;
    else if (speed && speed->hasCaption()) room = speed->captionRect().Width();
    if (room < 0) continue;
    const std::u16string caption = String(c->Caption).str();
    if (caption.empty()) continue;
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas->Font = c->Font;
    const int width = measure.Canvas->TextWidth(String(caption));
    if (width <= room) continue;
    // Cut: the platform's buttons end it in an ellipsis where the caption says so, the library's
    // tool buttons when they draw it; either way the hint holds it whole.
    const std::u16string hint = String(c->Hint).str();
    const bool whole = speed ? hint == caption
                             : caption.back() == u'\u2026' && c->ShowHint && hint.size() >= caption.size() &&
                                   hint.compare(0, caption.size() - 1, caption, 0, caption.size() - 1) == 0;
    EXPECT_TRUE(whole)
        << where << ": " << nameOf(c) << " cuts \"" << AnsiString(c->Caption.get()).c_str() << "\" (" << width
        << " px in " << room << ")";
  }
}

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
    FreeAndNil(plugin.reportWindow);
    dropTheme();
    vcl_mx::windowPlacements = nullptr;
    if (dxUnitsLoader()->Initialized()) dxUnitsLoader()->Finalize();
    ModelTest::TearDown();
  }
  // Reference rows KV-0 ... KV-(n-1), walls all.
  void addWallRows(int n) {
    for (int i = 0; i < n; ++i) {
      DataRow r;
      r.elementClass = u"IfcWall";
      r.kvtl = String(u"KV-") + String(std::to_string(i).c_str());
      r.description = u"Wall";
      plugin.dataSheet.rows.push_back(r);
    }
  }
  // The shipped texts, or each of them `times` times over.
  void useTexts(bool doubled, int times = 2) {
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
      out << line;
      for (int i = 1; i < times; ++i) out << line.substr(eq + 1);
      out << "\n";
    }
    texts(kPluginId, out.str());
  }
  // The viewer in the theme, with the theme objects the plug-in has once it is loaded.
  void useTheme(int theme) {
    dropTheme();
    // The skins exist once the plug-in is loaded.
    if (!dxUnitsLoader()->Initialized()) dxUnitsLoader()->Initialize();
    sim().setTheme(theme);
    vcl_mx::currentDesign = new vcl_mx::UpdateDesign(kPluginId);
    plugin.design = std::make_unique<vcl_mx::UpdateDesign>(kPluginId);
  }
  void dropTheme() {
    plugin.design.reset();
    delete vcl_mx::currentDesign;
    vcl_mx::currentDesign = nullptr;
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
    expectCaptionsWhole(form, what);
    for (std::size_t i = 0; i < atTheRight.size(); ++i)
      EXPECT_EQ(gapToTheRight(atTheRight[i]), gaps[i]) << what << ": " << nameOf(atTheRight[i]) << " follows the edge";
  }
  // The chooser over the caller's property "Name", shown.
  std::unique_ptr<gui::TformPropertyChoose, TObjectFree> shownChooser(gui::ChooserMode mode) {
    exporter::Property p;
    p.name = u"Name";
    std::unique_ptr<gui::TformPropertyChoose, TObjectFree> form(
        Construct<gui::TformPropertyChoose>(&plugin, &plugin.exporter, plugin.settings, mode, p));
    form->Show();
    return form;
  }
  // The gradient editor of a column of widths, run modally with the lines inside, then cancelled.
  void inGradientEditor(const std::function<void(gui::TformGradient*)>& inside) {
    exporter::Column column;
    column.type = exporter::PropertyValue;
    column.name = u"Width";
    objects::Values values;
    values.key = u"Width";
    predicate::Selector selector;
    vclsim::setModalHandler<gui::TformGradient>([&](gui::TformGradient* f) {
      inside(f);
      f->ModalResult = mrCancel;
    });
    gui::editGradient(&plugin, column, &values, selector, nullptr);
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
  int times;
  int theme;
  const char* name;
};
const TextCase kTexts[] = {{1, 0, "shipped_light"}, {2, 0, "doubled_light"}, {2, 1, "doubled_blue"},
                          {2, 2, "doubled_dark"},   {3, 0, "tripled_light"}, {3, 1, "tripled_blue"},
                          {3, 2, "tripled_dark"}};

TEST_F(WindowSizes, ThePropertyChooserKeepsItsButtonsAndToggles) {
  for (const TextCase& t : kTexts) {
    useTexts(t.times > 1, t.times);
    useTheme(t.theme);
    for (gui::ChooserMode mode : {gui::AddColumns, gui::ChangePropertySet}) {
      auto form = shownChooser(mode);
      const std::string what = std::string("property_chooser_") + (mode == gui::AddColumns ? "add_" : "change_") + t.name;
      atSmallest(form.get(), what,
                 {form->buttonOk, form->buttonCancel, form->buttonCaseSensitive, form->buttonHighlightFilter});
      EXPECT_EQ(gapToTheRight(form->buttonCancel), 8) << what;
      for (TControl* b : {static_cast<TControl*>(form->buttonCaseSensitive), static_cast<TControl*>(form->buttonWholeWords),
                          static_cast<TControl*>(form->buttonHighlightFilter)})
        EXPECT_TRUE(b->Visible) << what;
      // Each shown header caption whole in its column, the unit's beside its narrow sample too.
      MX_tree_grid* g = form->grid;
      for (int c = g->FixedCols; c < g->ColCount; ++c) {
        if (g->ColWidths[c] <= 0) continue;
        EXPECT_LE(g->GetCellTextWidth(c, 0), g->ColWidths[c]) << what << ": " << g->GetCellText(c, 0).toUtf8();
      }
      form->Hide();
    }
  }
}

TEST_F(WindowSizes, TheGradientEditorKeepsItsButtons) {
  for (const TextCase& t : kTexts) {
    useTexts(t.times > 1, t.times);
    useTheme(t.theme);
    const std::string what = std::string("gradient_editor_") + t.name;
    inGradientEditor([&](gui::TformGradient* f) {
      atSmallest(f, what, {f->buttonOk, f->buttonCancel, f->buttonUpdateColors});
    });
  }
}

TEST_F(WindowSizes, TheReportWindowsPagesFitItsSmallestWidth) {
  plugin.settings->panelOptionsVisible = true;
  for (const TextCase& t : kTexts) {
    useTexts(t.times > 1, t.times);
    useTheme(t.theme);
    TformExport* w = report();
    // Its designed size holds the shipped texts, so it opens at that size.
    if (t.times == 1) {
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

// The manual attribution dialog at its smallest: OK and Cancel whole and the header with four
// reference rows above them and the horizontal scroll bar, in every theme and with doubled texts;
// no row's text shows in the corner between the two bars.
TEST_F(WindowSizes, TheManualAttributionDialogKeepsItsButtonsAndAFewRows) {
  addWallRows(20);
  for (const TextCase& t : kTexts) {
    useTexts(t.times > 1, t.times);
    useTheme(t.theme);
    std::unique_ptr<TFormManualAdd, TObjectFree> form(
        Construct<TFormManualAdd>(&plugin, &plugin.dataSheet, &plugin.moravelMap));
    const std::string what = std::string("manual_attribution_") + t.name;
    vclsim::setModalHandler<TFormManualAdd>([&](TFormManualAdd* f) {
      atSmallest(f, what, {f->buttonCancel});
      EXPECT_GE(f->buttonOk->Left, 0) << what;
      MX_tree_grid* grid = f->gridManualAdd;
      EXPECT_GE(grid->VisibleRowCount, 4) << what << ": rows shown below the header";
      ASSERT_TRUE(grid->HorzScrollBarVisible()) << what;
      TBitmap picture;
      vclsim::paintToBitmap(grid, &picture);
      const int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
      // The bars' ground: the platform's in the light theme, else the dialog's.
      const TColor ground = static_cast<TColor>(ColorToRGB(t.theme == 0 ? clBtnFace : f->Color.get()) & 0xFFFFFF);
      int others = 0;
      for (int y = picture.Height - sbh; y < picture.Height; ++y)
        for (int x = picture.Width - sbw; x < picture.Width; ++x)
          if ((static_cast<TColor>(picture.Canvas->Pixels[x][y]) & 0xFFFFFF) != ground) ++others;
      EXPECT_EQ(others, 0) << what << ": the corner between the bars is the bars' ground";
      f->ModalResult = mrCancel;
    });
    EXPECT_FALSE(form->assignDataToObjects({}, true));
  }
}

// At the smallest height with the options panel hidden, Options shows the panel and the window
// grows to hold the whole options page; from the bottom of the work area it grows upwards.
TEST_F(WindowSizes, TheReportWindowGrowsWithTheOptionsPanel) {
  const TRect work = Screen->WorkAreaRect;
  plugin.settings->panelOptionsVisible = false;
  for (const TextCase& t : {kTexts[0], kTexts[3]}) {
    useTexts(t.times > 1, t.times);
    useTheme(t.theme);
    TformExport* w = report();
    w->pageControl->ActivePage = w->sheetPreview;
    vclsim::processMessages();
    atSmallest(w, std::string("report_preview_options_hidden_") + t.name);
    ASSERT_FALSE(w->preview->panelOptions->Visible);
    w->Top = work.Bottom - w->Height;
    const int height = w->Height;
    vclsim::click(w->preview->buttonOptions, 5, 5);
    vclsim::processMessages();
    ASSERT_TRUE(w->preview->panelOptions->Visible) << t.name;
    EXPECT_GT(w->Height, height) << t.name;
    EXPECT_LE(w->Top + w->Height, work.Bottom) << t.name << ": the grown window stays on the work area";
    gui::TformPreview* p = w->preview;
    EXPECT_LE(p->buttonSaveToFile->Top + p->buttonSaveToFile->Height, p->buttonSaveToFile->Parent->ClientHeight)
        << t.name << ": Save to file whole";
    expectLaidOut(w, std::string("report_preview_options_shown_") + t.name);
    EXPECT_TRUE(vclsim::writePng(w, std::string(CARBONET_PICTURES) + "/report_preview_options_shown_" + t.name + ".png"));
    FreeAndNil(plugin.reportWindow);
    plugin.settings->panelOptionsVisible = false;
  }
}

// Each plug-in window, owned by the viewer's window, opens on the work area with its caption bar
// and its size within it, from remembered placements on a monitor that is gone, beyond an edge,
// larger than any screen and smaller than the window allows; and with every text 300 times as
// long its minimum stays within the work area too.
TEST_F(WindowSizes, EveryWindowOpensOnTheWorkAreaFromAnyRememberedPlacement) {
  plugin.mainWindow = sim().mainWindow();
  vcl_mx::windowPlacements = plugin.settings->getWindowsGeometry();
  const TRect work = Screen->WorkAreaRect;
  struct Placement {
    int left, top, width, height;
    const char* what;
  } placements[] = {
      {300, -700, 674, 592, "above the screen"},
      {2500, 100, 686, 500, "beyond the right edge"},
      {-5000, -5000, 99999, 99999, "far off and larger than the screen"},
      {100, 100, 150, 100, "smaller than the window allows"},
  };
  std::string where;
  auto expectOnTheWorkArea = [&](TCustomForm* f) {
    const TRect r = f->BoundsRect;
    EXPECT_TRUE(r.Left >= work.Left && r.Top >= work.Top && r.Right <= work.Right && r.Bottom <= work.Bottom)
        << where << ": at " << r.Left << "," << r.Top << " " << r.Width() << "x" << r.Height();
    EXPECT_LE(f->Constraints->MinWidth.get(), work.Width()) << where;
    EXPECT_LE(f->Constraints->MinHeight.get(), work.Height()) << where;
    EXPECT_GE(f->Width, f->Constraints->MinWidth.get()) << where;
    EXPECT_GE(f->Height, f->Constraints->MinHeight.get()) << where;
  };
  // Opens each window once, as the user opens it, and checks it where it opened.
  auto openEach = [&](const std::string& label) {
    where = label + ", report window";
    expectOnTheWorkArea(report());
    FreeAndNil(plugin.reportWindow);
    where = label + ", property chooser";
    {
      std::unique_ptr<gui::TformPropertyChoose, TObjectFree> chooser(Construct<gui::TformPropertyChoose>(
          &plugin, &plugin.exporter, plugin.settings, gui::AddColumns, exporter::Property()));
      chooser->Show();
      expectOnTheWorkArea(chooser.get());
    }
    where = label + ", gradient editor";
    bool shown = false;
    inGradientEditor([&](gui::TformGradient* f) {
      shown = true;
      expectOnTheWorkArea(f);
    });
    EXPECT_TRUE(shown) << where;
    where = label + ", manual attribution";
    shown = false;
    vclsim::setModalHandler<TFormManualAdd>([&](TFormManualAdd* f) {
      shown = true;
      expectOnTheWorkArea(f);
      f->ModalResult = mrCancel;
    });
    std::unique_ptr<TFormManualAdd, TObjectFree> attribution(
        Construct<TFormManualAdd>(&plugin, &plugin.dataSheet, &plugin.moravelMap));
    attribution->assignDataToObjects({}, true);
    EXPECT_TRUE(shown) << where;
  };
  useTexts(false);
  {
    // Without a remembered placement the chooser opens centred, as the other dialogs do.
    std::unique_ptr<gui::TformPropertyChoose, TObjectFree> chooser(Construct<gui::TformPropertyChoose>(
        &plugin, &plugin.exporter, plugin.settings, gui::AddColumns, exporter::Property()));
    chooser->Show();
    EXPECT_NEAR(chooser->Left + chooser->Width / 2, Screen->Width / 2, 1) << "the chooser centred";
    EXPECT_NEAR(chooser->Top + chooser->Height / 2, Screen->Height / 2, 1) << "the chooser centred";
  }
  for (const Placement& p : placements) {
    for (const char* id : {"formExport", "formPropertyChoose", "formGradient", "FormManualAdd"}) {
      MX_window_config* item = findWindowConfig(vcl_mx::windowPlacements, AnsiString(id));
      if (!item) {
        item = static_cast<MX_window_config*>(vcl_mx::windowPlacements->Add());
        item->Id = AnsiString(id);
      }
      item->Left = p.left;
      item->Top = p.top;
      item->Width = p.width;
      item->Height = p.height;
      item->WindowState = wsNormal;
    }
    openEach(p.what);
  }
  vcl_mx::windowPlacements->Clear();
  useTexts(true, 300);
  openEach("every text 300 times as long");

  // What the work area cannot hold scrolls: every control of each page can be brought into view
  // with the bars, and the wheel scrolls too.
  for (int theme : {0, 2}) {
    useTheme(theme);
    TformExport* w = report();
    const std::string name = theme ? "dark" : "light";
    where = "300 times as long, " + name;
    ASSERT_TRUE(w->VertScrollBar->IsScrollBarVisible() || w->HorzScrollBar->IsScrollBarVisible())
        << where << ": ranges " << w->HorzScrollBar->Range.get() << " x " << w->VertScrollBar->Range.get();
    auto clientOf = [&](TControl* c) {
      const TPoint parent = c->Parent->ClientOrigin, form = w->ClientOrigin;
      const int x = parent.X + c->Left - form.X, y = parent.Y + c->Top - form.Y;
      return TRect(x, y, x + c->Width, y + c->Height);
    };
    std::function<void(TWinControl*, std::vector<TControl*>&)> shown = [&](TWinControl* parent,
                                                                         std::vector<TControl*>& out) {
      for (int i = 0; i < parent->ControlCount; ++i) {
        TControl* c = parent->GetControl(i);
        if (!c->Visible) continue;
        out.push_back(c);
        if (auto* wc = dynamic_cast<TWinControl*>(c)) shown(wc, out);
      }
    };
    // Each control checked once, in the light theme; the dark one is pictured.
    for (TcxTabSheet* page : {w->sheetColumns, w->sheetPreview}) {
      if (theme) break;
      w->pageControl->ActivePage = page;
      vclsim::processMessages();
      w->Perform(WM_VSCROLL, SB_TOP, 0);
      w->Perform(WM_HSCROLL, SB_TOP, 0);
      std::vector<TControl*> controls;
      shown(page, controls);
      for (TControl* c : controls) {
        const TRect at = clientOf(c);
        if (TRect(w->ClientRect).Contains(TPoint(at.Left, at.Top))) continue;
        w->HorzScrollBar->Position = w->HorzScrollBar->Position + at.Left;
        w->VertScrollBar->Position = w->VertScrollBar->Position + at.Top;
        const TRect r = clientOf(c), client = w->ClientRect;
        const std::string what = where + ", " + AnsiString(c->Name.get()).c_str();
        // Its top left comes into view, and all of it when it fits the client.
        EXPECT_TRUE(client.Contains(TPoint(r.Left, r.Top)) || r.Width() == 0 || r.Height() == 0)
            << what << " at " << r.Left << "," << r.Top;
        if (r.Width() <= client.Width() && r.Height() <= client.Height()) {
          EXPECT_TRUE(r.Right <= client.Right && r.Bottom <= client.Bottom) << what << " whole";
        }
      }
      // A control out of view that takes the focus scrolls into view, as the keyboard reaches it.
      w->Perform(WM_VSCROLL, SB_TOP, 0);
      w->Perform(WM_HSCROLL, SB_TOP, 0);
      TWinControl* far = nullptr;
      for (TControl* c : controls) {
        auto* wc = dynamic_cast<TWinControl*>(c);
        const TRect at = clientOf(c);
        if (wc && wc->CanFocus() && !dynamic_cast<TCustomForm*>(wc) && !TRect(w->ClientRect).Contains(TPoint(at.Left, at.Top)))
          far = wc;
      }
      ASSERT_TRUE(far) << where;
      far->SetFocus();
      const TRect r = clientOf(far), client = w->ClientRect;
      EXPECT_TRUE(client.Contains(TPoint(r.Left, r.Top))) << where << ", " << AnsiString(far->Name.get()).c_str()
                                                          << " focused at " << r.Left << "," << r.Top;
      if (r.Width() <= client.Width() && r.Height() <= client.Height()) {
        EXPECT_TRUE(r.Right <= client.Right && r.Bottom <= client.Bottom) << where << " focused control whole";
      }
    }
    // The bars and the wheel move the controls by what they scroll.
    w->Perform(WM_HSCROLL, SB_TOP, 0);
    const int left = clientOf(w->pageControl).Left;
    w->Perform(WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(w->HorzScrollBar->Position.get(), w->ClientWidth) << where;
    EXPECT_EQ(clientOf(w->pageControl).Left, left - w->HorzScrollBar->Position.get()) << where;
    const int paged = w->HorzScrollBar->Position;
    w->Perform(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_GT(w->HorzScrollBar->Position.get(), paged) << where << ": the wheel scrolls";
    w->Perform(WM_VSCROLL, SB_BOTTOM, 0);
    w->Perform(WM_HSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(w->HorzScrollBar->Position.get(), w->HorzScrollBar->Range.get() - w->ClientWidth) << where;
    EXPECT_EQ(clientOf(w->pageControl).Right, w->ClientWidth) << where << ": the right end in view";
    EXPECT_TRUE(vclsim::writePng(w, std::string(CARBONET_PICTURES) + "/report_300_times_bottom_right_" + name + ".png"));
    w->Perform(WM_VSCROLL, SB_TOP, 0);
    w->Perform(WM_HSCROLL, SB_TOP, 0);
    EXPECT_TRUE(vclsim::writePng(w, std::string(CARBONET_PICTURES) + "/report_300_times_top_left_" + name + ".png"));
    FreeAndNil(plugin.reportWindow);
  }
}

// In the dark theme every stroke of the chooser's and the gradient editor's tool images stands
// out 3:1 from the ground the buttons stand on (the least a graphic needs).
TEST_F(WindowSizes, ToolImagesStandOutFromTheDarkThemesGround) {
  useTexts(false);
  useTheme(2);
  auto expectLegible = [](TWinControl* bar, const std::string& what) {
    const TColor ground = static_cast<TColor>(ColorToRGB(bar->Color) & 0xFFFFFF);
    int checked = 0;
    for (int i = 0; i < bar->ControlCount; ++i) {
      auto* b = dynamic_cast<MX_custom_button*>(bar->GetControl(i));
      if (!b || !b->Visible || !b->ImageList.get() || b->ImageIndex < 0) continue;
      TCustomImageList* list = b->ImageList;
      TBitmap picture;
      picture.SetSize(list->Width, list->Height);
      picture.Canvas->Brush->Color = ground;
      picture.Canvas->FillRect(TRect(0, 0, list->Width, list->Height));
      list->Draw(picture.Canvas, 0, 0, b->ImageIndex);
      for (int y = 0; y < list->Height; ++y)
        for (int x = 0; x < list->Width; ++x) {
          const TColor c = static_cast<TColor>(picture.Canvas->Pixels[x][y]) & 0xFFFFFF;
          if (c == ground) continue;
          ++checked;
          if (vcl_mx::contrastRatio(c, ground) < 3.0) {
            ADD_FAILURE() << what << ": " << nameOf(b) << " at " << x << "," << y << " "
                          << vcl_mx::contrastRatio(c, ground) << ":1";
            y = list->Height;
            break;
          }
        }
    }
    EXPECT_GT(checked, 0) << what;
  };
  exporter::Property p;
  std::unique_ptr<gui::TformPropertyChoose, TObjectFree> chooser(
      Construct<gui::TformPropertyChoose>(&plugin, &plugin.exporter, plugin.settings, gui::AddColumns, p));
  chooser->Show();
  expectLegible(chooser->panelFilter, "the chooser's filter");
  expectLegible(chooser->panelBottom, "the chooser's single-line toggle");
  inGradientEditor(
      [&](gui::TformGradient* f) { expectLegible(f->panelButtons, "the gradient editor's tool bar"); });
}

// The colour most pixels of the rectangle have, and the strongest contrast a pixel of it makes
// with that colour: text drawn there reads when it is 4.5:1 or more.
struct Ground {
  TColor colour;
  double strongest;
};
Ground groundIn(TBitmap& picture, TRect r) {
  r = TRect(std::max<LONG>(0, r.Left), std::max<LONG>(0, r.Top), std::min<LONG>(picture.Width, r.Right),
            std::min<LONG>(picture.Height, r.Bottom));
  std::map<TColor, int> counts;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) ++counts[static_cast<TColor>(picture.Canvas->Pixels[x][y]) & 0xFFFFFF];
  Ground g{0, 1.0};
  int most = 0;
  for (auto [c, n] : counts)
    if (n > most) most = n, g.colour = c;
  for (auto [c, n] : counts) g.strongest = std::max(g.strongest, vcl_mx::contrastRatio(c, g.colour));
  return g;
}
TColor rgbOf(TColor c) { return static_cast<TColor>(ColorToRGB(c) & 0xFFFFFF); }

// In the dark theme every panel of the plug-in's dialogs is dark around its controls, the bottom
// rows with OK and Cancel too; a 2-pixel line is a bevel, no ground.
TEST_F(WindowSizes, TheDialogsPanelsAreDarkInTheDarkTheme) {
  useTexts(false);
  useTheme(2);
  addWallRows(3);
  const double white = vcl_mx::contrastRatio(static_cast<TColor>(0xFFFFFF), static_cast<TColor>(0));
  auto isDark = [&](TColor c) { return vcl_mx::contrastRatio(c, static_cast<TColor>(0xFFFFFF)) > white / 4; };
  int panels = 0;
  auto check = [&](TCustomForm* form, const std::string& what) {
    TBitmap picture;
    vclsim::paintToBitmap(form, &picture);
    EXPECT_TRUE(vclsim::writePng(form, std::string(CARBONET_PICTURES) + "/dark_panels_" + what + ".png"));
    std::function<void(TWinControl*)> walk = [&](TWinControl* parent) {
      for (int i = 0; i < parent->ControlCount; ++i) {
        auto* panel = dynamic_cast<TCustomPanel*>(parent->GetControl(i));
        if (!panel || !panel->Visible) continue;
        walk(panel);
        if (panel->Height <= 2) continue;
        ++panels;
        // The panel's own ground: its client area less its shown controls.
        const TPoint at = panel->ClientOrigin;
        const int x0 = at.X - form->Left, y0 = at.Y - form->Top;
        std::map<TColor, int> counts;
        for (int y = 0; y < panel->ClientHeight; ++y)
          for (int x = 0; x < panel->ClientWidth; ++x) {
            bool covered = false;
            for (int k = 0; k < panel->ControlCount && !covered; ++k) {
              TControl* c = panel->GetControl(k);
              covered = c->Visible && c->BoundsRect.get().Contains(TPoint(x, y));
            }
            if (!covered) ++counts[static_cast<TColor>(picture.Canvas->Pixels[x0 + x][y0 + y]) & 0xFFFFFF];
          }
        TColor ground = static_cast<TColor>(0xFFFFFF);
        int most = 0;
        for (auto [c, n] : counts)
          if (n > most) most = n, ground = c;
        EXPECT_TRUE(isDark(ground)) << what << ": " << nameOf(panel) << " is " << std::hex << ground;
      }
    };
    walk(form);
  };
  std::unique_ptr<TFormManualAdd, TObjectFree> manual(
      Construct<TFormManualAdd>(&plugin, &plugin.dataSheet, &plugin.moravelMap));
  vclsim::setModalHandler<TFormManualAdd>([&](TFormManualAdd* f) {
    check(f, "manual_attribution");
    f->ModalResult = mrCancel;
  });
  EXPECT_FALSE(manual->assignDataToObjects({}, true));
  for (gui::ChooserMode mode : {gui::AddColumns, gui::ChangePropertySet}) {
    auto form = shownChooser(mode);
    vclsim::processMessages();
    check(form.get(), mode == gui::AddColumns ? "property_chooser_add" : "property_chooser_change");
    form->Hide();
  }
  inGradientEditor([&](gui::TformGradient* f) { check(f, "gradient_editor"); });
  EXPECT_GE(panels, 7);
}

// In the dark theme the options page's check boxes stand on the page's own ground, the library's
// message box and a form's scroll bars are dark, and the gradient editor's values read on their
// rows: every text 4.5:1 on its ground.
TEST_F(WindowSizes, TextsReadOnTheirGroundsInTheDarkTheme) {
  useTexts(false);
  useTheme(2);
  const double white = vcl_mx::contrastRatio(static_cast<TColor>(0xFFFFFF), static_cast<TColor>(0));
  auto isDark = [&](TColor c) { return vcl_mx::contrastRatio(c, static_cast<TColor>(0xFFFFFF)) > white / 4; };
  plugin.settings->panelOptionsVisible = true;
  TformExport* w = report();
  w->pageControl->ActivePage = w->sheetPreview;
  vclsim::processMessages();
  TcxTabSheet* sheet = w->preview->sheetReport;
  TBitmap page;
  vclsim::paintToBitmap(sheet, &page);
  const TColor sheetGround = groundIn(page, TRect(0, 0, 6, page.Height)).colour;
  EXPECT_TRUE(isDark(sheetGround));
  int boxes = 0;
  for (int i = 0; i < sheet->ControlCount; ++i) {
    auto* box = dynamic_cast<TCheckBox*>(sheet->GetControl(i));
    if (!box || !box->Visible) continue;
    ++boxes;
    const Ground g = groundIn(page, TRect(box->Left + 17, box->Top, box->Left + box->Width, box->Top + box->Height));
    const std::string what = AnsiString(box->Name.get()).c_str();
    EXPECT_EQ(g.colour, sheetGround) << what << ": no strip of its own behind the caption";
    // A disabled caption is greyed as the platform greys it.
    if (box->Enabled) {
      EXPECT_GE(g.strongest, 4.5) << what;
    }
  }
  EXPECT_EQ(boxes, 8);
  FreeAndNil(plugin.reportWindow);

  // The library's message box, themed through its look hook as once the plug-in is loaded.
  lookHook = &vcl_mx::applyLibraryLook;
  bool shown = false;
  vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
    shown = true;
    auto* box = static_cast<Tdlg_message*>(f);
    TBitmap picture;
    vclsim::paintToBitmap(box, &picture);
    EXPECT_TRUE(vclsim::writePng(box, std::string(CARBONET_PICTURES) + "/message_dark.png"));
    const TPoint origin = box->ClientOrigin;
    const int fx = origin.X - box->Left, fy = origin.Y - box->Top;
    for (TLabel* l : box->labels) {
      const TPoint at = l->Parent->ClientOrigin;
      const int x = at.X - origin.X + fx + l->Left, y = at.Y - origin.Y + fy + l->Top;
      const Ground g = groundIn(picture, TRect(x, y, x + l->Width, y + l->Height));
      EXPECT_TRUE(isDark(g.colour)) << "the message's ground is dark";
      EXPECT_GE(g.strongest, 4.5) << "the message reads";
    }
    EXPECT_FALSE(box->labels.empty());
    f->ModalResult = mrCancel;
  });
  showMessageDialog(u"Nothing was written.", u"Carbonet", MB_ICONWARNING, String(), String(), nullptr);
  EXPECT_TRUE(shown);
  lookHook = nullptr;

  // A report window whose texts the work area cannot hold scrolls on dark bars.
  useTexts(true, 300);
  w = report();
  vclsim::processMessages();
  const bool vert = w->VertScrollBar->IsScrollBarVisible(), horz = w->HorzScrollBar->IsScrollBarVisible();
  EXPECT_TRUE(vert || horz);
  TBitmap window;
  vclsim::paintToBitmap(w, &window);
  EXPECT_TRUE(vclsim::writePng(w, std::string(CARBONET_PICTURES) + "/report_300_times_dark_bars.png"));
  const TPoint origin = w->ClientOrigin;
  const int right = origin.X - w->Left + w->ClientWidth, bottom = origin.Y - w->Top + w->ClientHeight;
  const int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
  std::vector<TRect> bars;
  if (vert) bars.push_back(TRect(right, origin.Y - w->Top, right + sbw, bottom));
  if (horz) bars.push_back(TRect(origin.X - w->Left, bottom, right, bottom + sbh));
  if (vert && horz) bars.push_back(TRect(right, bottom, right + sbw, bottom + sbh));
  for (const TRect& bar : bars) {
    const Ground g = groundIn(window, bar);
    EXPECT_EQ(g.colour, rgbOf(w->Color)) << "a bar's track on the window's ground at " << bar.Left << "," << bar.Top;
  }
  FreeAndNil(plugin.reportWindow);
  useTexts(false);

  // Every value of a continuous gradient, the middle ones that only follow the ends included.
  exporter::Column column;
  column.type = exporter::PropertyValue;
  column.name = u"Width";
  column.gradient.type = predicate::GradientType::Continuous;
  column.gradient.points = {predicate::Point(0xFF0000FF, 1, u""), predicate::Point(0xFF00FF00, 2, u""),
                            predicate::Point(0xFFFF0000, 3, u"")};
  objects::Values values;
  values.key = u"Width";
  predicate::Selector selector;
  shown = false;
  vclsim::setModalHandler<gui::TformGradient>([&](gui::TformGradient* f) {
    shown = true;
    MX_tree_grid* grid = f->grid;
    // The values of the three points and the Add row's text, each row current in turn.
    const std::pair<int, int> cells[] = {{1, 1}, {1, 2}, {1, 3}, {2, 4}};
    for (int row = 1; row <= 4; ++row) {
      grid->Row = row;
      vclsim::processMessages();
      TBitmap picture;
      vclsim::paintToBitmap(grid, &picture);
      for (auto [id, r] : cells) {
        const TRect cell = grid->CellRect(grid->get_col_nr(id), r);
        const Ground g = groundIn(picture, TRect(cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1));
        EXPECT_GE(g.strongest, 4.5) << "column " << id << ", row " << r << " with row " << row << " current";
      }
    }
    EXPECT_TRUE(vclsim::writePng(f, std::string(CARBONET_PICTURES) + "/gradient_editor_dark.png"));
    f->ModalResult = mrCancel;
  });
  gui::editGradient(&plugin, column, &values, selector, nullptr);
  EXPECT_TRUE(shown);
}

// A grid's scroll bars take its form's bar colour as the form's own bars do: the platform's
// light bars in the light theme, in the blue and dark themes bars and the corner between them on
// the form's ground with a thumb that stands out 3:1 from its track. Each window with a grid at
// its smallest size, pictured in each theme.
TEST_F(WindowSizes, GridsScrollOnTheirFormsBarsInEveryTheme) {
  addWallRows(20);
  plugin.settings->panelOptionsVisible = true;
  useTexts(false);
  const double white = vcl_mx::contrastRatio(static_cast<TColor>(0xFFFFFF), static_cast<TColor>(0));
  std::vector<std::u16string> propertyNames;
  for (int i = 0; i < 30; ++i) propertyNames.push_back(u"Property " + String(std::to_string(i).c_str()).str());
  const char* const names[] = {"light", "blue", "dark"};
  for (int theme = 0; theme < 3; ++theme) {
    useTheme(theme);
    auto expectBars = [&](MX_tree_grid* grid, const std::string& what) {
      vclsim::processMessages();
      const bool vert = grid->VertScrollBarVisible(), horz = grid->HorzScrollBarVisible();
      EXPECT_TRUE(vert || horz) << what << ": the grid scrolls at the window's smallest size";
      const TColor track = rgbOf(theme == 0 ? clBtnFace : GetParentForm(grid)->Color.get());
      if (theme == 2) {
        EXPECT_GT(vcl_mx::contrastRatio(track, static_cast<TColor>(0xFFFFFF)), white / 4) << what << ": dark bars";
      }
      TBitmap picture;
      vclsim::paintToBitmap(grid, &picture);
      const int w = picture.Width, h = picture.Height;
      const int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
      std::vector<std::pair<const char*, TRect>> bars;
      if (vert) bars.push_back({"vertical", TRect(w - sbw, 0, w, h - (horz ? sbh : 0))});
      if (horz) bars.push_back({"horizontal", TRect(0, h - sbh, w - (vert ? sbw : 0), h)});
      for (const auto& [which, bar] : bars) {
        const Ground g = groundIn(picture, bar);
        EXPECT_EQ(g.colour, track) << what << ": the " << which << " bar's track";
        if (theme != 0) {
          EXPECT_GE(g.strongest, 3.0) << what << ": the " << which << " bar's thumb on its track";
        }
      }
      if (vert && horz) {
        const Ground g = groundIn(picture, TRect(w - sbw, h - sbh, w, h));
        EXPECT_EQ(g.colour, track) << what << ": the corner";
        EXPECT_EQ(g.strongest, 1.0) << what << ": the corner is the track's colour alone";
      }
    };
    const std::string name = names[theme];

    TformExport* w = report();
    w->pageControl->ActivePage = w->sheetPreview;
    vclsim::processMessages();
    atSmallest(w, "grid_bars_report_preview_" + name);
    expectBars(w->preview->grid, "report preview " + name);
    FreeAndNil(plugin.reportWindow);

    exporter::Property p;
    p.name = u"Name";
    std::unique_ptr<gui::TformPropertyChoose, TObjectFree> chooser(
        Construct<gui::TformPropertyChoose>(&plugin, &plugin.exporter, plugin.settings, gui::AddColumns, p));
    // More properties than its smallest list shows.
    for (const std::u16string& n : propertyNames) {
      objects::Property property;
      property.set = u"Carbonet";
      property.name = n.c_str();
      plugin.exporter.availableProperties[objects::PropertyPair{property.set, property.name}] = property;
    }
    chooser->buildTree();
    chooser->refreshGrid();
    chooser->Show();
    atSmallest(chooser.get(), "grid_bars_property_chooser_" + name);
    expectBars(chooser->grid, "property chooser " + name);
    chooser->Hide();

    std::unique_ptr<TFormManualAdd, TObjectFree> manual(
        Construct<TFormManualAdd>(&plugin, &plugin.dataSheet, &plugin.moravelMap));
    bool shown = false;
    vclsim::setModalHandler<TFormManualAdd>([&](TFormManualAdd* f) {
      shown = true;
      atSmallest(f, "grid_bars_manual_attribution_" + name);
      expectBars(f->gridManualAdd, "manual attribution " + name);
      f->ModalResult = mrCancel;
    });
    EXPECT_FALSE(manual->assignDataToObjects({}, true));
    EXPECT_TRUE(shown);
  }
}

// The messages the report save gives, with the shipped texts and the captions and buttons it
// gives them, drawn as a message box for the README: the question when the disk is full, and
// the warning naming the cells whose texts were cut.
TEST_F(WindowSizes, PicturesOfTheReportSavesMessages) {
  useTexts(false);
  // The library's own texts (the buttons) through the plug-in's hook, as once it is loaded.
  vcl_mx::currentLocalizer = new vcl_mx::Localizer(kPluginId);
  setLocalizationCallback(&vcl_mx::lookupLibraryText);
  const bool fixed = gdisim::fixedMetricFonts();
  gdisim::setFixedMetricFonts(false);
  winsim::setMessageFont(u"Segoe UI", -12);
  std::vector<UnicodeString> cells;
  for (int row = 5; row < 60; ++row) cells.push_back(String(u"Report!F") + IntToStr(row));
  std::u16string cut = translate(&plugin, "message.TextsCut").str();
  cut.replace(cut.find(u"%s"), 2, gridexport::cellNames(cells).str());
  // The question names the disk and what the save needs, as the workbook component tells them.
  std::u16string full = translate(&plugin, "message.DiskFullNeeds").str();
  full.replace(full.find(u"%s"), 2,
               u"Cannot write the workbook \"D:\\Reports\\House report.xlsx\": There is not enough space on the disk: "
               u"the workbook needs 1.9 MB on the disk of \"D:\\Reports\", which has 640 KB free.");
  const struct {
    const char* name;
    std::u16string text;
    String caption;
    unsigned flags;
    const char16_t* buttons;
  } cases[] = {
      // Asked through the system's message box: its own Yes and No.
      {"message_report_disk_full", full, pluginTitlePrefix(&plugin) + translate(&plugin, "text.Question"),
       MB_YESNO | MB_ICONQUESTION, u"Yes|No"},
      {"message_report_texts_cut", cut, String(gui::kProductName), MB_ICONWARNING, u""},
  };
  for (const auto& c : cases) {
    const std::string path = std::string(CARBONET_PICTURES) + "/" + c.name + ".png";
    bool shown = false;
    vclsim::setModalHandler("Tdlg_message", [&](TCustomForm* f) {
      shown = true;
      EXPECT_TRUE(vclsim::writePng(static_cast<TWinControl*>(f), path));
      f->ModalResult = mrCancel;
    });
    showMessageDialog(String(c.text), c.caption, c.flags, String(), String(c.buttons), nullptr);
    EXPECT_TRUE(shown) << c.name;
  }
  gdisim::setFixedMetricFonts(fixed);
  winsim::setMessageFont(u"", 0);
  setLocalizationCallback(nullptr);
  delete vcl_mx::currentLocalizer;
  vcl_mx::currentLocalizer = nullptr;
}

}  // namespace
