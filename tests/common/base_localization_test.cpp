/*
 * Checks the localization layer: the built-in texts and table keys, how an installed callback
 * replaces every lookup until it is removed, the out-of-memory stop, and the splitting of a
 * command line into a null-terminated argument array. The callback is process-wide state, so a
 * test that sets it must clear it again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/localization.h"
#include "winsim.h"

namespace {

// Clears the process-wide callback when the test ends, even after a failed assertion returns
// early, so later tests see the built-in texts again.
struct HookGuard {
  ~HookGuard() { setLocalizationCallback(nullptr); }
};

TEST(Localization, DefaultsAndTheHook) {
  HookGuard g;
  EXPECT_EQ(std::u16string(localizedText(loc::warning_yes_no)), u"Tak|Nie");
  EXPECT_STREQ(localizationTable[loc::open_open_in_default_app].key, "open.open_in_default_app");
  EXPECT_STREQ(localizationTable[loc::error_out_of_memory].key, "error.out_of_memory");
  EXPECT_STREQ(localizationTable[loc::schedule_quarter_year_short].key, "schedule.quarter_year_short");
  EXPECT_EQ(std::u16string(localize("grid.unknown", u"Fallback")), u"Fallback");
  // A callback answering an empty string still wins over the built-in text: the empty string comes
  // back, not the default.
  setLocalizationCallback([](const char*) -> const WCHAR* { return u""; });
  EXPECT_EQ(std::u16string(localizedText(loc::warning_yes_no)), u"");
  // Static because a captureless lambda cannot hold it, and the returned pointer must stay valid
  // after the callback returns; each call overwrites it.
  static std::u16string answer;
  setLocalizationCallback([](const char* key) -> const WCHAR* {
    answer = u"<" + winsim::utf8ToUtf16(key) + u">";
    return answer.c_str();
  });
  EXPECT_EQ(std::u16string(localizedText(loc::month_may)), u"<month.may>");
  EXPECT_EQ(std::u16string(localize("grid.unknown", u"Fallback")), u"<grid.unknown>");
  setLocalizationCallback(nullptr);
  EXPECT_EQ(std::u16string(localizedText(loc::warning_error)), u"Błąd");
  // An index outside the table gives an empty text rather than failing.
  EXPECT_EQ(std::u16string(localizedText(-1)), u"");
}

TEST(Localization, EveryKeyIsUniqueAndHasADefault) {
  std::vector<std::string> keys;
  for (const auto& r : localizationTable) {
    EXPECT_NE(r.text[0], 0) << r.key;
    keys.emplace_back(r.key);
  }
  std::sort(keys.begin(), keys.end());
  // adjacent_find on the sorted keys finds any duplicate pair, so end() means every key occurs
  // once.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST(OutOfMemoryStopDeathTest, ShowsTheBoxAndExitsWithOne) {
  EXPECT_EXIT(
      {
        winsim::setShownListener([](const winsim::Shown& s) {
          // The listener writes to stderr only when the box matches in kind, text, caption and
          // flags, and EXPECT_EXIT matches that output, so a different box fails the test even
          // with exit code 1.
          if (s.kind == "MessageBoxW" && s.text == u"Brak dostępnej pamięci." && s.caption == u"Błąd" &&
              s.flags == 0x40010)
            fprintf(stderr, "box shown\n");
        });
        outOfMemoryStop();
      },
      ::testing::ExitedWithCode(1), "box shown");
}

TEST(CommandLine, SplitsAtBlanksAndQuotes) {
  using V = std::vector<std::u16string>;
  // Each case shows one rule: runs of blanks separate arguments, quotes group and are dropped, an
  // unclosed quote runs to the end, a quote inside a word stays literal, an empty quoted pair is
  // an empty argument, and an empty line gives none.
  struct Case { const char16_t* line; V args; } cases[] = {
      {u"a b", {u"a", u"b"}},
      {u"  a   b  ", {u"a", u"b"}},
      {u"\"C:\\Program Files\\x.exe\" -p", {u"C:\\Program Files\\x.exe", u"-p"}},
      {u"\"open end", {u"open end"}},
      {u"a\"b c", {u"a\"b", u"c"}},
      {u"\"\" x", {u"", u"x"}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    // n starts at -1 so a call that never sets it fails the comparison; whatever the count,
    // args[n] must be a null entry.
    int n = -1;
    WCHAR** args = nullptr;
    splitCommandLine(c.line, n, args);
    V got;
    for (int i = 0; i < n; ++i) got.emplace_back(args[i]);
    EXPECT_EQ(got, c.args) << winsim::utf16ToUtf8(c.line);
    EXPECT_EQ(args[n], nullptr);
    freeCommandLine(n, args);
  }
  // The process's own command line is split as well; its first argument holds the test binary's
  // name.
  ASSERT_GE(commandLineCount(), 1);
  EXPECT_NE(std::u16string(commandLineArgs()[0]).find(u"common_base_tests"), std::u16string::npos);
  EXPECT_EQ(commandLineArgs()[commandLineCount()], nullptr);
}

}  // namespace
