/*
 * Drives the windows of a VCL application for a scenario. It finds open forms by name, class or
 * caption, and controls within a form by name, text, class or OUTER/NAME path. It reports why a
 * control cannot be used and performs user actions through vclsim. Every action follows the same
 * order: needUsable refuses an unusable control, inView scrolls the control into view, the
 * optional announce callback runs, and then the input is sent; needTaken refuses a press that no
 * window took. The only shared state is answerLines, which maps each modal form closed by its
 * answer to the scenario line recorded by noteAnswer, so that later errors can name that line.
 * Grid cell text is read as a screen reader hears it, with a TStringGrid's own cells used when the
 * grid offers no accessible object.
 */
#include "scenario_windows.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>
#include <typeinfo>

#include <Forms.hpp>
#include <Grids.hpp>
#include <StdCtrls.hpp>
#include <oleacc.h>
#include <vclsim.h>
#include <winsim.h>

#include "lumora_model.h"

namespace lumora::ui {

namespace {

std::string utf8(const UnicodeString& s) { return s.toUtf8(); }

// Drops accelerator marks from a caption: "&&" becomes one "&", and a single "&" is removed before
// the character it marks; a trailing "&" is kept. For example, "Save && &Quit" becomes "Save &
// Quit".
std::string withoutAmpersand(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      if (s[i + 1] == '&') out += '&';
      ++i;
      if (s[i] == '&') continue;
    }
    out += s[i];
  }
  return out;
}

// Depth-first, visiting the parent before its children; the starting control has depth 0. Only a
// TWinControl has children to descend into.
void walk(TControl* c, int depth, const std::function<void(TControl*, int)>& f) {
  f(c, depth);
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (int i = 0; i < w->ControlCount; ++i) walk(w->Controls[i], depth + 1, f);
}

// A comma-separated list of describe() for each form, or "none" for an empty list, as used in
// error messages.
std::string names(const std::vector<TCustomForm*>& list) {
  std::string s;
  for (TCustomForm* f : list) s += (s.empty() ? "" : ", ") + describe(f);
  return s.empty() ? "none" : s;
}

// A function-local static, so the map exists on first use from any caller. Keys are form pointers
// and values are scenario line numbers.
std::map<const TCustomForm*, int>& answerLines() {
  static std::map<const TCustomForm*, int> lines;
  return lines;
}

std::string answerName(int result) {
  return result == mrOk ? "OK" : result == mrCancel ? "Cancel" : std::to_string(result);
}

// "formX (TformX) was closed by its answer (OK) at line 12".
std::string closedByAnswer(const TCustomForm* f) {
  std::string s = label(f) + " was closed by its answer (" + answerName(f->ModalResult) + ")";
  auto at = answerLines().find(f);
  // The line suffix is added only when noteAnswer recorded a line for this form.
  return at == answerLines().end() ? s : s + " at line " + std::to_string(at->second);
}

}  // namespace

// A modal form that has been given a ModalResult but is still in the screen's form list;
// openWindows leaves such forms out.
bool answered(const TCustomForm* f) { return f->FormState.get().Contains(fsModal) && f->ModalResult != mrNone; }

// std::map::emplace does not overwrite, so the first line noted for a form stays until
// forgetAnswer removes it.
void noteAnswer(const TCustomForm* f, int line) { answerLines().emplace(f, line); }

void forgetAnswer(const TCustomForm* f) { answerLines().erase(f); }

// Of nested modal windows the innermost: the one modal form still enabled.
TCustomForm* modalWindow() {
  // Requires HandleAllocated before reading Handle, because in VCL reading Handle would otherwise
  // create the window.
  for (int i = Screen->CustomFormCount - 1; i >= 0; --i) {
    TCustomForm* f = Screen->CustomForms[i];
    if (f->FormState.get().Contains(fsModal) && f->Visible && f->HandleAllocated() && IsWindowEnabled(f->Handle))
      return f;
  }
  return nullptr;
}

