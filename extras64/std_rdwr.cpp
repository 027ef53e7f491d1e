/*
 * Reads and writes fixed-size values, byte blocks and texts through the fhRead, fhWrite and fhSeek
 * handle calls, each value stored as its in-memory bytes. The value readers go through readOr0,
 * which returns zero and clears the caller's flag on a short read, so callers can chain reads and
 * test the flag once. Counted texts carry a 16-bit byte count that includes the zero. Short
 * strings carry a 16-bit count without it, and Unicode strings a 32-bit character count with no
 * terminator. The MxBuff members move a buffer as a 32-bit length followed by its bytes, or attach
 * to bytes taken in place from the handle.
 */
#include "extras64/std_rdwr.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/base/buffers.h"
#include "common/base/files.h"
#include "extras64/file_layer.h"

namespace {

bool fail(bool* ok) {
  if (ok) *ok = false;
  return false;
}

template <class T>
T readOr0(int handle, bool* ok) {
  T v{};
  // On a short read the zeroed value is returned, never partial bytes, and the flag is only ever
  // cleared, never set.
  if (fhRead(handle, &v, sizeof v) != static_cast<std::int64_t>(sizeof v)) {
    fail(ok);
    return T{};
  }
  return v;
}

template <class T>
bool write(int handle, T v) {
  return fhWrite(handle, &v, sizeof v) == static_cast<std::int64_t>(sizeof v);
}

// A short counted text: 16-bit n (without the zero), then n + 1 bytes; n = 0 alone.
bool writeShort(int handle, const char* text, std::size_t n) {
  // Example: "abc" stores count 3 and then four bytes, the zero included; an empty text is the
  // count alone.
  if (n > 0xFFFF) return false;
  if (!write(handle, static_cast<std::uint16_t>(n))) return false;
  return n == 0 || stdWriteBlock(handle, text, n + 1);
}

bool readShort(int handle, std::string& text, bool& empty) {
  bool ok = true;
  const std::uint16_t n = readOr0<std::uint16_t>(handle, &ok);
  if (!ok) return false;
  empty = n == 0;
  if (empty) return true;
  // n + 1 bytes are read, and the last one, the stored zero, is dropped.
  std::vector<char> b(n + 1u);
  if (!stdReadBlock(handle, b.data(), n + 1u)) return false;
  text.assign(b.data(), n);
  return true;
}

}  // namespace

std::uint8_t stdPeekByte(int handle, bool* ok) {
  // The position is put back by one byte only when the caller's flag was still set or absent;
  // otherwise the byte stays consumed.
  const bool before = !ok || *ok;
  bool got = true;
  const std::uint8_t b = readOr0<std::uint8_t>(handle, &got);
  if (!got) fail(ok);
  else if (before) fhSeek(handle, -1, 1);
  return b;
}

std::uint8_t stdReadByte(int handle, bool* ok) { return readOr0<std::uint8_t>(handle, ok); }
bool stdWriteByte(int handle, std::uint8_t value) { return write(handle, value); }

bool stdReadBool(int handle, bool& out) {
  bool ok = true;
  const std::uint8_t b = readOr0<std::uint8_t>(handle, &ok);
  if (ok) out = b != 0;
  return ok;
}
bool stdWriteBool(int handle, bool value) { return write(handle, static_cast<std::uint8_t>(value ? 1 : 0)); }
std::int16_t stdReadInt16(int handle, bool* ok) { return readOr0<std::int16_t>(handle, ok); }
bool stdWriteInt16(int handle, std::int16_t value) { return write(handle, value); }
std::int32_t stdReadInt32(int handle, bool* ok) { return readOr0<std::int32_t>(handle, ok); }
std::uint32_t stdReadUInt32(int handle, bool* ok) { return readOr0<std::uint32_t>(handle, ok); }

bool stdReadInt32Into(int handle, std::int32_t& out) {
  out = 0;
  bool ok = true;
  out = readOr0<std::int32_t>(handle, &ok);
  return ok;
}

