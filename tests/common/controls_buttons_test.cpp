// MX_custom_button and MX_Button: painter dispatch, automatic size, the drop-down part, the
// menu rebuilt from MenuItem, and the radio-like checking and face of MX_Button.
#include <ImgList.hpp>
#include <Menus.hpp>

#include "controls_fixture.h"

namespace {

// Each test gets a fresh host form with one 60 x 29 button at (20, 20) whose click appends "click"
// to the fixture's log, so checks compare the log as an ordered list of what ran.
class Buttons : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = host();
    button = place<MX_custom_button>(form, 20, 20, 60, 29);
    button->Caption = u"Go";
    button->OnClick = [this](TObject*) { log.push_back("click"); };
  }
  // Painters that log their call and cover the button in a colour of their own.
  void installPainters() {
    // The outer lambda binds a name and a colour; the painter it returns logs that name and fills
    // the whole button, so a pixel check also shows which painter drew last.
    auto painter = [this](const char* name, TColor color) {
      return [this, name, color](MX_custom_button* b, TCanvas* c) {
        log.push_back(name);
        c->Brush->Style = bsSolid;
        c->Brush->Color = color;
        c->FillRect(TRect(0, 0, b->Width, b->Height));
      };
    };
    // The painters are assigned through the class name, so they are static and every button placed
    // afterwards in the same test uses them.
    MX_custom_button::m_draw_normal = painter("normal", clBlue);
    MX_custom_button::m_draw_hover = painter("hover", clLime);
    MX_custom_button::m_draw_down = painter("down", clRed);
  }
  // Clears the log before painting so the returned vector holds only the painter calls of this one
  // paint.
  std::vector<std::string> paints() {
    log.clear();
    paint(button);
    return log;
  }
  // Each item's click logs "menu " and its caption in UTF-8, which lets a test tell which item the
  // simulated popup answer picked.
  TPopupMenu* menuWith(std::initializer_list<const char16_t*> captions) {
    auto* m = new TPopupMenu(form);
    for (const char16_t* c : captions) {
      auto* it = new TMenuItem(m);
      it->Caption = c;
      std::string name = UnicodeString(c).toUtf8();
      it->OnClick = [this, name](TObject*) { log.push_back("menu " + name); };
      m->Items->Add(it);
    }
    return m;
  }
  // A one-image list of a solid colour, so any pixel of that colour on the button comes from the
  // image.
  TImageList* imagesOf(int size, TColor color) {
    auto* list = new TImageList(form);
    list->Width = size;
    list->Height = size;
    TBitmap b;
    b.SetSize(size, size);
    b.Canvas->Brush->Color = color;
    b.Canvas->FillRect(TRect(0, 0, size, size));
    list->Add(&b, nullptr);
    return list;
  }
  // Counts popup menus the window simulator has shown in the whole test so far, not since the last
  // call.
  int popups() const {
    int n = 0;
    for (const auto& s : winsim::shownLog()) n += s.kind == "TPopupMenu";
    return n;
  }

  TForm* form = nullptr;
  MX_custom_button* button = nullptr;
};

TEST_F(Buttons, BackgroundPainterFollowsTheButtonsState) {
  EXPECT_TRUE(paints().empty()) << "no painters installed: nothing, and no failure";
  installPainters();
  EXPECT_EQ(paints(), (std::vector<std::string>{"normal"}));
  // Selected alone gives the hover painter, just as the mouse over the button does.
  button->Selected = true;
  EXPECT_EQ(paints(), (std::vector<std::string>{"hover"}));
  button->Selected = false;
  vclsim::mouseMove(button, 5, 5);
  EXPECT_EQ(paints(), (std::vector<std::string>{"hover"})) << "the mouse is over it";
  vclsim::mouseDown(button, 5, 5);
  EXPECT_EQ(paints(), (std::vector<std::string>{"down"}));
  vclsim::mouseUp(button, 5, 5);
  // A move to a point of the form outside the button ends the hover, so the group check below
  // starts from the normal state.
  vclsim::mouseMove(form, 250, 150);
  button->GroupIndex = 1;
  // With a GroupIndex, Down makes the state bsExclusive, and the expected painter is the normal
  // one, not the down one.
  button->Down = true;
  EXPECT_EQ(button->GetState(), bsExclusive);
  EXPECT_EQ(paints(), (std::vector<std::string>{"normal"})) << "held down by its group is not pressed";
}

