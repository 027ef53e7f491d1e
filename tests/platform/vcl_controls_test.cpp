// The control-library stand-in's standard pieces as the forms use them: hint windows, labels that
// size themselves, splitters on every side, where forms are placed, and image lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <ImgList.hpp>
#include <StdCtrls.hpp>
#include <winsim.h>

#include "vcl_fixture.h"

namespace {

using vcltest::g_log;
using vcltest::note;
using VclControls = vcltest::Fixture;

// A hint window whose CreateParams clears WS_BORDER, so the test can check that a subclass's
// window style reaches the real window and that no border is painted.
class TPlainHint : public THintWindow {
 public:
  using THintWindow::THintWindow;

 protected:
  // The base call comes first because it fills in the styles; clearing WS_BORDER before it would
  // be undone.
  void CreateParams(TCreateParams& p) override {
    THintWindow::CreateParams(p);
    p.Style &= ~static_cast<DWORD>(WS_BORDER);
  }
};

// The edit takes the focus before the hint exists, so the checks after ActivateHint show whether
// showing the hint moved focus or activation away from the form.
TEST_F(VclControls, HintWindowsShowAtTheirScreenRectangleWithoutTakingTheFocus) {
  auto* f = Construct<TForm>(Application);
  f->SetBounds(0, 0, 300, 200);
  auto* edit = new TEdit(f);
  edit->Parent = f;
  f->Show();
  edit->SetFocus();
  auto* hint = new TPlainHint(f);
  // Worked: 3 characters at 6 pixels plus 6 of margin give 24 wide, one 11-pixel line plus 4 give
  // 15 high; 1000 is only the maximum width and does not bind here.
  EXPECT_EQ(hint->CalcHintRect(1000, u"tip"), TRect(0, 0, 3 * 6 + 6, 11 + 4)) << "the text and its margins";
  // The rectangle is in screen coordinates and gives a 40 by 20 window, which GetWindowRect must
  // report unchanged.
  hint->ActivateHint(TRect(400, 300, 440, 320), u"tip");
  EXPECT_TRUE(hint->Visible);
  EXPECT_TRUE(IsWindowVisible(hint->Handle));
  RECT r;
  GetWindowRect(hint->Handle, &r);
  EXPECT_EQ(TRect(r), TRect(400, 300, 440, 320)) << "screen coordinates";
  EXPECT_EQ(GetFocus(), edit->Handle.get()) << "the focus stays";
  EXPECT_EQ(GetActiveWindow(), f->Handle.get()) << "the form stays active";
  LONG_PTR style = GetWindowLongPtrW(hint->Handle, GWL_STYLE);
  EXPECT_EQ(style & WS_BORDER, 0) << "the subclass's window style";
  EXPECT_NE(GetWindowLongPtrW(hint->Handle, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  TBitmap b;
  vclsim::paintToBitmap(hint, &b);
  // Pixel (39, 19) is the last one inside the 40 by 20 window, and it must show the hint
  // background colour.
  EXPECT_EQ(b.Canvas->Pixels[39][19], ColorToRGB(clInfoBk));
  // ReleaseHandle is expected both to hide the hint and to destroy its window handle.
  hint->ReleaseHandle();
  EXPECT_FALSE(hint->Visible);
  EXPECT_FALSE(hint->HandleAllocated());
}

TEST_F(VclControls, LabelsSizeThemselvesToTheirText) {
  // Fixed-metric Tahoma 8: 6 pixels a character, 11 a line.
  auto* f = Construct<TForm>(Application);
  // Each case starts from a label fixed at 30 by 17, so the expected size shows what AutoSize and
  // WordWrap did to it.
  struct Case {
    const char16_t* text;
    bool wordWrap;
    bool autoSize;
    int width, height;  // after setting the text on a label 30 wide
    const char* what;
  } cases[] = {
      {u"abc", false, true, 18, 11, "one line"},
      {u"a\nbbbbbb", false, true, 36, 22, "the widest of two lines"},
      {u"&Save", false, true, 24, 11, "the accelerator mark takes no room"},
      {u"aa bb cc dd", true, true, 30, 22, "wrapped at the width, which stays"},
      {u"abcdefgh", true, true, 30, 11, "a long word stays on its line"},
      {u"abc", false, false, 30, 17, "no auto size: nothing changes"},
  };
  for (const Case& c : cases) {
    auto* l = new TLabel(f);
    l->Parent = f;
    // AutoSize is off while the bounds are set so that 30 by 17 sticks. WordWrap is set before
    // AutoSize and Caption so the sizing that follows already wraps. Worked: with "aa bb cc dd",
    // 30 pixels hold 5 characters, giving the lines "aa bb" and "cc dd", which makes it 30 wide
    // and 22 high.
    l->AutoSize = false;
    l->SetBounds(0, 0, 30, 17);
    l->WordWrap = c.wordWrap;
    l->AutoSize = c.autoSize;
    l->Caption = c.text;
    EXPECT_EQ(l->Width.get(), c.width) << c.what;
    EXPECT_EQ(l->Height.get(), c.height) << c.what;
  }
  // A label left at its defaults sizes itself when its caption is set. The font change must size
  // it again: 3 characters come to 30 wide, 10 pixels each, and the height is 20.
  auto* l = new TLabel(f);
  l->Parent = f;
  l->Caption = u"abc";
  l->Font->Height = -20;
  EXPECT_EQ(l->Width.get(), 30) << "a font change sizes it again";
  EXPECT_EQ(l->Height.get(), 20);
}

TEST_F(VclControls, SplittersResizeTheNeighbourOnTheirSide) {
  {
    // A new splitter is a bar on the left; aligned to an edge it turns into a bar across.
    auto* f = Construct<TForm>(Application);
    // A new splitter is 3 by 100. Turning it to alTop swaps this to 100 by 3, alBottom keeps that,
    // and alRight swaps it back.
    auto* s = new TSplitter(f);
    EXPECT_EQ(TPoint(s->Width, s->Height), TPoint(3, 100));
    s->Align = alTop;
    EXPECT_EQ(TPoint(s->Width, s->Height), TPoint(100, 3));
    s->Align = alBottom;
    EXPECT_EQ(TPoint(s->Width, s->Height), TPoint(100, 3)) << "from one edge to the other it stays";
    s->Align = alRight;
    EXPECT_EQ(TPoint(s->Width, s->Height), TPoint(3, 100));
  }
  // neighbour and splitter are the starting bounds; dx and dy are the mouse movement in pixels;
  // the two sizes are the neighbour's width or height during the drag and after the button is
  // released.
  struct Case {
    TAlign align;
    TRect neighbour, splitter;
    int dx, dy;
    TResizeStyle style;
    int sizeWhileDragging, sizeAfter;
    const char* what;
  } cases[] = {
      {alLeft, TRect(0, 0, 100, 200), TRect(100, 0, 103, 200), 20, 0, rsPattern, 100, 120, "left"},
      {alRight, TRect(200, 0, 300, 200), TRect(197, 0, 200, 200), -20, 0, rsPattern, 100, 120, "right"},
      {alTop, TRect(0, 0, 300, 80), TRect(0, 80, 300, 83), 0, 20, rsPattern, 80, 100, "top"},
      {alBottom, TRect(0, 120, 300, 200), TRect(0, 117, 300, 120), 0, -30, rsPattern, 80, 110, "bottom"},
      {alLeft, TRect(0, 0, 100, 200), TRect(100, 0, 103, 200), 20, 0, rsUpdate, 120, 120, "left, live"},
      {alLeft, TRect(0, 0, 100, 200), TRect(100, 0, 103, 200), -90, 0, rsPattern, 100, 30, "down to MinSize"},
      {alTop, TRect(0, 0, 300, 80), TRect(0, 80, 300, 83), 0, 500, rsPattern, 80, 200 - 3 - 30,
       "the rest keeps MinSize"},
  };
  // Worked cases: the left panel is 100 wide and a drag of 20 makes it 120. With rsPattern it
  // stays 100 until mouse-up; with rsUpdate it is 120 while still dragging. A drag of -90 would
  // leave 10 but stops at 30. On top, a drag of 500 stops at 200 - 3 - 30 = 167, so the client
  // panel keeps its 30.
  for (const Case& c : cases) {
    vclsim::reset();
    auto* f = Construct<TForm>(Application);
    f->BorderStyle = bsNone;
    f->SetBounds(0, 0, 300, 200);
    f->Show();
    auto* side = new TPanel(f);
    side->Parent = f;
    side->BoundsRect = c.neighbour;
    // The neighbour is aligned before the splitter is added. FindControl must then pick it as the
    // control on the splitter's side, and the ASSERT checks this.
    side->Align = c.align;
    auto* split = new TSplitter(f);
    split->Parent = f;
    split->Align = c.align;
    split->BoundsRect = c.splitter;
    split->ResizeStyle = c.style;
    int moved = 0;
    split->OnMoved = [&](TObject*) { ++moved; };
    auto* rest = new TPanel(f);
    rest->Parent = f;
    rest->Align = alClient;
    ASSERT_EQ(split->FindControl(), side) << c.what;
    bool horizontal = c.align == alLeft || c.align == alRight;
    // Left and right splitters change the neighbour's width; top and bottom ones change its
    // height.
    auto size = [&] { return horizontal ? side->Width.get() : side->Height.get(); };
    // In the form's coordinates: a live splitter moves under the mouse while it is dragged.
    TPoint start(split->Left + 1, split->Top + 1);
    // Pressing 1 pixel inside the 3-pixel bar catches the splitter. The form has no border, so
    // form and client coordinates coincide.
    vclsim::mouseDown(f, start.X, start.Y);
    // ssLeft marks the button as held, so the move counts as a drag and not a hover.
    vclsim::mouseMove(f, start.X + c.dx, start.Y + c.dy, TShiftState{ssLeft});
    EXPECT_EQ(size(), c.sizeWhileDragging) << c.what;
    vclsim::mouseUp(f, start.X + c.dx, start.Y + c.dy);
    EXPECT_EQ(size(), c.sizeAfter) << c.what;
    EXPECT_GE(moved, 1) << c.what;
    // The neighbour plus the 3-pixel splitter span the form's full height (left/right) or full
    // width (top/bottom). Worked for "left": 200 * 123 + 177 * 200 = 60000 = 300 * 200.
    TRect free = rest->BoundsRect;
    EXPECT_EQ(free.Width() * free.Height() + (horizontal ? 200 * (c.sizeAfter + 3) : 300 * (c.sizeAfter + 3)),
              300 * 200)
        << "the rest fills what is left: " << c.what;
  }
}

TEST_F(VclControls, FormsArePlacedByTheirPosition) {
  // Worked centres for a 200 by 100 form. The owner at (100, 100), 400 by 300, has its centre at
  // (300, 250), so the form lands at (200, 200). The main form, 600 by 400 at the origin, has its
  // centre at (300, 200), so the form lands at (200, 150).
  const int sw = Screen->Width, sh = Screen->Height;
  auto* owner = Construct<TForm>(Application);
  owner->SetBounds(100, 100, 400, 300);
  auto* main = Construct<TForm>(Application);
  main->SetBounds(0, 0, 600, 400);
  Application->SetMainForm(main);
  struct Case {
    TPosition position;
    bool ownerShown;
    TPoint at;
    const char* what;
  } cases[] = {
      {poDesigned, true, TPoint(10, 20), "as designed"},
      {poScreenCenter, true, TPoint((sw - 200) / 2, (sh - 100) / 2), "the screen's centre"},
      {poOwnerFormCenter, true, TPoint(100 + 100, 100 + 100), "the owner's centre"},
      {poOwnerFormCenter, false, TPoint((sw - 200) / 2, (sh - 100) / 2), "a hidden owner: the screen's centre"},
      {poMainFormCenter, true, TPoint(200, 150), "the main form's centre"},
  };
  main->Show();
  for (const Case& c : cases) {
    // The owner's visibility is set for each case; a hidden owner makes poOwnerFormCenter fall
    // back to centring on the screen.
    owner->Visible = c.ownerShown;
    auto* f = Construct<TForm>(owner);
    f->Position = c.position;
    f->SetBounds(10, 20, 200, 100);
    f->Show();
    EXPECT_EQ(TPoint(f->Left, f->Top), c.at) << c.what;
    // Each placed form is freed, so the next case creates a fresh form that has not been shown.
    f->Free();
  }
  // A form that sizes itself in OnShow is centred at that size.
  auto* grows = Construct<TForm>(owner);
  grows->Position = poScreenCenter;
  grows->SetBounds(10, 20, 200, 100);
  // OnShow grows the form to 400 by 600. The expected position uses that size, so centring must
  // happen after OnShow runs.
  grows->OnShow = [grows](TObject*) { grows->SetBounds(grows->Left, grows->Top, 400, 600); };
  grows->Show();
  EXPECT_EQ(TPoint(grows->Left, grows->Top), TPoint((sw - 400) / 2, (sh - 600) / 2));
  grows->Free();
}

// A form opens on the screen's work area: one larger than it is shrunk to it, one placed or
// centred beyond an edge is moved onto it, its caption bar below the top.
TEST_F(VclControls, FormsOpenOnTheWorkArea) {
  // Worked: the first form is 2000 tall, so it is cut to the work area's height. Its 300 width is
  // centred on the 600-wide main form, giving 150 to 450. The second, 200 by 100 at (5000, -300),
  // is pushed to the right edge and down to the top of the work area.
  const TRect work = Screen->WorkAreaRect;
  auto* main = Construct<TForm>(Application);
  main->SetBounds(0, 0, 600, 400);
  Application->SetMainForm(main);
  main->Show();
  struct Case {
    TPosition position;
    TRect bounds;
    TRect expected;
    const char* what;
  } cases[] = {
      {poMainFormCenter, TRect(0, 0, 300, 2000),
       TRect(150, work.Top, 450, work.Bottom), "taller than the work area, centred on a form at the top"},
      {poDesigned, TRect(5000, -300, 5200, -200), TRect(work.Right - 200, work.Top, work.Right, work.Top + 100),
       "placed beyond the right and the top edge"},
      {poScreenCenter, TRect(0, 0, 4000, 3000), work, "larger than the work area both ways"},
      {poDesigned, TRect(10, 20, 210, 120), TRect(10, 20, 210, 120), "on the work area: as placed"},
  };
  for (const Case& c : cases) {
    auto* f = Construct<TForm>(main);
    f->Position = c.position;
    f->BoundsRect = c.bounds;
    f->Show();
    EXPECT_EQ(f->BoundsRect.get(), c.expected) << c.what;
    f->Free();
  }
}

// A form whose ranges exceed its client shows scroll bars, takes their room from the client and
// moves its aligned, free and anchored controls by what the bars and the wheel scroll.
TEST_F(VclControls, AFormScrollsWhatItsClientCannotHold) {
  auto* f = Construct<TForm>(Application);
  f->BorderStyle = bsNone;
  f->SetBounds(0, 0, 300, 200);
  auto* top = Construct<TPanel>(f);
  top->Parent = f;
  top->Height = 30;
  top->Align = alTop;
  auto* free = Construct<TPanel>(f);
  free->Parent = f;
  // The free panel lies wholly outside the 300 by 200 client. The corner panel ends 10 pixels
  // above the vertical range (800 - 790), and the last check relies on that gap.
  free->SetBounds(400, 500, 50, 20);
  auto* corner = Construct<TPanel>(f);
  corner->Parent = f;
  f->HorzScrollBar->Range = 600;
  f->VertScrollBar->Range = 800;
  corner->SetBounds(550, 770, 40, 20);
  corner->Anchors = TAnchors{akRight, akBottom};
  f->Show();
  // Each bar that shows takes its system-metric thickness from the client, as the ClientRect check
  // expects.
  const int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
  ASSERT_TRUE(f->VertScrollBar->IsScrollBarVisible());
  ASSERT_TRUE(f->HorzScrollBar->IsScrollBarVisible());
  EXPECT_EQ(f->ClientRect.get(), TRect(0, 0, 300 - sbw, 200 - sbh));
  // An aligned panel spans the 600-pixel horizontal range, not the narrower client.
  EXPECT_EQ(top->BoundsRect.get(), TRect(0, 0, 600, 30)) << "aligned over the whole range";
  // Worked positions: a line is 8 pixels and a page is the client height, 200 - sbh. One wheel
  // notch up scrolls 24, three lines: 8 + 200 - sbh - 24 = 200 - sbh - 16. SB_BOTTOM stops at the
  // range less the client size.
  struct Step {
    UINT msg;
    WPARAM code;
    int x, y;
    const char* what;
  } steps[] = {
      {WM_VSCROLL, SB_LINEDOWN, 0, 8, "a line down"},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 8 + 200 - sbh, "a page down"},
      {WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 100), 100, 8 + 200 - sbh, "the thumb dragged"},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 100, 200 - sbh - 16, "the wheel a notch up"},
      {WM_VSCROLL, SB_BOTTOM, 100, 800 - (200 - sbh), "to the end, no further"},
      {WM_HSCROLL, SB_BOTTOM, 600 - (300 - sbw), 800 - (200 - sbh), "to the right end"},
  };
  for (const Step& s : steps) {
    f->Perform(s.msg, s.code, 0);
    EXPECT_EQ(TPoint(f->HorzScrollBar->Position, f->VertScrollBar->Position), TPoint(s.x, s.y)) << s.what;
    // Aligned, free and anchored controls all shift by minus the scroll position on each axis.
    EXPECT_EQ(top->BoundsRect.get(), TRect(-s.x, -s.y, 600 - s.x, 30 - s.y)) << s.what;
    EXPECT_EQ(TPoint(free->Left, free->Top), TPoint(400 - s.x, 500 - s.y)) << s.what;
    EXPECT_EQ(TPoint(corner->Left, corner->Top), TPoint(550 - s.x, 770 - s.y)) << s.what;
  }
  // A larger form leaves less to scroll; one that holds the ranges shows no bars.
  f->SetBounds(0, 0, 400, 900);
  EXPECT_FALSE(f->VertScrollBar->IsScrollBarVisible());
  EXPECT_EQ(f->VertScrollBar->Position.get(), 0);
  EXPECT_EQ(TPoint(free->Left, free->Top), TPoint(400 - f->HorzScrollBar->Position, 500));
  EXPECT_EQ(corner->BoundsRect.get().Bottom, 900 - sbh - 10) << "anchored to the bottom of the larger client";
  f->Free();
}

