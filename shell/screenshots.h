// Pictures of the viewer's 3-D view: standard views pressed in the viewer's ribbon, each rendered
// at the view's size and handed over as PNG images.
#pragma once
#include <memory>
#include <vector>

#include <Graphics.hpp>
#include <dxGDIPlusClasses.hpp>

#include "shell/viewer_records.h"

// A 24-bit bitmap of the rendered view, or null (zero size, no renderer, a failed render).
std::unique_ptr<TBitmap> renderBitmap(int pluginId, int width, int height);
std::unique_ptr<TdxPNGImage> renderPng(int pluginId, int width, int height);
void appendPng(std::vector<std::unique_ptr<TdxPNGImage>>& list, int pluginId, int width, int height);
// (0, 1, 0) when |direction.z| >= 1, else (0, 0, 1).
viewer::Vector3d upVector(const viewer::Vector3d& direction);
// The pictures of a view type (0 Current ... 4 Oblique), in the order taken.
std::vector<std::unique_ptr<TdxPNGImage>> takeViewScreenshots(int pluginId, int viewType);
