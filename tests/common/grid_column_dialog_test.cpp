// The schedule chart's column manager: filling, locked first item, linked state clicks, moves,
// defaults in creation order, and storing only on confirmation.
#include <gtest/gtest.h>

#include "common/controls/column_dialog.h"
#include "common/controls/plan.h"

namespace {

class ColumnManager : public ::testing::Test {
 protected:
  MX::TColumns columns{nullptr};
  MX::TColumnDialog dlg;
  void SetUp() override {
    for (const char16_t* c : {u"Lp.", u"Name", u"Start\nday", u"End", u"Days"}) columns.Add()->Caption = c;
    columns.column(3)->LinkedColumn = columns.column(2)->ID;  // "End" follows "Start"
    columns.column(4)->Visible = false;
    dlg.loadColumns(&columns);
  }
  std::vector<int> states() const {
    std::vector<int> s;
    for (const auto& i : dlg.items) s.push_back(i.state);
    return s;
  }
  std::vector<std::u16string> captions() const {
    std::vector<std::u16string> s;
    for (const auto& i : dlg.items) s.push_back(std::u16string(i.caption.c_str()));
    return s;
  }
};

TEST_F(ColumnManager, FillingListsEveryColumnWithTheFirstLocked) {
  EXPECT_EQ(dlg.caption, UnicodeString(u"Zarz\u0105dzanie kolumnami"));
  EXPECT_EQ(states(), (std::vector<int>{3, 1, 1, 1, 0}));
  EXPECT_EQ(captions()[2], u"Start day") << "line feeds become blanks";
  EXPECT_EQ(dlg.selected, 0);
  EXPECT_FALSE(dlg.upEnabled);
  EXPECT_FALSE(dlg.downEnabled);
  EXPECT_EQ(dlg.clientHeight, 21 * 5 + 60);
}

TEST_F(ColumnManager, StateClicksToggleUnlockedItemsAndTheLinkedColumn) {
  dlg.clickState(0);
  EXPECT_EQ(states()[0], 3) << "locked";
  dlg.clickState(3);
  EXPECT_EQ(states(), (std::vector<int>{3, 1, 0, 0, 0})) << "the column End names follows";
  dlg.clickState(99);
  dlg.clickState(-1);
}

TEST_F(ColumnManager, MovesKeepStatesAndTheFirstItemInPlace) {
  struct Step {
    const char* name;
    int select;
    bool up;
    std::vector<std::u16string> order;
    int selected;
  } steps[] = {
      {"item 1 cannot move up", 1, true, {u"Lp.", u"Name", u"Start day", u"End", u"Days"}, 1},
      {"item 0 cannot move down", 0, false, {u"Lp.", u"Name", u"Start day", u"End", u"Days"}, 0},
      {"item 1 moves down", 1, false, {u"Lp.", u"Start day", u"Name", u"End", u"Days"}, 2},
      {"the last cannot move down", 4, false, {u"Lp.", u"Start day", u"Name", u"End", u"Days"}, 4},
      {"the last moves up", 4, true, {u"Lp.", u"Start day", u"Name", u"Days", u"End"}, 3},
  };
  for (const auto& s : steps) {
    dlg.select(s.select);
    if (s.up) dlg.moveUp();
    else dlg.moveDown();
    EXPECT_EQ(captions(), s.order) << s.name;
    EXPECT_EQ(dlg.selected, s.selected) << s.name;
  }
  EXPECT_EQ(dlg.items[3].state, 0) << "Days kept its hidden state";
  EXPECT_EQ(columns.column(1)->Caption, UnicodeString(u"Name")) << "nothing stored yet";
}

TEST_F(ColumnManager, DefaultsRestoreCreationOrderAndShowEveryColumn) {
  dlg.select(1);
  dlg.moveDown();
  dlg.defaults();
  EXPECT_EQ(captions(), (std::vector<std::u16string>{u"Lp.", u"Name", u"Start day", u"End", u"Days"}));
  EXPECT_EQ(states(), (std::vector<int>{3, 1, 1, 1, 1}));
}

TEST_F(ColumnManager, ColumnsChangeOnlyWhenStored) {
  dlg.select(1);
  dlg.moveDown();
  dlg.clickState(1);  // "Start day" hidden
  MX::TColumnDialog::Runner = [](MX::TColumnDialog&) { return false; };
  EXPECT_FALSE(dlg.execute());
  EXPECT_EQ(columns.column(1)->Caption, UnicodeString(u"Name"));
  MX::TColumnDialog::Runner = nullptr;
  EXPECT_FALSE(dlg.execute()) << "no runner: closed at once";
  dlg.storeColumns();
  EXPECT_EQ(columns.column(1)->Caption, UnicodeString(u"Start\nday"));
  EXPECT_FALSE(columns.column(1)->Visible);
  EXPECT_EQ(columns.column(2)->Caption, UnicodeString(u"Name"));
  EXPECT_FALSE(columns.column(4)->Visible);
}

}  // namespace
