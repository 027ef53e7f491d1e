#include "common/base/csv.h"

#include <cstring>

Csv_Buffer::Csv_Buffer(char sep) : separator(sep), fields_(sizeof(char*), 1) {}

void Csv_Buffer::split(char* line) {
  fields_.reset();
  if (!line || !*line) return;

  // Marking: separators become the field mark, an escaped one stays and loses its backslash.
  char* out = line;
  for (char* in = line; *in; ++in) {
    if (*in == separator) {
      if (backslashEscapes && out > line && out[-1] == '\\') out[-1] = separator;
      else *out++ = fieldMark;
    } else {
      *out++ = *in;
    }
  }
  *out = 0;

  // Splitting at the marks outside quotes; a mark inside quotes is the separator again.
  bool inside = false;
  char* start = line;
  for (char* p = line; *p; ++p) {
    if (quoting && *p == quote) {
      inside = !inside;
    } else if (*p == fieldMark) {
      if (inside) {
        *p = separator;
      } else {
        *p = 0;
        fields_.add(&start);
        start = p + 1;
      }
    }
  }
  if (*start) fields_.add(&start);

  // Unquoting.
  if (!quoting) return;
  for (int i = 0; i < fields_.count; ++i) {
    char* f = fields_.get<char*>(i);
    std::size_t n = std::strlen(f);
    if (n >= 2 && f[0] == quote && f[n - 1] == quote) {
      std::memmove(f, f + 1, n - 2);
      f[n - 2] = 0;
      n -= 2;
    }
    char* w = f;
    for (char* r = f; *r; ++r) {
      *w++ = *r;
      if (*r == quote && r[1] == quote) ++r;
    }
    *w = 0;
  }
}
