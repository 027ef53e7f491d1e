/*
 * Tests the property chooser: the order of report properties, the natural comparison of names, the
 * tree that gui::buildPropertyTree builds from a report's available properties, its sorting and
 * derived check states, and the TformPropertyChoose dialog driven by simulated keys, clicks and
 * modal handlers. The Tree fixture fills a PropertyMap, builds it below a root node and prints the
 * result as a one-line shape. The Chooser fixture gives each dialog a settings object in the
 * test's folder and an exporter. It assigns the available properties after constructing the form,
 * then calls buildTree and refreshGrid so the grid shows them. Each test frees its form before the
 * settings it points to.
 */
#include "gui/property_choose.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include <Clipbrd.hpp>

#include "common/base/utf_text.h"
#include "forms_fixture.h"
#include "shell/settings.h"
#include "shell/theme.h"

namespace {

using ReportProperty = exporter::Property;

// Builds a report property from a kind, a name and optional set, edition and index; the defaults
// leave set and edition empty and the index zero, so each row of the order table stays one call.
ReportProperty prop(exporter::ColumnType kind, const char16_t* name, const char16_t* set = u"",
              const char16_t* edition = u"", int index = 0) {
  ReportProperty p;
  p.kind = kind;
  p.name = name;
  p.set = set;
  p.edition = edition;
  p.index = index;
  return p;
}

// Each case checks both directions. Kind decides first: a PropertyValue named Z still sorts before
// a MaterialName named A. A PropertyValue compares names before sets. A ClassificationName
// compares editions and ignores the set. MaterialThickness compares names case-sensitively, so "B"
// sorts before "a". A layer's index outranks its name. MaterialName and Volume compare by kind
// alone.
TEST(PropertyOrder, OrdersByKindThenByTheKindsKey) {
  using namespace exporter;
  // less is the expected a < b and greater the expected b < a; both false means the order must
  // treat the pair as equal.
  struct Case {
    ReportProperty a, b;
    bool less, greater;
  } cases[] = {
      {prop(PropertyValue, u"Z"), prop(MaterialName, u"A"), true, false},
      {prop(PropertyValue, u"A", u"S2"), prop(PropertyValue, u"B", u"S1"), true, false},
      {prop(PropertyValue, u"A", u"S1"), prop(PropertyValue, u"A", u"S2"), true, false},
      {prop(PropertyValue, u"A", u"S1"), prop(PropertyValue, u"A", u"S1"), false, false},
      {prop(ClassificationName, u"C", u"S1", u"E2"), prop(ClassificationName, u"C", u"S2", u"E1"), false, true},
      {prop(ClassificationName, u"C", u"S1", u"E1"), prop(ClassificationName, u"C", u"S2", u"E1"), false, false},
      {prop(MaterialThickness, u"B"), prop(MaterialThickness, u"a"), true, false},
      {prop(Link, u"x", u"S1"), prop(Link, u"x", u"S2"), false, false},
      {prop(GroupEntry, u"Misc"), prop(GroupEntry, u"Properties"), true, false},
      {prop(LayerMaterial, u"Z", u"", u"", 1), prop(LayerMaterial, u"A", u"", u"", 2), true, false},
      {prop(LayerThickness, u"A", u"", u"", 3), prop(LayerThickness, u"A", u"", u"", 3), false, false},
      {prop(MaterialName, u"A"), prop(MaterialName, u"B"), false, false},
      {prop(Volume, u"A"), prop(Volume, u"B"), false, false},
  };
  // k numbers the cases in the trace so that a failure names its row of the table.
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << k++);
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.b < c.a, c.greater);
  }
}

// Digit runs compare by value, so "Layer 2" comes before "Layer 10"; letters compare without case,
// so "b" follows "A" and "abc" equals "ABC"; a proper prefix comes first.
TEST(PropertyOrder, NaturalComparisonTakesDigitRunsByValue) {
  EXPECT_LT(gui::compareNatural(u"Layer 2", u"Layer 10"), 0);
  EXPECT_GT(gui::compareNatural(u"b", u"A"), 0);
  EXPECT_EQ(gui::compareNatural(u"abc", u"ABC"), 0);
  EXPECT_LT(gui::compareNatural(u"ab", u"abc"), 0);
}

// Available properties as the report definition collects them.
class Tree : public testing::Test {
 protected:
  // Stores the property under its (set, name) pair, so a second add of the same pair replaces the
  // first; the unit stays null unless one is given.
  void add(const char16_t* set, const char16_t* name, const char16_t* value = u"", const char* unit = nullptr) {
    objects::Property p;
    p.set = set;
    p.name = name;
    p.unit = unit;
    p.value.text = value;
    available[objects::PropertyPair{set, name}] = p;
  }
  // The group captions are fixed here so that shape() can name the groups; the fixture's matches
  // function is handed to the request as it stands when build is called.
  void build(gui::ChooserMode mode, bool sets, const char16_t* caller = u"") {
    gui::TreeRequest r;
    r.mode = mode;
    r.usePropertySets = sets;
    r.callerName = caller;
    r.miscCaption = u"Misc";
    r.linkCaption = u"Link";
    r.propertiesCaption = u"Properties";
    r.matches = matches;
    gui::buildPropertyTree(root, available, r);
  }
  // "group: set/name, ..." of every group.
  std::string shape() const {
    // Groups are joined by " | "; each leaf is preceded by one blank and, when it has a set, by
    // "set/". A set that begins with a blank, such as " Element Specific", therefore shows as two
    // blanks in the expected strings.
    std::string s;
    for (gui::Node* g = root.firstNode(); g; g = g->nextNode()) {
      if (!s.empty()) s += " | ";
      s += AnsiString(g->property.name).c_str();
      s += ":";
      for (gui::Node* c = g->firstNode(); c; c = c->nextNode()) {
        s += " ";
        if (!c->property.set.IsEmpty()) s += std::string(AnsiString(c->property.set).c_str()) + "/";
        s += AnsiString(c->property.name).c_str();
      }
    }
    return s;
  }
  objects::PropertyMap available;
  // Every build hangs its groups below this node, which holds a default property.
  gui::Node root{ReportProperty()};
  // Called with a property and whether sets are in use; see the filter test for how the second
  // argument is meant to widen the match.
  std::function<bool(const ReportProperty&, bool)> matches;
};

// With sets in use the Misc group holds the link and the Properties group holds the Carbonet leaf,
// both element-specific names and Pset_Wall/Name, while Pset_Wall/FireRating is left out. Without
// sets, Pset_Wall/Name disappears, because the element-specific Name already stands for that name.
TEST_F(Tree, TakesTheProductsSetAndTheTwoElementNames) {
  add(u"Pset_Wall", u"FireRating");
  add(u"Carbonet", u"CO2", u"12.5", "kg");
  add(u" Element Specific", u"Name", u"Wall 1");
  add(u"Pset_Wall", u"Name", u"W");
  add(u" Element Specific", u"IfcEntity", u"IfcWall");
  build(gui::AddColumns, true);
  EXPECT_EQ(shape(), "Misc: Link | Properties: Carbonet/CO2  Element Specific/IfcEntity  Element Specific/Name Pset_Wall/Name");
  // The first leaf of the second group: its unit and sample value come from the stored property's
  // unit and value text.
  gui::Node* co2 = root.firstNode()->nextNode()->firstNode();
  EXPECT_EQ(co2->property.unit, u"kg");
  EXPECT_EQ(co2->property.sampleValue, u"12.5");
  EXPECT_TRUE(root.firstNode()->isExpanded());

  // Rebuilding into the same root replaces the earlier tree rather than adding to it.
  build(gui::AddColumns, false);
  EXPECT_EQ(shape(), "Misc: Link | Properties: Carbonet/CO2  Element Specific/IfcEntity  Element Specific/Name");
}

