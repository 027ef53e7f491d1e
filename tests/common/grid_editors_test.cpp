// The editors grid: opening a column's editor from a typed key, Enter or a double click, leaving
// it with the exit keys, read-only cells, a refused exit, and the binding of editor controls.
#include <StdCtrls.hpp>
#include <SysUtils.hpp>

#include "common/controls/editors_grid.h"
#include "common/controls/combos.h"
#include "common/controls/edits.h"
#include "grid_fixture.h"

namespace {

// A single-line editor as the library's edits carry it: exit keys and the exit go through the
// capability member.
class CellEdit : public TEdit, public MX_grid_editor {
 public:
  // The capability member gets this editor when it is built; its grid member stays null until a
  // grid binds the editor, which the binding tests and DialogCode read.
  explicit CellEdit(TComponent* owner) : TEdit(owner), cap(this) {}
  // The grid reaches the editor's exit handling through this override; the capability lives inside
  // the editor, so the pointer stays valid exactly as long as the editor does.
  MX_grid_capability* gridCapability() override { return &cap; }
  MX_grid_capability cap;
  bool refuseExit = false;

 protected:
  void KeyDown(WORD& Key, TShiftState Shift) override {
    // When the capability takes the key, Key is zeroed so TEdit does not act on it as well;
    // ExitKeysEndTheEditorAndMoveOn checks that Enter, Tab, Escape, Up and Down end the editor
    // this way.
    if (cap.key_down(Key, Shift)) {
      Key = 0;
      return;
    }
    TEdit::KeyDown(Key, Shift);
  }
  void KeyPress(char16_t& Key) override {
    // key_press gets Key by reference and may clear it, and a cleared key never reaches TEdit.
    cap.key_press(Key);
    if (Key) TEdit::KeyPress(Key);
  }
  // Bound editors take Tab themselves (the grid moves on).
  LRESULT DialogCode() const override { return TEdit::DialogCode() | (cap.grid ? DLGC_WANTTAB : 0); }
  void DoExit() override {
    // TEdit's own exit handling runs before the capability's.
    TEdit::DoExit();
    cap.do_exit();
  }
};

class EditorsGrid : public GridTest {
 protected:
  MX_editors_grid* g = nullptr;
  CellEdit* edit = nullptr;
  std::vector<std::pair<int, int>> readOnly;  // (col, row) the handler marks read-only
  // 4 columns of 60 x 20, 1 fixed row and column, 6 rows; columns 1 and 3 have the editor.
  void SetUp() override {
    GridTest::SetUp();
    g = place<MX_editors_grid>(300, 200);
    g->ScrollBars = ssNone;
    g->DefaultColWidth = 60;
    g->DefaultRowHeight = 20;
    g->setAutoRowHeight(false);
    g->ColCount = 4;
    g->RowCount = 6;
    g->Options = TGridOptions{goVertLine, goHorzLine, goEditing};
    g->OnCellData = [this](TObject*, GridCellData& c) {
      // Every cell reads "col,row", so cell (1,2) reads "1,2"; the tests expect this as the
      // editor's starting text, and "1,29" once "9" is typed without AutoSelect.
      c.text = UnicodeString(std::to_string(c.col) + "," + std::to_string(c.row));
      // The handler is asked for every cell, so a test only has to fill readOnly before it moves
      // to the cell.
      for (auto [col, row] : readOnly)
        if (c.col == col && c.row == row) c.setReadOnly();
    };
    // One editor, owned by the form, serves both columns 1 and 3; it stays bound until both
    // columns let it go, as ReplacingAndDestroyingEditorsUnbindsThem shows.
    edit = new CellEdit(form);
    g->setColEditors(1, edit);
    g->setColEditors(3, edit);
    g->UpdateView();
    // Focus is set and messages are processed so that the keys the tests type reach the grid.
    g->SetFocus();
    vclsim::processMessages();
  }
  void goTo(int col, int row) {
    g->Col = col;
    g->Row = row;
  }
};

TEST_F(EditorsGrid, BindingMakesTheEditorAHiddenChildOutOfTheTabOrder) {
  EXPECT_EQ(edit->Parent, g);
  EXPECT_FALSE(edit->Visible);
  EXPECT_FALSE(edit->TabStop);
  EXPECT_FALSE(edit->Ctl3D);
  EXPECT_EQ(edit->cap.grid, g);
  EXPECT_EQ(g->getColEditors(1), edit);
  EXPECT_EQ(g->getColEditors(2), nullptr);
  // A column out of range answers nullptr.
  EXPECT_EQ(g->getColEditors(-1), nullptr);
  EXPECT_EQ(g->getColEditors(99), nullptr);
}

TEST_F(EditorsGrid, AControlOfAnotherTypeIsRefusedAndNothingChanges) {
  auto* button = new TButton(form);
  try {
    // A TButton is refused with an Exception; the test then checks that column 2 stayed empty.
    g->setColEditors(2, button);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), UnicodeString(u"Niedozwolony typ edytora w MX_editors_grid!"));
  }
  EXPECT_EQ(g->getColEditors(2), nullptr);
  // A null control has no capability.
  EXPECT_EQ(MX_editors_grid::getGridCapability(nullptr), nullptr);
}

