// Sort keys of Latin texts made without the platform, ordering texts as CompareStringW does.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gui {

// A table asked of CompareStringW once: for ASCII, Latin-1 and Latin Extended-A characters and
// the combining marks of their letters, each character's weights at three levels (its place
// among the others, its accents, its case), one or two of them for the letters that sort as two
// (ß as ss, æ as ae). A letter with an accent is its base letter and the mark, checked equal to
// that pair by CompareStringW; a key is every weight of the first level, a 1, those of the
// second, a 1, those of the third and a 0, and orders texts as their platform keys do. The table
// is checked by sorting some thousands of texts by its keys and comparing each with the next by
// CompareStringW; when any of them disagrees it is not used.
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
    unsigned char primary, secondary, tertiary;
  };
  struct Entry {
    unsigned char count = 0xFF;  // weights; 0: ignored; 0xFF: not keyed
    unsigned char firstMarkClass = 0, lastMarkClass = 0;  // of the combining marks it is or ends with
    Weight weights[2] = {};
  };
  static constexpr std::size_t kMarkBase = 0x300, kSize = 0x180 + 0x70;
  static std::size_t index(WCHAR c) {
    return c < 0x180 ? c : (c >= kMarkBase && c < kMarkBase + 0x70 ? 0x180 + (c - kMarkBase) : kSize);
  }
  static std::size_t maxKey(std::size_t length) { return 6 * length + 3; }
  Result write(const WCHAR* text, std::size_t length, bool firstLevel, unsigned char* out, std::size_t& written) const;
  bool derive();
  bool check() const;
  Entry table_[kSize];
  bool usable_ = false;
};

}  // namespace gui
