/*
 * Tests the scenario language that drives the simulated viewer and real form and control windows.
 * It covers parsing, where bad lines are refused naming the file and line, and finding windows and
 * controls by Name, caption, class or panel path. It also covers refusing what a user could not
 * do: acting behind a modal dialog, out of view, or after a dialog's answer. Expectations fail and
 * are counted while the run goes on, and a line that cannot be done stops the run. Tests build
 * forms, show them, parse text with Scenario::fromText, run it with options that print into a
 * stream the assertions search, and free the forms. Windows gives a main window whose btnOpen
 * shows dlgModal modally for modal blocks to act on, and PluginTest loads the test plug-in and
 * reads its callback counters.
 */
#include <ExtCtrls.hpp>
#include <Forms.hpp>
#include <Grids.hpp>
#include <StdCtrls.hpp>
#include <SysUtils.hpp>
#include <dlfcn.h>

#include <sstream>

#include "lumora_regional.h"
#include "lumora_scenario.h"
#include "platform/viewer/viewer_fixture.h"

namespace {

using lumora::viewer;

// Options that print what a run does into `out`.
lumora::ScenarioOptions printingTo(std::ostringstream& out) {
  // Only the output stream is set; every other option keeps its default.
  lumora::ScenarioOptions o;
  o.out = &out;
  return o;
}

// Runs the scenario of these lines: the number of failed expectations.
int run(const std::string& text, const lumora::ScenarioOptions& o) {
  // Every scenario is named s.scenario, which is why messages checked below begin with
  // "s.scenario:" and the line number. The return value counts failed expectations only; a line
  // that cannot be done throws lumora::Error instead.
  return lumora::Scenario::fromText(text, "s.scenario", ".").run(o);
}

// Runs a scenario of the one line, which must stop the run with a message that holds `message`.
void expectRefused(const std::string& line, const std::string& message, const lumora::ScenarioOptions& o) {
  // A line that parses and runs without throwing is a test failure. The message needs only to
  // contain `message`, not start with it, so callers may include or leave out the file and line
  // prefix.
  try {
    run(line + "\n", o);
    ADD_FAILURE() << "ran: " << line;
  } catch (const lumora::Error& e) {
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
  }
}

// A string grid of that Name on the form.
TStringGrid* stringGrid(TForm* form, const char16_t* name, int width, int height, int cols, int rows) {
  // The grid is owned by the form, so freeing the form frees it. Parent puts it on the form, so
  // window lines can find it by Name.
  auto* grid = new TStringGrid(form);
  grid->Parent = form;
  grid->Name = name;
  grid->SetBounds(0, 0, width, height);
  grid->ColCount = cols;
  grid->RowCount = rows;
  return grid;
}

TEST_F(ViewerTest, MalformedScenarioLinesNameTheFileAndLine) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"selekt 11", "unknown command \"selekt\""},
      {"open", "usage: open PATH"},
      {"click \"Import", "a quote is not closed"},
      {"click \"Im\"port", "a quoted word must be followed by a blank"},
      {"answer message maybe", "unknown button \"maybe\""},
      {"answer progress cancel after x", "usage: answer progress cancel [after N]"},
      {"measure weight 11=2", "unknown measurement kind \"weight\""},
      {"measure area 11", "a measure is written OBJECT=VALUE"},
      {"expect colour 11 red", "unknown expectation \"colour\""},
      {"expect property 11 S P ~ 1", "usage: expect property"},
      {"event lunch", "unknown event \"lunch\""},
      {"property 11 S P real abc", "\"abc\" is no number"},
      {"dump everything", "usage: dump"},
      {"key dlgName Hyper+X", "unknown key \"Hyper+X\" (Enter, Escape, Tab, Space, Backspace, Delete, Insert, Home, End,"},
      {"key dlgName", "usage: key WINDOW KEY..."},
      {"dblclick dlgName", "usage: dblclick WINDOW CONTROL [COL,ROW]"},
      {"check dlgName chkLoud maybe", "usage: check WINDOW CONTROL on|off"},
      {"answer dialog dlgName", "usage: answer dialog WINDOW CONTROL"},
      {"answer modal.FormManualAdd 1 1a2", "the row of answer modal.FormManualAdd is a row number, not \"1a2\""},
      {"answer modal.FormManualAdd ok -3", "the row of answer modal.FormManualAdd is a row number, not \"-3\""},
      {"expect picture a.png wide 2", "usage: expect picture PATH WIDTH HEIGHT"},
      {"expect modal dlgName perhaps", "usage: expect modal WINDOW ok|cancel|N"},
      {"expect cell dlgName grdColour 1,1", "usage: expect cell WINDOW CONTROL COL,ROW TEXT | expect cell WINDOW CONTROL COL,ROW == TEXT"},
      {"expect cell dlgName grdColour 1,1 = x", "usage: expect cell WINDOW CONTROL COL,ROW TEXT | expect cell"},
      {"expect property 11 Pset Name contains \"\"", "every value contains the empty text: this expectation could not fail"},
      {"expect message contains \"\"", "every message contains the empty text: this expectation could not fail"},
      {"expect loaded \"\"", "every path ends in the empty text: this expectation could not fail"},
      {"expect no-call get_selection", "\"get_selection\" is no viewer function nor a call into a plug-in"},
      {"expect call on_plugin_loaded", "\"on_plugin_loaded\" is no viewer function nor a call into a plug-in"},
      {"expect calls \"\" 2", "\"\" is no viewer function nor a call into a plug-in"},
      {"simulate expect messages 0", "simulate takes a line of the viewer's own window (open, save, close, select, click CAPTION, ...), not \"expect messages 0\""},
      {"simulate click dlgName btnOk", "simulate takes a line of the viewer's own window"},
      {"simulate plugin unload", "no viewer loads or unloads a plug-in by itself: plugin lines cannot be simulated"},
      {"simulate select", "usage: select OBJECT... | select none"},
      {"click dlgName btnOk 1,2 3", "usage: click CAPTION | click WINDOW CONTROL [X,Y]"},
      {"end", "end without a modal block"},
      {"modal dlgName", "the modal block has no end"},
  };
  for (const auto& c : cases) {
    try {
      lumora::Scenario::fromText("# comment\n\n" + std::string(c.line) + "\n", "s.scenario", ".");
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const lumora::Error& e) {
      // rfind(prefix, 0) == 0 is a starts-with test: the message must begin with file, line and
      // expected text, and may go on past it, as the long list of key names does.
      EXPECT_EQ(std::string(e.what()).rfind(std::string("s.scenario:3: ") + c.message, 0), 0u) << e.what();
    }
  }
  // What the log can hold: viewer functions, exports and callbacks of a plug-in, the viewer's own.
  for (const char* name : {"get_selected", "message_box", "on_selection_change", "on_plugin_load", "on_model_load_v2",
                           "free_plugin", "on_tab_sheet_placement", "dlopen", "click"})
    EXPECT_NO_THROW(lumora::Scenario::fromText("expect no-call " + std::string(name) + "\nexpect call " + name + " 0\n", "s", "."))
        << name;
  // Both lines parse: a # after a word starts a trailing comment, and a quoted first word still
  // counts as the command.
  EXPECT_EQ(lumora::Scenario::fromText("open a  # the model\n\"click\" \"Im port\"\n", "s", ".").lines().size(), 2u);
  // The trailing comment is dropped and backslash escapes inside quotes are undone, so the quoted
  // text becomes the single word say "hi".
  EXPECT_EQ(lumora::splitWords("click \"say \\\"hi\\\"\" # x"), (std::vector<std::string>{"click", "say \"hi\""}));
}

