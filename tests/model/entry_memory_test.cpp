// The memory kept for the element data map's entries: slots handed out one at a time, taken
// again after they are given back (from the first on once all are back), and blocks given back
// on release only when none of their slots is taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/entry_memory.h"

#include <map>

#if defined(__SANITIZE_ADDRESS__)
#define ENTRY_MEMORY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENTRY_MEMORY_TEST_ASAN 1
#endif
#endif
#ifdef ENTRY_MEMORY_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

using entry_memory::SlotPool;

// Slots taken until the pool holds `blocks` blocks; the index of each block's first slot.
struct Taken {
  std::vector<unsigned char*> slots;
  std::vector<std::size_t> blockStarts;
};

Taken takeBlocks(SlotPool& pool, std::size_t blocks) {
  Taken t;
  for (;;) {
    const std::size_t before = pool.heldBytes();
    auto* p = static_cast<unsigned char*>(pool.take());
    if (pool.heldBytes() != before) {
      if (t.blockStarts.size() == blocks) {
        pool.give(p);
        return t;
      }
      t.blockStarts.push_back(t.slots.size());
    }
    t.slots.push_back(p);
  }
}

void fill(unsigned char* p, std::size_t n, std::size_t i) {
  std::memset(p, static_cast<int>(i * 7 + 1) & 0xFF, n);
}
bool holds(const unsigned char* p, std::size_t n, std::size_t i) {
  for (std::size_t k = 0; k < n; ++k)
    if (p[k] != (static_cast<unsigned>(i * 7 + 1) & 0xFF)) return false;
  return true;
}

class SlotPoolTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SlotPoolTest, SlotsAreApartAlignedAndTakenAgainAfterTheyAreGivenBack) {
  const std::size_t size = GetParam();
  SlotPool pool(size);
  Taken t = takeBlocks(pool, 3);
  for (std::size_t i = 0; i < t.slots.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t.slots[i]) % alignof(std::max_align_t), 0u) << i;
    fill(t.slots[i], size, i);
  }
  for (std::size_t i = 0; i < t.slots.size(); ++i)
    ASSERT_TRUE(holds(t.slots[i], size, i)) << "slot " << i << " overwritten";
  EXPECT_EQ(pool.taken(), t.slots.size());
  const std::size_t held = pool.heldBytes();
  // Once all are back they are taken again as at first, one after another, not the last given
  // first.
  for (unsigned char* p : t.slots) pool.give(p);
  EXPECT_EQ(pool.taken(), 0u);
  for (std::size_t i = 0; i < t.slots.size(); ++i) {
    auto* p = static_cast<unsigned char*>(pool.take());
    ASSERT_EQ(p, t.slots[i]) << i;
    fill(p, size, i);
  }
  EXPECT_EQ(pool.heldBytes(), held) << "slots given back were not taken again";
  // While some are taken, one given back is the next one taken.
  pool.give(t.slots[5]);
  EXPECT_EQ(pool.take(), t.slots[5]);
  for (unsigned char* p : t.slots) pool.give(p);
}

TEST_P(SlotPoolTest, ReleaseGivesBackTheBlocksWithNoSlotTaken) {
  const std::size_t size = GetParam();
  SlotPool pool(size);
  Taken t = takeBlocks(pool, 3);
  // One slot of the middle block stays taken.
  const std::size_t kept = t.blockStarts[1];
  fill(t.slots[kept], size, kept);
  for (std::size_t i = 0; i < t.slots.size(); ++i)
    if (i != kept) pool.give(t.slots[i]);
  pool.release();
  EXPECT_EQ(pool.heldBytes(), SlotPool::kBlockBytes);
  EXPECT_TRUE(holds(t.slots[kept], size, kept));
  // Slots of the blocks given back are not handed out again (the sanitizer tells a use of one).
  Taken again = takeBlocks(pool, 2);
  for (std::size_t i = 0; i < again.slots.size(); ++i) fill(again.slots[i], size, i);
  EXPECT_TRUE(holds(t.slots[kept], size, kept));
  for (unsigned char* p : again.slots) pool.give(p);
  pool.give(t.slots[kept]);
  pool.release();
  EXPECT_EQ(pool.heldBytes(), 0u);
  EXPECT_EQ(pool.taken(), 0u);
}

