// The column grid's chooser as a window: opened from the header menu, its size, colours and
// texts; the listed columns with their state pictures (locked ones grey); state clicks that hide
// and show grid columns, moves that exchange them, the defaults, and the align column's box.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/base/cmpt_common.h"
#include "common/base/localization.h"
#include "common/controls/buttons.h"
#include "common/controls/column_chooser.h"
#include "common/controls/column_grid.h"
#include "common/controls/panels.h"
#include "grid_fixture.h"

namespace {

// Five column descriptions for the grid; the empty caption of "sel" is listed under the localized
// selection text, and the line feed in "Quan\ntity" is shown as a blank ("Quan tity") in the list
// and in the align box.
const GRID_COLUMN kChooserColumns[] = {
    {"sel", u"", u"", 20, false},
    {"name", u"Name", u"", 80, false},
    {"qty", u"Quan\ntity", u"", 60, false},
    {"unit", u"Unit", u"", 40, false},
    {"note", u"Note", u"", 70, false},
};

// Each test gets a 400 x 200 column grid without scroll bars, set up from the five columns above,
// focused, and counting how often the chooser closes.
class ColumnChooser : public GridTest {
 protected:
  MX_column_grid* g = nullptr;
  // Tests that need an align column copy this and change only alignColId.
  INIT_GRID init{5, 8, -1, 1, 1, "columns", 1, false};
  // Raised once per chooser run, after its OK button closes it.
  int closed = 0;
  void SetUp() override {
    GridTest::SetUp();
    g = place<MX_column_grid>(400, 200);
    g->ScrollBars = ssNone;
    g->init_grid(&init, kChooserColumns);
    g->OnColumnDialogClose = [this](TObject*) { ++closed; };
    g->SetFocus();
    // Messages are processed so the focus change is done before a test clicks or presses keys.
    vclsim::processMessages();
  }
  // The ids in grid order.
  std::vector<int> order() {
    std::vector<int> ids;
    // After moves the ids show the new order, e.g. {0, 2, 1, 3, 4} once item 2 went up.
    for (int c = 0; c < g->ColCount; ++c) ids.push_back(g->get_col_id(c));
    return ids;
  }
  // Runs the chooser from the header menu with the steps as the user's.
  void choose(const std::function<void(Tdlg_cols*)>& steps) {
    // The handler stands in for the user while the chooser is modal: the test's steps run, then OK
    // closes it.
    vclsim::setModalHandler<Tdlg_cols>([steps](Tdlg_cols* d) {
      steps(d);
      vclsim::click(d->btn_ok);
    });
    // The queued answer makes the popup menu pick its choose-columns item without being shown.
    winsim::pushAnswer("TPopupMenu", winsim::Answer{0, localizedText(loc::grid_choose_columns)});
    vclsim::click(g, 5, 5);
    // Cleared so a later modal form does not run these steps.
    vclsim::clearModalHandlers();
  }
  static std::vector<int> states(Tdlg_cols* d) {
    std::vector<int> s;
    // Seen values: 0 for a hidden column, 1 for a shown one, 3 for a locked one.
    for (int i = 0; i < d->list->Items->Count; ++i) s.push_back(d->list->Items->Item[i]->StateIndex);
    return s;
  }
  static std::vector<std::u16string> captions(Tdlg_cols* d) {
    std::vector<std::u16string> s;
    for (int i = 0; i < d->list->Items->Count; ++i)
      s.push_back(UnicodeString(d->list->Items->Item[i]->SubItems->Strings[0]).str());
    return s;
  }
  static void clickState(Tdlg_cols* d, int i) {
    TRect icon = d->list->Items->Item[i]->DisplayRect(drIcon);
    // A point 3 pixels inside the state picture, at its middle height.
    vclsim::click(d->list, icon.Left + 3, (icon.Top + icon.Bottom) / 2);
  }
};

TEST_F(ColumnChooser, TheHeaderMenuOpensItSizedToItsItemsInTheGridsColours) {
  // Three distinct colours, so each one can be traced to the part of the chooser that takes it.
  g->Colors()->setColor(MX_Colors::GradientLoIndex, static_cast<TColor>(0x303030));
  g->Colors()->setColor(MX_Colors::BorderHiIndex, static_cast<TColor>(0x0000FF));
  g->Colors()->setColor(MX_Colors::BorderLoIndex, static_cast<TColor>(0x00FF00));
  int runs = 0;
  choose([&](Tdlg_cols* d) {
    ++runs;
    EXPECT_EQ(d->Caption.get(), UnicodeString(localizedText(loc::grid_choose_columns)));
    EXPECT_EQ(d->btn_ok->Caption.get(), UnicodeString(localizedText(loc::common_close)));
    EXPECT_EQ(d->list->Columns->Items[1]->Caption.get(), UnicodeString(localizedText(loc::common_name)));
    EXPECT_EQ(d->btn_move_up->Hint.get(), UnicodeString(localizedText(loc::grid_move_up)));
    EXPECT_EQ(d->btn_default->Hint.get(), UnicodeString(localizedText(loc::grid_get_defaults)));
    EXPECT_EQ(d->ClientWidth.get(), 352);
    int rows = d->list->itemHeight() * (5 + 1);
    // Five items plus one spare give six item heights below the header, then the fixed rest of the
    // form.
    EXPECT_EQ(d->ClientHeight.get(), d->list->headerHeight() + rows + 33 + 2 * 4 + 26) << "every item and one more";
    // The first item, column 0, is locked, so the selection starts on item 1.
    EXPECT_EQ(d->list->ItemIndex.get(), 1);
    EXPECT_EQ(d->list->Color.get(), clWhite);
    EXPECT_EQ(d->Color.get(), static_cast<TColor>(0x303030));
    EXPECT_EQ(d->pnl_hline->ColorBorderHi.get(), static_cast<TColor>(0x0000FF));
    EXPECT_EQ(d->MX_Panel1->ColorBorderLo.get(), static_cast<TColor>(0x00FF00));
    EXPECT_EQ(d->btn_dolicz->Font->Color.get(), clWhite) << "its caption reads on the dark form";
    EXPECT_EQ(d->list->Columns->Items[0]->Width.get(), 25);
    std::filesystem::create_directories(CARBONET_PICTURES);
    EXPECT_TRUE(vclsim::writePng(d, std::string(CARBONET_PICTURES) + "/column_chooser.png"));
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(closed, 1) << "OnColumnDialogClose after it closed";
}

TEST_F(ColumnChooser, ShownColumnsAreListedAndLockedOnesAreGreyAndCannotBeToggled) {
  g->Columns()->item(3)->setVisible(false);
  g->Columns()->item(4)->Disabled = true;
  // Description 3 is not listed at all, description 4 is listed but locked, and grid column 2 is
  // listed unchecked.
  g->setColHidden(2, true);
  choose([&](Tdlg_cols* d) {
    EXPECT_EQ(captions(d), (std::vector<std::u16string>{localizedText(loc::grid_selection), u"Name", u"Quan tity", u"Note"}))
        << "a column with Visible false is not listed; line feeds become blanks";
    EXPECT_EQ(states(d), (std::vector<int>{3, 1, 0, 3})) << "column 0 and the disabled column are locked";
    EXPECT_FALSE(d->btn_dolicz->Enabled) << "no align column in the description";
    EXPECT_EQ(d->btn_dolicz->Caption.get(), UnicodeString(localizedText(loc::grid_calc_columns)));
    // A locked item's text is grey, another's black.
    TBitmap b;
    vclsim::paintToBitmap(d->list, &b);
    auto has = [&](int row, TColor colour) {
      TRect r = d->list->Items->Item[row]->DisplayRect(drBounds);
      // The scan starts at x 30, right of the 25-pixel state column, so only the caption's pixels
      // count.
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = 30; x < r.Right; ++x)
          if (ColorToRGB(b.Canvas->Pixels[x][y]) == ColorToRGB(colour)) return true;
      return false;
    };
    EXPECT_TRUE(has(3, clGray));
    EXPECT_FALSE(has(3, clBlack));
    EXPECT_TRUE(has(2, clBlack));
    // A click on a locked item leaves its state; a click on another hides or shows its grid column
    // at once.
    clickState(d, 3);
    EXPECT_EQ(states(d)[3], 3) << "a locked item cannot be toggled";
    clickState(d, 2);
    EXPECT_EQ(states(d)[2], 1);
    EXPECT_FALSE(g->getColHidden(2)) << "the grid column is shown at once";
    clickState(d, 1);
    EXPECT_TRUE(g->getColHidden(1));
  });
}

TEST_F(ColumnChooser, MovesExchangeGridColumnsButNeitherMoveNorPassTheFirst) {
  choose([&](Tdlg_cols* d) {
    struct Step {
      const char* name;
      int select;
      bool up;
      std::vector<int> order;
      int selected;
    } steps[] = {
        {"item 1 cannot move up", 1, true, {0, 1, 2, 3, 4}, 1},
        {"item 0 cannot move down", 0, false, {0, 1, 2, 3, 4}, 0},
        {"item 2 moves up", 2, true, {0, 2, 1, 3, 4}, 1},
        {"the last cannot move down", 4, false, {0, 2, 1, 3, 4}, 4},
        {"item 3 moves down", 3, false, {0, 2, 1, 4, 3}, 4},
    };
    // The steps share one dialog, so each starts from the order the step before left.
    for (const auto& s : steps) {
      d->list->ItemIndex = s.select;
      vclsim::click(s.up ? d->btn_move_up : d->btn_move_down);
      EXPECT_EQ(order(), s.order) << s.name;
      EXPECT_EQ(d->list->ItemIndex.get(), s.selected) << s.name;
    }
    EXPECT_EQ(captions(d)[1], u"Quan tity");
    // Grid column 1 now holds "qty", and its width of 60 came along.
    EXPECT_EQ(g->getColWidths(1), 60) << "the widths travel with their columns";
    // The defaults button restores the grid order and refills the list.
    vclsim::click(d->btn_default);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(captions(d)[1], u"Name") << "the list filled again";
  });
}

TEST_F(ColumnChooser, UncheckingTheAlignBoxLeavesNoAlignColumn) {
  INIT_GRID in = init;
  // Column 1, "Name", becomes the align column.
  in.alignColId = 1;
  g->init_grid(&in, kChooserColumns);
  ASSERT_EQ(g->getAlignColId(), 1);
  choose([&](Tdlg_cols* d) {
    EXPECT_TRUE(d->btn_dolicz->Enabled);
    EXPECT_TRUE(d->btn_dolicz->Checked);
    EXPECT_EQ(d->btn_dolicz->Caption.get(), UnicodeString(localizedText(loc::grid_calc_column)) + u" Name");
    EXPECT_EQ(states(d)[1], 3) << "the align column is locked";
    // Unchecking the box clears the grid's align column once the chooser closes.
    vclsim::click(d->btn_dolicz);
  });
  EXPECT_EQ(g->getAlignColId(), -1);
  // A second run checks the box again and brings back column 1.
  choose([&](Tdlg_cols* d) { vclsim::click(d->btn_dolicz); });
  EXPECT_EQ(g->getAlignColId(), 1) << "checked again";
  EXPECT_EQ(closed, 2);
}

// The align box names its column as the list does: a line feed of the caption becomes a blank.
TEST_F(ColumnChooser, TheAlignBoxNamesItsColumnOnOneLine) {
  INIT_GRID in = init;
  in.alignColId = 2;
  g->init_grid(&in, kChooserColumns);
  choose([&](Tdlg_cols* d) {
    EXPECT_EQ(d->btn_dolicz->Caption.get(), UnicodeString(localizedText(loc::grid_calc_column)) + u" Quan tity");
  });
}

// From the keyboard: the context-menu key and Shift+F10 open the header menu that holds the
// chooser; Space toggles the focused item's check; Tab reaches the move and defaults buttons,
// whose Space acts as their click.
TEST_F(ColumnChooser, ItIsUsableFromTheKeyboard) {
  const struct Case {
    const char* name;
    WORD key;
    TShiftState shift;
  } cases[] = {{"context-menu key", VK_APPS, TShiftState()}, {"Shift+F10", VK_F10, TShiftState{ssShift}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case moved item 2 up, so each case starts again from the default order.
    g->set_to_default();
    int runs = 0;
    std::vector<std::string> focused;
    vclsim::setModalHandler<Tdlg_cols>([&](Tdlg_cols* d) {
      ++runs;
      // Shift is released so the later keys arrive unshifted.
      winsim::setKeyDown(VK_SHIFT, false);  // the user lets go of Shift+F10
      ASSERT_EQ(Screen->ActiveControl.get(), d->list);
      vclsim::pressKey(VK_DOWN);
      // Item 1 starts selected, so one Down reaches item 2, "qty".
      ASSERT_EQ(d->list->ItemIndex.get(), 2);
      vclsim::pressKey(VK_SPACE);
      EXPECT_EQ(states(d)[2], 0);
      EXPECT_TRUE(g->getColHidden(2)) << "the grid column is hidden at once";
      vclsim::pressKey(VK_SPACE);
      EXPECT_FALSE(g->getColHidden(2));
      // Home selects item 0, the locked column, whose check Space cannot change.
      vclsim::pressKey(VK_HOME);
      vclsim::pressKey(VK_SPACE);
      EXPECT_EQ(states(d)[0], 3) << "a locked item keeps its check";
      // Back on item 2, so the move-up button later acts on it.
      vclsim::pressKey(VK_DOWN);
      vclsim::pressKey(VK_DOWN);
      // Five Tabs record the focus order; the disabled align box is skipped, and the fifth Tab
      // returns to the list.
      for (int i = 0; i < 5; ++i) {
        vclsim::pressKey(VK_TAB);
        focused.push_back(Screen->ActiveControl.get()->Name.get().toUtf8());
      }
      // One more Tab reaches the move-up button, whose Space acts as its click.
      vclsim::pressKey(VK_TAB);
      ASSERT_EQ(Screen->ActiveControl.get(), d->btn_move_up);
      vclsim::pressKey(VK_SPACE);
      EXPECT_EQ(order(), (std::vector<int>{0, 2, 1, 3, 4})) << "item 2 moved up";
      vclsim::click(d->btn_ok);
    });
    winsim::pushAnswer("TPopupMenu", winsim::Answer{0, localizedText(loc::grid_choose_columns)});
    g->SetFocus();
    vclsim::pressKey(c.key, c.shift);
    vclsim::clearModalHandlers();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(focused, (std::vector<std::string>{"btn_move_up", "btn_move_down", "btn_default", "btn_ok", "list"}))
        << "the align box is disabled without an align column";
  }
}

// With more columns than the screen's height holds, the chooser opens on the work area, its
// caption bar on the screen, and its list scrolls to the last column.
TEST_F(ColumnChooser, ManyColumnsOpenOnTheWorkAreaAndTheListScrolls) {
  std::vector<std::string> ids;
  std::vector<std::u16string> names;
  // The strings are all built before any pointer is taken, so later growth of these vectors cannot
  // move text that a column already points at.
  for (int i = 0; i < 120; ++i) {
    ids.push_back("c" + std::to_string(i));
    names.push_back(u"Column " + UnicodeString(std::to_string(i).c_str()).str());
  }
  std::vector<GRID_COLUMN> columns;
  // Each column points into the strings above, which must outlive the grid's setup.
  for (int i = 0; i < 120; ++i) columns.push_back({ids[i].c_str(), names[i].c_str(), u"", 40, false});
  INIT_GRID in{120, 8, -1, 1, 1, "many", 1, false};
  g->init_grid(&in, columns.data());
  choose([&](Tdlg_cols* d) {
    const TRect work = Screen->WorkAreaRect;
    // Every edge of the form lies inside the work area, so its caption bar can be reached.
    const TRect r = d->BoundsRect;
    EXPECT_GE(r.Top, work.Top);
    EXPECT_GE(r.Left, work.Left);
    EXPECT_LE(r.Bottom, work.Bottom);
    EXPECT_LE(r.Right, work.Right);
    // The list is shorter than its header plus 120 item heights, so it must scroll.
    EXPECT_LT(d->list->Height, d->list->headerHeight() + d->list->itemHeight() * 120) << "the list scrolls";
    d->list->SetFocus();
    vclsim::pressKey(VK_END);
    // After End, the last item lies between the header and the bottom of the client area.
    TRect last = d->list->Items->Item[119]->DisplayRect(drBounds);
    EXPECT_LE(last.Bottom, d->list->ClientHeight) << "the last column scrolled into view";
    EXPECT_GE(last.Top, d->list->headerHeight());
  });
}

}  // namespace