TEST_F(ViewerTest, WindowLinesFindWindowsAndControlsOrStopTheRunNamingTheLine) {
  auto* form = Construct<TForm>(Application);
  form->Name = u"dlgA";
  form->Caption = u"A dialog";
  auto* box = new TCheckBox(form);
  box->Parent = form;
  box->Name = u"chkOne";
  // The & marks an accelerator in the caption; the check line names the box as One, without it.
  box->Caption = u"&One";
  form->Show();
  std::ostringstream out;
  const auto o = printingTo(out);
  // The window is found by its caption, quoted because it holds a blank, and the box by its
  // caption; expect checked then reaches both by Name. The windows line lists each open window as
  // two blanks, Name, class in parentheses and quoted caption.
  EXPECT_EQ(run("check \"A dialog\" One on\nexpect checked dlgA chkOne yes\nwindows\n", o), 0) << out.str();
  EXPECT_TRUE(box->Checked) << "found by its caption without the & marker";
  EXPECT_NE(out.str().find("  dlgA (TForm) \"A dialog\""), std::string::npos) << out.str();
  for (const char* line : {"click dlgA chkTwo", "click dlgB chkOne"}) {
    auto bad = lumora::Scenario::fromText(std::string("windows\n") + line + "\nwindows\n", "s.scenario", ".");
    try {
      bad.run(o);
      ADD_FAILURE() << "ran: " << line;
    } catch (const lumora::Error& e) {
      std::string m = e.what();
      EXPECT_EQ(m.rfind("s.scenario:2: ", 0), 0u) << m;
      // line[9] is the letter after "click dlg": 'A' for the unknown control on a known window,
      // 'B' for the unknown window. The second refusal lists the open windows, starting with dlgA.
      EXPECT_NE(m.find(line[9] == 'A' ? "has no control \"chkTwo\"" : "no open window \"dlgB\" (open: dlgA"), std::string::npos) << m;
    }
  }
  // A user cannot click a disabled control, so the click line throws instead of counting as a
  // failed expectation.
  box->Enabled = false;
  EXPECT_THROW(run("click dlgA chkOne\n", o), lumora::Error);
  // Closed holds for a window the run had, by any of its words, and is refused for a word that no
  // window of the run ever had.
  auto* never = Construct<TForm>(Application);
  // dlgNever is constructed but never shown, so no run ever had it as an open window.
  never->Name = u"dlgNever";
  out.str("");
  // The same run closes dlgA and then finds it closed by each of its words, so all four
  // expectations hold and the count is 0.
  EXPECT_EQ(run("close dlgA\nexpect window dlgA closed\nexpect window \"A dialog\" closed\nexpect window TForm closed\n"
                "expect window active closed\n",
                o),
            0)
      << out.str();
  EXPECT_NE(out.str().find("ok: window dlgA is closed"), std::string::npos) << out.str();
  // dlgAA is no prefix match for dlgA, and "A Dialog" differs from the caption only in case, so
  // each must be refused; words match whole and case-sensitive.
  for (const char* word : {"dlgAA", "dlgNever", "\"A Dialog\""}) {
    try {
      run("expect window " + std::string(word) + " closed\n", o);
      ADD_FAILURE() << word;
    } catch (const lumora::Error& e) {
      EXPECT_NE(std::string(e.what()).find("s.scenario:1: no window of this run was ever \""), std::string::npos) << e.what();
    }
  }
  never->Free();
  form->Free();
}

// Two panels each holding a button of one Name: the one shown is taken, or the one that the Name
// of its panel picks out; with both shown and no panel named, the refusal says how to name one.
TEST_F(ViewerTest, ControlsThatShareANameAreToldApartByWhatHoldsThem) {
  auto* form = Construct<TForm>(Application);
  form->Name = u"dlgP";
  form->SetBounds(0, 0, 300, 200);
  std::vector<std::string> clicked;
  std::vector<TPanel*> panels;
  for (const char16_t* name : {u"pnlLeft", u"pnlRight"}) {
    auto* p = new TPanel(form);
    p->Parent = form;
    p->Name = name;
    // The left panel spans x 0 to 110 and the right 120 to 230, so the two buttons do not overlap.
    p->SetBounds(panels.empty() ? 0 : 120, 40, 110, 40);
    auto* b = new TButton(p);  // each panel owns its own, as frames do
    b->Parent = p;
    b->Name = u"btnGo";
    b->SetBounds(5, 5, 80, 25);
    // Records the Name of the panel holding the clicked button, so the order of entries shows
    // which of the two same-named buttons each line reached.
    b->OnClick = [&clicked, p](TObject*) { clicked.push_back(p->Name.get().toUtf8()); };
    panels.push_back(p);
  }
  form->Show();
  std::ostringstream out;
  const auto o = printingTo(out);
  // PANEL/CONTROL picks the button inside that panel. The right one is clicked first, so the order
  // in clicked follows the script, not the order of the panels.
  EXPECT_EQ(run("click dlgP pnlRight/btnGo\nclick dlgP pnlLeft/btnGo\n", o), 0) << out.str();
  EXPECT_EQ(clicked, (std::vector<std::string>{"pnlRight", "pnlLeft"}));
  // Parsed once and run twice: refused while both buttons show, then accepted once the left panel
  // is hidden.
  auto both = lumora::Scenario::fromText("click dlgP btnGo\n", "s.scenario", ".");
  try {
    both.run(o);
    ADD_FAILURE() << "clicked one of two shown buttons";
  } catch (const lumora::Error& e) {
    // The refusal lists each candidate as Name (class) and its panel path, then tells how to name
    // one, so the message gives the line to write.
    EXPECT_NE(std::string(e.what()).find("btnGo (TButton) as pnlLeft/btnGo, btnGo (TButton) as pnlRight/btnGo; name"),
              std::string::npos)
        << e.what();
  }
  // With the left panel hidden only one btnGo shows, so the bare Name picks it.
  panels[0]->Visible = false;
  clicked.clear();
  EXPECT_EQ(both.run(o), 0) << out.str();
  EXPECT_EQ(clicked, (std::vector<std::string>{"pnlRight"})) << "the one shown";
  form->Free();
}

