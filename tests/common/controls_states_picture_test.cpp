// Pictures of the library's edits, combo boxes, date picker, list box and groups in their states
// (normal, focused, disabled, dropped down), written as PNGs, with the colours the Parts give
// checked at chosen points.
#include <filesystem>

#include "common/controls/combo_edit.h"
#include "common/controls/combos.h"
#include "common/controls/group_boxes.h"
#include "common/controls/list_box.h"
#include "common/controls/sum_panel.h"
#include "controls_fixture.h"

namespace {

// Fixture: each test gets a 420x320 host form, and the picture folder is created first so every
// later PNG write has somewhere to go.
class States : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // create_directories is no error when the folder already exists, so every test can call it.
    std::filesystem::create_directories(CARBONET_PICTURES);
    form = host(420, 320);
  }
  // Writes the window as it is painted at this moment, so call it only after the state the picture
  // should show has been set.
  void save(TWinControl* w, const std::string& name) {
    ASSERT_TRUE(vclsim::writePng(w, std::string(CARBONET_PICTURES) + "/" + name));
  }
  // The colour inside the client area, away from the text: the background.
  TColor face(TWinControl* c) {
    // Paints into the fixture's shared picture, so each call overwrites what an earlier paint left
    // there.
    vclsim::paintToBitmap(c, &picture);
    // For a 120x21 edit this reads pixel (116, 10): near the right edge, at mid-height, clear of
    // left-aligned text.
    return picture.Canvas->Pixels[c->Width - 4][c->Height / 2];
  }
  TForm* form = nullptr;
};

// Four distinct colours let each pixel or font check tell which property it came from: yellow or
// aqua for the background without or with the focus, navy or maroon for the text.
template <class T>
void colours(T* c) {
  c->ColorNormBkgr = clYellow;
  c->ColorActvBkgr = clAqua;
  c->ColorNormFrgr = clNavy;
  c->ColorActvFrgr = clMaroon;
}

TEST_F(States, EditsInTheirStates) {
  auto* normal = place<MX_line_edit>(form, 10, 10, 120, 21);
  auto* focused = place<MX_line_edit>(form, 10, 40, 120, 21);
  auto* disabled = place<MX_line_edit>(form, 10, 70, 120, 21);
  auto* flat = place<MX_line_edit>(form, 10, 100, 120, 21);
  auto* memo = place<MX_multi_edit>(form, 150, 10, 150, 60);
  for (auto* e : {normal, focused, disabled, flat}) {
    colours(e);
    e->Text = u"text";
    e->Update();
  }
  colours(memo);
  memo->Text = u"first\r\nsecond";
  memo->Update();
  // The states are set after the common colours and text; the focus goes to `focused` last, so
  // only that edit has it when the form is saved.
  disabled->Enabled = false;
  flat->Ctl3D = false;
  flat->ColorNormBorder = clRed;
  flat->ShowButton = true;
  focused->SetFocus();
  save(form, "edit_states.png");
  // Each check paints that one control again, so the three checks do not share a picture.
  EXPECT_EQ(face(normal), rgb(clYellow)) << "ColorNormBkgr without the focus";
  EXPECT_EQ(face(focused), rgb(clAqua)) << "ColorActvBkgr with it";
  EXPECT_EQ(face(disabled), rgb(clBtnFace)) << "the platform's disabled face";
  EXPECT_EQ(normal->Font->Color.get(), clNavy);
  EXPECT_EQ(focused->Font->Color.get(), clMaroon);
  // On the flat edit, column 0 is the platform's frame and column 1 the edit's own
  // ColorNormBorder; row 10 is mid-height of its 21 pixels.
  vclsim::paintToBitmap(flat, &picture);
  EXPECT_EQ(picture.Canvas->Pixels[1][10], rgb(clRed)) << "the own border of a flat edit";
  EXPECT_EQ(picture.Canvas->Pixels[0][10], rgb(clWindowFrame)) << "inside the platform's one-pixel frame";
  // Moving the focus tests both directions at once: the memo takes ColorActvBkgr and the edit that
  // lost the focus falls back to ColorNormBkgr.
  memo->SetFocus();
  EXPECT_EQ(face(memo), rgb(clAqua));
  EXPECT_EQ(face(focused), rgb(clYellow)) << "left: back to ColorNormBkgr";
}

