// Units loader of the component pack: the pack's units register what they set up and tear down,
// and the host starts and stops them explicitly (a plug-in cannot rely on library start-up).
#pragma once
#include <functional>
#include <vector>

class TdxUnitsLoader {
 public:
  using Proc = std::function<void()>;
  // Registers a unit; its initialisation runs at the next Initialize (at once when the units are
  // started), its finalisation at Finalize, in reverse order of registration.
  void AddUnit(Proc initialization, Proc finalization);
  // Runs the pending initialisations; a second call runs only units registered since.
  void Initialize();
  // Runs the finalisations of the initialised units, last first; they are pending again.
  void Finalize();

  bool Initialized() const { return initialized_; }
  int InitializeCount() const { return initializeCount_; }
  int FinalizeCount() const { return finalizeCount_; }
  // Units whose initialisation has run and whose finalisation has not.
  int ActiveUnits() const;
  void resetCounters();

 private:
  struct Unit {
    Proc init, fin;
    bool done = false;
  };
  std::vector<Unit> units_;
  bool initialized_ = false;
  int initializeCount_ = 0, finalizeCount_ = 0;
};

TdxUnitsLoader* dxUnitsLoader();
