// The component-pack stand-in: the units loader, look-and-feel names and their log, the page
// control's active page, hidden tabs and OnShow, the tab control's tabs, the ribbon's ownership
// of its colour scheme, the skins' painter calls, and PNG images in and out.
#include <gtest/gtest.h>

#include <Forms.hpp>
#include <cxGraphics.hpp>
#include <cxLookAndFeels.hpp>
#include <cxPC.hpp>
#include <cxSpinEdit.hpp>
#include <dxCore.hpp>
#include <dxGDIPlusClasses.hpp>
#include <dxRibbon.hpp>
#include <dxsim.h>
#include <vclsim.h>
#include <winsim.h>

#include <functional>
#include <memory>

namespace {

// Both libraries keep global state such as the units loader and the look-and-feel log; resetting
// before and after each test stops one test's units, skins or log lines from reaching the next.
class DevexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vclsim::reset();
    dxsim::reset();
  }
  void TearDown() override {
    vclsim::reset();
    dxsim::reset();
  }
};

// Units are registered with an init and a fin callback and nothing runs until Initialize; the
// second Initialize runs no unit again but is still counted, and Finalize runs the fin callbacks
// in reverse registration order and leaves the loader uninitialised.
TEST_F(DevexTest, UnitsLoaderRunsPendingUnitsOnceAndFinalisesInReverse) {
  std::vector<std::string> order;
  TdxUnitsLoader loader;
  loader.AddUnit([&] { order.push_back("init a"); }, [&] { order.push_back("fin a"); });
  loader.AddUnit([&] { order.push_back("init b"); }, [&] { order.push_back("fin b"); });
  EXPECT_TRUE(order.empty());
  loader.Initialize();
  loader.Initialize();
  EXPECT_EQ(loader.ActiveUnits(), 2);
  loader.Finalize();
  EXPECT_EQ(order, (std::vector<std::string>{"init a", "init b", "fin b", "fin a"}));
  EXPECT_EQ(loader.InitializeCount(), 2);
  EXPECT_EQ(loader.FinalizeCount(), 1);
  EXPECT_FALSE(loader.Initialized());
}

// The page control is freed by TObjectFree when the unique_ptr goes out of scope, since it has no
// owner.
TEST_F(DevexTest, SkinsExistOnlyWhileTheUnitsAreStarted) {
  std::unique_ptr<TcxPageControl, TObjectFree> pc(new TcxPageControl(nullptr));
  pc->Name = u"pages";
  pc->LookAndFeel.get()->NativeStyle = false;
  pc->LookAndFeel.get()->SkinName = u"Office2013White";
  EXPECT_EQ(pc->LookAndFeel.get()->SkinName.get(), u"Office2013White") << "the name is kept";
  // The skin name is stored at once, but ActiveSkinName stays empty until the global units loader
  // is initialised, and again empty for a name that matches no skin.
  EXPECT_TRUE(pc->LookAndFeel.get()->ActiveSkinName().IsEmpty()) << "but nothing paints with it";
  dxUnitsLoader()->Initialize();
  EXPECT_EQ(pc->LookAndFeel.get()->ActiveSkinName(), u"Office2013White");
  pc->LookAndFeel.get()->SkinName = u"NoSuchSkin";
  EXPECT_TRUE(pc->LookAndFeel.get()->ActiveSkinName().IsEmpty());
  // Each assignment is logged under the control's Name; the first SkinName line says "not
  // available" because it was set before Initialize, and activation by Initialize adds no line.
  EXPECT_EQ(dxsim::log(), (std::vector<std::string>{"pages.LookAndFeel.NativeStyle := false",
                                                    "pages.LookAndFeel.SkinName := Office2013White (not available)",
                                                    "pages.LookAndFeel.SkinName := NoSuchSkin (not available)"}));
  // Finalize stops the shared loader's units, so no skin stays active past this test.
  dxUnitsLoader()->Finalize();
}

