/*
 * Checks how the Windows layer meets the host: Z: paths against the host root, the ANSI (CP1250),
 * CP437 and UTF-8 code pages, module handles and their exports, special folders under a per-test
 * profile directory, scripted message boxes, and locale comparison, sort keys and digit folding.
 * Each test calls the Windows-style functions directly and compares results and GetLastError codes
 * with fixed values. The Profile fixture sets the profile directory before resetting the
 * simulation and removes the directory afterwards, so folders created during a test don't outlive
 * it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <shlobj.h>
#include <windows.h>

#include "winsim.h"

namespace {

// Drive Z in either case is the host root, a bare "Z:" included; a path without a drive stays
// relative, with backslashes turned into slashes.
TEST(PathMapping, DriveZIsTheRoot) {
  struct Case { std::u16string win; std::string host; } cases[] = {
      {u"Z:\\home\\u\\x.xlsx", "/home/u/x.xlsx"},
      {u"z:\\", "/"},
      {u"Z:", "/"},
      {u"rel\\a.txt", "rel/a.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(winsim::toHostPath(c.win), c.host) << winsim::utf16ToUtf8(c.win);
  EXPECT_EQ(winsim::toWindowsPath("/home/u/x.xlsx"), u"Z:\\home\\u\\x.xlsx");
}

TEST(CodePage, Cp1250RoundTripsEveryMappedByte) {
  // Byte 0 is left out as the string terminator.
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    std::u16string w = winsim::ansiToUtf16(one);
    // A zero in the high table marks a byte with no mapping, which cannot round-trip; bytes below
    // 0x80 are all checked.
    if (b >= 0x80 && winsim::kCp1250High[b - 0x80] == 0) continue;
    // Set to true so the call must clear it itself.
    bool lossy = true;
    EXPECT_EQ(winsim::utf16ToAnsi(w, &lossy), one) << b;
    EXPECT_FALSE(lossy);
  }
  EXPECT_EQ(winsim::ansiToUtf16("\x8a\xb9\xe8"), u"\u0160\u0105\u010d");  // Š ą č
  bool lossy = false;
  // A character with no CP1250 byte becomes "?" and sets lossy.
  EXPECT_EQ(winsim::utf16ToAnsi(u"\u4e2d", &lossy), "?");
  EXPECT_TRUE(lossy);
}

TEST(CodePage, Cp437IsReadIntoWideText) {
  // ASCII as it is; 0x80 Ç, 0x84 ä, 0xE1 ß, 0xFF no-break space.
  WCHAR w[8];
  // One wide character for each of the five bytes.
  ASSERT_EQ(MultiByteToWideChar(437, 0, "a\x80\x84\xe1\xff", 5, w, 8), 5);
  EXPECT_EQ(std::u16string(w, 5), u"a\u00c7\u00e4\u00df\u00a0");
}

TEST(CodePage, WideCharToMultiByteSizesAndFailures) {
  // With length -1 the count includes the terminating zero: Š takes one byte here, so three
  // characters plus the zero give 4.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u0160ab", -1, nullptr, 0, nullptr, nullptr), 4);
  char small[2];
  // Three characters in a two-byte buffer fail with nothing counted.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 3, small, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A code page outside those supported is a parameter error, even for a size query.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a", 1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // CP437 is only read: writing into it is refused.
  EXPECT_EQ(WideCharToMultiByte(437, 0, u"a", 1, small, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  WCHAR w[8];
  // The two UTF-8 bytes become one character; with x and the terminating zero the count is 3.
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xc5\xa0x", -1, w, 8), 3);
  EXPECT_EQ(std::u16string(w), u"\u0160x");
}

TEST(Modules, ProcessModuleFindsExportedNames) {
  HMODULE self = GetModuleHandleW(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_NE(GetProcAddress(self, "MessageBoxW"), nullptr);
  // Cleared first so the failing lookup must set the error itself.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(self, "no_such_function_here"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // Names of the host's C library are no export of the process.
  for (const char* libc : {"select", "malloc", "printf"}) EXPECT_EQ(GetProcAddress(self, libc), nullptr) << libc;
  int notAModule = 0;
  // The address of a local int is no module handle.
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "MessageBoxW"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Modules, FileNameIsAWindowsPathAndTruncates) {
  WCHAR buf[MAX_PATH];
  // Host paths lie under drive Z, so the name begins with "Z:\".
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  ASSERT_GT(n, 3u);
  EXPECT_EQ(std::u16string(buf, 3), u"Z:\\");
  // Mapping the name back must find the running executable on the host.
  EXPECT_TRUE(std::filesystem::exists(winsim::toHostPath(buf)));
  WCHAR tiny[4];
  // A buffer too small returns its full size of 4, sets ERROR_INSUFFICIENT_BUFFER, and keeps "Z:\"
  // plus a terminating zero in the four slots.
  EXPECT_EQ(GetModuleFileNameW(nullptr, tiny, 4), 4u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(tiny), u"Z:\\");
}

TEST(Modules, FakeModuleAnswersItsPathAndNoNames) {
  // A handle that answers the 17-character path it was given.
  HMODULE m = winsim::fakeModule(u"C:\\x\\carbonet.dll");
  WCHAR buf[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(m, buf, MAX_PATH), 17u);
  EXPECT_EQ(std::u16string(buf), u"C:\\x\\carbonet.dll");
  // It exports nothing, not even a name the process module has.
  EXPECT_EQ(GetProcAddress(m, "GetProcAddress"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per process, so test processes running at once keep apart.
    dir_ = std::filesystem::temp_directory_path() / ("winsim-" + std::to_string(::getpid()));
    winsim::setProfileDir(dir_.string());
    winsim::reset();
  }
  // Removes the whole tree, folders created by SHGetFolderPathW included.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(Profile, SpecialFoldersLieInTheProfile) {
  struct Case { int csidl; const char* sub; } cases[] = {
      {CSIDL_APPDATA, "/AppData/Roaming"},
      {CSIDL_LOCAL_APPDATA, "/AppData/Local"},
      {CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, "/ProgramData"},
  };
  // Each folder lies at the profile plus its subpath and exists after the call; CSIDL_FLAG_CREATE
  // is accepted on a folder id.
  for (const auto& c : cases) {
    WCHAR path[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, 0, path), S_OK);
    EXPECT_EQ(winsim::toHostPath(path), dir_.string() + c.sub);
    EXPECT_TRUE(std::filesystem::is_directory(winsim::toHostPath(path)));
  }
  WCHAR path[MAX_PATH];
  // An unknown folder id gives E_INVALIDARG.
  EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7777, nullptr, 0, path), E_INVALIDARG);
}

TEST_F(Profile, MessageBoxTakesScriptedAnswersElseCancels) {
  // One scripted answer, taken by the first call only.
  winsim::pushAnswer("MessageBoxW", {IDYES, {}});
  EXPECT_EQ(MessageBoxW(nullptr, u"Continue?", u"Carbonet", MB_YESNO | MB_ICONQUESTION), IDYES);
  // Without a script each box gives the answer that declines: IDNO for Yes/No, IDOK for OK alone,
  // IDCANCEL for OK/Cancel.
  EXPECT_EQ(MessageBoxW(nullptr, u"Again?", u"Carbonet", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, u"Done", nullptr, MB_OK), IDOK);
  EXPECT_EQ(MessageBoxW(nullptr, u"Go?", u"x", MB_OKCANCEL), IDCANCEL);
  const auto& log = winsim::shownLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].text, u"Continue?");
  EXPECT_EQ(log[0].caption, u"Carbonet");
  EXPECT_EQ(log[0].flags, MB_YESNO | MB_ICONQUESTION);
  EXPECT_TRUE(log[0].scripted);
  EXPECT_FALSE(log[1].scripted);
  // A box without a caption is logged with the caption "Error".
  EXPECT_EQ(log[2].caption, u"Error");
}

}  // namespace

namespace {

TEST(CompareStringW, LinguisticOrderWithAndWithoutCase) {
  // Comparison runs character by character, so "10" sorts before "9".
  struct Case { const char16_t *a, *b; DWORD flags; int expected; } cases[] = {
      {u"abc", u"ABC", NORM_IGNORECASE, CSTR_EQUAL},
      {u"true", u"TRUE", NORM_IGNORECASE, CSTR_EQUAL},
      {u"abc", u"ABC", 0, CSTR_LESS_THAN},  // lower case first at equal letters
      {u"a", u"B", 0, CSTR_LESS_THAN},
      {u"B", u"c", 0, CSTR_LESS_THAN},
      {u"10", u"9", 0, CSTR_LESS_THAN},
      {u"", u"", 0, CSTR_EQUAL},
      {u"", u"a", NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"b", u"a", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {u"1", u"1", 0, CSTR_EQUAL},
      {u"\u0142\u00F3d\u017A", u"\u0141\u00D3D\u0179", NORM_IGNORECASE, CSTR_EQUAL},
      {u"wall", u"walls", NORM_IGNORECASE, CSTR_LESS_THAN},
      // Ignoring case folds neither width, nor accents, nor kana type.
      {u"\uFF37\uFF41\uFF4C\uFF4C", u"Wall", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {u"\uFF41", u"A", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {u"\uFF41", u"\uFF21", NORM_IGNORECASE, CSTR_EQUAL},
      {u"\uFF41", u"a", 0, CSTR_GREATER_THAN},
      {u"\u00E9", u"E", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {u"\u30A2", u"\u3042", NORM_IGNORECASE, CSTR_GREATER_THAN},
      {u"\U00010428", u"\U00010400", NORM_IGNORECASE, CSTR_EQUAL},  // case pairs outside the BMP
  };
  for (const auto& c : cases) {
    // Set to 1 first so each call must clear the error on success.
    SetLastError(1);
    EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, c.flags, c.a, -1, c.b, -1), c.expected)
        << winsim::utf16ToUtf8(c.a) << " / " << winsim::utf16ToUtf8(c.b);
    EXPECT_EQ(GetLastError(), 0u);
  }
}

// Sort keys order every pair of texts as CompareStringW does, with and without NORM_IGNORECASE.
TEST(LCMapStringW, SortKeysCompareAsCompareStringW) {
  const char16_t* texts[] = {u"abc", u"ABC", u"a", u"B", u"c", u"10", u"9", u"", u"Element 12", u"Element 2",
                             u"\u0142\u00F3d\u017A", u"\u0141\u00D3D\u0179", u"wall", u"walls", u"\uFF37\uFF41\uFF4C\uFF4C",
                             u"Wall", u"\u00E9", u"E", u"\U00010428", u"\U00010400"};
  // Asks for the key's size with no buffer, then writes it; for sort keys the count is in bytes,
  // so the key is kept in a std::string of that length.
  auto key = [](const char16_t* s, DWORD flags) {
    int n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | flags, s, -1, nullptr, 0);
    EXPECT_GT(n, 0);
    std::string k(static_cast<std::size_t>(n), '\0');
    EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | flags, s, -1, reinterpret_cast<LPWSTR>(k.data()), n), n);
    return k;
  };
  // Two flags over all 20 × 20 ordered pairs: 800 comparisons.
  for (DWORD flags : {0u, static_cast<DWORD>(NORM_IGNORECASE)})
    for (const char16_t* a : texts)
      for (const char16_t* b : texts) {
        // std::string::compare orders the keys byte by byte as unsigned values.
        int byKeys = key(a, flags).compare(key(b, flags));
        // CSTR_LESS_THAN, CSTR_EQUAL and CSTR_GREATER_THAN are 1, 2 and 3, so subtracting
        // CSTR_EQUAL gives -1, 0 or 1.
        int expected = CompareStringW(LOCALE_USER_DEFAULT, flags, a, -1, b, -1) - CSTR_EQUAL;
        EXPECT_EQ(byKeys < 0 ? -1 : byKeys > 0 ? 1 : 0, expected)
            << winsim::utf16ToUtf8(a) << " / " << winsim::utf16ToUtf8(b) << " flags " << flags;
      }
}

TEST(LCMapStringW, CountsAndFailures) {
  char16_t buffer[64];
  // An explicit count of 3 ends the text before X.
  int n = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, u"abcX", 3, nullptr, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n, LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, u"abc", -1, nullptr, 0)) << "the count ends the text";
  SetLastError(0);
  // One byte short of the key.
  EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, u"abc", -1, buffer, n - 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A mapping flag other than LCMAP_SORTKEY is refused as invalid flags.
  EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, 0x100, u"abc", -1, buffer, 64), 0) << "a mapping other than sort keys";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  // A locale other than the user default is refused.
  EXPECT_EQ(LCMapStringW(0x0415, LCMAP_SORTKEY, u"abc", -1, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, nullptr, -1, buffer, 64), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Digits of every script become ASCII digits; the rest, signs and letters included, stays.
TEST(FoldStringW, DigitsOfEveryScriptBecomeAsciiDigits) {
  const struct {
    const char16_t* text;
    const char16_t* folded;
  } cases[] = {
      {u"\u0660\u0669", u"09"},               // Arabic-Indic
      {u"\u06F4\u06F2", u"42"},               // extended Arabic-Indic
      {u"\u0967\u096F", u"19"},               // Devanagari
      {u"\uFF11\uFF12", u"12"},               // fullwidth
      {u"-1,5 m\u00B2 \u00BD \u2212x", u"-1,5 m\u00B2 \u00BD \u2212x"},  // superscripts and fractions are no digits
  };
  for (const auto& c : cases) {
    char16_t out[32] = {};
    const int n = FoldStringW(MAP_FOLDDIGITS, c.text, -1, out, 32);
    // With length -1 the count includes the terminating zero.
    EXPECT_EQ(n, static_cast<int>(std::char_traits<char16_t>::length(c.text)) + 1);
    EXPECT_EQ(std::u16string(out), std::u16string(c.folded)) << winsim::utf16ToUtf8(c.text);
  }
  // A digit outside the basic plane is two units and becomes one; other pairs stay.
  const std::u16string wide = u"\U0001D7CF\U0001D7D0-\U0001E959\U0001F600";
  char16_t shorter[16] = {};
  // An explicit length counts no terminating zero; the zero-filled buffer ends the string for the
  // comparison below.
  EXPECT_EQ(FoldStringW(MAP_FOLDDIGITS, wide.data(), static_cast<int>(wide.size()), nullptr, 0), 6);
  EXPECT_EQ(FoldStringW(MAP_FOLDDIGITS, wide.data(), static_cast<int>(wide.size()), shorter, 16), 6);
  EXPECT_EQ(std::u16string(shorter), std::u16string(u"12-9\U0001F600"));
  char16_t small[2];
  EXPECT_EQ(FoldStringW(MAP_FOLDDIGITS, u"\u0661\u0662", 2, nullptr, 0), 2) << "the length needed";
  SetLastError(0);
  // Two digits and the zero need 3, one more than the buffer holds.
  EXPECT_EQ(FoldStringW(MAP_FOLDDIGITS, u"\u0661\u0662", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // A mapping flag other than MAP_FOLDDIGITS is refused.
  EXPECT_EQ(FoldStringW(0x40, u"1", -1, small, 2), 0) << "a mapping other than digits";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(CompareStringW, CountsAndFailures) {
  // Counts of 3 cut both texts to "abc".
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abcX", 3, u"abcY", 3), CSTR_EQUAL);
  // A count of 0 is the empty text, whatever it points to.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"abc", 0, u"", -1), CSTR_EQUAL);
  // A flag value the comparison does not take is refused as invalid flags.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x10, u"a", -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
  EXPECT_EQ(CompareStringW(0x0415, 0, u"a", -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"a", -1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
