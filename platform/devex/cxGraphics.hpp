// 32-bit bitmaps with alpha of the pack: a TBitmap that is always pf32bit, with helpers that
// treat its fourth byte as alpha.
#pragma once
#include <Graphics.hpp>

class TcxBitmap32 : public TBitmap {
 public:
  TcxBitmap32();
  // Clear: every pixel transparent black.
  TcxBitmap32(int width, int height, bool Clear = true);
  void Clear();
  // Alpha 255 on every pixel.
  void MakeOpaque();
  // The pixel at (x, y) as 0xAARRGGBB; 0 outside.
  std::uint32_t PixelARGB(int x, int y);
};