// Grid cells read as a user reads them, a click at a point of a control, and a control that has
// neither Name nor text found by its class.
TEST_F(ViewerTest, CellsAreReadPointsClickedAndControlsFoundByTheirClass) {
  auto* form = Construct<TForm>(Application);
  form->Name = u"dlgC";
  form->ClientWidth = 300;
  form->ClientHeight = 200;
  // Columns and rows both run 0 to 2, so the cell 3,0 checked below lies outside the grid.
  TStringGrid* grid = stringGrid(form, u"grdFruit", 300, 120, 3, 3);
  // SetCell takes column then row, as the COL,ROW of the scenario lines do.
  grid->SetCell(1, 2, u"pear");
  // The edit has no Name and no text, so the lines below reach it by its class word TEdit.
  auto* edit = new TEdit(form);
  edit->Parent = form;
  edit->SetBounds(0, 130, 100, 21);
  auto* panel = new TPanel(form);
  panel->Parent = form;
  panel->Name = u"pnlArrow";
  panel->SetBounds(120, 130, 60, 30);
  std::vector<std::pair<int, int>> pressed;
  // Records each press point in the panel's own client coordinates, which is what a click line's
  // X,Y gives.
  panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { pressed.emplace_back(x, y); };
  form->Show();
  std::ostringstream out;
  const auto o = printingTo(out);
  auto s = lumora::Scenario::fromText(
      "expect cell dlgC grdFruit 1,2 pear\nexpect cell dlgC grdFruit 1,2 plum\ntype dlgC TEdit abc\n"
      "expect text dlgC TEdit abc\nclick dlgC pnlArrow 55,4\n",
      "s.scenario", ".");
  // Of five lines only the plum expectation fails, so the count is 1. The lines after it still
  // run, which the edit's text and the recorded press prove.
  EXPECT_EQ(s.run(o), 1) << out.str();
  // Passing and failing lines both say what the cell reads, so a failure shows the actual text
  // beside the wanted one.
  EXPECT_NE(out.str().find("ok: cell 1,2 of grdFruit (TStringGrid) holds \"pear\" (it reads \"pear\")"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("s.scenario:2: expectation failed: cell 1,2 of grdFruit (TStringGrid) holds \"plum\" (it reads \"pear\")"),
            std::string::npos)
      << out.str();
  EXPECT_EQ(edit->Text.get(), u"abc");
  // The point 55,4 of the click line arrives unchanged as the panel's own coordinates.
  EXPECT_EQ(pressed, (std::vector<std::pair<int, int>>{{55, 4}}));
  // The panel is 60 wide, so x runs 0 to 59 and 60,4 is refused, giving the control's size. The
  // grid's columns run 0 to 2, so 3,0 has no cell.
  struct Case {
    const char* line;
    const char* message;
  } bad[] = {
      {"expect cell dlgC grdFruit 3,0 x", "grdFruit (TStringGrid) has no cell 3,0"},
      {"expect cell dlgC pnlArrow 0,0 x", "pnlArrow (TPanel) is no grid"},
      {"expect cell dlgC grdFruit one x", "a grid cell is written COL,ROW, not \"one\""},
      {"click dlgC pnlArrow 60,4", "cannot click pnlArrow (TPanel) at 60,4: it is 60x30"},
      {"click dlgC pnlArrow 5", "a point is written X,Y, not \"5\""},
  };
  for (const auto& c : bad) expectRefused(c.line, c.message, o);
  // Still only the one press from the accepted click.
  EXPECT_EQ(pressed.size(), 1u) << "a refused click presses nothing";
  form->Free();
}

// expect cell in its two forms, against a cell that holds the text, one that holds a longer text
// and an empty one: each line holds or fails as its words say, and says what the cell reads.
TEST_F(ViewerTest, ExpectCellHoldsAsItsWordsSayAndSaysWhatTheCellReads) {
  auto* form = Construct<TForm>(Application);
  form->Name = u"dlgE";
  // Two columns and four rows: cell 1,1 holds "10", 1,2 holds "100", and 1,3 stays empty.
  TStringGrid* grid = stringGrid(form, u"grd", 200, 100, 2, 4);
  grid->SetCell(1, 1, u"10");
  grid->SetCell(1, 2, u"100");
  form->Show();
  // line holds the words after the grid's Name, holds whether the expectation passes, and said is
  // how the log describes it. A bare text passes when the cell contains it ("100" holds "10"), ==
  // demands the exact text, a quoted empty text means the cell is empty, and a lone == with
  // nothing after is taken as the text "==".
  struct Case {
    const char* line;
    bool holds;
    const char* said;
  } cases[] = {
      {"1,1 10", true, "holds \"10\" (it reads \"10\")"},
      {"1,2 10", true, "holds \"10\" (it reads \"100\")"},
      {"1,3 10", false, "holds \"10\" (it reads \"\")"},
      {"1,1 == 10", true, "reads exactly \"10\" (it reads \"10\")"},
      {"1,2 == 10", false, "reads exactly \"10\" (it reads \"100\")"},
      {"1,3 == 10", false, "reads exactly \"10\" (it reads \"\")"},
      {"1,1 \"\"", false, "is empty (it reads \"10\")"},
      {"1,2 \"\"", false, "is empty (it reads \"100\")"},
      {"1,3 \"\"", true, "is empty (it reads \"\")"},
      {"1,2 == \"\"", false, "reads exactly \"\" (it reads \"100\")"},
      {"1,3 == \"\"", true, "reads exactly \"\" (it reads \"\")"},
      {"1,3 ==", false, "holds \"==\" (it reads \"\")"},
  };
  std::ostringstream out;
  const auto o = printingTo(out);
  for (const auto& c : cases) {
    out.str("");
    // Each case is one expectation, so a failing case counts exactly 1.
    EXPECT_EQ(run("expect cell dlgE grd " + std::string(c.line) + "\n", o), c.holds ? 0 : 1) << c.line;
    // substr(0, 3) takes the COL,ROW of the case, for example "1,2" out of "1,2 == 10"; every
    // case's cell is three characters long.
    const std::string said = std::string(c.holds ? "ok: " : "s.scenario:1: expectation failed: ") + "cell " +
                             std::string(c.line).substr(0, 3) + " of grd (TStringGrid) " + c.said + "\n";
    EXPECT_NE(out.str().find(said), std::string::npos) << c.line << "\n" << out.str();
  }
  form->Free();
}

// A panel docked into a window of the viewer (a form without a border whose parent window is
// not one of ours), as a plug-in docks a panel in its tab sheet: listed, pictured without a frame,
// and its grid's cells double-clicked.
TEST_F(ViewerTest, ADockedPanelIsListedPicturedAndItsGridCellsDoubleClicked) {
  auto* host = Construct<TForm>(Application);
  host->Name = u"frmHost";
  host->Show();
  auto* panel = Construct<TForm>(Application);
  panel->Name = u"pnlData";
  panel->BorderStyle = bsNone;
  // ParentWindow takes a window handle, not a control, so the panel sits inside host only as a
  // native child window. The windows line still lists it under its own Name.
  panel->ParentWindow = host->Handle;
  panel->ClientWidth = 200;
  panel->ClientHeight = 120;
  auto* grid = new TStringGrid(panel);
  grid->Parent = panel;
  grid->Name = u"grdData";
  // alClient makes the grid fill the panel's 200x120 client area.
  grid->Align = alClient;
  grid->ColCount = 3;
  grid->RowCount = 4;
  std::vector<std::pair<int, int>> doubleClicked;
  // Reads Col and Row when the double-click arrives, so each pair is the cell the line selected
  // before double-clicking it.
  grid->OnDblClick = [&](TObject*) { doubleClicked.emplace_back(grid->Col, grid->Row); };
  panel->Show();
  std::string png = path("panel.png");
  std::ostringstream out;
  const auto o = printingTo(out);
  // The saved picture is expected at 200x120, the client size set above, since the borderless form
  // has no frame to add.
  auto s = lumora::Scenario::fromText("windows\ndblclick pnlData grdData 1,2\ndblclick pnlData grdData 2,3\npng pnlData \"" + png +
                                          "\"\nexpect picture \"" + png + "\" 200 120\n",
                                      "s.scenario", ".");
  EXPECT_EQ(s.run(o), 0) << out.str();
  // The docked form is listed among the windows like any shown form.
  EXPECT_NE(out.str().find("  pnlData (TForm)"), std::string::npos) << out.str();
  EXPECT_EQ(doubleClicked, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}})) << "each on its cell";
  // Refused in turn: a cell given without its row, column 5 of a grid whose columns run 0 to 2,
  // and a double-click on frmHost with - as the control.
  for (const char* line : {"dblclick pnlData grdData 1", "dblclick pnlData grdData 5,1", "dblclick frmHost - 0,0"}) {
    auto bad = lumora::Scenario::fromText(std::string(line) + "\n", "s.scenario", ".");
    EXPECT_THROW(bad.run(o), lumora::Error) << line;
  }
  // Still only the two double-clicks of the accepted lines.
  EXPECT_EQ(doubleClicked.size(), 2u) << "a refused line double-clicks nothing";
  panel->Free();
  host->Free();
}

// A window of many kinds of controls, and the dialog its button opens modally.
struct Windows {
  // Members are initialised in declaration order, so main exists before the add calls below create
  // controls owned by it and placed on it.
  TForm* main = Construct<TForm>(Application);
  TForm* modal = Construct<TForm>(Application);
  TCheckBox* box = add<TCheckBox>(u"chkBox", 10, 10, 100, 17);
  TRadioButton* first = add<TRadioButton>(u"rdoFirst", 10, 30, 100, 17);
  TRadioButton* second = add<TRadioButton>(u"rdoSecond", 10, 50, 100, 17);
  TEdit* edit = add<TEdit>(u"edtText", 10, 70, 100, 21);
  TListBox* list = add<TListBox>(u"lstItems", 120, 10, 80, 60);
  TComboBox* combo = add<TComboBox>(u"cmbUnit", 120, 80, 80, 21);
  TStringGrid* grid = add<TStringGrid>(u"grdCells", 210, 10, 150, 80);
  TButton* open = add<TButton>(u"btnOpen", 10, 100, 75, 25);
  // keys counts F5 presses that reach the form; doubleClicks counts double-clicks on the grid.
  int keys = 0, doubleClicks = 0;
  Windows() {
    main->Name = u"dlgMain";
    main->SetBounds(0, 0, 400, 200);
    // KeyPreview passes keys to the form's OnKeyDown before the focused control gets them, so a
    // key line is seen whichever control has focus.
    main->KeyPreview = true;
    // The bool comparison adds 1 only for F5.
    main->OnKeyDown = [this](TObject*, WORD& key, TShiftState) { keys += key == VK_F5; };
    modal->Name = u"dlgModal";
    modal->Caption = u"Modal";
    modal->SetBounds(50, 50, 200, 100);
    // rdoFirst starts checked, so a line that checks rdoSecond visibly moves the choice.
    first->Checked = true;
    for (const char16_t* t : {u"one", u"two", u"three"}) {
      list->Items->Add(t);
      combo->Items->Add(t);
    }
    // A drop-down list lets the combo take only one of its items, so choose must pick by item
    // text.
    combo->Style = csDropDownList;
    grid->OnDblClick = [this](TObject*) { ++doubleClicks; };
    // ShowModal returns only when the dialog closes, so a run that clicks btnOpen must answer
    // dlgModal in a modal block, or the run cancels it.
    open->OnClick = [this](TObject*) { modal->ShowModal(); };
    main->Show();
  }
  ~Windows() {
    // Freeing each form frees the controls it owns; the dialog goes first, so the form whose
    // button opens it outlives it.
    modal->Free();
    main->Free();
  }
  template <class T>
  T* add(const char16_t* name, int left, int top, int width, int height) {
    // Owned and parented by main, so each control is freed with main and found among its controls.
    T* c = new T(main);
    c->Parent = main;
    c->Name = name;
    c->SetBounds(left, top, width, height);
    return c;
  }
};

