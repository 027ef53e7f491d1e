// The workbook's texts: the shared strings first, then the texts of inline and formula cells,
// kept in one block of UTF-16 so that a large sheet costs little more than its characters.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xlsx {

class ZipArchive;

class StringPool {
 public:
  std::uint32_t count() const { return static_cast<std::uint32_t>(starts_.size() - 1); }
  std::u16string_view get(std::uint32_t i) const {
    return std::u16string_view(chars_).substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  // Adds the UTF-8 text (with "_xHHHH_" escapes) and answers its index.
  std::uint32_t add(std::string_view utf8);
  void reserve(std::uint32_t texts) { starts_.reserve(texts + 1u); }

 private:
  std::u16string chars_;
  std::vector<std::uint32_t> starts_{0};
};

// Reads the shared-strings part into the pool (which must be empty): one text per item, the
// runs of a rich text joined, phonetic runs left out.
void readSharedStrings(const ZipArchive& zip, const std::string& part, StringPool& pool);

}  // namespace xlsx
