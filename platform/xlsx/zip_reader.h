// The central directory's records and an entry's data, read by one rule for every reader of zip
// archives (the xlsx package, the project archive and the simulated viewer's project files):
// every size, offset and disk from the zip64 field where its 32-bit field says so, any count of
// entries the directory holds, and each entry's data checked against its size and checksum.
#pragma once
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zip_directory.h"

namespace zipformat {

constexpr std::uint32_t kCentralHeader = 0x02014b50, kLocalHeader = 0x04034b50;
constexpr std::size_t kCentralSize = 46, kLocalSize = 30;

// n bytes of the file at an offset; false when they are not there.
using ByteGet = std::function<bool(std::uint64_t, void*, std::size_t)>;

// One record of the central directory.
struct Record {
  std::string name;  // as stored
  std::vector<unsigned char> extra;
  std::uint16_t madeBy = 0, needed = 0, flag = 0, method = 0, internal = 0;
  std::uint32_t crc = 0, dosTime = 0, external = 0;
  Sizes sizes{0, 0, 0};  // the local header's offset not counting the lead
  std::uint64_t at = 0;  // where the record lies in the file
};

// Reads the records of the directory d into out, as many as are sound. True when the whole
// directory was read: every record whole and within it, each with the zip64 values its fields
// call for, as many as the end record counts. A 16-bit count holds the number of entries below
// 65,535; from there on writers put 0xFFFF or the number's low 16 bits.
inline bool readRecords(const ByteGet& get, const Directory& d, std::vector<Record>& out) {
  out.clear();
  const std::uint64_t lead = d.lead(), end = lead + d.offset + d.size;
  std::vector<unsigned char> dir;
  // The directory is read whole where it is of a size memory takes, else record by record.
  constexpr std::uint64_t kWhole = 64u << 20;
  const bool whole = d.size <= kWhole;
  if (whole) {
    dir.resize(static_cast<std::size_t>(d.size));
    if (!dir.empty() && !get(lead + d.offset, dir.data(), dir.size())) return false;
  }
  auto bytes = [&](std::uint64_t at, void* p, std::size_t n) {
    if (at > end || n > end - at) return false;
    if (!whole) return get(at, p, n);
    if (n) std::memcpy(p, dir.data() + (at - lead - d.offset), n);
    return true;
  };
  for (std::uint64_t at = lead + d.offset; at < end;) {
    unsigned char c[kCentralSize];
    if (!bytes(at, c, sizeof c) || le32(c) != kCentralHeader) return false;
    Record r;
    r.madeBy = le16(c + 4), r.needed = le16(c + 6), r.flag = le16(c + 8), r.method = le16(c + 10);
    r.dosTime = le32(c + 12), r.crc = le32(c + 16);
    r.sizes = Sizes{le32(c + 24), le32(c + 20), le32(c + 42), le16(c + 34)};
    r.internal = le16(c + 36), r.external = le32(c + 38);
    const std::size_t nameSize = le16(c + 28), extraSize = le16(c + 30), commentSize = le16(c + 32);
    r.name.resize(nameSize);
    r.extra.resize(extraSize);
    if (!bytes(at + kCentralSize, r.name.data(), nameSize) ||
        !bytes(at + kCentralSize + nameSize, r.extra.data(), extraSize) ||
        at + kCentralSize + nameSize + extraSize + commentSize > end ||
        !zip64Values(r.extra.data(), r.extra.size(), r.sizes, true))
      return false;
    r.at = at;
    at += kCentralSize + nameSize + extraSize + commentSize;
    out.push_back(std::move(r));
  }
  const std::uint64_t n = out.size();
  if (d.zip64) return d.count == n;
  return d.count == n || (n >= 0xFFFF && (d.count == 0xFFFF || d.count == (n & 0xFFFF)));
}

// The name of a compression method for a message.
inline std::string methodName(unsigned method) {
  switch (method) {
    case 0: return "Store";
    case 1: return "Shrink";
    case 2: case 3: case 4: case 5: return "Reduce";
    case 6: return "Implode";
    case 8: return "Deflate";
    case 9: return "Deflate64";
    case 10: case 18: return "TERSE";
    case 12: return "BZip2";
    case 14: return "LZMA";
    case 19: return "LZ77";
    case 93: return "Zstandard";
    case 95: return "XZ";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    case 99: return "AES encryption";
    default: return "an unknown method";
  }
}
inline bool methodTaken(unsigned method) { return method == 0 || method == Z_DEFLATED; }

// Reads the data of one entry, stored or deflated, that is not encrypted: no more than its size,
// its end reached exactly at its size, the checksum of what came out checked there.
class EntryData {
 public:
  enum class Fault { none, damaged, checksum };

