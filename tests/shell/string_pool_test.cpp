/*
 * Interning equal texts gives one shared pointer, texts with equal hashes are still told apart by
 * their content, and storage is carved from chunks, with a request of chunk size or more given a
 * chunk of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/string_pool.h"

namespace {

TEST(StringPool, EqualTextsShareOneCopy) {
  MX::StringPool pool(64);
  const WCHAR* a = pool.intern(u"abc");
  EXPECT_EQ(pool.intern(u"abc"), a);
  EXPECT_EQ(pool.intern(u"abcdef", 3), a);
  EXPECT_NE(pool.intern(u"abd"), a);
  EXPECT_EQ(std::u16string(a), u"abc");
  // A null pointer, an empty text and a length of 0 all give the same pointer, to a single 0
  // character.
  const WCHAR* empty = pool.intern(nullptr);
  EXPECT_EQ(pool.intern(u""), empty);
  EXPECT_EQ(pool.intern(u"xyz", 0), empty);
  EXPECT_EQ(*empty, 0);
  EXPECT_EQ(MX::globalStringPool().chunkSize, 0x200000u);
  EXPECT_EQ(&MX::globalStringPool(), &MX::globalStringPool());
}

TEST(StringPool, HashCollisionsKeepBothTexts) {
  // Every text hashes to 42 here, so only a comparison of contents can find a match.
  MX::StringPool pool(4096, [](const WCHAR*, std::size_t) -> std::uint64_t { return 42; });
  const WCHAR* a = pool.intern(u"alpha");
  const WCHAR* b = pool.intern(u"beta");
  EXPECT_NE(a, b);
  EXPECT_EQ(std::u16string(b), u"beta");
  EXPECT_EQ(pool.intern(u"alpha"), a);
  EXPECT_EQ(pool.intern(u"beta"), b);
  EXPECT_NE(pool.intern(u"alph"), a);  // a prefix is another text
}

TEST(StringPool, ChunkBoundaries) {
  MX::StringPool pool(16);
  EXPECT_EQ(pool.firstChunk, nullptr);
  pool.allocate(4);
  MX::CHUNK* c1 = pool.firstChunk;
  pool.allocate(8);            // 12 of 16 used
  EXPECT_EQ(pool.lastChunk, c1);
  // A request is served from the current chunk only when it is strictly smaller than what is left:
  // 12 used plus 4 would reach 16 exactly, so a new chunk is started.
  pool.allocate(4);            // would exactly fill the rest: a new chunk
  EXPECT_NE(pool.lastChunk, c1);
  MX::StringPool big(16);
  void* p = big.allocate(40);  // first request of chunk size or more: two chunks, the second used
  ASSERT_NE(big.firstChunk, nullptr);
  ASSERT_NE(big.firstChunk->next, nullptr);
  EXPECT_EQ(p, big.firstChunk->next->storage);
  big.allocate(2);             // the next request starts a chunk of the normal size
  EXPECT_NE(big.lastChunk, big.firstChunk->next);
  EXPECT_EQ(big.current, big.lastChunk->storage + 2);
}

TEST(StringPool, HugeTextGetsAChunkOfItsOwn) {
  MX::StringPool pool(0x200000);
  pool.intern(u"small");
  // 1048576 characters take 2097152 bytes, which is 0x200000, the chunk size, even before the
  // terminator, so the text goes to a chunk of its own.
  std::u16string huge(1048576, u'x');
  const WCHAR* h = pool.intern(huge.c_str());
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(h), pool.lastChunk->storage);
  MX::CHUNK* own = pool.lastChunk;
  const WCHAR* next = pool.intern(u"after");
  EXPECT_NE(pool.lastChunk, own);
  EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(next), pool.lastChunk->storage);
  EXPECT_EQ(std::u16string(h).size(), huge.size());
}

}  // namespace
