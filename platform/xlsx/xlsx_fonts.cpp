/*
 * Adds a character set to each font element of xl/styles.xml in an xlsx package already written to
 * disk. withFontCharsets walks the `<font>` elements between `<fonts` and `</fonts>` and builds a
 * FontKey from each by plain text search. It matches that key against the caller's list and
 * inserts a charset element from the first list entry that matches and has not been used yet.
 * addFontCharsets reads the package file with minizip and builds a new zip in memory through the
 * MemoryZip file callbacks. It then writes those bytes over the same file.
 */
#include "xlsx_fonts.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "xlsx_scratch.h"

namespace xlsx {

namespace {

// The value of the attribute val of the first element named tag inside the font element.
bool valueOf(const std::string& font, const char* tag, std::string& value) {
  // The blank after the tag means only an element that has attributes matches, so the search for
  // "name" does not stop at a longer element name that merely starts with it.
  const std::size_t at = font.find(std::string("<") + tag + " ");
  if (at == std::string::npos) return false;
  const std::size_t v = font.find("val=\"", at);
  const std::size_t end = v == std::string::npos ? v : font.find('"', v + 5);
  if (end == std::string::npos) return false;
  // The offset 5 skips `val="`; the value is the text up to the next quote, still escaped as it
  // stands in the XML.
  value = font.substr(v + 5, end - v - 5);
  return true;
}

std::string xmlEscaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

FontKey keyOf(const std::string& font) {
  FontKey k;
  // Bold, italic and strike count only in their empty-element forms; underline also counts with
  // attributes, e.g. `<u val="double"/>`.
  k.bold = font.find("<b/>") != std::string::npos;
  k.italic = font.find("<i/>") != std::string::npos;
  k.strikeOut = font.find("<strike/>") != std::string::npos;
  k.underline = font.find("<u/>") != std::string::npos || font.find("<u ") != std::string::npos;
  std::string v;
  // Without an sz element the key keeps FontKey's default size of 11.
  if (valueOf(font, "sz", v)) k.size = std::strtod(v.c_str(), nullptr);
  const std::size_t rgb = font.find("<color rgb=\"");
  // 12 is the length of `<color rgb="`, and the 8 characters after it are the ARGB hex, e.g.
  // "FF112233". A theme colour has no rgb, so the colour stays empty, as FontKey expects for it.
  k.color = rgb == std::string::npos ? std::string() : font.substr(rgb + 12, 8);
  if (valueOf(font, "name", v)) k.name = v;
  return k;
}

// The charset element goes after family (or name), before scheme, as the schema orders them.
void insertCharset(std::string& font, int charset) {
  // For example, charset 204 gives `<charset val="204"/>`.
  const std::string element = "<charset val=\"" + std::to_string(charset) + "\"/>";
  for (const char* after : {"<family ", "<name "}) {
    const std::size_t at = font.find(after);
    if (at == std::string::npos) continue;
    // The 2 steps past the "/>" that closes that element, so the charset follows it directly.
    font.insert(font.find("/>", at) + 2, element);
    return;
  }
  // With neither family nor name present, the charset goes just before the closing tag.
  font.insert(font.rfind("</font>"), element);
}

}  // namespace

std::string withFontCharsets(const std::string& styles, const std::vector<FontCharset>& fonts) {
  const std::size_t begin = styles.find("<fonts");
  const std::size_t end = styles.find("</fonts>");
  // A part without a fonts section is returned unchanged.
  if (begin == std::string::npos || end == std::string::npos) return styles;
  // Marks the list entries already given to an element, so two identical elements take successive
  // entries rather than the same one.
  std::vector<bool> taken(fonts.size(), false);
  std::vector<FontKey> escaped;
  for (const auto& f : fonts) {
    // keyOf reads names as escaped XML text, so the list's names are escaped once here to compare
    // equal, e.g. "A&B" against "A&amp;B".
    escaped.push_back(f.key);
    escaped.back().name = xmlEscaped(f.key.name);
  }
  std::string out = styles.substr(0, begin);
  std::size_t at = begin;
  // The `f < end` test keeps the search inside the fonts section; only a bare `<font>` start tag
  // is matched.
  for (std::size_t f; (f = styles.find("<font>", at)) != std::string::npos && f < end;) {
    // 7 is the length of `</font>`, so close is the index just past the element.
    const std::size_t close = styles.find("</font>", f) + 7;
    // The text between the previous element and this one is copied unchanged.
    out.append(styles, at, f - at);
    std::string font = styles.substr(f, close - f);
    const FontKey key = keyOf(font);
    for (std::size_t j = 0; j < fonts.size(); ++j) {
      if (taken[j] || !(escaped[j] == key)) continue;
      taken[j] = true;
      // An entry with charset -1 is still marked taken, so the next element of the same key moves
      // on to the following entry.
      if (fonts[j].charset >= 0) insertCharset(font, fonts[j].charset);
      break;
    }
    out += font;
    at = close;
  }
  // The rest of the part, including `</fonts>`, is copied unchanged.
  out.append(styles, at, std::string::npos);
  return out;
}

namespace {

// minizip's file calls over a zip made in memory.
struct MemoryZip {
  std::string bytes;
  std::uint64_t at = 0;
};

// The opaque pointer is the MemoryZip given as the last member of the callback table; returning it
// makes it the stream that every other callback receives. The file name is ignored.
voidpf memoryOpen(voidpf opaque, const void*, int) { return opaque; }

uLong memoryRead(voidpf, voidpf stream, void* buf, uLong n) {
  auto* m = static_cast<MemoryZip*>(stream);
  // A read at or past the end copies nothing and returns 0.
  const std::uint64_t k = m->at < m->bytes.size() ? std::min<std::uint64_t>(n, m->bytes.size() - m->at) : 0;
  std::memcpy(buf, m->bytes.data() + m->at, static_cast<std::size_t>(k));
  m->at += k;
  return static_cast<uLong>(k);
}

uLong memoryWrite(voidpf, voidpf stream, const void* buf, uLong n) {
  auto* m = static_cast<MemoryZip*>(stream);
  try {
    // A write past the end grows the string. An allocation failure returns a count of 0, which
    // minizip takes as a failed write.
    if (m->bytes.size() < m->at + n) m->bytes.resize(static_cast<std::size_t>(m->at + n));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::memcpy(m->bytes.data() + m->at, buf, n);
  m->at += n;
  return n;
}

ZPOS64_T memoryTell(voidpf, voidpf stream) { return static_cast<MemoryZip*>(stream)->at; }

long memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* m = static_cast<MemoryZip*>(stream);
  // For any other origin (a seek from the start), the base is 0 and the offset is added to it.
  const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? m->at
                             : origin == ZLIB_FILEFUNC_SEEK_END ? m->bytes.size()
                                                                : 0;
  m->at = base + offset;
  return 0;
}

// Close has nothing to release, and failures already show as short counts, so the error callback
// always reports 0.
int memoryClose(voidpf, voidpf) { return 0; }
int memoryError(voidpf, voidpf) { return 0; }

// Writes the bytes over the file, every write checked; the system's error, or 0.
int writeOver(const std::string& hostPath, const std::string& bytes) {
  // Without O_CREAT the file must already exist. O_TRUNC cuts it before anything is written, so a
  // failed write leaves it cut.
  const int fd = ::open(hostPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = writeWhole(fd, bytes.data(), bytes.size());
  // The error from close counts only when the write succeeded; the first error is the one kept.
  if (::close(fd) != 0 && !err) err = errno;
  return err;
}

}  // namespace

bool addFontCharsets(const std::string& hostPath, const std::vector<FontCharset>& fonts, std::string& error,
                     int* writeError) {
  unzFile in = unzOpen64(hostPath.c_str());
  if (!in) {
    error = "the written package cannot be read back";
    return false;
  }
  // The new package is made in memory and written over the old one: the disk needs no room for
  // both.
  MemoryZip made;
  zlib_filefunc64_def memory{memoryOpen, memoryRead,  memoryWrite, memoryTell,
                             memorySeek, memoryClose, memoryError, &made};
  // The name is only passed to memoryOpen, which ignores it.
  zipFile out = zipOpen2_64("package", APPEND_STATUS_CREATE, nullptr, &memory);
  bool ok = out != nullptr;
  // When the zip cannot be made, ok is already false, so the function fails and r does not matter.
  int r = ok ? unzGoToFirstFile(in) : UNZ_END_OF_LIST_OF_FILE;
  for (; ok && r == UNZ_OK; r = unzGoToNextFile(in)) {
    char name[512];
    unz_file_info64 info{};
    ok = unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK;
    if (!ok) break;
    zip_fileinfo zi{};
    // The date is copied field by field because the read and write date structures are separate
    // types.
    zi.tmz_date.tm_sec = info.tmu_date.tm_sec;
    zi.tmz_date.tm_min = info.tmu_date.tm_min;
    zi.tmz_date.tm_hour = info.tmu_date.tm_hour;
    zi.tmz_date.tm_mday = info.tmu_date.tm_mday;
    zi.tmz_date.tm_mon = info.tmu_date.tm_mon;
    zi.tmz_date.tm_year = info.tmu_date.tm_year;
    const bool styles = std::string(name) == "xl/styles.xml";
    // Every other entry is copied as it was compressed, with its size and checksum.
    int method = 0, level = 0;
    // The last argument is 1 (raw) for every entry except styles, so their compressed bytes come
    // back untouched, along with the method and level they were compressed with.
    ok = unzOpenCurrentFile2(in, &method, &level, styles ? 0 : 1) == UNZ_OK;
    if (!ok) break;
    std::string bytes;
    char buf[65536];
    int n;
    while ((n = unzReadCurrentFile(in, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(n));
    // A final n of 0 means the entry was read to its end; a negative n is a read error.
    ok = unzCloseCurrentFile(in) == UNZ_OK && n == 0;
    if (styles) {
      bytes = withFontCharsets(bytes, fonts);
      // The zip64 flag is set once the rewritten part reaches 4 GiB.
      ok = ok &&
           zipOpenNewFileInZip64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                                 bytes.size() >= 0xFFFFFFFFu) == ZIP_OK &&
           zipWriteInFileInZip(out, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
           zipCloseFileInZip(out) == ZIP_OK;
    } else {
      // A raw copy is closed with the entry's original uncompressed size and CRC, because minizip
      // cannot work them out from the compressed bytes.
      ok = ok &&
           zipOpenNewFileInZip2_64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
                                   info.uncompressed_size >= 0xFFFFFFFFu) == ZIP_OK &&
           zipWriteInFileInZip(out, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
           zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc) == ZIP_OK;
    }
  }
  // Every entry was copied only when the walk ran to the end of the list.
  ok = ok && r == UNZ_END_OF_LIST_OF_FILE;
  unzClose(in);
  // zipClose writes the central directory into made; the package is complete only after it
  // succeeds.
  if (out && zipClose(out, nullptr) != ZIP_OK) ok = false;
  if (ok) {
    const int err = writeOver(hostPath, made.bytes);
    if (err == 0) return true;
    // writeError is set only when writing over the file failed, not when the package could not be
    // built.
    if (writeError) *writeError = err;
  }
  error = "the fonts' character sets cannot be written";
  return false;
}

}  // namespace xlsx