// Changing the set lists only the Properties group, with one leaf for each set that holds the
// caller's name; without sets only the element-specific leaf is left.
TEST_F(Tree, ChangingTheSetListsOneLeafPerSetOfTheCallersName) {
  add(u"Carbonet", u"CO2");
  add(u" Element Specific", u"Name");
  add(u"Pset_Wall", u"Name");
  build(gui::ChangePropertySet, true, u"Name");
  EXPECT_EQ(shape(), "Properties:  Element Specific/Name Pset_Wall/Name");
  build(gui::ChangePropertySet, false, u"Name");
  EXPECT_EQ(shape(), "Properties:  Element Specific/Name");
}

// FireRating is not taken, so adding columns leaves only the link. Changing its set finds no leaf
// at all, and no empty group is kept either: the root has no child.
TEST_F(Tree, WithoutTakenPropertiesOnlyTheLinkIsLeft) {
  add(u"Pset_Wall", u"FireRating");
  build(gui::AddColumns, true);
  EXPECT_EQ(shape(), "Misc: Link");
  build(gui::ChangePropertySet, true, u"FireRating");
  EXPECT_EQ(shape(), "");
  EXPECT_FALSE(root.firstChild);
}

// Neither name contains "Carb", so without sets nothing matches, and the Misc group also goes
// because "Link" does not match. With sets both leaves match through their set.
TEST_F(Tree, TheFilterTestsTheSetOnlyWhenSetsAreUsed) {
  add(u"Carbonet", u"CO2");
  add(u"Carbonet", u"Water");
  matches = [](const ReportProperty& p, bool alsoSet) {
    return p.name.str().find(u"Carb") != std::u16string::npos ||
           (alsoSet && p.set.str().find(u"Carb") != std::u16string::npos);
  };
  build(gui::AddColumns, true);
  EXPECT_EQ(shape(), "Properties: Carbonet/CO2 Carbonet/Water");
  build(gui::AddColumns, false);
  EXPECT_EQ(shape(), "");
}

// Column 2 sorts by name and column 3 by set. Equal keys keep their earlier order: A/Name stays
// before B/Name even when the order is descending. The set sort keeps Layer 10 before Layer 2, the
// order the previous sort left. The Misc group stays first throughout.
TEST_F(Tree, SortingIsStableWithinEachGroup) {
  add(u"Carbonet", u"Layer 10");
  add(u"Carbonet", u"Layer 2");
  add(u"A", u"Name");
  add(u"B", u"Name");
  build(gui::AddColumns, true);
  gui::sortPropertyTree(root, 2, true);
  EXPECT_EQ(shape(), "Misc: Link | Properties: Carbonet/Layer 2 Carbonet/Layer 10 A/Name B/Name");
  gui::sortPropertyTree(root, 2, false);
  EXPECT_EQ(shape(), "Misc: Link | Properties: A/Name B/Name Carbonet/Layer 10 Carbonet/Layer 2");
  gui::sortPropertyTree(root, 3, true);
  EXPECT_EQ(shape(), "Misc: Link | Properties: A/Name B/Name Carbonet/Layer 10 Carbonet/Layer 2");
}

// The returned and stored states read 0 for nothing checked, 2 for some and 1 for all. One of two
// leaves checked gives the group 2. Both give the group 1, but the root still reports 2 while the
// link is unchecked. Checking the link makes every leaf checked, so the root reports 1.
TEST_F(Tree, GroupStatesFollowTheCheckedSet) {
  add(u"Carbonet", u"CO2");
  add(u"Carbonet", u"Water");
  build(gui::AddColumns, true);
  gui::Node* props = root.firstNode()->nextNode();
  std::set<ReportProperty> checked;
  EXPECT_EQ(gui::deriveCheckStates(root, checked), 0);
  checked.insert(props->firstNode()->property);
  EXPECT_EQ(gui::deriveCheckStates(root, checked), 2);
  EXPECT_EQ(props->checkState, 2);
  checked.insert(props->firstNode()->nextNode()->property);
  EXPECT_EQ(gui::deriveCheckStates(root, checked), 2);
  EXPECT_EQ(props->checkState, 1);
  EXPECT_EQ(root.firstNode()->checkState, 0);
  checked.insert(root.firstNode()->firstNode()->property);
  EXPECT_EQ(gui::deriveCheckStates(root, checked), 1);
}

// The dialog over a report definition whose available properties the test sets.
class Chooser : public FormsTest {
 protected:
  // The settings are read from, and written on destruction to, a file in the test's own folder.
  // Sort column 2 puts the names first in each list unless a test changes it.
  void SetUp() override {
    FormsTest::SetUp();
    // The settings file of the test's own folder: written when the settings end.
    settingsPath = String(dir.host("settings.xml").c_str());
    settings = Construct<Settings>(settingsPath);
    settings->propertyWindowSortColumn = 2;
  }
  // The form goes before the settings it was given; FreeAndNil leaves null behind, so a test that
  // already freed its form is harmless here.
  void TearDown() override {
    FreeAndNil(form);
    FreeAndNil(settings);
    FormsTest::TearDown();
  }
  void add(const char16_t* set, const char16_t* name, const char16_t* value = u"") {
    objects::Property p;
    p.set = set;
    p.name = name;
    p.value.text = value;
    available[objects::PropertyPair{set, name}] = p;
  }
  // The form is constructed first and the properties assigned after, so the explicit buildTree and
  // refreshGrid are what put them in the grid without a modal run.
  void open(gui::ChooserMode mode, const ReportProperty& caller = ReportProperty()) {
    form = Construct<gui::TformPropertyChoose>(&plugin, &report, settings, mode, caller);
    report.availableProperties = available;
    form->buildTree();
    form->refreshGrid();
  }
  // The text of a cell of the grid, by column id.
  GridCellData cell(int colId, int row) {
    // Column ids are mapped to their current numbers, since columns can be hidden or moved;
    // gridCellData then fills text, flags and check state as the painting would.
    GridCellData c;
    c.grid = form->grid;
    c.col = form->grid->get_col_nr(colId);
    c.row = row;
    form->gridCellData(form->grid, c);
    return c;
  }
  // Scans the rows below the header for a node with both this name and this set. Group rows have
  // an empty set, and a row hidden by the filter or by a collapsed group gives -1.
  int rowOf(const char16_t* set, const char16_t* name) {
    for (int r = 1; r < form->grid->RowCount; ++r) {
      auto* n = static_cast<gui::Node*>(form->grid->getNode(r));
      if (n && n->property.name == name && n->property.set == set) return r;
    }
    return -1;
  }
  // Sends the character to the grid's key handler, as if typed while the list has focus.
  void type(char16_t c) { form->gridKeyPress(c); }

  String settingsPath;
  objects::PropertyMap available;
  exporter::Exporter report;
  Settings* settings = nullptr;
  gui::TformPropertyChoose* form = nullptr;
};

