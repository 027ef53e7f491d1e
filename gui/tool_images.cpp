#include "gui/tool_images.h"

#include <memory>

namespace gui::images {

namespace {
const TColor kMask = static_cast<TColor>(0xFF00FF);
}

void prepare(TImageList* list) {
  list->Width = 16;
  list->Height = 16;
}

void add(TImageList* list, const std::function<void(TCanvas*)>& paint) {
  std::unique_ptr<TBitmap> b(new TBitmap());
  b->SetSize(16, 16);
  b->Canvas->Brush->Color = kMask;
  b->Canvas->FillRect(TRect(0, 0, 16, 16));
  paint(b->Canvas);
  list->AddMasked(b.get(), kMask);
}

void fill(TCanvas* canvas, TColor color, const TRect& rect) {
  canvas->Brush->Color = color;
  canvas->FillRect(rect);
}

void polygon(TCanvas* canvas, TColor color, std::initializer_list<TPoint> points) {
  canvas->Brush->Color = color;
  canvas->Pen->Color = color;
  canvas->Polygon(points);
}

void cross(TCanvas* canvas, TColor color, const TRect& rect) {
  canvas->Pen->Color = color;
  canvas->Pen->Width = 2;
  canvas->MoveTo(rect.Left, rect.Top);
  canvas->LineTo(rect.Right, rect.Bottom);
  canvas->MoveTo(rect.Right, rect.Top);
  canvas->LineTo(rect.Left, rect.Bottom);
  canvas->Pen->Width = 1;
}

void arrow(TCanvas* canvas, TColor color, bool up) {
  if (up) {
    polygon(canvas, color, {TPoint(8, 2), TPoint(14, 9), TPoint(2, 9)});
    fill(canvas, color, TRect(6, 9, 10, 14));
  } else {
    polygon(canvas, color, {TPoint(8, 14), TPoint(14, 7), TPoint(2, 7)});
    fill(canvas, color, TRect(6, 2, 10, 7));
  }
}

}  // namespace gui::images
