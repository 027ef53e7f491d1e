#include "bigmem.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

namespace rtl_detail {

void* bigAllocate(std::size_t n) {
  if (n > SIZE_MAX - kBigBlock) return nullptr;
  n = (n + kBigBlock - 1) / kBigBlock * kBigBlock;
  void* p = std::aligned_alloc(kBigBlock, n ? n : kBigBlock);
#ifdef MADV_HUGEPAGE
  if (p) madvise(p, n, MADV_HUGEPAGE);  // a hint: without huge pages the block works as it is
#endif
  return p;
}

void bigFree(void* p) { std::free(p); }

namespace {

// pugixml asks for pages of 32 KiB and a small header, and for larger pieces only for long texts.
constexpr std::size_t kSlot = 33024, kSlots = kBigBlock / kSlot, kSmallest = 16384;
static_assert(kSlots <= 64);

struct Block {
  std::uint64_t used = 0;  // one bit a slot
  bool own = false;        // a request of its own (not slots)
};

struct Registry {
  std::mutex lock;
  std::map<std::uintptr_t, Block> blocks;  // by address
  std::set<std::uintptr_t> withRoom;       // slot blocks with a free slot
  std::uintptr_t spare = 0;                // one empty slot block kept for the next document
};
Registry& registry() {
  static Registry* r = new Registry;  // used by pugixml until the process ends
  return *r;
}

constexpr std::uint64_t kAllSlots = kSlots == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << kSlots) - 1;

}  // namespace

void* xmlAllocate(std::size_t n) {
  if (n < kSmallest) return std::malloc(n);
  Registry& r = registry();
  if (n > kSlot) {
    if (n < kBigBlock / 2) return std::malloc(n);
    void* p = bigAllocate(n);
    if (!p) return nullptr;
    std::lock_guard<std::mutex> g(r.lock);
    r.blocks[reinterpret_cast<std::uintptr_t>(p)].own = true;
    return p;
  }
  std::lock_guard<std::mutex> g(r.lock);
  if (r.withRoom.empty()) {
    void* p = bigAllocate(kBigBlock);
    if (!p) return nullptr;
    auto base = reinterpret_cast<std::uintptr_t>(p);
    r.blocks[base] = Block{};
    r.withRoom.insert(base);
  }
  std::uintptr_t base = *r.withRoom.begin();
  if (base == r.spare) r.spare = 0;
  Block& b = r.blocks[base];
  int slot = __builtin_ctzll(~b.used);
  b.used |= std::uint64_t(1) << slot;
  if (b.used == kAllSlots) r.withRoom.erase(base);
  return reinterpret_cast<void*>(base + static_cast<std::uintptr_t>(slot) * kSlot);
}

void xmlFree(void* p) {
  if (!p) return;
  Registry& r = registry();
  auto at = reinterpret_cast<std::uintptr_t>(p);
  {
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.blocks.upper_bound(at);
    if (it != r.blocks.begin()) {
      --it;
      if (it->second.own && it->first == at) {
        r.blocks.erase(it);
        bigFree(p);
        return;
      }
      if (!it->second.own && at < it->first + kBigBlock) {
        std::uintptr_t base = it->first;
        Block& b = it->second;
        b.used &= ~(std::uint64_t(1) << ((at - base) / kSlot));
        if (b.used == 0 && r.spare && r.spare != base) {
          r.withRoom.erase(base);
          r.blocks.erase(it);
          bigFree(reinterpret_cast<void*>(base));
        } else {
          if (b.used == 0) r.spare = base;
          r.withRoom.insert(base);
        }
        return;
      }
    }
  }
  std::free(p);
}

}  // namespace rtl_detail
