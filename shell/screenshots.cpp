/*
 * Renders the viewer's 3-D view into 24-bit bitmaps and PNG images, and takes series of them for
 * the standard view types by pressing ribbon items and moving the camera. takeViewScreenshots
 * reads the view rectangle once, then each picture passes through renderBitmap, renderPng and
 * appendPng, so a failed render only leaves that picture out of the list. For view types 2 and 3
 * the camera is saved first and restored afterwards; types 1 and 4 leave the view as the last
 * pressed items set it.
 */
#include "shell/screenshots.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "shell/viewer_functions.h"

std::unique_ptr<TBitmap> renderBitmap(int pluginId, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  // Counted in 64 bits: in the 32-bit build a large view's size would wrap round.
  const std::uint64_t bytes = std::uint64_t(width) * std::uint64_t(height) * 3;
  // For example, 4000 x 3000 x 3 = 36,000,000 bytes passes this limit.
  if (bytes > kMaxPictureBytes) return nullptr;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> buffer;
  try {
    // A failed allocation returns null instead of letting bad_alloc escape.
    buffer.assign(static_cast<std::size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!viewer::render_screenshot(pluginId, width, height, buffer.data())) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->PixelFormat = pf24bit;
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    // The buffer's rows run bottom-up, so with height 3 bitmap row 0 reads buffer row 2.
    const std::uint8_t* src = buffer.data() + static_cast<std::size_t>(height - 1 - y) * row;
    // Each row gets its own ScanLine pointer because bitmap rows need not be contiguous, while
    // buffer rows are exactly width * 3 bytes.
    auto* dst = static_cast<std::uint8_t*>(bitmap->ScanLine[y]);
    for (int x = 0; x < width; ++x) {
      // 24-bit scanlines hold blue, green, red, so each pixel's first and third bytes are swapped.
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return bitmap;
}

std::unique_ptr<TdxPNGImage> renderPng(int pluginId, int width, int height) {
  std::unique_ptr<TBitmap> bitmap = renderBitmap(pluginId, width, height);
  if (!bitmap) return nullptr;
  auto png = std::make_unique<TdxPNGImage>();
  png->Assign(bitmap.get());
  return png;
}

void appendPng(std::vector<std::unique_ptr<TdxPNGImage>>& list, int pluginId, int width, int height) {
  if (auto png = renderPng(pluginId, width, height)) list.push_back(std::move(png));
}

viewer::Vector3d upVector(const viewer::Vector3d& direction) {
  // A vertical direction would be parallel to (0, 0, 1), so y is used as up instead.
  if (std::fabs(direction.z) >= 1) return {0, 1, 0};
  return {0, 0, 1};
}

std::vector<std::unique_ptr<TdxPNGImage>> takeViewScreenshots(int pluginId, int viewType) {
  std::vector<std::unique_ptr<TdxPNGImage>> list;
  viewer::ViewRect rect{};
  viewer::get_view_rect(pluginId, &rect);
  // A rectangle whose sides do not fit an int gives no picture.
  auto side = [](std::int32_t from, std::int32_t to) {
    const std::int64_t length = std::int64_t(to) - from;
    // For example, left 10 and right 5 give 0, which renderBitmap rejects, so no picture is added.
    return length > 0 && length <= INT32_MAX ? static_cast<int>(length) : 0;
  };
  const int width = side(rect.left, rect.right), height = side(rect.top, rect.bottom);
  auto press = [&](const char16_t* item) { viewer::item_command(pluginId, item, u"click"); };
  auto picture = [&] { appendPng(list, pluginId, width, height); };
  switch (viewType) {
    case 0:
      picture();
      break;
    case 1:
      // Resets offsets and storeys, then takes the default perspective view.
      for (auto* item : {u"btn_clear_all_offsets", u"btn_storey_reset", u"btn_perspective", u"btn_view_default", u"btn_reset"})
        press(item);
      picture();
      break;
    case 4:
      for (auto* item : {u"btn_clear_all_offsets", u"btn_storey_reset", u"btn_oblique", u"btn_view_front", u"btn_reset"})
        press(item);
      picture();
      // The second picture shows the back of the model.
      press(u"btn_view_back");
      press(u"btn_reset");
      picture();
      // Returns the viewer to the default perspective view after the oblique pair.
      press(u"btn_perspective");
      press(u"btn_view_default");
      break;
    case 2:
    case 3: {
      for (auto* item : {u"btn_clear_all_offsets", u"btn_storey_reset", u"btn_perspective"}) press(item);
      viewer::Camera kept{};
      // This camera is put back after the pictures.
      viewer::get_direction_camera(pluginId, &kept);
      const double s = 0.5773502691896257;
      std::vector<viewer::Vector3d> directions;
      if (viewType == 3)
        directions = {{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}};
      else
        directions = {{-s, -s, -s}, {s, s, -s}};
      for (const viewer::Vector3d& d : directions) {
        // Every direction used here has |z| < 1, so up is (0, 0, 1).
        viewer::Camera camera{{0, 0, 0}, d, upVector(d)};
        viewer::set_direction_camera(pluginId, &camera);
        // Each direction is zoomed to fit all objects, with their id fetched fresh.
        viewer::zoom_to(pluginId, viewer::get_all_objects_id(pluginId));
        viewer::invalidate(pluginId);
        picture();
      }
      viewer::set_direction_camera(pluginId, &kept);
      viewer::invalidate(pluginId);
      break;
    }
    // Unknown view types return an empty list.
    default:
      break;
  }
  return list;
}
