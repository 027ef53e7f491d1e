/*
 * Builds and runs a modal dialog for choosing exporter properties from the available property map.
 * buildPropertyTree fills a root node with caption groups and the property leaves that pass the
 * dialog's filter, sortPropertyTree reorders the leaves inside each group, and deriveCheckStates
 * rolls leaf ticks up into group and header check states. The dialog rebuilds the tree with
 * buildTree and hands it to the grid with refreshGrid whenever the filter, sort column or
 * property-set option changes, and gridCellData reads each row's node on demand. In AddColumns
 * mode the ticked leaves in the checked set are returned; in ChangePropertySet mode the current
 * row's property is. Filter, sort and display options are read from and written back to the
 * Settings object.
 */
#include "gui/property_choose.h"

#include <algorithm>
#include <map>

#include "common/base/utf_text.h"
#include "model/value.h"

namespace gui {

// The group's own property carries only the kind and the caption; it starts expanded so its leaves
// show as soon as the tree is shown.
Node* Node::group(const String& caption) {
  exporter::Property p;
  p.kind = exporter::GroupEntry;
  p.name = caption;
  Node* node = new Node(p);
  node->setExpanded(true);
  return node;
}

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// Covers both control ranges, below 0x20 and 0x7F up to 0x9F, so no such character reaches the
// filter text.
bool isControlChar(char16_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }
// Lower-cases ASCII letters only, so 'Q' becomes 'q' while letters outside A-Z are compared as
// they are.
char16_t fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Null set or name pointers count as empty strings. Only entries whose set or name equals one of
// the fixed strings are kept; in ChangePropertySet mode an entry must also carry the caller's own
// name, so that dialog offers only entries of that name.
bool takenProperty(const objects::Property& p, const TreeRequest& request) {
  const WCHAR* set = p.set ? p.set : u"";
  const WCHAR* name = p.name ? p.name : u"";
  bool own = objects::equalCodeUnits(set, u"Carbonet") || objects::equalCodeUnits(name, u"IfcEntity") ||
             objects::equalCodeUnits(name, u"Name");
  if (!own) return false;
  return request.mode != ChangePropertySet || request.callerName.str() == std::u16string_view(name);
}

// Turns a map entry into a leaf; null text pointers become empty strings, and the unit goes
// through an AnsiString conversion.
exporter::Property leafOf(const objects::Property& p) {
  exporter::Property r;
  r.kind = exporter::PropertyValue;
  r.set = String(p.set ? p.set : u"");
  r.name = String(p.name ? p.name : u"");
  r.unit = p.unit ? String(AnsiString(p.unit)) : String();
  r.sampleValue = String(p.value.text ? p.value.text : u"");
  return r;
}

// Subtrees are sorted first, so every level is ordered on its own; the children are copied into a
// vector because unlinking while following nextSibling would break the walk. stable_sort keeps
// entries with equal keys in the order they were built. With fewer than two children nothing is
// relinked, but their subtrees were still sorted above.
void relinkSorted(Smp_Node& parent, const std::function<bool(const Node*, const Node*)>& before) {
  std::vector<Node*> nodes;
  for (Smp_Node* c = parent.firstChild; c; c = c->nextSibling) nodes.push_back(static_cast<Node*>(c));
  for (Node* n : nodes)
    if (n->firstChild) relinkSorted(*n, before);
  if (nodes.size() < 2) return;
  std::stable_sort(nodes.begin(), nodes.end(), before);
  for (Node* n : nodes) n->unlink();
  for (Node* n : nodes) parent.addLastChild(n);
}

}  // namespace

// Digit runs compare by value, other characters ASCII-case-folded one at a time. Example: "item9"
// against "item10" reaches the runs "9" and "10"; the shorter run is smaller, so -1. "a007"
// against "a7" strips the zeros, finds "7" equal to "7" and ends with 0. Digit results are -1 or
// 1; a differing non-digit returns compareLocale's result as it stands.
int compareNatural(const String& as, const String& bs) {
  const std::u16string& a = as.str();
  const std::u16string& b = bs.str();
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Leading zeros are skipped so they add no length to the value comparison.
      std::size_t i0 = i, j0 = j;
      while (i0 < a.size() && a[i0] == u'0') ++i0;
      while (j0 < b.size() && b[j0] == u'0') ++j0;
      std::size_t i1 = i0, j1 = j0;
      while (i1 < a.size() && isDigit(a[i1])) ++i1;
      while (j1 < b.size() && isDigit(b[j1])) ++j1;
      // Without leading zeros, the run with more digits is the larger number.
      if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0 ? -1 : 1;
      // The runs are the same length here, so comparing code units gives numeric order.
      int c = a.compare(i0, i1 - i0, b, j0, j1 - j0);
      if (c != 0) return c < 0 ? -1 : 1;
      // Both indices move past their whole runs, zeros included, before the next character is
      // compared.
      i = i1;
      j = j1;
      continue;
    }
    char16_t x = fold(a[i]), y = fold(b[j]);
    // Only these two single characters go to the locale comparison, not the rest of either string.
    if (x != y) return exporter::compareLocale(String(std::u16string(1, x)), String(std::u16string(1, y)));
    ++i;
    ++j;
  }
  // The texts agreed as far as the shorter one goes; the longer one sorts after it.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// Deletes the root's old children first, so the grid must already have let go of them. No matcher