// "co2*" reaches the filter through the grid and turns the filter panel yellow. The name cell then
// begins with the markup marker, escapes the model's '<', '>' and '&', and wraps only "co2" in sl
// tags. With highlighting off the raw name returns.
TEST_F(Chooser, HighlightsMatchesAndEscapesMarkupOfTheModel) {
  add(u"Carbonet", u"a<b>&co2");
  add(u"Carbonet", u"CO2 total");
  open(gui::AddColumns);
  for (char16_t c : std::u16string(u"co2*")) type(c);
  EXPECT_EQ(form->editFilter->Text, u"co2*");
  EXPECT_EQ(form->panelFilter->Color, static_cast<TColor>(0xB6F7FC)) << "the filter panel shows a filter is on";
  int r = rowOf(u"Carbonet", u"a<b>&co2");
  ASSERT_GT(r, 0);
  String name = cell(gui::TformPropertyChoose::colName, r).text;
  EXPECT_EQ(name, String(u"\u0163a&lt;b&gt;&amp;<sl>co2</sl>"));
  EXPECT_EQ(cell(gui::TformPropertyChoose::colName, rowOf(u"Carbonet", u"CO2 total")).text,
            String(u"\u0163<sl>CO2</sl> total"));
  // Highlighting off leaves the texts as they are.
  form->actionHighlightFilter->Execute();
  EXPECT_FALSE(settings->filterHighlightResults);
  EXPECT_EQ(cell(gui::TformPropertyChoose::colName, r).text, u"a<b>&co2");
  // Backspace removes the last character, Ctrl+Backspace empties the filter.
  type(VK_BACK);
  EXPECT_EQ(form->editFilter->Text, u"co2");
  // Character 127, which Ctrl+Backspace produces, empties the filter; a Backspace on an empty
  // filter leaves it empty.
  type(127);
  EXPECT_EQ(form->editFilter->Text, u"");
  type(VK_BACK);
  EXPECT_EQ(form->editFilter->Text, u"");
  // In the filter box Ctrl+Backspace empties it and its character 127 is swallowed.
  form->editFilter->Text = u"co";
  // Ctrl+Backspace in the box itself is handled on key down; the key press that follows has its
  // 127 zeroed so the box does not insert it.
  WORD back = VK_BACK;
  form->editFilter->OnKeyDown(form->editFilter, back, TShiftState() << ssCtrl);
  EXPECT_EQ(form->editFilter->Text, u"");
  char16_t del = 127;
  form->editFilter->OnKeyPress(form->editFilter, del);
  EXPECT_EQ(del, 0);
}

// The filter's buttons and the single-line toggle show their images with hints; a toggle is down
// while its option is on.
TEST_F(Chooser, FilterButtonsShowImagesAndToggleTheirOptions) {
  open(gui::AddColumns);
  MX_custom_button* buttons[] = {form->buttonClearFilter, form->buttonCaseSensitive, form->buttonWholeWords,
                                 form->buttonHighlightFilter, form->buttonSingleLine};
  // The five buttons take images 0 to 4 of the form's image list in this order, with no caption
  // and a non-empty hint.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(buttons[i]->ImageIndex, i);
    EXPECT_EQ(buttons[i]->ImageList.get(), form->images);
    EXPECT_FALSE(buttons[i]->ShowCaption);
    EXPECT_FALSE(buttons[i]->Hint.get().IsEmpty()) << i;
  }
  form->Show();
  const bool before = settings->filterCaseSensitive;
  // Each click flips the setting and the button's Down state follows it; the second click restores
  // both.
  vclsim::click(form->buttonCaseSensitive, 5, 5);
  EXPECT_NE(settings->filterCaseSensitive, before);
  EXPECT_EQ(form->buttonCaseSensitive->Down, settings->filterCaseSensitive);
  vclsim::click(form->buttonCaseSensitive, 5, 5);
  EXPECT_EQ(settings->filterCaseSensitive, before);
  EXPECT_EQ(form->buttonCaseSensitive->Down, before);
  form->editFilter->Text = u"co";
  vclsim::click(form->buttonClearFilter, 5, 5);
  EXPECT_TRUE(form->editFilter->Text.get().IsEmpty());
}

// In the dark theme the filter's label turns light on the dark panel, dark again on the yellow of
// a filter, and light once the filter is cleared.
TEST_F(Chooser, TheFilterLabelReadsOnThePanelInTheDarkTheme) {
  // Theme 2 is the dark one here. The design is created for this plugin and, at the end, deleted
  // only after the form is freed.
  sim().setTheme(2);
  vcl_mx::currentDesign = new vcl_mx::UpdateDesign(plugin.pluginId);
  add(u"Carbonet", u"CO2 total");
  open(gui::AddColumns);
  // 4.5 is the contrast ratio asked of the label's text against the panel's colour.
  auto reads = [&] { return vcl_mx::contrastRatio(form->labelFilter->Font->Color, form->panelFilter->Color) >= 4.5; };
  EXPECT_TRUE(reads()) << "dark panel";
  for (char16_t c : std::u16string(u"co2")) type(c);
  EXPECT_TRUE(reads()) << "filter on";
  type(127);
  EXPECT_TRUE(reads()) << "filter cleared";
  FreeAndNil(form);
  delete vcl_mx::currentDesign;
  vcl_mx::currentDesign = nullptr;
}

// Backspace in the grid takes the last character of the filter, also one beyond the basic
// plane (two code units), so the filter never holds half a character.
TEST_F(Chooser, BackspaceTakesACharacterBeyondTheBasicPlaneWhole) {
  // typing a std::u16string sends code units one by one, so each character beyond the basic plane
  // arrives as its two halves.
  add(u"Carbonet", u"\U0001F3E0 house");
  add(u"Carbonet", u"a\U0001D11E");
  open(gui::AddColumns);
  for (char16_t c : std::u16string(u"a\U0001D11E\U0001F3E0")) type(c);
  EXPECT_EQ(form->editFilter->Text, u"a\U0001D11E\U0001F3E0");
  // One Backspace removes both code units of the house, and the filter still shows the leaf ending
  // in the clef.
  type(VK_BACK);
  EXPECT_EQ(form->editFilter->Text, u"a\U0001D11E");
  EXPECT_GT(rowOf(u"Carbonet", u"a\U0001D11E"), 0);
  type(VK_BACK);
  EXPECT_EQ(form->editFilter->Text, u"a");
  type(VK_BACK);
  EXPECT_EQ(form->editFilter->Text, u"");
  // A lone half (typed so by a program) goes alone.
  form->editFilter->Text = u"x\xD83C";
  type(VK_BACK);
  EXPECT_EQ(form->editFilter->Text, u"x");
}

// Ctrl+Backspace pressed in the grid and the menu's "Clear filter" empty the filter.
TEST_F(Chooser, CtrlBackspaceInTheGridAndClearFilterEmptyTheFilter) {
  add(u"Carbonet", u"CO2 total");
  open(gui::AddColumns);
  form->Show();
  form->grid->SetFocus();
  // Messages are processed so that the focus has really moved to the grid before the keys are
  // typed through the message path.
  vclsim::processMessages();
  ASSERT_TRUE(form->grid->Focused());
  vclsim::typeText(u"co");
  EXPECT_EQ(form->editFilter->Text, u"co");
  // This time Ctrl+Backspace goes through the real key path rather than the key handler.
  vclsim::pressKey(VK_BACK, TShiftState() << ssCtrl);
  EXPECT_EQ(form->editFilter->Text, u"");
  form->editFilter->Text = u"co";
  EXPECT_TRUE(form->actionClearFilter->Execute());
  EXPECT_EQ(form->editFilter->Text, u"");
  form->Hide();
}

