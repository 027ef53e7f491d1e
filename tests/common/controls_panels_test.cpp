// MX_Panel, MX_CaptionPanel and MX_splitter: faces, bevels, transparency, collapsing and
// expanding, and the splitter's lines, stripes and dots.
#include <StdCtrls.hpp>

#include "common/controls/panels.h"
#include "controls_fixture.h"

namespace {

using Panels = ControlsTest;

// The first and last inked column of a row of the picture, or -1.
std::pair<int, int> inkColumns(TBitmap& b, int y, TColor ink) {
  // first stays -1 until the first match and last moves to every later match, so the pair spans
  // the leftmost to the rightmost inked column; a row with no ink gives {-1, -1}.
  int first = -1, last = -1;
  for (int x = 0; x < b.Width; ++x)
    if (b.Canvas->Pixels[x][y] == ink) {
      if (first < 0) first = x;
      last = x;
    }
  return {first, last};
}

TEST_F(Panels, FaceIsPlainOrAGradientAndBlackMeansPlain) {
  TForm* f = host();
  auto* p = place<MX_Panel>(f, 10, 10, 100, 60);
  p->BevelOuter = bvNone;
  p->Color = clYellow;
  // Color alone decides the face while ColorGradientHi and ColorGradientLo are both 0.
  EXPECT_EQ(pixel(p, 50, 30), rgb(clYellow)) << "both gradient colours 0: plain face";
  p->ColorGradientHi = clRed;
  p->ColorGradientLo = clBlue;
  EXPECT_EQ(pixel(p, 50, 0), rgb(clRed));
  // The height is split in 14, so the 15th band is empty: the bottom row is band 14 of 15.
  EXPECT_EQ(pixel(p, 50, 59), TColor(0xEC0012));
  p->ColorGradientHi = 0;  // black top, blue bottom: one colour set is enough for a gradient
  EXPECT_EQ(pixel(p, 50, 0), rgb(clBlack));
  EXPECT_EQ(pixel(p, 50, 59), TColor(0xEC0000));
}

// A lowered outer bevel draws ColorBorderLo on the top and left edges and ColorBorderHi on the
// bottom and right; a raised one swaps them. Both ignore the bevel colours of the platform.
TEST_F(Panels, BevelsUseThePanelsOwnColours) {
  TForm* f = host();
  auto* p = place<MX_Panel>(f, 10, 10, 100, 60);
  p->Color = clWhite;
  p->ColorBorderLo = clRed;
  p->ColorBorderHi = clLime;
  struct Case {
    TBevelCut outer;
    TColor topLeft, bottomRight;
  } cases[] = {{bvLowered, clRed, clLime}, {bvRaised, clLime, clRed}};
  for (const Case& c : cases) {
    p->BevelOuter = c.outer;
    // For a 100 x 60 panel the edges are row 0, column 0, row 59 and column 99; the centre (50,
    // 30) keeps Color.
    EXPECT_EQ(pixel(p, 50, 0), rgb(c.topLeft)) << c.outer;
    EXPECT_EQ(pixel(p, 0, 30), rgb(c.topLeft)) << c.outer;
    EXPECT_EQ(pixel(p, 50, 59), rgb(c.bottomRight)) << c.outer;
    EXPECT_EQ(pixel(p, 99, 30), rgb(c.bottomRight)) << c.outer;
    EXPECT_EQ(pixel(p, 50, 30), rgb(clWhite)) << c.outer;
  }
  // Inner bevel inside a border of 2 in Color.
  p->BevelOuter = bvNone;
  p->BorderWidth = 2;
  p->BevelInner = bvLowered;
  // With BorderWidth 2, rows 0 and 1 stay in Color. The inner bevel's top line falls on row 2 and
  // its right line on column 97 (100 - 2 - 1).
  EXPECT_EQ(pixel(p, 50, 1), rgb(clWhite));
  EXPECT_EQ(pixel(p, 50, 2), rgb(clRed));
  EXPECT_EQ(pixel(p, 97, 30), rgb(clLime));
}

TEST_F(Panels, TransparentPanelShowsItsParentOnlyWithoutBevels) {
  TForm* f = host();
  f->Color = clRed;
  auto* p = place<MX_Panel>(f, 10, 10, 100, 60);
  p->Color = clBlue;
  p->Transparent = true;
  p->BevelOuter = bvRaised;
  // A bevel wins over Transparent: the panel paints its own face.
  EXPECT_EQ(pixel(p, 50, 30), rgb(clBlue)) << "a transparent panel with a bevel is opaque";
  p->BevelOuter = bvNone;
  EXPECT_EQ(pixel(p, 50, 30), rgb(clRed)) << "the parent's background shows through";
}

// Through a transparent panel the parent's face shows, with the parent's graphic controls and
// the sibling windows below the panel (and their children) at their own places; a sibling above
// the panel is not part of it.
TEST_F(Panels, TransparentPanelShowsTheParentsChildrenBelowIt) {
  // Case coordinates are in the panel, which sits at (10, 10) on the form. (55, 25) is form (65,
  // 35), inside `below` (60..160, 0..40). (65, 5) is form (75, 15), inside `inner` at form
  // (70..80, 10..20). (15, 50) is form (25, 60), inside the paint box. (95, 55) is form (105, 65),
  // inside `above`, which was placed after the panel.
  TForm* f = host();
  f->Color = clRed;
  auto* below = place<TPanel>(f, 60, 0, 100, 40);
  below->BevelOuter = bvNone;
  below->Color = clLime;
  auto* inner = place<TPanel>(below, 10, 10, 10, 10);
  inner->BevelOuter = bvNone;
  inner->Color = clBlack;
  auto* box = place<TPaintBox>(f, 0, 50, 40, 40);
  box->OnPaint = [box](TObject*) {
    box->Canvas->Brush->Color = clYellow;
    box->Canvas->FillRect(box->ClientRect);
  };
  auto* p = place<MX_Panel>(f, 10, 10, 100, 60);
  p->BevelOuter = bvNone;
  p->Color = clBlue;
  p->Transparent = true;
  auto* above = place<TPanel>(f, 100, 60, 50, 50);
  above->BevelOuter = bvNone;
  above->Color = clNavy;
  struct Case {
    int x, y;
    TColor expected;
    const char* what;
  } cases[] = {
      {5, 5, clRed, "the parent's face"},
      {55, 25, clLime, "a sibling window below the panel"},
      {65, 5, clBlack, "that sibling's own child"},
      {15, 50, clYellow, "a graphic control of the parent"},
      {95, 55, clRed, "a sibling above the panel is not painted into it"},
  };
  // paint renders the panel into the fixture's picture, and the cases read it directly in panel
  // coordinates.
  paint(p);
  for (const Case& c : cases) EXPECT_EQ(picture.Canvas->Pixels[c.x][c.y], rgb(c.expected)) << c.what;
  p->BevelOuter = bvLowered;
  EXPECT_EQ(pixel(p, 55, 25), rgb(clBlue)) << "a bevelled transparent panel paints its own face";
}

TEST_F(Panels, PanelNeverErases) {
  TForm* f = host();
  auto* p = place<MX_Panel>(f, 10, 10, 100, 60);
  p->Color = clBlue;
  TBitmap dc;
  // The nonzero result claims the erase as done, yet the DC keeps its red fill: the panel draws
  // nothing while erasing.
  EXPECT_NE(SendMessageW(p->Handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(filledDC(dc, 20, 20, clRed)), 0), 0);
  EXPECT_EQ(dc.Canvas->Pixels[5][5], rgb(clRed));
}

TEST_F(Panels, CaptionFollowsTheAlignment) {
  TForm* f = host();
  auto* p = place<MX_Panel>(f, 0, 0, 100, 30);
  p->BevelOuter = bvNone;
  p->Color = clWhite;
  p->Font->Color = clBlack;
  p->Caption = u"W";
  // One fixed-metric cell of 6 (ink 5), in the middle row.
  struct Case {
    TAlignment alignment;
    int first;
  } cases[] = {{taLeftJustify, 0}, {taCenter, 47}, {taRightJustify, 94}};
  for (const Case& c : cases) {
    p->Alignment = c.alignment;
    paint(p);
    // Row 15 is the middle of the 30-pixel panel, where the letter's ink lies.
    EXPECT_EQ(inkColumns(picture, 15, rgb(clBlack)), std::make_pair(c.first, c.first + 4)) << c.alignment;
  }
}

// --- MX_CaptionPanel ---

class CaptionPanels : public ControlsTest {
 protected:
  // Each test gets a 200 x 200 caption panel on a 300 x 300 host, with two buttons at y 40 and 70
  // below the bar. Both change events log their name and answer with allowChange, so a test can
  // refuse a change by clearing it.
  void SetUp() override {
    ControlsTest::SetUp();
    form = host(300, 300);
    panel = place<MX_CaptionPanel>(form, 10, 10, 200, 200);
    for (int i = 0; i < 2; ++i) children[i] = place<TButton>(panel, 10, 40 + 30 * i, 75, 25);
    panel->OnCollapse = [this](TObject*, bool& allow) {
      log.push_back("collapse");
      allow = allowChange;
    };
    panel->OnExpand = [this](TObject*, bool& allow) {
      log.push_back("expand");
      allow = allowChange;
    };
    // Every click is logged, also those that do not toggle, so the log shows the click before the
    // change it causes.
    panel->OnClick = [this](TObject*) { log.push_back("click"); };
  }
  // Both helpers need both buttons in the same state; a mixed state fails both.
  bool childrenVisible() const { return children[0]->Visible && children[1]->Visible; }
  bool childrenHidden() const { return !children[0]->Visible && !children[1]->Visible; }

