#include "gui/properties_panel.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include "common/base/localization.h"
#include "common/controls/column_grid.h"
#include "forms_fixture.h"
#include "shell/plugin/plugin.h"

namespace {

class Panel : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    panel = Construct<TFormProperties>(&plugin, &map);
  }
  void TearDown() override {
    FreeAndNil(panel);
    FormsTest::TearDown();
  }
  // The node of a row name below a parent (the first one).
  static PropertiesTree* child(Smp_Node* parent, const char16_t* name) {
    for (Smp_Node* c = parent->firstChild; c; c = c->nextSibling)
      if (static_cast<PropertiesTree*>(c)->name == name) return static_cast<PropertiesTree*>(c);
    return nullptr;
  }
  // The rows the grid shows below its header.
  int rows() const { return panel->gridProperties->RowCount - panel->gridProperties->FixedRows; }
  // The user clicks the node's tree sign, or its name.
  void click(PropertiesTree* node, bool onSign = true) {
    MX_tree_grid* g = panel->gridProperties;
    int row = g->getRowFromNodesMap(node);
    ASSERT_GE(row, 1) << "the node is shown";
    TRect r = g->CellRect(g->get_col_nr(0), row);
    int textStart = r.Left + g->GetNodeOffset(node, true);
    vclsim::click(g, onSign ? textStart - 9 : textStart + 10, (r.Top + r.Bottom) / 2);
  }
  TFormProperties* panel = nullptr;
};

TEST_F(Panel, AnEntryShowsItsQuantityUnitsAndTotals) {
  map.assign(11, row(u"K1", 2));
  map.find(11)->quantity = 12.5;
  map.find(11)->quantityKind = 1;
  panel->showObjectData(11);
  PropertiesTree& root = panel->root;
  EXPECT_EQ(root.name, u"Carbonet Data");
  EXPECT_TRUE(root.bold);
  PropertiesTree* q = child(&root, u"Quantity");
  ASSERT_TRUE(q);
  EXPECT_EQ(q->value, u"12.5");
  EXPECT_EQ(q->unit, u"m2");
  EXPECT_EQ(child(child(&root, u"Classification"), u"Unit of ref.")->unit, u"m2");
  PropertiesTree* co2 = child(child(&root, u"Environmental impact"), u"CO2");
  EXPECT_EQ(child(co2, u"Reference")->unit, u"t/m2");
  EXPECT_EQ(child(co2, u"Total")->value, u"0.25");
  EXPECT_EQ(child(co2, u"Total")->unit, u"t");
  // Budget stands beside the environmental impact, not under it.
  EXPECT_TRUE(child(&root, u"Budget"));
  EXPECT_FALSE(child(child(&root, u"Environmental impact"), u"Budget"));
  EXPECT_EQ(child(child(&root, u"Classification"), u"Code")->firstChild != nullptr, true);
}

TEST_F(Panel, QuantityZeroHasNoUnitAndZeroTotals) {
  map.assign(12, row(u"K1", 3));
  panel->showObjectData(12);
  PropertiesTree* q = child(&panel->root, u"Quantity");
  EXPECT_EQ(q->value, u"0");
  EXPECT_EQ(q->unit, u"");
  EXPECT_EQ(child(child(child(&panel->root, u"Environmental impact"), u"H2O"), u"Total")->value, u"0");
}

TEST_F(Panel, GroupsStartCollapsedAndATreeSignClickIsKeptAcrossElements) {
  map.assign(11, row(u"K1", 2));
  map.assign(12, row(u"K2", 2));
  panel->Show();
  panel->showObjectData(11);
  for (const char16_t* name : {u"Classification", u"Environmental impact", u"Budget", u"Excel file name"})
    EXPECT_FALSE(child(&panel->root, name)->isExpanded()) << winsim::utf16ToUtf8(name);
  EXPECT_EQ(rows(), 6);
  PropertiesTree* impact = child(&panel->root, u"Environmental impact");
  click(impact, false);
  EXPECT_EQ(rows(), 6) << "a click on the name opens nothing";
  click(impact);
  EXPECT_TRUE(impact->isExpanded());
  EXPECT_EQ(rows(), 9);
  panel->showObjectData(12);
  EXPECT_TRUE(child(&panel->root, u"Environmental impact")->isExpanded());
  EXPECT_EQ(rows(), 9);
  // Closed again by its sign: the next element shows it closed.
  click(child(&panel->root, u"Environmental impact"));
  panel->showObjectData(11);
  EXPECT_FALSE(child(&panel->root, u"Environmental impact")->isExpanded());
  EXPECT_EQ(rows(), 6);
}

