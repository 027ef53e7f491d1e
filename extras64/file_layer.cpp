/*
 * Keeps a table of entries indexed by the underlying file handle and gives each open file one of
 * three layers. A plain file passes every call to the system file. A buffered file is loaded whole
 * into a memory image and written back raw. A compressed file keeps its header raw and its body
 * inflated in the image, and is written back deflated. Reads, writes and seeks on a layered file
 * only move within the image and set `dirty`; fhFlush writes the image back, then clears `dirty`
 * and sets `written`. The typed and string helpers all go through fhRead and fhWrite and work the
 * same on every layer; strings carry a 16-bit length prefix.
 */
#include "extras64/file_layer.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <System.hpp>

#include "common/base/files.h"
#include "common/base/localization.h"
#include "extras64/file_header.h"
#include "extras64/process_helpers.h"

namespace {

// Image capacities are kept at multiples of this page size.
constexpr std::uint64_t kPage = 8192;
constexpr std::uint32_t kStreamWord = 0x5A3C96E1u;  // mixed into the first word of each stream
constexpr std::size_t kInflateBlock = 32768;

// Resizing this table moves its entries, so a pointer returned by fhEntry can become invalid after
// a call that registers a higher handle.
std::vector<MX_FH_str>& table() {
  static std::vector<MX_FH_str> t;
  return t;
}

MX_FH_str* slotFor(int handle) {
  if (handle < 0) return nullptr;
  auto& t = table();
  if (static_cast<std::size_t>(handle) >= t.size()) t.resize(static_cast<std::size_t>(handle) + 1, MX_FH_str{});
  return &t[static_cast<std::size_t>(handle)];
}

std::uint64_t roundUp(std::uint64_t n) { return (n + kPage - 1) / kPage * kPage; }

// A capacity of zero frees the buffer. If realloc fails, the entry keeps its old buffer and a
// bad_alloc is thrown.
void setCapacity(MX_FH_str& e, std::uint64_t capacity) {
  if (capacity == e.capacity) return;
  void* p = capacity ? std::realloc(e.buffer, capacity) : (std::free(e.buffer), nullptr);
  if (capacity && !p) throw std::bad_alloc();
  e.buffer = static_cast<std::uint8_t*>(p);
  e.capacity = capacity;
}

// `method` takes the system's begin, current and end values. The result receives the new absolute
// position.
bool plainSeek(int handle, std::int64_t offset, DWORD method, std::int64_t* result = nullptr) {
  LARGE_INTEGER d, r;
  d.QuadPart = offset;
  if (!SetFilePointerEx(mxfSystemHandle(handle), d, &r, method)) return false;
  if (result) *result = r.QuadPart;
  return true;
}

bool plainCut(int handle) { return SetEndOfFile(mxfSystemHandle(handle)) != 0; }

// Reads in pieces of at most 1 GiB so each count fits an int. It stops at the end of the file and
// returns the bytes read, or -1 on an error.
std::int64_t plainReadAll(int handle, void* buffer, std::uint64_t count) {
  std::uint64_t done = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    const int piece = static_cast<int>(count - done > (1u << 30) ? (1u << 30) : count - done);
    const int n = mxfRead(handle, p + done, piece);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

std::int64_t plainWriteAll(int handle, const void* bytes, std::uint64_t count) {
  std::uint64_t done = 0;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  while (done < count) {
    const int piece = static_cast<int>(count - done > (1u << 30) ? (1u << 30) : count - done);
    const int n = mxfWrite(handle, p + done, piece);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::uint64_t>(n);
  }
  return static_cast<std::int64_t>(done);
}

void clearEntry(int handle) {
  if (MX_FH_str* e = fhEntry(handle)) {
    std::free(e->buffer);
    *e = MX_FH_str{};
  }
}

// Drops the image and closes the system handle, for an open that cannot be completed.
void refuse(int handle) {
  clearEntry(handle);
  mxfClose(handle);
}

// Loads the whole file into the image.
bool loadRaw(int handle, MX_FH_str& e) {
  // The capacity is rounded up to whole pages. An empty file gives a length of 0 and no buffer.
  const std::uint64_t size = mxfSize(handle);
  setCapacity(e, roundUp(size));
  plainSeek(handle, 0, FILE_BEGIN);
  if (size && plainReadAll(handle, e.buffer, size) != static_cast<std::int64_t>(size)) return false;
  e.length = size;
  return true;
}

// Below 1 MiB, growth reserves about a megabyte past the position to spread reallocations. For
// example, position 0 and count 100 give (0 + 1056767) / 8192 * 8192 = 1048576. Larger writes get
// roundUp(end).
void grow(MX_FH_str& e, std::uint64_t end, std::uint64_t count) {
  if (end <= e.capacity) return;
  const std::uint64_t room = count < 1048576 ? 1056767 : count + 8191;
  std::uint64_t capacity = (e.position + room) / kPage * kPage;
  if (capacity < end) capacity = roundUp(end);
  setCapacity(e, capacity);
}

// The body after the header and extension, inflated behind them into the image. Only a stream
// that reaches its end is accepted.
bool inflateBody(int handle, MX_FH_str& e, const FILE_HEADER& header) {
  // The header and its extension are copied raw into the image, and the inflated body is appended
  // behind them.
  const std::uint64_t headerSize = static_cast<std::uint64_t>(fileHeaderSize(&header));
  setCapacity(e, roundUp(headerSize));
  plainSeek(handle, 0, FILE_BEGIN);
  if (plainReadAll(handle, e.buffer, headerSize) != static_cast<std::int64_t>(headerSize)) return false;
  e.length = headerSize;
  z_stream z = {};
  if (inflateInit_(&z, "1.2.11", static_cast<int>(sizeof(z_stream))) != Z_OK) return false;
  std::vector<std::uint8_t> in(kInflateBlock), out(kInflateBlock);
  bool first = true, ended = false, ok = true;
  while (ok && !ended) {
    const std::int64_t n = plainReadAll(handle, in.data(), kInflateBlock);
    if (n <= 0) break;
    // Undoes the mixing fhDeflate applies to the first 4 bytes of the stream; a first block
    // shorter than 4 bytes is left as it is.
    if (first && n >= 4) {
      std::uint32_t w;
      std::memcpy(&w, in.data(), 4);
      w ^= kStreamWord;
      std::memcpy(in.data(), &w, 4);
    }
    first = false;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    while (z.avail_in > 0 && !ended) {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(kInflateBlock);
      const int rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        ok = false;
        break;
      }
      const std::uint64_t have = kInflateBlock - z.avail_out;
      if (have) {
        // The position is set to the end before growing, so grow sizes the image from the place
        // the bytes will go.
        e.position = e.length;
        grow(e, e.length + have, have);
        std::memcpy(e.buffer + e.length, out.data(), have);
        e.length += have;
      }
      ended = rc == Z_STREAM_END;
      // A buffer error with no output means inflate needs more input, so the next block is read.
      if (rc == Z_BUF_ERROR && have == 0) break;
    }
  }
  inflateEnd(&z);
  e.position = 0;
  // A stream that is truncated or damaged fails even if some output was produced, and the open is
  // then refused.
  return ok && ended;
}

// Methods 0, 1 and 2 seek from the start, from the current position and from the end of the image.
std::uint64_t imageSeekBase(const MX_FH_str& e, int method) { return method == 0 ? 0 : method == 1 ? e.position : e.length; }

template <class T>
bool readValue(int handle, T& v) {
  return fhRead(handle, &v, sizeof v) == static_cast<std::int64_t>(sizeof v);
}
template <class T>
bool writeValue(int handle, T v) {
  return fhWrite(handle, &v, sizeof v) == static_cast<std::int64_t>(sizeof v);
}

}  // namespace

