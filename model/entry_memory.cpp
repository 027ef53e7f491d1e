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
    blocks_.reserve(blocks_.size() + 1);
    auto* b = static_cast<char*>(::operator new(kBlockBytes));
    blocks_.insert(std::upper_bound(blocks_.begin(), blocks_.end(), b, std::less<>()), b);
    next_ = b;
    end_ = b + kBlockBytes / slot_ * slot_;
  }
  ++taken_;
  return std::exchange(next_, next_ + slot_);
}

void SlotPool::give(void* p) {
  std::lock_guard<std::mutex> g(lock_);
  --taken_;
  free_ = new (p) Free{free_};
}

void SlotPool::release() {
  std::lock_guard<std::mutex> g(lock_);
  if (taken_ == 0) {
    for (char* b : blocks_) ::operator delete(b);
    blocks_.clear();
    free_ = nullptr;
    next_ = end_ = nullptr;
    return;
  }
  // The slots not taken, by block: given back ones and the last block's never taken ones.
  auto blockOf = [this](const void* p) {
    return static_cast<std::size_t>(std::upper_bound(blocks_.begin(), blocks_.end(), p, std::less<>()) - blocks_.begin() - 1);
  };
  std::vector<std::size_t> untaken(blocks_.size(), 0);
  for (Free* f = free_; f; f = f->next) ++untaken[blockOf(f)];
  if (next_ != end_) untaken[blockOf(next_)] += static_cast<std::size_t>(end_ - next_) / slot_;
  const std::size_t perBlock = kBlockBytes / slot_;
  auto empty = [&](const void* p) { return untaken[blockOf(p)] == perBlock; };
  Free** link = &free_;
  while (Free* f = *link) {
    if (empty(f)) *link = f->next;
    else link = &f->next;
  }
  if (next_ != end_ && empty(next_)) next_ = end_ = nullptr;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (untaken[i] == perBlock) ::operator delete(blocks_[i]);
    else blocks_[kept++] = blocks_[i];
  }
  blocks_.resize(kept);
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
