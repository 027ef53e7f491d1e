/*
 * Checks the Windows-1250 to ISO-8859-2 converters and their reverse, in the in-place, copying and
 * counted forms, against kPairs. kPairs holds the only six bytes the tests expect to change, and
 * every other byte must pass through unchanged. expectedIso and expectedW1250 derive the expected
 * byte in each direction from that table. The tests then compare every byte, round trips,
 * terminator writing, exact counts and the use of one buffer as both source and destination.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "extras64/codepage_iso2.h"

namespace {

// The six letters the two code pages place differently: Windows-1250 -> ISO-8859-2.
const std::map<int, int> kPairs = {{0x8C, 0xA6}, {0x8F, 0xAC}, {0x9C, 0xB6},
                                   {0x9F, 0xBC}, {0xA5, 0xA1}, {0xB9, 0xB1}};

// Looks the byte up as a Windows-1250 key, so 0x8C gives 0xA6, while a byte outside the table,
// such as 0x41, is returned as it is.
int expectedIso(int w) {
  auto it = kPairs.find(w);
  return it == kPairs.end() ? w : it->second;
}
// Reverse lookup by scanning the values; the six values differ, so 0xA6 gives 0x8C and any other
// byte comes back unchanged.
int expectedW1250(int iso) {
  for (const auto& [w, i] : kPairs)
    if (i == iso) return w;
  return iso;
}

TEST(CodePageIso2, EveryByteBothWays) {
  // Byte 0 would end the string for the in-place and copy forms, so it is checked only through the
  // counted call after the loop.
  for (int b = 1; b < 256; ++b) {
    char text[2] = {static_cast<char>(b), 0};
    w1250ToIso2(text);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), expectedIso(b)) << "W1250 byte " << b;
    char back[2];
    iso2ToW1250Copy(back, text);
    // Bytes that are the ISO code of one of the six and not themselves one of them come back
    // as the Windows-1250 letter; everything else returns to itself.
    EXPECT_EQ(static_cast<unsigned char>(back[0]), expectedW1250(expectedIso(b))) << "W1250 byte " << b;
    char iso[2] = {static_cast<char>(b), 0};
    // The raw byte is read as ISO text here, so 0xA6 becomes 0x8C, while 0x8C itself is not an ISO
    // value in the table and stays 0x8C.
    iso2ToW1250(iso);
    EXPECT_EQ(static_cast<unsigned char>(iso[0]), expectedW1250(b)) << "ISO byte " << b;
  }
  // Byte 0 through the counted form.
  char zero = 0, out = 'x';
  w1250ToIso2Count(&out, &zero, 1);
  EXPECT_EQ(out, 0);
}

TEST(CodePageIso2, SixLettersRoundTrip) {
  for (const auto& [w, i] : kPairs) {
    char t[2] = {static_cast<char>(w), 0};
    // The nested call relies on w1250ToIso2 returning its argument, which iso2ToW1250 then
    // converts back in place.
    iso2ToW1250(w1250ToIso2(t));
    EXPECT_EQ(static_cast<unsigned char>(t[0]), w);
  }
}

TEST(CodePageIso2, WordInPlaceAndBack) {
  char text[] = "\x8Cl\xB9sk";
  EXPECT_EQ(std::string(w1250ToIso2(text)), "\xA6l\xB1sk");
  EXPECT_EQ(std::string(iso2ToW1250(text)), "\x8Cl\xB9sk");
  EXPECT_EQ(w1250ToIso2(nullptr), nullptr);
}

TEST(CodePageIso2, CopyFormsWriteTheTerminator) {
  char out[8];
  // Filling with 'x' shows which bytes were written; the third byte must be the terminator.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(w1250ToIso2Copy(out, "\x9F\xA5"), out);
  EXPECT_EQ(std::string(out, 3), std::string("\xBC\xA1\0", 3));
  std::memset(out, 'x', sizeof out);
  iso2ToW1250Copy(out, "\xBC\xA1");
  EXPECT_EQ(std::string(out, 3), std::string("\x9F\xA5\0", 3));
}

TEST(CodePageIso2, CountedFormsWriteExactlyCount) {
  struct Case {
    std::string source;
    int count;
    std::string expected;  // the eight bytes of the destination afterwards
  };
  // The source is split into two literals because a hex escape takes every following hex digit and
  // would swallow the "A". Count 0 writes nothing, and count 3 converts "A" but writes no
  // terminator.
  const Case cases[] = {
      {"\x8C\x9C" "A", 0, "xxxxxxxx"},
      {"\x8C\x9C" "A", 3, "\xA6\xB6" "Axxxxx"},
      {"\x8C\x9C" "A", 2, "\xA6\xB6xxxxxx"},
  };
  for (const auto& c : cases) {
    char out[8];
    std::memset(out, 'x', sizeof out);
    w1250ToIso2Count(out, c.source.c_str(), c.count);
    EXPECT_EQ(std::string(out, 8), c.expected) << c.count;
  }
  char out[4];
  std::memset(out, 'x', sizeof out);
  iso2ToW1250Count(out, "\xA6\xB6", 2);
  EXPECT_EQ(std::string(out, 4), "\x8C\x9Cxx");
}

TEST(CodePageIso2, SameBufferIsAllowed) {
  char text[] = "\xA5\xB9";
  w1250ToIso2Copy(text, text);
  EXPECT_EQ(std::string(text), "\xA1\xB1");
  iso2ToW1250Count(text, text, 2);
  EXPECT_EQ(std::string(text), "\xA5\xB9");
}

}  // namespace