// A window behind a modal dialog, which the dialog disabled: a user can act on none of its
// controls, so each acting line on it is refused naming the modal window, and changes nothing;
// without the dialog the same line does what it says.
TEST_F(ViewerTest, LinesOnAWindowBehindAModalDialogAreRefusedNamingTheDialog) {
  struct Case {
    const char* line;
    const char* refusal;  // what the message says after "cannot "
    // done tells whether the line's effect happened; it is checked after the refused run and again
    // after the run without the dialog.
    std::function<bool(Windows&)> done;
  } cases[] = {
      {"click dlgMain chkBox", "click chkBox (TCheckBox)", [](Windows& w) { return w.box->Checked.get(); }},
      {"click dlgMain rdoSecond 5,5", "click rdoSecond (TRadioButton)", [](Windows& w) { return w.second->Checked.get(); }},
      {"check dlgMain chkBox on", "tick chkBox (TCheckBox)", [](Windows& w) { return w.box->Checked.get(); }},
      {"check dlgMain rdoSecond on", "tick rdoSecond (TRadioButton)", [](Windows& w) { return w.second->Checked.get(); }},
      {"dblclick dlgMain grdCells 1,1", "double-click grdCells (TStringGrid)", [](Windows& w) { return w.doubleClicks == 1; }},
      {"choose dlgMain lstItems two", "choose in lstItems (TListBox)", [](Windows& w) { return w.list->ItemIndex == 1; }},
      {"choose dlgMain cmbUnit three", "choose in cmbUnit (TComboBox)", [](Windows& w) { return w.combo->ItemIndex == 2; }},
      {"choose dlgMain grdCells 2,3", "choose in grdCells (TStringGrid)", [](Windows& w) { return w.grid->Row == 3; }},
      {"type dlgMain edtText abc", "type into edtText (TEdit)", [](Windows& w) { return w.edit->Text.get() == u"abc"; }},
      {"focus dlgMain edtText", "focus edtText (TEdit)", [](Windows& w) { return w.edit->Focused(); }},
      {"key dlgMain F5", "press keys in dlgMain (TForm)", [](Windows& w) { return w.keys == 1; }},
      {"close dlgMain", "close dlgMain (TForm)", [](Windows& w) { return !w.main->Visible; }},
  };
  std::ostringstream out;
  const auto o = printingTo(out);
  for (const auto& c : cases) {
    {
      // A fresh Windows for each case, so one line's effect cannot show in the next case.
      Windows w;
      auto behind = lumora::Scenario::fromText("modal dlgModal\n  " + std::string(c.line) + "\nend\nclick dlgMain btnOpen\n",
                                               "s.scenario", ".");
      try {
        behind.run(o);
        ADD_FAILURE() << "ran behind the dialog: " << c.line;
      } catch (const lumora::Error& e) {
        EXPECT_EQ(std::string(e.what()), "s.scenario:2: cannot " + std::string(c.refusal) +
                                             ": window dlgMain (TForm) is disabled by the modal window dlgModal (TForm) \"Modal\"")
            << c.line;
      }
      // The refused line changed nothing.
      EXPECT_FALSE(c.done(w)) << c.line << ": done behind the dialog";
      // The run stopped, so the dialog was cancelled rather than left open.
      EXPECT_FALSE(w.modal->Visible) << c.line << ": the dialog is cancelled";
    }
    // A second, untouched Windows: with no dialog open the same line must succeed.
    Windows w;
    EXPECT_EQ(run(std::string(c.line) + "\n", o), 0) << c.line;
    EXPECT_TRUE(c.done(w)) << c.line << ": not done without the dialog\n" << out.str();
  }
  // What the user sees: the controls behind the dialog are not enabled, those on it are.
  Windows w;
  auto* ok = new TButton(w.modal);
  ok->Parent = w.modal;
  ok->Name = u"btnOk";
  // A button whose ModalResult is mrOk closes the dialog with that answer when clicked.
  ok->ModalResult = mrOk;
  out.str("");
  // The block's second line wants chkBox enabled while the dialog is open, the one failure
  // counted. The last line, after btnOk closed the dialog, holds again.
  auto looks = lumora::Scenario::fromText(
      "modal dlgModal\n  expect enabled dlgMain chkBox no\n  expect enabled dlgMain chkBox yes\n  expect enabled dlgModal btnOk yes\n"
      "  click dlgModal btnOk\nend\nclick dlgMain btnOpen\nexpect enabled dlgMain chkBox yes\n",
      "s.scenario", ".");
  EXPECT_EQ(looks.run(o), 1) << out.str();
  EXPECT_NE(out.str().find("ok: chkBox (TCheckBox) is not enabled (window dlgMain (TForm) is disabled by the modal window "
                           "dlgModal (TForm) \"Modal\")"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("s.scenario:3: expectation failed: chkBox (TCheckBox) is enabled (window dlgMain"), std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("ok: chkBox (TCheckBox) is enabled\n"), std::string::npos) << "again once the dialog closed";
}

// A modal window that the scenario does not answer is cancelled, which changes what the run did:
// that is said with the line that opened it even when the run says nothing else (--quiet).
TEST_F(ViewerTest, AQuietRunStillSaysThatAModalWindowWasCancelled) {
  Windows w;
  // A default ScenarioOptions prints nothing of the run, yet the two cancellation notes still
  // reach standard error, which is captured here.
  lumora::ScenarioOptions quiet;
  auto s = lumora::Scenario::fromText(
      "click dlgMain btnOpen\nmodal dlgModal\n  expect enabled dlgModal - yes\nend\nclick dlgMain btnOpen\n", "s.scenario", ".");
  testing::internal::CaptureStderr();
  EXPECT_EQ(s.run(quiet), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  // Each note names the line that opened the window, then Name, class, caption, size and the words
  // modal active.
  EXPECT_EQ(said,
            "s.scenario:1: modal window dlgModal (TForm) \"Modal\" 200x100 modal active was not answered: it is cancelled\n"
            "s.scenario:5: modal window dlgModal (TForm) \"Modal\" 200x100 modal active was left open by its lines: it is "
            "cancelled\n");
}

// A control outside the part of its window in view: the window scrolls it into view before the
// click, as a user scrolls to it; what no scrolling brings into view (a control beyond the edge of
// the panel that holds it) is not clicked.
TEST_F(ViewerTest, AClickOnAControlOutOfViewScrollsItIntoViewFirst) {
  auto* form = Construct<TForm>(Application);
  form->Name = u"dlgLong";
  form->BorderStyle = bsNone;
  form->SetBounds(0, 0, 300, 200);
  // A range of 1000 under a 200-pixel view lets the form scroll down as far as position 800.
  form->VertScrollBar->Range = 1000;
  auto add = [&](auto* c, TWinControl* parent, const char16_t* name, int top) {
    c->Parent = parent;
    c->Name = name;
    c->SetBounds(10, top, 120, 20);
    return c;
  };
  // chkFar at 900 and chkFarther at 975 both lie below the first 200 pixels in view.
  auto* far = add(new TCheckBox(form), form, u"chkFar", 900);
  auto* farther = add(new TCheckBox(form), form, u"chkFarther", 975);
  auto* panel = add(new TPanel(form), form, u"pnlSmall", 10);
  // The panel is 40 high: btnBeyond at top 50 lies wholly below its edge, and btnHalf at top 30
  // shows only its top 10 pixels.
  panel->Height = 40;
  // Owned by the form but placed on the panel, so the panel's edge clips it.
  auto* beyond = add(new TButton(form), panel, u"btnBeyond", 50);
  auto* half = add(new TButton(form), panel, u"btnHalf", 30);
  int beyondClicks = 0, halfClicks = 0;
  beyond->OnClick = [&](TObject*) { ++beyondClicks; };
  half->OnClick = [&](TObject*) { ++halfClicks; };
  form->Show();
  std::ostringstream out;
  const auto o = printingTo(out);
  EXPECT_EQ(run("click dlgLong chkFar\ncheck dlgLong chkFarther on\n", o), 0) << out.str();
  EXPECT_TRUE(far->Checked) << "scrolled into view and ticked";
  EXPECT_TRUE(farther->Checked);
  // chkFarther spans 975 to 995; scrolling until its bottom meets the bottom of the 200-pixel view
  // gives 995 - 200 = 795.
  EXPECT_EQ(form->VertScrollBar->Position, 795) << "the last one whole at the bottom";
  EXPECT_EQ(run("click dlgLong pnlSmall/btnHalf\n", o), 0) << out.str();
  EXPECT_EQ(halfClicks, 1) << "clicked in the part that shows";
  // btnHalf's showing part is 0,0 to 110,10: the panel's 120-wide client minus the left of 10, and
  // 40 minus the top of 30. So the point 60,15 falls below it.
  struct Case {
    const char* line;
    const char* message;
  } bad[] = {
      {"click dlgLong btnBeyond", "cannot click btnBeyond (TButton): no scrolling brings it into view (it lies at 10,50 "
                                  "of the client area of pnlSmall (TPanel), 120x40)"},
      {"dblclick dlgLong btnBeyond", "cannot double-click btnBeyond (TButton): no scrolling brings it into view"},
      {"choose dlgLong btnBeyond x", "cannot choose in btnBeyond (TButton): no scrolling brings it into view"},
      {"click dlgLong btnHalf 60,15", "cannot click btnHalf (TButton) at 60,15: that point is out of view (what shows of it "
                                      "is 0,0 to 110,10)"},
  };
  // Each refusal is the run's first and only line, hence the prefix "s.scenario:1: ".
  for (const auto& c : bad) expectRefused(c.line, std::string("s.scenario:1: ") + c.message, o);
  // None of the refused lines reached either button.
  EXPECT_EQ(beyondClicks, 0);
  EXPECT_EQ(halfClicks, 1);
  form->Free();
}

// The regional settings as they were before the test.
struct RestoreSeparators {
  // Captures both separators on construction; the destructor restores them even when an ASSERT
  // ends the test early.
  char16_t decimal = FormatSettings.DecimalSeparator, thousands = FormatSettings.ThousandSeparator;
  ~RestoreSeparators() {
    FormatSettings.DecimalSeparator = decimal;
    FormatSettings.ThousandSeparator = thousands;
  }
};

// The regional settings a scenario sets are what the platform answers from that line on; a
// separator that would make numbers unreadable, or two equal ones, are refused.
TEST_F(ViewerTest, RegionalLinesSetTheSeparatorsThePlatformAnswers) {
  RestoreSeparators restore;
  // Cases run in order, and a line changes only the separators it names. "regional decimal point"
  // therefore keeps the no-break space thousands separator set by the case before it.
  const struct {
    const char* line;
    char16_t decimal, thousands;
  } good[] = {
      {"regional decimal comma thousands space", u',', u' '},
      {"regional thousands nbsp", u',', u'\u00A0'},
      {"regional decimal point", u'.', u'\u00A0'},
      {"regional thousands \"'\" decimal \"\u00B7\"", u'\u00B7', u'\''},
      {"regional decimal comma thousands point", u',', u'.'},
  };
  lumora::ScenarioOptions o;
  for (const auto& c : good) {
    // Only the line's effect on FormatSettings is checked, not the count it returns.
    run(std::string(c.line) + "\n", o);
    EXPECT_EQ(FormatSettings.DecimalSeparator, c.decimal) << c.line;
    EXPECT_EQ(FormatSettings.ThousandSeparator, c.thousands) << c.line;
    // FloatToStr follows the separator just set: after "decimal comma", 2.5 prints as 2,5.
    EXPECT_EQ(FloatToStr(2.5), String(u"2") + c.decimal + u"5") << c.line;
  }
  const struct {
    const char* line;
    const char* message;
  } bad[] = {
      {"regional decimal 5", "\"5\" is no separator"},
      {"regional decimal E", "\"E\" is no separator"},
      {"regional decimal ab", "\"ab\" is no separator"},
      {"regional comma", "usage: regional decimal CHAR"},
      {"regional decimal comma decimal point", "usage: regional decimal CHAR"},
      {"regional decimal space thousands \" \"", "the decimal and the thousands separator are both space"},
  };
  // These refusals come from fromText alone, before anything runs.
  for (const auto& c : bad) {
    try {
      lumora::Scenario::fromText(std::string(c.line) + "\n", "s.scenario", ".");
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const lumora::Error& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("s.scenario:1: ") + c.message), std::string::npos) << e.what();
    }
  }
  // Setting one separator to the other's character is refused when the line runs, changing nothing.
  try {
    // After the last good case the decimal is ',' and the thousands '.', so "thousands comma"
    // would make both ','. That clash depends on the separators current when the line runs, so
    // only run can refuse it.
    run("regional thousands comma\n", o);
    ADD_FAILURE() << "ran";
  } catch (const lumora::Error& e) {
    EXPECT_NE(std::string(e.what()).find("the decimal and the thousands separator are both \",\""), std::string::npos) << e.what();
  }
  // The refused line left the thousands separator as it was.
  EXPECT_EQ(FormatSettings.ThousandSeparator, u'.');
}

