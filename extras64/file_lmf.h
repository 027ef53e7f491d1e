// Project-file entries kept in a zip archive on disk, each name behind a prefix.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "extras64/zip_archive.h"
#include "shell/lmf.h"

class FileLMFReader : public LMFReader {
 public:
  // An empty path keeps no archive: every open answers false.
  FileLMFReader(const std::u16string& path, const std::u16string& prefix);
  ~FileLMFReader();

  bool open(const WCHAR* name) override;
  int read(void* buffer, std::uint32_t count) override;
  std::uint32_t size() override;
  // Every entry's name as stored, prefix included.
  void entryNames(std::vector<std::u16string>& list);

 private:
  std::unique_ptr<ZipArchive> archive_;
  std::u16string prefix_;
};

class FileLMFWriter : public LMFWriter {
 public:
  // An empty path, or an archive that cannot be opened, keeps no archive.
  FileLMFWriter(const std::u16string& path, const std::u16string& prefix, bool create);
  ~FileLMFWriter();

  bool open(const WCHAR* name) override;
  bool write(const void* data, std::uint32_t count) override;
  // Puts the archive in place: false without an archive or when it could not be written whole
  // (then the file is as it was). Without it the archive is closed when the writer is
  // destroyed, and a failure there goes unseen.
  bool close();

 private:
  std::unique_ptr<ZipArchiveWriter> archive_;
  std::u16string prefix_;
};
