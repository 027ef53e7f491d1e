/*
 * Helpers for a pf32bit bitmap whose pixels are four bytes each on a scanline, stored blue, green,
 * red, alpha, with alpha in byte 3.
 */
#include "cxGraphics.hpp"

#include <cstring>

TcxBitmap32::TcxBitmap32() { PixelFormat = pf32bit; }

TcxBitmap32::TcxBitmap32(int width, int height, bool clear) {
  PixelFormat = pf32bit;
  SetSize(width, height);
  if (clear) Clear();
}

void TcxBitmap32::Clear() {
  for (int y = 0; y < Height; ++y) std::memset(ScanLine[y], 0, static_cast<std::size_t>(Width) * 4);
}

void TcxBitmap32::MakeOpaque() {
  for (int y = 0; y < Height; ++y) {
    auto* p = static_cast<std::uint8_t*>(ScanLine[y]);
    for (int x = 0; x < Width; ++x) p[x * 4 + 3] = 0xFF;
  }
}

std::uint32_t TcxBitmap32::PixelARGB(int x, int y) {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  auto* p = static_cast<std::uint8_t*>(ScanLine[y]) + x * 4;
  // Byte 3 becomes the top byte, so stored bytes 10, 20, 30, 255 read as 0xFF1E140A. Off-bitmap
  // coordinates give 0, the same value as transparent black.
  return (static_cast<std::uint32_t>(p[3]) << 24) | (static_cast<std::uint32_t>(p[2]) << 16) |
         (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}
