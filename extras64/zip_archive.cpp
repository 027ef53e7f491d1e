#include "extras64/zip_archive.h"

#include <ioapi.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include <wcrt.h>

#include "common/base/buffers.h"
#include "common/base/files.h"
#include "extras64/utf8_text.h"
#include "platform/xlsx/zip_reader.h"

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

zipFile writer(void* h) { return static_cast<zipFile>(h); }

using zipformat::Directory;
using zipformat::extraField;
using zipformat::findDirectory;
using zipformat::kCommentLengthAt;
using zipformat::kEndRecord;
using zipformat::kEndSize;
using zipformat::kLocatorSize;
using zipformat::kMax32;
using zipformat::kZip64End;
using zipformat::kZip64EndSize;
using zipformat::kZip64Locator;
using zipformat::le16;
using zipformat::le32;
using zipformat::le64;
using zipformat::Sizes;
using zipformat::zip64Values;

constexpr std::uint32_t kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50;
constexpr std::size_t kLocalSize = 30, kCentralSize = 46;
constexpr std::uint16_t kEncrypted = 1, kStrongEncryption = 1 << 6, kDescriptor = 1 << 3, kUtf8Name = 1 << 11;
constexpr std::uint16_t kAesMethod = 99;
constexpr unsigned char kVersionZip64 = 45, kVersionAes = 51;

// Code page 437, the encoding of names stored without the UTF-8 flag.
std::string fromCodePage437(const std::string& s) {
  std::u16string wide(s.size(), u'\0');
  const int n = s.empty() ? 0 : MultiByteToWideChar(437, 0, s.data(), static_cast<int>(s.size()), wide.data(), static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return utf8Of(wide);
}

bool validUtf8(const std::string& s) {
  return s.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}

constexpr unsigned kUnixHost = 3;

// The entry's name as UTF-8: as stored with the UTF-8 flag; else the Unicode path extra field
// when it belongs to the stored name; else as stored when a Unix host wrote valid UTF-8 (as zip
// does there without the flag); else the stored name read as code page 437.
std::string decodedName(const std::string& stored, std::uint16_t flags, unsigned madeBy, const unsigned char* extra, std::size_t extraSize) {
  if (flags & kUtf8Name) return stored;
  std::size_t n = 0;
  const unsigned char* p = extraField(extra, extraSize, 0x7075, n);
  if (p && n > 5 && p[0] == 1 &&
      le32(p + 1) == crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())))
    return std::string(reinterpret_cast<const char*>(p + 5), n - 5);
  // ASCII reads the same in code page 437.
  const bool ascii = std::all_of(stored.begin(), stored.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || (madeBy >> 8 == kUnixHost && validUtf8(stored))) return stored;
  return fromCodePage437(stored);
}

// A name folded as the case-insensitive search compares it.
std::string foldedName(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The traditional zip encryption: a stream cipher keyed by the password whose three keys follow
// every plain byte. The zip library of this build is made without it; it is only read.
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

// WinZip AES: the keys and a two-byte password check derived from the password and a salt with
// PBKDF2-HMAC-SHA1 (1000 rounds); AES in counter mode, the counter a little-endian number from
// 1; an HMAC-SHA1 of the encrypted data, its first 10 bytes, after the data.
class WinZipAes {
 public:
  static constexpr int kStrength = 3;  // AES-256
  static constexpr std::size_t kCheck = 2, kCode = 10;
  static std::size_t saltSize(int strength) { return 4 + 4 * static_cast<std::size_t>(strength); }
  static std::size_t keySize(int strength) { return 8 + 8 * static_cast<std::size_t>(strength); }

  WinZipAes() = default;
  WinZipAes(const WinZipAes&) = delete;
  WinZipAes& operator=(const WinZipAes&) = delete;
  ~WinZipAes() {
    EVP_CIPHER_CTX_free(cipher_);
    EVP_MAC_CTX_free(mac_);
    OPENSSL_cleanse(stream_, sizeof stream_);
  }

  // Strength 1, 2 or 3 (AES-128, -192, -256); false when the library fails.
  bool start(const char* password, int strength, const std::uint8_t* salt, std::uint8_t check[kCheck]) {
    const EVP_CIPHER* aes = strength == 1 ? EVP_aes_128_ecb() : strength == 2 ? EVP_aes_192_ecb() : strength == 3 ? EVP_aes_256_ecb() : nullptr;
    if (!aes) return false;
    const std::size_t key = keySize(strength);
    std::uint8_t derived[2 * 32 + kCheck];
    bool ok = PKCS5_PBKDF2_HMAC(password, static_cast<int>(std::strlen(password)), salt, static_cast<int>(saltSize(strength)), 1000,
                                EVP_sha1(), static_cast<int>(2 * key + kCheck), derived) == 1;
    cipher_ = EVP_CIPHER_CTX_new();
    ok = ok && cipher_ && EVP_EncryptInit_ex(cipher_, aes, nullptr, derived, nullptr) == 1 && EVP_CIPHER_CTX_set_padding(cipher_, 0) == 1;
    EVP_MAC* hmac = ok ? EVP_MAC_fetch(nullptr, "HMAC", nullptr) : nullptr;
    mac_ = hmac ? EVP_MAC_CTX_new(hmac) : nullptr;
    EVP_MAC_free(hmac);
    char sha1[] = "SHA1";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha1, 0), OSSL_PARAM_construct_end()};
    ok = ok && mac_ && EVP_MAC_init(mac_, derived + key, key, params) == 1;
    std::memcpy(check, derived + 2 * key, kCheck);
    OPENSSL_cleanse(derived, sizeof derived);
    return ok;
  }
  bool encrypt(std::uint8_t* p, std::size_t n) { return crypt(p, n) && EVP_MAC_update(mac_, p, n) == 1; }
  bool decrypt(std::uint8_t* p, std::size_t n) { return EVP_MAC_update(mac_, p, n) == 1 && crypt(p, n); }
  // Authenticates encrypted data without decrypting it.
  bool authenticate(const std::uint8_t* p, std::size_t n) { return EVP_MAC_update(mac_, p, n) == 1; }
  // Whether the code stored after the data is that of the data so far.
  bool matches(const std::uint8_t stored[kCode]) {
    std::uint8_t computed[kCode];
    return code(computed) && CRYPTO_memcmp(stored, computed, kCode) == 0;
  }
  // The authentication code of the data so far.
  bool code(std::uint8_t out[kCode]) {
    std::uint8_t full[EVP_MAX_MD_SIZE];
    std::size_t n = 0;
    if (EVP_MAC_final(mac_, full, &n, sizeof full) != 1 || n < kCode) return false;
    std::memcpy(out, full, kCode);
    return true;
  }

 private:
  // XORs the key stream: the counter blocks encrypted, many at a time.
  bool crypt(std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (used_ == sizeof stream_) {
        std::uint8_t blocks[sizeof stream_];
        for (std::size_t b = 0; b < sizeof stream_; b += 16) {
          for (std::size_t k = 0; k < 16 && ++counter_[k] == 0; ++k) {
          }
          std::memcpy(blocks + b, counter_, 16);
        }
        int out = 0;
        if (EVP_EncryptUpdate(cipher_, stream_, &out, blocks, static_cast<int>(sizeof blocks)) != 1 || out != static_cast<int>(sizeof blocks))
          return false;
        used_ = 0;
      }
      p[i] ^= stream_[used_++];
    }
    return true;
  }

  EVP_CIPHER_CTX* cipher_ = nullptr;
  EVP_MAC_CTX* mac_ = nullptr;
  std::uint8_t counter_[16] = {};
  std::uint8_t stream_[16 * 256] = {};
  std::size_t used_ = sizeof stream_;
};

