// File names as long as a file system takes them: a given number of UTF-8 bytes, extension
// included, in ASCII letters or in two-byte letters (with one ASCII letter where the count is odd).
#pragma once
#include <string>
#include <vector>

namespace testing_support {

struct LongName {
  std::size_t bytes;
  bool twoByte;
};

// The lengths the writers must take: near the limit and at it.
inline const std::vector<LongName>& longNames() {
  static const std::vector<LongName> names = {
      {250, false}, {255, false}, {250, true}, {254, true}, {255, true}};
  return names;
}

inline std::string longName(const LongName& n, const std::string& extension) {
  std::string name;
  const std::size_t letters = n.bytes - extension.size();
  if (n.twoByte) {
    for (std::size_t i = 0; i + 2 <= letters; i += 2) name += "\xC5\x82";  // ł
    if (letters % 2) name += 'a';
  } else {
    name.assign(letters, 'a');
  }
  return name + extension;
}

inline std::string describe(const LongName& n) {
  return std::to_string(n.bytes) + (n.twoByte ? " bytes of two-byte letters" : " bytes of ASCII");
}

}  // namespace testing_support
