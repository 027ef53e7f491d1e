#include "gui/sort_keys.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

namespace gui {

namespace {

// The second level's weights: that of a letter without accent, that of the first letter of one
// sorting as two (ß, æ, œ) or as a variant of a letter (ð), then the marks'.
constexpr unsigned char kCommon = 2, kVariant = 3;
// The first level's places from this one on are written as two bytes, the first of them this
// one or above (so that no shorter key's byte stands against a second byte).
constexpr unsigned kTwoBytes = 0xC0;

int compare(const std::u16string& a, const std::u16string& b, bool& failed) {
  const int r = CompareStringW(LOCALE_USER_DEFAULT, 0, reinterpret_cast<LPCWSTR>(a.c_str()), static_cast<int>(a.size()),
                               reinterpret_cast<LPCWSTR>(b.c_str()), static_cast<int>(b.size()));
  failed = failed || r == 0;
  return r - CSTR_EQUAL;
}

// Characters keyed as a weight of their own: ASCII, Latin-1's signs, letters without a base letter.
std::u16string ownWeights() {
  std::u16string s;
  for (char16_t c = 1; c < 0x80; ++c) s += c;
  for (char16_t c = 0xA0; c < 0xC0; ++c)
    if (c != 0xB7 && (c < 0xBC || c > 0xBE)) s += c;  // not the middle dot (l· sorts as one), nor ¼ ½ ¾
  return s + u"×÷ÞþıĸŊŋŦŧ";
}

// Beyond Latin: dashes, quotes, apostrophes, daggers and bullets, the per mille, prime and angle
// quote signs, the euro sign, the Greek letters and the Cyrillic ones of Russian, Ukrainian,
// Belarusian, Bulgarian, Serbian and Macedonian (the ones with accents among them in kMoreComposed).
std::u16string moreOwnWeights() {
  std::u16string s;
  for (char16_t c = 0x2010; c <= 0x2023; ++c) s += c;
  s += u"\u2027\u2030\u2032\u2035\u2039\u203A\u20AC";
  for (char16_t c = 0x0391; c <= 0x03A9; ++c)
    if (c != 0x03A2) s += c;
  for (char16_t c = 0x03B1; c <= 0x03C9; ++c) s += c;
  for (char16_t c = 0x0400; c <= 0x045F; ++c) s += c;
  return s + u"\u0490\u0491";
}

// A character beyond Latin and its marks (left out of the table when a check finds it wrong).
bool beyondLatin(char16_t c) { return c >= 0x180 && (c < 0x300 || c >= 0x370); }

// The combining marks of the letters, with their canonical combining classes.
struct Mark {
  char16_t mark;
  unsigned char markClass;
};
constexpr Mark kMarks[] = {{0x0300, 230}, {0x0301, 230}, {0x0302, 230}, {0x0303, 230}, {0x0304, 230},
                           {0x0306, 230}, {0x0307, 230}, {0x0308, 230}, {0x030A, 230}, {0x030B, 230},
                           {0x030C, 230}, {0x0326, 220}, {0x0327, 202}, {0x0328, 202}, {0x0335, 1},
                           {0x0338, 1}};

// Letters that are a base letter and a mark (by their decompositions; the strokes as the
// overlay marks they sort as).
struct Composed {
  char16_t mark;
  const char16_t* bases;
  const char16_t* letters;
};
constexpr Composed kComposed[] = {
    {0x0300, u"AEIOUaeiou", u"ÀÈÌÒÙàèìòù"},
    {0x0301, u"AEIOUYaeiouyCcLlNnRrSsZz", u"ÁÉÍÓÚÝáéíóúýĆćĹĺŃńŔŕŚśŹź"},
    {0x0302, u"AEIOUaeiouCcGgHhJjSsWwYy", u"ÂÊÎÔÛâêîôûĈĉĜĝĤĥĴĵŜŝŴŵŶŷ"},
    {0x0303, u"ANOanoIiUu", u"ÃÑÕãñõĨĩŨũ"},
    {0x0304, u"AaEeIiOoUu", u"ĀāĒēĪīŌōŪū"},
    {0x0306, u"AaEeGgIiOoUu", u"ĂăĔĕĞğĬĭŎŏŬŭ"},
    {0x0307, u"CcEeGgIZz", u"ĊċĖėĠġİŻż"},
    {0x0308, u"AEIOUaeiouyY", u"ÄËÏÖÜäëïöüÿŸ"},
    {0x030A, u"AaUu", u"ÅåŮů"},
    {0x030B, u"OoUu", u"ŐőŰű"},
    {0x030C, u"CcDdEeLlNnRrSsTtZz", u"ČčĎďĚěĽľŇňŘřŠšŤťŽž"},
    {0x0327, u"CcGgKkLlNnRrSsTt", u"ÇçĢģĶķĻļŅņŖŗŞşŢţ"},
    {0x0328, u"AaEeIiUu", u"ĄąĘęĮįŲų"},
    {0x0335, u"DdHhLl", u"ĐđĦħŁł"},
    {0x0338, u"Oo", u"Øø"},
};
// The same beyond Latin: Romanian ș and ț, the Greek letters with tonos and dialytika, the
// Cyrillic ones with accents. One whose first weight is not its base letter's (й in some
// orders) is a letter of its own.
constexpr Composed kMoreComposed[] = {
    {0x0326, u"SsTt", u"ȘșȚț"},
    {0x0301, u"ΑΕΗΙΟΥΩαεηιουωГгКк", u"ΆΈΉΊΌΎΏάέήίόύώЃѓЌќ"},
    {0x0308, u"ΙΥιυЕеІі", u"ΪΫϊϋЁёЇї"},
    {0x0306, u"ИиУу", u"ЙйЎў"},
    {0x0300, u"ЕеИи", u"ЀѐЍѝ"},
};

// Letters sorting as their base letters with a variant's weight on the first: ß as ss, æ as ae.
struct Variant {
  char16_t letter;
  const char* bases;
};
constexpr Variant kVariants[] = {{u'ß', "ss"}, {u'æ', "ae"}, {u'Æ', "AE"}, {u'œ', "oe"},
                                 {u'Œ', "OE"}, {u'ð', "d"},  {u'Ð', "D"}};

bool keyLess(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  return c < 0 || (c == 0 && a.size() < b.size());
}

}  // namespace

const LatinKeys& LatinKeys::get() {
  static const LatinKeys keys;
  return keys;
}

LatinKeys::LatinKeys() {
  // Characters beyond Latin that a check finds out of order are left out, and the table made
  // again (a few rounds at most).
  std::u16string leftOut;
  for (int round = 0; round < 4; ++round) {
    for (Entry& e : table_) e = Entry();
    if (!derive(leftOut)) return;
    std::u16string suspects;
    if (check(suspects)) {
      usable_ = true;
      return;
    }
    if (suspects.empty()) return;
    leftOut += suspects;
  }
}

bool LatinKeys::derive(const std::u16string& leftOut) {
  bool failed = false;
  auto one = [](char16_t c) { return std::u16string(1, c); };
  auto kept = [&](char16_t c) { return leftOut.find(c) == std::u16string::npos; };
  auto lessFirst = [&](char16_t a, char16_t b) { return compare(one(a) + u"b", one(b) + u"a", failed) < 0; };
  // Letters beyond Latin with an accent: their base letter and the mark when CompareStringW finds
  // them equal to the pair and of the base letter's first weight, else letters of their own.
  std::u16string own = ownWeights(), composedMore;
  for (const Composed& c : kMoreComposed)
    for (std::size_t i = 0; c.bases[i]; ++i) {
      const char16_t letter = c.letters[i], base = c.bases[i];
      if (kept(letter) && kept(base) && compare(one(letter), std::u16string{base, c.mark}, failed) == 0 &&
          !lessFirst(letter, base) && !lessFirst(base, letter))
        composedMore += letter;
    }
  for (char16_t c : moreOwnWeights())
    if (kept(c) && composedMore.find(c) == std::u16string::npos) own += c;
  // The first level: characters in the order of their first weight (the one before "b" comes
  // first against the other before "a" only when its weight is the lower), equal ones together.
  std::vector<char16_t> counted;
  for (char16_t c : own) {
    if (index(c) == kSize) continue;
    if (compare(one(c), std::u16string(), failed) == 0) {
      table_[index(c)].count = 0;
    } else {
      counted.push_back(c);
    }
    table_[index(c)].takesMarks = !beyondLatin(c);
  }
  std::stable_sort(counted.begin(), counted.end(), lessFirst);
  unsigned place = 1;
  for (std::size_t i = 0; i < counted.size(); ++i) {
    if (i == 0 || lessFirst(counted[i - 1], counted[i])) ++place;
    if (place >= kTwoBytes + 0x4000) return false;
    Entry& e = table_[index(counted[i])];
    e.count = 1;
    e.weights[0] = Weight{static_cast<std::uint16_t>(place), kCommon, 0};
  }
  // The third level: the characters of one first weight in their order (case, width).
  for (std::size_t i = 0; i < counted.size();) {
    std::size_t j = i;
    const std::uint16_t primary = table_[index(counted[i])].weights[0].primary;
    while (j < counted.size() && table_[index(counted[j])].weights[0].primary == primary) ++j;
    const auto from = counted.begin() + static_cast<std::ptrdiff_t>(i), to = counted.begin() + static_cast<std::ptrdiff_t>(j);
    std::stable_sort(from, to, [&](char16_t a, char16_t b) { return compare(one(a), one(b), failed) < 0; });
    unsigned char rank = 1;
    for (std::size_t k = i; k < j; ++k) {
      if (k > i && compare(one(counted[k - 1]), one(counted[k]), failed) != 0) ++rank;
      table_[index(counted[k])].weights[0].tertiary = rank;
      // One beyond Latin told apart from the first of its weight at the second level (an accent:
      // ґ from г in some orders), not by case, is left to the platform.
      if (k > i && beyondLatin(counted[k]) && compare(one(counted[k]) + u"a", one(counted[i]) + u"á", failed) > 0)
        table_[index(counted[k])].count = 0xFF;
    }
    i = j;
  }
  // The marks: each weighs more than no mark ("a" mark "a" after "a" "a" mark), in their order.
  std::vector<char16_t> marks;
  for (const Mark& m : kMarks) {
    if (compare(u"a" + one(m.mark) + u"a", u"aa" + one(m.mark), failed) <= 0) return false;
    marks.push_back(m.mark);
  }
  auto lessMark = [&](char16_t a, char16_t b) { return compare(u"a" + one(a), u"a" + one(b), failed) < 0; };
  std::stable_sort(marks.begin(), marks.end(), lessMark);
  place = kVariant;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (i == 0 || lessMark(marks[i - 1], marks[i])) ++place;
    const Mark& m = *std::find_if(std::begin(kMarks), std::end(kMarks), [&](const Mark& k) { return k.mark == marks[i]; });
    Entry& e = table_[index(m.mark)];
    e.count = 1;
    e.firstMarkClass = e.lastMarkClass = m.markClass;
    e.takesMarks = true;
    e.weights[0] = Weight{0, static_cast<unsigned char>(place), 1};
  }
  auto letterWeight = [&](char16_t base) -> const Weight* {
    const Entry& e = table_[index(base)];
    return e.count == 1 && e.weights[0].primary ? &e.weights[0] : nullptr;
  };
  // Letters with an accent: their base letter and the mark, when CompareStringW finds them equal.
  auto compose = [&](const Composed& c, bool beyond) {
    const Entry& mark = table_[index(c.mark)];
    for (std::size_t i = 0; c.bases[i]; ++i) {
      const Weight* base = letterWeight(c.bases[i]);
      if (beyond && composedMore.find(c.letters[i]) == std::u16string::npos) continue;
      if (!base || compare(one(c.letters[i]), std::u16string{c.bases[i], c.mark}, failed) != 0) continue;
      Entry& e = table_[index(c.letters[i])];
      e.count = 2;
      e.lastMarkClass = mark.lastMarkClass;
      e.takesMarks = !beyond;
      e.weights[0] = *base;
      e.weights[1] = mark.weights[0];
    }
  };
  for (const Composed& c : kComposed) compose(c, false);
  for (const Composed& c : kMoreComposed) compose(c, true);
  for (const Variant& v : kVariants) {
    Entry e;
    e.count = 0;
    e.takesMarks = true;
    for (std::size_t i = 0; v.bases[i]; ++i) {
      const Weight* base = letterWeight(static_cast<char16_t>(v.bases[i]));
      if (!base) return false;
      e.weights[e.count++] = *base;
    }
    e.weights[0].secondary = kVariant;
    table_[index(v.letter)] = e;
  }
  return !failed;
}

