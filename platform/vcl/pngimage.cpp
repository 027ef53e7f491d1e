/*
 * Keeps the pixels in an owned TBitmap: sizing, files and drawing go to it, Assign copies pixels
 * in and then calls Changed, and SaveToStream encodes them as PNG.
 */
#include "pngimage.hpp"

#include <vector>

#include <gdisim.h>

TPngImage::TPngImage() : bitmap_(std::make_unique<TBitmap>()) {}
TPngImage::~TPngImage() = default;

void TPngImage::Assign(TPersistent* Source) {
  if (auto* png = dynamic_cast<TPngImage*>(Source)) {
    if (png != this) bitmap_->Assign(png->bitmap_.get());
  } else if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    bitmap_->Assign(bitmap);
  } else {
    TGraphic::Assign(Source);
    return;
  }
  Changed();
}

void TPngImage::SaveToStream(TStream* Stream) {
  std::vector<unsigned char> bytes;
  // Alpha is written only for a 32-bit bitmap whose AlphaFormat isn't afIgnored; a failed encode
  // also throws.
  if (GetEmpty() || !gdisim::writePngBytes(bitmap_->Handle, bytes,
                                           bitmap_->PixelFormat == pf32bit && bitmap_->AlphaFormat != afIgnored))
    throw EInvalidGraphicOperation(u"Cannot save an empty image");
  Stream->WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
}

void TPngImage::Draw(TCanvas* canvas, const TRect& r) { canvas->StretchDraw(r, bitmap_.get()); }