// The separators lumora-sim starts with (--decimal, --thousands): a separator given alone that is
// the other's default swaps them; an empty value is given, and is no separator.
TEST_F(ViewerTest, TheSeparatorsGivenAtTheStartAreRefusedAsTheRegionalLineRefusesThem) {
  RestoreSeparators restore;
  using Given = std::optional<std::string>;
  // A nullopt stands for an option not given on the command line.
  const struct {
    Given decimal, thousands;
    char16_t wantDecimal, wantThousands;
    const char* refusal;
  } cases[] = {
      {"comma", std::nullopt, u',', u'.', nullptr},
      {std::nullopt, "point", u',', u'.', nullptr},
      {"comma", "nbsp", u',', u'\u00A0', nullptr},
      {"point", std::nullopt, u'.', u',', nullptr},
      {std::nullopt, "space", u'.', u' ', nullptr},
      {"", std::nullopt, u'.', u',', "--decimal: \"\" is no separator"},
      {std::nullopt, "", u'.', u',', "--thousands: \"\" is no separator"},
      {"comma", "", u'.', u',', "--thousands: \"\" is no separator"},
      {"space", "space", u'.', u',', "the decimal and the thousands separator are both space"},
  };
  // Every case starts from point and comma. A thousands "point" given alone is the decimal's
  // default, so the decimal becomes ','. A decimal "point" alone is already the decimal, so
  // nothing swaps.
  for (const auto& c : cases) {
    FormatSettings.DecimalSeparator = u'.';
    FormatSettings.ThousandSeparator = u',';
    // Labels the case in failure messages, with "-" for an option not given.
    const std::string what = c.decimal.value_or("-") + " " + c.thousands.value_or("-");
    try {
      lumora::startWithSeparators(c.decimal, c.thousands);
      // No exception was thrown, so the case must expect no refusal.
      EXPECT_FALSE(c.refusal) << what;
    } catch (const lumora::Error& e) {
      // The refusal must begin the message, naming the option whose value is refused.
      EXPECT_TRUE(c.refusal && std::string(e.what()).rfind(c.refusal, 0) == 0) << what << ": " << e.what();
    }
    // A refused case changes nothing: "comma" with an empty thousands leaves point and comma,
    // though comma alone would have been accepted.
    EXPECT_EQ(FormatSettings.DecimalSeparator, c.wantDecimal) << what;
    EXPECT_EQ(FormatSettings.ThousandSeparator, c.wantThousands) << what;
  }
}

