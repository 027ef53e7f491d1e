// Zip archives of named entries (names UTF-8 in the archive, UTF-16 at the interface) and
// file-to-file zlib streams.
//
// The zip library walks the central directory and writes the headers; the entries' data is read
// here, so that sizes from the zip64 fields, AES entries and local headers that disagree with the
// directory are handled. A password (the plug-in never passes one) gives WinZip AES entries,
// version 1 (with the checksum), of strength 256, encrypted while they are written; AES of any
// strength and the traditional zip encryption are read. The cipher, key derivation and
// authentication come from OpenSSL's libcrypto.
#pragma once
#include <cstdint>
#include <string>

#include <windows.h>

class Mx_Replacement;

// Broken-down modification time (month 0 for January, full year) with the DOS date and the
// attribute words of an entry.
struct ZipEntryDetails {
  std::int32_t second, minute, hour, day, month, year;
  std::uint64_t dosDate;
  std::uint64_t internalAttributes;
  std::uint64_t externalAttributes;
};

// Reading side. Never throws: failures answer false or 0.
class ZipArchive {
 public:
  static constexpr std::uint32_t kReadPiece = 16u * 1024 * 1024;
  static constexpr std::uint32_t kExtractPiece = 16 * 1024;

  ZipArchive(const std::u16string& path, const char* password);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Finds the entry without regard to (ASCII) letter case and loads its details.
  bool locate_file(const char* name);
  bool first_file();
  bool next_file();
  bool file_info();
  bool open_file();
  bool open_file(const char* password);
  // Up to count bytes of the current entry; 0 when a read fails, and so for the read that
  // reaches the entry's end when its size or checksum does not match.
  std::uint64_t read_file(void* buffer, std::uint64_t count);
  // Copies the current entry into the file; a failure (a checksum or size that does not match
  // included) leaves the file as it was.
  bool extract_file(const std::u16string& path);
  // The entry as UTF-16LE text of size / 2 characters (a mark at the start is kept); false when
  // it is cut short or its checksum does not match.
  bool read_text(const char* name, std::u16string& text);

  std::uint32_t entryCount() const { return entries_; }
  const char* entryName() const { return name_; }
  std::uint64_t entrySize() const { return size_; }
  const ZipEntryDetails& entryDetails() const { return details_; }
  bool isOpen() const { return raw_ != nullptr; }

 private:
  void closeEntry();
  bool loadDetails();
  // Closes the open entry: whether it gave its size in bytes with its checksum (and, for AES,
  // its authentication code).
  bool wholeEntry(std::uint64_t bytes, std::uint32_t crc);
  // Whether the open entry gave its whole data: its size, checksum and authentication code.
  bool complete(std::uint64_t bytes, std::uint32_t crc) const;
  // Up to count bytes of the open entry, decrypted and inflated; 0 at its end, negative when
  // the data is damaged or cannot be read.
  int readEntry(void* buffer, unsigned count);
  int decode(void* buffer, unsigned count);  // readEntry's work, before the size test
  struct Decoder;
  struct Raw;
  // The entry's data from its start (at the offset), decrypted with the password; null when
  // it cannot be read or the password fails the header's check.
  Decoder* startDecoder(std::uint64_t data, const char* password);

  Raw* raw_ = nullptr;
  std::uint32_t entries_ = 0;
  char name_[260] = {};
  std::uint64_t size_ = 0;
  bool entryOpen_ = false;
  char* password_ = nullptr;
  std::u16string path_;
  ZipEntryDetails details_ = {};
  std::uint32_t crc_ = 0;
  bool encrypted_ = false;
  std::uint16_t flags_ = 0;
  Decoder* decoder_ = nullptr;
};

// Writing side. Failures throw std::runtime_error naming the step: "zipOpen",
// "begin_write_file", "write_file". The archive is written under a temporary name beside the
// path (when adding, a copy of the old archive) and replaces the file there only when close
// answers true; until then, and after a failure, the old file stays as it was.
class ZipArchiveWriter {
 public:
  static constexpr std::uint32_t kWritePiece = 16u * 1024 * 1024;

  // With create set an existing file is replaced (at close); otherwise entries are added to it.
  ZipArchiveWriter(const std::u16string& path, bool create, const char* password);
  // Closes the archive when close was not called, without a way to report a failure.
  virtual ~ZipArchiveWriter();
  ZipArchiveWriter(const ZipArchiveWriter&) = delete;
  ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

  // A null name makes an entry named "-". An entry still open is closed first.
  void begin_write_file(const char* name, const char* password, const ZipEntryDetails* details);
  void begin_write_file(const char* name, const ZipEntryDetails* details);
  void write_file(const void* data, std::uint64_t count);
  // UTF-16LE bytes, preceded by FF FE when mark is set.
  void write_text(const char* name, const std::u16string& text, bool mark);
  // False when the source lacks the entry or cannot give it whole (its size and checksum): then
  // no entry is written (an entry changed while it is copied makes the close fail).
  bool copy_file(ZipArchive& source, const char* name);
  // Ends the open entry, writes the central directory and puts the archive in place: false when
  // any step failed (a write refused before included), and then the old file is as it was.
  // Later calls answer the same; entries cannot be written after it.
  bool close();

 protected:
  // One piece of at most kWritePiece bytes into the open entry; false when refused.
  virtual bool writePiece(const void* data, std::uint32_t count);

 private:
  struct AesEntry;
  struct View;
  [[noreturn]] void fail(const char* step);
  // info: the zip library's entry record, or null; raw: the data comes deflated and encrypted,
  // with the extra field given.
  bool openEntry(const char* name, const void* info, bool raw, int flags, const void* extra, unsigned extraSize);
  // Deflates, encrypts and writes data into the open AES entry (flush as zlib's).
  bool writeAes(const void* data, std::uint64_t count, int flush);
  // Ends an open AES entry; true when there is none.
  bool finishAes();

  void* handle_ = nullptr;
  char* password_ = nullptr;
  Mx_Replacement* replacement_ = nullptr;
  AesEntry* aes_ = nullptr;
  View* view_ = nullptr;  // how the zip library sees the file
  std::uint64_t written_ = 0;  // entries opened here
  std::uint64_t archiveEnd_ = 0;  // where the zip library's writes ended, noted at its close
  bool failed_ = false;
  bool closed_ = false;
};

// zlib streams between files: 0 success, -1 a file error, -3 damaged or cut-short data, or the
// initialiser's code.
int inflateFile(const std::u16string& source, const std::u16string& destination);
int deflateFile(const std::u16string& source, const std::u16string& destination, int level);
// Between two handles of the common library's file table (destination first).
int inflateHandles(int destination, int source);