// The number a shown text rounds the whole one to, counted in significant digits: "" when the
// text is no such rounding (cut, or other digits).
std::string roundingOf(const String& shown, double whole) {
  std::string text = winsim::utf16ToUtf8(shown.c_str());
  std::size_t mantissa = text.find('E');
  int digits = 0;
  bool leading = true;
  for (char c : text.substr(0, mantissa)) {
    if (c < '0' || c > '9') continue;
    if (c != '0') leading = false;
    if (!leading) ++digits;
  }
  if (digits == 0) return "";
  char expected[40];
  std::snprintf(expected, sizeof expected, "%.*e", digits - 1, whole);
  return std::strtod(text.c_str(), nullptr) == std::strtod(expected, nullptr) ? std::to_string(digits) : "";
}

// At the tab sheet's width in the viewer (213 pixels) and at the designed size, with quantities
// summed from several measures as the measurement sums them (15 significant digits) and a short
// one: every row is one line, no sideways scrolling, each unit whole. A number that does not fit
// shows the most digits that do, rounded, at least four, and its hint shows it whole; the names
// of the numbers' rows stay whole; a longer text (the workbook's path, the description, a group's
// name at the narrow width) ends in an ellipsis, its hint showing it whole.
TEST_F(Panel, EachValueIsReadWithItsUnitWithoutScrollingSideways) {
  auto sum = [](std::initializer_list<double> measures) {
    double q = 0;
    for (double m : measures) q += m;
    return q;
  };
  const struct Quantity {
    const char* what;
    double value;
    double budget;
  } quantities[] = {
      {"a short one", 12.5, 3},
      {"three measures", sum({2.0, 0.64159265358979, 1.6}), 3},
      {"a sum off by its last bit", sum({0.1, 0.2, 0.7, 1.7}), 1234.567},
      {"large and small", sum({1234.56789, 0.000123456789, 98.7654321}), 0.0123456789},
  };
  const struct Size {
    int width, height;
    bool textsWhole;
  } sizes[] = {{213, 480, false}, {651, 338, true}};
  bool rounded = false;
  for (const Quantity& quantity : quantities)
    for (const Size& size : sizes) {
      const std::string at = std::string(quantity.what) + " at " + std::to_string(size.width);
      map.assign(11, row(u"K1", 2));
      MoravelDataTab* e = map.find(11);
      e->sourceWorkbook = u"Z:\\Projects\\Reference data\\Carbonet reference workbook.xlsx";
      e->description = u"Cast in place concrete wall, 250 mm";
      e->quantity = quantity.value;
      e->quantityKind = 1;
      e->co2 = 0.0234567;
      e->budget = quantity.budget;
      panel->ClientWidth = size.width;
      panel->ClientHeight = size.height;
      panel->initGrid();
      panel->Show();
      panel->showObjectData(11);
      MX_tree_grid* g = panel->gridProperties;
      g->change_all_state(true);
      ASSERT_EQ(rows(), 24) << at;
      int total = 0;
      for (int c = 0; c < g->ColCount; ++c) total += g->ColWidths[c] + 1;
      EXPECT_LE(total, g->ClientWidth + 1) << at << " " << g->ColWidths[0] << " " << g->ColWidths[1] << " " << g->ColWidths[2];
      EXPECT_FALSE(g->HorzScrollBarVisible()) << at;
      bool cut = false;
      for (int r = 1; r < g->RowCount; ++r) {
        EXPECT_EQ(g->RowHeights[r], g->RowHeights[1]) << "one line: row " << r << ", " << at;
        auto* node = static_cast<PropertiesTree*>(g->getNode(r));
        ASSERT_NE(node, nullptr);
        for (int c = 0; c < g->ColCount; ++c) {
          const bool fits = g->GetCellTextWidth(c, r) <= g->ColWidths[c];
          const String text = g->GetCellText(c, r);
          // A text value, and at the narrow width a name, may end in an ellipsis; a number's
          // name shows at least its first three letters.
          if ((c == 1 && !node->isNumber) || (c == 0 && !size.textsWhole)) {
            cut = cut || !fits;
            if (c == 0 && node->isNumber && !fits) {
              TBitmap measure;
              measure.Canvas->Font->Assign(g->Font);
              EXPECT_GE(g->ColWidths[0] - g->GetNodeOffset(node, true), measure.Canvas->TextWidth(node->name.SubString(1, 3) + u"\u2026"))
                  << winsim::utf16ToUtf8(text.c_str()) << ", " << at;
            }
            continue;
          }
          EXPECT_TRUE(fits) << winsim::utf16ToUtf8(text.c_str()) << ", " << at;
          if (c != 1 || text == node->value) continue;
          rounded = true;
          // Fewer digits, rounded, never cut; the hint shows the whole number.
          std::string digits = roundingOf(text, node->number);
          EXPECT_FALSE(digits.empty()) << winsim::utf16ToUtf8(text.c_str()) << " for " << winsim::utf16ToUtf8(node->value.c_str());
          EXPECT_GE(std::atoi(digits.c_str()), 4) << winsim::utf16ToUtf8(text.c_str());
          const TRect cell = g->CellRect(c, r);
          g->updateHint(cell.Right - 4, (cell.Top + cell.Bottom) / 2);
          ASSERT_NE(MX_common_grid::m_hint, nullptr);
          EXPECT_TRUE(MX_common_grid::m_hint->Visible) << at;
          EXPECT_EQ(MX_common_grid::m_hint->shownText, node->value) << at;
          MX_common_grid::m_hint->hide();
        }
      }
      EXPECT_EQ(cut, !size.textsWhole) << at;
      if (!size.textsWhole) {
        // The cut path and a cut name, pointed at: the hint holds each whole.
        const int r = g->getRowFromNodesMap(child(&panel->root, u"Excel file name"));
        const int impact = g->getRowFromNodesMap(child(&panel->root, u"Environmental impact"));
        ASSERT_GT(g->GetCellTextWidth(0, impact), g->ColWidths[0]);
        for (const auto& [col, row, whole] : {std::tuple<int, int, String>{1, r, e->sourceWorkbook},
                                              std::tuple<int, int, String>{0, impact, u"Environmental impact"}}) {
          const TRect c = g->CellRect(col, row);
          g->updateHint(c.Right - 4, (c.Top + c.Bottom) / 2);
          ASSERT_NE(MX_common_grid::m_hint, nullptr);
          EXPECT_TRUE(MX_common_grid::m_hint->Visible) << col;
          EXPECT_EQ(MX_common_grid::m_hint->shownText, whole);
          MX_common_grid::m_hint->hide();
        }
      }
    }
  EXPECT_TRUE(rounded) << "some number did not fit the narrow panel";
}