  TForm* form = nullptr;
  MX_CaptionPanel* panel = nullptr;
  TButton* children[2] = {};
  // Copied into the allow argument of OnCollapse and OnExpand.
  bool allowChange = true;
};

TEST_F(CaptionPanels, CollapsesToTheBarAndExpandsBack) {
  panel->Expanded = false;
  // 23 is the 22-pixel default bar plus one row, the same offset at which ChildrenLiveBelowTheBar
  // finds its child.
  EXPECT_EQ(panel->Height.get(), 23);
  // While collapsed, MinHeight pins the panel at the bar's height. Expanding puts it back to 0.
  EXPECT_EQ(panel->Constraints.get()->MinHeight.get(), 23);
  EXPECT_TRUE(childrenHidden());
  // The height before collapsing is kept so that expanding can restore it.
  EXPECT_EQ(panel->expandedHeight, 200);
  panel->Expanded = false;  // no change, no event
  panel->Expanded = true;
  EXPECT_EQ(panel->Height.get(), 200);
  EXPECT_EQ(panel->Constraints.get()->MinHeight.get(), 0);
  EXPECT_TRUE(childrenVisible());
  // The repeated collapse added nothing, so the log has one entry per real change.
  EXPECT_EQ(log, (std::vector<std::string>{"collapse", "expand"}));
}

TEST_F(CaptionPanels, AutoSizeIsRestoredOnExpand) {
  panel->AutoSize = true;
  panel->Expanded = false;
  // Collapsing clears AutoSize and keeps its former value in expandedAutoSize; expanding writes
  // that value back.
  EXPECT_FALSE(panel->AutoSize);
  EXPECT_TRUE(panel->expandedAutoSize);
  panel->Expanded = true;
  EXPECT_TRUE(panel->AutoSize);
}

TEST_F(CaptionPanels, RefusalsChangeNothing) {
  allowChange = false;
  panel->Expanded = false;
  EXPECT_TRUE(panel->Expanded);
  EXPECT_EQ(panel->Height.get(), 200);
  EXPECT_TRUE(childrenVisible());
  allowChange = true;
  // The collapse is allowed first, so the refused expand below starts from the collapsed state.
  panel->Expanded = false;
  allowChange = false;
  panel->Expanded = true;
  EXPECT_FALSE(panel->Expanded);
  EXPECT_EQ(panel->Height.get(), 23);
  EXPECT_TRUE(childrenHidden());
}

TEST_F(CaptionPanels, OnlyAClickOnTheBarToggles) {
  // y 100 lies in the body, below the bar: only OnClick fires.
  vclsim::click(panel, 100, 100);
  EXPECT_TRUE(panel->Expanded);
  vclsim::click(panel, 100, 10);
  EXPECT_FALSE(panel->Expanded);
  // After the collapse the panel is 23 high, and y 21 still falls on the bar, so the click expands
  // it.
  vclsim::click(panel, 100, 21);
  EXPECT_TRUE(panel->Expanded) << "y 21 is still on the 22-pixel bar";
  EXPECT_EQ(log, (std::vector<std::string>{"click", "collapse", "click", "expand", "click"}));
}

TEST_F(CaptionPanels, ReadingOnlyStoresAndLoadedRunsTheStoredState) {
  // While loading, setting Expanded only stores the value: no event fires and the height stays
  // 200.
  panel->SetLoading(true);
  panel->Expanded = false;
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(panel->Height.get(), 200);
  panel->SetLoading(false);
  // Loaded acts on the stored state and collapses now, keeping 200 as the height to restore.
  panel->Loaded();
  EXPECT_EQ(log, (std::vector<std::string>{"collapse"}));
  EXPECT_EQ(panel->Height.get(), 23);
  EXPECT_EQ(panel->expandedHeight, 200);

  auto* open = place<MX_CaptionPanel>(form, 220, 10, 60, 120);
  // This handler leaves allow as it was given, and the change goes ahead.
  open->OnExpand = [this](TObject*, bool&) { log.push_back("expand"); };
  open->Loaded();
  EXPECT_EQ(log.back(), "expand") << "a panel stored expanded runs the expand step";
  EXPECT_EQ(open->Height.get(), 120);
}

TEST_F(CaptionPanels, ChildrenLiveBelowTheBar) {
  auto* body = place<TPanel>(panel, 0, 0, 10, 10);
  body->Align = alClient;
  // An alClient child fills the panel inside its one-pixel frame and below the bar: left 1, right
  // 199 and bottom 199 of 200, top 1 + 22 = 23.
  EXPECT_EQ(body->BoundsRect.get(), TRect(1, 23, 199, 199));
  panel->CaptionHeight = 30;
  // Changing CaptionHeight re-aligns the child at once, to 1 + 30 = 31.
  EXPECT_EQ(body->BoundsRect.get(), TRect(1, 31, 199, 199));
}

TEST_F(CaptionPanels, BarShowsTheSelectionGradientsInALoweredFrame) {
  MX_Colors* c = panel->Colors;
  c->SelGradientHi = clRed;
  c->SelGradientMid = clLime;
  c->SelGradientLo = clRed;
  c->BorderLo = clBlue;
  c->BorderHi = clYellow;
  panel->Color = clWhite;
  panel->QuickRepaint = false;
  // The outer frame is lowered: BorderLo on the top and left, BorderHi on the right and bottom.
  EXPECT_EQ(pixel(panel, 100, 0), rgb(clBlue)) << "frame, top";
  EXPECT_EQ(pixel(panel, 0, 100), rgb(clBlue)) << "frame, left";
  EXPECT_EQ(pixel(panel, 199, 100), rgb(clYellow)) << "frame, right";
  EXPECT_EQ(pixel(panel, 100, 199), rgb(clYellow)) << "frame, bottom";
  EXPECT_EQ(pixel(panel, 100, 1), rgb(clYellow)) << "bar's own frame, top";
  EXPECT_EQ(pixel(panel, 100, 3), rgb(clRed)) << "upper half from SelGradientHi";
  // The lower half (from bar row 10, panel row 11) runs from SelGradientMid towards
  // SelGradientLo: its first rows are mostly green.
  TColor lower = pixel(panel, 100, 12);
  // A TColor keeps red in its low byte and green in the next byte, so this reads the green and red
  // channels.
  EXPECT_GT((lower >> 8) & 0xFF, 200) << std::hex << lower;
  EXPECT_LT(lower & 0xFF, 60) << std::hex << lower;
  EXPECT_EQ(pixel(panel, 100, 100), rgb(clWhite)) << "the body in Color without quick repaint";
}

TEST_F(CaptionPanels, ErasePaintsThePanelUnlessAFormIsSized) {
  panel->Colors.get()->BorderLo = clBlue;
  TBitmap dc;
  SendMessageW(panel->Handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(filledDC(dc, 200, 200, clWhite)), 0);
  // Erasing paints the panel itself into the DC, so the frame's top row shows BorderLo.
  EXPECT_EQ(dc.Canvas->Pixels[100][0], rgb(clBlue));
  // With formSizing set, erasing leaves the DC white.
  formSizing = true;
  SendMessageW(panel->Handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(filledDC(dc, 200, 200, clWhite)), 0);
  EXPECT_EQ(dc.Canvas->Pixels[100][0], rgb(clWhite));
}

// --- MX_splitter ---

class Splitters : public ControlsTest {
 protected:
  // Builds a new host of w x h and a splitter aligned on it, 6 wide for alLeft and otherwise 6
  // high. Its white face, black BorderLo and red BorderHi make each pixel show which colour
  // painted it.
  MX_splitter* splitter(TAlign align, int w, int h) {
    TForm* f = host(w, h);
    auto* s = new MX_splitter(f);
    s->Parent = f;
    s->Align = align;
    if (align == alLeft) s->Width = 6;
    else s->Height = 6;
    s->Beveled = true;
    s->Color = clWhite;
    s->ColorBorderLo = clBlack;
    s->ColorBorderHi = clRed;
    return s;
  }
};

TEST_F(Splitters, DotsInAColumnOrARow) {
  MX_splitter* v = splitter(alLeft, 300, 602);
  v->BevelType = bvtDots;
  // 6 x 602: centre (2, 300), five 2 x 2 dots from y 290 every 4 pixels.
  ASSERT_EQ(v->Height.get(), 602);
  for (int i = 0; i < 5; ++i) {
    int y = 290 + 4 * i;
    EXPECT_EQ(pixel(v, 2, y), rgb(clBlack)) << y;
    EXPECT_EQ(pixel(v, 3, y + 1), rgb(clBlack)) << y;
    EXPECT_EQ(pixel(v, 2, y + 2), rgb(clWhite)) << y;
    EXPECT_EQ(pixel(v, 4, y), rgb(clWhite)) << y;
  }
  // Rows 288 and 310 lie just before the first dot (290) and after the last (306..307).
  EXPECT_EQ(pixel(v, 2, 288), rgb(clWhite));
  EXPECT_EQ(pixel(v, 2, 310), rgb(clWhite));
  // Clears the first host before a second one is built.
  vclsim::reset();

  MX_splitter* h = splitter(alTop, 602, 300);
  h->BevelType = bvtDots;
  h->DotCount = 3;
  // 602 x 6: centre (300, 2), three dots from x 294.
  for (int x : {294, 298, 302}) EXPECT_EQ(pixel(h, x, 2), rgb(clBlack)) << x;
  EXPECT_EQ(pixel(h, 306, 2), rgb(clWhite));
  EXPECT_EQ(pixel(h, 292, 2), rgb(clWhite));
}

TEST_F(Splitters, BevelsAreTwoLinesOfEachColour) {
  struct Case {
    TBevelType type;
    TColor outer, inner;
  } cases[] = {{bvtLowered, clBlack, clRed}, {bvtRaised, clRed, clBlack}};
  MX_splitter* v = splitter(alLeft, 300, 100);
  for (const Case& c : cases) {
    // For bvtLowered the outer colour is BorderLo (black) and the inner one BorderHi (red);
    // bvtRaised swaps them.
    v->BevelType = c.type;
    // Frame B (0 .. 3) and frame A (2 .. 5); the lines at the ends lie outside the control.
    std::vector<TColor> row, expected{rgb(c.outer), rgb(clWhite), rgb(c.inner), rgb(c.outer), rgb(clWhite),
                                      rgb(c.inner)};
    for (int x = 0; x < 6; ++x) row.push_back(pixel(v, x, 50));
    EXPECT_EQ(row, expected) << c.type;
  }
}

TEST_F(Splitters, StripesComeFromTheRebuiltPattern) {
  MX_splitter* v = splitter(alLeft, 300, 100);
  v->BevelType = bvtStripes;
  // The canvas pointer is kept across the later changes: the rebuild must redraw this same pattern
  // bitmap for the reads below to see the new colours.
  TCanvas* p = v->pattern()->Canvas;
  // The stripes run diagonally: BorderLo on the diagonal ((0, 0), (3, 3)), BorderHi beside it,
  // Color elsewhere.
  EXPECT_EQ(p->Pixels[0][0], rgb(clBlack));
  EXPECT_EQ(p->Pixels[3][3], rgb(clBlack));
  EXPECT_EQ(p->Pixels[1][0], rgb(clRed));
  EXPECT_EQ(p->Pixels[3][2], rgb(clRed));
  EXPECT_EQ(p->Pixels[0][3], rgb(clRed));
  EXPECT_EQ(p->Pixels[0][1], rgb(clWhite));
  v->Color = clYellow;
  v->ColorBorderHi = clBlue;  // any change rebuilds it
  EXPECT_EQ(p->Pixels[0][1], rgb(clYellow));
  EXPECT_EQ(p->Pixels[1][0], rgb(clBlue));
  paint(v);
  // Counts the black pixels in the splitter's top 6 x 8 corner; the pattern's diagonals have to
  // land there often enough.
  int black = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 6; ++x) black += picture.Canvas->Pixels[x][y] == rgb(clBlack);
  EXPECT_GE(black, 10) << "the splitter is filled with the pattern";
}