TEST_F(Buttons, DisabledButtonsAreCoveredUnlessHeldDown) {
  installPainters();
  button->Font->Color = clBlack;
  button->Enabled = false;
  EXPECT_EQ(paints(), (std::vector<std::string>{"normal"})) << "only the final cover";
  // The cover hides the caption: the whole button is the normal painter's colour.
  EXPECT_EQ(pixel(button, 30, 14), rgb(clBlue));

  // AllowAllUp lets a group button be held down on its own; this held-down disabled button gets
  // only the background call, so its grey caption shows over it.
  button->GroupIndex = 1;
  button->AllowAllUp = true;
  button->Down = true;
  EXPECT_EQ(paints(), (std::vector<std::string>{"normal"})) << "background only, no second call";
  // The caption (grey when disabled) is drawn over the normal background: "Go", 2 x 6 pixels
  // of fixed-metric cells, centred.
  EXPECT_EQ(pixel(button, 25, 14), rgb(clGray));
  // Clearing DownWhenDisabled brings the disabled cover back: still one painter call, but the
  // caption pixel is now blue.
  button->DownWhenDisabled = false;
  EXPECT_EQ(paints(), (std::vector<std::string>{"normal"}));
  EXPECT_EQ(pixel(button, 25, 14), rgb(clBlue)) << "without DownWhenDisabled the cover comes back";
}

TEST_F(Buttons, AutoSizeWidths) {
  TImageList* images = imagesOf(16, clRed);
  TPopupMenu* menu = menuWith({u"One"});
  // Each case sets caption, image, menu, whole drop-down and separator on a new button, then reads
  // the width AutoSize chose; the height stays 29 in every case.
  struct Case {
    const char* what;
    const char16_t* caption;
    bool image, popup, whole, separator;
    int width;
  } cases[] = {
      {"image, no caption: 16 + (29 - 16) * 3 / 2", u"", true, false, false, false, 35},
      {"nothing", u"", false, false, false, false, 12},
      {"nothing, with a menu", u"", false, true, false, false, 24},
      {"nothing, whole drop-down", u"", false, false, true, false, 24},
      {"caption of 3 cells of 6", u"Abc", false, false, false, false, 30},
      {"caption and image", u"Abc", true, false, false, false, 53},
      {"caption, image and menu", u"Abc", true, true, false, false, 65},
      {"separator", u"Abc", true, true, false, true, 8},
  };
  // From the expected widths: an empty button is 12, a three-letter caption adds 3 x 6 = 18 (30),
  // the image alone is 16 + 13 * 3 / 2 = 16 + 19 = 35, caption and image make 53, a menu adds 12
  // (24, 65), and a separator is 8 whatever else it holds.
  for (const Case& c : cases) {
    auto* b = place<MX_custom_button>(form, 0, 100, 50, 29);
    b->AutoSize = true;
    b->Caption = c.caption;
    if (c.image) {
      b->ImageList = images;
      b->ImageIndex = 0;
    }
    if (c.popup) b->PopupMenu = menu;
    b->WholeBtnDropDown = c.whole;
    b->Separator = c.separator;
    EXPECT_EQ(b->Width.get(), c.width) << c.what;
    EXPECT_EQ(b->Height.get(), 29) << c.what;
    // Each case's button is freed before the next is placed at the same spot; the image list and
    // menu belong to the form and are reused.
    b->Free();
  }
  auto* fixed = place<MX_custom_button>(form, 0, 100, 50, 29);
  fixed->Caption = u"A long caption";
  EXPECT_EQ(fixed->Width.get(), 50) << "without AutoSize the width stays";
}

TEST_F(Buttons, ShowCaptionAndSeparatorResize) {
  // "Go" is 2 cells of 6 plus the empty button's 12, so 24; hiding the caption leaves 12, and the
  // separator's 8 holds only while Separator is set.
  button->AutoSize = true;
  EXPECT_EQ(button->Width.get(), 24) << "two cells and 12";
  button->ShowCaption = false;
  EXPECT_EQ(button->Width.get(), 12);
  button->Separator = true;
  EXPECT_EQ(button->Width.get(), 8);
  button->Separator = false;
  EXPECT_EQ(button->Width.get(), 12);
}

