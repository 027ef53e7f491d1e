// PNG in and out of GDI bitmaps through cairo's PNG functions.
#include <cairo.h>

#include <cstring>
#include <vector>

#include "gdi_internal.h"
#include "gdisim.h"

using namespace gdi;

namespace gdisim {

namespace {

// Stream callback for cairo_surface_write_to_png_stream: the closure is the caller's byte vector,
// and each chunk cairo emits is appended in order. It never reports an error.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<unsigned char>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool writePng(HBITMAP h, const std::string& path, bool keepAlpha) { return writePng(h, path, keepAlpha, nullptr); }

// The vector is cleared first, so it holds only this image's bytes. Passing a non-null vector
// selects the stream writer, so the empty path is never used.
bool writePngBytes(HBITMAP h, std::vector<unsigned char>& out, bool keepAlpha) {
  out.clear();
  return writePng(h, std::string(), keepAlpha, &out);
}

// When bytes is non-null the PNG is appended to that vector and path is ignored; otherwise cairo
// writes the file at path. A missing bitmap or one with a zero or negative size returns false
// before any surface is made.
bool writePng(HBITMAP h, const std::string& path, bool keepAlpha, std::vector<unsigned char>* bytes) {
  Bitmap* b = bitmapOf(h);
  if (!b || b->width <= 0 || b->height <= 0) return false;
  // Alpha is kept only when it is requested and the bitmap is 32 bpp. Otherwise an RGB24 surface
  // is used, and every pixel gets its top byte forced to 0xFF.
  bool alpha = keepAlpha && b->bpp == 32;
  cairo_surface_t* s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, b->width, b->height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  // The flush comes before the surface memory is written directly, and mark_dirty comes after, so
  // cairo and the raw pixel writes stay in step.
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < b->height; ++y) {
    // Rows are addressed through the stride, because cairo may pad each row beyond width * 4
    // bytes.
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < b->width; ++x) {
      std::uint32_t v = b->argb(x, y);
      row[x] = alpha ? v : (v | 0xFF000000u);
    }
  }
  cairo_surface_mark_dirty(s);
  bool ok = (bytes ? cairo_surface_write_to_png_stream(s, appendBytes, bytes)
                   : cairo_surface_write_to_png(s, path.c_str())) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

HBITMAP readPng(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), hgt = cairo_image_surface_get_height(s);
  // Only ARGB32 surfaces carry alpha. For any other format the top byte is forced to 0xFF, so the
  // loaded bitmap is opaque.
  bool hasAlpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
  auto b = makeBitmap(w, hgt, 32, 4);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < hgt; ++y) {
    auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) b->setArgb(x, y, hasAlpha ? row[x] : (row[x] | 0xFF000000u));
  }
  cairo_surface_destroy(s);
  // A null return means cairo could not load the file. Otherwise the new 32 bpp bitmap is
  // registered as a GDI object, and its handle is returned.
  return static_cast<HBITMAP>(registerObject(b));
}

}  // namespace gdisim