// What a failure shows of a text: its control characters escaped, so that a text holding them reads
// as it is; and a click on a ribbon button that is not there is refused before anything says it.
TEST_F(ViewerTest, FailuresShowControlCharactersEscapedAndARefusedClickIsNotSaid) {
  auto* form = Construct<TForm>(Application);
  form->Name = u"dlgA";
  auto* edit = new TEdit(form);
  edit->Parent = form;
  edit->Name = u"edtFilter";
  // The text holds DEL, a tab and U+0085, each a control character.
  edit->Text = u"co\u007f2\t\u0085";
  form->Show();
  std::ostringstream out;
  const auto o = printingTo(out);
  EXPECT_EQ(run("expect text dlgA edtFilter co2\n", o), 1);
  EXPECT_NE(out.str().find("s.scenario:1: expectation failed: the text of edtFilter (TEdit) is \"co2\" (it is "
                           "\"co\\x7F2\\t\\u0085\")"),
            std::string::npos)
      << out.str();
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"click dlgA \"btn\x01\"", "has no control \"btn\\x01\""},
      {"click \"Ghost\x1b\"", "s.scenario:1: no button is captioned \"Ghost\\x1B\""},
      {"context click Ghost", "s.scenario:1: the context menu has no button captioned \"Ghost\""},
  };
  for (const auto& c : cases) {
    out.str("");
    try {
      run(std::string(c.line) + "\n", o);
      ADD_FAILURE() << c.line;
    } catch (const lumora::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // Neither log form appears, so each click was refused before the log said it was done.
    EXPECT_EQ(out.str().find("\n  click"), std::string::npos) << "said as done: " << out.str();
    EXPECT_EQ(out.str().find("\n  context click"), std::string::npos) << "said as done: " << out.str();
  }
  EXPECT_EQ(lumora::escapeControls("a\x7f\r\n\xc2\x9f\xc2\xa0\xc3\xa9"), "a\\x7F\\r\\n\\u009F\xc2\xa0\xc3\xa9");
  form->Free();
}

TEST_F(ViewerTest, AScenarioLineThatCannotBeDoneStopsTheRunWithItsLine) {
  std::string model = CARBONET_SOURCE_DIR "/samples/house.model.json";
  auto s = lumora::Scenario::fromText("open " + model + "\nselect 11\nselect \"No such wall\"\nselect 12\n", "s.scenario", ".");
  std::ostringstream out;
  const auto o = printingTo(out);
  try {
    s.run(o);
    ADD_FAILURE() << "ran through";
  } catch (const lumora::Error& e) {
    EXPECT_EQ(std::string(e.what()), "s.scenario:3: the model has no object named \"No such wall\"");
  }
  EXPECT_EQ(viewer().selected(), (std::vector<lumora::ObjectId>{11}));
}

TEST_F(ViewerTest, FailedExpectationsAreCountedAndTheRunGoesOn) {
  std::string model = CARBONET_SOURCE_DIR "/samples/house.model.json";
  auto s = lumora::Scenario::fromText("open " + model +
                                          "\nexpect property 11 Pset_WallCommon Reference == W-02\n"
                                          "expect property 11 Pset_WallCommon Reference == W-01\n"
                                          "expect property 11 Qto_WallBaseQuantities Width == 0.4000000000001\n"
                                          "expect messages 1\n",
                                      "s.scenario", ".");
  std::ostringstream out;
  const auto o = printingTo(out);
  EXPECT_EQ(s.run(o), 2);
  EXPECT_NE(out.str().find("s.scenario:2: expectation failed: property 11 \"Pset_WallCommon\" \"Reference\" == W-02 (it is W-01)"),
            std::string::npos)
      << out.str();
  // expect messages compares the count of message boxes shown during the run.
  EXPECT_NE(out.str().find("s.scenario:5: expectation failed: 0 message boxes, expected 1"), std::string::npos);
}

// --- a plug-in loaded as the viewer loads it ---

class PluginTest : public ViewerTest {
 protected:
  // Returns the id the viewer gives the plug-in.
  int load() { return viewer().loadPlugin(LUMORA_TEST_PLUGIN); }
  int count(const char* what) {
    // Looks up test_plugin_count, a counter the test plug-in exports, in the library of the first
    // loaded plug-in, so it needs load to have run.
    auto f = reinterpret_cast<int (*)(const char*)>(dlsym(viewer().plugins().front()->library, "test_plugin_count"));
    return f(what);
  }
};

TEST_F(PluginTest, LoadingCallsTheEntryPointsAndTheRegistrationsFollowThem) {
  int id = load();
  // The first plug-in loaded in a fresh viewer gets id 1.
  EXPECT_EQ(id, 1);
  const lumora::LoadedPlugin& p = *viewer().plugin(id);
  EXPECT_EQ(p.name, u"Test plug-in");
  EXPECT_EQ(p.versionMajor, 5);
  EXPECT_EQ(p.versionMinor, 49);
  EXPECT_EQ(p.folder, "test_plugin");
  // Its entry point looked up 36 names in the viewer's executable while it attached.
  EXPECT_EQ(p.namesLookedUp, 36);
  // One of the 36 names looked up is not found among the viewer's exports.
  EXPECT_EQ(p.namesFound, 35);
  std::vector<std::string> order;
  // Keeps calls into the plug-in and callbacks named on_..., in log order; the indices below fix
  // the load sequence from dlopen through on_save_lmf.
  for (const auto& c : viewer().calls())
    if (c.toPlugin || c.name.rfind("on_", 0) == 0) order.push_back(c.name);
  ASSERT_GE(order.size(), 21u);
  EXPECT_EQ(order[0], "dlopen");
  // The dlopen entry's result records the lookups the plug-in made while attaching.
  EXPECT_EQ(viewer().calls().front().result, "attached; looked up 36 viewer function names, found 35");
  EXPECT_EQ(order[1], "get_api_verion");
  EXPECT_EQ(order[2], "get_plugin_info");
  EXPECT_EQ(order[3], "on_plugin_load");
  EXPECT_EQ(order[4], "on_measure_change");
  EXPECT_EQ(order[18], "on_object_list_changed");
  EXPECT_EQ(order[19], "on_model_load");
  EXPECT_EQ(order[20], "on_save_lmf");
  // The tab sheet it activated is placed once its load has returned.
  EXPECT_EQ(count("placement"), 1);
  EXPECT_EQ(count("sheet_change"), 1);
  // The plug-in registered three buttons during load.
  EXPECT_EQ(viewer().buttons().size(), 3u);
  // Unloading removes the plug-in's buttons and event registrations, and dlclose is the last call
  // logged.
  viewer().unloadPlugins();
  EXPECT_TRUE(viewer().buttons().empty());
  EXPECT_EQ(viewer().registrations(lumora::Event::SelectionChange), 0u);
  EXPECT_EQ(viewer().calls().back().name, "dlclose");
  EXPECT_TRUE(viewer().problems().empty());
}

TEST_F(PluginTest, AnExceptionOutOfAPluginIsReportedAsAProblem) {
  load();
  // The Throw button's callback throws; the viewer catches it and records a problem instead of
  // letting it out.
  viewer().clickButton(u"Throw");
  ASSERT_EQ(viewer().problems().size(), 1u);
  EXPECT_NE(viewer().problems()[0].find("click callback of \"Throw\" let an exception out: the test button failed"),
            std::string::npos)
      << viewer().problems()[0];
}

