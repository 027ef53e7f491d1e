// The control-library stand-in's list view: columns and their widths, items and the selection
// with its events, hit tests on the parts of an item, keys and clicks, the header window, and
// the drawing of state pictures and custom-drawn items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <ComCtrls.hpp>
#include <Forms.hpp>
#include <commctrl.h>

#include "vcl_fixture.h"

namespace {

using vcltest::g_log;
using vcltest::note;

// The fixture builds a 200 by 160 borderless report view on a form: a fixed column, an auto-sized
// one, ten items with alternating state pictures, and an OnSelectItem handler that logs "+" or "-"
// with the item's text.
class VclListView : public vcltest::Fixture {
 protected:
  TForm* form = nullptr;
  TListView* list = nullptr;
  TImageList* states = nullptr;
  void SetUp() override {
    vcltest::Fixture::SetUp();
    form = Construct<TForm>(Application);
    form->SetBounds(0, 0, 300, 300);
    states = new TImageList(form);
    // Four solid 13 by 13 pictures are added in order, so state index 0 is red, 1 lime, 2 blue and
    // 3 yellow.
    states->Width = 13;
    states->Height = 13;
    for (TColor c : {clRed, clLime, clBlue, clYellow}) {
      TBitmap b;
      b.SetSize(13, 13);
      b.Canvas->Brush->Color = c;
      b.Canvas->FillRect(TRect(0, 0, 13, 13));
      states->Add(&b, nullptr);
    }
    list = new TListView(form);
    list->Parent = form;
    list->SetBounds(10, 10, 200, 160);
    list->BorderStyle = bsNone;
    list->ViewStyle = vsReport;
    list->RowSelect = true;
    list->StateImages = states;
    // MinWidth and MaxWidth are both 25, so the width of 40 asked for is held at 25.
    TListColumn* c0 = list->Columns->Add();
    c0->MinWidth = 25;
    c0->MaxWidth = 25;
    c0->Width = 40;
    TListColumn* c1 = list->Columns->Add();
    c1->Caption = u"Name";
    // The auto-sized column takes whatever width the fixed column and any scroll bar leave.
    c1->AutoSize = true;
    for (const char16_t* s : {u"first", u"second", u"third", u"fourth", u"fifth", u"sixth", u"seventh", u"eighth",
                              u"ninth", u"tenth"}) {
      TListItem* it = list->Items->Add();
      // Each row's text goes into its first sub-item, shown in the Name column and logged on
      // selection.
      it->SubItems->Add(s);
      // The count is read after Add, so the first item gets state 1 (lime), the second state 0
      // (red), and so on alternately.
      it->StateIndex = list->Items->Count % 2;
    }
    list->OnSelectItem = [](TObject*, TListItem* item, bool on) {
      note(std::string(on ? "+" : "-") + UnicodeString(item->SubItems->Strings[0]).toUtf8());
    };
  }
  // The middle of item i's row at x.
  TPoint at(int i, int x) const {
    // The row's middle is the header height plus i rows plus half a row; with a 20-pixel header
    // and 16-pixel rows, item 2 is at y 60.
    int h = list->itemHeight();
    return TPoint(x, list->headerHeight() + i * h + h / 2);
  }
};

TEST_F(VclListView, ColumnsKeepTheirBoundsAndAnAutoSizeColumnTakesTheRest) {
  EXPECT_EQ(list->Columns->Items[0]->Width.get(), 25) << "MinWidth and MaxWidth fix the column";
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  // Ten rows do not fit in 160 pixels, so the view shows a vertical scroll bar of the system
  // width.
  ASSERT_EQ(list->scrollBarWidth(), bar) << "ten items do not fit";
  EXPECT_EQ(list->Columns->Items[1]->Width.get(), 200 - 25 - bar) << "the rest beside the scroll bar";
  list->Width = 260;
  EXPECT_EQ(list->Columns->Items[1]->Width.get(), 260 - 25 - bar) << "follows the client width";
  list->Height = 400;
  // At 400 pixels high all ten rows fit, the bar goes and the Name column widens to 235.
  EXPECT_EQ(list->Columns->Items[1]->Width.get(), 260 - 25) << "no scroll bar once every item fits";
  EXPECT_EQ(list->columnLeft(1), 25);
}

TEST_F(VclListView, TheHeaderIsAWindowAlongTheTopOfAReportView) {
  form->Show();
  // The header window is asked for through the list view's handle once the form is shown.
  HWND header = ListView_GetHeader(list->Handle);
  ASSERT_NE(header, nullptr);
  RECT r{}, v{};
  GetWindowRect(header, &r);
  GetWindowRect(list->Handle, &v);
  EXPECT_EQ(r.top, v.top);
  // With no border the header is as wide as the view's 200 pixels.
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, list->headerHeight());
  EXPECT_GT(list->headerHeight(), 0);
  EXPECT_EQ(ListView_GetItemCount(list->Handle), 10);
  list->ViewStyle = vsList;
  EXPECT_EQ(list->headerHeight(), 0) << "only the report style has a header";
}

