#include "extras64/zip_archive.h"

#include <ioapi.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include <wcrt.h>

#include "common/base/buffers.h"
#include "common/base/files.h"
#include "extras64/utf8_text.h"

namespace {

// The archive's file is opened by its UTF-8 Windows path through the wide run-time, as the zip
// library does on Windows; the other file functions are stdio's.
voidpf ZCALLBACK openByWindowsPath(voidpf, const void* name, int mode) {
  const char* how = nullptr;
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ) how = "rb";
  else if (mode & ZLIB_FILEFUNC_MODE_EXISTING) how = "r+b";
  else if (mode & ZLIB_FILEFUNC_MODE_CREATE) how = "wb";
  if (!how || !name) return nullptr;
  const std::u16string wide = utf16Of(static_cast<const char*>(name));
  const std::u16string wideMode(how, how + std::strlen(how));
  return _wfopen(wide.c_str(), wideMode.c_str());
}

zlib_filefunc64_def fileFunctions() {
  zlib_filefunc64_def f;
  fill_fopen64_filefunc(&f);
  f.zopen64_file = openByWindowsPath;
  return f;
}

unzFile reader(void* h) { return static_cast<unzFile>(h); }
zipFile writer(void* h) { return static_cast<zipFile>(h); }

std::uint64_t le64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The zip library of this build tests the entry's 32-bit sizes against an unsigned long of -1,
// which is 64 bits wide here: it never takes the sizes from the zip64 extra field and answers
// 0xFFFFFFFF for them. The uncompressed size is read here from that field, where it comes first
// when its 32-bit field is 0xFFFFFFFF.
void zip64Size(unzFile z, unz_file_info64& info) {
  if (info.uncompressed_size != 0xFFFFFFFFu || info.size_file_extra < 4) return;
  std::vector<unsigned char> extra(info.size_file_extra);
  unz_file_info64 again;
  if (unzGetCurrentFileInfo64(z, &again, nullptr, 0, extra.data(), static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK) return;
  for (std::size_t at = 0; at + 4 <= extra.size();) {
    const unsigned id = extra[at] | extra[at + 1] << 8, size = extra[at + 2] | extra[at + 3] << 8;
    const std::size_t end = at + 4 + size;
    if (end > extra.size()) return;
    if (id == 1) {
      if (size >= 8) info.uncompressed_size = le64(&extra[at + 4]);
      return;
    }
    at = end;
  }
}

// The traditional zip encryption: a stream cipher keyed by the password whose three keys follow
// every plain byte. The zip library of this build is made without it.
class ZipCipher {
 public:
  explicit ZipCipher(const char* password) {
    for (const char* p = password ? password : ""; *p; ++p) update(static_cast<std::uint8_t>(*p));
  }
  std::uint8_t decode(std::uint8_t c) {
    c = static_cast<std::uint8_t>(c ^ mask());
    update(c);
    return c;
  }
  std::uint8_t encode(std::uint8_t c) {
    const std::uint8_t t = mask();
    update(c);
    return static_cast<std::uint8_t>(c ^ t);
  }
  void decode(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[i] = decode(p[i]);
  }

 private:
  static std::uint32_t crc(std::uint32_t c, std::uint8_t b) { return get_crc_table()[(c ^ b) & 0xFF] ^ (c >> 8); }
  void update(std::uint8_t c) {
    keys_[0] = crc(keys_[0], c);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = crc(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
  }
  std::uint8_t mask() const {
    const std::uint32_t t = (keys_[2] & 0xFFFF) | 2;
    return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
  }
  std::uint32_t keys_[3] = {305419896u, 591751049u, 878082192u};
};

// An encryption header is 12 bytes; its last byte repeats the top byte of the entry's checksum.
constexpr int kCryptHeader = 12;

}  // namespace

// The open data of an encrypted entry: read raw from the library, decrypted and inflated here.
struct ZipArchive::Decoder {
  explicit Decoder(const char* password) : cipher(password) {}
  ~Decoder() {
    if (inflating) inflateEnd(&z);
  }
  ZipCipher cipher;
  z_stream z = {};
  bool inflating = false;
  bool ended = false;
  std::vector<std::uint8_t> in;
};

// --- reading ---

ZipArchive::ZipArchive(const std::u16string& path, const char* password) : password_(strDup(password)), path_(path) {
  const std::string utf8 = utf8Of(path);
  if (utf8.empty()) return;
  zlib_filefunc64_def f = fileFunctions();
  handle_ = unzOpen2_64(utf8.c_str(), &f);
  unz_global_info64 info;
  if (handle_ && unzGetGlobalInfo64(reader(handle_), &info) == UNZ_OK) entries_ = static_cast<std::uint32_t>(info.number_entry);
}

ZipArchive::~ZipArchive() {
  closeEntry();
  std::free(password_);
  if (handle_) unzClose(reader(handle_));
}

void ZipArchive::closeEntry() {
  if (!entryOpen_) return;
  unzCloseCurrentFile(reader(handle_));
  entryOpen_ = false;
  delete decoder_;
  decoder_ = nullptr;
}

bool ZipArchive::loadDetails() {
  unz_file_info64 info;
  char name[sizeof name_];
  if (unzGetCurrentFileInfo64(reader(handle_), &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  zip64Size(reader(handle_), info);
  std::memcpy(name_, name, sizeof name_);
  size_ = info.uncompressed_size;
  crc_ = static_cast<std::uint32_t>(info.crc);
  encrypted_ = (info.flag & 1) != 0;
  flags_ = static_cast<std::uint16_t>(info.flag);
  details_.second = static_cast<std::int32_t>(info.tmu_date.tm_sec);
  details_.minute = static_cast<std::int32_t>(info.tmu_date.tm_min);
  details_.hour = static_cast<std::int32_t>(info.tmu_date.tm_hour);
  details_.day = static_cast<std::int32_t>(info.tmu_date.tm_mday);
  details_.month = static_cast<std::int32_t>(info.tmu_date.tm_mon);
  details_.year = static_cast<std::int32_t>(info.tmu_date.tm_year);  // already the full year
  details_.dosDate = info.dosDate;
  details_.internalAttributes = info.internal_fa;
  details_.externalAttributes = info.external_fa;
  return true;
}

bool ZipArchive::locate_file(const char* name) {
  closeEntry();
  if (!handle_ || entries_ == 0 || !name) return false;
  if (unzLocateFile(reader(handle_), name, 2) != UNZ_OK) return false;  // 2: without case
  return loadDetails();
}

bool ZipArchive::first_file() {
  closeEntry();
  if (!handle_ || entries_ == 0) return false;
  return unzGoToFirstFile(reader(handle_)) == UNZ_OK && loadDetails();
}

bool ZipArchive::next_file() {
  closeEntry();
  if (!handle_ || entries_ == 0) return false;
  return unzGoToNextFile(reader(handle_)) == UNZ_OK && loadDetails();
}

bool ZipArchive::file_info() { return handle_ && entries_ != 0 && loadDetails(); }

bool ZipArchive::open_file() { return open_file(password_); }

bool ZipArchive::open_file(const char* password) {
  closeEntry();
  if (!handle_ || entries_ == 0) return false;
  if (!encrypted_) {
    // A plain entry is read with or without a password.
    entryOpen_ = unzOpenCurrentFile(reader(handle_)) == UNZ_OK;
    return entryOpen_;
  }
  int method = 0, level = 0;
  if (!password || unzOpenCurrentFile2(reader(handle_), &method, &level, 1) != UNZ_OK) return false;
  entryOpen_ = true;
  auto* d = new Decoder(password);
  decoder_ = d;
  std::uint8_t header[kCryptHeader];
  // The check byte is the checksum's top byte, or the time's with a trailing data descriptor.
  const std::uint8_t check = static_cast<std::uint8_t>(flags_ & 8 ? details_.dosDate >> 8 : crc_ >> 24);
  bool ok = unzReadCurrentFile(reader(handle_), header, kCryptHeader) == kCryptHeader;
  if (ok) {
    d->cipher.decode(header, kCryptHeader);
    ok = header[kCryptHeader - 1] == check && (method == 0 || method == Z_DEFLATED);
  }
  if (ok && method == Z_DEFLATED) {
    d->in.resize(kExtractPiece);
    ok = inflateInit2(&d->z, -MAX_WBITS) == Z_OK;
    d->inflating = ok;
  }
  if (!ok) closeEntry();
  return ok;
}

int ZipArchive::readEntry(void* buffer, unsigned count) {
  if (!decoder_) return unzReadCurrentFile(reader(handle_), buffer, count);
  Decoder& d = *decoder_;
  if (!d.inflating) {
    const int n = unzReadCurrentFile(reader(handle_), buffer, count);
    if (n > 0) d.cipher.decode(static_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(n));
    return n;
  }
  d.z.next_out = static_cast<Bytef*>(buffer);
  d.z.avail_out = count;
  while (d.z.avail_out > 0 && !d.ended) {
    if (d.z.avail_in == 0) {
      const int n = unzReadCurrentFile(reader(handle_), d.in.data(), static_cast<unsigned>(d.in.size()));
      if (n < 0) return n;
      if (n == 0) break;  // cut short: the size and checksum tests find it
      d.cipher.decode(d.in.data(), static_cast<std::size_t>(n));
      d.z.next_in = d.in.data();
      d.z.avail_in = static_cast<uInt>(n);
    }
    const int rc = inflate(&d.z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) d.ended = true;
    else if (rc != Z_OK && rc != Z_BUF_ERROR) return UNZ_BADZIPFILE;
  }
  return static_cast<int>(count - d.z.avail_out);
}

std::uint64_t ZipArchive::read_file(void* buffer, std::uint64_t count) {
  if (!entryOpen_ && !open_file()) return 0;
  if (!buffer || count == 0) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint64_t total = 0;
  while (total < count) {
    const std::uint64_t left = count - total;
    const unsigned piece = static_cast<unsigned>(left < kReadPiece ? left : kReadPiece);
    const int n = readEntry(out + total, piece);
    if (n < 0) return 0;
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
  }
  return total;
}

bool ZipArchive::wholeEntry(std::uint64_t bytes, std::uint32_t crc) {
  // The library tests the checksum only where it knows the size; both are tested here.
  const bool closed = unzCloseCurrentFile(reader(handle_)) == UNZ_OK;
  entryOpen_ = false;
  delete decoder_;
  decoder_ = nullptr;
  return closed && bytes == size_ && crc == crc_;
}

bool ZipArchive::extract_file(const std::u16string& path) {
  if (!open_file()) return false;
  // Into a fresh name beside the target, moved over it only when the whole entry was read.
  Mx_Replacement replacement(path.c_str());
  FILE* f = replacement.ready() ? _wfopen(replacement.path(), u"wb") : nullptr;
  if (!f) {
    closeEntry();
    return false;
  }
  std::vector<std::uint8_t> piece(kExtractPiece);
  bool ok = true;
  std::uint64_t bytes = 0;
  uLong crc = crc32(0, nullptr, 0);
  for (;;) {
    const int n = readEntry(piece.data(), kExtractPiece);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (std::fwrite(piece.data(), 1, static_cast<std::size_t>(n), f) != static_cast<std::size_t>(n)) {
      ok = false;
      break;
    }
    bytes += static_cast<std::uint64_t>(n);
    crc = crc32(crc, piece.data(), static_cast<uInt>(n));
  }
  ok = wholeEntry(bytes, static_cast<std::uint32_t>(crc)) && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok && replacement.commit();
}

bool ZipArchive::read_text(const char* name, std::u16string& text) {
  if (!locate_file(name)) return false;
  // The size comes from the archive: the text grows with the bytes actually read, so that a
  // damaged size cannot ask for more memory than the entry holds.
  constexpr std::size_t kStep = 1u << 20;
  const std::size_t wanted = static_cast<std::size_t>(size_ / 2);
  text.clear();
  uLong crc = crc32(0, nullptr, 0);
  while (text.size() < wanted) {
    const std::size_t at = text.size();
    const std::size_t n = wanted - at < kStep ? wanted - at : kStep;
    text.resize(at + n);
    const std::uint64_t got = read_file(text.data() + at, n * 2);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(text.data() + at), static_cast<uInt>(got));
    if (got != n * 2) {
      text.resize(at + static_cast<std::size_t>(got / 2));
      return false;
    }
  }
  if (!entryOpen_ && !open_file()) return false;
  // An odd last byte is read for the checksum and dropped.
  unsigned char last;
  std::uint64_t bytes = 2 * static_cast<std::uint64_t>(wanted);
  if (size_ % 2 && readEntry(&last, 1) == 1) crc = crc32(crc, &last, 1), ++bytes;
  return wholeEntry(bytes, static_cast<std::uint32_t>(crc));
}

// --- writing ---

namespace {
constexpr std::size_t kStreamPiece = 64 * 1024;
}

// An entry to be encrypted: held until it is closed, when its checksum is known.
struct ZipArchiveWriter::HeldEntry {
  std::string name;
  zip_fileinfo info;
  bool hasInfo;
  std::string password;
  std::vector<std::uint8_t> bytes;
};

ZipArchiveWriter::ZipArchiveWriter(const std::u16string& path, bool create, const char* password)
    : password_(strDup(password)) {
  // A new archive is written beside the old file and moved over it when it is closed whole.
  if (create) replacement_ = new Mx_Replacement(path.c_str());
  const std::string utf8 = create ? (replacement_->ready() ? utf8Of(replacement_->path()) : std::string()) : utf8Of(path);
  zlib_filefunc64_def f = fileFunctions();
  if (!utf8.empty())
    handle_ = zipOpen2_64(utf8.c_str(), create ? APPEND_STATUS_CREATE : APPEND_STATUS_ADDINZIP, nullptr, &f);
  if (!handle_) {
    std::free(password_);
    delete replacement_;
    throw std::runtime_error("zipOpen");
  }
}

ZipArchiveWriter::~ZipArchiveWriter() {
  if (!finishHeld()) failed_ = true;
  std::free(password_);
  const bool closed = zipClose(writer(handle_), nullptr) == ZIP_OK;
  if (replacement_) {
    if (closed && !failed_) replacement_->commit();
    delete replacement_;
  }
}

void ZipArchiveWriter::fail(const char* step) {
  failed_ = true;
  throw std::runtime_error(step);
}

void ZipArchiveWriter::begin_write_file(const char* name, const ZipEntryDetails* details) {
  begin_write_file(name, password_, details);
}

bool ZipArchiveWriter::openEntry(const char* name, const void* info, bool raw, int flags) {
  // Made by NTFS, format 4.5; names in UTF-8; deflate level 3. The zip64 extra is always
  // written so that entries of 4 GiB and more can be closed.
  return zipOpenNewFileInZip4_64(writer(handle_), name, static_cast<const zip_fileinfo*>(info), nullptr, 0, nullptr, 0,
                                 nullptr, Z_DEFLATED, 3, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                 nullptr, 0, 0x0A2D, flags, 1) == ZIP_OK;
}

void ZipArchiveWriter::begin_write_file(const char* name, const char* password, const ZipEntryDetails* details) {
  if (!finishHeld()) fail("write_file");
  zip_fileinfo info = {};
  if (details) {
    info.tmz_date.tm_sec = static_cast<uInt>(details->second);
    info.tmz_date.tm_min = static_cast<uInt>(details->minute);
    info.tmz_date.tm_hour = static_cast<uInt>(details->hour);
    info.tmz_date.tm_mday = static_cast<uInt>(details->day);
    info.tmz_date.tm_mon = static_cast<uInt>(details->month);
    info.tmz_date.tm_year = static_cast<uInt>(details->year);
    info.internal_fa = static_cast<uLong>(details->internalAttributes);
    info.external_fa = static_cast<uLong>(details->externalAttributes);
  }
  if (password) {
    held_ = new HeldEntry{name ? name : "-", info, details != nullptr, password, {}};
    return;
  }
  if (!openEntry(name ? name : "-", details ? &info : nullptr, false, 0x0800)) fail("begin_write_file");
}

bool ZipArchiveWriter::finishHeld() {
  if (!held_) return true;
  std::unique_ptr<HeldEntry> entry(held_);
  held_ = nullptr;
  const std::vector<std::uint8_t>& plain = entry->bytes;
  // Deflated here and written raw behind the encryption header (flag bit 0: encrypted).
  uLong crc = crc32(0, nullptr, 0);
  for (std::size_t at = 0; at < plain.size(); at += kWritePiece)
    crc = crc32(crc, plain.data() + at, static_cast<uInt>(std::min<std::size_t>(kWritePiece, plain.size() - at)));
  std::vector<std::uint8_t> out(kCryptHeader);
  std::random_device random;
  for (int i = 0; i < kCryptHeader - 2; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
  out[kCryptHeader - 2] = static_cast<std::uint8_t>(crc >> 16);
  out[kCryptHeader - 1] = static_cast<std::uint8_t>(crc >> 24);
  z_stream z = {};
  if (deflateInit2(&z, 3, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  std::size_t at = 0;
  int rc = Z_OK;
  std::vector<std::uint8_t> chunk(kStreamPiece);
  while (rc == Z_OK) {
    const std::size_t n = std::min<std::size_t>(kStreamPiece, plain.size() - at);
    z.next_in = const_cast<Bytef*>(plain.data() + at);
    z.avail_in = static_cast<uInt>(n);
    at += n;
    const int flush = at == plain.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      rc = deflate(&z, flush);
      out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0 && rc == Z_OK);
  }
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return false;
  ZipCipher cipher(entry->password.c_str());
  for (auto& b : out) b = cipher.encode(b);
  if (!openEntry(entry->name.c_str(), entry->hasInfo ? &entry->info : nullptr, true, 0x0801)) return false;
  for (std::size_t k = 0; k < out.size(); k += kWritePiece)
    if (!writePiece(out.data() + k, static_cast<std::uint32_t>(std::min<std::size_t>(kWritePiece, out.size() - k)))) return false;
  return zipCloseFileInZipRaw64(writer(handle_), plain.size(), crc) == ZIP_OK;
}

bool ZipArchiveWriter::writePiece(const void* data, std::uint32_t count) {
  return zipWriteInFileInZip(writer(handle_), data, count) == ZIP_OK;
}

void ZipArchiveWriter::write_file(const void* data, std::uint64_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (held_) {
    if (count) held_->bytes.insert(held_->bytes.end(), p, p + count);
    return;
  }
  while (count > 0) {
    const std::uint32_t piece = static_cast<std::uint32_t>(count < kWritePiece ? count : kWritePiece);
    if (!writePiece(p, piece)) fail("write_file");
    p += piece;
    count -= piece;
  }
}

void ZipArchiveWriter::write_text(const char* name, const std::u16string& text, bool mark) {
  begin_write_file(name, password_, nullptr);
  std::vector<std::uint8_t> bytes;
  bytes.reserve((text.size() + 1) * 2);
  auto put = [&](char16_t c) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  };
  if (mark) put(u'\xFEFF');
  for (char16_t c : text) put(c);
  write_file(bytes.data(), bytes.size());
}

bool ZipArchiveWriter::copy_file(ZipArchive& source, const char* name) {
  if (!source.locate_file(name)) return false;
  const std::uint64_t size = source.entrySize();
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[ZipArchive::kReadPiece]);
  begin_write_file(name, password_, nullptr);
  std::uint64_t copied = 0;
  for (;;) {
    const std::uint64_t n = source.read_file(buffer.get(), ZipArchive::kReadPiece);
    write_file(buffer.get(), n);
    copied += n;
    if (n != ZipArchive::kReadPiece) break;
  }
  return copied == size;
}

// --- streams ---

namespace {

constexpr std::size_t kStreamChunk = 16 * 1024;
constexpr std::size_t kHandleChunk = 128 * 1024;

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads answer the bytes read or -1; writes answer whether all bytes went out.
template <class Read, class Write>
int inflateStream(std::size_t chunk, Read read, Write write) {
  z_stream z = {};
  int rc = inflateInit_(&z, "1.2.11", static_cast<int>(sizeof(z_stream)));
  if (rc != Z_OK) return rc;
  std::vector<Bytef> in(chunk), out(chunk);
  rc = Z_OK;
  do {
    const long n = read(in.data(), chunk);
    if (n < 0) {
      inflateEnd(&z);
      return -1;
    }
    if (n == 0) break;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(chunk);
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
        inflateEnd(&z);
        return Z_DATA_ERROR;
      }
      const std::size_t have = chunk - z.avail_out;
      if (!write(out.data(), have)) {
        inflateEnd(&z);
        return -1;
      }
    } while (z.avail_out == 0);
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? Z_OK : Z_DATA_ERROR;
}

}  // namespace

namespace {
// The destination of a stream routine: a temporary file beside it, moved over it by finish.
struct StreamTarget {
  explicit StreamTarget(const std::u16string& path)
      : replacement(path.c_str()), file(replacement.ready() ? _wfopen(replacement.path(), u"wb") : nullptr) {}
  // The routine's result, or -1 when a successful result cannot be put in place.
  int finish(int rc) {
    const bool closed = std::fclose(file.release()) == 0;
    return rc == Z_OK && !(closed && replacement.commit()) ? -1 : rc;
  }
  Mx_Replacement replacement;
  File file;
};
}  // namespace

int inflateFile(const std::u16string& source, const std::u16string& destination) {
  File in(_wfopen(source.c_str(), u"rb"));
  if (!in) return -1;
  StreamTarget out(destination);
  if (!out.file) return -1;
  return out.finish(inflateStream(
      kStreamChunk,
      [&](Bytef* p, std::size_t n) -> long {
        const std::size_t got = std::fread(p, 1, n, in.get());
        return std::ferror(in.get()) ? -1 : static_cast<long>(got);
      },
      [&](const Bytef* p, std::size_t n) {
        return std::fwrite(p, 1, n, out.file.get()) == n && !std::ferror(out.file.get());
      }));
}

int deflateFile(const std::u16string& source, const std::u16string& destination, int level) {
  File in(_wfopen(source.c_str(), u"rb"));
  if (!in) return -1;
  StreamTarget target(destination);
  if (!target.file) return -1;
  FILE* out = target.file.get();
  z_stream z = {};
  int rc = deflateInit(&z, level);
  if (rc != Z_OK) return rc;
  std::vector<Bytef> inBuf(kStreamChunk), outBuf(kStreamChunk);
  int flush = Z_NO_FLUSH;
  do {
    const std::size_t n = std::fread(inBuf.data(), 1, kStreamChunk, in.get());
    if (std::ferror(in.get())) {
      deflateEnd(&z);
      return -1;
    }
    flush = std::feof(in.get()) ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = inBuf.data();
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = outBuf.data();
      z.avail_out = static_cast<uInt>(kStreamChunk);
      deflate(&z, flush);
      const std::size_t have = kStreamChunk - z.avail_out;
      if (std::fwrite(outBuf.data(), 1, have, out) != have || std::ferror(out)) {
        deflateEnd(&z);
        return -1;
      }
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  return target.finish(Z_OK);
}

int inflateHandles(int destination, int source) {
  return inflateStream(
      kHandleChunk,
      [&](Bytef* p, std::size_t n) -> long { return mxfRead(source, p, static_cast<int>(n)); },
      [&](const Bytef* p, std::size_t n) {
        return n == 0 || mxfWrite(destination, p, static_cast<int>(n)) == static_cast<int>(n);
      });
}
