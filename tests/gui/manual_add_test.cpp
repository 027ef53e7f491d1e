#include "gui/manual_add.h"

#include "common/base/localization.h"
#include "forms_fixture.h"

namespace {

class ManualAdd : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    sheet.columnTitles = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I", u"J", u"Supplier", u"Note"};
    sheet.rows = {row(u"K1", 2, {u"s1", u"n1"}), row(u"K2", 3, {u"s2"})};
    dialog = Construct<TFormManualAdd>(&plugin, &sheet, &map);
  }
  void TearDown() override {
    FreeAndNil(dialog);
    FormsTest::TearDown();
  }
  // The dialog answers with the row (from 1) and the result.
  void answer(int row, int result = mrOk) {
    vclsim::setModalHandler<TFormManualAdd>([row, result](TFormManualAdd* d) {
      d->gridManualAdd->Row = row;
      d->ModalResult = result;
    });
  }
  GridCellData cell(int col, int row) {
    GridCellData c;
    c.col = col;
    c.colId = col;
    c.row = row;
    dialog->gridManualAddCellData(nullptr, c);
    return c;
  }
  String caption(int colId) { return dialog->gridManualAdd->Columns()->item(colId)->Caption; }
  TFormManualAdd* dialog = nullptr;
};

TEST_F(ManualAdd, CellsShowTheRowsUnitsAndAlignment) {
  answer(1, mrCancel);
  dialog->assignDataToObjects({}, true);
  EXPECT_EQ(cell(5, 1).text, u"m2");
  EXPECT_TRUE(cell(7, 1).hasTextFormat(DT_RIGHT));
  EXPECT_EQ(cell(7, 1).text, u"0.02");
  EXPECT_TRUE(cell(1, 1).hasTextFormat(DT_CENTER));
  EXPECT_TRUE(cell(2, 1).hasTextFormat(DT_CENTER));
  EXPECT_EQ(cell(12, 1).text, u"n1");
  EXPECT_EQ(cell(12, 2).text, u"");
  EXPECT_EQ(cell(1, 0).backgroundColor, static_cast<TColor>(0x00A5FF));
  EXPECT_TRUE(cell(1, 0).hasFlag(gcfBold));
  EXPECT_EQ(cell(1, 0).text, u"A");
  // Captions readable on their colours: dark on orange and aqua, light on green.
  EXPECT_EQ(cell(1, 0).textColor, static_cast<TColor>(0x000000));
  EXPECT_EQ(cell(6, 0).textColor, static_cast<TColor>(0x000000));
  EXPECT_EQ(cell(7, 0).textColor, static_cast<TColor>(0xFFFFFF));
  EXPECT_EQ(cell(11, 0).textColor, kColorNotSet) << "the grid's own header colours";
  EXPECT_EQ(cell(3, 3).backgroundColor, static_cast<TColor>(0xC0C0C0));
}

