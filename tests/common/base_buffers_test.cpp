/*
 * Checks the numeric rounding helpers, the decimal-place counter, the growing string MxStr, the
 * record vector Dptr_vct, the byte buffers MxBuff and Mx_Dyn_Buff, and the null-aware text copies,
 * all from common/base/buffers.h. Each test builds its own objects and checks results case by
 * case. Among these tests, only Rounding.DecimalsOfUnderEitherSeparator touches shared state: the
 * global FormatSettings, which it copies first and restores at its end so later tests see the
 * separator they started with.
 */
#include <gtest/gtest.h>

#include <string>

#include <SysUtils.hpp>

#include <cstring>
#include <vector>

#include "common/base/buffers.h"

namespace {

// roundTo rounds to a multiple of step, with halves going away from zero. 2.49999995 lies within a
// hair of the half and still rounds up, while 2.4999 is far enough below it to round down.
// Example: 1234.5678 over step 100 is 12.345678 steps, which rounds to 12 steps, giving 1200.
TEST(Rounding, HalvesAndAHairBelowGoAwayFromZero) {
  struct Case { double value, step, expected; } cases[] = {
      {2.5, 1, 3}, {-2.5, 1, -3}, {2.49999995, 1, 3}, {2.4999, 1, 2}, {0, 1, 0},
      {7.3, 0.5, 7.5}, {-7.2, 0.5, -7.0}, {1234.5678, 100, 1200},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(roundTo(c.value, c.step), c.expected) << c.value << "/" << c.step;
  // The test expects 1.005 to two places to give 1.01, and 0.1234565 to six places to give
  // 0.123457. Both halves go up even though those decimals have no exact binary form.
  EXPECT_DOUBLE_EQ(roundToDecimals(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(roundToDecimals(2.5, 0), 3);
  EXPECT_DOUBLE_EQ(roundToDecimals(0.1234565, 6), 0.123457);
  EXPECT_DOUBLE_EQ(roundToDecimals(1.26, 9), roundToDecimals(1.26, 6));  // clamped to 6
  // Numbers too large to have digits below the step keep their value, up to the largest double.
  for (double big : {1.8e302, -1.8e302, 1e303, 1.7976931348623157e308, 5e15, 2e300})
    EXPECT_EQ(roundToDecimals(big, 6), big) << big;
  // Two different huge inputs stay different, so the large-value path gives each value back
  // unchanged rather than collapsing them onto one result.
  EXPECT_NE(roundToDecimals(1e303, 6), roundToDecimals(2e303, 6));
}

TEST(Rounding, DecimalsOfUnderEitherSeparator) {
  // decimalsOf reads the global separator, so the whole FormatSettings is copied here and put back
  // at the end of the test.
  TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  EXPECT_EQ(decimalsOf(u"12,3456789"), 6);
  EXPECT_EQ(decimalsOf(u"12"), 0);
  EXPECT_EQ(decimalsOf(u"1.5"), 1);  // the "." fallback
  // Only the digits right after the separator count, so the trailing " m" adds nothing: "1,25 m"
  // gives 2.
  EXPECT_EQ(decimalsOf(u"1,25 m"), 2);
  FormatSettings.DecimalSeparator = u'.';
  EXPECT_EQ(decimalsOf(u"3.14"), 2);
  // A separator with no digits after it counts as 0 places, the same as a null text on the next
  // line.
  EXPECT_EQ(decimalsOf(u"3."), 0);
  EXPECT_EQ(decimalsOf(nullptr), 0);
  FormatSettings = saved;
}

// appendChar(0) is ignored, and an empty MxStr still answers c_str() with an empty text while
// data() stays null.
TEST(MxStrTest, AppendsTruncatesAndCompares) {
  MxStr s;
  EXPECT_STREQ(s.c_str(), "");
  s.appendChar(0);
  EXPECT_EQ(s.length(), 0);
  EXPECT_EQ(s.data(), nullptr);  // no memory for an ignored character
  std::vector<int> capacities;
  for (char c = 'a'; c <= 'z'; ++c) {
    s.appendChar(c);
    if (capacities.empty() || capacities.back() != s.capacity()) capacities.push_back(s.capacity());
  }
  // Each growth takes twice the old capacity plus 3: 0 becomes 3, then 3·2+3 = 9, 9·2+3 = 21 and
  // 21·2+3 = 45. A capacity of 45 holds the 26 letters plus the terminator.
  EXPECT_EQ(capacities, (std::vector<int>{3, 9, 21, 45}));
  EXPECT_STREQ(s.c_str(), "abcdefghijklmnopqrstuvwxyz");
  s.appendChar(0);
  EXPECT_EQ(s.length(), 26);
  s.truncate(3);
  EXPECT_STREQ(s.c_str(), "abc");
  s.truncate(5);  // lengthening shows terminators, not garbage
  EXPECT_EQ(s.length(), 5);
  EXPECT_EQ(std::strlen(s.c_str()), 3u);
  s.assign("Object");
  EXPECT_TRUE(s.equals("Object"));
  EXPECT_FALSE(s.equals("object"));
  EXPECT_FALSE(s.equals(nullptr));
  EXPECT_TRUE(s.equalsNoCase("OBJECT"));
  EXPECT_TRUE(s.endsWith("ECT"));
  EXPECT_FALSE(s.endsWith("xObject"));
  s.append("Name");
  EXPECT_STREQ(s.c_str(), "ObjectName");
  // clear keeps the buffer for reuse, so the pointer taken here is still data() afterwards. Only
  // release frees it, which leaves data() null.
  char* kept = s.data();
  s.clear();
  EXPECT_EQ(s.data(), kept);  // memory kept
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(s.equalsNoCase(nullptr));
  s.append("x");  // empty string: like assign
  EXPECT_STREQ(s.c_str(), "x");
  s.assign(nullptr);
  EXPECT_STREQ(s.c_str(), "");
  s.release();
  EXPECT_EQ(s.data(), nullptr);
}

// A null text and an empty text both construct an empty string. reserve(n) makes room for n
// characters plus the terminator and keeps the current text.
TEST(MxStrTest, ConstructedFromATextAndReservedKeepingIt) {
  MxStr a("copy");
  EXPECT_STREQ(a.c_str(), "copy");
  EXPECT_EQ(a.length(), 4);
  MxStr none(nullptr), blank("");
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(blank.empty());
  a.reserve(100);
  EXPECT_GE(a.capacity(), 101);
  EXPECT_STREQ(a.c_str(), "copy");
  EXPECT_EQ(a.length(), 4);
  const char* kept = a.c_str();
  // 4 characters already held plus 96 appended make exactly the 100 reserved, so the text must not
  // move.
  a.append(std::string(96, 'x').c_str());
  EXPECT_EQ(a.c_str(), kept);  // the reserved room took the text
  a.reserve(2);                // never shrinks
  EXPECT_EQ(a.length(), 100);
  MxStr b;
  // Unlike a fresh MxStr, reserve allocates even with no text, and the new buffer already reads as
  // an empty string.
  b.reserve(10);
  EXPECT_NE(b.data(), nullptr);
  EXPECT_STREQ(b.c_str(), "");
}

// Dptr_vct stores fixed-size records, here 12 bytes holding three ints, and add returns the new
// count. When the vector is full, the capacity becomes the count plus twice the count (1 to 3, 3
// to 9, 9 to 27); the first add takes the step, 1.
TEST(DptrVct, GrowsByTwiceTheCountAndZeroFills) {
  Dptr_vct v(12, 1);
  std::vector<int> caps{v.capacity};
  for (int i = 0; i < 27; ++i) {
    int rec[3] = {i, i * 2, i * 3};
    EXPECT_EQ(v.add(rec), i + 1);
    if (caps.back() != v.capacity) caps.push_back(v.capacity);
  }
  EXPECT_EQ(caps, (std::vector<int>{0, 1, 3, 9, 27}));
  // Record 26 was stored as {26, 52, 78}, so its third int is 78.
  EXPECT_EQ(static_cast<int*>(v.at(26))[2], 78);
  int zero[3] = {1, 1, 1};
  Dptr_vct w(12, 0);  // step 0 is taken as 1
  EXPECT_EQ(w.step, 1);
  w.add(zero);
  w.add(zero);
  EXPECT_EQ(w.capacity, 3);
  // Every record added to w holds 1s, yet the third slot of capacity 3 was never filled and reads
  // 0. This shows that growth zero-fills the new room.
  EXPECT_EQ(static_cast<int*>(w.at(2))[0], 0);
  // reset frees the storage and returns count, capacity and items to their empty state.
  w.reset();
  EXPECT_EQ(w.count, 0);
  EXPECT_EQ(w.capacity, 0);
  EXPECT_EQ(w.items, nullptr);
}

// The first growths fit the request exactly: capacity 3 after "abc", then 5 after extend(2).
// appendByte instead grows to twice the capacity plus 2.
TEST(MxBuffTest, AppendExtendAndAppendByte) {
  MxBuff b;
  b.append("abc", 3);
  b.append(nullptr, 0);  // nothing for n < 1
  EXPECT_EQ(b.length, 3);
  EXPECT_EQ(b.capacity, 3);
  // extend returns a pointer to the new room for the caller to fill. With a null source it writes
  // nothing there.
  std::uint8_t* at = b.extend(2, nullptr);
  at[0] = 'd';
  at[1] = 'e';
  EXPECT_EQ(b.capacity, 5);
  b.appendByte('f');
  EXPECT_EQ(b.capacity, 12);  // 2 × 5 + 2
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.length), "abcdef");
  Mx_Dyn_Buff d;
  // ensure grows the block only when asked for more than max, and returns the same block for
  // smaller requests. release sets max back to 0.
  void* p = d.ensure(10);
  EXPECT_EQ(d.max, 10);
  EXPECT_EQ(d.ensure(5), p);
  EXPECT_EQ(d.max, 10);
  d.release();
  EXPECT_EQ(d.max, 0);
}

// Both copies come back as blocks the caller frees with std::free. A null input gives null rather
// than an empty copy.
TEST(TextCopies, NullAndContent) {
  EXPECT_EQ(strDup(nullptr), nullptr);
  EXPECT_EQ(wcsDup(nullptr), nullptr);
  char* a = strDup("\xa3\xf3\x64\x9f");
  EXPECT_STREQ(a, "\xa3\xf3\x64\x9f");
  std::free(a);
  WCHAR* w = wcsDup(u"Łódź");
  EXPECT_EQ(std::u16string(w), u"Łódź");
  std::free(w);
}

}  // namespace