TEST_F(Buttons, SplitButtonClicksLeftOfTheDropDownPartAndOpensTheMenuInIt) {
  button->PopupMenu = menuWith({u"First", u"Second"});
  // Width 60, drop-down part 10: x 50 is its first pixel.
  vclsim::click(button, 49, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"click"}));
  EXPECT_EQ(popups(), 0);
  log.clear();
  winsim::pushAnswer("TPopupMenu", winsim::Answer{0, u"Second"});
  // x 50 lies in the drop-down part; the simulator answers the popup with "Second", so that item's
  // handler runs and the button's own click does not.
  vclsim::click(button, 50, 10);
  EXPECT_EQ(log, (std::vector<std::string>{"menu Second"})) << "the menu, and no click after it";
  EXPECT_EQ(popups(), 1);
  EXPECT_EQ(button->GetState(), bsUp);
  // The menu's point is the client point (0, 29), the button's height below its left edge, turned
  // into screen coordinates.
  EXPECT_EQ(button->PopupMenu.get()->PopupPoint.get(), button->ClientToScreen(TPoint(0, 29)))
      << "the menu opens at the bottom-left corner";
}

TEST_F(Buttons, WholeAndVerticalDropDowns) {
  button->PopupMenu = menuWith({u"First"});
  button->WholeBtnDropDown = true;
  // With WholeBtnDropDown even a click near the top-left corner opens the menu.
  vclsim::click(button, 2, 2);
  EXPECT_EQ(popups(), 1);
  EXPECT_TRUE(log.empty()) << "a whole drop-down never clicks";

  button->WholeBtnDropDown = false;
  button->Vertical = true;
  // At 60 x 40 the vertical drop-down part is rows 30 to 39, the same 10 pixels the horizontal
  // part takes of the width; x 55 is then in the click area.
  button->SetBounds(20, 20, 60, 40);
  vclsim::click(button, 55, 29);
  EXPECT_EQ(log, (std::vector<std::string>{"click"})) << "vertical: the part is the last pixels of the height";
  // Row 30 is the part's first row, so this click opens the menu a second time without logging
  // another click.
  vclsim::click(button, 2, 30);
  EXPECT_EQ(popups(), 2);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(Buttons, MenuIsRebuiltFromMenuItemOnEveryDropDown) {
  button->PopupMenu = new TPopupMenu(form);
  auto* source = new TMenuItem(form);
  struct Item {
    const char16_t* caption;
    int tag;
    bool checked, enabled;
  } items[] = {{u"Alpha", 7, true, true}, {u"Beta", 9, false, false}};
  for (const Item& i : items) {
    auto* it = new TMenuItem(form);
    it->Caption = i.caption;
    it->Tag = i.tag;
    it->Checked = i.checked;
    it->Enabled = i.enabled;
    // RadioItem, GroupIndex and ShortCut are set on every source item so the checks below can show
    // each one is copied.
    it->RadioItem = true;
    it->GroupIndex = 3;
    it->ShortCut = ShortCut('A', TShiftState{ssCtrl});
    std::string name = UnicodeString(i.caption).toUtf8();
    it->OnClick = [this, name](TObject*) { log.push_back("source " + name); };
    source->Add(it);
  }
  button->MenuItem = source;
  // This placeholder must be gone after each drop-down, so the copied menu holds exactly the
  // source's two items.
  button->PopupMenu.get()->Items->Add(new TMenuItem(form));  // replaced at the drop-down
  // Two rounds show the menu is rebuilt, not appended to: the count stays 2 and the copies are new
  // items each time.
  for (int round = 0; round < 2; ++round) {
    winsim::pushAnswer("TPopupMenu", winsim::Answer{0, u"Alpha"});
    vclsim::click(button, 55, 10);
    TMenuItem* copied = button->PopupMenu.get()->Items;
    ASSERT_EQ(copied->Count, 2) << "round " << round;
    for (int i = 0; i < 2; ++i) {
      TMenuItem* c = copied->Items[i];
      // The copies are distinct objects; only their properties and click handlers match the
      // source.
      EXPECT_NE(c, source->Items[i]);
      EXPECT_EQ(c->Caption.get(), items[i].caption);
      EXPECT_EQ(c->Tag.get(), items[i].tag);
      EXPECT_EQ(c->Checked.get(), items[i].checked);
      EXPECT_EQ(c->Enabled.get(), items[i].enabled);
      EXPECT_TRUE(c->RadioItem.get());
      EXPECT_EQ(c->GroupIndex.get(), 3);
      EXPECT_EQ(c->ShortCut.get(), ShortCut('A', TShiftState{ssCtrl}));
    }
  }
  EXPECT_EQ(log, (std::vector<std::string>{"source Alpha", "source Alpha"})) << "the copied handler runs";
}

TEST_F(Buttons, DropDownPartIsHotUnderTheMouse) {
  button->PopupMenu = menuWith({u"First"});
  // x 52 is inside the 10-pixel drop-down part that starts at x 50.
  vclsim::mouseMove(button, 52, 10);
  EXPECT_TRUE(button->dropDownHot);
  vclsim::mouseMove(button, 20, 10);
  EXPECT_FALSE(button->dropDownHot);
  button->WholeBtnDropDown = true;
  vclsim::mouseMove(button, 52, 10);
  EXPECT_FALSE(button->dropDownHot) << "a whole drop-down has no part of its own";
}

TEST_F(Buttons, ImageIsCentredAndGreyedWhenDisabledFreedListsAreForgotten) {
  TImageList* images = imagesOf(16, clRed);
  button->Caption = u"";
  button->ImageList = images;
  button->ImageIndex = 0;
  // 60 x 29, no caption: the image at ((60 - 16 + 1) / 2, (29 - 16 + 1) / 2) = (22, 7).
  EXPECT_EQ(pixel(button, 22, 7), rgb(clRed));
  // (37, 22) is the image's last pixel, (22 + 15, 7 + 15); the column left of the first and the
  // one right of the last are not red.
  EXPECT_EQ(pixel(button, 37, 22), rgb(clRed));
  EXPECT_NE(pixel(button, 21, 7), rgb(clRed));
  EXPECT_NE(pixel(button, 38, 7), rgb(clRed));
  button->Enabled = false;
  EXPECT_NE(pixel(button, 30, 14), rgb(clRed)) << "greyed";
  // Freeing the image list, and below the menu item, clears the button's reference to it.
  images->Free();
  EXPECT_EQ(button->ImageList.get(), nullptr);
  auto* item = new TMenuItem(form);
  button->MenuItem = item;
  item->Free();
  EXPECT_EQ(button->MenuItem.get(), nullptr);
}

// --- MX_Button ---

class ImageButtons : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    form = host();
    // Three 60 x 60 buttons, 70 pixels apart, all with the form as parent, which is what the
    // radio-like checking goes by.
    for (int i = 0; i < 3; ++i) row[i] = place<MX_Button>(form, 10 + 70 * i, 10, 60, 60);
  }
  TForm* form = nullptr;
  MX_Button* row[3] = {};
};

