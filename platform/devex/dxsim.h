// Controls of the component-pack stand-in for tests and lumora-sim: the log of look-and-feel
// and skin changes, and a reset. System code does not use it.
#pragma once
#include <string>
#include <vector>

namespace dxsim {

// One line per change of a look-and-feel, a ribbon's colour scheme or a bar manager's skin:
// "<owner>.LookAndFeel.SkinName := Office2013White" and the like (owner: the component's Name,
// else its class name).
const std::vector<std::string>& log();
void logLine(const std::string& line);
void clearLog();

// Clears the log and leaves the units loader finalised with its counters at 0.
void reset();

}  // namespace dxsim
