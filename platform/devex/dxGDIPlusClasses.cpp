/*
 * Keeps the image as straight-alpha 0xAARRGGBB words in a row-major vector, top row first. Bitmaps
 * come in and go out through 32-bit scanlines whose bytes are B, G, R, A. PNG data goes through
 * cairo ARGB32 image surfaces, which hold premultiplied colour, so saving premultiplies each pixel
 * and loading unpremultiplies it. Cairo reads and writes the TStream through the two callbacks
 * below. Every change to the pixels ends with Changed().
 */
#include "dxGDIPlusClasses.hpp"

#include <cairo.h>

#include <cstring>
#include <memory>

namespace {

// The deleter lets a unique_ptr destroy the surface on every exit, including the throws in
// SaveToStream and LoadFromStream.
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// Scales a channel by alpha and rounds to the nearest value: c 200 at a 128 gives (25600 + 127) /
// 255 = 100.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }
// This inverts premultiply with rounding and clamps to 255 where a channel exceeds its alpha;
// alpha 0 yields 0. A round trip can lose precision: 200 at alpha 128 becomes 100, then (25500 +
// 64) / 128 = 199.
std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
  return a == 0 ? 0 : static_cast<std::uint8_t>(std::min(255, (c * 255 + a / 2) / a));
}

// The flag records a short write by the stream, and SaveToStream checks it alongside cairo's own
// status.
struct WriteTarget {
  TStream* stream;
  bool failed = false;
};

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* t = static_cast<WriteTarget*>(closure);
  // Cairo hands over the PNG in chunks; anything less than the whole chunk aborts the write with
  // CAIRO_STATUS_WRITE_ERROR.
  if (t->stream->Write(data, static_cast<int>(length)) != static_cast<int>(length)) {
    t->failed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* s = static_cast<TStream*>(closure);
  // A short read, for example at the end of the data, reports an error, so cairo's load fails and
  // LoadFromStream throws EInvalidGraphic.
  return s->Read(data, static_cast<int>(length)) == static_cast<int>(length) ? CAIRO_STATUS_SUCCESS
                                                                              : CAIRO_STATUS_READ_ERROR;
}

}  // namespace

// Keeps the overlapping top-left region and zero-fills the new pixels as transparent black. For
// example, 4x3 to 2x5 copies columns 0 to 1 of rows 0 to 2 and leaves rows 3 and 4 at 0. A
// negative size throws before anything changes.
void TdxPNGImage::resize(int w, int h) {
  if (w < 0 || h < 0) throw EInvalidGraphicOperation(u"Invalid image size");
  // The size_t product keeps a large width times height from overflowing int.
  std::vector<std::uint32_t> n(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < std::min(h, height_); ++y)
    for (int x = 0; x < std::min(w, width_); ++x)
      n[static_cast<std::size_t>(y) * w + x] = argb_[static_cast<std::size_t>(y) * width_ + x];
  argb_.swap(n);
  width_ = w;
  height_ = h;
  Changed();
}