// The map takes the reference data's user-column titles once a row is chosen, and every element
// attributed before shows its texts under them; a cancelled dialog changes nothing.
TEST_F(ManualAdd, UserColumnsTakeTheWorkbookTitlesAndAMissingOneKeepsTheEarlierTitle) {
  auto userNames = [&](viewer::ObjectId id) {
    std::vector<std::u16string> v;
    for (const auto& set : sim().model().find(id)->propertySets)
      if (set.name == u"Carbonet")
        for (std::size_t i = 15; i < set.properties.size(); ++i) v.push_back(set.properties[i].name);
    return v;
  };
  sheet.columnTitles.push_back(u"Third");
  answer(1, mrCancel);
  EXPECT_FALSE(dialog->assignDataToObjects({11}, true));
  EXPECT_EQ(map.titles[0], u"");
  answer(1);
  EXPECT_TRUE(dialog->assignDataToObjects({12}, true));
  EXPECT_EQ(map.titles[2], u"Third");
  EXPECT_EQ(userNames(12), (std::vector<std::u16string>{u"Supplier", u"Note", u"Third"}));
  // Reference data with two user columns, the first renamed: the third is hidden and keeps its
  // title; cancelled, the map and the sets stay as they were.
  sheet.columnTitles.pop_back();
  sheet.columnTitles[10] = u"Vendor";
  sim().setNeedSave(false);
  answer(1, mrCancel);
  EXPECT_FALSE(dialog->assignDataToObjects({11}, true));
  EXPECT_EQ(caption(11), u"Vendor");
  EXPECT_EQ(caption(12), u"Note");
  EXPECT_FALSE(dialog->gridManualAdd->Columns()->item(13)->getVisible());
  EXPECT_EQ(map.titles[0], u"Supplier");
  EXPECT_EQ(userNames(12), (std::vector<std::u16string>{u"Supplier", u"Note", u"Third"}));
  EXPECT_FALSE(map.find(11));
  EXPECT_FALSE(sim().needSave());
  // Confirmed on element 11: element 12 shows the new title too, nothing of the old one.
  answer(2);
  EXPECT_TRUE(dialog->assignDataToObjects({11}, true));
  EXPECT_EQ(map.titles[0], u"Vendor");
  EXPECT_EQ(map.titles[2], u"Third");
  for (viewer::ObjectId id : {11, 12})
    EXPECT_EQ(userNames(id), (std::vector<std::u16string>{u"Vendor", u"Note", u"Third"})) << id;
}

TEST_F(ManualAdd, OverwriteDecidesForElementsThatHaveAnEntry) {
  map.assign(11, sheet.rows[1]);
  answer(1);
  EXPECT_TRUE(dialog->assignDataToObjects({11, 12}, false));
  EXPECT_EQ(map.find(11)->kvtl, u"K2");
  EXPECT_EQ(map.find(12)->kvtl, u"K1");
  answer(1);
  EXPECT_TRUE(dialog->assignDataToObjects({11}, true));
  EXPECT_EQ(map.find(11)->kvtl, u"K1");
  EXPECT_TRUE(sim().needSave());
}

TEST_F(ManualAdd, ConfirmingOnNoReferenceRowOrAnEmptyList) {
  answer(0);
  EXPECT_FALSE(dialog->assignDataToObjects({11}, true));
  answer(2);
  EXPECT_TRUE(dialog->assignDataToObjects({}, true));
  EXPECT_TRUE(sim().needSave());
}

TEST_F(ManualAdd, TheProgressBarAppearsAboveTwoThousandElements) {
  for (std::size_t n : {std::size_t{2000}, std::size_t{2001}}) {
    std::vector<viewer::ObjectId> ids(n, 11);
    sim().clearCalls();
    answer(1);
    EXPECT_TRUE(dialog->assignDataToObjects(ids, true));
    std::size_t bars = 0, updates = 0;
    for (const auto& c : sim().calls()) {
      if (c.name == "show_progress_bar") ++bars;
      if (c.name == "update_progress_bar") ++updates;
    }
    EXPECT_EQ(bars, n > 2000 ? 2u : 0u) << n;
    EXPECT_EQ(updates, n > 2000 ? 99u : 0u) << n;
  }
  // New titles write every attributed element's set again: above 2000 of them with the bar too,
  // to its end even when the user stops it.
  for (std::size_t n : {std::size_t{2000}, std::size_t{2001}}) {
    map.entries.clear();
    for (viewer::ObjectId id = 1; id <= n; ++id) map.assign(id, sheet.rows[0]);
    sheet.columnTitles[10] = n > 2000 ? u"Vendor" : u"Supplier2";
    sim().clearCalls();
    sim().scriptProgressCancel(3);
    answer(1);
    EXPECT_TRUE(dialog->assignDataToObjects({}, true));
    std::size_t bars = 0, updates = 0, sets = 0;
    for (const auto& c : sim().calls()) {
      if (c.name == "show_progress_bar") {
        ++bars;
        EXPECT_NE(c.args.find("txt_assigning_data_to_objects"), std::string::npos) << c.args;
      }
      if (c.name == "update_progress_bar") ++updates;
      if (c.name == "delete_object_property_or_set") ++sets;
    }
    EXPECT_EQ(bars, n > 2000 ? 2u : 0u) << n;
    EXPECT_EQ(updates, n > 2000 ? 99u : 0u) << n;
    EXPECT_EQ(sets, n) << n;
  }
}

