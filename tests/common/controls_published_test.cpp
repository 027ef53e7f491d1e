// The library's controls in a form stream: a dialog written by the platform's writer reads back
// into a fresh dialog; values at their declared defaults are left out (ImageAlign's stored
// default differs from a new button's); properties are found by name along the class chain,
// and writing one through the registry runs the class's own writer.
#include <functional>

#include <Menus.hpp>
#include <TypInfo.hpp>

#include "common/controls/panels.h"
#include "controls_fixture.h"
#include "support/component_stream.h"

namespace {

namespace cs = component_stream;

// Every component gets an owner and a name, so the stream can name it and a reader can find it by
// FindComponent.
class ControlsStreaming : public ControlsTest {
 protected:
  template <class T>
  T* add(TComponent* owner, TWinControl* parent, const char16_t* name) {
    return component_stream::add<T>(owner, parent, name);
  }

  // A dialog holding a bar of buttons, a splitter, a caption panel with two large buttons, an
  // image list and a menu the drop-down button copies from; values off their defaults.
  TSizeForm* dialog() {
    // Non-visual components get a null parent and are owned by the form alone.
    auto* f = Construct<TSizeForm>();
    f->Name = u"Dialog";
    f->SetBounds(0, 0, 400, 300);
    auto* icons = add<TImageList>(f, nullptr, u"Icons");
    auto* menu = add<TPopupMenu>(f, nullptr, u"Menu");
    auto* recent = add<TMenuItem>(f, nullptr, u"Recent");
    // recent is a submenu of the popup, and first an entry of recent. The button's MenuItem below
    // points into this tree, giving the stream a reference to resolve.
    menu->Items->Add(recent);
    auto* first = add<TMenuItem>(f, nullptr, u"First");
    first->Caption = u"a.xlsx";
    recent->Add(first);

    auto* bar = add<MX_Panel>(f, f, u"Bar");
    bar->Align = alTop;
    bar->BevelOuter = bvLowered;
    bar->ColorBorderLo = clRed;
    bar->ColorGradientHi = clYellow;
    bar->ColorGradientLo = clLime;
    bar->Tag = 3;
    auto* open = add<MX_custom_button>(f, bar, u"Open");
    open->SetBounds(2, 2, 40, 29);
    open->ImageList = icons;
    open->ImageIndex = 2;
    open->MenuItem = recent;
    open->PopupMenu = menu;
    open->Position = BP_LEFT;
    open->DropDownWidth = 14;
    open->Caption = u"Open";
    open->DownWhenDisabled = false;
    open->Selected = true;
    open->AutoSize = true;
    auto* sep = add<MX_custom_button>(f, bar, u"Sep");
    sep->Separator = true;
    sep->Vertical = true;
    sep->WholeBtnDropDown = true;
    sep->ShowCaption = false;

    auto* split = add<MX_splitter>(f, f, u"Split");
    split->Align = alTop;
    split->Beveled = true;
    split->BevelType = bvtDots;
    split->DotCount = 3;
    split->ColorBorderHi = clAqua;

    auto* details = add<MX_CaptionPanel>(f, f, u"Details");
    details->Align = alClient;
    details->Caption = u"Podrobnosti";
    details->CaptionHeight = 30;
    details->CaptionColor = clNavy;
    details->CaptionFont->Style = TFontStyles{fsBold};
    details->Images = icons;
    details->CollapsedImage = 0;
    details->ExpandedImage = 1;
    details->QuickRepaint = false;
    details->Colors->SelGradientHi = clRed;
    auto* big = add<MX_Button>(f, details, u"Big");
    big->SetBounds(10, 40, 80, 80);
    big->ImageAlign = at_BOTTOM;
    big->Type = bt_RADIO_BUTTON;
    big->Checked = true;
    big->ImageList = icons;
    big->IconList = icons;
    big->IconIndex = 3;
    big->ImageCheckIndex = 4;
    big->Colors->GradientHi = clWhite;
    big->Font->Color = clRed;
    auto* small = add<MX_Button>(f, details, u"Small");
    small->SetBounds(100, 40, 80, 80);
    small->Enabled = false;
    return f;
  }