// A drag of a thumb of a form taller and wider than 32,767 pixels reaches where it is dragged.
TEST_F(VclControls, DraggingAFormsThumbReachesEveryPosition) {
  auto* f = Construct<TForm>(Application);
  f->BorderStyle = bsNone;
  f->SetBounds(0, 0, 300, 200);
  // Both ranges exceed 32,767, so positions cannot travel in the 16-bit field of a scroll message.
  f->HorzScrollBar->Range = 50000;
  f->VertScrollBar->Range = 3000000;
  f->Show();
  const TRect c = f->ClientRect;
  struct Case {
    const char* name;
    int bar, pos, expected;
  } cases[] = {{"down to the middle", SB_VERT, 1500000, 1500000},
               {"down to the end", SB_VERT, 3000000, 3000000 - c.Height()},
               {"right to 40,000", SB_HORZ, 40000, 40000},
               {"right to the end", SB_HORZ, 50000, 50000 - c.Width()},
               {"up to the top", SB_VERT, 0, 0}};
  for (const Case& k : cases) {
    // ASSERT, because if the drag itself fails there is no position to check. The end cases expect
    // the range less the client size, since a position stops there.
    ASSERT_TRUE(winsim::dragScrollThumb(f->Handle, k.bar, k.pos)) << k.name;
    TControlScrollBar* bar = k.bar == SB_VERT ? f->GetVertScrollBar() : f->GetHorzScrollBar();
    EXPECT_EQ(bar->Position.get(), k.expected) << k.name;
  }
  f->Free();
}

