/*
 * Checks the runtime library's string, number, formatting, file-name and memory-manager functions
 * against fixed expected results. Strings index from 1. SubString clips ranges that run past
 * either end of the string. ANSI text goes through Windows-1250. FloatToStr writes at most 15
 * significant digits. Parsing follows the decimal separator of a TFormatSettings. Two tests share
 * the table testing_support::kNumberTexts, whose entries carry a text, whether it is a number or
 * an integer, and its value.
 */
#include <gtest/gtest.h>

#include <SysUtils.hpp>

#include "support/number_texts.h"

namespace {

TEST(UnicodeString, OneBasedOperations) {
  String s(u"Hello, world");
  EXPECT_EQ(s[1], u'H');
  EXPECT_EQ(s.Pos(u"world"), 8);
  EXPECT_EQ(s.Pos(u"xyz"), 0);
  EXPECT_EQ(s.SubString(8, 5), u"world");
  EXPECT_EQ(s.SubString(8, 100), u"world");
  // A start of 0 still uses up one of the three requested characters, so only "He" comes back.
  EXPECT_EQ(s.SubString(0, 3), u"He");
  EXPECT_EQ(s.SubString(50, 3), u"");
  EXPECT_EQ(String(u"a.b.c").LastDelimiter(u"."), 4);
  EXPECT_EQ(String(u"  x ").Trim(), u"x");
  EXPECT_EQ(String(u"\u0160KODA").LowerCase(), u"\u0161koda");
  String t(u"abc");
  // Insert at 2 gives "aXYbc"; Delete(1, 1) then drops the 'a'. The chain works because Insert
  // returns the string it changed.
  t.Insert(u"XY", 2).Delete(1, 1);
  EXPECT_EQ(t, u"XYbc");
}

TEST(UnicodeString, AnsiIsWindows1250) {
  EXPECT_EQ(String("\x8a"), u"\u0160");
  // U+0161 becomes byte 0x9A. U+4E2D has no Windows-1250 byte, so it becomes '?'.
  EXPECT_EQ(AnsiString(String(u"\u0161x")).str(), "\x9ax");
  EXPECT_EQ(AnsiString(String(u"\u4e2d")).str(), "?");
}

TEST(Numbers, FloatToStrGeneralFormat) {
  struct Case { double v; const char16_t* text; } cases[] = {
      {0, u"0"}, {1, u"1"}, {-2.5, u"-2.5"}, {0.1, u"0.1"}, {1.0 / 3, u"0.333333333333333"},
      {123456789012345.0, u"123456789012345"}, {1e15, u"1E15"}, {0.00001, u"0.00001"},
      {0.000001, u"1E-6"}, {1.5e-7, u"1.5E-7"}, {2.0 / 3 * 1000, u"666.666666666667"},
      {-0.0, u"0"}, {-7, u"-7"}, {-999999999999999.0, u"-999999999999999"},
      {1e16, u"1E16"}, {-1e15, u"-1E15"}, {4503599627370497.0, u"4.5035996273705E15"},
      // 17 digits to read back, 15 written; the extremes, and numbers below the normal range
      {0.1 + 0.2, u"0.3"}, {123456789012345678.0, u"1.23456789012346E17"}, {-2.5e-7, u"-2.5E-7"},
      {1.7976931348623157e308, u"1.79769313486232E308"}, {2.2250738585072014e-308, u"2.2250738585072E-308"},
      {2.2569565034924947e-310, u"2.25695650349249E-310"}, {4.9406564584124654e-324, u"4.94065645841247E-324"},
      // few decimals, and a half at the 16th digit
      {1234.5678, u"1234.5678"}, {0.000123, u"0.000123"}, {-0.0000015, u"-1.5E-6"}, {12345678.9012345, u"12345678.9012345"},
      {999999999999999.0, u"999999999999999"}, {1e14 + 0.5, u"100000000000000"},
  };
  // Values of 1E15 and above, and values below 0.00001, switch to exponent form: 0.00001 stays as
  // it is, while 0.000001 becomes "1E-6". 1e14 + 0.5 needs 16 digits, so its ".5" is cut off at
  // 15.
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.text) << c.v;
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  EXPECT_EQ(FloatToStr(2.5, comma), u"2,5");
}

TEST(Numbers, ParsingHonoursTheDecimalSeparator) {
  TFormatSettings comma;
  comma.DecimalSeparator = u',';
  EXPECT_DOUBLE_EQ(StrToFloat(u"2,5", comma), 2.5);
  double v;
  // Under comma settings a dot is not a separator, so "2.5" is refused.
  EXPECT_FALSE(TryStrToFloat(u"2.5", v, comma));
  EXPECT_TRUE(TryStrToFloat(u" 1e3 ", v));
  EXPECT_DOUBLE_EQ(v, 1000);
  EXPECT_THROW(StrToFloat(u"abc"), EConvertError);
  // NaN, infinities and the overflowing "1e999" are all refused rather than read as special
  // values.
  for (const char16_t* notNumber : {u"nan", u"NaN", u"inf", u"-inf", u"+INF", u"infinity", u"1e999"})
    EXPECT_FALSE(TryStrToFloat(notNumber, v)) << String(notNumber).toUtf8();
  EXPECT_EQ(StrToInt(u"-42"), -42);
  EXPECT_EQ(StrToIntDef(u"4x", 7), 7);
  // 99999999999 is out of int range, so StrToInt throws instead of wrapping.
  EXPECT_THROW(StrToInt(u"99999999999"), EConvertError);
}

