// A fake viewer for the shell's tests: the test program exports some of the viewer's functions
// under their names (the program is linked with its symbols exported), so that the binders find
// them in the process as they find the real viewer's. Every call is logged as one line: the
// function's name and its arguments. Functions the fake does not export stay unbound.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "shell/viewer_functions.h"

namespace fake {

struct Viewer {
  std::vector<std::string> log;

  // get_all_objects: the first answer (no buffer) and the answers after it.
  int objectCount = 0;
  int objectCountLater = -1;  // -1: same as objectCount
  // get_object_properties: how many records the object has.
  int propertyRecords = 0;
  // get_language: null when languageIsNull.
  std::u16string language = u"en";
  bool languageIsNull = false;
  // load_texts answers, in order; true when none is left.
  std::deque<bool> loadTextsAnswers;
  // clicked_button throws (a fault inside the viewer) when set.
  bool clickedButtonThrows = false;

  // The callbacks last registered, by registration name.
  std::vector<std::pair<std::string, viewer::Callback>> callbacks;
  viewer::TabSheetPlacementCallback placementCallback = nullptr;
  viewer::TabSheetChangeCallback sheetCallback = nullptr;
  viewer::PluginMessageCallback messageCallback = nullptr;

  viewer::Callback callback(const std::string& registration) const;
  // The names of the log lines, in order.
  std::vector<std::string> calls() const;
};

Viewer& host();
// A fresh fake: empty log, default answers.
void reset();

}  // namespace fake