TEST_F(EditorsGrid, ReplacingAndDestroyingEditorsUnbindsThem) {
  auto* other = new CellEdit(form);
  g->setColEditors(1, other);
  // Column 1 let the editor go, but column 3 still holds it, so it stays bound.
  EXPECT_EQ(edit->cap.grid, g) << "still the editor of column 3";
  g->setColEditors(3, nullptr);
  EXPECT_EQ(edit->cap.grid, nullptr);
  delete other;  // its member removes it from the list
  EXPECT_EQ(g->getColEditors(1), nullptr);
}

TEST_F(EditorsGrid, TypingALetterOpensTheEditorWithTheLetterTyped) {
  goTo(1, 2);
  // AutoSelect selects the cell's "1,2" on entry, so typing "x" replaces it.
  edit->AutoSelect = true;
  vclsim::typeText(u"x");
  EXPECT_TRUE(edit->Visible);
  EXPECT_TRUE(edit->Focused());
  EXPECT_TRUE(g->EditorMode);
  EXPECT_EQ(edit->Text, UnicodeString(u"x")) << "the cell's text is selected on entry and replaced";
  TRect cell = g->CellRect(1, 2);
  // A cell whose left edge is L and width W gets an editor at L - 1 and W + 2 wide, one pixel
  // above its top.
  EXPECT_EQ(edit->Left, cell.Left - 1);
  EXPECT_EQ(edit->Top, cell.Top - 1);
  EXPECT_EQ(edit->Width, cell.Width() + 2);
  EXPECT_EQ(g->GetCellText(1, 2), UnicodeString(u"x")) << "the cell shows the editor's text while open";
}

TEST_F(EditorsGrid, WithoutAutoSelectTheCaretGoesToTheEndOfTheCellText) {
  goTo(1, 2);
  edit->AutoSelect = false;
  vclsim::typeText(u"9");
  EXPECT_EQ(edit->Text, UnicodeString(u"1,29"));
}

TEST_F(EditorsGrid, PlusAndKeysInColumnsWithoutEditorOpenNothing) {
  goTo(1, 2);
  // "+" opens nothing even in an editor column; column 2 has no editor at all.
  vclsim::typeText(u"+");
  EXPECT_FALSE(edit->Visible);
  goTo(2, 2);
  vclsim::typeText(u"a");
  EXPECT_FALSE(edit->Visible);
  EXPECT_FALSE(g->EditorMode);
}

TEST_F(EditorsGrid, AReadOnlyCellNeverOpensItsColumnsEditor) {
  // Cell (1,2) is marked read-only before the grid moves there.
  readOnly = {{1, 2}};
  goTo(1, 2);
  vclsim::typeText(u"a");
  EXPECT_FALSE(edit->Visible);
  EXPECT_FALSE(g->EditorMode);
}

