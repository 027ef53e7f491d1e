// Where a zip archive's central directory lies: the search for its end record, and the sizes of
// an entry from its zip64 field, shared by every reader of zip archives (the xlsx package, the
// project archive and the simulated viewer's project files).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zipformat {

inline std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}
inline std::uint64_t le64(const unsigned char* p) { return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32; }

constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint32_t kEndRecord = 0x06054b50, kZip64End = 0x06064b50, kZip64Locator = 0x07064b50;
constexpr std::size_t kEndSize = 22, kZip64EndSize = 56, kLocatorSize = 20;
constexpr std::size_t kCommentLengthAt = 20;  // in the end record

// The data of the extra field with the id, or null; size gets its length.
inline const unsigned char* extraField(const unsigned char* extra, std::size_t extraSize, unsigned id,
                                       std::size_t& size) {
  for (std::size_t at = 0; at + 4 <= extraSize;) {
    const std::size_t n = le16(extra + at + 2);
    if (at + 4 + n > extraSize) return nullptr;
    if (le16(extra + at) == id) {
      size = n;
      return extra + at + 4;
    }
    at += 4 + n;
  }
  return nullptr;
}

// The sizes, local header offset and disk of an entry: where a 32-bit field holds 0xFFFFFFFF (the
// disk's 16-bit field 0xFFFF), the value comes from the zip64 extra field, in this order, 8 bytes
// each and 4 for the disk (the offset and disk only withOffset, as a directory record has them).
// False when the field lacks one. The zip library of the 64-bit build tests the 32-bit fields
// against an unsigned long of -1, which is 64 bits wide there: it never takes them from the
// zip64 field, so no reader here takes them from it.
struct Sizes {
  std::uint64_t uncompressed, compressed, offset;
  std::uint64_t disk = 0;
};
inline bool zip64Values(const unsigned char* extra, std::size_t extraSize, Sizes& s, bool withOffset) {
  std::size_t n = 0;
  const unsigned char* p = extraField(extra, extraSize, 1, n);
  std::size_t at = 0;
  for (std::uint64_t* v : {&s.uncompressed, &s.compressed, &s.offset}) {
    if (*v != kMax32 || (v == &s.offset && !withOffset)) continue;
    if (!p || at + 8 > n) return false;
    *v = le64(p + at);
    at += 8;
  }
  if (withOffset && s.disk == 0xFFFF) {
    if (!p || at + 4 > n) return false;
    s.disk = le32(p + at);
  }
  return true;
}

// Where the central directory lies, from the end record (before a comment of at most 65,535
// bytes) or the zip64 end record it follows; end: where the record that gives it starts; record:
// where the end record starts; zip64: whether a zip64 end record gave it. get reads bytes at an
// offset of the file, of the given size.
struct Directory {
  std::uint64_t offset = 0, size = 0, end = 0, record = 0;
  bool zip64 = false;
  std::uint64_t count = 0;  // of entries, as the end record (16 bits) or the zip64 one gives it
  // Bytes before the archive (a program that extracts it, say), which its offsets do not count.
  std::uint64_t lead() const { return end - offset - size; }
};
template <class Get>
bool findDirectory(Get get, std::uint64_t fileSize, Directory& d) {
  const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndSize + 65535));
  if (tail < kEndSize) return false;
  std::vector<unsigned char> end(tail);
  if (!get(fileSize - tail, end.data(), tail)) return false;
  // The last record whose comment reaches the file's end exactly, else the last record (bytes
  // after the comment).
  std::size_t found = tail;
  for (std::size_t e = tail - kEndSize + 1; e-- > 0;) {
    if (le32(&end[e]) != kEndRecord) continue;
    if (found == tail) found = e;
    if (e + kEndSize + le16(&end[e + kCommentLengthAt]) == tail) {
      found = e;
      break;
    }
  }
  if (found >= tail) return false;
  const std::size_t e = found;
  d = Directory{le32(&end[e + 16]), le32(&end[e + 12]), fileSize - tail + e, fileSize - tail + e, false, le16(&end[e + 10])};
  // The zip64 end record lies right before its locator; the offset the locator gives does not
  // count data before the archive, and is taken only where the record is not there (a record
  // with more than its fixed fields).
  unsigned char locator[kLocatorSize], record[kZip64EndSize];
  if (d.end >= kLocatorSize && get(d.end - kLocatorSize, locator, sizeof locator) &&
      le32(locator) == kZip64Locator) {
    const std::uint64_t before = d.end - kLocatorSize - kZip64EndSize, given = le64(locator + 8);
    std::uint64_t at = before;
    bool there = d.end >= kLocatorSize + kZip64EndSize && get(before, record, sizeof record) &&
                 le32(record) == kZip64End && le64(record + 4) == kZip64EndSize - 12;
    if (!there) {
      at = given;
      there = given < d.end && get(given, record, sizeof record) && le32(record) == kZip64End;
    }
    if (there) {
      d.offset = le64(record + 48), d.size = le64(record + 40), d.end = at, d.zip64 = true;
      d.count = le64(record + 32);
      return true;
    }
  }
  // A count of 0xFFFF alone is no sign of zip64: the zip library writes it for more entries.
  return d.offset != kMax32 && d.size != kMax32;
}

}  // namespace zipformat