// The AES extra field: version (1 for AE-1, which keeps the checksum, 2 without it), "AE", the
// strength and the method of the data inside.
struct AesField {
  int version = 0, strength = 0;
  std::uint16_t method = 0;
};
bool aesField(const unsigned char* extra, std::size_t extraSize, AesField& a) {
  std::size_t n = 0;
  const unsigned char* p = extraField(extra, extraSize, 0x9901, n);
  if (!p || n < 7 || p[2] != 'A' || p[3] != 'E') return false;
  a.version = le16(p);
  a.strength = p[4];
  a.method = le16(p + 5);
  return (a.version == 1 || a.version == 2) && a.strength >= 1 && a.strength <= 3;
}

constexpr std::size_t kInputPiece = 64 * 1024;

// The zip library's view of an archive, in the place of the file: its bytes from start on (the
// data before the archive left out), ending at length (or at the file's end), with the two
// bytes at zeroAt read as zeros (the end record's comment length: the comment is left out). So
// the library finds the directory where this file's own search found it: behind data before
// the archive, and before a comment longer than its own search reaches. Reads go through a
// buffer of its own, as the library seeks before nearly every read of the directory. At the
// close, where the file stood goes into end, when given.
constexpr std::uint64_t kNoPlace = ~std::uint64_t{0};
struct ArchiveView {
  std::uint64_t start = 0, length = kNoPlace, zeroAt = kNoPlace;
  std::uint64_t* end = nullptr;
};
struct ViewStream {
  voidpf file = nullptr;
  ArchiveView view;
  std::uint64_t at = 0;  // in the view
  std::vector<unsigned char> buffer;
  std::uint64_t bufferAt = 0;  // the buffer's place in the view; it holds buffer.size() bytes
  // Where a write would go without a seek, in the view; kNoPlace after a read (a write must
  // follow a seek then) and when not known. The zip library writes headers a field at a time.
  std::uint64_t writeAt = kNoPlace;
};
constexpr std::size_t kViewBuffer = 64 * 1024;
const zlib_filefunc64_def& plainFile() {
  static const zlib_filefunc64_def f = fileFunctions();
  return f;
}
voidpf ZCALLBACK openView(voidpf opaque, const void* name, int mode) {
  voidpf file = plainFile().zopen64_file(nullptr, name, mode);
  if (!file) return nullptr;
  auto* s = new ViewStream;
  s->file = file;
  s->view = *static_cast<const ArchiveView*>(opaque);
  return s;
}
uLong ZCALLBACK readView(voidpf, voidpf stream, void* buf, uLong size) {
  auto& s = *static_cast<ViewStream*>(stream);
  auto* out = static_cast<unsigned char*>(buf);
  if (s.at >= s.bufferAt && s.at - s.bufferAt + size <= s.buffer.size()) {  // the usual few bytes
    std::memcpy(out, s.buffer.data() + (s.at - s.bufferAt), size);
    s.at += size;
    return size;
  }
  uLong done = 0;
  while (done < size && s.at < s.view.length) {
    if (s.at < s.bufferAt || s.at >= s.bufferAt + s.buffer.size()) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kViewBuffer, s.view.length - s.at));
      s.buffer.resize(n);
      const zlib_filefunc64_def& f = plainFile();
      s.writeAt = kNoPlace;
      const uLong got = f.zseek64_file(nullptr, s.file, s.view.start + s.at, ZLIB_FILEFUNC_SEEK_SET) == 0
                            ? f.zread_file(nullptr, s.file, s.buffer.data(), static_cast<uLong>(n))
                            : 0;
      s.buffer.resize(got);
      s.bufferAt = s.at;
      if (got == 0) break;
      for (std::uint64_t z = s.view.zeroAt; s.view.zeroAt != kNoPlace && z < s.view.zeroAt + 2; ++z)
        if (z >= s.bufferAt && z < s.bufferAt + got) s.buffer[static_cast<std::size_t>(z - s.bufferAt)] = 0;
    }
    const auto from = static_cast<std::size_t>(s.at - s.bufferAt);
    const auto n = static_cast<uLong>(std::min<std::uint64_t>(size - done, s.buffer.size() - from));
    std::memcpy(out + done, s.buffer.data() + from, n);
    done += n;
    s.at += n;
  }
  return done;
}
uLong ZCALLBACK writeView(voidpf, voidpf stream, const void* buf, uLong size) {
  auto& s = *static_cast<ViewStream*>(stream);
  s.buffer.clear();
  const zlib_filefunc64_def& f = plainFile();
  if (s.writeAt != s.at &&
      f.zseek64_file(nullptr, s.file, s.view.start + s.at, ZLIB_FILEFUNC_SEEK_SET) != 0) {
    s.writeAt = kNoPlace;
    return 0;
  }
  const uLong n = f.zwrite_file(nullptr, s.file, buf, size);
  s.at += n;
  s.writeAt = n == size ? s.at : kNoPlace;
  return n;
}
ZPOS64_T ZCALLBACK tellView(voidpf, voidpf stream) { return static_cast<ViewStream*>(stream)->at; }
long ZCALLBACK seekView(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto& s = *static_cast<ViewStream*>(stream);
  std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                       : origin == ZLIB_FILEFUNC_SEEK_CUR ? s.at
                                                          : s.view.length;
  if (origin == ZLIB_FILEFUNC_SEEK_END && base == kNoPlace) {
    const zlib_filefunc64_def& f = plainFile();
    s.writeAt = kNoPlace;
    if (f.zseek64_file(nullptr, s.file, 0, ZLIB_FILEFUNC_SEEK_END) != 0) return -1;
    const std::uint64_t size = f.ztell64_file(nullptr, s.file);
    base = size > s.view.start ? size - s.view.start : 0;
  }
  s.at = base + offset;
  return 0;
}
int ZCALLBACK closeView(voidpf, voidpf stream) {
  auto* s = static_cast<ViewStream*>(stream);
  if (s->view.end) *s->view.end = s->view.start + s->at;
  const int rc = plainFile().zclose_file(nullptr, s->file);
  delete s;
  return rc;
}
int ZCALLBACK errorView(voidpf, voidpf stream) {
  return plainFile().zerror_file(nullptr, static_cast<ViewStream*>(stream)->file);
}
zlib_filefunc64_def viewFunctions(ArchiveView* view) {
  zlib_filefunc64_def f;
  f.zopen64_file = openView;
  f.zread_file = readView;
  f.zwrite_file = writeView;
  f.ztell64_file = tellView;
  f.zseek64_file = seekView;
  f.zclose_file = closeView;
  f.zerror_file = errorView;
  f.opaque = view;
  return f;
}

}  // namespace

