// Typed values in MxBuff: little-endian, unaligned layouts shared by writer and reader.
#include <cstdlib>
#include <cstring>

#include <System.hpp>

#include "common/base/buffers.h"
#include "common/base/files.h"

namespace {
template <class T>
T load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
std::size_t wideLength(const WCHAR* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}
}  // namespace

// Allocates at least one byte even for a zero or negative capacity.
MxBuff::MxBuff(int cap) {
  capacity = cap > 0 ? cap : 0;
  data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(capacity ? capacity : 1)));
}

// Copies count bytes and rewinds reading to the start; a negative count stores nothing.
void MxBuff::setContents(const void* bytes, int count) {
  length = 0;
  if (count < 0) count = 0;
  if (count >= capacity) reserve(count);
  if (count) std::memcpy(data, bytes, static_cast<std::size_t>(count));
  length = count;
  readPos = data;
}

// Points at foreign memory without copying. owns is cleared, so freeData will not free it and
// every writer throws MxReadException. The whole block counts as data.
void MxBuff::attach(void* memory, int count) {
  freeData();
  owns = false;
  data = static_cast<std::uint8_t*>(memory);
  readPos = data;
  length = capacity = count;
}

void MxBuff::reset() {
  // Forgets the memory without freeing it and marks the buffer as owning again.
  data = readPos = nullptr;
  length = capacity = 0;
  owns = true;
}

// Frees only owned memory; the owns flag stays as it was.
void MxBuff::freeData() {
  if (owns && data) std::free(data);
  data = readPos = nullptr;
  length = capacity = 0;
}

void MxBuff::writeRaw(const void* bytes, int count) {
  if (!owns) throw MxReadException();
  if (count <= 0) return;
  const std::ptrdiff_t at = readPos && data ? readPos - data : 0;
  append(bytes, count);
  readPos = data + at;  // the data may have moved
}

void MxBuff::writeInt16(std::int16_t v) { writeRaw(&v, 2); }
void MxBuff::writeInt16(std::uint16_t v) { writeRaw(&v, 2); }
void MxBuff::writeInt32(std::int32_t v) { writeRaw(&v, 4); }
void MxBuff::writeInt32(std::uint32_t v) { writeRaw(&v, 4); }
void MxBuff::writePointer(const void* p) {
  const std::uint64_t v = reinterpret_cast<std::uintptr_t>(p);
  writeRaw(&v, 8);
}
void MxBuff::writeFloat(float v) { writeRaw(&v, 4); }
void MxBuff::writeDouble(double v) { writeRaw(&v, 8); }

// Null is written as a single zero byte, so it reads back as an empty text.
void MxBuff::writeCText(const char* text) { writeRaw(text ? text : "", text ? static_cast<int>(std::strlen(text)) + 1 : 1); }

void MxBuff::writeWideText(const WCHAR* text) {
  static const WCHAR zero = 0;
  if (!text) text = &zero;
  // Null writes one two-byte zero; the count is in bytes, two per character plus the zero.
  writeRaw(text, static_cast<int>((wideLength(text) + 1) * 2));
}

void MxBuff::writeAnsiText(const AnsiString& text) { writeCText(text.c_str()); }
void MxBuff::writeUnicodeText(const UnicodeString& text) { writeWideText(text.c_str()); }

// Null stores count 0 and no text, while "" stores count 1 and one zero byte, so the two read back
// differently.
void MxBuff::writeCountedText(const char* text) {
  if (!text) {
    writeInt16(static_cast<std::uint16_t>(0));
    return;
  }
  const std::size_t n = std::strlen(text) + 1;
  writeInt16(static_cast<std::uint16_t>(n));
  writeRaw(text, static_cast<int>(n));
}

void MxBuff::writeCountedWide(const WCHAR* text) {
  if (!text) {
    writeInt16(static_cast<std::uint16_t>(0));
    return;
  }
  // Example: "ab" gives count 6, the two-byte zero included.
  const std::size_t n = 2 * wideLength(text) + 2;
  writeInt16(static_cast<std::uint16_t>(n));
  writeRaw(text, static_cast<int>(n));
}

void MxBuff::writeCountedAnsi(const AnsiString& text) { writeCountedText(text.c_str()); }

void MxBuff::writeBlob(const MxBuff& blob) {
  writeInt32(static_cast<std::int32_t>(blob.length));
  if (blob.length > 0) writeRaw(blob.data, blob.length);
}