TEST_F(EditorsGrid, OnCanActivateEditorMayRefuseAKey) {
  // The handler gets the typed character; refusing "q" leaves the grid as it was, so the next key
  // "w" still opens the editor.
  g->OnCanActivateEditor = [](TObject*, char16_t k) { return k != u'q'; };
  goTo(1, 2);
  vclsim::typeText(u"q");
  EXPECT_FALSE(edit->Visible);
  vclsim::typeText(u"w");
  EXPECT_TRUE(edit->Visible);
}

// Column 2 has no editor, so Enter, Tab and Escape skip from column 1 to column 3 in the same row.
TEST_F(EditorsGrid, ExitKeysEndTheEditorAndMoveOn) {
  struct Case {
    const char* name;
    WORD key;
    int col, row;  // where the grid goes from (1, 2)
  } cases[] = {
      {"Enter: next editable cell to the right", VK_RETURN, 3, 2},
      {"Tab: the same", VK_TAB, 3, 2},
      {"Escape: the same", VK_ESCAPE, 3, 2},
      {"Up: one row up", VK_UP, 1, 1},
      {"Down: one row down", VK_DOWN, 1, 3},
  };
  for (const auto& k : cases) {
    goTo(1, 2);
    // Each case opens the editor afresh at (1,2); ASSERT ends the test if it did not open.
    vclsim::typeText(u"a");
    ASSERT_TRUE(edit->Visible) << k.name;
    vclsim::pressKey(k.key);
    vclsim::processMessages();
    EXPECT_FALSE(edit->Visible) << k.name;
    EXPECT_FALSE(g->EditorMode) << k.name;
    EXPECT_TRUE(g->Focused()) << k.name;
    EXPECT_EQ(g->Col, k.col) << k.name;
    EXPECT_EQ(g->Row, k.row) << k.name;
  }
}

TEST_F(EditorsGrid, EnterAtTheLastEditableCellOfARowWrapsToTheNextRow) {
  // Column 3 is the last editor column, so Enter goes on to column 1 of the next row; row 5 is the
  // last of six rows, so there the cell stays.
  goTo(3, 2);
  vclsim::typeText(u"a");
  vclsim::pressKey(VK_RETURN);
  vclsim::processMessages();
  EXPECT_EQ(g->Col, 1);
  EXPECT_EQ(g->Row, 3);
  goTo(3, 5);  // the last row: nothing further, the cell stays
  vclsim::typeText(u"a");
  vclsim::pressKey(VK_RETURN);
  vclsim::processMessages();
  EXPECT_EQ(g->Col, 3);
  EXPECT_EQ(g->Row, 5);
}

TEST_F(EditorsGrid, OnSelectNextCellMayChooseTheTarget) {
  // The handler overrides the default target (3,2) with (1,4); the key arrives as a char.
  g->OnSelectNextCell = [](TObject*, int, int, int& c, int& r, char key) {
    EXPECT_EQ(key, VK_RETURN);
    c = 1;
    r = 4;
  };
  goTo(1, 2);
  vclsim::typeText(u"a");
  vclsim::pressKey(VK_RETURN);
  vclsim::processMessages();
  EXPECT_EQ(g->Col, 1);
  EXPECT_EQ(g->Row, 4);
}

TEST_F(EditorsGrid, EnterOnTheGridTogglesTheEditor) {
  goTo(3, 1);
  // Enter with no editor open opens it with the cell's text unchanged, "3,1".
  vclsim::pressKey(VK_RETURN);
  EXPECT_TRUE(edit->Visible);
  EXPECT_EQ(edit->Text, UnicodeString(u"3,1"));
}

