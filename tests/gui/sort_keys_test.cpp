// The preview's Latin sort keys against CompareStringW.
#include "gui/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

using gui::LatinKeys;

int platformCompare(const std::u16string& a, const std::u16string& b) {
  return CompareStringW(LOCALE_USER_DEFAULT, 0, reinterpret_cast<LPCWSTR>(a.c_str()), static_cast<int>(a.size()),
                        reinterpret_cast<LPCWSTR>(b.c_str()), static_cast<int>(b.size())) -
         CSTR_EQUAL;
}

std::string shown(const std::u16string& t) {
  std::string s;
  for (char16_t c : t) {
    char buf[8];
    std::snprintf(buf, sizeof buf, c >= 0x20 && c < 0x7F ? "%c" : "<%04X>", c);
    s += buf;
  }
  return s;
}

LatinKeys::Result keyOf(const std::u16string& t, std::vector<unsigned char>& key, bool firstLevel = false) {
  return LatinKeys::get().appendKey(reinterpret_cast<const WCHAR*>(t.c_str()), t.size(), key, firstLevel);
}

// Texts of up to seven characters drawn from Latin-1 and Latin Extended-A (letters of both cases,
// signs), combining marks, digits, blanks, punctuation and ignored characters, typographic
// dashes and quotes, Romanian, Greek and Cyrillic letters, some behind a shared beginning: sorted by their keys, each compares with the next as CompareStringW does
// (so all of them are in its order), and so do pairs drawn at random, by their full keys and by
// their first levels where these differ.
TEST(LatinKeys, OrderGeneratedTextsAsTheComparisonDoes) {
  ASSERT_TRUE(LatinKeys::get().usable());
  std::u16string pool;
  for (char16_t c = 0x20; c < 0x180; ++c)
    if (c < 0x7F || c >= 0xA0) pool += c;
  pool += u"\u0300\u0301\u0302\u0308\u030A\u030C\u0327\u0328\u0335\u0338\x01\x7F\u00AD\t";
  pool += u"aeiosnlzcAESZ0123456789 -.";  // the common ones more often
  pool += u"\u2010\u2011\u2013\u2014\u2018\u2019\u201a\u201c\u201d\u201e\u2022\u2026\u20ac\u0326\u0218\u0219\u021a\u021b";
  for (char16_t c = 0x0386; c <= 0x03ce; c += 3) pool += c;
  for (char16_t c = 0x0400; c <= 0x045f; c += 3) pool += c;
  pool += u"\u0439\u0438\u0306\u0451\u0435\u03ac\u03b1\u03c2\u03c3\u0491";
  std::uint32_t seed = 5;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  const char16_t* const starts[] = {u"",
                                    u"",
                                    u"Au\u00dfenwand ",
                                    u"\u015aciana ",
                                    u"Mur ext\u00e9rieur ",
                                    u"sS",
                                    u"\u0421\u0442\u0435\u043d\u0430 ",
                                    u"\u03a4\u03bf\u03af\u03c7\u03bf\u03c2 ",
                                    u"O\u2019Brien \u2013 "};
  std::vector<std::u16string> texts;
  for (int i = 0; i < 20000; ++i) {
    std::u16string t = starts[next() % std::size(starts)];
    for (unsigned n = next() % 8; n > 0; --n) t += pool[next() % pool.size()];
    texts.push_back(t);
  }
  std::vector<std::vector<unsigned char>> keys;
  std::vector<std::u16string> keyed;
  for (const std::u16string& t : texts) {
    std::vector<unsigned char> key;
    if (keyOf(t, key) == LatinKeys::Keyed) {
      keys.push_back(std::move(key));
      keyed.push_back(t);
    }
  }
  EXPECT_GT(keyed.size(), texts.size() * 8 / 10) << "texts keyed";
  std::vector<std::size_t> order(keyed.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  int wrong = 0;
  auto expectAsPlatform = [&](std::size_t a, std::size_t b) {
    const int byKeys = keys[a] < keys[b] ? -1 : (keys[b] < keys[a] ? 1 : 0);
    if (byKeys == platformCompare(keyed[a], keyed[b]) || ++wrong > 5) return;
    ADD_FAILURE() << shown(keyed[a]) << " against " << shown(keyed[b]) << ": keys " << byKeys << ", CompareStringW "
                  << platformCompare(keyed[a], keyed[b]);
  };
  for (std::size_t i = 1; i < order.size(); ++i) expectAsPlatform(order[i - 1], order[i]);
  for (int i = 0; i < 20000 && !keyed.empty(); ++i) expectAsPlatform(next() % keyed.size(), next() % keyed.size());
  // The first level alone orders them but for the ones it finds equal; the full keys made for
  // two texts at once order them as their appended keys do.
  for (int i = 0; i < 20000 && !keyed.empty() && wrong <= 5; ++i) {
    const std::u16string& a = keyed[next() % keyed.size()];
    const std::u16string& b = keyed[next() % keyed.size()];
    std::vector<unsigned char> x, y;
    keyOf(a, x, true);
    keyOf(b, y, true);
    const int expected = platformCompare(a, b);
    if (x != y && (x < y ? -1 : 1) != expected) {
      ++wrong;
      ADD_FAILURE() << shown(a) << " against " << shown(b) << ": first levels disagree";
    }
    const int both = LatinKeys::get().compareKeyed(reinterpret_cast<const WCHAR*>(a.c_str()), a.size(),
                                                    reinterpret_cast<const WCHAR*>(b.c_str()), b.size());
    if (both != expected) {
      ++wrong;
      ADD_FAILURE() << shown(a) << " against " << shown(b) << ": compared " << both;
    }
  }
}

// The table keys typographic dashes, quotes and apostrophes, Romanian, Greek and Cyrillic names;
// what it does not key is left to the platform, with nothing appended: characters beyond it,
// letters it does not cover, "l·" (sorting as one), marks out of their canonical order (a
// comparison may reorder them first), a mark behind a Greek or Cyrillic letter (the two may
// sort as a letter of their own) and NUL.
TEST(LatinKeys, LeaveWhatTheyDoNotKeyToThePlatform) {
  ASSERT_TRUE(LatinKeys::get().usable());
  const struct {
    std::u16string text;
    LatinKeys::Result result;
  } cases[] = {
      {u"Au\u00dfenwand", LatinKeys::Keyed},
      {u"\u015aciana \u017celbetowa", LatinKeys::Keyed},
      {u"a\u0328\u0301", LatinKeys::Keyed},
      {u"a\u0301\u0328", LatinKeys::NotKeyed},
      {u"\u00e9\u0328", LatinKeys::NotKeyed},
      {u"l\u00b7l", LatinKeys::NotKeyed},
      {u"\u0140", LatinKeys::NotKeyed},
      {u"\u0133", LatinKeys::NotKeyed},
      {u"\u017f", LatinKeys::NotKeyed},
      {u"\u01fa", LatinKeys::NotKeyed},
      {u"\u03a9", LatinKeys::Keyed},
      {u"O\u2019Brien\u2019s \u2018room\u2019 \u2013 level \u2014 1", LatinKeys::Keyed},
      {u"\u201eS\u00fcd\u201c \u201cnorth\u201d \u00abest\u00bb 5 \u20ac", LatinKeys::Keyed},
      {u"Fa\u021bad\u0103, u\u0219\u0103, \u0218, \u021a, s\u0326", LatinKeys::Keyed},
      {u"\u0421\u0442\u0435\u043d\u0430 \u043d\u0430\u0440\u0443\u0436\u043d\u0430\u044f, \u0439, \u0451, \u0457",
       LatinKeys::Keyed},
      {u"\u03a4\u03bf\u03af\u03c7\u03bf\u03c2 \u03b5\u03be\u03c9\u03c4\u03b5\u03c1\u03b9\u03ba\u03cc\u03c2, \u03ca",
       LatinKeys::Keyed},
      {u"\u0438\u0306", LatinKeys::NotKeyed},
      {u"\u03b1\u0301", LatinKeys::NotKeyed},
      {u"\u0390", LatinKeys::NotKeyed},
      {u"\u4e2d\u6587", LatinKeys::NotKeyed},
      {u"\U0001F9F1", LatinKeys::NotKeyed},
      {std::u16string(u"a\0b", 3), LatinKeys::NotKeyed},
      {u"Aussenwand", LatinKeys::Keyed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.text));
    std::vector<unsigned char> keys{7};
    EXPECT_EQ(keyOf(c.text, keys), c.result);
    if (c.result != LatinKeys::Keyed) {
      EXPECT_EQ(keys, std::vector<unsigned char>{7});
    }
  }
}

