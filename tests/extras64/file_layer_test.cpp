/*
 * Tests the header-aware file layer: FILE_HEADER setup and checks, the in-use counter written on
 * open and close, compressed file images, growth and seeking of buffered handles, typed reads and
 * writes, copying with a byte sum, and the description stored in a header. Handles are ints, and a
 * negative one means failure, with the code left in lastFileError. writeCompressed builds a header
 * file with an extension block and a body, flushes it and closes it. The body of a file written
 * that way starts after the 293 header bytes and the extension.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <System.hpp>

#include "common/base/buffers.h"
#include "common/base/files.h"
#include "extras64/file_header.h"
#include "extras64/file_layer.h"
#include "support/temp_dir.h"

namespace {

class FileLayer : public ::testing::Test {
 protected:
  std::u16string win(const std::string& n) const { return dir.win(n); }
  // A compressed file: header, an extension block and a body, flushed and closed.
  void writeCompressed(const std::string& name, const std::string& ext, const std::string& body) {
    FILE_HEADER h;
    initFileHeader(&h, 5, 2, "TEST_FILE");
    // extLength is set before the header is written, so the header records the size of the
    // extension block that follows it.
    h.extLength = static_cast<std::uint16_t>(ext.size());
    const int fh = createWithHeader(win(name).c_str(), fhCompressed, &h, 2, 5);
    // An ASSERT failing inside this helper returns only from the helper, not from the calling
    // test.
    ASSERT_GE(fh, 0);
    ASSERT_EQ(fhWrite(fh, ext.data(), ext.size()), static_cast<std::int64_t>(ext.size()));
    ASSERT_EQ(fhWrite(fh, body.data(), body.size()), static_cast<std::int64_t>(body.size()));
    ASSERT_TRUE(fhFlush(fh));
    closeWithHeader(fh);
  }
  TempDir dir{"filelayer"};
};

TEST_F(FileLayer, FreshHeader) {
  FILE_HEADER h;
  initFileHeader(&h);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&h);
  // The first two bytes, 0x4D then 0x58, are the magic 0x584D that CheckResults accepts, stored
  // low byte first.
  EXPECT_EQ(b[0], 0x4D);
  EXPECT_EQ(b[1], 0x58);
  // Unary plus prints the narrow field as a number instead of as a character.
  EXPECT_EQ(+h.version, 1);
  EXPECT_EQ(+h.version2, 1);
  // The tag is 19 bytes, padded with zeros.
  EXPECT_EQ(std::string(h.tag, sizeof h.tag), std::string("MX_FILE\0\0\0\0\0\0\0\0\0\0\0\0", 19));
  EXPECT_EQ(+h.extLength, 0);
  EXPECT_EQ(fileHeaderSize(&h), 293);
  EXPECT_LE(std::strlen(h.copyright), 32u);
  EXPECT_TRUE(isOwnFile(&h));
  EXPECT_EQ(tagVersion(&h), 0);
  initFileHeader(&h, 3, 7, "FMT 2.5");
  EXPECT_EQ(+h.type, 3);
  EXPECT_EQ(+h.version, 7);
  // The version is parsed from the tag, so "FMT 2.5" gives 250. A tag with no version gives 0.
  EXPECT_EQ(tagVersion(&h), 250);
  std::strcpy(h.copyright, "someone else");
  EXPECT_FALSE(isOwnFile(&h));
}

TEST_F(FileLayer, CheckResults) {
  struct Case {
    int magic, type, version, inUse, flags, expectedVersion, expectedType, result;
  };
  // With flags 0 the type, version and in-use count are all ignored, as the first and last cases
  // show. A wrong magic gives -2 whatever the flags. The other codes depend on which flag bits are
  // set.
  for (const Case& c : {Case{0x584D, 1, 1, 0, 0, 9, 9, 0}, Case{0x1234, 1, 1, 0, 0, 1, 1, -2}, Case{0x584D, 1, 1, 0, 1, 1, 2, -3},
                        Case{0x584D, 1, 2, 0, 2, 1, 1, -4}, Case{0x584D, 1, 2, 2, 6, 1, 1, -5}, Case{0x584D, 1, 1, 2, 4, 1, 1, -6},
                        Case{0x584D, 1, 1, 2, 0, 1, 1, 0}}) {
    FILE_HEADER h;
    initFileHeader(&h);
    h.magic = static_cast<std::uint16_t>(c.magic);
    h.type = static_cast<std::uint8_t>(c.type);
    h.version = static_cast<std::uint16_t>(c.version);
    h.inUse = static_cast<std::uint8_t>(c.inUse);
    EXPECT_EQ(checkFileHeader(&h, c.flags, c.expectedVersion, c.expectedType), c.result) << c.flags;
  }
  // compareVersions gives 3 when the first version is higher (2.0 against 1.9), 2 when the
  // versions are equal and 1 when it is lower.
  EXPECT_EQ(compareVersions(2, 0, 1, 9), 3);
  EXPECT_EQ(compareVersions(1, 2, 1, 2), 2);
  EXPECT_EQ(compareVersions(1, 2, 1, 3), 1);
}

TEST_F(FileLayer, InUseCounter) {
  FILE_HEADER h;
  initFileHeader(&h);
  int fh = createWithHeader(win("f.mx").c_str(), fhPlain, &h, 1, 4);
  ASSERT_GE(fh, 0);
  closeWithHeader(fh);  // created with 1, closed to 0
  // Byte 7 of the file holds the in-use counter.
  auto inUse = [&] { return static_cast<int>(static_cast<unsigned char>(dir.get("f.mx")[7])); };
  EXPECT_EQ(inUse(), 0);
  const std::string before = dir.get("f.mx");
  // Mode 0 raises the counter on disk to 1 while the handle is open.
  fh = openWithHeader(win("f.mx").c_str(), fhPlain, 0, nullptr, 4, 0, 0);
  ASSERT_GE(fh, 0);
  EXPECT_EQ(inUse(), 1);
  EXPECT_EQ(checkFile(win("f.mx").c_str(), 4, 0), -6);  // in use
  closeWithHeader(fh);
  // Mode 1 holds the file exclusively, so even checkFile cannot open it.
  fh = openWithHeader(win("f.mx").c_str(), fhPlain, 1, nullptr, 4, 0, 0);
  ASSERT_GE(fh, 0);
  EXPECT_EQ(checkFile(win("f.mx").c_str(), 0, 0), -11);  // held exclusively
  closeWithHeader(fh);
  // After each open has been closed again, the counter is back to 0 and the file is byte for byte
  // as before.
  EXPECT_EQ(dir.get("f.mx"), before);
  // Mode 3 and flag 8 never write the file.
  fh = openWithHeader(win("f.mx").c_str(), fhPlain, 3, nullptr, 0, 0, 0);
  ASSERT_GE(fh, 0);
  closeWithHeader(fh);
  fh = openWithHeader(win("f.mx").c_str(), fhPlain, 0 | 8, nullptr, 0, 0, 0);
  ASSERT_GE(fh, 0);
  EXPECT_EQ(inUse(), 0);
  closeWithHeader(fh);
  EXPECT_EQ(dir.get("f.mx"), before);
  // Buffered and compressed handles closed without a flush leave the counter right.
  for (int type : {fhBuffered, fhCompressed}) {
    // The counter reaches the disk at open even for handles that are never flushed, and it falls
    // back at close.
    fh = openWithHeader(win("f.mx").c_str(), type, 1, nullptr, 0, 0, 0);
    ASSERT_GE(fh, 0) << type;
    EXPECT_EQ(inUse(), 1) << type;
    closeWithHeader(fh);
    EXPECT_EQ(inUse(), 0) << type;
  }
}

TEST_F(FileLayer, OpenFailures) {
  EXPECT_EQ(openWithHeader(win("missing.mx").c_str(), fhPlain, 0, nullptr, 0, 0, 0), -1);
  // A missing file yields -1 in both the handle and lastFileError.
  EXPECT_EQ(lastFileError, -1);
  EXPECT_EQ(checkFile(win("missing.mx").c_str(), 0, 0), -11);
  // root ignores permission bits, so the read-only case is skipped for it.
  if (geteuid() != 0) {
    FILE_HEADER h;
    initFileHeader(&h);
    closeWithHeader(createWithHeader(win("ro.mx").c_str(), fhPlain, &h, 1, 1));
    std::filesystem::permissions(dir.host("ro.mx"), std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
    EXPECT_EQ(openWithHeader(win("ro.mx").c_str(), fhPlain, 0, nullptr, 0, 0, 0), -1);
    EXPECT_EQ(lastFileError, -9);
  }
  // Short and empty files are no header files, and nothing is written into them.
  for (const std::string& bytes : {std::string(), std::string("MX\x01", 3), std::string(200, 'x')}) {
    dir.put("short.mx", bytes);
    EXPECT_EQ(openWithHeader(win("short.mx").c_str(), fhPlain, 0, nullptr, 0, 0, 0), -1) << bytes.size();
    EXPECT_EQ(lastFileError, -2) << bytes.size();
    EXPECT_EQ(dir.get("short.mx"), bytes);
  }
}

TEST_F(FileLayer, CompressedRoundTrip) {
  std::string body;
  // The rows are repetitive enough to compress below a third of their size.
  for (int i = 0; i < 20000; ++i) body += "row " + std::to_string(i) + "\n";
  writeCompressed("c.mx", "EXTENSION", body);
  const std::string disk = dir.get("c.mx");
  EXPECT_LT(disk.size(), body.size() / 3);
  // Bit 0x80 of byte 8 marks the file as compressed, both on disk and in the loaded image.
  EXPECT_EQ(static_cast<unsigned char>(disk[8]) & 0x80, 0x80);
  // Header and extension are stored uncompressed, so the extension can be read at offset 293 on
  // disk.
  EXPECT_EQ(disk.substr(293, 9), "EXTENSION");
  const int fh = fhOpenBuffered(win("c.mx").c_str(), fhCompressed, MXF_READ, 0);
  ASSERT_GE(fh, 0);
  // The handle holds the whole uncompressed image: 293 header bytes, 9 extension bytes and the
  // body.
  ASSERT_EQ(fhSize(fh), 293 + 9 + body.size());
  const std::uint8_t* image = fhAddress(fh, 0);
  EXPECT_EQ(image[8] & 0x80, 0x80);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image) + 293, 9), "EXTENSION");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image) + 302, body.size()), body);
  fhClose(fh);
  // The same file as a buffered one is refused.
  EXPECT_EQ(fhOpenBuffered(win("c.mx").c_str(), fhBuffered, MXF_READ, 0), -1);
  EXPECT_EQ(checkFile(win("c.mx").c_str(), 0, 0), 0);
}

TEST_F(FileLayer, DamagedStreamsAreRefused) {
  writeCompressed("c.mx", "", std::string(100000, 'a') + std::string(100000, 'b'));
  const std::string disk = dir.get("c.mx");
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = disk;
  // These bytes lie in the compressed stream, which begins at 293 because the extension is empty.
  for (std::size_t i = 300; i < 310 && i < flipped.size(); ++i) flipped[i] = static_cast<char>(flipped[i] ^ 0x55);
  for (const Case& c : {Case{"cut short", disk.substr(0, disk.size() - 20)}, Case{"spoilt", flipped},
                        Case{"no body", disk.substr(0, 293)}}) {
    dir.put("d.mx", c.bytes);
    EXPECT_EQ(fhOpenBuffered(win("d.mx").c_str(), fhCompressed, MXF_READ, 0), -1) << c.what;
    // A refused file is left unchanged on disk.
    EXPECT_EQ(dir.get("d.mx"), c.bytes) << c.what;
  }
  // A file shorter than a header loads raw.
  dir.put("tiny.mx", "tiny");
  const int fh = fhOpenBuffered(win("tiny.mx").c_str(), fhCompressed, MXF_READ, 0);
  ASSERT_GE(fh, 0);
  EXPECT_EQ(fhSize(fh), 4u);
  fhClose(fh);
}

TEST_F(FileLayer, ImageGrowthAndSeek) {
  dir.put("e.bin", "");
  int fh = fhOpenBuffered(win("e.bin").c_str(), fhBuffered, MXF_READWRITE, 0);
  ASSERT_GE(fh, 0);
  EXPECT_EQ(fhSize(fh), 0u);
  EXPECT_EQ(fhEntry(fh)->capacity, 0u);
  fhWrite(fh, "0123456789", 10);
  // The first write grows the capacity from 0 to 1048576.
  EXPECT_EQ(fhEntry(fh)->capacity, 1048576u);
  fhClose(fh);
  fh = fhOpenBuffered(win("e.bin").c_str(), fhBuffered, MXF_READWRITE, 0);
  fhWriteAt(fh, 100, "0123456789", 10);
  // Writing at offset 100 of the reopened file extends its size to 110 and its capacity to
  // 1056768.
  EXPECT_EQ(fhEntry(fh)->capacity, 1056768u);
  EXPECT_EQ(fhSize(fh), 110u);
  // Whence 2 counts from the end, so -4 gives 110 - 4 = 106, and after truncating to 100 it gives
  // 96.
  EXPECT_EQ(fhSeek(fh, -4, 2), 106);
  fhSetSize(fh, 100);
  EXPECT_EQ(fhSeek(fh, -4, 2), 96);
  EXPECT_TRUE(fhIsDirty(fh));
  EXPECT_TRUE(fhFlush(fh));
  EXPECT_FALSE(fhIsDirty(fh));
  // Flushing clears the dirty state but leaves the modified state set.
  EXPECT_TRUE(fhIsModified(fh));
  fhClose(fh);
  EXPECT_EQ(dir.get("e.bin"), std::string(100, '\0'));
}

TEST_F(FileLayer, TypedValuesAndStrings) {
  for (int type : {fhPlain, fhBuffered}) {
    dir.put("t.bin", "");
    int fh = fhOpen(win("t.bin").c_str(), type, MXF_READWRITE, MXF_DENYNONE, 0);
    ASSERT_GE(fh, 0);
    EXPECT_TRUE(fhWriteInt32(fh, -5));
    EXPECT_TRUE(fhWriteDouble(fh, 2.5));
    EXPECT_TRUE(fhWriteString(fh, ""));
    EXPECT_TRUE(fhWriteString(fh, "abc"));
    // The test's size sum counts 3 bytes for "", 6 for "abc", 7 for the wide text, 2 for the null
    // string, 4 for "x", 1 for the bool and 7 for the UnicodeString.
    EXPECT_TRUE(fhWriteWideString(fh, u"żó"));
    EXPECT_TRUE(fhWriteStringOrNull(fh, nullptr));
    EXPECT_TRUE(fhWriteStringOrNull(fh, "x"));
    EXPECT_TRUE(fhWriteBool(fh, 7));
    EXPECT_TRUE(fhWriteUnicodeString(fh, UnicodeString(u"ąb")));
    EXPECT_TRUE(fhFlush(fh));
    fhSeek(fh, 0, 0);
    std::int32_t i = 0;
    double d = 0;
    char small[3], big[8];
    WCHAR wide[4];
    char* text = strDup("old");
    bool b = false;
    EXPECT_TRUE(fhReadInt32(fh, i));
    EXPECT_EQ(i, -5);
    EXPECT_TRUE(fhReadDouble(fh, d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(fhReadString(fh, small, 3));
    EXPECT_STREQ(small, "");
    const std::uint64_t at = fhTell(fh) + (type == fhPlain ? 0 : 0);
    (void)at;
    // "abc" needs 4 bytes and small holds only 3, so the read fails.
    EXPECT_FALSE(fhReadString(fh, small, 3));  // "abc" needs 4 bytes
    EXPECT_STREQ(small, "");
    // Reading resumes at the stored "abc", which follows the 4-byte int, the 8-byte double and the
    // 3 bytes of "".
    fhSeek(fh, 12 + 3, 0);
    EXPECT_TRUE(fhReadString(fh, big, 8));
    EXPECT_STREQ(big, "abc");
    EXPECT_TRUE(fhReadWideString(fh, wide, 4));
    EXPECT_EQ(std::u16string(wide), u"żó");
    EXPECT_TRUE(fhReadNewString(fh, text));
    // A null string comes back as nullptr.
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(fhReadNewString(fh, text));
    EXPECT_STREQ(text, "x");
    std::free(text);
    EXPECT_TRUE(fhReadBool(fh, b));
    // Any non-zero bool value, such as 7, reads back as true.
    EXPECT_TRUE(b);
    UnicodeString u;
    EXPECT_TRUE(fhReadUnicodeString(fh, u));
    EXPECT_EQ(u, u"ąb");
    // At the end of the data the read reports false.
    EXPECT_FALSE(fhReadBool(fh, b));  // at the end
    fhClose(fh);
  }
  EXPECT_EQ(dir.get("t.bin").size(), 4u + 8 + 3 + 6 + 7 + 2 + 4 + 1 + 7);
}

// A callback that returns false stops the copy.
bool stopAfterFirst(std::uint64_t, void*) { return false; }

TEST_F(FileLayer, CopyAndSums) {
  dir.put("src.bin", std::string(200000, '\x02'));
  const int source = fhOpen(win("src.bin").c_str(), fhPlain, MXF_READ, MXF_DENYNONE, 0);
  const int target = fhOpen(win("dst.bin").c_str(), fhPlain, MXF_WRITE | MXF_CREATEALWAYS, MXF_DENYNONE, 0);
  EXPECT_EQ(fhCopy(target, source, stopAfterFirst, nullptr), 4);
  EXPECT_EQ(fhCopy(target, source, nullptr, nullptr), 0);
  std::uint32_t sum = 1;
  // The sum is added to the value passed in rather than reset, so 100000 bytes of 2 on top of 1
  // give 200001.
  EXPECT_TRUE(byteSum(source, 100000, sum));
  EXPECT_EQ(sum, 1u + 2 * 100000);
  fhClose(source);
  fhClose(target);
  EXPECT_EQ(dir.get("dst.bin"), std::string(200000, '\x02'));
}

TEST_F(FileLayer, DescriptionByPathAlsoOnAFileHeldOpen) {
  writeCompressed("d.mx", "", "body");
  const std::u16string path = win("d.mx");
  ASSERT_TRUE(writeFileDescription(path.c_str(), "closed file"));
  ASSERT_NE(readFileDescription(path.c_str()), nullptr);
  EXPECT_STREQ(readFileDescription(path.c_str()), "closed file");
  EXPECT_EQ(readFileDescription(win("missing.mx").c_str()), nullptr);

  // Held open by the header-aware open (exclusive) and by a plain open: the text goes through
  // the open handle.
  FILE_HEADER h;
  // The description is written through the handle that already holds the file, even an exclusive
  // one.
  int fh = openWithHeader(path.c_str(), fhPlain, 1, &h, 0, 0, 0);
  ASSERT_GE(fh, 0);
  EXPECT_TRUE(writeFileDescription(path.c_str(), "while open"));
  closeWithHeader(fh);
  EXPECT_STREQ(readFileDescription(path.c_str()), "while open");
  fh = mxfOpenShared(path.c_str(), MXF_READWRITE, MXF_DENYALL);
  ASSERT_GE(fh, 0);
  EXPECT_TRUE(writeFileDescription(path.c_str(), "plain handle"));
  mxfClose(fh);
  EXPECT_STREQ(readFileDescription(path.c_str()), "plain handle");
  // The body is untouched.
  fh = fhOpenBuffered(path.c_str(), fhCompressed, MXF_READ, 0);
  ASSERT_GE(fh, 0);
  // With an empty extension the body starts at 293 and is unchanged.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fhAddress(fh, 293)), 4), "body");
  fhClose(fh);
}

TEST_F(FileLayer, DescriptionByPathLeavesAFileWithoutHeaderAlone) {
  const std::string text = "A text file of a few lines, with no description header at its start.\r\nSecond line.\r\n";
  dir.put("t.txt", text);
  const std::u16string path = win("t.txt");
  // Each holder opens the file in a different way before writing. The "closed" holder returns -1
  // and its close ignores the handle.
  const struct {
    const char* what;
    int (*open)(const WCHAR* path);
    void (*close)(int handle);
  } holders[] = {
      {"closed", [](const WCHAR*) { return -1; }, [](int) {}},
      {"plain handle", [](const WCHAR* p) { return mxfOpenShared(p, MXF_READWRITE, MXF_DENYALL); }, [](int h) { mxfClose(h); }},
      {"file layer", [](const WCHAR* p) { return fhOpen(p, fhPlain, MXF_READWRITE, MXF_DENYALL, 0); }, fhClose},
  };
  for (const auto& holder : holders) {
    SCOPED_TRACE(holder.what);
    const int h = holder.open(path.c_str());
    // A file without a header is refused whether or not it is held open, and its bytes stay the
    // same.
    EXPECT_FALSE(writeFileDescription(path.c_str(), "a description"));
    holder.close(h);
    EXPECT_EQ(dir.get("t.txt"), text);
  }
}

}  // namespace

namespace {

TEST(FileDescription, LinesAndText) {
  std::string text;
  // Each word is 5 characters, so 26 of them make 130.
  for (int i = 0; i < 26; ++i) text += "word ";  // 130 characters
  char lines[224];
  setFileDescription(lines, text.c_str());
  for (int i = 0; i < 3; ++i) {
    // The description is four lines of 56 bytes, and each holds at most 55 characters plus its
    // terminator. 130 characters fill three lines, so the fourth, at offset 168, stays empty.
    EXPECT_NE(lines[56 * i], 0) << i;
    EXPECT_LE(std::strlen(lines + 56 * i), 55u) << i;
  }
  EXPECT_EQ(lines[168], 0);
  char out[224];
  fileDescriptionText(out, lines);
  std::string joined = out;
  // Joining the lines gives back exactly the text that was split.
  EXPECT_EQ(joined, text);
  FILE_HEADER h;
  initFileHeader(&h);
  std::memcpy(h.description, lines, 224);
  char* all = descriptionLines(&h);
  // The three used lines are joined with two line feeds. The result is released with std::free.
  EXPECT_EQ(std::count(all, all + std::strlen(all), '\n'), 2);
  std::free(all);
  setFileDescription(&h, u"Z:\\data\\Project plan.mx");
  // Given a path, only the file name without its folder and extension is kept.
  EXPECT_STREQ(h.description[0], "Project plan");
  setFileDescription(lines, "");
  EXPECT_EQ(lines[0], 0);
}

}  // namespace