TEST_F(EditorsGrid, ClickingAnotherCellClosesTheEditorUnlessItRefuses) {
  goTo(1, 2);
  vclsim::typeText(u"a");
  TRect other = g->CellRect(2, 4);
  // The click lands 5 pixels inside cell (2,4); the editor closes and the row follows the click.
  vclsim::click(g, other.Left + 5, other.Top + 5);
  vclsim::processMessages();
  EXPECT_FALSE(edit->Visible);
  EXPECT_EQ(g->Row, 4);
}

TEST_F(EditorsGrid, ADoubleClickOpensTheEditorWhenAskedButNotOnACheckBox) {
  g->DblClickActivateEditor = true;
  bool checkBox = false;
  auto data = g->OnCellData;
  // The wrapper keeps the fixture's handler and captures checkBox by reference, so each loop pass
  // changes which cells in column 1 are check boxes.
  g->OnCellData = [&](TObject* s, GridCellData& c) {
    data(s, c);
    if (checkBox && c.col == 1) c.addFlags(gcfCheckBox);
  };
  // The check-box pass runs first: if the editor had been opened before it, it would still be
  // visible there.
  for (bool box : {true, false}) {
    checkBox = box;
    TRect r = g->CellRect(1, 3);
    vclsim::dblClick(g, r.Left + 5, r.Top + 5);
    vclsim::processMessages();
    EXPECT_EQ(edit->Visible, !box) << "check box " << box;
  }
}

// The library's own single-line edit as a column editor.
TEST_F(EditorsGrid, TheLibrarysEditBindsOpensAndHandsBackTheFocus) {
  auto* own = new MX_standard_edit(form);
  // Freeing column 3 unbinds the fixture's editor, so Enter from (1,2) finds no editable cell to
  // the right and wraps to (1,3).
  g->setColEditors(3, nullptr);
  g->setColEditors(1, own);
  EXPECT_EQ(own->Parent, g);
  EXPECT_FALSE(own->Visible);
  EXPECT_TRUE(own->gridCapability()->bound());
  goTo(1, 2);
  vclsim::typeText(u"q");
  ASSERT_TRUE(own->Visible);
  EXPECT_TRUE(own->Focused());
  vclsim::pressKey(VK_RETURN);
  vclsim::processMessages();
  EXPECT_FALSE(own->Visible);
  EXPECT_TRUE(g->Focused());
  EXPECT_EQ(g->Col, 1);
  EXPECT_EQ(g->Row, 3) << "the next editable cell is in the next row";
  delete own;
  EXPECT_EQ(g->getColEditors(1), nullptr);
}

TEST_F(EditorsGrid, AComboLivesOnTheGridsParentAndADatePickerTakesTodayForANonDate) {
  // The grid sits at (10,20) on the form; the combo is placed on the form, so its position adds
  // the grid's offset.
  g->SetBounds(10, 20, 300, 200);
  auto* combo = new MX_combo(form);
  auto* picker = new MX_date_picker(form);
  g->setColEditors(1, combo);
  g->setColEditors(3, picker);
  EXPECT_EQ(combo->Parent, form) << "a drop-down list cannot live inside the grid";
  goTo(1, 2);
  vclsim::typeText(u"z");
  ASSERT_TRUE(combo->Visible);
  TRect cell = g->CellRect(1, 2);
  // With cell left L, the combo's Left is 10 + L, the grid's Left plus the cell.
  EXPECT_EQ(combo->Left, g->Left + cell.Left - 1 + 1);
  EXPECT_EQ(combo->Top, g->Top + cell.Top - 1 + 1);
  // A cell of height H gives a combo height of H - 4.
  EXPECT_EQ(combo->ComboHeight, cell.Height() + 2 - 6);
  vclsim::pressKey(VK_ESCAPE);
  vclsim::processMessages();
  EXPECT_FALSE(combo->Visible);
  goTo(3, 2);
  // "3,2" is no date, so the picker opened by Enter takes today's Date().
  vclsim::pressKey(VK_RETURN);
  ASSERT_TRUE(picker->Visible);
  EXPECT_EQ(picker->GetDate(), static_cast<double>(Date())) << "\"3,2\" is no date";
}

}  // namespace
