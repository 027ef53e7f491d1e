// The 3-D view: camera, named view commands and a plain picture of the model's boxes. Each
// visible object with a box is drawn as the outline of its box seen along the camera's
// direction (parallel projection), far objects first, so a picture depends only on the model,
// the camera, the colours, the selection and the visibility.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include <zlib.h>

#include <winsim.h>

#include "lumora_sim.h"

namespace lumora {

namespace {

using V = std::array<double, 3>;

V vec(const Vector3d& v) { return {v.x, v.y, v.z}; }
double dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(const V& a, const V& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V normalized(V a) {
  double n = std::sqrt(dot(a, a));
  if (n < 1e-12) return {0, 0, 0};
  return {a[0] / n, a[1] / n, a[2] / n};
}

std::uint32_t defaultColour(const Object& o) {
  if (o.color) return o.color;
  const std::string& e = o.entity;
  auto is = [&](const char* prefix) { return e.compare(0, std::strlen(prefix), prefix) == 0; };
  if (is("IfcWall")) return 0xD8D2C4;
  if (is("IfcSlab")) return 0xA8A8A8;
  if (is("IfcRoof")) return 0xA0442C;
  if (is("IfcDoor")) return 0x8A5A2B;
  if (is("IfcWindow")) return 0x9CC8E8;
  if (is("IfcColumn") || is("IfcBeam")) return 0xB0B8C0;
  return 0xC0C0C0;
}

struct Rgb {
  int r, g, b;
};

Rgb rgbOf(std::uint32_t rrggbb) { return {int(rrggbb >> 16) & 255, int(rrggbb >> 8) & 255, int(rrggbb) & 255}; }

void appendBE(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  appendBE(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  appendBE(png, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

void Viewer::setViewSize(int width, int height) {
  viewWidth_ = std::max(0, width);
  viewHeight_ = std::max(0, height);
}

ViewRect Viewer::viewRect() const { return ViewRect{0, 0, viewWidth_, viewHeight_}; }

void Viewer::zoomTo(ObjectId id) {
  zoomObject_ = (id == kWholeModelId || !model_ || !model_->find(id)) ? 0 : id;
}

bool Viewer::itemCommand(const std::u16string& item, const std::u16string& command) {
  pressed_.push_back(item);
  if (command != u"click") return false;
  const double s = 1 / std::sqrt(3.0);
  auto look = [&](V d) {
    camera_.point = {0, 0, 0};
    camera_.direction = {d[0], d[1], d[2]};
    camera_.up = std::fabs(d[2]) >= 1 ? Vector3d{0, 1, 0} : Vector3d{0, 0, 1};
  };
  if (item == u"btn_view_default") look({s, s, -s});
  else if (item == u"btn_view_front") look({0, 1, 0});
  else if (item == u"btn_view_back") look({0, -1, 0});
  else if (item == u"btn_view_left") look({1, 0, 0});
  else if (item == u"btn_view_right") look({-1, 0, 0});
  else if (item == u"btn_view_top") look({0, 0, -1});
  else if (item == u"btn_perspective") perspective_ = true;
  else if (item == u"btn_oblique") perspective_ = false;
  else if (item == u"btn_reset") zoomObject_ = 0;
  else if (item != u"btn_clear_all_offsets" && item != u"btn_storey_reset") return false;
  return true;
}

std::vector<std::uint8_t> Viewer::render(int width, int height) const {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(std::max(0, width)) * std::max(0, height) * 3);
  if (px.empty()) return px;
  for (std::size_t i = 0; i < px.size(); i += 3) {
    px[i] = 0xEE;
    px[i + 1] = 0xF1;
    px[i + 2] = 0xF4;
  }
  if (!model_) return px;
  V dir = normalized(vec(camera_.direction));
  if (dot(dir, dir) == 0) dir = {0, 0, -1};
  V up = vec(camera_.up);
  V right = normalized(cross(dir, up));
  if (dot(right, right) == 0) right = normalized(cross(dir, V{0, 1, 0}));
  if (dot(right, right) == 0) right = {1, 0, 0};
  V upv = cross(right, dir);
  if (!perspective_) {  // the oblique view leans the picture a little
    upv = normalized(V{upv[0] + 0.2 * right[0], upv[1] + 0.2 * right[1], upv[2] + 0.2 * right[2]});
  }

  struct Shape {
    double depth, x0, y0, x1, y1;
    Rgb rgb;
    bool selected;
  };
  std::vector<Shape> shapes;
  double fx0 = 1e300, fy0 = 1e300, fx1 = -1e300, fy1 = -1e300;
  for (const auto& o : model_->objects) {
    if (!o.hasBox) continue;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300, depth = 0;
    for (int c = 0; c < 8; ++c) {
      V p{(c & 1) ? o.box.max[0] : o.box.min[0], (c & 2) ? o.box.max[1] : o.box.min[1],
          (c & 4) ? o.box.max[2] : o.box.min[2]};
      double u = dot(p, right), v = dot(p, upv);
      x0 = std::min(x0, u);
      x1 = std::max(x1, u);
      y0 = std::min(y0, v);
      y1 = std::max(y1, v);
      depth += dot(p, dir) / 8;
    }
    bool inFrame = zoomObject_ == 0 || zoomObject_ == o.id;
    if (inFrame) {
      fx0 = std::min(fx0, x0);
      fy0 = std::min(fy0, y0);
      fx1 = std::max(fx1, x1);
      fy1 = std::max(fy1, y1);
    }
    if (hidden_.count(o.id)) continue;
    std::uint32_t c = colorOf(o.id);
    Rgb rgb = c ? Rgb{int(c & 255), int(c >> 8) & 255, int(c >> 16) & 255} : rgbOf(defaultColour(o));
    shapes.push_back(Shape{depth, x0, y0, x1, y1, rgb, selected_.count(o.id) != 0});
  }
  if (shapes.empty() || fx1 < fx0) return px;
  std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.depth > b.depth; });
  double spanX = std::max(fx1 - fx0, 1e-6), spanY = std::max(fy1 - fy0, 1e-6);
  double scale = 0.9 * std::min(width / spanX, height / spanY);
  double cx = (fx0 + fx1) / 2, cy = (fy0 + fy1) / 2;
  auto toPx = [&](double u, double v, int& x, int& y) {
    x = static_cast<int>(std::lround(width / 2.0 + (u - cx) * scale));
    y = static_cast<int>(std::lround(height / 2.0 - (v - cy) * scale));
  };
  for (const auto& s : shapes) {
    int ax, ay, bx, by;
    toPx(s.x0, s.y1, ax, ay);
    toPx(s.x1, s.y0, bx, by);
    ax = std::max(ax, 0);
    ay = std::max(ay, 0);
    bx = std::min(bx, width - 1);
    by = std::min(by, height - 1);
    Rgb fill = s.rgb;
    if (s.selected) fill = Rgb{(fill.r + 255) / 2, (fill.g + 200) / 2, fill.b / 2};
    Rgb edge{fill.r * 3 / 5, fill.g * 3 / 5, fill.b * 3 / 5};
    for (int y = ay; y <= by; ++y)
      for (int x = ax; x <= bx; ++x) {
        bool border = x == ax || x == bx || y == ay || y == by;
        const Rgb& c = border ? edge : fill;
        std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        px[i] = static_cast<std::uint8_t>(c.r);
        px[i + 1] = static_cast<std::uint8_t>(c.g);
        px[i + 2] = static_cast<std::uint8_t>(c.b);
      }
  }
  return px;
}

void Viewer::writeViewPng(const std::string& hostPath, int width, int height) const {
  if (width <= 0 || height <= 0) throw Error(hostPath + ": the view has no size");
  std::vector<std::uint8_t> px = render(width, height);
  std::string raw;
  raw.reserve(px.size() + height);
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    raw.append(reinterpret_cast<const char*>(px.data()) + static_cast<std::size_t>(y) * width * 3,
               static_cast<std::size_t>(width) * 3);
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 6) != Z_OK)
    throw Error(hostPath + ": cannot compress the picture");
  packed.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  appendBE(ihdr, static_cast<std::uint32_t>(width));
  appendBE(ihdr, static_cast<std::uint32_t>(height));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", "");
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(png.data(), static_cast<std::streamsize>(png.size()));
  if (!out) throw Error(hostPath + ": cannot write the picture");
}

}  // namespace lumora