// The archive's file read directly, and where the current entry lies in it.
struct ZipArchive::Raw {
  zlib_filefunc64_def f = fileFunctions();
  voidpf stream = nullptr;
  ~Raw() {
    if (stream) f.zclose_file(f.opaque, stream);
  }
  bool seek(std::uint64_t at) { return f.zseek64_file(f.opaque, stream, at, ZLIB_FILEFUNC_SEEK_SET) == 0; }
  bool next(void* p, std::size_t n) {
    return n == 0 || f.zread_file(f.opaque, stream, p, static_cast<uLong>(n)) == static_cast<uLong>(n);
  }
  bool read(std::uint64_t at, void* p, std::size_t n) { return seek(at) && next(p, n); }

  std::uint64_t size() {
    if (f.zseek64_file(f.opaque, stream, 0, ZLIB_FILEFUNC_SEEK_END) != 0) return 0;
    const long long n = static_cast<long long>(f.ztell64_file(f.opaque, stream));
    return n > 0 ? static_cast<std::uint64_t>(n) : 0;
  }

  // Bytes before the archive (a program that extracts it, say): every offset it gives is
  // counted from its start.
  std::uint64_t lead = 0;
  ArchiveView view;  // the zip library's
  std::vector<zipformat::Record> records;  // the directory's, as far as they are sound
  std::size_t current = 0;                 // the current entry's record
  // Each entry by its folded name, the first of equal names.
  std::unordered_map<std::string, std::size_t> index;
  std::uint64_t central = 0;  // the entry's directory record, lead included
  std::string storedName;
  std::string name;  // as UTF-8
  std::vector<unsigned char> extra;
  std::uint16_t method = 0;
  std::uint64_t compressed = 0;
};

// The open data of the current entry: read raw, decrypted and inflated here.
struct ZipArchive::Decoder {
  ~Decoder() {
    if (inflating) inflateEnd(&z);
  }
  std::unique_ptr<ZipCipher> cipher;
  std::unique_ptr<WinZipAes> aes;
  bool checksummed = true;  // false for AES version 2, which leaves the checksum 0
  bool authenticated = false;
  std::uint64_t left = 0;  // raw bytes not yet read
  bool drained = false;  // every raw byte given to zlib
  std::uint64_t produced = 0;  // bytes handed out, never more than the entry's size
  uLong crc = crc32(0, nullptr, 0);  // of the bytes handed out
  z_stream z = {};
  bool inflating = false;
  bool ended = false;
  bool failed = false;
  std::vector<std::uint8_t> in;
};

// --- reading ---