TEST_F(PluginTest, EventsFromTheUserReachThePlugin) {
  load();
  viewer().openModel(CARBONET_SOURCE_DIR "/samples/house.model.json");
  EXPECT_EQ(count("model_load"), 1);
  // One model load reaches both the old and the v2 model-load callbacks, once each.
  EXPECT_EQ(count("model_load_v2"), 1);
  viewer().userSelect({11});
  EXPECT_EQ(count("selection_change"), 1);
  viewer().openContextMenu();
  ASSERT_EQ(viewer().contextButtons().size(), 1u);
  viewer().clickContextButton(u"Context action");
  EXPECT_EQ(count("click"), 1);
  viewer().firePluginMessage(u"edivo.dll", u"Carbonet", 11);
  // Exported by the test plug-in: the text of the last plug-in message it received.
  auto last = reinterpret_cast<const char16_t* (*)()>(dlsym(viewer().plugins().front()->library, "test_plugin_last_message"));
  EXPECT_EQ(std::u16string(last()), u"Carbonet");
  // The log renders the call with its arguments named and its result after the arrow.
  EXPECT_EQ(viewer().calls().back().text(), "[1] => on_plugin_message(sender=\"edivo.dll\", text=\"Carbonet\", id=11) -> 1");
  viewer().guiColorsChange();
  EXPECT_EQ(count("colors"), 1);
  // Loading the same library again is refused while it is loaded.
  EXPECT_THROW(viewer().loadPlugin(LUMORA_TEST_PLUGIN), lumora::Error) << "a plug-in of that name is loaded";
}

// The viewer's theme set before a plug-in loads reaches it through get_gui_theme alone; a switch
// while it is loaded sends it the colours change, once per change.
TEST_F(PluginTest, AThemeChangeSendsTheColoursChangeToLoadedPlugins) {
  viewer().setTheme(2);
  load();
  // A theme set before the load sends no colours change.
  EXPECT_EQ(count("colors"), 0) << "set before the load";
  viewer().setTheme(1);
  EXPECT_EQ(count("colors"), 1);
  EXPECT_EQ(viewer().theme(), 1);
  // Setting the theme already current sends nothing.
  viewer().setTheme(1);
  EXPECT_EQ(count("colors"), 1) << "the same theme again is no change";
  viewer().setTheme(0);
  EXPECT_EQ(count("colors"), 2);
  EXPECT_TRUE(viewer().problems().empty());
}

// The lines of the viewer's own window while a modal dialog is open: the dialog disabled the
// viewer's window too, so each is refused naming the dialog and changes nothing; without the
// dialog each does what it says. A simulate line is done behind the dialog.
TEST_F(PluginTest, ViewerLinesBehindAModalDialogAreRefusedNamingTheDialog) {
  // Writes a one-object model for the open line, so a done open shows as a loaded path ending in
  // this file name.
  const std::string other = file("other.model.json", "{\"format\": \"lumora-model\", \"objects\": [{\"id\": 5, \"entity\": \"IfcWall\"}]}");
  const std::string project = path("behind.lmf");
  auto has = [](const std::vector<lumora::ObjectId>& list, lumora::ObjectId id) {
    return std::find(list.begin(), list.end(), id) != list.end();
  };
  // Reads the text of Reference in Pset_WallCommon on object 11, or empty when there is none.
  auto reference = [] {
    for (const auto& set : viewer().model().find(11)->propertySets)
      for (const auto& p : set.properties)
        if (set.name == u"Pset_WallCommon" && p.name == u"Reference") return p.value.text;
    return std::u16string();
  };
  struct Case {
    std::string line;
    std::function<bool()> done;
  } cases[] = {
      {"open " + other, [] { return viewer().loadedPath().ends_with(u"other.model.json"); }},
      {"save " + project, [&] { return std::filesystem::exists(project); }},
      {"close", [] { return !viewer().hasModel(); }},
      {"select 11 12", [] { return viewer().selected() == std::vector<lumora::ObjectId>{11, 12}; }},
      {"current 12", [] { return viewer().current() == 12u; }},
      {"active 13", [] { return viewer().active() == std::vector<lumora::ObjectId>{13}; }},
      {"hide 30", [&] { return !has(viewer().visible(), 30); }},
      {"measure area 11=2", [] { return !viewer().measures().empty(); }},
      {"property 11 Pset_WallCommon Reference text W-99", [&] { return reference() == u"W-99"; }},
      {"click test.greet", [this] { return count("click") == 1; }},
      {"context", [this] { return count("context_menu") == 1; }},
      {"tab \"Test sheet\"", [this] { return count("placement") == 2; }},
      {"theme 2", [] { return viewer().theme() == 2; }},
      {"language de", [] { return viewer().language() == u"de"; }},
      {"view 100 80", [] { return viewer().viewRect().right - viewer().viewRect().left == 100; }},
      {"plugin unload", [] { return viewer().plugins().empty(); }},
  };
  std::ostringstream out;
  const auto o = printingTo(out);
  // Unloads, resets, loads the plug-in and opens the house model, so each run starts from one
  // plug-in and the same model.
  auto fresh = [this] {
    viewer().unloadPlugins();
    viewer().reset();
    load();
    viewer().openModel(CARBONET_SOURCE_DIR "/samples/house.model.json");
  };
  for (const auto& c : cases) {
    fresh();
    {
      Windows w;
      out.str("");
      try {
        // The echo after the dialog's opening click shows that the run stops at the refusal.
        run("modal dlgModal\n  " + c.line + "\nend\nclick dlgMain btnOpen\necho never reached\n", o);
        ADD_FAILURE() << "ran behind the dialog: " << c.line;
      } catch (const lumora::Error& e) {
        // The refusal quotes the whole line after "cannot do", then names the dialog that disabled
        // the viewer's window.
        EXPECT_EQ(std::string(e.what()), "s.scenario:2: cannot do " + c.line +
                                             ": the viewer's window is disabled by the modal window dlgModal (TForm) \"Modal\"");
      }
      EXPECT_FALSE(c.done()) << c.line << ": done behind the dialog";
      EXPECT_FALSE(w.modal->Visible) << c.line << ": the dialog is cancelled";
      EXPECT_EQ(out.str().find("never reached"), std::string::npos) << out.str();
      // Even the refused plugin unload left the plug-in loaded.
      EXPECT_EQ(viewer().plugins().size(), 1u) << c.line;
    }
    fresh();
    EXPECT_EQ(run(c.line + "\n", o), 0) << c.line;
    EXPECT_TRUE(c.done()) << c.line << ": not done without the dialog\n" << out.str();
  }
  // The model closed under the dialog by the viewer itself.
  fresh();
  Windows w;
  // simulate close is done behind the dialog, the viewer closing its model by itself. The
  // selection is then empty, and closing dlgModal answers it, so the opening click returns and
  // nothing fails.
  EXPECT_EQ(run("modal dlgModal\n  simulate close\n  expect selected none\n  close dlgModal\nend\nclick dlgMain btnOpen\n", o), 0)
      << out.str();
  EXPECT_FALSE(viewer().hasModel());
  EXPECT_TRUE(viewer().problems().empty());
}

