// The scenario language of lumora-sim.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <ostream>
#include <sstream>
#include <thread>

#include <winsim.h>
#include <winuser.h>

#include <Forms.hpp>
#include <Graphics.hpp>
#include <vclsim.h>

#include "lumora_regional.h"
#include "lumora_scenario.h"
#include "lumora_sim.h"
#include "lumora_exports.h"
#include "scenario_windows.h"

namespace lumora {

namespace {

using Words = std::vector<std::string>;

std::string utf8(const std::u16string& s) { return winsim::utf16ToUtf8(s); }
std::u16string wide(const std::string& s) { return winsim::utf8ToUtf16(s); }

// The whole word must be read by strtod and the value must be finite. "1.5x", "nan" and "inf"
// fail, while "0x10" passes as 16.
bool isNumber(const std::string& s, double* out = nullptr) {
  if (s.empty()) return false;
  char* end = nullptr;
  double d = std::strtod(s.c_str(), &end);
  if (*end || !std::isfinite(d)) return false;
  if (out) *out = d;
  return true;
}

// A plain decimal id: 1 to 20 digits, with no sign and no blank. 20 digits is the length of the
// largest 64-bit value.
bool isId(const std::string& s) {
  return !s.empty() && s.size() <= 20 && s.find_first_not_of("0123456789") == std::string::npos;
}

// %.15g prints at most 15 significant digits, so 0.1 prints as 0.1 and not with its binary tail,
// and 1e20 prints as 1e+20.
std::string number(double d) {
  char b[40];
  std::snprintf(b, sizeof b, "%.15g", d);
  return b;
}

// Integer values are kept as double and truncated towards zero here. None and unknown types give
// the empty text.
std::string valueText(const Value& v) {
  switch (v.type) {
    case Value::Text: return utf8(v.text);
    case Value::Real: return number(v.number);
    case Value::Integer: return std::to_string(static_cast<long long>(v.number));
    case Value::Boolean: return v.number != 0 ? "true" : "false";
    default: return "";
  }
}

// Answers of message boxes by name.
std::optional<int> buttonCode(const std::string& s) {
  static const std::pair<const char*, int> codes[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                      {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                                      {"no", IDNO}};
  for (const auto& c : codes)
    if (s == c.first) return c.second;
  // Any other word of up to five digits is taken as a raw code: "12345" passes and "123456" does
  // not.
  if (isId(s) && s.size() < 6) return std::stoi(s);
  return std::nullopt;
}

// --- syntax ---

struct Syntax {
  const char* command;
  int minArgs, maxArgs;  // -1: any number
  const char* usage;
};

// One row per command, giving the argument counts for checkLine's first test and the usage text
// for its errors. A command without a row is refused as unknown, whatever perform could do with
// it.
const Syntax kSyntax[] = {
    {"open", 1, 1, "open PATH"},
    {"save", 1, 1, "save PATH"},
    {"close", 0, 1, "close | close WINDOW"},
    {"select", 1, -1, "select OBJECT... | select none"},
    {"current", 1, 1, "current OBJECT | current none"},
    {"active", 1, -1, "active OBJECT... | active all"},
    {"hide", 1, -1, "hide OBJECT..."},
    {"show", 1, -1, "show OBJECT... | show all"},
    {"measure", 1, -1, "measure KIND OBJECT=VALUE|OBJECT/SECOND=VALUE... | measure none"},
    {"answer", 2, 4, "answer message|winbox BUTTON | answer open PATH|cancel | answer progress cancel [after N] | answer dialog WINDOW CONTROL|cancel | answer KIND CODE [TEXT]"},
    {"click", 1, 3, "click CAPTION | click WINDOW CONTROL [X,Y]"},
    {"dblclick", 2, 3, "dblclick WINDOW CONTROL [COL,ROW]"},
    {"windows", 0, 0, "windows"},
    {"type", 3, 3, "type WINDOW CONTROL TEXT"},
    {"key", 2, -1, "key WINDOW KEY..."},
    {"focus", 2, 2, "focus WINDOW CONTROL"},
    {"check", 3, 3, "check WINDOW CONTROL on|off"},
    {"choose", 3, 3, "choose WINDOW CONTROL ITEM"},
    {"png", 2, 2, "png WINDOW PATH"},
    {"modal", 1, 1, "modal WINDOW ... end"},
    {"end", 0, 0, "end (of a modal block)"},
    {"context", 0, 2, "context | context click CAPTION"},
    {"tab", 1, 1, "tab CAPTION"},
    {"event", 1, 2, "event NAME [N]"},
    {"message", 3, 3, "message SENDER TEXT OBJECT"},
    {"theme", 1, 1, "theme N"},
    {"language", 1, 1, "language CODE"},
    {"option", 2, 2, "option NAME VALUE | option NAME remove"},
    {"options", 1, 1, "options missing | options write"},
    {"view", 2, 2, "view WIDTH HEIGHT"},
    {"picture", 1, 1, "picture PATH"},
    {"property", 5, 6, "property OBJECT SET NAME TYPE VALUE [UNIT]"},
    {"dump", 1, -1, "dump psets OBJECT... | dump entries | dump entry FOLDER/NAME | dump messages | dump calls [NAME...] | dump buttons | dump tabs | dump selection | dump model | dump window WINDOW"},
    {"mark", 0, 0, "mark"},
    {"expect", 1, -1, "expect WHAT ... (see docs/lumora-sim.md)"},
    {"echo", 0, -1, "echo TEXT"},
    {"trace", 1, 1, "trace on|off"},
    {"plugin", 1, 2, "plugin load [PATH] | plugin unload"},
    {"regional", 2, 4, "regional decimal CHAR [thousands CHAR] | regional thousands CHAR"},
    {"simulate", 1, -1, "simulate LINE (a line of the viewer's own window: open, save, close, select, click CAPTION, ...)"},
    {"wait", 1, 2, "wait FILE [SECONDS]"},
};

const Syntax* syntaxOf(const std::string& cmd) {
  for (const auto& s : kSyntax)
    if (cmd == s.command) return &s;
  return nullptr;
}

// Lines on the viewer's own window, which a plug-in's modal window disables as it disables the
// windows of the plug-ins: the ribbon, the context menu, the tab sheets, the 3-D view and the
// viewer's menus (model, project, options, plug-ins).
bool actsOnViewer(const Words& w) {
  static const char* viewerLines[] = {"open",    "save",  "select", "current",  "active", "hide",
                                      "show",    "measure", "context", "tab",   "property", "theme",
                                      "language", "view",  "plugin"};
  const std::string& c = w[0];
  // Only the bare forms act on the viewer: click CAPTION (a ribbon button) and close with no
  // window. click WINDOW CONTROL and close WINDOW act on other windows.
  if ((c == "click" && w.size() == 2) || (c == "close" && w.size() == 1)) return true;
  return std::any_of(std::begin(viewerLines), std::end(viewerLines), [&](const char* v) { return c == v; });
}

// A line as lumora-sim echoes it: words with a blank (or none) quoted.
std::string lineText(const Words& words) {
  std::string text;
  for (const auto& w : words)
    text += (text.empty() ? "" : " ") + (w.find(' ') != std::string::npos || w.empty() ? "\"" + w + "\"" : w);
  return text;
}

// A name the call log can hold: a viewer function, an export or callback of a plug-in that the
// viewer calls, or the viewer's loading, unloading and button clicks.
bool isCallName(const std::string& name) {
  static const char* const intoPlugin[] = {"get_api_verion", "get_plugin_info", "on_plugin_load", "on_plugin_unload",
                                           "on_gui_colors_change", "on_drag_enter", "on_drag_over", "on_drop",
                                           "on_model_load_v2", "on_model_save_v2", "free_plugin", "dlopen",
                                           "dlclose", "click"};
  const auto& viewerNames = viewerFunctionNames();
  if (std::find(viewerNames.begin(), viewerNames.end(), name) != viewerNames.end()) return true;
  if (std::any_of(std::begin(intoPlugin), std::end(intoPlugin), [&](const char* n) { return name == n; })) return true;
  // A name counts only if it comes back unchanged through eventByName and eventName.
  auto e = eventByName(name);
  return e && name == eventName(*e);
}

// Checks the shape of a line before anything runs. fromText calls it for every line, so a misspelt
// command or argument stops the scenario when it is read, not halfway through. Only the words are
// checked: objects, windows and files are looked up when the line runs.
void checkLine(const Words& w) {
  const Syntax* s = syntaxOf(w[0]);
  if (!s) throw Error("unknown command \"" + w[0] + "\"");
  int n = static_cast<int>(w.size()) - 1;
  if (n < s->minArgs || (s->maxArgs >= 0 && n > s->maxArgs)) throw Error("usage: " + std::string(s->usage));
  const std::string& c = w[0];
  // Returns if v is one of allowed. Otherwise it throws with the given usage, or with the
  // command's own usage.
  auto oneOf = [&](const std::string& v, std::initializer_list<const char*> allowed, const char* usage = nullptr) {
    for (const char* a : allowed)
      if (v == a) return;
    throw Error("usage: " + std::string(usage ? usage : s->usage));
  };
  // The inner line must act on the viewer's window and must not be a plugin line, and it is then
  // checked as a line of its own.
  if (c == "simulate") {
    const Words line(w.begin() + 1, w.end());
    if (!actsOnViewer(line))
      throw Error("simulate takes a line of the viewer's own window (open, save, close, select, click CAPTION, ...), not \"" +
                  lineText(line) + "\"");
    if (line[0] == "plugin") throw Error("no viewer loads or unloads a plug-in by itself: plugin lines cannot be simulated");
    checkLine(line);
  } else if (c == "answer") {
    const std::string& kind = w[1];
    if (kind == "message" || kind == "winbox") {
      if (w.size() != 3 || !buttonCode(w[2])) throw Error("unknown button \"" + w[2] + "\" (ok, cancel, yes, no, ... or a number)");
    } else if (kind == "open") {
      if (w.size() != 3) throw Error("usage: answer open PATH | answer open cancel");
    } else if (kind == "dialog") {
      if (w.size() != 4) throw Error("usage: answer dialog WINDOW CONTROL | answer dialog WINDOW cancel");
    } else if (kind == "progress") {
      // progress needs cancel, followed by nothing (3 words) or by after N (5 words, N being an
      // id).
      if (w[2] != "cancel" || (w.size() != 3 && (w.size() != 5 || w[3] != "after" || !isId(w[4]))))
        throw Error("usage: answer progress cancel [after N]");
    } else if (!buttonCode(w[2])) {
      throw Error("usage: answer KIND CODE [TEXT]");
    } else if (kind.rfind("modal.", 0) == 0 && w.size() == 4 && (w[3].empty() || w[3].size() > 9 || !isId(w[3]))) {
      throw Error("the row of answer " + kind + " is a row number, not \"" + w[3] + "\"");
    }
  } else if (c == "measure") {
    if (w[1] != "none" && !measureKindByName(w[1]))
      throw Error("unknown measurement kind \"" + w[1] + "\" (volume, area, length, height, width, perimeter, count or a number)");
    // A measure's value follows its last =, so an object name may itself hold =: a=b=2.5 means
    // object a=b with value 2.5.
    for (std::size_t i = 2; i < w.size(); ++i)
      if (w[i].find('=') == std::string::npos || !isNumber(w[i].substr(w[i].rfind('=') + 1)))
        throw Error("a measure is written OBJECT=VALUE or OBJECT/SECOND=VALUE, not \"" + w[i] + "\"");
  } else if (c == "context") {
    // context alone opens the menu and context click CAPTION clicks in it. context with one word
    // is refused.
    if (w.size() != 1 && (w.size() != 3 || w[1] != "click")) throw Error("usage: " + std::string(s->usage));
  } else if (c == "theme") {
    if (!isId(w[1])) throw Error("usage: theme N");
  } else if (c == "view") {
    if (!isId(w[1]) || !isId(w[2])) throw Error("usage: view WIDTH HEIGHT");
  } else if (c == "options") {
    oneOf(w[1], {"missing", "write"});
  } else if (c == "trace") {
    oneOf(w[1], {"on", "off"});
  } else if (c == "plugin") {
    oneOf(w[1], {"load", "unload"});
    if (w[1] == "unload" && w.size() != 2) throw Error("usage: plugin unload");
  } else if (c == "wait") {
    // The optional time is 1 to 5 digits of seconds, at most 99999.
    if (w.size() == 3 && (!isId(w[2]) || w[2].size() > 5)) throw Error("usage: " + std::string(s->usage));
  } else if (c == "regional") {
    // regional takes name and value pairs, so the word count, command included, is odd: 3 or 5.
    if (w.size() % 2 == 0) throw Error("usage: " + std::string(s->usage));
    for (std::size_t i = 1; i < w.size(); i += 2) {
      oneOf(w[i], {"decimal", "thousands"});
      // separatorByName throws for an unusable character, so the error comes when the scenario is
      // read.
      separatorByName(w[i + 1]);
    }
    // The same name twice, such as decimal . decimal , is refused.
    if (w.size() == 5 && w[1] == w[3]) throw Error("usage: " + std::string(s->usage));
    // Two given separators that are the same are refused here. A single one that equals the
    // current other one passes, and setNumberSeparators refuses it when the line runs, without
    // swapping.
    if (w.size() == 5 && separatorByName(w[2]) == separatorByName(w[4]))
      throw Error("the decimal and the thousands separator are both " + separatorText(separatorByName(w[2])));
  } else if (c == "event") {
    // colors_change and draw_object_click are not names eventByName takes; perform handles these
    // two apart from the other events.
    if (w[1] != "colors_change" && w[1] != "draw_object_click" && !eventByName(w[1]))
      throw Error("unknown event \"" + w[1] + "\"");
  } else if (c == "property") {
    // For none, the value word must still be there (five arguments), although perform does not
    // read it.
    oneOf(w[4], {"text", "real", "integer", "boolean", "none"});
    if ((w[4] == "real" || w[4] == "integer") && !isNumber(w[5])) throw Error("\"" + w[5] + "\" is no number");
    if (w[4] == "boolean") oneOf(w[5], {"true", "false"});
  } else if (c == "key") {
    // Each key word must parse. What the three flags mean is left to ui::parseKey, and they are
    // discarded here.
    for (std::size_t i = 2; i < w.size(); ++i) {
      unsigned vk;
      bool a, b, d;
      if (!ui::parseKey(w[i], vk, a, b, d))
        throw Error("unknown key \"" + w[i] + "\" (" + ui::kKeyNames + ")");
    }
  } else if (c == "check") {
    oneOf(w[3], {"on", "off"});
  } else if (c == "dump") {
    oneOf(w[1], {"psets", "entries", "entry", "messages", "calls", "buttons", "tabs", "selection", "model", "window"});
    if (w[1] == "window" && w.size() != 3) throw Error("usage: dump window WINDOW");
    if (w[1] == "psets" && w.size() < 3) throw Error("usage: dump psets OBJECT...");
    if (w[1] == "entry" && w.size() != 3) throw Error("usage: dump entry FOLDER/NAME");
  } else if (c == "expect") {
    const std::string& what = w[1];
    static const char* forms[] = {"property", "set",      "entry",   "messages", "message",  "call",    "calls",
                                  "no-call",  "button",   "buttons", "selected", "color",    "need-save",
                                  "problems", "registered", "loaded", "visible", "hidden",  "tab",     "context",
                                  "window",   "text",     "checked", "enabled",  "modal",    "picture", "cell"};
    if (std::none_of(std::begin(forms), std::end(forms), [&](const char* f) { return what == f; }))
      throw Error("unknown expectation \"" + what + "\"");
    // need(n) counts every word, the command and the kind included, so need(5) means three
    // arguments.
    auto need = [&](std::size_t n) {
      if (w.size() != n) throw Error("this expectation takes " + std::to_string(n - 2) + " arguments; see docs/lumora-sim.md");
    };
    // Call names are checked against every name the call log can hold. A misspelt name therefore
    // fails here, rather than passing as a no-call that could never fail.
    if ((what == "call" || what == "calls" || what == "no-call") && w.size() >= 3 && !isCallName(w[2]))
      throw Error("\"" + w[2] + "\" is no viewer function nor a call into a plug-in: this expectation names nothing");
    if (what == "property") {
      const char* usage = "expect property OBJECT SET NAME ==|!=|contains VALUE | expect property OBJECT SET NAME absent";
      if (w.size() == 6) oneOf(w[5], {"absent"}, usage);
      else if (w.size() != 7) throw Error(std::string("usage: ") + usage);
      else oneOf(w[5], {"==", "!=", "contains"}, usage);
      if (w.size() == 7 && w[5] == "contains" && w[6].empty())
        throw Error("every value contains the empty text: this expectation could not fail (== \"\" checks for an empty value)");
    } else if (what == "set") {
      need(5);
      oneOf(w[4], {"present", "absent"});
    } else if (what == "entry") {
      need(4);
      oneOf(w[3], {"present", "absent"});
    } else if (what == "messages" || what == "buttons" || what == "problems") {
      need(3);
      if (!isId(w[2])) throw Error("expected a count, not \"" + w[2] + "\"");
    } else if (what == "message") {
      need(4);
      oneOf(w[2], {"contains", "caption"});
      if (w[2] == "contains" && w[3].empty())
        throw Error("every message contains the empty text: this expectation could not fail");
    } else if (what == "call" || what == "calls") {
      if (w.size() != 3 && w.size() != 4) throw Error("usage: expect call NAME [COUNT]");
      if (w.size() == 4 && !isId(w[3])) throw Error("expected a count, not \"" + w[3] + "\"");
    } else if (what == "no-call" || what == "button" || what == "loaded" || what == "tab") {
      need(3);
      if (what == "loaded" && w[2].empty())
        throw Error("every path ends in the empty text: this expectation could not fail");
    } else if (what == "color") {
      need(4);
    } else if (what == "need-save") {
      need(3);
      oneOf(w[2], {"yes", "no"});
    } else if (what == "registered") {
      if (w.size() != 3 && w.size() != 4) throw Error("usage: expect registered EVENT [COUNT]");
      if (!eventByName(w[2])) throw Error("unknown event \"" + w[2] + "\"");
    } else if (what == "context") {
      if (w.size() < 2) throw Error("usage: expect context CAPTION...");
    } else if (what == "window") {
      need(4);
      oneOf(w[3], {"open", "closed"}, "expect window WINDOW open|closed");
    } else if (what == "text") {
      need(5);
    } else if (what == "cell") {
      const char* usage = "expect cell WINDOW CONTROL COL,ROW TEXT | expect cell WINDOW CONTROL COL,ROW == TEXT";
      // cell takes 6 words to test that the cell holds a text, or 7 with == to test it exactly.
      if (w.size() == 7) oneOf(w[5], {"=="}, usage);
      else if (w.size() != 6) throw Error(std::string("usage: ") + usage);
    } else if (what == "checked" || what == "enabled") {
      need(5);
      oneOf(w[4], {"yes", "no"}, "expect checked|enabled WINDOW CONTROL yes|no");
    } else if (what == "modal") {
      need(4);
      // modal takes ok, cancel or a raw result number.
      if (w[3] != "ok" && w[3] != "cancel" && !isId(w[3])) throw Error("usage: expect modal WINDOW ok|cancel|N");
    } else if (what == "picture") {
      need(5);
      if (!isId(w[3]) || !isId(w[4])) throw Error("usage: expect picture PATH WIDTH HEIGHT");
    }
  }
}

}  // namespace

std::string escapeControls(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    char hex[12];
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned char>(s[++i]));
      out += hex;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Splits on spaces, tabs and CRs. # starts a comment only where a word would begin, so a#b is one
// word. A quoted word may hold blanks, \" and \\, and any other backslash inside it is kept as it
// is. "" gives an empty word.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string w;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) d = line[i++];
        w += d;
      }
      if (!closed) throw Error("a quote is not closed");
      // "a"b is refused rather than read as two words.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        throw Error("a quoted word must be followed by a blank");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
    }
    words.push_back(std::move(w));
  }
  return words;
}