TEST_F(VclListView, HitTestsNameThePartsOfAnItem) {
  TRect icon = list->Items->Item[2]->DisplayRect(drIcon);
  EXPECT_EQ(icon.Width(), 13);
  // Each case names a point, where at(2, x) is row 2's middle, and the hit-test set expected
  // there; points over the header or left of the client area are on no item.
  struct Case {
    const char* name;
    TPoint p;
    THitTests expected;
  } cases[] = {
      {"the state picture", at(2, icon.Left + 1), {htOnItem, htOnStateIcon}},
      {"the caption's cell", at(2, icon.Right + 2), {htOnItem, htOnLabel}},
      {"another column", at(2, 100), {htOnItem}},
      {"the header", TPoint(50, 2), {htAbove}},
      {"left of the client area", TPoint(-1, 40), {htToLeft}},
  };
  for (const auto& c : cases) EXPECT_EQ(list->GetHitTestInfoAt(c.p.X, c.p.Y), c.expected) << c.name;
  // Deleting from the end keeps the other indexes; seven items remain, so row 8 is below the last
  // one.
  list->Items->Delete(9);
  list->Items->Delete(8);
  list->Items->Delete(7);
  EXPECT_EQ(list->GetHitTestInfoAt(50, at(8, 0).Y), THitTests{htNowhere}) << "below the last item";
  EXPECT_EQ(list->GetItemAt(50, at(8, 0).Y), nullptr);
  EXPECT_EQ(list->GetItemAt(50, at(1, 0).Y), list->Items->Item[1].get());
}

TEST_F(VclListView, ClicksAndKeysSelectAndTellTheItemLeftThenTheItemChosen) {
  form->Show();
  // With RowSelect a click in the Name column at x 100 selects the row.
  vclsim::click(list, at(1, 100).X, at(1, 100).Y);
  EXPECT_TRUE(list->Focused()) << "a press focuses the view";
  EXPECT_EQ(list->ItemIndex.get(), 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"+second"}));
  g_log.clear();
  struct Case {
    WORD key;
    int after;
  } keys[] = {{VK_DOWN, 2}, {VK_UP, 1}, {VK_END, 9}, {VK_HOME, 0}, {VK_UP, 0}};
  for (const auto& k : keys) {
    vclsim::pressKey(k.key);
    EXPECT_EQ(list->ItemIndex.get(), k.after) << "key " << k.key;
  }
  // Every change logs the item left before the item chosen, such as "-second" then "+third".
  EXPECT_EQ(g_log, (std::vector<std::string>{"-second", "+third", "-third", "+second", "-second", "+tenth", "-tenth",
                                             "+first"}));
  EXPECT_EQ(list->TopItem.get(), list->Items->Item[0].get()) << "Home scrolled back";
  // Without RowSelect only the pictures and the caption's cell take a click.
  list->RowSelect = false;
  // Without RowSelect the click at x 100 hits no part of row 3 and the index stays 0, while x 6 in
  // the first column selects row 3.
  vclsim::click(list, at(3, 100).X, at(3, 100).Y);
  EXPECT_EQ(list->ItemIndex.get(), 0);
  vclsim::click(list, at(3, 6).X, at(3, 6).Y);
  EXPECT_EQ(list->ItemIndex.get(), 3);
  // Scenarios choose an item by a text of its row, with a click on it.
  std::string error;
  EXPECT_TRUE(vclsim::chooseItem(list, u"ninth", error)) << error;
  EXPECT_EQ(list->ItemIndex.get(), 8);
  EXPECT_FALSE(vclsim::chooseItem(list, u"eleventh", error));
  // The failure text must begin with the missing name and the listed texts; rfind at position 0
  // checks only that prefix.
  EXPECT_EQ(error.rfind("no item \"eleventh\" (items: \"first\", \"second\"", 0), 0u) << error;
}

