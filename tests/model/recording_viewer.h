// The viewer functions the model code calls, exported by the test program so that the viewer
// function table binds them: each call is recorded with copies of its texts, and the dialogs
// answer what the test scripted.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <System.hpp>

#include "shell/viewer_records.h"

namespace recording {

struct Property {
  viewer::ObjectId id;
  String set, name;
  int type;
  bool textIsNull;
  String text;
  double number;
  bool unitIsNull;
  std::string unit;
};
struct Deletion {
  viewer::ObjectId id;
  String set;
  bool propertyIsNull;
};
struct Box {
  String caption, text;
  std::uint32_t type;
};

struct Viewer {
  std::vector<Property> properties;
  std::vector<Deletion> deletions;
  std::vector<Box> boxes;
  std::vector<String> dialogFilters;
  // The open dialog: answers the file when there is one, else is cancelled.
  String dialogFile;
  bool dialogAnswers = false;
  int dialogCalls = 0;
  // get_text answers "T:" and the key, except for keys without a translation here.
  std::vector<std::string> untranslated;
};

// Binds the table once and empties the record.
Viewer& reset();
Viewer& current();

}  // namespace recording
