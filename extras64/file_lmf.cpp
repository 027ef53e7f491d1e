/*
 * Maps the shell's project-file reader and writer onto entries of a zip archive, prepending the
 * stored prefix to each entry name and handing the name to the archive as UTF-8. A reader first
 * locates an entry with open, then reads it and reports its size. A writer begins an entry with
 * open, appends to it with write and puts the whole archive in place with close. Exceptions from
 * the archive writer are caught here and become either a missing archive or a false answer, so
 * callers see no exceptions.
 */
#include "extras64/file_lmf.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "extras64/utf8_text.h"

FileLMFReader::FileLMFReader(const std::u16string& path, const std::u16string& prefix) : prefix_(prefix) {
  // Without a path archive_ stays null, and every member checks for that before touching it.
  if (!path.empty()) archive_ = std::make_unique<ZipArchive>(path, nullptr);
}

FileLMFReader::~FileLMFReader() = default;

bool FileLMFReader::open(const WCHAR* name) {
  if (!archive_ || !name) return false;
  // The prefix is joined before conversion, so a prefix of "x/" and a name of "a.dat" look up
  // "x/a.dat".
  return archive_->locate_file(utf8Of(prefix_ + name).c_str());
}

int FileLMFReader::read(void* buffer, std::uint32_t count) {
  if (!archive_ || !buffer || count == 0) return 0;
  // The answer is a signed 32-bit count: a larger read is cut to what it can give (as the
  // system's own read is), and the next read goes on where this one stopped.
  constexpr std::uint32_t kLargestRead = 0x7FFFF000u;
  return static_cast<int>(archive_->read_file(buffer, std::min(count, kLargestRead)));
}

std::uint32_t FileLMFReader::size() { return archive_ ? static_cast<std::uint32_t>(archive_->entrySize()) : 0; }

void FileLMFReader::entryNames(std::vector<std::u16string>& list) {
  list.clear();
  if (!archive_) return;
  for (bool more = archive_->first_file(); more; more = archive_->next_file()) {
    const char* n = archive_->entryName();
    // strnlen stops at 260 bytes, so a stored name without a zero inside that range is cut there
    // rather than read past.
    list.push_back(utf16Of(std::string(n, strnlen(n, 260)).c_str()));
  }
}

FileLMFWriter::FileLMFWriter(const std::u16string& path, const std::u16string& prefix, bool create) : prefix_(prefix) {
  if (path.empty()) return;
  try {
    archive_ = std::make_unique<ZipArchiveWriter>(path, create, nullptr);
  } catch (const std::exception&) {
    // A failed construction leaves the writer without an archive, so open, write and close all
    // answer false afterwards.
    archive_.reset();
  }
}

FileLMFWriter::~FileLMFWriter() = default;

bool FileLMFWriter::open(const WCHAR* name) {
  if (!archive_ || !name) return false;
  try {
    archive_->begin_write_file(utf8Of(prefix_ + name).c_str(), nullptr);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool FileLMFWriter::write(const void* data, std::uint32_t count) {
  if (!archive_ || !data || count == 0) return false;
  try {
    archive_->write_file(data, count);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool FileLMFWriter::close() { return archive_ && archive_->close(); }
