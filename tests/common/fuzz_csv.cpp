// Splits any line and checks that every field lies inside the line, in order, and that the
// fields account for the line's separators.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  char sep = static_cast<char>(data[0]);
  if (sep == 0 || sep == '"' || sep == '\\' || sep == static_cast<char>(0xBA)) sep = ',';
  std::string line(reinterpret_cast<const char*>(data) + 1, size - 1);
  line = std::string(line.c_str());
  std::string buffer = line;
  Csv_Buffer csv(sep);
  csv.split(buffer.data());
  const char* begin = buffer.data();
  const char* end = begin + buffer.size();
  const char* last = begin - 1;
  for (int i = 0; i < csv.count(); ++i) {
    const char* f = csv.field(i);
    if (f < begin || f >= end + 1 || f <= last) std::abort();
    if (f + std::strlen(f) > end) std::abort();
    last = f;
  }
  if (csv.count() > static_cast<int>(line.size()) + 1) std::abort();
  // Without quotes or escapes, splitting is plain cutting at the separator and the mark.
  if (line.find_first_of(std::string("\"\\")) == std::string::npos) {
    std::string expect;
    int fields = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= line.size(); ++k) {
      bool cut = k < line.size() && (line[k] == sep || line[k] == static_cast<char>(0xBA));
      if (cut || (k == line.size() && k > start)) {
        if (fields >= csv.count() || line.substr(start, k - start) != csv.field(fields)) std::abort();
        ++fields;
        start = k + 1;
      }
    }
    if (fields != csv.count()) std::abort();
  }
  return 0;
}
