/*
 * Checks the wildcard pattern compiler and its search and replace helpers. makePatternText turns a
 * user pattern into expression text, according to the whole-word, raw-expression and anchor
 * options. makePatternRegex compiles that text, folding case unless case-sensitive is set. Each
 * PatternCase gives the expected text, whether compiling succeeds, and probe texts with whether a
 * search finds them. Later tests cover letters beyond ASCII, searches with a null or failed
 * expression, and replaceByPattern.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "selection/pattern.h"

namespace {

struct Probe {
  const char16_t* text;
  bool found;
};

// One row gives the inputs shared by makePatternText and makePatternRegex, the text the first must
// produce, and whether the compiled status is zero. It ends with the texts searched with the
// compiled expression.
struct PatternCase {
  const char16_t* pattern;
  bool caseSensitive;
  bool wholeWord;
  bool isRegex;
  int anchor;
  const char16_t* expression;  // the compiled text
  bool valid;
  std::vector<Probe> probes;
};

std::string u8(const char16_t* s) { return String(s).toUtf8(); }

TEST(MakePatternRegex, ExpressionTextsAndMatches) {
  // In the expression text, '*' becomes the lazy '.*?' and '?' becomes '.'. Whole word wraps the
  // text in \b. Contains puts '.*?' on both sides, StartsWith puts '^' in front and '.*?' behind,
  // and EndsWith puts '.*?' in front and '$' behind. Anchor 7 is outside the named values and
  // compiles as AsIs. Without an anchor, the search finds the pattern anywhere, as the probe
  // "zAbC" shows.
  const PatternCase cases[] = {
      // Wildcards and the anchors, with and without word boundaries.
      {u"a*b?", false, false, false, AsIs, u"a.*?b.", true, {{u"axxbz", true}, {u"ab", false}, {u"zAbC", true}}},
      {u"a*b?", false, true, false, AsIs, u"\\ba.*?b.\\b", true, {{u"a-bc d", true}, {u"xab1", false}}},
      {u"a*b?", false, false, false, Contains, u".*?a.*?b..*?", true, {{u"..ab!..", true}}},
      {u"a*b?", false, false, false, StartsWith, u"^a.*?b..*?", true, {{u"abc", true}, {u"xabc", false}}},
      {u"a*b?", false, false, false, EndsWith, u".*?a.*?b.$", true, {{u"xxabc", true}, {u"abcd", false}}},
      {u"a*b?", false, true, false, Contains, u".*?\\ba.*?b.\\b.*?", true, {{u"x abc y", true}}},
      {u"a*b?", true, false, false, 7, u"a.*?b.", true, {{u"ABC", false}, {u"abc", true}}},
      // A raw expression is compiled unchanged, whatever the word and anchor options say.
      {u"a*b?", false, true, true, StartsWith, u"a*b?", true, {{u"", true}, {u"zzz", true}}},
      // Special characters stand for themselves; '#', '@' and blanks are classes.
      {u"x.y (2)", false, false, false, AsIs, u"x\\.y\\s\\(2\\)", true, {{u"x.y\t(2)", true}, {u"xzy (2)", false}}},
      {u"#@", false, false, false, AsIs, u"\\d\\p{L}", true, {{u"7a", true}, {u"7B", true}, {u"a7", false}}},
      // Case-sensitive, "@" is still every letter.
      {u"@", true, false, false, AsIs, u"\\p{L}", true, {{u"A", true}, {u"a", true}, {u"\u0141", true}, {u"7", false}}},
      {u"\\@", true, false, false, AsIs, u"\\\\@", true, {{u"\\@", true}, {u"\\a", false}}},
      {u"[a]+{1}|$^-", false, false, false, AsIs, u"\\[a\\]\\+\\{1\\}\\|\\$\\^\\-", true,
       {{u"[a]+{1}|$^-", true}, {u"a", false}}},
      {u"a\u00A0b", false, false, false, AsIs, u"a\\sb", true, {{u"a b", true}}},
      // Backslashes.
      {u"C:\\temp", false, false, false, AsIs, u"C:\\\\temp", true, {{u"C:\\Temp\\x", true}, {u"C:temp", false}}},
      {u"abc\\", false, false, false, AsIs, u"abc\\\\", true, {{u"abc\\", true}, {u"abc", false}}},
      {u"\\*", false, false, false, AsIs, u"\\*", true, {{u"a*b", true}, {u"ab", false}}},
      {u"\\?", false, false, false, AsIs, u"\\?", true, {{u"why?", true}, {u"why", false}}},
      {u"\\\\*", false, false, false, AsIs, u"\\\\.*?", true, {{u"a\\b", true}, {u"ab", false}}},
      // A backslash before a character that needs no escape stands for itself.
      {u"\\#", false, false, false, AsIs, u"\\\\#", true, {{u"\\#1", true}, {u"#1", false}}},
      // Malformed patterns match nothing and raise nothing.
      {u"\\(", false, false, false, AsIs, u"\\\\(", false, {{u"\\(", false}, {u"", false}}},
      {u"a(", false, false, true, AsIs, u"a(", false, {{u"a(", false}}},
      {u"[z-a]", false, false, true, AsIs, u"[z-a]", false, {{u"q", false}}},
      // Case.
      {u"ABC", false, false, false, AsIs, u"ABC", true, {{u"xabcx", true}}},
      {u"ABC", true, false, false, AsIs, u"ABC", true, {{u"xabcx", false}, {u"xABCx", true}}},
      // The empty pattern finds every text unless a word boundary is asked.
      {u"", false, false, false, AsIs, u"", true, {{u"", true}, {u"abc", true}}},
      {u"", false, true, false, AsIs, u"\\b\\b", true, {{u"", false}, {u" ", false}}},
  };
  // A malformed pattern still yields an expression object, one with a nonzero status, so the
  // ASSERT only stops the loop when no object comes back at all. The flags check ties case folding
  // to the icase flag.
  for (const auto& c : cases) {
    std::unique_ptr<boost::wregex> re(makePatternRegex(c.pattern, c.caseSensitive, c.wholeWord, c.isRegex, c.anchor));
    ASSERT_TRUE(re) << u8(c.pattern);
    EXPECT_EQ(makePatternText(c.pattern, c.wholeWord, c.isRegex, c.anchor).toUtf8(), u8(c.expression)) << u8(c.pattern);
    EXPECT_EQ(re->status() == 0, c.valid) << u8(c.pattern);
    EXPECT_EQ((re->flags() & boost::regex_constants::icase) != 0, !c.caseSensitive) << u8(c.pattern);
    for (const auto& p : c.probes)
      EXPECT_EQ(searchPattern(re.get(), p.text), p.found) << u8(c.pattern) << " in '" << u8(p.text) << "'";
  }
}

// Case folding covers Polish letters in both directions, and '@' with whole word on matches a
// single non-ASCII letter but not a digit.
TEST(MakePatternRegex, LettersBeyondAsciiFoldCase) {
  std::unique_ptr<boost::wregex> re(makePatternRegex(u"\u0141\u00F3d\u017A", false, false, false, AsIs));
  EXPECT_TRUE(searchPattern(re.get(), u"w \u0142\u00D3D\u0179 x"));  // ŁÓDŹ vs łódź
  std::unique_ptr<boost::wregex> letter(makePatternRegex(u"@", false, true, false, AsIs));
  EXPECT_TRUE(searchPattern(letter.get(), u"\u0119"));  // ę is a letter
  EXPECT_FALSE(searchPattern(letter.get(), u"7"));
}

// A null expression finds nothing, and so does one built with no_except whose status is an error,
// even where the text matches the pattern literally.
TEST(SearchPattern, NoExpressionFindsNothing) {
  EXPECT_FALSE(searchPattern(nullptr, u"abc"));
  boost::wregex failed(L"(", boost::regex_constants::no_except);
  EXPECT_FALSE(searchPattern(&failed, u"("));
}

// The pattern here is a case-sensitive regular expression, not a wildcard. In the format, $0
// stands for the whole match and a doubled backslash gives a literal one. An invalid pattern
// leaves the text as it was, and an empty pattern on an empty text is replaced once.
TEST(ReplaceByPattern, ReplacesEveryMatchOrNothing) {
  struct Case { const char16_t *text, *pattern, *format, *expected; } cases[] = {
      {u"a.b.c", u"\\.", u"\\\\$0", u"a\\.b\\.c"},
      {u"aaa", u"a", u"b", u"bbb"},
      {u"abc", u"x", u"y", u"abc"},
      {u"abc", u"(", u"y", u"abc"},  // invalid pattern: unchanged
      {u"ABC", u"b", u"x", u"ABC"},  // case-sensitive
      {u"", u"", u"-", u"-"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(replaceByPattern(c.text, c.pattern, c.format), String(c.expected)) << u8(c.text) << " / " << u8(c.pattern);
}

}  // namespace
