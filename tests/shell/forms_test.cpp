// The form bases, the theme, the localizer and the plug-in base's user-interface levels against
// the simulated viewer: what each theme number gives, which texts go to the viewer, the dialogs'
// placements and owners, and the shared objects between load and unload.
#include <ActnList.hpp>
#include <ExtCtrls.hpp>
#include <Menus.hpp>
#include <StdCtrls.hpp>
#include <cxPC.hpp>
#include <dxBar.hpp>
#include <dxCore.hpp>
#include <dxRibbon.hpp>
#include <dxsim.h>
#include <gdisim.h>
#include <vclsim.h>

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "common/base/localization.h"
#include "common/base/window_config.h"
#include "common/controls/buttons.h"
#include "common/controls/column_grid.h"
#include "common/controls/form_bases.h"
#include "common/controls/panels.h"
#include "common/controls/tree_grid.h"
#include "shell/form_bases.h"
#include "shell/localizer.h"
#include "shell/theme.h"
#include "shell/vcl_plugin_base.h"
#include "support/simulated_viewer.h"

// gtest uses this overload to print a paint call in failure messages: method, rectangle, state and
// whether it is vertical.
void PrintTo(const TdxSkinPaintCall& c, std::ostream* os) {
  *os << c.method << " (" << c.rect.Left << ", " << c.rect.Top << ", " << c.rect.Right << ", " << c.rect.Bottom
      << ") state " << c.state << (c.vertical ? " vertical" : "");
}