void MxBuff::writeDate16(std::uint16_t packed) { writeRaw(&packed, 2); }
void MxBuff::writeGuid(const void* guid) { writeRaw(guid, 16); }

// --- readers ---

int MxBuff::remaining() const {
  // A null readPos stands for the start of data; the result is the number of bytes between it and
  // length.
  if (!data) return 0;
  const std::uint8_t* at = readPos ? readPos : data;
  return static_cast<int>(data + length - at);
}

// Checks without moving: throws MxReadException when fewer than n bytes remain, and returns the
// current read address.
const std::uint8_t* MxBuff::need(int n) const {
  if (n < 0 || remaining() < n) throw MxReadException();
  return readPos ? readPos : data;
}

// Loads through memcpy so unaligned positions work, then moves past the n bytes. MX_READ_OR
// returns the default without moving or throwing when fewer than n remain.
#define MX_READ(T, n)               \
  const std::uint8_t* p = need(n);  \
  T v = load<T>(p);                 \
  readPos = const_cast<std::uint8_t*>(p) + (n); \
  return v
#define MX_READ_OR(T, n, def)       \
  if (remaining() < (n)) return def; \
  MX_READ(T, n)

bool MxBuff::readBool() { return readUInt8() != 0; }
bool MxBuff::readBool(bool defaultValue) { return remaining() < 1 ? defaultValue : readUInt8() != 0; }
std::int8_t MxBuff::readInt8() { MX_READ(std::int8_t, 1); }
std::uint8_t MxBuff::readUInt8() { MX_READ(std::uint8_t, 1); }
char MxBuff::readChar(char defaultValue) { MX_READ_OR(char, 1, defaultValue); }
unsigned char MxBuff::readUChar(unsigned char defaultValue) { MX_READ_OR(unsigned char, 1, defaultValue); }
std::int16_t MxBuff::readInt16() { MX_READ(std::int16_t, 2); }
std::uint16_t MxBuff::readUInt16() { MX_READ(std::uint16_t, 2); }
std::uint16_t MxBuff::readUInt16(std::uint16_t defaultValue) { MX_READ_OR(std::uint16_t, 2, defaultValue); }
std::int32_t MxBuff::readInt32() { MX_READ(std::int32_t, 4); }
std::int32_t MxBuff::readInt32(std::int32_t defaultValue) { MX_READ_OR(std::int32_t, 4, defaultValue); }
std::uint32_t MxBuff::readUInt32() { MX_READ(std::uint32_t, 4); }
std::uint32_t MxBuff::readUInt32(std::uint32_t defaultValue) { MX_READ_OR(std::uint32_t, 4, defaultValue); }
std::int64_t MxBuff::readInt64() { MX_READ(std::int64_t, 8); }
// Fewer than eight bytes give the default; otherwise the 64-bit value is narrowed to a pointer.
void* MxBuff::readPointer(void* defaultValue) {
  if (remaining() < 8) return defaultValue;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(readInt64()));
}
float MxBuff::readFloat() { MX_READ(float, 4); }
float MxBuff::readFloat(float defaultValue) { MX_READ_OR(float, 4, defaultValue); }
double MxBuff::readDouble() { MX_READ(double, 8); }
double MxBuff::readDouble(double defaultValue) { MX_READ_OR(double, 8, defaultValue); }
#undef MX_READ_OR
#undef MX_READ

const char* MxBuff::readCText() {
  const int left = remaining();
  if (left <= 0) return nullptr;
  auto* p = readPos ? readPos : data;
  // Without a zero inside the remaining bytes, null is returned and the position stays. The result
  // points into the buffer and is not a copy.
  const void* zero = std::memchr(p, 0, static_cast<std::size_t>(left));
  if (!zero) return nullptr;
  readPos = static_cast<std::uint8_t*>(const_cast<void*>(zero)) + 1;
  return reinterpret_cast<const char*>(p);
}

char* MxBuff::readNewCText() {
  const char* t = readCText();
  // strDup makes a separate copy of the text.
  return t ? strDup(t) : nullptr;
}

const WCHAR* MxBuff::readWideText() {
  const int left = remaining();
  auto* p = readPos ? readPos : data;
  for (int i = 0; i + 1 < left; i += 2) {
    if (p[i] == 0 && p[i + 1] == 0) {
      // The position moves past the zero even for an empty text, which returns null.
      readPos = p + i + 2;
      if (i == 0) return nullptr;  // an empty text
      return reinterpret_cast<const WCHAR*>(p);
    }
  }
  return nullptr;
}