// Splits and checks each line, and pairs modal with end on a stack so that blocks may nest. An
// error is prefixed with name:line. Blank and comment lines are dropped, and the lines kept carry
// their numbers, end lines included, for runLines.
Scenario Scenario::fromText(const std::string& text, const std::string& name, const std::string& baseDir) {
  Scenario s;
  s.name_ = name;
  s.baseDir_ = baseDir;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  std::vector<int> open;  // lines of the modal blocks not yet ended
  while (std::getline(in, line)) {
    ++n;
    try {
      Words w = splitWords(line);
      if (w.empty()) continue;
      checkLine(w);
      if (w[0] == "modal") open.push_back(n);
      if (w[0] == "end") {
        if (open.empty()) throw Error("end without a modal block");
        open.pop_back();
      }
      s.lines_.push_back(Line{n, std::move(w)});
    } catch (const Error& e) {
      throw Error(name + ":" + std::to_string(n) + ": " + e.what());
    }
  }
  if (!open.empty()) throw Error(name + ":" + std::to_string(open.back()) + ": the modal block has no end");
  return s;
}

// Reads the file as bytes. Relative paths in its lines are looked up first in its folder, which is
// made absolute here.
Scenario Scenario::fromFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) throw Error(hostPath + ": cannot open the scenario");
  std::ostringstream ss;
  ss << in.rdbuf();
  std::string dir = std::filesystem::absolute(hostPath).parent_path().string();
  return fromText(ss.str(), hostPath, dir);
}

