// Draws the plug-in's button images (16 and 32 pixels, RGBA PNG) into a folder:
//   button_images DIR
// Shapes are given in a unit square and sampled 4 x 4 times per pixel. The output is the same on
// every run, so the images in data/carbonet_data/ can be checked against it.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Colour channels and alpha, each from 0 to 1, with the colour not premultiplied; render() does
// the premultiplying when it blends.
struct Color {
  double r, g, b, a;
};

struct Point {
  double x, y;
};

// A shape: inside(x, y) over the unit square, and its colour.
struct Shape {
  // Called once per sample point, up to 16 times per pixel. The shapes of an image are painted in
  // list order, so a later shape covers an earlier one.
  std::function<bool(double, double)> inside;
  Color color;
};

// Even-odd rule: a ray from (x, y) towards +x flips the result at each edge it crosses. j trails
// i, so the first edge joins the last point to the first and the polygon closes itself.
bool inPolygon(const std::vector<Point>& p, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    // The y test passes only for an edge that straddles y, which also skips horizontal edges so
    // the division never sees zero. The right-hand side is where the edge crosses height y.
    if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x) in = !in;
  }
  return in;
}

Shape polygon(std::vector<Point> p, Color c) {
  // The points are moved into the closure, so each Shape owns its own copy.
  return {[p = std::move(p)](double x, double y) { return inPolygon(p, x, y); }, c};
}

Shape rect(double x0, double y0, double x1, double y1, Color c) {
  // Half-open on the right and bottom, so rects that share an edge never both claim a sample.
  return {[=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; }, c};
}

Shape circle(double cx, double cy, double r, Color c) {
  return {[=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c};
}

// A line of the given width with round ends.
Shape line(Point a, Point b, double width, Color c) {
  return {[=](double x, double y) {
            double dx = b.x - a.x, dy = b.y - a.y;
            // Projects the sample onto the segment. Clamping t to [0, 1] measures the distance to
            // the nearer end beyond either end, which gives the round caps.
            double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            double px = a.x + t * dx - x, py = a.y + t * dy - y;
            // Compares squared distances: inside means within width / 2 of the segment, so width²
            // / 4.
            return px * px + py * py <= width * width / 4;
          },
          c};
}

const Color kOutline{0.20, 0.24, 0.28, 1};
const Color kGreen{0.18, 0.62, 0.30, 1};
const Color kGreenDark{0.10, 0.42, 0.20, 1};
const Color kGrey{0.62, 0.66, 0.70, 1};
const Color kPaper{0.97, 0.97, 0.95, 1};
const Color kYellow{0.96, 0.76, 0.20, 1};
const Color kBlue{0.20, 0.45, 0.78, 1};
const Color kRed{0.82, 0.28, 0.22, 1};

std::vector<Shape> importImage() {
  return {
      polygon({{0.08, 0.58}, {0.92, 0.58}, {0.92, 0.92}, {0.08, 0.92}}, kOutline),
      polygon({{0.15, 0.58}, {0.85, 0.58}, {0.85, 0.84}, {0.15, 0.84}}, kGrey),
      rect(0.40, 0.06, 0.60, 0.46, kGreenDark),
      polygon({{0.22, 0.40}, {0.78, 0.40}, {0.50, 0.74}}, kGreenDark),
      rect(0.44, 0.09, 0.56, 0.46, kGreen),
      polygon({{0.30, 0.44}, {0.70, 0.44}, {0.50, 0.67}}, kGreen),
  };
}

std::vector<Shape> measureImage() {
  std::vector<Shape> s{
      polygon({{0.04, 0.70}, {0.70, 0.04}, {0.96, 0.30}, {0.30, 0.96}}, kOutline),
      polygon({{0.10, 0.70}, {0.70, 0.10}, {0.90, 0.30}, {0.30, 0.90}}, kYellow),
  };
  // Five ticks at t = 1/6 … 5/6 along the lower-left edge; odd i gives short ticks (0.16), even i
  // long ones (0.26). 0.707 ≈ 1/√2 tilts each tick 45°, so its length is len. For i = 1: a = (0.2,
  // 0.6), end ≈ (0.313, 0.713).
  for (int i = 1; i <= 5; ++i) {
    double t = i / 6.0;
    Point a{0.10 + 0.60 * t, 0.70 - 0.60 * t};
    double len = i % 2 ? 0.16 : 0.26;
    s.push_back(line(a, {a.x + len * 0.707, a.y + len * 0.707}, 0.05, kOutline));
  }
  return s;
}

std::vector<Shape> attributionImage() {
  return {
      polygon({{0.06, 0.50}, {0.44, 0.10}, {0.92, 0.10}, {0.92, 0.90}, {0.44, 0.90}}, kOutline),
      polygon({{0.14, 0.50}, {0.47, 0.17}, {0.85, 0.17}, {0.85, 0.83}, {0.47, 0.83}}, kBlue),
      circle(0.40, 0.50, 0.10, kPaper),
      rect(0.56, 0.40, 0.78, 0.48, kPaper),
      rect(0.56, 0.54, 0.72, 0.62, kPaper),
  };
}

std::vector<Shape> reportImage() {
  return {
      polygon({{0.14, 0.03}, {0.66, 0.03}, {0.88, 0.25}, {0.88, 0.97}, {0.14, 0.97}}, kOutline),
      polygon({{0.20, 0.09}, {0.62, 0.09}, {0.82, 0.29}, {0.82, 0.91}, {0.20, 0.91}}, kPaper),
      polygon({{0.62, 0.09}, {0.82, 0.29}, {0.62, 0.29}}, kGrey),
      rect(0.28, 0.36, 0.74, 0.42, kGrey),
      rect(0.30, 0.62, 0.40, 0.84, kGreen),
      rect(0.46, 0.52, 0.56, 0.84, kBlue),
      rect(0.62, 0.68, 0.72, 0.84, kRed),
  };
}

std::vector<std::uint8_t> render(const std::vector<Shape>& shapes, int size) {
  // n × n = 16 samples per pixel.
  const int n = 4;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size * size * 4));
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;  // premultiplied sum over the samples
      for (int sy = 0; sy < n; ++sy)
        for (int sx = 0; sx < n; ++sx) {
          // Sample centres of a 4 × 4 sub-grid, scaled into the unit square. For size 16, px = 0,
          // sx = 0: x = 0.125 / 16 ≈ 0.0078.
          double x = (px + (sx + 0.5) / n) / size, y = (py + (sy + 0.5) / n) / size;
          double cr = 0, cg = 0, cb = 0, ca = 0;
          for (const Shape& s : shapes)
            if (s.inside(x, y)) {
              double k = s.color.a;
              // Source-over blending in premultiplied form, so shapes with partial alpha would mix
              // correctly. Every colour here has alpha 1, so the topmost covering shape wins.
              cr = s.color.r * k + cr * (1 - k);
              cg = s.color.g * k + cg * (1 - k);
              cb = s.color.b * k + cb * (1 - k);
              ca = k + ca * (1 - k);
            }
          r += cr, g += cg, b += cb, a += ca;
        }
      std::uint8_t* p = &rgba[static_cast<std::size_t>((py * size + px) * 4)];
      auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
      // Alpha is the average coverage: a pixel with 8 of 16 samples covered gets alpha 0.5, about
      // 128.
      p[3] = byte(a / (n * n));
      // Dividing the premultiplied sums by the alpha sum undoes the premultiplying. Edge pixels
      // therefore keep the shape's full colour rather than one darkened towards black. A pixel
      // that no shape covers stays transparent black.
      p[0] = a > 0 ? byte(r / a) : 0;
      p[1] = a > 0 ? byte(g / a) : 0;
      p[2] = a > 0 ? byte(b / a) : 0;
    }
  return rgba;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Big-endian, most significant byte first, as PNG stores all its integers.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// One PNG chunk: a length counting only the data, the four-letter type, the data, then a CRC.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length, which is why start is taken after the
  // length is written.
  put32(out, static_cast<std::uint32_t>(crc32(0, &out[start], static_cast<uInt>(out.size() - start))));
}