  // An ordinal at a dotted path ("Colors.GradientHi").
  static std::int64_t ordAt(TObject* o, const std::u16string& path) {
    // Only the first dot is split at each step: the part before it names an object property, which
    // is fetched, and the rest is resolved on that object in turn.
    std::size_t dot = path.find(u'.');
    if (dot == std::u16string::npos) return GetOrdProp(o, UnicodeString(path));
    return ordAt(GetObjectProp(o, UnicodeString(path.substr(0, dot))), path.substr(dot + 1));
  }
};

TEST_F(ControlsStreaming, DialogReadsBackWithItsTreeValuesAndReferences) {
  TSizeForm* original = dialog();
  auto stream = cs::write(original);
  auto* copy = Construct<TSizeForm>();
  cs::read(stream.get(), copy);

  // describe covers the whole tree with its values, so the copy must match the original down to
  // each component.
  EXPECT_EQ(cs::describe(copy), cs::describe(original));
  auto* open = dynamic_cast<MX_custom_button*>(copy->FindComponent(u"Open"));
  ASSERT_NE(open, nullptr);
  // References must point at the copy's own components, found by name, and not at the original
  // dialog's.
  EXPECT_EQ(open->ImageList.get(), copy->FindComponent(u"Icons"));
  EXPECT_EQ(open->MenuItem.get(), copy->FindComponent(u"Recent"));
  EXPECT_EQ(open->Parent.get(), copy->FindComponent(u"Bar"));
}

TEST_F(ControlsStreaming, DefaultsAreLeftOutAndReadBack) {
  struct Case {
    const char* what;
    std::function<TComponent*(TSizeForm*)> make;
    const char16_t* property;
    bool written;
    std::int64_t readBack;
  } cases[] = {
      {"a new button's centred image is written", [this](TSizeForm* f) { return add<MX_Button>(f, f, u"C"); },
       u"ImageAlign", true, at_CENTER},
      {"at_TOP is the stored default: left out, and reads back centred",
       [this](TSizeForm* f) {
         auto* b = add<MX_Button>(f, f, u"C");
         b->ImageAlign = at_TOP;
         return b;
       },
       u"ImageAlign", false, at_CENTER},
      {"at_BOTTOM round-trips",
       [this](TSizeForm* f) {
         auto* b = add<MX_Button>(f, f, u"C");
         b->ImageAlign = at_BOTTOM;
         return b;
       },
       u"ImageAlign", true, at_BOTTOM},
      {"a button's own colour set writes what differs",
       [this](TSizeForm* f) {
         auto* b = add<MX_Button>(f, f, u"C");
         b->Colors->GradientLo = clNavy;
         return b;
       },
       u"Colors.GradientLo", true, clNavy},
      {"an unchanged colour of the set", [this](TSizeForm* f) { return add<MX_Button>(f, f, u"C"); },
       u"Colors.GradientLo", false, clBtnFace},
      {"drop-down width at 10", [this](TSizeForm* f) { return add<MX_custom_button>(f, f, u"C"); }, u"DropDownWidth",
       false, 10},
      {"drop-down width at 14",
       [this](TSizeForm* f) {
         auto* b = add<MX_custom_button>(f, f, u"C");
         b->DropDownWidth = 14;
         return b;
       },
       u"DropDownWidth", true, 14},
      {"DownWhenDisabled on", [this](TSizeForm* f) { return add<MX_custom_button>(f, f, u"C"); }, u"DownWhenDisabled",
       false, 1},
      {"a panel's bevel colour at clBtnShadow", [this](TSizeForm* f) { return add<MX_Panel>(f, f, u"C"); },
       u"ColorBorderLo", false, clBtnShadow},
      {"a panel's bevel colour changed",
       [this](TSizeForm* f) {
         auto* p = add<MX_Panel>(f, f, u"C");
         p->ColorBorderLo = clRed;
         return p;
       },
       u"ColorBorderLo", true, clRed},
      {"five dots", [this](TSizeForm* f) { return add<MX_splitter>(f, f, u"C"); }, u"DotCount", false, 5},
      {"three dots",
       [this](TSizeForm* f) {
         auto* s = add<MX_splitter>(f, f, u"C");
         s->DotCount = 3;
         return s;
       },
       u"DotCount", true, 3},
      {"a 22-pixel caption bar", [this](TSizeForm* f) { return add<MX_CaptionPanel>(f, f, u"C"); }, u"CaptionHeight",
       false, 22},
      {"the caption panel turns its bevel off, which differs from a panel's",
       [this](TSizeForm* f) { return add<MX_CaptionPanel>(f, f, u"C"); }, u"BevelOuter", true, bvNone},
  };
  // Each case writes and reads its own pair of forms and frees both, so the single component named
  // C never meets another one.
  for (const Case& c : cases) {
    auto* f = Construct<TSizeForm>();
    f->Name = u"Dialog";
    c.make(f);
    auto stream = cs::write(f);
    EXPECT_EQ(cs::holds(stream.get(), UnicodeString(c.property).toUtf8()), c.written) << c.what;
    auto* copy = Construct<TSizeForm>();
    cs::read(stream.get(), copy);
    TComponent* back = copy->FindComponent(u"C");
    ASSERT_NE(back, nullptr) << c.what;
    // ordAt follows dotted names such as Colors.GradientLo into the button's own colour set.
    EXPECT_EQ(ordAt(back, c.property), c.readBack) << c.what;
    copy->Free();
    f->Free();
  }
}

// A caption panel read from a form runs its stored state once it is read: one stored collapsed
// collapses, one stored expanded runs the expand step, each firing its event.
TEST_F(ControlsStreaming, CaptionPanelTakesItsStoredStateAfterReading) {
  // Runs once stored collapsed and once stored expanded.
  for (bool expanded : {false, true}) {
    auto* f = Construct<TSizeForm>();
    f->Name = u"Dialog";
    auto* p = add<MX_CaptionPanel>(f, f, u"Details");
    p->SetBounds(0, 0, 200, 150);
    // A new caption panel starts expanded, so only the collapsed case changes it before writing.
    if (!expanded) p->Expanded = false;
    auto stream = cs::write(f);
    auto* copy = Construct<TSizeForm>();
    // The panel is created in the copy beforehand, so its handlers are attached before reading:
    // reading fills this component by name and must fire exactly one event on it.
    auto* into = add<MX_CaptionPanel>(copy, copy, u"Details");
    std::vector<std::string> events;
    into->OnCollapse = [&](TObject*, bool&) { events.push_back("collapse"); };
    into->OnExpand = [&](TObject*, bool&) { events.push_back("expand"); };
    cs::read(stream.get(), copy);
    EXPECT_EQ(into->Expanded.get(), expanded);
    EXPECT_EQ(events, std::vector<std::string>{expanded ? "expand" : "collapse"});
    // Expanded keeps the stored 150; collapsed shrinks to the 23-pixel bar.
    EXPECT_EQ(into->Height.get(), expanded ? 150 : 23);
    copy->Free();
    f->Free();
  }
}

TEST_F(ControlsStreaming, PropertiesByNameAlongTheChainInDeclaredOrder) {
  TForm* f = host();
  // The lookups cover own properties, inherited ones (Left), a name written in lower case and
  // references of class kind, on each of the four control classes.
  auto* panel = place<MX_Panel>(f, 0, 0, 100, 40);
  auto* button = place<MX_custom_button>(f, 0, 50, 40, 20);
  auto* split = place<MX_splitter>(f, 0, 80, 4, 20);
  auto* caption = place<MX_CaptionPanel>(f, 0, 100, 100, 80);
  struct Lookup {
    TObject* object;
    const char16_t* name;
    TTypeKind kind;
  } lookups[] = {
      {panel, u"BevelOuter", tkEnumeration}, {panel, u"Left", tkInteger},       {panel, u"transparent", tkEnumeration},
      {button, u"Down", tkEnumeration},      {button, u"MenuItem", tkClass},    {split, u"MinSize", tkInteger},
      {split, u"BevelType", tkEnumeration},  {caption, u"Colors", tkClass},     {caption, u"CaptionFont", tkClass},
  };
  for (const Lookup& l : lookups) {
    EXPECT_EQ(cs::kindOf(l.object, l.name), l.kind) << UnicodeString(l.name).toUtf8();
  }
  EXPECT_EQ(ClassInfoOf(panel)->Name, u"MX_Panel");
  EXPECT_TRUE(ClassInfoOf(panel)->InheritsFrom(ClassInfoOf<TPanel>()));

  // Own properties follow the inherited ones in the order declared; Align and AutoSize, declared
  // again, keep the platform's place.
  auto tail = [](TObject* o, std::size_t n) {
    std::vector<std::string> names;
    for (PPropInfo p : GetPropList(o)) names.push_back(p->Name.toUtf8());
    return std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(std::min(n, names.size())), names.end());
  };
  EXPECT_EQ(tail(button, 11),
            (std::vector<std::string>{"ImageList", "ImageIndex", "MenuItem", "Separator", "ShowCaption", "DropDownWidth",
                                      "Position", "Vertical", "DownWhenDisabled", "WholeBtnDropDown", "Selected"}));
  EXPECT_EQ(tail(panel, 5), (std::vector<std::string>{"ColorBorderLo", "ColorBorderHi", "Transparent",
                                                      "ColorGradientLo", "ColorGradientHi"}));
  EXPECT_EQ(tail(split, 4), (std::vector<std::string>{"ColorBorderLo", "ColorBorderHi", "BevelType", "DotCount"}));
}