namespace {

// The plug-in id passed to every viewer call in these tests; the simulated viewer keys the texts
// by it.
constexpr int kId = 3;

// A concrete plug-in base with a fake module path, giving the forms a plug-in to take their id and
// texts from.
class TestPlugin : public vcl_mx::PluginBase {
 public:
  TestPlugin() : PluginBase(winsim::fakeModule(u"Z:\\p\\carbonet.dll"), u"carbonet.dll") {}
};

class FormsTest : public SimulatedViewerTest {
 protected:
  // Fresh control and skin simulations plus fixed-metric fonts keep sizes the same between tests;
  // the id and main window are set by hand because onPluginLoad is not run here, and the four
  // texts serve the translation tests.
  void SetUp() override {
    SimulatedViewerTest::SetUp();
    vclsim::reset();
    dxsim::reset();
    gdisim::setFixedMetricFonts(true);
    plugin.pluginId = kId;
    plugin.mainWindow = sim().mainWindow();
    texts(kId, "text.Save=Save it\ntext.Hint=A hint\ntext.Report=Report\ntext.Title=The title\n");
  }
  void TearDown() override {
    // currentDesign, currentLocalizer and windowPlacements are process-wide and may be set by a
    // test or by onPluginLoad; freeing and nulling them keeps one test's objects from reaching the
    // next. windowPlacements is only nulled, because the placement test points it at a local.
    vclsim::reset();
    delete vcl_mx::currentDesign;
    vcl_mx::currentDesign = nullptr;
    delete vcl_mx::currentLocalizer;
    vcl_mx::currentLocalizer = nullptr;
    vcl_mx::windowPlacements = nullptr;
    dxsim::reset();
    SimulatedViewerTest::TearDown();
  }
  // The colour the simulated viewer gives for a GUI colour index under its current theme.
  TColor gui(int index) { return static_cast<TColor>(sim().guiColor(index)); }
  // The get_text calls since the last clearCalls, as their keys.
  std::vector<std::string> keysAsked() {
    // Only get_text calls are kept; args holds the key in the simulator's form, such as
    // key="text.Save".
    std::vector<std::string> v;
    for (const auto& c : sim().calls())
      if (c.name == "get_text") v.push_back(c.args);
    return v;
  }
  TestPlugin plugin;
};

template <class T>
T* child(TWinControl* parent, const char16_t* name = nullptr) {
  // Owned and parented by parent, so the control is freed with its form and reached when the
  // design or the translation walks the form's children.
  T* c = new T(parent);
  c->Parent = parent;
  if (name) c->Name = name;
  return c;
}

// --- theme ---

struct ThemeCase {
  // One row of the theme table: the theme number set on the viewer, the expected ribbon skin
  // class, the skin names expected on page controls and on bar managers, and the expected splitter
  // bevel.
  int theme;
  const std::type_info* skin;
  const char* pageSkin;
  const char* barSkin;
  TBevelType bevel;
};

TEST_F(FormsTest, ThemeTableGivesSkinsSkinNamesAndBevels) {
  // Theme 5 expects the same skin, skin names and bevel as theme 0.
  const ThemeCase cases[] = {
      {0, &typeid(TdxWhiteRibbon2013Skin), "Office2013White", "Office2013LightGray", bvtDots},
      {2, &typeid(TdxBlackRibbon2010Skin), "Office2013DarkGray", "Office2010Black", bvtStripes},
      {5, &typeid(TdxWhiteRibbon2013Skin), "Office2013White", "Office2013LightGray", bvtRaised},
  };
  for (const ThemeCase& c : cases) {
    SCOPED_TRACE("theme " + std::to_string(c.theme));
    sim().setTheme(c.theme);
    // Each case builds a new form holding one control of each kind the design handles, then
    // applies a fresh UpdateDesign to it.
    std::unique_ptr<vcl_mx::Window, TObjectFree> form(new vcl_mx::Window(&plugin));
    auto* pages = child<TcxPageControl>(form.get());
    auto* sheet = new TcxTabSheet(form.get());
    sheet->PageControl = pages;
    auto* inPage = child<MX_Panel>(sheet);
    // Tag 3 asks for GUI colour 3; the panel sits inside a tab sheet, so its colour shows that the
    // page control's pages were walked.
    inPage->Tag = 3;
    auto* tabs = child<TcxTabControl>(form.get());
    auto* splitter = child<MX_splitter>(form.get());
    splitter->BevelType = bvtRaised;
    auto* ribbon = child<TdxRibbon>(form.get());
    auto* bars = new TdxBarManager(form.get());
    auto* button = child<MX_custom_button>(form.get());
    auto* grid = child<MX_tree_grid>(form.get());
    // Read before the design runs, so the check below shows this grid slot is left as it was.
    TColor errorColour = grid->Colors()->getColor(MX_Colors::ErrorColorIndex);

    vcl_mx::UpdateDesign design(kId);
    ASSERT_NE(design.skin, nullptr);
    // typeid of the dereferenced skin gives its dynamic class, and the design holds the only
    // reference to it.
    EXPECT_EQ(typeid(*design.skin), *c.skin);
    EXPECT_EQ(design.skin->GetRefCount(), 1);
    design.applyToControl(form.get());

    EXPECT_EQ(form->Color, gui(0));
    EXPECT_FALSE(pages->LookAndFeel.get()->NativeStyle);
    EXPECT_EQ(pages->LookAndFeel.get()->SkinName.get().toUtf8(), c.pageSkin);
    EXPECT_EQ(tabs->LookAndFeel.get()->SkinName.get().toUtf8(), c.pageSkin);
    EXPECT_EQ(bars->LookAndFeel.get()->SkinName.get().toUtf8(), c.barSkin);
    EXPECT_EQ(inPage->Color, gui(3)) << "the pages of a page control are walked";
    EXPECT_EQ(splitter->BevelType, c.bevel);
    EXPECT_TRUE(splitter->Beveled);
    EXPECT_EQ(splitter->Color, gui(1));
    ASSERT_NE(ribbon->ColorScheme.get(), nullptr);
    EXPECT_EQ(typeid(*ribbon->ColorScheme.get()), *c.skin);
    EXPECT_EQ(button->DropDownWidth, 15);
    EXPECT_EQ(inPage->ColorBorderHi, c.theme == 0 ? gui(0) : gui(4));
    EXPECT_EQ(inPage->ColorBorderLo, gui(5));
    MX_Colors* gc = grid->Colors();
    EXPECT_EQ(gc->getColor(MX_Colors::BorderHiIndex), gui(4));
    EXPECT_EQ(gc->getColor(MX_Colors::SelGradientLoIndex), gui(18));
    EXPECT_EQ(gc->getColor(MX_Colors::HeaderBorderHiIndex), gui(8));
    EXPECT_EQ(gc->getColor(MX_Colors::BackgroundIndex), gui(6));
    EXPECT_EQ(gc->getColor(MX_Colors::ErrorColorIndex), errorColour) << "slot 10 is left as it is";
    EXPECT_EQ(grid->textElems()[1].textColor, gui(10));
    EXPECT_EQ(grid->textElems()[8].backgroundColor, gui(1));
    EXPECT_EQ(grid->textElems()[9].backgroundColor, static_cast<TColor>(0xFFFFFF));
  }
}

// Tag -2 keeps the panel's own colour but still sets its border colours, -1 switches it to the
// parent's colour, and a tag of 7 gives colour 0 while tag 1 gives colour 1; a plain TPanel is
// only walked, and an embedded Window with tag 2 takes colour 2 like a panel.
TEST_F(FormsTest, PanelsByTagPlainPanelsWalkedAndEmbeddedWindowsColoured) {
  sim().setTheme(1);
  std::unique_ptr<vcl_mx::Window, TObjectFree> form(new vcl_mx::Window(&plugin));
  auto* keep = child<MX_Panel>(form.get());
  keep->Tag = -2;
  keep->Color = clRed;
  auto* parentColour = child<MX_Panel>(form.get());
  parentColour->Tag = -1;
  parentColour->Color = clRed;
  auto* other = child<MX_Panel>(form.get());
  other->Tag = 7;
  auto* plain = child<TPanel>(form.get());
  plain->Color = clLime;
  auto* inPlain = child<MX_Panel>(plain);
  inPlain->Tag = 1;
  auto* embedded = new vcl_mx::Window(&plugin);
  embedded->Parent = form.get();
  embedded->Tag = 2;
  vcl_mx::UpdateDesign design(kId);
  design.applyToControl(form.get());
  EXPECT_EQ(keep->Color, clRed);
  EXPECT_EQ(keep->ColorBorderHi, gui(4)) << "Tag -2 keeps its colour but gets its border colours";
  EXPECT_TRUE(parentColour->ParentColor);
  EXPECT_EQ(other->Color, gui(0));
  EXPECT_EQ(plain->Color, clLime) << "a plain panel is walked, not coloured";
  EXPECT_EQ(inPlain->Color, gui(1));
  EXPECT_EQ(embedded->Color, gui(2));
}

// Each theme's colour table fits the roles the theme gives its indexes: the faces light under dark
// text in the light themes and dark under light text in the dark one; the header text reads on
// both ends of the header gradient and on the fixed light header of the report preview; the
// cells' black text reads on the read-only ground and on the focus and selection gradients.
TEST_F(FormsTest, ThemeColoursFitTheirRoles) {
  // 4.5 is the least contrast accepted for text; the light area under the grid rows of the light
  // themes must reach 12.
  const TColor black = static_cast<TColor>(0x000000), white = static_cast<TColor>(0xFFFFFF);
  for (int theme : {0, 1, 2}) {
    SCOPED_TRACE("theme " + std::to_string(theme));
    sim().setTheme(theme);
    // Theme 2 is the dark one, so its faces are checked against white text and the others against
    // black.
    for (int face : {0, 2, 3})
      EXPECT_GE(vcl_mx::contrastRatio(theme == 2 ? white : black, gui(face)), 4.5) << "face " << face;
    if (theme != 2) {
      EXPECT_GE(vcl_mx::contrastRatio(black, gui(6)), 12.0) << "a light area under the rows";
    }
    for (TColor header : {gui(11), gui(12), static_cast<TColor>(0xF0F0F0)})
      EXPECT_GE(vcl_mx::contrastRatio(gui(10), header), 4.5) << std::hex << header;
    for (int ground : {1, 13, 14, 15, 16, 17, 18})
      EXPECT_GE(vcl_mx::contrastRatio(black, gui(ground)), 4.5) << "cell text on colour " << ground;
  }
}

TEST_F(FormsTest, TextsOnAThemedGroundStayReadable) {
  // One light and one dark theme; after the design every text control's font must read on its own
  // ground.
  for (int theme : {0, 2}) {
    SCOPED_TRACE("theme " + std::to_string(theme));
    sim().setTheme(theme);
    std::unique_ptr<vcl_mx::Window, TObjectFree> form(new vcl_mx::Window(&plugin));
    auto* panel = child<MX_Panel>(form.get());
    auto* label = child<TLabel>(panel);
    auto* check = child<TCheckBox>(panel);
    // The check box takes the panel's colour, so its font has to read on the themed ground too.
    check->ParentColor = true;
    auto* edit = child<TEdit>(panel);
    auto* button = child<MX_custom_button>(panel);
    auto* onForm = child<TLabel>(form.get());
    auto* plain = child<TPanel>(form.get());
    auto* onPlain = child<TLabel>(plain);
    vcl_mx::UpdateDesign design(kId);
    design.applyToControl(form.get());
    for (TControl* c : std::initializer_list<TControl*>{label, check, edit, onForm, onPlain})
      EXPECT_GE(vcl_mx::contrastRatio(c->Font->Color, c->Color), 4.5) << c->ClassName().toUtf8();
    EXPECT_GE(vcl_mx::contrastRatio(button->Font->Color, panel->Color), 4.5) << "a button shows the panel behind";
    EXPECT_EQ(edit->Color, clWindow) << "an edit keeps its own ground";
    EXPECT_EQ(plain->Color, clBtnFace) << "a plain panel keeps its colour";
    if (theme == 0) {
      EXPECT_EQ(label->Font->Color, clWindowText) << "a text that reads is left";
    }
  }
}

// The design starts with a skin for the current theme; updateSkin after a theme change must swap
// in a new skin object with one reference and free the old one, so the live skin count returns to
// its earlier value.
TEST_F(FormsTest, UpdateSkinHoldsOneReferenceToANewSkin) {
  vcl_mx::UpdateDesign design(kId);
  int before = TdxCustomRibbonSkin::InstanceCount();
  TdxCustomRibbonSkin* first = design.skin;
  sim().setTheme(1);
  design.updateSkin();
  EXPECT_NE(design.skin, first);
  EXPECT_EQ(typeid(*design.skin), typeid(TdxBlueRibbonSkin));
  EXPECT_EQ(design.skin->GetRefCount(), 1);
  EXPECT_EQ(TdxCustomRibbonSkin::InstanceCount(), before) << "the old skin was freed";
}

TEST_F(FormsTest, CustomButtonsPaintWithTheThemeBuiltLast) {
  // The button is grouped, allows all up and is down; both designs exist when it paints, and only
  // the skin of the one built last records calls.
  auto* host = Construct<TForm>(Application);
  host->BorderStyle = bsNone;
  host->SetBounds(0, 0, 200, 100);
  auto* b = new MX_custom_button(host);
  b->Parent = host;
  b->AutoSize = false;
  b->SetBounds(10, 10, 60, 24);
  b->GroupIndex = 1;
  b->AllowAllUp = true;
  b->Down = true;
  host->Show();
  vcl_mx::UpdateDesign first(kId);
  vcl_mx::UpdateDesign second(kId);
  TBitmap pic;
  vclsim::paintToBitmap(host, &pic);
  EXPECT_TRUE(first.skin->PaintCalls().empty());
  ASSERT_FALSE(second.skin->PaintCalls().empty());
  // The first call is a large-button paint of the button's 60 by 24 rectangle in its own
  // coordinates.
  EXPECT_EQ(second.skin->PaintCalls()[0], (TdxSkinPaintCall{"DrawLargeButton", TRect(0, 0, 60, 24), 7, false}));
}

TEST_F(FormsTest, SplitDropDownFacesAndTheArrowBox) {
  // A 60 by 24 button with a menu item and a 15 pixel drop-down part: on hover the whole face is
  // painted, then a 45 pixel main part, a 15 pixel arrow part and the arrow in it.
  vcl_mx::UpdateDesign design(kId);
  std::unique_ptr<TForm, TObjectFree> form(new TForm(nullptr));
  auto* menu = new TMenuItem(form.get());
  auto* b = child<MX_custom_button>(form.get());
  b->AutoSize = false;
  b->MenuItem = menu;
  b->DropDownWidth = 15;
  b->SetBounds(0, 0, 60, 24);
  TBitmap canvas(60, 24);
  design.drawHover(b, canvas.Canvas);
  // calls is a reference to the skin's record, so after ClearPaintCalls it holds only the calls of
  // the next draw.
  const auto& calls = design.skin->PaintCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], (TdxSkinPaintCall{"DrawSmallButton", TRect(0, 0, 60, 24), 2, false}));
  EXPECT_EQ(calls[1], (TdxSkinPaintCall{"DrawSmallButtonDropButtonMainPart", TRect(0, 0, 45, 24), 2, false}));
  EXPECT_EQ(calls[2], (TdxSkinPaintCall{"DrawSmallButtonDropButtonArrowPart", TRect(45, 0, 60, 24), 3, false}));
  // left (60 - 15 - 1 + 60 - 4) / 2 = 50, top (0 + 24 - 3) / 2 = 10
  EXPECT_EQ(calls[3], (TdxSkinPaintCall{"DrawArrowDown", TRect(50, 10, 55, 14), 3, false}));
  design.skin->ClearPaintCalls();
  // A vertical button splits top and bottom instead: main part 0 to 24 - 15 = 9, arrow part 9 to
  // 24, and here no whole-face call comes first.
  b->Vertical = true;
  design.drawDown(b, canvas.Canvas);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], (TdxSkinPaintCall{"DrawLargeButtonDropButtonMainPart", TRect(0, 0, 60, 9), 4, false}));
  EXPECT_EQ(calls[1], (TdxSkinPaintCall{"DrawLargeButtonDropButtonArrowPart", TRect(0, 9, 60, 24), 3, false}));
  // top (24 - 15 - 1 + 24 - 3) / 2 = 14, left (0 + 60 - 4) / 2 = 28
  EXPECT_EQ(calls[2], (TdxSkinPaintCall{"DrawArrowDown", TRect(28, 14, 33, 18), 3, false}));
  design.skin->ClearPaintCalls();
  // A separator is drawn as a single vertical item separator inset 2 pixels at top and bottom,
  // with state -1.
  b->Separator = true;
  design.drawNormal(b, canvas.Canvas);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (TdxSkinPaintCall{"DrawItemSeparator", TRect(0, 2, b->Width, 22), -1, true}));
}

