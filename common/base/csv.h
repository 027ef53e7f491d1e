// Splits one line of 8-bit text into fields in place: double-quoted fields, doubled quotes and
// backslash-escaped separators. The fields point into the line.
#pragma once
#include "common/base/buffers.h"

class Csv_Buffer {
 public:
  explicit Csv_Buffer(char separator);
  virtual ~Csv_Buffer() = default;
  Csv_Buffer(const Csv_Buffer&) = delete;
  Csv_Buffer& operator=(const Csv_Buffer&) = delete;

  // Rewrites the line; the fields live as long as the line and until the next split.
  void split(char* line);
  int count() const { return fields_.count; }
  const char* field(int i) const { return i >= 0 && i < fields_.count ? fields_.get<char*>(i) : nullptr; }

  bool quoting = true;
  char fieldMark = static_cast<char>(0xBA);  // stands for a separator while the line is split
  char quote = '"';
  char separator;
  bool backslashEscapes = true;

 private:
  Dptr_vct fields_;
};