TEST_F(ImageButtons, CheckingOneUnchecksItsSiblingsOfAnyType) {
  // Only the middle button is a radio button; the others keep their default type, yet checking one
  // clears siblings of either type.
  row[1]->Type = bt_RADIO_BUTTON;
  auto* panel = place<TPanel>(form, 0, 100, 200, 80);
  auto* elsewhere = place<MX_Button>(panel, 0, 0, 60, 60);
  elsewhere->Checked = true;
  row[0]->Checked = true;
  row[2]->Checked = true;
  EXPECT_FALSE(row[0]->Checked);
  EXPECT_FALSE(row[1]->Checked);
  EXPECT_TRUE(row[2]->Checked);
  EXPECT_TRUE(elsewhere->Checked) << "another parent's buttons are left alone";
  // A full press and release checks it and clears the sibling that was checked before.
  vclsim::mouseDown(row[1], 5, 5);
  vclsim::mouseUp(row[1], 5, 5);
  EXPECT_TRUE(row[1]->Checked) << "a press checks";
  EXPECT_FALSE(row[2]->Checked);
  vclsim::mouseDown(row[1], 5, 5);
  vclsim::mouseUp(row[1], 5, 5);
  EXPECT_TRUE(row[1]->Checked) << "a second press keeps it checked";
}