// --- translation ---

TEST_F(FormsTest, KeysAreTranslatedOtherTextsKeptEmptyTextsNotSent) {
  std::unique_ptr<vcl::Dialog, TObjectFree> form(new vcl::Dialog(&plugin, nullptr));
  form->Caption = u"text.Title";
  auto* key = child<TButton>(form.get());
  key->Caption = u"text.Save";
  key->Hint = u"text.Hint";
  auto* panel = child<TPanel>(form.get());
  auto* translated = child<TLabel>(panel);
  translated->Caption = u"Сохранить";  // Cyrillic: not in the ANSI code page
  auto* polish = child<TLabel>(panel);
  polish->Caption = u"Zapisz plik źródłowy";  // Polish: in the ANSI code page, so a key
  auto* item = new TMenuItem(form.get());
  item->Caption = u"text.Save";
  class DerivedItem : public TMenuItem {
   public:
    using TMenuItem::TMenuItem;
  };
  auto* derived = new DerivedItem(form.get());
  derived->Caption = u"text.Save";
  auto* action = new TAction(form.get());
  action->Hint = u"text.Hint";
  // Calls made so far are dropped, so keysAsked holds only translateAll's requests, in order: the
  // title, the button's caption and hint, the Polish label, the menu item, the action's hint; the
  // Cyrillic label and the derived item are never sent.
  sim().clearCalls();
  form->translateAll();
  EXPECT_EQ(form->Caption.get().toUtf8(), "The title");
  EXPECT_EQ(key->Caption.get().toUtf8(), "Save it");
  EXPECT_EQ(key->Hint.get().toUtf8(), "A hint");
  EXPECT_EQ(translated->Caption.get().toUtf8(), "Сохранить");
  EXPECT_EQ(polish->Caption.get().toUtf8(), "Zapisz plik źródłowy") << "the viewer answers the key itself";
  EXPECT_EQ(item->Caption.get().toUtf8(), "Save it");
  EXPECT_EQ(derived->Caption.get().toUtf8(), "text.Save") << "only the exact class";
  EXPECT_EQ(action->Hint.get().toUtf8(), "A hint");
  EXPECT_EQ(keysAsked(), (std::vector<std::string>{"key=\"text.Title\"", "key=\"text.Save\"", "key=\"text.Hint\"",
                                                   "key=\"Zapisz plik źródłowy\"", "key=\"text.Save\"",
                                                   "key=\"text.Hint\""}));
}

