// Wide C run-time entry points over stdio.
#include <cerrno>
#include <string>

#include "wcrt.h"
#include "winsim.h"

extern "C" FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
  if (!path || !*path || !mode || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  std::string m;
  for (const WCHAR* p = mode; *p; ++p) {
    if (*p == u't') continue;
    if (*p > 0x7F) {
      errno = EINVAL;
      return nullptr;
    }
    m += static_cast<char>(*p);
  }
  return std::fopen(winsim::toHostPath(path).c_str(), m.c_str());
}