// Model texts holding markup characters: every match is tagged, every '<', '>' and '&' of the
// model (inside a match or not) is escaped, in the name and in the set column alike.
TEST_F(Chooser, SearchOverModelTextsWithMarkupCharacters) {
  // The search runs over the model's text and the escaping is applied after, so a model's literal
  // "&amp;" is escaped again. For "R&D&amp;" searched for "amp", the cell reads R&amp;D&amp;
  // followed by the tagged amp and the remaining ';'.
  const struct Case {
    const char16_t *set, *name, *search;
    const char16_t *nameCell, *setCell;
  } cases[] = {
      {u"Carbonet", u"a<b", u"<", u"\u0163a<sl>&lt;</sl>b", u"Carbonet"},
      {u"Carbonet", u"x>y&z", u"y&", u"\u0163x&gt;<sl>y&amp;</sl>z", u"Carbonet"},
      {u"Carbonet", u"R&D&amp;", u"amp", u"\u0163R&amp;D&amp;<sl>amp</sl>;", u"Carbonet"},
      {u"Carbonet", u"<b>bold</b>", u"bold", u"\u0163&lt;b&gt;<sl>bold</sl>&lt;/b&gt;", u"Carbonet"},
      {u"Carbonet", u"<<&&>>", u"&&", u"\u0163&lt;&lt;<sl>&amp;&amp;</sl>&gt;&gt;", u"Carbonet"},
      // Found by its set: the set is tagged, the name is left plain.
      {u"P<&>set", u"Name", u"<&>", u"Name", u"\u0163P<sl>&lt;&amp;&gt;</sl>set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << String(c.name).toUtf8() << " / " << String(c.search).toUtf8());
    // Emptied for each case, so the dialog lists only this case's property and Unrelated.
    available.clear();
    add(c.set, c.name);
    add(u"Carbonet", u"Unrelated");
    open(gui::AddColumns);
    form->setFilterText(c.search);
    const int r = rowOf(c.set, c.name);
    ASSERT_GT(r, 0);
    EXPECT_EQ(rowOf(u"Carbonet", u"Unrelated"), -1) << "filtered out";
    EXPECT_EQ(cell(gui::TformPropertyChoose::colName, r).text, String(c.nameCell));
    EXPECT_EQ(cell(gui::TformPropertyChoose::colSet, r).text, String(c.setCell));
    // Freed for each case so the next open builds a new form; TearDown then finds null.
    FreeAndNil(form);
  }
}

// The filter text is a backslash and an open parenthesis. No child is left below the root, the
// first grid row still answers for its cell, and OK stays disabled.
TEST_F(Chooser, AnInvalidFilterEmptiesTheTree) {
  add(u"Carbonet", u"CO2");
  open(gui::AddColumns);
  form->editFilter->Text = u"\\(";
  EXPECT_FALSE(form->root.firstChild);
  GridCellData c = cell(gui::TformPropertyChoose::colName, 1);
  EXPECT_EQ(c.cellType, 8);
  EXPECT_FALSE(form->buttonOk->Enabled);
}

// With nothing left to list, the grid's one row shows the message, centred across the row.
TEST_F(Chooser, WithNothingToListTheMessageIsPaintedAcrossTheRow) {
  // Only the first data row is scanned, one pixel inside its top and bottom. Pixels whose red,
  // green and blue are all below 0x60 are taken as the message's text. Its middle must lie within
  // 4 pixels of half the row's width: text from 250 to 348 in a row 600 wide has its middle at
  // 299, 1 from 300.
  add(u"Carbonet", u"CO2");
  open(gui::AddColumns);
  form->Show();
  vclsim::processMessages();
  form->editFilter->Text = u"\\(";
  vclsim::processMessages();
  TBitmap picture;
  vclsim::paintToBitmap(form->grid, &picture);
  TRect first = form->grid->CellRect(0, 1);
  int left = INT_MAX, right = -1;
  for (int y = first.Top + 1; y < first.Bottom - 1; ++y)
    for (int x = 0; x < form->grid->ClientWidth; ++x) {
      TColor c = picture.Canvas->Pixels[x][y];
      // TColor holds red in its lowest byte, then green, then blue.
      if ((c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  ASSERT_GE(right, 0) << "the message is drawn";
  int rowWidth = form->grid->get_some_cols_width(0, form->grid->ColCount - 1);
  EXPECT_LE(std::abs((left + right) / 2 - rowWidth / 2), 4) << left << " to " << right << " in " << rowWidth;
}

// The grid shows every group and leaf once, in tree order, and nothing after the last leaf.
TEST_F(Chooser, EveryNodeIsOneRowInTreeOrder) {
  add(u"Carbonet", u"CO2");
  add(u"Carbonet", u"Water");
  add(u"Pset_Wall", u"Name");
  // Rows lists the node names from the first data row down; groups show their text keys.
  // rowsWithTheFirstGroupCollapsed is what remains once the first group closes: Misc loses the
  // link (6 to 5), and the lone Properties group loses its leaf (2 to 1).
  const struct Case {
    gui::ChooserMode mode;
    const char16_t* caller;
    std::vector<std::u16string> rows;
    int rowsWithTheFirstGroupCollapsed;
  } cases[] = {
      {gui::AddColumns, u"", {u"text.Misc", u"text.ObjectLink", u"text.Properties", u"CO2", u"Name", u"Water"}, 5},
      {gui::ChangePropertySet, u"Name", {u"text.Properties", u"Name"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode == gui::AddColumns ? "adding columns" : "changing the set");
    ReportProperty caller;
    caller.name = c.caller;
    open(c.mode, caller);
    std::vector<std::u16string> rows;
    for (int r = form->grid->FixedRows; r < form->grid->RowCount; ++r) {
      auto* n = static_cast<gui::Node*>(form->grid->getNode(r));
      rows.push_back(n ? n->property.name.str() : u"(no node)");
    }
    EXPECT_EQ(rows, c.rows);
    // Collapsing the first group hides its leaves only; the later groups still show once.
    form->root.firstNode()->setExpanded(false);
    // Redrawn so the grid recounts its rows after the node collapses.
    form->grid->ForceRedraw();
    EXPECT_EQ(form->grid->RowCount, form->grid->FixedRows + c.rowsWithTheFirstGroupCollapsed);
    FreeAndNil(form);
  }
}

// Row 2 is the link, a leaf, so OK is enabled; row 1 is the Misc group, so OK is disabled and
// accept leaves the dialog open. A checked leaf enables OK even on a group row. collectChosen
// replaces the list's earlier default entry instead of appending to it.
TEST_F(Chooser, OkNeedsALeafOrACheckedProperty) {
  add(u"Carbonet", u"CO2");
  add(u"Carbonet", u"Water");
  open(gui::AddColumns);
  form->grid->Row = 2;  // the link entry
  EXPECT_TRUE(form->buttonOk->Enabled) << "follows the current row";
  form->grid->Row = 1;  // the Misc group
  EXPECT_FALSE(form->canAccept());
  EXPECT_FALSE(form->buttonOk->Enabled);
  form->accept();
  EXPECT_EQ(form->ModalResult, mrNone);
  form->clickCheck(rowOf(u"Carbonet", u"Water"));
  EXPECT_TRUE(form->buttonOk->Enabled);
  std::vector<ReportProperty> list{ReportProperty()};
  form->collectChosen(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, u"Water");
}

// Checking the group checks its leaves (1) while the header shows some (2), because the link is
// unchecked. Sorting by set keeps these states. The header then checks everything and unchecks
// everything. A checked leaf hidden by the filter is not returned: only Water comes back.
TEST_F(Chooser, ChecksOfGroupsAndTheHeaderSurviveSortingAndHiddenChecksAreNotReturned) {
  add(u"Carbonet", u"CO2");
  add(u"Carbonet", u"Water");
  open(gui::AddColumns);
  int group = rowOf(u"", u"text.Properties");
  ASSERT_GT(group, 0);
  form->clickCheck(group);
  EXPECT_EQ(cell(gui::TformPropertyChoose::colCheck, group).checkState, 1);
  EXPECT_EQ(form->headerCheckState, 2);
  form->clickHead(gui::TformPropertyChoose::colSet);
  group = rowOf(u"", u"text.Properties");
  EXPECT_EQ(cell(gui::TformPropertyChoose::colCheck, group).checkState, 1);
  EXPECT_EQ(cell(gui::TformPropertyChoose::colCheck, rowOf(u"Carbonet", u"CO2")).checkState, 1);
  // The header checks everything, and again unchecks everything.
  form->clickCheck(0);
  EXPECT_EQ(form->headerCheckState, 1);
  form->clickCheck(0);
  EXPECT_EQ(form->headerCheckState, 0);
  EXPECT_TRUE(form->checked.empty());
  // Check CO2, hide it by the filter, check Water: only Water comes back.
  form->clickCheck(rowOf(u"Carbonet", u"CO2"));
  form->editFilter->Text = u"Wat";
  form->clickCheck(rowOf(u"Carbonet", u"Water"));
  std::vector<ReportProperty> list;
  form->collectChosen(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, u"Water");
}

// A click in the middle of the check cell and Space on that cell both toggle the leaf. The
// header's box checks both leaves of the tree, the link and CO2, and shows all (1).
TEST_F(Chooser, ClickingOrSpacingACheckCellTogglesTheLeaf) {
  add(u"Carbonet", u"CO2");
  open(gui::AddColumns);
  form->Show();
  int r = rowOf(u"Carbonet", u"CO2");
  TRect rc = form->grid->CellRect(form->grid->get_col_nr(gui::TformPropertyChoose::colCheck), r);
  vclsim::click(form->grid, (rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);
  EXPECT_EQ(form->checked.size(), 1u);
  EXPECT_TRUE(form->buttonOk->Enabled);
  form->grid->Row = r;
  form->grid->Col = form->grid->get_col_nr(gui::TformPropertyChoose::colCheck);
  form->focusControl(form->grid);
  vclsim::pressKey(VK_SPACE);
  EXPECT_TRUE(form->checked.empty());
  // The header's box stands for the whole tree: the link and CO2.
  TRect head = form->grid->CellRect(form->grid->get_col_nr(gui::TformPropertyChoose::colCheck), 0);
  vclsim::click(form->grid, (head.Left + head.Right) / 2, (head.Top + head.Bottom) / 2);
  EXPECT_EQ(form->checked.size(), 2u);
  EXPECT_EQ(form->headerCheckState, 1);
  EXPECT_EQ(cell(gui::TformPropertyChoose::colCheck, 0).checkState, 1);
}

// The keyboard alone: Tab from the filter reaches the list under it, on the names, so that a
// blank typed there goes to the filter; in the Check column Space ticks and unticks the row
// without typing a blank; OK then gives the ticked property once.
TEST_F(Chooser, TabFromTheFilterReachesTheListOnTheNamesAndSpaceTicksInTheCheckColumn) {
  // Tab leaves the filter for the grid on the Name column; Space in the Check column then ticks
  // and unticks without adding a blank to the filter.
  add(u"Carbonet", u"CO2");
  open(gui::AddColumns);
  form->Show();
  form->focusControl(form->editFilter);
  ASSERT_EQ(Screen->ActiveControl.get(), form->editFilter);
  vclsim::pressKey(VK_TAB);
  EXPECT_EQ(Screen->ActiveControl.get(), form->grid) << "Tab goes from the filter to the list";
  EXPECT_EQ(form->grid->get_col_id(form->grid->Col), gui::TformPropertyChoose::colName);
  form->grid->Row = rowOf(u"Carbonet", u"CO2");
  form->grid->Col = form->grid->get_col_nr(gui::TformPropertyChoose::colCheck);
  vclsim::pressKey(VK_SPACE);
  EXPECT_EQ(form->editFilter->Text, u"");
  EXPECT_EQ(form->checked.size(), 1u) << "Space ticks the row";
  std::vector<ReportProperty> chosen;
  form->collectChosen(chosen);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].name, u"CO2");
  vclsim::pressKey(VK_SPACE);
  EXPECT_TRUE(form->checked.empty()) << "a second Space unticks it";
  EXPECT_EQ(form->editFilter->Text, u"");
}

// Both modes open the list on the names: what a user types there, blanks too, reaches the filter.
// The character that opened the chooser starts the filter, but a blank does not.
TEST_F(Chooser, TheListOpensOnTheNamesAndABlankStartsNoFilter) {
  // First is the character that opened the chooser, 0 for none. Each case must land in the grid on
  // the names; a letter starts the filter and a blank does not, in both modes.
  add(u"Carbonet", u"CO2 Total");
  struct Case {
    gui::ChooserMode mode;
    WCHAR first;
    const char16_t* filter;
  } cases[] = {
      {gui::AddColumns, 0, u""},
      {gui::AddColumns, u' ', u""},
      {gui::AddColumns, u'c', u"c"},
      {gui::ChangePropertySet, u' ', u""},
      {gui::ChangePropertySet, u'C', u"C"},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << k++);
    int colId = -1;
    bool focused = false;
    String filter;
    // The handler runs while the dialog is shown modally; it records where the focus stands and
    // what the filter holds, then cancels so the call returns.
    vclsim::setModalHandler<gui::TformPropertyChoose>([&](gui::TformPropertyChoose* d) {
      colId = d->grid->get_col_id(d->grid->Col);
      focused = Screen->ActiveControl.get() == d->grid;
      filter = d->editFilter->Text;
      d->ModalResult = mrCancel;
    });
    ReportProperty caller = prop(exporter::PropertyValue, u"CO2 Total", u"Carbonet");
    std::vector<ReportProperty> list;
    if (c.mode == gui::AddColumns)
      gui::TformPropertyChoose::chooseProperties(&plugin, &report, settings, list, caller, c.first);
    else
      gui::TformPropertyChoose::chooseProperty(&plugin, &report, settings, caller, c.first);
    EXPECT_TRUE(focused);
    EXPECT_EQ(colId, gui::TformPropertyChoose::colName);
    EXPECT_EQ(filter, c.filter);
  }
}

// The keys of the list, each pressed on the row of CO2 Total with a filter already typed: a
// blank in the Check column is left to the grid, which ticks the row; any other character, the
// blank included, is appended to the filter, but no filter starts with a blank; Backspace takes
// the last character, Ctrl+Backspace the whole filter; Enter closes with OK.
TEST_F(Chooser, TheKeysOfTheListGoToTheFilterOrToTheCheckColumn) {
  using Chooser = gui::TformPropertyChoose;
  add(u"Carbonet", u"CO2 Total");
  add(u"Carbonet", u"CO2 Reference");
  // Each case starts on the CO2 Total row in the given column with the given filter, then types
  // one character or presses one key, optionally with Ctrl. After is the expected filter, ticked
  // whether CO2 Total is checked and ok whether the dialog closed with OK. A blank ticks only in
  // the Check column, and only the blank; 't' there is appended.
  struct Case {
    gui::ChooserMode mode;
    int colId;
    const char16_t* filter;
    char16_t typed;  // a character typed, else the key below
    WORD key;
    bool ctrl;
    const char16_t* after;
    bool ticked, ok;
  } cases[] = {
      {gui::AddColumns, Chooser::colName, u"co2", u' ', 0, false, u"co2 ", false, false},
      {gui::AddColumns, Chooser::colName, u"co2 ", u't', 0, false, u"co2 t", false, false},
      {gui::AddColumns, Chooser::colName, u"", u' ', 0, false, u"", false, false},
      {gui::AddColumns, Chooser::colName, u"co2", u'.', 0, false, u"co2.", false, false},
      {gui::AddColumns, Chooser::colSet, u"co2", u' ', 0, false, u"co2 ", false, false},
      {gui::AddColumns, Chooser::colValue, u"co2", u' ', 0, false, u"co2 ", false, false},
      {gui::AddColumns, Chooser::colUnit, u"co2", u' ', 0, false, u"co2 ", false, false},
      {gui::AddColumns, Chooser::colCheck, u"co2", u' ', 0, false, u"co2", true, false},
      {gui::AddColumns, Chooser::colCheck, u"", u' ', 0, false, u"", true, false},
      {gui::AddColumns, Chooser::colCheck, u"co2 ", u't', 0, false, u"co2 t", false, false},
      {gui::AddColumns, Chooser::colName, u"co2 ", 0, VK_BACK, false, u"co2", false, false},
      {gui::AddColumns, Chooser::colName, u"", 0, VK_BACK, false, u"", false, false},
      {gui::AddColumns, Chooser::colCheck, u"co2 t", 0, VK_BACK, true, u"", false, false},
      {gui::AddColumns, Chooser::colName, u"co2 t", 0, VK_RETURN, false, u"co2 t", false, true},
      {gui::AddColumns, Chooser::colCheck, u"co2 t", 0, VK_RETURN, false, u"co2 t", false, true},
      {gui::ChangePropertySet, Chooser::colName, u"co2", u' ', 0, false, u"co2 ", false, false},
      {gui::ChangePropertySet, Chooser::colValue, u"co2 ", u't', 0, false, u"co2 t", false, false},
      {gui::ChangePropertySet, Chooser::colName, u"", u' ', 0, false, u"", false, false},
      {gui::ChangePropertySet, Chooser::colName, u"", u'x', 0, false, u"x", false, false},
      {gui::ChangePropertySet, Chooser::colName, u"co2 t", 0, VK_RETURN, false, u"co2 t", false, true},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << k++);
    // Changing the set needs a caller naming CO2 Total in Carbonet, or that row would not be
    // listed.
    open(c.mode, c.mode == gui::ChangePropertySet ? prop(exporter::PropertyValue, u"CO2 Total", u"Carbonet")
                                                  : ReportProperty());
    form->Show();
    form->editFilter->Text = c.filter;
    form->grid->Row = rowOf(u"Carbonet", u"CO2 Total");
    form->grid->Col = form->grid->get_col_nr(c.colId);
    form->focusControl(form->grid);
    // A typed character goes through the text path, a key through the key path, with Ctrl where
    // the case asks for it.
    if (c.typed)
      vclsim::typeText(String(std::u16string(1, c.typed)));
    else
      vclsim::pressKey(c.key, c.ctrl ? TShiftState{ssCtrl} : TShiftState());
    EXPECT_EQ(form->editFilter->Text, c.after);
    EXPECT_EQ(form->checked.size(), c.ticked ? 1u : 0u);
    EXPECT_EQ(form->ModalResult == mrOk, c.ok);
    if (c.ticked) {
      EXPECT_EQ(form->checked.begin()->name, u"CO2 Total");
    }
    FreeAndNil(form);
  }
}

// What the list marks is what OK takes, whatever marks rows: the grid keeps no row checks of its
// own, so Shift with the arrows only moves, Ctrl+A ticks the rows shown in the Check column (and
// nothing where there is none), and a click on the indicator column marks nothing. Add
// columns lists Carbonet's A to D, changing the set lists Name under the sets A to D; each case
// starts on B.
TEST_F(Chooser, OnlyTheCheckColumnAndTheCurrentRowChooseWhatOkTakes) {
  // Every case starts on B. When nothing is ticked, OK takes the current row, so moving with Shift
  // takes D or A. Ctrl+A ticks the link and A to D when adding columns, and nothing when changing
  // the set, where B stays current. A click on the indicator column leaves B current.
  enum Action { ShiftDownTwice, ShiftUp, CtrlA, IndicatorClickOnD };
  struct Case {
    gui::ChooserMode mode;
    Action action;
    std::vector<String> taken;  // names, or in the set mode the set
  } cases[] = {
      {gui::AddColumns, ShiftDownTwice, {u"D"}},
      {gui::AddColumns, ShiftUp, {u"A"}},
      {gui::AddColumns, CtrlA, {u"text.ObjectLink", u"A", u"B", u"C", u"D"}},
      {gui::AddColumns, IndicatorClickOnD, {u"B"}},
      {gui::ChangePropertySet, ShiftDownTwice, {u"D"}},
      {gui::ChangePropertySet, ShiftUp, {u"A"}},
      {gui::ChangePropertySet, CtrlA, {u"B"}},
      {gui::ChangePropertySet, IndicatorClickOnD, {u"B"}},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << k++);
    const bool sets = c.mode == gui::ChangePropertySet;
    available.clear();
    // Changing the set needs the sets A to D each holding Name; adding columns needs Carbonet
    // holding A to D.
    for (const char16_t* x : {u"A", u"B", u"C", u"D"}) sets ? add(x, u"Name") : add(u"Carbonet", x);
    auto row = [&](const char16_t* x) { return sets ? rowOf(x, u"Name") : rowOf(u"Carbonet", x); };
    open(c.mode, sets ? prop(exporter::PropertyValue, u"Name", u"B") : ReportProperty());
    form->Show();
    ASSERT_GT(row(u"B"), 0);
    form->grid->Row = row(u"B");
    form->focusControl(form->grid);
    switch (c.action) {
      case ShiftDownTwice:
        vclsim::pressKey(VK_DOWN, TShiftState{ssShift});
        vclsim::pressKey(VK_DOWN, TShiftState{ssShift});
        break;
      case ShiftUp: vclsim::pressKey(VK_UP, TShiftState{ssShift}); break;
      case CtrlA: vclsim::pressKey('A', TShiftState{ssCtrl}); break;
      case IndicatorClickOnD: {
        const TRect r = form->grid->CellRect(0, row(u"D"));
        vclsim::click(form->grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
        break;
      }
    }
    // The grid's own multi-row selection must stay empty whatever the action, since only the
    // form's checked set decides.
    EXPECT_EQ(form->grid->CheckCount(), 0) << "the grid marks no rows of its own";
    for (int r = 0; r < form->grid->RowCount; ++r) EXPECT_FALSE(form->grid->getChecks(r)) << "row " << r;
    EXPECT_EQ(form->editFilter->Text, u"");
    std::vector<String> taken;
    // Changing the set takes one property, the current row's, so its set is compared; adding
    // columns compares the collected names.
    if (sets) {
      taken.push_back(form->currentProperty().set);
    } else {
      std::vector<ReportProperty> list;
      form->collectChosen(list);
      for (const ReportProperty& p : list) taken.push_back(p.name);
    }
    EXPECT_EQ(taken, c.taken);
    FreeAndNil(form);
  }
}

// Each road that copies the current cell copies it as it reads, without the highlight's markup;
// Ctrl+Alt is AltGr, whose letter is typed into the filter and copies nothing.
TEST_F(Chooser, CopiesOfACellReadAsItAndAnAltGrLetterIsTyped) {
  add(u"Carbonet", u"CO2 Total");
  settings->filterHighlightResults = true;
  open(gui::AddColumns);
  form->Show();
  form->editFilter->Text = u"co2";
  form->grid->Row = rowOf(u"Carbonet", u"CO2 Total");
  form->grid->Col = form->grid->get_col_nr(gui::TformPropertyChoose::colName);
  form->focusControl(form->grid);
  // VCL strings count from 1, so [1] is the first character, which must be the markup marker while
  // the filter highlights.
  ASSERT_EQ(form->grid->GetCellText(form->grid->Col, form->grid->Row)[1], kMarkedUpText) << "highlighted";
  // Each road names a way to copy, what the clipboard must hold afterwards and what the filter
  // must read. The copies hold the name without the highlight's markup. The AltGr road sends
  // Ctrl+Alt+C with the character it types, ć, which only extends the filter and leaves the
  // clipboard as it was.
  const struct Road {
    const char* what;
    std::function<void()> copy;
    const char16_t* board;
    const char16_t* filter;
  } roads[] = {
      {"Ctrl+C", [] { vclsim::pressKey('C', TShiftState{ssCtrl}); }, u"CO2 Total", u"co2"},
      {"the grid's copy", [&] { form->grid->CopyActiveCellToClipboard(); }, u"CO2 Total", u"co2"},
      {"AltGr+C typing c with an acute",
       [&] {
         vclsim::keyDown('C', TShiftState{ssCtrl, ssAlt});
         PostMessageW(form->grid->Handle, WM_CHAR, u'\u0107', 1);  // as a Polish keyboard gives it
         vclsim::processMessages();
         vclsim::keyUp('C', TShiftState{ssCtrl, ssAlt});
       },
       u"before", u"co2\u0107"},
  };
  for (const Road& r : roads) {
    SCOPED_TRACE(r.what);
    form->editFilter->Text = u"co2";
    // The clipboard is reset for each road so that a road which copies nothing leaves "before"
    // behind.
    Clipboard()->AsText = u"before";
    r.copy();
    EXPECT_EQ(Clipboard()->AsText.get(), r.board);
    EXPECT_EQ(form->editFilter->Text, r.filter);
  }
}

// The list's Ctrl+V pastes what the filter box's Ctrl+V pastes, a tab included, after the
// filter; the box then shows the end, where the caret stands.
TEST_F(Chooser, TheListAndTheFilterBoxPasteAlike) {
  add(u"Carbonet", u"CO2 Total");
  open(gui::AddColumns);
  form->Show();
  // Boards hold a tab, a line break pair, a control character and a character beyond the basic
  // plane. Each is pasted once from the list and once into the box with the caret after "a", and
  // both must give the same filter.
  for (const char16_t* board : {u"Supp\tlier", u"one\r\ntwo", u"x\u0001y", u"\U0001F600"}) {
    Clipboard()->AsText = board;
    form->editFilter->Text = u"a";
    form->focusControl(form->grid);
    vclsim::pressKey('V', TShiftState{ssCtrl});
    const String fromList = form->editFilter->Text;
    EXPECT_EQ(form->editFilter->SelStart, fromList.Length()) << "the caret after the text";
    form->editFilter->Text = u"a";
    form->focusControl(form->editFilter);
    form->editFilter->SelStart = 1;
    vclsim::pressKey('V', TShiftState{ssCtrl});
    EXPECT_EQ(fromList, form->editFilter->Text);
  }
  EXPECT_EQ(form->editFilter->Text, u"a\U0001F600");
}

// A right click on a row opens the menu of the filter and single-line actions, and the chosen
// one runs.
TEST_F(Chooser, ARightClickOnARowOpensTheActionsMenu) {
  add(u"Carbonet", u"CO2");
  open(gui::AddColumns);
  form->Show();
  const bool highlight = settings->filterHighlightResults;
  TRect rc = form->grid->CellRect(form->grid->get_col_nr(gui::TformPropertyChoose::colName),
                                  rowOf(u"Carbonet", u"CO2"));
  // Prepares the answer to the next popup menu: pick the item whose caption is the highlight
  // action's. The menu must list the five actions' captions in this order, one per line.
  winsim::pushAnswer("TPopupMenu", winsim::Answer{0, form->actionHighlightFilter->Caption.get().str()});
  vclsim::click(form->grid, rc.Left + 5, (rc.Top + rc.Bottom) / 2, mbRight);
  auto menus = shown("TPopupMenu");
  ASSERT_EQ(menus.size(), 1u);
  std::u16string listing;
  for (TAction* a : {form->actionClearFilter, form->actionCaseSensitive, form->actionWholeWords,
                     form->actionHighlightFilter, form->actionSingleLine})
    listing += (listing.empty() ? u"" : u"\n") + a->Caption.get().str();
  EXPECT_EQ(menus[0].text, listing);
  EXPECT_NE(settings->filterHighlightResults, highlight) << "the chosen action ran";
}

// With the names already the sort column, a click on Name reverses the order; a click on Value
// changes nothing; a click on Set makes 3 the sort column and keeps the descending order.
TEST_F(Chooser, HeaderClicksSortByNameOrSetOnly) {
  settings->propertyWindowSortColumn = 2;
  settings->propertyWindowSortAscending = true;
  open(gui::AddColumns);
  form->clickHead(gui::TformPropertyChoose::colName);
  EXPECT_FALSE(settings->propertyWindowSortAscending);
  form->clickHead(gui::TformPropertyChoose::colValue);
  EXPECT_EQ(settings->propertyWindowSortColumn, 2);
  EXPECT_FALSE(settings->propertyWindowSortAscending);
  form->clickHead(gui::TformPropertyChoose::colSet);
  EXPECT_EQ(settings->propertyWindowSortColumn, 3);
  EXPECT_FALSE(settings->propertyWindowSortAscending);
}

// The header's sort mark stands on the column the list is sorted by: the names for 2, the sets
// for any other number (the setting starts at 1, which is the Check column's number), and a
// click on that header reverses the order.
TEST_F(Chooser, TheSortMarkStandsOnTheColumnTheListIsSortedBy) {
  using Chooser = gui::TformPropertyChoose;
  // Setting 1 or 3 marks the set column, 2 the names. Only when adding columns is the marked
  // header clicked: sorted by name Zeta then passes Name, and sorted by set Carbonet passes A, so
  // the A/Name row moves down.
  add(u"A", u"Name");
  add(u"Carbonet", u"Zeta");
  const struct Case {
    gui::ChooserMode mode;
    int setting, marked;
  } cases[] = {
      {gui::AddColumns, 1, Chooser::colSet},          {gui::AddColumns, 2, Chooser::colName},
      {gui::AddColumns, 3, Chooser::colSet},          {gui::ChangePropertySet, 1, Chooser::colSet},
      {gui::ChangePropertySet, 2, Chooser::colName},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << k++);
    settings->propertyWindowSortColumn = c.setting;
    settings->propertyWindowSortAscending = true;
    open(c.mode, c.mode == gui::ChangePropertySet ? prop(exporter::PropertyValue, u"Name", u"A") : ReportProperty());
    EXPECT_EQ(form->grid->getSortColNumber(), form->grid->get_col_nr(c.marked));
    EXPECT_EQ(form->grid->getSortColType(), sctUp);
    if (c.mode == gui::AddColumns) {
      const int first = rowOf(u"A", u"Name");
      ASSERT_GT(first, 0);
      form->clickHead(c.marked);
      EXPECT_FALSE(settings->propertyWindowSortAscending) << "a click on the marked header reverses the order";
      EXPECT_EQ(form->grid->getSortColNumber(), form->grid->get_col_nr(c.marked));
      EXPECT_EQ(form->grid->getSortColType(), sctDown);
      EXPECT_GT(rowOf(u"A", u"Name"), first);
    }
    FreeAndNil(form);
  }
}

// The property in the current row stays current as the user types and takes back characters,
// also through a filter that shows no row, wherever the filter shows it again.
TEST_F(Chooser, TheCurrentPropertyStaysCurrentWhileTheFilterChanges) {
  // "n" matches Length and Name but not Area or Width, so Length stays current. "n " matches
  // nothing: no current node and OK disabled. Taking the blank back shows Length current again,
  // and "ng" leaves only Length.
  for (const char16_t* name : {u"Area", u"Length", u"Name", u"Width"}) add(u"Carbonet", name);
  open(gui::AddColumns);
  form->grid->Row = rowOf(u"Carbonet", u"Length");
  ASSERT_EQ(form->currentProperty().name, u"Length");
  const struct Step {
    char16_t key;
    const char16_t* filter;
    const char16_t* current;  // nullptr: no row shows
  } steps[] = {
      {u'n', u"n", u"Length"},   {u' ', u"n ", nullptr},  {VK_BACK, u"n", u"Length"},
      {u'g', u"ng", u"Length"},  {VK_BACK, u"n", u"Length"}, {VK_BACK, u"", u"Length"},
  };
  for (const Step& step : steps) {
    // The key is copied out of the const step because the key handler is given a variable it may
    // change.
    char16_t key = step.key;
    form->gridKeyPress(key);
    SCOPED_TRACE(String(step.filter).toUtf8());
    ASSERT_EQ(form->editFilter->Text, step.filter);
    if (!step.current) {
      EXPECT_EQ(form->currentNode(), nullptr);
      EXPECT_FALSE(form->buttonOk->Enabled);
    } else {
      EXPECT_EQ(form->currentProperty().name, step.current);
      EXPECT_TRUE(form->buttonOk->Enabled);
    }
  }
}

// Cancel returns false and leaves the caller's list as it was. Opened with 'x', the filter starts
// as "x"; the handler takes it back, moves to the link and presses Enter, so the call returns true
// and the list holds the link alone.
TEST_F(Chooser, CancelLeavesTheListAndOkReturnsTheCurrentLeaf) {
  vclsim::setModalHandler<gui::TformPropertyChoose>([](gui::TformPropertyChoose* d) { d->ModalResult = mrCancel; });
  std::vector<ReportProperty> list{ReportProperty()};
  list[0].name = u"kept";
  EXPECT_FALSE(gui::TformPropertyChoose::chooseProperties(&plugin, &report, settings, list, ReportProperty(), 0));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, u"kept");

  vclsim::setModalHandler<gui::TformPropertyChoose>([](gui::TformPropertyChoose* d) {
    EXPECT_EQ(d->Caption, u"text.AddColumns");
    EXPECT_EQ(d->editFilter->Text, u"x");
    char16_t back = VK_BACK;
    d->gridKeyPress(back);
    // The link entry is the only leaf of the sample's tree that is always there.
    d->grid->Row = 2;
    char16_t enter = VK_RETURN;
    d->gridKeyPress(enter);
  });
  EXPECT_TRUE(gui::TformPropertyChoose::chooseProperties(&plugin, &report, settings, list, ReportProperty(), u'x'));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].kind, exporter::Link);
}

