// Where the viewer's own options file "main.cfg" is, and whether a line of it names an option.
#pragma once
#include <System.hpp>

enum LmOptionsTypes { use_geometry_cache = 0 };

namespace Lmoptionsmanager {

// "use_geometry_cache" for 0, "Unknown" for any other value.
const char* optionName(int option);
void setOptionsFile(const String& path);
const String& optionsFile();
// True only when the file could be read and no line contains the option's name (case-sensitive);
// an unset path, a missing or locked file answer false.
bool isOptionAbsent(int option);

}  // namespace Lmoptionsmanager