void TdxPNGImage::Assign(TPersistent* Source) {
  if (auto* png = dynamic_cast<TdxPNGImage*>(Source)) {
    width_ = png->width_;
    height_ = png->height_;
    argb_ = png->argb_;
    Changed();
    return;
  }
  if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
    // Copy through a 32-bit bitmap so that every pixel format reads the same way.
    TBitmap copy;
    copy.Assign(bmp);
    // The alpha is decided from the source's format before the copy is converted; for a source
    // that is not pf32bit, the fourth byte is filled in as 0xFF (opaque).
    bool alpha = bmp->PixelFormat == pf32bit;
    copy.PixelFormat = pf32bit;
    width_ = copy.Width;
    height_ = copy.Height;
    argb_.assign(static_cast<std::size_t>(width_) * height_, 0);
    for (int y = 0; y < height_; ++y) {
      auto* p = static_cast<const std::uint8_t*>(copy.ScanLine[y]);
      for (int x = 0; x < width_; ++x) {
        // Scanline bytes are B, G, R, A, so q[2] is red and q[0] is blue.
        const std::uint8_t* q = p + x * 4;
        std::uint32_t a = alpha ? q[3] : 0xFF;
        argb_[static_cast<std::size_t>(y) * width_ + x] =
            (a << 24) | (static_cast<std::uint32_t>(q[2]) << 16) | (static_cast<std::uint32_t>(q[1]) << 8) | q[0];
      }
    }
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TdxPNGImage::AssignTo(TPersistent* Dest) {
  if (auto* bmp = dynamic_cast<TBitmap*>(Dest)) {
    // The temporary bitmap from ToBitmap is freed when b goes out of scope, after the destination
    // has copied it.
    std::unique_ptr<TBitmap> b(ToBitmap());
    bmp->Assign(b.get());
    return;
  }
  TGraphic::AssignTo(Dest);
}

// The caller owns the returned bitmap. It is pf32bit and written B, G, R, A, so Assign of it reads
// the alpha back and restores the pixels exactly.
TBitmap* TdxPNGImage::ToBitmap() const {
  auto* b = new TBitmap;
  b->PixelFormat = pf32bit;
  b->SetSize(width_, height_);
  for (int y = 0; y < height_; ++y) {
    auto* p = static_cast<std::uint8_t*>(b->ScanLine[y]);
    for (int x = 0; x < width_; ++x) {
      std::uint32_t c = argb_[static_cast<std::size_t>(y) * width_ + x];
      p[x * 4 + 0] = static_cast<std::uint8_t>(c);
      p[x * 4 + 1] = static_cast<std::uint8_t>(c >> 8);
      p[x * 4 + 2] = static_cast<std::uint8_t>(c >> 16);
      p[x * 4 + 3] = static_cast<std::uint8_t>(c >> 24);
    }
  }
  return b;
}

std::uint32_t TdxPNGImage::Pixel(int x, int y) const {
  // Out-of-range coordinates return 0, the same value as a transparent black pixel.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return argb_[static_cast<std::size_t>(y) * width_ + x];
}

void TdxPNGImage::SaveToStream(TStream* Stream) const {
  if (GetEmpty()) throw EInvalidGraphicOperation(u"Cannot save an empty image");
  Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) throw EOutOfResources(u"Out of system resources");
  // Cairo needs a flush before its pixel data is touched directly and mark_dirty after, so the
  // surface sees the new pixels.
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  // The stride can exceed width * 4, so each row is addressed by stride rather than width.
  int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < height_; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      std::uint32_t c = argb_[static_cast<std::size_t>(y) * width_ + x];
      auto a = static_cast<std::uint8_t>(c >> 24);
      // Cairo ARGB32 stores each pixel as a native 32-bit word with premultiplied colour, so whole
      // words are written with alpha in the top byte.
      row[x] = (static_cast<std::uint32_t>(a) << 24) |
               (static_cast<std::uint32_t>(premultiply(static_cast<std::uint8_t>(c >> 16), a)) << 16) |
               (static_cast<std::uint32_t>(premultiply(static_cast<std::uint8_t>(c >> 8), a)) << 8) |
               premultiply(static_cast<std::uint8_t>(c), a);
    }
  }
  cairo_surface_mark_dirty(s.get());
  WriteTarget t{Stream};
  cairo_status_t st = cairo_surface_write_to_png_stream(s.get(), &writeChunk, &t);
  // Either a short stream write or any other cairo failure becomes EWriteError.
  if (t.failed || st != CAIRO_STATUS_SUCCESS) throw EWriteError(u"Stream write error");
}

void TdxPNGImage::LoadFromStream(TStream* Stream) {
  // Cairo returns an error surface rather than null on failure, so the status check below catches
  // bad data and the unique_ptr still frees the surface.
  Surface s(cairo_image_surface_create_from_png_stream(&readChunk, Stream));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) throw EInvalidGraphic(u"Not a PNG image");
  cairo_surface_t* img = s.get();
  int w = cairo_image_surface_get_width(img), h = cairo_image_surface_get_height(img);
  // Any format other than ARGB32 carries no alpha in the top byte, so alpha is forced to 255. With
  // alpha 255, unpremultiply returns the channel unchanged: (c * 255 + 127) / 255 = c.
  cairo_format_t f = cairo_image_surface_get_format(img);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0);
  unsigned char* data = cairo_image_surface_get_data(img);
  int stride = cairo_image_surface_get_stride(img);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = row[x];
      auto a = f == CAIRO_FORMAT_ARGB32 ? static_cast<std::uint8_t>(c >> 24) : static_cast<std::uint8_t>(0xFF);
      px[static_cast<std::size_t>(y) * w + x] =
          (static_cast<std::uint32_t>(a) << 24) |
          (static_cast<std::uint32_t>(unpremultiply(static_cast<std::uint8_t>(c >> 16), a)) << 16) |
          (static_cast<std::uint32_t>(unpremultiply(static_cast<std::uint8_t>(c >> 8), a)) << 8) |
          unpremultiply(static_cast<std::uint8_t>(c), a);
    }
  }
  // The image state is replaced only after the whole decode succeeds, so a failed load leaves the
  // old pixels in place.
  width_ = w;
  height_ = h;
  argb_.swap(px);
  Changed();
}

void TdxPNGImage::SaveToFile(const UnicodeString& fileName) {
  // fmCreate creates or truncates the file; the stream is closed at scope end even when
  // SaveToStream throws.
  TFileStream f(fileName, fmCreate);
  SaveToStream(&f);
}

void TdxPNGImage::LoadFromFile(const UnicodeString& fileName) {
  TFileStream f(fileName, fmOpenRead);
  LoadFromStream(&f);
}

void TdxPNGImage::Draw(TCanvas* canvas, const TRect& r) {
  if (GetEmpty()) return;
  std::unique_ptr<TBitmap> b(ToBitmap());
  // afDefined marks the fourth byte as alpha, so StretchDraw blends the image rather than copying
  // it opaque.
  b->AlphaFormat = afDefined;
  canvas->StretchDraw(r, b.get());
}