// The caption names the caller, the grid shows no button and menu, and the form is 670 wide with a
// minimum height of 400. The caller's row becomes current and bold and enables OK. Once sets are
// turned off in the settings, the current property reports an empty set.
TEST_F(Chooser, ChangingTheSetShowsTheCallersRowBoldAndCurrent) {
  add(u" Element Specific", u"Name", u"W1");
  add(u"Pset_Wall", u"Name", u"W2");
  ReportProperty caller;
  caller.name = u"Name";
  caller.set = u"Pset_Wall";
  open(gui::ChangePropertySet, caller);
  EXPECT_EQ(form->Caption, u"text.ChangePropertySet: Name");
  EXPECT_FALSE(form->grid->getShowButtonAndMenu());
  EXPECT_EQ(form->ClientWidth, 670);
  EXPECT_EQ(form->Constraints->MinHeight, 400);
  form->selectCallersProperty();
  int r = rowOf(u"Pset_Wall", u"Name");
  EXPECT_EQ(form->grid->Row, r);
  EXPECT_TRUE(cell(gui::TformPropertyChoose::colName, r).hasFlag(gcfBold));
  EXPECT_FALSE(cell(gui::TformPropertyChoose::colName, rowOf(u" Element Specific", u"Name")).hasFlag(gcfBold));
  EXPECT_TRUE(form->buttonOk->Enabled);
  EXPECT_EQ(form->currentProperty().sampleValue, u"W2");
  settings->usePropertySets = false;
  EXPECT_EQ(form->currentProperty().set, u"");
}