// Returns null for negative handles, for handles the table never reached, and for entries that are
// free.
MX_FH_str* fhEntry(int handle) {
  auto& t = table();
  if (handle < 0 || static_cast<std::size_t>(handle) >= t.size()) return nullptr;
  MX_FH_str* e = &t[static_cast<std::size_t>(handle)];
  return e->type == fhFree ? nullptr : e;
}

// Only plain opens take the share flags separately; layered opens pass them inside the open flags.
int fhOpen(const WCHAR* path, int type, int openFlags, int shareFlags, int permission) {
  if (type != fhPlain) return fhOpenBuffered(path, type, openFlags | shareFlags, permission);
  const int h = mxfOpenShared(path, openFlags & ~0x70, shareFlags);
  if (h < 0) return -1;
  MX_FH_str* e = slotFor(h);
  *e = MX_FH_str{};
  e->type = fhPlain;
  return h;
}

// The permission argument is not used. Each entry is reset before it is filled, so nothing is left
// over from an earlier handle on the same number.
int fhOpenBuffered(const WCHAR* path, int type, int openFlags, int) {
  const int h = mxfOpen(path, openFlags & ~0x70);
  if (h < 0) return -1;
  MX_FH_str* e = slotFor(h);
  *e = MX_FH_str{};
  e->type = type;
  if (type == fhPlain) return h;
  try {
    if (type == fhBuffered) {
      // A buffered open refuses a file whose header marks its body as compressed, since a raw
      // write-back would damage it.
      if (!loadRaw(h, *e) || (e->length >= 293 && (e->buffer[8] & kCompressedFlag))) {
        refuse(h);
        return -1;
      }
    } else {
      FILE_HEADER header;
      initFileHeader(&header);
      plainSeek(h, 0, FILE_BEGIN);
      const std::int64_t got = plainReadAll(h, &header, sizeof header);
      const std::uint64_t size = mxfSize(h);
      // A file that is too short for its header and extension, or that has no compressed flag, is
      // loaded raw, so a new or empty file can still be opened as compressed.
      const bool raw = got < static_cast<std::int64_t>(sizeof header) ||
                       size < static_cast<std::uint64_t>(fileHeaderSize(&header)) || !(header.flags & kCompressedFlag);
      if (raw ? !loadRaw(h, *e) : !inflateBody(h, *e, header)) {
        refuse(h);
        return -1;
      }
    }
  } catch (const std::bad_alloc&) {
    refuse(h);
    throw;
  }
  e->position = 0;
  e->dirty = e->written = false;
  return h;
}