// A disabled caption stays readable on its ground: the system's grey on a light ground, a grey
// that stands out 3:1 on a dark one, for a check box, a radio button and a label on a panel.
TEST_F(VclControls, DisabledCaptionsStandOutFromTheirGround) {
  // Relative luminance as WCAG defines it. TColor keeps red in the low byte, so shifts 0, 8 and 16
  // read red, green and blue.
  auto luminance = [](TColor c) {
    auto ch = [c](int shift) {
      const double v = ((static_cast<unsigned>(c) >> shift) & 0xFF) / 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch(0) + 0.7152 * ch(8) + 0.0722 * ch(16);
  };
  // Contrast ratio from 1, identical colours, up to 21, black on white; the lighter colour always
  // goes on top.
  auto contrast = [&](TColor a, TColor b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
  };
  auto* form = Construct<TForm>(Application);
  form->SetBounds(0, 0, 300, 200);
  auto* panel = new TPanel(form);
  panel->Parent = form;
  panel->SetBounds(0, 0, 300, 200);
  // The panel paints its own Color, which is the ground under test. The transparent label and the
  // ParentColor set on the other two controls let that ground show behind their text.
  panel->ParentBackground = false;
  auto* check = new TCheckBox(form);
  auto* radio = new TRadioButton(form);
  auto* label = new TLabel(form);
  label->Transparent = true;
  int top = 10;
  for (TControl* c : {static_cast<TControl*>(check), static_cast<TControl*>(radio), static_cast<TControl*>(label)}) {
    c->Parent = panel;
    c->SetBounds(10, top, 200, 17);
    c->Text = u"Sum the columns";
    c->Enabled = false;
    top += 30;
  }
  check->ParentColor = true;
  radio->ParentColor = true;
  form->Show();
  // One light ground and two dark ones; the assertion must hold on each.
  for (TColor ground : {static_cast<TColor>(0xF0F0F0), static_cast<TColor>(0x302D2D), static_cast<TColor>(0x5A5A5A)}) {
    panel->Color = ground;
    TBitmap picture;
    vclsim::paintToBitmap(panel, &picture);
    for (TControl* c : {static_cast<TControl*>(check), static_cast<TControl*>(radio), static_cast<TControl*>(label)}) {
      // best starts at 1, the lowest ratio possible. Only one text pixel needs 3:1 against the
      // ground, so the scan keeps the maximum.
      double best = 1;
      // The 17 pixels on the left hold the check box or radio circle, which are not text and are
      // skipped.
      const int textLeft = c == label ? 0 : 17;  // beside the box
      for (int y = c->Top; y < c->Top + c->Height; ++y)
        for (int x = c->Left + textLeft; x < c->Left + c->Width; ++x)
          best = std::max(best, contrast(static_cast<TColor>(picture.Canvas->Pixels[x][y]) & 0xFFFFFF, ground));
      EXPECT_GE(best, 3.0) << c->ClassName().toUtf8() << " on " << std::hex << static_cast<unsigned>(ground);
    }
    // On the light ground the disabled colour must be the system's grey-text colour itself.
    EXPECT_EQ(DisabledTextColor(static_cast<TColor>(0xF0F0F0)), ColorToRGB(clGrayText) & 0xFFFFFF)
        << "the system's grey where it reads";
  }
  form->Free();
}

TEST_F(VclControls, ImageListsDrawEnabledOrGreyedAndLeaveTheMask) {
  // A 2 by 1 image list: pixel 0 is red and pixel 1 is fuchsia, and AddMasked turns fuchsia into
  // the mask. Being the first image, it gets index 0.
  TImageList list(nullptr);
  list.Width = 2;
  list.Height = 1;
  TBitmap image;
  image.PixelFormat = pf24bit;
  image.SetSize(2, 1);
  image.Canvas->Pixels[0][0] = clRed;
  image.Canvas->Pixels[1][0] = clFuchsia;
  EXPECT_EQ(list.AddMasked(&image, clFuchsia), 0);
  TBitmap target;
  target.PixelFormat = pf24bit;
  target.SetSize(10, 3);
  target.Canvas->Brush->Color = clBlue;
  target.Canvas->FillRect(TRect(0, 0, 10, 3));
  // Row 0 is drawn enabled, row 1 greyed, and row 2 with index 5, which the single-image list does
  // not hold.
  list.Draw(target.Canvas, 0, 0, 0, true);
  list.Draw(target.Canvas, 0, 1, 0, false);
  list.Draw(target.Canvas, 0, 2, 5, true);
  EXPECT_EQ(target.Canvas->Pixels[0][0], clRed);
  EXPECT_EQ(target.Canvas->Pixels[1][0], clBlue) << "the mask colour is transparent";
  TColor grey = target.Canvas->Pixels[0][1];
  // Equal red, green and blue prove the greyed pixel carries no colour. The next check proves it
  // is not the red left unchanged.
  EXPECT_EQ(GetRValue(grey), GetGValue(grey));
  EXPECT_EQ(GetGValue(grey), GetBValue(grey)) << "greyed";
  EXPECT_NE(grey, clRed);
  EXPECT_EQ(target.Canvas->Pixels[1][1], clBlue) << "greyed keeps the mask";
  EXPECT_EQ(target.Canvas->Pixels[0][2], clBlue) << "an index outside the list draws nothing";
}

}  // namespace