// Unchecking the option writes the setting and rebuilds the tree: one leaf is left per name and
// the set column is hidden. A leaf chosen then comes back without its set.
TEST_F(Chooser, TheSetOptionRebuildsWithOneLeafPerNameAndHidesTheSetColumn) {
  add(u"Carbonet", u"Name");
  add(u"Pset_Wall", u"Name");
  open(gui::AddColumns);
  EXPECT_GT(rowOf(u"Pset_Wall", u"Name"), 0);
  form->checkUsePropertySets->Checked = false;
  EXPECT_FALSE(settings->usePropertySets);
  EXPECT_EQ(rowOf(u"Pset_Wall", u"Name"), -1);
  EXPECT_GT(rowOf(u"Carbonet", u"Name"), 0);
  EXPECT_TRUE(form->grid->getColHidden(gui::TformPropertyChoose::colSet));
  // The set of the chosen leaf is dropped.
  form->clickCheck(rowOf(u"Carbonet", u"Name"));
  std::vector<ReportProperty> list;
  form->collectChosen(list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].set, u"");
}

// A double click or Enter on a group row, and a double click in a leaf's Check column, leave the
// dialog open; a double click on a leaf's name closes it with OK.
TEST_F(Chooser, GroupRowsAndCheckCellsDoNotCloseOnDoubleClickOrEnter) {
  add(u"Carbonet", u"CO2");
  open(gui::AddColumns);
  form->grid->Row = rowOf(u"", u"text.Properties");
  form->grid->Col = form->grid->get_col_nr(gui::TformPropertyChoose::colName);
  form->grid->OnDblClick(form->grid);
  char16_t enter = VK_RETURN;
  form->gridKeyPress(enter);
  EXPECT_EQ(form->ModalResult, mrNone);
  form->grid->Row = rowOf(u"Carbonet", u"CO2");
  form->grid->Col = form->grid->get_col_nr(gui::TformPropertyChoose::colCheck);
  form->grid->OnDblClick(form->grid);
  EXPECT_EQ(form->ModalResult, mrNone);
  form->grid->Col = form->grid->get_col_nr(gui::TformPropertyChoose::colName);
  form->grid->OnDblClick(form->grid);
  EXPECT_EQ(form->ModalResult, mrOk);
}