namespace {

// Runs a scenario's lines against the viewer and the simulated windows. runLines walks a list,
// hands modal blocks to addModal and runs each other line through perform, and expect and check
// count failed expectations. The Runner installs the global modal-notice and form-shown listeners
// in its constructor and clears them in its destructor, so the last Runner made owns them.
class Runner {
 public:
  Runner(const std::string& name, const std::string& baseDir, const ScenarioOptions& o)
      : name_(name), baseDir_(baseDir), opt_(o) {
    // A modal window that nothing answered is cancelled: said as it happens. A scripted answer
    // that could not be carried out stops the run once the line that opened the window returns.
    vclsim::setModalNoticeListener([this](TCustomForm* form, vclsim::ModalNotice notice, const std::string& detail) {
      const std::string window = "modal window " + ui::describe(form);
      if (notice == vclsim::ModalNotice::Unanswered) {
        tell(window + " was not answered: it is cancelled");
      } else if (notice == vclsim::ModalNotice::LeftOpen) {
        tell(window + " was left open by its lines: it is cancelled");
      } else {
        say("the answer to " + window + " is refused: " + escapeControls(detail));
        // Only the first refusal is kept, named by the line running at the time.
        if (pendingError_.empty())
          pendingError_ = name_ + ":" + std::to_string(line_) + ": the answer to " + escapeControls(window) + " is refused: " +
                          escapeControls(detail);
      }
    });
    // What each window of the run was called, for `expect window W closed`.
    for (TCustomForm* f : ui::openWindows()) saw(f);
    vclsim::setFormShownListener([this](TCustomForm* form) { saw(form); });
  }
  ~Runner() {
    vclsim::setModalNoticeListener(nullptr);
    vclsim::setFormShownListener(nullptr);
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // The number of failed expectations, which Scenario::run returns.
  int failures = 0;

  // line_ is set before the line runs, so check and the listeners name this line.
  void run(const Scenario::Line& line) {
    line_ = line.number;
    perform(line.words, false);
  }

  // A line of the viewer's own window is refused while a plug-in's modal window disables it,
  // unless the viewer, not the user, does it (simulated).
  void perform(const Words& w, bool simulated) {
    // A line a disabled window refuses throws, so it counts as an error that stops the run, not as
    // a failed expectation.
    const std::string& c = w[0];
    Viewer& v = viewer();
    if (c == "simulate") {
      // The inner line skips the modal-window check below. checkLine has already refused inner
      // lines that are not the viewer's own.
      perform(Words(w.begin() + 1, w.end()), true);
      return;
    }
    if (!simulated && actsOnViewer(w))
      if (TCustomForm* modal = ui::modalWindow())
        throw Error("cannot do " + lineText(w) + ": the viewer's window is disabled by the modal window " + ui::label(modal) +
                    " \"" + modal->Caption.get().toUtf8() + "\"");
    if (c == "open") {
      // Files to read go through path and files to write through outPath, so their relative forms
      // resolve differently.
      std::string p = path(w[1]);
      v.open(p);
      say("opened " + w[1] + ": " + std::to_string(v.model().objects.size()) + " objects");
    } else if (c == "save") {
      v.saveProject(outPath(w[1]));
      std::size_t n = 0;
      // The count covers the entries of every plug-in folder.
      for (const auto& [f, list] : v.entries()) n += list.size();
      say("saved " + w[1] + " with " + std::to_string(n) + " entries");
    } else if (c == "close" && w.size() == 2) {
      TCustomForm* f = ui::findWindow(w[1]);
      ui::close(f, [&] { say("close " + ui::describe(f)); });
    } else if (c == "close") {
      v.closeModel();
      say("closed the model");
    } else if (c == "select") {
      std::vector<ObjectId> ids;
      // none gives an empty list without being looked up, so an object named none cannot be
      // selected by that name.
      if (!(w.size() == 2 && w[1] == "none")) ids = objects(w, 1);
      v.userSelect(ids);
      say("selected " + std::to_string(ids.size()) + " objects");
    } else if (c == "current") {
      v.userSetCurrent(w[1] == "none" ? 0 : object(w[1]));
    } else if (c == "active") {
      // all passes an empty list to setActive.
      if (w.size() == 2 && w[1] == "all") v.setActive({});
      else v.setActive(objects(w, 1));
    } else if (c == "hide" || c == "show") {
      if (w.size() == 2 && w[1] == "all") {
        // show all and hide all go to kWholeModelId in one call, not object by object.
        v.setVisible(kWholeModelId, c == "show");
      } else {
        for (ObjectId id : objects(w, 1)) v.setVisible(id, c == "show");
      }
    } else if (c == "measure") {
      measure(w);
    } else if (c == "answer") {
      answer(w);
    } else if (c == "click" && w.size() == 4) {
      TControl* ctl = ui::findControl(ui::findWindow(w[1]), w[2]);
      ui::click(ctl, w[3], [&] { say("click " + ui::label(ctl) + " at " + w[3]); });
    } else if (c == "click" && w.size() == 3) {
      TControl* ctl = ui::findControl(ui::findWindow(w[1]), w[2]);
      ui::click(ctl, [&] { say("click " + ui::label(ctl)); });
    } else if (c == "click") {
      v.clickButton(wide(w[1]), [&] { say("click \"" + w[1] + "\""); });
    } else if (c == "dblclick") {
      TControl* ctl = ui::findControl(ui::findWindow(w[1]), w[2]);
      ui::dblClick(ctl, w.size() == 4 ? w[3] : "",
                   [&] { say("double-click " + ui::label(ctl) + (w.size() == 4 ? " at " + w[3] : "")); });
    } else if (c == "windows") {
      auto list = ui::openWindows();
      print("windows:" + std::string(list.empty() ? " (none)" : ""));
      for (TCustomForm* f : list) print("  " + ui::describe(f));
    } else if (c == "type") {
      TControl* ctl = ui::findControl(ui::findWindow(w[1]), w[2]);
      ui::type(ctl, w[3], [&] { say("type \"" + w[3] + "\" into " + ui::label(ctl)); });
    } else if (c == "key") {
      TCustomForm* f = ui::findWindow(w[1]);
      // Each key word is sent to the window in turn.
      for (std::size_t i = 2; i < w.size(); ++i) ui::keys(f, w[i]);
    } else if (c == "focus") {
      ui::focus(ui::findControl(ui::findWindow(w[1]), w[2]));
    } else if (c == "check") {
      TControl* ctl = ui::findControl(ui::findWindow(w[1]), w[2]);
      ui::check(ctl, w[3] == "on", [&] { say((w[3] == "on" ? "tick " : "untick ") + ui::label(ctl)); });
    } else if (c == "choose") {
      TControl* ctl = ui::findControl(ui::findWindow(w[1]), w[2]);
      ui::choose(ctl, w[3], [&] { say("choose \"" + w[3] + "\" in " + ui::label(ctl)); });
    } else if (c == "png") {
      TCustomForm* f = ui::findWindow(w[1]);
      ui::png(f, outPath(w[2]));
      say("wrote " + w[2] + " (" + std::to_string(f->Width) + "x" + std::to_string(f->Height) + ")");
    } else if (c == "context") {
      if (w.size() == 1) {
        v.openContextMenu();
        std::string items;
        for (int id : v.contextButtons()) items += (items.empty() ? "" : ", ") + ("\"" + utf8(v.button(id)->caption) + "\"");
        say("context menu: " + (items.empty() ? std::string("(empty)") : items));
      } else {
        v.clickContextButton(wide(w[2]), [&] { say("context click \"" + w[2] + "\""); });
      }
    } else if (c == "tab") {
      v.activateTab(wide(w[1]));
      say("tab \"" + w[1] + "\" is active");
    } else if (c == "event") {
      if (w[1] == "colors_change") {
        v.guiColorsChange();
      } else if (w[1] == "draw_object_click") {
        // The id is atoi of the word, and 0 when the word is missing or not a number.
        v.fireDrawObjectClick(w.size() > 2 ? std::atoi(w[2].c_str()) : 0);
      } else {
        // checkLine made sure eventByName knows this name, so the optional holds a value.
        v.fire(*eventByName(w[1]));
      }
    } else if (c == "message") {
      v.firePluginMessage(wide(w[1]), wide(w[2]), object(w[3]));
    } else if (c == "theme") {
      v.setTheme(std::stoi(w[1]));
    } else if (c == "language") {
      v.setLanguage(wide(w[1]));
    } else if (c == "option") {
      // remove as the value removes the option, so no option can be set to the text remove.
      if (w[2] == "remove") v.removeOption(w[1]);
      else v.setOption(w[1], w[2]);
    } else if (c == "options") {
      if (w[1] == "missing") v.removeOptionsFile();
      else v.writeOptions();
    } else if (c == "view") {
      v.setViewSize(std::stoi(w[1]), std::stoi(w[2]));
    } else if (c == "picture") {
      ViewRect r = v.viewRect();
      // The picture has the size of viewRect: the rectangle that was set, or else the whole view.
      v.writeViewPng(outPath(w[1]), r.right - r.left, r.bottom - r.top);
      say("wrote " + w[1]);
    } else if (c == "property") {
      Value val;
      const std::string& t = w[4];
      if (t == "text") {
        val.type = Value::Text;
        val.text = wide(w[5]);
      } else if (t == "real" || t == "integer") {
        val.type = t == "real" ? Value::Real : Value::Integer;
        // The number is read again with strtod. An integer is kept as a double as well.
        val.number = std::strtod(w[5].c_str(), nullptr);
      } else if (t == "boolean") {
        val.type = Value::Boolean;
        // A boolean is stored as 1 or 0.
        val.number = w[5] == "true";
      }
      if (w.size() > 6) {
        val.hasUnit = true;
        val.unit = w[6];
      }
      v.userEditProperty(object(w[1]), wide(w[2]), wide(w[3]), val);
    } else if (c == "dump") {
      dump(w);
    } else if (c == "mark") {
      // mark moves the start of counting to now. dump calls, expect call, calls, no-call, messages
      // and message look only at what came after it, while dump messages and expect modal still
      // read the whole log.
      markCalls_ = v.calls().size();
      markShown_ = winsim::shownLog().size();
    } else if (c == "expect") {
      expect(w);
    } else if (c == "echo") {
      std::string text;
      for (std::size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
      print(text);
    } else if (c == "trace") {
      trace(w[1] == "on");
    } else if (c == "plugin") {
      if (w[1] == "unload") {
        v.unloadPlugins();
        say("unloaded the plug-ins");
      } else {
        // Without a path, the plug-in named in the run's options is loaded.
        std::string p = w.size() > 2 ? path(w[2]) : opt_.pluginPath;
        int id = v.loadPlugin(p);
        say("loaded plug-in " + std::to_string(id) + " \"" + utf8(v.plugin(id)->name) + "\" from " + p);
      }
    } else if (c == "wait") {
      // Another program (a second viewer run) goes on meanwhile; it makes the file when this run
      // is to go on.
      const std::string file = outPath(w[1]);
      // 60 seconds by default. The file is checked every 20 ms, and only the sleeps are counted,
      // so a wait of 3 s fails after 150 sleeps.
      const int seconds = w.size() > 2 ? std::stoi(w[2]) : 60;
      say("waiting for " + w[1]);
      for (int waited = 0; !std::filesystem::exists(file); waited += 20) {
        if (waited >= seconds * 1000) throw Error(w[1] + " was not made within " + std::to_string(seconds) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    } else if (c == "regional") {
      char16_t decimal = 0, thousands = 0;
      // Each pair sets one separator. One left at 0 keeps its current value in
      // setNumberSeparators.
      for (std::size_t i = 1; i < w.size(); i += 2) (w[i] == "decimal" ? decimal : thousands) = separatorByName(w[i + 1]);
      setNumberSeparators(decimal, thousands);
      say("regional settings: decimal separator " + separatorText(decimalSeparator()) + ", thousands separator " +
          separatorText(thousandsSeparator()));
    }
  }

 private:
  std::string name_, baseDir_;
  ScenarioOptions opt_;
  // The line named by check and the listeners: the running line, or a block's line while finish
  // reports it.
  int line_ = 0;
  std::vector<int> running_;  // the lines running, the innermost last
  std::size_t markCalls_ = 0, markShown_ = 0;

  // A modal block: the line of its modal word, and the lines up to its end.
  struct Block {
    int line;
    std::vector<Scenario::Line> lines;
  };
  // Blocks waiting for a modal window, keyed by the window word in the scenario. Each window that
  // opens takes the oldest block.
  std::map<std::string, std::deque<Block>> modals_;
  // The first refusal from inside a modal window. While it is not empty, windows that open are
  // cancelled without running their lines.
  std::string pendingError_;
  std::set<std::string> windowWords_;  // the Name, class and caption of every window the run showed

  // Empty words are left out, so an unnamed window never matches an empty word.
  void saw(const TCustomForm* f) {
    for (const UnicodeString& word : {f->Name.get(), f->ClassName(), f->Caption.get()})
      if (!word.IsEmpty()) windowWords_.insert(word.toUtf8());
  }
  // A word with :: also matches by the part after the last ::, so Ns::TForm1 matches TForm1.
  bool hadWindow(const std::string& word) const {
    const auto at = word.rfind("::");
    return windowWords_.count(word) || (at != std::string::npos && windowWords_.count(word.substr(at + 2)));
  }

 public:
  // Echoes and runs the lines; a modal block is kept for the next modal window of its name.
  // Errors name the file and line. Inside a modal window an error closes the window and is
  // raised again once the line that opened it returns.
  // In the block of a modal window, the line that gives the window its answer is noted: no line
  // after it reaches the window.
  void runLines(const std::vector<Scenario::Line>& lines, bool nested, TCustomForm* modal = nullptr) {
    // The only lines not echoed are echo, mark and end. Lines inside a modal window get the deeper
    // prefix.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Scenario::Line& line = lines[i];
      if (opt_.out && line.words[0] != "echo" && line.words[0] != "mark" && line.words[0] != "end")
        *opt_.out << (nested ? "  >> " : "> ") << lineText(line.words) << "\n";
      if (line.words[0] == "modal") {
        // Finds the matching end while counting inner modal lines, so the block keeps its own
        // nested blocks for when its window runs it. fromText paired them, so j stops at an end.
        std::size_t depth = 1, j = i + 1;
        for (; j < lines.size(); ++j) {
          if (lines[j].words[0] == "modal") ++depth;
          if (lines[j].words[0] == "end" && --depth == 0) break;
        }
        line_ = line.number;
        addModal(line.words[1], std::vector<Scenario::Line>(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                            lines.begin() + static_cast<std::ptrdiff_t>(j)));
        // The loop's ++i then steps past the end line.
        i = j;
        continue;
      }
      try {
        // Done pops the line on the way out, also when run throws, so running_ lists exactly the
        // lines in progress.
        running_.push_back(line.number);
        struct Done {
          std::vector<int>& lines;
          ~Done() { lines.pop_back(); }
        } done{running_};
        run(line);
        if (modal && ui::answered(modal)) ui::noteAnswer(modal, line.number);
      } catch (const std::exception& e) {
        std::string msg = name_ + ":" + std::to_string(line.number) + ": " + escapeControls(e.what());
        // NestedError reaches the window handler in addModal, which stores it as the pending
        // refusal.
        if (!nested) throw Error(msg);
        throw NestedError(msg);
      }
      // A refusal inside a modal window that this line opened: nothing runs after it, here nor in
      // the blocks around.
      if (!pendingError_.empty()) {
        if (nested) throw NestedError(pendingError_);
        std::string msg = pendingError_;
        pendingError_.clear();
        throw Error(msg);
      }
    }
  }

  // The modal blocks that no window took: each a failed expectation; the handlers are removed.
  void finish() {
    for (auto& [name, blocks] : modals_) {
      // The handlers capture this Runner, so they are removed before it goes away and no later
      // window calls back into it.
      vclsim::setModalHandler(name, nullptr);
      for (const Block& b : blocks) {
        line_ = b.line;
        // line_ is set to the block's line, so the failure names where the block was written.
        check(false, "the modal window " + name + " opened");
      }
    }
    modals_.clear();
  }

 private:
  // Already named by its line.
  struct NestedError : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // Queues the block under its window word and installs the handler. The handler takes the oldest
  // block, removes itself once none remain, and runs the block while the window is open, with form
  // passed so answers are noted.
  void addModal(const std::string& name, std::vector<Scenario::Line> lines) {
    modals_[name].push_back(Block{line_, std::move(lines)});
    vclsim::setModalHandler(name, [this, name](TCustomForm* form) {
      auto& q = modals_[name];
      // A window that opens with no block queued is left alone.
      if (q.empty()) return;
      Block b = std::move(q.front());
      q.pop_front();
      if (q.empty()) vclsim::setModalHandler(name, nullptr);
      // The run stops: a window that opens meanwhile runs no lines.
      if (!pendingError_.empty()) {
        form->ModalResult = mrCancel;
        return;
      }
      say("modal window " + ui::describe(form) + " opened (answered by line " + std::to_string(b.line) + ")");
      try {
        // The keys of the press that opened the window are let go before the block works in it.
        vclsim::releaseHeldKeys();
        runLines(b.lines, true, form);
      } catch (const std::exception& e) {
        // The first error wins, since the modal notice may already have set one.
        if (pendingError_.empty()) pendingError_ = e.what();
        // A refused line changes nothing: an answer given before it stands.
        if (form->ModalResult == mrNone) form->ModalResult = mrCancel;
      }
      // The window's noted answer is forgotten once the block is over, also when the block failed.
      ui::forgetAnswer(form);
    });
  }

  // Passes when the file loads as a bitmap of the given size and at least one pixel differs from
  // the top-left one. A file that cannot be loaded counts as a failed expectation, not an error
  // that stops the run.
  void expectPicture(const std::string& file, int width, int height) {
    std::string p = outPath(file);
    TBitmap b;
    try {
      b.LoadFromFile(winsim::toWindowsPath(p));
    } catch (const std::exception& e) {
      check(false, "picture " + file + " is " + std::to_string(width) + "x" + std::to_string(height) + " (" + e.what() + ")");
      return;
    }
    bool varied = false;
    TColor first = b.Width > 0 && b.Height > 0 ? b.Canvas->Pixels[0][0] : clNone;
    for (int y = 0; y < b.Height && !varied; ++y)
      for (int x = 0; x < b.Width && !varied; ++x) varied = b.Canvas->Pixels[x][y] != first;
    check(b.Width == width && b.Height == height && varied,
          "picture " + file + " is " + std::to_string(width) + "x" + std::to_string(height) + " and not blank (it is " +
              std::to_string(b.Width) + "x" + std::to_string(b.Height) + (varied ? "" : ", one colour") + ")");
  }

  void print(const std::string& s) {
    if (opt_.out) *opt_.out << s << "\n" << std::flush;
  }
  // What the run says is indented under the echoed line.
  void say(const std::string& s) { print("  " + s); }
  // What the run did in place of the scenario: said even when nothing else is (--quiet), with
  // the line running, where failures go.
  void tell(const std::string& s) {
    if (opt_.out) say(s);
    else std::fprintf(stderr, "%s:%d: %s\n", name_.c_str(), running_.empty() ? line_ : running_.back(), s.c_str());
  }

  // A file to read: relative to the scenario's folder, else to the working folder.
  std::string path(const std::string& p) const {
    // A word with a drive letter, such as C:\m.ifc, is a Windows path and goes through winsim's
    // mapping.
    if (p.size() >= 2 && p[1] == ':') return winsim::toHostPath(wide(p));
    std::filesystem::path fp(p);
    if (fp.is_absolute()) return p;
    auto inScenario = (std::filesystem::path(baseDir_) / fp).lexically_normal();
    // The scenario's folder wins only when the file is there. Otherwise the path is taken from the
    // working folder even if the file is missing, so the error names that path.
    if (std::filesystem::exists(inScenario)) return inScenario.string();
    return std::filesystem::absolute(fp).lexically_normal().string();
  }

  // A file to write: relative to the working folder; its folder is made when missing.
  std::string outPath(const std::string& p) const {
    std::string host = p.size() >= 2 && p[1] == ':' ? winsim::toHostPath(wide(p))
                                                    : std::filesystem::absolute(p).lexically_normal().string();
    std::error_code ec;
    // A folder that cannot be made is passed over here, and writing the file then fails with its
    // own error.
    std::filesystem::create_directories(std::filesystem::path(host).parent_path(), ec);
    return host;
  }

  // A word of digits is an id that must exist, kWholeModelId excepted. Any other word is a name
  // that must fit exactly one object. An object whose name is all digits can therefore be reached
  // only by its id.
  ObjectId object(const std::string& word) const {
    const Model& m = viewer().model();
    if (isId(word)) {
      ObjectId id = std::strtoull(word.c_str(), nullptr, 10);
      if (id != kWholeModelId && !m.find(id)) throw Error("the model has no object " + word);
      return id;
    }
    auto ids = m.byName(wide(word));
    if (ids.empty()) throw Error("the model has no object named \"" + word + "\"");
    if (ids.size() > 1) throw Error("several objects are named \"" + word + "\"; use an id");
    return ids[0];
  }

  std::vector<ObjectId> objects(const Words& w, std::size_t from) const {
    std::vector<ObjectId> ids;
    for (std::size_t i = from; i < w.size(); ++i) ids.push_back(object(w[i]));
    return ids;
  }

  // none clears the measurement with kind 0. Each OBJECT=VALUE or OBJECT/SECOND=VALUE becomes one
  // Measure, and the first slash separates the two objects.
  void measure(const Words& w) {
    if (w[1] == "none") {
      viewer().setMeasurement(0, {});
      say("no measurement");
      return;
    }
    std::vector<Measure> ms;
    for (std::size_t i = 2; i < w.size(); ++i) {
      std::string objs = w[i].substr(0, w[i].rfind('='));
      Measure m;
      m.value = std::strtod(w[i].substr(w[i].rfind('=') + 1).c_str(), nullptr);
      auto slash = objs.find('/');
      m.object = object(objs.substr(0, slash));
      if (slash != std::string::npos) m.second = object(objs.substr(slash + 1));
      ms.push_back(m);
    }
    // checkLine made sure the kind is known, so the optional holds a value.
    int kind = *measureKindByName(w[1]);
    std::size_t n = ms.size();
    viewer().setMeasurement(kind, std::move(ms));
    say("measurement of kind " + std::to_string(kind) + " with " + std::to_string(n) + " measures");
  }

  // message and winbox queue a button for the viewer's message box or for MessageBoxW. open queues
  // a path or IDCANCEL for the open dialog. dialog becomes a one-line modal block that clicks the
  // control or closes the window. progress arms the viewer's cancel, and any other kind is queued
  // under its own name.
  void answer(const Words& w) {
    const std::string& kind = w[1];
    if (kind == "message" || kind == "winbox") {
      winsim::pushAnswer(kind == "message" ? "lumora.message_box" : "MessageBoxW", {*buttonCode(w[2]), u""});
    } else if (kind == "open") {
      if (w[2] == "cancel") winsim::pushAnswer("lumora.open_dialog", {IDCANCEL, u""});
      else winsim::pushAnswer("lumora.open_dialog", {1, winsim::toWindowsPath(std::filesystem::absolute(path(w[2])).string())});
    } else if (kind == "dialog") {
      Words step = w[3] == "cancel" ? Words{"close", w[2]} : Words{"click", w[2], w[3]};
      // The block carries line_, so a refused answer names the answer line.
      addModal(w[2], {Scenario::Line{line_, step}});
    } else if (kind == "progress") {
      // Without after, 0 is passed.
      viewer().scriptProgressCancel(w.size() == 5 ? std::stoi(w[4]) : 0);
    } else {
      winsim::pushAnswer(kind, {*buttonCode(w[2]), w.size() > 3 ? wide(w[3]) : u""});
    }
  }

  // Calls are printed as they happen only when there is output. In a quiet run, trace on also
  // removes the listener.
  void trace(bool on) {
    Viewer& v = viewer();
    if (on && opt_.out) {
      std::ostream* out = opt_.out;
      v.setCallListener([out](const Call& c) { *out << "    " << c.text() << "\n" << std::flush; });
    } else {
      v.setCallListener(nullptr);
    }
  }

  // Looks for the first set of that name, then for the first property of that name in it. Returns
  // null when the object does not exist.
  const Property* findProperty(ObjectId id, const std::string& set, const std::string& name) const {
    const Object* o = viewer().model().find(id);
    if (!o) return nullptr;
    for (const auto& s : o->propertySets)
      if (s.name == wide(set))
        for (const auto& p : s.properties)
          if (p.name == wide(name)) return &p;
    return nullptr;
  }

  void dumpObject(const Object& o) {
    print("object " + std::to_string(o.id) + " \"" + utf8(o.name) + "\" (" + o.entity + ")");
    for (const auto& s : o.propertySets) {
      print("  [" + utf8(s.name) + "]");
      for (const auto& p : s.properties) {
        // Texts are quoted, so an empty or number-like text is told apart from a number or from no
        // value.
        std::string val = p.value.type == Value::Text ? "\"" + utf8(p.value.text) + "\""
                          : p.value.type == Value::None ? std::string("(none)")
                                                         : valueText(p.value);
        print("    " + utf8(p.name) + " = " + val + (p.value.hasUnit ? " " + p.value.unit : ""));
      }
    }
  }

  void dump(const Words& w) {
    Viewer& v = viewer();
    const std::string& what = w[1];
    if (what == "psets") {
      for (ObjectId id : objects(w, 2)) dumpObject(*v.model().find(id));
    } else if (what == "entries") {
      print("entries:");
      for (const auto& [folder, list] : v.entries())
        for (const auto& [name, data] : list)
          print("  " + folder + "/" + utf8(name) + " (" + std::to_string(data.size()) + " bytes)");
    } else if (what == "entry") {
      // The first slash separates folder and name, so a name may hold further slashes, as when
      // project entries are read.
      auto slash = w[2].find('/');
      if (slash == std::string::npos) throw Error("name the entry as FOLDER/NAME");
      auto f = v.entries().find(w[2].substr(0, slash));
      if (f == v.entries().end()) throw Error("no entries of " + w[2].substr(0, slash));
      auto e = f->second.find(wide(w[2].substr(slash + 1)));
      if (e == f->second.end()) throw Error("no entry " + w[2]);
      // The entry is shown as text when every byte is printable, a line break or a tab. Bytes from
      // 0x80 up count as printable, so UTF-8 text is shown.
      bool text = std::all_of(e->second.begin(), e->second.end(), [](char ch) {
        auto u = static_cast<unsigned char>(ch);
        return u >= 0x20 || ch == '\n' || ch == '\r' || ch == '\t';
      });
      print("entry " + w[2] + " (" + std::to_string(e->second.size()) + " bytes):");
      if (text) print(e->second);
      else print("  (binary)");
    } else if (what == "messages") {
      print("messages:");
      for (const auto& s : winsim::shownLog())
        print("  " + s.kind + " \"" + utf8(s.caption) + "\": \"" + utf8(s.text) + "\" type " + std::to_string(s.flags) +
              " -> " + std::to_string(s.answer) + (s.scripted ? " (scripted)" : ""));
    } else if (what == "calls") {
      const auto& calls = v.calls();
      // Only calls from the mark on are listed, and names after calls restrict them to those exact
      // call names.
      for (std::size_t i = std::min(markCalls_, calls.size()); i < calls.size(); ++i)
        if (w.size() < 3 || std::find(w.begin() + 2, w.end(), calls[i].name) != w.end()) print("  " + calls[i].text());
    } else if (what == "buttons") {
      for (const auto& b : v.buttons())
        print("  button " + std::to_string(b.id) + " group " + std::to_string(b.group) + " \"" + utf8(b.caption) +
              "\" hint \"" + utf8(b.hint) + "\"");
    } else if (what == "tabs") {
      for (const auto& t : v.tabSheets())
        print("  tab " + std::to_string(t.id) + " \"" + utf8(t.caption) + "\"" +
              (t.id == v.activeTabSheet() ? " (active)" : ""));
    } else if (what == "selection") {
      std::string s;
      for (ObjectId id : v.selected()) s += " " + std::to_string(id);
      print("selection:" + s + (s.empty() ? " (none)" : "") + ", current " + std::to_string(v.current()));
    } else if (what == "model") {
      for (const auto& o : v.model().objects) dumpObject(o);
    } else if (what == "window") {
      TCustomForm* f = ui::findWindow(w[2]);
      print("window " + ui::describe(f) + ":");
      ui::dumpControls(f, [this](const std::string& l) { print(l); });
    }
  }

  // A failure is counted and printed with the file and line_, or written to stderr in a quiet run.
  // The run goes on after a failed expectation.
  void check(bool ok, const std::string& what) {
    if (ok) {
      say("ok: " + escapeControls(what));
      return;
    }
    ++failures;
    std::string msg = name_ + ":" + std::to_string(line_) + ": expectation failed: " + escapeControls(what);
    print(msg);
    if (!opt_.out) std::fprintf(stderr, "%s\n", msg.c_str());
  }

  std::size_t countCalls(const std::string& name) const {
    const auto& calls = viewer().calls();
    std::size_t n = 0;
    for (std::size_t i = std::min(markCalls_, calls.size()); i < calls.size(); ++i)
      if (calls[i].name == name) ++n;
    return n;
  }

  // Only the viewer's own message boxes and MessageBoxW boxes since the mark count, so other
  // logged kinds such as ShowModal do not.
  std::vector<const winsim::Shown*> viewerMessages() const {
    std::vector<const winsim::Shown*> list;
    const auto& log = winsim::shownLog();
    for (std::size_t i = std::min(markShown_, log.size()); i < log.size(); ++i)
      if (log[i].kind == "lumora.message_box" || log[i].kind == "MessageBoxW") list.push_back(&log[i]);
    return list;
  }

  void expect(const Words& w) {
    Viewer& v = viewer();
    const std::string& what = w[1];
    if (what == "property") {
      const Property* p = findProperty(object(w[2]), w[3], w[4]);
      std::string label = "property " + w[2] + " \"" + w[3] + "\" \"" + w[4] + "\"";
      if (w[5] == "absent") {
        check(!p, label + " is absent" + (p ? " (it is " + valueText(p->value) + ")" : ""));
        return;
      }
      if (!p) {
        check(false, label + " " + w[5] + " " + w[6] + " (it is absent)");
        return;
      }
      std::string actual = valueText(p->value);
      double a = 0, b = 0;
      // Numbers compare with a relative tolerance of 1e-9, and at least 1e-9 absolute, so 1e-10
      // equals 0. Text properties always compare as text.
      bool equal = isNumber(actual, &a) && isNumber(w[6], &b) && p->value.type != Value::Text
                       ? std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)})
                       : actual == w[6];
      // contains always searches the text form, numbers included.
      bool ok = w[5] == "==" ? equal : w[5] == "!=" ? !equal : actual.find(w[6]) != std::string::npos;
      check(ok, label + " " + w[5] + " " + w[6] + " (it is " + actual + ")");
    } else if (what == "set") {
      const Object* o = v.model().find(object(w[2]));
      bool present = o && std::any_of(o->propertySets.begin(), o->propertySets.end(),
                                      [&](const PropertySet& s) { return s.name == wide(w[3]); });
      check(present == (w[4] == "present"), "set " + w[2] + " \"" + w[3] + "\" is " + w[4]);
    } else if (what == "entry") {
      auto slash = w[2].find('/');
      bool present = false;
      for (const auto& [folder, list] : v.entries()) {
        if (slash != std::string::npos && folder != w[2].substr(0, slash)) continue;
        // Without a slash, the name is looked for in every folder.
        present = present || list.count(wide(slash == std::string::npos ? w[2] : w[2].substr(slash + 1)));
      }
      check(present == (w[3] == "present"), "entry " + w[2] + " is " + w[3]);
    } else if (what == "messages") {
      std::size_t n = viewerMessages().size();
      check(n == std::stoul(w[2]), std::to_string(n) + " message boxes, expected " + w[2]);
    } else if (what == "message") {
      auto list = viewerMessages();
      if (list.empty()) {
        check(false, "a message box " + w[2] + " \"" + w[3] + "\" (none was shown)");
        return;
      }
      // Only the last message box since the mark is checked. caption must match exactly, while
      // contains searches the text.
      const winsim::Shown& s = *list.back();
      std::string actual = utf8(w[2] == "caption" ? s.caption : s.text);
      check(w[2] == "caption" ? actual == w[3] : actual.find(w[3]) != std::string::npos,
            "the last message box " + w[2] + " \"" + w[3] + "\" (it is \"" + actual + "\")");
    } else if (what == "call" || what == "calls") {
      std::size_t n = countCalls(w[2]);
      if (w.size() == 4) check(n == std::stoul(w[3]), w[2] + " called " + std::to_string(n) + " times, expected " + w[3]);
      else check(n > 0, w[2] + " was called");
    } else if (what == "no-call") {
      check(countCalls(w[2]) == 0, w[2] + " was not called");
    } else if (what == "button") {
      bool found = std::any_of(v.buttons().begin(), v.buttons().end(), [&](const Button& b) { return b.caption == wide(w[2]); });
      check(found, "a button captioned \"" + w[2] + "\"");
    } else if (what == "buttons") {
      check(v.buttons().size() == std::stoul(w[2]),
            std::to_string(v.buttons().size()) + " buttons, expected " + w[2]);
    } else if (what == "selected") {
      std::vector<ObjectId> want;
      if (!(w.size() == 3 && w[2] == "none")) want = objects(w, 2);
      std::sort(want.begin(), want.end());
      std::vector<ObjectId> have = v.selected();
      std::sort(have.begin(), have.end());
      std::string s;
      for (ObjectId id : have) s += " " + std::to_string(id);
      check(want == have, "the selection (it is" + (s.empty() ? std::string(" empty") : s) + ")");
    } else if (what == "color") {
      std::uint32_t c = v.colorOf(object(w[2]));
      char have[16];
      std::snprintf(have, sizeof have, "0x%08X", c);
      // strtoul with base 0 reads 0x... as hex, a leading 0 as octal and anything else as decimal.
      // default means no colour set (0).
      bool ok = w[3] == "default" ? c == 0 : std::strtoul(w[3].c_str(), nullptr, 0) == c;
      check(ok, "colour of " + w[2] + " is " + w[3] + " (it is " + (c ? std::string(have) : "default") + ")");
    } else if (what == "need-save") {
      check(v.needSave() == (w[2] == "yes"), std::string("the project ") + (w[2] == "yes" ? "needs" : "does not need") + " saving");
    } else if (what == "problems") {
      check(v.problems().size() == std::stoul(w[2]),
            std::to_string(v.problems().size()) + " problems at the boundary, expected " + w[2]);
    } else if (what == "registered") {
      Event e = *eventByName(w[2]);
      std::size_t n = v.registrations(e);
      if (w.size() == 4) check(n == std::stoul(w[3]), std::string(eventName(e)) + " registered " + std::to_string(n) + " times, expected " + w[3]);
      else check(n > 0, std::string(eventName(e)) + " is registered");
    } else if (what == "loaded") {
      std::string p = utf8(v.loadedPath());
      // A suffix match, so a bare file name or any tail of the path passes.
      check(p.size() >= w[2].size() && p.compare(p.size() - w[2].size(), w[2].size(), w[2]) == 0,
            "the loaded file ends in " + w[2] + " (it is " + p + ")");
    } else if (what == "visible" || what == "hidden") {
      auto vis = v.visible();
      // One check per object, so each object that fails counts once.
      for (ObjectId id : objects(w, 2)) {
        bool shown = std::find(vis.begin(), vis.end(), id) != vis.end();
        check(shown == (what == "visible"), "object " + std::to_string(id) + " is " + what);
      }
    } else if (what == "tab") {
      std::u16string active;
      for (const auto& t : v.tabSheets())
        if (t.id == v.activeTabSheet()) active = t.caption;
      check(active == wide(w[2]), "the active tab sheet is \"" + w[2] + "\" (it is \"" + utf8(active) + "\")");
    } else if (what == "window") {
      // Closed when no open window is so named; a word that fits several open ones is refused.
      for (TCustomForm* f : ui::openWindows()) saw(f);
      // A closed check for a word that no window of the run ever had is an error, so a misspelt
      // window cannot pass as closed. active is exempt.
      if (w[3] == "closed" && w[2] != "active" && !hadWindow(w[2]))
        throw Error("no window of this run was ever \"" + w[2] + "\": its Name, class or caption is misspelt, or it never opened");
      bool open = true;
      std::string why;
      try {
        ui::findWindow(w[2]);
      } catch (const Error& e) {
        why = e.what();
        // Only the not-open errors mean closed. Any other lookup error, such as a word that fits
        // several windows, is rethrown.
        if (why.rfind("no open window", 0) != 0 && why.rfind("no window is active", 0) != 0) throw;
        open = false;
      }
      check(open == (w[3] == "open"), "window " + w[2] + " is " + w[3] + (open || w[3] == "closed" ? "" : " (" + why + ")"));
    } else if (what == "text") {
      TControl* ctl = ui::findControl(ui::findWindow(w[2]), w[3]);
      std::string t = ui::text(ctl);
      check(t == w[4], "the text of " + ui::label(ctl) + " is \"" + w[4] + "\" (it is \"" + t + "\")");
    } else if (what == "cell") {
      TControl* ctl = ui::findControl(ui::findWindow(w[2]), w[3]);
      const std::string t = ui::cellText(ctl, w[4]);
      const std::string cell = "cell " + w[4] + " of " + ui::label(ctl), reads = " (it reads \"" + t + "\")";
      // Six words: an empty TEXT tests for an empty cell, and any other text tests that the cell
      // holds it. Seven words, with ==, test the cell exactly.
      if (w.size() == 7) check(t == w[6], cell + " reads exactly \"" + w[6] + "\"" + reads);
      else if (w[5].empty()) check(t.empty(), cell + " is empty" + reads);
      else check(t.find(w[5]) != std::string::npos, cell + " holds \"" + w[5] + "\"" + reads);
    } else if (what == "checked") {
      TControl* ctl = ui::findControl(ui::findWindow(w[2]), w[3]);
      check(ui::checked(ctl) == (w[4] == "yes"), ui::label(ctl) + (w[4] == "yes" ? " is " : " is not ") + what);
    } else if (what == "enabled") {
      TControl* ctl = ui::findControl(ui::findWindow(w[2]), w[3]);
      // A control counts as enabled when whyDisabled gives no reason. Any reason given is shown in
      // the message.
      const std::string why = ui::whyDisabled(ctl);
      check(why.empty() == (w[4] == "yes"),
            ui::label(ctl) + (w[4] == "yes" ? " is enabled" : " is not enabled") + (why.empty() ? "" : " (" + why + ")"));
    } else if (what == "modal") {
      const winsim::Shown* last = nullptr;
      // The last ShowModal entry whose class, Name or caption matches is checked, taken from the
      // whole log and not from the mark.
      for (const auto& sh : winsim::shownLog())
        if (sh.kind == "ShowModal") {
          // The log's text is the class, then the Name.
          std::string t = utf8(sh.text), cls = t.substr(0, t.find(' '));
          std::string name = t.find(' ') == std::string::npos ? std::string() : t.substr(t.find(' ') + 1);
          if (cls == w[2] || name == w[2] || utf8(sh.caption) == w[2]) last = &sh;
        }
      // ok stands for 1 and cancel for 2. Otherwise the word is taken as the raw result number.
      int want = w[3] == "ok" ? 1 : w[3] == "cancel" ? 2 : std::stoi(w[3]);
      if (!last) {
        check(false, "the modal window " + w[2] + " answered " + w[3] + " (it was never shown)");
        return;
      }
      check(last->answer == want, "the modal window " + w[2] + " answered " + w[3] + " (it answered " +
                                      std::to_string(last->answer) + ")");
    } else if (what == "picture") {
      expectPicture(w[2], std::stoi(w[3]), std::stoi(w[4]));
    } else if (what == "context") {
      std::vector<std::u16string> have, want;
      for (int id : v.contextButtons()) have.push_back(v.button(id)->caption);
      for (std::size_t i = 2; i < w.size(); ++i) want.push_back(wide(w[i]));
      std::string s;
      for (const auto& h : have) s += " \"" + utf8(h) + "\"";
      // The captions must match exactly and in the same order.
      check(have == want, "the context menu (it holds" + (s.empty() ? std::string(" nothing") : s) + ")");
    }
  }
};

}  // namespace

// finish runs even when a line throws, so the handlers are removed and unclaimed blocks are
// reported before the error goes on. The return value is the number of failed expectations.
int Scenario::run(const ScenarioOptions& options) {
  Runner r(name_, baseDir_, options);
  try {
    r.runLines(lines_, false);
  } catch (...) {
    r.finish();
    throw;
  }
  r.finish();
  return r.failures;
}

}  // namespace lumora
