// PNG images of the pack. The image keeps its pixels (32-bit, straight alpha); it is filled
// from a bitmap (Assign) or a PNG stream and written as PNG through cairo.
#pragma once
#include <cstdint>
#include <vector>

#include <Classes.hpp>
#include <Graphics.hpp>

class TdxPNGImage : public TGraphic {
 public:
  TdxPNGImage() = default;
  // A bitmap (pf24bit pixels opaque, pf32bit with their alpha) or another PNG image.
  void Assign(TPersistent* Source) override;
  int GetWidth() const override { return width_; }
  void SetWidth(int v) override { resize(v, height_); }
  int GetHeight() const override { return height_; }
  void SetHeight(int v) override { resize(width_, v); }
  bool GetEmpty() const override { return width_ == 0 || height_ == 0; }
  // EInvalidGraphicOperation "Cannot save an empty image" for an empty image; EWriteError when
  // the stream takes less than the whole file.
  void SaveToStream(TStream* Stream) const;
  // EInvalidGraphic "Not a PNG image" for data that is no PNG.
  void LoadFromStream(TStream* Stream);
  void SaveToFile(const UnicodeString& fileName) override;
  void LoadFromFile(const UnicodeString& fileName) override;
  // The pixel as 0xAARRGGBB; 0 outside.
  std::uint32_t Pixel(int x, int y) const;
  // A new 32-bit bitmap of the image.
  TBitmap* ToBitmap() const;

 protected:
  void Draw(TCanvas* canvas, const TRect& r) override;
  void AssignTo(TPersistent* Dest) override;
  TGraphic* NewOfSameClass() const override { return new TdxPNGImage; }

 private:
  void resize(int w, int h);
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> argb_;  // rows from the top
};
