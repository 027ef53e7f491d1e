/*
 * Stores texts in append-only chunks taken from malloc, handing out space by moving `current`
 * forward. `copy` always stores a new terminated copy, while `intern` first looks the text up by
 * hash in `index_` and answers an earlier copy whose units match. Chunks are chained from
 * firstChunk to lastChunk and freed only by the destructor, so every pointer the pool answers
 * stays valid for the pool's whole life. globalStringPool builds one pool that is never destroyed.
 */
#include "shell/string_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/base/localization.h"

namespace MX {

namespace {
const WCHAR kEmpty[1] = {0};

// Multiplies the running value, then mixes in each UTF-16 unit, so the result depends on the order
// of the units. A text measured to its terminator and the same units given with an explicit length
// hash alike.
std::uint64_t hashOf(const WCHAR* text, std::size_t n) {
  std::uint64_t h = 0x811C9DC5u;  // as hashString of the first n units
  for (std::size_t i = 0; i < n; ++i) h = (h * 16777619u) ^ static_cast<std::uint16_t>(text[i]);
  return h;
}
}  // namespace

// A zero chunk size becomes 1 so that the comparison in allocate has a positive limit, and a null
// hash function falls back to hashOf.
StringPool::StringPool(std::uint32_t size, Hash hash) : chunkSize(size ? size : 1), hash_(hash ? hash : hashOf) {}

StringPool::~StringPool() {
  for (CHUNK* c = firstChunk; c;) {
    CHUNK* next = c->next;
    std::free(c->storage);
    delete c;
    c = next;
  }
}

void StringPool::addChunk(std::uint32_t bytes) {
  std::uint32_t size = std::max(chunkSize, bytes);
  auto* c = new CHUNK{nullptr, static_cast<std::uint8_t*>(std::malloc(size))};
  if (!c->storage) outOfMemoryStop();
  if (lastChunk) lastChunk->next = c;
  else firstChunk = c;
  lastChunk = c;
  current = c->storage;
}

void* StringPool::allocate(std::uint32_t bytes) {
  if (!lastChunk) addChunk(0);
  // Conservative: a request that would exactly fill the rest of the chunk starts a new one.
  std::uint64_t used = static_cast<std::uint64_t>(current - lastChunk->storage);
  // A request larger than a chunk gets a chunk of exactly its size. The next request then also
  // starts a new chunk, because `used` already reaches chunkSize. Any bytes left at the end of the
  // old chunk are never used.
  if (used + bytes >= chunkSize) addChunk(bytes);
  void* at = current;
  current += bytes;
  return at;
}

const WCHAR* StringPool::copy(const WCHAR* text, int length) {
  std::size_t n = length < 0 ? std::char_traits<WCHAR>::length(text) : static_cast<std::size_t>(length);
  // The bound keeps (n + 1) * 2 bytes inside uint32 and below 2^31. For example, n = 0x3FFFFFFE
  // needs 0x7FFFFFFE bytes, and any larger n stops the program.
  if (n >= 0x7FFFFFFFu / sizeof(WCHAR)) outOfMemoryStop();
  auto* c = static_cast<WCHAR*>(allocate(static_cast<std::uint32_t>((n + 1) * sizeof(WCHAR))));
  std::memcpy(c, text, n * sizeof(WCHAR));
  c[n] = 0;
  return c;
}

const WCHAR* StringPool::intern(const WCHAR* text, int length) {
  if (!text || length == 0 || (length < 0 && !*text)) return kEmpty;
  std::size_t n = length < 0 ? std::char_traits<WCHAR>::length(text) : static_cast<std::size_t>(length);
  std::uint64_t h = hash_(text, n);
  auto range = index_.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    const WCHAR* p = it->second;
    // Checking `p[n] == 0` makes sure a longer stored text that only begins with these n units
    // does not count as a match.
    if (std::char_traits<WCHAR>::compare(p, text, n) == 0 && p[n] == 0) return p;
  }
  const WCHAR* c = copy(text, static_cast<int>(n));
  index_.emplace(h, c);
  return c;
}

StringPool& globalStringPool() {
  static StringPool* pool = new StringPool(0x200000);  // its copies stay valid to the very end
  return *pool;
}

namespace {
// Touching the pool here builds it while the module's statics start, before any caller asks for
// it.
[[maybe_unused]] StringPool& atStart = globalStringPool();
}

}  // namespace MX
