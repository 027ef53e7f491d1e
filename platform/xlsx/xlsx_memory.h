// Memory for the large tables that reading a workbook fills once (cells, texts).
#pragma once
#include <cstddef>
#include <vector>

namespace xlsx {

// Pieces taken in order from chunks of 2 MiB that may be backed by huge pages (see the run-time
// library's bigmem.h); everything is given back at once.
class ChunkArena {
 public:
  static constexpr std::size_t kChunk = std::size_t(2) << 20;
  ChunkArena() = default;
  ChunkArena(const ChunkArena&) = delete;
  ChunkArena& operator=(const ChunkArena&) = delete;
  ~ChunkArena();
  // n bytes (at most kChunk), aligned to 16; std::bad_alloc when there is no memory.
  void* take(std::size_t n);
  void clear();

 private:
  std::vector<void*> chunks_;
  std::size_t used_ = kChunk;  // in the last chunk
};

}  // namespace xlsx
