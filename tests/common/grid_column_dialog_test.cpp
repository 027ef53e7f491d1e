// The schedule chart's column manager as a window: filling, the locked first item, state clicks
// on the pictures (the linked column follows), moves by its buttons, defaults in creation order,
// storing only on OK; and a picture of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/controls/buttons.h"
#include "common/controls/column_dialog.h"
#include "common/controls/plan.h"
#include "grid_fixture.h"

namespace {

// Fixture: five columns, "End" linked to "Start\nday" and "Days" hidden, with a dialog built and
// filled from them before every test.
class ColumnManager : public GridTest {
 protected:
  std::unique_ptr<MX::TColumns> columns;
  std::unique_ptr<MX::TColumnDialog, TObjectFree> dlg;
  void SetUp() override {
    GridTest::SetUp();
    columns = std::make_unique<MX::TColumns>(nullptr);
    for (const char16_t* c : {u"Lp.", u"Name", u"Start\nday", u"End", u"Days"}) columns->Add()->Caption = c;
    // LinkedColumn holds the ID of the column that this one follows.
    columns->column(3)->LinkedColumn = columns->column(2)->ID;  // "End" follows "Start"
    columns->column(4)->Visible = false;
    dlg.reset(Construct<MX::TColumnDialog>());
    // loadColumns fills only the dialog's list; the columns themselves change only through
    // storeColumns, as the last test shows.
    dlg->loadColumns(columns.get());
  }
  void TearDown() override {
    // The dialog is freed before the columns, because its items point at the column objects.
    dlg.reset();
    columns.reset();
    GridTest::TearDown();
  }
  TListItem* item(int i) { return dlg->list->Items->Item[i]; }
  // StateIndex per row, as the tests read it: 3 locked, 1 shown, 0 hidden.
  std::vector<int> states() {
    std::vector<int> s;
    for (int i = 0; i < dlg->list->Items->Count; ++i) s.push_back(item(i)->StateIndex);
    return s;
  }
  // Reads the text shown in the first sub-item, where the caption appears with line feeds turned
  // into blanks.
  std::vector<std::u16string> captions() {
    std::vector<std::u16string> s;
    for (int i = 0; i < dlg->list->Items->Count; ++i)
      s.push_back(UnicodeString(item(i)->SubItems->Strings[0]).str());
    return s;
  }
  // A click on item i's state picture, as a user makes it.
  void clickState(int i) {
    // x = Left + 3 falls inside the state picture, and y is its vertical middle.
    TRect icon = item(i)->DisplayRect(drIcon);
    vclsim::click(dlg->list, icon.Left + 3, (icon.Top + icon.Bottom) / 2);
  }
};

TEST_F(ColumnManager, FillingListsEveryColumnWithTheFirstLocked) {
  EXPECT_EQ(dlg->Caption.get(), UnicodeString(u"Zarz\u0105dzanie kolumnami"));
  // The first column is locked (3) and the hidden "Days" starts at 0.
  EXPECT_EQ(states(), (std::vector<int>{3, 1, 1, 1, 0}));
  EXPECT_EQ(captions()[2], u"Start day") << "line feeds become blanks";
  EXPECT_EQ(item(2)->Data.get(), columns->column(2));
  EXPECT_EQ(dlg->list->ItemIndex.get(), 0);
  EXPECT_FALSE(dlg->btn_up->Enabled);
  EXPECT_FALSE(dlg->btn_down->Enabled);
  EXPECT_EQ(dlg->ClientHeight.get(), 21 * 5 + 60);
  EXPECT_EQ(dlg->list->StateImages.get(), dlg->checkImages) << "its own pictures until it is given some";
  EXPECT_EQ(dlg->btn_default->ImageList.get(), dlg->buttonImages);
}

TEST_F(ColumnManager, StateClicksToggleUnlockedItemsAndTheLinkedColumn) {
  dlg->Show();
  clickState(0);
  EXPECT_EQ(states()[0], 3) << "locked";
  clickState(3);
  // Clicking item 3 takes it from 1 to 0, and item 2, the column it is linked to, goes from 1 to 0
  // with it.
  EXPECT_EQ(states(), (std::vector<int>{3, 1, 0, 0, 0})) << "the column End names follows";
  // A press on one picture and a release on another toggles nothing.
  TRect a = item(1)->DisplayRect(drIcon), b = item(4)->DisplayRect(drIcon);
  vclsim::mouseDown(dlg->list, a.Left + 3, a.Top + 5);
  vclsim::mouseUp(dlg->list, b.Left + 3, b.Top + 5);
  EXPECT_EQ(states(), (std::vector<int>{3, 1, 0, 0, 0}));
  // x 150 lies beside the picture in item 1's row, so the click only selects.
  vclsim::click(dlg->list, 150, (a.Top + a.Bottom) / 2);
  EXPECT_EQ(states()[1], 1) << "a click beside the picture selects only";
  EXPECT_EQ(dlg->list->ItemIndex.get(), 1);
}

TEST_F(ColumnManager, MovesKeepStatesAndTheFirstItemInPlace) {
  dlg->Show();
  // The steps run in order on one list, so each starts from the order the step before it left.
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
    dlg->list->ItemIndex = s.select;
    // Item 0 is locked in place, so item 1 cannot move up past it and item 0 cannot move down.
    vclsim::click(s.up ? dlg->btn_up : dlg->btn_down);
    EXPECT_EQ(captions(), s.order) << s.name;
    EXPECT_EQ(dlg->list->ItemIndex.get(), s.selected) << s.name;
  }
  // After the last step "Days" sits at index 3 and still points at the same column object.
  EXPECT_EQ(item(3)->StateIndex.get(), 0) << "Days kept its hidden state";
  EXPECT_EQ(item(3)->Data.get(), columns->column(4));
  EXPECT_EQ(columns->column(1)->Caption, UnicodeString(u"Name")) << "nothing stored yet";
}

