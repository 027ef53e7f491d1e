// Sort keys of Latin texts made without the platform, ordering texts as CompareStringW does.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gui {

// A table asked of CompareStringW once: for ASCII, Latin-1 and Latin Extended-A characters and
// the combining marks of their letters, Romanian ș and ț, the Greek and Cyrillic letters,
// typographic dashes, quotes and apostrophes and the euro sign, each character's weights at three
// levels (its place among the others, its accents, its case), one or two of them for the letters
// that sort as two (ß as ss, æ as ae). A letter with an accent is its base letter and the mark,
// checked equal to that pair by CompareStringW; a combining mark is keyed only behind a Latin
// letter or sign (behind a Greek or Cyrillic letter the comparison may read the pair as a
// letter of its own). A key is every weight of the first level (a byte each, two for the later
// places), a 1, those of the second, a 1, those of the third and a 0, and orders texts as their
// platform keys do. The table is checked by sorting some thousands of texts by its keys and
// comparing each with the next by CompareStringW; a character beyond Latin found in a pair that
// disagrees is left out of the table and the check made again, and when a pair of Latin texts
// disagrees the table is not used.
class LatinKeys {
 public:
  static const LatinKeys& get();
  bool usable() const { return usable_; }

  enum Result {
    Keyed,     // the key was appended
    NotKeyed,  // a character the table does not key, or combining marks out of their order
  };
  // Appends the key of the text; with `firstLevel` its first level alone (and the 1 behind it),
  // which orders the texts but for the ones it finds equal. Appends nothing unless Keyed.
  Result appendKey(const WCHAR* text, std::size_t length, std::vector<unsigned char>& keys, bool firstLevel = false) const;
  // Two texts the table keys compared by their full keys (-1, 0, 1).
  int compareKeyed(const WCHAR* a, std::size_t aLength, const WCHAR* b, std::size_t bLength) const;

 private:
  LatinKeys();
  struct Weight {
    std::uint16_t primary;
    unsigned char secondary, tertiary;
  };
  struct Entry {
    unsigned char count = 0xFF;  // weights; 0: ignored; 0xFF: not keyed
    unsigned char firstMarkClass = 0, lastMarkClass = 0;  // of the combining marks it is or ends with
    bool takesMarks = false;  // a combining mark behind it is keyed
    Weight weights[2] = {};
  };
  // Characters up to the Cyrillic block, and the general punctuation and currency signs.
  static constexpr std::size_t kDense = 0x500, kPunctuation = 0x2000, kSize = kDense + 0xB0;
  static std::size_t index(WCHAR c) {
    return c < kDense ? c : (c >= kPunctuation && c < kPunctuation + (kSize - kDense) ? kDense + (c - kPunctuation) : kSize);
  }
  static char16_t character(std::size_t k) {
    return static_cast<char16_t>(k < kDense ? k : kPunctuation + (k - kDense));
  }
  static std::size_t maxKey(std::size_t length) { return 8 * length + 3; }
  Result write(const WCHAR* text, std::size_t length, bool firstLevel, unsigned char* out, std::size_t& written) const;
  bool derive(const std::u16string& leftOut);
  // Adds to `suspects` the characters beyond Latin of the texts found out of order; false when
  // some are.
  bool check(std::u16string& suspects) const;
  Entry table_[kSize + 1];  // the last one, of every other character, not keyed
  bool usable_ = false;
};

}  // namespace gui