// Each text of the table under both separators; the other separator's form is no number.
TEST(Numbers, SignsSeparatorsAndExponents) {
  for (const char16_t separator : {u'.', u','}) {
    TFormatSettings fs;
    fs.DecimalSeparator = separator;
    const char16_t other = separator == u'.' ? u',' : u'.';
    for (const auto& t : testing_support::kNumberTexts) {
      const std::u16string text = testing_support::withSeparator(t.text, separator);
      SCOPED_TRACE(String(text).toUtf8() + " under " + static_cast<char>(separator));
      // The sentinel 12345 shows whether a failed parse wrote to v.
      double v = 12345;
      EXPECT_EQ(TryStrToFloat(text, v, fs), t.number);
      if (t.number) EXPECT_DOUBLE_EQ(v, t.value);
      else
        EXPECT_EQ(v, 12345) << "a text that is no number leaves the value";
      // Only texts that contain a separator have a form under the other separator, and that form
      // must fail.
      if (testing_support::hasSeparator(t.text))
        EXPECT_FALSE(TryStrToFloat(testing_support::withSeparator(t.text, other), v, fs));
    }
  }
}

// The same table through the integer conversions: they read the signs as the number reader does.
TEST(Numbers, IntegerTextsReadTheirSignsAsNumbersDo) {
  for (const auto& t : testing_support::kNumberTexts) {
    SCOPED_TRACE(String(t.text).toUtf8());
    long long wide = 12345;
    int narrow = 12345;
    EXPECT_EQ(TryStrToInt64(t.text, wide), t.integer);
    EXPECT_EQ(TryStrToInt(t.text, narrow), t.integer);
    // A text that is not an integer gives the default, 7.
    EXPECT_EQ(StrToIntDef(t.text, 7), t.integer ? static_cast<int>(t.value) : 7);
    if (t.integer) {
      EXPECT_EQ(wide, static_cast<long long>(t.value));
      EXPECT_EQ(narrow, static_cast<int>(t.value));
    } else {
      EXPECT_THROW(StrToInt(t.text), EConvertError);
    }
  }
}

TEST(Format, SubstitutesOnlyItsPlaceholders) {
  EXPECT_EQ(Format(u"%s has %d rows (%.1f%%)", {String(u"BIM"), 12LL, 50.0}), u"BIM has 12 rows (50.0%)");
  EXPECT_EQ(Format(u"[%5s|%-3d]", {String(u"ab"), 7LL}), u"[   ab|7  ]");
  // A string for %d throws, and so does a second %s with no argument left for it.
  EXPECT_THROW(Format(u"%d", {String(u"x")}), EConvertError);
  EXPECT_THROW(Format(u"%s %s", {String(u"x")}), EConvertError);
}

TEST(FileNames, WindowsRules) {
  EXPECT_EQ(ExtractFilePath(u"C:\\a\\b.dll"), u"C:\\a\\");
  EXPECT_EQ(ExtractFileName(u"C:\\a\\b.dll"), u"b.dll");
  // The dot belongs to the directory, not the file name, so there is no extension.
  EXPECT_EQ(ExtractFileExt(u"C:\\a.x\\b"), u"");
  EXPECT_EQ(ExtractFileExt(u"m.LMF"), u".LMF");
  // An empty new extension removes the old one together with its dot.
  EXPECT_EQ(ChangeFileExt(u"C:\\a\\b.dll", u""), u"C:\\a\\b");
  EXPECT_EQ(ChangeFileExt(u"b", u".x"), u"b.x");
  EXPECT_EQ(ExtractFileDir(u"C:\\a\\b.dll"), u"C:\\a");
}

}  // namespace

#include <memory>
#include <vector>

namespace {

TEST(RtlMemoryManagerState, ReportsTheAllocatorsBlocks) {
  TMemoryManagerState before;
  GetMemoryManagerState(before);
  for (const TSmallBlockTypeState& t : before.SmallBlockTypeStates) {
    EXPECT_GT(t.InternalBlockSize, 0u);
    // No small blocks are expected to count as allocated when the test starts.
    EXPECT_EQ(t.AllocatedBlockCount, 0u);
  }
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the allocations go to the sanitizer, so the state would not change.
  GTEST_SKIP() << "the sanitizer's allocator is not the one reported";
#else
  // 64 MiB is allocated, and the check asks for at least 60 MiB more medium and large block bytes.
  // This leaves 4 MiB of slack.
  auto big = std::make_unique<std::vector<char>>(64u << 20, 'x');
  TMemoryManagerState during;
  GetMemoryManagerState(during);
  EXPECT_GE(during.TotalAllocatedMediumBlockSize + during.TotalAllocatedLargeBlockSize,
            before.TotalAllocatedMediumBlockSize + before.TotalAllocatedLargeBlockSize + (60u << 20));
#endif
}

}  // namespace
