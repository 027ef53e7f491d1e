// Scenarios: line-based scripts of what a user does in the viewer, with checks. The language is
// described in docs/lumora-sim.md.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace lumora {

struct ScenarioOptions {
  std::ostream* out = nullptr;  // what the scenario did; null: nothing printed
  std::string pluginPath;       // for "plugin load" without a path
};

class Scenario {
 public:
  struct Line {
    int number = 0;
    std::vector<std::string> words;  // the command and its arguments, quotes removed
  };

  // Reads and checks every line; throws Error("FILE:LINE: what") for a malformed one.
  static Scenario fromFile(const std::string& hostPath);
  static Scenario fromText(const std::string& text, const std::string& name, const std::string& baseDir);

  // Runs the lines in order. A failed expectation is reported and counted, and the run goes on;
  // a line that cannot be done (a missing file, an unknown object) throws Error("FILE:LINE: what").
  // Answers the number of failed expectations.
  int run(const ScenarioOptions& options);

  const std::vector<Line>& lines() const { return lines_; }

 private:
  std::string name_, baseDir_;
  std::vector<Line> lines_;
};

// The text with its control characters escaped (\t, \n, \r, \xNN; U+0080 to U+009F as \uNNNN),
// as failure messages show texts.
std::string escapeControls(const std::string& utf8);

// Splits one line into words: blanks separate, "..." quotes (with \" and \\ inside), # starts a
// comment outside quotes. Throws Error for an unterminated quote.
std::vector<std::string> splitWords(const std::string& line);

}  // namespace lumora