void fhClose(int handle) {
  if (handle < 0) return;
  clearEntry(handle);
  mxfClose(handle);
}

// Writes the image to `targetHandle` as the raw header followed by the deflated body. The
// compressed flag is also set in the image's header, so the image matches the file.
bool fhDeflate(int targetHandle, MX_FH_str* e) {
  if (!e || e->length < sizeof(FILE_HEADER)) return false;
  auto* header = reinterpret_cast<FILE_HEADER*>(e->buffer);
  const std::uint64_t headerSize = static_cast<std::uint64_t>(fileHeaderSize(header));
  if (headerSize > e->length) return false;
  // Compressed first: the file is touched only when the stream is complete.
  const std::uint64_t n = e->length - headerSize;
  // The output room is the input plus one part in a thousand and 76 bytes; compress2 sets
  // streamSize to the bytes actually used.
  uLongf streamSize = static_cast<uLongf>(n + n / 1000 + 12 + 64);
  std::vector<std::uint8_t> stream(streamSize);
  if (compress2(stream.data(), &streamSize, e->buffer + headerSize, static_cast<uLong>(n), 1) != Z_OK) return false;
  std::uint32_t w;
  std::memcpy(&w, stream.data(), 4);
  w ^= kStreamWord;
  std::memcpy(stream.data(), &w, 4);
  header->flags |= kCompressedFlag;
  if (!plainSeek(targetHandle, 0, FILE_BEGIN)) return false;
  if (plainWriteAll(targetHandle, e->buffer, headerSize) != static_cast<std::int64_t>(headerSize)) return false;
  if (plainWriteAll(targetHandle, stream.data(), streamSize) != static_cast<std::int64_t>(streamSize)) return false;
  // Truncates at the new end so no bytes of a longer earlier content remain.
  if (!plainCut(targetHandle)) return false;
  mxfFlush(targetHandle);
  return true;
}

