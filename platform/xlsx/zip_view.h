// minizip's stream over a zip archive held in memory or in a file, placed where the shared search
// of zip_directory.h finds the archive: its bytes from its start on (data before it left out),
// ending right after its end record, whose comment length reads as 0. So minizip finds the
// directory where the search found it, also before a comment longer than its own search reaches.
#pragma once
#include <minizip/ioapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zip_directory.h"

namespace zipformat {

struct MinizipView {
  const std::vector<std::uint8_t>* bytes = nullptr;  // the archive in memory, or
  std::FILE* file = nullptr;                         // in this file
  std::uint64_t start = 0, length = 0, zeroAt = 0;
  std::uint64_t pos = 0;          // in the view
  std::uint64_t filePos = ~0ull;  // where file stands, when known

  // n bytes of the whole file (or memory) at at.
  bool get(std::uint64_t at, void* buf, std::size_t n) {
    if (bytes) {
      if (at > bytes->size() || n > bytes->size() - at) return false;
      std::memcpy(buf, bytes->data() + at, n);
      return true;
    }
    if (filePos != at && fseeko64(file, static_cast<off64_t>(at), SEEK_SET) != 0) {
      filePos = ~0ull;
      return false;
    }
    const std::size_t got = std::fread(buf, 1, n, file);
    filePos = got == n ? at + n : ~0ull;
    return got == n;
  }

  // Finds the archive in the size bytes and places the view on it; false when there is none.
  bool place(std::uint64_t size) {
    Directory d;
    if (!findDirectory([this](std::uint64_t at, void* p, std::size_t n) { return get(at, p, n); }, size, d) ||
        d.end < d.offset + d.size)
      return false;
    start = d.lead();
    length = d.record + kEndSize - start;
    zeroAt = d.record + kCommentLengthAt - start;
    pos = 0;
    return true;
  }

  // minizip's file functions over the view, for unzOpen2_64 (any file name).
  zlib_filefunc64_def functions() {
    zlib_filefunc64_def f{};
    f.zopen64_file = open;
    f.zread_file = read;
    f.zwrite_file = write;
    f.ztell64_file = tell;
    f.zseek64_file = seek;
    f.zclose_file = close;
    f.zerror_file = error;
    f.opaque = this;
    return f;
  }

 private:
  static voidpf ZCALLBACK open(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    static_cast<MinizipView*>(opaque)->pos = 0;
    return opaque;
  }
  static uLong ZCALLBACK read(voidpf, voidpf stream, void* buf, uLong size) {
    auto* v = static_cast<MinizipView*>(stream);
    if (v->pos >= v->length) return 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, v->length - v->pos));
    if (!v->get(v->start + v->pos, buf, n)) return 0;
    for (std::uint64_t z = v->zeroAt; z < v->zeroAt + 2; ++z)
      if (z >= v->pos && z < v->pos + n) static_cast<unsigned char*>(buf)[z - v->pos] = 0;
    v->pos += n;
    return static_cast<uLong>(n);
  }
  static uLong ZCALLBACK write(voidpf, voidpf, const void*, uLong) { return 0; }
  static ZPOS64_T ZCALLBACK tell(voidpf, voidpf stream) { return static_cast<MinizipView*>(stream)->pos; }
  static long ZCALLBACK seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* v = static_cast<MinizipView*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
      case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
      case ZLIB_FILEFUNC_SEEK_CUR: base = v->pos; break;
      case ZLIB_FILEFUNC_SEEK_END: base = v->length; break;
      default: return -1;
    }
    // minizip moves back by an offset below 0, given as its unsigned 64-bit form.
    if (origin != ZLIB_FILEFUNC_SEEK_SET && static_cast<std::int64_t>(offset) < 0) {
      if (0 - offset > base) return -1;
      v->pos = base - (0 - offset);
      return 0;
    }
    if (offset > v->length || base > v->length - offset) return -1;
    v->pos = base + offset;
    return 0;
  }
  static int ZCALLBACK close(voidpf, voidpf) { return 0; }
  static int ZCALLBACK error(voidpf, voidpf) { return 0; }
};

}  // namespace zipformat