// Keys of texts around the longest whose key is written aside (127 characters) and far longer,
// appended behind another key: what is appended is the text's key made alone, texts that differ
// only in their last character order as CompareStringW orders them, and a text the table does
// not key appends nothing.
TEST(LatinKeys, AppendTheKeysOfLongTextsBehindOthers) {
  ASSERT_TRUE(LatinKeys::get().usable());
  const std::u16string words = u"Prefabricated \u00e9l\u00e9ment of the northern facade, batch ";
  const std::u16string ends[] = {u"1", u"2", u"e", u"\u00e9", u"E", u" ", u"-"};
  for (std::size_t length : {100, 126, 127, 128, 129, 300, 4000}) {
    SCOPED_TRACE(length);
    std::u16string base;
    while (base.size() < length - 1) base += words[base.size() % words.size()];
    std::vector<std::vector<unsigned char>> keys;
    for (const std::u16string& end : ends) {
      const std::u16string text = base + end;
      std::vector<unsigned char> alone, behind{7, 7};
      ASSERT_EQ(keyOf(text, alone), LatinKeys::Keyed) << shown(end);
      ASSERT_EQ(keyOf(text, behind), LatinKeys::Keyed) << shown(end);
      EXPECT_EQ(std::vector<unsigned char>(behind.begin() + 2, behind.end()), alone) << shown(end);
      keys.push_back(alone);
    }
    for (std::size_t a = 0; a < std::size(ends); ++a)
      for (std::size_t b = 0; b < std::size(ends); ++b) {
        const int byKeys = keys[a] < keys[b] ? -1 : (keys[b] < keys[a] ? 1 : 0);
        EXPECT_EQ(byKeys, platformCompare(base + ends[a], base + ends[b]))
            << shown(ends[a]) << " against " << shown(ends[b]);
      }
    std::vector<unsigned char> behind{7};
    EXPECT_EQ(keyOf(base + u"\u4e2d", behind), LatinKeys::NotKeyed);
    EXPECT_EQ(behind, std::vector<unsigned char>{7});
  }
}

}  // namespace
