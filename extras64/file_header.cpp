/*
 * Builds and checks the 293-byte header at the start of the library's binary files and opens,
 * creates and closes such files through the handle layer. openWithHeader reads the header, checks
 * its magic, type, version and in-use counter, and, depending on the open flags, adds one to the
 * counter byte at offset 7. closeWithHeader reads that byte back from the file and subtracts one.
 * Every open and check leaves its status in lastFileError: 0 on success, or a negative code. The
 * four 56-byte description lines at offset 69 can be read and written through a path; an open
 * handle is used when the process already holds the file.
 */
#include "extras64/file_header.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wcrt.h>

#include "common/base/buffers.h"
#include "common/base/files.h"
#include "extras64/cstring_helpers.h"
#include "extras64/file_layer.h"
#include "extras64/path_helpers.h"

// Holds the status of the last open or check: 0 for success, -2 for a bad or short header, -3 for
// a wrong type, -4 or -5 for a wrong version, -6 for a file in use, and other negatives for open
// failures.
int lastFileError = 0;

namespace {

const char kMaker[] = "Carbonet";
const char kNotice[] = "(c) Carbonet ";
const char kYear[] = "2026";

// Process-wide defaults copied into every header by initFileHeader and changed by
// setFileHeaderDefaults.
int defaultVersion = 1;
int defaultVersion2 = 1;
char defaultTag[19] = "MX_FILE";

// The tag field is zeroed first; a tag of 19 or more characters fills the field with no
// terminator.
void setTag(FILE_HEADER* h, const char* tag) {
  std::memset(h->tag, 0, sizeof h->tag);
  std::strncpy(h->tag, tag, sizeof h->tag);
}

// Share flags and access of the open modes.
int shareOfMode(int mode) {
  // Mode 0 and mode 3 share the file fully.
  switch (mode) {
    case 1: return MXF_DENYALL;
    case 2: return MXF_DENYWRITE;
    default: return MXF_DENYNONE;
  }
}

// Turns errno after a failed plain open into a lastFileError code; any value not listed gives -1.
int openFailure() {
  switch (errno) {
    case 5: return -7;
    case 4: return -10;
    case 2: return -11;
    default: return -1;
  }
}

// The counter is written straight into the file, whatever the layer type, so that a buffered
// or compressed handle closed without a flush leaves the file's counter right.
void writeInUse(int handle, std::uint8_t value) {
  // The system file pointer is read with a zero move, the byte is written at offset 7, and the
  // pointer is then restored, so the caller's position is unchanged.
  LARGE_INTEGER at, keep, zero;
  at.QuadPart = 7;
  zero.QuadPart = 0;
  HANDLE h = mxfSystemHandle(handle);
  SetFilePointerEx(h, zero, &keep, FILE_CURRENT);
  SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  mxfWrite(handle, &value, 1);
  SetFilePointerEx(h, keep, nullptr, FILE_BEGIN);
  mxfFlush(handle);
  MX_FH_str* e = fhEntry(handle);
  if (e && e->type != fhPlain && e->length > 7) e->buffer[7] = value;  // the image agrees
}

// Reads the counter from the file itself rather than from the memory image, so that writes made
// through other handles are seen; the file pointer is restored afterwards.
bool readInUse(int handle, std::uint8_t& value) {
  LARGE_INTEGER at, keep, zero;
  at.QuadPart = 7;
  zero.QuadPart = 0;
  HANDLE h = mxfSystemHandle(handle);
  SetFilePointerEx(h, zero, &keep, FILE_CURRENT);
  SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  const bool ok = mxfRead(handle, &value, 1) == 1;
  SetFilePointerEx(h, keep, nullptr, FILE_BEGIN);
  return ok;
}

}  // namespace

// Zeroes every field, so inUse, flags and extLength start at 0 and the description is empty.
void initFileHeader(FILE_HEADER* h) {
  std::memset(h, 0, sizeof *h);
  h->magic = kFileHeaderMagic;
  h->version = static_cast<std::uint16_t>(defaultVersion);
  h->version2 = static_cast<std::uint16_t>(defaultVersion2);
  std::memcpy(h->tag, defaultTag, sizeof h->tag);
  joinInto(h->copyright, sizeof h->copyright, kNotice, kYear, nullptr);
}

// A null tag keeps the default tag.
void initFileHeader(FILE_HEADER* h, int type, int version, const char* tag) {
  initFileHeader(h);
  h->type = static_cast<std::uint8_t>(type);
  h->version = static_cast<std::uint16_t>(version);
  if (tag) setTag(h, tag);
}