bool writePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int size) {
  std::vector<std::uint8_t> raw;
  // Scanlines go top to bottom; each starts with a filter-type byte and then size × 4 RGBA bytes.
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // no filter
    auto row = rgba.begin() + y * size * 4;
    raw.insert(raw.end(), row, row + size * 4);
  }
  // compressBound is zlib's worst-case output size. compress2 overwrites packedSize with the real
  // length, which the resize then keeps.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  // Level 9 is zlib's highest compression. compress2 writes a zlib stream, which is the form IDAT
  // data takes.
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
  packed.resize(packedSize);

  // The fixed eight-byte PNG signature.
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(size));
  put32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no filter, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // The file is closed even when the write came up short. The result is true only if every byte
  // was written and the close succeeded.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count returns 2; a failed write returns 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: button_images DIR\n");
    return 2;
  }
  struct Image {
    const char* file;
    std::vector<Shape> (*shapes)();
    int size;
  };
  // The 32-pixel and 16-pixel images are both drawn from the same shapes; only the sampling grid
  // changes.
  const std::array<Image, 7> images{{
      {"import_32.png", importImage, 32},
      {"import_16.png", importImage, 16},
      {"measure_32.png", measureImage, 32},
      {"measure_16.png", measureImage, 16},
      {"Moravel_16.png", attributionImage, 16},
      {"report_32.png", reportImage, 32},
      {"report_16.png", reportImage, 16},
  }};
  for (const Image& image : images) {
    std::string path = std::string(argv[1]) + "/" + image.file;
    // The first image that cannot be written stops the run, and later files are not attempted.
    if (!writePng(path, render(image.shapes(), image.size), image.size)) {
      std::fprintf(stderr, "button_images: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
