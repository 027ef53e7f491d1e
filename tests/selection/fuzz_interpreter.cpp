// Any text, read as UTF-8, is evaluated; nothing may crash, leak out or overflow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "selection/interpret.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  String text = String::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  double v = 0;
  interpret::Interpreter in{String()};
  bool ok = in.evaluate(text, v);
  if (ok != (in.error().code == interpret::None)) __builtin_trap();
  double w = 0;
  if (evaluateExpression(text, w) != ok) __builtin_trap();
  return 0;
}