  // Where the entry's local header says; damaged when it is not one or names another method.
  EntryData(ByteGet get, std::uint64_t lead, const Record& r) : get_(std::move(get)), r_(r) {
    unsigned char l[kLocalSize];
    const std::uint64_t at = lead + r.sizes.offset;
    if (!get_(at, l, sizeof l) || le32(l) != kLocalHeader || le16(l + 8) != r.method ||
        (r.method == 0 && r.sizes.compressed != r.sizes.uncompressed)) {
      fault_ = Fault::damaged;
      return;
    }
    pos_ = at + kLocalSize + le16(l + 26) + le16(l + 28);
    left_ = r.sizes.compressed;
    if (r.method == Z_DEFLATED) {
      if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) {
        fault_ = Fault::damaged;
        return;
      }
      inflating_ = true;
      in_.resize(65536);
    }
  }
  ~EntryData() {
    if (inflating_) inflateEnd(&z_);
  }
  EntryData(const EntryData&) = delete;
  EntryData& operator=(const EntryData&) = delete;

  // Up to cap (> 0) bytes; 0 at the end of a sound entry and on a fault, which fault() tells.
  std::size_t read(void* buf, std::size_t cap) {
    if (fault_ != Fault::none || done_) return 0;
    std::size_t got = 0;
    if (!inflating_) {
      got = static_cast<std::size_t>(std::min<std::uint64_t>(cap, left_));
      if (got && !get_(pos_, buf, got)) return fail(Fault::damaged);
      pos_ += got, left_ -= got;
    } else {
      z_.next_out = static_cast<Bytef*>(buf);
      z_.avail_out = static_cast<uInt>(std::min<std::size_t>(cap, 1u << 30));
      const uInt room = z_.avail_out;
      while (z_.avail_out > 0 && !ended_) {
        if (z_.avail_in == 0) {
          const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(in_.size(), left_));
          if (n == 0) break;  // the data is used up before the stream's end
          if (!get_(pos_, in_.data(), n)) return fail(Fault::damaged);
          pos_ += n, left_ -= n;
          z_.next_in = in_.data();
          z_.avail_in = static_cast<uInt>(n);
        }
        const int rc = inflate(&z_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) ended_ = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR) return fail(Fault::damaged);
      }
      got = room - z_.avail_out;
    }
    produced_ += got;
    if (produced_ > r_.sizes.uncompressed) return fail(Fault::damaged);
    if (got) {
      crc_ = crc32(crc_, static_cast<const Bytef*>(buf), static_cast<uInt>(got));
      return got;
    }
    // The end: the whole size, the stream ended with its data, the checksum.
    done_ = true;
    if (produced_ != r_.sizes.uncompressed || (inflating_ && !ended_))
      return fail(Fault::damaged);
    if (crc_ != r_.crc) return fail(Fault::checksum);
    return 0;
  }
  Fault fault() const { return fault_; }
  // True once read gave its 0 of a sound end.
  bool whole() const { return done_ && fault_ == Fault::none; }

 private:
  std::size_t fail(Fault f) {
    fault_ = f;
    return 0;
  }
  ByteGet get_;
  Record r_;
  Fault fault_ = Fault::none;
  std::uint64_t pos_ = 0, left_ = 0, produced_ = 0;
  uLong crc_ = crc32(0, nullptr, 0);
  z_stream z_ = {};
  bool inflating_ = false, ended_ = false, done_ = false;
  std::vector<unsigned char> in_;
};

}  // namespace zipformat