// Plain files have nothing to write back, but `dirty` is still cleared and `written` is set on
// success.
bool fhFlush(int handle) {
  MX_FH_str* e = fhEntry(handle);
  if (!e) return false;
  if (!e->dirty) return true;
  bool ok = true;
  if (e->type == fhBuffered) {
    ok = plainSeek(handle, 0, FILE_BEGIN) && plainWriteAll(handle, e->buffer, e->length) == static_cast<std::int64_t>(e->length) &&
         plainCut(handle);
  } else if (e->type == fhCompressed) {
    ok = fhDeflate(handle, e);
  }
  mxfFlush(handle);
  if (!ok) return false;  // stays dirty
  e->dirty = false;
  e->written = true;
  return true;
}

// Plain files move the system pointer; layered files move only the image position. The distance is
// limited to 32 bits.
std::int64_t fhSeek(int handle, std::int32_t distance, int method) {
  MX_FH_str* e = fhEntry(handle);
  if (!e) return -1;
  if (e->type == fhPlain) {
    std::int64_t r = -1;
    return plainSeek(handle, distance, static_cast<DWORD>(method), &r) ? r : -1;
  }
  return fhImageSeek(handle, distance, method);
}

// The position may go past the end of the image. Reads there return 0, and a write fills the gap
// with zeros.
std::int64_t fhImageSeek(int handle, std::int32_t distance, int method) {
  MX_FH_str* e = fhEntry(handle);
  if (!e) return -1;
  const std::int64_t p = static_cast<std::int64_t>(imageSeekBase(*e, method)) + distance;
  if (p < 0) return -1;
  e->position = static_cast<std::uint64_t>(p);
  return p;
}

std::uint64_t fhTell(int handle) {
  MX_FH_str* e = fhEntry(handle);
  return e ? e->position : 0;
}

// Layered files report the image's length, which can differ from the file on disk until a flush.
std::uint64_t fhSize(int handle) {
  MX_FH_str* e = fhEntry(handle);
  if (!e) return 0;
  if (e->type != fhPlain) return e->length;
  LARGE_INTEGER s;
  return GetFileSizeEx(mxfSystemHandle(handle), &s) ? static_cast<std::uint64_t>(s.QuadPart) : 0;
}

// Marks the handle dirty on every layer. A plain file is cut or extended with the file pointer
// kept; an image grows with zeros, and shrinking keeps its capacity.
int fhSetSize(int handle, std::uint64_t size) {
  MX_FH_str* e = fhEntry(handle);
  if (!e) return -1;
  e->dirty = true;
  if (e->type == fhPlain) {
    std::int64_t keep = 0;
    plainSeek(handle, 0, FILE_CURRENT, &keep);
    const bool ok = plainSeek(handle, static_cast<std::int64_t>(size), FILE_BEGIN) && plainCut(handle);
    plainSeek(handle, keep, FILE_BEGIN);
    return ok ? 0 : -1;
  }
  if (size > e->capacity) setCapacity(*e, roundUp(size));
  if (size > e->length) std::memset(e->buffer + e->length, 0, size - e->length);
  e->length = size;
  return 0;
}

// Copies at most what is left between the position and the end of the image and advances by that
// amount.
std::int64_t fhRead(int handle, void* buffer, std::uint64_t count) {
  MX_FH_str* e = fhEntry(handle);
  if (!e) return 0;
  if (e->type == fhPlain) return plainReadAll(handle, buffer, count);
  if (e->position >= e->length) return 0;
  const std::uint64_t n = count < e->length - e->position ? count : e->length - e->position;
  std::memcpy(buffer, e->buffer + e->position, n);
  e->position += n;
  return static_cast<std::int64_t>(n);
}