ZipArchive::ZipArchive(const std::u16string& path, const char* password) : password_(strDup(password)), path_(path) {
  const std::string utf8 = utf8Of(path);
  if (utf8.empty()) return;
  raw_ = new Raw;
  raw_->stream = raw_->f.zopen64_file(raw_->f.opaque, utf8.c_str(), ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
  // The directory and the lead found here, and the records read from it by the rule every
  // reader shares; an archive whose first record is not one is not opened.
  Directory d;
  const bool found =
      raw_->stream &&
      findDirectory([&](std::uint64_t at, void* p, std::size_t n) { return raw_->read(at, p, n); },
                    raw_->size(), d) &&
      d.end >= d.offset + d.size;
  if (found) {
    raw_->lead = d.lead();
    // A cut or damaged directory holds fewer than it claims: the entries before the first
    // record that is not sound are read.
    zipformat::readRecords([&](std::uint64_t at, void* p, std::size_t n) { return raw_->read(at, p, n); }, d,
                           raw_->records);
  }
  if (!found || (raw_->records.empty() && d.size > 0)) {
    delete raw_;
    raw_ = nullptr;
    return;
  }
  for (std::size_t i = 0; i < raw_->records.size(); ++i) {
    raw_->current = i;
    if (loadDetails()) raw_->index.emplace(foldedName(raw_->name), i);
  }
  entries_ = static_cast<std::uint32_t>(raw_->records.size());
}

ZipArchive::~ZipArchive() {
  closeEntry();
  std::free(password_);
  delete raw_;
}

void ZipArchive::closeEntry() {
  entryOpen_ = false;
  delete decoder_;
  decoder_ = nullptr;
}

bool ZipArchive::loadDetails() {
  Raw& r = *raw_;
  if (r.current >= r.records.size()) return false;
  const zipformat::Record& e = r.records[r.current];
  r.central = e.at;  // lead included
  r.name = decodedName(e.name, e.flag, e.madeBy, e.extra.data(), e.extra.size());
  r.storedName = e.name;
  r.extra = e.extra;
  r.method = e.method;
  r.compressed = e.sizes.compressed;
  std::memset(name_, 0, sizeof name_);
  std::memcpy(name_, r.name.data(), std::min(r.name.size(), sizeof name_));
  size_ = e.sizes.uncompressed;
  crc_ = e.crc;
  encrypted_ = (e.flag & kEncrypted) != 0;
  flags_ = e.flag;
  // The DOS time in the low 16 bits, the date in the high ones.
  const std::uint32_t time = e.dosTime & 0xFFFF, date = e.dosTime >> 16;
  details_.second = static_cast<std::int32_t>(2 * (time & 0x1F));
  details_.minute = static_cast<std::int32_t>((time >> 5) & 0x3F);
  details_.hour = static_cast<std::int32_t>(time >> 11);
  details_.day = static_cast<std::int32_t>(date & 0x1F);
  details_.month = static_cast<std::int32_t>(((date >> 5) & 0x0F)) - 1;
  details_.year = static_cast<std::int32_t>((date >> 9) + 1980);
  details_.dosDate = e.dosTime;
  details_.internalAttributes = e.internal;
  details_.externalAttributes = e.external;
  return true;
}

bool ZipArchive::locate_file(const char* name) {
  closeEntry();
  if (!raw_ || entries_ == 0 || !name) return false;
  // Names are compared as decoded, so that every name entryName gives finds its entry.
  const auto at = raw_->index.find(foldedName(name));
  if (at == raw_->index.end()) return false;
  raw_->current = at->second;
  if (!loadDetails()) return false;
  // An entry of size 0 gets no read that would find more data than that: it is read here once,
  // so that one whose size was damaged to 0 is not taken as empty.
  if (size_ == 0 && !encrypted_ && (!open_file() || !wholeEntry(0, static_cast<std::uint32_t>(crc32(0, nullptr, 0))))) {
    closeEntry();
    return false;
  }
  return true;
}

bool ZipArchive::first_file() {
  closeEntry();
  if (!raw_ || entries_ == 0) return false;
  raw_->current = 0;
  return loadDetails();
}

bool ZipArchive::next_file() {
  closeEntry();
  if (!raw_ || entries_ == 0 || raw_->current + 1 >= raw_->records.size()) return false;
  ++raw_->current;
  return loadDetails();
}

bool ZipArchive::file_info() { return raw_ && entries_ != 0 && loadDetails(); }

bool ZipArchive::open_file() { return open_file(password_); }

bool ZipArchive::open_file(const char* password) {
  closeEntry();
  if (!raw_ || entries_ == 0) return false;
  Raw& r = *raw_;
  // The directory record for the local header's place, then the local header, which must name
  // the same entry with the same method and, unless they follow the data, the same sizes.
  unsigned char c[kCentralSize], l[kLocalSize];
  if (!r.read(r.central, c, sizeof c) || le32(c) != kCentralHeader) return false;
  Sizes central{le32(c + 24), le32(c + 20), le32(c + 42)};
  if (!zip64Values(r.extra.data(), r.extra.size(), central, true) || central.uncompressed != size_ || central.compressed != r.compressed)
    return false;
  if (!r.read(r.lead + central.offset, l, sizeof l) || le32(l) != kLocalHeader) return false;
  const std::size_t nameSize = le16(l + 26), extraSize = le16(l + 28);
  std::vector<unsigned char> local(nameSize + extraSize);
  if (!r.next(local.data(), local.size())) return false;
  if (nameSize != r.storedName.size() || (nameSize && std::memcmp(local.data(), r.storedName.data(), nameSize) != 0)) return false;
  if (le16(l + 8) != r.method) return false;
  if (!(le16(l + 6) & kDescriptor)) {
    Sizes own{le32(l + 22), le32(l + 18), 0};
    if (!zip64Values(local.data() + nameSize, extraSize, own, false)) return false;
    if (le32(l + 14) != crc_ || own.uncompressed != size_ || own.compressed != r.compressed) return false;
  }
  if (flags_ & kStrongEncryption) return false;
  const std::uint64_t data = r.lead + central.offset + sizeof l + local.size();

  decoder_ = startDecoder(data, password);
  // An encrypted entry is read whole once before any byte of it is handed out, so that a wrong
  // password that passes the header's check gives no data: AES data is authenticated by its
  // code, the traditional cipher's is decrypted and inflated for its checksum.
  if (decoder_ && encrypted_) {
    std::vector<std::uint8_t> scratch(kInputPiece);
    bool whole = true;
    if (decoder_->aes) {
      for (std::uint64_t left = decoder_->left; whole && left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, scratch.size()));
        whole = r.next(scratch.data(), n) && decoder_->aes->authenticate(scratch.data(), n);
        left -= n;
      }
      std::uint8_t stored[WinZipAes::kCode];
      whole = whole && r.next(stored, sizeof stored) && decoder_->aes->matches(stored);
    } else {
      std::uint64_t bytes = 0;
      uLong crc = crc32(0, nullptr, 0);
      for (int n; (n = readEntry(scratch.data(), static_cast<unsigned>(scratch.size()))) > 0; bytes += static_cast<std::uint64_t>(n))
        crc = crc32(crc, scratch.data(), static_cast<uInt>(n));
      whole = complete(bytes, static_cast<std::uint32_t>(crc));
    }
    closeEntry();
    if (whole) decoder_ = startDecoder(data, password);
  }
  entryOpen_ = decoder_ != nullptr;
  return entryOpen_;
}