#ifdef ENTRY_MEMORY_TEST_ASAN
// Whether every byte of the slot is marked free, or none.
bool allPoisoned(const void* p, std::size_t n) {
  const auto* b = static_cast<const char*>(p);
  for (std::size_t k = 0; k < n; ++k)
    if (!__asan_address_is_poisoned(b + k)) return false;
  return true;
}
bool nonePoisoned(const void* p, std::size_t n) { return __asan_region_is_poisoned(const_cast<void*>(p), n) == nullptr; }
#endif

// A slot that is not taken is marked for the sanitizer: given back, not handed out yet, or given
// back last of all; taken again it is usable, also after a release.
TEST_P(SlotPoolTest, ASlotNotTakenIsMarkedFreeForTheSanitizer) {
#ifndef ENTRY_MEMORY_TEST_ASAN
  GTEST_SKIP() << "only the address sanitizer's build marks memory";
#else
  const std::size_t size = GetParam();
  SlotPool pool(size);
  Taken t = takeBlocks(pool, 2);
  for (unsigned char* p : t.slots) EXPECT_TRUE(nonePoisoned(p, size));
  // The first slot of a third block, and the one after it, which was never handed out.
  auto* untaken = static_cast<unsigned char*>(pool.take());
  const auto step = static_cast<std::size_t>(t.slots[1] - t.slots[0]);
  EXPECT_TRUE(allPoisoned(untaken + step, size)) << "a slot not handed out yet";
  pool.give(untaken);
  EXPECT_TRUE(allPoisoned(untaken, size));
  for (std::size_t i : {std::size_t(0), std::size_t(3), t.blockStarts[1]}) {
    pool.give(t.slots[i]);
    EXPECT_TRUE(allPoisoned(t.slots[i], size)) << i;
  }
  EXPECT_EQ(pool.take(), t.slots[t.blockStarts[1]]);
  EXPECT_TRUE(nonePoisoned(t.slots[t.blockStarts[1]], size));
  EXPECT_TRUE(allPoisoned(t.slots[3], size)) << "the others given back stay marked";
  pool.release();
  EXPECT_TRUE(allPoisoned(t.slots[0], size)) << "a slot kept by the release";
  EXPECT_EQ(pool.take(), t.slots[3]);
  EXPECT_EQ(pool.take(), t.slots[0]);
  for (unsigned char* p : t.slots) pool.give(p);
  EXPECT_TRUE(allPoisoned(t.slots.back(), size)) << "the slot given back last";
  EXPECT_EQ(pool.take(), t.slots[0]);
  EXPECT_TRUE(nonePoisoned(t.slots[0], size));
  pool.give(t.slots[0]);
#endif
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlotPoolTest, ::testing::Values(1, 24, 464, 5000));

// An element of a map over the pool read after it was removed is caught by the sanitizer.
TEST(SlotPoolDeathTest, AnEntryReadAfterItsRemovalIsCaught) {
#ifndef ENTRY_MEMORY_TEST_ASAN
  GTEST_SKIP() << "only the address sanitizer's build catches the read";
#else
  using Map = std::map<int, long, std::less<int>, entry_memory::Allocator<std::pair<const int, long>>>;
  Map m{{1, 10}, {2, 20}, {3, 30}};
  const volatile long* removed = &m.at(2);
  m.erase(2);
  EXPECT_TRUE(__asan_address_is_poisoned(const_cast<const long*>(removed)));
  EXPECT_DEATH(static_cast<void>(*removed), "use-after-poison");
  EXPECT_EQ(m.at(3), 30);
#endif
}

}  // namespace
