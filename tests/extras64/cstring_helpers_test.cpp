/*
 * Exercises the C-string helpers: FNV-style hashes over bytes and UTF-16, the Windows-1250 case
 * and sort tables, natural and Roman-numeral ordering, in-place editing and trimming, bounded
 * copies and joins, digit grouping, hex, line wrapping, a tokenizer and UnicodeString blank
 * handling. Most tests feed an array of Case values through one function and print the input on
 * failure. Destination buffers are pre-filled or sized so that a test can tell written bytes from
 * untouched ones. Text returned by the wrap functions is turned into string vectors by linesOf
 * before comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SysUtils.hpp>

#include "extras64/cstring_helpers.h"

namespace {

// Copies the first count lines into strings; the caller keeps ownership of lines and still has to
// release them with freeLines.
std::vector<std::string> linesOf(char** lines, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.emplace_back(lines[i]);
  return out;
}

TEST(CStringHashes, KnownValues) {
  struct Case {
    const char* text;
    std::uint32_t fnv32;
    std::uint64_t fnv64;  // 64-bit product with the 32-bit prime
  };
  // The 32-bit values are the published FNV-1 vectors.
  for (const Case& c : {Case{"", 0x811C9DC5u, 0x811C9DC5u}, Case{"a", 0x050C5D7Eu, 0x811D69050C5D7Eull},
                        Case{"foobar", 0x31F0B262u, 0x130A8BED31F0B262ull}}) {
    // For "" every form gives the basis unchanged. The low 32 bits of each 64-bit value equal the
    // 32-bit hash, for example 0x811D69050C5D7E ends in 0x050C5D7E, because multiplying and xoring
    // never carry high bits down.
    EXPECT_EQ(hashTextFrom(fnvBasis32, c.text), c.fnv32) << c.text;
    EXPECT_EQ(hashText64(c.text), c.fnv64) << c.text;
    EXPECT_EQ(hashTextFrom64(fnvBasis32, c.text), c.fnv64) << c.text;
  }
  // Bytes from 0x80 up enter sign-extended.
  EXPECT_EQ(hashTextFrom(fnvBasis32, "\xBF"), 0xFAF3A2A0u);
  // A byte from 0x80 up is read as a negative char, so it enters the hash widened with its sign.
  EXPECT_EQ(hashText64("\xBFx"), 0xCBB9A74FAD890198ull);
  // UTF-16 units enter unsigned.
  EXPECT_EQ(whashTextFrom(fnvBasis32, u"foobar"), 0x31F0B262u);
  EXPECT_EQ(whashTextFrom(fnvBasis32, u"zażółć"), 0x73745BC4u);
  // One combine step from the basis equals hashing the one-character text "a".
  EXPECT_EQ(hashCombine(fnvBasis32, 'a'), 0x050C5D7Eu);
  // A null text leaves the seed as it is, and the 64-bit form then returns the 32-bit basis.
  EXPECT_EQ(hashTextFrom(7, nullptr), 7u);
  EXPECT_EQ(hashText64(nullptr), 0x811C9DC5u);
}

TEST(CStringHashes, WordsSkipBlanksAndCase) {
  EXPECT_EQ(hashWords("a b"), hashWords("ab"));
  // Spaces, tabs and line ends are dropped and the word hash starts from fnvBasis32, so it equals
  // the plain hash of "ab".
  EXPECT_EQ(hashWords(" a\tb\r\n"), hashTextFrom(fnvBasis32, "ab"));
  EXPECT_EQ(hashWords("a\xB9z"), hashWords("az"));  // every byte from 0x80 up is skipped
  // The pair form hashes both texts as one continuous stream, with no separator between them.
  EXPECT_EQ(hashWordsPair("a b", "c"), hashWords("abc"));
  EXPECT_EQ(whashWords(u"a b\u00B7c"), whashWords(u"abc"));
  EXPECT_NE(whashWords(u"aąc"), whashWords(u"ac"));  // non-ASCII letters count in UTF-16
  // 0x8C and 0x9C are folded like A and a, so the two texts hash alike.
  EXPECT_EQ(hashNoCaseFrom(fnvBasis32, "AB\x8C"), hashNoCaseFrom(fnvBasis32, "ab\x9C"));
  EXPECT_EQ(hashWordsNoCase("A B"), hashWordsNoCase("ab"));
  // Case folding goes to lower case, so the result equals the plain hash of the lower-case text.
  EXPECT_EQ(whashNoCaseFrom(fnvBasis32, u"ABC"), whashTextFrom(fnvBasis32, u"abc"));
  EXPECT_EQ(whashWordsNoCase(u"A\u00B7B"), whashWordsNoCase(u"ab"));
  EXPECT_EQ(hashNoCase64("ABC"), hashText64("abc"));
  // For ASCII text the wide and narrow 64-bit forms give the same value.
  EXPECT_EQ(whashNoCase64(u"ABC"), hashText64("abc"));
  EXPECT_EQ(hashPair64("ab", "c"), hashText64("abc"));
  // A null second part adds nothing to the stream.
  EXPECT_EQ(whashPair64(u"ab", nullptr), hashText64("ab"));
}

TEST(CStringTables, UpperCaseIsWindows1250) {
  for (int c = 0; c < 256; ++c) {
    // Only bytes whose lower-case form differs are checked, so bytes without a case pair are not
    // constrained by this loop.
    const int lower = lowerCaseTable1250[c];
    if (lower != c) {
      EXPECT_EQ(upperCaseTable[lower], c) << c;
    }
  }
  EXPECT_TRUE(startsWithNoCase("\xB9wiat", "\xA5W"));  // ą against Ą
  EXPECT_TRUE(startsWithNoCase("\xBF\xF3\xB3w", "\xAF\xD3\xA3"));
  EXPECT_FALSE(startsWithNoCase("\x86", "\x8F"));  // † is no letter of Windows-1250
  // Bytes with no case pair map to themselves.
  EXPECT_EQ(upperChar('\x92'), '\x92');
  EXPECT_EQ(upperChar('\xA4'), '\xA4');
  // out is zero-filled, so a terminator follows whatever upperCopy writes.
  char out[8] = {};
  upperCopy(out, "a\xB3z\0q", 6);
  EXPECT_STREQ(out, "A\xA3Z");
  // An empty prefix always matches, and a prefix longer than the text never does.
  EXPECT_TRUE(startsWith("abc", ""));
  EXPECT_FALSE(startsWith("ab", "abc"));
}

TEST(CStringTables, SortWeights) {
  // The list is in ascending sort order, with each non-ASCII byte placed directly after its base
  // letter.
  const char* order[] = {"a", "\xB9", "b", "c", "\xE6", "d", "e", "\xEA", "f", "l", "\xB3", "m", "n", "\xF1",
                         "o", "\xF3", "p", "s", "\x9C", "t", "z", "\xBF", "\x9F"};
  // Only neighbouring entries are compared, which checks that the weights rise strictly through
  // the whole list.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i)
    EXPECT_LT(polishSortWeights[static_cast<std::uint8_t>(order[i][0])], polishSortWeights[static_cast<std::uint8_t>(order[i + 1][0])]) << i;
  EXPECT_EQ(polishSortWeights['a'], 0x41);
  // Upper and lower case share a weight, so sorting by weight ignores case.
  EXPECT_EQ(polishSortWeights['A'], 0x41);
  EXPECT_EQ(polishSortWeights[0x9F], 0x63);
  // 0x9F and 0x8F share the highest letter weight, 0x63, which puts them after 0xBF.
  EXPECT_EQ(polishSortWeights[0x8F], 0x63);
  EXPECT_EQ(polishSortWeights[0xB7], 0x20);
  // Punctuation after the letters is shifted up past the extra letter weights: '[' becomes 0x64,
  // '`' becomes 0x69 and '{' becomes 0x7B + 18 = 0x8D.
  EXPECT_EQ(polishSortWeights['['], 0x64);
  EXPECT_EQ(polishSortWeights['`'], 0x69);
  EXPECT_EQ(polishSortWeights['{'], 0x7B + 18);
  // Bytes 0xF4 through 0xFF keep their own value as weight.
  for (int b = 0xF4; b < 256; ++b) EXPECT_EQ(polishSortWeights[b], b);
}

TEST(CStringOrder, NaturalCompare) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // Only the sign of the result is checked. Digit runs compare by value (item2 < item10) and case
  // is ignored. Comma and point both act as the decimal separator, and digits after it compare as
  // a fraction, so v2.10 < v2.9 since .10 < .9.
  for (const Case& c : {Case{"item2", "item10", -1}, Case{"item10", "item2", 1}, Case{"abc", "ABC", 0},
                        Case{"l", "\xB3", -1}, Case{"\xB3", "m", -1}, Case{"1,5", "1.5", 0}, Case{"x1.5y", "x1.5z", -1},
                        Case{"", "", 0}, Case{"", "a", -1}, Case{"a", "", 1}, Case{"z\xBF", "z\x9F", -1},
                        Case{"v2.10", "v2.9", -1}, Case{"v2,10", "v2.9", -1}, Case{"a1b2", "a1b10", -1}}) {
    const int r = naturalCompare(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
  // A run of 5000 digits exceeds every integer type, and identical text must still compare equal.
  const std::string huge = "n" + std::string(5000, '7');
  EXPECT_EQ(naturalCompare(huge.c_str(), huge.c_str()), 0);
}

TEST(CStringOrder, RomanNumerals) {
  struct Case {
    const char* text;
    int value;
  };
  // MCMXCIV traces to 1000 + 900 + 90 + 4 = 1994, and CMD to 900 + 500 = 1400. IIII is accepted as
  // 4, while lower case and the out-of-order IC and VX give -1. Empty text gives 0.
  for (const Case& c : {Case{"MCMXCIV", 1994}, Case{"IIII", 4}, Case{"IC", -1}, Case{"CMD", 1400}, Case{"", 0},
                        Case{"XLII", 42}, Case{"iv", -1}, Case{"MMXXIII", 2023}, Case{"VX", -1}, Case{"CD", 400}}) {
    EXPECT_EQ(romanToInt(c.text), c.value) << c.text;
  }
}

TEST(CStringEditing, Words) {
  char t[32] = "one  two three";
  // The text has two spaces after "one". From 0 the next word starts at 5, and from 9 there is no
  // further word, so the result is the length, 14.
  EXPECT_EQ(nextWordStart(t, 0), 5);
  EXPECT_EQ(nextWordStart(t, 9), 14);
  EXPECT_EQ(prevWordStart(t, 9), 5);
  EXPECT_EQ(prevWordStart(t, 5), 0);
  // At the start of the text the position cannot move back and stays 0.
  EXPECT_EQ(prevWordStart(t, 0), 0);
  // Deleting forward from a word start also removes the blanks after the word.
  deleteWordForward(t, 0);
  EXPECT_STREQ(t, "two three");
  // Deleting backward from the end removes "three" and returns 4, the position where the deleted
  // word began.
  EXPECT_EQ(deleteWordBackward(t, 9), 4);
  EXPECT_STREQ(t, "two ");
  char s[16] = "ac";
  // The insert shifts the tail right by one, so s needs room for an extra character.
  strInsertAt(s, 'b', 1);
  EXPECT_STREQ(s, "abc");
  strDeleteAt(s, 0);
  EXPECT_STREQ(s, "bc");
  WCHAR w[8] = u"ac";
  wstrInsertAt(w, u'ż', 1);
  EXPECT_EQ(std::u16string(w), u"ażc");
  char sp[8] = "   ";
  // A text of only spaces gives nullptr rather than a pointer to its terminator.
  EXPECT_EQ(skipSpaces(sp), nullptr);
  char sp2[8] = "  x ";
  EXPECT_EQ(skipSpaces(sp2), sp2 + 2);
  // Counts the characters that are not spaces: "a" and "b".
  EXPECT_EQ(countNonSpaces(" a b "), 2);
}

TEST(CStringEditing, WhiteSpace) {
  struct Case {
    const char* text;
    char* (*op)(char*);
    const char* expected;
  };
  // Each op edits its buffer in place and returns it. Right trimming also strips 0xA0, but
  // strTrimBoth keeps a leading 0xA0, so " \xA0a  " becomes "\xA0a". A "\r\n" pair becomes a
  // single space.
  for (const Case& c : {Case{"a \t b\n", removeWhite, "ab"}, Case{"a  \t b", squeezeWhite, "a b"},
                        Case{"abc \xA0", strTrimRight, "abc"}, Case{" \xA0" "a  ", strTrimBoth, "\xA0" "a"},
                        Case{"a\r\nb\n", newlinesToSpaces, "a b "}}) {
    char t[32];
    std::strcpy(t, c.text);
    EXPECT_STREQ(c.op(t), c.expected) << c.text;
  }
  EXPECT_EQ(strTrimBoth(nullptr), nullptr);
  WCHAR w[16] = u"  ż \u00A0";
  // The wide trim strips U+00A0 as well as spaces from the right, leaving "ż".
  EXPECT_EQ(std::u16string(wstrTrimBoth(w)), u"ż");
  char t[16] = "ab cd";
  EXPECT_EQ(findWhite(t), t + 2);
  EXPECT_EQ(skipWhite(t + 2), t + 3);
  // Scans back from index 4 to the blank at 2. When no blank is found, as from index 1, the text
  // start is returned.
  EXPECT_EQ(lastWhiteBefore(t, 4), t + 2);
  EXPECT_EQ(lastWhiteBefore(t, 1), t);
  EXPECT_EQ(lastNonWhiteBefore(t, 2), t + 1);
}

TEST(CStringEditing, CharactersAndPadding) {
  char t[32] = "a,b,c";
  // The pointer returned is where the removed comma stood; only the first comma goes.
  EXPECT_EQ(removeFirstChar(t, ','), t + 1);
  EXPECT_STREQ(t, "ab,c");
  EXPECT_EQ(removeFirstChar(t, 'x'), nullptr);
  EXPECT_STREQ(replaceAll(t, ',', ';'), "ab;c");
  EXPECT_STREQ(replaceChar(t, 'a', 'A'), "Ab;c");
  // Every occurrence of either character is removed.
  EXPECT_STREQ(removeTwoChars(t, 'A', ';'), "bc");
  EXPECT_EQ(removeTwoChars(nullptr, 'a', 'b'), nullptr);
  char p[16] = "ab";
  // The size counts the terminator, so size 6 pads to 5 characters and returns that length.
  EXPECT_EQ(padToSize(p, 6), 5);
  EXPECT_STREQ(p, "ab   ");
  char c[16] = "ab";
  // Width 5 leaves three spaces for "ab"; two go before it and one after.
  EXPECT_STREQ(centreText(c, 5), "  ab ");
  char d[16];
  // The result is exactly 4 characters: longer text is cut and shorter text is padded.
  EXPECT_STREQ(padRight(d, "abcdef", 4), "abcd");
  EXPECT_STREQ(padRight(d, "ab", 4), "ab  ");
  EXPECT_TRUE(isEmptyText(nullptr));
  EXPECT_TRUE(wisEmptyText(u""));
  clearText(d);
  EXPECT_STREQ(d, "");
}

TEST(CStringCopies, BoundedCopiesAndJoins) {
  char d[8];
  std::memset(d, 'x', sizeof d);
  // The bound counts the terminator, so 4 keeps "abc".
  EXPECT_STREQ(copyBounded(d, "abcdefghij", 4), "abc");
  EXPECT_STREQ(copyBounded(d, nullptr, 4), "");
  std::memset(d, 'x', sizeof d);
  // A bound of 0 writes nothing, not even a terminator.
  copyBounded(d, "abc", 0);
  EXPECT_EQ(d[0], 'x');
  WCHAR w[4];
  EXPECT_EQ(std::u16string(wcopyBounded(w, u"żółw", 4)), u"żół");
  // Leading blanks are skipped, 4 characters "ab  " are taken, and the trailing blanks of that cut
  // are removed as well.
  EXPECT_STREQ(copyTrimmed(d, "  ab  cd", 5), "ab");
  char a[8] = "ab";
  // The bound covers the whole buffer, including the existing "ab", so 6 allows 5 characters in
  // total.
  EXPECT_STREQ(appendBounded(a, "cdefghij", 6), "abcde");
  EXPECT_STREQ(appendBounded(a, nullptr, 6), "abcde");
  char j[16];
  joinTwo(j, "ab", "cd");
  EXPECT_STREQ(j, "abcd");
  WCHAR wj[8];
  wjoinTwo(wj, u"ż", u"ó");
  EXPECT_EQ(std::u16string(wj), u"żó");
  // nullptr ends the variadic list, and the size 6 caps the joined text at 5 characters.
  EXPECT_STREQ(joinInto(j, 6, "abc", "def", "ghi", nullptr), "abcde");
  EXPECT_STREQ(joinInto(j, 16, "a", "", "b", nullptr), "ab");
  EXPECT_EQ(std::u16string(wjoinInto(wj, 4, u"ab", u"cd", nullptr)), u"abc");
  // The new text is released with std::free, so the caller owns it. appendNew may return a
  // different pointer, which is why n is reassigned.
  char* n = joinNew("ab", "cd", "e", nullptr);
  EXPECT_STREQ(n, "abcde");
  n = appendNew(n, "f", "g", nullptr);
  EXPECT_STREQ(n, "abcdefg");
  std::free(n);
  // A null start makes appendNew behave like joinNew.
  char* m = appendNew(nullptr, "x", nullptr);
  EXPECT_STREQ(m, "x");
  std::free(m);
}

TEST(CStringCopies, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    int plain, noCase;
  };
  // nullptr sorts before every text, including "", and two nulls compare equal. The plain compare
  // ranks "abc" above "ABC" because the lower-case bytes are larger.
  for (const Case& c : {Case{nullptr, nullptr, 0, 0}, Case{nullptr, "", -1, -1}, Case{"", nullptr, 1, 1},
                        Case{"abc", "ABC", 1, 0}, Case{"a", "b", -1, -1}}) {
    const auto sign = [](int r) { return (r > 0) - (r < 0); };
    EXPECT_EQ(sign(compareNullSafe(c.a, c.b)), c.plain);
    EXPECT_EQ(sign(compareNoCaseNullSafe(c.a, c.b)), c.noCase);
    // The wide inputs widen each byte to one UTF-16 unit, so the same signs must hold.
    const std::u16string wa = c.a ? std::u16string(c.a, c.a + std::strlen(c.a)) : u"";
    const std::u16string wb = c.b ? std::u16string(c.b, c.b + std::strlen(c.b)) : u"";
    EXPECT_EQ(sign(wcompareNullSafe(c.a ? wa.c_str() : nullptr, c.b ? wb.c_str() : nullptr)), c.plain);
    EXPECT_EQ(sign(wcompareNoCaseNullSafe(c.a ? wa.c_str() : nullptr, c.b ? wb.c_str() : nullptr)), c.noCase);
  }
  const char* list[] = {"b", "a"};
  // The comparator takes pointers to list elements, as a qsort comparator does.
  EXPECT_GT(compareTextPointers(&list[0], &list[1]), 0);
}

TEST(CStringNumbers, GroupDigits) {
  struct Case {
    const char* text;
    int width;
    const char* expected;
  };
  // The width is the longest result allowed, and 0 means no limit. "1234567,89" would need 12
  // characters when grouped, so with width 10 it stays ungrouped, yet the comma still becomes a
  // point. The sign is not counted as a digit, so "-123" stays ungrouped.
  for (const Case& c : {Case{"1234567,89", 0, "1\xA0" "234\xA0" "567.89"}, Case{"1234567,89", 10, "1234567.89"},
                        Case{"1234567.5", 0, "1\xA0" "234\xA0" "567.5"}, Case{"-123", 0, "-123"},
                        Case{"-1234", 0, "-1\xA0" "234"}, Case{"123", 0, "123"}, Case{"1234", 5, "1\xA0" "234"},
                        Case{"1234", 4, "1234"}}) {
    char t[32];
    std::strcpy(t, c.text);
    groupDigits(t, c.width);
    EXPECT_STREQ(t, c.expected) << c.text << " " << c.width;
  }
  WCHAR w[32] = u"1234567,5";
  wgroupDigits(w, 0);
  EXPECT_EQ(std::u16string(w), u"1\u00A0" u"234\u00A0" u"567.5");
  char r[32] = "12\xA0" "34567.5";
  // The existing 0xA0 is discarded and the digits are regrouped in threes from the decimal point.
  EXPECT_EQ(regroupDigits(r, 3), 4);
  EXPECT_STREQ(r, "1\xA0" "234\xA0" "567.5");
  char r0[32] = "1234";
  EXPECT_EQ(regroupDigits(r0, 0), 5);
  char c[16];
  // Every 0xA0 byte is dropped from the copy.
  copyWithoutNbsp(c, "1\xA0" "234");
  EXPECT_STREQ(c, "1234");
  char cp[8] = "1,5,6";
  // Every comma becomes a point, not only the first.
  EXPECT_STREQ(commaToPoint(cp), "1.5.6");
  EXPECT_EQ(commaToPoint(nullptr), nullptr);
}

TEST(CStringNumbers, LocaleTextToDouble) {
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DecimalSeparator = u',';
  FormatSettings.ThousandSeparator = u'.';
  EXPECT_DOUBLE_EQ(localeTextToDouble(u"1.234,5"), 1234.5);
  // Both '.' and U+00A0 are skipped as thousand separators, and ',' is taken as the decimal point.
  EXPECT_DOUBLE_EQ(localeTextToDouble(u"1\u00A0" u"234,25"), 1234.25);
  // Text that cannot be parsed yields 0.
  EXPECT_DOUBLE_EQ(localeTextToDouble(u"abc"), 0);
  FormatSettings = saved;
  EXPECT_DOUBLE_EQ(localeTextToDouble(u"1,234.5"), 1234.5);
  EXPECT_DOUBLE_EQ(localeTextToDouble(u"-2e3"), -2000);
}

TEST(CStringNumbers, HexAndMemory) {
  const std::uint8_t bytes[] = {0x00, 0x9F, 0xFF, 0x10};
  char hex[16];
  // Each byte becomes two upper-case hex digits followed by a terminator, so 4 bytes need 9
  // characters.
  toHex(hex, bytes, 4);
  EXPECT_STREQ(hex, "009FFF10");
  std::uint8_t back[4] = {};
  fromHex(back, hex);
  EXPECT_EQ(std::memcmp(back, bytes, 4), 0);
  std::size_t size = 0;
  // Here the full upper amount of 1024 is granted and reported through size.
  void* p = allocUpTo(16, 1024, &size);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 1024u);
  std::free(p);
  void* d = dupBytes(bytes, 4);
  EXPECT_EQ(std::memcmp(d, bytes, 4), 0);
  std::free(d);
}

TEST(CStringWrapping, CountWrappedLines) {
  struct Case {
    const char* text;
    int width, flags, count;
    const char* after;
  };
  // In these cases, flags 0 only counts and leaves the text alone, 2 writes '\n' at the breaks, 4
  // counts existing line ends as breaks, and 1 turns them into spaces. A word longer than the
  // width makes the count 0.
  for (const Case& c : {Case{"aaa bbb ccc", 7, 0, 2, "aaa bbb ccc"}, Case{"aaa bbb ccc", 7, 2, 2, "aaa bbb\nccc"},
                        Case{"", 5, 0, 0, ""}, Case{"toolongword x", 5, 0, 0, "toolongword x"},
                        Case{"ab\ncd", 10, 4, 2, "ab\ncd"}, Case{"ab\ncd", 10, 1, 1, "ab cd"},
                        Case{"ab\ncd", 10, 0, 1, "ab\ncd"}, Case{"a b c d", 3, 2, 2, "a b\nc d"}}) {
    char t[64];
    std::strcpy(t, c.text);
    EXPECT_EQ(countWrappedLines(t, c.width, c.flags), c.count) << c.text;
    EXPECT_STREQ(t, c.after) << c.text;
  }
}

TEST(CStringWrapping, WrapLines) {
  int count = -1;
  // Here "three four" would take 10 characters, one more than the width of 9, so "four" moves to
  // its own line.
  char** lines = wrapLines("one two three four", 9, &count);
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(linesOf(lines, count), (std::vector<std::string>{"one two", "three", "four"}));
  freeLines(lines);
  // Empty text yields nullptr and sets the count to 0.
  EXPECT_EQ(wrapLines("", 9, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(wrapLines(nullptr, 9, &count), nullptr);
  // A word too long keeps the breaks made before it.
  lines = wrapLines("ab cd ef ghijklmn", 5, &count);
  EXPECT_EQ(linesOf(lines, count), (std::vector<std::string>{"ab cd", "ef ghijklmn"}));
  freeLines(lines);
  freeLines(nullptr);
}

TEST(CStringWrapping, WrapLinesAt) {
  struct Case {
    std::string text;
    int width;
    const char* breaks;
    std::vector<std::string> lines;
  };
  const std::string word(70, 'w');
  // With no break characters, the 70-character word is cut hard at 30, 30 and 10. A hyphen break
  // keeps the hyphen on the first line, after which "cdefgh" is still cut at 5. A line end splits
  // even with an empty break list.
  for (const Case& c : {Case{word, 30, "", {word.substr(0, 30), word.substr(0, 30), word.substr(0, 10)}},
                        Case{"aaa bbb", 5, " \n", {"aaa", "bbb"}}, Case{"aaaaa bbb", 5, " \n", {"aaaaa", "bbb"}},
                        Case{"ab-cdefgh", 5, "-", {"ab-", "cdefg", "h"}}, Case{"ab\ncd", 5, "", {"ab", "cd"}},
                        Case{"short", 30, " ", {"short"}}}) {
    int count = 0;
    char** lines = wrapLinesAt(c.text.c_str(), c.width, &count, c.breaks, 4);
    ASSERT_NE(lines, nullptr) << c.text;
    EXPECT_EQ(linesOf(lines, count), c.lines) << c.text;
    freeLines(lines);
  }
  int count = 0;
  // The width counts UTF-16 units, so the four-unit "żółw" fits within 5.
  WCHAR** w = wwrapLinesAt(u"żółw żółw", 5, &count, u" ", 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(std::u16string(w[0]), u"żółw");
  EXPECT_EQ(std::u16string(w[1]), u"żółw");
  wfreeLines(w);
  EXPECT_EQ(wrapLinesAt("", 5, &count, " ", 0), nullptr);
}

TEST(CStringTokens, Tokenizer) {
  char text[] = "ab,cd,,e";
  // tokenStart stores the text and settings for the tokenNext calls that follow, so tokenNext only
  // works after it.
  tokenStart(text, 10, ",", 4);
  struct Step {
    std::string token;
    int length, cursor;
  };
  std::vector<Step> got;
  // The loop is capped at six calls and stops at the first empty token.
  for (int i = 0; i < 6; ++i) {
    int length = 0, cursor = 0;
    const char* t = tokenNext(&length, &cursor);
    got.push_back({t, length, cursor});
    if (length == 0) break;
  }
  // Each token keeps its trailing separator, as in "ab," of length 3, and the empty separator
  // field comes back as ",".
  const std::vector<Step> expected = {{"ab,", 3, -1}, {"cd,", 3, 1}, {",", 1, -2}, {"e", 1, -3}, {"", 0, -1}};
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].token, expected[i].token) << i;
    EXPECT_EQ(got[i].length, expected[i].length) << i;
    EXPECT_EQ(got[i].cursor, expected[i].cursor) << i;
  }
  EXPECT_STREQ(text, "ab,cd,,e");  // every saved character was put back
  char longText[] = "abcdefg";
  // With no space to break at, the 7 characters are cut every 3: "abc", "def", "g".
  tokenStart(longText, 3, " ", 0);
  int length = 0, cursor = 0;
  EXPECT_STREQ(tokenNext(&length, &cursor), "abc");
  EXPECT_EQ(cursor, 0);
  EXPECT_STREQ(tokenNext(&length, &cursor), "def");
  EXPECT_STREQ(tokenNext(&length, &cursor), "g");
}

TEST(CStringTokens, Blanks) {
  UnicodeString s(u"a   b  c");
  // UnicodeString positions start at 1, so squeezing from 1 collapses every run of blanks to one
  // space.
  squeezeBlanks(s, 1, -1);
  EXPECT_EQ(s, u"a b c");
  UnicodeString t(u"a   b  c");
  // Starting at 4 leaves the first run untouched, and only later runs collapse.
  squeezeBlanks(t, 4, -1);
  EXPECT_EQ(t, u"a   b c");
  // Each single blank separates fields, so the double blank yields an empty entry. The caller
  // deletes the list.
  TStringList* list = splitByBlanks(u"a b  c");
  ASSERT_EQ(list->Count, 4);
  EXPECT_EQ(list->Strings[2], u"");
  EXPECT_EQ(list->Strings[3], u"c");
  delete list;
}

}  // namespace