LatinKeys::Result LatinKeys::write(const WCHAR* text, std::size_t length, bool firstLevel, unsigned char* out,
                                   std::size_t& written) const {
  unsigned char* const start = out;
  unsigned char markClass = 0;
  bool marksKeyed = true;  // behind the last character
  for (std::size_t i = 0; i < length; ++i) {
    const WCHAR c = text[i];
    const std::size_t k = index(c);
    const Entry* e = &table_[k];
    // Marks out of their canonical order: a comparison may reorder them first, so left to it.
    if (e->count == 0xFF || (e->firstMarkClass && (e->firstMarkClass < markClass || !marksKeyed)))
      return NotKeyed;
    markClass = e->lastMarkClass;
    marksKeyed = e->takesMarks;
    for (unsigned w = 0; w < e->count; ++w) {
      const unsigned p = e->weights[w].primary;
      if (p >= kTwoBytes) {
        *out++ = static_cast<unsigned char>(kTwoBytes + ((p - kTwoBytes) >> 8));
        *out++ = static_cast<unsigned char>((p - kTwoBytes) & 0xFF);
      } else if (p) {
        *out++ = static_cast<unsigned char>(p);
      }
    }
  }
  *out++ = 1;
  if (!firstLevel) {
    for (std::size_t i = 0; i < length; ++i) {
      const Entry& e = table_[index(text[i])];
      for (unsigned w = 0; w < e.count; ++w) *out++ = e.weights[w].secondary;
    }
    *out++ = 1;
    for (std::size_t i = 0; i < length; ++i) {
      const Entry& e = table_[index(text[i])];
      for (unsigned w = 0; w < e.count; ++w) *out++ = e.weights[w].tertiary;
    }
    *out++ = 0;
  }
  written = static_cast<std::size_t>(out - start);
  return Keyed;
}