ZipArchive::Decoder* ZipArchive::startDecoder(std::uint64_t data, const char* password) {
  Raw& r = *raw_;
  if (!r.seek(data)) return nullptr;
  auto d = std::make_unique<Decoder>();
  d->left = r.compressed;
  std::uint16_t method = r.method;
  if (method == kAesMethod) {
    AesField a;
    if (!encrypted_ || !password || !aesField(r.extra.data(), r.extra.size(), a)) return nullptr;
    const std::size_t salt = WinZipAes::saltSize(a.strength);
    if (d->left < salt + WinZipAes::kCheck + WinZipAes::kCode) return nullptr;
    std::uint8_t head[16 + WinZipAes::kCheck], check[WinZipAes::kCheck];
    d->aes = std::make_unique<WinZipAes>();
    if (!r.next(head, salt + WinZipAes::kCheck) || !d->aes->start(password, a.strength, head, check)) return nullptr;
    if (std::memcmp(check, head + salt, WinZipAes::kCheck) != 0) return nullptr;  // a wrong password
    d->left -= salt + WinZipAes::kCheck + WinZipAes::kCode;
    d->checksummed = a.version == 1;
    method = a.method;
  } else if (encrypted_) {
    if (!password || d->left < kCryptHeader) return nullptr;
    d->cipher = std::make_unique<ZipCipher>(password);
    std::uint8_t header[kCryptHeader];
    // The check byte is the checksum's top byte, or the time's with a trailing data descriptor.
    const std::uint8_t check = static_cast<std::uint8_t>(flags_ & kDescriptor ? details_.dosDate >> 8 : crc_ >> 24);
    if (!r.next(header, kCryptHeader)) return nullptr;
    d->cipher->decode(header, kCryptHeader);
    if (header[kCryptHeader - 1] != check) return nullptr;
    d->left -= kCryptHeader;
  }
  if (method != 0 && method != Z_DEFLATED) return nullptr;
  if (method == Z_DEFLATED) {
    d->in.resize(kInputPiece);
    if (inflateInit2(&d->z, -MAX_WBITS) != Z_OK) return nullptr;
    d->inflating = true;
  }
  return d.release();
}

namespace {
// Up to n raw bytes of the entry, decrypted: 0 at its end, -1 when they cannot be read or the
// authentication code (read after the last byte) does not match.
template <class Raw, class Decoder>
long pull(Raw& r, Decoder& d, std::uint8_t* p, std::size_t n) {
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, d.left));
  if (n > 0 && !r.next(p, n)) return -1;
  d.left -= n;
  if (d.cipher) d.cipher->decode(p, n);
  if (d.aes) {
    if (n > 0 && !d.aes->decrypt(p, n)) return -1;
    if (d.left == 0 && !d.authenticated) {
      std::uint8_t stored[WinZipAes::kCode];
      if (!r.next(stored, sizeof stored) || !d.aes->matches(stored)) return -1;
      d.authenticated = true;
    }
  }
  return static_cast<long>(n);
}
}  // namespace

int ZipArchive::readEntry(void* buffer, unsigned count) {
  if (!decoder_) return UNZ_PARAMERROR;
  Decoder& d = *decoder_;
  if (d.failed) return UNZ_BADZIPFILE;
  const int n = decode(buffer, count);
  if (n < 0) return n;
  // Data past the size the directory gives is a damaged entry, never handed out.
  if (n > 0 && (d.produced += static_cast<std::uint64_t>(n)) > size_) {
    d.failed = true;
    return UNZ_BADZIPFILE;
  }
  if (n > 0) d.crc = crc32(d.crc, static_cast<const Bytef*>(buffer), static_cast<uInt>(n));
  // The piece that reaches the entry's end, and a read past it, fail unless the whole entry is
  // sound: its size, checksum and authentication code. Data that would follow the size, and a
  // stream that is not at its end there, fail too.
  if (n == 0 || d.produced == size_) {
    const bool atEnd = d.inflating ? d.ended : d.left == 0;
    std::uint8_t more;
    if (n > 0 && !atEnd && decode(&more, 1) != 0) d.failed = true;
    if (!complete(d.produced, static_cast<std::uint32_t>(d.crc))) d.failed = true;
    if (d.failed) return UNZ_BADZIPFILE;
  }
  return n;
}

int ZipArchive::decode(void* buffer, unsigned count) {
  Decoder& d = *decoder_;
  if (!d.inflating) {
    const long n = pull(*raw_, d, static_cast<std::uint8_t*>(buffer), count);
    if (n < 0) d.failed = true;
    return n < 0 ? UNZ_BADZIPFILE : static_cast<int>(n);
  }
  d.z.next_out = static_cast<Bytef*>(buffer);
  d.z.avail_out = count;
  while (d.z.avail_out > 0 && !d.ended) {
    if (d.z.avail_in == 0 && !d.drained) {
      const long n = pull(*raw_, d, d.in.data(), d.in.size());
      if (n < 0) {
        d.failed = true;
        return UNZ_BADZIPFILE;
      }
      d.drained = n == 0;
      d.z.next_in = d.in.data();
      d.z.avail_in = static_cast<uInt>(n);
    }
    // With every raw byte given, zlib can still hold output an earlier call had no room for.
    const uInt room = d.z.avail_out;
    const int rc = inflate(&d.z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) d.ended = true;
    else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      d.failed = true;
      return UNZ_BADZIPFILE;
    } else if (d.drained && d.z.avail_out == room) {
      break;  // cut short: the size and checksum tests find it
    }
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
  // The whole data read, its checksum (where the entry keeps one) and an AES entry's code; a
  // caller that read exactly the size has not yet seen the end of the stream, read here.
  const Decoder* d = decoder_;
  if (d && !d->failed) {
    std::uint8_t rest[256];
    for (int n; (n = readEntry(rest, sizeof rest)) != 0;) {
      if (n < 0) break;
      bytes += static_cast<std::uint64_t>(n);
    }
  }
  const bool ok = complete(bytes, crc);
  closeEntry();
  return ok;
}

