/*
 * Tests the std helpers that write typed values to a buffered file handle and read them back in
 * the same order. Each reader reports failure through a shared ok flag. Every test writes into a
 * fresh empty file and seeks the image back to 0 before reading. The blob test also moves MxBuff
 * blobs through the same handles.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base/buffers.h"
#include "common/base/files.h"
#include "extras64/file_layer.h"
#include "extras64/std_rdwr.h"
#include "support/temp_dir.h"

namespace {

class StdRdwr : public ::testing::Test {
 protected:
  // Creates an empty v.bin in the test's temporary folder and opens it buffered for reading and
  // writing. A negative handle means the open failed.
  int open() {
    dir.put("v.bin", "");
    return fhOpenBuffered(dir.win("v.bin").c_str(), fhBuffered, MXF_READWRITE, 0);
  }
  TempDir dir{"stdrdwr"};
};

TEST_F(StdRdwr, RoundTripWithOneOkFlag) {
  const int h = open();
  ASSERT_GE(h, 0);
  MxStr empty, shortText;
  shortText.assign("short");
  EXPECT_TRUE(stdWriteByte(h, 0xAB));
  EXPECT_TRUE(stdWriteBool(h, true));
  EXPECT_TRUE(stdWriteInt16(h, static_cast<std::int16_t>(-2)));
  EXPECT_TRUE(stdWriteInt32(h, static_cast<std::int32_t>(-70000)));
  // The unsigned value goes through the 32-bit writer and is read back with stdReadUInt32.
  EXPECT_TRUE(stdWriteInt32(h, 4000000000u));
  // The pointer is read back as a 64-bit integer.
  EXPECT_TRUE(stdWritePointer(h, reinterpret_cast<void*>(0x1234)));
  EXPECT_TRUE(stdWriteCountedText(h, "ab", nullptr));
  EXPECT_TRUE(stdWriteCountedWide(h, u"ż", nullptr));
  EXPECT_TRUE(stdWriteShortString(h, empty));
  EXPECT_TRUE(stdWriteShortString(h, shortText));
  EXPECT_TRUE(stdWriteAnsiString(h, AnsiString("ansi")));
  EXPECT_TRUE(stdWriteUnicodeString(h, UnicodeString(u"uni")));
  fhImageSeek(h, 0, 0);
  bool ok = true;
  // Peeking does not advance, so the next read returns the same byte.
  EXPECT_EQ(stdPeekByte(h, &ok), 0xAB);
  EXPECT_EQ(stdReadByte(h, &ok), 0xAB);
  bool b = false;
  EXPECT_TRUE(stdReadBool(h, b));
  EXPECT_TRUE(b);
  EXPECT_EQ(stdReadInt16(h, &ok), -2);
  EXPECT_EQ(stdReadInt32(h, &ok), -70000);
  EXPECT_EQ(stdReadUInt32(h, &ok), 4000000000u);
  EXPECT_EQ(stdReadInt64(h, &ok), 0x1234);
  char text[8];
  EXPECT_TRUE(stdReadCountedText(h, text, 8, &ok));
  EXPECT_STREQ(text, "ab");
  WCHAR wide[4];
  EXPECT_TRUE(stdReadCountedWide(h, wide, 4, &ok));
  EXPECT_EQ(std::u16string(wide), u"ż");
  MxStr s1, s2;
  s1.assign("was");
  // Reading replaces the old contents, even when the stored string is empty.
  EXPECT_TRUE(stdReadShortString(h, s1));
  EXPECT_STREQ(s1.c_str(), "");
  EXPECT_TRUE(stdReadShortString(h, s2));
  EXPECT_STREQ(s2.c_str(), "short");
  AnsiString a;
  EXPECT_TRUE(stdReadAnsiString(h, a));
  EXPECT_STREQ(a.c_str(), "ansi");
  UnicodeString u;
  EXPECT_TRUE(stdReadUnicodeString(h, u));
  EXPECT_EQ(u, u"uni");
  EXPECT_TRUE(ok);
  // Past the end a reader returns 0 and clears ok.
  EXPECT_EQ(stdReadInt32(h, &ok), 0);  // at the end
  EXPECT_FALSE(ok);
  stdReadByte(h, &ok);
  EXPECT_FALSE(ok);  // never set back
  fhClose(h);
}

TEST_F(StdRdwr, StoredForms) {
  const int h = open();
  MxStr empty;
  EXPECT_TRUE(stdWriteShortString(h, empty));
  EXPECT_TRUE(stdWriteCountedText(h, nullptr, nullptr));
  // The empty short string and the null counted text together take exactly four zero bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fhAddress(h, 0)), fhSize(h)), std::string(4, '\0'));
  fhClose(h);
}

TEST_F(StdRdwr, CountedTextThatDoesNotFit) {
  const int h = open();
  stdWriteCountedText(h, "abc", nullptr);  // n = 4
  fhImageSeek(h, 0, 0);
  char small[4] = "zz";
  bool ok = true;
  // The read fails, clears ok and empties the buffer instead of leaving its old text.
  EXPECT_FALSE(stdReadCountedText(h, small, 4, &ok));
  EXPECT_FALSE(ok);
  EXPECT_STREQ(small, "");
  fhClose(h);
}

TEST_F(StdRdwr, BlobsThroughHandles) {
  const int h = open();
  MxBuff blob;
  blob.setContents("payload", 7);
  EXPECT_TRUE(blob.writeBlobTo(h));
  fhImageSeek(h, 0, 0);
  MxBuff back;
  EXPECT_TRUE(back.readBlobFrom(h));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data), 7), "payload");
  fhImageSeek(h, 0, 0);
  MxBuff view;
  EXPECT_TRUE(view.attachImage(h));
  EXPECT_FALSE(view.owns);
  // The view points into the file image just after the 4-byte length; it does not copy the data
  // and does not own it.
  EXPECT_EQ(view.data, fhAddress(h, 4));
  // No further blob follows, so a second attach fails.
  EXPECT_FALSE(view.attachImage(h));  // nothing more
  // A damaged length is refused.
  fhImageSeek(h, 0, 0);
  stdWriteInt32(h, static_cast<std::int32_t>(0x7FFFFFFF));
  fhImageSeek(h, 0, 0);
  EXPECT_FALSE(back.readBlobFrom(h));
  fhImageSeek(h, 0, 0);
  EXPECT_FALSE(view.attachImage(h));
  fhClose(h);
}

}  // namespace