// The report already has a link column and a CO2 column, so the link's name cell and CO2's value
// cell are highlighted, and the link's name is editable. Filtering by "CO2" drops the link and
// with it the Misc group, leaving Properties in row 1.
TEST_F(Chooser, TheLinkEntryIsFilteredByItsNameAndReportColumnsAreHighlighted) {
  add(u"Carbonet", u"CO2");
  report.columns.add().type = exporter::Link;
  exporter::Column& co2 = report.columns.add();
  co2.name = u"CO2";
  co2.set = u"Carbonet";
  open(gui::AddColumns);
  int link = rowOf(u"", u"text.ObjectLink");
  ASSERT_GT(link, 0);
  EXPECT_TRUE(cell(gui::TformPropertyChoose::colName, link).hasFlag(gcfHighlighted));
  EXPECT_TRUE(cell(gui::TformPropertyChoose::colValue, rowOf(u"Carbonet", u"CO2")).hasFlag(gcfHighlighted));
  EXPECT_TRUE(cell(gui::TformPropertyChoose::colName, link).hasFlag(gcfEditable));
  form->editFilter->Text = u"CO2";
  EXPECT_EQ(rowOf(u"", u"text.ObjectLink"), -1);
  EXPECT_EQ(rowOf(u"", u"text.Misc"), -1);
  EXPECT_EQ(rowOf(u"", u"text.Properties"), 1);
}