TEST_F(FormsTest, TranslateKeyOfNullIsEmptyWithoutAsking) {
  // A null key answers an empty string without asking the viewer; a real key is answered by the
  // viewer.
  vcl::Window w(&plugin);
  sim().clearCalls();
  EXPECT_TRUE(w.translateKey(nullptr).IsEmpty());
  EXPECT_TRUE(keysAsked().empty());
  EXPECT_EQ(w.translateKey("text.Save").toUtf8(), "Save it");
}

TEST_F(FormsTest, LocalizerTranslatesThePackTextsInPlace) {
  // With a localizer installed, translateAll also goes through tab strings, ribbon tabs, bar
  // captions and bar buttons; an empty tab is still sent as an empty key and gets the viewer's
  // answer, and the count of two empty keys covers that tab and the ribbon's application button.
  vcl_mx::currentLocalizer = new vcl_mx::Localizer(kId);
  std::unique_ptr<vcl_mx::Window, TObjectFree> form(new vcl_mx::Window(&plugin));
  auto* tabs = child<TcxTabControl>(form.get());
  tabs->Tabs.get()->Add(u"text.Report");
  tabs->Tabs.get()->Add(u"");
  auto* ribbon = child<TdxRibbon>(form.get());
  ribbon->Tabs.get()->Add()->Caption = u"text.Report";
  ribbon->Tabs.get()->Add()->Caption = u"Отчёт";
  auto* bars = new TdxBarManager(form.get());
  bars->Bars.get()->Add()->Caption = u"text.Save";
  auto* button = new TdxBarButton(form.get());
  button->Caption = u"text.Save";
  class DerivedButton : public TdxBarButton {
   public:
    using TdxBarButton::TdxBarButton;
  };
  auto* derived = new DerivedButton(form.get());
  derived->Caption = u"text.Save";
  sim().clearCalls();
  form->translateAll();
  EXPECT_EQ(tabs->Tabs.get()->Get(0).toUtf8(), "Report");
  EXPECT_EQ(tabs->Tabs.get()->Get(1).str(), sim().text(kId, "")) << "an empty tab takes the viewer's answer";
  auto asked = keysAsked();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "key=\"\""), 2) << "the empty tab and application button";
  EXPECT_EQ(ribbon->Tabs.get()->GetItem(0)->Caption.get().toUtf8(), "Report");
  EXPECT_EQ(ribbon->Tabs.get()->GetItem(1)->Caption.get().toUtf8(), "Отчёт");
  EXPECT_EQ(bars->Bars.get()->GetItem(0)->Caption.get().toUtf8(), "Save it");
  EXPECT_EQ(button->Caption.get().toUtf8(), "Save it");
  EXPECT_TRUE(button->Hint.get().IsEmpty()) << "an empty hint of a bar item is not sent";
  EXPECT_EQ(derived->Caption.get().toUtf8(), "text.Save");
}

