#include "model/entry_memory.h"

#include <algorithm>
#include <functional>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define ENTRY_MEMORY_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENTRY_MEMORY_POISONS 1
#endif
#endif
#ifdef ENTRY_MEMORY_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace entry_memory {

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);

// Under the address sanitizer the memory of a slot that is not taken (given back, or not handed
// out yet) is marked, so that a use of a removed entry is caught as a use of freed memory.
void poisonSlots(void* p, std::size_t n) {
#ifdef ENTRY_MEMORY_POISONS
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}
void unpoisonSlots(void* p, std::size_t n) {
#ifdef ENTRY_MEMORY_POISONS
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p, (void)n;
#endif
}
}  // namespace

SlotPool::SlotPool(std::size_t slotSize)
    : slot_((std::max(slotSize, sizeof(Free)) + kAlign - 1) / kAlign * kAlign) {}

SlotPool::~SlotPool() {
  for (char* b : blocks_) freeBlock(b);
}

void SlotPool::freeBlock(char* b) {
  unpoisonSlots(b, kBlockBytes);
  ::operator delete(b);
}

SlotPool::Free* SlotPool::nextFree(Free* f) const {
  unpoisonSlots(f, slot_);
  Free* next = f->next;
  poisonSlots(f, slot_);
  return next;
}

void SlotPool::setNextFree(Free* f, Free* next) const {
  unpoisonSlots(f, slot_);
  f->next = next;
  poisonSlots(f, slot_);
}

void* SlotPool::take() {
  std::lock_guard<std::mutex> g(lock_);
  if (free_) {
    ++taken_;
    Free* f = free_;
    free_ = nextFree(f);
    unpoisonSlots(f, slot_);
    return f;
  }
  if (end_ - next_ < static_cast<std::ptrdiff_t>(slot_)) {
    if (opened_ == blocks_.size()) {
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(static_cast<char*>(::operator new(kBlockBytes)));
      poisonSlots(blocks_.back(), kBlockBytes);
    }
    next_ = blocks_[opened_++];
    end_ = next_ + kBlockBytes / slot_ * slot_;
  }
  ++taken_;
  void* p = std::exchange(next_, next_ + slot_);
  unpoisonSlots(p, slot_);
  return p;
}

void SlotPool::give(void* p) {
  std::lock_guard<std::mutex> g(lock_);
  if (--taken_ == 0) {
    // All are back: the blocks are filled again from the first, slot after slot, so that entries
    // made one after another lie one after another (as a list of the given slots would not).
    free_ = nullptr;
    next_ = end_ = nullptr;
    opened_ = 0;
    poisonSlots(p, slot_);
    return;
  }
  free_ = new (p) Free{free_};
  poisonSlots(p, slot_);
}

void SlotPool::release() {
  std::lock_guard<std::mutex> g(lock_);
  if (taken_ == 0) {
    for (char* b : blocks_) freeBlock(b);
    blocks_.clear();
    free_ = nullptr;
    next_ = end_ = nullptr;
    opened_ = 0;
    return;
  }
  // The slots not taken, by block: those given back, the rest of the block being filled and
  // every slot of the blocks not opened since they were last all given back.
  const std::size_t perBlock = kBlockBytes / slot_;
  std::vector<std::size_t> byAddress(blocks_.size());
  for (std::size_t i = 0; i < byAddress.size(); ++i) byAddress[i] = i;
  const std::less<const void*> before;
  std::sort(byAddress.begin(), byAddress.end(),
            [&](std::size_t a, std::size_t b) { return before(blocks_[a], blocks_[b]); });
  auto blockOf = [&](const void* p) {
    return *(std::upper_bound(byAddress.begin(), byAddress.end(), p,
                              [&](const void* q, std::size_t i) { return before(q, blocks_[i]); }) -
             1);
  };
  std::vector<std::size_t> untaken(blocks_.size(), 0);
  for (Free* f = free_; f; f = nextFree(f)) ++untaken[blockOf(f)];
  if (next_ != end_) untaken[opened_ - 1] += static_cast<std::size_t>(end_ - next_) / slot_;
  for (std::size_t i = opened_; i < blocks_.size(); ++i) untaken[i] = perBlock;
  auto empty = [&](const void* p) { return untaken[blockOf(p)] == perBlock; };
  Free* lastKept = nullptr;  // the slot before f that stays in the list
  for (Free* f = free_; f;) {
    Free* next = nextFree(f);
    if (!empty(f)) lastKept = f;
    else if (lastKept) setNextFree(lastKept, next);
    else free_ = next;
    f = next;
  }
  if (opened_ > 0 && untaken[opened_ - 1] == perBlock) next_ = end_ = nullptr;
  // The blocks kept are opened ones (a block not opened has no slot taken).
  std::size_t kept = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (untaken[i] == perBlock) freeBlock(blocks_[i]);
    else blocks_[kept++] = blocks_[i];
  }
  blocks_.resize(kept);
  opened_ = kept;
}

std::size_t SlotPool::heldBytes() {
  std::lock_guard<std::mutex> g(lock_);
  return blocks_.size() * kBlockBytes;
}

std::size_t SlotPool::taken() {
  std::lock_guard<std::mutex> g(lock_);
  return taken_;
}

namespace {

struct Registry {
  std::mutex lock;
  std::vector<SlotPool*> pools;
};
// Never destroyed: entries freed late in the process's end still find their pool.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// The free blocks go back when the process ends or the library is unloaded.
struct ReleaseAtExit {
  ~ReleaseAtExit() { releaseAll(); }
} releaseAtExit;

}  // namespace

SlotPool& poolFor(std::size_t slotSize) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.pools.reserve(r.pools.size() + 1);
  r.pools.push_back(new SlotPool(slotSize));
  return *r.pools.back();
}

void releaseAll() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  for (SlotPool* p : r.pools) p->release();
}

std::size_t heldBytes() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  std::size_t n = 0;
  for (SlotPool* p : r.pools) n += p->heldBytes();
  return n;
}

}  // namespace entry_memory
