// The forms' tool-bar images, drawn in code: 16 x 16 pictures on a magenta mask, added to an
// image list in order, with the few strokes they are drawn with.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include <Graphics.hpp>
#include <ImgList.hpp>

namespace gui::images {

// Colours the pictures share.
inline const TColor green = static_cast<TColor>(0x2E9B3A), red = static_cast<TColor>(0x2B39C0),
                    blue = static_cast<TColor>(0xB5651D), dark = static_cast<TColor>(0x404040),
                    yellow = static_cast<TColor>(0x00D7FF);

// An image list that keeps its pictures as drawn and shows them fitted to the ground of the
// buttons that show them.
class FittedImageList : public TImageList {
 public:
  explicit FittedImageList(TComponent* owner) : TImageList(owner) {}
  // The pictures added so far are the drawn ones that fitToGround starts from.
  void keepDrawn();
  // Each picture from its drawn form; on a dark ground every pixel that stands out less than 3:1
  // from it (the least a graphic needs) is lightened until it does, on a light one it stays.
  void fitToGround(TColor ground);

 private:
  std::vector<std::unique_ptr<TBitmap>> drawn_;
};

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
