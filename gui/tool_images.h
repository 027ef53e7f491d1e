// The forms' tool-bar images, drawn in code: 16 x 16 pictures on a magenta mask, added to an
// image list in order, with the few strokes they are drawn with.
#pragma once
#include <functional>
#include <initializer_list>

#include <Graphics.hpp>
#include <ImgList.hpp>

namespace gui::images {

// Colours the pictures share.
inline const TColor green = static_cast<TColor>(0x2E9B3A), red = static_cast<TColor>(0x2B39C0),
                    blue = static_cast<TColor>(0xB5651D), dark = static_cast<TColor>(0x404040),
                    yellow = static_cast<TColor>(0x00D7FF);

// Sizes the list for 16 x 16 pictures.
void prepare(TImageList* list);
// Adds one picture: the painter draws on a 16 x 16 canvas filled with the mask colour.
void add(TImageList* list, const std::function<void(TCanvas*)>& paint);

void fill(TCanvas* canvas, TColor color, const TRect& rect);
void polygon(TCanvas* canvas, TColor color, std::initializer_list<TPoint> points);
// A cross of two strokes, 2 pixels wide, from corner to corner of the rectangle.
void cross(TCanvas* canvas, TColor color, const TRect& rect);
// Arrows of a shaft and a head: up or down.
void arrow(TCanvas* canvas, TColor color, bool up);

}  // namespace gui::images