bool ZipArchive::complete(std::uint64_t bytes, std::uint32_t crc) const {
  const Decoder* d = decoder_;
  return d && !d->failed && (!d->inflating || d->ended) && (!d->aes || d->authenticated) && bytes == size_ &&
         (crc == crc_ || !d->checksummed);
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

// Copies the file's bytes into a file that exists (replacing its content).
bool copyBytes(const std::u16string& from, const WCHAR* to) {
  FILE* in = _wfopen(from.c_str(), u"rb");
  if (!in) return false;
  FILE* out = _wfopen(to, u"wb");
  bool ok = out != nullptr;
  std::vector<char> piece(1 << 20);
  while (ok) {
    const std::size_t n = std::fread(piece.data(), 1, piece.size(), in);
    if (std::ferror(in) || std::fwrite(piece.data(), 1, n, out) != n) ok = false;
    if (n < piece.size()) break;
  }
  ok = !std::ferror(in) && ok;
  std::fclose(in);
  if (out) ok = std::fclose(out) == 0 && ok;
  return ok;
}

// Once the archive is closed, the last entries of its directory, those written here: the zip
// library takes only stored and deflated entries, so an AES entry is written as a raw deflated
// one with its AES extra field, and its method is set to 99 in the local header and the
// directory. The version needed to extract is made the same in both: 5.1 for AES, else 4.5
// (the zip64 extra field the local header always has); the zip library gives the directory 2.0.
// The zip library leaves zeros in that zip64 field for an entry under 4 GiB: the sizes are put
// there, and the 32-bit sizes marked as given by it. Then the end of the archive: the zip
// library writes no zip64 end record for more than 65,535 entries, written here whenever the
// count, the directory's size or its offset does not fit the end record.
// archiveEnd: where the zip library's last write ended; bytes of the old archive after it (its
// end written over by a shorter one) are cut off first.
// comment: the archive's comment, which the zip library did not see, or empty.
bool finishEntries(const WCHAR* path, std::uint64_t written, std::uint64_t archiveEnd,
                   const std::vector<unsigned char>& comment) {
  zlib_filefunc64_def f = fileFunctions();
  const std::string utf8 = utf8Of(path);
  HANDLE cut = CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (cut == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length, endAt;
  endAt.QuadPart = static_cast<LONGLONG>(archiveEnd);
  const bool cutOk = GetFileSizeEx(cut, &length) &&
                     (length.QuadPart <= endAt.QuadPart ||
                      (SetFilePointerEx(cut, endAt, nullptr, FILE_BEGIN) && SetEndOfFile(cut)));
  if (!CloseHandle(cut) || !cutOk) return false;
  voidpf file = f.zopen64_file(f.opaque, utf8.c_str(), ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_WRITE | ZLIB_FILEFUNC_MODE_EXISTING);
  if (!file) return false;
  auto at = [&](std::uint64_t offset) { return f.zseek64_file(f.opaque, file, offset, ZLIB_FILEFUNC_SEEK_SET) == 0; };
  auto next = [&](void* p, std::size_t n) {
    return f.zread_file(f.opaque, file, p, static_cast<uLong>(n)) == static_cast<uLong>(n);
  };
  auto get = [&](std::uint64_t offset, void* p, std::size_t n) { return at(offset) && next(p, n); };
  auto put = [&](std::uint64_t offset, const void* p, std::size_t n) {
    return at(offset) && f.zwrite_file(f.opaque, file, p, static_cast<uLong>(n)) == static_cast<uLong>(n);
  };
  bool ok = f.zseek64_file(f.opaque, file, 0, ZLIB_FILEFUNC_SEEK_END) == 0;
  const std::uint64_t size = ok ? f.ztell64_file(f.opaque, file) : 0;
  Directory d;
  ok = ok && findDirectory(get, size, d) && d.end >= d.offset + d.size;
  // Offsets count from the archive's start, after any data before it.
  const std::uint64_t lead = ok ? d.lead() : 0;
  std::vector<unsigned char> cd;
  if (ok) {
    cd.resize(static_cast<std::size_t>(d.size));
    ok = get(lead + d.offset, cd.data(), cd.size());
  }
  std::vector<std::size_t> records;
  for (std::size_t p = 0; ok && p + kCentralSize <= cd.size();) {
    const unsigned char* h = &cd[p];
    const std::size_t n = le16(h + 28), x = le16(h + 30), k = le16(h + 32);
    if (le32(h) != kCentralHeader || p + kCentralSize + n + x + k > cd.size()) ok = false;
    records.push_back(p);
    p += kCentralSize + n + x + k;
  }
  ok = ok && records.size() >= written;
  for (std::size_t i = records.size() - (ok ? written : 0); ok && i < records.size(); ++i) {
    unsigned char* h = &cd[records[i]];
    const unsigned char* extra = h + kCentralSize + le16(h + 28);
    const std::size_t x = le16(h + 30);
    Sizes s{le32(h + 24), le32(h + 20), le32(h + 42)};
    // The local header with its name and extra field, read and written back whole.
    std::vector<unsigned char> head(kLocalSize);
    ok = zip64Values(extra, x, s, true) && get(lead + s.offset, head.data(), kLocalSize) &&
         le32(head.data()) == kLocalHeader;
    const std::size_t localName = ok ? le16(&head[26]) : 0, localExtraSize = ok ? le16(&head[28]) : 0;
    head.resize(kLocalSize + localName + localExtraSize);
    ok = ok && (head.size() == kLocalSize || next(&head[kLocalSize], head.size() - kLocalSize));
    unsigned char* local = head.data();
    std::size_t n64 = 0;
    const unsigned char* field =
        ok ? extraField(local + kLocalSize + localName, localExtraSize, 1, n64) : nullptr;
    if (field && n64 >= 16) {
      auto* sizes = const_cast<unsigned char*>(field);
      for (int b = 0; b < 8; ++b) {
        sizes[b] = static_cast<unsigned char>(s.uncompressed >> (8 * b));
        sizes[8 + b] = static_cast<unsigned char>(s.compressed >> (8 * b));
      }
      std::memset(local + 18, 0xFF, 8);
    }
    AesField a;
    if (aesField(extra, x, a) && le16(h + 10) == a.method) {
      // The local header's version needed and method; its flag between them kept.
      local[4] = kVersionAes, local[5] = 0, local[8] = kAesMethod, local[9] = 0;
      h[6] = kVersionAes;
      h[10] = kAesMethod;
      h[11] = 0;
    } else {
      local[4] = kVersionZip64, local[5] = 0;
      h[6] = kVersionZip64;
    }
    h[7] = 0;
    ok = ok && put(lead + s.offset, head.data(), head.size());
  }
  if (ok && written) ok = put(lead + d.offset, cd.data(), cd.size());
  const std::uint64_t count = records.size();
  const bool zip64 = !d.zip64 && (count >= 0xFFFF || d.offset >= kMax32 || d.size >= kMax32);
  if (ok && !zip64 && !comment.empty()) {
    unsigned char length[2] = {static_cast<unsigned char>(comment.size() & 0xFF),
                               static_cast<unsigned char>(comment.size() >> 8)};
    ok = put(d.record + kCommentLengthAt, length, sizeof length) &&
         put(d.record + kEndSize, comment.data(), comment.size());
  }
  if (ok && zip64) {
    // Where the end record stood: the zip64 end record, its locator, then the end record with
    // what does not fit marked, and the archive's comment.
    unsigned char record[kEndSize];
    ok = get(d.record, record, sizeof record);
    std::vector<unsigned char> own(ok ? le16(record + kCommentLengthAt) : 0);
    ok = ok && get(d.record + kEndSize, own.data(), own.size());
    const std::vector<unsigned char>& kept = comment.empty() ? own : comment;
    std::vector<unsigned char> end;
    auto le = [&end](std::uint64_t v, int bytes) {
      for (int b = 0; b < bytes; ++b) end.push_back(static_cast<unsigned char>(v >> (8 * b)));
    };
    le(kZip64End, 4), le(kZip64EndSize - 12, 8), le(kVersionZip64, 2), le(kVersionZip64, 2), le(0, 4),
        le(0, 4);
    le(count, 8), le(count, 8), le(d.size, 8), le(d.offset, 8);
    le(kZip64Locator, 4), le(0, 4), le(d.record - lead, 8), le(1, 4);
    le(kEndRecord, 4), le(0, 2), le(0, 2), le(std::min<std::uint64_t>(count, 0xFFFF), 2),
        le(std::min<std::uint64_t>(count, 0xFFFF), 2);
    le(std::min<std::uint64_t>(d.size, kMax32), 4), le(std::min<std::uint64_t>(d.offset, kMax32), 4),
        le(kept.size(), 2);
    end.insert(end.end(), kept.begin(), kept.end());
    ok = ok && put(d.record, end.data(), end.size());
  }
  return f.zclose_file(f.opaque, file) == 0 && ok;
}

// Whether a new file can be made at the path (a name the file system refuses, a folder without
// write permission): a file that does not exist is made and removed again.
bool creatable(const std::u16string& path) {
  if (_waccess(path.c_str(), 0) == 0) return true;
  const int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return false;
  _close(fd);
  DeleteFileW(path.c_str());
  return true;
}

}  // namespace

struct ZipArchiveWriter::View {
  ArchiveView view;
  std::vector<unsigned char> comment;  // of the archive added to
};

// The AES entry being written: deflated, encrypted and authenticated as it comes.
struct ZipArchiveWriter::AesEntry {
  ~AesEntry() {
    if (deflating) deflateEnd(&z);
  }
  WinZipAes aes;
  z_stream z = {};
  bool deflating = false;
  uLong crc = crc32(0, nullptr, 0);
  std::uint64_t size = 0;
  std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kStreamPiece);
};