int MxBuff::readAnsiText(AnsiString& text) {
  const std::uint8_t* before = readPos ? readPos : data;
  const char* t = readCText();
  if (!t) return 0;
  text = AnsiString(t);
  // Returns the bytes consumed, zero included: "ab" gives 3, and 0 when no terminated text
  // remains.
  return static_cast<int>(readPos - before);
}

int MxBuff::readUnicodeText(UnicodeString& text) {
  const int left = remaining();
  auto* p = readPos ? readPos : data;
  for (int i = 0; i + 1 < left; i += 2) {
    if (p[i] == 0 && p[i + 1] == 0) {
      // An empty text sets text empty and returns 2; "hi" returns 6.
      std::u16string s(static_cast<std::size_t>(i / 2), u'\0');
      std::memcpy(s.data(), p, static_cast<std::size_t>(i));
      text = UnicodeString(std::move(s));
      readPos = p + i + 2;
      return i + 2;
    }
  }
  return 0;
}

UnicodeString MxBuff::readUnicodeText(const UnicodeString& defaultText) {
  UnicodeString t;
  // Only a missing terminator yields the default; an empty stored text returns empty.
  return readUnicodeText(t) ? t : defaultText;
}

void MxBuff::readCountedInto(char* buffer, int size) {
  if (size > 0) buffer[0] = 0;
  const std::uint16_t n = readUInt16(static_cast<std::uint16_t>(0));
  // The count is consumed even when too few bytes follow; nothing else moves then.
  if (n == 0 || remaining() < n) return;
  const std::uint8_t* p = readPos;
  readPos += n;
  // The text bytes are passed over before these checks, so a refused text is still skipped.
  // Example: count 5 over "abcd" and its zero fills 5 bytes of an 8-byte buffer.
  if (n > size || p[n - 1] != 0) return;  // does not fit, or no text: an empty text
  std::memcpy(buffer, p, n);
}

void MxBuff::readCountedInto(WCHAR* buffer, int characters) {
  if (characters > 0) buffer[0] = 0;
  const std::uint16_t n = readUInt16(static_cast<std::uint16_t>(0));
  if (n < 2 || remaining() < n) return;
  const std::uint8_t* p = readPos;
  readPos += n;
  // Example: count 6 is three units. An odd last byte is left out by n & ~1, and unit n / 2 - 1 is
  // forced to zero.
  if (n / 2 > characters) return;
  std::memcpy(buffer, p, n & ~1u);
  buffer[n / 2 - 1] = 0;
}

const char* MxBuff::readCountedText() {
  const std::uint8_t* start = need(2);
  const std::uint16_t n = load<std::uint16_t>(start);
  // A zero count returns null once past the two count bytes.
  if (n == 0) {
    readPos = const_cast<std::uint8_t*>(start) + 2;
    return nullptr;
  }
  // The n bytes must remain and end with the zero.
  if (remaining() < 2 + n || start[2 + n - 1] != 0) throw MxReadException();
  // The position moves only after both checks pass, so a throw leaves it where it was.
  readPos = const_cast<std::uint8_t*>(start) + 2 + n;
  return reinterpret_cast<const char*>(start + 2);
}

const char* MxBuff::readCountedText(const char* defaultText) {
  try {
    return readCountedText();
  } catch (const MxReadException&) {
    return defaultText;
  }
}

char* MxBuff::readNewCountedText() {
  const char* t = readCountedText();
  return t ? strDup(t) : nullptr;
}

WCHAR* MxBuff::readNewCountedWide() {
  if (remaining() < 2) return nullptr;
  const std::uint8_t* start = readPos ? readPos : data;
  const std::uint16_t n = load<std::uint16_t>(start);
  if (n < 2 || remaining() < 2 + n) return nullptr;
  // Allocates n / 2 units with malloc, the last forced to zero; on refusal the position stays.
  auto* out = static_cast<WCHAR*>(std::malloc(n / 2 * sizeof(WCHAR)));
  if (!out) return nullptr;
  std::memcpy(out, start + 2, n & ~1u);
  out[n / 2 - 1] = 0;
  readPos = const_cast<std::uint8_t*>(start) + 2 + n;
  return out;
}

void MxBuff::readCountedShortString(MxStr& text) { readCountedShortString(text, nullptr); }