// lets everything pass; the boolean tells the matcher whether the set may match as well as the
// name. The properties group is added even when no leaf passes.
void buildPropertyTree(Node& root, const objects::PropertyMap& available, const TreeRequest& request) {
  root.deleteChildren();
  auto passes = [&](const exporter::Property& p, bool alsoSet) { return !request.matches || request.matches(p, alsoSet); };
  if (request.mode == AddColumns) {
    SmartNode misc(Node::group(request.miscCaption));
    root.addLastChild(misc.get());
    exporter::Property link;
    link.kind = exporter::Link;
    link.name = request.linkCaption;
    // The link entry is tested with the set flag, although its set is empty.
    if (passes(link, request.usePropertySets)) misc->addLastChild(new Node(link));
  }
  SmartNode group(Node::group(request.propertiesCaption));
  root.addLastChild(group.get());
  if (request.usePropertySets) {
    for (const auto& entry : available) {
      if (!takenProperty(entry.second, request)) continue;
      exporter::Property p = leafOf(entry.second);
      // With sets on, every kept entry becomes a leaf, in the map's own order.
      if (passes(p, true)) group->addLastChild(new Node(p));
    }
  } else {
    // The first taken entry of each name, in code-unit order of the names.
    std::map<std::u16string, exporter::Property> byName;
    for (const auto& entry : available) {
      if (!takenProperty(entry.second, request)) continue;
      exporter::Property p = leafOf(entry.second);
      // emplace keeps the first entry of a name and ignores later duplicates; the filter is
      // applied only after this, and to the name alone.
      byName.emplace(p.name.str(), p);
    }
    for (const auto& entry : byName)
      if (passes(entry.second, false)) group->addLastChild(new Node(entry.second));
  }
}

// Only the leaves within each top-level group are reordered; the groups themselves keep their
// built order. Column 2 sorts by natural order of names, any other value by locale order of sets.
void sortPropertyTree(Node& root, int column, bool ascending) {
  auto key = [column](const Node* x, const Node* y) {
    return column == 2 ? compareNatural(x->property.name, y->property.name) < 0
                       : exporter::compareLocale(x->property.set, y->property.set) < 0;
  };
  std::function<bool(const Node*, const Node*)> before = [&](const Node* x, const Node* y) {
    // Descending swaps the arguments instead of negating, so equal keys still count as not before
    // each other and the stable order holds.
    return ascending ? key(x, y) : key(y, x);
  };
  for (Smp_Node* g = root.firstChild; g; g = g->nextSibling) relinkSorted(*g, before);
}

// States are 0 for no leaf ticked, 1 for all and 2 for some. A node with children or of group kind
// counts as a group even when empty; an empty group has zero leaves and gets 0. The value returned
// is the state of the node passed in, which the dialog uses for the header box.
std::uint8_t deriveCheckStates(Node& node, const std::set<exporter::Property>& checked) {
  // Counts the leaves below the node and how many of them are checked.
  struct Count {
    std::size_t leaves = 0, on = 0;
  };
  std::function<Count(Node&)> walk = [&](Node& n) {
    Count total;
    for (Node* c = n.firstNode(); c; c = c->nextNode()) {
      if (c->firstChild || c->property.kind == exporter::GroupEntry) {
        Count sub = walk(*c);
        total.leaves += sub.leaves;
        total.on += sub.on;
      } else {
        ++total.leaves;
        if (checked.count(c->property)) ++total.on;
      }
    }
    n.checkState = total.on == 0 ? 0 : total.on == total.leaves ? 1 : 2;
    return total;
  };
  walk(node);
  return node.checkState;
}

}  // namespace gui

// ---------------------------------------------------------------------------------------------
// The dialog.

#include <Buttons.hpp>
#include <Controls.hpp>
#include <Menus.hpp>

#include "common/base/utf_text.h"
#include "gui/tool_images.h"
#include "selection/pattern.h"
#include "shell/helpers.h"
#include "shell/settings.h"
#include "shell/theme.h"