void setFileHeaderDefaults(int version, int version2, const char* tag) {
  defaultVersion = version;
  defaultVersion2 = version2;
  std::memset(defaultTag, 0, sizeof defaultTag);
  if (tag) std::strncpy(defaultTag, tag, sizeof defaultTag);
}

// The body starts right after the fixed part and its extension; for example, an extLength of 10
// gives 303.
int fileHeaderSize(const FILE_HEADER* h) { return static_cast<int>(sizeof(FILE_HEADER)) + h->extLength; }

// The checks run in a fixed order, and the first mismatch decides the code. A version mismatch on
// a file that is in use gives -5 instead of -4 when checkNotInUse is also asked for.
int checkFileHeader(const FILE_HEADER* h, int flags, int expectedVersion, int expectedType) {
  if (h->magic != kFileHeaderMagic) return -2;
  if ((flags & checkType) && h->type != expectedType) return -3;
  if ((flags & checkVersion) && h->version != expectedVersion) return (flags & checkNotInUse) && h->inUse ? -5 : -4;
  if ((flags & checkNotInUse) && h->inUse) return -6;
  return 0;
}

// Reads the header through a handle that is already open; no version is expected, so callers leave
// checkVersion out of the flags.
int checkFileHeader(int handle, FILE_HEADER* h, int flags, int expectedType) {
  if (handle < 0) return lastFileError = -1;
  // A header that cannot be read whole is no header.
  if (fhReadAt(handle, 0, h, sizeof *h) != static_cast<std::int64_t>(sizeof *h)) return lastFileError = -2;
  return lastFileError = checkFileHeader(h, flags, 0, expectedType);
}

// When the caller passes no header, a local one receives the read. Modes 0 and 1 need read and
// write access, which is tested before opening so that a missing file (-1) can be told apart from
// a file that is denied (-9).
int openWithHeader(const WCHAR* path, int layerType, int openFlags, FILE_HEADER* header, int checkFlags,
                   int expectedVersion, int expectedType) {
  FILE_HEADER local;
  initFileHeader(&local);
  if (!header) header = &local;
  lastFileError = 0;
  errno = 0;
  const int mode = openFlags & 3;
  if (mode <= 1 && _waccess(path, 6) != 0) {
    lastFileError = errno == ENOENT ? -1 : -9;
    return -1;
  }
  const int access = mode <= 1 ? MXF_READWRITE : MXF_READ;
  const int h = fhOpen(path, layerType, access, shareOfMode(mode), _S_IREAD | _S_IWRITE);
  if (h < 0) {
    // Layered opens do not report errno, so every failure of theirs is -10.
    lastFileError = layerType == fhPlain ? openFailure() : -10;
    return -1;
  }
  MX_FH_str* e = fhEntry(h);
  // The open flags are kept in the handle's entry so that closeWithHeader knows whether to change
  // the counter.
  e->openFlags = openFlags;
  e->inUseLeftAlone = false;
  // A short read is not a header file; nothing is written into such a file.
  if (fhReadAt(h, 0, header, sizeof *header) != static_cast<std::int64_t>(sizeof *header)) {
    lastFileError = -2;
    fhClose(h);
    return -1;
  }
  // Reading the header moved the position; the image position, and for a plain file the file
  // pointer, go back to 0 so the caller reads from the start.
  fhImageSeek(h, 0, 0);
  if (layerType == fhPlain) fhSeek(h, 0, 0);
  lastFileError = checkFileHeader(header, checkFlags, expectedVersion, expectedType);
  if (lastFileError != 0) {
    fhClose(h);
    return -1;
  }
  // Flag 8 and mode 3 leave the counter alone; every other open adds one to the value read in the
  // header.
  if (!(openFlags & 8) && mode != 3) writeInUse(h, static_cast<std::uint8_t>(header->inUse + 1));
  return h;
}

// Subtracts one from the counter under the same conditions that made the open add one, unless the
// entry is marked to leave it alone. A negative handle does nothing, and the result is always 0.
int closeWithHeader(int handle) {
  if (handle < 0) return 0;
  MX_FH_str* e = fhEntry(handle);
  if (e && !e->inUseLeftAlone && (e->openFlags & 3) != 3 && !(e->openFlags & 8)) {
    std::uint8_t v = 0;
    if (readInUse(handle, v)) writeInUse(handle, static_cast<std::uint8_t>(v - 1));
  }
  fhClose(handle);
  return 0;
}

