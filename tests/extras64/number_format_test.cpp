/*
 * Checks the number formatting, rounding, separator, hexadecimal, identifier and packed-date
 * helpers against expected texts. The fixture copies the global FormatSettings in SetUp and writes
 * it back in TearDown, so each test can set its own decimal separator through separator() without
 * affecting the next. Many helpers return a const char* into a ring of kResultBuffers buffers,
 * each kResultSize long. A result must therefore be compared or copied before later calls reuse
 * its buffer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <SysUtils.hpp>

#include "extras64/number_format.h"

namespace {

// Runs with a decimal separator of its own and restores the settings.
class NumberFormat : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = FormatSettings; }
  void TearDown() override { FormatSettings = saved_; }
  static void separator(char16_t c) { FormatSettings.DecimalSeparator = c; }

 private:
  TFormatSettings saved_;
};

// Byte expected between groups of three integer digits in the grouped texts.
const std::string nb = "\xA0";

TEST_F(NumberFormat, Rounded) {
  struct Case {
    double value;
    int decimals;
    char16_t separator;
    std::string expected;
  };
  // Zero gives an empty text, while -0.004 keeps its minus as -0.00. 2.345 is expected to round up
  // to 2.35 though it has no exact binary form. 999.5 at no decimals carries into a new group, and
  // 5e18 falls back to exponent form. Asking nine decimals of 1.25 yields six.
  for (const Case& c : {Case{1234567.891, 2, u',', "1" + nb + "234" + nb + "567,89"}, Case{1234567.891, 2, u'.', "1" + nb + "234" + nb + "567.89"},
                        Case{0.0, 2, u'.', ""}, Case{-0.004, 2, u'.', "-0.00"}, Case{2.345, 2, u'.', "2.35"},
                        Case{-2.345, 2, u'.', "-2.35"}, Case{999.5, 0, u'.', "1" + nb + "000"}, Case{5e18, 2, u'.', "5.000000000000000000e+18"},
                        Case{1.25, 9, u'.', "1.250000"}}) {
    separator(c.separator);
    EXPECT_EQ(formatRounded(c.value, c.decimals), c.expected) << c.value;
  }
  EXPECT_STREQ(formatRounded2(3.14159), "3.14");
  EXPECT_STREQ(formatDecimals(3.14159, 3), "3.142");
}

TEST_F(NumberFormat, OtherNumberTexts) {
  struct Case {
    std::string got;  // copied at once: the table holds more results than the ring
    std::string expected;
  };
  separator(u'.');
  // The last argument of formatTrimmed is the least number of decimals kept, so 2.0 prints as 2
  // with 0 and as 2.00 with 2. formatAmount and formatMicro give an empty text for values this
  // small, and formatUnlessOne gives one for exactly 1.
  for (const Case& c : {Case{formatAmount(0.0009), ""}, Case{formatAmount(1234.5), "1" + nb + "234.50"},
                        Case{formatFixed(-0.001, 2, false, 0), "0.00"}, Case{formatFixed(1234.5, 1, true, 0), "1" + nb + "234.5"},
                        Case{formatTrimmed(2.5, 3, 0), "2.5"}, Case{formatTrimmed(2.0, 3, 0), "2"},
                        Case{formatTrimmed(2.0, 3, 2), "2.00"}, Case{formatTrimmed(20.0, 0, 0), "20"},
                        Case{formatMicro(0.0000001), ""}, Case{formatMicro(1.5), "1.5"}, Case{formatMicro(0.000002), "0.000002"},
                        Case{formatUnlessOne(1.0, 2), ""}, Case{formatUnlessOne(1.5, 2), "1.50"},
                        Case{formatNonZeroInt(0), ""}, Case{formatNonZeroInt(-5), "-5"},
                        Case{formatNonZeroUnsigned(1234567u), "1" + nb + "234" + nb + "567"}, Case{formatInt(-12), "-12"},
                        Case{format2(1234.567), "1234.57"}, Case{formatG(0.1, 0), "0.1"}, Case{formatPrecision(1.23456, 3, 0), "1.235"},
                        Case{formatLf(1.5), "1.500000"}}) {
    EXPECT_EQ(c.got, c.expected);
  }
  // With a comma separator, the last argument of formatFixed selects it (1) or keeps a point (0);
  // format2 is expected to print a point here.
  separator(u',');
  EXPECT_STREQ(formatTrimmed(2.5, 3, 0), "2,5");
  EXPECT_STREQ(formatFixed(2.5, 1, false, 1), "2,5");
  EXPECT_STREQ(formatFixed(2.5, 1, false, 0), "2.5");
  EXPECT_STREQ(format2(2.5), "2.50");
  EXPECT_STREQ(formatG(2.5, 1), "2,5");
  EXPECT_EQ(std::u16string(formatTrimmedWide(2.50, 3, 0)), u"2,5");
  EXPECT_EQ(std::u16string(formatIntWide(-42)), u"-42");
}

TEST_F(NumberFormat, HugeValuesStayInTheBuffer) {
  separator(u'.');
  // Each formatter gets values whose fixed notation would run to hundreds of digits, and infinity;
  // every text must end inside its buffer.
  for (double v : {1e93, -1e200, 1e300, HUGE_VAL}) {
    for (const char* t : {formatFixed(v, 6, true, 1), formatTrimmed(v, 6, 0), formatUnlessOne(v, 6), format2(v),
                          formatPrecision(v, 60, 1), formatLf(v), formatMicro(v), formatRounded(v, 6), formatAmount(v)}) {
      EXPECT_LT(std::strlen(t), static_cast<std::size_t>(kResultSize)) << v;
    }
  }
  // Fixed notation of 1e200 switches to exponent form with the two requested decimals.
  EXPECT_STREQ(formatFixed(1e200, 2, false, 0), "1.00e+200");
}

TEST_F(NumberFormat, ValuesNearTheLargestDouble) {
  separator(u'.');
  const double big = 1.7976931348623157e308;
  EXPECT_STREQ(formatRounded(big, 2), "1.797693134862315708e+308");
  EXPECT_STREQ(formatRounded(-big, 0), "-1.797693134862315708e+308");
  EXPECT_STREQ(formatMicro(big), "1.797693e+308");
  EXPECT_STREQ(formatMicro(-1e300), "-1.000000e+300");
  double v = big;
  // Multiplying values this large by a power of ten overflows a double; both rounding helpers are
  // expected to return them unchanged.
  EXPECT_EQ(roundDecimalsInPlace(&v, 6), big);
  EXPECT_EQ(roundCents(-big), -big);
}

TEST_F(NumberFormat, ZeroHasNoSign) {
  separator(u'.');
  struct Case {
    double value;
    int decimals;
    int minDecimals;
    const char* expected;
  };
  // A value that rounds to zero at the given decimals prints without a minus, while -0.006 rounds
  // to -0.01 and keeps it. minDecimals pads the zero with that many decimals.
  for (const Case& c : {Case{-0.0, 2, 0, "0"}, Case{-0.0, 0, 0, "0"}, Case{-0.001, 2, 0, "0"}, Case{-0.001, 2, 2, "0.00"},
                        Case{-0.006, 2, 0, "-0.01"}, Case{0.0, 3, 1, "0.0"}})
    EXPECT_STREQ(formatTrimmed(c.value, c.decimals, c.minDecimals), c.expected) << c.value << " " << c.decimals;
}

TEST_F(NumberFormat, RingOfResults) {
  const char* first = formatInt(1);
  // Fills the rest of the ring, so the first result is the oldest one still held.
  for (int i = 2; i <= kResultBuffers; ++i) formatInt(i);
  EXPECT_STREQ(first, "1");  // still valid after 19 more calls
  const char* twentyFirst = formatInt(21);
  // The next result takes the oldest buffer again, overwriting the text that first points to.
  EXPECT_EQ(twentyFirst, first);
  EXPECT_STREQ(first, "21");
}

TEST_F(NumberFormat, Rounding) {
  struct Case {
    double value;
    int expected;
  };
  // roundAway moves any fraction away from zero (2.1 to 3, -2.1 to -3) and clamps to the int
  // range. So 3e9 and infinity give INT_MAX, their negatives give INT_MIN, and NaN gives 0.
  for (const Case& c : {Case{2.0, 2}, Case{2.1, 3}, Case{-2.1, -3}, Case{0.0, 0}, Case{2147483646.5, 2147483647},
                        Case{3e9, 2147483647}, Case{-3e9, -2147483647 - 1}, Case{HUGE_VAL, 2147483647},
                        Case{-HUGE_VAL, -2147483647 - 1}, Case{NAN, 0}})
    EXPECT_EQ(roundAway(c.value), c.expected) << c.value;
  double v = 1.005;
  // 1.005 is stored slightly below 1.005, yet the cents are expected to round up to 1.01; the
  // in-place form also writes the result back.
  EXPECT_DOUBLE_EQ(roundCentsInPlace(&v), 1.01);
  EXPECT_DOUBLE_EQ(v, 1.01);
  EXPECT_DOUBLE_EQ(roundCents(-2.675), -2.68);
  double w = 12.3456;
  EXPECT_DOUBLE_EQ(roundDecimalsInPlace(&w, 1), 12.3);
}

TEST_F(NumberFormat, Separators) {
  separator(u',');
  char t[] = "1.5.2";
  // Every point becomes the current separator in the same buffer, and delocalizeSeparator turns
  // each one back.
  EXPECT_STREQ(localizeSeparator(t), "1,5,2");
  EXPECT_STREQ(delocalizeSeparator(t), "1.5.2");
  WCHAR w[] = u"3.5";
  EXPECT_EQ(std::u16string(localizeSeparatorWide(w)), u"3,5");
  UnicodeString s(u"1,2.3");
  // Only the first point is replaced; the comma already there stays.
  localizeFirstSeparator(s);
  EXPECT_EQ(s, u"1,2,3");
  AnsiString a;
  assignLocalized(a, "0.25");
  EXPECT_STREQ(a.c_str(), "0,25");
  assignDelocalized(a, "0,25");
  EXPECT_STREQ(a.c_str(), "0.25");
  // A comma and a point both count as the separator; seven digits after it are expected to give 6.
  EXPECT_EQ(countDecimals8("1,2345678"), 6);
  EXPECT_EQ(countDecimals8("1.25"), 2);
  EXPECT_EQ(countDecimals8("12"), 0);
  std::uint32_t word = 0xFF;
  // 0xFF with its low two bits replaced by 01 gives 0xFD.
  EXPECT_EQ(setLow2Bits(&word, 1), 0xFDu);
  EXPECT_EQ(groupedNumberMask(2), u"# ### ### ##0.00");
  EXPECT_EQ(groupedNumberMask(3), u"# ### ### ##0.000");
  // The mask carries at most three decimals, so 9 gives the same mask as 3.
  EXPECT_EQ(groupedNumberMask(9), u"# ### ### ##0.000");
}

TEST_F(NumberFormat, Hexadecimal) {
  const std::uint64_t v = 0x1234ABCDEF00ull;
  // Upper-case digits, with no padding to sixteen.
  EXPECT_STREQ(formatHex64(&v), "1234ABCDEF00");
  EXPECT_EQ(parseHex64("1234ABCDEF00"), v);
  // Text that is not hexadecimal, and null, both give 0.
  EXPECT_EQ(parseHex64("zz"), 0u);
  EXPECT_EQ(parseHex64(nullptr), 0u);
}

TEST_F(NumberFormat, Identifiers) {
  std::uint64_t a = 0, b = 0;
  EXPECT_TRUE(uuid64(&a));
  EXPECT_TRUE(uuid64(&b));
  EXPECT_NE(a, b);
  EXPECT_NE(uuidHash32(), uuidHash32());
}

TEST_F(NumberFormat, Dates) {
  std::uint16_t packed = 0;
  // packDate stores the packed value and also returns it.
  EXPECT_EQ(packDate(&packed, 2023, 7, 15), 0x2EF7);
  EXPECT_EQ(packed, 0x2EF7);
  int y, m, d;
  unpackDate(packed, &y, &m, &d);
  EXPECT_EQ(y, 2023);
  EXPECT_EQ(m, 7);
  EXPECT_EQ(d, 15);
  EXPECT_STREQ(formatPackedDate(packed), "2023-07-15");
  // The packed value 0 gives no text at all.
  EXPECT_EQ(formatPackedDate(0), nullptr);
  const int days = static_cast<int>(static_cast<double>(EncodeDate(2024, 2, 29)));
  EXPECT_STREQ(formatPackedDate(packDateValue(&packed, days)), "2024-02-29");
  // A day count of 0 packs to 0.
  EXPECT_EQ(packDateValue(&packed, 0), 0);
  EXPECT_NE(packToday(&packed), 0);
  EXPECT_STREQ(formatDate(2023, 1, 2), "2023-01-02");
  // The time of day, here 0.75, is dropped.
  EXPECT_STREQ(formatDateValue(EncodeDate(1999, 12, 31) + 0.75), "1999-12-31");
  EXPECT_STREQ(formatYymmdd("230715"), "2023-07-15");
  EXPECT_EQ(formatYymmdd(nullptr), nullptr);
  EXPECT_STREQ(dateToYymmdd(EncodeDate(2023, 7, 15)), "230715");
  EXPECT_STREQ(dateToYymmdd(2024, 1, 5), "240105");
  // A month of 0 gives null, while February 31 gives an empty text.
  EXPECT_EQ(dateToYymmdd(2024, 0, 5), nullptr);
  EXPECT_STREQ(dateToYymmdd(2023, 2, 31), "");
}

}  // namespace
