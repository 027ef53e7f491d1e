// MX_GroupBox, MX_check_box, MX_check_group, MX_label_group and MX_sum_panel: the etched frame
// and its switch, the arrangement of check boxes in columns and of titles beside values, the
// transparent caption, and the sum panel's width, update bracket and face.
#include "common/controls/group_boxes.h"
#include "common/controls/sum_panel.h"
#include "controls_fixture.h"

namespace {

// Each test gets a 400 x 300 white host form, made after the base set-up has reset the simulators
// and switched on fixed-metric fonts.
class Groups : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = host(400, 300);
  }
  TForm* form = nullptr;
};

TEST_F(Groups, TheGroupBoxFrameIsEtchedInItsTwoColoursAndCanBeHidden) {
  auto* g = place<MX_GroupBox>(form, 10, 10, 100, 60);
  g->Color = clWhite;
  g->ColorBorderLo = clRed;
  g->ColorBorderHi = clBlue;
  g->Caption = u"Title";
  int h = 11;  // the fixed-metric text height of "0"
  // With a text height of 11, the frame's top lines sit at 11 / 2 - 1 = 4, through the middle of
  // the caption row.
  int top = h / 2 - 1;
  EXPECT_EQ(pixel(g, 2, top), rgb(clRed)) << "dark line above";
  EXPECT_EQ(pixel(g, 0, 30), rgb(clRed)) << "and left";
  EXPECT_EQ(pixel(g, 99, 30), rgb(clBlue)) << "light line right";
  EXPECT_EQ(pixel(g, 50, 59), rgb(clBlue)) << "and below";
  EXPECT_EQ(pixel(g, 1, 30), rgb(clBlue)) << "the inner frame exchanges them";
  EXPECT_EQ(pixel(g, 98, 30), rgb(clRed));
  // The caption starts at x = 8 and "Title" is 5 glyphs of 6 pixels, so x = 41 lies just past it,
  // where the dark line goes on.
  EXPECT_EQ(pixel(g, 8 + 6 * 5 + 3, top), rgb(clRed)) << "the frame goes on after the caption";
  EXPECT_NE(pixel(g, 8 + 1, 4), rgb(clWhite)) << "the caption's first glyph";
  EXPECT_EQ(pixel(g, 8 + 5, top), rgb(clWhite)) << "the caption's background covers the frame";
  vclsim::writePng(form, std::string(CARBONET_PICTURES) + "/group_box.png");
  // Switching the frame off removes the caption as well, as the next two checks show.
  g->ShowBorder = false;
  EXPECT_EQ(pixel(g, 0, 30), rgb(clWhite)) << "no frame";
  EXPECT_EQ(pixel(g, 8 + 1, 4), rgb(clWhite)) << "no caption either";
  TBitmap b;
  HDC dc = filledDC(b, 10, 10, clLime);
  // A result of 1 with the lime bitmap untouched means the box reports the erase as done without
  // painting.
  EXPECT_EQ(g->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
  EXPECT_EQ(b.Canvas->Pixels[5][5], rgb(clLime)) << "erasing is swallowed";
}

TEST_F(Groups, SevenCheckBoxesInThreeColumnsFillTheColumnsTopToBottom) {
  auto* g = place<MX_check_group>(form, 10, 10, 300, 100);
  g->Font->Size = 9;  // a font change measures the row height
  ASSERT_GT(g->rowHeight(), 0);
  int rh = g->rowHeight();
  TBitmap m;
  m.SetSize(1, 1);
  m.Canvas->Font->Assign(g->Font);
  // A check group's row is the text height of "Wy" plus 7 pixels.
  EXPECT_EQ(rh, m.Canvas->TextHeight(u"Wy") + 7);
  g->ColumnCount = 3;
  for (int i = 0; i < 7; ++i) {
    auto* item = static_cast<CheckBoxItem*>(g->CheckBoxes->Add());
    item->Caption = UnicodeString(u"box ") + IntToStr(i);
  }
  int cw = 300 / 3;
  for (int i = 0; i < 7; ++i) {
    TCheckBox* b = g->CheckBoxes->item(i)->checkBox();
    ASSERT_NE(b, nullptr);
    // Seven items in three columns give three rows, filled column by column: items 0-2 in column
    // 0, 3-5 in column 1, 6 alone in column 2.
    int col = i / 3, row = i % 3;
    // Each column is 300 / 3 = 100 wide, and a box is 100 - 12 = 88 wide at 12 + col * 88: lefts
    // 12, 100 and 188. Row tops start half a row below 8.
    EXPECT_EQ(b->BoundsRect.get(), TRect(12 + col * (cw - 12), 8 + rh / 2 + row * rh, 12 + col * (cw - 12) + cw - 12,
                                        8 + rh / 2 + row * rh + rh))
        << "item " << i;
    EXPECT_EQ(b->Parent.get(), g);
  }
  EXPECT_EQ(g->CheckBoxes->rowCount, 3);
  // The needed height is the rows, plus half a row above them, plus 20 pixels.
  EXPECT_EQ(g->CheckBoxes->neededHeight, rh * 3 + rh / 2 + 20);
  // A hidden item leaves no gap.
  g->CheckBoxes->item(1)->Visible = false;
  EXPECT_FALSE(g->CheckBoxes->item(1)->checkBox()->Visible);
  // With item 1 hidden, the six visible items need only two rows per column, so item 2 moves up to
  // row 1.
  EXPECT_EQ(g->CheckBoxes->item(2)->checkBox()->Top.get(), 8 + rh / 2 + rh) << "the next item takes its row";
  EXPECT_EQ(g->CheckBoxes->rowCount, 2);
  g->AutoSize = true;
  // AutoSize takes the needed height for two rows.
  EXPECT_EQ(g->Height.get(), rh * 2 + rh / 2 + 20) << "automatic size";
}

TEST_F(Groups, ACheckGroupsItemsFollowTheirBoxesAndTheirWriters) {
  auto* g = place<MX_check_group>(form, 10, 10, 300, 100);
  g->Font->Size = 9;
  auto* a = static_cast<CheckBoxItem*>(g->CheckBoxes->Add());
  a->Caption = u"first";
  auto* b = static_cast<CheckBoxItem*>(g->CheckBoxes->Add());
  b->Caption = u"second";
  b->Enabled = false;
  std::vector<std::string> clicks;
  g->OnCheckBoxClick = [&](TObject* sender, CheckBoxItem* item) {
    EXPECT_EQ(sender, g);
    clicks.push_back(item->Caption.get().toUtf8() + (item->Checked ? " on" : " off"));
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    bool aChecked;
    std::vector<std::string> clicks;
  };
  // The click also leaves focus on the first box, which the Space key below relies on.
  vclsim::click(a->checkBox());
  EXPECT_TRUE(a->Checked) << "a click on the box checks the item";
  EXPECT_TRUE(g->Checked[0]);
  vclsim::click(b->checkBox());
  EXPECT_FALSE(b->Checked) << "a disabled box takes no click";
  vclsim::pressKey(VK_SPACE);
  EXPECT_FALSE(a->Checked) << "Space on the focused box unchecks it";
  // Only the first box's two changes are reported; the click on the disabled box added no entry.
  EXPECT_EQ(clicks, (std::vector<std::string>{"first on", "first off"}));
  // The indexed Checked writer reaches the box through the item.
  g->Checked[1] = true;
  EXPECT_TRUE(b->checkBox()->Checked) << "the writer checks the box";
  a->Caption = u"renamed";
  EXPECT_EQ(a->checkBox()->Caption.get(), UnicodeString(u"renamed"));
  EXPECT_EQ(a->DisplayName.get(), UnicodeString(u"renamed"));
  b->Enabled = true;
  EXPECT_TRUE(b->checkBox()->Enabled);
}

TEST_F(Groups, TitlesTakeTheWidestBoldTitleUpToTheMaximum) {
  auto* g = place<MX_label_group>(form, 10, 10, 380, 100);
  g->Font->Size = 9;
  int rh = g->rowHeight();
  TBitmap m;
  m.SetSize(1, 1);
  m.Canvas->Font->Assign(g->Font);
  // A label group's row is 3 pixels lower than a check group's: the text height plus 4.
  EXPECT_EQ(rh, m.Canvas->TextHeight(u"Wy") + 4);
  auto* short1 = static_cast<LabelItem*>(g->Labels->Add());
  short1->Title = u"Name";
  short1->Text = u"Wall";
  auto* hidden = static_cast<LabelItem*>(g->Labels->Add());
  hidden->Title = u"Hidden";
  hidden->Visible = false;
  auto* last = static_cast<LabelItem*>(g->Labels->Add());
  last->Title = u"Area";
  last->Text = u"12 m2";
  m.Canvas->Font->Style = TFontStyles{fsBold};
  int bold = m.Canvas->TextWidth(u"Name");
  // The title column is the widest visible bold title plus 2. "Hidden" is longer than "Name" but
  // does not count because it is hidden.
  int tw = bold + 2;
  EXPECT_EQ(g->Labels->titleWidth, tw);
  EXPECT_EQ(short1->titleLabel()->BoundsRect.get(), TRect(12, 8 + rh / 2, 12 + tw, 8 + rh / 2 + rh));
  // Values start 24 pixels after the title width and stop 12 pixels short of the group's right
  // edge, 380 - 12 = 368.
  EXPECT_EQ(short1->valueLabel()->BoundsRect.get(), TRect(tw + 24, 8 + rh / 2, 380 - 12, 8 + rh / 2 + rh));
  EXPECT_EQ(last->titleLabel()->Top.get(), 8 + rh / 2 + rh) << "the hidden item leaves no gap";
  EXPECT_FALSE(hidden->titleLabel()->Visible);
  EXPECT_TRUE(short1->titleLabel()->Font->Style.get().Contains(fsBold));
  EXPECT_FALSE(short1->valueLabel()->Font->Style.get().Contains(fsBold));
  EXPECT_EQ(short1->titleLabel()->Color.get(), clRed);
  EXPECT_EQ(short1->valueLabel()->Color.get(), clBlue);
  EXPECT_EQ(g->Labels->neededHeight, rh * 2 + rh / 2 + 20);
  // A title wider than MaxTitleWidth: the values start at MaxTitleWidth + 24.
  short1->Title = UnicodeString(u"A very long title that measures far more than the maximum");
  ASSERT_GT(m.Canvas->TextWidth(short1->Title), 120);
  // The long title is capped, and 144 = 120 + 24 shows a default maximum title width of 120.
  EXPECT_EQ(short1->valueLabel()->Left.get(), 144);
  g->MaxTitleWidth = 60;
  // Changing the maximum moves the values at once: 60 + 24 = 84.
  EXPECT_EQ(short1->valueLabel()->Left.get(), 84);
}

TEST_F(Groups, TheCheckBoxCaptionIsTransparent) {
  auto* c = place<MX_check_box>(form, 10, 10, 100, 20);
  c->Font->Color = clRed;
  TBitmap b;
  HDC dc = filledDC(b, 4, 4, clWhite);
  // The box answers the colour message with the stock null brush and leaves the DC in transparent
  // mode with the font's colour.
  LRESULT brush = c->Perform(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(rgb(clRed)));
}

// --- MX_sum_panel ---
TEST_F(Groups, TheSumPanelIsAsWideAsItsCaptionOrItsMinimum) {
  auto* p = place<MX_sum_panel>(form, 10, 10, 50, 20);
  p->BorderWidth = 2;
  p->Caption = u"Sum: 12";
  // "Sum: 12" is 7 glyphs; with two blanks that is 9 x 6 = 54 pixels, plus the 2-pixel border on
  // each side, 58.
  EXPECT_EQ(p->Width.get(), 9 * 6 + 2 * 2) << "the caption and two blanks, and the border";
  p->MinWidth = 150;
  p->Caption = u"x";
  // "x" would need only (3 x 6) + 4 = 22 pixels, so MinWidth wins.
  EXPECT_EQ(p->Width.get(), 150) << "a short caption keeps the minimum";
  EXPECT_GT(p->GetPanelTextSize(), 0);
}

TEST_F(Groups, TheSumPanelPaintsOnceWhenTheUpdateBracketCloses) {
  auto* p = place<MX_sum_panel>(form, 10, 10, 80, 30);
  // With both bevels off, the gradient reaches the sampled pixels near the edges.
  p->BevelOuter = bvNone;
  p->BevelInner = bvNone;
  p->Colors->SelGradientHi = clRed;
  p->Colors->SelGradientMid = clBlue;
  p->Colors->SelGradientLo = clRed;
  p->MinWidth = 80;
  p->Caption = u"";
  vclsim::processMessages();
  p->BeginUpdate();
  // The bracket nests: two BeginUpdate calls give a count of 2, and both EndUpdate calls are
  // needed before painting resumes.
  p->BeginUpdate();
  p->Caption = u"12";
  EXPECT_EQ(p->UpdateCount.get(), 2);
  TBitmap b;
  HDC dc = filledDC(b, 80, 30, clLime);
  p->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  p->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(b.Canvas->Pixels[40][5], rgb(clLime)) << "nothing painted inside the bracket";
  p->EndUpdate();
  p->EndUpdate();
  EXPECT_EQ(p->UpdateCount.get(), 0);
  // Once the bracket closes, the gradient is painted by the erase message itself.
  p->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(b.Canvas->Pixels[40][1], rgb(clRed)) << "the erase message paints the gradient: upper half from Hi";
  // Row 15 of 30 is the first row of the lower half, which starts from the Mid colour.
  EXPECT_EQ(b.Canvas->Pixels[3][15], rgb(clBlue)) << "the lower half from Mid";
  // While the sizing flag is set, the erase leaves the fresh lime fill untouched. The flag is
  // cleared again before the picture is written.
  formSizing = true;
  dc = filledDC(b, 80, 30, clLime);
  p->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(b.Canvas->Pixels[40][1], rgb(clLime)) << "not while a form is sized";
  formSizing = false;
  vclsim::writePng(form, std::string(CARBONET_PICTURES) + "/sum_panel.png");
}

TEST_F(Groups, AMarkedUpCaptionIsDrawnAsMarkedUpText) {
  auto* p = place<MX_sum_panel>(form, 10, 10, 120, 30);
  p->BevelOuter = bvNone;
  p->Font->Color = clBlack;
  p->Caption = UnicodeString(u"\u0163<b>12</b>");
  TBitmap b;
  vclsim::paintToBitmap(p, &b);
  // The start values lie outside any real column, so maxX >= 0 proves that at least one black
  // pixel was found.
  int minX = 1000, maxX = -1;
  for (int x = 0; x < p->Width; ++x)
    for (int y = 0; y < 30; ++y)
      if (b.Canvas->Pixels[x][y] == rgb(clBlack)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  ASSERT_GE(maxX, 0) << "something is drawn";
  // A black span narrower than three 8-pixel glyphs leaves room only for "12", so the tags were
  // not drawn as text.
  EXPECT_LT(maxX - minX, 3 * 8) << "only the two digits, not the tags";
}

}  // namespace
