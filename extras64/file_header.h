// The 293-byte header of the common library's own binary and packed files, its check, and the
// in-use counter that the header-aware open and close keep in the file.
#pragma once
#include <cstddef>
#include <cstdint>

#include <windows.h>

#pragma pack(push, 1)
struct FILE_HEADER {
  std::uint16_t magic;  // 0x584D, "MX"
  std::uint8_t type;
  std::uint16_t version;
  std::uint16_t version2;
  std::uint8_t inUse;
  std::uint8_t flags;  // 0x80: compressed body
  char tag[19];
  char copyright[33];
  std::uint8_t reserved[6];
  std::uint16_t extLength;
  char description[4][56];
};
#pragma pack(pop)
static_assert(sizeof(FILE_HEADER) == 293);
static_assert(offsetof(FILE_HEADER, inUse) == 7 && offsetof(FILE_HEADER, flags) == 8 &&
              offsetof(FILE_HEADER, copyright) == 28 && offsetof(FILE_HEADER, extLength) == 67 &&
              offsetof(FILE_HEADER, description) == 69);

constexpr std::uint16_t kFileHeaderMagic = 0x584D;
constexpr std::uint8_t kCompressedFlag = 0x80;
enum : int { checkType = 1, checkVersion = 2, checkNotInUse = 4 };

extern int lastFileError;

void initFileHeader(FILE_HEADER* header);
void initFileHeader(FILE_HEADER* header, int type, int version, const char* tag);
void setFileHeaderDefaults(int version, int version2, const char* tag);
int fileHeaderSize(const FILE_HEADER* header);
int checkFileHeader(const FILE_HEADER* header, int checkFlags, int expectedVersion, int expectedType);
int checkFileHeader(int handle, FILE_HEADER* header, int checkFlags, int expectedType);
int readFileHeader(const WCHAR* path, FILE_HEADER* header, int checkFlags, int expectedType);
// Open modes (openFlags & 3): 0 read-write shared, 1 read-write exclusive, 2 read (others
// read), 3 read (others read and write). Flag 8 leaves the in-use counter alone.
int openWithHeader(const WCHAR* path, int layerType, int openFlags, FILE_HEADER* header, int checkFlags,
                   int expectedVersion, int expectedType);
int closeWithHeader(int handle);
int createWithHeader(const WCHAR* path, int layerType, FILE_HEADER* header, int version, int type);
int checkFile(const WCHAR* path, int checkFlags, int expectedType);
std::int64_t setFileVersion(int handle, int version);
bool isOwnFile(const FILE_HEADER* header);
int tagVersion(const FILE_HEADER* header);
int compareVersions(int major1, int minor1, int major2, int minor2);

void setFileDescription(char* lines224, const char* text);
void setFileDescription(FILE_HEADER* header, const WCHAR* path);
char* fileDescriptionText(char* out, const char* lines224);
char* descriptionLines(const FILE_HEADER* header);
bool readFileDescription(int handle, FILE_HEADER* header);
bool writeFileDescription(int handle, const FILE_HEADER* header);
bool readFileDescription(const WCHAR* path, char* out);
// The description of the file in one process-wide buffer (valid until the next call), or null.
const char* readFileDescription(const WCHAR* path);
// Into the file's own open handle when the process holds the file open.
bool writeFileDescription(const WCHAR* path, const char* text);
