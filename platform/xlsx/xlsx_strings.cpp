/*
 * Stores each text of a workbook in UTF-8 and hands out dense indices. add decodes the text's
 * _xHHHH_ escapes and appends it to a fixed block behind a base-128 length, or keeps it alone when
 * it is too long; text turns it back into UTF-16. readSharedStrings fills the pool first, one text
 * per si item, so cell indices below the shared count point at shared strings.
 */
#include "xlsx_strings.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "xlsx_memory.h"
#include "xlsx_text.h"
#include "xlsx_xml.h"
#include "xlsx_zip.h"

namespace xlsx {

StringPool::StringPool() = default;
StringPool::~StringPool() = default;

std::uint32_t StringPool::add(std::string_view xmlText) {
  scratch_.clear();
  appendXStringUtf8(scratch_, xmlText);
  const std::size_t n = scratch_.size();
  if (handles_.size() >= std::numeric_limits<std::uint32_t>::max()) throw PackageError{"the workbook holds too many texts"};
  std::uint32_t handle;
  // The 5 is room for the longest length prefix of a 32-bit size. A text that cannot fit an empty
  // block is stored alone in large_, its index taking the offset bits, which caps the number of
  // large texts at kBlockSize.
  if (n + 5 > kBlockSize) {
    if (large_.size() >= kBlockSize) throw PackageError{"the workbook holds too many long texts"};
    handle = (kLarge << kBlockBits) | static_cast<std::uint32_t>(large_.size());
    large_.push_back(scratch_);
  } else {
    // used_ starts at kBlockSize, so the first add opens a block; block numbers stop below kLarge
    // so that no block handle reads as a large-text handle.
    if (used_ + n + 5 > kBlockSize) {
      if (blocks_.size() >= kLarge) throw PackageError{"the workbook holds too much text"};
      if (blocks_.empty() && !manyTexts_) {
        first_.reset(new char[kBlockSize]);
        blocks_.push_back(first_.get());
      } else {
        if (!arena_) arena_ = std::make_unique<ChunkArena>();
        blocks_.push_back(static_cast<char*>(arena_->take(kBlockSize)));
      }
      used_ = 0;
    }
    char* p = blocks_.back() + used_;
    handle = (static_cast<std::uint32_t>(blocks_.size() - 1) << kBlockBits) | used_;
    std::uint32_t len = static_cast<std::uint32_t>(n);
    int k = 0;
    do {  // the length as a base-128 number, low digits first
      // Example: a length of 300 is written as 0xAC 0x02.
      p[k++] = static_cast<char>((len & 0x7F) | (len > 0x7F ? 0x80 : 0));
      len >>= 7;
    } while (len);
    std::memcpy(p + k, scratch_.data(), n);
    used_ += static_cast<std::uint32_t>(k) + static_cast<std::uint32_t>(n);
  }
  handles_.push_back(handle);
  return count() - 1;
}

std::u16string StringPool::text(std::uint32_t i) const {
  // For a large text the offset bits are the index into large_.
  std::uint32_t h = handles_[i], block = h >> kBlockBits, offset = h & (kBlockSize - 1);
  std::u16string out;
  if (block == kLarge) {
    appendUtf8(out, large_[offset]);
    return out;
  }
  const char* p = blocks_[block] + offset;
  std::uint32_t len = 0;
  int shift = 0, k = 0;
  for (;;) {
    unsigned char b = static_cast<unsigned char>(p[k++]);
    len |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
    shift += 7;
  }
  appendUtf8(out, std::string_view(p + k, len));
  return out;
}

namespace {

// <sst><si><t>text</t></si><si><r><rPr/><t>ri</t></r><r><t>ch</t></r><rPh><t>..</t></rPh></si>
class SharedStringsHandler : public XmlHandler {
 public:
  explicit SharedStringsHandler(StringPool& pool) : pool_(pool) {}

  void start(std::string_view name, const std::vector<XmlAttr>& attrs) override {
    ++depth_;
    if (depth_ == 1) {
      if (name != "sst") throw PackageError{"the shared strings part has no string table"};
      std::uint32_t n;
      // uniqueCount is only a hint: the reservation is capped at 2^20, and a count of 2^14 or more
      // also makes the pool take all its blocks from the arena.
      if (const std::string_view* c = attribute(attrs, "uniqueCount"); c && parseUnsigned(*c, n))
        pool_.reserve(std::min<std::uint32_t>(n, 1u << 20));
    } else if (depth_ == 2 && name == "si") {
      inItem_ = true;
      text_.clear();
    } else if (inItem_ && name == "rPh" && phonetic_ == 0) {
      // phonetic_ remembers the depth of the rPh, so its t elements are ignored until that same
      // element ends.
      phonetic_ = depth_;
    } else if (inItem_ && phonetic_ == 0 && name == "t" && (depth_ == 3 || (depth_ == 4 && inRun_))) {
      inText_ = true;
    } else if (inItem_ && depth_ == 3 && name == "r") {
      inRun_ = true;
    }
  }

  void end(std::string_view name) override {
    if (inText_ && name == "t") inText_ = false;
    if (phonetic_ == depth_) phonetic_ = 0;
    if (depth_ == 3 && name == "r") inRun_ = false;
    if (depth_ == 2 && inItem_) {
      // Each si adds exactly one text, even an empty one, so pool indices match the shared-string
      // numbers that cells use.
      pool_.add(text_);
      inItem_ = false;
    }
    --depth_;
  }

  void text(std::string_view s) override {
    if (inText_) text_.append(s);
  }

 private:
  StringPool& pool_;
  int depth_ = 0;
  int phonetic_ = 0;  // depth of the open rPh, 0 when none
  bool inItem_ = false, inRun_ = false, inText_ = false;
  std::string text_;
};

}  // namespace

void readSharedStrings(const ZipArchive& zip, const std::string& part, StringPool& pool) {
  SharedStringsHandler h(pool);
  parseXmlPart(zip, part, h);
}

}  // namespace xlsx