bool stdWriteInt32(int handle, std::int32_t value) { return write(handle, value); }
bool stdWriteInt32(int handle, std::uint32_t value) { return write(handle, value); }
// Narrowed to 32 bits; the stored form is four bytes whatever the size of long.
bool stdWriteInt32(int handle, long value) { return write(handle, static_cast<std::int32_t>(value)); }
std::int64_t stdReadInt64(int handle, bool* ok) { return readOr0<std::int64_t>(handle, ok); }
bool stdWritePointer(int handle, const void* p) { return write(handle, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
bool stdRead2(int handle, void* target) { return stdReadBlock(handle, target, 2); }
bool stdRead4(int handle, void* target) { return stdReadBlock(handle, target, 4); }
bool stdRead8(int handle, void* target) { return stdReadBlock(handle, target, 8); }
bool stdWrite8(int handle, const void* source) { return stdWriteBlock(handle, source, 8); }

bool stdReadBlock(int handle, void* memory, std::uint64_t count) {
  return memory && fhRead(handle, memory, count) == static_cast<std::int64_t>(count);
}
bool stdWriteBlock(int handle, const void* memory, std::uint64_t count) {
  return memory && fhWrite(handle, memory, count) == static_cast<std::int64_t>(count);
}

bool stdSkip(int handle, std::int32_t count) { return fhSeek(handle, count, 1) >= 0; }
std::int64_t stdSkipBack(int handle, std::int32_t count) { return fhSeek(handle, -count, 1); }

bool stdWriteCountedText(int handle, const char* text, bool* ok) {
  // Null stores count 0 with no bytes, so it reads back differently from "", which stores count 1
  // and a zero.
  const std::size_t n = text ? std::strlen(text) + 1 : 0;
  if (n > 0xFFFF || !write(handle, static_cast<std::uint16_t>(n)) || (n && !stdWriteBlock(handle, text, n))) return fail(ok);
  return true;
}

bool stdReadCountedText(int handle, char* buffer, int size, bool* ok) {
  if (size > 0) buffer[0] = 0;
  bool got = true;
  const std::uint16_t n = readOr0<std::uint16_t>(handle, &got);
  if (!got) return fail(ok);
  // The count has been consumed here while the text bytes stay in the stream; the count must be
  // below size.
  if (n >= size) return fail(ok);  // does not fit: nothing read
  if (n && !stdReadBlock(handle, buffer, n)) {
    buffer[0] = 0;
    return fail(ok);
  }
  // The last copied byte is overwritten with zero, so the buffer ends terminated even when the
  // stored text did not.
  buffer[n ? n - 1 : 0] = 0;
  return true;
}

bool stdWriteCountedWide(int handle, const WCHAR* text, bool* ok) {
  std::size_t chars = 0;
  if (text)
    while (text[chars]) ++chars;
  // The count is in bytes, not characters: "ab" stores 6, the two-byte zero included.
  const std::size_t n = text ? 2 * chars + 2 : 0;
  if (n > 0xFFFF || !write(handle, static_cast<std::uint16_t>(n)) || (n && !stdWriteBlock(handle, text, n))) return fail(ok);
  return true;
}

bool stdReadCountedWide(int handle, WCHAR* buffer, int characters, bool* ok) {
  if (characters > 0) buffer[0] = 0;
  bool got = true;
  const std::uint16_t n = readOr0<std::uint16_t>(handle, &got);
  if (!got) return fail(ok);
  // A byte count must be even and below twice the buffer's characters.
  if ((n & 1) || n >= 2 * characters) return fail(ok);
  if (n && !stdReadBlock(handle, buffer, n)) {
    buffer[0] = 0;
    return fail(ok);
  }
  buffer[n ? n / 2 - 1 : 0] = 0;
  return true;
}

bool stdWriteShortString(int handle, const MxStr& text) { return writeShort(handle, text.c_str(), static_cast<std::size_t>(text.length())); }

bool stdReadShortString(int handle, MxStr& text) {
  std::string t;
  bool empty = false;
  if (!readShort(handle, t, empty)) return false;
  if (empty) text.clear();
  else text.assign(t.c_str());
  return true;
}

bool stdWriteAnsiString(int handle, const AnsiString& text) {
  return writeShort(handle, text.c_str(), static_cast<std::size_t>(text.Length()));
}

bool stdReadAnsiString(int handle, AnsiString& text) {
  std::string t;
  bool empty = false;
  if (!readShort(handle, t, empty)) return false;
  // Unlike the MxStr reader, an empty stored text leaves the AnsiString unchanged.
  if (!empty) text = AnsiString(t);
  return true;
}

bool stdWriteUnicodeString(int handle, const UnicodeString& text) {
  const std::uint32_t n = static_cast<std::uint32_t>(text.Length());
  // A 32-bit character count, then two bytes per character with no terminator.
  return write(handle, n) && (n == 0 || stdWriteBlock(handle, text.c_str(), 2ull * n));
}

bool stdReadUnicodeString(int handle, UnicodeString& text) {
  bool ok = true;
  const std::uint32_t n = readOr0<std::uint32_t>(handle, &ok);
  if (!ok) return false;
  if (n == 0) return true;
  if (2ull * n > fhSize(handle)) return false;  // a damaged count
  std::u16string s(n, u'\0');
  if (!stdReadBlock(handle, s.data(), 2ull * n)) return false;
  text = UnicodeString(std::move(s));
  return true;
}

// --- MxBuff exchange with handles of the compressed layer ---

bool MxBuff::writeBlobTo(int handle) const {
  return stdWriteInt32(handle, static_cast<std::int32_t>(length)) && (length == 0 || stdWriteBlock(handle, data, static_cast<std::uint64_t>(length)));
}

bool MxBuff::readBlobFrom(int handle) {
  bool ok = true;
  const std::int32_t n = stdReadInt32(handle, &ok);
  // A length beyond the whole file size is refused before any memory is reserved; a buffer not
  // owning its memory throws.
  if (!ok || n < 0 || static_cast<std::uint64_t>(n) > fhSize(handle)) return false;
  if (!owns) throw MxReadException();
  length = 0;
  if (n >= capacity) reserve(n);
  if (n && !stdReadBlock(handle, data, static_cast<std::uint64_t>(n))) return false;
  // length is set only after the whole block has arrived, so a failed read leaves the buffer
  // empty.
  length = n;
  readPos = data;
  return true;
}

bool MxBuff::attachImage(int handle) {
  std::uint8_t* head = fhTake(handle, 4);
  if (!head) return false;
  std::int32_t n;
  std::memcpy(&n, head, 4);
  std::uint8_t* bytes = n > 0 ? fhTake(handle, static_cast<std::uint64_t>(n)) : nullptr;
  // A length of zero or less, or bytes not available, moves back four so the length can be read
  // again.
  if (!bytes) {
    fhImageSeek(handle, -4, 1);
    return false;
  }
  attach(bytes, n);
  return true;
}
