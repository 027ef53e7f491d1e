// The zip container of a package, read through minizip from a file or from memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zip_view.h"

namespace xlsx {

// Raised for every failure of the package reader; the component turns it into its exception.
struct PackageError {
  std::string what;
};

class ZipArchive {
 public:
  // Both raise PackageError when the bytes are not a readable zip.
  static std::unique_ptr<ZipArchive> openFile(const std::string& hostPath);
  static std::unique_ptr<ZipArchive> openMemory(std::vector<std::uint8_t> bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Part names compare without case, as the package rules say; a leading '/' is ignored.
  bool has(const std::string& name) const;
  // The names of the entries, lower-cased.
  std::vector<std::string> names() const;
  // The whole entry; raises when it is missing, damaged or larger than limit bytes.
  std::string read(const std::string& name, std::size_t limit) const;

  // Reads one entry in pieces: open, read until 0, close (which checks the CRC).
  class Entry {
   public:
    Entry(const ZipArchive& zip, const std::string& name);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    // Up to cap bytes into buf; 0 at the end. Raises on damaged data.
    std::size_t read(void* buf, std::size_t cap);
    // Raises when the data did not match its checksum.
    void close();

   private:
    const ZipArchive& zip_;
    std::string name_;
    bool open_ = false;
    std::uint64_t declared_ = 0;  // uncompressed size from the directory
    std::uint64_t got_ = 0;
    bool bounded_ = false;  // the reads stop at the size and check the CRC here, not in minizip
    std::uint32_t crc_ = 0, expectedCrc_ = 0;
  };

 private:
  ZipArchive() = default;
  // Finds the directory in the bytes or the file of size bytes and opens the archive on it.
  void open(std::uint64_t size);
  void index();
  void locate(const std::string& name) const;

  void* unz_ = nullptr;
  std::vector<std::uint8_t> bytes_;
  std::FILE* file_ = nullptr;
  zipformat::MinizipView view_;  // minizip's stream over bytes_ or file_
  struct Pos {
    std::uint64_t dirOffset;
    std::uint64_t fileNumber;
  };
  std::unordered_map<std::string, Pos> entries_;  // lower-cased name -> position
};

}  // namespace xlsx