TEST_F(FormsTest, ComboBoxItemsAreLocalizedEmptyOnesToo) {
  // Combo items are sent one by one, an empty item as an empty key; only an exact TComboBox is
  // localized.
  vcl_mx::currentLocalizer = new vcl_mx::Localizer(kId);
  std::unique_ptr<vcl_mx::Window, TObjectFree> form(new vcl_mx::Window(&plugin));
  auto* combo = child<TComboBox>(form.get());
  combo->Items.get()->Add(u"text.Save");
  combo->Items.get()->Add(u"");
  class DerivedCombo : public TComboBox {
   public:
    using TComboBox::TComboBox;
  };
  auto* derived = child<DerivedCombo>(form.get());
  derived->Items.get()->Add(u"text.Save");
  sim().clearCalls();
  form->translateAll();
  EXPECT_EQ(combo->Items.get()->Get(0).toUtf8(), "Save it");
  EXPECT_EQ(combo->Items.get()->Get(1).str(), sim().text(kId, ""));
  auto asked = keysAsked();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "key=\"\""), 1) << "the empty item is sent as an empty key";
  EXPECT_EQ(derived->Items.get()->Get(0).toUtf8(), "text.Save") << "a class derived from TComboBox is left alone";
}

// --- dialogs ---

TEST_F(FormsTest, DialogIsATopLevelWindowOwnedByTheViewerOrItsOwner) {
  // Without an owner the dialog is a top-level window owned by the viewer's main window; with a
  // form as owner, its window is owned by that form's window.
  std::unique_ptr<vcl_mx::Dialog, TObjectFree> dlg(Construct<vcl_mx::Dialog>(&plugin, nullptr));
  HWND h = dlg->Handle;
  EXPECT_EQ(GetWindowLongW(h, GWL_STYLE) & WS_CHILD, 0);
  EXPECT_EQ(GetWindow(h, GW_OWNER), sim().mainWindow());
  auto* owner = Construct<TForm>(Application);
  std::unique_ptr<vcl_mx::Dialog, TObjectFree> inner(Construct<vcl_mx::Dialog>(&plugin, owner));
  EXPECT_EQ(GetWindow(inner->Handle, GW_OWNER), owner->Handle.get());
}