TEST_F(ManualAdd, ADoubleClickConfirmsTheRow) {
  vclsim::setModalHandler<TFormManualAdd>([](TFormManualAdd* d) {
    d->gridManualAdd->Row = 2;
    d->gridManualAdd->OnDblClick(d->gridManualAdd);
  });
  EXPECT_TRUE(dialog->assignDataToObjects({12}, true));
  EXPECT_EQ(map.find(12)->kvtl, u"K2");
}

// The chosen row is selected whole, so the user sees which row the elements get.
TEST_F(ManualAdd, ACellChosenSelectsItsWholeRow) {
  TGridRect selection{};
  bool rowSelect = false;
  vclsim::setModalHandler<TFormManualAdd>([&](TFormManualAdd* d) {
    d->gridManualAdd->Row = 2;
    d->gridManualAdd->Col = 3;
    selection = d->gridManualAdd->Selection;
    rowSelect = d->gridManualAdd->GetOptions().Contains(goRowSelect);
    d->ModalResult = mrOk;
  });
  EXPECT_TRUE(dialog->assignDataToObjects({12}, true));
  EXPECT_TRUE(rowSelect);
  EXPECT_EQ(selection.Top, 2);
  EXPECT_EQ(selection.Bottom, 2);
  EXPECT_LE(selection.Left, 1);
  EXPECT_EQ(selection.Right, dialog->gridManualAdd->ColCount - 1);
  EXPECT_EQ(map.find(12)->kvtl, u"K2");
}