void MxBuff::readCountedShortString(MxStr& text, const char* defaultText) {
  // Too few bytes for the count read as count 0; a count whose text is short still consumes the
  // count.
  const std::uint16_t n = remaining() < 2 ? 0 : readUInt16();
  if (n == 0 || remaining() < n) {
    if (defaultText) text.assign(defaultText);
    else text.clear();
    return;
  }
  const std::uint8_t* p = readPos;
  readPos += n;
  // The last counted byte, the stored zero, is dropped: count 4 gives three characters.
  text.assign(std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n - 1)).c_str());
}

bool MxBuff::readBlobView(MxBuff& target) {
  if (remaining() < 4) return false;
  const std::uint8_t* start = readPos ? readPos : data;
  const std::int32_t n = load<std::int32_t>(start);
  // A damaged length (negative or more than remains) is refused.
  if (n < 0 || n > remaining() - 4) throw MxReadException();
  readPos = const_cast<std::uint8_t*>(start) + 4 + n;
  // The target views this buffer's bytes without copying. Returns false for fewer than four bytes
  // or a zero length.
  target.attach(const_cast<std::uint8_t*>(start) + 4, n);
  return n != 0;
}

void MxBuff::readDate16(std::uint16_t& packed) { packed = readUInt16(static_cast<std::uint16_t>(0)); }

void MxBuff::readGuid(void* target, const void* defaultGuid) {
  if (remaining() < 16) {
    // The default must hold 16 bytes; it is copied only when fewer than 16 remain.
    std::memcpy(target, defaultGuid, 16);
    return;
  }
  std::memcpy(target, need(16), 16);
  readPos = (readPos ? readPos : data) + 16;
}

std::uint8_t* MxBuff::skip(int count) {
  // Returns the start of the skipped bytes, or null with the position unchanged.
  if (count < 0 || remaining() < count) return nullptr;
  std::uint8_t* p = readPos ? readPos : data;
  readPos = p + count;
  return p;
}

bool MxBuff::readRaw(void* target, int count) {
  std::uint8_t* p = skip(count);
  if (!p) return false;
  if (target && count) std::memcpy(target, p, static_cast<std::size_t>(count));
  return true;
}

// --- files ---

int MxBuff::writeBlobToPlain(int handle) const {
  const std::int32_t n = length;
  // Returns -1 when the length header fails; otherwise the result of writing the body.
  if (mxfWrite(handle, &n, 4) != 4) return -1;
  return mxfWrite(handle, data, length);
}

bool MxBuff::readBlobFromPlain(int handle) {
  std::int32_t n = 0;
  if (mxfRead(handle, &n, 4) != 4) return false;
  if (n < 0 || static_cast<unsigned>(n) > mxfSize(handle)) return false;  // a damaged length
  if (!owns) throw MxReadException();
  length = 0;
  if (n >= capacity) reserve(n);
  // length is set only after the whole read, so a failure leaves the buffer empty.
  if (n && mxfRead(handle, data, n) != n) return false;
  length = n;
  readPos = data;
  return true;
}

int MxBuff::appendFile(const WCHAR* path) {
  if (!owns) throw MxReadException();
  const int h = mxfOpenShared(path, MXF_READ, MXF_DENYALL);
  if (h < 0) return h;
  const int size = static_cast<int>(mxfSize(h));
  // The read position is kept as an offset because reserve may move the data.
  const std::ptrdiff_t at = readPos && data ? readPos - data : 0;
  reserve(size);
  const int got = size ? mxfRead(h, data + length, size) : 0;
  if (got > 0) length += got;
  readPos = data ? data + at : nullptr;
  // Returns 0 only when the whole file was read and closed; a short read still keeps the bytes
  // that arrived. A failed open returns its own negative result.
  return mxfClose(h) && got == size ? 0 : -1;
}

bool MxBuff::saveToFile(const WCHAR* path) const {
  // Written whole under a temporary name and moved over the file: a failed write keeps the old
  // file, and a shorter buffer leaves no bytes of an older, longer file behind.
  Mx_Replacement replacement(path);
  const int h = replacement.ready() ? mxfOpen(replacement.path(), MXF_WRITE | MXF_CREATEALWAYS) : -1;
  if (h < 0) return false;
  const bool written = length == 0 || mxfWrite(h, data, length) == length;
  // && stops at the first false, so commit runs only after a good close and a complete write.
  return mxfClose(h) && written && replacement.commit();
}