// Creates or overwrites the file and writes the caller's header with the given type and version.
// inUse starts at 1, and openFlags is set to 1 so that closeWithHeader takes that one off again.
int createWithHeader(const WCHAR* path, int layerType, FILE_HEADER* header, int version, int type) {
  int flags = MXF_READWRITE | MXF_CREATEALWAYS;
  if (layerType == fhBuffered) flags |= MXF_TEMPORARY;
  const int h = fhOpenBuffered(path, layerType, flags, _S_IREAD | _S_IWRITE);
  if (h < 0) {
    lastFileError = -1;
    return -1;
  }
  MX_FH_str* e = fhEntry(h);
  e->openFlags = 1;
  e->inUseLeftAlone = false;
  header->type = static_cast<std::uint8_t>(type);
  header->version = static_cast<std::uint16_t>(version);
  header->inUse = 1;
  fhWriteAt(h, 0, header, sizeof *header);
  lastFileError = 0;
  return h;
}

// Opens in mode 3, which never changes the counter, and reports only the status of the check.
int checkFile(const WCHAR* path, int checkFlags, int expectedType) {
  const int h = openWithHeader(path, fhPlain, 3, nullptr, checkFlags, 0, expectedType);
  if (h >= 0) closeWithHeader(h);
  return lastFileError;
}

// A file this process already has open is read through its own handle, without a second open that
// its sharing mode could refuse.
int readFileHeader(const WCHAR* path, FILE_HEADER* header, int checkFlags, int expectedType) {
  // A file this process holds open is read through its handle.
  const int open = openFileIndex(path);
  if (open >= 0) {
    // A handle with a layer entry is read through the layer, so the image's header is seen; any
    // other handle is read with the plain file call.
    if (fhEntry(open)) return checkFileHeader(open, header, checkFlags, expectedType);
    if (fileReadAt(open, 0, header, sizeof *header) != static_cast<int>(sizeof *header)) return lastFileError = -2;
    return lastFileError = checkFileHeader(header, checkFlags, 0, expectedType);
  }
  const int h = openWithHeader(path, fhPlain, 3, header, checkFlags, 0, expectedType);
  // A failed open that left no code still returns -1.
  if (h < 0) return lastFileError ? lastFileError : -1;
  closeWithHeader(h);
  return lastFileError;
}

// Overwrites only the two version bytes at offset 3. The current position is kept first and
// restored afterwards, because a write at an offset moves it: for a plain file, the file pointer;
// otherwise, the image position.
std::int64_t setFileVersion(int handle, int version) {
  const std::uint64_t keep = fhTell(handle);
  std::int64_t keepPlain = 0;
  MX_FH_str* e = fhEntry(handle);
  if (e && e->type == fhPlain) keepPlain = fhSeek(handle, 0, 1);
  const std::uint16_t v = static_cast<std::uint16_t>(version);
  const std::int64_t n = fhWriteAt(handle, 3, &v, 2);
  if (e && e->type == fhPlain) fhSeek(handle, static_cast<std::int32_t>(keepPlain), 0);
  else fhImageSeek(handle, static_cast<std::int32_t>(keep), 0);
  return n;
}

bool isOwnFile(const FILE_HEADER* h) {
  char text[33];
  copyBounded(text, h->copyright, sizeof text);
  for (char* p = text; *p; ++p) *p = static_cast<char>(lowerCaseTable1250[static_cast<std::uint8_t>(*p)]);
  char maker[sizeof kMaker];
  std::strcpy(maker, kMaker);
  for (char* p = maker; *p; ++p) *p = static_cast<char>(lowerCaseTable1250[static_cast<std::uint8_t>(*p)]);
  return std::strstr(text, maker) != nullptr;
}

// Finds the first digit in the tag and reads the rest as a decimal number times 100, rounded, so a
// tag ending in 2.5 gives 250. A tag with no digit gives 0.
int tagVersion(const FILE_HEADER* h) {
  std::size_t i = 0;
  while (i < sizeof h->tag && h->tag[i] && !(h->tag[i] >= '0' && h->tag[i] <= '9')) ++i;
  if (i >= sizeof h->tag || !h->tag[i]) return 0;
  char digits[20] = {};
  std::memcpy(digits, h->tag + i, sizeof h->tag - i);
  return static_cast<int>(std::strtod(digits, nullptr) * 100 + 0.5);
}