// For a plain file, a failed seek gives -1; for an image, the offset is only stored.
std::int64_t fhReadAt(int handle, std::uint64_t offset, void* buffer, std::uint64_t count) {
  MX_FH_str* e = fhEntry(handle);
  if (!e) return 0;
  if (e->type == fhPlain) {
    if (!plainSeek(handle, static_cast<std::int64_t>(offset), FILE_BEGIN)) return -1;
  } else {
    e->position = offset;
  }
  return fhRead(handle, buffer, count);
}

// Any gap between the end of the image and the position is zeroed before the copy, and the length
// grows only when the write passes the end.
std::int64_t fhWrite(int handle, const void* bytes, std::uint64_t count) {
  MX_FH_str* e = fhEntry(handle);
  if (!e) return 0;
  e->dirty = true;
  if (e->type == fhPlain) return plainWriteAll(handle, bytes, count);
  const std::uint64_t end = e->position + count;
  grow(*e, end, count);
  if (e->position > e->length) std::memset(e->buffer + e->length, 0, e->position - e->length);
  if (count) std::memcpy(e->buffer + e->position, bytes, count);
  e->position = end;
  if (end > e->length) e->length = end;
  return static_cast<std::int64_t>(count);
}

std::int64_t fhWriteAt(int handle, std::uint64_t offset, const void* bytes, std::uint64_t count) {
  MX_FH_str* e = fhEntry(handle);
  if (!e) return 0;
  if (e->type == fhPlain) {
    if (!plainSeek(handle, static_cast<std::int64_t>(offset), FILE_BEGIN)) return -1;
  } else {
    e->position = offset;
  }
  return fhWrite(handle, bytes, count);
}

// Returns a pointer into the image without copying and advances past `count` bytes. The pointer is
// valid only until the image is reallocated.
std::uint8_t* fhTake(int handle, std::uint64_t count) {
  MX_FH_str* e = fhEntry(handle);
  if (!e || e->type == fhPlain || e->position > e->length || e->length - e->position < count) return nullptr;
  std::uint8_t* p = e->buffer + e->position;
  e->position += count;
  return p;
}

// An offset equal to the length is allowed and points just past the data.
std::uint8_t* fhAddress(int handle, std::uint64_t offset) {
  MX_FH_str* e = fhEntry(handle);
  return e && e->buffer && offset <= e->length ? e->buffer + offset : nullptr;
}