// The dialog opens on the grid, its current row selected and in view: the arrow keys move it and
// Enter attributes the row the user sees, also at a run after one that scrolled down the list. A
// click on a row's grey indicator cell makes that row current.
TEST_F(ManualAdd, KeysAloneChooseTheRowAndTheIndicatorCellPicksARow) {
  for (int i = 3; i <= 40; ++i) sheet.rows.push_back(row(i == 40 ? u"K40" : u"Kn", 1));
  struct Seen {
    bool gridFocused = false;
    int row = 0, top = 0, visible = 0;
    TGridRect selection{};
  };
  // One run of the dialog over element 11, answered by keys alone.
  auto run = [&](std::vector<WORD> keys) {
    Seen seen;
    vclsim::setModalHandler<TFormManualAdd>([&seen, keys](TFormManualAdd* d) {
      MX_tree_grid* g = d->gridManualAdd;
      seen.gridFocused = g->Focused();
      seen.row = g->Row;
      seen.top = g->TopRow;
      seen.visible = g->VisibleRowCount;
      seen.selection = g->Selection;
      for (WORD k : keys) vclsim::pressKey(k);
    });
    EXPECT_TRUE(dialog->assignDataToObjects({11}, true));
    return seen;
  };
  const Seen first = run({VK_DOWN, VK_RETURN});
  EXPECT_TRUE(first.gridFocused);
  EXPECT_EQ(first.row, 1);
  EXPECT_EQ(first.selection.Top, 1);
  EXPECT_EQ(first.selection.Bottom, 1);
  ASSERT_NE(map.find(11), nullptr);
  EXPECT_EQ(map.find(11)->kvtl, u"K2") << "Enter takes the row the arrow key moved to";
  // The last row, far down the list; the next run starts again on its current row, in view.
  run({VK_END, VK_RETURN});
  EXPECT_EQ(map.find(11)->kvtl, u"K40");
  const Seen third = run({VK_RETURN});
  EXPECT_TRUE(third.gridFocused);
  EXPECT_GE(third.row, third.top);
  EXPECT_LT(third.row, third.top + third.visible);
  EXPECT_EQ(third.selection.Top, third.row);
  EXPECT_EQ(map.find(11)->kvtl, sheet.rows[static_cast<std::size_t>(third.row - 1)].kvtl);
  // A click on the grey cell before the second reference row, then Enter.
  int clicked = 0;
  vclsim::setModalHandler<TFormManualAdd>([&](TFormManualAdd* d) {
    MX_tree_grid* g = d->gridManualAdd;
    g->TopRow = 1;
    const TRect r = g->CellRect(0, 2);
    vclsim::click(g, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    clicked = g->Row;
    vclsim::pressKey(VK_RETURN);
  });
  EXPECT_TRUE(dialog->assignDataToObjects({12}, true));
  EXPECT_EQ(clicked, 2);
  ASSERT_NE(map.find(12), nullptr);
  EXPECT_EQ(map.find(12)->kvtl, u"K2");
}

// At the dialog's size the columns do not all fit: the description takes what the others leave,
// no less than its minimum, the code columns are as wide as their masks, a long workbook title
// widens its column, and the scroll bar brings the last column into view.
TEST_F(ManualAdd, EveryColumnCanBeReachedAndNoCaptionIsCut) {
  // Captions as the viewer translates them: short words.
  MX_column_grid::EnableColumnLocalization = true;
  setLocalizationCallback(+[](const char* key) -> const WCHAR* {
    static String word;
    word = String(AnsiString(key));
    word = word.SubString(word.Pos(u".") + 1, word.Length());
    return word.c_str();
  });
  sheet.columnTitles[11] = u"Note on the product and where it comes from";
  bool ran = false;
  vclsim::setModalHandler<TFormManualAdd>([&](TFormManualAdd* d) {
    ran = true;
    MX_tree_grid* g = d->gridManualAdd;
    EXPECT_TRUE(g->Columns()->item(6)->Align);
    EXPECT_GE(g->ColWidths[6], 170);
    EXPECT_EQ(g->ColWidths[1], g->ColWidths[2]);
    EXPECT_GT(g->ColWidths[2], g->ColWidths[4]);
    EXPECT_GT(g->ColWidths[4], g->ColWidths[3]);
    EXPECT_EQ(g->ColWidths[13], -1) << "no third user title";
    for (int c = 1; c < g->ColCount; ++c) {
      if (g->ColWidths[c] < 0) continue;
      EXPECT_LE(g->GetCellTextWidth(c, 0), g->ColWidths[c]) << winsim::utf16ToUtf8(g->GetCellText(c, 0).c_str());
    }
    EXPECT_TRUE(g->HorzScrollBarVisible());
    g->Col = 12;
    TRect last = g->CellRect(12, 1);
    EXPECT_GT(last.Width(), 0);
    EXPECT_LE(last.Right, g->ClientWidth);
    d->ModalResult = mrCancel;
  });
  dialog->assignDataToObjects({11}, true);
  MX_column_grid::EnableColumnLocalization = false;
  setLocalizationCallback(nullptr);
  EXPECT_TRUE(ran);
}

// A screen reader hears the whole row of any cell (the grid selects rows), the header's too.
TEST_F(ManualAdd, EveryCellAnswersAScreenReader) {
  vclsim::setModalHandler<TFormManualAdd>([&](TFormManualAdd* d) {
    MX_tree_grid* g = d->gridManualAdd;
    for (int r = 0; r < g->RowCount; ++r)
      for (int c = 0; c < g->ColCount; ++c) {
        std::u16string name = accessibleName(g, c, r);
        for (int k = 0; k < g->ColCount; ++k)
          EXPECT_NE(name.find(g->GetCellText(k, r).c_str()), std::u16string::npos) << c << "," << r << " of " << k;
      }
    EXPECT_NE(accessibleName(g, 12, 0).find(u"Note"), std::u16string::npos);
    EXPECT_NE(accessibleName(g, 3, 2).find(u"K2"), std::u16string::npos);
    EXPECT_NE(accessibleName(g, 0, 1).find(u"0.02"), std::u16string::npos);
    d->ModalResult = mrCancel;
  });
  dialog->assignDataToObjects({11}, true);
}

}  // namespace
