// Unit pngimage: a PNG image made from a bitmap and saved into a stream.
#pragma once
#include <memory>

#include "Classes.hpp"
#include "Graphics.hpp"

class TPngImage : public TGraphic {
 public:
  TPngImage();
  ~TPngImage() override;
  // Takes the pixels of a TBitmap or of another TPngImage.
  void Assign(TPersistent* Source) override;
  int GetWidth() const override { return bitmap_->Width; }
  void SetWidth(int v) override { bitmap_->Width = v; }
  int GetHeight() const override { return bitmap_->Height; }
  void SetHeight(int v) override { bitmap_->Height = v; }
  bool GetEmpty() const override { return bitmap_->Empty; }
  void LoadFromFile(const UnicodeString& fileName) override { bitmap_->LoadFromFile(fileName); }
  void SaveToFile(const UnicodeString& fileName) override { bitmap_->SaveToFile(fileName); }
  // Writes the PNG file's bytes at the stream's position; EInvalidGraphicOperation for an
  // empty image.
  void SaveToStream(TStream* Stream);

 protected:
  void Draw(TCanvas* canvas, const TRect& r) override;

 private:
  std::unique_ptr<TBitmap> bitmap_;
};