TEST_F(States, ComboBoxesAndTheDatePickerOpenAndClosed) {
  auto* combo = place<MX_combo>(form, 10, 10, 140, 21);
  // A drop-down list with ItemIndex 1 shows "Steel" in the field and marks it in the open list.
  combo->Style = csDropDownList;
  for (const char16_t* s : {u"Concrete", u"Steel", u"Timber"}) combo->Items->Add(s);
  combo->ItemIndex = 1;
  colours(combo);
  auto* picker = place<MX_date_picker>(form, 170, 10, 140, 21);
  picker->Date = EncodeDate(2024, 5, 15);
  auto* comboEdit = place<MX_combo_edit>(form, 10, 200, 140, 21);
  comboEdit->ShowButton = true;
  for (const char16_t* s : {u"one", u"two", u"three"}) comboEdit->listBox()->Items->Add(s);
  combo->SetFocus();
  save(form, "combo_focused.png");
  // For the combo, the focus colour shows in its Color property as well as in the paint.
  EXPECT_EQ(combo->Color.get(), clAqua);
  combo->DroppedDown = true;
  ASSERT_NE(combo->listWindow(), nullptr);
  // The open list is a window of its own, so it is saved and painted on its own, not through the
  // form.
  save(combo->listWindow(), "combo_dropped_list.png");
  vclsim::paintToBitmap(combo->listWindow(), &picture);
  // The current item (1) of the open list on the highlight colour, the others on the combo's.
  EXPECT_EQ(picture.Canvas->Pixels[combo->Width - 5][1 + 16 + 8], rgb(clHighlight));
  EXPECT_EQ(picture.Canvas->Pixels[combo->Width - 5][1 + 8], rgb(clAqua));
  combo->DroppedDown = false;
  // The list is closed before disabling, so the disabled picture shows the closed field.
  combo->Enabled = false;
  save(combo, "combo_disabled.png");
  vclsim::paintToBitmap(combo, &picture);
  // With Width 140 this reads pixel (110, 10), inside the field away from its right edge.
  EXPECT_EQ(picture.Canvas->Pixels[combo->Width - 30][10], rgb(clYellow))
      << "disabling took the focus: ColorNormBkgr, which the owner-drawn field keeps";
  picker->SetFocus();
  picker->DroppedDown = true;
  // The calendar is read only after DroppedDown is set on the focused picker.
  save(picker->calendar(), "date_picker_calendar.png");
  vclsim::paintToBitmap(picker->calendar(), &picture);
  // The current day: 15 May 2024 is a Wednesday in the third row.
  int x = 1 + 2 * TDateCalendarWindow::kCell + 2, y = 1 + TDateCalendarWindow::kHeader + 2 * TDateCalendarWindow::kCell + 1;
  EXPECT_EQ(picture.Canvas->Pixels[x][y], rgb(clHighlight));
  picker->DroppedDown = false;
  comboEdit->SetFocus();
  comboEdit->DroppedDown = true;
  save(comboEdit->dropDownWindow(), "combo_edit_dropped.png");
  // For the combo edit only the drop-down window's visibility is checked.
  EXPECT_TRUE(comboEdit->dropDownWindow()->Visible);
}

TEST_F(States, ListBoxAndGroups) {
  auto* list = place<MX_list_box>(form, 10, 10, 120, 80);
  for (const char16_t* s : {u"alpha", u"beta", u"gamma"}) list->Items->Add(s);
  list->ItemIndex = 1;
  list->ColorNormBkgr = clYellow;
  list->ColorActvBkgr = clAqua;
  list->Update();
  EXPECT_EQ(face(list), rgb(clYellow));
  list->SetFocus();
  EXPECT_EQ(face(list), rgb(clAqua));
  vclsim::paintToBitmap(list, &picture);
  EXPECT_EQ(picture.Canvas->Pixels[100][2 + 16 + 8], rgb(clHighlight)) << "the current item";
  auto* checks = place<MX_check_group>(form, 150, 10, 250, 100);
  checks->Caption = u"Checks";
  checks->Font->Size = 9;
  checks->ColumnCount = 2;
  for (const char16_t* s : {u"one", u"two", u"three"}) static_cast<CheckBoxItem*>(checks->CheckBoxes->Add())->Caption = s;
  checks->Checked[0] = true;
  checks->CheckBoxes->item(2)->Enabled = false;
  auto* labels = place<MX_label_group>(form, 150, 120, 250, 90);
  labels->Caption = u"Element";
  labels->Font->Size = 9;
  for (auto [t, v] : {std::pair{u"Name", u"Wall"}, std::pair{u"Area", u"12 m2"}}) {
    auto* item = static_cast<LabelItem*>(labels->Labels->Add());
    item->Title = t;
    item->Text = v;
  }
  auto* sum = place<MX_sum_panel>(form, 10, 240, 60, 24);
  sum->MinWidth = 120;
  sum->Caption = u"Total: 42";
  save(form, "lists_and_groups.png");
  vclsim::paintToBitmap(form, &picture);
  LabelItem* first = labels->Labels->item(0);
  TPoint t = first->titleLabel()->ClientToParent(TPoint(first->titleLabel()->Width - 1, 1), form);
  EXPECT_EQ(picture.Canvas->Pixels[t.X][t.Y], rgb(clRed)) << "the title label's background";
  TPoint v = first->valueLabel()->ClientToParent(TPoint(first->valueLabel()->Width - 1, 1), form);
  EXPECT_EQ(picture.Canvas->Pixels[v.X][v.Y], rgb(clBlue)) << "the value label's";
}

}  // namespace
