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

// The combining marks of the letters, with their canonical combining classes.
struct Mark {
  char16_t mark;
  unsigned char markClass;
};
constexpr Mark kMarks[] = {{0x0300, 230}, {0x0301, 230}, {0x0302, 230}, {0x0303, 230}, {0x0304, 230},
                           {0x0306, 230}, {0x0307, 230}, {0x0308, 230}, {0x030A, 230}, {0x030B, 230},
                           {0x030C, 230}, {0x0327, 202}, {0x0328, 202}, {0x0335, 1},   {0x0338, 1}};

// Letters that are a base letter and a mark (by their decompositions; the strokes as the
// overlay marks they sort as).
struct Composed {
  char16_t mark;
  const char* bases;
  const char16_t* letters;
};
constexpr Composed kComposed[] = {
    {0x0300, "AEIOUaeiou", u"ÀÈÌÒÙàèìòù"},
    {0x0301, "AEIOUYaeiouyCcLlNnRrSsZz", u"ÁÉÍÓÚÝáéíóúýĆćĹĺŃńŔŕŚśŹź"},
    {0x0302, "AEIOUaeiouCcGgHhJjSsWwYy", u"ÂÊÎÔÛâêîôûĈĉĜĝĤĥĴĵŜŝŴŵŶŷ"},
    {0x0303, "ANOanoIiUu", u"ÃÑÕãñõĨĩŨũ"},
    {0x0304, "AaEeIiOoUu", u"ĀāĒēĪīŌōŪū"},
    {0x0306, "AaEeGgIiOoUu", u"ĂăĔĕĞğĬĭŎŏŬŭ"},
    {0x0307, "CcEeGgIZz", u"ĊċĖėĠġİŻż"},
    {0x0308, "AEIOUaeiouyY", u"ÄËÏÖÜäëïöüÿŸ"},
    {0x030A, "AaUu", u"ÅåŮů"},
    {0x030B, "OoUu", u"ŐőŰű"},
    {0x030C, "CcDdEeLlNnRrSsTtZz", u"ČčĎďĚěĽľŇňŘřŠšŤťŽž"},
    {0x0327, "CcGgKkLlNnRrSsTt", u"ÇçĢģĶķĻļŅņŖŗŞşŢţ"},
    {0x0328, "AaEeIiUu", u"ĄąĘęĮįŲų"},
    {0x0335, "DdHhLl", u"ĐđĦħŁł"},
    {0x0338, "Oo", u"Øø"},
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
  usable_ = derive() && check();
}