namespace {

// Why no input reaches the window that holds the control (its form, and the windows the form is
// docked in): a modal window disabled it, say. Empty when it is enabled.
std::string windowDisabled(TControl* c) {
  TControl* root = c;
  while (root->Parent) root = root->Parent;
  auto* w = dynamic_cast<TWinControl*>(root);
  if (!w || !w->HandleAllocated()) return {};
  // Walks up the window chain only while the window has WS_CHILD, so a top-level window is the
  // last one checked. The first disabled window found gives the reason.
  for (HWND h = w->Handle; h; h = (GetWindowLongW(h, GWL_STYLE) & WS_CHILD) ? GetParent(h) : nullptr) {
    if (IsWindowEnabled(h)) continue;
    std::string s = "window " + label(root) + " is disabled";
    // The modal window is named only when it is a different window from the one that is disabled.
    if (TCustomForm* modal = modalWindow(); modal && modal != root)
      s += " by the modal window " + label(modal) + " \"" + utf8(modal->Caption) + "\"";
    return s;
  }
  return {};
}

// Why a user cannot act on the control: its window was closed by its answer or is disabled, or it
// or a parent is hidden or disabled.
std::string unusable(TControl* c) {
  TControl* root = c;
  while (root->Parent) root = root->Parent;
  // The answered check comes first, so that a modal form already closed by its answer is reported
  // as closed rather than as hidden or disabled.
  if (auto* f = dynamic_cast<TCustomForm*>(root); f && answered(f)) return closedByAnswer(f);
  if (std::string why = windowDisabled(c); !why.empty()) return why;
  // Walks from the control outward and checks Visible before Enabled at each level, so the nearest
  // hidden or disabled control is the one named.
  for (TControl* p = c; p; p = p->Parent) {
    if (!p->Visible) return label(p) + " is hidden";
    if (!p->Enabled) return label(p) + " is disabled";
  }
  return {};
}

// Throws Error("cannot <what> <label>: <reason>") when unusable() gives a reason; otherwise it
// returns and the action goes on.
void needUsable(TControl* c, const char* what) {
  if (std::string why = unusable(c); !why.empty())
    throw Error("cannot " + std::string(what) + " " + label(c) + ": " + why);
}

// "A,B" as two numbers; the message names what is so written.
std::pair<int, int> parsePair(const std::string& cell, const char* what) {
  // Both parts must be consumed whole by std::stoi, so "3,4" gives {3,4} while "3,4x" fails
  // because only 1 of its 2 characters is read. std::invalid_argument and std::out_of_range both
  // derive from logic_error, so a missing comma, non-digits and overflow all become the same
  // Error. Negative numbers pass here, and callers check the range.
  int col = 0, row = 0;
  auto comma = cell.find(',');
  try {
    std::size_t n = 0, m = 0;
    if (comma == std::string::npos) throw std::invalid_argument(cell);
    col = std::stoi(cell.substr(0, comma), &n);
    row = std::stoi(cell.substr(comma + 1), &m);
    if (n != comma || m != cell.size() - comma - 1) throw std::invalid_argument(cell);
  } catch (const std::logic_error&) {
    throw Error(std::string(what) + ", not \"" + cell + "\"");
  }
  return {col, row};
}

std::pair<int, int> parseCell(const std::string& cell) { return parsePair(cell, "a grid cell is written COL,ROW"); }

// What a screen reader hears of a cell: the name of the grid's accessible child
// row * 1000 + column + 1. False when the window offers no accessible object.
bool accessibleCellName(TWinControl* w, int col, int row, std::string& name) {
  // WM_GETOBJECT with OBJID_CLIENT asks the grid for its IAccessible object; a result of 0 means
  // it offers none.
  LRESULT r = SendMessageW(w->Handle, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  if (r == 0) return false;
  IAccessible* acc = nullptr;
  if (FAILED(ObjectFromLresult(r, IID_IAccessible, 0, reinterpret_cast<void**>(&acc))) || !acc) return false;
  VARIANT child;
  VariantInit(&child);
  child.vt = VT_I4;
  // The child id packs the cell: column 2, row 3 gives 3 * 1000 + 2 + 1 = 3003.
  child.lVal = row * 1000 + col + 1;
  BSTR b = nullptr;
  HRESULT hr = acc->get_accName(child, &b);
  VARIANT role;
  VariantInit(&role);
  // The role is read before Release, because the interface cannot be used afterwards.
  const bool isRow = SUCCEEDED(acc->get_accRole(child, &role)) && role.vt == VT_I4 && role.lVal == ROLE_SYSTEM_ROW;
  acc->Release();
  if (FAILED(hr)) throw Error(label(w) + " has no cell " + std::to_string(col) + "," + std::to_string(row));
  // The text is built from SysStringLen, so embedded line breaks survive; a null BSTR has length 0
  // and yields an empty string.
  std::u16string text(b ? b : u"", SysStringLen(b));
  SysFreeString(b);
  // A grid that selects whole rows names the row: a reader reads it one line per cell, each after
  // "- "; the cell is its column's line.
  if (isRow) {
    std::vector<std::u16string> cells;
    // Each cell runs from just after one "\n- " to the next, and any text before the first marker
    // is dropped. For example, "Row 1\n- a\n- b" gives the cells {"a","b"}, and column 1 reads
    // "b".
    for (std::size_t at = text.find(u"\n- "); at != std::u16string::npos;) {
      const std::size_t next = text.find(u"\n- ", at + 3);
      cells.push_back(text.substr(at + 3, next == std::u16string::npos ? std::u16string::npos : next - at - 3));
      at = next;
    }
    if (col < 0 || col >= static_cast<int>(cells.size()))
      throw Error(label(w) + " reads row " + std::to_string(row) + " with " + std::to_string(cells.size()) + " cells, not cell " +
                  std::to_string(col) + "," + std::to_string(row));
    text = cells[static_cast<std::size_t>(col)];
  }
  name = utf8(UnicodeString(text));
  return true;
}

}  // namespace

std::string cellText(TControl* c, const std::string& cell) {
  auto [col, row] = parseCell(cell);
  auto* grid = dynamic_cast<TCustomGrid*>(c);
  if (!grid) throw Error(label(c) + " is no grid");
  // Asked twice: the first name after the grid's current column moved may announce that column
  // before the cell's text, which a reader hears once and which is no part of the cell.
  std::string name;
  // The TStringGrid fallback is used only when the grid offers no accessible object; an Error
  // thrown for a missing cell passes straight to the caller.
  if (accessibleCellName(grid, col, row, name) && accessibleCellName(grid, col, row, name)) return name;
  if (auto* sg = dynamic_cast<TStringGrid*>(c)) {
    // Column and row must be within ColCount and RowCount, both counted from 0.
    if (col < 0 || row < 0 || col >= sg->ColCount || row >= sg->RowCount)
      throw Error(label(c) + " has no cell " + cell);
    return utf8(sg->GetCell(col, row));
  }
  throw Error(label(c) + " tells nothing of its cells");
}

// A named control reads like "edName (TEdit)"; an unnamed one reads like "TButton \"OK\"", using
// its text in place of a name.
std::string label(const TControl* c) {
  if (!c) return "(none)";
  std::string n = utf8(c->Name);
  std::string cls = utf8(c->ClassName());
  return n.empty() ? cls + " \"" + text(c) + "\"" : n + " (" + cls + ")";
}

// Keeps only top-level forms (no Parent) that are visible and not yet answered.
std::vector<TCustomForm*> openWindows() {
  std::vector<TCustomForm*> list;
  for (int i = 0; i < Screen->CustomFormCount; ++i) {
    TCustomForm* f = Screen->CustomForms[i];
    if (!f->Parent.get() && f->Visible && !answered(f)) list.push_back(f);
  }
  return list;
}

TCustomForm* findWindow(const std::string& word) {
  std::vector<TCustomForm*> open = openWindows();
  if (word == "active") {
    TCustomForm* a = Screen->ActiveCustomForm;
    // The active form counts only when it is also one of the open windows.
    if (a && std::find(open.begin(), open.end(), a) != open.end()) return a;
    throw Error("no window is active (open: " + names(open) + ")");
  }
  // The unary + turns each captureless lambda into a plain function pointer, so all three share
  // one type in the initializer list. The passes match by name, then class, then caption; the
  // first pass with exactly one hit wins, and a pass with several hits throws instead of falling
  // through to the next.
  for (auto match : {+[](TCustomForm* f, const std::string& w) { return utf8(f->Name) == w; },
                     +[](TCustomForm* f, const std::string& w) {
                       std::string c = utf8(f->ClassName());
                       // A qualified word such as "ns::TformX" is compared by the part after its
                       // last "::".
                       auto at = w.rfind("::");
                       return c == (at == std::string::npos ? w : w.substr(at + 2));
                     },
                     +[](TCustomForm* f, const std::string& w) { return utf8(f->Caption) == w; }}) {
    std::vector<TCustomForm*> found;
    for (TCustomForm* f : open)
      if (match(f, word)) found.push_back(f);
    if (found.size() == 1) return found[0];
    if (found.size() > 1) throw Error("several open windows are \"" + word + "\": " + names(found));
  }
  // Nothing open matched, so answered forms are searched to explain that the window was already
  // closed. This search compares the word unchanged against name, class and caption.
  for (int i = 0; i < Screen->CustomFormCount; ++i) {
    TCustomForm* f = Screen->CustomForms[i];
    if (answered(f) && (utf8(f->Name) == word || utf8(f->ClassName()) == word || utf8(f->Caption) == word))
      throw Error("no open window \"" + word + "\": " + closedByAnswer(f) + " (open: " + names(open) + ")");
  }
  throw Error("no open window \"" + word + "\" (open: " + names(open) + ")");
}

namespace {

// Whether a control whose Name is `outer` holds the control (its parent, or theirs, and on up).
bool heldBy(const TControl* c, const std::string& outer) {
  // Starts from the parent, so the control's own Name never counts as OUTER.
  for (const TControl* p = c->GetParent(); p; p = p->GetParent())
    if (utf8(p->Name) == outer) return true;
  return false;
}

// OUTER/NAME for a control: OUTER the frame that holds it, else its nearest named parent.
std::string pathOf(const TControl* c, const TCustomForm* window) {
  const TControl* named = nullptr;
  // Stops before the window itself. A named form between the control and the window wins at once;
  // otherwise the nearest named parent is used, and a control with no named parent gets its bare
  // Name.
  for (const TControl* p = c->GetParent(); p && p != window; p = p->GetParent()) {
    if (dynamic_cast<const TCustomForm*>(p) && !utf8(p->Name).empty()) return utf8(p->Name) + "/" + utf8(c->Name);
    if (!named && !utf8(p->Name).empty()) named = p;
  }
  return named ? utf8(named->Name) + "/" + utf8(c->Name) : utf8(c->Name);
}

}  // namespace

TControl* findControl(TCustomForm* window, const std::string& word) {
  // "-" stands for the window itself.
  if (word == "-") return window;
  // OUTER/NAME: the control of that Name inside the frame, page or panel named OUTER.
  const auto slash = word.find('/');
  const std::string outer = slash == std::string::npos ? std::string() : word.substr(0, slash);
  const std::string inner = slash == std::string::npos ? std::string() : word.substr(slash + 1);
  std::vector<TControl*> byName, byText, byClass, byPath;
  // Depth 0 is the window, which is skipped. Because of the else-if chain, a control counts in at
  // most one of the name, text and class lists; the path list is filled independently of them.
  walk(window, 0, [&](TControl* c, int depth) {
    if (depth == 0) return;
    if (!outer.empty() && !inner.empty() && utf8(c->Name) == inner && heldBy(c, outer)) byPath.push_back(c);
    if (utf8(c->Name) == word) byName.push_back(c);
    else if (withoutAmpersand(text(c)) == word || text(c) == word) byText.push_back(c);
    else if (utf8(c->ClassName()) == word) byClass.push_back(c);
  });
  // Lists are tried in the order name, text, class, path, and the first with exactly one control
  // decides.
  for (auto* list : {&byName, &byText, &byClass, &byPath}) {
    // Of controls that share a name (each in a frame of its own), the one a user can see.
    if (list->size() > 1) {
      std::vector<TControl*> showing;
      for (TControl* c : *list)
        if (c->IsShowing()) showing.push_back(c);
      // The list is narrowed only when exactly one control shows; otherwise the error lists every
      // candidate with its OUTER/NAME path.
      if (showing.size() == 1) *list = showing;
    }
    if (list->size() == 1) return list->front();
    if (list->size() > 1) {
      std::string s;
      for (TControl* c : *list)
        s += (s.empty() ? "" : ", ") + label(c) + (utf8(c->Name).empty() ? "" : " as " + pathOf(c, window)) +
             (c->IsShowing() ? "" : " (not shown)");
      throw Error("several controls of " + utf8(window->Name) + " are \"" + word + "\": " + s +
                  "; name the one meant after the frame or panel that holds it (OUTER/NAME)");
    }
  }
  throw Error("window " + describe(window) + " has no control \"" + word + "\" (see dump window)");
}

// For example, "formX (TformX) \"Title\" 400x300 modal active"; an unnamed form starts at the
// parenthesis.
std::string describe(const TCustomForm* f) {
  std::string s = utf8(f->Name);
  s += (s.empty() ? "" : " ") + std::string("(") + utf8(f->ClassName()) + ") \"" + utf8(f->Caption) + "\" " +
       std::to_string(f->Width) + "x" + std::to_string(f->Height);
  if (f->FormState.get().Contains(fsModal)) s += " modal";
  if (Screen->ActiveCustomForm == f) s += " active";
  return s;
}

void dumpControls(TCustomForm* window, const std::function<void(const std::string&)>& print) {
  walk(window, 0, [&](TControl* c, int depth) {
    // The indent is two spaces per depth plus two, so the window's own line starts with two
    // spaces. A line looks like "    TEdit edName \"abc\" (8,16 120x21)", followed by hidden,
    // disabled and checked marks as they apply.
    std::string s(static_cast<std::size_t>(depth) * 2 + 2, ' ');
    s += utf8(c->ClassName());
    if (!utf8(c->Name).empty()) s += " " + utf8(c->Name);
    std::string t = text(c);
    if (!t.empty()) s += " \"" + t + "\"";
    s += " (" + std::to_string(c->Left) + "," + std::to_string(c->Top) + " " + std::to_string(c->Width) + "x" +
         std::to_string(c->Height) + ")";
    if (!c->Visible) s += " hidden";
    if (!c->Enabled) s += " disabled";
    if (auto* cb = dynamic_cast<const TCustomCheckBox*>(c)) s += cb->Checked ? " checked" : " unchecked";
    print(s);
  });
}

std::string text(const TControl* c) { return utf8(c->Text); }

bool checked(const TControl* c) {
  if (auto* cb = dynamic_cast<const TCustomCheckBox*>(c)) return cb->Checked;
  if (auto* rb = dynamic_cast<const TRadioButton*>(c)) return rb->Checked;
  throw Error(label(c) + " is no check box or radio button");
}

// Empty when the control is usable.
std::string whyDisabled(const TControl* c) { return unusable(const_cast<TControl*>(c)); }

namespace {
// The press of a click went to no window: the one under the point is disabled or hidden.
void needTaken(bool taken, TControl* c, const char* what) {
  // vclsim reports false when no window took the press, which the message explains as a disabled
  // or hidden window under the point.
  if (!taken) throw Error("cannot " + std::string(what) + " " + label(c) + ": the window under the mouse takes no input");
}

// The part of the control in view once its window scrolled to it, as a user scrolls to a control
// to click it; refused when none of it can be brought into view.
TRect inView(TControl* c, const char* what) {
  TWinControl* clip = nullptr;
  // vclsim scrolls the control's window to it and returns the visible part in the control's client
  // coordinates, as pointInView's comparison with the client centre relies on. It sets clip to the
  // control that cut it off.
  const TRect shown = vclsim::showControl(c, &clip);
  if (!shown.IsEmpty()) return shown;
  std::string where;
  if (clip) {
    // Converts the control's origin into clip's client coordinates to show where it lies.
    const TPoint at = clip->ScreenToClient(c->ClientToScreen(TPoint(0, 0)));
    where = " (it lies at " + std::to_string(at.X) + "," + std::to_string(at.Y) + " of the client area of " + label(clip) +
            ", " + std::to_string(clip->ClientWidth) + "x" + std::to_string(clip->ClientHeight) + ")";
  }
  throw Error("cannot " + std::string(what) + " " + label(c) + ": no scrolling brings it into view" + where);
}

// The control's centre, or the centre of the part in view when its centre lies out of view.
TPoint pointInView(TControl* c, const char* what) {
  const TRect shown = inView(c, what);
  const TPoint centre(c->ClientWidth / 2, c->ClientHeight / 2);
  // For a 100x20 control whose visible part is 0,0 to 100,8, the centre (50,10) is out of view, so
  // (50,4) is used.
  return shown.Contains(centre) ? centre : TPoint((shown.Left + shown.Right) / 2, (shown.Top + shown.Bottom) / 2);
}

void needPointInView(TControl* c, const TRect& shown, int x, int y, const char* what) {
  if (!shown.Contains(TPoint(x, y)))
    throw Error("cannot " + std::string(what) + " " + label(c) + " at " + std::to_string(x) + "," + std::to_string(y) +
                ": that point is out of view (what shows of it is " + std::to_string(shown.Left) + "," +
                std::to_string(shown.Top) + " to " + std::to_string(shown.Right) + "," + std::to_string(shown.Bottom) + ")");
}
}  // namespace

void announced(const Announce& announce) {
  // An empty callback is skipped. The announcement runs after the checks and scrolling, but
  // needTaken can still refuse afterwards.
  if (announce) announce();
}

void click(TControl* c, const Announce& announce) {
  needUsable(c, "click");
  const TPoint at = pointInView(c, "click");
  announced(announce);
  needTaken(vclsim::click(c, at.X, at.Y), c, "click");
}

void click(TControl* c, const std::string& point, const Announce& announce) {
  auto [x, y] = parsePair(point, "a point is written X,Y");
  // The point is checked against the client size before usability, so a point outside the control
  // is refused even when the control is hidden.
  if (x < 0 || y < 0 || x >= c->ClientWidth || y >= c->ClientHeight)
    throw Error("cannot click " + label(c) + " at " + point + ": it is " + std::to_string(c->ClientWidth) + "x" +
                std::to_string(c->ClientHeight));
  needUsable(c, "click");
  // The point must lie in the part of the control that scrolling brought into view.
  needPointInView(c, inView(c, "click"), x, y, "click");
  announced(announce);
  needTaken(vclsim::click(c, x, y), c, "click");
}

void dblClick(TControl* c, const std::string& cell, const Announce& announce) {
  needUsable(c, "double-click");
  const TPoint centre = pointInView(c, "double-click");
  int x = centre.X, y = centre.Y;
  if (!cell.empty()) {
    auto* grid = dynamic_cast<TCustomGrid*>(c);
    if (!grid) throw Error("cannot double-click a cell of " + label(c) + ": it is no grid");
    auto [col, row] = parseCell(cell);
    // Scrolled whole into view, or refused with the reason.
    TPoint at;
    std::string error;
    // vclsim scrolls the cell whole into view and returns its point, or an error explaining why it
    // cannot.
    if (!vclsim::showGridCell(grid, col, row, at, error)) throw Error(label(c) + ": " + error);
    x = at.X;
    y = at.Y;
    // The control's visible part is measured again after the cell scroll, and the cell's point
    // must fall within it.
    needPointInView(c, inView(c, "double-click"), x, y, "double-click");
  }
  announced(announce);
  needTaken(vclsim::dblClick(c, x, y), c, "double-click");
  // Pending messages are processed so that double-click handlers have run before this returns.
  vclsim::processMessages();
}

void focus(TControl* c) {
  needUsable(c, "focus");
  auto* w = dynamic_cast<TWinControl*>(c);
  if (!w) throw Error("cannot focus " + label(c) + ": it is no window that takes the focus");
  if (TCustomForm* f = GetParentForm(w)) {
    // The parent form is activated first when inactive, so the focus lands in the foreground form.
    if (!f->Active) SetActiveWindow(f->Handle);
  }
  try {
    w->SetFocus();
  } catch (const Exception& e) {
    // A VCL exception from SetFocus is rethrown as Error with its message.
    throw Error("cannot focus " + label(c) + ": " + e.Message().toUtf8());
  }
  vclsim::processMessages();
}

void type(TControl* c, const std::string& s, const Announce& announce) {
  needUsable(c, "type into");
  // focus() repeats the usability check and runs the message loop, so typed text goes to this
  // control.
  focus(c);
  announced(announce);
  vclsim::typeText(winsim::utf8ToUtf16(s));
}

// Lists the keys parseKey accepts, for messages; parseKey also takes Return, Esc, Back and Del.
const char* const kKeyNames =
    "Enter, Escape, Tab, Space, Backspace, Delete, Insert, Home, End, Left, Right, Up, Down, PageUp, PageDown, F1 to F12, "
    "a letter or digit, with Ctrl+, Shift+, Alt+";

// Modifiers come before the key, each followed by "+", compared case-insensitively. For example,
// "Ctrl+Shift+F5" sets ctrl and shift and gives VK_F1 + 4. A "+" at the very end is left in the
// key part, which then matches nothing.
bool parseKey(const std::string& spec, unsigned& vk, bool& shift, bool& ctrl, bool& alt) {
  shift = ctrl = alt = false;
  std::string rest = spec;
  while (true) {
    auto plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    std::string m = rest.substr(0, plus);
    for (char& ch : m) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (m == "shift") shift = true;
    else if (m == "ctrl") ctrl = true;
    else if (m == "alt") alt = true;
    else return false;
    rest = rest.substr(plus + 1);
  }
  std::string k = rest;
  for (char& ch : k) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  static const std::pair<const char*, unsigned> named[] = {
      {"enter", VK_RETURN}, {"return", VK_RETURN}, {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE}, {"tab", VK_TAB},
      {"space", VK_SPACE}, {"backspace", VK_BACK}, {"back", VK_BACK}, {"delete", VK_DELETE}, {"del", VK_DELETE},
      {"insert", VK_INSERT}, {"home", VK_HOME}, {"end", VK_END}, {"left", VK_LEFT}, {"right", VK_RIGHT},
      {"up", VK_UP}, {"down", VK_DOWN}, {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}};
  for (const auto& [n, code] : named)
    if (k == n) {
      vk = code;
      return true;
    }
  // "f" alone is too short for this test and is read as the letter F below; "f05" reads as F5.
  if (k.size() >= 2 && k[0] == 'f' && std::all_of(k.begin() + 1, k.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); })) {
    int n = std::stoi(k.substr(1));
    if (n < 1 || n > 12) return false;
    vk = static_cast<unsigned>(VK_F1 + n - 1);
    return true;
  }
  if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0]))) {
    // Windows virtual-key codes for A to Z and 0 to 9 equal the uppercase ASCII codes.
    vk = static_cast<unsigned>(std::toupper(static_cast<unsigned char>(k[0])));
    return true;
  }
  return false;
}

