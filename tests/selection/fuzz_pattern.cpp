// First byte: options (bit 0 case-sensitive, bit 1 whole word, bit 2 raw expression, bits 3-4
// anchor); then the pattern, a newline and the text searched (UTF-8).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "selection/pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return 0;
  unsigned options = data[0];
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t nl = rest.find('\n');
  String pattern = String::fromUtf8(rest.substr(0, nl));
  String text = nl == std::string::npos ? String() : String::fromUtf8(rest.substr(nl + 1));
  std::unique_ptr<boost::wregex> re(
      makePatternRegex(pattern, options & 1, options & 2, options & 4, (options >> 3) & 3));
  if (!re) __builtin_trap();
  searchPattern(re.get(), text);
  replaceByPattern(text, pattern, u"<$0>");
  return 0;
}