TEST_F(FormsTest, AWindowEmbeddedInAViewerWindowIsItsChildAndPaints) {
  // The simulated viewer makes a tab sheet whose window becomes the panel's parent window; a pixel
  // at 100, 70 of the 120 by 80 client area shows the panel's colour, so the painting reached that
  // part.
  sim().createTabSheet(kId, u"Carbonet");
  HWND host = sim().tabSheets().back().window;
  ASSERT_TRUE(IsWindow(host));
  std::unique_ptr<vcl_mx::Window, TObjectFree> panel(Construct<vcl_mx::Window>(&plugin));
  panel->BorderStyle = bsNone;
  panel->ParentWindow = host;
  panel->ClientWidth = 120;
  panel->ClientHeight = 80;
  auto* label = child<TLabel>(panel.get());
  label->Caption = u"Element";
  panel->Show();
  EXPECT_EQ(GetParent(panel->Handle), host);
  EXPECT_NE(GetWindowLongW(panel->Handle, GWL_STYLE) & WS_CHILD, 0);
  TBitmap picture;
  vclsim::paintToBitmap(panel.get(), &picture);
  EXPECT_EQ(picture.Width, 120);
  EXPECT_EQ(ColorToRGB(picture.Canvas->Pixels[100][70]), ColorToRGB(panel->Color.get()));
}

