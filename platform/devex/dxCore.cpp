/*
 * Implements the units loader singleton and the dxsim log. Units are kept in order of registration
 * with a flag saying whether their initialisation has run. Initialize walks them front to back and
 * Finalize walks them back to front, clearing the flag so that a later Initialize runs them again.
 * reset clears the log, finalises the loader only when something is started, and then zeroes both
 * counters.
 */
#include "dxCore.hpp"

#include "dxsim.h"

TdxUnitsLoader* dxUnitsLoader() {
  static TdxUnitsLoader loader;
  return &loader;
}

void TdxUnitsLoader::AddUnit(Proc initialization, Proc finalization) {
  units_.push_back(Unit{std::move(initialization), std::move(finalization), false});
  if (initialized_) {
    // Once the loader is started, a unit added without an initialisation is still marked done, so
    // Finalize will run its finalisation.
    if (units_.back().init) units_.back().init();
    units_.back().done = true;
  }
}

void TdxUnitsLoader::Initialize() {
  ++initializeCount_;
  initialized_ = true;
  for (std::size_t i = 0; i < units_.size(); ++i)
    if (!units_[i].done) {
      // The flag is set before init runs, so an init that calls Initialize again finds this unit
      // done and does not run it a second time.
      units_[i].done = true;
      if (units_[i].init) units_[i].init();
    }
}

void TdxUnitsLoader::Finalize() {
  ++finalizeCount_;
  for (auto it = units_.rbegin(); it != units_.rend(); ++it)
    if (it->done) {
      // Clearing the flag makes the unit pending, so Initialize after Finalize runs every unit
      // again.
      it->done = false;
      if (it->fin) it->fin();
    }
  initialized_ = false;
}

int TdxUnitsLoader::ActiveUnits() const {
  int n = 0;
  for (const Unit& u : units_) n += u.done ? 1 : 0;
  return n;
}

void TdxUnitsLoader::resetCounters() {
  initializeCount_ = 0;
  finalizeCount_ = 0;
}

namespace dxsim {

std::vector<std::string>& logLines() {
  static std::vector<std::string> l;
  return l;
}

const std::vector<std::string>& log() { return logLines(); }
void logLine(const std::string& line) { logLines().push_back(line); }
void clearLog() { logLines().clear(); }

void reset() {
  clearLog();
  if (dxUnitsLoader()->Initialized() || dxUnitsLoader()->ActiveUnits() > 0) dxUnitsLoader()->Finalize();
  dxUnitsLoader()->resetCounters();
}

}  // namespace dxsim
