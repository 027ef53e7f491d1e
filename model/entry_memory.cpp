#include "model/entry_memory.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace entry_memory {

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);
}

SlotPool::SlotPool(std::size_t slotSize)
    : slot_((std::max(slotSize, sizeof(Free)) + kAlign - 1) / kAlign * kAlign) {}

SlotPool::~SlotPool() {
  for (char* b : blocks_) ::operator delete(b);
}

void* SlotPool::take() {
  std::lock_guard<std::mutex> g(lock_);
  if (free_) {
    ++taken_;
    return std::exchange(free_, free_->next);
  }
  if (end_ - next_ < static_cast<std::ptrdiff_t>(slot_)) {
    if (opened_ == blocks_.size()) {
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(static_cast<char*>(::operator new(kBlockBytes)));
    }
    next_ = blocks_[opened_++];
    end_ = next_ + kBlockBytes / slot_ * slot_;
  }
  ++taken_;
  return std::exchange(next_, next_ + slot_);
}

void SlotPool::give(void* p) {
  std::lock_guard<std::mutex> g(lock_);
  if (--taken_ == 0) {
    // All are back: the blocks are filled again from the first, slot after slot, so that entries
    // made one after another lie one after another (as a list of the given slots would not).
    free_ = nullptr;
    next_ = end_ = nullptr;
    opened_ = 0;
    return;
  }
  free_ = new (p) Free{free_};
}

void SlotPool::release() {
  std::lock_guard<std::mutex> g(lock_);
  if (taken_ == 0) {
    for (char* b : blocks_) ::operator delete(b);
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
  for (Free* f = free_; f; f = f->next) ++untaken[blockOf(f)];
  if (next_ != end_) untaken[opened_ - 1] += static_cast<std::size_t>(end_ - next_) / slot_;
  for (std::size_t i = opened_; i < blocks_.size(); ++i) untaken[i] = perBlock;
  auto empty = [&](const void* p) { return untaken[blockOf(p)] == perBlock; };
  Free** link = &free_;
  while (Free* f = *link) {
    if (empty(f)) *link = f->next;
    else link = &f->next;
  }
  if (opened_ > 0 && untaken[opened_ - 1] == perBlock) next_ = end_ = nullptr;
  // The blocks kept are opened ones (a block not opened has no slot taken).
  std::size_t kept = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (untaken[i] == perBlock) ::operator delete(blocks_[i]);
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