namespace gui {

namespace {

// Rows below this index are headers; getNode rows start here.
constexpr int kChooserFixedRows = 1;
constexpr TColor kFilterColor = static_cast<TColor>(0xB6F7FC);  // RGB(252, 247, 182)
constexpr TColor kNavy = static_cast<TColor>(0x800000);         // RGB(0, 0, 128)
constexpr TColor kChooserGrey = static_cast<TColor>(0x808080);

// Escapes each of the three markup characters once, so text placed around the highlight tags is
// not read as markup.
String escapeMarkup(std::u16string_view t) {
  std::u16string r;
  for (char16_t c : t) {
    switch (c) {
      case u'&': r += u"&amp;"; break;
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      default: r += c;
    }
  }
  return String(r);
}

// Lets unique_ptr release a form through Free instead of delete.
struct Freer {
  void operator()(TObject* o) const { o->Free(); }
};

TAction* makeAction(TComponent* owner, const char16_t* name, const char16_t* caption) {
  TAction* a = new TAction(owner);
  a->Name = name;
  a->Caption = caption;
  a->Hint = caption;
  return a;
}

// The filter's images: 0 clear the filter, 1 case-sensitive ("Aa"), 2 whole words (a word between
// two bars), 3 highlight the matches, 4 single-line rows.
void addFilterImages(TImageList* list) {
  using namespace images;
  prepare(list);
  add(list, [](TCanvas* c) { cross(c, red, TRect(3, 3, 13, 13)); });
  add(list, [](TCanvas* c) {
    // "A" and "a" in strokes.
    polygon(c, dark, {TPoint(1, 13), TPoint(4, 2), TPoint(6, 2), TPoint(9, 13), TPoint(7, 13), TPoint(5, 5), TPoint(3, 13)});
    fill(c, dark, TRect(3, 9, 7, 11));
    fill(c, blue, TRect(10, 7, 14, 8));
    fill(c, blue, TRect(13, 7, 15, 14));
    fill(c, blue, TRect(10, 10, 13, 11));
    fill(c, blue, TRect(10, 10, 11, 14));
    fill(c, blue, TRect(10, 13, 14, 14));
  });
  add(list, [](TCanvas* c) {
    fill(c, dark, TRect(1, 3, 2, 13));
    fill(c, dark, TRect(14, 3, 15, 13));
    for (int x : {4, 8}) fill(c, blue, TRect(x, 6, x + 3, 11));
    fill(c, dark, TRect(1, 12, 15, 13));
  });
  add(list, [](TCanvas* c) {
    fill(c, dark, TRect(1, 7, 4, 9));
    fill(c, static_cast<TColor>(0xD000D0), TRect(4, 4, 12, 12));
    fill(c, clWhite, TRect(5, 7, 11, 9));
    fill(c, dark, TRect(12, 7, 15, 9));
  });
  add(list, [](TCanvas* c) {
    for (int y : {3, 7, 11}) fill(c, dark, TRect(2, y, 14, y + 2));
  });
}

// The character that opened the chooser starts its filter; no filter starts with a blank or a
// control character.
void startFilter(TEdit* edit, WCHAR firstChar) {
  // Example: opening with 'b' starts the filter as "b"; opening with a blank leaves it empty.
  if (firstChar != u' ' && !isControlChar(firstChar)) edit->Text = String(std::u16string(1, firstChar));
}

// An image-only tool-bar button of the image list, with its hint shown.
MX_custom_button* imageButton(TComponent* owner, TWinControl* parent, TImageList* list, int image, const TRect& place) {
  auto* b = new MX_custom_button(owner);
  b->Parent = parent;
  b->SetBounds(place.Left, place.Top, place.Width(), place.Height());
  b->ShowCaption = false;
  b->ShowHint = true;
  b->ImageList = list;
  b->ImageIndex = image;
  return b;
}

}  // namespace

// grid is cleared before anything else because buildTree tests it. The order matters below:
// available properties are collected before the first buildTree, the tree is built before the grid
// is initialised, and refreshGrid only runs once the grid has its columns.
TformPropertyChoose::TformPropertyChoose(cpp::PluginBase* plugin, exporter::Exporter* e, Settings* s, ChooserMode m,
                                         const exporter::Property& p)
    : vcl_mx::Dialog(plugin, nullptr), mode(m), property(p), exporter(e), settings(s), root(exporter::Property()) {
  grid = nullptr;
  Name = u"formPropertyChoose";
  ClientWidth = 670;
  ClientHeight = 468;
  Constraints->MinWidth = 400;
  Constraints->MinHeight = 400;
  Position = poOwnerFormCenter;

  panelFilter = new MX_Panel(this);
  panelFilter->Parent = this;
  panelFilter->Align = alTop;
  panelFilter->Height = 30;
  labelFilter = new TLabel(this);
  labelFilter->Parent = panelFilter;
  labelFilter->Caption = u"text.Filter";
  labelFilter->SetBounds(8, 8, 40, 15);
  images = new images::FittedImageList(this);
  addFilterImages(images);
  images->keepDrawn();
  buttonClearFilter = imageButton(this, panelFilter, images, 0, TRect(52, 4, 74, 26));
  buttonClearFilter->Hint = u"text.ClearFilter";
  // setFilterText does nothing when the filter is already empty, so no needless rebuild runs.
  buttonClearFilter->OnClick = [this](TObject*) { setFilterText(String()); };
  editFilter = new TEdit(this);
  editFilter->Parent = panelFilter;
  editFilter->SetBounds(78, 4, 400, 22);
  editFilter->OnChange = [this](TObject*) { refilter(); };
  editFilter->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { filterKeyDown(key, shift); };
  // Code 127 is dropped here so it puts nothing into the edit box; the grid's key handler uses the
  // same code to clear the filter.
  editFilter->OnKeyPress = [](TObject*, char16_t& key) {
    if (key == 127) key = 0;
  };

  actions = new TActionList(this);
  actionClearFilter = makeAction(this, u"actionClearFilter", u"text.ClearFilter");
  actionClearFilter->ShortCut = static_cast<TShortCut>(scCtrl | VK_BACK);
  // From the menu, and Ctrl+Backspace in the grid, where the shortcut comes first.
  actionClearFilter->OnExecute = [this](TObject*) { setFilterText(String()); };
  actionCaseSensitive = makeAction(this, u"actionCaseSensitive", u"text.CaseSensitive");
  // Each toggle flips its setting, mirrors it in Checked, which the bound button follows, and
  // refilters because the pattern is built from these flags.
  actionCaseSensitive->OnExecute = [this](TObject*) {
    settings->filterCaseSensitive = !settings->filterCaseSensitive;
    actionCaseSensitive->Checked = settings->filterCaseSensitive;
    refilter();
  };
  actionWholeWords = makeAction(this, u"actionWholeWords", u"text.WholeWords");
  actionWholeWords->OnExecute = [this](TObject*) {
    settings->filterWholeWords = !settings->filterWholeWords;
    actionWholeWords->Checked = settings->filterWholeWords;
    refilter();
  };
  actionHighlightFilter = makeAction(this, u"actionHighlightFilter", u"text.HighlightFilterResults");
  // Highlighting changes only the markup gridCellData produces, so repainting is enough and the
  // tree is not rebuilt.
  actionHighlightFilter->OnExecute = [this](TObject*) {
    settings->filterHighlightResults = !settings->filterHighlightResults;
    actionHighlightFilter->Checked = settings->filterHighlightResults;
    grid->Invalidate();
  };
  actionSingleLine = makeAction(this, u"actionSingleLine", u"text.SingleLine");
  actionSingleLine->OnExecute = [this](TObject*) {
    settings->singleLineProperty = !settings->singleLineProperty;
    actionSingleLine->Checked = settings->singleLineProperty;
    grid->setOneLineList(settings->singleLineProperty);
    grid->Invalidate();
  };

  for (TAction* a : {actionClearFilter, actionCaseSensitive, actionWholeWords, actionHighlightFilter, actionSingleLine})
    a->ActionList = actions;
  // The toggle buttons of the filter panel and the single-line one of the bottom panel.
  // Each toggle is a group of its own, down while its action is checked.
  int left = 484, group = 1;
  auto toggle = [&](TWinControl* parent, TAction* a, int image, const TRect& place) {
    MX_custom_button* b = imageButton(this, parent, images, image, place);
    b->GroupIndex = group++;
    b->AllowAllUp = true;
    b->Action = a;
    return b;
  };
  // Images 1 to 3 match the case, whole-word and highlight images, in addFilterImages order.
  MX_custom_button** toggles[] = {&buttonCaseSensitive, &buttonWholeWords, &buttonHighlightFilter};
  TAction* toggled[] = {actionCaseSensitive, actionWholeWords, actionHighlightFilter};
  for (int i = 0; i < 3; ++i) {
    *toggles[i] = toggle(panelFilter, toggled[i], i + 1, TRect(left, 4, left + 24, 26));
    left += 26;
  }
  popupGrid = new TPopupMenu(this);
  for (TAction* a : {actionClearFilter, actionCaseSensitive, actionWholeWords, actionHighlightFilter, actionSingleLine}) {
    TMenuItem* item = new TMenuItem(popupGrid);
    item->Action = a;
    popupGrid->Items->Add(item);
  }

  panelBottom = new MX_Panel(this);
  panelBottom->Parent = this;
  panelBottom->Align = alBottom;
  panelBottom->Height = 37;
  // Uses image 4 and the next group index, 4, so it toggles on its own like the others.
  buttonSingleLine = toggle(panelBottom, actionSingleLine, 4, TRect(8, 7, 32, 29));
  checkUsePropertySets = new TCheckBox(this);
  checkUsePropertySets->Parent = panelBottom;
  checkUsePropertySets->Caption = u"text.UsePropertySets";
  checkUsePropertySets->SetBounds(40, 10, 150, 17);
  checkShowAvailable = new TCheckBox(this);
  checkShowAvailable->Parent = panelBottom;
  checkShowAvailable->Caption = u"text.ShowOnlyAvailableProperties";
  checkShowAvailable->SetBounds(160, 10, 200, 17);
  buttonOk = new TButton(this);
  buttonOk->Parent = panelBottom;
  buttonOk->Caption = u"text.OK";
  // Provisional places; layoutPanels resizes both buttons and sets their final positions.
  buttonOk->SetBounds(ClientWidth - 176, 6, 80, 25);
  buttonOk->OnClick = [this](TObject*) { accept(); };
  buttonCancel = new TButton(this);
  buttonCancel->Parent = panelBottom;
  buttonCancel->Caption = u"text.Cancel";
  buttonCancel->ModalResult = mrCancel;
  buttonCancel->Cancel = true;
  buttonCancel->SetBounds(ClientWidth - 88, 6, 80, 25);

  grid = new MX_tree_grid(this);
  grid->Name = u"GridPropertyChoose";
  grid->Parent = this;
  grid->Align = alClient;
  grid->setPopupMenu(0, popupGrid);
  // Tab goes from the filter to the list under it, then to the bottom row.
  grid->TabOrder = panelFilter->TabOrder + 1;

  // Must precede buildTree, which reads availableProperties.
  if (exporter) exporter->collectAvailableProperties();
  translateAll();
  applyDesign();
  // Set before buildTree, whose deriveStates recomputes it.
  headerCheckState = 0;
  buildTree();

  // The width samples of the name, set, value and unit columns, the unit one widened below when
  // its caption needs more.
  INIT_GRID init{kColumns, 2, -2, 1, kChooserFixedRows, "GridPropertyChoose", colName, false};
  const GRID_COLUMN columns[kColumns] = {
      {"None", u"", nullptr, 25, false},
      {"Check", u"column.Check", nullptr, 25, mode != AddColumns},
      {"Name", u"column.PropertyName", u"88888888888888888", 0, false},
      {"Set", u"column.PropertySet", u"88888888888888888", 0, false},
      {"Value", u"column.SampleValue", u"88888888888888888", 0, false},
      {"Unit", u"column.Unit", u"mmmmm", 0, false},
  };
  grid->setShowButtonAndMenu(false);
  grid->init_grid(&init, columns, nullptr, false);
  // The Check column's boxes are the only checks: what is marked is what OK takes.
  grid->setUseChecks(false);
  for (int id = colName; id <= colValue; ++id)
    if (MX_column* c = grid->Columns()->item(id)) c->Align = true;
  grid->OnCellData = [this](TObject* s, GridCellData& cell) { gridCellData(s, cell); };
  // A caption wider than the unit's sample widens its column, so that the header is whole.
  const int unitNeeds = grid->GetCellTextWidth(grid->get_col_nr(colUnit), 0);
  if (unitNeeds > grid->getColWidths(grid->get_col_nr(colUnit))) grid->set_width(colUnit, unitNeeds);
  grid->OnCheckboxClick = [this](TObject*, GridCellData& cell) { clickCheck(cell.row); };
  grid->OnClickHead = [this](TObject*, int col, int) { clickHead(grid->get_col_id(col)); };
  grid->OnKeyPress = [this](TObject*, char16_t& key) { gridKeyPress(key); };
  // A double click on the header, a fixed column or the check column does not close the dialog, so
  // clicking boxes quickly stays safe.
  grid->OnDblClick = [this](TObject*) {
    int colId = grid->get_col_id(grid->Col);
    if (grid->Row >= kChooserFixedRows && grid->Col >= grid->FixedCols && colId != colCheck) accept();
  };
  // The event comes before the row becomes current.
  grid->OnSelectCell = [this](TObject*, int, int row, bool&) { buttonOk->Enabled = canAccept(row); };
  if (mode == ChangePropertySet) {
    TGridOptions o = grid->Options;
    o << goRowSelect;
    grid->Options = o;
  }
  refreshGrid();
  // The list opens on the names, so that what is typed there goes to the filter, blanks too.
  grid->Col = grid->get_col_nr(colName);

  actionCaseSensitive->Checked = settings->filterCaseSensitive;
  actionWholeWords->Checked = settings->filterWholeWords;
  actionHighlightFilter->Checked = settings->filterHighlightResults;
  actionSingleLine->Checked = settings->singleLineProperty;
  // Handlers are detached while Checked is set from the settings, so loading them does not rebuild
  // the tree; they are attached again afterwards.
  checkUsePropertySets->OnClick = nullptr;
  checkShowAvailable->OnClick = nullptr;
  checkUsePropertySets->Checked = settings->usePropertySets;
  checkShowAvailable->Checked = settings->showAvailableProperties;
  checkUsePropertySets->OnClick = [this](TObject*) { usePropertySetsClick(); };
  checkShowAvailable->OnClick = [this](TObject*) { showAvailableClick(); };
  grid->setOneLineList(settings->singleLineProperty);

  Caption = mode == ChangePropertySet ? translateKey("text.ChangePropertySet") + u": " + property.name
                                      : translateKey("text.AddColumns");
  fitControlToText(checkUsePropertySets);
  fitControlToText(checkShowAvailable);
  // Placed after the first box's fitted width, with a gap of 8.
  checkShowAvailable->Left = checkUsePropertySets->Left + checkUsePropertySets->Width + 8;
  layoutPanels();
  // Selecting the caller's property and focusing the grid wait for the form to be shown.
  OnShow = [this](TObject*) {
    selectCallersProperty();
    focusControl(grid);
  };
}

// The filter row: the label, the clear button and the edit from the left, the three toggles at
// the right edge; the bottom row: OK and Cancel at the right edge. Both follow the edge when the
// window is sized, and the window is never narrower than either row needs.
void TformPropertyChoose::layoutPanels() {
  // The toggles are placed from the right edge leftwards, highlight first, so on screen they read
  // case, whole words, highlight. Example: three 24-pixel buttons with 2-pixel gaps leave toggles
  // at 78 pixels from the margin. The edit fills the space up to 4 pixels before them, never
  // narrower than 120.
  constexpr int kMargin = 8, kGap = 4, kLeastEdit = 120;
  buttonClearFilter->Left = labelFilter->Left + labelFilter->Width + kGap;
  const int editLeft = buttonClearFilter->Left + buttonClearFilter->Width + kGap;
  int right = panelFilter->ClientWidth - kMargin;
  for (MX_custom_button* b : {buttonHighlightFilter, buttonWholeWords, buttonCaseSensitive}) {
    right -= b->Width;
    b->Left = right;
    b->Anchors = TAnchors{akTop, akRight};
    right -= 2;
  }
  const int toggles = panelFilter->ClientWidth - kMargin - right;
  editFilter->SetBounds(editLeft, editFilter->Top, std::max(kLeastEdit, right - 4 - editLeft), editFilter->Height);
  editFilter->Anchors = TAnchors{akLeft, akTop, akRight};
  // OK and Cancel as wide as their captions, the bottom row within the work area's width.
  const int beside = checkShowAvailable->Left + checkShowAvailable->Width + 3 * kMargin;
  // Half of what the work area leaves beside the check boxes and the frame, the widest either
  // button may grow to.
  const int room = (TRect(Screen->WorkAreaRect).Width() - (Width - ClientWidth) - beside) / 2;
  for (TButton* b : {buttonOk, buttonCancel}) fitCaptionWidth(b, kButtonPadding, kLeastButton, room);
  buttonCancel->Left = panelBottom->ClientWidth - kMargin - buttonCancel->Width;
  buttonOk->Left = buttonCancel->Left - kMargin - buttonOk->Width;
  for (TButton* b : {buttonOk, buttonCancel}) b->Anchors = TAnchors{akTop, akRight};
  const int filterRow = editLeft + kLeastEdit + 4 + toggles + kMargin;
  const int bottomRow = checkShowAvailable->Left + checkShowAvailable->Width + kMargin + buttonOk->Width + kMargin +
                        buttonCancel->Width + kMargin;
  // The minimum covers the wider row plus the frame, and is never below 400, matching the
  // constraints set in the constructor.
  setMinimumSize(std::max(400, std::max(filterRow, bottomRow) + Width - ClientWidth), 400);
}

void TformPropertyChoose::applyDesign() {
  vcl_mx::Dialog::applyDesign();
  // Guarded so it does nothing until the image list and the panel exist; the images are refitted
  // to the panel's colour.
  if (images && panelFilter) images->fitToGround(panelFilter->Color);
}

// The grid lets go of the nodes before they are deleted, as in buildTree.
TformPropertyChoose::~TformPropertyChoose() {
  grid->ClearRoots();
  root.deleteChildren();
}

// The Freer-held pointer frees the form on either return; list is replaced only when the dialog
// ends with OK.
bool TformPropertyChoose::chooseProperties(cpp::PluginBase* plugin, exporter::Exporter* e, Settings* s,
                                           std::vector<exporter::Property>& list, const exporter::Property& p,
                                           WCHAR firstChar) {
  std::unique_ptr<TformPropertyChoose, Freer> form(Construct<TformPropertyChoose>(plugin, e, s, AddColumns, p));
  startFilter(form->editFilter, firstChar);
  if (form->ShowModal() != mrOk) return false;
  form->collectChosen(list);
  return true;
}

bool TformPropertyChoose::chooseProperty(cpp::PluginBase* plugin, exporter::Exporter* e, Settings* s,
                                         exporter::Property& p, WCHAR firstChar) {
  // Same flow in ChangePropertySet mode; p is overwritten only on OK.
  std::unique_ptr<TformPropertyChoose, Freer> form(Construct<TformPropertyChoose>(plugin, e, s, ChangePropertySet, p));
  startFilter(form->editFilter, firstChar);
  if (form->ShowModal() != mrOk) return false;
  p = form->currentProperty();
  return true;
}

// The checked set outlives rebuilds, so ticks on leaves a filter hides are kept and show again
// when the filter lets them through.
void TformPropertyChoose::buildTree() {
  // The grid lets go of the old nodes before they are deleted.
  if (grid) {
    grid->ClearRoots();
    grid->ForceRedraw(false);
  }
  TreeRequest r;
  r.mode = mode;
  r.usePropertySets = settings->usePropertySets;
  r.callerName = property.name;
  r.miscCaption = translateKey("text.Misc");
  r.linkCaption = translateKey("text.ObjectLink");
  r.propertiesCaption = translateKey("text.Properties");
  r.matches = [this](const exporter::Property& p, bool alsoSet) { return matchesFilter(p, alsoSet); };
  // Without an exporter the tree is built from an empty map, giving only the group rows.
  static const objects::PropertyMap none;
  buildPropertyTree(root, exporter ? exporter->availableProperties : none, r);
  sortPropertyTree(root, settings->propertyWindowSortColumn, settings->propertyWindowSortAscending);
  deriveStates();
}

void TformPropertyChoose::refreshGrid() {
  // The first group stands for the whole chain: the grid shows a root's later siblings too.
  grid->setRoot(root.firstNode());
  grid->setSortColId(sortedBy());
  grid->setSortColType(settings->propertyWindowSortAscending ? sctUp : sctDown);
  grid->setColHidden(colSet, !settings->usePropertySets);
  grid->ForceRedraw();
  Node* now = currentNode();
  // If the current row ends up on a group with children, its first child becomes current so that a
  // leaf is selected.
  if (now && now->property.kind == exporter::GroupEntry && now->firstChild)
    grid->select_node(static_cast<Node*>(now->firstChild), true, false);
  updateOk();
}

// The remembered property is kept when the current row is the header; a group row clears it.
void TformPropertyChoose::refilter() {
  // The property in the current row stays current wherever the new filter still shows it.
  const Node* was = currentNode();
  if (was && was->property.kind != exporter::GroupEntry)
    filterCurrent = was->property;
  else if (was)
    filterCurrent.reset();
  filter.reset();
  String text = editFilter->Text;
  // No pattern is built for an empty text, so matchesFilter lets everything through.
  if (!text.IsEmpty())
    filter.reset(makePatternRegex(text, settings->filterCaseSensitive, settings->filterWholeWords, false, AsIs));
  buildTree();
  refreshGrid();
  if (filterCurrent) {
    const exporter::Property& current = *filterCurrent;
    // Equality through operator< both ways, the same test the checked set uses.
    if (selectLeaf([&](const exporter::Property& p) { return !(p < current) && !(current < p); })) updateOk();
  }
  if (filter) {
    panelFilter->Color = kFilterColor;
    vcl_mx::keepTextsReadable(panelFilter);
  } else if (vcl_mx::currentDesign) {
    vcl_mx::currentDesign->applyToPanel(panelFilter);
  }
}

bool TformPropertyChoose::matchesFilter(const exporter::Property& p, bool alsoSet) const {
  if (!filter) return true;
  return searchPattern(filter.get(), p.name) || (alsoSet && searchPattern(filter.get(), p.set));
}

String TformPropertyChoose::highlightMatches(const String& text) const {
  // A pattern whose status is not 0 leaves the text plain.
  if (!filter || !settings->filterHighlightResults || filter->status() != 0) return text;
  const std::u16string& t = text.str();
  // Built code unit by code unit, so every match position indexes t directly.
  std::wstring w(t.begin(), t.end());
  std::u16string out;
  std::size_t done = 0;
  bool found = false;
  try {
    for (boost::wsregex_iterator it(w.begin(), w.end(), *filter), end; it != end; ++it) {
      auto pos = static_cast<std::size_t>(it->position());
      auto len = static_cast<std::size_t>(it->length());
      found = true;
      out += escapeMarkup(std::u16string_view(t).substr(done, pos - done)).str();
      out += u"<sl>";
      out += escapeMarkup(std::u16string_view(t).substr(pos, len)).str();
      out += u"</sl>";
      done = pos + len;
    }
  } catch (const std::exception&) {
    return text;
  }
  if (!found) return text;
  out += escapeMarkup(std::u16string_view(t).substr(done)).str();
  // Returns text unchanged when nothing matched or matching threw; otherwise the pieces between
  // matches are escaped, each match is wrapped in sl tags, and the marker character in front tells
  // the grid to read markup.
  return String(std::u16string(1, kMarkedUpText) + out);
}

String TformPropertyChoose::displayName(const exporter::Property& p) const {
  // Example: a classification "Uniclass" with edition "2015" reads "Uniclass - 2015".
  if (p.kind == exporter::ClassificationName && !p.edition.IsEmpty()) return p.name + u" - " + p.edition;
  return p.name;
}

// Kind and name must match; classifications also compare editions, others compare sets only while
// sets are on.
bool TformPropertyChoose::isCallersProperty(const exporter::Property& p) const {
  if (p.kind != property.kind || p.name != property.name) return false;
  if (p.kind == exporter::ClassificationName) return p.edition == property.edition;
  return !settings->usePropertySets || p.set == property.set;
}

// Column type and property kind are compared as integers. For material names, volumes and links
// any column of that type counts; an empty set on p matches a column of that name in any set.
bool TformPropertyChoose::isReportColumn(const exporter::Property& p) const {
  if (!exporter) return false;
  for (const auto& c : exporter->columns.list) {
    if (static_cast<int>(c->type) != static_cast<int>(p.kind)) continue;
    switch (p.kind) {
      case exporter::MaterialName:
      case exporter::Volume:
      case exporter::Link: return true;
      case exporter::ClassificationName:
        if (c->name == p.name && c->edition == p.edition) return true;
        break;
      case exporter::LayerMaterial:
      case exporter::LayerThickness:
        if (c->index == p.index) return true;
        break;
      default:
        if (c->name == p.name && (p.set.IsEmpty() || c->set == p.set)) return true;
    }
  }
  return false;
}

void TformPropertyChoose::gridCellData(TObject*, GridCellData& cell) {
  const int colId = grid->get_col_id(cell.col);
  cell.colId = colId;
  // The header row shows the header check state in the check column and translated captions
  // elsewhere.
  if (cell.row < kChooserFixedRows) {
    if (colId == colCheck) {
      cell.addFlags(gcfCheckBox);
      cell.checkState = headerCheckState;
      cell.text = String();
      return;
    }
    static const char* const keys[kColumns] = {nullptr, "column.Check", "column.PropertyName", "column.PropertySet",
                                               "column.SampleValue", "column.Unit"};
    cell.text = colId >= 0 && colId < kColumns && keys[colId] ? translateKey(keys[colId]) : String();
    return;
  }
  Node* node = static_cast<Node*>(grid->getNode(cell.row));
  // With no node for the row the grid shows the no-data message there.
  if (!node) {
    cell.setMessageRow(translateKey("text.NoData"));
    return;
  }
  const exporter::Property& p = node->property;
  cell.setEditable();
  switch (colId) {
    case colNone: cell.cellType = 3; break;
    case colCheck:
      cell.addFlags(gcfCheckBox);
      // Groups show their derived state; leaves are 1 when in the checked set, else 0.
      cell.checkState = node->firstChild || p.kind == exporter::GroupEntry ? node->checkState : checked.count(p) ? 1 : 0;
      break;
    case colName:
      cell.text = highlightMatches(displayName(p));
      // Only groups at level 1 or above the tree show in navy bold.
      if (node->level <= 1 && p.kind == exporter::GroupEntry) {
        cell.textColor = kNavy;
        cell.addFlags(gcfBold);
      }
      break;
    case colSet:
      switch (p.kind) {
        case exporter::MaterialName:
        case exporter::MaterialThickness:
        case exporter::LayerMaterial:
        // Material and layer kinds show a translated category instead of their set, and
        // highlighting runs over that category text.
        case exporter::LayerThickness: cell.text = highlightMatches(translateKey("text.Materials")); break;
        case exporter::ClassificationName: cell.text = highlightMatches(translateKey("text.Classifications")); break;
        default: cell.text = highlightMatches(p.set);
      }
      break;
    // Sample values and units are grey and never highlighted.
    case colValue: cell.text = p.sampleValue; cell.textColor = kChooserGrey; break;
    case colUnit: cell.text = p.unit; cell.textColor = kChooserGrey; break;
    default: break;
  }
  // The caller's own property is bold across the text columns; properties already used as report
  // columns are highlighted.
  if (colId >= colName && colId <= colUnit && p.kind != exporter::GroupEntry && isCallersProperty(p))
    cell.addFlags(gcfBold);
  if (p.kind != exporter::GroupEntry && isReportColumn(p)) cell.addFlags(gcfHighlighted);
}

// Only leaves enter or leave the checked set; a group passes the change down to every node below
// it in the current tree, so leaves a filter hides are left as they were.
void TformPropertyChoose::setChecked(Node* node, bool on) {
  if (!node->firstChild && node->property.kind != exporter::GroupEntry) {
    if (on)
      checked.insert(node->property);
    else
      checked.erase(node->property);
    return;
  }
  for (Node* c = node->firstNode(); c; c = c->nextNode()) setChecked(c, on);
}

void TformPropertyChoose::deriveStates() { headerCheckState = deriveCheckStates(root, checked); }

// Ticking works only in AddColumns mode. The header row stands for the whole root. A box showing 1
// unticks everything beneath it; 0 or 2 ticks all, so a partly ticked group (2) becomes fully
// ticked.
void TformPropertyChoose::clickCheck(int row) {
  if (mode != AddColumns) return;
  Node* node = row < kChooserFixedRows ? &root : static_cast<Node*>(grid->getNode(row));
  if (!node) return;
  std::uint8_t shown = node == &root ? headerCheckState
                       : (node->firstChild || node->property.kind == exporter::GroupEntry) ? node->checkState
                       : checked.count(node->property) ? 1 : 0;
  setChecked(node, shown != 1);
  deriveStates();
  updateOk();
  grid->Invalidate();
}

// The list sorts by the names for 2 and by the sets for any other number.
int TformPropertyChoose::sortedBy() const { return settings->propertyWindowSortColumn == colName ? colName : colSet; }

// Clicking the current sort column reverses direction; another sortable column becomes the sort
// column with the direction kept.
void TformPropertyChoose::clickHead(int colId) {
  if (colId != colName && colId != colSet) return;
  if (sortedBy() == colId)
    settings->propertyWindowSortAscending = !settings->propertyWindowSortAscending;
  else
    settings->propertyWindowSortColumn = colId;
  buildTree();
  refreshGrid();
}

// Typed keys go to the filter while the grid keeps focus, and the key is zeroed at the end so the
// grid does not act on it.
void TformPropertyChoose::gridKeyPress(char16_t& key) {
  if (key == VK_RETURN) {
    accept();
  } else if (key == u' ' && grid->get_col_id(grid->Col) == colCheck) {
    // The key is left as it is so the grid can tick the row.
    return;  // the grid ticks the row
  } else if (key == u' ' && String(editFilter->Text).IsEmpty()) {
    // No filter starts with a blank.
  } else if (key == VK_BACK) {
    // The last character: both halves of one beyond the basic plane.
    const std::u16string t = String(editFilter->Text).str();
    if (!t.empty()) {
      std::size_t n = t.size() - 1;
      // Example: a filter of one letter and a surrogate pair has length 3; n starts at 2, steps
      // back to 1 over the pair, and the letter remains.
      if (n > 0 && t[n] >= 0xDC00 && t[n] <= 0xDFFF && t[n - 1] >= 0xD800 && t[n - 1] <= 0xDBFF) --n;
      setFilterText(String(t.substr(0, n)));
    }
  } else if (key == 127) {
    setFilterText(String());
  } else if (key == 1) {  // Ctrl+A ticks every row shown, as the header's box does
    // Only when not everything is ticked already, since clickCheck would untick all when the
    // header shows 1.
    if (mode == AddColumns && headerCheckState != 1) clickCheck(0);
  } else if (key == 3) {  // Ctrl+C: the grid copied the cell as it reads
  } else if (key == 6) {  // Ctrl+F
    focusControl(editFilter);
  } else if (key == 22) {  // Ctrl+V
    pasteIntoFilter();
  } else if (!isControlChar(key)) {
    setFilterText(editFilter->Text + String(std::u16string(1, key)));
  }
  key = 0;
}

// The clipboard's text after the filter, pasted by the filter box itself, so that both pastes
// take the same text.
void TformPropertyChoose::pasteIntoFilter() {
  // The caret is moved to the end first so the paste lands after the existing text.
  editFilter->SelStart = String(editFilter->Text).Length();
  editFilter->PasteFromClipboard();
}

void TformPropertyChoose::filterKeyDown(WORD& key, TShiftState shift) {
  // Clears the filter and swallows the key, so the edit does not also delete a word.
  if (key == VK_BACK && shift.Contains(ssCtrl)) {
    setFilterText(String());
    key = 0;
  }
}

// The caret stands after the text, as after typing it into the box, which shows its end.
void TformPropertyChoose::setFilterText(const String& text) {
  // Unchanged text returns early, so OnChange does not refilter for nothing.
  if (editFilter->Text == text) return;
  editFilter->Text = text;  // fires OnChange, which refilters
  editFilter->SelStart = text.Length();
}

void TformPropertyChoose::selectCallersProperty() {
  // Nothing to select when the caller has no property name.
  if (property.name.IsEmpty()) return;
  selectLeaf([this](const exporter::Property& p) { return isCallersProperty(p); });
  updateOk();
}

bool TformPropertyChoose::selectLeaf(const std::function<bool(const exporter::Property&)>& is) {
  // Walks the tree with next() from the first child and selects the first leaf that matches;
  // returns false when none does.
  for (Smp_Node* n = root.firstChild; n; n = n->next()) {
    Node* node = static_cast<Node*>(n);
    if (node->property.kind != exporter::GroupEntry && is(node->property)) {
      grid->select_node(node, true, false);
      return true;
    }
  }
  return false;
}

Node* TformPropertyChoose::currentNode() const {
  // The header row counts as no current node.
  if (grid->Row < kChooserFixedRows) return nullptr;
  return static_cast<Node*>(grid->get_current_node());
}

bool TformPropertyChoose::canAccept() const { return canAccept(grid->Row); }

bool TformPropertyChoose::canAccept(int row) const {
  Node* node = row < kChooserFixedRows ? nullptr : static_cast<Node*>(grid->getNode(row));
  // A leaf row can be accepted in either mode; otherwise only AddColumns with at least one tick.
  if (node && node->level >= 1 && node->property.kind != exporter::GroupEntry) return true;
  return mode == AddColumns && !checked.empty();
}

void TformPropertyChoose::updateOk() { buttonOk->Enabled = canAccept(); }

void TformPropertyChoose::accept() {
  if (canAccept()) ModalResult = mrOk;
}

exporter::Property TformPropertyChoose::currentProperty() const {
  Node* node = currentNode();
  exporter::Property p = node ? node->property : exporter::Property();
  // With sets off, the set is cleared so the caller gets a name-only property.
  if (!settings->usePropertySets) p.set = String();
  return p;
}

// Ticked leaves are collected in tree order, and only those present in the tree. Without any ticks
// the current row's property is taken, unless its name is empty.
void TformPropertyChoose::collectChosen(std::vector<exporter::Property>& list) const {
  list.clear();
  if (!checked.empty()) {
    for (Smp_Node* n = root.firstChild; n; n = n->next()) {
      Node* node = static_cast<Node*>(n);
      if (node->property.kind == exporter::GroupEntry || !checked.count(node->property)) continue;
      exporter::Property p = node->property;
      if (!settings->usePropertySets) p.set = String();
      list.push_back(p);
    }
  } else {
    exporter::Property p = currentProperty();
    if (!p.name.IsEmpty()) list.push_back(p);
  }
}

void TformPropertyChoose::usePropertySetsClick() {
  // The set column and the name de-duplication both depend on this setting, so the tree is
  // rebuilt.
  settings->usePropertySets = checkUsePropertySets->Checked;
  buildTree();
  refreshGrid();
}

void TformPropertyChoose::showAvailableClick() {
  settings->showAvailableProperties = checkShowAvailable->Checked;
  // Available properties are gathered again before the rebuild, because the tree is built from
  // them.
  if (exporter) exporter->collectAvailableProperties();
  buildTree();
  refreshGrid();
}

}  // namespace gui
