// Pictures of the viewer's 3-D view: standard views pressed in the viewer's ribbon, each rendered
// at the view's size and handed over as PNG images.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <Graphics.hpp>
#include <dxGDIPlusClasses.hpp>

#include "shell/viewer_records.h"

// The largest pixel buffer a picture is rendered into: 256 MiB, some 9,400 x 9,400 pixels, more
// than any screen shows.
constexpr std::uint64_t kMaxPictureBytes = 256u << 20;

// A 24-bit bitmap of the rendered view, or null (zero size, a size over kMaxPictureBytes or one
// whose memory cannot be had, no renderer, a failed render).
std::unique_ptr<TBitmap> renderBitmap(int pluginId, int width, int height);
std::unique_ptr<TdxPNGImage> renderPng(int pluginId, int width, int height);
void appendPng(std::vector<std::unique_ptr<TdxPNGImage>>& list, int pluginId, int width, int height);
// (0, 1, 0) when |direction.z| >= 1, else (0, 0, 1).
viewer::Vector3d upVector(const viewer::Vector3d& direction);
// The pictures of a view type (0 Current ... 4 Oblique), in the order taken.
std::vector<std::unique_ptr<TdxPNGImage>> takeViewScreenshots(int pluginId, int viewType);