LatinKeys::Result LatinKeys::appendKey(const WCHAR* text, std::size_t length, std::vector<unsigned char>& keys,
                                       bool firstLevel) const {
  std::size_t written = 0;
  // A short text's key written aside and appended as long as it is, so the list grows by the
  // keys alone; a long one's room made in the list.
  constexpr std::size_t kAside = 1024;
  if (maxKey(length) <= kAside) {
    unsigned char aside[kAside];
    const Result r = write(text, length, firstLevel, aside, written);
    if (r == Keyed) keys.insert(keys.end(), aside, aside + written);
    return r;
  }
  const std::size_t at = keys.size();
  keys.resize(at + maxKey(length));
  const Result r = write(text, length, firstLevel, keys.data() + at, written);
  keys.resize(at + (r == Keyed ? written : 0));
  return r;
}

int LatinKeys::compareKeyed(const WCHAR* a, std::size_t aLength, const WCHAR* b, std::size_t bLength) const {
  constexpr std::size_t kSmall = 256;
  unsigned char small[2][kSmall];
  std::vector<unsigned char> large[2];
  unsigned char* out[2] = {small[0], small[1]};
  const std::size_t lengths[2] = {aLength, bLength};
  for (int i = 0; i < 2; ++i)
    if (maxKey(lengths[i]) > kSmall) {
      large[i].resize(maxKey(lengths[i]));
      out[i] = large[i].data();
    }
  std::size_t n[2] = {0, 0};
  write(a, aLength, false, out[0], n[0]);
  write(b, bLength, false, out[1], n[1]);
  const int c = std::memcmp(out[0], out[1], std::min(n[0], n[1]));
  return c != 0 ? (c < 0 ? -1 : 1) : (n[0] < n[1] ? -1 : (n[1] < n[0] ? 1 : 0));
}