TEST_F(DevexTest, PageControlShowsOneSheetAndSkipsHiddenTabs) {
  // The form owns the page control and every sheet, so freeing the form frees them; a sheet joins
  // the control by setting its PageControl.
  std::unique_ptr<TForm, TObjectFree> form(Construct<TForm>(nullptr));
  auto* pc = new TcxPageControl(form.get());
  pc->Parent = form.get();
  std::vector<std::string> shown;
  auto sheet = [&](const char16_t* caption) {
    auto* s = new TcxTabSheet(form.get());
    s->Caption = caption;
    s->PageControl = pc;
    // The lambda captures the sheet pointer to record its caption, giving the order in which
    // sheets were shown.
    s->OnShow = [&shown, s](TObject*) { shown.push_back(s->Caption.get().toUtf8()); };
    return s;
  };
  TcxTabSheet* a = sheet(u"A");
  TcxTabSheet* b = sheet(u"B");
  TcxTabSheet* c = sheet(u"C");
  // The first sheet added becomes active without an OnShow entry, since shown later holds only C.
  EXPECT_EQ(pc->ActivePage.get(), a) << "the first sheet is shown";
  EXPECT_EQ(pc->PageCount, 3);
  pc->ActivePageIndex = 2;
  EXPECT_TRUE(c->Visible);
  EXPECT_FALSE(a->Visible);
  EXPECT_EQ(shown, (std::vector<std::string>{"C"}));
  // Hiding a tab that is not active leaves activation where it is; the later step hides the active
  // one, which moves activation to A.
  b->TabVisible = false;
  EXPECT_EQ(pc->ActivePage.get(), c) << "hiding another tab leaves the shown sheet";
  pc->ActivePage = c;
  c->TabVisible = false;
  EXPECT_EQ(pc->ActivePage.get(), a) << "hiding the shown tab shows another";
  // TabRects holds one rectangle per sheet, hidden ones included with zero width, so its indices
  // stay aligned with the pages.
  auto rects = pc->TabRects();
  EXPECT_EQ(rects[1].Width(), 0);
  EXPECT_GT(rects[0].Width(), 0);
  // Deleting the active sheet A removes it from the control; B and C both have hidden tabs, so
  // nothing is left to show.
  delete a;
  EXPECT_EQ(pc->PageCount, 2);
  EXPECT_EQ(pc->ActivePage.get(), nullptr) << "no visible tab is left";
}