// A line refused inside a nested modal dialog stops the run there: nothing of the block around
// it runs (no project saved, its dialog not answered with OK), nor any line after the one that
// opened the outer dialog, and the log does not say the refused click as done.
TEST_F(ViewerTest, ARefusalInANestedModalBlockStopsEveryBlockAroundIt) {
  Windows w;
  auto* inner = Construct<TForm>(Application);
  inner->Name = u"dlgInner";
  inner->Caption = u"Inner";
  inner->SetBounds(80, 80, 120, 60);
  auto* openInner = new TButton(w.modal);
  openInner->Parent = w.modal;
  openInner->Name = u"btnInner";
  openInner->SetBounds(5, 5, 60, 25);
  // Clicking btnInner shows dlgInner modally, which disables dlgModal while its block runs.
  openInner->OnClick = [inner](TObject*) { inner->ShowModal(); };
  auto* ok = new TButton(w.modal);
  ok->Parent = w.modal;
  ok->Name = u"btnOk";
  ok->SetBounds(70, 5, 60, 25);
  ok->ModalResult = mrOk;
  const std::string first = path("first.lmf"), second = path("second.lmf");
  viewer().openModel(CARBONET_SOURCE_DIR "/samples/house.model.json");
  std::ostringstream out;
  const auto o = printingTo(out);
  try {
    run("modal dlgModal\n"
        "  modal dlgInner\n"
        "    click dlgModal btnOk\n"
        "    echo never reached\n"
        "  end\n"
        "  click dlgModal btnInner\n"
        "  simulate save " + first + "\n"
        "  click dlgModal btnOk\n"
        "end\n"
        "click dlgMain btnOpen\n"
        "save " + second + "\n",
        o);
    ADD_FAILURE() << out.str();
  } catch (const lumora::Error& e) {
    EXPECT_EQ(std::string(e.what()), "s.scenario:3: cannot click btnOk (TButton): window dlgModal (TForm) is disabled by the "
                                     "modal window dlgInner (TForm) \"Inner\"");
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  // The stopped run cancelled both dialogs.
  EXPECT_FALSE(w.modal->Visible);
  EXPECT_FALSE(inner->Visible);
  EXPECT_EQ(w.modal->ModalResult, mrCancel) << "cancelled, not answered with OK";
  EXPECT_EQ(out.str().find("never reached"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("  click btnOk (TButton)"), std::string::npos) << "the refused click is not said\n" << out.str();
  // The click on btnInner was done before the refusal, so the log says it.
  EXPECT_NE(out.str().find("  click btnInner (TButton)"), std::string::npos) << out.str();
  inner->Free();
}

// Once a line of a modal block gave the window its answer (its OK or Cancel button, Escape, Enter,
// its close box), the window is closed for the script: each later line that acts on it or reads it
// is refused, naming the line that answered, and changes nothing: the answer stands.
TEST_F(ViewerTest, LinesAfterAModalWindowsAnswerAreRefusedAndTheAnswerStands) {
  struct Answer {
    // line answers the dialog; result is what ShowModal must return; name is how the refusal names
    // the answer.
    const char* line;
    int result;
    const char* name;
  } answers[] = {
      {"click dlgModal btnOk", mrOk, "OK"},
      {"click dlgModal btnCancel", mrCancel, "Cancel"},
      {"key dlgModal Escape", mrCancel, "Cancel"},
      {"key dlgModal Enter", mrOk, "OK"},
      {"close dlgModal", mrCancel, "Cancel"},
  };
  const std::string picture = path("after.png");
  // Lines that act on or read the dialog; each must be refused once the dialog has its answer.
  const std::string after[] = {"click dlgModal chkLoud",         "click dlgModal btnOk 5,5",     "dblclick dlgModal grdCells 1,1",
                         "choose dlgModal lstKind two",    "choose dlgModal grdCells 1,1", "check dlgModal chkLoud on",
                         "type dlgModal edtName abc",      "focus dlgModal edtName",       "key dlgModal Enter",
                         "close dlgModal",                 "dump window dlgModal",         "png dlgModal " + picture,
                         "expect text dlgModal edtName x", "expect checked dlgModal chkLoud no",
                         "expect enabled dlgModal btnOk yes", "expect cell dlgModal grdCells 1,1 x"};
  std::ostringstream out;
  const auto o = printingTo(out);
  // Every answer is paired with every later line: 5 times 16 runs, each with a freshly built
  // dialog.
  for (const Answer& a : answers)
    for (const std::string& line : after) {
      Windows w;
      auto* name = new TEdit(w.modal);
      name->Parent = w.modal;
      name->Name = u"edtName";
      name->SetBounds(5, 5, 80, 21);
      auto* loud = new TCheckBox(w.modal);
      loud->Parent = w.modal;
      loud->Name = u"chkLoud";
      loud->SetBounds(5, 30, 80, 17);
      auto* kinds = new TListBox(w.modal);
      kinds->Parent = w.modal;
      kinds->Name = u"lstKind";
      kinds->SetBounds(100, 5, 60, 40);
      kinds->Items->Add(u"one");
      kinds->Items->Add(u"two");
      stringGrid(w.modal, u"grdCells", 60, 30, 2, 2)->SetBounds(100, 48, 60, 30);
      auto* ok = new TButton(w.modal);
      ok->Parent = w.modal;
      ok->Name = u"btnOk";
      ok->SetBounds(5, 50, 40, 20);
      ok->ModalResult = mrOk;
      // Default makes Enter press OK; Cancel on the other button makes Escape press it.
      ok->Default = true;
      auto* cancel = new TButton(w.modal);
      cancel->Parent = w.modal;
      cancel->Name = u"btnCancel";
      cancel->SetBounds(50, 50, 40, 20);
      cancel->ModalResult = mrCancel;
      cancel->Cancel = true;
      int result = -1;
      // Keeps what ShowModal returned, so the answer can be checked after the run stops.
      w.open->OnClick = [&](TObject*) { result = w.modal->ShowModal(); };
      const std::string what = std::string(a.line) + ", then " + line;
      out.str("");
      try {
        run("modal dlgModal\n  " + std::string(a.line) + "\n  " + line + "\nend\nclick dlgMain btnOpen\necho never reached\n", o);
        ADD_FAILURE() << "ran: " << what << "\n" << out.str();
      } catch (const lumora::Error& e) {
        EXPECT_NE(std::string(e.what()).find("s.scenario:3: "), std::string::npos) << what << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find("dlgModal (TForm) was closed by its answer (" + std::string(a.name) + ") at line 2"),
                  std::string::npos)
            << what << ": " << e.what();
      }
      // The refused line did not change the answer; "key dlgModal Enter" after Escape still leaves
      // mrCancel.
      EXPECT_EQ(result, a.result) << what << ": the answer stands";
      EXPECT_EQ(name->Text.get(), u"") << what;
      EXPECT_FALSE(loud->Checked.get()) << what;
      EXPECT_EQ(kinds->ItemIndex, -1) << what;
      EXPECT_FALSE(w.modal->Visible) << what;
      EXPECT_FALSE(std::filesystem::exists(picture)) << what;
      EXPECT_EQ(out.str().find("never reached"), std::string::npos) << what;
    }
  // The window counts as closed at once; a second key of the answering line is refused too.
  Windows w;
  auto* cancel = new TButton(w.modal);
  cancel->Parent = w.modal;
  cancel->Name = u"btnCancel";
  cancel->ModalResult = mrCancel;
  cancel->Cancel = true;
  auto* ok = new TButton(w.modal);
  ok->Parent = w.modal;
  ok->Name = u"btnOk";
  ok->ModalResult = mrOk;
  ok->Default = true;
  ok->SetBounds(80, 5, 40, 20);
  int result = -1;
  w.open->OnClick = [&](TObject*) { result = w.modal->ShowModal(); };
  out.str("");
  // Once the close line answers the dialog, it counts as closed: expect closed holds and expect
  // open is the one failure counted.
  EXPECT_EQ(run("modal dlgModal\n  close dlgModal\n  expect window dlgModal closed\n  expect window dlgModal open\n"
                "  windows\nend\nclick dlgMain btnOpen\n",
                o),
            1);
  EXPECT_NE(out.str().find("ok: window dlgModal is closed"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("s.scenario:4: expectation failed: window dlgModal is open (no open window \"dlgModal\": dlgModal "
                           "(TForm) was closed by its answer (Cancel) at line 2"),
            std::string::npos)
      << out.str();
  const auto listed = out.str().find("windows:");
  ASSERT_NE(listed, std::string::npos) << out.str();
  // Searches only after the "windows:" header, so the block's own lines before it do not count as
  // a listing.
  EXPECT_EQ(out.str().find("  dlgModal (TForm)", listed), std::string::npos) << "not listed as open\n" << out.str();
  try {
    // Escape answers Cancel, so the Enter in the same line is refused and the result stays
    // mrCancel.
    run("modal dlgModal\n  key dlgModal Escape Enter\nend\nclick dlgMain btnOpen\n", o);
    ADD_FAILURE() << "the Enter after Escape was taken";
  } catch (const lumora::Error& e) {
    // The answering line is this same line, so this message, unlike the ones above, names no line
    // number after the answer.
    EXPECT_EQ(std::string(e.what()),
              "s.scenario:2: cannot press keys in dlgModal (TForm): dlgModal (TForm) was closed by its answer (Cancel)");
  }
  EXPECT_EQ(result, mrCancel);
}

TEST_F(PluginTest, WhatIsNoPluginIsRefused) {
  // A path with no file behind it is refused.
  EXPECT_THROW(viewer().loadPlugin(path("missing.so")), lumora::Error);
  // A file that is no shared library is refused as well, with a message saying it cannot be
  // loaded.
  std::string junk = file("junk.so", "not a library");
  try {
    viewer().loadPlugin(junk);
    ADD_FAILURE();
  } catch (const lumora::Error& e) {
    EXPECT_NE(std::string(e.what()).find("cannot load the plug-in"), std::string::npos) << e.what();
  }
  // Neither failed load left a plug-in in the list.
  EXPECT_TRUE(viewer().plugins().empty());
}

}  // namespace
