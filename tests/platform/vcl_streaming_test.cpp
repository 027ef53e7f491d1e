// The standard controls in component streaming: a form written by TWriter reads back through
// TReader into a fresh form with the same tree, the same published values and the references
// resolved to the new components; defaults are left out of the stream.
#include <gtest/gtest.h>

#include <functional>

#include <Buttons.hpp>
#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <ImgList.hpp>
#include <Menus.hpp>
#include <StdCtrls.hpp>
#include <TypInfo.hpp>
#include <vclsim.h>
#include <winsim.h>

#include "support/component_stream.h"

namespace {

namespace cs = component_stream;

// Both simulators are reset before and after each test, so forms, windows and answers never leak
// between tests.
class Streaming : public ::testing::Test {
 protected:
  void SetUp() override {
    vclsim::reset();
    winsim::reset();
  }
  void TearDown() override {
    vclsim::reset();
    winsim::reset();
  }

  template <class T>
  T* make(TForm* form, TWinControl* parent, const char16_t* name) {
    return component_stream::add<T>(form, parent, name);
  }

  // A form as a designer would leave it: nested containers, the standard controls with values
  // off their defaults, an image list and a popup menu with a sub-menu.
  TForm* sample() {
    auto* f = Construct<TForm>(nullptr);
    f->Name = u"Main";
    f->Caption = u"Sample";
    f->SetBounds(10, 20, 400, 300);
    // Bold is off the font's default, so the form's Font must be written as a nested object.
    f->Font->Style = TFontStyles{fsBold};
    auto* icons = make<TImageList>(f, nullptr, u"Icons");
    icons->Width = 24;
    auto* menu = make<TPopupMenu>(f, nullptr, u"Menu");
    // A reference to a sibling component; after reading it must lead to the copy's image list, not
    // the original's.
    menu->Images = icons;
    auto* open = make<TMenuItem>(f, nullptr, u"OpenItem");
    open->Caption = u"&Open";
    open->ShortCut = ShortCut('O', TShiftState{ssCtrl});
    // The items are owned by the form but placed in the menu's tree, so streaming must keep
    // ownership and placement apart.
    menu->Items->Add(open);
    auto* recent = make<TMenuItem>(f, nullptr, u"RecentItem");
    recent->Caption = u"Recent";
    menu->Items->Add(recent);
    auto* first = make<TMenuItem>(f, nullptr, u"FirstItem");
    first->Caption = u"a.xlsx";
    first->Checked = true;
    // A nested sub-menu; after reading, FirstItem must sit at Items[1]->Items[0] of the copy's
    // menu.
    recent->Add(first);

    auto* top = make<TPanel>(f, f, u"Top");
    top->Align = alTop;
    top->Height = 40;
    top->BevelOuter = bvLowered;
    top->Caption = u"";
    // The panel's popup reference is checked against the copy's Menu after reading.
    top->PopupMenu = menu;
    auto* bold = make<TSpeedButton>(f, top, u"Bold");
    bold->SetBounds(2, 2, 30, 30);
    bold->GroupIndex = 1;
    bold->AllowAllUp = true;
    // A grouped speed button with AllowAllUp that is down; Down has to survive reading back.
    bold->Down = true;
    bold->Flat = true;
    bold->Caption = u"B";
    auto* label = make<TLabel>(f, top, u"Title");
    label->SetBounds(40, 10, 100, 17);
    // Non-ASCII text, so the describe comparison fails unless the stream carries the characters
    // intact.
    label->Caption = u"Zażółć";
    label->WordWrap = true;

    // Turned from the default left side to the top: its width and height swap, and alignment
    // while reading must not undo that.
    auto* bar = make<TSplitter>(f, f, u"TopSplit");
    bar->Align = alTop;

    auto* body = make<TPanel>(f, f, u"Body");
    body->Align = alClient;
    body->Color = clWindow;
    body->ShowHint = true;
    body->Hint = u"body";
    auto* split = make<TSplitter>(f, body, u"Split");
    split->Beveled = true;
    split->MinSize = 50;
    auto* name = make<TEdit>(f, body, u"NameEdit");
    name->SetBounds(60, 10, 200, 21);
    name->Text = u"abc";
    name->MaxLength = 20;
    // A set value that adds akRight to the anchors.
    name->Anchors = TAnchors{akLeft, akTop, akRight};
    auto* check = make<TCheckBox>(f, body, u"Keep");
    check->SetBounds(60, 40, 100, 17);
    check->Caption = u"Keep";
    check->AllowGrayed = true;
    check->State = cbGrayed;
    auto* radio = make<TRadioButton>(f, body, u"Choice");
    radio->SetBounds(60, 60, 100, 17);
    radio->Checked = true;
    auto* ok = make<TButton>(f, body, u"Ok");
    ok->SetBounds(60, 90, 75, 25);
    ok->Caption = u"OK";
    ok->Default = true;
    ok->ModalResult = mrOk;
    ok->Enabled = false;
    auto* cancel = make<TButton>(f, body, u"Cancel");
    cancel->SetBounds(140, 90, 75, 25);
    cancel->Cancel = true;
    // Constraints is a nested persistent, so only its changed MinWidth should appear in the
    // stream.
    cancel->Constraints->MinWidth = 60;
    // Set last, once NameEdit exists; the read test checks that it resolves to the copy's
    // NameEdit.
    label->FocusControl = name;
    return f;
  }

};

TEST_F(Streaming, FormReadsBackWithItsTreeValuesAndReferences) {
  TForm* original = sample();
  auto stream = cs::write(original);
  // The copy starts empty and without an owner; reading creates its children.
  TForm* copy = Construct<TForm>(nullptr);
  cs::read(stream.get(), copy);

  // describe covers the component tree and the published values, so equal text means both match.
  EXPECT_EQ(cs::describe(copy), cs::describe(original));
  // References lead to the copy's own components.
  auto* top = dynamic_cast<TPanel*>(copy->FindComponent(u"Top"));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->PopupMenu.get(), copy->FindComponent(u"Menu"));
  auto* title = dynamic_cast<TLabel*>(copy->FindComponent(u"Title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->FocusControl.get(), copy->FindComponent(u"NameEdit"));
  // The component found by name must be the same object reached through the copy's menu tree.
  EXPECT_EQ(copy->FindComponent(u"FirstItem"), static_cast<TPopupMenu*>(copy->FindComponent(u"Menu"))->Items->Items[1]->Items[0].get());
}

TEST_F(Streaming, DefaultValuesAreLeftOut) {
  TForm* f = Construct<TForm>(nullptr);
  f->Name = u"Main";
  auto* panel = make<TPanel>(f, f, u"P");
  auto* button = make<TSpeedButton>(f, panel, u"B");
  auto* edit = make<TEdit>(f, panel, u"E");
  auto* label = make<TLabel>(f, panel, u"L");
  struct Case {
    const char* property;
    std::function<void()> change;
  } cases[] = {
      {"BevelOuter", [&] { panel->BevelOuter = bvLowered; }},
      {"Alignment", [&] { panel->Alignment = taLeftJustify; }},
      {"GroupIndex", [&] { button->GroupIndex = 3; }},
      {"Spacing", [&] { button->Spacing = 2; }},
      {"TabStop", [&] { edit->TabStop = false; }},
      {"ReadOnly", [&] { edit->ReadOnly = true; }},
      {"AutoSize", [&] { label->AutoSize = false; }},
      {"Visible", [&] { label->Visible = false; }},
      {"Anchors", [&] { edit->Anchors = TAnchors{akLeft, akBottom}; }},
      {"Constraints.MinHeight", [&] { panel->Constraints->MinHeight = 10; }},
      {"Font.Style", [&] { label->Font->Style = TFontStyles{fsItalic}; }},
      {"Color", [&] { label->Color = clRed; }},
  };
  // The form is reused, so changes pile up from case to case, but each check looks only for its
  // own property name.
  for (const Case& c : cases) {
    // Writes the whole form and asks whether the named property appears anywhere in the stream.
    EXPECT_FALSE(cs::holds(cs::write(f).get(), c.property)) << c.property << " at its default";
    c.change();
    EXPECT_TRUE(cs::holds(cs::write(f).get(), c.property)) << c.property << " changed";
  }
  // What follows the parent is not stored: a label's colour and a panel's font.
  EXPECT_TRUE(label->ParentColor.get() == false);
  label->ParentColor = true;
  // With ParentColor back on, the label's clRed is no longer written, and no other component
  // writes Color either.
  EXPECT_FALSE(cs::holds(cs::write(f).get(), "Color"));
}

// The registry answers a property by name along the class chain, in declared order, ancestors
// first; writing through it runs the class's own writer.
TEST_F(Streaming, PropertiesByNameAlongTheChain) {
  TForm* f = Construct<TForm>(nullptr);
  auto* panel = make<TPanel>(f, f, u"P");
  auto* a = make<TSpeedButton>(f, panel, u"A");
  auto* b = make<TSpeedButton>(f, panel, u"B");
  auto* radio1 = make<TRadioButton>(f, panel, u"R1");
  auto* radio2 = make<TRadioButton>(f, panel, u"R2");
  struct Case {
    TObject* object;
    const char16_t* name;
    TTypeKind kind;
  } cases[] = {
      {panel, u"bevelouter", tkEnumeration}, {panel, u"Left", tkInteger},   {panel, u"Height", tkInteger},
      {panel, u"Font", tkClass},             {a, u"Down", tkEnumeration},   {a, u"Anchors", tkSet},
      {f, u"Caption", tkUString},            {f, u"Name", tkUString},       {radio1, u"TabStop", tkEnumeration},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cs::kindOf(c.object, c.name), c.kind) << UnicodeString(c.name).toUtf8();
  }
  // An unknown name gives nullptr from GetPropInfo, while GetOrdProp throws EPropertyError.
  EXPECT_EQ(GetPropInfo(panel, u"Down"), nullptr);
  EXPECT_THROW(GetOrdProp(panel, u"NoSuchProperty"), EPropertyError);
  // Ancestors' properties come first: Name at index 0 and Left at index 2.
  std::vector<PPropInfo> list = GetPropList(a);
  ASSERT_GE(list.size(), 6u);
  EXPECT_EQ(list[0]->Name, u"Name");
  EXPECT_EQ(list[2]->Name, u"Left");

  // SetOrdProp goes through the class's own writer, so the group rule applies: b going down
  // releases a.
  a->GroupIndex = 1;
  b->GroupIndex = 1;
  SetOrdProp(a, u"Down", 1);
  SetOrdProp(b, u"Down", 1);
  EXPECT_FALSE(a->Down.get()) << "going down releases the group";
  SetOrdProp(radio1, u"Checked", 1);
  SetOrdProp(radio2, u"Checked", 1);
  EXPECT_FALSE(radio1->Checked.get()) << "checking unchecks the siblings";
  // SetEnumProp takes the enumeration value by its name and aligns the panel at once to the form's
  // client width.
  SetEnumProp(panel, u"Align", u"alClient");
  EXPECT_EQ(panel->Width.get(), f->ClientWidth.get()) << "aligning places the panel";
}

}  // namespace
