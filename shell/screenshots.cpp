#include "shell/screenshots.h"

#include <cmath>
#include <cstring>

#include "shell/viewer_functions.h"

std::unique_ptr<TBitmap> renderBitmap(int pluginId, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> buffer(row * static_cast<std::size_t>(height), 0);
  if (!viewer::render_screenshot(pluginId, width, height, buffer.data())) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->PixelFormat = pf24bit;
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = buffer.data() + static_cast<std::size_t>(height - 1 - y) * row;
    auto* dst = static_cast<std::uint8_t*>(bitmap->ScanLine[y]);
    for (int x = 0; x < width; ++x) {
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
  if (std::fabs(direction.z) >= 1) return {0, 1, 0};
  return {0, 0, 1};
}

std::vector<std::unique_ptr<TdxPNGImage>> takeViewScreenshots(int pluginId, int viewType) {
  std::vector<std::unique_ptr<TdxPNGImage>> list;
  viewer::ViewRect rect{};
  viewer::get_view_rect(pluginId, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  auto press = [&](const char16_t* item) { viewer::item_command(pluginId, item, u"click"); };
  auto picture = [&] { appendPng(list, pluginId, width, height); };
  switch (viewType) {
    case 0:
      picture();
      break;
    case 1:
      for (auto* item : {u"btn_clear_all_offsets", u"btn_storey_reset", u"btn_perspective", u"btn_view_default", u"btn_reset"})
        press(item);
      picture();
      break;
    case 4:
      for (auto* item : {u"btn_clear_all_offsets", u"btn_storey_reset", u"btn_oblique", u"btn_view_front", u"btn_reset"})
        press(item);
      picture();
      press(u"btn_view_back");
      press(u"btn_reset");
      picture();
      press(u"btn_perspective");
      press(u"btn_view_default");
      break;
    case 2:
    case 3: {
      for (auto* item : {u"btn_clear_all_offsets", u"btn_storey_reset", u"btn_perspective"}) press(item);
      viewer::Camera kept{};
      viewer::get_direction_camera(pluginId, &kept);
      const double s = 0.5773502691896257;
      std::vector<viewer::Vector3d> directions;
      if (viewType == 3)
        directions = {{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}};
      else
        directions = {{-s, -s, -s}, {s, s, -s}};
      for (const viewer::Vector3d& d : directions) {
        viewer::Camera camera{{0, 0, 0}, d, upVector(d)};
        viewer::set_direction_camera(pluginId, &camera);
        viewer::zoom_to(pluginId, viewer::get_all_objects_id(pluginId));
        viewer::invalidate(pluginId);
        picture();
      }
      viewer::set_direction_camera(pluginId, &kept);
      viewer::invalidate(pluginId);
      break;
    }
    default:
      break;
  }
  return list;
}
