// Memory for the entries of the element data map: nodes of one size in blocks that stay when the
// entries go, so that the next load fills memory at hand instead of pages the system must give
// anew. What is kept is never more than the entries once took at one time; release() gives it back.
// In the address sanitizer's build a slot that is not taken is marked as freed memory, so that a
// use of a removed entry is caught.
#pragma once
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace entry_memory {

class SlotPool {
 public:
  explicit SlotPool(std::size_t slotSize);
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;
  ~SlotPool();

  void* take();
  void give(void* p);
  // Gives back every block none of whose slots is taken.
  void release();
  // Bytes of the blocks held, and the slots taken.
  std::size_t heldBytes();
  std::size_t taken();

  static constexpr std::size_t kBlockBytes = 64 * 1024;

 private:
  struct Free {
    Free* next;
  };
  // The link of a slot given back, read and set where the slot is marked free.
  Free* nextFree(Free* f) const;
  void setNextFree(Free* f, Free* next) const;
  static void freeBlock(char* b);
  std::mutex lock_;
  const std::size_t slot_;
  std::vector<char*> blocks_;  // in the order they were made
  std::size_t opened_ = 0;     // blocks_[opened_] on have no slot taken since all were last back
  Free* free_ = nullptr;       // slots given back
  char* next_ = nullptr;       // the slots of blocks_[opened_ - 1] not taken yet
  char* end_ = nullptr;
  std::size_t taken_ = 0;
};

// A new pool of slots of this size, for the life of the process (each allocator type asks once).
// Its free blocks go back when the process ends (or the library is unloaded), or on release().
SlotPool& poolFor(std::size_t slotSize);
// release() on every pool.
void releaseAll();
// Bytes of the blocks every pool holds.
std::size_t heldBytes();

// An allocator over the pool of its type's size; arrays go to the general allocator.
template <typename T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <typename U>
  Allocator(const Allocator<U>&) {}
  T* allocate(std::size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(pool().take());
  }
  void deallocate(T* p, std::size_t n) {
    if (n != 1) ::operator delete(p);
    else pool().give(p);
  }
  template <typename U>
  bool operator==(const Allocator<U>&) const { return true; }
  template <typename U>
  bool operator!=(const Allocator<U>&) const { return false; }

 private:
  static_assert(alignof(T) <= alignof(std::max_align_t));
  static SlotPool& pool() {
    static SlotPool& p = poolFor(sizeof(T));
    return p;
  }
};

}  // namespace entry_memory