// Texts of the table's characters alone, in pairs and in threes with letters, marks, signs and
// ignored ones, sorted by their keys: each must compare with the next as CompareStringW does. As
// CompareStringW's order is transitive, the whole order of them is then its order.
bool LatinKeys::check(std::u16string& suspects) const {
  std::vector<std::u16string> texts;
  for (std::size_t k = 1; k < kSize; ++k)
    if (table_[k].count != 0xFF) texts.emplace_back(1, character(k));
  const std::size_t singles = texts.size();
  for (std::size_t i = 0; i < singles; ++i)
    for (const char16_t* around : {u"a", u"A", u"e"}) {
      texts.push_back(texts[i] + around);
      texts.push_back(around + texts[i]);
    }
  const std::u16string pairs = u"aAbeEéÉèëęĘsSśŚßlLłŁoOöÖøØóœŒæÆdDðÐzZżźŻcCçČ09 -'.,_\x01\u00AD\u0301\u0308\u0328\u0327"
                               u"\u0335\u0338\u00A0ª²þıŋ×’‘„“”–—șȘțȚ\u0326€йЙиИёЁеЕжЖяЯіїαΑάΆσςΣωΩϊ";
  for (char16_t a : pairs)
    for (char16_t b : pairs) texts.push_back(std::u16string{a, b});
  const std::u16string threes = u"aAeéß sdð\u0301\u0328ł-1\x01’й";
  for (char16_t a : threes)
    for (char16_t b : threes)
      for (char16_t c : threes) texts.push_back(std::u16string{a, b, c});
  std::vector<std::vector<unsigned char>> keys;
  std::vector<const std::u16string*> keyed;
  for (const std::u16string& t : texts) {
    std::vector<unsigned char> key;
    if (appendKey(reinterpret_cast<const WCHAR*>(t.c_str()), t.size(), key) != Keyed) continue;
    keys.push_back(std::move(key));
    keyed.push_back(&t);
  }
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keyLess(keys[a], keys[b]); });
  bool failed = false, wrong = false;
  for (std::size_t i = 1; i < order.size() && !failed; ++i) {
    const std::u16string& a = *keyed[order[i - 1]];
    const std::u16string& b = *keyed[order[i]];
    const int expected = keyLess(keys[order[i - 1]], keys[order[i]]) ? -1 : 0;
    if (compare(a, b, failed) == expected) continue;
    // Texts of Latin characters alone are keyed right or not at all: the others are suspected.
    wrong = true;
    const std::u16string both = a + b;
    if (std::none_of(both.begin(), both.end(), beyondLatin)) failed = true;
    for (char16_t c : both)
      if (beyondLatin(c) && suspects.find(c) == std::u16string::npos) suspects += c;
  }
  if (failed) suspects.clear();
  return !wrong && !failed;
}

}  // namespace gui