// Every cell, the header's included, answers a screen reader with its text; the empty panel
// reads its message.
TEST_F(Panel, EveryCellAnswersAScreenReader) {
  texts(5, "text.NoData=No data\n");
  MX_tree_grid* g = panel->gridProperties;
  EXPECT_EQ(accessibleName(g, 0, 1), u"No data");
  map.assign(11, row(u"K1", 2));
  map.find(11)->quantity = 12.5;
  map.find(11)->quantityKind = 1;
  panel->showObjectData(11);
  g->change_all_state(true);
  for (int c = 0; c < g->ColCount; ++c) EXPECT_EQ(accessibleName(g, c, 0), g->Columns()->item(c)->Caption.c_str());
  for (int r = 1; r < g->RowCount; ++r)
    for (int c = 0; c < g->ColCount; ++c) {
      std::u16string name = accessibleName(g, c, r), text = g->GetCellText(c, r).c_str();
      EXPECT_EQ(name.substr(name.size() - std::min(name.size(), text.size())), text) << c << "," << r;
    }
  EXPECT_EQ(accessibleName(g, 0, 3), u"Quantity");
  EXPECT_EQ(accessibleName(g, 1, 3), u"12.5");
  EXPECT_EQ(accessibleName(g, 2, 3), u"m2");
}

TEST_F(Panel, AnElementWithoutEntryLeavesTheRootAlone) {
  map.assign(11, row(u"K1", 2));
  panel->showObjectData(11);
  panel->showObjectData(0);
  EXPECT_EQ(panel->root.firstChild, nullptr);
  EXPECT_EQ(panel->root.name, u"Carbonet Data");
  EXPECT_EQ(panel->gridProperties->GetCellText(0, 1).Pos(u"Carbonet Data") > 0, true);
}

// The panel of the loaded plug-in takes the viewer's theme when the viewer changes it.
class PanelOfThePlugin : public SimulatedViewerTest {
 protected:
  void TearDown() override {
    if (plugin) plugin->onPluginUnload();
    plugin.reset();
    MX_column_grid::EnableColumnLocalization = false;
    setLocalizationCallback(nullptr);
    SimulatedViewerTest::TearDown();
  }
  std::unique_ptr<Plugin> plugin;
};

TEST_F(PanelOfThePlugin, FollowsAChangeOfTheViewersTheme) {
  plugin = std::make_unique<Plugin>(winsim::fakeModule(u"Z:\\p\\carbonet.dll"));
  plugin->onPluginLoad(7, 0, sim().mainWindow());
  ASSERT_NE(plugin->propertiesPanel, nullptr);
  MX_Colors* colors = plugin->propertiesPanel->gridProperties->Colors();
  for (int theme : {2, 1, 0}) {
    sim().setTheme(theme);
    plugin->onGuiColorsChange();
    EXPECT_EQ(static_cast<std::uint32_t>(colors->Background), sim().guiColor(6)) << theme;
    EXPECT_EQ(static_cast<std::uint32_t>(colors->SelGradientLo), sim().guiColor(18)) << theme;
    EXPECT_EQ(static_cast<std::uint32_t>(plugin->propertiesPanel->Color), sim().guiColor(0)) << theme;
  }
}

}  // namespace