ZipArchiveWriter::ZipArchiveWriter(const std::u16string& path, bool create, const char* password)
    : password_(strDup(password)) {
  // The archive is written beside the old file (when adding, from a copy of it) and moved over
  // it when it is closed whole.
  replacement_ = new Mx_Replacement(path.c_str());
  const bool ready = replacement_->ready() && (create ? creatable(path) : copyBytes(path, replacement_->path()));
  const std::string utf8 = ready ? utf8Of(replacement_->path()) : std::string();
  // When adding, the zip library sees the archive without the data before it (the zip library
  // does not find a zip64 end record behind such data).
  view_ = new View;
  view_->view.end = &archiveEnd_;
  if (!create && !utf8.empty()) {
    zlib_filefunc64_def plain = fileFunctions();
    voidpf old =
        plain.zopen64_file(nullptr, utf8.c_str(), ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    Directory d;
    auto get = [&](std::uint64_t at, void* p, std::size_t n) {
      return plain.zseek64_file(nullptr, old, at, ZLIB_FILEFUNC_SEEK_SET) == 0 &&
             plain.zread_file(nullptr, old, p, static_cast<uLong>(n)) == static_cast<uLong>(n);
    };
    const bool sized = old && plain.zseek64_file(nullptr, old, 0, ZLIB_FILEFUNC_SEEK_END) == 0;
    // Nor does it see the comment, which it can find only when short and keeps only to its
    // first zero byte: it is put back at the close.
    unsigned char record[kEndSize];
    if (sized && findDirectory(get, plain.ztell64_file(nullptr, old), d) && d.end >= d.offset + d.size &&
        get(d.record, record, sizeof record)) {
      std::vector<unsigned char> comment(le16(record + kCommentLengthAt));
      if (get(d.record + kEndSize, comment.data(), comment.size())) {
        const std::uint64_t start = d.lead();
        view_->view.start = start;
        view_->view.length = d.record + kEndSize - start;
        view_->view.zeroAt = d.record + kCommentLengthAt - start;
        view_->comment = std::move(comment);
      }
    }
    if (old) plain.zclose_file(nullptr, old);
  }
  zlib_filefunc64_def f = viewFunctions(&view_->view);
  if (!utf8.empty())
    handle_ = zipOpen2_64(utf8.c_str(), create ? APPEND_STATUS_CREATE : APPEND_STATUS_ADDINZIP, nullptr, &f);
  if (!handle_) {
    std::free(password_);
    delete replacement_;
    delete view_;
    throw std::runtime_error("zipOpen");
  }
}

ZipArchiveWriter::~ZipArchiveWriter() {
  close();
  std::free(password_);
  delete replacement_;
  delete view_;
}

bool ZipArchiveWriter::close() {
  if (closed_) return !failed_;
  closed_ = true;
  bool ok = finishAes() && !failed_;
  ok = zipClose(writer(handle_), nullptr) == ZIP_OK && ok;
  handle_ = nullptr;
  if (ok) ok = finishEntries(replacement_->path(), written_, archiveEnd_, view_->comment);
  ok = ok && replacement_->commit();
  if (!ok) replacement_->discard();
  failed_ = !ok;
  return ok;
}

void ZipArchiveWriter::fail(const char* step) {
  failed_ = true;
  throw std::runtime_error(step);
}

void ZipArchiveWriter::begin_write_file(const char* name, const ZipEntryDetails* details) {
  begin_write_file(name, password_, details);
}

bool ZipArchiveWriter::openEntry(const char* name, const void* info, bool raw, int flags, const void* extra, unsigned extraSize) {
  // Made by NTFS, format 4.5; names in UTF-8; deflate level 3. The zip64 extra is always
  // written so that entries of 4 GiB and more can be closed.
  const bool ok = zipOpenNewFileInZip4_64(writer(handle_), name, static_cast<const zip_fileinfo*>(info), extra, extraSize, extra,
                                          extraSize, nullptr, Z_DEFLATED, 3, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                          Z_DEFAULT_STRATEGY, nullptr, 0, 0x0A2D, flags, 1) == ZIP_OK;
  if (ok) ++written_;
  return ok;
}

void ZipArchiveWriter::begin_write_file(const char* name, const char* password, const ZipEntryDetails* details) {
  if (closed_) fail("begin_write_file");
  if (!finishAes()) fail("write_file");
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
  if (!password) {
    if (!openEntry(name ? name : "-", details ? &info : nullptr, false, 0x0800, nullptr, 0)) fail("begin_write_file");
    return;
  }
  // AE-1 of strength 256 over deflate: flag bit 0 (encrypted), the salt and password check
  // first, the authentication code last.
  auto entry = std::make_unique<AesEntry>();
  std::uint8_t salt[16], check[WinZipAes::kCheck];
  if (RAND_bytes(salt, sizeof salt) != 1 || !entry->aes.start(password, WinZipAes::kStrength, salt, check) ||
      deflateInit2(&entry->z, 3, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
    fail("begin_write_file");
  entry->deflating = true;
  static const unsigned char kAesExtra[] = {0x01, 0x99, 7, 0, 1, 0, 'A', 'E', WinZipAes::kStrength, Z_DEFLATED, 0};
  if (!openEntry(name ? name : "-", details ? &info : nullptr, true, 0x0801, kAesExtra, sizeof kAesExtra)) fail("begin_write_file");
  aes_ = entry.release();
  if (!writePiece(salt, sizeof salt) || !writePiece(check, sizeof check)) fail("write_file");
}

bool ZipArchiveWriter::writeAes(const void* data, std::uint64_t count, int flush) {
  AesEntry& e = *aes_;
  const auto* p = static_cast<const Bytef*>(data);
  do {
    const auto n = static_cast<uInt>(std::min<std::uint64_t>(count, kWritePiece));
    if (n) e.crc = crc32(e.crc, p, n);
    e.size += n;
    e.z.next_in = const_cast<Bytef*>(p);
    e.z.avail_in = n;
    p += n;
    count -= n;
    const int mode = count == 0 ? flush : Z_NO_FLUSH;
    int rc;
    do {
      e.z.next_out = e.out.data();
      e.z.avail_out = static_cast<uInt>(e.out.size());
      rc = deflate(&e.z, mode);
      if (rc == Z_STREAM_ERROR) return false;
      const std::size_t made = e.out.size() - e.z.avail_out;
      if (made && (!e.aes.encrypt(e.out.data(), made) || !writePiece(e.out.data(), static_cast<std::uint32_t>(made)))) return false;
    } while (e.z.avail_out == 0 || (mode == Z_FINISH && rc != Z_STREAM_END));
  } while (count > 0);
  return true;
}

bool ZipArchiveWriter::finishAes() {
  if (!aes_) return true;
  std::unique_ptr<AesEntry> entry(aes_);
  if (failed_) {
    aes_ = nullptr;
    return false;
  }
  std::uint8_t code[WinZipAes::kCode];
  const bool ok = writeAes(nullptr, 0, Z_FINISH) && entry->aes.code(code) && writePiece(code, sizeof code) &&
                  zipCloseFileInZipRaw64(writer(handle_), entry->size, entry->crc) == ZIP_OK;
  aes_ = nullptr;
  if (!ok) failed_ = true;
  return ok;
}

bool ZipArchiveWriter::writePiece(const void* data, std::uint32_t count) {
  return zipWriteInFileInZip(writer(handle_), data, count) == ZIP_OK;
}

void ZipArchiveWriter::write_file(const void* data, std::uint64_t count) {
  if (closed_) fail("write_file");
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (aes_) {
    if (count && !writeAes(p, count, Z_NO_FLUSH)) fail("write_file");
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
  const std::uint64_t piece = ZipArchive::kReadPiece;
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[piece]);
  // A read fails at the entry's end when it is damaged. An entry of one piece is read whole
  // before anything is written; a larger one is read through once first. So a damaged entry
  // leaves no entry here.
  std::uint64_t n = source.read_file(buffer.get(), piece);
  if (size > piece) {
    std::uint64_t read = n;
    while (n == piece && read <= size) read += n = source.read_file(buffer.get(), piece);
    if (read != size || !source.locate_file(name)) return false;
    n = source.read_file(buffer.get(), piece);
  }
  if (n != std::min(size, piece)) return false;
  begin_write_file(name, password_, nullptr);
  std::uint64_t copied = 0;
  for (;;) {
    write_file(buffer.get(), n);
    copied += n;
    if (n != piece) break;
    n = source.read_file(buffer.get(), piece);
  }
  // The source changed between the two reads: the entry written is not whole, and the
  // archive is not put in place.
  if (copied != size) failed_ = true;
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
