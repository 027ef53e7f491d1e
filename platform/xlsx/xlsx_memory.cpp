/*
 * Hands out 16-byte-aligned pieces by advancing an offset in the last 2 MiB chunk from bigmem.
 * When a piece does not fit, a new chunk is started and the tail of the old one stays unused;
 * clear frees every chunk at once.
 */
#include "xlsx_memory.h"

#include <bigmem.h>

#include <new>

namespace xlsx {

static_assert(ChunkArena::kChunk == rtl_detail::kBigBlock);

ChunkArena::~ChunkArena() { clear(); }

void* ChunkArena::take(std::size_t n) {
  // Rounds the size up to a multiple of 16, e.g. 20 becomes 32, which keeps every piece aligned.
  n = (n + 15) & ~std::size_t(15);
  if (n > kChunk) throw std::bad_alloc();
  if (used_ + n > kChunk) {
    void* c = rtl_detail::bigAllocate(kChunk);
    if (!c) throw std::bad_alloc();
    chunks_.push_back(c);
    used_ = 0;
  }
  void* p = static_cast<char*>(chunks_.back()) + used_;
  used_ += n;
  return p;
}

void ChunkArena::clear() {
  for (void* c : chunks_) rtl_detail::bigFree(c);
  chunks_.clear();
  // Setting used_ to kChunk makes the next take start a new chunk, as in a new arena.
  used_ = kChunk;
}

}  // namespace xlsx