void keys(TCustomForm* window, const std::string& key) {
  unsigned vk = 0;
  bool shift, ctrl, alt;
  // The key is parsed before the usability check, so an unknown key is reported first.
  if (!parseKey(key, vk, shift, ctrl, alt)) throw Error("unknown key \"" + key + "\"");
  needUsable(window, "press keys in");
  if (!window->Active) SetActiveWindow(window->Handle);
  TShiftState s;
  if (shift) s << ssShift;
  if (ctrl) s << ssCtrl;
  if (alt) s << ssAlt;
  vclsim::pressKey(static_cast<WORD>(vk), s);
}

void check(TControl* c, bool on, const Announce& announce) {
  needUsable(c, on ? "tick" : "untick");
  if (!dynamic_cast<TCustomCheckBox*>(c) && !dynamic_cast<TRadioButton*>(c)) throw Error(label(c) + " is no check box or radio button");
  // A radio button cannot be unticked directly; it changes only when another button in its group
  // is checked.
  if (!on && dynamic_cast<TRadioButton*>(c)) throw Error("a radio button is unchecked by checking another one, not " + label(c));
  announced(announce);
  if (auto* cb = dynamic_cast<TCustomCheckBox*>(c)) {
    // Clicks only when the state differs, then reads it again, because a click handler may have
    // reversed the change.
    if (cb->Checked != on) click(c);
    if (cb->Checked != on) throw Error(label(c) + " did not become " + (on ? "checked" : "unchecked"));
    return;
  }
  if (auto* rb = dynamic_cast<TRadioButton*>(c)) {
    if (!on) throw Error("a radio button is unchecked by checking another one, not " + label(c));
    if (!rb->Checked) click(c);
    if (!rb->Checked) throw Error(label(c) + " did not become checked");
    return;
  }
  throw Error(label(c) + " is no check box or radio button");
}

void choose(TControl* c, const std::string& item, const Announce& announce) {
  needUsable(c, "choose in");
  // The rectangle is not needed here; the call scrolls the control into view and refuses a control
  // that cannot be shown.
  inView(c, "choose in");
  announced(announce);
  std::string error;
  if (!vclsim::chooseItem(c, winsim::utf8ToUtf16(item), error)) throw Error(label(c) + ": " + error);
}

void close(TCustomForm* window, const Announce& announce) {
  needUsable(window, "close");
  announced(announce);
  // Closes through the window's close box, as a user would.
  vclsim::closeBox(window);
}

void png(TCustomForm* window, const std::string& hostPath) {
  // Writes an image of the window to the given path and throws when vclsim cannot write it.
  if (!vclsim::writePng(window, hostPath)) throw Error("cannot write " + hostPath);
}

}  // namespace lumora::ui
