#include "xlsx_zip.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

#include "zip_view.h"

namespace xlsx {

namespace {

std::string lowerName(std::string s) {
  if (!s.empty() && s.front() == '/') s.erase(0, 1);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string zipError(const std::string& name, int err) {
  if (err == UNZ_CRCERROR) return "the part " + name + " is damaged (checksum mismatch)";
  return "the part " + name + " cannot be read (damaged zip data)";
}

}  // namespace

ZipArchive::~ZipArchive() {
  if (unz_) unzClose(static_cast<unzFile>(unz_));
  if (file_) std::fclose(file_);
}

std::unique_ptr<ZipArchive> ZipArchive::openFile(const std::string& hostPath) {
  std::unique_ptr<ZipArchive> z(new ZipArchive());
  z->file_ = fopen64(hostPath.c_str(), "rb");
  if (!z->file_ || fseeko64(z->file_, 0, SEEK_END) != 0) throw PackageError{"not an xlsx workbook (no readable zip archive)"};
  const off64_t size = ftello64(z->file_);
  z->view_.file = z->file_;
  z->open(size > 0 ? static_cast<std::uint64_t>(size) : 0);
  return z;
}

std::unique_ptr<ZipArchive> ZipArchive::openMemory(std::vector<std::uint8_t> bytes) {
  std::unique_ptr<ZipArchive> z(new ZipArchive());
  z->bytes_ = std::move(bytes);
  z->view_.bytes = &z->bytes_;
  z->open(z->bytes_.size());
  return z;
}

void ZipArchive::open(std::uint64_t size) {
  if (!view_.place(size)) throw PackageError{"not an xlsx workbook (no readable zip archive)"};
  zlib_filefunc64_def ff = view_.functions();
  unz_ = unzOpen2_64("archive", &ff);
  if (!unz_) throw PackageError{"not an xlsx workbook (no readable zip archive)"};
  index();
}

void ZipArchive::index() {
  auto* uf = static_cast<unzFile>(unz_);
  int err = unzGoToFirstFile(uf);
  while (err == UNZ_OK) {
    char name[1024];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
      throw PackageError{"not an xlsx workbook (damaged zip directory)"};
    unz64_file_pos pos;
    unzGetFilePos64(uf, &pos);
    // The first of two entries with the same name wins, as in minizip's own look-up.
    entries_.emplace(lowerName(name), Pos{pos.pos_in_zip_directory, pos.num_of_file});
    err = unzGoToNextFile(uf);
  }
  if (err != UNZ_END_OF_LIST_OF_FILE) throw PackageError{"not an xlsx workbook (damaged zip directory)"};
}

bool ZipArchive::has(const std::string& name) const { return entries_.count(lowerName(name)) != 0; }

std::vector<std::string> ZipArchive::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, pos] : entries_) out.push_back(name);
  return out;
}

void ZipArchive::locate(const std::string& name) const {
  auto it = entries_.find(lowerName(name));
  if (it == entries_.end()) throw PackageError{"the part " + name + " is missing"};
  unz64_file_pos pos{it->second.dirOffset, it->second.fileNumber};
  if (unzGoToFilePos64(static_cast<unzFile>(unz_), &pos) != UNZ_OK) throw PackageError{zipError(name, UNZ_ERRNO)};
}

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

ZipArchive::Entry::Entry(const ZipArchive& zip, const std::string& name) : zip_(zip), name_(name) {
  zip_.locate(name);
  auto* uf = static_cast<unzFile>(zip_.unz_);
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    throw PackageError{zipError(name, UNZ_ERRNO)};
  std::vector<unsigned char> extra(info.size_file_extra);
  if (!extra.empty() && unzGetCurrentFileInfo64(uf, &info, nullptr, 0, extra.data(),
                                                static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK)
    throw PackageError{zipError(name, UNZ_ERRNO)};
  zipformat::Sizes sizes{info.uncompressed_size, info.compressed_size, 0};
  if (!zipformat::zip64Values(extra.data(), extra.size(), sizes, false))
    throw PackageError{zipError(name, UNZ_ERRNO)};
  if (info.flag & 1) throw PackageError{"the part " + name + " is encrypted"};
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
    throw PackageError{"the part " + name + " uses an unsupported compression"};
  int err = unzOpenCurrentFile(uf);
  if (err != UNZ_OK) throw PackageError{zipError(name, err)};
  declared_ = sizes.uncompressed;
  // Sizes that minizip kept as 0xFFFFFFFF (see zip64Values): it then never sees the entry's end,
  // so it checks no CRC and would read a stored entry on past its data. Here the reads stop at
  // the entry's size and the CRC is checked.
  bounded_ = sizes.uncompressed != info.uncompressed_size || sizes.compressed != info.compressed_size;
  expectedCrc_ = static_cast<std::uint32_t>(info.crc);
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  open_ = true;
}

ZipArchive::Entry::~Entry() {
  if (open_) unzCloseCurrentFile(static_cast<unzFile>(zip_.unz_));
}

std::size_t ZipArchive::Entry::read(void* buf, std::size_t cap) {
  if (!open_) return 0;
  // One byte past what is left tells an entry longer than its size, where minizip knows it.
  const std::uint64_t room = declared_ - got_ + (bounded_ ? 0 : 1);
  if (room == 0) return 0;
  unsigned chunk =
      static_cast<unsigned>(std::min<std::uint64_t>(std::min<std::uint64_t>(cap, room), 1u << 30));
  int n = unzReadCurrentFile(static_cast<unzFile>(zip_.unz_), buf, chunk);
  if (n < 0) throw PackageError{zipError(name_, n)};
  got_ += static_cast<std::uint64_t>(n);
  if (got_ > declared_) throw PackageError{zipError(name_, UNZ_ERRNO)};
  if (bounded_ && n > 0)
    crc_ = static_cast<std::uint32_t>(crc32(crc_, static_cast<const Bytef*>(buf), static_cast<uInt>(n)));
  return static_cast<std::size_t>(n);
}

void ZipArchive::Entry::close() {
  if (!open_) return;
  open_ = false;
  int err = unzCloseCurrentFile(static_cast<unzFile>(zip_.unz_));
  if (err != UNZ_OK) throw PackageError{zipError(name_, err)};
  // minizip checks the CRC only when the whole entry came out; a short one is damaged too.
  if (got_ != declared_) throw PackageError{zipError(name_, UNZ_ERRNO)};
  if (bounded_ && crc_ != expectedCrc_) throw PackageError{zipError(name_, UNZ_CRCERROR)};
}

}  // namespace xlsx
