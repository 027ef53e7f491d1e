/*
 * Opens a zip container from a host file or a byte vector, finds its central directory with the
 * zipformat reader and indexes every record by its lower-cased name. All byte access goes through
 * get, which copies from memory or seeks and reads the file, remembering where the file stands to
 * avoid a seek. Entry streams one part's data through zipformat::EntryData and turns each of its
 * faults into a PackageError.
 */
#include "xlsx_zip.h"

#include <algorithm>
#include <cstring>

namespace xlsx {

namespace {

constexpr const char* kNoZip = "not an xlsx workbook (no readable zip archive)";
constexpr const char* kDamagedDirectory = "not an xlsx workbook (damaged zip directory)";

// Drops one leading '/' and lower-cases ASCII letters only: "/xl/Workbook.xml" becomes
// "xl/workbook.xml".
std::string lowerName(std::string s) {
  if (!s.empty() && s.front() == '/') s.erase(0, 1);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string damaged(const std::string& name) { return "the part " + name + " cannot be read (damaged zip data)"; }

}  // namespace

ZipArchive::~ZipArchive() {
  if (file_) std::fclose(file_);
}

std::unique_ptr<ZipArchive> ZipArchive::openFile(const std::string& hostPath) {
  std::unique_ptr<ZipArchive> z(new ZipArchive());
  z->file_ = fopen64(hostPath.c_str(), "rb");
  // The 64-bit calls let files past 2 GiB be read; failing to open or seek is reported as no zip.
  if (!z->file_ || fseeko64(z->file_, 0, SEEK_END) != 0) throw PackageError{kNoZip};
  const off64_t size = ftello64(z->file_);
  // A failed ftello64 (which returns -1) is passed on as size 0.
  z->open(size > 0 ? static_cast<std::uint64_t>(size) : 0);
  return z;
}

std::unique_ptr<ZipArchive> ZipArchive::openMemory(std::vector<std::uint8_t> bytes) {
  std::unique_ptr<ZipArchive> z(new ZipArchive());
  z->bytes_ = std::move(bytes);
  z->open(z->bytes_.size());
  return z;
}

bool ZipArchive::get(std::uint64_t at, void* buf, std::size_t n) const {
  if (!file_) {
    // Written as n > size - at, so at + n cannot overflow.
    if (at > bytes_.size() || n > bytes_.size() - at) return false;
    if (n) std::memcpy(buf, bytes_.data() + at, n);
    return true;
  }
  // The seek is skipped when the last read ended at this offset; any failure marks the position
  // unknown.
  if (filePos_ != at && fseeko64(file_, static_cast<off64_t>(at), SEEK_SET) != 0) {
    filePos_ = ~0ull;
    return false;
  }
  const std::size_t got = std::fread(buf, 1, n, file_);
  filePos_ = got == n ? at + n : ~0ull;
  return got == n;
}

void ZipArchive::open(std::uint64_t size) {
  const zipformat::ByteGet get = [this](std::uint64_t at, void* p, std::size_t n) { return this->get(at, p, n); };
  zipformat::Directory d;
  // A directory whose offset plus size passes d.end is refused as well.
  if (!zipformat::findDirectory(get, size, d) || d.end < d.offset + d.size) throw PackageError{kNoZip};
  lead_ = d.lead();
  if (!zipformat::readRecords(get, d, records_)) throw PackageError{kDamagedDirectory};
  entries_.reserve(records_.size());
  for (std::size_t i = 0; i < records_.size(); ++i) {
    // A package holds each part once (names compared without case); which copy a reader would
    // take is not to be guessed.
    if (!entries_.emplace(lowerName(records_[i].name), i).second)
      throw PackageError{"not an xlsx workbook (the part " + records_[i].name + " is in it twice)"};
  }
}

bool ZipArchive::has(const std::string& name) const { return entries_.count(lowerName(name)) != 0; }

std::vector<std::string> ZipArchive::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, at] : entries_) out.push_back(name);
  return out;
}

// The limit is checked before appending, so out never grows past it.
std::string ZipArchive::read(const std::string& name, std::size_t limit) const {
  Entry e(*this, name);
  std::string out;
  char buf[65536];
  for (;;) {
    std::size_t n = e.read(buf, sizeof buf);
    if (n == 0) break;
    if (out.size() + n > limit) throw PackageError{"the part " + name + " is too large"};
    out.append(buf, n);
  }
  e.close();
  return out;
}

ZipArchive::Entry::Entry(const ZipArchive& zip, const std::string& name) : name_(name) {
  auto it = zip.entries_.find(lowerName(name));
  if (it == zip.entries_.end()) throw PackageError{"the part " + name + " is missing"};
  const zipformat::Record& r = zip.records_[it->second];
  // Bit 0 of the zip general-purpose flag marks an encrypted entry.
  if (r.flag & 1) throw PackageError{"the part " + name + " is encrypted"};
  if (!zipformat::methodTaken(r.method))
    throw PackageError{"the part " + name + " is compressed with " + zipformat::methodName(r.method) + " (zip method " +
                       std::to_string(r.method) + "), which this reader does not take (only Store and Deflate)"};
  data_ = std::make_unique<zipformat::EntryData>(
      [z = &zip](std::uint64_t at, void* p, std::size_t n) { return z->get(at, p, n); }, zip.lead_, r);
  if (data_->fault() != zipformat::EntryData::Fault::none) throw PackageError{damaged(name)};
}

ZipArchive::Entry::~Entry() = default;

std::size_t ZipArchive::Entry::read(void* buf, std::size_t cap) {
  if (!data_ || cap == 0) return 0;
  const std::size_t n = data_->read(buf, cap);
  // A checksum fault gets its own message; every other fault is reported as damaged data.
  switch (data_->fault()) {
    case zipformat::EntryData::Fault::none: return n;
    case zipformat::EntryData::Fault::checksum: throw PackageError{"the part " + name_ + " is damaged (checksum mismatch)"};
    default: throw PackageError{damaged(name_)};
  }
}

void ZipArchive::Entry::close() {
  if (!data_) return;
  char rest[16384];
  while (!data_->whole()) read(rest, sizeof rest);
  data_.reset();
}

}  // namespace xlsx