TEST_F(VclListView, ItemsMoveByDeleteAndInsertAndAGoneItemIsNoLongerSelected) {
  list->ItemIndex = 4;
  // Inserting at 2 shifts the selected "fifth" from index 4 to 5; its copy goes to the new item
  // and the original is deleted, clearing the selection.
  TListItem* moved = list->Items->Insert(2);
  moved->Assign(list->Items->Item[5]);
  list->Items->Delete(5);
  EXPECT_EQ(list->Selected.get(), nullptr) << "the selected item went";
  moved->Selected = true;
  EXPECT_EQ(list->ItemIndex.get(), 2);
  EXPECT_EQ(moved->SubItems->Strings[0], UnicodeString(u"fifth"));
  EXPECT_EQ(moved->Index.get(), 2);
  // Index 11 lies past the ten items, so the insert throws EListError.
  EXPECT_THROW(list->Items->Insert(11), EListError);
  list->Items->Clear();
  EXPECT_EQ(list->Selected.get(), nullptr);
  EXPECT_EQ(list->TopItem.get(), nullptr);
}

TEST_F(VclListView, StatePicturesAndCustomDrawnColoursArePainted) {
  list->Color = clWhite;
  list->OnCustomDrawItem = [](TCustomListView* v, TListItem* item, TCustomDrawState, bool&) {
    // Item 1 gets a red font and item 2 an aqua brush; other items keep the view's colours.
    if (item->Index == 1) v->Canvas->Font->Color = clRed;
    if (item->Index == 2) v->Canvas->Brush->Color = clAqua;
  };
  list->Items->Item[3]->Caption = u"";
  form->Show();
  TBitmap b;
  vclsim::paintToBitmap(list, &b);
  auto pixel = [&](int x, int y) { return ColorToRGB(b.Canvas->Pixels[x][y]); };
  TRect icon0 = list->Items->Item[0]->DisplayRect(drIcon), icon1 = list->Items->Item[1]->DisplayRect(drIcon);
  // Item 0's state index 1 draws lime and item 1's state 0 draws red; x plus 6 is near the middle
  // of the 13-pixel picture.
  EXPECT_EQ(pixel(icon0.Left + 6, (icon0.Top + icon0.Bottom) / 2), ColorToRGB(clLime)) << "item 0: state 1";
  EXPECT_EQ(pixel(icon1.Left + 6, (icon1.Top + icon1.Bottom) / 2), ColorToRGB(clRed)) << "item 1: state 0";
  TRect row1 = list->Items->Item[1]->DisplayRect(drBounds), row2 = list->Items->Item[2]->DisplayRect(drBounds);
  bool red = false;
  // Columns from x 30 to 119, inside the Name column that starts at 25, are searched for any red
  // text pixel.
  for (int y = row1.Top; y < row1.Bottom; ++y)
    for (int x = 30; x < 120; ++x) red = red || pixel(x, y) == ColorToRGB(clRed);
  EXPECT_TRUE(red) << "the custom font colour draws item 1's text";
  EXPECT_EQ(pixel(150, row2.Top + 1), ColorToRGB(clAqua)) << "the custom brush fills item 2";
  // Item 1 has no custom brush, so its row keeps the white background.
  EXPECT_EQ(pixel(150, row1.Top + 1), ColorToRGB(clWhite));
}