bool LatinKeys::derive() {
  bool failed = false;
  auto one = [](char16_t c) { return std::u16string(1, c); };
  // The first level: characters in the order of their first weight (the one before "b" comes
  // first against the other before "a" only when its weight is the lower), equal ones together.
  std::vector<char16_t> counted;
  for (char16_t c : ownWeights()) {
    if (compare(one(c), std::u16string(), failed) == 0) {
      table_[index(c)].count = 0;
    } else {
      counted.push_back(c);
    }
  }
  auto lessFirst = [&](char16_t a, char16_t b) { return compare(one(a) + u"b", one(b) + u"a", failed) < 0; };
  std::stable_sort(counted.begin(), counted.end(), lessFirst);
  unsigned place = 1;
  for (std::size_t i = 0; i < counted.size(); ++i) {
    if (i == 0 || lessFirst(counted[i - 1], counted[i])) ++place;
    if (place > 255) return false;
    Entry& e = table_[index(counted[i])];
    e.count = 1;
    e.weights[0] = Weight{static_cast<unsigned char>(place), kCommon, 0};
  }
  // The third level: the characters of one first weight in their order (case, width).
  for (std::size_t i = 0; i < counted.size();) {
    std::size_t j = i;
    const unsigned char primary = table_[index(counted[i])].weights[0].primary;
    while (j < counted.size() && table_[index(counted[j])].weights[0].primary == primary) ++j;
    const auto from = counted.begin() + static_cast<std::ptrdiff_t>(i), to = counted.begin() + static_cast<std::ptrdiff_t>(j);
    std::stable_sort(from, to, [&](char16_t a, char16_t b) { return compare(one(a), one(b), failed) < 0; });
    unsigned char rank = 1;
    for (std::size_t k = i; k < j; ++k) {
      if (k > i && compare(one(counted[k - 1]), one(counted[k]), failed) != 0) ++rank;
      table_[index(counted[k])].weights[0].tertiary = rank;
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
    e.weights[0] = Weight{0, static_cast<unsigned char>(place), 1};
  }
  auto letterWeight = [&](char base) -> const Weight* {
    const Entry& e = table_[index(static_cast<WCHAR>(base))];
    return e.count == 1 && e.weights[0].primary ? &e.weights[0] : nullptr;
  };
  // Letters with an accent: their base letter and the mark, when CompareStringW finds them equal.
  for (const Composed& c : kComposed) {
    const Entry& mark = table_[index(c.mark)];
    for (std::size_t i = 0; c.bases[i]; ++i) {
      const Weight* base = letterWeight(c.bases[i]);
      const std::u16string pair{static_cast<char16_t>(c.bases[i]), c.mark};
      if (!base || compare(one(c.letters[i]), pair, failed) != 0) continue;
      Entry& e = table_[index(c.letters[i])];
      e.count = 2;
      e.lastMarkClass = mark.lastMarkClass;
      e.weights[0] = *base;
      e.weights[1] = mark.weights[0];
    }
  }
  for (const Variant& v : kVariants) {
    Entry e;
    e.count = 0;
    for (std::size_t i = 0; v.bases[i]; ++i) {
      const Weight* base = letterWeight(v.bases[i]);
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
  for (std::size_t i = 0; i < length; ++i) {
    const WCHAR c = text[i];
    const std::size_t k = index(c);
    const Entry* e = k < kSize ? &table_[k] : nullptr;
    // Marks out of their canonical order: a comparison may reorder them first, so left to it.
    if (!e || e->count == 0xFF || (e->firstMarkClass && e->firstMarkClass < markClass)) return NotKeyed;
    markClass = e->lastMarkClass;
    for (unsigned w = 0; w < e->count; ++w)
      if (e->weights[w].primary) *out++ = e->weights[w].primary;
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
  const std::size_t at = keys.size();
  keys.resize(at + maxKey(length));
  std::size_t written = 0;
  const Result r = write(text, length, firstLevel, keys.data() + at, written);
  keys.resize(at + written);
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
// ignored ones, sorted by their keys: each must compare with the next as CompareStringW does. As CompareStringW's order is transitive, the
// whole order of them is then its order.
bool LatinKeys::check() const {
  std::vector<std::u16string> texts;
  for (std::size_t k = 1; k < kSize; ++k)
    if (table_[k].count != 0xFF) texts.emplace_back(1, static_cast<char16_t>(k < 0x180 ? k : kMarkBase + (k - 0x180)));
  const std::size_t singles = texts.size();
  for (std::size_t i = 0; i < singles; ++i)
    for (const char16_t* around : {u"a", u"A", u"e"}) {
      texts.push_back(texts[i] + around);
      texts.push_back(around + texts[i]);
    }
  const std::u16string pairs = u"aAbeEéÉèëęĘsSśŚßlLłŁoOöÖøØóœŒæÆdDðÐzZżźŻcCçČ09 -'.,_\x01\u00AD\u0301\u0308\u0328\u0327"
                               u"\u0335\u0338\u00A0ª²þıŋ×";
  for (char16_t a : pairs)
    for (char16_t b : pairs) texts.push_back(std::u16string{a, b});
  const std::u16string threes = u"aAeéß sdð\u0301\u0328ł-1\x01";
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
  bool failed = false;
  for (std::size_t i = 1; i < order.size() && !failed; ++i) {
    const int expected = keyLess(keys[order[i - 1]], keys[order[i]]) ? -1 : 0;
    if (compare(*keyed[order[i - 1]], *keyed[order[i]], failed) != expected) failed = true;
  }
  return !failed;
}

}  // namespace gui