TEST_F(FormsTest, ShowModalAnswersOkOrCancel) {
  std::unique_ptr<vcl_mx::Dialog, TObjectFree> dlg(Construct<vcl_mx::Dialog>(&plugin, nullptr));
  dlg->Name = u"TestDialog";
  auto* ok = child<TButton>(dlg.get());
  ok->ModalResult = mrOk;
  ok->Default = true;
  // With no modal handler the simulated ShowModal answers 2, the cancel result; the handler
  // presses Enter, which fires the default button and gives mrOk, 1.
  EXPECT_EQ(dlg->ShowModal(), 2) << "unanswered";
  vclsim::setModalHandler("TestDialog", [&](TCustomForm*) { vclsim::pressKey(VK_RETURN); });
  EXPECT_EQ(dlg->ShowModal(), 1);
}

TEST_F(FormsTest, PlacementIsStoredAtDestructionAndRestoredAtConstruction) {
  MX_windows_config placements;
  // Points at a local list, which TearDown only nulls.
  vcl_mx::windowPlacements = &placements;
  {
    std::unique_ptr<vcl_mx::Dialog, TObjectFree> d(new vcl_mx::Dialog(&plugin, nullptr));
    d->Name = u"dlgPlace";
    d->AfterConstruction();
    EXPECT_EQ(d->Position, poDesigned) << "the platform's default";
    // Nothing is stored until the dialog is destroyed at the end of this block.
    EXPECT_EQ(placements.Count, 0);
    d->SetBounds(40, 50, 300, 200);
  }
  ASSERT_EQ(placements.Count, 1);
  EXPECT_EQ(placements.item(0)->Left, 40);
  EXPECT_EQ(placements.item(0)->Width, 300);
  // Edited by hand, so the restored Left shows it came from the list; the restore also sets
  // Position to poDesigned although poScreenCenter was asked.
  placements.item(0)->Left = 70;
  std::unique_ptr<vcl_mx::Dialog, TObjectFree> again(new vcl_mx::Dialog(&plugin, nullptr));
  again->Name = u"dlgPlace";
  again->Position = poScreenCenter;
  again->AfterConstruction();
  EXPECT_EQ(again->Left, 70);
  EXPECT_EQ(again->Height, 200);
  EXPECT_EQ(again->Position, poDesigned);
  std::unique_ptr<vcl_mx::Dialog, TObjectFree> twin(new vcl_mx::Dialog(&plugin, nullptr));
  twin->Name = u"dlgPlace";
  twin->SetBounds(10, 10, 120, 90);
  // Destroying the twin overwrites the one item of that name: the count stays 1 and the width
  // becomes 120.
  twin.reset();
  EXPECT_EQ(placements.Count, 1) << "two dialogs of one name share their item";
  EXPECT_EQ(placements.item(0)->Width, 120);
}