// Code may show a sheet whose tab is hidden (the user cannot): it is shown, by index or by
// sheet, and no tab is drawn as the active one.
TEST_F(DevexTest, ASheetWithAHiddenTabIsShownFromCode) {
  auto* form = Construct<TForm>(Application);
  form->BorderStyle = bsNone;
  form->SetBounds(0, 0, 300, 200);
  auto* pc = new TcxPageControl(form);
  pc->Parent = form;
  pc->Align = alClient;
  std::vector<std::string> shown, hidden;
  std::vector<TcxTabSheet*> sheets;
  for (const char16_t* c : {u"Objects", u"Columns", u"Preview"}) {
    auto* s = new TcxTabSheet(form);
    s->Caption = c;
    s->PageControl = pc;
    s->OnShow = [&shown, s](TObject*) { shown.push_back(s->Caption.get().toUtf8()); };
    s->OnHide = [&hidden, s](TObject*) { hidden.push_back(s->Caption.get().toUtf8()); };
    sheets.push_back(s);
  }
  // Hiding the active sheet's tab moves activation to index 1 before the form is shown; this is
  // what puts Columns first in shown and Objects first in hidden.
  sheets[0]->TabVisible = false;
  EXPECT_EQ(pc->ActivePageIndex, 1) << "hiding the shown sheet's tab shows the next";
  form->Show();
  // Lets the shown form handle its pending messages before the cases run.
  vclsim::processMessages();

  struct Case {
    const char* what;
    int index;             // shown by index, or -1: by sheet
    TcxTabSheet* sheet;
    int active;            // the index afterwards
  } cases[] = {
      {"by index", 0, nullptr, 0},
      {"a visible one again", 2, nullptr, 2},
      {"by sheet", -1, sheets[0], 0},
      {"an index past the end shows none", 3, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the by-sheet case assigns ActivePage; the others set ActivePageIndex, including 3,
    // which is past the last index and leaves no sheet active (-1).
    if (c.index >= 0 || !c.sheet) pc->ActivePageIndex = c.index;
    else pc->ActivePage = c.sheet;
    EXPECT_EQ(pc->ActivePageIndex, c.active);
    // Exactly the active sheet is Visible; with -1 no sheet is.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sheets[static_cast<std::size_t>(i)]->Visible, i == c.active) << i;
  }
  // Trace: the tab hide hid Objects and showed Columns; index 0 hid Columns and showed Objects;
  // index 2 hid Objects and showed Preview; sheet 0 hid Preview and showed Objects; index 3 hid
  // Objects and showed nothing.
  EXPECT_EQ(shown, (std::vector<std::string>{"Columns", "Objects", "Preview", "Objects"}));
  EXPECT_EQ(hidden, (std::vector<std::string>{"Objects", "Columns", "Objects", "Preview", "Objects"}));

  // Shown from code, the sheet's tab stays hidden and no tab is drawn as the active one.
  const TcxSkinColors colors = cxSkinColors(pc->LookAndFeel);
  // Paints the control into a fresh bitmap and samples a pixel three inside the tab's bottom-left
  // corner, where the tab face colour is drawn.
  auto faceOf = [&](int tab) {
    TBitmap picture;
    vclsim::paintToBitmap(pc, &picture);
    const TRect r = pc->TabRects()[static_cast<std::size_t>(tab)];
    return static_cast<int>(picture.Canvas->Pixels[r.Left + 3][r.Bottom - 3]);
  };
  // Tab 1 has a drawn tab, so while it is active its face is the active colour; once index 0
  // (whose tab is hidden) is active, tabs 1 and 2 both show the plain colour.
  pc->ActivePageIndex = 1;
  EXPECT_EQ(faceOf(1), ColorToRGB(colors.activeTab));
  pc->ActivePageIndex = 0;
  EXPECT_EQ(pc->TabRects()[0].Width(), 0);
  EXPECT_EQ(faceOf(1), ColorToRGB(colors.tab));
  EXPECT_EQ(faceOf(2), ColorToRGB(colors.tab));
  std::string error;
  // chooseItem clicks a tab by caption as a user would; the Objects tab has zero width, so it
  // cannot be hit, while Columns can and becomes active.
  EXPECT_FALSE(vclsim::chooseItem(pc, u"Objects", error)) << "the user cannot reach it";
  EXPECT_TRUE(vclsim::chooseItem(pc, u"Columns", error)) << error;
  EXPECT_EQ(pc->ActivePageIndex, 1);

  // A sheet of another page control is refused.
  auto* other = new TcxPageControl(form);
  other->Parent = form;
  auto* foreign = new TcxTabSheet(form);
  foreign->PageControl = other;
  // The sheet's PageControl is other, so pc keeps index 1.
  pc->ActivePage = foreign;
  EXPECT_EQ(pc->ActivePageIndex, 1);
}

// The spin edit steps by keys and arrows within its limits, takes typed text on Enter and on
// leaving, and tells every change of its value.
TEST_F(DevexTest, SpinEditStepsWithinItsLimitsAndTakesTypedText) {
  auto* form = Construct<TForm>(Application);
  form->BorderStyle = bsNone;
  form->SetBounds(0, 0, 200, 100);
  auto* spin = new TcxSpinEdit(form);
  spin->Parent = form;
  spin->SetBounds(10, 10, 60, 22);
  auto* other = new TEdit(form);
  other->Parent = form;
  other->SetBounds(10, 40, 60, 22);
  // Limits 1 to 8; OnChange records the value each time it fires, giving the list checked at the
  // end.
  spin->Properties->MinValue = 1;
  spin->Properties->MaxValue = 8;
  std::vector<double> changes;
  spin->Properties->OnChange = [&](TObject*) { changes.push_back(spin->Value); };
  form->Show();
  // Code may set a value outside the limits; it is shown as it is.
  spin->Value = 9;
  EXPECT_EQ(spin->Text, u"9");
  spin->SetFocus();
  // The arrow area in the spin's coordinates; clicks three pixels inside its bottom and top edges
  // hit the lower and upper arrows.
  const TRect arrows = spin->buttonRect();
  const struct Step {
    const char* what;
    std::function<void()> act;
    double value;
  } steps[] = {
      {"Up at a value above the maximum goes to the maximum", [] { vclsim::pressKey(VK_UP); }, 8},
      {"Up at the maximum stays", [] { vclsim::pressKey(VK_UP); }, 8},
      {"Down", [] { vclsim::pressKey(VK_DOWN); }, 7},
      {"the lower arrow", [&] { vclsim::click(spin, arrows.Left + 4, arrows.Bottom - 3); }, 6},
      {"the upper arrow", [&] { vclsim::click(spin, arrows.Left + 4, arrows.Top + 3); }, 7},
      {"typed and Enter", [&] {
         spin->SelectAll();
         vclsim::typeText(u"3");
         vclsim::pressKey(VK_RETURN);
       }, 3},
      {"typed below the minimum, taken on leaving", [&] {
         spin->SelectAll();
         vclsim::typeText(u"0");
         other->SetFocus();
       }, 1},
      {"no number shows the value again", [&] {
         spin->SetFocus();
         spin->SelectAll();
         vclsim::typeText(u"x");
         vclsim::pressKey(VK_RETURN);
       }, 1},
  };
  // The expected text is built as one digit, so every step value here must lie in 0 to 9.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(spin->Value, s.value);
    EXPECT_EQ(spin->Text, UnicodeString(std::u16string(1, static_cast<char16_t>(u'0' + static_cast<int>(s.value)))));
  }
  // Eight steps give seven entries: the second Up leaves 8 and the final "x" leaves 1, and neither
  // fires OnChange, so only a change to a different value is reported.
  EXPECT_EQ(changes, (std::vector<double>{9, 8, 7, 6, 7, 3, 1}));
}