TEST_F(ControlsStreaming, WritingThroughTheRegistryRunsTheClassWriter) {
  TForm* f = host();
  auto* sep = place<MX_custom_button>(f, 0, 0, 40, 20);
  // Setting Separator through the property system, not the C++ property, must still narrow the
  // button to 8 pixels.
  SetOrdProp(sep, u"Separator", 1);
  EXPECT_EQ(sep->Width.get(), 8);

  auto* a = place<MX_Button>(f, 0, 30, 40, 40);
  auto* b = place<MX_Button>(f, 50, 30, 40, 40);
  auto* c = place<MX_Button>(f, 100, 30, 40, 40);
  a->Type = bt_RADIO_BUTTON;
  b->Type = bt_RADIO_BUTTON;
  a->Checked = true;
  c->Checked = true;
  // Checking b by name unchecks the other checked buttons on the same parent: the radio button a
  // and the plain button c.
  SetOrdProp(b, u"Checked", 1);
  EXPECT_FALSE(a->Checked.get());
  EXPECT_FALSE(c->Checked.get()) << "a plain button among them is unchecked too";

  auto* split = place<MX_splitter>(f, 0, 80, 4, 20);
  split->ColorBorderLo = clRed;
  // The enum value is given by its name; the change must rebuild the stripe pattern with the
  // current ColorBorderLo on its diagonal.
  SetEnumProp(split, u"BevelType", u"bvtStripes");
  EXPECT_EQ(split->pattern()->Canvas->Pixels[0][0], rgb(clRed)) << "the stripe pattern is rebuilt";

  auto* panel = place<MX_CaptionPanel>(f, 150, 0, 100, 120);
  bool asked = false;
  panel->OnCollapse = [&](TObject*, bool&) { asked = true; };
  // Setting Expanded to 0 asks OnCollapse first. The handler leaves allow untouched, and the panel
  // collapses to its 23-pixel bar.
  SetOrdProp(panel, u"Expanded", 0);
  EXPECT_TRUE(asked);
  EXPECT_EQ(panel->Height.get(), 23);
}

}  // namespace
