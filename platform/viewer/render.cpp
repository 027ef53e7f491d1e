// The 3-D view: camera, named view commands and a picture of the model's boxes drawn with cairo.
// Each visible object with a box is drawn as the faces of its box that look towards the camera
// (parallel projection, shaded by their angle), far objects and faces first, so a picture
// depends only on the model, the camera, the colours, the selection and the visibility.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include <cairo.h>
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
// Vectors shorter than 1e-12 become zero, which render tests for to choose a fallback axis.
V normalized(V a) {
  double n = std::sqrt(dot(a, a));
  if (n < 1e-12) return {0, 0, 0};
  return {a[0] / n, a[1] / n, a[2] / n};
}

// A nonzero colour set on the object wins, so a colour of 0 counts as none. Otherwise the IFC
// entity's prefix picks the colour, so subtypes such as IfcWallStandardCase get the wall colour.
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

// Splits 0xRRGGBB into its channels: 0xA0442C gives 160, 68, 44.
Rgb rgbOf(std::uint32_t rrggbb) { return {int(rrggbb >> 16) & 255, int(rrggbb >> 8) & 255, int(rrggbb) & 255}; }

// Most significant byte first, which is how PNG stores its lengths, sizes and CRCs.
void appendBE(std::string& s, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes a PNG chunk: the data's length, then the type and the data, then the CRC-32 of the type
// and data. The length is not part of the CRC.
void chunk(std::string& png, const char* type, const std::string& data) {
  appendBE(png, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  png += body;
  appendBE(png, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

// Negative sizes become 0. Any rectangle set before is dropped, so viewRect falls back to the
// whole view.
void Viewer::setViewSize(int width, int height) {
  viewWidth_ = std::max(0, width);
  viewHeight_ = std::max(0, height);
  viewRect_.reset();
}

ViewRect Viewer::viewRect() const { return viewRect_ ? *viewRect_ : ViewRect{0, 0, viewWidth_, viewHeight_}; }

// Zooming to the whole model, to an unknown id, or with no model open stores 0, which render reads
// as "frame every object".
void Viewer::zoomTo(ObjectId id) {
  zoomObject_ = (id == kWholeModelId || !model_ || !model_->find(id)) ? 0 : id;
}

// Every item is recorded in pressed_, whatever the command, but only click acts. The view buttons
// put the camera at the origin, looking along a fixed direction. true means the item was handled,
// and that includes the two offset and storey resets, which change nothing here.
bool Viewer::itemCommand(const std::u16string& item, const std::u16string& command) {
  pressed_.push_back(item);
  if (command != u"click") return false;
  // s = 1/sqrt(3) makes (s, s, -s) a unit vector, since 3 · (1/3) = 1.
  const double s = 1 / std::sqrt(3.0);
  auto look = [&](V d) {
    camera_.point = {0, 0, 0};
    camera_.direction = {d[0], d[1], d[2]};
    // When looking straight up or down, z is parallel to the direction and cannot serve as up, so
    // y is used. The top view (0, 0, -1) gets up = y.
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

// Returns width × height RGB bytes, row by row from the top. The background 0xEEF1F4 stays when
// there is no model or nothing to draw. The boxes are projected onto the camera's plane, and the
// frame is fitted to every boxed object, or only to the zoomed one, at 90% of the view.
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
  // A zero camera direction falls back to looking down -z.
  if (dot(dir, dir) == 0) dir = {0, 0, -1};
  V up = vec(camera_.up);
  // right is dir × up. When up is parallel to dir, the y axis is tried next and then x itself, so
  // the picture still gets a horizontal axis.
  V right = normalized(cross(dir, up));
  if (dot(right, right) == 0) right = normalized(cross(dir, V{0, 1, 0}));
  if (dot(right, right) == 0) right = {1, 0, 0};
  // upv = right × dir completes the screen's basis. It has unit length because right and dir are
  // unit vectors and perpendicular to each other.
  V upv = cross(right, dir);
  if (!perspective_) {  // the oblique view leans the picture a little
    // Adding 0.2 · right tilts the vertical axis by about 11 degrees (atan 0.2), so the picture
    // leans sideways while u stays the same.
    upv = normalized(V{upv[0] + 0.2 * right[0], upv[1] + 0.2 * right[1], upv[2] + 0.2 * right[2]});
  }

  struct Shape {
    // The mean depth of the eight corners along dir. A larger value lies farther from the camera.
    double depth;
    V corner[8];  // (u, v, depth) of the box's corners on the picture plane
    Rgb rgb;
    bool selected;
  };
  std::vector<Shape> shapes;
  double fx0 = 1e300, fy0 = 1e300, fx1 = -1e300, fy1 = -1e300;
  for (const auto& o : model_->objects) {
    if (!o.hasBox) continue;
    Shape sh{};
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    // Corner c takes min or max on each axis by its bits (bit 0 x, bit 1 y, bit 2 z): c = 5 is
    // (max x, min y, max z).
    for (int c = 0; c < 8; ++c) {
      V p{(c & 1) ? o.box.max[0] : o.box.min[0], (c & 2) ? o.box.max[1] : o.box.min[1],
          (c & 4) ? o.box.max[2] : o.box.min[2]};
      double u = dot(p, right), v = dot(p, upv);
      sh.corner[c] = {u, v, dot(p, dir)};
      x0 = std::min(x0, u);
      x1 = std::max(x1, u);
      y0 = std::min(y0, v);
      y1 = std::max(y1, v);
      sh.depth += dot(p, dir) / 8;
    }
    // Hidden objects still widen the frame, so hiding one does not rescale or shift the picture.
    bool inFrame = zoomObject_ == 0 || zoomObject_ == o.id;
    if (inFrame) {
      fx0 = std::min(fx0, x0);
      fy0 = std::min(fy0, y0);
      fx1 = std::max(fx1, x1);
      fy1 = std::max(fy1, y1);
    }
    if (hidden_.count(o.id)) continue;
    std::uint32_t c = colorOf(o.id);
    // A colour from colorOf is read with red in the low byte, while defaultColour gives 0xRRGGBB.
    // A colorOf of 0x0000FF is therefore red.
    sh.rgb = c ? Rgb{int(c & 255), int(c >> 8) & 255, int(c >> 16) & 255} : rgbOf(defaultColour(o));
    sh.selected = selected_.count(o.id) != 0;
    shapes.push_back(sh);
  }
  // fx1 < fx0 means no object lay in the frame, for example when the zoomed object has no box.
  if (shapes.empty() || fx1 < fx0) return px;
  // Far shapes are drawn first, so nearer ones paint over them. stable_sort keeps the model's
  // order among equal depths, so equal inputs give equal pictures.
  std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.depth > b.depth; });
  // A flat extent, such as one thin wall seen edge-on, is held at 1e-6 so the scale stays finite.
  double spanX = std::max(fx1 - fx0, 1e-6), spanY = std::max(fy1 - fy0, 1e-6);
  // The tighter side decides the scale. Spans of 20 × 10 in a 200 × 200 view give 0.9 · min(10,
  // 20) = 9 pixels per unit.
  double scale = 0.9 * std::min(width / spanX, height / spanY);
  double cx = (fx0 + fx1) / 2, cy = (fy0 + fy1) / 2;

  // The faces of a box by corner index (bit 0 x, bit 1 y, bit 2 z), each with its outward normal.
  static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
  static const double kNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0xEE / 255.0, 0xF1 / 255.0, 0xF4 / 255.0);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1.0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const auto& sh : shapes) {
    Rgb fill = sh.rgb;
    // A selected shape's colour is moved halfway towards (255, 200, 0), which tints it yellow.
    if (sh.selected) fill = Rgb{(fill.r + 255) / 2, (fill.g + 200) / 2, fill.b / 2};
    // Faces turned away from the camera are hidden; the far faces go first.
    std::vector<std::pair<double, int>> faces;
    for (int f = 0; f < 6; ++f) {
      // facing is the cosine between the face's normal and the direction to the camera (-dir).
      // Faces at or below 1e-9 are edge-on or turned away and are not drawn.
      double facing = -(kNormals[f][0] * dir[0] + kNormals[f][1] * dir[1] + kNormals[f][2] * dir[2]);
      if (facing <= 1e-9) continue;
      double d = 0;
      for (int k = 0; k < 4; ++k) d += sh.corner[kFaces[f][k]][2] / 4;
      faces.emplace_back(d, f);
    }
    std::sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [d, f] : faces) {
      double facing = -(kNormals[f][0] * dir[0] + kNormals[f][1] * dir[1] + kNormals[f][2] * dir[2]);
      // The shading runs from 0.55 for an edge-on face to 1.0 for a face looking straight at the
      // camera.
      double light = 0.55 + 0.45 * facing;
      cairo_new_path(cr);
      for (int k = 0; k < 4; ++k) {
        const V& c = sh.corner[kFaces[f][k]];
        // Picture y grows downwards, so v is subtracted. The centre of the frame maps to the
        // centre of the view.
        double x = width / 2.0 + (c[0] - cx) * scale, y = height / 2.0 - (c[1] - cy) * scale;
        if (k == 0) cairo_move_to(cr, x, y);
        else cairo_line_to(cr, x, y);
      }
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, fill.r * light / 255.0, fill.g * light / 255.0, fill.b * light / 255.0);
      // fill_preserve keeps the path, so the same outline is then stroked at 60% of the fill
      // colour.
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, fill.r * 0.6 / 255.0, fill.g * 0.6 / 255.0, fill.b * 0.6 / 255.0);
      cairo_stroke(cr);
    }
  }
  cairo_destroy(cr);
  // cairo needs a flush before its pixel memory is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint32_t v;
      // RGB24 keeps each pixel in a native-endian 32-bit word as 0x00RRGGBB, so copying it into a
      // uint32 reads it right on either byte order. The stride may be more than width · 4.
      std::memcpy(&v, data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, 4);
      std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
      px[i] = static_cast<std::uint8_t>(v >> 16);
      px[i + 1] = static_cast<std::uint8_t>(v >> 8);
      px[i + 2] = static_cast<std::uint8_t>(v);
    }
  cairo_surface_destroy(surface);
  return px;
}

// Writes the rendered view as a minimal PNG: 8-bit RGB, no interlace, one IDAT chunk. Each row
// starts with filter byte 0 (none), and the rows are compressed with zlib at level 6.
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
  // compressBound gives the most that zlib can need, so the buffer always suffices. size then
  // shrinks to the real compressed length.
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
  // A failed open or write leaves the stream bad, and that state is tested once, after the write.
  if (!out) throw Error(hostPath + ": cannot write the picture");
}

}  // namespace lumora
