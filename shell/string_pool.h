// One copy of each distinct text, in large chunks that live until the library is unloaded.
#pragma once
#include <cstdint>
#include <unordered_map>

#include <windows.h>

namespace MX {

struct CHUNK {
  CHUNK* next;
  std::uint8_t* storage;
};

class StringPool {
 public:
  // The hash of a text's first n units; hashString's by default.
  typedef std::uint64_t (*Hash)(const WCHAR* text, std::size_t n);
  explicit StringPool(std::uint32_t chunkSize, Hash hash = nullptr);
  ~StringPool();
  StringPool(const StringPool&) = delete;
  StringPool& operator=(const StringPool&) = delete;

  // The pooled copy of the text (length in UTF-16 units, -1 up to the terminator); a shared
  // empty text for a null or empty one. Equal texts answer the same pointer.
  const WCHAR* intern(const WCHAR* text, int length = -1);
  // Stores length + 1 units (the text and a terminator) and answers the copy.
  const WCHAR* copy(const WCHAR* text, int length = -1);
  void* allocate(std::uint32_t bytes);
  void addChunk(std::uint32_t bytes);

  std::uint32_t chunkSize;
  std::uint8_t* current = nullptr;
  CHUNK* firstChunk = nullptr;
  CHUNK* lastChunk = nullptr;

 private:
  // A hash hit is confirmed by comparing the stored text; colliding texts each keep a copy.
  std::unordered_multimap<std::uint64_t, const WCHAR*> index_;
  Hash hash_;
};

// The plug-in's pool, 2 MiB chunks, built when the library's modules start.
StringPool& globalStringPool();

}  // namespace MX
