/*
 * Keeps the options-file path in a function-local static and scans that file, line by line, for an
 * option's name.
 */
#include "shell/lm_options_manager.h"

#include <windows.h>

#include <string>

namespace Lmoptionsmanager {

namespace {
// A function-local static is built on first use, so no order of initialization between files
// matters.
String& held() {
  static String path;
  return path;
}
}  // namespace

const char* optionName(int option) { return option == use_geometry_cache ? "use_geometry_cache" : "Unknown"; }

void setOptionsFile(const String& path) { held() = path; }
const String& optionsFile() { return held(); }

bool isOptionAbsent(int option) {
  if (held().IsEmpty()) return false;
  // Both share flags allow reading a file that another handle holds open for writing.
  HANDLE h = CreateFileW(held().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string name = optionName(option);
  std::string line;
  char buf[4096];
  DWORD n = 0;
  bool named = false, readable = true;
  // Chunks of 4096 bytes are joined into lines, because `line` carries over between reads. The
  // loop ends at the first matching line, at a failed read (readable false) or at the end (n ==
  // 0). A '\r' stays in the line and does not hurt the search.
  while (!named && (readable = ReadFile(h, buf, sizeof buf, &n, nullptr)) && n > 0) {
    for (DWORD i = 0; i < n && !named; ++i) {
      if (buf[i] == '\n') {
        // A substring match: "use_geometry_cache_old" also counts as naming the option.
        named = line.find(name) != std::string::npos;
        line.clear();
      } else {
        line += buf[i];
      }
    }
  }
  // The last line has no '\n' after it.
  if (!named) named = line.find(name) != std::string::npos;
  CloseHandle(h);
  return readable && !named;
}

}  // namespace Lmoptionsmanager