TEST_F(ColumnManager, DefaultsRestoreCreationOrderAndShowEveryColumn) {
  dlg->Show();
  dlg->list->ItemIndex = 1;
  vclsim::click(dlg->btn_down);
  // The down click first changes the order, so the default has something to undo; it also shows
  // the hidden "Days" again.
  vclsim::click(dlg->btn_default);
  EXPECT_EQ(captions(), (std::vector<std::u16string>{u"Lp.", u"Name", u"Start day", u"End", u"Days"}));
  EXPECT_EQ(states(), (std::vector<int>{3, 1, 1, 1, 1}));
  EXPECT_EQ(dlg->list->ItemIndex.get(), 1) << "the selection stays with its column";
}

TEST_F(ColumnManager, ColumnsChangeOnlyWhenClosedWithOk) {
  // drive installs a handler that runs inside execute's modal loop: it moves "Name" down, hides
  // "Start day" with a click, then presses a button; any text other than "OK" presses cancel.
  auto drive = [this](const char16_t* button) {
    vclsim::setModalHandler<MX::TColumnDialog>([this, button](MX::TColumnDialog* d) {
      d->list->ItemIndex = 1;
      vclsim::click(d->btn_down);
      clickState(1);  // "Start day" hidden
      std::filesystem::create_directories(CARBONET_PICTURES);
      // The picture is taken only in the OK run, before the click closes the dialog.
      if (button == std::u16string(u"OK")) vclsim::writePng(d, std::string(CARBONET_PICTURES) + "/column_manager.png");
      vclsim::click(button == std::u16string(u"OK") ? d->btn_ok : d->btn_cancel);
    });
  };
  drive(u"Anuluj");
  EXPECT_FALSE(dlg->execute());
  EXPECT_EQ(columns->column(1)->Caption, UnicodeString(u"Name"));
  EXPECT_TRUE(columns->column(2)->Visible);
  // The list is loaded again so the OK run starts from the untouched columns.
  dlg->loadColumns(columns.get());
  drive(u"OK");
  EXPECT_TRUE(dlg->execute());
  // A true result from execute writes nothing; storeColumns does the writing.
  EXPECT_EQ(columns->column(1)->Caption, UnicodeString(u"Name")) << "until the dialog stores them";
  dlg->storeColumns();
  // Storing reorders the collection itself: position 1 now holds the start column, with its line
  // feed, hidden.
  EXPECT_EQ(columns->column(1)->Caption, UnicodeString(u"Start\nday"));
  EXPECT_FALSE(columns->column(1)->Visible);
  EXPECT_EQ(columns->column(2)->Caption, UnicodeString(u"Name"));
  // "Days" stays hidden because the default button was not pressed.
  EXPECT_FALSE(columns->column(4)->Visible);
  // With the handler gone, the modal run has nothing to drive it and returns false straight away.
  vclsim::clearModalHandlers();
  EXPECT_FALSE(dlg->execute()) << "no handler: closed at once";
}

}  // namespace