TEST_F(ImageButtons, StateCodesAndMouseEvents) {
  std::vector<std::string> events;
  row[0]->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
  row[0]->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
  // The expected codes: 1 normal, 2 under the mouse, 6 checked under the mouse, 5 checked, 8
  // checked and disabled, 4 disabled.
  EXPECT_EQ(row[0]->get_btn_state(), 1);
  vclsim::mouseMove(row[0], 5, 5);
  EXPECT_TRUE(row[0]->GetMouseInside());
  EXPECT_EQ(row[0]->get_btn_state(), 2);
  row[0]->Checked = true;
  EXPECT_EQ(row[0]->get_btn_state(), 6);
  // A move over the form outside the button ends the hover and fires OnMouseLeave.
  vclsim::mouseMove(form, 250, 150);
  EXPECT_EQ(row[0]->get_btn_state(), 5);
  row[0]->Enabled = false;
  EXPECT_EQ(row[0]->get_btn_state(), 8);
  row[0]->Checked = false;
  EXPECT_EQ(row[0]->get_btn_state(), 4);
  EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(ImageButtons, FaceIsAGradientWithTheImagePlacedByImageAlign) {
  MX_Button* b = row[0];
  EXPECT_EQ(b->ImageAlign.get(), at_CENTER) << "a new button";
  // With no outer bevel the face gradient starts at the top rows, so row 2 already has GradientHi.
  b->BevelOuter = bvNone;
  b->Colors.get()->GradientHi = clRed;
  b->Colors.get()->GradientLo = clBlue;
  EXPECT_EQ(pixel(b, 30, 2), rgb(clRed)) << "top of the face";
  // The height is split in 14, so the 15th band is empty: the bottom row is band 14 of 15.
  EXPECT_EQ(pixel(b, 30, 57), TColor(0xEC0012)) << "bottom of the face";
  auto* images = new TImageList(form);
  TBitmap green;
  green.SetSize(16, 16);
  green.Canvas->Brush->Color = clLime;
  green.Canvas->FillRect(TRect(0, 0, 16, 16));
  images->Add(&green, nullptr);
  b->ImageList = images;
  b->ImageIndex = 0;
  struct Case {
    ALIGN_TYPE align;
    int top;
  } cases[] = {{at_TOP, 0}, {at_CENTER, 22}, {at_BOTTOM, 39}};
  for (const Case& c : cases) {
    b->ImageAlign = c.align;
    EXPECT_EQ(pixel(b, 22, c.top), rgb(clLime)) << c.align;
    EXPECT_EQ(pixel(b, 37, c.top + 15), rgb(clLime)) << c.align;
    EXPECT_NE(pixel(b, 22, c.top + 16), rgb(clLime)) << c.align;
  }
  b->Enabled = false;
  // Disabled, the middle of the button is no longer the image's green.
  EXPECT_NE(pixel(b, 30, 30), rgb(clLime)) << "a disabled button shows no image";
}

TEST_F(ImageButtons, EraseDrawsTheButtonUnlessAFormIsSized) {
  MX_Button* b = row[0];
  b->BevelOuter = bvNone;
  b->Colors.get()->GradientHi = clRed;
  b->Colors.get()->GradientLo = clRed;
  TBitmap dc;
  // The erase message carries a white device context of the button's size, so the centre pixel
  // shows whether the button painted its face there.
  SendMessageW(b->Handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(filledDC(dc, 60, 60, clWhite)), 0);
  EXPECT_EQ(dc.Canvas->Pixels[30][30], rgb(clRed));
  // With formSizing set, the same message leaves the white pixel as it was.
  formSizing = true;
  SendMessageW(b->Handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(filledDC(dc, 60, 60, clWhite)), 0);
  EXPECT_EQ(dc.Canvas->Pixels[30][30], rgb(clWhite)) << "neither painted nor erased while sizing";
}

}  // namespace