// chooseItem reports why it fails: a hidden tab is named as hidden, and an unknown caption lists
// every caption, hidden ones included, in page order.
TEST_F(DevexTest, TabsAreChosenByTheirTextWithAClick) {
  auto* form = Construct<TForm>(Application);
  form->BorderStyle = bsNone;
  form->SetBounds(0, 0, 300, 200);
  auto* pc = new TcxPageControl(form);
  pc->Parent = form;
  pc->Align = alClient;
  for (const char16_t* c : {u"Columns", u"Preview", u"Hidden"}) {
    auto* s = new TcxTabSheet(form);
    s->Caption = c;
    s->PageControl = pc;
  }
  pc->Pages[2]->TabVisible = false;
  form->Show();
  std::string error;
  EXPECT_TRUE(vclsim::chooseItem(pc, u"Preview", error)) << error;
  EXPECT_EQ(pc->ActivePageIndex, 1);
  EXPECT_FALSE(vclsim::chooseItem(pc, u"Hidden", error));
  EXPECT_EQ(error, "the tab \"Hidden\" is hidden");
  EXPECT_FALSE(vclsim::chooseItem(pc, u"Report", error));
  EXPECT_EQ(error, "no tab \"Report\" (tabs: \"Columns\", \"Preview\", \"Hidden\")");
  // A click that the tab does not take (its window is disabled, as behind a modal dialog) is no choice.
  EnableWindow(form->Handle, FALSE);
  EXPECT_FALSE(vclsim::chooseItem(pc, u"Columns", error));
  EXPECT_EQ(error, "the tab \"Columns\" was not taken (the tab \"Preview\" is active)");
  EXPECT_EQ(pc->ActivePageIndex, 1);
  EnableWindow(form->Handle, TRUE);
  EXPECT_TRUE(vclsim::chooseItem(pc, u"Columns", error)) << error;
  EXPECT_EQ(pc->ActivePageIndex, 0);
}

TEST_F(DevexTest, RibbonOwnsItsColourScheme) {
  // InstanceCount is global, so the test works relative to its starting value: replacing the first
  // scheme frees it, leaving one live, and freeing the ribbon frees the last.
  int before = TdxCustomRibbonSkin::InstanceCount();
  {
    std::unique_ptr<TdxRibbon, TObjectFree> r(new TdxRibbon(nullptr));
    r->ColorScheme = new TdxBlueRibbonSkin;
    r->ColorScheme = new TdxBlackRibbon2010Skin;
    EXPECT_EQ(TdxCustomRibbonSkin::InstanceCount(), before + 1);
  }
  EXPECT_EQ(TdxCustomRibbonSkin::InstanceCount(), before);
}

