/*
 * Tests MxBuff, a growable byte buffer with little-endian typed writers and matching readers that
 * move a read position, plus views attached to memory the buffer does not own. Readers given a
 * default return it when too few bytes remain; several readers without one throw MxReadException.
 * The file tests save, append and pass blobs, each a 4-byte length followed by its bytes. One save
 * that cannot finish must leave the old file as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <System.hpp>

#include "common/base/buffers.h"
#include "common/base/files.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace {

// Copies the buffer's bytes from data up to length so they can be compared as a string.
std::string bytes(const MxBuff& b) { return std::string(reinterpret_cast<const char*>(b.data), static_cast<std::size_t>(b.length)); }

TEST(TypedBuffer, StoredForms) {
  struct Case {
    const char* what;
    void (*write)(MxBuff&);
    std::string stored;
  };
  // Integers and floats are stored little-endian. C texts keep their zero byte and wide texts keep
  // a two-byte zero. Counted texts start with a 16-bit count that includes the zero, and the wide
  // count is in bytes: one character plus its zero is 2 + 2 = 4. A null counted text is just a
  // count of 0.
  const Case cases[] = {
      {"int16", [](MxBuff& b) { b.writeInt16(static_cast<std::int16_t>(-2)); }, std::string("\xFE\xFF", 2)},
      {"uint32", [](MxBuff& b) { b.writeInt32(0x01020304u); }, "\x04\x03\x02\x01"},
      {"float", [](MxBuff& b) { b.writeFloat(1.0f); }, std::string("\x00\x00\x80\x3F", 4)},
      {"double", [](MxBuff& b) { b.writeDouble(1.0); }, std::string("\0\0\0\0\0\0\xF0\x3F", 8)},
      {"c text", [](MxBuff& b) { b.writeCText("ab"); }, std::string("ab\0", 3)},
      {"null c text", [](MxBuff& b) { b.writeCText(nullptr); }, std::string("\0", 1)},
      {"wide text", [](MxBuff& b) { b.writeWideText(u"a"); }, std::string("a\0\0\0", 4)},
      {"counted ab", [](MxBuff& b) { b.writeCountedText("ab"); }, std::string("\x03\x00" "ab\0", 5)},
      {"counted null", [](MxBuff& b) { b.writeCountedText(nullptr); }, std::string("\0\0", 2)},
      {"counted wide", [](MxBuff& b) { b.writeCountedWide(u"\u017C"); }, std::string("\x04\x00\x7C\x01\0\0", 6)},
      {"counted ansi", [](MxBuff& b) { b.writeCountedAnsi(AnsiString("x")); }, std::string("\x02\x00x\0", 4)},
      {"unicode text", [](MxBuff& b) { b.writeUnicodeText(UnicodeString(u"b")); }, std::string("b\0\0\0", 4)},
      {"date", [](MxBuff& b) { b.writeDate16(0x2EF7); }, "\xF7\x2E"},
      {"pointer", [](MxBuff& b) { b.writePointer(reinterpret_cast<void*>(0x1122)); }, std::string("\x22\x11\0\0\0\0\0\0", 8)},
  };
  for (const Case& c : cases) {
    MxBuff b;
    c.write(b);
    EXPECT_EQ(bytes(b), c.stored) << c.what;
  }
  MxBuff blob, outer;
  blob.setContents("xyz", 3);
  // A blob is a 32-bit length followed by the raw bytes, with no terminator.
  outer.writeBlob(blob);
  EXPECT_EQ(bytes(outer), std::string("\x03\0\0\0xyz", 7));
}

TEST(TypedBuffer, RoundTripOfEveryType) {
  // The small starting capacity of 4 makes the buffer grow several times during the writes.
  MxBuff b(4);
  const std::uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  b.writeInt16(static_cast<std::int16_t>(-300));
  // The unsigned 65000 goes through the 16-bit writer and is read back with readUInt16.
  b.writeInt16(static_cast<std::uint16_t>(65000));
  b.writeInt32(static_cast<std::int32_t>(-70000));
  b.writeInt32(4000000000u);
  b.writeFloat(2.5f);
  b.writeDouble(-1e300);
  b.writeCText("text");
  b.writeWideText(u"żółw");
  b.writeCountedText("counted");
  b.writeCountedWide(u"wide");
  b.writeCountedText(nullptr);
  b.writeDate16(0x2EF7);
  b.writeGuid(guid);
  b.writeAnsiText(AnsiString("ansi"));
  b.writeUnicodeText(UnicodeString(u"uni"));
  b.writeCountedAnsi(AnsiString("short"));
  std::uint8_t one = 1;
  b.writeRaw(&one, 1);
  b.writePointer(&one);

  // Reading starts again from data, and each value must be read in the order it was written.
  b.readPos = b.data;
  EXPECT_EQ(b.readInt16(), -300);
  EXPECT_EQ(b.readUInt16(), 65000);
  EXPECT_EQ(b.readInt32(), -70000);
  EXPECT_EQ(b.readUInt32(), 4000000000u);
  EXPECT_EQ(b.readFloat(), 2.5f);
  EXPECT_EQ(b.readDouble(), -1e300);
  EXPECT_STREQ(b.readCText(), "text");
  UnicodeString w;
  // readUnicodeText returns the number of bytes consumed: four 2-byte characters plus the 2-byte
  // zero make 10.
  EXPECT_EQ(b.readUnicodeText(w), 10);
  EXPECT_EQ(w, u"żółw");
  // The New readers return memory that the caller releases with std::free.
  char* counted = b.readNewCountedText();
  EXPECT_STREQ(counted, "counted");
  std::free(counted);
  WCHAR* wide = b.readNewCountedWide();
  EXPECT_EQ(std::u16string(wide), u"wide");
  std::free(wide);
  // A counted text stored as null is read back as null.
  EXPECT_EQ(b.readCountedText(), nullptr);
  std::uint16_t date = 0;
  b.readDate16(date);
  EXPECT_EQ(date, 0x2EF7);
  std::uint8_t g[16] = {};
  b.readGuid(g, guid);
  EXPECT_EQ(std::memcmp(g, guid, 16), 0);
  AnsiString a;
  // The result counts the zero byte as well: "ansi" is 4 + 1 = 5.
  EXPECT_EQ(b.readAnsiText(a), 5);
  EXPECT_STREQ(a.c_str(), "ansi");
  // The overload that takes a default returns the text it read.
  EXPECT_EQ(b.readUnicodeText(UnicodeString(u"def")), u"uni");
  MxStr s;
  b.readCountedShortString(s);
  EXPECT_STREQ(s.c_str(), "short");
  // The single raw byte 1 is read back as true.
  EXPECT_TRUE(b.readBool());
  EXPECT_EQ(b.readPointer(nullptr), &one);
  // A remaining count of 0 shows that each reader consumed exactly what its writer wrote.
  EXPECT_EQ(b.remaining(), 0);
}

TEST(TypedBuffer, TooFewBytes) {
  MxBuff b;
  b.setContents("\x01\x02\x03", 3);
  // A failed read does not move the position, so all three bytes remain after the throw and after
  // the default.
  EXPECT_THROW(b.readInt32(), MxReadException);
  EXPECT_EQ(b.remaining(), 3);
  EXPECT_EQ(b.readInt32(77), 77);
  EXPECT_EQ(b.remaining(), 3);
  EXPECT_THROW(b.readDouble(), MxReadException);
  EXPECT_EQ(b.readDouble(1.5), 1.5);
  EXPECT_EQ(b.readFloat(0.5f), 0.5f);
  EXPECT_EQ(b.readPointer(&b), &b);
  EXPECT_THROW(b.readInt64(), MxReadException);
  // Bytes 01 02 read little-endian give 0x0201 and leave one byte; the next 16-bit read falls back
  // to its default.
  EXPECT_EQ(b.readUInt16(), 0x0201);
  EXPECT_EQ(b.readUInt16(static_cast<std::uint16_t>(9)), 9);
  EXPECT_EQ(b.readChar('d'), '\x03');
  EXPECT_EQ(b.readUChar(7), 7);
  EXPECT_EQ(b.readBool(true), true);
  EXPECT_THROW(b.readUInt8(), MxReadException);
  std::uint16_t date = 5;
  // With nothing left, readDate16 writes 0 into its target instead of throwing.
  b.readDate16(date);
  EXPECT_EQ(date, 0);
  // skip and readRaw report that the buffer is used up by returning null and false.
  EXPECT_EQ(b.skip(1), nullptr);
  EXPECT_FALSE(b.readRaw(nullptr, 1));
}

TEST(TypedBuffer, DamagedTexts) {
  struct Case {
    const char* what;
    std::string stored;
  };
  // Counted lengths beyond the data, texts without their zero.
  for (const Case& c : {Case{"count beyond", std::string("\x09\0ab", 4)}, Case{"no zero", std::string("\x02\0ab", 4)},
                        Case{"one byte", std::string("\x05", 1)}}) {
    MxBuff b;
    b.setContents(c.stored.data(), static_cast<int>(c.stored.size()));
    EXPECT_THROW(b.readCountedText(), MxReadException) << c.what;
    // Every damaged case returns the given default, and readCountedInto empties the caller's
    // buffer.
    EXPECT_EQ(b.readCountedText("default"), std::string("default")) << c.what;
    char small[4] = "zz";
    b.readCountedInto(small, 4);
    EXPECT_STREQ(small, "") << c.what;
  }
  MxBuff noZero;
  noZero.setContents("abc", 3);
  // Without a closing zero, the C and wide readers return null, readUnicodeText reports 0 bytes,
  // and the forms that take a default return it.
  EXPECT_EQ(noZero.readCText(), nullptr);
  EXPECT_EQ(noZero.readWideText(), nullptr);
  UnicodeString u;
  EXPECT_EQ(noZero.readUnicodeText(u), 0);
  EXPECT_EQ(noZero.readUnicodeText(UnicodeString(u"def")), u"def");
  MxStr s;
  s.assign("old");
  // The fallback replaces the old contents.
  noZero.readCountedShortString(s, "fallback");
  EXPECT_STREQ(s.c_str(), "fallback");
  // A counted text longer than the caller's buffer is not copied.
  MxBuff longer;
  longer.writeCountedText("abcdef");
  longer.readPos = longer.data;
  char small[4] = "zz";
  longer.readCountedInto(small, 4);
  EXPECT_STREQ(small, "");
  // The oversized text is still consumed, so nothing is left to read.
  EXPECT_EQ(longer.remaining(), 0);
}

TEST(TypedBuffer, BlobViews) {
  MxBuff source, inner;
  inner.setContents("hello", 5);
  source.writeBlob(inner);
  source.readPos = source.data;
  MxBuff view;
  view.setContents("own", 3);  // freed when the view is attached
  EXPECT_TRUE(view.owns);
  // The view points into source's data just after the 4-byte length and does not own that memory.
  EXPECT_TRUE(source.readBlobView(view));
  EXPECT_FALSE(view.owns);
  EXPECT_EQ(bytes(view), "hello");
  EXPECT_EQ(view.data, source.data + 4);
  // Writing to a non-owning view throws.
  EXPECT_THROW(view.writeInt32(1), MxReadException);
  // Damaged lengths: negative, or more than remains.
  for (std::int32_t n : {-1, 6, 0x7FFFFFFF}) {
    MxBuff b;
    b.writeInt32(n);
    b.writeRaw("hello", 5);
    b.readPos = b.data;
    MxBuff target;
    EXPECT_THROW(b.readBlobView(target), MxReadException) << n;
    // Each refused length leaves the position at the start, so all 4 + 5 bytes remain.
    EXPECT_EQ(b.remaining(), 9) << n;
  }
  MxBuff shortOne;
  shortOne.setContents("\x01\x00", 2);
  MxBuff target;
  // Fewer than four bytes for the length give false, not an exception.
  EXPECT_FALSE(shortOne.readBlobView(target));
}

TEST(TypedBuffer, ContentsAndViews) {
  MxBuff b(8);
  EXPECT_EQ(b.capacity, 8);
  EXPECT_EQ(b.length, 0);
  // setContents grows the capacity when needed and resets readPos to data.
  b.setContents("0123456789", 10);
  EXPECT_EQ(b.length, 10);
  EXPECT_GE(b.capacity, 10);
  EXPECT_EQ(b.readPos, b.data);
  char memory[4] = {'a', 'b', 'c', 'd'};
  // attach points data at the caller's memory. reset below drops it, leaving data null and the
  // buffer owning its memory again.
  b.attach(memory, 4);
  EXPECT_EQ(b.data, reinterpret_cast<std::uint8_t*>(memory));
  EXPECT_EQ(b.readUInt8(), 'a');
  b.reset();
  EXPECT_EQ(b.data, nullptr);
  EXPECT_TRUE(b.owns);
  b.writeCText("x");
  // freeData releases the owned memory and sets the length to 0.
  b.freeData();
  EXPECT_EQ(b.length, 0);
  EXPECT_EQ(b.data, nullptr);
}

class TypedBufferFiles : public ::testing::Test {
 protected:
  TempDir dir{"typedbuf"};
};

TEST_F(TypedBufferFiles, SaveReplacesALongerFile) {
  dir.put("f.bin", std::string(100, 'o'));
  MxBuff b;
  b.setContents("0123456789", 10);
  // The save truncates: the 100-byte file ends up holding exactly the 10 buffer bytes. A folder
  // that does not exist makes the save fail.
  EXPECT_TRUE(b.saveToFile(dir.win("f.bin").c_str()));
  EXPECT_EQ(dir.get("f.bin"), "0123456789");
  EXPECT_FALSE(b.saveToFile(dir.win("no/such/f.bin").c_str()));
}

TEST_F(TypedBufferFiles, SaveThatCannotBeWrittenWholeKeepsTheOldFile) {
  const std::string old(1000, 'o');
  dir.put("f.bin", old);
  MxBuff b;
  const std::string content(100000, 'n');
  b.setContents(content.data(), static_cast<int>(content.size()));
  // A full disk: the file cannot grow past 4,096 bytes.
  EXPECT_EQ(runWithFileSizeLimit(4096, [&] { return b.saveToFile(dir.win("f.bin").c_str()) ? 1 : 0; }), 0);
  // The old contents survive a failed save.
  EXPECT_EQ(dir.get("f.bin"), old);
  // A name no file system takes.
  EXPECT_FALSE(b.saveToFile(dir.win(std::string(5000, 'n')).c_str()));
  // Only f.bin remains, so the failed saves left no other file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(dir.get("f.bin"), old);
}

TEST_F(TypedBufferFiles, AppendFile) {
  dir.put("a.bin", "tail");
  MxBuff b;
  b.writeCText("head");
  // appendFile adds the file's bytes after the existing ones and returns 0. A missing file gives a
  // negative result.
  EXPECT_EQ(b.appendFile(dir.win("a.bin").c_str()), 0);
  EXPECT_EQ(bytes(b), std::string("head\0tail", 9));
  EXPECT_LT(b.appendFile(dir.win("missing.bin").c_str()), 0);
  char memory[2];
  MxBuff view;
  view.attach(memory, 2);
  // A view cannot grow, so appending a file to it throws.
  EXPECT_THROW(view.appendFile(dir.win("a.bin").c_str()), MxReadException);
}

TEST_F(TypedBufferFiles, BlobsThroughPlainFiles) {
  MxBuff blob;
  blob.setContents("payload", 7);
  int h = mxfOpen(dir.win("b.bin").c_str(), MXF_WRITE | MXF_CREATEALWAYS);
  // writeBlobToPlain returns the payload's byte count, 7, without the length field.
  EXPECT_EQ(blob.writeBlobToPlain(h), 7);
  mxfClose(h);
  h = mxfOpen(dir.win("b.bin").c_str(), MXF_READ);
  MxBuff back;
  EXPECT_TRUE(back.readBlobFromPlain(h));
  EXPECT_EQ(bytes(back), "payload");
  // When the read fails at the end of the file, the previous contents stay in place.
  EXPECT_FALSE(back.readBlobFromPlain(h));  // nothing more
  EXPECT_EQ(bytes(back), "payload");
  mxfClose(h);
  dir.put("bad.bin", std::string("\xFF\xFF\xFF\x7F" "ab", 6));
  h = mxfOpen(dir.win("bad.bin").c_str(), MXF_READ);
  // The stored length is far larger than the two bytes that follow, so the read is refused and the
  // old contents stay.
  EXPECT_FALSE(back.readBlobFromPlain(h));
  EXPECT_EQ(bytes(back), "payload");
  mxfClose(h);
}

}  // namespace
