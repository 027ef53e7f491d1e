// The heap in use by the whole process, counted by the program's own allocation functions,
// which every library of the process calls (the C++ allocation operators, libxlsxwriter and the
// platform's libraries alike). Not available in a build with a sanitizer, which has its own.
#pragma once
#include <cstddef>

namespace bench {

// Whether the counts below are kept.
bool heapCounted();
// Bytes allocated now (usable sizes).
long long heapInUse();
// The highest heapInUse since the last resetHeapPeak.
long long heapPeak();
void resetHeapPeak();

// The peak of the heap above what was in use when the window opened.
class HeapWindow {
 public:
  HeapWindow() : base_(heapInUse()) { resetHeapPeak(); }
  long long peakBytes() const { return heapPeak() - base_; }

 private:
  long long base_;
};

}  // namespace bench
