// One handle space over the common library's plain file handles with three ways of using a
// file: plain (1), buffered whole in memory and written back on flush (2), or compressed: the
// body after the file header kept deflated on disk and inflated in memory (3).
#pragma once
#include <cstdint>

#include <windows.h>

class MxStr;
class UnicodeString;

enum : int { fhFree = 0, fhPlain = 1, fhBuffered = 2, fhCompressed = 3 };

struct MX_FH_str {
  int type;
  std::uint64_t position;
  std::uint8_t* buffer;
  std::uint64_t length;
  std::uint64_t capacity;  // a multiple of 8,192
  bool dirty;
  bool written;
  // What a header-aware open recorded: its open flags, and whether it left the in-use counter
  // alone.
  int openFlags;
  bool inUseLeftAlone;
};

// The entry of an open handle, or null.
MX_FH_str* fhEntry(int handle);

int fhOpen(const WCHAR* path, int type, int openFlags, int shareFlags, int permission);
int fhOpenBuffered(const WCHAR* path, int type, int openFlags, int permission);
void fhClose(int handle);
// Writes a changed buffered or compressed image back; false when that failed (the entry stays
// dirty).
bool fhFlush(int handle);
bool fhDeflate(int targetHandle, MX_FH_str* entry);

std::int64_t fhSeek(int handle, std::int32_t distance, int method);
std::int64_t fhImageSeek(int handle, std::int32_t distance, int method);
std::uint64_t fhTell(int handle);
std::uint64_t fhSize(int handle);
int fhSetSize(int handle, std::uint64_t size);

std::int64_t fhRead(int handle, void* buffer, std::uint64_t count);
std::int64_t fhReadAt(int handle, std::uint64_t offset, void* buffer, std::uint64_t count);
std::int64_t fhWrite(int handle, const void* bytes, std::uint64_t count);
std::int64_t fhWriteAt(int handle, std::uint64_t offset, const void* bytes, std::uint64_t count);
std::uint8_t* fhTake(int handle, std::uint64_t count);
std::uint8_t* fhAddress(int handle, std::uint64_t offset);

bool fhReadInt8(int handle, std::int8_t& v);
bool fhWriteInt8(int handle, std::int8_t v);
bool fhReadBool(int handle, bool& v);
bool fhWriteBool(int handle, std::uint8_t v);
bool fhReadInt16(int handle, std::int16_t& v);
bool fhWriteInt16(int handle, std::int16_t v);
bool fhReadInt32(int handle, std::int32_t& v);
bool fhReadInt32(int handle, std::uint32_t& v);
bool fhWriteInt32(int handle, std::int32_t v);
bool fhWriteInt32(int handle, std::uint32_t v);
bool fhReadInt64(int handle, std::int64_t& v);
bool fhWritePointer(int handle, const void* p);
bool fhReadDouble(int handle, double& v);
bool fhWriteDouble(int handle, double v);
// Strings: a 16-bit length, the text and its zero. The readers take the buffer's size and
// refuse a stored text that does not fit; they always end the text.
bool fhWriteString(int handle, const char* text);
bool fhReadString(int handle, char* buffer, int size);
bool fhWriteWideString(int handle, const WCHAR* text);
bool fhReadWideString(int handle, WCHAR* buffer, int characters);
// From and into a UTF-16 string object, stored as the wide string.
bool fhWriteUnicodeString(int handle, const UnicodeString& text);
bool fhReadUnicodeString(int handle, UnicodeString& text);
bool fhWriteStringOrNull(int handle, const char* text);
bool fhReadNewString(int handle, char*& text);
bool fhReadBlock(int handle, void* memory, std::uint64_t count);
bool fhWriteBlock(int handle, const void* memory, std::uint64_t count);

void fhSetDirty(int handle);
void fhClearDirty(int handle);
bool fhIsDirty(int handle);
bool fhIsClean(int handle);
bool fhIsModified(int handle);
void fhSetFlags(int handle, bool value);

// 0 done, 1 short write, 4 cancelled by the progress callback.
typedef bool (*FhProgress)(std::uint64_t bytes, void* data);
int fhCopy(int targetHandle, int sourceHandle, FhProgress progress, void* data);
std::uint64_t expandFile(int handle, std::uint64_t count);
void fhMoveEntry(int toHandle, int fromHandle);
void fhReserve(int handle, std::uint64_t size);
bool byteSum(int handle, std::uint64_t start, std::uint32_t& sum);
