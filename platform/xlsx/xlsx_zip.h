// The zip container of a package, read from a file or from memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zip_reader.h"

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

  // Reads one entry in pieces: open, read until 0 (which checks its size and CRC), close.
  class Entry {
   public:
    Entry(const ZipArchive& zip, const std::string& name);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    // Up to cap bytes into buf; 0 at the end. Raises on damaged data.
    std::size_t read(void* buf, std::size_t cap);
    // Reads what is left and raises when the entry was not whole or did not match its checksum.
    void close();

   private:
    std::string name_;
    std::unique_ptr<zipformat::EntryData> data_;
  };

 private:
  ZipArchive() = default;
  // Finds the directory in the bytes or the file of size bytes and reads its records.
  void open(std::uint64_t size);
  bool get(std::uint64_t at, void* buf, std::size_t n) const;

  std::vector<std::uint8_t> bytes_;
  std::FILE* file_ = nullptr;
  mutable std::uint64_t filePos_ = ~0ull;  // where file_ stands, when known
  std::uint64_t lead_ = 0;         // bytes before the archive, which its offsets do not count
  std::vector<zipformat::Record> records_;
  std::unordered_map<std::string, std::size_t> entries_;  // lower-cased name -> record
};

}  // namespace xlsx