// Returns 1 when the first version is older, 3 when it is newer and 2 when both are equal; the
// minor part decides only when the majors match.
int compareVersions(int major1, int minor1, int major2, int minor2) {
  if (major1 != major2) return major1 < major2 ? 1 : 3;
  if (minor1 != minor2) return minor1 < minor2 ? 1 : 3;
  return 2;
}

// The text is wrapped at 55 columns and at most 4 lines are kept, one in each 56-byte slot; any
// further lines are dropped. The area is zeroed first, so the unused slots are empty.
void setFileDescription(char* lines224, const char* text) {
  std::memset(lines224, 0, 224);
  int count = 0;
  char** lines = wrapLinesAt(text, 55, &count, " \n", 0);
  for (int i = 0; i < count && i < 4; ++i) {
    std::size_t n = std::strlen(lines[i]);
    if (n && lines[i][n - 1] == '\r') lines[i][--n] = 0;
    copyBounded(lines224 + 56 * i, lines[i], 56);
  }
  freeLines(lines);
}

// The description is the file name without its directory or drive and without its last extension,
// converted to the ANSI code page. The buffer allows two bytes for each character plus one.
void setFileDescription(FILE_HEADER* h, const WCHAR* path) {
  std::u16string p = path ? path : u"";
  const std::size_t slash = p.find_last_of(u"\\/:");
  std::u16string name = slash == std::u16string::npos ? p : p.substr(slash + 1);
  const std::size_t dot = name.find_last_of(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  std::string ansi(name.size() * 2 + 1, '\0');
  const int n = WideCharToMultiByte(CP_ACP, 0, name.c_str(), static_cast<int>(name.size()), ansi.data(),
                                    static_cast<int>(ansi.size()), nullptr, nullptr);
  ansi.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  setFileDescription(h->description[0], ansi.c_str());
}

char* fileDescriptionText(char* out, const char* lines224) {
  // When the first slot holds no terminator, the area is taken as one continuous text and copied
  // whole; otherwise the non-empty slots are joined with single spaces.
  if (!std::memchr(lines224, 0, 56)) {
    copyBounded(out, lines224, 224);
    return out;
  }
  out[0] = 0;
  for (int i = 0; i < 4; ++i) {
    const char* line = lines224 + 56 * i;
    if (!line[0]) continue;
    if (out[0]) appendBounded(out, " ", 224);
    char one[57] = {};
    std::memcpy(one, line, 56);
    appendBounded(out, one, 224);
  }
  return out;
}

// Joins the slots with line feeds and stops at the first empty slot after the first one.
char* descriptionLines(const FILE_HEADER* h) {
  std::string text(h->description[0], strnlen(h->description[0], 56));
  for (int i = 1; i < 4 && h->description[i][0]; ++i) {
    text += '\n';
    text.append(h->description[i], strnlen(h->description[i], 56));
  }
  return strDup(text.c_str());
}

// Offset 69 is where description begins in the packed header.
bool readFileDescription(int handle, FILE_HEADER* h) { return fhReadAt(handle, 69, h->description, 224) == 224; }
bool writeFileDescription(int handle, const FILE_HEADER* h) { return fhWriteAt(handle, 69, h->description, 224) == 224; }

bool readFileDescription(const WCHAR* path, char* out) {
  out[0] = 0;
  FILE_HEADER h;
  if (readFileHeader(path, &h, 0, 0) != 0) return false;
  fileDescriptionText(out, h.description[0]);
  return true;
}

// Every call overwrites the same static buffer.
const char* readFileDescription(const WCHAR* path) {
  static char text[224];
  return readFileDescription(path, text) ? text : nullptr;
}

// The new description is built before any file is touched.
bool writeFileDescription(const WCHAR* path, const char* text) {
  FILE_HEADER h;
  setFileDescription(h.description[0], text);
  const int open = path ? openFileIndex(path) : -1;
  if (open >= 0) {
    // Only into a file with a description header, as the header-aware open asks of a closed file.
    FILE_HEADER present;
    if (readFileHeader(path, &present, 0, 0) != 0) return false;
    return fhEntry(open) ? writeFileDescription(open, &h) : fileWriteAt(open, 69, h.description, 224) == 224;
  }
  // Mode 0 and the checks the caller left out open any file with a valid magic for reading and
  // writing, and the close undoes the counter change.
  const int handle = openWithHeader(path, fhPlain, 0, nullptr, 0, 0, 0);
  if (handle < 0) return false;
  const bool ok = writeFileDescription(handle, &h);
  closeWithHeader(handle);
  return ok;
}