// chooseProperty builds its own form, so the handler gives it the properties and builds the tree
// itself. From the caller's element-specific row, the next row is taken as Pset_Wall's. OK
// replaces the caller's set and sample value; a later cancel returns false and leaves the caller
// alone.
TEST_F(Chooser, ChooseSetRunsModallyAndReplacesTheProperty) {
  add(u" Element Specific", u"Name", u"W1");
  add(u"Pset_Wall", u"Name", u"W2");
  ReportProperty caller;
  caller.name = u"Name";
  caller.set = u" Element Specific";
  const objects::PropertyMap* offered = &available;
  vclsim::setModalHandler<gui::TformPropertyChoose>([offered](gui::TformPropertyChoose* d) {
    EXPECT_EQ(d->mode, gui::ChangePropertySet);
    EXPECT_TRUE(d->grid->getColHidden(gui::TformPropertyChoose::colCheck));
    // What the model offers, as if collected.
    d->exporter->availableProperties = *offered;
    d->buildTree();
    d->refreshGrid();
    d->selectCallersProperty();
    d->grid->Row = d->grid->Row + 1;  // the other set's leaf
    d->buttonOk->Click();
  });
  ASSERT_TRUE(gui::TformPropertyChoose::chooseProperty(&plugin, &report, settings, caller, 0));
  EXPECT_EQ(caller.name, u"Name");
  EXPECT_EQ(caller.set, u"Pset_Wall");
  EXPECT_EQ(caller.sampleValue, u"W2");
  vclsim::setModalHandler<gui::TformPropertyChoose>([](gui::TformPropertyChoose* d) { d->ModalResult = mrCancel; });
  EXPECT_FALSE(gui::TformPropertyChoose::chooseProperty(&plugin, &report, settings, caller, 0));
  EXPECT_EQ(caller.set, u"Pset_Wall");
}

}  // namespace