// A fuchsia fill marks untouched pixels: (5, 5) lies inside TRect(2, 2, 12, 8) and is repainted,
// (15, 5) lies outside and is not; PaintCalls records the method name and the state argument 4.
TEST_F(DevexTest, SkinPaintsTheStateAndRecordsTheCall) {
  TdxWhiteRibbon2013Skin skin;
  TBitmap b(20, 10);
  b.Canvas->Brush->Color = clFuchsia;
  b.Canvas->FillRect(TRect(0, 0, 20, 10));
  skin.DrawSmallButton(b.Canvas->Handle, TRect(2, 2, 12, 8), 4);
  EXPECT_NE(b.Canvas->Pixels[5][5], clFuchsia) << "inside the face";
  EXPECT_EQ(b.Canvas->Pixels[15][5], clFuchsia) << "outside it";
  ASSERT_EQ(skin.PaintCalls().size(), 1u);
  EXPECT_EQ(skin.PaintCalls()[0].method, "DrawSmallButton");
  EXPECT_EQ(skin.PaintCalls()[0].state, 4);
}

TEST_F(DevexTest, PngImageFromABitmapWritesAndReadsBack) {
  TBitmap b(3, 2);
  b.PixelFormat = pf24bit;
  b.Canvas->Pixels[0][0] = static_cast<TColor>(0x0000FF);  // red
  b.Canvas->Pixels[2][1] = static_cast<TColor>(0xFF0000);  // blue
  TdxPNGImage png;
  png.Assign(&b);
  EXPECT_EQ(png.Width, 3);
  EXPECT_EQ(png.Height, 2);
  // Pixel returns alpha in the top byte followed by red, green and blue, while TColor keeps red in
  // the low byte; the opaque red pixel therefore reads 0xFFFF0000.
  EXPECT_EQ(png.Pixel(0, 0), 0xFFFF0000u);
  TMemoryStream s;
  png.SaveToStream(&s);
  // The stream must be longer than the 8-byte PNG signature; bytes 1 and 2 of that signature are
  // 'P' and 'N'.
  ASSERT_GT(s.Size, 8);
  const auto* bytes = static_cast<const unsigned char*>(s.Memory.get());
  EXPECT_EQ(bytes[1], 'P');
  EXPECT_EQ(bytes[2], 'N');
  // Writing left the position at the end of the stream, so it is rewound before loading.
  s.Position = 0;
  TdxPNGImage back;
  back.LoadFromStream(&s);
  EXPECT_EQ(back.Width, 3);
  EXPECT_EQ(back.Pixel(2, 1), 0xFF0000FFu);
}

// Saving an image with no pixels throws, and bytes that do not start with the PNG signature throw
// EInvalidGraphic and leave the image empty.
TEST_F(DevexTest, PngImageRefusesEmptyImagesAndOtherData) {
  TdxPNGImage png;
  TMemoryStream s;
  EXPECT_THROW(png.SaveToStream(&s), EInvalidGraphicOperation);
  s.Write("not a picture", 13);
  s.Position = 0;
  EXPECT_THROW(png.LoadFromStream(&s), EInvalidGraphic);
  EXPECT_TRUE(png.Empty);
}

// A new 32-bit bitmap starts with every channel zero, alpha included; MakeOpaque sets alpha only,
// leaving black, and Assign carries that alpha into the PNG.
TEST_F(DevexTest, Bitmap32KeepsAlpha) {
  TcxBitmap32 b(4, 4);
  EXPECT_EQ(b.PixelARGB(1, 1), 0u);
  b.MakeOpaque();
  EXPECT_EQ(b.PixelARGB(1, 1), 0xFF000000u);
  TdxPNGImage png;
  png.Assign(&b);
  EXPECT_EQ(png.Pixel(3, 3), 0xFF000000u);
}

}  // namespace