// While the items do not fit, the scroll bar at the right of the rows shows where the view is:
// its thumb at the top, at the bottom after End; every item fitting, the rows reach the edge.
TEST_F(VclListView, TheScrollBarIsDrawnBesideTheRowsWhileTheItemsDoNotFit) {
  list->Color = clWhite;
  form->Show();
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  TBitmap b;
  // The thumb is recognised by the clBtnShadow colour in the middle of the bar's width.
  auto thumbAt = [&](int y) { return ColorToRGB(b.Canvas->Pixels[200 - bar / 2][y]) == ColorToRGB(clBtnShadow); };
  // The samples stay a little inside the rows' area, just below the header and just above the
  // bottom edge.
  const int top = list->headerHeight() + 2, bottom = list->ClientHeight - 3;
  vclsim::paintToBitmap(list, &b);
  EXPECT_EQ(ColorToRGB(b.Canvas->Pixels[200 - bar + 1][top]), ColorToRGB(clBtnFace)) << "the track";
  EXPECT_TRUE(thumbAt(top));
  EXPECT_FALSE(thumbAt(bottom));
  list->SetFocus();
  vclsim::pressKey(VK_END);
  vclsim::paintToBitmap(list, &b);
  EXPECT_FALSE(thumbAt(top));
  EXPECT_TRUE(thumbAt(bottom)) << "scrolled to the last item";
  // Even on the last item the row's bounds stop at the bar's left edge.
  EXPECT_LE(list->Items->Item[9]->DisplayRect(drBounds).Right, 200 - bar);
  // A click on the bar is on no item: the selection stays.
  TListItem* selected = list->Selected;
  const TRect row = list->Items->Item[9]->DisplayRect(drBounds);
  EXPECT_FALSE(list->GetHitTestInfoAt(200 - bar / 2, row.Top + 2).Contains(htOnItem));
  // The click is on the bar beside items 8 and 9, which hit tests treat as on no item.
  vclsim::click(list, 200 - bar / 2, (list->Items->Item[8]->DisplayRect(drBounds).Top + row.Bottom) / 2);
  EXPECT_EQ(list->Selected.get(), selected) << "a click on the scroll bar";
  // Once every item fits the bar disappears and its place shows the view's white.
  list->Height = 400;
  vclsim::paintToBitmap(list, &b);
  EXPECT_EQ(ColorToRGB(b.Canvas->Pixels[200 - bar / 2][top]), ColorToRGB(clWhite)) << "no bar";
}

// The scroll bar is the platform's: a click on its track above or below the thumb pages, the
// thumb dragged takes the view along (past either end it stops there); the selection stays.
TEST_F(VclListView, TheScrollBarPagesOnItsTrackAndFollowsItsThumb) {
  // With 110 more rows there are 120, so the view scrolls across many pages.
  for (int i = 0; i < 110; ++i) list->Items->Add()->SubItems->Add(u"more");
  form->Show();
  list->Items->Item[0]->Selected = true;
  const int x = 200 - GetSystemMetrics(SM_CXVSCROLL) / 2, page = list->visibleRowCount();
  auto top = [&] { return list->TopItem->GetIndex(); };
  auto thumb = [&] { return list->scrollThumb(); };
  ASSERT_GT(page, 2);
  // A click near the bottom of the track, below the thumb, moves the top row on by one page.
  vclsim::click(list, x, list->ClientHeight - 2);
  EXPECT_EQ(top(), page) << "below the thumb";
  vclsim::click(list, x, list->ClientHeight - 2);
  EXPECT_EQ(top(), 2 * page);
  vclsim::click(list, x, thumb().Top - 1);
  EXPECT_EQ(top(), page) << "above the thumb";
  // A click on the thumb itself does not page.
  vclsim::click(list, x, (thumb().Top + thumb().Bottom) / 2);
  EXPECT_EQ(top(), page) << "a click on the thumb";

  // The drag starts 2 pixels into the thumb; the track is measured as the client height below the
  // header.
  const int grip = thumb().Top + 2, track = list->ClientHeight - list->headerHeight();
  vclsim::mouseDown(list, x, grip);
  vclsim::mouseMove(list, x, grip + track / 2);
  // Dragging half the track moves about half of the 120 items on from where the drag began.
  EXPECT_NEAR(top(), page + 60, 1) << "half the track down: half the items on";
  const TRect moved = thumb();
  // Far past either end the view stops at the last full page or at the first row.
  vclsim::mouseMove(list, x, grip + track * 2);
  EXPECT_EQ(top(), 120 - page) << "the last page";
  vclsim::mouseMove(list, x, -500);
  EXPECT_EQ(top(), 0) << "the first";
  vclsim::mouseMove(list, x, grip + track / 2);
  // Returning the pointer to the same place puts the thumb back where it was.
  EXPECT_EQ(thumb().Top, moved.Top) << "the thumb under the pointer again";
  vclsim::mouseUp(list, x, grip + track / 2);
  vclsim::mouseMove(list, x, grip);
  // After the release, moving to the grip point without the button leaves the view where it is.
  EXPECT_NEAR(top(), page + 60, 1) << "released: a move without the button scrolls nothing";
  EXPECT_EQ(list->Selected.get(), list->Items->Item[0]);
}

}  // namespace
