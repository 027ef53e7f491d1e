// The workbook's texts: the shared strings first, then the texts of inline and formula cells,
// kept in one block of UTF-16 so that a large sheet costs little more than its characters.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xlsx {

class ZipArchive;
class ChunkArena;

class StringPool {
 public:
  StringPool();
  ~StringPool();
  StringPool(const StringPool&) = delete;
  StringPool& operator=(const StringPool&) = delete;
  std::uint32_t count() const { return static_cast<std::uint32_t>(handles_.size()); }
  // The text as UTF-16.
  std::u16string text(std::uint32_t i) const;
  // Adds the UTF-8 text (with "_xHHHH_" escapes) and answers its index.
  std::uint32_t add(std::string_view xmlText);
  // Room for that many texts; a workbook of many texts takes all its blocks from the arena.
  void reserve(std::uint32_t texts) {
    handles_.reserve(texts);
    if (texts >= kManyTexts) manyTexts_ = true;
  }

 private:
  // Texts are kept as UTF-8, each behind its length, in blocks of 1 MiB that never move; a
  // handle is the block (high 12 bits) and the offset in it. Texts too long for a block are kept
  // alone, behind the block number kLarge.
  static constexpr std::uint32_t kBlockBits = 20, kBlockSize = 1u << kBlockBits, kLarge = 0xFFF;
  // The first block is allocated alone (most workbooks hold little text) unless many texts were
  // announced; the others come from the arena.
  static constexpr std::uint32_t kManyTexts = 1u << 14;
  bool manyTexts_ = false;
  std::unique_ptr<char[]> first_;
  std::unique_ptr<ChunkArena> arena_;
  std::vector<char*> blocks_;
  std::uint32_t used_ = kBlockSize;  // bytes used in the last block
  std::vector<std::string> large_;
  std::vector<std::uint32_t> handles_;
  std::string scratch_;
};

// Reads the shared-strings part into the pool (which must be empty): one text per item, the
// runs of a rich text joined, phonetic runs left out.
void readSharedStrings(const ZipArchive& zip, const std::string& part, StringPool& pool);

}  // namespace xlsx