bool fhReadInt8(int handle, std::int8_t& v) { return readValue(handle, v); }
bool fhWriteInt8(int handle, std::int8_t v) { return writeValue(handle, v); }
bool fhReadBool(int handle, bool& v) {
  std::uint8_t b = 0;
  if (!readValue(handle, b)) return false;
  v = b != 0;
  return true;
}
bool fhWriteBool(int handle, std::uint8_t v) { return writeValue(handle, v); }
bool fhReadInt16(int handle, std::int16_t& v) { return readValue(handle, v); }
bool fhWriteInt16(int handle, std::int16_t v) { return writeValue(handle, v); }
bool fhReadInt32(int handle, std::int32_t& v) { return readValue(handle, v); }
bool fhReadInt32(int handle, std::uint32_t& v) { return readValue(handle, v); }
bool fhWriteInt32(int handle, std::int32_t v) { return writeValue(handle, v); }
bool fhWriteInt32(int handle, std::uint32_t v) { return writeValue(handle, v); }
bool fhReadInt64(int handle, std::int64_t& v) { return readValue(handle, v); }
// The pointer's value is always written as 8 bytes.
bool fhWritePointer(int handle, const void* p) { return writeValue(handle, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
bool fhReadDouble(int handle, double& v) { return readValue(handle, v); }
bool fhWriteDouble(int handle, double v) { return writeValue(handle, v); }

// Writes a 16-bit length and then the text with its terminator, so an empty string still writes
// one byte after the length.
bool fhWriteString(int handle, const char* text) {
  if (!text) text = "";
  const std::size_t n = std::strlen(text);
  if (n > 0xFFFF) return false;
  return writeValue(handle, static_cast<std::uint16_t>(n)) && fhWriteBlock(handle, text, n + 1);
}

bool fhReadString(int handle, char* buffer, int size) {
  if (size > 0) buffer[0] = 0;
  std::uint16_t n = 0;
  if (!readValue(handle, n)) return false;
  // The length prefix has already been read, so after this refusal the position is inside the
  // string.
  if (static_cast<int>(n) + 1 > size) return false;  // does not fit the caller's buffer
  if (!fhReadBlock(handle, buffer, n + 1u)) {
    buffer[0] = 0;
    return false;
  }
  buffer[n] = 0;
  return true;
}

// The prefix is the byte count of the characters, and n + 1 bytes follow: the characters and the
// first byte of the terminator.
bool fhWriteWideString(int handle, const WCHAR* text) {
  static const WCHAR zero = 0;
  if (!text) text = &zero;
  std::size_t chars = 0;
  while (text[chars]) ++chars;
  if (chars * 2 > 0xFFFF) return false;
  const std::uint16_t n = static_cast<std::uint16_t>(chars * 2);
  return writeValue(handle, n) && fhWriteBlock(handle, text, n + 1u);
}

bool fhReadWideString(int handle, WCHAR* buffer, int characters) {
  if (characters > 0) buffer[0] = 0;
  std::uint16_t n = 0;
  if (!readValue(handle, n)) return false;
  // An odd byte count is refused, as is one that does not fit `characters` with the terminator.
  if ((n & 1) || static_cast<int>(n / 2) + 1 > characters) return false;
  std::vector<std::uint8_t> bytes(n + 1u);
  if (!fhReadBlock(handle, bytes.data(), n + 1u)) return false;
  std::memcpy(buffer, bytes.data(), n);
  buffer[n / 2] = 0;
  return true;
}

bool fhWriteUnicodeString(int handle, const UnicodeString& text) { return fhWriteWideString(handle, text.c_str()); }

// Reads n + 1 bytes and keeps n of them. For n = 5, three characters are made: two from bytes 0 to
// 3 and a third from byte 4.
bool fhReadUnicodeString(int handle, UnicodeString& text) {
  std::uint16_t n = 0;
  if (!readValue(handle, n)) return false;
  std::vector<std::uint8_t> bytes(n + 1u);
  if (!fhReadBlock(handle, bytes.data(), n + 1u)) return false;
  std::u16string s((n + 1u) / 2, u'\0');
  std::memcpy(s.data(), bytes.data(), n & ~1u);
  if (n & 1) s.back() = bytes[n - 1];  // an odd count keeps its last byte
  text = UnicodeString(std::move(s));
  return true;
}

// Pairs with fhReadNewString. An empty or null text writes only a zero length, with no terminator,
// so the two formats are not interchangeable with fhWriteString.
bool fhWriteStringOrNull(int handle, const char* text) {
  const std::size_t n = text ? std::strlen(text) : 0;
  if (n > 0xFFFF) return false;
  if (!writeValue(handle, static_cast<std::uint16_t>(n))) return false;
  return n == 0 || fhWriteBlock(handle, text, n + 1);
}

// The old string is freed first; a zero length leaves `text` null and counts as a success.
bool fhReadNewString(int handle, char*& text) {
  std::free(text);
  text = nullptr;
  std::uint16_t n = 0;
  if (!readValue(handle, n)) return false;
  if (n == 0) return true;
  char* t = static_cast<char*>(std::malloc(n + 1u));
  if (!t) return false;
  if (!fhReadBlock(handle, t, n + 1u)) {
    std::free(t);
    return false;
  }
  t[n] = 0;
  text = t;
  return true;
}

// A null buffer fails without reading; a short read returns false.
bool fhReadBlock(int handle, void* memory, std::uint64_t count) {
  return memory && fhRead(handle, memory, count) == static_cast<std::int64_t>(count);
}
bool fhWriteBlock(int handle, const void* memory, std::uint64_t count) {
  return memory && fhWrite(handle, memory, count) == static_cast<std::int64_t>(count);
}

void fhSetDirty(int handle) {
  if (MX_FH_str* e = fhEntry(handle)) e->dirty = true;
}
void fhClearDirty(int handle) {
  if (MX_FH_str* e = fhEntry(handle)) e->dirty = false;
}
bool fhIsDirty(int handle) {
  MX_FH_str* e = fhEntry(handle);
  return e && e->dirty;
}
bool fhIsClean(int handle) { return !fhIsDirty(handle); }
// True when there are unflushed changes or when a flush has written changes since the flags were
// last set.
bool fhIsModified(int handle) {
  MX_FH_str* e = fhEntry(handle);
  return e && (e->dirty || e->written);
}
void fhSetFlags(int handle, bool value) {
  if (MX_FH_str* e = fhEntry(handle)) e->dirty = e->written = value;
}

// Returns 0 on success, 1 on a failure and 4 when the progress callback stops the copy. A
// compressed source is not copied byte by byte: its image is deflated straight into the target's
// file.
int fhCopy(int targetHandle, int sourceHandle, FhProgress progress, void* data) {
  MX_FH_str* source = fhEntry(sourceHandle);
  if (!source) return 1;
  if (source->type == fhCompressed) return fhDeflate(targetHandle, source) ? 0 : 1;
  fhSeek(sourceHandle, 0, 0);
  fhSeek(targetHandle, 0, 0);
  std::vector<std::uint8_t> block(65536);
  std::uint64_t ask = block.size();
  int result = 0;
  for (;;) {
    const std::int64_t got = fhRead(sourceHandle, block.data(), ask);
    if (got < 0) {
      result = 1;
      break;
    }
    if (got == 0) break;
    if (fhWrite(targetHandle, block.data(), static_cast<std::uint64_t>(got)) != got) {
      result = 1;
      break;
    }
    // After a short read, later reads ask for no more than that count.
    ask = static_cast<std::uint64_t>(got);
    if (progress && !progress(static_cast<std::uint64_t>(got), data)) {
      result = 4;
      break;
    }
  }
  MX_FH_str* target = fhEntry(targetHandle);
  if (target && target->type == fhPlain) mxfFlush(targetHandle);
  return result;
}

// Returns the old size, which is the offset of the added zero bytes; a failure ends the process.
std::uint64_t expandFile(int handle, std::uint64_t count) {
  const std::uint64_t old = fhSize(handle);
  if (fhSetSize(handle, old + count) != 0) errorExit(u"expand_file");
  return old;
}

// Moves the entry to another handle number. The target's old image is freed, and the source slot
// is reset to an empty entry.
void fhMoveEntry(int toHandle, int fromHandle) {
  MX_FH_str* from = fhEntry(fromHandle);
  MX_FH_str* to = slotFor(toHandle);
  if (!from || !to || from == to) return;
  std::free(to->buffer);
  *to = *from;
  *from = MX_FH_str{};
}

// Sets the capacity to the given size rounded up to whole pages, which can shrink the image and
// cut its length.
void fhReserve(int handle, std::uint64_t size) {
  if (MX_FH_str* e = fhEntry(handle)) {
    setCapacity(*e, roundUp(size));
    if (e->length > e->capacity) e->length = e->capacity;
  }
}

// Adds every byte from `start` to the end into `sum`, which is not reset first. False comes only
// from a failed allocation; a read error just ends the sum.
bool byteSum(int handle, std::uint64_t start, std::uint32_t& sum) {
  std::vector<std::uint8_t> block;
  try {
    block.resize(32768);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (std::uint64_t at = start;;) {
    const std::int64_t n = fhReadAt(handle, at, block.data(), block.size());
    if (n <= 0) break;
    for (std::int64_t i = 0; i < n; ++i) sum += block[static_cast<std::size_t>(i)];
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}