// --- the plug-in base's levels ---

TEST_F(FormsTest, LoadMakesTheSharedObjectsAndUnloadFreesThem) {
  // Before load the library's text lookup is empty; load makes the design and localizer,
  // initializes the skin units, turns on column localization, routes library texts to the viewer
  // and installs the look hook, and unload undoes these, finalizing the units once.
  EXPECT_TRUE(String(vcl_mx::lookupLibraryText("text.Save")).IsEmpty());
  plugin.onPluginLoad(kId, 0, sim().mainWindow());
  ASSERT_NE(vcl_mx::currentDesign, nullptr);
  ASSERT_NE(vcl_mx::currentLocalizer, nullptr);
  EXPECT_TRUE(dxUnitsLoader()->Initialized());
  EXPECT_TRUE(dxSkinAvailable(u"Office2013White"));
  EXPECT_TRUE(MX_column_grid::EnableColumnLocalization);
  EXPECT_EQ(String(localize("text.Save", u"default")).toUtf8(), "Save it") << "the library's texts come from the viewer";
  EXPECT_EQ(lookHook, &vcl_mx::applyLibraryLook) << "the library's dialogs take the theme";
  plugin.onPluginUnload();
  EXPECT_EQ(lookHook, nullptr);
  EXPECT_EQ(vcl_mx::currentDesign, nullptr);
  EXPECT_EQ(vcl_mx::currentLocalizer, nullptr);
  EXPECT_FALSE(dxUnitsLoader()->Initialized());
  EXPECT_EQ(dxUnitsLoader()->FinalizeCount(), 1);
  EXPECT_TRUE(String(localize("text.Save", u"default")).IsEmpty()) << "after unload the hook answers empty texts";
  // The localization callback and the column flag are reset by hand here, so later tests start
  // without them.
  setLocalizationCallback(nullptr);
  MX_column_grid::EnableColumnLocalization = false;
}

}  // namespace