TEST_F(Splitters, OnPaintRunsLastAndStillResizes) {
  MX_splitter* v = splitter(alLeft, 300, 100);
  v->BevelType = bvtDots;
  v->OnPaint = [v](TObject*) {
    v->Canvas->Brush->Color = clLime;
    v->Canvas->FillRect(TRect(0, 0, 6, 100));
  };
  // Without OnPaint this pixel is a dot: on a 100-high splitter the centre is (100 - 2) / 2 = 49
  // and the first dot starts at 49 - 10 = 39. So the lime fill must come after the dots.
  EXPECT_EQ(pixel(v, 2, 40), rgb(clLime));
  // It is still the platform's splitter: a neighbour on the left is resized by a drag.
  TForm* f = static_cast<TForm*>(v->Parent.get());
  auto* left = place<TPanel>(f, 0, 0, 100, 100);
  left->Align = alLeft;
  // The splitter is moved to the right edge of the 100-wide left panel, so that panel is the
  // neighbour a drag resizes.
  v->Left = 100;
  vclsim::mouseDown(v, 3, 50);
  vclsim::mouseMove(v, 23, 50, TShiftState{ssLeft});
  // Dragging 20 pixels right, from x 3 to x 23, widens the neighbour from 100 to 120.
  vclsim::mouseUp(v, 23, 50);
  EXPECT_EQ(left->Width.get(), 120);
}

}  // namespace
