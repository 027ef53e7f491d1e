// lumora-sim: runs a scenario in the simulated viewer, with a plug-in loaded as the viewer loads it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <winsim.h>

#include "lumora_regional.h"
#include "lumora_scenario.h"
#include "lumora_sim.h"

namespace {

// Printed to stdout for help, and to stderr after an argument error.
const char kUsage[] =
    "usage: lumora-sim [options] run SCENARIO\n"
    "       lumora-sim [options] demo\n"
    "options:\n"
    "  --plugin PATH   the plug-in to load (default: the built carbonet.so)\n"
    "  --no-plugin     run without a plug-in\n"
    "  --profile DIR   the user profile that holds the special folders\n"
    "  --decimal CHAR  the regional settings' decimal separator (default: point)\n"
    "  --thousands CHAR  the regional settings' thousands separator (default: comma; the point\n"
    "                  when --decimal comma is given alone)\n"
    "                  CHAR: one character, or point, comma, space, nbsp, nnbsp, apostrophe\n"
    "  --trace         print every call across the viewer boundary as it happens\n"
    "  --quiet         print only failures, and the modal windows cancelled for want of an answer\n";

// One line per window shown: its kind, caption, text and answer, with the UTF-16 text converted to
// UTF-8.
void printShown(const winsim::Shown& s) {
  std::cout << "  [" << s.kind << "] \"" << winsim::utf16ToUtf8(s.caption) << "\": \"" << winsim::utf16ToUtf8(s.text)
            << "\" -> " << s.answer << (s.scripted ? " (scripted)" : "") << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin = LUMORA_DEFAULT_PLUGIN;
  std::string profile;
  bool trace = false, quiet = false, noPlugin = false;
  std::string mode, scenario;
  std::optional<std::string> decimal, thousands;  // an empty value is given too, and refused
  // Options may come anywhere. The first "run" or "demo" sets the mode, and after "run" the next
  // other argument is the scenario; anything else exits with status 2.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it; a missing value exits
    // with status 2.
    auto value = [&](const char* opt) -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "lumora-sim: " << opt << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--plugin") plugin = value("--plugin");
    else if (a == "--no-plugin") noPlugin = true;
    else if (a == "--profile") profile = value("--profile");
    else if (a == "--decimal") decimal = value("--decimal");
    else if (a == "--thousands") thousands = value("--thousands");
    else if (a == "--trace") trace = true;
    else if (a == "--quiet") quiet = true;
    else if (a == "-h" || a == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (mode.empty() && (a == "run" || a == "demo")) mode = a;
    else if (mode == "run" && scenario.empty()) scenario = a;
    else {
      std::cerr << "lumora-sim: unexpected argument \"" << a << "\"\n" << kUsage;
      return 2;
    }
  }
  if (mode.empty() || (mode == "run" && scenario.empty())) {
    std::cerr << kUsage;
    return 2;
  }
  // demo runs the sample scenario from the samples folder.
  if (mode == "demo") scenario = std::string(LUMORA_SAMPLES_DIR) + "/demo.scenario";

  lumora::Viewer& v = lumora::viewer();
  int failures = 0;
  try {
    // The profile is set before the separators, the scenario file and the viewer's options are
    // touched.
    if (!profile.empty()) winsim::setProfileDir(profile);
    // The user's settings are there before the viewer starts.
    if (decimal || thousands) lumora::startWithSeparators(decimal, thousands);
    lumora::Scenario s = lumora::Scenario::fromFile(scenario);
    v.writeOptions();
    if (!quiet) winsim::setShownListener(printShown);
    if (trace) v.setCallListener([](const lumora::Call& c) { std::cout << "    " << c.text() << "\n" << std::flush; });
    if (!noPlugin) {
      // The plug-in is loaded before the scenario runs.
      int id = v.loadPlugin(plugin);
      if (!quiet)
        std::cout << "loaded plug-in " << id << " \"" << winsim::utf16ToUtf8(v.plugin(id)->name) << "\" from "
                  << plugin << "\n";
    }
    lumora::ScenarioOptions o;
    o.out = quiet ? nullptr : &std::cout;
    o.pluginPath = plugin;
    failures = s.run(o);
    // The viewer is closed only on success; after an exception the plug-ins are unloaded instead
    // and the run exits with 2 without reporting problems.
    v.close();
  } catch (const std::exception& e) {
    v.unloadPlugins();
    std::cerr << "lumora-sim: " << lumora::escapeControls(e.what()) << "\n";
    return 2;
  }
  for (const auto& p : v.problems()) std::cerr << "lumora-sim: problem: " << p << "\n";
  if (!quiet || failures || !v.problems().empty())
    std::cout << "lumora-sim: " << failures << " expectations failed, " << v.problems().size() << " problems\n";
  // Exit status 0 when every expectation passed and no problem was reported, 1 otherwise; usage
  // and exception errors return 2 earlier.
  return failures || !v.problems().empty() ? 1 : 0;
}
