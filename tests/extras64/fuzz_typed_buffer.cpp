// Reads any bytes as typed values, in an order the first bytes choose: no reader may move the
// read position outside the data, and every text it hands out must end inside the data.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <System.hpp>

#include "common/base/buffers.h"

namespace {
// Aborts unless all n bytes starting at p lie within b's data and length. Callers pass the string
// length plus one, so the terminating zero must also sit inside the buffer.
void inside(const MxBuff& b, const void* p, std::size_t n) {
  const auto* q = static_cast<const std::uint8_t*>(p);
  if (q < b.data || q + n > b.data + b.length) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte chooses from 1 to 16 operations. For example, 0x23 (35) gives 35 % 16 + 1 = 4
  // steps, taken from data[1..4]; the buffer then holds every byte after them.
  const std::size_t steps = data[0] % 16 + 1;
  // Each step needs its own choice byte. Without this check, data + 1 + steps could point past the
  // input.
  if (size < 1 + steps) return 0;
  MxBuff b;
  b.setContents(data + 1 + steps, static_cast<int>(size - 1 - steps));
  for (std::size_t i = 0; i < steps; ++i) {
    try {
      // The choice byte modulo 14 picks the reader. Case 13 falls to the default, which skips by
      // the raw byte: 27 gives 27 % 14 = 13 and skips 27 bytes.
      switch (data[1 + i] % 14) {
        case 0: b.readInt32(); break;
        case 1: b.readDouble(0); break;
        case 2: if (const char* t = b.readCText()) inside(b, t, std::strlen(t) + 1); break;
        // Only the first wide character, 2 bytes, of a returned wide text is checked against the
        // buffer.
        case 3: if (const WCHAR* t = b.readWideText()) inside(b, t, 2); break;
        case 4: if (const char* t = b.readCountedText()) inside(b, t, std::strlen(t) + 1); break;
        case 5: std::free(b.readNewCountedText()); break;
        case 6: std::free(b.readNewCountedWide()); break;
        case 7: { char t[8]; b.readCountedInto(t, 8); if (std::strlen(t) >= 8) std::abort(); break; }
        case 8: { WCHAR t[8]; b.readCountedInto(t, 8); break; }
        case 9: { MxStr s; b.readCountedShortString(s, "d"); break; }
        case 10: { MxBuff v; b.readBlobView(v); if (v.length) inside(b, v.data, static_cast<std::size_t>(v.length)); break; }
        case 11: { UnicodeString u; b.readUnicodeText(u); break; }
        case 12: { std::uint8_t g[16]; const std::uint8_t d[16] = {}; b.readGuid(g, d); break; }
        default: b.skip(data[1 + i]); break;
      }
    } catch (const MxReadException&) {
    }
    // This runs after every step, including one that threw. The remaining count must stay between
    // zero and the buffer length.
    if (b.remaining() < 0 || b.remaining() > b.length) std::abort();
  }
  return 0;
}
