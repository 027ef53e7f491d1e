// The writer's scratch files. libxlsxwriter keeps the parts of a package in temporary files that
// it makes through lxw_tmpfile and writes and reads without checking; while a watch is open that
// function is served here: each scratch file lies in the watch's folder, or in memory, and every
// write, read and seek of it that fails is noted. A watch that saw no scratch file made (a process
// whose libxlsxwriter does not reach this definition) proves nothing of them. A watch outlives the
// workbook whose scratch files it serves: when it ends it closes every stream the writer left
// open, so that no stream of a write outlives the write.
#pragma once
#include <cstddef>
#include <string>

namespace xlsx {

// Writes the n bytes to the descriptor, every write checked: 0, or the system's error (ENOSPC for
// a write that takes nothing).
int writeWhole(int fd, const char* bytes, std::size_t n);

class ScratchWatch {
 public:
  // An empty folder: the scratch data is kept in memory.
  explicit ScratchWatch(const std::string& folder);
  ~ScratchWatch();
  ScratchWatch(const ScratchWatch&) = delete;
  ScratchWatch& operator=(const ScratchWatch&) = delete;

  // The scratch files made while the watch was open.
  int files() const;
  // The system's error of the first write, read or seek that failed, or 0.
  int failure() const;
};

}  // namespace xlsx
